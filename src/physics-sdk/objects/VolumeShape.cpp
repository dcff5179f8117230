/*
 * Implements sphere, box, capsule and convex volumes that answer whether a world-space point lies
 * inside them, and the group that owns them. Work is split in two: prepare resolves each volume's
 * world pose and caches what the test needs, and containsPoint then reads those caches alone.
 * Prepare must therefore run again after a pose or size change before the test reflects it. Bounds
 * and debug drawing instead resolve the pose afresh on every call. User changes go through
 * VolumeShapeInterface, which takes the group's shared mutex, applies the change and notifies the
 * group.
 */
#include "physics-sdk/objects/VolumeShape.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/foundation/cooking/ConvexMesh.h"
#include "physics-sdk/lowlevel/DebugRenderer.h"
#include "physics-sdk/objects/ObjectNameTable.h"
#include "physics-sdk/public/SceneInterfaces.h"

#include <cmath>
#include <initializer_list>
#include <new>

namespace vireo::physicssdk {

namespace {

// Memory tag of the volumes and of the convex volume's plane array.
constexpr int32_t kVolumeMemoryTag = 0;

// out = a x b (b first, then a).
Matrix3x4 volumeComposePoses(const Matrix3x4& a, const Matrix3x4& b) {
    // The translation of b passes through the whole of a, so it is turned as well as shifted. With
    // a turning x onto y and shifting by (10, 0, 0), a b shifted by (1, 0, 0) ends at (10, 1, 0).
    Matrix3x4 out;
    a.rotation.multiplyIntoOutSecond(out.rotation, b.rotation);
    a.transformPointInto(b.translation, out.translation);
    return out;
}

// The world bounds of a box of half extents about a centre along the columns of a rotation.
void volumeBoundsOfBox(const Vector3& centre, const Vector3& extents, const Matrix3x3& rotation,
                       MinMaxBox& out) {
    // Each row gives one world axis, and the absolute values add up the largest reach any corner
    // can have along it. Half extents (2, 1, 1) turned 45 degrees about z reach about 0.707 * 2 +
    // 0.707 * 1 = 2.12 along x.
    Vector3 reach;
    for (int row = 0; row < 3; ++row) {
        *reach.componentAt(row) = std::fabs(rotation.at(row, 0)) * extents.x +
                                  std::fabs(rotation.at(row, 1)) * extents.y +
                                  std::fabs(rotation.at(row, 2)) * extents.z;
    }
    out.setCentreExtents(centre, reach);
}

// Squared distance from a point to the nearest point of a segment; staying squared spares the
// callers a root. For the segment (0, 0, 0) to (0, 2, 0) and the point (3, 4, 0), t is 8 / 4 = 2,
// clamped to 1, so the closest point is (0, 2, 0) and the result 9 + 4 = 13.
float volumePointSegmentSquared(const Vector3& point, const Segment& segment) {
    Vector3 direction;
    segment.second.subtractInto(direction, segment.first);
    Vector3 offset;
    point.subtractInto(offset, segment.first);
    const float lengthSquared = direction.dot(direction);
    // A segment of zero length, as in a capsule of height 0, would divide by zero; t = 0 makes it
    // a single point.
    float t = lengthSquared > 0.0f ? offset.dot(direction) / lengthSquared : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    Vector3 closest{segment.first.x + t * direction.x, segment.first.y + t * direction.y,
                    segment.first.z + t * direction.z};
    Vector3 gap;
    point.subtractInto(gap, closest);
    return gap.dot(gap);
}

// A frame with the given columns as its rotation about an origin.
Matrix3x4 volumeFrame(const Vector3& first, const Vector3& second, const Vector3& third,
                      const Vector3& origin) {
    Matrix3x4 frame;
    frame.rotation.setColumn(0, first).setColumn(1, second).setColumn(2, third);
    frame.translation = origin;
    return frame;
}

// Zero is a valid size. A negative value fails, and so does NaN, because every ordered comparison
// with it is false.
bool volumeSizeAcceptable(float value) {
    return value >= 0.0f;
}

} // namespace

// ---- the base ----

VolumeShape::VolumeShape(VolumeShapeGroup* owningGroup, const VolumeShapeDescriptor& descriptor)
    : localPose(descriptor.localPose), owner(owningGroup->owner()), group(owningGroup), kind(descriptor.kind),
      savedWord(descriptor.savedWord), m_interface(this) {
    // The name is entered under this object's address; a null name in the descriptor makes no
    // entry.
    setName(descriptor.name);
}

// Names are keyed by address, so the entry has to go before another object can be made at the same
// place.
VolumeShape::~VolumeShape() {
    unregisterObjectName(this);
}

// Builds the pose from the inside out: local, then owner, then the owner's actor if it has one.
// With pure shifts along x of 1, 2 and 10 the volume sits at 13. Without an owner the local pose
// already is the world pose.
void VolumeShape::getWorldPose(Matrix3x4& out) const {
    if (owner == nullptr) {
        out = localPose;
        return;
    }
    Matrix3x4 ownerPose;
    owner->getPose(ownerPose);
    out = volumeComposePoses(ownerPose, localPose);
    if (const PhysicsActor* actor = owner->getActor()) {
        Matrix3x4 actorPose;
        actor->getWorldPose(actorPose);
        out = volumeComposePoses(actorPose, out);
    }
}

// Null is ignored and keeps the present name, so a name cannot be removed this way.
void VolumeShape::setName(const char* name) {
    if (name != nullptr) {
        setObjectName(this, name);
    }
}

const char* VolumeShape::getName() const {
    return getObjectName(this);
}

// The derived versions call this first and add their own sizes. Fields that belong to other kinds
// keep whatever the caller had in them.
void VolumeShape::saveToDescriptor(VolumeShapeDescriptor& out) const {
    out.kind = kind;
    out.savedWord = savedWord;
    out.name = getName();
    out.localPose = localPose;
}

// ---- sphere ----

VolumeSphere::VolumeSphere(VolumeShapeGroup* owningGroup, const VolumeShapeDescriptor& descriptor)
    : VolumeShape(owningGroup, descriptor), radius(descriptor.radius) {}

void VolumeSphere::prepare() {
    Matrix3x4 pose;
    getWorldPose(pose);
    cachedCentre = pose.translation;
    // Squared once here so that the point test needs no root: radius 3 is stored as 9.
    cachedRadiusSquared = radius * radius;
}

// The surface counts as inside. With radius 3, a point exactly 3 away gives 9 <= 9 and is
// contained.
bool VolumeSphere::containsPoint(const Vector3& point) const {
    Vector3 gap;
    point.subtractInto(gap, cachedCentre);
    return gap.dot(gap) <= cachedRadiusSquared;
}

// A sphere's bounds do not depend on rotation, so the radius serves for all three axes.
void VolumeSphere::getWorldBounds(MinMaxBox& out) const {
    Matrix3x4 pose;
    getWorldPose(pose);
    out.setCentreExtents(pose.translation, Vector3{radius, radius, radius});
}

void VolumeSphere::drawDebug(DebugRenderer& renderer) const {
    Matrix3x4 pose;
    getWorldPose(pose);
    Vector3 axes[3];
    for (int i = 0; i < 3; ++i) {
        pose.rotation.columnInto(i, axes[i]);
    }
    for (int i = 0; i < 3; ++i) {
        // The indices step round cyclically, giving the axis pairs 0-1, 1-2 and 2-0, so the three
        // circles lie in three perpendicular planes through the centre.
        const Matrix3x4 frame = volumeFrame(axes[i], axes[(i + 1) % 3], axes[(i + 2) % 3], pose.translation);
        renderer.addCircle(kVolumeDebugCircleStyle, frame, kVolumeDebugColour, radius, true);
    }
}

void VolumeSphere::saveToDescriptor(VolumeShapeDescriptor& out) const {
    VolumeShape::saveToDescriptor(out);
    out.radius = radius;
}

// ---- box ----

VolumeBox::VolumeBox(VolumeShapeGroup* owningGroup, const VolumeShapeDescriptor& descriptor)
    : VolumeShape(owningGroup, descriptor), dimensions(descriptor.dimensions) {}

void VolumeBox::prepare() {
    Matrix3x4 pose;
    getWorldPose(pose);
    // The dimensions are half extents: a value of 1 spans from -1 to 1 along that axis.
    cachedBox.set(pose.translation, dimensions, pose.rotation);
}

// Projects the offset from the centre onto each box axis and compares it with the half extent
// there, so the point never has to be carried into the box's frame.
bool VolumeBox::containsPoint(const Vector3& point) const {
    Vector3 offset;
    point.subtractInto(offset, cachedBox.centre);
    for (int i = 0; i < 3; ++i) {
        Vector3 axis;
        cachedBox.rotation.columnInto(i, axis);
        const float along = axis.dot(offset);
        const float extent = cachedBox.extents[i];
        // The comparison is strict, unlike the sphere's: a point exactly on a face is outside, and
        // a box with a zero extent contains nothing. Written as a negated conjunction, it also
        // rejects NaN.
        if (!(along > -extent && along < extent)) {
            return false;
        }
    }
    return true;
}

void VolumeBox::getWorldBounds(MinMaxBox& out) const {
    Matrix3x4 pose;
    getWorldPose(pose);
    volumeBoundsOfBox(pose.translation, dimensions, pose.rotation, out);
}

void VolumeBox::drawDebug(DebugRenderer& renderer) const {
    Matrix3x4 pose;
    getWorldPose(pose);
    renderer.addBox(pose.translation, dimensions, pose.rotation, kVolumeDebugColour);
}

void VolumeBox::saveToDescriptor(VolumeShapeDescriptor& out) const {
    VolumeShape::saveToDescriptor(out);
    out.dimensions = dimensions;
}

// ---- capsule ----

VolumeCapsule::VolumeCapsule(VolumeShapeGroup* owningGroup, const VolumeShapeDescriptor& descriptor)
    : VolumeShape(owningGroup, descriptor), radius(descriptor.radius), height(descriptor.height) {}

// Reduces the capsule to its inner segment and a radius; the point test is then a distance to that
// segment.
void VolumeCapsule::prepare() {
    Matrix3x4 pose;
    getWorldPose(pose);
    Vector3 up;
    pose.rotation.columnInto(1, up);
    // The axis is the local y column, and height is the distance between the cap centres without
    // the caps. Height 4 with radius 1 gives ends at -2 and 2 and a full length of 6.
    up.scaleInPlace(height * 0.5f);
    pose.translation.subtractInto(cachedSegment.first, up);
    pose.translation.addInto(cachedSegment.second, up);
    cachedRadius = radius;
}

bool VolumeCapsule::containsPoint(const Vector3& point) const {
    return volumePointSegmentSquared(point, cachedSegment) <= cachedRadius * cachedRadius;
}

// A capsule is the hull of its two end spheres, so the box around both spheres' boxes is its exact
// bounds.
void VolumeCapsule::getWorldBounds(MinMaxBox& out) const {
    Matrix3x4 pose;
    getWorldPose(pose);
    Vector3 up;
    pose.rotation.columnInto(1, up);
    up.scaleInPlace(height * 0.5f);
    Vector3 ends[2];
    pose.translation.subtractInto(ends[0], up);
    pose.translation.addInto(ends[1], up);
    const Vector3 reach{radius, radius, radius};
    out.setCentreExtents(ends[0], reach);
    MinMaxBox second;
    second.setCentreExtents(ends[1], reach);
    out.include(second);
}

// Draws four side lines, two half circles over each cap and a rim circle where each cap meets the
// cylinder.
void VolumeCapsule::drawDebug(DebugRenderer& renderer) const {
    Matrix3x4 pose;
    getWorldPose(pose);
    Vector3 side0;
    Vector3 up;
    Vector3 side1;
    pose.rotation.columnInto(0, side0);
    pose.rotation.columnInto(1, up);
    pose.rotation.columnInto(2, side1);
    Vector3 halfAxis = up;
    halfAxis.scaleInPlace(height * 0.5f);
    Vector3 bottom;
    Vector3 top;
    pose.translation.subtractInto(bottom, halfAxis);
    pose.translation.addInto(top, halfAxis);
    // The four side lines between the caps.
    const Vector3* sides[2] = {&side0, &side1};
    for (const Vector3* side : sides) {
        for (float sign : {1.0f, -1.0f}) {
            Vector3 offset = *side;
            offset.scaleInPlace(sign * radius);
            Vector3 a;
            Vector3 b;
            bottom.addInto(a, offset);
            top.addInto(b, offset);
            renderer.addLine(a, b, kVolumeDebugColour);
        }
    }
    // Half circles over each cap in the two planes through the axis, and a full circle at each cap's rim.
    Vector3 down;
    // The bottom half circles take the reversed axis as their second column so that they bulge
    // away from the body, as the top ones do along up.
    up.negatedInto(down);
    for (const Vector3* side : sides) {
        const Vector3& other = side == &side0 ? side1 : side0;
        renderer.addCircle(kVolumeDebugCircleStyle, volumeFrame(*side, up, other, top), kVolumeDebugColour,
                           radius, false);
        renderer.addCircle(kVolumeDebugCircleStyle, volumeFrame(*side, down, other, bottom),
                           kVolumeDebugColour, radius, false);
    }
    // For the rims the two side axes come first and the capsule axis last, which lays the circle
    // across the axis instead of along it.
    renderer.addCircle(kVolumeDebugCircleStyle, volumeFrame(side0, side1, up, top), kVolumeDebugColour,
                       radius, true);
    renderer.addCircle(kVolumeDebugCircleStyle, volumeFrame(side0, side1, up, bottom), kVolumeDebugColour,
                       radius, true);
}

void VolumeCapsule::saveToDescriptor(VolumeShapeDescriptor& out) const {
    VolumeShape::saveToDescriptor(out);
    out.radius = radius;
    out.height = height;
}

// ---- convex ----

VolumeConvex::VolumeConvex(VolumeShapeGroup* owningGroup, const VolumeShapeDescriptor& descriptor)
    : VolumeShape(owningGroup, descriptor), mesh(descriptor.convexMesh) {}

// The plane array belongs to this volume and is freed here; the mesh is merely referred to and is
// left alone.
VolumeConvex::~VolumeConvex() {
    physicsFreeIfSet(planes);
}

// Carries the hull's planes into world space and finds an inner sphere that lets containsPoint
// accept many points without looking at a plane. The mesh is read without a null check because
// createVolume refuses a convex descriptor without one.
void VolumeConvex::prepare() {
    const ConvexHullData& hull = mesh->hull;
    // The array is allocated on the first call and refilled on later ones, sized by the polygon
    // count of that first call.
    if (planes == nullptr && hull.polygonCount != 0) {
        planes = static_cast<Plane*>(physicsAllocate(sizeof(Plane) * hull.polygonCount, kVolumeMemoryTag));
        if (planes == nullptr) {
            reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                               "no memory for the planes of a convex volume");
            return;
        }
        planeCount = hull.polygonCount;
    }
    Matrix3x4 pose;
    getWorldPose(pose);
    // Each plane carried into the world: the normal turned, the distance less the turned normal's reach to
    // the translation.
    for (uint32_t i = 0; i < planeCount; ++i) {
        // As a worked case, the face x = 1 has normal (1, 0, 0) and d = -1. Shifted by 5 along x,
        // d becomes -1 - 5 = -6, so the point x = 6 lies at distance 0. The normal must be turned
        // first, as the new d is computed from it.
        const Plane& local = hull.polygons[i].plane;
        pose.rotation.transformInto(local.normal, planes[i].normal);
        planes[i].d = local.d - planes[i].normal.dot(pose.translation);
    }
    // The average of the vertices lies within a convex hull, which makes it a usable sphere
    // centre. It is averaged in mesh space and carried into the world once.
    Vector3 mean{0.0f, 0.0f, 0.0f};
    if (hull.vertexCount != 0) {
        const float weight = 1.0f / static_cast<float>(hull.vertexCount);
        for (uint32_t i = 0; i < hull.vertexCount; ++i) {
            mean.x += hull.vertices[i].x * weight;
            mean.y += hull.vertices[i].y * weight;
            mean.z += hull.vertices[i].z * weight;
        }
    }
    pose.transformPointInto(mean, cachedCentre);
    // The centre's signed distances are negative inside; the largest is the nearest plane's, and its
    // square the inner sphere's squared radius.
    float nearest = kNegativeUnlimited;
    // In a box of half extents 3, 2 and 1 the centre's distances are -3, -2 and -1. The largest,
    // -1, belongs to the nearest faces, and the squared radius is 1.
    for (uint32_t i = 0; i < planeCount; ++i) {
        const float distance = planes[i].distanceTo(cachedCentre);
        nearest = distance > nearest ? distance : nearest;
    }
    cachedInnerDistanceSquared = nearest * nearest;
}

// Tries the inner sphere first, then looks for one plane that has the point in front of it. A
// single such plane proves the point outside; when none is found it is inside.
bool VolumeConvex::containsPoint(const Vector3& point) const {
    Vector3 gap;
    point.subtractInto(gap, cachedCentre);
    if (gap.dot(gap) <= cachedInnerDistanceSquared) {
        return true;
    }
    // The cached plane first; plane 0 then takes its place in the order.
    for (uint32_t k = 0; k < planeCount; ++k) {
        // The plane that last rejected a point is tried first, since neighbouring queries often
        // fail on the same one. With index 3 cached the order is 3, 1, 2, 0, 4 and on, so each
        // plane is still tested exactly once.
        const uint32_t index = k == 0 ? cachedPlaneIndex : (k == cachedPlaneIndex ? 0 : k);
        // Strictly greater, so a point lying on a face counts as inside.
        if (planes[index].distanceTo(point) > 0.0f) {
            cachedPlaneIndex = index;
            return false;
        }
    }
    return true;
}

// Bounds the mesh's local box after turning it, not the vertices themselves. The result encloses
// the hull but can be looser than its tightest box when the pose is rotated.
void VolumeConvex::getWorldBounds(MinMaxBox& out) const {
    Matrix3x4 pose;
    getWorldPose(pose);
    const MinMaxBox& local = mesh->bounds;
    Vector3 localCentre;
    Vector3 localExtents;
    local.centerInto(localCentre);
    local.extentsInto(localExtents);
    Vector3 centre;
    pose.transformPointInto(localCentre, centre);
    volumeBoundsOfBox(centre, localExtents, pose.rotation, out);
}

void VolumeConvex::drawDebug(DebugRenderer& renderer) const {
    Matrix3x4 pose;
    getWorldPose(pose);
    const ConvexHullData& hull = mesh->hull;
    // Walks each polygon's outline, so an edge shared by two polygons is drawn once for each.
    for (uint32_t p = 0; p < hull.polygonCount; ++p) {
        const HullPolygon& polygon = hull.polygons[p];
        for (uint32_t k = 0; k < polygon.vertexCount; ++k) {
            const uint32_t a = polygon.corners[k];
            // The remainder closes the outline: with four corners, k = 3 connects back to corner
            // 0.
            const uint32_t b = polygon.corners[(k + 1) % polygon.vertexCount];
            Vector3 start;
            Vector3 end;
            pose.transformPointInto(hull.vertices[a], start);
            pose.transformPointInto(hull.vertices[b], end);
            renderer.addLine(start, end, kVolumeConvexDebugColour);
        }
    }
}

void VolumeConvex::saveToDescriptor(VolumeShapeDescriptor& out) const {
    VolumeShape::saveToDescriptor(out);
    out.convexMesh = mesh;
}

// ---- the user-facing interface ----

template <typename Change> void VolumeShapeInterface::lockedChange(const char* method, Change&& change) {
    // The mutex is the group's, shared by all its volumes and set in createVolume. The lock is
    // tried and not waited for: if it is held elsewhere, the change is dropped and the caller
    // learns of it only through the reported error.
    PhysicsMutex& mutex = *m_volume->mutex;
    if (!mutex.tryLockForWrite()) {
        reportPhysicsError(kPhysicsErrorInvalidOperation, __FILE__, __LINE__, nullptr,
                           "%s: another thread holds the volume group", method);
        return;
    }
    change();
    // The group is told while the lock is still held, so the change and its notice form one step
    // for other threads that take the lock.
    m_volume->group->onVolumesChanged();
    mutex.unlock();
}

void VolumeShapeInterface::setName(const char* name) {
    lockedChange("VolumeShape::setName", [&] { m_volume->setName(name); });
}

// Replaces the pose relative to the owner, not the world pose.
void VolumeShapeInterface::setPose(const Matrix3x4& pose) {
    lockedChange("VolumeShape::setPose", [&] { m_volume->localPose = pose; });
}

// Box and convex volumes have no radius, so the call alters nothing there, yet the group is still
// notified. The other size setters treat a kind they do not fit in the same way.
void VolumeShapeInterface::setRadius(float radius) {
    lockedChange("VolumeShape::setRadius", [&] {
        if (m_volume->kind == kVolumeKindSphere) {
            static_cast<VolumeSphere*>(m_volume)->radius = radius;
        } else if (m_volume->kind == kVolumeKindCapsule) {
            static_cast<VolumeCapsule*>(m_volume)->radius = radius;
        }
    });
}

void VolumeShapeInterface::setDimensions(const Vector3& dimensions) {
    lockedChange("VolumeShape::setDimensions", [&] {
        if (m_volume->kind == kVolumeKindBox) {
            static_cast<VolumeBox*>(m_volume)->dimensions = dimensions;
        }
    });
}

// Sets both values under one lock with one notice, where setRadius followed by setHeight would
// take the lock twice.
void VolumeShapeInterface::setRadiusAndHeight(float radius, float height) {
    lockedChange("VolumeShape::setRadiusAndHeight", [&] {
        if (m_volume->kind == kVolumeKindCapsule) {
            static_cast<VolumeCapsule*>(m_volume)->radius = radius;
            static_cast<VolumeCapsule*>(m_volume)->height = height;
        }
    });
}

void VolumeShapeInterface::setHeight(float height) {
    lockedChange("VolumeShape::setHeight", [&] {
        if (m_volume->kind == kVolumeKindCapsule) {
            static_cast<VolumeCapsule*>(m_volume)->height = height;
        }
    });
}

// The getters read the volume without taking the group's mutex.
const char* VolumeShapeInterface::getName() const {
    return m_volume->getName();
}

void VolumeShapeInterface::getPose(Matrix3x4& out) const {
    out = m_volume->localPose;
}

// Zero is returned for kinds without a radius, but it is also a valid radius; getKind tells the
// two apart. The same holds for getHeight and getDimensions.
float VolumeShapeInterface::getRadius() const {
    if (m_volume->kind == kVolumeKindSphere) {
        return static_cast<const VolumeSphere*>(m_volume)->radius;
    }
    if (m_volume->kind == kVolumeKindCapsule) {
        return static_cast<const VolumeCapsule*>(m_volume)->radius;
    }
    return 0.0f;
}

float VolumeShapeInterface::getHeight() const {
    return m_volume->kind == kVolumeKindCapsule ? static_cast<const VolumeCapsule*>(m_volume)->height : 0.0f;
}

Vector3 VolumeShapeInterface::getDimensions() const {
    return m_volume->kind == kVolumeKindBox ? static_cast<const VolumeBox*>(m_volume)->dimensions
                                            : Vector3{0.0f, 0.0f, 0.0f};
}

VolumeShapeGroup* VolumeShapeInterface::getGroup() const {
    return m_volume->group;
}

uint32_t VolumeShapeInterface::getKind() const {
    return m_volume->kind;
}

const VolumeShapeOwner* VolumeShapeInterface::getOwner() const {
    return m_volume->owner;
}

// ---- the group ----

VolumeShapeGroup::VolumeShapeGroup(const VolumeShapeOwner* owner, void* userWord)
    : m_owner(owner), m_userWord(userWord) {}

// Releasing from the end means no other volume has to move into the gap. The loop ends because
// each releaseVolume shortens the list by one.
VolumeShapeGroup::~VolumeShapeGroup() {
    while (m_volumes.size() != 0) {
        releaseVolume(volumeAt(m_volumes.size() - 1));
    }
}

namespace {

// Makes one concrete volume and returns it as its base. A failed allocation is reported here, so
// createVolume just passes the null on.
template <typename Volume>
VolumeShape* volumeMake(VolumeShapeGroup* group, const VolumeShapeDescriptor& descriptor) {
    auto* made = sdkNew<Volume>(kVolumeMemoryTag, group, descriptor);
    if (made == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for a volume shape");
        return nullptr;
    }
    return made;
}

// Checks just the fields the given kind uses, so a sphere with a negative height passes. An
// unknown kind is refused.
bool volumeDescriptorAcceptable(const VolumeShapeDescriptor& d) {
    switch (d.kind) {
    case kVolumeKindSphere:
        return volumeSizeAcceptable(d.radius);
    case kVolumeKindBox:
        return volumeSizeAcceptable(d.dimensions.x) && volumeSizeAcceptable(d.dimensions.y) &&
               volumeSizeAcceptable(d.dimensions.z);
    case kVolumeKindCapsule:
        return volumeSizeAcceptable(d.radius) && volumeSizeAcceptable(d.height);
    case kVolumeKindConvex:
        return d.convexMesh != nullptr;
    default:
        return false;
    }
}

} // namespace

// Validates first, then builds, wires up and lists the volume. The group owns the result; null
// means that nothing was added.
VolumeShape* VolumeShapeGroup::createVolume(const VolumeShapeDescriptor& descriptor) {
    if (!volumeDescriptorAcceptable(descriptor) || !descriptor.localPose.isFinite()) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "volume shape descriptor of kind %u refused", descriptor.kind);
        return nullptr;
    }
    VolumeShape* volume = nullptr;
    switch (descriptor.kind) {
    case kVolumeKindSphere:
        volume = volumeMake<VolumeSphere>(this, descriptor);
        break;
    case kVolumeKindBox:
        volume = volumeMake<VolumeBox>(this, descriptor);
        break;
    case kVolumeKindCapsule:
        volume = volumeMake<VolumeCapsule>(this, descriptor);
        break;
    // Unknown kinds were refused above, so what arrives here is a convex volume.
    default:
        volume = volumeMake<VolumeConvex>(this, descriptor);
        break;
    }
    if (volume == nullptr) {
        return nullptr;
    }
    // The mutex pointer has to be in place before the volume is handed out, because every setter
    // of its interface locks through it.
    volume->userData = m_userWord;
    volume->mutex = &m_mutex;
    // If the list cannot grow, the volume is destroyed again, which also drops the name its
    // constructor entered.
    if (!m_volumes.pushBack(volume)) {
        sdkDelete(volume);
        return nullptr;
    }
    onVolumesChanged();
    return volume;
}

void VolumeShapeGroup::releaseVolume(VolumeShape* volume) {
    if (volume == nullptr) {
        return;
    }
    // The last volume takes the freed slot, so indices and order are not stable across a release.
    // The entry goes before the object, which keeps a dangling pointer out of the list.
    m_volumes.removeSwapLast(volume, nullptr);
    sdkDelete(volume);
    onVolumesChanged();
}

// Refreshes the cached world data of every volume; run it after poses or sizes change and before
// containsPoint.
void VolumeShapeGroup::prepare() {
    for (uint32_t i = 0; i < m_volumes.size(); ++i) {
        volumeAt(i)->prepare();
    }
}

// The group acts as the union of its volumes: the first hit ends the search, and an empty group
// contains no point.
bool VolumeShapeGroup::containsPoint(const Vector3& point) const {
    for (uint32_t i = 0; i < m_volumes.size(); ++i) {
        if (volumeAt(i)->containsPoint(point)) {
            return true;
        }
    }
    return false;
}

} // namespace vireo::physicssdk
