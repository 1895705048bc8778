#pragma once
// velkoda-bake clip: renders the tutorial clip and encodes it with libavcodec.
#include <string_view>
#include <vector>

namespace velkoda::bake {

// clip --assets DIR --font FILE --out FILE [--frame N --png FILE]
int runClip(const std::vector<std::string_view>& args);

} // namespace velkoda::bake
