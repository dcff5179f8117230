#pragma once
// Ready-made entities for scripts: a sphere, capsule, cylinder, cube, plane or quad, each an entity with a
// mesh link to the built-in mesh of its shape, a collider of the shape's class and an unskinned renderer
// drawing the mesh with the default material.
//
// The collider classes belong to the 3D physics, which is not built yet: while a type's collider class is
// not registered, its entity is made without the collider (its transform, mesh link and renderer only) and
// the collider's set-up is left out with it.

#include <cstdint>

namespace vireo {

class Component;
class Entity;

enum PrimitiveObjectType : int32_t {
    kPrimitiveObjectSphere = 0,
    kPrimitiveObjectCapsule = 1,
    kPrimitiveObjectCylinder = 2,
    kPrimitiveObjectCube = 3,
    kPrimitiveObjectPlane = 4,
    kPrimitiveObjectQuad = 5,
};

inline constexpr int32_t kPrimitiveObjectTypeCount = 6;

// The capsule colliders' one fixed parameter: the height of the capsule and cylinder meshes.
inline constexpr float kPrimitiveCapsuleHeight = 2.0f;

// What a primitive type is made of: the entity's name, the collider's class name and id, and the name of
// its mesh in the built-in resource table.
struct PrimitiveObjectDescription {
    const char* entityName;
    const char* colliderClassName;
    int32_t colliderClassId;
    const char* meshName;
};

// The description of a type; null outside 0 to 5.
const PrimitiveObjectDescription* describePrimitiveObject(int32_t type);

// A new active entity of the type (its transform, mesh link, collider and renderer, in that order); null,
// creating nothing, for a type outside 0 to 5. A mesh missing from the built-in resources leaves the link
// with a null reference, a missing default material the renderer's slot.
Entity* createPrimitive(int32_t type);

// How the physics sets the capsule colliders' fixed parameter; installed by the physics when it registers
// its colliders (none: the parameter keeps the collider's default).
using PrimitiveCapsuleSetup = void (*)(Component* collider, float height);
void setPrimitiveCapsuleSetup(PrimitiveCapsuleSetup setup);

} // namespace vireo
