/*
 * Exercises immediate destruction of components, whole entities, plain objects and lists of ids in
 * a small world, checking what is refused, in what order objects go and what is left behind. A
 * destroyed-event callback and an entity hook append instance ids to file-level vectors, and the
 * tests compare these with ids taken beforehand, because a destroyed object can no longer be asked
 * for its id. Those vectors outlive the fixture, so its SetUp empties them for each test. Refusals
 * are checked from three sides: the object is still alive, the entity's component list is
 * unchanged, and a report was recorded.
 */
#include "world/components/ObjectDestruction.h"

#include "ComponentTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vireo {

namespace {

// The instance ids of objects in the order their destroyed event arrived.
std::vector<int32_t> g_destructionTestDestroyed;
// Entity ids in the order the entity hook ran. Kept apart from the destroyed events because the
// two orders differ: in one batch the hook sees the parent before its children, while the
// destroyed events come children first.
std::vector<int32_t> g_destructionTestHookCalls;

void destructionTestOnDestroyed(void*, Object* object, int32_t eventCode) {
    // The callback is handed an event code, so the filter keeps other kinds of event out of the
    // order being compared.
    if (eventCode == kObjectEventDestroyed) {
        g_destructionTestDestroyed.push_back(object->getInstanceId());
    }
}

void destructionTestEntityHook(Entity* entity) {
    g_destructionTestHookCalls.push_back(entity->getInstanceId());
}

bool g_destructionTestHookRan = false;

// Re-enters destruction from inside the component's own deactivation, while the outer
// destroyObjectImmediately call is still running.
void destructionTestDestroySelf(ShellWorldComponent* component, int32_t mode) {
    if (mode == kDeactivateComponentDestroyed && !g_destructionTestHookRan) {
        // Set before the nested call: if that call deactivated the component again, the hook would
        // find the flag set and not recurse.
        g_destructionTestHookRan = true;
        destroyObjectImmediately(component, false);
    }
}

// The anchored rectangle of UI entities: a transform of class 224.
class DestructionTestRect : public Transform {
public:
    DestructionTestRect(MemoryLabel label, ObjectCreationMode mode) : Transform(label, mode) {}
    // Reports a class id of its own, so code that goes by class id can tell this transform from a
    // plain one.
    int32_t getClassId() const override { return kUiAnchoredRectClassId; }
};

Object* destructionTestCreateRect(MemoryLabel label, ObjectCreationMode mode) {
    // The first label is for the allocation; the second one and the mode are the constructor's
    // arguments.
    return VIREO_NEW(DestructionTestRect, label, label, mode);
}

} // namespace

class ObjectDestructionTest : public ShellComponentWorld {
protected:
    void SetUp() override {
        ShellComponentWorld::SetUp();
        // Cleared after the base set-up, so nothing recorded during it reaches the test.
        g_destructionTestDestroyed.clear();
        g_destructionTestHookCalls.clear();
        g_destructionTestHookRan = false;
    }

    void registerExtraClasses() override {
        // Registered with the transform class as its base, so an instance attached to an entity
        // serves as that entity's transform. The id must match the one getClassId returns.
        addClassRecord(kUiAnchoredRectClassId, kTransformClassId, "UiAnchoredRect",
                       sizeof(DestructionTestRect), destructionTestCreateRect, false);
    }

    // No user data is passed, since the callback writes to a file-level vector and ignores that
    // argument.
    static void watch(Object* object) { object->addEventCallback(destructionTestOnDestroyed, nullptr); }

    // Watches the entity and its components; returns their ids, components in list order, then the entity.
    static std::vector<int32_t> watchEntity(Entity* entity) {
        std::vector<int32_t> ids;
        for (size_t i = 0; i < entity->getComponentCount(); ++i) {
            watch(entity->getComponentAt(i));
            ids.push_back(entity->getComponentAt(i)->getInstanceId());
        }
        watch(entity);
        // The entity goes last, so back() of the result is the entity's own id; the batch test
        // relies on this when it checks the hook calls.
        ids.push_back(entity->getInstanceId());
        return ids;
    }

    static size_t countEvents(const std::string& event) {
        return static_cast<size_t>(std::count(g_shellWorldEvents.begin(), g_shellWorldEvents.end(), event));
    }
};

// A transform can't be removed from its entity while the removal check is on, but it does go along
// with the entity.
TEST_F(ObjectDestructionTest, TransformIsRefusedAndTheEntityTakesEverything) {
    Entity* entity = makeEntity("Lamp");
    add(entity, 108);
    Component* transform = entity->getTransform();
    destroyObjectImmediately(transform, false);
    // Only class 108 was added, yet the list starts with 4: the transform came along with the
    // light.
    EXPECT_EQ(classesOf(entity), (std::vector<int32_t>{4, 108}));
    EXPECT_TRUE(reportedContaining("Transform of entity 'Lamp'"));
    String message;
    EXPECT_FALSE(canRemoveComponent(transform, message));

    destroyObjectImmediately(entity, false);
    EXPECT_EQ(liveObjectCount(), 0);
}

// The hinge joint (59) requires the rigid body (54), so the same call on the body is refused while
// the hinge exists and succeeds once it is gone.
TEST_F(ObjectDestructionTest, ARequiredComponentIsKeptUntilItsDependentIsGone) {
    Entity* entity = makeEntity("Door");
    Component* body = add(entity, 54);
    Component* hinge = add(entity, 59);
    const int32_t bodyId = body->getInstanceId();
    destroyObjectImmediately(body, false);
    EXPECT_TRUE(alive(bodyId));
    EXPECT_EQ(classesOf(entity), (std::vector<int32_t>{4, 54, 59}));
    ASSERT_FALSE(g_shellWorldReports.empty());
    EXPECT_NE(g_shellWorldReports.back().text.find("HingeJoint"), std::string::npos);
    // The report is tied to the component that was to be removed, while its text names the
    // dependent that blocks it.
    EXPECT_EQ(g_shellWorldReports.back().instanceId, bodyId);
    String message;
    EXPECT_FALSE(canRemoveComponent(body, message));
    EXPECT_NE(std::string(message.c_str()).find("'RigidBody'"), std::string::npos);

    destroyObjectImmediately(hinge, false);
    destroyObjectImmediately(body, false);
    EXPECT_FALSE(alive(bodyId));
    EXPECT_EQ(classesOf(entity), std::vector<int32_t>{4});
}

TEST_F(ObjectDestructionTest, OnlyExactRequirementsAndSoleComponentsMakeDependents) {
    // The filter requires AudioComponentBase, not AudioSourceComponent itself.
    Entity* speaker = makeEntity("Speaker");
    Component* source = add(speaker, 82);
    add(speaker, 169);
    const int32_t sourceId = source->getInstanceId();
    destroyObjectImmediately(source, false);
    EXPECT_FALSE(alive(sourceId));
    EXPECT_EQ(classesOf(speaker), (std::vector<int32_t>{4, 169}));

    // With a second component of the removed class the dependent does not block.
    Entity* door = makeEntity("Door");
    Component* first = add(door, 54);
    // The list is now 4, 54, 54, 59. Removing one body still leaves one for the hinge, so the
    // check passes and writes no message.
    addUnchecked(door, 54);
    add(door, 59);
    String message;
    EXPECT_TRUE(canRemoveComponent(first, message));
    EXPECT_TRUE(message.empty());
    destroyObjectImmediately(first, false);
    EXPECT_EQ(classesOf(door), (std::vector<int32_t>{4, 54, 59}));
    // The remaining one now blocks.
    Component* second = door->findComponentByClassId(54);
    EXPECT_FALSE(canRemoveComponent(second, message));
    EXPECT_NE(std::string(message.c_str()).find("HingeJoint"), std::string::npos);
    // Unless the check is skipped.
    destroyObjectImmediately(second, true);
    // The hinge stays behind without the body it requires: skipping the check doesn't remove
    // dependents as well.
    EXPECT_EQ(classesOf(door), (std::vector<int32_t>{4, 59}));
}

// The global ban is stronger than the skip flag: the body is kept even though its call passes
// true.
TEST_F(ObjectDestructionTest, NothingIsDestroyedWhileDestructionIsForbidden) {
    Entity* entity = makeEntity("Ball");
    Component* body = add(entity, 54);
    const int32_t bodyId = body->getInstanceId();
    const int32_t entityId = entity->getInstanceId();
    setDestroyDisallowed(true);
    destroyObjectImmediately(body, true);
    destroyObjectImmediately(entity, false);
    EXPECT_TRUE(alive(bodyId));
    EXPECT_TRUE(alive(entityId));
    EXPECT_EQ(classesOf(entity), (std::vector<int32_t>{4, 54}));
    EXPECT_EQ(g_shellWorldReports.size(), 2u);
    EXPECT_EQ(g_shellWorldReports[0].instanceId, bodyId);
    // The refusal comes before the component is told anything, so a kept component never hears
    // that it is going away.
    EXPECT_EQ(countEvents("RigidBody going away"), 0u);
    // The ban has to be lifted before the last call, which is expected to succeed.
    setDestroyDisallowed(false);
    destroyObjectImmediately(entity, false);
    EXPECT_FALSE(alive(entityId));
}

TEST_F(ObjectDestructionTest, AnEntityWithTwoChildrenGoesInOneBatchChildrenFirst) {
    Entity* root = makeEntity("Root");
    add(root, 4);
    Entity* parent = makeEntity("Parent");
    add(parent, 108);
    Entity* left = makeEntity("Left");
    add(left, 65);
    Entity* right = makeEntity("Right");
    add(right, 20);
    setParent(parent, root);
    setParent(left, parent);
    setParent(right, parent);
    // Ids are collected and callbacks added before the destruction, as the pointers can't be used
    // after it. The root isn't watched because it must survive.
    const std::vector<int32_t> leftIds = watchEntity(left);
    const std::vector<int32_t> rightIds = watchEntity(right);
    const std::vector<int32_t> parentIds = watchEntity(parent);
    setEntityDestroyedHook(destructionTestEntityHook);
    // Drops the events of building the scene, so the exact comparison below sees only those of the
    // destruction.
    g_shellWorldEvents.clear();

    destroyObjectImmediately(parent, false);

    // Expected order: left's components and then left, the same for right, and parent's components
    // and parent last. No object goes before the children below it.
    std::vector<int32_t> expected = leftIds;
    expected.insert(expected.end(), rightIds.begin(), rightIds.end());
    expected.insert(expected.end(), parentIds.begin(), parentIds.end());
    EXPECT_EQ(g_destructionTestDestroyed, expected);
    EXPECT_EQ(g_destructionTestHookCalls,
              (std::vector<int32_t>{parentIds.back(), leftIds.back(), rightIds.back()}));
    // Deactivated for destruction (children first), then told they go away (parents first).
    EXPECT_EQ(g_shellWorldEvents, (std::vector<std::string>{"BoxCollider deactivate 3", "Camera deactivate 3",
                                                            "Light deactivate 3", "Light going away",
                                                            "BoxCollider going away", "Camera going away"}));
    EXPECT_EQ(static_cast<Transform*>(root->getTransform())->getChildCount(), 0u);
    // Eleven objects were made: root with its transform, and three each for parent, left and
    // right. The batch takes nine of them.
    EXPECT_EQ(liveObjectCount(), 2); // the root and its transform
    EXPECT_TRUE(g_shellWorldReports.empty());
}

// The nested call from the hook and the outer call aim at the same component. It must be told once
// that it goes away, leave the entity's list and cause no report.
TEST_F(ObjectDestructionTest, AComponentThatDestroysItselfInItsHookIsDestroyedOnce) {
    Entity* entity = makeEntity("Fuse");
    auto* light = static_cast<ShellWorldComponent*>(add(entity, 108));
    light->deactivateHook = destructionTestDestroySelf;
    const int32_t lightId = light->getInstanceId();
    g_shellWorldEvents.clear();
    destroyObjectImmediately(light, false);
    EXPECT_TRUE(g_destructionTestHookRan);
    EXPECT_FALSE(alive(lightId));
    EXPECT_EQ(classesOf(entity), std::vector<int32_t>{4});
    EXPECT_EQ(countEvents("Light going away"), 1u);
    EXPECT_TRUE(g_shellWorldReports.empty());

    // An inactive entity's component gets no deactivation call.
    Entity* off = makeEntity("Off", false);
    Component* lamp = add(off, 108);
    g_shellWorldEvents.clear();
    destroyObjectImmediately(lamp, false);
    EXPECT_EQ(g_shellWorldEvents, std::vector<std::string>{"Light going away"});
}

TEST_F(ObjectDestructionTest, EntitiesBeingActivatedAreKept) {
    Entity* entity = makeEntity("Busy");
    Component* light = add(entity, 108);
    // Set by hand to imitate a call that arrives in the middle of an activation; the tests put it
    // back to 0 when done.
    entity->activating = 1;
    destroyObjectImmediately(entity, false);
    destroyObjectImmediately(light, false);
    EXPECT_EQ(g_shellWorldReports.size(), 2u);
    // The second call was for the light, but the report carries the entity's id, since the
    // entity's state is what blocks it.
    EXPECT_EQ(g_shellWorldReports[1].instanceId, entity->getInstanceId());
    EXPECT_EQ(classesOf(entity), (std::vector<int32_t>{4, 108}));
    entity->activating = 0;

    // A child whose parent is being activated is kept.
    Entity* parent = makeEntity("Parent");
    add(parent, 4);
    // The entity kept above becomes a child here, to be the surviving child in the last part of
    // the test.
    setParent(entity, parent);
    Entity* sibling = makeEntity("Sibling");
    add(sibling, 4);
    setParent(sibling, parent);
    const int32_t parentId = parent->getInstanceId();
    const int32_t siblingId = sibling->getInstanceId();
    parent->activating = 1;
    destroyObjectImmediately(sibling, false);
    EXPECT_TRUE(alive(siblingId));
    EXPECT_TRUE(reportedContaining("parent is being activated"));
    parent->activating = 0;

    // A child being activated survives its parent's destruction, detached from it.
    entity->activating = 1;
    destroyObjectImmediately(parent, false);
    EXPECT_FALSE(alive(parentId));
    EXPECT_FALSE(alive(siblingId));
    EXPECT_TRUE(alive(entity->getInstanceId()));
    EXPECT_EQ(static_cast<Transform*>(entity->getTransform())->getParent(), nullptr);
    EXPECT_TRUE(reportedContaining("not destroyed with its parent"));
    entity->activating = 0;
    // Surviving also means that no being-destroyed mark is left on the entity, and its components
    // are all still there.
    EXPECT_FALSE(entity->isBeingDestroyed());
    EXPECT_EQ(classesOf(entity), (std::vector<int32_t>{4, 108}));
}

TEST_F(ObjectDestructionTest, ScriptComponentsThatForbidIt) {
    installFakeScripting();
    ShellFakeClass* body = shellDefineClass("RigidBody", kEngineScriptNamespace);
    // Ties native class 54 to the fake managed class, so that a requirement on the managed class
    // can be matched to the rigid body component.
    g_shellFakeCachedClasses.push_back({54, body});
    ShellFakeClass* main = shellDefineClass("Main");
    main->hasRequiredList = true;
    main->required = {body};
    Entity* entity = makeEntity("Scripted");
    auto* script = static_cast<ShellWorldScript*>(add(entity, kScriptComponentClassId, shellManaged(main)));
    ASSERT_NE(script, nullptr);
    // The body was never added explicitly; adding the script brought it in through the required
    // list.
    Component* rigidBody = entity->findComponentByClassId(54);
    ASSERT_NE(rigidBody, nullptr);

    // The script requires the rigid body's managed class.
    String message;
    EXPECT_FALSE(canRemoveComponent(rigidBody, message));
    EXPECT_NE(std::string(message.c_str()).find("Main (Script)"), std::string::npos);

    script->destroyForbidden = true;
    // The script's own veto holds even with the removal check skipped, so true makes no difference
    // here.
    destroyObjectImmediately(script, true);
    EXPECT_EQ(entity->findComponentByClassId(kScriptComponentClassId), script);
    script->destroyForbidden = false;
    destroyObjectImmediately(script, false);
    EXPECT_EQ(entity->findComponentByClassId(kScriptComponentClassId), nullptr);
    // With the script gone nothing requires the body any more, and the same query now passes.
    EXPECT_TRUE(canRemoveComponent(rigidBody, message));
}

TEST_F(ObjectDestructionTest, OtherObjectsAndComponentsWithoutEntity) {
    // A null object is accepted and nothing happens.
    destroyObjectImmediately(nullptr, false);
    String message;
    Object* bundle = produceObject(142, 0, kMemLabelObject, kCreateRegistered);
    Object* text = produceObject(49, 0, kMemLabelObject, kCreateRegistered);
    const int32_t bundleId = bundle->getInstanceId();
    const int32_t textId = text->getInstanceId();
    // The same call with the same flag keeps the bundle (142) but destroys the text object (49),
    // so the refusal depends on the class.
    destroyObjectImmediately(bundle, false);
    destroyObjectImmediately(text, false);
    EXPECT_TRUE(alive(bundleId));
    EXPECT_FALSE(alive(textId));
    EXPECT_TRUE(reportedContaining("content bundle"));

    auto* loose =
        static_cast<ShellWorldComponent*>(produceObject(108, 0, kMemLabelObject, kCreateRegistered));
    const int32_t looseId = loose->getInstanceId();
    g_shellWorldEvents.clear();
    destroyObjectImmediately(loose, false);
    EXPECT_FALSE(alive(looseId));
    // A component without an entity is still told that it goes away, but gets no deactivation
    // call.
    EXPECT_EQ(g_shellWorldEvents, std::vector<std::string>{"Light going away"});

    // The anchored rectangle stays even without the removal check.
    Entity* panel = makeEntity("Panel");
    Component* rect = addUnchecked(panel, kUiAnchoredRectClassId);
    destroyObjectImmediately(rect, true);
    EXPECT_EQ(panel->getTransform(), rect);
    EXPECT_TRUE(reportedContaining("anchored rectangle of entity 'Panel'"));
}

TEST_F(ObjectDestructionTest, ObjectsByIdPassOverIdsWithoutObjects) {
    Object* a = produceObject(49, 0, kMemLabelObject, kCreateRegistered);
    Object* b = produceObject(49, 0, kMemLabelObject, kCreateRegistered);
    // Neither 0 nor -123456 belongs to an object. Both are passed over, and the two real objects
    // go in the order of the array.
    const int32_t ids[] = {a->getInstanceId(), 0, -123456, b->getInstanceId()};
    watch(a);
    watch(b);
    destroyObjectsById(ids, 4);
    EXPECT_EQ(g_destructionTestDestroyed, (std::vector<int32_t>{ids[0], ids[3]}));
    EXPECT_EQ(liveObjectCount(), 0);
    // The null array comes with a count of 3, so the pointer has to be checked before any element
    // is read.
    destroyObjectsById(nullptr, 3);

    // A list grows past the capacity it was made with; null entries are ignored.
    ObjectList list = makeObjectList(1);
    appendToObjectList(list, nullptr);
    appendToObjectList(list, produceObject(49, 0, kMemLabelObject, kCreateRegistered));
    appendToObjectList(list, produceObject(49, 0, kMemLabelObject, kCreateRegistered));
    // The null entry takes a slot too: one null and two objects give a count of 3, in a list made
    // for 1. It is passed over only when the list is destroyed.
    EXPECT_EQ(list.count, 3u);
    destroyObjectList(list);
    // Destroying the list also releases its storage and resets the pointer, so the list doesn't
    // point at freed memory.
    EXPECT_EQ(list.objects, nullptr);
    EXPECT_EQ(liveObjectCount(), 0);
}

} // namespace vireo

namespace vireo {

// With the removal check skipped a transform can be destroyed on its own: no link to it may survive.
TEST_F(ObjectDestructionTest, ATransformDestroyedAloneLeavesNoLinksToIt) {
    Entity* root = makeEntity("Root");
    add(root, 4);
    Entity* middle = makeEntity("Middle");
    add(middle, 4);
    Entity* leaf = makeEntity("Leaf");
    add(leaf, 4);
    setParent(middle, root);
    setParent(leaf, middle);
    auto* middleTransform = static_cast<Transform*>(middle->getTransform());

    destroyObjectImmediately(middleTransform, true);

    EXPECT_EQ(middle->getTransform(), nullptr);
    EXPECT_EQ(static_cast<Transform*>(root->getTransform())->getChildCount(), 0u);
    EXPECT_EQ(static_cast<Transform*>(leaf->getTransform())->getParent(), nullptr);
    // Both entities must still be destroyable afterwards: leaf now has no parent, and middle has
    // no transform at all.
    destroyObjectImmediately(leaf, false);
    destroyObjectImmediately(middle, false);
}

} // namespace vireo
