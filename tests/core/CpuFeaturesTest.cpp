/*
 * Runs CPU feature detection against invented processors by giving detectCpuFeaturesWith a probe
 * whose two functions answer CPUID and XCR0 queries from a CpuTestProcessor. Those functions take
 * no context argument, so the processor reaches them through a file-level pointer that
 * cpuTestDetect sets for the length of one detection. The fakes also count queries, which lets a
 * test check that a step was skipped as well as what was reported. The last test leaves the fakes
 * and compares the process-wide record with the compiler's runtime checks.
 */
#include "core/startup/CpuFeatures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vireo;

namespace {

// A processor described by its CPUID answers and its XCR0 word.
struct CpuTestProcessor {
    uint32_t highestLeaf = 0;
    uint32_t leaf1Ecx = 0;
    uint32_t leaf1Edx = 0;
    uint32_t leaf7Ebx = 0;
    uint64_t xcr0 = 0;
    // The tests' initialisers fill only the five words above, so both counters start at 0.
    int leaf7Queries = 0;
    int xcr0Reads = 0;
};

// Null except inside cpuTestDetect; both fakes dereference it unchecked.
CpuTestProcessor* g_cpuTestProcessor = nullptr;

void cpuTestCpuid(uint32_t leaf, uint32_t subLeaf, CpuidRegisters& out) {
    // Registers not set below, and all registers of other leaves, answer zero.
    out = {};
    EXPECT_EQ(subLeaf, 0u);
    CpuTestProcessor& p = *g_cpuTestProcessor;
    if (leaf == 0) {
        out.eax = p.highestLeaf;
    } else if (leaf == 1) {
        out.ecx = p.leaf1Ecx;
        out.edx = p.leaf1Edx;
    } else if (leaf == 7) {
        ++p.leaf7Queries;
        out.ebx = p.leaf7Ebx;
    }
}

uint64_t cpuTestReadXcr0() {
    ++g_cpuTestProcessor->xcr0Reads;
    return g_cpuTestProcessor->xcr0;
}

CpuFeatures cpuTestDetect(CpuTestProcessor& processor, uint32_t storedEdx = 0) {
    g_cpuTestProcessor = &processor;
    CpuFeatures record = {};
    // Set before detection, since a processor without leaf 1 leaves this word as the source of the
    // SSE flags.
    record.leaf1Edx = storedEdx;
    detectCpuFeaturesWith(record, CpuFeatureProbe{cpuTestCpuid, cpuTestReadXcr0});
    g_cpuTestProcessor = nullptr;
    return record;
}

constexpr uint32_t kCpuTestSseEdx = (1u << 25) | (1u << 26);
// Bit 27 is OSXSAVE, the system's permission to run XGETBV; the other bits are instruction sets.
constexpr uint32_t kCpuTestAllEcx =
    (1u << 0) | (1u << 9) | (1u << 19) | (1u << 20) | (1u << 12) | (1u << 27) | (1u << 28) | (1u << 29);
constexpr uint32_t kCpuTestAvx2And512 = (1u << 5) | (1u << 16);

} // namespace

TEST(CpuFeatures, AModernProcessorReportsEveryFeature) {
    CpuTestProcessor p{13, kCpuTestAllEcx, kCpuTestSseEdx, kCpuTestAvx2And512, 0x7};
    const CpuFeatures f = cpuTestDetect(p);
    EXPECT_EQ(f.initialized, 1);
    const uint8_t all[] = {f.hasSse, f.hasSse2, f.hasSse3,    f.hasSsse3, f.hasSse41, f.hasSse42,
                           f.hasAvx, f.hasAvx2, f.hasAvx512f, f.hasF16c,  f.hasFma};
    for (const uint8_t flag : all) {
        EXPECT_EQ(flag, 1);
    }
    EXPECT_EQ(f.leaf1Edx, kCpuTestSseEdx);
}

TEST(CpuFeatures, AvxNeedsTheSystemToSaveTheYmmState) {
    CpuTestProcessor p{13, kCpuTestAllEcx, kCpuTestSseEdx, kCpuTestAvx2And512, 0x3}; // XCR0 bit 2 clear
    const CpuFeatures f = cpuTestDetect(p);
    EXPECT_EQ(f.hasAvx, 0);
    EXPECT_EQ(f.hasAvx2, 0);
    EXPECT_EQ(f.hasAvx512f, 0);
    EXPECT_EQ(p.leaf7Queries, 0);
    // F16C and FMA follow their leaf 1 bits alone, so they stay set here.
    EXPECT_EQ(f.hasF16c, 1);
    EXPECT_EQ(f.hasFma, 1);
}

TEST(CpuFeatures, XgetbvIsNotExecutedWhenTheSystemHasNotEnabledIt) {
    CpuTestProcessor p{13, kCpuTestAllEcx & ~(1u << 27), kCpuTestSseEdx, kCpuTestAvx2And512, 0x7};
    const CpuFeatures f = cpuTestDetect(p);
    // XGETBV faults when OSXSAVE is clear, so ignoring its result would not be enough.
    EXPECT_EQ(p.xcr0Reads, 0);
    EXPECT_EQ(f.hasAvx, 0);
}

TEST(CpuFeatures, AHighestLeafOfSixGivesAvxButNotAvx2) {
    CpuTestProcessor p{6, kCpuTestAllEcx, kCpuTestSseEdx, kCpuTestAvx2And512, 0x7};
    const CpuFeatures f = cpuTestDetect(p);
    EXPECT_EQ(f.hasAvx, 1);
    EXPECT_EQ(f.hasAvx2, 0);
    EXPECT_EQ(f.hasAvx512f, 0);
    // Leaf 7 lies above the highest leaf, 6, where an answer would have no meaning.
    EXPECT_EQ(p.leaf7Queries, 0);
}

TEST(CpuFeatures, WithoutLeafOneTheStoredEdxWordStillGivesTheSseFlags) {
    CpuTestProcessor p{0, kCpuTestAllEcx, 0, kCpuTestAvx2And512, 0x7};
    const CpuFeatures f = cpuTestDetect(p, kCpuTestSseEdx);
    EXPECT_EQ(f.hasSse, 1);
    EXPECT_EQ(f.hasSse2, 1);
    // The OR is 0 only if each flag is 0, although leaf1Ecx has all their bits set.
    EXPECT_EQ(f.hasSse3 | f.hasSse42 | f.hasAvx | f.hasFma | f.hasF16c, 0);
    EXPECT_EQ(f.initialized, 1);
}

TEST(CpuFeatures, TheProcessRecordIsFilledBeforeTheTestsRunAndAgreesWithTheCompiler) {
    // Detected during static initialisation.
    EXPECT_EQ(g_cpuFeatures.initialized, 1);
    EXPECT_EQ(g_cpuFeatures.hasSse2, 1); // every x86-64 processor
    EXPECT_EQ(g_cpuFeatures.hasSse42 != 0, __builtin_cpu_supports("sse4.2") != 0);
    EXPECT_EQ(g_cpuFeatures.hasAvx != 0, __builtin_cpu_supports("avx") != 0);
    EXPECT_EQ(g_cpuFeatures.hasAvx2 != 0, __builtin_cpu_supports("avx2") != 0);
    EXPECT_EQ(g_cpuFeatures.hasFma != 0, __builtin_cpu_supports("fma") != 0);
    const CpuFeatures before = g_cpuFeatures;
    detectCpuFeatures();
    // Detecting again must reproduce the record byte for byte.
    EXPECT_EQ(std::memcmp(&before, &g_cpuFeatures, sizeof(before)), 0);
}
