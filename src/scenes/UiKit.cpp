/*
 * Assembles screen controls from engine components, so that a scene gets a card, label, button or
 * input field in one call. Each visible control starts from Box, placed by centre and size, or
 * FillBox, stretched over its parent, and then receives its image, text and click handler. The
 * builders keep no state: callers go on wiring through the returned reference.
 */
#include "scenes/UiKit.h"

#include "settings/UprightCover.h"

namespace velkoda::ui {

// Offsets count from the anchor point, and y grows downwards: with ay 1, a cy of -42 and a height
// of 72, the box ends 6 units above the parent's bottom edge.
GameObject& Box(World& w, const std::string& name, GameObject* parent, float ax, float ay, float cx, float cy,
                float width, float height) {
    GameObject& o = w.CreateObject(name, parent);
    o.AddComponent<UiRect>().Place(ax, ay, cx, cy, width, height);
    return o;
}

GameObject& FillBox(World& w, const std::string& name, GameObject* parent, float margin) {
    GameObject& o = w.CreateObject(name, parent);
    o.AddComponent<UiRect>().Fill(margin);
    return o;
}

Image& AddImage(GameObject& o, const std::string& sprite, Color color, float cornerRadius) {
    auto& img = o.AddComponent<Image>();
    img.sprite = sprite;
    img.color = color;
    img.cornerRadius = cornerRadius;
    return img;
}

GameObject& Card(World& w, const std::string& name, GameObject* parent, float ax, float ay, float cx,
                 float cy, float width, float height) {
    GameObject& o = Box(w, name, parent, ax, ay, cx, cy, width, height);
    AddImage(o, "", colors::kCard, 28).raycastTarget = true;
    return o;
}

Label& Text(World& w, const std::string& name, GameObject* parent, const std::string& text, float size,
            bool bold, Color color, TextAlign align) {
    // The label fills its parent, so `align` works across the parent's whole width; a caller that
    // wants an inset refills the UiRect afterwards, as MakeInput does.
    GameObject& o = FillBox(w, name, parent);
    auto& l = o.AddComponent<Label>();
    l.text = text;
    l.fontSize = size;
    l.bold = bold;
    l.color = color;
    l.align = align;
    return l;
}

namespace {
Color StyleColor(Style s) {
    // Without a default case, a compiler that checks switches can report a Style added without a
    // colour; the return after the switch serves values outside the enum.
    switch (s) {
    case Style::Primary:
        return colors::kPrimary;
    case Style::Secondary:
        return colors::kSecondary;
    case Style::Warning:
        return colors::kWarning;
    case Style::Plain:
        return colors::kPlain;
    }
    return colors::kSecondary;
}
} // namespace

Button& MakeButton(World& w, const std::string& name, GameObject* parent, float ax, float ay, float cx,
                   float cy, float width, float height, const std::string& text, Style style,
                   std::function<void()> onClick) {
    GameObject& o = Box(w, name, parent, ax, ay, cx, cy, width, height);
    // Half the height as radius makes the ends semicircles: 44 for a button 88 high.
    AddImage(o, "", StyleColor(style), height / 2).raycastTarget = true;
    auto& b = o.AddComponent<Button>();
    // An empty std::function throws when called, so a missing handler is not registered.
    if (onClick) b.AddListener(std::move(onClick));
    if (!text.empty())
        Text(w, name + " Label", &o, text, kBodySize, true,
             style == Style::Primary ? Color::Rgba(40, 24, 8) : colors::kText);
    return b;
}

Button& IconButton(World& w, const std::string& name, GameObject* parent, float ax, float ay, float cx,
                   float cy, float size, const std::string& icon, const std::string& label,
                   std::function<void()> onClick) {
    GameObject& o = Box(w, name, parent, ax, ay, cx, cy, size, size);
    AddImage(o, "ui/circle.png", colors::kCard, size / 2).raycastTarget = true;
    o.AddComponent<ControlDescription>().label = label;
    auto& b = o.AddComponent<Button>();
    if (onClick) b.AddListener(std::move(onClick));
    // The margin is taken off both sides: at size 100 it is 22, which leaves a picture 56 across.
    GameObject& i = FillBox(w, name + " Icon", &o, size * 0.22f);
    AddImage(i, "ui/" + icon, colors::kText);
    return b;
}

InputField& MakeInput(World& w, const std::string& name, GameObject* parent, float ax, float ay, float cx,
                      float cy, float width, float height, const std::string& placeholder,
                      const std::string& textName) {
    GameObject& o = Box(w, name, parent, ax, ay, cx, cy, width, height);
    AddImage(o, "", Color::Rgba(255, 255, 255, 235), 18).raycastTarget = true;
    auto& field = o.AddComponent<InputField>();
    Label& ph = Text(w, name + " Placeholder", &o, placeholder, kBodySize, false, colors::kPlaceholder,
                     TextAlign::Left);
    // Text builds its label without a margin; both labels are refilled with the same 18, so that
    // hint and typed text share one area.
    ph.Object().GetComponent<UiRect>()->Fill(18);
    Label& t = Text(w, textName, &o, "", kBodySize, true, colors::kFieldText, TextAlign::Left);
    t.Object().GetComponent<UiRect>()->Fill(18);
    field.textLabel = &t;
    field.placeholder = &ph.Object();
    return field;
}

AnnouncedText& Announce(GameObject& o, const std::string& text, bool followChanges) {
    auto& a = o.AddComponent<AnnouncedText>();
    a.text = text;
    a.repeatOnChange = followChanges;
    return a;
}

GameObject& ClickSound(World& w, const std::string& name) {
    GameObject& o = w.CreateObject(name);
    auto& a = o.AddComponent<AudioSource>();
    a.clip = "sounds/click.wav";
    a.playOnAwake = true;
    a.volume = 0.6f;
    // The sound is tied to activation, so the object rests switched off; it has to go off again
    // before it can sound a second time.
    o.SetActive(false);
    return o;
}

Camera& UiCamera(World& w, Color background) {
    GameObject& o = w.CreateObject("Main Camera");
    o.SetTag("MainCamera");
    auto& c = o.AddComponent<Camera>();
    c.background = background;
    return c;
}

GameObject& UprightCover(World& w) {
    GameObject& overlay = FillBox(w, "OrientationWaitingOverlay", nullptr);
    AddImage(overlay, "", colors::kBackdrop).raycastTarget = true;
    Text(w, "OrientationText", &overlay, "Turn your phone upright", kTitleSize * 0.8f, true);
    Announce(overlay);
    // The guard sits on an object of its own: on the overlay it would be switched off along with
    // the cover and could not bring it back.
    w.CreateObject("UprightGuard").AddComponent<velkoda::UprightCover>().cover = &overlay;
    return overlay;
}

} // namespace velkoda::ui
