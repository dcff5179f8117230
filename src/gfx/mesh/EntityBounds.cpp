#include "gfx/mesh/EntityBounds.h"

#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "math/Bounds.h"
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

} // namespace

bool computeEntityWorldBounds(Entity& entity, CenterExtentBox& out) {
    out = CenterExtentBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    auto* renderer = static_cast<Renderer*>(entity.findComponentDerivedFrom(Renderer::kClassId));
    if (renderer != nullptr && renderer->isEnabled() && renderer->isVisible() &&
        entity.isActiveInHierarchy()) {
        out = renderer->getWorldBounds();
        return true;
    }
    if (auto* link = static_cast<MeshLink*>(entity.findComponentByClassId(MeshLink::kClassId))) {
        if (const Mesh* mesh = link->getSharedMesh()) {
            out = entityBoundsToWorld(entity, mesh->localBounds);
            return true;
        }
    }
    return false;
}

} // namespace vireo
