/*
 * Turns the comma-separated profile text into a picture number and a name, and works out how a
 * typed name will look on the other phone. ReadProfile takes its items from SplitAtCommas, and
 * ProfilePicture later checks the number against the chosen list. No state is kept between calls.
 */
#include "common/ProfileText.h"

#include <algorithm>

#include "common/NumberText.h"

namespace velkoda {

// Gives at least one item: an empty text yields one empty string, and "M,,Ann" yields three items
// with an empty middle.
std::vector<std::string> SplitAtCommas(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t c = text.find(',', start);
        if (c == std::string::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, c - start));
        start = c + 1;
    }
}

ProfileView ReadProfile(const std::string& text) {
    auto items = SplitAtCommas(text);
    ProfileView p;
    p.male = !items.empty() && items[0] == "M";
    // Picture "3" is stored as 2; "0" becomes -1, which ProfilePicture answers with the fallback.
    if (items.size() > 1)
        if (auto n = ParseInt32(items[1])) p.pictureIndex = *n - 1;
    if (items.size() > 2) p.name = items[2];
    return p;
}

const std::string& ProfilePicture(const ProfileView& p, const std::vector<std::string>& male,
                                  const std::vector<std::string>& female, const std::string& fallback) {
    const auto& list = p.male ? male : female;
    if (p.pictureIndex < 0 || p.pictureIndex >= static_cast<int>(list.size())) return fallback;
    return list[static_cast<std::size_t>(p.pictureIndex)];
}

bool IsNameCharacter(std::string_view ch) {
    return ch.size() == 1 && ch[0] >= 0x20 && ch[0] <= 0x7e && ch[0] != ',';
}

std::string NameAsOpponentSees(std::string_view name) {
    std::string shown;
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        // The lead byte sets the length, so a two-byte character shows as one "?", not two.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        len = std::min(len, name.size() - i);
        const std::string_view ch = name.substr(i, len);
        i += len;
        if (ch == ",") break; // the profile text ends the name there
        shown += IsNameCharacter(ch) ? std::string(ch) : std::string("?");
    }
    return shown;
}

} // namespace velkoda
