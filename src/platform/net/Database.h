#pragma once
// The realtime JSON database and its anonymous sign-in, as the game uses
// them: paths below a root, raw JSON writes (null deletes), value
// subscriptions, one-shot reads, a write the service performs when this
// phone's connection ends, and the signed-in user.
//
// Every notification and every completion is delivered on the main thread,
// in the frame loop (NetService::Poll), never on the network thread.
// Paths are "/"-separated below the root ("RoomCode/12345678").
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velkoda::net {

// One value of a path as a notification or a read delivers it.
struct DbSnapshot {
    bool ok = true;                 // false: the service reported an error
    std::string error;              // e.g. "permission_denied"
    std::string valueJson = "null"; // the value as compact JSON text; "null" when there is none
    std::size_t childrenCount = 0;  // children of an object value; 0 for leaves and null
    bool Exists() const { return ok && valueJson != "null"; }
};

using DbListener = std::function<void(const DbSnapshot&)>;

// A value subscription. It stays until cancelled (or the database goes).
class DbSubscription {
  public:
    virtual ~DbSubscription() = default;
    virtual void Cancel() = 0;
};

// A one-shot read; routines can co_await it (IsDone).
class DbRead {
  public:
    virtual ~DbRead() = default;
    virtual bool IsDone() const = 0;
    virtual const DbSnapshot& Result() const = 0; // valid once done; ok=false when the read failed
};

using WriteRefusedHandler = std::function<void(const std::string& path, const std::string& error)>;

class Database {
  public:
    virtual ~Database() = default;
    // Replaces the value at `path` with `json` (compact JSON text); "null" deletes.
    // Local first: this phone's listeners on the path see the new value at
    // once, before the service has it (so leaving works offline). A write the
    // service refuses is rolled back (the listeners see the service's value
    // again) and reported to the write-refused handler.
    virtual void SetRawJson(const std::string& path, const std::string& json) = 0;
    // The listener gets the current value at once (as the service sends it),
    // then every change.
    virtual std::shared_ptr<DbSubscription> Listen(const std::string& path, DbListener listener) = 0;
    virtual std::shared_ptr<DbRead> Read(const std::string& path) = 0;
    // The service writes `json` at `path` when this connection ends.
    virtual void OnDisconnectSet(const std::string& path, const std::string& json) = 0;
    virtual bool Connected() const = 0;
    // Called on the main thread for every write the service refused.
    virtual void SetWriteRefusedHandler(WriteRefusedHandler) {}
};

struct AuthUser {
    std::string uid;
    std::string displayName;
    std::string providerId; // "anonymous"
    std::string providerData;
};

// Completion of a sign-in; routines can co_await it (IsDone).
class SignInTask {
  public:
    enum class Outcome { Pending, Succeeded, Faulted, Cancelled };
    virtual ~SignInTask() = default;
    virtual bool IsDone() const = 0;
    virtual Outcome Result() const = 0;
    virtual const std::string& Error() const = 0;
    virtual std::optional<AuthUser> User() const = 0;
};

class Auth {
  public:
    virtual ~Auth() = default;
    virtual std::optional<AuthUser> CurrentUser() const = 0;
    virtual std::shared_ptr<SignInTask> SignInAnonymously() = 0;
    // The current ID token, for services that ask who is calling (the game
    // server); empty when signed out or when the token has expired.
    virtual std::optional<std::string> IdToken() const { return std::nullopt; }
};

// The operating system's view of the network: true when an interface other
// than loopback is up (a setting can force it either way).
class Reachability {
  public:
    virtual ~Reachability() = default;
    virtual bool IsInternetAvailable() const = 0;
};

} // namespace velkoda::net
