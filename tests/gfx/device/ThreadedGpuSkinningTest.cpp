/*
 * Drives a threaded front end through the GPU skinning calls and checks what arrives at a back end
 * that logs them. The front end hands out a proxy skin and records each call with a copy of its
 * data; the replaying side turns the proxy into the back end's own skin and destination buffer.
 * With a render thread the log is filled on that thread, so the tests that use a front end read it
 * after finishRendering. Further tests cover a back end without skinning, arguments refused before
 * recording, and recorded counts too large to replay.
 */
#include "gfx/device/CommandReplayer.h"
#include "gfx/device/DeviceCommands.h"
#include "gfx/device/GpuSkinningBuffer.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/device/ThreadedGraphicsDevice.h"
#include "gfx/device/ThreadedResources.h"
#include "gfx/device/VertexBuffer.h"

#include "gfx/device/DeviceTestSupport.h"
#include "support/RecordingGraphicsDevice.h"

#include "core/memory/MemoryManager.h"
#include "math/Matrix4x4.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vireo {
namespace {

// What the back end saw of one GPU skinning call, and on which thread.
struct SkinCall {
    std::string name;
    std::thread::id thread;
    const GpuSkinningBuffer* skin = nullptr;
    VertexBuffer* destination = nullptr;
    // A copy of the source data or the matrices, made during the call so that it can be compared
    // after the caller's memory has changed.
    std::vector<uint8_t> bytes;
    // The vertex count for "apply" and the bone count for "bones"; it stays 0 for the other calls.
    int32_t count = 0;
    bool flag = false;
};

// Adds nothing; it is the type the back end creates, and deleteGpuSkinningBuffer casts back to
// that same type.
class RecordingSkin : public GpuSkinningBuffer {};

// A recording back end that skins on the GPU: it makes plain skin objects and logs every skinning call.
class SkinningBackEnd : public RecordingGraphicsDevice {
public:
    GpuSkinningBuffer* createGpuSkinningBuffer() override {
        made += 1;
        return VIREO_NEW(RecordingSkin, kMemLabelGfxDevice);
    }
    void deleteGpuSkinningBuffer(GpuSkinningBuffer* buffer) override {
        // Logged before the deletion. The address stays in the log afterwards and may only be
        // compared, not followed.
        log("delete", buffer);
        VIREO_DELETE(static_cast<RecordingSkin*>(buffer), kMemLabelGfxDevice);
    }
    void applyGpuSkinning(GpuSkinningBuffer* buffer, bool flag) override {
        SkinCall& call = log("apply", buffer);
        // Destination and count are read during the call, so the log shows what the back end's
        // skin held when it was applied.
        call.destination = buffer->getDestination();
        call.flag = flag;
        call.count = buffer->getVertexCount();
    }
    void updateGpuSkinningSource(GpuSkinningBuffer* buffer, int32_t size, const void* data,
                                 bool flag) override {
        SkinCall& call = log("source", buffer);
        const auto* p = static_cast<const uint8_t*>(data);
        call.bytes.assign(p, p + size);
        call.flag = flag;
    }
    void setGpuSkinningBones(GpuSkinningBuffer* buffer, int32_t count, const Matrix4x4* bones) override {
        SkinCall& call = log("bones", buffer);
        call.count = count;
        const auto* p = reinterpret_cast<const uint8_t*>(bones);
        call.bytes.assign(p, p + static_cast<size_t>(count) * sizeof(Matrix4x4));
    }

    std::vector<SkinCall> calls;
    int32_t made = 0;

private:
    // The returned reference points into the calls vector and holds only until the next entry is
    // appended, so each caller fills in its fields straight away.
    SkinCall& log(const char* name, const GpuSkinningBuffer* skin) {
        SkinCall& call = calls.emplace_back();
        call.name = name;
        call.thread = std::this_thread::get_id();
        call.skin = skin;
        return call;
    }
};

SkinningBackEnd* makeSkinningBackEnd() {
    // The null device's creator fills the capability record the front end reads.
    GraphicsDevice* filler = createNullGraphicsDevice();
    // The filler was created for what it leaves in the shared capability record, so it can go
    // before the skinning back end is made.
    VIREO_DELETE(filler, kMemLabelGfxDevice);
    return VIREO_NEW(SkinningBackEnd, kMemLabelGfxDevice);
}

std::vector<Matrix4x4> boneMatrices(int32_t count) {
    std::vector<Matrix4x4> bones(static_cast<size_t>(count));
    for (int32_t b = 0; b < count; ++b) {
        for (int i = 0; i < 16; ++i) {
            // Every element is distinct: element 5 of bone 2 is 2 * 16 + 5 = 37, so a swapped bone
            // or a shifted copy shows.
            bones[static_cast<size_t>(b)].m[i] = static_cast<float>(b * 16 + i);
        }
    }
    return bones;
}

class ThreadedGpuSkinningTest : public DeviceTestFixture {};

class ThreadedGpuSkinningPathTest : public DeviceTestFixture, public testing::WithParamInterface<bool> {
protected:
    // One skin's life on the front end: describe, source, bones, apply, delete. The caller's source
    // bytes and matrices are overwritten right after each call: the back end must see the originals.
    void skinOnce(ThreadedGraphicsDevice& frontEnd, VertexBuffer* destination) {
        GpuSkinningBuffer* skin = frontEnd.createGpuSkinningBuffer();
        ASSERT_NE(skin, nullptr);
        ASSERT_NE(dynamic_cast<ThreadedGpuSkinningBuffer*>(skin), nullptr);
        // Taken now because the proxy cannot be asked once it is deleted below. No finishRendering
        // comes first, so the back end's skin must already exist when createGpuSkinningBuffer
        // returns.
        real = static_cast<ThreadedGpuSkinningBuffer*>(skin)->getRealBuffer();
        const int32_t influence = 0;
        skin->describe(7, kGpuSkinPositions | kGpuSkinNormals, 24, 1, &influence, destination);
        EXPECT_EQ(skin->getVertexCount(), 7);
        EXPECT_EQ(skin->getDestination(), destination);

        std::vector<uint8_t> source(7 * 24);
        for (size_t i = 0; i < source.size(); ++i) {
            // 7 is odd, so i * 7 + 3 does not repeat within 256 steps and the 7 * 24 = 168 source
            // bytes all differ.
            source[i] = static_cast<uint8_t>(i * 7 + 3);
        }
        sentSource = source;
        frontEnd.updateGpuSkinningSource(skin, static_cast<int32_t>(source.size()), source.data(), true);
        std::fill(source.begin(), source.end(), 0);

        std::vector<Matrix4x4> bones = boneMatrices(3);
        const auto* b = reinterpret_cast<const uint8_t*>(bones.data());
        sentBones.assign(b, b + bones.size() * sizeof(Matrix4x4));
        frontEnd.setGpuSkinningBones(skin, 3, bones.data());
        // Drops the matrices that were sent and makes three new ones, so a late read through the
        // caller's pointer cannot count on the values kept in sentBones.
        bones = boneMatrices(0);
        bones.resize(3);

        frontEnd.applyGpuSkinning(skin, true);
        frontEnd.deleteGpuSkinningBuffer(skin);
        // Waits until the deletion has been replayed; after that the back end's log can be read
        // without a race.
        frontEnd.finishRendering();
    }

    GpuSkinningBuffer* real = nullptr;
    std::vector<uint8_t> sentSource;
    std::vector<uint8_t> sentBones;
};

TEST_P(ThreadedGpuSkinningPathTest, EveryCallReachesTheBackEndsSkinInOrderWithCopiedDataAndItsOwnBuffer) {
    const bool withRenderThread = GetParam();
    auto* backEnd = makeSkinningBackEnd();
    ThreadedGraphicsDevice frontEnd(withRenderThread, false, 1 << 16, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    auto* destination = static_cast<ThreadedVertexBuffer*>(frontEnd.createVertexBuffer());
    // The back end's buffer is made when the creation is replayed, so the test waits before it
    // looks at getRealBuffer.
    frontEnd.finishRendering();
    ASSERT_NE(destination->getRealBuffer(), nullptr);

    skinOnce(frontEnd, destination);

    EXPECT_EQ(backEnd->made, 1);
    ASSERT_EQ(backEnd->calls.size(), 4u);
    const char* const names[] = {"source", "bones", "apply", "delete"};
    for (size_t i = 0; i < 4; ++i) {
        const SkinCall& call = backEnd->calls[i];
        EXPECT_EQ(call.name, names[i]);
        EXPECT_EQ(call.skin, real);
        // With a render thread each call must run off the test's thread, and without one it must
        // run on it; one comparison covers both.
        EXPECT_EQ(call.thread != std::this_thread::get_id(), withRenderThread) << call.name;
    }
    EXPECT_EQ(backEnd->calls[0].bytes, sentSource);
    EXPECT_TRUE(backEnd->calls[0].flag);
    EXPECT_EQ(backEnd->calls[1].count, 3);
    EXPECT_EQ(backEnd->calls[1].bytes, sentBones);
    // The back end's skin skins into the back end's buffer, described as the engine described the proxy.
    EXPECT_EQ(backEnd->calls[2].destination, destination->getRealBuffer());
    EXPECT_EQ(backEnd->calls[2].count, 7);
    EXPECT_TRUE(backEnd->calls[2].flag);

    frontEnd.deleteVertexBuffer(destination);
    frontEnd.finishRendering();
    EXPECT_EQ(errorCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(FrontEnds, ThreadedGpuSkinningPathTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "WithRenderThread" : "WithoutRenderThread");
                         });

// The back end has no skin to give, so the front end returns null instead of a proxy with nothing
// behind it. The other skinning calls must then take that null without reporting an error.
TEST_F(ThreadedGpuSkinningTest, ABackEndWithoutGpuSkinningGivesNoSkinAndNullSkinsAreIgnored) {
    RecordingGraphicsDevice* backEnd = createRecordingGraphicsDevice();
    ThreadedGraphicsDevice frontEnd(true, false, 1 << 16, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    EXPECT_EQ(frontEnd.createGpuSkinningBuffer(), nullptr);
    const Matrix4x4 bone{};
    frontEnd.applyGpuSkinning(nullptr, true);
    frontEnd.updateGpuSkinningSource(nullptr, 4, &bone, false);
    frontEnd.setGpuSkinningBones(nullptr, 1, &bone);
    frontEnd.deleteGpuSkinningBuffer(nullptr);
    frontEnd.finishRendering();
    EXPECT_EQ(errorCount(), 0u);
}

// Five calls break one rule each: a negative size, a size without data, a negative bone count, a
// count without matrices, and one bone over the limit. Each adds one error and sends nothing to
// the back end, and the skin can still be deleted normally afterwards.
TEST_F(ThreadedGpuSkinningTest, BadSizesAndCountsAreRefusedBeforeAnythingIsRecorded) {
    auto* backEnd = makeSkinningBackEnd();
    ThreadedGraphicsDevice frontEnd(true, false, 1 << 16, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    GpuSkinningBuffer* skin = frontEnd.createGpuSkinningBuffer();
    ASSERT_NE(skin, nullptr);
    const Matrix4x4 bone{};
    frontEnd.updateGpuSkinningSource(skin, -1, &bone, false);
    frontEnd.updateGpuSkinningSource(skin, 64, nullptr, false);
    frontEnd.setGpuSkinningBones(skin, -2, &bone);
    frontEnd.setGpuSkinningBones(skin, 2, nullptr);
    frontEnd.setGpuSkinningBones(skin, kMaxGpuSkinningBones + 1, &bone);
    frontEnd.finishRendering();
    EXPECT_TRUE(backEnd->calls.empty());
    EXPECT_EQ(errorCount(), 5u);
    frontEnd.deleteGpuSkinningBuffer(skin);
    frontEnd.finishRendering();
    ASSERT_EQ(backEnd->calls.size(), 1u);
    EXPECT_EQ(backEnd->calls[0].name, "delete");
}

// Goes round the front end's checks by handing the replayer raw words: the opcode, an eight-byte
// skin address, the count, then filler. Read as signed, 0xffffffff is -1, and 0x7fffffff matrices
// of 64 bytes need more than 32 bits to express their size, so the count must be judged before a
// size is computed from it.
TEST_F(ThreadedGpuSkinningTest, RecordedCountsPastTheLimitEndTheReplayWithoutACall) {
    struct Case {
        uint32_t opcode;
        uint32_t count;
    };
    for (const Case c :
         {Case{kCmdSetGpuSkinningBones, 0x7fffffffu}, Case{kCmdSetGpuSkinningBones, 0xffffffffu},
          Case{kCmdUpdateGpuSkinningSource, 0xffffffffu}}) {
        const uint32_t words[] = {c.opcode, 0, 0, c.count, 0, 0, 0, 0};
        CommandReplayer replayer(nullptr);
        auto* backEnd = makeSkinningBackEnd();
        replayer.adoptRealDevice(backEnd, false);
        EXPECT_FALSE(replayer.replayRecordedBytes(reinterpret_cast<const uint8_t*>(words), sizeof(words)))
            << c.opcode << " " << c.count;
        EXPECT_TRUE(backEnd->calls.empty());
    }
}

} // namespace
} // namespace vireo
