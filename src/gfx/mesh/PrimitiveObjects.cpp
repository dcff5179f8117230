/*
 * Makes an entity for a primitive type from one row of a table that the type number indexes.
 * createPrimitive fetches the row, checks whether its collider class is registered, creates the
 * entity with the matching component list and then fills those components in. The mesh link is
 * filled before the collider is set up, because some colliders take their size from the linked
 * mesh. The one piece of changeable state is the capsule callback, which is read each time a
 * capsule or cylinder is made.
 */
#include "gfx/mesh/PrimitiveObjects.h"

#include "core/objects/ClassRegistry.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/shaders/Material.h"
#include "render/Renderer.h"
#include "resources/BuiltinResources.h"
#include "world/components/ComponentAddition.h"
#include "world/components/EntityQueries.h"
#include "world/entities/Entity.h"

namespace vireo {

namespace {

// The collider class ids of the shapes.
constexpr int32_t kSphereColliderClassId = 135;
constexpr int32_t kCapsuleColliderClassId = 136;
constexpr int32_t kBoxColliderClassId = 65;
constexpr int32_t kMeshColliderClassId = 64;

// The rows must stay in the order of PrimitiveObjectType, since describePrimitiveObject uses the
// type as the index: type 2 picks the third row, a cylinder mesh with a capsule collider.
const PrimitiveObjectDescription kPrimitiveObjectTypes[kPrimitiveObjectTypeCount] = {
    {"Sphere", "SphereCollider", kSphereColliderClassId, "meshes/sphere"},
    {"Capsule", "CapsuleCollider", kCapsuleColliderClassId, "meshes/capsule"},
    {"Cylinder", "CapsuleCollider", kCapsuleColliderClassId, "meshes/cylinder"},
    {"Cube", "BoxCollider", kBoxColliderClassId, "meshes/cube"},
    {"Plane", "MeshCollider", kMeshColliderClassId, "meshes/plane"},
    {"Quad", "MeshCollider", kMeshColliderClassId, "meshes/quad"},
};

// While this is null, capsule colliders are left untouched. Installing a callback affects later
// createPrimitive calls only.
PrimitiveCapsuleSetup g_primitiveCapsuleSetup = nullptr;

bool primitiveColliderRegistered(const PrimitiveObjectDescription& description) {
    return findClassRecord(description.colliderClassId) != nullptr;
}

// The cast relies on the search being made by the mesh class id. Without an index the result is
// null, which createPrimitive passes on to the link.
Mesh* primitiveBuiltinMesh(const PrimitiveObjectDescription& description) {
    BuiltinResourceIndex* index = getBuiltinResourceIndex();
    return index != nullptr ? static_cast<Mesh*>(index->find(Mesh::kClassId, description.meshName)) : nullptr;
}

// The capsule types set the fixed parameter; the others fit their collider to the mesh just linked.
void primitiveSetUpCollider(int32_t type, Component* collider) {
    if (collider == nullptr) {
        return;
    }
    // A sphere's collider stays as creation left it. The default branch serves cube, plane and
    // quad, as createPrimitive has already turned away types outside the table.
    switch (type) {
    case kPrimitiveObjectSphere:
        break;
    case kPrimitiveObjectCapsule:
    case kPrimitiveObjectCylinder:
        if (g_primitiveCapsuleSetup != nullptr) {
            g_primitiveCapsuleSetup(collider, kPrimitiveCapsuleHeight);
        }
        break;
    default:
        finishNewObject(collider);
        break;
    }
}

void primitiveGiveDefaultMaterial(Entity* entity) {
    auto* renderer = static_cast<Renderer*>(entity->findComponentDerivedFrom(Renderer::kClassId));
    if (renderer == nullptr) {
        return;
    }
    // The slot count is raised only from 0 to 1, because slot 0 must exist before it is assigned
    // below.
    if (renderer->getMaterialCount() == 0) {
        renderer->setMaterialCount(1);
    }
    Material* material = getDefaultMaterial();
    renderer->setMaterialAt(ObjectReference{material != nullptr ? material->getInstanceId() : 0}, 0);
}

} // namespace

const PrimitiveObjectDescription* describePrimitiveObject(int32_t type) {
    return type >= 0 && type < kPrimitiveObjectTypeCount ? &kPrimitiveObjectTypes[type] : nullptr;
}

Entity* createPrimitive(int32_t type) {
    const PrimitiveObjectDescription* description = describePrimitiveObject(type);
    if (description == nullptr) {
        return nullptr;
    }
    // Asked once before creation and used again below, so the collider is looked up only on an
    // entity that was created with one.
    const bool withCollider = primitiveColliderRegistered(*description);
    Entity* entity = withCollider ? createEntityWithComponents(description->entityName, MeshLink::kClassName,
                                                               description->colliderClassName,
                                                               UnskinnedRenderer::kClassName, nullptr)
                                  : createEntityWithComponents(description->entityName, MeshLink::kClassName,
                                                               UnskinnedRenderer::kClassName, nullptr);
    if (entity == nullptr) {
        return nullptr;
    }
    if (auto* link = static_cast<MeshLink*>(entity->findComponentByClassId(MeshLink::kClassId))) {
        link->setMeshFromObject(primitiveBuiltinMesh(*description));
    }
    if (withCollider) {
        primitiveSetUpCollider(type, entity->findComponentDerivedFrom(description->colliderClassId));
    }
    primitiveGiveDefaultMaterial(entity);
    return entity;
}

void setPrimitiveCapsuleSetup(PrimitiveCapsuleSetup setup) {
    g_primitiveCapsuleSetup = setup;
}

} // namespace vireo
