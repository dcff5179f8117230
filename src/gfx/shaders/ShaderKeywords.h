#pragma once
// The shader keyword registry, the global 64-bit shader keyword mask that the render loop and the light code
// set and clear, and the index of the soft-particle keyword in it.

#include <cstdint>

namespace vireo {

inline constexpr int32_t kSoftParticlesKeywordIndex = 5;

uint64_t& getGlobalShaderKeywordMask();
inline void setGlobalShaderKeyword(int32_t index, bool on) {
    const uint64_t bit = uint64_t{1} << index;
    getGlobalShaderKeywordMask() =
        on ? (getGlobalShaderKeywordMask() | bit) : (getGlobalShaderKeywordMask() & ~bit);
}
inline bool isGlobalShaderKeywordSet(int32_t index) {
    return (getGlobalShaderKeywordMask() >> index & 1u) != 0;
}

// Keyword names to their indices. The first kBuiltinShaderKeywordCount indices belong to the built-in
// keywords; other names take the next free index in order of first use, up to kMaxShaderKeywords.
inline constexpr int32_t kMaxShaderKeywords = 64;
inline constexpr int32_t kBuiltinShaderKeywordCount = 19;
// The index of the name, registering it when new; -1 for null or when every index is taken.
int32_t getShaderKeywordIndex(const char* name);
// Forgets the registered names (the built-in indices stay reserved).
void resetShaderKeywordRegistry();

// The current quality level's soft-particle switch, as the quality settings publish it.
bool getSoftParticlesQuality();
void setSoftParticlesQuality(bool on);

} // namespace vireo
