/*
 * Keeps the tiles of a navigation mesh in a fixed array of slots and finds them by grid cell
 * through a hash table. A slot is either on the free chain or in one hash bucket, and both chains
 * run through the tile's next field. Adding a tile validates its blob, takes a slot, points the
 * tile into the blob and links it with the tiles around it; removing runs the other way and
 * changes the slot's salt, so that old references stop matching. A serialized tile set is checked
 * from end to end before it replaces the mesh, then goes through the same add path. Nothing can be
 * added until init has succeeded.
 */
#include "navigation/mesh/NavMesh.h"

#include "core/memory/MemoryManager.h"

#include <cmath>
#include <cstring>
#include <new>

namespace vireo {

// Blobs need 4-byte alignment; the node heap and the mesh's tables hold pointers, so every allocation
// gets the platform's general alignment.
void* allocateNavigation(size_t size) {
    // The request is marked as one that may fail, so callers test the result for null and turn it
    // into kNavOutOfMemory or a null mesh.
    return allocateLabeled(size, kDefaultMemoryAlignment, kMemLabelNavigation, kAllocMayFail, __FILE__,
                           __LINE__);
}

void* reallocateNavigation(void* pointer, size_t size) {
    return reallocateLabeled(pointer, size, kDefaultMemoryAlignment, kMemLabelNavigation, kAllocMayFail,
                             __FILE__, __LINE__);
}

void freeNavigation(void* pointer) {
    // Null is accepted, which lets releaseAll pass its tables without testing them, even on a mesh
    // that was never initialised.
    if (pointer != nullptr) {
        freeLabeled(pointer, kMemLabelNavigation);
    }
}

namespace {

// The clamp of tileCoordinatesOf: far inside int32 after rounding down.
constexpr float kNavTileCoordinateLimit = 1.0e9f;

// A tile's width or depth: a normal positive number.
bool navMeshTileSizeIsSound(float size) {
    return std::isnormal(size) && size > 0.0f;
}

// Smallest power of two that is not below v: 5 gives 8, 8 stays 8, and 0 gives 1. Above 0x80000000
// the result stays at 0x80000000, because one more shift would turn p into 0 and the loop would
// never end.
uint32_t navMeshNextPowerOfTwo(uint32_t v) {
    uint32_t p = 1;
    while (p < v && p < 0x80000000u) {
        p <<= 1;
    }
    return p;
}

// Expects an exact power of two from 1 to 0x80000000, which navMeshNextPowerOfTwo guarantees; 8
// gives 3. A larger value would push the shift to 32, which is undefined.
int32_t navMeshLog2(uint32_t powerOfTwo) {
    int32_t bits = 0;
    while ((1u << bits) < powerOfTwo) {
        ++bits;
    }
    return bits;
}

// The bits that name count items (0 for a count of 1 or less).
int32_t navMeshBitsFor(int32_t count) {
    return navMeshLog2(navMeshNextPowerOfTwo(count > 0 ? static_cast<uint32_t>(count) : 1u));
}

// The products are taken in unsigned arithmetic, so negative coordinates wrap in a defined way.
// The mask must be a power of two minus one to keep the result inside the bucket array; a mask of
// 0 sends every tile to bucket 0.
uint32_t navMeshTileHash(int32_t x, int32_t y, int32_t mask) {
    return (static_cast<uint32_t>(x) * 0x8DA6B343u + static_cast<uint32_t>(y) * 0xD8163841u) &
           static_cast<uint32_t>(mask);
}

} // namespace

NavMesh::NavMesh() = default;

NavMesh::~NavMesh() {
    releaseAll();
}

NavMesh* createNavMesh() {
    // The object is built in place in labelled memory, so it has to go back through
    // destroyNavMesh; a plain delete would hand the memory to the wrong allocator.
    void* memory = allocateNavigation(sizeof(NavMesh));
    return memory != nullptr ? new (memory) NavMesh() : nullptr;
}

void destroyNavMesh(NavMesh* mesh) {
    if (mesh != nullptr) {
        mesh->~NavMesh();
        freeNavigation(mesh);
    }
}

// ---- slots and init ----

NavResultCode NavMesh::init(const NavMeshTiling& params, int32_t slotCount) {
    if (slotCount <= 0) {
        return kNavFailure | kNavInvalidParam;
    }
    // A tile size that is zero, negative, not a number, infinite or denormal makes every tile coordinate
    // meaningless (a denormal one turns any offset into the coordinate limit).
    if (!navMeshTileSizeIsSound(params.tileWidth) || !navMeshTileSizeIsSound(params.tileHeight)) {
        return kNavFailure | kNavInvalidParam;
    }
    // The reference widths come first: a mesh whose references would collide is refused before any
    // allocation.
    const int32_t tileBits =
        navMeshBitsFor(params.tileSlotCount) > 0 ? navMeshBitsFor(params.tileSlotCount) : 1;
    // The 32 bits of a reference are shared out here. With 100 tile slots and 1000 polygons per
    // tile, the counts round up to 128 and 1024, taking 7 and 10 bits and leaving 15 for the salt.
    const int32_t polygonBits = navMeshBitsFor(params.polygonsPerTile);
    const int32_t saltBits = 32 - tileBits - polygonBits;
    if (saltBits < 10 || static_cast<uint32_t>(slotCount) > (1u << tileBits)) {
        // Fewer than 10 salt bits (or a negative count) would let stale and live references collide; more
        // slots than the tile bits can name would make references of different slots equal.
        return kNavFailure | kNavInvalidParam;
    }
    // The old contents go only after all parameters have passed, so a refused call leaves the
    // existing mesh untouched.
    releaseAll();
    m_origin = params.origin;
    m_tileWidth = params.tileWidth;
    m_tileHeight = params.tileHeight;
    m_tileSlotCount = slotCount;
    // About one bucket for every four slots, rounded up to a power of two: 100 slots give 25, then
    // 32 buckets and a mask of 31. Fewer than 4 slots give a single bucket.
    m_hashSize = static_cast<int32_t>(navMeshNextPowerOfTwo(static_cast<uint32_t>(slotCount / 4)));
    m_hashMask = m_hashSize - 1;
    const size_t slots = static_cast<size_t>(slotCount);
    m_dynamicLinkTables =
        static_cast<NavTileDynamicLinks*>(allocateNavigation(sizeof(NavTileDynamicLinks) * slots));
    m_tiles = static_cast<NavMeshTile*>(allocateNavigation(sizeof(NavMeshTile) * slots));
    m_hash = static_cast<NavMeshTile**>(
        allocateNavigation(sizeof(NavMeshTile*) * static_cast<size_t>(m_hashSize)));
    if (m_dynamicLinkTables == nullptr || m_tiles == nullptr || m_hash == nullptr) {
        releaseAll();
        return kNavFailure | kNavOutOfMemory;
    }
    std::memset(static_cast<void*>(m_dynamicLinkTables), 0, sizeof(NavTileDynamicLinks) * slots);
    std::memset(static_cast<void*>(m_tiles), 0, sizeof(NavMeshTile) * slots);
    std::memset(static_cast<void*>(m_hash), 0, sizeof(NavMeshTile*) * static_cast<size_t>(m_hashSize));
    // Each slot is pushed on the head of the free chain, so counting down leaves slot 0 in front
    // and a fresh mesh hands out slots in the order 0, 1, 2.
    for (int32_t i = slotCount - 1; i >= 0; --i) {
        m_dynamicLinkTables[i].reset();
        m_tiles[i].salt = 1;
        m_tiles[i].next = m_freeTiles;
        m_freeTiles = &m_tiles[i];
    }
    m_tileBits = tileBits;
    m_polygonBits = polygonBits;
    m_saltBits = saltBits > 31 ? 31 : saltBits;
    return kNavSuccess;
}

// A slot holds a tile exactly when its header is set, and only blobs flagged kNavTileFreeData
// belong to the mesh; the others stay with whoever passed them in. Pointers and counts are cleared
// at the end, so a second call, such as the destructor's, finds nothing to free.
void NavMesh::releaseAll() {
    for (int32_t i = 0; i < m_tileSlotCount; ++i) {
        if (m_dynamicLinkTables != nullptr) {
            m_dynamicLinkTables[i].release();
        }
        if (m_tiles != nullptr && m_tiles[i].header != nullptr &&
            (m_tiles[i].flags & kNavTileFreeData) != 0) {
            freeNavigation(m_tiles[i].data);
        }
    }
    freeNavigation(m_dynamicLinkTables);
    freeNavigation(m_hash);
    freeNavigation(m_tiles);
    m_dynamicLinkTables = nullptr;
    m_hash = nullptr;
    m_tiles = nullptr;
    m_freeTiles = nullptr;
    m_tileSlotCount = 0;
    m_tileCount = 0;
    m_hashSize = 0;
    m_hashMask = 0;
}

// ---- tiles ----

bool NavMesh::takeSlot(NavPolygonRef lastRef, NavMeshTile*& outTile) {
    // A zero lastRef means any slot will do, and the head of the free chain is taken with the salt
    // it already has.
    if (lastRef == 0) {
        outTile = m_freeTiles;
        if (outTile == nullptr) {
            return false;
        }
        m_freeTiles = outTile->next;
        return true;
    }
    const uint32_t index = tileIndexOfRef(lastRef);
    if (index >= static_cast<uint32_t>(m_tileSlotCount)) {
        return false;
    }
    NavMeshTile* previous = nullptr;
    // A slot named by a reference must still be free. An occupied one is not on this chain, so the
    // walk ends without a match and the call fails instead of evicting its tile.
    for (NavMeshTile* t = m_freeTiles; t != nullptr; previous = t, t = t->next) {
        if (t == &m_tiles[index]) {
            (previous != nullptr ? previous->next : m_freeTiles) = t->next;
            // The stored salt keeps the references written with a tile set valid.
            t->salt = saltOfRef(lastRef);
            if (t->salt == 0) {
                t->salt = 1;
            }
            outTile = t;
            return true;
        }
    }
    return false;
}

// Nothing is copied: the tile's section pointers all lead into data, so the blob must stay alive
// and in place as long as the tile is in the mesh. The link section is also written to, so the
// blob cannot be read-only.
void NavMesh::placeSections(NavMeshTile* tile, uint8_t* data, int32_t dataSize, int32_t flags) {
    auto* header = reinterpret_cast<NavMeshTileHeader*>(data);
    NavTileLayout layout;
    computeNavTileLayout(*header, layout);
    tile->header = header;
    tile->vertices = reinterpret_cast<Vector3*>(data + layout.vertices);
    tile->polygons = reinterpret_cast<NavMeshPolygon*>(data + layout.polygons);
    tile->links = reinterpret_cast<NavMeshLink*>(data + layout.links);
    tile->detailMeshes = reinterpret_cast<NavMeshDetailMesh*>(data + layout.detailMeshes);
    tile->detailVertices = reinterpret_cast<Vector3*>(data + layout.detailVertices);
    tile->detailTriangles = reinterpret_cast<NavMeshDetailTriangle*>(data + layout.detailTriangles);
    tile->boundsNodes = header->boundsNodeCount > 0
                            ? reinterpret_cast<NavMeshBoundsNode*>(data + layout.boundsNodes)
                            : nullptr;
    tile->offMeshLinks = reinterpret_cast<NavMeshOffMeshLink*>(data + layout.offMeshLinks);
    // All links start out free, chained by index. A capacity of 3 gives 0, 1, 2, then kNavNoLink,
    // with freeLink at 0; a capacity of 0 leaves freeLink at -1.
    tile->freeLink = header->linkCapacity > 0 ? 0 : -1;
    for (int32_t i = 0; i < header->linkCapacity; ++i) {
        tile->links[i].next = i + 1 < header->linkCapacity ? static_cast<uint32_t>(i + 1) : kNavNoLink;
    }
    tile->flags = flags;
    tile->data = data;
    tile->dataSize = dataSize;
}

// The tile must already be in its bucket with its sections placed, since the links are written
// into them. Each pair of tiles is handled in both directions, because either one may hold links
// to the other. Side -1 stands for tiles in the same grid cell, such as other layers.
void NavMesh::linkNewTile(NavMeshTile* tile) {
    linkPolygonsWithinTile(tile);
    attachOffMeshLinksWithinTile(tile);
    const NavMeshTileHeader& header = *tile->header;
    NavMeshTile* others[kNavMaxTilesPerCell];
    int count = collectTilesAt(header.tileX, header.tileY, others, kNavMaxTilesPerCell);
    for (int i = 0; i < count; ++i) {
        // The tile is already hashed, so the search of its own cell returns it too; its inner
        // links were made above.
        if (others[i] == tile) {
            continue;
        }
        linkTileToNeighbour(tile, others[i], -1);
        linkTileToNeighbour(others[i], tile, -1);
        attachOffMeshLinksFromTile(tile, others[i], -1);
        attachOffMeshLinksFromTile(others[i], tile, -1);
    }
    for (int side = 0; side < 8; ++side) {
        count = collectNeighbourTiles(header.tileX, header.tileY, side, others, kNavMaxTilesPerCell);
        for (int i = 0; i < count; ++i) {
            // Sides are numbered around the cell, so the facing one is four steps on: 1 faces 5,
            // and 6 faces 2.
            const int opposite = (side + 4) % 8;
            linkTileToNeighbour(tile, others[i], side);
            linkTileToNeighbour(others[i], tile, opposite);
            attachOffMeshLinksFromTile(tile, others[i], side);
            attachOffMeshLinksFromTile(others[i], tile, opposite);
        }
    }
}

// On failure the blob still belongs to the caller, whatever the flags say. On success a blob
// flagged kNavTileFreeData belongs to the mesh, and any other must outlive the tile.
NavResultCode NavMesh::addTile(uint8_t* data, int32_t dataSize, int32_t flags, NavPolygonRef lastRef,
                               NavPolygonRef* outRef) {
    if (m_tiles == nullptr || dataSize < 0) {
        return kNavFailure | kNavInvalidParam;
    }
    // The header is read from data only after this check, and placeSections later relies on the
    // layout computed from it.
    const NavResultCode valid = validateNavTile(data, static_cast<size_t>(dataSize));
    if (navFailed(valid)) {
        return valid;
    }
    const auto& header = *reinterpret_cast<const NavMeshTileHeader*>(data);
    // Only one tile may hold a given x, y and layer. To replace one, remove it first, as
    // reloadTileFromSet does.
    if (findTile(header.tileX, header.tileY, header.layer) != nullptr) {
        return kNavFailure;
    }
    // Polygon indices must fit in their bits of a reference: with 10 bits, 1024 polygons pass and
    // 1025 are refused.
    if (static_cast<uint64_t>(header.polygonCount) > (uint64_t{1} << m_polygonBits)) {
        return kNavFailure;
    }
    NavMeshTile* tile = nullptr;
    if (!takeSlot(lastRef, tile)) {
        return kNavFailure | kNavOutOfMemory;
    }
    const int32_t slot = tileIndexOf(tile);
    // The chain-head array is the only allocation: take it before the tile joins the mesh, so that a
    // failure leaves the mesh as it was.
    NavTileDynamicLinks& table = m_dynamicLinkTables[slot];
    int32_t* heads = static_cast<int32_t*>(allocateNavigation(sizeof(int32_t) * (header.polygonCount + 1u)));
    if (heads == nullptr) {
        tile->next = m_freeTiles;
        m_freeTiles = tile;
        return kNavFailure | kNavOutOfMemory;
    }
    // From here on nothing can fail. The hash searches read the header of every tile in a bucket
    // without a null test, so placeSections must run before any search.
    NavMeshTile** bucket = &m_hash[navMeshTileHash(header.tileX, header.tileY, m_hashMask)];
    tile->next = *bucket;
    *bucket = tile;
    placeSections(tile, data, dataSize, flags);
    // The table belongs to the slot rather than the tile, so an array left from an earlier tile is
    // released before the new one takes its place.
    freeNavigation(table.chainHeads);
    table.chainHeads = heads;
    table.chainHeadCount = header.polygonCount;
    table.reset();
    linkNewTile(tile);
    if (outRef != nullptr) {
        *outRef = refOfTile(tile);
    }
    ++m_tileCount;
    m_minTileX = header.tileX < m_minTileX ? header.tileX : m_minTileX;
    m_maxTileX = header.tileX > m_maxTileX ? header.tileX : m_maxTileX;
    m_minTileY = header.tileY < m_minTileY ? header.tileY : m_minTileY;
    m_maxTileY = header.tileY > m_maxTileY ? header.tileY : m_maxTileY;
    return kNavSuccess;
}

// Visits the same cells as linkNewTile, the tile's own and its eight neighbours, so every tile
// that was linked on arrival is reached. The leaving tile's header must still be readable.
void NavMesh::unlinkLeavingTile(NavMeshTile* tile) {
    const NavMeshTileHeader& header = *tile->header;
    NavMeshTile* others[kNavMaxTilesPerCell];
    int count = collectTilesAt(header.tileX, header.tileY, others, kNavMaxTilesPerCell);
    for (int i = 0; i < count; ++i) {
        if (others[i] != tile) {
            unlinkTileFrom(others[i], tile);
        }
    }
    for (int side = 0; side < 8; ++side) {
        count = collectNeighbourTiles(header.tileX, header.tileY, side, others, kNavMaxTilesPerCell);
        for (int i = 0; i < count; ++i) {
            unlinkTileFrom(others[i], tile);
        }
    }
}

// The order matters: links are detached while the header and the blob still exist, the blob is
// freed or handed back next, and the slot is wiped last. A blob the mesh does not own is returned
// through outData; for an owned one the outputs become null and 0.
NavResultCode NavMesh::removeTile(NavPolygonRef ref, uint8_t** outData, int32_t* outDataSize) {
    NavMeshTile* tile = tileOfRef(ref);
    if (tile == nullptr || tile->header == nullptr) {
        return kNavFailure | kNavInvalidParam;
    }
    detachDynamicLinksOfTile(tileIndexOf(tile));
    const NavMeshTileHeader& header = *tile->header;
    NavMeshTile** link = &m_hash[navMeshTileHash(header.tileX, header.tileY, m_hashMask)];
    // Walking the address of each next pointer lets the bucket head and a tile further down be
    // unhooked by the same assignment.
    while (*link != nullptr && *link != tile) {
        link = &(*link)->next;
    }
    if (*link == tile) {
        *link = tile->next;
    }
    unlinkLeavingTile(tile);
    if ((tile->flags & kNavTileFreeData) != 0) {
        freeNavigation(tile->data);
        if (outData != nullptr) {
            *outData = nullptr;
        }
        if (outDataSize != nullptr) {
            *outDataSize = 0;
        }
    } else {
        if (outData != nullptr) {
            *outData = tile->data;
        }
        if (outDataSize != nullptr) {
            *outDataSize = tile->dataSize;
        }
    }
    // The salt is saved from the wipe and moved on by one, so references to the removed tile no
    // longer match the slot. With 15 salt bits, 32767 wraps to 0 and is then raised to 1, as salt
    // 0 is not used.
    const uint32_t salt = tile->salt;
    std::memset(static_cast<void*>(tile), 0, sizeof(NavMeshTile));
    tile->salt = (salt + 1) & ((1u << m_saltBits) - 1);
    if (tile->salt == 0) {
        tile->salt = 1;
    }
    tile->next = m_freeTiles;
    m_freeTiles = tile;
    --m_tileCount;
    return kNavSuccess;
}

// ---- tile sets ----

namespace {

// Walks the entries of a native-order set, each checked against size. False when an entry runs past it.
struct NavTileSetCursor {
    const uint8_t* set;
    size_t size;
    size_t offset = sizeof(NavMeshTileSetHeader);

    // Relies on offset never exceeding size, or the subtractions would wrap. navMeshCheckSetHeader
    // establishes this for the start, and each step moves only past bytes already checked.
    // Comparing with what is left, instead of adding to offset, avoids overflow: with 40 bytes
    // after the entry, a dataSize of 40 passes and 41 fails.
    bool next(NavMeshTileSetEntry& entry, const uint8_t*& blob) {
        if (size - offset < sizeof(NavMeshTileSetEntry)) {
            return false;
        }
        // Blobs of odd length can leave the next entry unaligned, so it is copied out rather than
        // read in place.
        std::memcpy(&entry, set + offset, sizeof(entry));
        if (entry.dataSize < 0 || static_cast<size_t>(entry.dataSize) > size - offset - sizeof(entry)) {
            return false;
        }
        blob = set + offset + sizeof(entry);
        offset += sizeof(entry) + static_cast<size_t>(entry.dataSize);
        return true;
    }
};

NavResultCode navMeshCheckSetHeader(const uint8_t* set, size_t size, NavMeshTileSetHeader& header) {
    if (set == nullptr || size < sizeof(NavMeshTileSetHeader)) {
        return kNavFailure | kNavInvalidParam;
    }
    // The size test above must come first, as this copy reads a whole header. Callers may use the
    // header only when the result is a success.
    std::memcpy(&header, set, sizeof(header));
    if (header.magic != kNavTileSetMagic) {
        return kNavFailure | kNavWrongMagic;
    }
    if (header.version != kNavTileSetVersion) {
        return kNavFailure | kNavWrongVersion;
    }
    if (header.tileCount < 0) {
        return kNavFailure | kNavInvalidParam;
    }
    return kNavSuccess;
}

} // namespace

NavResultCode NavMesh::addTileCopy(const uint8_t* blob, int32_t dataSize, NavPolygonRef lastRef) {
    // The set's blobs lie unaligned; each tile gets an aligned copy that the mesh owns.
    auto* copy = static_cast<uint8_t*>(allocateNavigation(static_cast<size_t>(dataSize)));
    if (copy == nullptr) {
        return kNavFailure | kNavOutOfMemory;
    }
    std::memcpy(copy, blob, static_cast<size_t>(dataSize));
    const NavResultCode status = addTile(copy, dataSize, kNavTileFreeData, lastRef, nullptr);
    // A failed addTile has not taken the blob over, so the copy is released here.
    if (navFailed(status)) {
        freeNavigation(copy);
    }
    return status;
}

NavResultCode NavMesh::loadTileSet(const uint8_t* set, size_t size) {
    NavMeshTileSetHeader header;
    const NavResultCode checked = navMeshCheckSetHeader(set, size, header);
    if (navFailed(checked)) {
        return checked;
    }
    if (header.tileCount == 0) {
        m_tileCount = 0;
        return kNavSuccess;
    }
    // Every entry must lie inside the set before any tile is added.
    NavTileSetCursor cursor{set, size};
    NavMeshTileSetEntry entry;
    const uint8_t* blob;
    for (int32_t i = 0; i < header.tileCount; ++i) {
        if (!cursor.next(entry, blob)) {
            return kNavFailure | kNavInvalidParam;
        }
    }
    // init discards the present mesh, so it waits until the whole set has been walked; a truncated
    // set therefore leaves the current tiles in place. One slot is made for each entry, including
    // the empty ones.
    const NavResultCode status = init(header.tiling, header.tileCount);
    if (navFailed(status)) {
        return status;
    }
    cursor = NavTileSetCursor{set, size};
    for (int32_t i = 0; i < header.tileCount; ++i) {
        // The result needs no test, since the first pass walked the same entries successfully.
        cursor.next(entry, blob);
        if (entry.tileRef == 0 || entry.dataSize == 0) {
            continue;
        }
        // The stored reference selects both slot and salt, so a tile returns to its old slot
        // whatever the order of entries. A failure ends the load with the tiles added so far still
        // in the mesh.
        const NavResultCode added = addTileCopy(blob, entry.dataSize, entry.tileRef);
        if (navFailed(added)) {
            return added;
        }
    }
    return kNavSuccess;
}

NavResultCode NavMesh::reloadTileFromSet(const uint8_t* set, size_t size, int32_t slotIndex) {
    NavMeshTileSetHeader header;
    const NavResultCode checked = navMeshCheckSetHeader(set, size, header);
    if (navFailed(checked)) {
        return checked;
    }
    // The present tile has to leave first: addTile refuses a second tile at the same position and
    // layer, and takeSlot finds only free slots.
    if (slotIndex >= 0 && slotIndex < m_tileSlotCount && m_tiles[slotIndex].header != nullptr) {
        removeTile(refOfTile(&m_tiles[slotIndex]), nullptr, nullptr);
    }
    if (slotIndex < 0 || slotIndex >= header.tileCount) {
        return kNavFailure;
    }
    NavTileSetCursor cursor{set, size};
    NavMeshTileSetEntry entry{};
    const uint8_t* blob = nullptr;
    // Entries vary in length, so entry slotIndex is reached by stepping over all those before it.
    for (int32_t i = 0; i <= slotIndex; ++i) {
        if (!cursor.next(entry, blob)) {
            return kNavFailure | kNavInvalidParam;
        }
    }
    if (entry.tileRef == 0 || entry.dataSize == 0 || slotIndex >= m_tileSlotCount) {
        return kNavFailure;
    }
    // Into slot i with the salt it has now: the slot just freed, and also a slot that an earlier failed
    // re-add left empty (the head of the free chain would then be another slot).
    return addTileCopy(blob, entry.dataSize,
                       encodeRef(m_tiles[slotIndex].salt, static_cast<uint32_t>(slotIndex), 0));
}

// ---- lookups ----

NavMeshTile* const* NavMesh::hashBucketOf(int32_t x, int32_t y) const {
    return &m_hash[navMeshTileHash(x, y, m_hashMask)];
}

NavMeshTile* NavMesh::findTile(int32_t x, int32_t y, int32_t layer) const {
    if (m_hash == nullptr) {
        return nullptr;
    }
    // Different cells can share a bucket, so the coordinates are compared as well as the hash.
    for (NavMeshTile* t = *hashBucketOf(x, y); t != nullptr; t = t->next) {
        if (t->header->tileX == x && t->header->tileY == y && t->header->layer == layer) {
            return t;
        }
    }
    return nullptr;
}

int NavMesh::collectTilesAt(int32_t x, int32_t y, NavMeshTile** out, int capacity) const {
    if (m_hash == nullptr) {
        return 0;
    }
    int count = 0;
    for (NavMeshTile* t = *hashBucketOf(x, y); t != nullptr; t = t->next) {
        // Tiles beyond capacity are left out without notice, and the returned count never exceeds
        // it.
        if (t->header->tileX == x && t->header->tileY == y && count < capacity) {
            out[count++] = t;
        }
    }
    return count;
}

int NavMesh::collectNeighbourTiles(int32_t x, int32_t y, int side, NavMeshTile** out, int capacity) const {
    if (side < 0 || side > 7) {
        return 0;
    }
    // Wrapping arithmetic: a tile at the edge of int32 has no neighbour there.
    const int64_t nx = int64_t{x} + kNavSideOffsetX[side];
    const int64_t ny = int64_t{y} + kNavSideOffsetY[side];
    if (nx < INT32_MIN || nx > INT32_MAX || ny < INT32_MIN || ny > INT32_MAX) {
        return 0;
    }
    return collectTilesAt(static_cast<int32_t>(nx), static_cast<int32_t>(ny), out, capacity);
}

void NavMesh::tileCoordinatesOf(const Vector3& position, int32_t& outX, int32_t& outY) const {
    auto cell = [](float offset, float size) {
        float f = offset / size;
        if (!(f == f)) {
            f = 0.0f; // NaN has no tile; converting it to an integer is undefined
        }
        f = f < -kNavTileCoordinateLimit ? -kNavTileCoordinateLimit : f;
        f = f > kNavTileCoordinateLimit ? kNavTileCoordinateLimit : f;
        // Rounding down, not toward zero, keeps the cells left of the origin apart from cell 0:
        // with a width of 10, an offset of 25 gives 2 and an offset of -0.5 gives -1.
        return static_cast<int32_t>(std::floor(f));
    };
    outX = cell(position.x - m_origin.x, m_tileWidth);
    // The grid lies in the x-z plane, so the tile's y coordinate and height are measured along z.
    outY = cell(position.z - m_origin.z, m_tileHeight);
}

NavMeshTile* NavMesh::tileAt(int32_t index) const {
    // An index in range may still name an empty slot, so callers must test the tile's header
    // before using its sections.
    return index >= 0 && index < m_tileSlotCount ? &m_tiles[index] : nullptr;
}

NavPolygonRef NavMesh::refOfTile(const NavMeshTile* tile) const {
    if (tile == nullptr) {
        return 0;
    }
    // Polygon index 0 is encoded, so this names the tile as a whole. The slot's current salt is
    // used, which makes the reference go stale once the tile is removed.
    return encodeRef(tile->salt, static_cast<uint32_t>(tileIndexOf(tile)), 0);
}

} // namespace vireo
