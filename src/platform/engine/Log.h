#pragma once
// The engine's one debug log, with a switch. Off means silent: the splash
// turns it off for the whole run, so game lines only show in tests and tools.
#include <functional>
#include <string>
#include <string_view>

namespace velkoda {

enum class LogLevel { Info, Warning, Error };

class Log {
  public:
    static void SetEnabled(bool on);
    static bool Enabled();
    // A developer's --verbose: the game's own "log off" no longer silences it.
    static void KeepOn(bool on);

    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    // Engine-level notices that must be seen even when the game log is off
    // (a corrupt settings file, an unknown scene). They go to the sink too.
    static void Engine(LogLevel level, std::string_view text);

    // Where lines go; stderr by default. Tests capture lines here.
    using Sink = std::function<void(LogLevel, std::string_view)>;
    static void SetSink(Sink sink);
};

} // namespace velkoda
