#pragma once
// The script bindings of the renderer base: its switches, material slots (shared and per-renderer
// materials, the slot-to-sub-mesh table), lightmap index and scale-offset, the light-probe switch and
// anchor, the static-batch root, the sorting layer and order, and its world bounds and matrices. A unit of
// the program shell, added to the script bindings with the meshes' (installMeshBindings).

namespace vireo {

void registerRendererBindings();

} // namespace vireo
