/*
 * Runs a game window through SDL2: opens the window and its GL context, turns SDL's event queue
 * into DeviceEvents, and shows a World through the Renderer. Create calls Open, which tries GL ES
 * and then desktop GL through CreateContext, and sets up the renderer, the audio player and the
 * sensor in that order. From then on PollEvents fills the caller's events and feeds input_, while
 * Render draws, swaps and paces the frame. The sound device is opened late, from Render or
 * PlaySound, and the destructor takes things down in an order that GL and SDL depend on.
 */
#include "platform/device/SdlDevice.h"

#include "platform/device/Pictures.h"
#include "platform/device/QuietStderr.h"
#include "platform/engine/Log.h"
#include "platform/engine/StartupTrace.h"
#include "platform/engine/World.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace velkoda::gfx {

namespace {

// Keys not listed give nullopt, and PollEvents then reports nothing for them. Shift is not looked
// at here: PollEvents turns Tab into BackTab itself.
std::optional<Key> MapKey(SDL_Keycode k) {
    switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        return Key::Back;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::Enter;
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_HOME:
        return Key::Home;
    case SDLK_END:
        return Key::End;
    case SDLK_TAB:
        return Key::Tab;
    case SDLK_SPACE:
        return Key::Space;
    default:
        return std::nullopt;
    }
}

bool IsPhone() {
    std::string_view p = SDL_GetPlatform();
    return p == "Android" || p == "iOS";
}

} // namespace

SdlDevice::SdlDevice(const WindowOptions& options) : options_(options) {}

std::unique_ptr<SdlDevice> SdlDevice::Create(const WindowOptions& options) {
    std::unique_ptr<SdlDevice> d(new SdlDevice(options));
    std::string error;
    if (!d->Open(error)) {
        std::fprintf(stderr, "velkoda: no window: %s\n", error.c_str());
        return nullptr;
    }
    return d;
}

// Makes one window and one context for it, either ES 3.0 or 3.3 core. The attributes are set
// before the window because SDL picks the window's pixel format from them. When the context fails
// the window goes too, so a second call with the other profile starts from nothing.
bool SdlDevice::CreateContext(bool es, std::string& error) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24); // frames without multisampling are drawn straight here
    // With high DPI allowed, the drawable can have more pixels than the window has units, so
    // Render and Screenshot ask for both sizes.
    const Uint32 flags =
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    // Only a device with a slot is placed by its index. On a phone, or when the display's bounds
    // cannot be read, x and y stay centred.
    if (SDL_Rect usable; slot_ && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        PixelRect at = PlaceInSlot({usable.x, usable.y, usable.w, usable.h}, options_.width, options_.height,
                                   slot_->Index());
        x = at.x, y = at.y;
    }
    window_ = SDL_CreateWindow(options_.title.c_str(), x, y, options_.width, options_.height, flags);
    if (!window_) {
        error = std::string("SDL_CreateWindow: ") + SDL_GetError();
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = std::string(es ? "OpenGL ES 3.0" : "OpenGL 3.3 core") + ": " + SDL_GetError();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_GL_UnloadLibrary(); // the next try may need the other GL library
        return false;
    }
    es_ = es;
    return true;
}

bool SdlDevice::Open(std::string& error) {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0"); // fingers arrive as fingers, once
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Android's Back button then arrives as SDLK_AC_BACK, which MapKey turns into Key::Back,
    // instead of closing the app.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    int started = 0;
    {
        // The braces end its life right after SDL_Init, so that later messages on stderr are not
        // affected.
        QuietStderr quiet; // the display libraries' own complaints while SDL looks for a display
        started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    startup_trace::Mark("sdl-init");
    if (started != 0) {
        error = std::string("SDL_Init: ") + SDL_GetError();
        return false;
    }
    // Without a display SDL falls back to drawing into memory, and the game
    // would run on with no window anyone can see. Unless asked for by name.
    const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    // Both variables are also unset on desktop systems without X11 or Wayland, so this alone
    // proves nothing; the driver's name has to match below as well.
    const bool noDisplay = !IsPhone() && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
    // With no display, "offscreen" picked by SDL itself is an error, but the same driver with
    // SDL_VIDEODRIVER set is let through, as for a run without a screen.
    if (noDisplay && (driver == "offscreen" || driver == "dummy" || driver == "evdev") &&
        !std::getenv("SDL_VIDEODRIVER")) {
        error = "no display to open a window on (is DISPLAY or WAYLAND_DISPLAY set?)";
        SDL_Quit();
        return false;
    }
    // Taken before CreateContext, which reads its index to place the window.
    if (!IsPhone()) slot_ = std::make_unique<WindowSlot>();
    // VELKODA_GL=core skips GL ES (to try the desktop path where ES exists too).
    const char* wanted = std::getenv("VELKODA_GL");
    const bool tryEs = !(wanted && std::string_view(wanted) == "core");
    std::string esError = "OpenGL ES not tried";
    // Desktop GL is tried only when ES was skipped or failed. If both fail the message carries
    // both reasons, such as "OpenGL ES not tried; OpenGL 3.3 core: ..." under VELKODA_GL=core.
    if (!(tryEs && CreateContext(true, esError)) && !CreateContext(false, error)) {
        error = esError + "; " + error;
        SDL_Quit();
        return false;
    }
    // glGetString and the renderer's own GL calls below need a current context.
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    startup_trace::Mark("window-and-gl");
    // A refusal matters only if vsync was asked for, and it is no failure: Render can hold the
    // frame rate by the clock.
    if (SDL_GL_SetSwapInterval(options_.vsync ? 1 : 0) != 0 && options_.vsync)
        Log::Engine(LogLevel::Info, "no vsync; frames are paced by the device");
    Log::Engine(LogLevel::Info, std::string("GL: ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) +
                                    " (" + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ")");
    renderer_ = std::make_unique<Renderer>(options_.assetDir, es_);
    if (!renderer_->Init(error)) {
        renderer_.reset();
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_Quit();
        return false;
    }
    startup_trace::Mark("renderer");
    SetIcon();
    startup_trace::Mark("icon");
    SDL_StopTextInput(); // on until a field takes the focus; the S key would type otherwise
    // The sound device opens once the first frame is on screen (finding it
    // can take a tenth of a second), or for the first sound if that is sooner.
    audio_ = std::make_unique<AudioPlayer>(options_.assetDir);
    OpenSensor();
    startup_trace::Mark("sensor");
    return true;
}

// Opens the first accelerometer that will open. A missing sensor is no error: sensor_ stays null
// and PollEvents then skips sensor events.
void SdlDevice::OpenSensor() {
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) != 0) return;
    for (int i = 0; i < SDL_NumSensors(); ++i)
        if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
            sensor_ = SDL_SensorOpen(i);
            if (sensor_) break;
        }
}

// The order matters: the renderer needs a current context to free its GL objects, the context goes
// before its window, and SDL_Quit comes after everything SDL made. slot_ is a member, so it is
// released after this body, once the window is gone.
SdlDevice::~SdlDevice() {
    audio_.reset();
    if (sensor_) SDL_SensorClose(static_cast<SDL_Sensor*>(sensor_));
    if (context_) SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    renderer_.reset(); // its GL objects go while the context is still there
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

// In window units, not drawable pixels; the pointer positions from PollEvents use the same units.
int SdlDevice::ScreenWidth() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return w;
}

int SdlDevice::ScreenHeight() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return h;
}

// Empties `out` and then drains the whole queue, so one call gathers everything since the last.
// mouseDown_ and textInput_ carry over between calls; without the first, a drag lasting several
// frames would lose its moves.
void SdlDevice::PollEvents(DeviceEvents& out) {
    out = {};
    int winW = ScreenWidth(), winH = ScreenHeight();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            out.quit = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                out.focus = true;
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                out.focus = false;
            else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                winW = ScreenWidth(), winH = ScreenHeight();
            // Render skips a frame in which nothing changed, so a window whose contents were lost
            // or resized must ask for a redraw.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                e.window.event == SDL_WINDOWEVENT_RESTORED)
                renderer_->Invalidate();
            break;
        case SDL_KEYDOWN:
            // Only the first press counts, not the repeats of a held key, and none while a field
            // takes text, where S is a letter.
            if (e.key.keysym.sym == SDLK_s && !textInput_ && !e.key.repeat) input_.Jolt();
            // Holding a key down repeats only Backspace; a held Enter is reported once.
            if (auto k = MapKey(e.key.keysym.sym); k && (!e.key.repeat || *k == Key::Backspace)) {
                if (*k == Key::Space && textInput_) break; // a space typed into a field comes as text
                if (*k == Key::Tab && (e.key.keysym.mod & KMOD_SHIFT)) k = Key::BackTab;
                out.keysDown.push_back(*k);
            }
            break;
        case SDL_TEXTINPUT:
            out.text += e.text.text;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Mouse events that SDL makes out of touches are dropped, since the finger events
            // already report them.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
            out.pointers.push_back({mouseDown_ ? PointerEvent::Type::Down : PointerEvent::Type::Up,
                                    static_cast<float>(e.button.x), static_cast<float>(e.button.y), 0});
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            // input_ follows the mouse even with the button up, while pointer moves are reported
            // only during a drag.
            input_.MouseMoved(static_cast<float>(e.motion.x), e.motion.timestamp);
            if (mouseDown_)
                out.pointers.push_back({PointerEvent::Type::Move, static_cast<float>(e.motion.x),
                                        static_cast<float>(e.motion.y), 0});
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            auto type = e.type == SDL_FINGERDOWN ? PointerEvent::Type::Down
                        : e.type == SDL_FINGERUP ? PointerEvent::Type::Up
                                                 : PointerEvent::Type::Move;
            // The mouse has id 0, so finger ids are shifted by one: finger 0 becomes 1. The mask
            // keeps the low 31 bits so that SDL's 64-bit id fits an int.
            int id = static_cast<int>(e.tfinger.fingerId & 0x7fffffff) + 1;
            // SDL gives finger positions as fractions of the window: x = 0.25 in a window 400 wide
            // becomes 100. winW and winH are refreshed on a size change, so fingers later in the
            // same batch use the new size.
            out.pointers.push_back(
                {type, e.tfinger.x * static_cast<float>(winW), e.tfinger.y * static_cast<float>(winH), id});
            break;
        }
        case SDL_SENSORUPDATE:
            // Readings from other sensors are ignored. HasMotionSignal turns true with the first
            // reading, not when the sensor opens, as an opened sensor may stay silent.
            if (sensor_ && e.sensor.which == SDL_SensorGetInstanceID(static_cast<SDL_Sensor*>(sensor_))) {
                input_.SetSensor(e.sensor.data);
                sensorReported_ = true;
            }
            break;
        default:
            break;
        }
    }
}

// The window's shape has the last word, and a square counts as portrait. The requested orientation
// is returned only while it agrees with that shape: after a request for landscape, a window of
// 400×800 still reports Portrait.
ScreenOrientation SdlDevice::Orientation() {
    bool portrait = ScreenHeight() >= ScreenWidth();
    if (requested_ != ScreenOrientation::Unknown && IsPortrait(requested_) == portrait) return requested_;
    return portrait ? ScreenOrientation::Portrait : ScreenOrientation::LandscapeLeft;
}

void SdlDevice::RequestOrientation(ScreenOrientation o) {
    if (o == ScreenOrientation::Unknown) return;
    requested_ = o;
    SDL_SetHint(SDL_HINT_ORIENTATIONS,
                IsPortrait(o) ? "Portrait PortraitUpsideDown" : "LandscapeLeft LandscapeRight");
    if (IsPhone()) return; // the phone turns the screen itself
    int w = ScreenWidth(), h = ScreenHeight();
    // A window that already has the wanted shape is left alone; otherwise its sides are swapped,
    // so 400×800 becomes 800×400.
    if (IsPortrait(o) == (h >= w)) return;
    SDL_SetWindowSize(window_, h, w);
    // The turned window stays on its display (a portrait window near the
    // right edge would otherwise reach past it in landscape).
    SDL_Rect usable;
    int display = SDL_GetWindowDisplayIndex(window_);
    // An unknown display index falls back to display 0. Without usable bounds the window stays
    // where the resize left it.
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) != 0) return;
    PixelRect now{};
    SDL_GetWindowPosition(window_, &now.x, &now.y);
    SDL_GetWindowSize(window_, &now.w, &now.h);
    PixelRect kept = KeepOnScreen({usable.x, usable.y, usable.w, usable.h}, now);
    if (kept.x != now.x || kept.y != now.y) SDL_SetWindowPosition(window_, kept.x, kept.y);
}

// Returns false and leaves both rectangles as they were when the display's bounds cannot be read.
bool SdlDevice::Frame(PixelRect& window, PixelRect& display) const {
    SDL_Rect usable;
    int index = SDL_GetWindowDisplayIndex(window_);
    if (SDL_GetDisplayUsableBounds(index < 0 ? 0 : index, &usable) != 0) return false;
    display = {usable.x, usable.y, usable.w, usable.h};
    SDL_GetWindowPosition(window_, &window.x, &window.y);
    SDL_GetWindowSize(window_, &window.w, &window.h);
    return true;
}

// Draws and swaps when the window is visible and something changed, then waits out the rest of the
// frame. The wait also covers minimised and unchanged frames, which no swap would slow down.
void SdlDevice::Render(World& world) {
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    // Kept without ownership: the world has to stay alive for as long as Screenshot may be called.
    lastWorld_ = &world;
    const bool visible = w > 0 && h > 0 && dw > 0 && dh > 0; // not minimised
    if (visible) {
        // Drawable pixels per window unit: a drawable 800 wide in a window 400 wide gives 2, which
        // scales the canvas up to match.
        float dpi = static_cast<float>(dw) / static_cast<float>(w);
        // The renderer draws only what changed; an unchanged frame is not swapped.
        if (renderer_->Render(world, dw, dh, world.CanvasScale() * dpi,
                              static_cast<double>(SDL_GetTicks64()) / 1000.0)) {
            SDL_GL_SwapWindow(window_);
            // Slow work waits until the first frame is on screen, so the window shows something
            // sooner.
            if (renderer_->FramesDrawn() == 1) {
                startup_trace::FirstFrameShown();
                renderer_->FinishStartup();
                OpenAudio();
            }
        }
    }
    if (options_.vsync && options_.paceFrames) {
        // Where the swap does not wait for the display (Xvfb, some drivers),
        // and for frames not drawn at all, keep to about 60 frames a second
        // instead of spinning.
        const std::uint64_t freq = SDL_GetPerformanceFrequency(), now = SDL_GetPerformanceCounter();
        const std::uint64_t frame = freq / 60;
        // lastFrameEnd_ is 0 before the first frame, which therefore never waits. With a counter
        // of 1,000,000,000 a second, a frame is 16,666,666 ticks; if 5,000,000 have passed, the
        // delay is 11 ms, rounded down.
        if (lastFrameEnd_ && now - lastFrameEnd_ < frame) {
            SDL_Delay(static_cast<Uint32>((frame - (now - lastFrameEnd_)) * 1000 / freq));
        }
        // Read again rather than reusing `now`, so the time slept does not count towards the next
        // frame.
        lastFrameEnd_ = SDL_GetPerformanceCounter();
    }
}

// Has the renderer draw the last world again into memory, so the PNG has the drawable's size, not
// the window's. False before the first Render or while the window has no area.
bool SdlDevice::Screenshot(const std::string& pngPath) {
    if (!lastWorld_) return false;
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    if (w <= 0 || h <= 0 || dw <= 0 || dh <= 0) return false;
    float dpi = static_cast<float>(dw) / static_cast<float>(w);
    std::vector<unsigned char> rgba;
    if (!renderer_->Capture(*lastWorld_, dw, dh, lastWorld_->CanvasScale() * dpi,
                            static_cast<double>(SDL_GetTicks64()) / 1000.0, rgba))
        return false;
    std::error_code ec;
    auto parent = std::filesystem::path(pngPath).parent_path();
    // A bare file name has no parent to create. Passing ec keeps a failure here from throwing; the
    // result comes from WritePng.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    return WritePng(pngPath, rgba, dw, dh);
}

void SdlDevice::OpenAudio() {
    // Marked as tried before opening, so a device that fails to open is not tried again with every
    // sound.
    if (audioTried_) return;
    audioTried_ = true;
    audio_->Open();
}

void SdlDevice::PlaySound(const std::string& clip, float volume, float pitch) {
    OpenAudio();
    audio_->Play(clip, volume, pitch);
}

void SdlDevice::OpenUrl(const std::string& url) {
    if (url.empty()) return;
    if (SDL_OpenURL(url.c_str()) != 0)
        Log::Engine(LogLevel::Warning, "cannot open " + url + ": " + SDL_GetError());
}

void SdlDevice::Announce(const std::string& text) {
    // A terminal's screen reader speaks what appears there.
    if (options_.announceToStderr) std::fprintf(stderr, "velkoda says: %s\n", text.c_str());
}

// The flag is what PollEvents goes by to tell typing from keys: while it is on, Space comes only
// as text and S does not jolt.
void SdlDevice::SetTextInput(bool on) {
    textInput_ = on;
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

} // namespace velkoda::gfx
