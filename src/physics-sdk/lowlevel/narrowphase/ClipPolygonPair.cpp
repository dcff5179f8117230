/*
 * Makes the contacts between two touching faces by clipping one polygon, the incident one, against
 * the sides of the other, the reference. The incident vertices are first carried into the
 * reference shape's frame. Each reference edge then cuts away what lies outside it, the result
 * passing back and forth between two buffers. What remains on or below the reference plane is
 * reported in world space, with the distance to that plane as separation.
 */
#include "physics-sdk/lowlevel/narrowphase/ConvexPolyhedron.h"

namespace vireo::physicssdk {

namespace {

// Clipping one side plane adds at most one vertex, so the incident polygon never grows past both counts.
constexpr uint32_t kClipBufferVertices = 2 * kClipPolygonMostVertices;

// Keeps the part of the polygon on the inner side of the plane (normal . (p - origin) <= 0), the
// Sutherland-Hodgman way; the number of vertices written to out.
uint32_t clipPolygonBySidePlane(const Vector3* in, uint32_t count, const Vector3& normal,
                                const Vector3& origin, Vector3* out) {
    // The walk starts at the last vertex so that the closing edge is covered too. It reads
    // in[count - 1], so count must not be 0; the caller's loop stops as soon as nothing is left.
    uint32_t written = 0;
    Vector3 offset;
    in[count - 1].subtractInto(offset, origin);
    float previousDistance = normal.dot(offset);
    const Vector3* previous = &in[count - 1];
    for (uint32_t i = 0; i < count; ++i) {
        const Vector3& current = in[i];
        current.subtractInto(offset, origin);
        const float distance = normal.dot(offset);
        const bool previousInside = previousDistance <= 0.0f;
        const bool currentInside = distance <= 0.0f;
        if (previousInside != currentInside) {
            // Distances of -1 and 3 give t = 0.25. The divisor cannot be 0, since one distance is
            // at most 0 and the other above it.
            const float t = previousDistance / (previousDistance - distance);
            out[written++] = Vector3{previous->x + t * (current.x - previous->x),
                                     previous->y + t * (current.y - previous->y),
                                     previous->z + t * (current.z - previous->z)};
        }
        // The crossing point goes out before the current vertex, which keeps the polygon's
        // vertices in order.
        if (currentInside) {
            out[written++] = current;
        }
        previous = &current;
        previousDistance = distance;
    }
    return written;
}

Vector3 clipPolygonPointOf(const AxisFrame& frame, const Vector3& local) {
    return frame.pointToWorld(local);
}

} // namespace

bool clipPolygonPair(uint16_t referenceCount, const Vector3* referenceVertices,
                     const uint8_t* referenceIndices, const AxisFrame& referenceFrame,
                     const Vector3& referenceLocalNormal, uint16_t incidentCount,
                     const Vector3* incidentVertices, const uint8_t* incidentIndices, const AxisFrame&,
                     const Vector3&, const Vector3& referenceNormal, const AxisFrame&,
                     const AxisFrame& incidentToReference, uint32_t featureA, uint32_t featureB,
                     ContactSink& sink, bool referenceIsShape0) {
    // Fewer than three vertices enclose no area, and larger counts would not fit the buffers.
    if (referenceCount < 3 || incidentCount < 3 || referenceCount > kClipPolygonMostVertices ||
        incidentCount > kClipPolygonMostVertices) {
        return false;
    }
    Vector3 buffers[2][kClipBufferVertices];
    uint32_t count = incidentCount;
    for (uint32_t i = 0; i < count; ++i) {
        buffers[0][i] = clipPolygonPointOf(incidentToReference, incidentVertices[incidentIndices[i]]);
    }
    // In the reference shape's frame, each edge's side plane faces away from the polygon's inside.
    int current = 0;
    for (uint32_t i = 0; i < referenceCount && count > 0; ++i) {
        const Vector3& from = referenceVertices[referenceIndices[i]];
        const Vector3& to = referenceVertices[referenceIndices[(i + 1) % referenceCount]];
        Vector3 edge;
        to.subtractInto(edge, from);
        Vector3 sideNormal;
        // For vertices running counter-clockwise about the normal this points outwards: edge (1,
        // 0, 0) with normal (0, 0, 1) gives (0, -1, 0). It needs no unit length, because clipping
        // uses just signs and a ratio.
        edge.crossInto(sideNormal, referenceLocalNormal);
        count = clipPolygonBySidePlane(buffers[current], count, sideNormal, from, buffers[1 - current]);
        current = 1 - current;
    }
    const float planeDistance = referenceLocalNormal.dot(referenceVertices[referenceIndices[0]]);
    Vector3 normal = referenceNormal;
    // Contact normals point from shape 1 to shape 0, while shape 0's own face normal points the
    // other way.
    if (referenceIsShape0) {
        normal.negateInPlace();
    }
    bool reported = false;
    for (uint32_t i = 0; i < count; ++i) {
        const float separation = referenceLocalNormal.dot(buffers[current][i]) - planeDistance;
        if (separation <= 0.0f) {
            // The point stays on the incident face; it is not projected onto the reference plane.
            sink.addContact(clipPolygonPointOf(referenceFrame, buffers[current][i]), normal, separation,
                            featureA, featureB);
            reported = true;
        }
    }
    return reported;
}

} // namespace vireo::physicssdk
