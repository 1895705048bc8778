#pragma once
// Drives the game like a player, from a text file of commands (one a line,
// "#" starts a comment; arguments with blanks go in double quotes). The
// commands are listed in docs/scripts.md. A failed expectation stops the run
// with a message naming the line.
#include "platform/engine/World.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace velkoda {

struct ScriptLine {
    int number = 0;
    std::vector<std::string> words;
};

struct ScriptResult {
    bool ok = true;
    int exitCode = 0; // 0 passed, 1 an expectation failed, 2 the script itself is wrong
    std::string message;
};

class ScriptRunner {
public:
    // `realtime`: waits take real time and frames run at about 60 per
    // second; otherwise the world's manual clock is advanced as fast as the
    // frames can be computed.
    ScriptRunner(World& world, bool realtime) : world_(world), realtime_(realtime) {}

    static bool Parse(const std::string& text, std::vector<ScriptLine>& lines, std::string& error);
    ScriptResult Run(const std::vector<ScriptLine>& lines, const std::string& scriptName);

private:
    std::string Execute(const ScriptLine& line); // empty on success, else the failure
    // The commands that coordinate two game processes through files and look
    // at the online table (ScriptRunnerTwoPlayers.cpp); `handled` false when
    // the command is not one of them.
    std::string ExecuteTwoPlayer(const ScriptLine& line, bool& handled);
    // Runs frames until `done` holds or `seconds` passed; false on timeout.
    bool WaitFor(const std::function<bool()>& done, double seconds);
    void Wait(double seconds);
    void Frames(int n);
    GameObject* Control(const std::string& name, std::string& error);

    World& world_;
    bool realtime_;
    bool syntaxError_ = false;
};

} // namespace velkoda
