/*
 * Sends commands to Redis over a small pool of blocking hiredis connections and turns the raw
 * replies into values the caller owns. Run, Pipeline and Script all end in Exchange, which takes a
 * slot, connects it if needed, writes the batch, reads the replies and gives the slot back. An
 * atomic flag shared with a watch thread decides whether Exchange tries at all: failures set it,
 * and only a successful ping on the watch thread's own connection clears it.
 */
#include "server/redis/RedisClient.h"

#include "server/core/Log.h"

#include <cerrno>
#include <hiredis/hiredis.h>
#include <openssl/evp.h>

namespace velkoda::server::redis {

namespace {

// Splits into whole seconds and the rest in microseconds: 1300 ms becomes 1 s and 300000 us.
timeval ToTimeval(std::chrono::milliseconds ms) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
    return tv;
}

// Copies the whole reply, nested arrays included, so the caller may free the hiredis object right
// afterwards.
Reply Convert(const redisReply* r) {
    Reply out;
    switch (r->type) {
    case REDIS_REPLY_INTEGER:
        out.type = Reply::Type::Integer;
        out.integer = r->integer;
        break;
    case REDIS_REPLY_STRING:
    case REDIS_REPLY_STATUS:
    case REDIS_REPLY_ERROR:
        out.type = r->type == REDIS_REPLY_STRING   ? Reply::Type::String
                   : r->type == REDIS_REPLY_STATUS ? Reply::Type::Status
                                                   : Reply::Type::Error;
        // The explicit length keeps zero bytes inside a value.
        out.text.assign(r->str, r->len);
        break;
    case REDIS_REPLY_ARRAY:
        out.type = Reply::Type::Array;
        for (std::size_t i = 0; i < r->elements; ++i)
            out.elements.push_back(Convert(r->element[i]));
        break;
    // Reply types without a case of their own also end up as Nil.
    default:
        out.type = Reply::Type::Nil;
    }
    return out;
}

std::string Sha1Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha1(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // Two digits per byte, high half first: 0xA7 gives "a7", so the 20 bytes of SHA-1 give 40
    // characters.
    for (unsigned i = 0; i < size; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

} // namespace

// Owns its connection. A null context means not connected; the next user opens it.
struct RedisClient::Slot {
    redisContext* context = nullptr;
    bool busy = false;
    ~Slot() {
        if (context) redisFree(context);
    }
    void Drop() {
        if (context) redisFree(context);
        context = nullptr;
    }
};

namespace {

// The socket gave up waiting (hiredis 0.14 reports a timeout as this I/O error).
bool TimedOut(const redisContext* c) {
    return c->err == REDIS_ERR_IO && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINPROGRESS);
}

} // namespace

RedisClient::RedisClient(RedisAddress address, unsigned connections, std::chrono::milliseconds timeout)
    : address_(std::move(address)), timeout_(timeout), watchSlot_(std::make_unique<Slot>()) {
    for (unsigned i = 0; i < (connections ? connections : 1); ++i)
        slots_.push_back(std::make_unique<Slot>());
    // Started last, once the slots exist, because the thread uses this object at once.
    watch_ = std::thread([this] { Watch(); });
}

RedisClient::~RedisClient() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The thread must have ended before the members it uses are destroyed.
    watch_.join();
}

// Returns null when no slot came free within the timeout. A slot returned here must go back
// through ReleaseSlot exactly once.
RedisClient::Slot* RedisClient::Acquire() {
    std::unique_lock lock(mutex_);
    Slot* free = nullptr;
    freed_.wait_for(lock, timeout_, [&] {
        for (auto& slot : slots_)
            if (!slot->busy) {
                free = slot.get();
                return true;
            }
        return false;
    });
    // Still under the lock that found the slot, so two threads cannot take the same one.
    if (free) free->busy = true;
    return free;
}

void RedisClient::ReleaseSlot(Slot& slot) {
    {
        std::lock_guard lock(mutex_);
        slot.busy = false;
    }
    freed_.notify_one();
}

void RedisClient::NoteDown(const std::string& why) {
    std::lock_guard lock(stateMutex_);
    // Only the call that flips the flag logs, so many threads failing together leave one line.
    if (down_.exchange(true)) return;
    Log(LogLevel::Error, "redis " + address_.ToString() + ": " + why +
                             "; requests that need it are refused until it answers again");
    // Cuts the heartbeat wait short, so the watch thread starts probing now.
    wake_.notify_all();
}

void RedisClient::NoteUp() {
    std::lock_guard lock(stateMutex_);
    if (!down_.exchange(false)) return;
    Log(LogLevel::Info, "redis " + address_.ToString() + ": answering again");
}

// Expects a slot without a connection and fills it only on full success; on failure it has already
// called NoteDown.
bool RedisClient::Open(Slot& slot) {
    redisContext* c = redisConnectWithTimeout(address_.host.c_str(), address_.port, ToTimeval(timeout_));
    if (!c || c->err) {
        NoteDown(std::string("cannot connect: ") + (c ? c->errstr : "out of memory"));
        if (c) redisFree(c);
        return false;
    }
    redisSetTimeout(c, ToTimeval(timeout_));
    redisEnableKeepAlive(c);
    // The selected database belongs to the connection, so every new one must select it again.
    if (address_.db != 0) {
        auto* r = static_cast<redisReply*>(redisCommand(c, "SELECT %d", address_.db));
        const bool ok = r && r->type == REDIS_REPLY_STATUS;
        if (r) freeReplyObject(r);
        if (!ok) {
            NoteDown("cannot select database " + std::to_string(address_.db));
            redisFree(c);
            return false;
        }
    }
    slot.context = c;
    ++connects_;
    return true;
}

void RedisClient::Watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, down_.load() ? kRetry : kHeartbeat);
        if (stopping_) break;
        // Connecting and pinging can block for the timeout; holding the mutex meanwhile would
        // stall Acquire and ReleaseSlot.
        lock.unlock();
        Slot& slot = *watchSlot_;
        bool ok = slot.context || Open(slot);
        if (ok) {
            auto* r = static_cast<redisReply*>(redisCommand(slot.context, "PING"));
            ok = r && r->type != REDIS_REPLY_ERROR;
            if (r) freeReplyObject(r);
            if (!ok) {
                NoteDown(std::string("no answer to a ping: ") +
                         (slot.context->errstr[0] ? slot.context->errstr : "an error"));
                // After the message is built, since dropping frees errstr. The next round then
                // connects afresh.
                slot.Drop();
            }
        }
        if (ok) NoteUp();
        lock.lock();
    }
}

std::optional<std::vector<Reply>> RedisClient::Exchange(const std::vector<Command>& commands) {
    if (down_.load()) return std::nullopt; // refused at once while Redis is away
    Slot* acquired = Acquire();
    if (!acquired) return std::nullopt; // every connection busy for a whole timeout: Redis is slow
    Slot& slot = *acquired;
    std::optional<std::vector<Reply>> result;
    // Twice at most: a connection Redis closed meanwhile (a restart) fails at
    // its first use, and the commands go once more on a new one. A command
    // that timed out is not repeated: Redis is hung, not restarted.
    for (int attempt = 0; attempt < 2 && !result && !down_.load(); ++attempt) {
        if (!slot.context && !Open(slot)) break;
        bool failed = false;
        // This only fills the output buffer; the first redisGetReply below sends the batch.
        for (const auto& command : commands) {
            std::vector<const char*> argv;
            std::vector<std::size_t> lengths;
            for (const auto& a : command) {
                argv.push_back(a.data());
                lengths.push_back(a.size());
            }
            if (redisAppendCommandArgv(slot.context, static_cast<int>(argv.size()), argv.data(),
                                       lengths.data()) != REDIS_OK)
                failed = true;
        }
        std::vector<Reply> replies;
        // One reply must be read per command, or a leftover would answer the slot's next user. A
        // Redis error reply counts as an answer here, not as a failure.
        for (std::size_t i = 0; i < commands.size() && !failed; ++i) {
            void* raw = nullptr;
            if (redisGetReply(slot.context, &raw) != REDIS_OK || !raw) {
                failed = true;
                break;
            }
            replies.push_back(Convert(static_cast<redisReply*>(raw)));
            freeReplyObject(raw);
        }
        if (failed) {
            // Checked first, because later calls may change errno, and the context is gone after
            // Drop.
            const bool timedOut = TimedOut(slot.context);
            const std::string why = slot.context->errstr[0] ? slot.context->errstr : "no answer";
            slot.Drop();
            if (timedOut) {
                NoteDown("no answer within " + std::to_string(timeout_.count()) + " ms");
                break;
            }
            // The first failure stays quiet, as the retry may succeed.
            if (attempt == 1) NoteDown("connection lost: " + why);
            continue;
        }
        result = std::move(replies);
    }
    ReleaseSlot(slot);
    return result;
}

std::optional<Reply> RedisClient::Run(const Command& command) {
    auto replies = Exchange({command});
    if (!replies || replies->empty()) return std::nullopt;
    return std::move(replies->front());
}

std::optional<std::vector<Reply>> RedisClient::Pipeline(const std::vector<Command>& commands) {
    // Succeeds without needing a connection, even while Redis is away.
    if (commands.empty()) return std::vector<Reply>{};
    return Exchange(commands);
}

std::string RedisClient::Digest(const std::string& body) {
    return Sha1Hex(body);
}

std::optional<Reply> RedisClient::Script(const std::string& body, const std::string& digest,
                                         const std::vector<std::string>& keys,
                                         const std::vector<std::string>& args) {
    // The key count tells Redis where keys end and arguments begin: two keys and one argument give
    // EVALSHA, digest, 2, k1, k2, a1.
    Command command{"EVALSHA", digest, std::to_string(keys.size())};
    command.insert(command.end(), keys.begin(), keys.end());
    command.insert(command.end(), args.begin(), args.end());
    auto reply = Run(command);
    if (reply && reply->type == Reply::Type::Error && reply->text.rfind("NOSCRIPT", 0) == 0) {
        // EVAL takes the same layout with the body in place of the digest, and Redis then
        // remembers the script for the next EVALSHA.
        command[0] = "EVAL";
        command[1] = body;
        reply = Run(command);
    }
    return reply;
}

} // namespace velkoda::server::redis
