#pragma once
// The server's log: one line per event on stderr, with a UTC time stamp.
// Thread-safe. Secrets (the envelope password) never go through here.
#include <string_view>

namespace velkoda::server {

enum class LogLevel { Debug, Info, Warning, Error };

void Log(LogLevel level, std::string_view message);

// Lines below this level are dropped (default Info). Tests raise it to keep quiet.
void SetLogLevel(LogLevel minimum);

} // namespace velkoda::server
