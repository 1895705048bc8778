#pragma once
// What loading one picture costs the window's renderer: the baked texture
// (read and uploaded as it is) against the PNG (decoded, premultiplied and
// mipmapped at run time). Needs a current GL context (a window device).
#include <string>

namespace velkoda::bench {

void MeasureTextureLoads(const std::string& assets);

} // namespace velkoda::bench
