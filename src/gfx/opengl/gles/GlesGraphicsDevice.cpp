/*
 * Drives OpenGL ES for the engine's device interface by remembering what the context holds and
 * skipping many GL calls that would not change it. State descriptors become records in maps, and
 * the handle given out is the record's address, so the setters can compare pointers. Setters for
 * matrices, lights, materials, fog and combiners mostly store values in glesState and the state
 * block; prepareDraw turns them into builtin vectors and matrices just before a draw and binds
 * either the user program or a generated fixed-function one. resetCaches sets the remembered
 * values to ones no real state has, and must run whenever the context may differ from them.
 * Immediate mode collects vertices in a batch that immediateEnd streams, draws and empties.
 */
#include "gfx/opengl/gles/GlesGraphicsDevice.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/ProgramLanguageTags.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesCaps.h"
#include "gfx/opengl/gles/GlesFixedFunction.h"
#include "gfx/opengl/gles/GlesPrograms.h"
#include "gfx/shaders/GpuProgramParameters.h"
#include "gfx/shaders/PassStateValues.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderPassState.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// Engine blend factors: zero, one, destination colour, source colour, one minus destination colour, source
// alpha, one minus source colour, destination alpha, one minus destination alpha, saturated source alpha,
// one minus source alpha.
constexpr uint32_t kGlesBlendFactors[11] = {GL_ZERO,
                                            GL_ONE,
                                            GL_DST_COLOR,
                                            GL_SRC_COLOR,
                                            GL_ONE_MINUS_DST_COLOR,
                                            GL_SRC_ALPHA,
                                            GL_ONE_MINUS_SRC_COLOR,
                                            GL_DST_ALPHA,
                                            GL_ONE_MINUS_DST_ALPHA,
                                            GL_SRC_ALPHA_SATURATE,
                                            GL_ONE_MINUS_SRC_ALPHA};
// Indexed by the engine's blend operation. The last two entries, minimum and maximum, are not
// available on every device, so applyBlendState tests for them before it sends an equation.
constexpr uint32_t kGlesBlendOperations[5] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT,
                                              GL_MIN_EXT, GL_MAX_EXT};
// 0 disabled, never, less, equal, less or equal, greater, not equal, greater or equal, always.
constexpr uint32_t kGlesComparisons[9] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                          GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// Indexed by the engine's stencil operation; entry 0, keep, also serves as the result for an index
// outside the table.
constexpr uint32_t kGlesStencilOperations[8] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                                GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};

// An index outside the table yields entry 0 instead of reading past the end: with the nine
// comparisons, both -1 and 9 give GL_ALWAYS.
template <size_t Size> uint32_t lookUp(const uint32_t (&table)[Size], int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < Size ? table[index] : table[0];
}

// The material's shininess in [0, 1] becomes the exponent of the specular term.
constexpr float kShininessScale = 128.0f;
// With the alpha-reference workaround, "greater than" at most this reference tests nothing.
constexpr float kAlphaReferenceEpsilon = 0.001f;
// The fog density scales of exponential and exponential-squared fog (base 2 in the shaders).
constexpr float kFogExpScale = 1.442695f;   // 1 / ln 2
constexpr float kFogExp2Scale = 1.2011224f; // 1 / sqrt(ln 2)
// Linear fog whose end and start lie no further apart than this gets zero factors in
// fillBuiltinVectors, which avoids dividing by a range near zero.
constexpr float kFogRangeEpsilon = 0.0001f;

// Shared by all devices of the process: it holds the rectangle of the latest storeViewport call,
// whichever device made it.
int32_t g_glesViewport[4] = {};

// The key is the raw bytes of the descriptor, so padding counts as well as fields. Two descriptors
// with equal fields map to the same record only if their padding is equal too, which is why depth
// and stencil states are first copied into zeroed memory.
template <typename Desc> std::array<uint8_t, sizeof(Desc)> descriptorKey(const Desc& desc) {
    std::array<uint8_t, sizeof(Desc)> key{};
    std::memcpy(key.data(), &desc, sizeof(Desc));
    return key;
}

Vector4 toVector(const ColorRGBA& color) {
    return {color.r, color.g, color.b, color.a};
}

} // namespace

// An unknown factor becomes GL_ZERO, the first entry of the table.
uint32_t glesBlendFactor(int32_t factor) {
    return lookUp(kGlesBlendFactors, factor);
}
uint32_t glesBlendOperation(int32_t operation) {
    return lookUp(kGlesBlendOperations, operation);
}
// Used for alpha, depth and stencil tests alike. Function 0 maps to GL_ALWAYS, but the alpha and
// depth setters treat 0 as "test off" and do not send it.
uint32_t glesCompareFunction(int32_t function) {
    return lookUp(kGlesComparisons, function);
}
uint32_t glesStencilOperation(int32_t operation) {
    return lookUp(kGlesStencilOperations, operation);
}

// The pointer refers to live storage in the order x, y, width, height; its contents change with
// the next viewport, so copy them if they must last.
const int32_t* getGlesViewport() {
    return g_glesViewport;
}

// Prepares the indices that draw quads as two triangles each. Quad 0 gives 1, 2, 0 and 2, 3, 0;
// quad 1 gives 5, 6, 4 and 6, 7, 4. The indices are 16 bits wide, so the list cannot address more
// than 16384 quads.
GlesGraphicsDevice::GlesGraphicsDevice(RendererType type, int32_t version) : glslVersionNumber(version) {
    rendererType = type;
    for (int32_t quad = 0; quad < kGlesQuadListQuads; ++quad) {
        const uint16_t a = static_cast<uint16_t>(quad * 4);
        uint16_t* out = quadIndexList + quad * 6;
        out[0] = static_cast<uint16_t>(a + 1);
        out[1] = static_cast<uint16_t>(a + 2);
        out[2] = a;
        out[3] = static_cast<uint16_t>(a + 2);
        out[4] = static_cast<uint16_t>(a + 3);
        out[5] = a;
    }
}

GlesGraphicsDevice::~GlesGraphicsDevice() = default;

// ---- state objects ----

DeviceStateHandle GlesGraphicsDevice::createBlendState(const BlendStateDesc& desc) {
    // Inserting a descriptor that is already present returns the existing record, so equal keys
    // share one handle. The handle is the address of the record within the map, hence the map must
    // not move its elements while handles are in use.
    auto inserted = blendStates.insert({descriptorKey(desc), BlendStateRecord{desc}});
    return reinterpret_cast<DeviceStateHandle>(&inserted.first->second);
}

DeviceStateHandle GlesGraphicsDevice::createDepthState(const DepthStateDesc& desc) {
    DepthStateDesc clean{};
    // Zeroing the whole object also zeroes its padding, which assignment of the fields alone would
    // leave undefined in the key.
    std::memset(static_cast<void*>(&clean), 0, sizeof(clean));
    clean.depthWrite = desc.depthWrite;
    clean.depthFunction = desc.depthFunction;
    auto inserted = depthStates.insert({descriptorKey(clean), DepthStateRecord{clean}});
    return reinterpret_cast<DeviceStateHandle>(&inserted.first->second);
}

DeviceStateHandle GlesGraphicsDevice::createStencilState(const StencilStateDesc& desc) {
    StencilStateDesc clean;
    // The fields are copied one by one onto zeroed memory to keep padding out of the key. A field
    // added to the descriptor has to be copied here as well, or two states differing only in it
    // would share one record.
    std::memset(static_cast<void*>(&clean), 0, sizeof(clean));
    clean.enabled = desc.enabled;
    clean.readMask = desc.readMask;
    clean.writeMask = desc.writeMask;
    clean.frontFunction = desc.frontFunction;
    clean.frontPass = desc.frontPass;
    clean.frontFail = desc.frontFail;
    clean.frontDepthFail = desc.frontDepthFail;
    clean.backFunction = desc.backFunction;
    clean.backPass = desc.backPass;
    clean.backFail = desc.backFail;
    clean.backDepthFail = desc.backDepthFail;
    auto inserted = stencilStates.insert({descriptorKey(clean), StencilStateRecord{clean}});
    return reinterpret_cast<DeviceStateHandle>(&inserted.first->second);
}

DeviceStateHandle GlesGraphicsDevice::createRasterState(const RasterStateDesc& desc) {
    // The record keeps its own copy of the descriptor, so the caller's may go away once the handle
    // is returned.
    auto inserted = rasterStates.insert({descriptorKey(desc), RasterStateRecord{desc}});
    return reinterpret_cast<DeviceStateHandle>(&inserted.first->second);
}

// ---- setters ----

void GlesGraphicsDevice::setBlendState(DeviceStateHandle state, float reference) {
    // The rules carry what differs between callers of applyBlendState. Here minimum and maximum
    // equations are sent only if the device reports support for them.
    GlesBlendRules rules;
    rules.partialMaskMultisampleWorkaround = getGlesCaps().partialMaskMultisampleWorkaround != 0;
    rules.minMaxNeedsSupport = true;
    applyBlendState(state, reference, rules);
}

// Translates a blend record into colour mask, blend factors, equations and alpha test, sending the
// parts that differ from the remembered ones. A null record is remembered but changes nothing in
// GL, so the next real record is applied in full comparison.
void GlesGraphicsDevice::applyBlendState(DeviceStateHandle state, float reference,
                                         const GlesBlendRules& rules) {
    const auto* record = reinterpret_cast<const BlendStateRecord*>(state);
    // Comparing pointers is enough because a record does not change after creation. The reference
    // takes part as well, since one record can be used with several alpha references.
    if (record == currentBlend && reference == currentAlphaReference) {
        return;
    }
    currentBlend = record;
    currentAlphaReference = reference;
    if (record == nullptr) {
        return;
    }
    const GlesApi& gl = gles();
    const GlesCaps& caps = getGlesCaps();
    const BlendStateDesc& desc = record->desc;
    int32_t factors[4] = {static_cast<int32_t>(glesBlendFactor(desc.sourceColorFactor)),
                          static_cast<int32_t>(glesBlendFactor(desc.destinationColorFactor)),
                          static_cast<int32_t>(glesBlendFactor(desc.sourceAlphaFactor)),
                          static_cast<int32_t>(glesBlendFactor(desc.destinationAlphaFactor))};
    int32_t equations[2] = {static_cast<int32_t>(glesBlendOperation(desc.colorOperation)),
                            static_cast<int32_t>(glesBlendOperation(desc.alphaOperation))};
    // Source times one plus destination times zero is what GL writes with blending off, so this
    // combination disables blending and spares the read of the destination.
    bool blending =
        !(factors[0] == GL_ONE && factors[1] == GL_ZERO && factors[2] == GL_ONE && factors[3] == GL_ZERO);
    // The bits are red 8, green 4, blue 2 and alpha 1; a mask of 14 writes colour and leaves alpha
    // alone. A target that is not writable gets a mask of 0.
    int32_t mask = isCurrentColorTargetWritable() ? (desc.colorWriteMask & 15) : 0;
    // On devices with this flag a zero mask is replaced by a full mask with blending of zero times
    // source plus one times destination, which leaves the target's contents unchanged.
    if (mask == 0 && caps.zeroColorMaskNeedsBlend != 0) {
        mask = 15;
        blending = true;
        factors[0] = GL_ZERO;
        factors[1] = GL_ONE;
        factors[2] = GL_ZERO;
        factors[3] = GL_ONE;
        equations[0] = GL_FUNC_ADD;
        equations[1] = GL_FUNC_ADD;
    } else if (mask != 15 && blending && rules.partialMaskMultisampleWorkaround &&
               isCurrentColorTargetMultisampled()) {
        // The workaround trades accuracy for a full mask: channels the descriptor excluded are
        // written too. It applies only to a partial mask combined with blending on a multisampled
        // target.
        mask = 15;
    }
    // After resetCaches the remembered mask is -1, which no computed mask equals, so the first
    // call goes through.
    if (mask != colorMaskCache) {
        gl.glColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
        colorMaskCache = mask;
    }
    // While blending is off, factors and equations are not sent, and their caches keep what GL
    // last received. Turning blending on again with the same values then costs one glEnable.
    if (!blending) {
        if (blendEnabled != 0) {
            gl.glDisable(GL_BLEND);
            blendEnabled = 0;
        }
    } else {
        if (std::memcmp(factors, blendFactors, sizeof(factors)) != 0) {
            gl.glBlendFuncSeparate(factors[0], factors[1], factors[2], factors[3]);
            std::memcpy(blendFactors, factors, sizeof(factors));
        }
        if (equations[0] != blendEquations[0] || equations[1] != blendEquations[1]) {
            const auto minMax = [](int32_t e) { return e == GL_MIN_EXT || e == GL_MAX_EXT; };
            // If the device lacks minimum and maximum, the equation GL holds stays in force and
            // the cache is left alone, so a later supported equation is still compared with the
            // real one.
            if (!rules.minMaxNeedsSupport || caps.hasBlendMinMax != 0 ||
                (!minMax(equations[0]) && !minMax(equations[1]))) {
                gl.glBlendEquationSeparate(equations[0], equations[1]);
                blendEquations[0] = equations[0];
                blendEquations[1] = equations[1];
            }
        }
        // blendEnabled is 1, 0 or -1 for unknown; comparing with 1 makes the unknown value enable
        // blending explicitly.
        if (blendEnabled != 1) {
            gl.glEnable(GL_BLEND);
            blendEnabled = 1;
        }
    }
    int32_t function = desc.alphaTest;
    // Function 5 is "greater than". With the workaround on, a reference of 0.0005 turns the test
    // off, while 0.5 keeps it.
    if (caps.alphaTestReferenceWorkaround != 0 && function == 5 && reference <= kAlphaReferenceEpsilon) {
        function = 0;
    }
    const GlesExtensionTable& table = getActiveGlesExtensionTable();
    // Only devices with their own alpha test get GL calls here. Function and reference are sent
    // together, so a change of either resends both.
    if (caps.nativeAlphaTest != 0 && table.alphaFunc != nullptr &&
        (function != alphaTestFunction || reference != alphaTestReference)) {
        if (function != 0) {
            table.alphaFunc(glesCompareFunction(function), reference);
            gl.glEnable(0x0BC0); // GL_ALPHA_TEST
        } else {
            gl.glDisable(0x0BC0);
        }
        alphaTestFunction = function;
        alphaTestReference = reference;
    }
    // Stored on every device: the fixed-function key is built from this state, and
    // fillBuiltinVectors hands the reference to the shaders. The adjusted function is stored, so
    // both see the workaround's result.
    glesState.alphaFunction = static_cast<uint8_t>(function);
    glesState.alphaReference = reference;
}

// There is no early return for an unchanged record; the single fields are compared with their
// caches instead, so binding a record again costs no GL call.
void GlesGraphicsDevice::setRasterState(DeviceStateHandle state) {
    const auto* record = reinterpret_cast<const RasterStateRecord*>(state);
    currentRaster = record;
    if (record == nullptr) {
        return;
    }
    const GlesApi& gl = gles();
    const RasterStateDesc& desc = record->desc;
    if (desc.cullMode != cullModeCache) {
        if (desc.cullMode == 0) {
            gl.glDisable(GL_CULL_FACE);
        } else {
            // Mode 1 culls front faces and every other non-zero mode culls back faces. Which
            // winding counts as front is decided separately by applyFrontFace.
            gl.glCullFace(desc.cullMode == 1 ? GL_FRONT : GL_BACK);
            gl.glEnable(GL_CULL_FACE);
        }
        cullModeCache = desc.cullMode;
    }
    const float bias = static_cast<float>(desc.depthBias);
    // glPolygonOffset takes both values at once, so a change in either one sends both.
    if (bias != depthBiasCache || desc.slopeScaledDepthBias != slopeBiasCache) {
        gl.glPolygonOffset(desc.slopeScaledDepthBias, bias);
        // With both offsets zero the feature is switched off rather than left enabled with no
        // effect.
        if (bias != 0.0f || desc.slopeScaledDepthBias != 0.0f) {
            gl.glEnable(GL_POLYGON_OFFSET_FILL);
        } else {
            gl.glDisable(GL_POLYGON_OFFSET_FILL);
        }
        depthBiasCache = bias;
        slopeBiasCache = desc.slopeScaledDepthBias;
    }
}

// Applies test, comparison and write mask separately, each against its own cache. Null only
// forgets the current record and leaves GL as it is.
void GlesGraphicsDevice::setDepthState(DeviceStateHandle state) {
    const auto* record = reinterpret_cast<const DepthStateRecord*>(state);
    if (record == currentDepth) {
        return;
    }
    currentDepth = record;
    if (record == nullptr) {
        return;
    }
    const GlesApi& gl = gles();
    const DepthStateDesc& desc = record->desc;
    // Function 0 means no depth test. GL also writes no depth from draws while the test is
    // disabled, so depthWrite has an effect on drawing only together with a function other than 0.
    const int32_t test = desc.depthFunction != 0 ? 1 : 0;
    if (test != 0) {
        if (depthTestCache != 1) {
            gl.glEnable(GL_DEPTH_TEST);
            depthTestCache = 1;
        }
        // The comparison is sent only while the test is on; after a stretch without the test the
        // cache still names the function GL holds.
        if (desc.depthFunction != depthFunctionCache) {
            gl.glDepthFunc(glesCompareFunction(desc.depthFunction));
            depthFunctionCache = desc.depthFunction;
        }
    } else if (depthTestCache != 0) {
        gl.glDisable(GL_DEPTH_TEST);
        depthTestCache = 0;
    }
    // The write mask is kept current even with the test off, because glClear obeys it.
    if (desc.depthWrite != depthWriteCache) {
        gl.glDepthMask(desc.depthWrite != 0 ? GL_TRUE : GL_FALSE);
        depthWriteCache = desc.depthWrite;
    }
}

// Stencil settings have no cache for single fields: any change of record or reference sends the
// whole group again.
void GlesGraphicsDevice::setStencilState(DeviceStateHandle state, int32_t reference) {
    const auto* record = reinterpret_cast<const StencilStateRecord*>(state);
    if (record == currentStencil && reference == stencilReference) {
        return;
    }
    currentStencil = record;
    stencilReference = reference;
    if (record == nullptr) {
        return;
    }
    const GlesApi& gl = gles();
    const StencilStateDesc& desc = record->desc;
    if (desc.enabled == 0) {
        gl.glDisable(GL_STENCIL_TEST);
    } else {
        gl.glEnable(GL_STENCIL_TEST);
    }
    // With separate stencil, each face has its own function and operations, but both share the
    // reference and read mask. Without it, the front settings apply to both faces and the back
    // settings are not used.
    if (getGlesCaps().hasSeparateStencil != 0) {
        gl.glStencilFuncSeparate(GL_FRONT, glesCompareFunction(desc.frontFunction), reference, desc.readMask);
        gl.glStencilOpSeparate(GL_FRONT, glesStencilOperation(desc.frontFail),
                               glesStencilOperation(desc.frontDepthFail),
                               glesStencilOperation(desc.frontPass));
        gl.glStencilFuncSeparate(GL_BACK, glesCompareFunction(desc.backFunction), reference, desc.readMask);
        gl.glStencilOpSeparate(GL_BACK, glesStencilOperation(desc.backFail),
                               glesStencilOperation(desc.backDepthFail), glesStencilOperation(desc.backPass));
    } else {
        gl.glStencilFunc(glesCompareFunction(desc.frontFunction), reference, desc.readMask);
        gl.glStencilOp(glesStencilOperation(desc.frontFail), glesStencilOperation(desc.frontDepthFail),
                       glesStencilOperation(desc.frontPass));
    }
    // Sent even for a disabled record, since the write mask also governs stencil clears.
    gl.glStencilMask(desc.writeMask);
}

// The two flags cancel each other: both clear or both set gives clockwise front faces, exactly one
// set gives counter-clockwise.
void GlesGraphicsDevice::applyFrontFace() {
    gles().glFrontFace(frontFaceBackface == frontFaceInvert ? GL_CW : GL_CCW);
}

// Takes effect at once, but only on a change, and combines with the backface flag instead of
// replacing it.
void GlesGraphicsDevice::setInvertCulling(bool invert) {
    if (static_cast<uint8_t>(invert) != frontFaceInvert) {
        frontFaceInvert = invert ? 1 : 0;
        applyFrontFace();
    }
}

void GlesGraphicsDevice::setNormalizationAndBackface(int32_t mode, bool backface) {
    // The mode is only stored here; computeBuiltinMatrices reads it, and mode 1 makes it remove
    // the world matrix's scale from the normal matrices.
    normalizationMode = mode;
    if (static_cast<uint8_t>(backface) != frontFaceBackface) {
        frontFaceBackface = backface ? 1 : 0;
        applyFrontFace();
    }
}

// ---- clearing ----

void GlesGraphicsDevice::clear(uint32_t flags, const ColorRGBA& color, float depth, int32_t stencil) {
    // A pending change of render target must reach GL first, or the clear would hit the target
    // bound before it.
    flushRenderTargets();
    clearBoundTargets(flags, color, depth, stencil);
}

// Clears what is bound without flushing targets first. glClear obeys the colour, depth and stencil
// write masks, so each requested buffer has its mask opened beforehand and the caches are updated
// to match.
void GlesGraphicsDevice::clearBoundTargets(uint32_t flags, const ColorRGBA& color, float depth,
                                           int32_t stencil) {
    // Colour is dropped from the request for a target that cannot be written; if nothing else was
    // asked for, no clear is issued.
    if (!isCurrentColorTargetWritable()) {
        flags &= ~kClearColor;
    }
    const GlesApi& gl = gles();
    uint32_t mask = 0;
    if ((flags & kClearColor) != 0) {
        if (colorMaskCache != 15) {
            gl.glColorMask(1, 1, 1, 1);
            colorMaskCache = 15;
            // The mask no longer matches the current blend record. Forgetting the record makes the
            // next setBlendState restore the mask even when it is given the same handle.
            currentBlend = nullptr;
        }
        gl.glClearColor(color.r, color.g, color.b, color.a);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & kClearDepth) != 0) {
        // The depth record with writing on and no test is looked up or created, so that
        // currentDepth describes what the calls below put into GL.
        DepthStateDesc write;
        write.depthWrite = 1;
        write.depthFunction = 0;
        currentDepth = reinterpret_cast<const DepthStateRecord*>(createDepthState(write));
        gl.glDepthFunc(GL_NEVER);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDepthMask(GL_TRUE);
        // Marked unknown so that the next state with a depth test sends its function.
        depthFunctionCache = -1;
        depthTestCache = 0;
        depthWriteCache = 1;
        gl.glClearDepthf(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & kClearStencil) != 0) {
        // Forgetting the record forces the next non-null stencil state to be sent in full, which
        // restores the test and the mask changed below.
        currentStencil = nullptr;
        stencilReference = -1;
        gl.glDisable(GL_STENCIL_TEST);
        gl.glStencilMask(0xFF);
        gl.glClearStencil(stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask != 0) {
        gl.glClear(mask);
    }
    // Receives the reduced flags, so a colour clear dropped above is not reported.
    noteClear(flags);
}

// ---- transforms ----

void GlesGraphicsDevice::setWorldMatrix(const Matrix4x4& matrix) {
    glesState.transform.worldMatrix = matrix;
    // Bit 1 marks the world matrix and bit 4 the projection as changed; invalidateState sets all
    // three low bits with 7. The modelview product is not computed here but by updateModelView
    // when it is needed.
    glesState.transform.dirtyBits |= 1u;
    worldMatrix = matrix;
}

void GlesGraphicsDevice::setViewMatrix(const Matrix4x4& matrix) {
    glesState.transform.setViewMatrix(matrix, stateBlock);
    // The device's own copy of the world matrix returns to identity with each new view, so set the
    // world matrix after the view.
    worldMatrix.setIdentity();
}

// The projection is kept in the device, the state block and the transform, and all three must
// agree. The view-projection product is computed at once from the current view.
void GlesGraphicsDevice::setProjectionMatrix(const Matrix4x4& matrix) {
    projectionMatrix = matrix;
    stateBlock.deviceProjectionMatrix = matrix;
    glesState.transform.projectionMatrix = matrix;
    glesState.transform.dirtyBits |= 4u;
    multiplyMatrix4x4(matrix, stateBlock.viewMatrix, stateBlock.viewProjectionMatrix);
}

void GlesGraphicsDevice::getWorldViewMatrix(Matrix4x4& out) {
    // The modelview matrix is brought up to date before copying, since the setters only mark it as
    // changed.
    glesState.transform.updateModelView(stateBlock.viewMatrix);
    out = glesState.transform.modelViewMatrix;
}

const Matrix4x4* GlesGraphicsDevice::getWorldMatrix() {
    return &glesState.transform.worldMatrix;
}

const Matrix4x4* GlesGraphicsDevice::getProjectionMatrix() {
    return &glesState.transform.projectionMatrix;
}

// ---- viewport and scissor ----

void GlesGraphicsDevice::storeViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    // Three copies are kept in step: viewportRect, from which getViewport answers, the
    // process-wide one behind getGlesViewport, and the viewport member.
    viewportRect[0] = x;
    viewportRect[1] = y;
    viewportRect[2] = width;
    viewportRect[3] = height;
    std::memcpy(g_glesViewport, viewportRect, sizeof(viewportRect));
    std::memcpy(viewport, viewportRect, sizeof(viewportRect));
}

void GlesGraphicsDevice::setViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    storeViewport(x, y, width, height);
    // Without bound targets the rectangle is only stored and no GL call is made.
    if (renderTargetsBound != 0) {
        gles().glViewport(x, y, width, height);
    }
}

void GlesGraphicsDevice::getViewport(int32_t out[4]) {
    std::memcpy(out, viewportRect, sizeof(viewportRect));
}

void GlesGraphicsDevice::enableAndStoreScissor(int32_t x, int32_t y, int32_t width, int32_t height) {
    // scissorState is 1, 0 or -1 for unknown, so after a reset the test is enabled explicitly. The
    // rectangle itself is sent by the caller, not here.
    if (scissorState != 1) {
        gles().glEnable(GL_SCISSOR_TEST);
        scissorState = 1;
    }
    scissorRectangle[0] = x;
    scissorRectangle[1] = y;
    scissorRectangle[2] = width;
    scissorRectangle[3] = height;
    std::memcpy(scissorRect, scissorRectangle, sizeof(scissorRectangle));
    scissorEnabled = 1;
}

void GlesGraphicsDevice::setScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    enableAndStoreScissor(x, y, width, height);
    if (renderTargetsBound != 0) {
        gles().glScissor(x, y, width, height);
    }
}

void GlesGraphicsDevice::disableScissor() {
    // An unknown state counts as possibly enabled and is therefore switched off explicitly.
    if (scissorState != 0) {
        gles().glDisable(GL_SCISSOR_TEST);
        scissorState = 0;
    }
    scissorEnabled = 0;
}

bool GlesGraphicsDevice::isScissorEnabled() {
    // An unknown state reads as not enabled.
    return scissorState == 1;
}

void GlesGraphicsDevice::getScissorRect(int32_t out[4]) {
    std::memcpy(out, scissorRectangle, sizeof(scissorRectangle));
}

// ---- fixed-function values ----

void GlesGraphicsDevice::setFixedFunctionLighting(bool on, bool separateSpecular, int32_t colorMaterialMode) {
    glesState.lighting = on ? 1 : 0;
    glesState.separateSpecular = separateSpecular ? 1 : 0;
    glesState.colorMaterialMode = static_cast<uint8_t>(colorMaterialMode);
}

void GlesGraphicsDevice::setMaterial(const ColorRGBA& ambient, const ColorRGBA& diffuse,
                                     const ColorRGBA& specular, const ColorRGBA& emissive, float shininess) {
    // Ambient, specular and emissive get an alpha of 1; only the diffuse colour keeps the alpha it
    // was given.
    materialAmbient = {ambient.r, ambient.g, ambient.b, 1.0f};
    materialDiffuse = diffuse;
    materialSpecular = {specular.r, specular.g, specular.b, 1.0f};
    materialEmissive = {emissive.r, emissive.g, emissive.b, 1.0f};
    // A shininess of 0.5 becomes an exponent of 64, and anything above 1 is held at 128.
    materialShininess = std::clamp(shininess, 0.0f, 1.0f) * kShininessScale;
}

// Sets the constant colour for the shaders and also the current immediate-mode colour, so
// immediate vertices added afterwards carry it.
void GlesGraphicsDevice::setColor(const ColorRGBA& color) {
    constantColor = color;
    immediateColor(color.r, color.g, color.b, color.a);
}

void GlesGraphicsDevice::setAmbient(const ColorRGBA& color) {
    ambientColor = color;
    stateBlock.ambient = color;
}

void GlesGraphicsDevice::disableLights(int32_t firstIndex) {
    GraphicsDevice::disableLights(firstIndex);
    // The count can only fall: with 5 lights, a first index of 2 leaves 2, an index of 7 leaves 5,
    // and a negative one leaves none.
    glesState.lightCount = std::clamp(firstIndex, 0, glesState.lightCount);
}

// An index out of range is ignored without a report. The base class stores the light's values;
// this class adds the kind and the count that the shader key depends on.
void GlesGraphicsDevice::setLight(int32_t index, const DeviceLightRecord& light) {
    if (index < 0 || index >= kGlesMaxLights) {
        return;
    }
    GraphicsDevice::setLight(index, light);
    // Directional lights are kind 1, spots 0 and every other light a point light (2).
    glesState.lightKinds[index] = light.type == kLightTypeDirectional ? 1 : (light.spotAngle > 0.0f ? 0 : 2);
    // The count covers every index up to the highest one set: setting only light 3 makes it 4, and
    // lights 0 to 2 then take part with whatever they last held.
    glesState.lightCount = std::max(glesState.lightCount, index + 1);
}

// Records how a unit's coordinates are generated and transformed; nothing is sent to GL here. The
// matrix itself is turned into a builtin by computeBuiltinMatrices.
void GlesGraphicsDevice::setTextureTransform(int32_t unit, int32_t dimension, int32_t mode, bool identity,
                                             const Matrix4x4& matrix) {
    if (unit < 0 || unit >= kGlesTextureUnitCount) {
        return;
    }
    GlesTextureUnitState& state = glesState.units[unit];
    state.setGenerationMode(mode);
    state.matrix = matrix;
    // The identity flag wins over the matrix passed in, so callers that set it need not supply a
    // meaningful one.
    if (identity) {
        state.matrix.setIdentity();
    }
    state.identityMatrix = identity ? 1 : 0;
    // A 2D texture needs a projective lookup only if the matrix's last row is not 0, 0, 0, 1. A
    // pure scale and offset has m[15] of 1 and zeros at m[3], m[7] and m[11], so it is not
    // projective.
    state.projective =
        (!identity && dimension == 2 &&
         (matrix.m[3] != 0.0f || matrix.m[7] != 0.0f || matrix.m[11] != 0.0f || matrix.m[15] != 1.0f))
            ? 1
            : 0;
    // Done after the mode has been stored, because the masks of generating units must reflect the
    // new mode.
    glesState.updateTexGenMasks(unit);
}

// Binds a texture of one white pixel to the unit, creating it on first use. Multiplying by its
// samples leaves a colour as it was.
void GlesGraphicsDevice::bindMissingTextureStandIn(int32_t unit) {
    const GlesApi& gl = gles();
    // glBindTexture acts on the active unit, so the unit has to be selected before anything below.
    if (unit != activeTextureUnit) {
        gl.glActiveTexture(GL_TEXTURE0 + static_cast<uint32_t>(unit));
        activeTextureUnit = unit;
    }
    GlesTextureUnitState& state = glesState.units[unit];
    if (missingTextureStandIn == 0) {
        gl.glGenTextures(1, &missingTextureStandIn);
        gl.glBindTexture(GL_TEXTURE_2D, missingTextureStandIn);
        static constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, kWhite);
        // One level: a mip-mapped minification filter would leave it incomplete (sampled black).
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    } else if (unit >= glesState.activeUnitCount || state.boundTexture != missingTextureStandIn ||
               state.dimension != 2) {
        gl.glBindTexture(GL_TEXTURE_2D, missingTextureStandIn);
    }
    state.boundTexture = missingTextureStandIn;
    state.dimension = 2;
}

// With a lost context the name is dropped without a delete call, since it no longer refers to
// anything.
void GlesGraphicsDevice::releaseMissingTextureStandIn(bool contextLost) {
    if (missingTextureStandIn != 0 && !contextLost && isGlesApiLoaded()) {
        gles().glDeleteTextures(1, &missingTextureStandIn);
    }
    for (GlesTextureUnitState& unit : glesState.units) {
        if (unit.boundTexture == missingTextureStandIn) {
            unit.boundTexture = 0;
        }
    }
    missingTextureStandIn = 0;
}

// Binds a texture for each stage, copies the stage's combiners and constant into the unit, and
// makes fixed function the active path for the next draw. Stages beyond the device's unit limit
// are dropped.
void GlesGraphicsDevice::applyTextureCombiners(int32_t count, const CombinerStage* stages) {
    const int32_t units = std::min(count, getGlesCaps().maxTextureUnits);
    for (int32_t i = 0; i < units; ++i) {
        // Binding no texture would sample black on OpenGL ES 2; keeping the unit's texture would sample
        // whatever an earlier draw left there.
        int32_t dimension = stages[i].dimension;
        if (findNativeTexture(stages[i].texture) == nullptr) {
            bindMissingTextureStandIn(i);
            dimension = 2;
        } else {
            bindTextureToUnit(i, stages[i].texture, stages[i].dimension);
        }
        GlesTextureUnitState& unit = glesState.units[i];
        unit.constantColor[0] = stages[i].constantColor.r;
        unit.constantColor[1] = stages[i].constantColor.g;
        unit.constantColor[2] = stages[i].constantColor.b;
        unit.constantColor[3] = stages[i].constantColor.a;
        unit.colorCombiner = stages[i].colorCombiner;
        unit.alphaCombiner = stages[i].alphaCombiner;
        unit.dimension = dimension;
        // A negative mode means none has been set for this unit; it then gets mode 0.
        if (unit.texGenMode < 0) {
            unit.setGenerationMode(0);
        }
    }
    glesState.activeUnitCount = std::max(units, 0);
    // Units past the new count lose their generation bits. Otherwise a unit left from an earlier
    // set would make anyUnitGeneratesFromPosition or anyUnitGeneratesFromNormal answer true.
    for (int32_t i = std::max(units, 0); i < kGlesTextureUnitCount; ++i) {
        glesState.positionGenMask &= ~(1u << i);
        glesState.normalGenMask &= ~(1u << i);
    }
    // prepareDraw prefers a user program when one is set, so it has to be cleared for these
    // combiners to take effect.
    glesState.userProgram = nullptr;
    // Unit 0 is left active on return, whichever unit was bound last.
    if (activeTextureUnit != 0) {
        gles().glActiveTexture(GL_TEXTURE0);
        activeTextureUnit = 0;
    }
}

// Holds copies of the stage records, with room for the maximum, so a set does not depend on the
// array it was created from.
struct GlesTextureCombinerSet {
    int32_t stageCount = 0;
    TextureStage stages[kMaxFixedFunctionTextureUnits];
};

// The unit records and colours of a set's stages: always on the stack (a set has at most
// kMaxFixedFunctionTextureUnits stages).
static_assert(kMaxFixedFunctionTextureUnits * (sizeof(TextureUnitRecord) + sizeof(ColorRGBA)) < 2000,
              "the combiner scratch arrays fit the stack");

// Returns null both for invalid arguments, which are reported, and for a set too large for the
// device, which is not. A returned set is released with destroyTextureCombiners.
GlesTextureCombinerSet* GlesGraphicsDevice::createTextureCombiners(int32_t count, const TextureStage* stages,
                                                                   const PropertySheet*, bool, bool) {
    if (count < 0 || (count > 0 && stages == nullptr)) {
        VIREO_REPORT_ERROR("A texture combiner set needs a stage record for each of its stages");
        return nullptr;
    }
    // Position, normal and colour take three vertex attributes and each stage one more, and the
    // sum must stay below the limit. With 8 attributes, 4 stages pass because 7 is below 8, while
    // 5 stages are refused.
    if (count + 3 >= getGlesCaps().maxVertexAttributes || count > kMaxFixedFunctionTextureUnits) {
        return nullptr;
    }
    GlesTextureCombinerSet* set = VIREO_NEW(GlesTextureCombinerSet, kMemLabelGfxDevice);
    set->stageCount = count;
    std::copy(stages, stages + count, set->stages);
    return set;
}

// The caller's pointer is set to null, so a second call with it does nothing.
void GlesGraphicsDevice::destroyTextureCombiners(GlesTextureCombinerSet** set) {
    if (set == nullptr || *set == nullptr) {
        return;
    }
    VIREO_DELETE(*set, kMemLabelGfxDevice);
    *set = nullptr;
}

int32_t GlesGraphicsDevice::resolveTextureCombiners(const GlesTextureCombinerSet& set,
                                                    const PropertySheet* values, TextureUnitRecord* states,
                                                    ColorRGBA* colors) {
    // Looks up each stage's texture and matrix properties and evaluates its constant colour,
    // writing entry i of both arrays. The caller provides room for stageCount entries in each.
    for (int32_t i = 0; i < set.stageCount; ++i) {
        const TextureStage& stage = set.stages[i];
        findTextureBindingAnyDimension(values, stage.textureProperty)
            ->fillUnitState(i, stage.matrixProperty, values, states[i]);
        float color[4];
        evaluateStateVector(stage.constantColor, values, color);
        colors[i] = ColorRGBA{color[0], color[1], color[2], color[3]};
    }
    return set.stageCount;
}

// Resolves the properties into stack arrays and continues with the function that takes values
// already resolved, so direct and recorded use share one path.
void GlesGraphicsDevice::setTextureCombiners(const GlesTextureCombinerSet* set, const PropertySheet* values) {
    if (set == nullptr) {
        return;
    }
    TextureUnitRecord states[kMaxFixedFunctionTextureUnits];
    ColorRGBA colors[kMaxFixedFunctionTextureUnits];
    resolveTextureCombiners(*set, values, states, colors);
    setTextureCombinersWithUnitStates(set, states, colors);
}

// states and colors need an entry for every stage that is applied. Transforms are set first, then
// applyTextureCombiners binds the textures and makes the units active.
void GlesGraphicsDevice::setTextureCombinersWithUnitStates(const GlesTextureCombinerSet* set,
                                                           const TextureUnitRecord* states,
                                                           const ColorRGBA* colors) {
    if (set == nullptr) {
        return;
    }
    CombinerStage stages[kMaxFixedFunctionTextureUnits];
    const int32_t count = std::min(set->stageCount, getGlesCaps().maxTextureUnits);
    for (int32_t i = 0; i < count; ++i) {
        const TextureUnitRecord& state = states[i];
        CombinerStage& stage = stages[i];
        stage.colorCombiner = set->stages[i].colorCombiner;
        stage.alphaCombiner = set->stages[i].alphaCombiner;
        stage.constantColor = colors[i];
        stage.texture = state.textureId;
        // The low four bits of the flags hold the dimension and the next four the generation mode:
        // 0x12 is dimension 2 with mode 1. The identity flag is tested separately.
        stage.dimension = static_cast<int32_t>(state.flags & 0xFu);
        Matrix4x4 matrix;
        std::memcpy(matrix.m, state.matrix, sizeof(matrix.m));
        setTextureTransform(i, stage.dimension, static_cast<int32_t>(state.flags >> 4 & 0xFu),
                            (state.flags & kTextureUnitIdentityFlag) != 0, matrix);
    }
    applyTextureCombiners(count, stages);
}

// A program that is not usable is treated as none, so drawing falls back to the fixed-function
// path.
void GlesGraphicsDevice::bindUserProgram(GlesGpuProgram* program) {
    glesState.userProgram = program != nullptr && program->isUsable() ? program : nullptr;
}

void GlesGraphicsDevice::setGpuPrograms(GpuProgram* const programs[kShaderStageCount],
                                        const GpuProgramParameters* const tables[kShaderStageCount],
                                        const uint8_t* const values[kShaderStageCount]) {
    // Only slot 1 is read, because one GlesGpuProgram object covers the whole linked program. The
    // cast gives null for an empty slot and for a program of another class.
    auto* program = dynamic_cast<GlesGpuProgram*>(programs[1]);
    bindUserProgram(program);
    // userProgram is non-null only if the cast succeeded and the program is usable, which makes
    // the use of program below valid.
    if (glesState.userProgram != nullptr && tables[1] != nullptr) {
        program->setValueStream(*tables[1], values[1],
                                static_cast<size_t>(std::max(tables[1]->valueBufferSize, 0)));
    }
}

// Returns the GL name of the variant for a fog mode without drawing or binding anything; 0 stands
// for a program of another class or an unusable one.
uint32_t GlesGraphicsDevice::prepareGpuProgramVariant(GpuProgram* program, int32_t fogMode) {
    auto* user = dynamic_cast<GlesGpuProgram*>(program);
    if (user == nullptr || !user->isUsable()) {
        return 0;
    }
    return user->getProgramName(user->getFogVariant(fogMode));
}

void GlesGraphicsDevice::setResolvedStagePrograms(const GpuProgramList* const[kShaderStageCount],
                                                  GpuProgram* const programs[kShaderStageCount],
                                                  const int32_t blobSizes[kShaderStageCount],
                                                  const void* const blobs[kShaderStageCount]) {
    // Applies recorded values: blob 1 is a head followed by the program's value bytes, and blob 0
    // is a head followed by unit records and then colours. Each is checked against its size before
    // use.
    GpuProgram* stagePrograms[kShaderStageCount] = {};
    const GpuProgramParameters* tables[kShaderStageCount] = {};
    const uint8_t* stageValues[kShaderStageCount] = {};
    stagePrograms[1] = programs[1];
    // The heads are copied out: a recorded blob lies in the stream at a 4-aligned place only.
    const auto* values = static_cast<const uint8_t*>(blobs[1]);
    if (programs[1] != nullptr && values != nullptr && blobSizes[1] > 0) {
        GlesResolvedProgramValues head;
        const auto size = static_cast<size_t>(blobSizes[1]);
        if (size >= sizeof(head)) {
            std::memcpy(&head, values, sizeof(head));
        }
        // The order of the tests matters: the size is compared with the head first, so the head is
        // read only after it was filled and the subtraction cannot wrap below zero. A rejected
        // blob leaves the program bound without new values.
        if (size < sizeof(head) || head.table == nullptr || head.valueBytes > size - sizeof(head) ||
            head.valueBytes < static_cast<uint64_t>(std::max(head.table->valueBufferSize, 0))) {
            VIREO_REPORT_ERROR("setResolvedStagePrograms: the program's values do not match their size; they "
                               "are not kept");
        } else {
            tables[1] = head.table;
            stageValues[1] = values + sizeof(head);
        }
    }
    setGpuPrograms(stagePrograms, tables, stageValues);
    const auto* combiners = static_cast<const uint8_t*>(blobs[0]);
    // Without combiner values the program set above stays in force. With valid ones the combiners
    // follow it and clear the user program.
    if (combiners == nullptr || blobSizes[0] <= 0) {
        return;
    }
    GlesResolvedCombiners head;
    const size_t unitBytes = sizeof(TextureUnitRecord) + sizeof(ColorRGBA);
    if (static_cast<size_t>(blobSizes[0]) >= sizeof(head)) {
        std::memcpy(&head, combiners, sizeof(head));
    }
    // The head must hold at least as many units as its set has stages, since every stage reads
    // one, and no more than the arrays below can take. For a set of 2 stages, 3 recorded units are
    // accepted and 1 is refused.
    if (static_cast<size_t>(blobSizes[0]) < sizeof(head) || head.set == nullptr || head.unitCount < 0 ||
        head.unitCount > kMaxFixedFunctionTextureUnits || head.unitCount < head.set->stageCount ||
        sizeof(head) + static_cast<size_t>(head.unitCount) * unitBytes > static_cast<size_t>(blobSizes[0])) {
        VIREO_REPORT_ERROR(
            "setResolvedStagePrograms: the fixed-function combiners' values do not match their "
            "size; they are not applied");
        return;
    }
    TextureUnitRecord states[kMaxFixedFunctionTextureUnits];
    ColorRGBA colors[kMaxFixedFunctionTextureUnits];
    const auto count = static_cast<size_t>(head.unitCount);
    // All unit records lie together and the colours follow them. Both are copied into local arrays
    // because the blob need not be aligned for these types.
    std::memcpy(static_cast<void*>(states), combiners + sizeof(head), count * sizeof(TextureUnitRecord));
    std::memcpy(static_cast<void*>(colors), combiners + sizeof(head) + count * sizeof(TextureUnitRecord),
                count * sizeof(ColorRGBA));
    setTextureCombinersWithUnitStates(head.set, states, colors);
}

GlesGpuProgram* GlesGraphicsDevice::createGlesProgram(const String& source) {
    return new GlesGpuProgram(source, glesState);
}

GpuProgram* GlesGraphicsDevice::createProgramFromSource(const String& source, int32_t kind) {
    // The source is taken here only if it begins with a supported OpenGL ES tag. The tag is cut
    // off before the text goes to the program, and anything else is left to the base class.
    const ProgramLanguageTag* tag = findProgramLanguageTag(source.c_str());
    if (tag != nullptr &&
        (tag->group == ProgramLanguageGroup::OpenGLES2 || tag->group == ProgramLanguageGroup::OpenGLES3) &&
        isGpuProgramLanguageSupported(source.c_str())) {
        return createGlesProgram(String(source.c_str() + tag->length));
    }
    return GraphicsDevice::createProgramFromSource(source, kind);
}

// Each program forgets its GL names before it builds again, so the rebuild does not work with the
// previous ones.
void GlesGraphicsDevice::rebuildUserPrograms() {
    for (GlesGpuProgram* program : glesState.programs) {
        program->forgetNames();
        program->rebuild();
    }
}

// Coordinate generation belongs to the fixed-function path; with a user program set the answer is
// false even if mask bits remain.
bool GlesGraphicsDevice::anyUnitGeneratesFromPosition() const {
    return glesState.positionGenMask != 0 && glesState.userProgram == nullptr;
}

bool GlesGraphicsDevice::anyUnitGeneratesFromNormal() const {
    return glesState.normalGenMask != 0 && glesState.userProgram == nullptr;
}

bool GlesGraphicsDevice::unitGeneratesFromPosition(int32_t unit) const {
    return isActiveFixedFunctionUnit(unit) && glesState.units[unit].generatesFromPosition != 0;
}

bool GlesGraphicsDevice::unitGeneratesFromNormal(int32_t unit) const {
    return isActiveFixedFunctionUnit(unit) && glesState.units[unit].generatesFromNormal != 0;
}

// The range test comes first so that callers can index the unit array after a true result, even if
// they pass a negative or too large unit.
bool GlesGraphicsDevice::isActiveFixedFunctionUnit(int32_t unit) const {
    return unit >= 0 && unit < kGlesTextureUnitCount && unit < glesState.activeUnitCount &&
           glesState.userProgram == nullptr;
}

// ---- reset ----

void GlesGraphicsDevice::resetCaches() {
    // Makes no GL calls. Each value lies outside what real state uses, so the next setter finds a
    // difference and sends its state: -1 for flags and enumerations, -1.0e30 for the biases.
    scissorState = -1;
    blendEnabled = -1;
    for (int32_t& factor : blendFactors) {
        factor = -1;
    }
    blendEquations[0] = blendEquations[1] = -1;
    alphaTestFunction = -1;
    alphaTestReference = -1.0f;
    colorMaskCache = -1;
    cullModeCache = -1;
    depthBiasCache = -1.0e30f;
    slopeBiasCache = -1.0e30f;
    depthTestCache = -1;
    depthFunctionCache = -1;
    depthWriteCache = -1;
    currentBlend = nullptr;
    currentAlphaReference = -1.0f;
    currentDepth = nullptr;
    currentStencil = nullptr;
    currentRaster = nullptr;
    stencilReference = -1;
    activeTextureUnit = -1;
    frontFaceBackface = 0;
    frontFaceInvert = 0;
}

// Brings both sides back to a known start: caches and stored state first, then a small set of GL
// calls. Without a loaded API only the first half runs.
void GlesGraphicsDevice::invalidateState() {
    GraphicsDevice::invalidateState();
    resetCaches();
    glesState.reset(isGlesApiLoaded());
    // All three dirty bits are set, so the matrices derived from world, view and projection are
    // computed anew.
    glesState.transform.dirtyBits = 7;
    immediateBatch.vertices.clear();
    std::memset(&immediateBatch.current, 0, sizeof(immediateBatch.current));
    if (!isGlesApiLoaded()) {
        return;
    }
    // The targets are marked as unbound before the flush, so setViewport and setScissorRect do not
    // rely on an earlier binding.
    renderTargetsBound = 0;
    flushRenderTargets();
    // The starting depth state neither tests nor writes. Record, caches and GL calls are set
    // together; depthFunctionCache keeps its -1 from the reset, so the first real test sends its
    // function.
    DepthStateDesc none;
    none.depthWrite = 0;
    none.depthFunction = 0;
    currentDepth = reinterpret_cast<const DepthStateRecord*>(createDepthState(none));
    const GlesApi& gl = gles();
    gl.glDepthFunc(GL_NEVER);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDepthMask(GL_FALSE);
    depthTestCache = 0;
    depthWriteCache = 0;
    GlesBuiltinValues& values = glesState.builtins;
    // Each light starts as white with the position 0, 0, 1, 0; the zero in w makes it a direction
    // rather than a point.
    for (int32_t i = 0; i < kGlesMaxLights; ++i) {
        values.vectors[kBuiltinLightColor0 + i] = {1.0f, 1.0f, 1.0f, 1.0f};
        values.vectors[kBuiltinLightPosition0 + i] = {0.0f, 0.0f, 1.0f, 0.0f};
        values.vectors[kBuiltinLightSpotDirection0 + i] = {0.0f, 0.0f, 1.0f, 0.0f};
        values.vectors[kBuiltinLightAttenuation0 + i] = {kDeviceFlipConstant, 1.0f, 0.0f, 0.0f};
    }
}

// ---- draw preparation ----

void GlesGraphicsDevice::fillBuiltinVectors() {
    // Lighting and fog entries are refreshed only while those features are on, and otherwise keep
    // their earlier contents.
    GlesBuiltinValues& values = glesState.builtins;
    values.vectors[kBuiltinAmbient] = toVector(ambientColor);
    values.vectors[kBuiltinConstantColor] = toVector(constantColor);
    for (int32_t i = 0; i < std::min(glesState.activeUnitCount, kMaxFixedFunctionTextureUnits); ++i) {
        const float* c = glesState.units[i].constantColor;
        values.vectors[kBuiltinTextureConstant0 + i] = {c[0], c[1], c[2], c[3]};
    }
    if (glesState.lighting != 0) {
        values.vectors[kBuiltinMaterialEmissive] = toVector(materialEmissive);
        values.vectors[kBuiltinMaterialAmbient] = toVector(materialAmbient);
        values.vectors[kBuiltinMaterialDiffuse] = toVector(materialDiffuse);
        values.vectors[kBuiltinMaterialSpecular] = toVector(materialSpecular);
        values.vectors[kBuiltinMaterialShininess] = {materialShininess, materialShininess, materialShininess,
                                                     materialShininess};
        const FixedFunctionLights& lights = stateBlock.lights;
        // All light slots are copied, not just the active ones, so no slot keeps an older light.
        for (int32_t i = 0; i < kGlesMaxLights; ++i) {
            values.vectors[kBuiltinLightColor0 + i] = lights.colors[i];
            values.vectors[kBuiltinLightPosition0 + i] = lights.positions[i];
            values.vectors[kBuiltinLightSpotDirection0 + i] = lights.spotDirections[i];
            values.vectors[kBuiltinLightAttenuation0 + i] = lights.attenuations[i];
        }
    }
    if (fog.mode > 0) {
        values.vectors[kBuiltinFogColor] = toVector(fog.color);
        // Linear fog is c times distance plus d, which equals (end - distance) / range. With start
        // 10 and end 110, c is -0.01 and d is 1.1: the factor is 1 at distance 10 and 0 at 110.
        const float range = fog.end - fog.start;
        float c = 0.0f;
        float d = 0.0f;
        if (fog.mode == 1 && std::fabs(range) > kFogRangeEpsilon) {
            c = -1.0f / range;
            d = fog.end / range;
        }
        // One vector serves every fog mode: x and y hold the density scaled for the two
        // exponential forms, z and w the linear factors, which stay 0 in other modes.
        values.vectors[kBuiltinFogParameters] = {fog.density * kFogExpScale, fog.density * kFogExp2Scale, c,
                                                 d};
    }
    const float reference = glesState.alphaReference;
    values.vectors[kBuiltinAlphaReference] = {reference, reference, reference, reference};
}

// The last step before a draw call. Targets and the modelview matrix come first, then the builtin
// vectors, then the matrices that the chosen program reads, and finally the program's binding,
// which uploads them.
void GlesGraphicsDevice::prepareDraw(bool immediate) {
    beforeDraw(immediate);
    flushRenderTargets();
    TransformState& transform = glesState.transform;
    transform.updateModelView(stateBlock.viewMatrix);
    fillBuiltinVectors();
    // The matrices are computed before the program binds (its parameter upload reads them), and only
    // those the program reads.
    const int32_t fogMode = fog.mode > 0 ? fog.mode : 0;
    if (glesState.userProgram != nullptr) {
        computeBuiltinMatrices(glesState.userProgram->getBuiltinMatrixMask(fogMode));
        GlesGpuProgram& program = *glesState.userProgram;
        program.bindForDraw(glesState, fogMode);
        // The program's textures from its value stream, through the device's unit binding (which skips a
        // texture the unit holds already).
        for (const GlesGpuProgram::StreamTexture& texture : program.getStreamTextures()) {
            TextureUnitRecord record;
            // Copied into a local record instead of being read in place, so the stream's alignment
            // does not matter.
            std::memcpy(&record, program.getStreamData() + texture.offset, sizeof(record));
            setTexture(2, texture.unit, 0, record.textureId, static_cast<int32_t>(record.flags & 0xFu),
                       record.mipBias);
        }
        // Comes after the program's own stream, so a property block value overrides the one the
        // stream supplied.
        applyPendingProgramParameters(fogMode);
        return;
    }
    // The fixed-function path does not use the property block. It is emptied here so that its
    // values do not reach a later draw with a user program.
    propertyBlock.clear();
    GlesFixedFunctionKey key;
    buildFixedFunctionKey(glesState, fog.mode, getGlesCaps().nativeAlphaTest != 0, key);
    GlesLinkedProgram* program = getFixedFunctionProgram(key, glesState, glslVersionNumber);
    computeBuiltinMatrices(program->matrixMask);
    program->bind(glesState);
}

// Writes the pending property block into the program's variant for this fog mode. The block is
// emptied on every way out, so its values apply to one draw.
void GlesGraphicsDevice::applyPendingProgramParameters(int32_t fogMode) {
    GlesGpuProgram* program = glesState.userProgram;
    if (program == nullptr || propertyBlock.empty()) {
        propertyBlock.clear();
        return;
    }
    const int32_t variant = program->getFogVariant(fogMode);
    for (const PropertyBlockEntry& entry : propertyBlock.entries) {
        const int32_t words = entry.wordCount();
        // An entry that is empty or reaches beyond the stored values is skipped and the others are
        // still applied. With 8 stored words, offset 4 and 4 words fit, while offset 5 does not.
        if (entry.valueOffset < 0 || words <= 0 ||
            static_cast<size_t>(entry.valueOffset) + static_cast<size_t>(words) >
                propertyBlock.values.size()) {
            continue;
        }
        NameId name;
        name.id = entry.nameId;
        // Parameters are looked up by name in this variant; one that the variant does not have is
        // passed over.
        const GlesUniformParameter* parameter = program->findParameter(variant, name.getText());
        if (parameter == nullptr) {
            continue;
        }
        const uint32_t* first = &propertyBlock.values[static_cast<size_t>(entry.valueOffset)];
        // For a texture entry the first word is the texture's id, bound to the sampler's unit. It
        // never reaches the numeric upload below, even if the parameter turns out not to be a
        // sampler.
        if (entry.textureDimension != 0) {
            if (parameter->kind == GlesUniformKind::Sampler && parameter->textureUnit >= 0) {
                setTexture(2, parameter->textureUnit, 0, static_cast<TextureId>(first[0]),
                           entry.textureDimension, 0.0f);
            }
            continue;
        }
        // A value shorter than the parameter is widened with zeros.
        float values[16] = {};
        // At most 16 words, one 4x4 matrix, are taken. A value of 4 words given to a matrix
        // parameter fills the first 4 floats and leaves 12 zeros.
        std::memcpy(values, first, sizeof(float) * static_cast<size_t>(std::min(words, 16)));
        program->setParameterValue(variant, *parameter, values);
    }
    propertyBlock.clear();
}

namespace {

// The matrices that need an inversion, a transposition or the rescale factor. If a program reads
// none of them, computeBuiltinMatrices returns before that work.
constexpr uint32_t kDerivedMatrixMask =
    (1u << kBuiltinMatrixInverseWorld) | (1u << kBuiltinMatrixTransposedMV) |
    (1u << kBuiltinMatrixInverseTransposedMV) | (1u << kBuiltinMatrixNormal);

// The factor that undoes a uniform scale of the world matrix: one over the length of its first column.
float rescaleFactorOf(const Matrix4x4& world) {
    // A first column of 2, 0, 0 has length 2 and gives the factor 0.5. A column of almost no
    // length gives 1 instead of a huge factor. The other columns are not looked at, so only a
    // uniform scale is fully undone.
    const float length =
        std::sqrt(world.m[0] * world.m[0] + world.m[1] * world.m[1] + world.m[2] * world.m[2]);
    return length > 1.0e-8f ? 1.0f / length : 1.0f;
}

// A matrix without an inverse gives the identity, so the shader receives defined values.
void invertOrIdentity(const Matrix4x4& in, Matrix4x4& out) {
    if (!invertMatrix4x4(in, out)) {
        out.setIdentity();
    }
}

} // namespace

// Fills only the matrices named in the mask; the others keep their contents from an earlier draw.
// It reads the modelview matrix as it stands, so updateModelView must have run before, as
// prepareDraw ensures.
void GlesGraphicsDevice::computeBuiltinMatrices(uint32_t mask) {
    GlesBuiltinValues& values = glesState.builtins;
    const TransformState& transform = glesState.transform;
    const Matrix4x4& modelView = transform.modelViewMatrix;
    if ((mask & (1u << kBuiltinMatrixMVP)) != 0) {
        // Projection times modelview, four-wide (the same floats as multiplyMatrix4x4).
        multiplyMatrix4x4Rows(modelView, transform.projectionMatrix, values.matrices[kBuiltinMatrixMVP]);
    }
    if ((mask & (1u << kBuiltinMatrixMV)) != 0) {
        values.matrices[kBuiltinMatrixMV] = modelView;
    }
    if ((mask & (1u << kBuiltinMatrixWorld)) != 0) {
        values.matrices[kBuiltinMatrixWorld] = transform.worldMatrix;
    }
    for (int32_t i = 0; i < kMaxFixedFunctionTextureUnits; ++i) {
        if ((mask & (1u << (kBuiltinMatrixTexture0 + i))) == 0) {
            continue;
        }
        Matrix4x4& out = values.matrices[kBuiltinMatrixTexture0 + i];
        // A program may read the texture matrix of a unit that is not active; it then receives the
        // identity rather than a leftover.
        if (i < glesState.activeUnitCount) {
            computeTexGenMatrix(glesState, i, transform.worldMatrix, modelView, out);
        } else {
            out.setIdentity();
        }
    }
    if ((mask & kDerivedMatrixMask) == 0) {
        return;
    }
    // With rescaling on, the scale of the world matrix is taken out before the inversions, as the fixed
    // pipeline rescales normals.
    const float rescale = normalizationMode == 1 ? rescaleFactorOf(transform.worldMatrix) : 1.0f;
    if ((mask & (1u << kBuiltinMatrixInverseWorld)) != 0) {
        Matrix4x4 scaled = transform.worldMatrix;
        // The first 12 floats are the three axis columns, and the translation in the last column
        // stays as it is. A world scaled by 2 thus has axes of length 1 before it is inverted.
        for (int32_t i = 0; i < 12; ++i) {
            scaled.m[i] *= rescale;
        }
        invertOrIdentity(scaled, values.matrices[kBuiltinMatrixInverseWorld]);
    }
    if ((mask & (1u << kBuiltinMatrixTransposedMV)) != 0) {
        transposeMatrix4x4(modelView, values.matrices[kBuiltinMatrixTransposedMV]);
    }
    if ((mask & (1u << kBuiltinMatrixInverseTransposedMV)) != 0) {
        Matrix4x4 scaled = modelView;
        // Here the first three rows are scaled across all four columns, so the view-space
        // translation is scaled along with the axes.
        for (int32_t row = 0; row < 3; ++row) {
            for (int32_t column = 0; column < 4; ++column) {
                scaled.at(row, column) *= rescale;
            }
        }
        Matrix4x4 inverse;
        invertOrIdentity(scaled, inverse);
        transposeMatrix4x4(inverse, values.matrices[kBuiltinMatrixInverseTransposedMV]);
    }
    if ((mask & (1u << kBuiltinMatrixNormal)) != 0) {
        // The upper 3x3 of the modelview; the translation is replaced by none (the upload takes the 3x3).
        Matrix4x4& normal = values.matrices[kBuiltinMatrixNormal];
        // Starting from the identity leaves the fourth row and column neutral once the 3x3 part is
        // written.
        normal.setIdentity();
        for (int32_t row = 0; row < 3; ++row) {
            for (int32_t column = 0; column < 3; ++column) {
                normal.at(row, column) = modelView.at(row, column) * rescale;
            }
        }
    }
}

// ---- immediate mode ----

void GlesGraphicsDevice::immediateBegin(int32_t primitive) {
    immediateBatch.begin(primitive);
}

void GlesGraphicsDevice::immediateVertex(float x, float y, float z) {
    // A full batch is drawn and a new one begun with the same primitive, so callers may add any
    // number of vertices. The primitive is read first, before the batch is ended.
    if (immediateBatch.fullBeforeVertex()) {
        const int32_t primitive = immediateBatch.primitive;
        immediateEnd();
        immediateBegin(primitive);
    }
    immediateBatch.addVertex(x, y, z);
}

void GlesGraphicsDevice::immediateNormal(float x, float y, float z) {
    immediateBatch.setNormal(x, y, z);
}

void GlesGraphicsDevice::immediateColor(float r, float g, float b, float a) {
    immediateBatch.setColor(r, g, b, a);
}

void GlesGraphicsDevice::immediateTexCoordAll(float s, float t, float r) {
    // Gives all eight coordinate sets the same value, whereas immediateTexCoord sets the one it
    // names.
    for (int32_t set = 0; set < 8; ++set) {
        immediateBatch.setTexCoord(set, s, t, r);
    }
}

void GlesGraphicsDevice::immediateTexCoord(int32_t unit, float s, float t, float r) {
    immediateBatch.setUnitTexCoord(unit, s, t, r);
}

// Draws the collected batch and empties it. The vertices are streamed first, then the attributes
// are pointed at them, and prepareDraw binds the program just before the draw call. An empty batch
// touches no GL state.
void GlesGraphicsDevice::immediateEnd() {
    const int32_t n = static_cast<int32_t>(immediateBatch.vertices.size());
    if (n == 0) {
        return;
    }
    const GlesApi& gl = gles();
    disableAllVertexAttribArrays();
    // The quad indices are uploaded once and kept. The 12288 bytes are 6144 indices of 16 bits,
    // enough for 1024 quads or 4096 vertices.
    if (immediateBatch.primitive == kTopologyQuads && glesState.quadElementBuffer == 0) {
        gl.glGenBuffers(1, &glesState.quadElementBuffer);
        bindGlesBuffer(GL_ELEMENT_ARRAY_BUFFER, glesState.quadElementBuffer);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, 12288, quadIndexList, GL_STATIC_DRAW);
        bindGlesBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    const uint8_t* base = nullptr;
    // If the vertices cannot be streamed, the batch is dropped, so the next one does not begin
    // with its vertices.
    if (!streamImmediateVertices(immediateBatch.vertices.data(),
                                 static_cast<uint32_t>(n) * kImmediateVertexSize, base)) {
        immediateBatch.vertices.clear();
        return;
    }
    // Indexed drawing reads from this binding. Other primitives use glDrawArrays and get no
    // element buffer.
    bindGlesBuffer(GL_ELEMENT_ARRAY_BUFFER,
                   immediateBatch.primitive == kTopologyQuads ? glesState.quadElementBuffer : 0);
    const int32_t stride = kImmediateVertexSize;
    uint32_t mask =
        (1u << kGlesAttributePosition) | (1u << kGlesAttributeNormal) | (1u << kGlesAttributeColor);
    const int32_t units = std::min(getGlesCaps().maxTextureUnits, 8);
    const int32_t attributeLimit = getGlesCaps().maxVertexAttributes;
    for (int32_t i = 0; i < units; ++i) {
        // Texture coordinate attributes beyond the device's limit are left out, here and in the
        // pointer setup below, so that no array is enabled without a pointer.
        if (kGlesAttributeTexCoord0 + i < attributeLimit) {
            mask |= 1u << (kGlesAttributeTexCoord0 + i);
        }
    }
    setEnabledVertexAttribArrays(mask);
    // Each vertex has the position at byte 0, the normal at 12, the colour as four normalized
    // bytes at 24, and the coordinate sets from 28 on.
    setGlesVertexAttribPointer(kGlesAttributePosition, 3, GL_FLOAT, GL_FALSE, stride, base);
    setGlesVertexAttribPointer(kGlesAttributeNormal, 3, GL_FLOAT, GL_FALSE, stride, base + 12);
    setGlesVertexAttribPointer(kGlesAttributeColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + 24);
    // Units that generate their coordinates read the position or the normal in place of their own.
    const bool fromPosition = anyUnitGeneratesFromPosition();
    const bool fromNormal = anyUnitGeneratesFromNormal();
    for (int32_t i = 0; i < units; ++i) {
        if (kGlesAttributeTexCoord0 + i < attributeLimit) {
            // A coordinate set is three floats, so set 2 starts at 28 + 24 = 52. Units that
            // generate coordinates are redirected to byte 0 or 12 of the same vertex.
            int32_t offset = 28 + 12 * i;
            if (fromPosition && unitGeneratesFromPosition(i)) {
                offset = 0;
            } else if (fromNormal && unitGeneratesFromNormal(i)) {
                offset = 12;
            }
            setGlesVertexAttribPointer(static_cast<uint32_t>(kGlesAttributeTexCoord0 + i), 3, GL_FLOAT,
                                       GL_FALSE, stride, base + offset);
        }
    }
    // Recorded before prepareDraw, which builds the fixed-function key from glesState.
    glesState.vertexColorPresent = 1;
    glesState.primitiveType = immediateBatch.primitive;
    prepareDraw(true);
    int32_t primitives = 0;
    switch (immediateBatch.primitive) {
    case kTopologyTriangles:
        gl.glDrawArrays(GL_TRIANGLES, 0, n);
        primitives = n / 3;
        break;
    case kTopologyTriangleStrip:
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, n);
        // After the first two vertices each further one adds a triangle, so 6 vertices make 4.
        primitives = n - 2;
        break;
    case kTopologyQuads:
        // Four vertices become six indices: 8 vertices give 12 indices and 4 triangles. The null
        // pointer is an offset of 0 into the bound quad index buffer.
        gl.glDrawElements(GL_TRIANGLES, (n / 2) * 3, GL_UNSIGNED_SHORT, nullptr);
        primitives = n / 2;
        break;
    case kTopologyLines:
        gl.glDrawArrays(GL_LINES, 0, n);
        primitives = n / 2;
        break;
    default:
        break;
    }
    // Draws made as part of a dynamic batch are not added here.
    if (areFrameStatsRunning() && !isDrawingDynamicBatch()) {
        frameStats.drawCalls += 1;
        frameStats.primitives += primitives;
        frameStats.vertices += n;
    }
    // The arrays enabled for this layout are switched off again, so a later draw does not read the
    // streamed vertices through them.
    disableAllVertexAttribArrays();
    immediateBatch.vertices.clear();
}

} // namespace vireo
