// The Direct3D 9 device's draw-time set-up: the colour of the texture factor and the combiner programs,
// the application of texture combiners, the programs' built-in values, and prepareDraw.
#include "core/containers/NumericHelpers.h"
#include "core/log/Log.h"
#include "core/names/NameId.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/direct3d/d3d9/D3D9DeviceCreation.h"
#include "gfx/direct3d/d3d9/D3D9GraphicsDevice.h"
#include "gfx/direct3d/d3d9/D3D9Runtime.h"
#include "gfx/direct3d/d3d9/D3D9TextureCombiners.h"
#include "gfx/opengl/gles/GlesPrograms.h"
#include "gfx/shaders/GpuProgramParameters.h"
#include "gfx/shaders/PassStateValues.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderProgramBackEnd.h"
#include "host/d3d9/D3D9Interfaces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <tuple>

namespace vireo {

using namespace host;

namespace {

// The pixel register the combiner programs read the colour from.
constexpr int32_t kDrawColorRegister = 4;
// Kind numbers double as indices: 1 is the vertex stage and 2 the pixel stage in arrays of
// kShaderStageCount. The arrays m_builtinRegisters, m_vertexConstants and m_pixelConstants have no
// entry for 0, so m_builtinRegisters is indexed by kind minus one.
constexpr int32_t kDrawPixelKind = 2;

constexpr int32_t kDrawVertexKind = 1;
// The built-in slots of the matrices.
constexpr int32_t kDrawSlotMvp = 0;
constexpr int32_t kDrawSlotModelView = 1;
constexpr int32_t kDrawSlotWorld = 2;
constexpr int32_t kDrawSlotInverseWorld = 3;
// The same model-view matrix as slot 1, but written without transposing, so each register holds a
// column instead of a row.
constexpr int32_t kDrawSlotModelViewAsStored = 4;
constexpr int32_t kDrawSlotInverseModelView = 5;
constexpr int32_t kDrawSlotTextureMatrix0 = 6;
// With the first one at slot 6, the eight texture matrices take slots 6 to 13.
constexpr int32_t kDrawTextureMatrixSlots = 8;

// The name of each built-in slot (-1: a slot without one), interned once.
const int32_t* drawBuiltinNames() {
    // A function-local static is filled on the first call, so the names are interned then and not
    // during static initialisation. The array lives until the program ends, which keeps the
    // returned pointer valid.
    static const auto names = [] {
        std::array<int32_t, kD3D9BuiltinSlots> ids{};
        for (int32_t slot = 0; slot < kD3D9BuiltinSlots; ++slot) {
            const bool matrix = slot < kDrawSlotTextureMatrix0 + kDrawTextureMatrixSlots;
            // The vector slot is tested first, so it gets its own name even if its number should
            // fall in the matrix range. A slot that is neither has a null name and ends up as -1,
            // which findD3D9BuiltinRegisters skips.
            const char* name = slot == kD3D9BuiltinVectorSlot ? kD3D9BuiltinVectorName
                               : matrix                       ? getBuiltinMatrixName(slot)
                                                              : nullptr;
            ids[static_cast<size_t>(slot)] = name != nullptr ? NameId(name).id : -1;
        }
        return ids;
    }();
    return names.data();
}

// The length of the world matrix's first column: the uniform scale the normal matrices undo.
float drawWorldScale(const Matrix4x4& world) {
    // Just the first column is measured, so the result holds for uniform scaling: a column (0, 2,
    // 0) gives 2, whatever the other two columns are.
    return std::sqrt(world.m[0] * world.m[0] + world.m[1] * world.m[1] + world.m[2] * world.m[2]);
}

// The upper-left 3 x 3 of the matrix times the factor.
void drawScaleUpperLeft(Matrix4x4& matrix, float factor) {
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            // Storage goes column by column, so column 2, row 1 is m[9]. The translation in m[12]
            // to m[14] and the bottom row keep their values.
            matrix.m[column * 4 + row] *= factor;
        }
    }
}

// A stage colour channel as a byte of the texture factor: clamped to [0, 1], rounded.
uint32_t drawFactorByte(float value) {
    // NaN is replaced first because std::clamp would pass it through and std::lround has no
    // defined result for it. In range, halves round up: 0.5 becomes 127.5 and then 128.
    const float clamped = std::clamp(std::isnan(value) ? 0.0f : value, 0.0f, 1.0f);
    return static_cast<uint32_t>(std::lround(clamped * 255.0f));
}

} // namespace

// Stores the colour in both places where drawing without a pixel program can read it: the texture
// factor for the fixed-function stages and a pixel register for the combiner programs. With a
// pixel program bound nothing is written, since the register may hold one of that program's own
// constants.
void D3D9GraphicsDevice::setColor(const ColorRGBA& color) {
    if (m_pixelProgram != nullptr) {
        return;
    }
    if (IDirect3DDevice9* native = getD3D9Device()) {
        // The native colour is packed as alpha, red, green, blue from the top byte down, whereas
        // the register below takes red, green, blue, alpha.
        const D3DCOLOR factor = static_cast<D3DCOLOR>(unitFloatToByte(color.a)) << 24 |
                                static_cast<D3DCOLOR>(unitFloatToByte(color.r)) << 16 |
                                static_cast<D3DCOLOR>(unitFloatToByte(color.g)) << 8 |
                                static_cast<D3DCOLOR>(unitFloatToByte(color.b));
        native->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
    }
    const float vector[4] = {color.r, color.g, color.b, color.a};
    ShaderConstantCache::setVector(constantWriteTarget(), 0, kDrawColorRegister, vector);
}

D3D9TextureCombiners* D3D9GraphicsDevice::createTextureCombiners(int32_t count, const TextureStage* stages,
                                                                 const PropertySheet* sheet,
                                                                 bool primaryColor, bool closingLine) {
    return createD3D9TextureCombiners(count, stages, sheet, primaryColor, closingLine);
}

void D3D9GraphicsDevice::destroyTextureCombiners(D3D9TextureCombiners** combiners) {
    destroyD3D9TextureCombiners(combiners);
}

// Works out the texture units and stage colours from the property sheet and applies them at once.
// resolveTextureCombiners does the same evaluation but stores the result for bindResolvedCombiners
// to apply later. Null combiners leave the current ones in force.
void D3D9GraphicsDevice::setTextureCombiners(const D3D9TextureCombiners* combiners,
                                             const PropertySheet* values) {
    if (combiners == nullptr) {
        return;
    }
    // At most eight stages: both arrays stay well below 2000 bytes on the stack.
    TextureUnitRecord units[kD3D9CombinerStageEntries - 1];
    float colors[kD3D9CombinerStageEntries - 1][4] = {};
    const int32_t simultaneous = std::max(0, getGraphicsCaps().textureImageUnits);
    const int32_t unitCount = std::min(combiners->count, simultaneous);
    for (int32_t i = 0; i < unitCount; ++i) {
        findTextureBindingAnyDimension(values, combiners->stages[i].textureProperty)
            ->fillUnitState(i, combiners->stages[i].matrixProperty, values, units[i]);
    }
    // Colours are evaluated for every stage, even past the texture unit limit, because
    // applyTextureCombiners may read them as shader constants or as the texture factor without
    // regard to that limit.
    for (int32_t i = 0; i < combiners->count; ++i) {
        evaluateStateVector(combiners->stages[i].constantColor, values, colors[i]);
    }
    applyTextureCombiners(combiners, units, colors);
}

// Writes a self-contained block of values: the head, then count unit records, then count colours
// of four floats. With two stages the colours take the last 32 bytes. The head holds the address
// of the combiners and not a copy, so they have to outlive the block. bindResolvedCombiners reads
// the same layout, and both must change together.
void D3D9GraphicsDevice::resolveTextureCombiners(const D3D9TextureCombiners& combiners,
                                                 const PropertySheet* values, DynamicArray<uint8_t>& out) {
    TextureUnitRecord units[kD3D9CombinerStageEntries - 1];
    float colors[kD3D9CombinerStageEntries - 1][4] = {};
    const int32_t count = std::clamp(combiners.count, 0, kD3D9CombinerStageEntries - 1);
    // Records from unitCount on are not filled in but are still copied, which keeps the offset of
    // the colours dependent on count alone. applyTextureCombiners stops at the texture unit limit
    // and does not read them.
    const int32_t unitCount = std::min(count, std::max(0, getGraphicsCaps().textureImageUnits));
    for (int32_t i = 0; i < unitCount; ++i) {
        findTextureBindingAnyDimension(values, combiners.stages[i].textureProperty)
            ->fillUnitState(i, combiners.stages[i].matrixProperty, values, units[i]);
    }
    for (int32_t i = 0; i < count; ++i) {
        evaluateStateVector(combiners.stages[i].constantColor, values, colors[i]);
    }
    D3D9ResolvedCombiners head;
    head.combiners = &combiners;
    head.count = count;
    const auto entries = static_cast<size_t>(count);
    out.resizeUninitialized(sizeof(head) + entries * (sizeof(TextureUnitRecord) + sizeof(colors[0])));
    std::memcpy(out.data(), &head, sizeof(head));
    std::memcpy(out.data() + sizeof(head), static_cast<const void*>(units),
                entries * sizeof(TextureUnitRecord));
    std::memcpy(out.data() + sizeof(head) + entries * sizeof(TextureUnitRecord), colors,
                entries * sizeof(colors[0]));
}

// A non-empty block at index 0 means fixed-function combiners, and then the programs of the other
// stages are ignored. Otherwise stages 1 and 2 are bound together in one setGpuPrograms call.
void D3D9GraphicsDevice::setResolvedStagePrograms(const GpuProgramList* const[kShaderStageCount],
                                                  GpuProgram* const programs[kShaderStageCount],
                                                  const int32_t blobSizes[kShaderStageCount],
                                                  const void* const blobs[kShaderStageCount]) {
    if (blobs[0] != nullptr && blobSizes[0] > 0) {
        bindResolvedCombiners(static_cast<const uint8_t*>(blobs[0]), static_cast<size_t>(blobSizes[0]));
        return;
    }
    GpuProgram* stagePrograms[kShaderStageCount] = {};
    const GpuProgramParameters* tables[kShaderStageCount] = {};
    const uint8_t* stageValues[kShaderStageCount] = {};
    for (int32_t stage = 1; stage <= 2; ++stage) {
        // A stage whose values cannot be read keeps its null entry in all the arrays handed on, so
        // a program is never passed along without its values.
        if (programs[stage] != nullptr &&
            readResolvedStageValues(blobs[stage], blobSizes[stage], tables[stage], stageValues[stage])) {
            stagePrograms[stage] = programs[stage];
        }
    }
    setGpuPrograms(stagePrograms, tables, stageValues);
}

// Unpacks the block written by resolveTextureCombiners. Everything is copied out with memcpy
// because the bytes need not be aligned for the records.
void D3D9GraphicsDevice::bindResolvedCombiners(const uint8_t* data, size_t size) {
    D3D9ResolvedCombiners head;
    if (size >= sizeof(head)) {
        std::memcpy(&head, data, sizeof(head));
    }
    TextureUnitRecord units[kD3D9CombinerStageEntries - 1];
    float colors[kD3D9CombinerStageEntries - 1][4] = {};
    const size_t entryBytes = sizeof(TextureUnitRecord) + sizeof(colors[0]);
    // The tests run in this order on purpose: the head is looked at only once the size shows that
    // it was copied, and the count is range-checked before it is multiplied, so a negative or huge
    // count cannot wrap the product. A block longer than needed passes, and its extra bytes are
    // ignored.
    if (size < sizeof(head) || head.combiners == nullptr || head.count < 0 ||
        head.count > kD3D9CombinerStageEntries - 1 ||
        sizeof(head) + static_cast<size_t>(head.count) * entryBytes > size) {
        VIREO_REPORT_ERROR(
            "setResolvedStagePrograms: the fixed-function combiners' values do not match their "
            "size; they are not bound");
        return;
    }
    // A pixel shader in force takes the place of the combiners, so the values are dropped. The
    // check comes after validation, which means a malformed block is reported either way.
    if (pixelShaderInForce() != nullptr) {
        return;
    }
    const auto entries = static_cast<size_t>(head.count);
    std::memcpy(static_cast<void*>(units), data + sizeof(head), entries * sizeof(TextureUnitRecord));
    std::memcpy(colors, data + sizeof(head) + entries * sizeof(TextureUnitRecord),
                entries * sizeof(colors[0]));
    applyTextureCombiners(head.combiners, units, colors);
}

// The common last step of the immediate and the stored path. It binds the textures and clears the
// unused samplers first, then sets either the combiners' pixel shader with its constants or the
// texture-stage states with no shader.
void D3D9GraphicsDevice::applyTextureCombiners(const D3D9TextureCombiners* combiners,
                                               const TextureUnitRecord* unitStates,
                                               const float (*colors)[4]) {
    IDirect3DDevice9* native = getD3D9Device();
    if (combiners == nullptr || native == nullptr) {
        return;
    }
    const int32_t simultaneous = std::min(getGraphicsCaps().textureImageUnits, kD3D9PixelSamplers);
    for (int32_t i = 0; i < simultaneous; ++i) {
        if (i < combiners->count) {
            const TextureUnitRecord& unit = unitStates[i];
            // Bits 0 to 3 of the flags hold the texture dimension and bits 4 to 7 a second field
            // for the texture transform: 0x12 splits into dimension 2 and field 1.
            const int32_t dimension = static_cast<int32_t>(unit.flags & 0xFu);
            setTexture(kDrawPixelKind, i, 0, unit.textureId, dimension, unit.mipBias);
            // Direct3D 9 has texture transforms for eight stages, while there can be more pixel
            // samplers than that.
            if (i < 8) {
                Matrix4x4 matrix;
                std::memcpy(matrix.m, unit.matrix, sizeof(matrix.m));
                setTextureTransform(i, dimension, static_cast<int32_t>(unit.flags >> 4 & 0xFu),
                                    (unit.flags & kTextureUnitIdentityFlag) != 0, matrix);
            }
            continue;
        }
        // The fixed function draws no stage from here on.
        if (i < kFixedFunctionStages &&
            m_fixedKey.bits(kFixedKeyStageCountFirst, 4) > static_cast<uint32_t>(i)) {
            // Lowers the stage count in the key to the first unused stage and never raises it.
            // With a count of 3 in the key and one combiner stage, i = 1 sets it to 1, and i = 2
            // then finds nothing to lower.
            m_fixedKey.setBits(kFixedKeyStageCountFirst, 4, static_cast<uint32_t>(i));
        }
        D3D9SamplerCacheEntry& entry = m_samplers[i];
        // The sampler record mirrors the device, so an empty unit needs no call. When a texture is
        // unbound, its id and mip bias are reset too; otherwise the record would go on describing
        // a binding that is gone.
        if (entry.textureId != 0) {
            native->SetTexture(static_cast<uint32_t>(i), nullptr);
            entry.textureId = 0;
            entry.mipBias = kD3D9UnknownFloat;
        }
    }
    if (combiners->pixelShader != nullptr) {
        // Stage k's colour goes to pixel register k. The second bound matters because the callers
        // fill colours just up to count.
        for (int32_t k = 0; k < combiners->stageCountUsed && k < combiners->count; ++k) {
            ShaderConstantCache::setVector(constantWriteTarget(), kDrawPixelKind, k, colors[k]);
        }
        // The serial of the last bound combiner program saves setting the same shader again. The
        // constants above are written regardless, since the colours can change while the program
        // stays the same.
        if (combiners->serial != m_combinerProgram) {
            native->SetPixelShader(combiners->pixelShader);
            m_combinerProgram = combiners->serial;
        }
        // The texture-stage operations are left as they are, because Direct3D 9 does not use them
        // while a pixel shader is bound.
        return;
    }
    // A negative stage means no stage needs the texture factor, and the value from setColor stays.
    // Otherwise that stage's colour replaces it: (1, 0.5, 0, 1) is packed as 0xFFFF8000.
    if (combiners->textureFactorStage >= 0) {
        const float* color = colors[combiners->textureFactorStage];
        native->SetRenderState(D3DRS_TEXTUREFACTOR,
                               drawFactorByte(color[3]) << 24 | drawFactorByte(color[0]) << 16 |
                                   drawFactorByte(color[1]) << 8 | drawFactorByte(color[2]));
    }
    // The order has to match the words of stageSettings: operation, arguments 1, 2 and 0 for
    // colour, then the same four for alpha.
    static constexpr D3DTEXTURESTAGESTATETYPE kStageStates[kD3D9StageWordCount] = {
        D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_COLORARG0,
        D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2, D3DTSS_ALPHAARG0};
    for (int32_t stage = 0; stage < combiners->stageCountUsed; ++stage) {
        for (int32_t word = 0; word < kD3D9StageWordCount; ++word) {
            native->SetTextureStageState(static_cast<uint32_t>(stage), kStageStates[word],
                                         combiners->stageSettings[stage][word]);
        }
    }
    // Direct3D stops at the first stage whose colour operation is disabled, so one disabled stage
    // ends the chain and later ones may keep old settings. With all eight in use there is no next
    // stage to disable.
    if (combiners->stageCountUsed < 8) {
        const uint32_t next = static_cast<uint32_t>(combiners->stageCountUsed);
        native->SetTextureStageState(next, D3DTSS_COLOROP, D3DTOP_DISABLE);
        native->SetTextureStageState(next, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    native->SetPixelShader(nullptr);
    // Zero records that no combiner program is bound. A serial left here would make the next use
    // of that program skip SetPixelShader and draw without it.
    m_combinerProgram = 0;
}

// Writes the per-draw property values over what the programs already have, for each stage with
// both a program and a parameter table. The block is emptied at the end, so its values serve one
// draw and have to be filled in again for the next.
void applyPropertyBlockToPrograms(MaterialPropertyBlock& block, GpuProgram* const programs[kShaderStageCount],
                                  const GpuProgramParameters* const parameterTables[kShaderStageCount],
                                  const ConstantWriteTarget& target) {
    for (const PropertyBlockEntry& entry : block.entries) {
        const int32_t words = entry.wordCount();
        // An entry whose words would reach past the end of the value array is skipped whole, as is
        // one with a negative offset or no words.
        if (entry.valueOffset < 0 || words <= 0 ||
            static_cast<size_t>(entry.valueOffset) + static_cast<size_t>(words) > block.values.size()) {
            continue;
        }
        const uint32_t* first = &block.values[static_cast<size_t>(entry.valueOffset)];
        for (int32_t stage = 1; stage < kShaderStageCount; ++stage) {
            const GpuProgramParameters* table = parameterTables[stage];
            if (programs[stage] == nullptr || table == nullptr) {
                continue;
            }
            // A texture entry keeps the texture id in its first word. It has to match a parameter
            // in both name and dimension, and it never falls through to the plain values.
            if (entry.textureDimension != 0) {
                const TextureParameter* texture =
                    table->findTextureParameter(entry.nameId, entry.textureDimension);
                if (texture != nullptr && target.device != nullptr) {
                    target.device->setTexture(stage, texture->index, texture->samplerIndex,
                                              static_cast<TextureId>(first[0]), texture->dimension,
                                              kD3D9PropertyTextureMipBias);
                }
                continue;
            }
            for (const ValueParameter& value : table->globalValues) {
                if (value.nameId != entry.nameId) {
                    continue;
                }
                // Two shapes are written: full matrices and single rows. An entry of another shape
                // matches by name but changes nothing.
                if (entry.rows == kPropertyBlockMatrixRows && entry.columns == kPropertyBlockVectorColumns) {
                    Matrix4x4 matrix;
                    std::memcpy(matrix.m, first, sizeof(matrix.m));
                    ShaderConstantCache::setMatrix(target, stage, value.index, matrix);
                } else if (entry.rows == 1) {
                    // A four-component entry as stored, anything else as (value, 0, 0, 0).
                    float vector[4] = {};
                    std::memcpy(vector, first, sizeof(float) * (entry.columns == 4 ? 4 : 1));
                    ShaderConstantCache::setVector(target, stage, value.index, vector);
                }
                break;
            }
        }
    }
    block.clear();
}

// Finds where a program wants each built-in value. Slots start at -1 and stay there when the
// program does not use them or has no parameters, which is what the writeBuiltin methods test
// before writing.
void findD3D9BuiltinRegisters(const GpuProgramParameters* parameters, int32_t registers[kD3D9BuiltinSlots]) {
    for (int32_t slot = 0; slot < kD3D9BuiltinSlots; ++slot) {
        registers[slot] = -1;
    }
    if (parameters == nullptr) {
        return;
    }
    const int32_t* names = drawBuiltinNames();
    for (const ValueParameter& value : parameters->globalValues) {
        for (int32_t slot = 0; slot < kD3D9BuiltinSlots; ++slot) {
            // Slots without a name hold -1 and must be left out, or a parameter with the id -1
            // would match them.
            if (names[slot] >= 0 && value.nameId == names[slot]) {
                registers[slot] = value.index;
            }
        }
    }
}

// Computes just the matrices that the vertex or pixel program has a register for, and puts each
// one into the constant caches. It reads the model-view matrix from m_transforms, so
// updateModelView has to run first, as prepareDraw does.
void D3D9GraphicsDevice::writeBuiltinMatrices() {
    const int32_t* vertex = m_builtinRegisters[0];
    const int32_t* pixel = m_builtinRegisters[1];
    const ConstantWriteTarget target = constantWriteTarget();
    // Into each stage that has the slot: as four rows (transposed), or as the engine stores it.
    const auto write = [&](int32_t slot, const Matrix4x4& matrix, bool rows) {
        for (const auto& [reg, kind, cache] : {std::tuple{vertex[slot], kDrawVertexKind, &m_vertexConstants},
                                               std::tuple{pixel[slot], kDrawPixelKind, &m_pixelConstants}}) {
            if (reg < 0) {
                continue;
            }
            if (rows) {
                ShaderConstantCache::setMatrix(target, kind, reg, matrix);
            } else {
                ShaderConstantCache::setRegisters(*cache, reg, matrix.m, 4);
            }
        }
    };
    const auto wanted = [&](int32_t slot) { return vertex[slot] >= 0 || pixel[slot] >= 0; };
    const Matrix4x4& modelView = m_transforms.modelViewMatrix;
    const Matrix4x4& world = m_transforms.worldMatrix;
    const bool scaledNormals = m_fixedLights.normalScaling == 1;
    if (wanted(kDrawSlotMvp)) {
        Matrix4x4 mvp;
        multiplyMatrix4x4(stateBlock.deviceProjectionMatrix, modelView, mvp);
        // Direct3D 9 places pixel centres at whole coordinates, so the correction is made on the
        // finished product, after the projection.
        alignToPixelCentres(mvp);
        write(kDrawSlotMvp, mvp, true);
    }
    if (wanted(kDrawSlotModelView)) {
        write(kDrawSlotModelView, modelView, true);
    }
    if (wanted(kDrawSlotModelViewAsStored)) {
        write(kDrawSlotModelViewAsStored, modelView, false);
    }
    if (wanted(kDrawSlotInverseModelView)) {
        Matrix4x4 inverse;
        invertAffineMatrix4x4(modelView, inverse);
        // Undoes the world scale in the normal matrix. With a world scale of 2 the inverse's upper
        // part is half as large as for a pure rotation, and multiplying by 2 restores unit length.
        if (scaledNormals) {
            drawScaleUpperLeft(inverse, drawWorldScale(world));
        }
        // Stored by columns, each register holds a column of the inverse, which is a row of the
        // inverse transpose that normals need.
        write(kDrawSlotInverseModelView, inverse, false);
    }
    if (wanted(kDrawSlotWorld)) {
        write(kDrawSlotWorld, world, true);
    }
    if (wanted(kDrawSlotInverseWorld)) {
        Matrix4x4 scaled = world;
        // Here the scale is taken out before inverting, not after. The translation is not scaled,
        // and m_transforms keeps its own matrix because the change is made on a copy.
        if (scaledNormals) {
            drawScaleUpperLeft(scaled, inverseScale);
        }
        Matrix4x4 inverse;
        invertAffineMatrix4x4(scaled, inverse);
        write(kDrawSlotInverseWorld, inverse, true);
    }
}

void D3D9GraphicsDevice::writeBuiltinVector() {
    const float vector[4] = {stateVector.x, stateVector.y, stateVector.z, stateVector.w};
    const ConstantWriteTarget target = constantWriteTarget();
    if (m_builtinRegisters[0][kD3D9BuiltinVectorSlot] >= 0) {
        ShaderConstantCache::setVector(target, kDrawVertexKind, m_builtinRegisters[0][kD3D9BuiltinVectorSlot],
                                       vector);
    }
    if (m_builtinRegisters[1][kD3D9BuiltinVectorSlot] >= 0) {
        ShaderConstantCache::setVector(target, kDrawPixelKind, m_builtinRegisters[1][kD3D9BuiltinVectorSlot],
                                       vector);
    }
}

// Looks at the vertex registers alone; a pixel program that names a texture matrix gets no value
// from here.
void D3D9GraphicsDevice::writeBuiltinTextureMatrices() {
    const ConstantWriteTarget target = constantWriteTarget();
    for (int32_t unit = 0; unit < kDrawTextureMatrixSlots; ++unit) {
        const int32_t reg = m_builtinRegisters[0][kDrawSlotTextureMatrix0 + unit];
        if (reg >= 0) {
            ShaderConstantCache::setMatrix(target, kDrawVertexKind, reg,
                                           stateBlock.textureStages[unit].matrix);
        }
    }
}

void D3D9GraphicsDevice::applySoftwareVertexProcessing() {
    IDirect3DDevice9* native = getD3D9Device();
    // Direct3D 9 allows switching between hardware and software vertex processing only on a device
    // created with mixed processing.
    if (native != nullptr && getD3D9Runtime().mixedVertexProcessing != 0) {
        // The request is reduced to 0 or 1 so that it compares properly with the recorded state; a
        // request of 5 counts as 1 and causes no repeated call.
        const uint8_t requested = softwareVertexProcessingRequest != 0 ? 1 : 0;
        if (requested != m_softwareVertexProcessingInForce) {
            native->SetSoftwareVertexProcessing(requested);
            m_softwareVertexProcessingInForce = requested;
        }
    }
}

void D3D9GraphicsDevice::flushShaderConstants() {
    m_vertexConstants.flush(ShaderConstantStage::Vertex);
    m_pixelConstants.flush(ShaderConstantStage::Pixel);
}

// Brings the device up to date just before a draw, and the order matters. The model-view matrix is
// refreshed before the fixed-function step and the built-in matrices use it. The property block
// follows the built-in values, so it wins where both write the same register. The flush comes
// last, since constants written to the caches after it would miss this draw.
void D3D9GraphicsDevice::prepareDraw(bool immediate) {
    forgetFixedFunctionOnPathChange(immediate);
    m_transforms.updateModelView(stateBlock.viewMatrix);
    applyFixedFunctionStep(immediate);
    writeBuiltinMatrices();
    writeBuiltinVector();
    writeBuiltinTextureMatrices();
    applySoftwareVertexProcessing();
    applyPropertyBlockToPrograms(propertyBlock, m_stagePrograms, m_stageParameters, constantWriteTarget());
    flushShaderConstants();
}

} // namespace vireo
