#pragma once
// The kernels of this library by kernel id, for the runtime's family tables: families 0x500 (compression,
// variants 0-3), 0x600, 0x0B00, 0x0F00 and 0x1900, and the filter families KernelLookup.cpp lists. Any other
// id, and every variant without a kernel, gives the empty kernel.

#include "proctex/kernels/KernelCall.h"

namespace vireo {

TexgenKernel lookupKernel(uint32_t kernelId);

} // namespace vireo
