#pragma once
// Two collision objects the broad phase found close: the contact function chosen for their geometry kinds,
// the contact manager that keeps their contacts between steps, flags and the stamps that let the pair update
// skip pairs whose objects did not change. Pair records are type-7 records of the scene's pair pool.

#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/lowlevel/LowLevelList.h"

#include <cstdint>

namespace vireo {

class CollisionObject;
class ContactManifold;
class LowLevelScene;
class ShapeRecord;
struct ShapePose;

// What a contact function is given besides the two geometries and poses.
struct NarrowPhaseContext {
    void* resultArea;      // the thread's scratch for the function
    float contactDistance; // points up to this far apart count as contacts
};

// Writes the contacts of two geometries at their poses into the manifold (ContactManifold::addContactPoint);
// returns non-zero when they touch.
using NarrowPhaseFunction = uint8_t (*)(const ShapeRecord& a, const ShapeRecord& b, const ShapePose& poseA,
                                        const ShapePose& poseB, ContactManifold& manifold,
                                        const NarrowPhaseContext& context);

// Flag bits of a pair.
inline constexpr uint32_t kPairFlagSwitch0 = 1u << 0;
inline constexpr uint32_t kPairFlagFeedback = 1u << 1; // contact impulse feedback requested
inline constexpr uint32_t kPairFlagSwitch2 = 1u << 2;
inline constexpr uint32_t kPairFlagCompactManager = 1u << 3; // set exactly when bit 2 is clear
inline constexpr uint32_t kPairFlagTouching = 1u << 4;
inline constexpr uint32_t kPairFlagWasTouching = 1u << 5;
inline constexpr uint32_t kPairFlagActive = 1u << 6;
inline constexpr uint32_t kPairFlagSwapped = 1u << 7;  // objects swapped so A has the lower kind
inline constexpr uint32_t kPairFlagExcluded = 1u << 8; // takes no part in islands or rows
inline constexpr uint32_t kPairFlagFeedbackValid = 1u << 9;

class PairRecord {
public:
    PairRecord(LowLevelScene* owner, uint32_t poolIndex) : scene(owner), index(poolIndex), link(this) {}
    virtual ~PairRecord() = default;
    PairRecord(const PairRecord&) = delete;
    PairRecord& operator=(const PairRecord&) = delete;

    uint32_t poolIndex() const { return index; }
    LowLevelHandle handle() const;

    // The pair's parameters: parameter 1 static friction, 2 dynamic friction, 3 restitution, 4 contact
    // distance, 5 the contact force threshold.
    float staticFriction() const { return params[0]; }
    float dynamicFriction() const { return params[1]; }
    float restitution() const { return params[2]; }
    float contactDistance() const { return params[3]; }

    LowLevelScene* scene;
    uint32_t index;
    CollisionObject* objectA = nullptr;
    CollisionObject* objectB = nullptr;
    uint32_t lastChangeStamp = 0;
    uint32_t lastDynamicsStamp = 0;
    float params[5] = {};
    LowLevelListNode link; // in the owning body's pair list
    NarrowPhaseFunction narrowPhase = nullptr;
    ContactManifold* contactManager = nullptr;
    float scaleA = 1.0f; // body weight of object A's body in the rows
    float scaleB = 1.0f; // body weight of object B's body
    uint32_t flags = kPairFlagCompactManager;
    uint32_t contactCache[3] = {0, 0xFFFFFFFFu, 0};
    uint32_t userValue = 0;
};

} // namespace vireo
