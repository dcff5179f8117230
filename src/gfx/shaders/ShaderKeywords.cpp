#include "gfx/shaders/ShaderKeywords.h"

#include "core/containers/String.h"
#include "core/containers/TreeMap.h"

namespace vireo {

namespace {
uint64_t g_globalShaderKeywordMask = 0;
bool g_softParticlesQuality = false;

TreeMap<String, int32_t>& shaderKeywordTable() {
    static TreeMap<String, int32_t> table;
    return table;
}
} // namespace

int32_t getShaderKeywordIndex(const char* name) {
    if (name == nullptr) {
        return -1;
    }
    TreeMap<String, int32_t>& table = shaderKeywordTable();
    const String key(name);
    const auto found = table.find(key);
    if (found != table.end()) {
        return found->second;
    }
    const int32_t index = kBuiltinShaderKeywordCount + static_cast<int32_t>(table.size());
    if (index >= kMaxShaderKeywords) {
        return -1;
    }
    table.emplace(key, index);
    return index;
}

void resetShaderKeywordRegistry() {
    shaderKeywordTable().clear();
}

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
