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

namespace vireo::physicssdk {

namespace {

// Two tetrahedra on the shared face (A, B, C) in the plane y = 0: one with its apex D above, one with its
// apex E below.
const std::vector<Vector3> kTwoTetraCorners = {
    {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.3f, 1.0f, 0.3f}, {0.3f, -1.0f, 0.3f}};
const uint32_t kTwoTetraIndices[8] = {0, 1, 2, 3, 0, 2, 1, 4};

struct SoftTearCase {
    const char* name;
    uint32_t tearableMask; // bit i: corner i is tearable
    bool splits;
};

} // namespace

class SoftBodyTearingTest : public ClothTearingTest {
protected:
    CoreCloth* makeTwoTetrahedra(uint32_t tearableMask, uint32_t maxVertices) {
        registry = makeClothScene(0.0f);
        std::vector<uint32_t> vertexFlags(kTwoTetraCorners.size(), 0);
        for (size_t i = 0; i < vertexFlags.size(); ++i) {
            vertexFlags[i] = (tearableMask >> i & 1) != 0 ? kParticleTearable : 0;
        }
        ClothMeshDescription d;
        d.kind = kClothPrimitiveTetrahedra;
        d.vertexCount = uint32_t(kTwoTetraCorners.size());
        d.positionStride = sizeof(Vector3);
        d.positions = kTwoTetraCorners.data();
        d.tetrahedronCount = 2;
        d.tetrahedronStride = 16;
        d.tetrahedra = kTwoTetraIndices;
        d.vertexFlags = vertexFlags.data();
        d.vertexFlagStride = 4;
        auto mesh = std::make_unique<ClothMeshData>();
        if (!mesh->cook(d)) {
            return nullptr;
        }
        mesh->flags |= kClothMeshTearable;
        clothMeshes.push_back(std::move(mesh));
        positions.assign(3 * maxVertices, 0.0f);
        parents.assign(maxVertices, 0xFFFFFFFFu);
        splits.assign(16, ClothSplitRecord{});
        CoreClothDescriptor descriptor;
        descriptor.kind = kClothKindSoftBody;
        descriptor.softBodyMesh = clothMeshes.back().get();
        descriptor.thickness = 0.02f;
        descriptor.sleepLinearVelocity = 0.0f;
        descriptor.wakeUpCounter = 1.0e6f;
        descriptor.flags = kClothTearable;
        descriptor.receiveBuffers.positions = positions.data();
        descriptor.receiveBuffers.positionStride = 12;
        descriptor.receiveBuffers.maxVertices = maxVertices;
        descriptor.receiveBuffers.vertexCountOut = &vertexCount;
        descriptor.receiveBuffers.parentIndices = parents.data();
        descriptor.receiveBuffers.parentIndexStride = 4;
        descriptor.receiveBuffers.maxParentIndices = maxVertices;
        descriptor.receiveBuffers.parentIndexCountOut = &parentCount;
        descriptor.softBodySplitBuffer.maxRecords = uint32_t(splits.size());
        descriptor.softBodySplitBuffer.records = splits.data();
        descriptor.softBodySplitBuffer.recordStride = sizeof(ClothSplitRecord);
        descriptor.softBodySplitBuffer.recordCountOut = &splitCount;
        return registry->createCloth(descriptor);
    }

    // The faces (face numbers of the two tetrahedra) whose three particles are the same, from the
    // cloth's own corner lists.
    static std::vector<TearExpectedRecord> sharedFaces(const CoreCloth& body) {
        std::vector<TearExpectedRecord> out;
        for (uint32_t fa = 0; fa < 4; ++fa) {
            for (uint32_t fb = 0; fb < 4; ++fb) {
                std::set<uint32_t> a, b;
                for (uint32_t k = 0; k < 3; ++k) {
                    a.insert(body.primitiveIndices[kTetraFaceCorners[fa][k]]);
                    b.insert(body.primitiveIndices[4 + kTetraFaceCorners[fb][k]]);
                }
                if (a == b) {
                    out.push_back({0, 1, fa, fb});
                }
            }
        }
        return out;
    }
};

TEST_F(SoftBodyTearingTest, ACutThroughTheSharedFaceSplitsOnlyWhereTheFaceCanTear) {
    const SoftTearCase cases[] = {
        {"every corner tearable", 0x1F, true},
        {"the shared face's other corners hold", 0x19, false},
    };
    for (const SoftTearCase& c : cases) {
        SCOPED_TRACE(c.name);
        CoreCloth* body = makeTwoTetrahedra(c.tearableMask, 16);
        ASSERT_NE(body, nullptr);
        const uint32_t particlesBefore = body->getParticleCount();
        const uint32_t usersBefore = body->getUserVertexCount();
        const uint32_t a = body->externalToInternal[0];
        const std::vector<TearExpectedRecord> expected = sharedFaces(*body);
        ASSERT_EQ(expected.size(), 1u) << "the two tetrahedra share one face";
        const Vector3 cut{0.0f, 1.0f, 0.0f};
        ASSERT_EQ(body->tearParticle(0, &cut), c.splits);
        if (!c.splits) {
            EXPECT_EQ(body->getParticleCount(), particlesBefore);
            EXPECT_TRUE(body->softBodySplitRecords.empty());
            continue;
        }
        // A splits into one copy per side; B and C, left in two fans that share no face, split too.
        EXPECT_EQ(body->getParticleCount(), particlesBefore + 3);
        ASSERT_EQ(body->getUserVertexCount(), usersBefore + 3);
        EXPECT_EQ(body->parentIndices[usersBefore], 0u) << "the new vertex's parent is the split vertex";
        EXPECT_EQ(body->externalToInternal[usersBefore], particlesBefore);
        ASSERT_EQ(body->softBodySplitRecords.size(), 1u);
        const ClothSplitRecord& r = body->softBodySplitRecords[0];
        EXPECT_EQ(r.primitiveA, expected[0].first);
        EXPECT_EQ(r.primitiveB, expected[0].second);
        EXPECT_EQ(r.sideA, expected[0].firstSide);
        EXPECT_EQ(r.sideB, expected[0].secondSide);
        // The first tetrahedron (above the cut) keeps A, the second takes the copy in its corners, its
        // constraint record and the copy's own list of tetrahedra.
        const uint32_t* first = &body->primitiveIndices[0];
        const uint32_t* second = &body->primitiveIndices[4];
        EXPECT_EQ(std::count(first, first + 4, a), 1);
        EXPECT_EQ(std::count(second, second + 4, a), 0);
        EXPECT_EQ(std::count(second, second + 4, particlesBefore), 1);
        for (const ClothConstraint& record : body->constraints) {
            std::set<uint32_t> recordCorners, tetraCorners;
            for (uint32_t k = 0; k < 4; ++k) {
                recordCorners.insert(record.corner(k));
                tetraCorners.insert(second[k]);
            }
            if (recordCorners.count(particlesBefore) != 0) {
                EXPECT_EQ(recordCorners, tetraCorners);
            }
        }
        ASSERT_GE(body->tetraRangeOfVertex.size(), 2u * (particlesBefore + 1));
        EXPECT_EQ(body->tetraRangeOfVertex[2 * a + 1], 1u);
        EXPECT_EQ(body->tetraRangeOfVertex[2 * particlesBefore + 1], 1u);
        EXPECT_EQ(body->tetraOfVertex[body->tetraRangeOfVertex[2 * particlesBefore]], 1u);
        registry->publishResults();
        EXPECT_EQ(parentCount, usersBefore + 3);
        EXPECT_EQ(parents[usersBefore], 0u);
        EXPECT_EQ(splitCount, 1u);
    }
}

TEST_F(SoftBodyTearingTest, ASplitPastTheVertexBudgetMarksTheParticleAndIsNeverTriedAgain) {
    CoreCloth* body = makeTwoTetrahedra(0x1F, 5);
    ASSERT_NE(body, nullptr);
    const Vector3 cut{0.0f, 1.0f, 0.0f};
    const size_t warnings = reportsOf(kPhysicsErrorWarning);
    EXPECT_FALSE(body->tearParticle(0, &cut));
    EXPECT_EQ(reportsOf(kPhysicsErrorWarning), warnings + 1);
    EXPECT_NE(body->particles[body->externalToInternal[0]].flags & kParticleSplitFailed, 0u);
    EXPECT_FALSE(body->tearParticle(0, &cut));
    EXPECT_EQ(reportsOf(kPhysicsErrorWarning), warnings + 1) << "a marked particle is not tried again";
    EXPECT_EQ(body->getParticleCount(), 5u);
}

TEST_F(SoftBodyTearingTest, AnEdgeStretchedPastTheTearLimitSplitsInTheFinish) {
    // Only the shared face's corners can tear: a stretched edge to an apex splits its face corner.
    CoreCloth* body = makeTwoTetrahedra(0x07, 16);
    ASSERT_NE(body, nullptr);
    body->tearStretchLimit = 1.5f;
    const uint32_t users = body->getUserVertexCount();
    const uint32_t particlesBefore = body->getParticleCount();
    // The apexes end the step far above and far below: their edges to the face stretch past the limit.
    const float apexHeights[2] = {10.0f, -10.0f};
    for (uint32_t k = 0; k < 2; ++k) {
        ClothParticle& apex = body->particles[body->externalToInternal[3 + k]];
        apex.predictedPosition.y = apexHeights[k];
    }
    for (ClothParticle& p : body->particles) {
        p.position = p.predictedPosition;
    }
    body->finish(kClothTestStep);
    ASSERT_GT(body->getUserVertexCount(), users) << "a stretched edge tore";
    ASSERT_FALSE(body->softBodySplitRecords.empty());
    for (uint32_t u = users; u < body->getUserVertexCount(); ++u) {
        EXPECT_LT(body->parentIndices[u], 3u) << "a new vertex's parent is a corner of the shared face";
        EXPECT_GE(body->externalToInternal[u], particlesBefore);
    }
    registry->publishResults();
    EXPECT_EQ(parentCount, body->getUserVertexCount());
    EXPECT_GT(splitCount, 0u);
}

} // namespace vireo::physicssdk
