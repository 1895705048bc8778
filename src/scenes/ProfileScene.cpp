// The profile screen: three panels on one backdrop (gender, picture, name),
// a back control in the top-left corner and the click sound.
#include "common/ProfileText.h"
#include "scenes/Scenes.h"
#include "scenes/UiKit.h"
#include "startup/ProfileSetup.h"

namespace velkoda {

namespace {
// A 3×2 grid of picture controls named "Photo 1" … "Photo 6".
GameObject& PicturePanel(World& w, const std::string& name, GameObject* parent,
                         const std::vector<std::string>& pictures, ProfileSetup& ac) {
    GameObject& panel = ui::Card(w, name, parent, 0.5f, 0.5f, 0, 40, 492, 560);
    ui::Text(w, name + " Title", &ui::Box(w, name + " TitleBox", &panel, 0.5f, 0, 0, 56, 440, 60),
             "Pick your picture", ui::kTitleSize * 0.8f, true);
    ui::Announce(panel, "Pick your picture: six pictures, in two rows of three.");
    for (int i = 0; i < 6; ++i) {
        float cx = -150 + 150.0f * static_cast<float>(i % 3);
        float cy = 190 + 190.0f * static_cast<float>(i / 3);
        std::string n = "Photo " + std::to_string(i + 1);
        GameObject& b = ui::Box(w, n, &panel, 0.5f, 0, cx, cy, 136, 136);
        ui::AddImage(b, pictures[static_cast<std::size_t>(i)]).raycastTarget = true;
        b.AddComponent<ControlDescription>().label = "Picture " + std::to_string(i + 1);
        b.AddComponent<Button>().AddListener([&ac, &b] { ac.ChoosePicture(b); });
    }
    return panel;
}
} // namespace

void BuildProfileScene(World& w, const GameContext& ctx) {
    ui::UiCamera(w);
    ui::AddImage(ui::FillBox(w, "Backdrop", nullptr), "", ui::colors::kBackdrop);
    GameObject& manager = w.CreateObject("AccountManager");
    auto& ac = manager.AddComponent<ProfileSetup>();
    ac.malePictures = MalePictures();
    ac.femalePictures = FemalePictures();
    ac.invitation = ctx.invitation.get();

    ui::Text(w, "Heading", &ui::Box(w, "HeadingBox", nullptr, 0.5f, 0, 0, 120, 492, 70), "Your profile",
             ui::kTitleSize, true);

    // Step 1: gender.
    GameObject& gender = ui::Card(w, "GenderChoosePanel", nullptr, 0.5f, 0.5f, 0, 20, 492, 420);
    ui::Text(w, "GenderTitle", &ui::Box(w, "GenderTitleBox", &gender, 0.5f, 0, 0, 64, 440, 60),
             "Who is playing?", ui::kTitleSize * 0.8f, true);
    ui::Announce(gender, "Your profile. Who is playing? Male or Female.");
    GameObject& maleCard = ui::Box(w, "MaleChoice", &gender, 0.5f, 0, -110, 230, 190, 240);
    ui::AddImage(maleCard, MalePictures()[2]);
    GameObject& femaleCard = ui::Box(w, "FemaleChoice", &gender, 0.5f, 0, 110, 230, 190, 240);
    ui::AddImage(femaleCard, FemalePictures()[2]);
    ui::MakeButton(w, "Male", &gender, 0.5f, 1, -110, -56, 200, ui::kTouch, "Male", ui::Style::Secondary,
                   [&ac] { ac.ChooseMale(); });
    ui::MakeButton(w, "Female", &gender, 0.5f, 1, 110, -56, 200, ui::kTouch, "Female", ui::Style::Secondary,
                   [&ac] { ac.ChooseFemale(); });

    // Step 2: the picture panels share one parent.
    GameObject& pictures = ui::FillBox(w, "PicturePanels", nullptr);
    GameObject& malePanel = PicturePanel(w, "MalePanel", &pictures, MalePictures(), ac);
    GameObject& femalePanel = PicturePanel(w, "FemalePanel", &pictures, FemalePictures(), ac);

    // Step 3: the name, with its rule in full (room for three lines) and a count.
    GameObject& namePanel = ui::Card(w, "NamePanel", nullptr, 0.5f, 0.5f, 0, 30, 492, 620);
    GameObject& chosen = ui::Box(w, "ChosenPicture", &namePanel, 0.5f, 0, 0, 118, 170, 170);
    Image& profileImage = ui::AddImage(chosen, "");
    ui::Text(w, "NameTitle", &ui::Box(w, "NameTitleBox", &namePanel, 0.5f, 0, 0, 238, 440, 50),
             "What's your name?", ui::kBodySize, true);
    InputField& name =
        ui::MakeInput(w, "NameInput", &namePanel, 0.5f, 0, 0, 318, 420, ui::kTouch, "Your name", "NameText");
    name.characterLimit = ac.nameLimit; // fits the name labels of the menu and the online table
    // Only what the other phone can show as typed: the envelope carries plain ASCII.
    name.accepts = IsNameCharacter;
    // The typed name stops short of the count at the field's right end.
    name.textLabel->Object().GetComponent<UiRect>()->offsetMaxX = -86;
    Label& count =
        ui::Text(w, "NameCount", &ui::Box(w, "NameCountBox", &name.Object(), 1, 0.5f, -48, 0, 72, 50), "",
                 ui::kSmallSize, false, ui::colors::kFieldText, TextAlign::Right);
    Label& nameHint =
        ui::Text(w, "NameHint", &ui::Box(w, "NameHintBox", &namePanel, 0.5f, 0, 0, 422, 440, 92),
                 ProfileSetup::kNameRule, ui::kSmallSize, false, ui::colors::kMuted);
    ui::Announce(namePanel, "What's your name? " + std::string(ProfileSetup::kNameRule));
    // What the hint says as the name is typed: what was turned away, the limit.
    ui::Announce(nameHint.Object(), {}, true).speakOnShow = false;
    name.onRefused.push_back([&ac](std::string_view ch) { ac.NameRefused(ch); });
    name.onLimitReached.push_back([&ac] { ac.NameFull(); });
    name.onValueChanged.push_back([&ac](const std::string& typed) { ac.NameChanged(typed); });
    name.onSubmit.push_back([&ac] { ac.SubmitName(); });
    ui::MakeButton(w, "Submit", &namePanel, 0.5f, 1, 0, -62, 300, ui::kTouch, "Let's play",
                   ui::Style::Primary, [&ac] { ac.SubmitName(); });

    Button& back = ui::IconButton(w, "Back", nullptr, 0, 0, ui::kMargin + 44, ui::kMargin + 64, ui::kTouch,
                                  "icon_back.png", "Back", [&ac] { ac.Back(); });

    ac.genderPanel = &gender;
    ac.malePicturesPanel = &malePanel;
    ac.femalePicturesPanel = &femalePanel;
    ac.namePanel = &namePanel;
    ac.chosenPicture = &profileImage;
    ac.nameEntry = name.textLabel;
    ac.backControl = &back.Object();
    ac.clickSound = &ui::ClickSound(w, "BubbleSound");
    ac.nameHint = &nameHint;
    ac.nameCount = &count;
    ac.hintColor = ui::colors::kMuted;
    ac.warningColor = ui::colors::kWarningText;
    ui::UprightCover(w);
}

} // namespace velkoda
