// How a force field decides which points it affects and what force it puts there: the bounds and the
// group order, the two point tests, the four frames around the kernel, sampling, the per-step
// application to rigid bodies and element objects, and the debug drawing.
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/lowlevel/DebugRenderer.h"
#include "physics-sdk/objects/ActorCore.h"
#include "physics-sdk/objects/ForceField.h"
#include "physics-sdk/objects/ForceFieldKernel.h"
#include "physics-sdk/objects/ForceFieldShapeGroup.h"
#include "physics-sdk/objects/SceneForceFields.h"
#include "physics-sdk/objects/ShapeCoreInterface.h"
#include "physics-sdk/objects/ShapeObject.h"
#include "physics-sdk/public/SceneInterfaces.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"

#include <new>

namespace vireo::physicssdk {

namespace {

// The squared length below which the spherical and cylindrical frames have no radial direction.
constexpr float kFieldFrameEpsilon = 1.0e-12f;

bool fieldBoxIsEmpty(const MinMaxBox& box) {
    // Written as a negated test so that a NaN bound counts as empty too; a flat box does not.
    return !(box.minimum.x <= box.maximum.x && box.minimum.y <= box.maximum.y &&
             box.minimum.z <= box.maximum.z);
}

// The caller owns the list and must check for null.
PointerArray* fieldMakeList() {
    return sdkNew<PointerArray>(kPhysicsTagForceFieldOverlapList);
}

void fieldDrawBox(DebugRenderer& renderer, const MinMaxBox& box, uint32_t colour) {
    Vector3 centre;
    Vector3 extents;
    box.centerInto(centre);
    box.extentsInto(extents);
    Matrix3x3 identity;
    identity.setIdentity();
    renderer.addBox(centre, extents, identity, colour);
}

// The stride is in bytes, so interleaved data is read in place: stride 16 and index 3 give byte
// 48. Widening to size_t before multiplying keeps the offset from wrapping at 32 bits.
const Vector3& fieldVectorAt(const uint8_t* base, uint32_t stride, uint32_t index) {
    return *reinterpret_cast<const Vector3*>(base + static_cast<size_t>(stride) * index);
}

} // namespace

// ---- bounds, order and overlap lists ----

void PhysicsForceField::updateBounds() {
    // Without an actor, valid bounds are kept until boundsValid is cleared. On an actor they are
    // recomputed on each call, since the actor may have moved.
    if (actor == nullptr && boundsValid != 0) {
        return;
    }
    bounds.clearToEmpty();
    for (uint32_t i = 0; i < shapeGroups.size(); ++i) {
        ForceFieldShapeGroup& group = *getShapeGroup(i);
        if (group.boundsValid == 0 || group.isOwned()) {
            group.updateBounds();
        }
        // Exclude groups only cut points away, so they do not widen the box. If no other group has
        // valid bounds, the box stays empty and insideForSampling rejects the points.
        if (!group.isExclude() && group.boundsValid != 0) {
            bounds.include(group.bounds);
        }
    }
    boundsValid = fieldBoxIsEmpty(bounds) ? 0 : 1;
}

// Index 0, the field's own group, stays put. insideForGroup, rebuildOverlapLists and applyStep
// stop where the group kind changes, so they depend on this order.
void PhysicsForceField::sortGroups() {
    // Include groups move to the front of the part after the own group, in their order; the exclude
    // groups follow in theirs.
    uint32_t next = 1;
    hasIncludeGroups = 0;
    for (uint32_t i = 1; i < shapeGroups.size(); ++i) {
        ForceFieldShapeGroup* group = getShapeGroup(i);
        if (group->isExclude()) {
            continue;
        }
        hasIncludeGroups = 1;
        // Shifting the groups between next and i up one place, instead of swapping, keeps the
        // exclude groups in order. Own, E1, I1, E2, I2 becomes own, I1, E1, E2, I2 at i = 2 and
        // own, I1, I2, E1, E2 at i = 4.
        for (uint32_t k = i; k > next; --k) {
            shapeGroups.begin()[k] = shapeGroups.begin()[k - 1];
        }
        shapeGroups.begin()[next] = group;
        ++next;
    }
    groupsSorted = 1;
}

// The field owns the lists but not through them the groups they point to, so just the lists are
// deleted.
void PhysicsForceField::freeOverlapLists() {
    for (uint32_t i = 0; i < overlapLists.size(); ++i) {
        auto* list = static_cast<PointerArray*>(overlapLists.at(i));
        sdkDelete(list);
    }
    overlapLists.release();
}

// List j gets the later leading groups whose bounds overlap those of group j; insideForGroup uses
// it to give a shared point to one group. Lists go by group position, so the groups must be sorted
// first. Group bounds are read as they stand.
void PhysicsForceField::rebuildOverlapLists() {
    uint32_t leading = 0;
    while (leading < shapeGroups.size() && !getShapeGroup(leading)->isExclude()) {
        ++leading;
    }
    // Lists are added but not removed when there are fewer leading groups; the surplus ones are
    // emptied below and kept for reuse.
    while (overlapLists.size() < leading) {
        PointerArray* list = fieldMakeList();
        // A list that could not be stored has no owner and is deleted here. Afterwards there may
        // be fewer lists than leading groups, which is why insideForGroup checks its index against
        // the size.
        if (list == nullptr || !overlapLists.pushBack(list)) {
            if (list != nullptr) {
                sdkDelete(list);
            }
            break;
        }
    }
    for (uint32_t j = 0; j < overlapLists.size(); ++j) {
        auto* list = static_cast<PointerArray*>(overlapLists.at(j));
        list->clear();
        if (j >= leading) {
            continue;
        }
        const ForceFieldShapeGroup& first = *getShapeGroup(j);
        // Starting at j + 1 enters an overlapping pair once: if groups 0 and 2 overlap, list 0
        // holds group 2 and list 2 does not hold group 0.
        for (uint32_t k = j + 1; k < leading; ++k) {
            ForceFieldShapeGroup* later = getShapeGroup(k);
            if (first.boundsValid != 0 && later->boundsValid != 0 &&
                MinMaxBox::overlaps(first.bounds, later->bounds)) {
                list->pushBack(later);
            }
        }
    }
}

void PhysicsForceField::refreshGroups() {
    for (uint32_t i = 0; i < shapeGroups.size(); ++i) {
        getShapeGroup(i)->refreshShapes();
    }
}

// The pose is relative to the actor if there is one, and a world pose otherwise. An unrotated
// actor at (10, 0, 0) with a pose at (0, 2, 0) gives (10, 2, 0); a rotated actor turns the pose's
// translation before its own is added.
void PhysicsForceField::worldPose(Matrix3x4& out) const {
    if (actor == nullptr) {
        out = pose;
        return;
    }
    Matrix3x4 actorPose;
    actor->getWorldPose(actorPose);
    actorPose.rotation.multiplyInto(pose.rotation, out.rotation);
    Vector3 turned;
    actorPose.rotation.transformInto(pose.translation, turned);
    turned.addInto(out.translation, actorPose.translation);
}

// ---- point tests ----

bool PhysicsForceField::insideForSampling(const Vector3& point) const {
    if (boundsValid == 0) {
        return false;
    }
    // Walking backwards over sorted groups meets the exclude groups first, so a point in both an
    // exclude and an include group is outside. The first group found to contain the point decides.
    for (uint32_t i = shapeGroups.size(); i-- > 0;) {
        const ForceFieldShapeGroup& group = *getShapeGroup(i);
        if (group.boundsValid != 0 && group.containsPoint(point)) {
            return !group.isExclude();
        }
    }
    return false;
}

bool PhysicsForceField::insideForGroup(uint32_t groupIndex, const Vector3& point) const {
    // The exclude groups are the tail of the sorted array, so the walk ends at the first group of
    // the other kind.
    for (uint32_t i = shapeGroups.size(); i-- > 0;) {
        const ForceFieldShapeGroup& group = *getShapeGroup(i);
        if (!group.isExclude()) {
            break;
        }
        if (group.boundsValid != 0 && group.containsPoint(point)) {
            return false;
        }
    }
    const ForceFieldShapeGroup& own = *getShapeGroup(groupIndex);
    if (own.boundsValid == 0 || !own.containsPoint(point)) {
        return false;
    }
    if (groupIndex < overlapLists.size()) {
        const auto* list = static_cast<const PointerArray*>(overlapLists.at(groupIndex));
        // A point shared by overlapping groups goes to the last of them. If groups 0 and 1 both
        // contain it, group 0 finds group 1 in its list and declines, while group 1 accepts, so
        // the force is not added twice.
        for (uint32_t i = 0; i < list->size(); ++i) {
            if (static_cast<const ForceFieldShapeGroup*>(list->at(i))->containsPoint(point)) {
                return false;
            }
        }
    }
    return true;
}

// ---- frames ----

uint32_t PhysicsForceField::prepareKernelCopy(bool tune) {
    // The linear kernel does the toroidal mapping itself and must be told the kind. This has to
    // follow copyInto, which overwrites the copy's coordinate kind whenever it copies.
    if (kernelCopy->getType() == kForceFieldKernelTypeLinear) {
        kernelCopy->useCoordinateKind(coordinates);
        return coordinates;
    }
    if (tune && kernelCopy->getType() == kForceFieldKernelTypeTuned) {
        kernelCopy->setTuning(scene->tuningValue());
    }
    // evaluateAt has no toroidal frame of its own, so other kernel types get the Cartesian one.
    return coordinates == kForceFieldCoordinatesToroidal ? kForceFieldCoordinatesCartesian : coordinates;
}

void PhysicsForceField::evaluateAt(uint32_t frame, const Matrix3x4& world, const Vector3& position,
                                   const Vector3& velocity, Vector3& force, Vector3& torque) {
    Vector3 p;
    world.inverseTransformPointInto(position, p);
    Vector3 v;
    world.rotation.transposeTransformInto(velocity, v);
    // The frame matrix M of the spherical and cylindrical kinds: the kernel sees M^T v and its answers
    // come back through rotation x M.
    Matrix3x3 frameMatrix;
    frameMatrix.setIdentity();
    Vector3 kernelPosition = p;
    if (frame == kForceFieldCoordinatesSpherical) {
        // Only the radial column is filled, so the y and z parts of the kernel's force are dropped
        // on the way back. For p = (0, 3, 4) the column is (0, 0.6, 0.8) and the kernel position
        // (5, 0, 0); a kernel force (2, 0, 0) becomes (0, 1.2, 1.6). At the centre the matrix
        // stays zero and cancels the force.
        frameMatrix.setZeroMatrix();
        kernelPosition.setZero();
        const float squared = p.lengthSquared();
        if (squared > kFieldFrameEpsilon) {
            const float length = p.length();
            Vector3 unit;
            p.scaledInto(unit, 1.0f / length);
            frameMatrix.setColumn(0, unit);
            kernelPosition.set(length, 0.0f, 0.0f);
        }
    } else if (frame == kForceFieldCoordinatesCylindrical) {
        // The axis is the field's y. For p = (3, 7, 4) the columns are (0.6, 0, 0.8), (0, 1, 0)
        // and (-0.8, 0, 0.6), and the kernel position is (5, 7, 0). On the axis the first and
        // third columns vanish, leaving the part along y.
        Vector3 radial{p.x, 0.0f, p.z};
        Vector3 u{0.0f, 0.0f, 0.0f};
        float radius = 0.0f;
        if (radial.lengthSquared() > kFieldFrameEpsilon) {
            radius = radial.length();
            radial.scaledInto(u, 1.0f / radius);
        }
        frameMatrix.setColumn(0, u)
            .setColumn(1, Vector3{0.0f, 1.0f, 0.0f})
            .setColumn(2, Vector3{-u.z, 0.0f, u.x});
        kernelPosition.set(radius, p.y, 0.0f);
    }
    Vector3 kernelVelocity;
    frameMatrix.transposeTransformInto(v, kernelVelocity);
    Vector3 f;
    Vector3 t;
    if (!kernelCopy->evaluate(f, t, kernelPosition, kernelVelocity)) {
        force.setZero();
        torque.setZero();
        return;
    }
    // For the toroidal kind frameMatrix is still the identity: the kernel has already turned its
    // force out of the ring frame.
    Vector3 inFrame;
    frameMatrix.transformInto(f, inFrame);
    world.rotation.transformInto(inFrame, force);
    if (frame == kForceFieldCoordinatesToroidal) {
        torque.setZero();
        return;
    }
    frameMatrix.transformInto(t, inFrame);
    world.rotation.transformInto(inFrame, torque);
}

// ---- sampling ----

void PhysicsForceField::samplePoints(uint32_t count, const Vector3* positions, const Vector3* velocities,
                                     Vector3* forces, Vector3* torques) {
    if (positions == nullptr || forces == nullptr || kernel == nullptr || kernelCopy == nullptr) {
        return;
    }
    // The point test relies on the bounds, the shapes and the group order, so all three are
    // brought up to date first.
    updateBounds();
    refreshGroups();
    if (groupsSorted == 0) {
        sortGroups();
    }
    kernel->copyInto(*kernelCopy);
    Matrix3x4 world;
    worldPose(world);
    const uint32_t frame = prepareKernelCopy(true);
    // Clearing the outputs first lets the next loop skip points outside the field, which keep
    // zero.
    for (uint32_t i = 0; i < count; ++i) {
        forces[i].setZero();
        if (torques != nullptr) {
            torques[i].setZero();
        }
    }
    const Vector3 still{0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < count; ++i) {
        if (!insideForSampling(positions[i])) {
            continue;
        }
        Vector3 torque;
        evaluateAt(frame, world, positions[i], velocities != nullptr ? velocities[i] : still, forces[i],
                   torque);
        // Torques are optional: a caller that wants only forces passes no buffer for them.
        if (torques != nullptr) {
            torques[i] = torque;
        }
    }
}

// ---- the per-step application ----

bool PhysicsForceField::admitsGroupAndMask(uint16_t group, const uint32_t (&mask)[4]) const {
    return scene->groupPairCollides(group, collisionGroup) && scene->passesMaskRule(mask, filterMask);
}

float PhysicsForceField::scaleOf(uint16_t material) const {
    return scene->scalingEntry(variety, material);
}

void PhysicsForceField::applyToActorEntry(uint32_t groupIndex, const void* entry, uint32_t frame,
                                          const Matrix3x4& world) {
    // The first shape record to pass the filter stands for the whole entry, so a body with several
    // admitted shapes in it is pushed once.
    ShapeCoreInterface* admitting = nullptr;
    for (const ForceFieldMembership* record = ForceFieldShapeGroup::chainOf(entry); record != nullptr;
         record = record->next) {
        uint32_t mask[4];
        record->object->getFilterMask(mask);
        if (admitsGroupAndMask(record->object->getShapeGroup(), mask)) {
            admitting = record->object;
            break;
        }
    }
    if (admitting == nullptr || admitting->getObject() == nullptr) {
        return;
    }
    PhysicsActor* body = admitting->getObject()->getShapeInterface().getActor();
    // The field does not push the actor it is attached to, nor bodies that are kinematic or not
    // dynamic.
    if (body == nullptr || body == actor || !body->isDynamic() ||
        body->testBodyFlag(api::kBodyFlagKinematic)) {
        return;
    }
    // The centre of mass alone decides: a body that reaches into the field with its centre outside
    // gets nothing.
    Vector3 centre;
    body->getCentreOfMassWorldPosition(centre);
    if (!insideForGroup(groupIndex, centre)) {
        return;
    }
    Vector3 velocity;
    body->getLinearVelocity(velocity);
    Vector3 force;
    Vector3 torque;
    evaluateAt(frame, world, centre, velocity, force, torque);
    // Bodies carry no force-field material of their own: they take the table's entry for material 0.
    const float tableScale = scaleOf(0);
    force.scaleInPlace(tableScale);
    torque.scaleInPlace(tableScale);
    const uint32_t kind = interactionKinds[kForceFieldCategoryBodies];
    const bool asAcceleration =
        kind == kForceFieldKindRefined && (flags & kForceFieldFlagBodyAcceleration) != 0;
    if (asAcceleration) {
        const float mass = body->getMass();
        // A zero mass leaves the force undivided; otherwise a force of 10 on mass 2 becomes 5.
        if (mass != 0.0f) {
            force.scaleInPlace(1.0f / mass);
        }
    }
    const int32_t mode = kind == kForceFieldKindRefined && !asAcceleration
                             ? static_cast<int32_t>(kForceModeAcceleration)
                             : static_cast<int32_t>(kForceModeAccelerationRaw);
    body->addForce(force, mode, true);
    body->addTorque(torque, mode, true);
}

void PhysicsForceField::applyToElement(uint32_t groupIndex, ElementObject& element, uint32_t frame,
                                       const Matrix3x4& world, float scale, PointerArray& visitedOwners) {
    const uint32_t elementKind = element.kind;
    uint32_t category;
    uint32_t accelerationBit;
    if (elementKind == kElementKindSecondOwned || elementKind == kElementKindSecond) {
        category = kForceFieldCategorySecond;
        accelerationBit = kForceFieldFlagSecondAcceleration;
    } else if (elementKind == kElementKindThirdOwned || elementKind == kElementKindThird) {
        category = kForceFieldCategoryThird;
        accelerationBit = kForceFieldFlagThirdAcceleration;
    } else {
        return;
    }
    const uint32_t kind = interactionKinds[category];
    if (kind == kForceFieldKindNone) {
        return;
    }
    // An owned element stands for its owner, whose elements are handled together. Recording the
    // owner keeps another of its parts from adding the same forces again.
    ElementObject* target = &element;
    if (elementKind == kElementKindSecondOwned || elementKind == kElementKindThirdOwned) {
        target = element.getOwner();
        if (target == nullptr) {
            return;
        }
        for (uint32_t i = 0; i < visitedOwners.size(); ++i) {
            if (visitedOwners.at(i) == target) {
                return;
            }
        }
        visitedOwners.pushBack(target);
    }
    uint32_t mask[4];
    target->getGroupsMask(mask);
    if (!admitsGroupAndMask(target->getGroup(), mask)) {
        return;
    }
    const uint32_t count = target->getElementCount();
    uint32_t positionStride = 0;
    uint32_t velocityStride = 0;
    const uint8_t* positions = target->getPositions(positionStride);
    const uint8_t* velocities = target->getVelocities(velocityStride);
    if (count == 0 || positions == nullptr) {
        return;
    }
    const bool asAcceleration = kind == kForceFieldKindRefined && (flags & accelerationBit) != 0;
    // Table entry and step scale fold into one factor: entry 2, scale 0.5 and element mass 4 give
    // 0.25 when asAcceleration is set and 1 when it is not.
    float elementScale = scaleOf(target->getForceFieldMaterial()) * scale;
    if (asAcceleration && target->getElementMass() != 0.0f) {
        elementScale /= target->getElementMass();
    }
    Vector3 onStack[kForceFieldScratchOnStack];
    Vector3* out = onStack;
    // Larger counts share a heap buffer that grows on demand and is freed at the end of applyStep.
    // Its old contents need not survive growth, since the loop below rewrites the entries.
    if (count > kForceFieldScratchOnStack) {
        if (m_scratchCapacity < count) {
            physicsFreeIfSet(m_scratch);
            // Cleared before allocating, so that after a failure the next call does not take the
            // null pointer for a usable buffer.
            m_scratchCapacity = 0;
            m_scratch =
                static_cast<Vector3*>(physicsAllocate(sizeof(Vector3) * count, kPhysicsTagForceFieldScratch));
            if (m_scratch == nullptr) {
                reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                                   "PhysicsForceField: no memory for the element forces");
                return;
            }
            m_scratchCapacity = count;
        }
        out = m_scratch;
    }
    const Vector3 still{0.0f, 0.0f, 0.0f};
    for (uint32_t e = 0; e < count; ++e) {
        const Vector3& position = fieldVectorAt(positions, positionStride, e);
        // The array is handed over with neither a count nor indices, so elements outside the field
        // need an entry as well: zero.
        out[e].setZero();
        if (!insideForGroup(groupIndex, position)) {
            continue;
        }
        const Vector3& velocity =
            velocities != nullptr ? fieldVectorAt(velocities, velocityStride, e) : still;
        // Elements receive no torque; the value is computed and dropped.
        Vector3 torque;
        evaluateAt(frame, world, position, velocity, out[e], torque);
        out[e].scaleInPlace(elementScale);
    }
    const uint32_t mode = kind == kForceFieldKindRefined && !asAcceleration ? kElementForceModeForce
                                                                            : kElementForceModeAcceleration;
    target->addElementVectors(mode, out, sizeof(Vector3));
}

void PhysicsForceField::applyStep(float scale) {
    if (kernel == nullptr || kernelCopy == nullptr) {
        return;
    }
    uint32_t shapeCount = 0;
    for (uint32_t i = 0; i < shapeGroups.size(); ++i) {
        shapeCount += getShapeGroup(i)->getShapeCount();
    }
    if (shapeCount == 0) {
        return;
    }
    Matrix3x4 world;
    worldPose(world);
    // Sorting must come before the lists are rebuilt and before the loop below, which both go by
    // group position.
    if (groupsSorted == 0) {
        sortGroups();
    }
    rebuildOverlapLists();
    refreshGroups();
    // The scene's working copy follows its kernel from step to step, as sampling makes it do.
    kernel->copyInto(*kernelCopy);
    const uint32_t frame = prepareKernelCopy(false);
    PointerArray visitedOwners;
    for (uint32_t j = 0; j < shapeGroups.size(); ++j) {
        ForceFieldShapeGroup& group = *getShapeGroup(j);
        // From here on the sorted array holds exclude groups, which act through insideForGroup
        // alone.
        if (group.isExclude()) {
            break;
        }
        for (uint32_t e = 0; e < group.getOverlapCount(); ++e) {
            void* entry = group.overlapAt(e);
            // An overlap entry is either a chain of shape records or a pair object. This test has
            // to come first, because it decides which type the pointer may be cast to.
            if (ForceFieldShapeGroup::isChainEntry(entry)) {
                if (interactionKinds[kForceFieldCategoryBodies] != kForceFieldKindNone) {
                    applyToActorEntry(j, entry, frame, world);
                }
            } else {
                auto* object = static_cast<GroupPairObject*>(entry);
                // A range test, so it depends on the numeric order of the kinds; applyToElement
                // then picks out by name the ones it handles.
                if (object->kind >= kElementKindSecondOwned && object->kind <= kElementKindThird) {
                    applyToElement(j, *static_cast<ElementObject*>(object), frame, world, scale,
                                   visitedOwners);
                }
            }
        }
    }
    // Pointer and capacity are reset together, so the next step cannot reuse freed memory.
    physicsFreeIfSet(m_scratch);
    m_scratch = nullptr;
    m_scratchCapacity = 0;
}

// ---- debug drawing ----

void PhysicsForceField::visualize(DebugRenderer& renderer) {
    // Draws the bounds as last computed; nothing is updated here.
    if (boundsValid != 0) {
        fieldDrawBox(renderer, bounds, kForceFieldBoundsColour);
    }
    for (uint32_t i = 0; i < shapeGroups.size(); ++i) {
        const ForceFieldShapeGroup& group = *getShapeGroup(i);
        group.visualize(renderer);
        for (uint32_t e = 0; e < group.getOverlapCount(); ++e) {
            void* entry = group.overlapAt(e);
            if (ForceFieldShapeGroup::isChainEntry(entry)) {
                continue;
            }
            auto* object = static_cast<GroupPairObject*>(entry);
            // Of the element objects, the owned kinds get no box.
            if (object->kind == kElementKindSecond || object->kind == kElementKindThird) {
                MinMaxBox box;
                static_cast<ElementObject*>(object)->getBounds(box);
                fieldDrawBox(renderer, box, kForceFieldElementColour);
            }
        }
    }
}

} // namespace vireo::physicssdk
