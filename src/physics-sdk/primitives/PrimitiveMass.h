#pragma once
// Mass records of solid boxes, spheres and cylinders, and the operations that place, scale and add them:
// what a shape kind hands its actor, and the volume and inertia formulas of the geometry utilities. A record
// keeps its tensor about the origin of the frame it is expressed in, so the records of several shapes add by
// plain summation; moveToCenterOfMass converts at the end. Plain float arithmetic; nothing is validated,
// allocated or reported.
//
// The record lives in its own namespace: the cooking's mesh mass result (cooking/MassProperties.h) holds the
// name MassProperties in vireo::physicssdk, with other members in double precision.

#include "physics-sdk/foundation/SdkMath.h"

namespace vireo::physicssdk {

// pi in single precision, for the volume formulas.
inline constexpr float kPrimitiveMassPi = 3.14159265358979f;

namespace primitives {

struct MassProperties {
    Matrix3x3 inertia;    // about the origin of the record's frame
    Vector3 centerOfMass; // in that frame
    float mass;

    // Uninitialised, or cleared when clearFirst is set.
    MassProperties() = default;
    explicit MassProperties(bool clearFirst) {
        if (clearFirst)
            clear();
    }

    // Tensor 0, centre 0, mass 0.
    MassProperties& clear();
    // Tensor diag(diagonal), centre 0.
    MassProperties& setDiagonal(float m, const Vector3& diagonal);
    // Unit density, placed by pose when it is given (rotated, then translated).
    MassProperties& setSolidBox(const Vector3& halfExtents, const Matrix3x4* pose);
    MassProperties& setSolidSphere(float radius, const Matrix3x4* pose);
    // The cylinder's axis is axis 0 (x), 1 (y) or 2 (z); halfHeight runs from its centre to each cap. Another
    // axis is refused with code 1, the record unchanged.
    MassProperties& setSolidCylinder(int axis, float radius, float halfHeight, const Matrix3x4* pose);

    // Tensor R I transpose(R), centre R c.
    MassProperties& rotate(const Matrix3x3& rotation);
    // Moves the mass by d with the parallel-axis rule; nothing at all when d is exactly zero.
    MassProperties& translate(const Vector3& d);
    MassProperties& transform(const Matrix3x4& pose);
    // Tensor and mass times s; the centre stays.
    MassProperties& scaleDensity(float s);
    // Mass-weighted centre, summed mass and tensor. A total mass of exactly 0 leaves a non-finite centre;
    // callers reject a non-positive total before they use the record.
    MassProperties& add(const MassProperties& other);
    // Afterwards the tensor is about the centre of mass and the centre is 0.
    MassProperties& moveToCenterOfMass();

    // The primitive's record, scaled by density unless it is exactly 1, added to this one.
    MassProperties& addSolidBox(float density, const Vector3& halfExtents, const Matrix3x4* pose);
    MassProperties& addSolidSphere(float density, float radius, const Matrix3x4* pose);
    MassProperties& addSolidCylinder(float density, int axis, float radius, float halfHeight,
                                     const Matrix3x4* pose);
};

} // namespace primitives

// x y z, skipping each component whose 32-bit pattern is zero (so -0 is not skipped); 1 when all are +0.
float productOfNonZeroComponents(const Vector3& v);
float sphereVolume(float radius);
// fullDimensions are the box's edge lengths.
float boxVolume(const Vector3& fullDimensions);
float ellipsoidVolume(const Vector3& radii);
float cylinderVolume(float radius, float halfHeight);
// The sign of height does not matter.
float coneVolume(float radius, float height);
// (m / 12) (y^2 + z^2, x^2 + z^2, x^2 + y^2) for the box's edge lengths.
Vector3 boxInertiaDiagonal(float mass, float x, float y, float z);
// k m r^2 on all axes, k = 2/3 for a hollow sphere and 2/5 for a solid one.
Vector3 sphereInertiaDiagonal(float mass, float radius, bool hollow);

} // namespace vireo::physicssdk
