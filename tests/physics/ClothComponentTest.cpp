// The cloth base: the simulated and render vertex sets built from a mesh (the weld, the split test with
// one row per attribute, a mesh whose repeated positions come early, normals from the last mesh vertex,
// the move into world space, capacities and the parent buffer by capacity factor, the refusal of a
// capacity past 16-bit indices), the fold of torn vertices and new triangles into the render arrays (a
// split render set following re-pointed triangles past its head-room), the
// setters' clamps and reports, a vector set to its own value not counting as a change, the shared random
// state (seed words and the z, y, x draw order, against a second xorshift written here), the step's
// acceleration with its random part and the wake-up after a change, the flags and SDK values the setters
// reach on a live cloth, and pausing by the enabled switch and renderer requests.

#include "ClothTestWorld.h"

#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/public/PhysicsCloth.h"
#include "physics/sdk/PhysicsSdkBinding.h"
#include "world/Transform.h"

#include <cmath>

namespace vireo {
namespace {

class ClothComponentTest : public ClothTestWorld {
protected:
    // A free cloth on an inactive entity (so no SDK cloth is made) with the mesh, for the vertex sets.
    static FreeCloth* makeIdleCloth(Mesh* mesh, const Vector3& position = {0.0f, 0.0f, 0.0f}) {
        Entity* entity = makeEntity(position, nullptr, false);
        auto* cloth = static_cast<FreeCloth*>(
            produceObject(FreeCloth::kClassId, 0, kMemLabelObject, kCreateRegistered));
        cloth->reset();
        cloth->mesh.instanceId = mesh->getInstanceId();
        entity->attachComponent(cloth);
        return cloth;
    }
};

TEST_F(ClothComponentTest, AMeshWithoutRepeatedPositionsKeepsEveryVertexAndNoRemap) {
    const ClothGridMesh grid = ClothGridMesh::grid(3, 2, 1.0f);
    FreeCloth* cloth = makeIdleCloth(makeMesh(grid));
    ASSERT_TRUE(cloth->rebuildVertexChannels(false, false, 1));
    EXPECT_EQ(cloth->simulatedVertexCount, grid.positions.size());
    EXPECT_EQ(cloth->simulatedIndexCount, grid.triangles.size());
    EXPECT_TRUE(cloth->vertexRemap.empty());
    EXPECT_EQ(cloth->currentPositions, &cloth->simulatedPositions);
    EXPECT_EQ(cloth->renderVertexCount, cloth->simulatedVertexCount);
}

// Which attribute of the repeated vertices the row changes, and whether that splits the render set.
struct ClothSplitCase {
    const char* name;
    void (*change)(ClothGridMesh& grid, size_t copy);
    bool split;
};

const ClothSplitCase kClothSplitCases[] = {
    {"nothing", [](ClothGridMesh&, size_t) {}, false},
    {"normal",
     [](ClothGridMesh& g, size_t c) {
         g.normals[c] = {0.0f, 1.0f, 0.0f};
     },
     false},
    {"uv0", [](ClothGridMesh& g, size_t c) { g.uv0[c].x += 0.5f; }, true},
    {"uv1", [](ClothGridMesh& g, size_t c) { g.uv1[c].y = 1.0f; }, true},
    {"colour", [](ClothGridMesh& g, size_t c) { g.colors[c] = 0xFF0000FFu; }, true},
};

TEST_F(ClothComponentTest, RepeatedVerticesSplitTheRenderSetOnlyWhenTheirCoordinatesOrColourDiffer) {
    for (const ClothSplitCase& c : kClothSplitCases) {
        SCOPED_TRACE(c.name);
        ClothGridMesh grid = ClothGridMesh::grid(2, 2, 1.0f, 2);
        const size_t gridVertices = grid.positions.size() - 2;
        c.change(grid, gridVertices + 1);
        FreeCloth* cloth = makeIdleCloth(makeMesh(grid));
        ASSERT_TRUE(cloth->rebuildVertexChannels(false, false, 1));
        EXPECT_EQ(cloth->simulatedVertexCount, gridVertices);
        if (c.split) {
            ASSERT_EQ(cloth->vertexRemap.size(), grid.positions.size());
            EXPECT_EQ(cloth->vertexRemap[gridVertices + 1], 1u);
            EXPECT_EQ(cloth->renderVertexCount, grid.positions.size());
            EXPECT_EQ(cloth->currentPositions, &cloth->renderPositions);
            EXPECT_EQ(cloth->renderIndexCount, grid.triangles.size());
            EXPECT_EQ(cloth->uv0.size(), grid.positions.size());
        } else {
            EXPECT_TRUE(cloth->vertexRemap.empty());
            EXPECT_EQ(cloth->renderVertexCount, gridVertices);
            EXPECT_EQ(cloth->currentPositions, &cloth->simulatedPositions);
            EXPECT_TRUE(cloth->renderPositions.empty());
        }
    }
}

// A repeated position before the last distinct one renumbers the welded vertices, so the simulated set
// cannot be drawn with the mesh's attributes in mesh order: the render set is split even though every
// copy carries the attributes of the vertex it repeats.
TEST_F(ClothComponentTest, ARepeatedPositionBeforeTheLastDistinctOneSplitsTheRenderSet) {
    ClothGridMesh grid = ClothGridMesh::grid(1, 1, 1.0f);
    // Vertex 1 becomes a copy of vertex 0, attributes and all; a fifth vertex takes vertex 1's old place.
    grid.positions.push_back(grid.positions[1]);
    grid.uv0.push_back(grid.uv0[1]);
    grid.uv1.push_back(grid.uv1[1]);
    grid.normals.push_back(grid.normals[1]);
    grid.colors.push_back(grid.colors[1]);
    grid.positions[1] = grid.positions[0];
    grid.uv0[1] = grid.uv0[0];
    for (uint32_t& index : grid.triangles) {
        index = index == 1 ? 4u : index;
    }
    FreeCloth* cloth = makeIdleCloth(makeMesh(grid));
    ASSERT_TRUE(cloth->rebuildVertexChannels(false, false, 1));
    EXPECT_EQ(cloth->simulatedVertexCount, 4u);
    ASSERT_EQ(cloth->vertexRemap.size(), 5u);
    EXPECT_EQ(cloth->currentPositions, &cloth->renderPositions);
    cloth->fetchSimulationResults();
    for (uint32_t v = 0; v < 5; ++v) {
        EXPECT_EQ(cloth->renderPositions[v].x, grid.positions[v].x);
        EXPECT_EQ(cloth->renderPositions[v].y, grid.positions[v].y);
    }
}

TEST_F(ClothComponentTest, TheLastMeshVertexOfASimulatedVertexGivesItsNormal) {
    ClothGridMesh grid = ClothGridMesh::grid(1, 1, 1.0f, 1);
    grid.uv0.back().x = 9.0f; // split, so the remap stays
    grid.normals.back() = {1.0f, 0.0f, 0.0f};
    FreeCloth* cloth = makeIdleCloth(makeMesh(grid));
    ASSERT_TRUE(cloth->rebuildVertexChannels(false, false, 1));
    EXPECT_EQ(cloth->simulatedNormals[0].x, 1.0f);
    EXPECT_EQ(cloth->simulatedNormals[1].z, 1.0f);
}

TEST_F(ClothComponentTest, AMeshWithoutNormalsGetsZeroNormalsAndAReport) {
    FreeCloth* cloth = makeIdleCloth(makeMesh(ClothGridMesh::grid(1, 1, 1.0f), false));
    ReportCapture reports;
    ASSERT_TRUE(cloth->rebuildVertexChannels(false, false, 1));
    EXPECT_TRUE(reports.contains(kClothMeshNoNormals));
    for (uint32_t v = 0; v < cloth->simulatedVertexCount; ++v) {
        EXPECT_EQ(cloth->simulatedNormals[v].z, 0.0f);
    }
}

TEST_F(ClothComponentTest, CapacityFactorSizesTheReceiveBuffersAndTheParentBuffer) {
    const ClothGridMesh grid = ClothGridMesh::grid(2, 2, 1.0f);
    const uint32_t vertices = static_cast<uint32_t>(grid.positions.size());
    const uint32_t indices = static_cast<uint32_t>(grid.triangles.size());
    for (int factor : {1, 2}) {
        SCOPED_TRACE(factor);
        FreeCloth* cloth = makeIdleCloth(makeMesh(grid));
        ASSERT_TRUE(cloth->rebuildVertexChannels(false, false, factor));
        EXPECT_EQ(cloth->simulatedPositions.size(), vertices * factor);
        EXPECT_EQ(cloth->simulatedNormals.size(), vertices * factor);
        EXPECT_EQ(cloth->simulatedIndices.size(), indices * factor);
        EXPECT_EQ(cloth->parentIndices.size(), factor == 1 ? 0u : vertices * factor);
        EXPECT_EQ(cloth->uv0.size(), vertices * factor);
        physicssdk::ClothReceiveBuffers buffers;
        cloth->fillReceiveBuffers(buffers);
        EXPECT_EQ(buffers.maxVertices, vertices * factor);
        EXPECT_EQ(buffers.maxIndices, indices * factor);
        EXPECT_EQ(buffers.positionStride, 12u);
        EXPECT_EQ(buffers.indexStride, 2u);
        EXPECT_EQ(buffers.vertexCountOut, &cloth->receivedVertexCount);
        EXPECT_EQ(buffers.indexCountOut, &cloth->receivedIndexCount);
        EXPECT_EQ(buffers.flags, physicssdk::kReceiveSixteenBitIndices);
        if (factor == 1) {
            EXPECT_EQ(buffers.parentIndices, nullptr);
            EXPECT_EQ(buffers.maxParentIndices, 0u);
            EXPECT_EQ(buffers.parentIndexCountOut, nullptr);
        } else {
            EXPECT_EQ(buffers.parentIndices, cloth->parentIndices.data());
            EXPECT_EQ(buffers.maxParentIndices, vertices * factor);
            EXPECT_EQ(buffers.parentIndexCountOut, &cloth->receivedParentCount);
        }
    }
}

// 16-bit indices name at most 65536 vertices: a welded count that the tearing head-room would double past
// that is refused with a report, and half of it is not.
TEST_F(ClothComponentTest, ACapacityPastSixteenBitIndicesIsRefusedWithAReport) {
    // 182 x 182 vertices: 33124, twice that 66248.
    FreeCloth* tooBig = makeIdleCloth(makeMesh(ClothGridMesh::grid(181, 181, 0.1f)));
    ReportCapture reports;
    EXPECT_FALSE(tooBig->rebuildVertexChannels(false, false, 2));
    EXPECT_TRUE(reports.contains(kClothTooManyVertices));
    EXPECT_EQ(tooBig->simulatedVertexCount, 0u);
    EXPECT_TRUE(tooBig->rebuildVertexChannels(false, false, 1));
    // 128 x 128 vertices: 16384, twice that 32768.
    FreeCloth* fits = makeIdleCloth(makeMesh(ClothGridMesh::grid(127, 127, 0.1f)));
    EXPECT_TRUE(fits->rebuildVertexChannels(false, false, 2));
}

TEST_F(ClothComponentTest, TheWorldMoveTakesPositionsThroughTheTransformAndTurnsNormalsWithoutScale) {
    const ClothGridMesh grid = ClothGridMesh::grid(1, 1, 1.0f);
    FreeCloth* cloth = makeIdleCloth(makeMesh(grid), {1.0f, 2.0f, 3.0f});
    Transform* transform = transformOf(cloth->getEntity());
    // A quarter turn about y maps +z to +x; the scale moves positions only.
    const float half = std::sqrt(0.5f);
    transform->setWorldRotation({0.0f, half, 0.0f, half});
    transform->setLocalScale({2.0f, 2.0f, 2.0f});
    ASSERT_TRUE(cloth->rebuildVertexChannels(true, false, 1));
    EXPECT_EQ(cloth->receivedVertexCount, cloth->simulatedVertexCount);
    // Mesh vertex 3 is (1, 1, 0): scaled (2, 2, 0), turned to (0, 2, -2), moved to (1, 4, 1).
    EXPECT_NEAR(cloth->simulatedPositions[3].x, 1.0f, 1e-5f);
    EXPECT_NEAR(cloth->simulatedPositions[3].y, 4.0f, 1e-5f);
    EXPECT_NEAR(cloth->simulatedPositions[3].z, 1.0f, 1e-5f);
    EXPECT_NEAR(cloth->simulatedNormals[3].x, 1.0f, 1e-5f);
    EXPECT_NEAR(cloth->simulatedNormals[3].z, 0.0f, 1e-5f);
}

TEST_F(ClothComponentTest, TornVerticesTakeTheirParentsAttributesAndNewTrianglesReachTheRenderSet) {
    const ClothGridMesh grid = ClothGridMesh::grid(2, 1, 1.0f);
    FreeCloth* cloth = makeIdleCloth(makeMesh(grid));
    ASSERT_TRUE(cloth->rebuildVertexChannels(false, false, 2));
    const uint32_t welded = cloth->simulatedVertexCount;
    const uint32_t indices = cloth->simulatedIndexCount;
    // As the SDK writes a tear: two new vertices split from vertices 4 and 1, and one new triangle.
    cloth->receivedVertexCount = welded + 2;
    cloth->parentIndices[welded] = 4;
    cloth->parentIndices[welded + 1] = 1;
    cloth->receivedIndexCount = indices + 3;
    cloth->simulatedIndices[indices] = static_cast<uint16_t>(welded);
    cloth->simulatedIndices[indices + 1] = static_cast<uint16_t>(welded + 1);
    cloth->simulatedIndices[indices + 2] = 0;
    EXPECT_EQ(cloth->fetchSimulationResults(), indices + 3);
    EXPECT_EQ(cloth->simulatedVertexCount, welded + 2);
    EXPECT_EQ(cloth->renderVertexCount, welded + 2);
    EXPECT_EQ(cloth->uv0[welded].x, grid.uv0[4].x);
    EXPECT_EQ(cloth->uv0[welded].y, grid.uv0[4].y);
    EXPECT_EQ(cloth->uv0[welded + 1].x, grid.uv0[1].x);
    EXPECT_EQ(cloth->renderIndexCount, indices + 3);
    EXPECT_EQ(cloth->simulatedIndexCount, indices + 3);
}

// A split render set follows the SDK's re-pointed triangles even when the torn corners need more render
// vertices than the creation's head-room: here every corner of the seamed grid is moved, as the SDK
// writes it, onto one of nine new simulated vertices, so most (new vertex, mesh corner) pairs are new.
TEST_F(ClothComponentTest, ASplitRenderSetGrowsPastItsHeadRoomToFollowRePointedTriangles) {
    std::vector<uint32_t> welded;
    const ClothGridMesh seam = ClothGridMesh::seamed(welded);
    FreeCloth* cloth = makeIdleCloth(makeMesh(seam));
    ASSERT_TRUE(cloth->rebuildVertexChannels(false, false, 2));
    ASSERT_EQ(cloth->currentIndices, &cloth->renderIndices);
    const uint32_t weldedCount = cloth->simulatedVertexCount;
    const size_t headRoom = cloth->renderPositions.size();
    const uint32_t corners = cloth->simulatedIndexCount;
    cloth->receivedVertexCount = 2 * weldedCount;
    cloth->receivedIndexCount = corners;
    for (uint32_t k = 0; k < weldedCount; ++k) {
        cloth->parentIndices[weldedCount + k] = static_cast<uint16_t>(k);
        cloth->simulatedPositions[weldedCount + k] = {static_cast<float>(k), 7.0f, 0.0f};
    }
    for (uint32_t j = 0; j < corners; ++j) {
        cloth->simulatedIndices[j] = static_cast<uint16_t>(weldedCount + j % weldedCount);
    }
    cloth->fetchSimulationResults();
    EXPECT_GT(cloth->renderVertexCount, headRoom);
    for (const size_t size :
         {cloth->renderNormals.size(), cloth->uv0.size(), cloth->uv1.size(), cloth->colors.size()}) {
        EXPECT_EQ(size, cloth->renderPositions.size());
    }
    ASSERT_LE(cloth->renderVertexCount, cloth->renderPositions.size());
    ASSERT_EQ(cloth->renderIndexCount, corners);
    for (uint32_t j = 0; j < corners; ++j) {
        SCOPED_TRACE(j);
        const uint32_t source = seam.triangles[j];
        const uint16_t drawn = cloth->renderIndices[j];
        ASSERT_LT(drawn, cloth->renderVertexCount);
        EXPECT_EQ(cloth->vertexRemap[drawn], weldedCount + j % weldedCount);
        EXPECT_EQ(cloth->uv0[drawn].x, seam.uv0[source].x);
        EXPECT_EQ(cloth->uv0[drawn].y, seam.uv0[source].y);
        EXPECT_EQ(cloth->colors[drawn], seam.colors[source]);
        EXPECT_EQ(cloth->renderPositions[drawn].x, static_cast<float>(j % weldedCount));
        EXPECT_EQ(cloth->renderPositions[drawn].y, 7.0f);
    }
}

TEST_F(ClothComponentTest, TheSDKsReportedCountsAreCutToTheBuffersItWasGiven) {
    FreeCloth* cloth = makeIdleCloth(makeMesh(ClothGridMesh::grid(1, 1, 1.0f)));
    ASSERT_TRUE(cloth->rebuildVertexChannels(false, false, 2));
    cloth->receivedVertexCount = 1000;
    cloth->receivedIndexCount = 1000;
    cloth->parentIndices.back() = 60000;
    cloth->fetchSimulationResults();
    EXPECT_EQ(cloth->simulatedVertexCount, cloth->simulatedPositions.size());
    EXPECT_EQ(cloth->simulatedIndexCount, cloth->simulatedIndices.size());
}

// ---- setters ----

struct ClothSetterCase {
    const char* name;
    void (*set)(ClothComponent& cloth, float value);
    float (*get)(const ClothComponent& cloth);
    float value;
    float stored;
    const char* report; // null: none
};

const ClothSetterCase kClothSetterCases[] = {
    {"A below 0", [](ClothComponent& c, float v) { c.setCoefficientA(v); },
     [](const ClothComponent& c) { return c.getCoefficientA(); }, -0.5f, 0.0f, kClothValueBelowZero},
    {"A above 1", [](ClothComponent& c, float v) { c.setCoefficientA(v); },
     [](const ClothComponent& c) { return c.getCoefficientA(); }, 1.5f, 1.0f, kClothValueAboveOne},
    {"A inside", [](ClothComponent& c, float v) { c.setCoefficientA(v); },
     [](const ClothComponent& c) { return c.getCoefficientA(); }, 0.5f, 0.5f, nullptr},
    {"B zero", [](ClothComponent& c, float v) { c.setCoefficientB(v); },
     [](const ClothComponent& c) { return c.getCoefficientB(); }, 0.0f, 0.0f, kClothValueNotAboveZero},
    {"B minus one", [](ClothComponent& c, float v) { c.setCoefficientB(v); },
     [](const ClothComponent& c) { return c.getCoefficientB(); }, -1.0f, 0.0f, kClothValueNotAboveZero},
    {"B two", [](ClothComponent& c, float v) { c.setCoefficientB(v); },
     [](const ClothComponent& c) { return c.getCoefficientB(); }, 2.0f, 1.0f, kClothValueAboveOne},
    {"C below 0", [](ClothComponent& c, float v) { c.setCoefficientC(v); },
     [](const ClothComponent& c) { return c.getCoefficientC(); }, -1.0f, 0.0f, kClothValueBelowZero},
    {"D zero", [](ClothComponent& c, float v) { c.setValueD(v); },
     [](const ClothComponent& c) { return c.getValueD(); }, 0.0f, 0.0f, kClothValueNotAboveZero},
    {"D three", [](ClothComponent& c, float v) { c.setValueD(v); },
     [](const ClothComponent& c) { return c.getValueD(); }, 3.0f, 3.0f, nullptr},
    {"D not a number", [](ClothComponent& c, float v) { c.setValueD(v); },
     [](const ClothComponent& c) { return c.getValueD(); }, std::nanf(""), 0.0f, kClothValueNotFinite},
    {"A not a number", [](ClothComponent& c, float v) { c.setCoefficientA(v); },
     [](const ClothComponent& c) { return c.getCoefficientA(); }, std::nanf(""), 0.0f, kClothValueNotFinite},
};

TEST_F(ClothComponentTest, SettersClampWithAReport) {
    for (const ClothSetterCase& c : kClothSetterCases) {
        SCOPED_TRACE(c.name);
        FreeCloth* cloth = makeIdleCloth(makeMesh(ClothGridMesh::grid(1, 1, 1.0f)));
        ReportCapture reports;
        c.set(*cloth, c.value);
        EXPECT_EQ(c.get(*cloth), c.stored);
        if (c.report != nullptr) {
            EXPECT_EQ(reports.count(), 1u);
            EXPECT_TRUE(reports.contains(c.report));
        } else {
            EXPECT_EQ(reports.count(), 0u);
        }
    }
}

TEST_F(ClothComponentTest, AVectorSetToItsOwnValueIsNoChange) {
    FreeCloth* cloth = makeIdleCloth(makeMesh(ClothGridMesh::grid(1, 1, 1.0f)));
    cloth->settingsChanged = 0;
    cloth->setConstantAcceleration({0.0f, 0.0f, 0.0f});
    cloth->setJitterAcceleration({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(cloth->settingsChanged, 0);
    cloth->setJitterAcceleration({0.0f, 0.0f, 1.0f});
    EXPECT_EQ(cloth->settingsChanged, 1);
}

// ---- the shared random state ----

// The xorshift128 step, written here as a second model.
uint32_t clothTestNext(uint32_t (&s)[4]) {
    const uint32_t t = s[0] ^ (s[0] << 11);
    s[0] = s[1];
    s[1] = s[2];
    s[2] = s[3];
    s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
    return s[3];
}

TEST_F(ClothComponentTest, TheRandomStateIsSeededWithOneAndDrawsZThenYThenX) {
    getClothRandom().words[0] = 77;
    reseedClothRandom();
    uint32_t model[4] = {1u, 0x6C078966u, 0x714ACB3Fu, 0xDBFFE6DCu};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(getClothRandom().words[i], model[i]);
    }
    const Vector3 amplitude{1.0f, 2.0f, 4.0f};
    const Vector3 drawn = drawClothJitter(getClothRandom(), amplitude);
    float axis[3];
    for (int k = 2; k >= 0; --k) {
        const float t = static_cast<float>((clothTestNext(model) & 0x7FFFFFu) / 8388608.0);
        const float a = k == 0 ? amplitude.x : (k == 1 ? amplitude.y : amplitude.z);
        axis[k] = a * (1.0f - t) + (-a) * t;
    }
    EXPECT_EQ(drawn.x, axis[0]);
    EXPECT_EQ(drawn.y, axis[1]);
    EXPECT_EQ(drawn.z, axis[2]);
}

// ---- on a live cloth ----

TEST_F(ClothComponentTest, EachStepHandsTheClothItsAccelerationWithTheRandomPartAndWakesItAfterAChange) {
    FreeCloth* cloth = makeFreeCloth(makeMesh(ClothGridMesh::grid(2, 2, 0.5f)));
    physicssdk::PhysicsCloth* sdk = cloth->getCloth();
    ASSERT_NE(sdk, nullptr);
    cloth->setConstantAcceleration({0.0f, -1.0f, 2.0f});
    cloth->setJitterAcceleration({3.0f, 0.0f, 0.5f});
    reseedClothRandom();
    // The seed-1 words and three draws of the second model: z, then y, then x.
    uint32_t model[4] = {1u, 0x6C078966u, 0x714ACB3Fu, 0xDBFFE6DCu};
    const float amplitude[3] = {3.0f, 0.0f, 0.5f};
    float drawn[3];
    for (int k = 2; k >= 0; --k) {
        const float t = static_cast<float>((clothTestNext(model) & 0x7FFFFFu) / 8388608.0);
        drawn[k] = amplitude[k] * (1.0f - t) + (-amplitude[k]) * t;
    }
    const Vector3 jitter{drawn[0], drawn[1], drawn[2]};
    sdk->forceSleep();
    cloth->stepUpdate();
    const physicssdk::Vector3 handed = sdk->getAcceleration();
    EXPECT_EQ(handed.x, 0.0f + jitter.x);
    EXPECT_EQ(handed.y, -1.0f + jitter.y);
    EXPECT_EQ(handed.z, 2.0f + jitter.z);
    EXPECT_FALSE(sdk->isSleeping());
    EXPECT_EQ(cloth->settingsChanged, 0);
    // Without a change a sleeping cloth stays asleep.
    sdk->forceSleep();
    cloth->stepUpdate();
    EXPECT_TRUE(sdk->isSleeping());
}

TEST_F(ClothComponentTest, TheDescriptorCarriesTheSharedSettingsAndTheOwnersLayer) {
    FreeCloth* cloth = makeIdleCloth(makeMesh(ClothGridMesh::grid(1, 1, 1.0f)));
    cloth->getEntity()->setLayer(5);
    cloth->coefficientA = 0.25f;
    cloth->coefficientB = 0.5f;
    cloth->coefficientC = 0.125f;
    cloth->valueD = 2.0f;
    cloth->switchA = 0;
    cloth->switchB = 1;
    ASSERT_TRUE(cloth->rebuildVertexChannels(true, false, 1));
    physicssdk::ClothDescriptor descriptor;
    cloth->fillDescriptor(descriptor, true);
    EXPECT_NE(descriptor.mesh, nullptr);
    EXPECT_EQ(descriptor.collisionGroup, 5u);
    EXPECT_EQ(descriptor.scalar4, 0.25f);
    EXPECT_EQ(descriptor.scalar5, 0.5f);
    EXPECT_EQ(descriptor.scalar7, 0.125f);
    EXPECT_EQ(descriptor.scalar1, 2.0f);
    EXPECT_EQ(descriptor.scalar2, 2.0f);
    EXPECT_EQ(descriptor.userData, cloth);
    EXPECT_EQ(descriptor.flags & (kClothFlagCoefficientA | kClothFlagCoefficientC | kClothFlagSwitchB),
              kClothFlagCoefficientA | kClothFlagCoefficientC | kClothFlagSwitchB);
    EXPECT_EQ(descriptor.flags & kClothFlagSwitchA, 0u);
    EXPECT_EQ(descriptor.meshData.maxVertices, cloth->simulatedPositions.size());
    getEnginePhysicsSdk()->releaseClothMesh(const_cast<physicssdk::PhysicsClothMesh*>(descriptor.mesh));
}

TEST_F(ClothComponentTest, CoefficientAAboveZeroReachesTheClothWithItsFlagAndZeroClearsTheFlagOnly) {
    FreeCloth* cloth = makeFreeCloth(makeMesh(ClothGridMesh::grid(2, 2, 0.5f)));
    physicssdk::PhysicsCloth* sdk = cloth->getCloth();
    ASSERT_NE(sdk, nullptr);
    cloth->setCoefficientA(0.5f);
    EXPECT_EQ(sdk->getUnitCoefficientA(), 0.5f);
    EXPECT_NE(sdk->getFlags() & kClothFlagCoefficientA, 0u);
    cloth->setCoefficientA(0.0f);
    EXPECT_EQ(sdk->getFlags() & kClothFlagCoefficientA, 0u);
    EXPECT_EQ(sdk->getUnitCoefficientA(), 0.5f);
    cloth->setValueD(0.75f);
    EXPECT_EQ(sdk->getMagnitudeB(), 0.75f);
    EXPECT_EQ(sdk->getMagnitudeC(), 0.75f);
    cloth->setSwitchB(true);
    EXPECT_NE(sdk->getFlags() & kClothFlagSwitchB, 0u);
    cloth->setSwitchA(false);
    EXPECT_EQ(sdk->getFlags() & kClothFlagSwitchA, 0u);
}

TEST_F(ClothComponentTest, ADisabledClothStaysPausedUntilEnabledAndWhileARendererAsks) {
    Mesh* mesh = makeMesh(ClothGridMesh::grid(2, 2, 0.5f));
    Entity* entity = makeEntity();
    auto* cloth =
        static_cast<FreeCloth*>(produceObject(FreeCloth::kClassId, 0, kMemLabelObject, kCreateRegistered));
    cloth->reset();
    cloth->mesh.instanceId = mesh->getInstanceId();
    cloth->enabled = false;
    entity->attachComponent(cloth);
    cloth->awake(kAwakeDefault);
    ASSERT_NE(cloth->getCloth(), nullptr);
    EXPECT_TRUE(cloth->getCloth()->isSleeping());
    EXPECT_EQ(cloth->sleptByEngine, 1);
    cloth->setEnabled(true);
    EXPECT_FALSE(cloth->getCloth()->isSleeping());
    cloth->changePauseCount(true);
    EXPECT_TRUE(cloth->getCloth()->isSleeping());
    const uint32_t paused = kClothFlagPausedFirst | kClothFlagPausedSecond;
    EXPECT_EQ(cloth->getCloth()->getFlags() & paused, paused);
    cloth->setEnabled(false);
    cloth->setEnabled(true);
    EXPECT_TRUE(cloth->getCloth()->isSleeping());
    cloth->changePauseCount(false);
    EXPECT_FALSE(cloth->getCloth()->isSleeping());
    EXPECT_EQ(cloth->getCloth()->getFlags() & paused, 0u);
}

} // namespace
} // namespace vireo
