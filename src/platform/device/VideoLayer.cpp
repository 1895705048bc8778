/*
 * Shows the current picture of the world's VideoPlayer as one opaque quad. Draw looks the player
 * up on each call, refreshes a texture kept between calls when the player or its frame serial
 * differs from the last upload, then fits the quad to the target. Hash feeds the same player and
 * serial into a frame hash without touching GL, so it needs no Init, while Draw does.
 */
#include "platform/device/VideoLayer.h"

#include "platform/engine/World.h"
#include "platform/video/VideoPlayer.h"

#include <GLES3/gl3.h>

#include <algorithm>

namespace velkoda::gfx {

namespace {

const char* kVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
out vec2 vUv;
void main() {
    vUv = aUv;
    gl_Position = vec4(aPos, 0.0, 1.0);
}
)";

// Alpha is forced to 1, so whatever alpha the clip's pixels carry has no effect.
const char* kFragment = R"(
in vec2 vUv;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    fragColor = vec4(texture(uTex, vUv).rgb, 1.0);
}
)";

} // namespace

VideoLayer::~VideoLayer() {
    if (texture_) glDeleteTextures(1, &texture_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

bool VideoLayer::Init(bool es, std::string& error) {
    if (!program_.Build(kVertex, kFragment, es, error)) return false;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Room for four corners of x, y, u, v. Draw fills it each time because the corners depend on
    // the clip and target sizes.
    glBufferData(GL_ARRAY_BUFFER, 16 * sizeof(float), nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glBindVertexArray(0);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Only level 0 is ever uploaded, and the default minifying filter expects mipmaps, so without
    // this line the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

// The player's address is hashed along with the serial, so two players at the same serial still
// give different input.
void VideoLayer::Hash(World& world, FrameHash& hash) {
    const VideoPlayer* player = world.FindObjectOfType<VideoPlayer>();
    const bool shown = player && player->IsEnabled() && !player->Pixels().empty();
    hash.Add(shown);
    if (shown)
        hash.Add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(player))),
            hash.Add(static_cast<std::uint64_t>(player->FrameSerial()));
}

void VideoLayer::Draw(World& world, int width, int height) {
    drawCalls_ = 0;
    const VideoPlayer* player = world.FindObjectOfType<VideoPlayer>();
    if (!player || !player->IsEnabled() || player->Pixels().empty() || width <= 0 || height <= 0) return;
    const int w = player->Width(), h = player->Height();
    if (w <= 0 || h <= 0) return;

    glBindTexture(GL_TEXTURE_2D, texture_);
    // The serial alone is not enough: another player may have reached the same number.
    if (player != uploadedFrom_ || player->FrameSerial() != uploadedSerial_) {
        // Rows are read without padding, whatever other upload code has set. An alignment of 8
        // would take a 3-pixel row of 12 bytes as 16.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // The stored size starts at 0 x 0, so the first upload allocates the storage that later
        // same-size frames overwrite in place.
        if (w != textureW_ || h != textureH_) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         player->Pixels().data());
            textureW_ = w;
            textureH_ = h;
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, player->Pixels().data());
        }
        uploadedFrom_ = player;
        uploadedSerial_ = player->FrameSerial();
    }

    // Letterboxed: the clip's aspect kept, the rest left to the background.
    const float scale = std::min(static_cast<float>(width) / static_cast<float>(w),
                                 static_cast<float>(height) / static_cast<float>(h));
    // Half extents in clip space, where 1 reaches the target's edge. A 1920x1080 clip on a
    // 1080x1920 target has scale 0.5625, x = 1 and y = 607.5 / 1920, about 0.32.
    const float x = static_cast<float>(w) * scale / static_cast<float>(width);
    const float y = static_cast<float>(h) * scale / static_cast<float>(height);
    // Rows come top first: the top of the picture at the top of the target.
    const float quad[16] = {-x, -y, 0, 1, x, -y, 1, 1, -x, y, 0, 0, x, y, 1, 0};
    // Without the depth test the quad covers the scene whatever depths it left. These states stay
    // off afterwards.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    program_.Use();
    glUniform1i(program_.Uniform("uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(quad), quad);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    drawCalls_ = 1;
}

} // namespace velkoda::gfx
