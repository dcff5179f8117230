// Continuous collision of fast bodies through the scene core's step: a small fast sphere against a thin
// wall over random directions and a spinning thin plate against the wall over random starts and spins, the
// wall a kinematic box with a skeleton or a static triangle mesh, in both sweep orders (the order follows the
// parity of the scene's step stamp), never ending beyond the wall; the quadratic solver of the rotational
// search against the quadratic formula in long double over a table of coefficients, including c = 0 and b^2
// much larger than 4ac; a skeleton loaded into a working set again after a change of its features, of the
// pose or of the set holding the new features bit for bit; two walls sharing one skeleton each stopping the
// spheres shot at them.

#include "physics-sdk/simulation/ContinuousCollision.h"
#include "../scenecore/SceneStepTestScene.h"
#include "MeshShapeTestScene.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/scenecore/SkeletonMesh.h"
#include "physics-sdk/scenecore/SweptPairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

namespace vireo::physicssdk {
namespace {

using geometrytest::SceneStepTestScene;

// ---- solveQuadratic ----

struct QuadraticCase {
    float a;
    float b;
    float c;
};

void PrintTo(const QuadraticCase& q, std::ostream* out) {
    *out << "a " << q.a << " b " << q.b << " c " << q.c;
}

class SolveQuadraticTest : public ::testing::TestWithParam<QuadraticCase> {};

TEST_P(SolveQuadraticTest, RootsMatchTheQuadraticFormulaInLongDouble) {
    const QuadraticCase q = GetParam();
    const long double a = q.a;
    const long double b = q.b;
    const long double c = q.c;
    const long double discriminant = b * b - 4.0L * a * c;
    float r1 = std::nanf("");
    float r2 = std::nanf("");
    const uint32_t count = solveQuadratic(q.a, q.b, q.c, r1, r2);
    if (discriminant < 0.0L) {
        EXPECT_EQ(count, 0u);
        return;
    }
    ASSERT_EQ(count, 2u);
    const long double root = std::sqrt(discriminant);
    long double low = (-b - root) / (2.0L * a);
    long double high = (-b + root) / (2.0L * a);
    if (low > high) {
        std::swap(low, high);
    }
    ASSERT_TRUE(std::isfinite(r1) && std::isfinite(r2));
    const auto near = [](float got, long double expected) {
        const long double tolerance = 4.0e-6L * std::fabs(expected) + 1.0e-30L;
        return std::fabs(static_cast<long double>(got) - expected) <= tolerance;
    };
    EXPECT_TRUE(near(r1, low)) << r1 << " vs " << static_cast<double>(low);
    EXPECT_TRUE(near(r2, high)) << r2 << " vs " << static_cast<double>(high);
}

INSTANTIATE_TEST_SUITE_P(
    Coefficients, SolveQuadraticTest,
    ::testing::Values(QuadraticCase{1.0f, -3.0f, 2.0f}, QuadraticCase{2.0f, 5.0f, -3.0f},
                      QuadraticCase{-1.0f, 0.5f, 6.0f}, QuadraticCase{1.0f, 0.0f, -4.0f},
                      QuadraticCase{1.0f, -7.0f, 0.0f}, QuadraticCase{1.0f, 7.0f, 0.0f},
                      QuadraticCase{-3.0f, 2.0f, 0.0f}, QuadraticCase{1.0f, 1.0e4f, 1.0e-4f},
                      QuadraticCase{1.0f, -1.0e4f, 1.0e-4f}, QuadraticCase{1.0e-3f, 200.0f, -1.0e-3f},
                      QuadraticCase{3.0f, -1.0e5f, 2.0f}, QuadraticCase{1.0f, 1.0f, 1.0f}));

TEST(SolveQuadraticEdgeTest, DegenerateFormsGiveOneOrNoRoot) {
    float r1 = 0.0f;
    float r2 = 0.0f;
    ASSERT_EQ(solveQuadratic(0.0f, 2.0f, -3.0f, r1, r2), 1u); // linear
    EXPECT_FLOAT_EQ(r1, 1.5f);
    EXPECT_EQ(solveQuadratic(0.0f, 0.0f, 1.0f, r1, r2), 0u);
    ASSERT_EQ(solveQuadratic(1.0f, -4.0f, 4.0f, r1, r2), 1u); // a double root
    EXPECT_FLOAT_EQ(r1, 2.0f);
}

// ---- the scene's swept collision ----

constexpr float kDt = 1.0f / 60.0f;
constexpr float kSkin = 0.01f;
constexpr float kWallHalfThickness = 0.005f;
constexpr float kWallHalfSize = 6.0f;

// A convex point set's triangles, each wound so that its normal points away from the origin (the shapes
// here are centred on their frame).
std::vector<uint32_t> outwardTriangles(const std::vector<Vector3>& points, std::vector<uint32_t> triangles) {
    for (size_t t = 0; t < triangles.size(); t += 3) {
        const Vector3& a = points[triangles[t]];
        const Vector3& b = points[triangles[t + 1]];
        const Vector3& c = points[triangles[t + 2]];
        const Vector3 e1{b.x - a.x, b.y - a.y, b.z - a.z};
        const Vector3 e2{c.x - a.x, c.y - a.y, c.z - a.z};
        const Vector3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        if (n.x * (a.x + b.x + c.x) + n.y * (a.y + b.y + c.y) + n.z * (a.z + b.z + c.z) < 0.0f) {
            std::swap(triangles[t + 1], triangles[t + 2]);
        }
    }
    return triangles;
}

// A skeleton from those triangles.
std::unique_ptr<SkeletonMesh> convexSkeleton(const std::vector<Vector3>& points,
                                             std::vector<uint32_t> corners) {
    const std::vector<uint32_t> triangles = outwardTriangles(points, std::move(corners));
    SimpleTriangleMeshDescriptor descriptor;
    descriptor.vertexCount = static_cast<uint32_t>(points.size());
    descriptor.triangleCount = static_cast<uint32_t>(triangles.size() / 3);
    descriptor.vertexStride = sizeof(Vector3);
    descriptor.triangleStride = 3 * sizeof(uint32_t);
    descriptor.vertices = points.data();
    descriptor.triangles = triangles.data();
    auto skeleton = std::make_unique<SkeletonMesh>();
    EXPECT_EQ(skeleton->build(descriptor), 1u);
    return skeleton;
}

std::vector<Vector3> boxCorners(const Vector3& h) {
    std::vector<Vector3> corners;
    for (int i = 0; i < 8; ++i) {
        corners.push_back(Vector3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
    }
    return corners;
}
const std::vector<uint32_t> kBoxTriangles = {0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                             2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 3, 7, 1, 7, 5};

std::unique_ptr<SkeletonMesh> boxSkeleton(const Vector3& h) {
    return convexSkeleton(boxCorners(h), kBoxTriangles);
}

// The icosahedron with its vertices on the sphere.
std::unique_ptr<SkeletonMesh> sphereSkeleton(float radius) {
    const float g = 0.5f * (1.0f + std::sqrt(5.0f));
    const float s = radius / std::sqrt(1.0f + g * g);
    std::vector<Vector3> p = {{-s, g * s, 0}, {s, g * s, 0}, {-s, -g * s, 0}, {s, -g * s, 0},
                              {0, -s, g * s}, {0, s, g * s}, {0, -s, -g * s}, {0, s, -g * s},
                              {g * s, 0, -s}, {g * s, 0, s}, {-g * s, 0, -s}, {-g * s, 0, s}};
    return convexSkeleton(p, {0, 11, 5,  0, 5,  1, 0, 1, 7, 0, 7,  10, 0, 10, 11, 1, 5, 9, 5, 11,
                              4, 11, 10, 2, 10, 7, 6, 7, 1, 8, 3,  9,  4, 3,  4,  2, 3, 2, 6, 3,
                              6, 8,  3,  8, 9,  4, 9, 5, 2, 4, 11, 6,  2, 10, 8,  6, 7, 9, 8, 1});
}

// ---- the searches on their own ----

Matrix3x4 poseOf(const Quaternion& q, const Vector3& p) {
    Matrix3x4 pose;
    pose.rotation.fromQuaternion(q);
    pose.translation = p;
    return pose;
}

Quaternion turnAbout(const Vector3& axis, float angle) {
    const float s = std::sin(0.5f * angle);
    return Quaternion{axis.x * s, axis.y * s, axis.z * s, std::cos(0.5f * angle)};
}

// The rotation that takes the unit vector a onto the unit vector b.
Quaternion turnOnto(const Vector3& a, const Vector3& b) {
    const Vector3 c{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    Quaternion q{c.x, c.y, c.z, 1.0f + a.x * b.x + a.y * b.y + a.z * b.z};
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return Quaternion{q.x / length, q.y / length, q.z / length, q.w / length};
}

void loadPlain(SweepWorkingSet& set, SkeletonMesh& skeleton, const Matrix3x4& pose) {
    ASSERT_TRUE(set.reservePlain(skeleton.triangleCount(), skeleton.edgeCount(), skeleton.vertexCount()));
    set.setEdgeNormalRotation(pose.rotation);
    skeleton.appendAll(set, pose);
}

void loadSwept(SweepWorkingSet& set, SkeletonMesh& skeleton, const Matrix3x4& pose, const Vector3& motion) {
    ASSERT_TRUE(set.reserveSwept(skeleton.triangleCount(), skeleton.edgeCount(), skeleton.vertexCount()));
    const float length = motion.length();
    const Vector3 direction{motion.x / length, motion.y / length, motion.z / length};
    Vector3 local;
    pose.rotation.transposeTransformInto(direction, local);
    skeleton.appendFacing(set, pose, local, motion);
}

// A mover 3 m before the reference along -x travelling 4 m along +x; the gap is what the two leading
// features leave between them, so the fraction is (gap - skin) / 4 and the normal -x.
struct LinearImpactCase {
    const char* name;
    Vector3 moverHalf;
    Quaternion moverTurn;
    Vector3 referenceHalf;
    Quaternion referenceTurn;
    float lateral;   // the mover's offset along y
    float gap;       // -1: a miss
    float skinShare; // of the skin along x: a box edge's normal is one of its faces' normals
};

void PrintTo(const LinearImpactCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr float kHalfDiagonal = 0.70710678f;    // a unit cube's edge 45 degrees round: its reach
constexpr float kHalfBodyDiagonal = 0.8660254f; // a unit cube's corner turned onto the axis

// The searches allocate their working sets through the SDK's allocator: the fixture sets it up.
class LinearImpactTest : public SceneStepTestScene, public ::testing::WithParamInterface<LinearImpactCase> {};
class RotationalImpactTest : public SceneStepTestScene {};
class SweepSetLoadTest : public SceneStepTestScene {};

TEST_P(LinearImpactTest, FractionAndNormalMatchTheGapBetweenTheLeadingFeatures) {
    const LinearImpactCase c = GetParam();
    constexpr float kDistance = 3.0f;
    constexpr float kTravel = 4.0f;
    constexpr float kTestSkin = 0.05f;
    const std::unique_ptr<SkeletonMesh> mover = boxSkeleton(c.moverHalf);
    const std::unique_ptr<SkeletonMesh> reference = boxSkeleton(c.referenceHalf);
    SweepWorkingSet moving;
    SweepWorkingSet fixed;
    const Vector3 motion{kTravel, 0.0f, 0.0f};
    loadSwept(moving, *mover, poseOf(c.moverTurn, Vector3{-kDistance, c.lateral, 0.0f}), motion);
    loadPlain(fixed, *reference, poseOf(c.referenceTurn, Vector3{0.0f, 0.0f, 0.0f}));
    Vector3 point;
    Vector3 normal{0.0f, 0.0f, 0.0f};
    const float t = linearImpactBetweenSkeletons(moving, fixed, motion, kTestSkin, point, normal);
    if (c.gap < 0.0f) {
        EXPECT_EQ(t, 1.0f);
        return;
    }
    EXPECT_NEAR(t, (c.gap - c.skinShare * kTestSkin) / kTravel, 1e-4f);
    EXPECT_NEAR(normal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(normal.y, 0.0f, 1e-3f);
    EXPECT_NEAR(normal.z, 0.0f, 1e-3f);
}

const Quaternion kNoTurn{0.0f, 0.0f, 0.0f, 1.0f};
const Vector3 kUnitHalf{0.5f, 0.5f, 0.5f};
const Vector3 kWideHalf{0.5f, 2.0f, 2.0f};

INSTANTIATE_TEST_SUITE_P(
    Features, LinearImpactTest,
    ::testing::Values(
        LinearImpactCase{"face on face", kUnitHalf, kNoTurn, kUnitHalf, kNoTurn, 0.0f, 2.0f, 1.0f},
        LinearImpactCase{"mover vertices on a face", kUnitHalf, turnAbout(Vector3{0, 0, 1}, 0.7853982f),
                         kWideHalf, kNoTurn, 0.0f, 2.5f - kHalfDiagonal, 1.0f},
        LinearImpactCase{"mover face on a reference corner", kWideHalf, kNoTurn, kUnitHalf,
                         turnOnto(Vector3{-0.57735027f, -0.57735027f, -0.57735027f}, Vector3{-1, 0, 0}), 0.0f,
                         2.5f - kHalfBodyDiagonal, 1.0f},
        LinearImpactCase{"crossed edges", kUnitHalf, turnAbout(Vector3{0, 0, 1}, 0.7853982f), kUnitHalf,
                         turnAbout(Vector3{0, 1, 0}, 0.7853982f), 0.0f, 3.0f - 2.0f * kHalfDiagonal,
                         kHalfDiagonal},
        LinearImpactCase{"passing beside", kUnitHalf, kNoTurn, kUnitHalf, kNoTurn, 1.5f, -1.0f, 1.0f}));

// The set the skeleton loader filled holds, bit for bit, what a fresh set filled straight from the skeleton
// at the pose holds.
void expectFreshFeatures(const SweepWorkingSet& got, SkeletonMesh& skeleton, const Matrix3x4& pose,
                         const char* change) {
    SweepWorkingSet fresh;
    loadPlain(fresh, skeleton, pose);
    EXPECT_EQ(got.kind(), SweepSetKind::Plain) << change;
    ASSERT_EQ(got.faceCount(), fresh.faceCount()) << change;
    ASSERT_EQ(got.edgeCount(), fresh.edgeCount()) << change;
    ASSERT_EQ(got.vertexCount(), fresh.vertexCount()) << change;
    for (uint32_t i = 0; i < fresh.faceCount(); ++i) {
        EXPECT_EQ(std::memcmp(&got.face(i), &fresh.face(i), sizeof(SweepFace)), 0) << change << " face " << i;
    }
    for (uint32_t i = 0; i < fresh.edgeCount(); ++i) {
        EXPECT_EQ(std::memcmp(&got.plainEdge(i), &fresh.plainEdge(i), sizeof(SweepEdge)), 0)
            << change << " edge " << i;
    }
    for (uint32_t i = 0; i < fresh.vertexCount(); ++i) {
        EXPECT_EQ(std::memcmp(&got.plainVertex(i), &fresh.plainVertex(i), sizeof(SweepVertex)), 0)
            << change << " vertex " << i;
    }
}

// Boxes all have the same feature counts, so a set left as it was would pass any count check: only the
// features tell a stale set.
TEST_F(SweepSetLoadTest, ASkeletonLoadedAgainAfterAnyChangeOfSkeletonPoseOrSetHoldsTheNewFeatures) {
    const std::unique_ptr<SkeletonMesh> first = boxSkeleton(Vector3{0.5f, 0.5f, 0.5f});
    const std::unique_ptr<SkeletonMesh> second = boxSkeleton(Vector3{0.3f, 0.6f, 0.2f});
    const std::unique_ptr<SkeletonMesh> third = boxSkeleton(Vector3{0.2f, 0.7f, 0.4f});
    std::vector<uint8_t> thirdSaved(third->savedSize());
    ASSERT_EQ(third->save(thirdSaved.data(), uint32_t(thirdSaved.size())), thirdSaved.size());
    const Matrix3x4 pose = poseOf(turnAbout(Vector3{0.6f, 0.0f, 0.8f}, 0.4f), Vector3{1.0f, -2.0f, 0.5f});
    // The same pose but for the last bit of one coordinate.
    Matrix3x4 nudged = pose;
    nudged.translation.y = std::nextafter(pose.translation.y, 0.0f);
    const Matrix3x4 turned = poseOf(turnAbout(Vector3{0.0f, 1.0f, 0.0f}, 1.1f), pose.translation);
    const std::vector<Vector3> otherCorners = boxCorners(Vector3{0.9f, 0.1f, 0.3f});
    const std::vector<uint32_t> otherTriangles = outwardTriangles(otherCorners, kBoxTriangles);
    SimpleTriangleMeshDescriptor other;
    other.vertexCount = uint32_t(otherCorners.size());
    other.triangleCount = uint32_t(otherTriangles.size() / 3);
    other.vertexStride = sizeof(Vector3);
    other.triangleStride = 3 * sizeof(uint32_t);
    other.vertices = otherCorners.data();
    other.triangles = otherTriangles.data();

    SweepWorkingSet set;
    struct Change {
        const char* name;
        std::function<void()> apply;
        SkeletonMesh* skeleton;
        const Matrix3x4* at;
    };
    const Change changes[] = {
        {"first load", [] {}, first.get(), &pose},
        {"the same skeleton at the same pose", [] {}, first.get(), &pose},
        {"one bit of the pose", [] {}, first.get(), &nudged},
        {"the rotation of the pose", [] {}, first.get(), &turned},
        {"another skeleton", [] {}, second.get(), &turned},
        {"back to the first skeleton", [] {}, first.get(), &turned},
        {"the skeleton built again in place", [&] { ASSERT_EQ(first->build(other), 1u); }, first.get(),
         &turned},
        {"the skeleton loaded from saved bytes",
         [&] { ASSERT_EQ(first->load(thirdSaved.data(), uint32_t(thirdSaved.size())), thirdSaved.size()); },
         first.get(), &turned},
        {"the set filled plainly with another skeleton", [&] { loadPlain(set, *second, turned); },
         first.get(), &turned},
        {"the set filled as a swept set",
         [&] {
             loadSwept(set, *first, turned, Vector3{1.0f, 0.0f, 0.0f});
         },
         first.get(), &turned},
        {"the skeleton released", [&] { first->release(); }, first.get(), &turned},
    };
    for (const Change& change : changes) {
        change.apply();
        ASSERT_TRUE(set.loadPlainSkeleton(*change.skeleton, *change.at)) << change.name;
        expectFreshFeatures(set, *change.skeleton, *change.at, change.name);
    }
    EXPECT_EQ(set.vertexCount(), 0u);
}

TEST_F(RotationalImpactTest, ATurningRodStopsWhereItsCornerComesWithinTheSkinOfAFace) {
    // A rod along y (half 0.05 x 0.5 x 0.05) turning about +z through its centre toward a wall whose near
    // face is at x = d: its corner (0.05, -0.5) reaches x = r sin(phi + alpha), alpha = atan2(0.05, 0.5).
    const Vector3 rodHalf{0.05f, 0.5f, 0.05f};
    const std::unique_ptr<SkeletonMesh> rod = boxSkeleton(rodHalf);
    const std::unique_ptr<SkeletonMesh> wall = boxSkeleton(Vector3{0.05f, 2.0f, 2.0f});
    for (float d : {0.2f, 0.3f, 0.45f}) {
        for (float skin : {0.0f, 0.02f}) {
            SweepContext context;
            loadPlain(context.movingSet, *rod, poseOf(kNoTurn, Vector3{0, 0, 0}));
            loadPlain(context.targetSet, *wall, poseOf(kNoTurn, Vector3{d + 0.05f, 0, 0}));
            context.rotationCentre.set(0, 0, 0);
            context.rotationAxis.set(0, 0, 1);
            context.sweepAmount = 1.2f;
            context.motion.set(0, 0, 1.2f);
            float t = kSweepNoHit;
            Vector3 point;
            Vector3 normal{0.0f, 0.0f, 0.0f};
            rotationalImpactBetweenSkeletons(context, skin, t, point, normal);
            const double r = std::sqrt(0.05 * 0.05 + 0.5 * 0.5);
            const double phi = std::asin((d - skin) / r) - std::atan2(0.05, 0.5);
            EXPECT_NEAR(t, phi / 1.2, 1e-4) << "d " << d << " skin " << skin;
            EXPECT_NEAR(normal.x, -1.0f, 1e-3f);
            // Turning the other way, the same corner's mirror leads: the same angle.
            context.rotationAxis.set(0, 0, -1);
            context.motion.set(0, 0, -1.2f);
            float back = kSweepNoHit;
            rotationalImpactBetweenSkeletons(context, skin, back, point, normal);
            EXPECT_NEAR(back, phi / 1.2, 1e-4) << "d " << d << " skin " << skin;
        }
    }
    // Too far to reach within the sweep: no hit, the result as the caller left it.
    SweepContext context;
    loadPlain(context.movingSet, *rod, poseOf(kNoTurn, Vector3{0, 0, 0}));
    loadPlain(context.targetSet, *wall, poseOf(kNoTurn, Vector3{0.7f, 0, 0}));
    context.rotationAxis.set(0, 0, 1);
    context.sweepAmount = 1.2f;
    float t = kSweepNoHit;
    Vector3 point;
    Vector3 normal;
    rotationalImpactBetweenSkeletons(context, 0.0f, t, point, normal);
    EXPECT_EQ(t, kSweepNoHit);
}

enum class WallKind { KinematicBox, StaticMesh };

const char* wallName(WallKind kind) {
    return kind == WallKind::KinematicBox ? " kinematic box wall" : " mesh wall";
}

class ContinuousCollisionTest : public geometrytest::MeshShapeTestScene {
protected:
    void SetUp() override {
        MeshShapeTestScene::SetUp();
        m_drivenMode = getSdkParameter(kSdkParameterDrivenMode);
        m_skin = getSdkParameter(kSdkParameterSweepSkin);
        ASSERT_TRUE(setSdkParameter(kSdkParameterDrivenMode, 1.0f));
        ASSERT_TRUE(setSdkParameter(kSdkParameterSweepSkin, kSkin));
        const Vector3 half{kWallHalfThickness, kWallHalfSize, kWallHalfSize};
        m_wallSkeleton = boxSkeleton(half);
        MeshCookingInput wall;
        wall.vertices = boxCorners(half);
        wall.triangles = outwardTriangles(wall.vertices, kBoxTriangles);
        m_wallMesh = cookMesh(wall);
        ASSERT_NE(m_wallMesh, nullptr);
    }
    void TearDown() override {
        setSdkParameter(kSdkParameterDrivenMode, m_drivenMode);
        setSdkParameter(kSdkParameterSweepSkin, m_skin);
        MeshShapeTestScene::TearDown();
    }

    ShapeCore* addShape(ShapeCreationRecord record, RigidBodyCore* body, SkeletonMesh* skeleton) {
        record.body = body;
        record.sweptSkeleton = skeleton;
        record.shapeFlags |= kShapeFlagDynamicSwept;
        auto* shape = static_cast<ShapeCore*>(stepScene->createShape(record));
        EXPECT_NE(shape, nullptr);
        if (shape != nullptr) {
            madeShapes.push_back(shape);
        }
        return shape;
    }

    // A fresh scene with the wall (a thin box across x = 0: a kinematic box with its skeleton or a static
    // triangle mesh) and, when linearFirst, one empty step so that the first moving step runs on an even
    // stamp (the linear part first).
    void makeWallScene(bool linearFirst, WallKind kind = WallKind::KinematicBox) {
        releaseStepScene();
        makeStepScene(Vector3{0.0f, 0.0f, 0.0f});
        const Vector3 half{kWallHalfThickness, kWallHalfSize, kWallHalfSize};
        if (kind == WallKind::KinematicBox) {
            RigidBodyCore* wall = makeBody(boxBodyDescriptor(half, Vector3{0, 0, 0}, 1000.0f));
            wall->setKinematic(true);
            ShapeCreationRecord record;
            record.kind = kShapeBox;
            record.halfExtents = half;
            addShape(record, wall, m_wallSkeleton.get());
        } else {
            staticMeshShape(m_wallMesh);
        }
        if (linearFirst) {
            stepOnce(kDt);
        }
    }

    float m_drivenMode = 0.0f;
    float m_skin = 0.0f;
    std::unique_ptr<SkeletonMesh> m_wallSkeleton;
    TriangleMesh* m_wallMesh = nullptr;
};

TEST_F(ContinuousCollisionTest, AFastSphereNeverEndsBeyondAThinWallFromAnyDirectionInEitherSweepOrder) {
    constexpr float kRadius = 0.1f;
    constexpr float kSpeed = 200.0f;
    const std::unique_ptr<SkeletonMesh> skeleton = sphereSkeleton(kRadius);
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> cone(0.0f, 0.7f);
    std::uniform_real_distribution<float> around(0.0f, 6.2831853f);
    std::uniform_real_distribution<float> distance(0.3f, 3.0f);
    for (WallKind kind : {WallKind::KinematicBox, WallKind::StaticMesh}) {
        for (bool linearFirst : {false, true}) {
            for (int trial = 0; trial < 1000; ++trial) {
                const float tilt = cone(random);
                const float turn = around(random);
                const float start = distance(random);
                const Vector3 velocity{kSpeed * std::cos(tilt), kSpeed * std::sin(tilt) * std::cos(turn),
                                       kSpeed * std::sin(tilt) * std::sin(turn)};
                makeWallScene(linearFirst, kind);
                BodyCoreDescriptor descriptor =
                    boxBodyDescriptor(Vector3{kRadius, kRadius, kRadius}, Vector3{-start, 0.0f, 0.0f}, 1.0f);
                descriptor.linearVelocity = velocity;
                RigidBodyCore* ball = makeBody(descriptor);
                ShapeCreationRecord record;
                record.kind = kShapeSphere;
                record.radius = kRadius;
                addShape(record, ball, skeleton.get());
                ASSERT_EQ(stepScene->stepStamp & kSweepRotationFirst, linearFirst ? 0u : kSweepRotationFirst);
                bool reachedWall = false;
                for (int step = 0; step < 4; ++step) {
                    stepOnce(kDt);
                    const float x = ball->massPose.position.x;
                    ASSERT_LT(x, -kWallHalfThickness)
                        << "trial " << trial << " step " << step
                        << (linearFirst ? " linear first" : " rotation first") << wallName(kind);
                    reachedWall = reachedWall || x > -kWallHalfThickness - 2.0f * kRadius - 2.0f * kSkin;
                }
                EXPECT_TRUE(reachedWall) << "trial " << trial << wallName(kind);
            }
        }
    }
}

TEST_F(ContinuousCollisionTest, ASpinningThinPlateNeverEndsBeyondTheWallInEitherSweepOrder) {
    // A plate 1 m long and 4 cm thick, its centre 0.3 m before the wall, spinning about z so that one
    // end swings into the wall well within one step.
    const Vector3 half{0.02f, 0.5f, 0.2f};
    const std::unique_ptr<SkeletonMesh> skeleton = boxSkeleton(half);
    std::mt19937 random(99);
    std::uniform_real_distribution<float> startAngle(-0.3f, 0.3f);
    std::uniform_real_distribution<float> spin(50.0f, 84.0f);
    for (WallKind kind : {WallKind::KinematicBox, WallKind::StaticMesh}) {
        for (bool linearFirst : {false, true}) {
            for (int trial = 0; trial < 200; ++trial) {
                makeWallScene(linearFirst, kind);
                const float angle = startAngle(random);
                const float omega = (trial & 1) ? spin(random) : -spin(random);
                BodyCoreDescriptor descriptor = boxBodyDescriptor(half, Vector3{-0.3f, 0.0f, 0.0f}, 1.0f);
                descriptor.globalOrientation =
                    Quaternion{0.0f, 0.0f, std::sin(0.5f * angle), std::cos(0.5f * angle)};
                descriptor.angularVelocity = Vector3{0.0f, 0.0f, omega};
                RigidBodyCore* plate = makeBody(descriptor);
                ShapeCreationRecord record;
                record.kind = kShapeBox;
                record.halfExtents = half;
                addShape(record, plate, skeleton.get());
                float nearest = kCoordinateMin;
                for (int step = 0; step < 4; ++step) {
                    stepOnce(kDt);
                    Matrix3x3 rotation;
                    rotation.fromQuaternion(plate->massPose.rotation);
                    float reach = kCoordinateMin;
                    for (int i = 0; i < 8; ++i) {
                        const Vector3 corner{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                                             (i & 4) ? half.z : -half.z};
                        Vector3 turned;
                        rotation.transformInto(corner, turned);
                        reach = std::max(reach, plate->massPose.position.x + turned.x);
                    }
                    ASSERT_LT(reach, kWallHalfThickness)
                        << "trial " << trial << " step " << step
                        << (linearFirst ? " linear first" : " rotation first") << wallName(kind);
                    nearest = std::max(nearest, reach);
                }
                // The plate was stopped at the wall, not turned away before reaching it.
                EXPECT_GT(nearest, -kWallHalfThickness - 0.1f) << "trial " << trial << wallName(kind);
            }
        }
    }
}

TEST_F(ContinuousCollisionTest, TwoWallsSharingOneSkeletonEachStopTheSpheresShotAtThem) {
    // Walls across x = 0 and x = kGap sharing the wall skeleton, each with spheres shot at it from outside
    // the pair, so that sweeps against the two walls alternate within every step.
    constexpr float kRadius = 0.1f;
    constexpr float kGap = 5.0f;
    const std::unique_ptr<SkeletonMesh> skeleton = sphereSkeleton(kRadius);
    const Vector3 half{kWallHalfThickness, kWallHalfSize, kWallHalfSize};
    for (bool linearFirst : {false, true}) {
        releaseStepScene();
        makeStepScene(Vector3{0.0f, 0.0f, 0.0f});
        for (float x : {0.0f, kGap}) {
            RigidBodyCore* wall = makeBody(boxBodyDescriptor(half, Vector3{x, 0, 0}, 1000.0f));
            wall->setKinematic(true);
            ShapeCreationRecord record;
            record.kind = kShapeBox;
            record.halfExtents = half;
            addShape(record, wall, m_wallSkeleton.get());
        }
        if (linearFirst) {
            stepOnce(kDt);
        }
        std::vector<RigidBodyCore*> nearBalls;
        std::vector<RigidBodyCore*> farBalls;
        for (int lane = 0; lane < 4; ++lane) {
            const float y = -3.0f + 2.0f * float(lane);
            for (bool far : {false, true}) {
                const float start = 0.4f + 0.5f * float(lane);
                const Vector3 position{far ? kGap + start : -start, y, 0.0f};
                BodyCoreDescriptor descriptor =
                    boxBodyDescriptor(Vector3{kRadius, kRadius, kRadius}, position, 1.0f);
                descriptor.linearVelocity = Vector3{far ? -200.0f : 200.0f, 0.0f, 0.0f};
                RigidBodyCore* ball = makeBody(descriptor);
                ShapeCreationRecord record;
                record.kind = kShapeSphere;
                record.radius = kRadius;
                addShape(record, ball, skeleton.get());
                (far ? farBalls : nearBalls).push_back(ball);
            }
        }
        for (int step = 0; step < 4; ++step) {
            stepOnce(kDt);
            for (const RigidBodyCore* ball : nearBalls) {
                ASSERT_LT(ball->massPose.position.x, -kWallHalfThickness) << "step " << step << linearFirst;
            }
            for (const RigidBodyCore* ball : farBalls) {
                ASSERT_GT(ball->massPose.position.x, kGap + kWallHalfThickness)
                    << "step " << step << linearFirst;
            }
        }
    }
}

TEST_F(ContinuousCollisionTest, TwoFastSpheresMeetingHeadOnAreClampedToTheSameFraction) {
    constexpr float kRadius = 0.1f;
    const std::unique_ptr<SkeletonMesh> skeleton = sphereSkeleton(kRadius);
    for (bool linearFirst : {false, true}) {
        for (float lateral : {0.0f, 0.05f}) {
            releaseStepScene();
            makeStepScene(Vector3{0.0f, 0.0f, 0.0f});
            if (linearFirst) {
                stepOnce(kDt);
            }
            RigidBodyCore* balls[2];
            for (int i = 0; i < 2; ++i) {
                const float side = i == 0 ? -1.0f : 1.0f;
                BodyCoreDescriptor descriptor = boxBodyDescriptor(
                    Vector3{kRadius, kRadius, kRadius}, Vector3{1.5f * side, side * lateral, 0.0f}, 1.0f);
                descriptor.linearVelocity = Vector3{-200.0f * side, 0.0f, 0.0f};
                balls[i] = makeBody(descriptor);
                ShapeCreationRecord record;
                record.kind = kShapeSphere;
                record.radius = kRadius;
                addShape(record, balls[i], skeleton.get());
            }
            stepOnce(kDt);
            // Without the sweep each would travel 3.3 m and pass the other.
            EXPECT_LT(balls[0]->massPose.position.x, balls[1]->massPose.position.x) << linearFirst << lateral;
            EXPECT_EQ(balls[0]->timeOfImpact, balls[1]->timeOfImpact);
            EXPECT_LT(balls[0]->timeOfImpact, 2.0f);
            EXPECT_NEAR(balls[0]->massPose.position.x, -balls[1]->massPose.position.x, 1e-4f);
        }
    }
}

// The velocity fix: (fraction, the body stopped in its previous sweep) -> the velocity after it, with the
// normal +x and the velocity (-5, 2, 0) before: its approach along the normal removed and one unit of
// speed along the normal added, only for a stop almost at once of a body stopped before.
struct VelocityFixCase {
    float fraction;
    bool stoppedBefore;
    Vector3 expected;
    bool marked;
};

TEST_F(ContinuousCollisionTest, AVelocityFixNeedsAStopAtOnceAfterAStop) {
    const VelocityFixCase cases[] = {{0.0f, true, {1.0f, 2.0f, 0.0f}, true},
                                     {0.5f, true, {-5.0f, 2.0f, 0.0f}, false},
                                     {0.0f, false, {-5.0f, 2.0f, 0.0f}, false}};
    makeStepScene(Vector3{0.0f, 0.0f, 0.0f});
    for (const VelocityFixCase& c : cases) {
        RigidBodyCore* body = makeBox(Vector3{0.1f, 0.1f, 0.1f}, Vector3{0, 0, 0}, 1.0f);
        body->setLinearVelocity(Vector3{-5.0f, 2.0f, 0.0f});
        if (c.stoppedBefore) {
            body->setStateFlag(kBodyStateImpactPending);
        }
        applySweepVelocityFix(*body, c.fraction, Vector3{1.0f, 0.0f, 0.0f});
        EXPECT_FLOAT_EQ(body->linearVelocity.x, c.expected.x);
        EXPECT_FLOAT_EQ(body->linearVelocity.y, c.expected.y);
        EXPECT_FLOAT_EQ(body->linearVelocity.z, c.expected.z);
        EXPECT_EQ(body->hasStateFlag(kBodyStateImpactPassTwo), c.marked);
    }
    // Moving away already: nothing removed, the unit still added.
    RigidBodyCore* leaving = makeBox(Vector3{0.1f, 0.1f, 0.1f}, Vector3{0, 0, 0}, 1.0f);
    leaving->setLinearVelocity(Vector3{3.0f, 0.0f, 0.0f});
    removeApproachVelocity(*leaving, Vector3{1.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(leaving->linearVelocity.x, 4.0f);
}

// Drawing the sweeps (SDK parameter 50 times the drawing scale): a shot at the mesh wall draws the mesh
// triangles its linear pass tests, a plate turning into it its turning box and swept region as well.
TEST_F(ContinuousCollisionTest, SweepsAgainstAMeshDrawTheirTrianglesAndRegionsOnlyWhenAskedTo) {
    const float drawing = getSdkParameter(kSdkParameterSweepDrawing);
    const float scale = getSdkParameter(kSdkParameterVisualizationScale);
    const Vector3 plateHalf{0.02f, 0.5f, 0.2f};
    const std::unique_ptr<SkeletonMesh> ball = sphereSkeleton(0.1f);
    const std::unique_ptr<SkeletonMesh> plate = boxSkeleton(plateHalf);
    const auto countColour = [&](uint32_t colour) {
        uint32_t count = 0;
        for (uint32_t i = 0; i < stepScene->debugRenderable.triangles.size(); ++i) {
            count += stepScene->debugRenderable.triangles[i].colour == colour ? 1u : 0u;
        }
        for (uint32_t i = 0; i < stepScene->debugRenderable.boxes.size(); ++i) {
            count += stepScene->debugRenderable.boxes[i].colour == colour ? 1u : 0u;
        }
        return count;
    };
    for (float asked : {0.0f, 1.0f}) {
        ASSERT_TRUE(setSdkParameter(kSdkParameterSweepDrawing, asked));
        ASSERT_TRUE(setSdkParameter(kSdkParameterVisualizationScale, 1.0f));
        // The shot, linear part first.
        makeWallScene(true, WallKind::StaticMesh);
        BodyCoreDescriptor shot = boxBodyDescriptor(Vector3{0.1f, 0.1f, 0.1f}, Vector3{-1.0f, 0, 0}, 1.0f);
        shot.linearVelocity = Vector3{200.0f, 0.0f, 0.0f};
        ShapeCreationRecord sphere;
        sphere.kind = kShapeSphere;
        sphere.radius = 0.1f;
        addShape(sphere, makeBody(shot), ball.get());
        stepOnce(kDt);
        const uint32_t shotTriangles = countColour(0xFFFF00FFu);
        // The plate, rotational part first.
        makeWallScene(false, WallKind::StaticMesh);
        BodyCoreDescriptor turning = boxBodyDescriptor(plateHalf, Vector3{-0.3f, 0, 0}, 1.0f);
        turning.angularVelocity = Vector3{0.0f, 0.0f, -80.0f};
        ShapeCreationRecord box;
        box.kind = kShapeBox;
        box.halfExtents = plateHalf;
        addShape(box, makeBody(turning), plate.get());
        stepOnce(kDt);
        if (asked == 0.0f) {
            EXPECT_EQ(shotTriangles, 0u);
            EXPECT_EQ(countColour(0xFFFF00FFu) + countColour(0x00FF00u) + countColour(0x00FFFFu), 0u);
        } else {
            EXPECT_GT(shotTriangles, 0u);
            EXPECT_GT(countColour(0xFFFF00FFu), 0u);
            EXPECT_EQ(countColour(0x00FF00u), 1u);
            EXPECT_EQ(countColour(0x00FFFFu), 1u);
        }
    }
    setSdkParameter(kSdkParameterSweepDrawing, drawing);
    setSdkParameter(kSdkParameterVisualizationScale, scale);
}

TEST_F(ContinuousCollisionTest, AReleasedShapeLeavesTheSweptPairs) {
    const std::unique_ptr<SkeletonMesh> skeleton = sphereSkeleton(0.1f);
    for (WallKind kind : {WallKind::KinematicBox, WallKind::StaticMesh}) {
        makeWallScene(false, kind);
        BodyCoreDescriptor shot = boxBodyDescriptor(Vector3{0.1f, 0.1f, 0.1f}, Vector3{-1.0f, 0, 0}, 1.0f);
        shot.linearVelocity = Vector3{200.0f, 0.0f, 0.0f};
        ShapeCreationRecord sphere;
        sphere.kind = kShapeSphere;
        sphere.radius = 0.1f;
        ShapeCore* shape = addShape(sphere, makeBody(shot), skeleton.get());
        stepOnce(kDt);
        SweptPairLists* lists = stepScene->sweptPairLists;
        ASSERT_NE(lists, nullptr);
        EXPECT_EQ(lists->movingPairs.size() + lists->staticPairs.size(), 1u) << wallName(kind);
        madeShapes.erase(std::find(madeShapes.begin(), madeShapes.end(), shape));
        shape->release();
        shape->~ShapeCore();
        physicsFree(shape);
        EXPECT_EQ(lists->movingPairs.size() + lists->staticPairs.size(), 0u) << wallName(kind);
        stepOnce(kDt);
    }
}

} // namespace
} // namespace vireo::physicssdk
