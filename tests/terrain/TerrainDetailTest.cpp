// Terrain details: the detail layer grid (resolution, region reads and writes, layer lists, dirty flags and
// the change notification), detail prototypes with their quads and the atlas (also adopted after a load),
// the patch mesh builder, and the per-camera detail renderer's patch range, caches, pruning, sway (with the
// wind zones around the camera) and the billboard mode left out without a supported shader.

#include "TerrainTestWorld.h"
#include "core/names/NameId.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/mesh/QueuedMeshDraw.h"
#include "gfx/textures/Texture2D.h"
#include "render/RendererDrawList.h"
#include "render/TunableForce.h"
#include "support/ReportCapture.h"
#include "terrain/render/TerrainDetailView.h"
#include "terrain/render/TerrainRuntime.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace vireo {

class TerrainDetailTest : public TerrainTestWorld {
protected:
    void SetUp() override {
        TerrainTestWorld::SetUp();
        data = makeTerrainData(33, {64.0f, 10.0f, 64.0f});
        detail = &data->detailLayers;
    }
    Texture2D* makeTexture(int32_t side) {
        Texture2D* texture = createRuntimeTexture2D(kMemLabelObject);
        texture->initTexture(side, side, kTextureFormatR8G8B8A8, 0, 1, nullptr);
        return texture;
    }
    // An entity with a one-triangle mesh (positions and UVs only) and a renderer of a plain material.
    Entity* makeMeshEntity() {
        Entity* entity = makeEntity();
        auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
        const Vector3 positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        const Vector2 uvs[3] = {{0, 0}, {1, 0}, {0, 1}};
        mesh->setVertices(positions, 3);
        mesh->setUVs(0, uvs, 3);
        const uint16_t triangle[3] = {0, 1, 2};
        mesh->setIndices(triangle, 3, 0, kMeshTopologyTriangles, kIndices16Bit);
        auto* renderer = static_cast<UnskinnedRenderer*>(
            produceObject(UnskinnedRenderer::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(renderer);
        auto* link =
            static_cast<MeshLink*>(produceObject(MeshLink::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(link);
        link->setMeshFromObject(mesh);
        static constexpr char kSource[] = R"(shader "Test/Detail Mesh" { alternative { pass { } } })";
        auto* shader =
            static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
        shader->parseSource(kSource, std::strlen(kSource));
        renderer->setMaterial(Material::createForShader(shader, 0), 0);
        return entity;
    }
    // n texture prototypes (quads) of the draw mode.
    void useQuadPrototypes(int32_t n, int32_t mode = kDetailFacingQuad) {
        DynamicArray<TerrainDetailPrototype> list;
        for (int32_t k = 0; k < n; ++k) {
            TerrainDetailPrototype prototype;
            prototype.texture.instanceId = makeTexture(8)->getInstanceId();
            prototype.drawMode = mode;
            list.pushBack(prototype);
        }
        detail->setDetailPrototypes(list);
    }
    void fill(int32_t layer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t value) {
        std::vector<int32_t> values(static_cast<size_t>(w) * static_cast<size_t>(h), value);
        detail->writeLayerRegion(x, y, w, h, layer, values.data());
    }

    TerrainDataAsset* data = nullptr;
    TerrainDetailLayers* detail = nullptr;
};

// ---- the grid ----

TEST_F(TerrainDetailTest, TheResolutionSetsThePatchGridAndTellsTheUsers) {
    struct Case {
        int32_t resolution, perPatch, patchCount, patchResolution;
    };
    const Case cases[] = {
        {1024, 4, 256, 8},
        {512, 16, 32, 16},
        {64, 2000, 0, 1000},
        // A per-patch value of 0 cannot divide: the clamped patch resolution takes its place.
        {1000, 0, 125, 8},
        {1000, -5, 125, 8},
    };
    Entity* user = makeEntity();
    addProbe(user);
    data->addUser(user);
    for (const Case& c : cases) {
        TerrainUserProbe::received().clear();
        detail->setResolution(c.resolution, c.perPatch);
        EXPECT_EQ(detail->patchCount, c.patchCount) << c.resolution << "/" << c.perPatch;
        EXPECT_EQ(detail->patchResolution, c.patchResolution);
        EXPECT_EQ(detail->patches.size(),
                  static_cast<size_t>(c.patchCount) * static_cast<size_t>(c.patchCount));
        EXPECT_EQ(TerrainUserProbe::received(), std::vector<int32_t>{kTerrainDetailChanged});
    }
}

TEST_F(TerrainDetailTest, RegionsReadAndWriteTheCellsTheyCoverAcrossPatches) {
    useQuadPrototypes(2);
    detail->setResolution(32, 8); // 4 x 4 patches of 8 x 8 cells
    // A region reaching before the grid: cells 0 and 1 of the first column come from value indices 3, 4.
    const int32_t row[5] = {9, 9, 9, 7, 6};
    detail->writeLayerRegion(-3, 0, 5, 1, 0, row);
    int32_t out[5] = {};
    detail->readLayerRegion(-3, 0, 5, 1, 0, out);
    EXPECT_EQ(out[3], 7);
    EXPECT_EQ(out[4], 6);
    EXPECT_EQ(out[0], 0);

    // Across the patch seam at x = 8, clamped to 0..255.
    const int32_t values[4] = {-5, 300, 17, 18};
    detail->writeLayerRegion(7, 3, 2, 2, 1, values);
    int32_t read[4] = {};
    detail->readLayerRegion(7, 3, 2, 2, 1, read);
    EXPECT_EQ(std::vector<int32_t>(read, read + 4), (std::vector<int32_t>{0, 255, 17, 18}));
    EXPECT_EQ(detail->patches[1].layerIds.size(), 1u);
    // Prototype 1 first written after 0 in patch 0: slots in that order.
    EXPECT_EQ(std::vector<uint8_t>(detail->patches[0].layerIds.begin(), detail->patches[0].layerIds.end()),
              (std::vector<uint8_t>{0, 1}));

    // Wholly beyond the far edge: nothing read or written.
    int32_t beyond[4] = {-1, -1, -1, -1};
    detail->readLayerRegion(32, 0, 2, 2, 0, beyond);
    EXPECT_EQ(beyond[0], -1);
    fill(0, 40, 40, 2, 2, 5);
    EXPECT_EQ(detail->patches[15].layerIds.size(), 0u);

    // Clearing the first slot moves the second into slot 0.
    fill(0, 0, 0, 8, 8, 0);
    ASSERT_EQ(detail->patches[0].layerIds.size(), 1u);
    EXPECT_EQ(detail->patches[0].layerIds[0], 1);
    EXPECT_EQ(detail->patches[0].counts.size(), 64u);
}

TEST_F(TerrainDetailTest, AWriteOfZerosLeavesAPatchWithoutTheLayerAsItWasAndClean) {
    useQuadPrototypes(1);
    detail->setResolution(16, 8);
    std::vector<int> dirtyWhileTold;
    Entity* user = makeEntity();
    addProbe(user);
    data->addUser(user);
    TerrainUserProbe::onMessage() = [&](int32_t) {
        dirtyWhileTold.push_back(detail->isPatchDirty(0, 0) ? 1 : 0);
        dirtyWhileTold.push_back(detail->isPatchDirty(1, 0) ? 1 : 0);
    };
    fill(0, 0, 0, 4, 4, 0);
    EXPECT_TRUE(detail->isPatchEmpty(0, 0));
    fill(0, 6, 0, 4, 1, 3);
    TerrainUserProbe::onMessage() = nullptr;
    EXPECT_EQ(dirtyWhileTold, (std::vector<int>{0, 0, 1, 1}));
    EXPECT_FALSE(detail->isPatchDirty(0, 0));
    // Patches the grid does not have count as changed.
    EXPECT_TRUE(detail->isPatchDirty(5, 0));
    EXPECT_TRUE(detail->isPatchDirty(-1, 0));
}

TEST_F(TerrainDetailTest, TheLayerListNamesEveryLayerOfTheTouchedPatchesInOrder) {
    useQuadPrototypes(3);
    detail->setResolution(16, 8);
    fill(2, 0, 0, 1, 1, 4);
    fill(0, 9, 9, 1, 1, 4);
    // Patch 0 holds layer 2 whose bytes in this region are all zero: still listed.
    EXPECT_EQ(detail->listLayersInRegion(3, 3, 1, 1, nullptr), 1);
    int32_t out[3] = {};
    EXPECT_EQ(detail->listLayersInRegion(0, 0, 16, 16, out), 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 2);
}

// A patch keeps its layers' prototype indices in bytes: layer 256 + 38 would land in prototype 38.
TEST_F(TerrainDetailTest, ALayerPastWhatAPatchCanNameIsRefusedAndTheGridStaysAsItWas) {
    detail->prototypes.resize(300);
    detail->setResolution(16, 8);
    fill(38, 0, 0, 4, 4, 7);
    fill(255, 0, 0, 2, 2, 5);
    ReportCapture reports;
    for (int32_t layer : {256, 256 + 38, 299}) {
        fill(layer, 0, 0, 8, 8, 9);
    }
    EXPECT_EQ(reports.count(), 3u);
    int32_t layers[4] = {};
    ASSERT_EQ(detail->listLayersInRegion(0, 0, 8, 8, nullptr), 2);
    detail->listLayersInRegion(0, 0, 8, 8, layers);
    EXPECT_EQ(layers[0], 38);
    EXPECT_EQ(layers[1], 255);
    std::vector<int32_t> read(16, 0);
    detail->readLayerRegion(0, 0, 4, 4, 38, read.data());
    EXPECT_EQ(read, std::vector<int32_t>(16, 7));
}

TEST_F(TerrainDetailTest, BadLayersAndAGridWithoutPatchesAreReportedAndChangeNothing) {
    useQuadPrototypes(1);
    ReportCapture reports;
    int32_t value = 3;
    detail->writeLayerRegion(0, 0, 1, 1, 0, &value); // no patches yet
    EXPECT_EQ(detail->listLayersInRegion(0, 0, 1, 1, nullptr), 0);
    detail->readLayerRegion(0, 0, 1, 1, 0, &value);
    detail->setResolution(16, 8);
    detail->writeLayerRegion(0, 0, 1, 1, 1, &value);
    detail->writeLayerRegion(0, 0, 1, 1, -1, &value);
    detail->reportUnavailable(0);
    EXPECT_EQ(reports.count(), 6u);
    EXPECT_TRUE(detail->isPatchEmpty(0, 0));
}

// ---- prototypes and the atlas ----

TEST_F(TerrainDetailTest, ATexturePrototypeBecomesAQuadFadingToItsBottomInsideItsAtlasRectangle) {
    useQuadPrototypes(2);
    const TerrainDetailPrototype& quad = detail->prototypes[0];
    ASSERT_EQ(quad.vertices.size(), 4u);
    EXPECT_EQ(quad.colors[0].a, 0);
    EXPECT_EQ(quad.colors[1].a, 255);
    EXPECT_EQ(quad.colors[2].a, 255);
    EXPECT_EQ(quad.colors[3].a, 0);
    EXPECT_EQ(quad.indices.size(), 6u);
    ASSERT_NE(detail->atlasTexture, nullptr);
    ASSERT_EQ(detail->atlasRects.size(), 2u);
    const Rect& rect = detail->atlasRects[0];
    EXPECT_GT(rect.width, 0.0f);
    EXPECT_FLOAT_EQ(quad.uvs[2].x, rect.x + rect.width);
    EXPECT_FLOAT_EQ(quad.uvs[2].y, rect.y + rect.height);
    EXPECT_EQ(detail->dirty, 0);
}

TEST_F(TerrainDetailTest, AMeshPrototypeWithoutColoursOrNormalsGetsWhiteAndUpwardOnes) {
    Entity* entity = makeMeshEntity();
    DynamicArray<TerrainDetailPrototype> list;
    TerrainDetailPrototype prototype;
    prototype.object.instanceId = entity->getInstanceId();
    prototype.usesObject = 1;
    prototype.drawMode = kDetailMeshOwnNormals;
    list.pushBack(prototype);
    TerrainDetailPrototype missing; // neither object nor texture: emptied
    list.pushBack(missing);
    detail->setDetailPrototypes(list);
    const TerrainDetailPrototype& built = detail->prototypes[0];
    ASSERT_EQ(built.vertices.size(), 3u);
    EXPECT_EQ(built.colors[1].r, 255);
    EXPECT_EQ(built.colors[1].a, 255);
    EXPECT_EQ(built.normals[2].y, 1.0f);
    EXPECT_EQ(built.indices.size(), 3u);
    EXPECT_TRUE(detail->prototypes[1].vertices.empty());
}

TEST_F(TerrainDetailTest, TheAtlasPackedAfterALoadIsAdoptedWithRectanglesForEveryPrototype) {
    // One stored source, three prototypes: the rectangles of the load are fewer than the prototypes.
    useQuadPrototypes(3);
    Texture2D* source = makeTexture(8);
    detail->atlasSourceTextures.clear();
    detail->atlasSourceTextures.pushBack(ObjectReference{source->getInstanceId()});
    detail->buildAtlasAfterLoad();
    ASSERT_NE(detail->atlasTexture, nullptr);
    EXPECT_EQ(detail->atlasTexture->getInstanceId(), 0);
    ASSERT_EQ(detail->atlasRects.size(), 1u);
    Texture2D* loaded = detail->atlasTexture;
    detail->markDirty();
    detail->rebuildPrototypesIfDirty();
    EXPECT_EQ(detail->atlasTexture, loaded);
    EXPECT_NE(loaded->getInstanceId(), 0);
    EXPECT_EQ(detail->dirty, 0);
    // The next refresh repacks into the same atlas, one rectangle per prototype.
    detail->markDirty();
    detail->rebuildPrototypesIfDirty();
    EXPECT_EQ(detail->atlasTexture, loaded);
    EXPECT_EQ(detail->atlasRects.size(), 3u);
}

// ---- patch meshes ----

TEST_F(TerrainDetailTest, APatchMeshRebuildsIdenticallyAndHoldsOnlyItsModesItems) {
    useQuadPrototypes(1);
    detail->setResolution(32, 8);
    fill(0, 8, 0, 8, 8, 3);
    const Vector3 size = data->heightGrid.getWorldSize();
    Mesh* first = detail->createPatchMesh(1, 0, size, kDetailFacingQuad, 1.0f);
    Mesh* second = detail->createPatchMesh(1, 0, size, kDetailFacingQuad, 1.0f);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->getVertexCount(), second->getVertexCount());
    EXPECT_EQ(first->getVertexCount() % 4, 0u);
    const StridedChannel a = first->getChannelBegin(kVertexChannelPosition);
    const StridedChannel b = second->getChannelBegin(kVertexChannelPosition);
    for (uint32_t v = 0; v < first->getVertexCount(); ++v) {
        EXPECT_EQ(std::memcmp(a.pointer + v * a.stride, b.pointer + v * b.stride, 12), 0);
    }
    // The items lie in patch (1, 0): x between 16 and 32 of 64.
    Vector3 p;
    std::memcpy(&p, a.pointer, sizeof(p));
    EXPECT_GE(p.x, 16.0f);
    EXPECT_LE(p.x, 32.0f);
    EXPECT_EQ(detail->createPatchMesh(1, 0, size, kDetailMeshOwnNormals, 1.0f), nullptr);
    EXPECT_EQ(detail->createPatchMesh(0, 1, size, kDetailFacingQuad, 1.0f), nullptr);
    // Density scale 0 with the dither below one item: nothing.
    EXPECT_EQ(detail->createPatchMesh(1, 0, size, kDetailFacingQuad, 0.0f), nullptr);
    destroyObject(first);
    destroyObject(second);
}

TEST_F(TerrainDetailTest, APatchStopsAddingItemsAtTheVertexLimit) {
    useQuadPrototypes(1);
    detail->setResolution(128, 128); // one patch of 128 x 128 cells
    fill(0, 0, 0, 128, 128, 255);
    int32_t vertices = 0;
    int32_t indices = 0;
    detail->countPatchItems(detail->patches[0], kDetailFacingQuad, 1.0f, vertices, indices);
    EXPECT_LE(vertices, kMaxDetailPatchVertices);
    EXPECT_GT(vertices, kMaxDetailPatchVertices - 4);
    Mesh* mesh = detail->createPatchMesh(0, 0, data->heightGrid.getWorldSize(), kDetailFacingQuad, 1.0f);
    ASSERT_NE(mesh, nullptr);
    EXPECT_LE(mesh->getVertexCount(), static_cast<uint32_t>(kMaxDetailPatchVertices));
    destroyObject(mesh);
}

// ---- the renderer ----

TEST_F(TerrainDetailTest, ThePatchRangeStaysInTheGridForAnyDistanceAndCameraPlace) {
    struct Case {
        Vector3 rel;
        float distance;
        int32_t range[4];
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {{32.0f, 0.0f, 32.0f}, 8.0f, {2, 6, 2, 6}},
        {{32.0f, 0.0f, 32.0f}, inf, {0, 7, 0, 7}},
        {{32.0f, 0.0f, 32.0f}, std::nanf(""), {0, 7, 0, 7}},
        {{32.0f, 0.0f, 32.0f}, 3e38f, {0, 7, 0, 7}},
        {{1e9f, 0.0f, -1e9f}, 8.0f, {7, 7, 0, 0}}, // far outside: the nearest edge
        {{inf, 0.0f, 0.0f}, 8.0f, {7, 7, 0, 2}},
    };
    for (const Case& c : cases) {
        int32_t range[4];
        TerrainDetailView::computePatchRange(c.rel, c.distance, 8, {64.0f, 10.0f, 64.0f}, range);
        EXPECT_EQ(std::vector<int32_t>(range, range + 4), std::vector<int32_t>(c.range, c.range + 4))
            << c.rel.x << " " << c.distance;
    }
}

TEST_F(TerrainDetailTest, TheRendererBuildsPatchesAroundTheCameraAndDropsThoseThatChange) {
    const NamedTestShaders shaders{kDetailShaderNames[kDetailFacingQuad]};
    useQuadPrototypes(1);
    detail->setResolution(64, 8); // 8 x 8 patches of 8 m
    fill(0, 0, 0, 64, 64, 2);
    Camera* camera = makeCurrentCamera({4.0f, 2.0f, 4.0f});
    static_cast<Transform*>(camera->getEntity()->getTransform())->setLocalRotation({0.0f, 0.0f, 0.0f, 1.0f});
    TerrainDetailView view(data->getInstanceId(), {0.0f, 0.0f, 0.0f}, -1);
    view.render(*camera, 10.0f, 0, 1.0f, true);
    const size_t near = view.caches[kDetailFacingQuad].size();
    EXPECT_GT(near, 0u);
    EXPECT_LT(near, 64u);
    // Writing into a patch drops its entries when the users hear of it.
    const uint32_t key = 0;
    ASSERT_EQ(view.caches[kDetailFacingQuad].count(key), 1u);
    TerrainUserProbe::onMessage() = [&](int32_t mask) {
        if ((mask & kTerrainDetailChanged) != 0) {
            view.dropDirtyPatchMeshes();
        }
    };
    Entity* user = makeEntity();
    addProbe(user);
    data->addUser(user);
    fill(0, 0, 0, 1, 1, 9);
    EXPECT_EQ(view.caches[kDetailFacingQuad].count(key), 0u);
    // A new resolution drops every mesh of the old grid.
    detail->setResolution(32, 8);
    EXPECT_TRUE(view.caches[kDetailFacingQuad].empty());
    TerrainUserProbe::onMessage() = nullptr;

    // Without pruning every patch is built, only those near the camera drawn; moving away with pruning
    // drops what the frame no longer visits.
    detail->setResolution(64, 8);
    fill(0, 0, 0, 64, 64, 2);
    view.render(*camera, 10.0f, 0, 1.0f, false);
    EXPECT_EQ(view.caches[kDetailFacingQuad].size(), 64u);
    static_cast<Transform*>(camera->getEntity()->getTransform())->setWorldPosition({60.0f, 2.0f, 60.0f});
    view.render(*camera, 10.0f, 0, 1.0f, true);
    EXPECT_LT(view.caches[kDetailFacingQuad].size(), 64u);
    EXPECT_EQ(view.caches[kDetailFacingQuad].count(0), 0u);
}

TEST_F(TerrainDetailTest, ItemsSwayByTheLayersSpeedOnlyWhileTheGameRunsAndEveryDrawCarriesThePhase) {
    const NamedTestShaders shaders{kDetailShaderNames[kDetailFacingQuad]};
    useQuadPrototypes(1);
    detail->setResolution(64, 8);
    fill(0, 0, 0, 64, 64, 2);
    detail->swaySpeed = 2.0f;
    detail->swayStrength = 0.25f;
    detail->swayAmount = 0.75f;
    Camera* camera = makeCurrentCamera({4.0f, 2.0f, 4.0f});
    static_cast<Transform*>(camera->getEntity()->getTransform())->setLocalRotation({0.0f, 0.0f, 0.0f, 1.0f});
    TerrainDetailView view(data->getInstanceId(), {0.0f, 0.0f, 0.0f}, -1);
    time->activeClock.deltaTime = 0.5f;

    // The phase of each frame's draws: every draw of the frame carries the same sway vector.
    const auto drawnPhase = [&]() {
        camera->getQueuedDraws().truncate(0);
        view.render(*camera, 10.0f, 0, 1.0f, true);
        RendererDrawList& draws = camera->getQueuedDraws();
        EXPECT_GT(draws.size(), 0u);
        float phase = -1.0f;
        for (RendererInterface* draw : draws.renderers) {
            const MaterialPropertyBlock* block = static_cast<QueuedMeshDraw*>(draw)->ownedPropertyBlock;
            const float* sway = block != nullptr ? block->findVector(NameId("_DetailSway").id) : nullptr;
            EXPECT_NE(sway, nullptr);
            if (sway == nullptr) {
                return -1.0f;
            }
            EXPECT_TRUE(phase < 0.0f || phase == sway[0]);
            phase = sway[0];
            EXPECT_EQ(sway[1], 0.25f);
            EXPECT_EQ(sway[2], 0.75f);
            EXPECT_EQ(sway[3], 100.0f); // the squared distance
        }
        return phase;
    };
    setGameRunning(true);
    EXPECT_FLOAT_EQ(drawnPhase(), 0.5f * 2.0f * 0.1f);
    EXPECT_FLOAT_EQ(drawnPhase(), 2.0f * 0.5f * 2.0f * 0.1f);
    setGameRunning(false);
    EXPECT_FLOAT_EQ(drawnPhase(), 2.0f * 0.5f * 2.0f * 0.1f);
    EXPECT_EQ(view.frameCounter, 3);
    camera->getQueuedDraws().truncate(0);
}

// Every draw of a frame carries the wind zones' force around the camera: none without a zone, along the zone
// for a directional one, and none again once it is disabled.
TEST_F(TerrainDetailTest, ItemsSwayWithTheWindZonesAroundTheCamera) {
    const NamedTestShaders shaders{kDetailShaderNames[kDetailFacingQuad]};
    useQuadPrototypes(1);
    detail->setResolution(64, 8);
    fill(0, 0, 0, 64, 64, 2);
    Camera* camera = makeCurrentCamera({4.0f, 2.0f, 4.0f});
    static_cast<Transform*>(camera->getEntity()->getTransform())->setLocalRotation({0.0f, 0.0f, 0.0f, 1.0f});
    TerrainDetailView view(data->getInstanceId(), {0.0f, 0.0f, 0.0f}, -1);
    // The wind vector every draw of one render carries (all must agree).
    const auto drawnWind = [&]() {
        camera->getQueuedDraws().truncate(0);
        view.render(*camera, 10.0f, 0, 1.0f, true);
        Vector4 seen{-1.0f, -1.0f, -1.0f, -1.0f};
        bool first = true;
        EXPECT_GT(camera->getQueuedDraws().size(), 0u);
        for (RendererInterface* draw : camera->getQueuedDraws().renderers) {
            const MaterialPropertyBlock* block = static_cast<QueuedMeshDraw*>(draw)->ownedPropertyBlock;
            const float* wind = block != nullptr ? block->findVector(NameId("_DetailWind").id) : nullptr;
            EXPECT_NE(wind, nullptr);
            if (wind == nullptr) {
                break;
            }
            const Vector4 value{wind[0], wind[1], wind[2], wind[3]};
            EXPECT_TRUE(first || (value.x == seen.x && value.z == seen.z && value.w == seen.w));
            seen = value;
            first = false;
        }
        camera->getQueuedDraws().truncate(0);
        return seen;
    };
    const Vector4 calm = drawnWind();
    EXPECT_EQ(calm.x, 0.0f);
    EXPECT_EQ(calm.z, 0.0f);
    EXPECT_EQ(calm.w, 0.0f);

    // A directional zone blowing along +x (its local +z turned a quarter about y).
    Entity* entity = makeEntity();
    const float half = std::sqrt(0.5f);
    static_cast<Transform*>(entity->getTransform())->setLocalRotation({0.0f, half, 0.0f, half});
    auto* zone = static_cast<TunableComponent*>(
        produceObject(TunableComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    zone->directionalStrength = 4.0f;
    zone->scalarStrength = 2.0f;
    entity->attachComponent(zone);
    zone->insertIntoList();
    const Vector4 blowing = drawnWind();
    EXPECT_GT(blowing.x, 0.0f);
    EXPECT_NEAR(blowing.z, 0.0f, 1e-4f * std::fabs(blowing.x));
    EXPECT_GT(blowing.w, 0.0f);
    EXPECT_EQ(view.wind.x, blowing.x);
    zone->removeFromList();
    EXPECT_EQ(drawnWind().x, 0.0f);
}

// A billboard shader that does not compile is not supported: billboard patches are neither built nor
// drawn, while the mesh modes are.
TEST_F(TerrainDetailTest, WithoutASupportedBillboardShaderOnlyTheMeshModesAreBuilt) {
    const NamedTestShaders shaders{kDetailShaderNames[kDetailFacingQuad],
                                   kDetailShaderNames[kDetailMeshOwnNormals],
                                   kDetailShaderNames[kDetailMeshGroundNormals]};
    DynamicArray<TerrainDetailPrototype> list;
    TerrainDetailPrototype quad;
    quad.texture.instanceId = makeTexture(8)->getInstanceId();
    quad.drawMode = kDetailFacingQuad;
    list.pushBack(quad);
    TerrainDetailPrototype mesh;
    mesh.object.instanceId = makeMeshEntity()->getInstanceId();
    mesh.usesObject = 1;
    mesh.drawMode = kDetailMeshOwnNormals;
    list.pushBack(mesh);
    detail->setDetailPrototypes(list);
    detail->setResolution(64, 8);
    fill(0, 0, 0, 64, 64, 2);
    fill(1, 0, 0, 64, 64, 2);
    Camera* camera = makeCurrentCamera({4.0f, 2.0f, 4.0f});
    static_cast<Transform*>(camera->getEntity()->getTransform())->setLocalRotation({0.0f, 0.0f, 0.0f, 1.0f});
    TerrainDetailView view(data->getInstanceId(), {0.0f, 0.0f, 0.0f}, -1);
    Shader* billboard = view.materials[kDetailFacingQuad]->getShaderOrDefault();
    {
        ReportCapture reports;
        billboard->setSource(String("shader \"Test/Broken\" { alternative {"));
    }
    ASSERT_FALSE(billboard->isSupported());
    view.render(*camera, 10.0f, 0, 1.0f, true);
    EXPECT_TRUE(view.caches[kDetailFacingQuad].empty());
    EXPECT_FALSE(view.caches[kDetailMeshOwnNormals].empty());
    camera->getQueuedDraws().truncate(0);
}

} // namespace vireo
