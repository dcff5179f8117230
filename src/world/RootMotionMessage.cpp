/*
 * Defines the root-motion message by name alone, with no further arguments.
 */
#include "world/RootMotionMessage.h"

#include "world/entities/ComponentMessages.h"

namespace vireo {

MessageIdentifier kRootMotionMessage("rootMotion");

} // namespace vireo
