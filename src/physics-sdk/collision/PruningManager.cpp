/*
 * Forwards each object change to the one pruner that the object's prunerSlot selects, and each
 * query to the selected pruners in turn. recreatePruners has to fill the slots first, because
 * addObject refuses an object whose slot is empty. Adding and updating both mark the object's
 * bounds stale before the pruner's update runs. Within one query the slots share a single result
 * list or ray distance. The query return values tell whether the query was accepted, not whether
 * it hit something.
 */
#include "physics-sdk/collision/PruningManager.h"

#include "physics-sdk/collision/DynamicTreePruner.h"
#include "physics-sdk/collision/LooseTreePruners.h"
#include "physics-sdk/collision/PrunerListKernels.h"
#include "physics-sdk/collision/StaticTreePruner.h"
#include "physics-sdk/foundation/PhysicsErrors.h"

namespace vireo::physicssdk {

Pruner* PruningManager::createPruner(int32_t structureType) {
    switch (structureType) {
    case kPrunerTypeStaticTree:
        return createPrunerIn<StaticTreePruner>(kStaticTreePrunerTag);
    case kPrunerTypeDynamicTree:
        return createPrunerIn<DynamicTreePruner>(kDynamicTreePrunerTag);
    // The octree and quadtree pruners pass the same tag, so the tag does not tell the two apart.
    case kPrunerTypeOctree:
        return createPrunerIn<OctreePruner>(kLooseTreePrunerTag);
    case kPrunerTypeQuadtree:
        return createPrunerIn<QuadtreePruner>(kLooseTreePrunerTag);
    case kPrunerTypeBruteForce:
        return createPrunerIn<BruteForcePruner>(kBruteForcePrunerTag);
    default:
        return nullptr;
    }
}

// The old pruner goes before its successor is created, so a failed creation leaves the slot empty
// rather than keeping the previous structure. Objects are not carried over here. The result is
// true even when both slots fail; a caller that needs to know checks pruner(slot) for null.
bool PruningManager::recreatePruners(const PruningDescriptor& descriptor) {
    for (uint32_t slot = 0; slot < 2; ++slot) {
        destroyPruner(m_pruners[slot]);
        m_pruners[slot] = createPruner(descriptor.structureType[slot]);
        if (m_pruners[slot] == nullptr) {
            reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                               "pruning manager: no pruner of structure type %d for slot %u",
                               descriptor.structureType[slot], slot);
            continue;
        }
        m_pruners[slot]->init(descriptor);
        const int32_t hint = descriptor.capacityHint[slot];
        // The sign test also protects the cast: a hint of -1 would otherwise reserve 4294967295
        // entries.
        if (hint > 0) {
            m_pruners[slot]->pool().reserve(static_cast<uint32_t>(hint));
        }
    }
    return true;
}

// Clearing the slots makes a second call harmless, such as the destructor's after an explicit
// release, and makes later adds fail instead of reaching a destroyed pruner.
void PruningManager::releasePruners() {
    for (Pruner*& p : m_pruners) {
        destroyPruner(p);
        p = nullptr;
    }
}

bool PruningManager::addObject(PrunerObject& object) {
    if (object.isRegistered()) {
        return false;
    }
    Pruner* target = pruner(object.prunerSlot);
    if (target == nullptr) {
        reportInvalidOperation("pruning manager: the object's slot has no pruner", __FILE__, __LINE__);
        return false;
    }
    target->add(object);
    // Success is read from the object's pool index, since the answer of add is dropped.
    if (!object.isRegistered()) {
        return false;
    }
    // Only the bounds bit goes: flags 0x3 become 0x1, so a hidden object stays hidden.
    object.flags &= ~kPrunerObjectBoundsCurrent;
    return target->update(object);
}

// prunerSlot must still be the value the object was added with, as it alone decides which pruner
// is asked to remove it.
bool PruningManager::removeObject(PrunerObject& object) {
    Pruner* target = pruner(object.prunerSlot);
    if (!object.isRegistered() || target == nullptr) {
        return false;
    }
    return target->remove(object);
}

void PruningManager::prefetchUpdate(const PrunerObject& object) const {
    if (const Pruner* target = pruner(object.prunerSlot)) {
        target->prefetchUpdate(object);
    }
}

bool PruningManager::updateObject(PrunerObject& object) {
    Pruner* target = pruner(object.prunerSlot);
    if (!object.isRegistered() || target == nullptr) {
        return false;
    }
    // Cleared before the pruner is told, so that the old bounds entry no longer counts as current
    // during its update.
    object.flags &= ~kPrunerObjectBoundsCurrent;
    return target->update(object);
}

void PruningManager::commit() {
    for (Pruner* p : m_pruners) {
        if (p != nullptr) {
            p->commit();
        }
    }
}

bool PruningManager::cull(QueryScratch& scratch, PrunerResults& out, const Plane* planes, uint32_t planeCount,
                          bool includeHidden, bool tagIntersecting, uint32_t slotMask, uint32_t groupMask) {
    if (planes == nullptr) {
        return false;
    }
    // Cleared once, ahead of the loop, so that the second slot's objects join the first's. A call
    // with null planes returns earlier and leaves the previous results in place.
    out.clear();
    const uint32_t flags = (options != 0 ? kCullManagerOption : 0u) |
                           (includeHidden ? kCullIncludeHidden : 0u) |
                           (tagIntersecting ? kCullTagIntersecting : 0u);
    for (uint32_t slot = 0; slot < 2; ++slot) {
        if (m_pruners[slot] != nullptr && (slotMask & (1u << slot)) != 0) {
            m_pruners[slot]->cull(scratch, out, planes, planeCount, flags, groupMask);
        }
    }
    return true;
}

bool PruningManager::raycast(QueryScratch& scratch, PrunerRaycastCallback callback, void* user,
                             const PrunerRay& ray, float maxDistance, uint32_t groupMask, uint32_t slotMask) {
    if (callback == nullptr) {
        return false;
    }
    // Passed to the pruners by reference: if the static slot shortens it from 10 to 4, the dynamic
    // slot starts with 4. The caller's own maxDistance is a copy and does not change.
    float shared = maxDistance;
    for (uint32_t slot = 0; slot < 2; ++slot) {
        if (m_pruners[slot] != nullptr && (slotMask & (1u << slot)) != 0) {
            // Bit 0 means the callback stopped the query, so the remaining slot is skipped. The
            // function still returns true.
            if ((m_pruners[slot]->raycast(scratch, callback, user, ray, shared, groupMask) & 1u) != 0) {
                break;
            }
        }
    }
    return true;
}

namespace {

// Splits the mask into slot bits and the first-hit request: mask 6 runs the dynamic slot alone
// with firstOnly true. Empty slots are passed over, and the result is true even when no slot ran.
template <typename Run> bool overEachSlot(Pruner* const* pruners, uint32_t slotMask, Run run) {
    const bool firstOnly = (slotMask & kPrunerSlotMaskFirstOnly) != 0;
    for (uint32_t slot = 0; slot < 2; ++slot) {
        if (pruners[slot] != nullptr && (slotMask & (1u << slot)) != 0) {
            run(*pruners[slot], firstOnly);
        }
    }
    return true;
}

} // namespace

bool PruningManager::overlapAabb(QueryScratch& scratch, PrunerResults& out, const MinMaxBox& box,
                                 uint32_t slotMask, uint32_t groupMask) {
    // The pruner's answer is dropped in this and the other overlap queries, so hits are found only
    // in out. Unlike cull, none of them clears out here.
    return overEachSlot(m_pruners, slotMask,
                        [&](Pruner& p, bool first) { p.overlapAabb(scratch, out, box, first, groupMask); });
}

bool PruningManager::overlapOrientedBox(QueryScratch& scratch, PrunerResults& out, const SweepBox& box,
                                        uint32_t slotMask, uint32_t groupMask) {
    return overEachSlot(m_pruners, slotMask, [&](Pruner& p, bool first) {
        p.overlapOrientedBox(scratch, out, box, first, groupMask);
    });
}

bool PruningManager::overlapSphere(QueryScratch& scratch, PrunerResults& out, const Sphere& sphere,
                                   uint32_t slotMask, uint32_t groupMask) {
    return overEachSlot(m_pruners, slotMask, [&](Pruner& p, bool first) {
        p.overlapSphere(scratch, out, sphere, first, groupMask);
    });
}

bool PruningManager::overlapCapsule(QueryScratch& scratch, PrunerResults& out, const Capsule& capsule,
                                    uint32_t slotMask, uint32_t groupMask) {
    return overEachSlot(m_pruners, slotMask, [&](Pruner& p, bool first) {
        p.overlapCapsule(scratch, out, capsule, first, groupMask);
    });
}

} // namespace vireo::physicssdk
