/*
 * Builds OpenGL ES programs, sets their uniforms and keeps linked binaries on disk, both for
 * fixed-function shader pairs and for user programs written as one text with a section per stage.
 * After a link, or after a cached binary loads, the active uniforms are listed in a parameter
 * array, and a parameter's position in it is the key for value streams, cache slots and the
 * mapping between fog variants. A draw makes the program current, binds its uniform blocks, writes
 * built-in values and then user values, and flushes the buffers last; glUniform calls act on the
 * current program, so that order matters. The device state passed around holds the bound program,
 * the built-in values and the uniform buffers. Binaries are read and written only once
 * setupProgramBinaryCache has succeeded.
 */
#include "gfx/opengl/gles/GlesPrograms.h"

#include "core/log/Log.h"
#include "core/names/NameId.h"
#include "core/paths/FileKind.h"
#include "gfx/device/VertexChannels.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesCaps.h"
#include "gfx/shaders/GpuProgramParameters.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo {

namespace {

// The position in this table is the attribute location given to glBindAttribLocation, so the order
// must agree with kAttributeChannels and with kGlesAttributeTangent.
constexpr const char* kGlesAttributeNames[kGlesBuiltinAttributeCount] = {
    "vireo_Vertex",         "vireo_Color",          "vireo_Normal",         "vireo_MultiTexCoord0",
    "vireo_MultiTexCoord1", "vireo_MultiTexCoord2", "vireo_MultiTexCoord3", "vireo_MultiTexCoord4",
    "vireo_MultiTexCoord5", "vireo_MultiTexCoord6", "vireo_MultiTexCoord7", "vireo_Tangent"};

// Indexed by built-in matrix number, which is also the bit number in builtinMatrixMaskOf. The null
// entry is a matrix without a uniform name: lookups by name skip it, and getBuiltinMatrixName
// returns null for it.
constexpr const char* kBuiltinMatrixNames[kBuiltinMatrixCount] = {
    "vireo_MatrixMVP",          "vireo_MatrixMV",
    "vireo_MatrixWorld",        "vireo_MatrixInverseWorld",
    "vireo_MatrixMVTransposed", "vireo_MatrixMVInverseTransposed",
    "vireo_TextureMatrix0",     "vireo_TextureMatrix1",
    "vireo_TextureMatrix2",     "vireo_TextureMatrix3",
    "vireo_TextureMatrix4",     "vireo_TextureMatrix5",
    "vireo_TextureMatrix6",     "vireo_TextureMatrix7",
    "vireo_NormalMatrix",       nullptr};

// The names of the fog uniforms that fog variants of user programs add (never enumerated as parameters).
constexpr const char* kFogColorUniform = "vireo_VariantFogColor";
// Both fog names are also spelled out in the text that patchSourcesForFog appends; a change here
// without one there would leave finishVariant with location -1 and the fog values unsent.
constexpr const char* kFogParametersUniform = "vireo_VariantFogParameters";
// Names with this prefix belong to GLSL itself.
constexpr const char* kReservedUniformPrefix = "gl_";
// Longer arrays are reported and cut to this length in enumerateProgramUniforms; elements beyond
// it get no parameter and so cannot be set.
constexpr int32_t kMaxUniformArrayElements = 99;
// Uniform-block queries of the OpenGL ES 3.0 core.
constexpr uint32_t kGlActiveUniformBlocks = 0x8A36;
constexpr uint32_t kGlUniformBlockDataSize = 0x8A40;
constexpr uint32_t kGlUniformBlockIndex = 0x8A3A;
constexpr uint32_t kGlUniformOffset = 0x8A3B;
// Bytes from one array element to the next inside a block; registerPlacedUniform multiplies it by
// the element number.
constexpr uint32_t kGlUniformArrayStride = 0x8A3C;
constexpr uint32_t kGlUniformMatrixStride = 0x8A3D;
constexpr uint32_t kGlUniformIsRowMajor = 0x8A3E;
// Size in bytes of the stack buffer for an info log, terminator included; a longer log is cut.
constexpr int32_t kProgramInfoLogLimit = 4096;
// The largest cached program binary that is read; drivers write a few hundred kilobytes at most.
constexpr uint64_t kProgramBinaryCacheMaxBytes = 64u << 20;

// Kept apart from the folder below, so that turning the cache off does not lose it and a later
// setup can use it again.
String g_programCacheDataPath;
// Empty whenever the cache is off; setup fills it only after the folder is known to exist.
String g_programCacheFolder;
bool g_programCacheEnabled = false;
ProgramBinaryCacheStats g_programCacheStats;

// Mixes bytes into a running 64-bit hash, xor first and then multiply, in the manner of FNV-1a.
// The caller passes the previous result back in, so several texts chain into one hash. The cast to
// an unsigned byte keeps characters above 127 from being sign-extended into the upper bits.
uint64_t hashText(uint64_t hash, const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        hash ^= static_cast<uint8_t>(text[i]);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// Makes one folder level, so the parent must exist. An existing entry is accepted only if stat
// finds a directory there; a plain file of the same name also gives EEXIST and would make every
// later open inside it fail.
bool makeFolder(const String& path) {
    if (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    return false;
}

} // namespace

const char* getGlesBuiltinAttributeName(int32_t location) {
    return location >= 0 && location < kGlesBuiltinAttributeCount ? kGlesAttributeNames[location] : nullptr;
}

const char* getBuiltinMatrixName(int32_t index) {
    return index >= 0 && index < kBuiltinMatrixCount ? kBuiltinMatrixNames[index] : nullptr;
}

// Turns a built-in vector number into its uniform name by finding the range it lies in and
// printing the distance from the range's start: kBuiltinLightColor0 + 2 gives "vireo_LightColor2".
// The tests must stay in ascending order, because the later light ranges check their upper bound
// alone and lean on the tests before them. A number past the named entries gives an empty string.
String getBuiltinVectorName(int32_t index) {
    char text[48];
    if (index >= kBuiltinLightColor0 && index < kBuiltinLightPosition0) {
        std::snprintf(text, sizeof(text), "vireo_LightColor%d", index - kBuiltinLightColor0);
    } else if (index < kBuiltinLightSpotDirection0) {
        std::snprintf(text, sizeof(text), "vireo_LightPosition%d", index - kBuiltinLightPosition0);
    } else if (index < kBuiltinLightAttenuation0) {
        std::snprintf(text, sizeof(text), "vireo_LightSpotDirection%d", index - kBuiltinLightSpotDirection0);
    } else if (index < kBuiltinAmbient) {
        std::snprintf(text, sizeof(text), "vireo_LightAttenuation%d", index - kBuiltinLightAttenuation0);
    } else if (index >= kBuiltinTextureConstant0 && index < kBuiltinTextureConstant0 + 8) {
        std::snprintf(text, sizeof(text), "vireo_TextureConstant%d", index - kBuiltinTextureConstant0);
    } else {
        // Ordered as the constants that follow kBuiltinAmbient: kBuiltinAmbient + 6 gives
        // "vireo_FogColor". An entry added in the middle would shift the names of all that follow.
        static constexpr const char* kNames[] = {"vireo_AmbientLight",     "vireo_MaterialEmissive",
                                                 "vireo_MaterialAmbient",  "vireo_MaterialDiffuse",
                                                 "vireo_MaterialSpecular", "vireo_MaterialShininess",
                                                 "vireo_FogColor",         "vireo_FogParameters",
                                                 "vireo_AlphaReference",   "vireo_ConstantColor"};
        const int32_t named = index - kBuiltinAmbient;
        if (named < 0 || named >= static_cast<int32_t>(sizeof(kNames) / sizeof(kNames[0]))) {
            return String();
        }
        return String(kNames[named]);
    }
    return String(text);
}

// Looks for an exact match, matrices first and then vectors. On false, source and index are left
// as they were; registerUniform relies on this and presets them to Other and -1.
bool findBuiltinUniformName(const char* name, GlesUniformSource& source, int32_t& index) {
    for (int32_t i = 0; i < kBuiltinMatrixCount; ++i) {
        if (kBuiltinMatrixNames[i] != nullptr && std::strcmp(name, kBuiltinMatrixNames[i]) == 0) {
            source = GlesUniformSource::BuiltinMatrix;
            index = i;
            return true;
        }
    }
    // Vector names are formatted anew for each comparison, so names without the prefix, as most
    // user uniforms have, leave before that loop. The prefix also means that the empty name of an
    // unnamed vector can never match.
    if (std::strncmp(name, "vireo_", 6) != 0) {
        return false;
    }
    for (int32_t i = 0; i < kBuiltinVectorCount; ++i) {
        if (getBuiltinVectorName(i) == name) {
            source = GlesUniformSource::BuiltinVector;
            index = i;
            return true;
        }
    }
    return false;
}

namespace {

// The engine's vertex channel of a built-in attribute location and its input slot (-1: the engine has no
// channel of that name).
struct AttributeChannel {
    // Engine channel whose data feeds the attribute, or -1.
    int8_t channel;
    // Input slot given to VertexInputBindings. It is -1 for the tangent, whose slot is picked per
    // program.
    int8_t slot;
};
// Position, colour and normal use slot = location + 1; the texture coordinates use slot = location
// + 2, from location 3 in slot 5 to location 10 in slot 12. The tangent search in
// bindBuiltinAttributeLocations undoes the second rule, so the two must change together.
constexpr AttributeChannel kAttributeChannels[kGlesBuiltinAttributeCount] = {{kVertexChannelPosition, 1},
                                                                             {kVertexChannelColor, 2},
                                                                             {kVertexChannelNormal, 3},
                                                                             {kVertexChannelTexCoord0, 5},
                                                                             {kVertexChannelTexCoord1, 6},
                                                                             {-1, 7},
                                                                             {-1, 8},
                                                                             {-1, 9},
                                                                             {-1, 10},
                                                                             {-1, 11},
                                                                             {-1, 12},
                                                                             {kVertexChannelTangent, -1}};

} // namespace

// Finds the built-in attributes by searching the vertex text for their names, so a mention in a
// comment counts as a use. Locations take effect at the next link, hence the call must come before
// it. False means an attribute was beyond the device's limit or no location was left for the
// tangent; what was bound up to then stays bound.
bool bindBuiltinAttributeLocations(const char* vertexText, VertexInputBindings& bindings, uint32_t program) {
    const GlesApi& gl = gles();
    const int32_t limit = getGlesCaps().maxVertexAttributes;
    uint32_t usedSlots = 0;
    bool tangent = false;
    for (int32_t location = 0; location < kGlesBuiltinAttributeCount; ++location) {
        if (std::strstr(vertexText, kGlesAttributeNames[location]) == nullptr) {
            continue;
        }
        // The tangent waits until the slots of the other attributes are known. Leaving here also
        // keeps its slot of -1 away from the shift below.
        if (location == kGlesAttributeTangent) {
            tangent = true;
            continue;
        }
        if (location >= limit) {
            VIREO_REPORT_DETAIL("A vertex attribute lies beyond the device's attribute limit",
                                kGlesAttributeNames[location], kDiagnosticError, 0);
            return false;
        }
        gl.glBindAttribLocation(program, static_cast<uint32_t>(location), kGlesAttributeNames[location]);
        const AttributeChannel& feed = kAttributeChannels[location];
        // Marked even when the engine has no channel for the attribute: its location is taken all
        // the same and the tangent must not land on it.
        usedSlots |= 1u << feed.slot;
        // Texture coordinates 2 to 7 get a location but no stream, since their channel is -1.
        if (feed.channel >= 0) {
            bindings.bind(feed.channel, feed.slot);
        }
    }
    if (!tangent) {
        return true;
    }
    // The streams feed locations 0-10 only: the tangent takes a texture-coordinate slot left free.
    for (int32_t slot = kGlesTangentFirstSlot; slot <= kGlesTangentLastSlot; ++slot) {
        if ((usedSlots & (1u << slot)) != 0) {
            continue;
        }
        // Inverse of the texture-coordinate rule in kAttributeChannels. With a limit of 8
        // attributes, slot 9 gives location 7 and is usable; slot 10 gives location 8 and ends the
        // search, as higher slots only give higher locations.
        const int32_t location = slot - 2;
        if (location >= limit) {
            break;
        }
        gl.glBindAttribLocation(program, static_cast<uint32_t>(location),
                                kGlesAttributeNames[kGlesAttributeTangent]);
        // Recorded with the slot, not the location; the pair must match what was just bound or the
        // tangent would read another stream.
        bindings.bind(kVertexChannelTangent, slot);
        return true;
    }
    VIREO_REPORT_DETAIL("No attribute location is left for the tangent",
                        kGlesAttributeNames[kGlesAttributeTangent], kDiagnosticError, 0);
    return false;
}

// Reads the attribute locations out of one program and requests the same in another. The first
// must be linked, as only then has it active attributes; the second must not have been linked yet
// for the requests to count.
void copyAttributeLocations(uint32_t from, uint32_t to) {
    const GlesApi& gl = gles();
    int32_t count = 0;
    gl.glGetProgramiv(from, GL_ACTIVE_ATTRIBUTES, &count);
    for (int32_t i = 0; i < count; ++i) {
        char name[256];
        int32_t length = 0;
        int32_t size = 0;
        uint32_t type = 0;
        gl.glGetActiveAttrib(from, static_cast<uint32_t>(i), sizeof(name), &length, &size, &type, name);
        // Terminates the name at the reported length; a length of zero or one that does not fit
        // the buffer gives an empty name.
        name[length > 0 && length < static_cast<int32_t>(sizeof(name)) ? length : 0] = '\0';
        // Built-in gl_ attributes have no location and report -1; they cannot be bound and are
        // passed over.
        const int32_t location = gl.glGetAttribLocation(from, name);
        if (location >= 0) {
            gl.glBindAttribLocation(to, static_cast<uint32_t>(location), name);
        }
    }
}

// Rewrites the extension spellings of cube sampling in place and returns whether anything changed.
// compileAndLink compiles a second time only on true, so a text without these names is not
// compiled again for the same failure.
bool renameCubeLodFunctions(String& text) {
    static constexpr const char kCube[] = "textureCube";
    static constexpr const char kLodSuffix[] = "LodEXT";
    static constexpr const char kGradSuffix[] = "GradEXT";
    if (std::strstr(text.c_str(), "textureCubeLodEXT") == nullptr &&
        std::strstr(text.c_str(), "textureCubeGradEXT") == nullptr) {
        return false;
    }
    logPrintf("OpenGL ES: the fragment program did not compile with the extension names of cube sampling;\n");
    logPrintf("OpenGL ES: its level-of-detail and gradient forms are renamed\n");
    logPrintf("OpenGL ES: and it is compiled again\n");
    String out;
    const char* at = text.c_str();
    while (const char* found = std::strstr(at, kCube)) {
        // Points behind "textureCube", so the copy takes in everything up to and including the
        // name, and only the suffix remains to be decided.
        const char* after = found + sizeof(kCube) - 1;
        out += String(at, static_cast<size_t>(after - at));
        if (std::strncmp(after, kLodSuffix, sizeof(kLodSuffix) - 1) == 0) {
            // Padded with blanks to the six characters of "LodEXT", as "GradARB" has the seven of
            // "GradEXT". The text keeps its length, so columns in compiler messages still fit the
            // source: "textureCubeLodEXT(s, d, 0.0)" becomes "textureCubeLod   (s, d, 0.0)".
            out += "Lod   ";
            at = after + sizeof(kLodSuffix) - 1;
        } else if (std::strncmp(after, kGradSuffix, sizeof(kGradSuffix) - 1) == 0) {
            out += "GradARB";
            at = after + sizeof(kGradSuffix) - 1;
        } else {
            // A plain textureCube call is kept. The search goes on behind the name, which is what
            // moves the loop forward.
            at = after;
        }
    }
    out += String(at);
    text = out;
    return true;
}

// ---- value cache ----

void UniformValueCache::allocate(int32_t slots) {
    // Every slot has room for four floats whatever its uniform's size, so slot 3 starts at float
    // 12.
    values.resizeUninitialized(static_cast<size_t>(slots) * 4);
    invalidate();
}

// Fills the cache with bytes of 0xFF, a NaN pattern that no finite value has. The next finite
// value for any slot therefore differs and is sent, whatever the program holds by then.
void UniformValueCache::invalidate() {
    if (!values.empty()) {
        std::memset(values.data(), 0xFF, values.size() * sizeof(float));
    }
}

// Returns whether the value must be sent, and stores it if so. The caller must then really send
// it, or cache and program drift apart. The component count is not checked here and must be 4 or
// less, since a slot holds no more.
bool UniformValueCache::update(int32_t slot, const float* source, int32_t components) {
    // A slot outside the cache answers true: the value is sent uncached and nothing is written out
    // of bounds.
    if (slot < 0 || static_cast<size_t>(slot) * 4 + 4 > values.size()) {
        return true;
    }
    float* cached = values.data() + static_cast<size_t>(slot) * 4;
    const size_t bytes = static_cast<size_t>(components) * sizeof(float);
    // Compared as bytes, not as numbers: 0.0 and -0.0 count as different and are sent, while a NaN
    // with the same bits counts as unchanged.
    if (std::memcmp(cached, source, bytes) == 0) {
        return false;
    }
    std::memcpy(cached, source, bytes);
    return true;
}

// Sends a vector uniform of the current program unless the cache already holds the value. With
// asInteger the floats are converted for int and bool uniforms. The cache belongs to one program,
// so that program must be the bound one.
void setUniformVectorCached(UniformValueCache& cache, int32_t slot, bool asInteger, int32_t location,
                            const float* values, int32_t components) {
    // The cache update stands last in the condition: a value refused for its location or size must
    // not be stored as if it had been sent.
    if (location < 0 || components < 1 || components > 4 || !cache.update(slot, values, components)) {
        return;
    }
    const GlesApi& gl = gles();
    if (asInteger) {
        int32_t integers[4] = {};
        for (int32_t i = 0; i < components; ++i) {
            // Drops the fraction towards zero: 2.9 is sent as 2, and 0.5 for a bool becomes 0,
            // which is false. The cache keeps the floats, so going from 2.1 to 2.9 sends the
            // integer 2 again.
            integers[i] = static_cast<int32_t>(values[i]);
        }
        switch (components) {
        case 1:
            gl.glUniform1iv(location, 1, integers);
            break;
        case 2:
            gl.glUniform2iv(location, 1, integers);
            break;
        case 3:
            gl.glUniform3iv(location, 1, integers);
            break;
        default:
            gl.glUniform4iv(location, 1, integers);
            break;
        }
        return;
    }
    switch (components) {
    case 1:
        gl.glUniform1fv(location, 1, values);
        break;
    case 2:
        gl.glUniform2fv(location, 1, values);
        break;
    case 3:
        gl.glUniform3fv(location, 1, values);
        break;
    default:
        gl.glUniform4fv(location, 1, values);
        break;
    }
}

// ---- compiling ----

void logGlesInfoLog(uint32_t object, int32_t kind, const char* text) {
    const GlesApi& gl = gles();
    char log[kProgramInfoLogLimit];
    int32_t length = 0;
    // Kind is 0 for a vertex shader, 1 for a fragment shader and 2 for a program. Programs and
    // shaders have different log queries, so the kind must fit the object.
    if (kind == 2) {
        gl.glGetProgramInfoLog(object, kProgramInfoLogLimit, &length, log);
    } else {
        gl.glGetShaderInfoLog(object, kProgramInfoLogLimit, &length, log);
    }
    log[length > 0 && length < kProgramInfoLogLimit ? length : 0] = '\0';
    static constexpr const char* kKinds[] = {"vertex shader", "fragment shader", "program"};
    logPrintf("OpenGL ES %s %u failed: %s\n", kKinds[kind < 0 || kind > 2 ? 2 : kind], object, log);
    // compileGlesShader passes the source so that line numbers in the log can be looked up; link
    // failures pass null.
    if (text != nullptr) {
        logPrintf("%s\n", text);
    }
}

// Puts the text into an existing shader object and compiles it. The object stays with the caller
// even on failure, so it can be given a changed text and compiled again, as compileAndLink does
// after renaming the cube functions.
bool compileGlesShader(uint32_t shader, int32_t kind, const char* text) {
    const GlesApi& gl = gles();
    // A null length array tells GL that the text ends at its terminating zero.
    gl.glShaderSource(shader, 1, &text, nullptr);
    gl.glCompileShader(shader);
    int32_t status = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 0) {
        logGlesInfoLog(shader, kind, text);
        return false;
    }
    return true;
}

// Makes a program current and skips the GL call when the device state says it already is. This
// holds only if all binding goes through here, or forgetBoundGlesProgram is called after a change
// made elsewhere.
void useGlesProgram(GlesDeviceState& state, uint32_t program) {
    const GlesApi& gl = gles();
    if (state.boundProgram != static_cast<int64_t>(program)) {
        gl.glUseProgram(program);
        state.boundProgram = program;
    } else if (getGlesCaps().rebindSameProgram != 0) {
        gl.glUseProgram(0);
        gl.glUseProgram(program);
    }
}

void forgetBoundGlesProgram(GlesDeviceState& state) {
    // The field is wider than a program name, so -1 equals no name, not even 0, and the next
    // useGlesProgram is sure to call GL.
    state.boundProgram = -1;
}

namespace {

// Appends one parameter described by its GL type, or nothing when the type is not supported;
// registerPlacedUniform tells the two apart by the array's size. With bindSamplers the program
// must be current, because the texture unit is written into it at once.
void registerUniform(DynamicArray<GlesUniformParameter>& parameters, const char* baseName, int32_t location,
                     uint32_t type, bool bindSamplers, int32_t& nextUnit) {
    GlesUniformParameter parameter;
    parameter.name = baseName;
    parameter.location = location;
    int32_t index = -1;
    GlesUniformSource source = GlesUniformSource::Other;
    // A match marks the uniform as built-in: its value then comes from the device state in
    // applyProgramParameters, and applyValueStream leaves it alone.
    if (findBuiltinUniformName(baseName, source, index)) {
        parameter.source = source;
        parameter.builtinIndex = static_cast<int16_t>(index);
    }
    switch (type) {
    case GL_FLOAT:
    case GL_FLOAT_VEC2:
    case GL_FLOAT_VEC3:
    case GL_FLOAT_VEC4:
        parameter.kind = GlesUniformKind::Float;
        // The GL constants for two, three and four components are consecutive, so the distance
        // from the two-component one gives the count: GL_FLOAT_VEC3 is one further, 1 + 2 = 3. The
        // scalar type lies outside that run and is handled apart. The int and bool cases work
        // alike.
        parameter.components = static_cast<uint8_t>(type == GL_FLOAT ? 1 : type - GL_FLOAT_VEC2 + 2);
        break;
    case GL_INT:
    case GL_INT_VEC2:
    case GL_INT_VEC3:
    case GL_INT_VEC4:
        parameter.kind = GlesUniformKind::Int;
        parameter.components = static_cast<uint8_t>(type == GL_INT ? 1 : type - GL_INT_VEC2 + 2);
        break;
    case GL_BOOL:
    case GL_BOOL_VEC2:
    case GL_BOOL_VEC3:
    case GL_BOOL_VEC4:
        parameter.kind = GlesUniformKind::Bool;
        parameter.components = static_cast<uint8_t>(type == GL_BOOL ? 1 : type - GL_BOOL_VEC2 + 2);
        break;
    case GL_FLOAT_MAT3:
        parameter.kind = GlesUniformKind::Matrix3;
        break;
    case GL_FLOAT_MAT4:
        parameter.kind = GlesUniformKind::Matrix4;
        break;
    case GL_SAMPLER_2D:
    case GL_SAMPLER_2D_SHADOW_EXT:
    case GL_SAMPLER_3D_OES:
    case GL_SAMPLER_CUBE:
        parameter.kind = GlesUniformKind::Sampler;
        // A cube map is marked with 4, a 3D texture with 3; plain and shadow 2D samplers share 2.
        parameter.textureDimension = type == GL_SAMPLER_CUBE ? 4 : (type == GL_SAMPLER_3D_OES ? 3 : 2);
        // Units are handed out from 0 in the order of enumeration. Without bindSamplers the caller
        // sets them: by name in GlesLinkedProgram, from the base variant in getFogVariant.
        if (bindSamplers) {
            parameter.textureUnit = nextUnit++;
            gles().glUniform1i(location, parameter.textureUnit);
        }
        break;
    default:
        // Other types, such as 2x2 matrices, leave before the append and take no cache slot.
        return;
    }
    // Taken before the append, so the slot equals the parameter's own index. A value cache must
    // have at least as many slots as there are parameters.
    parameter.cacheSlot = static_cast<int16_t>(parameters.size());
    parameters.push_back(parameter);
}

} // namespace

namespace {

// The capability alone is not enough: the entry points are called without further checks, so all
// four must be present.
bool uniformBlocksUsable(const GlesExtensionTable& table) {
    return getGlesCaps().hasUniformBuffers != 0 && table.getActiveUniformBlockiv != nullptr &&
           table.getActiveUniformBlockName != nullptr && table.uniformBlockBinding != nullptr &&
           table.getActiveUniformsiv != nullptr;
}

// Lists a program's uniform blocks in GL's order and ties block i to binding point i.
// bindProgramUniformBlocks counts on that same numbering when it attaches the buffers.
void enumerateUniformBlocks(uint32_t program, DynamicArray<GlesUniformBlock>& blocks) {
    const GlesExtensionTable& table = getActiveGlesExtensionTable();
    int32_t count = 0;
    gles().glGetProgramiv(program, kGlActiveUniformBlocks, &count);
    for (int32_t i = 0; i < count; ++i) {
        char name[1024];
        int32_t length = 0;
        table.getActiveUniformBlockName(program, static_cast<uint32_t>(i), sizeof(name), &length, name);
        name[length > 0 && length < static_cast<int32_t>(sizeof(name)) ? length : 0] = '\0';
        int32_t size = 0;
        table.getActiveUniformBlockiv(program, static_cast<uint32_t>(i), kGlUniformBlockDataSize, &size);
        // A block past the last binding point is reported but still recorded below. Leaving it out
        // would shift the indices, and parameter.block would then name the wrong block.
        if (i < kUniformBufferBindingPoints) {
            table.uniformBlockBinding(program, static_cast<uint32_t>(i), static_cast<uint32_t>(i));
        } else {
            VIREO_REPORT_DETAIL("A program has more uniform blocks than there are binding points", name,
                                kDiagnosticError, 0);
        }
        GlesUniformBlock block;
        block.nameId = NameId(name).id;
        // A negative size from the driver would turn into a huge unsigned number; it is taken as
        // 0.
        block.size = static_cast<uint32_t>(std::max(size, 0));
        blocks.push_back(block);
    }
}

// Where a uniform lies when it is inside a block; false for a uniform of the default block.
struct BlockPlacement {
    // Index of the block, or -1 for a uniform of the default block, which is set through its
    // location.
    int32_t block = -1;
    int32_t offset = 0;
    // Strides and offset are in bytes.
    int32_t arrayStride = 0;
    int32_t matrixStride = 0;
    int32_t rowMajor = 0;
};

// Asks for the block first and for the layout only when there is one. For a default-block uniform
// the layout fields stay 0.
BlockPlacement placeInBlock(uint32_t program, uint32_t index) {
    const GlesExtensionTable& table = getActiveGlesExtensionTable();
    BlockPlacement placement;
    table.getActiveUniformsiv(program, 1, &index, kGlUniformBlockIndex, &placement.block);
    if (placement.block >= 0) {
        table.getActiveUniformsiv(program, 1, &index, kGlUniformOffset, &placement.offset);
        table.getActiveUniformsiv(program, 1, &index, kGlUniformArrayStride, &placement.arrayStride);
        table.getActiveUniformsiv(program, 1, &index, kGlUniformMatrixStride, &placement.matrixStride);
        table.getActiveUniformsiv(program, 1, &index, kGlUniformIsRowMajor, &placement.rowMajor);
    }
    return placement;
}

// Registers one uniform or array element and adds its place in a block. A block member has no
// location, so -1 is stored and the glUniform paths pass it by.
void registerPlacedUniform(DynamicArray<GlesUniformParameter>& parameters, const char* name, uint32_t program,
                           uint32_t type, bool bindSamplers, int32_t& nextUnit,
                           const BlockPlacement& placement, int32_t element) {
    const size_t before = parameters.size();
    const int32_t location = placement.block >= 0 ? -1 : gles().glGetUniformLocation(program, name);
    registerUniform(parameters, name, location, type, bindSamplers, nextUnit);
    // If the type was refused, the last entry belongs to an earlier uniform and must not be
    // overwritten with this placement.
    if (parameters.size() == before || placement.block < 0) {
        return;
    }
    GlesUniformParameter& parameter = parameters.back();
    parameter.block = static_cast<int16_t>(placement.block);
    // Start of the element within the block: offset 32 with an array stride of 16 puts element 3
    // at 32 + 3 * 16 = 80.
    parameter.blockOffset = static_cast<uint32_t>(placement.offset + element * placement.arrayStride);
    parameter.matrixStride = static_cast<uint32_t>(placement.matrixStride);
    parameter.rowMajor = placement.rowMajor != 0 ? 1 : 0;
}

// Writes a built-in value into its block's copy: a matrix column by column (row by row when row-major)
// at the block's matrix stride, a vector as its components.
void writeIntoBlock(const GlesUniformParameter& parameter, const GlesUniformBlock& block,
                    UniformBufferSet& uniformBuffers, const float* values) {
    const int32_t record = uniformBuffers.find(block.nameId, -1, block.size);
    // A negative record means there is no buffer to write to for this name and size; the value is
    // dropped without a report.
    if (record < 0) {
        return;
    }
    if (parameter.kind != GlesUniformKind::Matrix3 && parameter.kind != GlesUniformKind::Matrix4) {
        // Four bytes per component; a vec3 writes 12 bytes and leaves the four behind it
        // untouched, where another member may lie.
        uniformBuffers.update(record, parameter.blockOffset, values, parameter.components * 4u);
        return;
    }
    const int32_t n = parameter.kind == GlesUniformKind::Matrix3 ? 3 : 4;
    // A stride smaller than one tightly packed column, such as 0, is raised to n * 4 bytes, so
    // columns cannot overlap.
    const uint32_t stride = std::max<uint32_t>(parameter.matrixStride, static_cast<uint32_t>(n) * 4u);
    // The staging array holds four columns of 16 bytes; a wider stride would run past its end.
    if (stride > 16) {
        VIREO_REPORT_DETAIL("A built-in matrix in a uniform block has a stride wider than a vector",
                            parameter.name.c_str(), kDiagnosticError, 0);
        return;
    }
    // The values are column-major 4x4: element (row r, column c) is values[c * 4 + r].
    float staged[16] = {};
    for (int32_t outer = 0; outer < n; ++outer) {
        for (int32_t inner = 0; inner < n; ++inner) {
            const int32_t column = parameter.rowMajor != 0 ? inner : outer;
            const int32_t row = parameter.rowMajor != 0 ? outer : inner;
            // For a 3x3 matrix with stride 16, outer 1 and inner 2 fill staged[6]. Column-major
            // storage takes it from values[6] (column 1, row 2), row-major from values[9] (column
            // 2, row 1).
            staged[outer * (stride / 4) + inner] = values[column * 4 + row];
        }
    }
    // The last column counts without its padding: 16 * 2 + 12 = 44 bytes for a 3x3 matrix with
    // stride 16, and 16 * 3 + 16 = 64 for a 4x4. Bytes behind the matrix are not touched.
    uniformBuffers.update(record, parameter.blockOffset, staged,
                          stride * static_cast<uint32_t>(n - 1) + n * 4u);
}

} // namespace

// Appends the active uniforms of a linked program to the array, arrays as one parameter per
// element. The block list is emptied first but the parameter array is not, so a caller that reuses
// one must clear it. With bindSamplers the program must be current.
void enumerateProgramUniforms(uint32_t program, DynamicArray<GlesUniformParameter>& parameters,
                              bool bindSamplers, DynamicArray<GlesUniformBlock>* blocks) {
    const GlesApi& gl = gles();
    // Blocks come before uniforms because each placement below is checked against the finished
    // list.
    const bool withBlocks = blocks != nullptr && uniformBlocksUsable(getActiveGlesExtensionTable());
    if (blocks != nullptr) {
        blocks->clear();
        if (withBlocks) {
            enumerateUniformBlocks(program, *blocks);
        }
    }
    int32_t count = 0;
    gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    int32_t nextUnit = 0;
    for (int32_t i = 0; i < count; ++i) {
        char name[1024];
        int32_t length = 0;
        int32_t size = 0;
        uint32_t type = 0;
        gl.glGetActiveUniform(program, static_cast<uint32_t>(i), sizeof(name), &length, &size, &type, name);
        name[length > 0 && length < static_cast<int32_t>(sizeof(name)) ? length : 0] = '\0';
        // Fog uniforms are set apart from the parameters, by the locations finishVariant looks up;
        // listing them would let them take up parameter indices.
        if (std::strcmp(name, kFogColorUniform) == 0 || std::strcmp(name, kFogParametersUniform) == 0 ||
            std::strncmp(name, kReservedUniformPrefix, 3) == 0) {
            continue;
        }
        const BlockPlacement placement =
            withBlocks ? placeInBlock(program, static_cast<uint32_t>(i)) : BlockPlacement{};
        // Drops a member of a block that is not in the list, so that a stored block index can be
        // used to index it. A default-block uniform has -1 and passes even when the list is empty.
        if (placement.block >= static_cast<int32_t>(withBlocks ? blocks->size() : 0)) {
            continue;
        }
        // GL reports an array under the name of its first element, "weights[0]". The name is cut
        // to "weights", from which the element names are built below.
        char* bracket = std::strchr(name, '[');
        if (bracket != nullptr) {
            *bracket = '\0';
        }
        if (size > kMaxUniformArrayElements) {
            VIREO_REPORT_DETAIL("A uniform array has more elements than a program may have", name,
                                kDiagnosticError, 0);
            size = kMaxUniformArrayElements;
        }
        // An array of one element is registered under the bare name, so it is found as "weights"
        // and not as "weights[0]".
        if (bracket == nullptr || size <= 1) {
            registerPlacedUniform(parameters, name, program, type, bindSamplers, nextUnit, placement, 0);
            continue;
        }
        // Elements are looked up and stored one by one, each with a location or block offset of
        // its own; those of a sampler array get consecutive texture units.
        for (int32_t element = 0; element < size; ++element) {
            char elementName[1100];
            std::snprintf(elementName, sizeof(elementName), "%s[%d]", name, element);
            registerPlacedUniform(parameters, elementName, program, type, bindSamplers, nextUnit, placement,
                                  element);
        }
    }
}

// Requests a buffer for each block by name and size. It runs once after a program's uniforms are
// listed, ahead of the first bind that looks the buffers up.
void announceUniformBlocks(GlesDeviceState& state, const DynamicArray<GlesUniformBlock>& blocks) {
    for (const GlesUniformBlock& block : blocks) {
        state.uniformBuffers.acquire(block.nameId, block.size);
    }
}

// Attaches the buffers a program's blocks need, block i at point i. A program without blocks
// returns early and leaves the earlier bindings in place, since it reads none of them.
void bindProgramUniformBlocks(GlesDeviceState& state, const DynamicArray<GlesUniformBlock>& blocks) {
    if (blocks.empty()) {
        return;
    }
    state.uniformBuffers.resetBindings();
    for (size_t i = 0; i < blocks.size() && i < static_cast<size_t>(kUniformBufferBindingPoints); ++i) {
        state.uniformBuffers.find(blocks[i].nameId, static_cast<int32_t>(i), blocks[i].size);
    }
}

// Sends the block values written so far to GL. It has to follow the last write before a draw,
// which is why bind and bindForDraw end with it.
void flushProgramUniformBlocks(GlesDeviceState& state) {
    if (getGlesCaps().hasUniformBuffers != 0) {
        state.uniformBuffers.flush();
    }
}

// Writes the built-in values a program uses; user uniforms are skipped here. A block member goes
// into its buffer's copy, a matrix straight to GL on every call, and a vector through the value
// cache. The program must be current and the cache must be its own. Null blocks or uniformBuffers
// simply leave block members unwritten.
void applyProgramParameters(const DynamicArray<GlesUniformParameter>& parameters, UniformValueCache& cache,
                            const GlesBuiltinValues& values, const DynamicArray<GlesUniformBlock>* blocks,
                            UniformBufferSet* uniformBuffers) {
    const GlesApi& gl = gles();
    for (const GlesUniformParameter& parameter : parameters) {
        if (parameter.builtinIndex < 0 || parameter.source == GlesUniformSource::Other) {
            continue;
        }
        // Handled ahead of the location test: a block member has location -1 and would be skipped
        // by it.
        if (parameter.block >= 0) {
            if (blocks != nullptr && uniformBuffers != nullptr &&
                static_cast<size_t>(parameter.block) < blocks->size() &&
                parameter.kind != GlesUniformKind::Sampler) {
                const float* source = parameter.source == GlesUniformSource::BuiltinMatrix
                                          ? values.matrices[parameter.builtinIndex].m
                                          : &values.vectors[parameter.builtinIndex].x;
                writeIntoBlock(parameter, (*blocks)[static_cast<size_t>(parameter.block)], *uniformBuffers,
                               source);
            }
            continue;
        }
        if (parameter.location < 0) {
            continue;
        }
        if (parameter.source == GlesUniformSource::BuiltinMatrix) {
            const Matrix4x4& matrix = values.matrices[parameter.builtinIndex];
            if (parameter.kind == GlesUniformKind::Matrix3) {
                // Takes the upper left 3x3 part of a column-major 4x4 matrix: elements 3, 7 and 11
                // (the fourth row) and the last column are left out.
                const float upper[9] = {matrix.m[0], matrix.m[1], matrix.m[2], matrix.m[4], matrix.m[5],
                                        matrix.m[6], matrix.m[8], matrix.m[9], matrix.m[10]};
                gl.glUniformMatrix3fv(parameter.location, 1, 0, upper);
            } else if (parameter.kind == GlesUniformKind::Matrix4) {
                gl.glUniformMatrix4fv(parameter.location, 1, 0, matrix.m);
            }
        } else if (parameter.source == GlesUniformSource::BuiltinVector &&
                   parameter.kind != GlesUniformKind::Sampler && parameter.kind != GlesUniformKind::Matrix3 &&
                   parameter.kind != GlesUniformKind::Matrix4) {
            const Vector4& vector = values.vectors[parameter.builtinIndex];
            // The vector's fields are read as consecutive floats starting at x. Kinds other than
            // Float here are Int and Bool, which take the integer form.
            setUniformVectorCached(cache, parameter.cacheSlot, parameter.kind != GlesUniformKind::Float,
                                   parameter.location, &vector.x, parameter.components);
        }
    }
}

// Collects which built-in matrices a program reads, one bit for each: a program with
// vireo_MatrixMVP (0) and vireo_NormalMatrix (14) gives 0x4001. A uniform with neither location
// nor block is not counted, as it cannot be set.
uint32_t builtinMatrixMaskOf(const DynamicArray<GlesUniformParameter>& parameters) {
    uint32_t mask = 0;
    for (const GlesUniformParameter& parameter : parameters) {
        if (parameter.source == GlesUniformSource::BuiltinMatrix &&
            (parameter.location >= 0 || parameter.block >= 0) && parameter.builtinIndex >= 0 &&
            parameter.builtinIndex < kBuiltinMatrixCount) {
            mask |= 1u << parameter.builtinIndex;
        }
    }
    return mask;
}

// ---- linked fixed-function programs ----

GlesLinkedProgram::GlesLinkedProgram(uint32_t vertex, uint32_t fragment, GlesDeviceState& state)
    : vertexShader(vertex), fragmentShader(fragment) {
    const GlesApi& gl = gles();
    program = gl.glCreateProgram();
    const int32_t limit = getGlesCaps().maxVertexAttributes;
    // Locations are fixed before the link, because later requests would wait for another one.
    // Those at or above the device's limit are left out; GL refuses them with an error.
    for (int32_t location = 0; location < kGlesBuiltinAttributeCount && location < limit; ++location) {
        gl.glBindAttribLocation(program, static_cast<uint32_t>(location), kGlesAttributeNames[location]);
    }
    gl.glAttachShader(program, vertexShader);
    gl.glAttachShader(program, fragmentShader);
    gl.glLinkProgram(program);
    int32_t status = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 0) {
        logGlesInfoLog(program, 2, nullptr);
        gl.glDeleteProgram(program);
        // A failed link leaves an object with program 0 and empty lists; bind then unbinds any
        // program and the destructor has nothing to delete. The shaders are not deleted here or in
        // the destructor: they stay with whoever passed them in.
        program = 0;
        return;
    }
    // Made current before the sampler units are set below, as glUniform1i writes to the current
    // program.
    useGlesProgram(state, program);
    enumerateProgramUniforms(program, parameters, false, &blocks);
    announceUniformBlocks(state, blocks);
    for (int32_t unit = 0; unit < kMaxFixedFunctionTextureUnits; ++unit) {
        char name[32];
        // The unit is part of the sampler's name: vireo_Sampler3 reads unit 3. That is why the
        // enumeration above hands out no units.
        std::snprintf(name, sizeof(name), "vireo_Sampler%d", unit);
        const int32_t location = gl.glGetUniformLocation(program, name);
        if (location >= 0) {
            gl.glUniform1i(location, unit);
        }
    }
    // A new cache matches nothing finite, so the first bind sends the vectors.
    valueCache.allocate(static_cast<int32_t>(parameters.size()) + 1);
    matrixMask = builtinMatrixMaskOf(parameters);
}

GlesLinkedProgram::~GlesLinkedProgram() {
    // At shutdown the GL functions may already be unloaded, and there is then nothing to call.
    if (program != 0 && isGlesApiLoaded()) {
        gles().glDeleteProgram(program);
    }
}

// Prepares the program for drawing. Buffers are attached before values are written and flushed
// after; a failed program skips both but still flushes what other code has written.
void GlesLinkedProgram::bind(GlesDeviceState& state) {
    useGlesProgram(state, program);
    if (program != 0) {
        bindProgramUniformBlocks(state, blocks);
        applyProgramParameters(parameters, valueCache, state.builtins, &blocks, &state.uniformBuffers);
    }
    flushProgramUniformBlocks(state);
}

// ---- program-binary cache ----

void setGlesProgramCacheDataPath(const String& path) {
    // Merely stored; it takes effect at the next setupProgramBinaryCache.
    g_programCacheDataPath = path;
}

// Turns the cache on if the driver can hand out and take back binaries and a folder is there. It
// starts by switching the cache off, so every early return leaves it off with an empty folder
// name. It can be called again, for instance after the data path changes.
bool setupProgramBinaryCache() {
    g_programCacheEnabled = false;
    g_programCacheFolder = String();
    const GlesExtensionTable& table = getActiveGlesExtensionTable();
    if (table.getProgramBinary == nullptr || table.programBinary == nullptr) {
        return false;
    }
    int32_t formats = 0;
    gles().glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS_OES, &formats);
    // A driver may have the entry points and yet offer no format; no binary could be obtained
    // then.
    if (formats <= 0) {
        return false;
    }
    // Without a data folder the cache would land in the working folder: it stays off instead.
    if (g_programCacheDataPath.empty()) {
        logPrintf("OpenGL ES program cache: no data folder, the cache is off\n");
        return false;
    }
    String folder = g_programCacheDataPath;
    // Reading the last character relies on the check for an empty path above. "/data/app" and
    // "/data/app/" both end up as "/data/app/ProgramCache".
    if (folder.back() != '/') {
        folder += "/";
    }
    folder += "ProgramCache";
    if (!makeFolder(folder)) {
        logPrintf("OpenGL ES program cache: cannot make %s, the cache is off\n", folder.c_str());
        return false;
    }
    g_programCacheFolder = folder;
    g_programCacheEnabled = true;
    return true;
}

bool isProgramBinaryCacheEnabled() {
    return g_programCacheEnabled;
}

// Stops reading and writing from the next build on; files already on disk stay there.
void disableProgramBinaryCache() {
    g_programCacheEnabled = false;
    g_programCacheFolder = String();
}

const String& getProgramBinaryCacheFolder() {
    return g_programCacheFolder;
}

// Names a cache file after the hash of both texts, their total length and the variant. The texts
// are hashed as compileAndLink receives them, before it adds the precision statement, so reading
// and writing arrive at the same name.
String getProgramBinaryCachePath(const String& vertexText, const String& fragmentText, int32_t variant) {
    uint64_t hash = 0xCBF29CE484222325ull;
    hash = hashText(hash, vertexText.c_str(), vertexText.size());
    // Separates the two texts: without it, moving a piece from the end of one to the start of the
    // other would give the same hash.
    hash = hashText(hash, "\n--\n", 4);
    hash = hashText(hash, fragmentText.c_str(), fragmentText.size());
    // The longest name is 54 characters: 16 hex digits, up to 20 for the length, up to 11 for the
    // variant, and 7 for the slash, dashes and ending.
    char name[64];
    // The fog variant is part of the name: a variant never shares a file with its base program.
    std::snprintf(name, sizeof(name), "/%016llx-%zu-%d.bin", static_cast<unsigned long long>(hash),
                  vertexText.size() + fragmentText.size(), variant);
    return g_programCacheFolder + name;
}

ProgramBinaryCacheStats& getProgramBinaryCacheStats() {
    return g_programCacheStats;
}

// ---- sources ----

String extractShaderSection(const char* stageWord, const String& text, String* rest) {
    // Returns what lies between "#ifdef" with the stage word and its matching "#endif". On
    // success, rest receives the text before the section and the text after it. If the section is
    // absent or not closed, the result is empty and rest is not written.
    char start[32];
    std::snprintf(start, sizeof(start), "#ifdef %s", stageWord);
    const char* begin = std::strstr(text.c_str(), start);
    if (begin == nullptr) {
        return String();
    }
    const char* body = begin + std::strlen(start);
    // Starts at 1 for the #ifdef already found. A nested #ifdef and #endif take it to 2 and back
    // to 1, and the section's own #endif brings it to 0.
    int32_t depth = 1;
    const char* at = body;
    const char* end = nullptr;
    while (*at != '\0') {
        if (*at == '#') {
            const char* directive = at + 1;
            while (*directive == ' ' || *directive == '\t') {
                ++directive;
            }
            // The two letters cover #if, #ifdef and #ifndef. #else and #elif start differently and
            // leave the depth alone.
            if (std::strncmp(directive, "if", 2) == 0) {
                ++depth;
            } else if (std::strncmp(directive, "endif", 5) == 0) {
                if (--depth == 0) {
                    end = at;
                    break;
                }
            }
        }
        ++at;
    }
    if (end == nullptr) {
        return String();
    }
    if (rest != nullptr) {
        // Skips what remains of the #endif line, such as a comment, but keeps the line break, so
        // the texts on either side do not run together.
        const char* after = end + 1;
        while (*after != '\0' && *after != '\n') {
            ++after;
        }
        *rest = String(text.c_str(), static_cast<size_t>(begin - text.c_str())) + String(after);
    }
    return String(body, static_cast<size_t>(end - body));
}

// Splits a shader before its first line that is not a directive, so that a statement can be
// inserted there. The head stops short of its last line break, which opens the body: "#extension X
// : enable" followed by "varying ..." gives a head without a break and a body that begins with
// one. Without leading directives the head is empty.
void splitLeadingDirectives(const String& text, String& head, String& body) {
    const char* at = text.c_str();
    const char* bodyStart = at;
    while (*at != '\0') {
        while (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n') {
            ++at;
        }
        // A comment counts as ordinary text and ends the head, even if more directives follow it.
        if (*at != '#') {
            break;
        }
        while (*at != '\0' && *at != '\n') {
            ++at;
        }
        // Moves on only past a complete directive line, so blank lines before the first statement
        // stay in the body.
        bodyStart = at;
    }
    head = String(text.c_str(), static_cast<size_t>(bodyStart - text.c_str()));
    body = String(bodyStart);
}

namespace {

// Renames the first "void main" of the text; false when there is none.
bool renameMain(String& text, const char* newName) {
    // Matches one blank between the words; the 9 below is the length of "void main". The
    // parentheses that follow are kept, so "void main()" becomes "void vireo_UserVertexMain()".
    const char* found = std::strstr(text.c_str(), "void main");
    if (found == nullptr) {
        return false;
    }
    const size_t at = static_cast<size_t>(found - text.c_str());
    text = String(text.c_str(), at) + "void " + newName + String(found + 9);
    return true;
}

} // namespace

// Wraps both stages for fog: the user's main functions are renamed and new ones are appended that
// call them and then compute or apply the fog factor. The texts are edited in place, and a false
// result may leave the vertex text already renamed, so callers pass copies.
bool patchSourcesForFog(int32_t fogMode, String& vertexText, String& fragmentText) {
    if (fogMode < 1 || fogMode > 3 || !renameMain(vertexText, "vireo_UserVertexMain") ||
        !renameMain(fragmentText, "vireo_UserFragmentMain")) {
        return false;
    }
    // Indexed by fog mode: 1 is linear, 2 exponential, 3 exponential squared; entry 0 only fills
    // the place. A factor of 1 means no fog and 0 full fog. In mode 1 with z = -0.02 and w = 1.2,
    // a depth of 35 gives -0.7 + 1.2 = 0.5.
    static constexpr const char* kFactor[] = {
        "", "clamp(z * vireo_VariantFogParameters.z + vireo_VariantFogParameters.w, 0.0, 1.0)",
        "clamp(exp2(-z * vireo_VariantFogParameters.x), 0.0, 1.0)",
        "clamp(exp2(-(z * vireo_VariantFogParameters.y) * (z * vireo_VariantFogParameters.y)), 0.0, 1.0)"};
    // The fog depth is gl_Position.w, so it can be read only after the user's main has written the
    // position. The varying must be declared alike in both stages for the link to succeed.
    vertexText += "\nuniform highp vec4 vireo_VariantFogParameters;\nvarying highp float vireo_FogFactor;\n"
                  "void main() {\n    vireo_UserVertexMain();\n    highp float z = gl_Position.w;\n"
                  "    vireo_FogFactor = ";
    vertexText += kFactor[fogMode];
    vertexText += ";\n}\n";
    // Mixes the colour after the user's main has written gl_FragColor; alpha is left as it was.
    fragmentText +=
        "\nuniform lowp vec4 vireo_VariantFogColor;\nvarying highp float vireo_FogFactor;\n"
        "void main() {\n    vireo_UserFragmentMain();\n"
        "    gl_FragColor.rgb = mix(vireo_VariantFogColor.rgb, gl_FragColor.rgb, vireo_FogFactor);\n}\n";
    return true;
}

// ---- user programs ----

GlesGpuProgram::GlesGpuProgram(const String& source, GlesDeviceState& deviceState) : state(deviceState) {
    programType = kGlesProgramKind;
    // Entered in the device's list before anything can fail, so an unusable program is listed too;
    // the destructor takes it out.
    state.programs.push_back(this);
    if (source.empty()) {
        failed = true;
        return;
    }
    String common;
    String afterVertex;
    // The fragment section is looked for in what remains once the vertex section is removed, and
    // what remains after both is common to the two stages. Without a vertex section afterVertex
    // stays empty, no fragment is found either, and rebuild refuses the program.
    const String vertex = extractShaderSection("VERTEX", source, &afterVertex);
    const String fragment = extractShaderSection("FRAGMENT", afterVertex, &common);
    vertexSource = common + vertex;
    // Kept empty when there is no fragment section: common text alone would look like a source to
    // rebuild and getFogVariant.
    fragmentSource = fragment.empty() ? String() : common + fragment;
    rebuild();
}

GlesGpuProgram::~GlesGpuProgram() {
    for (size_t i = 0; i < state.programs.size(); ++i) {
        if (state.programs[i] == this) {
            // The last entry fills the gap, so the order of the list is not kept.
            state.programs[i] = state.programs.back();
            state.programs.popBack();
            break;
        }
    }
    // The device must not be left with a pointer to a destroyed program.
    if (state.userProgram == this) {
        state.userProgram = nullptr;
    }
    if (isGlesApiLoaded()) {
        for (Variant& variant : variants) {
            deleteVariant(variant);
        }
    }
}

// Builds the base variant from the stored sources. It marks the program unusable first and clears
// the mark only at the end, so every failure leaves it set. Fog variants are not built here but at
// the first draw that wants them.
bool GlesGpuProgram::rebuild() {
    unusable = 1;
    if (vertexSource.empty() || fragmentSource.empty() || !compileAndLink(0, vertexSource, fragmentSource)) {
        logPrintf("OpenGL ES program cannot be used: it failed to build\n");
        failed = true;
        return false;
    }
    // Counted after the link, since only uniforms the linker kept take up a unit.
    int32_t samplers = 0;
    for (const GlesUniformParameter& parameter : variants[0].parameters) {
        samplers += parameter.kind == GlesUniformKind::Sampler ? 1 : 0;
    }
    if (samplers > getGlesCaps().maxTextureUnits) {
        logPrintf("OpenGL ES program cannot be used: it samples %d textures, the device has %d units\n",
                  samplers, getGlesCaps().maxTextureUnits);
        failed = true;
        return false;
    }
    unusable = 0;
    failed = false;
    return true;
}

// Deletes the GL objects a variant has and resets it to its empty state, which keeps a name from
// being deleted twice. The reset also clears the failed mark, so a caller who wants that mark must
// set it afterwards.
void GlesGpuProgram::deleteVariant(Variant& variant) {
    const GlesApi& gl = gles();
    if (variant.program != 0) {
        gl.glDeleteProgram(variant.program);
    }
    if (variant.vertexShader != 0) {
        gl.glDeleteShader(variant.vertexShader);
    }
    if (variant.fragmentShader != 0) {
        gl.glDeleteShader(variant.fragmentShader);
    }
    variant = Variant();
}

// Drops the names without deleting anything, for use when they no longer belong to the current
// context: deleting them could hit newer objects with the same numbers. Failed marks go as well,
// so fog variants may be tried again.
void GlesGpuProgram::forgetNames() {
    for (Variant& variant : variants) {
        variant = Variant();
    }
}

// Reads all that drawing needs from a freshly linked or loaded program. It makes the program
// current first, because the enumeration may write sampler units, and it clears the parameters
// because the enumeration appends.
void GlesGpuProgram::finishVariant(Variant& variant, bool bindSamplers) {
    useGlesProgram(state, variant.program);
    variant.parameters.clear();
    enumerateProgramUniforms(variant.program, variant.parameters, bindSamplers, &variant.blocks);
    announceUniformBlocks(state, variant.blocks);
    const GlesApi& gl = gles();
    // The base variant does not have these two added uniforms and normally gets -1, which the
    // cached setter ignores.
    variant.fogColorLocation = gl.glGetUniformLocation(variant.program, kFogColorUniform);
    variant.fogParametersLocation = gl.glGetUniformLocation(variant.program, kFogParametersUniform);
    // Beyond one slot for each parameter there must be at least two more: bindForDraw keeps the
    // fog colour and the fog parameters right behind the last parameter.
    variant.valueCache.allocate(static_cast<int32_t>(variant.parameters.size()) + 3);
    variant.matrixMask = builtinMatrixMaskOf(variant.parameters);
}

// Reads a cache file whole and returns whether there was one to read. The content is not judged
// here: an empty or short file also returns true and is turned down in loadCachedBinary.
bool GlesGpuProgram::readCachedBinary(const String& path, DynamicArray<uint8_t>& bytes) {
    // The cache is outside bytes: a named pipe or a device in an entry's place would block the reader or
    // never end, and a huge file is no program of any driver.
    RegularFile file;
    String problem;
    const RegularFileStatus opened =
        openRegularFile(path.c_str(), kProgramBinaryCacheMaxBytes, file, problem);
    if (opened != RegularFileStatus::kOpened) {
        // A missing file is the normal case for a program built for the first time and is neither
        // logged nor counted as rejected.
        if (opened != RegularFileStatus::kMissing) {
            logPrintf("OpenGL ES program cache: %s %s; compiling again\n", path.c_str(), problem.c_str());
            ++g_programCacheStats.rejected;
        }
        return false;
    }
    bytes.resizeUninitialized(static_cast<size_t>(file.size), true);
    size_t got = 0;
    // A read may return fewer bytes than asked for, so it goes on until the buffer is full. An
    // interrupted call is repeated; the end of the file or an error stops the loop.
    while (got < bytes.size()) {
        const ssize_t n = ::read(file.descriptor, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    ::close(file.descriptor);
    // Cuts the array to what was really read, so no uninitialized bytes reach the driver.
    bytes.resizeUninitialized(got, true);
    return true;
}

// Gives the driver a binary in place of a link. The file holds the format as four bytes in the
// machine's own byte order, then the binary itself, as writeToCache lays it out. False tells the
// caller to link the compiled shaders.
bool GlesGpuProgram::loadCachedBinary(Variant& variant, const String& path,
                                      const DynamicArray<uint8_t>& bytes) {
    const GlesApi& gl = gles();
    int32_t status = 0;
    // A file of four bytes or fewer has no binary behind the format; status stays 0 and it is
    // rejected without a GL call.
    if (bytes.size() > sizeof(uint32_t)) {
        uint32_t format = 0;
        std::memcpy(&format, bytes.data(), sizeof(format));
        getActiveGlesExtensionTable().programBinary(variant.program, format, bytes.data() + sizeof(format),
                                                    static_cast<int32_t>(bytes.size() - sizeof(format)));
        // A binary the driver refuses raises an error; it must not reach the next call's check.
        while (gl.glGetError() != GL_NO_ERROR) {
        }
        // The link status is the verdict: programBinary itself returns nothing.
        gl.glGetProgramiv(variant.program, GL_LINK_STATUS, &status);
    }
    if (status != 0) {
        ++g_programCacheStats.loaded;
        return true;
    }
    // The refused binary leaves the program unlinked, with its attribute bindings: it is linked from the
    // compiled shaders instead.
    logPrintf("OpenGL ES program cache: %s is damaged or of another driver; compiling again\n", path.c_str());
    ++g_programCacheStats.rejected;
    return false;
}

// Stores the binary of a linked program under the given path. Failure has no effect on the
// program, which is in use already; a driver that offers no binary makes this return without a
// message.
void GlesGpuProgram::writeToCache(const Variant& variant, const String& path) {
    const GlesApi& gl = gles();
    int32_t length = 0;
    gl.glGetProgramiv(variant.program, GL_PROGRAM_BINARY_LENGTH_OES, &length);
    if (length <= 0) {
        return;
    }
    DynamicArray<uint8_t> bytes;
    // Room for the format in front of the binary.
    bytes.resizeUninitialized(static_cast<size_t>(length) + sizeof(uint32_t));
    uint32_t format = 0;
    int32_t written = 0;
    getActiveGlesExtensionTable().getProgramBinary(variant.program, length, &written, &format,
                                                   bytes.data() + sizeof(uint32_t));
    if (written <= 0) {
        return;
    }
    std::memcpy(bytes.data(), &format, sizeof(format));
    // Written whole to a temporary file, then renamed: a reader never sees half a file. A failed write (a
    // full disk, a folder that cannot be written) only costs the cache entry.
    const String temporary = path + ".tmp";
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = descriptor >= 0;
    // Counts the bytes the driver reported as written, which may be fewer than the length it
    // announced.
    const size_t total = static_cast<size_t>(written) + sizeof(uint32_t);
    size_t done = 0;
    while (ok && done < total) {
        const ssize_t n = ::write(descriptor, bytes.data() + done, total - done);
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (descriptor >= 0) {
        // Closing can report a write error that came late, so it counts towards success. It runs
        // even when ok is already false, or the descriptor would leak.
        ok = ::close(descriptor) == 0 && ok;
    }
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        // Saved first, since unlink may overwrite errno before it is logged.
        const int error = errno;
        ::unlink(temporary.c_str());
        logPrintf("OpenGL ES program cache: cannot write %s (%s)\n", path.c_str(), std::strerror(error));
        ++g_programCacheStats.writeFailures;
    }
}

// Builds one variant: index 0 is the base program, others are fog modes. Attribute locations are
// bound first, then both shaders are compiled, and the program is filled from a cached binary or
// by a link. From the creation of the objects on, a failure deletes the variant's GL objects, so
// it is left empty.
bool GlesGpuProgram::compileAndLink(int32_t index, const String& vertexText, const String& fragmentText) {
    Variant& variant = variants[index];
    const GlesApi& gl = gles();
    const bool cached = isProgramBinaryCacheEnabled();
    const String path = cached ? getProgramBinaryCachePath(vertexText, fragmentText, index) : String();
    // A cached binary still has its shaders compiled (for their attribute bindings) before it is loaded in
    // place of the link.
    DynamicArray<uint8_t> binary;
    const bool haveBinary = cached && readCachedBinary(path, binary);
    // Decided from the text, before any GL object exists, so this return has nothing to delete.
    if (getGlesCaps().maxVertexTextureUnits == 0 &&
        (std::strstr(vertexText.c_str(), "texture2D") != nullptr ||
         std::strstr(vertexText.c_str(), "textureCube") != nullptr)) {
        VIREO_REPORT_ERROR(
            "The vertex program samples textures, which this device cannot do in vertex programs");
        return false;
    }
    variant.program = gl.glCreateProgram();
    variant.vertexShader = gl.glCreateShader(GL_VERTEX_SHADER);
    if (index == 0) {
        // Reset because rebuild can run more than once, and bindings of an earlier build must not
        // remain.
        inputBindings = VertexInputBindings();
        bindBuiltinAttributeLocations(vertexText.c_str(), inputBindings, variant.program);
    } else {
        // A fog variant reads its attributes where the base variant does: one vertex layout serves both.
        copyAttributeLocations(variants[0].program, variant.program);
    }
    if (!compileGlesShader(variant.vertexShader, 0, vertexText.c_str())) {
        deleteVariant(variant);
        return false;
    }
    String head;
    String body;
    // The default precision has to come after leading directives, since GLSL wants #extension
    // ahead of other statements, and before the body, whose floats need it.
    splitLeadingDirectives(fragmentText, head, body);
    const String precision =
        getGlesCaps().highPrecisionFragments != 0 ? "precision highp float;\n" : "precision mediump float;\n";
    // The head ends where its last directive's line ends, before the line break: the statement goes on a
    // line of its own (joined to a directive it would be part of it).
    String fragment = head + (head.empty() ? "" : "\n") + precision + body;
    variant.fragmentShader = gl.glCreateShader(GL_FRAGMENT_SHADER);
    bool compiled = compileGlesShader(variant.fragmentShader, 1, fragment.c_str());
    // The rename stands last in the condition: it edits the fragment text and reports true only if
    // there is something new to compile.
    if (!compiled && getGlesCaps().renameCubeLodFunctions != 0 && renameCubeLodFunctions(fragment)) {
        compiled = compileGlesShader(variant.fragmentShader, 1, fragment.c_str());
    }
    if (!compiled) {
        deleteVariant(variant);
        return false;
    }
    // Either way of getting the program ends in finishVariant. Only the base variant numbers its
    // samplers there; getFogVariant copies the units to the others, so one set of bound textures
    // serves them all.
    if (haveBinary && loadCachedBinary(variant, path, binary)) {
        finishVariant(variant, index == 0);
        return true;
    }
    ++g_programCacheStats.compiled;
    // The shaders are attached on this path only; a loaded binary needs none.
    gl.glAttachShader(variant.program, variant.vertexShader);
    gl.glAttachShader(variant.program, variant.fragmentShader);
    gl.glLinkProgram(variant.program);
    int32_t status = 0;
    gl.glGetProgramiv(variant.program, GL_LINK_STATUS, &status);
    if (status == 0) {
        logGlesInfoLog(variant.program, 2, nullptr);
        deleteVariant(variant);
        return false;
    }
    finishVariant(variant, index == 0);
    if (cached) {
        writeToCache(variant, path);
    }
    return true;
}

// Returns the index of the variant to draw with, building it on first use. Mode 0, a mode out of
// range or a variant that cannot be built gives 0, so the draw goes on with the base program and
// without this fog.
int32_t GlesGpuProgram::getFogVariant(int32_t fogMode) {
    if (fogMode <= 0 || fogMode >= kGlesFogVariantCount || fragmentSource.empty() ||
        variants[fogMode].failed != 0) {
        return 0;
    }
    if (variants[fogMode].program != 0) {
        return fogMode;
    }
    // Copies, because patching edits the texts while the stored sources must stay as they are for
    // the other modes.
    String vertexText = vertexSource;
    String fragmentText = fragmentSource;
    if (!patchSourcesForFog(fogMode, vertexText, fragmentText) ||
        !compileAndLink(fogMode, vertexText, fragmentText)) {
        deleteVariant(variants[fogMode]);
        // Set after deleteVariant, which would clear it. The mark keeps a variant that fails from
        // being compiled again on every draw.
        variants[fogMode].failed = 1;
        return 0;
    }
    mapParametersFromBase(variants[fogMode]);
    // The variant's samplers take the units of the base variant.
    const GlesApi& gl = gles();
    for (const GlesUniformParameter& parameter : variants[0].parameters) {
        if (parameter.kind == GlesUniformKind::Sampler && parameter.textureUnit >= 0) {
            const int32_t location =
                gl.glGetUniformLocation(variants[fogMode].program, parameter.name.c_str());
            if (location >= 0) {
                // Goes to the variant's program, which finishVariant has just made current.
                gl.glUniform1i(location, parameter.textureUnit);
            }
        }
    }
    return fogMode;
}

// Records where each base parameter went in a fog variant, whose linker may list uniforms in
// another order or drop some. Entry i belongs to base parameter i: with base "a", "b" and variant
// "b", "a" the result is 1, 0. A parameter the variant lacks gets -1, so positions still line up.
void GlesGpuProgram::mapParametersFromBase(Variant& variant) {
    const DynamicArray<GlesUniformParameter>& base = variants[0].parameters;
    variant.fromBase.clear();
    for (const GlesUniformParameter& parameter : base) {
        int32_t found = -1;
        for (size_t i = 0; i < variant.parameters.size(); ++i) {
            if (variant.parameters[i].name == parameter.name) {
                found = static_cast<int32_t>(i);
                break;
            }
        }
        variant.fromBase.push_back(found);
    }
}

namespace {

// Size of one value in the stream: a single row in a single element takes a vector slot, anything
// else a matrix slot. A one-row value with arraySize 3 therefore takes a matrix slot too. The
// sender must use the same rule or all later offsets shift.
int32_t streamValueBytes(const ValueParameter& value) {
    return value.rowCount != 1 || value.arraySize > 1 ? kMatrixValueBytes : kVectorValueBytes;
}

} // namespace

// Takes a copy of a draw's values and notes where each one lies. The block holds the global
// values, then the values of the constant buffers, then the textures, without gaps. Indices refer
// to the base variant's parameters, so the program must have been built before.
bool GlesGpuProgram::setValueStream(const GpuProgramParameters& table, const uint8_t* values, size_t size) {
    // Checked whole before anything changes: a refused block leaves the values kept before.
    const size_t parameterCount = variants[0].parameters.size();
    size_t bytes = 0;
    bool valid = true;
    for (const ValueParameter& value : table.globalValues) {
        valid = valid && value.index >= 0 && static_cast<size_t>(value.index) < parameterCount;
        bytes += static_cast<size_t>(streamValueBytes(value));
    }
    for (const ConstantBufferLayout& layout : table.constantBuffers) {
        for (const ValueParameter& value : layout.values) {
            bytes += static_cast<size_t>(streamValueBytes(value));
        }
    }
    bytes += table.textureParameters.size() * static_cast<size_t>(kTextureValueBytes);
    // A block larger than needed is accepted and its tail ignored; a null pointer is accepted only
    // when no bytes are needed.
    if (!valid || bytes > size || (bytes > 0 && values == nullptr)) {
        VIREO_REPORT_ERROR(
            "A program's value block does not fit its parameter table; the values are ignored");
        return false;
    }
    // The arrays keep their memory from draw to draw.
    streamValues.clear();
    streamTextures.clear();
    int32_t offset = 0;
    for (const ValueParameter& value : table.globalValues) {
        streamValues.push_back(StreamValue{value.index, offset});
        offset += streamValueBytes(value);
    }
    // Values of constant buffers travel in the device's uniform buffers, not as uniforms.
    for (const ConstantBufferLayout& layout : table.constantBuffers) {
        for (const ValueParameter& value : layout.values) {
            // Only the offset moves on: without this the textures behind would be read from the
            // wrong place.
            offset += streamValueBytes(value);
        }
    }
    for (const TextureParameter& texture : table.textureParameters) {
        streamTextures.push_back(StreamTexture{texture.index, offset});
        offset += kTextureValueBytes;
    }
    // The copy lets bindForDraw use the values later, when the caller's block may be gone.
    valueStream.resizeUninitialized(bytes);
    if (bytes > 0) {
        std::memcpy(valueStream.data(), values, bytes);
    }
    return true;
}

// Sends the kept user values to a variant, whose program must be current. Stream indices are those
// of the base variant; for a fog variant they go through fromBase. The variant is const here, so
// its value cache comes in as a separate argument.
void GlesGpuProgram::applyValueStream(const Variant& variant, UniformValueCache& cache) const {
    const GlesApi& gl = gles();
    const bool isBase = &variant == &variants[0];
    for (const StreamValue& value : streamValues) {
        int32_t index = value.parameter;
        if (!isBase) {
            index = static_cast<size_t>(index) < variant.fromBase.size()
                        ? variant.fromBase[static_cast<size_t>(index)]
                        : -1;
        }
        // Covers both a parameter the variant lacks and an index from a stream kept since before a
        // rebuild with fewer parameters.
        if (index < 0 || static_cast<size_t>(index) >= variant.parameters.size()) {
            continue;
        }
        const GlesUniformParameter& parameter = variant.parameters[static_cast<size_t>(index)];
        // Built-in uniforms were set by applyProgramParameters just before and must not be
        // overwritten; block members have location -1 and are not set here either.
        if (parameter.location < 0 || parameter.source != GlesUniformSource::Other) {
            continue;
        }
        const uint8_t* at = valueStream.data() + value.offset;
        float floats[16];
        switch (parameter.kind) {
        case GlesUniformKind::Matrix3:
        case GlesUniformKind::Matrix4: {
            // A matrix slot: the count of floats the sheet held, then 16 floats.
            std::memcpy(floats, at + sizeof(uint32_t), sizeof(floats));
            if (parameter.kind == GlesUniformKind::Matrix3) {
                const float upper[9] = {floats[0], floats[1], floats[2], floats[4], floats[5],
                                        floats[6], floats[8], floats[9], floats[10]};
                gl.glUniformMatrix3fv(parameter.location, 1, 0, upper);
            } else {
                gl.glUniformMatrix4fv(parameter.location, 1, 0, floats);
            }
            break;
        }
        case GlesUniformKind::Sampler:
            // The sampler's unit was written when the variant was built; the stream changes no
            // units.
            break;
        default:
            // Copied out because the slot lies at a byte offset in a byte array. Four floats are
            // read whatever the uniform's size, and the setter uses the first components.
            std::memcpy(floats, at, sizeof(float) * 4);
            setUniformVectorCached(cache, parameter.cacheSlot, parameter.kind != GlesUniformKind::Float,
                                   parameter.location, floats, parameter.components);
            break;
        }
    }
}

// Finds a parameter by exact name in one variant, null when there is none. The pointer goes into
// the variant's own array and is no longer valid once the variant is rebuilt or deleted.
const GlesUniformParameter* GlesGpuProgram::findParameter(int32_t variant, const char* name) const {
    if (name == nullptr || variant < 0 || variant >= kGlesFogVariantCount) {
        return nullptr;
    }
    for (const GlesUniformParameter& parameter : variants[variant].parameters) {
        if (std::strcmp(parameter.name.c_str(), name) == 0) {
            return &parameter;
        }
    }
    return nullptr;
}

// Sets one uniform at once in the current program, which must be that of the given variant:
// nothing here binds it. Matrix3 expects a column-major 4x4 layout and reads up to element 10,
// Matrix4 reads 16 floats, vectors their component count. Vectors share the cache slot with the
// value stream, so whichever is set last wins and a change is noticed by both.
void GlesGpuProgram::setParameterValue(int32_t variant, const GlesUniformParameter& parameter,
                                       const float* values) {
    if (parameter.location < 0 || variant < 0 || variant >= kGlesFogVariantCount) {
        return;
    }
    const GlesApi& gl = gles();
    switch (parameter.kind) {
    case GlesUniformKind::Matrix3: {
        const float upper[9] = {values[0], values[1], values[2], values[4], values[5],
                                values[6], values[8], values[9], values[10]};
        gl.glUniformMatrix3fv(parameter.location, 1, 0, upper);
        break;
    }
    case GlesUniformKind::Matrix4:
        gl.glUniformMatrix4fv(parameter.location, 1, 0, values);
        break;
    case GlesUniformKind::Sampler:
        break;
    default:
        setUniformVectorCached(variants[variant].valueCache, parameter.cacheSlot,
                               parameter.kind != GlesUniformKind::Float, parameter.location, values,
                               parameter.components);
        break;
    }
}

// Prepares a draw with the wanted fog mode. The variant is chosen first, since building one
// changes the current program, and useGlesProgram then makes the chosen one current.
void GlesGpuProgram::bindForDraw(GlesDeviceState& deviceState, int32_t fogMode) {
    const int32_t index = getFogVariant(fogMode);
    Variant& variant = variants[index];
    useGlesProgram(deviceState, variant.program);
    bindProgramUniformBlocks(deviceState, variant.blocks);
    applyProgramParameters(variant.parameters, variant.valueCache, deviceState.builtins, &variant.blocks,
                           &deviceState.uniformBuffers);
    applyValueStream(variant, variant.valueCache);
    if (index != 0) {
        // First slot behind the parameters: with 6 parameters the fog colour uses slot 6 and the
        // fog parameters slot 7, inside the 9 that finishVariant allocated.
        const int32_t base = static_cast<int32_t>(variant.parameters.size());
        setUniformVectorCached(variant.valueCache, base, false, variant.fogColorLocation,
                               &deviceState.builtins.vectors[kBuiltinFogColor].x, 4);
        setUniformVectorCached(variant.valueCache, base + 1, false, variant.fogParametersLocation,
                               &deviceState.builtins.vectors[kBuiltinFogParameters].x, 4);
    }
    flushProgramUniformBlocks(deviceState);
}

} // namespace vireo
