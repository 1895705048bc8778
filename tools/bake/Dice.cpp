/*
 * Draws the symbols and die faces through the shared drawing routines and hands each finished
 * canvas to the writer: one picture per symbol, one atlas of square faces, then one rounded tile
 * per face.
 */
#include "Assets.h"
#include "DieFace.h"
#include "Symbols.h"

#include <string>

namespace velkoda::bake {

void bakeSymbols(AssetWriter& out) {
    for (int k = 1; k <= kSymbolCount; ++k) {
        Canvas c(256, 256);
        drawSymbol(c, k, {128, 128}, 256);
        out.png("symbols/symbol" + std::to_string(k) + ".png", c);
    }
}

void bakeDice(AssetWriter& out) {
    const int cell = 512;
    Canvas atlas(3 * cell, 2 * cell);
    for (int k = 1; k <= kSymbolCount; ++k) {
        // Row by row, three to a row: k = 5 gives column 1, row 1, so its cell starts at pixel
        // (512, 512).
        const int col = (k - 1) % 3, row = (k - 1) / 3;
        drawDieFace(atlas, k, {static_cast<float>(col * cell), static_cast<float>(row * cell)}, cell,
                    Corners::Square);
    }
    out.png("dice/die_atlas.png", atlas);
    for (int k = 1; k <= kSymbolCount; ++k) {
        Canvas c(256, 256);
        drawDieFace(c, k, {0, 0}, 256, Corners::Round);
        out.pngOnly("dice/die_face" + std::to_string(k) + ".png", c);
    }
}

} // namespace velkoda::bake
