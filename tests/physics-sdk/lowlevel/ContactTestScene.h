#pragma once
// A low-level scene holding one contact pair for the contact manifold's tests: a unit box on a body (mass
// 2, axis-aligned), a second collision object that is either a static ground plane (normal +y, through the
// origin) or a second unit box on a body, the pair record joining them and its manifold, the pose cache, a
// row buffer and the solver bodies the island code would give the two bodies.
//
// The contact functions compute exact points for axis-aligned boxes: a box's corners below the plane's
// contact distance, or the corners of the overlap rectangle of one box resting above the other. As every
// contact function of the layer does, they report separations less the contact distance, and normals that
// push their first geometry away from the second. A scripted function reports a list the test sets.

#include "LowLevelTestLayer.h"

#include "physics-sdk/lowlevel/CollisionObject.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/PairRecord.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/lowlevel/contact/ContactManifold.h"
#include "physics-sdk/lowlevel/contact/ShapePoseCache.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"
#include "physics-sdk/lowlevel/solver/ConstraintRows.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace vireo::physicssdk::lowleveltest {

inline constexpr float kContactTestBoxMass = 2.0f;
inline constexpr float kContactTestHalfExtent = 0.5f;

struct ScriptedContact {
    Vector3 point;
    Vector3 normal;
    float separation;
    uint32_t featureA;
    uint32_t featureB;
};

// What the scripted contact function reports on its next calls.
inline std::vector<ScriptedContact> g_scriptedContacts;

inline bool scriptedContacts(const ShapeRecord&, const ShapeRecord&, const ShapePose&, const ShapePose&,
                             ContactSink& manifold, const NarrowPhaseContext&) {
    for (const ScriptedContact& c : g_scriptedContacts) {
        manifold.addContact(c.point, c.normal, c.separation, c.featureA, c.featureB);
    }
    return g_scriptedContacts.empty() ? 0 : 1;
}

// A corner of an axis-aligned box: bit 0 the +x side, bit 1 +y, bit 2 +z.
inline Vector3 contactTestCorner(const ShapePose& pose, const ShapeRecord& box, uint32_t corner) {
    const Vector3 local{(corner & 1) != 0 ? box.halfExtents[0] : -box.halfExtents[0],
                        (corner & 2) != 0 ? box.halfExtents[1] : -box.halfExtents[1],
                        (corner & 4) != 0 ? box.halfExtents[2] : -box.halfExtents[2]};
    Vector3 world;
    pose.rotation.transformInto(local, world);
    world.addInPlace(pose.position);
    return world;
}

// A box (kind 5) against a plane (kind 2, normal along its local x axis), in either order.
inline bool manifoldScenePlaneBoxContacts(const ShapeRecord& a, const ShapeRecord& b, const ShapePose& poseA,
                                          const ShapePose& poseB, ContactSink& manifold,
                                          const NarrowPhaseContext& context) {
    const bool boxFirst = a.kind == kShapeKindBox;
    const ShapeRecord& box = boxFirst ? a : b;
    const ShapePose& boxPose = boxFirst ? poseA : poseB;
    const ShapePose& planePose = boxFirst ? poseB : poseA;
    Vector3 up;
    planePose.rotation.columnInto(0, up);
    Vector3 normal = up;
    if (!boxFirst) {
        normal.negateInPlace();
    }
    uint8_t touching = 0;
    for (uint32_t corner = 0; corner < 8; ++corner) {
        const Vector3 p = contactTestCorner(boxPose, box, corner);
        Vector3 fromPlane;
        p.subtractInto(fromPlane, planePose.position);
        const float gap = fromPlane.dot(up);
        if (gap < context.contactDistance) {
            manifold.addContact(p, normal, gap - context.contactDistance, boxFirst ? corner : 0,
                                boxFirst ? 0 : corner);
            touching = 1;
        }
    }
    return touching;
}

// Two axis-aligned boxes, the first above the second: the corners of their overlap rectangle on the first
// box's bottom face.
inline bool boxOnBoxContacts(const ShapeRecord& a, const ShapeRecord& b, const ShapePose& poseA,
                             const ShapePose& poseB, ContactSink& manifold,
                             const NarrowPhaseContext& context) {
    const float bottom = poseA.position.y - a.halfExtents[1];
    const float gap = bottom - (poseB.position.y + b.halfExtents[1]);
    const float x0 = std::fmax(poseA.position.x - a.halfExtents[0], poseB.position.x - b.halfExtents[0]);
    const float x1 = std::fmin(poseA.position.x + a.halfExtents[0], poseB.position.x + b.halfExtents[0]);
    const float z0 = std::fmax(poseA.position.z - a.halfExtents[2], poseB.position.z - b.halfExtents[2]);
    const float z1 = std::fmin(poseA.position.z + a.halfExtents[2], poseB.position.z + b.halfExtents[2]);
    if (!(gap < context.contactDistance) || !(x0 < x1) || !(z0 < z1)) {
        return 0;
    }
    const Vector3 up{0, 1, 0};
    const Vector3 corners[4] = {{x0, bottom, z0}, {x1, bottom, z0}, {x1, bottom, z1}, {x0, bottom, z1}};
    for (uint32_t i = 0; i < 4; ++i) {
        manifold.addContact(corners[i], up, gap - context.contactDistance, i, 4 + i);
    }
    return 1;
}

inline void expectNearVector(const Vector3& actual, const Vector3& expected, float tolerance,
                             const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

inline LowLevelBodyDescriptor contactTestBoxDescriptor(const Vector3& position,
                                                       const Quaternion& orientation) {
    LowLevelBodyDescriptor d;
    std::memset(&d, 0, sizeof(d));
    d.position = position;
    d.orientation = orientation;
    d.inverseMass = 1.0f / kContactTestBoxMass;
    // A unit cube's inertia is m / 6 about every axis.
    d.inverseInertia =
        Vector3{6.0f / kContactTestBoxMass, 6.0f / kContactTestBoxMass, 6.0f / kContactTestBoxMass};
    d.linearSpeedLimit = 1e30f;
    d.angularSpeedLimit = 1e30f;
    d.iterationCount = 4;
    d.reportThreshold = kNoReportThreshold;
    return d;
}

// The solver body the island code makes of an axis-aligned body (no rotation: the world inverse inertia
// is the body's diagonal).
inline void contactTestSolverBody(SolverBody& out, LowLevelBody& body) {
    resetStaticSolverBody(out);
    out.inverseMass = body.inverseMass;
    out.inverseInertiaWorld.setElements(body.inverseInertia.x, 0, 0, 0, body.inverseInertia.y, 0, 0, 0,
                                        body.inverseInertia.z);
    out.linearVelocity = body.linearVelocity;
    out.angularVelocity = body.angularVelocity;
    out.owner = &body;
    out.reportThreshold = body.reportThreshold;
    body.solverBody = &out;
}

class ContactTestScene : public LowLevelLayerFixture {
public:
    enum class Ground { Plane, Box };

protected:
    void SetUp() override {
        LowLevelLayerFixture::SetUp();
        scene = createLowLevelScene(4, kBroadPhaseKindSweep, 0, 0, 0);
        ASSERT_NE(scene, nullptr);
        cache = std::make_unique<ShapePoseCache>();
        resetStaticSolverBody(staticBody);
        buffer.init();
        buffer.reset(sizeof(GenericRow), &staticBody);
    }

    void TearDown() override {
        manifold.reset();
        pair.reset();
        objects[0].reset();
        objects[1].reset();
        shapes[0].reset();
        shapes[1].reset();
        buffer.release();
        scene->release();
        g_scriptedContacts.clear();
        LowLevelLayerFixture::TearDown();
    }

    // The box at its pose above the ground: a plane (the pair stored box first, swapped as the pair's set-up
    // stores it, since the box has the higher kind) or a second box at the origin (unswapped). Settings
    // that the manifold copies at construction (the bounce threshold) are set before.
    void build(Ground ground, const Vector3& boxPosition, const Quaternion& boxOrientation = {0, 0, 0, 1}) {
        boxBody = scene->dynamics()->createBody(contactTestBoxDescriptor(boxPosition, boxOrientation));
        shapes[0] = std::make_unique<ShapeRecord>(scene, 0);
        shapes[0]->kind = kShapeKindBox;
        shapes[0]->halfExtents[0] = shapes[0]->halfExtents[1] = shapes[0]->halfExtents[2] =
            kContactTestHalfExtent;
        shapes[1] = std::make_unique<ShapeRecord>(scene, 1);
        objects[0] = std::make_unique<CollisionObject>(scene, 0);
        objects[0]->body = boxBody;
        objects[0]->shape = shapes[0].get();
        objects[1] = std::make_unique<CollisionObject>(scene, 1);
        objects[1]->shape = shapes[1].get();
        pair = std::make_unique<PairRecord>(scene, 0);
        pair->objectA = objects[0].get();
        pair->objectB = objects[1].get();
        pair->params[0] = 0.5f;  // static friction
        pair->params[1] = 0.4f;  // dynamic friction
        pair->params[2] = 0.0f;  // restitution
        pair->params[3] = 0.02f; // contact distance
        if (ground == Ground::Plane) {
            shapes[1]->kind = kShapeKindPlane;
            // The plane's normal is its local x axis: a quarter turn about z takes it onto +y.
            objects[1]->localOrientation = Quaternion{0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};
            pair->flags |= kPairFlagSwapped;
            pair->narrowPhase = &manifoldScenePlaneBoxContacts;
            pair->scaleB = 0.0f;
        } else {
            shapes[1]->kind = kShapeKindBox;
            shapes[1]->halfExtents[0] = shapes[1]->halfExtents[1] = shapes[1]->halfExtents[2] =
                kContactTestHalfExtent;
            groundBody = scene->dynamics()->createBody(contactTestBoxDescriptor({0, 0, 0}, {0, 0, 0, 1}));
            objects[1]->body = groundBody;
            pair->narrowPhase = &boxOnBoxContacts;
        }
        manifold = std::make_unique<ContactManifold>(*pair);
        ASSERT_TRUE(manifold->startUp());
        refreshSolverBodies();
    }

    void refreshSolverBodies() {
        contactTestSolverBody(boxSolver, *boxBody);
        if (groundBody != nullptr) {
            contactTestSolverBody(groundSolver, *groundBody);
        }
    }

    // One pass of the pair update: new poses, then the manifold's update.
    uint8_t updatePair() {
        cache->beginPass();
        return manifold->update(*cache, nullptr);
    }

    // The poses the island code hands the writers (this pass's cache entries).
    void poses(const ShapePose*& pose0, const ShapePose*& pose1) {
        cache->beginPass();
        cache->posesOfPair(*objects[0], *objects[1], pose0, pose1);
    }

    uint32_t writeWith(bool compact, float dt) {
        const ShapePose* pose0 = nullptr;
        const ShapePose* pose1 = nullptr;
        poses(pose0, pose1);
        return compact ? manifold->writeCompactRows(buffer, dt, *pose0, *pose1, boxBody, groundBody)
                       : manifold->writePointRows(buffer, dt, *pose0, *pose1, boxBody, groundBody);
    }

    LowLevelScene* scene = nullptr;
    std::unique_ptr<ShapePoseCache> cache;
    LowLevelBody* boxBody = nullptr;
    LowLevelBody* groundBody = nullptr;
    std::unique_ptr<ShapeRecord> shapes[2];
    std::unique_ptr<CollisionObject> objects[2];
    std::unique_ptr<PairRecord> pair;
    std::unique_ptr<ContactManifold> manifold;
    SolverBody staticBody;
    SolverBody boxSolver;
    SolverBody groundSolver;
    ConstraintRowBuffer buffer;
};

} // namespace vireo::physicssdk::lowleveltest
