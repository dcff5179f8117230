// Covers the polygon-pair clipper of the convex kernels: a unit cube's lower face turned 45 degrees over
// another cube's upper face (the octagon of the two squares' overlap, computed here in closed form, each
// corner 0.05 deep, with the features passed through), the normal's direction by which shape owns the
// reference face, a lifted face (no contact, the sink not called) and polygons of fewer than three or too
// many vertices.

#include "physics-sdk/lowlevel/narrowphase/ConvexPolyhedron.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vireo::physicssdk {
namespace {

struct ClipTestContact {
    Vector3 point;
    Vector3 normal;
    float separation;
    uint32_t featureA;
    uint32_t featureB;
};

class ClipTestSink final : public ContactSink {
public:
    void addContact(const Vector3& point, const Vector3& normal, float separation, uint32_t featureA,
                    uint32_t featureB) override {
        contacts.push_back({point, normal, separation, featureA, featureB});
    }
    std::vector<ClipTestContact> contacts;
};

// A cube of half size 0.5: vertex k has the + side of axis i when bit i of k is set.
struct ClipTestCube {
    Vector3 vertices[8];
    ClipTestCube() {
        for (int k = 0; k < 8; ++k) {
            vertices[k] = Vector3{(k & 1) != 0 ? 0.5f : -0.5f, (k & 2) != 0 ? 0.5f : -0.5f,
                                  (k & 4) != 0 ? 0.5f : -0.5f};
        }
    }
};

// Counter-clockwise seen from outside.
constexpr uint8_t kClipTestUpperFace[4] = {2, 6, 7, 3};
constexpr uint8_t kClipTestLowerFace[4] = {0, 1, 5, 4};

// Turned by the angle about y and moved to the origin.
AxisFrame clipTestFrame(double angle, const Vector3& origin) {
    const float c = static_cast<float>(std::cos(angle));
    const float s = static_cast<float>(std::sin(angle));
    return AxisFrame{{c, 0, -s}, {0, 1, 0}, {s, 0, c}, origin};
}

// The inverse of a frame: the transposed axes and the origin taken back through them.
AxisFrame clipTestInverse(const AxisFrame& f) {
    AxisFrame inverse{{f.xAxis.x, f.yAxis.x, f.zAxis.x},
                      {f.xAxis.y, f.yAxis.y, f.zAxis.y},
                      {f.xAxis.z, f.yAxis.z, f.zAxis.z},
                      {0, 0, 0}};
    const Vector3 back = inverse.pointToWorld(f.origin);
    inverse.origin = Vector3{-back.x, -back.y, -back.z};
    return inverse;
}

struct ClipTestCase {
    ClipTestCube cube;
    AxisFrame reference = clipTestFrame(0.0, Vector3{0, 0, 0});
    AxisFrame incident;

    bool run(ClipTestSink& sink, bool referenceIsShape0, uint16_t referenceCount = 4) const {
        // The incident frame is in the world and the reference frame is the world frame, so the incident
        // frame also carries incident coordinates into reference ones.
        return clipPolygonPair(referenceCount, cube.vertices, kClipTestUpperFace, reference, Vector3{0, 1, 0},
                               4, cube.vertices, kClipTestLowerFace, incident, Vector3{0, -1, 0},
                               Vector3{0, 1, 0}, clipTestInverse(incident), incident, 7, 9, sink,
                               referenceIsShape0);
    }
};

TEST(ClipPolygonPairTest, ATurnedFaceOverAnotherTouchesAtTheCornersOfTheirOverlap) {
    ClipTestCase clip;
    clip.incident = clipTestFrame(M_PI / 4, Vector3{0, 0.95f, 0});
    ClipTestSink sink;
    ASSERT_TRUE(clip.run(sink, false));
    ASSERT_EQ(sink.contacts.size(), 8u);
    // The square |x|, |z| <= 0.5 and the turned square |x| + |z| <= sqrt(2) / 2 meet at (+-0.5, +-c) and
    // (+-c, +-0.5), c = sqrt(2) / 2 - 0.5.
    const double c = std::sqrt(2.0) / 2 - 0.5;
    std::vector<bool> matched(8, false);
    for (const ClipTestContact& contact : sink.contacts) {
        EXPECT_NEAR(contact.separation, -0.05f, 1e-6f);
        EXPECT_NEAR(contact.point.y, 0.45f, 1e-6f);
        EXPECT_EQ(contact.normal.y, 1.0f) << "from shape 1's reference face towards shape 0";
        EXPECT_EQ(contact.featureA, 7u);
        EXPECT_EQ(contact.featureB, 9u);
        for (int k = 0; k < 8; ++k) {
            const double sx = (k & 1) != 0 ? 1 : -1;
            const double sz = (k & 2) != 0 ? 1 : -1;
            const double x = (k & 4) != 0 ? sx * 0.5 : sx * c;
            const double z = (k & 4) != 0 ? sz * c : sz * 0.5;
            if (std::fabs(contact.point.x - x) < 1e-5 && std::fabs(contact.point.z - z) < 1e-5) {
                matched[k] = true;
            }
        }
    }
    for (int k = 0; k < 8; ++k) {
        EXPECT_TRUE(matched[k]) << k;
    }

    ClipTestSink flipped;
    ASSERT_TRUE(clip.run(flipped, true));
    ASSERT_EQ(flipped.contacts.size(), 8u);
    for (const ClipTestContact& contact : flipped.contacts) {
        EXPECT_EQ(contact.normal.y, -1.0f) << "the reference face is shape 0's";
        EXPECT_NEAR(contact.separation, -0.05f, 1e-6f);
    }
}

TEST(ClipPolygonPairTest, AFaceAboveTheReferencePlaneOrADegeneratePolygonGivesNothing) {
    ClipTestCase clip;
    clip.incident = clipTestFrame(0.3, Vector3{0.1f, 1.05f, 0});
    ClipTestSink lifted;
    EXPECT_FALSE(clip.run(lifted, false));
    EXPECT_TRUE(lifted.contacts.empty());

    clip.incident = clipTestFrame(0.3, Vector3{0.1f, 0.95f, 0});
    ClipTestSink degenerate;
    EXPECT_FALSE(clip.run(degenerate, false, 2));
    EXPECT_FALSE(clip.run(degenerate, false, static_cast<uint16_t>(kClipPolygonMostVertices + 1)));
    EXPECT_TRUE(degenerate.contacts.empty());
}

TEST(ClipPolygonPairTest, AFaceTiltedThroughTheReferencePlaneKeepsOnlyItsPointsBelowIt) {
    // The lower face of a cube tilted about z by t, its centre on the plane y = 0.5: the face's -x edge dips
    // 0.5 sin t below the plane and its +x edge rises as far above it. Clipped by the reference square at
    // x = 0.5, the face keeps its two -x corners below the plane and nothing else.
    ClipTestCase clip;
    const double tilt = 0.1;
    const float c = static_cast<float>(std::cos(tilt));
    const float s = static_cast<float>(std::sin(tilt));
    clip.incident = AxisFrame{{c, s, 0}, {-s, c, 0}, {0, 0, 1}, {0, 0.5f + 0.5f * c, 0}};
    ClipTestSink sink;
    ASSERT_TRUE(clip.run(sink, false));
    ASSERT_EQ(sink.contacts.size(), 2u);
    for (const ClipTestContact& contact : sink.contacts) {
        EXPECT_NEAR(contact.separation, -0.5 * std::sin(tilt), 1e-6);
        EXPECT_NEAR(contact.point.x, -0.5 * std::cos(tilt) + 0.5 * std::sin(tilt), 1e-6);
        EXPECT_NEAR(std::fabs(contact.point.z), 0.5f, 1e-6f);
    }
}

} // namespace
} // namespace vireo::physicssdk
