// The physics manager's cloth pass, once per rendered frame: the skinned meshes that drive skin-attached
// cloth are skinned, the hand-overs made off the main thread are completed, the cloth pool's scenes are
// stepped as jobs, and the skinned vertices the jobs wrote are uploaded. It stands above the pool and the
// skin-attached cloth, which it both drives.

#include "core/jobs/JobQueue.h"
#include "gfx/mesh/SkinningRenderer.h"
#include "physics/ClothScenePool.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsScenes.h"
#include "physics/SkinAttachedCloth.h"
#include "world/TimeManager.h"

namespace vireo {

using physicssdk::PhysicsScene;

void PhysicsManager::beginClothPass() {
    TimeManager* time = getTimeManager();
    const float delta = time != nullptr ? time->getDeltaTime() : 0.0f;
    smoothedFrameDelta = smoothedFrameDelta == 0.0f
                             ? delta
                             : static_cast<float>(delta * kClothDeltaSmoothingNew +
                                                  smoothedFrameDelta * kClothDeltaSmoothingPrevious);
    DynamicArray<PhysicsScene*>& pool = getClothScenePoolEntries();
    JobQueue* queue = getJobQueue();
    clothJobGroup = -1;
    if (pool.empty()) {
        return;
    }
    skinVisibleRenderers(true, &clothSkinningWork);
    // Hand-overs made off the main thread that need their cloths made anew, before any scene steps.
    completeSkinnedClothHandOvers();
    if (queue != nullptr) {
        clothJobGroup = queue->createGroup(static_cast<int32_t>(pool.size()));
    }
    scheduleClothPoolScenes(queue, clothJobGroup);
}

void PhysicsManager::endClothPass() {
    if (clothJobGroup >= 0) {
        if (JobQueue* queue = getJobQueue()) {
            queue->waitForGroup(clothJobGroup);
        }
        clothJobGroup = -1;
    }
    uploadSkinnedVertexCopies(clothSkinningWork);
    clothSkinningWork.freeStorage();
}

} // namespace vireo
