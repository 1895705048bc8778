// The browser's window device: the SDL window device on emscripten's SDL (a
// WebGL 2 canvas that fills the page; touch, mouse and keys), plus what the
// page's device bridge (device-bridge.js) gathers and does:
//   - device motion (DeviceMotionEvent, asked for inside a tap where the
//     browser wants a permission) as the acceleration signal; without it the
//     window's own signal stays (taps throw, the S key and a mouse shake jolt);
//   - the back navigation: the browser's history follows the game's screens
//     (SetNavigationDepth); its back is the back key, its forward a request
//     to open a screen again; Escape comes as a key. Nothing quits: a tab has
//     no quit, so the game's back key does what the screens' back controls do;
//   - the phone's keyboard for text fields, its text and Backspaces taken
//     from the hidden input's edits (soft keyboards send no key presses);
//   - orientation from the viewport; a requested one is asked of the screen,
//     which only some browsers grant (so it is not promised to the game);
//   - the safe-area insets, the wake lock, vibration, the focus as the page's
//     visibility, and a reload for a newer build;
//   - what a screen reader needs (access-bridge.js): the announcements in a
//     live region, the screen's controls as named buttons (pressing one
//     presses the control), and the system's "reduce motion" setting;
//   - the 3D scene's resolution scale, published for the benchmark.
// Not here: audio (SDL2_mixer on Web Audio; the bridge resumes it on a
// gesture and suspends it while the page is hidden) and frame pacing (the
// browser's).
#include "platform/device/SdlDevice.h"
#include "platform/device/WindowDevice.h"

#include <emscripten.h>

#include <cstdlib>
#include <string>

namespace velkoda {

namespace {

// clang-format off
EM_JS(int, velkoda_device_motion, (float* out), {
    var m = Module.velkodaDevice && Module.velkodaDevice.motion;
    if (!m) return 0;
    HEAPF32[(out >> 2) + 0] = m[0];
    HEAPF32[(out >> 2) + 1] = m[1];
    HEAPF32[(out >> 2) + 2] = m[2];
    return 1;
});
EM_JS(int, velkoda_device_take_back_presses, (), {
    return Module.velkodaDevice ? Module.velkodaDevice.takeBackPresses() : 0;
});
EM_JS(void, velkoda_device_keyboard, (int on), {
    if (Module.velkodaDevice) Module.velkodaDevice.keyboard(!!on);
});
EM_JS(void, velkoda_device_no_webgl2, (), {
    if (Module.velkodaPage && Module.velkodaPage.noWebGL2) Module.velkodaPage.noWebGL2();
});
EM_JS(void, velkoda_device_scene_scale, (float scale), {
    Module.velkodaSceneScale = scale; // read by the benchmark
});
EM_JS(void, velkoda_device_lock_orientation, (int portrait), {
    if (Module.velkodaDevice) Module.velkodaDevice.lockOrientation(!!portrait);
});
EM_JS(void, velkoda_device_navigate, (int depth, const char* screen), {
    if (Module.velkodaDevice) Module.velkodaDevice.navigate(depth, UTF8ToString(screen));
});
// What the page has for the game, taken once: 0 the screen a forward
// navigation asks for, 1 the phone keyboard's text. Null when nothing; the
// caller frees it.
EM_JS(char*, velkoda_device_take, (int what), {
    var dev = Module.velkodaDevice;
    var t = !dev ? "" : what == 0 ? dev.takeForward() : dev.takeText();
    if (!t) return 0;
    var size = lengthBytesUTF8(t) + 1;
    var out = _malloc(size);
    stringToUTF8(t, out, size);
    return out;
});
EM_JS(int, velkoda_device_take_backspaces, (), {
    return Module.velkodaDevice ? Module.velkodaDevice.takeBackspaces() : 0;
});
EM_JS(void, velkoda_device_frame_done, (), {
    if (Module.velkodaDevice) Module.velkodaDevice.frameDone();
});
EM_JS(int, velkoda_device_visible, (), {
    return !Module.velkodaDevice || Module.velkodaDevice.visible ? 1 : 0;
});
EM_JS(void, velkoda_device_keep_screen_on, (int on), {
    if (Module.velkodaDevice) Module.velkodaDevice.keepScreenOn(!!on);
});
EM_JS(void, velkoda_device_vibrate, (int ms), {
    if (Module.velkodaDevice) Module.velkodaDevice.vibrate(ms);
});
// top, right, bottom, left in CSS pixels
EM_JS(void, velkoda_device_insets, (float* out), {
    var i = Module.velkodaDevice ? Module.velkodaDevice.insets : [ 0, 0, 0, 0 ];
    for (var k = 0; k < 4; k++)
        HEAPF32[(out >> 2) + k] = i[k];
});
EM_JS(void, velkoda_device_reload, (), {
    if (Module.velkodaDevice) Module.velkodaDevice.reload();
});

std::string TakeJsText(char* text) {
    std::string s = text ? text : "";
    std::free(text);
    return s;
}
EM_JS(void, velkoda_access_announce, (const char* text), {
    if (Module.velkodaAccess) Module.velkodaAccess.announce(UTF8ToString(text));
});
EM_JS(void, velkoda_access_begin, (), {
    if (Module.velkodaAccess) Module.velkodaAccess.begin();
});
EM_JS(void, velkoda_access_add, (double id, const char* label, int role, int enabled, int on, const char* value,
                                 float x, float y, float w, float h, int focused), {
    if (!Module.velkodaAccess) return;
    Module.velkodaAccess.add({id: id, label: UTF8ToString(label), role: ['button', 'switch', 'textbox', 'slider'][role],
                              enabled: !!enabled, on: !!on, value: UTF8ToString(value), x: x, y: y, w: w, h: h,
                              focused: !!focused});
});
EM_JS(void, velkoda_access_end, (), {
    if (Module.velkodaAccess) Module.velkodaAccess.end();
});
EM_JS(int, velkoda_access_take_pressed, (double* out, int room), {
    if (!Module.velkodaAccess) return 0;
    var p = Module.velkodaAccess.takePressed();
    var n = Math.min(p.length, room);
    for (var i = 0; i < n; i++) HEAPF64[(out >> 3) + i] = p[i];
    return n;
});
EM_JS(int, velkoda_access_reduced_motion, (), {
    return Module.velkodaAccess && Module.velkodaAccess.reducedMotion() ? 1 : 0;
});
// clang-format on

class BrowserDevice final : public Device {
  public:
    explicit BrowserDevice(std::unique_ptr<gfx::SdlDevice> window) : window_(std::move(window)) {
        velkoda_device_insets(insets_);
    }

    void PollEvents(DeviceEvents& out) override {
        window_->PollEvents(out);
        for (int n = velkoda_device_take_back_presses(); n > 0; --n)
            out.keysDown.push_back(Key::Back);
        // The phone's keyboard: its text, then the Backspaces that followed
        // it (the world hands text before keys); later edits wait a frame.
        out.text += TakeJsText(velkoda_device_take(1));
        for (int n = velkoda_device_take_backspaces(); n > 0; --n)
            out.keysDown.push_back(Key::Backspace);
        // The focus is the page being seen: a window's focus comes and goes
        // with the browser's own panels, and is never reported at start.
        out.focus.reset();
        const bool visible = velkoda_device_visible() != 0;
        if (visible != visible_) {
            visible_ = visible;
            out.focus = visible;
        }
        double pressed[16];
        const int n = velkoda_access_take_pressed(pressed, 16);
        for (int i = 0; i < n; ++i)
            out.pressed.push_back(static_cast<std::uint64_t>(pressed[i]));
        // Read once a frame: the layout asks for the insets of every rect.
        reducedMotion_ = velkoda_access_reduced_motion() != 0;
        velkoda_device_insets(insets_);
    }
    Vec3 Acceleration() override {
        float ms2[3];
        const Vec3 own = window_->Acceleration(); // taken every frame, so its jolts do not pile up
        if (!velkoda_device_motion(ms2)) return own;
        motionSignal_ = true;
        motion_.SetSensor(ms2);
        return motion_.Sample();
    }
    ScreenOrientation Orientation() override {
        const bool portrait = ScreenHeight() >= ScreenWidth();
        if (requested_ != ScreenOrientation::Unknown && IsPortrait(requested_) == portrait) return requested_;
        return portrait ? ScreenOrientation::Portrait : ScreenOrientation::LandscapeLeft;
    }
    void RequestOrientation(ScreenOrientation o) override {
        if (o == ScreenOrientation::Unknown) return;
        requested_ = o; // the page's size is the browser's: never resized from here
        velkoda_device_lock_orientation(IsPortrait(o) ? 1 : 0);
    }
    int ScreenWidth() const override { return window_->ScreenWidth(); }
    int ScreenHeight() const override { return window_->ScreenHeight(); }
    void Render(World& world) override {
        window_->Render(world);
        velkoda_device_frame_done();
        if (const float scale = window_->SceneScaleNow(); scale != publishedScale_) {
            publishedScale_ = scale;
            velkoda_device_scene_scale(scale);
        }
    }
    bool Screenshot(const std::string& pngPath) override { return window_->Screenshot(pngPath); }
    void PlaySound(const std::string& clip, float volume, float pitch) override {
        window_->PlaySound(clip, volume, pitch);
    }
    void OpenUrl(const std::string& url) override { window_->OpenUrl(url); }
    void SetTextInput(bool on) override {
        window_->SetTextInput(on);
        velkoda_device_keyboard(on ? 1 : 0);
    }
    bool HasWindow() const override { return true; }
    void Announce(const std::string& text) override { velkoda_access_announce(text.c_str()); }
    bool ListsControls() const override { return true; }
    void ShowControls(const std::vector<AccessibleControl>& controls) override {
        velkoda_access_begin();
        for (const AccessibleControl& c : controls)
            velkoda_access_add(static_cast<double>(c.id), c.label.c_str(), static_cast<int>(c.role),
                               c.enabled, c.on, c.value.c_str(), c.x, c.y, c.w, c.h, c.focused);
        velkoda_access_end();
    }
    bool PrefersReducedMotion() const override { return reducedMotion_; }
    bool HasMotionSignal() const override { return motionSignal_; }

    bool CanQuit() const override { return false; }
    bool HonoursOrientation() const override { return false; }
    void SetNavigationDepth(int depth, const std::string& screen) override {
        velkoda_device_navigate(depth, screen.c_str());
    }
    std::string TakeForwardRequest() override { return TakeJsText(velkoda_device_take(0)); }
    void KeepScreenOn(bool on) override { velkoda_device_keep_screen_on(on ? 1 : 0); }
    void Vibrate(int milliseconds) override { velkoda_device_vibrate(milliseconds); }
    SafeInsets SafeArea() const override {
        // The window's pixels are CSS pixels, as SDL sizes the window.
        return {insets_[0], insets_[1], insets_[2], insets_[3]};
    }
    bool UpdatesByReload() const override { return true; }
    void Reload() override { velkoda_device_reload(); }

  private:
    bool visible_ = false; // reported as the first focus
    std::unique_ptr<gfx::SdlDevice> window_;
    bool reducedMotion_ = false;
    float insets_[4] = {};
    bool motionSignal_ = false;
    gfx::DeviceInput motion_;
    ScreenOrientation requested_ = ScreenOrientation::Unknown;
    float publishedScale_ = 0;
};

} // namespace

// The page's tab shows the page's own icon; SDL's window icon (and the
// surface conversion it brings) is not needed.
void gfx::SdlDevice::SetIcon() {}

std::unique_ptr<Device> CreateWindowDevice(const WindowOptions& options) {
    WindowOptions o = options;
    o.paceFrames = false; // the browser calls each frame on its animation frame
    auto window = gfx::SdlDevice::Create(o);
    if (!window) {
        velkoda_device_no_webgl2(); // the page says what is missing
        return nullptr;
    }
    return std::make_unique<BrowserDevice>(std::move(window));
}

} // namespace velkoda
