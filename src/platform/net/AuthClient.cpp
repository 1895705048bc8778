// AuthClient: anonymous sign-up, token refresh and the stored user.
// Implements: accounts:signUp, the securetoken refresh, the owner-only user
// file (written atomically), the refresh timer. Does not implement other
// providers, account linking or accounts:lookup (an anonymous user has no
// profile to look up).
#include <utility>

#include "platform/net/AuthClient.h"

#include "platform/net/detail/NetServiceImpl.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>

namespace velkoda::net {

using nlohmann::json;
using SystemClock = std::chrono::system_clock;

namespace {

// The handle callers poll. IsDone depends on outcome alone, so the other fields mean something
// only once outcome has left Pending.
struct Task final : SignInTask {
    Outcome outcome = Outcome::Pending;
    std::string error;
    std::optional<AuthUser> user;
    bool IsDone() const override { return outcome != Outcome::Pending; }
    Outcome Result() const override { return outcome; }
    const std::string& Error() const override { return error; }
    std::optional<AuthUser> User() const override { return user; }
};

// What the user file keeps between runs. A default expiresAt is the clock's epoch, which reads as
// long expired.
struct Stored {
    std::string uid;
    std::string idToken;
    std::string refreshToken;
    SystemClock::time_point expiresAt{};
};

// The file's expiry format: milliseconds since the clock's epoch, turned back into a time point by
// ParseStored.
std::int64_t ToMs(SystemClock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// The file holds credentials: created owner-only, replaced atomically, so a
// crash leaves the old user or the new one, never half of either.
bool WriteOwnerOnly(const std::string& file, const std::string& text) {
    // The temp file sits beside the target, so the rename stays within one directory and can
    // replace the target in one step.
    const std::string temp = file + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::fchmod(fd, 0600); // an older temp file may have had other rights
    // A short write counts as failure, so a truncated text never replaces the good file.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // The data must reach the disk before the rename makes it current. fsync stands first in the
    // expression so that it runs even after a failed write.
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    // On failure only the temp file is removed; the previous user file stays as it was.
    if (!ok || std::rename(temp.c_str(), file.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// A text field of an outside JSON object; empty when absent or not a text.
// Readers of outside JSON never call the throwing accessors.
std::string TextField(const json& j, const char* name) {
    const auto it = j.find(name);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

enum class StoredState { None, Usable, Foreign, Damaged };

// Returns a user only with state Usable. Otherwise state tells ReadStored why, which decides the
// suffix of the set-aside file and the wording of the warning.
std::optional<Stored> ParseStored(const std::string& text, const std::string& service, StoredState& state) {
    // With false as the last argument, bad JSON gives a discarded value instead of an exception,
    // and the is_object test then rejects it.
    const json j = json::parse(text, nullptr, false);
    // Set before the checks so that each early return below reports Damaged unless it says
    // otherwise.
    state = StoredState::Damaged;
    if (!j.is_object()) return std::nullopt;
    const auto expires = j.find("expiresAtMs");
    // Only a wrong type fails here; a missing key passes and is read as empty text later. A file
    // without "service" therefore compares as "" with the service URL and normally ends as
    // Foreign.
    for (const char* key : {"service", "uid", "idToken", "refreshToken"})
        if (j.contains(key) && !j[key].is_string()) return std::nullopt;
    if (expires != j.end() && !expires->is_number_integer()) return std::nullopt;
    if (TextField(j, "service") != service) {
        state = StoredState::Foreign; // another service's user
        return std::nullopt;
    }
    Stored s;
    s.uid = TextField(j, "uid");
    s.idToken = TextField(j, "idToken");
    s.refreshToken = TextField(j, "refreshToken");
    // Without a stored expiry the time is the epoch, so the token counts as expired and gets
    // refreshed rather than used.
    s.expiresAt = SystemClock::time_point(
        std::chrono::milliseconds(expires != j.end() ? expires->get<std::int64_t>() : std::int64_t{0}));
    // An empty idToken is accepted, because the refresh token is enough to fetch a new one.
    // Without uid or refresh token there is nothing to continue from.
    if (s.uid.empty() || s.refreshToken.empty()) return std::nullopt;
    state = StoredState::Usable;
    return s;
}

std::optional<Stored> ReadStored(const std::string& file, const std::string& service,
                                 const std::function<void(const std::string&)>& warn) {
    if (file.empty()) return std::nullopt;
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    if (info.st_mode & 077) ::chmod(file.c_str(), 0600); // tighten a file someone loosened
    // Read with the same POSIX calls that write it (no file streams: the
    // browser's download does without their locale machinery).
    std::string text;
    if (const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        char chunk[4096];
        for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
            text.append(chunk, static_cast<std::size_t>(n));
        ::close(fd);
    }
    StoredState state = StoredState::None;
    auto stored = ParseStored(text, service, state);
    if (state == StoredState::Usable) return stored;
    // Set aside, not deleted: a new anonymous user is made, and the old file
    // stays for whoever wants to look at it.
    const std::string aside = file + (state == StoredState::Foreign ? ".other-service" : ".damaged");
    const bool moved = std::rename(file.c_str(), aside.c_str()) == 0;
    if (warn)
        warn(std::string(state == StoredState::Foreign ? "the stored sign-in user belongs to another service"
                                                       : "the stored sign-in user file is damaged") +
             (moved ? "; it was set aside as " + aside : "; it could not be set aside") +
             " and a new anonymous user will be made");
    return std::nullopt;
}

std::string PercentEncode(const std::string& s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : s) {
        // Going through unsigned char keeps bytes above 127 from turning negative, which isalnum
        // does not accept and which would index kHex wrongly. For example '/' is 0x2F and becomes
        // "%2F".
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Reads a lifetime sent either as a number or as text, so 3600 and "3600" give the same result. An
// absent field, another type, or text that stoll rejects or that overflows falls back to 3600
// seconds.
std::int64_t SecondsField(const json& j, const char* name) {
    const auto it = j.find(name);
    if (it == j.end()) return 3600;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_string()) {
        try {
            return std::stoll(it->get<std::string>());
        } catch (...) {
        }
    }
    return 3600;
}

// The service's own error code ("TOKEN_EXPIRED"), else the HTTP failure; never the body as a whole.
std::string ErrorOf(const HttpRequest& req) {
    const json j = json::parse(req.Text(), nullptr, false);
    if (j.is_object() && j.contains("error") && j["error"].is_object()) {
        const std::string message = TextField(j["error"], "message");
        // Keeps the part before " : ", so "SOME_CODE : details" becomes "SOME_CODE". Without the
        // separator find returns npos and substr keeps the whole message.
        if (!message.empty()) return message.substr(0, message.find(" : "));
    }
    // Status 0 means no HTTP answer arrived, so the transport's own error text is used instead.
    if (req.Status() != 0) return "HTTP " + std::to_string(req.Status());
    return req.Error().empty() ? "no answer" : req.Error();
}

} // namespace

// Everything the pending callbacks need, held by shared_ptr because they can outlive the
// AuthClient. They test alive before acting. signingIn and refreshing limit each kind of request
// to one at a time.
struct AuthClient::State : std::enable_shared_from_this<AuthClient::State> {
    NetService& service;
    HttpClient& http;
    AuthClientOptions options;
    bool alive = true; // main thread; false once the client is gone
    std::optional<Stored> user;
    std::shared_ptr<Task> signingIn;
    bool refreshing = false;
    std::function<void(std::optional<std::string>)> tokenListener;
    std::function<void()> tokenComing;
    std::shared_ptr<boost::asio::steady_timer> timer;
    std::uint64_t timerGeneration = 0;

    State(NetService& s, HttpClient& h, AuthClientOptions o)
        : service(s), http(h), options(std::move(o)),
          timer(std::make_shared<boost::asio::steady_timer>(s.GetImpl().ioc)) {}

    std::string Endpoint(const std::string& apiPath) const {
        std::string base = options.signInUrl;
        while (!base.empty() && base.back() == '/')
            base.pop_back();
        // The hosted service answers on the API host itself; our server takes
        // the host name as the first path segment.
        const bool hosted = base.size() >= 14 && base.compare(base.size() - 14, 14, "googleapis.com") == 0;
        const std::string url = hosted ? "https://" + apiPath : base + "/" + apiPath;
        return url + "?key=" + PercentEncode(options.apiKey);
    }

    // HTTP requests finish in Poll; their handles are checked once per Poll
    // after that until they are done.
    void WhenDone(std::shared_ptr<HttpRequest> req, std::function<void(const HttpRequest&)> then) {
        // The lambda holds self and req, so both last until the request is done. Once the client
        // is gone the chain stops and then is dropped without being called.
        service.Complete([self = shared_from_this(), req, then = std::move(then)]() mutable {
            if (!self->alive) return;
            if (req->IsDone())
                then(*req);
            else
                self->WhenDone(std::move(req), std::move(then));
        });
    }

    // Dereferences user, so callers must make sure that one is present.
    AuthUser Public() const { return AuthUser{user->uid, "", "anonymous", ""}; }

    void Save() const {
        if (options.userFile.empty() || !user) return;
        // The service URL is stored with the user so that ParseStored can recognize a file made
        // for a different service.
        json j{{"service", options.signInUrl},
               {"uid", user->uid},
               {"idToken", user->idToken},
               {"refreshToken", user->refreshToken},
               {"expiresAtMs", ToMs(user->expiresAt)}};
        WriteOwnerOnly(options.userFile, j.dump());
    }

    // Passes nullopt when there is no user, which tells the listener to stop waiting for a token.
    void Announce() const {
        if (tokenListener) tokenListener(user ? std::optional<std::string>(user->idToken) : std::nullopt);
    }

    // The user is set first because the three calls after it all read it. Saving comes before
    // announcing, so the listener runs after the attempt to store the new tokens.
    void Adopt(Stored fresh) {
        user = std::move(fresh);
        Save();
        Announce();
        ScheduleRefresh();
    }

    void ScheduleRefresh() {
        if (!user) return;
        const auto due = user->expiresAt - options.refreshMargin;
        // A token that expires in 3600 s with a margin of 300 s waits 3300 s. One with 100 s left
        // would give -200 s, which is raised to zero and fires at once.
        const auto wait =
            std::max<SystemClock::duration>(SystemClock::duration::zero(), due - SystemClock::now());
        Arm(std::chrono::duration_cast<std::chrono::milliseconds>(wait));
    }

    // Replaces any earlier wait. The timer is touched only on the I/O thread, hence the post, and
    // expires_after there cancels the wait in progress. An older expiry may already be queued for
    // the main thread by then; its generation no longer matches, so it is dropped. The weak
    // pointer keeps a long wait from holding the State alive.
    void Arm(std::chrono::milliseconds wait) {
        const auto generation = ++timerGeneration;
        std::weak_ptr<State> weak = shared_from_this();
        boost::asio::post(service.GetImpl().ioc, [weak, timer = timer, wait, generation, &svc = service] {
            timer->expires_after(wait);
            timer->async_wait([weak, generation, &svc](const boost::system::error_code& ec) {
                if (ec) return;
                // The State is only touched on the main thread.
                svc.Complete([weak, generation] {
                    auto self = weak.lock();
                    if (self && self->alive && generation == self->timerGeneration) self->Refresh();
                });
            });
        });
    }

    // Success reads the current user through Public, so Adopt must run first. Clearing signingIn
    // lets a later call start a new sign-up.
    void Finish(const std::shared_ptr<Task>& task, SignInTask::Outcome outcome, std::string error) {
        task->outcome = outcome;
        task->error = std::move(error);
        if (outcome == SignInTask::Outcome::Succeeded) task->user = Public();
        if (signingIn == task) signingIn.reset();
    }

    std::shared_ptr<Task> SignUp() {
        // Callers who arrive during a sign-up share its task, so that two requests cannot create
        // two anonymous users.
        if (signingIn) return signingIn;
        auto task = std::make_shared<Task>();
        signingIn = task;
        // Announced before the request goes out, so a connection can hold back until the token or
        // the failure is known.
        if (tokenComing) tokenComing();
        auto req = http.Post(Endpoint("identitytoolkit.googleapis.com/v1/accounts:signUp"),
                             "application/json", R"({"returnSecureToken":true})");
        WhenDone(req, [self = shared_from_this(), task](const HttpRequest& r) {
            const json j = json::parse(r.Text(), nullptr, false);
            // A successful status without these fields fails as well; ErrorOf then falls back to
            // the status, for example "HTTP 200".
            if (!r.Ok() || !j.is_object() || !j.contains("idToken") || !j.contains("refreshToken") ||
                !j.contains("localId")) {
                self->Finish(task, SignInTask::Outcome::Faulted, ErrorOf(r));
                self->Announce(); // no token after all: a waiting connection goes on without
                return;
            }
            Stored s;
            s.uid = TextField(j, "localId");
            s.idToken = TextField(j, "idToken");
            s.refreshToken = TextField(j, "refreshToken");
            s.expiresAt = SystemClock::now() + std::chrono::seconds(SecondsField(j, "expiresIn"));
            // The earlier test only proves that the keys exist. A value that is not text came out
            // of TextField empty and is caught here.
            if (s.uid.empty() || s.idToken.empty() || s.refreshToken.empty()) {
                self->Finish(task, SignInTask::Outcome::Faulted, "the sign-in answer has no user");
                self->Announce();
                return;
            }
            // Adopt comes before Finish because Finish copies the adopted user into the task. The
            // token listener therefore hears the token before the task reads as done.
            self->Adopt(std::move(s));
            self->Finish(task, SignInTask::Outcome::Succeeded, "");
        });
        return task;
    }

    void Refresh() {
        // The timer, RefreshNow and SetTokenListener can all lead here; the flag keeps a second
        // request from starting while one is under way.
        if (!user || refreshing) return;
        refreshing = true;
        if (tokenComing) tokenComing();
        auto req = http.PostForm(Endpoint("securetoken.googleapis.com/v1/token"),
                                 {{"grant_type", "refresh_token"}, {"refresh_token", user->refreshToken}});
        // The uid is copied at the start, so an answer that arrives after the user was replaced is
        // recognized and ignored.
        WhenDone(req, [self = shared_from_this(), uid = user->uid](const HttpRequest& r) {
            // Cleared before any of the returns below; left set, it would block every later
            // refresh.
            self->refreshing = false;
            if (!self->user || self->user->uid != uid) return;
            const json j = json::parse(r.Text(), nullptr, false);
            if (r.Ok() && j.is_object() && (j.contains("access_token") || j.contains("id_token"))) {
                // Works on a copy, so an answer that turns out unusable leaves the current user
                // untouched.
                Stored s = *self->user;
                // If both fields are present, access_token is taken.
                s.idToken = TextField(j, j.contains("access_token") ? "access_token" : "id_token");
                // A new refresh token is optional in the answer; the old one is kept when none is
                // sent.
                if (const std::string fresh = TextField(j, "refresh_token"); !fresh.empty())
                    s.refreshToken = fresh;
                if (s.idToken.empty()) {
                    // A malformed answer: keep the token we have and try again later.
                    self->Announce();
                    self->Arm(std::chrono::duration_cast<std::chrono::milliseconds>(
                        self->options.retryAfterFailure));
                    return;
                }
                s.expiresAt = SystemClock::now() + std::chrono::seconds(SecondsField(j, "expires_in"));
                self->Adopt(std::move(s));
                return;
            }
            if (r.Status() >= 400 && r.Status() < 500) {
                // The service no longer knows this user: a fresh anonymous
                // user replaces it, as a reinstalled app would get.
                self->user.reset();
                // Removing the file keeps a restart before the new sign-up completes from loading
                // the refused user again.
                if (!self->options.userFile.empty()) std::remove(self->options.userFile.c_str());
                self->SignUp();
                return;
            }
            self->Announce(); // unreachable for now: keep the token we have and try again later
            self->Arm(std::chrono::duration_cast<std::chrono::milliseconds>(self->options.retryAfterFailure));
        });
    }
};

AuthClient::AuthClient(NetService& service, HttpClient& http, AuthClientOptions options)
    : state_(std::make_shared<State>(service, http, std::move(options))) {
    // Only loads the file, without any request. A stored token that is close to expiry waits until
    // SetTokenListener or RefreshNow asks for a new one.
    state_->user = ReadStored(state_->options.userFile, state_->options.signInUrl, state_->options.warn);
}

AuthClient::~AuthClient() {
    // Callbacks already queued still hold the State; this flag makes them return without acting.
    state_->alive = false;
    // The timer is used on the I/O thread, so the cancel is posted there, with its own share of
    // the timer.
    boost::asio::post(state_->service.GetImpl().ioc, [timer = state_->timer] { timer->cancel(); });
}

std::optional<AuthUser> AuthClient::CurrentUser() const {
    if (!state_->user) return std::nullopt;
    return state_->Public();
}

std::optional<std::string> AuthClient::IdToken() const {
    // Here the real expiry counts, without the refresh margin: a token with 100 s left is still
    // handed out while its replacement is fetched.
    if (!state_->user || state_->user->idToken.empty() || state_->user->expiresAt <= SystemClock::now())
        return std::nullopt;
    return state_->user->idToken;
}

std::shared_ptr<SignInTask> AuthClient::SignInAnonymously() {
    if (state_->user) {
        // Already signed in: the same anonymous user, as the service would answer.
        auto task = std::make_shared<Task>();
        // Completed through the service instead of at once, so callers see a pending task first,
        // just as with a real sign-up.
        state_->service.Complete([task, user = state_->Public()] {
            task->user = user;
            task->outcome = SignInTask::Outcome::Succeeded;
        });
        return task;
    }
    return state_->SignUp();
}

void AuthClient::SetTokenListener(std::function<void(std::optional<std::string>)> listener) {
    // Stored before anything else, since Announce below calls it. Without a user it is not called
    // now, but when a sign-up ends.
    state_->tokenListener = std::move(listener);
    if (!state_->user) return;
    // With a margin of 300 s, a token that has 200 s left is stale and one that has 400 s left is
    // announced as it is.
    const bool stale = state_->user->expiresAt - state_->options.refreshMargin <= SystemClock::now();
    if (stale) {
        state_->Refresh(); // the stored token is (nearly) expired: the listener hears the new one
    } else {
        state_->Announce();
        state_->ScheduleRefresh();
    }
}

void AuthClient::SetTokenComingListener(std::function<void()> listener) {
    state_->tokenComing = std::move(listener);
}

void AuthClient::RefreshNow() {
    state_->Refresh();
}

SystemClock::time_point AuthClient::TokenExpiry() const {
    return state_->user ? state_->user->expiresAt : SystemClock::time_point{};
}

} // namespace velkoda::net
