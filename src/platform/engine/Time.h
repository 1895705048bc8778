#pragma once
// Game time. One clock sample per frame; every routine and component sees
// the same time within a frame. Times are integer microseconds so that waits
// computed from deadlines never drift at a 20 ms physics step.
#include <chrono>
#include <cstdint>
#include <thread>

namespace velkoda {

using Micros = std::int64_t;

constexpr Micros SecondsToMicros(double s) {
    return static_cast<Micros>(s * 1'000'000.0 + (s >= 0 ? 0.5 : -0.5));
}
constexpr double MicrosToSeconds(Micros us) {
    return static_cast<double>(us) / 1'000'000.0;
}

// Where real time comes from. The real clock reads the steady clock; the
// manual clock moves only when a test or a fast script tells it to.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual Micros Now() = 0;
    // Blocks the main thread (a scene start that freezes the game for a
    // moment). The manual clock only moves its time on, so tests do not wait.
    virtual void Sleep(Micros us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }
};

class RealClock final : public Clock {
  public:
    Micros Now() override {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

class ManualClock final : public Clock {
  public:
    Micros Now() override { return now_; }
    void Set(Micros t) { now_ = t; }
    void AdvanceBy(Micros dt) { now_ += dt; }
    void Sleep(Micros us) override { now_ += us; }

  private:
    Micros now_ = 0;
};

// The time values of the current frame.
struct FrameTime {
    Micros unscaled = 0; // real time since the world started
    Micros scaled = 0;   // game time: stands still at time scale 0
    Micros unscaledDelta = 0;
    Micros scaledDelta = 0;
    std::uint64_t frameCount = 0;
    double timeScale = 1.0;

    float DeltaTime() const { return static_cast<float>(MicrosToSeconds(scaledDelta)); }
    float UnscaledDeltaTime() const { return static_cast<float>(MicrosToSeconds(unscaledDelta)); }
    double Seconds() const { return MicrosToSeconds(scaled); }
    double UnscaledSeconds() const { return MicrosToSeconds(unscaled); }
};

} // namespace velkoda
