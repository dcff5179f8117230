/*
 * Defines the message with a Vector3 parameter kind, passed by pointer.
 */
#include "world/BodyVelocityMessage.h"

#include "world/entities/ComponentMessages.h"

namespace vireo {

MessageIdentifier kBodyVelocityMessage("bodyVelocity", kMessageDefaultFlags, kMessageParameterVector3);

} // namespace vireo
