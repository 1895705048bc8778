#include "common/ProfileText.h"

#include "common/NumberText.h"

namespace velkoda {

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

} // namespace velkoda
