#pragma once
// The light pre-pass path over a camera's opaque items. A base pass writes the normal and the view depth of
// every item whose shader has a pre-pass alternative into a screen-size target (the camera's own depth
// buffer shared) and marks its pixels in the stencil buffer; every visible light is then added into a light
// buffer of the same size, a directional light over the whole screen, a spot or point light over its screen
// rectangle, each limited to the marked pixels; a final pass draws the items again with the light the buffer
// holds. Items without a pre-pass alternative go back to the caller, who draws them with the forward path.
//
// The rules with values of their own (the stencil marks, the layer slots, the light draws and the light
// buffer's encoding) are functions here, so that tests can check them apart from the drawing.

#include "gfx/shaders/ParsedShader.h"
#include "math/Color.h"
#include "render/RenderQueue.h"

#include <cstdint>

namespace vireo {

class Light;
struct ActiveLightList;
struct CameraRenderContext;
struct LightPrepassOutputs;

// The pass light modes of the pre-pass: the base pass (normals and depth) and the final pass.
inline constexpr int32_t kPassModePrepassBase = kPrepassBaseLightMode;
inline constexpr int32_t kPassModePrepassFinal = kPrepassFinalLightMode;
// The global texture properties of the camera's depth texture and depth-normals texture the path makes.
inline constexpr char kViewDepthTextureProperty[] = "_ViewDepthTexture";
inline constexpr char kViewDepthNormalsTextureProperty[] = "_ViewDepthNormalsTexture";
// The render path whose alternative a shader draws the pre-pass with (ParsedShader::pathAlternative).
inline constexpr int32_t kPrepassShaderPath = 3;

// The stencil bits of the base pass: every drawn pixel; lit by realtime lights alone (not lightmapped); lying
// beyond the shadow distance; the mark a light's stencil pre-pass leaves. The low four bits are the layer
// slots of LightLayerSlots.
inline constexpr uint32_t kPrepassStencilDrawn = 0x80;
inline constexpr uint32_t kPrepassStencilRealtimeLit = 0x40;
inline constexpr uint32_t kPrepassStencilBeyondShadows = 0x20;
inline constexpr uint32_t kPrepassStencilLightVolume = 0x10;
// Stencil comparisons and operations as the device takes them.
inline constexpr int32_t kPrepassStencilCompareEqual = 3;
inline constexpr int32_t kPrepassStencilCompareNotEqual = 6;
inline constexpr int32_t kPrepassStencilCompareAlways = 8;
inline constexpr int32_t kPrepassStencilKeep = 0;
inline constexpr int32_t kPrepassStencilZero = 1;
inline constexpr int32_t kPrepassStencilReplace = 2;
inline constexpr int32_t kPrepassStencilInvert = 5;
// Raster culls and depth comparisons as the device takes them.
inline constexpr int32_t kPrepassCullNone = 0;
inline constexpr int32_t kPrepassCullFront = 1;
inline constexpr int32_t kPrepassCullBack = 2;
inline constexpr int32_t kPrepassDepthLessEqual = 4;
inline constexpr int32_t kPrepassDepthGreater = 5;
inline constexpr int32_t kPrepassDepthAlways = 8;

// The layers some light excludes, each with a stencil slot while there are slots: the first four such layers
// from layer 0 upwards take slots 3, 2, 1 and 0, later ones none (they are still counted).
struct LightLayerSlots {
    static constexpr int32_t kSlotCount = 4;
    static constexpr int32_t kNoSlot = -1;

    // excludedMask: the layers that at least one light excludes.
    void init(uint32_t excludedMask);
    // The stencil bit of the layer's slot, 0 for a layer without one (or outside 0-31).
    uint32_t layerBit(int32_t layer) const;
    // The stencil bits of the slotted layers the light's culling mask leaves out.
    uint32_t lightMask(const Light& light) const;

    uint32_t excludedLayers = 0;
    int32_t excludedCount = 0;
    int32_t slots[32] = {};
};

// The complement of the AND of every light's non-zero culling mask: the layers that some light does not
// light (0 without lights).
uint32_t computeExcludedLightLayers(const ActiveLightList& lights);

// The base pass's stencil reference of an item: drawn always, realtime-lit unless it takes baked light (its
// lightmap, or the probe set while the lightmap table is not in its dual mode), beyond the shadow distance
// when it is, and its layer's slot bit.
uint32_t prepassStencilReference(bool bakedLit, bool beyondShadows, uint32_t layerBit);

// The pre-pass alternative an item draws with: its override sub-shader, else its shader's pre-pass
// alternative; -1 when it has none (the item falls back to the forward path).
int32_t prepassSubShaderOf(const RenderQueueItem& item);

// The light mode of a light in the light pass: 2 for an area light, else its bake mode while it is baked,
// else 0.
int32_t prepassLightModeOf(const Light& light);

// The draws of one light into the light buffer: one or two, each with its stencil reference and read mask
// (mode 0: every drawn pixel; mode 1 with single lightmaps: the realtime-lit pixels only; otherwise the
// realtime-lit pixels, then the lightmapped ones within the shadow distance), each leaving out the layers the
// light excludes, and with the stencil pre-pass's mark read and cleared when the light's volume was marked
// first.
struct PrepassLightDraw {
    uint32_t reference = 0;
    uint32_t readMask = 0;
    uint32_t writeMask = 0xFF;
    int32_t operation = kPrepassStencilKeep;
};
struct PrepassLightDraws {
    int32_t count = 0;
    PrepassLightDraw draws[2];
};
PrepassLightDraws computePrepassLightDraws(int32_t lightMode, bool dualLightmaps, uint32_t excludedLayerBits,
                                           bool afterStencilPrepass);

// How a light is drawn into the light buffer: a directional light over the whole screen; a spot or point
// light as its volume (its pyramid, its cube), the faces towards the camera where the scene lies behind them,
// or, while the volume reaches in front of the near plane, the faces away from it where the scene lies in
// front of them. A volume whose inside is marked first (a light lit everywhere, kept off both planes) marks
// the pixels inside it in a stencil pre-pass: both faces drawn, each that lies behind the scene inverting
// the mark. A volume that reaches through both planes loses faces of either kind: it is drawn over its
// screen rectangle.
enum class PrepassLightShape { kFullScreen, kVolume, kVolumeFromInside, kScreenRect };
struct PrepassLightShapeDraw {
    PrepassLightShape shape = PrepassLightShape::kFullScreen;
    bool stencilPrepass = false;
    // The raster cull and the depth comparison the light's draws take (the device's values).
    int32_t cullMode = kPrepassCullNone;
    int32_t depthFunction = kPrepassDepthAlways;
};
PrepassLightShapeDraw computePrepassLightShape(int32_t lightType, int32_t lightMode, bool crossesNearPlane,
                                               bool crossesFarPlane);
// The stencil pre-pass's comparison: not equal to the light's reference, or always for a light that
// excludes no layer.
int32_t prepassVolumeMarkCompare(uint32_t excludedLayerBits);

// The light buffer's encoding: the stored value of a light (per channel, clamped to what the target holds)
// and the light a stored value stands for. The low-range buffer stores kLightBufferLowRangeScale times the
// light in 0..1; the high-range buffer stores the light itself.
ColorRGBA encodeLightBufferValue(const ColorRGBA& light, bool highRange);
ColorRGBA decodeLightBufferValue(const ColorRGBA& stored, bool highRange);

// The path (see the file comment): the items are sorted in place with comparePrepassItems; fallback receives
// copies of the items that have no pre-pass alternative; outputs (cleared first, the shadow texture left as
// the caller set it) receive the targets the rest of the camera's render uses. Targets are registered with
// the context and released after the camera's render.
void renderLightPrepass(CameraRenderContext& context, DrawRecordArray& items, DrawRecordArray& fallback,
                        LightPrepassOutputs& outputs, bool isLinear);

// Forgets the built-in materials the path made (they are made again on next use).
void resetLightPrepassMaterials();

} // namespace vireo
