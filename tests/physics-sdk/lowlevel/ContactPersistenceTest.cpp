// Covers contact frames and contact persistence: contactFrameFromNormal against the test's own rotation of
// the x axis (10,000 random unit normals, normals close to the three fixed frames and to nx = 0) and its
// three exact frames; updatePersistentContacts as a table of steps (an unchanged pose keeps the anchors,
// a shift along a tangent gives the drift the test computes from the frame, a contact past the match
// distance on either body, a disagreeing normal, a third raw contact, a kept contact claimed twice and an
// empty step rebuild with zero drift); the separation offset, and that a rebuilt list is anchored in both
// body frames.

#include "physics-sdk/lowlevel/contact/ContactPersistence.h"
#include "physics-sdk/lowlevel/contact/ContactMath.h"

#include "LowLevelTestLayer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace vireo::physicssdk::lowleveltest::persistencetest {
namespace {

struct Vec {
    double x, y, z;
};

Vec vecOf(const Vector3& v) {
    return Vec{v.x, v.y, v.z};
}

double dotOf(const Vec& a, const Vec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The image of a vector under a quaternion's rotation, as the matrix of (x, y, z, w) in double precision.
Vec rotateByFrame(const Quaternion& quaternion, const Vec& v) {
    const double x = quaternion.x, y = quaternion.y, z = quaternion.z, w = quaternion.w;
    const double m[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                            {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                            {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    return Vec{m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
               m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

void expectFrameTakesXOntoNormal(const Vector3& n, const std::string& what) {
    const Quaternion q = contactFrameFromNormal(n);
    const double norm =
        std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    EXPECT_NEAR(norm, 1.0, 1e-6) << what;
    const Vec image = rotateByFrame(q, Vec{1, 0, 0});
    EXPECT_NEAR(image.x, n.x, 1e-6) << what;
    EXPECT_NEAR(image.y, n.y, 1e-6) << what;
    EXPECT_NEAR(image.z, n.z, 1e-6) << what;
}

Vector3 unitFloatVector(double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    return Vector3{static_cast<float>(x / length), static_cast<float>(y / length),
                   static_cast<float>(z / length)};
}

TEST(ContactFrameFromNormal, TakesTheXAxisOntoTenThousandRandomUnitNormals) {
    std::mt19937 random(20261230);
    std::normal_distribution<double> gauss(0.0, 1.0);
    for (int i = 0; i < 10000; ++i) {
        const Vector3 n = unitFloatVector(gauss(random), gauss(random), gauss(random));
        expectFrameTakesXOntoNormal(n, "normal " + std::to_string(i));
    }
}

TEST(ContactFrameFromNormal, TakesTheXAxisOntoNormalsNearTheFixedFramesAndTheTangentPlane) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
    const double xs[] = {1.0 - 1e-7, 0.9999, 0.99999, 1e-3,     1e-4,    1e-6,
                         0.0,        -1e-5,  -1e-3,   -0.99999, -0.9999, -1.0 + 1e-7};
    for (const double nx : xs) {
        for (int i = 0; i < 50; ++i) {
            const double a = angle(random);
            const double s = std::sqrt(1.0 - nx * nx);
            const Vector3 n = unitFloatVector(nx, s * std::cos(a), s * std::sin(a));
            expectFrameTakesXOntoNormal(n, "nx " + std::to_string(nx));
        }
    }
}

TEST(ContactFrameFromNormal, GivesTheThreeExactFrames) {
    struct Case {
        Vector3 normal;
        Quaternion frame;
    };
    const float sin45 = static_cast<float>(std::sin(3.14159265358979323846 / 4));
    const float cos45 = static_cast<float>(std::cos(3.14159265358979323846 / 4));
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 0, 1}}, {{-1, 0, 0}, {0, 1, 0, 0}}, {{0, 1, 0}, {0, 0, sin45, cos45}}};
    for (const Case& c : cases) {
        const Quaternion q = contactFrameFromNormal(c.normal);
        EXPECT_EQ(q.x, c.frame.x);
        EXPECT_EQ(q.y, c.frame.y);
        EXPECT_EQ(q.z, c.frame.z);
        EXPECT_EQ(q.w, c.frame.w);
    }
}

// ---- persistence ----

constexpr float kMatchDistance = 0.05f;
constexpr double kPi = 3.14159265358979323846;

// A body frame from a rotation about an axis and an origin, its axes the rotated unit axes.
AxisFrame frameOf(const Vec& axis, double degrees, const Vector3& origin) {
    const double half = degrees * kPi / 360.0;
    const double length = std::sqrt(dotOf(axis, axis));
    const Quaternion q{static_cast<float>(axis.x / length * std::sin(half)),
                       static_cast<float>(axis.y / length * std::sin(half)),
                       static_cast<float>(axis.z / length * std::sin(half)),
                       static_cast<float>(std::cos(half))};
    auto column = [&](const Vec& v) {
        const Vec r = rotateByFrame(q, v);
        return Vector3{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.z)};
    };
    return AxisFrame{column({1, 0, 0}), column({0, 1, 0}), column({0, 0, 1}), origin};
}

Vec toWorld(const AxisFrame& f, const Vector3& local) {
    const Vec x = vecOf(f.xAxis), y = vecOf(f.yAxis), z = vecOf(f.zAxis), o = vecOf(f.origin);
    return Vec{o.x + local.x * x.x + local.y * y.x + local.z * z.x,
               o.y + local.x * x.y + local.y * y.y + local.z * z.y,
               o.z + local.x * x.z + local.y * y.z + local.z * z.z};
}

Vector3 floatOf(const Vec& v) {
    return Vector3{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

struct PersistenceStep {
    const char* what;
    Vector3 shiftA; // body A's frame moves by this (in the ground's frame) before the second step
    std::vector<Vector3>
        offsets; // the second step's raw points: the first step's points (moved with A) plus these
    std::vector<Vector3> normals; // the second step's normals (empty: the first step's)
    bool kept;
};

class PersistenceSteps : public LowLevelLayerFixture,
                         public ::testing::WithParamInterface<PersistenceStep> {};

// Two contacts of a box lying on a tilted ground, normal from B (ground) towards A (box).
const Vector3 kFirstPoints[2] = {{0.5f, 1.0f, -0.25f}, {-0.5f, 1.0f, 0.4f}};

TEST_P(PersistenceSteps, KeepOrRebuildTheContacts) {
    const PersistenceStep& step = GetParam();
    const AxisFrame frameA0 = frameOf({0, 1, 0}, 30, {0.2f, 1.5f, -0.1f});
    const AxisFrame frameB = frameOf({1, 0, 1}, -10, {0, 0, 0});
    const Vector3 normal = frameB.yAxis;

    ContactArray<RawContact> raw;
    ContactArray<PersistentContact> persistent;
    for (uint32_t i = 0; i < 2; ++i) {
        raw.append() = RawContact{kFirstPoints[i], normal, -0.01f, 3 + i, 7 + i};
    }
    updatePersistentContacts(frameA0, frameB, persistent, raw, kMatchDistance, 0.0f);
    ASSERT_EQ(persistent.count, 2u);
    std::vector<PersistentContact> first(persistent.items, persistent.items + 2);
    for (uint32_t i = 0; i < persistent.count; ++i) {
        persistent[i].fresh = 0; // what the purge of the next update leaves
    }

    const Vec groundShift =
        toWorld(AxisFrame{frameB.xAxis, frameB.yAxis, frameB.zAxis, {0, 0, 0}}, step.shiftA);
    const Vector3 shift = floatOf(groundShift);
    AxisFrame frameA = frameA0;
    frameA.origin =
        Vector3{frameA0.origin.x + shift.x, frameA0.origin.y + shift.y, frameA0.origin.z + shift.z};
    raw.count = 0;
    for (uint32_t i = 0; i < step.offsets.size(); ++i) {
        const Vector3 base = kFirstPoints[i % 2];
        const Vector3 point{base.x + shift.x + step.offsets[i].x, base.y + shift.y + step.offsets[i].y,
                            base.z + shift.z + step.offsets[i].z};
        raw.append() = RawContact{point, step.normals.empty() ? normal : step.normals[i], -0.02f, 5, 6};
    }
    updatePersistentContacts(frameA, frameB, persistent, raw, kMatchDistance, 0.0f);

    ASSERT_EQ(persistent.count, raw.count);
    for (uint32_t i = 0; i < raw.count; ++i) {
        const PersistentContact& c = persistent[i];
        EXPECT_EQ(c.fresh, 1);
        EXPECT_EQ(c.point.x, raw[i].point.x);
        EXPECT_EQ(c.separation, -0.02f);
        EXPECT_EQ(c.featureA, 5u);
        if (step.kept) {
            // The anchors stay; the drift is the anchors' separation along the new frame's tangents.
            EXPECT_EQ(c.localPointA.x, first[i].localPointA.x) << step.what;
            EXPECT_EQ(c.localPointB.z, first[i].localPointB.z) << step.what;
            const Vec onA = toWorld(frameA, first[i].localPointA);
            const Vec onB = toWorld(frameB, first[i].localPointB);
            const Vec d{onA.x - onB.x, onA.y - onB.y, onA.z - onB.z};
            if (step.shiftA.y == 0.0f) {
                EXPECT_NEAR(d.x, groundShift.x, 1e-6); // the anchors were one point: d is the shift itself
            }
            const Quaternion q = contactFrameFromNormal(raw[i].normal);
            EXPECT_NEAR(c.drift1, dotOf(d, rotateByFrame(q, {0, 1, 0})), 1e-6) << step.what;
            EXPECT_NEAR(c.drift2, dotOf(d, rotateByFrame(q, {0, 0, 1})), 1e-6) << step.what;
        } else {
            EXPECT_EQ(c.drift1, 0.0f) << step.what;
            EXPECT_EQ(c.drift2, 0.0f) << step.what;
            // Anchored anew: the point in each body frame.
            const Vec backOnA = toWorld(frameA, c.localPointA);
            const Vec backOnB = toWorld(frameB, c.localPointB);
            EXPECT_NEAR(backOnA.x, c.point.x, 1e-5) << step.what;
            EXPECT_NEAR(backOnB.y, c.point.y, 1e-5) << step.what;
        }
    }
    raw.release();
    persistent.release();
}

// Along the ground's x and z axes, which are tangents of its normal (its y axis).
const Vector3 kTangentShift{0.02f, 0, -0.015f};
const Vector3 kNoShift{0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Steps, PersistenceSteps,
    ::testing::Values(
        PersistenceStep{"unchanged pose", kNoShift, {kNoShift, kNoShift}, {}, true},
        PersistenceStep{"shift along a tangent", kTangentShift, {kNoShift, kNoShift}, {}, true},
        PersistenceStep{"past the match distance on body B", {0.06f, 0, 0}, {kNoShift, kNoShift}, {}, false},
        PersistenceStep{"past the match distance on body A", kNoShift, {kNoShift, {0, 0, 0.06f}}, {}, false},
        PersistenceStep{
            "a disagreeing normal", kNoShift, {kNoShift, kNoShift}, {{0, 1, 0}, {0.2f, 0.9798f, 0}}, false},
        PersistenceStep{"a third raw contact", kNoShift, {kNoShift, kNoShift, {0.3f, 0, 0}}, {}, false},
        PersistenceStep{
            "one kept contact claimed twice", kNoShift, {kNoShift, {1.0f, 0, -0.65f}}, {}, false}),
    [](const ::testing::TestParamInfo<PersistenceStep>& info) {
        std::string name;
        for (const char* c = info.param.what; *c != 0; ++c) {
            if (std::isalnum(static_cast<unsigned char>(*c))) {
                name += *c;
            }
        }
        return name;
    });

TEST_F(LowLevelLayerFixture, AStepWithoutContactsEmptiesTheListAndTheOffsetIsAdded) {
    const AxisFrame identity = identityAxisFrame();
    ContactArray<RawContact> raw;
    ContactArray<PersistentContact> persistent;
    raw.append() = RawContact{{1, 2, 3}, {0, 1, 0}, -0.5f, 0, 0};
    updatePersistentContacts(identity, identity, persistent, raw, kMatchDistance, 0.25f);
    ASSERT_EQ(persistent.count, 1u);
    EXPECT_EQ(persistent[0].separation, -0.25f);
    EXPECT_EQ(persistent[0].localPointA.y, 2.0f); // a frame of no body keeps world coordinates
    raw.count = 0;
    persistent[0].fresh = 0;
    updatePersistentContacts(identity, identity, persistent, raw, kMatchDistance, 0.25f);
    EXPECT_EQ(persistent.count, 0u);
    raw.release();
    persistent.release();
}

} // namespace
} // namespace vireo::physicssdk::lowleveltest::persistencetest
