/*
 * Checks that commands captured into a list run with the property values of each call, not those
 * of the capture. A front end records commands between beginCommandCapture and endCommandCapture,
 * callCapturedList plays the list, and a recording back end keeps the texts that the tests
 * compare. The fixture installs its own property source before a test, so a value changed between
 * two calls shows up in the second. The later tests build a command record or a patch set by hand
 * to check fog patches, defaults for missing properties and bounds, and the last one nests
 * captures to their limit.
 */
#include "gfx/device/CapturedCommandList.h"
#include "gfx/device/CapturePropertySource.h"
#include "gfx/device/CommandReplayer.h"
#include "gfx/device/DeviceCommands.h"
#include "gfx/device/ThreadedGraphicsDevice.h"

#include "gfx/device/DeviceTestSupport.h"
#include "support/RecordingGraphicsDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vireo {
namespace {

// Properties by id, as the shader code would answer: floats and vectors of one sheet with their kind, and
// the global values that patches without a cached address read.
class TestPropertySource : public CapturePropertySource {
public:
    // In these tests kind 0 gives no patch, kinds 1 and 2 are read through the address the source
    // hands out, and kind 4 is looked up by id at each call.
    struct FloatProperty {
        float value = 0.0f;
        int32_t kind = 1;
    };
    struct VectorProperty {
        ColorRGBA value{};
        int32_t kind = 1;
    };
    // A std::map node stays where it is when other ids are added, and assigning to a present id
    // writes in place. The addresses handed out by findFloat and findVector therefore stay good
    // while a test changes values between calls.
    std::map<int32_t, FloatProperty> floats;
    std::map<int32_t, VectorProperty> vectors;
    std::map<int32_t, std::vector<float>> matrices;
    std::map<int32_t, int32_t> integers;
    // Becomes the last word of each texture record, so a test chooses which of its bits arrive
    // clear.
    uint32_t textureFourthWord = 0;

    // Hands out the address inside the map besides the value, so a patch that keeps the address
    // sees later changes. For an unknown id the three outputs are left as they were.
    bool findFloat(const PropertySheet*, int32_t id, float& value, const float*& source,
                   int32_t& kind) override {
        auto it = floats.find(id);
        if (it == floats.end()) {
            return false;
        }
        value = it->second.value;
        source = &it->second.value;
        kind = it->second.kind;
        return true;
    }
    bool findVector(const PropertySheet*, int32_t id, ColorRGBA& value, const ColorRGBA*& source,
                    int32_t& kind) override {
        auto it = vectors.find(id);
        if (it == vectors.end()) {
            return false;
        }
        value = it->second.value;
        source = &it->second.value;
        kind = it->second.kind;
        return true;
    }
    // Reads the same map as findFloat, so a changed value looks the same whether a patch reads it
    // by id or by address.
    bool globalFloat(int32_t id, float& out) override {
        auto it = floats.find(id);
        if (it == floats.end()) {
            return false;
        }
        out = it->second.value;
        return true;
    }
    bool globalVector(int32_t id, ColorRGBA& out) override {
        auto it = vectors.find(id);
        if (it == vectors.end()) {
            return false;
        }
        out = it->second.value;
        return true;
    }
    // The count is in floats, not in matrices: a full matrix answers 16. An unknown id answers
    // null and leaves the count untouched. The pointer is into the vector, so it ends when that
    // vector is replaced or resized.
    const float* globalMatrix(int32_t id, int32_t& count) override {
        auto it = matrices.find(id);
        if (it == matrices.end()) {
            return nullptr;
        }
        count = static_cast<int32_t>(it->second.size());
        return it->second.data();
    }
    bool globalInteger(int32_t id, int32_t& out) override {
        auto it = integers.find(id);
        if (it == integers.end()) {
            return false;
        }
        out = it->second;
        return true;
    }
    // Fills all 16 bytes from four words; the first repeats the word passed in, so a test can tell
    // which record was asked for.
    void writeTextureRecord(const void*, uint32_t word, uint8_t out[16]) override {
        const uint32_t words[4] = {word, 2, 3, textureFourthWord};
        std::memcpy(out, words, sizeof(words));
    }
    // Element i holds the value i, so reading one element back also proves its position.
    void writeTextureMatrix(const void*, uint32_t, float out[16]) override {
        for (int i = 0; i < 16; ++i) {
            out[i] = static_cast<float>(i);
        }
    }
};

constexpr int32_t kAlphaId = 11;  // looked up by id at every call (kind 4)
constexpr int32_t kTintId = 12;   // read from its address (kind 1)
constexpr int32_t kFogEndId = 13; // read from its address
constexpr int32_t kFixedId = 14;  // a value that never changes: no patch
constexpr int32_t kRedId = 15;    // a component of a vector without a property of its own

// An id of -1 stands for no property, and the literal is used: floatRef(-1, 0.75f) plays as 0.75.
PropertyReference floatRef(int32_t id, float literal = 0.0f) {
    PropertyReference r;
    r.value.r = literal;
    r.propertyId = id;
    return r;
}

PropertyReference vectorRef(int32_t id) {
    PropertyReference r;
    r.propertyId = id;
    return r;
}

class CapturedCommandListTest : public DeviceTestFixture {
protected:
    void SetUp() override {
        DeviceTestFixture::SetUp();
        properties.floats[kAlphaId] = {0.25f, 4};
        properties.vectors[kTintId] = {ColorRGBA{1.0f, 0.0f, 0.0f, 1.0f}, 1};
        properties.floats[kFogEndId] = {100.0f, 2};
        properties.floats[kFixedId] = {7.0f, 0};
        properties.floats[kRedId] = {0.5f, 1};
        setCapturePropertySource(&properties);
    }
    void TearDown() override {
        // The installed source is a member of this fixture, so it is taken out before the fixture
        // is destroyed and the global pointer would dangle.
        setCapturePropertySource(nullptr);
        DeviceTestFixture::TearDown();
    }

    // The calls of a list whose values come from properties.
    static void capturePropertyCalls(ThreadedGraphicsDevice& device) {
        // The five calls cover each way a value can arrive: by id, from an address, one component
        // of a colour, a property that never changes, and a plain literal. The expected texts of
        // the call test follow this order.
        device.setBlendStateWithPropertyRef(nullptr, floatRef(kAlphaId), nullptr);
        device.setColorWithPropertyRef(vectorRef(kTintId), nullptr);
        // Only red has an id; green 0.125, blue 0.25 and alpha 1 stay literals. The capture thus
        // needs a single float patch for this colour rather than a vector patch.
        PropertyReference perComponent;
        perComponent.value = ColorRGBA{0.0f, 0.125f, 0.25f, 1.0f};
        perComponent.componentIds[0] = kRedId;
        device.setColorWithPropertyRef(perComponent, nullptr);
        // The value 7 is written into the list at capture. Setting the property to 9 later has no
        // effect on any call.
        device.setBlendStateWithPropertyRef(nullptr, floatRef(kFixedId), nullptr);
        device.setBlendStateWithPropertyRef(nullptr, floatRef(-1, 0.75f), nullptr);
    }

    TestPropertySource properties;
};

// The two configurations that call a list: recorded for a render thread, and at once without one.
class CapturedCommandListCallTest : public CapturedCommandListTest,
                                    public testing::WithParamInterface<bool> {};

// Values change once between capture and first call and again between the two calls, which
// separates values taken at capture, at the call and at replay.
TEST_P(CapturedCommandListCallTest, EveryCallReadsThePropertiesAsTheyStandThen) {
    const bool threaded = GetParam();
    RecordingGraphicsDevice* backEnd = createRecordingGraphicsDevice();
    ThreadedGraphicsDevice frontEnd(threaded, false, 4096, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    ASSERT_TRUE(frontEnd.beginCommandCapture());
    capturePropertyCalls(frontEnd);
    CapturedCommandList* list = nullptr;
    // The list arrives with one reference owned by the caller, which is given back with release().
    ASSERT_TRUE(frontEnd.endCommandCapture(&list));
    // Four values may change: the alpha, the tint, and the red component; the fixed one and the literal not.
    EXPECT_EQ(list->getMainSet().floats.size(), 2u);
    EXPECT_EQ(list->getMainSet().vectors.size(), 1u);

    properties.floats[kAlphaId].value = 0.5f;
    properties.vectors[kTintId].value = ColorRGBA{0.0f, 1.0f, 0.0f, 1.0f};
    properties.floats[kRedId].value = 0.0625f;
    properties.floats[kFixedId].value = 9.0f;
    frontEnd.callCapturedList(list);
    // A later change must not reach a call already made, though the render thread may not have run it yet.
    properties.floats[kAlphaId].value = 1.0f;
    properties.vectors[kTintId].value = ColorRGBA{0.0f, 0.0f, 1.0f, 1.0f};
    frontEnd.callCapturedList(list);
    // With a render thread the calls may still be waiting here; the reference each recorded call
    // holds keeps the list alive for them.
    list->release();
    // Needed before the texts are read, as the render thread may still be adding to them.
    frontEnd.finishRendering();

    // The first five texts belong to the first call, the rest to the second. Alpha goes from 0.5
    // to 1 and the tint from green to blue, while red stays 0.0625 because it was not changed
    // again.
    EXPECT_EQ(withoutSync(backEnd->getRecordedTexts()),
              std::vector<std::string>(
                  {"setBlendState(0.5)", "setColor(0,1,0,1)", "setColor(0.0625,0.125,0.25,1)",
                   "setBlendState(7)", "setBlendState(0.75)", "setBlendState(1)", "setColor(0,0,1,1)",
                   "setColor(0.0625,0.125,0.25,1)", "setBlendState(7)", "setBlendState(0.75)"}));
    EXPECT_EQ(errorCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Configurations, CapturedCommandListCallTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("RenderThread") : std::string("Direct");
                         });

TEST_F(CapturedCommandListTest, AListCalledInsideACaptureRunsAtEveryCallOfTheOuterListWithFreshValues) {
    RecordingGraphicsDevice* backEnd = createRecordingGraphicsDevice();
    ThreadedGraphicsDevice frontEnd(true, false, 4096, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    ASSERT_TRUE(frontEnd.beginCommandCapture());
    frontEnd.setColorWithPropertyRef(vectorRef(kTintId), nullptr);
    CapturedCommandList* inner = nullptr;
    ASSERT_TRUE(frontEnd.endCommandCapture(&inner));

    ASSERT_TRUE(frontEnd.beginCommandCapture());
    // This command has no property, so its text marks where each run of the outer list begins.
    frontEnd.setStereoTarget(1);
    // During a capture the call is itself recorded, not played; the inner list's values are read
    // when the outer list is called.
    frontEnd.callCapturedList(inner);
    CapturedCommandList* outer = nullptr;
    ASSERT_TRUE(frontEnd.endCommandCapture(&outer));
    // The outer list keeps the inner one alive: its creator may let it go.
    inner->release();

    properties.vectors[kTintId].value = ColorRGBA{0.0f, 1.0f, 0.0f, 1.0f};
    frontEnd.callCapturedList(outer);
    frontEnd.finishRendering();
    properties.vectors[kTintId].value = ColorRGBA{0.0f, 0.0f, 1.0f, 1.0f};
    frontEnd.callCapturedList(outer);
    frontEnd.finishRendering();
    outer->release();

    // The tint was red when the inner list was captured, yet red never appears: each outer call
    // reads it afresh, first green, then blue.
    EXPECT_EQ(withoutSync(backEnd->getRecordedTexts()),
              std::vector<std::string>(
                  {"setStereoTarget(1)", "setColor(0,1,0,1)", "setStereoTarget(1)", "setColor(0,0,1,1)"}));
    // The worker must have left every list it entered, the nested one included.
    EXPECT_EQ(frontEnd.getWorker()->getListDepth(), 0);
    EXPECT_EQ(errorCount(), 0u);
}

TEST_F(CapturedCommandListTest, EachRecordedCallHoldsAReferenceUntilTheRenderThreadReturns) {
    // Recording only: nothing reads the stream, so the references of the calls stay.
    ThreadedGraphicsDevice frontEnd(true, true, 65536, nullptr);
    ASSERT_TRUE(frontEnd.beginCommandCapture());
    frontEnd.setStereoTarget(0);
    CapturedCommandList* list = nullptr;
    ASSERT_TRUE(frontEnd.endCommandCapture(&list));
    for (int i = 0; i < 3; ++i) {
        frontEnd.callCapturedList(list);
    }
    // One reference belongs to the creator and one to each of the three calls: 1 + 3 = 4.
    EXPECT_EQ(list->referenceCount(), 4);

    // The render thread's side: each return gives one back.
    RecordingGraphicsDevice* backEnd = createRecordingGraphicsDevice();
    // Replays on this thread what the front end wrote, from the start of the buffer up to the
    // write cursor.
    CommandReplayer replayer(nullptr);
    ASSERT_NE(replayer.adoptRealDevice(backEnd, false), nullptr);
    const ThreadedStreamBuffer& ring = frontEnd.getCommandBuffer();
    ASSERT_TRUE(
        replayer.replayRecordedBytes(ring.getBuffer(), ring.getWriteCursor().position, ring.getSize()));
    // Only the creator's reference is left, so the release at the end drops the last one.
    EXPECT_EQ(list->referenceCount(), 1);
    EXPECT_EQ(backEnd->getRecordedNames(),
              std::vector<std::string>({"setStereoTarget", "setStereoTarget", "setStereoTarget"}));
    list->release();
}

struct FogCase {
    const char* name;
    int fogCalls; // 0 none, 1 enable, 2 enable then disable
    // 0 when the list carries a fog record, because the fog set holds a copy of that record alone;
    // otherwise one of the two special values for no fog command or fog switched off last.
    int32_t expectedOffset;
    // Mode 5 is set before the call, so 5 means the call left the fog alone; 3 is the captured
    // mode.
    int32_t fogModeAfterCall;
};

class CapturedCommandListFogTest : public CapturedCommandListTest,
                                   public testing::WithParamInterface<FogCase> {};

TEST_P(CapturedCommandListFogTest, ACallLeavesTheFogTheCaptureEndedWith) {
    const FogCase& c = GetParam();
    RecordingGraphicsDevice* backEnd = createRecordingGraphicsDevice();
    ThreadedGraphicsDevice frontEnd(false, false, 0, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    ASSERT_TRUE(frontEnd.beginCommandCapture());
    frontEnd.setStereoTarget(0);
    if (c.fogCalls >= 1) {
        PropertyReference color;
        color.value = ColorRGBA{0.5f, 0.5f, 0.5f, 1.0f};
        frontEnd.setFogWithPropertyRefs(3, floatRef(-1, 1.0f), floatRef(kFogEndId), floatRef(-1, 0.5f), color,
                                        nullptr);
    }
    if (c.fogCalls >= 2) {
        frontEnd.disableFog();
    }
    CapturedCommandList* list = nullptr;
    ASSERT_TRUE(frontEnd.endCommandCapture(&list));
    EXPECT_EQ(list->getFogOffset(), c.expectedOffset);
    // One fog record takes 32 bytes. With no fog command, or with fog switched off last, there is
    // no record to patch and the set is empty.
    EXPECT_EQ(list->getFogSet().bytes.size(), c.fogCalls == 1 ? 32u : 0u);

    // A mode and an end that no captured command uses, so a fog record left untouched can be told
    // from one the list wrote.
    FogRecord before;
    before.mode = 5;
    before.end = -1.0f;
    frontEnd.enableFog(before);
    // The end was 100 at capture; a call that used the captured value would leave 100 instead of
    // 250.
    properties.floats[kFogEndId].value = 250.0f;
    frontEnd.callCapturedList(list);
    EXPECT_EQ(frontEnd.fog.mode, c.fogModeAfterCall);
    // The fog record the list left carries the property's value at the call.
    if (c.fogCalls == 1) {
        EXPECT_EQ(frontEnd.fog.end, 250.0f);
        EXPECT_EQ(frontEnd.fog.start, 1.0f);
    } else if (c.fogCalls == 0) {
        EXPECT_EQ(frontEnd.fog.end, -1.0f);
    }
    list->release();
    EXPECT_EQ(errorCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(FogCommands, CapturedCommandListFogTest,
                         testing::Values(FogCase{"NoFog", 0, kFogOffsetUnchanged, 5},
                                         FogCase{"FogOn", 1, 0, 3},
                                         FogCase{"FogSwitchedOffLast", 2, kFogOffsetDisabled, kFogDisabled}),
                         [](const testing::TestParamInfo<FogCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CapturedCommandListTest, TheFogSetTakesThePatchesInsideTheFogRecordOnly) {
    CommandRecord record;
    ASSERT_TRUE(record.ring.create(kStreamModeGrowable, 256));
    std::vector<uint8_t> bytes(96);
    // Each byte holds its own index, so a copied byte tells where it came from.
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i);
    }
    // The record covers bytes 8 to 39, that is 32 bytes from offset 8.
    record.fogRecordOffset = 8;
    // At the record's first byte, its last float, and the first byte after it.
    record.patches.floats.pushBack(PatchEntry{1, nullptr, 8});
    record.patches.floats.pushBack(PatchEntry{2, nullptr, 36});
    record.patches.floats.pushBack(PatchEntry{3, nullptr, 40});
    // A vector at 4 covers bytes 4 to 19 and so overlaps the record from byte 8 on.
    record.patches.vectors.pushBack(PatchEntry{4, nullptr, 4});
    auto* list = new CapturedCommandList(bytes.data(), static_cast<uint32_t>(bytes.size()), record);
    const PatchSet& fogSet = list->getFogSet();
    ASSERT_EQ(fogSet.bytes.size(), 32u);
    EXPECT_EQ(fogSet.bytes[0], 8);
    EXPECT_EQ(fogSet.bytes[31], 39);
    ASSERT_EQ(fogSet.floats.size(), 2u);
    EXPECT_EQ(fogSet.floats[0].nameId, 1u);
    EXPECT_EQ(fogSet.floats[0].offset, 0u);
    // Offsets are counted anew from the record's start: 36 - 8 = 28, the last float in 32 bytes.
    EXPECT_EQ(fogSet.floats[1].offset, 28u);
    // A vector that starts before the record is not carried, though it reaches into it.
    EXPECT_TRUE(fogSet.vectors.empty());
    EXPECT_EQ(list->getFogOffset(), 0);
    // The main set keeps every patch, also those copied into the fog set.
    EXPECT_EQ(list->getMainSet().floats.size(), 3u);
    list->release();
}

TEST_F(CapturedCommandListTest, PatchesWriteDefaultsForMissingPropertiesAndKeepTheTextureRecordsOwnBit) {
    PatchSet set;
    // Layout: a float at 0, matrices at 4 and 68, then at 132 a texture record of 16 bytes
    // followed by its matrix of 64. Filling with 0xff sets every bit beforehand, including the one
    // the texture record must keep.
    set.bytes.resize(4 + 64 + 64 + 80, 0xff);
    properties.matrices[21] = std::vector<float>(12, 5.0f); // too short: no matrix
    properties.matrices[22] = std::vector<float>(16, 2.0f);
    set.floats.pushBack(PatchEntry{99, nullptr, 0});
    set.matrices.pushBack(PatchEntry{21, nullptr, 4});
    set.matrices.pushBack(PatchEntry{22, nullptr, 68});
    TexturePatchEntry texture;
    texture.recordWord = 40;
    texture.offset = 132;
    texture.flags = kTexturePatchRecord | kTexturePatchMatrix;
    set.textures.pushBack(texture);
    // The bytes hold the device's bit in the fourth word; the fresh record has it clear.
    properties.textureFourthWord = 0x7;
    applyPatchesDirectly(set);

    float f;
    std::memcpy(&f, set.bytes.data(), 4);
    EXPECT_EQ(f, kMissingPropertyFloat);
    float m[16];
    std::memcpy(m, set.bytes.data() + 4, 64);
    for (int i = 0; i < 16; ++i) {
        // Indices 0, 5, 10 and 15 are the diagonal, so the 12-float property leaves an identity
        // matrix and none of its fives.
        EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    }
    std::memcpy(m, set.bytes.data() + 68, 64);
    EXPECT_EQ(m[0], 2.0f);
    EXPECT_EQ(m[15], 2.0f);
    uint32_t words[4];
    std::memcpy(words, set.bytes.data() + 132, 16);
    EXPECT_EQ(words[0], 40u);
    // The old word was all ones and the fresh one 0x7, so of the old bits just the kept one may
    // remain.
    EXPECT_EQ(words[3], 0x7u | kTextureRecordKeptBit);
    // The matrix follows its record directly: 132 + 16 = 148.
    std::memcpy(m, set.bytes.data() + 148, 64);
    EXPECT_EQ(m[3], 3.0f);
    EXPECT_EQ(errorCount(), 0u);
}

TEST_F(CapturedCommandListTest, APatchOutsideTheBytesIsReportedAndNotWritten) {
    PatchSet set;
    set.bytes.resize(8, 0);
    // The offset 6 lies inside the 8 bytes, but the four bytes of a float would reach to 9; the
    // check has to count the value's width.
    set.floats.pushBack(PatchEntry{1, nullptr, 6});
    applyPatchesDirectly(set);
    EXPECT_EQ(set.bytes.size(), 8u);
    EXPECT_EQ(errorCount(), 1u);
}

TEST_F(CapturedCommandListTest, CapturesNestNoDeeperThanTheRecordsAllowAndTheOuterOneGoesOn) {
    RecordingGraphicsDevice* backEnd = createRecordingGraphicsDevice();
    ThreadedGraphicsDevice frontEnd(false, false, 0, nullptr);
    ASSERT_TRUE(frontEnd.adoptRealDevice(backEnd));
    ASSERT_TRUE(frontEnd.beginCommandCapture());
    // Starts at 1 because one capture is already open; after the loop all kCaptureRecordCount
    // records are in use.
    for (int depth = 1; depth < ThreadedGraphicsDevice::kCaptureRecordCount; ++depth) {
        ASSERT_TRUE(frontEnd.beginCommandCapture());
    }
    EXPECT_FALSE(frontEnd.beginCommandCapture());
    EXPECT_EQ(errorCount(), 1u);
    // Goes into the innermost capture, which the refused one must not have disturbed.
    frontEnd.setStereoTarget(2);
    CapturedCommandList* list = nullptr;
    // Each round closes the innermost capture and calls its list in the one around it, so the
    // command moves outwards one level at a time. The list can be released at once, since the
    // enclosing capture holds its own reference.
    for (int depth = ThreadedGraphicsDevice::kCaptureRecordCount; depth > 1; --depth) {
        ASSERT_TRUE(frontEnd.endCommandCapture(&list));
        frontEnd.callCapturedList(list);
        list->release();
    }
    ASSERT_TRUE(frontEnd.endCommandCapture(&list));
    EXPECT_FALSE(frontEnd.isRecording());
    frontEnd.callCapturedList(list);
    list->release();
    // The command comes out once, not once per level, and not before the outermost list is called.
    EXPECT_EQ(backEnd->getRecordedTexts(), std::vector<std::string>({"setStereoTarget(2)"}));
}

} // namespace
} // namespace vireo
