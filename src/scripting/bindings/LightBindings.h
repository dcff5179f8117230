#pragma once
// The script bindings of the light component (the lights of a type that reach a layer, and every light
// setting), finding an entity by tag, and the small unit of the enable switch of every enable-able
// component, the main camera and the screen size.

namespace vireo {

void registerLightBindings();
void registerSmallBindings();

} // namespace vireo
