#pragma once
// What the engine needs from the machine it runs on: events, the
// acceleration signal, orientation, rendering, sound, links. The SDL window
// device and the headless device implement the same contract; tests and
// --headless use the headless one.
#include "platform/math/Math.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velkoda {

class World;

enum class ScreenOrientation { Unknown, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

inline bool IsPortrait(ScreenOrientation o) {
    return o == ScreenOrientation::Portrait || o == ScreenOrientation::PortraitUpsideDown;
}

// Back is Escape (and a phone's back key); BackTab is Shift+Tab.
enum class Key { Back, Shake, Enter, Backspace, Left, Right, Home, End, Tab, BackTab, Space };

struct PointerEvent {
    enum class Type { Down, Up, Move };
    Type type = Type::Down;
    float x = 0, y = 0; // window pixels, origin top-left
    int id = 0;
};

// One control of the screen as a player who cannot see it meets it: what
// it is called, what kind it is, its state and where it lies (window
// pixels). The world hands the device the screen's list whenever it changes.
struct AccessibleControl {
    enum class Role { Button, Toggle, TextField, Slider };
    std::uint64_t id = 0; // the control's object
    std::string label;    // "Let's play", "Settings", "sun"
    Role role = Role::Button;
    bool enabled = true;
    bool on = false;   // a toggle that is on
    std::string value; // a text field's text, a slider's percent
    float x = 0, y = 0, w = 0, h = 0;
    bool focused = false; // the keyboard focus is on it
    bool operator==(const AccessibleControl&) const = default;
};

// Everything that happened on the device since the last poll.
struct DeviceEvents {
    std::vector<PointerEvent> pointers;
    std::vector<Key> keysDown;
    std::string text;          // typed text (UTF-8)
    std::optional<bool> focus; // focus gained / lost
    bool quit = false;         // the window was closed
    // Controls pressed through the device's own list of them (a screen
    // reader's "activate"), by AccessibleControl::id.
    std::vector<std::uint64_t> pressed;
};

// The edges of the screen that a notch, rounded corners or a home bar cover,
// in window pixels: controls stay inside them, backgrounds reach past.
struct SafeInsets {
    float top = 0, right = 0, bottom = 0, left = 0;
};

// A decoded video clip the video player scene shows.
class VideoClip {
  public:
    virtual ~VideoClip() = default;
    virtual bool Open(const std::string& path) = 0;
    virtual long FrameCount() const = 0;
    virtual double FrameRate() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Decodes frame `index` (RGBA, Width*Height*4 bytes); false if unavailable.
    virtual bool Frame(long index, std::vector<unsigned char>& rgba) = 0;
    // True once the clip has turned out not to play here (a decoder that
    // refused it after it opened): no frame will come.
    virtual bool Failed() const { return false; }
};

class Device {
  public:
    virtual ~Device() = default;

    virtual void PollEvents(DeviceEvents& out) = 0;
    // The acceleration signal in units of standard gravity (a phone lying
    // still reports about (0, 0, -1)).
    virtual Vec3 Acceleration() = 0;
    virtual ScreenOrientation Orientation() = 0;
    virtual void RequestOrientation(ScreenOrientation o) = 0;
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;

    virtual void Render(World& /*world*/) {}
    virtual bool Screenshot(const std::string& /*pngPath*/) { return false; }
    virtual void PlaySound(const std::string& /*clip*/, float /*volume*/, float /*pitch*/) {}
    virtual void OpenUrl(const std::string& /*url*/) {}
    virtual void SetTextInput(bool /*on*/) {}
    virtual std::unique_ptr<VideoClip> CreateVideoClip() { return nullptr; }
    virtual bool HasWindow() const { return false; }
    // Frames really drawn (a window draws only frames that changed).
    virtual std::uint64_t FramesDrawn() const { return 0; }

    // --- where a phone's browser differs (the defaults are the desktop's) ---
    // False where the app cannot end itself (a browser tab): the back key then
    // does what the screen's own back control does, and nothing quits.
    virtual bool CanQuit() const { return true; }
    // False where a requested orientation may be refused (a browser that does
    // not lock the screen): a screen made for landscape shows upright too.
    virtual bool HonoursOrientation() const { return true; }
    // The screen's place in the platform's back navigation: 0 the root screen
    // (the menu, or the first start's screens), 1 a screen opened from it, 2
    // one opened from that; `screen` names it. A browser keeps one history
    // entry per level, so its back and forward walk the same steps.
    virtual void SetNavigationDepth(int /*depth*/, const std::string& /*screen*/) {}
    // The screen a forward navigation asks to open again (empty: none). Taken
    // once; one nobody opens in the frame it came is dropped.
    virtual std::string TakeForwardRequest() { return {}; }
    // Keeps the screen from dimming while a table is shown.
    virtual void KeepScreenOn(bool /*on*/) {}
    virtual void Vibrate(int /*milliseconds*/) {}
    virtual SafeInsets SafeArea() const { return {}; }
    // True where a newer build comes with reloading the app (a page), which
    // Reload() does; elsewhere updates come from the store.
    virtual bool UpdatesByReload() const { return false; }
    virtual void Reload() {}
    // Says a text to a player who cannot see the screen (a screen reader's
    // live region; on the desktop stderr, when asked for, or nothing).
    virtual void Announce(const std::string& /*text*/) {}
    // Whether the device keeps a list of the screen's controls for a screen
    // reader; when it does, the world gives it the list as it changes.
    virtual bool ListsControls() const { return false; }
    virtual void ShowControls(const std::vector<AccessibleControl>& /*controls*/) {}
    // The player asked the system for less motion (shorter glides and fades).
    virtual bool PrefersReducedMotion() const { return false; }
    // A motion sensor has reported at least once: shaking can work here.
    virtual bool HasMotionSignal() const { return false; }
};

// No window, no sound: events come from a script or a test. It remembers
// what was played and opened so tests can look.
class HeadlessDevice : public Device {
  public:
    HeadlessDevice(int width = 540, int height = 960) : width_(width), height_(height) {}

    void PollEvents(DeviceEvents& out) override {
        out = std::move(pending_);
        pending_ = {};
    }
    Vec3 Acceleration() override {
        Vec3 a = acceleration_ + jolt_;
        jolt_ = {};
        return a;
    }
    ScreenOrientation Orientation() override { return orientation_; }
    void RequestOrientation(ScreenOrientation o) override {
        requested_ = o;
        if (IsPortrait(o) != (height_ >= width_)) std::swap(width_, height_);
        orientation_ = o;
    }
    int ScreenWidth() const override { return width_; }
    int ScreenHeight() const override { return height_; }
    void PlaySound(const std::string& clip, float volume, float pitch) override {
        sounds.push_back({clip, volume, pitch});
    }
    void OpenUrl(const std::string& url) override { openedUrls.push_back(url); }
    void SetTextInput(bool on) override { textInput = on; }
    bool CanQuit() const override { return canQuit; }
    bool HonoursOrientation() const override { return honoursOrientation; }
    void SetNavigationDepth(int depth, const std::string& screen) override {
        navigation.push_back({depth, screen});
    }
    std::string TakeForwardRequest() override { return std::exchange(forwardRequest, {}); }
    void KeepScreenOn(bool on) override { screenKeptOn = on; }
    void Vibrate(int milliseconds) override { vibrations.push_back(milliseconds); }
    SafeInsets SafeArea() const override { return safeArea; }
    bool UpdatesByReload() const override { return updatesByReload; }
    void Reload() override { ++reloads; }
    void Announce(const std::string& text) override { announcements.push_back(text); }
    bool ListsControls() const override { return true; }
    void ShowControls(const std::vector<AccessibleControl>& list) override { controls = list; }
    bool PrefersReducedMotion() const override { return reducedMotion; }
    bool HasMotionSignal() const override { return motionSignal; }

    // Injection, for scripts and tests.
    void Push(const PointerEvent& e) { pending_.pointers.push_back(e); }
    void PushKey(Key k) { pending_.keysDown.push_back(k); }
    void PushText(std::string t) { pending_.text += t; }
    void PushFocus(bool f) { pending_.focus = f; }
    void PushPress(std::uint64_t controlId) { pending_.pressed.push_back(controlId); }
    void SetAcceleration(Vec3 a) { acceleration_ = a; }
    // A one-frame jolt added to the steady acceleration.
    void Jolt(Vec3 j) { jolt_ = j; }
    void SetOrientation(ScreenOrientation o) {
        orientation_ = o;
        if (IsPortrait(o) != (height_ >= width_)) std::swap(width_, height_);
    }

    struct Sound {
        std::string clip;
        float volume, pitch;
    };
    std::vector<Sound> sounds;
    std::vector<std::string> openedUrls;
    bool textInput = false;
    std::vector<std::string> announcements;  // everything said, in order
    std::vector<AccessibleControl> controls; // the last list of the screen's controls
    bool reducedMotion = false;
    bool motionSignal = false;
    std::optional<ScreenOrientation> requested_;
    // A browser's answers, for tests of the game in a phone's browser.
    bool canQuit = true, honoursOrientation = true, updatesByReload = false;
    struct Navigation {
        int depth;
        std::string screen;
    };
    std::vector<Navigation> navigation; // every depth the game reported
    std::string forwardRequest;
    bool screenKeptOn = false;
    std::vector<int> vibrations;
    SafeInsets safeArea;
    int reloads = 0;

  private:
    int width_, height_;
    DeviceEvents pending_;
    Vec3 acceleration_{0, 0, -1};
    Vec3 jolt_{};
    ScreenOrientation orientation_ = ScreenOrientation::Portrait;
};

} // namespace velkoda
