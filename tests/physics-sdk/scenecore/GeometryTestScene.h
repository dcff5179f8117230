#pragma once
// The set-up of the body and shape record tests: an SDK (for its allocator and report stream), a least
// scene core with gravity (0, -9.81, 0) over a made-up low-level context handle, and the recording low-level
// body calls installed. Helpers make bodies and shapes on the heap, and compose poses in double precision
// for expected values.

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/simulation/BoxShape.h"
#include "support/PhysicsSdkTestSupport.h"
#include "support/RecordingLowLevelBodyCalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <type_traits>

namespace vireo::physicssdk::geometrytest {

inline constexpr LowLevelHandle kTestContext = 0x100007;

class GeometryTestScene : public testing::Test {
protected:
    void SetUp() override {
        installSdkRootLayer();
        int32_t code = 0;
        root = createPhysicsSdk(kPhysicsSdkVersion, &allocator, &stream, kEngineSdkDescriptor, &code);
        ASSERT_NE(root, nullptr);
        calls.install();
        scene = std::make_unique<SceneCore>(kTestContext, 0);
        scene->gravity.set(0.0f, -9.81f, 0.0f);
    }
    void TearDown() override {
        // The records the helpers made are the fixture's own: the scene frees none that a test released.
        if (scene != nullptr) {
            scene->releasedActors.clear();
        }
        shapes.clear();
        bodies.clear();
        scene.reset();
        root->release();
        if (PhysicsServices* services = getPhysicsServicesForRelease()) {
            services->release();
        }
    }

    // A body made and initialised from the descriptor.
    RigidBodyCore* makeBody(const BodyCoreDescriptor& descriptor) {
        bodies.push_back(std::make_unique<RigidBodyCore>(scene.get(), descriptor));
        bodies.back()->initFromDescriptor(descriptor);
        return bodies.back().get();
    }
    static BodyCoreDescriptor awakeDescriptor() {
        BodyCoreDescriptor descriptor;
        descriptor.wakeCounter = 0.4f;
        descriptor.inverseMass = 0.5f;
        descriptor.inverseInertia.set(1.0f, 2.0f, 3.0f);
        descriptor.linearDamping = 0.1f;
        descriptor.angularDamping = 0.05f;
        descriptor.maxAngularVelocitySq = 49.0f;
        descriptor.solverIterationCount = 6;
        return descriptor;
    }
    // The record's dimensions: a radius, a radius and half height, or half extents.
    static void shapeDimensions(ShapeCreationRecord& record, float radius) { record.radius = radius; }
    static void shapeDimensions(ShapeCreationRecord& record, float radius, float halfHeight) {
        record.radius = radius;
        record.halfHeight = halfHeight;
    }
    static void shapeDimensions(ShapeCreationRecord& record, const Vector3& halfExtents) {
        record.halfExtents = halfExtents;
    }
    // A shape of the given kind attached to the owner: the simulation kinds (box, sphere, capsule) take their
    // dimensions through the record, a test kind its own constructor arguments.
    template <typename Shape, typename... Dimensions>
    Shape* makeShape(const ShapeCreationRecord& record, ActorCore* owner, Dimensions... dimensions) {
        std::unique_ptr<Shape> shape;
        if constexpr (std::is_constructible_v<Shape, const ShapeCreationRecord&, SceneCore*, ActorCore*,
                                              uint32_t, Dimensions...>) {
            shape =
                std::make_unique<Shape>(record, scene.get(), owner, scene->shapeIds.take(), dimensions...);
        } else {
            ShapeCreationRecord sized = record;
            shapeDimensions(sized, dimensions...);
            shape = std::make_unique<Shape>(sized, scene.get(), owner, scene->shapeIds.take());
        }
        Shape* raw = shape.get();
        if (owner != nullptr) {
            owner->attachShape(raw);
        }
        shapes.push_back(std::move(shape));
        return raw;
    }
    size_t reportsWithCode(int32_t code) const {
        return static_cast<size_t>(std::count_if(stream.reports.begin(), stream.reports.end(),
                                                 [code](const auto& report) { return report.code == code; }));
    }

    CountingPhysicsAllocator allocator;
    RecordingPhysicsOutputStream stream;
    RecordingLowLevelBodyCalls calls;
    SdkRoot* root = nullptr;
    std::unique_ptr<SceneCore> scene;
    std::vector<std::unique_ptr<ShapeCore>> shapes;
    std::vector<std::unique_ptr<RigidBodyCore>> bodies;
};

// The low-level layer over the SDK's allocator (so the counting allocator sees its blocks too), for scene
// cores with low-level scenes of their own (made by the scene interface's factory).
class FactorySceneTest : public GeometryTestScene {
protected:
    static void* factoryLowLevelAllocate(size_t size) { return physicsAllocate(size, 0); }
    static void factoryLowLevelFree(void* block) { physicsFree(block); }
    void SetUp() override {
        GeometryTestScene::SetUp();
        LowLevelLayerDescriptor layer;
        layer.allocate = &factoryLowLevelAllocate;
        layer.free = &factoryLowLevelFree;
        initializeLowLevelLayer(layer);
    }
    void TearDown() override {
        shutdownLowLevelLayer();
        GeometryTestScene::TearDown();
    }
};

// ---- double-precision poses for expected values ----

struct PoseD {
    std::array<double, 3> p;
    std::array<double, 4> q; // x, y, z, w
};

inline PoseD toPoseD(const RigidPose& pose) {
    return {{pose.position.x, pose.position.y, pose.position.z},
            {pose.rotation.x, pose.rotation.y, pose.rotation.z, pose.rotation.w}};
}

// The rotation matrix of a unit quaternion, row-major.
inline std::array<double, 9> matrixOfD(const std::array<double, 4>& q) {
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    return {1 - 2 * (y * y + z * z), 2 * (x * y - z * w),     2 * (x * z + y * w),
            2 * (x * y + z * w),     1 - 2 * (x * x + z * z), 2 * (y * z - x * w),
            2 * (x * z - y * w),     2 * (y * z + x * w),     1 - 2 * (x * x + y * y)};
}

inline std::array<double, 3> applyD(const std::array<double, 9>& m, const std::array<double, 3>& v) {
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

inline std::array<double, 9> multiplyD(const std::array<double, 9>& a, const std::array<double, 9>& b) {
    std::array<double, 9> out{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                out[3 * r + c] += a[3 * r + k] * b[3 * k + c];
    return out;
}

// World matrix and translation of a composed as its rotation matrix times b's, and a's rotation of b's
// position plus a's position.
struct MatrixPoseD {
    std::array<double, 9> r;
    std::array<double, 3> t;
};

inline MatrixPoseD composeD(const PoseD& a, const PoseD& b) {
    const auto ra = matrixOfD(a.q);
    const auto rb = matrixOfD(b.q);
    const auto turned = applyD(ra, b.p);
    return {multiplyD(ra, rb), {turned[0] + a.p[0], turned[1] + a.p[1], turned[2] + a.p[2]}};
}

inline void expectMatrixNear(const Matrix3x4& actual, const MatrixPoseD& expected, double tolerance) {
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(actual.rotation.m[i], expected.r[i], tolerance) << "rotation element " << i;
    }
    EXPECT_NEAR(actual.translation.x, expected.t[0], tolerance);
    EXPECT_NEAR(actual.translation.y, expected.t[1], tolerance);
    EXPECT_NEAR(actual.translation.z, expected.t[2], tolerance);
}

inline Quaternion axisAngle(double ax, double ay, double az, double angle) {
    const double n = std::sqrt(ax * ax + ay * ay + az * az);
    const double s = std::sin(angle / 2) / n;
    return Quaternion{float(ax * s), float(ay * s), float(az * s), float(std::cos(angle / 2))};
}

} // namespace vireo::physicssdk::geometrytest
