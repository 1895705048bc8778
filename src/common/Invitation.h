#pragma once
// The invitation link: "<site>/?room=CODE" opens the game on the join panel
// with the code filled in, so the friend taps a link instead of typing 8 to
// 11 digits. The site is the server's public address (a setting; by default
// the site of the game server URL); in the browser it is the page's own.
// The link may also carry who sent it, "&from=NAME" (percent-encoded), so the
// friend is told whose room it is; a game that does not know the parameter
// still finds the room, and one that finds no usable name says only that
// they were invited.
#include <string>
#include <string_view>
#include <utility>

namespace velkoda {

// "https://play.example:8765" + "12345678" -> "https://play.example:8765/?room=12345678".
// An empty site gives an empty link.
std::string InvitationLink(std::string_view site, std::string_view code);

// The site of a URL: scheme, host and port ("ws" and "wss" read as "http" and
// "https", which is what a browser opens). Empty when the text is no URL.
std::string SiteOf(std::string_view url);

// The room an invitation names: a link or query with a "room" parameter, or
// the bare text. Not checked: a malformed code must still reach the menu,
// which tells the player.
std::string InvitedRoom(std::string_view linkOrCode);

// A code as rooms are made: 8 to 11 decimal digits.
bool IsRoomCode(std::string_view code);

// "&from=<name, percent-encoded>" to end an invitation link with; empty for
// no name.
std::string InviterParameter(std::string_view name);

// Who an invitation link says sent it, decoded; empty when it names nobody,
// or when the name is not one a profile could have (outside text is only
// shown when it could be a player's name: printable ASCII but the comma, at
// most 16 characters).
std::string InvitingName(std::string_view linkOrQuery);

// The room named at start-up (a link, a "--room" option), waiting for the
// first menu that can open it; it is opened once. It remembers who sent it.
class PendingInvitation {
  public:
    explicit PendingInvitation(std::string room, std::string inviter = {})
        : room_(std::move(room)), inviter_(std::move(inviter)) {}
    bool Pending() const { return !room_.empty(); }
    std::string Take() { return std::exchange(room_, std::string()); }
    // Who sent it (empty: the link did not say).
    const std::string& Inviter() const { return inviter_; }

  private:
    std::string room_;
    std::string inviter_;
};

// The invitation a start-up link or code names (nothing pending when it
// names no room).
PendingInvitation InvitationFrom(std::string_view linkOrCode);

} // namespace velkoda
