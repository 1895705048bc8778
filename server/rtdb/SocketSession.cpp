// The database's WebSocket session: accepts the upgrade, reassembles counted
// frames, hands whole messages to the Database in arrival order and writes
// what the Database delivers through one queue per connection. Implements the
// handshake and idle timeouts (Beast pings the client at half the idle time),
// the sign-in deadline, the queue cap that drops a slow reader, and the Detach
// that runs the
// connection's on-disconnect writes however the connection ended. Binary
// frames are not part of the protocol and end the connection.
#include <utility>

#include "rtdb/SocketSession.h"

#include "rtdb/ClientMemory.h"
#include "rtdb/Database.h"
#include "rtdb/FrameAssembler.h"
#include "server/core/ConnectionSlots.h"
#include "server/core/Log.h"
#include "server/core/Router.h"
#include "server/core/WebSocketUpgrade.h"

#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <mutex>
#include <type_traits>

namespace velkoda::rtdb {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

using OpenCount = std::shared_ptr<std::atomic<std::size_t>>;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// Inbound frames are read in pieces of at most this many bytes, each charged
// to the process's client memory as it arrives.
constexpr std::size_t kReadPiece = 64 * 1024;

// The connection out of the upgrade: plain, or TLS with its handshake done.
template <class Next> Next TakeStream(server::WebSocketUpgrade& u) {
    if constexpr (std::is_same_v<Next, TlsStream>)
        return std::move(*u.tls);
    else
        return std::move(u.stream);
}

template <class Next> class Session : public ClientSink, public std::enable_shared_from_this<Session<Next>> {
    using std::enable_shared_from_this<Session<Next>>::shared_from_this;

  public:
    Session(std::unique_ptr<server::WebSocketUpgrade> u, Database& db, const SessionLimits& limits,
            OpenCount open, std::shared_ptr<ClientMemory> memory)
        : ws_(TakeStream<Next>(*u)), request_(std::move(u->request)), slot_(std::move(u->slot)), db_(db),
          limits_(limits), assembler_(limits.maxMessageBytes), authDeadline_(ws_.get_executor()),
          open_(std::move(open)), memory_(std::move(memory)),
          queueShare_(std::min(limits.maxQueuedBytes, memory_->Budget() / 8)) {
        ++*open_;
    }
    ~Session() override {
        CloseAccount();
        --*open_;
    }

    void Run() {
        // When the budget runs short, a connection not signed in may be closed for others.
        holder_ =
            memory_->Open([weak = std::weak_ptr<Session>(shared_from_this()), executor = ws_.get_executor()] {
                asio::post(executor, [weak] {
                    if (auto self = weak.lock()) self->Abort();
                });
            });
        websocket::stream_base::timeout t{};
        t.handshake_timeout = limits_.handshakeTimeout;
        t.idle_timeout = limits_.idleTimeout;
        t.keep_alive_pings = true;
        ws_.set_option(t);
        // Until it signs in, a frame larger than the allowance is refused as it arrives.
        ws_.read_message_max(std::max<std::size_t>(memory_->UnsignedAllowance(), 1024));
        ws_.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& res) { res.set(beast::http::field::server, "velkoda-server"); }));
        ws_.async_accept(request_, [self = shared_from_this()](beast::error_code ec) { self->OnAccept(ec); });
    }

    void Deliver(std::string message) override {
        std::lock_guard lock(mutex_);
        if (closing_) return;
        // Nearly every message is one frame, queued as it is.
        const bool whole = message.size() <= kMaxFrameSegment;
        std::vector<std::string> frames;
        if (!whole) frames = SplitFrames(std::move(message));
        std::size_t bytes = whole ? message.size() : 0;
        for (const auto& f : frames)
            bytes += f.size();
        // Past its share, or past what the process may hold for clients: dropped, not buffered.
        if (queuedBytes_ + bytes > queueShare_ || !ChargeLocked(bytes)) return DropLocked();
        queuedBytes_ += bytes;
        if (whole) queue_.push_back(std::move(message));
        for (auto& f : frames)
            queue_.push_back(std::move(f));
        if (!writing_) {
            writing_ = true;
            DeferredWakes::Run([self = shared_from_this()] {
                asio::post(self->ws_.get_executor(), [self] { self->WriteNext(); });
            });
        }
    }

    bool Accepts(std::size_t bytes) override {
        std::lock_guard lock(mutex_);
        if (closing_) return false;
        if (queuedBytes_ + bytes <= queueShare_ && memory_->WouldFit(held_, bytes, kept_)) return true;
        DropLocked();
        return false;
    }

    // From the database, on any thread: its place and memory are no longer
    // taken back, and it may send messages of the full size.
    void SignedIn() override {
        {
            std::lock_guard lock(mutex_);
            if (kept_ || accountClosed_) return;
            memory_->SignedIn(holder_);
            kept_ = true;
        }
        server::ConnectionSlots::Keep(slot_);
        DeferredWakes::Run([self = shared_from_this()] {
            asio::post(self->ws_.get_executor(), [self] { self->RaiseMessageLimit(); });
        });
    }

    bool Closing() const override {
        std::lock_guard lock(mutex_);
        return closing_;
    }

    // The database no longer speaks for this connection: it is cut, on its
    // own strand (the database's lock is held here), and detached as always.
    void Disconnect() override {
        {
            std::lock_guard lock(mutex_);
            if (closing_) return;
            closing_ = true;
        }
        DeferredWakes::Run(
            [self = shared_from_this()] { asio::post(self->ws_.get_executor(), [self] { self->Abort(); }); });
    }

  private:
    void OnAccept(beast::error_code ec) {
        if (ec) return; // never attached: nothing to undo
        std::string host(request_[beast::http::field::host]);
        id_ = db_.Attach(shared_from_this(), host);
        attached_ = true;
        // Until it signs in, the port may take its place back for a newcomer.
        server::ConnectionSlots::MayEvict(
            slot_, [weak = std::weak_ptr<Session>(shared_from_this()), executor = ws_.get_executor()] {
                asio::post(executor, [weak] {
                    if (auto self = weak.lock()) self->Abort();
                });
            });
        authDeadline_.expires_after(limits_.authTimeout);
        authDeadline_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec || !self->attached_ || self->db_.SignedIn(self->id_)) return;
            self->db_.Refusals().Add("unauthenticated");
            self->Close(websocket::close_code::policy_error);
        });
        ReadNext();
    }

    void ReadNext() {
        ws_.async_read_some(
            buffer_, kReadPiece,
            [self = shared_from_this()](beast::error_code ec, std::size_t n) { self->OnRead(ec, n); });
    }

    void OnRead(beast::error_code ec, std::size_t n) {
        if (ec) return Finish();
        if (!ws_.got_text()) return Close(websocket::close_code::bad_payload);
        // Every piece is charged as it arrives, so a frame being joined never
        // holds what the connection may not hold.
        if (!Charge(n)) {
            db_.Refusals().Add("memory");
            return Close(websocket::close_code::too_big);
        }
        const auto data = buffer_.data();
        frame_.append(static_cast<const char*>(data.data()), data.size());
        buffer_.consume(buffer_.size());
        inbound_ += n;
        if (!ws_.is_message_done()) return ReadNext();

        const auto result = assembler_.Feed(frame_);
        std::string().swap(frame_);
        switch (result) {
        case FrameAssembler::Result::Pending:
            break;
        case FrameAssembler::Result::TooBig:
            return Close(websocket::close_code::too_big);
        case FrameAssembler::Result::Message:
            if (!Receive()) return Close(websocket::close_code::policy_error);
            assembler_.Drop();
            RaiseMessageLimit(); // when that message signed it in
            break;
        }
        // What is still held inbound is the message being joined.
        Release(inbound_ - assembler_.Buffered());
        inbound_ = assembler_.Buffered();
        ReadNext();
    }

    // On the strand, once signed in.
    void RaiseMessageLimit() {
        if (!kept_ || raised_) return;
        raised_ = true;
        ws_.read_message_max(limits_.maxMessageBytes + 64);
    }

    // A reader too slow for what it asks: dropped, its queue given back.
    void DropLocked() {
        closing_ = true;
        dropped_ = true;
        asio::post(ws_.get_executor(), [self = shared_from_this()] { self->Abort(); });
    }

    bool Charge(std::size_t bytes) {
        std::lock_guard lock(mutex_);
        return ChargeLocked(bytes);
    }
    bool ChargeLocked(std::size_t bytes) {
        if (accountClosed_ || !memory_->Take(holder_, held_, bytes, kept_)) return false;
        held_ += bytes;
        return true;
    }
    void Release(std::size_t bytes) {
        std::lock_guard lock(mutex_);
        ReleaseLocked(bytes);
    }
    void ReleaseLocked(std::size_t bytes) {
        if (accountClosed_ || bytes == 0) return;
        bytes = std::min(bytes, held_);
        held_ -= bytes;
        memory_->Give(holder_, bytes, kept_);
    }
    void CloseAccount() {
        std::lock_guard lock(mutex_);
        closing_ = true; // nothing more is queued for a connection that is over
        if (accountClosed_ || holder_ == 0) return;
        accountClosed_ = true;
        memory_->Close(holder_, held_);
        held_ = 0;
        // The frame being written stays until its write ends; the rest goes now.
        while (queue_.size() > (writing_ ? 1u : 0u))
            queue_.pop_back();
    }

    bool Receive() {
        try {
            return db_.Receive(id_, assembler_.Message());
        } catch (const std::exception& e) {
            // A bug, not the client's right: end this connection, keep the server.
            server::Log(server::LogLevel::Error, std::string("database request failed: ") + e.what());
            return false;
        }
    }

    void WriteNext() {
        std::string* front = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty() || closing_) {
                writing_ = false;
                return;
            }
            front = &queue_.front(); // stays put: only this strand pops
        }
        ws_.text(true);
        ws_.async_write(asio::buffer(*front), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->Finish();
            {
                std::lock_guard lock(self->mutex_);
                const std::size_t sent = self->queue_.front().size();
                self->queuedBytes_ -= sent;
                self->queue_.pop_front();
                self->ReleaseLocked(sent);
            }
            self->WriteNext();
        });
    }

    // A protocol breach: say why if no write is in flight, else just cut.
    void Close(websocket::close_code code) {
        bool busy;
        {
            std::lock_guard lock(mutex_);
            busy = writing_;
            closing_ = true;
        }
        Finish();
        if (busy) return Abort();
        ws_.async_close(code, [self = shared_from_this()](beast::error_code) {});
    }

    void Abort() {
        bool dropped;
        {
            std::lock_guard lock(mutex_);
            dropped = std::exchange(dropped_, false);
        }
        if (dropped) {
            server::Log(server::LogLevel::Warning, "database client dropped: it reads too slowly");
            db_.CountDroppedClient();
        }
        Finish();
        CloseAccount();
        beast::error_code ec;
        beast::get_lowest_layer(ws_).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
        beast::get_lowest_layer(ws_).socket().close(ec);
    }

    // The connection is over for the database: run its on-disconnect writes.
    void Finish() {
        CloseAccount();
        // A closing handshake may take a while: what the connection held goes now.
        assembler_.Reset();
        std::string().swap(frame_);
        if (!attached_) return;
        attached_ = false;
        authDeadline_.cancel();
        db_.Detach(id_);
    }

    websocket::stream<Next> ws_;
    beast::http::request<beast::http::string_body> request_;
    std::shared_ptr<void> slot_; // this connection's place under the port's caps
    Database& db_;
    SessionLimits limits_;
    FrameAssembler assembler_;
    asio::steady_timer authDeadline_;
    beast::flat_buffer buffer_;
    ClientId id_ = 0;
    bool attached_ = false;
    std::atomic<bool> kept_{false}; // signed in once: its place and memory are no longer taken back
    bool raised_ = false;           // the message size limit is the signed-in one
    std::string frame_;             // the frame being read
    std::size_t inbound_ = 0;       // bytes charged for frame_ and the message being joined
    OpenCount open_;
    std::shared_ptr<ClientMemory> memory_;
    ClientMemory::HolderId holder_ = 0;
    std::size_t queueShare_;

    mutable std::mutex mutex_; // guards the queue and the account: Deliver comes from other strands
    std::size_t held_ = 0;     // charged to memory_ and not given back
    bool accountClosed_ = false;
    std::deque<std::string> queue_;
    std::size_t queuedBytes_ = 0;
    bool writing_ = false;
    bool closing_ = false;
    bool dropped_ = false;
};

// Too many connections: answer the upgrade with 503 and hang up.
template <class Next>
void Refuse(std::unique_ptr<server::WebSocketUpgrade> u, std::size_t refusals, Database& db) {
    db.Refusals().Add("connections");
    if (refusals % 1000 == 1)
        server::Log(server::LogLevel::Warning, "database connection refused: the limit is reached (" +
                                                   std::to_string(refusals) + " so far)");
    struct Refusal {
        Next stream;
        beast::http::response<beast::http::string_body> res;
        std::shared_ptr<void> slot;
    };
    auto r = std::make_shared<Refusal>(Refusal{TakeStream<Next>(*u), {}, std::move(u->slot)});
    r->res = {beast::http::status::service_unavailable, u->request.version()};
    r->res.set(beast::http::field::retry_after, "5");
    r->res.body() = "too many database connections\n";
    r->res.keep_alive(false);
    r->res.prepare_payload();
    beast::get_lowest_layer(r->stream).expires_after(std::chrono::seconds(5));
    beast::http::async_write(r->stream, r->res, [r](beast::error_code, std::size_t) {
        beast::error_code ec;
        beast::get_lowest_layer(r->stream).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    });
}

} // namespace

void AddSocketRoute(server::Router& router, const std::string& path, Database& db,
                    const SessionLimits& limits) {
    auto open = std::make_shared<std::atomic<std::size_t>>(0);
    auto refused = std::make_shared<std::atomic<std::size_t>>(0);
    auto memory = std::make_shared<ClientMemory>(limits.clientMemoryBytes, limits.unsignedBytes);
    router.AddMetrics([memory] {
        return "# HELP velkoda_rtdb_client_memory_bytes What database clients make the server hold now "
               "(frames being joined, output queued).\n# TYPE velkoda_rtdb_client_memory_bytes gauge\n"
               "velkoda_rtdb_client_memory_bytes " +
               std::to_string(memory->Used()) +
               "\n# HELP velkoda_rtdb_client_memory_budget_bytes What they may hold in all.\n"
               "# TYPE velkoda_rtdb_client_memory_budget_bytes "
               "gauge\nvelkoda_rtdb_client_memory_budget_bytes " +
               std::to_string(memory->Budget()) + "\n";
    });
    router.AddWebSocket(path, [&db, limits, open, refused,
                               memory](std::unique_ptr<server::WebSocketUpgrade> upgrade) {
        const bool tls = upgrade->tls != nullptr;
        if (open->load() >= limits.maxConnections) {
            if (tls) return Refuse<TlsStream>(std::move(upgrade), ++*refused, db);
            return Refuse<beast::tcp_stream>(std::move(upgrade), ++*refused, db);
        }
        if (tls)
            std::make_shared<Session<TlsStream>>(std::move(upgrade), db, limits, open, memory)->Run();
        else
            std::make_shared<Session<beast::tcp_stream>>(std::move(upgrade), db, limits, open, memory)->Run();
    });
}

} // namespace velkoda::rtdb
