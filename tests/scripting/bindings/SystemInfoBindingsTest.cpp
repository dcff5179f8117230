// The machine and graphics-device queries as scripts reach them through the registered bindings: the
// processor count and memory, the capability record's ids, level, sizes and switches (the render-target
// queries follow the render-target switch), the render texture formats (20 answers, 21 and -1 raise), the
// identity texts, the known-device table's -1, the memory totals, the three reports of unavailable
// operations and the call that always raises, the object list that includes hidden objects, and the
// script component made for a script object that was made with 'new'.
#include "scripting/bindings/SystemInfoBindings.h"
#include "platform/ShellBindingTable.h"

#include "core/objects/InstanceIdMap.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "platform/SystemInformation.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptQueries.h"
#include "scripting/bindings/BindingFramework.h"
#include "system/VideoMemory.h"

#include "../ScriptComponentTestWorld.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

class SystemInfoBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        ScriptComponentTestWorld::SetUp();
        installShellBindingServices();
        registerAllScriptBindings();
        getGraphicsCaps().reset();
    }

    void TearDown() override {
        getGraphicsCaps().reset();
        ScriptComponentTestWorld::TearDown();
    }

    static std::string call(const char* method) {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("SystemInfoBindingProbe", method, 0), nullptr));
    }

    static std::string format(int32_t value) {
        void* arguments[1] = {&value};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("SystemInfoBindingProbe", "Format", 1), arguments));
    }
};

TEST_F(SystemInfoBindingsTest, ScriptsReadTheMachineAndTheCapabilityRecord) {
    GraphicsCaps& caps = getGraphicsCaps();
    caps.vendorId = 0x10DE;
    caps.deviceId = 0x1234;
    caps.shaderLevel = 30;
    caps.maxTextureSize = 8192;
    caps.maxColorSurfaces = 4;
    caps.hasVolumeTextures = 1;
    caps.hasComputeShaders = 0;
    caps.hasInstancing = 1;
    caps.hasTiledTextures = 1;
    caps.hasNonPowerOfTwoTextures = 1;
    caps.nonPowerOfTwoLevel = 1;
    const std::string machine =
        std::to_string(getProcessorCount()) + " " + std::to_string(getPhysicalMemoryMB());
    // Without a device no render texture format is supported, so shadows are off.
    const bool targets = areRenderTargetsAvailable();
    const std::string t = targets ? "1" : "0";
    const std::string multisampled = getRenderTargetCaps().hasMultisampledTargets != 0 ? "1" : "0";
    EXPECT_EQ(call("Read"), machine + " | 4318 4660 30 -1 8192 | 0" + t + t + "1011 | " +
                                (targets ? "4" : "0") + " " + multisampled + " 1 | 0 3");
    caps.hasNonPowerOfTwoTextures = 0;
    EXPECT_EQ(call("Read").substr(machine.size()), " | 4318 4660 30 -1 8192 | 0" + t + "01011 | " +
                                                       (targets ? "4" : "0") + " " + multisampled +
                                                       " 0 | 0 3");

    EXPECT_EQ(call("Texts"), std::string(getDeviceUniqueIdentifier().c_str()) + "|" +
                                 getComputerName().c_str() + "|" + getDeviceModel().c_str() + "|" +
                                 std::to_string(getVideoMemoryMB(0, nullptr)));
}

TEST_F(SystemInfoBindingsTest, RenderTextureFormatsOutsideTheTableRaise) {
    EXPECT_EQ(format(20), "0") << "no device supports it";
    EXPECT_EQ(format(0), "0");
    EXPECT_EQ(format(21), "raised");
    EXPECT_EQ(format(-1), "raised");
    EXPECT_EQ(lookupKnownGpuValue(0x10DE, 0x1234), -1);
    EXPECT_EQ(lookupKnownGpuValue(0x9999, 1), -1);
}

TEST_F(SystemInfoBindingsTest, UtilitiesReportTotalsAndTheirUnavailabilityAndOneAlwaysRaises) {
    ReportCapture reports;
    EXPECT_EQ(call("Utilities"), std::string("memory ") + kAlwaysRaisedText);
    for (const char* text : kUnavailableOperationTexts) {
        EXPECT_TRUE(reports.contains(text)) << text;
    }
}

TEST_F(SystemInfoBindingsTest, TheObjectListIncludesHiddenObjects) {
    makeEntity(true);
    Entity* hidden = makeEntity(true);
    hidden->storeInheritedFlags(kObjectHiddenFromFindFlag >> kObjectInheritedFlagsShift);
    EXPECT_EQ(scriptingTestUnboxInt(scriptingTestInvoke(
                  scriptingTestMethod("SystemInfoBindingProbe", "CountAllEntities", 0), nullptr)),
              2);
}

TEST_F(SystemInfoBindingsTest, AScriptObjectMadeWithNewGetsOneScriptComponentOfItsOwn) {
    const int32_t before = countObjectsOfClass(*getInstanceIdMap(), ScriptComponent::kClassId);
    EXPECT_EQ(scriptingTestText(scriptingTestInvoke(
                  scriptingTestMethod("SystemInfoBindingProbe", "BindDataObject", 0), nullptr)),
              "1 1 1 1");
    EXPECT_EQ(countObjectsOfClass(*getInstanceIdMap(), ScriptComponent::kClassId), before + 1);
}

} // namespace vireo
