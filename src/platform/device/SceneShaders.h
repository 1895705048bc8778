/*
 * These GLSL sources form two programs: one lights the meshes, the other paints soft dark patches
 * that stand for shadows. In the lit pair the vertex stage passes on the world position, the
 * normal and a position in the light's view, and the fragment stage combines them into ambient,
 * direct and specular light. Both vertex stages use the same camera matrix, so patches and meshes
 * line up.
 */
#pragma once
// The GLSL of the 3D pass (the common subset of GLSL ES 3.00 and 3.30; the
// version line is added when the program is built).

namespace velkoda::gfx::shaders {

// The normal goes out unnormalised because interpolation would shorten it anyway, so the fragment
// stage normalises it again.
inline constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform mat4 uLightVP;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vShadow;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormalMat * aNormal;
    vUv = aUv;
    // A little along the normal, so lit faces do not shadow themselves.
    vShadow = uLightVP * vec4(w.xyz + normalize(vNormal) * 0.015, 1.0);
    gl_Position = uViewProj * w;
}
)";

// Points outside the light's map count as lit, so the map's edge casts no shadow. Full shadow
// leaves a quarter of the direct light: a diffuse term of 0.8 drops to 0.2. With uAmbient at 0.4,
// direct light is scaled by 0.6, which keeps their sum near 1.
inline constexpr const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vShadow;
uniform sampler2D uTex;
uniform highp sampler2DShadow uShadow;
uniform float uShadowOn;
uniform float uShadowTexel;
uniform float uShadowTaps;
uniform vec4 uColor;
uniform float uTiling;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform float uAmbient;
uniform vec3 uEye;
uniform vec3 uViewDir;
uniform float uOrtho;
uniform float uSpecular;
out vec4 fragColor;
float Lit() {
    if (uShadowOn < 0.5) return 1.0;
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.z >= 1.0 || p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0) return 1.0;
    // One linear look-up of the compared map is already a 2x2 filter.
    if (uShadowTaps < 2.0) return texture(uShadow, p);
    float d = uShadowTexel * 0.75, s = 0.0;
    s += texture(uShadow, vec3(p.xy + vec2(-d, -d), p.z));
    s += texture(uShadow, vec3(p.xy + vec2(d, -d), p.z));
    s += texture(uShadow, vec3(p.xy + vec2(-d, d), p.z));
    s += texture(uShadow, vec3(p.xy + vec2(d, d), p.z));
    return 0.25 * s;
}
void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 l = normalize(-uLightDir);
    vec3 v = uOrtho > 0.5 ? -uViewDir : normalize(uEye - vWorld);
    vec4 tex = texture(uTex, vUv * uTiling);
    vec3 base = tex.rgb * uColor.rgb;
    float diff = max(dot(n, l), 0.0);
    if (diff > 0.0) diff *= mix(0.25, 1.0, Lit()); // sky and bounce light still reach into a shadow
    // Sky above, warm bounce from the table below.
    vec3 ambient = uAmbient * mix(vec3(0.62, 0.55, 0.5), vec3(1.0, 0.98, 0.96), 0.5 + 0.5 * n.y);
    vec3 h = normalize(l + v);
    float shine = diff > 0.0 ? pow(max(dot(n, h), 0.0), 64.0) * uSpecular : 0.0;
    // Ambient and direct light share the budget, so a face turned to the
    // light shows its texture at about its own brightness, not washed out.
    vec3 c = base * (ambient + diff * uLightColor * (1.0 - uAmbient)) + shine * uLightColor;
    fragColor = vec4(min(c, vec3(1.0)), tex.a * uColor.a);
}
)";

// Positions arrive in world space already. All corners of a patch need the same aShape, since it
// is interpolated. The fragment stage measures the distance to a rounded square: with half size 1,
// radius 0.2 and softness 0.1, local point (1, 0) is at distance 0 and gets half the darkness.
inline constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec4 aShape;
uniform mat4 uViewProj;
out vec2 vLocal;
out vec4 vShape;
void main() {
    vLocal = aLocal; vShape = aShape;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// aShape: half size, corner radius, softness, darkness.
inline constexpr const char* kShadowFragment = R"(
in vec2 vLocal;
in vec4 vShape;
out vec4 fragColor;
void main() {
    vec2 q = abs(vLocal) - vec2(vShape.x) + vShape.y;
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.y;
    float a = vShape.w * (1.0 - smoothstep(-vShape.z, vShape.z, d));
    fragColor = vec4(0.0, 0.0, 0.0, a);
}
)";

} // namespace velkoda::gfx::shaders
