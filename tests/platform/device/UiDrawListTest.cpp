// The UI looks, checked on the draw list (no window): order, pressed and
// disabled looks, text that never overflows, the caret.
#include "platform/device/UiDrawList.h"
#include "platform/engine/World.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velkoda::gfx {
namespace {

// 10 px per byte of text, 20 px lines; every sprite 100×50.
class FakeMetrics : public UiMetrics {
  public:
    bool SpriteSize(const std::string& s, int& w, int& h) override {
        if (s == "missing.png") return false;
        w = 100, h = 50;
        return true;
    }
    // Bytes are counted, not characters: the ellipsis is three bytes in UTF-8 and so 30 px wide
    // here.
    float TextWidth(const std::string& t, int, bool) override { return 10.0f * static_cast<float>(t.size()); }
    float LineHeight(int, bool) override { return 20; }
};

struct UiLooks : ::testing::Test {
    // The world keeps using the clock and the device through pointers, so both are declared before
    // it and destroyed after it.
    ManualClock clock;
    std::unique_ptr<HeadlessDevice> device = std::make_unique<HeadlessDevice>(540, 960);
    World world{{.clock = &clock, .device = device.get()}};
    FakeMetrics metrics;
    UiDrawList list;

    // Makes an object whose rect is given by its centre and size. The centre is measured from the
    // parent's corner, or from the screen's without a parent: 270, 800, 200, 80 covers x 170 to
    // 370 and y 760 to 840.
    GameObject& Box(const std::string& name, GameObject* parent, float cx, float cy, float w, float h) {
        GameObject& o = world.CreateObject(name, parent);
        o.AddComponent<UiRect>().Place(0, 0, cx, cy, w, h);
        return o;
    }
    // Builds the list anew and returns copies, so a result taken earlier can still be compared
    // after the next build. Objects are found by name, so a test needs distinct names. `seconds`
    // is the time the blinking caret goes by.
    std::vector<UiQuad> QuadsOf(const std::string& name, double seconds = 0) {
        list.Build(world, metrics, 1, seconds);
        std::vector<UiQuad> out;
        for (const UiQuad& q : list.Quads())
            if (q.owner && q.owner->Name() == name) out.push_back(q);
        return out;
    }
    // Neighbouring quads of one owner count once, so a shadow or label does not repeat a name, but
    // an owner drawn again later would show up twice.
    std::vector<std::string> Order() {
        list.Build(world, metrics, 1, 0);
        std::vector<std::string> names;
        for (const UiQuad& q : list.Quads())
            if (names.empty() || names.back() != q.owner->Name()) names.push_back(q.owner->Name());
        return names;
    }
};

TEST_F(UiLooks, DrawsRootsInCreationOrderAndChildrenAfterTheirParent) {
    GameObject& a = Box("A", nullptr, 100, 100, 50, 50);
    a.AddComponent<Image>();
    Box("B", nullptr, 100, 100, 50, 50).AddComponent<Image>();
    // Created after B yet expected before it: the tree decides first, and creation order only
    // among roots.
    Box("A child", &a, 10, 10, 20, 20).AddComponent<Image>();
    GameObject& hidden = Box("Hidden", nullptr, 10, 10, 20, 20);
    hidden.AddComponent<Image>();
    hidden.SetActive(false);
    EXPECT_EQ(Order(), (std::vector<std::string>{"A", "A child", "B"}));
}

TEST_F(UiLooks, PressedButtonsShrinkWithTheirLabelAndDisabledOnesTurnGrey) {
    GameObject& b = Box("Throw", nullptr, 270, 800, 200, 80);
    b.AddComponent<Image>().cornerRadius = 40;
    auto& button = b.AddComponent<Button>();
    GameObject& label = world.CreateObject("Throw Label", &b);
    label.AddComponent<UiRect>();
    label.AddComponent<Label>().text = "Throw";
    world.Frame();

    // The last quad is the button's own face; a shadow for its rounded corners would come before
    // it.
    UiQuad up = QuadsOf("Throw").back();
    UiQuad upText = QuadsOf("Throw Label").back();
    // The press is only queued here; the next frame delivers it to the button under the point.
    device->Push({PointerEvent::Type::Down, 270, 800, 0});
    world.Frame();
    ASSERT_TRUE(button.IsPressed());
    UiQuad down = QuadsOf("Throw").back();
    UiQuad downText = QuadsOf("Throw Label").back();
    EXPECT_NEAR(down.rect.w, up.rect.w * UiDrawList::kPressedScale, 1e-3);
    EXPECT_NEAR(down.rect.CenterX(), up.rect.CenterX(), 1e-3);
    EXPECT_NEAR(down.rect.CenterY(), up.rect.CenterY(), 1e-3);
    // The label has no pressed state of its own, so its smaller size must come from the button
    // above it.
    EXPECT_LT(downText.rect.w, upText.rect.w);
    // Released before the button is disabled, so the grey look is not measured on a shrunken
    // button.
    device->Push({PointerEvent::Type::Up, 270, 800, 0});
    world.Frame();

    button.interactable = false;
    UiQuad off = QuadsOf("Throw").back();
    EXPECT_EQ(off.desaturate, 1);
    EXPECT_LT(off.color.a, up.color.a * 0.6f);
    EXPECT_EQ(QuadsOf("Throw Label").back().desaturate, 1) << "the label greys with its button";
}

TEST_F(UiLooks, TheTransformScaleZoomsAnObjectAboutItsCentre) {
    GameObject& logo = Box("Logo", nullptr, 270, 400, 200, 100);
    logo.AddComponent<Image>();
    Box("Glow", &logo, 100, 50, 100, 50).AddComponent<Image>(); // centred in the logo
    logo.GetTransform().SetLocalScale({1.5f, 1.5f, 1});
    UiQuad q = QuadsOf("Logo").back();
    // 200 × 1.5 = 300, spread evenly about the centre, so the logo now runs from x 120 to 420.
    EXPECT_FLOAT_EQ(q.rect.w, 300);
    EXPECT_FLOAT_EQ(q.rect.CenterX(), 270);
    EXPECT_FLOAT_EQ(q.rect.CenterY(), 400);
    UiQuad child = QuadsOf("Glow").back();
    // The child takes on its parent's scale, 100 × 1.5 = 150. Its centre stays at 270 because it
    // sits on the point the logo is scaled about.
    EXPECT_FLOAT_EQ(child.rect.w, 150);
    EXPECT_FLOAT_EQ(child.rect.CenterX(), 270);
}

TEST_F(UiLooks, LabelsStayInsideTheirRect) {
    // The rect runs from x 40 to 160. The text is 16 bytes and so 160 px wide, 40 more than fits.
    GameObject& o = Box("Name", nullptr, 100, 100, 120, 20);
    auto& l = o.AddComponent<Label>();
    l.text = "Zovu Kettelbrand";
    for (TextAlign a : {TextAlign::Left, TextAlign::Center, TextAlign::Right}) {
        l.align = a;
        auto q = QuadsOf("Name");
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].texture.kind, UiTexture::Kind::Text);
        // Nine bytes of text take 90 px and the ellipsis 30, which fills the 120 px exactly.
        EXPECT_EQ(q[0].texture.key, "Zovu Kett\xE2\x80\xA6") << "cut to 120 px";
        EXPECT_GE(q[0].rect.x, 40 - 0.5f);
        EXPECT_LE(q[0].rect.x + q[0].rect.w, 160 + 0.5f);
    }
}

TEST_F(UiLooks, PreserveAspectFitsTheSpriteAndRoundedCardsGetAShadow) {
    GameObject& o = Box("Logo", nullptr, 200, 200, 200, 200);
    auto& img = o.AddComponent<Image>();
    img.sprite = "logo.png";
    auto q = QuadsOf("Logo");
    ASSERT_EQ(q.size(), 1u);
    // The 100×50 sprite grows by 2 until it meets the width of the 200×200 rect, giving 200×100.
    // The spare 100 px of height is split evenly, so the top moves from 100 to 150.
    EXPECT_FLOAT_EQ(q[0].rect.w, 200);
    EXPECT_FLOAT_EQ(q[0].rect.h, 100);
    EXPECT_FLOAT_EQ(q[0].rect.y, 150);

    // Without a sprite the image is a plain coloured card, and its corner radius brings the second
    // quad, the shadow. It has to come first, or it would cover the card.
    img.sprite.clear();
    img.color = Color::Rgba(12, 10, 9, 195);
    img.cornerRadius = 28;
    q = QuadsOf("Logo");
    ASSERT_EQ(q.size(), 2u);
    EXPECT_GT(q[0].soft, 4) << "the shadow first, soft";
    EXPECT_FLOAT_EQ(q[1].radius, 28);
}

TEST_F(UiLooks, TheFocusedFieldShowsABlinkingCaretAfterItsText) {
    GameObject& f = Box("NameInput", nullptr, 270, 300, 300, 60);
    f.AddComponent<Image>();
    auto& field = f.AddComponent<InputField>();
    GameObject& t = world.CreateObject("NameText", &f);
    t.AddComponent<UiRect>();
    auto& label = t.AddComponent<Label>();
    // Left alignment puts the start of the text at the field's edge, which the caret position
    // below relies on.
    label.align = TextAlign::Left;
    field.textLabel = &label;
    world.Frame();
    field.SetText("Zovu");
    EXPECT_EQ(QuadsOf("NameInput").size(), 1u) << "no caret without the focus";
    // The tap lands on the centre of the field and gives it the focus; until then only the field's
    // own quad is drawn.
    world.Tap(270, 300);
    ASSERT_TRUE(field.IsFocused());
    auto on = QuadsOf("NameInput", 0.1);
    ASSERT_EQ(on.size(), 2u);
    // The field is 300 wide about 270, so its left edge is at 120. Four bytes of text add 40, and
    // 4 px are left for a small gap.
    EXPECT_NEAR(on[1].rect.x, 120 + 40, 4) << "just after the 40 px of text";
    // One blink period later the caret is in its off phase, and only the field itself remains.
    EXPECT_EQ(QuadsOf("NameInput", 0.1 + UiDrawList::kCaretBlinkSeconds).size(), 1u) << "blinked off";
}

} // namespace
} // namespace velkoda::gfx

namespace velkoda::gfx {
namespace {

// Tab shows a ring round the control in focus, drawn over everything and
// outside the control, light inside dark; a tap takes it away again.
TEST_F(UiLooks, TheKeyboardFocusShowsARingUntilAPointerPress) {
    GameObject& b = Box("Join", nullptr, 200, 300, 100, 60);
    b.AddComponent<Image>();
    b.AddComponent<Button>();
    // Created after Join, so it would normally be drawn after it. That makes the check for the
    // ring being last mean something.
    Box("Later", nullptr, 400, 800, 50, 50).AddComponent<Image>();
    world.Frame();
    EXPECT_EQ(QuadsOf("Join").size(), 1u);
    // Join is the only control here, as Later has just an image, so one step forward lands on it.
    world.MoveKeyboardFocus(1);
    auto quads = QuadsOf("Join");
    ASSERT_EQ(quads.size(), 9u); // the button, then two bands of four bars
    EXPECT_EQ(list.Quads().back().owner, &b) << "the ring is drawn last";
    // The limits start inside out, so the first bar replaces all four. The loop starts at 1 to
    // leave out the button itself.
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (std::size_t i = 1; i < quads.size(); ++i) {
        left = std::min(left, quads[i].rect.x);
        top = std::min(top, quads[i].rect.y);
        right = std::max(right, quads[i].rect.x + quads[i].rect.w);
        bottom = std::max(bottom, quads[i].rect.y + quads[i].rect.h);
    }
    const float band = UiDrawList::kFocusRingBand;
    // Join covers x 150 to 250 and y 270 to 330; two bands lie outside each edge.
    EXPECT_FLOAT_EQ(left, 150 - 2 * band);
    EXPECT_FLOAT_EQ(right, 250 + 2 * band);
    EXPECT_FLOAT_EQ(top, 270 - 2 * band);
    EXPECT_FLOAT_EQ(bottom, 330 + 2 * band);
    // Quads 1 to 4 are the inner band and 5 to 8 the outer one.
    EXPECT_GT(quads[1].color.r, 0.9f) << "the inner band is light";
    EXPECT_LT(quads[5].color.r, 0.1f) << "the outer band is dark";

    // The press lands on Later, away from the focused button: a pointer press anywhere else also
    // ends the ring.
    device->Push({PointerEvent::Type::Down, 400, 800, 0});
    device->Push({PointerEvent::Type::Up, 400, 800, 0});
    world.Frame();
    EXPECT_EQ(QuadsOf("Join").size(), 1u);
}

} // namespace
} // namespace velkoda::gfx
