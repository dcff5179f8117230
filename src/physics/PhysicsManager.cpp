#include "physics/PhysicsManager.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"

namespace vireo {

template <typename Kind> void PhysicsManager::transfer(Kind& kind) {
    GlobalManager::transfer(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(PhysicsManager, PhysicsManager::kClassName);

Object* createPhysicsManagerObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(PhysicsManager, label, label, mode);
}

// ---- body lists ----

void PhysicsBodyListHead::detachAll() noexcept {
    ListNode* node = next;
    while (node != nullptr && node != this) {
        ListNode* following = node->next;
        node->next = nullptr;
        node->previous = nullptr;
        node = following;
    }
    initAsHead();
}

void PhysicsManager::linkBodyAtDepth(int32_t depth, RigidBodyListNode& node) {
    int32_t bucket = depth < 0 ? 0 : depth;
    if (bucket >= kPhysicsBodyDeepestBucket) {
        VIREO_REPORT_ERROR("A rigid body is nested 63 or more levels deep in its hierarchy; its pose is "
                           "written back with the deepest bodies");
        bucket = kPhysicsBodyDeepestBucket;
    }
    node.insertAfter(bodiesByDepth[bucket]);
}

void registerPhysicsManagerClass() {
    if (findClassRecord(GlobalManager::kClassId) == nullptr) {
        registerGlobalManagerClass();
    }
    addClassRecord(PhysicsManager::kClassId, GlobalManager::kClassId, PhysicsManager::kClassName,
                   static_cast<int32_t>(sizeof(PhysicsManager)), createPhysicsManagerObject, false);
}

} // namespace vireo
