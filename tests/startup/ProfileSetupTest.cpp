#include "../support/SceneHarness.h"

#include "common/Invitation.h"
#include "common/ProfileText.h"
#include "platform/engine/Ui.h"
#include "startup/MarkerFiles.h"
#include "startup/ProfileSetup.h"

using namespace velkoda;
using velkoda::testing::SceneHarness;

namespace {

struct ProfileScene : ::testing::Test {
    SceneHarness h;
    ProfileSetup* ac = nullptr;
    void SetUp() override {
        h.Load("Account");
        ac = h.world->FindObjectOfType<ProfileSetup>();
        ASSERT_NE(ac, nullptr);
    }
    std::string Step() const {
        std::string s;
        for (const char* n : {"GenderChoosePanel", "MalePanel", "FemalePanel", "NamePanel", "Back"})
            if (h.Active(n)) s += std::string(s.empty() ? "" : "+") + n;
        return s;
    }
};

TEST_F(ProfileScene, StartsOnTheGenderStep) {
    EXPECT_EQ(Step(), "GenderChoosePanel");
    EXPECT_EQ(ac->step, 0);
}

// Each row: the controls pressed in order, then what must be on screen and
// in the manager's fields.
struct FlowCase {
    std::vector<std::string> presses;
    std::string step;
    int back;
    std::string info, fullInfo;
    int chosen;
};

TEST_F(ProfileScene, ProfileFlowsAndBackSteps) {
    const FlowCase cases[] = {
        {{"Male"}, "MalePanel+Back", 1, "M", "", 0},
        {{"Female"}, "FemalePanel+Back", 1, "F", "", 0},
        {{"Male", "Photo 3"}, "NamePanel+Back", 2, "M", "M,3", 3},
        {{"Male", "Photo 3", "Back"}, "MalePanel+Back", 1, "M", "M,3", 3},
        // Back to the picture step, another picture: the number changes, the letter stays.
        {{"Male", "Photo 3", "Back", "Photo 5"}, "NamePanel+Back", 2, "M", "M,5", 5},
        {{"Male", "Back"}, "GenderChoosePanel", 0, "M", "", 0},
        // The other gender: the gender letter changes at once, the gender-and-picture text only with the next
        // picture.
        {{"Male", "Photo 3", "Back", "Back", "Female"}, "FemalePanel+Back", 1, "F", "M,3", 3},
        {{"Male", "Photo 3", "Back", "Back", "Female", "Photo 2"}, "NamePanel+Back", 2, "F", "F,2", 2},
    };
    for (const auto& c : cases) {
        SceneHarness fresh;
        fresh.Load("Account");
        auto* m = fresh.world->FindObjectOfType<ProfileSetup>();
        for (auto& p : c.presses)
            fresh.Click(p);
        std::string step;
        for (const char* n : {"GenderChoosePanel", "MalePanel", "FemalePanel", "NamePanel", "Back"})
            if (fresh.Active(n)) step += std::string(step.empty() ? "" : "+") + n;
        std::string where = ::testing::PrintToString(c.presses);
        EXPECT_EQ(step, c.step) << where;
        EXPECT_EQ(m->step, c.back) << where;
        EXPECT_EQ(m->genderLetter, c.info) << where;
        EXPECT_EQ(m->genderAndPicture, c.fullInfo) << where;
        EXPECT_EQ(m->pictureNumber, c.chosen) << where;
    }
}

TEST_F(ProfileScene, ChosenPictureIsShownOnTheNamePanel) {
    h.Click("Female");
    h.Click("Photo 4");
    EXPECT_EQ(h.world->Find("ChosenPicture")->GetComponent<Image>()->sprite, "avatars/female4.png");
}

TEST_F(ProfileScene, EmptyNameSubmitsNothingAndSaysWhy) {
    h.Click("Male");
    h.Click("Photo 1");
    h.Click("Submit");
    h.world->Advance(3);
    EXPECT_FALSE(FileExists(h.Path(kProfileMarker)));
    EXPECT_TRUE(h.world->SceneRequests().empty());
    EXPECT_EQ(Step(), "NamePanel+Back");
    EXPECT_EQ(h.world->Find("NameHint")->GetComponent<Label>()->text, ProfileSetup::kNameMissing);
    EXPECT_EQ(h.device.announcements.back(), ProfileSetup::kNameMissing) << "said as well as shown";
    h.Type("NameInput", "Z"); // a name again: the rule comes back
    EXPECT_EQ(h.world->Find("NameHint")->GetComponent<Label>()->text, ProfileSetup::kNameRule);
}

// The field says what it takes: the whole rule, each character it turns
// away as it happens, the count, and the limit when it is reached; Enter
// submits as the control does.
TEST_F(ProfileScene, TheNameFieldSaysWhatItTakesAndEnterSubmits) {
    h.Click("Male");
    h.Click("Photo 3");
    auto hint = [&] { return h.world->Find("NameHint")->GetComponent<Label>()->text; };
    auto count = [&] { return h.world->Find("NameCount")->GetComponent<Label>()->text; };
    h.world->Frame();
    EXPECT_EQ(hint(), ProfileSetup::kNameRule);
    EXPECT_EQ(count(), "0/16");
    h.Type("NameInput", "Zo\xc3\xab");
    EXPECT_EQ(count(), "2/16");
    EXPECT_EQ(hint(), "\"\xc3\xab\" would not reach your friend: use A-Z, digits and plain signs");
    h.world->TypeText(" \xc5\x81");
    EXPECT_EQ(hint(), "\"\xc5\x81\" would not reach your friend: use A-Z, digits and plain signs");
    h.world->Frame();
    EXPECT_EQ(h.device.announcements.back(), hint()) << "each refusal is said as it happens";
    h.world->TypeText("abcdefghijklmnopq");
    EXPECT_EQ(count(), "16/16");
    EXPECT_EQ(hint(), "A name has 16 characters at most");

    h.world->InjectKey(Key::Enter);
    h.world->Frame();
    h.world->Advance(1.1);
    EXPECT_EQ(h.world->Prefs().GetString(keys::kACInfo), "M,3,Zo abcdefghijklm");
    EXPECT_EQ(h.LastRequest(), "Tutorial");
}

// Opened from the menu (a profile exists), the screen can be left from its
// first step, by the back control or Escape, and nothing changes.
TEST(ProfileEdit, BackLeavesForTheMenuWithTheProfileUnchanged) {
    for (bool byKey : {false, true}) {
        SceneHarness h;
        WriteTextFile(h.Path(kProfileMarker), "x");
        h.world->Prefs().SetString(keys::kACInfo, "F,2,Rure");
        h.Load("Account");
        EXPECT_TRUE(h.Active("Back")) << "editing can be called off at once";
        h.Click("Female");
        h.Click("Photo 5");
        h.Type("NameInput", "Other");
        for (int i = 0; i < 3; ++i) {
            if (byKey) {
                h.world->InjectKey(Key::Back);
                h.world->Frame();
            } else {
                h.Click("Back");
            }
        }
        h.world->Advance(1.5);
        EXPECT_EQ(h.world->ActiveSceneName(), "MainScene") << byKey;
        EXPECT_EQ(h.world->Prefs().GetString(keys::kACInfo), "F,2,Rure");
        EXPECT_EQ(*ReadTextFile(h.Path(kProfileMarker)), "x");
    }
    // A first profile has no way back from the first step.
    SceneHarness first;
    first.Load("Account");
    EXPECT_FALSE(first.Active("Back"));
    first.world->InjectKey(Key::Back);
    first.world->Frame();
    EXPECT_TRUE(first.world->SceneRequests().empty());
}

// A friend who came by an invitation goes from the new profile to the menu,
// where the join panel waits, not through the tutorial first.
TEST(ProfileEdit, AnInvitedFriendGoesToTheMenuAfterTheProfile) {
    SceneHarness h;
    h.context.invitation = std::make_shared<PendingInvitation>("12345678", "Zovu");
    RegisterScenes(*h.world, h.context);
    h.Load("Account");
    h.Click("Female");
    h.Click("Photo 1");
    h.Type("NameInput", "Rure");
    h.Click("Submit");
    h.world->Advance(1.1);
    EXPECT_EQ(h.LastRequest(), "MainScene");
    EXPECT_FALSE(FileExists(h.Path(kTutorialMarker))) << "the tutorial is still there to take";
}

TEST_F(ProfileScene, SubmitStoresTheProfileThenGoesToTheTutorialOrTheMenu) {
    for (bool tutorialDone : {false, true}) {
        SceneHarness s;
        if (tutorialDone) WriteTextFile(s.Path(kTutorialMarker), "done");
        s.Load("Account");
        s.Click("Male");
        s.Click("Photo 3");
        s.Type("NameInput", "Zovu");
        s.Click("Submit");
        s.world->Advance(0.9);
        EXPECT_FALSE(s.world->Prefs().HasKey(keys::kACInfo));
        s.world->Advance(0.2);
        EXPECT_EQ(s.world->Prefs().GetString(keys::kACInfo), "M,3,Zovu");
        auto marker = ReadTextFile(s.Path(kProfileMarker));
        ASSERT_TRUE(marker);
        EXPECT_EQ(marker->size(), 181u);
        EXPECT_EQ(s.LastRequest(), tutorialDone ? "MainScene" : "Tutorial");
    }
}

// The envelope carries plain ASCII, and the profile text is cut at commas:
// a name keeps only what reaches the other phone as typed.
TEST_F(ProfileScene, TheNameTakesOnlyWhatTheOtherPhoneCanShow) {
    h.Click("Female");
    h.Click("Photo 2");
    h.Type("NameInput", "Zo\xc3\xab,e 1!");
    auto* field = h.world->Find("NameInput")->GetComponent<InputField>();
    EXPECT_EQ(field->Text(), "Zoe 1!");
    auto* hint = h.world->Find("NameHint")->GetComponent<Label>();
    EXPECT_NE(hint->text.find("\",\" would not reach your friend"), std::string::npos) << hint->text;
    h.Click("Submit");
    h.world->Advance(1.1);
    EXPECT_EQ(h.world->Prefs().GetString(keys::kACInfo), "F,2,Zoe 1!");
}

TEST(ProfileName, WhatTheOpponentSees) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Rure", "Rure"},
        {"Zo\xc3\xab", "Zo?"},       // one code point of two bytes is one "?"
        {"\xe2\x9c\x93 ok", "? ok"}, // three bytes
        {"Ann,Bo", "Ann"},           // the profile text ends the name at a comma
        {"tab\there", "tab?here"},
        {"", ""},
    };
    for (const auto& [typed, seen] : cases) {
        EXPECT_EQ(NameAsOpponentSees(typed), seen) << typed;
        EXPECT_EQ(NameAsOpponentSees(seen), seen) << "what arrives is kept as it is";
    }
}

TEST_F(ProfileScene, DoubleSubmitSubmitsTwiceAlike) {
    WriteTextFile(h.Path(kProfileMarker), "an older, longer content that is replaced");
    h.Click("Female");
    h.Click("Photo 2");
    h.Type("NameInput", "   ");
    h.Click("Submit");
    h.world->Advance(0.3);
    h.Click("Submit");
    h.world->Advance(2);
    EXPECT_EQ(h.world->Prefs().GetString(keys::kACInfo), "F,2,   ");
    // The first submit's request loads the tutorial table, and the second
    // submit's pending step ends with the profile screen.
    EXPECT_EQ(h.world->SceneRequests(), (std::vector<std::string>{"Tutorial"}));
    EXPECT_EQ(h.world->ActiveSceneName(), "Tutorial");
    EXPECT_EQ(ReadTextFile(h.Path(kProfileMarker))->size(), 181u);
}

TEST_F(ProfileScene, EachClickRestartsTheTwoSecondClickSound) {
    h.Click("Male");
    EXPECT_TRUE(h.Active("BubbleSound"));
    h.world->Advance(1.5);
    h.Click("Back");
    h.world->Advance(1.5);
    EXPECT_TRUE(h.Active("BubbleSound"));
    h.world->Advance(0.6);
    EXPECT_FALSE(h.Active("BubbleSound"));
    EXPECT_EQ(h.device.sounds.size(), 2u);
}

} // namespace

namespace {

// The back key steps back as the back control does, each step one level of
// the back navigation; on the first step of a profile being changed from the
// menu it returns there and the stored profile stays as it was. On a first
// start there is nowhere to go back to.
TEST(ProfileBackKey, StepsBackAndLeavesAProfileBeingChangedAsItWas) {
    for (bool changing : {false, true}) {
        SCOPED_TRACE(changing ? "changed from the menu" : "first start");
        SceneHarness h;
        if (changing) {
            WriteTextFile(h.Path(kProfileMarker), "x");
            h.world->Prefs().SetString("ACInfo", "F,2,Rure");
        }
        h.Load("Account");
        h.world->Frame();
        h.Click("Male");
        h.Click("Photo 3");
        h.world->Frame();
        for (int i = 0; i < 3; ++i) {
            h.world->InjectKey(Key::Back);
            h.world->Frame();
        }
        const int base = changing ? 1 : 0;
        std::vector<int> depths;
        for (const auto& n : h.device.navigation)
            depths.push_back(n.depth);
        EXPECT_EQ(depths, (std::vector<int>{base, base + 1, base + 2, base + 1, base}));
        EXPECT_EQ(h.LastRequest(), changing ? "MainScene" : "");
        EXPECT_EQ(h.world->Prefs().GetString("ACInfo"), changing ? "F,2,Rure" : "");
    }
}

} // namespace
