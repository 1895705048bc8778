#include "platform/device/WindowPlacement.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#if defined(__unix__) && !defined(__EMSCRIPTEN__) && !defined(__ANDROID__)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#define VELKODA_WINDOW_SLOTS 1
#endif

namespace velkoda::gfx {

namespace {
constexpr int kGap = 16;

bool Fits(const PixelRect& usable, int x, int width) {
    return x >= usable.x && x + width <= usable.x + usable.w;
}
} // namespace

PixelRect PlaceInSlot(const PixelRect& usable, int width, int height, int slot) {
    PixelRect r{usable.x + (usable.w - width) / 2, usable.y + (usable.h - height) / 2, width, height};
    if (slot <= 0) return KeepOnScreen(usable, r);
    // Slots 1, 3, 5… go right, 2, 4, 6… left, one window further out each
    // pair; the other side serves when the first does not fit.
    const int step = (slot + 1) / 2 * (width + kGap);
    const int preferred = slot % 2 == 1 ? r.x + step : r.x - step;
    const int other = slot % 2 == 1 ? r.x - step : r.x + step;
    if (Fits(usable, preferred, width))
        r.x = preferred;
    else if (Fits(usable, other, width))
        r.x = other;
    else
        r.x = usable.x + usable.w - width;
    return KeepOnScreen(usable, r);
}

PixelRect KeepOnScreen(const PixelRect& usable, const PixelRect& window) {
    PixelRect r = window;
    r.x = std::max(usable.x, std::min(r.x, usable.x + usable.w - r.w));
    r.y = std::max(usable.y, std::min(r.y, usable.y + usable.h - r.h));
    return r;
}

WindowSlot::WindowSlot() {
#ifdef VELKODA_WINDOW_SLOTS
    // The runtime folder is the user's own; /tmp is shared, so the file
    // names there carry the user id.
    std::string dir, prefix = "velkoda-window-";
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
        dir = run;
    } else {
        dir = "/tmp";
        prefix += std::to_string(getuid()) + "-";
    }
    for (int i = 0; i < kSlots; ++i) {
        const std::string path = dir + "/" + prefix + std::to_string(i) + ".lock";
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return; // no folder to lock in: slot 0
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            index_ = i;
            fd_ = fd;
            return;
        }
        close(fd);
    }
#endif
}

WindowSlot::~WindowSlot() {
#ifdef VELKODA_WINDOW_SLOTS
    if (fd_ >= 0) close(fd_); // closing releases the lock; the file stays for the next game
#endif
}

} // namespace velkoda::gfx
