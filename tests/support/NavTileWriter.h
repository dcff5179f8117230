/*
 * Describes small navigation tiles in memory and turns them into stored bytes.
 * NavTestGrid::makeTile fills a NavTestTile from a floor given as cells, writeNavTile sends its
 * vectors section by section through a NavByteSink, and writeNavTileSet joins finished blobs
 * behind one set header. The sink is the one place that knows the byte order, and joined blobs are
 * copied as they stand, so the same reversed flag has to be given to both writers. A native blob
 * can then be moved into a NavAlignedBlob for use by a mesh.
 */
#pragma once
// Writes navigation tile blobs and tile sets in their stored form, in either byte order: the exact
// inverse of the mesh's loader (navigation/mesh/NavMeshFormat.h). The byte-reversed form is written
// field by field here, not by the loader's converter, so that the converter can be tested against it.
//
// NavTestGrid lays out tiles the way a baking tool would: square cells of a floor whose height comes from
// a function (flat floors, ramps), cells left out as holes (obstacles, gaps), polygons joined to their
// neighbours inside the tile and marked as border edges at the tile's sides, one detail mesh per polygon,
// an optional bounds tree, and off-mesh links appended after the ground polygons.

#include "navigation/mesh/NavMeshFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace vireo::test {

// Edge i runs from vertex i to the next one, and neighbours[i] is its code: 0 for no neighbour,
// polygon index + 1 inside the tile, or kNavBorderEdge combined with a side number. Both lists may
// be shorter than kNavMaxPolygonVertices, as the writer pads them; the stored vertex count is the
// size of vertices.
struct NavTestPolygon {
    std::vector<uint16_t> vertices;
    std::vector<uint16_t> neighbours;
    uint8_t area = 0;
    uint8_t kind = kNavPolygonKindGround;
    uint32_t flags = 1; // 1 << area while enabled
    // Written to the last vertex slot when the polygon leaves that slot free; other free slots get
    // 0. A polygon that fills every slot ignores it.
    uint16_t sixthVertexWord = 0;
};

// Every record of a tile, in loader order; the header's counts are filled from the vectors.
struct NavTestTile {
    // The magic and the counts in here are not what gets written. Version 0 stands for
    // kNavTileVersion, so a default header gives a current tile, while any other number is stored
    // as set.
    NavMeshTileHeader header{};
    std::vector<Vector3> vertices;
    std::vector<NavTestPolygon> polygons;
    // Only a count: no link records are kept, and the writer emits 12 filler bytes for each.
    int32_t linkCapacity = 0;
    std::vector<NavMeshDetailMesh> detailMeshes;
    std::vector<Vector3> detailVertices;
    std::vector<NavMeshDetailTriangle> detailTriangles;
    std::vector<NavMeshBoundsNode> boundsNodes;
    std::vector<NavMeshOffMeshLink> offMeshLinks;
    // What the link section and every firstLink word hold in the blob (the loader ignores both).
    uint8_t junkByte = 0;
};

// Gathers bytes in the host's order, or in the opposite order when reversed. The swap is done per
// value, so each field must go through the call of its own width: reversed, one put32 of four
// bytes gives a different result from two put16 calls.
class NavByteSink {
public:
    explicit NavByteSink(bool reversed) : m_reversed(reversed) {}
    void put8(uint8_t v) { m_bytes.push_back(v); }
    void put16(uint16_t v) {
        if (m_reversed) {
            // 0x1234 becomes 0x3412: the shifts are done in int and give 0x123412, and the cast
            // drops what lies above 16 bits.
            v = static_cast<uint16_t>((v >> 8) | (v << 8));
        }
        append(&v, 2);
    }
    void put32(uint32_t v) {
        if (m_reversed) {
            v = __builtin_bswap32(v);
        }
        append(&v, 4);
    }
    void putInt(int32_t v) { put32(static_cast<uint32_t>(v)); }
    void putFloat(float f) {
        // The bits are copied into an integer so that the swap never leaves a scrambled value in a
        // float, where a pattern that happens to be a NaN could change on its way.
        uint32_t v;
        std::memcpy(&v, &f, 4);
        put32(v);
    }
    void putVector(const Vector3& v) {
        putFloat(v.x);
        putFloat(v.y);
        putFloat(v.z);
    }
    // Copies without swapping, even in a reversed sink, so the bytes must already be in their
    // final order.
    void putBytes(const std::vector<uint8_t>& bytes) {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    }
    std::vector<uint8_t>& bytes() { return m_bytes; }

private:
    void append(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
    }
    bool m_reversed;
    std::vector<uint8_t> m_bytes;
};

// Writes 26 words of four bytes, 104 bytes in all. The counts come from the vectors that
// writeNavTile walks afterwards, so header and sections agree. Going field by field also keeps the
// result free of the struct's own layout.
inline void navWriteTileHeader(NavByteSink& out, const NavTestTile& tile) {
    const NavMeshTileHeader& h = tile.header;
    out.put32(kNavTileMagic);
    out.putInt(h.version != 0 ? h.version : kNavTileVersion);
    out.putInt(h.tileX);
    out.putInt(h.tileY);
    out.putInt(h.layer);
    out.put32(h.reserved);
    out.putInt(static_cast<int32_t>(tile.polygons.size()));
    out.putInt(static_cast<int32_t>(tile.vertices.size()));
    out.putInt(tile.linkCapacity);
    out.putInt(static_cast<int32_t>(tile.detailMeshes.size()));
    out.putInt(static_cast<int32_t>(tile.detailVertices.size()));
    out.putInt(static_cast<int32_t>(tile.detailTriangles.size()));
    out.putInt(static_cast<int32_t>(tile.boundsNodes.size()));
    out.putInt(static_cast<int32_t>(tile.offMeshLinks.size()));
    out.putInt(h.offMeshFirstPolygon);
    out.put32(h.flags);
    out.putFloat(h.agentHeight);
    out.putFloat(h.agentRadius);
    out.putFloat(h.agentClimb);
    out.putVector(h.boundsMin);
    out.putVector(h.boundsMax);
    out.putFloat(h.boundsQuantization);
}

// The blob of one tile, native or byte-reversed.
inline std::vector<uint8_t> writeNavTile(const NavTestTile& tile, bool reversed = false) {
    NavByteSink out(reversed);
    navWriteTileHeader(out, tile);
    for (const Vector3& v : tile.vertices) {
        out.putVector(v);
    }
    for (const NavTestPolygon& p : tile.polygons) {
        // The firstLink word. Its four bytes are equal, so it reads the same in both byte orders.
        for (int i = 0; i < 4; ++i) {
            out.put8(tile.junkByte);
        }
        // All slots are written whatever the vertex count, which gives each polygon record the
        // same size. A square stores its four indices first and the padding after them.
        for (int i = 0; i < kNavMaxPolygonVertices; ++i) {
            out.put16(i < static_cast<int>(p.vertices.size())
                          ? p.vertices[i]
                          : (i == kNavMaxPolygonVertices - 1 ? p.sixthVertexWord : 0));
        }
        for (int i = 0; i < kNavMaxPolygonVertices; ++i) {
            out.put16(i < static_cast<int>(p.neighbours.size()) ? p.neighbours[i] : 0);
        }
        out.put32(p.flags);
        out.put8(static_cast<uint8_t>(p.vertices.size()));
        // Area sits in the low six bits and kind in the top two: area 5 with kind 1 gives 0x45. An
        // area above 63 loses its higher bits here.
        out.put8(static_cast<uint8_t>((p.area & 0x3F) | (p.kind << 6)));
        // These two bytes fill up the word begun by the vertex count and the packed byte.
        out.put8(0);
        out.put8(0);
    }
    // The section has to take its full room although it holds nothing of use, because the sections
    // after it are placed behind it. A capacity of 68 links takes 816 bytes.
    for (int32_t i = 0; i < tile.linkCapacity * 12; ++i) {
        out.put8(tile.junkByte);
    }
    for (const NavMeshDetailMesh& d : tile.detailMeshes) {
        out.put32(d.firstDetailVertex);
        out.put32(d.firstDetailTriangle);
        out.put16(d.detailVertexCount);
        out.put16(d.detailTriangleCount);
    }
    for (const Vector3& v : tile.detailVertices) {
        out.putVector(v);
    }
    for (const NavMeshDetailTriangle& t : tile.detailTriangles) {
        out.put16(t.vertices[0]);
        out.put16(t.vertices[1]);
        out.put16(t.vertices[2]);
        out.put16(t.unused);
    }
    for (const NavMeshBoundsNode& n : tile.boundsNodes) {
        for (uint16_t q : n.quantizedMin) {
            out.put16(q);
        }
        for (uint16_t q : n.quantizedMax) {
            out.put16(q);
        }
        // Signed, as buildBoundsTree stores a polygon index in leaves and a negative step in inner
        // nodes.
        out.putInt(n.index);
    }
    for (const NavMeshOffMeshLink& c : tile.offMeshLinks) {
        out.putVector(c.start);
        out.putVector(c.end);
        out.putFloat(c.radius);
        out.putFloat(c.costFactor);
        out.put16(c.polygon);
        out.put8(c.linkFlags);
        out.put8(c.side);
        out.put32(c.userValue);
    }
    // bytes() returns a reference to a member, which a plain return would copy; the move hands the
    // buffer over, and the sink is not used again.
    return std::move(out.bytes());
}

struct NavTestSetEntry {
    uint32_t tileRef;
    std::vector<uint8_t> blob; // already in the set's byte order
};

// A 40-byte set header comes first, then for each entry its reference, its blob size and the blob,
// with no padding between entries. A blob of 500 bytes therefore puts the next reference 508 bytes
// after its own. References are written as given and not compared with the tile position inside
// the blob.
inline std::vector<uint8_t> writeNavTileSet(const NavMeshTiling& tiling,
                                            const std::vector<NavTestSetEntry>& entries,
                                            bool reversed = false) {
    NavByteSink out(reversed);
    out.put32(kNavTileSetMagic);
    out.putInt(kNavTileSetVersion);
    out.putInt(static_cast<int32_t>(entries.size()));
    out.putVector(tiling.origin);
    out.putFloat(tiling.tileWidth);
    out.putFloat(tiling.tileHeight);
    out.putInt(tiling.tileSlotCount);
    out.putInt(tiling.polygonsPerTile);
    for (const NavTestSetEntry& e : entries) {
        out.put32(e.tileRef);
        out.putInt(static_cast<int32_t>(e.blob.size()));
        out.putBytes(e.blob);
    }
    return std::move(out.bytes());
}

// ---- grid floors ----

struct NavTestOffMeshLink {
    // Both ends are world positions. makeTile appends them as vertices of the tile it is building,
    // whether or not they lie inside that tile's square.
    Vector3 start;
    Vector3 end;
    float radius = 0.5f;
    bool bidirectional = true;
    uint8_t area = 0;
    uint8_t side = kNavInternalSide;
    float costFactor = kNavNoCostOverride;
    uint32_t userValue = 0;
};

// A floor of square cells over tiles of cellsPerTile x cellsPerTile cells each; tile (tx, ty) covers
// x in [origin.x + tx * tileSize, ...) and z likewise.
struct NavTestGrid {
    // x and z shift the cells. y reaches only the tiling, since vertex heights come straight from
    // the height function.
    Vector3 origin{0, 0, 0};
    float cellSize = 1.0f;
    int cellsPerTile = 4;
    // Called with world x and z, once per tile for a corner that several tiles share, so it must
    // give the same answer each time or the seams will not meet.
    std::function<float(float, float)> height = [](float, float) { return 0.0f; };
    std::set<std::pair<int, int>> holes; // global cell (column, row) left out
    // Takes the global column and row. The result must stay below 32, because makeTile shifts a
    // 32-bit 1 by it to get the polygon's flags.
    std::function<uint8_t(int, int)> areaOf = [](int, int) { return uint8_t{0}; };
    bool boundsTree = true;
    // Sets only the header flag; makeTile still builds the detail records and they are still
    // written.
    bool noDetailMeshes = false;
    bool detailCentres = false; // a detail vertex at each cell centre (four triangles) instead of two
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentClimb = 0.5f;

    float tileSize() const { return cellSize * static_cast<float>(cellsPerTile); }
    NavMeshTiling tiling(int32_t slots, int32_t polygonsPerTile = 64) const {
        return NavMeshTiling{origin, tileSize(), tileSize(), slots, polygonsPerTile};
    }
    // Any cell not listed as a hole counts as open, including cells of tiles that are never built.
    // Edges on the outer rim of a floor are thus marked as border edges unless holes are listed
    // beyond it.
    bool cellOpen(int column, int row) const { return holes.count({column, row}) == 0; }
    Vector3 point(float x, float z) const { return {x, height(x, z), z}; }
    // Computed from the global column and row and not from the tile's own corner, so neighbouring
    // tiles get exactly equal floats on their common side. With four cells per tile, the last
    // column of tile 0 and the first of tile 1 are both column 4.
    Vector3 cellCorner(int column, int row) const {
        const float x = origin.x + static_cast<float>(column) * cellSize;
        const float z = origin.z + static_cast<float>(row) * cellSize;
        return point(x, z);
    }
    Vector3 cellCentre(int column, int row) const {
        const float x = origin.x + (static_cast<float>(column) + 0.5f) * cellSize;
        const float z = origin.z + (static_cast<float>(row) + 0.5f) * cellSize;
        return point(x, z);
    }

    NavTestTile makeTile(int tx, int ty, const std::vector<NavTestOffMeshLink>& links = {},
                         int32_t layer = 0) const;
};

namespace navwriter_detail {

// Appends the subtree for items [begin, end) in depth-first order, parent before children. Items
// are halved by position and not sorted, so their order decides how tight the boxes are. The range
// must hold at least one item: an empty one would never reach the leaf case.
inline void buildBoundsTree(std::vector<NavMeshBoundsNode>& nodes,
                            std::vector<std::pair<int, NavMeshBoundsNode>>& items, size_t begin, size_t end) {
    NavMeshBoundsNode node{};
    // Starts from an inverted box, so the first item sets every bound.
    for (int a = 0; a < 3; ++a) {
        node.quantizedMin[a] = 0xFFFF;
        node.quantizedMax[a] = 0;
    }
    for (size_t i = begin; i < end; ++i) {
        for (int a = 0; a < 3; ++a) {
            node.quantizedMin[a] = std::min(node.quantizedMin[a], items[i].second.quantizedMin[a]);
            node.quantizedMax[a] = std::max(node.quantizedMax[a], items[i].second.quantizedMax[a]);
        }
    }
    if (end - begin == 1) {
        node.index = items[begin].first;
        nodes.push_back(node);
        return;
    }
    // The node's position is kept instead of a reference, because the recursive calls push to the
    // same vector and may move its storage.
    const size_t at = nodes.size();
    nodes.push_back(node);
    const size_t middle = begin + (end - begin) / 2;
    buildBoundsTree(nodes, items, begin, middle);
    buildBoundsTree(nodes, items, middle, end);
    // Minus the number of nodes in this subtree, which is how far to step to skip it. Three items
    // give five nodes: the root holds -5, its left leaf follows, and the inner node at position 2
    // holds -3.
    nodes[at].index = -static_cast<int32_t>(nodes.size() - at);
}

// Lower bounds are rounded down and upper bounds up, so the stored box never gets smaller than the
// real one within the 16-bit range. With a factor of 8, an offset of 1.3 is 10.4 steps and becomes
// 10 or 11. The clamp comes before the cast, since converting an out-of-range float to an integer
// is undefined.
inline uint16_t quantize(float v, float origin, float factor, bool up) {
    const float q = (v - origin) * factor;
    const float r = up ? std::ceil(q) : std::floor(q);
    return static_cast<uint16_t>(std::max(0.0f, std::min(65535.0f, r)));
}

} // namespace navwriter_detail

// Works in passes that build on each other: corners, numbering of open cells, neighbour codes,
// detail meshes, off-mesh links, then the box and the tree. Corners are made for holes too, so a
// vertex index follows from its grid position alone and the vertex list is not empty even when all
// cells are holes.
inline NavTestTile NavTestGrid::makeTile(int tx, int ty, const std::vector<NavTestOffMeshLink>& links,
                                         int32_t layer) const {
    NavTestTile tile;
    const int n = cellsPerTile;
    const int c0 = tx * n;
    const int r0 = ty * n;
    // Vertex (i, j) of the tile's (n + 1) x (n + 1) corner grid.
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            tile.vertices.push_back(cellCorner(c0 + i, r0 + j));
        }
    }
    // Indices have 16 bits, so the (n + 1) x (n + 1) corners and the link ends after them must fit
    // in 65536 vertices.
    auto vertexIndex = [n](int i, int j) { return static_cast<uint16_t>(j * (n + 1) + i); };
    // Filled for the whole tile before any neighbour code is made, because the cells to the east
    // and north get their numbers later than the current one. -1 marks a hole.
    std::vector<int> polygonOfCell(static_cast<size_t>(n * n), -1);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            if (cellOpen(c0 + i, r0 + j)) {
                polygonOfCell[static_cast<size_t>(j * n + i)] = static_cast<int>(tile.polygons.size());
                tile.polygons.push_back({});
            }
        }
    }
    auto neighbourCode = [&](int i, int j, int side) -> uint16_t {
        if (i < 0 || i >= n || j < 0 || j >= n) {
            // Outside the tile: a border edge when the cell across is open.
            const int column = c0 + i;
            const int row = r0 + j;
            return cellOpen(column, row) ? static_cast<uint16_t>(kNavBorderEdge | side) : 0;
        }
        const int p = polygonOfCell[static_cast<size_t>(j * n + i)];
        // Shifted by one so that 0 can mean a closed edge: polygon 0 is stored as 1.
        return p < 0 ? 0 : static_cast<uint16_t>(p + 1);
    };
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const int p = polygonOfCell[static_cast<size_t>(j * n + i)];
            if (p < 0) {
                continue;
            }
            NavTestPolygon& polygon = tile.polygons[static_cast<size_t>(p)];
            // (x0, z0), (x0, z1), (x1, z1), (x1, z0): edges west, north, east, south.
            polygon.vertices = {vertexIndex(i, j), vertexIndex(i, j + 1), vertexIndex(i + 1, j + 1),
                                vertexIndex(i + 1, j)};
            // Same order as the edges above. In a 4 x 4 tile without holes, cell (0, 0) has
            // vertices 0, 5, 6, 1 and neighbours border 4, then 5 (polygon 4), then 2 (polygon 1),
            // then border 6.
            polygon.neighbours = {neighbourCode(i - 1, j, 4), neighbourCode(i, j + 1, 2),
                                  neighbourCode(i + 1, j, 0), neighbourCode(i, j - 1, 6)};
            polygon.area = areaOf(c0 + i, r0 + j);
            polygon.flags = 1u << polygon.area;
        }
    }
    const int groundCount = static_cast<int>(tile.polygons.size());
    for (int p = 0; p < groundCount; ++p) {
        NavMeshDetailMesh mesh{};
        mesh.firstDetailTriangle = static_cast<uint32_t>(tile.detailTriangles.size());
        mesh.firstDetailVertex = static_cast<uint32_t>(tile.detailVertices.size());
        if (detailCentres) {
            const NavTestPolygon& polygon = tile.polygons[static_cast<size_t>(p)];
            const Vector3& a = tile.vertices[polygon.vertices[0]];
            const Vector3& c = tile.vertices[polygon.vertices[2]];
            // Halfway between opposite corners in x and z, but with its height from the height
            // function, so on a curved floor it can lie off the plane of the corners.
            tile.detailVertices.push_back(point((a.x + c.x) * 0.5f, (a.z + c.z) * 0.5f));
            mesh.detailVertexCount = 1;
            for (uint16_t e = 0; e < 4; ++e) {
                // Indices 0 to 3 mean the polygon's own corners, and 4 is the first detail vertex
                // after them. The fan is (4,0,1), (4,1,2), (4,2,3), (4,3,0).
                tile.detailTriangles.push_back({{4, e, static_cast<uint16_t>((e + 1) % 4)}, 0});
            }
            mesh.detailTriangleCount = 4;
        } else {
            tile.detailTriangles.push_back({{0, 1, 2}, 0});
            tile.detailTriangles.push_back({{0, 2, 3}, 0});
            mesh.detailTriangleCount = 2;
        }
        tile.detailMeshes.push_back(mesh);
    }
    // Off-mesh polygons come after all ground polygons, so this one number separates them; detail
    // meshes exist only for those below it.
    tile.header.offMeshFirstPolygon = groundCount;
    for (const NavTestOffMeshLink& link : links) {
        NavTestPolygon polygon;
        // Taken before the two ends are pushed, so the indices name the vertices about to be
        // added. record.polygon below relies on the same order.
        polygon.vertices = {static_cast<uint16_t>(tile.vertices.size()),
                            static_cast<uint16_t>(tile.vertices.size() + 1)};
        tile.vertices.push_back(link.start);
        tile.vertices.push_back(link.end);
        polygon.kind = kNavPolygonKindOffMesh;
        polygon.area = link.area;
        polygon.flags = 1u << link.area;
        NavMeshOffMeshLink record{};
        record.start = link.start;
        record.end = link.end;
        record.radius = link.radius;
        record.costFactor = link.costFactor;
        record.polygon = static_cast<uint16_t>(tile.polygons.size());
        record.linkFlags = link.bidirectional ? kNavOffMeshBidirectional : 0;
        record.side = link.side;
        record.userValue = link.userValue;
        tile.polygons.push_back(polygon);
        tile.offMeshLinks.push_back(record);
    }
    // In effect this finds the height range, link ends and corners of holes included; x and z are
    // replaced below.
    Vector3 bmin = tile.vertices[0];
    Vector3 bmax = tile.vertices[0];
    for (const Vector3& v : tile.vertices) {
        bmin = {std::min(bmin.x, v.x), std::min(bmin.y, v.y), std::min(bmin.z, v.z)};
        bmax = {std::max(bmax.x, v.x), std::max(bmax.y, v.y), std::max(bmax.z, v.z)};
    }
    // The tile's box is its square, whatever its off-mesh ends reach.
    const Vector3 corner0 = cellCorner(c0, r0);
    bmin.x = corner0.x;
    bmin.z = corner0.z;
    bmax.x = corner0.x + tileSize();
    bmax.z = corner0.z + tileSize();
    NavMeshTileHeader& h = tile.header;
    h.magic = kNavTileMagic;
    h.version = kNavTileVersion;
    h.tileX = tx;
    h.tileY = ty;
    h.layer = layer;
    h.flags = noDetailMeshes ? kNavTileFlagNoDetailMeshes : 0;
    h.agentHeight = agentHeight;
    h.agentRadius = agentRadius;
    h.agentClimb = agentClimb;
    h.boundsMin = bmin;
    h.boundsMax = bmax;
    // Eight steps per cell: with cells of size 1 the factor is 8, and a tile of four cells spans
    // 32 steps.
    h.boundsQuantization = 1.0f / (cellSize * 0.125f);
    if (boundsTree && groundCount > 0) {
        std::vector<std::pair<int, NavMeshBoundsNode>> items;
        for (int p = 0; p < groundCount; ++p) {
            const NavTestPolygon& polygon = tile.polygons[static_cast<size_t>(p)];
            Vector3 pmin = tile.vertices[polygon.vertices[0]];
            Vector3 pmax = pmin;
            for (uint16_t v : polygon.vertices) {
                const Vector3& q = tile.vertices[v];
                pmin = {std::min(pmin.x, q.x), std::min(pmin.y, q.y), std::min(pmin.z, q.z)};
                pmax = {std::max(pmax.x, q.x), std::max(pmax.y, q.y), std::max(pmax.z, q.z)};
            }
            NavMeshBoundsNode node{};
            const float f = h.boundsQuantization;
            node.quantizedMin[0] = navwriter_detail::quantize(pmin.x, bmin.x, f, false);
            node.quantizedMin[1] = navwriter_detail::quantize(pmin.y, bmin.y, f, false);
            node.quantizedMin[2] = navwriter_detail::quantize(pmin.z, bmin.z, f, false);
            node.quantizedMax[0] = navwriter_detail::quantize(pmax.x, bmin.x, f, true);
            node.quantizedMax[1] = navwriter_detail::quantize(pmax.y, bmin.y, f, true);
            node.quantizedMax[2] = navwriter_detail::quantize(pmax.z, bmin.z, f, true);
            items.push_back({p, node});
        }
        // One leaf per ground polygon makes 2 * groundCount - 1 nodes, 31 for a full 4 x 4 tile.
        // Off-mesh polygons are not in the tree.
        navwriter_detail::buildBoundsTree(tile.boundsNodes, items, 0, items.size());
    }
    // Four links for each ground polygon, one per edge, and four for each off-mesh link: 16 cells
    // and one link give 68.
    tile.linkCapacity = groundCount * 4 + static_cast<int32_t>(links.size()) * 4;
    return tile;
}

// A native blob in 4-byte aligned storage of exactly its size, as addTile needs it. The storage comes
// from the C allocator, which the address sanitizer guards (the engine's pools have no red zones), so a
// read past the blob is caught.
class NavAlignedBlob {
public:
    // An empty input still asks for one byte, because malloc(0) may return null; size stays 0.
    explicit NavAlignedBlob(const std::vector<uint8_t>& bytes)
        : size(static_cast<int32_t>(bytes.size())),
          m_data(static_cast<uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()))) {
        std::memcpy(m_data, bytes.data(), bytes.size());
    }
    ~NavAlignedBlob() { std::free(m_data); }
    // The destructor frees the storage, so a copy would free it twice.
    NavAlignedBlob(const NavAlignedBlob&) = delete;
    NavAlignedBlob& operator=(const NavAlignedBlob&) = delete;
    // The storage stays owned by this object, so anything that keeps the pointer must be done with
    // it before the object goes.
    uint8_t* data() { return m_data; }

    int32_t size;

private:
    uint8_t* m_data;
};

} // namespace vireo::test
