/*
 * Stores dice throws as binary data, checks them on loading and turns them into animation clips.
 * LoadVerified reads the file, compares its checksum, parses it and hands out a shared read-only
 * set; MakeRecordedThrowController then makes one clip per throw, and each clip asks Sample for
 * its poses as it plays. Serialize and Parse must agree on the order and width of the fields, so a
 * change to one needs the same change in the other.
 */
#include "table/RecordedThrows.h"

#include "platform/crypto/Crypto.h"
#include "platform/engine/Files.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace velkoda {

namespace {

// Numbers are copied to and from the file as raw memory, so the machine's byte order must be that
// of the file.
static_assert(std::endian::native == std::endian::little, "the recordings file is little-endian");

void PutU32(std::string& out, std::uint32_t v) {
    out.append(reinterpret_cast<const char*>(&v), 4);
}
void PutF32(std::string& out, float v) {
    out.append(reinterpret_cast<const char*>(&v), 4);
}

struct Reader {
    std::string_view in;
    std::size_t at = 0;
    // Keeps at no greater than the input's size, so the subtraction cannot wrap; a read that fails
    // leaves both dst and at untouched.
    bool Take(void* dst, std::size_t n) {
        if (in.size() - at < n) return false;
        std::memcpy(dst, in.data() + at, n);
        at += n;
        return true;
    }
    bool U32(std::uint32_t& v) { return Take(&v, 4); }
    bool F32(float& v) { return Take(&v, 4) && std::isfinite(v); }
};

constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kMaxPoses = 25 * 60; // a minute per throw at most

} // namespace

// The size follows from the layout: 16 bytes of header, then 14 bytes per throw and 168 per pose
// (6 dice × 7 floats × 4 bytes).
std::string RecordedThrows::Serialize() const {
    std::string out = "VKRT";
    PutU32(out, kVersion);
    PutU32(out, static_cast<std::uint32_t>(throws.size()));
    PutU32(out, kPoseMicros);
    for (const RecordedThrow& t : throws) {
        PutU32(out, t.seed);
        for (int f : t.faceUp)
            out.push_back(static_cast<char>(f));
        PutU32(out, static_cast<std::uint32_t>(t.poses.size()));
        for (const auto& frame : t.poses)
            for (const DiePose& p : frame) {
                for (float v : {p.position.x, p.position.y, p.position.z})
                    PutF32(out, v);
                for (float v : {p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w})
                    PutF32(out, v);
            }
    }
    return out;
}

std::optional<RecordedThrows> RecordedThrows::Parse(std::string_view bytes, std::string& error) {
    Reader r{bytes};
    char magic[4];
    std::uint32_t version = 0, count = 0, step = 0;
    if (!r.Take(magic, 4) || std::memcmp(magic, "VKRT", 4) != 0) {
        error = "not a recordings file";
        return std::nullopt;
    }
    // The step must match because Duration and Sample compute time from kPoseMicros, not from a
    // stored step. The count is capped before it sizes the vector, so a damaged header cannot ask
    // for a huge allocation.
    if (!r.U32(version) || version != kVersion || !r.U32(count) || !r.U32(step) || step != kPoseMicros ||
        count > 1000) {
        error = "unsupported recordings header";
        return std::nullopt;
    }
    RecordedThrows out;
    out.throws.resize(count);
    for (RecordedThrow& t : out.throws) {
        std::uint32_t poses = 0;
        std::uint8_t faces[6];
        // At least one pose is required because Sample falls back on the last one; the upper limit
        // bounds the resize below.
        if (!r.U32(t.seed) || !r.Take(faces, 6) || !r.U32(poses) || poses == 0 || poses > kMaxPoses) {
            error = "a throw's header is cut or out of range";
            return std::nullopt;
        }
        for (int i = 0; i < 6; ++i) {
            if (faces[i] < 1 || faces[i] > 6) {
                error = "a face number is out of range";
                return std::nullopt;
            }
            t.faceUp[static_cast<std::size_t>(i)] = faces[i];
        }
        t.poses.resize(poses);
        for (auto& frame : t.poses)
            for (DiePose& p : frame)
                if (!r.F32(p.position.x) || !r.F32(p.position.y) || !r.F32(p.position.z) ||
                    !r.F32(p.rotation.x) || !r.F32(p.rotation.y) || !r.F32(p.rotation.z) ||
                    !r.F32(p.rotation.w)) {
                    error = "the poses are cut or not finite";
                    return std::nullopt;
                }
    }
    if (r.at != bytes.size()) {
        error = "trailing bytes after the last throw";
        return std::nullopt;
    }
    return out;
}

std::string Sha256Hex(std::string_view bytes) {
    auto d = crypto::Sha256({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    static const char* hex = "0123456789abcdef";
    std::string out;
    // Each byte gives two digits, high half first: 0xA7 becomes "a7".
    for (auto b : d) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

std::shared_ptr<const RecordedThrows>
RecordedThrows::LoadVerified(const std::string& path, std::string_view sha256Hex, std::string& error) {
    auto bytes = ReadTextFile(path);
    if (!bytes) {
        error = "cannot read " + path;
        return nullptr;
    }
    // Compared before parsing, so a file with other contents is rejected without being
    // interpreted.
    if (Sha256Hex(*bytes) != sha256Hex) {
        error = path + " does not match the checksum this game was built with";
        return nullptr;
    }
    auto parsed = Parse(*bytes, error);
    if (!parsed) {
        error = path + ": " + error;
        return nullptr;
    }
    if (parsed->throws.size() != kCount) {
        error = path + " holds " + std::to_string(parsed->throws.size()) + " throws, not 100";
        return nullptr;
    }
    return std::make_shared<const RecordedThrows>(std::move(*parsed));
}

// Counts the gaps between poses, not the poses: 26 poses last 25 × 0.04 = 1 second, and a single
// pose lasts 0. An unknown or empty throw also gives 0.
float RecordedThrows::Duration(std::size_t k) const {
    if (k >= throws.size() || throws[k].poses.empty()) return 0;
    return static_cast<float>(throws[k].poses.size() - 1) * (kPoseMicros / 1e6f);
}

// Splits the time into a pose index and a fraction: 0.1 s is 2.5 steps, so the result lies halfway
// between poses 2 and 3. Negative times count as 0. An out-of-range k makes at throw an exception;
// die must be below 6.
DiePose RecordedThrows::Sample(std::size_t k, std::size_t die, float seconds) const {
    const auto& poses = throws.at(k).poses;
    float f = std::max(0.0f, seconds) / (kPoseMicros / 1e6f);
    std::size_t i = static_cast<std::size_t>(f);
    if (i + 1 >= poses.size()) return poses.back()[die];
    float u = f - static_cast<float>(i);
    const DiePose& a = poses[i][die];
    const DiePose& b = poses[i + 1][die];
    return {Lerp(a.position, b.position, u), Slerp(a.rotation, b.rotation, u)};
}

namespace {
struct Face {
    Vec3 axis;
    int number;
};
constexpr Face kFaces[] = {{{0, 1, 0}, 1},  {{0, -1, 0}, 6}, {{1, 0, 0}, 2},
                           {{-1, 0, 0}, 5}, {{0, 0, 1}, 3},  {{0, 0, -1}, 4}};

// Rotates each face's axis and keeps the one with the greatest height. The start value of -2 lies
// below any height a unit axis can reach, so the first face always replaces it, and ties keep the
// earlier face. A half turn about X brings -Y to the top and gives 6.
const Face& FaceMostUp(Quat rotation) {
    const Face* best = &kFaces[0];
    float bestY = -2;
    for (const Face& f : kFaces) {
        const float y = (rotation * f.axis).y;
        if (y > bestY) {
            bestY = y;
            best = &f;
        }
    }
    return *best;
}
} // namespace

Vec3 UpAxis(Quat rotation) {
    return FaceMostUp(rotation).axis;
}

int FaceUp(Quat rotation) {
    return FaceMostUp(rotation).number;
}

std::shared_ptr<const AnimatorController>
MakeRecordedThrowController(std::shared_ptr<const RecordedThrows> throws) {
    auto c = std::make_shared<AnimatorController>();
    c->entry = "Idle";
    c->states["Idle"] = AnimationClip{"Idle", 0, false, {}, {}};
    c->intDefaults["Charming"] = -1; // no recording until a throw sets one
    if (!throws) return c;
    for (std::size_t k = 0; k < throws->throws.size(); ++k) {
        std::string name = "Throw " + std::to_string(k);
        AnimationClip clip{name, throws->Duration(k), false, {}, {}};
        // The clip holds its own share of the recordings, so they live at least as long as it
        // does; k is copied because the loop moves on.
        clip.custom = [throws, k](GameObject& animated, float t) {
            for (std::size_t i = 0; i < 6; ++i)
                if (GameObject* die = animated.FindChild("Dice " + std::to_string(i + 1))) {
                    DiePose p = throws->Sample(k, i, t);
                    die->GetTransform().SetPositionAndRotation(p.position, p.rotation);
                }
        };
        c->states[name] = std::move(clip);
        c->transitions.push_back(
            {"Idle", name, {{"Charming", AnimatorCondition::Op::Equals, static_cast<int>(k)}}, false});
    }
    return c;
}

} // namespace velkoda
