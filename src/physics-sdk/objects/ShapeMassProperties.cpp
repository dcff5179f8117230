/*
 * Computes mass, centre of mass and inertia tensor for solid primitives and merges them into one
 * body. The primitives are built at density 1, so their mass equals their volume, and scale then
 * applies a real density. Each one works out its moments along its own axes and lets massAtPose
 * turn them into the pose's frame. Tensors are kept about their own centre of mass, which is why
 * add has to shift both before summing them.
 */
#include "physics-sdk/objects/ShapeMassProperties.h"

#include <numbers>

namespace vireo::physicssdk {
namespace {

// R diag(d) R^T: a principal tensor turned into the pose's frame.
Matrix3x3 massRotatedDiagonal(const Matrix3x3& rotation, const Vector3& diagonal) {
    Matrix3x3 scaled;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Scaling column c by entry c gives R diag(d), leaving one matrix product to do.
            scaled.m[3 * r + c] = rotation.m[3 * r + c] * diagonal[c];
        }
    }
    Matrix3x3 out;
    scaled.multiplyTransposedInto(rotation, out);
    return out;
}

// m (|d|^2 E - d d^T): the tensor's change when moved by d (parallel axes).
void massAddParallelAxes(Matrix3x3& tensor, float mass, const Vector3& d) {
    const float squared = d.lengthSquared();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Mass 2 moved by (3, 0, 0) adds 18 to the y and z moments and nothing to x, as the
            // distance to the x axis is unchanged.
            const float identity = r == c ? squared : 0.0f;
            tensor.m[3 * r + c] += mass * (identity - d[r] * d[c]);
        }
    }
}

ShapeMassProperties massAtPose(float mass, const Vector3& principal, const Matrix3x4& pose) {
    ShapeMassProperties out;
    out.mass = mass;
    out.centre = pose.translation;
    out.inertia = massRotatedDiagonal(pose.rotation, principal);
    return out;
}

} // namespace

ShapeMassProperties ShapeMassProperties::solidSphere(float radius, const Matrix3x4& pose) {
    const float mass = 4.0f / 3.0f * std::numbers::pi_v<float> * radius * radius * radius;
    const float moment = 0.4f * mass * radius * radius;
    return massAtPose(mass, Vector3{moment, moment, moment}, pose);
}

// Half extents (1, 2, 3) give mass 48, third 16 and moments 208, 160 and 80.
ShapeMassProperties ShapeMassProperties::solidBox(const Vector3& halfExtents, const Matrix3x4& pose) {
    const float mass = 8.0f * halfExtents.x * halfExtents.y * halfExtents.z;
    const float xx = halfExtents.x * halfExtents.x;
    const float yy = halfExtents.y * halfExtents.y;
    const float zz = halfExtents.z * halfExtents.z;
    const float third = mass / 3.0f;
    return massAtPose(mass, Vector3{third * (yy + zz), third * (xx + zz), third * (xx + yy)}, pose);
}

ShapeMassProperties ShapeMassProperties::solidCylinder(uint32_t axis, float radius, float halfLength,
                                                       const Matrix3x4& pose) {
    const float mass = std::numbers::pi_v<float> * radius * radius * 2.0f * halfLength;
    const float axial = 0.5f * mass * radius * radius;
    const float transverse = mass * (0.25f * radius * radius + halfLength * halfLength / 3.0f);
    // All three moments start as transverse, then the one along the cylinder's axis is replaced.
    // The modulo keeps the index within 0 to 2.
    Vector3 principal{transverse, transverse, transverse};
    *principal.componentAt(static_cast<int>(axis % 3)) = axial;
    return massAtPose(mass, principal, pose);
}

// Mass and inertia are both linear in density, so one factor serves both; the centre doesn't move.
void ShapeMassProperties::scale(float factor) {
    mass *= factor;
    inertia.scale(factor);
}

void ShapeMassProperties::add(const ShapeMassProperties& other) {
    const float total = mass + other.mass;
    // Avoids dividing by zero when both masses are 0; this object then stays as it was.
    if (total == 0.0f) {
        return;
    }
    Vector3 combined;
    combined.set((centre.x * mass + other.centre.x * other.mass) / total,
                 (centre.y * mass + other.centre.y * other.mass) / total,
                 (centre.z * mass + other.centre.z * other.mass) / total);
    // The members are written only at the end, because both shifts still need the old mass and
    // centre. Mass 1 at x = 0 joined with mass 3 at x = 4 puts the centre at x = 3, and the shifts
    // add 9 and 3 to the y and z moments.
    Matrix3x3 tensor = inertia;
    Vector3 offset;
    centre.subtractInto(offset, combined);
    massAddParallelAxes(tensor, mass, offset);
    tensor.addInPlace(other.inertia);
    other.centre.subtractInto(offset, combined);
    massAddParallelAxes(tensor, other.mass, offset);
    mass = total;
    centre = combined;
    inertia = tensor;
}

} // namespace vireo::physicssdk
