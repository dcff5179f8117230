#pragma once
// What the render paths share between their files (render/RenderPaths.cpp, render/LightPrepass.cpp): the
// light values the lit passes read, the preparation of one pass of one item, the item's lightmap binding,
// the quality level's light and shadow values and the gathering of a directional light's shadow on the
// screen. Only the paths include it.

#include "core/containers/DynamicArray.h"
#include "math/Bounds.h"
#include "math/Color.h"
#include "render/RenderQueue.h"
#include "render/lighting/ShadowMaps.h"

#include <cstdint>

namespace vireo {

class GraphicsDevice;
class Light;
struct ActiveLight;
struct CameraRenderContext;
using PassBinding = VertexInputBindings;

// The alternative an item draws with: its override sub-shader, else its shader's active one.
int32_t renderPathAlternative(const RenderQueueItem& item);
// The light mode of a pass of the item's alternative (0 when the shader has no parsed pass there).
int32_t renderPathPassLightMode(const RenderQueueItem& item, int32_t alternative, int32_t pass);

// Light slot (0-3) of the lit passes: the light's final colour times factor, its direction towards it or
// its position, its attenuation and, for slot 0, its spot cone; null clears the slot.
void litPublishLight(int32_t slot, const Light* light, float factor);
// The seven ambient-probe constants of 27 spherical-harmonics coefficients.
void litPublishProbe(const float* sh);
void litPublishObjectMatrix(const Matrix4x4& world);

// The per-object floats of a draw: the device's state vector becomes (0, 0, perObjectValue,
// inverseUniformScale) and the per-object keyword is on while the value differs from the neutral one.
inline constexpr float kPerObjectValueNeutral = 0.0f;
inline constexpr char kPerObjectValueKeywordName[] = "VIREO_PER_OBJECT_VALUE";
void setPerObjectDeviceFloats(GraphicsDevice& device, float perObjectValue, float inverseUniformScale);

// Pixel lights per object when no quality level says otherwise.
inline constexpr int32_t kDefaultPixelLightCount = 4;

// The quality level's pixel-light count, shadow switch and shadow distance (defaults without a level).
struct ForwardQualityValues {
    int32_t pixelLightCount = kDefaultPixelLightCount;
    bool shadowsOn = false;
    float shadowDistance = 0.0f;
};
ForwardQualityValues forwardQualityValues();
// The scene's ambient colour in the active colour space (black without scene render settings).
ColorRGBA forwardAmbientColor();

// A pass of an item made ready to draw: whether it may be drawn, and the prepared binding (null when the
// draw takes the device state as it stands).
struct PreparedPass {
    bool drawable = false;
    const PassBinding* binding = nullptr;
};
// Prepares one pass of one item: the object's matrix on the device and in the built-in values, the
// renderer's block, the pass prepared (uncached: the light values change between draws).
PreparedPass renderPathPreparePass(RenderQueueItem& item, int32_t alternative, int32_t pass);

// Binds the item's lightmap (bindLightmap with the scene's lightmap table): its renderer's tile, or the
// whole lightmap for an item of a static batch, whose vertices carry their tile already. False, with the
// lightmap keywords off, for an item without one.
bool renderPathBindLightmap(const RenderQueueItem& item);

// A shadow-casting light of a range (the items' main lights and their further pixel lights that cast
// shadows), the box of the receiving items it lights and their item indices; its map once rendered.
struct ForwardShadowedLight {
    const ActiveLight* active = nullptr;
    MinMaxBox receivers;
    // Made with its label (braces would make a list holding the label).
    DynamicArray<int32_t> receiverItems = DynamicArray<int32_t>(kMemLabelTemp);
    ShadowMapResult map;
    bool rendered = false;
    // The map is the light pre-pass's, which keeps it (not returned to the pool here).
    bool borrowed = false;
};

// The margin by which a light's receiver box grows on every side before its shadow map is fitted to it:
// the map then reaches a little past the outermost receivers, whose filtered reads near their edges stay
// inside it.
inline constexpr float kShadowReceiverMargin = 0.1f;
void growShadowReceivers(MinMaxBox& receivers);

// Draws the receivers of a directional light with their shadow-gathering passes into a temporary the size
// of the camera's view, cleared to unshadowed white, blurred for a soft-shadow light when soft shadows are
// allowed; it replaces the light's map, which goes back to the pool. The temporary takes the camera
// target's depth where it can (canGatherAgainstCameraDepth), whose depth and stencil it clears only when
// clearFirst says the camera target is cleared before the range draws. False, with the map kept, when the
// pool has no target.
bool collectScreenSpaceShadows(CameraRenderContext& context, const DrawRecordArray& items,
                               const ForwardShadowedLight& record, bool clearFirst, ShadowMapResult& shadow);

} // namespace vireo
