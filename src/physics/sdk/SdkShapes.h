#pragma once
// The physics SDK's shapes as the engine's colliders make them: the shape interface and its primitive,
// mesh, heightfield and wheel kinds with their descriptors, and the shared geometry the SDK root creates
// for them (triangle and convex meshes, height fields, the swept hull meshes). The engine's physics
// includes this adapter header, never the SDK's own.

#include "physics-sdk/api/HeightfieldShapeObject.h"
#include "physics-sdk/api/HullAndClothMeshes.h"
#include "physics-sdk/api/MeshShapes.h"
#include "physics-sdk/api/PhysicsShape.h"
#include "physics-sdk/api/SharedGeometry.h"
#include "physics-sdk/api/WheelShapeObject.h"
#include "physics-sdk/geometry/HeightFieldData.h"
#include "physics-sdk/geometry/ShapeTypes.h"
