#pragma once
// The physics SDK's joints as the engine's joint components make them: the common joint interface and
// descriptor (PhysicsJoint, JointDescriptor), the hinge, six-axis and distance kinds, and the shared
// value records of limits, motors, springs and drives. The engine's physics includes this adapter header,
// never the SDK's own.

#include "physics-sdk/objects/DistanceJoint.h"
#include "physics-sdk/objects/HingeJoint.h"
#include "physics-sdk/objects/JointCoreInterface.h"
#include "physics-sdk/objects/JointObject.h"
#include "physics-sdk/objects/SixAxisJoint.h"
