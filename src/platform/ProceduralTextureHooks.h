#pragma once
// The procedural texture service's places in the frame, the scene loads and the background loader: the
// per-frame step first in every frame, the load epoch at the start of each scene load, the wait for the
// load's materials before its scene is integrated, and the loader's steps while that work is unfinished.

namespace vireo {

// The frame's step: ProceduralTextureService::update (false) when the service exists.
void updateProceduralTexturesOfFrame();
// Installs the scene-load and background-loader hooks (after the scene activation's services).
void installProceduralTextureLoadHooks();

} // namespace vireo
