/*
 * Translates the engine's render-state numbers into Direct3D 11 enumerations and packs state
 * descriptors into byte keys. The translations index constant tables through one shared lookup
 * that falls back to a table's first entry. The key builders start from a zeroed array and copy
 * descriptor bytes into it, so bytes that are not written stay zero and cannot make two keys
 * differ. The functions hold no state and touch no device, so their order of calls does not
 * matter.
 */
#include "gfx/direct3d/d3d11/D3D11RenderStates.h"

#include "host/d3d11/D3D11Interfaces.h"

#include <cstddef>
#include <cstring>

namespace vireo {

using namespace host;

namespace {

// Engine comparisons: 0 none (passes), never, less, equal, less or equal, greater, not equal, greater or
// equal, always.
constexpr D3D11_COMPARISON_FUNC kStatesComparisons[9] = {
    D3D11_COMPARISON_ALWAYS,    D3D11_COMPARISON_NEVER,         D3D11_COMPARISON_LESS,
    D3D11_COMPARISON_EQUAL,     D3D11_COMPARISON_LESS_EQUAL,    D3D11_COMPARISON_GREATER,
    D3D11_COMPARISON_NOT_EQUAL, D3D11_COMPARISON_GREATER_EQUAL, D3D11_COMPARISON_ALWAYS};
// Engine blend factors: zero, one, destination colour, source colour, one minus destination colour, source
// alpha, one minus source colour, destination alpha, one minus destination alpha, saturated source alpha,
// one minus source alpha.
constexpr D3D11_BLEND kStatesColorFactors[11] = {
    D3D11_BLEND_ZERO,           D3D11_BLEND_ONE,           D3D11_BLEND_DEST_COLOR,    D3D11_BLEND_SRC_COLOR,
    D3D11_BLEND_INV_DEST_COLOR, D3D11_BLEND_SRC_ALPHA,     D3D11_BLEND_INV_SRC_COLOR, D3D11_BLEND_DEST_ALPHA,
    D3D11_BLEND_INV_DEST_ALPHA, D3D11_BLEND_SRC_ALPHA_SAT, D3D11_BLEND_INV_SRC_ALPHA};
// The same factors for the alpha channel, where a colour factor has an alpha meaning.
constexpr D3D11_BLEND kStatesAlphaFactors[11] = {
    D3D11_BLEND_ZERO,           D3D11_BLEND_ONE,           D3D11_BLEND_DEST_ALPHA,    D3D11_BLEND_SRC_ALPHA,
    D3D11_BLEND_INV_DEST_ALPHA, D3D11_BLEND_SRC_ALPHA,     D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_DEST_ALPHA,
    D3D11_BLEND_INV_DEST_ALPHA, D3D11_BLEND_SRC_ALPHA_SAT, D3D11_BLEND_INV_SRC_ALPHA};
// Engine blend operations: add, subtract, reverse subtract, min, max; the logical ones blend by adding
// where the device has no logical operations.
constexpr D3D11_BLEND_OP kStatesBlendOperations[21] = {
    D3D11_BLEND_OP_ADD, D3D11_BLEND_OP_SUBTRACT, D3D11_BLEND_OP_REV_SUBTRACT, D3D11_BLEND_OP_MIN,
    D3D11_BLEND_OP_MAX, D3D11_BLEND_OP_ADD,      D3D11_BLEND_OP_ADD,          D3D11_BLEND_OP_ADD,
    D3D11_BLEND_OP_ADD, D3D11_BLEND_OP_ADD,      D3D11_BLEND_OP_ADD,          D3D11_BLEND_OP_ADD,
    D3D11_BLEND_OP_ADD, D3D11_BLEND_OP_ADD,      D3D11_BLEND_OP_ADD,          D3D11_BLEND_OP_ADD,
    D3D11_BLEND_OP_ADD, D3D11_BLEND_OP_ADD,      D3D11_BLEND_OP_ADD,          D3D11_BLEND_OP_ADD,
    D3D11_BLEND_OP_ADD};
// Entry 0 belongs to engine operation 5, the first logical one, so the order has to follow
// operations 5 to 20.
constexpr D3D11_LOGIC_OP kStatesLogicOperations[16] = {
    D3D11_LOGIC_OP_CLEAR,         D3D11_LOGIC_OP_SET,          D3D11_LOGIC_OP_COPY,
    D3D11_LOGIC_OP_COPY_INVERTED, D3D11_LOGIC_OP_NOOP,         D3D11_LOGIC_OP_INVERT,
    D3D11_LOGIC_OP_AND,           D3D11_LOGIC_OP_NAND,         D3D11_LOGIC_OP_OR,
    D3D11_LOGIC_OP_NOR,           D3D11_LOGIC_OP_XOR,          D3D11_LOGIC_OP_EQUIV,
    D3D11_LOGIC_OP_AND_REVERSE,   D3D11_LOGIC_OP_AND_INVERTED, D3D11_LOGIC_OP_OR_REVERSE,
    D3D11_LOGIC_OP_OR_INVERTED};
// Engine stencil operations: keep, zero, replace, increment and clamp, decrement and clamp, invert,
// increment and wrap, decrement and wrap.
constexpr D3D11_STENCIL_OP kStatesStencilOperations[8] = {
    D3D11_STENCIL_OP_KEEP,     D3D11_STENCIL_OP_ZERO,   D3D11_STENCIL_OP_REPLACE, D3D11_STENCIL_OP_INCR_SAT,
    D3D11_STENCIL_OP_DECR_SAT, D3D11_STENCIL_OP_INVERT, D3D11_STENCIL_OP_INCR,    D3D11_STENCIL_OP_DECR};

template <typename Value, size_t Size> Value statesLookUp(const Value (&table)[Size], int32_t index) {
    // The fallback differs in effect by table: an unknown comparison passes, an unknown blend
    // factor is zero, an unknown blend operation adds and an unknown stencil operation keeps.
    return index >= 0 && static_cast<size_t>(index) < Size ? table[index] : table[0];
}

// Copies a field's bytes to its place in the key. Nothing checks the bounds: offset plus the
// field's size must stay within the array.
template <typename Field, size_t Size>
void statesPut(std::array<uint8_t, Size>& key, size_t offset, const Field& value) {
    std::memcpy(key.data() + offset, &value, sizeof(value));
}

} // namespace

D3D11_COMPARISON_FUNC d3d11ComparisonFor(int32_t engineComparison) {
    return statesLookUp(kStatesComparisons, engineComparison);
}

D3D11_BLEND d3d11ColorBlendFactorFor(int32_t engineFactor) {
    return statesLookUp(kStatesColorFactors, engineFactor);
}

// The interface does not accept colour factors for the alpha channel, which is why a second table
// exists. Engine factor 3 is source colour in the colour table and source alpha here.
D3D11_BLEND d3d11AlphaBlendFactorFor(int32_t engineFactor) {
    return statesLookUp(kStatesAlphaFactors, engineFactor);
}

D3D11_BLEND_OP d3d11BlendOperationFor(int32_t engineOperation) {
    return statesLookUp(kStatesBlendOperations, engineOperation);
}

D3D11_LOGIC_OP d3d11LogicOperationFor(int32_t engineOperation) {
    // Operation 5 becomes index 0 and 20 becomes 15. An ordinary operation such as 0 becomes -5
    // and yields the clear operation, so the caller has to test for the logical range first.
    return statesLookUp(kStatesLogicOperations, engineOperation - kD3D11FirstLogicOperation);
}

D3D11_STENCIL_OP d3d11StencilOperationFor(int32_t engineOperation) {
    return statesLookUp(kStatesStencilOperations, engineOperation);
}

// Reverses the order of the four bits: 14, which is red, green and blue, becomes 1 + 2 + 4 = 7,
// and 8, red alone, becomes 1. Bits above the lowest four are dropped.
uint8_t d3d11ColorWriteMask(int32_t engineMask) {
    return static_cast<uint8_t>(((engineMask & 8) != 0 ? 1 : 0) | ((engineMask & 4) != 0 ? 2 : 0) |
                                ((engineMask & 2) != 0 ? 4 : 0) | ((engineMask & 1) != 0 ? 8 : 0));
}

bool d3d11BlendEnabled(const BlendStateDesc& desc) {
    constexpr int32_t kFactorZero = 0;
    constexpr int32_t kFactorOne = 1;
    // One times source plus zero times destination is the source itself, so blending can stay off.
    // The operations are not looked at; a change in a single factor is enough to count as
    // blending.
    return !(desc.sourceColorFactor == kFactorOne && desc.destinationColorFactor == kFactorZero &&
             desc.sourceAlphaFactor == kFactorOne && desc.destinationAlphaFactor == kFactorZero);
}

D3D11StateKey<BlendStateDesc> d3d11BlendKey(const BlendStateDesc& desc) {
    D3D11StateKey<BlendStateDesc> key{};
    std::memcpy(key.data(), &desc, sizeof(desc));
    return key;
}

// Copies field by field, so padding between or after the two fields stays zero.
D3D11StateKey<DepthStateDesc> d3d11DepthKey(const DepthStateDesc& desc) {
    D3D11StateKey<DepthStateDesc> key{};
    statesPut(key, offsetof(DepthStateDesc, depthWrite), desc.depthWrite);
    statesPut(key, offsetof(DepthStateDesc, depthFunction), desc.depthFunction);
    return key;
}

D3D11StateKey<StencilStateDesc> d3d11StencilKey(const StencilStateDesc& desc) {
    D3D11StateKey<StencilStateDesc> key{};
    statesPut(key, offsetof(StencilStateDesc, enabled), desc.enabled);
    statesPut(key, offsetof(StencilStateDesc, readMask), desc.readMask);
    statesPut(key, offsetof(StencilStateDesc, writeMask), desc.writeMask);
    // From the front function on, the rest of the descriptor is copied as one block. The three
    // fields before it are placed singly, which keeps a gap ahead of the block zero.
    const size_t first = offsetof(StencilStateDesc, frontFunction);
    std::memcpy(key.data() + first, reinterpret_cast<const uint8_t*>(&desc) + first, sizeof(desc) - first);
    return key;
}

D3D11StateKey<RasterStateDesc> d3d11RasterKey(const RasterStateDesc& desc) {
    D3D11StateKey<RasterStateDesc> key{};
    std::memcpy(key.data(), &desc, sizeof(desc));
    return key;
}

// Joins the raster descriptor with three settings that are not part of it but belong to the native
// rasterizer object, so one descriptor can lead to several objects. The flags sit in bytes 12 to
// 14 and byte 15 stays zero.
D3D11RasterizerKey d3d11RasterizerKey(const RasterStateDesc& desc, bool frontCounterClockwise, bool wireframe,
                                      bool scissor) {
    D3D11RasterizerKey key{};
    statesPut(key, 0, desc.cullMode);
    statesPut(key, 4, desc.depthBias);
    statesPut(key, 8, desc.slopeScaledDepthBias);
    key[12] = frontCounterClockwise ? 1 : 0;
    key[13] = wireframe ? 1 : 0;
    key[14] = scissor ? 1 : 0;
    return key;
}

} // namespace vireo
