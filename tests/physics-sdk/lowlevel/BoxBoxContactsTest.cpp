// Covers the box-box kernel: a unit box resting centred on a 4 x 1 x 4 box (four contacts at its lower
// corners, computed here from the poses, in several world placements); 10,000 random separated pairs (no
// sink call, false, pair word 0) and 10,000 random pairs near contact against a double-precision 15-axis
// test written here; at most four reported contacts, distinct candidates that hold the deepest, and
// exactly the four corners of a face lying on an equal face whatever the rounding; the sign rule of overlaps
// and corner depths (+0 touches, -0 does not); ties of face overlaps; a cached axis that skips the edge
// axes; corners of the reference rectangle over a larger incident face; every separation <= 0 with the
// normal from box 1 towards box 0; the axis frame of a shape pose; and the kernel reached through the
// contact function table once a scene has started.

#include "ContactTestScene.h"

#include "physics-sdk/lowlevel/narrowphase/BoxBoxContacts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace vireo::physicssdk::lowleveltest {
namespace {

struct BoxBoxReported {
    Vector3 point;
    Vector3 normal;
    float separation;
    uint32_t featureA;
    uint32_t featureB;
};

class BoxBoxRecordingSink final : public ContactSink {
public:
    void addContact(const Vector3& point, const Vector3& normal, float separation, uint32_t featureA,
                    uint32_t featureB) override {
        contacts.push_back({point, normal, separation, featureA, featureB});
    }
    std::vector<BoxBoxReported> contacts;
};

// A box as the test sees it: its pose as a float quaternion and centre, its half extents, and the axis
// frame the kernel is given (the columns of the quaternion's matrix).
struct BoxBoxTestBox {
    Quaternion rotation{0, 0, 0, 1};
    Vector3 centre{0, 0, 0};
    float half[3] = {0.5f, 0.5f, 0.5f};

    AxisFrame frame() const {
        Matrix3x3 m;
        m.fromQuaternion(rotation);
        AxisFrame f;
        m.columnInto(0, f.xAxis);
        m.columnInto(1, f.yAxis);
        m.columnInto(2, f.zAxis);
        f.origin = centre;
        return f;
    }
    // Corner with sign s[i] along axis i, in double precision from the frame.
    void corner(const int (&s)[3], double (&out)[3]) const {
        const AxisFrame f = frame();
        for (int c = 0; c < 3; ++c) {
            out[c] = f.origin[c];
            for (int i = 0; i < 3; ++i) {
                out[c] += static_cast<double>(s[i]) * half[i] * f.axis(i)[c];
            }
        }
    }
};

Quaternion boxBoxQuaternion(double x, double y, double z, double w) {
    const double n = std::sqrt(x * x + y * y + z * z + w * w);
    return Quaternion{static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n),
                      static_cast<float>(w / n)};
}

Quaternion boxBoxRandomRotation(std::mt19937& random) {
    std::normal_distribution<double> g(0.0, 1.0);
    return boxBoxQuaternion(g(random), g(random), g(random), g(random));
}

Vector3 boxBoxRotate(const Quaternion& q, const Vector3& v) {
    Matrix3x3 m;
    m.fromQuaternion(q);
    Vector3 out;
    m.transformInto(v, out);
    return out;
}

uint32_t boxBoxRun(const BoxBoxTestBox& box0, const BoxBoxTestBox& box1, uint32_t& pairWord,
                   BoxBoxRecordingSink& sink) {
    collideBoxBoxFrames(box0.frame(), box1.frame(), box0.half, box1.half, pairWord, sink);
    return static_cast<uint32_t>(sink.contacts.size());
}

// ---- the double-precision separating-axis test ----

struct BoxBoxAxisVerdict {
    bool separated = false;
    bool separatedOnFaceAxis = false;
    bool decisive = true; // no axis within the margin of touching, no near-parallel edge pair separating
};

double boxBoxDot(const double (&a)[3], const double (&b)[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// All 15 axes in double precision on the very float frames the kernel sees. A cross product shorter
// than kDegenerateEdgeAxis is a near-parallel edge pair, whose padded float test may keep an overlap that
// the exact one rejects: such samples are not decisive when that axis alone would separate them.
BoxBoxAxisVerdict boxBoxDoubleAxisTest(const BoxBoxTestBox& box0, const BoxBoxTestBox& box1, double margin) {
    constexpr double kDegenerateEdgeAxis = 0.1;
    const AxisFrame f0 = box0.frame();
    const AxisFrame f1 = box1.frame();
    double a[3][3];
    double b[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int c = 0; c < 3; ++c) {
            a[i][c] = f0.axis(i)[c];
            b[i][c] = f1.axis(i)[c];
        }
    }
    const double d[3] = {static_cast<double>(f1.origin.x) - f0.origin.x,
                         static_cast<double>(f1.origin.y) - f0.origin.y,
                         static_cast<double>(f1.origin.z) - f0.origin.z};
    BoxBoxAxisVerdict verdict;
    auto testAxis = [&](const double(&l)[3], bool edgeAxis) {
        const double length = std::sqrt(boxBoxDot(l, l));
        if (length < 1e-12) {
            return;
        }
        double radius = 0;
        for (int i = 0; i < 3; ++i) {
            radius +=
                box0.half[i] * std::fabs(boxBoxDot(a[i], l)) + box1.half[i] * std::fabs(boxBoxDot(b[i], l));
        }
        const double gap = (std::fabs(boxBoxDot(d, l)) - radius) / length;
        if (std::fabs(gap) < margin || (edgeAxis && length < kDegenerateEdgeAxis && gap > 0)) {
            verdict.decisive = false;
        }
        verdict.separated = verdict.separated || gap > 0;
        verdict.separatedOnFaceAxis = verdict.separatedOnFaceAxis || (!edgeAxis && gap > 0);
    };
    for (const auto& axis : a) {
        testAxis(axis, false);
    }
    for (const auto& axis : b) {
        testAxis(axis, false);
    }
    for (const auto& ai : a) {
        for (const auto& bj : b) {
            const double l[3] = {ai[1] * bj[2] - ai[2] * bj[1], ai[2] * bj[0] - ai[0] * bj[2],
                                 ai[0] * bj[1] - ai[1] * bj[0]};
            testAxis(l, true);
        }
    }
    return verdict;
}

// Two random boxes whose centres are at most the sum of their bounding radii apart.
void boxBoxRandomPair(std::mt19937& random, BoxBoxTestBox& box0, BoxBoxTestBox& box1, float reach) {
    std::uniform_real_distribution<float> extent(0.1f, 1.5f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
    for (BoxBoxTestBox* box : {&box0, &box1}) {
        box->rotation = boxBoxRandomRotation(random);
        for (float& h : box->half) {
            h = extent(random);
        }
    }
    box0.centre = Vector3{unit(random) * 10, unit(random) * 10, unit(random) * 10};
    Vector3 direction{unit(random), unit(random), unit(random)};
    direction.normalize();
    const auto radius = [](const BoxBoxTestBox& b) {
        return std::sqrt(b.half[0] * b.half[0] + b.half[1] * b.half[1] + b.half[2] * b.half[2]);
    };
    const float distance = reach * fraction(random) * (radius(box0) + radius(box1));
    box1.centre = Vector3{box0.centre.x + direction.x * distance, box0.centre.y + direction.y * distance,
                          box0.centre.z + direction.z * distance};
}

void boxBoxExpectNormalTowardsBox0(const BoxBoxReported& c, const BoxBoxTestBox& box0,
                                   const BoxBoxTestBox& box1) {
    EXPECT_NEAR(c.normal.length(), 1.0f, 1e-5f);
    EXPECT_LE(c.separation, 0.0f);
    // Box 0 lies on the normal's side: its support point along -n is below box 1's support along +n.
    const AxisFrame f0 = box0.frame();
    const AxisFrame f1 = box1.frame();
    double lowest0 = f0.origin.dot(c.normal);
    double highest1 = f1.origin.dot(c.normal);
    for (int i = 0; i < 3; ++i) {
        lowest0 -= box0.half[i] * std::fabs(f0.axis(i).dot(c.normal));
        highest1 += box1.half[i] * std::fabs(f1.axis(i).dot(c.normal));
    }
    EXPECT_LT(lowest0, highest1) << "the boxes overlap along the normal";
    EXPECT_GT(f0.origin.dot(c.normal) - f1.origin.dot(c.normal), -1e-4) << "box 0 is not behind box 1";
}

// ---- resting contact ----

struct BoxBoxRestingPlacement {
    Quaternion rotation;
    Vector3 offset;
};

class BoxRestingOnBoxTest : public ::testing::TestWithParam<BoxBoxRestingPlacement> {};

TEST_P(BoxRestingOnBoxTest, AUnitBoxCentredOnALargeBoxTouchesAtItsFourLowerCorners) {
    const BoxBoxRestingPlacement placement = GetParam();
    BoxBoxTestBox small;
    BoxBoxTestBox large;
    large.half[0] = 2.0f;
    large.half[1] = 0.5f;
    large.half[2] = 2.0f;
    // The small box sinks 0.05 into the large one's top face; the whole pair is then placed in the world.
    const Vector3 smallCentre = boxBoxRotate(placement.rotation, Vector3{0, 0.95f, 0});
    small.centre = Vector3{smallCentre.x + placement.offset.x, smallCentre.y + placement.offset.y,
                           smallCentre.z + placement.offset.z};
    large.centre = placement.offset;
    small.rotation = placement.rotation;
    large.rotation = placement.rotation;

    BoxBoxRecordingSink sink;
    uint32_t pairWord = 0;
    ASSERT_EQ(boxBoxRun(small, large, pairWord, sink), 4u);
    EXPECT_EQ(pairWord, 5u) << "the large box's y axis (index 4) is the reference";
    const Vector3 up = boxBoxRotate(placement.rotation, Vector3{0, 1, 0});
    std::vector<bool> matched(4, false);
    for (const BoxBoxReported& c : sink.contacts) {
        EXPECT_NEAR(c.separation, -0.05f, 1e-4f);
        EXPECT_NEAR(c.normal.x, up.x, 1e-5f);
        EXPECT_NEAR(c.normal.y, up.y, 1e-5f);
        EXPECT_NEAR(c.normal.z, up.z, 1e-5f);
        EXPECT_EQ(c.featureA, 0u);
        EXPECT_EQ(c.featureB, 0u);
        for (int k = 0; k < 4; ++k) {
            const int s[3] = {(k & 1) != 0 ? 1 : -1, -1, (k & 2) != 0 ? 1 : -1};
            double corner[3];
            small.corner(s, corner);
            if (std::fabs(corner[0] - c.point.x) < 1e-4 && std::fabs(corner[1] - c.point.y) < 1e-4 &&
                std::fabs(corner[2] - c.point.z) < 1e-4) {
                EXPECT_FALSE(matched[k]) << "each lower corner once";
                matched[k] = true;
            }
        }
    }
    EXPECT_EQ(std::count(matched.begin(), matched.end(), true), 4);
}

INSTANTIATE_TEST_SUITE_P(
    Placements, BoxRestingOnBoxTest,
    ::testing::Values(BoxBoxRestingPlacement{Quaternion{0, 0, 0, 1}, Vector3{0, 0, 0}},
                      BoxBoxRestingPlacement{Quaternion{0, 0, 0, 1}, Vector3{3, -7, 11}},
                      BoxBoxRestingPlacement{boxBoxQuaternion(0.3, -0.5, 0.2, 0.8), Vector3{-4, 2, 1}},
                      BoxBoxRestingPlacement{boxBoxQuaternion(0.0, 0.0, 1.0, 0.0), Vector3{0, 5, 0}},
                      BoxBoxRestingPlacement{boxBoxQuaternion(-0.7, 0.1, 0.4, 0.2), Vector3{100, 0, -50}}));

// ---- random pairs ----

TEST(BoxBoxContactsTest, TenThousandRandomSeparatedPairsReportNothingAndClearThePairWord) {
    std::mt19937 random(1234);
    std::uniform_int_distribution<uint32_t> anyWord(0, 6);
    uint32_t tested = 0;
    uint32_t edgeOnly = 0;
    while (tested < 10000) {
        BoxBoxTestBox box0;
        BoxBoxTestBox box1;
        boxBoxRandomPair(random, box0, box1, 1.0f);
        const BoxBoxAxisVerdict verdict = boxBoxDoubleAxisTest(box0, box1, 1e-3);
        if (!verdict.decisive || !verdict.separated) {
            continue;
        }
        // A pair that separates only on an edge axis is rejected only when no axis is cached.
        const bool separatedOnFaceAxis = verdict.separatedOnFaceAxis;
        uint32_t pairWord = separatedOnFaceAxis ? anyWord(random) : 0;
        edgeOnly += separatedOnFaceAxis ? 0 : 1;
        BoxBoxRecordingSink sink;
        const bool touching =
            collideBoxBoxFrames(box0.frame(), box1.frame(), box0.half, box1.half, pairWord, sink);
        ASSERT_FALSE(touching) << "pair " << tested;
        ASSERT_TRUE(sink.contacts.empty()) << "pair " << tested;
        ASSERT_EQ(pairWord, 0u) << "pair " << tested;
        ++tested;
    }
    EXPECT_GT(edgeOnly, 100u) << "the sample holds pairs that only an edge axis separates";
}

TEST(BoxBoxContactsTest, TenThousandRandomPairsNearContactAgreeWithADoublePrecisionAxisTest) {
    std::mt19937 random(99);
    uint32_t tested = 0;
    uint32_t overlapping = 0;
    while (tested < 10000) {
        BoxBoxTestBox box0;
        BoxBoxTestBox box1;
        boxBoxRandomPair(random, box0, box1, 1.0f);
        const BoxBoxAxisVerdict verdict = boxBoxDoubleAxisTest(box0, box1, 1e-3);
        if (!verdict.decisive) {
            continue;
        }
        BoxBoxRecordingSink sink;
        uint32_t pairWord = 0;
        const bool touching =
            collideBoxBoxFrames(box0.frame(), box1.frame(), box0.half, box1.half, pairWord, sink);
        ASSERT_EQ(touching, !verdict.separated) << "pair " << tested;
        ASSERT_EQ(sink.contacts.empty(), verdict.separated) << "pair " << tested;
        ASSERT_LE(sink.contacts.size(), kMaxReportedBoxContacts);
        if (touching) {
            ++overlapping;
            EXPECT_GE(pairWord, 1u);
            EXPECT_LE(pairWord, 6u);
            for (const BoxBoxReported& c : sink.contacts) {
                boxBoxExpectNormalTowardsBox0(c, box0, box1);
            }
        } else {
            EXPECT_EQ(pairWord, 0u);
        }
        ++tested;
    }
    EXPECT_GT(overlapping, 2000u);
    EXPECT_LT(overlapping, 8000u);
}

TEST(BoxBoxContactsTest, NoCallReportsMoreThanFourContactsAndTheyAreDistinctCandidatesWithTheDeepest) {
    std::mt19937 random(7);
    uint32_t pairsPastFour = 0;
    for (int i = 0; i < 20000; ++i) {
        BoxBoxTestBox box0;
        BoxBoxTestBox box1;
        boxBoxRandomPair(random, box0, box1, 0.3f);
        uint32_t word = 0;
        BoxCandidates candidates;
        const uint32_t count =
            computeBoxBoxContacts(box0.frame(), box1.frame(), box0.half, box1.half, word, candidates);
        ASSERT_LE(count, 72u);
        BoxBoxRecordingSink sink;
        uint32_t pairWord = 0;
        collideBoxBoxFrames(box0.frame(), box1.frame(), box0.half, box1.half, pairWord, sink);
        ASSERT_LE(sink.contacts.size(), 4u);
        ASSERT_EQ(sink.contacts.empty(), count == 0);
        if (count == 0) {
            continue;
        }
        pairsPastFour += count > 4 ? 1 : 0;
        float deepest = 0.0f;
        for (uint32_t k = 0; k < count; ++k) {
            deepest = std::max(deepest, candidates.depths[k]);
        }
        float deepestReported = -1.0f;
        for (size_t r = 0; r < sink.contacts.size(); ++r) {
            const BoxBoxReported& c = sink.contacts[r];
            bool found = false;
            for (uint32_t k = 0; k < count && !found; ++k) {
                found = c.point.x == candidates.points[k].x && c.point.y == candidates.points[k].y &&
                        c.point.z == candidates.points[k].z && c.separation == -candidates.depths[k];
            }
            EXPECT_TRUE(found) << "pair " << i << " contact " << r << " is one of the candidates";
            deepestReported = std::max(deepestReported, -c.separation);
            for (size_t q = 0; q < r; ++q) {
                EXPECT_GT(c.point.distanceSquared(sink.contacts[q].point), 1e-12f) << "pair " << i;
            }
        }
        EXPECT_GE(deepestReported, deepest - kBoxContactDepthTolerance) << "pair " << i;
    }
    EXPECT_GT(pairsPastFour, 1000u) << "deep pairs with more than four candidates occur";
}

// A unit box lying on an equal one, moved and turned by amounts of the order of rounding, as a resting
// stack's boxes are from step to step: clipping yields up to 16 candidates repeating the four corners in an
// order that changes with the rounding, and exactly the four corners must come out, every time.
TEST(BoxBoxContactsTest, AFaceLyingOnAnEqualFaceGivesItsFourCornersWhateverTheRounding) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> offset(-2e-5, 2e-5);
    uint32_t manyCandidates = 0;
    for (int i = 0; i < 2000; ++i) {
        BoxBoxTestBox below;
        BoxBoxTestBox above;
        above.centre =
            Vector3{static_cast<float>(offset(random)), static_cast<float>(1.0 - 1e-4 + offset(random)),
                    static_cast<float>(offset(random))};
        above.rotation = boxBoxQuaternion(offset(random), offset(random), offset(random), 1.0);
        uint32_t word = 0;
        BoxCandidates candidates;
        manyCandidates +=
            computeBoxBoxContacts(above.frame(), below.frame(), above.half, below.half, word, candidates) > 4
                ? 1
                : 0;
        BoxBoxRecordingSink sink;
        uint32_t pairWord = 0;
        boxBoxRun(above, below, pairWord, sink);
        ASSERT_EQ(sink.contacts.size(), 4u) << "pose " << i;
        bool cornerSeen[4] = {false, false, false, false};
        for (const BoxBoxReported& c : sink.contacts) {
            const int corner = (c.point.x > 0.0f ? 1 : 0) + (c.point.z > 0.0f ? 2 : 0);
            EXPECT_NEAR(std::fabs(c.point.x), 0.5f, 1e-3f) << "pose " << i;
            EXPECT_NEAR(std::fabs(c.point.z), 0.5f, 1e-3f) << "pose " << i;
            cornerSeen[corner] = true;
        }
        for (int k = 0; k < 4; ++k) {
            EXPECT_TRUE(cornerSeen[k]) << "pose " << i << " corner " << k;
        }
    }
    EXPECT_GT(manyCandidates, 1000u) << "the poses give the repeated candidates";
}

// ---- sign rules, ties and the cached axis ----

TEST(BoxBoxContactsTest, PointBoxesOfPlusZeroExtentsTouchAndOfMinusZeroExtentsDoNot) {
    BoxBoxTestBox box0;
    BoxBoxTestBox box1;
    box0.centre = box1.centre = Vector3{1, 2, 3};
    for (int i = 0; i < 3; ++i) {
        box0.half[i] = box1.half[i] = 0.0f;
    }
    BoxBoxRecordingSink touching;
    uint32_t pairWord = 0;
    EXPECT_GT(boxBoxRun(box0, box1, pairWord, touching), 0u) << "every overlap is +0";
    for (const BoxBoxReported& c : touching.contacts) {
        EXPECT_EQ(c.separation, 0.0f);
        EXPECT_TRUE(std::signbit(c.separation)) << "the negated depth +0 is -0";
    }
    EXPECT_EQ(pairWord, 1u);

    for (int i = 0; i < 3; ++i) {
        box0.half[i] = box1.half[i] = -0.0f;
    }
    BoxBoxRecordingSink apart;
    pairWord = 3;
    EXPECT_EQ(boxBoxRun(box0, box1, pairWord, apart), 0u) << "an overlap of -0 separates";
    EXPECT_EQ(pairWord, 0u);
}

TEST(BoxBoxContactsTest, ACornerAtDepthPlusZeroIsInFrontAndOneAtMinusZeroIsNot) {
    // The face frame is the world frame with a 2 x 2 rectangle; the incident box is flat along x
    // (half extents 0, 0.25, 0.25) and centred on the face. Centred at +0 every corner's depth is +0;
    // centred at -0, corner 0 (the three axes subtracted, each a +0 in x) keeps depth -0 while every other
    // corner adds a +0 and so has depth +0.
    AxisFrame face{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    const float half[3] = {0.0f, 0.25f, 0.25f};
    Vector3 points[kBoxCandidateCapacity];
    float depths[kBoxCandidateCapacity];
    AxisFrame incident = face;
    EXPECT_EQ(clipBoxAgainstFace(face, incident, half, 1.0f, 1.0f, points, depths), 8u);
    incident.origin = Vector3{-0.0f, -0.0f, -0.0f};
    const uint32_t count = clipBoxAgainstFace(face, incident, half, 1.0f, 1.0f, points, depths);
    EXPECT_EQ(count, 7u);
    uint32_t atLowCorner = 0;
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_FALSE(std::signbit(depths[i]));
        atLowCorner += points[i].y == -0.25f && points[i].z == -0.25f ? 1 : 0;
    }
    EXPECT_EQ(atLowCorner, 1u) << "corners 0 and 1 coincide; only corner 1 is in front";
}

TEST(BoxBoxContactsTest, EqualFaceOverlapsChooseTheLowerAxis) {
    // Equal cubes offset equally along x and y: the overlaps on both boxes' x and y axes are equal.
    BoxBoxTestBox box0;
    BoxBoxTestBox box1;
    box1.centre = Vector3{0.5f, 0.5f, 0.0f};
    uint32_t pairWord = 0;
    BoxBoxRecordingSink sink;
    EXPECT_GT(boxBoxRun(box0, box1, pairWord, sink), 0u);
    EXPECT_EQ(pairWord, 1u) << "box 0's x axis";
    for (const BoxBoxReported& c : sink.contacts) {
        EXPECT_EQ(c.normal.x, -1.0f) << "box 1 lies on +x of box 0";
        EXPECT_NEAR(c.separation, -0.5f, 1e-4f);
    }

    // Offsets on the z and x axes of equal cubes: x (index 0) before z (index 2).
    box1.centre = Vector3{-0.25f, 0.0f, -0.25f};
    pairWord = 0;
    BoxBoxRecordingSink second;
    EXPECT_GT(boxBoxRun(box0, box1, pairWord, second), 0u);
    EXPECT_EQ(pairWord, 1u);
    EXPECT_EQ(second.contacts[0].normal.x, 1.0f) << "box 1 lies on -x of box 0";
}

// Two crossed sticks that only the edge axis along their cross product separates.
void boxBoxCrossedSticks(BoxBoxTestBox& box0, BoxBoxTestBox& box1, float gap) {
    // Box 0 along x, tilted 45 degrees about x; box 1 along z, tilted 45 degrees about z, above it.
    box0.half[0] = 2.0f;
    box0.half[1] = box0.half[2] = 0.1f;
    box1.half[2] = 2.0f;
    box1.half[0] = box1.half[1] = 0.1f;
    box0.rotation = boxBoxQuaternion(std::sin(M_PI / 8), 0, 0, std::cos(M_PI / 8));
    box1.rotation = boxBoxQuaternion(0, 0, std::sin(M_PI / 8), std::cos(M_PI / 8));
    // Each stick's edge nearest the other lies sqrt(2) x 0.1 from its axis along y.
    const float reach = static_cast<float>(std::sqrt(2.0) * 0.1);
    box1.centre = Vector3{0, 2 * reach + gap, 0};
}

TEST(BoxBoxContactsTest, AnEdgeAxisSeparatesOnlyWhenNoAxisIsCached) {
    BoxBoxTestBox box0;
    BoxBoxTestBox box1;
    boxBoxCrossedSticks(box0, box1, 0.01f);
    const BoxBoxAxisVerdict verdict = boxBoxDoubleAxisTest(box0, box1, 1e-4);
    ASSERT_TRUE(verdict.separated);

    uint32_t pairWord = 0;
    BoxCandidates candidates;
    EXPECT_EQ(computeBoxBoxContacts(box0.frame(), box1.frame(), box0.half, box1.half, pairWord, candidates),
              0u);
    EXPECT_EQ(pairWord, 0u) << "separated: the word is left as it was";

    // With an axis cached the edge axes are not tested: the face axes all overlap, so an axis is chosen and
    // the clipping alone decides; the sticks' edges miss the reference face, so nothing results and the
    // kernel clears the word again.
    pairWord = 2;
    computeBoxBoxContacts(box0.frame(), box1.frame(), box0.half, box1.half, pairWord, candidates);
    EXPECT_GE(pairWord, 1u);
    EXPECT_LE(pairWord, 6u);
    BoxBoxRecordingSink sink;
    uint32_t kernelWord = 2;
    const bool touching =
        collideBoxBoxFrames(box0.frame(), box1.frame(), box0.half, box1.half, kernelWord, sink);
    EXPECT_EQ(touching, !sink.contacts.empty());
    if (!touching) {
        EXPECT_EQ(kernelWord, 0u);
    }

    // Pressed together the sticks touch at one crossing point whatever was cached.
    boxBoxCrossedSticks(box0, box1, -0.01f);
    for (uint32_t word = 0; word <= 6; ++word) {
        BoxBoxRecordingSink pressed;
        uint32_t w = word;
        EXPECT_TRUE(collideBoxBoxFrames(box0.frame(), box1.frame(), box0.half, box1.half, w, pressed))
            << word;
    }
}

TEST(BoxBoxContactsTest, ACachedAxisKeepsTheReferenceFaceWhereAnotherOverlapIsSlightlySmaller) {
    // Box 1 sits on box 0 with its overlap along x barely larger than along y.
    BoxBoxTestBox box0;
    BoxBoxTestBox box1;
    box1.centre = Vector3{0.9f, 0.899f, 0.0f};
    uint32_t pairWord = 0;
    BoxBoxRecordingSink fresh;
    boxBoxRun(box0, box1, pairWord, fresh);
    EXPECT_EQ(pairWord, 1u) << "x has the least overlap (0.1 against 0.101)";
    pairWord = 2;
    BoxBoxRecordingSink cached;
    boxBoxRun(box0, box1, pairWord, cached);
    EXPECT_EQ(pairWord, 2u) << "the cached y axis, its overlap scaled by the bias, stays";
    ASSERT_FALSE(cached.contacts.empty());
    EXPECT_EQ(cached.contacts[0].normal.y, -1.0f);
}

TEST(BoxBoxContactsTest, TheCornersOfASmallReferenceFaceOverALargerIncidentFaceAreContacts) {
    // A cube on a wide slab, its own lower face kept as the reference by the cached axis: the slab's top
    // face, 0.05 past the cube's lower face, covers the whole reference rectangle, so the contacts are the
    // points of the slab's top face under the rectangle's four corners, each 0.05 deep.
    BoxBoxTestBox cube;
    BoxBoxTestBox slab;
    slab.half[0] = 2.0f;
    slab.half[1] = 0.5f;
    slab.half[2] = 2.0f;
    cube.centre = Vector3{0.2f, 0.95f, -0.1f};
    uint32_t pairWord = 2; // the cube's y axis
    BoxBoxRecordingSink sink;
    ASSERT_EQ(boxBoxRun(cube, slab, pairWord, sink), 4u);
    EXPECT_EQ(pairWord, 2u);
    std::vector<bool> matched(4, false);
    for (const BoxBoxReported& c : sink.contacts) {
        EXPECT_NEAR(c.separation, -0.05f, 1e-5f);
        EXPECT_EQ(c.normal.y, 1.0f);
        for (int k = 0; k < 4; ++k) {
            const float x = cube.centre.x + ((k & 1) != 0 ? 0.5f : -0.5f);
            const float z = cube.centre.z + ((k & 2) != 0 ? 0.5f : -0.5f);
            if (std::fabs(c.point.x - x) < 1e-5f && std::fabs(c.point.y - 0.5f) < 1e-5f &&
                std::fabs(c.point.z - z) < 1e-5f) {
                matched[k] = true;
            }
        }
    }
    EXPECT_EQ(std::count(matched.begin(), matched.end(), true), 4);
}

TEST(BoxBoxContactsTest, EdgesAcrossTheReferenceFaceGiveTheirCrossingsOfTheRectangleSides) {
    // A long thin stick lying across the top of a cube, sunk 0.02: the stick's lower face is the reference
    // (its overlap is the smaller once the padding is added), and the cube's top edges along z pass under
    // it from side to side, so the contacts are where they cross its sides z = -0.1 and z = +0.1.
    BoxBoxTestBox cube;
    BoxBoxTestBox stick;
    stick.half[0] = 3.0f;
    stick.half[1] = 0.1f;
    stick.half[2] = 0.1f;
    stick.centre = Vector3{0.0f, 0.58f, 0.0f};
    uint32_t pairWord = 0;
    BoxBoxRecordingSink sink;
    ASSERT_EQ(boxBoxRun(stick, cube, pairWord, sink), 4u);
    for (const BoxBoxReported& c : sink.contacts) {
        EXPECT_NEAR(std::fabs(c.point.x), 0.5f, 1e-6f);
        EXPECT_NEAR(std::fabs(c.point.z), 0.1f, 1e-6f);
        EXPECT_NEAR(c.separation, -0.02f, 1e-5f);
        EXPECT_EQ(c.normal.y, 1.0f);
    }
}

// ---- the kernel in its table ----

class BoxBoxKernelTableTest : public ContactTestScene {};

TEST_F(BoxBoxKernelTableTest, AStartedSceneHasTheBoxBoxKernelAndAPairUpdateRunsIt) {
    setContactFunction(kShapeKindBox, kShapeKindBox, nullptr);
    LowLevelScene* second = createLowLevelScene(5, kBroadPhaseKindSweep, 0, 0, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(contactFunction(kShapeKindBox, kShapeKindBox), &collideBoxBoxInLayer);
    second->release();

    // Two unit boxes of the fixture, the upper one sunk 0.05 into the lower one.
    build(Ground::Box, Vector3{0.0f, 2 * kContactTestHalfExtent - 0.05f, 0.0f});
    pair->narrowPhase = contactFunction(kShapeKindBox, kShapeKindBox);
    EXPECT_EQ(updatePair(), 1);
    EXPECT_EQ(manifold->pointCount, 4u);
    EXPECT_EQ(pair->contactCache.pairWord, 2u) << "box 0's y axis (the tie goes to the lower index)";
    for (uint32_t i = 0; i < manifold->contactPatches.count; ++i) {
        const ContactPatch& patch = manifold->contactPatches[i];
        EXPECT_EQ(patch.normal.y, 1.0f);
        for (uint32_t k = 0; k < patch.pointCount; ++k) {
            // The kernel's -0.05, less the pair's contact distance, from the resting depth.
            EXPECT_NEAR(patch.separations[k], -0.05f - pair->contactDistance() + kKernelRestingDepth, 1e-5f);
        }
    }
}

TEST(BoxBoxContactsTest, TheAxisFrameOfAShapePoseHoldsTheRotationColumnsAndThePosition) {
    ShapePose pose;
    const Quaternion q = boxBoxQuaternion(0.1, 0.7, -0.3, 0.5);
    pose.rotation.fromQuaternion(q);
    pose.position = Vector3{1, -2, 3};
    const AxisFrame frame = axisFrameOf(pose);
    const Vector3 local{0.3f, -1.2f, 2.5f};
    const Vector3 expected = boxBoxRotate(q, local);
    const Vector3 world = frame.pointToWorld(local);
    EXPECT_NEAR(world.x, expected.x + 1, 1e-5f);
    EXPECT_NEAR(world.y, expected.y - 2, 1e-5f);
    EXPECT_NEAR(world.z, expected.z + 3, 1e-5f);
    const Vector3 y = boxBoxRotate(q, Vector3{0, 1, 0});
    EXPECT_NEAR(frame.yAxis.x, y.x, 1e-6f);
    EXPECT_NEAR(frame.yAxis.y, y.y, 1e-6f);
    EXPECT_NEAR(frame.yAxis.z, y.z, 1e-6f);
}

} // namespace
} // namespace vireo::physicssdk::lowleveltest
