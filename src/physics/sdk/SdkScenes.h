#pragma once
// The physics SDK's scenes as the engine's physics reaches them: the scene and actor interfaces
// (PhysicsScene, PhysicsActor), the descriptors the engine fills to make a scene, an actor or a body, the
// surface materials, and the sweep and raycast queries with their records. The engine's physics includes
// this adapter header, never the SDK's own; it names the SDK's types with their namespace, physicssdk.

#include "physics-sdk/objects/MaterialObject.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/SceneDescriptor.h"
#include "physics-sdk/public/SceneInterfaces.h"
#include "physics/sdk/SdkHits.h"
