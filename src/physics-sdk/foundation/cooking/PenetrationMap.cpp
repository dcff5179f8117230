// The penetration map's grid: its set-up, the build from a mesh (inside votes by ray parity, closest
// triangles, the flood that settles every point within a closest-point distance), border completion,
// deep-outside marking and the direction query.
#include "physics-sdk/foundation/cooking/PenetrationMap.h"

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsInterfaces.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/BoundingSphere.h"
#include "physics-sdk/foundation/cooking/BoxOverlap.h"
#include "physics-sdk/foundation/cooking/CookingBuffer.h"
#include "physics-sdk/foundation/cooking/MeshCollisionModel.h"
#include "physics-sdk/foundation/cooking/MeshRayCollider.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// Per-point state of the build.
constexpr uint8_t kPmapStateUnknown = 0;
constexpr uint8_t kPmapStateOutside = 1;
constexpr uint8_t kPmapStateInside = 2;
// Secondary allocator flags of the build's per-point scratch.
constexpr uint32_t kPmapScratchFlags = kScratchFlagsCallScratch;
// The random directions: a 32-bit linear congruential sequence whose top 16 bits, centred, are the
// components before normalisation.
constexpr uint32_t kPmapRandomMultiplier = 1664525u;
constexpr uint32_t kPmapRandomIncrement = 1013904223u;
// A fixed start makes every build draw the same sequence of directions, so the same mesh and grid
// give repeatable votes.
constexpr uint32_t kPmapRandomSeed = 0x2545F491u;
// Centring 0 to 65535 on 32767.5 maps it to exactly -1 to 1. No integer equals the centre, so a
// component is never zero.
constexpr float kPmapRandomCentre = 32767.5f;
constexpr uint32_t kPmapVotingRays = 3;

// Advances the caller's seed by one step, wrapping modulo 2^32. Top bits of 49151 give 16383.5 /
// 32767.5, about 0.5.
float pmapRandomComponent(uint32_t& seed) {
    seed = seed * kPmapRandomMultiplier + kPmapRandomIncrement;
    return (static_cast<float>(seed >> 16) - kPmapRandomCentre) / kPmapRandomCentre;
}

// Each direction uses up three steps of the sequence, in x, y, z order; changing the order would
// change the directions and could change votes.
Vector3 pmapRandomDirection(uint32_t& seed) {
    Vector3 d;
    d.x = pmapRandomComponent(seed);
    d.y = pmapRandomComponent(seed);
    d.z = pmapRandomComponent(seed);
    if (d.lengthSquared() != 0.0f) {
        d.normalize();
    }
    return d;
}

// The triangles an infinite ray from the point crosses ahead of it, facing either way, through the mesh's
// collision model.
uint32_t pmapCountRayHits(const Vector3& point, const Vector3& direction, const MeshCollisionModel& model) {
    GrowableArray hits;
    MeshRayCollider collider;
    collider.hits = &hits;
    // Parity needs every crossing, on entering as well as on leaving, so back faces must count.
    // The infinite distance matters too: a finite segment would shrink at its first hit and lose
    // crossings.
    collider.cullBackFaces = false;
    collider.closestHitOnly = false;
    collider.maxDistance = kCoordinateMax;
    // A query that cannot run counts as no crossings, which the parity test reads as outside.
    if (!collider.collide(Segment{point, direction}, &model, nullptr, nullptr)) {
        return 0;
    }
    return countHitRecords(hits);
}

// Sends the message to the caller's stream if there is one, else to the SDK's error reporting.
// Callers pass their own line so that the report points at the check that failed, and the "%s"
// keeps the message from being read as a format.
bool pmapReport(PhysicsOutputStream* stream, int32_t code, int32_t line, const char* message) {
    if (stream != nullptr) {
        stream->report(code, message, __FILE__, line);
        return false;
    }
    return reportPhysicsError(code, __FILE__, line, nullptr, "%s", message);
}

// The closest triangle to the point (the first of equal distances) and its distance.
uint32_t pmapClosestTriangle(const MeshView& mesh, const Vector3& point, float& distance) {
    // A linear search over all triangles on squared distances, with one square root at the end.
    // The strict comparison below keeps the lowest index among equals.
    float best = kCoordinateMax;
    uint32_t closest = kPmapNoTriangle;
    for (uint32_t t = 0; t < mesh.triangleCount; ++t) {
        const uint32_t* c = mesh.triangles + 3 * size_t(t);
        const float d = distancePointTriangleSquared(point, mesh.vertices[c[0]], mesh.vertices[c[1]],
                                                     mesh.vertices[c[2]], nullptr, nullptr);
        if (d < best) {
            best = d;
            closest = t;
        }
    }
    // Without a triangle the distance is 0, which makes floodState settle no further points.
    distance = closest == kPmapNoTriangle ? 0.0f : std::sqrt(best);
    return closest;
}

// The closest point on the triangle to the point.
Vector3 pmapClosestPointOn(const MeshView& mesh, uint32_t triangle, const Vector3& point) {
    const uint32_t* c = mesh.triangles + 3 * size_t(triangle);
    const Vector3& a = mesh.vertices[c[0]];
    const Vector3& b = mesh.vertices[c[1]];
    const Vector3& cc = mesh.vertices[c[2]];
    float wb = 0.0f;
    float wc = 0.0f;
    // wb and wc are the weights of the second and third corners, and the result is a + wb(b - a) +
    // wc(c - a). Corners (0,0,0), (2,0,0), (0,2,0) with weights 0.25 and 0.5 give (0.5,1,0).
    distancePointTriangleSquared(point, a, b, cc, &wb, &wc);
    // If wc is not finite, both weights drop to zero and the triangle's first corner stands in,
    // which keeps NaN out of the sums built from the result.
    if (!std::isfinite(wc)) {
        wb = 0.0f;
        wc = 0.0f;
    }
    return {a.x + wb * (b.x - a.x) + wc * (cc.x - a.x), a.y + wb * (b.y - a.y) + wc * (cc.y - a.y),
            a.z + wb * (b.z - a.z) + wc * (cc.z - a.z)};
}

// The build reads vertices through the triangle indices without further checks, so each index is
// checked here once.
bool pmapMeshIsSound(const MeshView& mesh) {
    if (mesh.vertices == nullptr || mesh.triangles == nullptr || mesh.vertexCount == 0) {
        // A mesh with vertices but no triangles passes, even with a null triangle array; one
        // without vertices does not.
        return mesh.triangleCount == 0 && mesh.vertexCount != 0 && mesh.vertices != nullptr;
    }
    for (size_t i = 0; i < 3 * size_t(mesh.triangleCount); ++i) {
        if (mesh.triangles[i] >= mesh.vertexCount) {
            return false;
        }
    }
    return true;
}

} // namespace

// Casts rays and takes an odd number of crossings as a vote for inside. The axis modes use the
// mode itself as the component index and leave seed alone; the others advance it for each ray.
bool isPointInsideMesh(uint32_t mode, const Vector3& point, const MeshCollisionModel& model, uint32_t& seed) {
    uint32_t rays = 1;
    uint32_t insideVotes = 0;
    if (mode <= kInsideRayZ) {
        Vector3 axis{0.0f, 0.0f, 0.0f};
        *axis.componentAt(static_cast<int>(mode)) = 1.0f;
        insideVotes = pmapCountRayHits(point, axis, model) & 1;
    } else {
        rays = mode == kInsideOneRandomRay ? 1 : kPmapVotingRays;
        for (uint32_t r = 0; r < rays; ++r) {
            insideVotes += pmapCountRayHits(point, pmapRandomDirection(seed), model) & 1;
        }
    }
    // A strict majority: one ray needs its single vote (2 > 1), three rays need two (4 > 3, while
    // one vote gives 2 > 3 and fails).
    return 2 * insideVotes > rays;
}

PenetrationMap::~PenetrationMap() {
    release();
}

// Only the grid words are owned. The mesh is merely pointed at, so it must outlive the queries;
// the null words pointer makes queryDirection refuse after a release.
void PenetrationMap::release() {
    physicsFreeIfSet(words);
    words = nullptr;
}

// Index 0 lies on the minimum, and index n - 1 on the maximum up to rounding.
Vector3 PenetrationMap::pointAt(uint32_t i, uint32_t j, uint32_t k) const {
    return {minimum.x + float(i) * cellSize.x, minimum.y + float(j) * cellSize.y,
            minimum.z + float(k) * cellSize.z};
}

// Sets up the grid's geometry and its words. n points per axis span n - 1 cells: resolution 5 over
// an extent of 8 gives a cell size of 2 and an inverse of 0.5.
bool PenetrationMap::init(uint32_t resolution, const MinMaxBox& bounds) {
    release();
    // The lower bound keeps n - 1 above zero for the inverse below, and the upper one keeps the
    // point count at 16,777,216 or less, so 32-bit indices suffice.
    if (resolution < kPmapMinResolution || resolution > kPmapMaxResolution) {
        return reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr,
                                  "penetration map: resolution %u is outside 2 to 256", resolution);
    }
    n = resolution;
    nSquared = n * n;
    nMinusOne = static_cast<float>(n - 1);
    inverseNMinusOne = 1.0f / nMinusOne;
    nCubed = uint64_t(n) * n * n;
    minimum = bounds.minimum;
    maximum = bounds.maximum;
    maximum.subtractInto(extent, minimum);
    centre.set((minimum.x + maximum.x) * 0.5f, (minimum.y + maximum.y) * 0.5f,
               (minimum.z + maximum.z) * 0.5f);
    extent.scaledInto(halfExtent, 0.5f);
    for (int a = 0; a < 3; ++a) {
        // A flat axis gets cell size 0 and inverse 0 in place of a division by zero, so all points
        // along it share one coordinate.
        const float e = extent[a];
        *cellSize.componentAt(a) = e * inverseNMinusOne;
        *inverseCellSize.componentAt(a) = e > 0.0f ? nMinusOne / e : 0.0f;
    }
    words = static_cast<uint32_t*>(physicsAllocate(sizeof(uint32_t) * nCubed, kPhysicsTagPenetrationWords));
    if (words == nullptr) {
        return false;
    }
    // With all bits set, every point starts as outside and with the largest triangle number the
    // mask can hold.
    std::memset(words, 0xFF, sizeof(uint32_t) * nCubed);
    return true;
}

bool PenetrationMap::build(const MeshView* source, uint32_t resolution, const char* path,
                           CookingBuffer* buffer, bool loadFirst, PhysicsOutputStream* errorStream) {
    return buildWithin(source, nullptr, resolution, path, buffer, loadFirst, errorStream);
}

// Uses the bounds stored with the mesh, where build computes them from the vertices.
bool PenetrationMap::buildForMesh(const TriangleMesh* source, uint32_t resolution, const char* path,
                                  CookingBuffer* buffer, bool loadFirst, PhysicsOutputStream* errorStream) {
    if (source == nullptr) {
        return pmapReport(errorStream, kPhysicsErrorInvalidParameter, __LINE__,
                          "no mesh for the penetration map");
    }
    return buildWithin(&source->data().meshView, &source->bounds(), resolution, path, buffer, loadFirst,
                       errorStream);
}

bool PenetrationMap::buildWithin(const MeshView* source, const MinMaxBox* meshBounds, uint32_t resolution,
                                 const char* path, CookingBuffer* buffer, bool loadFirst,
                                 PhysicsOutputStream* errorStream) {
    if (source == nullptr) {
        return pmapReport(errorStream, kPhysicsErrorInvalidParameter, __LINE__,
                          "no mesh for the penetration map");
    }
    if (!pmapMeshIsSound(*source)) {
        return pmapReport(errorStream, kPhysicsErrorInvalidParameter, __LINE__,
                          "the penetration map's mesh names a vertex it does not have");
    }
    // The tag, version and resolution are read in this order, each read moving the buffer on, so
    // load continues after them. The stored resolution replaces the caller's.
    if (loadFirst && buffer != nullptr) {
        uint8_t tag[4];
        for (uint8_t& b : tag) {
            b = buffer->readByte();
        }
        if (std::memcmp(tag, "PMAP", 4) != 0) {
            return pmapReport(errorStream, kPhysicsErrorInternal, __LINE__, "not a penetration map chunk");
        }
        if (buffer->readDword() != kPmapVersion) {
            return pmapReport(errorStream, kPhysicsErrorInternal, __LINE__,
                              "a penetration map of another version");
        }
        // Only a warning: its result is ignored and loading goes on.
        pmapReport(errorStream, kPhysicsErrorWarning, __LINE__, "the penetration map is loaded, not built");
        resolution = buffer->readDword();
    }
    MinMaxBox bounds;
    bounds.clearToEmpty();
    if (meshBounds != nullptr) {
        bounds = *meshBounds;
    } else {
        computePointBounds(bounds.minimum, bounds.maximum, source->vertexCount, source->vertices);
    }
    // Placed after the chunk header has been read so that a stored resolution is held to the same
    // range as one passed in.
    if (resolution < kPmapMinResolution || resolution > kPmapMaxResolution) {
        return pmapReport(errorStream, kPhysicsErrorInternal, __LINE__,
                          "the penetration map's resolution is outside 2 to 256");
    }
    // A stored map holds one side bit per grid point: a resolution the data cannot carry sizes nothing.
    if (loadFirst && buffer != nullptr &&
        uint64_t(resolution) * resolution * resolution > 8 * buffer->bytesLeft()) {
        return pmapReport(errorStream, kPhysicsErrorInternal, __LINE__,
                          "the penetration map's resolution needs more data than there is");
    }
    if (!init(resolution, bounds)) {
        return false;
    }
    // Set before either path below, because buildFromMesh reads the mesh through this member.
    mesh = source;
    if (loadFirst && load(path, buffer, errorStream)) {
        markDeepOutside();
        return true;
    }
    // A failed load does not fall back to building; the grid is freed and the call fails.
    if (loadFirst) {
        release();
        return false;
    }
    if (!buildFromMesh(errorStream)) {
        release();
        return false;
    }
    if ((path != nullptr || buffer != nullptr) && !save(path, buffer)) {
        return false;
    }
    // Runs last whether the grid was loaded or built. The deep mark follows from the outside bits
    // of neighbouring points, so those must be final.
    markDeepOutside();
    return true;
}

// Spreads the point's side to unsettled neighbours. No surface lies nearer than distance, so
// everything inside that sphere is on the same side, which spares those points a ray. The point's
// own state must be set before the call.
void PenetrationMap::floodState(uint8_t* state, uint32_t i, uint32_t j, uint32_t k, float distance) const {
    const uint8_t own = state[i + n * j + nSquared * k];
    uint32_t low[3];
    uint32_t high[3];
    const uint32_t at[3] = {i, j, k};
    for (int a = 0; a < 3; ++a) {
        const float reach = distance * inverseCellSize[a];
        // The limit is applied before the cast, since converting a float too large for uint32_t is
        // undefined. A distance of 2.5 cells gives 2 steps.
        const auto steps = reach >= nMinusOne ? n - 1 : static_cast<uint32_t>(reach);
        // Compared before subtracting, because the unsigned difference would wrap below zero.
        low[a] = at[a] > steps ? at[a] - steps : 0;
        high[a] = at[a] + steps < n - 1 ? at[a] + steps : n - 1;
    }
    const Vector3 here = pointAt(i, j, k);
    const float limit = distance * distance;
    for (uint32_t z = low[2]; z <= high[2]; ++z) {
        for (uint32_t y = low[1]; y <= high[1]; ++y) {
            for (uint32_t x = low[0]; x <= high[0]; ++x) {
                uint8_t& s = state[x + n * y + nSquared * z];
                if (s != kPmapStateUnknown) {
                    continue;
                }
                Vector3 d;
                pointAt(x, y, z).subtractInto(d, here);
                // Strictly less: a point at exactly this distance may lie on the surface itself,
                // so it is left to settle on its own.
                if (d.lengthSquared() < limit) {
                    s = own;
                }
            }
        }
    }
}

// Settles each point's side and closest triangle in one pass. Every point searches every triangle,
// so the cost is their product: resolution 256 with 1,000 triangles means about 16.8 billion
// distance tests.
bool PenetrationMap::buildFromMesh(PhysicsOutputStream* errorStream) {
    MeshCollisionModel model;
    if (!model.buildForMesh(mesh, false)) {
        return pmapReport(errorStream, kPhysicsErrorInternal, __LINE__,
                          "the penetration map's collision model cannot be built");
    }
    auto* state = static_cast<uint8_t*>(allocateScratch(nCubed, kPmapScratchFlags));
    auto* closest = static_cast<uint32_t*>(allocateScratch(sizeof(uint32_t) * nCubed, kPmapScratchFlags));
    if (state == nullptr || closest == nullptr) {
        freeScratch(state);
        freeScratch(closest);
        return pmapReport(errorStream, kPhysicsErrorOutOfMemory, __LINE__,
                          "no memory for the penetration map");
    }
    std::memset(state, kPmapStateUnknown, nCubed);
    uint32_t seed = kPmapRandomSeed;
    for (uint32_t k = 0; k < n; ++k) {
        for (uint32_t j = 0; j < n; ++j) {
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t index = i + n * j + nSquared * k;
                const Vector3 p = pointAt(i, j, k);
                // Only points that no earlier flood has reached cast a ray.
                if (state[index] == kPmapStateUnknown) {
                    state[index] = isPointInsideMesh(kInsideOneRandomRay, p, model, seed) ? kPmapStateInside
                                                                                          : kPmapStateOutside;
                }
                float distance = 0.0f;
                // Found for outside points too: the flood needs the distance, and
                // completeBorderCells needs the triangle.
                closest[index] = pmapClosestTriangle(*mesh, p, distance);
                // Only inside points are written here; the others keep the all-ones word from init
                // until the border pass.
                if (state[index] == kPmapStateInside) {
                    words[index] = closest[index];
                }
                floodState(state, i, j, k, distance);
            }
        }
    }
    // The sides now live in the words, so state can go, while closest is still needed for the
    // border pass.
    freeScratch(state);
    completeBorderCells(closest);
    freeScratch(closest);
    return true;
}

// Gives outside corners their closest triangle wherever they share a cell with an inside point, so
// that a query can use all corners of a cell that the surface cuts. Returns the number of cells
// with an inside corner.
uint32_t PenetrationMap::completeBorderCells(const uint32_t* closest) {
    uint32_t cells = 0;
    uint32_t visited = 0;
    for (uint32_t k = 0; k < n; ++k) {
        for (uint32_t j = 0; j < n; ++j) {
            for (uint32_t i = 0; i < n; ++i, ++visited) {
                const uint32_t index = i + n * j + nSquared * k;
                if (visited != index) {
                    reportInvalidOperation("a border cell's index is out of step", __FILE__, __LINE__);
                }
                uint32_t corners[8];
                uint32_t cornerCount = 0;
                bool anyInside = false;
                // The three low bits of c pick the corner: c = 5 (binary 101) is one step along x
                // and z, none along y. Corners past the grid's end are dropped, so cells starting
                // on the last layer have fewer than eight.
                for (uint32_t c = 0; c < 8; ++c) {
                    const uint32_t x = i + (c & 1);
                    const uint32_t y = j + ((c >> 1) & 1);
                    const uint32_t z = k + ((c >> 2) & 1);
                    if (x >= n || y >= n || z >= n) {
                        continue;
                    }
                    corners[cornerCount] = x + n * y + nSquared * z;
                    anyInside = anyInside || (words[corners[cornerCount]] & kPmapOutsideBit) == 0;
                    ++cornerCount;
                }
                if (!anyInside) {
                    continue;
                }
                ++cells;
                for (uint32_t c = 0; c < cornerCount; ++c) {
                    uint32_t& word = words[corners[c]];
                    if ((word & kPmapOutsideBit) != 0) {
                        // The outside bit stays set, so the inside test of later cells is
                        // unaffected, and a corner shared by several cells gets the same value
                        // each time.
                        word = kPmapOutsideBit | (closest[corners[c]] & kPmapTriangleMask);
                    }
                }
            }
        }
    }
    return cells;
}

// Marks a point when it and the other corners of the cell starting there are all outside. The pass
// can work in place because it changes only the deep bit and tests only the outside bit.
void PenetrationMap::markDeepOutside() {
    for (uint32_t k = 0; k < n; ++k) {
        for (uint32_t j = 0; j < n; ++j) {
            for (uint32_t i = 0; i < n; ++i) {
                bool allOutside = true;
                for (uint32_t c = 0; c < 8 && allOutside; ++c) {
                    const uint32_t x = i + (c & 1);
                    const uint32_t y = j + ((c >> 1) & 1);
                    const uint32_t z = k + ((c >> 2) & 1);
                    if (x < n && y < n && z < n) {
                        // The first inside corner ends the loop; corners past the grid's end have
                        // no say.
                        allOutside = (words[x + n * y + nSquared * z] & kPmapOutsideBit) != 0;
                    }
                }
                uint32_t& word = words[i + n * j + nSquared * k];
                // The mark is cleared as well as set, which removes the bit left by init's
                // all-ones fill from cells near the surface.
                word = allOutside ? (word | kPmapDeepOutsideBit) : (word & ~kPmapDeepOutsideBit);
            }
        }
    }
}

// Blends the vectors from the cell's corners to their closest triangles into one direction at the
// point. out is not normalised, and a false return from the later checks still leaves the blended
// vector in it.
bool PenetrationMap::queryDirection(uint32_t i, uint32_t j, uint32_t k, const Vector3& point, Vector3& out,
                                    const Vector3* referenceDirection,
                                    const Matrix3x3* referenceRotation) const {
    out.setZero();
    if (words == nullptr || mesh == nullptr || i >= n || j >= n || k >= n) {
        return false;
    }
    const Vector3 lowest = pointAt(i, j, k);
    // The point's position within the cell, 0 to 1 per axis. It is not clamped, so a point outside
    // the cell (i, j, k) gives weights outside that range.
    const float f[3] = {(point.x - lowest.x) * inverseCellSize.x, (point.y - lowest.y) * inverseCellSize.y,
                        (point.z - lowest.z) * inverseCellSize.z};
    Vector3 insideSum{0.0f, 0.0f, 0.0f};
    for (uint32_t c = 0; c < 8; ++c) {
        const uint32_t offset[3] = {c & 1, (c >> 1) & 1, (c >> 2) & 1};
        const uint32_t x = i + offset[0];
        const uint32_t y = j + offset[1];
        const uint32_t z = k + offset[2];
        if (x >= n || y >= n || z >= n) {
            continue;
        }
        const uint32_t word = words[x + n * y + nSquared * z];
        const uint32_t triangle = word & kPmapTriangleMask;
        // A corner without a triangle (only in a cell the caller should not query) adds nothing.
        if (triangle >= mesh->triangleCount) {
            continue;
        }
        const Vector3 corner = pointAt(x, y, z);
        // The grid stores only a triangle per point, so the closest point on it is worked out
        // again here.
        const Vector3 onTriangle = pmapClosestPointOn(*mesh, triangle, corner);
        float w = 1.0f;
        for (int a = 0; a < 3; ++a) {
            // Trilinear weights: for fractions (0.25, 0.5, 0.5) the lowest corner gets 0.75 * 0.5
            // * 0.5 = 0.1875 and its x neighbour 0.0625. Over a full cell they add up to 1.
            w *= offset[a] != 0 ? f[a] : 1.0f - f[a];
        }
        Vector3 toTriangle;
        onTriangle.subtractInto(toTriangle, corner);
        toTriangle.scaleInPlace(w);
        // Inside corners are summed apart so that their share can be compared with the total
        // below.
        if ((word & kPmapOutsideBit) != 0) {
            out.addInPlace(toTriangle);
        } else {
            insideSum.addInPlace(toTriangle);
        }
    }
    out.addInPlace(insideSum);
    // Refuses a direction that the outside corners have turned against the inside ones: an inside
    // sum of (0,0,1) and an outside sum of (0,0,-3) give a total of (0,0,-2) and a dot product of
    // -2.
    if (out.dot(insideSum) < 0.0f) {
        return false;
    }
    if (referenceDirection != nullptr) {
        Vector3 d = *referenceDirection;
        if (referenceRotation != nullptr) {
            const float* m = referenceRotation->m;
            // Each row of the matrix is dotted with the direction, so the rotation is applied as
            // it stands, not inverted.
            d.set(m[0] * d.x + m[1] * d.y + m[2] * d.z, m[3] * d.x + m[4] * d.y + m[5] * d.z,
                  m[6] * d.x + m[7] * d.y + m[8] * d.z);
        }
        // A result that leans towards the reference direction is refused; a perpendicular or
        // opposing one is accepted.
        if (out.dot(d) > 0.0f) {
            return false;
        }
    }
    return true;
}

} // namespace vireo::physicssdk
