/*
 * Looks up a Content-Type in a fixed table by the text after a name's last dot, ignoring letter
 * case; MimeTypeFor turns a miss into the generic binary type.
 */
#include "server/web/MimeTypes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace velkoda::server::web {

namespace {

struct Type {
    std::string_view extension;
    std::string_view mime;
};

// Extensions are written in lower case without the dot, because Find lower-cases the name's
// extension before it compares.
constexpr std::array kTypes{
    Type{"html", "text/html; charset=utf-8"},
    Type{"htm", "text/html; charset=utf-8"},
    Type{"js", "text/javascript; charset=utf-8"},
    Type{"mjs", "text/javascript; charset=utf-8"},
    Type{"css", "text/css; charset=utf-8"},
    Type{"json", "application/json"},
    Type{"webmanifest", "application/manifest+json"},
    Type{"map", "application/json"},
    Type{"txt", "text/plain; charset=utf-8"},
    Type{"wasm", "application/wasm"},
    Type{"data", "application/octet-stream"},
    Type{"bin", "application/octet-stream"},
    Type{"svg", "image/svg+xml"},
    Type{"ico", "image/x-icon"},
    Type{"png", "image/png"},
    Type{"jpg", "image/jpeg"},
    Type{"jpeg", "image/jpeg"},
    Type{"webp", "image/webp"},
    Type{"wav", "audio/wav"},
    Type{"ogg", "audio/ogg"},
    Type{"mp3", "audio/mpeg"},
    Type{"mp4", "video/mp4"},
    Type{"webm", "video/webm"},
    Type{"ttf", "font/ttf"},
    Type{"otf", "font/otf"},
    Type{"woff", "font/woff"},
    Type{"woff2", "font/woff2"},
};

const Type* Find(std::string_view fileName) {
    // PHOTO.PNG gives "png" and a match. For "v1.2/readme" the last dot is in the folder, so the
    // text is "2/readme", which matches no row.
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return nullptr;
    std::string ext(fileName.substr(dot + 1));
    // The unsigned char parameter matters: tolower on a negative char value is undefined.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const Type& t : kTypes)
        if (t.extension == ext) return &t;
    return nullptr;
}

} // namespace

std::string_view MimeTypeFor(std::string_view fileName) {
    const Type* t = Find(fileName);
    return t ? t->mime : std::string_view("application/octet-stream");
}

} // namespace velkoda::server::web
