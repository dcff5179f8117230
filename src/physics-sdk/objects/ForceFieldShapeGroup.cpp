#include "physics-sdk/objects/ForceFieldShapeGroup.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/lowlevel/DebugRenderer.h"
#include "physics-sdk/objects/ConvexMeshCore.h"
#include "physics-sdk/objects/ForceField.h"
#include "physics-sdk/objects/MeshShapes.h"
#include "physics-sdk/objects/ObjectNameTable.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"
#include "physics-sdk/objects/SceneForceFields.h"
#include "physics-sdk/objects/ShapeCoreInterface.h"
#include "physics-sdk/objects/SharedGeometry.h"
#include "physics-sdk/public/PhysicsShape.h"

#include <new>

namespace vireo::physicssdk {

namespace {

const VolumeShapeOwner* groupVolumeOwner(PhysicsForceField* owner) {
    return owner;
}

const ConvexMesh* groupConvexMeshOf(const ShapeDescriptor& shape) {
    const auto& convex = static_cast<const ConvexShapeDescriptor&>(shape);
    if (convex.mesh == nullptr || convex.mesh->core == nullptr) {
        return nullptr;
    }
    return &convex.mesh->core->cooked();
}

} // namespace

bool forceFieldVolumeFromShape(const ShapeDescriptor& shape, VolumeShapeDescriptor& out) {
    out = VolumeShapeDescriptor{};
    out.localPose = shape.localPose;
    out.name = shape.name;
    switch (shape.type) {
    case kShapeSphere:
        out.kind = kVolumeKindSphere;
        out.radius = static_cast<const SphereShapeDescriptor&>(shape).radius;
        return true;
    case kShapeBox:
        out.kind = kVolumeKindBox;
        out.dimensions = static_cast<const BoxShapeDescriptor&>(shape).dimensions;
        return true;
    case kShapeCapsule:
        out.kind = kVolumeKindCapsule;
        out.radius = static_cast<const CapsuleShapeDescriptor&>(shape).radius;
        out.height = static_cast<const CapsuleShapeDescriptor&>(shape).height;
        return true;
    case kShapeConvex:
        out.kind = kVolumeKindConvex;
        out.convexMesh = groupConvexMeshOf(shape);
        return true;
    default:
        return false;
    }
}

ForceFieldShapeGroup::ForceFieldShapeGroup() : m_volumes(nullptr, nullptr) {
    bounds.clearToEmpty();
    m_side.group = this;
}

ForceFieldShapeGroup::ForceFieldShapeGroup(const ForceFieldShapeGroupDescriptor& descriptor,
                                           SceneForceFields* owningScene, PhysicsForceField* owner)
    : userData(descriptor.userData), groupFlags(descriptor.groupFlags),
      ownedByForceField(owner != nullptr ? 1 : 0), scene(owningScene),
      m_volumes(groupVolumeOwner(owner), descriptor.userData) {
    bounds.clearToEmpty();
    m_side.group = this;
    if (descriptor.name != nullptr) {
        setObjectName(this, descriptor.name);
    }
    if (owner != nullptr) {
        forceFields.pushBack(owner);
    }
    if (scene != nullptr) {
        m_base.setSceneWriteLock(scene->getWriteLock());
        m_base.setSceneIdentity(scene->getIdentity());
    }
    for (uint32_t i = 0; i < descriptor.shapeCount; ++i) {
        if (descriptor.shapeDescriptors[i] != nullptr) {
            createShapeUnlocked(*descriptor.shapeDescriptors[i]);
        }
    }
}

ForceFieldShapeGroup::~ForceFieldShapeGroup() {
    unregisterObjectName(this);
    while (m_volumes.volumeCount() != 0) {
        m_volumes.releaseVolume(m_volumes.volumeAt(m_volumes.volumeCount() - 1));
    }
    for (uint32_t i = 0; i < overlaps.size(); ++i) {
        void* entry = overlaps.at(i);
        if (!isChainEntry(entry)) {
            continue;
        }
        for (ForceFieldMembership* record = chainOf(entry); record != nullptr;) {
            ForceFieldMembership* next = record->next;
            physicsFree(record);
            record = next;
        }
    }
    for (uint32_t i = 0; i < recycledRecords.size(); ++i) {
        physicsFree(recycledRecords.at(i));
    }
}

// ---- shapes ----

ForceFieldShape* ForceFieldShapeGroup::createShapeUnlocked(const ShapeDescriptor& descriptor) {
    VolumeShapeDescriptor volumeDescriptor;
    if (!forceFieldVolumeFromShape(descriptor, volumeDescriptor)) {
        return nullptr;
    }
    VolumeShape* volume = m_volumes.createVolume(volumeDescriptor);
    if (volume == nullptr) {
        return nullptr;
    }
    // The volume's setters take the scene's write lock, as every other checked operation of the scene.
    volume->mutex = m_base.getSceneWriteLock();
    markForceFieldsDirty();
    if (PhysicsForceField* owner = getForceField()) {
        owner->reportToDebugger(true);
    }
    return &volume->userInterface();
}

ForceFieldShape* ForceFieldShapeGroup::createShape(const ShapeDescriptor& descriptor) {
    VIREO_SCENE_WRITE_GUARD(guard, m_base, "ForceFieldShapeGroup::createShape");
    if (!guard.isLocked()) {
        return nullptr;
    }
    return createShapeUnlocked(descriptor);
}

void ForceFieldShapeGroup::releaseShape(ForceFieldShape& shape) {
    VIREO_SCENE_WRITE_GUARD(guard, m_base, "ForceFieldShapeGroup::releaseShape");
    if (!guard.isLocked()) {
        return;
    }
    RemoteDebuggerLink& link = *objectDebuggerLink();
    if (link.isConnected()) {
        link.removeObject(&shape, kFieldDebugGroupObject);
    }
    VolumeShape* volume = shape.getVolume();
    for (uint32_t i = 0; i < m_volumes.volumeCount(); ++i) {
        if (m_volumes.volumeAt(i) == volume) {
            m_volumes.releaseVolume(volume);
            markForceFieldsDirty();
            return;
        }
    }
}

void ForceFieldShapeGroup::resetShapeIterator() {
    VIREO_SCENE_WRITE_GUARD(guard, m_base, "ForceFieldShapeGroup::resetShapeIterator");
    if (!guard.isLocked()) {
        return;
    }
    shapeIterator = -1;
}

ForceFieldShape* ForceFieldShapeGroup::getNextShape() {
    VIREO_SCENE_WRITE_GUARD(guard, m_base, "ForceFieldShapeGroup::getNextShape");
    if (!guard.isLocked()) {
        return nullptr;
    }
    if (shapeIterator < static_cast<int32_t>(m_volumes.volumeCount())) {
        ++shapeIterator;
    }
    if (shapeIterator < static_cast<int32_t>(m_volumes.volumeCount())) {
        return &m_volumes.volumeAt(static_cast<uint32_t>(shapeIterator))->userInterface();
    }
    return nullptr;
}

ForceFieldShape* ForceFieldShapeGroup::getShape(int32_t index) {
    VIREO_SCENE_WRITE_GUARD(guard, m_base, "ForceFieldShapeGroup::getShape");
    if (!guard.isLocked()) {
        return nullptr;
    }
    if (index < 0 || index >= static_cast<int32_t>(m_volumes.volumeCount())) {
        return nullptr;
    }
    return &m_volumes.volumeAt(static_cast<uint32_t>(index))->userInterface();
}

PhysicsForceField* ForceFieldShapeGroup::getForceField() const {
    return isOwned() && forceFields.size() != 0 ? static_cast<PhysicsForceField*>(forceFields.at(0))
                                                : nullptr;
}

const char* ForceFieldShapeGroup::getName() const {
    return getObjectName(this);
}

void ForceFieldShapeGroup::writeDescriptor(ForceFieldShapeGroupDescriptor& out) const {
    out.groupFlags = groupFlags;
    out.name = getName();
    out.userData = userData;
}

void ForceFieldShapeGroup::dropForceField(PhysicsForceField* field) {
    for (uint32_t i = 0; i < forceFields.size(); ++i) {
        if (forceFields.at(i) == field) {
            forceFields.eraseRange(i, i + 1);
            return;
        }
    }
}

void ForceFieldShapeGroup::markForceFieldsDirty() {
    if (boundsValid != 0 && !isExclude()) {
        for (uint32_t i = 0; i < forceFields.size(); ++i) {
            static_cast<PhysicsForceField*>(forceFields.at(i))->markBoundsChanged();
        }
    }
    boundsValid = 0;
}

// ---- bounds and containment ----

bool ForceFieldShapeGroup::updateBounds() {
    if (!isOwned() && boundsValid != 0) {
        return false;
    }
    if (m_volumes.volumeCount() == 0) {
        if (!isExclude() && scene != nullptr) {
            scene->queueShapeGroup(this);
        }
        return false;
    }
    bounds.clearToEmpty();
    for (uint32_t i = 0; i < m_volumes.volumeCount(); ++i) {
        MinMaxBox box;
        m_volumes.volumeAt(i)->getWorldBounds(box);
        bounds.include(box);
    }
    boundsValid = bounds.minimum.x <= bounds.maximum.x && bounds.minimum.y <= bounds.maximum.y &&
                          bounds.minimum.z <= bounds.maximum.z
                      ? 1
                      : 0;
    if (!isExclude() && scene != nullptr) {
        scene->queueShapeGroup(this);
    }
    return boundsValid != 0;
}

bool ForceFieldShapeGroup::containsPoint(const Vector3& p) const {
    if (p.x < bounds.minimum.x || p.y < bounds.minimum.y || p.z < bounds.minimum.z ||
        p.x > bounds.maximum.x || p.y > bounds.maximum.y || p.z > bounds.maximum.z) {
        return false;
    }
    return m_volumes.containsPoint(p);
}

void ForceFieldShapeGroup::visualize(DebugRenderer& renderer) const {
    const uint32_t colour = isOwned()     ? kForceFieldGroupColourOwn
                            : isExclude() ? kForceFieldGroupColourExclude
                                          : kForceFieldGroupColourInclude;
    if (boundsValid != 0) {
        Vector3 centre;
        Vector3 extents;
        bounds.centerInto(centre);
        bounds.extentsInto(extents);
        Matrix3x3 identity;
        identity.setIdentity();
        renderer.addBox(centre, extents, identity, colour);
    }
    for (uint32_t i = 0; i < m_volumes.volumeCount(); ++i) {
        m_volumes.volumeAt(i)->drawDebug(renderer);
    }
}

void ForceFieldShapeGroup::refreshShapes() {
    m_volumes.prepare();
}

// ---- the overlap registry ----

ForceFieldMembership* ForceFieldShapeGroup::takeRecord() {
    if (recycledRecords.size() != 0) {
        auto* record = static_cast<ForceFieldMembership*>(recycledRecords.at(recycledRecords.size() - 1));
        recycledRecords.popBack();
        return record;
    }
    return static_cast<ForceFieldMembership*>(
        physicsAllocate(sizeof(ForceFieldMembership), kPhysicsTagForceFieldMembership));
}

bool ForceFieldShapeGroup::holdsOverlap(const ShapeCoreInterface* shape) const {
    for (uint32_t i = 0; i < overlaps.size(); ++i) {
        void* entry = overlaps.at(i);
        if (!isChainEntry(entry)) {
            continue;
        }
        for (const ForceFieldMembership* record = chainOf(entry); record != nullptr; record = record->next) {
            if (record->object == shape) {
                return true;
            }
        }
    }
    return false;
}

bool ForceFieldShapeGroup::addOverlap(ShapeCoreInterface* shape) {
    if (holdsOverlap(shape)) {
        return false;
    }
    ForceFieldMembership* chain = nullptr;
    for (uint32_t i = 0; i < overlaps.size() && chain == nullptr; ++i) {
        void* entry = overlaps.at(i);
        if (isChainEntry(entry) && chainOf(entry)->object->getOverlapKey() == shape->getOverlapKey()) {
            chain = chainOf(entry);
        }
    }
    ForceFieldMembership* record = takeRecord();
    if (record == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "ForceFieldShapeGroup::addOverlap: no memory for the record");
        return false;
    }
    record->object = shape;
    record->next = nullptr;
    if (chain != nullptr) {
        while (chain->next != nullptr) {
            chain = chain->next;
        }
        chain->next = record;
    } else {
        void* tagged = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(record) | 1u);
        if (!overlaps.pushBack(tagged)) {
            recycledRecords.pushBack(record);
            return false;
        }
    }
    return overlaps.size() == 1;
}

bool ForceFieldShapeGroup::removeOverlap(ShapeCoreInterface* shape) {
    for (uint32_t i = 0; i < overlaps.size(); ++i) {
        void* entry = overlaps.at(i);
        if (!isChainEntry(entry)) {
            continue;
        }
        ForceFieldMembership* previous = nullptr;
        for (ForceFieldMembership* record = chainOf(entry); record != nullptr;
             previous = record, record = record->next) {
            if (record->object != shape) {
                continue;
            }
            if (previous != nullptr) {
                previous->next = record->next;
            } else if (record->next != nullptr) {
                overlaps.begin()[i] = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(record->next) | 1u);
            } else {
                overlaps.eraseRange(i, i + 1);
            }
            if (!recycledRecords.pushBack(record)) {
                physicsFree(record);
            }
            return overlaps.size() == 0;
        }
    }
    return false;
}

int32_t ForceFieldShapeGroup::findPlain(const GroupPairObject* object) const {
    for (uint32_t i = 0; i < overlaps.size(); ++i) {
        if (overlaps.at(i) == object) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool ForceFieldShapeGroup::holdsPlainOverlap(const GroupPairObject* object) const {
    return findPlain(object) >= 0;
}

bool ForceFieldShapeGroup::addPlainOverlap(GroupPairObject* object) {
    if (!overlaps.pushBack(object)) {
        return false;
    }
    return overlaps.size() == 1;
}

bool ForceFieldShapeGroup::removePlainOverlap(GroupPairObject* object) {
    const int32_t index = findPlain(object);
    if (index < 0) {
        return false;
    }
    overlaps.eraseRange(static_cast<uint32_t>(index), static_cast<uint32_t>(index) + 1);
    return overlaps.size() == 0;
}

} // namespace vireo::physicssdk
