/*
 * Draws depth as a directional light sees it into a texture set up for comparison sampling. Init
 * has to succeed first; each update is then Begin, one DrawCaster per mesh, and End, with the
 * casters relying on the program and framebuffer that Begin leaves bound. Begin also works out the
 * light's view-projection matrix, which places the casters here and is handed out for looking up
 * the finished map.
 */
#include "platform/device/ShadowMap.h"

#include <GLES3/gl3.h>

#include <cmath>

namespace velkoda::gfx {

namespace {
const char* kVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uMvp;
void main() { gl_Position = uMvp * vec4(aPos, 1.0); }
)";
const char* kFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";
} // namespace

ShadowMap::~ShadowMap() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (depth_) glDeleteTextures(1, &depth_);
}

bool ShadowMap::Init(bool es, int size, std::string& error) {
    if (!program_.Build(kVertex, kFragment, es, error)) return false;
    size_ = size;
    glGenTextures(1, &depth_);
    glBindTexture(GL_TEXTURE_2D, depth_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size_, size_, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    // Linear filtering of a compared depth texture gives 2×2 soft edges for free.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A shadow sampler now returns the outcome of "reference <= stored depth" instead of the depth
    // itself.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_, 0);
    // Only depth is attached, so colour output and reads are switched off; some desktop GL
    // versions call the framebuffer incomplete otherwise.
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) error = "the shadow map's depth target is incomplete";
    return ok;
}

void ShadowMap::Begin(Vec3 lightDir, Vec3 center, float radius) {
    // Saved before the binds below, since the caller may be drawing into a framebuffer other than
    // the default one.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFbo_);
    glGetIntegerv(GL_VIEWPORT, previousViewport_);
    // A view along the light (+Z forward, as the cameras look).
    Vec3 f = lightDir.Normalized();
    // A light within about 18 degrees of vertical is nearly parallel to Y, and the cross product
    // would shrink towards zero, so Z takes over as up.
    Vec3 up = std::abs(f.y) > 0.95f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    Vec3 r = Cross(up, f).Normalized(), u = Cross(f, r);
    // Two radii back, the sphere spans depths of one to three radii: for radius 5 that is 5 to 15,
    // within the 2.5 to 20 given to Orthographic.
    Vec3 eye = center - f * (radius * 2);
    Mat4 view;
    view.At(0, 0) = r.x, view.At(0, 1) = r.y, view.At(0, 2) = r.z, view.At(0, 3) = -Dot(r, eye);
    view.At(1, 0) = u.x, view.At(1, 1) = u.y, view.At(1, 2) = u.z, view.At(1, 3) = -Dot(u, eye);
    view.At(2, 0) = f.x, view.At(2, 1) = f.y, view.At(2, 2) = f.z, view.At(2, 3) = -Dot(f, eye);
    viewProj_ = Orthographic(radius, 1, radius * 0.5f, radius * 4) * view;

    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, size_, size_);
    glEnable(GL_DEPTH_TEST);
    // glClear obeys the depth mask, so writes must be on first or old depths would survive.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2, 4); // keeps lit faces from shadowing themselves
    program_.Use();
}

// The vertex array needs positions at location 0 and its own buffer of 32-bit indices; the null
// pointer means offset 0 in that buffer.
void ShadowMap::DrawCaster(const Mat4& model, unsigned vao, int indexCount) {
    Mat4 mvp = viewProj_ * model;
    glUniformMatrix4fv(program_.Uniform("uMvp"), 1, GL_FALSE, mvp.Data());
    glBindVertexArray(vao);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
}

void ShadowMap::End() {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFbo_));
    glViewport(previousViewport_[0], previousViewport_[1], previousViewport_[2], previousViewport_[3]);
}

} // namespace velkoda::gfx
