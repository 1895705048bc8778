#pragma once
// Animation state machines: named bool and int parameters, states that play
// clips, and transitions on parameter conditions. A clip moves transforms of
// the animated object and its children, switches objects on and off, and can
// call a function each frame (the recorded dice throws use that). Re-enabling
// the animated object starts the machine afresh from its entry state.
#include "platform/engine/GameObject.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velkoda {

struct AnimationTrack {
    enum class Property { LocalPosition, LocalScale, LocalRotation, Active, UiAlpha };
    std::string target; // child name below the animated object; empty = the object itself
    Property property = Property::LocalPosition;
    struct Key {
        float time = 0;
        Vec3 vec{};
        Quat rot{};
        float scalar = 0; // Active: > 0.5 is on; UiAlpha: the alpha
    };
    std::vector<Key> keys;
};

struct AnimationClip {
    std::string name;
    float length = 0;
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    // Called every frame while the clip plays, with the clip time.
    std::function<void(GameObject& animated, float time)> custom;
};

struct AnimatorCondition {
    enum class Op { IsTrue, IsFalse, Equals, NotEquals, Greater, Less };
    std::string parameter;
    Op op = Op::IsTrue;
    int value = 0;
};

struct AnimatorTransition {
    std::string from; // empty = from any state
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool afterClipEnds = false; // also wait for the source clip to finish
};

struct AnimatorController {
    std::string entry;
    std::map<std::string, AnimationClip> states; // state name → its clip
    std::vector<AnimatorTransition> transitions; // tried in order
    std::map<std::string, int> intDefaults;
    std::map<std::string, bool> boolDefaults;
};

class Animator : public Behaviour<Animator> {
  public:
    std::shared_ptr<const AnimatorController> controller;
    // With reduced motion (World::ReducedMotion) a fade or zoom of a UI
    // object is over within this time; what shows when stays as it was.
    static constexpr float kReducedMotionSeconds = 0.05f;
    // Runs on real time, so it keeps moving while the game stands (menus
    // over a paused table).
    bool unscaledTime = false;

    void SetBool(const std::string& name, bool v) { bools_[name] = v; }
    void SetInteger(const std::string& name, int v) { ints_[name] = v; }
    bool GetBool(const std::string& name) const;
    int GetInteger(const std::string& name) const;
    const std::string& CurrentState() const { return state_; }
    float StateTime() const { return time_; }

    void OnEnable() override;
    void Update() override;
    // Evaluates the current clip at the current time (also used right after
    // entering a state, so the first frame shows the clip's start).
    void Apply();

  private:
    bool Holds(const AnimatorCondition& c) const;
    void Enter(const std::string& state);
    std::map<std::string, bool> bools_;
    std::map<std::string, int> ints_;
    std::string state_;
    float time_ = 0;
    bool paramsInitialised_ = false;
};

} // namespace velkoda
