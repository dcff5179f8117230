// Invariant checks: a failed check reaches the installed hook with its condition, reason, file and line;
// a passing one reaches nothing; the ignored form never evaluates its condition; and the default hook
// reports the failure through the report path and ends the process.
#include "core/log/Assert.h"

#include "core/log/Log.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace vireo {

namespace {

struct AssertTestFailure {
    std::string condition;
    std::string why;
    std::string file;
    int line;
};

std::vector<AssertTestFailure> g_assertTestFailures;

void assertTestRecord(const char* condition, const char* why, const char* file, int line) {
    g_assertTestFailures.push_back({condition, why, file, line});
}

// Counts its evaluations, so a test sees whether a check looked at its condition.
int g_assertTestEvaluations = 0;

bool assertTestHolds(bool value) {
    ++g_assertTestEvaluations;
    return value;
}

// Writes every log line to standard error, where a death test looks for it.
bool assertTestLineToStandardError(int, const char* format, va_list args) {
    std::vfprintf(stderr, format, args);
    return false;
}

// A check that fails; its line is the one the report names.
constexpr int kAssertTestFailingLine = __LINE__ + 2;
void assertTestFail() {
    VIREO_ASSERT_CHECKED(1 == 2, "one is two");
}

} // namespace

class AssertTestFixture : public testing::Test {
protected:
    void SetUp() override {
        g_assertTestFailures.clear();
        g_assertTestEvaluations = 0;
        m_previous = setAssertFailureHook(assertTestRecord);
    }
    void TearDown() override { setAssertFailureHook(m_previous); }

    AssertFailureHook m_previous = nullptr;
};

TEST_F(AssertTestFixture, AFailedCheckReachesTheHookWithItsConditionReasonFileAndLineAndGoesOn) {
    const int count = 3;
    const int line = __LINE__ + 1;
    VIREO_ASSERT(count == 4, "the count is four");

    ASSERT_EQ(g_assertTestFailures.size(), kAssertsEnabled ? 1u : 0u);
    if (kAssertsEnabled) {
        EXPECT_EQ(g_assertTestFailures[0].condition, "count == 4");
        EXPECT_EQ(g_assertTestFailures[0].why, "the count is four");
        EXPECT_EQ(g_assertTestFailures[0].file, __FILE__);
        EXPECT_EQ(g_assertTestFailures[0].line, line);
    }
}

TEST_F(AssertTestFixture, APassingCheckEvaluatesItsConditionOnceAndReachesNoHook) {
    VIREO_ASSERT(assertTestHolds(true), "holds");
    EXPECT_EQ(g_assertTestEvaluations, kAssertsEnabled ? 1 : 0);
    EXPECT_TRUE(g_assertTestFailures.empty());
}

TEST_F(AssertTestFixture, TheIgnoredFormOfAReleaseBuildNeverEvaluatesItsCondition) {
    VIREO_ASSERT_IGNORED(assertTestHolds(false), "never looked at");
    EXPECT_EQ(g_assertTestEvaluations, 0);
    EXPECT_TRUE(g_assertTestFailures.empty());

    VIREO_ASSERT_CHECKED(assertTestHolds(false), "looked at");
    EXPECT_EQ(g_assertTestEvaluations, 1);
    EXPECT_EQ(g_assertTestFailures.size(), 1u);
}

TEST_F(AssertTestFixture, NullPutsTheDefaultHookBackWhichReportsTheFailureThenAborts) {
    setAssertFailureHook(nullptr);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string expected = "Assertion failed: one is two \\[1 == 2\\] \\(.*AssertTest\\.cpp:" +
                                 std::to_string(kAssertTestFailingLine) + "\\)";
    EXPECT_EXIT(
        {
            setLogHook(assertTestLineToStandardError);
            assertTestFail();
        },
        testing::KilledBySignal(SIGABRT), expected);
}

} // namespace vireo
