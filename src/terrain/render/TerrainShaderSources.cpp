#include "terrain/render/TerrainShaderSources.h"

#include "gfx/shaders/LitShaderText.h"
#include "terrain/TerrainInstancePrototypeRuntime.h"
#include "terrain/render/TerrainDetailView.h"
#include "terrain/render/TerrainTreeView.h"

#include <string>

namespace vireo {

namespace {

// What the vegetation programs read besides the lit dialect's inputs: the vertex colour, the tangent
// channel (a camera-facing item's corner offsets) and the model-view-projection matrix for a position the
// program moved itself.
// A camera-facing item's pass feeds the tangent channel through the third texture-coordinate slot, which
// both the desktop and the OpenGL ES programs read under their built-in names.
constexpr char kDetailFacingQuadBindings[] =
    R"(            bind { "position" = vertex, "color" = colour, "texcoord0" = texcoord0, "texcoord1" = texcoord1, "tangent" = texcoord2 }
)";
std::string terrainVertexInputs(const LitDialect& dialect, bool tangent) {
    const bool desktop = &dialect == &kLitDesktopDialect;
    std::string text =
        desktop ? "#define TERRAIN_COLOR gl_Color\n#define TERRAIN_MVP gl_ModelViewProjectionMatrix\n"
                : "attribute lowp vec4 vireo_Color;\n#define TERRAIN_COLOR vireo_Color\n"
                  "#define TERRAIN_MVP vireo_MatrixMVP\n";
    if (tangent) {
        text += desktop ? "#define TERRAIN_TANGENT gl_MultiTexCoord2\n"
                        : "attribute mediump vec4 vireo_MultiTexCoord2;\n#define TERRAIN_TANGENT "
                          "vireo_MultiTexCoord2\n";
    }
    return text;
}

std::string terrainVertexSection(const LitDialect& dialect, bool tangent = false) {
    return litVertexSection(dialect) + terrainVertexInputs(dialect, tangent);
}

// ---- details ----

// A detail item's colour and place: its vertex colour (the prototype's, tinted by the item's), swayed
// where the colour's alpha lets it (a quad's top corners; its bottom corners stay on the ground) by a wave
// that runs across the terrain with the sway phase, tinted towards the tint colour as it bends, and faded
// out towards the detail distance; the wind zones' force (_DetailWind: direction times strength, scalar
// strength) leans the swaying corners downwind with each gust of the wave and bends them further.
// _DetailSway holds (phase, strength, amount, distance squared), _DetailCamera (camera relative to the
// terrain, 1 / distance squared).
constexpr char kDetailDeclarations[] = R"(uniform sampler2D _MainTex;
uniform float _Cutoff;
uniform vec4 _DetailCamera;
uniform vec4 _DetailSway;
uniform vec4 _DetailWind;
uniform vec4 _DetailTint;
uniform vec4 _DetailRight;
uniform vec4 _DetailUp;
varying vec4 detailColour;
varying vec2 detailUv;
)";

constexpr char kDetailVertexBody[] =
    R"(    float wave = sin(_DetailSway.x * 6.2831853 + (LIT_UV1.x + LIT_UV1.y) * 60.0) * TERRAIN_COLOR.a;
    p.xz += vec2(0.1, 0.05) * wave * _DetailSway.z;
    p.xz += _DetailWind.xz * (0.05 * (1.0 + wave) * TERRAIN_COLOR.a);
    float bend = clamp(abs(wave) * (_DetailSway.y + _DetailWind.w), 0.0, 1.0) * 0.5;
    vec3 tinted = TERRAIN_COLOR.rgb * _DetailTint.rgb * 1.5;
    vec3 toCamera = p.xyz - _DetailCamera.xyz;
    float fade = clamp(2.0 * (1.0 - dot(toCamera, toCamera) * _DetailCamera.w), 0.0, 1.0);
    detailColour = vec4(mix(TERRAIN_COLOR.rgb, tinted, bend), fade);
    detailUv = LIT_UV.xy;
    gl_Position = TERRAIN_MVP * p;
}
#endif
#ifdef FRAGMENT
void main() {
    vec4 texel = texture2D(_MainTex, detailUv);
    if (texel.a * detailColour.a < _Cutoff) {
        discard;
    }
    gl_FragColor = vec4(texel.rgb * detailColour.rgb, 1.0);
}
#endif
)";

// Camera-facing quads: the four corners of an item share its ground point and move out along the
// camera's right and up axes by their offsets.
std::string detailProgram(const LitDialect& dialect, bool facesCamera) {
    std::string text = dialect.tag;
    text += kDetailDeclarations;
    text += terrainVertexSection(dialect, facesCamera);
    text += "void main() {\n    vec4 p = LIT_POSITION;\n";
    if (facesCamera) {
        text += "    p.xyz += _DetailRight.xyz * TERRAIN_TANGENT.x + _DetailUp.xyz * TERRAIN_TANGENT.y;\n";
    }
    text += kDetailVertexBody;
    return text;
}

std::string buildDetailShaderSource(int32_t mode) {
    std::string source = std::string("shader \"") + kDetailShaderNames[mode] + R"(" {
    properties {
        _MainTex ("Atlas", 2d) = "white"
        _Cutoff ("Cutoff", float) = 0.5
    }
    alternative {
        tags { order = "clippings" }
        pass {
            cull off lighting off
)";
    const bool facesCamera = mode == kDetailFacingQuad;
    if (facesCamera) {
        source += kDetailFacingQuadBindings;
    }
    source += litVariantBlock(
        [facesCamera](const LitDialect& d, const LitVariant&) { return detailProgram(d, facesCamera); },
        litPlainVariants(),
        facesCamera ? BuiltinProgramKind::kDetailFacingQuad : BuiltinProgramKind::kDetail);
    source += "        }\n    }\n}\n";
    return source;
}

// ---- trees ----

// The lights the tree view publishes (directions towards them, colours; unused slots black) over a fixed
// share of ambient light.
constexpr char kTreeLightDeclarations[] = R"(uniform vec4 _TreeLightDirection0;
uniform vec4 _TreeLightDirection1;
uniform vec4 _TreeLightDirection2;
uniform vec4 _TreeLightDirection3;
uniform vec4 _TreeLightColor0;
uniform vec4 _TreeLightColor1;
uniform vec4 _TreeLightColor2;
uniform vec4 _TreeLightColor3;
)";

constexpr char kTreeLightFunction[] = R"(vec3 treeLight(vec3 n) {
    return vec3(0.45) + _TreeLightColor0.rgb * max(dot(n, _TreeLightDirection0.xyz), 0.0) +
           _TreeLightColor1.rgb * max(dot(n, _TreeLightDirection1.xyz), 0.0) +
           _TreeLightColor2.rgb * max(dot(n, _TreeLightDirection2.xyz), 0.0) +
           _TreeLightColor3.rgb * max(dot(n, _TreeLightDirection3.xyz), 0.0);
}
)";

// A near tree: its draw matrix holds only its place; the program scales it by the instance's scale and
// bends it by the wind's rotation, colours it by the material and instance colour and the published lights,
// and fades it across the cross-fade band by screen-door transparency: _TreeFade is the cutoff
// opacity + (1 - opacity) / 2.
std::string treeProgram(const LitDialect& dialect, const LitVariant&) {
    std::string text = dialect.tag;
    text += R"(uniform mat4 _TreeRotation;
uniform vec4 _TreeScale;
uniform vec4 _TreeColor;
uniform float _TreeFade;
uniform sampler2D _MainTex;
varying vec3 treeColour;
varying vec2 treeUv;
)";
    text += kTreeLightDeclarations;
    text += terrainVertexSection(dialect);
    text += kTreeLightFunction;
    text += R"(void main() {
    vec4 p = _TreeRotation * vec4(LIT_POSITION.xyz * _TreeScale.xyz, 1.0);
    vec3 n = normalize(mat3(_TreeRotation[0].xyz, _TreeRotation[1].xyz, _TreeRotation[2].xyz) * LIT_NORMAL);
    treeColour = _TreeColor.rgb * treeLight(n);
    treeUv = LIT_UV.xy;
    gl_Position = TERRAIN_MVP * vec4(p.xyz, 1.0);
}
#endif
#ifdef FRAGMENT
void main() {
    float opacity = 2.0 * _TreeFade - 1.0;
    if (opacity < 1.0) {
        float noise = fract(sin(dot(floor(gl_FragCoord.xy), vec2(12.9898, 78.233))) * 43758.5453);
        if (noise >= opacity) {
            discard;
        }
    }
    gl_FragColor = vec4(texture2D(_MainTex, treeUv).rgb * treeColour, 1.0);
}
#endif
)";
    return text;
}

std::string buildTreeShaderSource() {
    std::string source = std::string("shader \"") + kTreeShaderName + R"(" {
    properties {
        _Color ("Colour", colour) = (1, 1, 1, 1)
        _MainTex ("Texture", 2d) = "white"
        _TreeScale ("Scale", vector) = (1, 1, 1, 1)
        _TreeColor ("Tree colour", colour) = (1, 1, 1, 1)
        _TreeFade ("Fade", float) = 1
    }
    depends ")" + kTreeBillboardDependencyKey +
                         "\" = \"" + kTreePictureShaderName + R"("
    alternative {
        tags { order = "surfaces" }
        pass {
            cull off lighting off
)";
    source += litVariantBlock(treeProgram, litPlainVariants(), BuiltinProgramKind::kTree);
    source += "        }\n    }\n}\n";
    return source;
}

// A prototype as the imposter atlas pictures it: its mesh, unscaled and unbent, in the material's colour
// under the published lights, opaque over the atlas's clear background (whose alpha is 0).
std::string treePictureProgram(const LitDialect& dialect, const LitVariant&) {
    std::string text = dialect.tag;
    text += R"(uniform vec4 _Color;
uniform sampler2D _MainTex;
varying vec3 treeColour;
varying vec2 treeUv;
)";
    text += kTreeLightDeclarations;
    text += terrainVertexSection(dialect);
    text += kTreeLightFunction;
    text += R"(void main() {
    treeColour = _Color.rgb * treeLight(normalize(LIT_NORMAL));
    treeUv = LIT_UV.xy;
    gl_Position = LIT_CLIP;
}
#endif
#ifdef FRAGMENT
void main() {
    gl_FragColor = vec4(texture2D(_MainTex, treeUv).rgb * treeColour, 1.0);
}
#endif
)";
    return text;
}

std::string buildTreePictureShaderSource() {
    std::string source = std::string("shader \"") + kTreePictureShaderName + R"(" {
    properties {
        _Color ("Colour", colour) = (1, 1, 1, 1)
        _MainTex ("Texture", 2d) = "white"
    }
    alternative {
        pass {
            cull off lighting off fog { mode disabled }
)";
    source += litVariantBlock(treePictureProgram, litPlainVariants(), BuiltinProgramKind::kTreePicture);
    source += "        }\n    }\n}\n";
    return source;
}

// A far tree: the four corners of its quad share its position and move out along the atlas camera's right
// and up axes by their offsets (second texture coordinate); the first texture coordinate's u lies in the
// prototype's column and the sign of its second value picks the column's bottom or top. The picture is read
// at its finest level (the atlas is rendered, never filtered down), tinted by the instance colour, and its
// background cut away.
std::string treeBillboardProgram(const LitDialect& dialect, const LitVariant&) {
    std::string text = dialect.tag;
    text += R"(uniform vec4 _ImposterBasisX;
uniform vec4 _ImposterBasisY;
uniform sampler2D _MainTex;
varying vec4 billboardColour;
varying vec2 billboardUv;
)";
    text += terrainVertexSection(dialect);
    text += R"(void main() {
    vec3 p = LIT_POSITION.xyz + _ImposterBasisX.xyz * LIT_UV1.x + _ImposterBasisY.xyz * LIT_UV1.y;
    billboardUv = vec2(LIT_UV.x, LIT_UV.y > 0.0 ? 1.0 : 0.0);
    billboardColour = TERRAIN_COLOR;
    gl_Position = TERRAIN_MVP * vec4(p, 1.0);
}
#endif
#ifdef FRAGMENT
void main() {
    vec4 texel = texture2D(_MainTex, billboardUv, -16.0);
    if (texel.a < 0.5) {
        discard;
    }
    gl_FragColor = vec4(texel.rgb * billboardColour.rgb, 1.0);
}
#endif
)";
    return text;
}

std::string buildTreeBillboardShaderSource() {
    std::string source = std::string("shader \"") + kTreeBillboardShaderName + R"(" {
    properties {
        _MainTex ("Atlas", 2d) = "white"
    }
    alternative {
        tags { order = "clippings" }
        pass {
            cull off lighting off
)";
    source += litVariantBlock(treeBillboardProgram, litPlainVariants(), BuiltinProgramKind::kTreeBillboard);
    source += "        }\n    }\n}\n";
    return source;
}

} // namespace

const char* getDetailShaderSource(int32_t mode) {
    static const std::string sources[kDetailDrawModeCount] = {
        buildDetailShaderSource(0), buildDetailShaderSource(1), buildDetailShaderSource(2)};
    return mode >= 0 && mode < kDetailDrawModeCount ? sources[mode].c_str() : nullptr;
}

const char* getTreeBillboardShaderSource() {
    static const std::string source = buildTreeBillboardShaderSource();
    return source.c_str();
}

const char* getTreeShaderSource() {
    static const std::string source = buildTreeShaderSource();
    return source.c_str();
}

const char* getTreePictureShaderSource() {
    static const std::string source = buildTreePictureShaderSource();
    return source.c_str();
}

} // namespace vireo
