/*
 * Turns serialized tile-set bytes into a live navigation mesh with a query object, and answers
 * whole navigation questions against them: paths, corner points, rays, nearest points, nearest
 * walls and a triangle dump. Creation runs in a fixed order, mesh first, then query, then the
 * optional height sampler, because each step needs the one before. A failed load or query creation
 * releases everything again, so the query methods need only test for a null query. Those methods
 * first snap the caller's position to a polygon and then work from that snapped point. The height
 * sampler picks between detail triangles and terrain objects, taking the height nearest to a
 * raised test point.
 */
#include "navigation/mesh/NavMeshDataAsset.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "math/ModuleInterfaceSlots.h"
#include "math/TerrainModuleInterface.h"
#include "navigation/NavigationManager.h"
#include "navigation/NavigationManagers.h"
#include "navigation/mesh/NavGeometry.h"

#include <cmath>
#include <new>

namespace vireo {

namespace {

bool navAssetFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float navAssetDistance(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Keeps the candidate height nearest to target.
void navAssetKeepNearer(float candidate, float target, float& best, bool& found) {
    // The first candidate is taken whatever its distance, since best holds nothing meaningful
    // until found is set. Later ones must be strictly nearer, so on a tie the earlier candidate
    // stays.
    if (!found || std::fabs(candidate - target) < std::fabs(best - target)) {
        best = candidate;
        found = true;
    }
}

} // namespace

// The failure paths of the surface queries below end here, so a caller sees the same no-hit values
// whichever step failed.
void resetNavSurfaceHit(NavSurfaceHit& hit) {
    hit.position = kNavNoHitPosition;
    hit.normal = kNavNoHitNormal;
    hit.distance = kNavNoHitDistance;
    hit.mask = 0;
    hit.hit = 0;
}

// ---- height sampler ----

bool NavMeshSourceHeightSampler::heightOnDetail(const NavMeshTile* tile, const NavMeshPolygon* polygon,
                                                const Vector3& q, float& outHeight) const {
    // The test comes before any access to the detail arrays, which are indexed only for tiles
    // without this flag.
    if ((tile->header->flags & kNavTileFlagNoDetailMeshes) != 0) {
        return false;
    }
    // The pointer difference is the polygon's index in its tile, so polygon must point into
    // tile->polygons; a copy of the polygon would give a meaningless index.
    const NavMeshDetailMesh& mesh = tile->detailMeshes[polygon - tile->polygons];
    // Detail triangles number the polygon's own corners first and the extra detail vertices after
    // them. With vertexCount 5, code 3 is the polygon's corner 3, while code 6 is
    // detailVertices[firstDetailVertex + 1].
    auto vertexOf = [&](uint16_t code) -> const Vector3& {
        return code < polygon->vertexCount
                   ? tile->vertices[polygon->vertices[code]]
                   : tile->detailVertices[mesh.firstDetailVertex + (code - polygon->vertexCount)];
    };
    // The loop does not stop at the first triangle that covers q, because overlapping triangles
    // can give several heights and the one nearest to q.y is wanted.
    bool found = false;
    for (uint32_t t = 0; t < mesh.detailTriangleCount; ++t) {
        const NavMeshDetailTriangle& triangle = tile->detailTriangles[mesh.firstDetailTriangle + t];
        float height = 0;
        if (heightOnTriangle(q, vertexOf(triangle.vertices[0]), vertexOf(triangle.vertices[1]),
                             vertexOf(triangle.vertices[2]), height)) {
            navAssetKeepNearer(height, q.y, outHeight, found);
        }
    }
    return found;
}

// Asks each terrain object for its height at q and keeps the one nearest to q.y. Without a source
// list or a terrain module there is nothing to ask, and outHeight is left as it was.
bool NavMeshSourceHeightSampler::heightFromSources(const Vector3& q, float& outHeight) const {
    TerrainModuleInterface* terrain = getTerrainModuleInterface();
    if (sources == nullptr || terrain == nullptr) {
        return false;
    }
    bool found = false;
    for (const NavHeightSource& source : *sources) {
        // The reference may no longer resolve to an object; such a source is skipped and the
        // others still count.
        Object* object = source.object.resolve();
        float height = 0;
        if (object != nullptr && terrain->sampleTerrainHeight(object, source.position, q, height)) {
            navAssetKeepNearer(height, q.y, outHeight, found);
        }
    }
    return found;
}

NavResultCode NavMeshSourceHeightSampler::sampleHeight(const NavMeshTile* tile, const NavMeshPolygon* polygon,
                                                       const Vector3& point, float& outHeight) const {
    // Both lookups compare against this raised point and not against point itself, so a surface
    // somewhat above the point can win over one below it.
    const Vector3 q{point.x, point.y + verticalOffset, point.z};
    float detail = 0;
    float fromSource = 0;
    const bool hasDetail = heightOnDetail(tile, polygon, q, detail);
    const bool hasSource = heightFromSources(q, fromSource);
    if (hasDetail && hasSource) {
        // With q.y at 10.5, a detail height of 10.0 is 0.5 away and a terrain height of 10.8 is
        // 0.3 away, so the terrain wins. On equal distances the detail mesh is kept.
        outHeight = std::fabs(fromSource - q.y) < std::fabs(detail - q.y) ? fromSource : detail;
    } else if (hasDetail || hasSource) {
        outHeight = hasDetail ? detail : fromSource;
    } else {
        // Even on failure the caller gets a usable height: the original one, without the vertical
        // offset.
        outHeight = point.y;
        return kNavFailure;
    }
    return kNavSuccess;
}

// ---- the asset ----

NavMeshDataAsset::NavMeshDataAsset(MemoryLabel label, ObjectCreationMode mode)
    : NamedAsset(label, mode), tileSetData(kMemLabelNavigation), heightSources(kMemLabelNavigation) {}

NavMeshDataAsset::~NavMeshDataAsset() {
    releaseNavMesh();
}

void NavMeshDataAsset::awake(int32_t mode) {
    NamedAsset::awake(mode);
    // A load awakes the scene's navigation settings (a manager) before its assets, and they build this
    // mesh from the same bytes to install it: building it again would pull it from under the crowd.
    if (navMesh == nullptr) {
        createNavMesh();
    }
}

// Each member is tested and nulled on its own, so this can run on a half-built asset, after a
// failed creation step, or twice in a row.
void NavMeshDataAsset::releaseNavMesh() {
    if (navMesh != nullptr) {
        // The manager is told while the mesh still exists, since the pointer is dead after the
        // next call.
        NavigationManager::onNavMeshDestroyed(navMesh);
        destroyNavMesh(navMesh);
        navMesh = nullptr;
    }
    if (query != nullptr) {
        destroyNavMeshSearch(query);
        query = nullptr;
    }
    if (heightSampler != nullptr) {
        // The sampler was built with placement new in navigation memory, so its destructor and the
        // release of that memory are two separate steps.
        heightSampler->~NavMeshSourceHeightSampler();
        freeNavigation(heightSampler);
        heightSampler = nullptr;
    }
}

// Rebuilds from tileSetData and drops whatever was built before. Empty data and a set with no
// tiles are quiet outcomes that leave no mesh; a failed load or a missing query is reported as an
// error.
void NavMeshDataAsset::createNavMesh() {
    releaseNavMesh();
    if (tileSetData.empty()) {
        return;
    }
    // The qualification is needed: inside the class the plain name finds this method, not the free
    // function that allocates a mesh.
    navMesh = vireo::createNavMesh();
    if (navMesh == nullptr || navFailed(navMesh->loadTileSet(tileSetData.data(), tileSetData.size()))) {
        VIREO_REPORT_ERROR("The navigation mesh data holds no tile set that loads");
        releaseNavMesh();
        return;
    }
    if (navMesh->tileCount() == 0) {
        releaseNavMesh();
        return;
    }
    query = createNavMeshSearch(navMesh, kNavAssetSearchNodes);
    if (query == nullptr) {
        VIREO_REPORT_ERROR("The navigation mesh's query could not be created");
        releaseNavMesh();
        return;
    }
    // Slot 0 can be empty even though the mesh has tiles. The mesh then stays usable with unit
    // search extents and no height sampler.
    const NavMeshTile* first = navMesh->tileAt(0);
    if (first == nullptr || first->header == nullptr) {
        queryExtents = Vector3{1, 1, 1};
        return;
    }
    setUpHeightSampler(*first->header);
}

void NavMeshDataAsset::setUpHeightSampler(const NavMeshTileHeader& header) {
    // The search box follows the agent size of the first tile and is used for the whole mesh: the
    // radius sideways, the height up and down.
    queryExtents = Vector3{header.agentRadius, header.agentHeight, header.agentRadius};
    // A sampler is dropped only when the tile has detail meshes and no height sources exist.
    // Missing detail meshes or at least one source is enough to need one.
    if ((header.flags & kNavTileFlagNoDetailMeshes) == 0 && heightSources.empty()) {
        if (heightSampler != nullptr) {
            heightSampler->~NavMeshSourceHeightSampler();
            freeNavigation(heightSampler);
            heightSampler = nullptr;
        }
        query->setHeightSampler(nullptr);
        return;
    }
    // An existing sampler is reused and only initialised again. If the allocation fails, the mesh
    // and query remain and simply work without it.
    if (heightSampler == nullptr) {
        void* memory = allocateNavigation(sizeof(NavMeshSourceHeightSampler));
        if (memory == nullptr) {
            return;
        }
        heightSampler = new (memory) NavMeshSourceHeightSampler();
    }
    heightSampler->init(&heightSources, header.agentClimb * kNavSamplerClimbFactor);
    query->setHeightSampler(heightSampler);
}

// ---- whole queries ----

int NavMeshDataAsset::planPath(NavPathResult& path, const Vector3& source, const Vector3& target,
                               const NavCostFilter& filter) const {
    if (query == nullptr || !navAssetFinite(source) || !navAssetFinite(target)) {
        return 0;
    }
    NavPolygonRef targetRef = 0;
    NavPolygonRef sourceRef = 0;
    Vector3 targetPoint{0, 0, 0};
    Vector3 sourcePoint{0, 0, 0};
    // Both ends are snapped with the caller's filter before its costs are replaced. A zero ref
    // means no polygon was found within the extents, and no search is started.
    query->nearestPolygon(target, queryExtents, filter, targetRef, targetPoint);
    query->nearestPolygon(source, queryExtents, filter, sourceRef, sourcePoint);
    if (targetRef == 0 || sourceRef == 0) {
        return 0;
    }
    // The caller's filter is const, so a copy takes the project's area costs. They override the
    // caller's own costs for every area; without settings the caller's costs stand.
    NavCostFilter costed = filter;
    if (const NavAreaSettings* areas = getNavAreaSettings()) {
        for (int area = 0; area < kNavAreaCount; ++area) {
            costed.areaCosts[area] = areas->getAreaCost(area);
        }
    }
    int count = 0;
    NavResultCode status = query->beginPathSearch(sourceRef, targetRef, sourcePoint, targetPoint, costed);
    // Each stage runs only if the previous one did not fail, so count stays 0 when the search
    // breaks off early and the test below catches both cases.
    if (!navFailed(status)) {
        status = query->continuePathSearch(65535, nullptr);
    }
    if (!navFailed(status)) {
        status = query->endPathSearch(path.refs, count, kNavPathResultCapacity);
    }
    // The stamp records the mesh's change counter at planning time, which lets a later reader tell
    // whether the mesh has changed since.
    path.meshStamp = navMesh->changeCounter();
    path.count = count;
    path.start = sourcePoint;
    path.end = targetPoint;
    if (navFailed(status) || count == 0) {
        path.status = kNavPathInvalid;
        return 0;
    }
    // A path that does not end in the target's polygon (the search stopped short, or the path was cut at
    // the record's capacity) is partial: its end is the nearest point of its last polygon.
    if ((status & kNavPartialResult) != 0 || path.refs[count - 1] != targetRef) {
        if (navFailed(query->closestPointOnPolygon(path.refs[count - 1], targetPoint, path.end))) {
            path.status = kNavPathInvalid;
            return 0;
        }
        path.status = kNavPathPartial;
        return count;
    }
    path.status = kNavPathComplete;
    return count;
}

int NavMeshDataAsset::buildCornerPathOf(const NavPathResult& path, Vector3* outPoints, int maxPoints) const {
    // The count comes from the caller's record and bounds the reads from path.refs, so a value
    // beyond its capacity is refused.
    if (query == nullptr || path.count <= 0 || path.count > kNavPathResultCapacity) {
        return 0;
    }
    int count = 0;
    const NavResultCode status = query->buildCornerPath(path.start, path.end, path.refs, path.count,
                                                        outPoints, nullptr, nullptr, count, maxPoints);
    // This is an exact comparison, unlike the navFailed tests elsewhere: a status carrying any
    // additional bit also yields 0 points.
    return status == kNavSuccess ? count : 0;
}

// Returns true when the ray is blocked before the target. False covers both a free ray and a
// failed query; after a free ray hit still holds the target position, flags and distance, while a
// failure leaves the reset values.
bool NavMeshDataAsset::castSurfaceRay(NavSurfaceHit& hit, const Vector3& source, const Vector3& target,
                                      const NavCostFilter& filter) const {
    NavPolygonRef ref = 0;
    Vector3 nearest{0, 0, 0};
    if (query == nullptr || !navAssetFinite(target) ||
        navFailed(query->nearestPolygon(source, queryExtents, filter, ref, nearest)) || ref == 0) {
        resetNavSurfaceHit(hit);
        return false;
    }
    float t = 0;
    Vector3 normal{0, 0, 0};
    uint32_t flags = 0;
    float height = 0;
    if (navFailed(
            query->castRayWithCost(ref, nearest, target, filter, t, &normal, flags, nullptr, &height))) {
        resetNavSurfaceHit(hit);
        return false;
    }
    // t is the fraction of the way from the snapped start to the target. With x running from 0 to
    // 10 and t = 0.4, the hit lies at x = 4; from 1 upwards nothing was in the way.
    if (t < 1.0f) {
        lerpVector3(hit.position, nearest, target, t);
        hit.hit = 1;
    } else {
        hit.position = target;
        hit.hit = 0;
    }
    hit.mask = flags;
    // The ray's own height replaces the interpolated or target y. This has to precede the
    // distance, which is measured from the caller's source and not from the snapped start.
    hit.position.y = height;
    hit.normal = normal;
    hit.distance = navAssetDistance(source, hit.position);
    return hit.hit == 1;
}

bool NavMeshDataAsset::findNearestSurfacePoint(NavSurfaceHit& hit, const Vector3& source,
                                               const NavCostFilter& filter, float maxDistance) const {
    NavPolygonRef ref = 0;
    Vector3 nearest{0, 0, 0};
    const Vector3 extents{maxDistance, maxDistance, maxDistance};
    if (query == nullptr || navFailed(query->nearestPolygon(source, extents, filter, ref, nearest)) ||
        ref == 0) {
        resetNavSurfaceHit(hit);
        return false;
    }
    const float distance = navAssetDistance(source, nearest);
    // The search volume is a box, so its corners reach farther than maxDistance. With a limit of
    // 1, a point offset by (0.9, 0.9, 0) is inside the box but about 1.27 away, and is rejected
    // here.
    if (distance > maxDistance) {
        resetNavSurfaceHit(hit);
        return false;
    }
    hit.position = nearest;
    hit.distance = distance;
    hit.mask = query->polygonFlags(ref);
    hit.hit = 1;
    hit.normal = kNavNoHitNormal;
    return true;
}

bool NavMeshDataAsset::findNearestBoundaryEdge(NavSurfaceHit& hit, const Vector3& source,
                                               const NavCostFilter& filter) const {
    NavPolygonRef ref = 0;
    Vector3 nearest{0, 0, 0};
    if (query == nullptr || navFailed(query->nearestPolygon(source, queryExtents, filter, ref, nearest)) ||
        ref == 0) {
        resetNavSurfaceHit(hit);
        return false;
    }
    uint32_t mask = 0;
    // The wall search writes straight into hit, so a failure must reset it to clear anything
    // already stored.
    if (navFailed(query->nearestWall(ref, nearest, filter, mask, hit.normal, hit.position))) {
        resetNavSurfaceHit(hit);
        return false;
    }
    hit.mask = mask;
    // Measured from the caller's position, while the wall was searched from the snapped one, so
    // the distance includes the offset between the two.
    hit.distance = navAssetDistance(hit.position, source);
    hit.hit = 1;
    return true;
}

void NavMeshDataAsset::triangulate(NavMeshTriangles& out) const {
    out.indices.clear();
    out.vertices.clear();
    if (navMesh == nullptr || query == nullptr) {
        return;
    }
    // Every slot is walked: a mesh whose tiles were removed and re-added holds tiles above tileCount - 1.
    for (int32_t slot = 0; slot < navMesh->tileSlotCount(); ++slot) {
        const NavMeshTile* tile = navMesh->tileAt(slot);
        if (tile == nullptr || tile->header == nullptr) {
            continue;
        }
        // The tile's ref serves as a base into which the polygon index is merged below, giving the
        // ref that the height query expects.
        const NavPolygonRef base = navMesh->refOfTile(tile);
        for (int32_t p = 0; p < tile->header->polygonCount; ++p) {
            const NavMeshPolygon& polygon = tile->polygons[p];
            // Fewer than three vertices span no triangle.
            if (polygon.vertexCount <= 2) {
                continue;
            }
            // Each polygon appends its own copies of its vertices, so neighbours share none and
            // indices are offset by this start.
            const int32_t first = static_cast<int32_t>(out.vertices.size());
            for (int v = 0; v < polygon.vertexCount; ++v) {
                Vector3 vertex = tile->vertices[polygon.vertices[v]];
                float height = vertex.y;
                // When no height is found, the vertex keeps the y stored in the tile.
                if (navSucceeded(query->heightAt(base | static_cast<NavPolygonRef>(p), vertex, height))) {
                    vertex.y = height;
                }
                out.vertices.push_back(vertex);
            }
            // A fan around the first vertex, which relies on the polygon being convex. Five
            // vertices starting at index 10 give (10, 11, 12), (10, 12, 13) and (10, 13, 14), with
            // one area entry per triangle.
            for (int k = 2; k < polygon.vertexCount; ++k) {
                out.indices.push_back(first);
                out.indices.push_back(first + k - 1);
                out.indices.push_back(first + k);
                out.areas.push_back(polygon.area());
            }
        }
    }
}

Object* createNavMeshDataAssetObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(NavMeshDataAsset, label, label, mode);
}

// Can be called repeatedly: an existing record ends it at once. The base class is registered first
// because the new record refers to it by id.
void registerNavMeshDataAssetClass() {
    if (findClassRecord(NavMeshDataAsset::kClassId) != nullptr) {
        return;
    }
    if (findClassRecord(NamedAsset::kClassId) == nullptr) {
        registerNamedAssetClass();
    }
    addClassRecord(NavMeshDataAsset::kClassId, NamedAsset::kClassId, NavMeshDataAsset::kClassName,
                   static_cast<int32_t>(sizeof(NavMeshDataAsset)), createNavMeshDataAssetObject, false);
}

} // namespace vireo
