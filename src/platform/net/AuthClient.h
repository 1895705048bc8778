#pragma once
// Anonymous sign-in against the authentication service's REST endpoints
// (accounts:signUp and the token refresh), as our server and the hosted
// service answer them. Everything runs on the main thread, in the frame loop.
//
// The user (uid and tokens) is kept in a file of the data folder that only
// its owner may read, so the next start reuses it. The ID token is refreshed
// a few minutes before it expires, and at once when the database refuses it.
// Tokens never appear in errors or logs.
#include "platform/net/Database.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetService.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velkoda::net {

struct AuthClientOptions {
    // Our server: its base URL ("http://127.0.0.1:8765"); the API host names
    // become the first path segment. A *.googleapis.com URL means the hosted
    // service itself.
    std::string signInUrl = "http://127.0.0.1:8765";
    std::string apiKey;
    std::string userFile; // "" keeps the user in memory only
    std::chrono::seconds refreshMargin{300};
    std::chrono::seconds retryAfterFailure{30};
    // Told (on the constructing thread) when a stored user file cannot be
    // used and is set aside; never given a token.
    std::function<void(const std::string&)> warn;
};

class AuthClient final : public Auth {
  public:
    AuthClient(NetService& service, HttpClient& http, AuthClientOptions options);
    ~AuthClient() override;
    AuthClient(const AuthClient&) = delete;
    AuthClient& operator=(const AuthClient&) = delete;

    std::optional<AuthUser> CurrentUser() const override;
    std::shared_ptr<SignInTask> SignInAnonymously() override;
    std::optional<std::string> IdToken() const override;

    // --- the database's side ---
    // Called now with the current ID token (if any) and after every change.
    void SetTokenListener(std::function<void(std::optional<std::string>)> listener);
    // Called when a sign-in or refresh starts, so a connection can wait for it.
    void SetTokenComingListener(std::function<void()> listener);
    // Fetches a new ID token now (the service refused the current one).
    void RefreshNow();
    // When the current ID token expires (for tests); epoch when there is none.
    std::chrono::system_clock::time_point TokenExpiry() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

} // namespace velkoda::net
