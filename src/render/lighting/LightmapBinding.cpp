#include "render/lighting/LightmapBinding.h"

#include "gfx/shaders/ShaderKeywords.h"
#include "gfx/textures/BuiltinTextures.h"
#include "gfx/textures/LightmapTable.h"

namespace vireo {

namespace {

LightmapShaderConstants g_lightmapShaderConstants;

void lightmapSetKeyword(const char* name, bool on) {
    setGlobalShaderKeyword(getShaderKeywordIndex(name), on);
}

} // namespace

LightmapShaderConstants& getLightmapShaderConstants() {
    return g_lightmapShaderConstants;
}

bool bindLightmap(const LightmapTable* table, int32_t lightmapIndex, const Vector4& scaleOffset,
                  bool setTextureMatrix) {
    const LightmapTextureIds* ids = table != nullptr ? table->getTextureIds(lightmapIndex) : nullptr;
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
    if (setTextureMatrix) {
        constants.textureMatrix.setIdentity();
        constants.textureMatrix.m[0] = scaleOffset.x;
        constants.textureMatrix.m[5] = scaleOffset.y;
        constants.textureMatrix.m[12] = scaleOffset.z;
        constants.textureMatrix.m[13] = scaleOffset.w;
    }
    return true;
}

bool vector3NotEqual(const Vector3& a, const Vector3& b) {
    return a.x != b.x || a.y != b.y || a.z != b.z;
}

} // namespace vireo
