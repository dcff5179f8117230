// The device's render, sampler and texture-stage states: the values a device starts with (and gets back at
// every Reset), the rule each state's value must keep, and the setters and getters, each call checked,
// counted and recorded with its place and value. The drawing half reads the values in force through
// renderState, samplerState and textureStageState.
#include "host/d3d9/D3D9HostInternal.h"
#include "host/d3d9/D3D9Interfaces.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vireo::host {

namespace {

// How a state's value is checked.
enum class StatesRule : uint8_t {
    Unknown, // not a state of the interface: refused
    Any,     // any 32-bit value (colours, masks, floats as bits)
    Bool,    // 0 or 1
    Range,   // low..high
    BlendOp, // an operation; subtract, reverse subtract, min and max need the adapter's blend operations
    SeparateAlpha, // a flag that may be on only when the adapter blends alpha separately
};

// A default-made entry carries the Unknown rule, so a state number the table never fills is
// refused by both SetRenderState and GetRenderState. The bounds low and high are read for the
// Range and BlendOp rules alone.
struct StatesEntry {
    StatesRule rule = StatesRule::Unknown;
    uint32_t low = 0;
    uint32_t high = 0;
    uint32_t initial = 0;
};

// The table is indexed directly by the state's number, so the gaps between states stay as Unknown
// entries with an initial value of 0.
struct StatesRenderTable {
    StatesEntry entries[kD3D9RenderStateLimit];

    // The initial value comes before the bounds in the argument list: put(state, Range, 2, 1, 3)
    // starts at 2 and takes 1 to 3. Rules that read no bounds leave them at 0.
    constexpr void put(D3DRENDERSTATETYPE state, StatesRule rule, uint32_t initial, uint32_t low = 0,
                       uint32_t high = 0) {
        entries[state] = StatesEntry{rule, low, high, initial};
    }

    constexpr StatesRenderTable() {
        constexpr uint32_t kOne = 0x3F800000u; // 1.0f
        constexpr uint32_t kAllBits = 0xFFFFFFFFu;
        // The 0 here does not last: resetRenderStates sets this state again from the presentation
        // parameters.
        put(D3DRS_ZENABLE, StatesRule::Range, 0, 0, 2);
        put(D3DRS_FILLMODE, StatesRule::Range, D3DFILL_SOLID, D3DFILL_POINT, D3DFILL_SOLID);
        put(D3DRS_SHADEMODE, StatesRule::Range, 2, 1, 3);
        put(D3DRS_ZWRITEENABLE, StatesRule::Bool, 1);
        put(D3DRS_ALPHATESTENABLE, StatesRule::Bool, 0);
        put(D3DRS_LASTPIXEL, StatesRule::Bool, 1);
        // D3DBLEND_ZERO is 1, not 0, so the four blend factor states take 1 to 17 and refuse a
        // plain 0.
        put(D3DRS_SRCBLEND, StatesRule::Range, D3DBLEND_ONE, D3DBLEND_ZERO, 17);
        put(D3DRS_DESTBLEND, StatesRule::Range, D3DBLEND_ZERO, D3DBLEND_ZERO, 17);
        put(D3DRS_CULLMODE, StatesRule::Range, D3DCULL_CCW, D3DCULL_NONE, D3DCULL_CCW);
        put(D3DRS_ZFUNC, StatesRule::Range, D3DCMP_LESSEQUAL, D3DCMP_NEVER, D3DCMP_ALWAYS);
        // The reference is compared in its low 8 bits.
        put(D3DRS_ALPHAREF, StatesRule::Any, 0);
        put(D3DRS_ALPHAFUNC, StatesRule::Range, D3DCMP_ALWAYS, D3DCMP_NEVER, D3DCMP_ALWAYS);
        put(D3DRS_DITHERENABLE, StatesRule::Bool, 0);
        put(D3DRS_ALPHABLENDENABLE, StatesRule::Bool, 0);
        put(D3DRS_FOGENABLE, StatesRule::Bool, 0);
        put(D3DRS_SPECULARENABLE, StatesRule::Bool, 0);
        put(D3DRS_FOGCOLOR, StatesRule::Any, 0);
        put(D3DRS_FOGTABLEMODE, StatesRule::Range, 0, 0, 3);
        put(D3DRS_FOGSTART, StatesRule::Any, 0);
        put(D3DRS_FOGEND, StatesRule::Any, kOne);
        put(D3DRS_FOGDENSITY, StatesRule::Any, kOne);
        put(D3DRS_RANGEFOGENABLE, StatesRule::Bool, 0);
        put(D3DRS_STENCILENABLE, StatesRule::Bool, 0);
        // The front and counter-clockwise faces share one set of operations and all start at KEEP,
        // so turning the stencil test on alone changes no stencil value.
        for (D3DRENDERSTATETYPE state :
             {D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS, D3DRS_CCW_STENCILFAIL,
              D3DRS_CCW_STENCILZFAIL, D3DRS_CCW_STENCILPASS}) {
            put(state, StatesRule::Range, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_DECR);
        }
        put(D3DRS_STENCILFUNC, StatesRule::Range, D3DCMP_ALWAYS, D3DCMP_NEVER, D3DCMP_ALWAYS);
        put(D3DRS_CCW_STENCILFUNC, StatesRule::Range, D3DCMP_ALWAYS, D3DCMP_NEVER, D3DCMP_ALWAYS);
        put(D3DRS_STENCILREF, StatesRule::Any, 0);
        put(D3DRS_STENCILMASK, StatesRule::Any, kAllBits);
        put(D3DRS_STENCILWRITEMASK, StatesRule::Any, kAllBits);
        put(D3DRS_TEXTUREFACTOR, StatesRule::Any, kAllBits);
        // The sixteen wrap states lie in two separate runs of eight numbers, hence two entries a
        // pass. Each is a mask of four bits, 0 to 15.
        for (uint32_t i = 0; i < 8; ++i) {
            put(D3DRS_WRAP0 + i, StatesRule::Range, 0, 0, 15);
            put(D3DRS_WRAP8 + i, StatesRule::Range, 0, 0, 15);
        }
        put(D3DRS_CLIPPING, StatesRule::Bool, 1);
        put(D3DRS_LIGHTING, StatesRule::Bool, 1);
        put(D3DRS_AMBIENT, StatesRule::Any, 0);
        put(D3DRS_FOGVERTEXMODE, StatesRule::Range, 0, 0, 3);
        put(D3DRS_COLORVERTEX, StatesRule::Bool, 1);
        put(D3DRS_LOCALVIEWER, StatesRule::Bool, 1);
        put(D3DRS_NORMALIZENORMALS, StatesRule::Bool, 0);
        // Material sources: the material (0), the first vertex colour (1), the second (2).
        put(D3DRS_DIFFUSEMATERIALSOURCE, StatesRule::Range, 1, 0, 2);
        put(D3DRS_SPECULARMATERIALSOURCE, StatesRule::Range, 2, 0, 2);
        put(D3DRS_AMBIENTMATERIALSOURCE, StatesRule::Range, 0, 0, 2);
        put(D3DRS_EMISSIVEMATERIALSOURCE, StatesRule::Range, 0, 0, 2);
        put(D3DRS_VERTEXBLEND, StatesRule::Range, 0, 0, 3);
        // One bit a clip plane: 63 turns on all six, and 64 would name a seventh and is refused.
        put(D3DRS_CLIPPLANEENABLE, StatesRule::Range, 0, 0, 63);
        put(D3DRS_POINTSIZE, StatesRule::Any, kOne);
        put(D3DRS_POINTSIZE_MIN, StatesRule::Any, kOne);
        put(D3DRS_POINTSPRITEENABLE, StatesRule::Bool, 0);
        put(D3DRS_POINTSCALEENABLE, StatesRule::Bool, 0);
        put(D3DRS_POINTSCALE_A, StatesRule::Any, kOne);
        put(D3DRS_POINTSCALE_B, StatesRule::Any, 0);
        put(D3DRS_POINTSCALE_C, StatesRule::Any, 0);
        put(D3DRS_MULTISAMPLEANTIALIAS, StatesRule::Bool, 1);
        put(D3DRS_MULTISAMPLEMASK, StatesRule::Any, kAllBits);
        // As with D3DRS_ZENABLE, the device replaces this value at reset, here by the adapter's
        // own largest point size.
        put(D3DRS_POINTSIZE_MAX, StatesRule::Any, kOne);
        put(D3DRS_INDEXEDVERTEXBLENDENABLE, StatesRule::Bool, 0);
        // Each render target has its own four-bit channel mask, starting with all channels
        // written.
        for (D3DRENDERSTATETYPE state : {D3DRS_COLORWRITEENABLE, D3DRS_COLORWRITEENABLE1,
                                         D3DRS_COLORWRITEENABLE2, D3DRS_COLORWRITEENABLE3}) {
            put(state, StatesRule::Range, 15, 0, 15);
        }
        put(D3DRS_TWEENFACTOR, StatesRule::Any, 0);
        // The initial ADD passes its rule on every adapter, since SetRenderState asks for the
        // blend capability for the other operations only.
        put(D3DRS_BLENDOP, StatesRule::BlendOp, D3DBLENDOP_ADD, D3DBLENDOP_ADD, D3DBLENDOP_MAX);
        put(D3DRS_SCISSORTESTENABLE, StatesRule::Bool, 0);
        put(D3DRS_SLOPESCALEDEPTHBIAS, StatesRule::Any, 0);
        put(D3DRS_ANTIALIASEDLINEENABLE, StatesRule::Bool, 0);
        put(D3DRS_TWOSIDEDSTENCILMODE, StatesRule::Bool, 0);
        put(D3DRS_BLENDFACTOR, StatesRule::Any, kAllBits);
        put(D3DRS_SRGBWRITEENABLE, StatesRule::Bool, 0);
        put(D3DRS_DEPTHBIAS, StatesRule::Any, 0);
        put(D3DRS_SEPARATEALPHABLENDENABLE, StatesRule::SeparateAlpha, 0);
        put(D3DRS_SRCBLENDALPHA, StatesRule::Range, D3DBLEND_ONE, D3DBLEND_ZERO, 17);
        put(D3DRS_DESTBLENDALPHA, StatesRule::Range, D3DBLEND_ZERO, D3DBLEND_ZERO, 17);
        put(D3DRS_BLENDOPALPHA, StatesRule::BlendOp, D3DBLENDOP_ADD, D3DBLENDOP_ADD, D3DBLENDOP_MAX);
    }
};

// One constant table serves the reset, the setter and the getter, so a state added above is known
// to all three at once.
constexpr StatesRenderTable kStatesRenderTable;

// The default case does more than refuse a value: SetSamplerState indexes its array by type after
// this check, so a type may be accepted here only if it is below kD3D9SamplerStateLimit.
bool statesSamplerValueFits(D3DSAMPLERSTATETYPE type, uint32_t value, uint32_t maxAnisotropy) {
    switch (type) {
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV:
    case D3DSAMP_ADDRESSW:
        return value >= D3DTADDRESS_WRAP && value <= D3DTADDRESS_MIRRORONCE;
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER:
        return value >= D3DTEXF_POINT && value <= D3DTEXF_ANISOTROPIC;
    // No lower bound is needed, because D3DTEXF_NONE is 0 and is a valid choice here: it turns
    // mipmapping off. The two filters above refuse it.
    case D3DSAMP_MIPFILTER:
        return value <= D3DTEXF_LINEAR;
    // With an adapter maximum of 16, the values 1 to 16 pass while 0 and 17 are refused.
    case D3DSAMP_MAXANISOTROPY:
        return value >= 1 && value <= maxAnisotropy;
    case D3DSAMP_SRGBTEXTURE:
        return value <= 1;
    case D3DSAMP_BORDERCOLOR:
    case D3DSAMP_MIPMAPLODBIAS:
    case D3DSAMP_MAXMIPLEVEL:
    case D3DSAMP_ELEMENTINDEX:
    case D3DSAMP_DMAPOFFSET:
        return true;
    default:
        return false;
    }
}

// An argument is a source number in the select bits plus two optional modifier bits. For example
// 0x12, the texture (2) complemented (0x10), passes; 0x07 fails as a source past D3DTA_CONSTANT
// (6), and 0x42 fails on a bit outside the three masks.
bool statesArgumentFits(uint32_t value) {
    return (value & ~(D3DTA_SELECTMASK | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)) == 0 &&
           (value & D3DTA_SELECTMASK) <= D3DTA_CONSTANT;
}

// The getter has no value to check, so it asks about the type alone. The ranges cover the same
// types as the cases of statesStageValueFits and skip the unused numbers between them; a type
// added to one belongs in the other too.
bool statesStageTypeKnown(D3DTEXTURESTAGESTATETYPE type) {
    return (type >= D3DTSS_COLOROP && type <= D3DTSS_TEXCOORDINDEX) ||
           (type >= D3DTSS_BUMPENVLSCALE && type <= D3DTSS_TEXTURETRANSFORMFLAGS) ||
           (type >= D3DTSS_COLORARG0 && type <= D3DTSS_RESULTARG) || type == D3DTSS_CONSTANT;
}

bool statesStageValueFits(D3DTEXTURESTAGESTATETYPE type, uint32_t value) {
    switch (type) {
    case D3DTSS_COLOROP:
    case D3DTSS_ALPHAOP:
        return value >= D3DTOP_DISABLE && value <= D3DTOP_LERP;
    case D3DTSS_COLORARG0:
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG0:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
        return statesArgumentFits(value);
    // A stage's result goes to one of two registers, so the other argument sources, and the
    // modifier bits, are refused.
    case D3DTSS_RESULTARG:
        return value == D3DTA_CURRENT || value == D3DTA_TEMP;
    // The low 16 bits select a coordinate set and the high 16 bits the way coordinates are
    // generated. 0x20001 splits into set 1 and mode 2 and passes; 0x50000 has mode 5, past the
    // sphere map's 4, and fails.
    case D3DTSS_TEXCOORDINDEX:
        return (value & 0xFFFFu) < kD3D9TextureStageCount && (value >> 16) <= (D3DTSS_TCI_SPHEREMAP >> 16);
    // The projected flag (256) may accompany any count, so it is masked off first: 259 leaves 3
    // and passes, while 5 exceeds D3DTTFF_COUNT4 and fails.
    case D3DTSS_TEXTURETRANSFORMFLAGS:
        return (value & ~D3DTTFF_PROJECTED) <= D3DTTFF_COUNT4;
    // The two middle matrix elements are reached by number, as they lie between BUMPENVMAT00 and
    // BUMPENVMAT11. These values are floats held as bits, so every pattern is taken.
    case D3DTSS_BUMPENVMAT00:
    case D3DTSS_BUMPENVMAT00 + 1:
    case D3DTSS_BUMPENVMAT00 + 2:
    case D3DTSS_BUMPENVMAT11:
    case D3DTSS_BUMPENVLSCALE:
    case D3DTSS_BUMPENVLOFFSET:
    case D3DTSS_CONSTANT:
        return true;
    default:
        return false;
    }
}

} // namespace

// Writes the arrays directly instead of calling the setters, so a reset adds no state calls to the
// record. It reads m_parameters, m_behaviorFlags and the adapter's capabilities, which must be in
// place before it runs. Texture bindings are not touched here.
void IDirect3DDevice9::resetRenderStates() {
    for (uint32_t state = 0; state < kD3D9RenderStateLimit; ++state) {
        m_renderStates[state] = kStatesRenderTable.entries[state].initial;
    }
    // These two assignments must follow the loop, which would otherwise put the table's values
    // back. Depth testing starts on only when the device was asked for an automatic depth buffer.
    m_renderStates[D3DRS_ZENABLE] = m_parameters.EnableAutoDepthStencil != 0 ? 1 : 0;
    // Float states are stored as their bits. A size of 256.0 must become 0x43800000; a numeric
    // conversion would store 256, which reads back as a tiny float.
    m_renderStates[D3DRS_POINTSIZE_MAX] = std::bit_cast<uint32_t>(adapter().caps.MaxPointSize);
    // Binding each row as a reference to an array keeps its length in the type, so sizeof covers
    // the whole row and not just a pointer.
    for (uint32_t(&sampler)[kD3D9SamplerStateLimit] : m_samplerStates) {
        std::memset(sampler, 0, sizeof(sampler));
        sampler[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        // The clearing above left 0, which the setter's own rule does not accept for this state;
        // its lowest value is 1.
        sampler[D3DSAMP_MAXANISOTROPY] = 1;
    }
    for (uint32_t stage = 0; stage < kD3D9TextureStageCount; ++stage) {
        uint32_t(&states)[kD3D9TextureStageStateLimit] = m_stageStates[stage];
        std::memset(states, 0, sizeof(states));
        // The first stage modulates the texture by the vertex colour and takes the texture's alpha; the
        // others are off.
        states[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        states[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        states[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        states[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        states[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        states[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // The third arguments, read by the operations that take three inputs, start at the current
        // colour like the second ones.
        states[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        states[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        states[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        // Stage n starts with coordinate set n and, as the high bits are 0, with no generated
        // coordinates.
        states[D3DTSS_TEXCOORDINDEX] = stage;
    }
    // A device made for mixed processing starts in hardware, since only the software flag counts
    // here; SetSoftwareVertexProcessing can switch it later.
    m_softwareVertexProcessing = (m_behaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
}

// The table entry picks the check, and the value is stored only once it passes, so a refused call
// leaves the old value in force. Both outcomes are recorded with the state and value the caller
// gave.
HRESULT IDirect3DDevice9::SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) {
    // A number past the table becomes a default entry, whose Unknown rule leads to the same
    // refusal as a gap inside it and keeps the index below within bounds.
    const StatesEntry entry =
        state < kD3D9RenderStateLimit ? kStatesRenderTable.entries[state] : StatesEntry{};
    const D3DCAPS9& caps = adapter().caps;
    bool fits = false;
    switch (entry.rule) {
    case StatesRule::Unknown:
        break;
    case StatesRule::Any:
        fits = true;
        break;
    case StatesRule::Bool:
        fits = value <= 1;
        break;
    case StatesRule::Range:
        fits = value >= entry.low && value <= entry.high;
        break;
    // ADD is what blending does without the capability, so it passes everywhere. D3DBLENDOP_MAX is
    // within the bounds too but is refused when the adapter lacks D3DPMISCCAPS_BLENDOP.
    case StatesRule::BlendOp:
        fits = value >= entry.low && value <= entry.high &&
               (value == D3DBLENDOP_ADD || (caps.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP) != 0);
        break;
    // Turning the flag off is accepted on every adapter. Turning it on takes exactly 1 and the
    // capability, so 2 is refused even where separate alpha is supported.
    case StatesRule::SeparateAlpha:
        fits = value == 0 || (value == 1 && (caps.PrimitiveMiscCaps & D3DPMISCCAPS_SEPARATEALPHABLEND) != 0);
        break;
    }
    if (!fits) {
        return d3d9RecordArguments(D3D9Call::SetRenderState, D3DERR_INVALIDCALL, true, state, value);
    }
    m_renderStates[state] = value;
    return d3d9RecordArguments(D3D9Call::SetRenderState, D3D_OK, false, state, value);
}

HRESULT IDirect3DDevice9::GetRenderState(D3DRENDERSTATETYPE state, uint32_t* value) {
    // The limit is tested first because the next test indexes the table with the state. All tests
    // come before the write, so a refusal leaves the caller's variable as it was.
    if (state >= kD3D9RenderStateLimit || kStatesRenderTable.entries[state].rule == StatesRule::Unknown ||
        value == nullptr) {
        return d3d9Refuse(D3D9Call::GetRenderState);
    }
    *value = m_renderStates[state];
    return d3d9RecordArguments(D3D9Call::GetRenderState, D3D_OK, false, state, *value);
}

// The caller's sampler number is turned into a dense slot for storage, but the record keeps the
// number as given, on success and on refusal.
HRESULT IDirect3DDevice9::SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value) {
    const uint32_t slot = d3d9SamplerSlot(sampler);
    if (slot >= kSamplerSlots || !statesSamplerValueFits(type, value, adapter().caps.MaxAnisotropy)) {
        return d3d9RecordArguments(D3D9Call::SetSamplerState, D3DERR_INVALIDCALL, true, sampler, type, value);
    }
    m_samplerStates[slot][type] = value;
    return d3d9RecordArguments(D3D9Call::SetSamplerState, D3D_OK, false, sampler, type, value);
}

HRESULT IDirect3DDevice9::GetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t* value) {
    const uint32_t slot = d3d9SamplerSlot(sampler);
    // With no value to test, the type is checked by range alone. Zero is excluded because sampler
    // state types start at 1.
    if (slot >= kSamplerSlots || type == 0 || type >= kD3D9SamplerStateLimit || value == nullptr) {
        return d3d9Refuse(D3D9Call::GetSamplerState);
    }
    *value = m_samplerStates[slot][type];
    return d3d9RecordArguments(D3D9Call::GetSamplerState, D3D_OK, false, sampler, type, *value);
}

HRESULT IDirect3DDevice9::SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                               uint32_t value) {
    // The setter stops at the number of stages the adapter blends, while GetTextureStageState
    // answers for all the stages kept, so the stages beyond the adapter's can still be read with
    // their reset values.
    const uint32_t stages = std::min<uint32_t>(adapter().caps.MaxTextureBlendStages, kD3D9TextureStageCount);
    if (stage >= stages || !statesStageValueFits(type, value)) {
        return d3d9RecordArguments(D3D9Call::SetTextureStageState, D3DERR_INVALIDCALL, true, stage, type,
                                   value);
    }
    m_stageStates[stage][type] = value;
    return d3d9RecordArguments(D3D9Call::SetTextureStageState, D3D_OK, false, stage, type, value);
}

HRESULT IDirect3DDevice9::GetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                               uint32_t* value) {
    if (stage >= kD3D9TextureStageCount || !statesStageTypeKnown(type) || value == nullptr) {
        return d3d9Refuse(D3D9Call::GetTextureStageState);
    }
    *value = m_stageStates[stage][type];
    return d3d9RecordArguments(D3D9Call::GetTextureStageState, D3D_OK, false, stage, type, *value);
}

HRESULT IDirect3DDevice9::SetSoftwareVertexProcessing(int32_t software) {
    // Only a device created for mixed processing may switch. A pure hardware or software device is
    // refused even when it asks for the mode it already has.
    if ((m_behaviorFlags & D3DCREATE_MIXED_VERTEXPROCESSING) == 0 || software < 0 || software > 1) {
        return d3d9Refuse(D3D9Call::SetSoftwareVertexProcessing);
    }
    m_softwareVertexProcessing = software != 0;
    return d3d9RecordArguments(D3D9Call::SetSoftwareVertexProcessing, D3D_OK, false,
                               static_cast<uint32_t>(software), 0);
}

// These three readers are for the layer's own use: they record nothing and give 0 for a number out
// of range instead of an error.
uint32_t IDirect3DDevice9::renderState(D3DRENDERSTATETYPE state) const {
    return state < kD3D9RenderStateLimit ? m_renderStates[state] : 0;
}

uint32_t IDirect3DDevice9::samplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type) const {
    const uint32_t slot = d3d9SamplerSlot(sampler);
    return slot < kSamplerSlots && type < kD3D9SamplerStateLimit ? m_samplerStates[slot][type] : 0;
}

uint32_t IDirect3DDevice9::textureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type) const {
    return stage < kD3D9TextureStageCount && type < kD3D9TextureStageStateLimit ? m_stageStates[stage][type]
                                                                                : 0;
}

// Packs the interface's split sampler numbers into one run: the pixel samplers, then the
// displacement sampler, then the vertex samplers. Were there 16 pixel samplers, D3DDMAPSAMPLER
// (256) would become slot 16 and D3DVERTEXTEXTURESAMPLER0 (257) slot 17. gatherSamplers relies on
// this order.
uint32_t d3d9SamplerSlot(uint32_t sampler) {
    if (sampler < kD3D9PixelSamplerCount) {
        return sampler;
    }
    if (sampler >= D3DDMAPSAMPLER && sampler <= D3DVERTEXTEXTURESAMPLER0 + kD3D9VertexSamplerCount - 1) {
        return kD3D9PixelSamplerCount + (sampler - D3DDMAPSAMPLER);
    }
    // One past the last slot stands for an unknown sampler; callers compare the result with
    // kSamplerSlots before they index anything.
    return kD3D9PixelSamplerCount + 1 + kD3D9VertexSamplerCount;
}

} // namespace vireo::host
