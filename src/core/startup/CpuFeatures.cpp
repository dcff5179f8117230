#include "core/startup/CpuFeatures.h"

#include <cpuid.h>

namespace vireo {

CpuFeatures g_cpuFeatures = {};

namespace {

void cpuFeaturesCpuid(uint32_t leaf, uint32_t subLeaf, CpuidRegisters& out) {
    __cpuid_count(leaf, subLeaf, out.eax, out.ebx, out.ecx, out.edx);
}

uint64_t cpuFeaturesReadXcr0() {
    uint32_t low = 0;
    uint32_t high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<uint64_t>(high) << 32) | low;
}

constexpr CpuFeatureProbe kProcessorProbe = {cpuFeaturesCpuid, cpuFeaturesReadXcr0};

uint8_t cpuFeaturesBit(uint32_t word, int bit) {
    return static_cast<uint8_t>((word >> bit) & 1u);
}

// Before any constructor of default priority, so that static objects of other files may read the record.
__attribute__((constructor(101))) void cpuFeaturesDetectAtStart() {
    detectCpuFeatures();
}

} // namespace

const CpuFeatureProbe& getProcessorCpuFeatureProbe() {
    return kProcessorProbe;
}

void detectCpuFeaturesWith(CpuFeatures& record, const CpuFeatureProbe& probe) {
    CpuidRegisters regs = {};
    probe.cpuid(0, 0, regs);
    const uint32_t highestLeaf = regs.eax;
    uint32_t features = 0;
    if (highestLeaf >= 1) {
        probe.cpuid(1, 0, regs);
        features = regs.ecx;
        record.leaf1Edx = regs.edx;
    }
    const uint32_t edx = record.leaf1Edx;
    record.hasSse = cpuFeaturesBit(edx, 25);
    record.hasSse2 = cpuFeaturesBit(edx, 26);
    record.hasSse3 = cpuFeaturesBit(features, 0);
    record.hasSsse3 = cpuFeaturesBit(features, 9);
    record.hasSse41 = cpuFeaturesBit(features, 19);
    record.hasSse42 = cpuFeaturesBit(features, 20);
    // XGETBV exists only when the system has enabled it (OSXSAVE, bit 27); AVX also needs the system to
    // save the XMM and YMM state (XCR0 bits 1 and 2).
    if (cpuFeaturesBit(features, 28) && cpuFeaturesBit(features, 27) && (probe.readXcr0() & 0x6) == 0x6) {
        record.hasAvx = 1;
        if (highestLeaf >= 7) {
            probe.cpuid(7, 0, regs);
            record.hasAvx2 = cpuFeaturesBit(regs.ebx, 5);
            record.hasAvx512f = cpuFeaturesBit(regs.ebx, 16);
        }
    } else {
        record.hasAvx = 0;
    }
    record.hasF16c = cpuFeaturesBit(features, 29);
    record.hasFma = cpuFeaturesBit(features, 12);
    record.initialized = 1;
}

void detectCpuFeatures() {
    detectCpuFeaturesWith(g_cpuFeatures, kProcessorProbe);
}

} // namespace vireo
