// The shell's hook lists: six slots filled first-empty-first and called in slot order, a full list that
// stores nothing more, removal of every slot holding a function, and the fixed table's named lists.
#include "platform/ShellServices.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

namespace {

std::string g_hookListTestCalls;

void hookListTestA() {
    g_hookListTestCalls += "a";
}
void hookListTestB() {
    g_hookListTestCalls += "b";
}
void hookListTestC() {
    g_hookListTestCalls += "c";
}

} // namespace

TEST(HookListTest, SevenAddsStoreSixAndTheSeventhAnswersTheCapacity) {
    HookList list;
    for (int i = 0; i < kHookListCapacity; ++i) {
        EXPECT_EQ(list.add(hookListTestA), i);
    }
    EXPECT_EQ(list.add(hookListTestB), kHookListCapacity);
    g_hookListTestCalls.clear();
    list.invokeAll();
    EXPECT_EQ(g_hookListTestCalls, "aaaaaa");
}

TEST(HookListTest, RemovalClearsEverySlotOfTheFunctionAndTheNextAddFillsTheFirstGap) {
    HookList list;
    list.add(hookListTestA);
    list.add(hookListTestB);
    list.add(hookListTestA);
    list.remove(hookListTestC); // absent: nothing changes
    list.remove(hookListTestA);
    g_hookListTestCalls.clear();
    list.invokeAll();
    EXPECT_EQ(g_hookListTestCalls, "b");
    EXPECT_EQ(list.add(hookListTestC), 0);
    g_hookListTestCalls.clear();
    list.invokeAll();
    EXPECT_EQ(g_hookListTestCalls, "cb");
}

TEST(HookListTest, TheNamedListsAreTheTablesFixedIndices) {
    GlobalHookLists& table = getGlobalHookLists();
    EXPECT_EQ(&table.sceneLoaded, &table[kHookListSceneLoaded]);
    EXPECT_EQ(&table.sceneUnloaded, &table[kHookListSceneObjectsDestroyed]);
    EXPECT_EQ(&table.afterGraphics, &table[kHookListAfterGraphicsStartup]);
    table.afterGraphics.add(hookListTestA);
    g_hookListTestCalls.clear();
    table[5].invokeAll();
    EXPECT_EQ(g_hookListTestCalls, "a");
    table = GlobalHookLists{};
    g_hookListTestCalls.clear();
    table.afterGraphics.invokeAll();
    EXPECT_EQ(g_hookListTestCalls, "");
}

} // namespace vireo
