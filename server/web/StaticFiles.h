#pragma once
// The browser build of the game, served from a folder at "/" on the server's
// own port, beside the game's endpoints (their longer routes win).
//
// - GET and HEAD; "/" and "/folder/" give that folder's index.html; the query
//   ("/?room=…") is the page's business and does not choose the file.
// - A precompressed sibling ("game.wasm.br", "game.wasm.gz") is sent with
//   Content-Encoding when the request's Accept-Encoding allows it, and every
//   answer for a file that has one says "Vary: Accept-Encoding".
// - The file as it is (not a compressed sibling) is also served in one byte
//   range ("Range: bytes=…", 206, 416 for a range past its end; several
//   ranges get the whole file), as video players ask to play and seek.
// - Names that carry a content hash ("game.3f2a9c1d.wasm", "game-3f2a9c1d.js")
//   never change: cached for a year as immutable. Everything else (the page
//   itself) is revalidated on every load, cheaply, through its ETag.
// - The path is outside input (see WebPath.h): no "..", no escaped slashes,
//   no hidden files, no symbolic links out of the folder or to a hidden file.
#include "server/core/HttpMessage.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace velkoda::server {
class Router;
}

namespace velkoda::server::web {

class StaticFiles {
  public:
    // Throws std::runtime_error when root is not a readable folder.
    explicit StaticFiles(const std::filesystem::path& root);

    HttpResponse Serve(const HttpRequest& request) const;

    // GET and HEAD on "/"; copies this object into the routes.
    void Register(Router& router) const;

    const std::filesystem::path& Root() const { return root_; }

    // The web build that goes with the program, when there is one (a folder
    // with an index.html): <dir>/../share/velkoda/web as installed,
    // <dir>/../web beside it, or <dir>/../../web/site as scripts/build-web
    // stages it in the build tree.
    static std::optional<std::filesystem::path> InstalledRoot(const std::filesystem::path& programDir);

    static bool IsContentHashed(std::string_view fileName);

  private:
    std::filesystem::path root_; // canonical
};

} // namespace velkoda::server::web
