/*
 * One definition of each message for the program; the IK one declares an int parameter.
 */
#include "world/AnimatorMessages.h"

#include "world/entities/ComponentMessages.h"

namespace vireo {

MessageIdentifier kAnimatorMoveMessage("animatorMove");
MessageIdentifier kAnimatorIkMessage("animatorIk", kMessageDefaultFlags, kMessageParameterInt);

} // namespace vireo
