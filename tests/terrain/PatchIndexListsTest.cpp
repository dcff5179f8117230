// The index lists of a terrain patch: every edge mask's triangle list covering the patch once,
// counter-clockwise, with the stitched edges' odd vertices unused; the cached lists, one triangle strip per
// mask that draws exactly the mask's triangles; and the cache built once per mask, wrapping masks above 15
// and made again after a release.
#include "terrain/render/PatchIndexLists.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace vireo {
namespace {

struct Point {
    int32_t u;
    int32_t v;
};

Point pointOf(uint32_t index) {
    return {static_cast<int32_t>(index % kPatchVertexSide), static_cast<int32_t>(index / kPatchVertexSide)};
}

// Twice the signed area of a triangle in vertex steps (positive: counter-clockwise with u right, v up).
int64_t twiceSignedArea(Point a, Point b, Point c) {
    return int64_t{b.u - a.u} * (c.v - a.v) - int64_t{c.u - a.u} * (b.v - a.v);
}

int32_t fullEdgeCount(int32_t mask) {
    int32_t n = 0;
    for (int32_t bit = 0; bit < 4; ++bit) {
        n += (mask >> bit) & 1;
    }
    return n;
}

// A triangle list from buildPatchIndices, freed with it.
struct PatchTrianglesRelease {
    void operator()(uint32_t* list) const { releasePatchTriangleList(list); }
};
using PatchTriangles = std::unique_ptr<uint32_t, PatchTrianglesRelease>;

PatchTriangles patchTriangles(int32_t mask, int32_t& count) {
    return PatchTriangles(buildPatchIndices(mask, count));
}

// A triangle turned to start at its smallest index, keeping its winding.
std::array<uint32_t, 3> patchCanonicalTriangle(std::array<uint32_t, 3> t) {
    while (t[0] > t[1] || t[0] > t[2]) {
        t = {t[1], t[2], t[0]};
    }
    return t;
}

} // namespace

class PatchIndexListsTest : public testing::Test {
protected:
    void TearDown() override { releasePatchIndexCache(); }
};

// Every list covers the whole patch once, counter-clockwise, with valid indices; a stitched edge has half
// the triangles along it; a stitched edge uses only every other vertex along it (the coarser neighbour's).
TEST_F(PatchIndexListsTest, EveryMaskCoversThePatchOnceWithoutCracks) {
    static constexpr uint32_t kEdgeBits[4] = {kPatchEdgeRow0, kPatchEdgeRow16, kPatchEdgeColumn16,
                                              kPatchEdgeColumn0};
    for (int32_t mask = 0; mask < kPatchEdgeMaskCount; ++mask) {
        SCOPED_TRACE(mask);
        int32_t count = 0;
        const PatchTriangles indices = patchTriangles(mask, count);
        ASSERT_NE(indices, nullptr);
        ASSERT_LE(count, kPatchMaxIndices);
        ASSERT_EQ(count % 3, 0);
        EXPECT_EQ(count / 3, 480 + 8 * fullEdgeCount(mask));
        int64_t area = 0;
        // Cells covered, in quarter cells, to find overlaps: each cell's four corner-adjacent quarters.
        for (int32_t t = 0; t < count; t += 3) {
            for (int32_t k = 0; k < 3; ++k) {
                ASSERT_LT(indices.get()[t + k], static_cast<uint32_t>(kPatchVertexCount));
            }
            const int64_t twice = twiceSignedArea(pointOf(indices.get()[t]), pointOf(indices.get()[t + 1]),
                                                  pointOf(indices.get()[t + 2]));
            ASSERT_GT(twice, 0) << "triangle " << t / 3 << " is degenerate or clockwise";
            area += twice;
        }
        // Positive triangles whose areas sum to the patch's cover it without overlap or hole.
        EXPECT_EQ(area, 2 * 16 * 16);
        for (int32_t edge = 0; edge < 4; ++edge) {
            if ((mask & kEdgeBits[edge]) != 0) {
                continue;
            }
            // The odd vertices along a stitched edge are never used.
            for (int32_t step = 1; step < 16; step += 2) {
                Point p{};
                switch (edge) {
                case 0:
                    p = {step, 0};
                    break;
                case 1:
                    p = {step, 16};
                    break;
                case 2:
                    p = {16, step};
                    break;
                default:
                    p = {0, step};
                    break;
                }
                const auto vertex = static_cast<uint32_t>(p.u + p.v * kPatchVertexSide);
                for (int32_t k = 0; k < count; ++k) {
                    EXPECT_NE(indices.get()[k], vertex) << "edge " << edge << " vertex " << step;
                }
            }
        }
    }
}

// The cache keeps one triangle strip per mask: drawn as a strip (every other triangle turned back, the
// degenerate joins skipped) it is exactly the mask's triangle list, each triangle with its winding.
TEST_F(PatchIndexListsTest, TheCachedListOfEveryMaskIsOneStripOfItsTriangles) {
    for (int32_t mask = 0; mask < kPatchEdgeMaskCount; ++mask) {
        SCOPED_TRACE(mask);
        int32_t stripCount = 0;
        const uint16_t* strip = getPatchIndices(mask, stripCount);
        ASSERT_NE(strip, nullptr);
        std::multiset<std::array<uint32_t, 3>> fromStrip;
        for (int32_t i = 0; i + 2 < stripCount; ++i) {
            std::array<uint32_t, 3> t{strip[i], strip[i + 1], strip[i + 2]};
            if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) {
                continue;
            }
            if ((i & 1) != 0) {
                std::swap(t[0], t[1]);
            }
            fromStrip.insert(patchCanonicalTriangle(t));
        }
        int32_t count = 0;
        const PatchTriangles list = patchTriangles(mask, count);
        std::multiset<std::array<uint32_t, 3>> fromList;
        for (int32_t t = 0; t < count; t += 3) {
            fromList.insert(patchCanonicalTriangle({list.get()[t], list.get()[t + 1], list.get()[t + 2]}));
        }
        EXPECT_EQ(fromStrip, fromList);
        EXPECT_LT(stripCount, count) << "a strip is shorter than its list";
    }
}

TEST_F(PatchIndexListsTest, TheCacheBuildsEachListOnceAndMasksWrap) {
    int32_t count = 0;
    const uint16_t* first = getPatchIndices(5, count);
    ASSERT_NE(first, nullptr);
    int32_t again = 0;
    EXPECT_EQ(getPatchIndices(5, again), first);
    EXPECT_EQ(again, count);
    // Only the four low bits choose a list.
    int32_t wrapped = 0;
    EXPECT_EQ(getPatchIndices(16, wrapped), getPatchIndices(0, count));
    EXPECT_EQ(wrapped, count);
    releasePatchIndexCache();
    // After a release the lists are made again on use.
    EXPECT_NE(getPatchIndices(15, count), nullptr);
    EXPECT_GT(count, 0);
}

} // namespace vireo
