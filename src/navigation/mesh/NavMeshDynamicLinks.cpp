// Off-mesh links added while the game runs, the pools that hold them beside each tile slot, and the
// accessors that treat stored and run-time off-mesh links alike.
//
// A run-time link is named like an extra polygon of its start tile: polygon index polygonCount + slot.
// A link is only made when that index still fits the mesh's polygon bits; otherwise it would spill into
// the tile bits and name a polygon of another tile.

#include "navigation/mesh/NavGeometry.h"
#include "navigation/mesh/NavMesh.h"

#include <cstring>

namespace vireo {

// ---- pools ----

namespace {

// Makes room when a free list has run dry: 4 records at first, then twice the capacity, with the
// new records chained together in index order. Growing from 4 to 8 chains 4, 5, 6, 7, then -1, and
// sets freeHead to 4. The old value of freeHead is overwritten, so a caller that still has free
// records must pass a separate head and join the two lists, as reserveConnections does. On failure
// records, capacity and freeHead keep their values. Success may move the array, so pointers into
// it are void afterwards while indices stay good.
template <typename Record> bool dynamicLinksGrow(Record*& records, int32_t& capacity, int32_t& freeHead) {
    const int64_t grown = capacity == 0 ? 4 : int64_t{capacity} * 2;
    // Bounding the count by the record size keeps both the capacity and the byte size within
    // 32-bit signed range.
    if (grown > INT32_MAX / static_cast<int64_t>(sizeof(Record))) {
        return false;
    }
    auto* resized =
        static_cast<Record*>(reallocateNavigation(records, sizeof(Record) * static_cast<size_t>(grown)));
    if (resized == nullptr) {
        return false;
    }
    records = resized;
    for (int32_t i = capacity; i < grown; ++i) {
        records[i].next = i + 1 < grown ? i + 1 : -1;
    }
    freeHead = capacity;
    capacity = static_cast<int32_t>(grown);
    return true;
}

} // namespace

// Puts every record back on its free list in index order and empties all polygon chains, while the
// arrays keep their memory and capacity. Connections held in other tiles' tables are not touched,
// so a caller must drop those itself or reset every table together.
void NavTileDynamicLinks::reset() {
    for (int32_t i = 0; i < connectionCapacity; ++i) {
        connections[i].next = i + 1 < connectionCapacity ? i + 1 : -1;
    }
    freeConnection = connectionCapacity > 0 ? 0 : -1;
    for (int32_t i = 0; i < linkCapacity; ++i) {
        links[i].next = i + 1 < linkCapacity ? i + 1 : -1;
        // A link's connection chain is cleared along with its slot, because the connection records
        // it pointed at are now on the free list.
        links[i].firstConnection = -1;
    }
    freeLink = linkCapacity > 0 ? 0 : -1;
    activeLinks = -1;
    for (int32_t i = 0; i < chainHeadCount; ++i) {
        chainHeads[i] = -1;
    }
}

// Hands out an index, or -1 when the pool cannot grow. The record still holds old or unset values
// apart from next, so the caller fills in every field. A call may move the links array, so no
// pointer to a link may be held across it.
int32_t NavTileDynamicLinks::allocateLink() {
    if (freeLink < 0 && !dynamicLinksGrow(links, linkCapacity, freeLink)) {
        return -1;
    }
    const int32_t index = freeLink;
    freeLink = links[index].next;
    return index;
}

// Takes a free record and puts it at the front of the chain at head. The caller must set target
// and end; side starts as internal and the overlap as empty. The returned pointer lasts only until
// the pool next grows, so it is filled in before another push. On a null result the chain is
// unchanged.
NavDynamicConnection* NavTileDynamicLinks::pushConnection(int32_t* head) {
    // Chain heads live in chainHeads or in a link record, never in the connection pool that may move.
    if (freeConnection < 0 && !dynamicLinksGrow(connections, connectionCapacity, freeConnection)) {
        return nullptr;
    }
    const int32_t index = freeConnection;
    NavDynamicConnection& connection = connections[index];
    freeConnection = connection.next;
    connection.next = *head;
    connection.side = kNavInternalSide;
    connection.overlapMin = 0;
    connection.overlapMax = 0;
    *head = index;
    return &connection;
}

// Makes sure that at least count records are free without taking any, so the next count pushes
// cannot fail. With 1 record free out of 4 and count 3, the pool grows to 8, which leaves 5 free.
// A failed growth keeps the free list as it was.
bool NavTileDynamicLinks::reserveConnections(int32_t count) {
    for (;;) {
        int32_t available = 0;
        // The walk stops once count is reached, so a long free list costs no more than the
        // request.
        for (int32_t c = freeConnection; c >= 0 && available < count; c = connections[c].next) {
            ++available;
        }
        if (available >= count) {
            return true;
        }
        // Growing chains the new records after the free ones already there.
        int32_t tail = -1;
        for (int32_t c = freeConnection; c >= 0; c = connections[c].next) {
            tail = c;
        }
        // Growth writes to a head of its own; passing freeConnection here would lose the records
        // that are still free.
        int32_t grownHead = -1;
        if (!dynamicLinksGrow(connections, connectionCapacity, grownHead)) {
            return false;
        }
        if (tail >= 0) {
            connections[tail].next = grownHead;
        } else {
            freeConnection = grownHead;
        }
    }
}

// The record's next is overwritten at once, so the caller must already have read it or unlinked
// the record from its chain.
void NavTileDynamicLinks::freeConnectionRecord(int32_t index) {
    connections[index].next = freeConnection;
    freeConnection = index;
}

void NavTileDynamicLinks::release() {
    freeNavigation(chainHeads);
    freeNavigation(connections);
    freeNavigation(links);
    // Zeroing clears the pointers and capacities, but 0 is a valid record index, so the three list
    // heads must then be set to -1 to mean empty.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    freeConnection = freeLink = activeLinks = -1;
}

// ---- run-time links ----

void NavMesh::bumpChangeCounter() {
    // The counter skips 0 when it wraps, so a bumped mesh never carries the stamp 0 that a fresh
    // NavPathResult starts with.
    ++m_changeCounter;
    if (m_changeCounter == 0) {
        m_changeCounter = 1;
    }
}

// Turns the polygon part of ref into a slot by subtracting the tile's polygon count. In a tile of
// 40 polygons, index 42 is slot 2, while index 12 gives -28 and so null: it names a stored
// polygon. The slot only has to lie within the pool; whether it is in use shows on the active
// chain, which removeDynamicLink walks.
NavDynamicLink* NavMesh::dynamicLinkOfRef(NavPolygonRef ref) const {
    if (ref == 0 || m_tiles == nullptr) {
        return nullptr;
    }
    const uint32_t index = tileIndexOfRef(ref);
    if (index >= static_cast<uint32_t>(m_tileSlotCount) || m_tiles[index].header == nullptr) {
        return nullptr;
    }
    const int64_t slot = int64_t{polygonIndexOfRef(ref)} - m_tiles[index].header->polygonCount;
    const NavTileDynamicLinks& table = m_dynamicLinkTables[index];
    if (slot < 0 || slot >= table.linkCapacity) {
        return nullptr;
    }
    return &table.links[slot];
}

// A stored polygon finds its chain in chainHeads and a run-time link in its own record; both
// chains draw from the connection pool of the same tile. The tile must therefore be the one that
// ref belongs to, or the index would be looked up in the wrong pool.
const NavDynamicConnection* NavMesh::firstDynamicConnection(const NavMeshTile* tile,
                                                            NavPolygonRef ref) const {
    const NavTileDynamicLinks& table = m_dynamicLinkTables[tileIndexOf(tile)];
    const uint32_t polygon = polygonIndexOfRef(ref);
    int32_t head = -1;
    if (polygon < static_cast<uint32_t>(table.chainHeadCount)) {
        head = table.chainHeads[polygon];
    } else if (const NavDynamicLink* link = dynamicLinkOfRef(ref)) {
        head = link->firstConnection;
    }
    return head >= 0 ? &table.connections[head] : nullptr;
}

const NavDynamicConnection* NavMesh::nextDynamicConnection(const NavMeshTile* tile,
                                                           const NavDynamicConnection* connection) const {
    const NavTileDynamicLinks& table = m_dynamicLinkTables[tileIndexOf(tile)];
    return connection->next >= 0 ? &table.connections[connection->next] : nullptr;
}

// Tells whether a path may step from the polygon onto the link. Only the step from a stored
// polygon to a run-time link is tested; every other pair passes. The polygon's own chain is
// searched, not the link's, because a one-way link lists both its ends while its end polygon holds
// no connection back, so entering from there gives false.
bool NavMesh::polygonReachesLink(NavPolygonRef polygonRef, NavPolygonRef linkRef) const {
    if (dynamicLinkOfRef(linkRef) == nullptr || dynamicLinkOfRef(polygonRef) != nullptr) {
        return true;
    }
    const NavMeshTile* tile = tileOfRef(polygonRef);
    if (tile == nullptr || tile->header == nullptr) {
        return false;
    }
    for (const NavDynamicConnection* c = firstDynamicConnection(tile, polygonRef); c != nullptr;
         c = nextDynamicConnection(tile, c)) {
        if (c->target == linkRef) {
            return true;
        }
    }
    return false;
}

// Lets a path enter the link from the polygon. The table must be that of the polygon's tile, since
// the polygon index goes straight into its chainHeads. A failed push is passed over in silence,
// which is why addDynamicLink reserves connections first.
void NavMesh::connectLinkToPolygon(NavTileDynamicLinks& table, NavMeshTile* tile, NavPolygonRef polygonRef,
                                   NavPolygonRef linkRef, uint8_t end, uint8_t side) {
    static_cast<void>(tile);
    NavDynamicConnection* connection = table.pushConnection(&table.chainHeads[polygonIndexOfRef(polygonRef)]);
    if (connection != nullptr) {
        connection->target = linkRef;
        connection->end = end;
        connection->side = side;
    }
}

namespace {

// The nearest-polygon search covers a box, so this narrows it to a cylinder: radius across the
// ground and climb up or down. With radius 0.5, a point off by 0.4 in both x and z fits the box,
// but its squared distance of 0.32 exceeds 0.25 and it is refused.
bool dynamicLinksWithinReach(const Vector3& snapped, const Vector3& requested, float radius, float climb) {
    const float dy = snapped.y - requested.y;
    return distanceSquaredXZ(snapped, requested) <= radius * radius && dy * dy <= climb * climb;
}

} // namespace

// Snaps both ends to the mesh, then records the link in the start tile's tables. It returns the
// new link's ref, or 0 with no link made when a point is not finite, the area is out of range, an
// end is off the mesh, the end lies beyond a neighbouring tile, or memory or polygon indices run
// out. At most a pool has grown by then.
NavPolygonRef NavMesh::addDynamicLink(const Vector3& start, const Vector3& end, uint32_t userValue,
                                      bool bidirectional, uint8_t area) {
    if (m_tileCount == 0 || area >= kNavAreaCount || !navPointFinite(start) || !navPointFinite(end)) {
        return 0;
    }
    int32_t x, y;
    tileCoordinatesOf(start, x, y);
    NavMeshTile* startTile = findTile(x, y, 0);
    if (startTile == nullptr) {
        return 0;
    }
    const NavMeshTileHeader& header = *startTile->header;
    // An end outside the start tile's bounds is looked for only in the neighbour on that side, in
    // layer 0 like the start. A link cannot span further than one tile.
    const uint8_t side = outsideSideOfBounds(end, header.boundsMin, header.boundsMax);
    NavMeshTile* endTile = startTile;
    if (side != kNavInternalSide) {
        endTile = nullptr;
        NavMeshTile* neighbours[kNavMaxTilesPerCell];
        const int count = collectNeighbourTiles(x, y, side, neighbours, kNavMaxTilesPerCell);
        for (int i = 0; i < count && endTile == nullptr; ++i) {
            endTile = neighbours[i]->header->layer == 0 ? neighbours[i] : nullptr;
        }
        if (endTile == nullptr) {
            return 0;
        }
    }
    // The start tile's agent size governs both ends, even when the end lies in another tile.
    const float r = header.agentRadius;
    const float c = header.agentClimb;
    const Vector3 extents{r, c, r};
    Vector3 snappedStart, snappedEnd;
    const NavPolygonRef startRef = nearestPolygonInTile(startTile, start, extents, &snappedStart);
    const NavPolygonRef endRef = nearestPolygonInTile(endTile, end, extents, &snappedEnd);
    if (startRef == 0 || endRef == 0 || !dynamicLinksWithinReach(snappedStart, start, r, c) ||
        !dynamicLinksWithinReach(snappedEnd, end, r, c)) {
        return 0;
    }
    const int32_t startSlot = tileIndexOf(startTile);
    NavTileDynamicLinks& table = m_dynamicLinkTables[startSlot];
    // The link's polygon index must stay inside the polygon bits.
    const int32_t freeSlot = table.freeLink >= 0 ? table.freeLink : table.linkCapacity;
    // freeSlot foretells what allocateLink will return: the head of the free list, or the old
    // capacity when the pool has to grow. With 10 polygon bits and 1020 polygons, slot 3 gives
    // index 1023 and fits, while slot 4 gives 1024 and is refused.
    if (int64_t{header.polygonCount} + freeSlot >= (int64_t{1} << m_polygonBits)) {
        return 0;
    }
    // Three connections from the start tile's pool and one from the end tile's: have them all before
    // anything is linked, so that a failure leaves the mesh unchanged.
    NavTileDynamicLinks& endTable = m_dynamicLinkTables[tileIndexOf(endTile)];
    const bool endInStartTile = &endTable == &table;
    // The link's own chain takes two connections and the start polygon's chain one. A two-way link
    // needs one more for the end polygon, drawn from whichever tile holds that polygon.
    if (!table.reserveConnections(bidirectional && endInStartTile ? 4 : 3) ||
        (bidirectional && !endInStartTile && !endTable.reserveConnections(1))) {
        return 0;
    }
    const int32_t slot = table.allocateLink();
    if (slot < 0) {
        return 0;
    }
    // The reference is taken after allocateLink, which may have moved the array. The pushes below
    // grow at most the connection pool, so it stays good.
    NavDynamicLink& link = table.links[slot];
    link.start = start;
    link.end = end;
    link.radius = r;
    link.costFactor = kNavNoCostOverride;
    link.polygon = 0;
    link.bidirectional = bidirectional ? 1 : 0;
    link.side = side;
    link.userValue = userValue;
    link.firstConnection = -1;
    link.snappedStart = snappedStart;
    link.snappedEnd = snappedEnd;
    link.linkValue = 0;
    // The area becomes a single flag bit, the same form setOffMeshLinkEnabled gives a stored link:
    // area 3 gives 8.
    link.areaFlags = 1u << area;
    link.area = area;
    link.next = table.activeLinks;
    table.activeLinks = slot;
    // The index was checked to fit the polygon bits, so it can be merged into the tile's ref
    // without touching the salt or tile bits. Slot 2 in a tile of 40 polygons gets index 42.
    const NavPolygonRef ref = refOfTile(startTile) | static_cast<NavPolygonRef>(header.polygonCount + slot);
    // Both ends go on the link's own chain even when it is one-way: a path has to leave at the
    // end, and removal finds the polygons to clean up through these two records.
    NavDynamicConnection* atStart = table.pushConnection(&table.links[slot].firstConnection);
    if (atStart != nullptr) {
        atStart->target = startRef;
        atStart->end = 0;
    }
    NavDynamicConnection* atEnd = table.pushConnection(&table.links[slot].firstConnection);
    if (atEnd != nullptr) {
        atEnd->target = endRef;
        atEnd->end = 1;
    }
    connectLinkToPolygon(table, startTile, startRef, ref, 0, kNavInternalSide);
    // Only a two-way link is entered from its end polygon, so a one-way link stops here.
    if (bidirectional) {
        // Seen from the neighbour, the start tile lies on the opposite side: side 2 becomes 6.
        // detachDynamicLinksOfTile relies on this value to find the connection when the start tile
        // goes away.
        connectLinkToPolygon(endTable, endTile, endRef, ref, 1,
                             endTile == startTile ? kNavInternalSide : static_cast<uint8_t>((side + 4) % 8));
    }
    bumpChangeCounter();
    return ref;
}

// Unlinks every connection from the polygon to the link. Holding a pointer to the index that leads
// to the current record lets the head and later records be removed alike. Nothing happens when the
// polygon's tile is gone or no connection matches.
void NavMesh::removeConnectionsToLink(NavPolygonRef polygonRef, NavPolygonRef linkRef) {
    const NavMeshTile* tile = tileOfRef(polygonRef);
    if (tile == nullptr || tile->header == nullptr) {
        return;
    }
    NavTileDynamicLinks& table = m_dynamicLinkTables[tileIndexOf(tile)];
    const uint32_t polygon = polygonIndexOfRef(polygonRef);
    if (polygon >= static_cast<uint32_t>(table.chainHeadCount)) {
        return;
    }
    int32_t* link = &table.chainHeads[polygon];
    while (*link >= 0) {
        const int32_t index = *link;
        if (table.connections[index].target == linkRef) {
            *link = table.connections[index].next;
            table.freeConnectionRecord(index);
        } else {
            link = &table.connections[index].next;
        }
    }
}

// Undoes addDynamicLink and gives the slot back for reuse, so a later link in this tile can get
// the same ref. A ref that names no active link is ignored and leaves the change counter alone.
void NavMesh::removeDynamicLink(NavPolygonRef ref) {
    NavMeshTile* tile = tileOfRef(ref);
    NavDynamicLink* link = tile != nullptr ? dynamicLinkOfRef(ref) : nullptr;
    if (link == nullptr) {
        return;
    }
    NavTileDynamicLinks& table = m_dynamicLinkTables[tileIndexOf(tile)];
    const int32_t slot = static_cast<int32_t>(link - table.links);
    // Only a link on the active chain is removed: a free slot names no link.
    int32_t* active = &table.activeLinks;
    while (*active >= 0 && *active != slot) {
        active = &table.links[*active].next;
    }
    if (*active != slot) {
        return;
    }
    // The polygons' connections go first, while the link's own chain still says which polygons to
    // visit. The end of a one-way link has nothing to remove, and the call then does nothing.
    for (int32_t c = link->firstConnection; c >= 0; c = table.connections[c].next) {
        removeConnectionsToLink(table.connections[c].target, ref);
    }
    for (int32_t c = link->firstConnection; c >= 0;) {
        // Freeing a record overwrites its next, so the rest of the chain is read beforehand.
        const int32_t next = table.connections[c].next;
        table.freeConnectionRecord(c);
        c = next;
    }
    link->firstConnection = -1;
    *active = link->next;
    // The active chain was joined past this link just above; only then may next be reused for the
    // free list.
    link->next = table.freeLink;
    table.freeLink = slot;
    bumpChangeCounter();
}

// Drops the polygon connections that carry this side value. Connections inside the tile carry the
// internal side and stay, and the links' own chains are not searched.
void NavMesh::removeConnectionsOfSide(NavMeshTile* tile, int side) {
    NavTileDynamicLinks& table = m_dynamicLinkTables[tileIndexOf(tile)];
    for (int32_t p = 0; p < table.chainHeadCount; ++p) {
        int32_t* link = &table.chainHeads[p];
        while (*link >= 0) {
            const int32_t index = *link;
            if (table.connections[index].side == side) {
                *link = table.connections[index].next;
                table.freeConnectionRecord(index);
            } else {
                link = &table.connections[index].next;
            }
        }
    }
}

// Clears the run-time links of a tile that is being taken out. It must run while the tile's header
// is still in place, as the header gives the coordinates for finding neighbours; without one, only
// the tile's own table is cleared.
void NavMesh::detachDynamicLinksOfTile(int32_t slotIndex) {
    NavMeshTile& tile = m_tiles[slotIndex];
    NavTileDynamicLinks& table = m_dynamicLinkTables[slotIndex];
    if (tile.header != nullptr) {
        // The ends of this tile's links that lie in neighbouring tiles.
        for (int d = 0; d < 8; ++d) {
            NavMeshTile* neighbours[kNavMaxTilesPerCell];
            const int count = collectNeighbourTiles(tile.header->tileX, tile.header->tileY, d, neighbours,
                                                    kNavMaxTilesPerCell);
            for (int i = 0; i < count; ++i) {
                // A neighbour in direction d recorded this tile on the opposite side, so for d = 1
                // its connections with side 5 are removed.
                removeConnectionsOfSide(neighbours[i], (d + 4) % 8);
            }
        }
    }
    freeNavigation(table.chainHeads);
    // With the head array gone and its count at 0, reset below skips the chain heads and rebuilds
    // only the two free lists.
    table.chainHeads = nullptr;
    table.chainHeadCount = 0;
    // Every link that started here is gone: the pools become wholly free.
    table.reset();
}

// Links that cross tiles keep connections in two tables, so resetting all of them together leaves
// none pointing at a freed link.
void NavMesh::resetAllDynamicLinks() {
    for (int32_t i = 0; i < m_tileSlotCount; ++i) {
        m_dynamicLinkTables[i].reset();
    }
    bumpChangeCounter();
}

// Searches the chain of fromRef, so it serves both for stepping onto a link and for leaving it:
// each connection says which end it belongs to. Both output points are the same, a portal of no
// width. It fails when no connection leads from fromRef to toRef, as from the end polygon onto a
// one-way link.
NavResultCode NavMesh::dynamicPortalPoints(const NavMeshTile* fromTile, NavPolygonRef fromRef,
                                           NavPolygonRef toRef, Vector3& outFirst, Vector3& outSecond) const {
    // The portal into or out of a run-time link is the link's snapped point at that end.
    for (const NavDynamicConnection* c = firstDynamicConnection(fromTile, fromRef); c != nullptr;
         c = nextDynamicConnection(fromTile, c)) {
        if (c->target != toRef) {
            continue;
        }
        const NavDynamicLink* link = dynamicLinkOfRef(fromRef);
        if (link == nullptr) {
            link = dynamicLinkOfRef(toRef);
        }
        if (link == nullptr) {
            return kNavFailure;
        }
        outFirst = outSecond = c->end == 0 ? link->snappedStart : link->snappedEnd;
        return kNavSuccess;
    }
    return kNavFailure;
}

// ---- stored and run-time links alike ----

bool NavMesh::offMeshLinkOfRef(NavPolygonRef ref, const NavMeshOffMeshLink** outLink,
                               const NavMeshPolygon** outPolygon) const {
    const NavMeshTile* tile;
    const NavMeshPolygon* polygon;
    if (navFailed(resolvePolygonRef(ref, &tile, &polygon)) || polygon->kind() != kNavPolygonKindOffMesh) {
        return false;
    }
    // Stored off-mesh polygons stand in the same order as the link records. If the first of them
    // is polygon 30, polygon 33 is link 3.
    const int64_t index = int64_t{polygonIndexOfRef(ref)} - tile->header->offMeshFirstPolygon;
    if (index < 0 || index >= tile->header->offMeshLinkCount) {
        return false;
    }
    if (outLink != nullptr) {
        *outLink = &tile->offMeshLinks[index];
    }
    if (outPolygon != nullptr) {
        *outPolygon = polygon;
    }
    return true;
}

int32_t NavMesh::offMeshLinkIndexOfRef(NavPolygonRef ref) const {
    const NavMeshOffMeshLink* link;
    if (!offMeshLinkOfRef(ref, &link, nullptr)) {
        return -1;
    }
    return static_cast<int32_t>(polygonIndexOfRef(ref)) - tileOfRef(ref)->header->offMeshFirstPolygon;
}

// The reverse of offMeshLinkIndexOfRef: link 3 in a tile whose first off-mesh polygon is 30
// becomes polygon 33, under the tile's current salt. It returns 0 when the slot holds no tile or
// the index is out of range.
NavPolygonRef NavMesh::refOfOffMeshLink(int32_t slotIndex, int32_t linkIndex) const {
    const NavMeshTile* tile = tileAt(slotIndex);
    if (tile == nullptr || tile->header == nullptr || linkIndex < 0 ||
        linkIndex >= tile->header->offMeshLinkCount) {
        return 0;
    }
    return encodeRef(tile->salt, static_cast<uint32_t>(slotIndex),
                     static_cast<uint32_t>(tile->header->offMeshFirstPolygon + linkIndex));
}

// Works on stored links only. The change counter is not bumped here, unlike when a link is enabled
// or its cost is set.
NavResultCode NavMesh::setOffMeshLinkUserValue(NavPolygonRef ref, uint32_t value) {
    const NavMeshOffMeshLink* link;
    if (!offMeshLinkOfRef(ref, &link, nullptr)) {
        return kNavFailure;
    }
    const_cast<NavMeshOffMeshLink*>(link)->userValue = value;
    return kNavSuccess;
}

// A stored link is switched through its polygon's flags: its area's bit when enabled, so area 2
// gives 4, and 0 when disabled. linkInfo reads the same flags to report whether it is active. The
// change counter moves even when the state was already the one asked for.
NavResultCode NavMesh::setOffMeshLinkEnabled(NavPolygonRef ref, bool enabled) {
    const NavMeshOffMeshLink* link;
    const NavMeshPolygon* polygon;
    if (!offMeshLinkOfRef(ref, &link, &polygon) || polygon == nullptr) {
        return kNavFailure;
    }
    auto* writable = const_cast<NavMeshPolygon*>(polygon);
    if (enabled) {
        writable->flags = 1u << polygon->area();
    } else if (writable->flags != 0) {
        writable->flags = 0;
    }
    bumpChangeCounter();
    return kNavSuccess;
}

// Gives the link's two points in the direction of travel for a path that comes from entryRef.
NavResultCode NavMesh::offMeshLinkEndpoints(NavPolygonRef entryRef, NavPolygonRef linkRef, Vector3& outStart,
                                            Vector3& outEnd) const {
    if (const NavDynamicLink* link = dynamicLinkOfRef(linkRef)) {
        const NavMeshTile* tile = tileOfRef(linkRef);
        if (tile == nullptr) {
            return kNavFailure;
        }
        // The link's own chain lists both ends, so the connection that targets entryRef shows
        // where the path gets on; end 1 swaps the two points. An entry that is neither end fails.
        for (const NavDynamicConnection* c = firstDynamicConnection(tile, linkRef); c != nullptr;
             c = nextDynamicConnection(tile, c)) {
            if (c->target != entryRef) {
                continue;
            }
            if (c->end > 1) {
                return kNavFailure;
            }
            outStart = c->end == 0 ? link->snappedStart : link->snappedEnd;
            outEnd = c->end == 0 ? link->snappedEnd : link->snappedStart;
            return kNavSuccess;
        }
        return kNavFailure;
    }
    const NavMeshTile* tile;
    const NavMeshPolygon* polygon;
    if (navFailed(resolvePolygonRef(linkRef, &tile, &polygon)) || polygon->kind() != kNavPolygonKindOffMesh) {
        return kNavFailure;
    }
    bool reversed = false;
    // The connection with edge 0 belongs to the start point. When it leads to some polygon other
    // than entryRef, the link is taken backwards; without such a connection the stored order
    // stands.
    for (uint32_t l = polygon->firstLink; l != kNavNoLink; l = tile->links[l].next) {
        if (tile->links[l].edge == 0) {
            reversed = tile->links[l].target != entryRef;
            break;
        }
    }
    outStart = tile->vertices[polygon->vertices[reversed ? 1 : 0]];
    outEnd = tile->vertices[polygon->vertices[reversed ? 0 : 1]];
    return kNavSuccess;
}

NavResultCode NavMesh::setLinkCostFactor(NavPolygonRef ref, float cost) {
    // Zero is a valid cost factor. A negative value removes the override, and so does NaN, because
    // it fails the comparison.
    const float stored = cost >= 0.0f ? cost : kNavNoCostOverride;
    if (NavDynamicLink* link = dynamicLinkOfRef(ref)) {
        link->costFactor = stored;
    } else {
        const NavMeshOffMeshLink* storedLink;
        if (!offMeshLinkOfRef(ref, &storedLink, nullptr)) {
            return kNavFailure;
        }
        const_cast<NavMeshOffMeshLink*>(storedLink)->costFactor = stored;
    }
    bumpChangeCounter();
    return kNavSuccess;
}

// Leaves out untouched on failure, since linkInfo writes its results only once the link has been
// found.
NavResultCode NavMesh::linkUserValue(NavPolygonRef ref, uint32_t& out) const {
    uint16_t linkValue;
    int32_t activated;
    return linkInfo(ref, out, linkValue, activated) ? kNavSuccess : kNavFailure;
}

bool NavMesh::linkInfo(NavPolygonRef ref, uint32_t& outUserValue, uint16_t& outLinkValue,
                       int32_t& outActivated) const {
    if (const NavDynamicLink* link = dynamicLinkOfRef(ref)) {
        outUserValue = link->userValue;
        outLinkValue = link->linkValue;
        // A run-time link has no switched-off state, so it always counts as activated.
        outActivated = 1;
        return true;
    }
    const NavMeshOffMeshLink* link;
    const NavMeshPolygon* polygon;
    if (!offMeshLinkOfRef(ref, &link, &polygon)) {
        return false;
    }
    outUserValue = link->userValue;
    // An off-mesh polygon uses only its first two vertex entries for its end points, and the last
    // entry carries the link value instead of a vertex index.
    outLinkValue = polygon->vertices[kNavMaxPolygonVertices - 1];
    outActivated = polygon->flags != 0 ? 1 : 0;
    return true;
}

} // namespace vireo
