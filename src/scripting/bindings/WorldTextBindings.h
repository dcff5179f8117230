#pragma once
// The script bindings of the world-space text and of the line renderer. A stretch of the core-component
// unit.

namespace vireo {

void registerWorldTextBindings();

} // namespace vireo
