#pragma once
// Child processes for the tests that run velkoda-server and redis-server as
// programs: started with their output in a file, stopped (or killed) by id,
// loopback ports only.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace velkoda::testing {

class ChildProcess {
  public:
    ChildProcess() = default;
    ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& output)
        : output_(output) {
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            std::vector<char*> args;
            for (const auto& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
    }
    ChildProcess(ChildProcess&& o) noexcept : pid_(o.pid_), output_(std::move(o.output_)) { o.pid_ = -1; }
    ChildProcess& operator=(ChildProcess&& o) noexcept {
        Stop(SIGKILL);
        pid_ = o.pid_;
        output_ = std::move(o.output_);
        o.pid_ = -1;
        return *this;
    }
    ~ChildProcess() { Stop(SIGKILL); }

    // Sends sig and waits (bounded) for the end; SIGKILL after 5 s.
    void Stop(int sig = SIGTERM) {
        if (pid_ <= 0) return;
        ::kill(pid_, sig);
        for (int i = 0; i < 500; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // A signal that does not end it (SIGSTOP, SIGCONT).
    void Signal(int sig) const {
        if (pid_ > 0) ::kill(pid_, sig);
    }
    bool Running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
    std::string Output() const {
        std::ifstream in(output_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The port in velkoda-server's first line, "velkoda-server listening on 127.0.0.1:PORT".
    std::optional<std::uint16_t>
    ListeningPort(std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        static const std::regex line("listening on 127\\.0\\.0\\.1:([0-9]+)");
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end && Running()) {
            std::smatch m;
            const std::string out = Output();
            if (std::regex_search(out, m, line)) return static_cast<std::uint16_t>(std::stoi(m[1]));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

  private:
    pid_t pid_ = -1;
    std::filesystem::path output_;
};

// A loopback port free a moment ago (for a program that takes no port 0).
inline std::uint16_t FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// The program's path on PATH, or empty.
inline std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/usr/sbin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
    for (const char* d : {"/usr/bin/", "/usr/sbin/"})
        if (::access((d + name).c_str(), X_OK) == 0) return d + name;
    return {};
}

} // namespace velkoda::testing
