/*
 * Bake steps that write nothing; linking them beside Logo.cpp or Sounds.cpp would define bakeLogo
 * or bakeSounds twice.
 */
#include "Assets.h"
namespace velkoda::bake {
void bakeThemes(AssetWriter&) {}
void bakeLogo(AssetWriter&) {}
void bakeUi(AssetWriter&) {}
void bakeSounds(AssetWriter&) {}
}
