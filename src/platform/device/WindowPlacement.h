#pragma once
// Where the game's window goes on the desktop. Each running game holds a
// numbered window slot (a lock file in the user's runtime folder, released
// by the system when the process ends, however it ends), so a second game
// on one machine opens beside the first instead of on top of it. A window
// that changes size (turned to landscape for the video) is kept on screen.

namespace velkoda::gfx {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The slot's window: slot 0 centred, the next ones beside it, a window
// width (and a gap) further out for each pair, right first, then left;
// when neither side fits, as far right as fits.
PixelRect PlaceInSlot(const PixelRect& usable, int width, int height, int slot);

// `window` moved (not resized) the least so that it lies in `usable`; a
// window larger than the area keeps its top-left corner in it.
PixelRect KeepOnScreen(const PixelRect& usable, const PixelRect& window);

// The lowest free window slot of this user, held until destruction. Slot 0
// when no lock can be made (no runtime folder): the window is centred then.
class WindowSlot {
  public:
    WindowSlot();
    ~WindowSlot();
    WindowSlot(const WindowSlot&) = delete;
    WindowSlot& operator=(const WindowSlot&) = delete;
    int Index() const { return index_; }

    static constexpr int kSlots = 8;

  private:
    int index_ = 0;
    int fd_ = -1;
};

} // namespace velkoda::gfx
