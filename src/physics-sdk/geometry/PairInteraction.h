#pragma once
// The pair interaction in its least form: the two shapes and actors a pair joins, its kind and the refresh
// reasons it was marked with since its last refresh. Actors and shapes mark their pairs when a setting
// that filtering or contact generation reads changes; the pair manager refreshes them.

#include <cstdint>

namespace vireo::physicssdk {

class ActorCore;
class ShapeCore;

inline constexpr uint32_t kPairKindPointContact = 0;
inline constexpr uint32_t kPairKindContactConstraint = 1;
inline constexpr uint32_t kPairKindLinked = 2;
inline constexpr uint32_t kPairKindInterfaceOnly = 3;
inline constexpr uint32_t kPairKindJoint = 4;

// Refresh reasons.
inline constexpr uint32_t kRefreshShapeFilter = 1;  // group, group mask or invalidated shapes
inline constexpr uint32_t kRefreshGroupMask = 2;    // the actor's group mask word
inline constexpr uint32_t kRefreshPairSetting = 2;  // a body's pair setting
inline constexpr uint32_t kRefreshMaterial = 4;     // the shape's material
inline constexpr uint32_t kRefreshActorFilter = 19; // the actor's flags or collision group
inline constexpr uint32_t kRefreshShapeFlags = 35;  // the shape's flag word
inline constexpr uint32_t kRefreshDominance = 64;   // the actor's dominance group
inline constexpr uint32_t kRefreshSkinWidth = 128;  // the shape's skin width
inline constexpr uint32_t kRefreshKinematic = 11;   // a body switched between kinematic and dynamic

struct PairInteraction {
    ShapeCore* shapes[2] = {nullptr, nullptr};
    ActorCore* actors[2] = {nullptr, nullptr};
    uint32_t kind = kPairKindContactConstraint;
    uint32_t refreshReasons = 0;
    uint32_t markCount = 0;

    void markRefresh(uint32_t reason) {
        refreshReasons |= reason;
        ++markCount;
    }
    bool involvesActor(const ActorCore* actor) const { return actors[0] == actor || actors[1] == actor; }
    bool involvesShape(const ShapeCore* shape) const { return shapes[0] == shape || shapes[1] == shape; }
};

using PairFilter = bool (*)(const PairInteraction& pair);

// The standard contact-pair filter: every kind but joint pairs.
inline bool isContactPair(const PairInteraction& pair) {
    return pair.kind != kPairKindJoint;
}
inline bool isAnyPair(const PairInteraction&) {
    return true;
}
inline bool isJointPair(const PairInteraction& pair) {
    return pair.kind == kPairKindJoint;
}

} // namespace vireo::physicssdk
