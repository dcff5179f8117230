/*
 * Turns keyword names into bit positions and keeps the masks that pass variant selection reads.
 * Enabling or disabling by name first resolves the name through a table built on first use, then
 * sets or clears one bit of the global mask. Drawing code reads that mask ORed with a second one,
 * which holds the keywords of the material being prepared. The table, the masks and the quality
 * switch are file-level globals shared by these functions.
 */
#include "gfx/shaders/ShaderKeywords.h"

#include "core/containers/String.h"
#include "core/containers/TreeMap.h"
#include "core/memory/MemoryManager.h"
#include "gfx/shaders/StateValue.h"

#include <string>

namespace vireo {

namespace {

constexpr const char* kKeywordNames[kBuiltinShaderKeywordCount] = {
    "FLAT",           "SHADOW_HARD",      "SHADOW_SOFT_SCREEN",    "NOFOG",
    "POINT_LIGHTS",   "DEPTH_FADES",      "SHADOW_SCREEN",         "LIGHTMAP_SPLIT",
    "CUBE_SHADOWS",   "DIRECT_LIGHT",     "DIRECT_COOKIE_SHADOWS", "SPOT_LIGHT_SET",
    "VERTEX_LIGHT",   "NORMAL_MAPS",      "LINEAR_FOG_MODE",       "SHADOW_CASTING",
    "SHADOW_GATHERS", "DEFERRED_LIGHTED", "HIGH_PRECISION_COLOR",
};
// Entry i is the length of kKeywordNames[i]. Reordering or renaming a keyword means changing both
// arrays, or the static_assert below stops the build.
constexpr int kKeywordLengths[kBuiltinShaderKeywordCount] = {4,  11, 18, 5,  12, 11, 13, 14, 12, 12,
                                                             21, 14, 12, 11, 15, 14, 14, 16, 20};

constexpr bool keywordLengthsHold() {
    for (int i = 0; i < kBuiltinShaderKeywordCount; ++i) {
        if (std::char_traits<char>::length(kKeywordNames[i]) != static_cast<size_t>(kKeywordLengths[i])) {
            return false;
        }
    }
    return true;
}
static_assert(keywordLengthsHold(), "the built-in keyword names keep their lengths");

} // namespace

const char* const kBuiltinShaderKeywords[kBuiltinShaderKeywordCount] = {
    kKeywordNames[0],  kKeywordNames[1],  kKeywordNames[2],  kKeywordNames[3],  kKeywordNames[4],
    kKeywordNames[5],  kKeywordNames[6],  kKeywordNames[7],  kKeywordNames[8],  kKeywordNames[9],
    kKeywordNames[10], kKeywordNames[11], kKeywordNames[12], kKeywordNames[13], kKeywordNames[14],
    kKeywordNames[15], kKeywordNames[16], kKeywordNames[17], kKeywordNames[18],
};

namespace {

using KeywordTable = TreeMap<String, int32_t, kMemLabelShader>;

ShaderKeywordMask g_globalShaderKeywordMask = 0;
ShaderKeywordMask g_preparingMaterialMask = 0;
bool g_softParticlesQuality = false;
KeywordTable* g_keywordTable = nullptr;

int32_t keywordRegister(KeywordTable& table, const char* name) {
    const String key(name);
    const auto found = table.find(key);
    if (found != table.end()) {
        return found->second;
    }
    const auto count = static_cast<int32_t>(table.size());
    // With indices 0 to 63 taken, a new name gets 64 and is not added; shaderKeywordBit(64) is 0,
    // so enabling it changes nothing.
    if (count >= kMaxShaderKeywords) {
        return count;
    }
    table.emplace(key, count);
    return count;
}

} // namespace

int32_t getShaderKeywordIndex(const char* name) {
    if (name == nullptr) {
        return -1;
    }
    if (g_keywordTable == nullptr) {
        g_keywordTable = VIREO_NEW(KeywordTable, kMemLabelShader);
        // The built-in names go in before the requested one, so they take indices 0 to 18 and
        // match the index constants in the header.
        for (int i = 0; i < kBuiltinShaderKeywordCount; ++i) {
            keywordRegister(*g_keywordTable, kBuiltinShaderKeywords[i]);
        }
    }
    return keywordRegister(*g_keywordTable, name);
}

void destroyShaderKeywordRegistry() {
    if (g_keywordTable != nullptr) {
        VIREO_DELETE(g_keywordTable, kMemLabelShader);
        // The null pointer makes the next look-up build a new table, where names after the
        // built-in ones are numbered again by order of use.
        g_keywordTable = nullptr;
    }
}

ShaderKeywordMask& getGlobalShaderKeywordMask() {
    return g_globalShaderKeywordMask;
}

ShaderKeywordMask getActiveShaderKeywordMask() {
    return g_globalShaderKeywordMask | g_preparingMaterialMask;
}

void setPreparingMaterialKeywordMask(ShaderKeywordMask mask) {
    g_preparingMaterialMask = mask;
}

void enableGlobalShaderKeyword(const char* name) {
    g_globalShaderKeywordMask |= shaderKeywordBit(getShaderKeywordIndex(name));
}

void disableGlobalShaderKeyword(const char* name) {
    // A null name gives index -1 and bit 0, and ANDing with ~0 leaves the mask as it was.
    g_globalShaderKeywordMask &= ~shaderKeywordBit(getShaderKeywordIndex(name));
}

bool getSoftParticlesQuality() {
    return g_softParticlesQuality;
}

void setSoftParticlesQuality(bool on) {
    g_softParticlesQuality = on;
}

} // namespace vireo
