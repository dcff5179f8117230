#pragma once
// The kernels of this library by kernel id, for the runtime's family tables: families 0x500 (compression,
// variants 0-3), 0x600, 0x0B00, 0x0F00 and 0x1900. Any other id, and every variant without a kernel, gives
// the empty kernel. Also: slope lighting 0x200, directional warp 0x1100, gradient warps 0x1000 and 0x1400,
// polygon fill 0x1800.

#include "proctex/kernels/KernelCall.h"

namespace vireo {

// The filter families too: box blurs 0x100, slanted blurs 0x400, table maps 0x700, colour to grey 0x800,
// HSL 0x900, levels 0xA00, normal map 0xD00, channel merge 0xE00, sharpen 0x1300.
TexgenKernel lookupKernel(uint32_t kernelId);

} // namespace vireo
