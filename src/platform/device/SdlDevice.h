#pragma once
// The Device of a real window (desktop, and later the phone): SDL2 for the
// window, the GL context, input and sensors; the renderer and the audio
// player do the drawing and the sound.
#include "platform/device/AudioPlayer.h"
#include "platform/device/DeviceInput.h"
#include "platform/device/Renderer.h"
#include "platform/device/WindowDevice.h"
#include "platform/device/WindowPlacement.h"

#include <cstdint>
#include <memory>

struct SDL_Window;

namespace velkoda::gfx {

class SdlDevice : public Device {
  public:
    // Null, with the reason on stderr, when there is no window to be had.
    static std::unique_ptr<SdlDevice> Create(const WindowOptions& options);
    ~SdlDevice() override;
    SdlDevice(const SdlDevice&) = delete;
    SdlDevice& operator=(const SdlDevice&) = delete;

    void PollEvents(DeviceEvents& out) override;
    Vec3 Acceleration() override { return input_.Sample(); }
    ScreenOrientation Orientation() override;
    void RequestOrientation(ScreenOrientation o) override;
    int ScreenWidth() const override;
    int ScreenHeight() const override;
    void Render(World& world) override;
    bool Screenshot(const std::string& pngPath) override;
    void PlaySound(const std::string& clip, float volume, float pitch) override;
    void OpenUrl(const std::string& url) override;
    void SetTextInput(bool on) override;
    bool HasWindow() const override { return true; }
    void Announce(const std::string& text) override;
    bool PrefersReducedMotion() const override { return options_.reducedMotion; }
    bool HasMotionSignal() const override { return sensorReported_; }
    // The window's place and its display's usable area, in screen pixels.
    bool Frame(PixelRect& window, PixelRect& display) const;
    std::uint64_t FramesDrawn() const override { return renderer_->FramesDrawn(); }
    // The 3D scene's pixels per CSS pixel now.
    float SceneScaleNow() const { return renderer_->SceneScaleNow(); }

  private:
    explicit SdlDevice(const WindowOptions& options);
    bool Open(std::string& error);
    bool CreateContext(bool es, std::string& error);
    void OpenSensor();
    void OpenAudio(); // once; after the first frame or for the first sound
    void SetIcon();   // the backend's (desktop/: logo/icon.png, else the sun symbol)

    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr; // SDL_GLContext
    void* sensor_ = nullptr;  // SDL_Sensor*, the accelerometer of a phone
    bool es_ = true;
    bool mouseDown_ = false;
    bool textInput_ = false;
    bool audioTried_ = false;
    bool sensorReported_ = false;
    std::uint64_t lastFrameEnd_ = 0; // SDL performance counter
    World* lastWorld_ = nullptr;     // what the last frame showed, for screenshots
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<AudioPlayer> audio_;
    std::unique_ptr<WindowSlot> slot_; // held while the window is open
    DeviceInput input_;
    ScreenOrientation requested_ = ScreenOrientation::Unknown;
};

} // namespace velkoda::gfx
