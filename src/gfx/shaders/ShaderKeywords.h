#pragma once
// Shader keywords: the registry that gives each keyword name a bit index in the 64-bit keyword masks (the
// first kBuiltinShaderKeywordCount names are built in and always hold indices 0-18; further names take the
// next index in order of first use, at most kMaxShaderKeywords), the global mask that engine features and
// scripts set and clear, and the soft-particle quality switch.

#include <cstdint>

namespace vireo {

using ShaderKeywordMask = uint64_t;

inline constexpr int32_t kMaxShaderKeywords = 64;
inline constexpr int32_t kBuiltinShaderKeywordCount = 19;

// The built-in keyword names in registration order (index i is kBuiltinShaderKeywords[i]).
extern const char* const kBuiltinShaderKeywords[kBuiltinShaderKeywordCount];

inline constexpr int32_t kSoftParticlesKeywordIndex = 5;
// The keyword whose variants are compiled only where the device can compile shadow programs, and the
// three keywords that mark a light-mode 5 pass as special.
inline constexpr int32_t kShadowCompileKeywordIndex = 16;
inline constexpr int32_t kSpecialKeywordIndices[3] = {6, 8, 15};

// The light-kind keywords: the first five built-in keywords, one per kind of light a per-pixel pass lights
// with (a light sets the one of its kind and clears the others).
inline constexpr int32_t kLightKindKeywordSpot = 0;
inline constexpr int32_t kLightKindKeywordDirectional = 1;
inline constexpr int32_t kLightKindKeywordDirectionalCookie = 2;
inline constexpr int32_t kLightKindKeywordPoint = 3;
inline constexpr int32_t kLightKindKeywordPointCookie = 4;
inline constexpr int32_t kLightKindKeywordCount = 5;

// The names of the shadow keywords that select the shadow variant of a pass: soft shadows, split spheres,
// screen-space shadows, point-light cube maps, depth maps, native depth comparison and additional-light
// shadows.
inline constexpr char kShadowKeywordSoftName[] = "VIREO_SHADOW_SOFT";
inline constexpr char kShadowKeywordSplitSpheresName[] = "VIREO_SHADOW_SPLIT_SPHERES";
inline constexpr char kShadowKeywordScreenName[] = "VIREO_SHADOW_SCREEN";
inline constexpr char kShadowKeywordCubeName[] = "VIREO_SHADOW_CUBE";
inline constexpr char kShadowKeywordDepthName[] = "VIREO_SHADOW_DEPTH";
inline constexpr char kShadowKeywordNativeName[] = "VIREO_SHADOW_NATIVE";
inline constexpr char kShadowKeywordExtraName[] = "VIREO_SHADOW_EXTRA";

// The lightmap keywords the lightmap binding sets: the renderer draws with its lightmap or without one, and
// the lightmap table holds single or dual lightmaps.
inline constexpr char kLightmapOffKeyword[] = "BAKED_LIGHT_OFF";
inline constexpr char kLightmapOnKeyword[] = "BAKED_LIGHT_ON";
inline constexpr char kLightmapModeKeywordA[] = "BAKED_LIGHT_SINGLE";
inline constexpr char kLightmapModeKeywordB[] = "BAKED_LIGHT_DUAL";
// The light pre-pass's final pass reads a high-dynamic-range light buffer (else the low-range encoding).
inline constexpr char kLightBufferHighRangeKeyword[] = "VIREO_LIGHT_BUFFER_HDR";

// The bit of a keyword index: 0 for an index outside 0-63 (a keyword past the 64th changes no mask).
inline ShaderKeywordMask shaderKeywordBit(int32_t index) {
    return index >= 0 && index < kMaxShaderKeywords ? ShaderKeywordMask{1} << index : 0;
}

ShaderKeywordMask& getGlobalShaderKeywordMask();
inline void setGlobalShaderKeyword(int32_t index, bool on) {
    const ShaderKeywordMask bit = shaderKeywordBit(index);
    getGlobalShaderKeywordMask() =
        on ? (getGlobalShaderKeywordMask() | bit) : (getGlobalShaderKeywordMask() & ~bit);
}
inline bool isGlobalShaderKeywordSet(int32_t index) {
    return (getGlobalShaderKeywordMask() & shaderKeywordBit(index)) != 0;
}
// The mask passes select their variants with: the global mask ORed with the mask of the material whose
// passes are being prepared (materials set it around their preparation; 0 otherwise).
ShaderKeywordMask getActiveShaderKeywordMask();
void setPreparingMaterialKeywordMask(ShaderKeywordMask mask);

// By name, as scripts set and clear them.
void enableGlobalShaderKeyword(const char* name);
void disableGlobalShaderKeyword(const char* name);

// The index of the name, registering it when new (the registry is made on first use with the built-in
// names). When 64 names are registered a new name gets 64 and is not stored. -1 for null.
int32_t getShaderKeywordIndex(const char* name);
// Frees the registry; a later use makes it again.
void destroyShaderKeywordRegistry();
inline void resetShaderKeywordRegistry() {
    destroyShaderKeywordRegistry();
}

// The current quality level's soft-particle switch, as the quality settings publish it.
bool getSoftParticlesQuality();
void setSoftParticlesQuality(bool on);

} // namespace vireo
