#pragma once
// A low-level scene holding one pair with per-point contacts for the tests of the per-point contact store:
// box A on a body of its own, and B either a static box (no body) or a box on a second body, made through
// the scene's own creation calls; the pair is set up from a descriptor with the per-point flag, so it takes
// its PointContactStore from the scene's pool. The pair's kernel is a scripted one that reports the
// contacts the test lists and records how it was called (the two geometries and poses). A thread context
// of the scene supplies the pose cache and the kernels' scratch; each update starts a new pass of it.

#include "LowLevelTestLayer.h"

#include "physics-sdk/lowlevel/CollisionObject.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/PairRecord.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/ThreadContext.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/lowlevel/contact/PointContactStore.h"
#include "physics-sdk/lowlevel/contact/ShapePoseCache.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

namespace vireo::physicssdk::lowleveltest {

struct PointStoreScriptedContact {
    Vector3 point;
    Vector3 normal;
    float separation;
    uint32_t feature0;
    uint32_t feature1;
};

// How the scripted kernel was last called.
struct PointStoreKernelCall {
    const ShapeRecord* geometry0 = nullptr;
    const ShapeRecord* geometry1 = nullptr;
    ShapePose pose0{};
    ShapePose pose1{};
    const PairCacheRef* pairCache = nullptr;
    uint32_t calls = 0;
};

inline std::vector<PointStoreScriptedContact> g_pointStoreContacts;
inline PointStoreKernelCall g_pointStoreCall;

inline bool pointStoreScriptedKernel(const ShapeRecord& geometry0, const ShapeRecord& geometry1,
                                     const ShapePose& pose0, const ShapePose& pose1, ContactSink& sink,
                                     const NarrowPhaseContext& context) {
    g_pointStoreCall.geometry0 = &geometry0;
    g_pointStoreCall.geometry1 = &geometry1;
    g_pointStoreCall.pose0 = pose0;
    g_pointStoreCall.pose1 = pose1;
    g_pointStoreCall.pairCache = context.pairCache;
    ++g_pointStoreCall.calls;
    for (const PointStoreScriptedContact& c : g_pointStoreContacts) {
        sink.addContact(c.point, c.normal, c.separation, c.feature0, c.feature1);
    }
    return !g_pointStoreContacts.empty();
}

class PointStoreScene : public LowLevelLayerFixture {
public:
    void SetUp() override {
        LowLevelLayerFixture::SetUp();
        scene = createLowLevelScene(5, kBroadPhaseKindSweep, 0, 0, 0);
        ASSERT_NE(scene, nullptr);
        context = acquireThreadContext(*scene);
        ASSERT_NE(context, nullptr);
        g_pointStoreContacts.clear();
        g_pointStoreCall = PointStoreKernelCall{};
        resetStaticSolverBody(staticBody);
        rows.init();
    }

    void TearDown() override {
        if (pair != nullptr) {
            pair->release();
        }
        rows.release();
        releaseThreadContext(*scene, context);
        scene->release();
        g_pointStoreContacts.clear();
        LowLevelLayerFixture::TearDown();
    }

    LowLevelBody* makeBody(const Vector3& position, const Quaternion& orientation, float reportThreshold) {
        LowLevelBodyDescriptor body{};
        body.position = position;
        body.orientation = orientation;
        body.inverseMass = 0.5f;
        body.inverseInertia = Vector3{3, 3, 3};
        body.linearSpeedLimit = FLT_MAX;
        body.angularSpeedLimit = FLT_MAX;
        body.iterationCount = 4;
        body.reportThreshold = reportThreshold;
        LowLevelBody* made = scene->createBody(body);
        EXPECT_NE(made, nullptr);
        return made;
    }

    CollisionObject* makeBox(LowLevelBody* body, const Vector3& position, const Quaternion& orientation,
                             uint32_t kind = kShapeKindBox) {
        LowLevelShapeDescriptor shape;
        shape.kind = kind;
        shape.values[0] = shape.values[1] = shape.values[2] = 0.5f;
        ShapeRecord* record = scene->createShape(shape);
        EXPECT_NE(record, nullptr);
        CollisionObjectDescriptor descriptor;
        descriptor.kind = kGeometryKindCollisionObject;
        descriptor.body = body != nullptr ? body->handle() : 0;
        descriptor.shape = record->handle();
        const float pose[7] = {position.x,    position.y,    position.z,   orientation.x,
                               orientation.y, orientation.z, orientation.w};
        for (int i = 0; i < 7; ++i) {
            descriptor.pose[i] = pose[i];
        }
        CollisionObject* object = scene->createCollisionObject(descriptor);
        EXPECT_NE(object, nullptr);
        return object;
    }

    struct Setting {
        bool staticB = true;            // B has no body
        uint32_t kindB = kShapeKindBox; // a lower kind than the box flips the pair
        bool wantsImpulses = false;     // the pair asks for impulses
        float reportThresholdA = kNoReportThreshold;
        Quaternion orientationA{0, 0, 0, 1};
        // The match distance and separation offset of the pair; 0 leaves the kernel's separations as they
        // are.
        float contactDistance = 0.0f;
    };

    // Box A at (0, 1, 0) on a body, B at the origin; a per-point pair of the two with friction 0.6 / 0.3,
    // restitution 0 and the scripted kernel.
    void build(const Setting& setting) {
        bodyA = makeBody(Vector3{0, 1, 0}, setting.orientationA, setting.reportThresholdA);
        objectA = makeBox(bodyA, Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1});
        bodyB = setting.staticB ? nullptr
                                : makeBody(Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1}, kNoReportThreshold);
        objectB = makeBox(bodyB, Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1}, setting.kindB);
        makePair(objectA, objectB, setting.wantsImpulses, setting.contactDistance);
    }

    void makePair(CollisionObject* a, CollisionObject* b, bool wantsImpulses, float contactDistance = 0.0f) {
        PairDescriptor descriptor;
        descriptor.objectA = a->handle();
        descriptor.objectB = b->handle();
        descriptor.staticFriction = 0.6f;
        descriptor.dynamicFriction = 0.3f;
        descriptor.switch2 = 1;
        descriptor.contactDistance = contactDistance;
        descriptor.feedback = wantsImpulses ? 1 : 0;
        pair = scene->createPair(descriptor);
        ASSERT_NE(pair, nullptr);
        pair->narrowPhase = &pointStoreScriptedKernel;
        store = pair->pointStore();
        ASSERT_NE(store, nullptr);
    }

    // One update of the pair in a new pass of the thread context.
    bool update() {
        context->beginPass();
        return store->update(pair->narrowPhase, *context, pair->contactCache);
    }

    // The rows of the pair at this pass's poses, with solver bodies for the bodies that exist.
    uint32_t writeRows(float timeStep) {
        rows.reset(sizeof(GenericRow), &staticBody);
        solverBody(solverA, bodyA);
        solverBody(solverB, bodyB);
        const ShapePose* poseA = nullptr;
        const ShapePose* poseB = nullptr;
        context->beginPass();
        context->poseCache.posesOfPair(*objectA, *objectB, poseA, poseB);
        return store->writeRows(rows, timeStep, *poseA, *poseB, bodyA, bodyB);
    }

    static void solverBody(SolverBody& out, LowLevelBody* body) {
        if (body == nullptr) {
            return;
        }
        resetStaticSolverBody(out);
        out.inverseMass = body->inverseMass;
        out.inverseInertiaWorld.setElements(body->inverseInertia.x, 0, 0, 0, body->inverseInertia.y, 0, 0, 0,
                                            body->inverseInertia.z);
        out.linearVelocity = body->linearVelocity;
        out.angularVelocity = body->angularVelocity;
        out.reportThreshold = body->reportThreshold;
        body->solverBody = &out;
    }

    std::vector<const GenericRow*> writtenRows() const {
        std::vector<const GenericRow*> out;
        for (uint32_t at = 0; at < rows.length; at += sizeof(GenericRow)) {
            out.push_back(reinterpret_cast<const GenericRow*>(rows.data + at));
        }
        return out;
    }

    LowLevelScene* scene = nullptr;
    ThreadContext* context = nullptr;
    LowLevelBody* bodyA = nullptr;
    LowLevelBody* bodyB = nullptr;
    CollisionObject* objectA = nullptr;
    CollisionObject* objectB = nullptr;
    PairRecord* pair = nullptr;
    PointContactStore* store = nullptr;
    SolverBody staticBody{};
    SolverBody solverA{};
    SolverBody solverB{};
    ConstraintRowBuffer rows;
};

} // namespace vireo::physicssdk::lowleveltest
