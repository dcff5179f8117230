// GPU compute as scripts use it through the compute bindings, on a device that records its compute calls:
// element buffers filled, read back, clamped to their size, their counters copied only from counter kinds,
// released (later calls raise, a second release does nothing); a program's kernel look-up, constants of
// 4, 16 and 4 x n bytes written into its constant data, a buffer bound by name and a dispatch; refused
// calls with released or missing arguments and on a destroyed program.
#include "scripting/bindings/ComputeBindings.h"
#include "platform/ShellBindingTable.h"

#include "core/objects/ClassRegistry.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/shaders/ComputeProgram.h"
#include "gfx/shaders/GpuElementBuffer.h"
#include "scripting/bindings/BindingFramework.h"
#include "support/ComputeRecordingDevice.h"

#include "scripting/ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo {

namespace {

// The program made in SetUp is produced by class id, so its class has to be registered along with
// the script assets.
void computeBindingsTestRegisterClasses() {
    registerScriptAssetClass();
    registerComputeProgramClass();
}

// Pairs a resource name with the slot a kernel expects it in, such as "weights" with 3.
ComputeBindingEntry computeBindingsEntry(const char* name, int32_t slot) {
    ComputeBindingEntry entry;
    entry.name = NameId(name);
    entry.slot = slot;
    return entry;
}

} // namespace

// Each test starts with one program that has a single kernel, "Blur", and a 32-byte constant
// buffer, on a device whose call list is empty.
class ComputeBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        getGraphicsCaps().reset();
        // The global device slot holds this object and TearDown ends it through
        // destroyGraphicsDevice, so the fixture's pointer is only for reading the recorded calls.
        device = VIREO_NEW(ComputeRecordingDevice, kMemLabelGfxDevice);
        setGraphicsDevice(device);
        registerScriptAssets = computeBindingsTestRegisterClasses;
        ScriptComponentTestWorld::SetUp();
        // The hook is global and is needed only while the base SetUp runs, so it goes back to the
        // plain registration at once.
        registerScriptAssets = registerScriptAssetClass;
        installShellBindingServices();
        registerAllScriptBindings();
        // The capabilities were reset above, so compute support is switched on by hand for the
        // test's device.
        getGraphicsCaps().hasComputeShaders = 1;
        program = static_cast<ComputeProgram*>(
            produceObject(ComputeProgram::kClassId, 0, kMemLabelObject, kCreateRegistered));
        // The layout is scale in bytes 0 to 3, count in 4 to 7 and tint in 16 to 31, which makes
        // 32 bytes with a gap from 8 to 15. The tests read the constants back at these offsets.
        ComputeConstantBufferRecord globals;
        globals.name = NameId("Globals");
        globals.byteSize = 32;
        for (const auto& [name, offset] :
             {std::pair{"scale", 0}, std::pair{"tint", 16}, std::pair{"count", 4}}) {
            ComputeConstantRecord constant;
            constant.name = NameId(name);
            constant.offset = offset;
            globals.constants.push_back(constant);
        }
        program->constantBuffers.push_back(globals);
        ComputeKernelRecord blur;
        blur.name = NameId("Blur");
        blur.constantBufferBindings.push_back(computeBindingsEntry("Globals", 0));
        blur.bufferBindings.push_back(computeBindingsEntry("weights", 3));
        blur.bytecode.push_back('k');
        program->kernels.push_back(blur);
        program->awake(0);
        // Drops whatever the setup itself recorded, so that the tests count only calls made by
        // scripts.
        device->calls.clear();
    }
    void TearDown() override {
        // The world goes before the device, so objects that release device resources on their way
        // out still have a device to release them on.
        ScriptComponentTestWorld::TearDown();
        destroyGraphicsDevice();
        getGraphicsCaps().reset();
    }

    // The probe is found by name and parameter count, so the count has to match the array; a probe
    // without parameters takes null and 0.
    static std::string probe(const char* method, void** arguments, int32_t count) {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("ComputeBindingProbes", method, count), arguments));
    }

    ComputeRecordingDevice* device = nullptr;
    ComputeProgram* program = nullptr;
};

TEST_F(ComputeBindingsTest, ScriptBuffersRoundTripWholeElementsAndRaiseOnceReleased) {
    // Compared before and after rather than with zero, so the test holds whatever number of
    // buffers was already live.
    const int32_t liveBefore = liveElementBufferCount();
    EXPECT_EQ(probe("Buffers", nullptr, 0), "1,2,3,4 5,6,7,8 4 null null none");
    EXPECT_EQ(liveElementBufferCount(), liveBefore);
    // Only the counter kind's counter is copied; six ints are clamped to the buffer's four.
    EXPECT_EQ(device->callsStartingWith("copyCounter"), std::vector<std::string>{"copyCounter(4)"});
    // Four ints of 4 bytes make 16 bytes; an unclamped write of six would be recorded as 24.
    EXPECT_EQ(device->callsStartingWith("writeBuffer"),
              (std::vector<std::string>{"writeBuffer(16)", "writeBuffer(16)"}));
    // A repeated release that reached the device would show up here as a third destroy.
    EXPECT_EQ(device->callsStartingWith("destroyBuffer").size(), 2u);
}

TEST_F(ComputeBindingsTest, AScriptSetsConstantsAndABufferAndDispatchesItsKernel) {
    void* arguments[] = {bindingWrapperResult(program)};
    EXPECT_EQ(probe("Program", arguments, 1), "0 -1 -1 null null null");
    float scale = 0.0f;
    // Constant data is raw bytes, so the values are copied out at the offsets given in SetUp
    // instead of being read through a cast pointer.
    std::memcpy(&scale, program->getConstantData(), 4);
    EXPECT_EQ(scale, 2.5f);
    int32_t count = 0;
    std::memcpy(&count, program->getConstantData() + 4, 4);
    EXPECT_EQ(count, 7);
    float tint[4] = {};
    std::memcpy(tint, program->getConstantData() + 16, 16);
    // The last component lies in bytes 28 to 31, so a write that stopped short of the full 16
    // bytes would be noticed.
    EXPECT_EQ(tint[3], 4.0f);
    const std::vector<std::string> dispatches = device->callsStartingWith("dispatch");
    // The whole list is compared, so an extra dispatch fails the test as surely as a missing one.
    ASSERT_EQ(dispatches, std::vector<std::string>{"dispatch(101,2,1,1)"});
    const std::vector<std::string> bound = device->callsStartingWith("bindResources");
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_NE(bound[0].find("buffers["), std::string::npos);
    // SetUp gave "weights" slot 3, so "0,3" would be that slot with a handle of 0. The real handle
    // is not fixed by the test, which is why only the wrong entry is ruled out.
    EXPECT_EQ(bound[0].find("buffers[0,3]"), std::string::npos) << "the buffer's handle was bound";
    // The constants set one by one reach the device as a single update of the whole 32-byte
    // buffer.
    EXPECT_EQ(device->callsStartingWith("updateConstants"),
              std::vector<std::string>{"updateConstants(1,dirty=1,size=32)[0]"});
}

TEST_F(ComputeBindingsTest, CallsOnADestroyedProgramRaiseTheNullReferenceError) {
    // Fetched before the program is destroyed; afterwards only the wrapper may be used.
    ManagedObject* wrapper = bindingWrapperResult(program);
    destroyObject(program);
    void* arguments[] = {wrapper};
    EXPECT_EQ(probe("DeadProgram", arguments, 1), "null null null");
    // Raising is not enough: the refused call must not have reached the device either.
    EXPECT_TRUE(device->callsStartingWith("dispatch").empty());
}

} // namespace vireo
