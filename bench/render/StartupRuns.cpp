/*
 * Starts the game as a separate process again and again and prints how long each phase up to the
 * first frame takes. Each start gets its own data directory and a trace path passed through the
 * environment; the appearance of the trace file is the signal to end the game and read its marks.
 * MeasureStartup collects the marks of all runs and prints medians per phase, but gives up at the
 * first run whose last mark isn't "first-frame".
 */
#include "StartupRuns.h"

#include "platform/engine/StartupTrace.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

// Declared outside the namespace, since inside it the name would mean a different variable from
// the C library's.
extern char** environ;

namespace velkoda::bench {

namespace {

namespace fs = std::filesystem;

struct Run {
    std::vector<std::pair<std::string, double>> marks; // ms since the game was started, in order
};

// One start of the game; empty marks when it showed no frame within 20 s.
Run StartOnce(const std::string& game, const std::string& assets, const fs::path& dir, int index) {
    const fs::path data = dir / ("data-" + std::to_string(index));
    const fs::path trace = dir / ("trace-" + std::to_string(index));
    fs::create_directories(data);
    // An inherited setting of the same name is left out below, so the game sees only this trace
    // path.
    std::vector<std::string> env{"VELKODA_STARTUP_TRACE=" + trace.string()};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("VELKODA_STARTUP_TRACE=", 0) != 0) env.emplace_back(*e);
    std::vector<std::string> args{game, "--data-dir", data.string(), "--assets", assets};
    // These hold pointers into args and env, which must not change any more before the spawn.
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    Run run;
    pid_t pid = 0;
    posix_spawn_file_actions_t quiet; // the game's own lines would cut through the table
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    // Has to be the clock the game stamps its marks with, since the two are subtracted below.
    const long long started = startup_trace::Now();
    const int spawned = posix_spawn(&pid, game.c_str(), &quiet, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    // posix_spawn returns an error number instead of setting errno; pid is of use only when it is
    // 0.
    if (spawned != 0) return run;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    bool exited = false;
    while (!fs::exists(trace) && std::chrono::steady_clock::now() < give_up) {
        // This call already reaps a game that ended by itself, so it must not be signalled or
        // waited for again: its pid may belong to another process by then.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (!exited) {
        kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
    }
    std::ifstream in(trace);
    std::string name;
    long long ns = 0;
    // Nanoseconds to milliseconds since the start: 180,000,000 ns after started becomes 180.0. A
    // missing trace file leaves marks empty.
    while (in >> name >> ns)
        run.marks.emplace_back(name, static_cast<double>(ns - started) / 1e6);
    return run;
}

// Sorts its own copy. An even count gives the upper middle value: element 5 of 10.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

// Needs at least one run, because the smallest and largest totals are read without a check.
bool MeasureStartup(const std::string& game, const std::string& assets, int runs) {
    const fs::path dir = fs::temp_directory_path() / ("velkoda-startup-bench-" + std::to_string(getpid()));
    fs::remove_all(dir);
    std::vector<Run> all;
    StartOnce(game, assets, dir, -1); // the first start fills the file cache
    for (int i = 0; i < runs; ++i) {
        Run r = StartOnce(game, assets, dir, i);
        if (r.marks.empty() || r.marks.back().first != "first-frame") {
            std::printf("start-up: run %d of %s showed no frame\n", i + 1, game.c_str());
            fs::remove_all(dir);
            return false;
        }
        all.push_back(std::move(r));
    }
    fs::remove_all(dir);

    // Every phase: the median of its own length, and of the time it ended.
    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> ends, lengths;
    for (const Run& r : all) {
        double before = 0;
        for (const auto& [name, ms] : r.marks) {
            // Must come before the next line, which creates the entry; otherwise no name would
            // ever get into order.
            if (!ends.count(name)) order.push_back(name);
            ends[name].push_back(ms);
            // Marks at 40, 100 and 180 ms give lengths of 40, 60 and 80.
            lengths[name].push_back(ms - before);
            before = ms;
        }
    }
    std::vector<double> total;
    for (const Run& r : all)
        total.push_back(r.marks.back().second);
    std::sort(total.begin(), total.end());
    double load = 0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    std::printf("start-up of the game, started to the first frame on screen, %d runs: median %.1f ms "
                "(min %.1f, max %.1f; load average %.1f)\n",
                runs, Median(total), total.front(), total.back(), load);
    std::printf("  %-18s %9s %9s\n", "phase ends", "at (ms)", "took (ms)");
    // Each median is taken on its own, so the lengths needn't add up to the end times.
    for (const std::string& name : order)
        std::printf("  %-18s %9.1f %9.1f\n", name.c_str(), Median(ends[name]), Median(lengths[name]));
    return true;
}

} // namespace velkoda::bench
