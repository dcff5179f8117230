// The free cloth over the SDK cloth: a 20 x 20 cloth pinned along one edge to a static collider swings
// down and hangs still (largest vertex speed below 1e-3 after 5 s) with its lowest row below the pinned
// one; the receive buffers and the creation record by tear amount (exactly the welded count without
// tearing, twice it with, the tear factor and the tearing flag); amountH's default and given factor; a
// tear amount switched on re-creates the cloth while one changed keeps it; amountF after the cloth tore;
// setMesh with the mesh in use; live pins and their release; stored attachments, one naming a missing
// collider (reported, the others still pinned); a texture seam torn across, drawn with every triangle's
// own coordinates on the SDK's re-pointed triangles; a tearing mesh past 16-bit indices refused.

#include "ClothTestWorld.h"

#include "physics-sdk/public/PhysicsCloth.h"
#include "physics/PrimitiveColliders.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vireo {
namespace {

class FreeClothTest : public ClothTestWorld {
protected:
    // A static box collider of the size at the position.
    static BoxCollider* makeStaticBox(const Vector3& position, const Vector3& size) {
        Entity* entity = makeEntity(position);
        auto* box = add<BoxCollider>(entity);
        box->setSize(size);
        return box;
    }
    static float largestSpeed(const std::vector<Vector3>& before, const FreeCloth& cloth, float dt) {
        float largest = 0.0f;
        for (uint32_t v = 0; v < cloth.simulatedVertexCount; ++v) {
            const Vector3& p = cloth.simulatedPositions[v];
            const float dx = p.x - before[v].x, dy = p.y - before[v].y, dz = p.z - before[v].z;
            largest = std::max(largest, std::sqrt(dx * dx + dy * dy + dz * dz) / dt);
        }
        return largest;
    }
};

// The cloth is a vertical grid whose top row runs through a thin static box that holds it; it settles
// under gravity (stretching a little, the swing of its first steps damped) and then hangs still.
TEST_F(FreeClothTest, AClothPinnedAlongOneEdgeHangsStillBelowThePinnedRow) {
    constexpr uint32_t kSide = 20;
    constexpr float kSpacing = 0.1f;
    const float span = kSpacing * static_cast<float>(kSide - 1);
    BoxCollider* holder = makeStaticBox({0.5f * span, span, 0.0f}, {span + 0.2f, 0.06f, 0.06f});
    Mesh* mesh = makeMesh(ClothGridMesh::grid(kSide - 1, kSide - 1, kSpacing));
    Entity* entity = makeEntity({0.0f, 0.0f, 0.0f}, nullptr, false);
    auto* cloth =
        static_cast<FreeCloth*>(produceObject(FreeCloth::kClassId, 0, kMemLabelObject, kCreateRegistered));
    cloth->reset();
    cloth->mesh.instanceId = mesh->getInstanceId();
    cloth->valueD = 0.01f;
    cloth->coefficientC = 0.5f;
    cloth->attachments.pushBack({ObjectReference{holder->getInstanceId()}, 0, 0});
    entity->attachComponent(cloth);
    entity->activate();
    ASSERT_NE(cloth->getCloth(), nullptr);
    ASSERT_EQ(cloth->simulatedVertexCount, kSide * kSide);
    const int steps = static_cast<int>(std::lround(5.0f / kStep));
    std::vector<Vector3> before(cloth->simulatedVertexCount);
    for (int s = 0; s < steps; ++s) {
        std::copy(cloth->simulatedPositions.begin(), cloth->simulatedPositions.begin() + before.size(),
                  before.begin());
        fixedStep({cloth});
    }
    EXPECT_LT(largestSpeed(before, *cloth, kStep), 1e-3f);
    float heldRow = 0.0f;
    float lowestRow = 0.0f;
    for (uint32_t c = 0; c < kSide; ++c) {
        heldRow += cloth->simulatedPositions[kSide * (kSide - 1) + c].y / kSide;
        lowestRow += cloth->simulatedPositions[c].y / kSide;
    }
    EXPECT_NEAR(heldRow, span, 0.05f);
    EXPECT_LT(lowestRow, heldRow - 0.5f * span);
}

TEST_F(FreeClothTest, TearingDoublesTheReceiveBuffersAndSetsTheTearFactorAndFlag) {
    const ClothGridMesh grid = ClothGridMesh::grid(3, 3, 0.25f);
    const uint32_t welded = static_cast<uint32_t>(grid.positions.size());
    for (float tear : {0.0f, 0.5f}) {
        SCOPED_TRACE(tear);
        FreeCloth* cloth = makeFreeCloth(makeMesh(grid), {0.0f, 0.0f, 0.0f}, tear);
        physicssdk::PhysicsCloth* sdk = cloth->getCloth();
        ASSERT_NE(sdk, nullptr);
        physicssdk::ClothReceiveBuffers buffers;
        sdk->getReceiveBuffers(buffers);
        const uint32_t factor = tear > 0.0f ? 2u : 1u;
        EXPECT_EQ(buffers.maxVertices, welded * factor);
        EXPECT_EQ(buffers.maxIndices, grid.triangles.size() * factor);
        if (tear > 0.0f) {
            EXPECT_EQ(buffers.maxParentIndices, welded * factor);
            EXPECT_NE(sdk->getFlags() & kClothFlagTearable, 0u);
            EXPECT_EQ(sdk->getFactorAboveOneA(), 1.5f);
        } else {
            EXPECT_EQ(buffers.parentIndices, nullptr);
            EXPECT_EQ(buffers.maxParentIndices, 0u);
            EXPECT_EQ(sdk->getFlags() & kClothFlagTearable, 0u);
        }
    }
}

TEST_F(FreeClothTest, AmountHGivesTheSecondFactorOnlyAboveZero) {
    Mesh* mesh = makeMesh(ClothGridMesh::grid(2, 2, 0.25f));
    Entity* entity = makeEntity({}, nullptr, false);
    auto* cloth =
        static_cast<FreeCloth*>(produceObject(FreeCloth::kClassId, 0, kMemLabelObject, kCreateRegistered));
    cloth->reset();
    cloth->mesh.instanceId = mesh->getInstanceId();
    cloth->amountH = 0.0f;
    entity->attachComponent(cloth);
    entity->activate();
    ASSERT_NE(cloth->getCloth(), nullptr);
    EXPECT_EQ(cloth->getCloth()->getFactorAboveOneB(), physicssdk::kClothDefaultTearFactor);
    cloth->amountH = 0.25f;
    ASSERT_TRUE(cloth->createCloth());
    EXPECT_EQ(cloth->getCloth()->getFactorAboveOneB(), 1.25f);
}

TEST_F(FreeClothTest, SwitchingTearingOnRecreatesTheClothAndChangingItKeepsIt) {
    FreeCloth* cloth = makeFreeCloth(makeMesh(ClothGridMesh::grid(2, 2, 0.25f)));
    ASSERT_NE(cloth->getCloth(), nullptr);
    const size_t plain = cloth->simulatedPositions.size();
    // A re-created cloth starts untorn: the mark tells whether the cloth was made anew.
    cloth->torn = 1;
    cloth->setTearAmount(0.5f);
    EXPECT_EQ(cloth->torn, 0);
    EXPECT_EQ(cloth->simulatedPositions.size(), 2 * plain);
    cloth->torn = 1;
    cloth->setTearAmount(0.7f);
    EXPECT_EQ(cloth->torn, 1);
    EXPECT_NEAR(cloth->getCloth()->getFactorAboveOneA(), 1.7f, 1e-6f);
}

TEST_F(FreeClothTest, AmountFNeverSetsItsFlagAgainOnceTheClothTore) {
    FreeCloth* cloth = makeFreeCloth(makeMesh(ClothGridMesh::grid(2, 2, 0.25f)), {}, 0.5f);
    physicssdk::PhysicsCloth* sdk = cloth->getCloth();
    ASSERT_NE(sdk, nullptr);
    cloth->setAmountF(1.0f);
    EXPECT_NE(sdk->getFlags() & kClothFlagAmountF, 0u);
    // As after a step in which the SDK split a vertex.
    cloth->receivedVertexCount = cloth->simulatedVertexCount + 1;
    cloth->stepUpdate();
    EXPECT_TRUE(cloth->isTorn());
    EXPECT_EQ(sdk->getFlags() & kClothFlagAmountF, 0u);
    cloth->setAmountF(2.0f);
    EXPECT_EQ(cloth->getAmountF(), 2.0f);
    EXPECT_EQ(sdk->getFlags() & kClothFlagAmountF, 0u);
}

TEST_F(FreeClothTest, SetMeshWithTheMeshInUseDoesNothing) {
    Mesh* first = makeMesh(ClothGridMesh::grid(2, 2, 0.25f));
    Mesh* second = makeMesh(ClothGridMesh::grid(3, 3, 0.25f));
    FreeCloth* cloth = makeFreeCloth(first);
    ASSERT_NE(cloth->getCloth(), nullptr);
    cloth->torn = 1;
    cloth->mesh.instanceId = second->getInstanceId();
    cloth->setMesh(first);
    EXPECT_EQ(cloth->torn, 1);
    EXPECT_EQ(cloth->mesh.instanceId, second->getInstanceId());
    cloth->setMesh(second);
    EXPECT_EQ(cloth->torn, 0);
    EXPECT_EQ(cloth->simulatedVertexCount, 16u);
}

TEST_F(FreeClothTest, LivePinsHoldTheTouchingVerticesUntilUnpinned) {
    BoxCollider* holder = makeStaticBox({0.25f, 0.0f, 0.0f}, {1.0f, 0.06f, 0.06f});
    FreeCloth* cloth = makeFreeCloth(makeMesh(ClothGridMesh::grid(2, 2, 0.25f)));
    physicssdk::PhysicsCloth* sdk = cloth->getCloth();
    ASSERT_NE(sdk, nullptr);
    EXPECT_EQ(cloth->attachments.size(), 0u);
    cloth->settingsChanged = 0;
    cloth->pinToCollider(holder, true, false);
    EXPECT_EQ(cloth->settingsChanged, 1);
    EXPECT_EQ(cloth->attachments.size(), 0u);
    fixedStep({cloth});
    // Row 0 lies in the box; the rows above do not.
    EXPECT_NE(sdk->getCoreValueF(0), 0u);
    EXPECT_EQ(sdk->getCoreValueF(8), 0u);
    cloth->unpinFromCollider(holder);
    fixedStep({cloth});
    EXPECT_EQ(sdk->getCoreValueF(0), 0u);
}

TEST_F(FreeClothTest, AStoredAttachmentNamingAMissingColliderIsReportedAndTheOthersStillHold) {
    BoxCollider* holder = makeStaticBox({0.25f, 0.0f, 0.0f}, {1.0f, 0.06f, 0.06f});
    Mesh* mesh = makeMesh(ClothGridMesh::grid(2, 2, 0.25f));
    Entity* entity = makeEntity({}, nullptr, false);
    auto* cloth =
        static_cast<FreeCloth*>(produceObject(FreeCloth::kClassId, 0, kMemLabelObject, kCreateRegistered));
    cloth->reset();
    cloth->mesh.instanceId = mesh->getInstanceId();
    cloth->attachments.pushBack({ObjectReference{987654}, 1, 0});
    cloth->attachments.pushBack({ObjectReference{holder->getInstanceId()}, 0, 0});
    entity->attachComponent(cloth);
    ReportCapture reports;
    entity->activate();
    ASSERT_NE(cloth->getCloth(), nullptr);
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_TRUE(reports.contains(kClothAttachmentMissingCollider));
    fixedStep({cloth});
    EXPECT_NE(cloth->getCloth()->getCoreValueF(0), 0u);
}

// A scene unload that leaves only a free cloth in the main scene keeps the scene (its component holds the
// cloth); once the cloth is gone the scene is made anew.
TEST_F(FreeClothTest, AMainSceneHoldingAClothIsNotReplaced) {
    FreeCloth* cloth = makeFreeCloth(makeMesh(ClothGridMesh::grid(2, 2, 0.25f)));
    ASSERT_NE(cloth->getCloth(), nullptr);
    physicssdk::PhysicsScene* scene = getMainPhysicsScene();
    EXPECT_FALSE(isMainPhysicsSceneEmpty());
    recreatePhysicsScene(*manager);
    EXPECT_EQ(getMainPhysicsScene(), scene);
    cloth->destroyCloth();
    EXPECT_TRUE(isMainPhysicsSceneEmpty());
}

// A grid with a texture seam down its middle column has a split render set. Torn across the seam at the
// centre (and, by the tear's spread, at its free neighbours), every drawn corner keeps the coordinates of the
// mesh triangle it came from, sits where the SDK put the corner of that triangle, and stands for a simulated
// vertex the parent buffer traces back to the mesh corner's welded vertex.
TEST_F(FreeClothTest, ATornSeamDrawsEveryTriangleWithItsOwnTextureCoordinatesWhereTheSdkPutIt) {
    std::vector<uint32_t> welded;
    const ClothGridMesh seam = ClothGridMesh::seamed(welded);
    FreeCloth* cloth = makeFreeCloth(makeMesh(seam), {}, 0.5f);
    physicssdk::PhysicsCloth* sdk = cloth->getCloth();
    ASSERT_NE(sdk, nullptr);
    ASSERT_EQ(cloth->currentPositions, &cloth->renderPositions);
    const uint32_t weldedCount = cloth->simulatedVertexCount;
    ASSERT_EQ(weldedCount, 9u);

    const physicssdk::Vector3 across{0.0f, 1.0f, 0.0f};
    ASSERT_TRUE(sdk->queryPair(4, &across));
    fixedStep({cloth});
    ASSERT_GT(cloth->simulatedVertexCount, weldedCount);
    ASSERT_TRUE(cloth->isTorn());

    ASSERT_EQ(cloth->renderIndexCount, seam.triangles.size());
    ASSERT_EQ(cloth->simulatedIndexCount, seam.triangles.size());
    const auto descendsFrom = [&](uint32_t s, uint32_t root) {
        for (uint32_t hops = 0; hops <= cloth->simulatedVertexCount; ++hops) {
            if (s == root) {
                return true;
            }
            if (s < weldedCount || s >= cloth->receivedParentCount) {
                return false;
            }
            s = cloth->parentIndices[s];
        }
        return false;
    };
    bool cornerMoved = false;
    // The u coordinates each torn vertex is drawn with: a torn vertex on the seam needs two.
    std::vector<std::vector<float>> tornDrawnU(cloth->simulatedVertexCount);
    for (uint32_t corner = 0; corner < seam.triangles.size(); ++corner) {
        SCOPED_TRACE(corner);
        const uint32_t source = seam.triangles[corner];
        const uint16_t drawn = cloth->renderIndices[corner];
        const uint16_t simulated = cloth->simulatedIndices[corner];
        ASSERT_LT(drawn, cloth->renderVertexCount);
        EXPECT_EQ(cloth->uv0[drawn].x, seam.uv0[source].x);
        EXPECT_EQ(cloth->uv0[drawn].y, seam.uv0[source].y);
        EXPECT_EQ(cloth->colors[drawn], seam.colors[source]);
        EXPECT_TRUE(descendsFrom(simulated, welded[source]));
        ASSERT_LT(drawn, cloth->vertexRemap.size());
        EXPECT_EQ(cloth->vertexRemap[drawn], simulated);
        const Vector3& at = cloth->renderPositions[drawn];
        const Vector3& expected = cloth->simulatedPositions[simulated];
        EXPECT_EQ(at.x, expected.x);
        EXPECT_EQ(at.y, expected.y);
        EXPECT_EQ(at.z, expected.z);
        cornerMoved = cornerMoved || simulated != welded[source];
        if (simulated >= weldedCount) {
            std::vector<float>& u = tornDrawnU[simulated];
            if (std::find(u.begin(), u.end(), seam.uv0[source].x) == u.end()) {
                u.push_back(seam.uv0[source].x);
            }
        }
    }
    EXPECT_TRUE(cornerMoved);
    EXPECT_TRUE(std::any_of(tornDrawnU.begin(), tornDrawnU.end(),
                            [](const std::vector<float>& u) { return u.size() >= 2; }));
}

TEST_F(FreeClothTest, ATearingClothPastSixteenBitIndicesIsRefusedWithAReport) {
    Mesh* mesh = makeMesh(ClothGridMesh::grid(181, 181, 0.01f));
    ReportCapture reports;
    FreeCloth* cloth = makeFreeCloth(mesh, {}, 0.5f);
    EXPECT_EQ(cloth->getCloth(), nullptr);
    EXPECT_TRUE(reports.contains(kClothTooManyVertices));
    cloth->setTearAmount(0.0f);
    cloth->createCloth();
    EXPECT_NE(cloth->getCloth(), nullptr);
}

} // namespace
} // namespace vireo
