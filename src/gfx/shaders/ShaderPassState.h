#pragma once
// ShaderPassState: one reference-counted pass of a shader alternative: its render states as state values,
// up to six program variant sets, fixed-function texture stages, the vertex-input bindings, its tags and
// light mode, and the device state objects made for each key of property values. prepare hands all of it
// to the device before a draw. A capture pass (kind 2) copies the screen instead of drawing.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "gfx/device/DeviceTypes.h"
#include "gfx/shaders/GpuProgramParameters.h"
#include "gfx/shaders/PassStateValues.h"
#include "gfx/shaders/ShaderProgramBackEnd.h"
#include "gfx/shaders/compiler/ShaderSyntaxTree.h"
#include "math/VertexInputBindings.h"

#include <cstdint>

namespace vireo {

class GpuProgram;
class GraphicsDevice;
class ParsedShader;
class ProgramVariantSet;
class PropertySheet;
class Shader;
struct GpuProgramVariant;

// Light modes are the positions 0-9 of the light-mode names (ParsedShader.h); a pass without the tag has
// kLightModeLit when its fixed-function lighting is on, else kLightModeUntagged.
inline constexpr int32_t kLightModeUntagged = 0;
inline constexpr int32_t kLightModeLit = 1;

// The vertex slot of the position, and of texture stage i (slot i + 5).
inline constexpr int32_t kPositionInputSlot = 1;
inline constexpr int32_t kColorInputSlot = 2;
inline constexpr int32_t kNormalInputSlot = 3;
inline constexpr int32_t kSpareCoordinateSlot = 4;
inline constexpr int32_t kFirstStageInputSlot = 5;

// ShaderPassState::qualityRequirements bit: the pass runs only while the current quality level's
// pass-feature switch is on.
inline constexpr uint16_t kPassNeedsQualityFeature = 1;

// One fixed-function texture stage, 56 bytes as the back ends read it.
struct TextureStage {
    int32_t textureProperty = -1;
    int32_t matrixProperty = -1;
    uint32_t colorCombiner = kDefaultColorCombiner;
    uint32_t alphaCombiner = kDefaultAlphaCombiner;
    StateVector constantColor = StateVector::fromLiterals(0, 0, 0, 0);
    uint8_t hasConstantColor = 0;
};

// The device state objects of one key of property values.
struct StateHandleSet {
    uint32_t key = 0;
    DeviceStateHandle blend = nullptr;
    DeviceStateHandle depth = nullptr;
    DeviceStateHandle raster = nullptr;
    DeviceStateHandle stencil = nullptr;
};

// A combiner word read apart: the operation, the sources and modifiers of up to three arguments and the
// scale.
struct DecodedCombiner {
    int32_t operation = 0;
    int32_t sources[3] = {};
    int32_t modifiers[3] = {};
    int32_t scale = 1;
};
DecodedCombiner decodeCombinerWord(uint32_t word, bool allowOperation10);

// The process-wide fog mode the scene's render settings publish (0 off).
int32_t getSceneFogMode();
void setSceneFogMode(int32_t mode);
// The stencil switch of the render loop: stencil states are set only while it is on.
bool isStencilSwitchOn();
void setStencilSwitch(bool on);

class ShaderPassState {
public:
    // A render pass (kind 0) or a capture pass (kind 2) of the tree; one reference. The render pass's
    // state values that name properties join alternativeProperties.
    static ShaderPassState* buildRenderPass(const RenderPassNode& node, CompileMessageSet* messages,
                                            DynamicArray<int32_t>* alternativeProperties);
    static ShaderPassState* buildCapturePass(const CapturePassNode& node);

    void addReference() { ++referenceCount; }
    // Destroys the pass (kMemLabelShader) when the last reference goes.
    void release();

    int32_t readPassTags();
    // The tag's value id, or -1.
    int32_t findTag(int32_t tagId) const;
    // The light mode from the light-mode tag (an unknown name is reported and gives 0).
    int32_t getLightMode() const;
    uint32_t computeChannelMask(const PropertySheet* sheet);
    // computeChannelMask against the global sheet.
    uint32_t getChannelMask() { return computeChannelMask(nullptr); }

    bool isSupported(const PropertySheet* sheet);
    bool areBlendStatesSupported();
    const StateHandleSet& findOrCreateStateHandles(uint32_t key, const PropertySheet* sheet);
    // Hands the pass to the current device; the vertex bindings to draw with, or null for a capture pass.
    const VertexInputBindings* prepare(uint32_t key, const PropertySheet* sheet, ParsedShader* shader);
    void releaseGpuResources();

    // The properties the render states read: the pass's own list and the shader-wide one.
    void collectStateProperties(const PropertySheet* defaultSheet, DynamicArray<int32_t>& shaderList);
    // The variants of the current keyword mask (the default shader's when only a GLSL fragment program
    // was selected).
    void selectPrograms(ParsedShader* shader, GpuProgramVariant* out[kPassProgramSlotCount]);
    void bindPrograms(GraphicsDevice& device, GpuProgramVariant* const variants[kPassProgramSlotCount],
                      const PropertySheet* sheet);
    // The hash of the selected variants' parameter values with the key (materials cache passes by it).
    uint32_t hashParameterValues(uint64_t key, const PropertySheet* sheet, ParsedShader* shader);

    DynamicArray<StateHandleSet> stateHandles{kMemLabelShaderArrays};
    StateValue alphaReference;
    StateValue shininess;
    StateVector color = StateVector::fromLiterals(0, 0, 0, 1);
    StateVector diffuse = StateVector::fromLiterals(0, 0, 0, 1);
    StateVector ambient = StateVector::fromLiterals(0, 0, 0, 1);
    StateVector specular = StateVector::fromLiterals(0, 0, 0, 1);
    StateVector emission = StateVector::fromLiterals(0, 0, 0, 1);
    StateValue stencilReference;
    uint8_t lighting = 0;
    uint8_t separateSpecular = 0;
    StateValue fogStart = StateValue::fromLiteral(0);
    StateValue fogEnd = StateValue::fromLiteral(1);
    StateValue fogDensity = StateValue::fromLiteral(1);
    StateVector fogColor = StateVector::fromLiterals(0, 0, 0, 0);
    int32_t fogMode = 0;
    int32_t colorMaterialMode = 0;
    ProgramVariantSet* programs[kPassProgramSlotCount] = {};
    uint8_t unsupported = 0;
    DynamicArray<int32_t> stateProperties = DynamicArray<int32_t>(kMemLabelShaderArrays);
    uint8_t statesUseOutsideProperties = 0;
    BlendStateSource blendSource;
    DepthStateSource depthSource;
    RasterStateSource rasterSource;
    StencilStateSource stencilSource;
    VertexInputBindings inputBindings;
    uint32_t programChannelMask = 0;
    String name;
    int32_t kind = kPassNodeRender;
    int32_t stageCount = 0;
    TextureStage* stages = nullptr;
    GpuProgram* fixedFunctionProgram = nullptr;
    // The device and back end the fixed-function program was made with.
    GraphicsDevice* fixedFunctionDevice = nullptr;
    ShaderProgramBackEnd* fixedFunctionBackEnd = nullptr;
    int32_t referenceCount = 1;
    int32_t lightModeWord = 0;
    ShaderTagMap tags;
    int32_t captureTarget = -1;
    // What the current quality level must offer for the pass to run (kPassNeedsQualityFeature); 0 always
    // runs.
    uint16_t qualityRequirements = 0;
    UsedPropertySet usedProperties;
    uint32_t usedPropertyWeight = 0;
    // The value given to the pass's program sets (-1 none); kept to build the sets again.
    int32_t programSetValue = -1;
    // The program blocks, kept to build the sets again after their GPU resources were released.
    DynamicArray<SubProgramNode> programSources[kPassProgramSlotCount];

private:
    ShaderPassState() = default;
    ~ShaderPassState();
    void buildProgramSets(CompileMessageSet* messages);
    void releaseFixedFunctionProgram();
    void prepareCapture();
};

} // namespace vireo
