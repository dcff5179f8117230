// The list of a device's live children: children come newest first, leave from the front, the middle and
// the back, are found by their address (and only while on the list), and the whole-list check holds after
// each change; the checked build's asserts catch a child linked twice, one taken off a list it is not on,
// and a list that goes with a child still on it. A plain child of the test's own stands for the devices'.

#include "host/DeviceChildList.h"

#include "core/log/Assert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vireo {

using host::DeviceChildLink;
using host::DeviceChildList;

namespace {

struct ListedChild {
    uint32_t referenceCount() const { return references; }
    uint32_t references = 1;
    DeviceChildLink<ListedChild> link;
};

using ListedChildren = DeviceChildList<ListedChild, &ListedChild::link>;

std::vector<const ListedChild*> listOrder(const ListedChildren& list) {
    std::vector<const ListedChild*> order;
    for (const ListedChild* child : list) {
        order.push_back(child);
    }
    return order;
}

int g_listAssertFailures = 0;

void countListAssertFailure(const char*, const char*, const char*, int) {
    ++g_listAssertFailures;
}

// Counts the failed checks of its lifetime in place of aborting.
class ListAssertCounter {
public:
    ListAssertCounter() : m_previous(setAssertFailureHook(countListAssertFailure)) {
        g_listAssertFailures = 0;
    }
    ~ListAssertCounter() { setAssertFailureHook(m_previous); }
    ListAssertCounter(const ListAssertCounter&) = delete;
    ListAssertCounter& operator=(const ListAssertCounter&) = delete;

private:
    AssertFailureHook m_previous;
};

} // namespace

TEST(DeviceChildListTest, ChildrenComeNewestFirstAndLeaveFromAnyPlace) {
    ListedChild a, b, c, d;
    ListedChildren list;
    for (ListedChild* child : {&a, &b, &c, &d}) {
        list.link(child);
        EXPECT_TRUE(list.isConsistent());
    }
    EXPECT_EQ(listOrder(list), (std::vector<const ListedChild*>{&d, &c, &b, &a}));
    EXPECT_EQ(list.size(), 4u);
    list.unlink(&c);
    EXPECT_TRUE(list.isConsistent());
    EXPECT_EQ(listOrder(list), (std::vector<const ListedChild*>{&d, &b, &a}));
    list.unlink(&d);
    EXPECT_TRUE(list.isConsistent());
    list.unlink(&a);
    EXPECT_TRUE(list.isConsistent());
    EXPECT_EQ(listOrder(list), (std::vector<const ListedChild*>{&b}));
    EXPECT_FALSE(list.contains(&a));
    EXPECT_TRUE(list.contains(&b));
    list.unlink(&b);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.size(), 0u);
}

TEST(DeviceChildListTest, AChildIsFoundByItsAddressOnlyWhileOnTheList) {
    ListedChild a, b;
    int notAChild = 0;
    ListedChildren list;
    list.link(&a);
    list.link(&b);
    EXPECT_EQ(list.find(&a), &a);
    EXPECT_EQ(list.find(&b), &b);
    EXPECT_EQ(list.find(&notAChild), nullptr);
    EXPECT_EQ(list.find(nullptr), nullptr);
    list.unlink(&a);
    EXPECT_EQ(list.find(&a), nullptr);
    list.unlink(&b);
}

TEST(DeviceChildListTest, TheWholeListCheckFailsForAChildNoLongerReferenced) {
    ListedChild a, b;
    ListedChildren list;
    list.link(&a);
    list.link(&b);
    a.references = 0;
    EXPECT_FALSE(list.isConsistent());
    a.references = 1;
    EXPECT_TRUE(list.isConsistent());
    list.unlink(&a);
    list.unlink(&b);
}

// The counter is made first so that it outlives the lists: the checks the broken lists fail as they go are
// counted too.
TEST(DeviceChildListTest, TheCheckedBuildCatchesAChildLinkedTwice) {
    if (!kAssertsEnabled) {
        GTEST_SKIP() << "asserts are compiled out of this build";
    }
    ListAssertCounter counter;
    ListedChild a;
    ListedChildren first;
    ListedChildren second;
    first.link(&a);
    EXPECT_EQ(g_listAssertFailures, 0);
    second.link(&a);
    EXPECT_EQ(g_listAssertFailures, 1);
}

TEST(DeviceChildListTest, TheCheckedBuildCatchesAChildTakenFromAListItIsNotOn) {
    if (!kAssertsEnabled) {
        GTEST_SKIP() << "asserts are compiled out of this build";
    }
    ListAssertCounter counter;
    ListedChild a;
    ListedChild b;
    ListedChildren first;
    ListedChildren second;
    first.link(&a);
    second.link(&b);
    second.unlink(&a);
    EXPECT_GE(g_listAssertFailures, 1);
}

TEST(DeviceChildListTest, TheCheckedBuildCatchesAListThatGoesWithAChildOnIt) {
    if (!kAssertsEnabled) {
        GTEST_SKIP() << "asserts are compiled out of this build";
    }
    ListAssertCounter counter;
    ListedChild a;
    {
        ListedChildren list;
        list.link(&a);
    }
    EXPECT_EQ(g_listAssertFailures, 1);
}

} // namespace vireo
