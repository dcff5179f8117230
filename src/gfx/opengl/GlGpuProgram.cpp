/*
 * Turns program text into driver objects and sends them their parameters, for ARB assembly
 * programs and for GLSL programs. A constructor compiles the plain object at index 0; getVariant
 * builds the object of a fog mode when it is first asked for, and falls back to index 0 when the
 * rewrite or the build fails. applyParameters then walks a value block in table order, with the
 * texture records behind the values. Uniform calls act on the program in use, so choosing and
 * binding a variant comes first. ARB fragment values may go to shared environment parameters,
 * mirrored in one cache.
 */
#include "gfx/opengl/GlGpuProgram.h"

#include "core/log/Log.h"
#include "gfx/device/VertexChannels.h"
#include "gfx/opengl/GlCapabilities.h"
#include "gfx/opengl/GlDeviceEntryPoints.h"
#include "gfx/opengl/GlEnums.h"
#include "gfx/opengl/OpenGLGraphicsDevice.h"
#include "gfx/shaders/GlslFogRewrite.h"
#include "gfx/shaders/GpuProgramParameters.h"
#include "gfx/shaders/PropertySheet.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

using namespace glenum;

constexpr const char* kGlslVertexPrefix = "#define VERTEX\n";
constexpr const char* kGlslFragmentPrefix = "#define FRAGMENT\n";
// Indexed by fog mode; entry 0 (no fog) is never inserted, since insertArbFogOption turns mode 0
// away.
constexpr const char* kArbFogOptions[kGlFogModeCount] = {"", "OPTION ARB_fog_linear;", "OPTION ARB_fog_exp;",
                                                         "OPTION ARB_fog_exp2;"};
constexpr int32_t kGlslLogSize = 4096;
constexpr int32_t kErrorDrainLimit = 10;

// The last values sent to the fragment environment parameters, which the driver shares among the
// fragment programs of a context. Bit i of validMask says that values[i] matches the driver; while
// it is clear, the next write is sent whatever values[i] holds.
struct EnvironmentParameterCache {
    float values[kMaxArbEnvironmentParameters][4] = {};
    uint32_t validMask = 0;
};
EnvironmentParameterCache g_environmentParameters;

// Empties the driver's queue of error flags, so that a failure already logged is not reported by a
// later getError. The limit keeps the loop finite when getError goes on returning an error.
void drainGlErrors() {
    for (int i = 0; i < kErrorDrainLimit && gl().getError() != 0; ++i) {
    }
}

void setEnvironmentParameter(uint32_t index, const float values[4]) {
    // An index beyond the cache is still sent, on every call; the check also keeps the shift and
    // the array access in range.
    if (index < static_cast<uint32_t>(kMaxArbEnvironmentParameters)) {
        const uint32_t bit = 1u << index;
        // The comparison is of bytes, not of numbers: 0.0 and -0.0 differ and are sent again,
        // which costs a call but never leaves an old value in the driver.
        if ((g_environmentParameters.validMask & bit) != 0 &&
            std::memcmp(g_environmentParameters.values[index], values, sizeof(float) * 4) == 0) {
            return;
        }
        std::memcpy(g_environmentParameters.values[index], values, sizeof(float) * 4);
        g_environmentParameters.validMask |= bit;
    }
    gl().programEnvParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, index, values);
}

// A value of a parameter table's block: a matrix (or array) slot holds a float-count word and 16 floats, a
// vector slot four floats.
bool programValueIsMatrix(const ValueParameter& value) {
    // A single row with an array size of 4 is not a matrix but takes the matrix slot too, so size
    // and reading must both be decided here.
    return value.rowCount != 1 || value.arraySize > 1;
}
size_t programValueBytes(const ValueParameter& value) {
    return static_cast<size_t>(programValueIsMatrix(value) ? kMatrixValueBytes : kVectorValueBytes);
}
void programReadVector(const uint8_t* at, float out[4]) {
    std::memcpy(out, at, sizeof(float) * 4);
}
void programReadMatrix(const uint8_t* at, Matrix4x4& out) {
    // The count word is stepped over without being read; a full matrix is copied whatever it says.
    std::memcpy(out.m, at + sizeof(uint32_t), sizeof(out.m));
}
// Where the block's texture records start: after the table's own values and its constant buffers' values
// (which this device has no buffers for).
size_t programTextureRecordsOffset(const GpuProgramParameters& table) {
    // For one matrix and two vectors, at 4 + 64 and 16 bytes a slot, the records start at 68 + 16
    // + 16 = 100. Leaving out the constant buffers' values would make the records be read from the
    // middle of those values.
    size_t offset = 0;
    for (const ValueParameter& value : table.globalValues) {
        offset += programValueBytes(value);
    }
    for (const ConstantBufferLayout& layout : table.constantBuffers) {
        for (const ValueParameter& value : layout.values) {
            offset += programValueBytes(value);
        }
    }
    return offset;
}
// Binds each texture parameter's unit record through the device (the records may lie 4-aligned only), as
// textures of the fragment stage.
void programApplyTextureRecords(OpenGLGraphicsDevice& device, const GpuProgramParameters& table,
                                const uint8_t* values) {
    constexpr int32_t kFragmentStage = 2;
    size_t offset = programTextureRecordsOffset(table);
    for (const TextureParameter& texture : table.textureParameters) {
        TextureUnitRecord record;
        std::memcpy(static_cast<void*>(&record), values + offset, sizeof(record));
        // The unit comes from the table; the one stored in the block is overwritten.
        record.unit = texture.index;
        device.applyTextureUnitState(kFragmentStage, record);
        offset += kTextureValueBytes;
    }
}

// The line (without its line end) that begins at or before position.
size_t lineStart(const std::string& text, size_t position) {
    // In "ab\ncd", position 4 finds the newline at 2 and gives 3; a position in the first line
    // finds none and gives 0.
    const size_t newline = text.rfind('\n', position);
    return newline == std::string::npos ? 0 : newline + 1;
}

uint32_t compileShader(uint32_t kind, const char* prefix, const char* text, int32_t stage) {
    uint32_t shader = gl().createShader(kind);
    // The driver joins the two strings, so one source text can hold both stages and pick its part
    // by the VERTEX or FRAGMENT define. The null length array means that both strings end at their
    // terminator.
    const char* parts[2] = {prefix, text};
    gl().shaderSource(shader, 2, parts, nullptr);
    gl().compileShader(shader);
    int32_t compiled = 0;
    gl().getShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == 0) {
        char log[kGlslLogSize] = {};
        gl().getShaderInfoLog(shader, kGlslLogSize, nullptr, log);
        logErrorPrintf("OpenGL: the GLSL %s shader does not compile (stage %d): %s\n",
                       stage == 0 ? "vertex" : "fragment", stage, log);
        // On a failure the shader object is released here, so a result of 0 leaves the caller
        // nothing to delete.
        gl().deleteShader(shader);
        return 0;
    }
    return shader;
}

// The driver's built-in attributes, on the client arrays of slots 1 to 12, and the engine channel each
// feeds (-1: none of the engine's channels).
struct BuiltinAttribute {
    const char* name;
    int32_t channel;
};
// The order is part of the data: an entry's slot is its index plus 1, so gl_Normal at index 2 is
// slot 3.
constexpr BuiltinAttribute kBuiltinAttributes[12] = {{"gl_Vertex", kVertexChannelPosition},
                                                     {"gl_Color", kVertexChannelColor},
                                                     {"gl_Normal", kVertexChannelNormal},
                                                     {"gl_SecondaryColor", -1},
                                                     {"gl_MultiTexCoord0", kVertexChannelTexCoord0},
                                                     {"gl_MultiTexCoord1", kVertexChannelTexCoord1},
                                                     {"gl_MultiTexCoord2", -1},
                                                     {"gl_MultiTexCoord3", -1},
                                                     {"gl_MultiTexCoord4", -1},
                                                     {"gl_MultiTexCoord5", -1},
                                                     {"gl_MultiTexCoord6", -1},
                                                     {"gl_MultiTexCoord7", -1}};
// Generic attributes follow the 12 built-in slots: location 0 is slot 13 and location 15, the last
// one accepted, is slot 28.
constexpr int32_t kGenericAttributeSlot = 13;
// GL_MAX_VARYING_FLOATS: the varying limit counts four floats a varying.
constexpr uint32_t kGlMaxVaryingFloats = 0x8B4B;

// Compiles both stages and links them; 0 (nothing left behind) on a failure.
uint32_t buildGlslProgram(const std::string& vertexText, const std::string& fragmentText,
                          uint32_t& vertexShader, uint32_t& fragmentShader) {
    vertexShader = compileShader(GL_VERTEX_SHADER, kGlslVertexPrefix, vertexText.c_str(), 0);
    // The fragment stage is not tried after a vertex failure, so the test below covers a failure
    // of either stage.
    fragmentShader = vertexShader != 0
                         ? compileShader(GL_FRAGMENT_SHADER, kGlslFragmentPrefix, fragmentText.c_str(), 1)
                         : 0;
    if (fragmentShader == 0) {
        if (vertexShader != 0) {
            gl().deleteShader(vertexShader);
        }
        vertexShader = 0;
        return 0;
    }
    uint32_t program = gl().createProgram();
    gl().attachShader(program, vertexShader);
    gl().attachShader(program, fragmentShader);
    gl().linkProgram(program);
    int32_t linked = 0;
    gl().getProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == 0) {
        char log[kGlslLogSize] = {};
        gl().getProgramInfoLog(program, kGlslLogSize, nullptr, log);
        logErrorPrintf("OpenGL: the GLSL program does not link (stage 2): %s\n", log);
        // Both shaders compiled but are of no use without the link. Zeroing the references after
        // the deletion keeps the destructor from deleting the same names again.
        gl().deleteProgram(program);
        gl().deleteShader(vertexShader);
        gl().deleteShader(fragmentShader);
        vertexShader = 0;
        fragmentShader = 0;
        return 0;
    }
    return program;
}

} // namespace

// Looks up the built-in matrices and vector by name and keeps their positions in parameters, or -1
// for one the program lacks. The positions go stale if parameters is reordered or refilled, so
// this runs after the list is complete.
void GlGpuProgramBase::findBuiltins() {
    static const char* const kNames[kGlBuiltinCount] = {kGlBuiltinWorldMatrix, kGlBuiltinInverseWorldMatrix,
                                                        kGlBuiltinDrawVector};
    for (int32_t which = 0; which < kGlBuiltinCount; ++which) {
        builtinIndex[which] = -1;
        for (size_t i = 0; i < parameters.size(); ++i) {
            if (parameters[i].name == kNames[which]) {
                builtinIndex[which] = static_cast<int32_t>(i);
            }
        }
    }
}

// A linear search by exact name, so an array element needs its index, as in "name[2]". The pointer
// leads into parameters and holds only while that vector is unchanged; null means no such
// parameter.
const GlProgramParameter* GlGpuProgramBase::findParameter(const char* name) const {
    for (const GlProgramParameter& parameter : parameters) {
        if (parameter.name == name) {
            return &parameter;
        }
    }
    return nullptr;
}

// Gives 0 for a GLSL program, which has no ARB target; setArbProgramMatrix relies on that 0 to
// turn away unknown kinds.
uint32_t programTargetForKind(int32_t kind) {
    return kind == kGlProgramArbVertex ? GL_VERTEX_PROGRAM_ARB
                                       : (kind == kGlProgramArbFragment ? GL_FRAGMENT_PROGRAM_ARB : 0);
}

// Forgets what the driver holds, so that the next write of each environment parameter is sent. It
// is needed whenever the driver's values may have changed behind the cache, as with a new context.
void clearEnvironmentParameterCache() {
    g_environmentParameters.validMask = 0;
}

// Applies the driver-dependent changes to the text before its first compile. The constructor keeps
// the result as sourceText, so the fog variants start from text that already has them.
std::string prepareArbProgramText(const std::string& text, int32_t kind, bool stripComments,
                                  bool useEnvironmentParameters) {
    std::string prepared = text;
    if (stripComments) {
        const size_t markerLength = std::strlen(kArbStrippedCommentMarker);
        for (size_t at = prepared.find(kArbStrippedCommentMarker); at != std::string::npos;
             at = prepared.find(kArbStrippedCommentMarker, at)) {
            size_t end = prepared.find('\n', at + markerLength);
            // Erases from the marker up to the line end but keeps the newline, so the next
            // statement stays on its own line. The search goes on from the same position, where
            // the following text now stands.
            prepared.erase(at, (end == std::string::npos ? prepared.size() : end) - at);
        }
    }
    // This condition must agree with setVectorAt and setArbProgramMatrix, which send fragment
    // values to the environment parameters under the same capability; otherwise the program would
    // read parameters that nobody sets.
    if (kind == kGlProgramArbFragment && useEnvironmentParameters) {
        const std::string local = "program.local";
        for (size_t at = prepared.find(local); at != std::string::npos; at = prepared.find(local, at)) {
            prepared.replace(at, local.size(), "program.env");
        }
    }
    return prepared;
}

// Puts the fog option of modes 1 to 3 into a fragment program, after which the driver applies the
// fog itself. Returns false with the text unchanged for another mode, for a text that already has
// a fog option, or when the header is missing.
bool insertArbFogOption(std::string& text, int32_t fogMode) {
    if (fogMode <= 0 || fogMode >= kGlFogModeCount || text.find(kArbFogOptionPrefix) != std::string::npos) {
        return false;
    }
    const size_t header = text.find(kArbFragmentProgramHeader);
    if (header == std::string::npos) {
        return false;
    }
    // ARB options must stand after the header and before the first statement, so the insertion
    // point is the start of the next line that is not empty. Taking '\r' and '\n' alike handles
    // both kinds of line end.
    size_t at = header + std::strlen(kArbFragmentProgramHeader);
    while (at < text.size() && text[at] != '\n' && text[at] != '\r') {
        ++at;
    }
    while (at < text.size() && (text[at] == '\n' || text[at] == '\r')) {
        ++at;
    }
    text.insert(at, std::string(kArbFogOptions[fogMode]) + "\n");
    return true;
}

// Makes a vertex program write the fog coordinate by repeating the instruction that writes the
// position's depth, with the fog coordinate as its target. Returns false when the program already
// writes one or never writes its position.
bool addArbVertexFogOutput(std::string& text) {
    if (text.find("result.fogcoord") != std::string::npos) {
        return false;
    }
    const std::string zTarget = "result.position.z";
    size_t found = text.find(zTarget);
    bool wholePosition = false;
    // Without a separate write of z, the first write of the position is copied instead, and its
    // source has to be narrowed to z.
    if (found == std::string::npos) {
        found = text.find("result.position");
        wholePosition = true;
        if (found == std::string::npos) {
            return false;
        }
    }
    // The instruction is taken as one whole line, from its start to its newline; found is then
    // made relative to that line for the replacement.
    const size_t start = lineStart(text, found);
    size_t end = text.find('\n', found);
    if (end == std::string::npos) {
        end = text.size();
    }
    std::string line = text.substr(start, end - start);
    const size_t inLine = found - start;
    if (wholePosition) {
        // "MOV result.position, R0;" becomes "MOV result.fogcoord, R0;", loses its semicolon below
        // and ends as "MOV result.fogcoord, R0.z;".
        line.replace(inLine, std::strlen("result.position"), "result.fogcoord");
        // The whole position's last character (the instruction's end) gives way to the z selection.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) {
            line.pop_back();
        }
        if (!line.empty()) {
            line.pop_back();
        }
        line += ".z;";
    } else {
        // Here the source already yields the depth: "DP4 result.position.z, a, b;" becomes "DP4
        // result.fogcoord.x, a, b;".
        line.replace(inLine, zTarget.size(), "result.fogcoord.x");
    }
    text.insert(end == text.size() ? end : end + 1, line + "\n");
    if (end == text.size()) {
        text.insert(end, "\n");
    }
    return true;
}

// Compiles the plain program at once. Any failure sets failed and leaves objects[0] at 0 and
// sourceText empty, and the empty text is what keeps getVariant from trying fog variants later.
ArbGpuProgram::ArbGpuProgram(const char* text, int32_t kind) {
    programKind = kind;
    programType = kind;
    std::string body = text != nullptr ? text : "";
    if (body.compare(0, std::strlen(kArbModel3Marker), kArbModel3Marker) == 0) {
        if (getGlCapabilities().shaderLevel < 30) {
            failed = true;
            return;
        }
        // Only the first four characters go; the rest of the body is what the driver gets.
        body.erase(0, 4);
        programModel = 3;
    }
    // The entry point is null on a driver without ARB programs, so it is tested before any object
    // is made.
    if (gl().genProgramsARB == nullptr) {
        failed = true;
        return;
    }
    const GlCapabilities& caps = getGlCapabilities();
    const std::string prepared = prepareArbProgramText(body, kind, caps.stripProgramComments != 0,
                                                       caps.useArbEnvironmentParameters != 0);
    gl().genProgramsARB(1, &objects[0]);
    if (!compile(objects[0], prepared)) {
        gl().deleteProgramsARB(1, &objects[0]);
        objects[0] = 0;
        failed = true;
        return;
    }
    sourceText = prepared;
}

// Deletes the plain object and the fog variants alike; a slot of 0 was never built or had failed.
ArbGpuProgram::~ArbGpuProgram() {
    for (uint32_t& object : objects) {
        if (object != 0 && gl().deleteProgramsARB != nullptr) {
            gl().deleteProgramsARB(1, &object);
        }
        object = 0;
    }
}

// Loads the text into an object that the caller made and still owns, also on failure. The object
// stays bound to its target afterwards.
bool ArbGpuProgram::compile(uint32_t object, const std::string& text) {
    const uint32_t target = programTargetForKind(programKind);
    gl().bindProgramARB(target, object);
    // The bind above replaced the target's current program, so the record of the bound program
    // must be dropped, or a later bind could be skipped as unneeded.
    forgetBoundProgram(programKind);
    gl().programStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<int32_t>(text.size()),
                          text.data());
    // The driver reports -1 when the text was accepted, otherwise the position of the error in the
    // text.
    int32_t errorPosition = -1;
    gl().getIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
    if (errorPosition != -1) {
        const uint8_t* message = gl().getString(GL_PROGRAM_ERROR_STRING_ARB);
        logErrorPrintf("OpenGL: the program does not compile at %d: %s\n%s\n", errorPosition,
                       message != nullptr ? reinterpret_cast<const char*>(message) : "", text.c_str());
        drainGlErrors();
        return false;
    }
    return true;
}

// Returns the object for a fog mode, built on first use and kept. Mode 0, a mode out of range and
// a mode that failed before all give the plain object, so the caller always gets the program that
// the constructor made.
uint32_t ArbGpuProgram::getVariant(int32_t fogMode) {
    if (fogMode <= 0 || fogMode >= kGlFogModeCount || sourceText.empty() || variantFailed[fogMode] != 0) {
        return objects[0];
    }
    if (objects[fogMode] != 0) {
        return objects[fogMode];
    }
    std::string text = sourceText;
    // A fragment program needs the option that blends the fog, a vertex program the output that
    // feeds it.
    const bool rewritten = programKind == kGlProgramArbFragment ? insertArbFogOption(text, fogMode)
                                                                : addArbVertexFogOutput(text);
    if (!rewritten) {
        // Remembering the failure keeps a program that cannot be rewritten from being searched
        // again at each request.
        variantFailed[fogMode] = 1;
        return objects[0];
    }
    gl().genProgramsARB(1, &objects[fogMode]);
    if (!compile(objects[fogMode], text)) {
        gl().deleteProgramsARB(1, &objects[fogMode]);
        objects[fogMode] = 0;
        variantFailed[fogMode] = 1;
        return objects[0];
    }
    return objects[fogMode];
}

void ArbGpuProgram::setVector(const GlProgramParameter& parameter, const float values[4]) {
    setVectorAt(parameter.location, values);
}

void ArbGpuProgram::setVectorAt(int32_t location, const float values[4]) {
    const uint32_t index = static_cast<uint32_t>(location);
    // Environment parameters pass through the cache and may cause no driver call. Local parameters
    // belong to the program bound to the target and are sent each time, so this program must be
    // the bound one.
    if (programKind == kGlProgramArbFragment && getGlCapabilities().useArbEnvironmentParameters != 0) {
        setEnvironmentParameter(index, values);
        return;
    }
    gl().programLocalParameter4fvARB(programTargetForKind(programKind), index, values);
}

void ArbGpuProgram::setMatrix(const GlProgramParameter& parameter, const Matrix4x4& matrix) {
    setArbProgramMatrix(programKind, parameter.location, matrix);
}

// Walks the block in the table's order, with value.index as the parameter's number in the program.
// Without a table or a block nothing is sent, and the driver keeps its earlier values.
void ArbGpuProgram::applyParameters(OpenGLGraphicsDevice& device, const GpuProgramParameters* table,
                                    const uint8_t* values) {
    if (table == nullptr || values == nullptr) {
        return;
    }
    size_t offset = 0;
    for (const ValueParameter& value : table->globalValues) {
        if (programValueIsMatrix(value)) {
            Matrix4x4 matrix;
            programReadMatrix(values + offset, matrix);
            setArbProgramMatrix(programKind, value.index, matrix);
        } else {
            float vector[4];
            programReadVector(values + offset, vector);
            setVectorAt(value.index, vector);
        }
        // The step must be the slot size that programTextureRecordsOffset adds up, or values and
        // texture records would drift apart.
        offset += programValueBytes(value);
    }
    // The records configure units of the fragment stage, so a vertex program leaves them alone.
    if (programKind == kGlProgramArbFragment) {
        programApplyTextureRecords(device, *table, values);
    }
}

// Sends a matrix for each kind of program: as one uniform for GLSL, as four consecutive parameters
// for ARB. For ARB, location is the first of the four.
void setArbProgramMatrix(int32_t kind, int32_t location, const Matrix4x4& matrix) {
    if (kind == kGlProgramGlsl) {
        gl().uniformMatrix4fv(location, 1, 0, matrix.m);
        return;
    }
    const uint32_t target = programTargetForKind(kind);
    if (target == 0) {
        return;
    }
    const bool environment =
        kind == kGlProgramArbFragment && getGlCapabilities().useArbEnvironmentParameters != 0;
    for (int row = 0; row < 4; ++row) {
        // The matrix is stored by columns, while an ARB program takes a row per parameter: row 1
        // is m[1], m[5], m[9] and m[13]. The GLSL path needs no such gathering, as the driver
        // expects columns.
        const float values[4] = {matrix.m[row], matrix.m[4 + row], matrix.m[8 + row], matrix.m[12 + row]};
        const uint32_t index = static_cast<uint32_t>(location + row);
        if (environment) {
            if (index < static_cast<uint32_t>(kMaxArbEnvironmentParameters)) {
                // These rows go to the driver past the cache, so their bits are cleared. Otherwise
                // a later setEnvironmentParameter with the older cached values would be skipped
                // and the matrix row would stay.
                g_environmentParameters.validMask &= ~(1u << index);
            }
            gl().programEnvParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, index, values);
        } else {
            gl().programLocalParameter4fvARB(target, index, values);
        }
    }
}

GlslGpuProgram::GlslGpuProgram(const char* text) {
    programKind = kGlProgramGlsl;
    programType = kGlProgramGlsl;
    // An absent or empty text gives an object without a program but does not count as a failure.
    if (text == nullptr || text[0] == '\0') {
        return;
    }
    if (getGlCapabilities().hasGlsl == 0) {
        failed = true;
        return;
    }
    const std::string source = text;
    // The same text serves both stages; the prefix defines tell them apart.
    const uint32_t program = buildGlslProgram(source, source, vertexShaders[0], fragmentShaders[0]);
    if (program == 0) {
        failed = true;
        return;
    }
    objects[0] = program;
    sourceText = source;
    // listUniforms fills parameters first, because findBuiltins and indexLocations store positions
    // in it. The list must keep its order from here on, since variantLocations runs parallel to it
    // as well.
    listUniforms();
    findBuiltins();
    indexLocations();
    listAttributes();
    int32_t textures = 0;
    for (const GlProgramParameter& parameter : parameters) {
        textures += parameter.kind == GlProgramParameter::kTexture ? 1 : 0;
    }
    if (textures > getGlCapabilities().maxTextureImageUnits) {
        logErrorPrintf("OpenGL: the GLSL program samples %d textures, more than the %d units\n", textures,
                       getGlCapabilities().maxTextureImageUnits);
        // The linked program is kept even though failed is set; the destructor releases it.
        failed = true;
    }
}

GlslGpuProgram::~GlslGpuProgram() {
    // The entry point is null when the driver has no GLSL or was never loaded; then there is
    // nothing to delete.
    if (gl().deleteShader == nullptr) {
        return;
    }
    for (int32_t mode = 0; mode < kGlFogModeCount; ++mode) {
        for (uint32_t shader : {vertexShaders[mode], fragmentShaders[mode]}) {
            if (shader != 0) {
                // A shader still attached is only marked by this call and goes away with its
                // program, so deleting the shaders first does no harm.
                gl().deleteShader(shader);
            }
        }
        if (objects[mode] != 0) {
            gl().deleteProgram(objects[mode]);
        }
        objects[mode] = 0;
    }
}

// Connects the vertex channels to the slots that the program reads. A built-in name takes its slot
// from the table, another name from its location; an attribute without a slot or a channel is left
// unbound.
void GlslGpuProgram::listAttributes() {
    int32_t count = 0;
    gl().getProgramiv(objects[0], GL_ACTIVE_ATTRIBUTES, &count);
    const size_t prefixLength = std::strlen(kGlslBuiltinPrefix);
    for (int32_t i = 0; i < count; ++i) {
        char name[1024] = {};
        int32_t size = 0;
        uint32_t type = 0;
        gl().getActiveAttrib(objects[0], static_cast<uint32_t>(i), sizeof(name), nullptr, &size, &type, name);
        // Slot 0 means none was found, which is why the slots start at 1.
        int32_t slot = 0;
        int32_t channel = -1;
        if (std::strncmp(name, kGlslBuiltinPrefix, prefixLength) == 0) {
            for (int32_t entry = 0; entry < 12; ++entry) {
                if (std::strcmp(name, kBuiltinAttributes[entry].name) == 0) {
                    slot = entry + 1;
                    channel = kBuiltinAttributes[entry].channel;
                }
            }
            if (slot == 0) {
                logErrorPrintf("OpenGL: the GLSL program reads the unknown built-in attribute %s\n", name);
            }
        } else {
            const int32_t location = gl().getAttribLocation(objects[0], name);
            // A location of -1 means that the driver has no generic attribute of that name; 16 and
            // above have no slot here.
            if (location >= 0 && location < 16) {
                slot = kGenericAttributeSlot + location;
                channel = lookupVertexChannel(name);
            }
        }
        if (slot > 0 && channel >= 0) {
            inputBindings.bind(channel, slot);
        }
    }
}

// Builds parameters from the active uniforms of the plain program, with the type deciding between
// vector, matrix and texture. Uniforms that the compiler dropped as unused are not listed by the
// driver and get no entry.
void GlslGpuProgram::listUniforms() {
    int32_t count = 0;
    gl().getProgramiv(objects[0], GL_ACTIVE_UNIFORMS, &count);
    int32_t textureUnit = 0;
    for (int32_t i = 0; i < count; ++i) {
        char name[1024] = {};
        int32_t elements = 0;
        uint32_t type = 0;
        gl().getActiveUniform(objects[0], static_cast<uint32_t>(i), sizeof(name), nullptr, &elements, &type,
                              name);
        // These uniforms are not parameters for a caller to set: the driver feeds its own
        // built-ins, and setFogUniforms sends the fog values.
        if (std::strncmp(name, kGlslBuiltinPrefix, std::strlen(kGlslBuiltinPrefix)) == 0 ||
            std::strcmp(name, kGlslFogColorUniform) == 0 ||
            std::strcmp(name, kGlslFogParametersUniform) == 0) {
            continue;
        }
        GlProgramParameter parameter;
        switch (type) {
        case GL_FLOAT:
        case GL_FLOAT_VEC2:
        case GL_FLOAT_VEC3:
        case GL_FLOAT_VEC4:
            // The vector enums are consecutive, so GL_FLOAT_VEC3 gives 1 + 2 = 3 components.
            // GL_FLOAT lies apart from them and needs its own case.
            parameter.components = type == GL_FLOAT ? 1 : static_cast<int32_t>(type - GL_FLOAT_VEC2) + 2;
            break;
        case GL_INT:
        case GL_INT_VEC2:
        case GL_INT_VEC3:
        case GL_INT_VEC4:
            parameter.components = type == GL_INT ? 1 : static_cast<int32_t>(type - GL_INT_VEC2) + 2;
            parameter.integer = true;
            break;
        case GL_BOOL:
        case GL_BOOL_VEC2:
        case GL_BOOL_VEC3:
        case GL_BOOL_VEC4:
            // GL_BOOL directly precedes its vectors, so one formula serves all four: GL_BOOL_VEC2
            // gives 1 + 1 = 2.
            parameter.components = static_cast<int32_t>(type - GL_BOOL) + 1;
            parameter.integer = true;
            break;
        case GL_FLOAT_MAT4:
            parameter.kind = GlProgramParameter::kMatrix;
            break;
        case GL_SAMPLER_2D:
        case GL_SAMPLER_2D_SHADOW:
        case GL_SAMPLER_2D_RECT:
        case GL_SAMPLER_3D:
        case GL_SAMPLER_CUBE:
            parameter.kind = GlProgramParameter::kTexture;
            parameter.dimension = type == GL_SAMPLER_3D ? 3 : (type == GL_SAMPLER_CUBE ? 4 : 2);
            // Units are handed out in the order in which the driver lists the samplers;
            // bindSamplers later tells the program about them.
            parameter.textureUnit = textureUnit++;
            break;
        default:
            // This continues the outer loop: a uniform of another type, such as a 3x3 matrix, gets
            // no parameter.
            continue;
        }
        // An array's name ends in "[0]": one parameter per element, at consecutive locations.
        std::string base = name;
        const size_t bracket = base.find('[');
        if (bracket != std::string::npos) {
            base.erase(bracket);
        }
        if (elements > kGlslMaxArrayElements) {
            logErrorPrintf("OpenGL: the uniform array %s has %d elements; %d are used\n", base.c_str(),
                           elements, kGlslMaxArrayElements);
            elements = kGlslMaxArrayElements;
        }
        parameter.location = gl().getUniformLocation(objects[0], name);
        for (int32_t element = 0; element < (bracket != std::string::npos ? elements : 1); ++element) {
            GlProgramParameter entry = parameter;
            // An array "bones[0]" of 3 elements becomes bones[0], bones[1] and bones[2], while a
            // plain uniform keeps its name. Each entry is a full copy, so kind and component count
            // are the same for the whole array.
            entry.name = bracket != std::string::npos ? base + "[" + std::to_string(element) + "]" : base;
            entry.location = parameter.location + element;
            parameters.push_back(entry);
        }
    }
}

// Chooses the program for a fog mode and records the choice in activeVariant, which locationOf and
// setFogUniforms go by. It must therefore be called before uniforms are set, and the returned
// program must be the one in use.
uint32_t GlslGpuProgram::getVariant(int32_t fogMode) {
    // Reset first, so that each fallback return below leaves the locations of the plain program in
    // force.
    activeVariant = 0;
    if (fogMode <= 0 || fogMode >= kGlFogModeCount || sourceText.empty() || variantFailed[fogMode] != 0) {
        return objects[0];
    }
    if (objects[fogMode] == 0) {
        int32_t varyingFloats = 0;
        gl().getIntegerv(kGlMaxVaryingFloats, &varyingFloats);
        std::string vertexText = sourceText;
        std::string fragmentText = sourceText;
        // A varying counts as four floats, so a limit of 64 floats is room for 16 varyings.
        const bool room = glslHasRoomForFogVarying(sourceText, varyingFloats / 4);
        uint32_t program = 0;
        if (rewriteGlslForFog(vertexText, fragmentText, fogMode, room)) {
            program =
                buildGlslProgram(vertexText, fragmentText, vertexShaders[fogMode], fragmentShaders[fogMode]);
        }
        if (program == 0) {
            variantFailed[fogMode] = 1;
            return objects[0];
        }
        objects[fogMode] = program;
        fogColorLocations[fogMode] = gl().getUniformLocation(program, kGlslFogColorUniformName);
        fogParameterLocations[fogMode] = gl().getUniformLocation(program, kGlslFogParametersUniformName);
        // The linker may number the uniforms of a variant differently, so each location is asked
        // for again by name. The list has one entry per parameter in the same order, with -1 for a
        // uniform that the variant lacks.
        std::vector<int32_t>& locations = variantLocations[fogMode];
        locations.clear();
        for (const GlProgramParameter& parameter : parameters) {
            locations.push_back(gl().getUniformLocation(program, parameter.name.c_str()));
        }
    }
    activeVariant = fogMode;
    return objects[fogMode];
}

// Translates a parameter to its location in the chosen variant. The parameter must be an element
// of this object's own parameters, not a copy, because its address gives its index.
int32_t GlslGpuProgram::locationOf(const GlProgramParameter& parameter) const {
    if (activeVariant == 0) {
        return parameter.location;
    }
    const size_t index = static_cast<size_t>(&parameter - parameters.data());
    const std::vector<int32_t>& locations = variantLocations[activeVariant];
    // OpenGL silently ignores a uniform call with location -1, so a parameter missing from the
    // variant needs no test at the callers.
    return index < locations.size() ? locations[index] : -1;
}

// Sends the fog color and four precomputed factors to the chosen variant. The plain program has no
// such uniforms, so nothing happens without an active variant.
void GlslGpuProgram::setFogUniforms(const float color[4], float start, float end, float density) {
    if (activeVariant == 0) {
        return;
    }
    float parameters4[4] = {density * kGlslFogSquaredDensityFactor, density * kGlslFogDensityFactor, 0.0f,
                            0.0f};
    // For start 10 and end 50, c is 0.025 and the pair is -0.025 and 1.25: distance times the
    // first plus the second gives 1 at 10 and 0 at 50. When start and end nearly meet, both stay 0
    // instead of dividing by almost zero.
    if (activeVariant == 1 && std::fabs(end - start) > 1.0e-4f) {
        const float c = 1.0f / (end - start);
        parameters4[2] = -c;
        parameters4[3] = c * end;
    }
    gl().uniform4fv(fogColorLocations[activeVariant], 1, color);
    gl().uniform4fv(fogParameterLocations[activeVariant], 1, parameters4);
}

void GlslGpuProgram::setVector(const GlProgramParameter& parameter, const float values[4]) {
    // Integer and boolean uniforms need the integer calls. The conversion cuts off the fraction,
    // so 2.9 arrives as 2 and 0.5 as false.
    if (parameter.integer) {
        const int32_t integers[4] = {static_cast<int32_t>(values[0]), static_cast<int32_t>(values[1]),
                                     static_cast<int32_t>(values[2]), static_cast<int32_t>(values[3])};
        switch (parameter.components) {
        case 1:
            gl().uniform1iv(locationOf(parameter), 1, integers);
            break;
        case 2:
            gl().uniform2iv(locationOf(parameter), 1, integers);
            break;
        case 3:
            gl().uniform3iv(locationOf(parameter), 1, integers);
            break;
        default:
            gl().uniform4iv(locationOf(parameter), 1, integers);
            break;
        }
        return;
    }
    // The call must match the declared size, or the driver rejects it with an error. values still
    // holds four floats, of which the first ones are used.
    switch (parameter.components) {
    case 1:
        gl().uniform1fv(locationOf(parameter), 1, values);
        break;
    case 2:
        gl().uniform2fv(locationOf(parameter), 1, values);
        break;
    case 3:
        gl().uniform3fv(locationOf(parameter), 1, values);
        break;
    default:
        gl().uniform4fv(locationOf(parameter), 1, values);
        break;
    }
}

void GlslGpuProgram::setMatrix(const GlProgramParameter& parameter, const Matrix4x4& matrix) {
    setArbProgramMatrix(kGlProgramGlsl, locationOf(parameter), matrix);
}

// Turns the locations of the plain program into a direct index. With parameters at locations 0 and
// 3 the table is 0, -1, -1, 1, where -1 marks a location that no parameter has.
void GlslGpuProgram::indexLocations() {
    parameterOfLocation.clear();
    for (size_t i = 0; i < parameters.size(); ++i) {
        const int32_t location = parameters[i].location;
        if (location < 0) {
            continue;
        }
        if (static_cast<size_t>(location) >= parameterOfLocation.size()) {
            parameterOfLocation.resize(static_cast<size_t>(location) + 1, -1);
        }
        parameterOfLocation[static_cast<size_t>(location)] = static_cast<int32_t>(i);
    }
}

// Takes a location of the plain program, whichever variant is active, and gives null for one out
// of range or unused.
const GlProgramParameter* GlslGpuProgram::parameterAtLocation(int32_t location) const {
    if (location < 0 || static_cast<size_t>(location) >= parameterOfLocation.size()) {
        return nullptr;
    }
    const int32_t index = parameterOfLocation[static_cast<size_t>(location)];
    return index >= 0 ? &parameters[static_cast<size_t>(index)] : nullptr;
}

// Sends fog, sampler units and the block's values to the program in use. Fog and samplers come
// before the test for a missing table, as they do not depend on the block.
void GlslGpuProgram::applyParameters(OpenGLGraphicsDevice& device, const GpuProgramParameters* table,
                                     const uint8_t* values) {
    const FogRecord& fog = device.currentFog();
    if (fog.mode > 0) {
        const float color[4] = {fog.color.r, fog.color.g, fog.color.b, fog.color.a};
        setFogUniforms(color, fog.start, fog.end, fog.density);
    }
    // The samplers' units belong to the program object; every variant gets them when it is bound.
    bindSamplers();
    if (table == nullptr || values == nullptr) {
        return;
    }
    size_t offset = 0;
    for (const ValueParameter& value : table->globalValues) {
        // The table's index is a location in the plain program; the setters below translate it for
        // the active variant.
        const GlProgramParameter* parameter = parameterAtLocation(value.index);
        if (parameter == nullptr) {
            // Not a uniform of this program: nothing to send.
        } else if (programValueIsMatrix(value) && parameter->kind == GlProgramParameter::kMatrix) {
            Matrix4x4 matrix;
            programReadMatrix(values + offset, matrix);
            setMatrix(*parameter, matrix);
        } else if (!programValueIsMatrix(value) && parameter->kind == GlProgramParameter::kVector) {
            float vector[4];
            programReadVector(values + offset, vector);
            setVector(*parameter, vector);
        }
        // The offset moves on also for a value that was skipped or did not match the uniform's
        // kind, since its slot is in the block all the same.
        offset += programValueBytes(value);
    }
    programApplyTextureRecords(device, *table, values);
}

// Points each sampler at the texture unit that listUniforms gave it. The locations are those of
// the active variant, so a change of variant calls for another run.
void GlslGpuProgram::bindSamplers() {
    for (const GlProgramParameter& parameter : parameters) {
        if (parameter.kind == GlProgramParameter::kTexture) {
            gl().uniform1iv(locationOf(parameter), 1, &parameter.textureUnit);
        }
    }
}

} // namespace vireo
