/*
 * Turns box, sphere, capsule and segment colliders into SDK shapes and keeps those shapes in step
 * with their fields. The fields hold sizes and a centre in the entity's local space; the getScaled
 * methods apply the transform's scale, and buildShape, applyScale and the setters hand the result
 * to the shape. Setters store first and touch the shape only if it is live, so a value set earlier
 * is picked up by the next build. Under a rigid body the shape gets a local pose, otherwise its
 * static actor is moved. Box, sphere and capsule also rebuild a coarse swept mesh when their size
 * changes.
 */
#include "physics/PrimitiveColliders.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/mesh/EntityBounds.h"
#include "math/Bounds.h"
#include "physics/RigidBody.h"
#include "physics/sdk/PhysicsSdkBinding.h"
#include "physics/sdk/PhysicsSdkMath.h"
#include "physics/sdk/PhysicsSdkRoot.h"
#include "physics/sdk/SdkScenes.h"
#include "physics/sdk/SdkShapes.h"
#include "serialize/ObjectTransfer.h"
#include "serialize/ValueTypeTransfers.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cmath>

namespace vireo {

using physicssdk::Matrix3x4;
using physicssdk::PhysicsBoxShape;
using physicssdk::PhysicsCapsuleShape;
using physicssdk::PhysicsHullMesh;
using physicssdk::PhysicsSphereShape;

namespace {

// Type-tree node flags of the sizes.
constexpr uint32_t kPrimitiveSizeMetaFlags = 0x800;
// The box's size field before version 2, which held half extents.
constexpr char kBoxOlderSizeField[] = "extents";
// Half a quarter turn and half a half turn, the capsule's and segment's axis rotations' half angles.
constexpr float kPrimitiveHalfQuarterTurn = 0.78539816339744831f;
constexpr float kPrimitiveHalfHalfTurn = 1.5707963267948966f;
// The flags of a swept mesh: 32-bit indices.
constexpr uint32_t kPrimitiveSweptMeshFlags = 0;
// Bytes from one element to the next, used for both arrays: three 4-byte floats of a point, three
// 32-bit indices of a triangle.
constexpr uint32_t kPrimitiveSweptMeshStride = 12;
// The axis-rotation mark a collider setter reports without a change of its transform.
constexpr uint32_t kPrimitiveCentreChanged =
    kColliderChangeBySetter | kColliderChangePosition | kColliderChangeRotation;
// Leaves out the setter bit and the scale bit. SegmentCollider::onTransformChanged tests just the
// scale bit, so this mark moves the shape without resizing it.
constexpr uint32_t kSegmentCentreChanged = kColliderChangePosition | kColliderChangeRotation;

// One factory template for the four kinds; the registration at the end hands an instance of it to
// each class record.
template <typename T> Object* createPrimitiveObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(T, label, label, mode);
}

// Without a transform the scale is 1 and the stored sizes count as they are. A mirrored entity can
// give negative components, so the callers take absolute values.
Vector3 primitiveScaleOf(const Collider& collider) {
    Transform* transform = collider.getTransform();
    return transform != nullptr ? transform->getApproximateWorldScale() : Vector3{1.0f, 1.0f, 1.0f};
}

// The kinds' axis rotations: the SDK capsule's Y axis onto the local X axis (a quarter turn back about Z)
// or the Z axis (a quarter turn about X); the segment's half turn about X, so that it runs down.
Quaternion primitiveCapsuleAxisRotation(int32_t axis) {
    // The components are x, y, z, w, with the sine and cosine of half the angle: for X this is
    // about (0, 0, -0.707, 0.707), which takes (0, 1, 0) to (1, 0, 0). A value that is neither X
    // nor Z falls through to the identity and lies along Y.
    if (axis == kCapsuleAxisX) {
        return {0.0f, 0.0f, -std::sin(kPrimitiveHalfQuarterTurn), std::cos(kPrimitiveHalfQuarterTurn)};
    }
    if (axis == kCapsuleAxisZ) {
        return {std::sin(kPrimitiveHalfQuarterTurn), 0.0f, 0.0f, std::cos(kPrimitiveHalfQuarterTurn)};
    }
    return kQuaternionIdentity;
}

// The half angle is a quarter turn, so this is (1, 0, 0, 0) up to rounding and takes (0, 1, 0) to
// (0, -1, 0).
Quaternion primitiveSegmentRotation() {
    return {std::sin(kPrimitiveHalfHalfTurn), 0.0f, 0.0f, std::cos(kPrimitiveHalfHalfTurn)};
}

// The kind's frame: the world point of a local point with the world rotation times a kind rotation.
void primitiveWorldFrame(const Collider& collider, const Vector3& localPoint, const Quaternion& kindRotation,
                         Quaternion& rotation, Vector3& position) {
    // Without a transform the local point and the kind rotation are taken as the world frame.
    Transform* transform = collider.getTransform();
    if (transform == nullptr) {
        rotation = kindRotation;
        position = localPoint;
        return;
    }
    // The kind rotation is the right-hand factor, so it acts first, in the shape's own space, and
    // the entity's rotation acts on the result.
    quaternionMultiply(rotation, transform->getWorldRotation(), kindRotation);
    position = transform->transformPointFrom(localPoint);
}

// Gives null without an SDK. The descriptor points into the geometry, which the callers keep on
// their stack, so the geometry has to stay alive until the creation call returns.
PhysicsHullMesh* primitiveCreateSweptMesh(const SweptMeshGeometry& geometry) {
    if (getEnginePhysicsSdk() == nullptr) {
        return nullptr;
    }
    physicssdk::HullMeshDescriptor descriptor;
    descriptor.pointCount = geometry.pointCount;
    descriptor.triangleCount = geometry.triangleCount;
    descriptor.pointStride = kPrimitiveSweptMeshStride;
    descriptor.triangleStride = kPrimitiveSweptMeshStride;
    descriptor.points = geometry.points;
    descriptor.triangles = geometry.triangles;
    descriptor.flags = kPrimitiveSweptMeshFlags;
    return createEngineSweptMesh(descriptor);
}

// Does not check the count: the triangle array has to hold the largest mesh built below, the
// capsule's 16 triangles, just as the point array has to hold its 10 points.
void sweptMeshSetTriangles(SweptMeshGeometry& out, const uint32_t (*triangles)[3], uint32_t count) {
    out.triangleCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        for (uint32_t j = 0; j < 3; ++j) {
            out.triangles[i][j] = triangles[i][j];
        }
    }
}

// A stored size that is negative or not finite: reported, and the reset value taken.
void primitiveCheckStoredSize(const Collider& collider, float& value, float resetValue, const char* field) {
    // Zero passes. The comparison would be false for a NaN anyway; isfinite is what also rejects
    // positive infinity.
    if (std::isfinite(value) && value >= 0.0f) {
        return;
    }
    String text;
    text.append("A collider's stored size '");
    text.append(field);
    text.append("' is negative or not a finite number; it takes its default");
    VIREO_REPORT(text.c_str(), kDiagnosticError, collider.getInstanceId());
    // Only the component handed in is replaced: a box size of (2, -1, 3) becomes (2, 1, 3).
    value = resetValue;
}

// Unlike a size, a point is replaced as a whole: one component that is not finite sends all three
// to 0.
void primitiveCheckStoredPoint(const Collider& collider, Vector3& value, const char* field) {
    if (std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z)) {
        return;
    }
    String text;
    text.append("A collider's stored point '");
    text.append(field);
    text.append("' is not finite; it is set to the origin");
    VIREO_REPORT(text.c_str(), kDiagnosticError, collider.getInstanceId());
    value = {0.0f, 0.0f, 0.0f};
}

// What the entity draws, in its own space: the sizes and the centre are local values (the scale applies to
// them when the shape is built), so a box in world space would scale them twice and place the centre a
// second time by the entity's position.
bool primitiveEntityBounds(const Collider& collider, CenterExtentBox& box) {
    // False when there is no entity or no bounds can be computed for it; the fitToBounds methods
    // then fall back to default sizes at the origin.
    Entity* entity = collider.getEntity();
    return entity != nullptr && computeEntityLocalBounds(*entity, box);
}

} // namespace

// ---- swept meshes ----

void buildBoxSweptMesh(const Vector3& halfExtents, float s, SweptMeshGeometry& out) {
    // The half extents come in with the transform's scale applied; s is a further factor on the
    // mesh alone.
    const Vector3 e = halfExtents * s;
    out.pointCount = 8;
    for (uint32_t i = 0; i < 8; ++i) {
        // The index's bits pick the signs: below 4 is +x, bit 1 set is +y, bit 0 set is +z. Corner
        // 5 (binary 101) is (-x, -y, +z) and corner 6 (110) is (-x, +y, -z). The triangle table
        // depends on this numbering.
        out.points[i] = {i < 4 ? e.x : -e.x, (i & 2u) != 0 ? e.y : -e.y, (i & 1u) != 0 ? e.z : -e.z};
    }
    // Each face's two triangles, counter-clockwise seen from outside.
    static const uint32_t kTriangles[12][3] = {{0, 3, 1}, {0, 2, 3}, {3, 6, 7}, {3, 2, 6},
                                               {1, 7, 5}, {1, 3, 7}, {4, 7, 6}, {4, 5, 7},
                                               {1, 4, 0}, {5, 4, 1}, {4, 2, 0}, {4, 6, 2}};
    sweptMeshSetTriangles(out, kTriangles, 12);
}

// The sphere is approximated by an octahedron with its corners on the scaled sphere, so the mesh
// lies inside it and its faces come as near to the centre as about 0.58 of the radius.
void buildSphereSweptMesh(float radius, float s, SweptMeshGeometry& out) {
    const float r = radius * s;
    // Point 0 is the bottom, 1 to 4 run around the middle and 5 is the top. The first four
    // triangles join the ring to the bottom, the last four join it to the top with the ring's
    // order reversed, so that both halves face outward.
    const Vector3 points[6] = {{0.0f, -r, 0.0f}, {-r, 0.0f, 0.0f}, {0.0f, 0.0f, -r},
                               {r, 0.0f, 0.0f},  {0.0f, 0.0f, r},  {0.0f, r, 0.0f}};
    out.pointCount = 6;
    for (uint32_t i = 0; i < 6; ++i) {
        out.points[i] = points[i];
    }
    static const uint32_t kTriangles[8][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1},
                                              {5, 2, 1}, {5, 3, 2}, {5, 4, 3}, {5, 1, 4}};
    sweptMeshSetTriangles(out, kTriangles, 8);
}

void buildCapsuleSweptMesh(float radius, float axisLength, float s, SweptMeshGeometry& out) {
    const float a = radius * s;
    const float b = axisLength * s;
    // Point 0 is the lower tip, 1 to 4 the lower ring, 5 to 8 the upper ring and 9 the upper tip.
    // Points of the two rings that lie above each other differ by 4 in their index, which the side
    // triangles rely on.
    const Vector3 points[10] = {{0.0f, -a - b, 0.0f}, {-a, -b, 0.0f},     {0.0f, -b, -a}, {a, -b, 0.0f},
                                {0.0f, -b, a},        {-a, b, 0.0f},      {0.0f, b, -a},  {a, b, 0.0f},
                                {0.0f, b, a},         {0.0f, a + b, 0.0f}};
    out.pointCount = 10;
    for (uint32_t i = 0; i < 10; ++i) {
        out.points[i] = points[i];
    }
    // Four triangles close the lower end, eight form the sides (two for each of the four sides)
    // and four close the upper end: 16.
    static const uint32_t kTriangles[16][3] = {
        {0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}, {1, 5, 6}, {1, 6, 2}, {2, 6, 7}, {2, 7, 3},
        {3, 7, 8}, {3, 8, 4}, {4, 8, 5}, {4, 5, 1}, {9, 6, 5}, {9, 7, 6}, {9, 8, 7}, {9, 5, 8}};
    sweptMeshSetTriangles(out, kTriangles, 16);
}

// ---- box ----

void BoxCollider::reset() {
    // Only fields are set here; a live shape takes them over when awake runs the setters.
    Collider::reset();
    center = {0.0f, 0.0f, 0.0f};
    size = {1.0f, 1.0f, 1.0f};
}

// The three size components are checked one by one, so a bad one does not cost the others. The
// repair writes the fields directly and leaves a live shape alone.
void BoxCollider::validate() {
    Collider::validate();
    primitiveCheckStoredSize(*this, size.x, 1.0f, "size");
    primitiveCheckStoredSize(*this, size.y, 1.0f, "size");
    primitiveCheckStoredSize(*this, size.z, 1.0f, "size");
    primitiveCheckStoredPoint(*this, center, "center");
}

// When the shape already exists, its fields may have changed beneath it. Passing them to their own
// setters stores nothing new but pushes them to the shape, before the base class's awake runs.
void BoxCollider::awake(int32_t mode) {
    if (getLiveShape() != nullptr) {
        setSize(size);
        setCenter(center);
    }
    Collider::awake(mode);
}

// Size (2, 1, 1) under scale (1, -3, 1) gives (1, 1.5, 0.5): the absolute value keeps a mirrored
// entity's extents positive, and the half is taken because the SDK's box dimensions are half
// extents.
Vector3 BoxCollider::getScaledHalfExtents() const {
    const Vector3 scale = primitiveScaleOf(*this);
    return absVector3(Vector3{size.x * scale.x, size.y * scale.y, size.z * scale.z}) * 0.5f;
}

void BoxCollider::buildShape(RigidBody* excluded) {
    // The old shape goes first, so a rebuild does not leave two shapes for one collider.
    destroyShape();
    physicssdk::BoxShapeDescriptor descriptor;
    descriptor.dimensions = toSdkVector(getScaledHalfExtents());
    createShape(descriptor, true, excluded);
}

// Follows a scale change: the dimensions and the swept mesh are redone, while the body's mass is
// not recomputed as it is in setSize. The cast relies on buildShape, which makes nothing but box
// shapes for this class.
void BoxCollider::applyScale() {
    if (auto* box = static_cast<PhysicsBoxShape*>(getLiveShape())) {
        box->setDimensions(toSdkVector(getScaledHalfExtents()));
        rebuildSweptMesh();
    }
}

bool BoxCollider::computeLocalPose(Transform& own, Transform& body, Matrix3x4& out) const {
    return computeCentredLocalPose(own, body, center, out);
}

void BoxCollider::updateStaticPose() {
    setStaticPoseWithCentre(center);
}

void BoxCollider::getStaticFrame(Quaternion& rotation, Vector3& position) const {
    primitiveWorldFrame(*this, center, kQuaternionIdentity, rotation, position);
}

PhysicsHullMesh* BoxCollider::createSweptMesh(float scale) const {
    // The extents already hold the transform's scale; the argument shrinks or grows the mesh on
    // top of that.
    SweptMeshGeometry geometry;
    buildBoxSweptMesh(getScaledHalfExtents(), scale, geometry);
    return primitiveCreateSweptMesh(geometry);
}

void BoxCollider::setSize(const Vector3& value) {
    // The field has to be stored first, because getScaledHalfExtents reads it and not the
    // argument. Mass and swept mesh follow once the shape has its new dimensions.
    size = value;
    if (auto* box = static_cast<PhysicsBoxShape*>(getLiveShape())) {
        box->setDimensions(toSdkVector(getScaledHalfExtents()));
        updateBodyMass();
        rebuildSweptMesh();
    }
}

void BoxCollider::setCenter(const Vector3& value) {
    center = value;
    // The centre is part of the shape's pose and not of its dimensions, so the change is reported
    // as a move and turn, without the scale bit.
    if (getLiveShape() != nullptr) {
        onTransformChanged(kPrimitiveCentreChanged);
    }
}

void BoxCollider::fitToBounds() {
    CenterExtentBox box;
    if (primitiveEntityBounds(*this, box)) {
        // The bounds hold half extents and the field a full size: an extent of (0.5, 1, 0.5)
        // becomes size (1, 2, 1). Going through the setters also updates a live shape.
        setSize(box.extent * 2.0f);
        setCenter(box.center);
    } else {
        setSize({1.0f, 1.0f, 1.0f});
        setCenter({0.0f, 0.0f, 0.0f});
    }
}

template <typename Kind> void BoxCollider::transfer(Kind& kind) {
    Collider::transfer(kind);
    kind.setVersion(kTransferVersion);
    transferValueField(kind, size, "size", kPrimitiveSizeMetaFlags);
    if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // Data of version 1 has no full size but half extents under the older name. They are read
        // after the size field and replace it, so a stored (0.5, 1, 0.5) becomes (1, 2, 1).
        if (kind.isVersionAtMost(1)) {
            Vector3 halfExtents{-1.0f, -1.0f, -1.0f};
            transferValueField(kind, halfExtents, kBoxOlderSizeField);
            // The -1 values are placeholders; the size is replaced only if the older field was
            // really found.
            if (kind.wasFieldRead()) {
                size = halfExtents * 2.0f;
            }
        }
    }
    transferValueField(kind, center, "center");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(BoxCollider, BoxCollider::kClassName);

// ---- sphere ----

void SphereCollider::reset() {
    Collider::reset();
    // The default radius is this shared constant, here and for the capsule, in validate and in
    // fitToBounds too. Changing it for the swept meshes would also change those defaults.
    radius = kSweptMeshScale;
    center = {0.0f, 0.0f, 0.0f};
}

void SphereCollider::validate() {
    Collider::validate();
    primitiveCheckStoredSize(*this, radius, kSweptMeshScale, "radius");
    primitiveCheckStoredPoint(*this, center, "center");
}

void SphereCollider::awake(int32_t mode) {
    if (getLiveShape() != nullptr) {
        setRadius(radius);
        setCenter(center);
    }
    Collider::awake(mode);
}

// A sphere cannot be stretched, so the largest absolute axis scale counts: radius 0.5 under scale
// (1, -3, 2) gives 1.5. A radius or scale of zero still gives the minimum dimension.
float SphereCollider::getScaledRadius() const {
    const Vector3 scale = absVector3(primitiveScaleOf(*this));
    return std::max(kColliderMinimumDimension, std::fabs(radius * std::max({scale.x, scale.y, scale.z})));
}

void SphereCollider::buildShape(RigidBody* excluded) {
    destroyShape();
    physicssdk::SphereShapeDescriptor descriptor;
    descriptor.radius = getScaledRadius();
    createShape(descriptor, true, excluded);
}

void SphereCollider::applyScale() {
    if (auto* sphere = static_cast<PhysicsSphereShape*>(getLiveShape())) {
        sphere->setRadius(getScaledRadius());
        rebuildSweptMesh();
    }
}

// The radius is read from the live shape, which already holds the scaled value, so it is not
// scaled again; only the centre goes through the transform. Rotation does not change a sphere's
// box. Without a shape or a transform the base class answers.
CenterExtentBox SphereCollider::getWorldBounds() const {
    auto* sphere = static_cast<PhysicsSphereShape*>(getLiveShape());
    Transform* transform = getTransform();
    if (sphere == nullptr || transform == nullptr) {
        return Collider::getWorldBounds();
    }
    CenterExtentBox box;
    box.center = transform->transformPointFrom(center);
    const float r = sphere->getRadius();
    box.extent = {r, r, r};
    return box;
}

bool SphereCollider::computeLocalPose(Transform& own, Transform& body, Matrix3x4& out) const {
    return computeCentredLocalPose(own, body, center, out);
}

void SphereCollider::updateStaticPose() {
    setStaticPoseWithCentre(center);
}

void SphereCollider::getStaticFrame(Quaternion& rotation, Vector3& position) const {
    primitiveWorldFrame(*this, center, kQuaternionIdentity, rotation, position);
}

PhysicsHullMesh* SphereCollider::createSweptMesh(float scale) const {
    SweptMeshGeometry geometry;
    buildSphereSweptMesh(getScaledRadius(), scale, geometry);
    return primitiveCreateSweptMesh(geometry);
}

void SphereCollider::setRadius(float value) {
    // Stored before getScaledRadius reads it; with no live shape the new radius waits for the next
    // build.
    radius = value;
    if (auto* sphere = static_cast<PhysicsSphereShape*>(getLiveShape())) {
        sphere->setRadius(getScaledRadius());
        updateBodyMass();
        rebuildSweptMesh();
    }
}

void SphereCollider::setCenter(const Vector3& value) {
    center = value;
    if (getLiveShape() != nullptr) {
        onTransformChanged(kPrimitiveCentreChanged);
    }
}

void SphereCollider::fitToBounds() {
    CenterExtentBox box;
    if (primitiveEntityBounds(*this, box)) {
        // Takes the largest half extent, so the sphere reaches the box's farthest faces but not
        // its corners: a cube with extent 1 gets radius 1, while its corners are about 1.73 away.
        setRadius(std::max({box.extent.x, box.extent.y, box.extent.z}));
        setCenter(box.center);
    } else {
        setRadius(kSweptMeshScale);
        setCenter({0.0f, 0.0f, 0.0f});
    }
}

template <typename Kind> void SphereCollider::transfer(Kind& kind) {
    Collider::transfer(kind);
    kind.setVersion(kTransferVersion);
    kind.transfer(radius, "radius", kPrimitiveSizeMetaFlags);
    transferValueField(kind, center, "center");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(SphereCollider, SphereCollider::kClassName);

// ---- capsule ----

void CapsuleCollider::reset() {
    Collider::reset();
    radius = kSweptMeshScale;
    height = 1.0f;
    axis = kCapsuleAxisY;
    center = {0.0f, 0.0f, 0.0f};
}

void CapsuleCollider::validate() {
    Collider::validate();
    primitiveCheckStoredSize(*this, radius, kSweptMeshScale, "radius");
    primitiveCheckStoredSize(*this, height, 1.0f, "height");
    primitiveCheckStoredPoint(*this, center, "center");
    // primitiveCapsuleAxisRotation treats such a value as Y already; storing Y makes the field
    // agree with the shape.
    if (axis < kCapsuleAxisX || axis > kCapsuleAxisZ) {
        VIREO_REPORT("A capsule collider's stored axis is not 0, 1 or 2; it lies along the Y axis",
                     kDiagnosticError, getInstanceId());
        axis = kCapsuleAxisY;
    }
}

void CapsuleCollider::awake(int32_t mode) {
    if (getLiveShape() != nullptr) {
        setRadius(radius);
        setHeight(height);
        setCenter(center);
        // The three setters above do not cover the axis. This sends the same mark as setAxis, so
        // the shape's pose takes the stored axis too.
        onTransformChanged(kColliderChangeBySetter);
    }
    Collider::awake(mode);
}

// The scale's x and z widen the radius and y stretches the height, whichever axis the capsule is
// set to: the sizes are taken before the axis rotation.
float CapsuleCollider::getScaledRadius() const {
    const Vector3 scale = primitiveScaleOf(*this);
    const float r0 = radius * std::max(std::fabs(scale.x), std::fabs(scale.z));
    return std::max(kColliderMinimumDimension, r0);
}

// The stored height runs from tip to tip, while the SDK's height leaves out the two round ends.
// Height 2 and radius 0.5 at scale 1 give 2 - 2 * 0.5 = 1.
float CapsuleCollider::getScaledAxisLength() const {
    const Vector3 scale = primitiveScaleOf(*this);
    // The axis length takes the radius before its lower bound.
    const float r0 = radius * std::max(std::fabs(scale.x), std::fabs(scale.z));
    const float total = std::max(kColliderMinimumDimension, std::fabs(height * scale.y));
    // When the ends use up the whole height, as with height 1 and radius 1 (1 - 2 = -1), the
    // minimum dimension remains and the capsule is almost a sphere.
    return std::max(kColliderMinimumDimension, total - 2.0f * r0);
}

// The one place where the axis setting enters; the pose and bounds methods take their frame from
// here, so they agree on it.
void CapsuleCollider::getWorldFrame(Quaternion& rotation, Vector3& position) const {
    primitiveWorldFrame(*this, center, primitiveCapsuleAxisRotation(axis), rotation, position);
}

void CapsuleCollider::buildShape(RigidBody* excluded) {
    destroyShape();
    physicssdk::CapsuleShapeDescriptor descriptor;
    descriptor.radius = getScaledRadius();
    descriptor.height = getScaledAxisLength();
    createShape(descriptor, true, excluded);
}

// Both values are set, because the length depends on the scaled radius as well as on the height.
void CapsuleCollider::applyScale() {
    if (auto* capsule = static_cast<PhysicsCapsuleShape*>(getLiveShape())) {
        capsule->setRadius(getScaledRadius());
        capsule->setHeight(getScaledAxisLength());
        rebuildSweptMesh();
    }
}

// Works from the live shape's radius and height, which are already scaled, and from the world
// frame; without a shape the base class answers.
CenterExtentBox CapsuleCollider::getWorldBounds() const {
    auto* capsule = static_cast<PhysicsCapsuleShape*>(getLiveShape());
    if (capsule == nullptr) {
        return Collider::getWorldBounds();
    }
    Quaternion rotation;
    Vector3 position;
    getWorldFrame(rotation, position);
    // Half the axis as a world vector. Its absolute components reach from the middle to an end's
    // centre on each axis, and the radius is added all round. With radius 0.5 and height 1 along
    // world X it is (0.5, 0, 0), and the extent becomes (1, 0.5, 0.5).
    const Vector3 along =
        fromSdkVector(toSdkQuaternion(rotation).rotateVector(physicssdk::Vector3{0.0f, 1.0f, 0.0f})) *
        (capsule->getHeight() * 0.5f);
    const float r = capsule->getRadius();
    CenterExtentBox box;
    box.center = position;
    box.extent = absVector3(along) + Vector3{r, r, r};
    return box;
}

bool CapsuleCollider::computeLocalPose(Transform& own, Transform& body, Matrix3x4& out) const {
    (void)own;
    // The own transform is not needed as an argument, since getWorldFrame reads it from the
    // collider. The world frame, axis rotation included, is then expressed relative to the body.
    Quaternion rotation;
    Vector3 position;
    getWorldFrame(rotation, position);
    return relativePose(body, rotation, position, out);
}

// The base class's helper takes a centre but no rotation, so the capsule moves its actor itself.
// This is for a collider without a rigid body; on a body's actor it would move the whole body.
void CapsuleCollider::updateStaticPose() {
    physicssdk::PhysicsShape* live = getLiveShape();
    if (live == nullptr || live->getActor() == nullptr) {
        return;
    }
    Quaternion rotation;
    Vector3 position;
    getWorldFrame(rotation, position);
    live->getActor()->setWorldPosition(toSdkVector(position));
    live->getActor()->setWorldOrientationQuat(toSdkQuaternion(rotation));
}

PhysicsHullMesh* CapsuleCollider::createSweptMesh(float scale) const {
    SweptMeshGeometry geometry;
    // The mesh is built upright along Y like the SDK's capsule; the axis rotation is left to the
    // shape's pose and must not be applied here as well.
    buildCapsuleSweptMesh(getScaledRadius(), getScaledAxisLength(), scale, geometry);
    return primitiveCreateSweptMesh(geometry);
}

void CapsuleCollider::setRadius(float value) {
    radius = value;
    if (auto* capsule = static_cast<PhysicsCapsuleShape*>(getLiveShape())) {
        capsule->setRadius(getScaledRadius());
        updateBodyMass();
        rebuildSweptMesh();
    }
}

void CapsuleCollider::setHeight(float value) {
    // Stored first, because getScaledAxisLength reads the field and takes the round ends off it.
    height = value;
    if (auto* capsule = static_cast<PhysicsCapsuleShape*>(getLiveShape())) {
        capsule->setHeight(getScaledAxisLength());
        updateBodyMass();
        rebuildSweptMesh();
    }
}

void CapsuleCollider::setAxis(int32_t value) {
    axis = value;
    // Neither the radius nor the length depends on the axis, so only the change of pose is
    // reported.
    onTransformChanged(kColliderChangeBySetter);
}

void CapsuleCollider::setCenter(const Vector3& value) {
    center = value;
    if (getLiveShape() != nullptr) {
        onTransformChanged(kPrimitiveCentreChanged);
    }
}

void CapsuleCollider::fitToBounds() {
    CenterExtentBox box;
    if (primitiveEntityBounds(*this, box)) {
        // The wider of the two horizontal half extents becomes the radius, and the vertical one is
        // doubled to the full height: an extent of (0.5, 1, 0.3) gives radius 0.5 and height 2.
        setRadius(std::max(box.extent.x, box.extent.z));
        setHeight(box.extent.y * 2.0f);
        setCenter(box.center);
    } else {
        setRadius(kSweptMeshScale);
        setHeight(1.0f);
        setCenter({0.0f, 0.0f, 0.0f});
    }
}

template <typename Kind> void CapsuleCollider::transfer(Kind& kind) {
    Collider::transfer(kind);
    kind.transfer(radius, "radius", kPrimitiveSizeMetaFlags);
    kind.transfer(height, "height", kPrimitiveSizeMetaFlags);
    // The axis is stored under the name "direction"; existing data is read by that name, so it
    // must stay.
    kind.transfer(axis, "direction");
    transferValueField(kind, center, "center");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(CapsuleCollider, CapsuleCollider::kClassName);

// ---- segment ----

void SegmentCollider::reset() {
    Collider::reset();
    center = {0.0f, 0.0f, 0.0f};
    length = 1.0f;
}

void SegmentCollider::validate() {
    Collider::validate();
    primitiveCheckStoredPoint(*this, center, "center");
    primitiveCheckStoredSize(*this, length, 1.0f, "length");
}

void SegmentCollider::awake(int32_t mode) {
    if (getLiveShape() != nullptr) {
        // Both setters recompute the pose of a live shape, because the length shifts the frame as
        // well as the centre.
        setLength(length);
        setCenter(center);
    }
    Collider::awake(mode);
}

float SegmentCollider::getScaledAxisLength() const {
    // The whole scaled length is used, with no round ends taken off as the capsule does: length 2
    // under a y scale of -1.5 gives 3. A length of zero still leaves kSegmentRadius.
    return std::max(kSegmentRadius, std::fabs(length * primitiveScaleOf(*this).y));
}

void SegmentCollider::getWorldFrame(Quaternion& rotation, Vector3& position) const {
    // The SDK's capsule is centred on its frame, so the frame lies half a length below the stored
    // centre: centre y 1 and length 2 put it at local y 0. The offset uses the unscaled length,
    // because the transform scales the point afterwards.
    primitiveWorldFrame(*this, center - Vector3{0.0f, length * 0.5f, 0.0f}, primitiveSegmentRotation(),
                        rotation, position);
}

void SegmentCollider::buildShape(RigidBody* excluded) {
    destroyShape();
    physicssdk::CapsuleShapeDescriptor descriptor;
    // The bit is added to the flags the descriptor starts with and does not replace them.
    descriptor.capsuleFlags |= kSegmentCapsuleFlags;
    // The radius follows the trigger state at build time only.
    descriptor.radius = isTrigger() ? kSegmentTriggerRadius : kSegmentRadius;
    descriptor.height = getScaledAxisLength();
    createShape(descriptor, true, excluded);
}

// The radius comes from the trigger state and not from the scale, so the height alone is updated;
// the segment's methods rebuild no swept mesh.
void SegmentCollider::applyScale() {
    if (auto* capsule = static_cast<PhysicsCapsuleShape*>(getLiveShape())) {
        capsule->setHeight(getScaledAxisLength());
    }
}

bool SegmentCollider::computeLocalPose(Transform& own, Transform& body, Matrix3x4& out) const {
    (void)own;
    Quaternion rotation;
    Vector3 position;
    getWorldFrame(rotation, position);
    return relativePose(body, rotation, position, out);
}

// Replaces the base class's handling. The pose is recomputed whatever the flags say, relative to
// the body when there is one and on the static actor otherwise.
void SegmentCollider::onTransformChanged(uint32_t flags) {
    physicssdk::PhysicsShape* live = getLiveShape();
    if (live == nullptr) {
        return;
    }
    if (RigidBody* body = getOwningRigidBody()) {
        Transform* own = getTransform();
        Transform* bodyTransform = body->getTransform();
        Matrix3x4 pose;
        // If a transform is missing or no relative pose can be computed, the shape keeps its old
        // local pose.
        if (own != nullptr && bodyTransform != nullptr && computeLocalPose(*own, *bodyTransform, pose)) {
            live->setLocalPose(pose);
        }
    } else {
        updateStaticPose();
    }
    // The size depends on the transform through the scale alone, so a plain move skips this step.
    if ((flags & kColliderChangeScale) != 0) {
        applyScale();
    }
}

// Places the segment's own actor, so it is meant for a collider without a rigid body; without a
// shape or an actor nothing happens.
void SegmentCollider::updateStaticPose() {
    physicssdk::PhysicsShape* live = getLiveShape();
    if (live == nullptr || live->getActor() == nullptr) {
        return;
    }
    Quaternion rotation;
    Vector3 position;
    getWorldFrame(rotation, position);
    live->getActor()->setWorldPosition(toSdkVector(position));
    live->getActor()->setWorldOrientationQuat(toSdkQuaternion(rotation));
}

void SegmentCollider::setCenter(const Vector3& value) {
    center = value;
    if (getLiveShape() != nullptr) {
        onTransformChanged(kSegmentCentreChanged);
    }
}

void SegmentCollider::setLength(float value) {
    length = value;
    if (auto* capsule = static_cast<PhysicsCapsuleShape*>(getLiveShape())) {
        capsule->setHeight(getScaledAxisLength());
        // The shape's frame is the lower end of the length: it moves with it, so that the segment keeps
        // running down from its centre.
        onTransformChanged(kSegmentCentreChanged);
    }
}

void SegmentCollider::fitToBounds() {
    CenterExtentBox box;
    if (primitiveEntityBounds(*this, box)) {
        setLength(box.extent.y);
        setCenter(box.center);
    } else {
        setLength(1.0f);
        setCenter({0.0f, 0.0f, 0.0f});
    }
}

template <typename Kind> void SegmentCollider::transfer(Kind& kind) {
    Collider::transfer(kind);
    transferValueField(kind, center, "center", kPrimitiveSizeMetaFlags);
    kind.transfer(length, "length", kPrimitiveSizeMetaFlags);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(SegmentCollider, SegmentCollider::kClassName);

// ---- registration ----

void registerPrimitiveColliderClasses() {
    // The four records name Collider as their base class, so its record has to exist first. The
    // test avoids registering it twice when another collider kind has already done so.
    if (findClassRecord(Collider::kClassId) == nullptr) {
        registerColliderClass();
    }
    addClassRecord(BoxCollider::kClassId, Collider::kClassId, BoxCollider::kClassName,
                   static_cast<int32_t>(sizeof(BoxCollider)), createPrimitiveObject<BoxCollider>, false);
    addClassRecord(SphereCollider::kClassId, Collider::kClassId, SphereCollider::kClassName,
                   static_cast<int32_t>(sizeof(SphereCollider)), createPrimitiveObject<SphereCollider>,
                   false);
    addClassRecord(CapsuleCollider::kClassId, Collider::kClassId, CapsuleCollider::kClassName,
                   static_cast<int32_t>(sizeof(CapsuleCollider)), createPrimitiveObject<CapsuleCollider>,
                   false);
    addClassRecord(SegmentCollider::kClassId, Collider::kClassId, SegmentCollider::kClassName,
                   static_cast<int32_t>(sizeof(SegmentCollider)), createPrimitiveObject<SegmentCollider>,
                   false);
}

} // namespace vireo
