#pragma once
// The five mesh colliders, for the records that embed them (the low-level contact workspace, the
// narrow-phase contexts): each finds the triangles of a collision model that its shape touches.

#include "physics-sdk/collision/AabbTreeCollider.h"
#include "physics-sdk/collision/BoxTreeCollider.h"
#include "physics-sdk/collision/CapsuleTreeCollider.h"
#include "physics-sdk/collision/PlanesTreeCollider.h"
#include "physics-sdk/collision/SphereTreeCollider.h"
