// The unused-object collection with live script components: a run-time script component that belongs to
// no entity and that nothing refers to goes, after the script side let it go (its managed instance then
// names no engine object), while one on an entity stays with its instance bound; data assets held in script
// fields stay exactly while a root reaches them, through the stored fields and through the managed walk.
#include "platform/AssetCollection.h"
#include "scripting/ManagedInvocation.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptWrappers.h"
#include "world/TextAsset.h"

#include "ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

class UnusedAssetScriptsTest : public ScriptComponentTestWorld {
protected:
    ScriptComponent* makeDataAsset() {
        auto* asset = static_cast<ScriptComponent*>(
            produceObject(ScriptComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        asset->setScriptByClass(testClass("HeldDataAsset"), nullptr);
        return asset;
    }
};

TEST_F(UnusedAssetScriptsTest, AnUnreferencedStandaloneScriptGoesAndItsInstanceLetsGoOfIt) {
    auto* standalone = static_cast<ScriptComponent*>(
        produceObject(ScriptComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    standalone->setScriptByClass(testClass("LifecycleScript"), nullptr);
    ASSERT_NE(standalone->instance(), nullptr);
    const int32_t standaloneId = standalone->getInstanceId();
    // The wrapper outlives the component: a strong handle keeps it from the collector.
    const uint32_t handle = newStrongGcHandle(standalone->instance());

    Entity* entity = makeEntity();
    ScriptComponent* attached = addScript(entity, "LifecycleScript");
    ASSERT_NE(attached->instance(), nullptr);

    collectUnusedAssets(false);

    EXPECT_EQ(ObjectReference::resolveChecked(standaloneId, ScriptComponent::kClassId), nullptr);
    EXPECT_EQ(findScriptWrapperNative(asScriptWrapper(gcHandleTarget(handle)), ScriptComponent::kClassId),
              nullptr);
    EXPECT_TRUE(attached->isInstanceBound());
    freeGcHandle(handle);
}

// How the scene script and the two data assets refer to each other before the collection, and which assets
// stay. The scene script is a root; the data assets are candidates.
struct HeldAssetShape {
    const char* name;
    void (*build)(ScriptComponent* scene, ScriptComponent* first, ScriptComponent* second);
    bool firstStays;
    bool secondStays;
};

// Calls the script's one-object method with another script object's instance (or null).
void holdInField(ScriptComponent* holder, ScriptComponent* target, const char* method = "Hold") {
    ScriptInvocationWithArguments call(holder->findMethod(method));
    call.target = holder->instance();
    call.arguments.addManagedObject(target != nullptr ? target->instance() : nullptr);
    call.invokeIfValid();
}

const HeldAssetShape kHeldAssetShapes[] = {
    {"nothing refers to either", [](ScriptComponent*, ScriptComponent*, ScriptComponent*) {}, false, false},
    {"a scene script's field",
     [](ScriptComponent* scene, ScriptComponent* first, ScriptComponent*) { holdInField(scene, first); },
     true, false},
    {"a scene script's array field",
     [](ScriptComponent* scene, ScriptComponent*, ScriptComponent* second) {
         holdInField(scene, second, "HoldInList");
     },
     false, true},
    {"a chain through a data asset's field",
     [](ScriptComponent* scene, ScriptComponent* first, ScriptComponent* second) {
         holdInField(scene, first);
         holdInField(first, second);
     },
     true, true},
    {"a cycle of data assets that no root reaches",
     [](ScriptComponent*, ScriptComponent* first, ScriptComponent* second) {
         holdInField(first, second);
         holdInField(second, first);
     },
     false, false},
    {"a field set back to null",
     [](ScriptComponent* scene, ScriptComponent* first, ScriptComponent*) {
         holdInField(scene, first);
         holdInField(scene, nullptr);
     },
     false, false},
};

// Without the managed walk the scene script's stored fields are followed like any object's references.
TEST_F(UnusedAssetScriptsTest, DataAssetsInStoredScriptFieldsStayExactlyWhileASceneScriptReachesThem) {
    for (const HeldAssetShape& shape : kHeldAssetShapes) {
        SCOPED_TRACE(shape.name);
        ScriptComponent* scene = addScript(makeEntity(), "AssetHoldingScript");
        ScriptComponent* first = makeDataAsset();
        ScriptComponent* second = makeDataAsset();
        ASSERT_NE(first->instance(), nullptr);
        ASSERT_NE(second->instance(), nullptr);
        const int32_t firstId = first->getInstanceId();
        const int32_t secondId = second->getInstanceId();
        shape.build(scene, first, second);

        collectUnusedAssets(false);

        EXPECT_EQ(ObjectReference::resolveChecked(firstId, ScriptComponent::kClassId) != nullptr,
                  shape.firstStays);
        EXPECT_EQ(ObjectReference::resolveChecked(secondId, ScriptComponent::kClassId) != nullptr,
                  shape.secondStays);
        EXPECT_TRUE(scene->isInstanceBound());
        // The next shape starts without the scene script or what it kept.
        destroyObjectImmediately(scene->getEntity(), true);
        collectUnusedAssets(false);
        EXPECT_EQ(ObjectReference::resolveChecked(firstId, ScriptComponent::kClassId), nullptr);
        EXPECT_EQ(ObjectReference::resolveChecked(secondId, ScriptComponent::kClassId), nullptr);
    }
}

// A field that is never stored is seen only by the managed walk: the asset it holds goes without the walk
// and stays with it, as does every engine object a live script object wraps.
TEST_F(UnusedAssetScriptsTest, AnAssetHeldOnlyByAnUnstoredFieldStaysOnlyWithTheManagedWalk) {
    for (const bool includeManaged : {false, true}) {
        SCOPED_TRACE(includeManaged ? "with the managed walk" : "without the managed walk");
        ScriptComponent* scene = addScript(makeEntity(), "AssetHoldingScript");
        Object* asset = produceObject(TextAsset::kClassId, 0, kMemLabelObject, kCreateRegistered);
        ASSERT_NE(asset, nullptr);
        ScriptWrapper* wrapper = getOrCreateScriptWrapper(asset);
        ASSERT_NE(wrapper, nullptr);
        const int32_t assetId = asset->getInstanceId();
        ScriptComponent* data = makeDataAsset();
        const int32_t dataId = data->getInstanceId();
        {
            ScriptInvocationWithArguments call(scene->findMethod("HoldUnstored"));
            call.target = scene->instance();
            call.arguments.addManagedObject(asManagedObject(wrapper));
            call.invokeIfValid();
        }

        collectUnusedAssets(includeManaged);

        EXPECT_EQ(ObjectReference::resolve(assetId) != nullptr, includeManaged);
        EXPECT_EQ(ObjectReference::resolve(dataId) != nullptr, includeManaged);
        for (const int32_t id : {assetId, dataId}) {
            if (Object* left = ObjectReference::resolve(id)) {
                destroyObjectImmediately(left, true);
            }
        }
        destroyObjectImmediately(scene->getEntity(), true);
    }
}

} // namespace vireo
