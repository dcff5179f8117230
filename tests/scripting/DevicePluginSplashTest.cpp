// A device plug-in's splash with its three classes in the loaded script assemblies: nothing while the
// runtime options leave it off; once on, the gate's "holding" answers keep the splash back and only its
// "not holding" ones count down; the plug-in's splash entity carries the two script components and is
// what the scene splash shows in place of the engine's camera, held back while the gate holds.
#include "platform/DevicePluginSplash.h"

#include "platform/SplashScreen.h"
#include "resources/RuntimeOptions.h"
#include "scripting/ScriptComponent.h"
#include "world/components/ComponentRules.h"
#include "world/components/ObjectDestruction.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include "ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

namespace {

ManagedClass* devicePluginTestGate() {
    return getManagedRuntimeApi().findClassInImage(scriptingTestRuntime().testImage, "",
                                                   kDevicePluginGateClassName);
}

void devicePluginTestHold(int32_t answers) {
    ManagedMethod* reset = getManagedRuntimeApi().findMethodInClassByName(devicePluginTestGate(), "Reset", 1);
    ASSERT_NE(reset, nullptr);
    void* arguments[1] = {&answers};
    scriptingTestInvoke(reset, arguments);
}

int32_t devicePluginTestQuestions() {
    ManagedMethod* questions =
        getManagedRuntimeApi().findMethodInClassByName(devicePluginTestGate(), "Questions", 0);
    return scriptingTestUnboxInt(scriptingTestInvoke(questions, nullptr));
}

// The names of the managed classes of the entity's script components, in order.
std::string devicePluginTestScripts(Entity* entity) {
    std::string names;
    for (size_t i = 0; i < entity->getComponentCount(); ++i) {
        Component* component = entity->getComponentAt(i);
        if (component != nullptr && component->getClassId() == ScriptComponent::kClassId) {
            names += managedClassName(static_cast<ScriptComponent*>(component)->scriptClass());
            names += ' ';
        }
    }
    return names;
}

} // namespace

class DevicePluginSplashTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        previousRegistration = registerScriptAssets;
        registerScriptAssets = [] {
            registerScriptAssetClass();
            registerRuntimeOptionsClass();
        };
        ScriptComponentTestWorld::SetUp();
        createComponentRules();
        options = static_cast<RuntimeOptions*>(
            produceObject(RuntimeOptions::kClassId, 0, kMemLabelObject, kCreateRegistered));
        ASSERT_NE(options, nullptr);
        options->reset();
        setManagerInTable(kManagerSlotRuntimeOptions, options);
        resetDevicePluginState();
    }
    void TearDown() override {
        resetDevicePluginState();
        setManagerInTable(kManagerSlotRuntimeOptions, nullptr);
        destroyComponentRules();
        ScriptComponentTestWorld::TearDown();
        registerScriptAssets = previousRegistration;
    }

    EntityTestWorldStep previousRegistration = nullptr;
    RuntimeOptions* options = nullptr;
};

TEST_F(DevicePluginSplashTest, SwitchedOffThePluginIsNeverAskedAndGivesNoSplash) {
    ASSERT_NE(devicePluginTestGate(), nullptr);
    devicePluginTestHold(0);
    options->switch15 = 0;
    EXPECT_FALSE(isDevicePluginEnabled());
    EXPECT_FALSE(isDevicePluginReady());
    EXPECT_FALSE(isDevicePluginSplashDone());
    EXPECT_EQ(createDevicePluginSplash(), nullptr);
    EXPECT_EQ(devicePluginTestQuestions(), 0);
}

TEST_F(DevicePluginSplashTest, HoldingAnswersKeepTheSplashBackAndEachOtherAnswerCountsDown) {
    options->switch15 = 1;
    ASSERT_TRUE(isDevicePluginReady());
    devicePluginTestHold(2);
    for (int32_t check = 0; check < 2 + kDevicePluginSplashChecks - 1; ++check) {
        EXPECT_FALSE(isDevicePluginSplashDone()) << check;
    }
    EXPECT_TRUE(isDevicePluginSplashDone());
    EXPECT_EQ(devicePluginTestQuestions(), 2 + kDevicePluginSplashChecks);
    EXPECT_TRUE(isDevicePluginSplashDone());
    EXPECT_EQ(devicePluginTestQuestions(), 2 + kDevicePluginSplashChecks) << "no more questions once done";
}

TEST_F(DevicePluginSplashTest, TheSceneSplashShowsThePluginsEntityAndWaitsForItsGate) {
    options->switch15 = 1;
    options->switch8 = 0; // the splash shows
    options->switch5 = 1; // as a scene
    devicePluginTestHold(1);
    Entity* made = createDevicePluginSplash();
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getName(), kDevicePluginSplashEntityName);
    EXPECT_EQ(devicePluginTestScripts(made), "SplashView SplashCamera ");
    destroyEntityHierarchy(made);

    createSplashScene();
    Entity* splash = getSplashSceneEntity();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(devicePluginTestScripts(splash), "SplashView SplashCamera ");
    updateSplashScene();
    EXPECT_FALSE(isSplashSceneStarted()) << "the gate holds";
    EXPECT_EQ(devicePluginTestQuestions(), 1);
    destroyEntityHierarchy(splash);
}

} // namespace vireo
