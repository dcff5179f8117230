// The collider base through the box and sphere kinds: a static actor of its own without a body, the
// shape on the body of its entity or of an ancestor (local pose, mass updates), trigger and segment shapes
// that leave the mass alone, the enabled switch, the collision-detection modes' flags and swept meshes,
// the trigger flags under both forms of the manager's setting, the material index, layer changes, moves
// between bodies when a body comes or goes, bounds, ray tests and what a destroyed collider leaves behind (no
// actor or shape of the SDK that names it).

#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics/PhysicsHit.h"
#include "physics/PhysicsTestWorld.h"
#include "support/ReportCapture.h"
#include "world/components/ObjectDestruction.h"

#include <cmath>
#include <limits>

namespace vireo {
namespace {

using physicssdk::PhysicsActor;
using physicssdk::PhysicsShape;
using physicssdk::SdkScene;

// Checks colliders by what they leave in the live SDK scene: a test builds entities and components
// with the fixture's helpers, changes one thing, then reads back the shape, the actor that holds
// it and the scene's counts. Several tests compare absolute actor or hull mesh counts, so they
// need a scene and SDK that start empty of both. The fixture's small helpers turn SDK values into
// engine ones and search the scene for an object's address; the parameterized fixture reuses them
// for the body's collision-detection modes.
constexpr float kColliderTolerance = 1e-5f;

class ColliderTest : public PhysicsTestWorld {
protected:
    // The cast down to the SDK's own scene class gives access to the actor list. It is unchecked
    // and the result is dereferenced, so a main scene must exist when this is called.
    static SdkScene& mainScene() { return *static_cast<SdkScene*>(getMainPhysicsScene()); }
    // Whether any actor of the main scene, or any shape on one, names the object as its user data.
    static bool sceneNames(const void* object) {
        // Only addresses are compared and the object itself is not read, so the search can be
        // asked about a collider that has just been destroyed.
        SdkScene& scene = mainScene();
        for (uint32_t i = 0; i < scene.getActorCount(); ++i) {
            PhysicsActor* actor = scene.getActor(i);
            if (actor->userData == object) {
                return true;
            }
            // Shapes are searched even when their actor names something else: a collider is the
            // user data of its shape, while its own static actor carries null.
            for (uint32_t j = 0; j < actor->getShapeCount(); ++j) {
                if (actor->getShapes()[j]->userData == object) {
                    return true;
                }
            }
        }
        return false;
    }
    static void expectNear(const Vector3& actual, const Vector3& expected,
                           float tolerance = kColliderTolerance) {
        // The tolerance holds for each axis by itself, not for the distance between the points.
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
        EXPECT_NEAR(actual.z, expected.z, tolerance);
    }
    // The position is relative to the actor that holds the shape, so for a shape on a body it is
    // the offset in the body's turned frame.
    static Vector3 localPosition(const PhysicsShape& shape) {
        physicssdk::Vector3 out;
        shape.getLocalPosition(out);
        return {out.x, out.y, out.z};
    }
};

TEST_F(ColliderTest, AColliderWithoutABodyHasAStaticActorOfItsOwnThatGoesWithIt) {
    Entity* entity = makeEntity({1.0f, 2.0f, 3.0f});
    auto* box = add<BoxCollider>(entity);
    PhysicsShape* shape = box->getLiveShape();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->userData, box);
    // The actor's null user data marks it as belonging to no body; the collider is found through
    // the shape alone.
    EXPECT_EQ(shape->getActor()->userData, nullptr);
    EXPECT_FALSE(shape->getActor()->isDynamic());
    EXPECT_EQ(box->getOwningRigidBody(), nullptr);
    EXPECT_EQ(mainScene().getActorCount(), 1u);
    physicssdk::Vector3 position;
    shape->getWorldPosition(position);
    expectNear({position.x, position.y, position.z}, {1.0f, 2.0f, 3.0f});
    destroyObjectImmediately(box, false);
    // The collider's destruction must take the actor as well as the shape, so the count goes from
    // 1 back to 0.
    EXPECT_EQ(mainScene().getActorCount(), 0u);
}

TEST_F(ColliderTest, ADestroyedColliderLeavesNoActorOrShapeThatNamesIt) {
    Entity* parent = makeEntity();
    auto* body = add<RigidBody>(parent);
    Entity* child = makeEntity({0.0f, 1.0f, 0.0f}, parent);
    // The first three land on the parent's body, two of them from the child entity; the segment
    // sits on an unrelated entity and so gets a static actor of its own.
    Collider* colliders[] = {add<BoxCollider>(parent), add<SphereCollider>(child),
                             add<CapsuleCollider>(child), add<SegmentCollider>(makeEntity())};
    for (Collider* collider : colliders) {
        ASSERT_NE(collider->getLiveShape(), nullptr);
        // Finding each collider beforehand gives the later negative checks their meaning: the
        // search is known to see it.
        ASSERT_TRUE(sceneNames(collider));
    }
    EXPECT_EQ(body->getActor()->getShapeCount(), 3u);
    for (Collider* collider : colliders) {
        destroyObjectImmediately(collider, false);
        EXPECT_FALSE(sceneNames(collider));
    }
    EXPECT_EQ(body->getActor()->getShapeCount(), 0u);
    // The actor that remains is the body's, now without shapes; the segment's static actor went
    // with its collider.
    EXPECT_EQ(mainScene().getActorCount(), 1u);
}

TEST_F(ColliderTest, AColliderBelowABodyIsPlacedRelativeToItAndMovingItUpdatesTheMass) {
    Entity* parent = makeEntity({1.0f, 0.0f, 0.0f});
    // A quaternion takes half the angle: 0.25 pi is half of a pi/2 turn, so y and w both come to
    // about 0.7071.
    const float h = 0.25f * 3.14159265358979f; // a quarter turn about y
    // The parent is turned before the child exists. A turn made afterwards would swing the child
    // around the parent and spoil the world positions used below.
    transformOf(parent)->setWorldRotation({0.0f, std::sin(h), 0.0f, std::cos(h)});
    auto* body = add<RigidBody>(parent);
    Entity* child = makeEntity({3.0f, 0.0f, 0.0f}, parent);
    auto* box = add<BoxCollider>(child);
    ASSERT_EQ(box->getOwningRigidBody(), body);
    // The child sits 2 along world x from the body; the inverse of the body's quarter turn about y carries
    // (2, 0, 0) to (0, 0, 2).
    expectNear(localPosition(*box->getLiveShape()), {0.0f, 0.0f, 2.0f});
    // The box is the body's only shape, so the body's centre of mass coincides with the box's
    // centre in the body's frame.
    expectNear(body->getCentreOfMass(), {0.0f, 0.0f, 2.0f});
    transformOf(child)->setWorldPosition({5.0f, 0.0f, 0.0f});
    // World x 5 less the body's 1 leaves 4, which the inverse quarter turn again puts on z.
    expectNear(localPosition(*box->getLiveShape()), {0.0f, 0.0f, 4.0f});
    expectNear(body->getCentreOfMass(), {0.0f, 0.0f, 4.0f});
}

TEST_F(ColliderTest, TriggerAndSegmentShapesLeaveTheBodysMassAlone) {
    Entity* entity = makeEntity();
    auto* body = add<RigidBody>(entity);
    body->setMass(2.0f);
    // Three different values that no shape here would produce, so a recomputation of the mass
    // properties would show at once.
    body->setPrincipalInertia({5.0f, 6.0f, 7.0f});
    body->setCentreOfMass({0.5f, 0.0f, 0.0f});
    auto* trigger = static_cast<BoxCollider*>(
        produceObject(BoxCollider::kClassId, 0, kMemLabelObject, kCreateRegistered));
    trigger->reset();
    // The mode is written to the field before the component is attached, because attaching builds
    // the shape. Added as a solid box first, it would already have replaced the inertia and centre
    // set above.
    trigger->triggerMode = 1;
    entity->attachComponent(trigger);
    ASSERT_EQ(trigger->getOwningRigidBody(), body);
    add<SegmentCollider>(makeEntity({0.0f, 0.0f, 0.0f}, entity));
    // Both shapes really are on the actor, so the unchanged values below are not due to a shape
    // that was left off.
    EXPECT_EQ(body->getActor()->getShapeCount(), 2u);
    expectNear(body->getPrincipalInertia(), {5.0f, 6.0f, 7.0f});
    expectNear(body->getCentreOfMass(), {0.5f, 0.0f, 0.0f});
    // A solid shape spreads the current mass over the shapes.
    auto* solid = add<SphereCollider>(makeEntity({0.0f, 0.0f, 0.0f}, entity));
    ASSERT_EQ(solid->getOwningRigidBody(), body);
    EXPECT_NEAR(body->getMass(), 2.0f, kColliderTolerance);
    // With the mass of 2 and the sphere's radius of 0.5 this is 0.4 * 2 * 0.25 = 0.2 about each
    // axis. The sphere sits at the body's origin, so no offset adds to it.
    const float sphere = 0.4f * 2.0f * 0.5f * 0.5f; // 2/5 m r^2
    expectNear(body->getPrincipalInertia(), {sphere, sphere, sphere});
    // The centre set by hand at x 0.5 is replaced as well: it returns to the sphere's centre.
    expectNear(body->getCentreOfMass(), {0.0f, 0.0f, 0.0f});
}

TEST_F(ColliderTest, SettingTheEnabledSwitchToItsValueKeepsTheShapeAndAChangeRemovesItFirst) {
    Entity* entity = makeEntity();
    auto* sphere = add<SphereCollider>(entity);
    PhysicsShape* shape = sphere->getLiveShape();
    ASSERT_NE(shape, nullptr);
    sphere->setEnabled(true);
    // The same pointer shows that setting the value already held does not rebuild the shape.
    EXPECT_EQ(sphere->getLiveShape(), shape);
    EXPECT_EQ(mainScene().getActorCount(), 1u);
    sphere->setEnabled(false);
    EXPECT_EQ(sphere->getLiveShape(), nullptr);
    // Disabling takes away the static actor too, not just the shape on it.
    EXPECT_EQ(mainScene().getActorCount(), 0u);
    EXPECT_EQ(sphere->getShape(), nullptr);
    sphere->setEnabled(true);
    // Just the presence of a shape is checked: a new one may well be given the old one's address,
    // so comparing pointers would prove nothing.
    EXPECT_NE(sphere->getLiveShape(), nullptr);
    EXPECT_EQ(mainScene().getActorCount(), 1u);
}

TEST_F(ColliderTest, AnInactiveEntityHasNoShapeUntilItIsActivated) {
    // The last argument creates the entity inactive, so the collider is attached without a shape
    // being built.
    Entity* entity = makeEntity({0.0f, 0.0f, 0.0f}, nullptr, false);
    auto* box = add<BoxCollider>(entity);
    EXPECT_EQ(box->getLiveShape(), nullptr);
    EXPECT_EQ(box->getShape(), nullptr);
    entity->activate();
    EXPECT_NE(box->getLiveShape(), nullptr);
    entity->deactivate(kDeactivateLeftHierarchy);
    EXPECT_EQ(box->getLiveShape(), nullptr);
    // Leaving the hierarchy must not leave an empty static actor behind.
    EXPECT_EQ(mainScene().getActorCount(), 0u);
}

// Each collision-detection mode of the body: the flag and the swept mesh its new shapes get.
struct SweptModeCase {
    int32_t mode;
    // The flag and the mesh are separate expectations, since the continuous mode gives a mesh
    // without the flag.
    bool sweptDynamicFlag;
    bool sweptMesh;
};

// Adds the mode parameter to the collider fixture, so each mode runs as a test of its own.
class ColliderSweptModeTest : public ColliderTest, public testing::WithParamInterface<SweptModeCase> {};

TEST_P(ColliderSweptModeTest, TheBodysModeGivesItsShapesTheirFlagAndMesh) {
    const SweptModeCase& expected = GetParam();
    Entity* entity = makeEntity();
    auto* body = add<RigidBody>(entity);
    // The mode is set before the colliders are added, so their shapes must pick it up from the
    // body as they are built.
    body->setSweptCollisionMode(expected.mode);
    Collider* colliders[] = {add<BoxCollider>(entity), add<SphereCollider>(entity),
                             add<CapsuleCollider>(entity)};
    for (Collider* collider : colliders) {
        PhysicsShape* shape = collider->getLiveShape();
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->readFlag(kShapeFlagSweptDynamic) != 0, expected.sweptDynamicFlag);
        EXPECT_EQ(shape->getSweptMesh() != nullptr, expected.sweptMesh);
    }
    // Back to discrete: every shape is built again without either.
    body->setSweptCollisionMode(kSweptCollisionDiscrete);
    for (Collider* collider : colliders) {
        // The shape is fetched again here because the mode change replaced it; a pointer kept from
        // the first loop would be stale.
        EXPECT_EQ(collider->getLiveShape()->readFlag(kShapeFlagSweptDynamic), 0u);
        EXPECT_EQ(collider->getLiveShape()->getSweptMesh(), nullptr);
    }
    // The count covers the whole SDK, so 0 means that the replaced shapes also gave back their
    // swept meshes.
    EXPECT_EQ(getEnginePhysicsSdk()->getHullMeshCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, ColliderSweptModeTest,
                         testing::Values(SweptModeCase{kSweptCollisionDiscrete, false, false},
                                         SweptModeCase{kSweptCollisionContinuous, false, true},
                                         SweptModeCase{kSweptCollisionContinuousDynamic, true, true}));

TEST_F(ColliderTest, ResizingAShapeOfAContinuousBodyReplacesItsSweptMesh) {
    Entity* entity = makeEntity();
    auto* body = add<RigidBody>(entity);
    body->setSweptCollisionMode(kSweptCollisionContinuous);
    auto* box = add<BoxCollider>(entity);
    physicssdk::PhysicsHullMesh* first = box->getLiveShape()->getSweptMesh();
    // The first mesh is only checked for presence and not compared with its successor, whose
    // address could turn out the same.
    ASSERT_NE(first, nullptr);
    box->setSize({2.0f, 2.0f, 2.0f});
    EXPECT_NE(box->getLiveShape()->getSweptMesh(), nullptr);
    // Exactly one mesh after the resize: a count of 2 would mean that the old mesh outlived the
    // shape it was made for.
    EXPECT_EQ(getEnginePhysicsSdk()->getHullMeshCount(), 1u);
    destroyObjectImmediately(box, false);
    EXPECT_EQ(getEnginePhysicsSdk()->getHullMeshCount(), 0u);
}

TEST_F(ColliderTest, TriggerShapesCarryTheTriggerFlagsOnly) {
    Entity* entity = makeEntity();
    auto* box = add<BoxCollider>(entity);
    box->setTriggerMode(true);
    // Comparing with the full mask requires every trigger bit to be set, where a test for non-zero
    // would accept some of them.
    EXPECT_EQ(box->getLiveShape()->readFlag(physicssdk::kShapeTriggerBits), physicssdk::kShapeTriggerBits);
    EXPECT_EQ(box->getLiveShape()->readFlag(kShapeFlagTriggerExtra), 0u);
    // The setter may change flags on a live shape, so a rebuild checks that the stored mode gives
    // the same flags to a new one.
    box->rebuildShape();
    EXPECT_EQ(box->getLiveShape()->readFlag(physicssdk::kShapeTriggerBits), physicssdk::kShapeTriggerBits);
    EXPECT_EQ(box->getLiveShape()->readFlag(kShapeFlagTriggerExtra), 0u);
    box->setTriggerMode(false);
    EXPECT_EQ(box->getLiveShape()->readFlag(physicssdk::kShapeTriggerBits), 0u);
}

TEST_F(ColliderTest, WithTriggersWithoutFlag64OffTriggerShapesAlsoCarryTheExtraFlag) {
    // Changed before the collider exists, because the setting is read when a shape gets its
    // trigger flags.
    manager->triggersWithoutFlag64 = 0;
    Entity* entity = makeEntity();
    auto* trigger = static_cast<SphereCollider*>(
        produceObject(SphereCollider::kClassId, 0, kMemLabelObject, kCreateRegistered));
    trigger->reset();
    // Attached as a trigger already, the collider takes its flags while the shape is built; the
    // setter calls further down cover the change on an existing collider.
    trigger->triggerMode = 1;
    entity->attachComponent(trigger);
    EXPECT_EQ(trigger->getLiveShape()->readFlag(physicssdk::kShapeTriggerBits),
              physicssdk::kShapeTriggerBits);
    EXPECT_EQ(trigger->getLiveShape()->readFlag(kShapeFlagTriggerExtra), kShapeFlagTriggerExtra);
    trigger->setTriggerMode(false);
    EXPECT_EQ(trigger->getLiveShape()->readFlag(kShapeFlagTriggerExtra), 0u);
    trigger->setTriggerMode(true);
    EXPECT_EQ(trigger->getLiveShape()->readFlag(kShapeFlagTriggerExtra), kShapeFlagTriggerExtra);
}

TEST_F(ColliderTest, TheShapeTakesItsMaterialsSdkIndexAndTheDefaultWithout) {
    Entity* entity = makeEntity();
    auto* box = add<BoxCollider>(entity);
    EXPECT_EQ(box->getLiveShape()->getMaterialIndex(), kPhysicsDefaultMaterialIndex);
    PhysicsMaterial* material = makeMaterial("ice");
    ASSERT_GE(material->getSdkIndex(), 0);
    // If the new material had the default index, the checks below would pass without the material
    // having any effect.
    ASSERT_NE(material->getShapeMaterialIndex(), kPhysicsDefaultMaterialIndex);
    box->setMaterial(ObjectReference{material->getInstanceId()});
    EXPECT_EQ(box->getLiveShape()->getMaterialIndex(), material->getShapeMaterialIndex());
    // The index must also survive a rebuild, where it is looked up again from the stored
    // reference.
    box->rebuildShape();
    EXPECT_EQ(box->getLiveShape()->getMaterialIndex(), material->getShapeMaterialIndex());
    // A reference to an object of another class names no material.
    box->setMaterial(ObjectReference{entity->getInstanceId()});
    EXPECT_EQ(box->getLiveShape()->getMaterialIndex(), kPhysicsDefaultMaterialIndex);
    box->setMaterial(ObjectReference{});
    EXPECT_EQ(box->getLiveShape()->getMaterialIndex(), kPhysicsDefaultMaterialIndex);
}

TEST_F(ColliderTest, TheShapesGroupFollowsTheEntitysLayer) {
    Entity* entity = makeEntity();
    // Set before the collider is added, this layer must reach the shape at its creation; the later
    // change to 9 must reach a shape that is already live.
    entity->setLayer(5);
    auto* sphere = add<SphereCollider>(entity);
    EXPECT_EQ(sphere->getLiveShape()->getGroup(), 5u);
    entity->setLayer(9);
    EXPECT_EQ(sphere->getLiveShape()->getGroup(), 9u);
}

TEST_F(ColliderTest, AStaticShapeMovesOntoABodyAddedLaterAndOffItWhenTheBodyGoes) {
    Entity* parent = makeEntity();
    Entity* child = makeEntity({0.0f, 1.0f, 0.0f}, parent);
    auto* box = add<BoxCollider>(child);
    ASSERT_EQ(box->getOwningRigidBody(), nullptr);
    auto* outer = add<RigidBody>(parent);
    // A body added to an ancestor must take over shapes that already exist below it.
    EXPECT_EQ(box->getOwningRigidBody(), outer);
    auto* inner = add<RigidBody>(child);
    // The nearest body up the hierarchy wins, so the one on the collider's own entity takes the
    // shape from the parent's.
    EXPECT_EQ(box->getOwningRigidBody(), inner);
    destroyObjectImmediately(inner, false);
    ASSERT_NE(box->getLiveShape(), nullptr);
    // With the inner body gone the search goes on upwards and finds the parent's again.
    EXPECT_EQ(box->getOwningRigidBody(), outer);
    destroyObjectImmediately(outer, false);
    ASSERT_NE(box->getLiveShape(), nullptr);
    EXPECT_EQ(box->getOwningRigidBody(), nullptr);
    // Both bodies' actors are gone, and the one that is left is the collider's new static actor.
    EXPECT_EQ(mainScene().getActorCount(), 1u);
}

TEST_F(ColliderTest, ReparentingUnderAnotherBodyMovesTheShape) {
    Entity* first = makeEntity();
    auto* firstBody = add<RigidBody>(first);
    Entity* second = makeEntity({4.0f, 0.0f, 0.0f});
    auto* secondBody = add<RigidBody>(second);
    Entity* child = makeEntity({1.0f, 0.0f, 0.0f}, first);
    auto* sphere = add<SphereCollider>(child);
    ASSERT_EQ(sphere->getOwningRigidBody(), firstBody);
    // Keeping the world place leaves the child at x 1; seen from the second body at x 4 that is
    // the local -3 expected below.
    transformOf(child)->setParent(transformOf(second), kSetParentKeepWorldPlace);
    EXPECT_EQ(sphere->getOwningRigidBody(), secondBody);
    expectNear(localPosition(*sphere->getLiveShape()), {-3.0f, 0.0f, 0.0f});
    // The shape must be taken off the old body, not merely added to the new one.
    EXPECT_EQ(firstBody->getActor()->getShapeCount(), 0u);
}

TEST_F(ColliderTest, BoundsAndNearestPointsWithAndWithoutAShape) {
    Entity* entity = makeEntity({2.0f, 0.0f, 0.0f});
    auto* box = add<BoxCollider>(entity);
    box->setSize({2.0f, 4.0f, 6.0f});
    const CenterExtentBox bounds = box->getWorldBounds();
    expectNear(bounds.center, {2.0f, 0.0f, 0.0f}, 1e-3f);
    // The SDK's bounds may hold a small skin around the box.
    EXPECT_NEAR(bounds.extent.y, 2.0f, 0.05f);
    Vector3 closest;
    float squaredDistance = 0.0f;
    // The point lies straight above the box, whose half height is 2, so the nearest point is near
    // y 2 and the squared distance near 64.
    box->nearestPointOnBounds({2.0f, 10.0f, 0.0f}, closest, squaredDistance);
    EXPECT_NEAR(closest.y, bounds.center.y + bounds.extent.y, 1e-4f);
    // The expected distance is worked out from the returned point, so a skin around the bounds
    // does not disturb it.
    EXPECT_NEAR(squaredDistance, (10.0f - closest.y) * (10.0f - closest.y), 1e-3f);
    box->setEnabled(false);
    box->nearestPointOnBounds({2.0f, 10.0f, 0.0f}, closest, squaredDistance);
    // Without a shape the entity's position stands in as the nearest point: from y 10 to y 0 gives
    // the squared distance of 100.
    expectNear(closest, {2.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(squaredDistance, 100.0f);
    expectNear(box->getWorldBounds().extent, {0.0f, 0.0f, 0.0f});
}

TEST_F(ColliderTest, ARayWithAnInfiniteDistanceReachesAFarShape) {
    Entity* entity = makeEntity({0.0f, 0.0f, 1.0e6f});
    auto* sphere = add<SphereCollider>(entity);
    PhysicsHit hit;
    ASSERT_TRUE(
        sphere->raycast({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, std::numeric_limits<float>::infinity(), hit));
    EXPECT_EQ(hit.collider, sphere);
    // The near side of the sphere is at 999999.5. Floats of that size are 1/16 apart, hence the
    // wide tolerance.
    EXPECT_NEAR(hit.distance, 1.0e6f - 0.5f, 0.5f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
    // The same ray cut off at 10 ends far short of the sphere and must miss.
    EXPECT_FALSE(sphere->raycast({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 10.0f, hit));
    sphere->setEnabled(false);
    // A disabled collider has no shape to test, so even an unlimited ray reports no hit.
    EXPECT_FALSE(
        sphere->raycast({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, std::numeric_limits<float>::infinity(), hit));
}

TEST_F(ColliderTest, AStaticColliderTakesTheEntitysContactInterest) {
    Entity* entity = makeEntity();
    auto* box = add<BoxCollider>(entity);
    box->setMessageInterest(kEntityFlagReceivesContactStartEnd);
    EXPECT_EQ(box->getLiveShape()->getActor()->getActorGroup(), kActorGroupContactStartEnd);
    // A shape on a body leaves the group to the body.
    auto* body = add<RigidBody>(entity);
    body->setMessageInterest(0);
    // The request goes to a collider that now sits on a body; the body's own group, set from an
    // interest of 0, must not change.
    box->setMessageInterest(kEntityFlagReceivesContactStay);
    EXPECT_EQ(body->getActor()->getActorGroup(), kActorGroupNoContacts);
}

TEST_F(ColliderTest, AnInvalidDescriptorIsReportedAndLeavesNoShape) {
    Entity* entity = makeEntity();
    auto* box = add<BoxCollider>(entity);
    ReportCapture reports;
    // A NaN size cannot give a usable box, so the descriptor fails its validity test.
    box->setSize({std::nanf(""), 1.0f, 1.0f});
    box->rebuildShape();
    EXPECT_EQ(box->getLiveShape(), nullptr);
    EXPECT_TRUE(reports.contains("not valid for the physics SDK"));
    // The failed build must not leave an empty static actor in the scene.
    EXPECT_EQ(mainScene().getActorCount(), 0u);
    box->setSize({1.0f, 1.0f, 1.0f});
    // A valid size is enough to recover; the test asks for no rebuild itself.
    EXPECT_NE(box->getShape(), nullptr);
}

} // namespace
} // namespace vireo
