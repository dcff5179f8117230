// The shadow casters of a light around a camera come from the renderer scene, not from what the camera
// sees: a renderer above the view, between the sun and the ground in view, is collected (marked as drawn
// into the map only), while renderers outside the light's volume (beside the view, or below it where the
// light leaves the view), renderers that cast no shadows or lie on a layer the light does not light, and
// renderers without a shadow-writer pass are not. A spot light takes the renderers inside its cone.
#include "render/RenderTestWorld.h"

#include "render/lighting/Light.h"
#include "render/lighting/LightCulling.h"
#include "render/lighting/ShadowMaps.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "world/entities/ManagerTable.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vireo {

namespace {

void shadowCasterRegisterClasses() {
    renderTestRegisterClasses();
    registerLightClassRecord();
    registerGraphicsQualityLevelsClass();
}

void shadowCasterRegisterHandlers() {
    renderTestRegisterHandlers();
    registerLightMessageHandlers();
}

// The layer the light leaves out.
constexpr uint32_t kUnlitLayer = 5;

} // namespace

class ShadowCasterCullingTest : public RenderTestWorld {
protected:
    void SetUp() override {
        setGraphicsDevice(createNullGraphicsDevice());
        startEntityTestWorld(shadowCasterRegisterClasses, shadowCasterRegisterHandlers);
        startRenderLoop();
        createLightList();
        getQueuedRenderableRegistry()->windowRect = {0.0f, 0.0f, 800.0f, 600.0f};
        setProjectRenderPath(kRenderPathForward);
        Object* levels =
            produceObject(GraphicsQualityLevels::kClassId, 0, kMemLabelObject, kCreateRegistered);
        setManagerInTable(kManagerSlotQualityLevels, levels);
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
    void TearDown() override {
        setManagerInTable(kManagerSlotQualityLevels, nullptr);
        stopEntityTestWorld(stopRenderLoop);
        destroyLightList();
        destroyGraphicsDevice();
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
        light->setCullingMask(~(1u << kUnlitLayer));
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
    makeRenderer("unlitLayer", {-1.0f, 0.0f, -10.0f}, casterMaterial, kUnlitLayer);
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
    SpotShadowView view;
    ASSERT_TRUE(setupSpotShadowMatrices(*spot, false, view));
    EXPECT_EQ(collect(*spot, view.planes), (std::vector<std::string>{"aboveViewUnderSpot*", "underSpot"}));
    // Without the cone's planes a spot light culls nothing.
    EXPECT_TRUE(collect(*spot, nullptr).empty());
}

} // namespace vireo
