#pragma once
// TreeImposterAtlas: the pictures that distant trees are drawn with. One render texture holds a column per
// tree prototype, rendered by a hidden orthographic camera from the angle at which the viewing camera looks
// at the terrain; all columns are rendered again when that camera's pitch or yaw has moved by more than a
// threshold. Without render targets the atlas has no texture and no camera, and trees end where their
// billboards would begin. Main thread only.

#include "core/containers/DynamicArray.h"
#include "math/Matrix4x4.h"
#include "math/Rect.h"

#include <cstdint>

namespace vireo {

class Camera;
class RenderTargetTexture;
struct TerrainInstanceSet;
struct TerrainInstancePrototypeRuntime;

inline constexpr int32_t kImposterColumnHeight = 256;
inline constexpr int32_t kImposterMaxWidth = 2048;
// The viewing camera's angles move by at least this (degrees) before the columns are rendered again.
inline constexpr float kImposterAngleThreshold = 1.0f;

// The atlas width and one rectangle (0..1 units, a texel of margin on either side) per column, for the
// columns' aspects (each limited to 1). The width is the power of two nearest to the columns' total (the
// larger on a tie), at most maxWidth; when the columns do not fit it, they are narrowed alike so that the
// last ends within the texture. An aspect that is not a positive number gets an empty column.
int32_t layoutImposterColumns(const float* aspects, size_t count, int32_t columnHeight, int32_t maxWidth,
                              Rect* columns);

class TreeImposterAtlas {
public:
    explicit TreeImposterAtlas(TerrainInstanceSet* set);
    ~TreeImposterAtlas();
    TreeImposterAtlas(const TreeImposterAtlas&) = delete;
    TreeImposterAtlas& operator=(const TreeImposterAtlas&) = delete;

    // Renders the columns again when camera has turned past the threshold (always the first time). False:
    // the texture object never changes.
    bool update(Camera& camera);
    // The billboard shader's two values from the last rendered pitch.
    void computeCameraValues(float& value1, float& value2) const;
    void renderPrototype(const Rect& column, const TerrainInstancePrototypeRuntime& record);

    RenderTargetTexture* getTexture() const { return renderTexture; }
    bool isAvailable() const { return available != 0; }

    TerrainInstanceSet* instanceSet = nullptr;
    DynamicArray<Rect> columns;
    Camera* camera = nullptr;
    RenderTargetTexture* renderTexture = nullptr;
    uint8_t available = 0;
    float lastPitch;
    float lastYaw;
    int32_t columnHeight = kImposterColumnHeight;
    int32_t maximumWidth = kImposterMaxWidth;
    Matrix4x4 cameraMatrix;

private:
    int32_t cameraEntityId = 0;
    int32_t renderTextureId = 0;
};

// A run-time render target for the atlas: a 16-bit depth buffer, mipmaps as asked and a mip bias of -1.
RenderTargetTexture* createAtlasRenderTexture(int32_t width, int32_t height, bool mipmaps);

} // namespace vireo
