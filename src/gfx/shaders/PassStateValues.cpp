/*
 * Turns the state values of a pass, literals or references to sheet properties, into the concrete
 * numbers a device needs. The descriptor functions read a value through evaluateStateValue, then
 * truncate and clamp it, so a material property cannot push an enum field out of range. The raster
 * descriptor has to be filled before the stencil one, which picks faces by its cull mode. The
 * apply functions take one of two paths: a device that resolves property references gets literal,
 * property id and sheet unevaluated, while other devices get finished floats and colours. Nothing
 * is kept between calls.
 */
#include "gfx/shaders/PassStateValues.h"

#include "core/hash/MurmurHash.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/CapturePropertySource.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/shaders/PropertySheet.h"

#include <cmath>

namespace vireo {

namespace {

// The depth of the immediate-mode quad.
// Hash buffers up to this size stay on the stack.
constexpr size_t kHashStackBytes = 2000;

// Casting a NaN or an out-of-range float to an integer is undefined in C++, so those cases are
// answered before the cast. The bound 2147483520 is the largest float below 2^31; from there on
// the result saturates, so 3e9 gives INT32_MAX.
int32_t stateTruncate(float value) {
    if (!(value == value)) {
        return 0;
    }
    if (value >= 2147483520.0f) {
        return INT32_MAX;
    }
    if (value <= -2147483520.0f) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

// Truncation comes before the clamp: with maximum 10, 12.7 becomes 12 and then 10, -0.5 becomes 0,
// and NaN ends as 0.
int32_t stateClamped(const StateValue& value, const PropertySheet* sheet, int32_t maximum) {
    const int32_t v = stateTruncate(evaluateStateValue(value, sheet));
    return v < 0 ? 0 : (v > maximum ? maximum : v);
}

// Compares the float itself without truncating, so 0.5 counts as on, where a truncated value would
// be off.
uint8_t stateFlag(const StateValue& value, const PropertySheet* sheet) {
    return evaluateStateValue(value, sheet) != 0.0f ? 1 : 0;
}

// A state value as the devices that resolve references take it: its literal and its property.
PropertyReference stateReference(const StateValue& value) {
    PropertyReference out;
    // A scalar travels in the first component, with the literal sent along even when a property is
    // named.
    out.value = ColorRGBA{value.literal, 0.0f, 0.0f, 0.0f};
    out.propertyId = value.property;
    return out;
}

// A state vector as those devices take it: the whole-vector property, else the four components' literals
// and properties.
PropertyReference stateReference(const StateVector& vector) {
    PropertyReference out;
    out.value = ColorRGBA{vector.x.literal, vector.y.literal, vector.z.literal, vector.w.literal};
    out.propertyId = vector.vectorProperty;
    // Component ids are filled in even when a whole-vector property is set, so the device receives
    // both and the choice between them is made there.
    const StateValue* components[4] = {&vector.x, &vector.y, &vector.z, &vector.w};
    for (int i = 0; i < 4; ++i) {
        out.componentIds[i] = components[i]->property;
    }
    return out;
}

ColorRGBA stateColor(const StateVector& vector, const PropertySheet* sheet) {
    float v[4];
    evaluateStateVector(vector, sheet, v);
    return ColorRGBA{v[0], v[1], v[2], v[3]};
}

} // namespace

bool StencilBlockSource::isUnset() const {
    // A block that names any property counts as set, whatever that property currently holds,
    // because no sheet is consulted here. A literal block equal to the defaults (function 8,
    // operations 0) cannot be told from one never written.
    return function.property == kStateValueLiteral && pass.property == kStateValueLiteral &&
           fail.property == kStateValueLiteral && depthFail.property == kStateValueLiteral &&
           pass.literal == 0.0f && fail.literal == 0.0f && depthFail.literal == 0.0f &&
           function.literal == static_cast<float>(kStencilFunctionUnset);
}

float evaluateStateValue(const StateValue& value, const PropertySheet* sheet) {
    if (value.property == kStateValueLiteral) {
        return value.literal;
    }
    int32_t status = 0;
    // The status is not examined and the pointer is read directly, so the lookup has to yield a
    // readable float for any id used in a state.
    return *lookupFloatProperty(sheet, value.property, status);
}

void evaluateStateVector(const StateVector& vector, const PropertySheet* sheet, float out[4]) {
    // A whole-vector property takes precedence; the four components, including their own
    // properties, are then ignored.
    if (vector.vectorProperty != kStateValueLiteral) {
        int32_t status = 0;
        const PropertyVector* v = lookupVectorProperty(sheet, vector.vectorProperty, status);
        out[0] = v->x;
        out[1] = v->y;
        out[2] = v->z;
        out[3] = v->w;
        return;
    }
    out[0] = evaluateStateValue(vector.x, sheet);
    out[1] = evaluateStateValue(vector.y, sheet);
    out[2] = evaluateStateValue(vector.z, sheet);
    out[3] = evaluateStateValue(vector.w, sheet);
}

void evaluateBlendState(const BlendStateSource& source, const PropertySheet* sheet, BlendStateDesc& out) {
    // The indices follow the field order of BlendStateSource, so reordering either side silently
    // swaps states.
    const StateValue* v = source.values;
    out.sourceColorFactor = stateClamped(v[0], sheet, 10);
    out.destinationColorFactor = stateClamped(v[1], sheet, 10);
    out.sourceAlphaFactor = stateClamped(v[2], sheet, 10);
    out.destinationAlphaFactor = stateClamped(v[3], sheet, 10);
    out.colorOperation = stateClamped(v[4], sheet, 20);
    out.alphaOperation = stateClamped(v[5], sheet, 20);
    out.colorWriteMask = stateClamped(v[6], sheet, 15);
    out.alphaTest = stateClamped(v[7], sheet, 8);
    out.alphaToCoverage = stateFlag(v[8], sheet);
}

void evaluateDepthState(const DepthStateSource& source, const PropertySheet* sheet, DepthStateDesc& out) {
    out.depthWrite = stateFlag(source.values[0], sheet);
    out.depthFunction = stateClamped(source.values[1], sheet, 8);
}

void evaluateRasterState(const RasterStateSource& source, const PropertySheet* sheet, RasterStateDesc& out) {
    out.cullMode = stateClamped(source.values[0], sheet, 2);
    // The constant bias is an integer, so 1.9 becomes 1, while the slope bias below keeps its
    // fraction. Neither is clamped.
    out.depthBias = stateTruncate(evaluateStateValue(source.values[1], sheet));
    out.slopeScaledDepthBias = evaluateStateValue(source.values[2], sheet);
}

void evaluateStencilState(const StencilStateSource& source, const PropertySheet* sheet,
                          const RasterStateDesc& raster, StencilStateDesc& out) {
    // Masks wrap to their low eight bits instead of clamping: 256 gives 0 and -1 gives 255.
    out.readMask = static_cast<uint8_t>(stateTruncate(evaluateStateValue(source.readMask, sheet)) & 0xFF);
    out.writeMask = static_cast<uint8_t>(stateTruncate(evaluateStateValue(source.writeMask, sheet)) & 0xFF);
    const StencilBlockSource* front = &source.front;
    const StencilBlockSource* back = &source.back;
    // A set two-sided block replaces the separate block of whichever face is still drawn: back
    // when front faces are culled, both without culling, otherwise front. The other face keeps its
    // own block.
    if (!source.bothFaces.isUnset()) {
        if (raster.cullMode == kCullFront) {
            back = &source.bothFaces;
        } else if (raster.cullMode == kCullOff) {
            front = back = &source.bothFaces;
        } else {
            front = &source.bothFaces;
        }
    }
    // An unset block leaves its face's fields, and possibly the enabled flag, as the caller passed
    // them, so the descriptor must arrive initialised.
    if (!front->isUnset()) {
        out.frontFunction = stateClamped(front->function, sheet, 8);
        out.frontPass = stateClamped(front->pass, sheet, 7);
        out.frontFail = stateClamped(front->fail, sheet, 7);
        out.frontDepthFail = stateClamped(front->depthFail, sheet, 7);
        out.enabled = 1;
    }
    if (!back->isUnset()) {
        out.backFunction = stateClamped(back->function, sheet, 8);
        out.backPass = stateClamped(back->pass, sheet, 7);
        out.backFail = stateClamped(back->fail, sheet, 7);
        out.backDepthFail = stateClamped(back->depthFail, sheet, 7);
        out.enabled = 1;
    }
}

void applyBlendStateWithReference(GraphicsDevice& device, DeviceStateHandle blend,
                                  const StateValue& reference, const PropertySheet* sheet) {
    if (device.resolvesPropertyReferences()) {
        device.setBlendStateWithPropertyRef(blend, stateReference(reference), sheet);
        return;
    }
    device.setBlendState(blend, evaluateStateValue(reference, sheet));
}

void applyFixedFunctionMaterial(GraphicsDevice& device, const StateVector& ambient,
                                const StateVector& diffuse, const StateVector& specular,
                                const StateVector& emission, const StateValue& shininess,
                                const PropertySheet* sheet) {
    if (device.resolvesPropertyReferences()) {
        device.setMaterialWithPropertyRefs(stateReference(ambient), stateReference(diffuse),
                                           stateReference(specular), stateReference(emission),
                                           stateReference(shininess), sheet);
        return;
    }
    device.setMaterial(stateColor(ambient, sheet), stateColor(diffuse, sheet), stateColor(specular, sheet),
                       stateColor(emission, sheet), evaluateStateValue(shininess, sheet));
}

void applyEvaluatedColorState(GraphicsDevice& device, const StateVector& color, const PropertySheet* sheet) {
    if (device.resolvesPropertyReferences()) {
        device.setColorWithPropertyRef(stateReference(color), sheet);
        return;
    }
    device.setColor(stateColor(color, sheet));
}

void applyFogState(GraphicsDevice& device, int32_t mode, const StateValue& start, const StateValue& end,
                   const StateValue& density, const StateVector& color, const PropertySheet* sheet) {
    if (device.resolvesPropertyReferences()) {
        device.setFogWithPropertyRefs(mode, stateReference(start), stateReference(end),
                                      stateReference(density), stateReference(color), sheet);
        return;
    }
    FogRecord fog;
    fog.mode = mode;
    fog.color = stateColor(color, sheet);
    fog.start = evaluateStateValue(start, sheet);
    fog.end = evaluateStateValue(end, sheet);
    fog.density = evaluateStateValue(density, sheet);
    device.enableFog(fog);
}

uint32_t hashStatePropertyValues(const DynamicArray<int32_t>& names, const PropertySheet* sheet) {
    if (names.empty()) {
        return 0;
    }
    const size_t bytes = names.size() * sizeof(float);
    float stackValues[kHashStackBytes / sizeof(float)];
    // 499 properties take 1996 bytes and stay on the stack; 500 take 2000 and go to the heap.
    float* values = bytes < kHashStackBytes
                        ? stackValues
                        : static_cast<float*>(VIREO_MALLOC_ALIGNED(kMemLabelShaderArrays, bytes, 4));
    for (size_t i = 0; i < names.size(); ++i) {
        int32_t status = 0;
        values[i] = *lookupFloatProperty(sheet, names[i], status);
    }
    // The raw float bytes are hashed in list order, so the same values listed in another order
    // generally hash differently, as do 0.0 and -0.0.
    const uint32_t hash = murmurHash2A(values, bytes, kPropertyHashSeed);
    // The pointer comparison tells which buffer was used, so only a heap block is freed.
    if (values != stackValues) {
        VIREO_FREE(kMemLabelShaderArrays, values);
    }
    return hash;
}

void drawImmediateQuad(GraphicsDevice& device, bool flip, float u, float v, float depth) {
    // a is the vertical coordinate at the y = 0 edge and b the one at y = 1: with v = 1, flip
    // gives a = 1 and b = 0.
    const float a = flip ? v : 0.0f;
    const float b = flip ? 0.0f : v;
    device.immediateBegin(kTopologyQuads);
    device.immediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    // Immediate mode attaches the current coordinates to the next vertex, so they are set first.
    // The corners run round the perimeter, as a quad needs; a crossed order would fold it.
    device.immediateTexCoordAll(0.0f, a, 0.0f);
    device.immediateVertex(0.0f, 0.0f, depth);
    device.immediateTexCoordAll(0.0f, b, 0.0f);
    device.immediateVertex(0.0f, 1.0f, depth);
    device.immediateTexCoordAll(u, b, 0.0f);
    device.immediateVertex(1.0f, 1.0f, depth);
    device.immediateTexCoordAll(u, a, 0.0f);
    device.immediateVertex(1.0f, 0.0f, depth);
    device.immediateEnd();
}

} // namespace vireo
