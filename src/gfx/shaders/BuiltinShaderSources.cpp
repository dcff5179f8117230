// The source texts of the shaders the program always has: the default shader, which materials without a
// shader and shaders that cannot be drawn fall back to; the clear shader, whose eight passes clear the
// viewport's part of a target for each combination of the colour, depth and stencil clear flags; the lit
// diffuse shader that the render paths light (base and additive per-pixel passes with their shadowed and
// lightmapped variants and their cookies, a per-vertex pass, the shadow writer, the screen-space shadow
// gathering and the light pre-pass's base and final passes); the sky gradient; the screen-space shadow
// blurs; and the screen shader, which draws one texture times the vertex colour over a frame. The light
// pre-pass's light shader and the image copy of the default blit are in PrepassShaderSources.cpp.
#include "gfx/shaders/BuiltinShaderSources.h"
#include "gfx/shaders/Shader.h"

#include "gfx/shaders/LitShaderText.h"

#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderKeywords.h"

#include "core/memory/MemoryManager.h"

#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace vireo {

namespace {

// A plain colour: the material's "_Colour" (white unless set), unlit, over a constant combine so that no
// texture is read.
constexpr char kDefaultShaderSource[] = R"(shader "Hidden/Plain Look" {
    properties {
        _Colour ("Colour", colour) = (1, 1, 1, 1)
        albedo ("Albedo", 2d) = "white"
    }
    alternative {
        pass { lighting off stage albedo { combine constant constant [_Colour] } }
    }
})";

// The screen texture times the vertex colour, blended by its alpha, with no depth test or write: the
// screen image and the screen-space pictures drawn over a frame.
constexpr char kScreenShaderSource[] = R"(shader "Hidden/Screen Texture" {
    properties {
        _ScreenTexture ("Screen", 2d) = "white"
    }
    alternative {
        pass {
            cull off depthtest always depthwrite off lighting off blend srcalpha oneminussrcalpha
            stage _ScreenTexture { combine texture * primary }
        }
    }
})";

// The pass of one combination of the clear flags (colour 1, depth 2, stencil 4): the quad's vertex colour
// where colour is cleared, its depth where depth is, the reference value where stencil is; the depth test
// always passes.
std::string clearShaderPass(int flags) {
    std::string pass = "        pass { cull off depthtest always lighting off";
    pass += (flags & 1) != 0 ? " colourmask rgba" : " colourmask 0";
    pass += (flags & 2) != 0 ? " depthwrite on" : " depthwrite off";
    if ((flags & 4) != 0) {
        pass += " stencil { ref 0 compare always pass replace }";
    }
    pass += " }\n";
    return pass;
}

std::string buildClearShaderSource() {
    std::string source = "shader \"Hidden/Clear Targets\" {\n    alternative {\n";
    for (int flags = 0; flags < 8; ++flags) {
        source += clearShaderPass(flags);
    }
    source += "    }\n}\n";
    return source;
}

} // namespace

// The lit diffuse shader's GLSL, written once for both dialects: the dialect names its tag and the vertex
// section's inputs and clip-space position, the body is shared. Each program has one vertex and one
// fragment section (the OpenGL ES devices take the first of each and treat the rest as common text). The
// render paths write the light values into the built-in vectors (vr_LightColor0.., vr_LightPosition0.. with
// w 0 for a direction towards the light and 1 for a position, vr_LightAttenuation0.x the quadratic factor,
// the seven ambient-probe coefficients); a shadowed light's map goes to vr_ShadowMapTexture, its split
// values to the uniforms of litShadow below. The object's world matrix (LIT_OBJECT_TO_WORLD) is the one the
// device sends before every draw, so that draws of one prepared pass at different places (a dynamic batch,
// whose vertices are already in world space under an identity world matrix) each transform by their own.
const LitDialect kLitDesktopDialect{
    "#glsl\n", R"(#define LIT_POSITION gl_Vertex
#define LIT_NORMAL gl_Normal
#define LIT_UV gl_MultiTexCoord0
#define LIT_UV1 gl_MultiTexCoord1
#define LIT_CLIP (gl_ModelViewProjectionMatrix * gl_Vertex)
#define LIT_VIEW_POSITION (gl_ModelViewMatrix * gl_Vertex)
uniform mat4 _vireoObjectToWorld;
#define LIT_OBJECT_TO_WORLD _vireoObjectToWorld
)",
    "#define LIT_SHADOW_SAMPLER sampler2DShadow\n#define LIT_SHADOW_COMPARE(s, c) shadow2D(s, c).r\n"};
// The OpenGL ES devices give the fragment section its precision statement themselves; OpenGL ES 3 takes
// the same GLSL ES text under its own tag.
constexpr char kLitGlesVertexInputs[] = R"(attribute highp vec4 vireo_Vertex;
attribute mediump vec3 vireo_Normal;
attribute mediump vec4 vireo_MultiTexCoord0;
attribute mediump vec4 vireo_MultiTexCoord1;
uniform highp mat4 vireo_MatrixMVP;
uniform highp mat4 vireo_MatrixMV;
uniform highp mat4 vireo_MatrixWorld;
#define LIT_POSITION vireo_Vertex
#define LIT_NORMAL vireo_Normal
#define LIT_UV vireo_MultiTexCoord0
#define LIT_UV1 vireo_MultiTexCoord1
#define LIT_CLIP (vireo_MatrixMVP * vireo_Vertex)
#define LIT_VIEW_POSITION (vireo_MatrixMV * vireo_Vertex)
#define LIT_OBJECT_TO_WORLD vireo_MatrixWorld
)";
// Where the OpenGL ES compiler lacks shadow samplers (the variant is then never chosen: such a device has no
// hardware shadow maps) the variant still compiles, comparing as the plain sampling does.
constexpr char kLitGlesNativeShadowHead[] = R"(#extension GL_EXT_shadow_samplers : enable
#ifdef GL_EXT_shadow_samplers
#define LIT_SHADOW_SAMPLER sampler2DShadow
#define LIT_SHADOW_COMPARE(s, c) shadow2DEXT(s, c)
#else
#define LIT_SHADOW_SAMPLER sampler2D
#define LIT_SHADOW_COMPARE(s, c) (c.z > texture2D(s, c.xy).r ? 0.0 : 1.0)
#endif
)";
const LitDialect kLitGlesDialect{"#gles\n", kLitGlesVertexInputs, kLitGlesNativeShadowHead};
// OpenGL ES 3 compares in its core sampler, which only GLSL ES 3.00 names: a natively compared variant is
// written in that language.
constexpr char kLitGles3NativeShadowHead[] = R"(#define LIT_SHADOW_SAMPLER highp sampler2DShadow
#define LIT_SHADOW_COMPARE(s, c) texture(s, c)
)";
const LitDialect kLitGles3Dialect{"#gles3\n", kLitGlesVertexInputs, kLitGles3NativeShadowHead, true};

std::string litInLaterShadingLanguage(const std::string& text) {
    static constexpr char kTag[] = "#gles3\n";
    static constexpr char kVertexStart[] = "#ifdef VERTEX\n";
    static constexpr char kFragmentStart[] = "#endif\n#ifdef FRAGMENT\n";
    static constexpr char kEnd[] = "#endif\n";
    const size_t tag = text.rfind(kTag, 0) == 0 ? sizeof(kTag) - 1 : 0;
    const size_t vertex = text.find(kVertexStart, tag);
    const size_t fragment = vertex == std::string::npos ? vertex : text.find(kFragmentStart, vertex);
    const size_t endLength = sizeof(kEnd) - 1;
    if (fragment == std::string::npos || text.size() < fragment + endLength ||
        text.compare(text.size() - endLength, endLength, kEnd) != 0) {
        return text;
    }
    const std::string shared = text.substr(tag, vertex - tag);
    const size_t vertexBody = vertex + sizeof(kVertexStart) - 1;
    const size_t fragmentBody = fragment + sizeof(kFragmentStart) - 1;
    std::string out = text.substr(0, tag);
    out += "#version 300 es\n#define texture2D texture\n#define textureCube texture\n";
    out += "#ifdef VERTEX\n#define attribute in\n#define varying out\n";
    out += shared + text.substr(vertexBody, fragment - vertexBody);
    out += "#endif\n#ifdef FRAGMENT\n#define varying in\nout mediump vec4 litFragColor;\n";
    out += "#define gl_FragColor litFragColor\n";
    out += shared + text.substr(fragmentBody);
    return out;
}

std::string litProgramStart(const LitDialect& dialect, const LitVariant& variant) {
    std::string text = dialect.tag;
    if (variant.shadow == LitShadow::kDepth && variant.native) {
        text += dialect.nativeShadowHead;
    }
    return text;
}

// The start of a program's vertex section in the dialect.
std::string litVertexSection(const LitDialect& dialect) {
    return std::string("#ifdef VERTEX\n") + dialect.vertexInputs;
}

// The ambient term of the probe coefficients for a world normal.
const char kLitAmbientFunction[] = R"(uniform vec4 vr_ProbeCoefficient0;
uniform vec4 vr_ProbeCoefficient1;
uniform vec4 vr_ProbeCoefficient2;
uniform vec4 vr_ProbeCoefficient3;
uniform vec4 vr_ProbeCoefficient4;
uniform vec4 vr_ProbeCoefficient5;
uniform vec4 vr_ProbeCoefficient6;
vec3 litAmbient(vec3 n) {
    vec4 n1 = vec4(n, 1.0);
    vec3 a = vec3(dot(vr_ProbeCoefficient0, n1), dot(vr_ProbeCoefficient1, n1), dot(vr_ProbeCoefficient2, n1));
    vec4 q = n.xyzz * n.yzzx;
    vec3 b = vec3(dot(vr_ProbeCoefficient3, q), dot(vr_ProbeCoefficient4, q), dot(vr_ProbeCoefficient5, q));
    return a + b + vr_ProbeCoefficient6.rgb * (n.x * n.x - n.y * n.y);
}
)";

// One light at a world position: its colour times the cosine and the attenuation.
const char kLitLightFunction[] =
    R"(vec3 litLight(vec4 position, vec4 colour, float quadratic, vec3 worldPos, vec3 n) {
    vec3 toLight = position.xyz - worldPos * position.w;
    float squared = dot(toLight, toLight);
    float attenuation = 1.0 / (1.0 + quadratic * squared * position.w);
    return colour.rgb * max(dot(n, normalize(toLight)), 0.0) * attenuation;
}
)";

// The share of a spot light inside its cone at a world point (_SpotCone: the axis and the cotangent of the
// half angle, 0 for a light without a cone; _SpotConeEdge x: the edge's sharpness): full inside, falling to
// none over the cone's outer edge, none behind the light.
const char kLitSpotConeFunction[] = R"(uniform vec4 _SpotCone;
uniform vec4 _SpotConeEdge;
float litSpotCone(vec3 worldPos) {
    if (_SpotCone.w <= 0.0) {
        return 1.0;
    }
    vec3 fromLight = worldPos - vr_LightPosition0.xyz;
    float along = dot(fromLight, _SpotCone.xyz);
    if (along <= 0.0) {
        return 0.0;
    }
    float across = length(fromLight - _SpotCone.xyz * along);
    return clamp((1.0 - across * _SpotCone.w / along) * _SpotConeEdge.x, 0.0, 1.0);
}
)";

// The depth a shadow map holds, packed into four 8-bit channels.
const char kLitDepthFunctions[] = R"(vec4 litPackDepth(float d) {
    vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * clamp(d, 0.0, 0.999999));
    return e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
float litUnpackDepth(vec4 c) {
    return dot(c, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}
)";

// The shadow a light's map throws on a world point: 1 lit, 1 - strength in shadow. The map holds one tile
// per split; the point's split is the first split sphere that holds it when the splits have spheres
// (their squared radii are not negative), else the split whose camera-depth range holds it. A point that
// no split covers is lit, and so is a point outside the map's volume (beyond a spot light's cone or range).
// The shadow fades out towards the shadow distance: _ShadowFade z and w scale and offset the distance from
// _ShadowFadeCenter (w 1) or the camera depth (w 0) into the share faded.
// _WorldToShadow .. _WorldToShadow3 take a world point to each split's tile, _ShadowSplitBias holds each
// split's depth bias, _ShadowSplitParams x the split count and y the light's strength; the map is a depth
// texture, or holds the depth packed into colour when _ShadowMapEncoding.x is 1.
constexpr char kLitShadowFunction[] = R"(uniform vec4 _ShadowSplitNear;
uniform vec4 _ShadowSplitFar;
uniform vec4 _ShadowSplitBias;
uniform vec4 _ShadowSplitParams;
uniform vec4 _ShadowDepthPlane;
uniform vec4 _ShadowSplitSphere0;
uniform vec4 _ShadowSplitSphere1;
uniform vec4 _ShadowSplitSphere2;
uniform vec4 _ShadowSplitSphere3;
uniform vec4 _ShadowSplitRadii;
uniform vec4 _ShadowFade;
uniform vec4 _ShadowFadeCenter;
uniform vec4 _ShadowMapEncoding;
LIT_SHADOW_SAMPLER
vec4 litSplitWeights(vec3 p) {
    if (_ShadowSplitParams.x < 1.5) {
        return vec4(1.0, 0.0, 0.0, 0.0);
    }
    vec4 inside;
    if (_ShadowSplitRadii.x >= 0.0) {
        vec3 d0 = p - _ShadowSplitSphere0.xyz;
        vec3 d1 = p - _ShadowSplitSphere1.xyz;
        vec3 d2 = p - _ShadowSplitSphere2.xyz;
        vec3 d3 = p - _ShadowSplitSphere3.xyz;
        vec4 squared = vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3));
        inside = vec4(lessThan(squared, _ShadowSplitRadii));
    } else {
        vec4 z = vec4(dot(_ShadowDepthPlane.xyz, p) + _ShadowDepthPlane.w);
        inside = vec4(greaterThanEqual(z, _ShadowSplitNear)) * vec4(lessThan(z, _ShadowSplitFar));
    }
    inside *= vec4(1.0, step(1.5, _ShadowSplitParams.x), step(2.5, _ShadowSplitParams.x),
                   step(3.5, _ShadowSplitParams.x));
    return vec4(inside.x, inside.y * (1.0 - inside.x), inside.z * (1.0 - max(inside.x, inside.y)),
                inside.w * (1.0 - max(max(inside.x, inside.y), inside.z)));
}
float litShadowFade(vec3 p) {
    float away = _ShadowFadeCenter.w > 0.5 ? length(p - _ShadowFadeCenter.xyz)
                                           : dot(_ShadowDepthPlane.xyz, p) + _ShadowDepthPlane.w;
    return clamp(away * _ShadowFade.z + _ShadowFade.w, 0.0, 1.0);
}
float litShadow(vec3 p) {
    vec4 w = litSplitWeights(p);
    float covered = dot(w, vec4(1.0));
    if (covered < 0.5) {
        return 1.0;
    }
    vec4 c = w.x * litShadowCoord0 + w.y * litShadowCoord1 + w.z * litShadowCoord2 + w.w * litShadowCoord3;
    vec3 s = c.xyz / c.w;
    if (c.w <= 0.0 || any(lessThan(s, vec3(0.0))) || any(greaterThan(s, vec3(1.0)))) {
        return 1.0;
    }
    float shadow = mix(1.0 - _ShadowSplitParams.y, 1.0, litShadowLit(s.xy, s.z - dot(w, _ShadowSplitBias)));
    return mix(shadow, 1.0, litShadowFade(p));
}
)";

// The shadow of a point light on a world point: its cube map holds per direction from the light (mirrored
// in y) the nearest caster's distance over the light's range (_ShadowLightPosition: the light's position
// and 1 / range).
constexpr char kLitCubeShadowFunction[] = R"(uniform vec4 _ShadowLightPosition;
uniform vec4 _ShadowSplitBias;
uniform vec4 _ShadowSplitParams;
uniform samplerCube vr_ShadowMapTexture;
float litShadow(vec3 p) {
    vec3 d = p - _ShadowLightPosition.xyz;
    float reach = length(d) * _ShadowLightPosition.w;
    float stored = litUnpackDepth(textureCube(vr_ShadowMapTexture, d * vec3(1.0, -1.0, 1.0)));
    return reach - _ShadowSplitBias.x > stored ? 1.0 - _ShadowSplitParams.y : 1.0;
}
)";

// The shadow of a directional light gathered on the screen: its texture holds each pixel's shadow
// (_ShadowScreenParams take window coordinates to it: scale x, y, then offset).
constexpr char kLitScreenShadowFunction[] = R"(uniform vec4 _ShadowScreenParams;
uniform sampler2D vr_ShadowMapTexture;
float litShadow(vec3 p) {
    return texture2D(vr_ShadowMapTexture, gl_FragCoord.xy * _ShadowScreenParams.xy + _ShadowScreenParams.zw).r;
}
)";

// How a 2D map is read: the stored depth compared here (packed into colour when _ShadowMapEncoding.x is 1,
// else the red channel of a depth texture), or the device's own comparison of a depth texture (1 lit, 0 in
// shadow, filtered between the texels the device blends).
constexpr char kLitPlainDepthSampling[] = R"(uniform sampler2D vr_ShadowMapTexture;
float litShadowLit(vec2 uv, float depth) {
    vec4 texel = texture2D(vr_ShadowMapTexture, uv);
    float stored = _ShadowMapEncoding.x > 0.5 ? litUnpackDepth(texel) : texel.r;
    return depth > stored ? 0.0 : 1.0;
}
)";
constexpr char kLitNativeDepthSampling[] = R"(uniform LIT_SHADOW_SAMPLER vr_ShadowMapTexture;
float litShadowLit(vec2 uv, float depth) {
    return LIT_SHADOW_COMPARE(vr_ShadowMapTexture, vec3(uv, depth));
}
)";

namespace {

// The 2D shadow function with its sampling in place of the sampler line.
std::string litDepthShadowFunction(bool native) {
    std::string text = kLitShadowFunction;
    const std::string marker = "LIT_SHADOW_SAMPLER\n";
    text.replace(text.find(marker), marker.size(), native ? kLitNativeDepthSampling : kLitPlainDepthSampling);
    return text;
}

} // namespace

// The cookie's share of the light at a world point: the alpha of the light texture where
// _WorldToLightTexture takes the point (a spot light's projection is divided through and centred, none
// behind the light; a directional light's coordinates repeat; a point light's are a direction in its frame).
std::string litCookieFunction(LitCookie cookie) {
    if (cookie == LitCookie::kNone) {
        return "float litCookie(vec3 p) { return 1.0; }\n";
    }
    std::string text = "uniform mat4 _WorldToLightTexture;\n";
    text += cookie == LitCookie::kPoint ? "uniform samplerCube _LightTexture0;\n"
                                        : "uniform sampler2D _LightTexture0;\n";
    text += "float litCookie(vec3 p) {\n    vec4 c = _WorldToLightTexture * vec4(p, 1.0);\n";
    switch (cookie) {
    case LitCookie::kSpot:
        text += "    if (c.w <= 0.0) {\n        return 0.0;\n    }\n"
                "    return texture2D(_LightTexture0, c.xy / c.w + 0.5).a;\n";
        break;
    case LitCookie::kDirectional:
        text += "    return texture2D(_LightTexture0, c.xy).a;\n";
        break;
    default:
        text += "    return textureCube(_LightTexture0, c.xyz).a;\n";
        break;
    }
    text += "}\n";
    return text;
}

std::string litShadowFunction(const LitVariant& variant) {
    switch (variant.shadow) {
    case LitShadow::kDepth:
        return litDepthShadowFunction(variant.native);
    case LitShadow::kCube:
        return kLitCubeShadowFunction;
    case LitShadow::kScreen:
        return kLitScreenShadowFunction;
    default:
        return "";
    }
}

// The passes of the per-pixel programs: the base pass, an additive pass, the gathering of the shadow on
// the screen.
enum class LitPass { kBase, kExtra, kGather };

// A lightmapped variant reads the renderer's lightmap (_Lightmap0) at its second texture coordinates moved
// into its tile (vr_LightmapScaleOffset: scale x, y, offset z, w); the texel is the baked light itself and
// takes the place of the ambient term.
const char kLitLightmapDeclarations[] = R"(uniform vec4 vr_LightmapScaleOffset;
uniform sampler2D _Lightmap0;
varying vec2 litLightmapUv;
)";
const char kLitLightmapVertex[] =
    "    litLightmapUv = LIT_UV1.xy * vr_LightmapScaleOffset.xy + vr_LightmapScaleOffset.zw;\n";
const char kLitLightmapTerm[] = "texture2D(_Lightmap0, litLightmapUv).rgb";

// The per-pixel passes: the base pass lights with light 0 (the main light) and the ambient term (the
// lightmap's texel in a lightmapped variant), the additive pass with light 0 alone; shadowed variants read
// the shadow map, cookie variants the light's texture. The gathering pass writes the shadow of light 0's map
// on the pixel.
std::string litPixelProgram(const LitDialect& dialect, LitPass pass, const LitVariant& variant) {
    const bool shadowed = variant.shadow != LitShadow::kNone;
    const bool mapped = variant.shadow == LitShadow::kDepth;
    const bool lightmapped = variant.lightmapped && pass == LitPass::kBase;
    std::string text = litProgramStart(dialect, variant);
    text += R"(uniform vec4 vr_LightColor0;
uniform vec4 vr_LightPosition0;
uniform vec4 vr_LightAttenuation0;
uniform vec4 _Colour;
uniform sampler2D albedo;
varying vec3 litWorldPos;
varying vec3 litNormal;
varying vec2 litUv;
)";
    if (lightmapped) {
        text += kLitLightmapDeclarations;
    }
    if (mapped) {
        text += R"(uniform mat4 _WorldToShadow;
uniform mat4 _WorldToShadow1;
uniform mat4 _WorldToShadow2;
uniform mat4 _WorldToShadow3;
varying vec4 litShadowCoord0;
varying vec4 litShadowCoord1;
varying vec4 litShadowCoord2;
varying vec4 litShadowCoord3;
)";
    }
    text += litVertexSection(dialect);
    text += R"(void main() {
    vec4 world = LIT_OBJECT_TO_WORLD * LIT_POSITION;
    litWorldPos = world.xyz;
    litNormal = mat3(LIT_OBJECT_TO_WORLD[0].xyz, LIT_OBJECT_TO_WORLD[1].xyz, LIT_OBJECT_TO_WORLD[2].xyz) * LIT_NORMAL;
    litUv = LIT_UV.xy;
)";
    if (lightmapped) {
        text += kLitLightmapVertex;
    }
    if (mapped) {
        text += R"(    litShadowCoord0 = _WorldToShadow * world;
    litShadowCoord1 = _WorldToShadow1 * world;
    litShadowCoord2 = _WorldToShadow2 * world;
    litShadowCoord3 = _WorldToShadow3 * world;
)";
    }
    text += R"(    gl_Position = LIT_CLIP;
}
#endif
#ifdef FRAGMENT
)";
    text += kLitAmbientFunction;
    text += kLitLightFunction;
    text += kLitSpotConeFunction;
    if (shadowed) {
        text += kLitDepthFunctions;
        text += litShadowFunction(variant);
    }
    if (pass == LitPass::kGather) {
        // The shadow in red, the camera depth over the far plane in green and blue (for the blur).
        text += R"(uniform vec4 _ShadowScreenDepth;
void main() {
    float d = clamp((dot(_ShadowDepthPlane.xyz, litWorldPos) + _ShadowDepthPlane.w) * _ShadowScreenDepth.x, 0.0, 1.0);
    float high = floor(d * 255.0) / 255.0;
    gl_FragColor = vec4(litShadow(litWorldPos), high, (d - high) * 255.0, 1.0);
}
#endif
)";
        return text;
    }
    text += litCookieFunction(variant.cookie);
    text += R"(void main() {
    vec3 n = normalize(litNormal);
    vec4 surface = texture2D(albedo, litUv) * _Colour;
    vec3 light = litLight(vr_LightPosition0, vr_LightColor0, vr_LightAttenuation0.x, litWorldPos, n) *
                 (litSpotCone(litWorldPos) * litCookie(litWorldPos));
)";
    if (shadowed) {
        text += "    light *= litShadow(litWorldPos);\n";
    }
    if (pass == LitPass::kBase) {
        text += std::string("    gl_FragColor = vec4(surface.rgb * (") +
                (lightmapped ? kLitLightmapTerm : "litAmbient(n)") + " + light), surface.a);\n";
    } else {
        text += "    gl_FragColor = vec4(surface.rgb * light, 0.0);\n";
    }
    text += "}\n#endif\n";
    return text;
}

// The per-vertex pass: the ambient term (the lightmap's texel in a lightmapped variant) and up to four
// lights summed at each vertex.
std::string litVertexProgram(const LitDialect& dialect, bool lightmapped) {
    std::string text = dialect.tag;
    text += R"(uniform vec4 vr_LightColor0;
uniform vec4 vr_LightColor1;
uniform vec4 vr_LightColor2;
uniform vec4 vr_LightColor3;
uniform vec4 vr_LightPosition0;
uniform vec4 vr_LightPosition1;
uniform vec4 vr_LightPosition2;
uniform vec4 vr_LightPosition3;
uniform vec4 vr_LightAttenuation0;
uniform vec4 vr_LightAttenuation1;
uniform vec4 vr_LightAttenuation2;
uniform vec4 vr_LightAttenuation3;
uniform vec4 _Colour;
uniform sampler2D albedo;
varying vec3 litLighting;
varying vec2 litUv;
)";
    if (lightmapped) {
        text += kLitLightmapDeclarations;
    }
    text += litVertexSection(dialect);
    text += kLitAmbientFunction;
    text += kLitLightFunction;
    text += R"(void main() {
    vec3 world = (LIT_OBJECT_TO_WORLD * LIT_POSITION).xyz;
    vec3 n = normalize(mat3(LIT_OBJECT_TO_WORLD[0].xyz, LIT_OBJECT_TO_WORLD[1].xyz, LIT_OBJECT_TO_WORLD[2].xyz) * LIT_NORMAL);
)";
    text += lightmapped ? kLitLightmapVertex : "";
    text += lightmapped ? "    litLighting = " : "    litLighting = litAmbient(n) + ";
    text += R"(litLight(vr_LightPosition0, vr_LightColor0, vr_LightAttenuation0.x, world, n) +
                  litLight(vr_LightPosition1, vr_LightColor1, vr_LightAttenuation1.x, world, n) +
                  litLight(vr_LightPosition2, vr_LightColor2, vr_LightAttenuation2.x, world, n) +
                  litLight(vr_LightPosition3, vr_LightColor3, vr_LightAttenuation3.x, world, n);
    litUv = LIT_UV.xy;
    gl_Position = LIT_CLIP;
}
#endif
#ifdef FRAGMENT
void main() {
    vec4 surface = texture2D(albedo, litUv) * _Colour;
)";
    text += std::string("    gl_FragColor = vec4(surface.rgb * (litLighting") +
            (lightmapped ? std::string(" + ") + kLitLightmapTerm : std::string()) +
            "), surface.a);\n}\n#endif\n";
    return text;
}

// The shadow writer: the depth of the light's clip space, packed; for a point light's cube the distance
// from the light (the view's origin) over its range.
std::string litShadowWriterProgram(const LitDialect& dialect, LitShadow shadow) {
    std::string text = dialect.tag;
    if (shadow == LitShadow::kCube) {
        text += "uniform vec4 _ShadowLightPosition;\nvarying vec3 litFromLight;\n";
        text += litVertexSection(dialect);
        text += R"(void main() {
    gl_Position = LIT_CLIP;
    litFromLight = LIT_VIEW_POSITION.xyz;
}
#endif
#ifdef FRAGMENT
)";
        text += kLitDepthFunctions;
        text +=
            "void main() { gl_FragColor = litPackDepth(length(litFromLight) * _ShadowLightPosition.w); }\n"
            "#endif\n";
        return text;
    }
    text += "varying float litDepth;\n";
    text += litVertexSection(dialect);
    text += R"(void main() {
    gl_Position = LIT_CLIP;
    litDepth = gl_Position.z / gl_Position.w * 0.5 + 0.5;
}
#endif
#ifdef FRAGMENT
)";
    text += kLitDepthFunctions;
    text += "void main() { gl_FragColor = litPackDepth(litDepth); }\n#endif\n";
    return text;
}

namespace {

// The keywords that select a variant: its cookie's light kind (the light-kind keywords are the first built-in
// keywords, numbered as the kinds), its shadow's kind and the device's comparison.
std::string litVariantKeywords(const LitVariant& variant) {
    std::string keywords;
    const auto add = [&keywords](const char* keyword) {
        keywords += keywords.empty() ? keyword : std::string(" ") + keyword;
    };
    switch (variant.cookie) {
    case LitCookie::kSpot:
        add(kBuiltinShaderKeywords[kLightKindKeywordSpot]);
        break;
    case LitCookie::kDirectional:
        add(kBuiltinShaderKeywords[kLightKindKeywordDirectionalCookie]);
        break;
    case LitCookie::kPoint:
        add(kBuiltinShaderKeywords[kLightKindKeywordPointCookie]);
        break;
    default:
        break;
    }
    switch (variant.shadow) {
    case LitShadow::kDepth:
        add(kShadowKeywordDepthName);
        break;
    case LitShadow::kCube:
        add(kShadowKeywordCubeName);
        break;
    case LitShadow::kScreen:
        add(kShadowKeywordScreenName);
        break;
    default:
        break;
    }
    if (variant.native) {
        add(kShadowKeywordNativeName);
    }
    return keywords;
}

// A variant of a shadow, its comparison and a cookie, with the keywords that select it.
void litAddVariant(LitVariantList& list, LitShadow shadow, bool native, LitCookie cookie) {
    LitVariant variant;
    variant.shadow = shadow;
    variant.native = native;
    variant.cookie = cookie;
    variant.keywords = litVariantKeywords(variant);
    list.add(variant);
}

// The shadows a depth map gives: read plainly or with the device's comparison.
void litAddDepthVariants(LitVariantList& list, LitCookie cookie) {
    litAddVariant(list, LitShadow::kDepth, false, cookie);
    litAddVariant(list, LitShadow::kDepth, true, cookie);
}

// A directional light's shadows (none, its depth map, its shadow gathered on the screen) with the cookie.
void litAddDirectionalVariants(LitVariantList& list, LitCookie cookie) {
    litAddVariant(list, LitShadow::kNone, false, cookie);
    litAddDepthVariants(list, cookie);
    litAddVariant(list, LitShadow::kScreen, false, cookie);
}

// The gathering pass reads a directional light's depth map; the shadow writer writes a 2D map or a point
// light's cube.
LitVariantList litGatherVariants() {
    LitVariantList list;
    litAddDepthVariants(list, LitCookie::kNone);
    return list;
}

LitVariantList litCasterVariants() {
    LitVariantList list;
    litAddVariant(list, LitShadow::kNone, false, LitCookie::kNone);
    litAddVariant(list, LitShadow::kCube, false, LitCookie::kNone);
    return list;
}

} // namespace

LitVariantList litPlainVariants() {
    LitVariantList list;
    list.add(LitVariant());
    return list;
}

LitVariantList litMainLightVariants() {
    LitVariantList list;
    litAddDirectionalVariants(list, LitCookie::kNone);
    litAddDirectionalVariants(list, LitCookie::kDirectional);
    return list;
}

// A directional or point light without a cookie shares the variants without one (a point light adds its
// cube); a spot light always has its cookie (its own or the default one).
LitVariantList litLightVariants() {
    LitVariantList list;
    litAddDirectionalVariants(list, LitCookie::kNone);
    litAddVariant(list, LitShadow::kCube, false, LitCookie::kNone);
    litAddVariant(list, LitShadow::kNone, false, LitCookie::kSpot);
    litAddDepthVariants(list, LitCookie::kSpot);
    litAddDirectionalVariants(list, LitCookie::kDirectional);
    litAddVariant(list, LitShadow::kNone, false, LitCookie::kPoint);
    litAddVariant(list, LitShadow::kCube, false, LitCookie::kPoint);
    return list;
}

// Every variant of the list again with one more keyword that sets the switch the member names.
LitVariantList litWithSwitch(const LitVariantList& list, bool LitVariant::*member, const char* keyword) {
    LitVariantList out = list;
    for (size_t i = 0; i < list.count; ++i) {
        LitVariant variant = list.items[i];
        variant.*member = true;
        variant.keywords += variant.keywords.empty() ? keyword : std::string(" ") + keyword;
        out.add(variant);
    }
    return out;
}

namespace {

// The writers of the devices that read no GLSL, by platform word.
struct DeviceProgramWriterSlot {
    const char* word = nullptr;
    BuiltinDeviceProgramWriter writer = nullptr;
};
DeviceProgramWriterSlot g_deviceProgramWriters[4];

// One "compiled" line of the word with the body and the keywords.
std::string litCompiledEntry(const char* word, const std::string& body, const std::string& keywords) {
    std::string entry = std::string("                compiled \"") + word + "\" { " + body;
    if (!keywords.empty()) {
        entry += " keywords { " + keywords + " }";
    }
    return entry + " }\n";
}

} // namespace

void setBuiltinDeviceProgramWriter(const char* platformWord, BuiltinDeviceProgramWriter writer) {
    if (platformWord == nullptr) {
        return;
    }
    for (DeviceProgramWriterSlot& slot : g_deviceProgramWriters) {
        if (slot.word != nullptr && std::strcmp(slot.word, platformWord) == 0) {
            slot.writer = writer;
            return;
        }
    }
    for (DeviceProgramWriterSlot& slot : g_deviceProgramWriters) {
        if (slot.word == nullptr) {
            slot = {platformWord, writer};
            return;
        }
    }
}

void appendBuiltinDeviceEntries(const BuiltinProgramRequest& request, const std::string& keywords,
                                std::string& vertexEntries, std::string& pixelEntries) {
    for (const DeviceProgramWriterSlot& slot : g_deviceProgramWriters) {
        if (slot.writer == nullptr) {
            continue;
        }
        const BuiltinDeviceEntries entries = slot.writer(request);
        if (entries.vertex.empty() || entries.pixel.empty()) {
            continue;
        }
        vertexEntries += litCompiledEntry(slot.word, entries.vertex, keywords);
        pixelEntries += litCompiledEntry(slot.word, entries.pixel, keywords);
    }
}

std::string litVariantBlock(const LitProgram& program, const LitVariantList& variants,
                            BuiltinProgramKind kind) {
    std::string vertexEntries;
    std::string pixelEntries;
    for (size_t i = 0; i < variants.count; ++i) {
        const LitVariant& variant = variants.items[i];
        BuiltinProgramRequest request;
        request.kind = kind;
        request.shadow = variant.shadow;
        request.native = variant.native;
        request.cookie = variant.cookie;
        request.lightmapped = variant.lightmapped;
        request.highRange = variant.highRange;
        appendBuiltinDeviceEntries(request, variant.keywords, vertexEntries, pixelEntries);
    }
    std::string block = litVariantBlock(program, variants);
    if (pixelEntries.empty()) {
        return block;
    }
    const std::string close = "            }\n";
    block.insert(block.size() - close.size(), vertexEntries);
    return block + "            program frg {\n" + pixelEntries + close;
}

// A program block with one entry per dialect and variant.
std::string litVariantBlock(const LitProgram& program, const LitVariantList& variants) {
    std::string block = "            program vtx {\n";
    // A renderer without a platform word of its own (OpenGL ES 3) keeps every entry and draws with the
    // first its device takes (its own tag); the others keep only the entries that name their word, which no
    // renderer's word "opengles3" is.
    const std::pair<const char*, const LitDialect*> dialects[] = {{"opengles3", &kLitGles3Dialect},
                                                                  {"opengles2", &kLitGlesDialect},
                                                                  {"desktopgl", &kLitDesktopDialect}};
    for (const auto& [word, dialect] : dialects) {
        for (size_t i = 0; i < variants.count; ++i) {
            const LitVariant& variant = variants.items[i];
            std::string text = program(*dialect, variant);
            if (dialect->nativeInLaterLanguage && variant.native && variant.shadow == LitShadow::kDepth) {
                text = litInLaterShadingLanguage(text);
            }
            block += std::string("                compiled \"") + word + "\" { text `" + text + "`";
            if (!variant.keywords.empty()) {
                block += " keywords { " + variant.keywords + " }";
            }
            block += " }\n";
        }
    }
    block += "            }\n";
    return block;
}

namespace {

std::string buildLitShaderSource() {
    std::string source = R"(shader "Vireo/Lit Diffuse" {
    properties {
        _Colour ("Colour", colour) = (1, 1, 1, 1)
        albedo ("Albedo", 2d) = "white"
    }
    alternative {
        tags { order = "surfaces" }
        pass {
            name "base"
            tags { lightpass = "forwardfirst" }
)";
    source += litVariantBlock(
        [](const LitDialect& d, const LitVariant& v) { return litPixelProgram(d, LitPass::kBase, v); },
        litWithSwitch(litMainLightVariants(), &LitVariant::lightmapped, kLightmapOnKeyword),
        BuiltinProgramKind::kLitBase);
    source += R"(        }
        pass {
            name "extra"
            tags { lightpass = "forwardextra" }
            blend one one depthwrite off
)";
    source += litVariantBlock(
        [](const LitDialect& d, const LitVariant& v) { return litPixelProgram(d, LitPass::kExtra, v); },
        litLightVariants(), BuiltinProgramKind::kLitExtra);
    source += R"(        }
        pass {
            name "vertex"
            tags { lightpass = "vertexlit" }
)";
    source += litVariantBlock(
        [](const LitDialect& d, const LitVariant& v) { return litVertexProgram(d, v.lightmapped); },
        litWithSwitch(litPlainVariants(), &LitVariant::lightmapped, kLightmapOnKeyword),
        BuiltinProgramKind::kLitVertex);
    source += R"(        }
        pass {
            name "caster"
            tags { lightpass = "shadowwriter" }
            cull front
)";
    source += litVariantBlock(
        [](const LitDialect& d, const LitVariant& v) { return litShadowWriterProgram(d, v.shadow); },
        litCasterVariants(), BuiltinProgramKind::kLitCaster);
    source += R"(        }
        pass {
            name "gather"
            tags { lightpass = "shadowgathering" }
)";
    source += litVariantBlock(
        [](const LitDialect& d, const LitVariant& v) { return litPixelProgram(d, LitPass::kGather, v); },
        litGatherVariants(), BuiltinProgramKind::kLitGather);
    source += R"(        }
        pass {
            name "prebase"
            tags { lightpass = "bakedlight" }
)";
    source += litVariantBlock([](const LitDialect& d, const LitVariant&) { return litPrepassBaseProgram(d); },
                              litPlainVariants(), BuiltinProgramKind::kLitPrepassBase);
    source += R"(        }
        pass {
            name "prefinal"
            tags { lightpass = "bakedlightenc" }
)";
    source += litVariantBlock(
        litPrepassFinalProgram,
        litWithSwitch(litWithSwitch(litPlainVariants(), &LitVariant::lightmapped, kLightmapOnKeyword),
                      &LitVariant::highRange, kLightBufferHighRangeKeyword),
        BuiltinProgramKind::kLitPrepassFinal);
    source += "        }\n    }\n}\n";
    return source;
}

// The sky gradient's program: the cube's texture coordinates are the direction from the camera.
std::string skyGradientProgram(const LitDialect& dialect, const LitVariant&) {
    std::string text = dialect.tag;
    text += R"(uniform vec4 _SkyTop;
uniform vec4 _SkyHorizon;
uniform vec4 _SkyBottom;
varying vec3 skyDirection;
)";
    text += litVertexSection(dialect);
    text += R"(void main() {
    gl_Position = LIT_CLIP;
    skyDirection = LIT_UV.xyz;
}
#endif
#ifdef FRAGMENT
void main() {
    float h = normalize(skyDirection).y;
    vec3 c = h >= 0.0 ? mix(_SkyHorizon.rgb, _SkyTop.rgb, h) : mix(_SkyHorizon.rgb, _SkyBottom.rgb, -h);
    gl_FragColor = vec4(c, 1.0);
}
#endif
)";
    return text;
}

std::string buildSkyGradientShaderSource() {
    std::string source = R"(shader "Vireo/Sky Gradient" {
    properties {
        _SkyTop ("Zenith", colour) = (0.25, 0.45, 0.8, 1)
        _SkyHorizon ("Horizon", colour) = (0.75, 0.85, 0.95, 1)
        _SkyBottom ("Below", colour) = (0.35, 0.33, 0.3, 1)
    }
    alternative {
        tags { order = "backplates" }
        pass {
            cull off depthwrite off
)";
    source += litVariantBlock(skyGradientProgram, litPlainVariants(), BuiltinProgramKind::kSkyGradient);
    source += "        }\n    }\n}\n";
    return source;
}

// Each tap's share of the blur: the input holds the shadow in red and the pixel's camera depth over the far
// plane in green and blue (high and low 8 bits); a tap counts fully at the centre's depth and not at all
// _ShadowBlurParams.x (in those units) away, so a shadow does not bleed across a depth edge. The taps lie
// nearer the centre the farther the centre lies: their offsets shrink by 1 / (1 + depth /
// _ShadowBlurParams.y).
constexpr char kShadowBlurTapFunction[] = R"(float blurDepth(vec4 texel) {
    return texel.g + texel.b / 255.0;
}
void blurTap(vec2 uv, float centreDepth, inout vec2 sum) {
    vec4 texel = texture2D(_ShadowBlurInput, uv);
    float weight = clamp(1.0 - abs(blurDepth(texel) - centreDepth) / max(_ShadowBlurParams.x, 1e-6), 0.0, 1.0);
    sum += vec2(texel.r * weight, weight);
}
)";

// The shadow blur's program: the centre and the eight offsets (the high-quality blur also each offset's
// half), weighted by depth.
std::string shadowBlurProgram(const LitDialect& dialect, bool highQuality) {
    std::string text = dialect.tag;
    text += "uniform sampler2D _ShadowBlurInput;\nuniform vec4 _ShadowBlurParams;\n";
    for (int tap = 0; tap < 8; ++tap) {
        text += "uniform vec4 _ShadowBlurOffset" + std::to_string(tap) + ";\n";
    }
    text += "varying vec2 blurUv;\n";
    text += litVertexSection(dialect);
    text += R"(void main() {
    gl_Position = LIT_CLIP;
    blurUv = LIT_UV.xy;
}
#endif
#ifdef FRAGMENT
)";
    text += kShadowBlurTapFunction;
    text += R"(void main() {
    vec4 centre = texture2D(_ShadowBlurInput, blurUv);
    float depth = blurDepth(centre);
    float reach = 1.0 / (1.0 + depth / max(_ShadowBlurParams.y, 1e-6));
    vec2 sum = vec2(centre.r, 1.0);
)";
    for (int tap = 0; tap < 8; ++tap) {
        const std::string offset = "_ShadowBlurOffset" + std::to_string(tap) + ".xy";
        text += "    blurTap(blurUv + " + offset + " * reach, depth, sum);\n";
        if (highQuality) {
            text += "    blurTap(blurUv + " + offset + " * (0.5 * reach), depth, sum);\n";
        }
    }
    text += "    gl_FragColor = vec4(vec3(sum.x / sum.y), 1.0);\n}\n#endif\n";
    return text;
}

std::string buildShadowBlurShaderSource(bool highQuality) {
    std::string source = highQuality ? "shader \"Hidden/Shadow Blur Fine\" {\n    properties {\n"
                                     : "shader \"Hidden/Shadow Blur\" {\n    properties {\n";
    source += "        _ShadowBlurInput (\"Shadow\", 2d) = \"white\"\n";
    for (int tap = 0; tap < 8; ++tap) {
        source +=
            "        _ShadowBlurOffset" + std::to_string(tap) + " (\"Offset\", colour) = (0, 0, 0, 0)\n";
    }
    source += R"(    }
    alternative {
        pass {
            cull off depthtest always depthwrite off lighting off
)";
    source += litVariantBlock(
        [highQuality](const LitDialect& d, const LitVariant&) { return shadowBlurProgram(d, highQuality); },
        litPlainVariants(),
        highQuality ? BuiltinProgramKind::kShadowBlurFine : BuiltinProgramKind::kShadowBlur);
    source += "        }\n    }\n}\n";
    return source;
}

PropertySheet*& clearShaderSheet() {
    static PropertySheet* sheet = nullptr;
    return sheet;
}

} // namespace

const char* getDefaultShaderSource() {
    return kDefaultShaderSource;
}

const char* getClearShaderSource() {
    static const std::string source = buildClearShaderSource();
    return source.c_str();
}

const char* getScreenShaderSource() {
    return kScreenShaderSource;
}

const char* getLitShaderSource() {
    static const std::string source = buildLitShaderSource();
    return source.c_str();
}

const char* getSkyGradientShaderSource() {
    static const std::string source = buildSkyGradientShaderSource();
    return source.c_str();
}

const char* getShadowBlurShaderSource() {
    static const std::string source = buildShadowBlurShaderSource(false);
    return source.c_str();
}

const char* getFineShadowBlurShaderSource() {
    static const std::string source = buildShadowBlurShaderSource(true);
    return source.c_str();
}

int32_t getClearShaderPassCount() {
    Shader* shader = getClearShader();
    return shader != nullptr && shader->isSupported() ? shader->getPassCount() : 0;
}

void applyClearShaderPass(int32_t pass) {
    Shader* shader = getClearShader();
    if (shader == nullptr || !shader->isSupported()) {
        return;
    }
    PropertySheet*& sheet = clearShaderSheet();
    if (sheet == nullptr) {
        sheet = shader->createPropertySheet();
    }
    shader->preparePass(shader->getActiveAlternativeIndex(), pass, 0, sheet);
}

void releaseClearShaderSheet() {
    PropertySheet*& sheet = clearShaderSheet();
    if (sheet != nullptr) {
        sheet->release();
        sheet = nullptr;
    }
}

} // namespace vireo
