#pragma once
// The world: scenes, objects, the frame loop, time, routines and the
// services components reach through it (stored settings, the app data
// folder, the random source, the device, input). The frame order is written
// down in docs/frame-order.md; keep the two in step.
#include "platform/engine/Device.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scheduler.h"
#include "platform/engine/Settings.h"
#include "platform/engine/Time.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velkoda {

class World;

// This frame's input, sampled once at the start of the frame.
class Input {
  public:
    bool GetKeyDown(Key k) const;
    Vec3 Acceleration() const { return acceleration_; }

  private:
    friend class World;
    std::vector<Key> keysDown_;
    Vec3 acceleration_{0, 0, -1};
};

// The physics of a world, plugged in by the physics glue. The world calls
// Step once per fixed step of game time, after FixedUpdate.
class PhysicsSystem {
  public:
    virtual ~PhysicsSystem() = default;
    virtual void Step(World& world) = 0;
    virtual void ObjectDestroyed(GameObject& /*object*/) {}
    virtual void SceneUnloaded() {}
};

using SceneBuilder = std::function<void(World&)>;

struct WorldOptions {
    Clock* clock = nullptr;          // real clock when null
    Device* device = nullptr;        // a headless device when null
    std::string dataDir{};           // app data folder; empty = settings in memory only
    std::uint32_t seed = 0;          // 0 = a random seed
    int maxPhysicsStepsPerFrame = 8; // a slow frame catches up by at most this many steps
    // Whether the assets a scene shows are here yet (asking also sends for
    // them). A scene load waits for it, the current scene running on; null:
    // everything is always here (the desktop, tests).
    std::function<bool(const std::string& scene)> sceneReady;
};

class World {
  public:
    static constexpr Micros kFixedStep = 20'000; // 0.02 s of game time

    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- objects --------------------------------------------------------
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    // A copy of `original` and its hierarchy, with copies of every component.
    GameObject& Instantiate(const GameObject& original, Vec3 position, Quat rotation,
                            GameObject* parent = nullptr);
    GameObject& Instantiate(const GameObject& original, GameObject* parent = nullptr);
    // Destroyed at the end of the frame, with its children.
    void Destroy(GameObject& object);
    // Kept, with its children, across scene loads. Only root objects survive;
    // a child is detached to the root first.
    void DontDestroyOnLoad(GameObject& object);

    // Finds look at active objects only, in creation order (oldest first).
    GameObject* Find(std::string_view name) const;
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    template <class T> T* FindObjectOfType() const {
        for (auto& o : objects_)
            if (!o->destroyed_ && o->ActiveInHierarchy())
                if (auto* c = o->GetComponent<T>()) return c;
        return nullptr;
    }
    // Every object, active or not, in creation order.
    std::vector<GameObject*> AllObjects() const;
    std::vector<GameObject*> RootObjects() const;

    // --- scenes ---------------------------------------------------------
    void RegisterScene(std::string name, SceneBuilder build);
    bool HasScene(const std::string& name) const { return scenes_.contains(name); }
    // Loaded at the end of the frame, or of the first frame after its
    // assets are in (WorldOptions::sceneReady). An unknown name is recorded,
    // logged and otherwise ignored.
    void LoadScene(std::string name);
    // Sends for what `name` shows ahead of loading it (a scene the player is
    // on the way to); nothing where everything is here.
    void PrepareScene(const std::string& name);
    // A scene load waits for its assets.
    bool SceneWaiting() const { return pendingScene_.has_value(); }
    // Loads a scene right now (start-up, tests); not from inside a frame.
    void LoadSceneNow(const std::string& name);
    const std::string& ActiveSceneName() const { return activeScene_; }
    // Every scene name requested, in order, known or not.
    const std::vector<std::string>& SceneRequests() const { return sceneRequests_; }
    const std::vector<std::string>& UnknownSceneRequests() const { return unknownScenes_; }

    // --- frames and time --------------------------------------------------
    void Frame();
    // Manual clock only: runs frames of `frameSeconds` until `seconds` passed.
    void Advance(double seconds, double frameSeconds = 1.0 / 60.0);
    const FrameTime& Time() const { return time_; }
    // Freezes the main thread for `seconds` of real time, through the clock.
    void BlockMainThread(double seconds) { clock_->Sleep(SecondsToMicros(seconds)); }
    void SetTimeScale(double s) { timeScale_ = s < 0 ? 0 : s; }
    double TimeScale() const { return timeScale_; }

    // --- routines -------------------------------------------------------
    RoutineHandle StartRoutine(Routine routine, GameObject* owner = nullptr);
    void StopRoutine(const RoutineHandle& h) { scheduler_.Stop(h); }
    Scheduler& Routines() { return scheduler_; }

    // Runs at the start of every frame, before device events are handed out
    // (network completions come in here).
    void AddFrameStartHook(std::function<void()> hook) { frameStartHooks_.push_back(std::move(hook)); }
    // One-shot work at the end of this frame, after the end-of-frame routines.
    void AtEndOfFrame(std::function<void()> work) { endOfFrameWork_.push_back(std::move(work)); }

    // --- services -------------------------------------------------------
    Settings& Prefs() { return *settings_; }
    const std::string& DataDir() const { return dataDir_; }
    // The app data folder path followed by `name`, which begins with "/".
    std::string DataPath(std::string_view name) const { return dataDir_ + std::string(name); }
    Random& Rng() { return rng_; }
    Device& GetDevice() { return *device_; }
    const Input& GetInput() const { return input_; }
    void SetPhysics(std::unique_ptr<PhysicsSystem> p) { physics_ = std::move(p); }
    PhysicsSystem* Physics() { return physics_.get(); }

    void Quit() { quitRequested_ = true; }
    // Tells the device which step of the back navigation shows (see
    // Device::SetNavigationDepth), once for each change: a screen may say so
    // every frame.
    void SetNavigationStep(int depth, const std::string& screen);
    bool QuitRequested() const { return quitRequested_; }

    // Fields the scenes left unset that a component needs ("scene: object:
    // Component.field"), in the order they were found (Component::CheckWiring).
    void ReportWiring(std::string problem);
    const std::vector<std::string>& WiringProblems() const { return wiringProblems_; }

    // UI canvas: the logical screen is 540 units wide in portrait (scaled to
    // fit the window); pointer events arrive here in canvas units.
    float CanvasWidth() const;
    float CanvasHeight() const;
    float CanvasScale() const; // window pixels per canvas unit
    // The device's safe area in canvas units: what a notch, rounded corners
    // or a home bar cover at each edge. UI laid out on the screen keeps inside.
    SafeInsets CanvasSafeArea() const;
    // The object a pointer press would reach at a canvas point, if any.
    GameObject* PointerTargetAt(float x, float y);
    // Routes a press and release at a canvas point, as a tap would.
    void Tap(float x, float y);
    // Typed text for the focused input field, delivered now.
    void TypeText(const std::string& utf8) { RouteTextInput(utf8, {}); }
    // Input for the next frame from a script, whatever the device: a key that
    // goes down, and a one-frame jolt added to the acceleration signal.
    void InjectKey(Key k) { injectedKeys_.push_back(k); }
    void InjectJolt(Vec3 j) { injectedJolt_ += j; }

    // --- keyboard play and the screen reader (WorldFocus.cpp) -------------
    // The screen's stops for Tab, in reading order (rows from the top, left
    // to right in a row): active, usable, listed controls a tap reaches.
    std::vector<GameObject*> FocusOrder();
    // The control Tab last moved to; the ring shows it until a pointer press.
    GameObject* KeyboardFocus() const { return keyboardFocus_; }
    bool FocusRingShown() const { return keyboardFocus_ && focusRingShown_; }
    // Tab (+1) and Shift+Tab (-1): the next or previous stop, round the end.
    void MoveKeyboardFocus(int step);
    // What Enter (or Space) does on a control: a button is clicked, a toggle
    // switched, a text field given the keyboard.
    void PressControl(GameObject& control);
    // Says `text` to a player who cannot see the screen (through the device).
    void Announce(const std::string& text) { device_->Announce(text); }
    // A key this scene's components use themselves (Space throws on a
    // table): the keyboard focus leaves it alone until the next scene.
    void KeepKeyForScene(Key k) { sceneKeys_.push_back(k); }
    bool ReducedMotion() const { return device_->PrefersReducedMotion(); }

  private:
    friend class GameObject;
    void SampleClock();
    void HandleDeviceEvents();
    void RouteTextInput(const std::string& text, const std::vector<Key>& keys);
    void RoutePointer(const PointerEvent& e);
    void SetTextFocus(GameObject* field);
    // Tab, Enter, Space and the arrows for the keyboard focus; true when the key was used.
    bool RouteFocusKey(Key k);
    void PublishControls();
    void FlushLifecycle();
    void RunStarts();
    void FixedSteps();
    void ApplyDestroys();
    void UnloadScene();
    void DestroyNow(GameObject& o);
    void ComponentAttached(Component& c);
    void ActiveChanged(GameObject& root, bool nowActive);
    template <class F> void ForEachActiveComponent(F&& f);

    std::unique_ptr<Clock> ownClock_;
    Clock* clock_;
    std::unique_ptr<Device> ownDevice_;
    Device* device_;
    std::string dataDir_;
    std::unique_ptr<Settings> settings_;
    Random rng_;
    Input input_;
    std::unique_ptr<PhysicsSystem> physics_;
    int maxSteps_;

    FrameTime time_;
    double timeScale_ = 1.0;
    Micros lastClock_ = 0;
    bool clockStarted_ = false;
    Micros physicsAccumulator_ = 0;
    Micros physicsTime_ = 0;

    Scheduler scheduler_{time_};
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::uint64_t nextId_ = 1;
    std::vector<Component*> pendingAwake_;
    std::vector<Component*> pendingStart_;
    std::vector<GameObject*> pendingDestroy_;

    std::map<std::string, SceneBuilder> scenes_;
    std::string activeScene_;
    std::optional<std::string> pendingScene_;
    std::function<bool(const std::string&)> sceneReady_;
    std::vector<std::string> sceneRequests_;
    std::vector<std::string> unknownScenes_;

    std::vector<std::function<void()>> frameStartHooks_;
    std::vector<std::function<void()>> endOfFrameWork_;
    std::vector<std::string> wiringProblems_;
    bool quitRequested_ = false;
    int navigationDepth_ = -1;
    std::string navigationScreen_;
    bool inFrame_ = false;
    bool building_ = false; // a scene or a copy is being put together

    std::vector<Key> injectedKeys_;
    Vec3 injectedJolt_{};

    // Pointer routing state.
    GameObject* pressed_ = nullptr;
    std::uint64_t pressedId_ = 0;
    GameObject* focused_ = nullptr; // the input field receiving text

    // Keyboard play and the screen reader's list.
    GameObject* keyboardFocus_ = nullptr;
    bool focusRingShown_ = false;
    std::vector<Key> sceneKeys_;
    std::vector<AccessibleControl> publishedControls_;
    bool controlsPublished_ = false;
};

} // namespace velkoda
