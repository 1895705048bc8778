/*
 * Draws a list of UI quads in list order, so later quads cover earlier ones, with one draw call
 * for each run of neighbours that share a texture. Init must have succeeded, and its GL context
 * must be current, before Draw is called. Draw looks up textures in the two caches, expands the
 * quads to triangles on the CPU, uploads them all at once and then draws run by run. Colour,
 * corner radius, softness and greying travel with each vertex instead of in uniforms, so only a
 * texture change ends a run.
 */
#include "platform/device/UiRenderer.h"

#include "platform/device/Mat4.h"
#include "platform/device/TextCache.h"
#include "platform/device/TextureCache.h"

#include <GLES3/gl3.h>

namespace velkoda::gfx {

namespace {

// The attribute sizes in Init and the order of values in PushQuad must both match this layout; the
// stride is 15 * 4 = 60 bytes.
constexpr int kFloats = 15; // pos 2, uv 2, colour 4, local 2, half size 2, radius/soft/grey 3

const char* kVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec2 aHalf;
layout(location = 5) in vec3 aShape;
uniform mat4 uProj;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec2 vHalf;
out vec3 vShape;
void main() {
    vUv = aUv; vColor = aColor; vLocal = aLocal; vHalf = aHalf; vShape = aShape;
    gl_Position = uProj * vec4(aPos, 0.0, 1.0);
}
)";

// roundBox gives the distance to the outline, negative inside. With softness 1 the coverage falls
// from 1 at d = -0.5 to 0 at d = 0.5. Coverage scales all four channels, alpha too, so the colour
// stays premultiplied.
const char* kFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec2 vHalf;
in vec3 vShape;
uniform sampler2D uTex;
out vec4 fragColor;
float roundBox(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
    vec4 c = texture(uTex, vUv) * vColor;
    float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    c.rgb = mix(c.rgb, vec3(grey), vShape.z);
    float d = roundBox(vLocal, vHalf, vShape.x);
    fragColor = c * clamp(0.5 - d / vShape.y, 0.0, 1.0);
}
)";

void PushQuad(std::vector<float>& v, const UiQuad& q) {
    // Soft shapes (shadows) need room around the shape for their fall-off.
    float e = q.soft > 1 ? q.soft : 0.5f;
    float hw = q.rect.w / 2, hh = q.rect.h / 2, cx = q.rect.x + hw, cy = q.rect.y + hh;
    // The texture range grows in proportion to the margin, so the picture stays fixed to the
    // shape: 100 pixels wide with e = 0.5 gives u from -0.005 to 1.005.
    float du = (q.u1 - q.u0) * e / q.rect.w, dv = (q.v1 - q.v0) * e / q.rect.h;
    const float xs[2] = {-hw - e, hw + e}, ys[2] = {-hh - e, hh + e};
    const float us[2] = {q.u0 - du, q.u1 + du}, vs[2] = {q.v0 - dv, q.v1 + dv};
    // Two triangles that share a diagonal. Their winding does not matter because Draw turns
    // culling off.
    const int corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    for (auto& c : corners) {
        float lx = xs[c[0]], ly = ys[c[1]];
        v.insert(v.end(), {cx + lx, cy + ly, us[c[0]], vs[c[1]], q.color.r, q.color.g, q.color.b, q.color.a,
                           lx, ly, hw, hh, q.radius, q.soft, q.desaturate});
    }
}

} // namespace

// Handles still at 0 were never created and are skipped; deleting the others needs the GL context
// to be current.
UiRenderer::~UiRenderer() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (mipSampler_) glDeleteSamplers(1, &mipSampler_);
    if (flatSampler_) glDeleteSamplers(1, &flatSampler_);
}

bool UiRenderer::Init(bool es, std::string& error) {
    if (!program_.Build(kVertex, kFragment, es, error)) return false;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const int sizes[6] = {2, 2, 4, 2, 2, 3};
    int offset = 0;
    // The offset counts floats and is turned into bytes here: the colour starts after 4 floats, at
    // byte 16.
    for (GLuint i = 0; i < 6; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, kFloats * 4,
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset * 4)));
        offset += sizes[i];
    }
    glBindVertexArray(0);
    // A bound sampler overrides the texture's own filter and wrap settings. Two are needed because
    // a mipmap filter on a texture without mip levels makes it incomplete.
    for (unsigned* s : {&mipSampler_, &flatSampler_}) {
        glGenSamplers(1, s);
        glSamplerParameteri(*s, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(*s, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(*s, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    glSamplerParameteri(mipSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(flatSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    return true;
}

void UiRenderer::Draw(const std::vector<UiQuad>& quads, TextureCache& textures, TextCache& text, int width,
                      int height) {
    // Reset before the early returns, so a frame without quads reports 0.
    drawCalls_ = 0;
    if (quads.empty()) return;
    // Resolve each quad's texture first, then cut the list into runs that share one.
    std::vector<const Texture*> tex;
    tex.reserve(quads.size());
    vertices_.clear();
    for (const UiQuad& q : quads) {
        const Texture* t = &textures.White();
        if (q.texture.kind == UiTexture::Kind::Sprite)
            t = &textures.Get(q.texture.key, TextureCache::Fallback::Placeholder);
        else if (q.texture.kind == UiTexture::Kind::Text)
            t = &text.Get(q.texture.key, q.texture.px, q.texture.bold);
        // A skipped quad adds neither a texture nor vertices, so tex[i] keeps matching the six
        // vertices from i * 6.
        if (!t->id) continue;
        tex.push_back(t);
        PushQuad(vertices_, q);
    }
    if (tex.empty()) return;

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    program_.Use();
    Mat4 proj = PixelProjection(static_cast<float>(width), static_cast<float>(height));
    glUniformMatrix4fv(program_.Uniform("uProj"), 1, GL_FALSE, proj.Data());
    glUniform1i(program_.Uniform("uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(float)), vertices_.data(),
                 GL_STREAM_DRAW);
    std::size_t start = 0;
    // Runs one step past the end to close the last run. Textures A, A, B draw 12 vertices from 0
    // at i = 2, then 6 from 12 at i = 3.
    for (std::size_t i = 1; i <= tex.size(); ++i) {
        if (i < tex.size() && tex[i]->id == tex[start]->id) continue;
        glBindTexture(GL_TEXTURE_2D, tex[start]->id);
        glBindSampler(0, tex[start]->mipmapped ? mipSampler_ : flatSampler_);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(start * 6), static_cast<GLsizei>((i - start) * 6));
        ++drawCalls_;
        start = i;
    }
    // A sampler left on unit 0 would also override the settings of textures drawn later by other
    // code, such as VideoLayer's.
    glBindSampler(0, 0);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

} // namespace velkoda::gfx
