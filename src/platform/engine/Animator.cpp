/*
 * Runs a state machine whose states play keyframed clips. Enabling seeds the parameters and enters
 * the entry state; after that each Update either takes one transition or moves the clip time on,
 * and both ways end in Apply, which poses the target objects from the current state and time.
 * Conditions read the same parameter maps that the setters fill, so a changed parameter takes
 * effect at the next Update. Without a controller nothing runs.
 */
#include "platform/engine/Animator.h"

#include "platform/engine/Ui.h"
#include "platform/engine/World.h"

#include <algorithm>
#include <cmath>

namespace velkoda {

bool Animator::GetBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

int Animator::GetInteger(const std::string& name) const {
    auto it = ints_.find(name);
    return it == ints_.end() ? 0 : it->second;
}

void Animator::OnEnable() {
    if (!controller) return;
    // Seeded once, so parameters keep their values when the object is enabled again; try_emplace
    // also spares a value set before the first enabling.
    if (!paramsInitialised_) {
        for (auto& [k, v] : controller->intDefaults)
            ints_.try_emplace(k, v);
        for (auto& [k, v] : controller->boolDefaults)
            bools_.try_emplace(k, v);
        paramsInitialised_ = true;
    }
    Enter(controller->entry);
}

void Animator::Enter(const std::string& state) {
    state_ = state;
    time_ = 0;
    Apply();
}

bool Animator::Holds(const AnimatorCondition& c) const {
    switch (c.op) {
    case AnimatorCondition::Op::IsTrue:
        return GetBool(c.parameter);
    case AnimatorCondition::Op::IsFalse:
        return !GetBool(c.parameter);
    case AnimatorCondition::Op::Equals:
        return GetInteger(c.parameter) == c.value;
    case AnimatorCondition::Op::NotEquals:
        return GetInteger(c.parameter) != c.value;
    case AnimatorCondition::Op::Greater:
        return GetInteger(c.parameter) > c.value;
    case AnimatorCondition::Op::Less:
        return GetInteger(c.parameter) < c.value;
    }
    return false;
}

void Animator::Update() {
    if (!controller) return;
    if (state_.empty()) Enter(controller->entry);
    auto clipIt = controller->states.find(state_);
    float length = clipIt != controller->states.end() ? clipIt->second.length : 0;
    // A looping clip is never done, while a state without a clip is done at once, so waiting
    // transitions can still leave it.
    bool clipDone = clipIt == controller->states.end() || (!clipIt->second.loop && time_ >= length);
    // The first match wins and ends this Update, so list order is priority and the new clip stays
    // at time 0 until the next one.
    for (const auto& t : controller->transitions) {
        if (!t.from.empty() && t.from != state_) continue;
        if (t.to == state_ && t.from.empty()) continue; // any-state does not re-enter itself
        if (t.afterClipEnds && !clipDone) continue;
        // An empty condition list counts as met.
        if (std::all_of(t.conditions.begin(), t.conditions.end(), [&](auto& c) { return Holds(c); })) {
            Enter(t.to);
            return;
        }
    }
    // Advancing after the checks lets the end pose show first: with length 0.5, a time going from
    // 0.49 to 0.51 is posed at 0.5, and the next Update sees the clip as done.
    time_ += unscaledTime ? GetWorld().Time().UnscaledDeltaTime() : GetWorld().Time().DeltaTime();
    Apply();
}

namespace {
// With `quickest` > 0 each change between two keys is over after at most
// that many seconds (the player asked for less motion): a fade still starts
// when it did and lands on the same value, only sooner.
template <class T, class F>
T Sample(const std::vector<AnimationTrack::Key>& keys, float t, F value, T (*lerp)(T, T, float),
         float quickest = 0) {
    // Needs at least one key, sorted by time; outside their range the nearest end key holds.
    if (t <= keys.front().time) return value(keys.front());
    if (t >= keys.back().time) return value(keys.back());
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].time) {
            const auto& a = keys[i - 1];
            const auto& b = keys[i];
            float span = b.time - a.time;
            if (quickest > 0) span = std::min(span, quickest);
            // Keys at 1.0 and 1.4 with `quickest` 0.05: at t = 1.02, u is 0.02 / 0.05 = 0.4, and
            // from 1.05 on it stays 1.
            float u = span > 0 ? std::min(1.0f, (t - a.time) / span) : 1;
            return lerp(value(a), value(b), u);
        }
    }
    return value(keys.back());
}
Vec3 LerpVec(Vec3 a, Vec3 b, float u) {
    return Lerp(a, b, u);
}
Quat LerpQuat(Quat a, Quat b, float u) {
    return Slerp(a, b, u);
}
float LerpFloat(float a, float b, float u) {
    return a + (b - a) * u;
}
// Holds the earlier key's value until the next key is reached, so switches never blend.
float StepFloat(float a, float b, float u) {
    return u >= 1 ? b : a;
}
} // namespace

void Animator::Apply() {
    if (!controller) return;
    auto it = controller->states.find(state_);
    if (it == controller->states.end()) return;
    const AnimationClip& clip = it->second;
    float t = time_;
    // A 2 second loop at time 5 samples at 1; the length test keeps fmod from dividing by zero,
    // which would give NaN.
    if (clip.loop && clip.length > 0)
        t = std::fmod(t, clip.length);
    else
        t = std::min(t, clip.length);
    // Handed only to the scale and alpha tracks; positions, rotations and switches keep their
    // timing.
    const float quick = GetWorld().ReducedMotion() ? kReducedMotionSeconds : 0;
    for (const auto& track : clip.tracks) {
        if (track.keys.empty()) continue;
        GameObject* target = track.target.empty() ? &Object() : Object().FindChild(track.target);
        if (!target) continue;
        switch (track.property) {
        case AnimationTrack::Property::LocalPosition:
            target->GetTransform().SetLocalPosition(Sample<Vec3>(
                track.keys, t, [](auto& k) { return k.vec; }, &LerpVec));
            break;
        case AnimationTrack::Property::LocalScale:
            target->GetTransform().SetLocalScale(Sample<Vec3>(
                track.keys, t, [](auto& k) { return k.vec; }, &LerpVec, quick));
            break;
        case AnimationTrack::Property::LocalRotation:
            target->GetTransform().SetLocalRotation(Sample<Quat>(
                track.keys, t, [](auto& k) { return k.rot; }, &LerpQuat));
            break;
        case AnimationTrack::Property::Active:
            target->SetActive(Sample<float>(
                                  track.keys, t, [](auto& k) { return k.scalar; }, &StepFloat) > 0.5f);
            break;
        case AnimationTrack::Property::UiAlpha:
            if (auto* r = target->GetComponent<UiRect>())
                r->alpha = Sample<float>(
                    track.keys, t, [](auto& k) { return k.scalar; }, &LerpFloat, quick);
            break;
        }
    }
    // Runs after the tracks, so it can override their pose, and gets the wrapped or clamped time
    // rather than `time_`.
    if (clip.custom) clip.custom(Object(), t);
}

} // namespace velkoda
