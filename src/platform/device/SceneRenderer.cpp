/*
 * Turns a world into lists of things to draw, then draws them with OpenGL. Init builds the
 * programs and meshes once and needs a current GL context. For a frame, Collect fills the item
 * lists, camera and light that Draw reads, and Draw keeps a fixed order: shadow map, solid things,
 * floor shadows, see-through things. Items point at the world's MeshRenderer objects, so these
 * must outlive the Draw that follows. What Collect adds to the hash tells whether the frame
 * changed; a separate key tells whether the shadow map did.
 */
#include "platform/device/SceneRenderer.h"

#include "platform/device/MeshBuilder.h"
#include "platform/device/SceneShaders.h"
#include "platform/device/TextureCache.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene3D.h"
#include "platform/engine/World.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace velkoda::gfx {

namespace {

constexpr float kMaxCasterSize = 2.5f;     // bigger things are the table, not dice
constexpr float kMinReceiverSize = 1.5f;   // a floor is at least this wide
constexpr float kMaxReceiverHeight = 1.5f; // and no taller (a wall is no floor)
constexpr float kMaxShadowRadius = 14;     // the shadow map never spreads thinner than this

Vec3 Abs(Vec3 v) {
    return {std::abs(v.x), std::abs(v.y), std::abs(v.z)};
}

} // namespace

// The GL context must still be current here. Names that are still zero are skipped, so this also
// works when Init failed early or never ran.
SceneRenderer::~SceneRenderer() {
    for (auto& m : meshes_) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
    }
    if (shadowVao_) glDeleteVertexArrays(1, &shadowVao_);
    if (shadowVbo_) glDeleteBuffers(1, &shadowVbo_);
    if (sampler_) glDeleteSamplers(1, &sampler_);
}

SceneRenderer::GpuMesh SceneRenderer::Upload(const MeshData& data) {
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)), data.indices.data(),
                 GL_STATIC_DRAW);
    // Eight floats from the start of MeshVertex, as 3, 3 and 2, give byte offsets 0, 12 and 24. A
    // change to the order of its fields must be matched here and in the shaders' attribute
    // locations.
    const int sizes[3] = {3, 3, 2};
    int offset = 0;
    for (GLuint i = 0; i < 3; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset * 4)));
        offset += sizes[i];
    }
    // The vertex array remembers its index buffer, so it is unbound before other code can bind a
    // different one into it.
    glBindVertexArray(0);
    m.count = static_cast<int>(data.indices.size());
    return m;
}

// Fails only when one of the two programs does not build. Without a shadow map it carries on, and
// DrawShadows draws the cast shadows as blobs instead.
bool SceneRenderer::Init(bool es, bool software, std::string& error) {
    if (!lit_.Build(shaders::kLitVertex, shaders::kLitFragment, es, error)) return false;
    if (!shadow_.Build(shaders::kShadowVertex, shaders::kShadowFragment, es, error)) return false;
    std::string shadowError;
    // VELKODA_SHADOWS=0: soft blob shadows only (cheaper on software GL).
    const char* env = std::getenv("VELKODA_SHADOWS");
    shadowMapOk_ =
        !(env && std::string_view(env) == "0") && shadowMap_.Init(es, software ? 512 : 1024, shadowError);
    shadowTaps_ = software ? 1 : 4;
    if (!shadowMapOk_)
        Log::Engine(LogLevel::Warning, "no shadow map (" + shadowError + "); soft shadows only");
    // The enum value is the slot, so the values must stay within the four entries of meshes_;
    // DrawItem and RenderShadowMap index it the same way.
    meshes_[static_cast<int>(MeshRenderer::Mesh::Cube)] = Upload(MeshBuilder::Cube());
    meshes_[static_cast<int>(MeshRenderer::Mesh::RoundedCube)] =
        Upload(MeshBuilder::RoundedCube(0.1f, 3, false));
    meshes_[static_cast<int>(MeshRenderer::Mesh::Die)] = Upload(MeshBuilder::Die());
    meshes_[static_cast<int>(MeshRenderer::Mesh::Plane)] = Upload(MeshBuilder::Plane());
    // A sampler object overrides the wrap and filter settings of whatever texture is bound to its
    // unit, so tiling works without changing the textures themselves.
    glGenSamplers(1, &sampler_);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenVertexArrays(1, &shadowVao_);
    glGenBuffers(1, &shadowVbo_);
    glBindVertexArray(shadowVao_);
    glBindBuffer(GL_ARRAY_BUFFER, shadowVbo_);
    // Nine floats a vertex: world position, position within the square, then half size, corner
    // radius, softness and darkness. The quad lambda in DrawShadows must write them in this order.
    const int sizes[3] = {3, 2, 4};
    int offset = 0;
    for (GLuint i = 0; i < 3; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, 9 * 4,
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset * 4)));
        offset += sizes[i];
    }
    glBindVertexArray(0);
    return true;
}

// Expects lit_ in use with the frame's uniforms set, and texture unit 0 active, as Draw leaves
// them.
void SceneRenderer::DrawItem(const Item& item, TextureCache& textures) {
    const MeshRenderer& mr = *item.mesh;
    const Texture& tex = mr.mesh == MeshRenderer::Mesh::Die
                             ? textures.DieAtlas(mr.material)
                             : textures.Get(mr.material, TextureCache::Fallback::White);
    glBindTexture(GL_TEXTURE_2D, tex.id);
    glUniformMatrix4fv(lit_.Uniform("uModel"), 1, GL_FALSE, item.model.Data());
    glUniformMatrix3fv(lit_.Uniform("uNormalMat"), 1, GL_FALSE, item.normal.data());
    glUniform4f(lit_.Uniform("uColor"), mr.color.r, mr.color.g, mr.color.b, mr.color.a);
    glUniform1f(lit_.Uniform("uTiling"), mr.mesh == MeshRenderer::Mesh::Die ? 1.0f : mr.textureTiling);
    bool rounded = mr.mesh == MeshRenderer::Mesh::Die || mr.mesh == MeshRenderer::Mesh::RoundedCube;
    glUniform1f(lit_.Uniform("uSpecular"), rounded ? 0.12f : 0.03f);
    const GpuMesh& m = meshes_[static_cast<std::size_t>(mr.mesh)];
    glBindVertexArray(m.vao);
    glDrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr);
    ++drawCalls_;
}

void SceneRenderer::Collect(World& world, Camera& camera, int width, int height, double now,
                            FrameHash& hash) {
    const Transform& ct = camera.GetTransform();
    float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1;
    // Keeps the clip range from collapsing, which would make the projection divide by zero: clips
    // of 0 and 0 become 0.01 and 0.11.
    float nearZ = std::max(0.01f, camera.nearClip), farZ = std::max(nearZ + 0.1f, camera.farClip);
    const Mat4 ortho = Orthographic(camera.orthographicSize, aspect, nearZ, farZ);
    const Mat4 persp = Perspective(camera.fieldOfView, aspect, nearZ, farZ);
    Mat4 proj = camera.orthographic ? ortho : persp;
    // A new camera (a scene start) takes its view at once; a switch of the
    // same camera blends the two projections, eased, so the table seems to
    // flatten into the top view and rise out of it.
    if (&camera != blendCamera_) {
        blendCamera_ = &camera;
        blendToOrtho_ = camera.orthographic;
        // A start this far back puts progress far beyond 1, so no blend runs.
        blendStart_ = -1e9;
    } else if (camera.orthographic != blendToOrtho_) {
        blendToOrtho_ = camera.orthographic;
        blendStart_ = now;
    }
    const double progress =
        (now - blendStart_) / (world.ReducedMotion() ? kReducedViewBlendSeconds : kViewBlendSeconds);
    if (progress >= 0 && progress < 1) {
        // Slow at both ends: 0.075 s into 0.3 s, progress is 0.25 and e is 0.0625 * 2.5 = 0.156.
        // Going to the top view t is then 0.156, coming back 0.844.
        const float e = static_cast<float>(progress * progress * (3 - 2 * progress));
        const float t = blendToOrtho_ ? e : 1 - e; // share of the top view
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                proj.At(r, c) = persp.At(r, c) * (1 - t) + ortho.At(r, c) * t;
        // The camera may stand still during a glide, so t is what makes these frames differ. Once
        // the glide ends t is no longer added, which changes the hash again and gets the plain
        // projection drawn.
        hash.Add(t);
    }
    viewProj_ = proj * View(ct.Position(), ct.Rotation());
    eye_ = ct.Position();
    forward_ = ct.Forward();
    orthographic_ = camera.orthographic;
    hash.Add(eye_), hash.Add(ct.Rotation()), hash.Add(camera.orthographic);
    hash.Add(camera.orthographic ? camera.orthographicSize : camera.fieldOfView);
    hash.Add(nearZ), hash.Add(farZ), hash.Add(camera.background);

    opaque_.clear();
    blended_.clear();
    for (GameObject* o : world.AllObjects()) {
        if (!o->ActiveInHierarchy()) continue;
        auto* mr = o->GetComponent<MeshRenderer>();
        if (!mr || !mr->enabled || mr->color.a <= 0.001f) continue;
        const Transform& t = o->GetTransform();
        // Filled in the order of Item's fields; model, normal and half stay empty until the lines
        // below work them out from the position, rotation and scale.
        Item it{mr, {}, {}, t.Position(), {}, t.LossyScale(), t.Rotation()};
        it.model = Trs(it.center, it.rotation, it.scale);
        it.normal = NormalMatrix(it.rotation, it.scale);
        // A plane has no thickness, whatever its y scale. The world box takes the mesh as one unit
        // wide before scaling and adds up the reach of its three turned edges: a unit cube turned
        // 45 degrees about y has half.x = (0.707 + 0.707) * 0.5 = 0.707, while half.y stays 0.5.
        Vec3 s = mr->mesh == MeshRenderer::Mesh::Plane ? Vec3{it.scale.x, 0, it.scale.z} : it.scale;
        it.half = (Abs(it.rotation * Vec3{s.x, 0, 0}) + Abs(it.rotation * Vec3{0, s.y, 0}) +
                   Abs(it.rotation * Vec3{0, 0, s.z})) *
                  0.5f;
        (mr->color.a < 0.999f ? blended_ : opaque_).push_back(it);
        // A property that affects the picture must be added here, or changing it alone would leave
        // the old frame on screen.
        hash.Add(it.center), hash.Add(it.rotation), hash.Add(it.scale), hash.Add(mr->color);
        hash.Add(static_cast<int>(mr->mesh)), hash.Add(mr->material), hash.Add(mr->textureTiling);
        hash.Add(mr->castShadow);
    }

    const Light* light = world.FindObjectOfType<Light>();
    Light fallback;
    // The fallback lives only until Collect returns, so the light's values are copied into members
    // rather than kept by pointer.
    if (!light || !light->enabled) light = &fallback;
    lightDir_ = light->direction.Normalized();
    // A light without a direction shines straight down, so shading and shadows have one to work
    // with.
    if (lightDir_.SqrMagnitude() == 0) lightDir_ = Vec3{0, -1, 0};
    const Color lc = light->color;
    lightColor_ = {lc.r * light->intensity, lc.g * light->intensity, lc.b * light->intensity, 1};
    ambient_ = light->ambient;
    hash.Add(lightDir_), hash.Add(lightColor_), hash.Add(ambient_);
}

// Covers what shapes the depth map. Colour, material and camera are left out on purpose: a die can
// change colour or the view can move without the map being drawn again.
std::uint64_t SceneRenderer::ShadowKey(const std::vector<Item>& items, Vec3 lightDir) {
    FrameHash h;
    h.Add(lightDir);
    for (const Item& it : items) {
        h.Add(it.center), h.Add(it.rotation), h.Add(it.scale);
        h.Add(static_cast<int>(it.mesh->mesh)), h.Add(it.mesh->castShadow);
    }
    return h.Value();
}

void SceneRenderer::Draw(TextureCache& textures) {
    drawCalls_ = 0;
    bool mapped = false;
    if (shadowMapOk_) {
        // The depth map only changes when something that casts or receives
        // moves: dice at rest keep last frame's map.
        const std::uint64_t key = ShadowKey(opaque_, lightDir_);
        // The key is stored even when RenderShadowMap returns false, so a scene with no floor or
        // no caster is not tried again until something in it changes.
        if (!shadowValid_ || key != shadowKey_) {
            shadowMapped_ = RenderShadowMap(opaque_, lightDir_);
            shadowKey_ = key;
            shadowValid_ = true;
            if (shadowMapped_) ++shadowMapsDrawn_;
        }
        mapped = shadowMapped_;
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    lit_.Use();
    glUniform1f(lit_.Uniform("uShadowOn"), mapped ? 1.0f : 0.0f);
    // One texel's width in texture coordinates, 1/1024 for a map of 1024. The max guards the
    // division when there is no map.
    glUniform1f(lit_.Uniform("uShadowTexel"), 1.0f / static_cast<float>(std::max(1, shadowMap_.Size())));
    glUniform1f(lit_.Uniform("uShadowTaps"), static_cast<float>(shadowTaps_));
    glUniformMatrix4fv(lit_.Uniform("uLightVP"), 1, GL_FALSE, shadowMap_.LightViewProj().Data());
    // The shadow map sits on unit 1 and the mesh textures on unit 0. Unit 0 must be active again
    // before DrawItem, which binds to the active unit.
    glUniform1i(lit_.Uniform("uShadow"), 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, mapped ? shadowMap_.Texture() : 0);
    glUniformMatrix4fv(lit_.Uniform("uViewProj"), 1, GL_FALSE, viewProj_.Data());
    glUniform3f(lit_.Uniform("uLightDir"), lightDir_.x, lightDir_.y, lightDir_.z);
    glUniform3f(lit_.Uniform("uLightColor"), lightColor_.r, lightColor_.g, lightColor_.b);
    glUniform1f(lit_.Uniform("uAmbient"), ambient_);
    glUniform3f(lit_.Uniform("uEye"), eye_.x, eye_.y, eye_.z);
    glUniform3f(lit_.Uniform("uViewDir"), forward_.x, forward_.y, forward_.z);
    glUniform1f(lit_.Uniform("uOrtho"), orthographic_ ? 1.0f : 0.0f);
    glUniform1i(lit_.Uniform("uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, sampler_);
    for (const Item& it : opaque_)
        DrawItem(it, textures);

    // See-through things take part in the floor shadows too, though not in the shadow map. The
    // shadows come after the solid floor they darken and before the see-through things that may
    // cover them. Cast blobs are left out when the map already shows those shadows.
    std::vector<Item> all = opaque_;
    all.insert(all.end(), blended_.begin(), blended_.end());
    DrawShadows(all, lightDir_, viewProj_, !mapped);

    if (!blended_.empty()) {
        // See-through things last, farthest first.
        std::sort(blended_.begin(), blended_.end(), [&](const Item& a, const Item& b) {
            // Compares depth along the view direction, not distance from the eye, so it suits the
            // orthographic view as well: a depth of 5 is drawn before a depth of 2.
            return Dot(a.center - eye_, forward_) > Dot(b.center - eye_, forward_);
        });
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // See-through things are still hidden by solid ones but write no depth, so they don't cut
        // holes in each other. Writing must come back on afterwards, because glClear obeys this
        // mask too.
        glDepthMask(GL_FALSE);
        // DrawShadows may have switched programs. The uniforms set earlier are kept in lit_ and
        // need not be set again.
        lit_.Use();
        for (const Item& it : blended_)
            DrawItem(it, textures);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    // A bound sampler would go on overriding the settings of later textures on unit 0.
    glBindSampler(0, 0);
    glBindVertexArray(0);
    glDisable(GL_DEPTH_TEST);
}

// Judged by the world box, so turning a thing can change the answer. A 10 by 10 plane passes; a
// unit die is too narrow, and a wall 0.2 deep fails on z.
bool SceneRenderer::IsReceiver(const Item& r) {
    return r.half.x * 2 >= kMinReceiverSize && r.half.z * 2 >= kMinReceiverSize &&
           r.half.y * 2 <= kMaxReceiverHeight;
}

// Returns false before touching the map when there is no floor, no caster, or a light less than
// about 3 degrees below level.
bool SceneRenderer::RenderShadowMap(const std::vector<Item>& items, Vec3 lightDir) {
    // The map spans the floor-like surfaces (the table), where shadows fall.
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    bool any = false, casters = false;
    for (const Item& it : items) {
        if (!IsReceiver(it)) {
            // Must agree with the test in the drawing loop below, or a map could be drawn with
            // nothing in it.
            casters = casters || (it.mesh->castShadow && it.mesh->mesh != MeshRenderer::Mesh::Plane);
            continue;
        }
        any = true;
        Vec3 a = it.center - it.half, b = it.center + it.half;
        lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
        hi = {std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
    }
    if (!any || !casters || lightDir.y > -0.05f) return false;
    Vec3 center = (lo + hi) * 0.5f;
    // Half the wider side plus a tenth and one unit, so things at the edge still fit: a table 10
    // wide gives 5 * 1.1 + 1 = 6.5. One 30 wide would give 17.5 and is held to 14, so its far
    // edges lie outside the map.
    float radius = std::min(kMaxShadowRadius, std::max(hi.x - lo.x, hi.z - lo.z) * 0.5f * 1.1f + 1);
    shadowMap_.Begin(lightDir, center, radius);
    for (const Item& it : items) {
        if (IsReceiver(it) || !it.mesh->castShadow || it.mesh->mesh == MeshRenderer::Mesh::Plane) continue;
        const GpuMesh& m = meshes_[static_cast<std::size_t>(it.mesh->mesh)];
        shadowMap_.DrawCaster(it.model, m.vao, m.count);
    }
    shadowMap_.End();
    return true;
}

// Works out the squares on the CPU and draws them all in one call. For each small caster it finds
// the floor below, then adds a contact shadow and, with castBlobs, one shifted along the light.
void SceneRenderer::DrawShadows(const std::vector<Item>& items, Vec3 lightDir, const Mat4& viewProj,
                                bool castBlobs) {
    shadowVerts_.clear();
    auto quad = [&](Vec3 c, float angle, float half, float radius, float soft, float dark) {
        // The square reaches two softness widths past the shadow's edge to leave room for the
        // blur: half 0.4 and soft 0.1 give 0.6. The corners are turned for the world position,
        // while lx and lz stay unturned for the shader.
        float e = half + soft * 2;
        float cs = std::cos(angle), sn = std::sin(angle);
        const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
        for (auto& k : corners) {
            float lx = k[0] * e, lz = k[1] * e;
            Vec3 p{c.x + lx * cs - lz * sn, c.y, c.z + lx * sn + lz * cs};
            shadowVerts_.insert(shadowVerts_.end(), {p.x, p.y, p.z, lx, lz, half, radius, soft, dark});
        }
    };
    for (const Item& caster : items) {
        const MeshRenderer& mr = *caster.mesh;
        if (!mr.castShadow || mr.mesh == MeshRenderer::Mesh::Plane) continue;
        float size = std::max({caster.half.x, caster.half.y, caster.half.z}) * 2;
        if (size > kMaxCasterSize || size <= 0) continue;
        // The highest floor-like surface under the caster.
        float bottom = caster.center.y - caster.half.y;
        std::optional<float> floorY;
        for (const Item& r : items) {
            // The caster is told apart by address, so casters and floors must come from the same
            // vector.
            if (&r == &caster || !IsReceiver(r)) continue;
            float top = r.center.y + r.half.y;
            // The 0.05 lets a die that has sunk slightly into the table still find it. The
            // caster's centre must lie over the surface; an overlapping edge is not enough.
            if (top > bottom + 0.05f || std::abs(caster.center.x - r.center.x) > r.half.x ||
                std::abs(caster.center.z - r.center.z) > r.half.z)
                continue;
            if (!floorY || top > *floorY) floorY = top;
        }
        if (!floorY) continue;
        float height = std::max(0.0f, bottom - *floorY);
        // Full strength at rest, and 1 / 2.2 = 0.45 of it one unit up.
        float fade = 1 / (1 + 1.2f * height);
        // Line the square up with the die's most level side.
        Vec3 best{1, 0, 0};
        float bestLen = -1;
        for (Vec3 axis : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}) {
            Vec3 a = caster.rotation * axis;
            // Squared length of the axis seen from above, 1 when it lies level. A die balanced on
            // an edge along x keeps x at 1 while the other two drop to 0.5, so x sets the angle;
            // on a tie the first axis wins.
            float len = a.x * a.x + a.z * a.z;
            if (len > bestLen) bestLen = len, best = a;
        }
        float angle = std::atan2(best.z, best.x);
        float half = std::max(caster.half.x, caster.half.z) * 0.8f;
        // Raised slightly so that it doesn't flicker against the floor, and a little above the
        // cast blob.
        Vec3 under{caster.center.x, *floorY + 0.004f, caster.center.z};
        // A unit die at rest has half = 0.4, which gives a square of 0.38 with softness 0.1 and
        // darkness 0.62. Lifted one unit, the softness grows to 0.5 and the darkness falls to
        // 0.28.
        quad(under, angle, half * 0.95f, half * 0.35f, half * (0.25f + height), 0.62f * fade);
        if (castBlobs && lightDir.y < -0.1f) {
            // Follows the light from the caster's centre to the floor: 0.5 up with light (0.6,
            // -0.8, 0) gives 0.625, a shift of 0.375 in x. The -0.1 limit keeps the reach within
            // ten times the height.
            float reach = (caster.center.y - *floorY) / -lightDir.y;
            Vec3 cast{caster.center.x + lightDir.x * reach, *floorY + 0.003f,
                      caster.center.z + lightDir.z * reach};
            quad(cast, angle, half, half * 0.3f, half * (0.45f + height * 0.8f), 0.38f * fade);
        }
    }
    if (shadowVerts_.empty()) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Negative values pull the squares toward the viewer in depth, which helps the small lift at
    // low viewing angles.
    glPolygonOffset(-1, -4);
    shadow_.Use();
    glUniformMatrix4fv(shadow_.Uniform("uViewProj"), 1, GL_FALSE, viewProj.Data());
    glBindVertexArray(shadowVao_);
    glBindBuffer(GL_ARRAY_BUFFER, shadowVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shadowVerts_.size() * sizeof(float)),
                 shadowVerts_.data(), GL_STREAM_DRAW);
    // Nine floats a vertex and six vertices a square, so each shadow adds 54 floats.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(shadowVerts_.size() / 9));
    ++drawCalls_;
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

} // namespace velkoda::gfx
