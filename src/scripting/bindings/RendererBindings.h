#pragma once
// The script bindings of the renderer base: its switches, material slots (shared and per-renderer
// materials, the slot-to-sub-mesh table), lightmap index and scale-offset, the light-probe switch and
// anchor, the static-batch root, the sorting layer and order, and its world bounds and matrices. A unit of
// its own, registered after the meshes'.

namespace vireo {

class Entity;
struct CenterExtentBox;

void registerRendererBindings();

// The entity's box in world space: its renderer's world bounds when the renderer is enabled, visible and
// the entity active in its hierarchy; else its mesh link's mesh carried into world space; else its
// sprite's box carried into world space; else an empty box at the origin.
void getEntityWorldBounds(Entity& entity, CenterExtentBox& out);

} // namespace vireo
