#pragma once
// The messages the 3D physics sends to the components of an entity after a simulation step: trigger
// enter, exit and stay (the data is the other collider), collision enter, exit and stay (the data is the
// pair's contact report, read with its side), and joint break (the data is the breaking force); and the
// entity flags through which components ask for the collision messages. They live below the physics and
// the script bridge because script components ask for them too.

#include <cstdint>

namespace vireo {

struct MessageIdentifier;

// Entity message-interest bits the 3D physics reads: a component wants every collision message including
// the continuing contact; a component wants contact start and end messages.
inline constexpr uint32_t kEntityFlagReceivesContactStay = 0x1;
inline constexpr uint32_t kEntityFlagReceivesContactStartEnd = 0x2;

// The data kind of the trigger messages: the class id of Collider, the data holding the collider.
inline constexpr int32_t kMessageParameterPhysicsCollider = 56;

// Data: kMessageParameterPhysicsCollider, the other party's collider.
extern MessageIdentifier kTriggerEnterMessage;
extern MessageIdentifier kTriggerExitMessage;
extern MessageIdentifier kTriggerStayMessage;
// Data: kMessageParameterPhysicsContact, the contact report (its side names the receiver's half).
extern MessageIdentifier kCollisionEnterMessage;
extern MessageIdentifier kCollisionExitMessage;
extern MessageIdentifier kCollisionStayMessage;
// Data: kMessageParameterFloat, the force the joint broke under.
extern MessageIdentifier kJointBreakMessage;

} // namespace vireo
