// The browser build's anonymous sign-in until it talks to the network: no
// stored user, and a sign-in fails in the next frame as it would offline.
#include "platform/net/AuthClient.h"

namespace velkoda::net {

namespace {

class FailedSignIn final : public SignInTask {
  public:
    bool IsDone() const override { return done; }
    Outcome Result() const override { return done ? Outcome::Faulted : Outcome::Pending; }
    const std::string& Error() const override { return error; }
    std::optional<AuthUser> User() const override { return std::nullopt; }
    bool done = false;
    std::string error = "this build has no network";
};

} // namespace

struct AuthClient::State {
    NetService* service = nullptr;
};

AuthClient::AuthClient(NetService& service, HttpClient&, AuthClientOptions)
    : state_(std::make_shared<State>()) {
    state_->service = &service;
}

AuthClient::~AuthClient() = default;

std::optional<AuthUser> AuthClient::CurrentUser() const {
    return std::nullopt;
}

std::optional<std::string> AuthClient::IdToken() const {
    return std::nullopt;
}

std::shared_ptr<SignInTask> AuthClient::SignInAnonymously() {
    auto task = std::make_shared<FailedSignIn>();
    state_->service->Complete([task] { task->done = true; });
    return task;
}

void AuthClient::SetTokenListener(std::function<void(std::optional<std::string>)> listener) {
    if (listener) listener(std::nullopt);
}

void AuthClient::SetTokenComingListener(std::function<void()>) {}

void AuthClient::RefreshNow() {}

std::chrono::system_clock::time_point AuthClient::TokenExpiry() const {
    return {};
}

} // namespace velkoda::net
