// The database client's protocol on the I/O thread. Sections: connecting and
// reconnecting; listens and their cached values; writes, the credential and
// sending. What the service sends is handled in DbCoreInbound.cpp.
#include "platform/net/detail/DbCore.h"

#include <boost/asio/post.hpp>

#include <algorithm>

namespace velkoda::net {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

bool IsIpLiteral(const std::string& host) {
    return host.find_first_not_of("0123456789.") == std::string::npos || host.find(':') != std::string::npos;
}

// "?ns=" of the URL, else the first label of a three-label host name.
std::string NamespaceOf(const WsUrl& url) {
    const auto q = url.target.find("ns=");
    if (q != std::string::npos && (url.target[q - 1] == '?' || url.target[q - 1] == '&'))
        return url.target.substr(q + 3, url.target.find('&', q) - (q + 3));
    if (!IsIpLiteral(url.host) && std::count(url.host.begin(), url.host.end(), '.') >= 2)
        return url.host.substr(0, url.host.find('.'));
    return "velkoda";
}

// An ID token is a JWT (three dot-separated parts); anything else is a
// legacy credential the service wants under "gauth".
bool LooksLikeJwt(const std::string& token) {
    return std::count(token.begin(), token.end(), '.') == 2;
}

} // namespace

RealtimeDatabase::Core::Core(NetService& s, RealtimeDatabaseOptions o)
    : service(s), options(std::move(o)), ioc_(s.GetImpl().ioc), backoff_(options.firstBackoff),
      reconnectTimer_(ioc_), keepaliveTimer_(ioc_), tokenTimer_(ioc_), livenessTimer_(ioc_) {
    if (auto url = WsUrl::Parse(options.url))
        configured_ = *url;
    else
        shutDown_ = true; // an unusable URL: every operation stays unanswered, silently
    host_ = configured_.HostHeader();
    namespace_ = NamespaceOf(configured_);
}

// --- connecting and reconnecting ----------------------------------------

void RealtimeDatabase::Core::EnsureConnected() {
    if (!socket_ && !reconnectPending_) Connect();
}

void RealtimeDatabase::Core::Connect() {
    reconnectPending_ = false;
    if (shutDown_ || socket_) return;
    if (tokenExpected_ && !token_) {
        // Going out without the credential would have the first requests refused.
        reconnectPending_ = true;
        waitingForToken_ = true;
        tokenTimer_.expires_after(options.tokenWait);
        tokenTimer_.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
            if (ec || !self->waitingForToken_) return;
            self->waitingForToken_ = false;
            self->tokenExpected_ = false;
            self->Connect();
        });
        return;
    }
    WsUrl url = configured_;
    if (auto told = WsUrl::Parse((url.tls ? "wss://" : "ws://") + host_)) {
        url.host = told->host;
        url.port = told->port;
    }
    url.target = "/.ws?v=5";
    if (!lastSession_.empty()) url.target += "&ls=" + lastSession_;
    url.target += "&ns=" + namespace_;
    WsOptions socketOptions = options.socket;
    socketOptions.bearerToken = token_.value_or("");
    attemptHost_ = host_;
    const auto generation = ++generation_;
    connecting_ = true;
    std::weak_ptr<Core> weak = shared_from_this();
    WsHandlers handlers;
    handlers.onText = [weak, generation](std::string frame) {
        if (auto self = weak.lock()) self->OnFrame(generation, std::move(frame));
    };
    handlers.onClosed = [weak, generation](std::string reason) {
        if (auto self = weak.lock()) self->OnClosed(generation, reason);
    };
    ++connections;
    socket_ = WsConnection::Open(service, url, socketOptions, std::move(handlers));
}

void RealtimeDatabase::Core::OnClosed(std::uint64_t generation, const std::string&) {
    if (generation != generation_) return;
    LinkLost();
}

void RealtimeDatabase::Core::LinkLost() {
    const bool hadOpened = open_;
    socket_.reset();
    open_ = false;
    connecting_ = false;
    connected = false;
    assembler_ = {};
    sent_.clear(); // what was unanswered is sent again on the next connection
    keepaliveTimer_.cancel();
    livenessTimer_.cancel();
    // A host the service named but that cannot be reached: back to the settings.
    if (!hadOpened && host_ == attemptHost_) host_ = configured_.HostHeader();
    if (hadOpened && Clock::now() - openedAt_ > std::chrono::seconds(30)) backoff_ = options.firstBackoff;
    if (!shutDown_) ScheduleReconnect();
}

// A service that has gone quiet gets a ping, which it must answer; one that
// stays silent past the limit (a frozen host, a network that vanished without
// a reset) is given up at once, without waiting for a closing handshake that
// will never come, and the client reconnects. While the system says it has no
// network, the service is asked at once and given only offlineSilenceLimit
// to answer: a link that still works (a server on this machine) answers and
// stays; one the lost network took is noticed in a moment, not after the
// whole silence limit.
void RealtimeDatabase::Core::ArmLiveness() {
    using std::chrono::milliseconds;
    livenessTimer_.expires_after(std::min(
        {options.probeAfter, options.silenceLimit, options.offlineSilenceLimit, milliseconds(1000)}));
    livenessTimer_.async_wait([self = shared_from_this(),
                               generation = generation_](const boost::system::error_code& ec) {
        if (ec || generation != self->generation_ || !self->open_) return;
        const auto now = Clock::now();
        const auto quiet = now - self->lastInbound_;
        const bool offline = self->options.networkPresent && !self->options.networkPresent();
        const bool asked = self->probeSentAt_ > self->lastInbound_;
        const bool gone = quiet >= self->options.silenceLimit ||
                          (offline && asked && now - self->probeSentAt_ >= self->options.offlineSilenceLimit);
        if (gone) {
            auto silent = std::move(self->socket_);
            ++self->generation_; // whatever the old socket still reports is ignored
            self->LinkLost();
            if (silent) silent->Close();
            return;
        }
        if (!asked && (offline || quiet >= self->options.probeAfter)) {
            self->SendFrames(R"({"t":"c","d":{"t":"p","d":{}}})");
            self->probeSentAt_ = now;
        }
        self->ArmLiveness();
    });
}

void RealtimeDatabase::Core::ScheduleReconnect() {
    std::uniform_int_distribution<long long> pick(0, std::max<long long>(1, backoff_.count()));
    auto wait = std::chrono::milliseconds(pick(random_));
    backoff_ = std::min(options.maxBackoff, std::chrono::milliseconds(backoff_.count() * 13 / 10 + 1));
    if (authFailures_ >= 3) wait = std::max<std::chrono::milliseconds>(wait, std::chrono::seconds(30));
    reconnectPending_ = true;
    reconnectTimer_.expires_after(wait);
    reconnectTimer_.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
        if (!ec) self->Connect();
    });
}

void RealtimeDatabase::Core::Drop() {
    if (socket_) socket_->Close();
}

void RealtimeDatabase::Core::Shutdown() {
    shutDown_ = true;
    reconnectTimer_.cancel();
    keepaliveTimer_.cancel();
    livenessTimer_.cancel();
    tokenTimer_.cancel();
    if (socket_) socket_->Close();
    listens_.clear();
    ops_.clear();
}

// --- listens and their values --------------------------------------------

void RealtimeDatabase::Core::ApplyServerValue(const dbtree::Keys& at, const json& value) {
    for (auto& [keys, listen] : listens_) {
        if (dbtree::IsPrefix(at, keys)) {
            listen.cache = dbtree::ValueAt(value, keys, at.size());
            listen.pushed = true;
        } else if (dbtree::IsPrefix(keys, at)) {
            dbtree::SetAt(listen.cache, at, keys.size(), value);
            listen.pushed = true;
        }
    }
}

DbSnapshot RealtimeDatabase::Core::SnapshotOf(const json& value) {
    DbSnapshot snapshot;
    snapshot.valueJson = value.dump(-1, ' ', false, json::error_handler_t::replace);
    snapshot.childrenCount = value.is_object() ? value.size() : 0;
    return snapshot;
}

std::optional<json> RealtimeDatabase::Core::VisibleValue(const dbtree::Keys& keys,
                                                         const Listen& listen) const {
    std::optional<json> value;
    if (listen.complete) value = listen.cache;
    for (const auto& [id, op] : ops_) {
        if (op.action != "p") continue;
        const json& written = op.body["d"];
        if (dbtree::IsPrefix(op.keys, keys)) {
            // The write covers the whole listened value: known even before the service answered.
            value = dbtree::ValueAt(written, keys, op.keys.size());
        } else if (value && dbtree::IsPrefix(keys, op.keys)) {
            dbtree::SetAt(*value, op.keys, keys.size(), written);
        }
    }
    return value;
}

void RealtimeDatabase::Core::Deliver(const dbtree::Keys& keys, Listen& listen, bool force) {
    const auto value = VisibleValue(keys, listen);
    if (!value) return;
    DbSnapshot snapshot = SnapshotOf(*value);
    if (!force && listen.delivered == snapshot.valueJson) return;
    listen.delivered = snapshot.valueJson;
    for (const auto& sub : listen.subs)
        service.Complete([sub, snapshot] {
            if (sub->alive && sub->listener) sub->listener(snapshot);
        });
}

// Local events: the listens a write at `written` touches see it now.
void RealtimeDatabase::Core::DeliverOverlapping(const dbtree::Keys& written) {
    for (auto& [keys, listen] : listens_)
        if (dbtree::IsPrefix(written, keys) || dbtree::IsPrefix(keys, written)) Deliver(keys, listen, false);
}

void RealtimeDatabase::Core::CancelListen(const dbtree::Keys& keys, const std::string& error) {
    const auto it = listens_.find(keys);
    if (it == listens_.end()) return;
    DbSnapshot snapshot;
    snapshot.ok = false;
    snapshot.error = error;
    for (const auto& sub : it->second.subs)
        service.Complete([sub, snapshot] {
            if (sub->alive && sub->listener) sub->listener(snapshot);
        });
    listens_.erase(it);
}

void RealtimeDatabase::Core::AddListener(dbtree::Keys keys, std::shared_ptr<DbSubscriberState> sub) {
    if (shutDown_) return;
    auto [it, added] = listens_.try_emplace(keys);
    it->second.subs.push_back(sub);
    if (!added) {
        if (const auto value = VisibleValue(keys, it->second)) {
            const DbSnapshot snapshot = SnapshotOf(*value);
            service.Complete([sub, snapshot] {
                if (sub->alive && sub->listener) sub->listener(snapshot);
            });
        }
        return;
    }
    // A value this phone has just written is known at once.
    Deliver(keys, it->second, false);
    if (open_)
        SendIfOpen(Kind::Listen, "q", json{{"p", dbtree::WirePath(keys)}, {"h", ""}}, 0, keys);
    else
        EnsureConnected();
}

void RealtimeDatabase::Core::RemoveListener(const dbtree::Keys& keys,
                                            const std::shared_ptr<DbSubscriberState>& sub) {
    const auto it = listens_.find(keys);
    if (it == listens_.end()) return;
    auto& subs = it->second.subs;
    subs.erase(std::remove(subs.begin(), subs.end(), sub), subs.end());
    if (!subs.empty()) return;
    listens_.erase(it);
    SendIfOpen(Kind::Unlisten, "n", json{{"p", dbtree::WirePath(keys)}});
}

void RealtimeDatabase::Core::FinishRead(const std::shared_ptr<DbReadState>& read, DbSnapshot snapshot) {
    service.Complete([read, snapshot = std::move(snapshot)]() mutable {
        read->result = std::move(snapshot);
        read->done = true;
    });
}

void RealtimeDatabase::Core::StartRead(dbtree::Keys keys, std::shared_ptr<DbReadState> read) {
    if (shutDown_) {
        DbSnapshot failed;
        failed.ok = false;
        failed.error = "offline";
        return FinishRead(read, std::move(failed));
    }
    // A path a complete listen covers is answered from its value, as the
    // service would answer with the same.
    for (const auto& [listenKeys, listen] : listens_) {
        if (!listen.complete || !dbtree::IsPrefix(listenKeys, keys)) continue;
        if (const auto value = VisibleValue(listenKeys, listen))
            return FinishRead(read, SnapshotOf(dbtree::ValueAt(*value, keys, listenKeys.size())));
    }
    const auto id = nextOp_++;
    auto& op = ops_[id];
    op = Op{"g", keys, json{{"p", dbtree::WirePath(keys)}, {"q", json::object()}}, std::move(read)};
    if (open_)
        SendOp(id, op);
    else
        EnsureConnected();
}

// --- writes, the credential and sending ------------------------------------

void RealtimeDatabase::Core::Write(std::string action, dbtree::Keys keys, json value) {
    if (shutDown_) return;
    const auto id = nextOp_++;
    auto& op = ops_[id];
    const bool local = action == "p";
    op = Op{std::move(action), keys, json{{"p", dbtree::WirePath(keys)}, {"d", std::move(value)}}, nullptr};
    if (open_)
        SendOp(id, op);
    else
        EnsureConnected();
    if (local) DeliverOverlapping(keys);
}

void RealtimeDatabase::Core::SetToken(std::optional<std::string> token) {
    const bool changed = token != token_;
    token_ = std::move(token);
    tokenExpected_ = false;
    if (waitingForToken_ && token_) {
        // A connect was waiting for this token. (A wait after a lost
        // connection runs its course: that is the backoff.)
        waitingForToken_ = false;
        tokenTimer_.cancel();
        Connect();
        return;
    }
    if (!open_ || !changed) return;
    if (token_)
        SendAuth();
    else
        SendIfOpen(Kind::Unauth, "unauth", json::object());
}

void RealtimeDatabase::Core::ExpectToken() {
    tokenExpected_ = true;
}

void RealtimeDatabase::Core::SendAuth() {
    SendIfOpen(Kind::Auth, LooksLikeJwt(*token_) ? "auth" : "gauth", json{{"cred", *token_}});
}

void RealtimeDatabase::Core::SendOp(std::uint64_t id, const Op& op) {
    SendIfOpen(Kind::Op, op.action, op.body, id, op.keys);
}

bool RealtimeDatabase::Core::SendIfOpen(Kind kind, const std::string& action, json body, std::uint64_t opId,
                                        dbtree::Keys keys) {
    if (!open_ || !socket_) return false;
    const auto r = nextRequest_++;
    sent_[r] = Sent{kind, opId, std::move(keys)};
    SendFrames(json{{"t", "d"}, {"d", {{"r", r}, {"a", action}, {"b", std::move(body)}}}}.dump(
        -1, ' ', false, json::error_handler_t::replace));
    return true;
}

void RealtimeDatabase::Core::SendFrames(const std::string& message) {
    if (!socket_) return;
    for (auto& frame : dbframes::Split(message))
        socket_->Send(std::move(frame));
    lastTraffic_ = Clock::now();
}

void RealtimeDatabase::Core::ArmKeepalive() {
    keepaliveTimer_.expires_at(lastTraffic_ + options.keepalive);
    keepaliveTimer_.async_wait(
        [self = shared_from_this(), generation = generation_](const boost::system::error_code& ec) {
            if (ec || generation != self->generation_ || !self->open_) return;
            if (Clock::now() - self->lastTraffic_ >= self->options.keepalive) {
                self->socket_->Send("0"); // the service ignores it; it keeps idle links alive
                self->lastTraffic_ = Clock::now();
            }
            self->ArmKeepalive();
        });
}

} // namespace velkoda::net
