/*
 * Selects the lightmap for the next draw by turning a table index into shader keywords, textures
 * and a tile. bindLightmap looks the entry up, sets the on/off and mode keywords as opposite
 * pairs, fills the process-wide constants and hands them to lightmapPublish, which copies them to
 * the global property sheet and the built-in vectors. All of this is shared state, so a successful
 * bind replaces the one before.
 */
#include "render/lighting/LightmapBinding.h"

#include "core/names/NameId.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "gfx/textures/BuiltinTextures.h"
#include "gfx/textures/LightmapTable.h"

namespace vireo {

namespace {

LightmapShaderConstants g_lightmapShaderConstants;

void lightmapSetKeyword(const char* name, bool on) {
    setGlobalShaderKeyword(getShaderKeywordIndex(name), on);
}

// The bound lightmap where the programs read it.
void lightmapPublish(const LightmapShaderConstants& constants) {
    // The names and the index are looked up on the first call and kept in statics, so later binds
    // skip the lookup.
    static const int32_t names[3] = {NameId(kLightmapTextureProperties[0]).id,
                                     NameId(kLightmapTextureProperties[1]).id,
                                     NameId(kLightmapTextureProperties[2]).id};
    static const int32_t scaleOffset = builtinPropertyIndex(NameId("vr_LightmapScaleOffset").id);
    PropertySheet& sheet = getGlobalPropertySheet();
    for (int32_t i = 0; i < 3; ++i) {
        sheet.setTexture(names[i], constants.textures[i], kTextureDimension2D, 1.0f, 1.0f);
    }
    if (scaleOffset >= 0 && scaleOffset < kShaderBuiltinVectorCount) {
        const Vector4& v = constants.scaleOffset;
        getShaderBuiltinValues().vectors[scaleOffset] = {v.x, v.y, v.z, v.w};
    }
}

} // namespace

LightmapShaderConstants& getLightmapShaderConstants() {
    return g_lightmapShaderConstants;
}

bool bindLightmap(const LightmapTable* table, int32_t lightmapIndex, const Vector4& scaleOffset,
                  bool setTextureMatrix) {
    const LightmapTextureIds* ids = table != nullptr ? table->getTextureIds(lightmapIndex) : nullptr;
    // Without a first texture only the keywords change; the constants and the published textures
    // keep the values of the previous bind.
    if (ids == nullptr || ids->primary == 0) {
        lightmapSetKeyword(kLightmapOffKeyword, true);
        lightmapSetKeyword(kLightmapModeKeywordA, true);
        lightmapSetKeyword(kLightmapOnKeyword, false);
        lightmapSetKeyword(kLightmapModeKeywordB, false);
        return false;
    }
    lightmapSetKeyword(kLightmapOnKeyword, true);
    lightmapSetKeyword(kLightmapOffKeyword, false);
    const bool dual = table->lightmapMode == kLightmapModeDual;
    lightmapSetKeyword(kLightmapModeKeywordB, dual);
    lightmapSetKeyword(kLightmapModeKeywordA, !dual);
    TextureId fallback = 0;
    getBlackTextureId(fallback);
    LightmapShaderConstants& constants = g_lightmapShaderConstants;
    constants.textures[0] = ids->primary;
    constants.textures[1] = ids->secondary != 0 ? ids->secondary : fallback;
    constants.textures[2] = ids->extra != 0 ? ids->extra : fallback;
    constants.scaleOffset = scaleOffset;
    // Maps u to u * x + z and v to v * y + w: a scaleOffset of (0.5, 0.5, 0.25, 0) sends u = 1 to
    // 0.75. Without the request the matrix keeps what an earlier bind left.
    if (setTextureMatrix) {
        constants.textureMatrix.setIdentity();
        constants.textureMatrix.m[0] = scaleOffset.x;
        constants.textureMatrix.m[5] = scaleOffset.y;
        constants.textureMatrix.m[12] = scaleOffset.z;
        constants.textureMatrix.m[13] = scaleOffset.w;
    }
    lightmapPublish(constants);
    return true;
}

// A NaN component makes a vector differ even from itself, while 0 and -0 compare equal.
bool vector3NotEqual(const Vector3& a, const Vector3& b) {
    return a.x != b.x || a.y != b.y || a.z != b.z;
}

} // namespace vireo
