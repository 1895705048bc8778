#pragma once
// Drives the game like a player, from a text file of commands (one a line,
// "#" starts a comment; arguments with blanks go in double quotes). The
// commands are listed in docs/scripts.md. A failed expectation stops the run
// with a message naming the line.
#include "platform/engine/World.h"

#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velkoda {

class ScriptRunner;

struct ScriptLine {
    int number = 0;
    std::vector<std::string> words;
};

struct ScriptResult {
    bool ok = true;
    int exitCode = 0; // 0 passed, 1 an expectation failed, 2 the script itself is wrong
    std::string message;
};

// One script command: the line `name arguments` is its usage (and the first
// column of its row in docs/scripts.md); a line with fewer than `required`
// words after the name is a misuse. The handler returns the failure, or
// nothing when the step passed.
struct ScriptCommand {
    using Handler = std::string (*)(ScriptRunner& runner, const ScriptLine& line);
    std::string_view name;
    std::string_view arguments; // "NAME TEXT"; a word in brackets may be left out
    std::size_t required = 0;
    Handler run = nullptr;

    std::string Usage() const;
};

class ScriptRunner {
  public:
    // `realtime`: waits take real time and frames run at about 60 per
    // second; otherwise the world's manual clock is advanced as fast as the
    // frames can be computed.
    ScriptRunner(World& world, bool realtime) : world_(world), realtime_(realtime) {}

    static bool Parse(const std::string& text, std::vector<ScriptLine>& lines, std::string& error);
    ScriptResult Run(const std::vector<ScriptLine>& lines, const std::string& scriptName);

    // Every command, in the order docs/scripts.md lists them.
    static std::span<const ScriptCommand> Commands();

  private:
    std::string Execute(const ScriptLine& line); // empty on success, else the failure
    // The commands of one player (ScriptRunner.cpp), and those that
    // coordinate two game processes through files and look at the online
    // table (ScriptRunnerTwoPlayers.cpp).
    static std::span<const ScriptCommand> OnePlayerCommands();
    static std::span<const ScriptCommand> TwoPlayerCommands();
    // The line does not fit the command: its usage, and the run ends as a
    // script that cannot be understood.
    std::string Misused();
    // Runs frames until `done` holds or `seconds` passed; false on timeout.
    bool WaitFor(const std::function<bool()>& done, double seconds);
    void Wait(double seconds);
    void Frames(int n);
    GameObject* Control(const std::string& name, std::string& error);

    World& world_;
    bool realtime_;
    bool syntaxError_ = false;
    const ScriptCommand* current_ = nullptr; // the command being run
};

} // namespace velkoda
