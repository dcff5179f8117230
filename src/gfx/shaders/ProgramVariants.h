#pragma once
// Program variants: one compiled device program per keyword combination of a pass's program slot. A
// ProgramVariantSet holds the variants that suit the current device with their keyword masks, picks the one
// that best matches the enabled keywords (popcount of the enabled keywords it has, minus 16 for each
// keyword it has that is not enabled; the first wins ties) and keeps that pick per mask.

#include "core/containers/DynamicArray.h"
#include "core/containers/OpenHashMap.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "gfx/shaders/ShaderProgramBackEnd.h"
#include "gfx/shaders/compiler/CompileMessages.h"
#include "math/VertexInputBindings.h"

#include <atomic>
#include <cstdint>

namespace vireo {

class GpuProgram;
class GraphicsDevice;
struct SubProgramNode;

inline constexpr int32_t kFogModeTableCount = 4;

// The hash of the selection cache's keyword masks: the mask times 4097, plus 0x7ED55D16, folded with its
// own bits 19 up and 0xC761C23C, then x + (x << 5) + 0x165667B1, in 32 bits.
inline uint32_t hashKeywordMaskForSelection(ShaderKeywordMask mask) {
    const uint64_t product = mask * 4097u + 0x7ED55D16u;
    const uint32_t x = static_cast<uint32_t>(product) ^ static_cast<uint32_t>(product >> 19) ^ 0xC761C23Cu;
    return x + (x << 5) + 0x165667B1u;
}

struct KeywordMaskSelectionHasher {
    size_t operator()(ShaderKeywordMask mask) const noexcept { return hashKeywordMaskForSelection(mask); }
};
// GpuProgram::flags bit: the program has more texture parameters than the device takes.
inline constexpr uint8_t kGpuProgramTooManyTextures = 1;

struct GpuProgramVariant {
    GpuProgramVariant() = default;
    // Deletes the device program and each distinct parameter table once.
    ~GpuProgramVariant();
    GpuProgramVariant(const GpuProgramVariant&) = delete;
    GpuProgramVariant& operator=(const GpuProgramVariant&) = delete;

    bool isValid() const;

    // By fog mode 0-3: four distinct tables, or one shared by all four.
    GpuProgramParameters* parameterTables[kFogModeTableCount] = {};
    VertexInputBindings inputBindings;
    GpuProgram* deviceProgram = nullptr;
    // Where the program was made, to delete it there.
    GraphicsDevice* device = nullptr;
    ShaderProgramBackEnd* backEnd = nullptr;
};

class ProgramVariantSet {
public:
    ProgramVariantSet(int32_t programSlot, int32_t setValue);
    ~ProgramVariantSet();
    ProgramVariantSet(const ProgramVariantSet&) = delete;
    ProgramVariantSet& operator=(const ProgramVariantSet&) = delete;

    void addReference() { m_references.fetch_add(1, std::memory_order_relaxed); }
    void release();
    int32_t referenceCount() const { return m_references.load(std::memory_order_relaxed); }

    // Keeps a valid variant (any on the null renderer) with its mask; a refused one marks the set and is
    // destroyed. Null is ignored.
    void addVariant(GpuProgramVariant* variant, ShaderKeywordMask mask, bool nullRenderer);
    bool isUsable() const { return (attempted != 0 || programSetValue != -1) && anyFailed == 0; }
    uint32_t computeChannelMask();
    GpuProgramVariant* findBestVariant(ShaderKeywordMask enabled) const;
    // The best variant for the mask, from the cache after the first time (null results are kept too).
    GpuProgramVariant* select(ShaderKeywordMask enabled);

    DynamicArray<GpuProgramVariant*> variants{kMemLabelShaderArrays};
    DynamicArray<ShaderKeywordMask> masks = DynamicArray<ShaderKeywordMask>(kMemLabelShaderArrays);
    OpenHashMap<ShaderKeywordMask, GpuProgramVariant*, kMemLabelHashMapBuckets, KeywordMaskSelectionHasher>
        selectionCache;
    int32_t programSetValue = -1;
    int32_t slot = 0;
    uint8_t attempted = 0;
    uint8_t anyFailed = 0;
    uint8_t usesSpecialKeyword = 0;

    // The cache's empty key is the all-ones mask, which cannot be stored there: its pick is kept here.
    static constexpr ShaderKeywordMask kCacheEmptyKey = ~ShaderKeywordMask{0};
    GpuProgramVariant* allKeywordsPick = nullptr;
    uint8_t allKeywordsPicked = 0;

    // How many times select scored the variants (the cache answers the rest).
    int32_t scoringRuns = 0;

private:
    std::atomic<int32_t> m_references{1};
};

// A variant of one compiled sub-program on the device: its program, parameter tables and vertex inputs.
// Every registered property name joins usedProperties. Null when the back end makes no program.
GpuProgramVariant* buildProgramVariant(GraphicsDevice* device, ShaderProgramBackEnd& backEnd,
                                       const SubProgramNode& node, CompileMessageSet* messages,
                                       UsedPropertySet& usedProperties);

// The set of a pass's program slot from its block's sub-programs, one reference held by the caller.
ProgramVariantSet* buildProgramVariantSet(const DynamicArray<SubProgramNode>& subPrograms, int32_t slot,
                                          int32_t programSetValue, CompileMessageSet* messages,
                                          UsedPropertySet& usedProperties);

} // namespace vireo
