// A material's pass caches on a device that records pass state: a recorded pass is replayed while the
// keyword mask and the fog mode stay, and prepared (and recorded) again when they change or when a
// property of the material changed; passes whose state the cache cannot see are never recorded.
#include "gfx/shaders/Material.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/RecordedPassState.h"
#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/ShaderPassState.h"
#include "support/MaterialTestWorld.h"
#include "support/RecordingGraphicsDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vireo {

// The recording device's own record of a pass: the calls the preparation made, replayed as one call.
class PassRecordingDevice : public RecordingGraphicsDevice {
public:
    // Stands in for a device state block. It keeps the joined names of the calls made while it was
    // recorded, and a reference to its device, so the device has to outlive it.
    class Recording : public RecordedPassState {
    public:
        Recording(PassRecordingDevice& owner, std::string calls) : device(owner), calls(std::move(calls)) {}
        // The counter goes up before the possible delete, since no member may be touched after it.
        // With freeMemory false the object is counted as destroyed but its memory stays with the
        // caller.
        void destroy(bool freeMemory) override {
            ++device.destroyedRecordings;
            if (freeMemory) {
                delete this;
            }
        }
        // A replay leaves one entry named "replay" in the log, with the original names as its
        // detail, so a test can tell it from a preparation by name.
        void replay() override { device.recordDraw("replay", calls); }

    private:
        PassRecordingDevice& device;
        std::string calls;
    };

    bool beginPassStateRecording() override {
        // Counted even when the device refuses, so a beginCount of 0 proves that the material did
        // not ask at all.
        ++beginCount;
        if (!records) {
            return false;
        }
        // Marks a position in the shared log instead of clearing it. With 4 calls logged here and
        // 7 at the end, the recording takes entries 4, 5 and 6. Clearing the log in between would
        // lose them.
        recordingFrom = getRecordedCalls().size();
        return true;
    }
    bool endPassStateRecording(RecordedPassState*& recorded) override {
        // A refusal leaves the caller's pointer as it was and creates nothing.
        if (!stores) {
            return false;
        }
        std::string calls;
        const auto& all = getRecordedCalls();
        for (size_t i = recordingFrom; i < all.size(); ++i) {
            calls += all[i].name + ";";
        }
        recorded = new Recording(*this, calls);
        ++storedRecordings;
        return true;
    }

    // The two switches refuse at different moments: records at the beginning, before the pass is
    // prepared, and stores at the end, after it.
    bool records = true;
    bool stores = true;
    size_t recordingFrom = 0;
    int beginCount = 0;
    int storedRecordings = 0;
    int destroyedRecordings = 0;
};

namespace {

// In the first alternative, pass 0 blends by two declared properties, pass 1 names a depth test
// property the shader does not declare, and pass 2 is a capture. No pass state uses tint, so
// changing it alters the material without altering any device state. The second alternative gives
// the caches a second slot to fill.
constexpr char kCachedShader[] = R"(shader "Cache/Passes" {
    properties { src ("Source", float) = 1 dst ("Destination", float) = 0 tint ("Tint", colour) = (1, 1, 1, 1) }
    alternative {
        pass { cull off blend [src] [dst] }
        pass { depthtest [outsideTest] }
        capture { name "grab" }
        pass { tags { lightpass = "shadowwriter" } cull front }
    }
    alternative { pass { cull back } }
})";

} // namespace

// The fixture owns the device through a raw pointer; the shader and the material come from the
// world and are not deleted here.
class MaterialPassCacheTest : public testing::Test {
protected:
    void SetUp() override {
        device = new PassRecordingDevice();
        previous = getGraphicsDevice();
        setGraphicsDevice(device);
        world.start();
        shader = world.shaderFromSource(kCachedShader);
        ASSERT_NE(shader, nullptr);
        material = world.materialFor(shader);
        setSceneFogMode(0);
    }
    void TearDown() override {
        // The world stops while the recording device is still installed and alive, because
        // destroying a recording writes to the device's counter. The device is deleted last.
        world.stop();
        setSceneFogMode(0);
        setGraphicsDevice(previous);
        delete device;
    }

    // The names of the calls the last apply made.
    std::vector<std::string> applyAndRecord(int32_t pass, int32_t alternative = 0, bool useCache = true) {
        // Clearing the log does not harm earlier recordings, which hold their own copy of the
        // names.
        device->clearRecordedCalls();
        material->applyPass(pass, alternative, useCache);
        return device->getRecordedNames();
    }
    static bool replayedOnly(const std::vector<std::string>& names) {
        // The whole list must match, so a replay followed by any further state call does not pass.
        return names == std::vector<std::string>{"replay"};
    }
    static bool prepared(const std::vector<std::string>& names) {
        return std::find(names.begin(), names.end(), "setBlendState") != names.end();
    }

    MaterialTestWorld world;
    PassRecordingDevice* device = nullptr;
    GraphicsDevice* previous = nullptr;
    Shader* shader = nullptr;
    Material* material = nullptr;
};

TEST_F(MaterialPassCacheTest, TheSecondApplyOfAPassReplaysTheRecordingAndReturnsTheStoredBinding) {
    const PassBinding* first = material->applyPass(0, 0, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(device->storedRecordings, 1);
    device->clearRecordedCalls();
    // The same pointer must come back, though this time nothing was prepared.
    EXPECT_EQ(material->applyPass(0, 0, true), first);
    EXPECT_TRUE(replayedOnly(device->getRecordedNames()));
}

TEST_F(MaterialPassCacheTest, AChangedFogModeOrKeywordMaskPreparesAndRecordsThePassAgain) {
    const struct {
        const char* name;
        void (*change)();
    } changes[] = {
        {"fog", [] { setSceneFogMode(1); }},
        {"global keyword", [] { enableGlobalShaderKeyword("CACHE_KEYWORD"); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        setSceneFogMode(0);
        getGlobalShaderKeywordMask() = 0;
        // Each row starts without recordings from the row before. The destroyed count is read
        // after this flush, so the one extra destruction expected below belongs to the change
        // alone.
        material->flushPassCaches();
        applyAndRecord(0);
        ASSERT_TRUE(replayedOnly(applyAndRecord(0)));
        const int destroyed = device->destroyedRecordings;
        c.change();
        EXPECT_TRUE(prepared(applyAndRecord(0)));
        EXPECT_EQ(device->destroyedRecordings, destroyed + 1);
        EXPECT_TRUE(replayedOnly(applyAndRecord(0)));
    }
}

TEST_F(MaterialPassCacheTest, TheLightModePassesCacheByKeywordsAlone) {
    ASSERT_NE(material->applyLightMode8Pass(0), nullptr);
    EXPECT_EQ(device->storedRecordings, 1);
    device->clearRecordedCalls();
    // For an ordinary pass this fog change would force a new preparation; here the recording is
    // still replayed.
    setSceneFogMode(2);
    material->applyLightMode8Pass(0);
    EXPECT_TRUE(replayedOnly(device->getRecordedNames()));
    enableGlobalShaderKeyword("CACHE_LIGHT_KEYWORD");
    device->clearRecordedCalls();
    material->applyLightMode8Pass(0);
    EXPECT_FALSE(replayedOnly(device->getRecordedNames()));
    EXPECT_EQ(device->storedRecordings, 2);
    // The pass has no light-mode-9 form.
    EXPECT_EQ(material->applyLightMode9Pass(0), nullptr);
}

TEST_F(MaterialPassCacheTest, PassesWhoseStateTheCacheCannotSeeArePreparedEveryTimeWithoutAskingTheDevice) {
    for (int32_t pass : {1, 2}) {
        SCOPED_TRACE(pass);
        // The device would accept a recording here, so a count of 0 shows that the material
        // decided against it beforehand.
        device->beginCount = 0;
        for (int i = 0; i < 3; ++i) {
            material->applyPass(pass, 0, true);
        }
        EXPECT_EQ(device->beginCount, 0);
        EXPECT_EQ(device->storedRecordings, 0);
    }
    // The depth pass reads a property outside the shader's sheet, so it is prepared each time.
    EXPECT_NE(applyAndRecord(1), std::vector<std::string>{"replay"});
}

TEST_F(MaterialPassCacheTest, WithoutTheCacheNoEntryIsMadeOrUsed) {
    material->applyPass(0, 0, false);
    EXPECT_TRUE(material->passCaches.empty());
    material->applyPass(0, 1, true);
    // Caches are indexed by alternative: using alternative 1 gives two slots, and slot 0 stays
    // without entries.
    ASSERT_EQ(material->passCaches.size(), 2u);
    EXPECT_TRUE(material->passCaches[0].entries.empty());
    // A valid entry stays untouched by an uncached apply.
    EXPECT_NE(applyAndRecord(0, 1, false), std::vector<std::string>{"replay"});
    EXPECT_EQ(device->storedRecordings, 1);
    EXPECT_TRUE(replayedOnly(applyAndRecord(0, 1, true)));
}

TEST_F(MaterialPassCacheTest, APropertyChangeFlushesEveryEntryOfEveryAlternativeAtTheNextApply) {
    material->applyPass(0, 0, true);
    material->applyPass(0, 1, true);
    material->applyLightMode8Pass(0);
    ASSERT_EQ(device->storedRecordings, 3);
    material->setColor(world.name("tint"), ColorRGBA{0.5f, 0.5f, 0.5f, 1.0f});
    // The setter just marks the caches stale. The next apply destroys all three recordings,
    // although it needs one pass of one alternative, and then clears the mark so that later
    // applies can replay again.
    EXPECT_EQ(device->destroyedRecordings, 0);
    EXPECT_TRUE(prepared(applyAndRecord(0)));
    EXPECT_EQ(device->destroyedRecordings, 3);
    EXPECT_EQ(material->passCachesStale, 0);
}

TEST_F(MaterialPassCacheTest, ADeviceThatDoesNotStoreLeavesTheEntryEmpty) {
    device->stores = false;
    applyAndRecord(0);
    EXPECT_TRUE(prepared(applyAndRecord(0)));
    EXPECT_EQ(material->passCaches[0].entries[0].recorded, nullptr);
    // Storing is allowed again so that the refusal at the beginning is tested by itself.
    device->stores = true;
    device->records = false;
    EXPECT_TRUE(prepared(applyAndRecord(0)));
    EXPECT_EQ(device->storedRecordings, 0);
}

TEST_F(MaterialPassCacheTest, TheMaterialsKeywordsJoinTheGlobalOnesOnlyForTheCall) {
    getGlobalShaderKeywordMask() = shaderKeywordBit(2);
    material->enableKeyword("CACHE_OWN");
    // Pass 7 lies beyond the passes the shader declares, so the global mask must be intact after a
    // call with nothing to apply as well.
    for (int32_t pass : {0, 1, 2, 3, 7}) {
        material->applyPass(pass, 0, true);
        EXPECT_EQ(getGlobalShaderKeywordMask(), shaderKeywordBit(2)) << pass;
    }
    material->applyLightMode8Pass(0);
    material->applyPassOfShader(0, world.shaderFromSource(kCachedShader), 0);
    EXPECT_EQ(getGlobalShaderKeywordMask(), shaderKeywordBit(2));
    // The recording was made for the union.
    EXPECT_EQ(material->passCaches[0].entries[0].keywordMask,
              shaderKeywordBit(2) | shaderKeywordBit(getShaderKeywordIndex("CACHE_OWN")));
}

TEST_F(MaterialPassCacheTest, AnotherShadersPassIsPreparedWithTheMaterialsSheetWithoutCaching) {
    Shader* other = world.shaderFromSource(kCachedShader);
    // The second round would show a replay if the first had been cached.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(prepared(([&] {
            device->clearRecordedCalls();
            material->applyPassOfShader(0, other, 0);
            return device->getRecordedNames();
        })()));
    }
    EXPECT_EQ(device->beginCount, 0);
    EXPECT_TRUE(material->passCaches.empty());
}

TEST_F(MaterialPassCacheTest, AChangedStatePropertyMakesNewDeviceStatesAndAnyOtherPropertyDoesNot) {
    ParsedShader* parsed = getShaderParsedForm(shader);
    ShaderPassState* blended = parsed->alternatives[0]->passes[0];
    // The count is taken relative to now, as the material may already have made handles.
    const size_t before = blended->stateHandles.size();
    const uint32_t key = material->stateKey;
    material->setColor(world.name("tint"), ColorRGBA{0.1f, 0.2f, 0.3f, 1.0f});
    EXPECT_EQ(material->stateKey, key);
    EXPECT_EQ(blended->stateHandles.size(), before);
    // Source factor 1 becomes 5 and pass 0 blends by it, so the setter itself makes one new set of
    // handles; no apply happens before the checks.
    material->setFloat(world.name("src"), 5.0f);
    EXPECT_NE(material->stateKey, key);
    EXPECT_EQ(blended->stateHandles.size(), before + 1);
}

} // namespace vireo
