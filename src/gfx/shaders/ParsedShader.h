#pragma once
// The parsed shader: the compiled form of a shader source that materials, renderers and the device back
// ends use. An ordered list of alternatives (each a complete way of drawing the shader with its passes,
// tags, level of detail and render-path flags), the default property sheet, the render queue, the
// fallback and the dependencies. buildParsedShader makes it from the syntax tree.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "gfx/shaders/compiler/CompileMessages.h"
#include "gfx/shaders/compiler/ShaderSyntaxTree.h"

#include <cstdint>
#include <utility>

namespace vireo {

class PropertySheet;
class Shader;
class ShaderPassState;

// ---- the fixed texts of tags and light modes ----

// Tag names: the render queue, the light mode, the option that the active alternative may set, the
// shadow tag and the special-pass tag; tag values are compared with kShaderTagTrueWord.
inline constexpr char kRenderQueueTagName[] = "order";
inline constexpr char kLightModeTagName[] = "lightpass";
inline constexpr char kOptionTagName[] = "skipProjections";
inline constexpr char kShadowTagName[] = "disableShadowCasting";
inline constexpr char kSpecialPassTagName[] = "specialPassOn";
inline constexpr char kShaderTagTrueWord[] = "true";

// The render-queue base names and their queues, tried in this order.
struct RenderQueueBase {
    const char* name;
    int32_t queue;
};
inline constexpr RenderQueueBase kRenderQueueBases[5] = {
    {"backplates", 1000}, {"surfaces", 2000}, {"clippings", 2450}, {"translucent", 3000}, {"topmost", 4000},
};

inline constexpr int kLightModeCount = 10;
inline constexpr const char* kLightModeNames[kLightModeCount] = {
    "anypath",      "vertexlit",  "prelightbase",  "prelightfinal", "forwardfirst",
    "forwardextra", "bakedlight", "bakedlightenc", "shadowwriter",  "shadowgathering",
};
// The two auxiliary light modes (passes that stay listed when they cannot be drawn) and the optional one.
inline constexpr int32_t kAuxiliaryLightModeA = 8;
inline constexpr int32_t kAuxiliaryLightModeB = 9;
inline constexpr int32_t kOptionalLightMode = 2;
// The light modes of the light pre-pass's base pass (normals and depth) and final pass.
inline constexpr int32_t kPrepassBaseLightMode = 6;
inline constexpr int32_t kPrepassFinalLightMode = 7;

inline constexpr int kRenderPathCount = 4;

// ---- alternatives and the parsed shader ----

class ShaderAlternative {
public:
    ShaderAlternative() = default;
    ~ShaderAlternative();
    ShaderAlternative(const ShaderAlternative&) = delete;
    ShaderAlternative& operator=(const ShaderAlternative&) = delete;

    // Drops passes the device cannot draw (the log names the shader); false when the alternative cannot
    // be drawn at all.
    bool isSupported(const PropertySheet& sheet);
    void computePathFlags();
    // The first pass with the light mode, or -1.
    int32_t findPassWithLightMode(int32_t lightMode) const;
    void computeChannelMask(const PropertySheet& sheet);
    // Shares the other's passes (one reference each) and copies its tags, mask, lod and pass indices.
    void copyFrom(const ShaderAlternative& other);
    // Inserts the pass at the front with a new reference.
    void addPass(ShaderPassState* pass);
    // The tag's value id, or -1.
    int32_t findTag(int32_t tagId) const;

    DynamicArray<ShaderPassState*> passes{58};
    int32_t drawablePassCount = 0;
    ShaderTagMap tags;
    int32_t channelMask = 0;
    DynamicArray<int32_t> stateProperties = DynamicArray<int32_t>(kMemLabelShaderArrays);
    int32_t lod = 0;
    int32_t pathFlags = 0;
    uint8_t hasLightMode5Pass = 0;
    uint8_t lightMode5Special = 0;
    uint8_t onlyAuxiliaryPasses = 0;
    uint8_t shadowTagDefault = 1;
    int32_t lightMode8Pass = -1;
    int32_t lightMode9Pass = -1;
    int32_t renderQueue = -1;
};

class ParsedShader {
public:
    ParsedShader() = default;
    ~ParsedShader();
    ParsedShader(const ParsedShader&) = delete;
    ParsedShader& operator=(const ParsedShader&) = delete;

    void selectActiveAlternative();
    // Stores the limit and reselects when it changed.
    void setMaximumLod(int32_t lod);
    // A tag value id or -1: the active alternative only, or the first alternative that has the tag.
    int32_t getTag(int32_t tagId, bool activeOnly) const;
    // The alternative's own queue, else the shader's.
    int32_t getAlternativeRenderQueue(int32_t index) const;
    // The shader of the first dependency named so, or null.
    const String* findDependency(const String& dependencyName) const;
    // Every pass of every alternative makes its device states for the key against the sheet.
    void prepareStateHandles(uint32_t key, const PropertySheet* sheet);
    // Every pass gives back its program sets and its fixed-function program.
    void releaseGpuResources();

    DynamicArray<ShaderAlternative*> alternatives{58};
    int32_t pathAlternative[kRenderPathCount] = {-1, -1, -1, -1};
    int32_t activeAlternative = 0;
    int32_t renderQueue = 2000;
    int32_t maximumLod = -1;
    uint8_t optionTagSet = 0;
    DynamicArray<int32_t> stateProperties = DynamicArray<int32_t>(kMemLabelShaderArrays);
    PropertySheet* defaultSheet = nullptr;
    String name;
    String fallbackName;
    DynamicArray<std::pair<String, String>> dependencies{58};
};

// Builds the parsed shader of a tree; null (with a warning unless the tree disables the fallback) when no
// alternative is left. When resolveFromList is false referencedShaders is emptied first.
ParsedShader* buildParsedShader(const ShaderSyntaxTree& tree, DynamicArray<int32_t>& referencedShaders,
                                bool resolveFromList, CompileMessageSet& messages, Shader* shader);

// The queue of a render-queue text: a base name alone, or followed by a signed number (strtol rules).
// False, with the value unchanged, when no base name fits.
bool parseRenderQueueText(const char* text, int32_t& value);

// The process-wide maximum level of detail (the largest int32 until set).
int32_t getGlobalMaximumShaderLod();
void setGlobalMaximumShaderLod(int32_t lod);

// How the builder finds the parsed form of a shader named by a fallback, a dependency or a pass
// reference. The shader look-up installs it; without one no shader is found.
using ShaderReferenceResolver = ParsedShader* (*)(const char* name, DynamicArray<int32_t>& referencedShaders,
                                                  bool resolveFromList);
void setShaderReferenceResolver(ShaderReferenceResolver resolver);
ParsedShader* findParsedShaderForReference(const char* name, DynamicArray<int32_t>& referencedShaders,
                                           bool resolveFromList);

} // namespace vireo

namespace vireo {

// The built-in default shader's parsed form, which shaders that cannot be drawn switch to (the shader
// assets install it); null until then.
void setDefaultParsedShader(ParsedShader* parsed);
ParsedShader* getDefaultParsedShader();
// The first pass of the default shader's active alternative, or null.
ShaderPassState* getDefaultShaderFirstPass();
// A shader whose programs failed while drawing: queued (once) to be switched to the default shader's
// parsed form at the next frame start or camera render.
void queueShaderForDefaultFallback(ParsedShader* shader);
// Hands the queued shaders over and empties the queue.
DynamicArray<ParsedShader*> takeShadersQueuedForDefaultFallback();
// Takes a parsed form that is being freed out of the queue (the queue only compares addresses).
void forgetShaderQueuedForDefaultFallback(const ParsedShader* shader);

} // namespace vireo
