#pragma once
// A scene's two pruners, slot 0 for static and slot 1 for dynamic shapes, created by structure type from
// the scene's pruning descriptor. The scene adds, removes and updates its shapes' pruner objects through
// it and runs its culls, raycasts and overlap queries over the slots a slot mask selects (bit 0 static,
// bit 1 dynamic; bit 2 asks an overlap for its first hit only), always in slot order.

#include "physics-sdk/collision/Pruner.h"

namespace vireo::physicssdk {

inline constexpr uint32_t kPrunerSlotMaskStatic = 0x1;
inline constexpr uint32_t kPrunerSlotMaskDynamic = 0x2;
inline constexpr uint32_t kPrunerSlotMaskFirstOnly = 0x4;

class PruningManager {
public:
    PruningManager() = default;
    ~PruningManager() { releasePruners(); }
    PruningManager(const PruningManager&) = delete;
    PruningManager& operator=(const PruningManager&) = delete;

    // A pruner of the structure type, or null for a type this system does not build or a failed allocation.
    static Pruner* createPruner(int32_t structureType);
    // Replaces both pruners by the descriptor's types; a slot whose type cannot be created is reported
    // (code 1) and stays empty. True.
    bool recreatePruners(const PruningDescriptor& descriptor);
    void releasePruners();

    bool addObject(PrunerObject& object);
    bool removeObject(PrunerObject& object);
    // The owner moved the object: its bounds entry is marked stale and its pruner told.
    bool updateObject(PrunerObject& object);
    // Starts loading what updateObject(object) touches first in the object's pruner (see
    // Pruner::prefetchUpdate).
    void prefetchUpdate(const PrunerObject& object) const;
    void commit();

    bool cull(QueryScratch& scratch, PrunerResults& out, const Plane* planes, uint32_t planeCount,
              bool includeHidden, bool tagIntersecting, uint32_t slotMask, uint32_t groupMask);
    bool raycast(QueryScratch& scratch, PrunerRaycastCallback callback, void* user, const PrunerRay& ray,
                 float maxDistance, uint32_t groupMask, uint32_t slotMask);
    bool overlapAabb(QueryScratch& scratch, PrunerResults& out, const MinMaxBox& box, uint32_t slotMask,
                     uint32_t groupMask);
    bool overlapOrientedBox(QueryScratch& scratch, PrunerResults& out, const SweepBox& box, uint32_t slotMask,
                            uint32_t groupMask);
    bool overlapSphere(QueryScratch& scratch, PrunerResults& out, const Sphere& sphere, uint32_t slotMask,
                       uint32_t groupMask);
    bool overlapCapsule(QueryScratch& scratch, PrunerResults& out, const Capsule& capsule, uint32_t slotMask,
                        uint32_t groupMask);

    Pruner* pruner(uint32_t slot) const { return slot < 2 ? m_pruners[slot] : nullptr; }

    // Set by the owning scene; when non-zero culls pass kCullManagerOption to the pruners.
    uint32_t options = 0;

private:
    Pruner* m_pruners[2] = {nullptr, nullptr};
};

} // namespace vireo::physicssdk
