/*
 * Keeps one scene's kernels, shape groups, force fields and shared kernel copies in pointer lists
 * and drives them through a simulation step. Creation checks the input, takes the write lock,
 * builds the object, lists it and then sends a change record; release first looks the pointer up
 * in the same list and ignores one it does not find. A step updates the fields' bounds, brings the
 * overlap registries of the registered groups up to date through the scene's scheduler, and only
 * then applies the fields. The SdkScene operations at the end forward to this set and answer null
 * or do nothing when the scene has none.
 */
#include "physics-sdk/objects/SceneForceFields.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/EffectorRegistry.h"
#include "physics-sdk/objects/ForceField.h"
#include "physics-sdk/objects/ForceFieldKernel.h"
#include "physics-sdk/objects/ForceFieldShapeGroup.h"
#include "physics-sdk/objects/SceneEffectors.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/objects/ShapeCoreInterface.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"

#include <new>

namespace vireo::physicssdk {

namespace {

// The SDK parameter handed to kernels of the tuned type.
constexpr uint32_t kForceFieldTuningParameter = 97;

// Compares addresses only and never reads through element, so it can be asked about a pointer
// whose object is already gone. The release operations rely on this to turn a second release of
// the same pointer into a no-op.
bool forceFieldsListed(const PointerArray& list, const void* element) {
    for (uint32_t i = 0; i < list.size(); ++i) {
        if (list.at(i) == element) {
            return true;
        }
    }
    return false;
}

// Removes the first match only and does nothing when there is none. A list that may hold
// duplicates, such as m_queued, needs repeated calls.
void forceFieldsUnlist(PointerArray& list, const void* element) {
    for (uint32_t i = 0; i < list.size(); ++i) {
        if (list.at(i) == element) {
            list.eraseRange(i, i + 1);
            return;
        }
    }
}

// The array pointer is tested inside the loop, so a null array with count 0 is valid, while a null
// array with count 2 fails at index 0.
bool forceFieldsShapesValid(const ShapeDescriptor* const* shapes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (shapes == nullptr || shapes[i] == nullptr || !shapes[i]->isValid()) {
            return false;
        }
    }
    return true;
}

bool forceFieldsBoxesOverlap(const MinMaxBox& a, const MinMaxBox& b) {
    return MinMaxBox::overlaps(a, b);
}

} // namespace

// An include group without shapes is accepted, and a collision group equal to the maximum still
// passes. The kernel only has to be set; whether it is one of this scene's kernels is not checked
// here.
bool ForceFieldDescriptor::isValid() const {
    return forceFieldsShapesValid(includeShapes, includeShapeCount) &&
           collisionGroup <= kForceFieldCollisionGroupMax && kernel != nullptr;
}

SceneForceFields* createSceneForceFields(SdkScene* scene) {
    return sdkNew<SceneForceFields>(kPhysicsTagSceneForceFields, scene);
}

void destroySceneForceFields(SceneForceFields* fields) {
    sdkDelete(fields);
}

SceneForceFields::SceneForceFields(SdkScene* scene) : m_scene(scene) {}

SceneForceFields::~SceneForceFields() {
    releaseAll();
}

void SceneForceFields::releaseAll() {
    // Fields go first because they use the groups, kernels and copies destroyed below. The loop
    // ends because releaseForceField unlists each field it is given; it also sends the change
    // record, which the loops below do not do for groups and kernels.
    while (m_fields.size() != 0) {
        auto* field = static_cast<PhysicsForceField*>(m_fields.at(m_fields.size() - 1));
        releaseForceField(field);
    }
    while (m_groups.size() != 0) {
        auto* group = static_cast<ForceFieldShapeGroup*>(m_groups.at(m_groups.size() - 1));
        m_groups.popBack();
        // The group may also stand in m_registered and m_queued, so it is taken out of both before
        // its memory goes.
        unregisterShapeGroup(group);
        sdkDelete(group);
    }
    // Frees whatever copies are still listed regardless of their use counts. Each entry owns its
    // copy, while entry->kernel belongs to m_kernels and is destroyed by the next loop.
    while (m_copies.size() != 0) {
        auto* entry = static_cast<KernelCopy*>(m_copies.at(m_copies.size() - 1));
        m_copies.popBack();
        sdkDelete(entry->copy);
        physicsFree(entry);
    }
    while (m_kernels.size() != 0) {
        auto* kernel = static_cast<ForceFieldKernel*>(m_kernels.at(m_kernels.size() - 1));
        m_kernels.popBack();
        sdkDelete(kernel);
    }
}

PhysicsMutex* SceneForceFields::getWriteLock() const {
    return m_scene != nullptr ? m_scene->getWriteLock() : nullptr;
}

uint32_t SceneForceFields::getIdentity() const {
    return m_scene != nullptr ? m_scene->getIdentity() : 0;
}

// ---- kernels ----

LinearForceFieldKernel* SceneForceFields::createKernel(const ForceFieldKernelDescriptor& descriptor) {
    // Checked before the lock is taken, so bad input is reported as such even while another thread
    // holds the scene. The other creation operations keep the same order.
    if (descriptor.torusRadius < 0.0f) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::createForceFieldKernel: the torus radius is negative");
        return nullptr;
    }
    PhysicsWriteGuard guard(getWriteLock(), "PhysicsScene::createForceFieldKernel", __FILE__, __LINE__);
    if (!guard.isLocked()) {
        return nullptr;
    }
    auto* kernel = sdkNew<LinearForceFieldKernelImpl>(kPhysicsTagForceFieldKernel, descriptor, *this);
    // Listing is part of creation: a kernel that cannot be listed is destroyed again, since
    // releaseKernel and releaseAll could never find it.
    if (kernel == nullptr || !m_kernels.pushBack(kernel)) {
        sdkDelete(kernel);
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::createForceFieldKernel: no memory for the kernel");
        return nullptr;
    }
    if (m_scene != nullptr) {
        m_scene->notifyChange({kSceneChangeForceFieldKernelChanged, kernel});
    }
    return kernel;
}

void SceneForceFields::releaseKernel(ForceFieldKernel* kernel) {
    if (kernel == nullptr || !forceFieldsListed(m_kernels, kernel)) {
        return;
    }
    // A field still using the kernel would evaluate a freed object: refused.
    for (uint32_t i = 0; i < m_fields.size(); ++i) {
        if (static_cast<PhysicsForceField*>(m_fields.at(i))->getKernel() == kernel) {
            reportPhysicsError(kPhysicsErrorInvalidOperation, __FILE__, __LINE__, nullptr,
                               "PhysicsScene::releaseForceFieldKernel: a force field still uses the kernel");
            return;
        }
    }
    // Unlisted before the change record and deleted after it, so the record carries a pointer to
    // an object that still exists.
    forceFieldsUnlist(m_kernels, kernel);
    if (m_scene != nullptr) {
        m_scene->notifyChange({kSceneChangeForceFieldKernelChanged, kernel});
    }
    sdkDelete(kernel);
}

// Entries are keyed by the original kernel, not by the copy, and the original is compared by
// address without being read.
SceneForceFields::KernelCopy* SceneForceFields::findCopy(const ForceFieldKernel* kernel) const {
    for (uint32_t i = 0; i < m_copies.size(); ++i) {
        auto* entry = static_cast<KernelCopy*>(m_copies.at(i));
        if (entry->kernel == kernel) {
            return entry;
        }
    }
    return nullptr;
}

// The first caller pays for the clone and later callers share it. With two fields on one kernel,
// uses goes from 1 to 2 and both get the same pointer; each successful call must be matched by one
// releaseKernelCopy with the original kernel.
ForceFieldKernel* SceneForceFields::acquireKernelCopy(ForceFieldKernel* kernel) {
    if (kernel == nullptr) {
        return nullptr;
    }
    if (KernelCopy* entry = findCopy(kernel)) {
        ++entry->uses;
        return entry->copy;
    }
    ForceFieldKernel* copy = kernel->clone();
    auto* entry = static_cast<KernelCopy*>(physicsAllocate(sizeof(KernelCopy), kPhysicsTagSceneForceFields));
    // The push comes last in the condition, so whichever part fails, m_copies is unchanged. The
    // entry is still unfilled when it is listed and gets its contents right after this block,
    // before anything searches the list.
    if (copy == nullptr || entry == nullptr || !m_copies.pushBack(entry)) {
        sdkDelete(copy);
        physicsFreeIfSet(entry);
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::acquireKernelCopy: no memory for the working copy");
        return nullptr;
    }
    *entry = KernelCopy{kernel, copy, 1};
    return copy;
}

void SceneForceFields::releaseKernelCopy(ForceFieldKernel* kernel) {
    KernelCopy* entry = findCopy(kernel);
    if (entry == nullptr) {
        return;
    }
    // With two uses the first release leaves 1 and returns; the second reaches 0 and falls through
    // to destroy the copy and its entry. A later acquire then clones the kernel afresh.
    if (--entry->uses != 0) {
        return;
    }
    forceFieldsUnlist(m_copies, entry);
    sdkDelete(entry->copy);
    physicsFree(entry);
}

uint32_t SceneForceFields::getKernelCopyUses(const ForceFieldKernel* kernel) const {
    const KernelCopy* entry = findCopy(kernel);
    return entry != nullptr ? entry->uses : 0;
}

// ---- groups ----

ForceFieldShapeGroup* SceneForceFields::createShapeGroup(const ForceFieldShapeGroupDescriptor& descriptor) {
    if (!forceFieldsShapesValid(descriptor.shapeDescriptors, descriptor.shapeCount)) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::createForceFieldShapeGroup: a shape description is not valid");
        return nullptr;
    }
    PhysicsWriteGuard guard(getWriteLock(), "PhysicsScene::createForceFieldShapeGroup", __FILE__, __LINE__);
    if (!guard.isLocked()) {
        return nullptr;
    }
    // The null field marks a group made directly by the scene rather than by a force field.
    auto* group = sdkNew<ForceFieldShapeGroup>(kPhysicsTagForceFieldShapeGroup, descriptor, this,
                                               static_cast<PhysicsForceField*>(nullptr));
    if (group == nullptr || !m_groups.pushBack(group)) {
        sdkDelete(group);
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::createForceFieldShapeGroup: no memory for the group");
        return nullptr;
    }
    // An exclude group is listed in m_groups but not registered, so refreshOverlaps passes it by
    // and it gets no overlap registry updates from here.
    if (!group->isExclude()) {
        registerShapeGroup(group);
    }
    if (m_scene != nullptr) {
        m_scene->notifyChange({kSceneChangeForceFieldGroupCreated, group});
    }
    return group;
}

void SceneForceFields::releaseShapeGroup(ForceFieldShapeGroup* group) {
    if (group == nullptr || !forceFieldsListed(m_groups, group)) {
        return;
    }
    PhysicsWriteGuard guard(getWriteLock(), "PhysicsScene::releaseForceFieldShapeGroup", __FILE__, __LINE__);
    if (!guard.isLocked()) {
        return;
    }
    // The fields that use the group let it go first: none keeps a freed group in its list.
    for (uint32_t i = 0; i < m_fields.size(); ++i) {
        static_cast<PhysicsForceField*>(m_fields.at(i))->removeShapeGroup(*group);
    }
    forceFieldsUnlist(m_groups, group);
    unregisterShapeGroup(group);
    if (m_scene != nullptr) {
        m_scene->notifyChange({kSceneChangeForceFieldGroupReleased, group});
    }
    sdkDelete(group);
}

// Registering twice leaves one entry, so a group is refreshed once per step and a single unlist
// removes it.
void SceneForceFields::registerShapeGroup(ForceFieldShapeGroup* group) {
    if (group != nullptr && !forceFieldsListed(m_registered, group)) {
        m_registered.pushBack(group);
    }
}

void SceneForceFields::unregisterShapeGroup(ForceFieldShapeGroup* group) {
    forceFieldsUnlist(m_registered, group);
    // queueShapeGroup adds an entry on every call, so a group queued three times needs three
    // passes here. An entry left behind would point at a freed group once the caller deletes it.
    while (forceFieldsListed(m_queued, group)) {
        forceFieldsUnlist(m_queued, group);
    }
}

void SceneForceFields::queueShapeGroup(ForceFieldShapeGroup* group) {
    m_queued.pushBack(group);
}

bool SceneForceFields::isRegistered(const ForceFieldShapeGroup* group) const {
    return forceFieldsListed(m_registered, group);
}

// ---- fields ----

PhysicsForceField* SceneForceFields::createForceField(const ForceFieldDescriptor& descriptor) {
    if (!descriptor.isValid()) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::createForceField: the descriptor is not valid");
        return nullptr;
    }
    if (m_scene == nullptr) {
        return nullptr;
    }
    PhysicsWriteGuard guard(getWriteLock(), "PhysicsScene::createForceField", __FILE__, __LINE__);
    if (!guard.isLocked()) {
        return nullptr;
    }
    auto* field = sdkNew<PhysicsForceField>(kPhysicsTagForceField, *this);
    // A field without its include group is treated as a failed allocation, although the field
    // object itself exists and has to be destroyed.
    if (field == nullptr || field->getIncludeGroup() == nullptr) {
        sdkDelete(field);
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::createForceField: no memory for the force field");
        return nullptr;
    }
    // The interface's setters take the lock again; this thread holds it already.
    if (!field->applyDescriptor(descriptor) || !m_fields.pushBack(field)) {
        sdkDelete(field);
        return nullptr;
    }
    m_scene->notifyChange({kSceneChangeForceFieldCreated, field});
    return field;
}

void SceneForceFields::releaseForceField(PhysicsForceField* field) {
    if (field == nullptr || !forceFieldsListed(m_fields, field)) {
        return;
    }
    // The record and the debugger report are sent while the field is still listed and alive; only
    // afterwards is it unlisted and deleted.
    if (m_scene != nullptr) {
        m_scene->notifyChange({kSceneChangeForceFieldReleased, field});
    }
    field->reportToDebugger(false);
    forceFieldsUnlist(m_fields, field);
    sdkDelete(field);
}

// Has to run while the actor still owns its shapes, because their core copies are the keys looked
// up in the registries. Groups are told through the scheduler, as in refreshGroup, and the fields
// are told directly afterwards.
void SceneForceFields::forgetActor(PhysicsActor* actor) {
    if (actor == nullptr) {
        return;
    }
    for (uint32_t s = 0; s < actor->getShapeCount(); ++s) {
        ShapeCoreInterface* core = actor->getShapes()[s]->getCoreCopy();
        for (uint32_t g = 0; g < m_registered.size(); ++g) {
            auto* group = static_cast<ForceFieldShapeGroup*>(m_registered.at(g));
            if (core != nullptr && group->holdsOverlap(core)) {
                m_scene->getBuiltInScheduler().onGroupShapeRemoved(core, &group->pairSide());
            }
        }
    }
    for (uint32_t i = 0; i < m_fields.size(); ++i) {
        static_cast<PhysicsForceField*>(m_fields.at(i))->forgetActor(actor);
    }
}

// ---- the step ----

void SceneForceFields::refreshGroup(ForceFieldShapeGroup& group) {
    SceneTaskQueue& queue = m_scene->getBuiltInScheduler();
    // The shape cores of the scene's actors that overlap the group now. The registry's own entries are
    // compared by address only: a shape released from its actor since the last step is gone.
    PointerArray overlapping;
    // A group without valid bounds leaves the overlapping list empty, so the removal pass below
    // empties its registry.
    if (group.boundsValid != 0) {
        for (uint32_t a = 0; a < m_scene->getActorCount(); ++a) {
            PhysicsActor* actor = m_scene->getActor(a);
            for (uint32_t s = 0; s < actor->getShapeCount(); ++s) {
                PhysicsShape* shape = actor->getShapes()[s];
                MinMaxBox box;
                shape->getWorldBounds(box);
                if (shape->getCoreCopy() != nullptr && forceFieldsBoxesOverlap(box, group.bounds)) {
                    overlapping.pushBack(shape->getCoreCopy());
                }
            }
        }
    }
    // Walks backwards because a removal notification may shrink the registry being walked. Entries
    // that are not chains are left untouched.
    for (uint32_t i = group.getOverlapCount(); i-- > 0;) {
        void* entry = group.overlapAt(i);
        if (!ForceFieldShapeGroup::isChainEntry(entry)) {
            continue;
        }
        for (ForceFieldMembership* record = ForceFieldShapeGroup::chainOf(entry); record != nullptr;) {
            // The next record is read first, since the notification may take this record out of
            // its chain.
            ForceFieldMembership* next = record->next;
            if (!forceFieldsListed(overlapping, record->object)) {
                // The two notifications take their arguments in opposite order: the shape comes
                // first on removal, the group's side first on addition.
                queue.onGroupShapeRemoved(record->object, &group.pairSide());
            }
            record = next;
        }
    }
    for (uint32_t i = 0; i < overlapping.size(); ++i) {
        auto* core = static_cast<ShapeCoreInterface*>(overlapping.at(i));
        if (!group.holdsOverlap(core)) {
            queue.onGroupShapeAdded(&group.pairSide(), core);
        }
    }
}

void SceneForceFields::refreshOverlaps() {
    if (m_scene == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < m_registered.size(); ++i) {
        auto* group = static_cast<ForceFieldShapeGroup*>(m_registered.at(i));
        // Owned groups are skipped here and keep the bounds they already have; in a step, the
        // fields' updateBounds has run before this.
        if (!group->isOwned()) {
            group->updateBounds();
        }
    }
    // Cleared before the registries are refreshed, so a group queued during the refresh stays
    // listed until the next one.
    m_queued.clear();
    for (uint32_t i = 0; i < m_registered.size(); ++i) {
        refreshGroup(*static_cast<ForceFieldShapeGroup*>(m_registered.at(i)));
    }
}

void SceneForceFields::step(float stepLength) {
    // Without fields the overlap refresh is skipped as well, so the registries and the queued list
    // stay as they were.
    if (m_fields.size() == 0) {
        return;
    }
    // The fields' bounds first: the registries follow them.
    for (uint32_t i = 0; i < m_fields.size(); ++i) {
        static_cast<PhysicsForceField*>(m_fields.at(i))->updateBounds();
    }
    refreshOverlaps();
    // A separate loop, so that no field applies itself before every registry is up to date. The
    // fields draw on one shared random word, so their order in the list can influence noisy
    // results.
    for (uint32_t i = 0; i < m_fields.size(); ++i) {
        static_cast<PhysicsForceField*>(m_fields.at(i))->applyStep(stepLength);
    }
}

void SceneForceFields::visualize(DebugRenderer& renderer) {
    for (uint32_t i = 0; i < m_fields.size(); ++i) {
        auto* field = static_cast<PhysicsForceField*>(m_fields.at(i));
        // Bounds are updated here too, so drawing does not depend on a step having run since the
        // last change.
        field->updateBounds();
        field->visualize(renderer);
    }
}

bool SceneForceFields::groupPairCollides(uint16_t a, uint16_t b) const {
    if (m_scene == nullptr || m_scene->getLowLevelScene() == nullptr) {
        return true;
    }
    return m_scene->getLowLevelScene()->getGroupCollisionFlag(a, b);
}

bool SceneForceFields::passesMaskRule(const uint32_t (&a)[4], const uint32_t (&b)[4]) const {
    if (m_scene == nullptr || m_scene->getLowLevelScene() == nullptr) {
        return true;
    }
    return evaluateGroupMaskFilter(*m_scene->getLowLevelScene(), a, b);
}

// The fallback of 1 is neutral for a factor, so a scene without effectors leaves the forces
// unscaled.
float SceneForceFields::scalingEntry(uint16_t variety, uint16_t material) const {
    if (m_scene == nullptr || m_scene->getEffectors() == nullptr) {
        return 1.0f;
    }
    return m_scene->getEffectors()->getRegistry().getScaleCell(variety, material);
}

float SceneForceFields::tuningValue() const {
    return getSdkParameter(kForceFieldTuningParameter);
}

// ---- the scene's operations ----

uint32_t SdkScene::getEffectorCount() const {
    return m_effectors != nullptr ? m_effectors->getRegistry().getEffectorCount() : 0;
}

PhysicsForceField* SdkScene::createForceField(const ForceFieldDescriptor& descriptor) {
    return m_forceFields != nullptr ? m_forceFields->createForceField(descriptor) : nullptr;
}

void SdkScene::releaseForceField(PhysicsForceField* field) {
    if (m_forceFields != nullptr) {
        m_forceFields->releaseForceField(field);
    }
}

// The parameter type is the same as createKernel's descriptor under its other name, so the
// reference passes through without a conversion.
LinearForceFieldKernel* SdkScene::createForceFieldKernel(const ForceFieldKernelParameters& descriptor) {
    return m_forceFields != nullptr ? m_forceFields->createKernel(descriptor) : nullptr;
}

void SdkScene::releaseForceFieldKernel(ForceFieldKernel* kernel) {
    if (m_forceFields != nullptr) {
        m_forceFields->releaseKernel(kernel);
    }
}

ForceFieldShapeGroup* SdkScene::createForceFieldShapeGroup(const ForceFieldShapeGroupDescriptor& descriptor) {
    return m_forceFields != nullptr ? m_forceFields->createShapeGroup(descriptor) : nullptr;
}

void SdkScene::releaseForceFieldShapeGroup(ForceFieldShapeGroup* group) {
    if (m_forceFields != nullptr) {
        m_forceFields->releaseShapeGroup(group);
    }
}

} // namespace vireo::physicssdk
