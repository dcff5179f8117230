#pragma once
// A low-level scene driven the way the SDK's scene layer drives it, for tests of whole steps: boxes as
// shapes on bodies with broad-phase proxies that follow their collision objects, a static ground plane, and
// a step that updates the broad phase, turns its created and deleted pairs into active pair records, runs
// the pair update and then the dynamics step. The contact functions are the exact axis-aligned ones of
// AxisAlignedContacts.h.

#include "physics-sdk/lowlevel/CollisionObject.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/PairRecord.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"
#include "physics-sdk/lowlevel/solver/ConstraintRows.h"

#include "AxisAlignedContacts.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace vireo::physicssdk::lowleveltest {

inline void installAxisAlignedContactFunctions() {
    setContactFunction(kShapeKindPlane, kShapeKindBox, &planeBoxContacts);
    setContactFunction(kShapeKindBox, kShapeKindBox, &boxBoxContacts);
}

class StepTestWorld {
public:
    explicit StepTestWorld(uint32_t slot, uint32_t broadPhaseKind = kBroadPhaseKindSweep) {
        installAxisAlignedContactFunctions();
        scene = createLowLevelScene(slot, broadPhaseKind, 0, 0, 0);
        pairTemplate.staticFriction = 0.6f;
        pairTemplate.dynamicFriction = 0.5f;
        pairTemplate.contactDistance = 0.02f;
    }
    ~StepTestWorld() {
        for (auto& entry : m_pairs) {
            entry.second->release();
        }
        scene->release();
    }
    StepTestWorld(const StepTestWorld&) = delete;
    StepTestWorld& operator=(const StepTestWorld&) = delete;

    // An axis-aligned box of the given half extents and mass (0: kinematic, moved only by its velocity)
    // on a body of its own under gravity.
    LowLevelBody* addBox(const Vector3& halfExtents, const Vector3& position, float mass,
                         const Vector3& gravity, uint32_t passes = 8) {
        LowLevelShapeDescriptor shape;
        shape.kind = kShapeKindBox;
        shape.values[0] = halfExtents.x;
        shape.values[1] = halfExtents.y;
        shape.values[2] = halfExtents.z;
        ShapeRecord* record = scene->createShape(shape);
        EXPECT_NE(record, nullptr);
        LowLevelBodyDescriptor body{};
        body.position = position;
        body.orientation = Quaternion{0, 0, 0, 1};
        if (mass > 0) {
            body.inverseMass = 1.0f / mass;
            const float x = 2 * halfExtents.x, y = 2 * halfExtents.y, z = 2 * halfExtents.z;
            body.inverseInertia = Vector3{12.0f / (mass * (y * y + z * z)), 12.0f / (mass * (x * x + z * z)),
                                          12.0f / (mass * (x * x + y * y))};
            body.linearAcceleration = gravity;
        }
        body.linearSpeedLimit = FLT_MAX;
        body.angularSpeedLimit = FLT_MAX;
        body.iterationCount = passes;
        body.reportThreshold = kNoReportThreshold;
        LowLevelBody* made = scene->createBody(body);
        EXPECT_NE(made, nullptr);
        addObject(record, made, Vector3{0, 0, 0});
        return made;
    }

    // A static plane through the height, facing up (its local x axis turned onto world y).
    void addGroundPlane(float height) {
        LowLevelShapeDescriptor shape;
        shape.kind = kShapeKindPlane;
        ShapeRecord* record = scene->createShape(shape);
        EXPECT_NE(record, nullptr);
        const float s = std::sqrt(0.5f);
        addObject(record, nullptr, Vector3{0, height, 0}, Quaternion{0, 0, s, s});
    }

    CollisionObject* addObject(ShapeRecord* shape, LowLevelBody* body, const Vector3& position,
                               const Quaternion& orientation = Quaternion{0, 0, 0, 1}) {
        CollisionObjectDescriptor descriptor;
        descriptor.kind = 10;
        descriptor.body = body != nullptr ? body->handle() : 0;
        descriptor.shape = shape->handle();
        const float pose[7] = {position.x,    position.y,    position.z,   orientation.x,
                               orientation.y, orientation.z, orientation.w};
        for (int i = 0; i < 7; ++i) {
            descriptor.pose[i] = pose[i];
        }
        CollisionObject* object = scene->createCollisionObject(descriptor);
        EXPECT_NE(object, nullptr);
        BroadPhaseProxy* proxy = scene->broadPhase()->createProxy(
            makeShapeProxyDesc(object->handle(), ++m_groups, object->handle()));
        EXPECT_NE(proxy, nullptr);
        objects.push_back(object);
        return object;
    }

    // One step of the scene as its layer above runs it.
    void step(float dt) {
        scene->releaseTask(scene->updateBroadPhase());
        BroadPhase& broadPhase = *scene->broadPhase();
        std::vector<BroadPhasePairReport> reports(broadPhase.deletedPairCount());
        broadPhase.writeDeletedPairs(reports.data());
        for (const BroadPhasePairReport& report : reports) {
            const auto found = m_pairs.find(key(report.value0, report.value1));
            if (found != m_pairs.end()) {
                found->second->release();
                m_pairs.erase(found);
            }
        }
        reports.assign(broadPhase.createdPairCount(), BroadPhasePairReport{});
        broadPhase.writeCreatedPairs(reports.data());
        for (const BroadPhasePairReport& report : reports) {
            PairDescriptor descriptor = pairTemplate;
            descriptor.objectA = report.value0;
            descriptor.objectB = report.value1;
            PairRecord* pair = scene->createPair(descriptor);
            ASSERT_NE(pair, nullptr);
            pair->activate();
            m_pairs[key(report.value0, report.value1)] = pair;
        }
        scene->releaseTask(scene->updatePairs(dt));
        scene->releaseTask(scene->simulate(dt));
    }

    uint32_t pairCount() const { return static_cast<uint32_t>(m_pairs.size()); }
    template <typename Action> void forEachPair(Action&& action) const {
        for (const auto& entry : m_pairs) {
            action(*entry.second);
        }
    }

    LowLevelScene* scene = nullptr;
    PairDescriptor pairTemplate;
    std::vector<CollisionObject*> objects;

private:
    static std::pair<uint32_t, uint32_t> key(uint32_t a, uint32_t b) {
        return a < b ? std::pair(a, b) : std::pair(b, a);
    }

    std::map<std::pair<uint32_t, uint32_t>, PairRecord*> m_pairs;
    uint32_t m_groups = 0;
};

} // namespace vireo::physicssdk::lowleveltest
