#pragma once
// The geometry side's view of the low level's single-axis constraint row: a 25-word creation descriptor
// with named word positions, and creation, release and per-value access by the row's handle. The wheels
// and the joint core build their one-dimensional rows through these. At the end, the joint core's reads of
// a multi-axis joint row, the low level's six-axis joint: its break answer and its impulses.
//
// Descriptor words: 0 kind, 1 and 2 the two bodies' low-level handles (0 = the world), 3-5 point on body 0,
// 6-8 point on body 1 (mass frames), 9-11 axis in body 0's frame, 12-14 axis in body 1's frame, 15 value
// (position error), 16 target velocity, 17 minimum impulse, 18 maximum impulse, 19 spring, 20 damper, 21
// and 22 flag words, 23 and 24 the dominance factors of body 0 and body 1.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"

#include <cstdint>

namespace vireo::physicssdk {

inline constexpr uint32_t kConstraintRowDescriptorWords = 25;

// Row kinds (descriptor word 0, the single-axis record's mode): a linear row, whose impulse the joint core
// compares with its force threshold, and an angular row, compared with its torque threshold.
inline constexpr uint32_t kConstraintRowKindLinear = 1;
inline constexpr uint32_t kConstraintRowKindAngular = 2;

// Value indices of setConstraintRowValue and getConstraintRowValue.
inline constexpr uint32_t kRowValuePositionError = 4;
inline constexpr uint32_t kRowValueTargetVelocity = 5;
inline constexpr uint32_t kRowValueMinImpulse = 6;
inline constexpr uint32_t kRowValueMaxImpulse = 7;
inline constexpr uint32_t kRowValueImpulse = 8; // read only: the impulse of the last solve
inline constexpr uint32_t kRowValueSpring = 9;
inline constexpr uint32_t kRowValueDamper = 10;
// Vector slots of setConstraintRowVector.
inline constexpr uint32_t kRowVectorPoint0 = 0;
inline constexpr uint32_t kRowVectorPoint1 = 1;
inline constexpr uint32_t kRowVectorAxis0 = 2;
inline constexpr uint32_t kRowVectorAxis1 = 3;

struct ConstraintRowDescriptor {
    uint32_t words[kConstraintRowDescriptorWords];

    void setKind(uint32_t kind) { words[0] = kind; }
    void setBodies(LowLevelHandle body0, LowLevelHandle body1) {
        words[1] = body0;
        words[2] = body1;
    }
    void setVector(uint32_t firstWord, const Vector3& value);
    void setFloat(uint32_t word, float value);
    float getFloat(uint32_t word) const;
    void setPoints(const Vector3& point0, const Vector3& point1) {
        setVector(3, point0);
        setVector(6, point1);
    }
    void setAxes(const Vector3& axis0, const Vector3& axis1) {
        setVector(9, axis0);
        setVector(12, axis1);
    }
    void setValue(float value) { setFloat(15, value); }
    void setTargetVelocity(float value) { setFloat(16, value); }
    void setImpulseBounds(float minimum, float maximum) {
        setFloat(17, minimum);
        setFloat(18, maximum);
    }
    void setSpring(float spring, float damper) {
        setFloat(19, spring);
        setFloat(20, damper);
    }
    void setFlags(uint32_t first, uint32_t second) {
        words[21] = first;
        words[22] = second;
    }
    void setDominance(float factor0, float factor1) {
        setFloat(23, factor0);
        setFloat(24, factor1);
    }
};

// Zero-fills the descriptor, then the spring (word 19) becomes kUnlimitedValue and both dominance factors
// 1.0.
void initConstraintRowDescriptor(ConstraintRowDescriptor& descriptor);
// The row's handle, or 0 when the context refuses it.
LowLevelHandle createConstraintRow(LowLevelHandle context, const ConstraintRowDescriptor& descriptor);
void releaseConstraintRow(LowLevelHandle row);
void setConstraintRowValue(LowLevelHandle row, uint32_t index, float value);
float getConstraintRowValue(LowLevelHandle row, uint32_t index);
void setConstraintRowVector(LowLevelHandle row, uint32_t index, const Vector3& value);
// The row's kind, or 0 for a handle that names no row.
uint32_t getConstraintRowKind(LowLevelHandle row);

// Query 21 of a multi-axis joint row: non-zero once a lock or limit row of the joint reached the joint's
// break force or torque. Read 14 of 24 bytes: the six impulse components of the last solve (linear x, y,
// z, angular x, y, z).
inline constexpr uint32_t kJointRowQueryBroken = 21;
inline constexpr uint32_t kJointRowReadImpulses = 14;
inline constexpr uint32_t kJointRowImpulseBytes = 24;
// 0 for a handle that names no multi-axis row or another query.
uint32_t queryJointRow(LowLevelHandle row, uint32_t query);
// Copies up to size bytes of the read's values; zeros for a handle that names no multi-axis row, nothing
// for another read.
void readJointRow(LowLevelHandle row, uint32_t read, float* out, uint32_t size);

} // namespace vireo::physicssdk
