#pragma once
// The shader asset: a text asset whose text is source in the shader description language. Setting or
// loading the text compiles it into a ParsedShader; a source that does not compile, or keeps no usable
// alternative, draws with the built-in default shader's parsed form instead, so every shader can always be
// drawn. This file also holds the process-wide default and clear shaders, the deferred switch to the default
// shader of shaders whose programs fail while drawing, the recompile of every shader after a device reset,
// the maximum level of detail and the shutdown of the shader system.
//
// The render loop reads a small summary of the parsed form (the queue and, per sub-shader, its queue, pass
// count and tags); every compile refreshes it, and code that builds shaders by hand may fill it directly.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/objects/ObjectReference.h"
#include "world/TextAsset.h"

#include <cstdint>

namespace vireo {

class ParsedShader;
class PropertySheet;
class ShaderPassState;
struct VertexInputBindings;

// The label of the built-in default shader and material.
inline constexpr MemoryLabel kMemLabelBuiltinMaterials = 13;

// The queue of a shader that names none, and the queue limit of the opaque items.
inline constexpr int32_t kDefaultShaderRenderQueue = 2000;

inline constexpr int kMaxSubShaders = 4;
inline constexpr int kMaxSubShaderTags = 4;

// The built-in resource names of the default shader and of the clear shader.
inline constexpr char kDefaultShaderResourceName[] = "shaders/internal-plain-look";
inline constexpr char kClearShaderResourceName[] = "shaders/clear-targets";
inline constexpr char kLitShaderResourceName[] = "shaders/internal-lit-diffuse";
// The screen shader: one texture, sampled and multiplied by the vertex colour, blended over the target by
// its alpha (the screen material draws the screen image with it; the splash and the drawn cursor their
// pictures).
inline constexpr char kScreenShaderResourceName[] = "shaders/internal-screen-texture";
inline constexpr char kScreenTexturePropertyName[] = "_ScreenTexture";
static_assert(sizeof(kDefaultShaderResourceName) - 1 == 27, "the default shader's name has 27 characters");
static_assert(sizeof(kClearShaderResourceName) - 1 == 21, "the clear shader's name has 21 characters");

// The object flags (bits 15, 17 and 18 of the flag word) of a shader that a later shader of the same name
// does not replace in the look-up.
inline constexpr uint32_t kShaderKeptByLookupFlags = 0x68000;

// One (tag name id, value id) pair of a sub-shader.
struct ShaderTag {
    int32_t nameId = -1;
    int32_t valueId = -1;
};

struct SubShader {
    // -1: the shader's queue.
    int32_t renderQueue = -1;
    int32_t passCount = 1;
    int32_t tagCount = 0;
    ShaderTag tags[kMaxSubShaderTags];

    // The value of a tag, or -1 when the sub-shader has none for it.
    int32_t findTagValue(int32_t tagNameId) const;
    // False when the tag table is full.
    bool setTag(int32_t tagNameId, int32_t valueId);
};

class Shader : public TextAsset {
public:
    static constexpr int32_t kClassId = 48;
    static constexpr char kClassName[] = "Shader";

    // Starts on the default parsed form (none at the very start of the process); the shader system is
    // initialised first when no default parsed form is known. Mode 1 leaves the light-mode passes null.
    Shader(MemoryLabel label, ObjectCreationMode mode);
    ~Shader() override;
    int32_t getClassId() const override { return kClassId; }
    // Compiles the current text.
    void awake(int32_t mode) override;
    // The declared name once a source declared one, else the asset's name.
    const char* getName() const override;
    // The text setter of the text asset: compiles the text (keepInvalid is not used) and answers
    // isSupported.
    bool setScriptText(const String& source, bool keepInvalid) override;

    // The text := source, then a compile; true when the shader has a parsed form of its own.
    bool setSource(const String& source);
    // Compiles the text into the parsed form; a failure logs why and leaves the default parsed form.
    void parseSource(const char* text, size_t length);
    // The parsed form differs from the default parsed form (the default shader itself answers false).
    bool isSupported() const;
    // A new sheet copied from the parsed form's default sheet (an empty one without a parsed form).
    PropertySheet* createPropertySheet() const;
    int32_t getActiveAlternativeIndex() const;
    int32_t getMaximumLod() const;
    void setMaximumLod(int32_t lod);
    // The shadow-writer pass of alternative s (null when the alternative disables shadow casting).
    ShaderPassState* getLightMode8Pass(int32_t alternative) const;
    // The shadow-gathering pass of alternative s.
    ShaderPassState* getLightMode9Pass(int32_t alternative) const;
    // Prepares pass p of alternative s for the state key and sheet (the vertex inputs, or null).
    const VertexInputBindings* preparePass(int32_t alternative, int32_t pass, uint32_t stateKey,
                                           const PropertySheet* sheet);
    // Pass p of alternative s draws (it is no capture pass) and its states read no outside property.
    bool isPassRecordable(int32_t alternative, int32_t pass) const;
    // The first alternative whose tag map holds the tag with exactly this value, or -1.
    int32_t findAlternativeWithTag(int32_t tagId, int32_t valueId) const;
    // The shader a dependency of the source names, or null.
    Shader* findDependency(const String& key);
    // Gives back the parsed form's device programs (never the default parsed form's); true.
    virtual bool releaseGpuPrograms();
    // A shader on the default parsed form lets go of it and compiles again on its next look-up.
    virtual void releaseDefaultFallback();
    // Compiles again when the parsed form was dropped (the compiler's current-shader name is kept).
    void reparseIfNeeded();
    // Looks the light-mode passes up again after the active alternative was selected.
    void refreshLightModePasses();

    // The render loop's view: the value of a tag in the active sub-shader, or -1 (negative) when it has
    // none.
    int32_t findTagValue(int32_t tagNameId) const;
    // The first sub-shader whose value for the tag is value, or -1.
    int32_t findSubShaderByTag(int32_t tagNameId, int32_t valueId) const;
    // The sub-shader's own queue, or the shader's when it has none (or the index is out of range).
    int32_t getSubShaderQueue(int32_t index) const;
    // The pass count of the active sub-shader.
    int32_t getPassCount() const;
    // A sub-shader index outside 0..subShaderCount-1 is clamped into it.
    const SubShader& getSubShader(int32_t index) const;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // The compiled form: owned, except when it is the default parsed form (shared); null only while
    // unloaded.
    ParsedShader* parsedForm = nullptr;
    ShaderPassState* lightMode8Pass = nullptr;
    ShaderPassState* lightMode9Pass = nullptr;
    String declaredName;
    // The shaders the source names (fallbacks, dependencies, pass references), by instance id.
    DynamicArray<int32_t> dependencies;
    // Names in the source resolve against dependencies only (set for every stored shader).
    uint8_t resolveFromList = 0;
    uint8_t needsReparse = 0;

    // The render loop's summary of the parsed form.
    int32_t renderQueue = kDefaultShaderRenderQueue;
    int32_t subShaderCount = 1;
    int32_t activeSubShader = 0;
    // The base pass of the light pre-pass in the active alternative (-1: the shader has none).
    int32_t prepassPassIndex = -1;
    SubShader subShaders[kMaxSubShaders];

private:
    // Frees the parsed form unless it is the default parsed form; parsedForm := null.
    void dropParsedForm();
    void compileCurrentText();
    void refreshRenderSummary();
};

// The stored field names of the shader's own fields.
inline constexpr char kShaderDependenciesFieldName[] = "dependencies";
inline constexpr char kShaderResolveFromListFieldName[] = "namesFromList";

// The built-in default shader: found among the built-in resources, else compiled from the source built into
// the program (label 13); its parsed form becomes the default parsed form. Made again when the cached object
// has been destroyed. Null before Shader is registered.
Shader* getDefaultShader();
// The built-in clear shader (eight passes, one for each combination of the colour, depth and stencil clear
// flags), found or made as the default shader is.
Shader* getClearShader();
// The built-in lit diffuse shader that the render paths light (a texture times a colour; base and additive
// per-pixel passes with shadowed variants, a per-vertex pass and a shadow writer), found or made as the
// default shader is.
Shader* getLitShader();
// The screen shader (kScreenShaderResourceName), found or compiled like the others.
Shader* getScreenShader();
// The source texts built into the program for the built-in shaders.
const char* getDefaultShaderSource();
const char* getClearShaderSource();
const char* getLitShaderSource();
// A one-pass sky shader ("Vireo/Sky Gradient") for the sky cube: the colour runs from _SkyHorizon at the
// horizon to _SkyTop straight up and to _SkyBottom straight down, linearly in the height of the unit
// direction the cube's texture coordinates give.
const char* getSkyGradientShaderSource();
const char* getScreenShaderSource();
// The clear shader as the drawn clear uses it: its pass count (0 when it cannot be drawn) and the preparation
// of one pass on the shader's own sheet, which releaseClearShaderSheet frees (at shutdown).
int32_t getClearShaderPassCount();
void applyClearShaderPass(int32_t pass);
void releaseClearShaderSheet();

// How getDefaultShader and getClearShader find a built-in shader by name before they compile their own: the
// resources code installs it (none: always compiled).
using BuiltinShaderFinder = Shader* (*)(const char* name);
void setBuiltinShaderFinder(BuiltinShaderFinder finder);

// The process-wide maximum level of detail: setting a new value reselects the active alternative of every
// loaded shader.
int32_t getGlobalMaximumLod();
void setGlobalMaximumLod(int32_t lod);

// The switch of shaders whose programs failed while drawing to the default parsed form (queued by the pass
// code, applied at the frame start and the camera render); then every material's pass cache is flushed.
void applyQueuedDefaultFallbacks();
// After a device reset: every shader's own parsed form is dropped and compiled again (the default shader and
// shaders on the default parsed form stay as they are), then the material caches and hashes follow.
void reloadAllShaders();
void flushAllMaterialPassCaches();
void updateAllMaterialPropertyHashes();
// The material code installs what flushing its pass caches and updating its property hashes do (none:
// nothing).
struct ShaderMaterialHooks {
    void (*flushAllPassCaches)() = nullptr;
    void (*updateAllPropertyHashes)() = nullptr;
};
void setShaderMaterialHooks(const ShaderMaterialHooks& hooks);

// Engine shutdown: frees the default parsed form (the default shader keeps none), the global sheet and
// default bindings, the tag registry, the keyword registry and the compiler's current-shader name.
void shutdownShaderSystem();

// A name to its interned id (the same text always gives the same id; -1 for null).
int32_t getShaderTagNameId(const char* name);

Object* createShaderObject(MemoryLabel label, ObjectCreationMode mode);
// Class 48, derived from TextAsset (registered first when missing); installs the shader look-up into the
// compiler.
void registerShaderClass();

} // namespace vireo
