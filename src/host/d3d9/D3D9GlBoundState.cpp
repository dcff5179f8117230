// The drawing half's cache of bound state: each setter here compares with what the context holds as the
// drawing half last set it and sends the call only when it differs. What a draw sends comes through these;
// what the other paths change they forget (D3D9GlDevice.h lists which), and everything is forgotten when the
// context is made current again, since someone else may have drawn with it in between.
#include "host/d3d9/D3D9GlDevice.h"
#include "host/d3d9/D3D9GlFunctions.h"

#include <cstring>

namespace vireo::host {

namespace {

constexpr uint32_t kBoundGlFramebuffer = 0x8D40;
constexpr uint32_t kBoundGlArrayBuffer = 0x8892;
constexpr uint32_t kBoundGlElementArrayBuffer = 0x8893;
constexpr uint32_t kBoundGlTexture0 = 0x84C0;
constexpr uint32_t kBoundGlTexture2D = 0x0DE1;
constexpr uint32_t kBoundGlTextureCubeMap = 0x8513;
constexpr uint32_t kBoundGlTexture3D = 0x806F;
constexpr uint32_t kBoundGlScissorTest = 0x0C11;
// The light capabilities are consecutive from this value, so boundCapabilitySlot finds a light's
// slot by subtraction instead of a case for each.
constexpr uint32_t kBoundGlLight0 = 0x4000;
constexpr uint32_t kBoundGlLights = 8;
// A capability's value in the cache.
constexpr uint8_t kBoundCapabilityUnknown = 0;
// Off and on are both non-zero, so an unknown entry equals neither and the next setCapability for
// it always reaches the context.
constexpr uint8_t kBoundCapabilityOff = 1;
constexpr uint8_t kBoundCapabilityOn = 2;
// The capabilities the cache keeps, in slot order (the lights follow them).
constexpr uint32_t kBoundCachedCapabilities[] = {
    0x0BE2, // blend
    0x0B71, // depth test
    0x0BC0, // alpha test
    0x0B44, // face culling
    0x0B50, // lighting
    0x0C11, // scissor test
    0x0B57, // colour material
    0x0BA1, // normalize
    0x8458, // colour sum
    0x0B60, // fog
};
// This marks a capability the cache does not follow; setCapability must test for it before
// indexing.
constexpr uint32_t kBoundNoSlot = 0xFFFFFFFFu;

// A capability's slot, by a switch: a draw asks for a dozen of them.
constexpr uint32_t boundCapabilitySlot(uint32_t capability) {
    // Lights come after the ten table entries, so 0x4003 takes slot 10 + 3 = 13.
    if (capability >= kBoundGlLight0 && capability < kBoundGlLight0 + kBoundGlLights) {
        return static_cast<uint32_t>(std::size(kBoundCachedCapabilities)) + capability - kBoundGlLight0;
    }
    switch (capability) {
    case 0x0BE2:
        return 0;
    case 0x0B71:
        return 1;
    case 0x0BC0:
        return 2;
    case 0x0B44:
        return 3;
    case 0x0B50:
        return 4;
    case 0x0C11:
        return 5;
    case 0x0B57:
        return 6;
    case 0x0BA1:
        return 7;
    case 0x8458:
        return 8;
    case 0x0B60:
        return 9;
    default:
        return kBoundNoSlot;
    }
}

// The switch gives each cached capability its place in the table.
constexpr bool boundCapabilitySlotsMatchTable() {
    // This runs at compile time through the static_assert below, so reordering the table without
    // changing the switch stops the build.
    for (uint32_t slot = 0; slot < std::size(kBoundCachedCapabilities); ++slot) {
        if (boundCapabilitySlot(kBoundCachedCapabilities[slot]) != slot) {
            return false;
        }
    }
    return true;
}
static_assert(boundCapabilitySlotsMatchTable(), "a cached capability without its slot");

// The unit's slot of a texture target (2D, cube, volume).
uint32_t boundTargetSlot(uint32_t target) {
    // Any target other than cube or volume lands in slot 0, the 2D slot.
    return target == kBoundGlTextureCubeMap ? 1 : (target == kBoundGlTexture3D ? 2 : 0);
}

// The order must match boundTargetSlot, because enableUnitTarget turns a slot number back into a
// target through this array.
constexpr uint32_t kBoundTargets[3] = {kBoundGlTexture2D, kBoundGlTextureCubeMap, kBoundGlTexture3D};

} // namespace

// After this the next bind, enable, sampler or combiner request for the unit finds no match and is
// sent. The context itself is not touched.
void D3D9GlDevice::voidBoundUnit(BoundUnit& unit) {
    for (uint32_t& texture : unit.textures) {
        texture = kBoundUnknownName;
    }
    unit.enabledTargets = kBoundUnknownMask;
    unit.samplerKnown = false;
    unit.combinerKnown = false;
}

void D3D9GlDevice::voidBoundState() {
    // The slots handed out by boundCapabilitySlot must fill the cached array exactly; adding a
    // table entry without resizing the array fails here.
    static_assert(std::size(kBoundCachedCapabilities) + kBoundGlLights == kBoundCapabilities);
    // The generation is read before the wipe and put back one higher, so it keeps counting while
    // everything else starts over.
    const uint32_t generation = m_bound.generation + 1;
    m_bound = BoundState{};
    m_bound.generation = generation;
    // The names need an explicit unknown value because 0 is a real binding: left at 0, a later
    // request for framebuffer 0 or program 0 would be taken as already met.
    m_bound.framebuffer = kBoundUnknownName;
    m_bound.program = kBoundUnknownName;
    m_bound.arrayBuffer = kBoundUnknownName;
    m_bound.elementBuffer = kBoundUnknownName;
    m_bound.activeUnit = kBoundUnknownName;
    for (BoundUnit& unit : m_bound.units) {
        voidBoundUnit(unit);
    }
    // The conventional arrays may be on in the context, so they can no longer be assumed off.
    m_conventionalArraysOff = false;
}

// Forgets the state that governs a clear: colour and depth write masks, the scissor and the
// framebuffer. The scissor's switch and its rectangle are tracked separately, so both are dropped.
// Other render values stay known.
void D3D9GlDevice::voidBoundClearState() {
    m_bound.valuesKnown &= ~(kBoundValuesColorMask | kBoundValuesDepthMask);
    m_bound.capabilities[boundCapabilitySlot(kBoundGlScissorTest)] = kBoundCapabilityUnknown;
    m_bound.scissorKnown = false;
    m_bound.framebuffer = kBoundUnknownName;
}

// Only unit 0 and the active unit selection are forgotten; what the cache knows of the other units
// still stands.
void D3D9GlDevice::voidBoundUploadUnit() {
    voidBoundUnit(m_bound.units[0]);
    m_bound.activeUnit = kBoundUnknownName;
}

// The two binding points are forgotten whichever buffer is named, but an attribute only when its
// pointer refers to this buffer. GL can hand out a deleted name again, and a pointer recorded
// under the old buffer would then compare equal and not be sent. Whether each array is enabled
// remains known.
void D3D9GlDevice::voidBoundBuffer(uint32_t buffer) {
    m_bound.arrayBuffer = kBoundUnknownName;
    m_bound.elementBuffer = kBoundUnknownName;
    for (BoundAttribute& attribute : m_bound.attributes) {
        if (attribute.buffer == buffer) {
            attribute.known = false;
        }
    }
    // The conventional arrays are set again by the next draw without programs anyway, but an array left on
    // would read the buffer's name.
    m_conventionalArraysOff = false;
}

void D3D9GlDevice::voidBoundTexture(uint32_t texture) {
    for (BoundUnit& unit : m_bound.units) {
        // A unit can hold the texture in two ways, as a binding or in its sampler record, and the
        // two need not agree. Either one is enough to forget the whole unit.
        bool holds = unit.samplerKnown && unit.sampler.texture == texture;
        for (const uint32_t bound : unit.textures) {
            holds = holds || bound == texture;
        }
        if (holds) {
            voidBoundUnit(unit);
        }
    }
}

// A cached capability is sent only when its recorded value differs from the wanted one; one
// without a slot is sent on every call.
void D3D9GlDevice::setCapability(uint32_t capability, bool on) {
    const uint32_t slot = boundCapabilitySlot(capability);
    const uint8_t wanted = on ? kBoundCapabilityOn : kBoundCapabilityOff;
    if (slot != kBoundNoSlot) {
        if (m_bound.capabilities[slot] == wanted) {
            return;
        }
        m_bound.capabilities[slot] = wanted;
    }
    (on ? m_functions->enable : m_functions->disable)(capability);
}

// Values are sent in groups, and the mask picks which groups this call concerns. Fields outside
// the requested groups are neither sent nor stored, so the caller need not fill them with
// meaningful values.
void D3D9GlDevice::setRenderValues(const BoundRenderValues& values, uint32_t groups) {
    const Functions& f = *m_functions;
    BoundRenderValues& bound = m_bound.values;
    // A group is sent when it is asked for and not known to hold its values already.
    const auto changed = [&](uint32_t group, bool same) {
        // A group that was not asked for returns before it is marked known. A group not yet known
        // is sent even when its stored values happen to match.
        if ((groups & group) == 0 || ((m_bound.valuesKnown & group) != 0 && same)) {
            return false;
        }
        // The group counts as known from here, so each block that receives true must both send its
        // values and copy them into the cache.
        m_bound.valuesKnown |= group;
        return true;
    };
    // Factors, equations and constant colour form one group: a change in any of them sends all
    // three calls again.
    if (changed(kBoundValuesBlend, std::memcmp(bound.blend, values.blend, sizeof(values.blend)) == 0 &&
                                       std::memcmp(bound.blendEquations, values.blendEquations,
                                                   sizeof(values.blendEquations)) == 0 &&
                                       bound.blendFactor == values.blendFactor)) {
        f.blendFuncSeparate(values.blend[0], values.blend[1], values.blend[2], values.blend[3]);
        f.blendEquationSeparate(values.blendEquations[0], values.blendEquations[1]);
        constexpr float kByteScale = 1.0f / 255.0f;
        const uint32_t factor = values.blendFactor;
        // The factor is packed as alpha, red, green, blue from the top byte down, while GL takes
        // red first. 0x80FF0000 becomes red 1, green 0, blue 0 and alpha 128 / 255, about 0.502.
        f.blendColor(static_cast<float>((factor >> 16) & 0xFF) * kByteScale,
                     static_cast<float>((factor >> 8) & 0xFF) * kByteScale,
                     static_cast<float>(factor & 0xFF) * kByteScale,
                     static_cast<float>((factor >> 24) & 0xFF) * kByteScale);
        std::memcpy(bound.blend, values.blend, sizeof(values.blend));
        std::memcpy(bound.blendEquations, values.blendEquations, sizeof(values.blendEquations));
        bound.blendFactor = values.blendFactor;
    }
    if (changed(kBoundValuesDepthFunc, bound.depthFunc == values.depthFunc)) {
        f.depthFunc(values.depthFunc);
        bound.depthFunc = values.depthFunc;
    }
    if (changed(kBoundValuesDepthMask, bound.depthMask == values.depthMask)) {
        f.depthMask(static_cast<uint8_t>(values.depthMask));
        bound.depthMask = values.depthMask;
    }
    if (changed(kBoundValuesAlpha,
                bound.alphaFunc == values.alphaFunc && bound.alphaReference == values.alphaReference)) {
        // Only the low eight bits reach GL, so 0x80 gives about 0.502. The cache compares the full
        // value, so going from 0x80 to 0x180 sends the same reference again, which costs a call
        // but changes nothing.
        f.alphaFunc(values.alphaFunc, static_cast<float>(values.alphaReference & 0xFF) / 255.0f);
        bound.alphaFunc = values.alphaFunc;
        bound.alphaReference = values.alphaReference;
    }
    if (changed(kBoundValuesColorMask, bound.colorMask == values.colorMask)) {
        const uint32_t writes = values.colorMask;
        // The packed write mask is split into GL's four separate switches: red, green and blue
        // without alpha gives true, true, true, false.
        f.colorMask((writes & D3DCOLORWRITEENABLE_RED) != 0, (writes & D3DCOLORWRITEENABLE_GREEN) != 0,
                    (writes & D3DCOLORWRITEENABLE_BLUE) != 0, (writes & D3DCOLORWRITEENABLE_ALPHA) != 0);
        bound.colorMask = values.colorMask;
    }
    if (changed(kBoundValuesFrontFace, bound.frontFace == values.frontFace)) {
        f.frontFace(values.frontFace);
        bound.frontFace = values.frontFace;
    }
    if (changed(kBoundValuesCullFace, bound.cullFace == values.cullFace)) {
        f.cullFace(values.cullFace);
        bound.cullFace = values.cullFace;
    }
    if (changed(kBoundValuesPolygonMode, bound.polygonMode == values.polygonMode)) {
        f.polygonMode(0x0408 /* front and back */, values.polygonMode);
        bound.polygonMode = values.polygonMode;
    }
    if (changed(kBoundValuesShadeModel, bound.shadeModel == values.shadeModel)) {
        f.shadeModel(values.shadeModel);
        bound.shadeModel = values.shadeModel;
    }
}

// With the test off the rectangle is ignored and its cached value stays valid, so switching back
// on with the same rectangle sends only the enable.
void D3D9GlDevice::setScissor(bool on, const D3D9GlRect& rect) {
    setCapability(kBoundGlScissorTest, on);
    if (!on) {
        return;
    }
    const D3D9GlRect& bound = m_bound.scissor;
    // The separate known flag is needed because any rectangle, even an all-zero one, could be a
    // real value.
    if (m_bound.scissorKnown && bound.x == rect.x && bound.y == rect.y && bound.width == rect.width &&
        bound.height == rect.height) {
        return;
    }
    m_functions->scissor(rect.x, rect.y, rect.width, rect.height);
    m_bound.scissor = rect;
    m_bound.scissorKnown = true;
}

void D3D9GlDevice::bindDrawFramebuffer() {
    // The wanted framebuffer is a member, so changing m_drawFramebuffer takes effect only when
    // this is next called.
    if (m_bound.framebuffer != m_drawFramebuffer) {
        m_functions->bindFramebuffer(kBoundGlFramebuffer, m_drawFramebuffer);
        m_bound.framebuffer = m_drawFramebuffer;
    }
}

void D3D9GlDevice::useProgramBound(uint32_t program) {
    if (m_bound.program != program) {
        m_functions->useProgram(program);
        m_bound.program = program;
    }
}

// The array buffer binding matters at the moment a pointer is set, which is why setAttributeArray
// calls this just before vertexAttribPointer.
void D3D9GlDevice::bindArrayBuffer(uint32_t buffer) {
    if (m_bound.arrayBuffer != buffer) {
        m_functions->bindBuffer(kBoundGlArrayBuffer, buffer);
        m_bound.arrayBuffer = buffer;
    }
}

void D3D9GlDevice::bindElementBuffer(uint32_t buffer) {
    if (m_bound.elementBuffer != buffer) {
        m_functions->bindBuffer(kBoundGlElementArrayBuffer, buffer);
        m_bound.elementBuffer = buffer;
    }
}

// GL's texture calls act on the active unit, so the functions that change a unit come here first,
// but only once they know that something has to be sent.
void D3D9GlDevice::selectUnit(uint32_t unit) {
    if (m_bound.activeUnit != unit) {
        m_functions->activeTexture(kBoundGlTexture0 + unit);
        m_bound.activeUnit = unit;
    }
}

void D3D9GlDevice::bindUnitTexture(uint32_t unit, uint32_t target, uint32_t texture) {
    // Each unit has a separate binding for each target, so binding a cube map leaves the record of
    // the unit's 2D texture as it was.
    uint32_t& bound = m_bound.units[unit].textures[boundTargetSlot(target)];
    if (bound == texture) {
        return;
    }
    selectUnit(unit);
    m_functions->bindTexture(target, texture);
    bound = texture;
}

void D3D9GlDevice::enableUnitTarget(uint32_t unit, uint32_t target) {
    // At most one target is wanted: a cube map gives 1 << 1 = 2, and a target of 0 gives an empty
    // mask that switches all three off.
    const uint32_t wanted = target != 0 ? 1u << boundTargetSlot(target) : 0u;
    uint32_t& enabled = m_bound.units[unit].enabledTargets;
    if (enabled == wanted) {
        return;
    }
    selectUnit(unit);
    // Only the differing targets are switched. Going from 2D (mask 1) to cube (mask 2) gives a
    // difference of 3, so 2D is disabled, cube is enabled and volume is left alone.
    for (uint32_t slot = 0; slot < 3; ++slot) {
        const uint32_t bit = 1u << slot;
        // Unknown: every target is set.
        if (enabled == kBoundUnknownMask || ((enabled ^ wanted) & bit) != 0) {
            ((wanted & bit) != 0 ? m_functions->enable : m_functions->disable)(kBoundTargets[slot]);
        }
    }
    enabled = wanted;
}

// This both asks and records. On false the new state is already stored as current, so the caller
// must then send it to the context, or later calls will wrongly report it as held.
bool D3D9GlDevice::samplerCurrent(uint32_t unit, const BoundSampler& sampler) {
    BoundUnit& bound = m_bound.units[unit];
    if (bound.samplerKnown && std::memcmp(&bound.sampler, &sampler, sizeof(sampler)) == 0) {
        return true;
    }
    // The state belongs to the texture: another unit's record of the same texture no longer holds.
    for (BoundUnit& other : m_bound.units) {
        // If units 0 and 1 both recorded texture 7, new parameters set through unit 1 also change
        // what unit 0 samples with, so unit 0 must compare afresh.
        if (other.samplerKnown && other.sampler.texture == sampler.texture) {
            other.samplerKnown = false;
        }
    }
    bound.sampler = sampler;
    // This has to follow the loop, which also clears this unit's own flag when its record names
    // the same texture.
    bound.samplerKnown = true;
    return false;
}

// It has the same contract as samplerCurrent: false means the inputs are now recorded and the
// caller must apply them. Combiner state belongs to the unit, not the texture, so other units'
// records stay valid.
bool D3D9GlDevice::combinerCurrent(uint32_t unit, const uint32_t (&inputs)[kBoundCombinerInputs]) {
    BoundUnit& bound = m_bound.units[unit];
    if (bound.combinerKnown && std::memcmp(bound.combiner, inputs, sizeof(inputs)) == 0) {
        return true;
    }
    std::memcpy(bound.combiner, inputs, sizeof(inputs));
    bound.combinerKnown = true;
    return false;
}

void D3D9GlDevice::setAttributeArray(uint32_t location, uint32_t buffer, uintptr_t offset, int32_t stride,
                                     int32_t size, uint32_t type, bool normalized) {
    BoundAttribute& bound = m_bound.attributes[location];
    // The pointer and the enable switch are tracked apart. An attribute that goes from an array to
    // a constant and back to the same array needs only the enable the second time.
    if (!bound.known || bound.buffer != buffer || bound.offset != offset || bound.stride != stride ||
        bound.size != size || bound.type != type || bound.normalized != normalized) {
        // vertexAttribPointer takes its buffer from the current array binding, and the offset
        // counts from that buffer's start, so the binding must come first.
        bindArrayBuffer(buffer);
        m_functions->vertexAttribPointer(location, size, type, normalized ? 1 : 0, stride,
                                         reinterpret_cast<const void*>(offset));
        bound.known = true;
        bound.buffer = buffer;
        bound.offset = offset;
        bound.stride = stride;
        bound.size = size;
        bound.type = type;
        bound.normalized = normalized;
    }
    if (!bound.enabledKnown || !bound.enabled) {
        m_functions->enableVertexAttribArray(location);
        bound.enabledKnown = true;
        bound.enabled = true;
        // A draw from the array leaves the location's constant undefined.
        bound.constantKnown = false;
    }
}

void D3D9GlDevice::setAttributeConstant(uint32_t location, const float (&value)[4]) {
    BoundAttribute& bound = m_bound.attributes[location];
    // The array has to be off before the constant counts, since an enabled array overrides it. If
    // the switch was unknown or on, the recorded constant is dropped as well, which forces the
    // value to be sent below.
    if (!bound.enabledKnown || bound.enabled) {
        m_functions->disableVertexAttribArray(location);
        bound.enabledKnown = true;
        bound.enabled = false;
        bound.constantKnown = false;
    }
    // The comparison is by bytes: 0.0 and -0.0 count as different and are sent again, while an
    // identical NaN counts as unchanged.
    if (!bound.constantKnown || std::memcmp(bound.constant, value, sizeof(value)) != 0) {
        m_functions->vertexAttrib4f(location, value[0], value[1], value[2], value[3]);
        std::memcpy(bound.constant, value, sizeof(value));
        bound.constantKnown = true;
    }
}

// Bit n of the mask keeps location n: a mask of 5 spares locations 0 and 2 and turns the others
// off. An array left on from an earlier draw would otherwise still be read by the next one.
void D3D9GlDevice::disableAttributesOutside(uint32_t mask) {
    for (uint32_t location = 0; location < kBoundAttributes; ++location) {
        BoundAttribute& bound = m_bound.attributes[location];
        // A location with an unknown switch is disabled too; one already known to be off costs no
        // call.
        if ((mask >> location & 1u) == 0 && (!bound.enabledKnown || bound.enabled)) {
            m_functions->disableVertexAttribArray(location);
            bound.enabledKnown = true;
            bound.enabled = false;
            // Draws made while the array was on may have left the constant undefined, so
            // setAttributeConstant must send it again.
            bound.constantKnown = false;
        }
    }
}

} // namespace vireo::host
