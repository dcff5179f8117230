/*
 * Builds a force field, keeps its settings and its list of shape groups, and tears it down again.
 * The constructor makes the own include group; applyDescriptor then passes a descriptor through
 * the same setters the application calls, so it needs a field whose constructor got that group.
 * Setters that move the volume or change the list recompute nothing: they clear boundsValid, and
 * groupsSorted for a list change, and leave the rebuilding for later. Shape groups and fields list
 * each other, and kernels are held as working copies taken from the scene, so the destructor has
 * to undo both.
 */
#include "physics-sdk/objects/ForceField.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/ForceFieldKernel.h"
#include "physics-sdk/objects/ForceFieldShapeGroup.h"
#include "physics-sdk/objects/ObjectNameTable.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"
#include "physics-sdk/objects/SceneForceFields.h"
#include "physics-sdk/objects/SdkScene.h"

#include <new>

namespace vireo::physicssdk {

namespace {

// Passing the owner ties the group to this field, unlike a group that several fields may share.
// The constructor has to test the result for null.
ForceFieldShapeGroup* fieldMakeOwnGroup(SceneForceFields& scene, PhysicsForceField* owner) {
    ForceFieldShapeGroupDescriptor own;
    return sdkNew<ForceFieldShapeGroup>(kPhysicsTagForceFieldShapeGroup, own, &scene, owner);
}

} // namespace

PhysicsForceField::PhysicsForceField(SceneForceFields& owner) : scene(&owner) {
    pose.initOptionalIdentity(1);
    bounds.clearToEmpty();
    // The setters hand the field itself to their write guard, so it needs the scene's lock before
    // the first of them is called.
    setSceneWriteLock(owner.getWriteLock());
    setSceneIdentity(owner.getIdentity());
    includeGroup = fieldMakeOwnGroup(owner, this);
    if (includeGroup != nullptr) {
        // Listing comes before registering, so a failed push only has to delete the group and the
        // scene never hears of it. The null includeGroup left behind marks the field as unusable.
        if (!shapeGroups.pushBack(includeGroup)) {
            sdkDelete(includeGroup);
            includeGroup = nullptr;
            return;
        }
        owner.registerShapeGroup(includeGroup);
    }
}

// The order matters: the debugger withdrawal walks shapeGroups, so it runs before the list is
// released, and the own group leaves the scene's registry before it is deleted.
PhysicsForceField::~PhysicsForceField() {
    withdrawFromDebugger();
    unregisterObjectName(this);
    // The groups of the scene forget the field; the own group goes with it.
    for (uint32_t i = 0; i < shapeGroups.size(); ++i) {
        auto* group = static_cast<ForceFieldShapeGroup*>(shapeGroups.at(i));
        if (group != includeGroup) {
            group->dropForceField(this);
        }
    }
    shapeGroups.release();
    if (kernel != nullptr) {
        // The scene is given the source kernel, the same key acquireKernelCopy took, and not the
        // working copy.
        scene->releaseKernelCopy(kernel);
        kernel = nullptr;
        kernelCopy = nullptr;
    }
    if (includeGroup != nullptr) {
        scene->unregisterShapeGroup(includeGroup);
        sdkDelete(includeGroup);
        includeGroup = nullptr;
    }
    freeOverlapLists();
    if (m_scratch != nullptr) {
        physicsFree(m_scratch);
        m_scratch = nullptr;
    }
}

bool PhysicsForceField::applyDescriptor(const ForceFieldDescriptor& descriptor) {
    setPose(descriptor.pose);
    setActor(descriptor.actor);
    setCollisionGroup(descriptor.collisionGroup);
    setFilterMask(descriptor.filterMask);
    setVariety(static_cast<uint16_t>(descriptor.variety));
    setKernel(descriptor.kernel);
    // setKernel returns nothing, so its success is read from the fields. On a new field a refused
    // lock or a failed copy leaves kernel null, unlike the requested one; a null request would
    // match, but the null kernelCopy catches it.
    if (kernel != descriptor.kernel || kernelCopy == nullptr) {
        return false;
    }
    setFlags(descriptor.flags);
    for (uint32_t category = 0; category < kForceFieldCategoryCount; ++category) {
        setInteractionKind(category, descriptor.interactionKinds[category]);
    }
    for (uint32_t i = 0; i < descriptor.includeShapeCount; ++i) {
        // Nothing is rolled back on failure: the earlier settings and shapes stay, so false means
        // a half-configured field.
        if (includeGroup->createShape(*descriptor.includeShapes[i]) == nullptr) {
            return false;
        }
    }
    for (uint32_t i = 0; i < descriptor.shapeGroupCount; ++i) {
        if (descriptor.shapeGroups[i] != nullptr) {
            addShapeGroup(*descriptor.shapeGroups[i]);
        }
    }
    setCoordinates(descriptor.coordinates);
    furtherWord = descriptor.furtherWord;
    userData = descriptor.userData;
    if (descriptor.name != nullptr) {
        setName(descriptor.name);
    }
    return true;
}

void PhysicsForceField::setPose(const Matrix3x4& value) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsForceField::setPose");
    if (!guard.isLocked()) {
        return;
    }
    pose = value;
    boundsValid = 0;
}

void PhysicsForceField::setActor(PhysicsActor* value) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsForceField::setActor");
    if (!guard.isLocked()) {
        return;
    }
    actor = value;
    // The actor's pose is part of the field's world pose, so a new or null actor moves the volume
    // just as setPose does.
    boundsValid = 0;
}

void PhysicsForceField::setKernel(ForceFieldKernel* value) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsForceField::setKernel");
    if (!guard.isLocked()) {
        return;
    }
    if (value == nullptr) {
        VIREO_REFUSE_ARGUMENT("PhysicsForceField::setKernel", "the kernel is null");
        return;
    }
    // The new copy is taken before the old one is given back, so a failure leaves the previous
    // kernel and its copy in place as a matching pair.
    ForceFieldKernel* copy = scene->acquireKernelCopy(value);
    if (copy == nullptr) {
        return;
    }
    if (kernel != nullptr) {
        scene->releaseKernelCopy(kernel);
    }
    kernel = value;
    kernelCopy = copy;
}

void PhysicsForceField::addShapeGroup(ForceFieldShapeGroup& group) {
    if (group.isOwned()) {
        VIREO_REFUSE_ARGUMENT("PhysicsForceField::addShapeGroup", "the group belongs to a force field");
        return;
    }
    // removeShapeGroup stops at the first match, so a second entry would stay listed after the
    // group had dropped the field.
    for (uint32_t i = 0; i < shapeGroups.size(); ++i) {
        if (shapeGroups.at(i) == &group) {
            VIREO_REFUSE_ARGUMENT("PhysicsForceField::addShapeGroup", "the group is already in the list");
            return;
        }
    }
    if (!shapeGroups.pushBack(&group)) {
        return;
    }
    if (!group.addForceField(this)) {
        // The group was appended last, so popping one entry restores the list; either both sides
        // know of the link or neither does.
        shapeGroups.popBack();
        return;
    }
    groupsSorted = 0;
    boundsValid = 0;
    // An initial report is used because only that kind announces shapes, and the debugger has to
    // learn of the new group's.
    reportToDebugger(true);
}

void PhysicsForceField::removeShapeGroup(ForceFieldShapeGroup& group) {
    if (&group == includeGroup) {
        return;
    }
    for (uint32_t i = 0; i < shapeGroups.size(); ++i) {
        if (shapeGroups.at(i) == &group) {
            // The report below is not an initial one and only refreshes values such as groupCount,
            // so the shapes are withdrawn separately.
            withdrawGroupShapes(group);
            shapeGroups.eraseRange(i, i + 1);
            group.dropForceField(this);
            groupsSorted = 0;
            boundsValid = 0;
            reportToDebugger(false);
            return;
        }
    }
}

void PhysicsForceField::setCollisionGroup(uint16_t value) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsForceField::setCollisionGroup");
    if (guard.isLocked()) {
        collisionGroup = value;
    }
}

void PhysicsForceField::getFilterMask(uint32_t (&out)[4]) const {
    for (int i = 0; i < 4; ++i) {
        out[i] = filterMask[i];
    }
}

void PhysicsForceField::setFilterMask(const uint32_t (&value)[4]) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsForceField::setFilterMask");
    if (!guard.isLocked()) {
        return;
    }
    for (int i = 0; i < 4; ++i) {
        filterMask[i] = value[i];
    }
}

void PhysicsForceField::setCoordinates(uint32_t value) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsForceField::setCoordinates");
    if (guard.isLocked()) {
        coordinates = value;
    }
}

uint32_t PhysicsForceField::getInteractionKind(uint32_t category) const {
    // Categories 0 to 3 exist; asking for 4 yields 0 instead of a read past the array.
    return category < kForceFieldCategoryCount ? interactionKinds[category] : 0;
}

void PhysicsForceField::setInteractionKind(uint32_t category, uint32_t kind) {
    if (category < kForceFieldCategoryCount) {
        interactionKinds[category] = kind;
    }
}

void PhysicsForceField::setFlags(uint32_t value) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsForceField::setFlags");
    if (guard.isLocked()) {
        flags = value;
    }
}

PhysicsScene* PhysicsForceField::getScene() const {
    return scene->getSdkScene();
}

// The kernel, name, include shapes and shape groups are not written, so those members keep what
// the caller had there. A default descriptor filled here still needs a kernel to be valid.
void PhysicsForceField::writeDescriptor(ForceFieldDescriptor& out) const {
    out.coordinates = coordinates;
    out.pose = pose;
    out.actor = actor;
    out.variety = variety;
    out.collisionGroup = collisionGroup;
    for (int i = 0; i < 4; ++i) {
        out.filterMask[i] = filterMask[i];
    }
    out.furtherWord = furtherWord;
    for (uint32_t category = 0; category < kForceFieldCategoryCount; ++category) {
        out.interactionKinds[category] = interactionKinds[category];
    }
    out.flags = flags;
    out.userData = userData;
}

void PhysicsForceField::setName(const char* name) {
    // Null leaves the present name in place, so a name cannot be removed through this call.
    if (name == nullptr) {
        return;
    }
    setObjectName(this, name);
    RemoteDebuggerLink& link = *objectDebuggerLink();
    if (link.isConnected()) {
        link.sendString(name, this, false, "name", kFieldDebugGroupValues);
    }
}

const char* PhysicsForceField::getName() const {
    return getObjectName(this);
}

void PhysicsForceField::forgetActor(const PhysicsActor* released) {
    // The null test keeps a field without an actor from matching a null argument and raising the
    // warning.
    if (actor == nullptr || actor != released) {
        return;
    }
    actor = nullptr;
    boundsValid = 0;
    reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                       "PhysicsScene::releaseActor: a force field followed the actor; it stays where it is");
}

} // namespace vireo::physicssdk
