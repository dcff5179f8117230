#pragma once
// The numbered properties of a contact point, by handle: the points a contact constraint answers through
// fillLowLevelObjectHandles, in either of its pair's contact stores. A handle that resolves to no point
// reads as zero and takes no writes. A point of a patch store (a pair without per-point contacts) reads
// its point, normal frame, separation, features and normal impulse (the impulse vector's first component),
// the pair's friction, restitution and participations, and the row's default bounds; it takes no writes.
//
// Properties: floats 5 maximum impulse, 6 minimum impulse, 7 to 10 the friction coefficients (static along
// the first tangent, static along the second, dynamic along the first, dynamic along the second), 11
// restitution, 16 and 17 the two
// participation factors; vectors 2 (separation, first drift, second drift), 3 the user's own vector and 4
// the applied impulse (read only); integers 12 per-direction friction, 13 impulses wanted (read only), 14
// and 15 the feature indices of the two sides (read only); frames 0 and 1 the point's local pose on
// either body.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"

#include <cstdint>

namespace vireo::physicssdk {

inline constexpr uint32_t kPointFloatMaxImpulse = 5;
inline constexpr uint32_t kPointFloatMinImpulse = 6;
inline constexpr uint32_t kPointFloatFriction1 = 7;
inline constexpr uint32_t kPointFloatFriction1Second = 8;
inline constexpr uint32_t kPointFloatFriction2 = 9;
inline constexpr uint32_t kPointFloatFriction2Second = 10;
inline constexpr uint32_t kPointFloatRestitution = 11;
inline constexpr uint32_t kPointFloatParticipationA = 16;
inline constexpr uint32_t kPointFloatParticipationB = 17;
inline constexpr uint32_t kPointVectorSeparation = 2;
inline constexpr uint32_t kPointVectorUser = 3;
inline constexpr uint32_t kPointVectorImpulse = 4;
inline constexpr uint32_t kPointIntPerDirectionFriction = 12;
inline constexpr uint32_t kPointIntImpulsesWanted = 13;
inline constexpr uint32_t kPointIntFeatureA = 14;
inline constexpr uint32_t kPointIntFeatureB = 15;

float getLowLevelPointFloat(LowLevelHandle point, uint32_t property);
void setLowLevelPointFloat(LowLevelHandle point, uint32_t property, float value);
Vector3 getLowLevelPointVector(LowLevelHandle point, uint32_t property);
void setLowLevelPointVector(LowLevelHandle point, uint32_t property, const Vector3& value);
int32_t getLowLevelPointInt(LowLevelHandle point, uint32_t property);
void setLowLevelPointInt(LowLevelHandle point, uint32_t property, int32_t value);
RigidPose getLowLevelPointFrame(LowLevelHandle point, uint32_t side);
void setLowLevelPointFrame(LowLevelHandle point, uint32_t side, const RigidPose& frame);

} // namespace vireo::physicssdk
