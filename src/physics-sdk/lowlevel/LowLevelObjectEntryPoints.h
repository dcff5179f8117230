#pragma once
// The entry points through which the body core drives a pair's low-level contact constraint and the scene's
// task groups, by handle. A contact constraint is the scene's pair record of two collision objects (type-5
// handles: a shape placed on a body); every other ordinary object goes through the same resolution and
// answers as an object that offers nothing. Type-8 handles name a second kind of object that offers only
// release, activation and deactivation; this layer makes none, so those find nothing, and the operations it
// does not offer log one level-4 line naming the operation and answer 0.
//
// Failure: a scene-level call with a handle that names no scene logs at level 1 and answers 0; an object
// handle that names no live object changes nothing and answers 0.

#include "physics-sdk/lowlevel/LowLevelHandle.h"

#include <cstdint>

namespace vireo::physicssdk {

// Handles of this type name the second kind of object (release, activation and deactivation only).
inline constexpr uint32_t kLowLevelTypeSecondKind = 8;
// The constraint kind the creation accepts.
inline constexpr int32_t kLowLevelConstraintKindContact = 1;
// The defaults of a constraint's offset (its contact distance) and scaled offset.
inline constexpr float kDefaultConstraintOffset = 0.01f;
inline constexpr float kDefaultScaledOffset = 0.0f;

// Parameter ids of setLowLevelObjectParameter and what each sets on a contact constraint.
inline constexpr uint32_t kConstraintParameterFirstMaterial = 8;     // static friction
inline constexpr uint32_t kConstraintParameterSecondMaterial = 9;    // dynamic friction
inline constexpr uint32_t kConstraintParameterCombined = 10;         // restitution
inline constexpr uint32_t kConstraintParameterOffset = 11;           // contact distance
inline constexpr uint32_t kConstraintParameterForceThreshold = 12;   // contact force threshold
inline constexpr uint32_t kConstraintParameterFirstBodyWeight = 15;  // body weight of the first side
inline constexpr uint32_t kConstraintParameterSecondBodyWeight = 16; // body weight of the second side

// What a contact constraint is made from; initLowLevelConstraintDesc writes the defaults. The layer checks
// only the kind and the two handles. The owner names the pair interaction that owns the constraint by a
// 32-bit value (this build's pointers do not fit the pair's word); the touch lists answer it. The count and
// the scaled offset are the pair interaction's own; the pair does not read them.
struct LowLevelConstraintDesc {
    int32_t kind = 0;
    uint32_t owner = 0;
    LowLevelHandle body0 = 0;
    LowLevelHandle body1 = 0;
    uint32_t firstMaterialValue = 0;  // float bits: static friction
    uint32_t secondMaterialValue = 0; // float bits: dynamic friction
    uint32_t combinedValue = 0;       // float bits: restitution
    int32_t count = 0;
    // 0: contact impulses wanted; 1 (point forces) and 2 (points changed before the solve): per-point
    // contacts.
    uint32_t optionWords[3] = {0, 0, 0};
    float offset = kDefaultConstraintOffset;
    float scaledOffset = kDefaultScaledOffset;
    uint32_t optionWord = 0; // the pair's first switch
    float groupValues[2] = {1.0f, 1.0f};
};

void initLowLevelConstraintDesc(LowLevelConstraintDesc* desc);

// The new constraint's handle, or 0: for a kind other than 1, a scene handle that names no scene, a body
// handle not of type 5 (or the two of different types), a body the scene does not accept, or a pair the
// scene cannot make. The new constraint is inactive.
LowLevelHandle createLowLevelConstraint(LowLevelHandle scene, const LowLevelConstraintDesc& desc);
void releaseLowLevelObject(LowLevelHandle object);
void activateLowLevelObject(LowLevelHandle object);
// The object's answer: 1 when a constraint was deactivated.
uint32_t deactivateLowLevelObject(LowLevelHandle object);
// A contact constraint's number of contact points.
uint32_t getLowLevelObjectData(LowLevelHandle object);
// One contact-point handle per point into the buffer, as many as getLowLevelObjectData answered.
void fillLowLevelObjectHandles(LowLevelHandle object, LowLevelHandle* buffer);
// A contact constraint takes no attached records: it logs at level 4 and answers 0, as type 8 does.
uint32_t attachToLowLevelObject(LowLevelHandle object, void* record);
void detachFromLowLevelObject(LowLevelHandle object, void* record);
// Ids 8, 9, 10, 11, 12, 15 and 16 (above); any other id is ignored.
void setLowLevelObjectParameter(LowLevelHandle object, uint32_t id, float value);

// The first timed task group of a step: the pair update. Its task handle.
LowLevelHandle startLowLevelTaskGroup(LowLevelHandle scene, float timeStep);
// The broad-phase group (no time step) and the last timed group (the dynamics). Their task handles.
LowLevelHandle startLowLevelUntimedGroup(LowLevelHandle scene);
LowLevelHandle startLowLevelFinalGroup(LowLevelHandle scene, float timeStep);
// Waits for the group and answers its state; 2 means success, 0 for a handle that names no group.
uint32_t waitLowLevelTasks(LowLevelHandle group);
void releaseLowLevelTasks(LowLevelHandle group);
// The pairs that started and stopped touching in the last pair update: the counts, and two entries each
// (the constraint's handle, its owner) in the two arrays. 1, or 0 for a handle that names no scene.
uint32_t getLowLevelTouchCounts(LowLevelHandle scene, uint32_t* started, uint32_t* stopped);
uint32_t getLowLevelTouchLists(LowLevelHandle scene, LowLevelHandle* started, LowLevelHandle* stopped);
// The constraints the last dynamics step broke: the six-axis joints whose lock or limit row reached the
// joint's break force or torque in that step (a joint is listed in the step that breaks it alone). The
// count (0 for a handle that names no scene), and the joint's two body handles each (0 for the world) in
// the array, which holds the count; 1, or 0 for a handle that names no scene.
uint32_t getLowLevelBrokenCount(LowLevelHandle scene);
uint32_t getLowLevelBrokenList(LowLevelHandle scene, LowLevelHandle* pairs);

} // namespace vireo::physicssdk
