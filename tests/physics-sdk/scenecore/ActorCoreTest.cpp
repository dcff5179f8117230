// The actor core record: a new actor's collision group, kind and ids, the world sphere without shapes and
// around two shapes, world bounds as the union of the shapes', attached and detached shapes keeping the
// shape and geometry arrays paired, the setters' pair refreshes (which pairs each marks and with which
// reason, dominance also refiltering joint pairs, self-refresh instead of refiltering), invalidated
// shapes, and release giving the groups back.
#include "GeometryTestScene.h"

#include <gtest/gtest.h>

namespace vireo::physicssdk::geometrytest {

namespace {

// Counts calls to the protected refreshSelf hook instead of doing any refresh, so a test can tell
// the self-refresh path from pair marking.
class SelfRefreshingActor final : public ActorCore {
public:
    using ActorCore::ActorCore;
    int refreshes = 0;

protected:
    void refreshSelf() override { ++refreshes; }
};

} // namespace

class ActorCoreTest : public GeometryTestScene {
protected:
    // Pairs of each kind, 0 to 4, listed on the actor; pair 5 is a contact pair with another actor.
    void listPairs(ActorCore& actor, ActorCore& other) {
        // The kind doubles as the index, so pairs[kPairKindJoint] is the joint pair in the tests
        // below. The second actor is not set here, which keeps these pairs from naming the other
        // actor.
        for (uint32_t kind = 0; kind <= kPairKindJoint; ++kind) {
            pairs[kind].kind = kind;
            pairs[kind].actors[0] = &actor;
            actor.pairs.pushBack(&pairs[kind]);
        }
        // Entry 5 repeats a contact kind but names both actors. It is listed on the first actor
        // alone; the other actor's own list stays untouched.
        pairs[5].kind = kPairKindContactConstraint;
        pairs[5].actors[0] = &actor;
        pairs[5].actors[1] = &other;
        actor.pairs.pushBack(&pairs[5]);
    }
    void clearMarks() {
        for (PairInteraction& pair : pairs) {
            pair.refreshReasons = 0;
            pair.markCount = 0;
        }
    }
    // The actors hold raw pointers to these entries. Fixture members outlive the actors declared
    // in a test body, so the pointers stay valid until those actors are destroyed.
    PairInteraction pairs[6];
};

TEST_F(ActorCoreTest, ANewActorHasCollisionGroupMinusOneAndKindNine) {
    ActorCore first(scene.get(), true, 77);
    ActorCore second(scene.get(), true, 0);
    EXPECT_EQ(first.collisionGroup, -1);
    EXPECT_EQ(first.getKind(), kActorKind);
    // Pins the number itself, so renumbering the constant fails here even though the check above
    // would still pass.
    EXPECT_EQ(kActorKind, 9u);
    EXPECT_EQ(first.creationValue, 77u);
    EXPECT_EQ(first.sceneCopy, scene.get());
    EXPECT_EQ(first.getBody(), nullptr);
    // Both actors are alive at once, so neither id nor group can have been handed back and reused
    // between the two constructions.
    EXPECT_NE(first.actorId, second.actorId);
    EXPECT_NE(first.broadPhaseGroup, second.broadPhaseGroup);
    EXPECT_EQ(first.getShapeCount(), 0u);
}

TEST_F(ActorCoreTest, AnActorWithoutShapesHasAUnitSphereAtTheOrigin) {
    ActorCore actor(scene.get(), true, 0);
    // Filled with nines so that a call leaving the output untouched fails every check.
    Vector4 sphere{9.0f, 9.0f, 9.0f, 9.0f};
    actor.getWorldSphere(sphere);
    EXPECT_EQ(sphere.x, 0.0f);
    EXPECT_EQ(sphere.y, 0.0f);
    EXPECT_EQ(sphere.z, 0.0f);
    EXPECT_EQ(sphere.w, 1.0f);
}

TEST_F(ActorCoreTest, WorldBoundsAndSphereCoverEveryShape) {
    ActorCore actor(scene.get(), true, 0);
    ShapeCreationRecord record;
    // Radius 1 around (-4, 0, 0) spans x -5 to -3 and y and z -1 to 1, which gives the union its
    // lowest x and both z limits.
    record.localPosition.set(-4.0f, 0.0f, 0.0f);
    makeShape<SphereShape>(record, &actor, 1.0f);
    // Half extents (1, 2, 0.5) around (4, 1, 0) span x 3 to 5, y -1 to 3 and z -0.5 to 0.5. The
    // box sets the highest x and y, and the lowest y is shared with the sphere.
    record.localPosition.set(4.0f, 1.0f, 0.0f);
    makeShape<BoxShape>(record, &actor, Vector3{1.0f, 2.0f, 0.5f});
    MinMaxBox bounds;
    actor.getWorldBounds(bounds);
    EXPECT_EQ(bounds.minimum.x, -5.0f);
    EXPECT_EQ(bounds.maximum.x, 5.0f);
    EXPECT_EQ(bounds.minimum.y, -1.0f);
    EXPECT_EQ(bounds.maximum.y, 3.0f);
    EXPECT_EQ(bounds.minimum.z, -1.0f);
    EXPECT_EQ(bounds.maximum.z, 1.0f);
    Vector4 sphere;
    actor.getWorldSphere(sphere);
    // Every corner of both shapes' bounds lies inside the merged sphere.
    for (const ShapeCore* shape : {static_cast<ShapeCore*>(shapes[0].get()), shapes[1].get()}) {
        MinMaxBox box;
        const_cast<ShapeCore*>(shape)->getWorldBounds(box);
        // Each bit of the index picks the maximum on one axis: corner 5 (binary 101) is maximum x,
        // minimum y, maximum z.
        for (int corner = 0; corner < 8; ++corner) {
            const double x = (corner & 1) ? box.maximum.x : box.minimum.x;
            const double y = (corner & 2) ? box.maximum.y : box.minimum.y;
            const double z = (corner & 4) ? box.maximum.z : box.minimum.z;
            const double distance =
                std::sqrt((x - sphere.x) * (x - sphere.x) + (y - sphere.y) * (y - sphere.y) +
                          (z - sphere.z) * (z - sphere.z));
            // w is the radius. The relative slack absorbs float rounding in the merged sphere,
            // since a corner may lie right on its surface.
            EXPECT_LE(distance, sphere.w * (1 + 1e-6));
        }
    }
}

TEST_F(ActorCoreTest, DetachingAShapeKeepsShapesAndGeometriesPaired) {
    ActorCore actor(scene.get(), true, 0);
    ShapeCreationRecord record;
    SphereShape* a = makeShape<SphereShape>(record, &actor, 1.0f);
    BoxShape* b = makeShape<BoxShape>(record, &actor, Vector3{1.0f, 1.0f, 1.0f});
    CapsuleShape* c = makeShape<CapsuleShape>(record, &actor, 0.5f, 2.0f);
    ASSERT_EQ(actor.getShapeCount(), 3u);
    // Removes the first entry, the case where the remaining ones have to move in both arrays.
    actor.detachShape(a);
    ASSERT_EQ(actor.getShapeCount(), 2u);
    ASSERT_EQ(actor.shapes.size(), 2u);
    ASSERT_EQ(actor.shapeGeometries.size(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        const auto* shape = static_cast<ShapeCore*>(actor.shapes.at(i));
        // Either order is accepted after the removal; what must hold is that one index reaches a
        // shape and that same shape's geometry.
        EXPECT_TRUE(shape == b || shape == c);
        EXPECT_EQ(actor.shapeGeometries.at(i), shape->getGeometry());
    }
    // A shape already in the broad phase (with a low-level handle) is not counted again.
    a->lowLevelShape = 0x500001;
    actor.attachShape(a);
    EXPECT_EQ(actor.getShapeCount(), 2u);
}

// One row per setter. The reason is compared for equality with the pair's whole value, so an extra
// reason fails as well as a missing one.
struct ActorSetterCase {
    const char* name;
    void (*apply)(ActorCore& actor);
    uint32_t reason;
    bool marksJointPairs;
};

class ActorSetterTest : public ActorCoreTest, public testing::WithParamInterface<ActorSetterCase> {};

TEST_P(ActorSetterTest, EachSetterRefiltersTheContactPairsWithItsReason) {
    ActorCore actor(scene.get(), true, 0);
    ActorCore other(scene.get(), true, 0);
    listPairs(actor, other);
    GetParam().apply(actor);
    for (uint32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const bool joint = pairs[i].kind == kPairKindJoint;
        const bool marked = !joint || GetParam().marksJointPairs;
        // An exact count of one also catches a setter that marks the same pair twice. Pair 5 is
        // expected to be marked like the others, so setters reach pairs whoever the second actor
        // is.
        EXPECT_EQ(pairs[i].markCount, marked ? 1u : 0u);
        EXPECT_EQ(pairs[i].refreshReasons, marked ? GetParam().reason : 0u);
    }
}

// The row name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Setters, ActorSetterTest,
    testing::Values(ActorSetterCase{"flags", [](ActorCore& a) { a.setActorFlags(0x4); }, 19, false},
                    ActorSetterCase{"collisionGroup", [](ActorCore& a) { a.setCollisionGroup(3); }, 19,
                                    false},
                    ActorSetterCase{"dominance", [](ActorCore& a) { a.setDominanceGroup(2); }, 64, true},
                    ActorSetterCase{"groupMask", [](ActorCore& a) { a.setGroupMask(0xF0); }, 2, false}),
    [](const testing::TestParamInfo<ActorSetterCase>& info) { return std::string(info.param.name); });

TEST_F(ActorCoreTest, MarkingWithAnotherActorReachesOnlyItsPairs) {
    ActorCore actor(scene.get(), true, 0);
    ActorCore other(scene.get(), true, 0);
    listPairs(actor, other);
    // Pairs 0 to 4 do not name the other actor, so they must stay unmarked whichever kinds the
    // predicate accepts.
    actor.markPairs(kRefreshActorFilter, &other, isContactPair);
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(pairs[i].markCount, i == 5 ? 1u : 0u);
    }
}

TEST_F(ActorCoreTest, TheSelfRefreshFlagRefreshesTheActorInsteadOfItsPairs) {
    SelfRefreshingActor actor(scene.get(), true, 0);
    ActorCore other(scene.get(), true, 0);
    listPairs(actor, other);
    // The call that turns the flag on must already take the self-refresh path, so the new flags
    // decide, not the previous ones.
    actor.setActorFlags(kActorFlagSelfRefresh);
    EXPECT_EQ(actor.refreshes, 1);
    EXPECT_EQ(actor.actorFlags, kActorFlagSelfRefresh);
    for (const PairInteraction& pair : pairs) {
        EXPECT_EQ(pair.markCount, 0u);
    }
}

TEST_F(ActorCoreTest, InvalidatingShapesMarksEachShapeAndRefiltersOncePerShape) {
    ActorCore actor(scene.get(), true, 0);
    ActorCore other(scene.get(), true, 0);
    listPairs(actor, other);
    ShapeCreationRecord record;
    // The pairs are listed before the shapes are attached and the marks are not cleared in
    // between, so a mark made by attaching would push the count below past two.
    SphereShape* a = makeShape<SphereShape>(record, &actor, 1.0f);
    SphereShape* b = makeShape<SphereShape>(record, &actor, 2.0f);
    actor.invalidateShapes();
    EXPECT_TRUE(a->hasState(kShapeStateInvalidated));
    EXPECT_TRUE(b->hasState(kShapeStateInvalidated));
    EXPECT_EQ(pairs[0].markCount, 2u);
    // Two marks with one reason leave that reason unchanged: reasons combine, they do not add up.
    EXPECT_EQ(pairs[0].refreshReasons, kRefreshShapeFilter);
    EXPECT_EQ(pairs[kPairKindJoint].markCount, 0u);
}

TEST_F(ActorCoreTest, ReleaseGivesTheGroupBackAndQueuesTheActor) {
    auto actor = std::make_unique<ActorCore>(scene.get(), true, 0);
    // Group and id are copied now because the actor is destroyed before the last check.
    const uint32_t group = actor->broadPhaseGroup;
    const uint32_t id = actor->actorId;
    actor->release();
    EXPECT_EQ(scene->releasedActors.size(), 1u);
    EXPECT_EQ(scene->releasedActors.at(0), actor.get());
    // The group is expected back right after release, while the actor object still exists.
    EXPECT_EQ(scene->broadPhaseClient.allocateGroupId(), group);
    // Release queues the actor without deleting it, so the test still owns it. The id is checked
    // after this destruction, unlike the group.
    actor.reset();
    EXPECT_EQ(scene->actorIds.take(), id);
}

} // namespace vireo::physicssdk::geometrytest
