#include "gfx/mesh/EntityBounds.h"

#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "math/Bounds.h"
#include "math/Matrix4x4.h"
#include "render/Renderer.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

namespace vireo {

namespace {

// A local box carried into the world space of the entity's transform (the box as it is without one).
CenterExtentBox entityBoundsToWorld(Entity& entity, const CenterExtentBox& local) {
    auto* transform = static_cast<Transform*>(entity.getTransform());
    if (transform == nullptr) {
        return local;
    }
    CenterExtentBox world;
    transformBox(local, transform->getLocalToWorldMatrix(), world);
    return world;
}

// The entity's renderer when it draws: enabled, visible and on an entity active in its hierarchy.
Renderer* entityBoundsDrawingRenderer(Entity& entity) {
    auto* renderer = static_cast<Renderer*>(entity.findComponentDerivedFrom(Renderer::kClassId));
    if (renderer != nullptr && renderer->isEnabled() && renderer->isVisible() &&
        entity.isActiveInHierarchy()) {
        return renderer;
    }
    return nullptr;
}

const Mesh* entityBoundsLinkedMesh(Entity& entity) {
    auto* link = static_cast<MeshLink*>(entity.findComponentByClassId(MeshLink::kClassId));
    return link != nullptr ? link->getSharedMesh() : nullptr;
}

} // namespace

bool computeEntityWorldBounds(Entity& entity, CenterExtentBox& out) {
    out = CenterExtentBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    if (Renderer* renderer = entityBoundsDrawingRenderer(entity)) {
        out = renderer->getWorldBounds();
        return true;
    }
    if (const Mesh* mesh = entityBoundsLinkedMesh(entity)) {
        out = entityBoundsToWorld(entity, mesh->localBounds);
        return true;
    }
    return false;
}

bool computeEntityLocalBounds(Entity& entity, CenterExtentBox& out) {
    out = CenterExtentBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    if (Renderer* renderer = entityBoundsDrawingRenderer(entity)) {
        // Brings the renderer's bounds, world matrix and local box up to date.
        renderer->getWorldBounds();
        Matrix4x4 toEntity = renderer->worldMatrix;
        if (auto* transform = static_cast<Transform*>(entity.getTransform())) {
            multiplyMatrix4x4(transform->getFullWorldToLocalMatrix(), renderer->worldMatrix, toEntity);
        }
        transformBox(renderer->localBounds, toEntity, out);
        return true;
    }
    if (const Mesh* mesh = entityBoundsLinkedMesh(entity)) {
        out = mesh->localBounds;
        return true;
    }
    return false;
}

} // namespace vireo
