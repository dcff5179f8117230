#include "gfx/shaders/ShaderKeywords.h"

namespace vireo {

namespace {
uint64_t g_globalShaderKeywordMask = 0;
bool g_softParticlesQuality = false;
} // namespace

uint64_t& getGlobalShaderKeywordMask() {
    return g_globalShaderKeywordMask;
}

bool getSoftParticlesQuality() {
    return g_softParticlesQuality;
}

void setSoftParticlesQuality(bool on) {
    g_softParticlesQuality = on;
}

} // namespace vireo
