#pragma once
// The immediate-mode GUI's binding units: the GUI state, ids, focus, windows and clip regions; and the
// control styles with their drawing and measuring (see the sources).

namespace vireo {

void registerImmediateGuiBindings();
void registerGuiStyleBindings();

} // namespace vireo
