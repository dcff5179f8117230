/*
 * Defines the message identifiers the header declares, so that senders and receivers share one
 * object for each message. Every one combines the default flags with the script-visible flag and
 * names the kind of data it carries.
 */
#include "world/PhysicsMessages.h"

#include "world/entities/ComponentMessages.h"

namespace vireo {

MessageIdentifier kTriggerEnterMessage("triggerEntered", kMessageDefaultFlags | kMessageScriptVisible,
                                       kMessageParameterPhysicsCollider);
MessageIdentifier kTriggerExitMessage("triggerExited", kMessageDefaultFlags | kMessageScriptVisible,
                                      kMessageParameterPhysicsCollider);
MessageIdentifier kTriggerStayMessage("triggerStaying", kMessageDefaultFlags | kMessageScriptVisible,
                                      kMessageParameterPhysicsCollider);
// Enter, exit and stay share the contact kind, so a receiver reads the same report in all three
// phases.
MessageIdentifier kCollisionEnterMessage("collisionEntered", kMessageDefaultFlags | kMessageScriptVisible,
                                         kMessageParameterPhysicsContact);
MessageIdentifier kCollisionExitMessage("collisionExited", kMessageDefaultFlags | kMessageScriptVisible,
                                        kMessageParameterPhysicsContact);
MessageIdentifier kCollisionStayMessage("collisionStaying", kMessageDefaultFlags | kMessageScriptVisible,
                                        kMessageParameterPhysicsContact);
// The one message here whose data is a plain number.
MessageIdentifier kJointBreakMessage("jointBroken", kMessageDefaultFlags | kMessageScriptVisible,
                                     kMessageParameterFloat);

} // namespace vireo
