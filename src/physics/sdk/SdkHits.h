#pragma once
// The records the physics SDK's raycasts and sweeps fill (physicssdk::Ray, RaycastHit, SweepHit), which
// the engine's hit record (PhysicsHit.h) is made from.

#include "physics-sdk/scenecore/ShapeSweep.h"
#include "physics-sdk/simulation/RaycastHit.h"
