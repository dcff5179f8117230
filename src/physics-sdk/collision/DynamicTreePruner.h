#pragma once
// The pruner for shapes that move. It keeps the static tree pruner's current tree but never throws it away
// on a change: a moved object marks its leaf for the next commit's refit, a removed object empties its
// leaf, and objects added since the last build wait in a pending list that every query tests one by one.
// Meanwhile a fresh tree over a snapshot of the pool's bounds is built a little at each commit (about a
// hundred commits per rebuild) and replaces the current tree when complete. A leaf map from pool index to
// leaf keeps the trees in step with the pool's swap removals; the moves made during a rebuild are logged
// and replayed onto the new tree when it is installed.

#include "physics-sdk/collision/StaticTreePruner.h"

namespace vireo::physicssdk {

// Rebuild states.
inline constexpr int32_t kDynamicTreeIdle = 0;
inline constexpr int32_t kDynamicTreeSnapshotTaken = 1;
inline constexpr int32_t kDynamicTreeBuilding = 2;
inline constexpr int32_t kDynamicTreeBuilt = 3;
inline constexpr uint32_t kDynamicTreeCommitBudget = 100;
inline constexpr uint32_t kDynamicTreeArrayTag = 0;

class DynamicTreePruner final : public StaticTreePruner {
public:
    DynamicTreePruner();
    ~DynamicTreePruner() override;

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
    void afterBuild() override;
    // The object's leaf node, whose mark update() sets.
    void prefetchUpdate(const PrunerObject& object) const override;

    int32_t state() const { return m_state; }
    // Objects committed per step from now on, with the work correction started afresh.
    void setCommitBudget(uint32_t budget) {
        m_commitBudget = budget;
        m_workCorrection = 0;
    }
    uint32_t commitBudget() const { return m_commitBudget; }
    int32_t workCorrection() const { return m_workCorrection; }
    uint32_t pendingCount() const { return m_pending.size(); }
    uint32_t leafMapSize() const { return m_leafMapSize; }
    const BoxTree* rebuildTree() const { return m_newTree; }
    uint32_t stepCount() const { return m_stepCount; }

private:
    static void remapLeaves(int32_t oldIndex, int32_t newIndex, void* context);
    void remap(int32_t oldIndex, int32_t newIndex);
    void buildLeafMap();
    bool growLeafMap(uint32_t index);
    int32_t leafOf(int32_t index) const;
    bool isLeafNode(int32_t node) const;
    void releaseEverything();
    void resetRequest();
    PrunerObject* const* pendingObjects() const {
        return reinterpret_cast<PrunerObject* const*>(m_pending.begin());
    }
    void startSnapshot();
    void startBuild();
    void continueBuild();
    void installNewTree();
    void abandonRebuild();

    BoxSourceBuilder m_request;
    BoxTree* m_newTree = nullptr;
    MinMaxBox* m_snapshot = nullptr;
    uint32_t m_snapshotCount = 0;
    int32_t m_state = kDynamicTreeIdle;
    uint32_t m_leafMapSize = 0;
    int32_t* m_leafMap = nullptr;
    uint32_t m_stepCount = 0;
    GrowableArray m_remapLog;
    PointerArray m_pending;
    uint32_t m_pendingAtSnapshot = 0;
    bool m_logging = false;
    bool m_dirty = false;
    uint32_t m_commitBudget = kDynamicTreeCommitBudget;
    uint32_t m_workPerRebuild = 0;
    int32_t m_workCorrection = 0;
};

} // namespace vireo::physicssdk
