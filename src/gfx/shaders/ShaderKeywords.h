#pragma once
// The global 64-bit shader keyword mask that the render loop and the light code set and clear, and the
// index of the soft-particle keyword in it.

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

// The current quality level's soft-particle switch, as the quality settings publish it.
bool getSoftParticlesQuality();
void setSoftParticlesQuality(bool on);

} // namespace vireo
