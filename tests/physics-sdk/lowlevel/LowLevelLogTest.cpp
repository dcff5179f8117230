// The low-level log: nothing without a callback; the conversions read the layer's way (a table of formats
// whose expected text the test builds itself, with the C library's formatter for the numeric ones); the
// length conversion; a length modifier ending a conversion; lines cut at 1023 characters, also when a
// single conversion runs past the end.

#include "LowLevelTestLayer.h"

#include "physics-sdk/lowlevel/LowLevelLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

using namespace vireo;
using namespace vireo::physicssdk;
using namespace vireo::physicssdk::lowleveltest;

namespace {

int g_logTestCalls = 0;

void logTestCount(int32_t, const char*) {
    ++g_logTestCalls;
}

std::string logTestPrintf(const char* format, double value) {
    char text[128];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

struct LogCase {
    const char* name;
    std::function<void()> log;
    std::string expected;
};

} // namespace

class LowLevelLogTest : public LowLevelLayerFixture {
protected:
    std::string logged() {
        auto lines = LogRecorder::taken();
        EXPECT_EQ(lines.size(), 1u);
        return lines.empty() ? std::string() : lines.back().second;
    }
};

TEST_F(LowLevelLogTest, NothingIsLoggedWithoutACallback) {
    setLowLevelLogCallback(nullptr);
    lowLevelLog(kLowLevelLogRejected, "%s %d", "never read", 5);
    EXPECT_TRUE(LogRecorder::taken().empty());
    g_logTestCalls = 0;
    setLowLevelLogCallback(&logTestCount);
    lowLevelLog(kLowLevelLogRejected, "plain");
    EXPECT_EQ(g_logTestCalls, 1);
}

TEST_F(LowLevelLogTest, ConversionsAreReadByTheirLetter) {
    const std::string longText(300, 'q');
    const LogCase cases[] = {
        {"plain text", [] { lowLevelLog(1, "no conversion"); }, "no conversion"},
        {"two percent signs", [] { lowLevelLog(1, "100%% sure"); }, "100% sure"},
        {"integers", [] { lowLevelLog(1, "%d|%5i|%-4u|%x|%X|%o", -12, 34, 56u, 255, 255, 8); },
         "-12|   34|56  |ff|FF|10"},
        {"floats", [] { lowLevelLog(1, "%.3f %e %g", 3.14159, 1500.0, 0.25); },
         logTestPrintf("%.3f", 3.14159) + " " + logTestPrintf("%e", 1500.0) + " " +
             logTestPrintf("%g", 0.25)},
        {"a character is the low byte", [] { lowLevelLog(1, "[%c]", 0x141); }, "[A]"},
        {"text", [longText] { lowLevelLog(1, "<%s>", longText.c_str()); }, "<" + longText + ">"},
        {"the length so far", [] { lowLevelLog(1, "abc%n-"); }, "abc3-"},
        {"the length after a conversion", [] { lowLevelLog(1, "%s%n", "hello"); }, "hello5"},
        // A length modifier is a letter: it ends the conversion and is dropped, the rest is text.
        {"a length modifier", [] { lowLevelLog(1, "%ld.", 7L); }, "d."},
        {"an unknown letter", [] { lowLevelLog(1, "a%kb"); }, "ab"},
        {"a format ending inside a conversion", [] { lowLevelLog(1, "end %5"); }, "end "},
    };
    for (const LogCase& c : cases) {
        c.log();
        EXPECT_EQ(logged(), c.expected) << c.name;
    }
}

TEST_F(LowLevelLogTest, TheLevelReachesTheCallback) {
    for (int32_t level :
         {kLowLevelLogRejected, kLowLevelLogExpectation, kLowLevelLogWarning, kLowLevelLogMissingPart}) {
        lowLevelLog(level, "x");
        auto lines = LogRecorder::taken();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].first, level);
    }
}

TEST_F(LowLevelLogTest, LongLinesAreCutAt1023Characters) {
    const std::string text(2000, 'w');
    const std::string expected(static_cast<size_t>(kLowLevelLogMaxChars), 'w');
    const LogCase cases[] = {
        {"literal text", [&text] { lowLevelLog(1, text.c_str()); }, expected},
        {"one conversion", [&text] { lowLevelLog(1, "%s", text.c_str()); }, expected},
        // The conversion that runs past the end stops the line: nothing after it is appended or written.
        {"a conversion followed by more",
         [&text] { lowLevelLog(1, "%s%s tail %d", text.c_str(), "more", 5); }, expected},
        {"text then a cut conversion",
         [&text] { lowLevelLog(1, "%s%s", text.substr(0, 1000).c_str(), text.c_str()); }, expected},
    };
    for (const LogCase& c : cases) {
        c.log();
        EXPECT_EQ(logged(), c.expected) << c.name;
    }
}
