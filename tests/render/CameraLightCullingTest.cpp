// The light steps of a camera cull: which lights of the light list reach the visible set and in which
// record order, the per-node light lists, and the shadow casters (shadowed lights only, and only with the
// quality level's shadows on). The shadow casters of a light around a camera come from the renderer scene,
// not from what the camera sees: a renderer above the view, between the sun and the ground in view, is
// collected (marked as drawn into the map only), while renderers outside the light's volume (beside the
// view, or below it where the light leaves the view), renderers that cast no shadows or lie on a layer the
// light does not light, and renderers without a shadow-writer pass are not. A spot light takes the
// renderers inside its cone. Every node's light list, over a scene of hundreds of renderers (one far larger
// than the rest, one at a NaN position), is each record tested against the node, in record order; the
// tests prepared with the list (boxes four at a time, spot matrices, ranking parts) answer as the records
// alone do, and the grid of lights that the collection looks through lists every record whose box
// meets the renderer's, for boxes at and around the lights' boxes and at huge, infinite or NaN places.
#include "render/RenderTestWorld.h"

#include "render/CameraCulling.h"
#include "render/lighting/ForwardLighting.h"
#include "render/lighting/Light.h"
#include "render/lighting/LightCulling.h"
#include "render/lighting/ShadowMaps.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "world/entities/ManagerTable.h"

#include <algorithm>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace vireo {

inline void cameraLightCullingRegisterClasses() {
    renderTestRegisterClasses();
    registerLightClassRecord();
    registerGraphicsQualityLevelsClass();
}

inline void cameraLightCullingRegisterHandlers() {
    renderTestRegisterHandlers();
    registerLightMessageHandlers();
}

class CameraLightCullingWorld : public RenderTestWorld {
protected:
    void SetUp() override {
        setGraphicsDevice(createNullGraphicsDevice());
        startEntityTestWorld(cameraLightCullingRegisterClasses, cameraLightCullingRegisterHandlers);
        startRenderLoop();
        createLightList();
        getQueuedRenderableRegistry()->windowRect = {0.0f, 0.0f, 800.0f, 600.0f};
        setProjectRenderPath(kRenderPathForward);
        Object* levels =
            produceObject(GraphicsQualityLevels::kClassId, 0, kMemLabelObject, kCreateRegistered);
        setManagerInTable(kManagerSlotQualityLevels, levels);
        setShadowQuality(0);
    }
    void TearDown() override {
        setManagerInTable(kManagerSlotQualityLevels, nullptr);
        stopEntityTestWorld(stopRenderLoop);
        destroyLightList();
        destroyGraphicsDevice();
    }

    void cullCrowdedScene(VisibleSet& set);

    static void setShadowQuality(int32_t value) {
        QualityLevel* level = getGraphicsQualityLevels()->currentLevel();
        ASSERT_NE(level, nullptr);
        level->shadowQuality = value;
    }

    // A light at position; spot and directional lights look along the transform's +z (turned to look down
    // world -z like the camera).
    static Light* makeLight(const char* name, int32_t type, const Vector3& position, float range,
                            int32_t shadows = kLightShadowsNone) {
        Entity* entity = makeEntity(name, position);
        transformOf(entity)->setLocalRotation({0.0f, 1.0f, 0.0f, 0.0f});
        auto* light =
            static_cast<Light*>(produceObject(Light::kClassId, 0, kMemLabelObject, kCreateRegistered));
        light->reset();
        light->setType(type);
        light->setRange(range);
        light->setShadowType(shadows);
        entity->attachComponent(light);
        return light;
    }

    static std::vector<Light*> recordLights(const VisibleSet& set) {
        std::vector<Light*> out;
        for (const ActiveLight& record : set.activeLights.lights) {
            out.push_back(record.light);
        }
        return out;
    }
};

struct CameraLightCullingCase {
    const char* name;
    int32_t type;
    Vector3 position;
    float range;
    uint32_t cullingMask;
    bool visible;
    bool onScreen;
};

inline void PrintTo(const CameraLightCullingCase& c, std::ostream* out) {
    *out << c.name;
}

class CameraLightVisibilityTest : public CameraLightCullingWorld,
                                  public testing::WithParamInterface<CameraLightCullingCase> {};

// The camera sits at the origin looking down -z, near 0.3, far 1000, 60 degrees.
const CameraLightCullingCase kCameraLightCullingCases[] = {
    {"pointInFront", kLightPoint, {0.0f, 0.0f, -10.0f}, 2.0f, 0xffffffffu, true, true},
    {"pointBehindTheCamera", kLightPoint, {0.0f, 0.0f, 10.0f}, 2.0f, 0xffffffffu, false, false},
    {"pointBeyondTheFarPlane", kLightPoint, {0.0f, 0.0f, -1100.0f}, 5.0f, 0xffffffffu, false, false},
    {"pointFarBesideTheFrustum", kLightPoint, {200.0f, 0.0f, -10.0f}, 3.0f, 0xffffffffu, false, false},
    {"pointJustOutsideTheLeftPlaneIsOffScreen",
     kLightPoint,
     {-12.5f, 0.0f, -10.0f},
     3.0f,
     0xffffffffu,
     true,
     false},
    {"pointOfAnotherLayer", kLightPoint, {0.0f, 0.0f, -10.0f}, 2.0f, 0x2u, false, false},
    {"spotInFront", kLightSpot, {0.0f, 0.0f, -5.0f}, 10.0f, 0xffffffffu, true, true},
    {"spotBehindTheCamera", kLightSpot, {0.0f, 0.0f, 50.0f}, 10.0f, 0xffffffffu, false, false},
    {"directionalAnywhere", kLightDirectional, {0.0f, 0.0f, 500.0f}, 1.0f, 0xffffffffu, true, true},
    {"areaNever", kLightArea, {0.0f, 0.0f, -10.0f}, 2.0f, 0xffffffffu, false, false},
};

TEST_P(CameraLightVisibilityTest, OnlyLightsThatReachTheFrustumBecomeVisibleLights) {
    const CameraLightCullingCase& c = GetParam();
    Camera* camera = makeCamera("camera");
    camera->setVisibleLayers(0x1u);
    Light* light = makeLight(c.name, c.type, c.position, c.range);
    light->setCullingMask(c.cullingMask);
    VisibleSet set;
    set.init();
    ASSERT_TRUE(camera->cull(set));
    ASSERT_NE(set.shadowCulling, nullptr);
    if (!c.visible) {
        EXPECT_TRUE(set.activeLights.lights.empty());
    } else {
        ASSERT_EQ(set.activeLights.lights.size(), 1u);
        const ActiveLight& record = set.activeLights.lights[0];
        EXPECT_EQ(record.light, light);
        EXPECT_EQ(record.onScreen != 0, c.onScreen);
        EXPECT_EQ(record.offScreen != 0, !c.onScreen);
        if (c.onScreen) {
            EXPECT_GT(record.screenRect.width, 0.0f);
            EXPECT_GT(record.screenRect.height, 0.0f);
            EXPECT_GE(record.screenRect.x, 0.0f);
            EXPECT_LE(record.screenRect.x + record.screenRect.width, 1.0001f);
        } else {
            EXPECT_GT(record.fade, 0.0f);
            EXPECT_LT(record.fade, 1.0f);
        }
    }
    set.destroy();
}

INSTANTIATE_TEST_SUITE_P(Lights, CameraLightVisibilityTest, testing::ValuesIn(kCameraLightCullingCases),
                         [](const testing::TestParamInfo<CameraLightCullingCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CameraLightCullingWorld, RecordsFollowTheCategoryOrderWithTheBrightestDirectionalLightFirst) {
    Camera* camera = makeCamera("camera");
    Light* point = makeLight("point", kLightPoint, {0.0f, 0.0f, -10.0f}, 2.0f);
    Light* offScreen = makeLight("offScreen", kLightPoint, {-12.5f, 0.0f, -10.0f}, 3.0f);
    Light* dim = makeLight("dim", kLightDirectional, {0.0f, 0.0f, 0.0f}, 1.0f);
    dim->setIntensity(0.5f);
    Light* spot = makeLight("spot", kLightSpot, {0.0f, 0.0f, -5.0f}, 10.0f);
    Light* bright = makeLight("bright", kLightDirectional, {0.0f, 0.0f, 0.0f}, 1.0f);
    VisibleSet set;
    set.init();
    ASSERT_TRUE(camera->cull(set));
    EXPECT_EQ(recordLights(set), (std::vector<Light*>{bright, dim, spot, point, offScreen}));
    const ActiveLightList& lights = set.activeLights;
    EXPECT_EQ(lights.hasMainLight, 1);
    EXPECT_EQ(lights.directionalCount, 2);
    EXPECT_EQ(lights.onScreenSpotCount, 1);
    EXPECT_EQ(lights.onScreenPointCount, 1);
    EXPECT_EQ(lights.offScreenSpotCount, 0);
    EXPECT_EQ(lights.offScreenPointCount, 1);
    set.destroy();
}

TEST_F(CameraLightCullingWorld, DisabledLightsLeaveTheListAndAreNotCulled) {
    Camera* camera = makeCamera("camera");
    Light* light = makeLight("point", kLightPoint, {0.0f, 0.0f, -10.0f}, 2.0f);
    EXPECT_EQ(getLightList()->count(), 1);
    light->setEnabled(false);
    EXPECT_EQ(getLightList()->count(), 0);
    VisibleSet set;
    set.init();
    ASSERT_TRUE(camera->cull(set));
    EXPECT_TRUE(set.activeLights.lights.empty());
    set.destroy();
}

TEST_F(CameraLightCullingWorld, EachVisibleNodeListsOnlyTheLightsThatReachIt) {
    Camera* camera = makeCamera("camera");
    makeRenderer("left", {-4.0f, 0.0f, -10.0f});
    makeRenderer("right", {4.0f, 0.0f, -10.0f});
    makeLight("sun", kLightDirectional, {0.0f, 0.0f, 0.0f}, 1.0f);
    makeLight("nearLeft", kLightPoint, {-4.0f, 0.0f, -8.0f}, 2.0f);
    VisibleSet set;
    set.init();
    ASSERT_TRUE(camera->cull(set));
    ASSERT_EQ(set.nodes.size(), 2u);
    ASSERT_EQ(set.activeLights.lights.size(), 2u);
    ASSERT_EQ(set.lightIndexOffsets.size(), 3u);
    for (size_t i = 0; i < set.nodes.size(); ++i) {
        const auto* renderer = static_cast<RenderTestMeshRenderer*>(set.nodes[i].renderer);
        std::vector<int32_t> lights(set.lightIndices.begin() + set.lightIndexOffsets[i],
                                    set.lightIndices.begin() + set.lightIndexOffsets[i + 1]);
        SCOPED_TRACE(renderer->tag);
        EXPECT_EQ(lights, renderer->tag == "left" ? (std::vector<int32_t>{0, 1}) : (std::vector<int32_t>{0}));
    }
    set.destroy();
}

// Hundreds of renderers of several sizes and layers through the view, one far larger than the rest and one
// at a NaN position, and lights of every type, some of them small, culled by the camera.
void CameraLightCullingWorld::cullCrowdedScene(VisibleSet& set) {
    Camera* camera = makeCamera("camera");
    uint32_t seed = 7u;
    auto uniform = [&seed](float low, float high) {
        seed = seed * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int32_t i = 0; i < 300; ++i) {
        RenderTestMeshRenderer* renderer =
            makeRenderer("box", {uniform(-40.0f, 40.0f), uniform(-20.0f, 20.0f), uniform(-90.0f, -2.0f)},
                         nullptr, static_cast<uint32_t>(i % 3));
        const float scale = uniform(0.2f, 6.0f);
        transformOf(renderer->getEntity())->setLocalScale({scale, uniform(0.2f, 6.0f), scale});
    }
    RenderTestMeshRenderer* huge = makeRenderer("huge", {0.0f, -30.0f, -50.0f});
    transformOf(huge->getEntity())->setLocalScale({150.0f, 1.0f, 150.0f});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    makeRenderer("nowhere", {nan, 0.0f, -10.0f});
    const int32_t types[] = {kLightPoint, kLightSpot, kLightPoint, kLightDirectional};
    for (int32_t i = 0; i < 40; ++i) {
        Light* light = makeLight("light", types[i % 4],
                                 {uniform(-50.0f, 50.0f), uniform(-25.0f, 25.0f), uniform(-100.0f, 5.0f)},
                                 uniform(2.0f, 25.0f));
        light->setSpotAngle(uniform(20.0f, 100.0f));
        light->setCullingMask(i % 5 == 0 ? 0x2u : 0xffffffffu);
    }
    // Small lights, each reaching only the renderers near it.
    for (int32_t i = 0; i < 30; ++i) {
        makeLight("small", i % 2 == 0 ? kLightPoint : kLightSpot,
                  {uniform(-40.0f, 40.0f), uniform(-20.0f, 20.0f), uniform(-90.0f, -2.0f)},
                  uniform(1.0f, 4.0f));
    }
    set.init();
    ASSERT_TRUE(camera->cull(set));
    ASSERT_GT(set.nodes.size(), 100u);
    ASSERT_EQ(set.lightIndexOffsets.size(), set.nodes.size() + 1);
}

namespace {

// The records that light the node, each tested alone against it, in record order.
std::vector<int32_t> cameraLightCullingRecordsLighting(const ActiveLightList& lights,
                                                       const VisibleNode& node) {
    const RendererInterface& renderer = *node.renderer;
    std::vector<int32_t> out;
    for (int32_t record = 0; record < static_cast<int32_t>(lights.lights.size()); ++record) {
        if (activeLightReachesRenderer(lights, record, node.worldBounds, node.localBounds, node.worldMatrix,
                                       node.inverseUniformScale, renderer.rendererKind,
                                       1u << renderer.getLayer(), renderer.hasLightmap(), false)) {
            out.push_back(record);
        }
    }
    return out;
}

std::vector<int32_t> cameraLightCullingCollected(const ActiveLightList& lights, const VisibleNode& node) {
    const RendererInterface& renderer = *node.renderer;
    DynamicArray<int32_t> collected(kMemLabelTemp);
    collectLightsForRenderer(lights, node.worldBounds, node.localBounds, node.worldMatrix,
                             node.inverseUniformScale, renderer.rendererKind, 1u << renderer.getLayer(),
                             renderer.hasLightmap(), false, collected);
    return {collected.begin(), collected.end()};
}

// What the forward assignment gives one node: its lights in order, the fades and the coefficients.
struct CameraLightCullingAssignment {
    std::vector<const ActiveLight*> lights;
    const ActiveLight* mainLight = nullptr;
    float fades[2] = {0.0f, 0.0f};
    std::vector<float> sh;
    bool operator==(const CameraLightCullingAssignment&) const = default;
};

CameraLightCullingAssignment cameraLightCullingAssign(const VisibleSet& set, size_t i) {
    const VisibleNode& node = set.nodes[i];
    ForwardLightingObject object;
    object.worldBounds = node.worldBounds;
    object.localBounds = node.localBounds;
    object.layer = node.renderer->getLayer();
    DynamicArray<uint64_t> buffer(kMemLabelTemp);
    const int32_t first = set.lightIndexOffsets[i];
    buildForwardLightingData(buffer, set.lightIndices.data() + first, set.lightIndexOffsets[i + 1] - first,
                             set.activeLights, object, false, false, 1, {0.1f, 0.2f, 0.3f, 1.0f}, false,
                             false);
    const ForwardLightingData& data = *forwardLightingDataAt(buffer, 0);
    CameraLightCullingAssignment out;
    out.lights.assign(data.lights(), data.lights() + data.pixelLightCount + data.vertexLightCount);
    out.mainLight = data.mainLight;
    out.fades[0] = data.lastPixelLightFade;
    out.fades[1] = data.lastVertexLightFade;
    out.sh.assign(data.sh, data.sh + 27);
    return out;
}

} // namespace

// Every node's list is what testing each record alone against the node gives, in record order, and so is
// what collecting the records for the node gives.
TEST_F(CameraLightCullingWorld, EveryNodesListIsEveryRecordThatReachesItInRecordOrder) {
    VisibleSet set;
    ASSERT_NO_FATAL_FAILURE(cullCrowdedScene(set));
    size_t lit = 0;
    for (size_t i = 0; i < set.nodes.size(); ++i) {
        const std::vector<int32_t> expected =
            cameraLightCullingRecordsLighting(set.activeLights, set.nodes[i]);
        const std::vector<int32_t> got(set.lightIndices.begin() + set.lightIndexOffsets[i],
                                       set.lightIndices.begin() + set.lightIndexOffsets[i + 1]);
        EXPECT_EQ(got, expected) << "node " << i;
        EXPECT_EQ(cameraLightCullingCollected(set.activeLights, set.nodes[i]), expected) << "node " << i;
        lit += got.size();
    }
    EXPECT_GT(lit, set.nodes.size())
        << "the scene lights its renderers with more than the directional lights";
    set.destroy();
}

// The tests the light culling prepares for a list (the boxes four at a time, the spot matrices, the
// ranking's parts) answer as the records and their lights alone do: the same lists are collected and the
// same forward assignment made once the prepared parts are dropped.
TEST_F(CameraLightCullingWorld, PreparedLightTestsAnswerAsTheRecordsAlone) {
    VisibleSet set;
    ASSERT_NO_FATAL_FAILURE(cullCrowdedScene(set));
    ASSERT_FALSE(set.activeLights.importance.empty());
    std::vector<std::vector<int32_t>> collected;
    std::vector<CameraLightCullingAssignment> assigned;
    for (size_t i = 0; i < set.nodes.size(); ++i) {
        collected.push_back(cameraLightCullingCollected(set.activeLights, set.nodes[i]));
        assigned.push_back(cameraLightCullingAssign(set, i));
    }
    set.activeLights.boxLanes.clear();
    set.activeLights.spotLightToClip.clear();
    set.activeLights.importance.clear();
    // One per-pixel light, so that the light at the cut is cross-faded by the keys of its neighbours.
    size_t crossFaded = 0;
    for (size_t i = 0; i < set.nodes.size(); ++i) {
        EXPECT_EQ(cameraLightCullingCollected(set.activeLights, set.nodes[i]), collected[i]) << "node " << i;
        EXPECT_TRUE(cameraLightCullingAssign(set, i) == assigned[i]) << "node " << i;
        crossFaded += assigned[i].fades[0] != 1.0f ? 1 : 0;
    }
    EXPECT_GT(crossFaded, 10u) << "the ranking's keys set the fades of many nodes";
    set.destroy();
}

// The grid of lights that the per-renderer collection looks through lists every record whose box
// a renderer's box overlaps, over more spot and point records than one word of a cell holds: boxes touching
// each light's box from every side or just reaching into it, boxes wider than many cells, far from every
// light, at huge, infinite or NaN coordinates; and again once a record's box is made infinite by hand.
TEST_F(CameraLightCullingWorld, TheLightGridListsWhatEachRecordTestedAloneLists) {
    Camera* camera = makeCamera("camera");
    uint32_t seed = 19u;
    auto uniform = [&seed](float low, float high) {
        seed = seed * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int32_t i = 0; i < 320; ++i) {
        Light* light = makeLight("light", i % 3 == 0 ? kLightSpot : kLightPoint,
                                 {uniform(-30.0f, 30.0f), uniform(-15.0f, 15.0f), uniform(-80.0f, -10.0f)},
                                 uniform(1.0f, 6.0f));
        light->setSpotAngle(uniform(20.0f, 100.0f));
    }
    VisibleSet set;
    set.init();
    ASSERT_TRUE(camera->cull(set));
    ActiveLightList& lights = set.activeLights;
    const int32_t recordCount = static_cast<int32_t>(lights.lights.size());
    ASSERT_GT(recordCount - lights.directionalCount, 192) << "the records take several words per cell";
    ASSERT_GT(lights.recordGrid.wordsPerCell, 3);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    auto boxesAround = [&]() {
        std::vector<CenterExtentBox> boxes;
        for (int32_t record = lights.directionalCount; record < recordCount; record += 3) {
            const CenterExtentBox& b = lights.lights[static_cast<size_t>(record)].bounds;
            for (float reach : {0.5f, 0.4999f}) {
                boxes.push_back(
                    {{b.center.x + b.extent.x + reach, b.center.y, b.center.z}, {0.5f, 0.5f, 0.5f}});
                boxes.push_back(
                    {{b.center.x - b.extent.x - reach, b.center.y, b.center.z}, {0.5f, 0.5f, 0.5f}});
                boxes.push_back(
                    {{b.center.x, b.center.y, b.center.z + b.extent.z + reach}, {0.5f, 0.5f, 0.5f}});
                boxes.push_back(
                    {{b.center.x, b.center.y, b.center.z - b.extent.z - reach}, {0.5f, 0.5f, 0.5f}});
            }
        }
        boxes.push_back({{0.0f, 0.0f, -45.0f}, {40.0f, 20.0f, 40.0f}});
        boxes.push_back({{0.0f, 0.0f, -45.0f}, {3.0f, 20.0f, 3.0f}});
        boxes.push_back({{1.0e6f, 0.0f, -45.0f}, {1.0f, 1.0f, 1.0f}});
        boxes.push_back({{1.0e30f, 0.0f, -45.0f}, {1.0e30f, 1.0f, 1.0f}});
        boxes.push_back({{-1.0e30f, 0.0f, 1.0e30f}, {2.0e30f, 1.0f, 2.0e30f}});
        boxes.push_back({{0.0f, 0.0f, -45.0f}, {infinity, 1.0f, 1.0f}});
        boxes.push_back({{nan, 0.0f, -45.0f}, {1.0f, 1.0f, 1.0f}});
        boxes.push_back({{0.0f, 0.0f, nan}, {1.0f, 1.0f, 1.0f}});
        return boxes;
    };
    auto expectEachRecordAlone = [&](const char* stage) {
        SCOPED_TRACE(stage);
        size_t lit = 0;
        for (const CenterExtentBox& box : boxesAround()) {
            const CenterExtentBox local{{0.0f, 0.0f, 0.0f}, box.extent};
            Matrix4x4 localToWorld;
            localToWorld.setTranslation(box.center);
            std::vector<int32_t> expected;
            for (int32_t record = 0; record < recordCount; ++record) {
                if (activeLightReachesRenderer(lights, record, box, local, localToWorld, 1.0f,
                                               kRendererKindMesh, 1u, false, false)) {
                    expected.push_back(record);
                }
            }
            DynamicArray<int32_t> collected(kMemLabelTemp);
            collectLightsForRenderer(lights, box, local, localToWorld, 1.0f, kRendererKindMesh, 1u, false,
                                     false, collected);
            EXPECT_EQ(std::vector<int32_t>(collected.begin(), collected.end()), expected)
                << "box at " << box.center.x << ", " << box.center.y << ", " << box.center.z << " extent "
                << box.extent.x << ", " << box.extent.z;
            lit += expected.size();
        }
        EXPECT_GT(lit, 1000u) << "the boxes reach into many lights";
    };
    expectEachRecordAlone("as culled");
    lights.lights[static_cast<size_t>(lights.directionalCount + 5)].bounds.extent = {infinity, infinity,
                                                                                     infinity};
    prepareActiveLightTests(lights);
    expectEachRecordAlone("one box infinite");
    set.destroy();
}

TEST_F(CameraLightCullingWorld, PrepassOnlyMaterialsNeedNoForwardLightingAndGetNoLightLists) {
    Shader* prepass = makeShader(2000);
    prepass->prepassPassIndex = 0;
    Camera* camera = makeCamera("camera");
    RenderTestMeshRenderer* lit = makeRenderer("prepassLit", {0.0f, 0.0f, -10.0f}, makeMaterial(prepass));
    makeLight("sun", kLightDirectional, {0.0f, 0.0f, 0.0f}, 1.0f);
    // The light steps of a pre-pass cull over the gathered scene inputs.
    auto prepassLightSteps = [&](VisibleSet& set) {
        ASSERT_TRUE(camera->cull(set));
        set.parameters.forwardLightingDataNeeded =
            needsForwardLightingData(set.parameters, kRenderPathLightPrepass) ? 1 : 0;
        cullLightsForVisibleSet(set.parameters, set);
    };
    VisibleSet set;
    set.init();
    prepassLightSteps(set);
    EXPECT_EQ(set.parameters.forwardLightingDataNeeded, 0);
    EXPECT_EQ(lit->needsForwardLighting, 0);
    EXPECT_EQ(set.activeLights.lights.size(), 1u);
    EXPECT_TRUE(set.lightIndexOffsets.empty());
    set.destroy();

    // One renderer whose shader has no pre-pass pass marks itself and brings the lists back.
    RenderTestMeshRenderer* forward = makeRenderer("forwardOnly", {1.0f, 0.0f, -10.0f});
    set.init();
    prepassLightSteps(set);
    EXPECT_EQ(set.parameters.forwardLightingDataNeeded, 1);
    EXPECT_EQ(forward->needsForwardLighting, 1);
    EXPECT_EQ(lit->needsForwardLighting, 0);
    EXPECT_EQ(set.lightIndexOffsets.size(), 3u);
    set.destroy();
    // Every other path needs the forward lighting data without looking at the renderers.
    EXPECT_TRUE(needsForwardLightingData(set.parameters, kRenderPathForward));
    EXPECT_TRUE(needsForwardLightingData(set.parameters, kRenderPathPerVertex));
}

TEST_F(CameraLightCullingWorld, ShadowCastersAreTheShadowedLightsAndOnlyWithShadowsOnInTheQualityLevel) {
    Camera* camera = makeCamera("camera");
    makeLight("sunWithShadows", kLightDirectional, {0.0f, 0.0f, 0.0f}, 1.0f, kLightShadowsSoft);
    makeLight("sunWithout", kLightDirectional, {0.0f, 0.0f, 0.0f}, 1.0f);
    makeLight("pointWithShadows", kLightPoint, {0.0f, 0.0f, -8.0f}, 2.0f, kLightShadowsHard);
    makeLight("pointFarWithShadows", kLightPoint, {0.0f, 0.0f, -200.0f}, 2.0f, kLightShadowsHard);
    makeLight("pointWithout", kLightPoint, {1.0f, 0.0f, -8.0f}, 2.0f);
    for (int32_t quality : {0, 2}) {
        SCOPED_TRACE(quality);
        setShadowQuality(quality);
        VisibleSet set;
        set.init();
        ASSERT_TRUE(camera->cull(set));
        ASSERT_EQ(set.activeLights.lights.size(), 5u);
        std::vector<std::string> casters;
        for (int32_t index : set.shadowCasterIndices) {
            casters.push_back(
                set.activeLights.lights[static_cast<size_t>(index)].light->getEntity()->getName());
        }
        if (quality == 0) {
            EXPECT_TRUE(casters.empty());
        } else {
            // The far point light lies beyond the shadow distance: it casts no shadow for this camera.
            EXPECT_EQ(casters, (std::vector<std::string>{"sunWithShadows", "pointWithShadows"}));
        }
        set.destroy();
    }
}

TEST_F(CameraLightCullingWorld, ACullWithoutLightsAndShadowsHasNoShadowRecordAndNoLights) {
    Camera* camera = makeCamera("camera");
    makeLight("point", kLightPoint, {0.0f, 0.0f, -10.0f}, 2.0f);
    VisibleSet set;
    set.init();
    CullRequest request;
    request.camera = camera;
    request.flags = 0;
    ASSERT_TRUE(camera->cullInternal(request, set));
    EXPECT_EQ(set.shadowCulling, nullptr);
    EXPECT_TRUE(set.activeLights.lights.empty());
    set.destroy();
}

// The layer the light leaves out.
inline constexpr uint32_t kShadowCasterUnlitLayer = 5;

class ShadowCasterCullingTest : public CameraLightCullingWorld {
protected:
    void SetUp() override {
        CameraLightCullingWorld::SetUp();
        if (QualityLevel* level = getGraphicsQualityLevels()->currentLevel()) {
            level->shadowQuality = 1;
            level->shadowRange = 40.0f;
        }
        Shader* writer = makeShader(2000);
        writer->setSource(String("shader \"Test/ShadowWriter\" { alternative { pass { } pass { tags { "
                                 "lightpass = \"shadowwriter\" } "
                                 "cull front } } }"));
        casterMaterial = makeMaterial(writer);
        plainMaterial = makeMaterial(makeShader(2000));
        // The camera at the origin looks down world -z.
        camera = makeCamera("camera");
        camera->setFieldOfView(60.0f);
        camera->setFarClip(100.0f);
    }
    // A light whose transform turns its +z to travel along direction.
    static Light* makeLightTravelling(int32_t type, const Vector3& position, const Quaternion& rotation) {
        Entity* entity = makeEntity("light", position);
        transformOf(entity)->setLocalRotation(rotation);
        auto* light =
            static_cast<Light*>(produceObject(Light::kClassId, 0, kMemLabelObject, kCreateRegistered));
        light->reset();
        light->setType(type);
        light->setRange(30.0f);
        light->setSpotAngle(40.0f);
        light->setShadowType(kLightShadowsHard);
        light->setCullingMask(~(1u << kShadowCasterUnlitLayer));
        entity->attachComponent(light);
        return light;
    }

    // The tags of the collected casters, those drawn into the map only marked with a trailing '*'.
    std::vector<std::string> collect(const Light& light, const Plane* spotPlanes6) {
        refreshRendererScene();
        ShadowRenderContext context;
        computeCameraCullingParameters(*camera, camera->getPosition(), nullptr, -1, false, nullptr,
                                       context.culling);
        DynamicArray<RendererInterface*> culled(kMemLabelTemp);
        cullShadowCasters(light, context, nullptr, spotPlanes6, culled);
        DynamicArray<ShadowCaster> casters(kMemLabelTemp);
        DynamicArray<ShadowCasterDrawItem> drawItems(kMemLabelTemp);
        MinMaxBox bounds;
        collectShadowCasters(context, culled, bounds, casters, drawItems);
        std::vector<std::string> tags;
        for (const ShadowCaster& caster : casters) {
            EXPECT_EQ(caster.splitMask, 1u);
            EXPECT_EQ(caster.endItem - caster.firstItem, 1);
            tags.push_back(static_cast<RenderTestMeshRenderer*>(caster.renderer)->tag +
                           (caster.shadowOnly != 0 ? "*" : ""));
        }
        std::sort(tags.begin(), tags.end());
        return tags;
    }

    Camera* camera = nullptr;
    Material* casterMaterial = nullptr;
    Material* plainMaterial = nullptr;
};

TEST_F(ShadowCasterCullingTest, ASunTakesTheCastersOfItsVolumeWhetherTheCameraSeesThemOrNot) {
    // The sun travels straight down: its turn about x by a quarter turn takes +z to -y.
    Light* sun =
        makeLightTravelling(kLightDirectional, {0.0f, 100.0f, 0.0f}, {0.7071068f, 0.0f, 0.0f, 0.7071068f});
    makeRenderer("inView", {0.0f, 0.0f, -10.0f}, casterMaterial);
    makeRenderer("aboveView", {0.0f, 30.0f, -10.0f}, casterMaterial);
    makeRenderer("belowView", {0.0f, -30.0f, -10.0f}, casterMaterial);
    makeRenderer("besideView", {60.0f, 0.0f, -10.0f}, casterMaterial);
    makeRenderer("behindCamera", {0.0f, 0.0f, 20.0f}, casterMaterial);
    makeRenderer("beyondShadowDistance", {0.0f, 0.0f, -60.0f}, casterMaterial);
    makeRenderer("noWriterPass", {1.0f, 0.0f, -10.0f}, plainMaterial);
    makeRenderer("unlitLayer", {-1.0f, 0.0f, -10.0f}, casterMaterial, kShadowCasterUnlitLayer);
    makeRenderer("castsNoShadow", {2.0f, 0.0f, -10.0f}, casterMaterial)->castShadows = 0;
    EXPECT_EQ(collect(*sun, nullptr), (std::vector<std::string>{"aboveView*", "inView"}));
}

TEST_F(ShadowCasterCullingTest, ASpotLightTakesTheCastersInsideItsCone) {
    // The spot light stands above the view and looks straight down.
    Light* spot =
        makeLightTravelling(kLightSpot, {0.0f, 20.0f, -10.0f}, {0.7071068f, 0.0f, 0.0f, 0.7071068f});
    makeRenderer("underSpot", {0.0f, 0.0f, -10.0f}, casterMaterial);
    makeRenderer("aboveViewUnderSpot", {0.0f, 10.0f, -10.0f}, casterMaterial);
    makeRenderer("outsideCone", {0.0f, 0.0f, -40.0f}, casterMaterial);
    makeRenderer("aboveSpot", {0.0f, 25.0f, -10.0f}, casterMaterial);
    LocalShadowView view;
    ASSERT_TRUE(setupSpotShadowMatrices(*spot, view));
    EXPECT_EQ(collect(*spot, view.planes), (std::vector<std::string>{"aboveViewUnderSpot*", "underSpot"}));
    // Without the cone's planes a spot light culls nothing.
    EXPECT_TRUE(collect(*spot, nullptr).empty());
}

} // namespace vireo
