/*
 * Plays a text script against the world, for automated runs of the game. Parse splits the text
 * into numbered lines of words; Run hands them one by one to Execute, which finds the command in a
 * table and calls its function. Each function returns an empty string for success or the reason
 * for failure, and the first failure ends the run. Commands that act on the game also run a frame,
 * so the next line sees the result. Misuse is remembered in syntaxError_, which decides between
 * exit codes 1 and 2.
 */
#include "app/ScriptRunner.h"

#include "common/NumberText.h"
#include "platform/engine/Files.h"
#include "platform/engine/Rigidbody.h"
#include "platform/engine/Ui.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

namespace velkoda {

// Splits each line at blanks, with quotation marks holding blanks together and # starting a
// comment. The line `type "Player Name" a#b # note` gives the words type, Player Name and a#b.
// There is no escape character, so a word cannot contain a quotation mark. On an error, `lines`
// keeps what was parsed before it.
bool ScriptRunner::Parse(const std::string& text, std::vector<ScriptLine>& lines, std::string& error) {
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        ScriptLine line{number, {}};
        std::string word;
        bool quoted = false, inWord = false;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            char c = raw[i];
            if (quoted) {
                if (c == '"')
                    quoted = false;
                else
                    word += c;
                continue;
            }
            // Inside a word # is an ordinary character, so a#b stays whole; only at the start of a
            // word does it hide the rest of the line.
            if (c == '#' && !inWord) break;
            if (c == '"') {
                // Setting inWord here makes "" count as a word, though an empty one, which lets a
                // script pass an empty text. A quotation may also start inside a word: ab"c d"
                // becomes abc d.
                quoted = inWord = true;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                // The carriage return counts as a blank, so scripts with Windows line ends give
                // the same words.
                if (inWord) line.words.push_back(word);
                word.clear();
                inWord = false;
            } else {
                word += c;
                inWord = true;
            }
        }
        if (quoted) {
            error = "line " + std::to_string(number) + ": a quotation is not closed";
            return false;
        }
        if (inWord) line.words.push_back(word);
        // Blank and comment lines are dropped, which gives Execute its guarantee of at least one
        // word. `number` has counted them all the same, so messages point to the right line of the
        // file.
        if (!line.words.empty()) lines.push_back(std::move(line));
    }
    return true;
}

// In real time a frame is followed by a 16 ms sleep; otherwise the clock moves by exactly 1/60 s
// without waiting, so 60 frames are one second of game time. A quit request ends the loop early.
void ScriptRunner::Frames(int n) {
    for (int i = 0; i < n && !world_.QuitRequested(); ++i) {
        if (realtime_) {
            world_.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        } else {
            world_.Advance(1.0 / 60.0);
        }
    }
}

// On the manual clock the whole span is handed over in one call. In real time frames run until the
// end time has passed, so the wait can overrun by about a frame, and a wait of 0 runs none.
void ScriptRunner::Wait(double seconds) {
    if (!realtime_) {
        world_.Advance(seconds);
        return;
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end && !world_.QuitRequested())
        Frames(1);
}

// Looks up an active object by name. `error` is written only when the result is null, so callers
// can return it directly as their failure.
GameObject* ScriptRunner::Control(const std::string& name, std::string& error) {
    GameObject* o = world_.Find(name);
    if (!o) error = "no active object named \"" + name + "\" in scene \"" + world_.ActiveSceneName() + "\"";
    return o;
}

namespace {
// The text an object shows: its own label or input field, else the first
// label below it.
std::optional<std::string> ShownText(GameObject& o) {
    if (auto* f = o.GetComponent<InputField>()) return f->Text();
    if (auto* l = o.GetComponent<Label>()) return l->text;
    auto labels = o.GetComponentsInChildren<Label>();
    if (!labels.empty()) return labels.front()->text;
    // No text at all is kept apart from an empty text, which expect-text may legitimately ask for.
    return std::nullopt;
}

// Lets names with blanks go unquoted when they end the line: click Play Online, joined from 1,
// gives "Play Online". Words are joined by one blank, so wider gaps survive only in quotes. A
// start past the end gives an empty string.
std::string Join(const std::vector<std::string>& w, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < w.size(); ++i)
        out += (i > from ? " " : "") + w[i];
    return out;
}
} // namespace

std::string ScriptCommand::Usage() const {
    return arguments.empty() ? std::string(name) : std::string(name) + " " + std::string(arguments);
}

// Marks the failure as a mistake in the script rather than a failed check, which makes Run report
// exit code 2, and returns the usage text for the command being run.
std::string ScriptRunner::Misused() {
    syntaxError_ = true;
    return "usage: " + (current_ ? current_->Usage() : std::string("?"));
}

// Joined once, on the first call, and kept for the life of the program, so the returned span stays
// valid.
std::span<const ScriptCommand> ScriptRunner::Commands() {
    static const std::vector<ScriptCommand> all = [] {
        std::vector<ScriptCommand> v(OnePlayerCommands().begin(), OnePlayerCommands().end());
        v.insert(v.end(), TwoPlayerCommands().begin(), TwoPlayerCommands().end());
        return v;
    }();
    return all;
}

// Needs a line with at least one word, as Parse delivers.
std::string ScriptRunner::Execute(const ScriptLine& line) {
    const std::string& name = line.words[0];
    current_ = nullptr;
    // The search does not stop at the first match, so if both tables held the same name, the
    // two-player entry would win.
    for (const ScriptCommand& c : Commands())
        if (c.name == name) current_ = &c;
    if (!current_) {
        syntaxError_ = true;
        return "unknown command \"" + name + "\"";
    }
    // The command word itself is not counted: "type Field" has one argument, and as type requires
    // two, it is misused. Surplus words are not refused here.
    if (line.words.size() - 1 < current_->required) return Misused();
    return current_->run(*this, line);
}

namespace {
// "/NAME" or "NAME": a file of the app data folder, as "/NAME".
std::string DataFileName(const std::string& word) {
    return word.starts_with("/") ? word : "/" + word;
}
} // namespace

std::span<const ScriptCommand> ScriptRunner::OnePlayerCommands() {
    using R = ScriptRunner;
    using L = const ScriptLine&;
    // Each row holds the command word, the arguments as the usage text shows them, the least
    // number of arguments, and the function. A function may read l.words up to its required count
    // without checking, because Execute has done so.
    static const ScriptCommand table[] = {
        {"scene", "NAME", 1,
         [](R& r, L l) -> std::string {
             r.world_.LoadScene(Join(l.words, 1));
             r.Frames(1);
             return {};
         }},
        {"wait", "SECONDS", 1,
         [](R& r, L l) -> std::string {
             auto s = ParseDouble(l.words[1]);
             if (!s || *s < 0) return r.Misused();
             r.Wait(*s);
             return {};
         }},
        {"frames", "COUNT", 1,
         [](R& r, L l) -> std::string {
             auto n = ParseInt32(l.words[1]);
             if (!n || *n < 0) return r.Misused();
             r.Frames(*n);
             return {};
         }},
        {"click", "NAME", 1,
         [](R& r, L l) -> std::string {
             std::string name = Join(l.words, 1), error;
             GameObject* o = r.Control(name, error);
             if (!o) return error;
             auto* rect = o->GetComponent<UiRect>();
             if (!rect) return "\"" + name + "\" is not a control on the screen";
             Rect at = rect->ScreenRect();
             // Asks what a tap at the centre of the control would really hit. A control covered by
             // another object therefore fails the script, as a player could not reach it either.
             GameObject* hit = r.world_.PointerTargetAt(at.CenterX(), at.CenterY());
             if (hit != o) {
                 return "a tap on \"" + name + "\" would reach " +
                        (hit ? "\"" + hit->Name() + "\"" : std::string("nothing")) + " instead";
             }
             r.world_.Tap(at.CenterX(), at.CenterY());
             r.Frames(1);
             return {};
         }},
        {"type", "NAME TEXT", 2,
         [](R& r, L l) -> std::string {
             std::string error;
             // The object name is a single word here, because the text follows it; a name with
             // blanks needs quotes.
             GameObject* o = r.Control(l.words[1], error);
             if (!o) return error;
             auto* rect = o->GetComponent<UiRect>();
             if (!rect || !o->GetComponent<InputField>())
                 return "\"" + l.words[1] + "\" is not an input field";
             Rect at = rect->ScreenRect();
             // The tap comes before the typing, as a player would first select the field.
             r.world_.Tap(at.CenterX(), at.CenterY());
             r.world_.TypeText(Join(l.words, 2));
             r.Frames(1);
             return {};
         }},
        {"key", "back", 1,
         [](R& r, L l) -> std::string {
             if (l.words[1] != "back") return r.Misused();
             r.world_.InjectKey(Key::Back);
             r.Frames(1);
             return {};
         }},
        {"shake", "", 0,
         [](R& r, L) -> std::string {
             // A jolt well past the shake threshold, for one frame.
             r.world_.InjectJolt({0, 3, 0});
             r.Frames(1);
             return {};
         }},
        {"expect-scene", "NAME", 1,
         [](R& r, L l) -> std::string {
             std::string name = Join(l.words, 1);
             if (r.world_.ActiveSceneName() != name)
                 return "the active scene is \"" + r.world_.ActiveSceneName() + "\", not \"" + name + "\"";
             return {};
         }},
        {"expect-requested", "NAME", 1,
         [](R& r, L l) -> std::string {
             std::string name = Join(l.words, 1);
             const auto& req = r.world_.SceneRequests();
             if (req.empty()) return "no scene was requested";
             // Only the latest request counts: after requests for A and then B, expecting A fails.
             if (req.back() != name)
                 return "the last scene requested is \"" + req.back() + "\", not \"" + name + "\"";
             return {};
         }},
        {"expect-no-request", "", 0,
         [](R& r, L) -> std::string {
             if (!r.world_.SceneRequests().empty())
                 return "a scene was requested: \"" + r.world_.SceneRequests().back() + "\"";
             return {};
         }},
        {"expect-active", "NAME", 1,
         [](R& r, L l) -> std::string {
             std::string error;
             return r.Control(Join(l.words, 1), error) ? std::string() : error;
         }},
        {"expect-inactive", "NAME", 1,
         [](R& r, L l) -> std::string {
             // Passes for an object that is switched off and equally for a name that no object
             // has, so a misspelt name goes unnoticed.
             if (r.world_.Find(Join(l.words, 1))) return "\"" + Join(l.words, 1) + "\" is active";
             return {};
         }},
        {"expect-at-rest", "NAME", 1,
         [](R& r, L l) -> std::string {
             std::string name = Join(l.words, 1), error;
             GameObject* o = r.Control(name, error);
             if (!o) return error;
             auto* body = o->GetComponent<Rigidbody>();
             if (!body) return "\"" + name + "\" has no rigid body";
             if (!body->IsSleeping()) return "\"" + name + "\" is still moving";
             return {};
         }},
        {"expect-text", "NAME TEXT", 2,
         [](R& r, L l) -> std::string {
             std::string error;
             GameObject* o = r.Control(l.words[1], error);
             if (!o) return error;
             auto shown = ShownText(*o);
             std::string want = Join(l.words, 2);
             if (!shown) return "\"" + l.words[1] + "\" shows no text";
             if (*shown != want)
                 return "\"" + l.words[1] + "\" shows \"" + *shown + "\", not \"" + want + "\"";
             return {};
         }},
        {"set-setting", "KEY VALUE", 2,
         [](R& r, L l) -> std::string {
             const std::string& key = l.words[1];
             std::string v = Join(l.words, 2);
             // The form of the value picks the stored type: 12 is stored as an int, 0.5 as a float
             // because of its point, and abc as a string.
             if (auto i = ParseInt32(v))
                 r.world_.Prefs().SetInt(key, *i);
             else if (v.find('.') != std::string::npos && ParseDouble(v))
                 r.world_.Prefs().SetFloat(key, static_cast<float>(*ParseDouble(v)));
             else
                 r.world_.Prefs().SetString(key, v);
             return {};
         }},
        {"expect-setting", "KEY VALUE", 2,
         [](R& r, L l) -> std::string {
             const std::string& key = l.words[1];
             auto& prefs = r.world_.Prefs();
             auto kind = prefs.KindOf(key);
             if (!kind) return "no stored setting \"" + key + "\"";
             // The comparison is made on text, and to_string writes floats with six decimals. A
             // stored 0.5 must be expected as 0.500000.
             std::string have = *kind == "int"     ? std::to_string(prefs.GetInt(key))
                                : *kind == "float" ? std::to_string(prefs.GetFloat(key))
                                                   : prefs.GetString(key);
             std::string want = Join(l.words, 2);
             if (have != want) return "stored \"" + key + "\" is \"" + have + "\", not \"" + want + "\"";
             return {};
         }},
        {"file-exists", "/NAME", 1,
         [](R& r, L l) -> std::string {
             std::string name = DataFileName(l.words[1]);
             if (!FileExists(r.world_.DataPath(name))) return "no file " + name + " in the app data folder";
             return {};
         }},
        {"file-missing", "/NAME", 1,
         [](R& r, L l) -> std::string {
             std::string name = DataFileName(l.words[1]);
             if (FileExists(r.world_.DataPath(name)))
                 return "the file " + name + " exists in the app data folder";
             return {};
         }},
        {"write-file", "/NAME [TEXT]", 1,
         [](R& r, L l) -> std::string {
             std::string name = DataFileName(l.words[1]);
             // Without TEXT the join starts past the last word and gives an empty string, so the
             // file is written empty.
             if (!WriteTextFile(r.world_.DataPath(name), Join(l.words, 2))) return "cannot write " + name;
             return {};
         }},
        {"screenshot", "FILE", 1,
         [](R& r, L l) -> std::string {
             const std::string& file = l.words[1];
             // Skipping counts as success, so one script can run both with and without a window.
             if (!r.world_.GetDevice().HasWindow()) {
                 std::fprintf(stderr, "screenshot %s skipped: no window (headless)\n", file.c_str());
                 return {};
             }
             if (!r.world_.GetDevice().Screenshot(file)) return "could not write the screenshot " + file;
             return {};
         }},
        {"seed", "N", 1,
         [](R& r, L l) -> std::string {
             auto n = ParseInt32(l.words[1]);
             if (!n) return r.Misused();
             // Negative numbers are accepted, unlike with --seed, and wrap around: -1 seeds with
             // 4294967295.
             r.world_.Rng().Seed(static_cast<std::uint32_t>(*n));
             return {};
         }},
        {"echo", "[TEXT]", 0,
         [](R&, L l) -> std::string {
             std::printf("%s\n", Join(l.words, 1).c_str());
             return {};
         }},
        {"quit", "", 0,
         [](R& r, L) -> std::string {
             // Run sees the request before the next line, so whatever follows quit is not
             // executed.
             r.world_.Quit();
             return {};
         }},
    };
    return table;
}

// Stops at the first failure or as soon as the game wants to quit; a quit is not a failure. With a
// script demo.txt whose third line is "wait x", the message reads "demo.txt:3: wait x: usage: wait
// SECONDS" and the exit code is 2. A failed check would give 1.
ScriptResult ScriptRunner::Run(const std::vector<ScriptLine>& lines, const std::string& scriptName) {
    for (const auto& line : lines) {
        if (world_.QuitRequested()) break;
        std::string failure = Execute(line);
        if (!failure.empty()) {
            std::string text;
            for (auto& word : line.words)
                text += (text.empty() ? "" : " ") + word;
            return {false, syntaxError_ ? 2 : 1,
                    scriptName + ":" + std::to_string(line.number) + ": " + text + ": " + failure};
        }
    }
    return {};
}

} // namespace velkoda
