/*
 * Checks the order in which a table of startup and shutdown callbacks runs them. Each callback
 * appends its own word to one global trace string, so a single comparison shows both which
 * callbacks ran and in what order. The fixture gives each test a new table, clears the trace and
 * publishes the table through a global pointer for the callback that registers another one during
 * the run. Tests that look at both passes clear the trace between runStartup and runShutdown.
 */
#include "core/startup/StartupCallbacks.h"
#include "core/containers/String.h"
#include "core/log/Log.h"

#include <gtest/gtest.h>

#include <string>

using namespace vireo;

namespace {

std::string g_startupTestTrace;
// The callbacks are plain functions without arguments, so an init that wants to add an entry can
// reach the table only through a global. It is valid between SetUp and TearDown.
StartupCallbackTable* g_startupTestTable = nullptr;

void startupTestInitFirst5() {
    g_startupTestTrace += "init:first5 ";
}
void startupTestCleanFirst5() {
    g_startupTestTrace += "clean:first5 ";
}
void startupTestInitMinus1() {
    g_startupTestTrace += "init:-1 ";
}
void startupTestCleanMinus1() {
    g_startupTestTrace += "clean:-1 ";
}
void startupTestInitSecond5() {
    g_startupTestTrace += "init:second5 ";
}
void startupTestCleanSecond5() {
    g_startupTestTrace += "clean:second5 ";
}
void startupTestCleanNullInit() {
    g_startupTestTrace += "clean:nullinit ";
}
void startupTestInitLate() {
    g_startupTestTrace += "init:late ";
}
// Appends an entry with a lower key while the inits run: it runs too, after the others, unsorted.
void startupTestInitAppending() {
    g_startupTestTrace += "init:appending ";
    g_startupTestTable->add(startupTestInitLate, nullptr, -100);
}

} // namespace

class StartupCallbackTableTest : public testing::Test {
protected:
    void SetUp() override {
        g_startupTestTrace.clear();
        g_startupTestTable = &table;
    }
    void TearDown() override { g_startupTestTable = nullptr; }
    StartupCallbackTable table;
};

// The keys arrive as 5, -1, 5. Sorting puts -1 first and must be stable, so that first5 stays
// ahead of second5. Shutdown walks the sorted order backwards, not the order of registration.
TEST_F(StartupCallbackTableTest, InitsRunByKeyKeepingRegistrationOrderAndCleanUpsRunInReverse) {
    table.add(startupTestInitFirst5, startupTestCleanFirst5, 5);
    table.add(startupTestInitMinus1, startupTestCleanMinus1, -1);
    table.add(startupTestInitSecond5, startupTestCleanSecond5, 5);
    table.runStartup();
    EXPECT_EQ(g_startupTestTrace, "init:-1 init:first5 init:second5 ");
    g_startupTestTrace.clear();
    table.runShutdown();
    EXPECT_EQ(g_startupTestTrace, "clean:second5 clean:first5 clean:-1 ");
}

// The two halves of an entry are independent: the first has no init and the second no clean-up,
// and each pass skips just the half that is null.
TEST_F(StartupCallbackTableTest, NullInitIsSkippedButItsCleanUpRuns) {
    table.add(nullptr, startupTestCleanNullInit, 0);
    table.add(startupTestInitMinus1, nullptr, 1);
    table.runStartup();
    EXPECT_EQ(g_startupTestTrace, "init:-1 ");
    g_startupTestTrace.clear();
    table.runShutdown();
    EXPECT_EQ(g_startupTestTrace, "clean:nullinit ");
}

TEST_F(StartupCallbackTableTest, EntriesAppendedByAnInitRunUnsorted) {
    table.add(startupTestInitAppending, nullptr, 3);
    table.add(startupTestInitSecond5, nullptr, 5);
    table.runStartup();
    // The late entry has key -100 and would come first if the table were sorted again. It runs
    // last because the pass simply reaches it at the end, which also means the loop must read the
    // count anew on each turn.
    EXPECT_EQ(g_startupTestTrace, "init:appending init:second5 init:late ");
    EXPECT_EQ(table.count(), 3);
}

TEST_F(StartupCallbackTableTest, EmptyTableRunsNothing) {
    table.runStartup();
    table.runShutdown();
    EXPECT_EQ(g_startupTestTrace, "");
}

TEST_F(StartupCallbackTableTest, RegistrationPastFortyEntriesIsRefusedWithAReport) {
    // The log callback is a lambda without captures, which a static can serve. It is reset on the
    // next line because a repeated run in the same process would keep the old count.
    static int s_reports = 0;
    s_reports = 0;
    setDiagnosticLogCallback([](const String&, const String&,
                                DiagnosticLevel level) { s_reports += level == kDiagnosticLevelError; },
                             false);
    setLogHook([](int, const char*, va_list) { return false; });
    for (int i = 0; i < StartupCallbackTable::kCapacity; ++i) {
        EXPECT_TRUE(table.add(nullptr, nullptr, i));
    }
    // Real callbacks are passed here, unlike the null ones before. If the refused entry were
    // stored after all, its words would show up in the trace checked at the end.
    EXPECT_FALSE(table.add(startupTestInitLate, startupTestCleanMinus1, 99));
    setLogHook(nullptr);
    setDiagnosticLogCallback(nullptr, false);
    EXPECT_EQ(s_reports, 1);
    EXPECT_EQ(table.count(), StartupCallbackTable::kCapacity);
    table.runStartup();
    table.runShutdown();
    EXPECT_EQ(g_startupTestTrace, "");
}
