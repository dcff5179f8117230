#pragma once
// The syntax tree of one shader description: names, property declarations, alternatives with their passes,
// the render state of every pass (PassStateBlock), fixed-function texture stages and program blocks. The
// grammar builds it; buildParsedShader reads it. The root owns every node below it (all under
// kMemLabelShader); ShaderSyntaxTree::destroy releases them.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/containers/TreeMap.h"
#include "gfx/device/DeviceTypes.h"
#include "gfx/shaders/StateValue.h"
#include "gfx/shaders/compiler/CompileMessages.h"

#include <cstdint>
#include <utility>

namespace vireo {

// ---- constants of the language ----

// PropertyNode::kind.
inline constexpr int32_t kPropertyColor = 0;
inline constexpr int32_t kPropertyVector = 1;
inline constexpr int32_t kPropertyFloat = 2;
inline constexpr int32_t kPropertyRange = 3;
inline constexpr int32_t kPropertyTexture = 4;

// PropertyNode::flags: the two reserved attribute words.
inline constexpr int32_t kPropertyHiddenInEditors = 1;
inline constexpr int32_t kPropertyOwnedByRenderer = 2;
inline constexpr char kPropertyHiddenInEditorsWord[] = "hiddenInEditors";
inline constexpr char kPropertyOwnedByRendererWord[] = "ownedByRenderer";

// Texture dimensions of the language (the dimension words): the device's codes (2, 3, 4 in
// gfx/device/DeviceTypes.h) and these two.
inline constexpr int32_t kTextureDimension1D = 1;
inline constexpr int32_t kTextureDimensionAny = 5;

// Comparison functions 1 to 8; 0 turns a test off.
inline constexpr int32_t kCompareOff = 0;
inline constexpr int32_t kCompareNever = 1;
inline constexpr int32_t kCompareLess = 2;
inline constexpr int32_t kCompareEqual = 3;
inline constexpr int32_t kCompareLessEqual = 4;
inline constexpr int32_t kCompareGreater = 5;
inline constexpr int32_t kCompareNotEqual = 6;
inline constexpr int32_t kCompareGreaterEqual = 7;
inline constexpr int32_t kCompareAlways = 8;

// The default depth test and the comparison of "depthtest on" and "alphatest on".
inline constexpr int32_t kDefaultDepthFunction = kCompareLessEqual;
inline constexpr int32_t kDefaultStencilFunction = kCompareAlways;
// Cull modes: 0 off, 1 front faces, 2 back faces.
inline constexpr int32_t kCullOff = 0;
inline constexpr int32_t kCullFront = 1;
inline constexpr int32_t kCullBack = 2;
inline constexpr int32_t kDefaultCullMode = kCullBack;
// Colour write mask bits.
inline constexpr int32_t kColorMaskRed = 8;
inline constexpr int32_t kColorMaskGreen = 4;
inline constexpr int32_t kColorMaskBlue = 2;
inline constexpr int32_t kColorMaskAlpha = 1;
inline constexpr int32_t kDefaultColorMask = 15;
inline constexpr int32_t kDefaultStencilMask = 255;
// Fog mode of a pass that names none.
inline constexpr int32_t kFogModeUnset = -1;

// The global properties that fog follows unless a pass states its own values.
inline constexpr char kFogStartPropertyName[] = "vr_FogStart";
inline constexpr char kFogEndPropertyName[] = "vr_FogEnd";
inline constexpr char kFogDensityPropertyName[] = "vr_FogDensity";
inline constexpr char kFogColorPropertyName[] = "vr_FogColor";

// Channel-binding targets 0 to 28 and the default stage combiners.
inline constexpr int kChannelBindingTargetCount = 29;
inline constexpr uint32_t kDefaultColorCombiner = 0x01010000u;
inline constexpr uint32_t kDefaultAlphaCombiner = 0x01050004u;
inline constexpr int kProgramSlotCount = 6;

using ShaderTagMap = TreeMap<int32_t, int32_t, kMemLabelShader>;

// ---- properties ----

struct PropertyNode {
    PropertyNode() = default;
    // Copies the names and kind; the reserved attribute words set flags, the others become attributes.
    PropertyNode(const char* name, const char* displayName, int32_t kind, const DynamicArray<String>* words);

    String name;
    String displayName;
    DynamicArray<String> attributes{kMemLabelShader};
    int32_t kind = kPropertyColor;
    int32_t flags = 0;
    // Colour and vector: the components; float: [0]; range: default, minimum, maximum.
    float defaultValue[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    String textureMatrixName;
    String defaultTextureName;
    int32_t textureDimension = kTextureDimensionAny;
    int32_t texGenMode = 0;
};

// ---- render state ----

struct ChannelBindingTable {
    ChannelBindingTable();
    // Vertex channel 0-5 of every binding target, -1 unbound.
    int32_t channels[kChannelBindingTargetCount];
    uint32_t targetsGiven = 0; // bit = target
    uint32_t channelsUsed = 0; // bit = channel
};

struct StencilFaceState {
    StateValue passOperation;
    StateValue failOperation;
    StateValue depthFailOperation;
    StateValue comparison = StateValue::fromLiteral(kDefaultStencilFunction);
};

struct PassStateBlock {
    PassStateBlock();
    void setDefaults();
    void copyFrom(const PassStateBlock& other);
    void destroy();

    String name;
    StateValue depthFunction;
    StateValue depthWrite;
    StateValue alphaTestFunction;
    StateValue alphaTestReference;
    StateValue materialShininess;
    StateValue cullMode;
    StateValue offsetFactor;
    StateValue offsetUnits;
    uint8_t lightingEnabled = 0;
    StateValue blendStateFlag;
    StateValue blendSourceColor;
    StateValue blendDestinationColor;
    StateValue blendSourceAlpha;
    StateValue blendDestinationAlpha;
    StateValue blendOperationColor;
    StateValue blendOperationAlpha;
    StateValue colorMask;
    StateVector constantColor;
    StateVector materialDiffuse;
    StateVector materialAmbient;
    StateVector materialSpecular;
    StateVector materialEmission;
    uint8_t separateSpecular = 0;
    StencilFaceState stencilGeneral;
    StencilFaceState stencilFront;
    StencilFaceState stencilBack;
    StateValue stencilReadMask;
    StateValue stencilWriteMask;
    StateValue stencilReference;
    StateValue fogStart;
    StateValue fogEnd;
    StateValue fogDensity;
    StateVector fogColor;
    int32_t fogMode = kFogModeUnset;
    int32_t programSetValue = -1;
    int32_t colorMaterialMode = 0;
    ChannelBindingTable channelBindings;
    ShaderTagMap tags;
    int32_t lod = 0;
};

// ---- texture stages and programs ----

struct TextureStageNode {
    int32_t textureProperty = -1;
    int32_t matrixProperty = -1;
    uint32_t colorCombiner = kDefaultColorCombiner;
    uint32_t alphaCombiner = kDefaultAlphaCombiner;
    StateVector constantColor;
    uint8_t hasConstantColor = 0;
};

struct ProgramParameter {
    String name;
    int32_t type = 0;
    int32_t index = 0;
    // Components of a vector parameter, rows of a matrix parameter.
    int32_t count = 0;
};

struct ProgramTextureBinding {
    String name;
    int32_t textureIndex = 0;
    int32_t samplerIndex = 0;
    int32_t dimension = 0;
};

struct ProgramConstantBuffer {
    String name;
    DynamicArray<ProgramParameter> matrixParameters{kMemLabelShader};
    DynamicArray<ProgramParameter> vectorParameters{kMemLabelShader};
    int32_t size = 0;
};

struct ProgramNamedSlot {
    String name;
    int32_t slot = 0;
};

// One compiled sub-program of a program block.
struct SubProgramNode {
    // Empty text, unbound channels, no keywords; room for 8 vector and 4 matrix parameters and 4 textures.
    SubProgramNode();

    String programText;
    ChannelBindingTable channelBindings;
    uint64_t keywordMask = 0;
    DynamicArray<ProgramParameter> vectorParameters{kMemLabelShader};
    DynamicArray<ProgramParameter> matrixParameters{kMemLabelShader};
    DynamicArray<ProgramTextureBinding> textureBindings{kMemLabelShader};
    DynamicArray<ProgramNamedSlot> bufferSlots{kMemLabelShader};
    DynamicArray<ProgramConstantBuffer> constantBuffers{kMemLabelShader};
    DynamicArray<ProgramNamedSlot> constantBufferSlots{kMemLabelShader};
};

// The sub-programs of one program kind in one pass, in source order; owns them.
struct ProgramBlock {
    ProgramBlock() = default;
    ~ProgramBlock();
    ProgramBlock(const ProgramBlock&) = delete;
    ProgramBlock& operator=(const ProgramBlock&) = delete;

    DynamicArray<SubProgramNode*> subPrograms{kMemLabelShader};
};

void addProgramVectorParameter(SubProgramNode& node, int32_t type, int32_t index, int32_t count,
                               const char* name);
void addProgramMatrixParameter(SubProgramNode& node, int32_t type, int32_t index, int32_t rows,
                               const char* name);
void addProgramTextureBinding(SubProgramNode& node, int32_t textureIndex, const char* name, int32_t dimension,
                              int32_t samplerIndex);
void addProgramConstantBufferSlot(SubProgramNode& node, const char* name, int32_t slot);
void addProgramBufferSlot(SubProgramNode& node, int32_t slot, const char* name);
// Appends an empty buffer; later parameters go into it.
void addProgramConstantBuffer(SubProgramNode& node, const char* name, int32_t size);
// Clears the mask, then sets the bit of each keyword name (getShaderKeywordIndex).
void setProgramKeywordMask(SubProgramNode& node, const DynamicArray<String>& names);

// ---- passes and alternatives ----

inline constexpr int32_t kPassNodeRender = 0;
inline constexpr int32_t kPassNodeReference = 1;
inline constexpr int32_t kPassNodeCapture = 2;

struct PassNode {
    explicit PassNode(int32_t k) : kind(k) {}
    virtual ~PassNode() = default;
    PassNode(const PassNode&) = delete;
    PassNode& operator=(const PassNode&) = delete;
    int32_t kind;
};

struct RenderPassNode final : PassNode {
    RenderPassNode() : PassNode(kPassNodeRender) {}
    ~RenderPassNode() override;
    PassStateBlock state;
    DynamicArray<TextureStageNode> stages{kMemLabelShader};
    // Slot 1 vertex, 2 fragment, 3-5 the further kinds; slot 0 stays null.
    ProgramBlock* programSlots[kProgramSlotCount] = {};
};

struct PassReferenceNode final : PassNode {
    PassReferenceNode() : PassNode(kPassNodeReference) {}
    String passName;
};

struct CapturePassNode final : PassNode {
    CapturePassNode() : PassNode(kPassNodeCapture) {}
    String name;
    String textureName;
    ShaderTagMap tags;
};

struct AlternativeNode {
    void destroy();
    DynamicArray<PassNode*> passes{kMemLabelShader};
    ShaderTagMap tags;
    int32_t lod = 0;
};

struct ShaderSyntaxTree {
    // Destroys every node; the root itself stays for its owner to free.
    void destroy();

    DynamicArray<PropertyNode> properties{kMemLabelShader};
    DynamicArray<AlternativeNode*> alternatives{kMemLabelShader};
    String name;
    String secondName;
    String fallbackName;
    DynamicArray<std::pair<String, String>> dependencies{kMemLabelShader};
    uint8_t fallbackDisabled = 0;
};

// Destroys and frees a tree made by parseShaderText (null is ignored).
void deleteShaderSyntaxTree(ShaderSyntaxTree* tree);

// ---- channel bindings ----

// True for targets 0 and 13-28 and for the channel each other target takes (position 1, colour 2, normal 3,
// the texture coordinates and tangent 4-12); otherwise false, with an error message at line 0 naming both.
bool checkChannelBinding(int32_t channel, int32_t target, CompileMessageSet* messages);
// Binds the channel to the target (target 0 only marks the channel used); with check set, a binding that
// checkChannelBinding refuses changes nothing.
void bindChannel(ChannelBindingTable& table, int32_t channel, int32_t target, bool check,
                 CompileMessageSet* messages);
void mergeChannelBindings(ChannelBindingTable& destination, const ChannelBindingTable& source);

} // namespace vireo
