// Tearing a cloth: splitting the middle vertex of a 2 x 2 sheet along a plane gives one new particle for
// the second fan, a new user vertex whose parent is the split vertex, the first fan's triangles keeping
// the vertex, and one split record per edge that a triangle of one fan shares with one of the other (all
// computed by the test from the sheet's own triangles), the cut running on to the border; a split that finds
// one fan creates nothing; a split past the receive buffers' vertex budget is refused with warning 206; an
// edge stretched past the tear limit in a step splits and publishes its split record and the new vertex's
// parent.
#include "ClothTestScene.h"
#include "physics-sdk/foundation/PhysicsErrors.h"

#include <algorithm>
#include <set>

namespace vireo::physicssdk {

namespace {

constexpr float kTearSpacing = 0.1f;

struct TearExpectedRecord {
    uint32_t first;
    uint32_t second;
    uint32_t firstSide;
    uint32_t secondSide;
};

} // namespace

class ClothTearingTest : public ClothTestScene {
protected:
    CoreCloth* makeTearableSheet(uint32_t cells, uint32_t maxVertices, uint32_t flags = kClothTearable) {
        registry = makeClothScene();
        grid = clothFlatGrid(cells, cells, kTearSpacing, Vector3{0.0f, 1.0f, 0.0f});
        ClothMeshData* mesh = cookClothMesh(grid, kClothMeshTearable);
        positions.assign(3 * maxVertices, 0.0f);
        parents.assign(maxVertices, 0xFFFFFFFFu);
        splits.assign(64, ClothSplitRecord{});
        return makeCloth(registry, mesh, [&](CoreClothDescriptor& d) {
            d.flags = flags;
            d.receiveBuffers.positions = positions.data();
            d.receiveBuffers.positionStride = 12;
            d.receiveBuffers.maxVertices = maxVertices;
            d.receiveBuffers.vertexCountOut = &vertexCount;
            d.receiveBuffers.parentIndices = parents.data();
            d.receiveBuffers.parentIndexStride = 4;
            d.receiveBuffers.maxParentIndices = maxVertices;
            d.receiveBuffers.parentIndexCountOut = &parentCount;
            d.clothSplitBuffer.maxRecords = uint32_t(splits.size());
            d.clothSplitBuffer.records = splits.data();
            d.clothSplitBuffer.recordStride = sizeof(ClothSplitRecord);
            d.clothSplitBuffer.recordCountOut = &splitCount;
        });
    }
    size_t reportsOf(int32_t code) const {
        return size_t(std::count_if(m_stream.reports.begin(), m_stream.reports.end(),
                                    [code](const auto& r) { return r.code == code; }));
    }

    SceneClothRegistry* registry = nullptr;
    ClothTestGrid grid;
    std::vector<float> positions;
    std::vector<uint32_t> parents;
    std::vector<ClothSplitRecord> splits;
    uint32_t vertexCount = 0, parentCount = 0, splitCount = 0;
};

TEST_F(ClothTearingTest, SplittingTheMiddleVertexAlongAPlaneGivesTheSecondFanANewVertexAndSplitRecords) {
    CoreCloth* cloth = makeTearableSheet(2, 32);
    ASSERT_NE(cloth, nullptr);
    const uint32_t middle = grid.vertex(1, 1);
    const uint32_t particlesBefore = cloth->getParticleCount();
    const uint32_t usersBefore = cloth->getUserVertexCount();
    const Vector3 cut{1.0f, 0.0f, 0.0f};
    const float cx = grid.vertices[middle].x;
    // The test's own fans: the triangles around the middle vertex on either side of the plane x = cx.
    std::vector<uint32_t> around;
    std::vector<int> sideOf;
    for (uint32_t t = 0; t < grid.triangles.size() / 3; ++t) {
        const uint32_t* c = &grid.triangles[3 * t];
        if (c[0] == middle || c[1] == middle || c[2] == middle) {
            around.push_back(t);
            const float centroid =
                (grid.vertices[c[0]].x + grid.vertices[c[1]].x + grid.vertices[c[2]].x) / 3.0f;
            sideOf.push_back(centroid > cx ? 1 : -1);
        }
    }
    const int firstSide = sideOf[0];
    std::vector<TearExpectedRecord> expected;
    for (size_t i = 0; i < around.size(); ++i) {
        for (size_t j = i + 1; j < around.size(); ++j) {
            if (sideOf[i] == sideOf[j]) {
                continue;
            }
            const uint32_t* a = &grid.triangles[3 * around[i]];
            const uint32_t* b = &grid.triangles[3 * around[j]];
            for (uint32_t e = 0; e < 3; ++e) {
                for (uint32_t f = 0; f < 3; ++f) {
                    const std::set<uint32_t> ea{a[e], a[(e + 1) % 3]}, eb{b[f], b[(f + 1) % 3]};
                    if (ea == eb) {
                        expected.push_back({around[i], around[j], e, f});
                    }
                }
            }
        }
    }
    ASSERT_EQ(expected.size(), 2u) << "the two edges along the cut";

    ASSERT_TRUE(cloth->tearParticle(middle, &cut));
    // The cut runs on to the border: the other ends of the two cut edges (the middle of the first and the
    // last row) are left with two triangle groups that share no edge, and split too, without records.
    const std::set<uint32_t> splitVertices{middle, grid.vertex(1, 0), grid.vertex(1, 2)};
    EXPECT_EQ(cloth->getParticleCount(), particlesBefore + 3);
    ASSERT_EQ(cloth->getUserVertexCount(), usersBefore + 3);
    const uint32_t added = usersBefore;
    EXPECT_EQ(cloth->parentIndices[added], middle) << "the new vertex's parent is the split vertex";
    EXPECT_EQ(cloth->externalToInternal[added], particlesBefore);
    std::set<uint32_t> parentsOfNew;
    for (uint32_t u = usersBefore; u < cloth->getUserVertexCount(); ++u) {
        parentsOfNew.insert(cloth->parentIndices[u]);
    }
    EXPECT_EQ(parentsOfNew, splitVertices);
    for (size_t i = 0; i < around.size(); ++i) {
        const uint32_t* published = &cloth->publishedIndices[3 * around[i]];
        const bool keeps = std::count(published, published + 3, middle) == 1;
        const bool moved = std::count(published, published + 3, added) == 1;
        EXPECT_EQ(keeps, sideOf[i] == firstSide) << "triangle " << around[i];
        EXPECT_EQ(moved, sideOf[i] != firstSide) << "triangle " << around[i];
    }
    ASSERT_EQ(cloth->clothSplitRecords.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const ClothSplitRecord& r = cloth->clothSplitRecords[uint32_t(i)];
        EXPECT_EQ(r.primitiveA, expected[i].first);
        EXPECT_EQ(r.primitiveB, expected[i].second);
        EXPECT_EQ(r.sideA, expected[i].firstSide);
        EXPECT_EQ(r.sideB, expected[i].secondSide);
    }
    // Both copies start where the vertex was; publication hands out the parents and the records.
    EXPECT_EQ(cloth->getPosition(added).x, cloth->getPosition(middle).x);
    registry->publishResults();
    EXPECT_EQ(parentCount, usersBefore + 3);
    EXPECT_EQ(parents[added], middle);
    EXPECT_EQ(splitCount, expected.size());
    EXPECT_TRUE(cloth->clothSplitRecords.empty());
}

TEST_F(ClothTearingTest, ASplitWithOneFanCreatesNothing) {
    CoreCloth* cloth = makeTearableSheet(2, 32);
    ASSERT_NE(cloth, nullptr);
    const uint32_t corner = grid.vertex(0, 0);
    const Vector3 cut{1.0f, 0.0f, 0.0f};
    EXPECT_FALSE(cloth->tearParticle(corner, &cut)) << "a corner's triangles lie on one side";
    EXPECT_FALSE(cloth->tearParticle(grid.vertex(1, 1), nullptr))
        << "without a plane every triangle is one fan";
    EXPECT_EQ(cloth->getUserVertexCount(), grid.vertices.size());
}

TEST_F(ClothTearingTest, ASplitPastTheVertexBudgetIsRefusedWithAWarning) {
    CoreCloth* cloth = makeTearableSheet(2, 9);
    ASSERT_NE(cloth, nullptr);
    const Vector3 cut{1.0f, 0.0f, 0.0f};
    const size_t warnings = reportsOf(kPhysicsErrorWarning);
    EXPECT_FALSE(cloth->tearParticle(grid.vertex(1, 1), &cut));
    EXPECT_EQ(reportsOf(kPhysicsErrorWarning), warnings + 1);
    EXPECT_EQ(cloth->getParticleCount(), 9u);
}

TEST_F(ClothTearingTest, AnEdgeStretchedPastTheTearLimitSplitsInAStep) {
    CoreCloth* cloth = makeTearableSheet(4, 64, kClothTearable | kClothGravity);
    ASSERT_NE(cloth, nullptr);
    cloth->tearStretchLimit = 1.1f;
    for (uint32_t c = 0; c <= grid.columns; ++c) {
        cloth->attachToPosition(grid.vertex(c, 0), grid.vertices[grid.vertex(c, 0)]);
    }
    const uint32_t users = cloth->getUserVertexCount();
    // A hard pull on the far row stretches the sheet's edges far past their rest lengths.
    for (uint32_t c = 0; c <= grid.columns; ++c) {
        cloth->addForceToParticle(Vector3{0.0f, -60.0f, 0.0f}, grid.vertex(c, grid.rows),
                                  kClothVelocityChange);
    }
    stepCloths(registry, 1);
    ASSERT_GT(cloth->getUserVertexCount(), users) << "a stretched edge tore";
    ASSERT_FALSE(cloth->clothSplitRecords.empty());
    for (uint32_t u = users; u < cloth->getUserVertexCount(); ++u) {
        EXPECT_LT(cloth->parentIndices[u], users) << "a new vertex's parent is a vertex of the mesh";
        EXPECT_GE(cloth->externalToInternal[u], grid.vertices.size());
    }
    registry->publishResults();
    EXPECT_EQ(parentCount, cloth->getUserVertexCount());
    EXPECT_GT(splitCount, 0u);
}

} // namespace vireo::physicssdk
