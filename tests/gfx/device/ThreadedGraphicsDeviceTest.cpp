/*
 * Checks that calls made on a threaded front end reach the back end in the same order and with the
 * same arguments as calls made on it directly. Most tests run one helper twice, on a bare
 * recording device and through the front end, and compare the two logs. The rest feed a replayer
 * hand-built words, to pin down payload layouts and the refusal of malformed streams. Where a
 * render thread runs, the log belongs to it until finishRendering, or another call that waits, has
 * returned. Captured lists, ownership hand-overs, fences, replies and streamed data blocks are
 * covered the same way.
 */
#include "gfx/device/ThreadedGraphicsDevice.h"
#include "gfx/device/CapturedCommandList.h"
#include "gfx/device/CommandReplayer.h"
#include "gfx/device/DeviceCommands.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/device/ThreadedResources.h"
#include "gfx/device/VertexBuffer.h"

#include "gfx/device/DeviceTestSupport.h"
#include "support/RecordingGraphicsDevice.h"

#include "core/memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vireo {
namespace {

// Elements 0, 5, 10 and 15 hold s and element 12 holds s + 1: for 2 the diagonal is 2 and element
// 12 is 3. The lone off-diagonal element tells a transposed matrix apart, and a different s per
// call tells world, view and projection apart.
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
    // The state is made in the middle of the frame and used at once, so through a front end the
    // recorded call refers to a proxy that the replay has to turn into the back end's state.
    DeviceStateHandle blendState = device.createBlendState(blend);
    device.setBlendState(blendState, 0.5f);
    DepthStateDesc depth{};
    depth.depthWrite = 1;
    device.setDepthState(device.createDepthState(depth));
    device.setColor(ColorRGBA{1.0f, 0.0f, 0.5f, 0.25f});
    device.setWireframe(true);
    device.setInvertCulling(true);
    // All six arguments differ, so two of them swapped in the payload would show in the log.
    device.setTexture(1, 2, 3, 44, 2, -0.5f);
    device.setTextureCombiners(3, "combine previous * texture double");
    device.setAmbient(ColorRGBA{0.1f, 0.2f, 0.3f, 0.4f});
    device.disableFog();
    device.immediateBegin(kTopologyTriangles);
    device.immediateVertex(1.0f, 2.0f, 3.0f);
    device.immediateVertex(4.0f, 5.0f, 6.0f);
    device.immediateVertex(7.0f, 8.0f, 9.0f);
    device.immediateEnd();
    device.setStereoTarget(1);
    // Generated vertices, drawn as given and with arguments from a buffer, and a random-write buffer.
    device.setUnorderedAccessBuffer(2, 31);
    device.drawGeneratedVertices(kTopologyTriangleStrip, 4, 3);
    device.drawGeneratedVerticesIndirect(kTopologyPoints, 31, 16);
    // A desktop OpenGL context switch of the main thread, replayed in its place.
    device.makeContextCurrent(reinterpret_cast<GlContextRecord*>(uintptr_t{0x5678}));
    device.endFrame();
    PresentParameters rectangle;
    // The target is a 640 by 480 area inset by 8 at the left and right and by 16 at the top and
    // bottom: 640 - 16 = 624 and 480 - 32 = 448. Position, target size and source size therefore
    // all hold different numbers.
    rectangle.targetX = 8;
    rectangle.targetY = 16;
    rectangle.targetWidth = 624;
    rectangle.targetHeight = 448;
    rectangle.sourceWidth = 640;
    rectangle.sourceHeight = 480;
    device.presentFrame(&rectangle);
}

// The expected log: the sample frame played straight into a recording device on the calling
// thread, with no front end between them.
std::vector<std::string> directRenderTexts() {
    RecordingGraphicsDevice direct;
    renderSampleFrame(direct);
    return direct.getRecordedTexts();
}

class ThreadedGraphicsDeviceTest : public DeviceTestFixture {};

// The frame passes through the ring to the render thread, and the log left there has to equal the
// direct one.
TEST_F(ThreadedGraphicsDeviceTest, AFrameReplayedOnTheRenderThreadIsCallForCallTheDirectRender) {
    const std::vector<std::string> expected = directRenderTexts();
    ASSERT_FALSE(expected.empty());

    RecordingGraphicsDevice* backEnd = createRecordingGraphicsDevice();
    ThreadedGraphicsDevice frontEnd(true, false, 1 << 16, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    // Asserted so that the test cannot pass by way of the path that calls the back end directly.
    ASSERT_TRUE(frontEnd.getWorker()->hasRenderThread());
    renderSampleFrame(frontEnd);
    frontEnd.finishRendering();
    // withoutSync is applied to logs made by way of a render thread; replays of recorded bytes and
    // runs without a render thread are compared unfiltered.
    EXPECT_EQ(withoutSync(backEnd->getRecordedTexts()), expected);
    EXPECT_EQ(errorCount(), 0u);
}

// With 1024 bytes for 200 frames the ring has to wrap many times. An error in the wrap or in the
// waiting would lose, repeat or reorder commands and make the logs differ.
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
    // In bytes; the block itself is kept as 32-bit words, 16384 of them, which gives the stream
    // word alignment.
    static constexpr int32_t kBlockSize = 1 << 16;

    // The bytes of the frame recorded by a recording-only front end.
    // The recorder stays alive with its state proxies, which the bytes point to.
    std::vector<uint8_t> recordFrame(void (*render)(GraphicsDevice&)) {
        block.assign(kBlockSize / 4, 0);
        // The second true makes a recording-only front end, which has no back end. Assigning a new
        // recorder destroys the previous one with its state proxies, so bytes from an earlier call
        // have to be replayed before recordFrame is called again.
        recorder = std::make_unique<ThreadedGraphicsDevice>(true, true, kBlockSize, block.data());
        render(*recorder);
        const ThreadedStreamBuffer& ring = recorder->getCommandBuffer();
        const uint8_t* data = ring.getBuffer();
        // The write position is a byte offset from the start of the buffer, so the copy holds just
        // what the frame wrote and leaves out the unused rest of the block.
        return std::vector<uint8_t>(data, data + ring.getWriteCursor().position);
    }

    // Replays bytes on a recording device; returns whether the replay ran to the end.
    bool replay(const std::vector<uint8_t>& bytes) {
        // Each call starts over with a new replayer and a new back end. The backEnd pointer
        // therefore refers to the latest replay, and logs do not add up across calls.
        replayer = std::make_unique<CommandReplayer>(nullptr);
        backEnd = createRecordingGraphicsDevice();
        replayer->adoptRealDevice(backEnd, false);
        return replayer->replayRecordedBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }

    // Lays the words out in the machine's own byte order, which is how the replayer reads them.
    static std::vector<uint8_t> words(std::initializer_list<uint32_t> values) {
        std::vector<uint8_t> bytes(values.size() * 4);
        std::memcpy(bytes.data(), std::data(values), bytes.size());
        return bytes;
    }

    // The fixture's members would otherwise live until the fixture object is destroyed, which is
    // after TearDown. They are released here so that both devices are gone before the base fixture
    // tears down.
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

// Covers the case where writer and reader never share a ring: the bytes are copied out of one
// device and read by a replayer that knows nothing of the recorder.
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
    // Called on the existing replayer, because replay() would make a new one with an empty back
    // end.
    ASSERT_TRUE(replayer->replayRecordedBytes(bytes.data(), static_cast<uint32_t>(bytes.size())));
    std::vector<std::string> expected = directRenderTexts();
    const std::vector<std::string> once = expected;
    // The state proxies were made on the first replay; the second finds them made and creates nothing.
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(backEnd->getRecordedTexts(), expected);
}

// The values of the opcode range that have no command.
std::vector<uint32_t> unassignedOpcodes() {
    // Seven single values, plus 10109 to 10112 (4), 10120 to 10125 (6) and 10128 to 10136 (9),
    // make the 26 that the test below asserts.
    std::vector<uint32_t> values = {10002, 10007, 10096, 10098, 10106, 10156, 10161};
    for (uint32_t first : {10109u, 10120u, 10128u}) {
        // Picks the end of the range from its first value; a range added to the loop's list needs
        // its own end here.
        const uint32_t last = first == 10109u ? 10112u : first == 10120u ? 10125u : 10136u;
        for (uint32_t value = first; value <= last; ++value) {
            values.push_back(value);
        }
    }
    return values;
}

// Puts the unassigned value between two known commands. The replay goes on after skipping that one
// word: if it skipped more or less, setStereoTarget and its argument would not decode.
TEST_F(RecordedBytesTest, EachUnassignedOpcodeIsReportedOnceAndTheNextCommandDecodes) {
    const std::vector<uint32_t> unassigned = unassignedOpcodes();
    ASSERT_EQ(unassigned.size(), 26u);
    for (uint32_t opcode : unassigned) {
        SCOPED_TRACE(opcode);
        // Errors add up within a test, so the list is emptied for each opcode to keep the count of
        // 1 meaningful.
        g_deviceTestErrors.clear();
        EXPECT_TRUE(replay(words({kCmdDisableScissor, opcode, kCmdSetStereoTarget, 1})));
        EXPECT_EQ(backEnd->getRecordedNames(),
                  std::vector<std::string>({"disableScissor", "setStereoTarget"}));
        ASSERT_EQ(errorCount(), 1u);
        // The report has to name the value itself and the command that ran before it, which helps
        // find where a stream went wrong.
        EXPECT_NE(g_deviceTestErrors[0].find(std::to_string(opcode)), std::string::npos);
        EXPECT_NE(g_deviceTestErrors[0].find(std::to_string(kCmdDisableScissor)), std::string::npos);
    }
}

// The words 10002 and 10007 follow each other. The report for 10007 must still name
// kCmdDisableScissor, since 10002 never ran and does not become the previous command.
TEST_F(RecordedBytesTest, AnUnknownOpcodeIsReportedWithTheLastCommandThatRanNotTheWordBefore) {
    EXPECT_TRUE(replay(words({kCmdDisableScissor, 10002, 10007, kCmdSetStereoTarget, 1})));
    EXPECT_EQ(backEnd->getRecordedNames(), std::vector<std::string>({"disableScissor", "setStereoTarget"}));
    ASSERT_EQ(errorCount(), 2u);
    const std::string previous = "previous command " + std::to_string(kCmdDisableScissor);
    EXPECT_NE(g_deviceTestErrors[0].find(previous), std::string::npos) << g_deviceTestErrors[0];
    EXPECT_NE(g_deviceTestErrors[1].find("10007"), std::string::npos);
    EXPECT_NE(g_deviceTestErrors[1].find(previous), std::string::npos) << g_deviceTestErrors[1];
}

// Values outside the range are treated like the gaps within it: one report, one word skipped, and
// the command behind it still runs. 0xffffffff would be negative as a signed number, so the check
// must hold for it as well.
TEST_F(RecordedBytesTest, OpcodesOutsideTheRangeAreUnknown) {
    for (uint32_t opcode : {0u, 10000u, 10163u, 0xffffffffu}) {
        SCOPED_TRACE(opcode);
        g_deviceTestErrors.clear();
        EXPECT_TRUE(replay(words({opcode, kCmdDisableScissor})));
        EXPECT_EQ(backEnd->getRecordedNames(), std::vector<std::string>({"disableScissor"}));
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

// A matrix takes 64 bytes and 12 are present. The device must not be called at all, not even with
// a partly filled matrix.
TEST_F(RecordedBytesTest, AMatrixCutShortRunsNothing) {
    std::vector<uint8_t> bytes = words({kCmdSetWorldMatrix, 0, 0, 0});
    EXPECT_FALSE(replay(bytes));
    EXPECT_TRUE(backEnd->getRecordedNames().empty());
}

// All 17 entries are really present in the first stream, so it can only be refused for the limit
// of 16 and not for running out of bytes. The second stream has a count of 0xffffffff and no
// entries behind it.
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

// The same limit as in the replayer, applied before anything is recorded. The caller's handles
// must survive the refusal: the last one still holds 17.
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

// A failed creation returns false, and the worker is left without a thread and without a device.
// Destroying the front end in that state must work too, with no thread to wait for.
TEST_F(ThreadedGraphicsDeviceTest, AFailedBackEndCreationLeavesNoRenderThread) {
    // No back end is registered for OpenGL here.
    auto frontEnd = std::make_unique<ThreadedGraphicsDevice>(true, false, 4096, nullptr);
    EXPECT_FALSE(frontEnd->createRealDevice(kRendererOpenGL, false));
    EXPECT_FALSE(frontEnd->getWorker()->hasRenderThread());
    EXPECT_EQ(frontEnd->getRealDevice(), nullptr);
    frontEnd.reset();
    EXPECT_EQ(getRealGraphicsDevice(), nullptr);
}

// The front end is destroyed without a finishRendering first, so its destructor may find the frame
// still waiting in the stream. Afterwards the process has no real device, and the test's thread
// counts as the graphics thread again.
TEST_F(ThreadedGraphicsDeviceTest, ShutdownStopsTheRenderThreadAndDestroysTheBackEnd) {
    auto frontEnd = std::make_unique<ThreadedGraphicsDevice>(true, false, 4096, nullptr);
    ASSERT_TRUE(frontEnd->createRealDevice(kRendererNull, false));
    EXPECT_EQ(getRealGraphicsDevice(), frontEnd->getRealDevice());
    renderSampleFrame(*frontEnd);
    frontEnd.reset();
    EXPECT_EQ(getRealGraphicsDevice(), nullptr);
    EXPECT_TRUE(isGraphicsDeviceThread());
}

// What a back end whose graphics API is bound to one thread at a time saw: each first hold taken ("bind")
// and each last hold given up ("unbind") with the thread it happened on, and the thread and the holds at
// its destruction. It outlives the device.
struct ThreadBoundApiLog {
    std::vector<std::pair<std::string, std::thread::id>> events;
    std::thread::id destroyedOn;
    // Stays -1 if the back end's destructor never runs, which the final check for more than 0
    // would catch.
    int32_t holdsAtDestruction = -1;
};

// A back end created holding its API on the creating thread, as a device with a current context is.
class ThreadBoundGraphicsDevice : public NullGraphicsDevice {
public:
    // The depth belongs to a base class, so it is set in the body and not in the initialiser list.
    // Starting at 1 means that the creating thread already holds the API when the front end adopts
    // the device.
    explicit ThreadBoundGraphicsDevice(ThreadBoundApiLog& log) : log(log) { threadOwnershipDepth = 1; }
    ~ThreadBoundGraphicsDevice() override {
        log.destroyedOn = std::this_thread::get_id();
        log.holdsAtDestruction = threadOwnershipDepth;
    }
    void acquireThreadOwnership() override {
        GraphicsDevice::acquireThreadOwnership();
        // Checked after the base class has counted, so 1 means that this was the outermost hold;
        // nested holds log nothing.
        if (threadOwnershipDepth == 1) {
            log.events.emplace_back("bind", std::this_thread::get_id());
        }
    }
    void releaseThreadOwnership() override {
        // Remembers whether there was a hold before the base class takes one away, so a release
        // without a hold is not logged as an "unbind".
        const bool held = threadOwnershipDepth > 0;
        GraphicsDevice::releaseThreadOwnership();
        if (held && threadOwnershipDepth == 0) {
            log.events.emplace_back("unbind", std::this_thread::get_id());
        }
    }

private:
    ThreadBoundApiLog& log;
};

// Expects four hand-overs of two events each: adoption passes the API from the main thread to the
// render thread, acquire brings it back, release gives it away again, and destruction returns it.
// In each pair the "unbind" comes first, as two threads must not hold the API at once.
TEST_F(ThreadedGraphicsDeviceTest, AThreadBoundBackEndIsHeldByOneThreadAtATimeAndDestroyedWhereItIsHeld) {
    ThreadBoundApiLog log;
    const std::thread::id main = std::this_thread::get_id();
    {
        ThreadedGraphicsDevice frontEnd(true, false, 4096, nullptr);
        // The log is declared outside this scope, so it is still there when the back end's
        // destructor writes to it.
        ASSERT_TRUE(frontEnd.adoptRealDevice(VIREO_NEW(ThreadBoundGraphicsDevice, kMemLabelGfxDevice, log)));
        renderSampleFrame(frontEnd);
        frontEnd.acquireThreadOwnership();
        frontEnd.setViewport(0, 0, 8, 8);
        frontEnd.releaseThreadOwnership();
        frontEnd.finishRendering();
    }
    ASSERT_EQ(log.events.size(), 8u);
    // The render thread's id is learnt from the second event, its first "bind", and the complete
    // sequence is then checked against it.
    const std::thread::id render = log.events[1].second;
    EXPECT_NE(render, main);
    using Event = std::pair<std::string, std::thread::id>;
    EXPECT_EQ(log.events, (std::vector<Event>{{"unbind", main},
                                              {"bind", render},
                                              {"unbind", render},
                                              {"bind", main},
                                              {"unbind", main},
                                              {"bind", render},
                                              {"unbind", render},
                                              {"bind", main}}));
    EXPECT_EQ(log.destroyedOn, main);
    // The back end must still be held when it is destroyed, since its clean-up may need the API
    // bound to that thread.
    EXPECT_GT(log.holdsAtDestruction, 0);
}

// Ownership is counted. The first acquire waits for the render thread and takes the back end over,
// the second adds to the count, and recording resumes only at the second release.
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
    // No finishRendering comes before this check, so a real state found here can only have been
    // made directly by the call.
    EXPECT_NE(reinterpret_cast<const ThreadedStateProxy<RasterStateDesc>*>(rasterState)->real, nullptr);
    // The order shows that the hand-over drained the stream first: the recorded setStereoTarget
    // stands before the setViewport made while the back end was held.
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

// Waiting on a fence that nobody has inserted could never end, so it is reported and the wait
// returns. Later waits on inserted fences must add no error to that one.
TEST_F(ThreadedGraphicsDeviceTest, FencesPassInOrderAndANeverInsertedFenceIsReported) {
    ThreadedGraphicsDevice frontEnd(true, false, 4096, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(createRecordingGraphicsDevice()));
    const int32_t next = frontEnd.getNextCpuFence();
    frontEnd.waitOnCpuFence(next);
    EXPECT_EQ(errorCount(), 1u);
    EXPECT_EQ(frontEnd.insertCpuFence(), next);
    EXPECT_EQ(frontEnd.insertCpuFence(), next + 1);
    frontEnd.waitOnCpuFence(next + 1);
    // Passing a fence implies that the earlier ones have passed, so after waiting on next + 1 the
    // count stands at next + 1 or more.
    EXPECT_GE(frontEnd.getWorker()->getPassedFenceCount(), next + 1);
    EXPECT_EQ(errorCount(), 1u);
}

// The worker object exists but has no thread, and a ring of 0 bytes is enough since nothing is
// recorded. Fences lose their meaning here: inserting gives 0, and waiting on any number returns
// without an error.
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
    // Passes the current value back in. A write position that has not moved shows that setting an
    // unchanged value costs no command.
    recorder.setInvertProjectionMatrix(recorder.isYFlipped());
    EXPECT_EQ(recorder.getCommandBuffer().getWriteCursor().position, before);
    EXPECT_TRUE(recorder.isValidState());
}

// createDeviceWithFrontEnd returns the base type, so a dynamic_cast tells whether a front end
// stands before the back end. The renderer type is passed through, which lets callers ask the
// front end instead of the back end.
TEST_F(ThreadedGraphicsDeviceTest, TheThreadedCreationPutsTheFrontEndBeforeARenderThread) {
    GraphicsDevice* device = createDeviceWithFrontEnd(kRendererNull, kDeviceCreateThreaded, 4096, nullptr);
    auto* frontEnd = dynamic_cast<ThreadedGraphicsDevice*>(device);
    ASSERT_NE(frontEnd, nullptr);
    EXPECT_TRUE(frontEnd->getWorker()->hasRenderThread());
    EXPECT_EQ(getRealGraphicsDevice(), frontEnd->getRealDevice());
    EXPECT_EQ(frontEnd->rendererType, kRendererNull);
    VIREO_DELETE(device, kMemLabelGfxDevice);

    // With both flags given, the one for no back end decides: no worker exists and the device just
    // records.
    device = createDeviceWithFrontEnd(kRendererNull, kDeviceCreateNoBackEnd | kDeviceCreateThreaded, 4096,
                                      nullptr);
    frontEnd = dynamic_cast<ThreadedGraphicsDevice*>(device);
    ASSERT_NE(frontEnd, nullptr);
    EXPECT_EQ(frontEnd->getWorker(), nullptr);
    EXPECT_TRUE(frontEnd->isRecording());
    VIREO_DELETE(device, kMemLabelGfxDevice);
}

// Holds only calls that a capture can replay later. It makes no states or buffers and uploads
// nothing, since those are treated differently inside a capture.
void renderCapturedPart(GraphicsDevice& device) {
    device.setViewport(3, 4, 50, 60);
    device.setTextureCombiners(1, "replace texture");
    device.setColor(ColorRGBA{0.5f, 0.5f, 1.0f, 1.0f});
    device.immediateBegin(kTopologyQuads);
    device.immediateVertex(1.0f, 1.0f, 0.0f);
    device.immediateEnd();
}

// What one call of the captured list should leave in the log.
std::vector<std::string> directCapturedPartTexts() {
    RecordingGraphicsDevice direct;
    renderCapturedPart(direct);
    return direct.getRecordedTexts();
}

// A list is called twice with another command between the calls, which shows that each call runs
// in its place in the stream and that replaying does not use the list up.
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

    // Calling a list records a call; the list's own commands run when the replay reaches it.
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
    // The depth counts lists that are being replayed. It must be back at 0, or a return command
    // would have gone missing.
    EXPECT_EQ(frontEnd.getWorker()->getListDepth(), 0);
    EXPECT_EQ(errorCount(), 0u);
}

TEST_F(ThreadedGraphicsDeviceTest, WithoutARenderThreadACapturedListRunsWhenCalled) {
    RecordingGraphicsDevice* backEnd = createRecordingGraphicsDevice();
    ThreadedGraphicsDevice frontEnd(false, false, 0, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    ASSERT_TRUE(frontEnd.beginCommandCapture());
    // Captures do not nest. The second begin is refused and reported, and the first capture goes
    // on unharmed.
    EXPECT_FALSE(frontEnd.beginCommandCapture());
    renderCapturedPart(frontEnd);
    CapturedCommandList* list = nullptr;
    ASSERT_TRUE(frontEnd.endCommandCapture(&list));
    // Once the capture ends, a front end without a render thread goes back to calling the back end
    // directly.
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

// Gives the worker lists built from raw words. The first runs disableScissor and then stops at the
// count of 17, so neither the second disableScissor nor the return command is reached. Even so,
// the stack of running lists has to be empty afterwards.
TEST_F(ThreadedGraphicsDeviceTest, ACorruptCapturedListEndsItsReplayAndLeavesTheStackEmpty) {
    RecordingGraphicsDevice* backEnd = createRecordingGraphicsDevice();
    ThreadedGraphicsDevice frontEnd(false, false, 0, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    // A count above 16 is malformed: the rest of the list is not read.
    const uint32_t words[] = {kCmdDisableScissor, kCmdDestroyComputeBuffers, 17, kCmdDisableScissor,
                              kCmdReturnFromCapturedList};
    // Reference counted: the creator lets go of the list with release() and never with delete.
    auto* list = new CapturedCommandList(words, sizeof(words));
    EXPECT_FALSE(frontEnd.getWorker()->runCapturedList(list));
    EXPECT_EQ(frontEnd.getWorker()->getListDepth(), 0);
    EXPECT_EQ(backEnd->getRecordedNames(), std::vector<std::string>({"disableScissor"}));
    EXPECT_EQ(errorCount(), 1u);
    // A list cut short without its return command is refused when its bytes run out.
    const uint32_t cut[] = {kCmdDisableScissor};
    auto* shortList = new CapturedCommandList(cut, sizeof(cut));
    // Running out of bytes is a failure and not an implied return, so the result is false although
    // the one command in the list is valid.
    EXPECT_FALSE(frontEnd.getWorker()->runCapturedList(shortList));
    EXPECT_EQ(frontEnd.getWorker()->getListDepth(), 0);
    list->release();
    shortList->release();
}

// The padding adds 3 before rounding down, and 0xfffffffd + 3 is 0 in 32 bits. A length computed
// that way would pass a check against the bytes left in the list.
TEST_F(ThreadedGraphicsDeviceTest, AListBlockWhoseLengthWrapsWhenPaddedToAWordIsRefused) {
    RecordingGraphicsDevice* backEnd = createRecordingGraphicsDevice();
    ThreadedGraphicsDevice frontEnd(false, false, 0, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    // Vertex data of 0xfffffffd bytes in place after the command (a list's blocks are never streamed): padded
    // to a whole word the length would be 0.
    VertexDataDescriptor descriptor{};
    descriptor.data = &descriptor;
    // The size is larger than the whole list, so a check made on the unpadded number has to refuse
    // it.
    descriptor.dataSize = 0xfffffffdu;
    std::vector<uint32_t> words = {kCmdUpdateVertexData, 0, 0};
    const size_t at = words.size();
    // After the opcode and an eight-byte buffer address of zero, the descriptor's own bytes are
    // laid out as words.
    words.resize(at + sizeof(descriptor) / 4);
    std::memcpy(&words[at], &descriptor, sizeof(descriptor));
    // If the wrapped length were accepted, the replay would go on here and disableScissor would
    // turn up in the log.
    words.push_back(kCmdDisableScissor);
    words.push_back(kCmdReturnFromCapturedList);
    auto* list = new CapturedCommandList(words.data(), static_cast<uint32_t>(words.size() * 4));
    EXPECT_FALSE(frontEnd.getWorker()->runCapturedList(list));
    EXPECT_TRUE(backEnd->getRecordedNames().empty());
    EXPECT_GE(errorCount(), 1u);
    list->release();
}

// ---- resources and bulk data ----

// Bytes that tell a shifted or cut block apart.
std::vector<uint8_t> patternBytes(size_t n, uint8_t seed) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) {
        // i * 7 alone repeats every 256 bytes, so i >> 8 is added to break the period: byte 0 is
        // the seed, and byte 256 is the seed plus 1. A block shifted by a multiple of 256
        // therefore differs too.
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    }
    return bytes;
}

// A frame that makes a buffer, fills it, draws it and uploads textures, one small enough to travel in place
// and one larger than half a 16384-byte ring.
void renderResourceFrame(GraphicsDevice& device) {
    // Static, so that repeated frames send the same bytes from the same addresses.
    static const std::vector<uint8_t> small = patternBytes(1000, 3);
    static const std::vector<uint8_t> large = patternBytes(10000, 11);
    static const std::vector<uint8_t> vertices = patternBytes(24 * 4, 5);
    static const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    VertexBuffer* buffer = device.createVertexBuffer();
    VertexDataDescriptor data{};
    data.streams[0].channelMask = 1;
    data.streams[0].stride = 24;
    data.data = vertices.data();
    data.dataSize = static_cast<uint32_t>(vertices.size());
    data.vertexCount = 4;
    buffer->updateVertexData(data);
    buffer->updateIndexData(IndexDataDescriptor{indices, 6, 1});
    device.beginFrame();
    // Offers two kinds of indexed draw: this one uses the indices stored in the buffer, and the
    // next brings 3 indices of its own that have to travel with the command.
    buffer->draw(VertexInputBindings(), 0, 6, kTopologyTriangles, 0, 4);
    buffer->drawCustomIndices(VertexInputBindings(), indices, 3, kTopologyTriangles, 0, 3, 3);
    device.uploadTexture2D(7, 2, small.data(), static_cast<int32_t>(small.size()), 16, 16, 4, 1, 0, 0, 0, 1);
    // 10000 bytes are more than half of a 16384-byte ring, which is 8192, so this upload is
    // streamed in chunks while the 1000-byte one stays in place.
    device.uploadTexture2D(8, 2, large.data(), static_cast<int32_t>(large.size()), 64, 32, 4, 1, 0, 0, 0, 0);
    // An upload without pixels is valid: null data and a size of 0 have to reach the back end as
    // such.
    device.uploadTexture2D(9, 2, nullptr, 0, 8, 8, 4, 1, 0, 0, 0, 0);
    device.uploadTextureTile(7, 1, 2, 0, small.data(), 64, 16);
    device.uploadTextureTile(7, 1, 2, 0, nullptr, 0, 16);
    device.endFrame();
    // Deleted after the draws were issued, so the replay must draw with the back end's buffer
    // before it destroys it.
    device.deleteVertexBuffer(buffer);
}

// Three frames run through one ring, so blocks are written at different positions in it and may
// have to go round its end.
TEST_F(ThreadedGraphicsDeviceTest, BuffersAndUploadsReplayOnTheRenderThreadAsTheDirectRender) {
    RecordingGraphicsDevice direct;
    renderResourceFrame(direct);
    const std::vector<std::string> expected = direct.getRecordedTexts();

    RecordingGraphicsDevice* backEnd = createRecordingGraphicsDevice();
    ThreadedGraphicsDevice frontEnd(true, false, 16384, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    for (int i = 0; i < 3; ++i) {
        renderResourceFrame(frontEnd);
    }
    frontEnd.finishRendering();
    std::vector<std::string> threeTimes;
    for (int i = 0; i < 3; ++i) {
        threeTimes.insert(threeTimes.end(), expected.begin(), expected.end());
    }
    EXPECT_EQ(withoutSync(backEnd->getRecordedTexts()), threeTimes);
    EXPECT_EQ(errorCount(), 0u);
}

TEST_F(ThreadedGraphicsDeviceTest, AVertexBufferMadeOnTheMainThreadIsFilledAndWrittenFromBothSides) {
    RecordingGraphicsDevice* backEnd = createRecordingGraphicsDevice();
    ThreadedGraphicsDevice frontEnd(true, false, 4096, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    auto* buffer = static_cast<ThreadedVertexBuffer*>(frontEnd.createVertexBuffer());
    // The proxy is tracked by the front end just like a buffer on a plain device; the count
    // returns to 0 after the deletion below.
    EXPECT_EQ(frontEnd.trackedResourceCount(), 1);
    // The mode is set before the update because a stream that is not rewritable keeps no copy to
    // lock later.
    buffer->setStreamMode(1, kVertexStreamRewritable);
    // Stream 0 fills the first 100 * 12 = 1200 bytes and stream 1 the 2400 after them. The 3600
    // together are more than half of the 4096-byte ring, so even the first update travels as a
    // streamed array.
    std::vector<uint8_t> vertices = patternBytes(100 * 24 + 100 * 12, 9);
    VertexDataDescriptor data{};
    data.streams[0].channelMask = 1;
    data.streams[0].stride = 12;
    data.streams[1].channelMask = 2;
    data.streams[1].stride = 24;
    data.streams[1].offset = 100 * 12;
    data.data = vertices.data();
    data.dataSize = static_cast<uint32_t>(vertices.size());
    data.vertexCount = 100;
    buffer->updateVertexData(data);

    // The main thread writes stream 1 in its copy; the unlock streams the 2400 bytes to the back end.
    StreamWriteWindow window{};
    ASSERT_TRUE(buffer->lockStream(window, 1));
    ASSERT_EQ(window.stride * window.vertexCount, 2400u);
    std::memset(window.data, 0x5a, 2400);
    buffer->unlockStream(1);
    frontEnd.finishRendering();

    auto* real = dynamic_cast<BufferedVertexBuffer*>(buffer->getRealBuffer());
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->streamMode[1], kVertexStreamRewritable);
    const uint8_t* stream = real->streamDataPointer(1);
    ASSERT_NE(stream, nullptr);
    // 0x5a throughout shows that the locked write replaced the pattern sent by the first update,
    // over the whole of stream 1.
    EXPECT_EQ(std::vector<uint8_t>(stream, stream + 2400), std::vector<uint8_t>(2400, 0x5a));
    frontEnd.deleteVertexBuffer(buffer);
    frontEnd.finishRendering();
    EXPECT_EQ(frontEnd.trackedResourceCount(), 0);
    EXPECT_EQ(errorCount(), 0u);
}

TEST_F(ThreadedGraphicsDeviceTest, ADynamicChunkReachesTheBackEndOnlyWhenItHoldsSomething) {
    ThreadedGraphicsDevice frontEnd(true, false, 4096, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(createRecordingGraphicsDevice()));
    DynamicVertexBuffer* chunk = frontEnd.getDynamicVertexBuffer();
    auto* proxy = dynamic_cast<ThreadedDynamicVertexBuffer*>(chunk);
    ASSERT_NE(proxy, nullptr);
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    // Reads the write position anew at each use, so comparing two results tells whether anything
    // was recorded between them.
    const auto written = [&] { return frontEnd.getCommandBuffer().getWriteCursor().position; };

    ASSERT_TRUE(chunk->getChunk(1, 4, 6, kTopologyTriangles, &vertices, &indices));
    uint32_t before = written();
    // Indexed triangles need both counts. Without vertices, and further down without indices, the
    // chunk is dropped on the front end, and drawing it records nothing either.
    chunk->releaseChunk(0, 6);
    EXPECT_FALSE(proxy->isChunkValid());
    chunk->drawChunk(VertexInputBindings());
    EXPECT_EQ(written(), before);

    ASSERT_TRUE(chunk->getChunk(1, 4, 6, kTopologyTriangles, &vertices, &indices));
    chunk->releaseChunk(4, 0);
    EXPECT_FALSE(proxy->isChunkValid());
    EXPECT_EQ(written(), before);

    ASSERT_TRUE(chunk->getChunk(1, 4, 6, kTopologyTriangles, &vertices, &indices));
    std::memset(vertices, 1, 4 * chunk->stride);
    for (int i = 0; i < 6; ++i) {
        // Indices run 0, 1, 2, 3, 0, 1, so each refers to one of the 4 vertices written.
        indices[i] = static_cast<uint16_t>(i % 4);
    }
    chunk->releaseChunk(4, 6);
    EXPECT_TRUE(proxy->isChunkValid());
    chunk->drawChunk(VertexInputBindings());
    frontEnd.finishRendering();
    DynamicVertexBuffer* real = frontEnd.getRealDevice()->getDynamicVertexBuffer();
    // The counts read here are the ones given to releaseChunk, carried over to the back end's own
    // streaming buffer.
    EXPECT_EQ(real->vertexCount, 4u);
    EXPECT_EQ(real->indexCount, 6u);
    // More vertices than the chunk was given would be read past its arrays: refused.
    ASSERT_TRUE(chunk->getChunk(1, 4, 6, kTopologyTriangles, &vertices, &indices));
    chunk->releaseChunk(5, 6);
    EXPECT_FALSE(proxy->isChunkValid());
    EXPECT_EQ(errorCount(), 1u);
}

// Between the start and the end of the device's frame statistics, two chunks from its streaming buffer: 12
// indices of triangles over 8 vertices, and two quads; the statistics.
FrameStats drawStreamedChunksCounted(GraphicsDevice& device) {
    // Statistics are cleared first, so the same device can be measured more than once.
    device.resetFrameStats();
    device.beginFrameStats();
    DynamicVertexBuffer* chunk = device.getDynamicVertexBuffer();
    // EXPECT with a null check below, because GoogleTest's fatal ASSERT needs a function that
    // returns void.
    EXPECT_NE(chunk, nullptr);
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    if (chunk != nullptr && chunk->getChunk(1, 8, 12, kTopologyTriangles, &vertices, &indices)) {
        std::memset(vertices, 0, 8 * chunk->stride);
        for (uint16_t i = 0; i < 12; ++i) {
            indices[i] = static_cast<uint16_t>(i % 8);
        }
        chunk->releaseChunk(8, 12);
        chunk->drawChunk(VertexInputBindings());
    }
    // Quads take no indices, so no place for an index pointer is given.
    if (chunk != nullptr && chunk->getChunk(1, 8, 0, kTopologyQuads, &vertices, nullptr)) {
        std::memset(vertices, 0, 8 * chunk->stride);
        chunk->releaseChunk(8, 0);
        chunk->drawChunk(VertexInputBindings());
    }
    device.endFrameStats();
    return device.getFrameStats();
}

// The counts of the chunks drawn on a device of their own (2 draws, 4 + 4 triangles, 8 + 8 vertices);
// taken before a front end starts its render thread, which the null devices' shared records must not race.
FrameStats directStreamedChunkCounts() {
    RecordingGraphicsDevice direct;
    const FrameStats counts = drawStreamedChunksCounted(direct);
    // 12 indices make 4 triangles, and 8 vertices make 2 quads counted as 2 triangles each, which
    // gives 8 primitives. Both chunks hold 8 vertices, which gives 16.
    EXPECT_EQ(counts.drawCalls, 2);
    EXPECT_EQ(counts.primitives, 8);
    EXPECT_EQ(counts.vertices, 16);
    return counts;
}

// Compares the counts and leaves the elapsed time out, as that differs from run to run.
void expectStreamedChunkCounts(const FrameStats& stats, const FrameStats& expected) {
    EXPECT_EQ(stats.drawCalls, expected.drawCalls);
    EXPECT_EQ(stats.primitives, expected.primitives);
    EXPECT_EQ(stats.vertices, expected.vertices);
}

TEST_F(ThreadedGraphicsDeviceTest, WithoutARenderThreadStreamedChunksAreDrawnByTheBackEndAndCountedOnce) {
    const FrameStats expected = directStreamedChunkCounts();
    RecordingGraphicsDevice* backEnd = createRecordingGraphicsDevice();
    ThreadedGraphicsDevice frontEnd(false, false, 0, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    // The front end's statistics are the ones read: its chunks' draws are counted there as on the back end.
    expectStreamedChunkCounts(drawStreamedChunksCounted(frontEnd), expected);
    // Two chunks and not four: each chunk is drawn once by the back end, although the front end
    // counts the draw as well.
    EXPECT_EQ(backEnd->getDrawnChunks().size(), 2u);
    EXPECT_EQ(errorCount(), 0u);
}

TEST_F(ThreadedGraphicsDeviceTest, OnTheRenderThreadStreamedChunksAreDrawnByTheBackEndAndCountedOnce) {
    const FrameStats expected = directStreamedChunkCounts();
    RecordingGraphicsDevice* backEnd = createRecordingGraphicsDevice();
    ThreadedGraphicsDevice frontEnd(true, false, 4096, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    // The counts are compared before finishRendering, so they come from the front end itself and
    // do not depend on how far the render thread has got.
    expectStreamedChunkCounts(drawStreamedChunksCounted(frontEnd), expected);
    frontEnd.finishRendering();
    EXPECT_EQ(backEnd->getDrawnChunks().size(), 2u);
    EXPECT_EQ(errorCount(), 0u);
}

// While the main thread holds the back end, chunks must not go into the stream: the render thread
// would draw them a second time or after later calls. The number of drawn chunks is therefore
// checked again after the release.
TEST_F(ThreadedGraphicsDeviceTest, WhileTheMainThreadHoldsTheBackEndStreamedChunksAreDrawnThereAtOnce) {
    const FrameStats expected = directStreamedChunkCounts();
    RecordingGraphicsDevice* backEnd = createRecordingGraphicsDevice();
    ThreadedGraphicsDevice frontEnd(true, false, 4096, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    frontEnd.acquireThreadOwnership();
    const uint32_t before = frontEnd.getCommandBuffer().getWriteCursor().position;
    expectStreamedChunkCounts(drawStreamedChunksCounted(frontEnd), expected);
    // Nothing waits in the stream for the render thread: the back end drew both chunks here.
    EXPECT_EQ(frontEnd.getCommandBuffer().getWriteCursor().position, before);
    EXPECT_EQ(backEnd->getDrawnChunks().size(), 2u);
    frontEnd.releaseThreadOwnership();
    frontEnd.finishRendering();
    EXPECT_EQ(backEnd->getDrawnChunks().size(), 2u);
    EXPECT_EQ(errorCount(), 0u);
}

TEST_F(ThreadedGraphicsDeviceTest, GpuProgramsGetTheirBackEndProgramOnTheRenderThreadUpToTheParameterLimit) {
    struct CountingDevice : RecordingGraphicsDevice {
        GpuProgram* createGpuProgram(int32_t count, const GpuProgramParameterEntry* entries,
                                     const PropertySheet*, bool, bool) override {
            auto* program = new GpuProgram();
            // Packs two facts into one number: the parameter count, and 1000 more if an entry
            // array arrived. With the full limit of entries the result is 1000 plus that limit.
            program->reserved = static_cast<uint32_t>(count) + (entries != nullptr ? 1000u : 0u);
            return program;
        }
    };
    auto* backEnd = VIREO_NEW(CountingDevice, kMemLabelGfxDevice);
    ThreadedGraphicsDevice frontEnd(true, false, 4096, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    std::vector<GpuProgramParameterEntry> entries(kGpuProgramParameterLimit + 1);
    // One entry over the limit is refused and answered with null, although the array really holds
    // that many.
    EXPECT_EQ(frontEnd.createGpuProgram(kGpuProgramParameterLimit + 1, entries.data(), nullptr, false, false),
              nullptr);
    GpuProgram* program =
        frontEnd.createGpuProgram(kGpuProgramParameterLimit, entries.data(), nullptr, true, false);
    ASSERT_NE(program, nullptr);
    frontEnd.finishRendering();
    // The caller gets a record at once, while the back end's program appears in it when the
    // creation is replayed; hence the finishRendering before it is read.
    GpuProgram* real = static_cast<GpuProgramRecord*>(program)->real;
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->reserved, 1000u + kGpuProgramParameterLimit);
    // The caller's pointer is cleared by the call itself, without waiting for the replay.
    frontEnd.destroyGpuProgram(&program);
    EXPECT_EQ(program, nullptr);
    frontEnd.finishRendering();
}

// Recording only: a block exactly half the ring travels in place, one byte more as a streamed array;
// both arrive whole.
TEST_F(RecordedBytesTest, ADataBlockOfHalfTheRingTravelsInPlaceAndOneByteMoreIsStreamed) {
    // The usable ring is the block without its header, and half of that is the limit up to which
    // data stays in the command stream in one piece.
    const uint32_t ringSize = kBlockSize - ThreadedStreamBuffer::kBlockHeaderSize;
    for (uint32_t size : {ringSize / 2, ringSize / 2 + 1}) {
        SCOPED_TRACE(size);
        // recordFrame takes a plain function pointer, and a lambda converts to one only if it
        // captures nothing. The texture is static so that the lambda can reach it.
        static std::vector<uint8_t> texture;
        texture = patternBytes(size, 1);
        const std::vector<uint8_t> bytes = recordFrame([](GraphicsDevice& device) {
            device.uploadTexture2D(5, 2, texture.data(), static_cast<int32_t>(texture.size()), 4, 4, 1, 1, 0,
                                   0, 0, 0);
        });
        // Opcode, eleven words, then either the block itself or its length word, chunks and markers.
        const size_t inPlace = 4 + 44 + ((size + 3) & ~3u);
        if (size == ringSize / 2) {
            EXPECT_EQ(bytes.size(), inPlace);
        } else {
            // The streamed form adds its length word and one marker word per chunk of up to 4096
            // bytes: a block of 5000 bytes, for example, would go as 2 chunks and add 4 + 8 = 12
            // bytes.
            EXPECT_EQ(bytes.size(), inPlace + 4 + 4 * ((size + 4095) / 4096));
        }
        // Written out instead of calling replay(), because the reader has to be given the ring
        // size. It chooses between the two forms by the same half-ring rule as the writer and
        // would misread the block with another size.
        replayer = std::make_unique<CommandReplayer>(nullptr);
        backEnd = createRecordingGraphicsDevice();
        replayer->adoptRealDevice(backEnd, false);
        ASSERT_TRUE(
            replayer->replayRecordedBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), ringSize));
        ASSERT_EQ(backEnd->getRecordedTexts().size(), 1u);
        // Finding the formatted bytes of the texture in the log shows that chunks were joined
        // without their markers and without the padding.
        EXPECT_NE(backEnd->getRecordedTexts()[0].find(
                      formatRecordedBytes(texture.data(), static_cast<int32_t>(size))),
                  std::string::npos);
    }
    EXPECT_EQ(errorCount(), 0u);
}

// The counts of the commands whose entries fill a 16-entry array.
struct CountedCommandCase {
    const char* name;
    // The complete command as it would stand in a stream, from its opcode to its last entry.
    std::vector<uint32_t> words;
};

class CountedCommandTest : public RecordedBytesTest,
                           public testing::WithParamInterface<CountedCommandCase> {};

// Writes the opcode, the prefix words that stand before the count, the count, and then all
// entries: 17 entries of 2 words add 34 words. A count of 0xffffffff with 0 words per entry adds
// none, which lets a count stand without its data.
std::vector<uint32_t> countedCommand(uint32_t opcode, std::vector<uint32_t> prefix, uint32_t count,
                                     uint32_t wordsPerEntry) {
    std::vector<uint32_t> words = {opcode};
    words.insert(words.end(), prefix.begin(), prefix.end());
    words.push_back(count);
    for (uint32_t i = 0; i < count * wordsPerEntry; ++i) {
        words.push_back(i + 1);
    }
    return words;
}

// Checks the text of the report as well, so a refusal for missing bytes would not pass as a
// refusal for the limit.
TEST_P(CountedCommandTest, ACountAboveSixteenIsRefusedBeforeTheArrayIsFilled) {
    const std::vector<uint32_t>& values = GetParam().words;
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    EXPECT_FALSE(replay(bytes));
    ASSERT_EQ(errorCount(), 1u);
    EXPECT_NE(g_deviceTestErrors[0].find("at most 16"), std::string::npos);
    EXPECT_TRUE(backEnd->getRecordedNames().empty());
}

// SetComputeResources appears three times because it carries several counted lists. The prefix
// sets the counts before the tested one to 0, so that the decoder reaches the count of 17.
INSTANTIATE_TEST_SUITE_P(
    Commands, CountedCommandTest,
    testing::Values(
        CountedCommandCase{"CreateComputeBuffers", countedCommand(kCmdCreateComputeBuffers, {}, 17, 2)},
        CountedCommandCase{"SetComputeConstants", countedCommand(kCmdSetComputeConstants, {}, 17, 5)},
        CountedCommandCase{"SetComputeConstantsNegative",
                           countedCommand(kCmdSetComputeConstants, {}, 0xffffffffu, 0)},
        CountedCommandCase{"SetComputeResourcesPairs", countedCommand(kCmdSetComputeResources, {}, 17, 2)},
        CountedCommandCase{"SetComputeResourcesWords", countedCommand(kCmdSetComputeResources, {0}, 17, 1)},
        CountedCommandCase{"SetComputeResourcesTriples",
                           countedCommand(kCmdSetComputeResources, {0, 0, 0}, 17, 3)}),
    [](const testing::TestParamInfo<CountedCommandCase>& info) { return std::string(info.param.name); });

// The front end applies the limit to each list by itself: one call fails on 17 constant bindings
// and the other on 17 entries in its second list. Neither moves the write position, and each
// reports once.
TEST_F(ThreadedGraphicsDeviceTest, TheFrontEndRefusesComputeListsLongerThanSixteen) {
    std::vector<uint32_t> block(1024, 0);
    ThreadedGraphicsDevice recorder(true, true, 4096, block.data());
    const uint32_t before = recorder.getCommandBuffer().getWriteCursor().position;
    ComputeConstantBinding bindings[17] = {};
    recorder.setComputeConstants(17, bindings, 0, nullptr, 0);
    int32_t words[17 * 3] = {};
    recorder.setComputeResources(0, nullptr, 17, words, 0, nullptr, 0, nullptr);
    EXPECT_EQ(recorder.getCommandBuffer().getWriteCursor().position, before);
    EXPECT_EQ(errorCount(), 2u);
}

// ---- replies ----

// A reply slot laid out as the front end writes it: capacity, status word, room.
std::vector<uint32_t> replySlot(uint32_t capacity) {
    // For a capacity of 16 this makes 6 words: the capacity, the status and 4 words of room.
    std::vector<uint32_t> words(2 + capacity / 4, 0);
    words[0] = capacity;
    words[1] = static_cast<uint32_t>(kReplyPending);
    return words;
}

// The room must be larger than the reply. 16 bytes in a slot of 16 are refused with a status the
// waiting side can see, while 15 bytes fit, and the status word then holds their count.
TEST_F(ThreadedGraphicsDeviceTest, AReplyFillingTheWholeSlotIsRefusedInsteadOfLeftWaitingForASecondSlot) {
    CommandReplayer replayer(nullptr);
    const std::vector<uint8_t> answer = patternBytes(16, 2);

    std::vector<uint32_t> slot = replySlot(16);
    ThreadedStreamBuffer ring;
    ring.createForReading(slot.data(), static_cast<uint32_t>(slot.size() * 4));
    EXPECT_FALSE(replayer.sendReply(ring, answer.data(), 16));
    // The status has to change even on a refusal; left at pending, it would keep the asking side
    // waiting.
    EXPECT_EQ(static_cast<int32_t>(slot[1]), kReplyRefused);
    EXPECT_EQ(errorCount(), 1u);

    slot = replySlot(16);
    // The slot was assigned anew, so the reading ring is set up again and starts at its beginning.
    ring.createForReading(slot.data(), static_cast<uint32_t>(slot.size() * 4));
    EXPECT_TRUE(replayer.sendReply(ring, answer.data(), 15));
    EXPECT_EQ(slot[1], 15u);
    EXPECT_EQ(std::memcmp(&slot[2], answer.data(), 15), 0);
    EXPECT_EQ(errorCount(), 1u);
}

TEST_F(ThreadedGraphicsDeviceTest, TheCapabilitiesComeBackThroughAReplySlotAndAFullSlotEndsTheWait) {
    ThreadedGraphicsDevice frontEnd(true, false, 1 << 16, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(createRecordingGraphicsDevice()));
    GraphicsCaps& caps = getGraphicsCaps();
    // The capability record is shared by the whole process, so it is saved here and put back at
    // the end for the tests that follow.
    const GraphicsCaps saved = caps;
    caps.rendererName = "Recording renderer";
    caps.maxTextureSize = 4321;
    caps.hasTimerQueries = 0;
    // The render thread writes the capabilities into a reply slot, and the front end fills the
    // record from it.
    EXPECT_TRUE(frontEnd.fetchCapabilities());
    EXPECT_EQ(errorCount(), 0u);
    EXPECT_EQ(std::string(caps.rendererName.c_str()), "Recording renderer");
    EXPECT_EQ(caps.maxTextureSize, 4321);
    EXPECT_EQ(caps.hasTimerQueries, 0);

    // The 688-byte answer in a 688-byte slot: both sides report and the front end goes on.
    DynamicArray<uint8_t> reply;
    // Asks for exactly as much room as the answer needs, which falls under the rule that a reply
    // filling its slot is refused. Each side reports once, which makes 2 errors, and no bytes are
    // handed out.
    EXPECT_FALSE(frontEnd.requestReply(kCmdReplyCapabilities, sizeof(GraphicsCapsRecord), reply));
    EXPECT_TRUE(reply.empty());
    EXPECT_EQ(errorCount(), 2u);
    caps = saved;
}

// ---- render surfaces ----

// A back end whose surfaces are records of its own, and which notes the surfaces each binding receives.
struct SurfaceDevice : RecordingGraphicsDevice {
    // One record for each kind, so a device of this type can tell apart one colour and one depth
    // surface at a time.
    RenderSurface colorRecord;
    RenderSurface depthRecord;
    std::vector<std::pair<RenderSurfaceHandle, RenderSurfaceHandle>> bindings;
    std::vector<RenderSurfaceHandle> destroyed;

    void createRenderColorSurface(RenderSurfaceHandle& out, TextureId texture, int32_t width, int32_t height,
                                  int32_t, int32_t, int32_t, int32_t, int32_t) override {
        colorRecord.textureId = texture;
        colorRecord.width = width;
        colorRecord.height = height;
        out = &colorRecord;
    }
    void createRenderDepthSurface(RenderSurfaceHandle& out, TextureId texture, int32_t width, int32_t height,
                                  int32_t, int32_t, int32_t, int32_t) override {
        depthRecord.textureId = texture;
        depthRecord.width = width;
        depthRecord.height = height;
        out = &depthRecord;
    }
    void destroyRenderSurface(RenderSurfaceHandle* surface) override {
        // Stored before the caller's handle is cleared in the next step.
        destroyed.push_back(*surface);
        *surface = nullptr;
    }
    void setRenderTargetsWithoutFlags(int32_t colorCount, const RenderSurfaceHandle* colors,
                                      RenderSurfaceHandle depth, int32_t mipLevel,
                                      int32_t cubeFace) override {
        // Notes the first colour target with the depth surface, then passes the call on so that it
        // appears in the text log too.
        bindings.emplace_back(colors[0], depth);
        RecordingGraphicsDevice::setRenderTargetsWithoutFlags(colorCount, colors, depth, mipLevel, cubeFace);
    }
};

void renderSurfaceFrame(GraphicsDevice& device, int32_t depthSize) {
    RenderSurfaceHandle color = nullptr;
    RenderSurfaceHandle depth = nullptr;
    device.createRenderColorSurface(color, 21, 64, 32, 1, 0, 2, 2, 0);
    device.createRenderDepthSurface(depth, 22, depthSize, 32, 1, 2, 1, 0);
    device.setRenderTargetsWithoutFlags(1, &color, depth, 0, 0);
    device.clear(3, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    // The depth surface is discarded while it is still bound, and both surfaces are destroyed only
    // after the back buffer has taken their place as the target.
    device.discardContents(&depth);
    // Asks the device for its back buffer instead of assuming one, so on a front end these are
    // proxies that have to be resolved like any other surface.
    RenderSurfaceHandle backBuffer = device.getBackBufferColorSurface();
    device.setRenderTargetsWithoutFlags(1, &backBuffer, device.getBackBufferDepthSurface(), 0, 0);
    device.destroyRenderSurface(&color);
    device.destroyRenderSurface(&depth);
    EXPECT_EQ(color, nullptr);
}

// The front end gives out surfaces of its own. What counts is that the back end is handed its own
// records in each binding and in each destruction, and never a proxy.
TEST_F(ThreadedGraphicsDeviceTest, RenderSurfacesAreProxiesThatTheRenderThreadResolvesToTheBackEndsSurfaces) {
    SurfaceDevice direct;
    renderSurfaceFrame(direct, 64);
    const std::vector<std::string> expected = direct.getRecordedTexts();

    auto* backEnd = VIREO_NEW(SurfaceDevice, kMemLabelGfxDevice);
    ThreadedGraphicsDevice frontEnd(true, false, 4096, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    // The back buffer's proxies are the front end's own; the back end's surfaces stay behind them.
    EXPECT_NE(frontEnd.getBackBufferColorSurface(), backEnd->getBackBufferColorSurface());
    EXPECT_EQ(frontEnd.getBackBufferColorSurface()->isBackBuffer, 1);
    renderSurfaceFrame(frontEnd, 64);
    frontEnd.finishRendering();
    EXPECT_EQ(withoutSync(backEnd->getRecordedTexts()), expected);
    ASSERT_EQ(backEnd->bindings.size(), 2u);
    EXPECT_EQ(backEnd->bindings[0].first, &backEnd->colorRecord);
    EXPECT_EQ(backEnd->bindings[0].second, &backEnd->depthRecord);
    EXPECT_EQ(backEnd->bindings[1].first, backEnd->getBackBufferColorSurface());
    EXPECT_EQ(backEnd->bindings[1].second, backEnd->getBackBufferDepthSurface());
    EXPECT_EQ(backEnd->destroyed,
              std::vector<RenderSurfaceHandle>({&backEnd->colorRecord, &backEnd->depthRecord}));
    // The active target is answered from the front end's side, in proxies, without asking the back
    // end.
    EXPECT_EQ(frontEnd.getActiveRenderColorSurface(0), frontEnd.getBackBufferColorSurface());
    EXPECT_EQ(errorCount(), 0u);

    // A depth surface of another size than its colour target is reported once per binding, and bound.
    renderSurfaceFrame(frontEnd, 16);
    frontEnd.finishRendering();
    // The depth surface is 16 wide against 64 for the colour target. Only the first of the frame's
    // two bindings uses that pair, hence one report, while both bindings still arrive and bring
    // the total from 2 to 4.
    EXPECT_EQ(errorCount(), 1u);
    EXPECT_EQ(backEnd->bindings.size(), 4u);
}

// A surface back end that notes the surfaces it is asked to touch and the outside textures it takes.
struct OutsideSharingDevice : SurfaceDevice {
    std::vector<RenderSurfaceHandle> touched;
    std::vector<std::pair<TextureId, void*>> outside;

    void touchRenderSurface(RenderSurfaceHandle surface) override { touched.push_back(surface); }
    void updateExternalTexture(TextureId texture, void* nativeTexture) override {
        outside.emplace_back(texture, nativeTexture);
    }
    // The outside handle the id took last (null, 0: none), as the back end knows it when asked.
    void* getNativeTexture(TextureId texture) override {
        void* found = nullptr;
        // Runs through the whole list, so the last entry for an id wins.
        for (const auto& [id, handle] : outside) {
            found = id == texture ? handle : found;
        }
        return found;
    }
    int32_t getNativeTextureId(TextureId texture) override {
        // The integer query is the same handle cut to 32 bits, so the two queries agree for the
        // small handles used here.
        return static_cast<int32_t>(reinterpret_cast<uintptr_t>(getNativeTexture(texture)));
    }
};

// The native texture queries answer what the back end knows once everything recorded before them has run:
// an outside texture given just before is already the id's.
TEST_F(ThreadedGraphicsDeviceTest, NativeTextureQueriesAnswerTheBackEndsTextureAfterWhatWasRecordedBefore) {
    // The same expectations hold on both paths: with a render thread the query has to wait for the
    // stream, and without one it is answered directly.
    for (const bool renderThread : {true, false}) {
        SCOPED_TRACE(renderThread);
        auto* backEnd = VIREO_NEW(OutsideSharingDevice, kMemLabelGfxDevice);
        ThreadedGraphicsDevice frontEnd(renderThread, false, 4096, nullptr);
        ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
        EXPECT_EQ(frontEnd.getNativeTextureId(21), 0);
        // The second handle replaces the first for the same id. An answer taken before the stream
        // had run would still show the old one.
        for (const uintptr_t handle : {uintptr_t{0x5a5a}, uintptr_t{0x6b6b}}) {
            frontEnd.updateExternalTexture(21, reinterpret_cast<void*>(handle));
            EXPECT_EQ(frontEnd.getNativeTextureId(21), static_cast<int32_t>(handle));
            EXPECT_EQ(frontEnd.getNativeTexture(21), reinterpret_cast<void*>(handle));
        }
        EXPECT_EQ(frontEnd.getNativeTextureId(22), 0);
        EXPECT_EQ(errorCount(), 0u);
    }
    // Recording only, there is no back end to ask.
    ThreadedGraphicsDevice recorder(false, true, 4096, nullptr);
    EXPECT_EQ(recorder.getNativeTextureId(21), 0);
    EXPECT_EQ(recorder.getNativeTexture(21), nullptr);
}

TEST_F(ThreadedGraphicsDeviceTest,
       TouchedSurfacesAndOutsideTexturesReachTheBackEndWithOrWithoutARenderThread) {
    for (const bool renderThread : {true, false}) {
        SCOPED_TRACE(renderThread);
        auto* backEnd = VIREO_NEW(OutsideSharingDevice, kMemLabelGfxDevice);
        ThreadedGraphicsDevice frontEnd(renderThread, false, 4096, nullptr);
        ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
        RenderSurfaceHandle color = nullptr;
        frontEnd.createRenderColorSurface(color, 21, 64, 32, 1, 0, 2, 2, 0);
        ASSERT_NE(color, nullptr);
        frontEnd.touchRenderSurface(color);
        // Null is dropped by the front end, so the back end sees one touch and not two.
        frontEnd.touchRenderSurface(nullptr);
        void* nativeTexture = reinterpret_cast<void*>(static_cast<uintptr_t>(0x5a5a));
        frontEnd.updateExternalTexture(21, nativeTexture);
        frontEnd.finishRendering();
        // The proxy keeps its contents at once; the back end touches its own surface, and null never
        // travels.
        EXPECT_EQ(color->loadState, kSurfaceLoadKeepContents);
        EXPECT_EQ(backEnd->touched, std::vector<RenderSurfaceHandle>({&backEnd->colorRecord}));
        ASSERT_EQ(backEnd->outside.size(), 1u);
        EXPECT_EQ(backEnd->outside[0].first, 21);
        EXPECT_EQ(backEnd->outside[0].second, nativeTexture);
        frontEnd.destroyRenderSurface(&color);
        frontEnd.finishRendering();
        EXPECT_EQ(errorCount(), 0u);
    }
}

// A back end that, like the OpenGL devices, takes the process's device (the front end) around a surface's
// destruction, so that the render thread asks the front end for ownership while it replays.
struct OwnershipTakingSurfaceDevice : SurfaceDevice {
    // Set by the test before the back end is adopted, because the render thread may use it from
    // then on.
    GraphicsDevice* frontEnd = nullptr;
    std::vector<std::thread::id> destroyedOn;
    void destroyRenderSurface(RenderSurfaceHandle* surface) override {
        // Runs on the render thread in the middle of a replay. If the front end waited for the
        // render thread here, that thread would be waiting for itself.
        frontEnd->acquireThreadOwnership();
        SurfaceDevice::destroyRenderSurface(surface);
        destroyedOn.push_back(std::this_thread::get_id());
        frontEnd->releaseThreadOwnership();
    }
};

TEST_F(ThreadedGraphicsDeviceTest, TheRenderThreadAskingForOwnershipWhileItReplaysGoesOnWithoutWaiting) {
    auto* backEnd = VIREO_NEW(OwnershipTakingSurfaceDevice, kMemLabelGfxDevice);
    ThreadedGraphicsDevice frontEnd(true, false, 4096, nullptr);
    backEnd->frontEnd = &frontEnd;
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    RenderSurfaceHandle color = nullptr;
    frontEnd.createRenderColorSurface(color, 21, 64, 32, 1, 0, 2, 2, 0);
    frontEnd.destroyRenderSurface(&color);
    // Waiting for the render thread to finish: it has replayed the destruction and is free again.
    frontEnd.finishRendering();
    ASSERT_EQ(backEnd->destroyedOn.size(), 1u);
    // The destruction must really have run on the render thread, or the test would not have met
    // the case it is about.
    EXPECT_NE(backEnd->destroyedOn[0], std::this_thread::get_id());
    EXPECT_EQ(backEnd->destroyed, std::vector<RenderSurfaceHandle>({&backEnd->colorRecord}));
    // The main thread's own hand-over still works after it.
    frontEnd.acquireThreadOwnership();
    EXPECT_FALSE(frontEnd.isRecording());
    frontEnd.releaseThreadOwnership();
    frontEnd.finishRendering();
    EXPECT_EQ(errorCount(), 0u);
}

// A back end that answers the OpenGL devices' depth-format and program-variant queries and notes, for each
// drop of its bindings, how many recorded calls came before it and on which thread it ran.
struct ContextBindingsDevice : RecordingGraphicsDevice {
    std::vector<size_t> unbindPositions;
    std::vector<std::thread::id> unbindThreads;
    std::vector<std::pair<GpuProgram*, int32_t>> variantRequests;

    void unbindResources() override {
        // The number of calls logged so far, which gives the drop its place among them without a
        // log entry of its own.
        unbindPositions.push_back(getRecordedCalls().size());
        unbindThreads.push_back(std::this_thread::get_id());
    }
    int32_t getDefaultDepthFormat() override { return 2; }
    uint32_t prepareGpuProgramVariant(GpuProgram* program, int32_t fogMode) override {
        variantRequests.emplace_back(program, fogMode);
        // The answer depends on the fog mode: mode 2 gives 42, so a lost argument would show in
        // the result.
        return 40u + static_cast<uint32_t>(fogMode);
    }
};

TEST_F(ThreadedGraphicsDeviceTest,
       BindingDropsDepthFormatsAndVariantsReachTheBackEndWithOrWithoutARenderThread) {
    GpuProgram program;
    for (const bool renderThread : {true, false}) {
        SCOPED_TRACE(renderThread);
        auto* backEnd = VIREO_NEW(ContextBindingsDevice, kMemLabelGfxDevice);
        ThreadedGraphicsDevice frontEnd(renderThread, false, 4096, nullptr);
        ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
        frontEnd.disableScissor();
        frontEnd.unbindResources();
        frontEnd.disableScissor();
        // Asked after everything recorded before them has run.
        EXPECT_EQ(frontEnd.prepareGpuProgramVariant(&program, 2), 42u);
        EXPECT_EQ(frontEnd.getDefaultDepthFormat(), 2);
        frontEnd.finishRendering();
        const std::vector<std::string> names = backEnd->getRecordedNames();
        ASSERT_EQ(std::count(names.begin(), names.end(), "disableScissor"), 2);
        // Finds the position of the last "disableScissor". base() of a reverse iterator points one
        // past the element, hence the 1 taken off: for two entries in a log of two, base() is at 2
        // and the result is 1.
        const auto second = static_cast<size_t>(
            std::find(names.rbegin(), names.rend(), "disableScissor").base() - names.begin() - 1);
        // Replayed in its place in the stream: after the first call, before the second.
        EXPECT_EQ(backEnd->unbindPositions, std::vector<size_t>({second}));
        ASSERT_EQ(backEnd->unbindThreads.size(), 1u);
        // True on both sides or false on both: the drop runs on another thread exactly when there
        // is a render thread.
        EXPECT_EQ(backEnd->unbindThreads[0] != std::this_thread::get_id(), renderThread);
        ASSERT_EQ(backEnd->variantRequests.size(), 1u);
        EXPECT_EQ(backEnd->variantRequests[0].first, &program);
        EXPECT_EQ(backEnd->variantRequests[0].second, 2);
        EXPECT_EQ(errorCount(), 0u);
    }
    // Recording only, there is no back end to ask; the drop is recorded with its own command.
    ThreadedGraphicsDevice recorder(true, true, 4096, nullptr);
    // A recorder answers 0 to both queries, where the back end above gave 2 and 42.
    EXPECT_EQ(recorder.getDefaultDepthFormat(), 0);
    EXPECT_EQ(recorder.prepareGpuProgramVariant(&program, 1), 0u);
}

// Uses a replayer of its own because replay() always makes a plain recording device, which does
// not note the drops. A position of 1 places the drop after the first disableScissor and before
// the second.
TEST_F(RecordedBytesTest, ARecordedBindingDropReachesTheBackEndInItsPlace) {
    auto* dropping = VIREO_NEW(ContextBindingsDevice, kMemLabelGfxDevice);
    CommandReplayer reader(nullptr);
    ASSERT_NE(reader.adoptRealDevice(dropping, false), nullptr);
    const std::vector<uint8_t> bytes = words({kCmdDisableScissor, kCmdUnbindResources, kCmdDisableScissor});
    EXPECT_TRUE(reader.replayRecordedBytes(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(dropping->unbindPositions, std::vector<size_t>({1}));
    EXPECT_EQ(dropping->getRecordedNames(), std::vector<std::string>({"disableScissor", "disableScissor"}));
    EXPECT_EQ(errorCount(), 0u);
}

// The native handle takes eight bytes in the stream whatever the platform, so with four of them
// missing the command must not run. The one before it already has.
TEST_F(RecordedBytesTest, AnOutsideTextureCommandCutShortRunsNothing) {
    // The texture id and half of the native handle.
    EXPECT_FALSE(replay(words({kCmdDisableScissor, kCmdUpdateExternalTexture, 21, 0x5a5a})));
    EXPECT_EQ(backEnd->getRecordedNames(), std::vector<std::string>({"disableScissor"}));
    EXPECT_GE(errorCount(), 1u);
}

// A capture collects commands for later, so a call that waits has to go to the main stream, where
// the render thread will meet it. The same goes for creations, since a later call may use the
// state or buffer even if the list never runs.
TEST_F(ThreadedGraphicsDeviceTest, InsideACaptureWaitsAndCreationsGoToTheMainStreamAndUploadsSpoilTheList) {
    RecordingGraphicsDevice* backEnd = createRecordingGraphicsDevice();
    ThreadedGraphicsDevice frontEnd(true, false, 1 << 16, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    ASSERT_TRUE(frontEnd.beginCommandCapture());
    // Each of these waits for the render thread: recorded into the capture, the wait would never end.
    frontEnd.finishRendering();
    uint8_t pixels[16] = {};
    // Has to return although a capture is open, so its request cannot have gone into the list.
    frontEnd.readPixels(0, 0, 2, 2, pixels);
    const int32_t fence = frontEnd.insertCpuFence();
    frontEnd.waitOnCpuFence(fence);
    // Made once on the main stream: the state exists although the list is never called.
    RasterStateDesc raster{};
    raster.cullMode = 2;
    DeviceStateHandle state = frontEnd.createRasterState(raster);
    VertexBuffer* buffer = frontEnd.createVertexBuffer();
    frontEnd.setViewport(1, 2, 3, 4);
    CapturedCommandList* list = nullptr;
    ASSERT_TRUE(frontEnd.endCommandCapture(&list));
    frontEnd.finishRendering();
    EXPECT_NE(reinterpret_cast<const ThreadedStateProxy<RasterStateDesc>*>(state)->real, nullptr);
    EXPECT_NE(static_cast<ThreadedVertexBuffer*>(buffer)->getRealBuffer(), nullptr);
    // setViewport is missing from the log because it went into the list, while the buffer's
    // creation was carried out at once.
    EXPECT_EQ(withoutSync(backEnd->getRecordedTexts()), std::vector<std::string>({"createVertexBuffer()"}));
    frontEnd.callCapturedList(list);
    list->release();
    frontEnd.finishRendering();
    EXPECT_EQ(backEnd->getRecordedTexts().back(), "setViewport(1,2,3,4)");

    // An upload cannot be replayed later: the capture yields no list.
    ASSERT_TRUE(frontEnd.beginCommandCapture());
    const uint8_t texel[4] = {1, 2, 3, 4};
    // The caller's texel is valid only during the call, and a list may be replayed at any later
    // time.
    frontEnd.uploadTexture2D(3, 2, texel, 4, 1, 1, 4, 1, 0, 0, 0, 0);
    // Set to a value that is not null and not a list, so finding null afterwards shows that
    // endCommandCapture wrote to it.
    list = reinterpret_cast<CapturedCommandList*>(&frontEnd);
    EXPECT_FALSE(frontEnd.endCommandCapture(&list));
    EXPECT_EQ(list, nullptr);
    frontEnd.deleteVertexBuffer(buffer);
    frontEnd.finishRendering();
    // A spoilt capture is announced by the return value alone and adds no error.
    EXPECT_EQ(errorCount(), 0u);
}

// ---- pass programs with resolved values, and property blocks ----

// Every byte of what the two calls receive, as text: the programs by address, each stage's values byte by
// byte, the block's entries field by field and its value words.
struct ProgramRecordingDevice : RecordingGraphicsDevice {
    // Writes everything into text during the call, so the comparison does not depend on the memory
    // behind the pointers afterwards. A null list array prints like an array of null lists.
    void setResolvedStagePrograms(const GpuProgramList* const lists[kShaderStageCount],
                                  GpuProgram* const programs[kShaderStageCount],
                                  const int32_t blobSizes[kShaderStageCount],
                                  const void* const blobs[kShaderStageCount]) override {
        std::string text = "programs";
        for (int32_t stage = 0; stage < kShaderStageCount; ++stage) {
            text += " [" +
                    std::to_string(reinterpret_cast<uintptr_t>(lists != nullptr ? lists[stage] : nullptr)) +
                    " " + std::to_string(reinterpret_cast<uintptr_t>(programs[stage])) + " " +
                    std::to_string(blobSizes[stage]) + ":";
            const auto* bytes = static_cast<const uint8_t*>(blobs[stage]);
            // A stage without bytes prints its size and nothing after the colon.
            for (int32_t i = 0; bytes != nullptr && i < blobSizes[stage]; ++i) {
                text += " " + std::to_string(bytes[i]);
            }
            text += "]";
        }
        calls.push_back(text);
    }
    void setMaterialPropertyBlock(const MaterialPropertyBlock* block) override {
        // No block and an empty block give different texts, "block none" and "block", and the
        // tests rely on telling them apart.
        std::string text = block == nullptr ? "block none" : "block";
        if (block != nullptr) {
            for (const PropertyBlockEntry& entry : block->entries) {
                text += " (" + std::to_string(entry.nameId) + " " + std::to_string(entry.rows) + "x" +
                        std::to_string(entry.columns) + " " + std::to_string(entry.textureDimension) + " " +
                        std::to_string(entry.count) + " @" + std::to_string(entry.valueOffset) + ")";
            }
            for (uint32_t word : block->values) {
                text += " " + std::to_string(word);
            }
        }
        calls.push_back(text);
    }
    // Filled on the thread that runs the back end, so with a render thread it is read after
    // finishRendering.
    std::vector<std::string> calls;
};

// A pass's programs with values of several sizes (none, one not a multiple of 4 or 8, one larger than half
// of a small ring), then property blocks: a filled one, an empty one and none.
void bindSamplePasses(GraphicsDevice& device) {
    static std::vector<uint8_t> small = patternBytes(5, 3);
    static std::vector<uint8_t> medium = patternBytes(64, 7);
    static std::vector<uint8_t> large = patternBytes(3000, 11);
    // Plain numbers used as addresses: the programs are recorded and compared by address, and
    // nothing here looks behind them.
    auto* first = reinterpret_cast<GpuProgram*>(uintptr_t{0x1000});
    auto* second = reinterpret_cast<GpuProgram*>(uintptr_t{0x2000});
    GpuProgram* programs[kShaderStageCount] = {nullptr, first, second, nullptr, nullptr, nullptr};
    const int32_t noSizes[kShaderStageCount] = {};
    const void* noBlobs[kShaderStageCount] = {};
    device.setResolvedStagePrograms(nullptr, programs, noSizes, noBlobs);
    // Stage 0 has 5 bytes although it has no program, which checks that values are carried by size
    // and not by program. The 5 bytes also leave whatever follows them unaligned.
    const int32_t sizes[kShaderStageCount] = {5, 64, 0, 0, 0, 3000};
    const void* blobs[kShaderStageCount] = {small.data(), medium.data(), nullptr,
                                            nullptr,      nullptr,       large.data()};
    device.setResolvedStagePrograms(nullptr, programs, sizes, blobs);
    MaterialPropertyBlock block;
    const float vector[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // One entry of each kind, a vector, a float and a flagged value, so that the different entry
    // fields and the value words are all filled.
    block.addVector(17, vector);
    block.addFloat(23, 2.5f);
    block.addFlaggedValue(31, 2, 99);
    device.setMaterialPropertyBlock(&block);
    // Changed after the call: the device received the values of the call.
    block.setFloat(23, -1.0f);
    MaterialPropertyBlock empty;
    device.setMaterialPropertyBlock(&empty);
    device.setMaterialPropertyBlock(nullptr);
    // Sent again after the blocks, which would show a reader left at a wrong position by one of
    // them.
    device.setResolvedStagePrograms(nullptr, programs, sizes, blobs);
}

// The expected texts, taken from a device that is called without a front end.
std::vector<std::string> directPassBindings() {
    ProgramRecordingDevice direct;
    bindSamplePasses(direct);
    return direct.calls;
}

// Ring sizes: a roomy one, and one in which the largest values travel streamed.
class ResolvedProgramStreamTest : public DeviceTestFixture, public testing::WithParamInterface<int32_t> {};

TEST_P(ResolvedProgramStreamTest, ProgramsValuesAndBlocksReachTheRenderThreadAsTheyWereGiven) {
    const std::vector<std::string> expected = directPassBindings();
    // The empty block and none both leave the back end without one.
    ASSERT_EQ(expected.size(), 6u);
    auto* backEnd = VIREO_NEW(ProgramRecordingDevice, kMemLabelGfxDevice);
    ThreadedGraphicsDevice frontEnd(true, false, GetParam(), nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    ASSERT_TRUE(frontEnd.getWorker()->hasRenderThread());
    bindSamplePasses(frontEnd);
    frontEnd.finishRendering();
    std::vector<std::string> replayed = backEnd->calls;
    std::vector<std::string> wanted = expected;
    // An empty block is recorded as no block: the back end clears its block either way.
    for (std::string& text : wanted) {
        if (text == "block") {
            text = "block none";
        }
    }
    EXPECT_EQ(replayed, wanted);
    EXPECT_EQ(errorCount(), 0u);
}

// In the 4096-byte ring the 3000-byte values exceed half its size and are streamed; in the
// 65536-byte ring they stay in place.
INSTANTIATE_TEST_SUITE_P(RingSizes, ResolvedProgramStreamTest, testing::Values(1 << 16, 4096));

TEST_F(ThreadedGraphicsDeviceTest, WithoutARenderThreadProgramsAndBlocksGoStraightToTheBackEnd) {
    auto* backEnd = VIREO_NEW(ProgramRecordingDevice, kMemLabelGfxDevice);
    ThreadedGraphicsDevice frontEnd(false, false, 0, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    bindSamplePasses(frontEnd);
    // Compared without the adjustment for empty blocks, since nothing is recorded here and the
    // back end receives the caller's block itself.
    EXPECT_EQ(backEnd->calls, directPassBindings());
}

// One call has a stage size of -4, the other a size of 8 with a null pointer. Both are refused as
// a whole, so the back end is not given the other stages either.
TEST_F(ThreadedGraphicsDeviceTest, StageValuesWithANegativeSizeOrWithoutBytesAreRefused) {
    auto* backEnd = VIREO_NEW(ProgramRecordingDevice, kMemLabelGfxDevice);
    ThreadedGraphicsDevice frontEnd(true, false, 1 << 16, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    GpuProgram* programs[kShaderStageCount] = {};
    const void* blobs[kShaderStageCount] = {};
    const int32_t negative[kShaderStageCount] = {0, -4, 0, 0, 0, 0};
    frontEnd.setResolvedStagePrograms(nullptr, programs, negative, blobs);
    const int32_t withoutBytes[kShaderStageCount] = {0, 8, 0, 0, 0, 0};
    frontEnd.setResolvedStagePrograms(nullptr, programs, withoutBytes, blobs);
    frontEnd.finishRendering();
    EXPECT_TRUE(backEnd->calls.empty());
    EXPECT_EQ(errorCount(), 2u);
}

// Bytes that claim more than they hold: a negative stage size, and a block whose counts reach past the
// recorded bytes. Each is reported and ends the replay; nothing reaches the device.
struct CorruptProgramCommandCase {
    const char* name;
    // The words of one command, cut off or holding a size that the bytes do not bear out.
    std::vector<uint32_t> words;
};

class CorruptProgramCommandTest : public RecordedBytesTest,
                                  public testing::WithParamInterface<CorruptProgramCommandCase> {};

TEST_P(CorruptProgramCommandTest, IsReportedAndRunsNothing) {
    const std::vector<uint32_t>& words = GetParam().words;
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    // Set up by hand because replay() makes a device that does not log programs and blocks.
    replayer = std::make_unique<CommandReplayer>(nullptr);
    auto* device = VIREO_NEW(ProgramRecordingDevice, kMemLabelGfxDevice);
    replayer->adoptRealDevice(device, false);
    EXPECT_FALSE(replayer->replayRecordedBytes(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_TRUE(device->calls.empty());
    EXPECT_GE(errorCount(), 1u);
}

// Builds a command up to its stage sizes and adds zero words as value bytes: with 4 trailing words
// there are 16 bytes, whatever the sizes claim.
std::vector<uint32_t> resolvedProgramsWords(std::initializer_list<int32_t> sizes, uint32_t trailingWords) {
    std::vector<uint32_t> words = {kCmdSetResolvedStagePrograms};
    // Twelve addresses of 8 bytes are 96 bytes, or 24 words.
    words.resize(words.size() + 24, 0u); // six lists and six programs, 8 bytes each
    for (int32_t size : sizes) {
        words.push_back(static_cast<uint32_t>(size));
    }
    words.resize(words.size() + trailingWords, 0u);
    return words;
}

// A size of -8 must not be added to a length, and 4096 exceeds the 16 bytes that follow. The two
// large block counts have a total size that does not fit in 32 bits, so it must not wrap round to
// a small one.
INSTANTIATE_TEST_SUITE_P(
    Commands, CorruptProgramCommandTest,
    testing::Values(
        CorruptProgramCommandCase{"NegativeStageSize", resolvedProgramsWords({0, -8, 0, 0, 0, 0}, 4)},
        CorruptProgramCommandCase{"StageValuesPastTheBytes", resolvedProgramsWords({0, 4096, 0, 0, 0, 0}, 4)},
        CorruptProgramCommandCase{"BlockPastTheBytes", {kCmdSetMaterialPropertyBlock, 2, 3, 0, 0}},
        CorruptProgramCommandCase{"BlockTooLargeToRecord",
                                  {kCmdSetMaterialPropertyBlock, 0x7fffffffu, 0x7fffffffu}}),
    [](const testing::TestParamInfo<CorruptProgramCommandCase>& info) { return info.param.name; });

// Streamed blocks whose length word claims far more than the bytes hold, and texts that do not end in their
// terminator: each is reported and ends the replay, nothing reaches the device, and the replayer never
// reserves what the length claims (its scratch grows only with the chunks that arrive).
struct StreamedLengthCase {
    const char* name;
    // The claimed length stands twice in several cases, once as the command's own size and once as
    // the length word of the streamed array.
    std::vector<uint32_t> words;
};

class StreamedLengthTest : public RecordedBytesTest,
                           public testing::WithParamInterface<StreamedLengthCase> {};

// Just under 2 GiB and still positive as a signed number, so a check for negative sizes does not
// catch it.
constexpr uint32_t kClaimedStreamedBytes = 0x7ffffff0u;
// What the replayer may hold after such a replay: a few chunks at most.
constexpr size_t kStreamedScratchAllowance = 1u << 20;

// Measures memory across the replay. The replayer is still alive at the second measurement, so a
// scratch block reserved for the claimed length would still be counted.
TEST_P(StreamedLengthTest, IsReportedAndReservesOnlyWhatArrived) {
    const std::vector<uint32_t>& words = GetParam().words;
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    replayer = std::make_unique<CommandReplayer>(nullptr);
    backEnd = createRecordingGraphicsDevice();
    replayer->adoptRealDevice(backEnd, false);
    // Taken after the replayer and its device exist, so that their own memory does not count
    // towards the allowance.
    const size_t before = getMemoryManager()->allocatedBytes();
    // The ring size of 4096 makes the reader treat blocks of more than half of it as streamed.
    EXPECT_FALSE(replayer->replayRecordedBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), 4096));
    EXPECT_LT(getMemoryManager()->allocatedBytes(), before + kStreamedScratchAllowance);
    EXPECT_TRUE(backEnd->getRecordedNames().empty());
    EXPECT_GE(errorCount(), 1u);
}

// Three cases claim the large length with two words of data behind it. In the fourth the command
// says 8 bytes and the array 4096. The two combiner cases have a text of four bytes, none of them
// zero, and a text length far past the end.
INSTANTIATE_TEST_SUITE_P(
    Commands, StreamedLengthTest,
    testing::Values(
        StreamedLengthCase{
            "SkinningSource",
            {kCmdUpdateGpuSkinningSource, 0, 0, kClaimedStreamedBytes, 0, kClaimedStreamedBytes, 1, 2}},
        StreamedLengthCase{
            "ComputeConstants",
            {kCmdSetComputeConstants, 0, 0, kClaimedStreamedBytes, kClaimedStreamedBytes, 1, 2}},
        StreamedLengthCase{"TextureUpload",
                           {kCmdUploadTexture2D, 5, 2, kClaimedStreamedBytes, 4, 4, 4, 1, 0, 0, 0, 0,
                            kClaimedStreamedBytes, 1, 2}},
        StreamedLengthCase{"ASizeWordThatDisagrees",
                           {kCmdUpdateGpuSkinningSource, 0, 0, 8, 0, 4096, 1, 2, 1234}},
        StreamedLengthCase{"CombinerTextWithoutItsEnd", {kCmdSetTextureCombiners, 1, 4, 0x64636261u}},
        StreamedLengthCase{"CombinerTextTooLong", {kCmdSetTextureCombiners, 1, kClaimedStreamedBytes, 0}}),
    [](const testing::TestParamInfo<StreamedLengthCase>& info) { return info.param.name; });

// A back end whose compute read notes the thread it ran on.
class ComputeReadDevice : public RecordingGraphicsDevice {
public:
    void getComputeBufferData(ComputeHandle handle, void* destination, int32_t size) override {
        readThread = std::this_thread::get_id();
        // Fills the destination with the handle's value, so the caller can see both that the read
        // ran and which buffer it was for.
        std::memset(destination, static_cast<int>(handle), static_cast<size_t>(size));
    }
    void beginFrame() override {
        // beginFrame is always replayed by the thread that owns the back end, which makes its id
        // the one to compare the read with.
        frameThread = std::this_thread::get_id();
        RecordingGraphicsDevice::beginFrame();
    }
    std::thread::id readThread;
    std::thread::id frameThread;
};

// The caller's memory is filled by another thread, so the call may only return once that has
// happened. No finishRendering stands between the read and the checks.
TEST_F(ThreadedGraphicsDeviceTest, AComputeReadRunsOnTheRenderThreadAfterWhatWasRecordedBefore) {
    auto* backEnd = VIREO_NEW(ComputeReadDevice, kMemLabelGfxDevice);
    ThreadedGraphicsDevice frontEnd(true, false, 4096, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    frontEnd.beginFrame();
    frontEnd.setStereoTarget(1);
    uint8_t read[12] = {};
    frontEnd.getComputeBufferData(7, read, sizeof(read));
    // The answer is there when the call returns, and it came from the thread that owns the back end.
    EXPECT_EQ(read[0], 7);
    EXPECT_EQ(read[11], 7);
    // The earlier commands are already in the log: the read waited for its turn in the stream and
    // did not overtake them.
    EXPECT_EQ(backEnd->getRecordedNames(), std::vector<std::string>({"beginFrame", "setStereoTarget"}));
    EXPECT_EQ(backEnd->readThread, backEnd->frameThread);
    EXPECT_NE(backEnd->readThread, std::this_thread::get_id());
    frontEnd.endFrame();
    frontEnd.finishRendering();
    EXPECT_EQ(errorCount(), 0u);
}

// ---- payload layouts of single commands ----

// Records presents, compute reads, resolved stage programs and the scissor switch that follows each command
// in the tests below (so that a payload read too long or too short shows in the next command).
struct PayloadRecordingDevice : RecordingGraphicsDevice {
    // Prints the eight rectangle values in a fixed order. Without a rectangle only the name is
    // printed, which tells null from a rectangle of zeros.
    void presentFrame(const PresentParameters* parameters) override {
        std::string text = "presentFrame";
        if (parameters != nullptr) {
            for (int32_t value : {parameters->targetX, parameters->targetY, parameters->targetWidth,
                                  parameters->targetHeight, parameters->sourceX, parameters->sourceY,
                                  parameters->sourceWidth, parameters->sourceHeight}) {
                text += " " + std::to_string(value);
            }
        }
        calls.push_back(text);
    }
    void present() override { calls.push_back("present"); }
    void getComputeBufferData(ComputeHandle handle, void* destination, int32_t size) override {
        // Notes the destination's address and writes nothing to it.
        calls.push_back("read " + std::to_string(handle) + " " +
                        std::to_string(reinterpret_cast<uintptr_t>(destination)) + " " +
                        std::to_string(size));
    }
    void setResolvedStagePrograms(const GpuProgramList* const[kShaderStageCount],
                                  GpuProgram* const programs[kShaderStageCount],
                                  const int32_t sizes[kShaderStageCount],
                                  const void* const blobs[kShaderStageCount]) override {
        std::string text = "programs";
        for (int32_t stage = 0; stage < kShaderStageCount; ++stage) {
            text += " [" + std::to_string(reinterpret_cast<uintptr_t>(programs[stage])) + " " +
                    std::to_string(sizes[stage]);
            if (blobs[stage] == nullptr) {
                // Marks a missing pointer explicitly, since a size of 0 alone does not show
                // whether the device was given null.
                text += " null";
            }
            const auto* bytes = static_cast<const uint8_t*>(blobs[stage]);
            for (int32_t i = 0; bytes != nullptr && i < sizes[stage]; ++i) {
                text += " " + std::to_string(bytes[i]);
            }
            text += "]";
        }
        calls.push_back(text);
    }
    void disableScissor() override { calls.push_back("disableScissor"); }
    std::vector<std::string> calls;
};

// Bytes of a command stream built by hand: words, and bytes placed unaligned.
struct HandWrittenStream {
    std::vector<uint8_t> bytes;
    void word(uint32_t value) {
        // Words start at a multiple of 4, so bytes added by raw() are padded just before the next
        // word and not after themselves.
        pad();
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        std::memcpy(bytes.data() + at, &value, 4);
    }
    void pointer(const void* p) {
        const auto value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
        // Low half first and eight bytes in total, even where a pointer has only four.
        word(static_cast<uint32_t>(value));
        word(static_cast<uint32_t>(value >> 32));
    }
    // Adds no padding of its own, so several blocks can stand directly one after the other.
    void raw(const std::vector<uint8_t>& values) { bytes.insert(bytes.end(), values.begin(), values.end()); }
    // The next aligned item starts at a multiple of 4.
    void pad() { bytes.resize((bytes.size() + 3u) & ~size_t{3}); }
};

class CommandPayloadTest : public DeviceTestFixture {
protected:
    // Replays the bytes on a payload-recording device; returns whether the replay ran to the end.
    bool replay(const std::vector<uint8_t>& bytes) {
        replayer = std::make_unique<CommandReplayer>(nullptr);
        device = VIREO_NEW(PayloadRecordingDevice, kMemLabelGfxDevice);
        replayer->adoptRealDevice(device, false);
        return replayer->replayRecordedBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    void TearDown() override {
        // Releases the replayer before the base fixture tears down; the device pointer must not be
        // used after this.
        replayer.reset();
        DeviceTestFixture::TearDown();
    }
    std::unique_ptr<CommandReplayer> replayer;
    PayloadRecordingDevice* device = nullptr;
};

// Both forms stand in one stream, each followed by a scissor command that decodes only if the
// present before it took exactly its own bytes.
TEST_F(CommandPayloadTest, APresentWithARectangleCarriesItToPresentFrameAndOneWithoutIsPresentFrameWithout) {
    // Eight values for the rectangle and two words more, which belong to the payload but do not
    // show up in the call.
    const int32_t rectangle[10] = {8, 16, 624, 448, 1, 2, 640, 480, 0, 0};
    HandWrittenStream stream;
    stream.word(kCmdPresentFrame);
    stream.word(0x0100u); // signal-frame byte clear, has-rectangle byte set
    // The frame number. The second present carries 6, and the replayer has to report the latest
    // one.
    stream.word(5);
    for (int32_t value : rectangle) {
        stream.word(static_cast<uint32_t>(value));
    }
    stream.word(kCmdDisableScissor);
    stream.word(kCmdPresentFrame);
    stream.word(0x0000u);
    stream.word(6);
    stream.word(kCmdDisableScissor);
    ASSERT_TRUE(replay(stream.bytes));
    EXPECT_EQ(device->calls, std::vector<std::string>({"presentFrame 8 16 624 448 1 2 640 480",
                                                       "disableScissor", "presentFrame", "disableScissor"}));
    EXPECT_EQ(replayer->getPresentedFrame(), 6u);
    EXPECT_EQ(errorCount(), 0u);
}

// The byte count comes before the address in the stream but after it in the call. With 7 and 12 as
// small numbers and an address between them, any mix-up changes the text.
TEST_F(CommandPayloadTest, AComputeReadCarriesItsArgumentsInTheOrderACBAndIsCalledWithABC) {
    uint8_t destination[12] = {};
    HandWrittenStream stream;
    stream.word(kCmdGetComputeBufferData);
    stream.word(7);                   // a: the buffer
    stream.word(sizeof(destination)); // c: the byte count
    stream.pointer(destination);      // b: where the bytes go
    stream.word(kCmdDisableScissor);
    ASSERT_TRUE(replay(stream.bytes));
    const std::string expected = "read 7 " + std::to_string(reinterpret_cast<uintptr_t>(destination)) + " 12";
    EXPECT_EQ(device->calls, std::vector<std::string>({expected, "disableScissor"}));
}

// Stage sizes and the bytes each stage carries: only the stages of size at least 1 have bytes, placed one
// after the other without padding; the next command starts at the next multiple of 4.
struct StageBlobCase {
    // One size per shader stage, in stage order; the test asserts that there are as many as there
    // are stages.
    const char* name;
    std::vector<int32_t> sizes;
};

class StageBlobLayoutTest : public CommandPayloadTest, public testing::WithParamInterface<StageBlobCase> {};

// Builds stream and expected text side by side. With sizes 5, 0, 3, 0, 0, 1 the blobs take 9 bytes
// without gaps, and the next command starts 12 bytes after the first of them.
TEST_P(StageBlobLayoutTest, OnlyStagesWithBytesCarryThemUnalignedAndTheRestGetNull) {
    const std::vector<int32_t>& sizes = GetParam().sizes;
    ASSERT_EQ(sizes.size(), static_cast<size_t>(kShaderStageCount));
    HandWrittenStream stream;
    stream.word(kCmdSetResolvedStagePrograms);
    for (int32_t stage = 0; stage < kShaderStageCount; ++stage) {
        stream.pointer(nullptr); // the lists
    }
    for (int32_t stage = 0; stage < kShaderStageCount; ++stage) {
        // The programs are 0x1000, 0x2000 and so on, so a program given to the wrong stage shows.
        stream.pointer(reinterpret_cast<const void*>(uintptr_t{0x1000} * (stage + 1)));
    }
    for (int32_t size : sizes) {
        stream.word(static_cast<uint32_t>(size));
    }
    std::string expected = "programs";
    for (int32_t stage = 0; stage < kShaderStageCount; ++stage) {
        expected += " [" + std::to_string(0x1000 * (stage + 1)) + " " + std::to_string(sizes[stage]);
        // A stage without bytes adds nothing to the stream, and the device has to be handed null
        // for it.
        if (sizes[stage] <= 0) {
            expected += " null]";
            continue;
        }
        // Each stage gets its own seed, so bytes taken from a neighbouring stage do not match.
        const std::vector<uint8_t> blob =
            patternBytes(static_cast<size_t>(sizes[stage]), static_cast<uint8_t>(17 + stage));
        stream.raw(blob);
        for (uint8_t byte : blob) {
            expected += " " + std::to_string(byte);
        }
        expected += "]";
    }
    // word() pads first, so this command sits where the reader must look for it after the
    // unaligned bytes.
    stream.word(kCmdDisableScissor);
    ASSERT_TRUE(replay(stream.bytes));
    EXPECT_EQ(device->calls, std::vector<std::string>({expected, "disableScissor"}));
    EXPECT_EQ(errorCount(), 0u);
}

// The sizes 1 to 6 add up to 21 bytes and are padded to 24; the 64-byte case needs no padding at
// all.
INSTANTIATE_TEST_SUITE_P(Sizes, StageBlobLayoutTest,
                         testing::Values(StageBlobCase{"None", {0, 0, 0, 0, 0, 0}},
                                         StageBlobCase{"OddSizesBetweenEmptyStages", {5, 0, 3, 0, 0, 1}},
                                         StageBlobCase{"EveryStage", {1, 2, 3, 4, 5, 6}},
                                         StageBlobCase{"OneStageOfWholeWords", {0, 64, 0, 0, 0, 0}}),
                         [](const testing::TestParamInfo<StageBlobCase>& info) { return info.param.name; });

// Stage 1 claims 9 bytes and 3 follow. The call is made with all stages at once, so a stage that
// cannot be read means that no call is made.
TEST_F(CommandPayloadTest, StageBytesThatRunPastTheStreamEndTheReplayAndCallNothing) {
    HandWrittenStream stream;
    stream.word(kCmdSetResolvedStagePrograms);
    // The lists and then the programs, all null: twelve addresses for six stages.
    for (int32_t i = 0; i < 2 * kShaderStageCount; ++i) {
        stream.pointer(nullptr);
    }
    for (int32_t size : {0, 9, 0, 0, 0, 0}) {
        stream.word(static_cast<uint32_t>(size));
    }
    stream.raw({1, 2, 3});
    EXPECT_FALSE(replay(stream.bytes));
    EXPECT_TRUE(device->calls.empty());
    EXPECT_GE(errorCount(), 1u);
}

// ---- vertex-stream uploads ----

// A buffer whose mapping succeeds or fails, and which notes where the stream's read position stood, as
// published to the writer, when it was asked.
class MappableVertexBuffer : public VertexBuffer {
public:
    void updateVertexData(const VertexDataDescriptor&) override {}
    void updateIndexData(const IndexDataDescriptor&) override {}
    void draw(const VertexInputBindings&, uint32_t, uint32_t, int32_t, uint32_t, uint32_t) override {}
    void drawCustomIndices(const VertexInputBindings&, const uint16_t*, uint32_t, int32_t, uint32_t, uint32_t,
                           uint32_t) override {}
    bool lockStream(StreamWriteWindow& window, int stream) override {
        lockCalls += 1;
        // Without a ring the position reads as 0, so the test has to set ring before the replay
        // for the value to mean anything.
        publishedAtLock = ring != nullptr ? ring->getReadCursor().publishedPosition : 0;
        if (!mappable) {
            // A failed mapping leaves the window untouched and lockedStream at -1.
            return false;
        }
        window = StreamWriteWindow{memory, 1, 1, sizeof(memory)};
        lockedStream = stream;
        return true;
    }
    void unlockStream(int) override { unlockCalls += 1; }

    const ThreadedStreamBuffer* ring = nullptr;
    bool mappable = true;
    // Starts as zeros, so the test can tell whether the payload was copied.
    uint8_t memory[16] = {};
    int32_t lockCalls = 0;
    int32_t unlockCalls = 0;
    int lockedStream = -1;
    uint32_t publishedAtLock = 0;
};

// A device whose state is valid or not, noting the published read position when it is asked.
struct UploadStateDevice : RecordingGraphicsDevice {
    bool isValidState() override {
        // Taken inside the query, since the position moves on as soon as the upload's data is
        // read.
        publishedAtValidCheck = ring != nullptr ? ring->getReadCursor().publishedPosition : 0;
        return valid;
    }
    // Counts the command placed behind the upload, which runs only if the upload used up its whole
    // array.
    void disableScissor() override { afterUpload += 1; }
    const ThreadedStreamBuffer* ring = nullptr;
    bool valid = true;
    uint32_t publishedAtValidCheck = 0;
    int32_t afterUpload = 0;
};

struct StreamUploadCase {
    const char* name;
    bool validState;
    bool mappable;
    // copied holds only if the device is valid and the buffer can be mapped; reports is the number
    // of errors expected on the way.
    bool copied;
    size_t reports;
};

class VertexStreamUploadTest : public DeviceTestFixture,
                               public testing::WithParamInterface<StreamUploadCase> {};

// The upload's fixed part is given back to the writer before the device or the buffer is asked.
// The data behind it must be read in all cases, even if there is nowhere to put it, or the next
// command would be looked for in the middle of the payload.
TEST_P(VertexStreamUploadTest, TheReadPositionIsPublishedFirstAndTheArrayIsConsumedWhateverBecomesOfIt) {
    const StreamUploadCase& c = GetParam();
    MappableVertexBuffer buffer;
    buffer.mappable = c.mappable;
    // The command holds the address of a box that points to the buffer, not the buffer's own
    // address.
    VertexBufferBox box{&buffer};
    const std::vector<uint8_t> payload = patternBytes(8, 5);
    HandWrittenStream stream;
    stream.word(kCmdUploadVertexStream);
    stream.pointer(&box);
    stream.word(2); // the stream
    stream.word(static_cast<uint32_t>(payload.size()));
    // The end of the fixed part: 4 bytes of opcode, 8 of address, 4 for the stream number and 4
    // for the size, which makes 20.
    const uint32_t itemEnd = static_cast<uint32_t>(stream.bytes.size());
    stream.word(static_cast<uint32_t>(payload.size())); // the streamed array: its length, one chunk, a marker
    stream.raw(payload);
    stream.word(kStreamedArrayMarker);
    stream.word(kCmdDisableScissor);

    CommandReplayer replayer(nullptr);
    auto* device = VIREO_NEW(UploadStateDevice, kMemLabelGfxDevice);
    device->valid = c.validState;
    replayer.adoptRealDevice(device, false);
    ThreadedStreamBuffer ring;
    // Reads straight from the hand-built bytes, so the stream must not be added to after this.
    ring.createForReading(stream.bytes.data(), static_cast<uint32_t>(stream.bytes.size()));
    device->ring = &ring;
    buffer.ring = &ring;
    // Each call runs one command, first the upload and then the scissor switch; both have to
    // report that the replay can go on, whatever became of the upload.
    EXPECT_EQ(replayer.executeCommand(ring), ReplayStatus::kContinue);
    EXPECT_EQ(replayer.executeCommand(ring), ReplayStatus::kContinue);
    EXPECT_EQ(device->afterUpload, 1) << "the command after the upload decodes";
    EXPECT_EQ(device->publishedAtValidCheck, itemEnd);
    EXPECT_EQ(buffer.lockCalls, c.validState ? 1 : 0) << "an invalid device maps nothing";
    if (buffer.lockCalls != 0) {
        EXPECT_EQ(buffer.publishedAtLock, itemEnd);
        // The stream number 2 arrives with a successful mapping; -1 is the value the buffer
        // started with.
        EXPECT_EQ(buffer.lockedStream, c.mappable ? 2 : -1);
    }
    // An unlock must follow a successful lock and must not follow a failed one.
    EXPECT_EQ(buffer.unlockCalls, c.copied ? 1 : 0);
    // The payload starts with 5, 12, 19 and the memory with zeros, so they are equal only if the
    // copy took place.
    const bool holdsPayload = std::equal(payload.begin(), payload.end(), buffer.memory);
    EXPECT_EQ(holdsPayload, c.copied);
    EXPECT_EQ(errorCount(), c.reports);
}

// An invalid device state is passed over silently, while a failed mapping on a valid device is
// reported once.
INSTANTIATE_TEST_SUITE_P(Cases, VertexStreamUploadTest,
                         testing::Values(StreamUploadCase{"Mapped", true, true, true, 0},
                                         StreamUploadCase{"InvalidDeviceState", false, true, false, 0},
                                         StreamUploadCase{"MappingFails", true, false, false, 1}),
                         [](const testing::TestParamInfo<StreamUploadCase>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace vireo
