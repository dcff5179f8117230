#pragma once
// The report objects an application installs on a scene to hear what a step did: shapes entering,
// staying in and leaving trigger shapes (PhysicsTriggerReport), pairs of actors starting, continuing and
// ending contact with the step's contact points (PhysicsContactReport), and joints that broke (the
// scene's step notifier, SceneStepNotifier, whose first operation is jointBroken). The scene calls them
// only inside completeStep, on the thread that completes the step; the objects stay the application's.
//
// Contact stream (ContactPair::stream, 32-bit words in the machine's byte order): the shape pair count;
// per shape pair its two shape references (two words each, the pointer's low word first: the shape's
// PhysicsShape, or the scene core's own record of a shape that was removed) and a header word (pair
// flags << 16 | patch count); per patch its normal (three floats) and its point count; per point its
// position (three floats) and its separation word, then one float when the pair has
// kContactPairPointForces, then, when it has kContactPairFeatures, one feature word, or two when bit 31
// of the separation word (kContactSeparationWideFeatures) is set.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsActor;
class PhysicsShape;
class SceneStepNotifier;

// Trigger statuses; a trigger shape reports those of its flag bits 0-2 (the same values).
inline constexpr uint32_t kTriggerStatusEnter = 1;
inline constexpr uint32_t kTriggerStatusLeave = 2;
inline constexpr uint32_t kTriggerStatusStay = 4;

// Contact events, also the group pair and actor pair report flags that ask for them.
inline constexpr uint32_t kContactEventStarted = 0x2;
inline constexpr uint32_t kContactEventEnded = 0x4;
inline constexpr uint32_t kContactEventContinues = 0x8;
inline constexpr uint32_t kContactEventsAll =
    kContactEventStarted | kContactEventEnded | kContactEventContinues;

// Pair flags of a contact stream's header word (above its 16 patch-count bits).
inline constexpr uint32_t kContactPairFeatures = 0x4;
inline constexpr uint32_t kContactPairFirstRemoved = 0x8;
inline constexpr uint32_t kContactPairSecondRemoved = 0x10;
inline constexpr uint32_t kContactPairPointForces = 0x80;
inline constexpr uint32_t kContactPairFlagShift = 16;
inline constexpr uint32_t kContactPairPatchCountMask = 0xFFFFu;
inline constexpr uint32_t kContactSeparationWideFeatures = 0x80000000u;
// Words of a shape reference, of a pair's head (two references and the header), of a patch's head and of
// a point before its optional words.
inline constexpr uint32_t kContactStreamReferenceWords = 2;
inline constexpr uint32_t kContactStreamPairHeadWords = 2 * kContactStreamReferenceWords + 1;
inline constexpr uint32_t kContactStreamPatchHeadWords = 4;
inline constexpr uint32_t kContactStreamPointWords = 4;

// The reference whose two words start at words[0].
inline const void* readContactShapeReference(const uint32_t* words) {
    const uint64_t value = uint64_t(words[0]) | (uint64_t(words[1]) << 32);
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(value));
}

class PhysicsTriggerReport {
public:
    // A shape met, stays in or left the trigger shape (a status above); both are shapes of the scene.
    virtual void triggerEvent(PhysicsShape* triggerShape, PhysicsShape* otherShape, uint32_t status) = 0;
    virtual ~PhysicsTriggerReport() = default;
};

// One reported actor pair: its actors, the contact stream of its touching shape pairs (empty of pairs
// when the contact ended or its shapes rest) with the stream's word count, and two totals of the pair
// (the sums of the normal and friction forces of its last sub-step; zero when the scene kept none).
struct ContactPair {
    PhysicsActor* actors[2] = {nullptr, nullptr};
    const uint32_t* stream = nullptr;
    uint32_t streamWordCount = 0;
    Vector3 totals[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
};

class PhysicsContactReport {
public:
    // events: the pair's kContactEvent bits of the step that its report flags ask for (one or more).
    virtual void onContactPair(const ContactPair& pair, uint32_t events) = 0;
    virtual ~PhysicsContactReport() = default;
};

// The joint-break report is the scene's step notifier: jointBroken (answering true lets the scene release
// the joint), then the sleep and wake lists, which a joint-break report may ignore.
using PhysicsJointBreakReport = SceneStepNotifier;

} // namespace vireo::physicssdk
