#pragma once
// The script bindings of meshes, the mesh link and the renderer base.

namespace vireo {

void registerMeshBindings();

} // namespace vireo
