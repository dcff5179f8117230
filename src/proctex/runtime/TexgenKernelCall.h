#pragma once
// The record a filter kernel receives and the kernel function type: the job, the phase bits, the block
// range of a work item and, for one block, the block's byte address in each of the job's four images.

#include <cstdint>

namespace vireo {

struct TexgenKernelJob;

inline constexpr uint32_t kPhaseSetup = 1;
inline constexpr uint32_t kPhaseRange = 2;
inline constexpr uint32_t kPhaseBlock = 4;

struct TexgenKernelCall {
    TexgenKernelJob* job;
    uint32_t phase;
    uint32_t firstBlockColumn;
    uint32_t firstBlockRow;
    uint32_t endBlockColumn;
    uint32_t endBlockRow;
    uint32_t blockColumn;
    uint32_t blockRow;
    uint8_t* blockData[4];
};

using TexgenKernel = void (*)(const TexgenKernelCall* call);

} // namespace vireo
