#pragma once
// Shadow maps of the forward path: the light-space fit of a directional light's map over the boxes of its
// receivers and casters, the render of every caster with its material's shadow-writer pass into a
// temporary target of the pool (depth packed into the four colour channels, so every device can sample
// it), the shadow keywords that select the shadowed variants of the receiving passes, and the receiver
// values those passes read (the world-to-shadow matrix, the map, strength and bias).

#include "math/Bounds.h"
#include "math/Matrix4x4.h"
#include "render/RenderQueue.h"

#include <cstdint>

namespace vireo {

class Light;
class RenderTargetTexture;
struct CameraRenderContext;

// The side of a shadow map when neither the light nor the quality level gives one, and the sides kept.
inline constexpr int32_t kDefaultShadowMapSize = 1024;
inline constexpr int32_t kMinShadowMapSize = 64;
inline constexpr int32_t kMaxShadowMapSize = 4096;
// Receiver boxes grow by this on every side before the fit, so that filtering at their edges stays inside.
inline constexpr float kShadowReceiverMargin = 0.1f;

// The seven shadow keyword kinds.
inline constexpr int32_t kShadowKeywordSoft = 0;
inline constexpr int32_t kShadowKeywordSplitSpheres = 1;
inline constexpr int32_t kShadowKeywordScreen = 2;
inline constexpr int32_t kShadowKeywordCube = 3;
inline constexpr int32_t kShadowKeywordDepth = 4;
inline constexpr int32_t kShadowKeywordNative = 5;
inline constexpr int32_t kShadowKeywordExtra = 6;
inline constexpr int32_t kShadowKeywordCount = 7;

// The global keyword index of a shadow keyword kind.
int32_t shadowKeywordIndex(int32_t kind);
// The shadow variant for a light of that type and shadow type: soft for shadow type 2 when allowed,
// split spheres for a shadowed directional light when the quality level projects splits by spheres, then
// screen, cube (point lights) or depth maps (native comparison only where the device has it).
void setShadowKeywords(int32_t lightType, int32_t shadowType, bool screenSpace, bool softAllowed);
void clearShadowKeywords();

// A light's rendered shadow map.
struct ShadowMapResult {
    RenderTargetTexture* texture = nullptr;
    Matrix4x4 worldToShadow;
};

// The matrices of a directional light's map: the light looks along its forward axis; the orthographic
// volume covers the receivers across and reaches from the nearest caster to the farthest receiver. False
// when the receiver box is empty.
bool fitDirectionalShadowMap(const Light& light, const MinMaxBox& receivers, const MinMaxBox& casters,
                             Matrix4x4& view, Matrix4x4& projection);
// Light clip space to texture space: x, y and depth from -1..1 to 0..1; y runs the other way when the
// device mirrored the projection while the map was drawn.
Matrix4x4 shadowTextureSpaceMatrix(const Matrix4x4& view, const Matrix4x4& projection, bool yFlipped);

// Renders the shadow map of a directional light over the receiver box: every item of the list whose
// renderer casts shadows and whose material has a shadow-writer pass draws into a temporary of the pool.
// False (result empty) for other light types, without receivers, casters or render targets. The caller
// returns the texture to the pool and sets its camera's target up again.
bool renderDirectionalShadowMap(CameraRenderContext& context, const Light& light,
                                const DrawRecordArray& items, const MinMaxBox& receivers,
                                ShadowMapResult& result);

// The values the shadowed passes read: the world-to-shadow matrix, the map and the light's strength and
// bias.
void setShadowReceiverConstants(const Light& light, const ShadowMapResult& shadow);

} // namespace vireo
