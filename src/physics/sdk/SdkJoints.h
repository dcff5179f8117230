#pragma once
// The physics SDK's joints as the engine's joint components make them: the common joint interface and
// descriptor (PhysicsJoint, JointDescriptor), the hinge, six-axis and distance kinds, and the shared
// value records of limits, motors, springs and drives. The engine's physics includes this adapter header,
// never the SDK's own.

#include "physics-sdk/api/DistanceJoint.h"
#include "physics-sdk/api/HingeJoint.h"
#include "physics-sdk/api/JointCoreInterface.h"
#include "physics-sdk/api/JointObject.h"
#include "physics-sdk/api/SixAxisJoint.h"
