/*
 * Packs recorded dice throws into a byte string, reads them back, and turns them into animation
 * states. Load ties the reading side together: it hashes the file's bytes with Checksum, compares
 * that with the stored digest, and only then lets Decode parse them. Encode and Decode must go
 * through the fields in the same order with the same scales, because nothing in the data labels a
 * field. Controller reads the throws held in memory, however they got there.
 */
#include "online/RecordedThrows.h"

#include "platform/crypto/Crypto.h"
#include "platform/engine/Files.h"

#include <cmath>
#include <cstdint>

namespace velkoda::online {

namespace {
constexpr std::string_view kMagic = "VKTHROWS";
constexpr std::uint32_t kFormat = 1;
// An i16 at this scale reaches just under 16 m either way, in steps of about half a millimetre.
constexpr float kPositionScale = 2048.0f;
constexpr float kRotationScale = 32767.0f;

// Shifting the bytes out low first makes the result independent of the machine's own byte order.
void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// Rounds to the nearest step and pins what doesn't fit to ±32767 instead of letting it wrap. At
// scale 2048, 1.5 becomes 3072 (0x0C00), stored as 00 0C.
void PutI16(std::string& out, float v, float scale) {
    long q = std::lround(v * scale);
    q = q < -32767 ? -32767 : q > 32767 ? 32767 : q;
    auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(q));
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
}

// Once a read runs short, ok stays false and that read returns zero without moving on, so a caller
// can do several reads and test ok once. The start position must lie within the input; each read
// then keeps it there, so in.size() - at can't wrap.
struct Reader {
    std::string_view in;
    std::size_t at = 0;
    bool ok = true;
    std::uint32_t U32() {
        if (in.size() - at < 4) return ok = false, 0;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
        at += 4;
        return v;
    }
    float I16(float scale) {
        if (in.size() - at < 2) return ok = false, 0.0f;
        auto u = static_cast<std::uint16_t>(static_cast<unsigned char>(in[at]) |
                                            (static_cast<unsigned char>(in[at + 1]) << 8));
        at += 2;
        // The cast to a signed type brings negatives back: 0xF400 is -3072, which at scale 2048
        // gives -1.5.
        return static_cast<float>(static_cast<std::int16_t>(u)) / scale;
    }
    int U8() {
        if (in.size() - at < 1) return ok = false, 0;
        return static_cast<unsigned char>(in[at++]);
    }
};
} // namespace

// Turns each local face axis into world space and picks the one reaching highest. The axes stand
// in symbol order, so index + 1 is the symbol: if local +X ends up pointing up, i = 1 wins and the
// result is 2.
int FaceUp(Quat q) {
    const std::array<Vec3, 6> axes{Vec3{0, 1, 0}, Vec3{1, 0, 0},  Vec3{0, 0, 1},
                                   Vec3{0, 0, -1}, Vec3{-1, 0, 0}, Vec3{0, -1, 0}};
    int best = 1;
    float bestY = -2;
    for (int i = 0; i < 6; ++i) {
        float y = (q * axes[static_cast<std::size_t>(i)]).y;
        // The strict comparison leaves a tie with the lower symbol.
        if (y > bestY) bestY = y, best = i + 1;
    }
    return best;
}

std::string RecordedThrows::Encode() const {
    std::string out(kMagic);
    PutU32(out, kFormat);
    PutU32(out, static_cast<std::uint32_t>(throws.size()));
    for (const RecordedThrow& t : throws) {
        PutU32(out, static_cast<std::uint32_t>(t.frames.size()));
        for (int f : t.faceUp) out.push_back(static_cast<char>(f));
        for (const auto& frame : t.frames)
            for (const DiePose& d : frame) {
                PutI16(out, d.position.x, kPositionScale);
                PutI16(out, d.position.y, kPositionScale);
                PutI16(out, d.position.z, kPositionScale);
                PutI16(out, d.rotation.x, kRotationScale);
                PutI16(out, d.rotation.y, kRotationScale);
                PutI16(out, d.rotation.z, kRotationScale);
                PutI16(out, d.rotation.w, kRotationScale);
            }
    }
    return out;
}

// Accepts a string only if every part of it fits the layout; otherwise the result is empty, never
// a partial set of throws.
std::optional<RecordedThrows> RecordedThrows::Decode(std::string_view bytes) {
    if (!bytes.starts_with(kMagic)) return std::nullopt;
    Reader r{bytes, kMagic.size()};
    if (r.U32() != kFormat) return std::nullopt;
    std::uint32_t count = r.U32();
    if (!r.ok || count > 10000) return std::nullopt;
    RecordedThrows out;
    for (std::uint32_t k = 0; k < count && r.ok; ++k) {
        RecordedThrow t;
        std::uint32_t frames = r.U32();
        // One die pose takes 14 bytes (seven i16) and a frame holds six of them, 84 bytes. With
        // 1000 bytes left at most 11 frames pass, so a damaged count is refused before resize can
        // ask for huge memory. Dividing also avoids overflow in a multiplication.
        if (!r.ok || frames > (bytes.size() - r.at) / (6 * 14)) return std::nullopt;
        for (int& f : t.faceUp) f = r.U8();
        t.frames.resize(frames);
        for (auto& frame : t.frames)
            for (DiePose& d : frame) {
                d.position.x = r.I16(kPositionScale);
                d.position.y = r.I16(kPositionScale);
                d.position.z = r.I16(kPositionScale);
                d.rotation.x = r.I16(kRotationScale);
                d.rotation.y = r.I16(kRotationScale);
                d.rotation.z = r.I16(kRotationScale);
                d.rotation.w = r.I16(kRotationScale);
            }
        out.throws.push_back(std::move(t));
    }
    // Bytes left over after the last recording are refused too.
    if (!r.ok || r.at != bytes.size()) return std::nullopt;
    return out;
}

std::string RecordedThrows::Checksum(std::string_view bytes) {
    auto digest = crypto::Sha256({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    static const char* hex = "0123456789abcdef";
    std::string s;
    // High half first, so 0xAF becomes "af". Load compares the text exactly, so the checksum file
    // needs lower-case digits.
    for (auto b : digest) s += hex[b >> 4], s += hex[b & 15];
    return s;
}

std::optional<RecordedThrows> RecordedThrows::Load(const std::string& file, const std::string& checksumFile,
                                                   std::string& error) {
    auto bytes = ReadTextFile(file);
    if (!bytes) return error = "cannot read the recorded throws " + file, std::nullopt;
    auto want = ReadTextFile(checksumFile);
    // Anything after the 64 digits, such as a line break or a file name, is ignored.
    if (!want || want->size() < 64) return error = "cannot read the checksum " + checksumFile, std::nullopt;
    std::string have = Checksum(*bytes);
    if (want->substr(0, 64) != have)
        return error = "the recorded throws " + file + " do not match their checksum (" + have + ")", std::nullopt;
    auto decoded = Decode(*bytes);
    if (!decoded) return error = "the recorded throws " + file + " are not in the expected format", std::nullopt;
    return decoded;
}

std::shared_ptr<AnimatorController> RecordedThrows::Controller() const {
    auto c = std::make_shared<AnimatorController>();
    c->entry = "Idle";
    c->states["Idle"] = AnimationClip{"Idle", 0, false, {}, {}};
    // No recording has index -1, so the animator stays in Idle until the integer is set.
    c->intDefaults["Charming"] = -1;
    for (std::size_t k = 0; k < throws.size(); ++k) {
        const RecordedThrow& t = throws[k];
        std::string name = "Throw " + std::to_string(k);
        // The first frame is at time 0, so 51 frames last 50 steps, 1 second. The empty case is
        // handled apart because size() - 1 would wrap around.
        AnimationClip clip{name, kStepSeconds * static_cast<float>(t.frames.empty() ? 0 : t.frames.size() - 1),
                           false, {}, {}};
        for (int i = 0; i < 6; ++i) {
            AnimationTrack pos{DieName(i), AnimationTrack::Property::LocalPosition, {}};
            AnimationTrack rot{DieName(i), AnimationTrack::Property::LocalRotation, {}};
            for (std::size_t f = 0; f < t.frames.size(); ++f) {
                float time = kStepSeconds * static_cast<float>(f);
                const DiePose& d = t.frames[f][static_cast<std::size_t>(i)];
                pos.keys.push_back({time, d.position, {}, 0});
                rot.keys.push_back({time, {}, d.rotation, 0});
            }
            clip.tracks.push_back(std::move(pos));
            clip.tracks.push_back(std::move(rot));
        }
        c->states[name] = std::move(clip);
        // Transitions start at Idle only; none leads out of a throw state.
        c->transitions.push_back({"Idle", name, {{"Charming", AnimatorCondition::Op::Equals, static_cast<int>(k)}}, false});
    }
    return c;
}

} // namespace velkoda::online
