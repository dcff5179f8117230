// The unused-object collection with live script components: a run-time script component that belongs to
// no entity and that nothing refers to goes, after the script side let it go (its managed instance then
// names no engine object), while one on an entity stays with its instance bound.
#include "platform/AssetCollection.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptWrappers.h"

#include "ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

namespace vireo {

class UnusedAssetScriptsTest : public ScriptComponentTestWorld {};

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

} // namespace vireo
