#pragma once
// Binding a renderer's lightmap before it draws: the three textures of its lightmap entry (the built-in
// black texture for a missing second or third), the scale-and-offset of its tile in the lightmap, on
// request the matching texture matrix, and the lightmap keywords (on or off; single or dual mode). The
// device keeps no block of built-in shader values, so the values go to the process-wide
// LightmapShaderConstants the shader programs read.

#include "gfx/device/DeviceTypes.h"
#include "math/Matrix4x4.h"
#include "math/Vector.h"

namespace vireo {

class LightmapTable;

struct LightmapShaderConstants {
    TextureId textures[3] = {0, 0, 0};
    Vector4 scaleOffset{1.0f, 1.0f, 0.0f, 0.0f};
    Matrix4x4 textureMatrix;
};
LightmapShaderConstants& getLightmapShaderConstants();

// The lightmap keywords.
inline constexpr char kLightmapOffKeyword[] = "BAKED_LIGHT_OFF";
inline constexpr char kLightmapOnKeyword[] = "BAKED_LIGHT_ON";
inline constexpr char kLightmapModeKeywordA[] = "BAKED_LIGHT_SINGLE";
inline constexpr char kLightmapModeKeywordB[] = "BAKED_LIGHT_DUAL";
// The table mode that selects the second mode keyword.
inline constexpr int32_t kLightmapModeDual = 2;

// True, with the lightmap bound and the on keywords set, when the index names an entry of the table whose
// first texture exists; else the off keywords are set and false is returned (a null table too).
bool bindLightmap(const LightmapTable* table, int32_t lightmapIndex, const Vector4& scaleOffset,
                  bool setTextureMatrix);

// True when any component differs (exact comparison).
bool vector3NotEqual(const Vector3& a, const Vector3& b);

} // namespace vireo
