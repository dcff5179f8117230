/*
 * Cuts obstacle shapes out of the navigation mesh's tiles and puts tiles back where a shape has
 * gone. An update first collects the records whose owners ask for it, keeping each old box as
 * dirty and computing the new one, then visits the mesh's tile slots. A slot touched by a changed
 * record or a dirty box is reloaded from the stored tile set, and the records overlapping it are
 * cut again. Dirty boxes also come from removeObstacle and wait in m_dirtyBounds until carveTiles
 * clears them. Owners hold the index of their record, so moving a record must update its owner.
 */
#include "navigation/NavObstacleCarving.h"

#include "core/memory/MemoryLabel.h"
#include "math/Bounds.h"
#include "navigation/NavObstacleComponent.h"
#include "navigation/NavigationManagers.h"
#include "navigation/mesh/NavCarvedTile.h"
#include "navigation/mesh/NavMesh.h"
#include "navigation/mesh/NavMeshDataAsset.h"

#include <algorithm>
#include <cstring>

namespace vireo {

// Orders by the matrix's translation: x, then z, then y. Depending on the shapes alone keeps the
// carving order steady when removeObstacle shuffles the array; records equal in all keys may come
// out either way round.
bool compareCarveRecords(const NavCarveRecord& a, const NavCarveRecord& b) {
    const Vector3 pa{a.shapeMatrix.at(0, 3), a.shapeMatrix.at(1, 3), a.shapeMatrix.at(2, 3)};
    const Vector3 pb{b.shapeMatrix.at(0, 3), b.shapeMatrix.at(1, 3), b.shapeMatrix.at(2, 3)};
    if (pa.x != pb.x) {
        return pa.x < pb.x;
    }
    if (pa.z != pb.z) {
        return pa.z < pb.z;
    }
    if (pa.y != pb.y) {
        return pa.y < pb.y;
    }
    // The larger shape goes first: half extents (2, 1, 1) with a squared length of 6 precede (1,
    // 1, 1) with 3.
    return sqrLengthVector3(a.halfExtents) > sqrLengthVector3(b.halfExtents);
}

// Boxes that merely touch do not overlap: on one axis, 0 to 2 and 2 to 4 have centres 2 apart and
// half sizes adding up to 2, and 2 < 2 is false. All three axes must pass.
bool carveBoxesOverlap(const Vector3& aMin, const Vector3& aMax, const Vector3& bMin, const Vector3& bMax) {
    const Vector3 aCentre = (aMin + aMax) * 0.5f;
    const Vector3 bCentre = (bMin + bMax) * 0.5f;
    const Vector3 aHalf = (aMax - aMin) * 0.5f;
    const Vector3 bHalf = (bMax - bMin) * 0.5f;
    return std::fabs(aCentre.x - bCentre.x) < aHalf.x + bHalf.x &&
           std::fabs(aCentre.y - bCentre.y) < aHalf.y + bHalf.y &&
           std::fabs(aCentre.z - bCentre.z) < aHalf.z + bHalf.z;
}

// The records that overlap the tile being visited, in carving order, as carveTile takes them.
struct NavObstacleCarving::WorkArrays {
    WorkArrays()
        : order(kMemLabelNavigation), matrices(kMemLabelNavigation), halfExtents(kMemLabelNavigation),
          bounds(kMemLabelNavigation) {}
    // Indices into m_records; the other arrays hold copies in this order, at the same position k.
    DynamicArray<int32_t> order;
    DynamicArray<Matrix4x4> matrices;
    DynamicArray<Vector3> halfExtents;
    DynamicArray<Vector3> bounds; // min, max per record
    int32_t count = 0;
};

NavObstacleCarving::NavObstacleCarving()
    : m_records(kMemLabelNavigation), m_dirtyBounds(kMemLabelNavigation) {}

NavObstacleCarving::~NavObstacleCarving() {
    // Owners can outlive this object, so their indices are reset and none is left naming a record
    // that is gone.
    for (NavCarveRecord& record : m_records) {
        if (record.owner != nullptr) {
            record.owner->carveRecordIndex = -1;
        }
    }
}

void NavObstacleCarving::addObstacle(NavObstacleComponent& obstacle, int32_t& index) {
    NavCarveRecord record;
    // Matrix, extents and box stay zero until collectChanges fills them, once the owner asks for
    // an update.
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    record.owner = &obstacle;
    index = static_cast<int32_t>(m_records.size());
    m_records.push_back(record);
}

void NavObstacleCarving::removeObstacle(int32_t& index) {
    // An index that names no record is only reset, so removing twice does no harm.
    if (index < 0 || static_cast<size_t>(index) >= m_records.size()) {
        index = -1;
        return;
    }
    // Saved before the slot is overwritten: the next update needs this box to find the tiles to
    // restore.
    m_dirtyBounds.push_back(NavCarveBox{m_records[index].boundsMin, m_records[index].boundsMax});
    const size_t last = m_records.size() - 1;
    // The last record fills the gap. With five records, removing index 1 moves record 4 to 1 and
    // tells its owner so; the others keep their indices.
    if (static_cast<size_t>(index) != last) {
        m_records[index] = m_records[last];
        if (m_records[index].owner != nullptr) {
            m_records[index].owner->carveRecordIndex = index;
        }
    }
    m_records.popBack();
    index = -1;
}

// Without an asset nothing is collected, so dirty boxes and the owners' requests wait for a later
// update.
bool NavObstacleCarving::update() {
    NavigationSceneSettings* settings = getNavigationSceneSettings();
    NavMeshDataAsset* asset = settings != nullptr ? settings->getNavMeshData() : nullptr;
    return asset != nullptr && updateAsset(*asset);
}

bool NavObstacleCarving::updateAsset(NavMeshDataAsset& asset) {
    DynamicArray<int32_t> changed(kMemLabelNavigation);
    collectChanges(changed);
    // Removed obstacles leave only dirty boxes, so both lists must be empty before the tiles can
    // be skipped.
    if (changed.empty() && m_dirtyBounds.empty()) {
        return false;
    }
    return carveTiles(asset, changed);
}

void NavObstacleCarving::collectChanges(DynamicArray<int32_t>& changed) {
    for (size_t i = 0; i < m_records.size(); ++i) {
        NavCarveRecord& record = m_records[i];
        if (record.owner == nullptr || !record.owner->needsCarveUpdate()) {
            continue;
        }
        // The old shape's tiles are restored; the new shape is cut.
        m_dirtyBounds.push_back(NavCarveBox{record.boundsMin, record.boundsMax});
        // Refreshes the record from its owner; the matrix and half extents read below must be the
        // new ones, while the old box is already saved above.
        record.owner->captureCarveState(record);
        const CenterExtentBox box{Vector3{0, 0, 0}, record.halfExtents};
        CenterExtentBox world;
        // Gives a box along the world axes around the turned shape, so it can be larger than the
        // shape: half extents (1, 1, 1) turned 45 degrees about y reach about 1.41 in x and z.
        transformBoxCorners(box, record.shapeMatrix, world);
        record.boundsMin = world.center - world.extent;
        record.boundsMax = world.center + world.extent;
        // The indices hold only while m_records stays as it is, so no record may be added or
        // removed before carveTiles is done.
        changed.push_back(static_cast<int32_t>(i));
    }
}

// Writes matrices, halfExtents and bounds by index without growing them, so the caller must have
// sized them for all records, as carveTiles does.
int NavObstacleCarving::gatherRecords(const Vector3& boxMin, const Vector3& boxMax, WorkArrays& work) const {
    work.order.clear();
    for (size_t i = 0; i < m_records.size(); ++i) {
        if (carveBoxesOverlap(m_records[i].boundsMin, m_records[i].boundsMax, boxMin, boxMax)) {
            work.order.push_back(static_cast<int32_t>(i));
        }
    }
    std::sort(work.order.begin(), work.order.end(),
              [this](int32_t a, int32_t b) { return compareCarveRecords(m_records[a], m_records[b]); });
    work.count = static_cast<int32_t>(work.order.size());
    for (int32_t k = 0; k < work.count; ++k) {
        const NavCarveRecord& record = m_records[work.order[k]];
        work.matrices[k] = record.shapeMatrix;
        work.halfExtents[k] = record.halfExtents;
        // Two entries per record: the one at k = 3 has its minimum at 6 and its maximum at 7.
        work.bounds[2 * k] = record.boundsMin;
        work.bounds[2 * k + 1] = record.boundsMax;
    }
    return work.count;
}

int NavObstacleCarving::classifyTile(const Vector3& boxMin, const Vector3& boxMax,
                                     const DynamicArray<int32_t>& changed, WorkArrays& work) const {
    // Changed records are tested first, by their new boxes. A hit means that at least this record
    // overlaps the tile, so the gathered count cannot be 0 and is not tested.
    for (int32_t index : changed) {
        if (carveBoxesOverlap(m_records[index].boundsMin, m_records[index].boundsMax, boxMin, boxMax)) {
            gatherRecords(boxMin, boxMax, work);
            return kNavCarveTileRestoreAndCarve;
        }
    }
    for (const NavCarveBox& dirty : m_dirtyBounds) {
        if (carveBoxesOverlap(dirty.min, dirty.max, boxMin, boxMax)) {
            // A shape has left this place, but others may still cover it. If one of two obstacles
            // on a tile is removed, the tile is restored and cut with the other; if it was the
            // only one, restoring is enough.
            return gatherRecords(boxMin, boxMax, work) > 0 ? kNavCarveTileRestoreAndCarve
                                                           : kNavCarveTileRestore;
        }
    }
    return kNavCarveTileUntouched;
}

namespace {

// The header of the set's entry i, for a slot that lost its tile (a carved tile the mesh refused); false
// when the set has no tile there.
bool carvingStoredHeader(const DynamicArray<uint8_t>& set, int32_t index, NavMeshTileHeader& out) {
    size_t offset = sizeof(NavMeshTileSetHeader);
    NavMeshTileSetHeader setHeader;
    if (set.size() < offset) {
        return false;
    }
    // Headers are copied out of the byte array, as their position in it need not suit the struct's
    // alignment.
    std::memcpy(&setHeader, set.data(), sizeof(setHeader));
    for (int32_t i = 0; i < setHeader.tileCount; ++i) {
        NavMeshTileSetEntry entry;
        // The offset stays within the set, because each step forward is checked against the bytes
        // left; so this subtraction cannot wrap round.
        if (set.size() - offset < sizeof(entry)) {
            return false;
        }
        std::memcpy(&entry, set.data() + offset, sizeof(entry));
        offset += sizeof(entry);
        if (entry.dataSize < 0 || static_cast<size_t>(entry.dataSize) > set.size() - offset) {
            return false;
        }
        if (i == index) {
            if (entry.tileRef == 0 || static_cast<size_t>(entry.dataSize) < sizeof(NavMeshTileHeader)) {
                return false;
            }
            std::memcpy(&out, set.data() + offset, sizeof(out));
            return true;
        }
        // Entries vary in length, so reaching entry i means stepping over the data of all those
        // before it.
        offset += static_cast<size_t>(entry.dataSize);
    }
    return false;
}

// The tile's box grown by the agent radius on every side but the bottom.
void carvingTileTestBox(const NavMeshTileHeader& header, Vector3& outMin, Vector3& outMax) {
    // An obstacle beside the tile but within the agent radius must count too. With x from 0 to 10
    // and a radius of 0.5, a shape from 10.2 to 11 lies outside the tile yet overlaps the grown
    // box, which ends at 10.5.
    const float r = header.agentRadius;
    outMin = Vector3{header.boundsMin.x - r, header.boundsMin.y, header.boundsMin.z - r};
    outMax = Vector3{header.boundsMax.x + r, header.boundsMax.y + r, header.boundsMax.z + r};
}

} // namespace

bool NavObstacleCarving::carveTiles(NavMeshDataAsset& asset, const DynamicArray<int32_t>& changed) {
    NavMesh* mesh = asset.getNavMesh();
    const DynamicArray<uint8_t>& set = asset.tileSetData;
    bool restored = false;
    if (mesh != nullptr) {
        WorkArrays work;
        // Sized once for the case that all records overlap one tile, which lets gatherRecords fill
        // by index for each slot.
        work.matrices.resize(m_records.size());
        work.halfExtents.resize(m_records.size());
        work.bounds.resize(2 * m_records.size());
        // Every slot, also one whose tile is missing: a carved tile the mesh refused leaves its slot empty,
        // and the next restore of that place must fill it.
        for (int32_t i = 0; i < mesh->tileSlotCount(); ++i) {
            NavMeshTile* tile = mesh->tileAt(i);
            NavMeshTileHeader stored;
            const NavMeshTileHeader* header = tile->header;
            if (header == nullptr) {
                // Slot i of the mesh is matched with entry i of the set; with no header in either
                // there is no box to test.
                if (!carvingStoredHeader(set, i, stored)) {
                    continue;
                }
                header = &stored;
            }
            Vector3 boxMin, boxMax;
            carvingTileTestBox(*header, boxMin, boxMax);
            const int decision = classifyTile(boxMin, boxMax, changed, work);
            if (decision == kNavCarveTileUntouched) {
                continue;
            }
            // Each carve starts from the stored tile, so cuts from earlier passes do not pile up.
            // The reload may replace the tile's header, which is why the test box is computed
            // before it and header is not read after it.
            mesh->reloadTileFromSet(set.data(), set.size(), i);
            if (decision == kNavCarveTileRestoreAndCarve) {
                carveTile(tile, *mesh, work.count, work.matrices.data(), work.halfExtents.data(),
                          work.bounds.data());
            }
            restored = true;
        }
    }
    // Cleared only after the last slot, since classifyTile reads the boxes for each one and a
    // single box can touch several tiles.
    m_dirtyBounds.clear();
    return restored;
}

} // namespace vireo
