#pragma once
// The procedural texture service's places in the frame, the scene loads and the background loader: the
// per-frame step first in every frame, the load epoch at the start of each scene load, the wait for the
// load's materials before its scene is integrated, and the loader's steps while that work is unfinished.

namespace vireo {

// The frame's step: ProceduralTextureService::update (false) when the service exists.
void updateProceduralTexturesOfFrame();
// Installs the scene-load and background-loader hooks (after the scene activation's services).
void installProceduralTextureLoadHooks();
// Waits until the procedural work of the load just integrated has ended: its materials ask for their links
// as they awake, which is after the load's own wait, and a damaged package is an error of that load.
void finishProceduralWorkOfLoadedScene();

} // namespace vireo
