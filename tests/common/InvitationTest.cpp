// The invitation link: made from the server's site and a room code, and read
// back from whatever a friend hands the game (a link, a query, a bare code).
#include "common/Invitation.h"

#include <gtest/gtest.h>

using namespace velkoda;

TEST(Invitation, TheLinkAndTheRoomItNames) {
    const struct {
        const char* site;
        const char* link;
    } links[] = {
        {"https://dice.example.org", "https://dice.example.org/?room=12345678"},
        {"https://dice.example.org/", "https://dice.example.org/?room=12345678"},
        {"http://192.168.1.20:8765", "http://192.168.1.20:8765/?room=12345678"},
        {"https://example.org/velkoda/", "https://example.org/velkoda/?room=12345678"},
        {"", ""},
    };
    for (const auto& c : links) {
        EXPECT_EQ(InvitationLink(c.site, "12345678"), c.link) << c.site;
        // An empty site gives an empty link, which names no room to read back.
        if (*c.link) {
            EXPECT_EQ(InvitedRoom(c.link), "12345678") << c.link;
        }
    }

    // InvitedRoom only extracts: a bare text or the value of room comes back unjudged, so 12ab
    // passes through and IsRoomCode has to decide later. The value ends at & or #, and the
    // parameter name must match whole, which is why myroom gives nothing.
    const struct {
        const char* text;
        const char* room;
    } rooms[] = {
        {"12345678", "12345678"},
        {"?room=98765432101", "98765432101"},
        {"room=98765432", "98765432"},
        {"https://h.example/?lang=en&room=55554444&x=1", "55554444"},
        {"https://h.example/?room=55554444#top", "55554444"},
        {"https://h.example/?room=12ab", "12ab"},
        {"https://h.example/?room=", ""},
        {"https://h.example/?lang=en", ""},
        {"https://h.example/?myroom=55554444", ""},
        {"abc", "abc"},
    };
    for (const auto& c : rooms)
        EXPECT_EQ(InvitedRoom(c.text), c.room) << c.text;
}

TEST(Invitation, SiteOfAnEndpointAndWellFormedCodes) {
    // The site is the scheme in lower case and the host with its port, without path or query.
    // Socket schemes map to their web ones, ws to http and wss to https; another scheme, none, or
    // an empty host gives empty text.
    const struct {
        const char* url;
        const char* site;
    } sites[] = {
        {"http://127.0.0.1:8765/Velkoda/default.php", "http://127.0.0.1:8765"},
        {"HTTPS://dice.example.org/Velkoda/default.php?x=1", "https://dice.example.org"},
        {"wss://dice.example.org", "https://dice.example.org"},
        {"ws://10.0.0.5:8765?ns=velkoda", "http://10.0.0.5:8765"},
        {"ftp://dice.example.org", ""},
        {"dice.example.org/Velkoda", ""},
        {"http:///path", ""},
    };
    for (const auto& c : sites)
        EXPECT_EQ(SiteOf(c.url), c.site) << c.url;

    for (const char* good : {"10000000", "12345678901"})
        EXPECT_TRUE(IsRoomCode(good)) << good;
    // A code is 8 to 11 digits. 1.5e+007 is eight characters long, so a check of the length alone
    // would let it in.
    for (const char* bad : {"", "1234567", "123456789012", "1234567a", "1.5e+007", " 12345678"})
        EXPECT_FALSE(IsRoomCode(bad)) << bad;
}

TEST(Invitation, APendingRoomIsTakenOnce) {
    PendingInvitation invitation("12345678");
    EXPECT_TRUE(invitation.Pending());
    // Take empties the invitation, so a second call gets empty text.
    EXPECT_EQ(invitation.Take(), "12345678");
    EXPECT_FALSE(invitation.Pending());
    EXPECT_EQ(invitation.Take(), "");
}

// Who sent the invitation travels in the link and comes back as it was; a
// name from outside is shown only when a profile could have it.
TEST(Invitation, TheInvitersNameGoesThereAndBack) {
    for (const char* name : {"Zovu", "Ann Bo", "R&D 50%", "a+b=c?#", "~Ke_v-1.0"}) {
        const std::string link =
            InvitationLink("https://dice.example.org", "12345678") + InviterParameter(name);
        EXPECT_EQ(InvitingName(link), name) << link;
        EXPECT_EQ(InvitedRoom(link), "12345678") << "the room is still found: " << link;
        const PendingInvitation pending = InvitationFrom(link);
        EXPECT_EQ(pending.Inviter(), name);
        EXPECT_TRUE(pending.Pending());
    }
    EXPECT_EQ(InviterParameter(""), "");
    EXPECT_EQ(InviterParameter("Ann Bo"), "&from=Ann%20Bo");

    const struct {
        const char* link;
        const char* name;
    } read[] = {
        {"https://h.example/?room=12345678", ""},
        {"https://h.example/?room=12345678&from=Ann+Bo", "Ann Bo"},
        {"https://h.example/?from=Rure&room=12345678#x", "Rure"},
        {"12345678", ""},                                       // a bare code names nobody
        {"https://h.example/?room=12345678&from=Zo%C3%AB", ""}, // not a name the envelope carries
        {"https://h.example/?room=12345678&from=Ann%2CBo", ""}, // a comma would cut a profile
        {"https://h.example/?room=12345678&from=%0Aadmin", ""}, // no control characters
        {"https://h.example/?room=12345678&from=Bo%2", ""},     // a broken escape
        {"https://h.example/?room=12345678&from=%zzBo", ""},
        {"https://h.example/?room=12345678&from=ABCDEFGHIJKLMNOPQ", ""}, // 17: longer than any name
        {"https://h.example/?room=12345678&from=ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
        {"https://h.example/?room=12345678&fromage=Brie", ""},
    };
    for (const auto& c : read)
        EXPECT_EQ(InvitingName(c.link), c.name) << c.link;
}
