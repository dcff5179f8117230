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
//
// Point constraints (handle type 16, LowLevelPoints.h) answer the same properties through the same calls:
// the impulse vector 4 is what their row applied in the last solve (normal, then along the frame's second
// and third axes), int 13 takes writes (the owner's report option), 12 chooses a second value of each
// friction coefficient, and 14 and 15 read 0 (the record carries no features).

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

// What a point constraint is made from: one persistent contact between two bodies (0 for a side without a
// body), anchored by a local frame on each (in the body's mass frame, in the world without a body) whose x
// axis is the contact normal, pointing from body 1 to body 0. initLowLevelPointRecord zero-fills it and sets
// the four friction coefficients to 1.0 and the largest impulse to the largest float.
struct LowLevelPointRecord {
    LowLevelHandle bodies[2];
    RigidPose frames[2];
    Vector3 separation;    // float 2: target separation (the position error), the two tangential offsets
    float coefficients[4]; // floats 7 to 10, in their order
    float combined;        // float 11: restitution
    float minImpulse;      // float 6
    float maxImpulse;      // float 5
    uint8_t restricted;    // the tangential offsets are not followed
    uint32_t reportOption; // int 13
    float dominance[2];    // floats 16 and 17: how much the row moves body 0 and body 1
};

void initLowLevelPointRecord(LowLevelPointRecord& record);
// The new point constraint's handle, or 0 (logged) when the scene handle names no scene, a body handle names
// no body of that scene, or the scene has no room.
LowLevelHandle createLowLevelPoint(LowLevelHandle scene, const LowLevelPointRecord& record);
// Unlinks the point and gives its record back to the scene; a handle that names no point changes nothing.
void releaseLowLevelPoint(LowLevelHandle point);

float getLowLevelPointFloat(LowLevelHandle point, uint32_t property);
void setLowLevelPointFloat(LowLevelHandle point, uint32_t property, float value);
Vector3 getLowLevelPointVector(LowLevelHandle point, uint32_t property);
void setLowLevelPointVector(LowLevelHandle point, uint32_t property, const Vector3& value);
int32_t getLowLevelPointInt(LowLevelHandle point, uint32_t property);
void setLowLevelPointInt(LowLevelHandle point, uint32_t property, int32_t value);
RigidPose getLowLevelPointFrame(LowLevelHandle point, uint32_t side);
void setLowLevelPointFrame(LowLevelHandle point, uint32_t side, const RigidPose& frame);

} // namespace vireo::physicssdk
