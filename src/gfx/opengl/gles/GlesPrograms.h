#pragma once
// GLSL programs of the OpenGL ES devices: compiling and linking, the fixed attribute locations, the
// uniforms a program has (by the built-in names the engine fills), uploads that skip unchanged values,
// the linked records of the fixed-function emulation (GlesLinkedProgram), the user programs with their
// fog variants (GlesGpuProgram) and the program-binary cache on disk.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "gfx/device/GpuProgram.h"
#include "gfx/opengl/gles/GlesDeviceState.h"
#include "math/VertexInputBindings.h"

#include <cstdint>

namespace vireo {

class GpuProgramParameters;

// The built-in attributes: location 0 position, 1 colour, 2 normal, 3 + i texture coordinate i, 11 the
// tangent.
inline constexpr int32_t kGlesAttributePosition = 0;
inline constexpr int32_t kGlesAttributeColor = 1;
inline constexpr int32_t kGlesAttributeNormal = 2;
inline constexpr int32_t kGlesAttributeTexCoord0 = 3;
inline constexpr int32_t kGlesAttributeTangent = 11;
inline constexpr int32_t kGlesBuiltinAttributeCount = 12;
const char* getGlesBuiltinAttributeName(int32_t location);
// The tangent rides the first texture-coordinate input slot from 7 to 11 that the program leaves free.
inline constexpr int32_t kGlesTangentFirstSlot = 7;
inline constexpr int32_t kGlesTangentLastSlot = 11;

// Binds the locations of the built-in attributes the vertex text names and records which vertex channel
// feeds which input slot; false (with a report) when a location lies beyond the device's attribute limit.
bool bindBuiltinAttributeLocations(const char* vertexText, VertexInputBindings& bindings, uint32_t program);
// Gives program to the locations that the linked program from gave its active attributes.
void copyAttributeLocations(uint32_t from, uint32_t to);
// For drivers that do not know the level-of-detail and gradient forms of cube sampling under their
// extension names: the level-of-detail suffix loses its extension letters, the gradient suffix takes
// the ARB ones. False when the text has neither form (it is left as it is).
bool renameCubeLodFunctions(String& text);

// What a program's uniform is fed from.
enum class GlesUniformSource : uint8_t { BuiltinMatrix, BuiltinVector, Other };
enum class GlesUniformKind : uint8_t { Float, Int, Bool, Matrix3, Matrix4, Sampler };

struct GlesUniformParameter {
    String name;
    int32_t location = -1;
    GlesUniformKind kind = GlesUniformKind::Float;
    GlesUniformSource source = GlesUniformSource::Other;
    uint8_t components = 4;
    int16_t builtinIndex = -1; // matrix or vector index for built-in sources
    int16_t cacheSlot = -1;
    int32_t textureDimension = 0;
    int32_t textureUnit = -1;
    // Inside a uniform block (location -1): the block's position in the program's block list, the byte
    // offset in it, the distance between a matrix's columns (rows when row-major).
    int16_t block = -1;
    uint8_t rowMajor = 0;
    uint32_t blockOffset = 0;
    uint32_t matrixStride = 0;
};

// A uniform block of a linked program: its interned name and data size; block i is bound to binding
// point i.
struct GlesUniformBlock {
    int32_t nameId = -1;
    uint32_t size = 0;
};

// The built-in name table: the uniform's GLSL name to its built-in matrix or vector; false for other
// names.
bool findBuiltinUniformName(const char* name, GlesUniformSource& source, int32_t& index);
// The GLSL names of built-in matrices and vectors (the generator writes them).
const char* getBuiltinMatrixName(int32_t index);
String getBuiltinVectorName(int32_t index);

// Cached vector uniform values: 16 bytes a slot, 0xFF until written.
class UniformValueCache {
public:
    void allocate(int32_t slots);
    // True when the values differ from the slot (which then takes them).
    bool update(int32_t slot, const float* values, int32_t components);
    void invalidate();

private:
    DynamicArray<float> values;
};

// Sets a vector uniform of 1 to 4 components unless the cache holds the values already.
void setUniformVectorCached(UniformValueCache& cache, int32_t slot, bool asInteger, int32_t location,
                            const float* values, int32_t components);

// Compiles the text into the shader; false with the info log in the log.
bool compileGlesShader(uint32_t shader, int32_t kind, const char* text);
// Kind 0 vertex shader, 1 fragment shader, 2 program; the text (null: none) goes to the log too.
void logGlesInfoLog(uint32_t object, int32_t kind, const char* text);
// glUseProgram unless the program is the one bound already.
void useGlesProgram(GlesDeviceState& state, uint32_t program);
// Forgets the bound program (code outside the device called glUseProgram).
void forgetBoundGlesProgram(GlesDeviceState& state);

// The uniforms of a linked program, built-ins recognised; with bindSamplers each sampler gets the next
// texture unit. Where the context has uniform buffers and blocks is given, the program's uniform blocks
// go into it (block i bound to point i) and a uniform inside a block records its block and offset.
void enumerateProgramUniforms(uint32_t program, DynamicArray<GlesUniformParameter>& parameters,
                              bool bindSamplers, DynamicArray<GlesUniformBlock>* blocks = nullptr);
// Makes sure the device's uniform-buffer set has a record for every block of a program.
void announceUniformBlocks(GlesDeviceState& state, const DynamicArray<GlesUniformBlock>& blocks);
// Uploads every built-in parameter from the values (matrices as they are, vectors through the cache); a
// parameter inside a uniform block is written into the block's copy in the set instead (the program's
// blocks must have their binding points: bindProgramUniformBlocks).
void applyProgramParameters(const DynamicArray<GlesUniformParameter>& parameters, UniformValueCache& cache,
                            const GlesBuiltinValues& values,
                            const DynamicArray<GlesUniformBlock>* blocks = nullptr,
                            UniformBufferSet* uniformBuffers = nullptr);
// Before a program's values are written: its blocks' records take the program's binding points (and no
// other record keeps one).
void bindProgramUniformBlocks(GlesDeviceState& state, const DynamicArray<GlesUniformBlock>& blocks);
// After them: the changed block copies are uploaded and bound (where the context has uniform buffers).
void flushProgramUniformBlocks(GlesDeviceState& state);
// One bit per built-in matrix the parameters read (bit i: matrix i), so a draw computes only those.
uint32_t builtinMatrixMaskOf(const DynamicArray<GlesUniformParameter>& parameters);

// A fixed-function emulation program: two shaders linked with the fixed attribute locations.
class GlesLinkedProgram {
public:
    GlesLinkedProgram(uint32_t vertexShader, uint32_t fragmentShader, GlesDeviceState& state);
    ~GlesLinkedProgram();
    GlesLinkedProgram(const GlesLinkedProgram&) = delete;
    GlesLinkedProgram& operator=(const GlesLinkedProgram&) = delete;

    // Binds the program and uploads its built-in values.
    void bind(GlesDeviceState& state);
    // Forgets the GL name without deleting it (the context that owned it is gone).
    void forgetNames() { program = 0; }

    uint32_t program = 0;
    uint32_t vertexShader = 0;
    uint32_t fragmentShader = 0;
    DynamicArray<GlesUniformParameter> parameters;
    DynamicArray<GlesUniformBlock> blocks;
    UniformValueCache valueCache;
    uint32_t matrixMask = 0;
};

// ---- the program-binary cache -----------------------------------------------------------------------------

// The folder below which the cache lives (the per-user data folder); empty turns the cache off.
void setGlesProgramCacheDataPath(const String& path);
// On when the driver can read and load binaries and the data path is set; the cache folder is made.
bool setupProgramBinaryCache();
bool isProgramBinaryCacheEnabled();
void disableProgramBinaryCache();
// The cache folder ("" while off).
const String& getProgramBinaryCacheFolder();
// The file of a program: a name made from its two sources and its fog variant.
String getProgramBinaryCachePath(const String& vertexSource, const String& fragmentSource, int32_t variant);
// How many programs came from the cache and how many were compiled (since the last reset).
struct ProgramBinaryCacheStats {
    int32_t loaded = 0;
    int32_t compiled = 0;
    int32_t rejected = 0;
    int32_t writeFailures = 0;
};
ProgramBinaryCacheStats& getProgramBinaryCacheStats();

// ---- user programs ----------------------------------------------------------------------------------------

inline constexpr int32_t kGlesProgramKind = 6;
inline constexpr int32_t kGlesFogVariantCount = 4;

// A GLSL program of the engine's shader assets: one combined source with a vertex and a fragment section
// (and common text around them), compiled per fog mode on demand.
class GlesGpuProgram : public GpuProgram {
public:
    GlesGpuProgram(const String& source, GlesDeviceState& state);
    ~GlesGpuProgram() override;

    bool isUsable() const { return !unusable; }
    // The variant that serves the fog mode (0 when it cannot be built).
    int32_t getFogVariant(int32_t fogMode);
    // Binds the variant for the fog mode and uploads its built-in values and the values of the kept value
    // stream (each through the variant's cache: unchanged values reach the driver once).
    void bindForDraw(GlesDeviceState& state, int32_t fogMode);
    // Keeps the resolved values of the program's parameters for the next draws: the block the shader code
    // wrote for the table (GpuProgramParameters::prepareValues). The table's value indices are positions in
    // this program's parameter list (getParameters(0)), its texture indices the units of its samplers. A
    // block shorter than the table describes, or an index past the list, is refused with a report and the
    // values kept before stay.
    bool setValueStream(const GpuProgramParameters& table, const uint8_t* values, size_t size);
    // The textures of the kept stream: the unit and the unit record (the device binds them for a draw).
    struct StreamTexture {
        int32_t unit = 0;
        int32_t offset = 0;
    };
    const DynamicArray<StreamTexture>& getStreamTextures() const { return streamTextures; }
    const uint8_t* getStreamData() const { return valueStream.data(); }
    uint32_t getProgramName(int32_t variant) const { return variants[variant].program; }
    // The built-in matrices the variant for the fog mode reads (builtinMatrixMaskOf).
    uint32_t getBuiltinMatrixMask(int32_t fogMode) { return variants[getFogVariant(fogMode)].matrixMask; }
    const DynamicArray<GlesUniformParameter>& getParameters(int32_t variant) const {
        return variants[variant].parameters;
    }
    const DynamicArray<GlesUniformBlock>& getUniformBlocks(int32_t variant) const {
        return variants[variant].blocks;
    }
    // The parameter of the variant with the name (a GLSL uniform name), or null.
    const GlesUniformParameter* findParameter(int32_t variant, const char* name) const;
    // Sends one value to a parameter of the variant (bound): vectors through the variant's cache, so that
    // a later upload of another value is not skipped; 3x3 and 4x4 matrices from 16 floats, as they are.
    // Samplers and parameters without a location take nothing.
    void setParameterValue(int32_t variant, const GlesUniformParameter& parameter, const float* values);
    // Which vertex channel feeds which input slot, from the built-in attributes the vertex text names.
    const VertexInputBindings& getInputBindings() const { return inputBindings; }
    // Forgets every GL name (the context is gone); the sources stay for a rebuild.
    void forgetNames();
    // Builds variant 0 again (after forgetNames).
    bool rebuild();

private:
    struct Variant {
        uint32_t program = 0;
        uint32_t vertexShader = 0;
        uint32_t fragmentShader = 0;
        uint8_t failed = 0;
        int32_t fogColorLocation = -1;
        int32_t fogParametersLocation = -1;
        DynamicArray<GlesUniformParameter> parameters;
        DynamicArray<GlesUniformBlock> blocks;
        UniformValueCache valueCache;
        uint32_t matrixMask = 0;
        // For each parameter of variant 0, its position in this variant's list (-1: the variant lacks it).
        DynamicArray<int32_t> fromBase;
    };
    // One value of the kept stream: the parameter of variant 0 it feeds and where it lies.
    struct StreamValue {
        int32_t parameter = 0;
        int32_t offset = 0;
    };

    void applyValueStream(const Variant& variant, UniformValueCache& cache) const;
    void mapParametersFromBase(Variant& variant);
    bool compileAndLink(int32_t variant, const String& vertexText, const String& fragmentText);
    // The cached binary of path, read whole (format word first); false when there is none to use.
    bool readCachedBinary(const String& path, DynamicArray<uint8_t>& bytes);
    // Loads a cached binary into the variant's program, whose shaders are compiled and attributes bound;
    // true when the driver takes it as linked.
    bool loadCachedBinary(Variant& variant, const String& path, const DynamicArray<uint8_t>& bytes);
    void writeToCache(const Variant& variant, const String& path);
    void finishVariant(Variant& variant, bool bindSamplers);
    void deleteVariant(Variant& variant);

    GlesDeviceState& state;
    VertexInputBindings inputBindings;
    String vertexSource;
    String fragmentSource;
    Variant variants[kGlesFogVariantCount];
    uint8_t unusable = 1;
    DynamicArray<uint8_t> valueStream;
    DynamicArray<StreamValue> streamValues;
    DynamicArray<StreamTexture> streamTextures;
};

// The section of a combined source between the start directive of the stage and its matching end; the
// text around it (common to both stages) into rest when given. Empty when the stage is absent.
String extractShaderSection(const char* stageWord, const String& text, String* rest);
// Leading '#' lines (directives) and the rest.
void splitLeadingDirectives(const String& text, String& head, String& body);
// The sources patched for a fog mode (1 linear, 2 exponential, 3 exponential squared).
bool patchSourcesForFog(int32_t fogMode, String& vertexText, String& fragmentText);

} // namespace vireo
