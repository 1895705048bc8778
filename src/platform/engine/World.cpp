/*
 * Owns the objects of a running game and drives them frame by frame: clock, device events,
 * lifecycle calls, physics steps, updates, routines, destruction, scene change, saving and
 * rendering, in that order. New components pass through pendingAwake_ and then pendingStart_, so
 * each is awake before it starts and has started before it is updated. Destroy and LoadScene only
 * record a request, which Frame carries out after the updates and routines. While building_ is
 * set, lifecycle calls are held back until a scene or copy is whole.
 */
#include "platform/engine/World.h"

#include "platform/engine/Log.h"
#include "platform/engine/Ui.h"

#include <algorithm>
#include <filesystem>

namespace velkoda {

// Sees the keys of the current frame only, without those the keyboard focus used.
bool Input::GetKeyDown(Key k) const {
    return std::find(keysDown_.begin(), keysDown_.end(), k) != keysDown_.end();
}

World::World(WorldOptions options)
    : clock_(options.clock), device_(options.device), dataDir_(std::move(options.dataDir)),
      rng_(options.seed ? options.seed : std::random_device{}()), maxSteps_(options.maxPhysicsStepsPerFrame),
      sceneReady_(std::move(options.sceneReady)) {
    // A clock or device passed in is borrowed and has to outlive the world; one made here belongs
    // to it. A seed of zero asks for a random one, so a repeatable run needs a nonzero seed.
    if (!clock_) {
        ownClock_ = std::make_unique<RealClock>();
        clock_ = ownClock_.get();
    }
    if (!device_) {
        ownDevice_ = std::make_unique<HeadlessDevice>();
        device_ = ownDevice_.get();
    }
    if (!dataDir_.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dataDir_, ec);
        settings_ = std::make_unique<Settings>(dataDir_ + "/settings.json");
    } else {
        settings_ = std::make_unique<Settings>();
    }
    // The first frame measures its delta from this sample.
    lastClock_ = clock_->Now();
    clockStarted_ = true;
}

World::~World() {
    // Routines stop first, while the objects they may refer to still exist.
    scheduler_.StopAll();
    settings_->Save();
    // Components may look at other objects while they go; call OnDestroy
    // while every object still exists, then free them.
    for (auto& o : objects_)
        for (auto& c : o->components_)
            if (c->awoken_) c->OnDestroy();
    objects_.clear();
}

// --- objects ----------------------------------------------------------------

GameObject& World::CreateObject(std::string name, GameObject* parent) {
    // Each object has its own allocation, so references to it stay valid when the vector grows.
    objects_.push_back(std::make_unique<GameObject>(*this, nextId_++, std::move(name)));
    GameObject& o = *objects_.back();
    if (parent) o.SetParent(parent, false);
    return o;
}

namespace {
// Copies an object tree and notes which copy belongs to which original. OnCloned later uses the
// map to redirect pointers, such as a toggle's checkmark, to the copied objects.
struct Cloner {
    World& world;
    CloneMap map;
    std::vector<Component*> made;

    GameObject& Copy(const GameObject& from, GameObject* parent) {
        GameObject& to = world.CreateObject(from.Name(), parent);
        map.Add(&from, &to);
        to.SetTag(from.Tag());
        to.GetTransform().SetLocalPosition(from.GetTransform().LocalPosition());
        to.GetTransform().SetLocalRotation(from.GetTransform().LocalRotation());
        to.GetTransform().SetLocalScale(from.GetTransform().LocalScale());
        // Inactive copies stay inactive; set before components so nothing wakes.
        if (!from.ActiveSelf()) to.SetActive(false);
        for (auto& c : from.Components())
            made.push_back(&to.AddComponentCopy(*c));
        for (GameObject* child : from.Children())
            Copy(*child, &to);
        return to;
    }
};
} // namespace

GameObject& World::Instantiate(const GameObject& original, GameObject* parent) {
    return Instantiate(original, original.GetTransform().Position(), original.GetTransform().Rotation(),
                       parent);
}

GameObject& World::Instantiate(const GameObject& original, Vec3 position, Quat rotation, GameObject* parent) {
    // The earlier value is restored at the end, not simply cleared: a copy made inside a scene
    // builder leaves the flush to LoadSceneNow.
    bool wasBuilding = building_;
    building_ = true; // no lifecycle calls until the copy is whole
    Cloner cl{*this, {}, {}};
    GameObject& root = cl.Copy(original, nullptr);
    // Runs after the whole tree is copied, because a component may point to an object that was
    // copied later than its own.
    for (Component* c : cl.made)
        c->OnCloned(cl.map);
    if (parent) root.SetParent(parent, false);
    root.GetTransform().SetPosition(position);
    root.GetTransform().SetRotation(rotation);
    building_ = wasBuilding;
    if (!building_) FlushLifecycle();
    return root;
}

// Only queues the object, which stays alive and can still be found until ApplyDestroys runs.
// Repeated requests are queued once.
void World::Destroy(GameObject& object) {
    if (object.destroyed_) return;
    if (std::find(pendingDestroy_.begin(), pendingDestroy_.end(), &object) == pendingDestroy_.end())
        pendingDestroy_.push_back(&object);
}

void World::DontDestroyOnLoad(GameObject& object) {
    // UnloadScene looks at the flag of the topmost parent, so the object has to become a root for
    // its own flag to count.
    if (object.parent_) object.SetParent(nullptr, true);
    object.survives_ = true;
}

GameObject* World::Find(std::string_view name) const {
    // The first match in creation order wins; inactive objects are passed over, and without a
    // match the result is null.
    for (auto& o : objects_)
        if (!o->destroyed_ && o->name_ == name && o->ActiveInHierarchy()) return o.get();
    return nullptr;
}

GameObject* World::FindWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (!o->destroyed_ && o->tag_ == tag && o->ActiveInHierarchy()) return o.get();
    return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->destroyed_ && o->tag_ == tag && o->ActiveInHierarchy()) out.push_back(o.get());
    return out;
}

// Unlike the searches by name or tag, this includes inactive objects.
std::vector<GameObject*> World::AllObjects() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->destroyed_) out.push_back(o.get());
    return out;
}

std::vector<GameObject*> World::RootObjects() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->destroyed_ && !o->parent_) out.push_back(o.get());
    return out;
}

// --- lifecycle --------------------------------------------------------------

void World::ComponentAttached(Component& c) {
    pendingAwake_.push_back(&c);
    // Within a frame a new component wakes at once; otherwise it waits for the next flush.
    if (!building_ && inFrame_) FlushLifecycle();
}

void World::FlushLifecycle() {
    // Awake (then OnEnable) for components of active objects, in the order
    // they were added; components of inactive objects wait for activation.
    bool progress = true;
    // Repeats because Awake and OnEnable may attach further components; a pass that wakes nothing
    // ends the loop.
    while (progress) {
        progress = false;
        // The queue is moved out first, so components attached during the pass go into a fresh
        // list and do not disturb the iteration.
        auto batch = std::move(pendingAwake_);
        pendingAwake_.clear();
        std::vector<Component*> keep;
        for (Component* c : batch) {
            GameObject& o = *c->object_;
            if (o.destroyed_) continue;
            if (!o.ActiveInHierarchy()) {
                keep.push_back(c);
                continue;
            }
            c->awoken_ = true;
            c->Awake();
            // The active state is checked again because Awake may have switched the object off.
            if (c->enabled && o.ActiveInHierarchy()) c->OnEnable();
            pendingStart_.push_back(c);
            progress = true;
        }
        // Components still waiting go ahead of those attached during the pass, which keeps the
        // order of adding.
        keep.insert(keep.end(), pendingAwake_.begin(), pendingAwake_.end());
        pendingAwake_ = std::move(keep);
        if (pendingAwake_.empty()) break;
    }
}

void World::RunStarts() {
    // A component that wakes while this batch runs lands in the fresh list and gets its Start at a
    // later call.
    auto batch = std::move(pendingStart_);
    pendingStart_.clear();
    std::vector<Component*> keep;
    for (Component* c : batch) {
        GameObject& o = *c->object_;
        if (o.destroyed_ || c->started_) continue;
        // A disabled component or one on an inactive object stays queued, so its Start comes once
        // it can run.
        if (!o.ActiveInHierarchy() || !c->enabled) {
            keep.push_back(c);
            continue;
        }
        c->started_ = true;
        c->Start();
    }
    keep.insert(keep.end(), pendingStart_.begin(), pendingStart_.end());
    pendingStart_ = std::move(keep);
}

void World::ActiveChanged(GameObject& root, bool nowActive) {
    if (building_) return;
    root.Walk([&](GameObject& o) {
        // Switching a parent on does not reach a child that is itself switched off: the child is
        // still inactive in the hierarchy and gets no OnEnable.
        if (o.ActiveInHierarchy() != nowActive || o.destroyed_) return;
        for (auto& c : o.components_) {
            // Components that are not awake yet are left to the flush below, which calls Awake
            // before OnEnable.
            if (!c->awoken_ || !c->enabled) continue;
            if (nowActive)
                c->OnEnable();
            else
                c->OnDisable();
        }
    });
    // A hidden field must not go on receiving text; SetTextFocus also tells its components and the
    // device.
    if (!nowActive && focused_ && !focused_->ActiveInHierarchy()) SetTextFocus(nullptr);
    if (!nowActive && keyboardFocus_ && !keyboardFocus_->ActiveInHierarchy()) keyboardFocus_ = nullptr;
    if (nowActive) FlushLifecycle();
}

template <class F> void World::ForEachActiveComponent(F&& f) {
    // Objects and components are copied to lists of pointers because f may create more of them;
    // new objects wait for the next pass. Destroy only queues, so the pointers hold, and the state
    // is checked again before each call because an earlier one may have switched the object off.
    std::vector<GameObject*> snapshot;
    snapshot.reserve(objects_.size());
    for (auto& o : objects_)
        snapshot.push_back(o.get());
    for (GameObject* o : snapshot) {
        if (o->destroyed_ || !o->ActiveInHierarchy()) continue;
        std::vector<Component*> comps;
        for (auto& c : o->components_)
            comps.push_back(c.get());
        for (Component* c : comps)
            if (c->enabled && c->started_ && !o->destroyed_ && o->ActiveInHierarchy()) f(*c);
    }
}

void World::ApplyDestroys() {
    // OnDestroy may queue further objects, so batches run until the queue stays empty. Memory is
    // freed once, after the last batch, which keeps the queued pointers valid until then.
    while (!pendingDestroy_.empty()) {
        auto batch = std::move(pendingDestroy_);
        pendingDestroy_.clear();
        for (GameObject* o : batch)
            DestroyNow(*o);
    }
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroyed_; });
}

void World::DestroyNow(GameObject& root) {
    if (root.destroyed_) return;
    // Unlinks the root from its parent, so the parent no longer lists an object about to be freed.
    // Links within the subtree stay for the walk.
    if (root.parent_) std::erase(root.parent_->children_, &root);
    root.parent_ = nullptr;
    root.Walk([&](GameObject& o) {
        if (o.destroyed_) return;
        bool active = o.ActiveInHierarchy();
        for (auto& c : o.components_) {
            if (!c->awoken_) continue;
            if (active && c->enabled) c->OnDisable();
            c->OnDestroy();
        }
        // Routines, physics and the input fields let go of the object here; a pointer kept in one
        // of them would dangle after the caller frees it.
        scheduler_.StopOwnedBy(o.id_);
        if (physics_) physics_->ObjectDestroyed(o);
        if (pressed_ == &o) pressed_ = nullptr;
        if (focused_ == &o) {
            focused_ = nullptr;
            device_->SetTextInput(false);
        }
        if (keyboardFocus_ == &o) keyboardFocus_ = nullptr;
        o.destroyed_ = true;
    });
    // These queues hold plain pointers to components, so the entries have to go before the objects
    // are freed.
    std::erase_if(pendingAwake_, [](Component* c) { return c->object_->destroyed_; });
    std::erase_if(pendingStart_, [](Component* c) { return c->object_->destroyed_; });
}

// --- scenes -----------------------------------------------------------------

void World::RegisterScene(std::string name, SceneBuilder build) {
    // Registering a name again replaces its earlier builder.
    scenes_[std::move(name)] = std::move(build);
}

void World::ReportWiring(std::string problem) {
    Log::Engine(LogLevel::Error, "scene " + problem);
    wiringProblems_.push_back(std::move(problem));
}

// Records every request, but only a registered scene becomes pending. Of two valid requests in one
// frame the later one is loaded.
void World::LoadScene(std::string name) {
    sceneRequests_.push_back(name);
    if (!scenes_.contains(name)) {
        unknownScenes_.push_back(name);
        Log::Engine(LogLevel::Warning,
                    "scene \"" + name + "\" is not registered; staying in \"" + activeScene_ + "\"");
        return;
    }
    pendingScene_ = std::move(name);
}

// The callback's answer is ignored here; Frame asks again before it loads the scene.
void World::PrepareScene(const std::string& name) {
    if (sceneReady_) sceneReady_(name);
}

void World::UnloadScene() {
    // Objects that survive scene changes keep their whole hierarchy.
    for (auto& o : objects_) {
        GameObject* top = o.get();
        while (top->parent_)
            top = top->parent_;
        // Only roots are destroyed directly, since DestroyNow takes their children along.
        if (!top->survives_ && !o->parent_) DestroyNow(*o);
    }
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroyed_; });
    if (physics_) physics_->SceneUnloaded();
    sceneKeys_.clear();
}

// Switches at once, without asking the readiness callback. An unknown name leaves the current
// scene running.
void World::LoadSceneNow(const std::string& name) {
    auto it = scenes_.find(name);
    if (it == scenes_.end()) {
        LoadScene(name); // records and logs it
        return;
    }
    UnloadScene();
    activeScene_ = name;
    // The builder can create and connect objects in any order, because Awake runs only in the
    // flush after it returns.
    building_ = true;
    it->second(*this);
    building_ = false;
    FlushLifecycle();
}

// --- frame ------------------------------------------------------------------

void World::SampleClock() {
    Micros now = clock_->Now();
    // A clock that steps back counts as no time passed.
    Micros dt = std::max<Micros>(0, now - lastClock_);
    lastClock_ = now;
    constexpr Micros kMaxGameDelta = 250'000; // a stall does not become a jump of the game
    time_.unscaledDelta = dt;
    time_.unscaled += dt;
    time_.timeScale = timeScale_;
    // Only game time is capped: after a stall of one second at scale 1, unscaled grows by
    // 1,000,000 and scaled by 250,000. Adding 0.5 rounds to the nearest microsecond, so 16,667 at
    // scale 0.5 gives 8,334.
    time_.scaledDelta =
        static_cast<Micros>(static_cast<double>(std::min(dt, kMaxGameDelta)) * timeScale_ + 0.5);
    time_.scaled += time_.scaledDelta;
    time_.frameCount++;
}

void World::FixedSteps() {
    // Game time is collected here and spent in whole steps, and the rest carries over. With a 20
    // ms step, a 50 ms frame runs two steps and keeps 10 ms.
    physicsAccumulator_ += time_.scaledDelta;
    int steps = 0;
    while (physicsAccumulator_ >= kFixedStep) {
        if (steps == maxSteps_) {
            // At the step limit the remaining time is dropped, so one slow frame does not load the
            // following ones with extra physics work.
            physicsAccumulator_ = 0;
            break;
        }
        ForEachActiveComponent([](Component& c) { c.FixedUpdate(); });
        if (physics_) physics_->Step(*this);
        physicsAccumulator_ -= kFixedStep;
        physicsTime_ += kFixedStep;
        ++steps;
        // Objects made during this step are awake before the next one begins.
        FlushLifecycle();
    }
}

void World::Frame() {
    inFrame_ = true;
    SampleClock();
    for (auto& hook : frameStartHooks_)
        hook();
    HandleDeviceEvents();
    FlushLifecycle();
    RunStarts();
    FixedSteps();
    // Components that woke during the physics steps get their Start here, since Update reaches
    // started components only.
    RunStarts();
    ForEachActiveComponent([](Component& c) { c.Update(); });
    scheduler_.ResumeDue();
    ForEachActiveComponent([](Component& c) { c.EndOfFrame(); });
    scheduler_.ResumeEndOfFrame();
    // The list is moved out before it runs, so work queued by this work waits for the next frame.
    auto work = std::move(endOfFrameWork_);
    endOfFrameWork_.clear();
    for (auto& w : work)
        w();
    ApplyDestroys();
    // While the callback says no, the request stays pending and is tried again each frame.
    if (pendingScene_ && (!sceneReady_ || sceneReady_(*pendingScene_))) {
        // The request is cleared before loading, so a LoadScene call made by the new scene's
        // builder or an Awake is kept for a later frame.
        std::string next = std::move(*pendingScene_);
        pendingScene_.reset();
        // With inFrame_ off, a component attached in an Awake of the new scene waits for the next
        // pass of the flush instead of waking inside that call.
        inFrame_ = false;
        LoadSceneNow(next);
        inFrame_ = true;
    }
    // Changes made during the frame, including those of a newly loaded scene, are written
    // together. A failed write leaves the store dirty and is tried again next frame.
    if (settings_->Dirty()) settings_->Save();
    if (device_->ListsControls()) PublishControls();
    device_->Render(*this);
    inFrame_ = false;
}

void World::Advance(double seconds, double frameSeconds) {
    auto* manual = dynamic_cast<ManualClock*>(clock_);
    if (!manual) {
        Log::Engine(LogLevel::Error, "World::Advance needs a manual clock");
        return;
    }
    Micros left = SecondsToMicros(seconds);
    // A frame lasts at least one microsecond, so the loop also ends when frameSeconds is 0.
    const Micros frame = std::max<Micros>(1, SecondsToMicros(frameSeconds));
    while (left > 0 && !quitRequested_) {
        // The last frame is shortened to fit: 0.05 seconds in frames of 0.02 runs 20, 20 and 10
        // ms.
        Micros step = std::min(frame, left);
        manual->AdvanceBy(step);
        left -= step;
        Frame();
    }
}

RoutineHandle World::StartRoutine(Routine routine, GameObject* owner) {
    // Without an owner the id is 0, so destroying an object does not stop the routine and it
    // carries on through scene changes.
    return scheduler_.Start(std::move(routine), owner ? owner->id_ : 0);
}

// --- input ------------------------------------------------------------------

void World::HandleDeviceEvents() {
    DeviceEvents ev;
    device_->PollEvents(ev);
    // Injected keys and the jolt below last for one frame and take the same path as real input.
    ev.keysDown.insert(ev.keysDown.end(), injectedKeys_.begin(), injectedKeys_.end());
    injectedKeys_.clear();
    input_.acceleration_ = device_->Acceleration() + injectedJolt_;
    injectedJolt_ = {};
    if (ev.quit) quitRequested_ = true;
    if (ev.focus) {
        bool f = *ev.focus;
        ForEachActiveComponent([f](Component& c) { c.OnApplicationFocus(f); });
    }
    for (const PointerEvent& p : ev.pointers)
        RoutePointer(p);
    // Presses arrive as ids, so one for an object that is gone or inactive finds nothing and is
    // dropped.
    for (std::uint64_t id : ev.pressed)
        for (GameObject* o : AllObjects())
            if (o->id_ == id && o->ActiveInHierarchy()) PressControl(*o);
    // The keys the keyboard focus used go no further.
    std::vector<Key> keys;
    for (Key k : ev.keysDown)
        if (!RouteFocusKey(k)) keys.push_back(k);
    input_.keysDown_ = keys;
    // Text comes after the pointers, so a tap that focuses a field and text typed in the same
    // frame reach that field.
    RouteTextInput(ev.text, keys);
}

// Gives pixels per canvas unit. The smaller ratio is taken so that the reference area fits: 1080
// by 2340 pixels gives min(2, 2.4375) = 2, a canvas of 540 by 1170.
float World::CanvasScale() const {
    float w = static_cast<float>(device_->ScreenWidth()), h = static_cast<float>(device_->ScreenHeight());
    // Without a screen size, 1 keeps the divisions by this value valid.
    if (w <= 0 || h <= 0) return 1;
    bool portrait = h >= w;
    float refW = portrait ? 540.0f : 960.0f, refH = portrait ? 960.0f : 540.0f;
    return std::min(w / refW, h / refH);
}
void World::SetNavigationStep(int depth, const std::string& screen) {
    // The device hears only of changes, so callers may repeat the same step freely.
    if (depth == navigationDepth_ && screen == navigationScreen_) return;
    navigationDepth_ = depth;
    navigationScreen_ = screen;
    device_->SetNavigationDepth(depth, screen);
}

SafeInsets World::CanvasSafeArea() const {
    const SafeInsets px = device_->SafeArea();
    const float s = CanvasScale();
    // Converts pixels to canvas units and treats a negative inset as none: 90 pixels at scale 2
    // are 45 units.
    auto units = [s](float v) { return v > 0 ? v / s : 0.0f; };
    return {units(px.top), units(px.right), units(px.bottom), units(px.left)};
}
float World::CanvasWidth() const {
    return static_cast<float>(device_->ScreenWidth()) / CanvasScale();
}
float World::CanvasHeight() const {
    return static_cast<float>(device_->ScreenHeight()) / CanvasScale();
}

namespace {
bool Blocks(const GameObject& o) {
    for (auto& c : o.Components())
        if (c->enabled && (c->BlocksPointer() || c->HandlesPointer())) return true;
    return false;
}
// Climbs to the nearest object that handles pointers, so a press on a picture inside a button
// reaches the button.
GameObject* HandlerFor(GameObject* o) {
    for (; o; o = o->Parent())
        for (auto& c : o->Components())
            if (c->enabled && c->HandlesPointer()) return o;
    return nullptr;
}
} // namespace

GameObject* World::PointerTargetAt(float x, float y) {
    // Draw order: roots in creation order, each depth first; the last hit
    // object is the one on top.
    GameObject* top = nullptr;
    std::function<void(GameObject&)> visit = [&](GameObject& o) {
        if (!o.ActiveInHierarchy()) return;
        // Children are visited even when the point lies outside their parent's rectangle, so one
        // that sticks out can still be hit.
        if (auto* r = o.GetComponent<UiRect>(); r && Blocks(o) && r->ScreenRect().Contains(x, y)) top = &o;
        for (GameObject* c : o.Children())
            visit(*c);
    };
    for (GameObject* root : RootObjects())
        visit(*root);
    // If nothing at or above the topmost object handles pointers, the result is null: a blocking
    // panel keeps the press from what lies beneath it.
    return top ? HandlerFor(top) : nullptr;
}

void World::RoutePointer(const PointerEvent& e) {
    float s = CanvasScale();
    PointerData p{e.x / s, e.y / s, e.id};
    auto send = [&](GameObject* o, auto method) {
        if (!o) return;
        // The components are copied because a handler may attach more to the object while the loop
        // runs.
        std::vector<Component*> comps;
        for (auto& c : o->components_)
            comps.push_back(c.get());
        for (Component* c : comps)
            if (c->enabled && c->HandlesPointer() && !o->destroyed_) (c->*method)(p);
    };
    switch (e.type) {
    case PointerEvent::Type::Down: {
        GameObject* target = PointerTargetAt(p.x, p.y);
        // Stays null unless the target accepts text, so pressing anywhere else takes the focus
        // from a field.
        GameObject* newFocus = nullptr;
        if (target)
            for (auto& c : target->components_)
                if (c->enabled && c->AcceptsText()) newFocus = target;
        SetTextFocus(newFocus);
        // A finger or the mouse: the ring goes; Tab goes on from what was pressed.
        focusRingShown_ = false;
        keyboardFocus_ = target;
        pressed_ = target;
        pressedId_ = target ? target->id_ : 0;
        send(target, &Component::OnPointerDown);
        break;
    }
    case PointerEvent::Type::Move:
        // Drags go to the object that was pressed, even after the pointer has left it; this lets a
        // slider follow beyond its edge.
        if (pressed_) send(pressed_, &Component::OnPointerDrag);
        break;
    case PointerEvent::Type::Up: {
        GameObject* was = pressed_;
        pressed_ = nullptr;
        if (!was) break;
        send(was, &Component::OnPointerUp);
        // A click needs the release over the same target, so sliding off cancels it. The target is
        // looked up after OnPointerUp, so a handler that hides the object cancels the click too.
        if (!was->destroyed_ && PointerTargetAt(p.x, p.y) == was) send(was, &Component::OnPointerClick);
        break;
    }
    }
}

void World::SetTextFocus(GameObject* field) {
    if (field == focused_) return;
    // The old field loses the focus before the new one gains it, and the device switches its text
    // input last.
    if (focused_)
        for (auto& c : focused_->components_)
            c->OnFocus(false);
    focused_ = field;
    if (focused_)
        for (auto& c : focused_->components_)
            c->OnFocus(true);
    device_->SetTextInput(focused_ != nullptr);
}

void World::RouteTextInput(const std::string& text, const std::vector<Key>& keys) {
    if (!focused_ || focused_->destroyed_) return;
    for (auto& c : focused_->components_) {
        if (!c->AcceptsText()) continue;
        // Text goes in before the keys, so when both arrive in one frame, Enter submits the text
        // including what was just typed.
        if (!text.empty()) c->OnText(text);
        for (Key k : keys)
            c->OnKey(static_cast<int>(k));
    }
}

// Takes canvas units and converts them to pixels because RoutePointer divides again: at scale 2,
// 100 is sent as 200 and arrives as 100. Press and release follow each other with no frame in
// between.
void World::Tap(float x, float y) {
    float s = CanvasScale();
    RoutePointer({PointerEvent::Type::Down, x * s, y * s, 0});
    RoutePointer({PointerEvent::Type::Up, x * s, y * s, 0});
}

} // namespace velkoda
