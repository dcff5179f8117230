/*
 * Builds mass, centre and inertia for simple solids and combines them. A solid is set at the
 * origin with unit density, then rotated and translated by its pose, scaled by density and summed
 * into an accumulating record. Since the tensor refers to the frame's origin, translate must
 * correct it when the centre moves, while add can simply sum. The free functions at the end give
 * volumes and centred inertia diagonals without a record.
 */
#include "physics-sdk/primitives/PrimitiveMass.h"

#include "physics-sdk/foundation/PhysicsErrors.h"

#include <cmath>

namespace vireo::physicssdk {

namespace primitives {

namespace {

MassProperties& massPlaceByPose(MassProperties& record, const Matrix3x4* pose) {
    if (pose != nullptr) {
        record.transform(*pose);
    }
    return record;
}

} // namespace

MassProperties& MassProperties::clear() {
    inertia.setZeroMatrix();
    centerOfMass.setZero();
    mass = 0.0f;
    return *this;
}

MassProperties& MassProperties::setDiagonal(float m, const Vector3& diagonal) {
    inertia.setDiagonalFrom(diagonal);
    centerOfMass.setZero();
    mass = m;
    return *this;
}

MassProperties& MassProperties::setSolidBox(const Vector3& e, const Matrix3x4* pose) {
    // With half extents the familiar m/12 over full edges becomes m/3, since (2e)^2 / 12 = e^2 /
    // 3. Half extents (1, 1, 1) give mass 8 and a moment of 16/3 on each axis.
    const float m = 8.0f * e.x * e.y * e.z;
    const float k = m / 3.0f;
    setDiagonal(
        m, Vector3{k * (e.y * e.y + e.z * e.z), k * (e.x * e.x + e.z * e.z), k * (e.x * e.x + e.y * e.y)});
    return massPlaceByPose(*this, pose);
}

MassProperties& MassProperties::setSolidSphere(float r, const Matrix3x4* pose) {
    const float m = (4.0f / 3.0f) * kPrimitiveMassPi * r * r * r;
    const float moment = (2.0f / 5.0f) * m * r * r;
    setDiagonal(m, Vector3{moment, moment, moment});
    return massPlaceByPose(*this, pose);
}

MassProperties& MassProperties::setSolidCylinder(int axis, float r, float h, const Matrix3x4* pose) {
    if (axis < 0 || axis > 2) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "MassProperties::setSolidCylinder: the axis %d is not 0, 1 or 2", axis);
        return *this;
    }
    const float m = 2.0f * kPrimitiveMassPi * r * r * h;
    const float axial = m * r * r * 0.5f;
    // h is half the height, so the squared full height appears as 4 h^2.
    const float across = m * (3.0f * r * r + 4.0f * h * h) / 12.0f;
    Vector3 diagonal{across, across, across};
    *diagonal.componentAt(axis) = axial;
    setDiagonal(m, diagonal);
    return massPlaceByPose(*this, pose);
}

MassProperties& MassProperties::rotate(const Matrix3x3& rotation) {
    Matrix3x3 turned;
    // inertia is both input and destination, so the first product needs its own matrix; the centre
    // is copied below for the same reason.
    rotation.multiplyInto(inertia, turned);
    turned.multiplyTransposedInto(rotation, inertia);
    const Vector3 centre = centerOfMass;
    rotation.transformInto(centre, centerOfMass);
    return *this;
}

MassProperties& MassProperties::translate(const Vector3& d) {
    if (d.isZero()) {
        return *this;
    }
    // With C the cross matrix of the centre, the tensor about the origin is the central tensor
    // minus m C^2. A move therefore adds m (Cold^2 - Cnew^2) without ever computing the central
    // tensor. Mass 2 moved from the origin by (3, 0, 0) gains 18 on y and z and nothing on x.
    Matrix3x3 crossOld;
    crossOld.setCrossMatrix(centerOfMass);
    Vector3 moved;
    centerOfMass.addInto(moved, d);
    Matrix3x3 change;
    crossOld.multiplyInto(crossOld, change);
    // A centre that lands on the origin has no new term; moveToCenterOfMass takes this path.
    if (!moved.isZero()) {
        Matrix3x3 crossNew, squaredNew, oldTerm;
        crossNew.setCrossMatrix(moved);
        crossNew.multiplyInto(crossNew, squaredNew);
        oldTerm = change;
        oldTerm.subtractInto(squaredNew, change);
    }
    Matrix3x3 scaled;
    change.scaledInto(mass, scaled);
    inertia.addInPlace(scaled);
    centerOfMass = moved;
    return *this;
}

MassProperties& MassProperties::transform(const Matrix3x4& pose) {
    // Rotation must come first: rotate also turns the centre about the origin, so a translation
    // already applied would be turned with it.
    rotate(pose.rotation);
    return translate(pose.translation);
}

MassProperties& MassProperties::scaleDensity(float s) {
    inertia.scale(s);
    mass *= s;
    return *this;
}

MassProperties& MassProperties::add(const MassProperties& other) {
    // Both records must be expressed in the same frame. The old mass is still a weight in the next
    // statement, so the total is stored only afterwards. Mass 1 at x = 0 and mass 3 at x = 4 give
    // a centre of 12 / 4 = 3.
    const float total = mass + other.mass;
    centerOfMass.set((centerOfMass.x * mass + other.centerOfMass.x * other.mass) / total,
                     (centerOfMass.y * mass + other.centerOfMass.y * other.mass) / total,
                     (centerOfMass.z * mass + other.centerOfMass.z * other.mass) / total);
    mass = total;
    inertia.addInPlace(other.inertia);
    return *this;
}

MassProperties& MassProperties::moveToCenterOfMass() {
    Vector3 back;
    centerOfMass.negatedInto(back);
    return translate(back);
}

namespace {

MassProperties& massAddScaled(MassProperties& sum, MassProperties& part, float density) {
    // Scaling changes part itself and has to precede add, which uses the masses as weights.
    if (density != 1.0f) {
        part.scaleDensity(density);
    }
    return sum.add(part);
}

} // namespace

MassProperties& MassProperties::addSolidBox(float density, const Vector3& halfExtents,
                                            const Matrix3x4* pose) {
    MassProperties part;
    part.setSolidBox(halfExtents, pose);
    return massAddScaled(*this, part, density);
}

MassProperties& MassProperties::addSolidSphere(float density, float radius, const Matrix3x4* pose) {
    MassProperties part;
    part.setSolidSphere(radius, pose);
    return massAddScaled(*this, part, density);
}

MassProperties& MassProperties::addSolidCylinder(float density, int axis, float radius, float halfHeight,
                                                 const Matrix3x4* pose) {
    MassProperties part;
    part.setSolidCylinder(axis, radius, halfHeight, pose);
    return massAddScaled(*this, part, density);
}

} // namespace primitives

float productOfNonZeroComponents(const Vector3& v) {
    // Skipping zeros keeps a measure for flat shapes: (2, 3, 0) gives 6, the rectangle's area,
    // where a plain product gives 0.
    float product = sdkFloatBits(v.x) != 0 ? v.x : 1.0f;
    if (sdkFloatBits(v.y) != 0) {
        product *= v.y;
    }
    if (sdkFloatBits(v.z) != 0) {
        product *= v.z;
    }
    return product;
}

float sphereVolume(float r) {
    return (4.0f / 3.0f) * kPrimitiveMassPi * r * r * r;
}

float boxVolume(const Vector3& fullDimensions) {
    return productOfNonZeroComponents(fullDimensions);
}

float ellipsoidVolume(const Vector3& radii) {
    return (4.0f / 3.0f) * kPrimitiveMassPi * productOfNonZeroComponents(radii);
}

float cylinderVolume(float r, float halfHeight) {
    return kPrimitiveMassPi * r * r * (2.0f * halfHeight);
}

float coneVolume(float r, float height) {
    return (kPrimitiveMassPi / 3.0f) * r * r * std::fabs(height);
}

Vector3 boxInertiaDiagonal(float mass, float x, float y, float z) {
    const float k = mass / 12.0f;
    return Vector3{k * (y * y + z * z), k * (x * x + z * z), k * (x * x + y * y)};
}

Vector3 sphereInertiaDiagonal(float mass, float radius, bool hollow) {
    const float k = hollow ? 2.0f / 3.0f : 2.0f / 5.0f;
    const float moment = k * mass * radius * radius;
    return Vector3{moment, moment, moment};
}

} // namespace vireo::physicssdk
