// The convex hull's release, centroid, point test, direction queries, and the mesh-normal routine.
#include "physics-sdk/foundation/cooking/ConvexHullData.h"

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/foundation/cooking/TripleReducer.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

constexpr uint32_t kHullObjectFlags = 0;

// Takes the pointer by reference so that the member itself becomes null; a second release then
// finds nothing to free, which lets release() be called by hand and again by the destructor.
template <typename T> void hullDataFree(T*& pointer) {
    if (pointer != nullptr) {
        freeScratch(pointer);
        pointer = nullptr;
    }
}

// rotation x direction for three rows of four floats.
Vector3 hullDataRotated(const Vector3& direction, const float* rotation) {
    if (rotation == nullptr) {
        return direction;
    }
    // Each row has a stride of four floats, so elements 3, 7 and 11 are skipped and a translation
    // stored there would have no effect on the direction.
    return Vector3{rotation[0] * direction.x + rotation[1] * direction.y + rotation[2] * direction.z,
                   rotation[4] * direction.x + rotation[5] * direction.y + rotation[6] * direction.z,
                   rotation[8] * direction.x + rotation[9] * direction.y + rotation[10] * direction.z};
}

// The best polygon and its dot product; polygon 0's value with fewer than two polygons.
uint32_t hullDataBestPolygon(const ConvexHullData& hull, const Vector3& dir, float& best) {
    // Starts from polygon 0's value, not from zero, so that a direction for which every dot
    // product is negative still yields the largest of them. The strict comparison below keeps the
    // lower index on ties.
    best = hull.polygonCount > 0 ? hull.polygons[0].plane.normal.dot(dir) : 0.0f;
    if (hull.polygonCount < 2) {
        return 0;
    }
    uint32_t index = 0;
    for (uint32_t p = 1; p < hull.polygonCount; ++p) {
        const float d = hull.polygons[p].plane.normal.dot(dir);
        if (d > best) {
            best = d;
            index = p;
        }
    }
    return index;
}

// The 32-bit indices win when both arrays are set. The index is widened before the multiplication,
// since 3 x triangle can exceed 32 bits for large meshes.
uint32_t hullDataTriangleCorner(const MeshNormalsDescription& d, uint32_t triangle, uint32_t k) {
    if (d.triangles32 != nullptr) {
        return d.triangles32[3 * static_cast<size_t>(triangle) + k];
    }
    if (d.triangles16 != nullptr) {
        return d.triangles16[3 * static_cast<size_t>(triangle) + k];
    }
    return k;
}

} // namespace

ConvexHullData::ConvexHullData() = default;

ConvexHullData::~ConvexHullData() {
    release();
}

// Because this operator is noexcept, a null result makes the new expression yield null without
// running the constructor, so a caller must test the pointer.
void* ConvexHullData::operator new(size_t size) noexcept {
    return allocateScratch(size, kHullObjectFlags);
}

void ConvexHullData::operator delete(void* pointer) {
    freeScratch(pointer);
}

void ConvexHullData::releaseArrays() {
    // For a loaded hull the array pointers lie inside the one block. They may only be nulled here;
    // freeing them one by one would hand the allocator addresses it never gave out.
    if (loadedBlock != nullptr) {
        freeScratch(loadedBlock);
        loadedBlock = nullptr;
        edgeFaceRanges = nullptr;
        edgeFaces = nullptr;
        edgeNormals = nullptr;
        edgeVertexPairs = nullptr;
        polygonEdgeIndices = nullptr;
        polygonVertexIndices = nullptr;
        polygons = nullptr;
        triangles = nullptr;
        vertexNormals = nullptr;
        vertices = nullptr;
    } else {
        hullDataFree(edgeFaceRanges);
        hullDataFree(edgeFaces);
        hullDataFree(edgeNormals);
        hullDataFree(edgeVertexPairs);
        hullDataFree(polygonEdgeIndices);
        hullDataFree(polygonVertexIndices);
        hullDataFree(polygons);
        hullDataFree(triangles);
        hullDataFree(vertexNormals);
        hullDataFree(vertices);
    }
    // The counts go to zero along with the arrays because the queries loop by count and mostly do
    // not test the array pointers.
    triangleCount = 0;
    vertexCount = 0;
    polygonCount = 0;
    edgeCount = 0;
}

void ConvexHullData::release() {
    releaseArrays();
    sdkDeleteFrom(ScratchHeap{0}, auxiliaryList);
    auxiliaryList = nullptr;
}

uint32_t ConvexHullData::cornerCount() const {
    uint32_t total = 0;
    for (uint32_t p = 0; p < polygonCount && polygons != nullptr; ++p) {
        total += polygons[p].vertexCount;
    }
    return total;
}

uint32_t ConvexHullData::edgeFaceCount() const {
    if (edgeCount == 0 || edgeFaceRanges == nullptr) {
        return 0;
    }
    // Relies on the last edge's faces being the last entries of edgeFaces. For a box with 12 edges
    // of two faces each, the last range has offset 22 and count 2, giving 24.
    const EdgeFaceRange& last = edgeFaceRanges[edgeCount - 1];
    return last.offset + last.faceCount;
}

bool ConvexHullData::computeCentroid(Vector3& out) const {
    if (vertexCount == 0 || vertices == nullptr) {
        return false;
    }
    Vector3 sum{0.0f, 0.0f, 0.0f};
    float weight = 0.0f;
    for (uint32_t t = 0; t < triangleCount; ++t) {
        const uint32_t* c = triangles + 3 * static_cast<size_t>(t);
        // Weighting by area keeps the result independent of how finely a face is split. Triangles
        // of area 1 and 3 with centres at x = 0 and x = 4 give (0 + 12) / 4 = 3, where a plain
        // mean would give 2.
        const float w = triangleArea(c, vertices);
        const Vector3& a = vertices[c[0]];
        const Vector3& b = vertices[c[1]];
        const Vector3& d = vertices[c[2]];
        const float third = 1.0f / 3.0f;
        sum.addInPlace(Vector3{(a.x + b.x + d.x) * third * w, (a.y + b.y + d.y) * third * w,
                               (a.z + b.z + d.z) * third * w});
        weight += w;
    }
    sum.scaledInto(out, 1.0f / weight);
    return true;
}

bool ConvexHullData::containsPoint(const Vector3& point) const {
    // The polygon planes are preferred because coplanar triangles share one, so fewer tests are
    // needed. The triangle path serves hulls whose polygons have not been built, and its planes
    // face outward only if the triangles are wound consistently. A hull with neither answers true.
    if (polygonCount > 0) {
        for (uint32_t p = 0; p < polygonCount; ++p) {
            if (polygons[p].plane.distanceTo(point) > 0.0f) {
                return false;
            }
        }
        return true;
    }
    for (uint32_t t = 0; t < triangleCount; ++t) {
        const uint32_t* c = triangles + 3 * static_cast<size_t>(t);
        Plane plane;
        Plane::computeFromPoints(plane, vertices[c[0]], vertices[c[1]], vertices[c[2]]);
        if (plane.distanceTo(point) > 0.0f) {
            return false;
        }
    }
    return true;
}

uint32_t ConvexHullData::findExtremePolygon(const Vector3& direction, const float* rotation) const {
    if (polygonCount < 2) {
        return 0;
    }
    float best = 0.0f;
    return hullDataBestPolygon(*this, hullDataRotated(direction, rotation), best);
}

uint32_t ConvexHullData::findSupportFeature(const Vector3& direction, const float* rotation,
                                            bool* isEdge) const {
    const Vector3 dir = hullDataRotated(direction, rotation);
    float best = 0.0f;
    // The polygon's dot product stays in best as the bar for the edges. On an axis-aligned box,
    // direction (1, 1, 0) scores 1 for a face and about 1.414 for the edge between the two faces,
    // so the edge wins; direction (1, 0, 0) scores 1 against about 0.707, so the face stays.
    const uint32_t polygon = hullDataBestPolygon(*this, dir, best);
    // Signed and 64 bits wide so that -1 can mean no edge without clashing with a 32-bit edge
    // number.
    int64_t bestEdge = -1;
    for (uint32_t e = 0; e < edgeCount; ++e) {
        const float d = edgeNormals[e].dot(dir);
        if (d > best) {
            best = d;
            bestEdge = e;
        }
    }
    if (bestEdge < 0) {
        if (isEdge != nullptr) {
            *isEdge = false;
        }
        return polygon;
    }
    if (isEdge != nullptr) {
        *isEdge = true;
    }
    const EdgeFaceRange& range = edgeFaceRanges[bestEdge];
    if (range.faceCount != 2) {
        reportInvalidOperation("a hull edge does not join exactly two polygons", __FILE__, __LINE__);
    }
    // An edge with fewer faces has no pair to read past its range.
    if (range.faceCount == 0) {
        return polygon;
    }
    const uint32_t f0 = edgeFaces[range.offset];
    // With a single face both reads hit the same entry, and the comparison below returns that
    // polygon. Equal dot products select the second face.
    const uint32_t f1 = edgeFaces[range.offset + (range.faceCount >= 2 ? 1 : 0)];
    return polygons[f0].plane.normal.dot(dir) > polygons[f1].plane.normal.dot(dir) ? f0 : f1;
}

// ---- mesh normals ----

void MeshNormalsResult::release() {
    hullDataFree(faceNormals);
    hullDataFree(vertexNormals);
}

float cornerAngle(uint32_t vertex, const uint32_t* corners, const Vector3* vertices) {
    uint32_t k = 0;
    while (k < 3 && corners[k] != vertex) {
        ++k;
    }
    if (k == 3) {
        reportInvalidOperation("the vertex is no corner of the triangle", __FILE__, __LINE__);
        // Falling back to corner 0 keeps the indices below within the triangle after the report.
        k = 0;
    }
    const Vector3& p = vertices[corners[k]];
    // The modulo wraps round the triangle: for corner 2 the neighbours are corners 0 and 1.
    const Vector3& q = vertices[corners[(k + 1) % 3]];
    const Vector3& r = vertices[corners[(k + 2) % 3]];
    // The coordinates are widened before subtracting, so the small differences between nearby
    // vertices are not rounded to float.
    const double e1[3] = {double(q.x) - p.x, double(q.y) - p.y, double(q.z) - p.z};
    const double e2[3] = {double(r.x) - p.x, double(r.y) - p.y, double(r.z) - p.z};
    const double c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                         e1[0] * e2[1] - e1[1] * e2[0]};
    const double across = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    // atan2 needs no unit-length edges and covers obtuse corners. Edges (1, 0, 0) and (0, 2, 0)
    // give atan2(2, 0), a right angle; a zero-length edge gives atan2(0, 0) = 0, so a collapsed
    // corner adds no weight.
    return static_cast<float>(std::atan2(across, e1[0] * e2[0] + e1[1] * e2[1] + e1[2] * e2[2]));
}

bool computeMeshNormals(MeshNormalsResult& result, const MeshNormalsDescription& d) {
    if (d.vertexCount == 0 || d.vertices == nullptr) {
        return false;
    }
    Vector3* faces = d.faceNormalsOut;
    if (faces == nullptr) {
        // The extra element keeps the requested size above zero for a mesh without triangles, so a
        // null result can be read as a failed allocation.
        faces = static_cast<Vector3*>(allocateScratch(
            sizeof(Vector3) * (static_cast<size_t>(d.triangleCount) + 1), kMeshFaceNormalsFlags));
        // Recorded before the null check below, so that when only one of the two allocations
        // succeeds the result still owns it and the caller's release() frees it.
        result.faceNormals = faces;
    }
    Vector3* normals = d.vertexNormalsOut;
    if (normals == nullptr) {
        normals =
            static_cast<Vector3*>(allocateScratch(sizeof(Vector3) * d.vertexCount, kMeshVertexNormalsFlags));
        result.vertexNormals = normals;
    }
    if (faces == nullptr || normals == nullptr) {
        return false;
    }
    for (uint32_t t = 0; t < d.triangleCount; ++t) {
        const Vector3& p0 = d.vertices[hullDataTriangleCorner(d, t, 0)];
        const Vector3& p1 = d.vertices[hullDataTriangleCorner(d, t, 1)];
        const Vector3& p2 = d.vertices[hullDataTriangleCorner(d, t, 2)];
        Vector3 a, b;
        // Both edges start at the third corner. For (0, 0, 0), (1, 0, 0), (0, 1, 0) they are (1,
        // -1, 0) and (0, -1, 0), and their cross product is (0, 0, -1).
        p1.subtractInto(a, p2);
        p0.subtractInto(b, p2);
        a.crossInto(faces[t], b);
        faces[t].normalize();
    }
    // The normals are accumulated below, and a caller's array may hold old values, so the sums
    // must start at zero.
    std::memset(normals, 0, sizeof(Vector3) * d.vertexCount);
    for (uint32_t t = 0; t < d.triangleCount; ++t) {
        const uint32_t corners[3] = {hullDataTriangleCorner(d, t, 0), hullDataTriangleCorner(d, t, 1),
                                     hullDataTriangleCorner(d, t, 2)};
        for (uint32_t k = 0; k < 3; ++k) {
            // With angle weights a flat face counts the same however it is triangulated: a
            // square's corner split by the diagonal adds 45 + 45 degrees, the same as one unsplit
            // corner of 90. With weight 1 that face would count twice.
            const float weight = d.angleWeighting ? cornerAngle(corners[k], corners, d.vertices) : 1.0f;
            Vector3 share;
            faces[t].scaledInto(share, weight);
            normals[corners[k]].addInPlace(share);
        }
    }
    for (uint32_t v = 0; v < d.vertexCount; ++v) {
        normals[v].normalize();
    }
    return true;
}

} // namespace vireo::physicssdk
