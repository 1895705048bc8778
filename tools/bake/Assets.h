#pragma once
// One function per asset family; each writes its files through the writer.

#include "AssetWriter.h"

namespace velkoda::bake {

void bakeSymbols(AssetWriter& out);
void bakeDice(AssetWriter& out);
void bakeAvatars(AssetWriter& out);
void bakeThemes(AssetWriter& out);
void bakeLogo(AssetWriter& out);
void bakeUi(AssetWriter& out);
void bakeSounds(AssetWriter& out);

// Every family above, then the manifest.
void bakeAllAssets(AssetWriter& out);

} // namespace velkoda::bake
