// Wheel contacts by ray casts: a wheel above a tilted plane, an offset sphere, a turned box and a lying
// capsule gets one contact where the suspension ray meets the shape by the closed form, with the plane's
// own normal or the hit normal and the shape's material; a shape beyond the ray's reach gives none; the
// hint flags each kind is asked for (a surface's two forms by its smooth-normal flag) and a surface's
// contact taking the hit triangle's material and face index; two wheels having no routine; and a wheel on
// a body in a stepped scene getting its contact with the ground through the step's contact routines.

#include "physics-sdk/simulation/WheelContacts.h"

#include "physics-sdk/scenecore/GeometryTestScene.h"
#include "physics-sdk/scenecore/WheelShape.h"
#include "physics-sdk/simulation/BoxShape.h"
#include "physics-sdk/simulation/SimpleShapes.h"
#include "physics-sdk/simulation/TriangleMeshShape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vireo::physicssdk::geometrytest {
namespace {

constexpr uint16_t kOtherMaterial = 7;
constexpr uint16_t kWheelMaterial = 3;

// A surface or convex kind whose raycast answers a fixed hit and records what it was asked for.
class FakeRaycastShape final : public SimulationShape {
public:
    FakeRaycastShape(const ShapeCreationRecord& record, SceneCore* scene, ActorCore* owner, uint32_t index,
                     uint32_t shapeKind, uint32_t flags)
        : SimulationShape(record, scene, owner, index), kind(shapeKind), surfaceFlags(flags) {}
    uint32_t getKind() const override { return kind; }
    const void* getGeometry() const override { return &dispatch; }
    uint32_t getSurfaceFlags() const override { return surfaceFlags; }
    void computeLocalBounds(MinMaxBox& out) const override { out.set(-1, -1, -1, 1, 1, 1); }
    void computeLocalSphere(BoundingSphere& out) const override { out = BoundingSphere{{0, 0, 0}, 1.0f}; }
    void computeWorldSphere(BoundingSphere& out) override { out = BoundingSphere{{0, 0, 0}, 1.0f}; }
    bool raycast(const Ray& ray, float maxDistance, uint32_t hintFlags, RaycastHit& hit, bool) override {
        askedHints = hintFlags;
        hit.impactPoint = Vector3{ray.origin.x, ray.origin.y - 0.25f, ray.origin.z};
        hit.impactNormal = Vector3{0, 1, 0};
        hit.materialIndex = 42;
        hit.faceIndex = 5;
        hit.distance = 0.25f;
        return maxDistance >= 0.25f;
    }
    bool overlapSphere(const BoundingSphere&) override { return false; }
    bool overlapOrientedBox(const OrientedBox&) override { return false; }
    bool overlapCapsule(const simulation::CapsuleVolume&) override { return false; }
    uint32_t kind;
    uint32_t surfaceFlags;
    uint32_t askedHints = 0xFFFFFFFFu;
    MeshDispatchData dispatch;

protected:
    void drawKind(DebugRenderer&, float) override {}
};

class WheelContactsTest : public GeometryTestScene {
protected:
    // A static wheel of radius 0.5 and travel 0.5 (a ray of length 1 straight down from its centre).
    WheelShape* wheelAt(const Vector3& position) {
        WheelCoreDescriptor descriptor;
        descriptor.radius = 0.5f;
        descriptor.suspensionTravel = 0.5f;
        ShapeCreationRecord record;
        record.kind = kShapeWheel;
        record.localPosition = position;
        record.materialIndex = kWheelMaterial;
        auto wheel =
            std::make_unique<WheelShape>(record, descriptor, scene.get(), nullptr, scene->shapeIds.take());
        WheelShape* raw = wheel.get();
        shapes.push_back(std::move(wheel));
        return raw;
    }
    // The shape a case stands on: 0 the tilted plane, 1 the offset sphere, 2 the turned box, 3 the lying
    // capsule.
    ShapeCore* caseShape(int which, double tilt) {
        switch (which) {
        case 0: {
            ShapeCreationRecord record = at(Vector3{0, 0, 0});
            record.kind = kShapePlane;
            record.planeNormal = Vector3{0.3f, 1.0f, 0.0f}.normalize();
            record.planeDistance = 0.0f;
            return makeShape<PlaneShape>(record, nullptr);
        }
        case 1:
            return makeShape<SphereShape>(at(Vector3{0.2f, -0.3f, 0}), nullptr, 0.5f);
        case 2:
            return makeShape<BoxShape>(at(Vector3{0, -0.4f, 0}, aboutAxis(2, tilt)), nullptr,
                                       Vector3{1.0f, 0.5f, 1.0f});
        default:
            return makeShape<CapsuleShape>(at(Vector3{0, -0.2f, 0.1f}, aboutAxis(2, M_PI / 2)), nullptr, 0.3f,
                                           1.0f);
        }
    }
    static Quaternion aboutAxis(int axis, double angle) {
        const float s = static_cast<float>(std::sin(angle / 2));
        const float c = static_cast<float>(std::cos(angle / 2));
        return Quaternion{axis == 0 ? s : 0.0f, axis == 1 ? s : 0.0f, axis == 2 ? s : 0.0f, c};
    }
    static ShapeCreationRecord at(const Vector3& position,
                                  const Quaternion& rotation = Quaternion{0, 0, 0, 1}) {
        ShapeCreationRecord record;
        record.localPosition = position;
        record.localOrientation = rotation;
        record.materialIndex = kOtherMaterial;
        return record;
    }
};

struct WheelCase {
    const char* name;
    int shape;      // WheelContactsTest::caseShape
    Vector3 point;  // where the ray from (0, 0.8, 0) straight down meets the shape
    Vector3 normal; // the contact normal
};

TEST_F(WheelContactsTest, TheSuspensionRayMeetsEachPrimitiveWhereTheClosedFormSays) {
    const double tilt = 0.2;
    const double n = std::sqrt(0.3 * 0.3 + 1.0);
    // The sphere of radius 0.5 at (0.2, -0.3, 0): x = 0 meets its top at y = -0.3 + sqrt(0.25 - 0.04).
    const double sphereTop = -0.3 + std::sqrt(0.21);
    // The box of half extents (1, 0.5, 1) at (0, -0.4, 0) turned by tilt about z: its top plane
    // n . (p - c) = 0.5 with n = (-sin, cos, 0) meets x = 0 at y = (0.5 - 0.4 cos) / cos.
    const double boxTop = (0.5 - 0.4 * std::cos(tilt)) / std::cos(tilt);
    // The capsule of radius 0.3 lying along x at (0, -0.2, 0.1): (y + 0.2)^2 + 0.1^2 = 0.09.
    const double capsuleTop = -0.2 + std::sqrt(0.08);
    const WheelCase cases[] = {
        {"tilted plane", 0, Vector3{0, 0, 0}, Vector3{float(0.3 / n), float(1.0 / n), 0}},
        {"offset sphere", 1, Vector3{0, float(sphereTop), 0},
         Vector3{float(-0.2 / 0.5), float((sphereTop + 0.3) / 0.5), 0}},
        {"turned box", 2, Vector3{0, float(boxTop), 0},
         Vector3{float(-std::sin(tilt)), float(std::cos(tilt)), 0}},
        {"lying capsule", 3, Vector3{0, float(capsuleTop), 0},
         Vector3{0, float((capsuleTop + 0.2) / 0.3), float(-0.1 / 0.3)}},
    };
    for (const WheelCase& c : cases) {
        WheelShape* wheel = wheelAt(Vector3{0, 0.8f, 0});
        ShapeCore* other = caseShape(c.shape, tilt);
        getShapePairDispatch().dispatchContacts(other, wheel, nullptr, nullptr);
        ASSERT_EQ(wheel->current.otherShape, other) << c.name;
        EXPECT_NEAR(wheel->current.point.x, c.point.x, 1e-5f) << c.name;
        EXPECT_NEAR(wheel->current.point.y, c.point.y, 1e-5f) << c.name;
        EXPECT_NEAR(wheel->current.point.z, c.point.z, 1e-5f) << c.name;
        EXPECT_NEAR(wheel->current.normal.x, c.normal.x, 1e-5f) << c.name;
        EXPECT_NEAR(wheel->current.normal.y, c.normal.y, 1e-5f) << c.name;
        EXPECT_NEAR(wheel->current.normal.z, c.normal.z, 1e-5f) << c.name;
        EXPECT_NEAR(wheel->current.contactPosition, 0.8f - c.point.y, 1e-5f) << c.name;
        EXPECT_EQ(wheel->current.otherMaterial, kOtherMaterial) << c.name;
        EXPECT_EQ(wheel->current.contactFeature, 0xFFFFFFFFu) << c.name;
    }
}

TEST_F(WheelContactsTest, AShapeBeyondTheRaysReachGivesNoContact) {
    WheelShape* wheel = wheelAt(Vector3{0, 0.8f, 0});
    // The sphere's top is at y = -0.3, 1.1 below the centre; the ray reaches 1.0.
    ShapeCore* sphere = makeShape<SphereShape>(at(Vector3{0, -0.8f, 0}), nullptr, 0.5f);
    getShapePairDispatch().dispatchContacts(wheel, sphere, nullptr, nullptr);
    EXPECT_EQ(wheel->current.otherShape, nullptr);
    EXPECT_EQ(wheel->current.contactPosition, kUnlimitedValue);
}

TEST_F(WheelContactsTest, EachKindIsAskedForItsFieldsAndASurfaceGivesItsTrianglesMaterialAndFace) {
    struct Case {
        const char* name;
        uint32_t kind;
        uint32_t flags;
        uint32_t hints;
        uint16_t material;
        uint32_t feature;
    };
    const Case cases[] = {
        {"convex", kShapeConvex, 0, kHitFaceNormal, kOtherMaterial, 0xFFFFFFFFu},
        {"mesh with smooth normals", kShapeTriangleMesh, kSurfaceSmoothNormals,
         kHitMaterial | kHitFaceIndex | kHitSmoothNormal, 42, 5},
        {"mesh with face normals", kShapeTriangleMesh, 0, kHitMaterial | kHitFaceNormal | kHitFaceIndex, 42,
         5},
        {"heightfield with smooth normals", kShapeHeightfield, kSurfaceSmoothNormals, 0x8C, 42, 5},
        {"heightfield with face normals", kShapeHeightfield, 0, 0xC8, 42, 5},
    };
    for (const Case& c : cases) {
        WheelShape* wheel = wheelAt(Vector3{0, 0.8f, 0});
        auto* other = makeShape<FakeRaycastShape>(at(Vector3{0, 0, 0}), nullptr, c.kind, c.flags);
        getShapePairDispatch().dispatchContacts(wheel, other, nullptr, nullptr);
        EXPECT_EQ(other->askedHints, c.hints) << c.name;
        ASSERT_EQ(wheel->current.otherShape, other) << c.name;
        EXPECT_EQ(wheel->current.otherMaterial, c.material) << c.name;
        EXPECT_EQ(wheel->current.contactFeature, c.feature) << c.name;
        EXPECT_NEAR(wheel->current.point.y, 0.55f, 1e-6f) << c.name;
    }
}

TEST_F(WheelContactsTest, ASpecialMeshPairOfAWheelUsesTheSurfaceRoutineAndTwoWheelsHaveNone) {
    WheelShape* wheel = wheelAt(Vector3{0, 0.8f, 0});
    auto* mesh = makeShape<FakeRaycastShape>(at(Vector3{0, 0, 0}), nullptr, kShapeTriangleMesh, 0);
    mesh->dispatch.specialDispatch = kMeshSpecialDispatch;
    getShapePairDispatch().dispatchContacts(mesh, wheel, nullptr, nullptr);
    EXPECT_EQ(mesh->askedHints, kWheelSurfaceFaceHints);
    EXPECT_EQ(wheel->current.otherMaterial, 42);
    EXPECT_EQ(getShapePairDispatch().contactRoutines[shapePairSlot(kShapeWheel, kShapeWheel)], nullptr);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest

#include "support/SdkSceneFixture.h"

namespace vireo::physicssdk {
namespace {

class SceneWheelContactsTest : public SdkSceneFixture {};

TEST_F(SceneWheelContactsTest, AWheelOnABodyAboveAStaticBoxGetsItsContactFromTheStepsContactRoutine) {
    SceneDescriptor descriptor;
    descriptor.gravity.set(0.0f, -9.81f, 0.0f);
    SdkScene* scene = createScene(descriptor);
    ASSERT_NE(scene, nullptr);
    SceneCore* core = scene->getLowLevelScene();
    // The box's top face is y = 0.
    ShapeCore* ground = addStaticBox(core, Vector3{0.0f, -0.5f, 0.0f}, Vector3{10.0f, 0.5f, 10.0f});
    ASSERT_NE(ground, nullptr);
    RigidBodyCore* body = addBoxBody(core, Vector3{0.0f, 0.8f, 0.0f}, Vector3{0.2f, 0.1f, 0.2f});
    ASSERT_NE(body, nullptr);
    WheelCoreDescriptor wheelDescriptor;
    wheelDescriptor.radius = 0.5f;
    wheelDescriptor.suspensionTravel = 0.5f;
    ShapeCreationRecord record;
    record.kind = kShapeWheel;
    record.body = body;
    record.wheel = &wheelDescriptor;
    auto* wheel = static_cast<WheelShape*>(keepShape(core->createShape(record)));
    ASSERT_NE(wheel, nullptr);
    stepScene(scene, 1.0f / 60.0f);
    WheelContactData contact;
    // The ray from the wheel's centre straight down, 1 long, meets the top face where the centre is now.
    ASSERT_EQ(wheel->getContact(contact), ground);
    const float centreY = wheel->getGlobalPose()->translation.y;
    EXPECT_NEAR(contact.point.y, 0.0f, 1e-5f);
    EXPECT_NEAR(contact.contactPosition, centreY, 1e-2f);
    releaseShapes();
    m_root->releaseScene(scene);
}

} // namespace
} // namespace vireo::physicssdk
