/*
 * Finds overlapping proxies by laying a wrapping two-dimensional grid across the up axis and
 * running a small sweep-and-prune in each cell. Setters and creation only mark a proxy dirty in
 * the scene; update then rasterises the dirty proxies into cells, updates the touched cells and
 * merges their pair changes into one grid-wide pair set, which the report functions read. A cell
 * proxy stores its grid proxy's index as user data, and that is how a cell's pairs are translated
 * back. Releases are deferred in both layers, because the merge still has to look up the proxies
 * of ended pairs.
 */
#include "physics-sdk/lowlevel/broadphase/GridBroadPhase.h"

#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/lowlevel/CollisionObject.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vireo::physicssdk {

namespace {

constexpr uint32_t kGridProxiesPerBlock = 128;
// 512 blocks of 128 records give 65,536 indices, two more than kBroadPhaseMaxProxies, so both
// createProxy functions check the index they were given and hand back one that is too high.
constexpr uint32_t kGridProxyBlocks = 512;
constexpr float kGridInitialSpan = 256.0f;
// Cell coordinates are clamped to this magnitude before they are converted to integers, so a plane's
// bounds (or any huge ones) cover the whole grid period without overflowing the conversion.
constexpr float kGridCoordinateLimit = 1073741824.0f; // 2^30

bool isPowerOfTwo(uint32_t value) {
    // A power of two shares no bit with its predecessor: 8 & 7 is 0, while 6 & 5 is 4. Rasterise
    // depends on this, since it wraps cell coordinates with a mask of count - 1.
    return value != 0 && (value & (value - 1)) == 0;
}

// The cell coordinate of a world coordinate: the product rounded to nearest, one less when it is negative.
int64_t cellCoordinate(float world, float cellsPerUnit) {
    const float product = std::clamp(world * cellsPerUnit, -kGridCoordinateLimit, kGridCoordinateLimit);
    int64_t cell = static_cast<int64_t>(std::nearbyint(product));
    // The step down keeps the two sides of the origin in different cells: 0.3 gives cell 0, and
    // -0.3 rounds to 0 and becomes -1. The sign bit is tested rather than product < 0, so -0.0
    // also gives -1.
    if (std::signbit(product)) {
        --cell;
    }
    return cell;
}

} // namespace

LowLevelHandle GridProxy::handle() const {
    return makeLowLevelHandle(owner->scene()->slot(), kLowLevelTypeBroadPhaseProxy, index);
}

bool GridProxy::setCentre(const float (&value)[3]) {
    if (!boundsAreFinite(value)) {
        lowLevelLog(kLowLevelLogRejected, "grid broad phase: proxy %d refuses a non-finite centre", index);
        return false;
    }
    std::memcpy(centreValues, value, sizeof(centreValues));
    // The cells still hold the old bounds until the next update rasterises the proxy.
    owner->scene()->dirtyProxies().set(index);
    return true;
}

bool GridProxy::setExtents(const float (&value)[3]) {
    if (!boundsAreFinite(value)) {
        lowLevelLog(kLowLevelLogRejected, "grid broad phase: proxy %d refuses non-finite extents", index);
        return false;
    }
    std::memcpy(extentsValues, value, sizeof(extentsValues));
    owner->scene()->dirtyProxies().set(index);
    return true;
}

bool GridProxy::setCentreAndExtents(const float (&centreValue)[3], const float (&extentsValue)[3]) {
    // Both arrays are checked before the first setter runs; otherwise bad extents would be refused
    // only after the new centre had been stored.
    if (!boundsAreFinite(centreValue) || !boundsAreFinite(extentsValue)) {
        lowLevelLog(kLowLevelLogRejected, "grid broad phase: proxy %d refuses non-finite bounds", index);
        return false;
    }
    return setCentre(centreValue) && setExtents(extentsValue);
}

// The first kGridInlineMemberships entries lie in the proxy itself and later ones in overflow, so
// overflow.count is the membership count less the inline ones, or 0. Both membership functions
// keep this rule.
void GridProxy::appendMembership(const CellMembership& entry) {
    if (membershipCount < kGridInlineMemberships) {
        memberships[membershipCount] = entry;
    } else {
        overflow.pushBack(entry);
    }
    ++membershipCount;
}

void GridProxy::removeMembership(uint32_t i) {
    // The last entry fills the gap, so removal does not keep the order and an index held for the
    // last entry is no longer valid.
    membership(i) = membership(membershipCount - 1);
    --membershipCount;
    // The count is already lowered here: if it is still at least the inline number, the entry
    // dropped from the end lay in overflow.
    if (membershipCount >= kGridInlineMemberships) {
        --overflow.count;
    }
}

SapCell::SapCell() : m_proxies(this, kGridProxiesPerBlock, kGridProxyBlocks), m_core(true) {}

SapCell::~SapCell() {
    m_updated.release();
    m_removed.release();
    m_added.release();
    m_removedLastStep.release();
}

CellProxy* SapCell::createProxy(const GridProxy& source) {
    CellProxy* proxy = m_proxies.acquire();
    if (proxy == nullptr) {
        return nullptr;
    }
    if (proxy->index >= kBroadPhaseMaxProxies) {
        m_proxies.release(proxy);
        return nullptr;
    }
    std::memcpy(proxy->centreValues, source.centreValues, sizeof(proxy->centreValues));
    std::memcpy(proxy->extentsValues, source.extentsValues, sizeof(proxy->extentsValues));
    proxy->group = source.group;
    // The grid proxy's index, not its user word: mergeCellPairs reads it to name the pair in the
    // grid's own set.
    proxy->userData = source.index;
    // 0 means that the proxy has no box in the core yet; releaseRecord then has no box to give
    // back.
    proxy->boxIndex = 0;
    m_added.set(proxy->index);
    m_updated.set(proxy->index);
    return proxy;
}

void SapCell::setProxyBounds(CellProxy* proxy, const float* centre, const float* extents) {
    std::memcpy(proxy->centreValues, centre, sizeof(proxy->centreValues));
    std::memcpy(proxy->extentsValues, extents, sizeof(proxy->extentsValues));
    m_updated.set(proxy->index);
}

// Only marks the proxy. Its record stays live through the cell's next update, and the test of
// m_removed keeps a second release of the same proxy from being accepted meanwhile.
void SapCell::releaseProxy(CellProxy* proxy) {
    if (proxy == nullptr || proxy->index >= m_proxies.blockCount() * m_proxies.perBlock() ||
        !m_proxies.liveBits().test(proxy->index) || m_removed.test(proxy->index)) {
        lowLevelLog(kLowLevelLogExpectation, "grid broad phase: release of a cell proxy that is not live");
        return;
    }
    m_updated.clear(proxy->index);
    m_removed.set(proxy->index);
    // A proxy created and released between two updates is thus never handed to the insertion step.
    m_added.clear(proxy->index);
}

void SapCell::releaseRecord(uint32_t index) {
    CellProxy* proxy = m_proxies.find(index);
    if (proxy->boxIndex != 0) {
        m_core.releaseBox(proxy->boxIndex);
        proxy->boxIndex = 0;
    }
    m_proxies.release(proxy);
}

// Runs one step of the cell in a fixed order: forget the pairs removed last time, free the records
// behind them, take out the newly released proxies, then insert and move the others and commit.
bool SapCell::update() {
    auto lookup = [this](uint32_t index) { return m_proxies.find(index); };
    m_core.pairs().removed().clearAll();
    m_core.pairs().purge();
    // Records are freed one cell update late. After the update that takes a proxy's endpoints out,
    // mergeCellPairs still resolves the removed pairs through proxyOfBox, which needs the record
    // and its user data.
    forEachSetBit(m_removedLastStep, [&](uint32_t index) { releaseRecord(index); });
    m_core.removeEndpointsOf(m_removed, lookup, true);
    m_removedLastStep.assign(m_removed);
    m_removed.clearAll();
    m_core.insertionStep(m_added, lookup);
    m_core.updateMovedProxies(m_updated, lookup);
    m_core.pairs().commit();
    m_updated.clearAll();
    return true;
}

// The pair set gets the address of the table's data pointer, not the pointer itself, so it still
// finds the heads after createProxy has grown the table.
GridBroadPhase::GridBroadPhase(LowLevelScene* scene)
    : m_scene(scene), m_proxies(this, kGridProxiesPerBlock, kGridProxyBlocks), m_pairs(&m_pairHeads.data),
      m_spanU(kGridInitialSpan), m_spanV(kGridInitialSpan) {}

GridBroadPhase::~GridBroadPhase() {
    if (m_cellsAllocated) {
        // The count is worked out again from the two dimensions, so they must not change once the
        // cells are allocated. The cells were built by placement new in raw memory and need their
        // destructors called by hand.
        const uint32_t count = m_cellCountU * m_cellCountV;
        for (uint32_t i = 0; i < count; ++i) {
            m_cells[i].~SapCell();
        }
        VIREO_LOWLEVEL_FREE(m_cells);
        VIREO_LOWLEVEL_FREE(m_touched);
    }
    m_removed.release();
    m_pendingCellRemovals.release();
    m_pairHeads.release();
}

void GridBroadPhase::destroy() {
    sdkDeleteFrom(LowLevelHeap{}, this);
}

GridBroadPhase* createGridBroadPhase(LowLevelScene* scene) {
    return sdkNewFrom<GridBroadPhase>(LowLevelHeap{}, scene);
}

void GridBroadPhase::setSpanU(float span) {
    m_spanU = span;
    // Uses the cell count as it stands at this call: 64 cells over a span of 256 give 0.25 cells
    // per unit.
    m_cellsPerUnitU = static_cast<float>(m_cellCountU) / span;
}

void GridBroadPhase::setSpanV(float span) {
    m_spanV = span;
    m_cellsPerUnitV = static_cast<float>(m_cellCountV) / span;
}

// Runs its work once, at the first proxy or update after the up axis and both cell counts are
// valid; until then it returns false and no proxy can be created.
bool GridBroadPhase::allocateCells() {
    if (m_cellsAllocated) {
        return true;
    }
    if (m_upAxis > 2 || !isPowerOfTwo(m_cellCountU) || !isPowerOfTwo(m_cellCountV)) {
        lowLevelLog(kLowLevelLogRejected,
                    "grid broad phase: up axis and power-of-two cell counts are not set");
        return false;
    }
    const uint32_t count = m_cellCountU * m_cellCountV;
    m_touched = static_cast<uint8_t*>(VIREO_LOWLEVEL_ALLOCATE(count));
    m_cells = static_cast<SapCell*>(VIREO_LOWLEVEL_ALLOCATE(sizeof(SapCell) * count));
    for (uint32_t i = 0; i < count; ++i) {
        new (&m_cells[i]) SapCell();
        m_touched[i] = 0;
    }
    m_cellsAllocated = true;
    return true;
}

BroadPhaseProxy* GridBroadPhase::createProxy(const BroadPhaseProxyDesc& desc) {
    if (!allocateCells()) {
        return nullptr;
    }
    CollisionObject* object = nullptr;
    if (!acceptProxyDesc(*m_scene, desc, "grid broad phase", object)) {
        return nullptr;
    }
    GridProxy* proxy = m_proxies.acquire();
    if (proxy == nullptr) {
        return nullptr;
    }
    if (proxy->index >= kBroadPhaseMaxProxies) {
        m_proxies.release(proxy);
        lowLevelLog(kLowLevelLogRejected, "grid broad phase: no more than %d proxies", kBroadPhaseMaxProxies);
        return nullptr;
    }
    proxy->shape = nullptr;
    if (desc.kind == kProxyKindExplicit) {
        std::memcpy(proxy->centreValues, desc.centre, sizeof(proxy->centreValues));
        std::memcpy(proxy->extentsValues, desc.extents, sizeof(proxy->extentsValues));
    } else if (desc.kind == kProxyKindShape) {
        proxy->shape = object;
        // The object keeps the proxy's index so that the link can be undone from either side; the
        // limit check above makes it fit 16 bits.
        object->addProxy(static_cast<uint16_t>(proxy->index));
        refreshShapeProxyBounds(*object, proxy->index, proxy->centreValues, proxy->extentsValues, false);
    } else {
        lowLevelLog(kLowLevelLogWarning, "grid broad phase: unknown proxy kind %d", desc.kind);
    }
    proxy->group = desc.group;
    proxy->user = desc.userData;
    proxy->membershipCount = 0;
    proxy->overflow.count = 0;
    // The proxy belongs to no cell yet; the next update rasterises it because of this bit.
    m_scene->dirtyProxies().set(proxy->index);
    // Keeps the table at least 64 entries beyond the index: index 10 in an empty table makes 74
    // entries. Only the added entries are zeroed, so the heads of other proxies are left alone.
    if (m_pairHeads.count < proxy->index + 64) {
        m_pairHeads.reserve(proxy->index + 64);
        std::fill(m_pairHeads.data + m_pairHeads.count, m_pairHeads.data + proxy->index + 64, uint16_t{0});
        m_pairHeads.count = proxy->index + 64;
    }
    m_pairHeads.data[proxy->index] = 0;
    return proxy;
}

void GridBroadPhase::releaseProxy(BroadPhaseProxy* base) {
    auto* proxy = static_cast<GridProxy*>(base);
    if (proxy == nullptr || proxy->owner != this ||
        proxy->index >= m_proxies.blockCount() * m_proxies.perBlock() ||
        !m_proxies.liveBits().test(proxy->index) || m_removed.test(proxy->index)) {
        lowLevelLog(kLowLevelLogExpectation, "grid broad phase: release of a proxy that is not live");
        return;
    }
    // The record and its index stay taken until update has merged the removed pairs. Were the
    // index reused earlier, those pairs would name the new proxy.
    m_removed.set(proxy->index);
    if (proxy->shape != nullptr) {
        proxy->shape->removeProxy(static_cast<uint16_t>(proxy->index));
        proxy->shape = nullptr;
    }
    m_scene->dirtyProxies().clear(proxy->index);
    for (uint32_t i = 0; i < proxy->membershipCount; ++i) {
        // The cell proxies are released now, ahead of the cells' update, and each cell is marked
        // touched, so the next step takes them out and reports their pairs as removed.
        const CellMembership& entry = proxy->membership(i);
        m_cells[entry.cell].releaseProxy(entry.proxy);
        m_touched[entry.cell] = 1;
    }
    proxy->membershipCount = 0;
    proxy->overflow.count = 0;
}

BroadPhaseProxy* GridBroadPhase::findProxy(LowLevelHandle handle) const {
    if (lowLevelHandleType(handle) != kLowLevelTypeBroadPhaseProxy) {
        return nullptr;
    }
    return m_proxies.find(handle);
}

void GridBroadPhase::rasterise(GridProxy* proxy) {
    // Picks the two axes after the up axis in cyclic order: up 0 gives 1 and 2, up 1 gives 2 and
    // 0, up 2 gives 0 and 1.
    const uint32_t axisU = (1u << m_upAxis) & 3u;
    const uint32_t axisV = (1u << axisU) & 3u;
    const float* c = proxy->centreValues;
    const float* e = proxy->extentsValues;
    const int64_t uLo = cellCoordinate(c[axisU] - e[axisU], m_cellsPerUnitU);
    const int64_t uHi = cellCoordinate(c[axisU] + e[axisU], m_cellsPerUnitU);
    const int64_t vLo = cellCoordinate(c[axisV] - e[axisV], m_cellsPerUnitV);
    const int64_t vHi = cellCoordinate(c[axisV] + e[axisV], m_cellsPerUnitV);
    // At most one full period is walked, so no cell is visited twice. With 64 columns, a range
    // from -3 to 200 is cut to end at 60, which is 64 columns.
    const int64_t uLast = uLo + std::min<int64_t>(uHi - uLo, int64_t{m_cellCountU} - 1);
    const int64_t vLast = vLo + std::min<int64_t>(vHi - vLo, int64_t{m_cellCountV} - 1);
    const uint32_t entryCount = proxy->membershipCount;
    uint32_t confirmed = 0;
    for (int64_t v = vLo; v <= vLast; ++v) {
        for (int64_t u = uLo; u <= uLast; ++u) {
            // The mask wraps coordinates into the grid, negative ones too: with 64 columns, -1
            // lands in column 63 and 64 in column 0. Distant proxies may therefore share a cell,
            // where their real bounds keep them apart.
            const uint32_t cell = static_cast<uint32_t>(v & (m_cellCountV - 1)) * m_cellCountU +
                                  static_cast<uint32_t>(u & (m_cellCountU - 1));
            m_touched[cell] = 1;
            uint32_t found = entryCount;
            // Entries below confirmed were found again in this pass, those from there to
            // entryCount are old and not yet seen, and those beyond were appended in this pass.
            // The search covers only the middle part.
            for (uint32_t j = confirmed; j < entryCount; ++j) {
                if (proxy->membership(j).cell == cell) {
                    found = j;
                    break;
                }
            }
            if (found != entryCount) {
                CellMembership& entry = proxy->membership(found);
                // The cell gets the full bounds, not the part inside it, so cells that share two
                // proxies judge their overlap alike.
                m_cells[cell].setProxyBounds(entry.proxy, c, e);
                std::swap(entry, proxy->membership(confirmed));
                ++confirmed;
                continue;
            }
            CellProxy* cellProxy = m_cells[cell].createProxy(*proxy);
            if (cellProxy == nullptr) {
                lowLevelLog(kLowLevelLogRejected, "grid broad phase: cell %d is full", cell);
                // The proxy simply has no membership in a full cell; the next time it is
                // rasterised over that cell, creation is tried again.
                continue;
            }
            proxy->appendMembership(CellMembership{cell, cellProxy});
        }
    }
    // Memberships present before and not found again are retired: the cell proxy takes the new bounds so
    // that the cell's update ends the pairs the move ends, and is released after the merge. They are taken
    // from the highest down, so the last entry moved into a retired place is never one still to retire.
    for (uint32_t j = entryCount; j-- > confirmed;) {
        // A copy, because removeMembership overwrites this place with the last entry.
        const CellMembership entry = proxy->membership(j);
        m_cells[entry.cell].setProxyBounds(entry.proxy, c, e);
        m_pendingCellRemovals.pushBack(entry);
        m_touched[entry.cell] = 1;
        proxy->removeMembership(j);
    }
}

void GridBroadPhase::mergeCellPairs(SapCell& cell) {
    PairSet& cellPairs = cell.pairs();
    auto gridIndex = [&](uint16_t box) { return static_cast<uint16_t>(cell.proxyOfBox(box)->userData); };
    forEachSetBit(cellPairs.created(), [&](uint32_t slot) {
        // Two proxies that share several cells are reported by each of them, so the same pair can
        // arrive here more than once in a step.
        m_pairs.addPair(gridIndex(cellPairs.ownerOf(slot)), gridIndex(cellPairs.partnerOf(slot)));
    });
    forEachSetBit(cellPairs.lost(), [&](uint32_t slot) {
        m_pairs.endPair(gridIndex(cellPairs.ownerOf(slot)), gridIndex(cellPairs.partnerOf(slot)));
    });
    forEachSetBit(cellPairs.removed(), [&](uint32_t slot) {
        const uint16_t a = gridIndex(cellPairs.ownerOf(slot));
        const uint16_t b = gridIndex(cellPairs.partnerOf(slot));
        // A cell also drops pairs when a proxy has merely moved out of it, and the two may still
        // overlap in another cell. The grid's pair is removed here only if one of its proxies was
        // itself released.
        if (m_removed.test(a) || m_removed.test(b)) {
            m_pairs.removePair(a, b);
        }
    });
}

bool GridBroadPhase::update() {
    if (!allocateCells()) {
        return true;
    }
    BitSet& updated = m_scene->dirtyProxies();
    // Shape proxies read their object's bounds afresh; explicit ones use what the setters stored.
    // Released proxies are skipped, as their memberships are already gone.
    forEachSetBit(updated, [&](uint32_t index) {
        GridProxy* proxy = m_proxies.find(index);
        if (proxy != nullptr && !m_removed.test(index)) {
            if (proxy->shape != nullptr) {
                refreshShapeProxyBounds(*proxy->shape, index, proxy->centreValues, proxy->extentsValues,
                                        false);
            }
            rasterise(proxy);
        }
    });
    updated.clearAll();
    const uint32_t count = m_cellCountU * m_cellCountV;
    for (uint32_t i = 0; i < count; ++i) {
        if (m_touched[i] != 0) {
            m_cells[i].update();
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Untouched cells must be skipped here too: they were not updated, and merging does not
        // empty a cell's sets, so changes from an earlier step could be counted again.
        if (m_touched[i] != 0) {
            mergeCellPairs(m_cells[i]);
        }
    }
    m_pairs.purge();
    m_pairs.commit();
    // Proxies that left a cell are released only now, so that the cell's update could compare
    // their new bounds and report separated pairs as lost. The release is carried out when the
    // cell is next updated.
    for (uint32_t i = 0; i < m_pendingCellRemovals.count; ++i) {
        const CellMembership& entry = m_pendingCellRemovals.data[i];
        m_cells[entry.cell].releaseProxy(entry.proxy);
    }
    m_pendingCellRemovals.count = 0;
    // Comes after the merge, which tests m_removed and needs the indices to be still in use. From
    // here on the pool may give these indices to new proxies.
    forEachSetBit(m_removed, [&](uint32_t index) {
        m_pairs.releaseObject(static_cast<uint16_t>(index));
        m_pairHeads.data[index] = 0;
        m_proxies.release(m_proxies.find(index));
    });
    m_removed.resizeAndClear(m_proxies.liveBits().highestSetBit());
    std::memset(m_touched, 0, count);
    return true;
}

uint32_t GridBroadPhase::createdPairCount() const {
    return m_reportCreated ? countSetBits(m_pairs.created()) : 0;
}

uint32_t GridBroadPhase::deletedPairCount() const {
    return m_reportDeleted ? countSetBits(m_pairs.lost()) : 0;
}

bool GridBroadPhase::writePairs(const BitSet& slots, BroadPhasePairReport* out) const {
    forEachSetBit(slots, [&](uint32_t slot) {
        // In the grid's set, owner and partner are grid proxy indices; in a cell's set they are
        // box indices and need proxyOfBox first.
        const GridProxy* first = m_proxies.find(m_pairs.ownerOf(slot));
        const GridProxy* second = m_proxies.find(m_pairs.partnerOf(slot));
        if (m_reportHandles) {
            out->handle0 = first->handle();
            out->handle1 = second->handle();
        }
        if (m_reportValues) {
            out->value0 = first->user;
            out->value1 = second->user;
        }
        // Advances for every pair, even with both flags clear, so entry n belongs to the nth set
        // slot and the array must be as long as the matching count.
        ++out;
    });
    return true;
}

bool GridBroadPhase::writeCreatedPairs(BroadPhasePairReport* out) const {
    return m_reportCreated && writePairs(m_pairs.created(), out);
}

bool GridBroadPhase::writeDeletedPairs(BroadPhasePairReport* out) const {
    return m_reportDeleted && writePairs(m_pairs.lost(), out);
}

} // namespace vireo::physicssdk
