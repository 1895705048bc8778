#include "Assets.h"
#include "Symbols.h"

#include <string>

namespace velkoda::bake {

namespace {

const Color kIvory = rgb(0xF5EEDC);
const Color kIvoryEdge = rgb(0xE4D7BC);
const Color kIvoryCorner = rgb(0xD2C2A0);

enum class Corners { Square, Round };

// One die face in the square at originPx of sizePx: ivory that darkens towards
// the rounded edges of the cube, the symbol large and centred. The atlas needs
// square faces (the cube model rounds them); UI tiles want round corners.
void drawDieFace(Canvas& canvas, int number, Vec2 originPx, float sizePx, Corners corners) {
    canvas.setView(originPx + Vec2{sizePx, sizePx} * 0.5f, sizePx * 0.5f);
    const Shape rounded = roundRect({0, 0}, {1, 1}, 0.30f);
    const Shape face =
        corners == Corners::Square ? roundRect({0, 0}, {1, 1}, 0.001f) : offset(rounded, -0.5f / 128);
    canvas.fill(face, [&](Vec2 p) {
        const float d = rounded.sdf(p);
        // Towards the edge the face turns away from the light, most at the corners.
        const float edge = smoothstep(-0.18f, 0.0f, d);
        const float corner = smoothstep(0.0f, 0.12f, d);
        // A broad, faint light from the upper left.
        const float light = 0.5f - 0.12f * (p.x + p.y);
        const Color lit = mix(kIvory, lighter(kIvory, 0.5f), clamp01(light) * 0.5f);
        return mix(mix(lit, kIvoryEdge, edge), kIvoryCorner, corner);
    });
    // The symbol sits slightly pressed in: a faint shadow below and to the right.
    const float symbolSize = sizePx * 0.76f;
    const Vec2 centre = originPx + Vec2{sizePx, sizePx} * 0.5f;
    drawSymbolShadow(canvas, number, centre, symbolSize, Vec2{sizePx, sizePx} * 0.012f, sizePx * 0.012f,
                     rgb(0x6B5A3A, 0.30f));
    drawSymbol(canvas, number, centre, symbolSize);
}

} // namespace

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
        const int col = (k - 1) % 3, row = (k - 1) / 3;
        drawDieFace(atlas, k, {static_cast<float>(col * cell), static_cast<float>(row * cell)}, cell,
                    Corners::Square);
    }
    out.png("dice/die_atlas.png", atlas);
    for (int k = 1; k <= kSymbolCount; ++k) {
        Canvas c(256, 256);
        drawDieFace(c, k, {0, 0}, 256, Corners::Round);
        out.png("dice/die_face" + std::to_string(k) + ".png", c);
    }
}

} // namespace velkoda::bake
