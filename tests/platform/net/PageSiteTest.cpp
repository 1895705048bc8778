// The browser game's endpoints: settings that point at this machine mean the
// server that served the page; other hosts stay as they are.
#include "platform/net/PageSite.h"

#include <gtest/gtest.h>

using velkoda::net::OnPageSite;

TEST(PageSite, LoopbackEndpointsMoveToThePagesSite) {
    const struct {
        const char* url;
        const char* page;
        const char* want;
    } cases[] = {
        {"ws://127.0.0.1:8765", "https://dice.example.org", "wss://dice.example.org"},
        {"ws://127.0.0.1:8765", "http://192.168.1.20:8765", "ws://192.168.1.20:8765"},
        {"wss://localhost:8443?ns=velkoda", "http://10.0.0.2:80", "ws://10.0.0.2:80?ns=velkoda"},
        {"http://127.0.0.1:8765", "https://dice.example.org:8443/", "https://dice.example.org:8443"},
        {"http://127.0.0.1:8765/Velkoda/default.php", "https://dice.example.org",
         "https://dice.example.org/Velkoda/default.php"},
        {"http://[::1]:8765/Velkoda/default.php", "http://phone.lan:8765",
         "http://phone.lan:8765/Velkoda/default.php"},
        {"https://db.example.net/Velkoda/default.php", "https://dice.example.org",
         "https://db.example.net/Velkoda/default.php"},
        {"wss://velkoda.example.net", "https://dice.example.org", "wss://velkoda.example.net"},
        {"http://127.0.0.10:8765", "https://dice.example.org", "http://127.0.0.10:8765"},
        {"ws://127.0.0.1:8765", "", "ws://127.0.0.1:8765"},
        {"not a url", "https://dice.example.org", "not a url"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OnPageSite(c.url, c.page), c.want) << c.url << " on " << c.page;
    // Outside a browser there is no page.
    EXPECT_EQ(velkoda::net::PageSite(), "");
}
