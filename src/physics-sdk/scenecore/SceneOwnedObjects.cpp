// The objects a scene core makes while it is built and lets go of when it is destroyed: the swept pair
// lists of every scene, and, once its low-level scene came up, the world actor (the static actor joints to
// the world are made against) and the low-level listener the descriptor may ask for. The pair manager is
// the step's (ScenePairManager).

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/LowLevelListener.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SweptPairs.h"

#include <new>

namespace vireo::physicssdk {

void SceneCore::createSweptPairLists() {
    if ((sweptPairLists = sdkNew<SweptPairLists>(kPhysicsTagSweptPairs)) != nullptr) {
    }
}

void SceneCore::createWorldObjects(const SceneCoreDescriptor& descriptor) {
    if ((worldActor = sdkNew<ActorCore>(kPhysicsTagStaticActor, this, true, 0)) != nullptr) {
    }
    if ((descriptor.descriptorFlags & kSceneDescriptorListener) != 0) {
        if ((lowLevelListener =
                 sdkNew<LowLevelListener>(kPhysicsTagLowLevelListener, this, descriptorValueD)) != nullptr) {
        }
    }
}

// In the destructor's order, after the pair manager: the world actor, the listener, then the query records
// the scene still lists.
void SceneCore::releaseWorldObjects() {
    if (worldActor != nullptr) {
        // Destroyed at once rather than queued: no step follows that would free it.
        broadPhaseClient.releaseGroupId(worldActor->broadPhaseGroup);
        sdkDelete(worldActor);
        worldActor = nullptr;
    }
    if (lowLevelListener != nullptr) {
        sdkDelete(lowLevelListener);
        lowLevelListener = nullptr;
    }
    while (releaseQueue.size() > 0) {
        releaseQueryRecord(static_cast<QueryRecord*>(releaseQueue.at(0)));
    }
    while (queryBatches.size() > 0) {
        auto* batch = static_cast<SceneListedBatch*>(queryBatches.at(queryBatches.size() - 1));
        queryBatches.popBack();
        batch->destroyListed();
    }
    queryBatches.release();
}

void SceneCore::deleteSweptPairLists() {
    releaseSweptPairLists(sweptPairLists);
    sweptPairLists = nullptr;
}

} // namespace vireo::physicssdk
