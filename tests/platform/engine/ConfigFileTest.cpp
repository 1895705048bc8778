// The settings file: every key that is missing or of the wrong type is
// reported with the file and the key, and the default stands in for it.
#include "platform/engine/ConfigFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace velkoda {
namespace {

TEST(ConfigFile, MissingAndMistypedKeysAreReportedWithFileAndKey) {
    const auto path =
        (std::filesystem::temp_directory_path() / ("velkoda-config-" + std::to_string(::getpid()) + ".toml"))
            .string();
    std::ofstream(path) << "[online]\ndatabase_url = 8765\nsign_in_key = \"k\"\nport = \"80\"\nfast = 1\n";
    ConfigFile cfg;
    std::string error;
    ASSERT_TRUE(cfg.Load(path, error)) << error;

    EXPECT_EQ(cfg.GetString("online.sign_in_key", "d"), "k");
    EXPECT_TRUE(cfg.Problems().empty()) << "a good key is no problem";
    EXPECT_EQ(cfg.GetString("online.database_url", "ws://default"), "ws://default");
    EXPECT_EQ(cfg.GetString("online.sign_in_url", "http://default"), "http://default");
    EXPECT_EQ(cfg.GetInt("online.port", 8765), 8765);
    EXPECT_EQ(cfg.GetBool("online.fast", false), false);
    const std::vector<std::string> want = {
        path + ": \"online.database_url\" must be a text; the default is used",
        path + ": \"online.sign_in_url\" is missing; the default is used",
        path + ": \"online.port\" must be a whole number; the default is used",
        path + ": \"online.fast\" must be true or false; the default is used",
    };
    EXPECT_EQ(cfg.Problems(), want);
    std::remove(path.c_str());
}

} // namespace
} // namespace velkoda
