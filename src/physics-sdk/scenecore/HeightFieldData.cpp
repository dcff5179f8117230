/*
 * Holds one heightfield's samples as a raw byte block and answers height, material and triangle
 * queries from it. A load checks the descriptor, copies the samples, scans the copy for materials
 * and height range, and then swaps everything in at once. Later block edits write into the same
 * buffer, widen the range and advance two change counters. Position queries go from a point to a
 * cell, from the cell to its four corner samples, and from those to a height; they answer 0 while
 * no grid is loaded. The sample and material accessors need a loaded grid and a sample number
 * inside it.
 */
#include "physics-sdk/scenecore/HeightFieldData.h"

#include "core/log/Assert.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/lowlevel/heightfield/LowLevelHeightfield.h"

#include <atomic>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// Every heightfield's sample writes, for HeightFieldData::sampleWritesEverywhere.
std::atomic<uint32_t> heightFieldSampleWrites{0};

static_assert(sizeof(HeightfieldSample) == 4, "the grid's samples are the low-level heightfield's");

// Copied out with memcpy because the stride may be any value from 4 up, so a sample need not start
// at an address aligned for its type.
int16_t heightFieldSampleHeight(const uint8_t* bytes) {
    HeightfieldSample sample;
    std::memcpy(&sample, bytes, sizeof(sample));
    return sample.height;
}

// The bytes of a rows x columns grid of stride-byte samples, or false when 64 bits cannot count them.
bool heightFieldGridBytes(uint32_t rows, uint32_t columns, uint32_t stride, uint64_t& bytes) {
    // Two 32-bit counts always fit in 64 bits when multiplied; it is the stride that can push the
    // product past them.
    uint64_t samples = 0;
    return !__builtin_mul_overflow(uint64_t{rows}, uint64_t{columns}, &samples) &&
           !__builtin_mul_overflow(samples, uint64_t{stride}, &bytes);
}

// What a load computes from the new samples before it replaces anything.
struct HeightFieldSummary {
    float minHeight = kUnlimitedValue;
    float maxHeight = kNegativeUnlimited;
    uint16_t material0 = kHeightFieldNoMaterial;
    uint16_t material1 = kHeightFieldNoMaterial;
};

// The first two material indices (below 127) that the cells use; both kHeightFieldNoMaterial when a third
// is used.
void heightFieldFindMaterials(const uint8_t* samples, uint32_t rows, uint32_t columns, uint32_t stride,
                              HeightFieldSummary& summary) {
    // One mark per index that counts as a material, so a material used by many cells is still
    // found once.
    uint32_t used[kHeightFieldMaterialSlots] = {};
    // The last row and last column start no cell, so their material bytes are not looked at: in a
    // 3 x 3 grid only samples 0, 1, 3 and 4 are read.
    for (uint32_t row = 0; row + 1 < rows; ++row) {
        for (uint32_t column = 0; column + 1 < columns; ++column) {
            HeightfieldSample sample;
            std::memcpy(&sample, samples + (size_t{row} * columns + column) * stride, sizeof(sample));
            const uint32_t first = sample.materialAndTessellation & kHeightfieldMaterialMask;
            const uint32_t second = sample.secondMaterial & kHeightfieldMaterialMask;
            if (first < kHeightFieldMaterialSlots) {
                used[first] = 1;
            }
            if (second < kHeightFieldMaterialSlots) {
                used[second] = 1;
            }
        }
    }
    // The slots fill in ascending index order, not in the order the cells use them. Cells using 5
    // and 2 give material0 = 2 and material1 = 5; if 9 is used as well, both slots go back to
    // kHeightFieldNoMaterial.
    uint32_t found = 0;
    for (uint32_t m = 0; m < kHeightFieldMaterialSlots; ++m) {
        if (used[m] == 0) {
            continue;
        }
        if (found == 0) {
            summary.material0 = static_cast<uint16_t>(m);
        } else if (found == 1) {
            summary.material1 = static_cast<uint16_t>(m);
        } else {
            summary.material0 = kHeightFieldNoMaterial;
            summary.material1 = kHeightFieldNoMaterial;
            return;
        }
        ++found;
    }
}

} // namespace

// Two rows and two columns guarantee at least one cell, which the cell arithmetic of the queries
// relies on. Value C is tested with >=, so a NaN there is refused too.
bool isHeightFieldDescriptorValid(const HeightFieldDescriptor& d) {
    return d.rowCount >= 2 && d.columnCount >= 2 && d.format == kHeightFieldFormatSamples &&
           d.sampleStride >= sizeof(HeightfieldSample) && d.heightfieldValueC >= 0.0f &&
           (d.flags & ~kHeightFieldKnownFlags) == 0 &&
           (d.heightfieldValueA == 0.0f || d.heightfieldValueB == 0.0f);
}

HeightFieldData::HeightFieldData() = default;

HeightFieldData::~HeightFieldData() {
    freeScratch(samples);
}

bool HeightFieldData::load(const HeightFieldDescriptor& descriptor, size_t sampleBytesGiven) {
    if (!isHeightFieldDescriptorValid(descriptor)) {
        return reportPhysicsError(
            kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
            "heightfield descriptor refused (rows %u, columns %u, format %u, stride %u, "
            "flags 0x%x)",
            descriptor.rowCount, descriptor.columnCount, descriptor.format, descriptor.sampleStride,
            descriptor.flags);
    }
    // A valid grid takes at least 2 x 2 x 4 = 16 bytes. Once this check passes, the size is no
    // more than sampleBytesGiven, so the later casts to size_t lose nothing.
    uint64_t bytes = 0;
    if (!heightFieldGridBytes(descriptor.rowCount, descriptor.columnCount, descriptor.sampleStride, bytes) ||
        bytes > sampleBytesGiven || (bytes != 0 && descriptor.samples == nullptr)) {
        return reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                                  "heightfield of %u x %u samples of %u bytes is past the %zu bytes given",
                                  descriptor.rowCount, descriptor.columnCount, descriptor.sampleStride,
                                  sampleBytesGiven);
    }
    if (descriptor.heightfieldValueA != 0.0f) {
        reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                           "heightfield value A is not 0 (%g)", descriptor.heightfieldValueA);
    }
    auto* fresh = static_cast<uint8_t*>(allocateScratch(static_cast<size_t>(bytes), kHeightFieldSamplesTag));
    if (fresh == nullptr) {
        return reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                                  "heightfield samples of %zu bytes", static_cast<size_t>(bytes));
    }
    std::memcpy(fresh, descriptor.samples, static_cast<size_t>(bytes));

    // The range starts inverted, so the first sample sets both ends.
    HeightFieldSummary summary;
    heightFieldFindMaterials(fresh, descriptor.rowCount, descriptor.columnCount, descriptor.sampleStride,
                             summary);
    const uint64_t count = uint64_t{descriptor.rowCount} * descriptor.columnCount;
    // Unlike the material scan this covers the last row and column as well, since those samples
    // are corners of cells.
    for (uint64_t s = 0; s < count; ++s) {
        const float h = static_cast<float>(heightFieldSampleHeight(fresh + s * descriptor.sampleStride));
        summary.minHeight = minFloat(summary.minHeight, h);
        summary.maxHeight = maxFloat(summary.maxHeight, h);
    }

    // Nothing from here on can fail, so the old grid is given up only now and the members always
    // describe the buffer they stand beside.
    freeScratch(samples);
    samples = fresh;
    rowCount = descriptor.rowCount;
    columnCount = descriptor.columnCount;
    format = descriptor.format;
    sampleStride = descriptor.sampleStride;
    heightfieldValueA = descriptor.heightfieldValueA;
    heightfieldValueB = descriptor.heightfieldValueB;
    heightfieldValueC = descriptor.heightfieldValueC;
    flags = descriptor.flags;
    minHeight = summary.minHeight;
    maxHeight = summary.maxHeight;
    singleMaterial0 = summary.material0;
    singleMaterial1 = summary.material1;
    return true;
}

bool HeightFieldData::saveDescriptor(HeightFieldDescriptor& out) const {
    out.rowCount = rowCount;
    out.columnCount = columnCount;
    out.format = format;
    out.sampleStride = sampleStride;
    out.samples = nullptr;
    out.heightfieldValueA = heightfieldValueA;
    out.heightfieldValueB = heightfieldValueB;
    out.heightfieldValueC = heightfieldValueC;
    out.flags = flags;
    return true;
}

size_t HeightFieldData::copySamples(void* buffer, size_t bufferBytes) const {
    // Widened before multiplying, so the product is not cut to 32 bits. The copy may end inside a
    // sample: a 3 x 3 grid of stride 4 has 36 bytes, and a 10-byte buffer gets two samples and
    // half of a third.
    const size_t total = size_t{rowCount} * columnCount * sampleStride;
    const size_t bytes = bufferBytes < total ? bufferBytes : total;
    if (bytes != 0) {
        std::memcpy(buffer, samples, bytes);
    }
    return bytes;
}

bool HeightFieldData::modifySamples(uint32_t startRow, uint32_t startColumn, uint32_t rows, uint32_t columns,
                                    uint32_t sourceStride, const void* source) {
    // The sums are taken in 64 bits: in 32 bits a start row of 0xFFFFFFFF plus 2 rows would wrap
    // to 1 and pass.
    if (uint64_t{startRow} + rows > rowCount || uint64_t{startColumn} + columns > columnCount ||
        (source == nullptr && rows != 0 && columns != 0)) {
        return reportPhysicsError(
            kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
            "heightfield block of %u x %u samples at (%u, %u) is not inside the %u x %u "
            "grid",
            rows, columns, startRow, startColumn, rowCount, columnCount);
    }
    const auto* from = static_cast<const uint8_t*>(source);
    for (uint32_t i = 0; i < rows; ++i) {
        // Start of the block's row in the grid: with 5 columns and stride 4, row 2 and column 1
        // give (2 x 5 + 1) x 4 = byte 44.
        uint8_t* to = samples + (size_t{startRow + i} * columnCount + startColumn) * sampleStride;
        const uint8_t* row = from + size_t{i} * sourceStride;
        // Only the distance between source rows is the caller's choice; within a row the source
        // samples must be spaced by the grid's own stride.
        std::memcpy(to, row, size_t{columns} * sampleStride);
        for (uint32_t j = 0; j < columns; ++j) {
            const float h = static_cast<float>(heightFieldSampleHeight(to + size_t{j} * sampleStride));
            // The range only grows here. Overwriting the highest sample with a lower one leaves
            // maxHeight as it was, so the range still encloses the grid but may be wider than it.
            minHeight = minFloat(minHeight, h);
            maxHeight = maxFloat(maxHeight, h);
        }
    }
    ++sampleChanges;
    // Relaxed order is enough for a count, but it does not make the sample bytes visible to
    // another thread.
    heightFieldSampleWrites.fetch_add(1, std::memory_order_relaxed);
    return true;
}

uint32_t HeightFieldData::sampleWritesEverywhere() {
    return heightFieldSampleWrites.load(std::memory_order_relaxed);
}

// x runs along the rows and z along the columns, in units of one sample spacing.
HeightFieldCellPosition HeightFieldData::cellAt(float x, float z) const {
    HeightFieldCellPosition cell{0, 0, 0.0f, 0.0f};
    if (samples == nullptr) {
        return cell; // nothing loaded: no cell
    }
    heightfieldLocateAxis(x, rowCount, cell.row, cell.fractionX);
    heightfieldLocateAxis(z, columnCount, cell.column, cell.fractionZ);
    return cell;
}

float HeightFieldData::interpolateHeight(float x, float z) const {
    if (samples == nullptr) {
        return 0.0f; // nothing loaded: no cell to interpolate
    }
    const HeightFieldCellPosition cell = cellAt(x, z);
    // The cell's first corner. With 5 columns, cell (1, 2) gives s = 7 and corners 7, 8, 12 and
    // 13; the cell must stay off the last row and column for these to exist.
    const uint32_t s = cell.row * columnCount + cell.column;
    return heightfieldCellHeight(sampleHeight(s), sampleHeight(s + 1), sampleHeight(s + columnCount),
                                 sampleHeight(s + columnCount + 1), isSplitCell(s), cell.fractionX,
                                 cell.fractionZ);
}

float HeightFieldData::getHeight(float x, float z) const {
    // The null test has to come first: in an empty grid rowCount - 1 would wrap to a huge number.
    // Both borders belong to the grid, so 4 rows accept x from 0 to 3 inclusive.
    if (samples == nullptr || x < 0.0f || z < 0.0f || x > static_cast<float>(rowCount - 1) ||
        z > static_cast<float>(columnCount - 1)) {
        return 0.0f;
    }
    return interpolateHeight(x, z);
}

// Every per-sample accessor goes through here, and the assertion is the only range check, so
// callers must pass a number inside the grid.
const uint8_t* HeightFieldData::sampleBytes(uint32_t sample) const {
    VIREO_ASSERT(samples != nullptr && uint64_t{sample} < uint64_t{rowCount} * columnCount,
                 "a sample of the loaded grid");
    return samples + size_t{sample} * sampleStride;
}

float HeightFieldData::sampleHeight(uint32_t sample) const {
    return static_cast<float>(heightFieldSampleHeight(sampleBytes(sample)));
}

// Bytes 0 and 1 hold the height; byte 2 shares the split bit with the first material, hence the
// masks here and in material0.
bool HeightFieldData::isSplitCell(uint32_t sample) const {
    return (sampleBytes(sample)[2] & kHeightfieldTessellationBit) != 0;
}

uint32_t HeightFieldData::material0(uint32_t sample) const {
    return sampleBytes(sample)[2] & kHeightfieldMaterialMask;
}

uint32_t HeightFieldData::material1(uint32_t sample) const {
    return sampleBytes(sample)[3] & kHeightfieldMaterialMask;
}

// Each cell owns two consecutive triangle numbers: triangle 7 is the second one of cell 3 and
// takes material1.
uint32_t HeightFieldData::triangleMaterial(uint32_t triangle) const {
    return (triangle & 1) == 0 ? material0(triangle / 2) : material1(triangle / 2);
}

bool HeightFieldData::isValidTriangle(uint32_t triangle) const {
    const uint32_t cell = triangle / 2;
    // The column test guards the division and, as load sets both counts together, also keeps
    // rowCount - 1 from wrapping. With 3 rows of 4 columns, triangle 9 (cell 4) is valid, while
    // triangles 7 (cell 3, last column) and 16 (cell 8, last row) are not.
    return columnCount != 0 && cell / columnCount < rowCount - 1 && cell % columnCount < columnCount - 1;
}

} // namespace vireo::physicssdk
