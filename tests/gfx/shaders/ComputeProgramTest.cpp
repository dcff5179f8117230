// Compute programs and element buffers on a device that records its compute calls: the device side that
// awake builds (programs, constant buffers, binding tables), constants written by name into every buffer
// that holds them and uploaded only while dirty, textures and buffers bound by resource name, dispatches
// with and without device compute, a second awake, the stored form in both byte orders, through the
// converting reader and cut short, and the element buffers' byte counts, counter copies and release.
#include "gfx/shaders/ComputeProgram.h"
#include "gfx/shaders/GpuElementBuffer.h"

#include "core/objects/ClassRegistry.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "resources/SettingsTestSupport.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TypeTree.h"
#include "support/ComputeRecordingDevice.h"
#include "support/EntityTestWorld.h"
#include "support/ObjectStreams.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo {

namespace {

ComputeBindingEntry computeEntry(const char* name, int32_t slot) {
    ComputeBindingEntry entry;
    entry.name = NameId(name);
    entry.slot = slot;
    return entry;
}

ComputeConstantRecord computeConstant(const char* name, int32_t offset) {
    ComputeConstantRecord constant;
    constant.name = NameId(name);
    constant.offset = offset;
    return constant;
}

// Copies the text without its terminating zero, so the bytecode size is the text length and a
// reader has to build its string from pointer and size.
void computeAddBytecode(ComputeKernelRecord& kernel, const char* text) {
    kernel.bytecode.resize(std::strlen(text));
    std::memcpy(kernel.bytecode.data(), text, std::strlen(text));
}

// Two constant buffers ("Globals" 32 bytes, "Extra" 16 bytes; "scale" lives in both) and two kernels:
// "Blur" uses both buffers and a texture, a sampler, a buffer and a read-write resource; "Count" uses only
// "Extra" and names a constant buffer the program does not have.
void computeFillSample(ComputeProgram& program) {
    ComputeConstantBufferRecord globals;
    globals.name = NameId("Globals");
    globals.byteSize = 32;
    // "scale" sits at offset 0 here and at 12 in "Extra". The buffers lie back to back in the
    // program's constant block, so the second copy is found at 32 + 12 = 44.
    globals.constants.push_back(computeConstant("scale", 0));
    globals.constants.push_back(computeConstant("tint", 16));
    ComputeConstantBufferRecord extra;
    extra.name = NameId("Extra");
    extra.byteSize = 16;
    extra.constants.push_back(computeConstant("scale", 12));
    extra.constants.push_back(computeConstant("wide", 4));
    program.constantBuffers.push_back(globals);
    program.constantBuffers.push_back(extra);

    ComputeKernelRecord blur;
    blur.name = NameId("Blur");
    // "Extra" is listed before "Globals", the reverse of the program's buffer order, so a slot
    // table filled by list position instead of by buffer index would show up in the awake test.
    blur.constantBufferBindings.push_back(computeEntry("Extra", 3));
    blur.constantBufferBindings.push_back(computeEntry("Globals", 1));
    blur.textureBindings.push_back(computeEntry("source", 5));
    blur.textureBindings.push_back(computeEntry("target", 6));
    blur.samplerBindings.push_back(ComputeSamplerEntry{2, 7});
    blur.bufferBindings.push_back(computeEntry("weights", 4));
    // "target" is also a texture binding at slot 6. One name in both lists is what lets a single
    // texture bind fill two tables.
    blur.readWriteBindings.push_back(computeEntry("target", 9));
    computeAddBytecode(blur, "blur-code");
    ComputeKernelRecord count;
    count.name = NameId("Count");
    count.constantBufferBindings.push_back(computeEntry("Missing", 8));
    count.constantBufferBindings.push_back(computeEntry("Extra", 0));
    computeAddBytecode(count, "count-code");
    program.kernels.push_back(blur);
    program.kernels.push_back(count);
}

void computeRegisterClasses() {
    registerComputeProgramClass();
}

} // namespace

// Each test runs on a fresh recording device inside an entity world. Tests edit a program's
// records, call awake themselves and then compare device->calls, which they clear first when the
// calls made by awake are not of interest.
class ComputeProgramTest : public testing::Test {
protected:
    void SetUp() override {
        getGraphicsCaps().reset();
        device = VIREO_NEW(ComputeRecordingDevice, kMemLabelGfxDevice);
        setGraphicsDevice(device);
        startEntityTestWorld(computeRegisterClasses, nullptr);
        // Set last, so that neither the caps reset nor the world's start can overwrite it; without
        // it runKernel only reports that compute is unsupported.
        getGraphicsCaps().hasComputeShaders = 1;
    }
    void TearDown() override {
        // Programs hold handles made by the device, so they are destroyed while the world and the
        // device still exist.
        for (ComputeProgram* program : programs) {
            destroyObject(program);
        }
        stopEntityTestWorld(nullptr);
        destroyGraphicsDevice();
        getGraphicsCaps().reset();
    }

    // Returns a registered program that has not been awakened, so a test can still change its
    // records. The list stores pointers, so the reference stays valid when further programs are
    // added, until TearDown destroys them all.
    ComputeProgram& newProgram(bool sample = true) {
        auto* program = VIREO_NEW(ComputeProgram, kMemLabelObject, kMemLabelObject, kCreateRegistered);
        registerObjectInstance(program);
        if (sample) {
            computeFillSample(*program);
        }
        programs.push_back(program);
        return *program;
    }

    // Handed to setGraphicsDevice in SetUp and ended by destroyGraphicsDevice; the fixture does
    // not delete it, and the pointer must not be used after that.
    ComputeRecordingDevice* device = nullptr;
    std::vector<ComputeProgram*> programs;
};

TEST_F(ComputeProgramTest, AwakeCreatesOneDeviceProgramPerKernelAndTheConstantBuffersWithTheirSizes) {
    ComputeProgram& program = newProgram();
    program.awake(0);
    // Each kernel gets its own createProgram call, while a single call creates both constant
    // buffers, with their sizes in record order.
    EXPECT_EQ(device->calls,
              (std::vector<std::string>{"createProgram(blur-code)", "createProgram(count-code)",
                                        "createConstantBuffers[32,16]"}));
    ASSERT_EQ(program.getKernelCount(), 2);
    const ComputeKernelBindings& blur = *program.getKernelBindings(0);
    EXPECT_EQ(blur.program, 101u);
    // The table is indexed by the program's constant buffers, not by the kernel's list: index 0 is
    // "Globals" at slot 1, index 1 is "Extra" at slot 3, and -1 marks an entry this kernel does
    // not use.
    EXPECT_EQ(blur.constantBufferSlots[0], 1);
    EXPECT_EQ(blur.constantBufferSlots[1], 3);
    EXPECT_EQ(blur.constantBufferSlots[2], -1);
    EXPECT_EQ(blur.textureSlots[0], 5);
    EXPECT_EQ(blur.textureSlots[1], 6);
    // A sampler pair is packed into one integer, the first value above bit 16 and the second
    // below: 2 * 65536 + 7 = 131079, the number that shows up again in the bindResources text.
    EXPECT_EQ(blur.samplers[0], 2 << 16 | 7);
    EXPECT_EQ(blur.bufferSlots[0], 4);
    EXPECT_EQ(blur.readWriteSlots[0], 9u);
    EXPECT_EQ(blur.textureIds[0], 0);
    // The unknown constant-buffer name of "Count" is passed over; its slot for "Extra" is 0.
    const ComputeKernelBindings& count = *program.getKernelBindings(1);
    EXPECT_EQ(count.constantBufferSlots[0], -1);
    EXPECT_EQ(count.constantBufferSlots[1], 0);
    // The block is the sum of the buffer sizes, 32 + 16 = 48.
    EXPECT_EQ(program.getConstantDataSize(), 48);
    EXPECT_EQ(program.getConstantBufferHandle(0), 201u);
    EXPECT_EQ(program.getConstantBufferHandle(1), 202u);
    EXPECT_EQ(program.kernelIndexForName(NameId("Count")), 1);
    EXPECT_EQ(program.kernelIndexForName(NameId("Blur")), 0);
    EXPECT_EQ(program.kernelIndexForName(NameId("Sharpen")), -1);
}

TEST_F(ComputeProgramTest, AProgramWithoutConstantBuffersHasAnEmptyBlockAndCallsTheDeviceWithCountZero) {
    ComputeProgram& program = newProgram(false);
    ComputeKernelRecord kernel;
    kernel.name = NameId("Only");
    // The program has no "Globals" buffer, so this entry matches nothing and the dispatch below
    // lists no constant-buffer slots.
    kernel.constantBufferBindings.push_back(computeEntry("Globals", 2));
    computeAddBytecode(kernel, "only");
    program.kernels.push_back(kernel);
    program.awake(0);
    EXPECT_EQ(program.getConstantDataSize(), 0);
    // The pointer is not null even at size 0, so code that wants to know whether there are
    // constants must look at the size.
    EXPECT_NE(program.getConstantData(), nullptr);
    float value = 1.0f;
    program.writeConstant(NameId("scale"), 4, &value);
    EXPECT_EQ(program.getDirtyConstantBuffers(), 0u);
    device->calls.clear();
    program.runKernel(0, 1, 1, 1);
    EXPECT_EQ(device->calls,
              (std::vector<std::string>{"updateConstants(0,dirty=0,size=0)[]",
                                        "bindResources(textures[],samplers[],buffers[],readWrite[])",
                                        "dispatch(101,1,1,1)"}));
    // A program without kernels answers -1 for every name.
    ComputeProgram& empty = newProgram(false);
    empty.awake(0);
    EXPECT_EQ(empty.kernelIndexForName(NameId("Only")), -1);
}

TEST_F(ComputeProgramTest, AConstantInTwoBuffersMarksBothAndADispatchClearsOnlyTheBuffersItsKernelUses) {
    ComputeProgram& program = newProgram();
    program.awake(0);
    const float scale = 2.5f;
    program.writeConstant(NameId("scale"), 4, &scale);
    // The mask has one bit per constant buffer: bit 0 for "Globals" and bit 1 for "Extra", so a
    // name found in both gives 1 | 2 = 3.
    EXPECT_EQ(program.getDirtyConstantBuffers(), 3u);
    float stored = 0.0f;
    std::memcpy(&stored, program.getConstantData() + 0, 4);
    EXPECT_EQ(stored, 2.5f);
    std::memcpy(&stored, program.getConstantData() + 32 + 12, 4);
    EXPECT_EQ(stored, 2.5f);

    device->calls.clear();
    program.runKernel(1, 4, 2, 1);
    // The device gets the whole mask, 3, together with the kernel's slots. "Count" has -1 for
    // "Globals", so only "Extra" is uploaded and only its bit is cleared: 3 becomes 1, and
    // "Globals" stays dirty until a kernel that uses it runs.
    EXPECT_EQ(device->calls.front(), "updateConstants(2,dirty=3,size=48)[-1,0]");
    EXPECT_EQ(device->calls.back(), "dispatch(102,4,2,1)");
    EXPECT_EQ(program.getDirtyConstantBuffers(), 1u);
    // The device received the second buffer's 16 bytes, the scale at offset 12.
    ASSERT_EQ(device->constantContents[202].size(), 16u);
    std::memcpy(&stored, device->constantContents[202].data() + 12, 4);
    EXPECT_EQ(stored, 2.5f);
    // No contents were ever recorded for handle 201, which shows that "Globals" was skipped and
    // not merely left marked.
    EXPECT_EQ(device->constantContents.count(201), 0u);

    program.runKernel(0, 1, 1, 1);
    EXPECT_EQ(program.getDirtyConstantBuffers(), 0u);
    // Nothing is dirty any more: the next dispatch uploads nothing but binds the same buffers.
    device->calls.clear();
    program.runKernel(0, 1, 1, 1);
    EXPECT_EQ(device->calls.front(), "updateConstants(2,dirty=0,size=48)[1,3]");
}

TEST_F(ComputeProgramTest, AConstantThatDoesNotFitItsBufferStopsTheWriteBeforeAnyByteOfIt) {
    const struct {
        const char* name;
        int32_t offset;
        uint32_t bytes;
        uint32_t dirty;
    } cases[] = {
        {"fits exactly", 16, 16, 1u},
        {"one byte past the end", 17, 16, 0u},
        {"offset at the size", 32, 4, 0u},
        {"negative offset", -4, 4, 0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComputeProgram& program = newProgram();
        program.constantBuffers[0].constants[1].offset = c.offset;
        program.awake(0);
        const uint8_t values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        program.writeConstant(NameId("tint"), c.bytes, values);
        EXPECT_EQ(program.getDirtyConstantBuffers(), c.dirty);
        // Awake leaves the block zeroed, so the nonzero values can only be found at offset 16 if
        // the write went through.
        const bool written = std::memcmp(program.getConstantData() + 16, values, 16) == 0;
        EXPECT_EQ(written, c.dirty != 0);
    }
    // A match that does not fit ends the search: the second buffer's "scale" is not written either.
    ComputeProgram& program = newProgram();
    // 30 + 4 = 34 passes the end of "Globals". The copy in "Extra" would fit, 12 + 4 = 16, but the
    // search has already ended at the first match.
    program.constantBuffers[0].constants[0].offset = 30;
    program.awake(0);
    const float scale = 7.0f;
    program.writeConstant(NameId("scale"), 4, &scale);
    EXPECT_EQ(program.getDirtyConstantBuffers(), 0u);
    // An unknown name changes nothing.
    program.writeConstant(NameId("absent"), 4, &scale);
    EXPECT_EQ(program.getDirtyConstantBuffers(), 0u);
}

TEST_F(ComputeProgramTest, ATextureOnANameThatIsBothKindsBindsBothAndALaterBufferTakesTheReadWriteEntry) {
    ComputeProgram& program = newProgram();
    program.awake(0);
    program.bindKernelTexture(0, NameId("target"), 77);
    const ComputeKernelBindings& blur = *program.getKernelBindings(0);
    EXPECT_EQ(blur.textureIds[1], 77);
    EXPECT_EQ(blur.readWriteTextures[0], 77);
    // The extra bit on the slot says that the read-write entry currently holds a texture. Binding
    // a buffer clears the bit but leaves the old texture id 77 in place, so the bit, not a nonzero
    // id, decides which of the two counts.
    EXPECT_EQ(blur.readWriteSlots[0], 9u | kComputeReadWriteTextureBit);
    program.bindKernelBuffer(0, NameId("target"), 55);
    EXPECT_EQ(blur.readWriteBuffers[0], 55);
    EXPECT_EQ(blur.readWriteSlots[0], 9u);
    EXPECT_EQ(blur.readWriteTextures[0], 77);
    program.bindKernelBuffer(0, NameId("weights"), 56);
    program.bindKernelTexture(0, NameId("source"), 78);
    device->calls.clear();
    program.runKernel(0, 1, 1, 1);
    // Textures and buffers are listed as id and slot: 78 at 5, 77 at 6, and 56 at 4. The
    // read-write entry gives buffer 55, the leftover texture 77 and slot 9 without the texture
    // bit.
    EXPECT_EQ(device->calls[1],
              "bindResources(textures[78,5,77,6],samplers[131079],buffers[56,4],readWrite[55,77,9])");
    // Out-of-range kernels and unknown names leave every table as it was.
    const ComputeKernelBindings before = blur;
    // -1 is what kernelIndexForName returns for an unknown name, and 2 is the first index past the
    // two kernels.
    for (int32_t kernel : {-1, 2, 100}) {
        program.bindKernelTexture(kernel, NameId("target"), 1);
        program.bindKernelBuffer(kernel, NameId("target"), 1);
    }
    program.bindKernelTexture(0, NameId("nothing"), 1);
    program.bindKernelBuffer(0, NameId("nothing"), 1);
    // Comparing the bytes covers all tables at once, and relies on the bindings being plain data
    // whose copy repeats those bytes.
    EXPECT_EQ(std::memcmp(&before, &blur, sizeof(before)), 0);
}

TEST_F(ComputeProgramTest, ADispatchWithoutDeviceComputeIsReportedAndAnUnknownKernelIsIgnored) {
    ComputeProgram& program = newProgram();
    program.awake(0);
    device->calls.clear();
    {
        ReportCapture reports;
        // The lookup gives -1, which runKernel passes over without a report, so a caller may feed
        // it the result of a failed lookup directly.
        program.runKernel(program.kernelIndexForName(NameId("Sharpen")), 1, 1, 1);
        program.runKernel(2, 1, 1, 1);
        EXPECT_EQ(reports.count(), 0u);
        EXPECT_TRUE(device->calls.empty());
    }
    // Switched off only after awake and with the valid kernel 0, so the missing device support is
    // the only reason left for the dispatch to stop.
    getGraphicsCaps().hasComputeShaders = 0;
    ReportCapture reports;
    program.runKernel(0, 1, 1, 1);
    EXPECT_TRUE(reports.contains(kComputeUnsupportedText));
    EXPECT_TRUE(device->calls.empty());
}

TEST_F(ComputeProgramTest, ASecondAwakeDestroysAndRecreatesTheDeviceSideAndForgetsTheBindings) {
    ComputeProgram& program = newProgram();
    program.awake(0);
    program.bindKernelTexture(0, NameId("source"), 9);
    const float scale = 1.0f;
    program.writeConstant(NameId("scale"), 4, &scale);
    device->calls.clear();
    program.awake(0);
    // Everything old is destroyed before anything new is created, and the order of both halves is
    // programs first, then constant buffers.
    EXPECT_EQ(device->calls,
              (std::vector<std::string>{"destroyProgram(101)", "destroyProgram(102)",
                                        "destroyConstantBuffers[201,202]", "createProgram(blur-code)",
                                        "createProgram(count-code)", "createConstantBuffers[32,16]"}));
    EXPECT_EQ(program.getKernelBindings(0)->textureIds[0], 0);
    // The pending write of 1.0 is dropped along with its dirty bit: the new block starts at zero,
    // so constants and bindings have to be set again after every awake.
    EXPECT_EQ(program.getDirtyConstantBuffers(), 0u);
    float stored = -1.0f;
    std::memcpy(&stored, program.getConstantData(), 4);
    EXPECT_EQ(stored, 0.0f);
}

TEST_F(ComputeProgramTest, RecordsNeedingMoreThanTheTablesHoldAreRefusedWithAReport) {
    ComputeProgram& lists = newProgram();
    // Together with the sample's own "weights" entry this makes 17 buffer bindings in "Blur".
    // "Count" is within the limits, yet the expected kernel count is 0, because one kernel over
    // the limit refuses the whole program.
    for (int i = 0; i < 16; ++i) {
        lists.kernels[0].bufferBindings.push_back(computeEntry("more", i));
    }
    ComputeProgram& buffers = newProgram(false);
    buffers.constantBuffers.resize(17);
    // A stored size this large would have the constant block take gigabytes.
    ComputeProgram& huge = newProgram();
    // Added to the 32 bytes of "Globals", this size also no longer fits a signed 32-bit total, so
    // a sum kept in that type could not be trusted to catch it.
    huge.constantBuffers[1].byteSize = 0x7FFFFFFF;
    for (ComputeProgram* program : {&lists, &buffers, &huge}) {
        ReportCapture reports;
        program->awake(0);
        EXPECT_TRUE(reports.contains(kComputeTooManyBindingsText));
        EXPECT_EQ(program->getKernelCount(), 0);
        // A refused program has no kernels, so index 0 is out of range and the dispatch must
        // simply return.
        program->runKernel(0, 1, 1, 1);
    }
}

namespace {

// Shared by both readers and both byte orders. A failing ASSERT leaves only this helper, and the
// calling test carries on after it.
void computeExpectSampleRecords(const ComputeProgram& read) {
    EXPECT_STREQ(read.getName(), "blur");
    ASSERT_EQ(read.kernels.size(), 2u);
    const ComputeKernelRecord& blur = read.kernels[0];
    EXPECT_STREQ(blur.name.getText(), "Blur");
    ASSERT_EQ(blur.constantBufferBindings.size(), 2u);
    EXPECT_STREQ(blur.constantBufferBindings[1].name.getText(), "Globals");
    EXPECT_EQ(blur.constantBufferBindings[1].slot, 1);
    ASSERT_EQ(blur.textureBindings.size(), 2u);
    EXPECT_STREQ(blur.textureBindings[1].name.getText(), "target");
    ASSERT_EQ(blur.samplerBindings.size(), 1u);
    EXPECT_EQ(blur.samplerBindings[0].first, 2);
    EXPECT_EQ(blur.samplerBindings[0].second, 7);
    ASSERT_EQ(blur.bufferBindings.size(), 1u);
    ASSERT_EQ(blur.readWriteBindings.size(), 1u);
    EXPECT_EQ(blur.readWriteBindings[0].slot, 9);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.kernels[1].bytecode.data()),
                          read.kernels[1].bytecode.size()),
              "count-code");
    ASSERT_EQ(read.constantBuffers.size(), 2u);
    EXPECT_EQ(read.constantBuffers[0].byteSize, 32);
    ASSERT_EQ(read.constantBuffers[1].constants.size(), 2u);
    const ComputeConstantRecord& scale = read.constantBuffers[1].constants[0];
    EXPECT_STREQ(scale.name.getText(), "scale");
    EXPECT_EQ(scale.offset, 12);
    // The test sets these two stored fields to 3 and 4 before writing, so a reader that skips or
    // misplaces them is noticed although the device side does not show them.
    EXPECT_EQ(scale.storedValue, 3);
    EXPECT_EQ(scale.storedExtra[2], 4);
}

} // namespace

TEST_F(ComputeProgramTest, TheStoredFormRoundTripsInBothByteOrdersAndThroughTheConvertingReader) {
    ComputeProgram& original = newProgram();
    original.setName("blur");
    original.constantBuffers[1].constants[0].storedValue = 3;
    original.constantBuffers[1].constants[0].storedExtra[2] = 4;
    // The names, counts and bytecode written here are the reference for all four reads below:
    // streamed and converted, each in native and swapped order.
    const SettingsTestBytes native = settingsTestWrite(original);
    TypeTree tree;
    settingsTestBuildTree(original, tree, static_cast<uint32_t>(sizeof(ComputeProgram)));
    EXPECT_NE(findTypeTreeNodeByPath(tree, "kernels.array.item.bytecode"), nullptr);
    EXPECT_NE(findTypeTreeNodeByPath(tree, "constantBuffers.array.item.constants.array.item.offset"),
              nullptr);
    // The swap follows the type tree, so the tree and the stream must agree field by field.
    const SettingsTestBytes swapped = settingsTestSwapped(tree, native);
    // Clears what was counted earlier, so the zero expected at the end speaks for the reads in the
    // loop alone.
    settingsTestResetReports();
    for (const bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "native");
        ComputeProgram& streamed = newProgram(false);
        // The reader must use up exactly the bytes the writer made. Swapping changes the order
        // within values but not the length, so one size serves both passes.
        EXPECT_EQ(settingsTestRead(streamed, swap ? swapped : native, swap), native.size());
        computeExpectSampleRecords(streamed);
        ComputeProgram& converted = newProgram(false);
        settingsTestConvertingRead(converted, tree, swap ? swapped : native, swap);
        computeExpectSampleRecords(converted);
        // The read records build the same device side as the originals.
        converted.awake(0);
        // Slot 3 at index 1 needs the binding name "Extra" and the program's buffer names to match
        // again after the read.
        EXPECT_EQ(converted.getKernelBindings(0)->constantBufferSlots[1], 3);
    }
    EXPECT_EQ(settingsTestReports(), 0);
}

TEST_F(ComputeProgramTest, AStoredProgramCutShortIsReportedWithoutAllocatingItsCounts) {
    ComputeProgram& original = newProgram();
    DynamicArray<uint8_t> bytes = writeObjectStream(original, 0);
    const size_t fullSize = bytes.size();
    // The lengths stop at different depths: 12 ends right after the four bytes at offset 8 that
    // are overwritten with a count further down, and fullSize - 4 loses only the tail.
    for (size_t keep : {size_t{6}, size_t{12}, fullSize / 3, fullSize / 2, fullSize - 4}) {
        SCOPED_TRACE(keep);
        DynamicArray<uint8_t> cut;
        cut.resize(keep);
        std::memcpy(cut.data(), bytes.data(), keep);
        ComputeProgram& read = newProgram(false);
        ReportCapture reports;
        readObjectStream(read, cut);
        EXPECT_GE(reports.count(), 1u);
        // Awake has to cope with whatever records a cut read left behind, including lists that are
        // empty or only partly filled.
        read.awake(0);
    }
    // A count far beyond the bytes present reads as an empty list.
    DynamicArray<uint8_t> huge = bytes;
    const uint32_t count = 0x10000000u;
    // Claims 0x10000000, or 268435456, elements in a stream that holds two kernels. The count is
    // copied in native order because the stream was written that way.
    std::memcpy(huge.data() + 8, &count, 4);
    ComputeProgram& read = newProgram(false);
    ReportCapture reports;
    readObjectStream(read, huge);
    EXPECT_GE(reports.count(), 1u);
    EXPECT_LE(read.kernels.size(), 2u);
}

// ---- element buffers ----

class GpuElementBufferTest : public ComputeProgramTest {};

TEST_F(GpuElementBufferTest, TransfersMoveWholeElementsAndNeverMoreThanTheBuffer) {
    const struct {
        uint32_t count;
        uint32_t stride;
        uint32_t requested;
        // The moved size is the smaller of the request and count * stride, rounded down to the
        // stride: for 3 x 4 and a request of 10 that is 10 / 4 = 2 elements, or 8 bytes. Stride 0
        // has to be handled before such a division.
        uint32_t moved;
    } cases[] = {
        {4, 4, 100, 16}, // more than the buffer holds
        {3, 4, 10, 8},   // rounded down to whole elements
        {8, 4, 16, 16},  // exactly some elements
        {4, 0, 32, 0},   // stride 0 moves nothing, but the device is still called
        {2, 16, 15, 0},  // less than one element
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + "x" + std::to_string(c.stride) + " <- " +
                     std::to_string(c.requested));
        GpuElementBuffer buffer(c.count, c.stride, 0);
        // Sized to the request rather than to the buffer, so the caller's memory covers the full
        // request in every case.
        std::vector<uint8_t> data(c.requested, 0xAB);
        device->calls.clear();
        buffer.upload(data.data(), c.requested);
        buffer.download(data.data(), c.requested);
        EXPECT_EQ(device->calls, (std::vector<std::string>{"writeBuffer(" + std::to_string(c.moved) + ")",
                                                           "readBuffer(" + std::to_string(c.moved) + ")"}));
    }
}

TEST_F(GpuElementBufferTest, UploadedElementsReadBackAndNullOrEmptyTransfersDoNothing) {
    GpuElementBuffer buffer(4, 4, 0);
    EXPECT_EQ(device->callsStartingWith("createBuffer"), std::vector<std::string>{"createBuffer(4,4,0)"});
    const int32_t values[4] = {5, -6, 7, 8};
    buffer.upload(values, sizeof(values));
    int32_t back[4] = {};
    buffer.download(back, sizeof(back));
    EXPECT_EQ(std::memcmp(values, back, sizeof(values)), 0);
    device->calls.clear();
    // A null pointer or a size of 0 ends the transfer before the device is reached, unlike a
    // request that rounds down to 0, which still makes a call.
    buffer.upload(nullptr, 16);
    buffer.upload(values, 0);
    buffer.download(nullptr, 16);
    buffer.download(back, 0);
    EXPECT_TRUE(device->calls.empty());
}

TEST_F(GpuElementBufferTest, OnlyCounterKindsCopyTheirCounterAndReleasedBuffersDoNothing) {
    // The live count is global, so the checks compare with its value at the start instead of with
    // absolute numbers.
    const int32_t liveBefore = liveElementBufferCount();
    GpuElementBuffer plain(4, 4, 1);
    GpuElementBuffer appendable(4, 4, 2);
    GpuElementBuffer counted(4, 4, 4);
    GpuElementBuffer target(4, 4, 0);
    EXPECT_EQ(liveElementBufferCount(), liveBefore + 4);
    device->calls.clear();
    // The offsets differ so that the log tells the calls apart: only kinds 2 and 4 copy, giving 4
    // and 8, while the kind 1 source and the null arguments leave no trace.
    copyElementBufferCounter(&plain, &target, 0);
    copyElementBufferCounter(&appendable, &target, 4);
    copyElementBufferCounter(&counted, &target, 8);
    copyElementBufferCounter(nullptr, &target, 8);
    copyElementBufferCounter(&counted, nullptr, 8);
    EXPECT_EQ(device->calls, (std::vector<std::string>{"copyCounter(4)", "copyCounter(8)"}));

    device->calls.clear();
    // Releasing early destroys the device buffer first and frees its handle second. The object
    // itself lives on with handle 0, unlinked, and the live count drops at once, not at the end of
    // the scope.
    counted.destroyDeviceBuffer();
    EXPECT_EQ(device->calls, (std::vector<std::string>{"destroyBuffer", "freeHandle"}));
    EXPECT_EQ(counted.getHandle(), 0u);
    EXPECT_FALSE(counted.isLinked());
    EXPECT_EQ(liveElementBufferCount(), liveBefore + 3);
    device->calls.clear();
    const int32_t value = 1;
    int32_t back = 0;
    counted.upload(&value, 4);
    counted.download(&back, 4);
    // A released buffer is refused both as the source and, in the next call, as the target of a
    // counter copy.
    copyElementBufferCounter(&counted, &target, 0);
    copyElementBufferCounter(&appendable, &counted, 0);
    // A second release makes no device call, so the handle is not freed twice.
    counted.destroyDeviceBuffer();
    EXPECT_TRUE(device->calls.empty());
}

} // namespace vireo
