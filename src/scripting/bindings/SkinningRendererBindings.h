#pragma once
// The script bindings of the skinned renderer (bones, root bone, mesh, influences per vertex, off-screen
// updates, local bounds, baking, blend-shape weights) and of the detail level group (reference point,
// size, levels, enabled switch, forced level, bounds recalculation).

namespace vireo {

void registerSkinningRendererBindings();

} // namespace vireo
