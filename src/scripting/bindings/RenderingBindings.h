#pragma once
// The script bindings of the scene's sky material, the camera's sky drawing, meshes queued for the coming
// rendering, a mesh combined from others' vertices, the display modes, random-write targets, render-target
// activation,
// the light probes, visibility volumes and portals, the material projector, the per-camera sky material
// override, and the global rendering settings (quality level names, texture quality, anisotropic
// filtering, the built-in white and black textures, temporary and active render targets). A stretch of
// the core-component unit.

namespace vireo {

void registerRenderingBindings();

} // namespace vireo
