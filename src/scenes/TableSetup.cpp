#include "scenes/TableSetup.h"

#include "platform/engine/BoxCollider.h"
#include "platform/engine/PhysicsGlue.h"
#include "platform/engine/Rigidbody.h"
#include "platform/engine/Scene3D.h"
#include "platform/engine/Ui.h"
#include "scenes/UiKit.h"
#include "table/DieBody.h"
#include "table/FaceReader.h"
#include "table/PressedThrowControl.h"
#include "table/ShakeDetector.h"
#include "table/TableFraming.h"
#include "table/TableLayout.h"
#include "table/TablePhysics.h"
#include "table/TableZone.h"
#include "table/ThrowControlLook.h"
#include "table/ThrowController.h"

namespace velkoda::scenes {

using table::TableLayout;
using table::TablePhysics;

namespace {

constexpr float kHalfX = TableLayout::kHalfX, kHalfZ = TableLayout::kHalfZ;

GameObject& StaticBox(World& w, std::string name, Vec3 at, Vec3 size, const physics::Material& m) {
    auto& o = w.CreateObject(std::move(name));
    o.GetTransform().SetPosition(at);
    // The size goes into the transform, so a mesh on the box is drawn as big
    // as the body is.
    o.GetTransform().SetLocalScale(size);
    auto& box = o.AddComponent<BoxCollider>();
    box.friction = m.friction;
    box.restitution = m.restitution;
    return o;
}

GameObject& Zone(World& w, std::string name, Vec3 at, Vec3 size) {
    auto& o = w.CreateObject(std::move(name));
    o.GetTransform().SetPosition(at);
    auto& box = o.AddComponent<BoxCollider>();
    box.size = size;
    box.isTrigger = true;
    o.AddComponent<TableZone>();
    return o;
}

GameObject& UiObject(World& w, std::string name, GameObject* parent = nullptr) {
    auto& o = w.CreateObject(std::move(name), parent);
    o.AddComponent<UiRect>();
    return o;
}

} // namespace

GameObject& BuildDie(World& w, std::string name) {
    auto& die = w.CreateObject(std::move(name));
    auto& mesh = die.AddComponent<MeshRenderer>();
    mesh.mesh = MeshRenderer::Mesh::Die;
    mesh.material = "dice/die_atlas.png"; // cell k - 1 is face k
    // Drawn as big as its body: the mesh has edge 1, the scale makes it 0.8.
    die.GetTransform().SetLocalScale(TablePhysics::kDieHalfExtents * 2);
    auto& box = die.AddComponent<BoxCollider>();
    box.size = {1, 1, 1};
    box.friction = TablePhysics::kDie.friction;
    box.restitution = TablePhysics::kDie.restitution;
    auto& rb = die.AddComponent<Rigidbody>();
    rb.mass = TablePhysics::kDieMass;
    rb.drag = TablePhysics::kDie.linearDamping;
    rb.angularDrag = TablePhysics::kDie.angularDamping;
    rb.sleepLinearThreshold = TablePhysics::kDie.sleepLinearThreshold;
    rb.sleepAngularThreshold = TablePhysics::kDie.sleepAngularThreshold;
    auto& knock = die.AddComponent<AudioSource>();
    knock.clip = "sounds/knock.wav";
    die.AddComponent<DieBody>();
    auto& faces = die.AddComponent<FaceReader>();
    const float h = 0.5f; // the sides, in the die's own (scaled) units
    const std::array<Vec3, 6> at{Vec3{0, h, 0},  Vec3{h, 0, 0},  Vec3{0, 0, h},
                                 Vec3{0, 0, -h}, Vec3{-h, 0, 0}, Vec3{0, -h, 0}};
    for (int i = 0; i < 6; ++i) {
        auto& marker = w.CreateObject(std::to_string(i + 1), &die);
        marker.GetTransform().SetLocalPosition(at[static_cast<std::size_t>(i)]);
        faces.faceMarkers.push_back(&marker.GetTransform());
    }
    return die;
}

namespace {

// The camera in the top view (orthographic, straight down, screen-up = +X);
// TableFraming frames the playing area in the screen's free part, places the
// walls on its edges, then turns it into the perspective view. And the light.
GameObject& BuildCamera(World& w) {
    auto& cam = w.CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.GetTransform().SetPosition({0, 8, 0});
    cam.GetTransform().SetRotation(Quat::AngleAxis(90, Vec3::Up()) * Quat::AngleAxis(90, Vec3::Right()));
    auto& camera = cam.AddComponent<Camera>();
    camera.orthographic = true;
    camera.orthographicSize = kHalfX + 0.5f;
    camera.nearClip = 0.3f;
    camera.background = Color::Rgba(24, 28, 34);
    w.CreateObject("Directional Light").AddComponent<Light>();

    return cam;
}

// The wood and the cloth the dice land on.
void BuildFloor(World& w) {
    auto& floor = StaticBox(w, "Floor", {0, -0.5f, 0}, {16, 1, 12}, TablePhysics::kCloth);
    // The wood is drawn a centimetre below the cloth: the two bodies' tops
    // are both at y = 0 and would fight over the same pixels.
    auto& floorVisual = w.CreateObject("FloorLook", &floor);
    floorVisual.GetTransform().SetLocalPosition({0, -0.01f, 0});
    auto& floorLook = floorVisual.AddComponent<MeshRenderer>();
    floorLook.material = "themes/theme1_floor.png";
    floorLook.textureTiling = 3; // the wood keeps its grain at this size
    auto& sheet = StaticBox(w, "Sheet", {0, -0.05f, 0}, {2 * kHalfX, 0.1f, 2 * kHalfZ}, TablePhysics::kCloth);
    sheet.AddComponent<MeshRenderer>().material = "themes/theme0_floor.png";
}

void BuildWalls(World& w, GameObject& cam) {
    // Walls: tall (y -3 to 6) because the rest check's strongest push sends
    // a die 5 m up; the invisible lid at y = 6 keeps every die in.
    auto& top =
        StaticBox(w, "TopWall", {kHalfX + 0.5f, TableLayout::kWallY, 0}, {1, 9, 6}, TablePhysics::kWall);
    auto& bottom =
        StaticBox(w, "BottomWall", {-kHalfX - 0.5f, TableLayout::kWallY, 0}, {1, 9, 6}, TablePhysics::kWall);
    auto& left =
        StaticBox(w, "LeftWall", {0, TableLayout::kWallY, kHalfZ + 0.3f}, {10, 9, 0.6f}, TablePhysics::kWall);
    auto& right = StaticBox(w, "RightWall", {0, TableLayout::kWallY, -kHalfZ - 0.3f}, {10, 9, 0.6f},
                            TablePhysics::kWall);
    StaticBox(w, "Lid", {0, TableLayout::kLidY + 0.5f, 0}, {10, 1, 7}, TablePhysics::kWall);
    auto& bound = cam.AddComponent<TableFraming>();
    bound.topWall = &top;
    bound.bottomWall = &bottom;
    bound.leftWall = &left;
    bound.rightWall = &right;
    bound.playHalfX = kHalfX;
    bound.playHalfZ = kHalfZ;
    bound.rimThickness = TableLayout::kRimThickness;
    bound.rimHeight = TableLayout::kRimHeight;
    bound.topInset = TableLayout::kTopInset;
    bound.bottomInset = TableLayout::kBottomInset;
    bound.sideInset = TableLayout::kSideInset;
}

void BuildRim(World& w) {
    // The rim: the walls' visible tops, dark against every cloth and the
    // wood around (the walls' bodies are invisible and reach far higher).
    const float t = TableLayout::kRimThickness, rh = TableLayout::kRimHeight;
    const struct {
        const char* name;
        Vec3 at, size;
    } rims[] = {
        {"RimTop", {kHalfX + t / 2, rh / 2, 0}, {t, rh, 2 * (kHalfZ + t)}},
        {"RimBottom", {-kHalfX - t / 2, rh / 2, 0}, {t, rh, 2 * (kHalfZ + t)}},
        {"RimLeft", {0, rh / 2, kHalfZ + t / 2}, {2 * kHalfX, rh, t}},
        {"RimRight", {0, rh / 2, -kHalfZ - t / 2}, {2 * kHalfX, rh, t}},
    };
    for (const auto& r : rims) {
        auto& rim = w.CreateObject(r.name);
        rim.GetTransform().SetPosition(r.at);
        rim.GetTransform().SetLocalScale(r.size);
        auto& look = rim.AddComponent<MeshRenderer>();
        look.mesh = MeshRenderer::Mesh::RoundedCube;
        look.color = Color::Rgba(62, 38, 24);
    }
}

void BuildZones(World& w) {
    // Zones from the cloth up to 1.5: along the far (+X) wall, along the two
    // long walls (screen-right is -Z), and the middle.
    Zone(w, "Top", {kHalfX - 0.6f, 0.75f, 0}, {1.2f, 1.5f, 2 * kHalfZ});
    Zone(w, "Left", {-1.2f, 0.75f, kHalfZ - 0.45f}, {2 * kHalfX - 2.4f, 1.5f, 0.9f});
    Zone(w, "Right", {-1.2f, 0.75f, -kHalfZ + 0.45f}, {2 * kHalfX - 2.4f, 1.5f, 0.9f});
    Zone(w, "Center", {-1.2f, 0.75f, 0}, {2 * kHalfX - 2.4f, 1.5f, 2 * kHalfZ - 1.8f});
}

// The cover is the invitation to throw: it goes with every throw and comes
// back 1.5 s later, once the dice are down.
GameObject& BuildCover(World& w) {
    auto& cover = UiObject(w, "Cover");
    // Just above the throw control, clear of the cloth.
    cover.GetComponent<UiRect>()->Place(0.5f, 1, 0, -204, 360, 56);
    auto& coverCard = cover.AddComponent<Image>();
    coverCard.color = Color::Rgba(12, 10, 9, 170);
    coverCard.cornerRadius = 28;
    auto& coverText = UiObject(w, "CoverText", &cover);
    coverText.GetComponent<UiRect>()->Fill(8);
    auto& hint = coverText.AddComponent<Label>();
    hint.text = "Tap or shake to throw";
    hint.fontSize = 22;
    hint.color = Color::Rgba(255, 246, 232);

    return cover;
}

// The full-screen tap control and the throw control with its decorations.
void BuildThrowControls(World& w, TableParts& parts) {
    auto& screen = UiObject(w, "ScreenClickBtn");
    screen.GetComponent<UiRect>()->Fill();
    parts.screenClick = &screen.AddComponent<Button>();
    // The whole table is no stop of its own: the throw control stands for it.
    auto& screenDescription = screen.AddComponent<ControlDescription>();
    screenDescription.label = "Throw the dice";
    screenDescription.listed = false;

    auto& control = UiObject(w, "ThrowControl");
    control.SetTag("TransparentButton");
    control.GetComponent<UiRect>()->Place(0.5f, 1, 0, -90, 150, 150);
    parts.throwControl = &control.AddComponent<Button>();
    control.AddComponent<ControlDescription>().label = "Throw the dice";
    // The ring first, the icon on it; the ring and caption are the
    // decorations that give way while the finger rests on the control.
    auto& ring = UiObject(w, "ThrowRing", &control);
    ring.GetComponent<UiRect>()->Fill();
    auto& ringImage = ring.AddComponent<Image>();
    ringImage.sprite = "ui/circle.png";
    ringImage.color = Color::Rgba(242, 163, 58);
    auto& icon = UiObject(w, "ThrowIcon", &control);
    icon.SetTag("TransparentButton");
    icon.GetComponent<UiRect>()->Fill(42);
    auto& iconImage = icon.AddComponent<Image>();
    iconImage.sprite = "ui/icon_play.png";
    iconImage.color = Color::Rgba(40, 24, 8);
}

// The sound switch and the view control in the top corners.
void BuildCornerControls(World& w, TableParts& parts) {
    auto& sound = UiObject(w, "SoundButton");
    sound.GetComponent<UiRect>()->Place(1, 0, -50, 50, ui::kIconButton, ui::kIconButton);
    sound.AddComponent<ControlDescription>().label = "Sound";
    sound.AddComponent<Image>().color = Color::Rgba(0, 0, 0, 0); // the touch area
    auto& off = UiObject(w, "SoundOff", &sound);
    off.GetComponent<UiRect>()->Fill();
    off.AddComponent<Image>().sprite = "ui/icon_sound_off.png";
    auto& check = UiObject(w, "SoundOn", &sound);
    check.GetComponent<UiRect>()->Fill();
    check.AddComponent<Image>().sprite = "ui/icon_sound_on.png";
    parts.sound = &sound.AddComponent<Toggle>();
    parts.sound->checkmark = &check;
    parts.sound->offMark = &off;

    auto& view = UiObject(w, "TopViewButton");
    view.GetComponent<UiRect>()->Place(0, 0, 50, 50, ui::kIconButton, ui::kIconButton);
    view.AddComponent<ControlDescription>().label = "Top view";
    view.AddComponent<Image>().sprite = "ui/icon_view.png";
    parts.topView = &view.AddComponent<Button>();
}

} // namespace

TableParts BuildTable(World& w) {
    // The table is where the game's bodies live: its scenes bring the physics.
    PhysicsGlue::Install(w).SetDeactivationTime(TablePhysics::kDeactivationTime);
    TableParts parts;
    parts.camera = &BuildCamera(w);
    BuildFloor(w);
    BuildWalls(w, *parts.camera);
    BuildRim(w);
    BuildZones(w);
    for (std::size_t i = 0; i < 6; ++i) {
        auto& p = w.CreateObject("ThrowPosition" + std::to_string(i + 1));
        const auto& launch = TableLayout::kLaunch[i];
        p.GetTransform().SetPosition(launch.at);
        p.GetTransform().SetRotation(Quat::Euler(launch.euler.x, launch.euler.y, launch.euler.z));
        parts.launch[i] = &p;
    }

    parts.cover = &BuildCover(w);
    // What a player who cannot see the table hears as it opens.
    parts.title = &w.CreateObject("TableTitle").AddComponent<AnnouncedText>();
    parts.title->text = "The table. Tap it, or press Space, to throw the dice.";
    auto& die = BuildDie(w, "Dice");
    die.GetTransform().SetPosition({0, -10, 0});
    die.SetActive(false);
    parts.dieTemplate = &die;

    // Controls. Later objects are drawn on top and take the pointer first.
    BuildThrowControls(w, parts);
    BuildCornerControls(w, parts);
    return parts;
}

void ConnectTableParts(DiceTableController& table, const TableParts& parts) {
    table.dieTemplate = parts.dieTemplate;
    table.tableTapControl = parts.screenClick;
    table.launchPoints = parts.launch;
    table.cover = parts.cover;
    table.soundToggle = parts.sound;
}

ThrowController& AddTableController(World&, GameObject& owner, const TableParts& parts) {
    auto& throws = owner.AddComponent<ThrowController>();
    ConnectTableParts(throws, parts);
    owner.AddComponent<ShakeDetector>();

    auto& press = owner.AddComponent<PressedThrowControl>();
    press.control = &parts.throwControl->Object();
    auto& look = owner.AddComponent<ThrowControlLook>();
    look.table = &throws;
    look.control = &parts.throwControl->Object();

    ThrowController* h = &throws;
    PressedThrowControl* p = &press;
    parts.screenClick->AddListener([h] { h->RequestThrow(); });
    parts.throwControl->AddListener([h] { h->RequestThrow(); });
    parts.throwControl->onPointerDown.push_back([p] { p->PointerDown(); });
    parts.throwControl->onPointerUp.push_back([p] { p->PointerUp(); });
    parts.sound->onValueChanged.push_back([h](bool) { h->ApplySoundToggle(); });
    parts.topView->AddListener([h] { h->ToggleTopView(); });
    return throws;
}

} // namespace velkoda::scenes
