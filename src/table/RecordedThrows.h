#pragma once
// The recorded online throws: 100 throws simulated once with the local
// table's physics, force tables and launch points, kept as data so that
// every phone plays exactly the same dice. Recording k is played when the
// animation parameter "Charming" is k.
//
// File layout (little-endian): "VKRT", u32 version (2), u32 throw count,
// u32 microseconds between poses, u32 position steps per unit (4096), u32
// rotation steps per unit (8192); then per throw: u32 seed, 6 × u8 face up,
// u32 pose count n, and per die (six) and per channel (position x y z,
// rotation x y z w) that channel's n values in fixed point, each written as
// its difference from a prediction (none for the first, the previous value
// for the second, then the line through the two before), zigzag-coded in
// base-128 varints. Still dice predict themselves exactly, so they cost a
// byte a pose and compress to nearly nothing. A rotation is stored with the
// sign nearest the pose before it (q and -q turn alike) and read back
// normalised. Decoding is integer and correctly rounded arithmetic only, so
// every platform reads the same poses from the same file. The file's SHA-256
// is built into the game, which checks it before it plays anything.
#include "platform/engine/Animator.h"
#include "platform/math/Math.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkoda {

struct DiePose {
    Vec3 position{};
    Quat rotation{};
};

struct RecordedThrow {
    std::uint32_t seed = 0;      // the random seed the throw was simulated with
    std::array<int, 6> faceUp{}; // the symbol each die shows at the end, 1..6
    std::vector<std::array<DiePose, 6>> poses;
};

class RecordedThrows {
  public:
    static constexpr std::uint32_t kPoseMicros = 40'000; // 25 poses a second
    static constexpr std::size_t kCount = 100;
    // Fixed point: a position is off by at most half a step (0.12 thousandths
    // of a unit; a die is 0.8 units across), a rotation's parts likewise.
    static constexpr std::int32_t kPositionSteps = 4096;
    static constexpr std::int32_t kRotationSteps = 8192;

    std::vector<RecordedThrow> throws;

    // The file's bytes, the poses rounded to the fixed point.
    std::string Serialize() const;
    static std::optional<RecordedThrows> Parse(std::string_view bytes, std::string& error);
    // Reads and checks a recordings file against the SHA-256 (lower-case hex)
    // the game was built with. Null, with `error` set, when anything is off.
    static std::shared_ptr<const RecordedThrows> LoadVerified(const std::string& path,
                                                              std::string_view sha256Hex, std::string& error);

    float Duration(std::size_t k) const;
    // The pose of die `die` (0..5) of throw k at `seconds` into it; poses in
    // between recorded ones are interpolated, after the end the last holds.
    DiePose Sample(std::size_t k, std::size_t die, float seconds) const;
};

std::string Sha256Hex(std::string_view bytes);

// The die's own axis (one of ±X, ±Y, ±Z) that points most nearly up in the
// world for a die rotation.
Vec3 UpAxis(Quat rotation);
// The face pointing up for a die rotation: 1 on local +Y, 6 on −Y, 2 on +X,
// 5 on −X, 3 on +Z, 4 on −Z (opposite faces add up to 7).
int FaceUp(Quat rotation);

// The online dice animation: from the entry state "Idle", state "Throw k"
// plays recording k when the integer parameter "Charming" is k. It moves the
// children "Dice 1" … "Dice 6" of the animated object.
std::shared_ptr<const AnimatorController>
MakeRecordedThrowController(std::shared_ptr<const RecordedThrows> throws);

} // namespace velkoda
