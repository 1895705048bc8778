#include "table/CustomButton.h"

#include <cctype>
#include <charconv>

namespace velkoda {

int CustomButton::isDigitsOnly(const std::string& str) {
    // A whole decimal integer, optionally signed and padded with blanks, like
    // the platform's integer parse; anything else, overflow included, is -1.
    std::size_t begin = 0, end = str.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(str[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(str[end - 1])))
        --end;
    if (begin < end && str[begin] == '+') ++begin;
    if (begin == end) return -1;
    int value = 0;
    auto [ptr, ec] = std::from_chars(str.data() + begin, str.data() + end, value);
    if (ec != std::errc{} || ptr != str.data() + end) return -1;
    return value;
}

void CustomButton::CustomButtonFunction(const std::string& str) {
    const int n = isDigitsOnly(str);
    if (n == -1) return;
    // The buttons are bound with 1 to the number of overlays; another number
    // changes nothing.
    if (n < 1 || n > static_cast<int>(ButtonUnpressedImages.size())) return;
    if (n != previousSelected) ButtonUnpressed();
    if (GameObject* overlay = ButtonUnpressedImages[static_cast<std::size_t>(n - 1)])
        overlay->SetActive(false);
    previousSelected = CurrentButtonNumber = n;
    ShowConfirm();
}

void CustomButton::ButtonUnpressed() {
    for (GameObject* overlay : ButtonUnpressedImages)
        if (overlay) overlay->SetActive(true);
    previousSelected = -1;
    ShowConfirm();
}

} // namespace velkoda
