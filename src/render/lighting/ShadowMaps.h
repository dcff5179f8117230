#pragma once
// Shadow maps of the forward path: the light-space fit of a directional light's map over the boxes of its
// receivers and casters, a spot light's map through its cone, a point light's cube of six faces, the render
// of every caster with its material's shadow-writer pass into a temporary target of the pool (a depth
// texture where the device has them, else depth packed into the four colour channels; a point light's
// cube is a colour target holding its distance packed alike), the map's side within the graphics-memory
// budget, the shadow keywords that select the shadowed variants of the receiving passes, and the receiver
// values those passes read (the world-to-shadow matrix, the map, strength, bias and the fade towards the
// shadow distance).

#include "math/Bounds.h"
#include "math/Matrix4x4.h"
#include "math/Rect.h"
#include "render/RenderQueue.h"
#include "render/lighting/ShadowSplits.h"

#include <cstdint>

namespace vireo {

class Light;
class Material;
class RenderTargetTexture;
class Shader;
struct CameraRenderContext;
struct CullingGroupInput;

// Map sizes: the largest sides on a high-end device and otherwise, the factor of the screen's larger side
// a directional map takes, and the least sides.
inline constexpr int32_t kShadowMapHighDirectionalLimit = 4096;
inline constexpr int32_t kShadowMapDirectionalLimit = 2048;
inline constexpr int32_t kShadowMapHighSpotLimit = 2048;
inline constexpr int32_t kShadowMapSpotLimit = 1024;
inline constexpr int32_t kShadowMapHighPointLimit = 1024;
inline constexpr int32_t kShadowMapPointLimit = 512;
inline constexpr float kShadowMapDirectionalScreenFactor = 2.0f;
inline constexpr int32_t kShadowMapDirectionalMinimum = 32;
inline constexpr int32_t kShadowMapLocalMinimum = 16;
inline constexpr int32_t kShadowMapOtherSize = 128;
// The light's bias (world units) becomes this many times its share of a split's depth range.
inline constexpr float kShadowBiasScale = 1.0f;
// A spot light's map starts this share of its range in front of the light.
inline constexpr float kSpotShadowNearFraction = 0.05f;
// A point light's faces: 90-degree views from the light; their near plane is kPointShadowNearFactor of the
// range while that stays below kPointShadowNearFactor, else kPointShadowNearDistance; far at the range.
inline constexpr float kPointShadowFieldOfView = 90.0f;
inline constexpr float kPointShadowNearFactor = 0.01f;
inline constexpr float kPointShadowNearDistance = 0.05f;
inline constexpr float kPointShadowFarFactor = 1.0f;
inline constexpr int32_t kPointShadowFaceCount = 6;

// The memory budget of a map: this share of the graphics memory left beside the device's render textures
// and textures (kilobytes, kShadowMapKilobytesPerMegabyte to the megabyte); a side halved to
// kShadowMapLeastBudgetSide or below gives no map. Without a known amount of graphics memory the budget
// takes kShadowMapDefaultGraphicsMemoryMB.
inline constexpr int64_t kShadowMapKilobytesPerMegabyte = 1024;
inline constexpr float kShadowMapBudgetFraction = 0.2f;
inline constexpr int32_t kShadowMapLeastBudgetSide = 4;
inline constexpr int32_t kShadowMapDefaultGraphicsMemoryMB = 64;

// The seven shadow keyword kinds.
inline constexpr int32_t kShadowKeywordSoft = 0;
inline constexpr int32_t kShadowKeywordSplitSpheres = 1;
inline constexpr int32_t kShadowKeywordScreen = 2;
inline constexpr int32_t kShadowKeywordCube = 3;
inline constexpr int32_t kShadowKeywordDepth = 4;
inline constexpr int32_t kShadowKeywordNative = 5;
inline constexpr int32_t kShadowKeywordExtra = 6;
inline constexpr int32_t kShadowKeywordCount = 7;

// The device switches the shadow maps follow: native shadow maps (depth textures read with the device's
// depth comparison) where the device has hardware shadow maps, depth textures and shadow-map targets; a
// switch that keeps native maps point-filtered, and one that gives spot lights the plain depth format.
bool areNativeShadowMapsEnabled();
void setShadowMapPointFilteringForced(bool forced);
bool isShadowMapPointFilteringForced();
void setSpotShadowsUsePlainDepth(bool plain);
bool doSpotShadowsUsePlainDepth();

// The format of a light's map: a point light's cube holds packed distance in colour; the other maps are
// native shadow maps where they are enabled (a spot light's unless it takes the plain depth format), else
// depth textures where the device has them, else packed depth in colour.
int32_t shadowMapFormatFor(int32_t lightType);
// The filter of a light's map: bilinear for a native map while screen-space shadows are on or the light's
// shadows are soft, unless point filtering is forced; point otherwise.
int32_t shadowMapFilterFor(int32_t format, int32_t shadowType);

// The device's shadow values of the map being drawn: the bias vector (x the light's bias in the map's
// depth units for a directional split, the light's bias itself for a spot light; y 1 for a directional
// split) and a point light's position with 1 / range. The global vector "_ShadowProjectionParams" holds
// (0, near, far, 0) of the projection the map was last drawn with.
struct ShadowDeviceState {
    Vector4 shadowBias{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 lightPositionRange{0.0f, 0.0f, 0.0f, 0.0f};
};
ShadowDeviceState& getShadowDeviceState();
// A directional split's depth bias is the light's bias times the split projection's depth scale element
// (row 2, column 2) times this: the bias over the split's depth span, as its depth runs 0..1.
inline constexpr float kShadowBiasProjectionFactor = -0.5f;
Vector4 directionalShadowBiasVector(float lightBias, const Matrix4x4& splitProjection);
void setShadowProjectionParams(float nearPlane, float farPlane);

// The global keyword index of a shadow keyword kind.
int32_t shadowKeywordIndex(int32_t kind);
// The shadow variant for a light of that type and shadow type: soft for shadow type 2 when allowed,
// split spheres for a shadowed directional light when the quality level projects splits by spheres, then
// screen, cube (point lights) or depth maps (native comparison only where the device has it).
void setShadowKeywords(int32_t lightType, int32_t shadowType, bool screenSpace, bool softAllowed);
void clearShadowKeywords();

// The side of a light's map (a power of two): spot and point lights from their screen extent (shares of
// the screen's width and height), directional lights from the screen's larger side, each shifted right by
// resolutionShift and held between its least side and its limit (high-end devices take larger limits,
// never above the largest texture or cube-map size); other light types 128.
int32_t computeShadowMapSize(int32_t lightType, float extentWidth, float extentHeight, float screenWidth,
                             float screenHeight, int32_t resolutionShift, bool highEnd,
                             int32_t maxTextureSize, int32_t maxCubeMapSize);

// The side of a map of width x height (format and dimension as the pool makes it) halved until its bytes
// fit the budget: kShadowMapBudgetFraction of the graphics memory (MB) less the render-texture and texture
// bytes, in whole kilobytes. False when a side falls to kShadowMapLeastBudgetSide or below first.
bool fitShadowMapToMemoryBudget(int32_t& width, int32_t& height, int32_t format, int32_t dimension,
                                int64_t graphicsMemoryMB, int64_t renderTextureBytes, int64_t textureBytes);

// A light's rendered shadow map: the light's type (-1 before a render), the texture (a cube for a point
// light), split 0's world-to-texture matrix, and per split its matrix (the tile's part of the map), its depth
// boundaries, its sphere and its depth bias; the camera's depth plane (a point's camera depth is its dot
// product with (point, 1)); the fade towards the shadow distance (computeShadowFadeParameters: z and w scale
// and offset a distance into the fade, 0 and 0 fade nothing) with its centre (w 1: the distance from the
// centre, 0: the camera depth); a point light's position with 1 / range.
struct ShadowMapResult {
    int32_t lightType = -1;
    RenderTargetTexture* texture = nullptr;
    Matrix4x4 worldToShadow;
    int32_t splitCount = 1;
    Matrix4x4 splitMatrices[4];
    float splitDistances[5] = {};
    Vector4 splitSpheres[4] = {};
    float splitDepthBias[4] = {};
    Vector4 cameraDepthPlane{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 fade{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 fadeCenter{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 lightPositionRange{0.0f, 0.0f, 0.0f, 0.0f};
    // The camera's far plane: a screen-space shadow keeps the camera depth over it ("_ShadowScreenDepth").
    float cameraFar = 0.0f;
    bool packedDepth = true;
    // The map is read with the device's depth comparison.
    bool native = false;
    bool screenSpace = false;
    Vector4 screenParams{0.0f, 0.0f, 0.0f, 0.0f};
};

// The tiles of a map of splitCount splits: 1 x 1, 2 x 1 or 2 x 2 (columns x rows).
void shadowSplitTiles(int32_t splitCount, int32_t& columns, int32_t& rows);
// The viewport of split i's tile in a map of width x height (row by row, column by column); one split
// keeps a one-pixel border free.
void shadowSplitViewport(int32_t splitIndex, int32_t splitCount, int32_t width, int32_t height,
                         int32_t out[4]);
// The matrix that moves a whole map's texture coordinates into split i's tile.
Matrix4x4 shadowSplitTileMatrix(int32_t splitIndex, int32_t splitCount);

// One material slot of a shadow caster: the sub-mesh it draws, the material and its shader's active
// sub-shader, whose shadow-writer pass draws it.
struct ShadowCasterDrawItem {
    int32_t subMeshIndex = 0;
    int32_t alternative = 0;
    Shader* shader = nullptr;
    Material* material = nullptr;
};

// One caster draw in drawing order: the sort word (the renderer's batch key in bits 16-31, two bits of its
// transform kind in 14-15, its bounds centre's depth in the camera's culling view in 0-13), the material's
// key, the caster and the draw item.
struct ShadowCasterSortRecord {
    uint32_t sortWord = 0;
    uint32_t materialKey = 0;
    int32_t casterIndex = 0;
    int32_t drawItemIndex = 0;
};
// The depth (0..1) of a caster's bounds centre spans this many sort steps.
inline constexpr float kShadowCasterDepthScale = 16383.0f;
// The sort word of a caster drawn by the renderer whose bounds centre lies at depth (0..1, clamped).
uint32_t shadowCasterSortWord(const RendererInterface& renderer, float depth);
// The draws of the casters whose split mask holds split splitIndex, sorted by material key, then sort word.
void buildShadowCasterDrawList(int32_t splitIndex, const DynamicArray<ShadowCaster>& casters,
                               const DynamicArray<ShadowCasterDrawItem>& drawItems,
                               const Matrix4x4& cullViewProjection,
                               DynamicArray<ShadowCasterSortRecord>& out);
// Whether a draw needs its pass resolved again after the previous one (which shares it otherwise, in one
// batch): when the sort word's upper 18 bits, the material key or the renderer's property-block hash differ.
bool shadowCasterStartsNewPass(const ShadowCasterSortRecord& previous, uint32_t previousBlockHash,
                               const ShadowCasterSortRecord& next, uint32_t nextBlockHash);
// Draws the casters of split splitIndex with their shadow-writer passes in the draw list's order, the draws
// that share a pass batched together; the device's view and world matrices are kept.
void drawShadowCasters(int32_t splitIndex, const DynamicArray<ShadowCaster>& casters,
                       const DynamicArray<ShadowCasterDrawItem>& drawItems,
                       const ShadowRenderContext& context);

// The renderers that can throw the light's shadow into the camera's view, whether the camera sees them or
// not: those of the renderer scene and of the other renderer groups (groups5, null for the scene alone)
// that cast shadows, lie on a layer of both the camera's and the light's culling masks, within the layer's
// cull distance, and inside the light's volume -- for a directional light the caster volume of the
// camera's shadow frustum swept towards the light, for a spot light the planes of its cone (spotPlanes6),
// for a point light the sphere of its range. The scene is only read. With useOcclusion (the camera's cull
// went through the scene's visibility data) a directional light keeps only the scene's renderers that can
// throw a shadow onto something that query saw.
void cullShadowCasters(const Light& light, const ShadowRenderContext& context,
                       const CullingGroupInput* groups5, const Plane* spotPlanes6,
                       DynamicArray<RendererInterface*>& culled, bool useOcclusion = false);
// The culled renderers with at least one material slot whose shader has a shadow-writer pass become
// casters (split mask 1, marked shadow-only when the camera's view misses them) with their draw items;
// casterBounds grows by every caster, so the map's depth range holds the ones outside the view too.
void collectShadowCasters(const ShadowRenderContext& context, const DynamicArray<RendererInterface*>& culled,
                          MinMaxBox& casterBounds, DynamicArray<ShadowCaster>& casters,
                          DynamicArray<ShadowCasterDrawItem>& drawItems);

// Renders the shadow map of a directional light over the receiver box: every shadow caster of the scene
// (cullShadowCasters, collectShadowCasters) draws into a temporary of the pool.
// A perspective camera with screen-space shadows on splits the shadow range into the quality level's split
// count, each split in its own tile of the map, a caster drawn only into the splits it reaches. A split whose
// fit fails gets the identity matrix. False (result empty) for other light types, without receivers, casters
// or render targets. The caller returns the texture to the pool and sets its camera's target up again.
bool renderDirectionalShadowMap(CameraRenderContext& context, const Light& light, const MinMaxBox& receivers,
                                ShadowMapResult& result);

// The shadow view of a local light (a spot light, or one face of a point light's cube): the view from the
// light, its perspective, their product, the world-to-texture matrix (spot lights), the planes of the
// frustum and its depth range.
struct LocalShadowView {
    Matrix4x4 view;
    Matrix4x4 projection;
    Matrix4x4 viewProjection;
    Matrix4x4 shadowMatrix;
    Plane planes[6];
    float projectionNear = 0.0f;
    float projectionFar = 0.0f;
};

// A spot light's shadow view: the light's frame looking along its forward axis, the perspective of its
// cone from kSpotShadowNearFraction of its range to its range. Fills the view of a spot light; false for
// other lights and for a spot light without range or cone.
bool setupSpotShadowMatrices(const Light& light, LocalShadowView& out);

// The depth bias of a spot light's map for receivers at receiverDistance from the light: the light's bias
// (world units) as a share of the map's depth there.
float spotShadowDepthBias(const Light& light, const LocalShadowView& view, float receiverDistance);

// Renders the shadow map of a spot light: every caster of the scene inside the light's cone draws into a
// temporary of the pool whose side follows the light's screen rectangle (normalised), one pixel of border
// left clear. False (result empty) for other lights, without receivers, casters in the cone or render
// targets. The caller returns the texture to the pool and sets its camera's target up again.
bool renderSpotShadowMap(CameraRenderContext& context, const Light& light, const MinMaxBox& receivers,
                         const Rect& screenRect, ShadowMapResult& result);

// One face of a point light's cube map: the view from the light along the face's axis (+x, -x, +y, -y, +z,
// -z, each with the up axis that gives the device's cube-face texel order) of the world mirrored in y (a
// receiver looks its direction from the light up with y negated), the projection of
// kPointShadowFieldOfView, their product and its planes; the projection mirrors y when the device does
// while the face is drawn, so the texels keep that order.
void setupPointShadowFace(const Vector3& position, float range, int32_t face, bool yFlipped,
                          LocalShadowView& out);

// Renders the shadow map of a point light: a cube of six faces, each holding the distance from the light
// over its range (packed) of the casters inside the light's sphere that the face sees; the side follows
// the light's screen rectangle. False (result empty) for other lights, without cube render targets,
// receivers, casters or render targets. The caller returns the texture to the pool and sets its camera's
// target up again.
bool renderPointShadowMap(CameraRenderContext& context, const Light& light, const MinMaxBox& receivers,
                          const Rect& screenRect, ShadowMapResult& result);

// The shadow map of a shadowed light of any type (renderDirectionalShadowMap, renderSpotShadowMap,
// renderPointShadowMap); screenRect is the light's rectangle on the screen (normalised).
bool renderLightShadowMap(CameraRenderContext& context, const Light& light, const MinMaxBox& receivers,
                          const Rect& screenRect, ShadowMapResult& result);

// The values the shadowed passes read: the world-to-shadow matrix of every split with the split values,
// the map and the light's strength, the fade, and a point light's position and range.
void setShadowReceiverConstants(const Light& light, const ShadowMapResult& shadow);

} // namespace vireo
