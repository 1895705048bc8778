#pragma once
// The Content-Type of a served file, from its extension. The browser refuses
// to stream-compile a module that is not served as application/wasm, and a
// script or style sheet with another type is blocked under nosniff.
#include <string_view>

namespace velkoda::server::web {

// "index.html" -> "text/html; charset=utf-8"; unknown -> "application/octet-stream".
std::string_view MimeTypeFor(std::string_view fileName);

} // namespace velkoda::server::web
