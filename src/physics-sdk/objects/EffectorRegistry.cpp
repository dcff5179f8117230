/*
 * Creates, stores and destroys a scene's effectors, effector shape objects and effector groups,
 * and keeps a growable table of scale cells beside them. The three object creators check the
 * descriptor, take the write lock, put the new object in its list and report to the scene through
 * the hooks; an object that cannot be stored is deleted again. A kernel instance is made when it
 * is first asked for and goes with the last effector using that kernel, which fixes the order of
 * steps in releaseEffector. Table storage grows as cells are written, and a read outside it gives
 * a default value.
 */
#include "physics-sdk/objects/EffectorRegistry.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsMutex.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/public/PhysicsShape.h"

#include <cstring>
#include <new>

namespace vireo::physicssdk {

namespace {

// A count of 0 passes without the array being touched, so a descriptor without shapes may leave
// the pointer null.
bool effectorShapesValid(const ShapeDescriptor* const* shapes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (shapes[i] == nullptr || !shapes[i]->isValid()) {
            return false;
        }
    }
    return true;
}

// The entry at the advanced cursor, or null past the end.
void* effectorAdvance(const PointerArray& list, int32_t& cursor) {
    // The cursor moves before the read, so it rests on the entry handed out last and -1 means not
    // started. With two entries, calls from -1 give entry 0, entry 1, then null, and go on giving
    // null until resetCursors().
    ++cursor;
    return cursor >= 0 && static_cast<uint32_t>(cursor) < list.size() ? list.at(static_cast<uint32_t>(cursor))
                                                                      : nullptr;
}

} // namespace

// ---- the effector ----

void Effector::setValue(const uint32_t (&words)[4]) {
    std::memcpy(value, words, sizeof(value));
}

bool Effector::refersTo(const EffectorGroup* group) const {
    for (uint32_t i = 0; i < groups.size(); ++i) {
        if (groups.at(i) == group) {
            return true;
        }
    }
    return false;
}

// An effector without a kernel adds no work to the step. Otherwise the registry looks up the
// instance shared by the effectors of this kernel, creating it here if this is the first request;
// the kernel is passed null when none could be had.
void Effector::buildStepWork(float a, float b, EffectorStepper& stepper) {
    if (kernel != nullptr) {
        kernel->buildStepWork(*this, m_registry->getKernelInstance(kernel), a, b, stepper);
    }
}

// ---- the registry ----

EffectorRegistry::EffectorRegistry(EffectorSceneHooks& hooks, PhysicsMutex* writeLock,
                                   PhysicsMutex* auxiliaryLock, IdPool& rowIdPool, IdPool& columnIdPool)
    : rowIds(rowIdPool), columnIds(columnIdPool), m_hooks(hooks), m_writeLock(writeLock),
      m_auxiliaryLock(auxiliaryLock) {}

// Effectors go first, while the groups they may refer to still exist, so the groups can then be
// deleted without calling dropGroup. The hooks and the kernels must still be alive here, because
// releaseEffector calls both.
EffectorRegistry::~EffectorRegistry() {
    while (effectors.size() != 0) {
        // releaseEffector takes the entry out of the list, which is what ends this loop; going
        // from the back leaves no hole to fill.
        releaseEffector(static_cast<Effector*>(effectors.at(effectors.size() - 1)));
    }
    for (uint32_t i = 0; i < effectorShapeObjects.size(); ++i) {
        sdkDelete(static_cast<EffectorShapeObject*>(effectorShapeObjects.at(i)));
    }
    for (uint32_t i = 0; i < effectorGroups.size(); ++i) {
        auto* group = static_cast<EffectorGroup*>(effectorGroups.at(i));
        // Mirrors the test in createEffectorGroup: a group with this flag was not registered
        // there, so it is not unregistered here.
        if ((group->flags & kEffectorGroupFlagNotMirrored) == 0) {
            m_hooks.unregisterEffectorGroup(group);
        }
        sdkDelete(group);
    }
    for (uint32_t row = 0; row < scaleRowCount; ++row) {
        physicsFreeIfSet(scaleRows[row]);
    }
    physicsFreeIfSet(scaleRows);
    kernelInstances.release();
}

// A registry built without a write lock counts as locked at once. The call does not wait: on a
// refusal the error is already reported, and the caller must leave without calling unlock().
bool EffectorRegistry::tryLock() {
    if (m_writeLock == nullptr || m_writeLock->tryLockForWrite()) {
        return true;
    }
    return reportPhysicsError(kPhysicsErrorInvalidOperation, __FILE__, __LINE__, nullptr,
                              "the scene is locked by another thread");
}

void EffectorRegistry::unlock() {
    if (m_writeLock != nullptr) {
        m_writeLock->unlock();
    }
}

// Expects a descriptor that createEffector has checked: the kernel and the include shapes are
// dereferenced here without a test. Null entries among the groups are allowed and skipped.
void EffectorRegistry::applyDescriptor(Effector& effector, const EffectorDescriptor& descriptor) {
    effector.setActor(descriptor.actor);
    effector.setGroupNumber(descriptor.groupNumber);
    effector.setValue(descriptor.value);
    effector.setFlags(descriptor.flags);
    effector.setKernel(descriptor.kernel);
    for (uint32_t i = 0; i < 5; ++i) {
        effector.setSetting(i, descriptor.settings[i]);
    }
    for (uint32_t i = 0; i < descriptor.includeShapeCount; ++i) {
        descriptor.kernel->includeShape(effector, *descriptor.includeShapes[i]);
    }
    for (uint32_t i = 0; i < descriptor.groupCount; ++i) {
        if (descriptor.groups[i] != nullptr) {
            effector.addGroup(descriptor.groups[i]);
        }
    }
    effector.setFinalSetting(descriptor.finalSetting);
    effector.setUserData(descriptor.userData);
}

Effector* EffectorRegistry::createEffector(const EffectorDescriptor& descriptor) {
    // The checks come before the lock, so a bad descriptor can be refused without an unlock().
    if (!effectorShapesValid(descriptor.includeShapes, descriptor.includeShapeCount) ||
        descriptor.groupNumber > kEffectorGroupNumberMax || descriptor.kernel == nullptr) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "the effector descriptor is not valid");
        return nullptr;
    }
    if (!tryLock()) {
        return nullptr;
    }
    Effector* effector = nullptr;
    if ((effector = sdkNew<Effector>(kPhysicsTagSceneEffector, this)) != nullptr) {
        effector->writeLock = m_writeLock;
        effector->auxiliaryLock = m_auxiliaryLock;
        applyDescriptor(*effector, descriptor);
        // The list is what the destructor walks, so an effector it cannot take is deleted at once
        // and the caller gets null. The creation is reported just for an effector that was stored.
        if (!effectors.pushBack(effector)) {
            sdkDelete(effector);
            effector = nullptr;
        }
    }
    if (effector != nullptr) {
        m_hooks.notifyChange(kEffectorChangeEffectorCreated, reinterpret_cast<uintptr_t>(effector));
    }
    unlock();
    return effector;
}

void EffectorRegistry::releaseEffector(Effector* effector) {
    // The report comes before the null test, so a call with null is recorded too, with subject 0,
    // and then does nothing more.
    m_hooks.notifyChange(kEffectorChangeEffectorReleased, reinterpret_cast<uintptr_t>(effector));
    if (effector == nullptr) {
        return;
    }
    m_hooks.withdrawFromDebugger(effector);
    // This must come before the removal, because dropKernelInstance counts the departing effector
    // as a user. If two effectors share a kernel and one were removed first, the count would be 1
    // and the survivor's instance would be destroyed.
    dropKernelInstance(effector->kernel);
    effectors.removeSwapLast(effector, nullptr);
    sdkDelete(effector);
}

bool EffectorRegistry::appendKernelInstance(EffectorKernel* kernel, void* instance) {
    return kernelInstances.pushBack(KernelInstance{kernel, instance});
}

// Searches by kernel pointer and creates the instance on the first miss, so effectors with the
// same kernel share one. The result of createInstance is stored as it is: a null would be
// remembered and returned by later calls without another attempt. The kernel must not be null on a
// miss, as its kind is asked for.
void* EffectorRegistry::getKernelInstance(EffectorKernel* kernel) {
    for (uint32_t i = 0; i < kernelInstances.size(); ++i) {
        if (kernelInstances[i].kernel == kernel) {
            return kernelInstances[i].instance;
        }
    }
    const uint32_t kind = kernel->getKind();
    void* instance = kernel->createInstance(kind);
    if (!appendKernelInstance(kernel, instance)) {
        // Without room to remember it the instance would leak: give it back and answer none.
        kernel->destroyInstance(kind, instance);
        return nullptr;
    }
    return instance;
}

void EffectorRegistry::dropKernelInstance(EffectorKernel* kernel) {
    uint32_t users = 0;
    for (uint32_t i = 0; i < effectors.size(); ++i) {
        users += static_cast<Effector*>(effectors.at(i))->kernel == kernel ? 1 : 0;
    }
    // With 2 or more users the others still need the instance; with 0 there is no departing
    // effector to act for.
    if (users != 1) {
        return;
    }
    // An effector released before its kernel's instance was ever requested finds no entry, and the
    // loop ends without doing anything.
    for (uint32_t i = 0; i < kernelInstances.size(); ++i) {
        if (kernelInstances[i].kernel != kernel) {
            continue;
        }
        // The entry does not hold the kind, so the kernel is asked again; it has to answer the
        // same kind it gave when the instance was created.
        kernel->destroyInstance(kernel->getKind(), kernelInstances[i].instance);
        kernelInstances.removeSwapAt(i);
        return;
    }
}

// ---- shape objects and groups ----

EffectorShapeObject*
EffectorRegistry::createEffectorShapeObject(const EffectorShapeObjectDescriptor& descriptor) {
    // Written as a negated comparison so that NaN is refused as well: NaN >= 0 is false, whereas a
    // plain test for extent < 0 would let it through. An extent of 0 is accepted.
    if (!(descriptor.extent >= 0.0f)) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "an effector shape object's extent must not be negative");
        return nullptr;
    }
    if (!tryLock()) {
        return nullptr;
    }
    EffectorShapeObject* object = nullptr;
    if ((object = sdkNew<EffectorShapeObject>(kPhysicsTagSceneEffectorShapeObject, descriptor)) != nullptr) {
        if (!effectorShapeObjects.pushBack(object)) {
            sdkDelete(object);
            object = nullptr;
        }
    }
    // Reported even when the allocation or the store failed, in which case the subject is 0.
    m_hooks.notifyChange(kEffectorChangeShapeObjectCreated, reinterpret_cast<uintptr_t>(object));
    unlock();
    return object;
}

// If the lock is refused, the object stays alive and listed, and the reported error is the one
// sign of it. A null object is recorded but nothing is deleted.
void EffectorRegistry::releaseEffectorShapeObject(EffectorShapeObject* object) {
    if (!tryLock()) {
        return;
    }
    m_hooks.notifyChange(kEffectorChangeShapeObjectReleased, reinterpret_cast<uintptr_t>(object));
    effectorShapeObjects.removeSwapLast(object, nullptr);
    if (object != nullptr) {
        sdkDelete(object);
    }
    unlock();
}

// Null means either the end of the list or a refused lock. A refusal leaves the cursor where it
// was, so the same entry can be asked for again.
EffectorShapeObject* EffectorRegistry::getNextEffectorShapeObject() {
    if (!tryLock()) {
        return nullptr;
    }
    auto* next = static_cast<EffectorShapeObject*>(effectorAdvance(effectorShapeObjects, shapeObjectCursor));
    unlock();
    return next;
}

EffectorGroup* EffectorRegistry::createEffectorGroup(const EffectorGroupDescriptor& descriptor) {
    if (!effectorShapesValid(descriptor.shapes, descriptor.shapeCount)) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "a shape description of the effector group is not valid");
        return nullptr;
    }
    if (!tryLock()) {
        return nullptr;
    }
    EffectorGroup* group = nullptr;
    if ((group = sdkNew<EffectorGroup>(kPhysicsTagSceneEffectorGroup, descriptor)) != nullptr) {
        if (!effectorGroups.pushBack(group)) {
            sdkDelete(group);
            group = nullptr;
        } else if ((group->flags & kEffectorGroupFlagNotMirrored) == 0) {
            // Registered after the store has succeeded, so the scene is not handed a group that is
            // about to be deleted.
            m_hooks.registerEffectorGroup(group);
        }
    }
    m_hooks.notifyChange(kEffectorChangeGroupCreated, reinterpret_cast<uintptr_t>(group));
    unlock();
    return group;
}

void EffectorRegistry::releaseEffectorGroup(EffectorGroup* group) {
    if (!tryLock()) {
        return;
    }
    m_hooks.notifyChange(kEffectorChangeGroupReleased, reinterpret_cast<uintptr_t>(group));
    if (group != nullptr) {
        effectorGroups.removeSwapLast(group, nullptr);
        // Each effector drops the group before it is deleted, otherwise one that lists it would
        // keep a dangling pointer.
        for (uint32_t i = 0; i < effectors.size(); ++i) {
            static_cast<Effector*>(effectors.at(i))->dropGroup(group);
        }
        // The flag is read before the delete, and must still be as it was at creation for
        // registering and unregistering to pair up.
        if ((group->flags & kEffectorGroupFlagNotMirrored) == 0) {
            m_hooks.unregisterEffectorGroup(group);
        }
        sdkDelete(group);
    }
    unlock();
}

EffectorGroup* EffectorRegistry::getNextEffectorGroup() {
    if (!tryLock()) {
        return nullptr;
    }
    auto* next = static_cast<EffectorGroup*>(effectorAdvance(effectorGroups, groupCursor));
    unlock();
    return next;
}

void EffectorRegistry::resetCursors() {
    // Back to -1 rather than 0, because effectorAdvance increments before it reads; starting at 0
    // would skip the first entry.
    groupCursor = -1;
    shapeObjectCursor = -1;
}

// ---- the scale table ----
// A row is one block: its cell count, then its cells.

bool EffectorRegistry::growScaleRows(uint32_t count) {
    // Replaces the array of row pointers while the row blocks stay where they are, so cell
    // addresses survive this step. The count must not be below scaleRowCount, or the rows past it
    // would be lost. When memory fails the old table is left untouched.
    auto* grown = static_cast<uint32_t**>(physicsAllocate(sizeof(uint32_t*) * count, kPhysicsTagScaleRow));
    if (grown == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        grown[i] = i < scaleRowCount ? scaleRows[i] : nullptr;
    }
    physicsFreeIfSet(scaleRows);
    scaleRows = grown;
    scaleRowCount = count;
    return true;
}

// Makes sure the row has at least the given number of cells, and never shrinks it. Growth is
// exact, with no slack, and moves the row to a new block, so addresses from setScaleCell end with
// it. The row must already be below scaleRowCount.
uint32_t* EffectorRegistry::growScaleRow(uint16_t row, uint32_t length) {
    uint32_t* old = scaleRows[row];
    const uint32_t oldLength = old != nullptr ? old[0] : 0;
    // The null test matters for length 0: a new row still needs a block of one word holding the
    // count 0.
    if (old != nullptr && length <= oldLength) {
        return old;
    }
    auto* grown =
        static_cast<uint32_t*>(physicsAllocate(sizeof(uint32_t) * (length + 1), kPhysicsTagScaleRow));
    if (grown == nullptr) {
        return nullptr;
    }
    grown[0] = length;
    float fill = kScaleCellDefault;
    for (uint32_t cell = 0; cell < length; ++cell) {
        if (cell < oldLength) {
            grown[cell + 1] = old[cell + 1];
        } else {
            // Cells are 32-bit words holding float bits, so the default is copied as bits; an
            // assignment would convert 1.0 to the integer 1, which reads back as a tiny float.
            std::memcpy(&grown[cell + 1], &fill, sizeof(fill));
        }
    }
    physicsFreeIfSet(old);
    scaleRows[row] = grown;
    return grown;
}

uint16_t EffectorRegistry::createScaleRow() {
    const uint32_t id = rowIds.allocate();
    // Pool ids start at 0 and row ids at 1, which keeps 0 free as the failure value.
    const uint32_t row = id + 1;
    // The new size is the next multiple of 32 above the row. Id 30 is row 31 and gives 63 / 32 *
    // 32 = 32 slots; id 31 is row 32 and gives 64 / 32 * 32 = 64.
    if (row >= scaleRowCount &&
        !growScaleRows((id + kScaleRowGrowth + 1) / kScaleRowGrowth * kScaleRowGrowth)) {
        // The id goes back to the pool, since the caller gets no row through which to release it.
        rowIds.free(id);
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for a scale row");
        return 0;
    }
    // The result is not needed: if this fails the entry stays null, the row reads as defaults, and
    // setScaleCell tries the allocation again.
    growScaleRow(static_cast<uint16_t>(row), 0);
    m_hooks.notifyChange(kEffectorChangeRowCreated, row);
    return static_cast<uint16_t>(row);
}

void EffectorRegistry::releaseScaleRow(uint16_t row) {
    m_hooks.notifyChange(kEffectorChangeRowReleased, row);
    if (row == 0) {
        return;
    }
    rowIds.free(row - 1u);
    if (row < scaleRowCount && scaleRows[row] != nullptr) {
        physicsFree(scaleRows[row]);
        // The id can be handed out again, so the entry is cleared to let the next createScaleRow
        // start with an empty row.
        scaleRows[row] = nullptr;
    }
}

// Takes an id and no storage. Rows reach the column when setScaleCell first writes to it.
uint16_t EffectorRegistry::createScaleColumn() {
    const uint32_t column = columnIds.allocate() + 1;
    m_hooks.notifyChange(kEffectorChangeColumnCreated, column);
    return static_cast<uint16_t>(column);
}

// Puts the column back to the default in the rows long enough to hold it, so that a later owner of
// the same id does not see old values. Shorter rows have no such cell.
void EffectorRegistry::releaseScaleColumn(uint16_t column) {
    m_hooks.notifyChange(kEffectorChangeColumnReleased, column);
    const float fill = kScaleCellDefault;
    for (uint32_t row = 0; row < scaleRowCount; ++row) {
        if (scaleRows[row] != nullptr && column < scaleRows[row][0]) {
            std::memcpy(&scaleRows[row][column + 1], &fill, sizeof(fill));
        }
    }
    if (column != 0) {
        columnIds.free(column - 1u);
    }
}

uint32_t* EffectorRegistry::setScaleCell(uint16_t row, uint16_t column, uint32_t value) {
    // Row 0 is never a row: its entry stays null.
    if (row == 0 || row >= scaleRowCount) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "scale row %u is beyond the table", static_cast<uint32_t>(row));
        return nullptr;
    }
    // The length is column + 1 because cells count from column 0. Writing column 3 asks for 4
    // cells, a block of 5 words, and the value lands in word 4, after the count in word 0.
    uint32_t* cells = growScaleRow(row, static_cast<uint32_t>(column) + 1);
    if (cells == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for a scale row");
        return nullptr;
    }
    // The value is stored as raw bits and getScaleCell reads it as a float, so callers pass the
    // bits of a float, not a number to convert.
    cells[column + 1] = value;
    return &cells[column + 1];
}

float EffectorRegistry::getScaleCell(uint16_t row, uint16_t column) const {
    // The tests run from table to row to cell, each guarding the next access. Row 0 ends at the
    // null test. A missing cell and an unwritten one both read as 1.0, so the result does not tell
    // them apart.
    if (row >= scaleRowCount || scaleRows[row] == nullptr || column >= scaleRows[row][0]) {
        return kScaleCellMissing;
    }
    float value;
    std::memcpy(&value, &scaleRows[row][column + 1], sizeof(value));
    return value;
}

uint32_t EffectorRegistry::scaleRowLength(uint16_t row) const {
    // Counts cells from column 0: a row whose highest written column is 3 answers 4. An empty row
    // and an absent one both answer 0.
    return row < scaleRowCount && scaleRows[row] != nullptr ? scaleRows[row][0] : 0;
}

} // namespace vireo::physicssdk
