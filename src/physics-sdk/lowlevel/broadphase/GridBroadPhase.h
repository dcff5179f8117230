#pragma once
// The grid broad phase for large worlds: a periodic grid of cells over the two world axes other than an up
// axis, each cell a small sweep-and-prune of its own. A grid proxy is entered, with its full bounds, into
// every cell its bounds cover; the pairs the cells find are merged into one grid-level pair set keyed by grid
// proxy, so a pair seen in several cells is reported once.

#include "physics-sdk/lowlevel/BitSet.h"
#include "physics-sdk/lowlevel/ObjectPool.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/lowlevel/broadphase/PairSet.h"
#include "physics-sdk/lowlevel/broadphase/SapCore.h"

#include <cstdint>

namespace vireo::physicssdk {

class GridBroadPhase;
class SapCell;

// A grid proxy's share of one cell.
struct CellProxy {
    CellProxy(SapCell*, uint32_t poolIndex) : index(static_cast<uint16_t>(poolIndex)) {}
    uint32_t poolIndex() const { return index; }
    const float* centre() const { return centreValues; }
    const float* extents() const { return extentsValues; }

    uint16_t index;
    uint16_t boxIndex = 0;
    uint32_t group = 0;
    uint32_t userData = 0; // the grid proxy's pool index
    float centreValues[3] = {0, 0, 0};
    float extentsValues[3] = {0, 0, 0};
};

struct CellMembership {
    uint32_t cell;
    CellProxy* proxy;
};

inline constexpr uint32_t kGridInlineMemberships = 64;

class GridProxy final : public BroadPhaseProxy {
public:
    GridProxy(GridBroadPhase* owner, uint32_t index) : owner(owner), index(index) {}
    ~GridProxy() { overflow.release(); }
    uint32_t poolIndex() const { return index; }

    LowLevelHandle handle() const override;
    bool setCentre(const float (&value)[3]) override;
    bool setExtents(const float (&value)[3]) override;
    bool setCentreAndExtents(const float (&centreValue)[3], const float (&extentsValue)[3]) override;
    const float* centre() const override { return centreValues; }
    const float* extents() const override { return extentsValues; }
    uint32_t kind() const override { return shape != nullptr ? kProxyKindShape : kProxyKindExplicit; }
    uint32_t userData() const override { return user; }

    // Memberships past the inline 64 (a proxy wider than that many cells) continue in the overflow list.
    CellMembership& membership(uint32_t i) {
        return i < kGridInlineMemberships ? memberships[i] : overflow.data[i - kGridInlineMemberships];
    }
    void appendMembership(const CellMembership& entry);
    // The last membership moves into place i.
    void removeMembership(uint32_t i);

    GridBroadPhase* owner;
    uint32_t index;
    CollisionObject* shape = nullptr; // kind 3: the collision object whose world bounds it takes
    uint32_t group = 0;
    uint32_t user = 0;
    float centreValues[3] = {0, 0, 0};
    float extentsValues[3] = {0, 0, 0};
    uint32_t membershipCount = 0;
    CellMembership memberships[kGridInlineMemberships] = {};
    LowLevelArray<CellMembership> overflow;
};

// One cell: its own pool of cell proxies and a sweep-and-prune core whose pair set also marks the pairs
// it drops when a box is purged. Released cell proxies keep their box and pairs one update longer.
class SapCell {
public:
    SapCell();
    ~SapCell();
    SapCell(const SapCell&) = delete;
    SapCell& operator=(const SapCell&) = delete;

    // Null when the cell's pool is exhausted or past the proxy limit.
    CellProxy* createProxy(const GridProxy& source);
    void setProxyBounds(CellProxy* proxy, const float* centre, const float* extents);
    void releaseProxy(CellProxy* proxy);
    bool update();

    const SapCore& core() const { return m_core; }
    PairSet& pairs() { return m_core.pairs(); }
    const CellProxy* proxyOfBox(uint32_t box) const { return m_proxies.find(m_core.box(box).proxyIndex); }

private:
    void releaseRecord(uint32_t index);

    BitSet m_updated;
    ObjectPool<CellProxy, SapCell> m_proxies;
    BitSet m_removed;
    BitSet m_added;
    BitSet m_removedLastStep;
    SapCore m_core;
};

class GridBroadPhase final : public BroadPhase {
public:
    explicit GridBroadPhase(LowLevelScene* scene);
    ~GridBroadPhase();

    void destroy() override;
    BroadPhaseProxy* createProxy(const BroadPhaseProxyDesc& desc) override;
    void releaseProxy(BroadPhaseProxy* proxy) override;
    BroadPhaseProxy* findProxy(LowLevelHandle handle) const override;
    bool update() override;
    void setReportCreated(bool on) override { m_reportCreated = on; }
    bool reportCreated() const override { return m_reportCreated; }
    void setReportDeleted(bool on) override { m_reportDeleted = on; }
    bool reportDeleted() const override { return m_reportDeleted; }
    void setReportHandles(bool on) override { m_reportHandles = on; }
    bool reportHandles() const override { return m_reportHandles; }
    void setReportValues(bool on) override { m_reportValues = on; }
    bool reportValues() const override { return m_reportValues; }
    uint32_t createdPairCount() const override;
    uint32_t deletedPairCount() const override;
    bool writeCreatedPairs(BroadPhasePairReport* out) const override;
    bool writeDeletedPairs(BroadPhasePairReport* out) const override;

    // Settings, before the first proxy; the cell counts before the spans.
    void setUpAxis(uint32_t axis) { m_upAxis = axis; }
    void setCellCountU(uint32_t count) { m_cellCountU = count; }
    void setCellCountV(uint32_t count) { m_cellCountV = count; }
    void setSpanU(float span);
    void setSpanV(float span);
    float spanU() const { return m_spanU; }
    float spanV() const { return m_spanV; }
    float cellsPerUnitU() const { return m_cellsPerUnitU; }
    float cellsPerUnitV() const { return m_cellsPerUnitV; }

    LowLevelScene* scene() const { return m_scene; }
    uint32_t cellCount() const { return m_cellsAllocated ? m_cellCountU * m_cellCountV : 0; }
    const SapCell& cell(uint32_t index) const { return m_cells[index]; }

private:
    bool allocateCells();
    void rasterise(GridProxy* proxy);
    void mergeCellPairs(SapCell& cell);
    bool writePairs(const BitSet& slots, BroadPhasePairReport* out) const;

    LowLevelScene* m_scene;
    ObjectPool<GridProxy, GridBroadPhase> m_proxies;
    LowLevelArray<uint16_t> m_pairHeads;
    IndexPairSet m_pairs;
    LowLevelArray<CellMembership> m_pendingCellRemovals;
    BitSet m_removed;
    float m_spanU;
    float m_spanV;
    float m_cellsPerUnitU = 0.0f;
    float m_cellsPerUnitV = 0.0f;
    uint32_t m_upAxis = 0xFFFFFFFFu;
    uint32_t m_cellCountU = 0xFFFFFFFFu;
    uint32_t m_cellCountV = 0xFFFFFFFFu;
    SapCell* m_cells = nullptr;
    uint8_t* m_touched = nullptr;
    bool m_cellsAllocated = false;
    bool m_reportCreated = true;
    bool m_reportDeleted = true;
    bool m_reportHandles = true;
    bool m_reportValues = true;
};

GridBroadPhase* createGridBroadPhase(LowLevelScene* scene);

} // namespace vireo::physicssdk
