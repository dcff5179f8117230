// libFuzzer entry point for the SDK's heightfield sample grid loaded from stored bytes: a descriptor (row
// count, column count, format, stride, values A, B and C, flags: eight words), a word that takes back
// bytes from the sample count the loader is told (so a grid past the bytes given is tried as well), a
// query point, a block to modify (start row, start column, rows, columns), then the samples.
// Properties: load answers true exactly for a descriptor that isHeightFieldDescriptorValid accepts whose
// rows x columns x stride (in 64 bits) fits the bytes given, and allocates nothing larger than those
// bytes; a refused load keeps the old grid's members and samples as they were; after a load the height
// range holds every sample, heights at the query point and at the grid's corners stay within it (but for the
// float rounding),
// triangle validity and materials read only the samples, and a modified block is taken only inside the
// grid.
#include "FuzzSupport.h"
#include "PhysicsFuzzServices.h"

#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/lowlevel/heightfield/LowLevelHeightfield.h"
#include "physics-sdk/scenecore/HeightFieldData.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace vireo {

using namespace physicssdk;
namespace {

constexpr size_t kHeightFieldFuzzDescriptorBytes = 32;
constexpr size_t kHeightFieldFuzzSamplesAt = kHeightFieldFuzzDescriptorBytes + 4 + 8 + 16;

PhysicsFuzzAllocator g_heightFieldFuzzAllocator;
PhysicsFuzzOutput g_heightFieldFuzzOutput;
PhysicsFuzzBoundedScratch g_heightFieldFuzzScratch;

template <typename T> T heightFieldFuzzRead(const uint8_t* data, size_t at) {
    T value;
    std::memcpy(&value, data + at, sizeof(T));
    return value;
}

void heightFieldFuzzCheck(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

HeightFieldDescriptor heightFieldFuzzDescriptor(const uint8_t* data) {
    HeightFieldDescriptor d;
    d.rowCount = heightFieldFuzzRead<uint32_t>(data, 0);
    d.columnCount = heightFieldFuzzRead<uint32_t>(data, 4);
    d.format = heightFieldFuzzRead<uint32_t>(data, 8);
    d.sampleStride = heightFieldFuzzRead<uint32_t>(data, 12);
    d.heightfieldValueA = heightFieldFuzzRead<float>(data, 16);
    d.heightfieldValueB = heightFieldFuzzRead<float>(data, 20);
    d.heightfieldValueC = heightFieldFuzzRead<float>(data, 24);
    d.flags = heightFieldFuzzRead<uint32_t>(data, 28);
    return d;
}

// The input as stored: the descriptor words, the sample bytes after the header and the other words.
std::vector<uint8_t> heightFieldFuzzBytes(uint32_t rows, uint32_t columns, uint32_t stride, uint32_t flags) {
    std::vector<uint8_t> out(kHeightFieldFuzzSamplesAt, 0);
    const uint32_t words[8] = {rows, columns, 1, stride, 0, 0, 0, flags};
    std::memcpy(out.data(), words, sizeof(words));
    const float query[2] = {0.75f * rows, 0.5f * columns};
    std::memcpy(out.data() + 36, query, sizeof(query));
    const uint32_t block[4] = {0, 1, rows > 1 ? rows - 1 : 1, 1};
    std::memcpy(out.data() + 44, block, sizeof(block));
    for (uint32_t s = 0; s < rows * columns; ++s) {
        std::vector<uint8_t> sample(stride, 0);
        const int16_t height = static_cast<int16_t>((s * 37) % 200 - 100);
        std::memcpy(sample.data(), &height, 2);
        sample[2] = static_cast<uint8_t>((s % 3) | ((s & 1) != 0 ? 0x80 : 0));
        sample[3] = static_cast<uint8_t>(s % 5);
        out.insert(out.end(), sample.begin(), sample.end());
    }
    return out;
}

void heightFieldFuzzWriteSeeds(FuzzSeeds& seeds) {
    const std::vector<uint8_t> grid = heightFieldFuzzBytes(4, 5, 4, 1);
    seeds.add("grid-4x5", grid.data(), grid.size());
    const std::vector<uint8_t> wide = heightFieldFuzzBytes(3, 3, 8, 0);
    seeds.add("grid-3x3-stride-8", wide.data(), wide.size());
    const std::vector<uint8_t> single = heightFieldFuzzBytes(2, 2, 4, 0);
    seeds.add("grid-2x2", single.data(), single.size());
}

// The grid the fuzzed load must leave alone when it refuses: 3 x 3 samples of 4 bytes.
struct HeightFieldFuzzOld {
    HeightfieldSample samples[9];
    HeightFieldFuzzOld() {
        for (int i = 0; i < 9; ++i) {
            samples[i] = HeightfieldSample{static_cast<int16_t>(i * 11 - 40), 2, 3};
        }
    }
};

void heightFieldFuzzQueries(const HeightFieldData& data, float x, float z) {
    const float low = data.getMinHeight();
    const float high = data.getMaxHeight();
    const float rows = static_cast<float>(data.getRowCount() - 1);
    const float columns = static_cast<float>(data.getColumnCount() - 1);
    for (const float h : {data.getHeight(x, z), data.interpolateHeight(x, z), data.interpolateHeight(0, 0),
                          data.interpolateHeight(rows, columns), data.getHeight(rows, 0)}) {
        // The plane of a cell triangle stays within its corners' heights, up to the float rounding.
        const float slack = 1e-3f * (std::fabs(low) + std::fabs(high) + 1.0f);
        heightFieldFuzzCheck(h == 0.0f || (h >= low - slack && h <= high + slack));
    }
    const uint64_t triangles = 2 * uint64_t{data.getRowCount()} * data.getColumnCount();
    for (uint32_t t = 0; t < triangles && t < 64; ++t) {
        if (data.isValidTriangle(t)) {
            heightFieldFuzzCheck(data.triangleMaterial(t) <= kHeightfieldMaterialMask);
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vireo;
    fuzzSetUpProcess();
    int32_t error = 0;
    createPhysicsServices(kPhysicsServicesVersion, &g_heightFieldFuzzOutput, &g_heightFieldFuzzAllocator,
                          &error);
    setSecondaryAllocator(&g_heightFieldFuzzScratch);
    fuzzWriteSeedsWhenAsked(heightFieldFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < kHeightFieldFuzzSamplesAt) {
        return 0;
    }
    HeightFieldDescriptor descriptor = heightFieldFuzzDescriptor(data);
    const uint32_t takeBack = heightFieldFuzzRead<uint32_t>(data, 32) & 0xFF;
    const float x = heightFieldFuzzRead<float>(data, 36);
    const float z = heightFieldFuzzRead<float>(data, 40);
    const uint32_t block[4] = {
        heightFieldFuzzRead<uint32_t>(data, 44), heightFieldFuzzRead<uint32_t>(data, 48),
        heightFieldFuzzRead<uint32_t>(data, 52) & 0xFF, heightFieldFuzzRead<uint32_t>(data, 56) & 0xFF};
    // An exactly sized copy of the samples, so a read past what the loader is told is caught.
    const size_t available = size - kHeightFieldFuzzSamplesAt;
    const size_t given = takeBack < available ? available - takeBack : 0;
    std::vector<uint8_t> samples(data + kHeightFieldFuzzSamplesAt, data + kHeightFieldFuzzSamplesAt + given);
    descriptor.samples = samples.empty() ? nullptr : samples.data();

    HeightFieldData grid;
    const HeightFieldFuzzOld old;
    HeightFieldDescriptor oldDescriptor;
    oldDescriptor.rowCount = 3;
    oldDescriptor.columnCount = 3;
    oldDescriptor.sampleStride = 4;
    oldDescriptor.samples = old.samples;
    heightFieldFuzzCheck(grid.load(oldDescriptor, sizeof(old.samples)));

    uint64_t product = 0;
    const bool counted =
        !__builtin_mul_overflow(uint64_t{descriptor.rowCount}, uint64_t{descriptor.columnCount}, &product) &&
        !__builtin_mul_overflow(product, uint64_t{descriptor.sampleStride}, &product);
    const bool fits = counted && product <= given && (product == 0 || descriptor.samples != nullptr);
    g_heightFieldFuzzScratch.bound = given + 16;
    const bool loaded = grid.load(descriptor, samples.size());
    g_heightFieldFuzzScratch.bound = ~size_t{0};
    heightFieldFuzzCheck(loaded == (isHeightFieldDescriptorValid(descriptor) && fits));
    if (!loaded) {
        heightFieldFuzzCheck(grid.getRowCount() == 3 && grid.getColumnCount() == 3 &&
                             grid.getSampleStride() == 4);
        heightFieldFuzzCheck(std::memcmp(grid.getSamples(), old.samples, sizeof(old.samples)) == 0);
        heightFieldFuzzCheck(grid.getMinHeight() == -40.0f && grid.getMaxHeight() == 48.0f);
        return 0;
    }
    heightFieldFuzzQueries(grid, x, z);
    const uint32_t rows = block[2];
    const uint32_t columns = block[3];
    const bool inside = uint64_t{block[0]} + rows <= descriptor.rowCount &&
                        uint64_t{block[1]} + columns <= descriptor.columnCount;
    // Inside the grid the block is no larger than the grid; outside it nothing may be read.
    std::vector<uint8_t> source(inside ? size_t{rows} * columns * descriptor.sampleStride + 1 : 1, 0x5A);
    heightFieldFuzzCheck(grid.modifySamples(block[0], block[1], rows, columns,
                                            columns * descriptor.sampleStride, source.data()) == inside);
    heightFieldFuzzQueries(grid, x, z);
    return 0;
}
