#pragma once
// The GPU programs of the desktop OpenGL device: ARB assembly vertex and fragment programs (kind 1 and 2)
// and GLSL programs (kind 6, a vertex and a fragment shader in one text). Each keeps one GL object per fog
// mode (0 the base program, 1 linear, 2 exponential, 3 squared exponential); an ARB variant is the base
// text with the fog option (fragment) or the fog-coordinate output (vertex) added, built on first use and
// never retried once failed. A program that does not compile or link is marked failed and binds nothing.

#include "gfx/device/GpuProgram.h"
#include "math/Matrix4x4.h"
#include "math/VertexInputBindings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vireo {

class GpuProgramParameters;
class OpenGLGraphicsDevice;

inline constexpr int32_t kGlProgramArbVertex = 1;
inline constexpr int32_t kGlProgramArbFragment = 2;
inline constexpr int32_t kGlProgramGlsl = 6;
inline constexpr int32_t kGlFogModeCount = 4;
// The fragment programs' environment parameters that are cached.
inline constexpr int32_t kMaxArbEnvironmentParameters = 32;
// The headers that name the languages; a model-3 text starts with the marker, whose first four
// characters are dropped before compilation.
inline constexpr const char* kArbVertexProgramHeader = "!!ARBvp1.0";
inline constexpr const char* kArbFragmentProgramHeader = "!!ARBfp1.0";
inline constexpr const char* kArbModel3Marker = "#sm3 ";
inline constexpr const char* kArbFogOptionPrefix = "OPTION ARB_fog";
// Comments of this form are stripped on drivers that choke on them.
inline constexpr const char* kArbStrippedCommentMarker = "# --- program comment, stripped ---";
// The uniforms a GLSL fog variant sets itself, and the prefix of the driver's built-in names.
inline constexpr const char* kGlslFogColorUniform = "_vireoFogColor";
inline constexpr const char* kGlslFogParametersUniform = "_vireoFogParams";
inline constexpr const char* kGlslBuiltinPrefix = "gl_";
// The built-in parameters the device sends before every draw when a bound program has them: the world
// matrix, its inverse, and the device's per-draw vector.
inline constexpr const char* kGlBuiltinWorldMatrix = "_vireoObjectToWorld";
inline constexpr const char* kGlBuiltinInverseWorldMatrix = "_vireoWorldToObject";
inline constexpr const char* kGlBuiltinDrawVector = "_vireoDrawVector";
inline constexpr int32_t kGlBuiltinCount = 3;
inline constexpr int32_t kGlslMaxArrayElements = 99;

// One parameter of a program: a vector (1..4 components, float or integer), a 4x4 matrix, or a texture
// (its sampler's unit and dimension).
struct GlProgramParameter {
    enum Kind { kVector, kMatrix, kTexture };
    std::string name;
    int32_t location = -1;
    Kind kind = kVector;
    int32_t components = 4;
    bool integer = false;
    int32_t textureUnit = 0;
    int32_t dimension = 2;
};

class GlGpuProgramBase : public GpuProgram {
public:
    ~GlGpuProgramBase() override = default;

    int32_t kind() const { return programKind; }
    int32_t model() const { return programModel; }
    const std::string& source() const { return sourceText; }
    // The GL object of the fog mode's variant, built on first use; the base object when the variant cannot
    // be built (and 0 for a failed program).
    virtual uint32_t getVariant(int32_t fogMode) = 0;
    // Sets a vector or matrix parameter of the bound program.
    virtual void setVector(const GlProgramParameter& parameter, const float values[4]) = 0;
    virtual void setMatrix(const GlProgramParameter& parameter, const Matrix4x4& matrix) = 0;
    // Uploads a parameter table's values to the bound program (its variant for the device's fog mode): the
    // block holds, in table order, each vector (16 bytes) and matrix (a float-count word and 16 floats),
    // then one 80-byte texture-unit record per texture parameter, whose texture the device binds on the
    // parameter's unit. Value indices are the parameters' locations in the base program (ARB: parameter
    // indices). A GLSL program without a table still gets its samplers' units and its fog values.
    virtual void applyParameters(OpenGLGraphicsDevice& device, const GpuProgramParameters* table,
                                 const uint8_t* values) = 0;

    // The parameters by name: GLSL programs list their uniforms themselves, ARB programs take the caller's.
    const GlProgramParameter* findParameter(const char* name) const;
    void addParameter(const GlProgramParameter& parameter) {
        parameters.push_back(parameter);
        findBuiltins();
    }
    const std::vector<GlProgramParameter>& getParameters() const { return parameters; }
    // The built-in parameter (world matrix, inverse world matrix, per-draw vector) or null.
    const GlProgramParameter* getBuiltin(int32_t which) const {
        return builtinIndex[which] >= 0 ? &parameters[static_cast<size_t>(builtinIndex[which])] : nullptr;
    }

protected:
    void findBuiltins();

    int32_t programKind = -1;
    int32_t programModel = 2;
    std::string sourceText;
    uint32_t objects[kGlFogModeCount] = {};
    uint8_t variantFailed[kGlFogModeCount] = {};
    std::vector<GlProgramParameter> parameters;
    int32_t builtinIndex[kGlBuiltinCount] = {-1, -1, -1};
};

class ArbGpuProgram : public GlGpuProgramBase {
public:
    ArbGpuProgram(const char* text, int32_t kind);
    ~ArbGpuProgram() override;

    uint32_t getVariant(int32_t fogMode) override;
    // Vectors go to local parameter location, or, for fragment programs on drivers that want them, to the
    // cached environment parameters; matrices take four consecutive parameters, one row each.
    void setVector(const GlProgramParameter& parameter, const float values[4]) override;
    void setMatrix(const GlProgramParameter& parameter, const Matrix4x4& matrix) override;
    // Vectors to local parameters (fragment programs on drivers that want them: the cached environment
    // parameters), matrices as four rows; a fragment program then binds its texture parameters' units.
    void applyParameters(OpenGLGraphicsDevice& device, const GpuProgramParameters* table,
                         const uint8_t* values) override;

private:
    bool compile(uint32_t object, const std::string& text);
    void setVectorAt(int32_t location, const float values[4]);
};

class GlslGpuProgram : public GlGpuProgramBase {
public:
    explicit GlslGpuProgram(const char* text);
    ~GlslGpuProgram() override;

    // The fog variant is the shader code's fog rewrite of the source, with its own uniform locations; the
    // variant returned last is the one the parameters go to.
    uint32_t getVariant(int32_t fogMode) override;
    void setVector(const GlProgramParameter& parameter, const float values[4]) override;
    void setMatrix(const GlProgramParameter& parameter, const Matrix4x4& matrix) override;
    // The fog variant's fog values first, then each value as the uniform of its location (integer or float
    // by the uniform's type, 1 to 4 components), then each texture parameter's sampler set to its unit and
    // the unit bound; a value whose location is no uniform of the program is skipped.
    void applyParameters(OpenGLGraphicsDevice& device, const GpuProgramParameters* table,
                         const uint8_t* values) override;
    // The parameter at a location of the base program, or null.
    const GlProgramParameter* parameterAtLocation(int32_t location) const;
    // Points every sampler uniform at its texture unit (the program must be bound).
    void bindSamplers();
    // Sets the bound fog variant's fog colour and parameters (nothing for the base program).
    void setFogUniforms(const float color[4], float start, float end, float density);
    // Which engine channel feeds which input slot: the driver's built-in attributes on their client
    // arrays, attributes named like an engine channel on their generic slot.
    const VertexInputBindings& getInputBindings() const { return inputBindings; }
    bool hasVariant(int32_t fogMode) const {
        return fogMode > 0 && fogMode < kGlFogModeCount && objects[fogMode] != 0;
    }

private:
    void listUniforms();
    void listAttributes();
    int32_t locationOf(const GlProgramParameter& parameter) const;
    void indexLocations();

    uint32_t vertexShaders[kGlFogModeCount] = {};
    uint32_t fragmentShaders[kGlFogModeCount] = {};
    int32_t fogColorLocations[kGlFogModeCount] = {-1, -1, -1, -1};
    int32_t fogParameterLocations[kGlFogModeCount] = {-1, -1, -1, -1};
    // Per fog variant, the location of each parameter in that variant's program object.
    std::vector<int32_t> variantLocations[kGlFogModeCount];
    int32_t activeVariant = 0;
    VertexInputBindings inputBindings;
    // By base-program location, the parameter's position in the list (-1: none).
    std::vector<int32_t> parameterOfLocation;
};

// The program text the driver gets: comments stripped when the driver wants that, and fragment programs'
// local parameters turned into environment parameters when the driver wants those.
std::string prepareArbProgramText(const std::string& text, int32_t kind, bool stripComments,
                                  bool useEnvironmentParameters);
// Adds the fog option of the mode after the fragment-program header; false when the text has a fog option
// already or no header.
bool insertArbFogOption(std::string& text, int32_t fogMode);
// Adds a fog-coordinate output copied from the instruction that writes the position's z (or the whole
// position); false when the text writes the fog coordinate already or writes no position.
bool addArbVertexFogOutput(std::string& text);
// The target of an ARB kind: the vertex or the fragment program target, 0 for others.
uint32_t programTargetForKind(int32_t kind);
// Tells the real OpenGL device that a program object was bound on the stage's ARB target outside its
// bindings (a program or variant being compiled), so its next bind of that stage issues the call.
void forgetBoundProgram(int32_t stage);
// Sends a 4x4 matrix to a parameter location of the bound program of the kind: ARB kinds as four rows of
// local parameters (environment parameters for fragment programs on drivers that want them), GLSL as a
// uniform; other kinds send nothing.
void setArbProgramMatrix(int32_t kind, int32_t location, const Matrix4x4& matrix);
// Forgets the cached environment parameters (a new context).
void clearEnvironmentParameterCache();

} // namespace vireo
