#pragma once
// A low-level scene's dynamics world with the three joint pools and bodies whose solver records the test
// fills: JointTestWorld (on LowLevelLayerFixture) makes bodies at a pose with a mass and a diagonal inverse
// inertia, gives each a SolverBody whose world inverse inertia is R diag R^T, and keeps a row buffer with a
// static record. Also the test's own small vector helpers, written out apart from the code under test.

#include "LowLevelTestLayer.h"

#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelJoints.h"
#include "physics-sdk/lowlevel/solver/ConstraintRows.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace vireo::physicssdk::lowleveltest {

inline Vector3 jtAdd(const Vector3& a, const Vector3& b) {
    return Vector3{a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector3 jtSub(const Vector3& a, const Vector3& b) {
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector3 jtScale(const Vector3& a, float s) {
    return Vector3{a.x * s, a.y * s, a.z * s};
}
inline float jtDot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector3 jtCross(const Vector3& a, const Vector3& b) {
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float jtLength(const Vector3& a) {
    return std::sqrt(jtDot(a, a));
}
// The rotation matrix of a unit quaternion from its axis-angle form, built the test's own way.
struct JtRotation {
    double m[3][3];
};
inline JtRotation jtRotationOf(const Quaternion& q) {
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    return JtRotation{{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                       {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                       {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}}};
}
inline Vector3 jtRotate(const Quaternion& q, const Vector3& v) {
    const JtRotation r = jtRotationOf(q);
    const double in[3] = {v.x, v.y, v.z};
    double out[3];
    for (int i = 0; i < 3; ++i) {
        out[i] = r.m[i][0] * in[0] + r.m[i][1] * in[1] + r.m[i][2] * in[2];
    }
    return Vector3{static_cast<float>(out[0]), static_cast<float>(out[1]), static_cast<float>(out[2])};
}
inline Quaternion jtAxisAngle(Vector3 axis, float angle) {
    const float length = jtLength(axis);
    axis = jtScale(axis, 1.0f / length);
    const float s = std::sin(angle * 0.5f);
    return Quaternion{axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}
inline Quaternion jtMultiply(const Quaternion& a, const Quaternion& b) {
    return Quaternion{
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline Quaternion jtConjugate(const Quaternion& q) {
    return Quaternion{-q.x, -q.y, -q.z, q.w};
}

class JointTestWorld : public LowLevelLayerFixture {
protected:
    void SetUp() override {
        LowLevelLayerFixture::SetUp();
        scene = createLowLevelScene(2, kBroadPhaseKindSweep, 0, 0, 0);
        world = scene->dynamics();
        singleAxisPool = std::make_unique<ObjectPool<SingleAxisJoint, DynamicsWorld>>(world, 16, 4);
        pointFrictionPool = std::make_unique<ObjectPool<PointFrictionJoint, DynamicsWorld>>(world, 16, 4);
        sixAxisPool = std::make_unique<ObjectPool<SixAxisJoint, DynamicsWorld>>(world, 16, 4);
        resetStaticSolverBody(staticBody);
        buffer.init();
        buffer.reset(0, &staticBody);
    }
    void TearDown() override {
        buffer.release();
        singleAxisPool.reset();
        pointFrictionPool.reset();
        sixAxisPool.reset();
        scene->release();
        LowLevelLayerFixture::TearDown();
    }

    // A body at the pose with inverse mass and body-frame diagonal inverse inertia, and its solver record.
    LowLevelBody* makeBody(const Vector3& position, const Quaternion& orientation, float inverseMass,
                           const Vector3& inverseInertia) {
        LowLevelBodyDescriptor descriptor;
        std::memset(&descriptor, 0, sizeof(descriptor));
        descriptor.position = position;
        descriptor.orientation = orientation;
        descriptor.inverseInertia = inverseInertia;
        descriptor.inverseMass = inverseMass;
        descriptor.linearSpeedLimit = kCoordinateMax;
        descriptor.angularSpeedLimit = kCoordinateMax;
        descriptor.iterationCount = 4;
        descriptor.reportThreshold = kNoReportThreshold;
        LowLevelBody* body = world->createBody(descriptor);
        auto record = std::make_unique<SolverBody>();
        resetStaticSolverBody(*record);
        record->inverseMass = inverseMass;
        const JtRotation r = jtRotationOf(orientation);
        const double d[3] = {inverseInertia.x, inverseInertia.y, inverseInertia.z};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                double sum = 0;
                for (int k = 0; k < 3; ++k) {
                    sum += r.m[i][k] * d[k] * r.m[j][k];
                }
                record->inverseInertiaWorld.m[3 * i + j] = static_cast<float>(sum);
            }
        }
        record->owner = body;
        body->solverBody = record.get();
        solverRecords.push_back(std::move(record));
        return body;
    }

    GenericRow* rowAt(uint32_t i) { return reinterpret_cast<GenericRow*>(buffer.data) + i; }
    uint32_t rowCount() const { return buffer.length / static_cast<uint32_t>(sizeof(GenericRow)); }

    LowLevelScene* scene = nullptr;
    DynamicsWorld* world = nullptr;
    std::unique_ptr<ObjectPool<SingleAxisJoint, DynamicsWorld>> singleAxisPool;
    std::unique_ptr<ObjectPool<PointFrictionJoint, DynamicsWorld>> pointFrictionPool;
    std::unique_ptr<ObjectPool<SixAxisJoint, DynamicsWorld>> sixAxisPool;
    SolverBody staticBody;
    ConstraintRowBuffer buffer;
    std::vector<std::unique_ptr<SolverBody>> solverRecords;
};

} // namespace vireo::physicssdk::lowleveltest
