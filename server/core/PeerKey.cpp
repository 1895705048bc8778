/*
 * Parses the text of an address and writes it back in one uniform spelling, reduced to its network
 * for IPv6.
 */
#include "server/core/PeerKey.h"

#include <algorithm>
#include <boost/asio/ip/address.hpp>

namespace velkoda::server {

std::string PeerKey(std::string_view text) {
    namespace ip = boost::asio::ip;
    boost::system::error_code ec;
    const auto address = ip::make_address(text, ec);
    if (ec) return std::string(text);
    if (!address.is_v6()) return address.to_string();
    const auto v6 = address.to_v6();
    // Must come before the cut below: mapped addresses share their first 64 bits, so all IPv4
    // clients would end up under one key.
    if (v6.is_v4_mapped()) return ip::make_address_v4(ip::v4_mapped, v6).to_string();
    auto bytes = v6.to_bytes();
    // Clears bytes 8 to 15, the half that differs between hosts of one network.
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return ip::address_v6(bytes).to_string() + "/64";
}

} // namespace velkoda::server
