#pragma once
// The immediate-mode GUI's services of the running program (see the source).

namespace vireo {

struct ShellServices;

void installProgramGuiServices(ShellServices& services);

} // namespace vireo
