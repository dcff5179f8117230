#pragma once
// The mass-property record of the object layer: mass, centre of mass and the inertia tensor about the
// centre of mass, in one frame; unit-density solid bodies built at a pose, scaling and summing.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

struct ShapeMassProperties {
    float mass = 0.0f;
    Vector3 centre{0.0f, 0.0f, 0.0f};
    Matrix3x3 inertia; // about centre, row-major

    ShapeMassProperties() { inertia.setZeroMatrix(); }
    // Unit density at the pose.
    static ShapeMassProperties solidSphere(float radius, const Matrix3x4& pose);
    static ShapeMassProperties solidBox(const Vector3& halfExtents, const Matrix3x4& pose);
    // The cylinder's axis is axis 0, 1 or 2 of the pose's frame.
    static ShapeMassProperties solidCylinder(uint32_t axis, float radius, float halfLength,
                                             const Matrix3x4& pose);
    // Mass and tensor times factor (a density).
    void scale(float factor);
    // Masses add, the centre is the mass-weighted mean, tensors add about it (parallel axes).
    void add(const ShapeMassProperties& other);
};

} // namespace vireo::physicssdk
