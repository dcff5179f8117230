#pragma once
// The SDK's heightfield object: a grid of 16-bit height samples loaded from a descriptor, with per-cell
// material indices and a per-cell split flag, the height range and the first two materials its cells use.
// Heightfield shapes read heights, materials and cell triangles from it. Its samples have the layout of
// the low-level heightfield's (HeightfieldSample: the height, then the cell's split bit and first
// material, then its second material), and its cell search and height interpolation are the low-level
// heightfield's own (heightfieldLocateAxis, heightfieldCellHeight), so the two agree on every point.
//
// The descriptor usually comes from stored terrain: load refuses, with code 1 and the old grid kept, a
// descriptor that fails isHeightFieldDescriptorValid and one whose rows x columns x stride overflows or
// passes the bytes the caller says the samples hold. It builds the new samples first and replaces the
// old grid only when that succeeded, so a failed allocation (code 3) keeps the old grid too.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/scenecore/HeightFieldDescriptor.h"

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

class PhysicsHeightField;

// A single-material slot no material fills.
inline constexpr uint16_t kHeightFieldNoMaterial = 0xFFFF;
// Material indices 0 to 126 count as used materials; 127 never does.
inline constexpr uint32_t kHeightFieldMaterialSlots = 127;
// The secondary allocator's tag of the samples.
inline constexpr uint32_t kHeightFieldSamplesTag = 51;

// A point's cell and its fractions within it.
struct HeightFieldCellPosition {
    uint32_t row;
    uint32_t column;
    float fractionX;
    float fractionZ;
};

class HeightFieldDataBase {
public:
    virtual ~HeightFieldDataBase() = default;

protected:
    HeightFieldDataBase() = default;
    HeightFieldDataBase(const HeightFieldDataBase&) = default;
    HeightFieldDataBase& operator=(const HeightFieldDataBase&) = default;
};

class HeightFieldData : public HeightFieldDataBase {
public:
    // An empty grid: format 1, all counts 0, both material slots kHeightFieldNoMaterial.
    HeightFieldData();
    ~HeightFieldData() override;
    HeightFieldData(const HeightFieldData&) = delete;
    HeightFieldData& operator=(const HeightFieldData&) = delete;

    // Loads the descriptor, whose samples pointer holds sampleBytes bytes. False with code 1, nothing
    // changed, for an invalid descriptor or a grid of more bytes than given (or than 64 bits count); false
    // with code 3, nothing changed, when the samples cannot be allocated. A non-zero value A warns (206) and
    // loads. Both material slots are found afresh from the new cells.
    bool load(const HeightFieldDescriptor& descriptor, size_t sampleBytes);
    // The members as a descriptor, its samples pointer null; true.
    bool saveDescriptor(HeightFieldDescriptor& out) const;
    // Copies min(bufferBytes, rows x columns x stride) bytes of the samples; answers that count.
    size_t copySamples(void* buffer, size_t bufferBytes) const;
    // Copies a block of rows x columns samples (source rows sourceStride bytes apart) over the samples from
    // (startRow, startColumn) on, widening the height range by each copied height. False with code 1,
    // nothing copied, for a block that does not lie inside the grid or a null source.
    bool modifySamples(uint32_t startRow, uint32_t startColumn, uint32_t rows, uint32_t columns,
                       uint32_t sourceStride, const void* source);

    // 0 outside [0, rowCount - 1] x [0, columnCount - 1], else interpolateHeight.
    float getHeight(float x, float z) const;
    // The height of the cell triangle under (x, z), the cell clamped to the grid (0 before a load).
    float interpolateHeight(float x, float z) const;
    HeightFieldCellPosition cellAt(float x, float z) const;
    // Sample numbers are row x columnCount + column and below rowCount x columnCount; triangle t belongs to
    // the cell of sample t / 2 (its first triangle when even).
    float sampleHeight(uint32_t sample) const;
    bool isSplitCell(uint32_t sample) const;
    uint32_t material0(uint32_t sample) const;
    uint32_t material1(uint32_t sample) const;
    uint32_t triangleMaterial(uint32_t triangle) const;
    // Whether the triangle's cell exists: the last sample of each row and the last row start none.
    bool isValidTriangle(uint32_t triangle) const;

    uint32_t getRowCount() const { return rowCount; }
    uint32_t getColumnCount() const { return columnCount; }
    uint32_t getFormat() const { return format; }
    uint32_t getSampleStride() const { return sampleStride; }
    const void* getSamples() const { return samples; }
    float getValueA() const { return heightfieldValueA; }
    float getValueB() const { return heightfieldValueB; }
    float getValueC() const { return heightfieldValueC; }
    uint32_t getFlags() const { return flags; }
    float getMinHeight() const { return minHeight; }
    float getMaxHeight() const { return maxHeight; }
    // The sample blocks modifySamples wrote so far: a shape on the grid sees its geometry change with it.
    uint32_t getSampleChangeCount() const { return sampleChanges; }
    // The sample blocks modifySamples wrote so far in all heightfields of the process (the heightfields are
    // shared between scenes).
    static uint32_t sampleWritesEverywhere();
    uint16_t getSingleMaterial0() const { return singleMaterial0; }
    uint16_t getSingleMaterial1() const { return singleMaterial1; }
    // The shared object the SDK root made around this grid (null for a grid no root owns).
    void setUserObject(PhysicsHeightField* owner) { userObject = owner; }
    PhysicsHeightField* getUserObject() const { return userObject; }

private:
    const uint8_t* sampleBytes(uint32_t sample) const;

    uint32_t rowCount = 0;
    uint32_t columnCount = 0;
    uint32_t format = kHeightFieldFormatSamples;
    uint32_t sampleStride = 0;
    uint8_t* samples = nullptr;
    float heightfieldValueA = 0.0f;
    float heightfieldValueB = 0.0f;
    float heightfieldValueC = 0.0f;
    uint32_t flags = 0;
    float minHeight = 0.0f;
    float maxHeight = 0.0f;
    uint16_t singleMaterial0 = kHeightFieldNoMaterial;
    uint16_t singleMaterial1 = kHeightFieldNoMaterial;
    PhysicsHeightField* userObject = nullptr;
    uint32_t sampleChanges = 0;
};

} // namespace vireo::physicssdk
