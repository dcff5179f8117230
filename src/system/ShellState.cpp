#include "system/ShellState.h"

namespace vireo {

ShellState g_shellState;

} // namespace vireo
