#pragma once
// The six picture symbols of the dice, numbered 1..6 everywhere in the game:
// 1 sun, 2 crescent moon, 3 star, 4 heart, 5 leaf, 6 anchor.

#include "Canvas.h"

namespace velkoda::bake {

constexpr int kSymbolCount = 6;

// The symbol's silhouette in units where it fits a circle of radius 1 around 0.
Shape symbolShape(int number);
Color symbolColour(int number);
// Draws symbol `number` centred at centrePx, fitting a square of sizePx (outline included).
// A soft shadow of the symbol's outlined silhouette, for symbols set on a surface.
void drawSymbolShadow(Canvas& canvas, int number, Vec2 centrePx, float sizePx, Vec2 offsetPx, float blurPx,
                      Color colour);
void drawSymbol(Canvas& canvas, int number, Vec2 centrePx, float sizePx, float rotation = 0.0f);

} // namespace velkoda::bake
