// The drawing half's programs: translated stage programs compiled into shader objects, linked in pairs on
// first use and kept, and fed for each draw: vertex elements bound to the program's inputs by usage and
// index, the stages' constant registers uploaded to their uniform arrays, samplers bound to their units,
// the position fix-up that keeps the fixed-function draws' mapping, and the fog uniforms from the states.
#include "core/memory/MemoryLabel.h"
#include "core/memory/MemoryManager.h"
#include "host/d3d9/D3D9GlDevice.h"
#include "host/d3d9/D3D9GlFunctions.h"
#include "host/d3d9/D3D9HostInternal.h"

#include <cstdio>
#include <cstring>

namespace vireo::host {

// What a uniform last received, for one generation of the bound-state cache (a program keeps its uniforms,
// but a cache that forgets everything forgets these too).
struct ProgUniformRecord {
    // Raw 32-bit words, so float and integer uniforms share one record type and are compared bit
    // for bit: 0.0 and -0.0 count as different, and a NaN equals the same NaN.
    DynamicArray<uint32_t> values{kMemLabelHostD3D9};
    // Must equal the bound-state cache's current generation for the values to count; after the
    // cache moves on, the next send goes out whole.
    uint32_t generation = 0;
    // False until the first send, so that the starting generation of 0 cannot be taken for a real
    // match.
    bool known = false;
    // For the float registers: the stage's write count the values were taken at.
    uint64_t version = 0;
};

namespace {

// These values are fixed by the OpenGL interface and go to the driver as they are.
constexpr uint32_t kProgGlFragmentShader = 0x8B30;
constexpr uint32_t kProgGlVertexShader = 0x8B31;
constexpr uint32_t kProgGlCompileStatus = 0x8B81;
constexpr uint32_t kProgGlLinkStatus = 0x8B82;
constexpr uint32_t kProgGlArrayBuffer = 0x8892;
constexpr uint32_t kProgGlFloat = 0x1406;
constexpr uint32_t kProgGlHalfFloat = 0x140B;
constexpr uint32_t kProgGlUnsignedByte = 0x1401;
// Signed, unlike its neighbours, because it is passed where glVertexAttribPointer expects the
// component count.
constexpr int32_t kProgGlBgra = 0x80E1;
constexpr uint32_t kProgGlTexture0 = 0x84C0;
constexpr uint32_t kProgGlTexture2D = 0x0DE1;
constexpr uint32_t kProgGlTexture3D = 0x806F;
constexpr uint32_t kProgGlTextureCubeMap = 0x8513;

// Vertex samplers sit on the units after the pixel samplers'.
constexpr uint32_t kProgVertexSamplerUnit = kD3D9GlPixelSamplers;
// The generic attribute locations: a program's input v<n> is location n.
constexpr uint32_t kProgAttributeLocations = 16;

// The layer's own vertex program, for a pixel program drawn without one: the fixed-function vertex
// processing of the draws without programs, on the compatibility profile's state that those draws set (the
// matrices behind the clip correction, the lights, the material, the light model and the texture
// matrices), computed as that profile's fixed function computes it. What the profile's state does not hold
// comes in d3d_ffFlags (x: lighting on, y: the enabled lights' bits, z: 1 normalise, 2 local viewer, 4
// separate specular, w: the material colours the vertex colour stands for: 1 ambient, 2 diffuse, 3 both, 4
// emissive, 5 specular) and d3d_ffTexGen (per stage: 1 camera-space normal, 2 camera-space position, 3
// reflection vector, 4 sphere map). Fog is the pixel program's, on the fragment's depth; before the fixed
// function's texture stages (which read the conventional outputs) the fog coordinate is the camera
// distance, or with d3d_fogFromDepth the depth.
const char* const kProgStandInVertexSource =
    "#version 130\n"
    "uniform ivec4 d3d_ffFlags;\n"
    "uniform bool d3d_fogFromDepth;\n"
    "uniform int d3d_ffTexGen[8];\n"
    "in vec4 d3d_v0;\nin vec4 d3d_v1;\nin vec4 d3d_v2;\nin vec4 d3d_v3;\n"
    "in vec4 d3d_v4;\nin vec4 d3d_v5;\nin vec4 d3d_v6;\nin vec4 d3d_v7;\n"
    "in vec4 d3d_v8;\nin vec4 d3d_v9;\nin vec4 d3d_v10;\nin vec4 d3d_v11;\n"
    "out vec4 d3d_COLOR0;\nout vec4 d3d_COLOR1;\nout float d3d_FOG;\n"
    "out vec4 d3d_TEXCOORD0;\nout vec4 d3d_TEXCOORD1;\nout vec4 d3d_TEXCOORD2;\nout vec4 d3d_TEXCOORD3;\n"
    "out vec4 d3d_TEXCOORD4;\nout vec4 d3d_TEXCOORD5;\nout vec4 d3d_TEXCOORD6;\nout vec4 d3d_TEXCOORD7;\n"
    "out vec4 d3d_TEXCOORD8;\nout vec4 d3d_TEXCOORD9;\n"
    "vec4 d3d_eye;\nvec3 d3d_normal;\n"
    "vec4 d3d_coordinates(int stage, vec4 given) {\n"
    "    int mode = d3d_ffTexGen[stage];\n"
    "    vec4 c = given;\n"
    "    vec3 u = normalize(d3d_eye.xyz);\n"
    "    vec3 r = u - 2.0 * d3d_normal * dot(d3d_normal, u);\n"
    "    if (mode == 1) {\n        c.xyz = d3d_normal;\n"
    "    } else if (mode == 2) {\n        c.xyz = d3d_eye.xyz;\n"
    "    } else if (mode == 3) {\n        c.xyz = r;\n"
    "    } else if (mode == 4) {\n"
    "        float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));\n"
    "        c.xy = r.xy / m + 0.5;\n"
    "    }\n"
    "    return gl_TextureMatrix[stage] * c;\n"
    "}\n"
    "void d3d_light(vec4 diffuseColour, out vec4 primary, out vec4 secondary) {\n"
    "    int colourMaterial = d3d_ffFlags.w;\n"
    "    vec4 emission = colourMaterial == 4 ? diffuseColour : gl_FrontMaterial.emission;\n"
    "    vec4 ambient = (colourMaterial & 1) != 0 && colourMaterial < 4 ? diffuseColour\n"
    "                                                                   : gl_FrontMaterial.ambient;\n"
    "    vec4 diffuse = (colourMaterial & 2) != 0 && colourMaterial < 4 ? diffuseColour\n"
    "                                                                   : gl_FrontMaterial.diffuse;\n"
    "    vec4 specular = colourMaterial == 5 ? diffuseColour : gl_FrontMaterial.specular;\n"
    "    float shininess = gl_FrontMaterial.shininess;\n"
    "    bool localViewer = (d3d_ffFlags.z & 2) != 0;\n"
    "    vec3 colour = emission.rgb + ambient.rgb * gl_LightModel.ambient.rgb;\n"
    "    vec3 highlight = vec3(0.0);\n"
    "    vec3 position = d3d_eye.xyz / d3d_eye.w;\n"
    "    for (int i = 0; i < 8; ++i) {\n"
    "        if (((d3d_ffFlags.y >> i) & 1) == 0) {\n            continue;\n        }\n"
    "        vec4 lightPosition = gl_LightSource[i].position;\n"
    "        vec3 toLight;\n"
    "        float attenuation = 1.0;\n"
    "        if (lightPosition.w == 0.0) {\n"
    "            toLight = normalize(lightPosition.xyz);\n"
    "        } else {\n"
    "            toLight = lightPosition.xyz / lightPosition.w - position;\n"
    "            float d = length(toLight);\n"
    "            toLight = toLight / d;\n"
    "            attenuation = 1.0 / (gl_LightSource[i].constantAttenuation +\n"
    "                                 gl_LightSource[i].linearAttenuation * d +\n"
    "                                 gl_LightSource[i].quadraticAttenuation * d * d);\n"
    "        }\n"
    "        if (gl_LightSource[i].spotCutoff != 180.0) {\n"
    "            float spot = dot(-toLight, normalize(gl_LightSource[i].spotDirection));\n"
    "            attenuation *= spot < gl_LightSource[i].spotCosCutoff\n"
    "                               ? 0.0\n"
    "                               : pow(max(spot, 0.0), gl_LightSource[i].spotExponent);\n"
    "        }\n"
    "        float lambert = dot(d3d_normal, toLight);\n"
    "        vec3 halfway = normalize(toLight + (localViewer ? normalize(-position) : vec3(0.0, 0.0, "
    "1.0)));\n"
    "        float facing = max(dot(d3d_normal, halfway), 0.0);\n"
    "        float power = shininess > 0.0 ? pow(facing, shininess) : 1.0;\n"
    "        colour += attenuation * (ambient.rgb * gl_LightSource[i].ambient.rgb +\n"
    "                                 max(lambert, 0.0) * diffuse.rgb * gl_LightSource[i].diffuse.rgb);\n"
    "        if (lambert > 0.0) {\n"
    "            highlight += attenuation * power * specular.rgb * gl_LightSource[i].specular.rgb;\n"
    "        }\n"
    "    }\n"
    "    if ((d3d_ffFlags.z & 4) != 0) {\n"
    "        primary = vec4(colour, diffuse.a);\n        secondary = vec4(highlight, 0.0);\n"
    "    } else {\n"
    "        primary = vec4(colour + highlight, diffuse.a);\n        secondary = vec4(0.0);\n"
    "    }\n"
    "}\n"
    "void main() {\n"
    "    d3d_eye = gl_ModelViewMatrix * d3d_v0;\n"
    "    d3d_normal = gl_NormalMatrix * d3d_v1.xyz;\n"
    "    if ((d3d_ffFlags.z & 1) != 0) {\n        d3d_normal = normalize(d3d_normal);\n    }\n"
    "    vec4 primary = d3d_v2;\n    vec4 secondary = vec4(0.0);\n"
    "    if (d3d_ffFlags.x != 0) {\n        d3d_light(d3d_v2, primary, secondary);\n    }\n"
    "    d3d_COLOR0 = clamp(primary, 0.0, 1.0);\n    d3d_COLOR1 = clamp(secondary, 0.0, 1.0);\n"
    "    d3d_FOG = 1.0;\n"
    "    d3d_TEXCOORD0 = d3d_coordinates(0, d3d_v4);\n    d3d_TEXCOORD1 = d3d_coordinates(1, d3d_v5);\n"
    "    d3d_TEXCOORD2 = d3d_coordinates(2, d3d_v6);\n    d3d_TEXCOORD3 = d3d_coordinates(3, d3d_v7);\n"
    "    d3d_TEXCOORD4 = d3d_coordinates(4, d3d_v8);\n    d3d_TEXCOORD5 = d3d_coordinates(5, d3d_v9);\n"
    "    d3d_TEXCOORD6 = d3d_coordinates(6, d3d_v10);\n    d3d_TEXCOORD7 = d3d_coordinates(7, d3d_v11);\n"
    "    d3d_TEXCOORD8 = vec4(0.0);\n    d3d_TEXCOORD9 = vec4(0.0);\n"
    "    gl_Position = gl_ModelViewProjectionMatrix * d3d_v0;\n"
    "    gl_FogFragCoord = d3d_fogFromDepth ? 0.5 + 0.5 * gl_Position.z / gl_Position.w : abs(d3d_eye.z);\n"
    "    gl_FrontColor = d3d_COLOR0;\n    gl_FrontSecondaryColor = d3d_COLOR1;\n"
    "    gl_TexCoord[0] = d3d_TEXCOORD0;\n    gl_TexCoord[1] = d3d_TEXCOORD1;\n"
    "    gl_TexCoord[2] = d3d_TEXCOORD2;\n    gl_TexCoord[3] = d3d_TEXCOORD3;\n"
    "    gl_TexCoord[4] = d3d_TEXCOORD4;\n    gl_TexCoord[5] = d3d_TEXCOORD5;\n"
    "    gl_TexCoord[6] = d3d_TEXCOORD6;\n    gl_TexCoord[7] = d3d_TEXCOORD7;\n"
    "}\n";

// The components, type and normalisation of a declaration type as a generic attribute; false for a type
// that has none.
bool progAttributeFormat(uint8_t type, int32_t* size, uint32_t* glType, bool* normalized) {
    *normalized = false;
    // The float cases rely on the four declaration types being consecutive: D3DDECLTYPE_FLOAT3
    // lies two past D3DDECLTYPE_FLOAT1, which gives 2 + 1 = 3 components.
    switch (type) {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_FLOAT3:
    case D3DDECLTYPE_FLOAT4:
        *size = static_cast<int32_t>(type - D3DDECLTYPE_FLOAT1) + 1;
        *glType = kProgGlFloat;
        return true;
    case D3DDECLTYPE_FLOAT16_2:
    case D3DDECLTYPE_FLOAT16_4:
        *size = type == D3DDECLTYPE_FLOAT16_2 ? 2 : 4;
        *glType = kProgGlHalfFloat;
        return true;
    // OpenGL accepts the BGRA order only with unsigned bytes and normalisation on, so the three
    // settings belong together. A byte of 255 reaches the program as 1.0.
    case D3DDECLTYPE_D3DCOLOR:
        // Blue, green, red and alpha bytes, read in that order as the colour's red .. alpha.
        *size = kProgGlBgra;
        *glType = kProgGlUnsignedByte;
        *normalized = true;
        return true;
    // Not normalised: a byte of 3 arrives in the program as 3.0, which is what a program using the
    // bytes as indices needs.
    case D3DDECLTYPE_UBYTE4:
        *size = 4;
        *glType = kProgGlUnsignedByte;
        return true;
    default:
        // The size and type outputs are left unwritten here, so a caller may use them only after a
        // true result. bindProgramInputs then feeds the input a constant.
        return false;
    }
}

// Everything that is neither a cube nor a volume texture counts as two-dimensional.
// bindProgramSamplers compares this result with progSamplerTarget's, so both must use the same
// three targets.
uint32_t progTextureTarget(D3DRESOURCETYPE type) {
    return type == D3DRTYPE_CUBETEXTURE     ? kProgGlTextureCubeMap
           : type == D3DRTYPE_VOLUMETEXTURE ? kProgGlTexture3D
                                            : kProgGlTexture2D;
}

// The target the program's sampler was declared for, as opposed to the one the bound texture has.
// Only 3 and 4 are told apart; other values mean two-dimensional.
uint32_t progSamplerTarget(uint32_t textureType) {
    return textureType == 3 ? kProgGlTextureCubeMap : textureType == 4 ? kProgGlTexture3D : kProgGlTexture2D;
}

// One eight-bit channel as 0.0 to 1.0. For the colour 0xFF804020 a shift of 16 picks 0x80, and 128
// / 255 is about 0.502.
float progByte(uint32_t colour, uint32_t shift) {
    return static_cast<float>((colour >> shift) & 0xFFu) / 255.0f;
}

// Direct3D keeps float render states as their bit pattern in a 32-bit word, so the bits are
// copied, not converted: 0x3F800000 becomes 1.0, where a numeric cast would give 1065353216.0.
float progFloatState(const uint32_t* states, D3DRENDERSTATETYPE state) {
    float value = 0.0f;
    std::memcpy(&value, &states[state], sizeof(value));
    return value;
}

// The translator's fog mode for the recorded fog states: 0 none, 1 the vertex program's fog factor, 2
// linear, 3 exponential, 4 exponential squared (the last three on the fragment's depth). Without a vertex
// program of the caller's, vertex fog is computed per fragment in the vertex fog mode.
float progFogMode(const uint32_t* states, bool callerVertexProgram) {
    // The enable state wins over both mode states, which may still hold a mode from earlier draws.
    if (states[D3DRS_FOGENABLE] == 0) {
        return 0.0f;
    }
    // The table mode is looked at first, so it also applies when the caller has a vertex program.
    // With table fog off, vertex fog linear and no caller's vertex program, the mode falls through
    // to D3DFOG_LINEAR and the result is 2.
    uint32_t mode = states[D3DRS_FOGTABLEMODE];
    if (mode == D3DFOG_NONE) {
        if (callerVertexProgram) {
            return 1.0f;
        }
        mode = states[D3DRS_FOGVERTEXMODE];
    }
    switch (mode) {
    case D3DFOG_LINEAR:
        return 2.0f;
    case D3DFOG_EXP:
        return 3.0f;
    case D3DFOG_EXP2:
        return 4.0f;
    // Also reached when the table mode and the vertex mode are both D3DFOG_NONE: fog is enabled
    // but no formula is chosen, so none is applied.
    default:
        return 0.0f;
    }
}

// The uniforms a linked pair keeps records of.
enum ProgUniform : uint32_t {
    // The values index LinkedProgram::records, so they must stay consecutive from 0, and a new
    // uniform goes before kProgUniformCount, which sizes that array.
    kProgUniformVertexFloats,
    kProgUniformVertexIntegers,
    kProgUniformVertexBooleans,
    kProgUniformPixelFloats,
    kProgUniformPixelIntegers,
    kProgUniformPixelBooleans,
    kProgUniformPosFixup,
    kProgUniformFixedFlags,
    kProgUniformFixedTexGen,
    kProgUniformFogColor,
    kProgUniformFogParams,
    kProgUniformShadowSamplers,
    kProgUniformFogFromDepth,
    kProgUniformCount
};

// The elements [first, end) of `elements` (each `width` words) that differ from what the record holds, which
// then holds the new values; false when none differs. Outside [searchLow, searchHigh) the caller knows
// that nothing changed.
bool progUniformChanged(ProgUniformRecord& record, uint32_t generation, const void* data, uint32_t elements,
                        uint32_t width, uint32_t* first, uint32_t* end, uint32_t searchLow = 0,
                        uint32_t searchHigh = 0xFFFFFFFFu) {
    const size_t words = static_cast<size_t>(elements) * width;
    const size_t elementBytes = static_cast<size_t>(width) * sizeof(uint32_t);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // With nothing comparable held, the whole array is taken over and reported as changed,
    // whatever search range was given. A different size counts as well, so a changed register
    // count never leads to comparing past the end of the held values.
    if (!record.known || record.generation != generation || record.values.size() != words) {
        record.values.resizeUninitialized(words);
        std::memcpy(record.values.data(), data, words * sizeof(uint32_t));
        record.known = true;
        record.generation = generation;
        *first = 0;
        *end = elements;
        // An empty array is recorded but reported as unchanged, which keeps callers from uploading
        // zero elements.
        return elements > 0;
    }
    const uint8_t* held = reinterpret_cast<const uint8_t*>(record.values.data());
    uint32_t low = searchLow;
    // The default upper bound means "to the end", so it is cut down to the element count before it
    // is used in any offset.
    uint32_t high = searchHigh < elements ? searchHigh : elements;
    // The empty range has to be ruled out first, since high - low is unsigned and would wrap. One
    // comparison of the whole range then settles the common case in which nothing changed.
    if (low >= high || std::memcmp(held + low * elementBytes, bytes + low * elementBytes,
                                   (high - low) * elementBytes) == 0) {
        return false;
    }
    // Needs no bounds check: the comparison above found a difference, so an unequal element stops
    // the loop before high. The loop below, working down from the end, stops at the latest on that
    // same element.
    while (std::memcmp(held + low * elementBytes, bytes + low * elementBytes, elementBytes) == 0) {
        ++low;
    }
    while (std::memcmp(held + (high - 1) * elementBytes, bytes + (high - 1) * elementBytes, elementBytes) ==
           0) {
        --high;
    }
    // The range runs from the first to the last difference, equal elements between them included.
    // If registers 10 and 12 of 256 differ, first is 10 and end is 13, and register 11 goes along.
    std::memcpy(record.values.data() + static_cast<size_t>(low) * width, bytes + low * elementBytes,
                (high - low) * elementBytes);
    *first = low;
    *end = high;
    return true;
}

} // namespace

// A linked pair, where its uniforms are and what they last received.
struct D3D9GlDevice::LinkedProgram {
    // The two shader pointers are the pair's key and are not owned. destroyShader removes each
    // pair that names a shader before freeing it.
    const D3D9GlShader* vertex = nullptr;
    // Null for a pair whose pixel stage is left to the fixed function.
    const D3D9GlShader* pixel = nullptr;
    // Stays 0 when creating or linking failed; the entry is then kept to remember the failure.
    uint32_t program = 0;
    // Here and below, -1 means that the linked program has no such active uniform, which is also
    // what glGetUniformLocation answers. The senders test for it before doing any work.
    int32_t vertexFloats = -1;
    int32_t vertexIntegers = -1;
    int32_t vertexBooleans = -1;
    int32_t pixelFloats = -1;
    int32_t pixelIntegers = -1;
    int32_t pixelBooleans = -1;
    int32_t posFixup = -1;
    int32_t fogColor = -1;
    int32_t fogParams = -1;
    int32_t fogFromDepth = -1;
    int32_t shadowSamplers = -1;
    int32_t fixedFlags = -1;
    int32_t fixedTexGen = -1;
    // One record per ProgUniform. They belong to the pair because OpenGL keeps uniform values per
    // program object, so switching programs does not lose them.
    ProgUniformRecord records[kProgUniformCount];
    // The locations of the float registers' elements past the first, looked up on first use (-2: not yet),
    // so that a draw sends only the registers that changed.
    DynamicArray<int32_t> vertexFloatElements{kMemLabelHostD3D9};
    DynamicArray<int32_t> pixelFloatElements{kMemLabelHostD3D9};
};

// The chain stops at the first function that cannot be resolved and leaves the later ones untried.
// The other methods call these pointers without checking them, so they depend on a true result
// here.
bool D3D9GlDevice::loadProgramFunctions() {
    Functions& f = *m_functions;
    return d3d9GlResolve(f.createShader, "glCreateShader") &&
           d3d9GlResolve(f.shaderSource, "glShaderSource") &&
           d3d9GlResolve(f.compileShader, "glCompileShader") &&
           d3d9GlResolve(f.getShaderiv, "glGetShaderiv") &&
           d3d9GlResolve(f.getShaderInfoLog, "glGetShaderInfoLog") &&
           d3d9GlResolve(f.deleteShader, "glDeleteShader") &&
           d3d9GlResolve(f.createProgram, "glCreateProgram") &&
           d3d9GlResolve(f.attachShader, "glAttachShader") &&
           d3d9GlResolve(f.bindAttribLocation, "glBindAttribLocation") &&
           d3d9GlResolve(f.linkProgram, "glLinkProgram") && d3d9GlResolve(f.getProgramiv, "glGetProgramiv") &&
           d3d9GlResolve(f.getProgramInfoLog, "glGetProgramInfoLog") &&
           d3d9GlResolve(f.deleteProgram, "glDeleteProgram") && d3d9GlResolve(f.useProgram, "glUseProgram") &&
           d3d9GlResolve(f.getUniformLocation, "glGetUniformLocation") &&
           d3d9GlResolve(f.uniform1i, "glUniform1i") && d3d9GlResolve(f.uniform1iv, "glUniform1iv") &&
           d3d9GlResolve(f.uniform4fv, "glUniform4fv") && d3d9GlResolve(f.uniform4iv, "glUniform4iv") &&
           d3d9GlResolve(f.enableVertexAttribArray, "glEnableVertexAttribArray") &&
           d3d9GlResolve(f.disableVertexAttribArray, "glDisableVertexAttribArray") &&
           d3d9GlResolve(f.vertexAttribPointer, "glVertexAttribPointer") &&
           d3d9GlResolve(f.vertexAttrib4f, "glVertexAttrib4f");
}

// Compiles one stage and returns a new object, or null when the source is empty, no context can be
// made current, or the driver refuses the program. The result is released through destroyShader.
D3D9GlShader* D3D9GlDevice::createShader(const D3D9TranslatedShader& translated) {
    if (translated.source.empty() || !makeCurrent()) {
        return nullptr;
    }
    const Functions& f = *m_functions;
    const uint32_t name = f.createShader(translated.pixel ? kProgGlFragmentShader : kProgGlVertexShader);
    if (name == 0) {
        return nullptr;
    }
    const char* text = translated.source.data();
    // A null length array tells OpenGL that the text ends at a zero character, so
    // translated.source has to include that terminator.
    f.shaderSource(name, 1, &text, nullptr);
    f.compileShader(name);
    int32_t compiled = 0;
    f.getShaderiv(name, kProgGlCompileStatus, &compiled);
    if (compiled == 0) {
        // Zeroed, so that the log line prints an empty message if the driver writes none.
        char message[512] = {};
        f.getShaderInfoLog(name, static_cast<int32_t>(sizeof(message)), nullptr, message);
        logPrintf("Direct3D 9 layer: the OpenGL driver refuses a translated %s program: %s\n",
                  translated.pixel ? "pixel" : "vertex", message);
        // No D3D9GlShader exists yet to own the name, so it would leak if it were not deleted
        // here.
        f.deleteShader(name);
        return nullptr;
    }
    D3D9GlShader* shader = VIREO_NEW(D3D9GlShader, kMemLabelHostD3D9);
    shader->shader = name;
    shader->pixel = translated.pixel;
    shader->inputs = DynamicArray<D3D9ShaderInput>(kMemLabelHostD3D9);
    shader->samplers = DynamicArray<D3D9ShaderSampler>(kMemLabelHostD3D9);
    // The input and sampler lists are copied because they are needed long after compilation: at
    // linking, and again at each draw that uses the shader.
    for (const D3D9ShaderInput& input : translated.inputs) {
        shader->inputs.pushBack(input);
    }
    for (const D3D9ShaderSampler& sampler : translated.samplers) {
        shader->samplers.pushBack(sampler);
    }
    return shader;
}

// Takes the shader's linked pairs with it. Pairs are found by address, so one left behind could be
// matched by a later shader allocated at the same place and draw with the wrong program.
void D3D9GlDevice::destroyShader(D3D9GlShader* shader) {
    if (shader == nullptr) {
        return;
    }
    // Without a current context the OpenGL names cannot be deleted, but the objects in memory are
    // still freed.
    const bool current = makeCurrent();
    // Runs from the back, so that erasing an entry shifts only entries that were already visited.
    for (size_t i = m_programs.size(); i > 0; --i) {
        LinkedProgram* linked = m_programs[i - 1];
        if (linked->vertex == shader || linked->pixel == shader) {
            if (current && linked->program != 0) {
                // A program in use would live on until the next program draw: it goes now.
                if (m_bound.program == linked->program) {
                    useProgramBound(0);
                }
                m_functions->deleteProgram(linked->program);
            }
            VIREO_DELETE(linked, kMemLabelHostD3D9);
            m_programs.erase(i - 1, i);
        }
    }
    // Comes after the programs are deleted: OpenGL keeps a shader object alive for as long as it
    // is attached to a program.
    if (current) {
        m_functions->deleteShader(shader->shader);
    }
    VIREO_DELETE(shader, kMemLabelHostD3D9);
}

// Compiled on first need and then kept. A failure is remembered too, so a driver that refuses the
// source is asked and logged once, not at every draw.
const D3D9GlShader* D3D9GlDevice::standInVertexShader() {
    if (m_standInVertex != nullptr || m_standInFailed) {
        return m_standInVertex;
    }
    D3D9TranslatedShader standIn;
    for (const char* c = kProgStandInVertexSource; *c != '\0'; ++c) {
        standIn.source.pushBack(*c);
    }
    // createShader hands the text over without a length, so the terminator the loop stopped at is
    // added here.
    standIn.source.pushBack('\0');
    // This list must agree with how the source reads d3d_v0 to d3d_v11: position, normal, two
    // colours, then eight texture coordinate sets. bindProgramInputs knows the inputs only from
    // this list.
    standIn.inputs.pushBack(D3D9ShaderInput{0, D3DDECLUSAGE_POSITION, 0});
    standIn.inputs.pushBack(D3D9ShaderInput{1, D3DDECLUSAGE_NORMAL, 0});
    standIn.inputs.pushBack(D3D9ShaderInput{2, D3DDECLUSAGE_COLOR, 0});
    standIn.inputs.pushBack(D3D9ShaderInput{3, D3DDECLUSAGE_COLOR, 1});
    // Set 0 is register 4 and set 7 is register 11, matching the arguments of d3d_coordinates in
    // the source's main.
    for (uint32_t set = 0; set < 8; ++set) {
        standIn.inputs.pushBack(D3D9ShaderInput{4 + set, D3DDECLUSAGE_TEXCOORD, set});
    }
    m_standInVertex = createShader(standIn);
    m_standInFailed = m_standInVertex == nullptr;
    return m_standInVertex;
}

// Returns the kept program for exactly this pair of shaders, linking it on first use. The caller
// must have a current context, and pixel may be null while vertex may not.
D3D9GlDevice::LinkedProgram* D3D9GlDevice::findOrLinkProgram(const D3D9GlShader* vertex,
                                                             const D3D9GlShader* pixel) {
    for (LinkedProgram* linked : m_programs) {
        if (linked->vertex == vertex && linked->pixel == pixel) {
            // A pair that failed before answers null at once, without another link attempt or log
            // line.
            return linked->program != 0 ? linked : nullptr;
        }
    }
    const Functions& f = *m_functions;
    LinkedProgram* linked = VIREO_NEW(LinkedProgram, kMemLabelHostD3D9);
    linked->vertex = vertex;
    linked->pixel = pixel;
    // Entered before the link is tried, so that the early returns below leave an entry with
    // program 0 as the mark of a failed pair.
    m_programs.pushBack(linked);
    d3d9CountProgramLinked();
    const uint32_t program = f.createProgram();
    if (program == 0) {
        return nullptr;
    }
    f.attachShader(program, vertex->shader);
    // With only a vertex shader attached, the compatibility profile runs its fixed-function
    // fragment stage after it.
    if (pixel != nullptr) {
        f.attachShader(program, pixel->shader);
    }
    // Attribute locations take effect only at link time, so they are set before glLinkProgram. The
    // input in register 5 is named d3d_v5 and gets location 5, the number bindProgramInputs later
    // feeds.
    for (const D3D9ShaderInput& input : vertex->inputs) {
        if (input.reg < kProgAttributeLocations) {
            char name[16];
            std::snprintf(name, sizeof(name), "d3d_v%u", input.reg);
            f.bindAttribLocation(program, input.reg, name);
        }
    }
    f.linkProgram(program);
    int32_t linkedStatus = 0;
    f.getProgramiv(program, kProgGlLinkStatus, &linkedStatus);
    if (linkedStatus == 0) {
        char message[512] = {};
        f.getProgramInfoLog(program, static_cast<int32_t>(sizeof(message)), nullptr, message);
        logPrintf("Direct3D 9 layer: a vertex and pixel program pair does not link: %s\n", message);
        f.deleteProgram(program);
        return nullptr;
    }
    // Set only after a successful link; from here on the entry counts as usable.
    linked->program = program;
    linked->vertexFloats = f.getUniformLocation(program, "d3d_vc");
    linked->vertexIntegers = f.getUniformLocation(program, "d3d_vi");
    linked->vertexBooleans = f.getUniformLocation(program, "d3d_vb");
    linked->pixelFloats = f.getUniformLocation(program, "d3d_pc");
    linked->pixelIntegers = f.getUniformLocation(program, "d3d_pi");
    linked->pixelBooleans = f.getUniformLocation(program, "d3d_pb");
    linked->posFixup = f.getUniformLocation(program, "d3d_posFixup");
    linked->fogColor = f.getUniformLocation(program, "d3d_fogColor");
    linked->fogParams = f.getUniformLocation(program, "d3d_fogParams");
    linked->fogFromDepth = f.getUniformLocation(program, "d3d_fogFromDepth");
    linked->shadowSamplers = f.getUniformLocation(program, "d3d_shadowSamplers");
    linked->fixedFlags = f.getUniformLocation(program, "d3d_ffFlags");
    linked->fixedTexGen = f.getUniformLocation(program, "d3d_ffTexGen");
    // Samplers never move: each names its unit once.
    f.useProgram(program);
    for (const D3D9GlShader* stage : {vertex, pixel}) {
        if (stage == nullptr) {
            continue;
        }
        for (const D3D9ShaderSampler& sampler : stage->samplers) {
            char name[16];
            // Pixel sampler 3 is d3d_ps3 on unit 3; vertex sampler 1 is d3d_vs1 on unit
            // kProgVertexSamplerUnit + 1. bindProgramSamplers computes units the same way, and the
            // two must change together.
            std::snprintf(name, sizeof(name), "%s%u", stage->pixel ? "d3d_ps" : "d3d_vs", sampler.reg);
            const int32_t location = f.getUniformLocation(program, name);
            // A sampler the linker dropped as unused has no location and needs no unit.
            if (location >= 0) {
                f.uniform1i(location, static_cast<int32_t>(
                                          stage->pixel ? sampler.reg : kProgVertexSamplerUnit + sampler.reg));
            }
        }
    }
    // These switches went past useProgramBound, so the cached program is set to match what is
    // really in use. Otherwise the cache would go on naming the program of the previous draw.
    f.useProgram(0);
    m_bound.program = 0;
    return linked;
}

// Readies everything the programs need for one draw. False means that no usable program exists,
// and it is returned before any input, uniform or sampler is touched.
bool D3D9GlDevice::applyProgram(const D3D9GlProgramDraw& programs, const D3D9GlVertexInput* inputs,
                                uint32_t inputCount, const uint32_t* renderStates,
                                const D3D9GlTextureStage (&stages)[kD3D9GlTextureStages]) {
    // Only the vertex stage is substituted. A null pixel program goes on as null and selects a
    // pair without a pixel shader.
    const D3D9GlShader* vertex = programs.vertex != nullptr ? programs.vertex : standInVertexShader();
    if (vertex == nullptr) {
        return false;
    }
    LinkedProgram* linked = findOrLinkProgram(vertex, programs.pixel);
    if (linked == nullptr) {
        return false;
    }
    // Must come before sendProgramUniforms, because the glUniform calls there act on the program
    // in use.
    useProgramBound(linked->program);
    bindProgramInputs(*vertex, inputs, inputCount);
    sendProgramUniforms(*linked, programs, inputs, inputCount, renderStates, stages);
    bindProgramSamplers(*vertex, programs);
    return true;
}

void D3D9GlDevice::bindProgramInputs(const D3D9GlShader& vertex, const D3D9GlVertexInput* inputs,
                                     uint32_t inputCount) {
    // Inputs by usage and index; an input the declaration does not feed reads a constant (colours white).
    uint32_t fed = 0;
    for (const D3D9ShaderInput& input : vertex.inputs) {
        // Registers past the limit got no location at linking either. The test also keeps the
        // shift into the 32-bit fed mask in range.
        if (input.reg >= kProgAttributeLocations) {
            continue;
        }
        const D3D9GlVertexInput* element = nullptr;
        // The first matching element wins if a declaration names the same usage and index twice.
        for (uint32_t i = 0; i < inputCount && element == nullptr; ++i) {
            if (inputs[i].usage == input.usage && inputs[i].usageIndex == input.usageIndex) {
                element = &inputs[i];
            }
        }
        int32_t size = 0;
        uint32_t type = 0;
        bool normalized = false;
        // An element whose type has no attribute format is treated like a missing one and falls
        // through to the constant.
        if (element != nullptr && progAttributeFormat(element->type, &size, &type, &normalized)) {
            setAttributeArray(input.reg, element->buffer, element->offset, element->stride, size, type,
                              normalized);
            // One bit per location with an array: inputs 0, 2 and 4 give 1 + 4 + 16 = 21.
            // Locations fed by a constant stay clear, so their arrays are switched off below.
            fed |= 1u << input.reg;
        } else {
            // A missing colour reads (1, 1, 1, 1), which leaves a product with it unchanged; any
            // other missing input reads (0, 0, 0, 1).
            const float fill = input.usage == D3DDECLUSAGE_COLOR ? 1.0f : 0.0f;
            const float constant[4] = {fill, fill, fill, 1.0f};
            setAttributeConstant(input.reg, constant);
        }
    }
    // The arrays of the last program's other inputs go off.
    disableAttributesOutside(fed);
}

// Looks up and remembers the location of one float register, since asking the driver by name at
// every draw would be slow.
int32_t D3D9GlDevice::floatElementLocation(LinkedProgram& linked, bool pixel, uint32_t element) {
    DynamicArray<int32_t>& elements = pixel ? linked.pixelFloatElements : linked.vertexFloatElements;
    // Grows only as far as needed: asking for element 10 first makes 11 entries, all still marked
    // as not looked up.
    if (element >= elements.size()) {
        elements.resize(element + 1, -2);
    }
    // The mark is -2 because -1 is a real answer from the driver, for an element it does not have,
    // and that answer must be remembered as well.
    if (elements[element] == -2) {
        char name[24];
        std::snprintf(name, sizeof(name), "%s[%u]", pixel ? "d3d_pc" : "d3d_vc", element);
        elements[element] = m_functions->getUniformLocation(linked.program, name);
    }
    return elements[element];
}

// Uploads the registers of one stage that differ from what this pair last received. The program
// must already be in use.
void D3D9GlDevice::sendFloatRegisters(LinkedProgram& linked, bool pixel, const float* values, uint32_t count,
                                      const D3D9GlConstantChanges& changes) {
    const int32_t location = pixel ? linked.pixelFloats : linked.vertexFloats;
    if (location < 0 || values == nullptr) {
        return;
    }
    uint32_t first = 0;
    uint32_t end = 0;
    ProgUniformRecord& record = linked.records[pixel ? kProgUniformPixelFloats : kProgUniformVertexFloats];
    // A pair that drew last at the previous draw's count needs only what was written since; one that drew at
    // this count needs nothing; any other looks at every register.
    const bool current = record.known && record.generation == m_bound.generation;
    // The same write count means the same register contents, so the draw is done without comparing
    // a single value.
    if (current && record.version == changes.version) {
        return;
    }
    // Suppose the last writes touched registers 10 to 12 and moved the count from 7 to 8. A pair
    // recorded at 7 compares only [10, 13). One recorded at 5 missed writes outside that range, so
    // it compares all registers.
    const bool sinceLast = current && record.version == changes.base;
    const uint32_t searchLow = sinceLast ? changes.low : 0;
    const uint32_t searchHigh = sinceLast ? changes.high : count;
    // Stored even if no difference is found below, because the comparison proves that the record
    // matches the registers at this count.
    record.version = changes.version;
    if (!progUniformChanged(record, m_bound.generation, values, count, 4, &first, &end, searchLow,
                            searchHigh)) {
        return;
    }
    // The changed registers alone, where the driver names their element; else from the first register on.
    int32_t from = first == 0 ? location : floatElementLocation(linked, pixel, first);
    // The driver may have no location for a single element. Sending from register 0 up to the same
    // end still covers each changed register and only repeats some that are already held.
    if (from < 0) {
        from = location;
        first = 0;
    }
    // For registers 10 to 12 this sends 3 vectors from 40 floats into the array; after falling
    // back to register 0 it sends 13 from the start.
    m_functions->uniform4fv(from, static_cast<int32_t>(end - first), values + static_cast<size_t>(first) * 4);
}

// Brings the uniforms of the program in use up to date for this draw. Each block is skipped when
// the pair lacks the uniform or already holds the value.
void D3D9GlDevice::sendProgramUniforms(LinkedProgram& linked, const D3D9GlProgramDraw& programs,
                                       const D3D9GlVertexInput* inputs, uint32_t inputCount,
                                       const uint32_t* renderStates,
                                       const D3D9GlTextureStage (&stages)[kD3D9GlTextureStages]) {
    const Functions& f = *m_functions;
    const uint32_t generation = m_bound.generation;
    // progUniformChanged needs somewhere to write the changed range; the small uniforms below are
    // sent whole and ignore it.
    uint32_t first = 0;
    uint32_t end = 0;
    // A small uniform goes whole, when any of it changed.
    const auto changed = [&](ProgUniform uniform, int32_t location, const void* values, uint32_t words) {
        // The location and the pointer are tested first, so a record is updated only when the
        // value is really going to be sent. A record that ran ahead of the driver would suppress a
        // later upload.
        return location >= 0 && values != nullptr &&
               progUniformChanged(linked.records[uniform], generation, values, words, 1, &first, &end);
    };
    sendFloatRegisters(linked, false, programs.vertexFloats, programs.vertexFloatCount,
                       programs.vertexFloatChanges);
    sendFloatRegisters(linked, true, programs.pixelFloats, programs.pixelFloatCount,
                       programs.pixelFloatChanges);
    // 64 words are 16 integer registers of four components each. The Boolean registers below take
    // one word each, hence 16.
    if (changed(kProgUniformVertexIntegers, linked.vertexIntegers, programs.vertexIntegers, 64)) {
        f.uniform4iv(linked.vertexIntegers, 16, programs.vertexIntegers);
    }
    if (changed(kProgUniformVertexBooleans, linked.vertexBooleans, programs.vertexBooleans, 16)) {
        f.uniform1iv(linked.vertexBooleans, 16, programs.vertexBooleans);
    }
    if (changed(kProgUniformPixelIntegers, linked.pixelIntegers, programs.pixelIntegers, 64)) {
        f.uniform4iv(linked.pixelIntegers, 16, programs.pixelIntegers);
    }
    if (changed(kProgUniformPixelBooleans, linked.pixelBooleans, programs.pixelBooleans, 16)) {
        f.uniform1iv(linked.pixelBooleans, 16, programs.pixelBooleans);
    }
    // The fixed-function draws' mapping (D3D9GlDrawing.cpp): the same near half-pixel shift.
    if (linked.posFixup >= 0) {
        // Clip space is 2 units wide, so half a pixel is 1 / width; 63/64 of that stays just short
        // of the full half. A viewport of 640 by 480 gives about 0.00154 across and 0.00205 down.
        constexpr float kHalfPixel = 63.0f / 64.0f;
        // When drawing in texture row order the image is turned upside down, so both the vertical
        // scale and the vertical shift change sign.
        const float flip = drawsInTextureRows() ? -1.0f : 1.0f;
        const float fixup[4] = {1.0f, flip, kHalfPixel / static_cast<float>(m_viewportWidth),
                                -flip * kHalfPixel / static_cast<float>(m_viewportHeight)};
        if (changed(kProgUniformPosFixup, linked.posFixup, fixup, 4)) {
            f.uniform4fv(linked.posFixup, 1, fixup);
        }
    }
    // These two uniforms are declared by the layer's own vertex program, so other pairs normally
    // skip the work of deriving them.
    if (linked.fixedFlags >= 0 || linked.fixedTexGen >= 0) {
        int32_t flags[4];
        int32_t texGen[kD3D9GlTextureStages];
        standInFixedFunction(renderStates, stages, inputs, inputCount, flags, texGen);
        if (changed(kProgUniformFixedFlags, linked.fixedFlags, flags, 4)) {
            f.uniform4iv(linked.fixedFlags, 1, flags);
        }
        if (changed(kProgUniformFixedTexGen, linked.fixedTexGen, texGen, kD3D9GlTextureStages)) {
            f.uniform1iv(linked.fixedTexGen, static_cast<int32_t>(kD3D9GlTextureStages), texGen);
        }
    }
    if (linked.fogColor >= 0) {
        const uint32_t colour = renderStates[D3DRS_FOGCOLOR];
        // The Direct3D colour word holds alpha in the top byte, then red, green and blue, while
        // the uniform takes red first: hence the shifts 16, 8, 0 and 24.
        const float fogColour[4] = {progByte(colour, 16), progByte(colour, 8), progByte(colour, 0),
                                    progByte(colour, 24)};
        if (changed(kProgUniformFogColor, linked.fogColor, fogColour, 4)) {
            f.uniform4fv(linked.fogColor, 1, fogColour);
        }
    }
    if (linked.fogParams >= 0) {
        // Start, end, density and mode share one vector. The mode depends on whether the caller
        // supplied a vertex program, not on which vertex shader was linked, because the layer's
        // own program gives no fog factor worth using.
        const float fog[4] = {progFloatState(renderStates, D3DRS_FOGSTART),
                              progFloatState(renderStates, D3DRS_FOGEND),
                              progFloatState(renderStates, D3DRS_FOGDENSITY),
                              progFogMode(renderStates, programs.vertex != nullptr)};
        if (changed(kProgUniformFogParams, linked.fogParams, fog, 4)) {
            f.uniform4fv(linked.fogParams, 1, fog);
        }
    }
    if (linked.shadowSamplers >= 0 && programs.pixelSamplers != nullptr) {
        int32_t mask = 0;
        for (uint32_t unit = 0; unit < kD3D9GlPixelSamplers; ++unit) {
            // A unit counts only if it has a texture as well as the shadow flag. Shadow textures
            // on units 0 and 3 give 1 + 8 = 9.
            mask |= programs.pixelSamplers[unit].shadow && programs.pixelSamplers[unit].texture != 0
                        ? 1 << unit
                        : 0;
        }
        if (changed(kProgUniformShadowSamplers, linked.shadowSamplers, &mask, 1)) {
            f.uniform1i(linked.shadowSamplers, mask);
        }
    }
    if (linked.fogFromDepth >= 0) {
        // The uniform is a bool in the layer's vertex program; glUniform1i may set it, with 0 as
        // false and anything else as true.
        const int32_t fromDepth = tableFogFromDepth(renderStates) ? 1 : 0;
        if (changed(kProgUniformFogFromDepth, linked.fogFromDepth, &fromDepth, 1)) {
            f.uniform1i(linked.fogFromDepth, fromDepth);
        }
    }
}

// Binds the textures that the two stages' samplers read. Units that no sampler of the pair names
// are left as they are.
void D3D9GlDevice::bindProgramSamplers(const D3D9GlShader& vertex, const D3D9GlProgramDraw& programs) {
    // Samplers on their units.
    for (const D3D9GlShader* stage : {&vertex, programs.pixel}) {
        if (stage == nullptr) {
            continue;
        }
        // Each stage has its own table of bound textures, indexed by the stage's own register
        // number; the unit offset for vertex samplers applies only on the OpenGL side.
        const D3D9GlTextureStage* bound = stage->pixel ? programs.pixelSamplers : programs.vertexSamplers;
        const uint32_t limit = stage->pixel ? kD3D9GlPixelSamplers : kD3D9GlVertexSamplers;
        for (const D3D9ShaderSampler& sampler : stage->samplers) {
            // Keeps the index inside the stage's table. For pixel samplers it also keeps the unit
            // out of the range that belongs to the vertex samplers.
            if (sampler.reg >= limit || bound == nullptr) {
                continue;
            }
            const uint32_t unit = stage->pixel ? sampler.reg : kProgVertexSamplerUnit + sampler.reg;
            const D3D9GlTextureStage& texture = bound[sampler.reg];
            const uint32_t target = progSamplerTarget(sampler.textureType);
            // The texture must be of the kind the sampler was declared for, as a texture name
            // cannot be bound to a different target from its own.
            if (texture.texture != 0 && progTextureTarget(texture.type) == target) {
                bindUnitTexture(unit, target, texture.texture);
                applySamplerStates(texture, unit, target, false);
            } else {
                // Clears the target the program will sample, so that a texture left there by an
                // earlier draw does not show up in this one.
                bindUnitTexture(unit, target, 0);
            }
        }
    }
}

} // namespace vireo::host
