#pragma once
// The game program: reads the command line and the settings file, picks the
// device (a window, or none), builds the world and runs it until it quits.
#include <string>
#include <vector>

namespace velkoda {

struct AppOptions {
    bool headless = false;
    bool window = false; // with --script: show the window while the script runs
    bool realtime = false;
    bool verbose = false;
    bool announce = false;     // what the game says for a player who cannot see the screen, on stderr
    bool reduceMotion = false; // shorter glides and fades
    std::string script;
    std::string dataDir;
    std::string configFile;
    std::string assetDir;
    std::string startScene;
    unsigned seed = 0;
    std::string room; // a room code or an invitation link
};

// Returns the process exit code. Prints usage and errors itself.
int RunApp(const std::vector<std::string>& args);

} // namespace velkoda
