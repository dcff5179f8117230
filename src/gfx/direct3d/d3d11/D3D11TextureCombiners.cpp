// The Direct3D 11 device's texture combiners: a fixed-function pass's texture stages become the generated
// programs' key (stage count, combiner words) with each stage's texture bound at its unit and its constant
// colour in the stage's colour vector.
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"
#include "gfx/shaders/PassStateValues.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderPassState.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

// The unit states and colours of a set sit on the stack: a set holds at most eight stages.
static_assert(kD3D11TextureUnits * (sizeof(TextureUnitRecord) + sizeof(ColorRGBA)) < 2000,
              "the combiner scratch arrays fit the stack");

// The units a set binds: its stages, at most the device's texture units and the eight the key holds.
int32_t combinersUnitCount(const D3D11TextureCombinerSet& set) {
    // Yields the same count for resolving and for applying a set. With 6 stages and a device limit
    // of 4 the result is 4; a negative count becomes 0. The upper bound also keeps indices inside
    // the scratch arrays and the key's combiner arrays.
    return std::clamp(std::min(set.count, getGraphicsCaps().fixedFunctionTextureUnits), 0,
                      kD3D11TextureUnits);
}

} // namespace

// Refuses a bad count by returning null. Zero stages are valid, even with a null pointer. The set
// keeps the stages pointer it is given, so the stage array must stay alive and in place for as
// long as the set is used.
D3D11TextureCombinerSet* D3D11GraphicsDevice::createTextureCombiners(int32_t count,
                                                                     const TextureStage* stages) {
    if (count < 0 || (count > 0 && stages == nullptr) ||
        count > getGraphicsCaps().fixedFunctionTextureUnits) {
        return nullptr;
    }
    // Reached only when the device limit itself exceeds eight; a count above the device limit has
    // already returned null without a report.
    if (count > kD3D11TextureUnits) {
        VIREO_REPORT_ERROR(
            "A fixed-function pass has more than eight texture stages; Direct3D 11 draws at most "
            "eight: the pass is refused");
        return nullptr;
    }
    D3D11TextureCombinerSet* set = VIREO_NEW(D3D11TextureCombinerSet, kMemLabelGfxDevice);
    set->environments = stages;
    set->count = count;
    return set;
}

// Takes the address of the caller's pointer so that it can be nulled; a second call with the same
// variable then does nothing.
void D3D11GraphicsDevice::destroyTextureCombiners(D3D11TextureCombinerSet** set) {
    if (set == nullptr || *set == nullptr) {
        return;
    }
    VIREO_DELETE(*set, kMemLabelGfxDevice);
    *set = nullptr;
}

void D3D11GraphicsDevice::setTextureCombiners(const D3D11TextureCombinerSet* set,
                                              const PropertySheet* sheet) {
    if (set == nullptr) {
        return;
    }
    // Left uninitialised: resolveTextureCombiners fills the first entries and
    // setTextureCombinersWithUnitStates reads just as many, since both take their count from
    // combinersUnitCount.
    TextureUnitRecord states[kD3D11TextureUnits];
    ColorRGBA colors[kD3D11TextureUnits];
    resolveTextureCombiners(*set, sheet, states, colors);
    setTextureCombinersWithUnitStates(set, states, colors);
}

// Evaluates the stages against the sheet without touching device state, so the results can be
// applied separately. Both output arrays need room for the returned number of entries.
int32_t D3D11GraphicsDevice::resolveTextureCombiners(const D3D11TextureCombinerSet& set,
                                                     const PropertySheet* sheet, TextureUnitRecord* states,
                                                     ColorRGBA* colors) {
    const int32_t count = combinersUnitCount(set);
    for (int32_t i = 0; i < count; ++i) {
        const TextureStage& stage = set.environments[i];
        findTextureBindingAnyDimension(sheet, stage.textureProperty)
            ->fillUnitState(i, stage.matrixProperty, sheet, states[i]);
        float color[4];
        evaluateStateVector(stage.constantColor, sheet, color);
        colors[i] = ColorRGBA{color[0], color[1], color[2], color[3]};
    }
    return count;
}

// Applies already resolved states; the arrays must cover the set's unit count. The combiner words
// still come from the set's stage array, not from the resolved data.
void D3D11GraphicsDevice::setTextureCombinersWithUnitStates(const D3D11TextureCombinerSet* set,
                                                            const TextureUnitRecord* states,
                                                            const ColorRGBA* colors) {
    if (set == nullptr) {
        return;
    }
    const int32_t count = combinersUnitCount(*set);
    for (int32_t i = 0; i < count; ++i) {
        applyTextureUnitState(kD3D11StagePixel, i, states[i]);
        const ColorRGBA& color = colors[i];
        m_builtinVectors[kD3D11VectorStageColor0 + i] = {color.r, color.g, color.b, color.a};
        m_fixedKey.colorCombiners[i] = set->environments[i].colorCombiner;
        m_fixedKey.alphaCombiners[i] = set->environments[i].alphaCombiner;
    }
    m_fixedKey.stageCount = static_cast<uint32_t>(count);
    // One bit for each unit in use: 3 stages give (1 << 3) - 1 = 7, keeping bits 0 to 2, and 0
    // stages give 0. Without the masking, bits left by an earlier pass with more stages would stay
    // in the key and select a different program. The count is at most 8, so the shift stays in
    // range.
    const uint32_t kept = (1u << count) - 1u;
    m_fixedKey.cubeMask &= kept;
    m_fixedKey.volumeMask &= kept;
    m_fixedKey.projectedMask &= kept;
}

void D3D11GraphicsDevice::applyTextureUnitState(int32_t stage, int32_t unit,
                                                const TextureUnitRecord& record) {
    // The low four bits of flags hold the dimension and the next four go to the texture transform:
    // flags 0x23 gives dimension 3 and transform value 2.
    const auto dimension = static_cast<int32_t>(record.flags & 0xFu);
    setTexture(stage, unit, unit, record.textureId, dimension, record.mipBias);
    // Texture transforms are set for pixel-stage units 0 to 7 only; for other stages or units just
    // the texture is set.
    if (stage == kD3D11StagePixel && unit >= 0 && unit < kD3D11TextureUnits) {
        Matrix4x4 matrix;
        std::memcpy(matrix.m, record.matrix, sizeof(matrix.m));
        setTextureTransform(unit, dimension, static_cast<int32_t>(record.flags >> 4 & 0xFu),
                            (record.flags & kTextureUnitIdentityFlag) != 0, matrix);
    }
}

} // namespace vireo
