// The triple reducer and the triangle-list repairs: random records with many duplicates (all-ones words,
// +0.0 and -0.0 among them) reduce to the unique set a brute-force pass finds, in (word 2, word 1, word 0)
// order, with a remap that names each record's equal; duplicate triangles are found and removed exactly as
// a brute-force set finds them, rotations staying distinct; orientation finds and flips exactly the
// triangles that face the centre; degenerate triangles are found as a double-precision area pass finds
// them and collapsed back to the mesh they were cut into; the one-triangle utilities.
#include "physics-sdk/foundation/cooking/TripleReducer.h"

#include "physics-sdk/foundation/SdkMath.h"
#include "support/CookingTestMeshes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace vireo::physicssdk {

namespace {

using Triple = std::array<uint32_t, 3>;

Triple tripleAt(const uint32_t* words, uint32_t i) {
    return {words[3 * i], words[3 * i + 1], words[3 * i + 2]};
}

// Orders triples by word 2, then word 1, then word 0.
bool tripleHighWordFirst(const Triple& a, const Triple& b) {
    return Triple{a[2], a[1], a[0]} < Triple{b[2], b[1], b[0]};
}

std::multiset<Triple> tripleMultiset(const std::vector<uint32_t>& words) {
    std::multiset<Triple> out;
    for (size_t i = 0; i + 2 < words.size(); i += 3) {
        out.insert({words[i], words[i + 1], words[i + 2]});
    }
    return out;
}

// |(P2 - P1) x (P0 - P1)| in double precision.
double tripleCrossLength(const std::vector<Vector3>& v, const uint32_t* t) {
    const double ax = double(v[t[2]].x) - v[t[1]].x, ay = double(v[t[2]].y) - v[t[1]].y,
                 az = double(v[t[2]].z) - v[t[1]].z;
    const double bx = double(v[t[0]].x) - v[t[1]].x, by = double(v[t[0]].y) - v[t[1]].y,
                 bz = double(v[t[0]].z) - v[t[1]].z;
    const double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
    return std::sqrt(cx * cx + cy * cy + cz * cz);
}

} // namespace

TEST(TripleReducerTest, RandomRecordsReduceToTheBruteForceUniqueSetInHighWordOrder) {
    std::mt19937 random(17);
    const uint32_t palette[] = {0u, 1u, 2u, 0xFFFFFFFFu, 0x80000000u /* -0.0 */, 0x7FFFFFFFu, 0x00000100u};
    for (uint32_t count : {1u, 2u, 3u, 50u, 3000u}) {
        std::vector<uint32_t> words(3 * count);
        for (uint32_t& w : words) {
            w = palette[random() % 7];
        }
        TripleReducer reducer;
        reducer.init(words.data(), count);
        TripleReducerResult result;
        ASSERT_TRUE(reducer.reduce(&result));
        std::set<Triple> unique;
        for (uint32_t i = 0; i < count; ++i) {
            unique.insert(tripleAt(words.data(), i));
        }
        std::vector<Triple> expected(unique.begin(), unique.end());
        std::sort(expected.begin(), expected.end(), tripleHighWordFirst);
        ASSERT_EQ(result.uniqueCount, expected.size()) << count;
        EXPECT_EQ(result.uniqueRecords, reducer.uniqueRecords);
        EXPECT_EQ(result.remap, reducer.remap);
        for (uint32_t u = 0; u < result.uniqueCount; ++u) {
            EXPECT_EQ(tripleAt(result.uniqueRecords, u), expected[u]) << count << " " << u;
        }
        for (uint32_t i = 0; i < count; ++i) {
            ASSERT_LT(result.remap[i], result.uniqueCount);
            EXPECT_EQ(tripleAt(result.uniqueRecords, result.remap[i]), tripleAt(words.data(), i));
        }
    }
}

TEST(TripleReducerTest, EqualRecordsShareOneEntryAndReversedOnesDoNot) {
    const uint32_t words[] = {1, 2, 3, 1, 2, 3, 3, 2, 1};
    TripleReducer reducer;
    reducer.init(words, 3);
    ASSERT_TRUE(reducer.reduce(nullptr));
    EXPECT_EQ(reducer.uniqueCount, 2u);
    EXPECT_EQ(reducer.remap[0], reducer.remap[1]);
    EXPECT_NE(reducer.remap[0], reducer.remap[2]);
    // (3, 2, 1) has the lower word 2, so it comes first.
    EXPECT_EQ(tripleAt(reducer.uniqueRecords, 0), (Triple{3, 2, 1}));
}

TEST(TripleReducerTest, RecordsOfAllOnesWordsStillMapToAnEntry) {
    const uint32_t words[] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    TripleReducer reducer;
    reducer.init(words, 2);
    ASSERT_TRUE(reducer.reduce(nullptr));
    ASSERT_EQ(reducer.uniqueCount, 1u);
    EXPECT_EQ(reducer.remap[0], 0u);
    EXPECT_EQ(reducer.remap[1], 0u);
    EXPECT_EQ(tripleAt(reducer.uniqueRecords, 0), (Triple{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}));
}

TEST(TripleReducerTest, PositiveAndNegativeZeroPointsStayApart) {
    const float points[] = {0.0f, 1.0f, 2.0f, -0.0f, 1.0f, 2.0f, 0.0f, 1.0f, 2.0f};
    uint32_t words[9];
    std::memcpy(words, points, sizeof(words));
    TripleReducer reducer;
    reducer.init(words, 3);
    ASSERT_TRUE(reducer.reduce(nullptr));
    EXPECT_EQ(reducer.uniqueCount, 2u);
    EXPECT_EQ(reducer.remap[0], reducer.remap[2]);
    EXPECT_NE(reducer.remap[0], reducer.remap[1]);
}

TEST(TripleReducerTest, DuplicateTrianglesAreFoundAndRemovedAsABruteForceSetFindsThem) {
    std::mt19937 random(5);
    for (int round = 0; round < 40; ++round) {
        const uint32_t count = 1 + random() % 60;
        std::vector<uint32_t> triangles;
        for (uint32_t t = 0; t < count; ++t) {
            if (t > 0 && random() % 3 == 0) {
                const uint32_t from = random() % t;
                const uint32_t turn = random() % 2; // half exact copies, half rotations
                for (uint32_t k = 0; k < 3; ++k) {
                    triangles.push_back(triangles[3 * from + (k + turn) % 3]);
                }
            } else {
                for (uint32_t k = 0; k < 3; ++k) {
                    triangles.push_back(random() % 8);
                }
            }
        }
        const auto all = tripleMultiset(triangles);
        const std::set<Triple> unique(all.begin(), all.end());
        const bool expectUnique = unique.size() == count;
        std::vector<uint32_t> kept = triangles;
        uint32_t keptCount = count;
        EXPECT_EQ(removeDuplicateTriangles(keptCount, kept.data(), false), expectUnique);
        EXPECT_EQ(keptCount, count);
        EXPECT_EQ(kept, triangles) << "remove off changes nothing";
        EXPECT_EQ(removeDuplicateTriangles(keptCount, kept.data(), true), expectUnique);
        ASSERT_EQ(keptCount, unique.size());
        kept.resize(3 * keptCount);
        const auto after = tripleMultiset(kept);
        EXPECT_EQ(std::set<Triple>(after.begin(), after.end()), unique);
        EXPECT_EQ(after.size(), unique.size());
    }
    uint32_t none = 0;
    EXPECT_TRUE(removeDuplicateTriangles(none, nullptr, true));
}

TEST(TripleReducerTest, OrientationFlipsExactlyTheTrianglesThatFaceTheCentre) {
    std::mt19937 random(8);
    for (int round = 0; round < 10; ++round) {
        CookingTestMesh mesh = cookingRandomClosedMesh(random, 2);
        // A convex mesh: every vertex on the unit sphere, so the centre is inside every face's back.
        for (Vector3& v : mesh.vertices) {
            v.normalize();
        }
        const std::vector<uint32_t> outward = mesh.triangles;
        std::vector<uint32_t> mixed = outward;
        std::vector<bool> flipped(mesh.triangleCount());
        for (uint32_t t = 0; t < mesh.triangleCount(); ++t) {
            flipped[t] = random() % 2 == 0;
            if (flipped[t]) {
                std::swap(mixed[3 * t + 1], mixed[3 * t + 2]);
            }
        }
        const uint32_t n = uint32_t(mesh.vertices.size());
        std::vector<uint32_t> untouched = outward;
        EXPECT_TRUE(
            orientTrianglesOutward(n, mesh.vertices.data(), mesh.triangleCount(), untouched.data(), true));
        EXPECT_EQ(untouched, outward);
        const bool anyFlipped = std::find(flipped.begin(), flipped.end(), true) != flipped.end();
        std::vector<uint32_t> check = mixed;
        EXPECT_EQ(orientTrianglesOutward(n, mesh.vertices.data(), mesh.triangleCount(), check.data(), false),
                  !anyFlipped);
        EXPECT_EQ(check, mixed);
        EXPECT_EQ(orientTrianglesOutward(n, mesh.vertices.data(), mesh.triangleCount(), mixed.data(), true),
                  !anyFlipped);
        EXPECT_EQ(mixed, outward);
    }
    EXPECT_FALSE(orientTrianglesOutward(0, nullptr, 0, nullptr, true));
}

TEST(TripleReducerTest, ATriangleWhosePlanePassesThroughTheCentreIsFlipped) {
    const std::vector<Vector3> v = {{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    uint32_t triangle[] = {0, 1, 2}; // in the plane z = 0, which holds the centre
    EXPECT_FALSE(orientTrianglesOutward(4, v.data(), 1, triangle, true));
    EXPECT_EQ((Triple{triangle[0], triangle[1], triangle[2]}), (Triple{0, 2, 1}));
}

TEST(TripleReducerTest, DegenerateTrianglesAreFoundAsADoublePrecisionAreaPassFindsThem) {
    std::mt19937 random(21);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    for (int round = 0; round < 200; ++round) {
        std::vector<Vector3> v(6);
        for (Vector3& p : v) {
            p = Vector3{coordinate(random), coordinate(random), coordinate(random)};
        }
        // Some vertices coincide or lie on a line with others, so some triangles are slivers.
        if (random() % 2 == 0) {
            v[5] = v[4];
        }
        if (random() % 2 == 0) {
            v[3] = Vector3{0.5f * (v[0].x + v[1].x), 0.5f * (v[0].y + v[1].y), 0.5f * (v[0].z + v[1].z)};
        }
        std::vector<uint32_t> triangles;
        bool degenerate = false;
        for (int t = 0; t < 8; ++t) {
            const uint32_t tri[3] = {uint32_t(random() % 6), uint32_t(random() % 6), uint32_t(random() % 6)};
            const double cross = tripleCrossLength(v, tri);
            if (std::fabs(cross - kDegenerateTriangleArea) < 1e-7) {
                continue; // too close to the threshold to call
            }
            degenerate = degenerate || cross < kDegenerateTriangleArea;
            triangles.insert(triangles.end(), tri, tri + 3);
        }
        uint32_t count = uint32_t(triangles.size() / 3);
        const std::vector<uint32_t> before = triangles;
        EXPECT_EQ(collapseDegenerateTriangles(count, triangles.data(), v.data(), false), !degenerate);
        EXPECT_EQ(triangles, before);
    }
}

TEST(TripleReducerTest, ACutTriangleCollapsesBackToTheMeshItWasCutFrom) {
    std::mt19937 random(3);
    for (int round = 0; round < 10; ++round) {
        CookingTestMesh mesh = cookingRandomClosedMesh(random, 1);
        // Cut triangle 0 = (a, b, c) along its edge a-b at a point m a third of the way from a: (a, m, c),
        // (m, b, c) and the sliver (a, m, b). Collapsing the sliver's shortest edge a-m renames m to a.
        const uint32_t a = mesh.triangles[0], b = mesh.triangles[1], c = mesh.triangles[2];
        const Vector3 pa = mesh.vertices[a], pb = mesh.vertices[b];
        mesh.vertices.push_back(
            Vector3{pa.x + (pb.x - pa.x) / 3, pa.y + (pb.y - pa.y) / 3, pa.z + (pb.z - pa.z) / 3});
        const uint32_t m = uint32_t(mesh.vertices.size() - 1);
        const auto original = tripleMultiset(mesh.triangles);
        std::vector<uint32_t> cut(mesh.triangles.begin() + 3, mesh.triangles.end());
        cut.insert(cut.begin() + 3 * (random() % (cut.size() / 3)), {a, m, c});
        cut.insert(cut.end(), {m, b, c, a, m, b});
        uint32_t count = uint32_t(cut.size() / 3);
        EXPECT_TRUE(collapseDegenerateTriangles(count, cut.data(), mesh.vertices.data(), true));
        cut.resize(3 * count);
        auto expected = original;
        // Renaming m to a turns (m, b, c) into (a, b, c): the original triangle.
        EXPECT_EQ(tripleMultiset(cut), expected);
    }
}

TEST(TripleReducerTest, ADegenerateTriangleInATetrahedronCollapsesAndAnswersFalse) {
    std::vector<Vector3> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1e-9f, 0, 0}};
    // Vertex 4 lies on vertex 0: the triangle (4, 1, 2) stands for (0, 1, 2) and (0, 4, 3) is a sliver.
    std::vector<uint32_t> triangles = {0, 4, 3, 4, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    uint32_t count = 5;
    EXPECT_FALSE(collapseDegenerateTriangles(count, triangles.data(), v.data(), true));
    EXPECT_EQ(count, 4u);
    for (uint32_t t = 0; t < count; ++t) {
        EXPECT_FALSE(isDegenerateTriangle(&triangles[3 * t]));
        EXPECT_GT(tripleCrossLength(v, &triangles[3 * t]), kDegenerateTriangleArea);
    }
    uint32_t none = 0;
    EXPECT_FALSE(collapseDegenerateTriangles(none, triangles.data(), v.data(), true));
}

TEST(TripleReducerTest, OneTriangleUtilitiesAnswerAsTheirGeometrySays) {
    const std::vector<Vector3> v = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0, 0}};
    uint32_t t[] = {0, 1, 2};
    EXPECT_FLOAT_EQ(triangleArea(t, v.data()), 3.0f);
    EXPECT_EQ(triangleArea(t, nullptr), 0.0f);
    // Normal +z: a point above is in front (inward-facing), one below is not, one on the plane is.
    EXPECT_TRUE(facesPointInward(t, v.data(), Vector3{0.1f, 0.1f, 1.0f}));
    EXPECT_FALSE(facesPointInward(t, v.data(), Vector3{0.1f, 0.1f, -1.0f}));
    EXPECT_TRUE(facesPointInward(t, v.data(), Vector3{5.0f, 5.0f, 0.0f}));
    flipTriangle(t);
    EXPECT_EQ((Triple{t[0], t[1], t[2]}), (Triple{0, 2, 1}));
    EXPECT_FALSE(facesPointInward(t, v.data(), Vector3{0.1f, 0.1f, 1.0f}));

    struct EdgeCase {
        uint32_t a, b;
        uint8_t expected;
    };
    const uint32_t tri[] = {7, 8, 9};
    for (const EdgeCase& c :
         {EdgeCase{7, 8, 0}, EdgeCase{8, 7, 0}, EdgeCase{7, 9, 1}, EdgeCase{9, 7, 1}, EdgeCase{8, 9, 2},
          EdgeCase{9, 8, 2}, EdgeCase{7, 7, kNoTriangleEdge}, EdgeCase{7, 10, kNoTriangleEdge}}) {
        EXPECT_EQ(edgeIndexOf(tri, c.a, c.b), c.expected) << c.a << "," << c.b;
    }
    uint32_t r[] = {4, 5, 4};
    EXPECT_TRUE(isDegenerateTriangle(r));
    EXPECT_TRUE(replaceCorner(r, 4, 6));
    EXPECT_EQ((Triple{r[0], r[1], r[2]}), (Triple{6, 5, 4})) << "only the first match";
    EXPECT_FALSE(replaceCorner(r, 9, 1));
    EXPECT_FALSE(isDegenerateTriangle(r));

    uint8_t bytes[] = {1, 2, 3, 4, 5};
    EXPECT_TRUE(reverseBytes(5, bytes));
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 5), (std::vector<uint8_t>{5, 4, 3, 2, 1}));
    EXPECT_TRUE(reverseBytes(4, bytes));
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 5), (std::vector<uint8_t>{2, 3, 4, 5, 1}));
    EXPECT_FALSE(reverseBytes(0, bytes));
    EXPECT_FALSE(reverseBytes(3, nullptr));
}

} // namespace vireo::physicssdk
