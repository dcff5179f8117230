#pragma once
// The class callbacks of the lighting classes beyond the light itself: scene render settings (104), light
// probe sets (197), visibility portals (41) and visibility box volumes (192).

namespace vireo {

void registerLightingClasses();

} // namespace vireo
