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
                if (c == '"') quoted = false;
                else word += c;
                continue;
            }
            if (c == '#' && !inWord) break;
            if (c == '"') {
                quoted = inWord = true;
            } else if (c == ' ' || c == '\t' || c == '\r') {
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
        if (!line.words.empty()) lines.push_back(std::move(line));
    }
    return true;
}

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

void ScriptRunner::Wait(double seconds) {
    if (!realtime_) {
        world_.Advance(seconds);
        return;
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end && !world_.QuitRequested()) Frames(1);
}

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
    return std::nullopt;
}

std::string Join(const std::vector<std::string>& w, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < w.size(); ++i) out += (i > from ? " " : "") + w[i];
    return out;
}
} // namespace

std::string ScriptRunner::Execute(const ScriptLine& line) {
    const auto& w = line.words;
    const std::string& cmd = w[0];
    auto need = [&](std::size_t n) {
        if (w.size() < n + 1) {
            syntaxError_ = true;
            return false;
        }
        return true;
    };
    std::string error;

    if (cmd == "scene") {
        if (!need(1)) return "usage: scene NAME";
        world_.LoadScene(Join(w, 1));
        Frames(1);
        return {};
    }
    if (cmd == "wait") {
        auto s = need(1) ? ParseDouble(w[1]) : std::nullopt;
        if (!s || *s < 0) {
            syntaxError_ = true;
            return "usage: wait SECONDS";
        }
        Wait(*s);
        return {};
    }
    if (cmd == "frames") {
        auto n = need(1) ? ParseInt32(w[1]) : std::nullopt;
        if (!n || *n < 0) {
            syntaxError_ = true;
            return "usage: frames COUNT";
        }
        Frames(*n);
        return {};
    }
    if (cmd == "click") {
        if (!need(1)) return "usage: click NAME";
        std::string name = Join(w, 1);
        GameObject* o = Control(name, error);
        if (!o) return error;
        auto* r = o->GetComponent<UiRect>();
        if (!r) return "\"" + name + "\" is not a control on the screen";
        Rect rect = r->ScreenRect();
        GameObject* hit = world_.PointerTargetAt(rect.CenterX(), rect.CenterY());
        if (hit != o) {
            return "a tap on \"" + name + "\" would reach " +
                   (hit ? "\"" + hit->Name() + "\"" : std::string("nothing")) + " instead";
        }
        world_.Tap(rect.CenterX(), rect.CenterY());
        Frames(1);
        return {};
    }
    if (cmd == "type") {
        if (!need(2)) return "usage: type NAME TEXT";
        GameObject* o = Control(w[1], error);
        if (!o) return error;
        auto* r = o->GetComponent<UiRect>();
        if (!r || !o->GetComponent<InputField>()) return "\"" + w[1] + "\" is not an input field";
        Rect rect = r->ScreenRect();
        world_.Tap(rect.CenterX(), rect.CenterY());
        world_.TypeText(Join(w, 2));
        Frames(1);
        return {};
    }
    if (cmd == "key") {
        if (!need(1) || w[1] != "back") {
            syntaxError_ = true;
            return "usage: key back";
        }
        world_.InjectKey(Key::Back);
        Frames(1);
        return {};
    }
    if (cmd == "shake") {
        // A jolt well past the shake threshold, for one frame.
        world_.InjectJolt({0, 3, 0});
        Frames(1);
        return {};
    }
    if (cmd == "expect-scene") {
        if (!need(1)) return "usage: expect-scene NAME";
        std::string name = Join(w, 1);
        if (world_.ActiveSceneName() != name)
            return "the active scene is \"" + world_.ActiveSceneName() + "\", not \"" + name + "\"";
        return {};
    }
    if (cmd == "expect-requested") {
        if (!need(1)) return "usage: expect-requested NAME";
        std::string name = Join(w, 1);
        const auto& req = world_.SceneRequests();
        if (req.empty()) return "no scene was requested";
        if (req.back() != name) return "the last scene requested is \"" + req.back() + "\", not \"" + name + "\"";
        return {};
    }
    if (cmd == "expect-no-request") {
        if (!world_.SceneRequests().empty())
            return "a scene was requested: \"" + world_.SceneRequests().back() + "\"";
        return {};
    }
    if (cmd == "expect-active") {
        if (!need(1)) return "usage: expect-active NAME";
        return Control(Join(w, 1), error) ? std::string() : error;
    }
    if (cmd == "expect-inactive") {
        if (!need(1)) return "usage: expect-inactive NAME";
        if (world_.Find(Join(w, 1))) return "\"" + Join(w, 1) + "\" is active";
        return {};
    }
    if (cmd == "expect-at-rest") {
        if (!need(1)) return "usage: expect-at-rest NAME";
        GameObject* o = Control(Join(w, 1), error);
        if (!o) return error;
        auto* body = o->GetComponent<Rigidbody>();
        if (!body) return "\"" + Join(w, 1) + "\" has no rigid body";
        if (!body->IsSleeping()) return "\"" + Join(w, 1) + "\" is still moving";
        return {};
    }
    if (cmd == "expect-text") {
        if (!need(2)) return "usage: expect-text NAME TEXT";
        GameObject* o = Control(w[1], error);
        if (!o) return error;
        auto shown = ShownText(*o);
        std::string want = Join(w, 2);
        if (!shown) return "\"" + w[1] + "\" shows no text";
        if (*shown != want) return "\"" + w[1] + "\" shows \"" + *shown + "\", not \"" + want + "\"";
        return {};
    }
    if (cmd == "set-setting") {
        if (!need(2)) return "usage: set-setting KEY VALUE";
        std::string v = Join(w, 2);
        if (auto i = ParseInt32(v)) world_.Prefs().SetInt(w[1], *i);
        else if (v.find('.') != std::string::npos && ParseDouble(v))
            world_.Prefs().SetFloat(w[1], static_cast<float>(*ParseDouble(v)));
        else world_.Prefs().SetString(w[1], v);
        return {};
    }
    if (cmd == "expect-setting") {
        if (!need(2)) return "usage: expect-setting KEY VALUE";
        auto kind = world_.Prefs().KindOf(w[1]);
        if (!kind) return "no stored setting \"" + w[1] + "\"";
        std::string have = *kind == "int"     ? std::to_string(world_.Prefs().GetInt(w[1]))
                           : *kind == "float" ? std::to_string(world_.Prefs().GetFloat(w[1]))
                                              : world_.Prefs().GetString(w[1]);
        std::string want = Join(w, 2);
        if (have != want) return "stored \"" + w[1] + "\" is \"" + have + "\", not \"" + want + "\"";
        return {};
    }
    if (cmd == "file-exists" || cmd == "file-missing") {
        if (!need(1)) return "usage: " + cmd + " /NAME";
        std::string name = w[1].starts_with("/") ? w[1] : "/" + w[1];
        bool exists = FileExists(world_.DataPath(name));
        if (cmd == "file-exists" && !exists) return "no file " + name + " in the app data folder";
        if (cmd == "file-missing" && exists) return "the file " + name + " exists in the app data folder";
        return {};
    }
    if (cmd == "write-file") {
        if (!need(1)) return "usage: write-file /NAME [TEXT]";
        std::string name = w[1].starts_with("/") ? w[1] : "/" + w[1];
        if (!WriteTextFile(world_.DataPath(name), Join(w, 2))) return "cannot write " + name;
        return {};
    }
    if (cmd == "screenshot") {
        if (!need(1)) return "usage: screenshot FILE";
        if (!world_.GetDevice().HasWindow()) {
            std::fprintf(stderr, "screenshot %s skipped: no window (headless)\n", w[1].c_str());
            return {};
        }
        if (!world_.GetDevice().Screenshot(w[1])) return "could not write the screenshot " + w[1];
        return {};
    }
    if (cmd == "seed") {
        auto n = need(1) ? ParseInt32(w[1]) : std::nullopt;
        if (!n) {
            syntaxError_ = true;
            return "usage: seed N";
        }
        world_.Rng().Seed(static_cast<std::uint32_t>(*n));
        return {};
    }
    if (cmd == "echo") {
        std::printf("%s\n", Join(w, 1).c_str());
        return {};
    }
    bool handled = false;
    std::string twoPlayer = ExecuteTwoPlayer(line, handled);
    if (handled) return twoPlayer;
    if (cmd == "quit") {
        world_.Quit();
        return {};
    }
    syntaxError_ = true;
    return "unknown command \"" + cmd + "\"";
}

ScriptResult ScriptRunner::Run(const std::vector<ScriptLine>& lines, const std::string& scriptName) {
    for (const auto& line : lines) {
        if (world_.QuitRequested()) break;
        std::string failure = Execute(line);
        if (!failure.empty()) {
            std::string text;
            for (auto& word : line.words) text += (text.empty() ? "" : " ") + word;
            return {false, syntaxError_ ? 2 : 1,
                    scriptName + ":" + std::to_string(line.number) + ": " + text + ": " + failure};
        }
    }
    return {};
}

} // namespace velkoda
