#pragma once
// The script bindings of the light component (the lights of a type that reach a layer, and every light
// setting) and finding an entity by tag.

namespace vireo {

void registerLightBindings();

} // namespace vireo
