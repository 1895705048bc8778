/*
 * Checks that the settings store brings its values back from disk and copes with a half-written or
 * unreadable file. Each test works in a directory of its own, and a second Settings object on the
 * same path plays the part of a restarted game. Damage is made by writing raw text to the store or
 * its temp file before the store is opened.
 */
#include "platform/engine/Settings.h"
#include "platform/engine/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace velkoda;
namespace fs = std::filesystem;

namespace {

struct SettingsFixture : ::testing::Test {
    fs::path dir;
    std::string file;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("velkoda-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier run that broke off may have left files under the same name; they would be
        // loaded as saved values.
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = (dir / "settings.json").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
};

TEST_F(SettingsFixture, ValuesOfEveryKindSurviveARestart) {
    {
        Settings s(file);
        s.SetInt("StartPack", 2);
        s.SetFloat("volume", 0.25f);
        // Commas, quotes and a letter outside ASCII must come through the file's escaping
        // unchanged.
        s.SetString("ACInfo", "M,3,Zovu, \"quoted\" ü");
        ASSERT_TRUE(s.Save());
    }
    Settings s(file);
    EXPECT_EQ(s.GetInt("StartPack"), 2);
    EXPECT_FLOAT_EQ(s.GetFloat("volume"), 0.25f);
    EXPECT_EQ(s.GetString("ACInfo"), "M,3,Zovu, \"quoted\" ü");
    // A key read as another kind gives the fallback.
    EXPECT_EQ(s.GetInt("ACInfo", -7), -7);
    EXPECT_EQ(s.GetString("missing", "x"), "x");
}

TEST_F(SettingsFixture, ACrashBetweenWriteAndRenameKeepsTheLastCompleteStore) {
    {
        Settings s(file);
        s.SetInt("mypos", 3);
        ASSERT_TRUE(s.Save());
    }
    // The next save died after writing half of its temp file.
    Write(file + ".tmp", "{\"mypos\":{\"t\":\"int\",\"v\":");
    // Opening reads the complete store and clears away the half-written temp file.
    Settings s(file);
    EXPECT_EQ(s.GetInt("mypos"), 3);
    EXPECT_FALSE(fs::exists(file + ".tmp"));
}

TEST_F(SettingsFixture, CorruptStoreLoadsEmptyWithAWarningAndIsKept) {
    std::vector<std::string> lines;
    Log::SetSink([&](LogLevel, std::string_view t) { lines.emplace_back(t); });
    // Four kinds of damage: no JSON, JSON of the wrong shape, a value that contradicts its stated
    // type, and bytes that are not valid text.
    for (const char* bad :
         {"not json at all", "[1,2,3]", "{\"k\":{\"t\":\"int\",\"v\":\"x\"}}", "\xff\xfe"}) {
        Write(file, bad);
        Settings s(file);
        EXPECT_FALSE(s.HasKey("k")) << bad;
        EXPECT_TRUE(fs::exists(file + ".corrupt")) << bad;
        // The store must stay usable after a bad load: a new value is saved and read back.
        s.SetInt("k", 1);
        EXPECT_TRUE(s.Save());
        EXPECT_EQ(Settings(file).GetInt("k"), 1);
    }
    // The sink refers to the local lines, so it has to go before they do.
    Log::SetSink(nullptr);
    // One warning per bad file; reopening the repaired store adds none.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("could not be read"), std::string::npos);
}

} // namespace
