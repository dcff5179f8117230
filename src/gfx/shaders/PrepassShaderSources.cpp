// The light pre-pass's shaders: the lit diffuse shader's pre-pass base and final programs (normals and depth
// out, the light buffer in), the light shader that adds one light into the light buffer, and the image copy
// of the default blit.
#include "gfx/shaders/BuiltinShaderSources.h"

#include "gfx/shaders/LitShaderText.h"

#include <cstdio>
#include <string>

namespace vireo {

namespace {

// The normals-and-depth target's encoding: the world normal folded onto an octahedron in the first two
// channels, the view depth over the far plane in the last two (high part first).
constexpr char kPrepassEncodingFunctions[] = R"(vec2 prepassSigns(vec2 v) {
    return vec2(v.x >= 0.0 ? 1.0 : -1.0, v.y >= 0.0 ? 1.0 : -1.0);
}
vec2 prepassEncodeNormal(vec3 n) {
    n /= abs(n.x) + abs(n.y) + abs(n.z);
    vec2 e = n.z >= 0.0 ? n.xy : (1.0 - abs(n.yx)) * prepassSigns(n.xy);
    return e * 0.5 + 0.5;
}
vec3 prepassDecodeNormal(vec2 e) {
    vec2 f = e * 2.0 - 1.0;
    vec3 n = vec3(f, 1.0 - abs(f.x) - abs(f.y));
    n.xy -= prepassSigns(n.xy) * max(-n.z, 0.0);
    return normalize(n);
}
vec2 prepassPackDepth(float d) {
    vec2 e = fract(vec2(1.0, 255.0) * clamp(d, 0.0, 0.999999));
    return vec2(e.x - e.y / 255.0, e.y);
}
float prepassUnpackDepth(vec2 c) {
    return dot(c, vec2(1.0, 1.0 / 255.0));
}
)";

// The world normal of the vertex, and the end of a vertex section at its clip-space position with the start
// of the fragment section.
constexpr char kPrepassWorldNormal[] =
    "    litNormal = mat3(LIT_OBJECT_TO_WORLD[0].xyz, "
    "LIT_OBJECT_TO_WORLD[1].xyz, LIT_OBJECT_TO_WORLD[2].xyz) * LIT_NORMAL;\n";
constexpr char kPrepassVertexEnd[] = "    gl_Position = LIT_CLIP;\n}\n#endif\n#ifdef FRAGMENT\n";

// A float as GLSL text.
std::string litFloatText(float value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
    std::string out = text;
    return out.find_first_of(".e") == std::string::npos ? out + ".0" : out;
}

} // namespace

// The pre-pass base pass: the world normal and the view depth over the far plane (_PrepassDepthParams x
// holds 1 / far), encoded.
std::string litPrepassBaseProgram(const LitDialect& dialect) {
    std::string text = dialect.tag;
    text += R"(uniform vec4 _PrepassDepthParams;
varying vec3 litNormal;
varying float prepassDepth;
)";
    text += litVertexSection(dialect);
    text += "void main() {\n";
    text += kPrepassWorldNormal;
    text += "    prepassDepth = -LIT_VIEW_POSITION.z * _PrepassDepthParams.x;\n";
    text += kPrepassVertexEnd;
    text += kPrepassEncodingFunctions;
    text += R"(void main() {
    gl_FragColor = vec4(prepassEncodeNormal(normalize(litNormal)), prepassPackDepth(prepassDepth));
}
#endif
)";
    return text;
}

// The pre-pass final pass: the surface times the light the light buffer holds at the pixel
// (_LightBufferScreen takes window coordinates to it: scale x, y, then offset) plus the ambient term (the
// lightmap's texel in a lightmapped variant).
std::string litPrepassFinalProgram(const LitDialect& dialect, const LitVariant& variant) {
    std::string text = dialect.tag;
    text += R"(uniform vec4 _Colour;
uniform sampler2D albedo;
uniform sampler2D _LightBuffer;
uniform vec4 _LightBufferScreen;
varying vec3 litNormal;
varying vec2 litUv;
)";
    if (variant.lightmapped) {
        text += kLitLightmapDeclarations;
    }
    text += litVertexSection(dialect);
    text += "void main() {\n";
    text += kPrepassWorldNormal;
    text += "    litUv = LIT_UV.xy;\n";
    if (variant.lightmapped) {
        text += kLitLightmapVertex;
    }
    text += kPrepassVertexEnd;
    text += kLitAmbientFunction;
    const float decode = variant.highRange ? 1.0f : 1.0f / kLightBufferLowRangeScale;
    text += R"(void main() {
    vec4 surface = texture2D(albedo, litUv) * _Colour;
    vec3 stored = texture2D(_LightBuffer, gl_FragCoord.xy * _LightBufferScreen.xy + _LightBufferScreen.zw).rgb;
)";
    text += "    vec3 light = stored * " + litFloatText(decode) + " + " +
            (variant.lightmapped ? std::string(kLitLightmapTerm)
                                 : std::string("litAmbient(normalize(litNormal))")) +
            ";\n";
    text += R"(    gl_FragColor = vec4(surface.rgb * light, surface.a);
}
#endif
)";
    return text;
}

namespace {

// One light into the light buffer: the pixel's world point rebuilt from the normals-and-depth target
// (_PrepassScreen takes window coordinates to it; _PrepassViewRay holds 1 / the projection's x and y scales
// and its x and y offsets, _PrepassDepthParams y the far plane, _PrepassCameraToWorld the camera's frame),
// lit by light 0 as the lit passes light it (its cone and cookie), shadowed by the light's map; stored
// scaled for the buffer's range and added to what the buffer holds.
std::string prepassLightProgram(const LitDialect& dialect, const LitVariant& variant) {
    std::string text = litProgramStart(dialect, variant);
    text += R"(uniform vec4 vr_LightColor0;
uniform vec4 vr_LightPosition0;
uniform vec4 vr_LightAttenuation0;
uniform sampler2D _PrepassNormalsDepth;
uniform vec4 _PrepassScreen;
uniform vec4 _PrepassViewRay;
uniform vec4 _PrepassDepthParams;
uniform mat4 _PrepassCameraToWorld;
)";
    const bool mapped = variant.shadow == LitShadow::kDepth;
    if (mapped) {
        text += R"(uniform mat4 _WorldToShadow;
uniform mat4 _WorldToShadow1;
uniform mat4 _WorldToShadow2;
uniform mat4 _WorldToShadow3;
)";
    }
    text += litVertexSection(dialect);
    text += "void main() {\n";
    text += kPrepassVertexEnd;
    if (mapped) {
        text +=
            "vec4 litShadowCoord0;\nvec4 litShadowCoord1;\nvec4 litShadowCoord2;\nvec4 litShadowCoord3;\n";
    }
    text += kPrepassEncodingFunctions;
    text += kLitLightFunction;
    text += kLitSpotConeFunction;
    if (variant.shadow != LitShadow::kNone) {
        text += kLitDepthFunctions;
        text += litShadowFunction(variant);
    }
    text += litCookieFunction(variant.cookie);
    text += R"(void main() {
    vec2 uv = gl_FragCoord.xy * _PrepassScreen.xy + _PrepassScreen.zw;
    vec4 stored = texture2D(_PrepassNormalsDepth, uv);
    vec3 n = prepassDecodeNormal(stored.xy);
    float depth = prepassUnpackDepth(stored.zw) * _PrepassDepthParams.y;
    vec2 ray = (uv * 2.0 - 1.0 + _PrepassViewRay.zw) * _PrepassViewRay.xy;
    vec4 world = _PrepassCameraToWorld * vec4(ray * depth, -depth, 1.0);
)";
    if (mapped) {
        text += R"(    litShadowCoord0 = _WorldToShadow * world;
    litShadowCoord1 = _WorldToShadow1 * world;
    litShadowCoord2 = _WorldToShadow2 * world;
    litShadowCoord3 = _WorldToShadow3 * world;
)";
    }
    text +=
        R"(    vec3 light = litLight(vr_LightPosition0, vr_LightColor0, vr_LightAttenuation0.x, world.xyz, n) *
                 (litSpotCone(world.xyz) * litCookie(world.xyz));
)";
    if (variant.shadow != LitShadow::kNone) {
        text += "    light *= litShadow(world.xyz);\n";
    }
    const float scale = variant.highRange ? 1.0f : kLightBufferLowRangeScale;
    text += "    gl_FragColor = vec4(light * " + litFloatText(scale) + ", 0.0);\n}\n#endif\n";
    return text;
}

std::string buildPrepassLightShaderSource() {
    std::string source = R"(shader "Hidden/Prepass Lights" {
    properties {
        _PrepassNormalsDepth ("Normals and depth", 2d) = "black"
    }
    alternative {
)";
    for (const bool highRange : {false, true}) {
        source += "        pass {\n            cull off depthtest always depthwrite off lighting off blend "
                  "one one\n";
        LitVariantList variants = litLightVariants();
        for (size_t i = 0; i < variants.count; ++i) {
            variants.items[i].highRange = highRange;
        }
        source += litVariantBlock(prepassLightProgram, variants, BuiltinProgramKind::kPrepassLight);
        source += "        }\n";
    }
    source += "    }\n}\n";
    return source;
}

// The image copy: the blit's source as it is.
std::string imageCopyProgram(const LitDialect& dialect, const LitVariant&) {
    std::string text = dialect.tag;
    text += "uniform sampler2D _MainTex;\nvarying vec2 copyUv;\n";
    text += litVertexSection(dialect);
    text += "void main() {\n    copyUv = LIT_UV.xy;\n";
    text += kPrepassVertexEnd;
    text += R"(void main() {
    gl_FragColor = texture2D(_MainTex, copyUv);
}
#endif
)";
    return text;
}

std::string buildImageCopyShaderSource() {
    std::string source = R"(shader "Builtin/ImageCopy" {
    properties {
        _MainTex ("Image", 2d) = "black"
    }
    alternative {
        pass {
            cull off depthtest always depthwrite off lighting off
)";
    source += litVariantBlock(imageCopyProgram, litPlainVariants(), BuiltinProgramKind::kImageCopy);
    source += "        }\n    }\n}\n";
    return source;
}

} // namespace

const char* getPrepassLightShaderSource() {
    static const std::string source = buildPrepassLightShaderSource();
    return source.c_str();
}

const char* getImageCopyShaderSource() {
    static const std::string source = buildImageCopyShaderSource();
    return source.c_str();
}

} // namespace vireo
