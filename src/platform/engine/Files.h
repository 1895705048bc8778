#pragma once
// Small file helpers for the app data folder: the marker files and the
// room-code list are plain text files addressed by name.
#include <optional>
#include <string>

namespace velkoda {

bool FileExists(const std::string& path);
std::optional<std::string> ReadTextFile(const std::string& path);
// Creates the file or empties it, then writes `content` as its whole content.
bool WriteTextFile(const std::string& path, const std::string& content);

// The app data folder when none is given: $XDG_DATA_HOME/velkoda, else
// ~/.local/share/velkoda (where SDL's pref path lies on Linux desktops).
std::string DefaultDataDir();

} // namespace velkoda
