#pragma once
// A force field of a scene: it puts forces on whatever lies inside its volume. The volume is a list of
// shape groups (include groups add volume, exclude groups cut it out; the last group that holds a point
// decides); the force at a point comes from a kernel that the field evaluates in one of four frames placed
// at its pose, which may follow an actor. Once per step the scene has every field push its forces into
// the rigid bodies and element objects its include groups overlap; the application can sample the field
// at points of its own. The field keeps its state itself: it has no core object.
//
// Checked operations take the scene write lock (code 2 while another thread holds it); the group
// operations, the kind and variety setters, resetLastIndex and samplePoints take no lock and are
// serialised with the simulation by their callers.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/objects/ForceFieldShapeGroup.h"
#include "physics-sdk/objects/ObjectLayer.h"
#include "physics-sdk/objects/VolumeShape.h"

#include <cstdint>

namespace vireo::physicssdk {

class DebugRenderer;
class ForceFieldKernel;
class PhysicsActor;
class PhysicsScene;
class SceneForceFields;
class ShapeDescriptor;
struct ElementObject;

// Memory tags of a field and of its overlap lists.
inline constexpr int32_t kPhysicsTagForceField = 80;
inline constexpr int32_t kPhysicsTagForceFieldOverlapList = 83;
inline constexpr int32_t kPhysicsTagForceFieldScratch = 1;
// The highest collision group a field may have.
inline constexpr uint32_t kForceFieldCollisionGroupMax = 31;
// Interaction kinds: the category is left alone, or its handling is refined by the field's flags.
inline constexpr uint32_t kForceFieldKindRefined = 3;
inline constexpr uint32_t kForceFieldKindNone = 4;
// The four categories of interactionKinds.
inline constexpr uint32_t kForceFieldCategoryUnused = 0;
inline constexpr uint32_t kForceFieldCategorySecond = 1; // element kinds 3 and 4
inline constexpr uint32_t kForceFieldCategoryThird = 2;  // element kinds 5 and 6
inline constexpr uint32_t kForceFieldCategoryBodies = 3;
inline constexpr uint32_t kForceFieldCategoryCount = 4;
// flags: the refined kind of each category takes its forces as accelerations.
inline constexpr uint32_t kForceFieldFlagSecondAcceleration = 0x40;
inline constexpr uint32_t kForceFieldFlagThirdAcceleration = 0x80;
inline constexpr uint32_t kForceFieldFlagBodyAcceleration = 0x100;
// Element objects of up to this many elements use the stack for their forces.
inline constexpr uint32_t kForceFieldScratchOnStack = 256;
// The bounds colours of the field and of its groups' element entries.
inline constexpr uint32_t kForceFieldBoundsColour = 0xFFFFFFFFu;
inline constexpr uint32_t kForceFieldElementColour = 0xFFFF0000u;

// The field and its shapes at the remote debugger: their type code and group words.
inline constexpr uint32_t kFieldDebugTypeCode = 18;
inline constexpr uint32_t kFieldDebugGroupObject = 1;
inline constexpr uint32_t kFieldDebugGroupPose = 2;
inline constexpr uint32_t kFieldDebugGroupValues = 4;

// Element object kinds (their kind word as scene pair objects).
inline constexpr uint32_t kElementKindSecondOwned = 3;
inline constexpr uint32_t kElementKindSecond = 4;
inline constexpr uint32_t kElementKindThirdOwned = 5;
inline constexpr uint32_t kElementKindThird = 6;
// The modes an element object takes its per-element vectors in.
inline constexpr uint32_t kElementForceModeForce = 1;
inline constexpr uint32_t kElementForceModeAcceleration = 2;

struct ForceFieldDescriptor {
    Matrix3x4 pose = Matrix3x4().initOptionalIdentity(1);
    PhysicsActor* actor = nullptr;
    uint32_t variety = 0;
    const ShapeDescriptor* const* includeShapes = nullptr;
    uint32_t includeShapeCount = 0;
    ForceFieldShapeGroup* const* shapeGroups = nullptr;
    uint32_t shapeGroupCount = 0;
    uint16_t collisionGroup = 0; // at most kForceFieldCollisionGroupMax
    uint32_t filterMask[4] = {0, 0, 0, 0};
    ForceFieldKernel* kernel = nullptr; // required
    uint32_t furtherWord = 0;
    uint32_t interactionKinds[kForceFieldCategoryCount] = {3, 3, 3, 3};
    uint32_t flags = 0;
    uint32_t coordinates = 0;
    uint32_t userData = 0;
    const char* name = nullptr;

    // Every include shape valid, the collision group at most 31 and a kernel.
    bool isValid() const;
};

class PhysicsForceField : public SceneObjectBase, public VolumeShapeOwner {
public:
    // The field at its defaults with its own include group (tag kPhysicsTagForceFieldShapeGroup) registered
    // with the scene; null group when memory failed (the scene then gives the field up).
    explicit PhysicsForceField(SceneForceFields& scene);
    // Every group dropped, the own include group unregistered and destroyed, the lists freed, the
    // name-table entry dropped.
    ~PhysicsForceField() override;

    // Through the interface, in the descriptor's order; false when a setter refused.
    bool applyDescriptor(const ForceFieldDescriptor& descriptor);

    // Also what the own include group's volumes are posed with (VolumeShapeOwner).
    void getPose(Matrix3x4& out) const override { out = pose; }
    virtual void setPose(const Matrix3x4& value);
    PhysicsActor* getActor() const override { return actor; }
    virtual void setActor(PhysicsActor* value);
    // Code 1 for null; else the previous kernel's working copy given back and the new kernel's taken.
    virtual void setKernel(ForceFieldKernel* value);
    virtual ForceFieldKernel* getKernel() const { return kernel; }
    virtual ForceFieldShapeGroup* getIncludeGroup() const { return includeGroup; }
    // Code 1, nothing changed, for a group owned by a field or one already in the list.
    virtual void addShapeGroup(ForceFieldShapeGroup& group);
    virtual void removeShapeGroup(ForceFieldShapeGroup& group);
    virtual uint16_t getCollisionGroup() const { return collisionGroup; }
    virtual void setCollisionGroup(uint16_t value);
    virtual void getFilterMask(uint32_t (&out)[4]) const;
    virtual void setFilterMask(const uint32_t (&value)[4]);
    virtual uint16_t getVariety() const { return variety; }
    virtual void setVariety(uint16_t value) { variety = value; }
    virtual void setCoordinates(uint32_t value);
    virtual uint32_t getCoordinates() const { return coordinates; }
    virtual uint32_t getInteractionKind(uint32_t category) const;
    virtual void setInteractionKind(uint32_t category, uint32_t kind);
    virtual uint32_t getFlags() const { return flags; }
    virtual void setFlags(uint32_t value);
    virtual PhysicsScene* getScene() const;
    virtual void resetLastIndex() { lastIndex = -1; }
    // For count points (12 bytes apart), the force and torque where each is inside the field, zero
    // elsewhere. Nothing without positions or forces; torques are skipped when their buffer is null.
    virtual void samplePoints(uint32_t count, const Vector3* positions, const Vector3* velocities,
                              Vector3* forces, Vector3* torques);
    virtual void writeDescriptor(ForceFieldDescriptor& out) const;
    virtual void setName(const char* name);
    virtual const char* getName() const;

    // ---- what the groups and the scene use ----
    void markBoundsChanged() { boundsValid = 0; }
    // The scene's per-step application with its scale argument (the step length).
    void applyStep(float scale);
    void visualize(DebugRenderer& renderer);
    // A released actor is no longer the field's.
    void forgetActor(const PhysicsActor* released);
    uint32_t getShapeGroupCount() const { return shapeGroups.size(); }
    ForceFieldShapeGroup* getShapeGroup(uint32_t index) const {
        return static_cast<ForceFieldShapeGroup*>(shapeGroups.at(index));
    }
    ForceFieldKernel* getKernelCopy() const { return kernelCopy; }
    bool hasValidBounds() const { return boundsValid != 0; }
    const MinMaxBox& getBounds() const { return bounds; }
    bool hasIncludeGroupsBeyondOwn() const { return hasIncludeGroups != 0; }
    // The bounds brought up to date (the evaluation's first move).
    void updateBounds();
    // ---- ForceFieldDebugger.cpp: nothing while no debugger is connected ----
    // The field under its scene with its values; an initial report announces it and every shape of its
    // groups with its geometry.
    void reportToDebugger(bool initial);
    void withdrawGroupShapes(ForceFieldShapeGroup& group);
    // Every group's shapes, then the field.
    void withdrawFromDebugger();

    uint32_t userData = 0;
    SceneForceFields* scene;
    Matrix3x4 pose;
    PhysicsActor* actor = nullptr;
    uint16_t variety = 0;
    uint32_t interactionKinds[kForceFieldCategoryCount] = {3, 3, 3, 3};
    uint32_t coordinates = 0;
    uint16_t collisionGroup = 0;
    uint32_t filterMask[4] = {0, 0, 0, 0};
    uint32_t flags = 0;
    uint32_t furtherWord = 0;
    ForceFieldShapeGroup* includeGroup = nullptr;
    PointerArray shapeGroups;  // ForceFieldShapeGroup*, the own include group first
    PointerArray overlapLists; // PointerArray* per leading include group
    int32_t lastIndex = -1;
    uint8_t groupsSorted = 0;
    ForceFieldKernel* kernel = nullptr;
    ForceFieldKernel* kernelCopy = nullptr;
    MinMaxBox bounds;
    uint8_t boundsValid = 0;
    uint8_t hasIncludeGroups = 0;

private:
    // ---- ForceFieldEvaluation.cpp ----
    void sortGroups();
    void rebuildOverlapLists();
    void freeOverlapLists();
    void refreshGroups();
    // The field's world pose: the actor's pose times the field's when it follows an actor.
    void worldPose(Matrix3x4& out) const;
    // The working copy given the field's frame; the frame the evaluation runs in.
    uint32_t prepareKernelCopy(bool tune);
    bool insideForSampling(const Vector3& point) const;
    bool insideForGroup(uint32_t groupIndex, const Vector3& point) const;
    // The kernel evaluated in the frame at the world pose: force and torque in world axes.
    void evaluateAt(uint32_t frame, const Matrix3x4& world, const Vector3& position, const Vector3& velocity,
                    Vector3& force, Vector3& torque);
    void applyToActorEntry(uint32_t groupIndex, const void* entry, uint32_t frame, const Matrix3x4& world);
    void applyToElement(uint32_t groupIndex, ElementObject& element, uint32_t frame, const Matrix3x4& world,
                        float scale, PointerArray& visitedOwners);
    bool admitsGroupAndMask(uint16_t group, const uint32_t (&mask)[4]) const;
    float scaleOf(uint16_t material) const;

    // Scratch of the elements' forces beyond the stack's room; kept for one step application.
    Vector3* m_scratch = nullptr;
    uint32_t m_scratchCapacity = 0;
};

// An element object of a scene (cloth and the other element kinds) as a force field meets it in its
// groups' registries: its kind word (kElementKind...), the owner its owned kinds are reached through, its
// group and mask, its elements and the operation that takes a vector per element.
struct ElementObject : public GroupPairObject {
    virtual ~ElementObject() = default;
    virtual ElementObject* getOwner() { return this; }
    virtual uint16_t getGroup() const = 0;
    virtual void getGroupsMask(uint32_t (&out)[4]) const = 0;
    virtual uint32_t getElementCount() const = 0;
    virtual const uint8_t* getPositions(uint32_t& stride) const = 0;
    virtual const uint8_t* getVelocities(uint32_t& stride) const = 0;
    virtual uint16_t getForceFieldMaterial() const = 0;
    virtual float getElementMass() const = 0;
    virtual void getBounds(MinMaxBox& out) const = 0;
    // Per-element vectors, 12 bytes apart, taken in mode kElementForceMode...
    virtual void addElementVectors(uint32_t mode, const Vector3* vectors, uint32_t stride) = 0;
};

} // namespace vireo::physicssdk
