#pragma once
// The low level's one-dimensional constraint rows as the body core builds them (wheels, joint limit
// planes): a row is created from a 25-word StoredRowDescriptor, named by a 32-bit handle of type
// kLowLevelTypeConstraintRow, and read and written through numbered values and vectors. The solver hands
// back what it accumulated (the row's impulse; a multi-axis joint row's six impulse components and its
// break answer) through the record operations at the end. Rows live in one process-wide table guarded by
// a mutex; released slots are reused, so a stale handle names whatever holds its slot now.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"

#include <cstdint>

namespace vireo::physicssdk {

inline constexpr uint32_t kLowLevelTypeConstraintRow = 18;
// Memory tag of a constraint row record.
inline constexpr int32_t kPhysicsTagConstraintRow = 134;

// Row kinds: the force-bounded rows and the torque-bounded rows of a joint.
inline constexpr uint32_t kConstraintRowKindLinear = 1;
inline constexpr uint32_t kConstraintRowKindAngular = 2;

// Indices of setStoredRowValue and getStoredRowValue (8 reads only).
inline constexpr uint32_t kStoredRowValuePositionError = 4;
inline constexpr uint32_t kStoredRowValueTargetVelocity = 5;
inline constexpr uint32_t kStoredRowValueMinImpulse = 6;
inline constexpr uint32_t kStoredRowValueMaxImpulse = 7;
inline constexpr uint32_t kStoredRowValueImpulse = 8;
inline constexpr uint32_t kStoredRowValueSpring = 9;
// Indices of setStoredRowVector.
inline constexpr uint32_t kStoredRowVectorPoint0 = 0;
inline constexpr uint32_t kStoredRowVectorPoint1 = 1;
inline constexpr uint32_t kStoredRowVectorAxis0 = 2;
inline constexpr uint32_t kStoredRowVectorAxis1 = 3;
// The multi-axis joint row's break query and its six impulse components.
inline constexpr uint32_t kJointRowQueryBroken = 21;
inline constexpr uint32_t kJointRowReadImpulses = 14;
inline constexpr uint32_t kJointRowImpulseBytes = 24;

struct StoredRowDescriptor {
    uint32_t kind;
    LowLevelHandle body0; // 0: the world
    LowLevelHandle body1;
    Vector3 point0; // mass frames
    Vector3 point1;
    Vector3 axis0;
    Vector3 axis1;
    float value; // position error
    float targetVelocity;
    float minImpulse;
    float maxImpulse;
    float spring;
    float damper;
    uint32_t flags0;
    uint32_t flags1;
    float dominance0;
    float dominance1;
};
static_assert(sizeof(StoredRowDescriptor) == 25 * 4);

// Zero-fills, then spring kUnlimitedValue and both dominance factors 1.
void initStoredRowDescriptor(StoredRowDescriptor& descriptor);
// The new row's handle, or 0 when the context is 0 or memory fails.
LowLevelHandle createStoredRow(LowLevelHandle context, const StoredRowDescriptor& descriptor);
// Nothing for a handle that names no row.
void releaseStoredRow(LowLevelHandle row);
// 0 for a handle that names no row.
uint32_t getConstraintRowKind(LowLevelHandle row);
void setStoredRowValue(LowLevelHandle row, uint32_t index, float value);
float getStoredRowValue(LowLevelHandle row, uint32_t index);
void setStoredRowVector(LowLevelHandle row, uint32_t index, const Vector3& value);
// The row's current descriptor words (false for a handle that names no row).
bool readConstraintRow(LowLevelHandle row, StoredRowDescriptor& out);
uint32_t queryJointRow(LowLevelHandle row, uint32_t query);
// Copies the six impulse components (linear x, y, z, angular x, y, z) for read 14 of 24 bytes.
void readJointRow(LowLevelHandle row, uint32_t read, float* out, uint32_t size);
// How many rows exist.
uint32_t getConstraintRowCount();

// The solver's write-back after a solve.
void recordConstraintRowImpulse(LowLevelHandle row, float impulse);
void recordJointRowImpulses(LowLevelHandle row, const Vector3& linear, const Vector3& angular, bool broken);

} // namespace vireo::physicssdk
