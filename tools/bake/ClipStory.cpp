// Map: timeline (beats, throws, camera) · the 3D table and dice · overlays
// (taps, the top-view control, the phone, the symbol choice) · captions.
#include "ClipStory.h"

#include "platform/math/Math.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace velkoda::bake {

namespace {

// The pixel positions and sizes below are in this doubled space, and the camera projects into it
// too.
constexpr int kW = ClipStory::kWidth * 2, kH = ClipStory::kHeight * 2; // drawn at twice the size

// --- timeline -------------------------------------------------------------

struct Beat {
    // Seconds, from inclusive and to exclusive. Each beat starts where the one before it ends, so
    // just one caption is due at a time.
    double from, to;
    const char* caption;
};
constexpr Beat kBeats[] = {
    {0.0, 3.0, "How to play Velkoda"},
    {3.0, 8.0, "Tap the table to throw the dice"},
    {8.0, 11.0, "Read the symbols that land face up"},
    {11.0, 19.0, "Tap the eye for the top view"},
    {19.0, 27.0, "Or shake the phone to throw"},
    {27.0, 31.5, "Online: one player picks a symbol"},
    {31.5, 35.0, "and confirms it with the tick"},
    {35.0, 39.5, "Then the other player throws"},
    {39.5, 43.0, "Both phones show the same throw"},
    {43.0, 45.0, "Have fun!"},
};

// Moments in seconds within the beats above. The throw times feed both the dice and the matching
// tap or shake, so moving a constant keeps those together, but the captions and the literal fade
// times below do not follow.
constexpr double kTapThrow = 4.0, kViewPress = 12.0, kShake = 20.0, kShakeThrow = 21.5, kPick1 = 28.6,
                 kPick2 = 30.0, kConfirm = 32.0, kOnlineThrow = 36.0;

float Smooth(double a, double b, double t) {
    // Goes from 0 at a to 1 at b with no slope at either end; u = 0.25 gives about 0.156. The two
    // times must differ.
    double u = std::clamp((t - a) / (b - a), 0.0, 1.0);
    return static_cast<float>(u * u * (3 - 2 * u));
}

// 0 = the table's perspective view, 1 = the top view.
float TopView(double t) {
    // Rises from 12.2 to 13.4 and falls from 18.3 to 19.4. The split at 14 is invisible because
    // both ramps give 1 there. Outside the ramps the value is exactly 0 or 1, which the table
    // cache in Render relies on.
    if (t < 14.0) return Smooth(kViewPress + 0.2, kViewPress + 1.4, t);
    return 1 - Smooth(18.3, 19.4, t);
}

// --- dice -----------------------------------------------------------------

constexpr float kHalf = 0.4f; // dice of edge 0.8, as on the game's table

struct Throw {
    double start;
    std::array<int, 6> faces; // the symbol each die shows at rest
    std::array<Vec3, 6> rest; // resting position (y = kHalf)
    std::array<float, 6> yaw; // resting turn about the vertical
};

// The game's launch points, in the corner of the table at low x.
constexpr std::array<Vec3, 6> kLaunch{{{-2.5f, 1.5f, -1.2f},
                                       {-2.5f, 1.6f, 0.0f},
                                       {-2.5f, 1.5f, 1.2f},
                                       {-1.3f, 1.7f, -1.2f},
                                       {-1.3f, 1.5f, 0.0f},
                                       {-1.3f, 1.6f, 1.2f}}};

// The result depends only on the arguments, so separately rendered frames agree on where the dice
// lie. The number and order of calls to next matter: an added call shifts every value after it.
Throw MakeThrow(double start, unsigned seed, std::array<int, 6> faces) {
    Throw th{start, faces, {}, {}};
    auto next = [&seed] {
        // A linear congruential step; unsigned overflow supplies the modulus.
        seed = seed * 1664525u + 1013904223u;
        // Skips the lowest eight bits, which vary least in such a generator, and maps the next
        // sixteen to 0 through 1, both ends included.
        return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    // A jittered 3 × 2 grid over the far two thirds keeps the dice apart.
    std::array<int, 6> slot{0, 1, 2, 3, 4, 5};
    // Fisher–Yates shuffle of the grid cells. The factor 0.999 keeps the index in range when next
    // returns exactly 1: for i = 5, 6 * 0.999 truncates to 5.
    for (int i = 5; i > 0; --i)
        std::swap(slot[static_cast<std::size_t>(i)],
                  slot[static_cast<std::size_t>(next() * static_cast<float>(i + 1) * 0.999f)]);
    for (std::size_t i = 0; i < 6; ++i) {
        const int s = slot[i];
        // Columns are 1.25 apart with a jitter of up to 0.25 either way; slot 5 lands at x between
        // 2.05 and 2.55 and z between 0.5 and 1.
        const float x = -0.2f + 1.25f * static_cast<float>(s % 3) + (next() - 0.5f) * 0.5f;
        const float z = (s < 3 ? -0.75f : 0.75f) + (next() - 0.5f) * 0.5f;
        th.rest[i] = {x, kHalf, z};
        // Up to 35 degrees either way.
        th.yaw[i] = (next() - 0.5f) * 70.0f;
    }
    return th;
}

// Must stay sorted by start, because DieAt takes the last throw that has begun. The static is
// built once even when several rendering threads arrive together.
const std::vector<Throw>& Throws() {
    static const std::vector<Throw> all = {
        MakeThrow(-10, 11, {1, 3, 5, 2, 6, 4}), // on the table when the clip opens
        MakeThrow(kTapThrow, 23, {4, 4, 1, 6, 2, 3}),
        MakeThrow(kShakeThrow, 37, {5, 2, 2, 3, 1, 6}),
        MakeThrow(kOnlineThrow, 41, {4, 1, 6, 4, 5, 2}),
    };
    return all;
}

// Turns the die so that face k (1 +Y, 2 +X, 3 +Z, 4 −Z, 5 −X, 6 −Y) is up.
Quat FaceUp(int k) {
    // Face 1 is up on an unturned die, so the default case serves it.
    switch (k) {
    case 2:
        return Quat::AngleAxis(90, Vec3::Forward());
    case 5:
        return Quat::AngleAxis(-90, Vec3::Forward());
    case 3:
        return Quat::AngleAxis(-90, Vec3::Right());
    case 4:
        return Quat::AngleAxis(90, Vec3::Right());
    case 6:
        return Quat::AngleAxis(180, Vec3::Right());
    default:
        return Quat::Identity();
    }
}

struct Pose {
    Vec3 at;
    Quat turn;
};

// A pure function of die and time with no simulation state, so frames can be drawn in any order.
Pose DieAt(std::size_t i, double t) {
    const auto& all = Throws();
    const Throw* th = &all.front();
    // The first throw is the fallback and the latest started one replaces it, so the dice jump to
    // the launch points the moment a new throw starts.
    for (const Throw& c : all)
        if (c.start <= t) th = &c;
    // The face is brought up first and the yaw applied after, so the yaw does not change which
    // symbol is on top.
    const Quat rest = Quat::AngleAxis(th->yaw[i], Vec3::Up()) * FaceUp(th->faces[i]);
    // Each die starts 0.06 s after the one before and travels for 2.4 s, so the last is at rest
    // 2.7 s after the throw: at 6.7 for the throw at 4.0.
    const double u = std::clamp((t - th->start - 0.06 * static_cast<double>(i)) / 2.4, 0.0, 1.0);
    const float uf = static_cast<float>(u);
    // Fast at first, slow at the end: halfway through the time, 0.875 of the way is done.
    const float e = 1 - (1 - uf) * (1 - uf) * (1 - uf);
    Vec3 at = Lerp(kLaunch[i], th->rest[i], e);
    // Replaces the interpolated height with bounces that shrink as (1 - uf) squared. The cosine is
    // 0 near uf = 0.19, 0.58 and 0.96, where the die touches the table. The height is the launch
    // height at 0 and kHalf at 1.
    at.y = kHalf + (kLaunch[i].y - kHalf) * (1 - uf) * (1 - uf) * std::abs(std::cos(2.6f * 3.14159265f * uf));
    const Vec3 axis =
        Vec3{0.3f + 0.2f * static_cast<float>(i % 3), 0.4f, 1.0f - 0.3f * static_cast<float>(i % 2)};
    // The remaining spin runs out to 0 together with the path, so the die settles exactly in its
    // rest pose without a jump.
    const float spin = (600.0f + 90.0f * static_cast<float>(i)) * (1 - e);
    return {at, rest * Quat::AngleAxis(spin, axis)};
}

// --- camera ---------------------------------------------------------------

struct Camera {
    Vec3 pos, f, r, u;
    float focal;
    std::optional<Pt> Project(Vec3 p) const {
        const Vec3 d = p - pos;
        const float z = Dot(d, f);
        // Points behind the camera or very close to it have no usable projection; callers must
        // handle the empty result.
        if (z < 0.1f) return std::nullopt;
        // The vertical term is subtracted because pixel rows grow downwards while u points up.
        return Pt{kW / 2.0f + focal * Dot(d, r) / z, kH / 2.0f - focal * Dot(d, u) / z};
    }
};

Camera MakeCamera(float top) {
    const Vec3 pos = Lerp({0, 6.4f, -7.4f}, {0, 10.0f, 0}, top);
    const Vec3 target = Lerp({0.1f, 0, 0.1f}, {0, 0, 0}, top);
    // Looking straight down, the view direction is parallel to Up and the cross product below
    // would vanish. Blending the hint towards Forward keeps it defined, with the far side of the
    // table at the top of the picture.
    const Vec3 upHint = Lerp(Vec3::Up(), Vec3::Forward(), top).Normalized();
    Camera c;
    c.pos = pos;
    c.f = (target - pos).Normalized();
    c.r = Cross(upHint, c.f).Normalized();
    c.u = Cross(c.f, c.r);
    // The longer focal length enlarges the top view: from height 10, the floor, 6.4 wide, covers
    // 1.42 * 6.4 / 10, about 0.91 of the frame's width.
    c.focal = kW * (1.0f + 0.42f * top);
    return c;
}

} // namespace

// --- assets ---------------------------------------------------------------

struct ClipStory::Assets {
    // LoadPicture and Font throw on an unreadable file, so a story that was constructed has all
    // its pictures and its font.
    Assets(const std::string& dir, const std::string& fontPath) : font(fontPath) {
        floor = LoadPicture(dir + "/themes/theme0_floor.png");
        for (int k = 1; k <= 6; ++k) {
            faces[static_cast<std::size_t>(k - 1)] =
                LoadPicture(dir + "/dice/die_face" + std::to_string(k) + ".png");
            symbols[static_cast<std::size_t>(k - 1)] =
                LoadPicture(dir + "/symbols/symbol" + std::to_string(k) + ".png");
        }
        view = LoadPicture(dir + "/ui/icon_view.png");
        check = LoadPicture(dir + "/ui/icon_check.png");
    }
    Picture floor, view, check;
    std::array<Picture, 6> faces, symbols;
    Font font;
    std::optional<float> backgroundView; // the view the cached table was drawn for
    // Render replaces this cache, so one story must not render on two threads at once.
    std::unique_ptr<Frame> background;
};

ClipStory::ClipStory(const std::string& assetDir, const std::string& fontPath)
    : a_(std::make_unique<Assets>(assetDir, fontPath)) {}
ClipStory::~ClipStory() = default;

namespace {

constexpr Rgb kWhite{1, 0.965f, 0.91f}, kDark{0.05f, 0.04f, 0.035f}, kAccent{0.949f, 0.639f, 0.227f},
    kTeal{0.247f, 0.655f, 0.627f}, kRim{0.17f, 0.12f, 0.09f};

void DrawTable(Frame& f, const Camera& cam, const Picture& floor) {
    f.Clear({0.09f, 0.1f, 0.12f});
    auto quad = [&](float x0, float x1, float z0, float z1, auto&& draw) {
        // The far edge (z1) comes first, which puts the picture's top row at the far side of the
        // table.
        auto a = cam.Project({x0, 0, z1}), b = cam.Project({x1, 0, z1}), c = cam.Project({x1, 0, z0}),
             d = cam.Project({x0, 0, z0});
        // If one corner cannot be projected, the whole quad is left out.
        if (!a || !b || !c || !d) return;
        const Pt q[4] = {*a, *b, *c, *d};
        draw(q);
    };
    // The rim is a larger quad drawn first; the floor then covers all but a border 0.5 wide.
    quad(-3.7f, 3.7f, -2.3f, 2.3f, [&](const Pt* q) { f.Quad(q, kRim); });
    quad(-3.2f, 3.2f, -1.8f, 1.8f, [&](const Pt* q) { f.Quad(q, floor, 1, 1, 2); });
}

void DrawDie(Frame& f, const Camera& cam, const Pose& p, const std::array<Picture, 6>& faces) {
    struct Face {
        int number;
        Vec3 n, right, up;
    };
    static constexpr Face kFaces[] = {
        {1, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {6, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {2, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {5, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {3, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {4, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    const Vec3 light = Vec3{-0.3f, 1.0f, -0.45f}.Normalized();
    for (const Face& face : kFaces) {
        const Vec3 n = p.turn * face.n;
        const Vec3 centre = p.at + n * kHalf;
        // On a convex die the faces turned to the camera do not overlap on screen, so they need no
        // sorting among themselves.
        if (Dot(n, cam.pos - centre) <= 0) continue; // faces away
        const Vec3 r = p.turn * face.right * kHalf, u = p.turn * face.up * kHalf;
        auto a = cam.Project(centre - r + u), b = cam.Project(centre + r + u),
             c = cam.Project(centre + r - u), d = cam.Project(centre - r - u);
        if (!a || !b || !c || !d) continue;
        const Pt q[4] = {*a, *b, *c, *d};
        // A face turned away from the light keeps 0.58 of its brightness; one facing it straight
        // on reaches 1.
        const float shade = 0.58f + 0.42f * std::max(0.0f, Dot(n, light));
        f.Quad(q, faces[static_cast<std::size_t>(face.number - 1)], shade);
    }
}

void DrawDice(Frame& f, const Camera& cam, double t, const std::array<Picture, 6>& faces) {
    std::array<Pose, 6> poses;
    // Indices are sorted instead of the poses, so poses[i] remains die i.
    std::array<std::size_t, 6> order{};
    for (std::size_t i = 0; i < 6; ++i) {
        poses[i] = DieAt(i, t);
        order[i] = i;
    }
    // Shadows first, softer and smaller the higher the die flies.
    for (const Pose& p : poses)
        if (auto c = cam.Project({p.at.x + 0.12f, 0, p.at.z - 0.1f})) {
            // 0 at rest and 1 at a height of 1.7, the highest launch point.
            const float lift = std::clamp((p.at.y - kHalf) / 1.3f, 0.0f, 1.0f);
            // Converts half a table unit to pixels at the die's distance, then shrinks it by up to
            // 30 percent with height.
            const float size = cam.focal * 0.5f / (cam.pos - p.at).Magnitude() * (1 - 0.3f * lift);
            // The dot product is 1 when looking straight down, which makes the shadow round; in
            // the slanted view it is about 0.65, which flattens the shadow to about 0.84 of its
            // width.
            f.Ellipse(*c, size, size * (0.55f + 0.45f * Dot(cam.f, Vec3::Down())), kDark,
                      0.45f * (1 - 0.6f * lift), size * 0.5f);
        }
    // Far dice first.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return (poses[a].at - cam.pos).SqrMagnitude() > (poses[b].at - cam.pos).SqrMagnitude();
    });
    // Nearer dice must come last, since later drawing covers earlier.
    for (std::size_t i : order)
        DrawDie(f, cam, poses[i], faces);
}

// A finger's tap: a dot, then a ring that grows and fades.
void DrawTap(Frame& f, Pt at, double since) {
    // since is negative before the tap, so callers can pass the time difference on any frame
    // without testing it.
    if (since < 0 || since > 0.7) return;
    const float s = static_cast<float>(since);
    if (s < 0.3f) f.Ellipse(at, 26, 26, kWhite, 0.55f * (1 - s / 0.3f), 2);
    // The radius grows from 30 to 140 over 0.7 s; halfway it is 85 and the opacity 0.45.
    f.Ring(at, 30 + 110 * s / 0.7f, 5, kWhite, 0.9f * (1 - s / 0.7f));
}

void DrawViewControl(Frame& f, const Picture& icon, double t) {
    // A rising ramp times a falling one gives a fade in, a hold and a fade out; the other overlays
    // use the same form.
    const float in = Smooth(10.8, 11.3, t) * (1 - Smooth(19.0, 19.5, t));
    if (in <= 0) return;
    const Pt at{100, 100};
    const bool pressed = t >= kViewPress && t < kViewPress + 0.25;
    f.Ellipse(at, 54, 54, pressed ? kAccent : kDark, 0.8f * in, 2);
    f.Sprite(icon, at, 64, 0, in);
    DrawTap(f, at, t - kViewPress);
}

void DrawPhone(Frame& f, double t) {
    const float in = Smooth(19.2, 19.7, t) * (1 - Smooth(22.3, 22.8, t));
    if (in <= 0) return;
    const Pt at{1060, 330};
    // Five swings a second for 1.5 s make 7.5 periods, so the sine is back at 0 when the throw
    // starts and the phone does not snap upright.
    const double shaking =
        (t >= kShake && t <= kShakeThrow) ? std::sin((t - kShake) * 2 * 3.14159265 * 5) : 0;
    const float turn = static_cast<float>(0.38 * shaking);
    // The sideways shift and the turn share one sine, so they peak together, at 28 pixels and 0.38
    // radians.
    const Pt c{at.x + static_cast<float>(28 * shaking), at.y};
    f.RoundRect(c, 78, 140, 22, turn, kWhite, 0.95f * in);
    f.RoundRect(c, 66, 118, 12, turn, kDark, 0.95f * in);
    // Outside the shake the value is the literal 0, so the exact comparison hides the motion marks
    // then.
    if (shaking != 0)
        for (int side : {-1, 1}) {
            f.RoundRect({c.x + static_cast<float>(side) * 118, c.y - 40}, 6, 34, 6, 0, kWhite, 0.7f * in);
            f.RoundRect({c.x + static_cast<float>(side) * 140, c.y + 10}, 6, 26, 6, 0, kWhite, 0.5f * in);
        }
}

// The online symbol choice: six symbol buttons and the confirm tick; the
// chosen symbol then stays in the corner, as the thrower sees it.
void DrawSymbolChoice(Frame& f, const std::array<Picture, 6>& symbols, const Picture& check, double t) {
    const float in = Smooth(27.0, 27.5, t) * (1 - Smooth(kConfirm + 0.4, kConfirm + 0.9, t));
    // 0 means nothing is chosen yet; symbol 2 is picked first and then changed to 4. The taps and
    // the corner badge below repeat these numbers by hand, so a new choice must be changed there
    // too.
    const int chosen = t >= kPick2 ? 4 : (t >= kPick1 ? 2 : 0);
    if (in > 0) {
        const float y = 440;
        f.RoundRect({640, y}, 520, 78, 30, 0, kDark, 0.72f * in);
        for (int k = 1; k <= 6; ++k) {
            const Pt at{240.0f + 120.0f * static_cast<float>(k - 1), y};
            const bool on = k == chosen;
            f.Ellipse(at, 50, 50, on ? kAccent : kWhite, (on ? 0.95f : 0.18f) * in, 2);
            f.Sprite(symbols[static_cast<std::size_t>(k - 1)], at, on ? 84 : 72, 0, in);
        }
        const Pt tick{1000, y};
        // Until a symbol is chosen, the tick stays dark and its icon faint.
        f.Ellipse(tick, 50, 50, chosen ? kTeal : kDark, in, 2);
        f.Sprite(check, tick, 56, 0, in * (chosen ? 1.0f : 0.4f));
        // The multipliers are symbol number minus one, 1 for symbol 2 and 3 for symbol 4, matching
        // the button positions in the loop.
        DrawTap(f, {240.0f + 120.0f * 1, y}, t - kPick1);
        DrawTap(f, {240.0f + 120.0f * 3, y}, t - kPick2);
        DrawTap(f, tick, t - kConfirm);
    }
    // Begins 0.1 s after the panel starts to fade, so the badge takes over from it without a gap.
    const float badge = Smooth(kConfirm + 0.5, kConfirm + 1.0, t) * (1 - Smooth(42.5, 43.0, t));
    if (badge > 0) {
        f.Ellipse({1170, 110}, 70, 70, kDark, 0.75f * badge, 2);
        f.Ellipse({1170, 110}, 62, 62, kAccent, 0.9f * badge, 2);
        // Index 3 is symbol 4, the final choice.
        f.Sprite(symbols[3], {1170, 110}, 96, 0, badge);
    }
}

void DrawCaption(Frame& f, const Font& font, double t) {
    for (const Beat& b : kBeats) {
        if (t < b.from || t >= b.to) continue;
        // Both fades lie inside the beat's own span, so neighbouring captions do not overlap; 0.15
        // s after the start the opacity is 0.5.
        const float alpha = Smooth(b.from, b.from + 0.3, t) * (1 - Smooth(b.to - 0.3, b.to, t));
        const float px = 46;
        const float w = font.Width(b.caption, px);
        f.RoundRect({kW / 2.0f, kH - 124.0f}, w / 2 + 36, 40, 20, 0, kDark, 0.68f * alpha);
        // Draw expects the baseline, so the text is dropped by 0.36 of its size to look centred in
        // the box.
        font.Draw(f, b.caption, {kW / 2.0f - w / 2, kH - 124.0f + px * 0.36f}, px, kWhite, alpha);
    }
}

} // namespace

// The picture depends on index alone; the cached table only saves work. The order of the calls is
// the stacking order, with overlays above the dice and the caption above the other overlays.
std::vector<std::uint8_t> ClipStory::Render(int index) {
    const double t = static_cast<double>(index) / kFps;
    const float top = TopView(t);
    const Camera cam = MakeCamera(top);
    // The table only changes with the view: draw it once per view.
    if (!a_->background || a_->backgroundView != top) {
        // Comparing floats exactly works because TopView returns exactly 0 or 1 between camera
        // moves. During a move, the table is redrawn whenever the value changes.
        a_->background = std::make_unique<Frame>(kW, kH);
        DrawTable(*a_->background, cam, a_->floor);
        a_->backgroundView = top;
    }
    // Drawing goes onto a copy, so the cached table stays free of dice and overlays.
    Frame f = *a_->background;
    DrawDice(f, cam, t, a_->faces);
    // The camera is in its fixed perspective view during this window and the next, and both points
    // lie well in front of it, so Project has a value to dereference.
    if (t >= 3.0 && t < 8.0) DrawTap(f, *cam.Project({0.6f, 0, 0.2f}), t - kTapThrow);
    if (t >= 35.0 && t < 39.0) DrawTap(f, *cam.Project({0.6f, 0, -0.3f}), t - kOnlineThrow);
    DrawViewControl(f, a_->view, t);
    DrawPhone(f, t);
    DrawSymbolChoice(f, a_->symbols, a_->check, t);
    DrawCaption(f, a_->font, t);
    // Fade in from and out to black.
    const float light = Smooth(0.0, 0.6, t) * (1 - Smooth(kSeconds - 1.0, kSeconds - 0.05, t));
    // Applied after everything else, so captions and overlays darken too; skipped while the light
    // is full, which saves a pass over all pixels.
    if (light < 1)
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                f.Mix(x, y, {0, 0, 0}, 1 - light);
    // Halving comes before the conversion, so the averaging works on floats and not on rounded
    // bytes.
    return f.Halved().Rgba8();
}

} // namespace velkoda::bake
