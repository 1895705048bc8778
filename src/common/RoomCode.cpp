/*
 * Converts between the stored room-code list and single codes, draws new codes and spaces them for
 * display, without touching files.
 */
#include "common/RoomCode.h"

#include "common/NumberText.h"
#include "common/ProfileText.h"

namespace velkoda {

std::vector<std::string> ReadRoomCodeList(const std::string& text) {
    std::vector<std::string> out;
    for (auto& item : SplitAtCommas(text))
        if (!item.empty() && IsNumberText(item)) out.push_back(item);
    return out;
}

std::string AddCreatedRoom(const std::string& list, const std::string& code) {
    return list.empty() ? code : list + "," + code;
}

std::string DrawRoomCode(Random& random) {
    // The upper bound exceeds 32 bits, hence the 64-bit draw.
    return std::to_string(random.Range64(10'000'000LL, 10'000'000'000LL));
}

std::string RoomCodeForReading(const std::string& code) {
    std::string out;
    for (std::size_t i = 0; i < code.size(); ++i) {
        // Ten digits break at i = 2 and 6; i > 0 stops eight digits starting with a blank.
        if (i > 0 && (code.size() - i) % 4 == 0) out += ' ';
        out += code[i];
    }
    return out;
}

} // namespace velkoda
