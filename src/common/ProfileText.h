#pragma once
// The profile text: "M" or "F", a comma, the picture number counted from 1,
// a comma, the name as typed. Readers split it at every comma and use items
// 0, 1 and 2, so a name with a comma shows only up to that comma.
#include <string>
#include <string_view>
#include <vector>

namespace velkoda {

std::vector<std::string> SplitAtCommas(const std::string& text);

struct ProfileView {
    bool male = false;     // item 0 is exactly "M"; anything else is the female list
    int pictureIndex = -1; // item 1 as an integer, minus one; -1 when unreadable
    std::string name;      // item 2, empty when missing
};

ProfileView ReadProfile(const std::string& text);

// The most characters a name has: it fits the name labels of the menu and
// the online table.
constexpr int kLongestName = 16;

// Whether one character (a UTF-8 code point) of a name reaches the other
// phone as typed: the message envelope carries 7-bit ASCII only (it turns
// anything else into "?"), and a comma would cut the name short. So: the
// printable ASCII characters but the comma.
bool IsNameCharacter(std::string_view utf8Character);
// The name as the other phone will show it.
std::string NameAsOpponentSees(std::string_view name);

// The picture for a profile from the two lists, or `fallback` when the
// number does not address the list (a damaged or foreign profile).
const std::string& ProfilePicture(const ProfileView& p, const std::vector<std::string>& male,
                                  const std::vector<std::string>& female, const std::string& fallback);

} // namespace velkoda
