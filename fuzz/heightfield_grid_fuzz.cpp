// libFuzzer entry point for the low-level heightfield built from stored terrain's bytes: a descriptor
// (rows, columns, stride, flags, hole material, scales, thickness, solid extent, tolerance), four query
// points, then the samples. As a loader must, the input is refused when its samples cannot hold
// rows x columns x stride bytes; otherwise the heightfield is created over an exactly sized copy of them.
// Properties: creation refuses exactly the damaged descriptors (fewer than 2 rows or columns, a stride
// below 4, a non-finite scale, more samples than the ids can name); setters refuse non-finite scales and
// keep the old ones; cellAndFraction keeps every point, NaN and infinities included, within the grid's
// cells with fractions in [0, 1]; the triangle, adjacency, activity, clamping, normal and cell-feature
// queries over every vertex, edge and cell read only the samples and yield bounded counts and solid ids.
#include "FuzzSupport.h"

#include "physics-sdk/lowlevel/heightfield/LowLevelHeightfield.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace vireo {

using namespace physicssdk;
namespace {

// The descriptor's bytes, then the query points, then the samples.
constexpr size_t kHeightfieldFuzzHeader = 36;
constexpr size_t kHeightfieldFuzzQueries = 4;
// Each query point is three floats, so the samples begin at 36 + 4 * 12 = 84. The entry point
// turns away shorter inputs, and the parser relies on that.
constexpr size_t kHeightfieldFuzzSamplesAt = kHeightfieldFuzzHeader + kHeightfieldFuzzQueries * 12;

struct HeightfieldFuzzInput {
    HeightfieldDescriptor descriptor;
    Vector3 queries[kHeightfieldFuzzQueries];
};

// Copies the bytes instead of casting the pointer, since the fuzzer's data may sit at any
// alignment. It does no bounds check: the caller must know that sizeof(T) bytes exist from `at`
// on.
template <typename T> T heightfieldFuzzRead(const uint8_t* data, size_t at) {
    T value;
    std::memcpy(&value, data + at, sizeof(T));
    return value;
}

// Needs at least kHeightfieldFuzzSamplesAt bytes. The values are taken raw, so scales and points
// can be NaN or infinite. The samples pointer is not set here; the entry point sets it on its own
// copy of the descriptor.
HeightfieldFuzzInput heightfieldFuzzParse(const uint8_t* data) {
    HeightfieldFuzzInput input;
    HeightfieldDescriptor& d = input.descriptor;
    d.rows = heightfieldFuzzRead<uint32_t>(data, 0);
    d.columns = heightfieldFuzzRead<uint32_t>(data, 4);
    d.sampleStride = data[8];
    d.flags = data[9];
    d.holeMaterial = heightfieldFuzzRead<uint16_t>(data, 10);
    d.rowScale = heightfieldFuzzRead<float>(data, 12);
    d.columnScale = heightfieldFuzzRead<float>(data, 16);
    d.heightScale = heightfieldFuzzRead<float>(data, 20);
    d.thickness = heightfieldFuzzRead<float>(data, 24);
    d.solidExtent = heightfieldFuzzRead<float>(data, 28);
    d.flatEdgeTolerance = heightfieldFuzzRead<float>(data, 32);
    for (size_t i = 0; i < kHeightfieldFuzzQueries; ++i) {
        const size_t at = kHeightfieldFuzzHeader + 12 * i;
        input.queries[i] =
            Vector3{heightfieldFuzzRead<float>(data, at), heightfieldFuzzRead<float>(data, at + 4),
                    heightfieldFuzzRead<float>(data, at + 8)};
    }
    return input;
}

// Builds a seed in the layout heightfieldFuzzParse reads, in the host's byte order. The stride
// must not exceed 8, the size of the local sample buffer. The flags byte stays zero.
std::vector<uint8_t> heightfieldFuzzBytes(uint32_t rows, uint32_t columns, uint8_t stride, float scale) {
    std::vector<uint8_t> bytes(kHeightfieldFuzzSamplesAt, 0);
    std::memcpy(bytes.data(), &rows, 4);
    std::memcpy(bytes.data() + 4, &columns, 4);
    bytes[8] = stride;
    bytes[10] = 9; // hole material
    // Row, column and height scale, thickness, solid extent and edge tolerance: 24 bytes from
    // offset 12, ending exactly where the query points start at 36.
    const float values[6] = {scale, scale, 0.25f, 0.0f, 0.0f, 0.5f};
    std::memcpy(bytes.data() + 12, values, sizeof(values));
    // The third point lies outside the small seed grids and also serves as the normal to clamp.
    // The fourth gives heightfieldFuzzSetters its new scales: 0.9 for the height and 2.0 for the
    // rows.
    const float queries[12] = {0.5f, 1.0f, 0.25f, 1.5f, -1.0f, 2.5f, 100.0f, 0.0f, -3.0f, 0.9f, 2.0f, 0.9f};
    std::memcpy(bytes.data() + kHeightfieldFuzzHeader, queries, sizeof(queries));
    // The limits on rows and columns are tested before the product, so it cannot overflow. A grid
    // of 64 or more either way gets a header without samples.
    for (uint32_t s = 0; rows < 64 && columns < 64 && s < rows * columns; ++s) {
        uint8_t sample[8] = {};
        // Heights run from -9 to 9. The subtraction is unsigned and the cast brings it back to a
        // signed value: sample 0 gives 0 - 9 = -9, sample 1 gives 37 % 19 - 9 = 9.
        const int16_t h = static_cast<int16_t>((s * 37) % 19 - 9);
        std::memcpy(sample, &h, 2);
        // The value 9 equals the hole material written above, so every seventh sample here, and
        // every fifth in the next byte, brings holes into the seed.
        sample[2] =
            static_cast<uint8_t>((s % 3 == 0 ? kHeightfieldTessellationBit : 0) | (s % 7 == 0 ? 9 : 1));
        sample[3] = static_cast<uint8_t>(s % 5 == 0 ? 9 : 2);
        bytes.insert(bytes.end(), sample, sample + stride);
    }
    return bytes;
}

void heightfieldFuzzWriteSeeds(FuzzSeeds& seeds) {
    const std::vector<uint8_t> mixed = heightfieldFuzzBytes(4, 5, 4, 1.0f);
    seeds.add("grid-4x5", mixed.data(), mixed.size());
    const std::vector<uint8_t> wide = heightfieldFuzzBytes(3, 3, 8, -2.0f);
    seeds.add("grid-3x3-stride-8", wide.data(), wide.size());
    const std::vector<uint8_t> single = heightfieldFuzzBytes(2, 2, 4, 0.5f);
    seeds.add("grid-2x2", single.data(), single.size());
    // A single row is below the minimum of two, so this seed starts the search on the refusal
    // path.
    const std::vector<uint8_t> oneRow = heightfieldFuzzBytes(1, 6, 4, 1.0f);
    seeds.add("one-row", oneRow.data(), oneRow.size());
}

void heightfieldFuzzCheck(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

// States independently what creation must refuse. Thickness, solid extent, tolerance and flags are
// absent, so any value of theirs, even NaN, must be accepted, as must zero or negative scales. The
// product is widened first: 65536 x 65536 would wrap to 0 in 32 bits.
bool heightfieldFuzzDamaged(const HeightfieldDescriptor& d) {
    return d.rows < 2 || d.columns < 2 || d.sampleStride < 4 || !std::isfinite(d.rowScale) ||
           !std::isfinite(d.columnScale) || !std::isfinite(d.heightScale) ||
           uint64_t{d.rows} * d.columns > kHeightfieldMostSamples;
}

// Triangles are numbered two to a cell, and cells by their first sample, row * columns + column.
// The last row and column start no cell, so some ids below the total are still wrong: in a 4x5
// grid triangle 7 is cell 3 and passes, but triangle 8 is cell 4, in column 4, and traps.
void heightfieldFuzzCheckTriangle(const LowLevelHeightfield& hf, int32_t triangle, bool mayBeMissing) {
    if (mayBeMissing && triangle == -1) {
        return;
    }
    heightfieldFuzzCheck(triangle >= 0 && static_cast<uint32_t>(triangle) < 2 * hf.rows() * hf.columns());
    const uint32_t cell = static_cast<uint32_t>(triangle) / 2;
    heightfieldFuzzCheck(cell / hf.columns() < hf.rows() - 1 && cell % hf.columns() < hf.columns() - 1);
}

void heightfieldFuzzQueryPoints(LowLevelHeightfield& hf, const Vector3& q) {
    const HeightfieldCell cell = hf.cellAndFraction(q.x, q.z);
    heightfieldFuzzCheck(cell.row <= hf.rows() - 2 && cell.column <= hf.columns() - 2);
    // A NaN fraction fails both comparisons, so these checks catch it as well as values out of
    // range.
    heightfieldFuzzCheck(cell.rowFraction >= 0.0f && cell.rowFraction <= 1.0f);
    heightfieldFuzzCheck(cell.columnFraction >= 0.0f && cell.columnFraction <= 1.0f);
    // The sample lookup must name a triangle for any point, even one off the grid, and that
    // triangle may be a hole. The local lookup below may answer -1, but never a hole.
    heightfieldFuzzCheckTriangle(hf, hf.triangleAtSample(q.x, q.z), false);
    const int32_t local = hf.triangleAtLocal(q.x, q.z);
    heightfieldFuzzCheckTriangle(hf, local, true);
    heightfieldFuzzCheck(local == -1 || !hf.isHoleTriangle(local));
    (void)hf.isInsideGrid(q.x, q.z);
    (void)hf.interpolatedNormal(q.x, q.z);
    float points[3 * kHeightfieldMostCellFeatures];
    int32_t ids[kHeightfieldMostCellFeatures];
    // Without the flag a cell may report at most two features; with it, as many as the buffers
    // hold. Hole triangles are barred either way.
    for (bool include : {false, true}) {
        const uint32_t count = hf.findCellFeatures(cell.row, cell.column, q, include, points, ids);
        heightfieldFuzzCheck(count <= (include ? kHeightfieldMostCellFeatures : 2));
        for (uint32_t i = 0; i < count; ++i) {
            heightfieldFuzzCheckTriangle(hf, ids[i], false);
            heightfieldFuzzCheck(!hf.isHoleTriangle(ids[i]));
        }
    }
}

void heightfieldFuzzWalkTopology(const LowLevelHeightfield& hf, const Vector3& normal) {
    const uint32_t samples = hf.rows() * hf.columns();
    for (uint32_t s = 0; s < samples; ++s) {
        uint32_t edges[kHeightfieldMostVertexEdges];
        const uint32_t edgeCount = hf.edgesOfVertex(s, edges);
        heightfieldFuzzCheck(edgeCount >= 2 && edgeCount <= kHeightfieldMostVertexEdges);
        for (uint32_t i = 0; i < edgeCount; ++i) {
            int32_t triangles[kHeightfieldMostEdgeTriangles];
            const uint32_t triangleCount = hf.trianglesOfEdge(edges[i], triangles);
            heightfieldFuzzCheck(triangleCount >= 1 && triangleCount <= 2);
            for (uint32_t j = 0; j < triangleCount; ++j) {
                heightfieldFuzzCheckTriangle(hf, triangles[j], false);
            }
        }
        heightfieldFuzzCheckTriangle(hf, hf.solidTriangleOfVertex(s), true);
        (void)hf.isVertexActive(s);
        (void)hf.vertexNormal(s);
        // Each clamp starts from its own copy of the normal, so no call sees what an earlier one
        // did to it.
        Vector3 n = normal;
        (void)hf.clampNormalAtVertex(n, s);
        for (uint32_t k = 0; k < 3; ++k) {
            // Each sample has three edge ids, so sample 7 has 21, 22 and 23. All three are tried
            // for every sample, including those on the border, and -1 is accepted as the answer.
            const uint32_t edge = 3 * s + k;
            heightfieldFuzzCheckTriangle(hf, hf.solidTriangleOfEdge(edge), true);
            (void)hf.isEdgeActive(edge);
            Vector3 m = normal;
            (void)hf.clampNormalAtEdge(m, edge);
        }
    }
}

// Leaves the heightfield with the new scales wherever they were finite, zero included, so the
// point queries that follow run under them.
void heightfieldFuzzSetters(LowLevelHeightfield& hf, const HeightfieldFuzzInput& input) {
    const float before = hf.rowScale();
    const float value = input.queries[3].y;
    const bool stored = hf.setRowScale(value);
    heightfieldFuzzCheck(stored == std::isfinite(value));
    // Comparing bits instead of values also notices a change between 0 and -0.
    heightfieldFuzzCheck(stored || sdkFloatBits(hf.rowScale()) == sdkFloatBits(before));
    const float heightBefore = hf.heightScale();
    const bool heightStored = hf.setHeightScale(input.queries[3].x);
    heightfieldFuzzCheck(heightStored == std::isfinite(input.queries[3].x));
    heightfieldFuzzCheck(heightStored || sdkFloatBits(hf.heightScale()) == sdkFloatBits(heightBefore));
    // The row argument is 0 or 1 and the column argument 0, all below the minimum of two, so both
    // setters must refuse.
    heightfieldFuzzCheck(!hf.setRows(input.descriptor.rows & 1) && !hf.setColumns(0));
    Vector3 low, high;
    hf.getLocalBounds(low, high);
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::heightfieldFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < kHeightfieldFuzzSamplesAt) {
        return 0;
    }
    const HeightfieldFuzzInput input = heightfieldFuzzParse(data);
    const HeightfieldDescriptor& stored = input.descriptor;
    const uint64_t sampleBytes = uint64_t{stored.rows} * stored.columns * stored.sampleStride;
    if (sampleBytes > size - kHeightfieldFuzzSamplesAt) {
        return 0; // a loader refuses samples its bytes cannot hold
    }
    std::vector<uint8_t> samples(data + kHeightfieldFuzzSamplesAt,
                                 data + kHeightfieldFuzzSamplesAt + sampleBytes);
    HeightfieldDescriptor descriptor = stored;
    // The copy is empty when rows, columns or stride is zero. Those descriptors also count as
    // damaged, so creation must refuse the null pointer's grid.
    descriptor.samples = samples.empty() ? nullptr : samples.data();
    LowLevelHeightfield* hf = LowLevelHeightfield::create(descriptor);
    // Works both ways: it traps when a damaged descriptor is accepted and when a sound one is
    // refused.
    heightfieldFuzzCheck((hf == nullptr) == heightfieldFuzzDamaged(descriptor));
    if (hf == nullptr) {
        return 0;
    }
    Vector3 low, high;
    hf->getLocalBounds(low, high);
    for (const Vector3& q : input.queries) {
        heightfieldFuzzQueryPoints(*hf, q);
    }
    heightfieldFuzzWalkTopology(*hf, input.queries[2]);
    heightfieldFuzzSetters(*hf, input);
    // Repeats the point queries because the setters may have changed the row and height scales
    // since the first pass.
    for (const Vector3& q : input.queries) {
        heightfieldFuzzQueryPoints(*hf, q);
    }
    delete hf;
    return 0;
}
