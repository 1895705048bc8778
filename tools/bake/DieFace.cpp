#include "DieFace.h"

#include "Symbols.h"

namespace velkoda::bake {

namespace {
const Color kIvory = rgb(0xF5EEDC);
const Color kIvoryEdge = rgb(0xE4D7BC);
const Color kIvoryCorner = rgb(0xD2C2A0);
} // namespace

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

} // namespace velkoda::bake
