#pragma once
#include <string>

namespace velkoda::rtdb {

// Who a connection speaks for, set by its last successful auth request.
struct Identity {
    std::string uid;    // empty: not signed in
    bool admin = false; // the "owner" credential of test mode: rules do not apply
    bool SignedIn() const { return admin || !uid.empty(); }
};

} // namespace velkoda::rtdb
