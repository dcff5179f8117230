// The image-rendered event of script components through the real managed runtime, with the camera image
// hooks that the bindings' registration installs: a script on an entity with a camera joins the camera's
// image effects when the entity activates, and a camera render runs its start and then its event with
// the source the chain lends and the destination (the back buffer); the event's two image-effect
// attributes reach the camera's entry (a table of scripts); disabling or destroying the component takes
// the entry back and later renders leave the script alone; a script without the event and a script on an
// entity without a camera register nothing; an exception in the event is reported against the component.
#include "scripting/bindings/RenderBindingsTestWorld.h"

#include "gfx/device/GraphicsCaps.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "render/ImageEffectChain.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

namespace {

struct CameraImageEventEntry {
    const ImageEffectEntry* entry;
    bool opaqueList;
};

// The chain's one entry of the component; null entry when there is none.
CameraImageEventEntry cameraImageEventFind(Camera* camera, Component* component) {
    const ImageEffectChain& chain = camera->getRenderContext()->imageEffects;
    CameraImageEventEntry found = {nullptr, false};
    int count = 0;
    for (bool opaque : {true, false}) {
        for (const ImageEffectEntry& entry : opaque ? chain.opaqueEffects : chain.finalEffects) {
            if (entry.object == component) {
                found = {&entry, opaque};
                ++count;
            }
        }
    }
    EXPECT_LE(count, 1) << "the component is registered more than once";
    return found;
}

} // namespace

class CameraImageEventTest : public RenderBindingsTestWorld {
protected:
    void SetUp() override {
        RenderBindingsTestWorld::SetUp();
        // The recording device with render textures of any side, so that the chain lends its targets.
        GraphicsCaps& caps = getGraphicsCaps();
        saved = {caps.hasRenderTextures, caps.hasNonPowerOfTwoTextures, caps.maxRenderTextureSize,
                 caps.nonPowerOfTwoLevel};
        caps.hasRenderTextures = 1;
        caps.hasNonPowerOfTwoTextures = 1;
        caps.maxRenderTextureSize = 4096;
        caps.nonPowerOfTwoLevel = 2;
        scriptingTestInvoke(scriptingTestMethod("ImageEventScript", "Reset", 0), nullptr);
    }
    void TearDown() override {
        GraphicsCaps& caps = getGraphicsCaps();
        caps.hasRenderTextures = saved.renderTextures;
        caps.hasNonPowerOfTwoTextures = saved.nonPowerOfTwo;
        caps.maxRenderTextureSize = saved.maxSize;
        caps.nonPowerOfTwoLevel = saved.nonPowerOfTwoLevel;
        RenderBindingsTestWorld::TearDown();
    }

    // An inactive entity with a camera (made before the script, as a loaded one would be), or without.
    Entity* makeScriptEntity(bool withCamera) {
        Entity* entity = makeEntity(false);
        made.push_back(entity->getInstanceId());
        if (withCamera) {
            camera =
                static_cast<Camera*>(produceObject(Camera::kClassId, 0, kMemLabelObject, kCreateRegistered));
            camera->reset();
            entity->attachComponent(camera);
        }
        return entity;
    }

    // The script joins the entity, which then activates: the component reaches its managers through the
    // activation of its entity.
    ScriptComponent* addActiveScript(Entity* entity, const char* className) {
        ScriptComponent* component = addScript(entity, className);
        entity->activate();
        return component;
    }

    void renderCamera() { camera->render(kCameraRenderActivateTarget, nullptr, nullptr); }

    static std::string imageLog() {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("ImageEventScript", "Log", 0), nullptr));
    }

    Camera* camera = nullptr;
    struct {
        uint8_t renderTextures;
        uint8_t nonPowerOfTwo;
        int32_t maxSize;
        int32_t nonPowerOfTwoLevel;
    } saved = {};
};

TEST_F(CameraImageEventTest, ARenderRunsStartThenTheEventWithTheChainsSourceAndTheBackBuffer) {
    Entity* entity = makeScriptEntity(true);
    ScriptComponent* script = addActiveScript(entity, "ImageEventScript");
    const CameraImageEventEntry found = cameraImageEventFind(camera, script);
    ASSERT_NE(found.entry, nullptr);
    EXPECT_FALSE(found.opaqueList);

    renderCamera();
    const std::string log = imageLog();
    // Start had not run yet (its delayed call comes in the next frame): the event runs it first.
    ASSERT_EQ(log.rfind("plain.start;plain:", 0), 0u) << log;
    const size_t arrow = log.find('>');
    ASSERT_NE(arrow, std::string::npos) << log;
    const int32_t sourceId = std::stoi(log.substr(18, arrow - 18));
    // The source is the chain's scene target, lent from the pool for the render and given back after it;
    // the last effect writes the back buffer.
    EXPECT_NE(sourceId, 0) << log;
    Object* source = ObjectReference::resolve(sourceId);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(isDerivedFrom(source->getClassIdBits(), RenderTargetTexture::kClassId));
    EXPECT_EQ(log.substr(arrow), ">0;");
    EXPECT_EQ(getRenderTargetPool()->getUsedCount(), 0);

    // A second render runs the event again, not start.
    renderCamera();
    EXPECT_EQ(imageLog(), log + "plain:" + std::to_string(sourceId) + ">0;");
}

TEST_F(CameraImageEventTest, TheEventsImageEffectAttributesReachTheCamerasEntry) {
    struct Case {
        const char* className;
        bool producesLowRange;
        bool opaqueStage;
    };
    const Case cases[] = {
        {"ImageEventScript", false, false},
        {"LowRangeImageEventScript", true, false},
        {"OpaqueImageEventScript", false, true},
        {"BothImageEventScript", true, true},
    };
    for (const Case& c : cases) {
        Entity* entity = makeScriptEntity(true);
        ScriptComponent* script = addActiveScript(entity, c.className);
        const CameraImageEventEntry found = cameraImageEventFind(camera, script);
        ASSERT_NE(found.entry, nullptr) << c.className;
        EXPECT_EQ(found.entry->producesLowRange, c.producesLowRange) << c.className;
        EXPECT_EQ(found.entry->opaqueStage, c.opaqueStage) << c.className;
        EXPECT_EQ(found.opaqueList, c.opaqueStage) << c.className;
    }
}

TEST_F(CameraImageEventTest, DisablingOrDestroyingTheComponentTakesItsEntryBack) {
    Entity* entity = makeScriptEntity(true);
    ScriptComponent* script = addActiveScript(entity, "ImageEventScript");
    ASSERT_NE(cameraImageEventFind(camera, script).entry, nullptr);

    script->setEnabled(false);
    EXPECT_EQ(cameraImageEventFind(camera, script).entry, nullptr);
    renderCamera();
    EXPECT_EQ(imageLog(), "");
    // Enabled again it joins once.
    script->setEnabled(true);
    EXPECT_NE(cameraImageEventFind(camera, script).entry, nullptr);

    destroyObjectImmediately(script, false);
    EXPECT_TRUE(camera->getRenderContext()->imageEffects.isEmpty());
    renderCamera();
    EXPECT_EQ(imageLog().find("plain:"), std::string::npos) << imageLog();
}

TEST_F(CameraImageEventTest, AScriptWithoutTheEventOrWithoutACameraRegistersNothing) {
    Entity* withCamera = makeScriptEntity(true);
    addActiveScript(withCamera, "LifecycleScript");
    EXPECT_TRUE(camera->getRenderContext()->imageEffects.isEmpty());
    renderCamera();

    // A camera on another entity is not the script's camera.
    Entity* withoutCamera = makeScriptEntity(false);
    addActiveScript(withoutCamera, "ImageEventScript");
    EXPECT_TRUE(camera->getRenderContext()->imageEffects.isEmpty());
    renderCamera();
    EXPECT_EQ(imageLog(), "");
}

TEST_F(CameraImageEventTest, AnExceptionInTheEventIsReportedAgainstTheComponent) {
    Entity* entity = makeScriptEntity(true);
    ScriptComponent* script = addActiveScript(entity, "ThrowingImageEventScript");
    ScriptingTestReportCapture capture;
    renderCamera();
    EXPECT_NE(imageLog().find("throwing:"), std::string::npos) << imageLog();
    bool reported = false;
    for (const ScriptingTestReport& report : capture.reports()) {
        if (report.text.find("thrown in the image event") != std::string::npos) {
            reported = true;
            EXPECT_EQ(report.instanceId, script->getInstanceId());
        }
    }
    EXPECT_TRUE(reported);
    // The render finished: every temporary went back.
    EXPECT_EQ(getRenderTargetPool()->getUsedCount(), 0);
}

} // namespace vireo
