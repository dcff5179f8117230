/*
 * Stores constraint rows as separately allocated records behind a table of pointers, and
 * translates handles to records under the table's mutex. Each public operation on an existing row
 * takes the lock, resolves the handle through rowRecordLocked and copies values in or out, so no
 * record pointer leaves the store. Builders write a row through its descriptor, numbered values
 * and vectors, while the record operations at the end store the solver's results in fields kept
 * apart from the descriptor. A handle that resolves to nothing is ignored by the writers and
 * answered with zero or false by the readers that return a value.
 */
#include "physics-sdk/lowlevel/ConstraintRowStore.h"

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/lowlevel/LowLevelLocks.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace vireo::physicssdk {

namespace {

// One row's storage. The fields after the descriptor are not part of what readConstraintRow copies
// out; they are reached through the numbered values, the joint queries and the record operations.
struct ConstraintRowRecord {
    StoredRowDescriptor descriptor;
    LowLevelHandle context;
    float impulse;
    float further[3]; // values 10, 12 and 13
    Vector3 jointLinear;
    Vector3 jointAngular;
    uint32_t jointBroken;
};

// Slot i holds the row of index i + 1 (index 0 is never a row), null when free; freeSlots lists the free
// slots as integers. The table itself is never destroyed; its storage exists only while rows do.
struct ConstraintRowTable {
    LowLevelMutex mutex;
    // Never shrinks while rows exist: a released slot is set to null and listed in freeSlots, so
    // the indices of the other rows stay valid.
    PointerArray slots;
    PointerArray freeSlots;
    // Live rows, not slots: after three creations and one release it is 2 while slots still has 3
    // entries.
    uint32_t count = 0;
};

ConstraintRowTable& rowTable() {
    // Built in static storage and never destroyed, so no exit-time destructor touches the allocator.
    alignas(ConstraintRowTable) static unsigned char storage[sizeof(ConstraintRowTable)];
    // The language makes the first initialisation of a local static thread-safe, so the first
    // callers may race here before any mutex exists.
    static ConstraintRowTable* table = new (storage) ConstraintRowTable();
    return *table;
}

// The row a handle names, or null; the table's mutex is held by the caller.
ConstraintRowRecord* rowRecordLocked(ConstraintRowTable& table, LowLevelHandle row) {
    if (lowLevelHandleType(row) != kLowLevelTypeConstraintRow) {
        return nullptr;
    }
    const uint32_t index = lowLevelHandleIndex(row);
    // Index 0 has to be refused before the subtraction below, which would wrap to the largest
    // unsigned value. An index equal to the size is valid: with 3 slots, index 3 reads slot 2.
    if (index == 0 || index > table.slots.size()) {
        return nullptr;
    }
    return static_cast<ConstraintRowRecord*>(table.slots.at(index - 1));
}

} // namespace

void initStoredRowDescriptor(StoredRowDescriptor& descriptor) {
    // The fill comes first because it would wipe the three values set after it. Kind, both bodies
    // and both impulse bounds stay 0 until the caller fills them.
    std::memset(&descriptor, 0, sizeof(descriptor));
    descriptor.spring = kUnlimitedValue;
    descriptor.dominance0 = 1.0f;
    descriptor.dominance1 = 1.0f;
}

LowLevelHandle createStoredRow(LowLevelHandle context, const StoredRowDescriptor& descriptor) {
    if (context == 0) {
        return 0;
    }
    // The record is allocated and filled before the lock is taken, which keeps the locked section
    // short and means a row is complete when it becomes visible.
    void* memory = physicsAllocate(sizeof(ConstraintRowRecord), kPhysicsTagConstraintRow);
    if (memory == nullptr) {
        return 0;
    }
    // The empty braces zero the fields the descriptor does not cover, so impulses and the break
    // answer read 0 until the solver records some.
    auto* record = new (memory) ConstraintRowRecord{};
    record->descriptor = descriptor;
    record->context = context;
    ConstraintRowTable& table = rowTable();
    LowLevelMutexLock lock(table.mutex);
    uint32_t slot = 0;
    // The slot freed last is reused first. If slot 4 was the last one released, the new row gets
    // index 5, the same index its former holder had.
    if (table.freeSlots.size() > 0) {
        slot = static_cast<uint32_t>(
            reinterpret_cast<uintptr_t>(table.freeSlots.at(table.freeSlots.size() - 1)));
        table.freeSlots.popBack();
        table.slots.begin()[slot] = record;
    } else {
        slot = table.slots.size();
        // The index has to fit the handle's index field. When it does not, or the table cannot
        // grow, the record belongs to nobody yet and is freed here.
        if (slot + 1 > kLowLevelHandleIndexMask || !table.slots.pushBack(record)) {
            physicsFree(record);
            return 0;
        }
    }
    ++table.count;
    return makeLowLevelHandle(0, kLowLevelTypeConstraintRow, slot + 1);
}

void releaseStoredRow(LowLevelHandle row) {
    ConstraintRowTable& table = rowTable();
    ConstraintRowRecord* record = nullptr;
    {
        LowLevelMutexLock lock(table.mutex);
        record = rowRecordLocked(table, row);
        if (record == nullptr) {
            return;
        }
        // rowRecordLocked has already refused index 0, so the subtraction cannot wrap.
        const uint32_t slot = lowLevelHandleIndex(row) - 1;
        table.slots.begin()[slot] = nullptr;
        // A slot that cannot be listed stays unused; the table is still sound.
        (void)table.freeSlots.pushBack(reinterpret_cast<void*>(static_cast<uintptr_t>(slot)));
        --table.count;
        if (table.count == 0) {
            // The table's storage goes with its last row, so that none outlives the SDK's allocator.
            table.slots.release();
            table.freeSlots.release();
        }
    }
    // The record has left the table by now, so no other thread can reach it and it can be freed
    // without the lock.
    physicsFree(record);
}

uint32_t getConstraintRowKind(LowLevelHandle row) {
    ConstraintRowTable& table = rowTable();
    LowLevelMutexLock lock(table.mutex);
    const ConstraintRowRecord* record = rowRecordLocked(table, row);
    return record != nullptr ? record->descriptor.kind : 0;
}

void setStoredRowValue(LowLevelHandle row, uint32_t index, float value) {
    ConstraintRowTable& table = rowTable();
    LowLevelMutexLock lock(table.mutex);
    ConstraintRowRecord* record = rowRecordLocked(table, row);
    if (record == nullptr) {
        return;
    }
    StoredRowDescriptor& d = record->descriptor;
    // Values are stored as given, with no check that the minimum stays below the maximum. The
    // impulse (8) has no case and falls to the default, as only the solver's record operation
    // writes it; the damper, flags and dominance factors have no number and keep what
    // createStoredRow was given.
    switch (index) {
    case kStoredRowValuePositionError:
        d.value = value;
        break;
    case kStoredRowValueTargetVelocity:
        d.targetVelocity = value;
        break;
    case kStoredRowValueMinImpulse:
        d.minImpulse = value;
        break;
    case kStoredRowValueMaxImpulse:
        d.maxImpulse = value;
        break;
    case kStoredRowValueSpring:
        d.spring = value;
        break;
    case 10:
        record->further[0] = value;
        break;
    case 12:
        record->further[1] = value;
        break;
    case 13:
        record->further[2] = value;
        break;
    default:
        break;
    }
}

float getStoredRowValue(LowLevelHandle row, uint32_t index) {
    ConstraintRowTable& table = rowTable();
    LowLevelMutexLock lock(table.mutex);
    const ConstraintRowRecord* record = rowRecordLocked(table, row);
    if (record == nullptr) {
        return 0.0f;
    }
    const StoredRowDescriptor& d = record->descriptor;
    switch (index) {
    case kStoredRowValuePositionError:
        return d.value;
    case kStoredRowValueTargetVelocity:
        return d.targetVelocity;
    case kStoredRowValueMinImpulse:
        return d.minImpulse;
    case kStoredRowValueMaxImpulse:
        return d.maxImpulse;
    case kStoredRowValueImpulse:
        return record->impulse;
    case kStoredRowValueSpring:
        return d.spring;
    case 10:
        return record->further[0];
    case 12:
        return record->further[1];
    case 13:
        return record->further[2];
    // An unknown number reads 0, which a caller cannot tell from a stored 0.
    default:
        return 0.0f;
    }
}

void setStoredRowVector(LowLevelHandle row, uint32_t index, const Vector3& value) {
    ConstraintRowTable& table = rowTable();
    LowLevelMutexLock lock(table.mutex);
    ConstraintRowRecord* record = rowRecordLocked(table, row);
    if (record == nullptr) {
        return;
    }
    StoredRowDescriptor& d = record->descriptor;
    switch (index) {
    case kStoredRowVectorPoint0:
        d.point0 = value;
        break;
    case kStoredRowVectorPoint1:
        d.point1 = value;
        break;
    case kStoredRowVectorAxis0:
        d.axis0 = value;
        break;
    case kStoredRowVectorAxis1:
        d.axis1 = value;
        break;
    default:
        break;
    }
}

bool readConstraintRow(LowLevelHandle row, StoredRowDescriptor& out) {
    ConstraintRowTable& table = rowTable();
    LowLevelMutexLock lock(table.mutex);
    const ConstraintRowRecord* record = rowRecordLocked(table, row);
    if (record == nullptr) {
        return false;
    }
    // The whole descriptor is copied under the lock, so a concurrent setter cannot leave it half
    // updated. On failure out is not written.
    out = record->descriptor;
    return true;
}

uint32_t queryJointRow(LowLevelHandle row, uint32_t query) {
    ConstraintRowTable& table = rowTable();
    LowLevelMutexLock lock(table.mutex);
    const ConstraintRowRecord* record = rowRecordLocked(table, row);
    // 0 also stands for a row that is not broken, so the answer alone does not show that the row
    // exists.
    if (record == nullptr || query != kJointRowQueryBroken) {
        return 0;
    }
    return record->jointBroken;
}

void readJointRow(LowLevelHandle row, uint32_t read, float* out, uint32_t size) {
    // Arguments are checked before the lock. A larger buffer is accepted and only its first 24
    // bytes are written; a smaller one is left untouched.
    if (out == nullptr || read != kJointRowReadImpulses || size < kJointRowImpulseBytes) {
        return;
    }
    ConstraintRowTable& table = rowTable();
    LowLevelMutexLock lock(table.mutex);
    const ConstraintRowRecord* record = rowRecordLocked(table, row);
    if (record == nullptr) {
        return;
    }
    const float components[6] = {record->jointLinear.x,  record->jointLinear.y,  record->jointLinear.z,
                                 record->jointAngular.x, record->jointAngular.y, record->jointAngular.z};
    std::memcpy(out, components, sizeof(components));
}

uint32_t getConstraintRowCount() {
    ConstraintRowTable& table = rowTable();
    LowLevelMutexLock lock(table.mutex);
    return table.count;
}

void recordConstraintRowImpulse(LowLevelHandle row, float impulse) {
    ConstraintRowTable& table = rowTable();
    LowLevelMutexLock lock(table.mutex);
    if (ConstraintRowRecord* record = rowRecordLocked(table, row)) {
        // Replaces the previous impulse; nothing is summed across calls.
        record->impulse = impulse;
    }
}

void recordJointRowImpulses(LowLevelHandle row, const Vector3& linear, const Vector3& angular, bool broken) {
    ConstraintRowTable& table = rowTable();
    LowLevelMutexLock lock(table.mutex);
    if (ConstraintRowRecord* record = rowRecordLocked(table, row)) {
        // All three results change under one lock, so a reader never sees a half-written set of
        // components. The break answer is not sticky: a later call with false clears it.
        record->jointLinear = linear;
        record->jointAngular = angular;
        record->jointBroken = broken ? 1u : 0u;
    }
}

} // namespace vireo::physicssdk
