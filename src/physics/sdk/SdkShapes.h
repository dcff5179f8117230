#pragma once
// The physics SDK's shapes as the engine's colliders make them: the shape interface and its primitive,
// mesh, heightfield and wheel kinds with their descriptors, and the shared geometry the SDK root creates
// for them (triangle and convex meshes, height fields, the swept hull meshes). The engine's physics
// includes this adapter header, never the SDK's own.

#include "physics-sdk/public/PhysicsHeightfieldShape.h"
#include "physics-sdk/public/PhysicsMeshShapes.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/public/PhysicsSharedGeometry.h"
#include "physics-sdk/public/PhysicsWheelShape.h"
#include "physics-sdk/scenecore/HeightFieldDescriptor.h"
#include "physics-sdk/scenecore/ShapeTypes.h"
