#pragma once
// The key the limits per client (open connections, sign-ups) count under.
#include <string>
#include <string_view>

namespace velkoda::server {

// An IPv4 address as it is (also when it comes as an IPv4-mapped IPv6
// address); an IPv6 address by its first 64 bits, the network one subscriber
// is given, since a client picks the rest at will ("2001:db8:1:2::/64").
// Text that is not an address is returned as it is.
std::string PeerKey(std::string_view address);

} // namespace velkoda::server
