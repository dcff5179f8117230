#pragma once
// An entity's drawn box in world space, for the components that size themselves to what their entity
// draws (the 2D colliders' fitting, the scripts' bounds queries).

namespace vireo {

class Entity;
struct CenterExtentBox;

// True with the world bounds of the entity's renderer when the renderer is enabled, visible and the
// entity active in its hierarchy; else true with the box of its mesh link's mesh carried into world space;
// else false with an empty box at the origin.
bool computeEntityWorldBounds(Entity& entity, CenterExtentBox& out);

} // namespace vireo
