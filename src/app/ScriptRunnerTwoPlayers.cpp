// Script commands for two game processes playing each other: they hand texts
// over through files (a room code read from one screen, typed on the other),
// wait for each other's marks, wait for scenes, and record the online dice.
#include "app/ScriptRunner.h"

#include "common/NumberText.h"
#include "online/OnlineTableController.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Files.h"
#include "platform/engine/Ui.h"

#include <chrono>
#include <cstdio>
#include <fstream>

namespace velkoda {

namespace {
// An input field's text comes before a label's, and a label on the object itself before the first
// one among its children. nullopt means that nothing here can show text, while an empty string
// means that something can but is blank; save-text reports the two differently.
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
    // Without the parent or its animator the line is still written, with charming=-1, state=- and
    // t=0.0000, so every dump yields exactly one line.
    Animator* anim = parent ? parent->GetComponent<Animator>() : nullptr;
    std::string state = anim ? anim->CurrentState() : "-";
    for (char& c : state)
        if (c == ' ') c = '_'; // one word per field
    std::snprintf(buf, sizeof buf, "charming=%d state=%s t=%.4f", anim ? anim->GetInteger("Charming") : -1,
                  state.c_str(), anim ? anim->StateTime() : 0.0f);
    line = buf;
    // A missing die leaves "-" in its place, so a die's column is always its number: without Dice
    // 2, the fourth field is Dice 1's pose, the fifth "-" and the sixth Dice 3's pose.
    for (int i = 1; i <= 6; ++i) {
        GameObject* d = w.Find("Dice " + std::to_string(i));
        if (!d) {
            line += " -";
            continue;
        }
        // Position x,y,z and then the rotation as a quaternion x,y,z,w, joined by commas without
        // blanks so that a pose stays one field.
        Vec3 p = d->GetTransform().Position();
        Quat q = d->GetTransform().Rotation();
        std::snprintf(buf, sizeof buf, " %.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f", p.x, p.y, p.z, q.x, q.y, q.z,
                      q.w);
        line += buf;
    }
    return line;
}
} // namespace

// Tests the condition before running a frame, so one that already holds costs none, and then again
// after each frame. False means that the time ran out or that the game was asked to quit; the
// commands below report both as a timeout.
bool ScriptRunner::WaitFor(const std::function<bool()>& done, double seconds) {
    if (done()) return true;
    if (realtime_) {
        // The deadline is tested before a frame, not after it. A slow frame may therefore run past
        // the end, and a condition it fulfils still counts.
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end && !world_.QuitRequested()) {
            Frames(1);
            if (done()) return true;
        }
        return false;
    }
    // Without real time the limit is a number of frames, 60 to the second. The extra one lets a
    // limit of 0 still run a frame: 0 s gives 1 frame, 0.5 s gives 31.
    const int frames = static_cast<int>(seconds * 60) + 1;
    for (int i = 0; i < frames && !world_.QuitRequested(); ++i) {
        Frames(1);
        if (done()) return true;
    }
    return false;
}

// Each entry holds the command's name, its arguments as usage text, the least number of arguments
// and the handler. Handlers index the words directly, with words[0] the command itself, so that
// number must be checked before they are called. They return an empty string for success and
// otherwise the message of the failure. The table is static, so the returned span stays valid.
std::span<const ScriptCommand> ScriptRunner::TwoPlayerCommands() {
    using R = ScriptRunner;
    using L = const ScriptLine&;
    static const ScriptCommand table[] = {
        {"save-text", "NAME FILE", 2,
         [](R& r, L l) -> std::string {
             const auto& w = l.words;
             GameObject* o = r.world_.Find(w[1]);
             if (!o) return "no active object named \"" + w[1] + "\"";
             auto text = TextOf(*o);
             if (!text) return "\"" + w[1] + "\" shows no text";
             // Refused here, because an empty file would satisfy the other process's wait-for-file
             // and then make type-file enter nothing, and the mistake would show only later.
             if (text->empty()) return "\"" + w[1] + "\" shows an empty text";
             // The other process waits only for the file to exist, so the text has to be complete
             // the moment the name appears; a plain write could be read half done.
             if (!WriteFileAtomically(w[2], *text)) return "cannot write " + w[2];
             return {};
         }},
        {"type-file", "NAME FILE", 2,
         [](R& r, L l) -> std::string {
             const auto& w = l.words;
             // Read before the field is looked up and cleared, so an unreadable file leaves the
             // field as it was.
             auto text = ReadTextFile(w[2]);
             if (!text) return "cannot read " + w[2];
             GameObject* o = r.world_.Find(w[1]);
             if (!o || !o->GetComponent<InputField>() || !o->GetComponent<UiRect>())
                 return "\"" + w[1] + "\" is not an active input field";
             o->GetComponent<InputField>()->SetText(""); // the file's text replaces what the field held
             Rect at = o->GetComponent<UiRect>()->ScreenRect();
             // Only the clearing goes straight to the field. The text itself is entered through a
             // tap at the field's centre and typed input, as a player would do it, and one frame
             // runs before the next command.
             r.world_.Tap(at.CenterX(), at.CenterY());
             r.world_.TypeText(*text);
             r.Frames(1);
             return {};
         }},
        {"touch-file", "FILE", 1,
         [](R&, L l) -> std::string {
             // The file is a mark: its existence is the whole message, so it has no content.
             if (!WriteFileAtomically(l.words[1], "")) return "cannot write " + l.words[1];
             return {};
         }},
        {"wait-for-file", "FILE TIMEOUT", 2,
         [](R& r, L l) -> std::string {
             const auto& w = l.words;
             auto s = ParseDouble(w[2]);
             // A limit that is no number is a mistake in the script, reported before a frame runs.
             if (!s) return r.Misused();
             // A file that is already there ends the wait at once, so marks need a new name for
             // each meeting point, or must be removed between runs.
             if (!r.WaitFor([&] { return FileExists(w[1]); }, *s))
                 return "no file " + w[1] + " within " + w[2] + " s";
             return {};
         }},
        {"wait-scene", "NAME TIMEOUT", 2,
         [](R& r, L l) -> std::string {
             const auto& w = l.words;
             auto s = ParseDouble(w[2]);
             if (!s) return r.Misused();
             if (!r.WaitFor([&] { return r.world_.ActiveSceneName() == w[1]; }, *s))
                 return "still in \"" + r.world_.ActiveSceneName() + "\" after " + w[2] + " s";
             r.Frames(2); // the new scene's components start and run their first frame
             return {};
         }},
        {"wait-active", "NAME TIMEOUT", 2,
         [](R& r, L l) -> std::string {
             const auto& w = l.words;
             auto s = ParseDouble(w[2]);
             if (!s) return r.Misused();
             if (!r.WaitFor([&] { return r.world_.Find(w[1]) != nullptr; }, *s))
                 return "no active \"" + w[1] + "\" after " + w[2] + " s";
             return {};
         }},
        {"wait-text", "NAME TIMEOUT [TEXT]", 2,
         [](R& r, L l) -> std::string {
             // Until the object shows TEXT (any text that is not empty when
             // TEXT is left out).
             const auto& w = l.words;
             auto s = ParseDouble(w[2]);
             if (!s) return r.Misused();
             std::string want;
             // The words from the fourth on are joined with single blanks, so "wait-text Notice 5
             // Your turn" waits for "Your turn".
             for (std::size_t i = 3; i < w.size(); ++i)
                 want += (i > 3 ? " " : "") + w[i];
             // Holds what the latest check saw, for the failure message; a missing object reads as
             // an empty text there.
             std::string last;
             // A missing object, or one that cannot show text, never matches. A wanted text must
             // equal the whole shown text, not just a part of it.
             auto shows = [&] {
                 GameObject* o = r.world_.Find(w[1]);
                 auto text = o ? TextOf(*o) : std::nullopt;
                 last = text.value_or("");
                 return text && (want.empty() ? !text->empty() : *text == want);
             };
             if (!r.WaitFor(shows, *s)) return "\"" + w[1] + "\" shows \"" + last + "\" after " + w[2] + " s";
             return {};
         }},
        {"wait-presentation", "MOMENT TIMEOUT", 2,
         [](R& r, L l) -> std::string {
             // Until the online dice have played MOMENT seconds of a recording, and
             // no more than a second past it: a presentation that ended long ago
             // does not count, the next one does.
             const auto& w = l.words;
             auto m = ParseDouble(w[1]);
             auto s = ParseDouble(w[2]);
             if (!m || !s) return r.Misused();
             // The animator's entry state is no recording, so time spent in it does not count.
             // With MOMENT 2, a state time from 2.0 up to but not including 3.0 is accepted.
             auto reached = [&] {
                 GameObject* parent = r.world_.Find("QuiltoParent");
                 Animator* a = parent ? parent->GetComponent<Animator>() : nullptr;
                 return a && a->controller && a->CurrentState() != a->controller->entry &&
                        a->StateTime() >= *m && a->StateTime() < *m + 1;
             };
             if (!r.WaitFor(reached, *s))
                 return "the recording did not reach " + w[1] + " s within " + w[2] + " s";
             return {};
         }},
        {"dump-dice", "FILE", 1,
         [](R& r, L l) -> std::string {
             // Opened to append, so repeated dumps gather in one file, a line for each.
             std::ofstream out(l.words[1], std::ios::app);
             out << DiceLine(r.world_) << "\n";
             // This also catches a file that could not be opened: the stream stays failed and
             // skips the output above.
             if (!out) return "cannot write " + l.words[1];
             return {};
         }},
        {"expect-sprite", "NAME PICTURE", 2,
         [](R& r, L l) -> std::string {
             const auto& w = l.words;
             GameObject* o = r.world_.Find(w[1]);
             // A missing object and an object without an image both end up as null here and share
             // one message.
             auto* img = o ? o->GetComponent<Image>() : nullptr;
             if (!img) return "no active image named \"" + w[1] + "\"";
             if (img->sprite != w[2])
                 return "\"" + w[1] + "\" shows \"" + img->sprite + "\", not \"" + w[2] + "\"";
             return {};
         }},
        {"online-throw", "", 0,
         [](R& r, L) -> std::string {
             // A throw request whatever the controls say, as a tampered client
             // would send it: the game server decides.
             auto* m = r.world_.FindObjectOfType<OnlineTableController>();
             if (!m) return "no online table in scene \"" + r.world_.ActiveSceneName() + "\"";
             m->RequestThrow();
             r.Frames(1);
             return {};
         }},
    };
    return table;
}

} // namespace velkoda
