#pragma once
// The body-velocity message: after each simulation step the 3D physics integration hands the velocity of
// an entity's body to the entity's components, when one of them asks for it through the entity flag below
// (a navigation obstacle that follows a physical body, for instance).

#include <cstdint>

namespace vireo {

struct MessageIdentifier;

// The entity-flag bit of components that receive kBodyVelocityMessage.
inline constexpr uint32_t kEntityFlagReceivesBodyVelocity = 0x20;
// The message's parameter kind: a Vector3 value.
inline constexpr int32_t kMessageParameterVector3 = 100005;

// Data: kMessageParameterVector3; the value holds a pointer to the body's Vector3 velocity.
extern MessageIdentifier kBodyVelocityMessage;

} // namespace vireo
