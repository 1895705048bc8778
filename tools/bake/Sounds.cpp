#include "Assets.h"
#include "Noise.h"

#include <cmath>

namespace velkoda::bake {

namespace {

constexpr int kRate = 44100;
// Quiet by default: the loudest sample sits at -6 dBFS.
constexpr float kPeak = 0.5012f;

void normalise(std::vector<float>& s) {
    float peak = 0;
    for (float v : s)
        peak = std::max(peak, std::abs(v));
    if (peak > 0)
        for (float& v : s)
            v *= kPeak / peak;
}

// A wooden block struck once: a few inharmonic modes that die away quickly,
// the high ones fastest, over a short filtered noise click.
std::vector<float> knock() {
    const int n = kRate * 120 / 1000;
    struct Mode {
        float hz, amp, decay; // decay in 1/s
    };
    const Mode modes[] = {{190, 1.0f, 38},    {455, 0.65f, 55},   {820, 0.40f, 80},
                          {1340, 0.22f, 120}, {2150, 0.12f, 170}, {3100, 0.10f, 260}};
    std::vector<float> s(n);
    float lowpassed = 0;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        float v = 0;
        for (const Mode& m : modes)
            v += m.amp * std::exp(-m.decay * t) * std::sin(2 * kPi * m.hz * t);
        const float noise = hashUnit(i, 0, 7) * 2 - 1;
        lowpassed += 0.35f * (noise - lowpassed);
        v += 1.2f * lowpassed * std::exp(-t * 900);
        // A 1 ms attack avoids a step at the start; the tail fades to exact silence.
        const float attack = std::min(1.0f, t / 0.001f);
        const float tail = 1.0f - smoothstep(0.085f, 0.12f, t);
        s[i] = v * attack * tail;
    }
    normalise(s);
    return s;
}

// A soft bubble pop: a sine sweeping quickly upwards under a rounded envelope.
std::vector<float> click() {
    const int n = kRate * 90 / 1000;
    std::vector<float> s(n);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float hz = 380.0f + 1100.0f * (1.0f - std::exp(-t / 0.018f));
        phase += 2 * 3.14159265358979 * hz / kRate;
        const float env =
            smoothstep(0.0f, 0.006f, t) * std::exp(-t / 0.022f) * (1.0f - smoothstep(0.07f, 0.09f, t));
        s[i] = static_cast<float>(std::sin(phase)) * env;
    }
    normalise(s);
    return s;
}

} // namespace

void bakeSounds(AssetWriter& out) {
    out.wav("sounds/knock.wav", knock(), kRate);
    out.wav("sounds/click.wav", click(), kRate);
}

} // namespace velkoda::bake
