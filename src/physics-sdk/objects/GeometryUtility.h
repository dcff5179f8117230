#pragma once
// The SDK's geometry utility library: one process-wide object, needing no creation, through which users
// of the SDK reach its free geometric functions without linking to them. Every operation passes its
// arguments unchanged to one implementing function of the foundation, geometry or simulation layers and
// answers that function's result; only the constant-table look-up checks its index.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/cooking/BoundingSphere.h"
#include "physics-sdk/simulation/BoxUtilities.h"

#include "physics-sdk/primitives/WorldShapes.h"

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

struct JointDescriptor;
class SweepQueryUtility;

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

// The process-wide sweep and closest-point query object over the flat entry points below (the character
// controllers' sweeps); the root layer's installation puts it into the SDK root's slot when that is empty.
SweepQueryUtility* getGeometrySweepQueries();

// ---- the flat entry points: plain functions, each passing its arguments to one implementation ----

// Floating-point control of the calling thread (the host's control word, both units).
void geomSetFpuPrecision24();
void geomSetFpuPrecision53();
void geomSetFpuPrecision64();
void geomSetFpuRoundChop();
void geomSetFpuRoundUp();
void geomSetFpuRoundDown();
void geomSetFpuRoundNear();
// True masks all six exceptions (nothing traps); false unmasks them all.
void geomSetFpuExceptions(bool masked);

// Oriented boxes: the axes are the columns of the rotation.
bool geomBoxContainsPoint(const OrientedBox& box, const Vector3& point);
// centre = t + transpose(R) ((min + max) / 2), half extents (max - min) / 2, rotation R.
void geomBoxFromBounds(OrientedBox& out, const MinMaxBox& bounds, const Matrix3x3& rotation,
                       const Vector3& translation);
// Per axis x, y, z the plane pair through the +axis face (normal a_i) and the -axis face (normal -a_i);
// false, nothing written, when out is null.
bool geomBoxToPlanes(const OrientedBox& box, Plane* out);
bool geomBoxCorners(const OrientedBox& box, Vector3* out);
bool geomBoxDirections(const OrientedBox& box, Vector3* out);
const uint32_t (*geomBoxEdgeTable())[2];
const uint32_t (*geomBoxTriangleTable())[3];
// Face normal i (the table of boxFaceNormal) multiplied by transpose(rotation); false, with a code-1
// report and nothing written, past the sixth.
bool geomBoxTableAt(const OrientedBox& box, uint32_t index, Vector3& out);
void geomCapsuleAroundBox(const OrientedBox& box, simulation::CapsuleVolume& out);
// The box moved by the pose (its centre and axes turned and shifted, its extents kept).
OrientedBox geomTransformBox(const Matrix3x4& pose, const OrientedBox& box);
// The oriented box enclosing the capsule: along its segment, then two perpendicular axes.
void geomCapsuleToBox(const Capsule& capsule, OrientedBox& out);

// Point sets and spheres.
uint32_t geomComputeSphere(BoundingSphere& out, uint32_t count, const Vector3* points);
bool geomComputeFastSphere(BoundingSphere& out, uint32_t count, const Vector3* points);
BoundingSphere& geomMergeSpheres(BoundingSphere& out, const BoundingSphere& first,
                                 const BoundingSphere& second);
void geomPerpendicularAxes(const Vector3& n, Vector3& u, Vector3& v);
bool geomDiagonalize(const Matrix3x3& tensor, Vector3& eigenvalues, Matrix3x3& rotation);
// The sphere moved in place by the row-major rotation, then the translation; its radius kept.
BoundingSphere& geomTransformSphere(BoundingSphere& sphere, const Vector3& translation,
                                    const Matrix3x3& rotation);
void geomComputeBounds(MinMaxBox& out, const Vector3* points, uint32_t count);
uint32_t geomChecksum(const void* bytes, size_t length);
bool geomComputeVertexNormals(uint32_t triangleCount, uint32_t vertexCount, const Vector3* vertices,
                              const uint32_t* triangles, Vector3* normals);
bool geomComputeVertexNormals16(uint32_t triangleCount, uint32_t vertexCount, const Vector3* vertices,
                                const uint16_t* triangles, Vector3* normals);

// Mass (volume x density), density (mass / volume) and inertia diagonals of primitives.
float geomSphereMass(float radius, float density);
float geomSphereDensity(float radius, float mass);
float geomBoxMass(const Vector3& dimensions, float density);
float geomBoxDensity(const Vector3& dimensions, float mass);
float geomEllipsoidMass(const Vector3& radii, float density);
float geomEllipsoidDensity(const Vector3& radii, float mass);
float geomCylinderMass(float radius, float halfHeight, float density);
float geomCylinderDensity(float radius, float halfHeight, float mass);
float geomConeMass(float radius, float height, float density);
float geomConeDensity(float radius, float height, float mass);
Vector3 geomBoxInertia(float mass, const Vector3& dimensions);
Vector3 geomSphereInertia(float mass, float radius, bool hollow);

// Joint descriptors: the world anchor (or axis) carried into each actor's frame; an absent actor (the
// world) takes the world value itself.
void geomJointSetGlobalAnchor(JointDescriptor& descriptor, const Vector3& anchor);
void geomJointSetGlobalAxis(JointDescriptor& descriptor, const Vector3& axis);

// Tests and distances.
bool geomBoxesOverlap(const OrientedBox& a, const OrientedBox& b, bool testEdgeAxes);
bool geomTriangleBoxOverlap(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& boxCentre,
                            const Vector3& boxHalfExtents);
int geomMostSeparatingAxis(const OrientedBox& a, const OrientedBox& b, bool testEdgeAxes);
bool geomRayPlane(const Segment& ray, const Plane& plane, float& distance, Vector3& point);
// The line through the segment's two points against the plane: the distance from the first point along
// the unit direction, and the point. Parallel: the point is the first point and the distance is kept.
void geomSegmentPlane(const Segment& segment, const Plane& plane, float& distance, Vector3& point);
bool geomRaySphere(const Vector3& origin, const Vector3& direction, float maxDistance, const Vector3& centre,
                   float radius, float& distance, Vector3& point);
uint32_t geomRayCapsule(const Vector3& origin, const Vector3& direction, const Capsule& capsule,
                        float* parameters);
bool geomRayTriangle(const Vector3& origin, const Vector3& direction, const Vector3& a, const Vector3& b,
                     const Vector3& c, float& distance, float& u, float& v, bool cullBackFaces);
bool geomSweptSpheresOverlap(const Sphere& sphere1, const Vector3& motion1, const Sphere& sphere2,
                             const Vector3& motion2);
// The rotation's columns are the box axes.
float geomPointBoxSquaredDistance(const Vector3& point, const Vector3& centre, const Vector3& halfExtents,
                                  const Matrix3x3& rotation, Vector3* closest);
float geomSegmentBoxSquaredDistance(const Segment& segment, const Vector3& centre, const Vector3& halfExtents,
                                    const Matrix3x3& rotation, float* parameter, Vector3* closest);

// Sweeps along a unit direction up to a distance; true on a hit, whose distance, normal and point (where
// given) are written.
bool geomSweepCapsuleBox(const OrientedBox& box, const Capsule& capsule, const Vector3& direction,
                         float distance, float& hitDistance, Vector3& normal);
bool geomSweepSphereBox(const OrientedBox& box, const Sphere& sphere, const Vector3& direction,
                        float distance, float& hitDistance, Vector3& normal);
bool geomSweepCapsuleCapsule(const Capsule& fixed, const Capsule& moving, const Vector3& direction,
                             float distance, float& hitDistance, Vector3& point, Vector3& normal);
bool geomSweepSphereCapsule(const Sphere& sphere, const Capsule& capsule, const Vector3& direction,
                            float distance, float& hitDistance, Vector3& point, Vector3& normal);
bool geomSweepBoxBox(const OrientedBox& moving, const OrientedBox& fixed, const Vector3& direction,
                     float distance, Vector3& point, Vector3& normal, float& hitDistance);
// The box bounds swept against world triangles (three edge normals and a flag word each): the indexed
// triangle (the hint, when given, is copied into the index first) is tried first, then the others in
// order; a triangle wholly beyond the reach of the best hit so far, or wholly behind the box's centre
// along the direction, is skipped. On a hit the index names the triangle.
bool geomSweepBoundsTriangles(uint32_t count, const Triangle* triangles, const Vector3* edgeNormals,
                              const uint32_t* flags, const MinMaxBox& bounds, const Vector3& direction,
                              float distance, Vector3& point, Vector3& normal, float& hitDistance,
                              uint32_t& index, const uint32_t* hint);
// The capsule along the axis (0 x, 1 y, 2 z) about centre; unusedWord is not read.
bool geomSweepAxisCapsuleTriangles(uint32_t axis, uint32_t count, const Triangle* triangles,
                                   uint32_t unusedWord, const Vector3& centre, float radius, float height,
                                   const Vector3& direction, float distance, Vector3& point, Vector3& normal,
                                   float& hitDistance, uint32_t& index, const uint32_t* hint);

} // namespace vireo::physicssdk
