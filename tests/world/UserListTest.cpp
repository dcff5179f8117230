// Covers user lists: one-way links and lists linked both ways keep their back references right through
// removals from the middle, clearing a list detaches one-way links and takes the entries out of partner
// lists, attaching a link elsewhere leaves its first list, and a notification walks the users last first
// while a user removes itself without any other user being skipped or told twice.
#include "world/entities/UserList.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"
#include "world/entities/ComponentMessages.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {
namespace {

constexpr int32_t kUserListTestClassId = 233;

MessageIdentifier g_userListTestChanged("UserListTest.Changed");

class UserListTestObject : public Object {
public:
    UserListTestObject() : Object(kMemLabelDefault, kCreateRegistered), link(this), list(this) {
        updateClassIdBits();
    }
    int32_t getClassId() const override { return kUserListTestClassId; }

    UserLink link;
    UserList list;
    bool leaveWhenTold = false;
};

std::vector<Object*> g_userListTestTold;

int userListTestHandler(Object* component, int, MessageData*) {
    g_userListTestTold.push_back(component);
    auto* user = static_cast<UserListTestObject*>(component);
    if (user->leaveWhenTold) {
        user->link.detach();
    }
    return 0;
}

// Every entry's back reference names the entry itself.
void userListTestExpectConsistent(const UserList& list) {
    for (size_t i = 0; i < list.size(); ++i) {
        const UserList::Entry& entry = list.entry(i);
        if (entry.backIndex < 0) {
            const auto* link = static_cast<const UserLink*>(entry.other);
            EXPECT_EQ(link->getList(), &list);
            EXPECT_EQ(link->getIndex(), static_cast<int32_t>(i));
        } else {
            const auto* partner = static_cast<const UserList*>(entry.other);
            ASSERT_LT(static_cast<size_t>(entry.backIndex), partner->size());
            const UserList::Entry& back = partner->entry(static_cast<size_t>(entry.backIndex));
            EXPECT_EQ(back.other, &list);
            EXPECT_EQ(back.backIndex, static_cast<int32_t>(i));
        }
    }
}

class UserListTest : public testing::Test {
protected:
    void SetUp() override {
        g_userListTestTold.clear();
        createClassRegistry();
        registerObjectClass();
        ASSERT_NE(addClassRecord(kUserListTestClassId, kObjectClassId, "UserListTestObject",
                                 static_cast<int32_t>(sizeof(UserListTestObject)), nullptr, false),
                  nullptr);
        initializeMessageSystem();
        registerMessageHandler(kUserListTestClassId, g_userListTestChanged, userListTestHandler, 0);
        finalizeMessageHandlers();
    }
    void TearDown() override {
        destroyMessageHandlerTable();
        destroyClassRegistry();
    }
};

TEST_F(UserListTest, RemovalsAndClearsKeepEveryBackReference) {
    UserListTestObject asset;
    UserListTestObject a, b, c, d;
    a.link.attachTo(asset.list);
    UserList::linkBothWays(asset.list, b.list);
    c.link.attachTo(asset.list);
    UserList::linkBothWays(d.list, asset.list);
    UserList::linkBothWays(b.list, d.list);
    ASSERT_EQ(asset.list.size(), 4u);
    userListTestExpectConsistent(asset.list);
    // Leaving from the front moves the last entry (d's two-way link) forward.
    a.link.detach();
    EXPECT_EQ(a.link.getList(), nullptr);
    EXPECT_EQ(a.link.getIndex(), -1);
    ASSERT_EQ(asset.list.size(), 3u);
    for (const UserList* list : {&asset.list, &b.list, &d.list}) {
        userListTestExpectConsistent(*list);
    }
    // Attaching elsewhere leaves the first list.
    c.link.attachTo(b.list);
    EXPECT_EQ(asset.list.size(), 2u);
    userListTestExpectConsistent(asset.list);
    userListTestExpectConsistent(b.list);
    c.link.attachTo(asset.list);
    // Clearing the asset's list: one-way links detached, partners lose exactly their entry for it.
    asset.list.clear();
    EXPECT_EQ(asset.list.size(), 0u);
    EXPECT_EQ(c.link.getList(), nullptr);
    EXPECT_EQ(b.list.size(), 1u);
    EXPECT_EQ(d.list.size(), 1u);
    userListTestExpectConsistent(b.list);
    userListTestExpectConsistent(d.list);
}

TEST_F(UserListTest, AUserLeavingWhileToldSkipsNoOtherUser) {
    UserListTestObject asset;
    UserListTestObject users[4];
    for (UserListTestObject& user : users) {
        user.link.attachTo(asset.list);
    }
    UserListTestObject partner;
    UserList::linkBothWays(asset.list, partner.list);
    users[3].leaveWhenTold = true;
    users[1].leaveWhenTold = true;
    asset.list.notifyUsers(g_userListTestChanged);
    // Last first: the partner first; each leaving user's place is taken by an entry already told.
    ASSERT_EQ(g_userListTestTold.size(), 5u);
    EXPECT_EQ(g_userListTestTold[0], &partner);
    std::vector<int> told(5, 0);
    for (Object* object : g_userListTestTold) {
        for (int i = 0; i < 4; ++i) {
            told[static_cast<size_t>(i)] += object == &users[i] ? 1 : 0;
        }
        told[4] += object == &partner ? 1 : 0;
    }
    EXPECT_EQ(told, (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_EQ(asset.list.size(), 3u);
    userListTestExpectConsistent(asset.list);
}

} // namespace
} // namespace vireo
