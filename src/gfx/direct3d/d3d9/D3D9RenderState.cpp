// The Direct3D 9 device's state objects and setters: blend, depth, stencil and raster handles, culling with
// its inversion and the Y flip, wireframe, sRGB writes, and the render-state part of the cache reset. Every
// setter compares with D3D9RenderStateCache and sends only what differs (the few states the interface must
// always be told are named where they are sent).
#include "gfx/direct3d/d3d9/D3D9RenderState.h"

#include "gfx/device/GraphicsCaps.h"
#include "gfx/direct3d/d3d9/D3D9Caps.h"
#include "gfx/direct3d/d3d9/D3D9DeviceCreation.h"
#include "gfx/direct3d/d3d9/D3D9GraphicsDevice.h"
#include "gfx/direct3d/d3d9/D3D9RenderSurface.h"
#include "gfx/direct3d/d3d9/D3D9Runtime.h"

#include <bit>
#include <cstddef>
#include <cstring>

namespace vireo {

using namespace host;

namespace {

// Engine comparisons: 0 none (passes), never, less, equal, less or equal, greater, not equal, greater or
// equal, always.
constexpr D3DCMPFUNC kStateComparisons[9] = {D3DCMP_ALWAYS,   D3DCMP_NEVER,        D3DCMP_LESS,
                                             D3DCMP_EQUAL,    D3DCMP_LESSEQUAL,    D3DCMP_GREATER,
                                             D3DCMP_NOTEQUAL, D3DCMP_GREATEREQUAL, D3DCMP_ALWAYS};
// Engine blend factors: zero, one, destination colour, source colour, one minus destination colour, source
// alpha, one minus source colour, destination alpha, one minus destination alpha, saturated source alpha,
// one minus source alpha.
constexpr D3DBLEND kStateBlendFactors[11] = {
    D3DBLEND_ZERO,         D3DBLEND_ONE,         D3DBLEND_DESTCOLOR,   D3DBLEND_SRCCOLOR,
    D3DBLEND_INVDESTCOLOR, D3DBLEND_SRCALPHA,    D3DBLEND_INVSRCCOLOR, D3DBLEND_DESTALPHA,
    D3DBLEND_INVDESTALPHA, D3DBLEND_SRCALPHASAT, D3DBLEND_INVSRCALPHA};
// Engine blend operations: add, subtract, reverse subtract, min, max.
constexpr D3DBLENDOP kStateBlendOperations[5] = {D3DBLENDOP_ADD, D3DBLENDOP_SUBTRACT, D3DBLENDOP_REVSUBTRACT,
                                                 D3DBLENDOP_MIN, D3DBLENDOP_MAX};
// Engine stencil operations: keep, zero, replace, increment and clamp, decrement and clamp, invert,
// increment and wrap, decrement and wrap.
constexpr D3DSTENCILOP kStateStencilOperations[8] = {
    D3DSTENCILOP_KEEP,    D3DSTENCILOP_ZERO,   D3DSTENCILOP_REPLACE, D3DSTENCILOP_INCRSAT,
    D3DSTENCILOP_DECRSAT, D3DSTENCILOP_INVERT, D3DSTENCILOP_INCR,    D3DSTENCILOP_DECR};

// Any index outside the table, negative ones included, gives entry 0. The sign is tested first
// because a negative index cast to size_t would become a huge number.
template <size_t Size> uint32_t stateLookUp(const uint32_t (&table)[Size], int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < Size ? table[index] : table[0];
}

uint32_t stateFloatBits(float value) {
    return std::bit_cast<uint32_t>(value);
}

// Whether the interface may be sent the operation: subtract and reverse subtract need the adapter's blend
// operations, min and max the caps' min/max flag.
bool stateOperationUsable(D3DBLENDOP operation) {
    if (operation == D3DBLENDOP_SUBTRACT || operation == D3DBLENDOP_REVSUBTRACT) {
        return getD3D9Caps().hasBlendOperations != 0;
    }
    if (operation == D3DBLENDOP_MIN || operation == D3DBLENDOP_MAX) {
        return getGraphicsCaps().hasBlendMinMax != 0;
    }
    return true;
}

// Without a device the value is silently dropped, yet most callers still record it in the cache.
// The cache therefore has to be reset before it is used with a new device.
void stateSend(D3DRENDERSTATETYPE state, uint32_t value) {
    if (IDirect3DDevice9* native = getD3D9Device()) {
        native->SetRenderState(state, value);
    }
}

} // namespace

// Both 0 and a number out of range compare as always, so an unset comparison lets everything pass.
D3DCMPFUNC d3d9ComparisonFor(int32_t engineComparison) {
    return stateLookUp(kStateComparisons, engineComparison);
}
// A factor out of range becomes D3DBLEND_ZERO.
D3DBLEND d3d9BlendFactorFor(int32_t engineFactor) {
    return stateLookUp(kStateBlendFactors, engineFactor);
}
// An operation out of range becomes add.
D3DBLENDOP d3d9BlendOperationFor(int32_t engineOperation) {
    return stateLookUp(kStateBlendOperations, engineOperation);
}
// An operation out of range becomes keep, which leaves the stencil buffer unchanged.
D3DSTENCILOP d3d9StencilOperationFor(int32_t engineOperation) {
    return stateLookUp(kStateStencilOperations, engineOperation);
}

// The key is the description's raw bytes, all of them, so any padding in BlendStateDesc would take
// part in the comparison as well.
D3D9StateKey<BlendStateDesc> d3d9BlendKey(const BlendStateDesc& desc) {
    D3D9StateKey<BlendStateDesc> key{};
    std::memcpy(key.data(), &desc, sizeof(desc));
    return key;
}

// Copied field by field over a zeroed key, so padding between the two fields stays zero. Copying
// the whole struct could give equal descriptions different keys. A field added to DepthStateDesc
// has to be added here too.
D3D9StateKey<DepthStateDesc> d3d9DepthKey(const DepthStateDesc& desc) {
    D3D9StateKey<DepthStateDesc> key{};
    key[offsetof(DepthStateDesc, depthWrite)] = desc.depthWrite;
    std::memcpy(key.data() + offsetof(DepthStateDesc, depthFunction), &desc.depthFunction,
                sizeof(desc.depthFunction));
    return key;
}

D3D9StateKey<StencilStateDesc> d3d9StencilKey(const StencilStateDesc& desc) {
    D3D9StateKey<StencilStateDesc> key{};
    key[offsetof(StencilStateDesc, enabled)] = desc.enabled;
    key[offsetof(StencilStateDesc, readMask)] = desc.readMask;
    key[offsetof(StencilStateDesc, writeMask)] = desc.writeMask;
    // Everything from frontFunction to the end of the struct is copied as one block, which relies
    // on the functions and operations lying there without gaps. The single-byte fields before it
    // are copied one by one to keep padding out.
    const size_t first = offsetof(StencilStateDesc, frontFunction);
    std::memcpy(key.data() + first, reinterpret_cast<const uint8_t*>(&desc) + first, sizeof(desc) - first);
    return key;
}

// Bytes are compared, not values: a slope bias of 0.0 and one of -0.0 make two separate states.
D3D9StateKey<RasterStateDesc> d3d9RasterKey(const RasterStateDesc& desc) {
    D3D9StateKey<RasterStateDesc> key{};
    std::memcpy(key.data(), &desc, sizeof(desc));
    return key;
}

// ---- state objects ----

DeviceStateHandle D3D9GraphicsDevice::createBlendState(const BlendStateDesc& desc) {
    // Equal descriptions share one record, and the handle is that record's address inside the map.
    // Setters can therefore compare handles instead of contents, but records must neither move nor
    // be erased while a handle is in use.
    auto [entry, inserted] = m_stateMaps.blend.try_emplace(d3d9BlendKey(desc));
    if (inserted) {
        D3D9BlendState& record = entry->second;
        record.desc = desc;
        const int32_t mask = desc.colorWriteMask;
        // The engine's bits run the opposite way to Direct3D's: 8 is red and 1 is alpha. Mask 14
        // (8 + 4 + 2) becomes red, green and blue, which is 7 in Direct3D.
        record.colorWriteMask = ((mask & 8) != 0 ? D3DCOLORWRITEENABLE_RED : 0) |
                                ((mask & 4) != 0 ? D3DCOLORWRITEENABLE_GREEN : 0) |
                                ((mask & 2) != 0 ? D3DCOLORWRITEENABLE_BLUE : 0) |
                                ((mask & 1) != 0 ? D3DCOLORWRITEENABLE_ALPHA : 0);
        record.alphaFunction = d3d9ComparisonFor(desc.alphaTest);
    }
    return reinterpret_cast<DeviceStateHandle>(&entry->second);
}

DeviceStateHandle D3D9GraphicsDevice::createDepthState(const DepthStateDesc& desc) {
    auto [entry, inserted] = m_stateMaps.depth.try_emplace(d3d9DepthKey(desc));
    if (inserted) {
        // Both forms are kept: setDepthState compares the engine's number with the cache and sends
        // the translated one.
        entry->second.desc = desc;
        entry->second.depthFunction = static_cast<int32_t>(d3d9ComparisonFor(desc.depthFunction));
    }
    return reinterpret_cast<DeviceStateHandle>(&entry->second);
}

DeviceStateHandle D3D9GraphicsDevice::createStencilState(const StencilStateDesc& desc) {
    auto [entry, inserted] = m_stateMaps.stencil.try_emplace(d3d9StencilKey(desc));
    if (inserted) {
        D3D9StencilState& record = entry->second;
        record.desc = desc;
        // Function, fail, depth-fail and pass for the front face, then the same four for the back.
        // setStencilState relies on the back values lying exactly four places after the front
        // ones.
        record.mapped[0] = d3d9ComparisonFor(desc.frontFunction);
        record.mapped[1] = d3d9StencilOperationFor(desc.frontFail);
        record.mapped[2] = d3d9StencilOperationFor(desc.frontDepthFail);
        record.mapped[3] = d3d9StencilOperationFor(desc.frontPass);
        record.mapped[4] = d3d9ComparisonFor(desc.backFunction);
        record.mapped[5] = d3d9StencilOperationFor(desc.backFail);
        record.mapped[6] = d3d9StencilOperationFor(desc.backDepthFail);
        record.mapped[7] = d3d9StencilOperationFor(desc.backPass);
    }
    return reinterpret_cast<DeviceStateHandle>(&entry->second);
}

DeviceStateHandle D3D9GraphicsDevice::createRasterState(const RasterStateDesc& desc) {
    auto [entry, inserted] = m_stateMaps.raster.try_emplace(d3d9RasterKey(desc));
    // No translated cull value is stored, because it depends on the Y flip and on inverted culling
    // at the time the state is set.
    if (inserted) {
        entry->second.desc = desc;
    }
    return reinterpret_cast<DeviceStateHandle>(&entry->second);
}

// ---- setters ----

void D3D9GraphicsDevice::setBlendState(DeviceStateHandle state, float alphaReference) {
    D3D9RenderStateCache& cache = m_renderStateCache;
    // Both must match: the same state with a new alpha reference still has to reach the alpha-test
    // step at the end.
    if (state == cache.blend && alphaReference == cache.alphaReference) {
        return;
    }
    // Only the handle is recorded here. The reference keeps its old value until the alpha-test
    // step, which needs it to notice a change. A null state is recorded too but sends nothing, so
    // the next real handle is applied.
    cache.blend = state;
    const auto* record = reinterpret_cast<const D3D9BlendState*>(state);
    if (record == nullptr) {
        return;
    }
    const BlendStateDesc& desc = record->desc;
    // Without a real colour target the mask is 0, and no channel is written whatever the state
    // asks for.
    const int32_t mask = hasRealColorTarget() ? static_cast<int32_t>(record->colorWriteMask) : 0;
    if (mask != cache.colorWriteMask) {
        stateSend(D3DRS_COLORWRITEENABLE, static_cast<uint32_t>(mask));
        cache.colorWriteMask = mask;
    }
    const auto sourceColor = static_cast<int32_t>(d3d9BlendFactorFor(desc.sourceColorFactor));
    const auto destinationColor = static_cast<int32_t>(d3d9BlendFactorFor(desc.destinationColorFactor));
    const auto sourceAlpha = static_cast<int32_t>(d3d9BlendFactorFor(desc.sourceAlphaFactor));
    const auto destinationAlpha = static_cast<int32_t>(d3d9BlendFactorFor(desc.destinationAlphaFactor));
    const D3DBLENDOP colorOperation = d3d9BlendOperationFor(desc.colorOperation);
    const D3DBLENDOP alphaOperation = d3d9BlendOperationFor(desc.alphaOperation);
    // Factors one and zero for both colour and alpha count as blending switched off.
    const bool blendingOff = sourceColor == static_cast<int32_t>(D3DBLEND_ONE) &&
                             destinationColor == static_cast<int32_t>(D3DBLEND_ZERO) &&
                             sourceAlpha == sourceColor && destinationAlpha == destinationColor;
    // With blending off, the factors and operations are neither sent nor cached. The cache still
    // describes what the interface holds, so turning blending on again sends just the differences.
    if (!blendingOff) {
        if (sourceColor != cache.sourceColorBlend || destinationColor != cache.destinationColorBlend) {
            stateSend(D3DRS_SRCBLEND, static_cast<uint32_t>(sourceColor));
            stateSend(D3DRS_DESTBLEND, static_cast<uint32_t>(destinationColor));
            cache.sourceColorBlend = sourceColor;
            cache.destinationColorBlend = destinationColor;
        }
        // The cache is updated only when the operation is really sent. One the adapter cannot do
        // leaves the previous operation in force and is tested again on the next call.
        if (static_cast<int32_t>(colorOperation) != cache.colorBlendOperation &&
            stateOperationUsable(colorOperation)) {
            stateSend(D3DRS_BLENDOP, colorOperation);
            cache.colorBlendOperation = static_cast<int32_t>(colorOperation);
        }
        // Adapters without separate alpha blending are sent none of these states, and the colour
        // factors then apply to alpha as well.
        if (getGraphicsCaps().hasSeparateAlphaBlend != 0 &&
            (sourceAlpha != cache.sourceAlphaBlend || destinationAlpha != cache.destinationAlphaBlend ||
             static_cast<int32_t>(alphaOperation) != cache.alphaBlendOperation)) {
            const bool separate = sourceAlpha != sourceColor || destinationAlpha != destinationColor ||
                                  alphaOperation != colorOperation;
            stateSend(D3DRS_SEPARATEALPHABLENDENABLE, separate ? 1 : 0);
            stateSend(D3DRS_SRCBLENDALPHA, static_cast<uint32_t>(sourceAlpha));
            stateSend(D3DRS_DESTBLENDALPHA, static_cast<uint32_t>(destinationAlpha));
            cache.sourceAlphaBlend = sourceAlpha;
            cache.destinationAlphaBlend = destinationAlpha;
            if (stateOperationUsable(alphaOperation)) {
                stateSend(D3DRS_BLENDOPALPHA, alphaOperation);
                cache.alphaBlendOperation = static_cast<int32_t>(alphaOperation);
            }
        }
        if (cache.alphaBlendEnabled != 1) {
            stateSend(D3DRS_ALPHABLENDENABLE, 1);
            cache.alphaBlendEnabled = 1;
        }
    } else if (cache.alphaBlendEnabled != 0) {
        // Unknown counts as possibly on: the interface is told.
        stateSend(D3DRS_ALPHABLENDENABLE, 0);
        cache.alphaBlendEnabled = 0;
    }
    // An alpha-test function of 0 switches the test off. Any other sends the function and the
    // reference together: a reference of 0.5 gives 127.5 and is sent as 127.
    if (desc.alphaTest != cache.alphaTestFunction || alphaReference != cache.alphaReference) {
        if (desc.alphaTest != 0) {
            stateSend(D3DRS_ALPHATESTENABLE, 1);
            stateSend(D3DRS_ALPHAFUNC, record->alphaFunction);
            // Truncated, neither clamped nor rounded: the interface compares the low byte.
            stateSend(D3DRS_ALPHAREF, static_cast<uint32_t>(static_cast<int32_t>(alphaReference * 255.0f)));
        } else {
            // The function and reference need not be sent while the test is off. Turning it on
            // later differs from the 0 cached below, so all three states go out then.
            stateSend(D3DRS_ALPHATESTENABLE, 0);
        }
        cache.alphaTestFunction = desc.alphaTest;
        cache.alphaReference = alphaReference;
    }
}

// There is no early return for an unchanged handle. Each value is compared by itself, as the cull
// value for one and the same state changes with the Y flip and inverted culling.
void D3D9GraphicsDevice::setRasterState(DeviceStateHandle state) {
    D3D9RenderStateCache& cache = m_renderStateCache;
    cache.raster = state;
    const auto* record = reinterpret_cast<const D3D9RasterState*>(state);
    if (record == nullptr) {
        return;
    }
    const RasterStateDesc& desc = record->desc;
    // A cull mode outside 0 to 2 is treated as 0, no culling.
    const int32_t mode = desc.cullMode >= 0 && desc.cullMode <= 2 ? desc.cullMode : 0;
    const auto value = static_cast<int32_t>(cullValueFor(mode));
    if (value != cache.cullValue) {
        stateSend(D3DRS_CULLMODE, static_cast<uint32_t>(value));
        cache.cullValue = value;
    }
    // The mode is kept beside the native value so that applyD3D9CullMode can translate it again
    // when the winding changes.
    cache.cullMode = mode;
    const auto bias = static_cast<float>(desc.depthBias);
    // The two biases are compared as a pair: a change in either sends both, as far as the adapter
    // supports them. The cache takes the new values even where a capability is missing, so the
    // check is not repeated for the same bias.
    if (desc.slopeScaledDepthBias != cache.slopeScaledDepthBias || bias != cache.depthBias) {
        cache.slopeScaledDepthBias = desc.slopeScaledDepthBias;
        cache.depthBias = bias;
        const uint32_t rasterCaps = getD3D9Caps().deviceCaps.RasterCaps;
        if ((rasterCaps & D3DPRASTERCAPS_DEPTHBIAS) != 0) {
            // The engine's bias is scaled to depth units before its bits are sent. The cache holds
            // the unscaled figure, which is what the comparison above uses.
            stateSend(D3DRS_DEPTHBIAS, stateFloatBits(bias * kD3D9DepthBiasScale));
        }
        if ((rasterCaps & D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS) != 0) {
            stateSend(D3DRS_SLOPESCALEDEPTHBIAS, stateFloatBits(desc.slopeScaledDepthBias));
        }
    }
}

void D3D9GraphicsDevice::setDepthState(DeviceStateHandle state) {
    D3D9RenderStateCache& cache = m_renderStateCache;
    if (state == cache.depth) {
        return;
    }
    // Recorded even when null. A null state leaves the interface as it is, and the next real
    // handle differs and is examined.
    cache.depth = state;
    const auto* record = reinterpret_cast<const D3D9DepthState*>(state);
    if (record == nullptr) {
        return;
    }
    // Engine numbers are compared, not translated ones. Since 0 and 8 both mean always, switching
    // between them sends the same ZFUNC again, which is harmless.
    if (record->desc.depthFunction != cache.depthFunction) {
        stateSend(D3DRS_ZFUNC, static_cast<uint32_t>(record->depthFunction));
        cache.depthFunction = record->desc.depthFunction;
    }
    // Any nonzero value is brought down to 1, so that two different nonzero values do not count as
    // a change.
    const int32_t write = record->desc.depthWrite != 0 ? 1 : 0;
    if (write != cache.depthWrite) {
        stateSend(D3DRS_ZWRITEENABLE, static_cast<uint32_t>(write));
        cache.depthWrite = write;
    }
}

void D3D9GraphicsDevice::setStencilState(DeviceStateHandle state, int32_t reference) {
    D3D9RenderStateCache& cache = m_renderStateCache;
    // The handle and the reference must both match. Past this point all the stencil states are
    // sent without comparing them one by one.
    if (state == cache.stencilState && reference == cache.stencilReference) {
        return;
    }
    cache.stencilState = state;
    const auto* record = reinterpret_cast<const D3D9StencilState*>(state);
    if (record == nullptr) {
        return;
    }
    const StencilStateDesc& desc = record->desc;
    stateSend(D3DRS_STENCILENABLE, desc.enabled != 0 ? 1 : 0);
    // Two-sided mode stays on even when both faces agree, so the counter-clockwise set is always
    // in use and has to be kept up to date.
    stateSend(D3DRS_TWOSIDEDSTENCILMODE, 1);
    stateSend(D3DRS_STENCILMASK, desc.readMask);
    stateSend(D3DRS_STENCILWRITEMASK, desc.writeMask);
    stateSend(D3DRS_STENCILREF, static_cast<uint32_t>(reference));
    // The record's order (front four, back four) into the cache's (front and back of each in turn).
    for (int i = 0; i < 4; ++i) {
        // For example, mapped[1] (front fail) goes to stencil[2] and mapped[5] (back fail) to
        // stencil[3].
        cache.stencil[i * 2] = static_cast<int32_t>(record->mapped[i]);
        cache.stencil[i * 2 + 1] = static_cast<int32_t>(record->mapped[4 + i]);
    }
    // Reads the values from the cache, so it has to come after the loop that stores them.
    applyD3D9StencilFaces(isYFlipped());
    cache.stencilReference = reference;
}

// Sends both faces' stencil functions and operations from the cache. As it needs no state handle,
// it can be run again with the other flip value to swap the faces.
void D3D9GraphicsDevice::applyD3D9StencilFaces(bool flipped) {
    const D3D9RenderStateCache& cache = m_renderStateCache;
    // Cache order: function, fail, depth-fail, pass, each front then back.
    const int front = flipped ? 1 : 0;
    // A Y flip reverses the winding of every triangle, so the faces trade places. Flipped,
    // STENCILFAIL gets stencil[3], the back value, and CCW_STENCILFAIL gets stencil[2], the front
    // value.
    const int back = flipped ? 0 : 1;
    stateSend(D3DRS_STENCILFUNC, static_cast<uint32_t>(cache.stencil[0 + front]));
    stateSend(D3DRS_STENCILFAIL, static_cast<uint32_t>(cache.stencil[2 + front]));
    stateSend(D3DRS_STENCILZFAIL, static_cast<uint32_t>(cache.stencil[4 + front]));
    stateSend(D3DRS_STENCILPASS, static_cast<uint32_t>(cache.stencil[6 + front]));
    stateSend(D3DRS_CCW_STENCILFUNC, static_cast<uint32_t>(cache.stencil[0 + back]));
    stateSend(D3DRS_CCW_STENCILFAIL, static_cast<uint32_t>(cache.stencil[2 + back]));
    stateSend(D3DRS_CCW_STENCILZFAIL, static_cast<uint32_t>(cache.stencil[4 + back]));
    stateSend(D3DRS_CCW_STENCILPASS, static_cast<uint32_t>(cache.stencil[6 + back]));
}

// Mode 1 culls front faces and mode 2 back faces, using the pair applyD3D9CullMode last chose. Any
// other mode, negative ones included, means no culling.
D3DCULL D3D9GraphicsDevice::cullValueFor(int32_t cullMode) const {
    switch (cullMode) {
    case 1:
        return m_renderStateCache.frontCull;
    case 2:
        return m_renderStateCache.backCull;
    default:
        return D3DCULL_NONE;
    }
}

void D3D9GraphicsDevice::applyD3D9CullMode(bool flipped) {
    D3D9RenderStateCache& cache = m_renderStateCache;
    // Flipping Y and inverting culling each swap the pair, so together they cancel. With backface
    // 1 and invertCulling 0, an unflipped target gives front CCW and back CW, and a flipped one
    // the reverse. With invertCulling 1 as well, the flipped target gives front CCW again.
    if (flipped == (cache.backface == cache.invertCulling)) {
        cache.frontCull = D3DCULL_CCW;
        cache.backCull = D3DCULL_CW;
    } else {
        cache.frontCull = D3DCULL_CW;
        cache.backCull = D3DCULL_CCW;
    }
    // A negative mode means no raster state has been set yet. Only the pair is updated then, and
    // setRasterState uses it later. With mode 0 the value stays D3DCULL_NONE whichever way the
    // pair lies.
    if (cache.cullMode >= 0) {
        const auto value = static_cast<int32_t>(cullValueFor(cache.cullMode));
        if (value != cache.cullValue) {
            stateSend(D3DRS_CULLMODE, static_cast<uint32_t>(value));
            cache.cullValue = value;
        }
    }
}

void D3D9GraphicsDevice::setInvertCulling(bool invert) {
    const uint8_t flag = invert ? 1 : 0;
    if (flag == m_renderStateCache.invertCulling) {
        return;
    }
    // The flag has to be stored first, because applyD3D9CullMode reads it from the cache.
    m_renderStateCache.invertCulling = flag;
    applyD3D9CullMode(isYFlipped());
}

void D3D9GraphicsDevice::setWireframe(bool wireframe) {
    // Sent on every call without a comparison. The cached flag serves only to answer getWireframe.
    stateSend(D3DRS_FILLMODE, wireframe ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
    m_renderStateCache.wireframe = wireframe ? 1 : 0;
}

bool D3D9GraphicsDevice::getWireframe() {
    return m_renderStateCache.wireframe != 0;
}

// Nothing is cached for this state, which is why getSRGBWrite asks the native device.
void D3D9GraphicsDevice::setSRGBWrite(bool enabled) {
    stateSend(D3DRS_SRGBWRITEENABLE, enabled ? 1 : 0);
}

// A missing device and a failed query both read as false.
bool D3D9GraphicsDevice::getSRGBWrite() {
    IDirect3DDevice9* native = getD3D9Device();
    uint32_t value = 0;
    return native != nullptr && SUCCEEDED(native->GetRenderState(D3DRS_SRGBWRITEENABLE, &value)) &&
           value == 1;
}

// Forgets everything believed about the native state, so that the setters send their values again
// instead of trusting old ones. It then puts the shaders, the cull pair and vertex processing into
// a known starting state.
void D3D9GraphicsDevice::resetD3D9RenderStateCache() {
    m_renderStateCache = D3D9RenderStateCache();
    for (D3D9SamplerCacheEntry& sampler : m_samplers) {
        // Only these two fields of each sampler entry are reset; the rest of the entry is kept.
        sampler.textureId = 0;
        sampler.mipBias = kD3D9UnknownFloat;
    }
    IDirect3DDevice9* native = getD3D9Device();
    // The cache has already been cleared at this point, so its contents are forgotten even if the
    // device is missing or lost. Only the native calls are skipped.
    if (native == nullptr || deviceLost != 0) {
        return;
    }
    native->SetVertexShader(nullptr);
    native->SetPixelShader(nullptr);
    // The records are cleared together with the native shaders. setGpuPrograms then takes the
    // fixed function as active and sets up the texture stages for the next vertex program.
    m_vertexProgram = nullptr;
    m_pixelProgram = nullptr;
    // The fresh cache knows nothing of the current flip, so the front and back cull values are
    // worked out now, before setRasterState needs them.
    applyD3D9CullMode(isYFlipped());
    // Direct3D allows this switch only on a device created with mixed vertex processing.
    if (getD3D9Runtime().mixedVertexProcessing != 0) {
        native->SetSoftwareVertexProcessing(0);
    }
    // Sent directly and not held in the cache, so this reset has to set it each time.
    native->SetRenderState(D3DRS_LOCALVIEWER, 1);
}

} // namespace vireo
