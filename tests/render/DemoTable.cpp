/*
 * Builds a fixed table scene in a World: camera, light, floor, walls, six dice and, if asked for,
 * a small user interface. Local helpers create an object, add its components and return a
 * reference, and BuildDemoTable passes pointers to selected parts back to the caller. The World
 * holds the objects, so those pointers are good only while it keeps them. Options choose the
 * camera view and whether the dice move; without the interface the function returns early and
 * never sets the pointers that belong to it.
 */
#include "DemoTable.h"

#include <cmath>

namespace velkoda::demo {

namespace {

// Tumbles a die along a closed path over the table: enough motion that every
// frame of the benchmark draws moving, turning dice.
class DemoRoll : public Behaviour<DemoRoll> {
  public:
    // Shifts this die in time, so that dice following the same formula do not coincide.
    float phase = 0;
    // The pose follows from scaled game time and phase alone, with nothing added up between
    // frames, so a given time gives the same picture at any frame rate.
    void Update() override {
        float t = static_cast<float>(MicrosToSeconds(GetWorld().Time().scaled)) * 1.3f + phase;
        // The centre stays 0.8 and 1.0 inside the table's half extents. Its height starts at half
        // a die, which is resting on the floor, and abs() turns the sine into bounces of up to
        // 0.9.
        Vec3 p{std::sin(t) * (kHalfX - 0.8f), kDieSize / 2 + std::abs(std::sin(t * 3)) * 0.9f,
               std::cos(t * 0.7f) * (kHalfZ - 1.0f)};
        GetTransform().SetPosition(p);
        GetTransform().SetRotation(Quat::Euler(t * 160, t * 90, t * 220));
    }
};

GameObject& Mesh(World& w, const std::string& name, MeshRenderer::Mesh kind, Vec3 at, Vec3 scale,
                 const std::string& material, Color color, float tiling = 1) {
    GameObject& o = w.CreateObject(name);
    o.GetTransform().SetPosition(at);
    o.GetTransform().SetLocalScale(scale);
    auto& mr = o.AddComponent<MeshRenderer>();
    mr.mesh = kind;
    mr.material = material;
    mr.color = color;
    mr.textureTiling = tiling;
    return o;
}

// The parent may be null, as for the name panel and the buttons; boxes inside the panel pass the
// panel.
GameObject& UiBox(World& w, const std::string& name, GameObject* parent, float ax, float ay, float cx,
                  float cy, float width, float height) {
    GameObject& o = w.CreateObject(name, parent);
    o.AddComponent<UiRect>().Place(ax, ay, cx, cy, width, height);
    return o;
}

// The label takes its area from the parent through Fill(0), so callers size the parent box and not
// the text.
Label& Text(World& w, const std::string& name, GameObject& parent, const std::string& text, float size,
            bool bold, Color color) {
    GameObject& o = w.CreateObject(name, &parent);
    o.AddComponent<UiRect>().Fill(0);
    auto& l = o.AddComponent<Label>();
    l.text = text;
    l.fontSize = size;
    l.bold = bold;
    l.color = color;
    return l;
}

} // namespace

DemoTable BuildDemoTable(World& w, const DemoTableOptions& opt) {
    DemoTable out;
    GameObject& cam = w.CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    auto& camera = cam.AddComponent<Camera>();
    camera.background = Color::Rgba(24, 28, 34);
    if (opt.topView) {
        cam.GetTransform().SetPosition({0, 10, 0});
        cam.GetTransform().SetRotation(Quat::Euler(90, 0, 0)); // looking down, screen-up = +Z
        camera.orthographic = true;
        // Taken from kHalfZ, so a change to the table's depth carries over to this view.
        camera.orthographicSize = kHalfZ;
    } else {
        // Pitched down by 52 degrees from a height of 8.4, the view axis meets the floor at z =
        // -6.6 + 8.4 / tan(52°), about -0.04, close to the table's centre.
        cam.GetTransform().SetPosition({0, 8.4f, -6.6f});
        cam.GetTransform().SetRotation(Quat::Euler(52, 0, 0));
    }
    out.camera = &camera;
    w.CreateObject("Directional Light").AddComponent<Light>();

    Mesh(w, "Floor", MeshRenderer::Mesh::Plane, {0, 0, 0}, {2 * kHalfX, 1, 2 * kHalfZ}, opt.floorMaterial, {},
         2);
    const Color wood = Color::Rgba(120, 78, 48);
    // Walls are 0.4 thick and centred 0.2 outside the edge, so their inner faces lie exactly on
    // the half extents; 0.6 high and centred at 0.3, they stand on the floor. The side walls are
    // 0.8 longer than the table to close the corners at the far and near walls.
    Mesh(w, "LeftWall", MeshRenderer::Mesh::Cube, {-kHalfX - 0.2f, 0.3f, 0}, {0.4f, 0.6f, 2 * kHalfZ + 0.8f},
         "", wood);
    Mesh(w, "RightWall", MeshRenderer::Mesh::Cube, {kHalfX + 0.2f, 0.3f, 0}, {0.4f, 0.6f, 2 * kHalfZ + 0.8f},
         "", wood);
    Mesh(w, "FarWall", MeshRenderer::Mesh::Cube, {0, 0.3f, kHalfZ + 0.2f}, {2 * kHalfX, 0.6f, 0.4f}, "",
         wood);
    Mesh(w, "NearWall", MeshRenderer::Mesh::Cube, {0, 0.3f, -kHalfZ - 0.2f}, {2 * kHalfX, 0.6f, 0.4f}, "",
         wood);

    // Settled dice: a loose 2×3 spread, each with another face up and its own turn.
    const std::array<Vec3, 6> at{Vec3{-1.2f, 0, -2.4f}, Vec3{1.1f, 0, -2.0f}, Vec3{-1.0f, 0, 0.1f},
                                 Vec3{1.3f, 0, 0.4f},   Vec3{-1.3f, 0, 2.5f}, Vec3{1.0f, 0, 2.2f}};
    // No turn, quarter turns both ways about z and x, and a half turn: together they bring each of
    // the six faces up once.
    const std::array<Quat, 6> faceUp{Quat::Identity(),      Quat::Euler(0, 0, 90),  Quat::Euler(-90, 0, 0),
                                     Quat::Euler(90, 0, 0), Quat::Euler(0, 0, -90), Quat::Euler(180, 0, 0)};
    for (std::size_t i = 0; i < 6; ++i) {
        // The floor is at y = 0, so half a die of lift makes the cube rest on it.
        Vec3 p = at[i] + Vec3{0, kDieSize / 2, 0};
        GameObject& die = Mesh(w, "Dice" + std::to_string(i + 1), MeshRenderer::Mesh::Die, p,
                               {kDieSize, kDieSize, kDieSize}, "dice/die_atlas.png", {});
        // The right-hand rotation applies first: faceUp picks the face, then the turn about the
        // vertical leaves it on top. Swapping the two would tilt it away. The turns run from 17 to
        // 132 degrees in steps of 23.
        die.GetTransform().SetRotation(Quat::Euler(0, 17.0f + 23.0f * static_cast<float>(i), 0) * faceUp[i]);
        // Phases run from 0 to 5.25, which spreads the dice over most of one sine period (about
        // 6.28). The first Update replaces the settled pose set above.
        if (opt.rolling) die.AddComponent<DemoRoll>().phase = static_cast<float>(i) * 1.05f;
        out.dice[i] = &die;
    }

    if (!opt.ui) return out;
    const Color text = Color::Rgba(255, 246, 232);
    GameObject& card = UiBox(w, "NamePanel", nullptr, 0.5f, 0, 0, 120, 492, 170);
    auto& img = card.AddComponent<Image>();
    img.color = Color::Rgba(12, 10, 9, 195);
    img.cornerRadius = 28;
    out.namePanel = &card;
    GameObject& titleBox = UiBox(w, "TitleBox", &card, 0.5f, 0, 0, 40, 440, 50);
    out.nameLabel =
        &Text(w, "PlayerName", titleBox, "Zovu Kettelbrand-Amaranthine of the Long Table", 32, true, text);

    GameObject& field = UiBox(w, "NameInput", &card, 0.5f, 0, -60, 112, 300, 64);
    auto& fieldImg = field.AddComponent<Image>();
    fieldImg.color = Color::Rgba(255, 255, 255, 235);
    fieldImg.cornerRadius = 16;
    auto& input = field.AddComponent<InputField>();
    // Built by hand and not with Text, because this label needs an inset of 16 and left alignment.
    GameObject& fieldText = w.CreateObject("NameText", &field);
    fieldText.AddComponent<UiRect>().Fill(16);
    auto& fl = fieldText.AddComponent<Label>();
    fl.fontSize = 26;
    fl.bold = true;
    fl.color = Color::Rgba(40, 30, 25);
    fl.align = TextAlign::Left;
    // Attached before SetText, so the field already has its label when the text arrives.
    input.textLabel = &fl;
    input.SetText("Zovu");
    out.input = &input;

    GameObject& toggle = UiBox(w, "SoundToggle", &card, 0.5f, 0, 160, 112, 88, 48);
    toggle.AddComponent<Toggle>();

    GameObject& slider = UiBox(w, "Volume", nullptr, 0.5f, 1, 0, -250, 400, 48);
    slider.AddComponent<Slider>().value = 0.6f;

    // Centres at -120 and 120 with a width of 220 leave a gap of 20 between the two buttons.
    auto button = [&](const std::string& name, float cx, const std::string& label, Color c) -> Button& {
        GameObject& b = UiBox(w, name, nullptr, 0.5f, 1, cx, -130, 220, 88);
        auto& bi = b.AddComponent<Image>();
        bi.color = c;
        bi.cornerRadius = 44;
        Text(w, name + " Label", b, label, 28, true, Color::Rgba(40, 24, 8));
        return b.AddComponent<Button>();
    };
    out.button = &button("Throw", -120, "Throw", Color::Rgba(242, 163, 58));
    out.disabledButton = &button("Ready", 120, "Ready", Color::Rgba(63, 167, 160));
    // Only this button is switched off, so the scene holds one enabled and one disabled button.
    out.disabledButton->interactable = false;
    return out;
}

} // namespace velkoda::demo
