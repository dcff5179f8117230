#pragma once
// The processor's instruction-set features, detected once before the program's entry point runs and only
// read after that: the SIMD code paths of the math, image, mesh and audio code choose by these bytes, and
// the start-up refuses to run without SSE2. The record lives in the core, below every library that reads it.

#include <cstdint>

namespace vireo {

struct CpuFeatures {
    uint8_t initialized; // 1 once detection has run
    uint8_t hasSse;
    uint8_t hasSse2;
    uint8_t hasSse3;
    uint8_t hasSsse3;
    uint8_t hasSse41;
    uint8_t hasSse42;
    uint8_t hasAvx; // the processor has AVX and the system saves the YMM state
    uint8_t hasAvx2;
    uint8_t hasAvx512f;
    uint8_t hasF16c;
    uint8_t hasFma;
    uint32_t leaf1Edx; // the EDX word of CPUID leaf 1
};

// The process-wide record (zero until detection).
extern CpuFeatures g_cpuFeatures;

// Fills g_cpuFeatures from the processor. Runs by itself during static initialisation; calling it again
// gives the same result.
void detectCpuFeatures();

struct CpuidRegisters {
    uint32_t eax;
    uint32_t ebx;
    uint32_t ecx;
    uint32_t edx;
};

// Where detection reads the processor: CPUID (leaf, sub-leaf) and XGETBV of register 0. Tests give their
// own to stand for other processors.
struct CpuFeatureProbe {
    void (*cpuid)(uint32_t leaf, uint32_t subLeaf, CpuidRegisters& out);
    uint64_t (*readXcr0)();
};

// The processor's own instructions.
const CpuFeatureProbe& getProcessorCpuFeatureProbe();
// Detection into any record; XGETBV is only asked when CPUID says the system enabled it (OSXSAVE).
void detectCpuFeaturesWith(CpuFeatures& record, const CpuFeatureProbe& probe);

} // namespace vireo
