// Triangle strips and the radix sorter: every triangle of a list comes back from the joined strip once and
// with its winding (a table of meshes, connected and not), meshes with an edge shared by three triangles
// are refused, and the sorter orders unsigned and signed keys, keeps a sorted order and sorts stably by
// several keys.
#include "gfx/mesh/TriangleStrips.h"
#include "gfx/mesh/RadixSorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <vector>

namespace vireo {

namespace {

using StripTriangle = std::array<uint32_t, 3>;

// Rotated so that the smallest vertex comes first; the winding stays.
StripTriangle canonicalTriangle(uint32_t a, uint32_t b, uint32_t c) {
    if (b < a && b < c) {
        return {b, c, a};
    }
    if (c < a && c < b) {
        return {c, a, b};
    }
    return {a, b, c};
}

std::vector<StripTriangle> trianglesOfList(const std::vector<uint32_t>& list) {
    std::vector<StripTriangle> out;
    for (size_t i = 0; i + 2 < list.size(); i += 3) {
        out.push_back(canonicalTriangle(list[i], list[i + 1], list[i + 2]));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Even triangles (a, b, c), odd ones (b, a, c); degenerate ones draw nothing.
std::vector<StripTriangle> trianglesOfStrip(const std::vector<uint32_t>& strip) {
    std::vector<StripTriangle> out;
    for (size_t i = 0; i + 2 < strip.size(); ++i) {
        const uint32_t a = strip[i], b = strip[i + 1], c = strip[i + 2];
        if (a == b || b == c || a == c) {
            continue;
        }
        out.push_back(i % 2 == 0 ? canonicalTriangle(a, b, c) : canonicalTriangle(b, a, c));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A grid of quads, two counter-clockwise triangles each.
std::vector<uint32_t> gridTriangles(uint32_t columns, uint32_t rows) {
    std::vector<uint32_t> out;
    for (uint32_t y = 0; y < rows; ++y) {
        for (uint32_t x = 0; x < columns; ++x) {
            const uint32_t v = y * (columns + 1) + x;
            const uint32_t up = v + columns + 1;
            out.insert(out.end(), {v, v + 1, up + 1, v, up + 1, up});
        }
    }
    return out;
}

} // namespace

TEST(TriangleStripsTest, TheJoinedStripDrawsEveryTriangleOnceWithItsWinding) {
    struct Case {
        const char* what;
        std::vector<uint32_t> triangles;
        size_t stripLength; // 0: only bounded by the triangle count
    };
    std::vector<uint32_t> quadStrip; // eight triangles of a row of quads, listed as a strip would draw them
    for (uint32_t i = 0; i < 8; ++i) {
        if (i % 2 == 0) {
            quadStrip.insert(quadStrip.end(), {i, i + 1, i + 2});
        } else {
            quadStrip.insert(quadStrip.end(), {i + 1, i, i + 2});
        }
    }
    std::vector<uint32_t> scattered = gridTriangles(6, 5);
    std::mt19937 random(7);
    std::vector<uint32_t> order(scattered.size() / 3);
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), random);
    std::vector<uint32_t> shuffled;
    for (uint32_t t : order) {
        shuffled.insert(shuffled.end(), scattered.begin() + 3 * t, scattered.begin() + 3 * t + 3);
    }
    const Case cases[] = {
        {"one triangle", {0, 1, 2}, 3},
        {"two triangles sharing an edge", {0, 1, 2, 2, 1, 3}, 4},
        {"a row of quads listed as triangles", quadStrip, 10},
        {"two separate triangles", {0, 1, 2, 3, 4, 5}, 0},
        {"a grid", gridTriangles(8, 8), 0},
        {"a grid in shuffled order", shuffled, 0},
        {"a fan", {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 1}, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> strip;
        ASSERT_TRUE(
            convertToSingleStrip(c.triangles.data(), static_cast<uint32_t>(c.triangles.size()), strip))
            << c.what;
        EXPECT_EQ(trianglesOfStrip(strip), trianglesOfList(c.triangles)) << c.what;
        if (c.stripLength != 0) {
            EXPECT_EQ(strip.size(), c.stripLength) << c.what;
        }
        EXPECT_LE(strip.size(), c.triangles.size() / 3 * 6) << c.what;
    }
}

TEST(TriangleStripsTest, SeparateTrianglesJoinThroughDegenerateOnes) {
    const std::vector<uint32_t> triangles = {0, 1, 2, 3, 4, 5};
    TriangleAdjacency adjacency;
    ASSERT_TRUE(adjacency.build(2, nullptr, triangles.data()));
    TriangleStripBuilder builder;
    ASSERT_TRUE(builder.compute(adjacency));
    EXPECT_EQ(builder.stripCount(), 2u);
    std::vector<uint32_t> joined;
    builder.joinStrips(joined);
    // 3 + 2 bridging vertices + 1 for the parity + 3.
    EXPECT_EQ(joined.size(), 9u);
    EXPECT_EQ(trianglesOfStrip(joined), trianglesOfList(triangles));
}

TEST(TriangleStripsTest, AnEdgeSharedByThreeTrianglesIsRefused) {
    const std::vector<uint32_t> triangles = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    TriangleAdjacency adjacency;
    EXPECT_FALSE(adjacency.build(3, nullptr, triangles.data()));
    std::vector<uint32_t> strip = {42};
    EXPECT_FALSE(convertToSingleStrip(triangles.data(), 9, strip));
    EXPECT_EQ(strip, std::vector<uint32_t>{42});
    EXPECT_FALSE(convertToSingleStrip(triangles.data(), 0, strip));
}

TEST(TriangleStripsTest, NeighbourLinksNameTheSharedEdgeInTheNeighbour) {
    const uint16_t triangles[] = {0, 1, 2, 3, 2, 1};
    TriangleAdjacency adjacency;
    ASSERT_TRUE(adjacency.build(2, triangles, nullptr));
    const AdjacentTriangle& first = adjacency.triangles()[0];
    const AdjacentTriangle& second = adjacency.triangles()[1];
    // Edge {1, 2} is (v1, v2), edge 2, of both triangles.
    EXPECT_EQ(first.link[2], 1u | (2u << 30));
    EXPECT_EQ(second.link[2], 0u | (2u << 30));
    EXPECT_EQ(first.link[0], kNoNeighbour);
    EXPECT_EQ(directedEdgeNumber(first, 2, 0), 1);
    EXPECT_EQ(directedEdgeNumber(first, 0, 2), -1);
}

TEST(RadixSorterTest, OrdersUnsignedAndSignedKeysLikeAStableSort) {
    std::mt19937 random(11);
    for (bool isSigned : {false, true}) {
        std::vector<uint32_t> keys(5000);
        for (uint32_t& key : keys) {
            key = random() % 3 == 0 ? random() % 16 : static_cast<uint32_t>(random());
        }
        RadixSorter sorter;
        const uint32_t* order =
            sorter.sort(keys.data(), static_cast<uint32_t>(keys.size()), isSigned).order();
        std::vector<uint32_t> expected(keys.size());
        std::iota(expected.begin(), expected.end(), 0u);
        std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
            return isSigned ? static_cast<int32_t>(keys[a]) < static_cast<int32_t>(keys[b])
                            : keys[a] < keys[b];
        });
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), order)) << isSigned;
    }
    const int32_t signedKeys[] = {-1, 5, -7};
    RadixSorter sorter;
    const uint32_t* order = sorter.sort(signedKeys, 3).order();
    EXPECT_EQ(std::vector<uint32_t>(order, order + 3), (std::vector<uint32_t>{2, 0, 1}));
}

TEST(RadixSorterTest, KeepsItsOrderBetweenSortsAndResetsForAnotherCount) {
    // Secondary key first, primary key last: a lexicographic order.
    const uint32_t primary[] = {2, 1, 2, 1, 0};
    const uint32_t secondary[] = {9, 8, 3, 9, 5};
    RadixSorter sorter;
    const uint32_t* order = sorter.sort(secondary, 5, false).sort(primary, 5, false).order();
    EXPECT_EQ(std::vector<uint32_t>(order, order + 5), (std::vector<uint32_t>{4, 1, 3, 2, 0}));
    // Keys in order for the current order leave it as it is.
    const uint32_t sortedForOrder[] = {50, 20, 40, 30, 10};
    order = sorter.sort(sortedForOrder, 5, false).order();
    EXPECT_EQ(std::vector<uint32_t>(order, order + 5), (std::vector<uint32_t>{4, 1, 3, 2, 0}));
    // Another count starts from the identity, so the order names only keys that exist.
    const uint32_t three[] = {7, 7, 7};
    order = sorter.sort(three, 3, false).order();
    EXPECT_EQ(std::vector<uint32_t>(order, order + 3), (std::vector<uint32_t>{0, 1, 2}));
}

} // namespace vireo
