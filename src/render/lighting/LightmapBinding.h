#pragma once
// Binding a renderer's lightmap before it draws: the three textures of its lightmap entry (the built-in
// black texture for a missing second or third), the scale-and-offset of its tile in the lightmap, on
// request the matching texture matrix, and the lightmap keywords (on or off; single or dual mode). The
// values are kept in the process-wide LightmapShaderConstants and published where the shader programs read
// them: the textures as global texture properties, the tile as the built-in vr_LightmapScaleOffset.

#include "gfx/device/DeviceTypes.h"
#include "gfx/shaders/ShaderKeywords.h"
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

// The scale and offset of a whole lightmap (no tile).
inline constexpr Vector4 kLightmapWholeTile{1.0f, 1.0f, 0.0f, 0.0f};
// The global texture properties the lightmap's three textures are bound to (the shader programs read
// them), beside the built-in vector vr_LightmapScaleOffset that holds the tile.
inline constexpr char kLightmapTextureProperties[3][11] = {"_Lightmap0", "_Lightmap1", "_Lightmap2"};

// The table mode that selects the second mode keyword.
inline constexpr int32_t kLightmapModeDual = 2;

// True, with the lightmap bound and the on keywords set, when the index names an entry of the table whose
// first texture exists; else the off keywords are set and false is returned (a null table too).
bool bindLightmap(const LightmapTable* table, int32_t lightmapIndex, const Vector4& scaleOffset,
                  bool setTextureMatrix);

// True when any component differs (exact comparison).
bool vector3NotEqual(const Vector3& a, const Vector3& b);

} // namespace vireo
