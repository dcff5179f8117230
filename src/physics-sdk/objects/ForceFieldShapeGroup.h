#pragma once
// A force-field shape group: simple volumes (sphere, box, capsule, convex) that say where force fields act.
// An include group adds volume to the fields that use it, an exclude group cuts volume out; a force field
// owns one include group of its own (posed with the field) and may use further groups of the scene, which
// are posed in the world.
//
// The group keeps the bounding box of its volumes and an overlap registry of the scene objects that
// currently overlap it, which the scene's pair notifications maintain (SceneTaskQueue): shape cores go in
// chained form (the cores of one actor answer one overlap key and share an entry), any other scene object
// goes in as a plain entry. Each registry operation answers whether the registry changed between empty and
// not: adding is true when it now holds exactly one entry, removing true when it is now empty (and false
// for an object it does not hold).
//
// createShape, releaseShape and the shape iteration are checked operations under the scene write lock;
// the others take no lock.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/objects/ObjectLayer.h"
#include "physics-sdk/objects/VolumeShape.h"

#include <cstdint>

namespace vireo::physicssdk {

class DebugRenderer;
class ForceFieldShapeGroup;
class PhysicsForceField;
class SceneForceFields;
class ShapeCoreInterface;
class ShapeDescriptor;

// The scene objects that its pair notifications hand to a group's registry. Each starts with its kind
// word; an object of kind 0 has no kind and takes no part in a group's registry.
struct GroupPairObject {
    uint32_t kind = 0;
};

inline constexpr uint32_t kGroupPairObjectNone = 0;
// The object that stands for a force-field shape group in the scene's pairs (a ShapeGroupSide).
inline constexpr uint32_t kGroupPairObjectGroupSide = 2;

struct ShapeGroupSide : GroupPairObject {
    ShapeGroupSide() { kind = kGroupPairObjectGroupSide; }
    ForceFieldShapeGroup* group = nullptr;
};

// Memory tags of a group and of its membership records.
inline constexpr int32_t kPhysicsTagForceFieldShapeGroup = 82;
inline constexpr int32_t kPhysicsTagForceFieldMembership = 0;
// groupFlags: the group cuts volume out.
inline constexpr uint32_t kForceFieldGroupExclude = 0x1;
// Debug colours of the group's bounds.
inline constexpr uint32_t kForceFieldGroupColourOwn = 0xFFFFCC;
inline constexpr uint32_t kForceFieldGroupColourExclude = 0x990000;
inline constexpr uint32_t kForceFieldGroupColourInclude = 0xFF9933;

// The application's view of one volume of a group.
using ForceFieldShape = VolumeShapeInterface;

struct ForceFieldShapeGroupDescriptor {
    uint32_t groupFlags = 0;
    // Shape descriptions of kinds sphere, box, capsule or convex.
    const ShapeDescriptor* const* shapeDescriptors = nullptr;
    uint32_t shapeCount = 0;
    const char* name = nullptr;
    void* userData = nullptr;
};

// One shape core of a chained registry entry.
struct ForceFieldMembership {
    ShapeCoreInterface* object;
    ForceFieldMembership* next;
};

// The volume description a shape description of a group kind stands for; false for another kind.
bool forceFieldVolumeFromShape(const ShapeDescriptor& shape, VolumeShapeDescriptor& out);

class ForceFieldShapeGroup {
public:
    // The group of a scene (owner null for a free-standing group); every listed shape description made
    // into a volume.
    ForceFieldShapeGroup(const ForceFieldShapeGroupDescriptor& descriptor, SceneForceFields* scene,
                         PhysicsForceField* owner);
    // Every volume and membership record freed; the name-table entry dropped.
    virtual ~ForceFieldShapeGroup();
    ForceFieldShapeGroup(const ForceFieldShapeGroup&) = delete;
    ForceFieldShapeGroup& operator=(const ForceFieldShapeGroup&) = delete;

    // ---- the application's operations ----
    // Null for a kind that is no volume kind, or when the volume cannot be made.
    virtual ForceFieldShape* createShape(const ShapeDescriptor& descriptor);
    virtual void releaseShape(ForceFieldShape& shape);
    virtual uint32_t getShapeCount() const { return m_volumes.volumeCount(); }
    virtual void resetShapeIterator();
    virtual ForceFieldShape* getNextShape();
    virtual ForceFieldShape* getShape(int32_t index);
    // The owner when the group is a force field's own, else null.
    virtual PhysicsForceField* getForceField() const;
    virtual uint32_t getFlags() const { return groupFlags; }
    virtual const char* getName() const;
    // The flags, name and user data (not the shapes).
    virtual void writeDescriptor(ForceFieldShapeGroupDescriptor& out) const;

    // ---- what the force fields and the scene use ----
    // The union of the volumes' world boxes; false when nothing changed or the box is empty.
    virtual bool updateBounds();
    // Inside the bounds (a point on a face counts) and inside a volume.
    virtual bool containsPoint(const Vector3& point) const;
    virtual void visualize(DebugRenderer& renderer) const;
    // Every volume's cached world form brought up to date.
    virtual void refreshShapes();

    // ---- the overlap registry ----
    virtual bool addOverlap(ShapeCoreInterface* shape);
    virtual bool removeOverlap(ShapeCoreInterface* shape);
    virtual bool addPlainOverlap(GroupPairObject* object);
    virtual bool removePlainOverlap(GroupPairObject* object);

    bool isExclude() const { return (groupFlags & kForceFieldGroupExclude) != 0; }
    bool isOwned() const { return ownedByForceField != 0; }
    // Each force field that uses the group learns that its bounds changed.
    void markForceFieldsDirty();
    // The registry's entries: a chained entry is a tagged ForceFieldMembership pointer.
    uint32_t getOverlapCount() const { return overlaps.size(); }
    static bool isChainEntry(const void* entry) { return (reinterpret_cast<uintptr_t>(entry) & 1u) != 0; }
    static ForceFieldMembership* chainOf(const void* entry) {
        return reinterpret_cast<ForceFieldMembership*>(reinterpret_cast<uintptr_t>(entry) & ~uintptr_t{1});
    }
    void* overlapAt(uint32_t index) const { return overlaps.at(index); }
    // Whether the chained registry holds the shape core.
    bool holdsOverlap(const ShapeCoreInterface* shape) const;
    bool holdsPlainOverlap(const GroupPairObject* object) const;
    bool addForceField(PhysicsForceField* field) { return forceFields.pushBack(field); }
    void dropForceField(PhysicsForceField* field);
    uint32_t getForceFieldCount() const { return forceFields.size(); }
    ShapeGroupSide& pairSide() { return m_side; }
    VolumeShape* volumeAt(uint32_t index) const { return m_volumes.volumeAt(index); }
    SceneForceFields* getScene() const { return scene; }
    PhysicsMutex* getSceneWriteLock() const { return m_base.getSceneWriteLock(); }

    void* userData = nullptr;
    uint32_t groupFlags = 0;
    int32_t shapeIterator = -1;
    MinMaxBox bounds;
    PointerArray overlaps;        // plain pointers and tagged chains
    PointerArray recycledRecords; // ForceFieldMembership*
    uint8_t boundsValid = 0;
    uint8_t ownedByForceField = 0;
    SceneForceFields* scene = nullptr;
    PointerArray forceFields; // PhysicsForceField*, the owner first when owned

protected:
    // An empty group outside any scene: no lock, no volumes, no force fields (registries that stand in
    // for a group).
    ForceFieldShapeGroup();

private:
    // The volume made without the lock; null for another kind.
    ForceFieldShape* createShapeUnlocked(const ShapeDescriptor& descriptor);
    ForceFieldMembership* takeRecord();
    int32_t findPlain(const GroupPairObject* object) const;

    SceneObjectBase m_base;
    VolumeShapeGroup m_volumes;
    ShapeGroupSide m_side;
};

} // namespace vireo::physicssdk
