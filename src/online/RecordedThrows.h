#pragma once
// The recorded online throws: for each recording, the six dice poses at every
// physics step (0.02 s) from the launch until they rest, and the symbol each
// die ends with face up. Both phones play recording k for "Charming" = k, so
// the file must be byte-identical everywhere: it is baked once
// (velkoda-bake recordings), committed with its SHA-256, and checked when the
// game starts.
//
// File layout (little-endian): "VKTHROWS", u32 format 1, u32 count, then per
// recording: u32 frame count, 6 × u8 face-up symbol, then per frame and die
// i16 x, y, z (1/2048 m) and i16 qx, qy, qz, qw (1/32767).
#include "platform/engine/Animator.h"
#include "platform/math/Math.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkoda::online {

struct DiePose {
    Vec3 position{};
    Quat rotation{};
    bool operator==(const DiePose&) const = default;
};

struct RecordedThrow {
    std::vector<std::array<DiePose, 6>> frames;
    std::array<int, 6> faceUp{}; // the symbol number (1 to 6) of each die's upper face
};

class RecordedThrows {
public:
    static constexpr float kStepSeconds = 0.02f;
    // The online dice the clips move, below the animated object.
    static std::string DieName(int i) { return "QuiltoDie" + std::to_string(i + 1); }

    std::vector<RecordedThrow> throws;

    std::string Encode() const;
    static std::optional<RecordedThrows> Decode(std::string_view bytes);
    // Hex SHA-256 of the bytes.
    static std::string Checksum(std::string_view bytes);
    // Reads the file and checks it against the checksum file (its first 64
    // characters); error says what went wrong.
    static std::optional<RecordedThrows> Load(const std::string& file, const std::string& checksumFile,
                                              std::string& error);

    // Entry state "Idle"; recording k is state "Throw k", entered when the
    // integer "Charming" equals k.
    std::shared_ptr<AnimatorController> Controller() const;
};

// The face pointing up for a die rotation: 1 up (+Y), 2 +X, 3 +Z, 4 -Z,
// 5 -X, 6 -Y in the die's own axes (opposite faces add up to 7).
int FaceUp(Quat rotation);

} // namespace velkoda::online
