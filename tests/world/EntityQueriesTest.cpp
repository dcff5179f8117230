/*
 * Checks the free functions that look up entities and components: by tag, by main camera, by
 * hierarchy and by managed class, as well as the broadcast to active entities and the texts that
 * describe objects in messages. Each test builds a small entity tree with the fixture's helpers,
 * calls the queries and compares the returned pointers, including their order. The broadcast test
 * works through a ping handler that shares global state with it: the handler logs receivers and,
 * on request, destroys or deactivates other entities in the middle of the broadcast. That state is
 * reset before each test, and handlers must be registered and finalized before a message is sent.
 */
#include "world/components/EntityQueries.h"

#include "ComponentTestWorld.h"
#include "world/components/ObjectDestruction.h"
#include "world/entities/ComponentMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vireo {

namespace {

MessageIdentifier g_entityQueriesTestPing("EntityQueriesTest.Ping");

// The entities that received the ping, and what the receivers do to other entities.
std::vector<int32_t> g_entityQueriesTestReceivers;
// Instance ids, where 0 means that there is nothing to do. Each request is carried out once and
// then cleared by the handler.
int32_t g_entityQueriesTestDestroyOnPing = 0;
int32_t g_entityQueriesTestDeactivateOnPing = 0;

// Logs the receiver first, then carries out pending requests. The two checks are independent, so
// if both ids are set, the first receiver destroys one entity and deactivates the other within the
// same call.
int entityQueriesTestPingHandler(Object* component, int, MessageData*) {
    Entity* entity = static_cast<Component*>(component)->getEntity();
    g_entityQueriesTestReceivers.push_back(entity->getInstanceId());
    if (int32_t id = g_entityQueriesTestDestroyOnPing; id != 0) {
        // Cleared before the destruction, so no later or nested ping can look up an id whose
        // object is already gone.
        g_entityQueriesTestDestroyOnPing = 0;
        destroyObjectImmediately(findObjectByInstanceId(id), false);
    }
    if (int32_t id = g_entityQueriesTestDeactivateOnPing; id != 0) {
        g_entityQueriesTestDeactivateOnPing = 0;
        static_cast<Entity*>(findObjectByInstanceId(id))->deactivate(0);
    }
    return 1;
}

} // namespace

class EntityQueriesTest : public ShellComponentWorld {
protected:
    void SetUp() override {
        ShellComponentWorld::SetUp();
        g_entityQueriesTestReceivers.clear();
        g_entityQueriesTestDestroyOnPing = 0;
        g_entityQueriesTestDeactivateOnPing = 0;
    }

    static Entity* tagged(const char* name, uint16_t tag) {
        Entity* entity = makeEntity(name);
        entity->setTag(tag);
        return entity;
    }

    // Copies the engine array into a standard vector, which the test macros can compare and print.
    static std::vector<Component*> listOf(const DynamicArray<Component*>& list) {
        return std::vector<Component*>(list.begin(), list.end());
    }
};

TEST_F(EntityQueriesTest, TagLookupsMeetEntitiesInJoinOrderAndTheMainCameraMustBeEnabled) {
    Entity* first = tagged("First", kMainCameraTag);
    auto* firstCamera = static_cast<ShellWorldCamera*>(add(first, kCameraClassId));
    // Sits between the two camera entities in join order, so a lookup that ignored the tag would
    // return the wrong entity or an extra one.
    Entity* other = tagged("Other", 7);
    Entity* second = tagged("Second", kMainCameraTag);
    auto* secondCamera = static_cast<ShellWorldCamera*>(add(second, kCameraClassId));
    makeEntity("Untagged");

    EXPECT_EQ(findEntityWithTag(kMainCameraTag), first);
    EXPECT_EQ(findEntityWithTag(7), other);
    EXPECT_EQ(findEntityWithTag(9), nullptr);
    DynamicArray<Entity*> found;
    findEntitiesWithTag(kMainCameraTag, found);
    EXPECT_EQ(std::vector<Entity*>(found.begin(), found.end()), (std::vector<Entity*>{first, second}));

    EXPECT_EQ(findMainCamera(), firstCamera);
    firstCamera->enabled = false;
    EXPECT_EQ(findMainCamera(), secondCamera);
    secondCamera->enabled = false;
    EXPECT_EQ(findMainCamera(), nullptr);
    // An inactive entity is in no list.
    secondCamera->enabled = true;
    // The second camera is switched on again but its entity leaves the list, and the first camera
    // is still off, so no main camera remains. The tag lookup ignores cameras and still finds the
    // first entity.
    second->deactivate(0);
    EXPECT_EQ(findMainCamera(), nullptr);
    EXPECT_EQ(findEntityWithTag(kMainCameraTag), first);
}

TEST_F(EntityQueriesTest, BroadcastGoesToActiveEntitiesInIdOrderSkippingThoseAnEarlierReceiverRemoved) {
    initializeMessageSystem();
    registerMessageHandler(108, g_entityQueriesTestPing, entityQueriesTestPingHandler, 0);
    finalizeMessageHandlers();

    std::vector<Entity*> entities;
    for (const char* name : {"A", "B", "C", "D"}) {
        Entity* entity = makeEntity(name);
        add(entity, 108);
        entities.push_back(entity);
    }
    Entity* inactive = makeEntity("Off", false);
    add(inactive, 108);
    // The broadcast goes by instance id, so sorting here lets the expected list be written by
    // position without assuming that ids grow in creation order.
    std::sort(entities.begin(), entities.end(),
              [](Entity* a, Entity* b) { return a->getInstanceId() < b->getInstanceId(); });
    // The first receiver destroys the last one; the second deactivates the third.
    g_entityQueriesTestDestroyOnPing = entities[3]->getInstanceId();
    g_entityQueriesTestDeactivateOnPing = entities[2]->getInstanceId();
    const std::vector<int32_t> expected = {entities[0]->getInstanceId(), entities[1]->getInstanceId()};

    MessageData data;
    broadcastMessageToActiveEntities(g_entityQueriesTestPing, &data);
    // With sorted entities 0 to 3, entity 0 logs itself and its handler call removes 3 and 2, then
    // entity 1 logs itself. The broadcast must notice both removals although they happened after
    // it began, and must report nothing about them.
    EXPECT_EQ(g_entityQueriesTestReceivers, expected);
    EXPECT_TRUE(g_shellWorldReports.empty());
}

TEST_F(EntityQueriesTest, HierarchyCollectionStopsAtInactiveEntitiesUnlessAskedNotTo) {
    Entity* root = makeEntity("Root", false);
    Component* rootBox = add(root, 65);
    Entity* child = makeEntity("Child");
    Component* childBox = add(child, 65);
    Component* childSphere = add(child, 135);
    Entity* grandchild = makeEntity("Grandchild");
    Component* grandchildBox = add(grandchild, 65);
    setParent(child, root);
    setParent(grandchild, child);
    // The children keep their own switch on; only the root is off.
    EXPECT_TRUE(child->isActive());
    EXPECT_FALSE(child->isActiveInHierarchy());

    DynamicArray<Component*> out;
    collectComponentsInHierarchy(root, false, 56, out);
    EXPECT_TRUE(out.empty());
    collectComponentsInHierarchy(root, true, 56, out);
    // An entity's own components come first, in slot order, followed by its children's, depth
    // first. Class 56 matches components of both 65 and 135, so derived classes count here.
    EXPECT_EQ(listOf(out), (std::vector<Component*>{rootBox, childBox, childSphere, grandchildBox}));

    // An active root with an inactive child leaves the child's subtree out.
    root->activate();
    child->deactivate(0);
    DynamicArray<Component*> active;
    collectComponentsInHierarchy(root, false, 56, active);
    // The grandchild's own switch is still on, yet its box is missing because the walk does not go
    // below the inactive child.
    EXPECT_EQ(listOf(active), std::vector<Component*>{rootBox});

    DynamicArray<Component*> exact;
    // This variant takes no account of activity: the boxes of the inactive child and of the
    // grandchild below it are returned. The sphere is left out since only class 65 itself matches.
    collectComponentsOfExactClassInHierarchy(root, 65, exact);
    EXPECT_EQ(listOf(exact), (std::vector<Component*>{rootBox, childBox, grandchildBox}));
    DynamicArray<Component*> own;
    collectComponentsOfExactClass(own, child, 135);
    EXPECT_EQ(listOf(own), std::vector<Component*>{childSphere});
}

TEST_F(EntityQueriesTest, ParentLookupMatchesTheExactClassAndDerivedLookupDoesNot) {
    Entity* parent = makeEntity("Parent");
    Component* renderer = add(parent, 23);
    Entity* child = makeEntity("Child");
    add(child, 4);
    setParent(child, parent);

    EXPECT_EQ(getComponentInParents(child, 25), nullptr); // Renderer: UnskinnedRenderer only derives from it
    EXPECT_EQ(getComponentInParents(child, 23), renderer);
    Component* own = add(child, 23);
    // The search begins at the entity itself, so its own component now hides the parent's.
    EXPECT_EQ(getComponentInParents(child, 23), own);
    EXPECT_EQ(getComponentInParents(nullptr, 23), nullptr);

    EXPECT_EQ(getComponentOfClass(parent, 25, nullptr), renderer);
    EXPECT_EQ(getComponentOfClass(parent, 20, nullptr), nullptr);
}

TEST_F(EntityQueriesTest, ScriptComponentsAreFoundAndDescribedByTheirManagedClass) {
    installFakeScripting();
    ShellFakeClass* base = shellDefineClass("Mover");
    // Walker derives from Mover, so a lookup by either class must find the component, while Talker
    // shares no base with them and must not match.
    ShellFakeClass* derived = shellDefineClass("Walker", "Game", base);
    ShellFakeClass* unrelated = shellDefineClass("Talker");
    Entity* entity = makeEntity("Hero");
    Component* light = add(entity, 108);
    Component* walker = add(entity, kScriptComponentClassId, shellManaged(derived));

    EXPECT_EQ(getComponentOfClass(entity, kScriptComponentClassId, shellManaged(base)), walker);
    EXPECT_EQ(getComponentOfClass(entity, kScriptComponentClassId, shellManaged(derived)), walker);
    EXPECT_EQ(getComponentOfClass(entity, kScriptComponentClassId, shellManaged(unrelated)), nullptr);

    EXPECT_STREQ(describeComponentForMessage(walker).c_str(), "Walker (Script)");
    EXPECT_STREQ(describeComponentForMessage(light).c_str(), "Light");
    EXPECT_STREQ(describeObjectForMessage(walker).c_str(), "'Hero' (Walker (Script))");
    EXPECT_STREQ(describeObjectForMessage(light).c_str(), "'Hero' (VireoEngine.Light)");
    EXPECT_STREQ(describeObjectForMessage(entity).c_str(), "'Hero' (VireoEngine.Entity)");
    EXPECT_STREQ(describeObjectForMessage(nullptr).c_str(), "null");

    ShellFakeClass* engineLight = shellDefineClass("Light", kEngineScriptNamespace);
    EXPECT_EQ(classIdFromManagedTypeName(shellManaged(engineLight)), 108);
    EXPECT_EQ(classIdFromManagedTypeName(shellManaged(unrelated)), kNoClassId);
    // Exactly one error was raised, by the class outside the engine namespace; resolving the
    // engine's Light class raised none. The count is asserted because the first entry is read
    // next.
    ASSERT_EQ(g_shellFakeRaised.size(), 1u);
    EXPECT_NE(g_shellFakeRaised[0].find("Talker"), std::string::npos);
}

} // namespace vireo
