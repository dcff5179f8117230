// The geometry utility library: one object on every call; the floating-point switches reaching the host's
// control word (a quotient rounded each way, the precision and exception fields); the primitives' masses
// and densities against the volumes' closed forms and each other; the inertia diagonals; the box tables
// and the face-normal look-up refusing an index past the sixth with code 1; and a sample of the forwarded
// queries answering as their implementing functions.
#include "physics-sdk/objects/GeometryUtility.h"
#include "host/FloatControl.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/simulation/DistanceQueries.h"
#include "physics-sdk/simulation/EdgeSweep.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vireo::physicssdk {
namespace {

// The library is reached through a reference bound when the fixture is built, before SetUp creates
// the services. The stream is handed to the services so that a refusal made by the library can be
// read back from its reports.
class GeometryUtilityTest : public testing::Test {
protected:
    void SetUp() override {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
        // Saved before a test body runs, because the switches under test change state that
        // outlives the test and would alter arithmetic in the tests that follow.
        m_saved = saveFloatUnitState();
    }
    void TearDown() override {
        restoreFloatUnitState(m_saved);
        m_services->release();
    }
    // The services receive the addresses of the allocator and the stream, so both are members that
    // outlive the release in TearDown.
    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
    FloatUnitState m_saved;
    GeometryUtilityLibrary& m_library = *getUtilityLibrary();
};

// The volatile operands keep the compiler from folding the quotient to a constant. The division
// then happens at run time, under the rounding direction set just before the call.
float geometryUtilityThird(float numerator) {
    volatile float n = numerator;
    volatile float d = 3.0f;
    return n / d;
}

TEST_F(GeometryUtilityTest, TheLibraryIsOneObject) {
    EXPECT_EQ(getUtilityLibrary(), getUtilityLibrary());
    EXPECT_EQ(getUtilityLibrary(), &m_library);
}

TEST_F(GeometryUtilityTest, TheFloatingPointSwitchesSetTheHostsControlWord) {
    // One third has no exact float, so rounding down and up must give two different neighbours,
    // about 0.33333331 and 0.33333334. A switch that changed nothing would give equal quotients.
    m_library.setRoundingDown();
    const float down = geometryUtilityThird(1.0f);
    EXPECT_EQ(controlFloatingPoint(0, 0) & kFloatRoundingMask, kFloatRoundDown);
    m_library.setRoundingUp();
    const float up = geometryUtilityThird(1.0f);
    m_library.setRoundingTowardZero();
    const float towardZero = geometryUtilityThird(-1.0f);
    EXPECT_EQ(controlFloatingPoint(0, 0) & kFloatRoundingMask, kFloatRoundTowardZero);
    // Nearest rounding is back before the quotients are compared, so the checks themselves do not
    // run under a directed mode.
    m_library.setRoundingNearest();
    EXPECT_EQ(controlFloatingPoint(0, 0) & kFloatRoundingMask, kFloatRoundNearest);
    EXPECT_EQ(std::nextafter(down, 1.0f), up);
    // Toward zero shortens the magnitude, so -1/3 rounds to the negated downward quotient of +1/3.
    EXPECT_EQ(towardZero, -down);
    m_library.setPrecision24();
    EXPECT_EQ(controlFloatingPoint(0, 0) & kFloatPrecisionMask, kFloatPrecision24);
    m_library.setPrecision53();
    EXPECT_EQ(controlFloatingPoint(0, 0) & kFloatPrecisionMask, kFloatPrecision53);
    m_library.setPrecision64();
    EXPECT_EQ(controlFloatingPoint(0, 0) & kFloatPrecisionMask, kFloatPrecision64);
    // A zero field means no exception is masked. Only the control word is read before masking
    // returns, as floating-point arithmetic in between could trap.
    m_library.setExceptionsMasked(false);
    EXPECT_EQ(controlFloatingPoint(0, 0) & kFloatExceptionMask, 0u);
    m_library.setExceptionsMasked(true);
    EXPECT_EQ(controlFloatingPoint(0, 0) & kFloatExceptionMask, kFloatExceptionMask);
}

TEST_F(GeometryUtilityTest, MassesAndDensitiesFollowTheVolumesClosedForms) {
    const float pi = std::numbers::pi_v<float>;
    struct Case {
        float mass;
        float volume;
        float density;
    };
    // Each row holds the mass at density 3, the volume, and the density that a mass of 1 gives.
    // The arguments differ by shape: the box takes full edges (1 x 2 x 3 = 6), the ellipsoid its
    // semi-axes, the cylinder half its height (1.5 for 3) and the cone its whole height.
    const Case cases[] = {
        {m_library.sphereMass(2.0f, 3.0f), 4.0f / 3.0f * pi * 8.0f, m_library.sphereDensity(2.0f, 1.0f)},
        {m_library.boxMass(Vector3{1, 2, 3}, 3.0f), 6.0f, m_library.boxDensity(Vector3{1, 2, 3}, 1.0f)},
        {m_library.ellipsoidMass(Vector3{1, 2, 3}, 3.0f), 4.0f / 3.0f * pi * 6.0f,
         m_library.ellipsoidDensity(Vector3{1, 2, 3}, 1.0f)},
        {m_library.cylinderMass(2.0f, 1.5f, 3.0f), pi * 4.0f * 3.0f,
         m_library.cylinderDensity(2.0f, 1.5f, 1.0f)},
        {m_library.coneMass(2.0f, 3.0f, 3.0f), pi * 4.0f * 3.0f / 3.0f,
         m_library.coneDensity(2.0f, 3.0f, 1.0f)},
    };
    for (const Case& c : cases) {
        // The tolerance grows with the volume, so large and small bodies are held to the same
        // relative error.
        EXPECT_NEAR(c.mass, 3.0f * c.volume, 1e-4f * c.volume);
        EXPECT_NEAR(c.density, 1.0f / c.volume, 1e-5f);
    }
    // A mass of 12 cancels the divisor in m / 12 times the sum of two squared edges, which leaves
    // plain sums such as 4 + 9 for x.
    const Vector3 box = m_library.boxInertia(12.0f, Vector3{1, 2, 3});
    EXPECT_FLOAT_EQ(box.x, 4.0f + 9.0f);
    EXPECT_FLOAT_EQ(box.y, 1.0f + 9.0f);
    EXPECT_FLOAT_EQ(box.z, 1.0f + 4.0f);
    // The flag picks the distribution: false is a solid ball, 2/5 m r² = 8, and true a thin shell,
    // 2/3 m r² = 13.33.
    EXPECT_FLOAT_EQ(m_library.sphereInertia(5.0f, 2.0f, false).y, 0.4f * 5.0f * 4.0f);
    EXPECT_FLOAT_EQ(m_library.sphereInertia(5.0f, 2.0f, true).z, 2.0f / 3.0f * 5.0f * 4.0f);
}

TEST_F(GeometryUtilityTest, TheTablesAndTheFaceNormalLookUpAnswerAndRefuseAnIndexPastTheSixth) {
    EXPECT_EQ(m_library.boxEdgeTable(), simulation::getBoxEdgeTable());
    EXPECT_EQ(m_library.boxTriangleTable(), simulation::getBoxTriangleTable());
    for (uint32_t face = 0; face < 6; ++face) {
        ASSERT_NE(m_library.boxFaceNormal(face), nullptr);
        EXPECT_EQ(m_library.boxFaceNormal(face)->lengthSquared(), 1.0f);
    }
    EXPECT_EQ(m_library.boxFaceNormal(1)->x, 1.0f);
    // Six is the first index outside the table: the answer is null and the refusal goes to the
    // stream.
    EXPECT_EQ(m_library.boxFaceNormal(6), nullptr);
    ASSERT_FALSE(m_stream.reports.empty());
    EXPECT_EQ(m_stream.reports.back().code, kPhysicsErrorInvalidParameter);
}

TEST_F(GeometryUtilityTest, ForwardedQueriesAnswerAsTheirImplementingFunctions) {
    OrientedBox box;
    // Centre (1, 2, 3) with half extents (1, 0.5, 2) spans x from 0 to 2, so 1.5 lies inside and
    // 2.5 outside.
    box.set(Vector3{1, 2, 3}, Vector3{1, 0.5f, 2}, Matrix3x3{}.setIdentity());
    EXPECT_TRUE(m_library.isPointInBox(box, Vector3{1.5f, 2, 3}));
    EXPECT_FALSE(m_library.isPointInBox(box, Vector3{2.5f, 2, 3}));
    Vector3 corners[8];
    ASSERT_TRUE(m_library.computeBoxCorners(box, corners));
    Vector3 expected[8];
    simulation::computeBoxCorners(box, expected);
    // The comparison is exact because both calls should run the same arithmetic.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(corners[i].x, expected[i].x);
        EXPECT_EQ(corners[i].z, expected[i].z);
    }
    // The segments pass each other at right angles, nearest at (1, 0, 0) and (1, 1, 0). The
    // squared distance is 1 and the parameter on the first is its midpoint, 0.5.
    const Segment a{Vector3{0, 0, 0}, Vector3{2, 0, 0}};
    const Segment b{Vector3{1, 1, -1}, Vector3{1, 1, 1}};
    float ra = 0.0f;
    float rb = 0.0f;
    EXPECT_FLOAT_EQ(m_library.segmentSegmentSquaredDistance(a, b, &ra, &rb), 1.0f);
    EXPECT_FLOAT_EQ(ra, 0.5f);
    float distance = 0.0f;
    // From x = -5 the ray enters the unit sphere at x = -1, a travel of 4.
    EXPECT_TRUE(m_library.intersectRaySphere(Vector3{-5, 0, 0}, Vector3{1, 0, 0}, 100.0f, Vector3{0, 0, 0},
                                             1.0f, distance));
    EXPECT_FLOAT_EQ(distance, 4.0f);
    Vector3 normal;
    m_library.computeTriangleNormal(Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0}, normal);
    EXPECT_EQ(normal.z, 1.0f);
    Vector3 point;
    // The segment moves along y and meets the edge at (1, 3, 0). The travel of 3 exceeds the unit
    // motion vector, so that vector gives a direction and not a limit.
    EXPECT_EQ(m_library.sweepSegmentAgainstEdge(Vector3{0, 0, 0}, Vector3{2, 0, 0}, Vector3{0, 1, 0},
                                                Vector3{1, 3, -1}, Vector3{1, 3, 1}, distance, point),
              1u);
    EXPECT_FLOAT_EQ(distance, 3.0f);
    BoundingSphere first{Vector3{0, 0, 0}, 1.0f};
    BoundingSphere second{Vector3{4, 0, 0}, 1.0f};
    BoundingSphere merged;
    // The two spheres cover x from -1 to 5, so the smallest sphere around both has its centre at 2
    // and radius 3.
    m_library.mergeSpheres(merged, first, second);
    EXPECT_FLOAT_EQ(merged.radius, 3.0f);
    EXPECT_FLOAT_EQ(merged.centre.x, 2.0f);
    MinMaxBox bounds;
    // Reuses the corners computed above: the lowest x is 1 - 1 = 0 and the highest z is 3 + 2 = 5.
    m_library.computeBounds(bounds, corners, 8);
    EXPECT_EQ(bounds.minimum.x, 0.0f);
    EXPECT_EQ(bounds.maximum.z, 5.0f);
}

} // namespace
} // namespace vireo::physicssdk
