#include "Assets.h"

namespace velkoda::bake {

void bakeAllAssets(AssetWriter& out) {
    bakeSymbols(out);
    bakeDice(out);
    bakeAvatars(out);
    bakeThemes(out);
    bakeLogo(out);
    bakeUi(out);
    bakeSounds(out);
    out.writeManifest();
}

} // namespace velkoda::bake
