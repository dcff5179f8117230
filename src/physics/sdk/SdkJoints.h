#pragma once
// The physics SDK's joints as the engine's joint components make them: the common joint interface and
// descriptor (PhysicsJoint, JointDescriptor), the hinge, six-axis and distance kinds, and the shared
// value records of limits, motors, springs and drives. The engine's physics includes this adapter header,
// never the SDK's own.

#include "physics-sdk/public/JointRecords.h"
#include "physics-sdk/public/PhysicsDistanceJoint.h"
#include "physics-sdk/public/PhysicsHingeJoint.h"
#include "physics-sdk/public/PhysicsJoint.h"
#include "physics-sdk/public/PhysicsSixAxisJoint.h"
