#pragma once
// The physics SDK's character controllers as the engine's character mover drives them: the controller
// manager, the capsule controller and its descriptor, and the reports of a move. The engine's physics
// includes this adapter header, never the SDK's own.

#include "physics-sdk/controller/Controller.h"
#include "physics-sdk/controller/ControllerManager.h"
