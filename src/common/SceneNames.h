#pragma once
// Every scene's name, as the scenes are registered and loaded, and the two
// modes the cross-scene record carries to the tables. Which scene leads to
// which, and on what: docs/scene-flow.md.
namespace velkoda::scene {

constexpr const char* kSplash = "Splash";                      // the first scene of every run
constexpr const char* kProfile = "Account";                    // making or editing the profile
constexpr const char* kMenu = "MainScene";                     // the main menu and the lobby
constexpr const char* kLocalTable = "Lawkal";                  // six dice on this phone
constexpr const char* kOnlineTable = "Anline";                 // two phones in a room
constexpr const char* kTutorial = "Tutorial";                  // the guided tutorial's table
constexpr const char* kLearningTable = "DiceLearning";         // a table that throws its own dice at once
constexpr const char* kTutorialVideo = "OnlineVideo Tutorial"; // the "How to play" clip

} // namespace velkoda::scene

namespace velkoda::mode {

// The mode of the next table, in the cross-scene record.
constexpr const char* kLocal = "Lawkal";
constexpr const char* kOnline = "Anline";

} // namespace velkoda::mode
