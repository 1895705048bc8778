// The script runner: its command table is the list docs/scripts.md shows,
// and a script ends with the exit code and message its first failing line
// deserves (1 an expectation failed, 2 the script cannot be understood).
#include "app/ScriptRunner.h"
#include "platform/engine/Files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velkoda;

namespace {

// The first cell of every command row of the page's tables: "`wait SECONDS`".
std::vector<std::string> DocumentedUsages(const std::string& page) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while ((at = page.find("\n| `", at)) != std::string::npos) {
        // Skips the four characters of the match (newline, bar, space, backtick), so the cell
        // starts at the command's first letter.
        const std::size_t from = at + 4;
        const std::size_t to = page.find('`', from);
        out.push_back(page.substr(from, to - from));
        // Goes on from the closing backtick, so later backticks in the same row are passed over: a
        // match needs a new line.
        at = to;
    }
    return out;
}

// Gives every script a new World with a manual clock and a fixed seed, so no settings or random
// state carry over between cases. Parse has to accept unknown commands and wrong arguments too,
// since those are expected to fail in Run.
ScriptResult RunScript(const std::string& text) {
    // Declared before the world, which holds a pointer to it, so the clock is destroyed last.
    ManualClock clock;
    WorldOptions options;
    options.clock = &clock;
    options.seed = 1;
    World world(options);
    std::vector<ScriptLine> lines;
    std::string error;
    EXPECT_TRUE(ScriptRunner::Parse(text, lines, error)) << error;
    ScriptRunner runner(world, false);
    return runner.Run(lines, "t.vks");
}

} // namespace

TEST(ScriptCommands, DocsListEveryCommandWithItsUsageInTheTablesOrder) {
    auto page = ReadTextFile(std::string(VELKODA_SOURCE_DIR) + "/docs/scripts.md");
    ASSERT_TRUE(page);
    std::vector<std::string> table;
    for (const ScriptCommand& c : ScriptRunner::Commands())
        table.push_back(c.Usage());
    // Comparing whole vectors also catches a different order, a duplicate row or a missing one.
    EXPECT_EQ(DocumentedUsages(*page), table);
}

TEST(ScriptCommands, EachLineEndsTheRunWithTheCodeItDeserves) {
    struct Case {
        const char* script;
        int exitCode;
        const char* message; // empty: the run passes
    };
    // Reported line numbers count from 1. The last case passes because quit ends the run before
    // the unknown command after it is reached.
    const Case cases[] = {
        {"set-setting Name \"a b\"\nexpect-setting Name a b\nseed 3\nframes 2\nwait 0.5\nexpect-no-request",
         0, ""},
        {"jump high", 2, "t.vks:1: jump high: unknown command \"jump\""},
        {"wait", 2, "t.vks:1: wait: usage: wait SECONDS"},
        {"frames 2\nwait -1", 2, "t.vks:2: wait -1: usage: wait SECONDS"},
        {"key home", 2, "t.vks:1: key home: usage: key back"},
        {"type Field", 2, "t.vks:1: type Field: usage: type NAME TEXT"},
        {"wait-for-file /nowhere soon", 2, "usage: wait-for-file FILE TIMEOUT"},
        {"expect-scene Lawkal", 1, "t.vks:1: expect-scene Lawkal: the active scene is \"\", not \"Lawkal\""},
        {"set-setting Score 7\nexpect-setting Score 8", 1,
         "t.vks:2: expect-setting Score 8: stored \"Score\" is \"7\", not \"8\""},
        {"click Play", 1, "no active object named \"Play\""},
        {"quit\njump", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ScriptResult r = RunScript(c.script);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.ok, c.exitCode == 0);
        // A substring match: some cases give only the end of the message, and an empty one matches
        // any text, leaving the exit code and ok to decide.
        EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    }
}
