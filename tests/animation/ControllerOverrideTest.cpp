// Covers the controller override asset: overrides set by clip name (unknown names change nothing, a second
// set updates the first pair), the effective and mapped clip lists with a destroyed override, the motion
// binding table built from the effective clips and released by every change, the pairs kept while the
// controller is missing (nothing is built then), the same controller set again keeping the table, the
// stored form read back byte for byte in the stream, swapped and converting kinds, and a stored controller
// that leads back to the override (itself, or through a second override) cleared at load with one report.
#include "animation/clips/AnimationClipAsset.h"
#include "animation/motion/ControllerOverrideAsset.h"
#include "core/objects/ClassRegistry.h"
#include "serialize/TransferFlags.h"
#include "serialize/TypeTree.h"
#include "support/EntityTestWorld.h"
#include "support/ObjectStreams.h"
#include "support/ReportCapture.h"
#include "world/components/ObjectDestruction.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {
namespace {

// A controller of the test's own with a runtime constant and a clip list.
class OverrideTestController : public AnimationControllerBase {
public:
    static constexpr int32_t kClassId = 91;
    static constexpr char kClassName[] = "OverrideTestController";
    OverrideTestController(MemoryLabel label, ObjectCreationMode mode)
        : AnimationControllerBase(label, mode) {}
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(OverrideTestController, label, label, mode);
    }
    const ControllerConstant* getRuntimeConstant() override { return hasConstant ? &constant : nullptr; }
    void getAnimationClips(DynamicArray<ObjectReference>& out) override { out = clips; }

    ControllerConstant constant;
    bool hasConstant = true;
    DynamicArray<ObjectReference> clips;
};

void overrideTestClasses() {
    registerAnimationClipAssetClass();
    registerControllerOverrideAssetClass();
    addClassRecord(OverrideTestController::kClassId, AnimationControllerBase::kClassId,
                   OverrideTestController::kClassName, static_cast<int32_t>(sizeof(OverrideTestController)),
                   &OverrideTestController::create, false);
}

class ControllerOverrideTest : public ::testing::Test {
protected:
    void SetUp() override {
        startEntityTestWorld(overrideTestClasses, registerControllerOverrideMessages);
        controller = make<OverrideTestController>();
        for (const char* name : {"walk", "run", "jump"}) {
            AnimationClipAsset* clip = make<AnimationClipAsset>();
            clip->setName(name);
            clips.push_back(clip);
            controller->clips.pushBack(ref(clip));
        }
        replacement = make<AnimationClipAsset>();
        replacement->setName("sprint");
        asset = make<ControllerOverrideAsset>();
    }
    void TearDown() override { stopEntityTestWorld(); }

    template <typename T> T* make() {
        return static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
    }
    static ObjectReference ref(Object* object) { return ObjectReference{object->getInstanceId()}; }

    OverrideTestController* controller = nullptr;
    std::vector<AnimationClipAsset*> clips;
    AnimationClipAsset* replacement = nullptr;
    ControllerOverrideAsset* asset = nullptr;
};

TEST_F(ControllerOverrideTest, OverridesBySourceNameKeepOnePairPerClip) {
    asset->setController(ref(controller));
    asset->setOverrideByName("swim", ref(replacement));
    EXPECT_TRUE(asset->clipOverrides.empty());
    asset->setOverrideByName("run", ref(clips[0]));
    asset->setOverrideByName("run", ref(replacement));
    ASSERT_EQ(asset->clipOverrides.size(), 1u);
    EXPECT_EQ(asset->getOverrideByName("run", false).instanceId, replacement->getInstanceId());
    EXPECT_EQ(asset->getOverrideForClip(ref(clips[1]), true).instanceId, replacement->getInstanceId());
    EXPECT_EQ(asset->getOverrideByName("walk", true).instanceId, 0);
    DynamicArray<ObjectReference> effective;
    asset->getEffectiveClips(effective);
    ASSERT_EQ(effective.size(), 3u);
    EXPECT_EQ(effective[1].instanceId, replacement->getInstanceId());
    EXPECT_EQ(effective[2].instanceId, clips[2]->getInstanceId());
    // A destroyed override: the effective list falls back to the source, the mapped list keeps the id.
    const int32_t stale = replacement->getInstanceId();
    deleteObject(replacement);
    asset->getEffectiveClips(effective);
    EXPECT_EQ(effective[1].instanceId, clips[1]->getInstanceId());
    DynamicArray<ObjectReference> mapped;
    asset->getMappedClips(mapped);
    EXPECT_EQ(mapped[1].instanceId, stale);
    EXPECT_EQ(asset->getOverrideByName("run", true).instanceId, clips[1]->getInstanceId());
}

TEST_F(ControllerOverrideTest, TheTableIsBuiltFromTheEffectiveClipsAndReleasedByChanges) {
    asset->setController(ref(controller));
    MotionBindingTable* table = asset->getMotionBindingTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->clipSet->clipCount, 3u);
    EXPECT_EQ(asset->getMotionBindingTable(), table);
    // The same controller again keeps the table; an override releases it.
    asset->setController(ref(controller));
    EXPECT_EQ(asset->motionBindingTable, table);
    asset->setOverrideByName("jump", ref(replacement));
    EXPECT_EQ(asset->motionBindingTable, nullptr);
    ASSERT_NE(asset->getMotionBindingTable(), nullptr);
    // A change notice of a motion releases it too.
    sendMessageToComponent(asset, kMotionChangedMessage, nullptr);
    EXPECT_EQ(asset->motionBindingTable, nullptr);
}

TEST_F(ControllerOverrideTest, ThePairsStayWhenTheControllerIsMissingOrHasNoConstant) {
    asset->setController(ref(controller));
    asset->setOverrideByName("walk", ref(replacement));
    controller->hasConstant = false;
    EXPECT_EQ(asset->getMotionBindingTable(), nullptr);
    EXPECT_EQ(asset->clipOverrides.size(), 1u);
    asset->setController(ObjectReference{});
    EXPECT_EQ(asset->getMotionBindingTable(), nullptr);
    ASSERT_EQ(asset->clipOverrides.size(), 1u);
    EXPECT_EQ(asset->clipOverrides[0].overrideClip.instanceId, replacement->getInstanceId());
    // The controller back: the kept pair applies again.
    controller->hasConstant = true;
    asset->setController(ref(controller));
    EXPECT_EQ(asset->getOverrideByName("walk", false).instanceId, replacement->getInstanceId());
    EXPECT_NE(asset->getMotionBindingTable(), nullptr);
}

TEST_F(ControllerOverrideTest, TheStoredFormReadsBackInEveryKind) {
    asset->setName("brawler");
    asset->setController(ref(controller));
    asset->setOverrideByName("walk", ref(replacement));
    asset->setOverrideByName("jump", ObjectReference{});
    for (const uint32_t flags : {0u, kTransferSwapBytes}) {
        DynamicArray<uint8_t> bytes = writeObjectStream(*asset, flags);
        ControllerOverrideAsset* loaded = make<ControllerOverrideAsset>();
        ByteArrayPagedInput source(&bytes);
        if (flags == 0) {
            StreamReader reader;
            reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
            loaded->transferStreamRead(reader);
            reader.cursor.close();
        } else {
            SwappedStreamReader reader;
            reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
            loaded->transferStreamReadSwapped(reader);
            reader.cursor.close();
        }
        ASSERT_EQ(loaded->clipOverrides.size(), 2u);
        const DynamicArray<uint8_t> again = writeObjectStream(*loaded, flags);
        EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()),
                  std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    DynamicArray<uint8_t> stored = writeObjectStream(*asset, 0);
    TypeTree tree;
    generateTypeTree(*asset, tree, 0);
    ControllerOverrideAsset* converted = make<ControllerOverrideAsset>();
    readObjectConverting(*converted, tree, stored);
    ASSERT_EQ(converted->clipOverrides.size(), 2u);
    EXPECT_EQ(converted->clipOverrides[1].sourceClip.instanceId, clips[2]->getInstanceId());
    const DynamicArray<uint8_t> again = writeObjectStream(*converted, 0);
    EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()),
              std::vector<uint8_t>(stored.begin(), stored.end()));
}

TEST_F(ControllerOverrideTest, AStoredControllerThatLeadsBackToTheOverrideIsClearedAtLoad) {
    struct Case {
        const char* name;
        // What the stored controller field names: the loaded override itself, a second override that
        // names the loaded one, or a second override that names the real controller.
        enum { kItself, kOverrideBack, kOverrideOn } stored;
        bool refused;
    };
    const Case cases[] = {
        {"itself", Case::kItself, true},
        {"an override naming it", Case::kOverrideBack, true},
        {"an override of the controller", Case::kOverrideOn, false},
    };
    for (const Case& c : cases) {
        ControllerOverrideAsset* loaded = make<ControllerOverrideAsset>();
        loaded->setName("looped");
        ControllerOverrideAsset* second = make<ControllerOverrideAsset>();
        second->controller = c.stored == Case::kOverrideOn ? ref(controller) : ref(loaded);
        ControllerOverrideAsset* written = make<ControllerOverrideAsset>();
        written->setName("looped");
        written->controller = c.stored == Case::kItself ? ref(loaded) : ref(second);
        DynamicArray<uint8_t> bytes = writeObjectStream(*written, 0);
        ByteArrayPagedInput source(&bytes);
        StreamReader reader;
        reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
        loaded->transferStreamRead(reader);
        reader.cursor.close();
        ReportCapture reports;
        loaded->awake(kAwakeLoadedOnMainThread);
        if (c.refused) {
            ASSERT_EQ(reports.count(), 1u) << c.name;
            EXPECT_TRUE(reports.contains("looped")) << c.name;
            EXPECT_TRUE(reports.contains("\"controller\"")) << c.name;
            EXPECT_EQ(loaded->getController().instanceId, 0) << c.name;
            EXPECT_EQ(loaded->getRuntimeConstant(), nullptr) << c.name;
            EXPECT_EQ(second->getRuntimeConstant(), nullptr) << c.name;
        } else {
            EXPECT_EQ(reports.count(), 0u) << c.name;
            EXPECT_EQ(loaded->getController().instanceId, second->getInstanceId()) << c.name;
            EXPECT_EQ(loaded->getRuntimeConstant(), &controller->constant) << c.name;
        }
    }
}

} // namespace
} // namespace vireo
