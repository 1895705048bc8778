// The subscriber's thread: a non-blocking socket, poll, and hiredis's reply
// parser (only the parser: the socket is ours, so the thread can wait for
// Redis and for new channels at once). A PING every second, answered within
// three, tells a Redis that hangs from a quiet one.
#include "server/redis/RedisSubscriber.h"

#include "server/core/Log.h"
#include "server/redis/RedisClient.h"

#include <hiredis/hiredis.h>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace velkoda::server::redis {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kConnectTimeout{1000};
constexpr std::chrono::seconds kPingEvery{1};
constexpr std::chrono::seconds kSilenceLimit{3};

// Gives an empty string for null or for a reply of another type; the explicit length keeps zero
// bytes inside the text.
std::string Text(const redisReply* r) {
    return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS) ? std::string(r->str, r->len)
                                                                                 : std::string();
}

} // namespace

// The thread starts in the body, when every member is initialised, and begins connecting before
// any channel is asked for.
RedisSubscriber::RedisSubscriber(RedisAddress address, bool sharded, Handler handler)
    : address_(std::move(address)), sharded_(sharded), handler_(std::move(handler)),
      wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    thread_ = std::thread([this] { Loop(); });
}

// The socket and the reader belong to the thread, so they are freed only after the join. Must not
// run inside a handler, as the thread would then join itself.
RedisSubscriber::~RedisSubscriber() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    Wake();
    thread_.join();
    if (fd_ >= 0) ::close(fd_);
    if (reader_) redisReaderFree(static_cast<redisReader*>(reader_));
    ::close(wakeFd_);
}

// The eventfd stays readable until it is read, so a wake sent just before the thread enters poll
// is not lost, and several in a row count as one.
void RedisSubscriber::Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
}

// wanted_ holds the channels to have, each with whether Redis confirmed it; changes_ holds the
// commands still to send on the present connection. A channel already wanted is left alone and
// brings no second confirmation.
void RedisSubscriber::Subscribe(const std::string& channel) {
    {
        std::lock_guard lock(mutex_);
        if (wanted_.contains(channel)) return;
        wanted_.emplace(channel, false);
        changes_.emplace_back(channel, true);
    }
    Wake();
}

// Messages already on their way can still reach the handler after this returns, since
// ReadAvailable does not compare them with wanted_.
void RedisSubscriber::Unsubscribe(const std::string& channel) {
    {
        std::lock_guard lock(mutex_);
        if (wanted_.erase(channel) == 0) return;
        changes_.emplace_back(channel, false);
    }
    Wake();
}

// Tries the resolved addresses in turn and keeps the first that connects. The time limit applies
// to each address, so two that do not respond take about two seconds.
bool RedisSubscriber::Connect() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(address_.host.c_str(), std::to_string(address_.port).c_str(), &hints, &found) != 0)
        return false;
    for (addrinfo* a = found; a && fd_ < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int ok = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 1 : 0;
        if (!ok && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int err = 0;
            socklen_t len = sizeof err;
            // A socket turns writable when the connect fails as well as when it succeeds; SO_ERROR
            // tells which.
            ok = ::poll(&p, 1, static_cast<int>(kConnectTimeout.count())) == 1 &&
                 ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
        }
        if (!ok) {
            ::close(fd);
            continue;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        fd_ = fd;
    }
    ::freeaddrinfo(found);
    if (fd_ < 0) return false;
    reader_ = redisReaderCreate();
    // Bytes left from the old connection may begin in the middle of a command and would garble the
    // new stream.
    out_.clear();
    return true;
}

void RedisSubscriber::Drop(const std::string& why) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (reader_) redisReaderFree(static_cast<redisReader*>(reader_));
    reader_ = nullptr;
    const bool wasUp = connected_.exchange(false);
    {
        std::lock_guard lock(mutex_);
        for (auto& [channel, subscribed] : wanted_)
            subscribed = false;
        changes_.clear(); // all of them go again on the next connection
    }
    if (!down_) {
        down_ = true;
        Log(LogLevel::Error, "redis " + address_.ToString() + ": the change feed is lost (" + why +
                                 "); other processes' writes reach this one again when it is back");
    }
    if (wasUp && handler_.lost) handler_.lost();
}

// Only appends the encoded command to out_, so Loop can call it with mutex_ held; Flush does the
// sending.
bool RedisSubscriber::Send(const std::vector<std::string>& command) {
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const auto& a : command) {
        argv.push_back(a.data());
        lengths.push_back(a.size());
    }
    char* text = nullptr;
    const int n = redisFormatCommandArgv(&text, static_cast<int>(argv.size()), argv.data(), lengths.data());
    if (n < 0) return false;
    out_.append(text, static_cast<std::size_t>(n));
    redisFreeCommand(text);
    return true;
}

bool RedisSubscriber::Flush() {
    while (!out_.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error here instead of a
        // SIGPIPE that would end the process.
        const ssize_t n = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
        // A full socket buffer is not a failure: the rest stays in out_ and Loop polls for room.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n <= 0) return false;
        out_.erase(0, static_cast<std::size_t>(n));
    }
    return true;
}

// Reads what arrived and hands it on; false when the connection is over.
bool RedisSubscriber::ReadAvailable() {
    auto* reader = static_cast<redisReader*>(reader_);
    char buf[64 * 1024];
    for (;;) {
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) return false;
        if (redisReaderFeed(reader, buf, static_cast<std::size_t>(n)) != REDIS_OK) return false;
        // A read shorter than the 65536 bytes of buf means the socket is most likely empty, which
        // saves a further recv; if more has come, the next poll reports it.
        if (static_cast<std::size_t>(n) < sizeof buf) break;
    }
    std::vector<std::string> confirmed;
    std::vector<std::pair<std::string, std::string>> messages;
    for (;;) {
        void* raw = nullptr;
        if (redisReaderGetReply(reader, &raw) != REDIS_OK) return false;
        // The reader keeps an incomplete reply until the next call feeds it the rest.
        if (!raw) break;
        auto* r = static_cast<redisReply*>(raw);
        if (r->type == REDIS_REPLY_ARRAY && r->elements >= 2) {
            // The answer to a PING matches none of the kinds below and is dropped; its arrival
            // alone is what counts, through lastHeard in Loop.
            const std::string kind = Text(r->element[0]);
            if ((kind == "smessage" || kind == "message") && r->elements == 3) {
                messages.emplace_back(Text(r->element[1]), Text(r->element[2]));
            } else if (kind == "ssubscribe" || kind == "subscribe") {
                const std::string channel = Text(r->element[1]);
                std::lock_guard lock(mutex_);
                // A confirmation for a channel unsubscribed in the meantime, or already confirmed,
                // is not reported.
                if (auto it = wanted_.find(channel); it != wanted_.end() && !it->second) {
                    it->second = true;
                    confirmed.push_back(channel);
                }
            }
        } else if (r->type == REDIS_REPLY_ERROR) {
            Log(LogLevel::Error, "redis " + address_.ToString() + ": subscription refused: " + Text(r));
        }
        freeReplyObject(r);
    }
    // Handlers run after the parsing and without mutex_, so they may call Subscribe or
    // Unsubscribe. Confirmations go first, letting a handler reload its state before it gets the
    // messages read along with them.
    if (!confirmed.empty() && handler_.subscribed) handler_.subscribed(confirmed);
    if (!messages.empty() && handler_.messages) handler_.messages(messages);
    return true;
}

void RedisSubscriber::Loop() {
    const std::string subscribe = sharded_ ? "SSUBSCRIBE" : "SUBSCRIBE";
    const std::string unsubscribe = sharded_ ? "SUNSUBSCRIBE" : "UNSUBSCRIBE";
    auto lastHeard = Clock::now();
    auto nextPing = Clock::now();
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
        if (fd_ < 0) {
            if (!Connect()) {
                Drop("cannot connect");
                pollfd p{wakeFd_, POLLIN, 0};
                ::poll(&p, 1, static_cast<int>(RedisClient::kRetry.count()));
                // Reading resets the eventfd; left readable, it would make every later poll return
                // at once. A wake also cuts the retry pause short, so stopping need not wait it
                // out.
                std::uint64_t drained;
                [[maybe_unused]] auto n = ::read(wakeFd_, &drained, sizeof drained);
                continue;
            }
            {
                std::lock_guard lock(mutex_);
                // wanted_ already reflects these changes, and sending both would subscribe to the
                // same channel twice.
                changes_.clear();
                for (const auto& [channel, subscribed] : wanted_)
                    Send({subscribe, channel});
            }
            // Without this the silence check would count the whole outage and drop the new
            // connection at once.
            lastHeard = Clock::now();
            nextPing = lastHeard + kPingEvery;
            // Says only that the socket is connected; a channel is live once handler_.subscribed
            // has named it.
            connected_ = true;
            if (down_) {
                down_ = false;
                Log(LogLevel::Info, "redis " + address_.ToString() + ": the change feed is back");
            }
        }
        {
            std::lock_guard lock(mutex_);
            // Sent in the order they were asked for, so a subscribe followed by an unsubscribe
            // ends unsubscribed.
            for (const auto& [channel, add] : changes_)
                Send({add ? subscribe : unsubscribe, channel});
            changes_.clear();
        }
        const auto now = Clock::now();
        if (now >= nextPing) {
            Send({"PING"});
            nextPing = now + kPingEvery;
        }
        if (!Flush()) {
            Drop("connection lost");
            continue;
        }
        // POLLOUT is asked for only while bytes wait, because an idle socket is nearly always
        // writable and poll would never sleep.
        pollfd p[2] = {{wakeFd_, POLLIN, 0},
                       {fd_, static_cast<short>(POLLIN | (out_.empty() ? 0 : POLLOUT)), 0}};
        // Sleeps at most until the next PING. The clamp to zero matters when that time has just
        // passed, since poll takes a negative timeout as forever.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextPing - Clock::now());
        ::poll(p, 2, static_cast<int>(std::max<std::int64_t>(0, wait.count())));
        if (p[0].revents & POLLIN) {
            std::uint64_t drained;
            [[maybe_unused]] auto n = ::read(wakeFd_, &drained, sizeof drained);
        }
        if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            if (!ReadAvailable()) {
                Drop("connection lost");
                continue;
            }
            lastHeard = Clock::now();
        }
        // Last heard at 10.0 seconds, the connection is dropped on the first pass after 13.0, and
        // the next pass connects again without a pause.
        if (Clock::now() - lastHeard > kSilenceLimit) Drop("no answer for three seconds");
    }
}

} // namespace velkoda::server::redis
