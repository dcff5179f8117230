// Covers the sphere, capsule and plane kernels and the box-plane kernel: a table of pair configurations
// per kernel (apart, touching within the margin, deep, and the degenerate ones: coincident sphere centres,
// a sphere centre on a capsule segment or inside a box, coincident, parallel and nearly parallel crossing
// capsules, a capsule lying on a plane or on a box, over a box edge, across a box edge, through a box, a
// thin box all of whose corners touch, a box balanced on an edge) with the points, normals and
// separations worked out by hand, each run in several world placements; random pairs of spheres,
// capsules and boxes against a brute-force distance sampled here in double precision (a contact exactly
// when the surfaces come within the margin; where the cores are apart, no contact deeper than the true
// least separation and the deepest one at it; each contact's surface points on or in their shapes);
// poses that are not numbers giving no contact; and the table entries: installed by a scene's start-up
// beside an entry a caller set, their separations moved to the resting depth less the pair's contact
// distance.

#include "physics-sdk/lowlevel/narrowphase/PrimitiveContacts.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/lowlevel/contact/ShapePoseCache.h"

#include "LowLevelTestLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace vireo::physicssdk::lowleveltest {
namespace {

struct PrimitiveReported {
    Vector3 point;
    Vector3 normal;
    float separation;
    uint32_t featureA;
    uint32_t featureB;
};

class PrimitiveRecordingSink final : public ContactSink {
public:
    void addContact(const Vector3& point, const Vector3& normal, float separation, uint32_t featureA,
                    uint32_t featureB) override {
        contacts.push_back({point, normal, separation, featureA, featureB});
    }
    std::vector<PrimitiveReported> contacts;
};

enum class PrimitiveKind { Sphere, Plane, Capsule, Box };

// One shape as the tests place it: a kind, a pose (unit quaternion, origin) and its sizes. A plane's
// normal is its x axis; a capsule runs along its x axis.
struct PrimitiveShape {
    PrimitiveKind kind = PrimitiveKind::Sphere;
    Quaternion rotation{0, 0, 0, 1};
    Vector3 origin{0, 0, 0};
    float radius = 0.5f;
    float halfLength = 0.0f;
    float half[3] = {0.5f, 0.5f, 0.5f};

    AxisFrame frame() const {
        Matrix3x3 m;
        m.fromQuaternion(rotation);
        AxisFrame f;
        m.columnInto(0, f.xAxis);
        m.columnInto(1, f.yAxis);
        m.columnInto(2, f.zAxis);
        f.origin = origin;
        return f;
    }
};

Quaternion primitiveQuaternion(double x, double y, double z, double w) {
    const double n = std::sqrt(x * x + y * y + z * z + w * w);
    return Quaternion{static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n),
                      static_cast<float>(w / n)};
}

// The turn by angle (radians) about a unit axis.
Quaternion primitiveTurn(double ax, double ay, double az, double angle) {
    const double s = std::sin(angle / 2);
    return primitiveQuaternion(ax * s, ay * s, az * s, std::cos(angle / 2));
}

constexpr double kPrimitiveQuarter = 1.5707963267948966;
// Turns x onto +y: a plane facing up, a capsule standing upright.
const Quaternion kXOntoY = primitiveTurn(0, 0, 1, kPrimitiveQuarter);
// Turns x onto +z: a capsule along z.
const Quaternion kXOntoZ = primitiveTurn(0, 1, 0, -kPrimitiveQuarter);

PrimitiveShape primitiveSphere(const Vector3& centre, float radius) {
    PrimitiveShape s;
    s.kind = PrimitiveKind::Sphere;
    s.origin = centre;
    s.radius = radius;
    return s;
}

PrimitiveShape primitiveUpPlane(float height) {
    PrimitiveShape s;
    s.kind = PrimitiveKind::Plane;
    s.rotation = kXOntoY;
    s.origin = Vector3{0, height, 0};
    return s;
}

PrimitiveShape primitiveCapsule(const Vector3& centre, float radius, float halfLength,
                                const Quaternion& rotation = {0, 0, 0, 1}) {
    PrimitiveShape s;
    s.kind = PrimitiveKind::Capsule;
    s.origin = centre;
    s.radius = radius;
    s.halfLength = halfLength;
    s.rotation = rotation;
    return s;
}

PrimitiveShape primitiveBox(const Vector3& centre, float hx, float hy, float hz,
                            const Quaternion& rotation = {0, 0, 0, 1}) {
    PrimitiveShape s;
    s.kind = PrimitiveKind::Box;
    s.origin = centre;
    s.half[0] = hx;
    s.half[1] = hy;
    s.half[2] = hz;
    s.rotation = rotation;
    return s;
}

// Runs the kernel of the pair (in the table's order: the lower kind first).
bool primitiveCollide(const PrimitiveShape& a, const PrimitiveShape& b, float margin, ContactSink& sink) {
    const AxisFrame fa = a.frame();
    const AxisFrame fb = b.frame();
    using K = PrimitiveKind;
    if (a.kind == K::Sphere && b.kind == K::Sphere) {
        return collideSphereSphereFrames(fa, a.radius, fb, b.radius, margin, sink);
    }
    if (a.kind == K::Sphere && b.kind == K::Plane) {
        return collideSpherePlaneFrames(fa, a.radius, fb, margin, sink);
    }
    if (a.kind == K::Sphere && b.kind == K::Capsule) {
        return collideSphereCapsuleFrames(fa, a.radius, fb, b.radius, b.halfLength, margin, sink);
    }
    if (a.kind == K::Sphere && b.kind == K::Box) {
        return collideSphereBoxFrames(fa, a.radius, fb, b.half, margin, sink);
    }
    if (a.kind == K::Plane && b.kind == K::Capsule) {
        return collidePlaneCapsuleFrames(fa, fb, b.radius, b.halfLength, margin, sink);
    }
    if (a.kind == K::Plane && b.kind == K::Box) {
        return collidePlaneBoxFrames(fa, fb, b.half, margin, sink);
    }
    if (a.kind == K::Capsule && b.kind == K::Capsule) {
        return collideCapsuleCapsuleFrames(fa, a.radius, a.halfLength, fb, b.radius, b.halfLength, margin,
                                           sink);
    }
    if (a.kind == K::Capsule && b.kind == K::Box) {
        return collideCapsuleBoxFrames(fa, a.radius, a.halfLength, fb, b.half, margin, sink);
    }
    ADD_FAILURE() << "no kernel for the pair";
    return false;
}

struct PrimitiveExpected {
    Vector3 point;
    Vector3 normal;
    float separation;
};

struct PrimitiveCase {
    const char* name;
    PrimitiveShape shape0;
    PrimitiveShape shape1;
    float margin;
    std::vector<PrimitiveExpected> expected;
    // How far a reported point may lie from its expected place.
    float pointTolerance = 1e-4f;
};

constexpr float kPrimitiveMargin = 0.005f;
constexpr float kPrimitiveTolerance = 2e-5f;
const float kInvSqrt2 = static_cast<float>(1.0 / std::sqrt(2.0));
const float kInvSqrt3 = static_cast<float>(1.0 / std::sqrt(3.0));
// A sphere of radius 0.5 about (1.2, 0.7, 2.2) near the corner (1, 0.5, 2) of the box of half extents
// (1, 0.5, 2): 0.2 out along every axis.
const float kCornerDistance = static_cast<float>(0.2 * std::sqrt(3.0));
// A capsule of radius 0.25 crossing the box edge at x = 1, y = 0.5 (along z): its centre 0.2 out along
// the edge's diagonal, its segment across that diagonal.
const Vector3 kEdgeDiagonal{kInvSqrt2, kInvSqrt2, 0};

// A capsule turned one degree about y, 0.45 above another along x: the stretch where they lie side by side
// is segment 0's points t (cos, 0, -sin) + (0, 0.45, 0) for t within +-cos (where segment 1's ends fall),
// above the points (t cos, 0, 0) of segment 1; the segments come closest in the middle.
const double kOneDegree = 3.14159265358979323846 / 180.0;
const Quaternion kOneDegreeAboutY = primitiveTurn(0, 1, 0, kOneDegree);
const double kCrossingAside = std::cos(kOneDegree) * std::sin(kOneDegree);
const float kCrossingEndX = static_cast<float>(std::cos(kOneDegree) * std::cos(kOneDegree));
const double kCrossingEndDistance = std::sqrt(0.45 * 0.45 + kCrossingAside * kCrossingAside);
const float kCrossingEndSeparation = static_cast<float>(kCrossingEndDistance - 0.5);
const Vector3 kCrossingEndNormal{0, static_cast<float>(0.45 / kCrossingEndDistance),
                                 static_cast<float>(-kCrossingAside / kCrossingEndDistance)};
const Vector3 kCrossingEndNormalOther{0, kCrossingEndNormal.y, -kCrossingEndNormal.z};

Vector3 primitivePlus(const Vector3& p, const Vector3& n, float s) {
    return Vector3{p.x + n.x * s, p.y + n.y * s, p.z + n.z * s};
}

std::vector<PrimitiveCase> primitiveCases() {
    const Vector3 up{0, 1, 0};
    const Vector3 down{0, -1, 0};
    const Vector3 plusX{1, 0, 0};
    return {
        // ---- sphere-sphere ----
        {"spheres apart",
         primitiveSphere({0, 2, 0}, 0.5f),
         primitiveSphere({0, 0, 0}, 0.5f),
         kPrimitiveMargin,
         {}},
        {"spheres just outside the margin",
         primitiveSphere({0, 1.006f, 0}, 0.5f),
         primitiveSphere({0, 0, 0}, 0.5f),
         kPrimitiveMargin,
         {}},
        {"spheres within the margin",
         primitiveSphere({0, 1.003f, 0}, 0.5f),
         primitiveSphere({0, 0, 0}, 0.5f),
         kPrimitiveMargin,
         {{{0, 0.5015f, 0}, up, 0.003f}}},
        {"spheres sunk into each other",
         primitiveSphere({0.8f, 0, 0}, 0.5f),
         primitiveSphere({0, 0, 0}, 0.5f),
         0.0f,
         {{{0.4f, 0, 0}, plusX, -0.2f}}},
        {"spheres of one centre",
         primitiveSphere({0, 0, 0}, 0.25f),
         primitiveSphere({0, 0, 0}, 0.5f),
         0.0f,
         {{{0, 0.125f, 0}, up, -0.75f}}},
        // ---- sphere-plane ----
        {"sphere above a plane",
         primitiveSphere({1, 0.6f, 2}, 0.5f),
         primitiveUpPlane(0),
         kPrimitiveMargin,
         {}},
        {"sphere resting on a plane",
         primitiveSphere({1, 0.5f, 2}, 0.5f),
         primitiveUpPlane(0),
         kPrimitiveMargin,
         {{{1, 0, 2}, up, 0.0f}}},
        {"sphere within the margin of a plane",
         primitiveSphere({1, 0.503f, 2}, 0.5f),
         primitiveUpPlane(0),
         kPrimitiveMargin,
         {{{1, 0.0015f, 2}, up, 0.003f}}},
        {"sphere centre below a plane",
         primitiveSphere({0, -1, 0}, 0.5f),
         primitiveUpPlane(0),
         0.0f,
         {{{0, -0.75f, 0}, up, -1.5f}}},
        // ---- sphere-capsule ----
        {"sphere over a capsule's middle",
         primitiveSphere({0.3f, 0.7f, 0}, 0.5f),
         primitiveCapsule({0, 0, 0}, 0.25f, 1),
         0.0f,
         {{{0.3f, 0.225f, 0}, up, -0.05f}}},
        {"sphere past a capsule's end",
         primitiveSphere({1.5f, 0, 0}, 0.5f),
         primitiveCapsule({0, 0, 0}, 0.25f, 1),
         0.0f,
         {{{1.125f, 0, 0}, plusX, -0.25f}}},
        {"sphere centred on a capsule's segment",
         primitiveSphere({0.2f, 0, 0}, 0.5f),
         primitiveCapsule({0, 0, 0}, 0.25f, 1),
         0.0f,
         {{{0.2f, -0.125f, 0}, up, -0.75f}}},
        {"sphere beside a capsule",
         primitiveSphere({0, 0, 0.8f}, 0.5f),
         primitiveCapsule({0, 0, 0}, 0.25f, 1),
         kPrimitiveMargin,
         {}},
        // ---- sphere-box ----
        {"sphere over a box face",
         primitiveSphere({0.3f, 0.9f, 0.1f}, 0.5f),
         primitiveBox({0, 0, 0}, 1, 0.5f, 2),
         0.0f,
         {{{0.3f, 0.45f, 0.1f}, up, -0.1f}}},
        {"sphere touching a box edge",
         primitiveSphere({1.3f, 0.9f, 0}, 0.5f),
         primitiveBox({0, 0, 0}, 1, 0.5f, 2),
         kPrimitiveMargin,
         {{{1, 0.5f, 0}, {0.6f, 0.8f, 0}, 0.0f}}},
        {"sphere on a box corner",
         primitiveSphere({1.2f, 0.7f, 2.2f}, 0.5f),
         primitiveBox({0, 0, 0}, 1, 0.5f, 2),
         0.0f,
         {{primitivePlus({1, 0.5f, 2}, {kInvSqrt3, kInvSqrt3, kInvSqrt3}, 0.5f * (kCornerDistance - 0.5f)),
           {kInvSqrt3, kInvSqrt3, kInvSqrt3},
           kCornerDistance - 0.5f}}},
        {"sphere centre inside a box",
         primitiveSphere({0.2f, 0.3f, 0.5f}, 0.5f),
         primitiveBox({0, 0, 0}, 1, 0.5f, 2),
         0.0f,
         {{{0.2f, 0.15f, 0.5f}, up, -0.7f}}},
        {"sphere apart from a box",
         primitiveSphere({0, 0, 2.6f}, 0.5f),
         primitiveBox({0, 0, 0}, 1, 0.5f, 2),
         kPrimitiveMargin,
         {}},
        // ---- plane-capsule ----
        {"capsule lying on a plane",
         primitiveUpPlane(0),
         primitiveCapsule({0, 0.25f, 0}, 0.25f, 1),
         kPrimitiveMargin,
         {{{-1, 0, 0}, down, 0.0f}, {{1, 0, 0}, down, 0.0f}}},
        {"capsule standing on a plane",
         primitiveUpPlane(0),
         primitiveCapsule({0, 1.2f, 0}, 0.25f, 1, kXOntoY),
         0.0f,
         {{{0, -0.025f, 0}, down, -0.05f}}},
        {"capsule without length on a plane",
         primitiveUpPlane(0),
         primitiveCapsule({3, 0.2f, 0}, 0.25f, 0),
         0.0f,
         {{{3, -0.025f, 0}, down, -0.05f}}},
        {"capsule above a plane",
         primitiveUpPlane(0),
         primitiveCapsule({0, 0.3f, 0}, 0.25f, 1),
         kPrimitiveMargin,
         {}},
        // ---- plane-box ----
        {"box resting on a plane",
         primitiveUpPlane(0),
         primitiveBox({0, 0.5f, 0}, 1, 0.5f, 2),
         kPrimitiveMargin,
         {{{-1, 0, -2}, down, 0.0f},
          {{1, 0, -2}, down, 0.0f},
          {{-1, 0, 2}, down, 0.0f},
          {{1, 0, 2}, down, 0.0f}}},
        {"box standing on its end on a plane",
         primitiveUpPlane(0),
         primitiveBox({0, 1, 0}, 1, 0.5f, 2, primitiveTurn(0, 0, 1, kPrimitiveQuarter)),
         kPrimitiveMargin,
         {{{0.5f, 0, -2}, down, 0.0f},
          {{-0.5f, 0, -2}, down, 0.0f},
          {{0.5f, 0, 2}, down, 0.0f},
          {{-0.5f, 0, 2}, down, 0.0f}}},
        {"thin box whose eight corners touch",
         primitiveUpPlane(0),
         primitiveBox({0, 0, 0}, 1, 0.001f, 1),
         kPrimitiveMargin,
         {{{-1, -0.0005f, -1}, down, -0.001f},
          {{1, -0.0005f, -1}, down, -0.001f},
          {{-1, -0.0005f, 1}, down, -0.001f},
          {{1, -0.0005f, 1}, down, -0.001f}}},
        {"box balanced on an edge",
         primitiveUpPlane(0),
         primitiveBox({0, kInvSqrt2 - 0.01f, 0}, 0.5f, 0.5f, 1,
                      primitiveTurn(0, 0, 1, kPrimitiveQuarter / 2)),
         0.0f,
         {{{0, -0.005f, -1}, down, -0.01f}, {{0, -0.005f, 1}, down, -0.01f}}},
        {"box above a plane",
         primitiveUpPlane(0),
         primitiveBox({0, 0.51f, 0}, 1, 0.5f, 2),
         kPrimitiveMargin,
         {}},
        // ---- capsule-capsule ----
        {"capsules crossing",
         primitiveCapsule({0, 0.4f, 0}, 0.25f, 1),
         primitiveCapsule({0, 0, 0}, 0.25f, 1, kXOntoZ),
         0.0f,
         {{{0, 0.2f, 0}, up, -0.1f}}},
        {"capsules side by side",
         primitiveCapsule({0.5f, 0.45f, 0}, 0.25f, 1),
         primitiveCapsule({0, 0, 0}, 0.25f, 1),
         0.0f,
         {{{-0.5f, 0.225f, 0}, up, -0.05f}, {{1, 0.225f, 0}, up, -0.05f}}},
        {"capsules nearly parallel crossing at their middles",
         primitiveCapsule({0, 0.45f, 0}, 0.25f, 1, kOneDegreeAboutY),
         primitiveCapsule({0, 0, 0}, 0.25f, 1),
         0.0f,
         {{{0, 0.225f, 0}, up, -0.05f},
          {primitivePlus({kCrossingEndX, 0, 0}, kCrossingEndNormal, 0.25f + 0.5f * kCrossingEndSeparation),
           kCrossingEndNormal, kCrossingEndSeparation},
          {primitivePlus({-kCrossingEndX, 0, 0}, kCrossingEndNormalOther,
                         0.25f + 0.5f * kCrossingEndSeparation),
           kCrossingEndNormalOther, kCrossingEndSeparation}}},
        // Half a degree apart and 0.00495 apart at the crossing: the stretch's ends lie 7.6e-5 farther,
        // outside the margin.
        {"capsules nearly parallel within the margin only where they cross",
         primitiveCapsule({0, 0.50495f, 0}, 0.25f, 1, primitiveTurn(0, 1, 0, kOneDegree / 2)),
         primitiveCapsule({0, 0, 0}, 0.25f, 1),
         kPrimitiveMargin,
         {{{0, 0.252475f, 0}, up, 0.00495f}},
         // Where nearly parallel lines cross is placed only to the rounding over the square of the sine of
         // their angle (7.6e-5): about a millimetre along them in the far placements.
         5e-3f},
        {"capsules on one axis",
         primitiveCapsule({0, 0, 0}, 0.25f, 1),
         primitiveCapsule({0, 0, 0}, 0.25f, 1),
         0.0f,
         {{{-1, 0, 0}, up, -0.5f}, {{1, 0, 0}, up, -0.5f}}},
        {"capsules end to end",
         primitiveCapsule({2.3f, 0, 0}, 0.25f, 1),
         primitiveCapsule({0, 0, 0}, 0.25f, 1),
         0.0f,
         {{{1.15f, 0, 0}, plusX, -0.2f}}},
        {"capsules apart",
         primitiveCapsule({0, 0.51f, 0}, 0.25f, 1),
         primitiveCapsule({0, 0, 0}, 0.25f, 1, kXOntoZ),
         kPrimitiveMargin,
         {}},
        // ---- capsule-box ----
        {"capsule lying on a box",
         primitiveCapsule({0, 0.75f, 0}, 0.25f, 0.5f),
         primitiveBox({0, 0, 0}, 1, 0.5f, 1),
         kPrimitiveMargin,
         {{{-0.5f, 0.5f, 0}, up, 0.0f}, {{0.5f, 0.5f, 0}, up, 0.0f}}},
        {"capsule lying over a box edge",
         primitiveCapsule({1, 0.74f, 0}, 0.25f, 0.5f),
         primitiveBox({0, 0, 0}, 1, 0.5f, 1),
         0.0f,
         {{{0.5f, 0.495f, 0}, up, -0.01f}, {{1, 0.495f, 0}, up, -0.01f}}},
        {"capsule standing on a box",
         primitiveCapsule({0.2f, 1.2f, 0}, 0.25f, 0.5f, kXOntoY),
         primitiveBox({0, 0, 0}, 1, 0.5f, 1),
         0.0f,
         {{{0.2f, 0.475f, 0}, up, -0.05f}}},
        {"capsule across a box edge",
         primitiveCapsule(primitivePlus({1, 0.5f, 0}, kEdgeDiagonal, 0.2f), 0.25f, 0.5f,
                          primitiveTurn(0, 0, 1, -kPrimitiveQuarter / 2)),
         primitiveBox({0, 0, 0}, 1, 0.5f, 1),
         0.0f,
         {{primitivePlus({1, 0.5f, 0}, kEdgeDiagonal, -0.025f), kEdgeDiagonal, -0.05f}}},
        {"capsule through a box",
         primitiveCapsule({0, 0.3f, 0}, 0.25f, 0.5f),
         primitiveBox({0, 0, 0}, 1, 0.5f, 1),
         0.0f,
         {{{-0.5f, 0.275f, 0}, up, -0.45f}, {{0.5f, 0.275f, 0}, up, -0.45f}}},
        {"capsule beside a box",
         primitiveCapsule({0, 0, 1.26f}, 0.25f, 0.5f),
         primitiveBox({0, 0, 0}, 1, 0.5f, 1),
         kPrimitiveMargin,
         {}},
    };
}

// A rigid placement of a whole configuration.
struct PrimitivePlacement {
    Quaternion rotation;
    Vector3 offset;

    Vector3 point(const Vector3& p) const {
        Vector3 out;
        rotation.rotateInto(out, p);
        return Vector3{out.x + offset.x, out.y + offset.y, out.z + offset.z};
    }
    Vector3 direction(const Vector3& d) const {
        Vector3 out;
        rotation.rotateInto(out, d);
        return out;
    }
    PrimitiveShape shape(const PrimitiveShape& s) const {
        PrimitiveShape out = s;
        out.origin = point(s.origin);
        // rotation * s.rotation
        const Quaternion& a = rotation;
        const Quaternion& b = s.rotation;
        out.rotation = primitiveQuaternion(
            a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
        return out;
    }
};

std::vector<PrimitivePlacement> primitivePlacements() {
    return {{Quaternion{0, 0, 0, 1}, Vector3{0, 0, 0}},
            {primitiveQuaternion(0.2, -0.5, 0.3, 0.8), Vector3{3, -2, 5}},
            {primitiveQuaternion(-0.7, 0.1, 0.4, 0.2), Vector3{-10, 4, 0.5f}}};
}

float primitiveDistance(const Vector3& a, const Vector3& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

class PrimitiveContactTableTest : public testing::TestWithParam<size_t> {};

TEST_P(PrimitiveContactTableTest, EachConfigurationReportsTheContactsWorkedOutForIt) {
    const PrimitiveCase c = primitiveCases()[GetParam()];
    SCOPED_TRACE(c.name);
    for (const PrimitivePlacement& placement : primitivePlacements()) {
        PrimitiveRecordingSink sink;
        const bool touched =
            primitiveCollide(placement.shape(c.shape0), placement.shape(c.shape1), c.margin, sink);
        EXPECT_EQ(touched, !c.expected.empty());
        ASSERT_EQ(sink.contacts.size(), c.expected.size());
        std::vector<bool> matched(c.expected.size(), false);
        for (const PrimitiveReported& got : sink.contacts) {
            EXPECT_EQ(got.featureA, 0u);
            EXPECT_EQ(got.featureB, 0u);
            bool found = false;
            for (size_t i = 0; i < c.expected.size() && !found; ++i) {
                const PrimitiveExpected& want = c.expected[i];
                if (!matched[i] &&
                    primitiveDistance(got.point, placement.point(want.point)) < c.pointTolerance) {
                    matched[i] = found = true;
                    EXPECT_LT(primitiveDistance(got.normal, placement.direction(want.normal)), 1e-5f);
                    EXPECT_NEAR(got.separation, want.separation, kPrimitiveTolerance);
                }
            }
            EXPECT_TRUE(found) << "unexpected point " << got.point.x << ", " << got.point.y << ", "
                               << got.point.z;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Configurations, PrimitiveContactTableTest,
                         testing::Range<size_t>(0, primitiveCases().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             std::string name = primitiveCases()[info.param].name;
                             std::replace_if(
                                 name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                             return name;
                         });

// ---- against brute force ----

struct PrimitiveCore {
    // A round core is the segment a-b (a point when they meet) grown by radius; a box core is the box.
    bool box = false;
    double a[3], b[3], radius = 0;
    PrimitiveShape shape;
};

double primitiveDot(const double (&u)[3], const double (&v)[3]) {
    return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
}

PrimitiveCore primitiveCoreOf(const PrimitiveShape& s) {
    PrimitiveCore core;
    core.shape = s;
    core.box = s.kind == PrimitiveKind::Box;
    core.radius = s.kind == PrimitiveKind::Box ? 0.0 : s.radius;
    const AxisFrame f = s.frame();
    for (int i = 0; i < 3; ++i) {
        core.a[i] = f.origin[i] - static_cast<double>(s.halfLength) * f.xAxis[i];
        core.b[i] = f.origin[i] + static_cast<double>(s.halfLength) * f.xAxis[i];
    }
    return core;
}

// Signed distance from a point to a core's surface (negative inside).
double primitiveSignedDistance(const PrimitiveCore& core, const double (&p)[3]) {
    const AxisFrame f = core.shape.frame();
    if (core.box) {
        double local[3];
        for (int i = 0; i < 3; ++i) {
            const Vector3& axis = f.axis(i);
            local[i] =
                (p[0] - f.origin.x) * axis.x + (p[1] - f.origin.y) * axis.y + (p[2] - f.origin.z) * axis.z;
        }
        double outside = 0, inside = -1e30;
        for (int i = 0; i < 3; ++i) {
            const double q = std::fabs(local[i]) - core.shape.half[i];
            outside += q > 0 ? q * q : 0;
            inside = std::max(inside, q);
        }
        return outside > 0 ? std::sqrt(outside) : inside;
    }
    double ab[3], ap[3];
    for (int i = 0; i < 3; ++i) {
        ab[i] = core.b[i] - core.a[i];
        ap[i] = p[i] - core.a[i];
    }
    const double len = primitiveDot(ab, ab);
    const double t = len > 0 ? std::clamp(primitiveDot(ap, ab) / len, 0.0, 1.0) : 0.0;
    double d = 0;
    for (int i = 0; i < 3; ++i) {
        const double e = p[i] - (core.a[i] + t * ab[i]);
        d += e * e;
    }
    return std::sqrt(d) - core.radius;
}

// The least separation of two shapes, the first round: the least over sampled points of its segment of the
// other's signed distance, less the radius.
double primitiveBruteSeparation(const PrimitiveCore& round, const PrimitiveCore& other) {
    double best = 1e30;
    const int samples = 4001;
    for (int k = 0; k < samples; ++k) {
        const double t = static_cast<double>(k) / (samples - 1);
        double p[3];
        for (int i = 0; i < 3; ++i) {
            p[i] = round.a[i] + t * (round.b[i] - round.a[i]);
        }
        best = std::min(best, primitiveSignedDistance(other, p) - round.radius);
    }
    return best;
}

PrimitiveShape primitiveRandomShape(std::mt19937& random, PrimitiveKind kind) {
    std::uniform_real_distribution<double> size(0.1, 1.0);
    std::uniform_real_distribution<double> place(-1.2, 1.2);
    std::normal_distribution<double> g(0.0, 1.0);
    PrimitiveShape s;
    s.kind = kind;
    s.rotation = primitiveQuaternion(g(random), g(random), g(random), g(random));
    s.origin = Vector3{static_cast<float>(place(random)), static_cast<float>(place(random)),
                       static_cast<float>(place(random))};
    s.radius = static_cast<float>(size(random));
    s.halfLength = kind == PrimitiveKind::Capsule ? static_cast<float>(size(random)) : 0.0f;
    for (float& h : s.half) {
        h = static_cast<float>(size(random));
    }
    return s;
}

struct PrimitiveRandomPair {
    const char* name;
    PrimitiveKind kind0;
    PrimitiveKind kind1;
};

void PrintTo(const PrimitiveRandomPair& pair, std::ostream* out) {
    *out << pair.name;
}

class PrimitiveBruteForceTest : public testing::TestWithParam<PrimitiveRandomPair> {};

TEST_P(PrimitiveBruteForceTest, RandomPairsTouchExactlyWhenTheirSampledSurfacesComeWithinTheMargin) {
    const PrimitiveRandomPair pair = GetParam();
    std::mt19937 random(1234);
    const double sampling = 2e-3; // the sampled least separation's error
    uint32_t touching = 0;
    for (int n = 0; n < 1500; ++n) {
        const PrimitiveShape s0 = primitiveRandomShape(random, pair.kind0);
        const PrimitiveShape s1 = primitiveRandomShape(random, pair.kind1);
        const PrimitiveCore c0 = primitiveCoreOf(s0);
        const PrimitiveCore c1 = primitiveCoreOf(s1);
        // Shape 0 is always round here; a round shape 1 is sampled the other way too.
        double truth = primitiveBruteSeparation(c0, c1);
        if (!c1.box) {
            truth = std::min(truth, primitiveBruteSeparation(c1, c0));
        }
        PrimitiveRecordingSink sink;
        const bool touched = primitiveCollide(s0, s1, kPrimitiveMargin, sink);
        EXPECT_EQ(touched, !sink.contacts.empty());
        if (truth < kPrimitiveMargin - sampling) {
            EXPECT_TRUE(touched) << "case " << n << ": least separation " << truth;
        } else if (truth > kPrimitiveMargin + 1e-5) {
            EXPECT_FALSE(touched) << "case " << n << ": least separation " << truth;
        }
        // Where the cores themselves overlap, a face of the box may push farther than the least way out;
        // where they are apart every separation is a true distance between the surfaces.
        const bool coresApart = truth + c0.radius + c1.radius > sampling;
        float least = std::numeric_limits<float>::max();
        for (const PrimitiveReported& got : sink.contacts) {
            least = std::min(least, got.separation);
            if (coresApart) {
                EXPECT_GE(got.separation, truth - sampling) << "case " << n << ": deeper than the shapes are";
            }
            EXPECT_LE(got.separation, kPrimitiveMargin + 1e-6f);
            EXPECT_NEAR(got.normal.length(), 1.0f, 1e-5f);
            const double half = 0.5 * got.separation;
            const double on0[3] = {got.point.x + got.normal.x * half, got.point.y + got.normal.y * half,
                                   got.point.z + got.normal.z * half};
            const double on1[3] = {got.point.x - got.normal.x * half, got.point.y - got.normal.y * half,
                                   got.point.z - got.normal.z * half};
            EXPECT_NEAR(primitiveSignedDistance(c1, on1), 0.0, 1e-4)
                << "case " << n << ": off shape 1's surface";
            EXPECT_LE(primitiveSignedDistance(c0, on0), 1e-4) << "case " << n << ": outside shape 0";
        }
        if (touched) {
            ++touching;
        }
        if (touched && coresApart) {
            // The deepest reported point is the least separation, whatever the shapes.
            EXPECT_NEAR(least, truth, sampling) << "case " << n;
        }
    }
    EXPECT_GT(touching, 300u) << "the random placements must meet often";
}

INSTANTIATE_TEST_SUITE_P(
    Kernels, PrimitiveBruteForceTest,
    testing::Values(PrimitiveRandomPair{"SphereSphere", PrimitiveKind::Sphere, PrimitiveKind::Sphere},
                    PrimitiveRandomPair{"SphereCapsule", PrimitiveKind::Sphere, PrimitiveKind::Capsule},
                    PrimitiveRandomPair{"SphereBox", PrimitiveKind::Sphere, PrimitiveKind::Box},
                    PrimitiveRandomPair{"CapsuleCapsule", PrimitiveKind::Capsule, PrimitiveKind::Capsule},
                    PrimitiveRandomPair{"CapsuleBox", PrimitiveKind::Capsule, PrimitiveKind::Box}),
    [](const testing::TestParamInfo<PrimitiveRandomPair>& info) { return info.param.name; });

// ---- poses that are not numbers ----

TEST(PrimitiveContactsTest, APoseThatIsNotANumberGivesNoContact) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::pair<PrimitiveShape, PrimitiveShape>> pairs = {
        {primitiveSphere({nan, 0, 0}, 0.5f), primitiveSphere({0, 0, 0}, 0.5f)},
        {primitiveSphere({0, nan, 0}, 0.5f), primitiveUpPlane(0)},
        {primitiveSphere({0, 0, nan}, 0.5f), primitiveCapsule({0, 0, 0}, 0.25f, 1)},
        {primitiveSphere({nan, 0, 0}, 0.5f), primitiveBox({0, 0, 0}, 1, 1, 1)},
        {primitiveUpPlane(0), primitiveCapsule({0, nan, 0}, 0.25f, 1)},
        {primitiveUpPlane(0), primitiveBox({0, nan, 0}, 1, 1, 1)},
        {primitiveCapsule({nan, 0, 0}, 0.25f, 1), primitiveCapsule({0, 0, 0}, 0.25f, 1)},
        {primitiveCapsule({0, 0, nan}, 0.25f, 1), primitiveBox({0, 0, 0}, 1, 1, 1)},
    };
    for (const auto& [a, b] : pairs) {
        PrimitiveRecordingSink sink;
        EXPECT_FALSE(primitiveCollide(a, b, kPrimitiveMargin, sink));
        EXPECT_TRUE(sink.contacts.empty());
    }
}

// ---- the table's entries ----

class PrimitiveKernelTableTest : public LowLevelLayerFixture {};

TEST_F(PrimitiveKernelTableTest, AScenesStartUpInstallsTheEntriesAndLeavesOneACallerSet) {
    const NarrowPhaseFunction mine = [](const ShapeRecord&, const ShapeRecord&, const ShapePose&,
                                        const ShapePose&, ContactSink&,
                                        const NarrowPhaseContext&) { return false; };
    for (uint32_t a = 0; a < kShapeKindCount; ++a) {
        for (uint32_t b = a; b < kShapeKindCount; ++b) {
            setContactFunction(a, b, nullptr);
        }
    }
    setContactFunction(kShapeKindPlane, kShapeKindBox, mine);
    LowLevelScene* scene = createLowLevelScene(6, kBroadPhaseKindSweep, 0, 0, 0);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(contactFunction(kShapeKindSphere, kShapeKindSphere), &collideSphereSphereInLayer);
    EXPECT_EQ(contactFunction(kShapeKindPlane, kShapeKindSphere), &collideSpherePlaneInLayer);
    EXPECT_EQ(contactFunction(kShapeKindCapsule, kShapeKindSphere), &collideSphereCapsuleInLayer);
    EXPECT_EQ(contactFunction(kShapeKindSphere, kShapeKindBox), &collideSphereBoxInLayer);
    EXPECT_EQ(contactFunction(kShapeKindPlane, kShapeKindCapsule), &collidePlaneCapsuleInLayer);
    EXPECT_EQ(contactFunction(kShapeKindPlane, kShapeKindBox), mine) << "an entry a caller set stays";
    EXPECT_EQ(contactFunction(kShapeKindCapsule, kShapeKindCapsule), &collideCapsuleCapsuleInLayer);
    EXPECT_EQ(contactFunction(kShapeKindBox, kShapeKindCapsule), &collideCapsuleBoxInLayer);
    EXPECT_EQ(contactFunction(kShapeKindPlane, kShapeKindPlane), nullptr) << "two planes never meet";
    scene->release();
}

TEST_F(PrimitiveKernelTableTest, TheEntriesReportWithinTheMarginAtTheRestingDepthLessTheContactDistance) {
    ShapeRecord sphere(nullptr, 0);
    sphere.kind = kShapeKindSphere;
    sphere.radius = 0.5f;
    ShapeRecord plane(nullptr, 1);
    plane.kind = kShapeKindPlane;
    ShapePose spherePose;
    spherePose.rotation.fromQuaternion(Quaternion{0, 0, 0, 1});
    ShapePose planePose;
    planePose.rotation.fromQuaternion(kXOntoY);
    planePose.position = Vector3{0, 0, 0};
    NarrowPhaseContext context;
    context.contactDistance = 0.02f;
    for (float gap : {-0.1f, 0.0f, 0.004f, 0.006f}) {
        SCOPED_TRACE(gap);
        spherePose.position = Vector3{0, 0.5f + gap, 0};
        PrimitiveRecordingSink sink;
        const bool touched = collideSpherePlaneInLayer(sphere, plane, spherePose, planePose, sink, context);
        if (gap <= kKernelContactMargin) {
            ASSERT_TRUE(touched);
            ASSERT_EQ(sink.contacts.size(), 1u);
            EXPECT_NEAR(sink.contacts[0].separation, gap + kKernelRestingDepth - context.contactDistance,
                        1e-6f);
            EXPECT_NEAR(sink.contacts[0].normal.y, 1.0f, 1e-6f);
        } else {
            EXPECT_FALSE(touched);
            EXPECT_TRUE(sink.contacts.empty());
        }
    }
}

} // namespace
} // namespace vireo::physicssdk::lowleveltest
