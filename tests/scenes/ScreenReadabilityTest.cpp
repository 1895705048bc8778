// Every screen a player meets, in each of its states, on a phone 360 CSS
// pixels wide (the clip in landscape): every control a tap reaches is at
// least 48 pixels both ways, and every text stands out from what lies
// behind it by at least 4.5 : 1 (what is behind: the images drawn before it
// under its middle, over the scene's backdrop; over a table, the lightest
// and darkest things a table shows). Text a panel or an opaque picture
// covers, and the labels of controls that cannot be used now, are not
// counted.
#include "../platform/video/TestClip.h"
#include "../support/MemoryDatabase.h"
#include "../support/SceneHarness.h"
#include "common/CrossSceneRecord.h"
#include "common/Invitation.h"
#include "menu/MainMenu.h"
#include "online/OnlineTableController.h"
#include "platform/engine/Files.h"
#include "platform/engine/Scene3D.h"
#include "protocol/RecordJson.h"
#include "protocol/RecordReaders.h"
#include "protocol/TimeText.h"
#include "settings/PopupMessage.h"
#include "startup/MarkerFiles.h"
#include "tutorial/TutorialGuide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

namespace velkoda::testing {
namespace {

constexpr int kPhoneWidth = 360, kPhoneHeight = 740;
constexpr float kSmallestControl = 48; // CSS pixels
constexpr double kLeastContrast = 4.5;

// --- colours ---------------------------------------------------------------

struct Rgb {
    // From 0 to 255, kept as doubles so that repeated blending does not round at every layer.
    double r, g, b;
};

Rgb FromColor(const Color& c) {
    return {c.r * 255.0, c.g * 255.0, c.b * 255.0};
}
// Turns an sRGB channel into linear light, with the straight segment near black and the power
// curve above it. A channel of 128 comes out at about 0.216, not 0.5.
double Channel(double v) {
    v /= 255;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double Luminance(const Rgb& c) {
    return 0.2126 * Channel(c.r) + 0.7152 * Channel(c.g) + 0.0722 * Channel(c.b);
}
// The order of the two colours does not matter. The 0.05 terms keep black from dividing by zero
// and bound the ratio between 1 (same colour) and 1.05 / 0.05 = 21 (white on black).
double Contrast(const Rgb& a, const Rgb& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// Blends a colour onto an opaque one. The colour's own alpha is not read here: callers multiply it
// into the alpha they pass, together with that of the element.
Rgb Over(const Color& c, double alpha, const Rgb& under) {
    const Rgb top = FromColor(c);
    return {top.r * alpha + under.r * (1 - alpha), top.g * alpha + under.g * (1 - alpha),
            top.b * alpha + under.b * (1 - alpha)};
}

// What a table can show behind a panel: the cloths, the wood and the slate
// of the four themes, the rim, the room around, the ivory dice, and the
// extremes the light can take them to.
const std::vector<Rgb> kTableBackdrops = {
    {0, 0, 0},      {255, 255, 255}, {30, 107, 64}, {35, 84, 143}, {94, 102, 110},
    {185, 121, 63}, {122, 69, 36},   {62, 38, 24},  {24, 28, 34},  {245, 238, 220},
};

// Plain pictures whose colour is all they show.
bool Plain(const Image& i) {
    return i.sprite.empty() || i.sprite == "ui/circle.png";
}

// Parents come before their children and siblings keep their order, so a higher index means drawn
// later, on top. An inactive object drops its whole subtree. Results are appended, which lets the
// caller chain several roots into one list.
void InDrawOrder(GameObject& o, std::vector<GameObject*>& out) {
    if (!o.ActiveInHierarchy()) return;
    out.push_back(&o);
    for (GameObject* c : o.Children())
        InDrawOrder(*c, out);
}

// Inside a control that cannot be used now (its look is the disabled one).
bool InUnusableControl(const GameObject& o) {
    // Starts at the object itself and climbs to the root, since a label is often a child of the
    // control it names.
    for (const GameObject* p = &o; p; p = p->Parent()) {
        if (auto* b = p->GetComponent<Button>(); b && !b->interactable) return true;
        if (auto* f = p->GetComponent<InputField>(); f && !f->interactable) return true;
    }
    return false;
}

// --- the check ---------------------------------------------------------------

void CheckScreen(World& w, const std::string& what) {
    SCOPED_TRACE(what + " (scene " + w.ActiveSceneName() + ")");
    // Turns canvas units into CSS pixels: at a scale of 2/3, a control needs 72 canvas units to
    // reach 48 pixels.
    const float scale = w.CanvasScale();
    int controls = 0, texts = 0;
    for (GameObject* o : w.AllObjects()) {
        if (!o->ActiveInHierarchy()) continue;
        auto* r = o->GetComponent<UiRect>();
        const bool control = o->GetComponent<Button>() || o->GetComponent<Toggle>() ||
                             o->GetComponent<InputField>() || o->GetComponent<Slider>();
        if (!r || !control) continue;
        const Rect rect = r->ScreenRect();
        // The hit test at the centre must give back this very object, so a control under a panel
        // is not measured.
        if (w.PointerTargetAt(rect.CenterX(), rect.CenterY()) != o) continue; // nothing a tap reaches
        ++controls;
        // The small allowance absorbs float rounding in the scaled size.
        EXPECT_GE(rect.w * scale, kSmallestControl - 0.01f) << o->Name() << " is too narrow";
        EXPECT_GE(rect.h * scale, kSmallestControl - 0.01f) << o->Name() << " is too low";
    }

    std::vector<GameObject*> order;
    for (GameObject* root : w.RootObjects())
        InDrawOrder(*root, order);
    // A mesh in the scene means a 3D table lies behind the interface, whose colour at a given spot
    // is not known here. Labels are then tried against every table colour instead of the camera's
    // single background.
    const bool table = w.FindObjectOfType<MeshRenderer>() != nullptr;
    Camera* camera = Camera::Main(w);
    const std::vector<Rgb> backdrops =
        table ? kTableBackdrops
              : std::vector<Rgb>{FromColor(camera ? camera->background : Color{0, 0, 0, 1})};
    for (std::size_t i = 0; i < order.size(); ++i) {
        auto* label = order[i]->GetComponent<Label>();
        auto* rect = order[i]->GetComponent<UiRect>();
        if (!label || !label->enabled || label->text.empty() || !rect) continue;
        const Rect box = rect->ScreenRect();
        const float alpha = rect->EffectiveAlpha();
        if (box.w <= 0 || box.h <= 0 || alpha < 0.05f || InUnusableControl(*order[i])) continue;
        // One sample point stands for the whole label: only images that contain its centre count
        // as lying behind or above it.
        const float x = box.CenterX(), y = box.CenterY();
        auto imageAt = [&](std::size_t j) -> Image* {
            auto* img = order[j]->GetComponent<Image>();
            auto* r = order[j]->GetComponent<UiRect>();
            if (!img || !img->enabled || !r || !r->ScreenRect().Contains(x, y)) return nullptr;
            return img;
        };
        bool counted = false;
        for (const Rgb& backdrop : backdrops) {
            Rgb under = backdrop;
            // Layers the images drawn before the label onto the backdrop, from the bottom up.
            for (std::size_t j = 0; j < i; ++j)
                if (Image* img = imageAt(j)) {
                    // A picture has no single colour to compare with, so text on one fails and
                    // ends the check of this screen.
                    ASSERT_TRUE(Plain(*img))
                        << "\"" << label->text << "\" lies on the picture " << img->sprite;
                    under = Over(img->color,
                                 img->color.a * order[j]->GetComponent<UiRect>()->EffectiveAlpha(), under);
                }
            // A see-through label takes on part of what lies below it, so the blended colour is
            // compared, not the label's own.
            Rgb text = Over(label->color, label->color.a * alpha, under);
            bool covered = false;
            // Images drawn after the label can hide it or tint it.
            for (std::size_t j = i + 1; j < order.size() && !covered; ++j) {
                Image* img = imageAt(j);
                if (!img) continue;
                const double a = img->color.a * order[j]->GetComponent<UiRect>()->EffectiveAlpha();
                if (img->raycastTarget || a > 0.95) {
                    covered = true; // under a panel that takes the taps, or out of sight
                } else if (Plain(*img)) {
                    // A translucent layer changes the text and its surroundings alike, so both are
                    // blended. Half-opaque black over white on black brings the ratio from 21 down
                    // to about 5.3.
                    text = Over(img->color, a, text);
                    under = Over(img->color, a, under);
                }
            }
            // Whether a label is covered does not depend on the backdrop, so the remaining
            // backdrops are skipped and the label is not counted.
            if (covered) break;
            counted = true;
            EXPECT_GE(Contrast(text, under), kLeastContrast)
                << "\"" << label->text << "\" (" << order[i]->Name() << ")";
        }
        texts += counted ? 1 : 0;
    }
    // Without this, a scene that came up empty would pass, having nothing to fail on.
    EXPECT_GT(controls + texts, 0) << "the screen shows something to check";
}

// --- the screens ---------------------------------------------------------------

struct SignedIn : net::Auth {
    // There is a user from the start, so a scene that asks for the current one need not sign in.
    std::optional<net::AuthUser> CurrentUser() const override {
        return net::AuthUser{"uid-1", "", "anonymous", ""};
    }
    std::shared_ptr<net::SignInTask> SignInAnonymously() override { return nullptr; }
};

// A phone of the test's size with the in-memory database and a network.
struct PhoneScreen {
    // The context is filled in before the scenes are registered with it. Cases that change the
    // context afterwards register the scenes again before they load one.
    explicit PhoneScreen(int width = kPhoneWidth, int height = kPhoneHeight) {
        h.device = HeadlessDevice(width, height);
        h.context.online.database = &db;
        h.context.online.reachability = &reach;
        h.context.online.auth = &auth;
        h.world->Prefs().SetString(keys::kACInfo, "M,3,Zovu");
        RegisterScenes(*h.world, h.context);
        db.Attach(*h.world);
    }
    // Leaves the record that the online table reads, so it has to run before the scene loads; the
    // object is marked to survive that load. The two players see the same pair of profiles,
    // swapped.
    void Seat(int player) {
        GameObject& o = h.world->CreateObject(CrossSceneRecord::kName);
        o.SetTag(CrossSceneRecord::kName);
        auto& c = o.AddComponent<CrossSceneRecord>();
        c.mode = mode::kOnline;
        c.playerNumber = player;
        c.roomCode = "12345678";
        c.ownProfile = player == 1 ? "M,3,Zovu" : "F,2,Rure";
        c.opponentProfile = player == 1 ? "F,2,Rure" : "M,3,Zovu";
        h.world->DontDestroyOnLoad(o);
        // The room has a value from the beginning; the closed-room case later sets it to null.
        db.values["RoomCode/12345678"] = "{\"EncString\":\"x\"}";
    }
    // The database, network and sign-in are declared before the harness, so they are destroyed
    // after it: its context holds pointers to them.
    MemoryDatabase db;
    FixedReachability reach;
    SignedIn auth;
    SceneHarness h;
};

struct ScreenCase {
    const char* what;
    std::function<void(PhoneScreen&)> reach;
    int width = kPhoneWidth, height = kPhoneHeight;
};

// GoogleTest finds this by argument lookup and prints the case's name in reports instead of its
// raw bytes.
void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.what;
}

void Settle(PhoneScreen& p, double seconds = 1) {
    p.h.world->Advance(seconds);
}

// Needs the menu scene to be loaded already: the pointer is used without a check. The overload
// below is the one that loads it.
MainMenu& Menu(PhoneScreen& p) {
    return *p.h.world->FindObjectOfType<MainMenu>();
}

// Loads the menu and taps the named controls in turn. The pause after a tap gives the next control
// time to appear.
void Menu(PhoneScreen& p, std::vector<std::string> taps) {
    p.h.Load(scene::kMenu);
    Settle(p);
    for (const auto& t : taps) {
        p.h.Click(t);
        Settle(p, 0.5);
    }
}

void OnlineTable(PhoneScreen& p, int player) {
    p.Seat(player);
    p.h.Load(scene::kOnlineTable);
    Settle(p, 3); // past the "Matched" card
}

// Each entry brings a fresh phone to one state and stops there; the test body then checks whatever
// is showing.
const ScreenCase kScreens[] = {
    {"the splash", [](PhoneScreen& p) { p.h.Load(scene::kSplash), Settle(p); }},
    {"the profile: who is playing", [](PhoneScreen& p) { p.h.Load(scene::kProfile), Settle(p); }},
    {"the profile, edited from the menu",
     [](PhoneScreen& p) {
         // The marker is written before the load, so the scene finds it when it starts.
         WriteTextFile(p.h.Path(kProfileMarker), "x");
         p.h.Load(scene::kProfile), Settle(p);
     }},
    {"the profile: pictures",
     [](PhoneScreen& p) { p.h.Load(scene::kProfile), p.h.Click("Female"), Settle(p); }},
    {"the profile: a refused letter in the name",
     [](PhoneScreen& p) {
         p.h.Load(scene::kProfile), p.h.Click("Male"), p.h.Click("Photo 3");
         // The two escaped bytes are the UTF-8 form of "ë", a letter outside ASCII.
         p.h.Type("NameInput", "Zo\xc3\xab");
         Settle(p);
     }},
    {"the profile: no name yet",
     [](PhoneScreen& p) {
         p.h.Load(scene::kProfile), p.h.Click("Male"), p.h.Click("Photo 3"), p.h.Click("Submit");
     }},
    {"the menu", [](PhoneScreen& p) { Menu(p, {}); }},
    {"the menu: play a friend", [](PhoneScreen& p) { Menu(p, {"Online"}); }},
    {"the menu: a room made",
     [](PhoneScreen& p) {
         Menu(p, {"Online", "CreateRoom"});
     }},
    {"the menu: no answer from the server",
     [](PhoneScreen& p) {
         // Set before the taps, so the reads that follow the request for a room already fail.
         p.db.failReads = true;
         Menu(p, {"Online", "CreateRoom"});
     }},
    {"the menu: joining",
     [](PhoneScreen& p) {
         Menu(p, {"Online", "JoinRoom"});
     }},
    {"the menu: invited",
     [](PhoneScreen& p) {
         p.h.context.invitation = std::make_shared<PendingInvitation>("12345678", "Rure");
         RegisterScenes(*p.h.world, p.h.context);
         Menu(p, {});
     }},
    {"the menu: a code no room has",
     [](PhoneScreen& p) {
         p.h.context.invitation = std::make_shared<PendingInvitation>("12ab");
         RegisterScenes(*p.h.world, p.h.context);
         p.h.Load(scene::kMenu);
         Settle(p, 0.5);
     }},
    {"the menu: a lobby notice, a popup and a toast",
     [](PhoneScreen& p) {
         Menu(p, {"Online"});
         Menu(p).ShowLobbyNotice(MainMenu::kOwnRoom);
         Menu(p).popup->Show("Whatsapp Not Found");
         Menu(p).ShowToast("Coming Soon...");
         p.h.world->Frame();
     }},
    {"the menu: about this version", [](PhoneScreen& p) { Menu(p, {"CheckUpdate"}); }},
    {"the local table", [](PhoneScreen& p) { p.h.Load(scene::kLocalTable), Settle(p); }},
    {"the local table's settings",
     [](PhoneScreen& p) { p.h.Load(scene::kLocalTable), p.h.Click("SettingsButton"); }},
    {"the tutorial: shake", [](PhoneScreen& p) { p.h.Load(scene::kTutorial), Settle(p); }},
    {"the tutorial: touch",
     [](PhoneScreen& p) {
         p.h.Load(scene::kTutorial);
         // Called directly in place of a real shake. The wait after it lets the guide reach its
         // next step before that screen is checked or tapped.
         p.h.world->FindObjectOfType<TutorialGuide>()->OnShake();
         Settle(p, 3.2);
     }},
    {"the tutorial: the view",
     [](PhoneScreen& p) {
         p.h.Load(scene::kTutorial);
         p.h.world->FindObjectOfType<TutorialGuide>()->OnShake();
         Settle(p, 3.2);
         p.h.Click("TouchControl");
         Settle(p, 3.2);
     }},
    {"the tutorial: done",
     [](PhoneScreen& p) {
         p.h.Load(scene::kTutorial);
         p.h.Click("TopViewButton");
         Settle(p);
     }},
    {"the learning table", [](PhoneScreen& p) { p.h.Load(scene::kLearningTable), Settle(p); }},
    {"the online table: waiting for the symbol", [](PhoneScreen& p) { OnlineTable(p, 1); }},
    {"the online table: picking a symbol",
     [](PhoneScreen& p) {
         OnlineTable(p, 2);
         p.h.Click("Symbol 3");
     }},
    {"the online table: the symbol picked",
     [](PhoneScreen& p) {
         OnlineTable(p, 1);
         // Wraps the friend's pick with the password from the scene's own settings, then writes it
         // to the database as if the other phone had sent it. The time is taken at run time, so
         // the record is fresh.
         const online::Envelope envelope(p.h.context.settings.envelopePassword);
         p.db.SetRawJson(
             "RoomCode/12345678",
             online::WrapRecord(envelope, "{\"ss\":\"2," + TimeText::Format(TimeText::SystemNow()) + "\"}"));
         Settle(p, 0.3);
     }},
    {"the online table: the friend's turn",
     [](PhoneScreen& p) {
         OnlineTable(p, 2);
         p.h.Click("Symbol 3"), p.h.Click("Ready");
         Settle(p, 0.3);
     }},
    {"the online table: the connection lost",
     [](PhoneScreen& p) {
         OnlineTable(p, 1);
         p.db.connected = false;
         Settle(p, 0.5);
     }},
    {"the online table: leave?",
     [](PhoneScreen& p) {
         OnlineTable(p, 1);
         p.h.Click("BackButton");
     }},
    {"the online table: the room closed",
     [](PhoneScreen& p) {
         OnlineTable(p, 2);
         p.db.SetRawJson("RoomCode/12345678", "null");
         Settle(p, 0.5);
     }},
    {"the clip's controls",
     [](PhoneScreen& p) {
         // A small clip of its own: one that cannot be played shows its
         // notice instead of the controls (the case below).
         const std::filesystem::path assets = std::filesystem::path(p.h.Path("")) / "assets";
         std::filesystem::create_directories(assets / "video");
         ASSERT_TRUE(testing::WriteTestClip((assets / "video/tutorial.mp4").string(), 30));
         // A copy with only the asset folder changed: it still points to this phone's database and
         // network, while the clip is looked for in the folder just made.
         GameContext c = p.h.context;
         c.assetDir = assets.string();
         RegisterScenes(*p.h.world, c);
         p.h.Load(scene::kTutorialVideo);
         Settle(p, 0.2);
         p.h.Click("VideoTap");
     }},
    {"the clip that cannot be played",
     [](PhoneScreen& p) {
         p.h.Load(scene::kTutorialVideo);
         Settle(p, 0.2);
         // Makes sure the notice is really up, or the check would measure some other state under
         // this name.
         ASSERT_TRUE(p.h.Active("ClipFailed"));
     }},
};

class ScreenReadability : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenReadability, ControlsAreBigEnoughAndTextsStandOut) {
    const ScreenCase& c = GetParam();
    PhoneScreen phone(c.width, c.height);
    c.reach(phone);
    // Checked first because the size limits depend on it: 360 pixels at this scale make a canvas
    // 540 units wide.
    ASSERT_FLOAT_EQ(phone.h.world->CanvasScale(), 2.0f / 3.0f) << "a phone 360 pixels across";
    CheckScreen(*phone.h.world, c.what);
    for (const std::string& problem : phone.h.world->WiringProblems())
        ADD_FAILURE() << problem;
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, ScreenReadability, ::testing::ValuesIn(kScreens), [](const auto& info) {
    // GoogleTest accepts only letters, digits and underscores in these names, so "the menu:
    // joining" becomes "themenujoining". Names must also be unique: two cases that differ only in
    // spaces or punctuation would clash. The cast below keeps bytes above 127 from reaching
    // isalnum as negative numbers, which is undefined.
    std::string n;
    for (char ch : std::string(info.param.what))
        if (std::isalnum(static_cast<unsigned char>(ch))) n += ch;
    return n;
});

} // namespace
} // namespace velkoda::testing
