#pragma once
// The SDK's geometry utility library: one process-wide object, needing no creation, through which users
// of the SDK reach its free geometric functions without linking to them. Every operation passes its
// arguments unchanged to one implementing function of the foundation, geometry or simulation layers and
// answers that function's result; only the constant-table look-up checks its index.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/cooking/BoundingSphere.h"
#include "physics-sdk/simulation/BoxUtilities.h"

#include <cstdint>

namespace vireo::physicssdk {

// The abstract base of the SDK's utility objects.
class UtilityInterface {
public:
    virtual ~UtilityInterface() = default;
};

class GeometryUtilityLibrary final : public UtilityInterface {
public:
    // ---- floating-point control (the host's control word) ----
    virtual void setPrecision24();
    virtual void setPrecision53();
    virtual void setPrecision64();
    virtual void setRoundingTowardZero();
    virtual void setRoundingUp();
    virtual void setRoundingDown();
    virtual void setRoundingNearest();
    // True masks every exception, false unmasks them all.
    virtual void setExceptionsMasked(bool masked);

    // ---- mass and density of primitives: mass = volume x density, density = mass / volume ----
    virtual float sphereMass(float radius, float density);
    virtual float sphereDensity(float radius, float mass);
    // Full edge lengths.
    virtual float boxMass(const Vector3& dimensions, float density);
    virtual float boxDensity(const Vector3& dimensions, float mass);
    virtual float ellipsoidMass(const Vector3& radii, float density);
    virtual float ellipsoidDensity(const Vector3& radii, float mass);
    virtual float cylinderMass(float radius, float halfHeight, float density);
    virtual float cylinderDensity(float radius, float halfHeight, float mass);
    virtual float coneMass(float radius, float height, float density);
    virtual float coneDensity(float radius, float height, float mass);

    // ---- inertia of primitives ----
    virtual Vector3 boxInertia(float mass, const Vector3& dimensions);
    virtual Vector3 sphereInertia(float mass, float radius, bool hollow);

    // ---- constant tables ----
    virtual const uint32_t (*boxEdgeTable())[2];
    virtual const uint32_t (*boxTriangleTable())[3];
    // The unit normal of box face i (0 -z, 1 +x, 2 +z, 3 -x, 4 +y, 5 -y); null, with a code-1 report,
    // past the sixth.
    virtual const Vector3* boxFaceNormal(uint32_t index);

    // ---- oriented boxes ----
    virtual bool isPointInBox(const OrientedBox& box, const Vector3& point);
    virtual bool computeBoxCorners(const OrientedBox& box, Vector3* out);
    virtual bool computeBoxCornerDirections(const OrientedBox& box, Vector3* out);
    virtual void computeCapsuleAroundBox(const OrientedBox& box, simulation::CapsuleVolume& out);
    virtual bool isBoxInsideBox(const OrientedBox& inner, const OrientedBox& outer);
    virtual OrientedBox boxFromBounds(const MinMaxBox& bounds, const Matrix3x4& pose);

    // ---- vectors and point arrays ----
    virtual void buildPerpendicularAxes(const Vector3& n, Vector3& u, Vector3& v);
    virtual void rotationBetweenVectors(const Vector3& from, const Vector3& to, Matrix3x3& out);
    virtual void computeBounds(MinMaxBox& out, const Vector3* points, uint32_t count);
    virtual uint32_t computeBoundingSphere(BoundingSphere& out, uint32_t count, const Vector3* points);
    virtual BoundingSphere& mergeSpheres(BoundingSphere& out, const BoundingSphere& first,
                                         const BoundingSphere& second);
    virtual bool computeVertexNormals(uint32_t triangleCount, uint32_t vertexCount, const Vector3* vertices,
                                      const uint32_t* triangles, Vector3* normals);

    // ---- intersection and sweep tests ----
    virtual bool intersectRayPlane(const Segment& ray, const Plane& plane, float& distance, Vector3& point);
    virtual bool intersectRaySphere(const Vector3& origin, const Vector3& direction, float maxDistance,
                                    const Vector3& centre, float radius, float& distance);
    virtual bool overlapTriangleBox(const Vector3& a, const Vector3& b, const Vector3& c,
                                    const Vector3& boxCentre, const Vector3& boxHalfExtents);
    virtual float segmentBoxSquaredDistance(const Segment& segment, const OrientedBox& box, float* parameter);
    virtual float segmentSegmentSquaredDistance(const Segment& a, const Segment& b, float* ra, float* rb);
    virtual float pointTriangleSquaredDistance(const Vector3& point, const Vector3& a, const Vector3& b,
                                               const Vector3& c, float* s, float* t);
    virtual uint32_t sweepSegmentAgainstEdge(const Vector3& p0, const Vector3& p1, const Vector3& direction,
                                             const Vector3& a, const Vector3& b, float& distance,
                                             Vector3& point);
    virtual void computeTriangleNormal(const Vector3& a, const Vector3& b, const Vector3& c, Vector3& normal);
};

// The library: the one static object, the same on every call.
GeometryUtilityLibrary* getUtilityLibrary();

} // namespace vireo::physicssdk
