// What the service sends to the database client: framing, control messages
// (handshake, reset, shutdown), answers matched by request number and the
// value pushes. Runs on the I/O thread; the rest of the core is in DbCore.cpp.
#include "platform/net/detail/DbCore.h"

namespace velkoda::net {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {
// A text member of what the service sent; empty when absent or of another
// type. Nothing the service sends may end the game.
std::string TextOf(const json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
} // namespace

void RealtimeDatabase::Core::OnFrame(std::uint64_t generation, std::string frame) {
    if (generation != generation_) return;
    lastTraffic_ = Clock::now();
    lastInbound_ = lastTraffic_;
    auto whole = assembler_.Add(std::move(frame));
    if (!whole) return;
    const json message = json::parse(*whole, nullptr, false);
    if (!message.is_object()) return;
    try {
        HandleMessage(message);
    } catch (const json::exception&) {
        // A message of an unexpected shape is dropped, like one that does not parse.
    }
}

void RealtimeDatabase::Core::HandleMessage(const json& message) {
    const auto t = message.find("t");
    const auto d = message.find("d");
    if (t == message.end() || d == message.end() || !t->is_string() || !d->is_object()) return;
    if (*t == "c") return HandleControl(*d);
    if (*t != "d") return;
    if (const auto r = d->find("r"); r != d->end()) {
        if (r->is_number_integer() && d->contains("b") && (*d)["b"].is_object())
            HandleResponse(r->get<std::int64_t>(), (*d)["b"]);
        return;
    }
    const auto a = d->find("a");
    const auto b = d->find("b");
    if (a != d->end() && a->is_string() && b != d->end() && b->is_object())
        HandlePush(a->get<std::string>(), *b);
}

void RealtimeDatabase::Core::HandleControl(const json& control) {
    const std::string command = TextOf(control, "t");
    const json data = control.contains("d") ? control["d"] : json();
    if (command == "h" && data.is_object()) {
        HandleHandshake(data);
    } else if (command == "r" && data.is_string()) {
        // The service moves us: go there at once.
        host_ = data.get<std::string>();
        backoff_ = std::chrono::milliseconds(0);
        if (socket_) socket_->Close();
    } else if (command == "s") {
        // The service shuts this client out for good; nothing comes back.
        shutDown_ = true;
        if (socket_) socket_->Close();
    } else if (command == "p") {
        SendFrames(R"({"t":"c","d":{"t":"o","d":null}})");
    }
}

void RealtimeDatabase::Core::HandleHandshake(const json& data) {
    if (open_) return;
    open_ = true;
    connecting_ = false;
    connected = true;
    openedAt_ = Clock::now();
    if (const auto h = data.find("h"); h != data.end() && h->is_string() && !h->get<std::string>().empty())
        host_ = h->get<std::string>();
    lastSession_ = TextOf(data, "s");
    // It goes back into the next URL as it is: only plain characters may.
    const bool plain = lastSession_.size() <= 128 &&
                       lastSession_.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                      "0123456789-._~") == std::string::npos;
    if (!plain) lastSession_.clear();
    if (!statsSent_) {
        statsSent_ = true;
        SendIfOpen(Kind::Stats, "s", json{{"c", {{"sdk.cpp.velkoda-1-0", 1}}}});
    }
    if (token_) SendAuth();
    for (auto& [keys, listen] : listens_) {
        listen.pushed = false;
        SendIfOpen(Kind::Listen, "q", json{{"p", dbtree::WirePath(keys)}, {"h", ""}}, 0, keys);
    }
    for (const auto& [id, op] : ops_)
        SendOp(id, op);
    ArmKeepalive();
    ArmLiveness();
}

void RealtimeDatabase::Core::HandleResponse(std::int64_t r, const json& body) {
    const auto it = sent_.find(r);
    if (it == sent_.end()) return; // unknown or answered before: ignored
    const Sent sent = std::move(it->second);
    sent_.erase(it);
    const std::string status = TextOf(body, "s");
    const bool ok = status == "ok";
    switch (sent.kind) {
    case Kind::Auth:
        if (ok)
            authFailures_ = 0;
        else
            TokenRejected();
        break;
    case Kind::Listen:
        if (auto l = listens_.find(sent.keys); l != listens_.end()) {
            if (ok) {
                // The answer completes the value: nothing pushed means nothing
                // there (the room may have gone while we were away).
                if (!l->second.pushed) l->second.cache = nullptr;
                l->second.complete = true;
                Deliver(l->first, l->second, false);
            } else {
                CancelListen(sent.keys, status.empty() ? "error" : status);
            }
        }
        break;
    case Kind::Op:
        if (auto op = ops_.find(sent.opId); op != ops_.end()) {
            if (op->second.read) {
                DbSnapshot snapshot;
                if (ok) {
                    snapshot = SnapshotOf(dbtree::Normalize(body.value("d", json())).value_or(json()));
                } else {
                    snapshot.ok = false;
                    snapshot.error = status.empty() ? "error" : status;
                }
                FinishRead(op->second.read, std::move(snapshot));
                ops_.erase(op);
                break;
            }
            const Op done = std::move(op->second);
            ops_.erase(op);
            if (!ok && done.action != "o") {
                // Refused: the local event is taken back and the game hears of it.
                DeliverOverlapping(done.keys);
                service.Complete([handler = onWriteRefused, path = dbtree::WirePath(done.keys),
                                  error = status.empty() ? std::string("error") : status] {
                    if (handler) handler(path, error);
                });
            }
        }
        break;
    default:
        break;
    }
}

void RealtimeDatabase::Core::HandlePush(const std::string& action, const json& body) {
    if (body.contains("t")) return; // tagged (filtered) queries: we never make them
    const auto keys = dbtree::ParsePath(TextOf(body, "p"));
    if (!keys) return;
    if (action == "d") {
        ApplyServerValue(*keys, dbtree::Normalize(body.value("d", json())).value_or(json()));
    } else if (action == "m") {
        const auto& changes = body.value("d", json::object());
        if (!changes.is_object()) return;
        for (const auto& [relative, value] : changes.items()) {
            auto at = dbtree::ParsePath(relative);
            if (!at) continue;
            dbtree::Keys full = *keys;
            full.insert(full.end(), at->begin(), at->end());
            ApplyServerValue(full, dbtree::Normalize(value).value_or(json()));
        }
    } else if (action == "c") {
        CancelListen(*keys, "permission_denied");
        return;
    } else if (action == "ac") {
        TokenRejected();
        return;
    } else {
        return;
    }
    for (auto& [k, listen] : listens_)
        Deliver(k, listen, false);
}

void RealtimeDatabase::Core::TokenRejected() {
    ++authFailures_;
    token_.reset();
    tokenExpected_ = true;
    service.Complete([handler = onTokenRejected] {
        if (handler) handler();
    });
    if (socket_) socket_->Close();
}

} // namespace velkoda::net
