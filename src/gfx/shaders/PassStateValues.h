#pragma once
// Evaluation of a pass's state values against a property sheet: single values and vectors, the four device
// state descriptors (blend, depth, raster, stencil) they fill, the per-draw values handed to the device
// (alpha reference, fixed-function material, current colour, fog), the hash of the properties a pass's
// states depend on, and the immediate-mode quad.

#include "core/containers/DynamicArray.h"
#include "gfx/device/DeviceTypes.h"
#include "gfx/shaders/StateValue.h"

#include <cstdint>

namespace vireo {

class GraphicsDevice;
class PropertySheet;

// The blend descriptor's sources in field order: source colour, destination colour, source alpha,
// destination alpha factors, colour and alpha operations, write mask, alpha-test function, blend flag.
struct BlendStateSource {
    StateValue values[9] = {
        StateValue::fromLiteral(1),  StateValue::fromLiteral(0), StateValue::fromLiteral(1),
        StateValue::fromLiteral(0),  StateValue::fromLiteral(0), StateValue::fromLiteral(0),
        StateValue::fromLiteral(15), StateValue::fromLiteral(0), StateValue::fromLiteral(0)};
};
// Depth write, depth function.
struct DepthStateSource {
    StateValue values[2] = {StateValue::fromLiteral(1), StateValue::fromLiteral(2)};
};
// Cull mode, depth bias, slope depth bias.
struct RasterStateSource {
    StateValue values[3] = {StateValue::fromLiteral(2), StateValue::fromLiteral(0),
                            StateValue::fromLiteral(0)};
};
// One stencil block: function, pass, fail and depth-fail operations.
struct StencilBlockSource {
    StateValue function = StateValue::fromLiteral(kStencilFunctionUnset);
    StateValue pass;
    StateValue fail;
    StateValue depthFail;

    static constexpr int32_t kStencilFunctionUnset = 8;
    // No property, the three operations 0 and the default function.
    bool isUnset() const;
};
struct StencilStateSource {
    StateValue readMask = StateValue::fromLiteral(255);
    StateValue writeMask = StateValue::fromLiteral(255);
    StencilBlockSource bothFaces;
    StencilBlockSource front;
    StencilBlockSource back;
};

float evaluateStateValue(const StateValue& value, const PropertySheet* sheet);
void evaluateStateVector(const StateVector& vector, const PropertySheet* sheet, float out[4]);
void evaluateBlendState(const BlendStateSource& source, const PropertySheet* sheet, BlendStateDesc& out);
void evaluateDepthState(const DepthStateSource& source, const PropertySheet* sheet, DepthStateDesc& out);
void evaluateRasterState(const RasterStateSource& source, const PropertySheet* sheet, RasterStateDesc& out);
void evaluateStencilState(const StencilStateSource& source, const PropertySheet* sheet,
                          const RasterStateDesc& raster, StencilStateDesc& out);

// The per-draw values, evaluated here (the device front end's property-reference forms are for capture).
void applyBlendStateWithReference(GraphicsDevice& device, DeviceStateHandle blend,
                                  const StateValue& reference, const PropertySheet* sheet);
void applyFixedFunctionMaterial(GraphicsDevice& device, const StateVector& ambient,
                                const StateVector& diffuse, const StateVector& specular,
                                const StateVector& emission, const StateValue& shininess,
                                const PropertySheet* sheet);
void applyEvaluatedColorState(GraphicsDevice& device, const StateVector& color, const PropertySheet* sheet);
void applyFogState(GraphicsDevice& device, int32_t mode, const StateValue& start, const StateValue& end,
                   const StateValue& density, const StateVector& color, const PropertySheet* sheet);

// murmurHash2A (seed 0x9747B28C) of the listed properties' current floats; 0 for an empty list.
uint32_t hashStatePropertyValues(const DynamicArray<int32_t>& names, const PropertySheet* sheet);

// A unit quad in immediate mode at the given depth with the texture coordinates (0..u, 0..v), upside down
// with flip.
void drawImmediateQuad(GraphicsDevice& device, bool flip, float u, float v, float depth = 0.0f);

inline constexpr uint32_t kPropertyHashSeed = 0x9747B28Cu;

} // namespace vireo
