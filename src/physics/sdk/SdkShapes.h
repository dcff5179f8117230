#pragma once
// The physics SDK's shapes as the engine's colliders make them: the shape interface and its primitive,
// mesh, heightfield and wheel kinds with their descriptors, and the shared geometry the SDK root creates
// for them (triangle and convex meshes, height fields, the swept hull meshes). The engine's physics
// includes this adapter header, never the SDK's own.

#include "physics-sdk/objects/HeightfieldShapeObject.h"
#include "physics-sdk/objects/HullAndClothMeshes.h"
#include "physics-sdk/objects/MeshShapes.h"
#include "physics-sdk/objects/SharedGeometry.h"
#include "physics-sdk/objects/WheelShapeObject.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/scenecore/HeightFieldData.h"
#include "physics-sdk/scenecore/ShapeTypes.h"
