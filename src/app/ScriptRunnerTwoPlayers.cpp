// Script commands for two game processes playing each other: they hand texts
// over through files (a room code read from one screen, typed on the other),
// wait for each other's marks, wait for scenes, and record the online dice.
#include "app/ScriptRunner.h"

#include "common/NumberText.h"
#include "online/AnlineManager.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Files.h"
#include "platform/engine/Ui.h"

#include <chrono>
#include <cstdio>
#include <fstream>

namespace velkoda {

namespace {
std::optional<std::string> TextOf(GameObject& o) {
    if (auto* f = o.GetComponent<InputField>()) return f->Text();
    if (auto* l = o.GetComponent<Label>()) return l->text;
    auto labels = o.GetComponentsInChildren<Label>();
    if (!labels.empty()) return labels.front()->text;
    return std::nullopt;
}

// One line: the recording, the presentation time, then the six dice poses.
std::string DiceLine(World& w) {
    char buf[160];
    std::string line;
    GameObject* parent = w.Find("QuiltoParent");
    Animator* anim = parent ? parent->GetComponent<Animator>() : nullptr;
    std::string state = anim ? anim->CurrentState() : "-";
    for (char& c : state)
        if (c == ' ') c = '_'; // one word per field
    std::snprintf(buf, sizeof buf, "charming=%d state=%s t=%.4f", anim ? anim->GetInteger("Charming") : -1,
                  state.c_str(), anim ? anim->StateTime() : 0.0f);
    line = buf;
    for (int i = 1; i <= 6; ++i) {
        GameObject* d = w.Find("Dice " + std::to_string(i));
        if (!d) {
            line += " -";
            continue;
        }
        Vec3 p = d->GetTransform().Position();
        Quat q = d->GetTransform().Rotation();
        std::snprintf(buf, sizeof buf, " %.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f", p.x, p.y, p.z, q.x, q.y, q.z,
                      q.w);
        line += buf;
    }
    return line;
}
} // namespace

bool ScriptRunner::WaitFor(const std::function<bool()>& done, double seconds) {
    if (done()) return true;
    if (realtime_) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end && !world_.QuitRequested()) {
            Frames(1);
            if (done()) return true;
        }
        return false;
    }
    const int frames = static_cast<int>(seconds * 60) + 1;
    for (int i = 0; i < frames && !world_.QuitRequested(); ++i) {
        Frames(1);
        if (done()) return true;
    }
    return false;
}

std::string ScriptRunner::ExecuteTwoPlayer(const ScriptLine& line, bool& handled) {
    const auto& w = line.words;
    const std::string& cmd = w[0];
    handled = true;
    auto usage = [&](const char* text) {
        syntaxError_ = true;
        return std::string("usage: ") + text;
    };
    auto timeout = [&](std::size_t i) { return w.size() > i ? ParseDouble(w[i]) : std::nullopt; };

    if (cmd == "save-text") {
        if (w.size() < 3) return usage("save-text NAME FILE");
        GameObject* o = world_.Find(w[1]);
        if (!o) return "no active object named \"" + w[1] + "\"";
        auto text = TextOf(*o);
        if (!text) return "\"" + w[1] + "\" shows no text";
        if (text->empty()) return "\"" + w[1] + "\" shows an empty text";
        if (!WriteFileAtomically(w[2], *text)) return "cannot write " + w[2];
        return {};
    }
    if (cmd == "type-file") {
        if (w.size() < 3) return usage("type-file NAME FILE");
        auto text = ReadTextFile(w[2]);
        if (!text) return "cannot read " + w[2];
        GameObject* o = world_.Find(w[1]);
        if (!o || !o->GetComponent<InputField>() || !o->GetComponent<UiRect>())
            return "\"" + w[1] + "\" is not an active input field";
        o->GetComponent<InputField>()->SetText(""); // the file's text replaces what the field held
        Rect r = o->GetComponent<UiRect>()->ScreenRect();
        world_.Tap(r.CenterX(), r.CenterY());
        world_.TypeText(*text);
        Frames(1);
        return {};
    }
    if (cmd == "touch-file") {
        if (w.size() < 2) return usage("touch-file FILE");
        if (!WriteFileAtomically(w[1], "")) return "cannot write " + w[1];
        return {};
    }
    if (cmd == "wait-for-file") {
        auto s = timeout(2);
        if (w.size() < 3 || !s) return usage("wait-for-file FILE TIMEOUT");
        if (!WaitFor([&] { return FileExists(w[1]); }, *s))
            return "no file " + w[1] + " within " + w[2] + " s";
        return {};
    }
    if (cmd == "wait-scene") {
        auto s = timeout(2);
        if (w.size() < 3 || !s) return usage("wait-scene NAME TIMEOUT");
        if (!WaitFor([&] { return world_.ActiveSceneName() == w[1]; }, *s))
            return "still in \"" + world_.ActiveSceneName() + "\" after " + w[2] + " s";
        Frames(2); // the new scene's components start and run their first frame
        return {};
    }
    if (cmd == "wait-active") {
        auto s = timeout(2);
        if (w.size() < 3 || !s) return usage("wait-active NAME TIMEOUT");
        if (!WaitFor([&] { return world_.Find(w[1]) != nullptr; }, *s))
            return "no active \"" + w[1] + "\" after " + w[2] + " s";
        return {};
    }
    if (cmd == "wait-presentation") {
        // Until the online dice have played MOMENT seconds of a recording, and
        // no more than a second past it: a presentation that ended long ago
        // does not count, the next one does.
        auto m = timeout(1);
        auto s = timeout(2);
        if (w.size() < 3 || !m || !s) return usage("wait-presentation MOMENT TIMEOUT");
        auto reached = [&] {
            GameObject* parent = world_.Find("QuiltoParent");
            Animator* a = parent ? parent->GetComponent<Animator>() : nullptr;
            return a && a->controller && a->CurrentState() != a->controller->entry && a->StateTime() >= *m &&
                   a->StateTime() < *m + 1;
        };
        if (!WaitFor(reached, *s)) return "the recording did not reach " + w[1] + " s within " + w[2] + " s";
        return {};
    }
    if (cmd == "expect-sprite") {
        if (w.size() < 3) return usage("expect-sprite NAME PICTURE");
        GameObject* o = world_.Find(w[1]);
        auto* img = o ? o->GetComponent<Image>() : nullptr;
        if (!img) return "no active image named \"" + w[1] + "\"";
        if (img->sprite != w[2])
            return "\"" + w[1] + "\" shows \"" + img->sprite + "\", not \"" + w[2] + "\"";
        return {};
    }
    if (cmd == "online-throw") {
        // A throw request whatever the controls say, as a tampered client
        // would send it: the game server decides.
        auto* m = world_.FindObjectOfType<AnlineManager>();
        if (!m) return "no online table in scene \"" + world_.ActiveSceneName() + "\"";
        m->OnlineButton();
        Frames(1);
        return {};
    }
    if (cmd == "dump-dice") {
        if (w.size() < 2) return usage("dump-dice FILE");
        std::ofstream out(w[1], std::ios::app);
        out << DiceLine(world_) << "\n";
        if (!out) return "cannot write " + w[1];
        return {};
    }
    handled = false;
    return {};
}

} // namespace velkoda
