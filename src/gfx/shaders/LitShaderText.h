#pragma once
// The pieces the built-in shaders' program texts are made of (gfx/shaders/BuiltinShaderSources.cpp, which
// defines them, and gfx/shaders/PrepassShaderSources.cpp): the GLSL dialects of the devices, the lit
// functions every lit program shares, and the program blocks that carry one entry per dialect and variant.
// Only those two files include it.

#include "gfx/shaders/ShaderKeywords.h"

#include <cstddef>
#include <functional>
#include <string>

namespace vireo {

// A dialect: its tag and the vertex section's inputs and clip-space position (LIT_POSITION, LIT_NORMAL,
// LIT_UV, LIT_UV1, LIT_CLIP, LIT_VIEW_POSITION).
struct LitDialect {
    const char* tag;
    const char* vertexInputs;
};
extern const LitDialect kLitDesktopDialect;
extern const LitDialect kLitGlesDialect;
extern const LitDialect kLitGles3Dialect;

// The shadow variants of a program: none, a 2D map of depth (directional and spot lights), a cube map of
// distance (point lights), the screen's shadow texture gathered from a map (directional lights).
enum class LitShadow { kNone, kDepth, kCube, kScreen };

// The start of a program's vertex section in the dialect.
std::string litVertexSection(const LitDialect& dialect);
// litShadow(world point) of a shadow variant (empty for none); it reads litShadowCoord0..3 for a depth map.
const char* litShadowFunction(LitShadow shadow);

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

// The shadow variants a program block carries with their keywords.
struct LitShadowVariant {
    LitShadow shadow;
    const char* keyword;
};
inline constexpr LitShadowVariant kLitNoShadowVariants[] = {{LitShadow::kNone, nullptr}};
inline constexpr LitShadowVariant kLitReceiverVariants[] = {{LitShadow::kNone, nullptr},
                                                            {LitShadow::kDepth, kShadowKeywordDepthName},
                                                            {LitShadow::kCube, kShadowKeywordCubeName},
                                                            {LitShadow::kScreen, kShadowKeywordScreenName}};

// A program variant: its shadow, whether it reads the renderer's lightmap and whether it reads a
// high-range light buffer, with the keywords that select it (space-separated, empty for none).
struct LitVariant {
    LitShadow shadow = LitShadow::kNone;
    bool lightmapped = false;
    bool highRange = false;
    std::string keywords;
};
struct LitVariantList {
    static constexpr size_t kCapacity = 16;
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

// Every variant of the list again with one more keyword that sets the switch the member names.
LitVariantList litWithSwitch(const LitVariantList& list, bool LitVariant::*member, const char* keyword);
// A program block with one entry per dialect and variant.
std::string litVariantBlock(const LitProgram& program, const LitVariantList& variants);

template <size_t kVariantCount>
LitVariantList litShadowVariants(const LitShadowVariant (&shadows)[kVariantCount]) {
    LitVariantList list;
    for (const LitShadowVariant& shadow : shadows) {
        LitVariant variant;
        variant.shadow = shadow.shadow;
        variant.keywords = shadow.keyword != nullptr ? shadow.keyword : "";
        list.add(variant);
    }
    return list;
}

// A program block of shadow variants only.
template <size_t kVariantCount>
std::string
litProgramBlock(const std::function<std::string(const LitDialect& dialect, LitShadow shadow)>& program,
                const LitShadowVariant (&variants)[kVariantCount]) {
    return litVariantBlock(
        [&program](const LitDialect& d, const LitVariant& v) { return program(d, v.shadow); },
        litShadowVariants(variants));
}

// The lit diffuse shader's light pre-pass programs (PrepassShaderSources.cpp): the base pass (normals and
// depth out) and the final pass (the light buffer in; variants lightmapped and high-range).
std::string litPrepassBaseProgram(const LitDialect& dialect);
std::string litPrepassFinalProgram(const LitDialect& dialect, const LitVariant& variant);

} // namespace vireo
