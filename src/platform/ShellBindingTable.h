#pragma once
// The shell's side of the script bindings: the table of shell services they call (ShellBindingServices.h)
// filled from the shell's own services, installed at start-up before the script runtime starts.

namespace vireo {

void installShellBindingServices();

} // namespace vireo
