#pragma once
// A wheel touches the world only through its suspension ray: for a wheel paired with a plane, sphere, box,
// capsule, convex, triangle mesh or heightfield, the generator casts the ray from the wheel's segment start
// along the segment, as far as its length, against the other shape's own raycast and turns the hit into
// one contact of separation 0. The contact goes to the pair's point-contact interaction, which hands wheel
// points to the wheel handling; without one it goes to the wheel directly. Two wheels never collide.
//
// What each kind is asked for and gives as the normal: a plane nothing (its own normal), spheres, boxes
// and capsules the smooth normal, convexes the face normal, and meshes and heightfields the material, the
// face index and the smooth normal when the surface smooths its normals (else the face normal); a surface's
// contact takes the hit triangle's material and face index.

#include "physics-sdk/scenecore/ShapePairDispatch.h"

#include <cstdint>

namespace vireo::physicssdk {

// The hint flags of a surface raycast (kSurfaceSmoothNormals, TriangleMeshShape.h, in the surface's flags)
// with and without smooth normals.
inline constexpr uint32_t kWheelSurfaceSmoothHints = 0x8C;
inline constexpr uint32_t kWheelSurfaceFaceHints = 0xC8;

// The collide-table form: (first shape, second shape, the pair's PointContactPair or null, context).
void generateWheelPlaneContact(ShapeCore* first, ShapeCore* second, void* interaction, void* context);
void generateWheelPrimitiveContact(ShapeCore* first, ShapeCore* second, void* interaction, void* context);
void generateWheelCapsuleContact(ShapeCore* first, ShapeCore* second, void* interaction, void* context);
void generateWheelConvexContact(ShapeCore* first, ShapeCore* second, void* interaction, void* context);
void generateWheelSurfaceContact(ShapeCore* first, ShapeCore* second, void* interaction, void* context);

// Fills the dispatch's wheel entries (and the wheel's single-kind entry for special meshes).
void fillWheelContactRoutines(ShapePairDispatch& dispatch);

} // namespace vireo::physicssdk
