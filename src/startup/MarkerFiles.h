#pragma once
// The phone-local state every scene shares: marker files in the app data
// folder (only whether each exists matters) and the stored-settings keys.
namespace velkoda {

constexpr const char* kProfileMarker = "/DotNet4.dll";
constexpr const char* kTutorialMarker = "/Token.dll";

namespace keys {
constexpr const char* kStartPack = "StartPack"; // 2: menu next reached from the splash, 1: from a table
constexpr const char* kACInfo = "ACInfo";       // the profile text
constexpr const char* kFirstTime = "FirstTime"; // 0 once the tutorial was finished or skipped
constexpr const char* kMyPos = "mypos";         // the table theme, from 0
} // namespace keys

} // namespace velkoda
