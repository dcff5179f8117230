#pragma once
// The animator's messages to the components of its entity. A component that handles one of them says so
// through its entity flags, and the animator sends it only to entities whose combined flags carry the bit:
// the animator-move message (no data) hands the frame's root motion to a script instead of moving the
// transform; the animator-IK message (the layer index as its int) comes once per layer that runs an IK
// pass, between the evaluation's job groups, for the handler to set IK goals and the look-at target.

#include <cstdint>

namespace vireo {

struct MessageIdentifier;

inline constexpr uint32_t kEntityFlagHandlesAnimatorMove = 0x40;
inline constexpr uint32_t kEntityFlagHandlesAnimatorIk = 0x80;

extern MessageIdentifier kAnimatorMoveMessage;
extern MessageIdentifier kAnimatorIkMessage;

} // namespace vireo
