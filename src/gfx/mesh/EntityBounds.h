#pragma once
// An entity's drawn box in world space (the scripts' bounds queries) and in the entity's own space (for the
// components that size themselves to what their entity draws: the 2D colliders' fitting and the
// navigation obstacle's).

namespace vireo {

class Entity;
struct CenterExtentBox;

// True with the world bounds of the entity's renderer when the renderer is enabled, visible and the
// entity active in its hierarchy; else true with the box of its mesh link's mesh carried into world space;
// else false with an empty box at the origin.
bool computeEntityWorldBounds(Entity& entity, CenterExtentBox& out);

// The same box in the entity's local space (inverse scale included): the renderer's local box (its bounds
// refreshed first when they are out of date) carried by the renderer's world matrix and then the entity's
// world-to-local matrix, so a renderer drawing through another transform is measured in the entity's axes;
// else the mesh link's mesh box as it is; else false with an empty box at the origin.
bool computeEntityLocalBounds(Entity& entity, CenterExtentBox& out);

} // namespace vireo
