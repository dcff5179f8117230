// The scene core's queries and records for the scene interface: the query records it lists and destroys,
// the actors of a body's island, the active transforms of the awake bodies, and the notice that a shape
// was released.

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/ManagedObjectTable.h"
#include "physics-sdk/scenecore/QueryRecord.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"

#include <new>

namespace vireo::physicssdk {

void QueryRecord::release(uint32_t freeFlag) {
    this->~QueryRecord();
    if ((freeFlag & 1u) != 0) {
        physicsFree(this);
    }
}

void SceneCore::onShapeReleased(ShapeCore* shape) {
    if (optionalManager != nullptr) {
        optionalManager->onShapeRemoved(shape);
    }
    if (clothClient != nullptr) {
        clothClient->clothShapeReleased(shape);
    }
    if (shapeReleaseListener != nullptr) {
        shapeReleaseListener->shapeReleased(shape);
    }
}

// ---- query records ----

QueryRecord* SceneCore::createQueryRecord(const QueryRecordDescriptor& descriptor) {
    if (descriptor.target == nullptr || descriptor.mode >= kQueryRecordModeCount) {
        return nullptr;
    }
    auto* record = sdkNew<QueryRecord>(kPhysicsTagQueryRecord);
    if (record == nullptr) {
        return nullptr;
    }
    record->attach(this, descriptor.target, descriptor.mode);
    if (!releaseQueue.pushBack(record)) {
        // An unlisted record would outlive the scene.
        record->release(1);
        return nullptr;
    }
    return record;
}

bool SceneCore::releaseQueryRecord(QueryRecord* record) {
    for (uint32_t i = 0; i < releaseQueue.size(); ++i) {
        if (releaseQueue.at(i) == record) {
            releaseQueue.begin()[i] = releaseQueue.at(releaseQueue.size() - 1);
            releaseQueue.popBack();
            record->release(1);
            return true;
        }
    }
    return false;
}

// ---- islands ----
// A body is always in an island of the bodies joined to it by joints: alone, it is an island of one. The
// island's root keeps the member list (islandNext from the root) and the member count.

uint32_t SceneCore::getIslandActorCount(RigidBodyCore* body) {
    return static_cast<uint32_t>(body->islandRoot()->islandCount);
}

uint32_t SceneCore::getIslandActors(RigidBodyCore* body, ActorCore** out, uint32_t capacity,
                                    uint32_t& iterator) {
    RigidBodyCore* member = body->islandRoot();
    for (uint32_t skipped = 0; member != nullptr && skipped < iterator; ++skipped) {
        member = member->islandNext;
    }
    uint32_t written = 0;
    for (; member != nullptr && written < capacity; member = member->islandNext) {
        out[written++] = member;
        ++iterator;
    }
    return written;
}

// ---- active transforms ----

void SceneCore::buildActiveTransforms() {
    activeTransforms.clear();
    for (uint32_t i = 0; i < liveActors.size(); ++i) {
        auto* actor = static_cast<ActorCore*>(liveActors.at(i));
        RigidBodyCore* body = actor->getBody();
        if (body == nullptr || !actor->isAwake()) {
            continue;
        }
        ActiveTransform record;
        record.actor = actor;
        record.userWord = actor->creationValue;
        record.pose.rotation.fromQuaternion(body->pose.rotation);
        record.pose.translation = body->pose.position;
        if (!activeTransforms.pushBack(record)) {
            reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                               "the active transforms could not grow past %u records",
                               activeTransforms.size());
            return;
        }
    }
}

const ActiveTransform* SceneCore::getActiveTransforms(uint32_t& outCount) const {
    outCount = activeTransforms.size();
    return outCount != 0 ? &activeTransforms[0] : nullptr;
}

} // namespace vireo::physicssdk
