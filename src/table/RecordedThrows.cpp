/*
 * Packs recorded dice throws into a compact byte string, reads them back with every value checked,
 * and plays them through an animator. Serialize takes each die's fixed-point channels from Tracks
 * and stores what Predict misses; Parse adds the same prediction back, so the two must change
 * together. LoadVerified compares the file's hash before Parse runs and hands out a shared
 * read-only table. The controller's clips then call Sample on that table for each die, while
 * FaceUp and UpAxis work on a rotation alone and need no recording.
 */
#include "table/RecordedThrows.h"

#include "platform/crypto/Crypto.h"
#include "platform/engine/Files.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace velkoda {

namespace {

// PutU32 and Reader copy integers straight from and to memory, so on a big-endian machine every
// header field would come out byte-swapped.
static_assert(std::endian::native == std::endian::little, "the recordings file is little-endian");

void PutU32(std::string& out, std::uint32_t v) {
    out.append(reinterpret_cast<const char*>(&v), 4);
}

// Zigzag (0, -1, 1, -2, … as 0, 1, 2, 3, …), then seven bits a byte, low first.
void PutVarint(std::string& out, std::int64_t v) {
    // The arithmetic shift by 63 gives all ones for a negative value and zero otherwise. So -3
    // becomes -6 xor -1 = 5, one byte, and 100 becomes 200, written as C8 01.
    std::uint64_t z = (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
    while (z >= 0x80) {
        out.push_back(static_cast<char>((z & 0x7f) | 0x80));
        z >>= 7;
    }
    out.push_back(static_cast<char>(z));
}

// Reads forward through bytes it does not own. The position never passes the end, which keeps the
// subtraction in Take from wrapping around; a failed Take consumes nothing.
struct Reader {
    std::string_view in;
    std::size_t at = 0;
    bool Take(void* dst, std::size_t n) {
        if (in.size() - at < n) return false;
        std::memcpy(dst, in.data() + at, n);
        at += n;
        return true;
    }
    bool U32(std::uint32_t& v) { return Take(&v, 4); }
    // A varint of at most five bytes (32 bits of zigzag), as written above.
    bool Varint(std::int64_t& v) {
        std::uint64_t z = 0;
        // Shifts run from 0 to 28, so a fifth byte that still has its high bit set fails. The cap
        // also keeps a decoded difference far below the 64-bit range.
        for (int shift = 0; shift < 35; shift += 7) {
            if (at == in.size()) return false;
            const auto byte = static_cast<std::uint8_t>(in[at++]);
            z |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
            if (!(byte & 0x80)) {
                // The low bit is the sign: 5 gives 2 xor -1 = -3.
                v = static_cast<std::int64_t>(z >> 1) ^ -static_cast<std::int64_t>(z & 1);
                return true;
            }
        }
        return false;
    }
};

constexpr std::uint32_t kVersion = 2;
constexpr std::uint32_t kMaxPoses = 25 * 60; // a minute per throw at most
constexpr std::size_t kChannels = 7;         // position x y z, rotation x y z w
// Positions stay well inside ±64 units, rotation parts inside ±1.
constexpr std::int64_t kMaxPosition = 64LL * RecordedThrows::kPositionSteps;
// Twice what a unit rotation's part can reach, which leaves room for rounding.
constexpr std::int64_t kMaxRotation = 2LL * RecordedThrows::kRotationSteps;

// What a channel's next value is expected to be from the ones before it.
std::int64_t Predict(const std::vector<std::int64_t>& track, std::size_t i) {
    // For the values 10, 13, 16 the predictions are 0, 10, 16, so 10, 3, 0 get stored. Any change
    // here makes existing files decode to other poses.
    if (i == 0) return 0;
    if (i == 1) return track[0];
    return 2 * track[i - 1] - track[i - 2];
}

std::int64_t Fixed(float v, std::int32_t steps) {
    // Rounds to the nearest step, halves away from zero: 0.1 at 4096 steps is 409.6 and becomes
    // 410.
    return static_cast<std::int64_t>(std::lround(static_cast<double>(v) * steps));
}

// The channels of one die over a throw, in fixed point.
std::array<std::vector<std::int64_t>, kChannels> Tracks(const RecordedThrow& t, std::size_t die) {
    std::array<std::vector<std::int64_t>, kChannels> tracks;
    Quat before{};
    for (std::size_t k = 0; k < t.poses.size(); ++k) {
        const DiePose& p = t.poses[k][die];
        Quat q = p.rotation;
        // Compares with the previous pose as already flipped, so one sign carries through the
        // whole throw. Without this a sign change would look like a jump in all four channels and
        // spoil the prediction.
        if (k > 0 && q.x * before.x + q.y * before.y + q.z * before.z + q.w * before.w < 0)
            q = {-q.x, -q.y, -q.z, -q.w};
        before = q;
        const std::int64_t values[kChannels] = {Fixed(p.position.x, RecordedThrows::kPositionSteps),
                                                Fixed(p.position.y, RecordedThrows::kPositionSteps),
                                                Fixed(p.position.z, RecordedThrows::kPositionSteps),
                                                Fixed(q.x, RecordedThrows::kRotationSteps),
                                                Fixed(q.y, RecordedThrows::kRotationSteps),
                                                Fixed(q.z, RecordedThrows::kRotationSteps),
                                                Fixed(q.w, RecordedThrows::kRotationSteps)};
        for (std::size_t c = 0; c < kChannels; ++c)
            tracks[c].push_back(values[c]);
    }
    return tracks;
}

// A pose from its fixed-point channels: a power-of-two scale for the
// position (exact), and the rotation normalised in double precision from
// exact integer squares, so no platform's rounding or fused arithmetic
// can make one phone's poses differ from another's.
DiePose FromFixed(const std::int64_t (&v)[kChannels]) {
    DiePose p;
    // Position values reach at most 262144, which a float holds exactly.
    const float unit = 1.0f / RecordedThrows::kPositionSteps;
    p.position = {static_cast<float>(v[0]) * unit, static_cast<float>(v[1]) * unit,
                  static_cast<float>(v[2]) * unit};
    // Each part is at most 16384, so the sum of squares stays within 2^30 and converts to double
    // exactly. The caller must rule out an all-zero rotation, which would divide by zero here.
    const double norm = std::sqrt(static_cast<double>(v[3] * v[3] + v[4] * v[4] + v[5] * v[5] + v[6] * v[6]));
    p.rotation = {static_cast<float>(static_cast<double>(v[3]) / norm),
                  static_cast<float>(static_cast<double>(v[4]) / norm),
                  static_cast<float>(static_cast<double>(v[5]) / norm),
                  static_cast<float>(static_cast<double>(v[6]) / norm)};
    return p;
}

} // namespace

// The order of fields here is the order Parse reads. A throw needs between 1 and 1500 poses for
// Parse to accept it again.
std::string RecordedThrows::Serialize() const {
    std::string out = "VKRT";
    PutU32(out, kVersion);
    PutU32(out, static_cast<std::uint32_t>(throws.size()));
    PutU32(out, kPoseMicros);
    PutU32(out, static_cast<std::uint32_t>(kPositionSteps));
    PutU32(out, static_cast<std::uint32_t>(kRotationSteps));
    for (const RecordedThrow& t : throws) {
        PutU32(out, t.seed);
        for (int f : t.faceUp)
            out.push_back(static_cast<char>(f));
        PutU32(out, static_cast<std::uint32_t>(t.poses.size()));
        for (std::size_t die = 0; die < 6; ++die)
            for (const auto& track : Tracks(t, die))
                for (std::size_t i = 0; i < track.size(); ++i)
                    PutVarint(out, track[i] - Predict(track, i));
    }
    return out;
}

// Stops at the first problem with `error` set and returns nothing, so a partly read table never
// gets out.
std::optional<RecordedThrows> RecordedThrows::Parse(std::string_view bytes, std::string& error) {
    Reader r{bytes};
    char magic[4];
    std::uint32_t version = 0, count = 0, step = 0, positionSteps = 0, rotationSteps = 0;
    if (!r.Take(magic, 4) || std::memcmp(magic, "VKRT", 4) != 0) {
        error = "not a recordings file";
        return std::nullopt;
    }
    // The reads happen inside the condition, so its order is the file's order and must stay so.
    // The limit on the count comes before the resize, so a bad header cannot ask for a huge
    // allocation.
    if (!r.U32(version) || version != kVersion || !r.U32(count) || !r.U32(step) || step != kPoseMicros ||
        !r.U32(positionSteps) || positionSteps != static_cast<std::uint32_t>(kPositionSteps) ||
        !r.U32(rotationSteps) || rotationSteps != static_cast<std::uint32_t>(kRotationSteps) ||
        count > 1000) {
        error = "unsupported recordings header";
        return std::nullopt;
    }
    RecordedThrows out;
    out.throws.resize(count);
    for (RecordedThrow& t : out.throws) {
        std::uint32_t poses = 0;
        std::uint8_t faces[6];
        // At least one pose is required because Sample falls back on the last one.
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
        for (std::size_t die = 0; die < 6; ++die) {
            // The file holds a channel's whole run before the next channel starts, so all seven
            // must be decoded before any pose of this die can be put together.
            std::array<std::vector<std::int64_t>, kChannels> tracks;
            for (std::size_t c = 0; c < kChannels; ++c) {
                const std::int64_t limit = c < 3 ? kMaxPosition : kMaxRotation;
                std::vector<std::int64_t>& track = tracks[c];
                track.resize(poses);
                for (std::size_t i = 0; i < poses; ++i) {
                    std::int64_t delta = 0;
                    if (!r.Varint(delta)) {
                        error = "the poses are cut or badly coded";
                        return std::nullopt;
                    }
                    track[i] = Predict(track, i) + delta;
                    // Checked value by value, not after the loop: the next prediction builds on
                    // this one and stays within three times the limit.
                    if (track[i] < -limit || track[i] > limit) {
                        error = "a pose is out of range";
                        return std::nullopt;
                    }
                }
            }
            for (std::size_t i = 0; i < poses; ++i) {
                std::int64_t v[kChannels];
                for (std::size_t c = 0; c < kChannels; ++c)
                    v[c] = tracks[c][i];
                if (v[3] == 0 && v[4] == 0 && v[5] == 0 && v[6] == 0) {
                    error = "a rotation is zero";
                    return std::nullopt;
                }
                t.poses[i][die] = FromFixed(v);
            }
        }
    }
    if (r.at != bytes.size()) {
        error = "trailing bytes after the last throw";
        return std::nullopt;
    }
    return out;
}

// Writes the high half of each byte first, so 0xAF becomes "af".
std::string Sha256Hex(std::string_view bytes) {
    auto d = crypto::Sha256({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    static const char* hex = "0123456789abcdef";
    std::string out;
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
    // An exact text comparison, so the expected checksum has to be lower case.
    if (Sha256Hex(*bytes) != sha256Hex) {
        error = path + " does not match the checksum this game was built with";
        return nullptr;
    }
    auto parsed = Parse(*bytes, error);
    if (!parsed) {
        error = path + ": " + error;
        return nullptr;
    }
    // Parse takes any count up to 1000; the exact number is demanded only here.
    if (parsed->throws.size() != kCount) {
        error = path + " holds " + std::to_string(parsed->throws.size()) + " throws, not 100";
        return nullptr;
    }
    return std::make_shared<const RecordedThrows>(std::move(*parsed));
}

float RecordedThrows::Duration(std::size_t k) const {
    if (k >= throws.size() || throws[k].poses.empty()) return 0;
    // Poses mark the ends of intervals: 26 poses span 25 gaps of 0.04 s, one second. A single pose
    // lasts 0.
    return static_cast<float>(throws[k].poses.size() - 1) * (kPoseMicros / 1e6f);
}

// A throw index out of range raises an exception, but `die` is not checked. Negative times give
// the first pose. At 0.1 s, f is about 2.5, so the result lies halfway between poses 2 and 3.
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

const Face& FaceMostUp(Quat rotation) {
    const Face* best = &kFaces[0];
    // Below any height a rotated unit axis can have, so the first face is always taken. On equal
    // heights the earlier entry in kFaces wins.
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
    // Without recordings the controller still works, with the idle state alone.
    if (!throws) return c;
    for (std::size_t k = 0; k < throws->throws.size(); ++k) {
        std::string name = "Throw " + std::to_string(k);
        AnimationClip clip{name, throws->Duration(k), false, {}, {}};
        // The captured pointer keeps the recordings alive as long as the clip exists. A die
        // missing from the animated object is skipped and the others still move.
        clip.custom = [throws, k](GameObject& animated, float t) {
            for (std::size_t i = 0; i < 6; ++i)
                if (GameObject* die = animated.FindChild("Dice " + std::to_string(i + 1))) {
                    DiePose p = throws->Sample(k, i, t);
                    die->GetTransform().SetPositionAndRotation(p.position, p.rotation);
                }
        };
        c->states[name] = std::move(clip);
        // Transitions lead only out of "Idle", so none set up here goes from one throw directly to
        // another.
        c->transitions.push_back(
            {"Idle", name, {{"Charming", AnimatorCondition::Op::Equals, static_cast<int>(k)}}, false});
    }
    return c;
}

} // namespace velkoda
