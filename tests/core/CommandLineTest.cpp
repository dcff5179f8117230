/*
 * Feeds argument lists to the process-wide command line parser and checks its flags, option values
 * and cached run modes. Each parse replaces the state of the one before, so a table of cases can
 * run within one test. The fixture holds the argument array while the parser may refer to it and
 * resets the parser after each test.
 */
#include "core/cmdline/CommandLine.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

// Keeps an argument list alive for the process-wide parser and forgets it afterwards.
class CommandLineTest : public testing::Test {
protected:
    void parse(std::initializer_list<const char*> arguments) {
        // The initializer list's own array may end with the call, so the pointers move into the
        // fixture; the strings are literals and stay valid.
        storage.assign(arguments);
        vireo::parseCommandLine(static_cast<int>(storage.size()), storage.data());
    }
    // Runs before the fixture's storage is destroyed, so the parser is left with no pointer into
    // it.
    void TearDown() override { vireo::parseCommandLine(0, nullptr); }

    static std::vector<std::string> values(const char* name) {
        std::vector<std::string> result;
        for (const vireo::String& s : vireo::getCommandLineOptionValues(name)) {
            result.emplace_back(s.c_str());
        }
        return result;
    }

    std::vector<const char*> storage;
};

TEST_F(CommandLineTest, WithoutArgumentsNoFlagIsFoundAndTheRunIsInteractive) {
    vireo::parseCommandLine(0, nullptr);
    EXPECT_FALSE(vireo::hasCommandLineFlag("headless"));
    EXPECT_TRUE(vireo::getCommandLineOptionValues("log-file").empty());
    EXPECT_TRUE(vireo::getCommandLineOptionValue("log-file").empty());
    EXPECT_FALSE(vireo::isHeadlessRequested());
    EXPECT_TRUE(vireo::isInteractiveRun());
}

TEST_F(CommandLineTest, FlagsMatchInAnyAsciiCaseButNeedThePrefix) {
    // One leading dash is taken off and the rest must match as a whole, so "--full" is found as
    // "-full" but not as "full".
    parse({"game", "-Window-Width", "800", "window-height", "--full"});
    EXPECT_TRUE(vireo::hasCommandLineFlag("window-width"));
    EXPECT_TRUE(vireo::hasCommandLineFlag("WINDOW-WIDTH"));
    EXPECT_FALSE(vireo::hasCommandLineFlag("window-height")) << "written without the prefix";
    EXPECT_FALSE(vireo::hasCommandLineFlag("window")) << "a prefix of an argument is no match";
    EXPECT_FALSE(vireo::hasCommandLineFlag("full")) << "a doubled prefix is part of the name";
    EXPECT_TRUE(vireo::hasCommandLineFlag("-full"));
    EXPECT_FALSE(vireo::hasCommandLineFlag("game"));
}

TEST_F(CommandLineTest, OptionValues) {
    struct Row {
        std::initializer_list<const char*> arguments;
        const char* option;
        std::vector<std::string> expected;
    };
    // An option's values run up to the next argument that starts with a dash. That is why "-5"
    // ends a list: "3", "-5" yields only "3".
    const Row rows[] = {
        {{"game", "-files", "a.txt", "b.txt", "-other", "c"}, "files", {"a.txt", "b.txt"}},
        {{"game", "-files", "a", "-files", "b"}, "files", {"a"}}, // first occurrence only
        {{"game", "-x", "1", "-files"}, "files", {}},             // option last
        {{"game", "-offset", "-5", "7"}, "offset", {}},           // negative number ends the list
        {{"game", "-offset", "3", "-5"}, "offset", {"3"}},
        {{"game", "-FILES", "z", ""}, "files", {"z", ""}}, // case; an empty value is a value
        {{"game", "files", "q"}, "files", {}},             // no prefix: absent
    };
    for (const Row& row : rows) {
        parse(row.arguments);
        EXPECT_EQ(values(row.option), row.expected)
            << row.option << " after " << *(row.arguments.begin() + 1);
        // The single-value form gives the first of the values, or an empty string when there are
        // none.
        const vireo::String first = vireo::getCommandLineOptionValue(row.option);
        EXPECT_EQ(std::string(first.c_str()), row.expected.empty() ? std::string() : row.expected[0]);
    }
}

TEST_F(CommandLineTest, RunModeFlagsAreCachedAtParse) {
    struct Row {
        std::initializer_list<const char*> arguments;
        bool headless;
        bool batch;
    };
    const Row rows[] = {
        {{"game"}, false, false},
        {{"game", "-NOGRAPHIC"}, true, false},
        {{"game", "-batch-run", "-level", "2"}, false, true},
        {{"game", "-nographic", "-Batch-Run"}, true, true},
        {{"game", "nographic"}, false, false},
        // The old, shorter names are not options.
        {{"game", "-headless", "-batchrun"}, false, false},
    };
    // The row with both modes set is followed by one with neither, so a mode left over from the
    // previous parse would fail here.
    for (const Row& row : rows) {
        parse(row.arguments);
        EXPECT_EQ(vireo::isHeadlessRequested(), row.headless);
        EXPECT_EQ(vireo::isBatchRunRequested(), row.batch);
        EXPECT_EQ(vireo::isInteractiveRun(), !row.headless && !row.batch);
    }
}
