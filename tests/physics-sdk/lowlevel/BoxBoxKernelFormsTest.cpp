// Covers the box-box kernel's branch-free clipping and its choice of contacts in lanes of four against the
// plain scalar form (BoxBoxPlainKernel.cpp), to the bit: the answer, the pair word, and every reported
// point, normal and separation. A table of placed pairs (face on face, a small box on a large one, edge
// across edge, a corner into a face, touching at +0 and -0, deep, nested, rotated about each axis, flat
// and point boxes) with and without a cached axis, then 20,000 random pairs from deep overlap to just
// separated, and candidate sets of every size handed to the choice of contacts alone.

#include "BoxBoxPlainKernel.h"

#include "physics-sdk/lowlevel/narrowphase/BoxBoxContacts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace vireo::physicssdk::lowleveltest {
namespace {

// One contact as the kernel handed it to the sink, kept whole so that two runs can be compared
// field by field.
struct BoxFormsReport {
    Vector3 point;
    Vector3 normal;
    float separation;
    uint32_t featureA;
    uint32_t featureB;
};

// Stands in for the consumer of contacts and stores each report in arrival order. The comparison
// goes index by index, so two kernels that find the same contacts in a different order count as
// different.
class BoxFormsSink final : public ContactSink {
public:
    void addContact(const Vector3& point, const Vector3& normal, float separation, uint32_t featureA,
                    uint32_t featureB) override {
        reports.push_back({point, normal, separation, featureA, featureB});
    }
    std::vector<BoxFormsReport> reports;
};

// Copies the float's bytes into an integer, so a comparison sees what float equality hides: +0 and
// -0 come out unequal, while two NaNs with the same bits come out equal.
uint32_t boxFormsBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The input of one comparison. The half extents are plain arrays of three because the kernels take
// them by reference to an array of exactly that size.
struct BoxFormsPair {
    std::string name;
    AxisFrame frame0;
    AxisFrame frame1;
    float half0[3];
    float half1[3];
};

// The frame's axes are the columns of the rotation matrix, that is, the box's own axes in world
// space. Callers pass unit quaternions: the table builds them with boxFormsTurn, and the random
// test divides by the length first.
AxisFrame boxFormsFrame(const Quaternion& q, const Vector3& centre) {
    Matrix3x3 m;
    m.fromQuaternion(q);
    AxisFrame f;
    m.columnInto(0, f.xAxis);
    m.columnInto(1, f.yAxis);
    m.columnInto(2, f.zAxis);
    f.origin = centre;
    return f;
}

// The axis need not have unit length, since s divides by it, but it must not be zero. Multiplying
// by pi / 360 gives half the angle in radians: 90 degrees about (0, 1, 0) gives half = 0.785 and
// the quaternion (0, 0.707, 0, 0.707).
Quaternion boxFormsTurn(float x, float y, float z, float degrees) {
    const float n = std::sqrt(x * x + y * y + z * z);
    const float half = degrees * 3.14159265358979f / 360.0f;
    const float s = std::sin(half) / n;
    return Quaternion{x * s, y * s, z * s, std::cos(half)};
}

// Both forms on one pair with the same starting pair word; every observable result must match to the bit.
void boxFormsExpectSame(const BoxFormsPair& pair, uint32_t startWord) {
    // Names the pair and starting word in each failure below, since the assertion lines are shared
    // by thousands of calls.
    SCOPED_TRACE(pair.name + " with pair word " + std::to_string(startWord));
    // Each kernel call gets its own copy of the word because the kernel writes to it. In the plain
    // form 0 means no cached axis, 1 to 3 name box 0's face axes and 4 to 6 box 1's. A cached axis
    // scales that axis's overlap and skips the nine edge-axis tests, so the starting word changes
    // the path taken.
    uint32_t wordNew = startWord;
    uint32_t wordPlain = startWord;
    BoxFormsSink sinkNew;
    BoxFormsSink sinkPlain;
    const bool touchNew =
        collideBoxBoxFrames(pair.frame0, pair.frame1, pair.half0, pair.half1, wordNew, sinkNew);
    const bool touchPlain = plainboxbox::plainCollideBoxBoxFrames(pair.frame0, pair.frame1, pair.half0,
                                                                  pair.half1, wordPlain, sinkPlain);
    ASSERT_EQ(touchNew, touchPlain);
    ASSERT_EQ(wordNew, wordPlain);
    // Must hold before the loop, which indexes both lists by the length of the first.
    ASSERT_EQ(sinkNew.reports.size(), sinkPlain.reports.size());
    for (size_t i = 0; i < sinkNew.reports.size(); ++i) {
        const BoxFormsReport& n = sinkNew.reports[i];
        const BoxFormsReport& p = sinkPlain.reports[i];
        for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(boxFormsBits(n.point[c]), boxFormsBits(p.point[c])) << "contact " << i << " axis " << c;
            ASSERT_EQ(boxFormsBits(n.normal[c]), boxFormsBits(p.normal[c]))
                << "contact " << i << " axis " << c;
        }
        // The plain form reports the negated depth, so a contact at depth +0 has separation -0.
        // Only the bit comparison tells that from +0.
        ASSERT_EQ(boxFormsBits(n.separation), boxFormsBits(p.separation)) << "contact " << i;
        ASSERT_EQ(n.featureA, p.featureA);
        ASSERT_EQ(n.featureB, p.featureB);
    }
    // The candidates themselves, before the choice.
    uint32_t candidateWordNew = startWord;
    // The words start afresh from startWord, because the calls above have already overwritten
    // theirs. Reusing those could send the kernels down another path than the one just compared.
    uint32_t candidateWordPlain = startWord;
    BoxCandidates candidatesNew;
    BoxCandidates candidatesPlain;
    const uint32_t countNew = computeBoxBoxContacts(pair.frame0, pair.frame1, pair.half0, pair.half1,
                                                    candidateWordNew, candidatesNew);
    const uint32_t countPlain = plainboxbox::plainComputeBoxBoxContacts(
        pair.frame0, pair.frame1, pair.half0, pair.half1, candidateWordPlain, candidatesPlain);
    ASSERT_EQ(countNew, countPlain);
    // Candidates are compared in the order written, which matters because the choice of contacts
    // settles equal scores by the first index. The plain form writes the inside corners first,
    // then the edge crossings, then the corners of the reference rectangle.
    for (uint32_t i = 0; i < countNew; ++i) {
        for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(boxFormsBits(candidatesNew.points[i][c]), boxFormsBits(candidatesPlain.points[i][c]))
                << "candidate " << i;
        }
        ASSERT_EQ(boxFormsBits(candidatesNew.depths[i]), boxFormsBits(candidatesPlain.depths[i]))
            << "candidate " << i;
    }
}

// Builds the placed pairs, with box 1 at the origin throughout and box 0 moved around it. Contact
// depths follow from the numbers: half heights of 0.5 and 0.5 with centres 0.999 apart overlap by
// 0.001.
std::vector<BoxFormsPair> boxFormsTable() {
    const Quaternion level{0, 0, 0, 1};
    std::vector<BoxFormsPair> table;
    auto add = [&](const char* name, const Quaternion& q0, const Vector3& c0, const Quaternion& q1,
                   const Vector3& c1, std::initializer_list<float> h0, std::initializer_list<float> h1) {
        // The half extents start at zero and are then copied from the lists. Each list must hold
        // exactly three values: a shorter one leaves zeros, a longer one would write past the
        // array.
        BoxFormsPair pair{name, boxFormsFrame(q0, c0), boxFormsFrame(q1, c1), {}, {}};
        std::copy(h0.begin(), h0.end(), pair.half0);
        std::copy(h1.begin(), h1.end(), pair.half1);
        table.push_back(pair);
    };
    // The centres are 1 apart and the half heights sum to 1, so the faces meet at depth 0. The
    // plain form tests only the sign bit of a corner's depth, so +0 counts as in front and the
    // touching corners become contacts.
    add("equal faces lying flat", level, {0, 1, 0}, level, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f});
    add("a unit box centred on a large box", level, {0, 0.999f, 0}, level, {0, 0, 0}, {0.5f, 0.5f, 0.5f},
        {2.0f, 0.5f, 2.0f});
    add("a large box on a unit box", level, {0, 0.999f, 0}, level, {0, 0, 0}, {2.0f, 0.5f, 2.0f},
        {0.5f, 0.5f, 0.5f});
    // The faces share a patch 0.3 by 0.4 (1 - 0.7 and 1 - 0.6) at depth 0.02. One pair thus yields
    // all the kinds of candidate that lie in a face: an inside corner, two edge crossings and a
    // corner of the reference rectangle.
    add("a box offset over a face corner", level, {0.7f, 0.98f, -0.6f}, level, {0, 0, 0}, {0.5f, 0.5f, 0.5f},
        {0.5f, 0.5f, 0.5f});
    add("face on face turned by 45 degrees", boxFormsTurn(0, 1, 0, 45), {0, 0.99f, 0}, level, {0, 0, 0},
        {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f});
    // Turned by 45 degrees, each box reaches 0.707 towards the other with an edge, so the edges
    // overlap by about 1.414 - 1.2 = 0.214.
    add("edge across edge", boxFormsTurn(1, 0, 0, 45), {0, 1.2f, 0}, boxFormsTurn(0, 0, 1, 45), {0, 0, 0},
        {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f});
    // The two x axes differ by only 0.01 degrees, so their cross product is almost zero and the
    // edge-axis test compares two tiny numbers. The plain form pads the absolute cosines by
    // kNearZeroEpsilon for this case.
    add("crossed edges nearly parallel", boxFormsTurn(0, 1, 0, 0.01f), {0.0f, 0.999f, 0.0f},
        boxFormsTurn(1, 0, 0, 45), {0, 0, 0}, {1.0f, 0.5f, 0.5f}, {1.0f, 0.5f, 0.5f});
    add("a corner into a face", boxFormsTurn(1, 1, 0, 54.7356f), {0, 1.3f, 0}, level, {0, 0, 0},
        {0.5f, 0.5f, 0.5f}, {1.0f, 0.5f, 1.0f});
    add("touching at +0", level, {0, 1, 0}, level, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f});
    add("touching at +0 with a corner", level, {1, 1, 1}, level, {0, 0, 0}, {0.5f, 0.5f, 0.5f},
        {0.5f, 0.5f, 0.5f});
    add("just apart", level, {0, 1.0001f, 0}, level, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f});
    add("deep, centres close", boxFormsTurn(1, 2, 3, 33), {0.05f, 0.1f, -0.02f}, boxFormsTurn(3, -1, 2, 71),
        {0, 0, 0}, {0.5f, 0.7f, 0.9f}, {0.6f, 0.4f, 1.1f});
    // With the centres together every distance is zero, so the side of the reference face rests on
    // the sign bit of a zero, and nearly equal overlaps leave the choice of axis to the last bits.
    add("same centre, same pose", level, {0, 0, 0}, level, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f});
    add("a small box inside a large one", boxFormsTurn(1, 1, 1, 20), {0.1f, 0.2f, 0.3f}, level, {0, 0, 0},
        {0.2f, 0.2f, 0.2f}, {2.0f, 2.0f, 2.0f});
    for (int axis = 0; axis < 3; ++axis) {
        for (const float degrees : {5.0f, 30.0f, 60.0f, 89.9f}) {
            const float a[3] = {axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f};
            // The offset is zero along the turning axis, so the boxes are displaced only across
            // it: turning about y gives (0.95, 0, 0.2).
            const Vector3 offset{axis == 0 ? 0.0f : 0.95f, axis == 1 ? 0.0f : 0.3f, axis == 2 ? 0.0f : 0.2f};
            add("rotated about one axis", boxFormsTurn(a[0], a[1], a[2], degrees), offset, level, {0, 0, 0},
                {0.5f, 0.3f, 0.4f}, {0.6f, 0.5f, 0.35f});
        }
    }
    // A zero half extent makes corners coincide and some edges have no length. The plain form
    // divides by an edge's extent only after its ends fall on opposite sides of a line, so such
    // edges never reach the division.
    add("a flat box of zero height on a box", level, {0, 0.5f, 0}, level, {0, 0, 0}, {0.5f, 0.0f, 0.5f},
        {0.5f, 0.5f, 0.5f});
    add("a point box at +0 extents on a face", level, {0, 0.5f, 0}, level, {0, 0, 0}, {0.0f, 0.0f, 0.0f},
        {0.5f, 0.5f, 0.5f});
    // Extents of -0 flip the signs of the zero products in the corner sums. Where the kernel reads
    // a sign bit, that could change an answer that a comparison with zero would not.
    add("a point box at -0 extents", level, {0, 0.25f, 0}, level, {0, 0, 0}, {-0.0f, -0.0f, -0.0f},
        {0.5f, 0.5f, 0.5f});
    add("two point boxes at one place", level, {0, 0, 0}, level, {0, 0, 0}, {0.0f, 0.0f, 0.0f},
        {0.0f, 0.0f, 0.0f});
    // The needle's ends rise to about 3 sin 10 degrees = 0.52 while the slab's half height is
    // 0.05, so neither box has a corner within the other.
    add("a needle through a slab", boxFormsTurn(0, 0, 1, 10), {0, 0, 0}, level, {0, 0, 0},
        {3.0f, 0.01f, 0.01f}, {1.0f, 0.05f, 1.0f});
    // The first axis already separates the boxes, 1 - 100 being negative. The answer is then false
    // and the pair word ends at 0 whatever it started as.
    add("far apart", level, {100, 0, 0}, level, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f});
    return table;
}

TEST(BoxBoxKernelFormsTest, PlacedPairsGiveThePlainFormsContactsToTheBitWithAndWithoutACachedAxis) {
    for (const BoxFormsPair& pair : boxFormsTable()) {
        // Word 0 runs with no cached axis and 1 to 6 cache each face axis in turn, including axes
        // that are a poor choice for the pair.
        for (uint32_t word = 0; word <= 6; ++word) {
            boxFormsExpectSame(pair, word);
        }
        // The pair seen the other way round.
        const BoxFormsPair swapped{pair.name + " (swapped)",
                                   pair.frame1,
                                   pair.frame0,
                                   {pair.half1[0], pair.half1[1], pair.half1[2]},
                                   {pair.half0[0], pair.half0[1], pair.half0[2]}};
        // Swapping matters because the plain form keeps the first of equal overlaps, and box 0's
        // axes come first.
        boxFormsExpectSame(swapped, 0);
    }
}

TEST(BoxBoxKernelFormsTest, RandomPairsFromDeepToJustApartGiveThePlainFormsContactsToTheBit) {
    std::mt19937 random(146);
    std::uniform_real_distribution<float> extent(0.05f, 2.0f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    // Scales the sum of the two half diagonals. Above 1 the spheres around the boxes are apart, so
    // about 0.3 / 1.3, or 23 percent, of the pairs cannot touch.
    std::uniform_real_distribution<float> reach(0.0f, 1.3f);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    uint32_t touching = 0;
    for (int n = 0; n < 20000; ++n) {
        BoxFormsPair pair{"random pair " + std::to_string(n), {}, {}, {}, {}};
        float reachSum = 0;
        for (int side = 0; side < 2; ++side) {
            float* half = side == 0 ? pair.half0 : pair.half1;
            for (int c = 0; c < 3; ++c) {
                half[c] = extent(random);
            }
            reachSum += std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
            // Every fourth box keeps a level pose, so faces lie exactly parallel.
            const Quaternion q = n % 4 == 0
                                     ? Quaternion{0, 0, 0, 1}
                                     : Quaternion{gauss(random), gauss(random), gauss(random), gauss(random)};
            const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            const Quaternion unitQ{q.x / length, q.y / length, q.z / length, q.w / length};
            (side == 0 ? pair.frame0 : pair.frame1) = boxFormsFrame(unitQ, Vector3{0, 0, 0});
        }
        Vector3 direction{unit(random), unit(random), unit(random)};
        direction.normalize();
        const float distance = reach(random) * reachSum;
        // Box 1 lands up to 10 units from the origin on each axis and box 0 is placed relative to
        // it, so the rounding of world coordinates enters the comparison too.
        pair.frame1.origin = Vector3{unit(random) * 10, unit(random) * 10, unit(random) * 10};
        pair.frame0.origin = Vector3{pair.frame1.origin.x + direction.x * distance,
                                     pair.frame1.origin.y + direction.y * distance,
                                     pair.frame1.origin.z + direction.z * distance};
        // Seven words against every fourth pair being level: 7 and 4 share no factor, so level
        // pairs meet every word within 28 pairs.
        const uint32_t word = static_cast<uint32_t>(n % 7);
        boxFormsExpectSame(pair, word);
        // An ASSERT in the helper leaves only the helper, so without this test the loop would go
        // on after the first mismatch.
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        // Starting from word 0 keeps the edge-axis tests in the count; in the plain form a cached
        // axis would skip them and call some separated pairs touching.
        uint32_t w = 0;
        BoxFormsSink sink;
        touching += collideBoxBoxFrames(pair.frame0, pair.frame1, pair.half0, pair.half1, w, sink) ? 1 : 0;
    }
    // The sample reaches both sides of touching.
    EXPECT_GT(touching, 4000u);
    EXPECT_LT(touching, 16000u);
}

TEST(BoxBoxKernelFormsTest, TheChoiceOfContactsMatchesThePlainFormForCandidateSetsOfEverySize) {
    std::mt19937 random(1461);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    std::uniform_real_distribution<float> depth(0.0f, 0.01f);
    // Every size from 1 up covers sets that do not fill a lane of four, such as 5, which is one
    // full lane and one candidate over.
    for (uint32_t count = 1; count <= kBoxCandidateCapacity; ++count) {
        for (int round = 0; round < 20; ++round) {
            BoxCandidates candidates;
            candidates.normal = Vector3{0, 1, 0};
            if (round % 3 == 1) {
                // Still of unit length (0.36 + 0.64 = 1), which the span needs: it subtracts the
                // squared part along the normal from the squared distance.
                candidates.normal = Vector3{0.6f, 0.0f, 0.8f};
            }
            for (uint32_t i = 0; i < count; ++i) {
                // Some rounds repeat points and depths, as clipping does where features meet.
                const uint32_t source = round % 2 == 0 && i > 0 ? static_cast<uint32_t>(random() % i) : i;
                if (source != i) {
                    candidates.points[i] = candidates.points[source];
                    candidates.depths[i] = candidates.depths[source];
                } else {
                    candidates.points[i] =
                        Vector3{coordinate(random), coordinate(random), coordinate(random)};
                    // Equal depths leave the first choice to the distance from the candidates'
                    // centre.
                    candidates.depths[i] = round % 5 == 0 ? 0.0f : depth(random);
                }
            }
            uint32_t chosenNew[kMaxReportedBoxContacts] = {};
            uint32_t chosenPlain[kMaxReportedBoxContacts] = {};
            const uint32_t n = selectBoxContacts(candidates, count, chosenNew);
            ASSERT_EQ(n, plainboxbox::plainSelectBoxContacts(candidates, count, chosenPlain))
                << count << " candidates, round " << round;
            // Only the first n entries count. The plain form may write a slot and then reject it:
            // with one candidate it fills chosen[1] and returns 1.
            for (uint32_t i = 0; i < n; ++i) {
                ASSERT_EQ(chosenNew[i], chosenPlain[i]) << count << " candidates, round " << round;
            }
        }
    }
}

} // namespace
} // namespace vireo::physicssdk::lowleveltest
