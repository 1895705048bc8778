#include "table/SymbolButtons.h"

#include <cctype>
#include <charconv>

namespace velkoda {

int SymbolButtons::ButtonNumber(const std::string& name) {
    // A whole decimal integer, optionally signed and padded with blanks, like
    // the platform's integer parse; anything else, overflow included, is -1.
    std::size_t begin = 0, end = name.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(name[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(name[end - 1])))
        --end;
    if (begin < end && name[begin] == '+') ++begin;
    if (begin == end) return -1;
    int value = 0;
    auto [ptr, ec] = std::from_chars(name.data() + begin, name.data() + end, value);
    if (ec != std::errc{} || ptr != name.data() + end) return -1;
    return value;
}

void SymbolButtons::Press(const std::string& name) {
    const int n = ButtonNumber(name);
    if (n == -1) return;
    // The buttons are bound with 1 to the number of overlays; another number
    // changes nothing.
    if (n < 1 || n > static_cast<int>(unpressedOverlays.size())) return;
    if (n != selectedIndex) ReleaseAll();
    if (GameObject* overlay = unpressedOverlays[static_cast<std::size_t>(n - 1)]) overlay->SetActive(false);
    selectedIndex = selectedSymbol = n;
    ShowConfirm();
}

void SymbolButtons::ReleaseAll() {
    for (GameObject* overlay : unpressedOverlays)
        SetActive(overlay, true);
    selectedIndex = -1;
    ShowConfirm();
}

} // namespace velkoda
