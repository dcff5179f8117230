#include "gfx/device/ThreadedGraphicsDevice.h"
#include "gfx/device/CapturedCommandList.h"
#include "gfx/device/CommandReplayer.h"
#include "gfx/device/DeviceCommands.h"

#include "gfx/device/DeviceTestSupport.h"
#include "support/RecordingGraphicsDevice.h"

#include "core/memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo {
namespace {

Matrix4x4 scaledMatrix(float s) {
    Matrix4x4 m;
    for (int i = 0; i < 16; ++i) {
        m.m[i] = (i % 5 == 0) ? s : 0.0f;
    }
    m.m[12] = s + 1.0f;
    return m;
}

// One frame of the calls that have a command of their own in the stream, each with arguments that tell
// a mixed-up field apart.
void renderSampleFrame(GraphicsDevice& device) {
    device.beginFrame();
    device.clear(7, ColorRGBA{0.25f, 0.5f, 0.75f, 1.0f}, 1.0f, 3);
    device.setViewport(1, 2, 640, 480);
    device.setScissorRect(5, 6, 70, 80);
    device.disableScissor();
    device.setWorldMatrix(scaledMatrix(2.0f));
    device.setViewMatrix(scaledMatrix(3.0f));
    device.setProjectionMatrix(scaledMatrix(4.0f));
    BlendStateDesc blend{};
    blend.sourceColorFactor = 5;
    DeviceStateHandle blendState = device.createBlendState(blend);
    device.setBlendState(blendState, 0.5f);
    DepthStateDesc depth{};
    depth.depthWrite = 1;
    device.setDepthState(device.createDepthState(depth));
    device.setColor(ColorRGBA{1.0f, 0.0f, 0.5f, 0.25f});
    device.setWireframe(true);
    device.setInvertCulling(true);
    device.setTexture(1, 2, 3, 44, 2, -0.5f);
    device.setAmbient(ColorRGBA{0.1f, 0.2f, 0.3f, 0.4f});
    device.disableFog();
    device.immediateBegin(kTopologyTriangles);
    device.immediateVertex(1.0f, 2.0f, 3.0f);
    device.immediateVertex(4.0f, 5.0f, 6.0f);
    device.immediateVertex(7.0f, 8.0f, 9.0f);
    device.immediateEnd();
    device.setStereoTarget(1);
    device.endFrame();
    device.presentFrame(nullptr);
}

std::vector<std::string> directRenderTexts() {
    RecordingGraphicsDevice direct;
    renderSampleFrame(direct);
    return direct.getRecordedTexts();
}

// Drops the calls a replay adds for its own synchronisation.
std::vector<std::string> withoutSync(std::vector<std::string> texts) {
    std::erase_if(texts, [](const std::string& t) { return t.rfind("finishRendering", 0) == 0; });
    return texts;
}

class ThreadedGraphicsDeviceTest : public DeviceTestFixture {};

TEST_F(ThreadedGraphicsDeviceTest, AFrameReplayedOnTheRenderThreadIsCallForCallTheDirectRender) {
    const std::vector<std::string> expected = directRenderTexts();
    ASSERT_FALSE(expected.empty());

    RecordingGraphicsDevice* backEnd = createRecordingGraphicsDevice();
    ThreadedGraphicsDevice frontEnd(true, false, 1 << 16, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    ASSERT_TRUE(frontEnd.getWorker()->hasRenderThread());
    renderSampleFrame(frontEnd);
    frontEnd.finishRendering();
    EXPECT_EQ(withoutSync(backEnd->getRecordedTexts()), expected);
    EXPECT_EQ(errorCount(), 0u);
}

TEST_F(ThreadedGraphicsDeviceTest, ManyFramesThroughASmallRingArriveInOrder) {
    const std::vector<std::string> oneFrame = directRenderTexts();
    RecordingGraphicsDevice* backEnd = createRecordingGraphicsDevice();
    // A ring much smaller than the frames written: the writer waits for the reader again and again.
    ThreadedGraphicsDevice frontEnd(true, false, 1024, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    constexpr int kFrames = 200;
    for (int i = 0; i < kFrames; ++i) {
        renderSampleFrame(frontEnd);
    }
    frontEnd.finishRendering();
    std::vector<std::string> expected;
    for (int i = 0; i < kFrames; ++i) {
        expected.insert(expected.end(), oneFrame.begin(), oneFrame.end());
    }
    EXPECT_EQ(withoutSync(backEnd->getRecordedTexts()), expected);
}

// Recording only: the frame's bytes land in the caller's block and a replayer elsewhere reads them.
class RecordedBytesTest : public DeviceTestFixture {
protected:
    static constexpr int32_t kBlockSize = 1 << 16;

    // The bytes of the frame recorded by a recording-only front end.
    // The recorder stays alive with its state proxies, which the bytes point to.
    std::vector<uint8_t> recordFrame(void (*render)(GraphicsDevice&)) {
        block.assign(kBlockSize / 4, 0);
        recorder = std::make_unique<ThreadedGraphicsDevice>(true, true, kBlockSize, block.data());
        render(*recorder);
        const ThreadedStreamBuffer& ring = recorder->getCommandBuffer();
        const uint8_t* data = ring.getBuffer();
        return std::vector<uint8_t>(data, data + ring.getWriteCursor().position);
    }

    // Replays bytes on a recording device; returns whether the replay ran to the end.
    bool replay(const std::vector<uint8_t>& bytes) {
        replayer = std::make_unique<CommandReplayer>(nullptr);
        backEnd = createRecordingGraphicsDevice();
        replayer->adoptRealDevice(backEnd, false);
        return replayer->replayRecordedBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }

    static std::vector<uint8_t> words(std::initializer_list<uint32_t> values) {
        std::vector<uint8_t> bytes(values.size() * 4);
        std::memcpy(bytes.data(), std::data(values), bytes.size());
        return bytes;
    }

    void TearDown() override {
        replayer.reset();
        recorder.reset();
        DeviceTestFixture::TearDown();
    }

    std::vector<uint32_t> block;
    std::unique_ptr<ThreadedGraphicsDevice> recorder;
    std::unique_ptr<CommandReplayer> replayer;
    RecordingGraphicsDevice* backEnd = nullptr;
};

TEST_F(RecordedBytesTest, ARecordedFrameReplaysAsTheDirectRender) {
    const std::vector<uint8_t> bytes = recordFrame(renderSampleFrame);
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(replay(bytes));
    EXPECT_EQ(backEnd->getRecordedTexts(), directRenderTexts());
    EXPECT_EQ(errorCount(), 0u);
}

TEST_F(RecordedBytesTest, TheSameBytesReplayTwiceWithTheSameSequence) {
    const std::vector<uint8_t> bytes = recordFrame(renderSampleFrame);
    ASSERT_TRUE(replay(bytes));
    ASSERT_TRUE(replayer->replayRecordedBytes(bytes.data(), static_cast<uint32_t>(bytes.size())));
    std::vector<std::string> expected = directRenderTexts();
    const std::vector<std::string> once = expected;
    // The state proxies were made on the first replay; the second finds them made and creates nothing.
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(backEnd->getRecordedTexts(), expected);
}

TEST_F(RecordedBytesTest, AnUnknownOpcodeIsReportedAndEndsTheReplay) {
    const std::vector<uint8_t> bytes = words({kCmdDisableScissor, 10002, kCmdSetStereoTarget, 1});
    EXPECT_FALSE(replay(bytes));
    EXPECT_EQ(backEnd->getRecordedNames(), std::vector<std::string>({"disableScissor"}));
    ASSERT_EQ(errorCount(), 1u);
    EXPECT_NE(g_deviceTestErrors[0].find("10002"), std::string::npos);
    EXPECT_NE(g_deviceTestErrors[0].find("10027"), std::string::npos); // the previous command
}

TEST_F(RecordedBytesTest, OpcodesOutsideTheRangeAreUnknown) {
    for (uint32_t opcode : {0u, 10000u, 10163u, 0xffffffffu, 10110u, 10125u, 10161u}) {
        SCOPED_TRACE(opcode);
        g_deviceTestErrors.clear();
        EXPECT_FALSE(replay(words({opcode, kCmdDisableScissor})));
        EXPECT_TRUE(backEnd->getRecordedNames().empty());
        EXPECT_EQ(errorCount(), 1u);
    }
}

TEST_F(RecordedBytesTest, ACommandCutShortIsReportedWithoutReadingPastTheBytes) {
    // setViewport needs 16 bytes of payload; only 8 are there. The copy is exactly as long as the bytes, so
    // the address sanitizer catches any read beyond them.
    const std::vector<uint8_t> whole = words({kCmdDisableScissor, kCmdSetViewport, 1, 2});
    std::vector<uint8_t> bytes(whole.begin(), whole.end());
    EXPECT_FALSE(replay(bytes));
    EXPECT_EQ(backEnd->getRecordedNames(), std::vector<std::string>({"disableScissor"}));
    EXPECT_GE(errorCount(), 1u);
    EXPECT_NE(g_deviceTestErrors.back().find("10025"), std::string::npos);
}

TEST_F(RecordedBytesTest, AMatrixCutShortRunsNothing) {
    std::vector<uint8_t> bytes = words({kCmdSetWorldMatrix, 0, 0, 0});
    EXPECT_FALSE(replay(bytes));
    EXPECT_TRUE(backEnd->getRecordedNames().empty());
}

TEST_F(RecordedBytesTest, ACountAboveSixteenIsRefusedBeforeItsEntriesAreRead) {
    std::vector<uint32_t> values = {kCmdDestroyComputeBuffers, 17};
    for (uint32_t i = 0; i < 17; ++i) {
        values.push_back(i + 1);
    }
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    EXPECT_FALSE(replay(bytes));
    EXPECT_EQ(errorCount(), 1u);
    EXPECT_FALSE(replay(words({kCmdDestroyComputeBuffers, 0xffffffffu})));
}

TEST_F(ThreadedGraphicsDeviceTest, TheFrontEndRefusesMoreThanSixteenComputeBuffers) {
    ThreadedGraphicsDevice frontEnd(true, false, 4096, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(createRecordingGraphicsDevice()));
    ComputeHandle handles[17] = {};
    ComputeHandle* addresses[17];
    for (int i = 0; i < 17; ++i) {
        handles[i] = static_cast<ComputeHandle>(i + 1);
        addresses[i] = &handles[i];
    }
    frontEnd.destroyComputeBuffers(17, addresses);
    EXPECT_EQ(errorCount(), 1u);
    EXPECT_EQ(handles[16], 17u);
}

TEST_F(ThreadedGraphicsDeviceTest, AFailedBackEndCreationLeavesNoRenderThread) {
    // No back end is registered for OpenGL here.
    auto frontEnd = std::make_unique<ThreadedGraphicsDevice>(true, false, 4096, nullptr);
    EXPECT_FALSE(frontEnd->createRealDevice(kRendererOpenGL, false));
    EXPECT_FALSE(frontEnd->getWorker()->hasRenderThread());
    EXPECT_EQ(frontEnd->getRealDevice(), nullptr);
    frontEnd.reset();
    EXPECT_EQ(getRealGraphicsDevice(), nullptr);
}

TEST_F(ThreadedGraphicsDeviceTest, ShutdownStopsTheRenderThreadAndDestroysTheBackEnd) {
    auto frontEnd = std::make_unique<ThreadedGraphicsDevice>(true, false, 4096, nullptr);
    ASSERT_TRUE(frontEnd->createRealDevice(kRendererNull, false));
    EXPECT_EQ(getRealGraphicsDevice(), frontEnd->getRealDevice());
    renderSampleFrame(*frontEnd);
    frontEnd.reset();
    EXPECT_EQ(getRealGraphicsDevice(), nullptr);
    EXPECT_TRUE(isGraphicsDeviceThread());
}

TEST_F(ThreadedGraphicsDeviceTest, NestedOwnershipHandsTheBackEndOverOnceAndCallsGoStraightToIt) {
    RecordingGraphicsDevice* backEnd = createRecordingGraphicsDevice();
    ThreadedGraphicsDevice frontEnd(true, false, 4096, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    frontEnd.setStereoTarget(0);
    frontEnd.acquireThreadOwnership();
    frontEnd.acquireThreadOwnership();
    EXPECT_FALSE(frontEnd.isRecording());
    EXPECT_FALSE(frontEnd.getWorker()->ownsDevice());
    // The render thread has run everything recorded before the hand-over, and this call runs here now.
    frontEnd.setViewport(0, 0, 8, 8);
    // A state made while the back end is held here is made on it at once, not by the render thread.
    RasterStateDesc raster{};
    raster.depthBias = 3;
    DeviceStateHandle rasterState = frontEnd.createRasterState(raster);
    EXPECT_NE(reinterpret_cast<const ThreadedStateProxy<RasterStateDesc>*>(rasterState)->real, nullptr);
    EXPECT_EQ(backEnd->getRecordedTexts(),
              std::vector<std::string>({"setStereoTarget(0)", "setViewport(0,0,8,8)"}));
    frontEnd.releaseThreadOwnership();
    EXPECT_FALSE(frontEnd.isRecording());
    frontEnd.releaseThreadOwnership();
    EXPECT_TRUE(frontEnd.isRecording());
    EXPECT_TRUE(frontEnd.getWorker()->ownsDevice());
    frontEnd.setStereoTarget(1);
    frontEnd.finishRendering();
    EXPECT_EQ(backEnd->getRecordedTexts().back(), "setStereoTarget(1)");
}

TEST_F(ThreadedGraphicsDeviceTest, FencesPassInOrderAndANeverInsertedFenceIsReported) {
    ThreadedGraphicsDevice frontEnd(true, false, 4096, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(createRecordingGraphicsDevice()));
    const int32_t next = frontEnd.getNextCpuFence();
    frontEnd.waitOnCpuFence(next);
    EXPECT_EQ(errorCount(), 1u);
    EXPECT_EQ(frontEnd.insertCpuFence(), next);
    EXPECT_EQ(frontEnd.insertCpuFence(), next + 1);
    frontEnd.waitOnCpuFence(next + 1);
    EXPECT_GE(frontEnd.getWorker()->getPassedFenceCount(), next + 1);
    EXPECT_EQ(errorCount(), 1u);
}

TEST_F(ThreadedGraphicsDeviceTest, WithoutARenderThreadEveryCallGoesStraightToTheBackEnd) {
    RecordingGraphicsDevice* backEnd = createRecordingGraphicsDevice();
    ThreadedGraphicsDevice frontEnd(false, false, 0, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    EXPECT_FALSE(frontEnd.getWorker()->hasRenderThread());
    EXPECT_EQ(frontEnd.insertCpuFence(), 0);
    frontEnd.waitOnCpuFence(5);
    renderSampleFrame(frontEnd);
    EXPECT_EQ(backEnd->getRecordedTexts(), directRenderTexts());
    EXPECT_EQ(errorCount(), 0u);
}

TEST_F(ThreadedGraphicsDeviceTest, SettingTheCurrentProjectionInversionRecordsNothing) {
    std::vector<uint32_t> block(1024, 0);
    ThreadedGraphicsDevice recorder(true, true, 4096, block.data());
    const uint32_t before = recorder.getCommandBuffer().getWriteCursor().position;
    recorder.setInvertProjectionMatrix(recorder.isYFlipped());
    EXPECT_EQ(recorder.getCommandBuffer().getWriteCursor().position, before);
    EXPECT_TRUE(recorder.isValidState());
}

TEST_F(ThreadedGraphicsDeviceTest, TheThreadedCreationPutsTheFrontEndBeforeARenderThread) {
    GraphicsDevice* device = createDeviceWithFrontEnd(kRendererNull, kDeviceCreateThreaded, 4096, nullptr);
    auto* frontEnd = dynamic_cast<ThreadedGraphicsDevice*>(device);
    ASSERT_NE(frontEnd, nullptr);
    EXPECT_TRUE(frontEnd->getWorker()->hasRenderThread());
    EXPECT_EQ(getRealGraphicsDevice(), frontEnd->getRealDevice());
    EXPECT_EQ(frontEnd->rendererType, kRendererNull);
    VIREO_DELETE(device, kMemLabelGfxDevice);

    device = createDeviceWithFrontEnd(kRendererNull, kDeviceCreateNoBackEnd | kDeviceCreateThreaded, 4096,
                                      nullptr);
    frontEnd = dynamic_cast<ThreadedGraphicsDevice*>(device);
    ASSERT_NE(frontEnd, nullptr);
    EXPECT_EQ(frontEnd->getWorker(), nullptr);
    EXPECT_TRUE(frontEnd->isRecording());
    VIREO_DELETE(device, kMemLabelGfxDevice);
}

void renderCapturedPart(GraphicsDevice& device) {
    device.setViewport(3, 4, 50, 60);
    device.setColor(ColorRGBA{0.5f, 0.5f, 1.0f, 1.0f});
    device.immediateBegin(kTopologyQuads);
    device.immediateVertex(1.0f, 1.0f, 0.0f);
    device.immediateEnd();
}

std::vector<std::string> directCapturedPartTexts() {
    RecordingGraphicsDevice direct;
    renderCapturedPart(direct);
    return direct.getRecordedTexts();
}

TEST_F(ThreadedGraphicsDeviceTest, ACapturedListReplaysTwiceWithTheSameSequence) {
    RecordingGraphicsDevice* backEnd = createRecordingGraphicsDevice();
    ThreadedGraphicsDevice frontEnd(true, false, 4096, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    ASSERT_TRUE(frontEnd.beginCommandCapture());
    renderCapturedPart(frontEnd);
    CapturedCommandList* list = nullptr;
    ASSERT_TRUE(frontEnd.endCommandCapture(&list));
    ASSERT_NE(list, nullptr);
    frontEnd.finishRendering();
    // Capturing sends nothing to the back end.
    EXPECT_TRUE(withoutSync(backEnd->getRecordedTexts()).empty());

    frontEnd.callCapturedList(list);
    frontEnd.setStereoTarget(1);
    frontEnd.callCapturedList(list);
    // The creator's reference goes at once; the recorded calls keep the list until they are replayed.
    list->release();
    frontEnd.finishRendering();
    std::vector<std::string> expected = directCapturedPartTexts();
    const std::vector<std::string> once = expected;
    expected.push_back("setStereoTarget(1)");
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(withoutSync(backEnd->getRecordedTexts()), expected);
    EXPECT_EQ(frontEnd.getWorker()->getListDepth(), 0);
    EXPECT_EQ(errorCount(), 0u);
}

TEST_F(ThreadedGraphicsDeviceTest, WithoutARenderThreadACapturedListRunsWhenCalled) {
    RecordingGraphicsDevice* backEnd = createRecordingGraphicsDevice();
    ThreadedGraphicsDevice frontEnd(false, false, 0, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    ASSERT_TRUE(frontEnd.beginCommandCapture());
    EXPECT_FALSE(frontEnd.beginCommandCapture());
    renderCapturedPart(frontEnd);
    CapturedCommandList* list = nullptr;
    ASSERT_TRUE(frontEnd.endCommandCapture(&list));
    EXPECT_FALSE(frontEnd.isRecording());
    EXPECT_TRUE(backEnd->getRecordedTexts().empty());
    frontEnd.callCapturedList(list);
    frontEnd.callCapturedList(list);
    list->release();
    std::vector<std::string> expected = directCapturedPartTexts();
    const std::vector<std::string> once = expected;
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(backEnd->getRecordedTexts(), expected);
    EXPECT_EQ(errorCount(), 1u); // the second begin
}

TEST_F(ThreadedGraphicsDeviceTest, ACorruptCapturedListEndsItsReplayAndLeavesTheStackEmpty) {
    RecordingGraphicsDevice* backEnd = createRecordingGraphicsDevice();
    ThreadedGraphicsDevice frontEnd(false, false, 0, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    const uint32_t words[] = {kCmdDisableScissor, 10002, kCmdDisableScissor, kCmdReturnFromCapturedList};
    auto* list = new CapturedCommandList(words, sizeof(words));
    EXPECT_FALSE(frontEnd.getWorker()->runCapturedList(list));
    EXPECT_EQ(frontEnd.getWorker()->getListDepth(), 0);
    EXPECT_EQ(backEnd->getRecordedNames(), std::vector<std::string>({"disableScissor"}));
    EXPECT_EQ(errorCount(), 1u);
    // A list cut short without its return command is refused when its bytes run out.
    const uint32_t cut[] = {kCmdDisableScissor};
    auto* shortList = new CapturedCommandList(cut, sizeof(cut));
    EXPECT_FALSE(frontEnd.getWorker()->runCapturedList(shortList));
    EXPECT_EQ(frontEnd.getWorker()->getListDepth(), 0);
    list->release();
    shortList->release();
}

} // namespace
} // namespace vireo
