// velkoda-load: N rooms x 2 database clients on loopback doing the game's
// record exchange, like two phones at one table: each client listens on its
// room record, the creator writes the opening record, the joiner answers, and
// from then on each record one side writes is answered by the other side's.
// Prints connections held, acknowledged writes per second, notification
// latency (write sent -> the other client's push received) and, with
// --server-pid, the server's resident memory per connection.
//
//   velkoda-load --port 8765 --rooms 1000 --seconds 20 [--think-ms 0] [--server-pid PID]
//
// --ports P1,P2,... spreads the clients over several database processes
// (the rooms in one Redis): the two clients of a room always on different
// ones, so every record crosses from one process to another.
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Parse fills this in and main may replace port by the first of ports, all before the worker
// threads start. From then on it is only read, which is why the coroutines share it by reference
// without a lock.
struct Options {
    std::string host = "127.0.0.1";
    std::string port = "8765";
    int rooms = 100;
    int seconds = 10;
    int thinkMs = 0;
    int threads = 2;
    int serverPid = 0;
    std::vector<std::string> ports; // --ports; empty: port alone
    // The port the client who of room number room uses.
    const std::string& PortOf(int room, int who) const {
        // who is 1 or 2, so the two clients of a room take neighbouring entries. With two ports,
        // room 0 gets entries 0 and 1, and room 1 gets entries 1 and 0. With a single entry both
        // clients land on the same port.
        return ports.empty() ? port : ports[static_cast<std::size_t>(room + who - 1) % ports.size()];
    }
};

// Shared by the Client coroutines on the worker threads and by main. The counters are atomic; the
// two vectors may only be touched with mutex held.
struct Stats {
    std::atomic<int> held{0};
    std::atomic<int> failed{0};
    std::atomic<long> acks{0};
    std::atomic<bool> running{true};
    std::mutex mutex;
    std::vector<std::uint32_t> latencyUs;
    std::vector<std::uint32_t> ackUs; // write sent -> its acknowledgement (durable with a journal)
};

// Linux only: reads /proc. For a line such as "VmRSS:   1234 kB" the number parser skips the
// blanks and stops at the unit, giving 1234. A process that cannot be read gives 0.
long RssKb(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Microseconds on the steady clock. Both clients of a room live in this process, so a stamp
// written by one can be subtracted from a reading taken by the other.
std::int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// One anonymous sign-up over plain HTTP; returns the ID token.
std::string SignUp(asio::io_context& ioc, const Options& o) {
    // These calls block, so ioc does not have to be running. Each of them throws on failure, and
    // so does at() when the reply has no idToken; main turns that into exit code 1.
    tcp::resolver resolver(ioc);
    beast::tcp_stream stream(ioc);
    stream.connect(resolver.resolve(o.host, o.port));
    http::request<http::string_body> req{http::verb::post,
                                         "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k", 11};
    req.set(http::field::host, o.host);
    req.set(http::field::content_type, "application/json");
    req.body() = R"({"returnSecureToken":true})";
    // Sets the content length from the body, so it has to come after the body is assigned.
    req.prepare_payload();
    http::write(stream, req);
    beast::flat_buffer buf;
    http::response<http::string_body> res;
    http::read(stream, buf, res);
    return nlohmann::json::parse(res.body()).at("idToken").get<std::string>();
}

// Request(3, "p", b) yields {"d":{"a":"p","b":b,"r":3},"t":"d"}. The server's answer carries the
// same r, which is how Client matches it to the request.
std::string Request(int r, const char* a, nlohmann::json b) {
    return nlohmann::json{{"t", "d"}, {"d", {{"r", r}, {"a", a}, {"b", std::move(b)}}}}.dump();
}

// A record about the size of the game's envelopes, carrying its send time.
std::string Record(int who, int seq) {
    // Client reads this layout by position: the sender is the single digit at index 1 and the time
    // starts at index 3. Changing the prefix means changing the parsing there.
    static const std::string pad(160, 'E');
    return "T" + std::to_string(who) + ":" + std::to_string(NowUs()) + ":" + std::to_string(seq) + ":" + pad;
}

// The strings are taken by value because the coroutine body runs after the caller's arguments may
// be gone. o and stats are references and must outlive the coroutine; main owns both.
asio::awaitable<void> Client(const Options& o, Stats& stats, std::string token, std::string room, int who,
                             std::shared_ptr<asio::steady_timer> joined, std::string port) {
    auto ex = co_await asio::this_coro::executor;
    beast::error_code ec;
    websocket::stream<beast::tcp_stream> ws(ex);
    tcp::resolver resolver(ex);
    auto eps = co_await resolver.async_resolve(o.host, port, asio::redirect_error(asio::use_awaitable, ec));
    if (!ec)
        co_await beast::get_lowest_layer(ws).async_connect(eps,
                                                           asio::redirect_error(asio::use_awaitable, ec));
    if (!ec)
        co_await ws.async_handshake(o.host + ":" + port, "/.ws?v=5&ns=load",
                                    asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
        ++stats.failed;
        // Room starts the second client once its wait ends, so a failed first client has to end
        // that wait as well.
        if (who == 1) joined->cancel();
        co_return;
    }
    ws.text(true);
    // Counted from the handshake on, before the sign-in is answered, and taken back when the
    // coroutine runs to its end.
    ++stats.held;
    int r = 0;
    const std::string path = "/RoomCode/" + room;
    {
        // The buffer handed to async_write does not own its bytes, so text has to live until the
        // co_await returns.
        std::string text = Request(++r, "auth", {{"cred", token}});
        co_await ws.async_write(asio::buffer(text), asio::redirect_error(asio::use_awaitable, ec));
    }
    {
        std::string text = Request(++r, "q", {{"p", path}, {"h", ""}});
        co_await ws.async_write(asio::buffer(text), asio::redirect_error(asio::use_awaitable, ec));
    }
    if (who == 1) {
        {
            // This text does not start with 'T', so the read loop takes it for no turn and nobody
            // answers it. The exchange is set off by the joiner's Record with sequence number 0.
            std::string text = Request(++r, "p", {{"p", path}, {"d", {{"EncString", "ENV(n1)"}}}});
            co_await ws.async_write(asio::buffer(text), asio::redirect_error(asio::use_awaitable, ec));
        }
        {
            std::string text = Request(++r, "o", {{"p", path}, {"d", nullptr}});
            co_await ws.async_write(asio::buffer(text), asio::redirect_error(asio::use_awaitable, ec));
        }
        joined->cancel(); // the joiner may come now
    } else {
        {
            std::string text = Request(++r, "p", {{"p", path}, {"d", {{"EncString", Record(who, 0)}}}});
            co_await ws.async_write(asio::buffer(text), asio::redirect_error(asio::use_awaitable, ec));
        }
        {
            std::string text = Request(++r, "o", {{"p", path}, {"d", nullptr}});
            co_await ws.async_write(asio::buffer(text), asio::redirect_error(asio::use_awaitable, ec));
        }
    }
    int seq = 0;
    int pendingR = 0; // the one record write in flight, and when it went out
    std::int64_t pendingSent = 0;
    beast::flat_buffer buf;
    asio::steady_timer think(ex);
    // running is looked at only between messages. A client suspended in the read is not woken by
    // it; main's ioc.stop() ends those.
    while (!ec && stats.running) {
        // async_read appends to the buffer, so without clearing it the next message would be
        // parsed together with the last one.
        buf.clear();
        co_await ws.async_read(buf, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) break;
        // With exceptions turned off, bad JSON gives a discarded value, which is not an object and
        // is skipped by the next check.
        auto msg = nlohmann::json::parse(beast::buffers_to_string(buf.data()), nullptr, false);
        if (!msg.is_object() || !msg.contains("d") || !msg["d"].is_object()) continue;
        const auto& d = msg["d"];
        if (d.contains("r")) {
            // Both roles use request numbers 1 to 4 for their opening, so the turns start at 5 and
            // only those are counted.
            if (d["b"].value("s", "") == "ok" && d["r"].get<int>() > 4) ++stats.acks;
            // pendingR stays 0 until the first turn is written, so the opening requests are not
            // timed.
            if (d["r"].get<int>() == pendingR) {
                std::lock_guard lock(stats.mutex);
                stats.ackUs.push_back(static_cast<std::uint32_t>(NowUs() - pendingSent));
            }
            continue;
        }
        if (d.value("a", "") != "d") continue;
        const auto& v = d["b"]["d"];
        if (!v.is_object() || !v.contains("EncString") || !v["EncString"].is_string()) continue;
        const std::string rec = v["EncString"];
        if (rec.size() < 3 || rec[0] != 'T' || rec[1] - '0' == who) continue; // our own write, or not a turn
        // For "T2:12345:0:EEE" the second colon is at index 8, so five characters from index 3 are
        // read: 12345.
        auto sent = std::stoll(rec.substr(3, rec.find(':', 3) - 3));
        {
            std::lock_guard lock(stats.mutex);
            stats.latencyUs.push_back(static_cast<std::uint32_t>(std::max<std::int64_t>(0, NowUs() - sent)));
        }
        // The latency is already stored and the answer's own time is taken after this pause, so
        // thinking time enters neither figure.
        if (o.thinkMs > 0) {
            think.expires_after(std::chrono::milliseconds(o.thinkMs));
            co_await think.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            // The loop condition tests ec, so the outcome of the timer wait must not be left in
            // it.
            ec = {};
        }
        {
            std::string text = Request(++r, "p", {{"p", path}, {"d", {{"EncString", Record(who, ++seq)}}}});
            pendingR = r;
            // Taken before the write starts, so the acknowledgement time includes sending the
            // record.
            pendingSent = NowUs();
            co_await ws.async_write(asio::buffer(text), asio::redirect_error(asio::use_awaitable, ec));
        }
    }
    if (!ec)
        co_await ws.async_close(websocket::close_code::normal, asio::redirect_error(asio::use_awaitable, ec));
    --stats.held;
}

asio::awaitable<void> Room(const Options& o, Stats& stats, std::string t1, std::string t2, std::string room,
                           int number) {
    auto ex = co_await asio::this_coro::executor;
    // The timer serves as a signal: its expiry is out of reach, and the wait ends by cancel(). The
    // resulting error lands in ec and is ignored.
    auto joined = std::make_shared<asio::steady_timer>(ex, Clock::time_point::max());
    asio::co_spawn(ex, Client(o, stats, std::move(t1), room, 1, joined, o.PortOf(number, 1)), asio::detached);
    beast::error_code ec;
    co_await joined->async_wait(asio::redirect_error(asio::use_awaitable, ec));
    co_spawn(ex, Client(o, stats, std::move(t2), room, 2, joined, o.PortOf(number, 2)), asio::detached);
}

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--host")
            o.host = v;
        else if (a == "--port")
            o.port = v;
        else if (a == "--rooms")
            o.rooms = std::stoi(v);
        else if (a == "--seconds")
            o.seconds = std::stoi(v);
        else if (a == "--think-ms")
            o.thinkMs = std::stoi(v);
        else if (a == "--threads")
            o.threads = std::stoi(v);
        else if (a == "--server-pid")
            o.serverPid = std::stoi(v);
        else if (a == "--ports")
            for (std::size_t at = 0; at <= v.size();) {
                // "8765,,8766" gives 8765 and 8766: empty pieces are dropped, and the end of the
                // text counts as a last comma.
                const auto comma = std::min(v.find(',', at), v.size());
                if (comma > at) o.ports.push_back(v.substr(at, comma - at));
                at = comma + 1;
            }
        else
            return false;
    }
    // Options come in pairs after the program name, so an even argc means an option without its
    // value.
    return argc % 2 == 1;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        std::cerr << "usage: velkoda-load [--host H] [--port P | --ports P1,P2,...] [--rooms N] [--seconds S]"
                     " [--think-ms MS] [--threads T] [--server-pid PID]\n";
        return 2;
    }
    if (!o.ports.empty()) o.port = o.ports.front(); // sign-ups go to the first
    asio::io_context setup;
    std::vector<std::string> tokens;
    try {
        // Two users per room: room i takes tokens 2i and 2i + 1.
        for (int i = 0; i < 2 * o.rooms; ++i)
            tokens.push_back(SignUp(setup, o));
    } catch (const std::exception& e) {
        std::cerr << "velkoda-load: sign-up failed: " << e.what() << "\n";
        return 1;
    }
    // Read after the sign-ups, so what they cost the server is in the baseline and not charged to
    // the connections.
    long rssBefore = o.serverPid ? RssKb(o.serverPid) : 0;

    // Declared before ioc and so destroyed after it: coroutines still suspended at the end refer
    // to stats.
    Stats stats;
    asio::io_context ioc;
    // Keeps run() from returning while there is nothing to do yet, since the threads start before
    // the first room is spawned.
    auto work = asio::make_work_guard(ioc);
    std::vector<std::thread> threads;
    for (int i = 0; i < o.threads; ++i)
        threads.emplace_back([&] { ioc.run(); });
    // Always eight digits, 10000000 to 89999999. The room's index is appended, so prefix 10000005
    // and room 12 give 1000000512, and no two rooms of a run share a name.
    const std::string prefix = std::to_string(10000000 + (NowUs() % 80000000));
    for (int i = 0; i < o.rooms; ++i) {
        asio::co_spawn(ioc, Room(o, stats, tokens[2 * i], tokens[2 * i + 1], prefix + std::to_string(i), i),
                       asio::detached);
        // Pace the upgrades so the server's limit on pending HTTP connections is never hit.
        if (i % 100 == 99) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Let every room settle in: all clients connected (or failed), then a moment.
    for (int i = 0; i < 600 && stats.held + stats.failed < 2 * o.rooms; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The loop above gives up after 600 waits of 100 ms, about a minute. The extra second is for
    // the opening writes, which come after a client is counted as held.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // acks is not reset, because the total since the first connection is printed too; the rate
    // uses the difference from this value.
    long acks0 = stats.acks;
    {
        std::lock_guard lock(stats.mutex);
        stats.latencyUs.clear();
        stats.ackUs.clear();
    }
    long rssHeld = o.serverPid ? RssKb(o.serverPid) : 0;
    int held = stats.held;
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(o.seconds));
    // The sleep may run over, so the rate divides by the time really spent: 200400 writes in 10.02
    // s are 20000 a second.
    double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    long acks = stats.acks - acks0;
    std::vector<std::uint32_t> lat, ack;
    {
        std::lock_guard lock(stats.mutex);
        // The clients are still writing here. Swapping takes the samples out under the lock, and
        // later ones go into vectors that are not reported.
        lat.swap(stats.latencyUs);
        ack.swap(stats.ackUs);
    }
    stats.running = false;
    work.reset();
    // Makes run() return even with reads pending, so the joins below do not wait for the server to
    // send something.
    ioc.stop();
    for (auto& t : threads)
        t.join();

    std::sort(lat.begin(), lat.end());
    std::sort(ack.begin(), ack.end());
    // Needs a sorted vector and rounds the position down: of 5 samples, p = 0.99 gives index 3 and
    // p = 1.0 gives index 4, the maximum. Microseconds become milliseconds.
    auto pct = [](const std::vector<std::uint32_t>& v, double p) {
        return v.empty() ? 0.0 : v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))] / 1000.0;
    };
    std::printf("rooms                 %d\n", o.rooms);
    std::printf("connections held      %d of %d (%d failed)\n", held, 2 * o.rooms, stats.failed.load());
    std::printf("writes per second     %.0f (acknowledged, over %.1f s)\n", static_cast<double>(acks) / secs,
                secs);
    std::printf("writes in all         %ld (acknowledged, from the first connection on)\n",
                stats.acks.load());
    std::printf("notifications         %zu\n", lat.size());
    std::printf("latency p50/p99/max   %.2f / %.2f / %.2f ms (write sent -> other client's push)\n",
                pct(lat, 0.5), pct(lat, 0.99), pct(lat, 1.0));
    std::printf("ack p50/p99/max       %.2f / %.2f / %.2f ms (write sent -> its acknowledgement)\n",
                pct(ack, 0.5), pct(ack, 0.99), pct(ack, 1.0));
    // The held check avoids a division by zero. Growing from 20000 to 60000 kB with 2000
    // connections prints 20.0 kB each.
    if (o.serverPid && held > 0)
        std::printf("server RSS            %ld kB idle, %ld kB with %d connections: %.1f kB per connection\n",
                    rssBefore, rssHeld, held, static_cast<double>(rssHeld - rssBefore) / held);
    return 0;
}
