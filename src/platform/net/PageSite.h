#pragma once
// The browser game talks to the server that served its page, so a phone
// needs only the address. Settings that point at this machine (127.0.0.1,
// localhost, [::1]: the defaults, made for the desktop's built-in server)
// mean "the server of this page" there; any other host is kept as it stands.
#include <string>
#include <string_view>

namespace velkoda::net {

// The page's site ("https://dice.example.org:8443"); empty outside a browser.
std::string PageSite();
// The page's whole address, query included ("https://…/?room=12345678");
// empty outside a browser.
std::string PageLink();

// In a browser, a page that is not secure tells the player what that costs
// (no motion, no share sheet). Does nothing elsewhere.
void WarnIfInsecurePage();

// The endpoint as the page at pageSite reaches it: a loopback host takes the
// page's scheme, host and port, keeping its own path and query; "ws"/"wss"
// follow the page's "http"/"https". Unchanged when pageSite is empty or the
// host is not loopback.
std::string OnPageSite(std::string_view url, std::string_view pageSite);

} // namespace velkoda::net
