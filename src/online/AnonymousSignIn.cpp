#include "online/AnonymousSignIn.h"

#include "platform/engine/Log.h"

namespace velkoda {

net::Auth* AnonymousSignIn::sharedAuth = nullptr;

bool AnonymousSignIn::DependenciesAvailable() const {
    return authService != nullptr && database != nullptr && !databaseUrl.empty();
}

void AnonymousSignIn::Awake() {
    // The platform answers the dependency check at once; a failure ends the
    // step without a word.
    if (!DependenciesAvailable()) return;
    databaseRoot = database;
    sharedAuth = authService;
    if (const auto user = sharedAuth->CurrentUser()) {
        Log::Info("User ALready Exists"); // no user id in the log
        return;
    }
    SignIn();
}

void AnonymousSignIn::Start() {
    GetWorld().DontDestroyOnLoad(Object());
}

void AnonymousSignIn::SignIn() {
    if (!sharedAuth) return;
    signIn_ = sharedAuth->SignInAnonymously();
    StartRoutine(AwaitSignIn());
}

Routine AnonymousSignIn::AwaitSignIn() {
    // Taken from a member, not a parameter: g++ 12 released a routine's
    // by-value shared_ptr parameter twice (found with AddressSanitizer).
    const std::shared_ptr<net::SignInTask> task = signIn_;
    co_await task;
    switch (task->Result()) {
    case net::SignInTask::Outcome::Cancelled:
        Log::Error("Anonymous sign-in was cancelled.");
        co_return;
    case net::SignInTask::Outcome::Faulted:
        Log::Error("Anonymous sign-in failed: " + task->Error());
        co_return;
    default:
        break;
    }
    const auto user = task->User();
    if (!user) co_return;
    // The user's id and data stay out of the log: a log line may be shared.
    Log::Info("User signed in successfully");
    const auto current = sharedAuth ? sharedAuth->CurrentUser() : user;
    if (!current) co_return;
    Log::Info("ProviderId: " + current->providerId);
}

} // namespace velkoda
