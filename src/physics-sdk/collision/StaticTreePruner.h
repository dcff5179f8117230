#pragma once
// The pruner for shapes that rarely change: one box tree over the pool's partitions 0 and 1, one object
// per leaf, built when a query or a commit needs it and thrown away by every add, remove or update. The
// dynamic tree pruner derives from it and reuses its build and its tree queries.

#include "physics-sdk/collision/Pruner.h"
#include "physics-sdk/foundation/cooking/BoxTree.h"

namespace vireo::physicssdk {

// The split rules of a pruner tree build.
inline constexpr uint32_t kPrunerTreeBuildRules = 0x22;
// A leaf's index entry once its object left the tree.
inline constexpr uint32_t kPrunerTreeEmptyEntry = 0xFFFFFFFFu;

class StaticTreePruner : public Pruner {
public:
    StaticTreePruner() = default;
    ~StaticTreePruner() override;

    bool add(PrunerObject& object) override;
    bool remove(PrunerObject& object) override;
    bool update(PrunerObject& object) override;
    void commit() override;
    bool cull(QueryScratch& scratch, PrunerResults& out, const Plane* planes, uint32_t planeCount,
              uint32_t flags, uint32_t groupMask) override;
    uint32_t raycast(QueryScratch& scratch, PrunerRaycastCallback callback, void* user, const PrunerRay& ray,
                     float& maxDistance, uint32_t groupMask) override;
    bool overlapAabb(QueryScratch& scratch, PrunerResults& out, const MinMaxBox& box, bool firstOnly,
                     uint32_t groupMask) override;
    bool overlapOrientedBox(QueryScratch& scratch, PrunerResults& out, const SweepBox& box, bool firstOnly,
                            uint32_t groupMask) override;
    bool overlapSphere(QueryScratch& scratch, PrunerResults& out, const Sphere& sphere, bool firstOnly,
                       uint32_t groupMask) override;
    bool overlapCapsule(QueryScratch& scratch, PrunerResults& out, const Capsule& capsule, bool firstOnly,
                        uint32_t groupMask) override;

    const BoxTree* tree() const { return m_tree; }
    // Builds the tree over partitions 0 and 1 (none for an empty pool, true); false when it cannot.
    bool buildTree();

protected:
    void dropTree();
    // A fresh tree record (tag 24), or null.
    static BoxTree* allocateTree();
    static void freeTree(BoxTree* tree);
    // The tree exists after this, unless the pool is empty or the build failed.
    bool ensureTree();
    // The tree queries without the build step, over the current tree (which must exist).
    bool cullTree(PrunerResults& out, const Plane* planes, uint32_t planeCount, uint32_t flags);
    uint32_t raycastTree(QueryScratch& scratch, PrunerRaycastCallback callback, void* user,
                         const PrunerRay& ray, float& maxDistance, uint32_t groupMask);
    void appendListed(const GrowableArray& indices, PrunerResults& out, uint32_t groupMask);

    BoxTree* m_tree = nullptr;
};

} // namespace vireo::physicssdk
