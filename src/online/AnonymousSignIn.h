#pragma once
// Anonymous sign-in as early as its scene loads; the object it sits on is
// kept for the whole run. A user from an earlier run is reused; otherwise a
// new anonymous user is signed in. Nothing is shown to the player and
// nothing is retried; the online table refuses to start without a user.
#include "platform/engine/World.h"
#include "platform/net/Database.h"

#include <memory>
#include <string>

namespace velkoda {

class AnonymousSignIn : public Behaviour<AnonymousSignIn> {
  public:
    // Editor fields: the platform's services, set by the scene. Absent
    // services mean the dependency check fails (a build or run without a
    // network): the component then stays silent.
    net::Auth* authService = nullptr;
    net::Database* database = nullptr;
    std::string databaseUrl; // the settings' database URL (the database was made with it)

    // The default authentication service, shared by every instance.
    static net::Auth* sharedAuth;
    // The database root; kept, not used further.
    net::Database* databaseRoot = nullptr;

    void Awake() override;
    void Start() override;
    void SignIn();

  private:
    bool DependenciesAvailable() const;
    Routine AwaitSignIn();

    std::shared_ptr<net::SignInTask> signIn_; // the sign-in being waited for
};

} // namespace velkoda
