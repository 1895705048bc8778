#include "app/WebProbe.h"

#include "platform/engine/Rigidbody.h"
#include "platform/engine/Scene3D.h"
#include "platform/engine/Ui.h"
#include "platform/engine/World.h"
#include "platform/video/VideoPlayer.h"
#include "table/ReturnGreatestValue.h"

#include <nlohmann/json.hpp>

#include <set>
#include <string>

namespace velkoda {

namespace {

World* g_world = nullptr;

nlohmann::json Controls(World& w) {
    nlohmann::json list = nlohmann::json::array();
    const float s = w.CanvasScale();
    for (GameObject* o : w.AllObjects()) {
        if (!o->ActiveInHierarchy()) continue;
        auto* rect = o->GetComponent<UiRect>();
        if (!rect) continue;
        const bool control = o->GetComponent<Button>() || o->GetComponent<Toggle>() ||
                             o->GetComponent<InputField>() || o->GetComponent<Slider>();
        if (!control) continue;
        Rect r = rect->ScreenRect();
        // Tappable: a tap at its centre reaches it (nothing on top takes it).
        const bool tappable = w.PointerTargetAt(r.CenterX(), r.CenterY()) == o;
        list.push_back({{"name", o->Name()},
                        {"x", r.x * s},
                        {"y", r.y * s},
                        {"w", r.w * s},
                        {"h", r.h * s},
                        {"tappable", tappable}});
    }
    return list;
}

nlohmann::json Dice(World& w) {
    nlohmann::json list = nlohmann::json::array();
    Camera* cam = Camera::Main(w);
    for (int i = 1; i <= 6; ++i) {
        GameObject* die = w.Find("Dice " + std::to_string(i));
        if (!die) continue;
        auto* body = die->GetComponent<Rigidbody>();
        auto* faces = die->GetComponent<ReturnGreatestValue>();
        const Vec3 at = die->GetTransform().Position();
        const Quat turn = die->GetTransform().Rotation();
        nlohmann::json d = {{"name", die->Name()},
                            {"atRest", body && body->IsSleeping()},
                            {"face", faces ? faces->CheckGreater() : -1},
                            {"pos", {at.x, at.y, at.z}},
                            {"rot", {turn.x, turn.y, turn.z, turn.w}}};
        // Seen from the top view (orthographic): where its centre is drawn,
        // in CSS pixels, so a test can look at the picture there.
        if (cam && cam->orthographic) {
            const Transform& ct = cam->GetTransform();
            const float size = cam->orthographicSize, aspect = cam->Aspect();
            Vec3 local = ct.Rotation().Inverse() * (die->GetTransform().Position() - ct.Position());
            const float sw = static_cast<float>(w.GetDevice().ScreenWidth());
            const float sh = static_cast<float>(w.GetDevice().ScreenHeight());
            d["screenX"] = (local.x / (size * aspect) + 1) / 2 * sw;
            d["screenY"] = (1 - (local.y / size + 1) / 2) * sh;
            d["screenSize"] = die->GetTransform().LossyScale().x / (2 * size) * sh;
        }
        list.push_back(d);
    }
    return list;
}

// The names of the active objects, each once (panels, notices, symbols).
nlohmann::json ActiveNames(World& w) {
    std::set<std::string> names;
    for (GameObject* o : w.AllObjects())
        if (o->ActiveInHierarchy()) names.insert(o->Name());
    return names;
}

nlohmann::json Video(World& w) {
    for (GameObject* o : w.AllObjects()) {
        auto* v = o->GetComponent<VideoPlayer>();
        if (!v || !o->ActiveInHierarchy()) continue;
        return {{"frame", v->Frame()},       {"frames", v->FrameCount()}, {"serial", v->FrameSerial()},
                {"playing", v->IsPlaying()}, {"width", v->Width()},       {"height", v->Height()}};
    }
    return nullptr;
}

} // namespace

void SetProbeWorld(World* world) {
    g_world = world;
}

} // namespace velkoda

extern "C" const char* velkoda_probe() {
    static std::string text;
    using velkoda::g_world;
    if (!g_world) {
        text = R"({"started":false})";
        return text.c_str();
    }
    velkoda::World& w = *g_world;
    nlohmann::json state = {{"started", true},
                            {"scene", w.ActiveSceneName()},
                            {"width", w.GetDevice().ScreenWidth()},
                            {"height", w.GetDevice().ScreenHeight()},
                            {"frames", w.Time().frameCount},
                            {"controls", velkoda::Controls(w)},
                            {"dice", velkoda::Dice(w)},
                            {"video", velkoda::Video(w)},
                            {"active", velkoda::ActiveNames(w)}};
    text = state.dump();
    return text.c_str();
}
