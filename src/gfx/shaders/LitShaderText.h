#pragma once
// The pieces the built-in shaders' program texts are made of (gfx/shaders/BuiltinShaderSources.cpp, which
// defines them, gfx/shaders/PrepassShaderSources.cpp and the terrain's vegetation shaders,
// terrain/render/TerrainShaderSources.cpp): the GLSL dialects of the devices, the lit functions every lit
// program shares, and the program blocks that carry one entry per dialect and variant. Only those files
// include it.

#include "gfx/shaders/BuiltinDevicePrograms.h"
#include "gfx/shaders/ShaderKeywords.h"

#include <cstddef>
#include <functional>
#include <string>

namespace vireo {

// A dialect: its tag, the vertex section's inputs and clip-space position (LIT_POSITION, LIT_NORMAL,
// LIT_UV, LIT_UV1, LIT_CLIP, LIT_VIEW_POSITION), and what a program that reads a depth map with the
// device's comparison starts with: the extension it needs, LIT_SHADOW_SAMPLER and
// LIT_SHADOW_COMPARE(sampler, coordinates), the lit share. A dialect whose comparing samplers are core only
// in the later shading language (OpenGL ES 3) writes such a program in that language
// (litInLaterShadingLanguage).
struct LitDialect {
    const char* tag;
    const char* vertexInputs;
    const char* nativeShadowHead;
    bool nativeInLaterLanguage = false;
};
extern const LitDialect kLitDesktopDialect;
extern const LitDialect kLitGlesDialect;
extern const LitDialect kLitGles3Dialect;

// A program variant: its shadow, whether a depth map is read with the device's depth comparison, its
// cookie, whether it reads the renderer's lightmap and whether it reads a high-range light buffer, with the
// keywords that select it (space-separated, empty for none).
struct LitVariant {
    LitShadow shadow = LitShadow::kNone;
    bool native = false;
    LitCookie cookie = LitCookie::kNone;
    bool lightmapped = false;
    bool highRange = false;
    std::string keywords;
};
// The variants of one program block. The largest lists hold 16: the main light's variants with and without
// the lightmap, and every kind of light's shadows and cookies.
struct LitVariantList {
    static constexpr size_t kCapacity = 24;
    LitVariant items[kCapacity];
    size_t count = 0;

    // A variant past the capacity is left out.
    void add(const LitVariant& variant) {
        if (count < kCapacity) {
            items[count++] = variant;
        }
    }
};
using LitProgram = std::function<std::string(const LitDialect& dialect, const LitVariant& variant)>;

// The start of a program's text: the dialect's tag, then its native shadow head for a variant that reads a
// depth map with the device's comparison.
std::string litProgramStart(const LitDialect& dialect, const LitVariant& variant);
// The start of a program's vertex section in the dialect.
std::string litVertexSection(const LitDialect& dialect);
// An OpenGL ES program text (the dialect's tag, declarations both stages share, the vertex section, the
// fragment section) in GLSL ES 3.00: the version line after the tag, the shared declarations repeated in
// each section with the stage's words for its inputs and outputs, the fragment colour an output of its own
// and the texture reads under their later name. A text of another shape is returned as it stands.
std::string litInLaterShadingLanguage(const std::string& text);
// litShadow(world point) of a variant's shadow (empty for none); it reads litShadowCoord0..3 for a depth
// map, and needs litProgramStart's head for a natively compared one.
std::string litShadowFunction(const LitVariant& variant);
// litCookie(world point) of a cookie: the share of light 0 its light texture lets through (1 for none).
std::string litCookieFunction(LitCookie cookie);

// litAmbient(normal) of the probe constants; litLight(position, colour, quadratic, world point, normal) of
// one light; litSpotCone(world point) of light 0; litPackDepth and litUnpackDepth.
extern const char kLitAmbientFunction[];
extern const char kLitLightFunction[];
extern const char kLitSpotConeFunction[];
extern const char kLitDepthFunctions[];
// A lightmapped variant's declarations, its vertex line (litLightmapUv from LIT_UV1 and the tile) and its
// baked light term.
extern const char kLitLightmapDeclarations[];
extern const char kLitLightmapVertex[];
extern const char kLitLightmapTerm[];

// One variant without keywords.
LitVariantList litPlainVariants();
// The variants of a pass lit by the main light (a directional light): no shadow, its depth map read plainly
// or with the device's comparison, its shadow gathered on the screen; each without and with its cookie.
LitVariantList litMainLightVariants();
// The variants of a pass lit by a light of any kind: each shadow a light of the kind can have, with the
// light's cookie where its kind has one (the light-kind keyword selects it).
LitVariantList litLightVariants();
// Every variant of the list again with one more keyword that sets the switch the member names.
LitVariantList litWithSwitch(const LitVariantList& list, bool LitVariant::*member, const char* keyword);
// A program block with one entry per dialect and variant; with a built-in program's kind, also the entries
// the installed device writers give for each variant (and the pixel block their pixel entries make).
std::string litVariantBlock(const LitProgram& program, const LitVariantList& variants);
std::string litVariantBlock(const LitProgram& program, const LitVariantList& variants,
                            BuiltinProgramKind kind);

// The lit diffuse shader's light pre-pass programs (PrepassShaderSources.cpp): the base pass (normals and
// depth out) and the final pass (the light buffer in; variants lightmapped and high-range).
std::string litPrepassBaseProgram(const LitDialect& dialect);
std::string litPrepassFinalProgram(const LitDialect& dialect, const LitVariant& variant);

} // namespace vireo
