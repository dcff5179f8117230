#pragma once
// Screen-space shadows of a directional light: while the switch is on, the forward path turns the light's
// shadow map into a shadow texture the size of the camera's view by drawing every shadow receiver, in the
// order sortShadowReceivers gives, with its material's shadow-gathering pass (the shadow the map throws on
// each pixel, faded towards the shadow distance), blurred for a soft-shadow light; the receiving passes'
// screen variant reads that texture at their pixel. Also the capability and quality tests asked before
// shadows are drawn.

#include "core/containers/DynamicArray.h"
#include "math/Matrix4x4.h"
#include "render/RenderQueue.h"

#include <cstdint>

namespace vireo {

class RenderTargetTexture;
class RendererInterface;

// Screen-space shadows for directional lights; off until switched on.
bool areScreenSpaceShadowsEnabled();
void setScreenSpaceShadowsEnabled(bool enabled);

// The device has render textures, shader level 20 or more, depth textures and cube render targets.
bool areShadowsSupported();
// The current quality level allows soft shadows (its shadows setting is 2 or more) and its shadow
// distance is above kSoftShadowLeastDistance.
bool areSoftShadowsAllowed();
inline constexpr float kSoftShadowLeastDistance = 0.0f;

// One receiver in the gathering order: the sort word (the renderer's mesh key in bits 16-31, two bits of
// its batch state in 14-15, its quantised camera depth in 0-13), the material's key, the item and the
// renderer.
struct ShadowReceiverRecord {
    uint32_t sortWord = 0;
    uint32_t materialKey = 0;
    int32_t itemIndex = 0;
    RendererInterface* renderer = nullptr;
};
// The depth of a receiver's bounds centre (0..1 in the camera's clip space) spans this many sort steps.
inline constexpr float kShadowReceiverDepthScale = 16383.0f;

// The receivers (item indices) whose shader has a shadow-gathering pass, sorted by material key, then sort
// word, into out; their count.
int32_t sortShadowReceivers(const DrawRecordArray& items, const DynamicArray<int32_t>& receivers,
                            const Matrix4x4& worldToClip, DynamicArray<ShadowReceiverRecord>& out);

// Whether the screen-space pass draws against the camera target's own depth in place of a depth buffer of
// its own: the camera renders into a texture of the pass's size (width x height) that has a depth buffer and
// is not anti-aliased (its surfaces are made when missing; false when they cannot be).
bool canGatherAgainstCameraDepth(RenderTargetTexture* cameraTarget, int32_t width, int32_t height);
// What the screen-space pass clears (kRenderClear... flags): only its colour when it draws against the
// camera's depth and the range does not clear the camera target first (the depth drawn so far is kept);
// colour, depth and stencil otherwise.
uint32_t screenSpaceShadowClearFlags(bool cameraDepth, bool rangeClearsFirst);

// The blur of a screen-space shadow target: one quad over a new temporary of its size drawn with a blur
// shader, whose taps lie a step of texels from each pixel: the light's softness times the screen's scale
// (shadowBlurRadiusScale), each tap weighted by how near its depth lies to the pixel's (within
// kShadowBlurDepthTolerance world units) and drawn nearer the pixel the farther the pixel lies (halved at
// kShadowBlurFadeFactor times softnessFade world units); "_ShadowBlurParams" holds both over cameraFar. The
// high-quality blur (twice the taps) is taken when chooseFineShadowBlur says so. The input goes back to the
// pool. The input itself when no blur material can be made or the pool has no target.
RenderTargetTexture* blurScreenSpaceShadows(RenderTargetTexture* input, float cameraFar, float softness,
                                            float softnessFade);
inline constexpr float kShadowBlurScreenFactor = 1.0f / 1024.0f;
inline constexpr float kShadowBlurMaxStep = 4.0f;
inline constexpr float kShadowBlurDepthTolerance = 0.25f;
inline constexpr float kShadowBlurFadeFactor = 100.0f;
// The screen's scale of the blur step: its width times its height times kShadowBlurScreenFactor squared,
// held between 1 and kShadowBlurMaxStep.
float shadowBlurRadiusScale(float screenWidth, float screenHeight);

// The high-quality blur is taken when it exists, its shader is supported and the GPU's rating is at least
// kShadowBlurFineGpuRating or unknown (kShadowBlurUnknownGpu: not in the known-device table); the softness
// then grows by kShadowBlurFineSoftnessFactor.
inline constexpr int32_t kShadowBlurFineGpuRating = 4000;
inline constexpr int32_t kShadowBlurUnknownGpu = -1;
inline constexpr float kShadowBlurFineSoftnessFactor = 1.5f;
bool chooseFineShadowBlur(bool fineAvailable, bool fineSupported, int32_t gpuRating, float& softness);
// The GPU's rating in the known-device table, installed by the layer that keeps the table; none answers
// kShadowBlurUnknownGpu.
using ShadowBlurGpuRating = int32_t (*)();
void setShadowBlurGpuRating(ShadowBlurGpuRating rating);

} // namespace vireo
