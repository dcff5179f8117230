/*
 * Computes one unit normal per vertex by summing the unit normals of the faces that touch it, each
 * scaled by the face's angle at that vertex. The indices are checked first, because later steps
 * use them unchecked on the vertices and on both sum arrays. One pass then stores the face normals
 * and builds unweighted sums, a second builds the weighted sums in the output array, and a last
 * one picks a fallback where needed and normalises.
 */
#include "physics-sdk/foundation/cooking/VertexNormals.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkMath.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// The 32-bit list wins when both are given. The position is computed as size_t so that 3 * t
// cannot wrap in 32 bits on a 64-bit platform.
void normalsTriangle(const uint32_t* triangles32, const uint16_t* triangles16, uint32_t t, uint32_t* out) {
    for (uint32_t k = 0; k < 3; ++k) {
        const size_t at = 3 * static_cast<size_t>(t) + k;
        out[k] = triangles32 != nullptr ? triangles32[at] : triangles16 != nullptr ? triangles16[at] : k;
    }
}

// The first triangle with a corner past the vertices, or triangleCount when none.
uint32_t normalsFirstBadTriangle(uint32_t triangleCount, uint32_t vertexCount, const uint32_t* triangles32,
                                 const uint16_t* triangles16) {
    for (uint32_t t = 0; t < triangleCount; ++t) {
        uint32_t c[3];
        normalsTriangle(triangles32, triangles16, t, c);
        if (c[0] >= vertexCount || c[1] >= vertexCount || c[2] >= vertexCount) {
            return t;
        }
    }
    return triangleCount;
}

Vector3 normalsFaceNormal(const uint32_t* c, const Vector3* vertices, bool flipWinding) {
    // Exchanging a and b reverses the cross product, so flipWinding only changes the sign of the
    // normal.
    const uint32_t a = flipWinding ? c[2] : c[1];
    const uint32_t b = flipWinding ? c[1] : c[2];
    Vector3 toB, toA, n;
    vertices[b].subtractInto(toB, vertices[c[0]]);
    vertices[a].subtractInto(toA, vertices[c[0]]);
    toB.crossInto(n, toA);
    const float length = n.length();
    // A face without area keeps its zero normal and so adds nothing to either sum.
    if (length != 0.0f) {
        n.divideInPlace(length);
    }
    return n;
}

void normalsAddScaled(Vector3& sum, const Vector3& v, float s) {
    sum.set(sum.x + v.x * s, sum.y + v.y * s, sum.z + v.z * s);
}

} // namespace

// Measures from the given vertex's own position to the other two corners; for a vertex that is no
// corner, those are corners 0 and 1. atan2 of cross length and dot product covers 0 to pi without
// the rounding trouble acos has near both ends: perpendicular unit edges give atan2(1, 0), a
// quarter turn. A zero-length edge gives atan2(0, 0), which is 0, so a repeated index yields no
// weight.
float triangleCornerAngle(uint32_t vertex, const uint32_t* triangle, const Vector3* vertices) {
    uint32_t first = triangle[0];
    uint32_t second = triangle[1];
    if (vertex == triangle[0]) {
        first = triangle[1];
        second = triangle[2];
    } else if (vertex == triangle[1]) {
        first = triangle[0];
        second = triangle[2];
    }
    const Vector3& p = vertices[vertex];
    const double e1[3] = {double(vertices[first].x) - p.x, double(vertices[first].y) - p.y,
                          double(vertices[first].z) - p.z};
    const double e2[3] = {double(vertices[second].x) - p.x, double(vertices[second].y) - p.y,
                          double(vertices[second].z) - p.z};
    const double cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                             e1[0] * e2[1] - e1[1] * e2[0]};
    const double crossLength = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
    return static_cast<float>(std::atan2(crossLength, e1[0] * e2[0] + e1[1] * e2[1] + e1[2] * e2[2]));
}

bool computeVertexNormals(uint32_t triangleCount, uint32_t vertexCount, const Vector3* vertices,
                          const uint32_t* triangles32, const uint16_t* triangles16, Vector3* normalsOut,
                          bool flipWinding) {
    if (vertices == nullptr || normalsOut == nullptr || triangleCount == 0 || vertexCount == 0) {
        return false;
    }
    const uint32_t bad = normalsFirstBadTriangle(triangleCount, vertexCount, triangles32, triangles16);
    if (bad != triangleCount) {
        return reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                                  "triangle %u names a vertex past the %u vertices", bad, vertexCount);
    }
    auto* faceNormals = static_cast<Vector3*>(
        physicsAllocate(sizeof(Vector3) * size_t(triangleCount), kPhysicsTagVertexNormals));
    if (faceNormals == nullptr) {
        return false;
    }
    auto* plainSums = static_cast<Vector3*>(
        physicsAllocate(sizeof(Vector3) * size_t(vertexCount), kPhysicsTagVertexNormals));
    if (plainSums == nullptr) {
        physicsFree(faceNormals);
        return false;
    }
    // The output doubles as the weighted sum and is cleared before the vertices are read, so
    // normalsOut must not overlap vertices.
    std::memset(normalsOut, 0, sizeof(Vector3) * size_t(vertexCount));
    std::memset(plainSums, 0, sizeof(Vector3) * size_t(vertexCount));
    for (uint32_t t = 0; t < triangleCount; ++t) {
        uint32_t c[3];
        normalsTriangle(triangles32, triangles16, t, c);
        faceNormals[t] = normalsFaceNormal(c, vertices, flipWinding);
        for (uint32_t k = 0; k < 3; ++k) {
            plainSums[c[k]].addInPlace(faceNormals[t]);
        }
    }
    for (uint32_t t = 0; t < triangleCount; ++t) {
        uint32_t c[3];
        normalsTriangle(triangles32, triangles16, t, c);
        for (uint32_t k = 0; k < 3; ++k) {
            // The angle makes the result independent of how a flat face is split. At a cube
            // corner, a face cut into two 45 degree triangles there weighs as much as one meeting
            // it with a single 90 degree corner.
            normalsAddScaled(normalsOut[c[k]], faceNormals[t], triangleCornerAngle(c[k], c, vertices));
        }
    }
    for (uint32_t v = 0; v < vertexCount; ++v) {
        Vector3& n = normalsOut[v];
        // The plain sum can still give a direction when the weighted one cancels out or its angles
        // are all 0. A vertex no triangle uses has two zero sums and ends as (0, 1, 0).
        if (n.isZero()) {
            n = plainSums[v];
        }
        if (n.isZero()) {
            n.set(0.0f, 1.0f, 0.0f);
        }
        const float length = n.length();
        if (length != 0.0f) {
            n.divideInPlace(length);
        }
    }
    physicsFree(plainSums);
    physicsFree(faceNormals);
    return true;
}

} // namespace vireo::physicssdk
