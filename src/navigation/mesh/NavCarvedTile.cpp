#include "navigation/mesh/NavCarvedTile.h"

#include "core/log/Log.h"
#include "navigation/mesh/NavMesh.h"
#include "navigation/mesh/NavMeshCarver.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace vireo {

// ---- loading ----

bool loadTilePolygons(const NavMeshTile& tile, NavMeshCarver& carver, const Vector3& centre) {
    if (tile.header == nullptr) {
        return false;
    }
    const NavMeshTileHeader& header = *tile.header;
    carver.reserve(header.vertexCount, header.polygonCount);
    for (int32_t i = 0; i < header.vertexCount; ++i) {
        carver.addTileVertex(tile.vertices[i] - centre);
    }
    for (int32_t i = 0; i < header.polygonCount; ++i) {
        const NavMeshPolygon& polygon = tile.polygons[i];
        if (polygon.kind() == kNavPolygonKindGround) {
            carver.addSourcePolygon(polygon.vertices, polygon.vertexCount, i);
        }
    }
    return true;
}

// ---- the carved blob ----

void markTileBorderEdges(NavMeshPolygon* polygons, int32_t count, const Vector3* vertices,
                         const Vector3& boundsMin, const Vector3& boundsMax, float epsilon) {
    auto near = [epsilon](float a, float b) { return std::fabs(a - b) < epsilon; };
    for (int32_t p = 0; p < count; ++p) {
        NavMeshPolygon& polygon = polygons[p];
        for (int e = 0; e < polygon.vertexCount; ++e) {
            if (polygon.neighbours[e] != 0) {
                continue;
            }
            const Vector3& a = vertices[polygon.vertices[e]];
            const Vector3& b = vertices[polygon.vertices[(e + 1) % polygon.vertexCount]];
            if (b.z < a.z && near(a.x, boundsMax.x) && near(b.x, boundsMax.x)) {
                polygon.neighbours[e] = kNavBorderEdge | 0;
            } else if (b.x > a.x && near(a.z, boundsMax.z) && near(b.z, boundsMax.z)) {
                polygon.neighbours[e] = kNavBorderEdge | 2;
            } else if (b.z > a.z && near(a.x, boundsMin.x) && near(b.x, boundsMin.x)) {
                polygon.neighbours[e] = kNavBorderEdge | 4;
            } else if (b.x < a.x && near(a.z, boundsMin.z) && near(b.z, boundsMin.z)) {
                polygon.neighbours[e] = kNavBorderEdge | 6;
            }
        }
    }
}

namespace {

// What the carved blob holds, counted before it is allocated.
struct CarvedTileCounts {
    int32_t polygons = 0;     // carver polygons
    int32_t offMeshLinks = 0; // the source tile's
    int32_t vertices = 0;     // carver vertices
    int32_t edges = 0;        // sum of the carver polygons' vertex counts
    int32_t detailVertices = 0;
    int32_t detailTriangles = 0;
};

// The source polygon's detail mesh. A tile flagged as having no detail meshes is not checked for them
// when it is added, so its records count only as far as they lie inside its sections; one that does not
// gives an empty mesh.
NavMeshDetailMesh carvedTileSourceDetail(const NavMeshTile& source, int32_t polygon) {
    const NavMeshTileHeader& header = *source.header;
    NavMeshDetailMesh detail{};
    if (polygon < 0 || polygon >= header.detailMeshCount) {
        return detail;
    }
    const NavMeshDetailMesh& stored = source.detailMeshes[polygon];
    if (uint64_t{stored.firstDetailVertex} + stored.detailVertexCount <=
            static_cast<uint64_t>(header.detailVertexCount) &&
        uint64_t{stored.firstDetailTriangle} + stored.detailTriangleCount <=
            static_cast<uint64_t>(header.detailTriangleCount)) {
        detail = stored;
    }
    return detail;
}

bool carvedTileUsesSourceDetail(const NavMeshTileHeader& header, const NavCarvePolygon& polygon) {
    return (header.flags & kNavTileFlagNoDetailMeshes) != 0 || polygon.carved == 0;
}

CarvedTileCounts carvedTileCount(const NavMeshCarver& carver, const NavMeshTile& source) {
    const NavMeshTileHeader& header = *source.header;
    CarvedTileCounts counts;
    counts.polygons = static_cast<int32_t>(carver.polygons().size());
    counts.offMeshLinks = header.offMeshLinkCount;
    counts.vertices = static_cast<int32_t>(carver.vertices().size());
    for (size_t p = 0; p < carver.polygons().size(); ++p) {
        const NavCarvePolygon& polygon = carver.polygons()[p];
        counts.edges += polygon.vertexCount;
        if (carvedTileUsesSourceDetail(header, polygon)) {
            const NavMeshDetailMesh detail = carvedTileSourceDetail(source, carver.sourceIndices()[p]);
            counts.detailVertices += detail.detailVertexCount;
            counts.detailTriangles += detail.detailTriangleCount;
        } else {
            counts.detailTriangles += polygon.vertexCount - 2;
        }
    }
    return counts;
}

NavMeshTileHeader carvedTileHeader(const NavMeshTileHeader& source, const CarvedTileCounts& counts) {
    NavMeshTileHeader header = source;
    header.polygonCount = counts.polygons + counts.offMeshLinks;
    header.vertexCount = counts.vertices + 2 * counts.offMeshLinks;
    header.linkCapacity = counts.edges + 4 * counts.offMeshLinks;
    header.detailMeshCount = counts.polygons;
    header.detailVertexCount = counts.detailVertices;
    header.detailTriangleCount = counts.detailTriangles;
    header.boundsNodeCount = 0;
    header.offMeshLinkCount = counts.offMeshLinks;
    header.offMeshFirstPolygon = counts.polygons;
    return header;
}

// Section pointers of the new blob.
struct CarvedTileSections {
    NavMeshTileHeader* header;
    Vector3* vertices;
    NavMeshPolygon* polygons;
    NavMeshDetailMesh* detailMeshes;
    Vector3* detailVertices;
    NavMeshDetailTriangle* detailTriangles;
    NavMeshOffMeshLink* offMeshLinks;
};

void carvedTileWriteGround(const CarvedTileSections& out, const NavMeshCarver& carver,
                           const NavMeshTile& source, const Vector3& centre) {
    for (size_t v = 0; v < carver.vertices().size(); ++v) {
        out.vertices[v] = carver.vertices()[v] + centre;
    }
    for (size_t p = 0; p < carver.polygons().size(); ++p) {
        const NavCarvePolygon& from = carver.polygons()[p];
        NavMeshPolygon& polygon = out.polygons[p];
        for (int i = 0; i < kNavMaxPolygonVertices; ++i) {
            polygon.vertices[i] = from.vertices[i];
            polygon.neighbours[i] = from.neighbours[i];
        }
        polygon.vertexCount = from.vertexCount;
        const uint8_t area = source.polygons[carver.sourceIndices()[p]].area();
        polygon.areaAndKind = area;
        polygon.flags = 1u << area;
        polygon.firstLink = 0;
    }
}

void carvedTileWriteDetail(const CarvedTileSections& out, const NavMeshCarver& carver,
                           const NavMeshTile& source) {
    const NavMeshTileHeader& header = *source.header;
    const bool shifted = (header.flags & kNavTileFlagNoDetailMeshes) != 0;
    uint32_t vertexBase = 0;
    uint32_t triangleBase = 0;
    for (size_t p = 0; p < carver.polygons().size(); ++p) {
        const NavCarvePolygon& polygon = carver.polygons()[p];
        NavMeshDetailMesh& mesh = out.detailMeshes[p];
        mesh.firstDetailTriangle = triangleBase;
        if (!carvedTileUsesSourceDetail(header, polygon)) {
            // A fan over the piece's own vertices; the edge flags mark the polygon's outline.
            mesh.firstDetailVertex = 0;
            mesh.detailVertexCount = 0;
            const int triangles = polygon.vertexCount - 2;
            for (int k = 2; k < polygon.vertexCount; ++k) {
                NavMeshDetailTriangle& t = out.detailTriangles[triangleBase++];
                t.vertices[0] = 0;
                t.vertices[1] = static_cast<uint16_t>(k - 1);
                t.vertices[2] = static_cast<uint16_t>(k);
                t.unused = static_cast<uint16_t>(0x04 | (k == 2 ? 0x01 : 0) |
                                                 (k == polygon.vertexCount - 1 ? 0x10 : 0));
            }
            mesh.detailTriangleCount = static_cast<uint16_t>(triangles);
            continue;
        }
        const int32_t sourceIndex = carver.sourceIndices()[p];
        const NavMeshDetailMesh from = carvedTileSourceDetail(source, sourceIndex);
        mesh.firstDetailVertex = vertexBase;
        mesh.detailVertexCount = from.detailVertexCount;
        mesh.detailTriangleCount = from.detailTriangleCount;
        for (uint32_t v = 0; v < from.detailVertexCount; ++v) {
            out.detailVertices[vertexBase++] = source.detailVertices[from.firstDetailVertex + v];
        }
        const auto shift =
            static_cast<uint16_t>(polygon.vertexCount - source.polygons[sourceIndex].vertexCount);
        for (uint32_t t = 0; t < from.detailTriangleCount; ++t) {
            NavMeshDetailTriangle triangle = source.detailTriangles[from.firstDetailTriangle + t];
            if (shifted) {
                for (uint16_t& code : triangle.vertices) {
                    code = static_cast<uint16_t>(code + shift);
                }
                triangle.unused = 0;
            }
            out.detailTriangles[triangleBase++] = triangle;
        }
    }
}

void carvedTileWriteOffMeshLinks(const CarvedTileSections& out, const CarvedTileCounts& counts,
                                 const NavMeshTile& source) {
    const NavMeshTileHeader& header = *source.header;
    const int32_t P = counts.polygons;
    const int32_t V = counts.vertices;
    for (int32_t i = 0; i < counts.offMeshLinks; ++i) {
        const NavMeshPolygon& from = source.polygons[header.offMeshFirstPolygon + i];
        NavMeshPolygon& polygon = out.polygons[P + i];
        polygon = from;
        polygon.firstLink = 0;
        // The link's two end vertices follow the carved vertices.
        out.vertices[V + 2 * i] = source.vertices[from.vertices[0]];
        out.vertices[V + 2 * i + 1] = source.vertices[from.vertices[1]];
        polygon.vertices[0] = static_cast<uint16_t>(V + 2 * i);
        polygon.vertices[1] = static_cast<uint16_t>(V + 2 * i + 1);
        out.offMeshLinks[i] = source.offMeshLinks[i];
        out.offMeshLinks[i].polygon = static_cast<uint16_t>(P + i);
    }
}

} // namespace

uint8_t* buildCarvedTileData(int32_t& outSize, const NavMeshCarver& carver, const NavMeshTile& source,
                             const Vector3& centre) {
    outSize = 0;
    const CarvedTileCounts counts = carvedTileCount(carver, source);
    const NavMeshTileHeader header = carvedTileHeader(*source.header, counts);
    NavTileLayout layout;
    if (!computeNavTileLayout(header, layout) || layout.totalSize > static_cast<size_t>(INT32_MAX)) {
        return nullptr;
    }
    auto* blob = static_cast<uint8_t*>(allocateNavigation(layout.totalSize));
    if (blob == nullptr) {
        return nullptr;
    }
    std::memset(blob, 0, layout.totalSize);
    const CarvedTileSections out{reinterpret_cast<NavMeshTileHeader*>(blob),
                                 reinterpret_cast<Vector3*>(blob + layout.vertices),
                                 reinterpret_cast<NavMeshPolygon*>(blob + layout.polygons),
                                 reinterpret_cast<NavMeshDetailMesh*>(blob + layout.detailMeshes),
                                 reinterpret_cast<Vector3*>(blob + layout.detailVertices),
                                 reinterpret_cast<NavMeshDetailTriangle*>(blob + layout.detailTriangles),
                                 reinterpret_cast<NavMeshOffMeshLink*>(blob + layout.offMeshLinks)};
    *out.header = header;
    carvedTileWriteGround(out, carver, source, centre);
    // Every edge on the tile's sides: the weld may have moved border vertices by up to half a cell.
    const float epsilon =
        carver.cellSize() > kNavCarveBorderEpsilon ? carver.cellSize() : kNavCarveBorderEpsilon;
    markTileBorderEdges(out.polygons, counts.polygons, out.vertices, header.boundsMin, header.boundsMax,
                        epsilon);
    carvedTileWriteDetail(out, carver, source);
    carvedTileWriteOffMeshLinks(out, counts, source);
    outSize = static_cast<int32_t>(layout.totalSize);
    return blob;
}

// ---- carving a tile ----

namespace {

// The blob made by the carver in place of the tile, keeping its slot and salt.
void carvedTileSwapIn(NavMeshTile* tile, NavMesh& mesh, const NavMeshCarver& carver, const Vector3& centre) {
    int32_t size = 0;
    uint8_t* blob = buildCarvedTileData(size, carver, *tile, centre);
    if (blob == nullptr) {
        VIREO_REPORT_ERROR("A carved navigation tile could not be allocated; the tile stays uncarved");
        return;
    }
    const NavPolygonRef ref = mesh.refOfTile(tile);
    mesh.removeTile(ref, nullptr, nullptr);
    if (navFailed(mesh.addTile(blob, size, kNavTileFreeData, ref, nullptr))) {
        freeNavigation(blob);
        VIREO_REPORT_ERROR(
            "The navigation mesh refused a carved tile; the tile is missing until it is restored");
    }
}

// False, with a report, when the carved polygons and the tile's off-mesh links would not fit the
// mesh's polygon bits or the welds ran out of vertices.
bool carvedTileFits(const NavMeshCarver& carver, const NavMeshTile& tile, const NavMesh& mesh) {
    if (carver.overflowed()) {
        VIREO_REPORT_ERROR(
            "Carving a navigation tile needs more vertices than a tile can hold; the tile stays "
            "uncarved");
        return false;
    }
    const int64_t polygons = static_cast<int64_t>(carver.polygons().size()) + tile.header->offMeshLinkCount;
    const int64_t vertices =
        static_cast<int64_t>(carver.vertices().size()) + 2 * tile.header->offMeshLinkCount;
    // Vertex indices are 16 bits, and a neighbour code (polygon + 1) must stay below the border marker.
    if (vertices > kNavCarverMaxVertices + 1 || polygons >= kNavBorderEdge) {
        VIREO_REPORT_ERROR(
            "Carving a navigation tile makes more vertices or polygons than a tile can hold; the "
            "tile stays uncarved");
        return false;
    }
    const int64_t limit = int64_t{1} << mesh.polygonBits();
    if (polygons > limit) {
        char message[160];
        std::snprintf(
            message, sizeof(message),
            "Carving a navigation tile makes %lld polygons, more than the %lld its references can name",
            static_cast<long long>(polygons), static_cast<long long>(limit));
        VIREO_REPORT_ERROR(message);
        return false;
    }
    return true;
}

} // namespace

void carveTile(NavMeshTile* tile, NavMesh& mesh, int32_t n, const Matrix4x4* shapeMatrices,
               const Vector3* halfExtents, const Vector3* bounds) {
    if (n <= 0 || tile == nullptr || tile->header == nullptr) {
        return;
    }
    const NavMeshTileHeader& header = *tile->header;
    const Vector3 centre = (header.boundsMin + header.boundsMax) * 0.5f;
    DynamicArray<NavObstacleHull> hulls(kMemLabelNavigation);
    hulls.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        NavObstacleHull hull;
        if (buildObstacleHull(shapeMatrices[i], halfExtents[i], bounds[2 * i], bounds[2 * i + 1], centre,
                              header.agentRadius, header.agentHeight, hull)) {
            hulls.push_back(hull);
        }
    }
    void* memory = allocateNavigation(sizeof(NavMeshCarver));
    if (memory == nullptr) {
        return;
    }
    auto* carver = new (memory) NavMeshCarver(header.boundsMax.x - header.boundsMin.x);
    loadTilePolygons(*tile, *carver, centre);
    if (carver->carve(hulls.data(), static_cast<int>(hulls.size())) && carvedTileFits(*carver, *tile, mesh)) {
        carver->finish();
        carvedTileSwapIn(tile, mesh, *carver, centre);
    }
    carver->~NavMeshCarver();
    freeNavigation(carver);
}

} // namespace vireo
