#pragma once
// From a request path to a file of the web root. The path is outside input:
// only plain names below the root come through, and a symbolic link that
// leads out of the root counts as no file at all.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velkoda::server::web {

// The path relative to the root ("index.html", "assets/game.wasm"), percent
// escapes decoded; a path ending in "/" names that folder's index.html.
// Nothing for a path that does not start with "/", a bad escape, an escaped
// "/" or "\", a NUL or backslash, or a segment that is "..", "." or starts
// with "." (hidden files are not served either).
std::optional<std::string> CleanWebPath(std::string_view urlPath);

// The regular file root/relative when it exists and its real location (all
// links followed) is inside canonicalRoot, which must itself be canonical,
// and names no hidden file or folder there either.
std::optional<std::filesystem::path> FileInsideRoot(const std::filesystem::path& canonicalRoot,
                                                    const std::string& relative);

} // namespace velkoda::server::web
