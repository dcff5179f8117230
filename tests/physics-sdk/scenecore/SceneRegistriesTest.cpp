// Covers the scene core's registries: the material table (one default material in a fresh scene, an index
// past the end reading the default material, the 65535th material at index 0xFFFE and the refusal after
// it, released indices reused most recently freed first, a second release refused without corrupting the
// free list, the listing skipping released materials, no block left after the scene goes), the joint
// lists (adding twice, removing a registered joint, a joint that is not listed leaving the count equal to
// the list, the pending list) and the effector list (an unlisted effector leaving the count equal to the
// list).

#include "CountingManagedObject.h"
#include "GeometryTestScene.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/scenecore/BodyPool.h"
#include "physics-sdk/scenecore/ManagedObjectTable.h"
#include "physics-sdk/scenecore/SceneJoints.h"
#include "physics-sdk/scenecore/SpringDamperEffector.h"

#include <set>

namespace vireo::physicssdk::geometrytest {
namespace {

// Checks a scene's bookkeeping by calling its registration methods directly, without stepping it,
// then comparing the returned objects, the counts and the lists themselves. The fixture grows the
// material table through create() and fillTo(), while listLength() walks the next links so that a
// stored count can be held against the real list. Refused calls are recognised by the error
// reports they leave, and leaks by the allocator's live block count before and after.
// SceneJointTest adds one awake body for the tests of joints, effectors, bounds requests and work
// lists.
class SceneRegistriesTest : public GeometryTestScene {
protected:
    // A null return is passed on to the caller, because the tests of a full table expect it. The
    // first coefficient serves as a mark by which a material can be recognised later.
    MaterialCore* create(float firstCoefficient = 0.0f) {
        MaterialCoreDescriptor descriptor;
        descriptor.coefficients[0] = firstCoefficient;
        uint16_t index = 0;
        MaterialCore* material = scene->createMaterial(descriptor, index);
        if (material != nullptr) {
            EXPECT_EQ(material->materialIndex, index);
        }
        return material;
    }
    // Creates materials until the table holds n.
    void fillTo(uint32_t n) {
        // The count includes the default material, so fillTo(0xFFFF) on a fresh scene creates
        // 65534 more. The assertion also ends the loop: if creation failed, the count would stop
        // growing and the loop would never finish. It leaves only this helper, not the calling
        // test.
        while (scene->getMaterialCount() < n) {
            ASSERT_NE(create(), nullptr);
        }
    }
    // Relies on the links alone and never on the scene's own counter, so the two can be compared.
    // A null head gives 0.
    static uint32_t listLength(const JointCore* head) {
        uint32_t n = 0;
        for (; head != nullptr; head = head->next) {
            ++n;
        }
        return n;
    }
    static uint32_t listLength(const EffectorBase* head) {
        uint32_t n = 0;
        for (; head != nullptr; head = head->next) {
            ++n;
        }
        return n;
    }
};

TEST_F(SceneRegistriesTest, AFreshSceneHoldsOnlyTheDefaultMaterialWhichAnswersIndicesPastTheEnd) {
    EXPECT_EQ(scene->getMaterialCount(), 1u);
    EXPECT_EQ(scene->getHighestMaterialIndex(), 0u);
    EXPECT_EQ(scene->getMaterial(0), &scene->defaultMaterial);
    EXPECT_EQ(scene->getMaterial(7), &scene->defaultMaterial);
    EXPECT_EQ(scene->getMaterial(0xFFFF), &scene->defaultMaterial);
    MaterialCore* first = create(2.5f);
    ASSERT_NE(first, nullptr);
    // The default material occupies index 0, so the first created one gets index 1 and index 2 is
    // still past the end.
    EXPECT_EQ(first->materialIndex, 1);
    EXPECT_EQ(scene->getMaterial(1), first);
    EXPECT_EQ(scene->getMaterial(2), &scene->defaultMaterial);
    EXPECT_EQ(scene->getMaterialParameters(1)->coefficients[0], 2.5f);
    // The default material is never released.
    scene->releaseMaterial(&scene->defaultMaterial);
    EXPECT_EQ(scene->getMaterial(0), &scene->defaultMaterial);
}

TEST_F(SceneRegistriesTest, TheTableEndsAtIndex0xFFFEAndReusesTheMostRecentlyFreedIndexFirst) {
    // 65535 entries, the default one included, fill indices 0 to 0xFFFE. Index 0xFFFF would still
    // fit a uint16_t, but no material gets it.
    fillTo(0xFFFF);
    EXPECT_EQ(scene->getHighestMaterialIndex(), 0xFFFEu);
    // Reads the table slot itself, so getMaterial's fallback to the default material cannot hide a
    // missing entry.
    EXPECT_EQ(static_cast<MaterialCore*>(scene->materials.at(0xFFFE))->materialIndex, 0xFFFE);
    EXPECT_EQ(create(), nullptr);

    MaterialCore* a = scene->getMaterial(100);
    MaterialCore* b = scene->getMaterial(0xFFFE);
    scene->releaseMaterial(a);
    scene->releaseMaterial(b);
    // A released index inside the table reads as null, unlike an index past the end, which reads
    // as the default material. Its parameters can still be fetched, so a lookup by a stale index
    // gets a usable pointer.
    EXPECT_EQ(scene->getMaterial(100), nullptr);
    EXPECT_NE(scene->getMaterialParameters(100), nullptr);
    // Index 100 was freed first and 0xFFFE last, so 0xFFFE comes back first, then 100, and the
    // next creation fails again. Release keeps the object in its slot and creation hands out the
    // same address, which is why a and b may still be compared and read here.
    EXPECT_EQ(create(7.0f), b);
    EXPECT_FALSE(b->isReleased());
    EXPECT_EQ(b->descriptor.coefficients[0], 7.0f);
    EXPECT_EQ(create(), a);
    EXPECT_EQ(create(), nullptr);
    EXPECT_EQ(scene->getMaterialCount(), 0xFFFFu);
}

TEST_F(SceneRegistriesTest, ASecondReleaseIsRefusedAndTheFreedIndexIsHandedOutOnce) {
    MaterialCore* a = create();
    MaterialCore* b = create();
    scene->releaseMaterial(a);
    scene->releaseMaterial(a);
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidOperation), 1u);
    std::set<MaterialCore*> handedOut;
    // The first creation takes a's freed index and the other two get new ones. Had the second
    // release put a on the free list again, a would come back twice and the set would hold fewer
    // than three materials.
    for (int i = 0; i < 3; ++i) {
        handedOut.insert(create());
    }
    EXPECT_EQ(handedOut.size(), 3u);
    EXPECT_EQ(handedOut.count(a), 1u);
    EXPECT_EQ(handedOut.count(b), 0u);
}

TEST_F(SceneRegistriesTest, TheListingSkipsReleasedMaterialsAndMovesTheIteratorPastEveryEntry) {
    MaterialCore* m[4];
    for (MaterialCore*& material : m) {
        material = create();
    }
    scene->releaseMaterial(m[1]);
    MaterialCore* out[2];
    // The table holds the default material at 0, m[0] at 1, the released m[1] at 2, m[2] at 3 and
    // m[3] at 4. The first call stops at 2 with its buffer full; the second skips index 2, returns
    // entries 3 and 4 and leaves the iterator at 5, so the third finds nothing.
    uint32_t iterator = 0;
    ASSERT_EQ(scene->getMaterials(out, 2, iterator), 2u);
    EXPECT_EQ(out[0], &scene->defaultMaterial);
    EXPECT_EQ(out[1], m[0]);
    EXPECT_EQ(iterator, 2u);
    ASSERT_EQ(scene->getMaterials(out, 2, iterator), 2u);
    EXPECT_EQ(out[0], m[2]);
    EXPECT_EQ(out[1], m[3]);
    EXPECT_EQ(iterator, 5u);
    EXPECT_EQ(scene->getMaterials(out, 2, iterator), 0u);
}

TEST_F(SceneRegistriesTest, ASceneWithMaterialsAndExtraRecordsLeavesNoBlockBehind) {
    const size_t before = allocator.liveBlocks();
    for (int round = 0; round < 50; ++round) {
        SceneCore local(kTestContext, 0);
        MaterialExtra extra{{1.0f, 2.0f, 3.0f}};
        MaterialCoreDescriptor descriptor;
        descriptor.extra = &extra;
        uint16_t index = 0;
        for (int i = 0; i < 20; ++i) {
            local.createMaterial(descriptor, index);
        }
        // Releasing and creating again sends an index that already had an extra record through
        // reuse, so a record left over from its first use would show up as a live block.
        local.releaseMaterial(local.getMaterial(3));
        local.createMaterial(descriptor, index);
        // The actors are declared after the scene and so are destroyed before it. The pair flags
        // set below are never cleared by the test, so their storage has to go with the
        // destructors.
        ActorCore actorA(&local, true, 0);
        ActorCore actorB(&local, true, 0);
        local.setPairFlags(&actorA, &actorB, 5);
        local.setGroupPairFlags(1, 2, 3);
    }
    EXPECT_EQ(allocator.liveBlocks(), before);
}

TEST_F(SceneRegistriesTest, AThousandScenesWithBodiesShapesJointsEffectorsAndMaterialsLeaveNoBlockBehind) {
    const size_t before = allocator.liveBlocks();
    for (int round = 0; round < 1000; ++round) {
        SceneCore local(kTestContext, 0);
        RigidBodyCore* bodies[3];
        for (RigidBodyCore*& created : bodies) {
            created = local.createBody(awakeDescriptor());
            ASSERT_NE(created, nullptr);
        }
        // One body goes back to the pool by hand; the other two are left for the scene's
        // destruction.
        local.destroyBody(bodies[1]);
        JointCore joint(bodies[0], bodies[2]);
        local.addJoint(&joint);
        EffectorBase* effector = local.createEffector();
        MaterialExtra extra{{1.0f, 2.0f, 3.0f}};
        MaterialCoreDescriptor descriptor;
        descriptor.extra = &extra;
        uint16_t index = 0;
        for (int i = 0; i < 4; ++i) {
            local.createMaterial(descriptor, index);
        }
        local.releaseMaterial(local.getMaterial(2));
        local.setPairFlags(bodies[0], bodies[2], 1);
        local.configurePruning(nullptr, 1, 6, 0, 0);
        ShapeCreationRecord record;
        record.kind = kShapeSphere;
        record.radius = 1.0f;
        auto* still = static_cast<ShapeCore*>(local.createShape(record));
        record.kind = kShapeBox;
        record.body = bodies[0];
        record.halfExtents.set(1.0f, 1.0f, 1.0f);
        auto* moving = static_cast<ShapeCore*>(local.createShape(record));
        ASSERT_NE(still, nullptr);
        ASSERT_NE(moving, nullptr);
        EXPECT_EQ(local.getShapeCount(), 2u);
        // The owner has to be fetched now, because the loop below destroys the shape that knows
        // it.
        ActorCore* stillOwner = still->getOwner();
        // Each shape is taken out of the scene, then off its owner, then released, and only then
        // destroyed. The destructor is called explicitly and the memory goes to physicsFree, so
        // plain delete must not be used on these objects.
        for (ShapeCore* shape : {still, moving}) {
            local.unregisterShape(shape);
            shape->getOwner()->detachShape(shape);
            local.releaseShape(shape);
            shape->~ShapeCore();
            physicsFree(shape);
        }
        // The shape made without a body has an owner of its own, which the test must free. The
        // other shape belongs to bodies[0], which the scene destroys.
        stillOwner->~ActorCore();
        physicsFree(stillOwner);
        local.removeJoint(&joint);
        // Removal only unlists the effector; destroying and freeing it stays with the caller.
        local.removeEffector(effector);
        effector->~EffectorBase();
        physicsFree(effector);
    }
    EXPECT_EQ(allocator.liveBlocks(), before);
}

TEST_F(SceneRegistriesTest, BodiesComeFromThePoolAndTheSceneDestroysTheOnesLeftInIt) {
    RigidBodyCore* first = scene->createBody(awakeDescriptor());
    RigidBodyCore* second = scene->createBody(awakeDescriptor());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The second body lies exactly one body size after the first, so both come from the same pool
    // block.
    EXPECT_EQ(reinterpret_cast<char*>(second) - reinterpret_cast<char*>(first),
              static_cast<ptrdiff_t>(sizeof(RigidBodyCore)));
    EXPECT_EQ(scene->bodyPool->blockCount(), 1u);
    scene->destroyBody(second);
    // The slot just freed is the next one handed out.
    EXPECT_EQ(scene->createBody(awakeDescriptor()), second);
}

// ---- joints and effectors ----

class SceneJointTest : public SceneRegistriesTest {
protected:
    void SetUp() override {
        SceneRegistriesTest::SetUp();
        body = makeBody(awakeDescriptor());
    }
    RigidBodyCore* body = nullptr;
};

TEST_F(SceneJointTest, AddingAJointTwiceIsRefusedAndRemovingItUndoesEveryList) {
    JointCore joint(body, nullptr);
    scene->addJoint(&joint);
    scene->addJoint(&joint);
    // The refusal must come before any list is touched: the count and newJoints both stay at 1.
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidOperation), 1u);
    EXPECT_EQ(scene->getJointCount(), 1u);
    EXPECT_EQ(scene->newJoints.size(), 1u);
    EXPECT_EQ(joint.scene, scene.get());
    // The scene's addition made the first body list the joint.
    ASSERT_EQ(body->joints.size(), 1u);

    scene->removeJoint(&joint);
    EXPECT_EQ(scene->getJointCount(), 0u);
    EXPECT_EQ(scene->jointListHead, nullptr);
    EXPECT_EQ(scene->newJoints.size(), 0u);
    EXPECT_EQ(body->joints.size(), 0u);
    EXPECT_EQ(joint.scene, nullptr);
}

TEST_F(SceneJointTest, RemovingARegisteredJointThatIsNotListedChangesNothing) {
    JointCore listed(body, nullptr);
    JointCore stray(body, nullptr);
    scene->addJoint(&listed);
    // Gives the body an entry for the stray joint too, so a removal that cleaned up the body
    // before searching the scene's list would be noticed.
    body->rememberJoint(&stray);
    stray.state |= kJointStateRegistered; // registered elsewhere
    // Repeated because each call that trusted the registered state without finding the joint would
    // lower the count once more.
    for (int i = 0; i < 3; ++i) {
        scene->removeJoint(&stray);
    }
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidOperation), 3u);
    EXPECT_EQ(scene->getJointCount(), listLength(scene->jointListHead));
    EXPECT_EQ(scene->getJointCount(), 1u);
    EXPECT_EQ(body->joints.size(), 2u);
    EXPECT_EQ(scene->newJoints.size(), 1u);
}

TEST_F(SceneJointTest, AnUnregisteredJointLeavesThePendingListOrWarnsWhenItIsNotThere) {
    JointCore a(body, nullptr);
    JointCore b(nullptr, body);
    scene->pushPendingJoint(&a);
    scene->pushPendingJoint(&b);
    // The joint was never registered, so removal looks for it on the pending list and leaves the
    // scene's joint count alone. A second attempt gives only a warning, not the invalid operation
    // reported for a registered joint that is not listed.
    scene->removeJoint(&a);
    EXPECT_EQ(scene->pendingJointListHead, &b);
    EXPECT_EQ(b.next, nullptr);
    scene->removeJoint(&a);
    EXPECT_EQ(reportsWithCode(kPhysicsErrorWarning), 1u);
    EXPECT_EQ(scene->getJointCount(), 0u);
    // b leaves the list before it goes: the scene's destruction walks what is left on it.
    scene->removeJoint(&b);
    EXPECT_EQ(scene->pendingJointListHead, nullptr);
}

TEST_F(SceneJointTest, RemovingAnUnlistedEffectorLeavesTheCountEqualToTheList) {
    EffectorBase* first = scene->createEffector();
    ASSERT_NE(first, nullptr);
    EffectorBase* second = scene->createEffector();
    EffectorBase stray;
    for (int i = 0; i < 3; ++i) {
        scene->removeEffector(&stray);
    }
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidOperation), 3u);
    EXPECT_EQ(scene->effectorCount, 2u);
    EXPECT_EQ(listLength(scene->effectorListHead), 2u);
    scene->removeEffector(first);
    // Here the effector was listed once but no longer is; the count must stay at 1 for the one
    // that remains.
    scene->removeEffector(first);
    EXPECT_EQ(scene->effectorCount, 1u);
    EXPECT_EQ(scene->effectorListHead, second);
    scene->removeEffector(second);
    EXPECT_EQ(scene->effectorCount, 0u);
    for (EffectorBase* e : {first, second}) {
        e->~EffectorBase();
        physicsFree(e);
    }
}

// ---- work lists, the bounds queue and managed objects ----

TEST_F(SceneJointTest, ABoundsRequestOfEachKindKeepsTheShapeQueuedUntilBothAreCancelled) {
    ShapeCreationRecord record;
    record.body = body;
    SphereShape* shape = makeShape<SphereShape>(record, body, 1.0f);
    // True asks for an update every step and false for a single one. Both requests share one queue
    // entry, and each has its own state bit, so cancelling one keeps the shape queued for the
    // other.
    scene->queueBoundsUpdate(shape, true);
    scene->queueBoundsUpdate(shape, false);
    EXPECT_EQ(scene->pendingBoundsShapes.size(), 1u);
    scene->cancelBoundsUpdate(shape, true, false);
    EXPECT_EQ(scene->pendingBoundsShapes.size(), 1u);
    EXPECT_TRUE(shape->hasState(kShapeStateUpdateOnce));
    scene->cancelBoundsUpdate(shape, false, false);
    EXPECT_EQ(scene->pendingBoundsShapes.size(), 0u);
    EXPECT_FALSE(shape->hasState(kShapeStateBoundsQueued));
    scene->queueBoundsUpdate(shape, true);
    scene->queueBoundsUpdate(shape, false);
    // With the last argument true both requests are dropped at once, whatever the second argument
    // says.
    scene->cancelBoundsUpdate(shape, false, true);
    EXPECT_EQ(scene->pendingBoundsShapes.size(), 0u);
    EXPECT_FALSE(
        shape->hasState(kShapeStateBoundsQueued | kShapeStateUpdateOnce | kShapeStateUpdateEveryStep));
}

TEST_F(SceneJointTest, AReleasedBodyLeavesItsJointsAndEveryWorkList) {
    RigidBodyCore* other = makeBody(awakeDescriptor());
    // Bodies created awake are noted as waking; the lists start empty for what follows.
    scene->wakingActors.clear();
    scene->goingToSleepActors.clear();
    // The body is first in one joint and second in the other, so its release has to handle both
    // positions.
    JointCore first(body, other);
    JointCore second(other, body);
    scene->addJoint(&first);
    scene->addJoint(&second);
    scene->noteGoingToSleep(body);
    scene->noteWaking(other);
    // The body is noted for sleep twice and for waking once, so an entry left in either list would
    // show in the sizes below. Only the other body's waking note may survive.
    scene->noteGoingToSleep(body);
    scene->noteWaking(body);
    scene->queueBodyFlush(body);
    scene->releaseBody(body);
    EXPECT_EQ(body->joints.size(), 0u);
    EXPECT_EQ(other->joints.size(), 0u);
    // Both joints let go of both bodies and wait on the pending list.
    for (const JointCore* joint : {&first, &second}) {
        EXPECT_EQ(joint->bodies[0], nullptr);
        EXPECT_EQ(joint->bodies[1], nullptr);
        EXPECT_EQ(joint->getState(), kJointBroken);
        EXPECT_EQ(joint->interaction, nullptr);
    }
    EXPECT_EQ(scene->getJointCount(), 0u);
    EXPECT_EQ(scene->jointListHead, nullptr);
    EXPECT_EQ(scene->newJoints.size(), 0u);
    EXPECT_EQ(scene->goingToSleepActors.size(), 0u);
    ASSERT_EQ(scene->wakingActors.size(), 1u);
    EXPECT_EQ(scene->wakingActors.at(0), static_cast<ActorCore*>(other));
    for (uint32_t i = 0; i < scene->changedBodies.size(); ++i) {
        EXPECT_NE(scene->changedBodies.at(i), body);
    }
    EXPECT_FALSE(body->hasStateFlag(kBodyStateInChangedList));
    // False means nothing was queued, so the release has already removed the flush request. The
    // same call on the other body returns true, which shows the result can tell the two apart.
    EXPECT_FALSE(scene->unqueueBodyFlush(body));
    scene->queueBodyFlush(other);
    EXPECT_TRUE(scene->unqueueBodyFlush(other));
    int pair = 0;
    scene->queuePairFinish(&pair);
    // Queuing the same address twice still allows only one successful removal. The object queue is
    // separate and never held it.
    scene->queuePairFinish(&pair);
    EXPECT_TRUE(scene->unqueuePairFinish(&pair));
    EXPECT_FALSE(scene->unqueuePairFinish(&pair));
    EXPECT_FALSE(scene->unqueueObjectFinish(&pair));
}

TEST_F(SceneRegistriesTest, TheManagedObjectTableComesWithTheFirstObjectAndGoesWithTheLast) {
    const size_t blocks = allocator.liveBlocks();
    const ManagedObjectDescriptor descriptor = countingManagedObjectDescriptor();
    ManagedObjectDescriptor refused = descriptor;
    refused.flags = kManagedObjectDescriptorRefused;
    EXPECT_EQ(scene->registerManagedObject(refused), nullptr);
    EXPECT_EQ(scene->optionalManager, nullptr);
    ManagedObjectDescriptor failing = descriptor;
    // The user descriptor makes this creation fail, and a table must not stay behind for an object
    // that was never registered.
    failing.userDescriptor = &failing;
    EXPECT_EQ(scene->registerManagedObject(failing), nullptr);
    EXPECT_EQ(scene->optionalManager, nullptr);
    EXPECT_EQ(allocator.liveBlocks(), blocks);

    ManagedObject* a = scene->registerManagedObject(descriptor);
    ManagedObject* b = scene->registerManagedObject(descriptor);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(scene->getManagedObjectCount(), 2u);
    scene->unregisterManagedObject(a);
    EXPECT_NE(scene->optionalManager, nullptr);
    scene->unregisterManagedObject(b);
    EXPECT_EQ(scene->optionalManager, nullptr);
    EXPECT_EQ(scene->getManagedObjectCount(), 0u);
    EXPECT_EQ(allocator.liveBlocks(), blocks);
    // A scene that goes with objects in its table deletes them.
    {
        SceneCore local(kTestContext, 0);
        // The object is deliberately left registered, so only the scene's destructor can free it
        // and its table.
        ASSERT_NE(local.registerManagedObject(descriptor), nullptr);
    }
    EXPECT_EQ(allocator.liveBlocks(), blocks);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
