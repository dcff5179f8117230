#pragma once
// The script bindings of meshes, the mesh link and the renderer base: a unit of the program shell (the
// meshes sit above the scripting bridge's layer), added to the script bindings by installMeshBindings
// before the runtime starts.

namespace vireo {

void registerMeshBindings();

} // namespace vireo
