#pragma once
// The low-level calls the body and shape records make, by numbered property, and the table they go
// through. The layer's own table routes each property onto the low-level layer's handle entry points; a
// test may install a table of its own that records the calls instead.
//
// Properties (payload): 0 inverse mass then inverse inertia (16 bytes); 1 mass pose (by value); 2
// velocities, linear then angular (24); 3 external acceleration, linear then angular (24); 4 damping,
// linear then angular (8); 5 velocity limits, linear then angular (8); 6 awake and 7 asleep (0 or 1); 8
// solver iteration count; 9 swept collision active (0 or 1); 10 mass pose and velocities, read back (52);
// 11 the pair setting (float). A shape's pose is its item 4.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/CollisionObject.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"

#include <cstdint>

namespace vireo::physicssdk {

inline constexpr uint32_t kLowLevelBodyMass = 0;
inline constexpr uint32_t kLowLevelBodyMassPose = 1;
inline constexpr uint32_t kLowLevelBodyVelocities = 2;
inline constexpr uint32_t kLowLevelBodyAcceleration = 3;
inline constexpr uint32_t kLowLevelBodyDamping = 4;
inline constexpr uint32_t kLowLevelBodyVelocityLimits = 5;
inline constexpr uint32_t kLowLevelBodyAwake = 6;
inline constexpr uint32_t kLowLevelBodyAsleep = 7;
inline constexpr uint32_t kLowLevelBodyIterations = 8;
inline constexpr uint32_t kLowLevelBodySweptCollision = 9;
inline constexpr uint32_t kLowLevelBodyPoseAndVelocities = 10;
inline constexpr uint32_t kLowLevelBodyPairSetting = 11;
inline constexpr uint32_t kLowLevelShapeItemPose = 4;

// The body kind word of a creation record, and the kind of a shape's low-level record.
inline constexpr uint32_t kLowLevelBodyKindRigid = 3;
inline constexpr uint32_t kLowLevelShapeRecordKind = 10;

// The creation records are the low-level layer's descriptors.
using LowLevelBodyRecord = LowLevelBodyDescriptor;
using LowLevelShapeRecord = CollisionObjectDescriptor;

struct LowLevelBodyCalls {
    LowLevelHandle (*createBody)(LowLevelHandle context, const LowLevelBodyRecord& record);
    void (*destroyBody)(LowLevelHandle body);
    void (*setInt)(LowLevelHandle body, uint32_t property, int32_t value);
    void (*setBytes)(LowLevelHandle body, uint32_t property, const void* buffer, uint32_t size);
    void (*getBytes)(LowLevelHandle body, uint32_t property, void* buffer, uint32_t size);
    void (*setFloat)(LowLevelHandle body, uint32_t property, float value);
    void (*setPose)(LowLevelHandle body, uint32_t property, RigidPose pose);
    void (*setShapeItem)(LowLevelHandle shape, uint32_t item, RigidPose pose);
};

// Installs a table (null: the low-level layer's again).
void setLowLevelBodyCalls(const LowLevelBodyCalls* calls);
const LowLevelBodyCalls& getLowLevelBodyCalls();

// Zeroes the record and sets the layer's defaults (no speed limits, no force reports, unit orientation
// word, four solver iterations).
void initLowLevelBodyRecord(LowLevelBodyRecord& record);
// The new body's handle, or 0 when the context refuses it.
LowLevelHandle createLowLevelBody(LowLevelHandle context, const LowLevelBodyRecord& record);
void destroyLowLevelBody(LowLevelHandle body);
void setLowLevelBodyInt(LowLevelHandle body, uint32_t property, int32_t value);
void setLowLevelBodyBytes(LowLevelHandle body, uint32_t property, const void* buffer, uint32_t size);
void getLowLevelBodyBytes(LowLevelHandle body, uint32_t property, void* buffer, uint32_t size);
void setLowLevelBodyFloat(LowLevelHandle body, uint32_t property, float value);
void setLowLevelBodyPose(LowLevelHandle body, uint32_t property, RigidPose pose);
// Zeroes a shape's low-level record (identity pose).
void initLowLevelShapeRecord(LowLevelShapeRecord& record);
void setLowLevelShapeItem(LowLevelHandle shape, uint32_t item, RigidPose pose);

} // namespace vireo::physicssdk
