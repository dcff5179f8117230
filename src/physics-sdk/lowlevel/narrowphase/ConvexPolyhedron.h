#pragma once
// How the convex kernels see a convex shape: a convex hull and a box alike, each through an adapter the
// kernel entry builds on its stack from the geometry record. The operations are listed in the order the
// kernels rely on; the adapters are the convex kernels' own.

#include "physics-sdk/lowlevel/narrowphase/NarrowPhaseKernel.h"

#include <cstdint>

namespace vireo::physicssdk {

// One face of a convex shape. Edge j runs from vertex j to vertex j + 1 of the index list, the last one
// closing back to the first; an edge shared by two polygons has the same id in both.
struct ConvexPolygon {
    uint16_t vertexCount = 0;
    const uint8_t* vertexIndices = nullptr; // into the shape's vertex array
    const uint16_t* edgeIds = nullptr;      // one per edge
    Vector3 normal{0, 0, 0};                // local, outward
    float distance = 0;                     // of the face's plane along the normal
    float minimumProjection = 0;            // of the whole shape on the normal
    float maximumProjection = 0;
};

class ConvexPolyhedron {
public:
    // The polygon whose outward normal, placed by frame, is most aligned with direction.
    virtual uint32_t findSupportPolygon(const Vector3& direction, const AxisFrame& frame) const = 0;
    // The support polygon along direction, used like findSupportPolygon's; also writes a value of the
    // adapter's that kernels do not read.
    virtual uint32_t findSupportPolygonEx(const Vector3& direction, const AxisFrame& frame,
                                          float& extra) const = 0;
    // The interval of the shape placed by frame on axis (both in one space; the axis need not be unit).
    virtual void project(const Vector3& axis, const AxisFrame& frame, const NarrowPhaseContext& workContext,
                         float& minimum, float& maximum) const = 0;
    // The shape's bounding box in its own frame.
    virtual void localBounds(Vector3& minimum, Vector3& maximum) const = 0;
    // A centre point of the shape in its own frame.
    virtual const Vector3* localCentre() const = 0;
    virtual int polygonCount() const = 0;
    virtual const ConvexPolygon* polygon(int index) const = 0;
    // The first of polygonCount consecutive polygons.
    virtual const ConvexPolygon* polygons() const = 0;
    // The number of distinct edge ids.
    virtual int edgeCount() const = 0;
    // The number of vertices (for the adapters themselves; kernels do not call it).
    virtual int vertexCount() const = 0;
    // The shape's vertex array, local.
    virtual const Vector3* vertices() const = 0;

protected:
    ConvexPolyhedron() = default;
    ~ConvexPolyhedron() = default;
    ConvexPolyhedron(const ConvexPolyhedron&) = default;
    ConvexPolyhedron& operator=(const ConvexPolyhedron&) = default;
};

// The most vertices a polygon handed to clipPolygonPair may have (its indices are 8-bit).
inline constexpr uint32_t kClipPolygonMostVertices = 256;

// The contacts between a reference polygon and an incident polygon, reported to sink with featureA and
// featureB passed through. Each polygon is given by its vertex count, its shape's vertex array (local), its
// index list and its local plane normal (outward); the frames are the two shapes' world frames;
// referenceToIncident carries the reference shape's local coordinates into the incident shape's and
// incidentToReference is its inverse; referenceNormal is the reference normal in the world. The incident
// polygon is clipped against the side planes of the reference polygon, and every clipped point at or below
// the reference plane is a contact: the point on the incident polygon, the normal from shape 1 towards
// shape 0 (the reference normal negated when the reference polygon is shape 0's), and its signed distance
// above the reference plane. True when at least one contact was reported; a polygon of fewer than three or
// more than kClipPolygonMostVertices vertices gives none.
bool clipPolygonPair(uint16_t referenceCount, const Vector3* referenceVertices,
                     const uint8_t* referenceIndices, const AxisFrame& referenceFrame,
                     const Vector3& referenceLocalNormal, uint16_t incidentCount,
                     const Vector3* incidentVertices, const uint8_t* incidentIndices,
                     const AxisFrame& incidentFrame, const Vector3& incidentLocalNormal,
                     const Vector3& referenceNormal, const AxisFrame& referenceToIncident,
                     const AxisFrame& incidentToReference, uint32_t featureA, uint32_t featureB,
                     ContactSink& sink, bool referenceIsShape0);

} // namespace vireo::physicssdk
