#pragma once
// The ivory die face with its symbol, shared by the dice atlas, the UI tiles,
// the theme previews and the logo.

#include "Canvas.h"

namespace velkoda::bake {

enum class Corners { Square, Round };

// One die face in the square at originPx of sizePx: ivory that darkens towards
// the rounded edges of the cube, the symbol large and centred. The atlas needs
// square faces (the cube model rounds them); UI tiles want round corners.
void drawDieFace(Canvas& canvas, int number, Vec2 originPx, float sizePx, Corners corners);

} // namespace velkoda::bake
