/*
 * Answers a request for the running game's state with one JSON text. Small writers at the top turn
 * single values, objects and lists into JSON; the functions after them walk the world's objects
 * and build one section each, and velkoda_probe joins the sections. Between them, values travel as
 * finished JSON text, so a string has to pass through Quote exactly once, while numbers and nested
 * parts go in bare. The world is borrowed through SetProbeWorld, and until it is set the answer
 * says only that the game has not started.
 */
#include "app/WebProbe.h"

#include "platform/engine/Rigidbody.h"
#include "platform/engine/Scene3D.h"
#include "platform/engine/Ui.h"
#include "platform/engine/World.h"
#include "platform/video/VideoPlayer.h"
#include "table/FaceReader.h"

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velkoda {

namespace {

// Not owned. It stays null until SetProbeWorld is called, and the world must outlive its use here.
World* g_world = nullptr;

// A little JSON writer: the probe's state is a few flat objects in lists.
std::string Quote(const std::string& text) {
    std::string out = "\"";
    // Bytes from 0x80 up are negative where char is signed; the cast below keeps them from being
    // taken for control characters, so UTF-8 text passes unchanged.
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// Poses, which two phones compare to the millimetre.
std::string Precise(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", v);
    return text;
}

// {"a":1,"b":"x"} from pairs whose values are JSON text already.
using Members = std::vector<std::pair<const char*, std::string>>;

// The keys are quoted here but the values are not: {"face", "3"} comes out as the number 3, and a
// text must come through Quote first. A size of 1 means that only the opening brace is there, so
// no comma is due.
std::string Object(const Members& members) {
    std::string out = "{";
    for (const auto& [key, value] : members) {
        if (out.size() > 1) out += ',';
        out += Quote(key) + ":" + value;
    }
    return out + "}";
}

// Items are JSON text already, as in Object; no items give [].
std::string List(const std::vector<std::string>& items) {
    std::string out = "[";
    for (const auto& item : items) {
        if (out.size() > 1) out += ',';
        out += item;
    }
    return out + "]";
}

const char* Bool(bool b) {
    return b ? "true" : "false";
}

std::string Controls(World& w) {
    std::vector<std::string> list;
    // Turns the canvas units of ScreenRect into the pixels that are reported: at scale 2, an x of
    // 10 becomes 20. The hit test below works on the unscaled rectangle, so the factor is applied
    // only when the numbers are written.
    const float s = w.CanvasScale();
    for (GameObject* o : w.AllObjects()) {
        if (!o->ActiveInHierarchy()) continue;
        auto* rect = o->GetComponent<UiRect>();
        if (!rect) continue;
        // An object counts as a control when it has one of these four components; plain labels and
        // images are left out.
        const bool control = o->GetComponent<Button>() || o->GetComponent<Toggle>() ||
                             o->GetComponent<InputField>() || o->GetComponent<Slider>();
        if (!control) continue;
        Rect r = rect->ScreenRect();
        // Tappable: a tap at its centre reaches it (nothing on top takes it).
        const bool tappable = w.PointerTargetAt(r.CenterX(), r.CenterY()) == o;
        list.push_back(Object({{"name", Quote(o->Name())},
                               {"x", Number(r.x * s)},
                               {"y", Number(r.y * s)},
                               {"w", Number(r.w * s)},
                               {"h", Number(r.h * s)},
                               {"tappable", Bool(tappable)}}));
    }
    return List(list);
}

std::string Dice(World& w) {
    std::vector<std::string> list;
    Camera* cam = Camera::Main(w);
    for (int i = 1; i <= 6; ++i) {
        GameObject* die = w.Find("Dice " + std::to_string(i));
        // A missing die is skipped without a gap, so readers must go by "name" and not by the
        // place in the list.
        if (!die) continue;
        auto* body = die->GetComponent<Rigidbody>();
        auto* faces = die->GetComponent<FaceReader>();
        const Vec3 at = die->GetTransform().Position();
        const Quat turn = die->GetTransform().Rotation();
        // A die without a body is reported as not at rest, and one without a face reader has face
        // -1.
        Members d = {{"name", Quote(die->Name())},
                     {"atRest", Bool(body && body->IsSleeping())},
                     {"face", std::to_string(faces ? faces->UpFace() : -1)},
                     {"pos", List({Precise(at.x), Precise(at.y), Precise(at.z)})},
                     {"rot", List({Precise(turn.x), Precise(turn.y), Precise(turn.z), Precise(turn.w)})}};
        // Seen from the top view (orthographic): where its centre is drawn,
        // in CSS pixels, so a test can look at the picture there.
        if (cam && cam->orthographic) {
            const Transform& ct = cam->GetTransform();
            const float size = cam->orthographicSize, aspect = cam->Aspect();
            // Undoing the camera's rotation on the offset from the camera gives the die's place
            // along the camera's own axes: x to the right, y up.
            Vec3 local = ct.Rotation().Inverse() * (die->GetTransform().Position() - ct.Position());
            const float sw = static_cast<float>(w.GetDevice().ScreenWidth());
            const float sh = static_cast<float>(w.GetDevice().ScreenHeight());
            // An orthographic view reaches size * aspect to each side of its centre. With size 5,
            // aspect 2 and a screen 800 wide, local.x = 5 gives (5 / 10 + 1) / 2 = 0.75, which is
            // pixel 600.
            d.push_back({"screenX", Number((local.x / (size * aspect) + 1) / 2 * sw)});
            // Screen y grows downwards, hence the 1 minus. With size 5 and a height of 400,
            // local.y = 2.5 lies at 0.75 from the bottom, which is pixel 100.
            d.push_back({"screenY", Number((1 - (local.y / size + 1) / 2) * sh)});
            // The view is 2 * size high, so a die of scale 1 at size 5 covers a tenth of the
            // height: 40 of 400 pixels.
            d.push_back({"screenSize", Number(die->GetTransform().LossyScale().x / (2 * size) * sh)});
        }
        list.push_back(Object(d));
    }
    return List(list);
}

// The names of the active objects, each once (panels, notices, symbols).
std::string ActiveNames(World& w) {
    // The set drops repeated names and sorts them, so the list does not show the order of the
    // objects in the world.
    std::set<std::string> names;
    for (GameObject* o : w.AllObjects())
        if (o->ActiveInHierarchy()) names.insert(o->Name());
    std::vector<std::string> quoted;
    for (const auto& n : names)
        quoted.push_back(Quote(n));
    return List(quoted);
}

// What the active text fields hold, by name.
std::string Fields(World& w) {
    // Written by hand because Members holds its keys as plain pointers, while these keys are names
    // made at run time. Two active fields of the same name give the key twice, and JSON.parse
    // keeps the later one.
    std::string out = "{";
    for (GameObject* o : w.AllObjects())
        if (auto* f = o->GetComponent<InputField>(); f && o->ActiveInHierarchy()) {
            if (out.size() > 1) out += ',';
            out += Quote(o->Name()) + ":" + Quote(f->Text());
        }
    return out + "}";
}

// The texts the screen shows (each once): notices, popups, the room code.
std::string Texts(World& w) {
    std::set<std::string> texts;
    for (GameObject* o : w.AllObjects())
        if (auto* l = o->GetComponent<Label>(); l && o->ActiveInHierarchy() && !l->text.empty())
            texts.insert(l->text);
    std::vector<std::string> quoted;
    for (const auto& t : texts)
        quoted.push_back(Quote(t));
    return List(quoted);
}

std::string Video(World& w) {
    // Reports the first active player in the world's order and ignores others. Without one the
    // result is a bare JSON null, not a text.
    for (GameObject* o : w.AllObjects()) {
        auto* v = o->GetComponent<VideoPlayer>();
        if (!v || !o->ActiveInHierarchy()) continue;
        return Object({{"frame", std::to_string(v->Frame())},
                       {"frames", std::to_string(v->FrameCount())},
                       {"serial", std::to_string(v->FrameSerial())},
                       {"playing", Bool(v->IsPlaying())},
                       {"failed", Bool(v->Failed())},
                       {"width", std::to_string(v->Width())},
                       {"height", std::to_string(v->Height())}});
    }
    return "null";
}

} // namespace

// Keeps the pointer only; passing null puts the probe back to "not started".
void SetProbeWorld(World* world) {
    g_world = world;
}

} // namespace velkoda

// C linkage gives the page a plain name to call. The static string keeps the returned characters
// alive after the call, and the next call overwrites them.
extern "C" const char* velkoda_probe() {
    static std::string text;
    using velkoda::g_world;
    // This answer has no other member, so a reader must look at "started" before using the rest.
    if (!g_world) {
        text = R"({"started":false})";
        return text.c_str();
    }
    velkoda::World& w = *g_world;
    using velkoda::Object;
    // The focused object's name is read only while the focus ring is shown, which relies on a
    // shown ring having an object behind it.
    text = Object({{"started", "true"},
                   {"scene", velkoda::Quote(w.ActiveSceneName())},
                   {"width", std::to_string(w.GetDevice().ScreenWidth())},
                   {"height", std::to_string(w.GetDevice().ScreenHeight())},
                   {"frames", std::to_string(w.Time().frameCount)},
                   {"controls", velkoda::Controls(w)},
                   {"dice", velkoda::Dice(w)},
                   {"video", velkoda::Video(w)},
                   {"fields", velkoda::Fields(w)},
                   {"texts", velkoda::Texts(w)},
                   {"reducedMotion", velkoda::Bool(w.ReducedMotion())},
                   {"focus", w.FocusRingShown() ? velkoda::Quote(w.KeyboardFocus()->Name()) : "null"},
                   {"active", velkoda::ActiveNames(w)}});
    return text.c_str();
}
