/*
 * Spreads cloth over a pool of SDK scenes and steps each scene that holds any. Scenes are made
 * lazily when a cloth asks for a place, and a scheduling pass later either steps them or releases
 * those left empty. The jobs read the smoothed frame duration and gravity from the physics
 * manager, so beginClothPass updates that duration before it schedules them, and endClothPass
 * waits for the group before uploading what they wrote.
 */
#include "physics/ClothScenePool.h"

#include "core/jobs/JobQueue.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsScenes.h"
#include "physics/sdk/PhysicsSdkBinding.h"
#include "physics/sdk/PhysicsSdkMath.h"
#include "physics/sdk/PhysicsSdkRoot.h"
#include "physics/sdk/SdkCloth.h"
#include "physics/sdk/SdkScenes.h"
#include "world/TimeManager.h"

#include <cstdint>
#include <limits>

namespace vireo {

using physicssdk::PhysicsCloth;
using physicssdk::PhysicsScene;

namespace {

// Pool jobs read this pointer without a lock, so change it only while none are running.
ClothWriteBackFunction g_clothWriteBack = nullptr;

// A pool scene: the main scene's descriptor, default gravity and step timing; no groups, no materials.
PhysicsScene* poolCreateScene() {
    if (getEnginePhysicsSdk() == nullptr) {
        return nullptr;
    }
    physicssdk::SceneDescriptor descriptor;
    fillPhysicsSceneDescriptor(descriptor);
    PhysicsScene* scene = createEnginePhysicsScene(descriptor);
    if (scene == nullptr) {
        return nullptr;
    }
    // Only a starting value: clothSceneJob sets the gravity again before each step.
    scene->setGravity(toSdkVector({0.0f, kPhysicsDefaultGravityY, 0.0f}));
    scene->setStepTiming(kPhysicsSceneMaxStep, kPhysicsSceneMaxSubSteps, kPhysicsSceneStepMethod);
    return scene;
}

} // namespace

uint32_t clothSceneLoad(PhysicsScene& scene) {
    uint32_t load = 0;
    PhysicsCloth* const* cloths = scene.getCloths();
    for (uint32_t i = 0; i < scene.getClothCount(); ++i) {
        load += cloths[i]->getVertexCount();
    }
    return load;
}

PhysicsScene* pickClothScene() {
    DynamicArray<PhysicsScene*>& pool = getClothScenePoolEntries();
    if (getEnginePhysicsSdk() == nullptr || pool.empty()) {
        return nullptr;
    }
    size_t chosen = 0;
    // If no load is below this limit, chosen stays 0, an entry the loop has already filled.
    uint64_t smallest = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    for (size_t i = 0; i < pool.size(); ++i) {
        if (pool[i] == nullptr) {
            pool[i] = poolCreateScene();
            if (pool[i] == nullptr) {
                return nullptr;
            }
        }
        const uint32_t load = clothSceneLoad(*pool[i]);
        // The strict comparison keeps the earlier entry on a tie: loads of 300, 120 and 120 choose
        // index 1.
        if (load < smallest) {
            smallest = load;
            chosen = i;
        }
        // Nothing can beat an empty scene, and stopping here leaves later null entries unmade
        // until they are needed.
        if (load == 0) {
            break;
        }
    }
    return pool[chosen];
}

void setClothWriteBackFunction(ClothWriteBackFunction function) {
    g_clothWriteBack = function;
}

void scheduleClothPoolScenes(JobQueue* queue, int32_t group) {
    for (PhysicsScene*& scene : getClothScenePoolEntries()) {
        if (scene == nullptr) {
            continue;
        }
        if (scene->getClothCount() != 0) {
            if (queue == nullptr) {
                clothSceneJob(scene);
            } else if (group >= 0) {
                // With a queue but a negative group, the scene keeps its cloth and is simply not
                // stepped in this pass.
                queue->scheduleJob(group, clothSceneJob, scene, nullptr);
            }
        } else {
            releaseClothPoolScene(scene);
        }
    }
}

uint32_t clothSceneJob(void* userData) {
    auto* scene = static_cast<PhysicsScene*>(userData);
    PhysicsManager* manager = getPhysicsManager();
    TimeManager* time = getTimeManager();
    // The negated comparison also turns away NaN, and a zero duration must not reach the division
    // below.
    if (manager == nullptr || time == nullptr || !(manager->smoothedFrameDelta > 0.0f)) {
        return 0;
    }
    const float step = manager->smoothedFrameDelta;
    // Scaling by this ratio makes one step change velocity as much as one fixed step would: with a
    // fixed step of 0.02 and a frame of 0.01 the ratio is 2, and doubled gravity over half the
    // time gives the same change.
    const float ratio = time->getFixedDeltaTime() / step;
    const Vector3& gravity = manager->gravity;
    scene->setGravity(toSdkVector({gravity.x * ratio, gravity.y * ratio, gravity.z * ratio}));
    PhysicsCloth* const* cloths = scene->getCloths();
    const uint32_t count = scene->getClothCount();
    for (uint32_t i = 0; i < count; ++i) {
        const physicssdk::Vector3 a = cloths[i]->getAcceleration();
        cloths[i]->setAcceleration(a.x * ratio, a.y * ratio, a.z * ratio);
    }
    stepEnginePhysicsScene(*scene, step);
    // Runs after the step, still inside the job, so the results are written before the group
    // counts as finished.
    if (g_clothWriteBack != nullptr) {
        for (uint32_t i = 0; i < count; ++i) {
            g_clothWriteBack(cloths[i]->userData);
        }
    }
    return 0;
}

} // namespace vireo
