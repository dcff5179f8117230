#pragma once
// Programs of the built-in shaders for devices that read no GLSL: a device's back end installs a writer at
// start-up, and the built-in sources (gfx/shaders/BuiltinShaderSources.cpp, PrepassShaderSources.cpp) add
// the writer's vertex and pixel entries under its platform word beside the GLSL entries of each variant.
// The writer must be installed before the first built-in source is built (the sources are built once).

#include <cstdint>
#include <string>

namespace vireo {

// The shadow variants of a program: none, a 2D map of depth (directional and spot lights), a cube map of
// distance (point lights), the screen's shadow texture gathered from a map (directional lights).
enum class LitShadow { kNone, kDepth, kCube, kScreen };

// The cookie a per-pixel program multiplies its light by: none, a spot light's 2D cookie projected
// through its cone, a directional light's 2D cookie repeated across the light, a point light's cube.
enum class LitCookie { kNone, kSpot, kDirectional, kPoint };

// The built-in programs: the lit diffuse shader's passes, the sky gradient, the two shadow blurs, the light
// pre-pass's light shader, the blit's image copy, and the terrain's vegetation (a detail item's program, on
// the ground or as a camera-facing quad, a near tree's, its picture in the imposter atlas, a far tree's
// billboard).
enum class BuiltinProgramKind {
    kLitBase,
    kLitExtra,
    kLitVertex,
    kLitCaster,
    kLitGather,
    kLitPrepassBase,
    kLitPrepassFinal,
    kSkyGradient,
    kShadowBlur,
    kShadowBlurFine,
    kPrepassLight,
    kImageCopy,
    kDetail,
    kDetailFacingQuad,
    kTree,
    kTreePicture,
    kTreeBillboard,
};

// One variant of a built-in program.
struct BuiltinProgramRequest {
    BuiltinProgramKind kind = BuiltinProgramKind::kLitBase;
    LitShadow shadow = LitShadow::kNone;
    bool native = false;
    LitCookie cookie = LitCookie::kNone;
    bool lightmapped = false;
    bool highRange = false;
};

// The bodies of a variant's two entries (the program text line and its parameter and binding lines); both
// empty when the device has no program for the variant.
struct BuiltinDeviceEntries {
    std::string vertex;
    std::string pixel;
};
using BuiltinDeviceProgramWriter = BuiltinDeviceEntries (*)(const BuiltinProgramRequest& request);

// The vertex channels a built-in vertex program reads besides its position (which every one reads).
inline constexpr uint32_t kBuiltinReadsNormal = 1u << 0;
inline constexpr uint32_t kBuiltinReadsColour = 1u << 1;
inline constexpr uint32_t kBuiltinReadsUv = 1u << 2;
inline constexpr uint32_t kBuiltinReadsUv1 = 1u << 3;
// A camera-facing item's corner offsets: the mesh's tangent channel, read through the third texture
// coordinate's slot as the pass binds it.
inline constexpr uint32_t kBuiltinReadsTangent = 1u << 4;

// The binding lines of a vertex program reading the channels: the position, then the normal, the colour,
// texture coordinates 0 and 1 and the tangent, each that is read.
inline std::string builtinVertexBindings(uint32_t channels) {
    std::string lines = " bind \"position\" vertex";
    if ((channels & kBuiltinReadsNormal) != 0) {
        lines += " bind \"normal\" normal";
    }
    if ((channels & kBuiltinReadsColour) != 0) {
        lines += " bind \"color\" colour";
    }
    if ((channels & kBuiltinReadsUv) != 0) {
        lines += " bind \"texcoord0\" texcoord0";
    }
    if ((channels & kBuiltinReadsUv1) != 0) {
        lines += " bind \"texcoord1\" texcoord1";
    }
    if ((channels & kBuiltinReadsTangent) != 0) {
        lines += " bind \"tangent\" texcoord2";
    }
    return lines;
}

// The kinds whose two programs every device's writer chooses alike: each kind with the call that writes
// its vertex program and the one that writes its pixel program, by the names every writer gives its
// program functions (the lit per-pixel passes are each device's own). A writer expands the list where its
// functions, its request and its entries are in scope, in its switch over request.kind:
//   switch (request.kind) { VIREO_BUILTIN_PROGRAM_KINDS(VIREO_BUILTIN_PROGRAM_CASE) ... }
#define VIREO_BUILTIN_PROGRAM_KINDS(KIND)                                                                    \
    KIND(kLitVertex, litVertexPassVertex(request.lightmapped), litVertexPassPixel(request.lightmapped))      \
    KIND(kLitCaster, casterVertex(request.shadow == LitShadow::kCube),                                       \
         casterPixel(request.shadow == LitShadow::kCube))                                                    \
    KIND(kSkyGradient, uvVertex("xyz"), skyPixel())                                                          \
    KIND(kShadowBlur, uvVertex("xy"), blurPixel(false))                                                      \
    KIND(kShadowBlurFine, uvVertex("xy"), blurPixel(true))                                                   \
    KIND(kLitPrepassBase, prepassVertex(true, false, false), prepassBasePixel())                             \
    KIND(kLitPrepassFinal, prepassVertex(false, true, request.lightmapped), prepassFinalPixel(request))      \
    KIND(kPrepassLight, positionVertex(), prepassLightPixel(request))                                        \
    KIND(kImageCopy, uvVertex("xy"), imageCopyPixel())                                                       \
    KIND(kDetail, detailVertex(false), detailPixel())                                                        \
    KIND(kDetailFacingQuad, detailVertex(true), detailPixel())                                               \
    KIND(kTree, treeVertex(), treePixel())                                                                   \
    KIND(kTreePicture, treePictureVertex(), treePicturePixel())                                              \
    KIND(kTreeBillboard, treeBillboardVertex(), treeBillboardPixel())

// One case of that switch: the kind's two programs written into entries.
#define VIREO_BUILTIN_PROGRAM_CASE(kind, vertexProgram, pixelProgram)                                        \
    case BuiltinProgramKind::kind:                                                                           \
        entries.vertex = vertexProgram;                                                                      \
        entries.pixel = pixelProgram;                                                                        \
        break;

// Installs the writer of the platform word's entries (a second writer for the same word replaces the
// first; null removes it). At most four words.
void setBuiltinDeviceProgramWriter(const char* platformWord, BuiltinDeviceProgramWriter writer);

// Appends every installed writer's entries for the variant, selected by the keywords (space-separated,
// empty for none): its vertex entries (for the pass's "program vtx" block) and its pixel entries (for a
// "program frg" block), each a "compiled" line of its platform word.
void appendBuiltinDeviceEntries(const BuiltinProgramRequest& request, const std::string& keywords,
                                std::string& vertexEntries, std::string& pixelEntries);

} // namespace vireo
