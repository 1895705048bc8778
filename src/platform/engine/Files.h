#pragma once
// Small file helpers for the app data folder: the marker files and the
// room-code list are plain text files addressed by name.
#include <functional>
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

// Called after every file the game writes (a text file, the stored
// settings), with its path: the browser copies the data folder into its
// storage then. One listener; an empty function removes it.
void SetFileWriteListener(std::function<void(const std::string& path)> listener);
// For the writers of this module: tells the listener.
void NotifyFileWritten(const std::string& path);

} // namespace velkoda
