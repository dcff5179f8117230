/*
 * Turns the state of a fixed-function pipeline (lights, texture stages, fog, alpha test) into GLSL
 * programs for OpenGL ES. buildFixedFunctionKey reduces the device state to a small key, and
 * getFixedFunctionProgram maps that key to a linked program, generating and compiling shaders on a
 * miss. The two generators read nothing but the key and the GLSL version, so whatever changes
 * their text has to be in the key and in the matching ordering function. Programs and shaders live
 * in one process-wide cache used without a lock, until clearFixedFunctionProgramCache empties it.
 * Texture matrices are computed apart from this, as values for the uniforms the vertex shader
 * declares.
 */
#include "gfx/opengl/gles/GlesFixedFunction.h"

#include "core/containers/TreeMap.h"
#include "core/log/Log.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesDeviceState.h"
#include "gfx/opengl/gles/GlesPrograms.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo {

namespace {

constexpr uint32_t kCombinerSourcePrevious = 0;
constexpr uint32_t kCombinerSourceTexture = 1;
constexpr uint32_t kCombinerSourceConstant = 2;
constexpr uint32_t kCombinerSourcePrimary = 3;

// Each unit owns two bits of texCoordFlags: the low one asks for a texture matrix, the high one
// for a projective divide. With flags 0xC, unit 0 has neither and unit 1 has both.
bool unitNeedsMatrix(const GlesFixedFunctionKey& key, int32_t unit) {
    return ((key.texCoordFlags >> (2 * unit)) & 1u) != 0;
}

bool unitIsProjective(const GlesFixedFunctionKey& key, int32_t unit) {
    return ((key.texCoordFlags >> (2 * unit)) & 2u) != 0;
}

bool unitIsCube(const GlesFixedFunctionKey& key, int32_t unit) {
    return ((key.cubeUnits >> unit) & 1u) != 0;
}

// Looks at the first unitCount entries alone, as buildFixedFunctionKey fills in no modes past
// them.
bool anyUnitWithMode(const GlesFixedFunctionKey& key, uint32_t modeA, uint32_t modeB) {
    for (int32_t i = 0; i < key.unitCount; ++i) {
        if (key.texGenModes[i] == modeA || key.texGenModes[i] == modeB) {
            return true;
        }
    }
    return false;
}

// Every lit key has its eye-space normal, whatever its lights are: the lighting functions need it.
bool keyNeedsNormal(const GlesFixedFunctionKey& key) {
    // kTexGenCubeNormal is not in this test because its shader line transforms the unit's own
    // coordinate attribute and does not read eyeNormal.
    return (key.featureFlags & kFixedFunctionLighting) != 0 ||
           anyUnitWithMode(key, kTexGenSphereMap, kTexGenCubeReflection);
}

bool keyNeedsEyePosition(const GlesFixedFunctionKey& key) {
    // Lighting, sphere maps and reflections read eyePosition along with the normal, while fog
    // needs just its length. A generator line that uses eyePosition in another case has to be
    // covered here, or the shader names an undeclared variable.
    return keyNeedsNormal(key) || key.fogMode > 0;
}

int32_t lightKindOf(const GlesFixedFunctionKey& key, int32_t light) {
    // Four bits per light: 0 is a spot light, 1 a directional one, and the generators treat other
    // values as point lights. With lightKinds 0x21, light 0 is directional and light 1 a point
    // light.
    return static_cast<int32_t>((key.lightKinds >> (4 * light)) & 0xFu);
}

// Appends at most 255 characters; longer text is cut by snprintf. A format with a single %d
// ignores b, and one that needs three numbers has to be split over two calls.
void appendFormat(String& out, const char* format, int32_t a, int32_t b = 0) {
    char text[256];
    std::snprintf(text, sizeof(text), format, a, b);
    out += text;
}

// Both generators declare the varying with this type, which keeps the two declarations matching at
// link time. An object-linear unit keeps all four components because its divide by w happens per
// fragment.
const char* coordinateType(const GlesFixedFunctionKey& key, int32_t unit) {
    if (unitIsCube(key, unit)) {
        return "vec3";
    }
    return key.texGenModes[unit] == kTexGenObjectLinear ? "vec4" : "vec2";
}

// The attribute a unit reads its coordinates from: a cube unit's are directions of three components, and
// a unit with a texture matrix multiplies all four.
const char* attributeType(const GlesFixedFunctionKey& key, int32_t unit) {
    return unitNeedsMatrix(key, unit) || unitIsCube(key, unit) ? "vec4" : "vec2";
}

} // namespace

// Fills the key with just the facts that select shader text. Values that can change without a new
// shader, such as colours and matrices, stay out of it and reach the program as uniforms.
void buildFixedFunctionKey(const GlesDeviceState& state, int32_t fogMode, bool nativeAlphaTest,
                           GlesFixedFunctionKey& key) {
    // Gives padding and the combiner slots of unused units fixed bytes, so equal states yield keys
    // equal byte for byte. The memcmp shortcut in getFixedFunctionProgram depends on this.
    std::memset(&key, 0xFF, sizeof(key));
    std::memset(key.texGenModes, 0, sizeof(key.texGenModes));
    key.featureFlags = 0;
    key.cubeUnits = 0;
    key.texCoordFlags = 0;
    // The light kinds are ORed in light by light: the word starts empty for every key.
    key.lightKinds = 0;
    if (state.lighting != 0) {
        key.featureFlags |= kFixedFunctionLighting;
        // The count is held to what a byte can store, while kinds are recorded for at most
        // kGlesMaxLights lights. The generators apply their own lower bound, kGlesShaderLights,
        // when they write code.
        key.lightCount = static_cast<uint8_t>(std::clamp(state.lightCount, 0, 255));
        // Starts true, so a lit state with no lights also gets the all-directional flag.
        bool allDirectional = true;
        const int32_t lights = std::min(state.lightCount, kGlesMaxLights);
        for (int32_t i = 0; i < lights; ++i) {
            key.lightKinds |= (static_cast<uint32_t>(state.lightKinds[i]) & 0xFu) << (4 * i);
            allDirectional = allDirectional && state.lightKinds[i] == 1;
        }
        if (allDirectional) {
            key.featureFlags |= kFixedFunctionAllLightsDirectional;
        }
        if (state.separateSpecular != 0) {
            key.featureFlags |= kFixedFunctionSeparateSpecular;
        }
        // Selects which material colour the vertex colour replaces: 1 the ambient, 2 the diffuse,
        // 0 neither. Another value is reported and leaves both flags clear, so the material
        // uniforms are used.
        if (state.colorMaterialMode == 1) {
            key.featureFlags |= kFixedFunctionColorMaterialAmbient;
        } else if (state.colorMaterialMode == 2) {
            key.featureFlags |= kFixedFunctionColorMaterialDiffuse;
        } else if (state.colorMaterialMode != 0) {
            VIREO_REPORT_ERROR("Unknown colour-material mode in the fixed-function state");
        }
    } else {
        key.lightCount = 0;
    }
    if (state.vertexColorPresent == 0) {
        key.featureFlags |= kFixedFunctionNoVertexColor;
    }
    // The clamp keeps the loops over units, here and in the generators, inside the key's per-unit
    // arrays.
    key.unitCount = static_cast<uint8_t>(std::clamp(state.activeUnitCount, 0, kMaxFixedFunctionTextureUnits));
    for (int32_t i = 0; i < key.unitCount; ++i) {
        const GlesTextureUnitState& unit = state.units[i];
        if (unit.dimension == 4) {
            key.cubeUnits |= static_cast<uint8_t>(1u << i);
        }
        key.colorCombiners[i] = unit.colorCombiner;
        key.alphaCombiners[i] = unit.alphaCombiner;
        // Negative modes are stored as 0, so they share one key instead of splitting the cache.
        const int32_t mode = std::max(unit.texGenMode, 0);
        key.texGenModes[i] = static_cast<uint32_t>(mode);
        // The matrix bit is left out only for an identity matrix without coordinate generation. A
        // mode above 0 sets it even for an identity matrix, because the generated lines multiply
        // by that uniform. A projective unit 1 with a real matrix gives 3, stored as 3 << 2 = 0xC.
        const uint32_t flags =
            (unit.projective != 0 ? 2u : 0u) | (unit.identityMatrix != 0 && mode <= 0 ? 0u : 1u);
        key.texCoordFlags |= flags << (2 * i);
    }
    // -1 stands for no fog and becomes 0, which the generators test with fogMode > 0.
    key.fogMode = fogMode == -1 ? 0 : static_cast<uint8_t>(fogMode & 0xFF);
    const uint8_t function = state.alphaFunction;
    // Functions 0, 8 and 0xFF need no test, and a native alpha test takes the work off the shader.
    // All of these collapse to 0, so such states share a fragment shader.
    key.alphaTest = (nativeAlphaTest || function == 0xFF || function == 0 || function == 8) ? 0 : function;
    // Points need their own vertex shader, since gl_PointSize has no defined value when a shader
    // drawing points does not write it.
    if (state.primitiveType == 5) {
        key.featureFlags |= kFixedFunctionPoints;
    }
}

// ---- orderings ----

namespace {

// Returns from the enclosing function when the fields differ and falls through when they are
// equal. It works only where the parameters are named a and b.
#define VIREO_KEY_LESS(field)                                                                                \
    if (a.field != b.field) {                                                                                \
        return a.field < b.field;                                                                            \
    }

} // namespace

// Orders whole programs, so it covers every field that either shader ordering compares. unitCount
// is compared before the loop, which lets a.unitCount bound both keys, and the slots of unused
// units never matter.
bool lessFixedFunctionKey(const GlesFixedFunctionKey& a, const GlesFixedFunctionKey& b) {
    VIREO_KEY_LESS(lightKinds)
    VIREO_KEY_LESS(texCoordFlags)
    VIREO_KEY_LESS(cubeUnits)
    VIREO_KEY_LESS(unitCount)
    VIREO_KEY_LESS(lightCount)
    VIREO_KEY_LESS(fogMode)
    VIREO_KEY_LESS(alphaTest)
    VIREO_KEY_LESS(featureFlags)
    for (int32_t i = 0; i < a.unitCount && i < kMaxFixedFunctionTextureUnits; ++i) {
        VIREO_KEY_LESS(texGenModes[i])
        VIREO_KEY_LESS(colorCombiners[i])
        VIREO_KEY_LESS(alphaCombiners[i])
    }
    return false;
}

// Leaves out the alpha test and the combiners, which the vertex generator does not read: keys that
// differ only there share one vertex shader. If the generator starts to read another field, it
// must be compared here too, or a shader with the wrong text is reused.
bool lessVertexShaderKey(const GlesFixedFunctionKey& a, const GlesFixedFunctionKey& b) {
    VIREO_KEY_LESS(lightKinds)
    VIREO_KEY_LESS(texCoordFlags)
    VIREO_KEY_LESS(cubeUnits)
    VIREO_KEY_LESS(unitCount)
    VIREO_KEY_LESS(lightCount)
    VIREO_KEY_LESS(fogMode)
    VIREO_KEY_LESS(featureFlags)
    for (int32_t i = 0; i < a.unitCount && i < kMaxFixedFunctionTextureUnits; ++i) {
        VIREO_KEY_LESS(texGenModes[i])
    }
    return false;
}

// Leaves out lights, feature flags and texCoordFlags, since they shape vertex code alone. A lit
// key and an unlit key with the same texture stages, fog and alpha test therefore share one
// fragment shader.
bool lessFragmentShaderKey(const GlesFixedFunctionKey& a, const GlesFixedFunctionKey& b) {
    VIREO_KEY_LESS(cubeUnits)
    VIREO_KEY_LESS(unitCount)
    VIREO_KEY_LESS(fogMode)
    VIREO_KEY_LESS(alphaTest)
    for (int32_t i = 0; i < a.unitCount && i < kMaxFixedFunctionTextureUnits; ++i) {
        VIREO_KEY_LESS(texGenModes[i])
        VIREO_KEY_LESS(colorCombiners[i])
        VIREO_KEY_LESS(alphaCombiners[i])
    }
    return false;
}

#undef VIREO_KEY_LESS

// ---- vertex shaders ----

namespace {

// Writes helpers only for the kinds of light in use. The light bound has to be the same as in
// generateFixedFunctionVertexShader, whose main calls these helpers, or a call could lack its
// definition.
void writeLightingFunctions(const GlesFixedFunctionKey& key, String& out) {
    bool directional = false;
    bool point = false;
    bool spot = false;
    const int32_t lights = std::min<int32_t>(key.lightCount, kGlesShaderLights);
    for (int32_t i = 0; i < lights; ++i) {
        const int32_t kind = lightKindOf(key, i);
        directional = directional || kind == 1;
        spot = spot || kind == 0;
        point = point || (kind != 0 && kind != 1);
    }
    // Written first because GLSL needs a function declared before its use, and the other helpers
    // call it. The floor of 0.0001 keeps the base of pow positive, as pow is undefined for 0 with
    // an exponent of 0. Specular is dropped where the surface faces away from the light.
    out += "void vireo_addLight(highp vec3 l, highp float attenuation, lowp vec4 color, highp vec3 n,\n"
           "                    highp vec3 eyeDirection, inout highp vec3 diffuse, inout highp vec3 "
           "specular) {\n"
           "    highp float nl = max(dot(n, l), 0.0);\n"
           "    diffuse += color.rgb * (nl * attenuation);\n"
           "    highp float nh = max(dot(n, normalize(l + eyeDirection)), 0.0001);\n"
           "    specular += color.rgb * (nl > 0.0 ? pow(nh, vireo_MaterialShininess) * attenuation : 0.0);\n"
           "}\n";
    if (directional) {
        out +=
            "void vireo_directionalLight(lowp vec4 color, highp vec4 position, highp vec3 n, highp vec3 e,\n"
            "                            inout highp vec3 diffuse, inout highp vec3 specular) {\n"
            "    vireo_addLight(normalize(position.xyz), 1.0, color, n, e, diffuse, specular);\n"
            "}\n";
    }
    if (point || spot) {
        // The floor on d2 avoids a division by zero when the vertex sits on the light. The falloff
        // is 1 / (1 + z * d2): at distance 2 with attenuation.z 0.25 it is 1 / (1 + 1) = 0.5.
        out += "void vireo_pointLight(lowp vec4 color, highp vec4 position, highp vec4 attenuation,\n"
               "                      highp vec3 eyePosition, highp vec3 n, highp vec3 e,\n"
               "                      inout highp vec3 diffuse, inout highp vec3 specular) {\n"
               "    highp vec3 toLight = position.xyz - eyePosition;\n"
               "    highp float d2 = max(dot(toLight, toLight), 0.000001);\n"
               "    highp float a = 1.0 / (1.0 + attenuation.z * d2);\n"
               "    vireo_addLight(toLight * inversesqrt(d2), a, color, n, e, diffuse, specular);\n"
               "}\n";
    }
    if (spot) {
        // attenuation.x is the cosine at which the cone ends and attenuation.y the slope inside
        // it. With 0.5 and 4, a cosine of 0.75 gives full light, 0.625 gives half and 0.5 none. l
        // points at the light, so direction must point back against the beam.
        out += "void vireo_spotLight(lowp vec4 color, highp vec4 position, highp vec4 direction,\n"
               "                     highp vec4 attenuation, highp vec3 eyePosition, highp vec3 n, highp "
               "vec3 e,\n"
               "                     inout highp vec3 diffuse, inout highp vec3 specular) {\n"
               "    highp vec3 toLight = position.xyz - eyePosition;\n"
               "    highp float d2 = max(dot(toLight, toLight), 0.000001);\n"
               "    highp vec3 l = toLight * inversesqrt(d2);\n"
               "    highp float cone = clamp((dot(l, direction.xyz) - attenuation.x) * attenuation.y, 0.0, "
               "1.0);\n"
               "    highp float a = cone / (1.0 + attenuation.z * d2);\n"
               "    vireo_addLight(l, a, color, n, e, diffuse, specular);\n"
               "}\n";
    }
}

// Writes one unit's line or block of main. It may name eyePosition and eyeNormal, so main has to
// declare them before it calls this. The buffer must hold the longest form, the sphere map, or the
// GLSL would be cut short.
void writeTexCoordAssignment(const GlesFixedFunctionKey& key, int32_t i, String& out) {
    const uint32_t mode = key.texGenModes[i];
    const bool matrix = unitNeedsMatrix(key, i);
    char coord[32];
    std::snprintf(coord, sizeof(coord), "vireo_MultiTexCoord%d", i);
    char line[320];
    if (unitIsCube(key, i)) {
        if (mode == kTexGenCubeReflection) {
            std::snprintf(line, sizeof(line),
                          "    vireo_TexCoord%d = reflect(normalize(eyePosition), eyeNormal);\n", i);
        } else if (mode == kTexGenCubeNormal) {
            // A w of 0 keeps the matrix's translation out, as the coordinate is a direction.
            std::snprintf(line, sizeof(line),
                          "    vireo_TexCoord%d = (vireo_TextureMatrix%d * vec4(%s.xyz, 0.0)).xyz;\n", i, i,
                          coord);
        } else if (matrix) {
            std::snprintf(line, sizeof(line), "    vireo_TexCoord%d = (vireo_TextureMatrix%d * %s).xyz;\n", i,
                          i, coord);
        } else {
            std::snprintf(line, sizeof(line), "    vireo_TexCoord%d = %s.xyz;\n", i, coord);
        }
    } else if (mode == kTexGenObjectLinear) {
        // Passes the undivided result on; generateFixedFunctionFragmentShader divides by w for
        // each fragment.
        std::snprintf(line, sizeof(line), "    vireo_TexCoord%d = vireo_TextureMatrix%d * %s;\n", i, i,
                      coord);
    } else if (mode == kTexGenSphereMap) {
        // Standard sphere mapping: r = (0, 0, 1) gives m = 2 * sqrt(4) = 4 and the coordinate
        // (0.5, 0.5), the middle of the map. The braces give r and m a scope of their own, so
        // several units can use this form in one main.
        std::snprintf(
            line, sizeof(line),
            "    {\n        highp vec3 r = reflect(normalize(eyePosition), eyeNormal);\n"
            "        highp float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));\n"
            "        vireo_TexCoord%d = (vireo_TextureMatrix%d * vec4(r.xy / m + 0.5, 0.0, 1.0)).xy;\n"
            "    }\n",
            i, i);
    } else if (matrix) {
        // Here the divide is done per vertex and the quotient is interpolated: t = (2, 1, 0, 2)
        // becomes (1, 0.5). A projective unit without a matrix does not come here and copies its
        // xy.
        if (unitIsProjective(key, i)) {
            std::snprintf(line, sizeof(line),
                          "    {\n        highp vec4 t = vireo_TextureMatrix%d * %s;\n"
                          "        vireo_TexCoord%d = t.xy / t.w;\n    }\n",
                          i, coord, i);
        } else {
            std::snprintf(line, sizeof(line), "    vireo_TexCoord%d = (vireo_TextureMatrix%d * %s).xy;\n", i,
                          i, coord);
        }
    } else {
        std::snprintf(line, sizeof(line), "    vireo_TexCoord%d = %s.xy;\n", i, coord);
    }
    out += line;
}

} // namespace

// Assembles declarations, lighting helpers and main in that order. What main uses must have been
// declared under the same condition, so the tests on the key are repeated in both halves.
String generateFixedFunctionVertexShader(const GlesFixedFunctionKey& key, int32_t version) {
    const bool es3 = version >= kGlslVersionEs3;
    const char* in = es3 ? "in" : "attribute";
    const char* out = es3 ? "out" : "varying";
    const bool lit = (key.featureFlags & kFixedFunctionLighting) != 0;
    const bool normal = keyNeedsNormal(key);
    const bool eye = keyNeedsEyePosition(key);
    const bool constantColor = (key.featureFlags & kFixedFunctionNoVertexColor) != 0;
    String s;
    // GLSL ES 3.00 accepts the version directive only at the very start, so nothing may be
    // appended before it.
    if (es3) {
        s += "#version 300 es\n";
    }
    s += "uniform highp mat4 vireo_MatrixMVP;\n";
    if (eye) {
        s += "uniform highp mat4 vireo_MatrixMV;\n";
    }
    s += in;
    s += " highp vec4 vireo_Vertex;\n";
    if (normal) {
        s += in;
        s += " highp vec3 vireo_Normal;\n";
    }
    if (constantColor) {
        s += "uniform lowp vec4 vireo_ConstantColor;\n";
    } else {
        s += in;
        s += " lowp vec4 vireo_Color;\n";
    }
    s += out;
    s += " lowp vec4 vireo_VaryingColor;\n";
    if (key.fogMode > 0) {
        s += "uniform highp vec4 vireo_FogParameters;\n";
        s += out;
        s += " highp float vireo_FogFactor;\n";
    }
    for (int32_t i = 0; i < key.unitCount; ++i) {
        s += in;
        s += " highp ";
        s += attributeType(key, i);
        appendFormat(s, " vireo_MultiTexCoord%d;\n", i);
        s += out;
        s += " highp ";
        s += coordinateType(key, i);
        appendFormat(s, " vireo_TexCoord%d;\n", i);
    }
    for (int32_t i = 0; i < key.unitCount; ++i) {
        if (unitNeedsMatrix(key, i)) {
            appendFormat(s, "uniform highp mat4 vireo_TextureMatrix%d;\n", i);
        }
    }
    const int32_t lights = std::min<int32_t>(key.lightCount, kGlesShaderLights);
    if (lit) {
        s += "uniform lowp vec4 vireo_MaterialEmissive;\nuniform lowp vec4 vireo_MaterialAmbient;\n"
             "uniform lowp vec4 vireo_MaterialDiffuse;\nuniform lowp vec4 vireo_MaterialSpecular;\n"
             "uniform highp float vireo_MaterialShininess;\nuniform lowp vec4 vireo_AmbientLight;\n";
        for (int32_t i = 0; i < lights; ++i) {
            appendFormat(s,
                         "uniform lowp vec4 vireo_LightColor%d;\nuniform highp vec4 vireo_LightPosition%d;\n",
                         i, i);
            // Directional lights get neither extra uniform, point lights get the attenuation, and
            // spot lights get both. The argument lists written in main follow the same split.
            if (lightKindOf(key, i) == 0) {
                appendFormat(s, "uniform highp vec4 vireo_LightSpotDirection%d;\n", i);
            }
            if (lightKindOf(key, i) != 1) {
                appendFormat(s, "uniform highp vec4 vireo_LightAttenuation%d;\n", i);
            }
        }
        // Comes after the uniforms, because vireo_addLight reads vireo_MaterialShininess.
        writeLightingFunctions(key, s);
    }
    s += "void main() {\n    gl_Position = vireo_MatrixMVP * vireo_Vertex;\n";
    if ((key.featureFlags & kFixedFunctionPoints) != 0) {
        s += "    gl_PointSize = 1.0;\n";
    }
    s += constantColor ? "    lowp vec4 color = vireo_ConstantColor;\n"
                       : "    lowp vec4 color = vireo_Color;\n";
    if (eye) {
        s += "    highp vec3 eyePosition = (vireo_MatrixMV * vireo_Vertex).xyz;\n";
    }
    if (normal) {
        // The w of 0 leaves translation out, and normalize removes a uniform scale of the
        // model-view matrix.
        s += "    highp vec3 eyeNormal = normalize((vireo_MatrixMV * vec4(vireo_Normal, 0.0)).xyz);\n";
    }
    for (int32_t i = 0; i < key.unitCount; ++i) {
        writeTexCoordAssignment(key, i, s);
    }
    if (key.fogMode > 0) {
        // The distance is the straight line to the eye, not the depth. A factor of 1 means no fog
        // and 0 full fog.
        s += "    highp float fogDistance = length(eyePosition);\n";
        // Linear fog is d * z + w: for a range of 10 to 30, z = -0.05 and w = 1.5, so distance 20
        // gives 0.5. Mode 2 gives exp2(-1) = 0.5 at distance 10 with x = 0.1. The remaining modes
        // square the product: with y = 0.1, distance 20 gives exp2(-4) = 0.0625.
        if (key.fogMode == 1) {
            s += "    vireo_FogFactor = clamp(fogDistance * vireo_FogParameters.z + vireo_FogParameters.w, "
                 "0.0, 1.0);\n";
        } else if (key.fogMode == 2) {
            s += "    vireo_FogFactor = clamp(exp2(-fogDistance * vireo_FogParameters.x), 0.0, 1.0);\n";
        } else {
            s += "    highp float fogAmount = fogDistance * vireo_FogParameters.y;\n"
                 "    vireo_FogFactor = clamp(exp2(-fogAmount * fogAmount), 0.0, 1.0);\n";
        }
    }
    if (lit) {
        // The eye is the origin of eye space, so the negated position points from the vertex to
        // the viewer. The light helpers add to diffuse and specular, which therefore have to start
        // at zero.
        s += "    highp vec3 diffuse = vec3(0.0);\n    highp vec3 specular = vec3(0.0);\n"
             "    highp vec3 eyeDirection = -normalize(eyePosition);\n";
        for (int32_t i = 0; i < lights; ++i) {
            const int32_t kind = lightKindOf(key, i);
            if (kind == 1) {
                appendFormat(s, "    vireo_directionalLight(vireo_LightColor%d, vireo_LightPosition%d, ", i,
                             i);
                s += "eyeNormal, eyeDirection, diffuse, specular);\n";
            } else if (kind == 0) {
                appendFormat(s, "    vireo_spotLight(vireo_LightColor%d, vireo_LightPosition%d, ", i, i);
                appendFormat(s, "vireo_LightSpotDirection%d, vireo_LightAttenuation%d, ", i, i);
                s += "eyePosition, eyeNormal, eyeDirection, diffuse, specular);\n";
            } else {
                appendFormat(s, "    vireo_pointLight(vireo_LightColor%d, vireo_LightPosition%d, ", i, i);
                appendFormat(s, "vireo_LightAttenuation%d, ", i);
                s += "eyePosition, eyeNormal, eyeDirection, diffuse, specular);\n";
            }
        }
        s += (key.featureFlags & kFixedFunctionColorMaterialAmbient) != 0
                 ? "    lowp vec4 ambientColor = color;\n"
                 : "    lowp vec4 ambientColor = vireo_MaterialAmbient;\n";
        s += (key.featureFlags & kFixedFunctionColorMaterialDiffuse) != 0
                 ? "    lowp vec4 diffuseColor = color;\n"
                 : "    lowp vec4 diffuseColor = vireo_MaterialDiffuse;\n";
        s += "    highp vec3 lit = vireo_MaterialEmissive.rgb + vireo_AmbientLight.rgb * ambientColor.rgb +\n"
             "                     diffuse * diffuseColor.rgb;\n";
        // Either way the specular part ends up in the single colour varying; no second colour is
        // passed to the fragment shader.
        if ((key.featureFlags & kFixedFunctionSeparateSpecular) != 0) {
            s += "    lit = clamp(lit, 0.0, 1.0) + clamp(specular * vireo_MaterialSpecular.rgb, 0.0, 1.0);\n";
        } else {
            s += "    lit += specular * vireo_MaterialSpecular.rgb;\n";
        }
        // Alpha comes from the diffuse colour alone. The vertex alpha thus survives lighting only
        // when the vertex colour replaces the diffuse material.
        s += "    vireo_VaryingColor = vec4(clamp(lit, 0.0, 1.0), diffuseColor.a);\n";
    } else {
        s += "    vireo_VaryingColor = color;\n";
    }
    s += "}\n";
    return s;
}

// ---- fragment shaders ----

CombinerWord decodeCombinerWord(uint32_t word) {
    // From the low end, the word holds source B (2 bits), its modifier (6), the operation (8),
    // source A (2), its modifier (6) and the scale (8). 0x02010104 reads as texture times the
    // alpha of the previous stage, doubled.
    CombinerWord decoded;
    decoded.sourceB = static_cast<int32_t>(word & 3u);
    decoded.modifierB = static_cast<int32_t>((word >> 2) & 0x3Fu);
    const uint32_t operation = (word >> 8) & 0xFFu;
    decoded.sourceA = static_cast<int32_t>((word >> 16) & 3u);
    decoded.modifierA = static_cast<int32_t>((word >> 18) & 0x3Fu);
    decoded.scale = static_cast<int32_t>((word >> 24) & 0xFFu);
    // A scale byte of 0 counts as 1, so a word that leaves it empty does not turn the stage black.
    if (decoded.scale == 0) {
        decoded.scale = 1;
    }
    // With the top bit clear, the byte is the operation number itself, and the third operand keeps
    // its defaults.
    if ((operation & 0x80u) == 0) {
        decoded.operation = static_cast<int32_t>(operation);
        return decoded;
    }
    decoded.sourceC = static_cast<int32_t>(operation & 3u);
    // The third operand always takes alpha; bits 3 and 4 of the byte add one-minus and no-channels.
    decoded.modifierC = static_cast<int32_t>(((operation & 0x18u) | 4u) >> 2);
    // Bits 5 and 6 choose the three-operand form. Byte 0xA1 has form 1, source 1 and modifier 1,
    // so it becomes operation 8, a * texel.a + b. Byte 0x88 has form 0, source 0 and modifier 3: a
    // mix of b and a by 1 - previous.a.
    switch ((operation >> 5) & 3u) {
    case 0:
        decoded.operation = 5;
        break;
    case 1:
        decoded.operation = 8;
        break;
    case 3:
        decoded.operation = 9;
        break;
    default:
        VIREO_REPORT_ERROR("A texture combiner uses the reserved three-operand form");
        decoded.operation = 5;
        break;
    }
    return decoded;
}

namespace {

enum class Channels { All, Color, Alpha };

// Bit 0 of the modifier selects alpha and bit 1 one-minus. The swizzle fits the operand to the
// width of the assignment: source 1 with modifier 3 gives (1.0 - texel.aaa) for colour and (1.0 -
// texel.a) for alpha.
void writeCombinerSource(int32_t unit, int32_t source, int32_t modifier, Channels channels, String& out) {
    const bool oneMinus = (modifier & 2) != 0;
    if (oneMinus) {
        out += "(1.0 - ";
    }
    switch (static_cast<uint32_t>(source)) {
    case kCombinerSourcePrevious:
        out += "previous";
        break;
    case kCombinerSourceTexture:
        out += "texel";
        break;
    case kCombinerSourceConstant:
        appendFormat(out, "vireo_TextureConstant%d", unit);
        break;
    case kCombinerSourcePrimary:
        out += "vireo_VaryingColor";
        break;
    default:
        logPrintf("Unknown texture combiner source %d\n", source);
        out += "vec4(1.0)";
        break;
    }
    if (modifier <= 3) {
        const bool alpha = (modifier & 1) != 0;
        if (channels == Channels::All) {
            out += alpha ? ".aaaa" : "";
        } else if (channels == Channels::Color) {
            out += alpha ? ".aaa" : ".rgb";
        } else {
            out += ".a";
        }
    }
    if (oneMinus) {
        out += ")";
    }
}

void writeCombinerExpression(int32_t unit, uint32_t word, Channels channels, String& out) {
    const CombinerWord c = decodeCombinerWord(word);
    // A dot product used as the alpha word writes nothing, so alpha keeps the value that color
    // already holds.
    if ((c.operation == 6 || c.operation == 7) && channels == Channels::Alpha) {
        return;
    }
    String a;
    String b;
    String third;
    // The dot products work on three components whatever the target is.
    const Channels operandChannels = (c.operation == 6 || c.operation == 7) ? Channels::Color : channels;
    writeCombinerSource(unit, c.sourceA, c.modifierA, operandChannels, a);
    writeCombinerSource(unit, c.sourceB, c.modifierB, operandChannels, b);
    // A third operand is an alpha; without one, the interpolation takes the unit's constant alpha.
    writeCombinerSource(unit, c.sourceC >= 0 ? c.sourceC : static_cast<int32_t>(kCombinerSourceConstant),
                        c.sourceC >= 0 ? (c.modifierC & ~1) | 1 : 1, Channels::Alpha, third);
    String expression;
    switch (c.operation) {
    case 0:
        expression = a;
        break;
    case 1:
        expression = a + " * " + b;
        break;
    case 2:
        expression = a + " + " + b;
        break;
    case 3:
        expression = a + " + " + b + " - 0.5";
        break;
    case 4:
        expression = a + " - " + b;
        break;
    case 5:
        // A third operand of 1 gives a and 0 gives b, hence b stands first in mix.
        expression = "mix(" + b + ", " + a + ", " + third + ")";
        break;
    case 6:
        // The operands are vectors packed into 0 to 1. For a = b = (1, 0.5, 0.5) the result is 4 *
        // 0.25 = 1. Operation 6 keeps the previous alpha, while 7 puts the product in all four
        // channels.
        expression = "vec4(vec3(4.0 * dot(" + a + " - 0.5, " + b + " - 0.5)), previous.a)";
        break;
    case 7:
        expression = "vec4(4.0 * dot(" + a + " - 0.5, " + b + " - 0.5))";
        break;
    case 8:
        expression = a + " * " + third + " + " + b;
        break;
    case 9:
        expression = a + " * " + third + " - " + b;
        break;
    default:
        VIREO_REPORT_ERROR("Unknown texture combiner operation");
        expression = channels == Channels::All
                         ? String("previous")
                         : String(channels == Channels::Color ? "previous.rgb" : "previous.a");
        break;
    }
    // Operations 6 and 7 build a vec4 even in a colour pass, so they need the whole of color as
    // their target.
    const bool allChannels = channels == Channels::All || c.operation == 6 || c.operation == 7;
    out +=
        allChannels ? "    color = " : (channels == Channels::Color ? "    color.rgb = " : "    color.a = ");
    // The brackets make the scale apply to the whole expression; without them a + b would scale b
    // alone.
    if (c.scale != 1) {
        out += "(";
        out += expression;
        appendFormat(out, ") * %d.0", c.scale);
    } else {
        out += expression;
    }
    out += ";\n";
}

void writeTextureStageSource(const GlesFixedFunctionKey& key, int32_t unit, bool es3, String& out) {
    const bool cube = unitIsCube(key, unit);
    const char* sampler = es3 ? "texture" : (cube ? "textureCube" : "texture2D");
    char line[160];
    if (cube) {
        std::snprintf(line, sizeof(line), "    texel = %s(vireo_Sampler%d, vireo_TexCoord%d);\n", sampler,
                      unit, unit);
    } else if (key.texGenModes[unit] == kTexGenObjectLinear) {
        std::snprintf(line, sizeof(line), "    texel = %s(vireo_Sampler%d, projected%d);\n", sampler, unit,
                      unit);
    } else {
        std::snprintf(line, sizeof(line), "    texel = %s(vireo_Sampler%d, vireo_TexCoord%d);\n", sampler,
                      unit, unit);
    }
    out += line;
    // previous is a copy, so an alpha pass still sees the stage's input after the colour pass has
    // overwritten color. Unit 0 starts from the interpolated vertex colour.
    out += unit == 0 ? "    previous = vireo_VaryingColor;\n" : "    previous = color;\n";
    const uint32_t colorWord = key.colorCombiners[unit];
    const uint32_t alphaWord = key.alphaCombiners[unit];
    // Equal words need only one vec4 assignment. Otherwise colour must go first, because a dot
    // product there writes alpha too and the alpha pass then replaces it.
    if (colorWord == alphaWord) {
        writeCombinerExpression(unit, colorWord, Channels::All, out);
    } else {
        writeCombinerExpression(unit, colorWord, Channels::Color, out);
        writeCombinerExpression(unit, alphaWord, Channels::Alpha, out);
    }
}

} // namespace

String generateFixedFunctionFragmentShader(const GlesFixedFunctionKey& key, int32_t version) {
    const bool es3 = version >= kGlslVersionEs3;
    const char* in = es3 ? "in" : "varying";
    const bool alphaTest = key.alphaTest != 0 && key.alphaTest != 8;
    String s;
    if (es3) {
        s += "#version 300 es\n";
    }
    // GLSL ES gives fragment shaders no default precision for floats, so one has to be set before
    // the first declaration without a qualifier.
    s += "precision highp float;\n";
    s += in;
    s += " lowp vec4 vireo_VaryingColor;\n";
    if (alphaTest) {
        s += "uniform lowp float vireo_AlphaReference;\n";
    }
    if (key.fogMode > 0) {
        s += in;
        s += " highp float vireo_FogFactor;\nuniform lowp vec4 vireo_FogColor;\n";
    }
    for (int32_t i = 0; i < key.unitCount; ++i) {
        s += in;
        s += " highp ";
        s += coordinateType(key, i);
        appendFormat(s, " vireo_TexCoord%d;\n", i);
        appendFormat(s,
                     unitIsCube(key, i) ? "uniform samplerCube vireo_Sampler%d;\n"
                                        : "uniform sampler2D vireo_Sampler%d;\n",
                     i);
        appendFormat(s, "uniform lowp vec4 vireo_TextureConstant%d;\n", i);
    }
    // GLSL ES 3.00 has no gl_FragColor, so the shader declares its own output.
    if (es3) {
        s += "out lowp vec4 vireo_FragColor;\n";
    }
    s += "void main() {\n    lowp vec4 color = vireo_VaryingColor;\n";
    if (key.unitCount > 0) {
        s += "    lowp vec4 texel;\n    lowp vec4 previous;\n";
    }
    for (int32_t i = 0; i < key.unitCount; ++i) {
        // The divide stands ahead of the stages so that writeTextureStageSource can sample with
        // projected followed by the unit number. Doing it per fragment keeps the projection exact
        // across a triangle.
        if (!unitIsCube(key, i) && key.texGenModes[i] == kTexGenObjectLinear) {
            appendFormat(s, "    highp vec2 projected%d = vireo_TexCoord%d.xy / ", i, i);
            appendFormat(s, "vireo_TexCoord%d.w;\n", i);
        }
    }
    for (int32_t i = 0; i < key.unitCount; ++i) {
        writeTextureStageSource(key, i, es3, s);
    }
    if (alphaTest) {
        // Indexed by the alpha function. 5 writes "if (!(color.a > vireo_AlphaReference))" and
        // discards when the comparison fails. 1 passes nothing, so it discards without comparing,
        // and the first two entries stay empty.
        static constexpr const char* kComparisons[] = {"", "", "<", "==", "<=", ">", "!=", ">="};
        if (key.alphaTest == 1) {
            s += "    discard;\n";
        } else if (key.alphaTest < 8) {
            s += "    if (!(color.a ";
            s += kComparisons[key.alphaTest];
            s += " vireo_AlphaReference)) {\n        discard;\n    }\n";
        }
    }
    const char* target = es3 ? "vireo_FragColor" : "gl_FragColor";
    s += "    ";
    s += target;
    // Fog changes only rgb, so the alpha used for blending is the one that was tested.
    s += key.fogMode > 0 ? " = vec4(mix(vireo_FogColor.rgb, color.rgb, vireo_FogFactor), color.a);\n"
                         : " = color;\n";
    s += "}\n";
    return s;
}

// ---- the program cache ----

namespace {

struct ProgramKeyLess {
    bool operator()(const GlesFixedFunctionKey& a, const GlesFixedFunctionKey& b) const {
        return lessFixedFunctionKey(a, b);
    }
};
// Lets a full key find a shader that was built for another key, provided the two agree in what the
// vertex generator reads.
struct VertexKeyLess {
    bool operator()(const GlesFixedFunctionKey& a, const GlesFixedFunctionKey& b) const {
        return lessVertexShaderKey(a, b);
    }
};
struct FragmentKeyLess {
    bool operator()(const GlesFixedFunctionKey& a, const GlesFixedFunctionKey& b) const {
        return lessFragmentShaderKey(a, b);
    }
};

// Owns the programs and the GL shader names. A shader may be linked into several programs, so it
// is deleted from its own map and not along with a program.
struct FixedFunctionProgramCache {
    TreeMap<GlesFixedFunctionKey, GlesLinkedProgram*, kMemLabelTreeMapNodes, ProgramKeyLess> programs;
    TreeMap<GlesFixedFunctionKey, uint32_t, kMemLabelTreeMapNodes, VertexKeyLess> vertexShaders;
    TreeMap<GlesFixedFunctionKey, uint32_t, kMemLabelTreeMapNodes, FragmentKeyLess> fragmentShaders;
    // The program returned last with its key: draw after draw mostly asks for the same state, and a key of
    // the same bytes skips the look-up.
    GlesFixedFunctionKey lastKey = {};
    GlesLinkedProgram* lastProgram = nullptr;
};

// Created on first use and never destroyed, so no GL call is made for it while the process shuts
// down.
FixedFunctionProgramCache& programCache() {
    static FixedFunctionProgramCache* cache = new FixedFunctionProgramCache();
    return *cache;
}

// The program of a key the cache has no program for, linked from the cached shaders of its parts (each
// generated and compiled when the cache has none).
GlesLinkedProgram* buildFixedFunctionProgram(FixedFunctionProgramCache& cache,
                                             const GlesFixedFunctionKey& key, GlesDeviceState& state,
                                             int32_t version) {
    // The version is not part of the key: a cached shader keeps the version it was first generated
    // with. The cache has to be cleared before programs of another version are requested.
    const GlesApi& gl = gles();
    uint32_t vertexShader = 0;
    auto vertex = cache.vertexShaders.find(key);
    if (vertex != cache.vertexShaders.end()) {
        vertexShader = vertex->second;
    } else {
        vertexShader = gl.glCreateShader(GL_VERTEX_SHADER);
        const String text = generateFixedFunctionVertexShader(key, version);
        compileGlesShader(vertexShader, 0, text.c_str());
        cache.vertexShaders.insert({key, vertexShader});
    }
    uint32_t fragmentShader = 0;
    auto fragment = cache.fragmentShaders.find(key);
    if (fragment != cache.fragmentShaders.end()) {
        fragmentShader = fragment->second;
    } else {
        fragmentShader = gl.glCreateShader(GL_FRAGMENT_SHADER);
        const String text = generateFixedFunctionFragmentShader(key, version);
        compileGlesShader(fragmentShader, 1, text.c_str());
        cache.fragmentShaders.insert({key, fragmentShader});
    }
    GlesLinkedProgram* program = new GlesLinkedProgram(vertexShader, fragmentShader, state);
    cache.programs.insert({key, program});
    return program;
}

} // namespace

GlesLinkedProgram* getFixedFunctionProgram(const GlesFixedFunctionKey& key, GlesDeviceState& state,
                                           int32_t version) {
    FixedFunctionProgramCache& cache = programCache();
    // The null test covers the time before the first program and after a clear, when lastKey says
    // nothing useful. A key with equal fields but other bytes merely misses this shortcut and is
    // found in the tree.
    if (cache.lastProgram != nullptr && std::memcmp(&key, &cache.lastKey, sizeof(key)) == 0) {
        return cache.lastProgram;
    }
    auto found = cache.programs.find(key);
    GlesLinkedProgram* program =
        found != cache.programs.end() ? found->second : buildFixedFunctionProgram(cache, key, state, version);
    cache.lastKey = key;
    cache.lastProgram = program;
    return program;
}

// Pass forgetOnly when the GL context is already gone and its names with it. Program pointers
// handed out earlier are dangling after this call, so callers must ask for them again.
void clearFixedFunctionProgramCache(bool forgetOnly) {
    FixedFunctionProgramCache& cache = programCache();
    // Reset first, since the shortcut in getFixedFunctionProgram would otherwise return a deleted
    // program.
    cache.lastProgram = nullptr;
    const bool deleteNames = !forgetOnly && isGlesApiLoaded();
    for (auto& entry : cache.vertexShaders) {
        if (deleteNames) {
            gles().glDeleteShader(entry.second);
        }
    }
    for (auto& entry : cache.fragmentShaders) {
        if (deleteNames) {
            gles().glDeleteShader(entry.second);
        }
    }
    for (auto& entry : cache.programs) {
        // Without name deletion, the program has to drop its names before its destructor runs.
        if (!deleteNames) {
            entry.second->forgetNames();
        }
        delete entry.second;
    }
    cache.programs.clear();
    cache.vertexShaders.clear();
    cache.fragmentShaders.clear();
}

// The shader counts can be lower than the program count: two keys that differ only in the alpha
// test give two programs, two fragment shaders and one vertex shader.
FixedFunctionCacheSizes getFixedFunctionCacheSizes() {
    FixedFunctionProgramCache& cache = programCache();
    FixedFunctionCacheSizes sizes;
    sizes.programs = static_cast<int32_t>(cache.programs.size());
    sizes.vertexShaders = static_cast<int32_t>(cache.vertexShaders.size());
    sizes.fragmentShaders = static_cast<int32_t>(cache.fragmentShaders.size());
    return sizes;
}

// ---- texture matrices ----

bool computeTexGenMatrix(const GlesDeviceState& state, int32_t unit, const Matrix4x4& world,
                         const Matrix4x4& modelView, Matrix4x4& out) {
    // Returns false only for an identity matrix. out is filled in that case as well, because
    // object-linear and sphere-map shaders multiply by the matrix uniform even then.
    const GlesTextureUnitState& u = state.units[unit];
    const int32_t mode = u.texGenMode;
    if (mode > kTexGenCubeNormal) {
        VIREO_REPORT_ERROR("Unknown texture-coordinate generation mode");
        return true;
    }
    if (mode == kTexGenEyeLinear) {
        // Joins the two matrices, since the vertex shader has no branch for this mode and applies
        // a single texture matrix.
        multiplyMatrix4x4(u.matrix, modelView, out);
        return true;
    }
    if (mode == kTexGenCubeReflection || mode == kTexGenCubeNormal) {
        out = modelView;
        // Measures the object's scale by the first column of the world matrix, which stands for
        // all three axes only if the scale is uniform. A world scale of 2 gives length 2 and
        // factor 0.5; a zero column leaves the factor at 1.
        const float length =
            std::sqrt(world.m[0] * world.m[0] + world.m[1] * world.m[1] + world.m[2] * world.m[2]);
        const float scale = length > 0.0f ? 1.0f / length : 1.0f;
        for (int32_t column = 0; column < 3; ++column) {
            for (int32_t row = 0; row < 3; ++row) {
                out.m[row + 4 * column] *= scale;
            }
        }
        // The generated coordinate is a direction: no translation.
        out.m[12] = 0.0f;
        out.m[13] = 0.0f;
        out.m[14] = 0.0f;
        out.m[15] = 1.0f;
        return true;
    }
    if (u.identityMatrix != 0) {
        out.setIdentity();
        return false;
    }
    out = u.matrix;
    return true;
}

} // namespace vireo
