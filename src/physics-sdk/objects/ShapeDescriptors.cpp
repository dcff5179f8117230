/*
 * Gives shape descriptors their starting values and decides whether the values they hold are
 * acceptable. Each primitive kind runs the base defaults first and then sets its own sizes; its
 * validity test checks those sizes and then hands over to the base test for pose, group, kind,
 * material index and contact tolerance. The PhysicsShape bodies at the end are neutral answers:
 * queries write zeros and setters ignore their value.
 */
#include "physics-sdk/objects/ObjectLayer.h"
#include "physics-sdk/public/PhysicsShape.h"

namespace vireo::physicssdk {
namespace {

// The finite test matters for infinity, which the comparison alone would let through; a NaN fails
// either way.
bool shapeValueAbove0(float value) {
    return isFiniteValue(value) && value > 0.0f;
}

bool shapeValueAtLeast0(float value) {
    return isFiniteValue(value) && value >= 0.0f;
}

} // namespace

void ShapeDescriptor::setCommonDefaults() {
    localPose.rotation.setIdentity();
    localPose.translation.setZero();
    flags = kShapeDefaultFlags;
    group = 0;
    materialIndex = 0;
    sweptMesh = nullptr;
    density = 1.0f;
    mass = kShapeValueUnset;
    // This marker is accepted by isValid ahead of the range check, so a tolerance nobody set
    // doesn't fail it.
    contactTolerance = kShapeValueUnset;
    userData = nullptr;
    name = nullptr;
    for (uint32_t& word : filterMask) {
        word = 0;
    }
    auxiliaryWord = 0;
}

bool ShapeDescriptor::isValid() const {
    if (!localPose.isFinite()) {
        return false;
    }
    // The group and kind limits are exclusive, so a value equal to the limit is refused. For the
    // material index only the one reserved value is.
    if (group >= kShapeGroupLimit || type >= kShapeKindLimit || materialIndex == kShapeMaterialIndexNone) {
        return false;
    }
    // The tolerance is a range check: an infinity or a NaN is refused with the negative values.
    return contactTolerance == kShapeValueUnset || shapeValueAtLeast0(contactTolerance);
}

void PlaneShapeDescriptor::setToDefault() {
    ShapeDescriptor::setToDefault();
    normal.set(0.0f, 1.0f, 0.0f);
    d = 0.0f;
}

bool PlaneShapeDescriptor::isValid() const {
    return isFiniteVector(normal) && isFiniteValue(d) && ShapeDescriptor::isValid();
}

void SphereShapeDescriptor::setToDefault() {
    ShapeDescriptor::setToDefault();
    radius = 1.0f;
}

bool SphereShapeDescriptor::isValid() const {
    return shapeValueAbove0(radius) && ShapeDescriptor::isValid();
}

void BoxShapeDescriptor::setToDefault() {
    ShapeDescriptor::setToDefault();
    dimensions.setZero();
}

// Zero sizes pass here, unlike a sphere's or capsule's radius, so the dimensions setToDefault
// writes are accepted.
bool BoxShapeDescriptor::isValid() const {
    return shapeValueAtLeast0(dimensions.x) && shapeValueAtLeast0(dimensions.y) &&
           shapeValueAtLeast0(dimensions.z) && ShapeDescriptor::isValid();
}

void CapsuleShapeDescriptor::setToDefault() {
    ShapeDescriptor::setToDefault();
    radius = 1.0f;
    height = 1.0f;
    capsuleFlags = 0;
}

bool CapsuleShapeDescriptor::isValid() const {
    return shapeValueAbove0(radius) && shapeValueAbove0(height) && ShapeDescriptor::isValid();
}

// ---- what the character controllers reach through the common interface ----

void PhysicsShape::worldSphere(Vector3& centre, float& radius) const {
    centre.setZero();
    radius = 0.0f;
}

void PhysicsShape::worldBox(OrientedBox& out) const {
    Matrix3x3 identity;
    identity.setIdentity();
    out.set(Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 0.0f}, identity);
}

void PhysicsShape::worldCapsule(Vector3& start, Vector3& end, float& radius) const {
    start.setZero();
    end.setZero();
    radius = 0.0f;
}

void PhysicsShape::setBoxDimensions(const Vector3&) {}
void PhysicsShape::setCapsuleRadius(float) {}
void PhysicsShape::setCapsuleHeight(float) {}

// Both outputs are written although the answer is false, so a caller looping up to count reads no
// index.
bool PhysicsShape::overlapTriangles(const MinMaxBox&, uint32_t, uint32_t& count, const uint32_t*& indices) {
    count = 0;
    indices = nullptr;
    return false;
}

// The float pointer is left untouched, so what it points to keeps its old contents.
void PhysicsShape::triangle(TriangleVertices& world, float*, uint32_t& flags, uint32_t, uint32_t,
                            uint32_t) const {
    world.set(Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 0.0f});
    flags = 0;
}

} // namespace vireo::physicssdk
