// The browser's window device: the SDL window device on emscripten's SDL (a
// WebGL 2 canvas that fills the page; touch, mouse and keys), plus what the
// page's device bridge (device-bridge.js) gathers:
//   - device motion (DeviceMotionEvent, asked for on the first tap where the
//     browser wants a permission) as the acceleration signal; without it the
//     window's own signal stays (taps throw, the S key and a mouse shake jolt);
//   - the browser's back navigation as the back key (Escape comes as a key);
//   - orientation from the viewport; a requested one is asked of the screen
//     (screen.orientation.lock), which only some browsers grant;
//   - the phone's keyboard, summoned for text fields.
//   - the 3D scene's resolution scale, published for the benchmark.
// Not here: audio (SDL2_mixer on Web Audio; the bridge resumes it on the
// first gesture, as browsers require) and frame pacing (the browser's).
#include "platform/device/SdlDevice.h"
#include "platform/device/WindowDevice.h"

#include <emscripten.h>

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
// clang-format on

class BrowserDevice final : public Device {
  public:
    explicit BrowserDevice(std::unique_ptr<gfx::SdlDevice> window) : window_(std::move(window)) {}

    void PollEvents(DeviceEvents& out) override {
        window_->PollEvents(out);
        for (int n = velkoda_device_take_back_presses(); n > 0; --n)
            out.keysDown.push_back(Key::Back);
    }
    Vec3 Acceleration() override {
        float ms2[3];
        const Vec3 own = window_->Acceleration(); // taken every frame, so its jolts do not pile up
        if (!velkoda_device_motion(ms2)) return own;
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

  private:
    std::unique_ptr<gfx::SdlDevice> window_;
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
