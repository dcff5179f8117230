// Directional shadow splits in the map: the fit of each split's light volume (close fit, split spheres and
// slice corners) over the part of the view the split covers, the failure of every split when the shadow
// distance does not reach past the near plane, the texel snapping that keeps a fixed point on the same
// texel fraction while the camera moves, the tiles of one, two and four splits, the map sizes and their
// halving into the graphics-memory budget, the faces of a point light's cube, the shadow keywords of each
// kind of map (native comparison where the device compares depth maps itself), the maps' formats and
// filters, the device's shadow-bias vector of a split, and the order and pass sharing of shadow casters.
#include "gfx/device/DeviceTypes.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "gfx/textures/TextureSettings.h"
#include "render/Renderer.h"
#include "render/lighting/Light.h"
#include "render/lighting/ScreenSpaceShadows.h"
#include "render/lighting/ShadowMaps.h"
#include "render/lighting/ShadowSplits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vireo {

namespace {

constexpr float kFitFieldOfView = 60.0f;
constexpr float kFitNear = 0.5f;
constexpr float kFitFar = 100.0f;
constexpr int32_t kFitTile = 512;

// A camera at position looking down world -z, tilted down by pitchDegrees about x, and its split state.
ShadowRenderContext fitContext(const Vector3& position, float shadowDistance, int32_t splitCount,
                               int32_t fitMode, float pitchDegrees = 20.0f,
                               Matrix4x4* worldToClip = nullptr) {
    ShadowRenderContext context;
    CameraCullingParameters& culling = context.culling;
    const float pitch = -pitchDegrees * 3.14159265f / 180.0f;
    const Quaternion rotation{std::sin(pitch * 0.5f), 0.0f, 0.0f, std::cos(pitch * 0.5f)};
    Matrix4x4 cameraToWorld;
    cameraToWorld.setTranslationRotation(position, rotation);
    Matrix4x4 view;
    invertAffineMatrix4x4(cameraToWorld, view);
    Matrix4x4 projection;
    projection.setPerspective(kFitFieldOfView, 1.0f, kFitNear, kFitFar);
    multiplyMatrix4x4(projection, view, culling.cameraViewProjection);
    culling.cullViewProjection = culling.cameraViewProjection;
    invertMatrix4x4(culling.cameraViewProjection, culling.clipToWorld);
    culling.position = position;
    culling.forward = cameraToWorld.multiplyVector3({0.0f, 0.0f, -1.0f});
    culling.nearClip = kFitNear;
    culling.farClip = kFitFar;
    culling.shadowDistance = shadowDistance;
    context.splitCount = splitCount;
    context.fitMode = fitMode;
    context.sphereFactor = computeShadowSphereFactor(kFitFieldOfView);
    computeShadowSplitDistances(kFitNear, shadowDistance, splitCount, context.splitDistances,
                                context.splitFractions);
    extendShadowSplitDistances(splitCount, context.splitDistances, context.splitFractions);
    if (worldToClip != nullptr) {
        *worldToClip = culling.cameraViewProjection;
    }
    return context;
}

// A light shining straight down: right x, up z, forward -y.
Matrix4x4 lightStraightDown() {
    Matrix4x4 worldToLocal;
    worldToLocal.setIdentity();
    worldToLocal.setRows3({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f});
    return worldToLocal;
}

MinMaxBox fitBox(const Vector3& min, const Vector3& max) {
    MinMaxBox box;
    box.min = min;
    box.max = max;
    return box;
}

Vector3 fitTransform(const Matrix4x4& m, const Vector3& p, float& w) {
    const float x = m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 2) * p.z + m.at(0, 3);
    const float y = m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 2) * p.z + m.at(1, 3);
    const float z = m.at(2, 0) * p.x + m.at(2, 1) * p.y + m.at(2, 2) * p.z + m.at(2, 3);
    w = m.at(3, 0) * p.x + m.at(3, 1) * p.y + m.at(3, 2) * p.z + m.at(3, 3);
    return {x, y, z};
}

} // namespace

struct SplitFitCase {
    const char* name;
    int32_t fitMode;
    int32_t splitCount;
};

void PrintTo(const SplitFitCase& c, std::ostream* out) {
    *out << c.name;
}

class ShadowSplitFitTest : public testing::TestWithParam<SplitFitCase> {};

// Every ground point the camera sees inside a split (between its boundaries, or inside its sphere) lands
// inside the split's map with a depth inside the volume, and so does every caster corner's depth.
TEST_P(ShadowSplitFitTest, EveryViewedReceiverPointOfASplitLandsInsideItsMap) {
    const SplitFitCase& c = GetParam();
    Matrix4x4 worldToClip;
    const ShadowRenderContext context =
        fitContext({0.0f, 6.0f, 0.0f}, 60.0f, c.splitCount, c.fitMode, 20.0f, &worldToClip);
    const MinMaxBox receivers = fitBox({-80.0f, -0.5f, -120.0f}, {80.0f, 0.0f, 10.0f});
    const MinMaxBox casters = fitBox({-2.0f, 0.0f, -12.0f}, {2.0f, 3.0f, -8.0f});
    int32_t checked = 0;
    for (int32_t i = 0; i < c.splitCount; ++i) {
        ShadowSplit split;
        ASSERT_TRUE(fitDirectionalShadowSplit(context, casters, i, kFitTile, kFitTile, receivers,
                                              lightStraightDown(), split))
            << "split " << i;
        EXPECT_TRUE(split.valid);
        EXPECT_LT(split.splitNear, split.splitFar);
        for (float x = -79.0f; x <= 79.0f; x += 1.0f) {
            for (float z = -119.0f; z <= 9.0f; z += 1.0f) {
                const Vector3 p{x, 0.0f, z};
                float w = 0.0f;
                const Vector3 clip = fitTransform(worldToClip, p, w);
                if (w <= 0.0f || std::fabs(clip.x) > w || std::fabs(clip.y) > w || std::fabs(clip.z) > w) {
                    continue;
                }
                bool inSplit = false;
                if (c.fitMode == kShadowFitSplitSpheres) {
                    const Vector3 d = p - split.sphereCenter;
                    inSplit = dotVector3(d, d) < split.sphereRadius * split.sphereRadius;
                } else {
                    inSplit = w >= split.splitNear && w <= split.splitFar;
                }
                if (!inSplit) {
                    continue;
                }
                ++checked;
                float sw = 0.0f;
                const Vector3 s = fitTransform(split.shadowMatrix, p, sw);
                ASSERT_NEAR(sw, 1.0f, 1e-5f);
                ASSERT_TRUE(s.x >= 0.0f && s.x <= 1.0f && s.y >= 0.0f && s.y <= 1.0f)
                    << "split " << i << " point " << x << " " << z << " lands at " << s.x << " " << s.y;
                ASSERT_TRUE(s.z > 0.0f && s.z < 1.0f) << "split " << i << " depth " << s.z;
            }
        }
        Vector3 corners[8];
        casters.cornersAsRings(corners);
        for (const Vector3& corner : corners) {
            float sw = 0.0f;
            const Vector3 s = fitTransform(split.shadowMatrix, corner, sw);
            EXPECT_TRUE(s.z > 0.0f && s.z < 1.0f) << "split " << i << " caster depth " << s.z;
        }
    }
    EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, ShadowSplitFitTest,
                         testing::Values(SplitFitCase{"CloseFitOneSplit", kShadowFitClose, 1},
                                         SplitFitCase{"CloseFitFourSplits", kShadowFitClose, 4},
                                         SplitFitCase{"SplitSpheresTwoSplits", kShadowFitSplitSpheres, 2},
                                         SplitFitCase{"SplitSpheresFourSplits", kShadowFitSplitSpheres, 4},
                                         SplitFitCase{"SliceCornersFourSplits", 2, 4}),
                         [](const testing::TestParamInfo<SplitFitCase>& info) { return info.param.name; });

TEST(ShadowSplitFitFailureTest, AShadowDistanceAtTheNearPlaneMakesEverySplitFail) {
    const MinMaxBox receivers = fitBox({-10.0f, -0.5f, -10.0f}, {10.0f, 0.0f, 10.0f});
    const MinMaxBox casters = fitBox({-1.0f, 0.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
    for (int32_t mode : {kShadowFitClose, kShadowFitSplitSpheres, 2}) {
        for (float distance : {kFitNear, kFitNear * 0.5f}) {
            const ShadowRenderContext context = fitContext({0.0f, 3.0f, 5.0f}, distance, 4, mode);
            for (int32_t i = 0; i < 4; ++i) {
                ShadowSplit split;
                EXPECT_FALSE(fitDirectionalShadowSplit(context, casters, i, kFitTile, kFitTile, receivers,
                                                       lightStraightDown(), split))
                    << "mode " << mode << " distance " << distance << " split " << i;
                EXPECT_FALSE(split.valid);
                for (int k = 0; k < 16; ++k) {
                    EXPECT_EQ(split.shadowMatrix.m[k], (k % 5 == 0) ? 1.0f : 0.0f);
                }
            }
        }
    }
}

TEST(ShadowSplitFitFailureTest, ACloseFitSliceThatMissesTheReceiversFails) {
    // The receivers lie far beside the view: the slice seen along the light does not meet them.
    const ShadowRenderContext context = fitContext({0.0f, 3.0f, 0.0f}, 40.0f, 1, kShadowFitClose);
    const MinMaxBox receivers = fitBox({500.0f, -0.5f, -10.0f}, {510.0f, 0.0f, 0.0f});
    const MinMaxBox casters = fitBox({500.0f, 0.0f, -5.0f}, {501.0f, 1.0f, -4.0f});
    ShadowSplit split;
    EXPECT_FALSE(fitDirectionalShadowSplit(context, casters, 0, kFitTile, kFitTile, receivers,
                                           lightStraightDown(), split));
}

// The split-sphere volume keeps its size while the camera moves, and its centre moves by whole texels: a
// fixed world point stays on the same fraction of a texel.
TEST(ShadowSplitSnappingTest, AFixedPointKeepsItsTexelFractionWhileTheCameraSlides) {
    const MinMaxBox receivers = fitBox({-80.0f, -0.5f, -120.0f}, {80.0f, 0.0f, 10.0f});
    const MinMaxBox casters = fitBox({-2.0f, 0.0f, -12.0f}, {2.0f, 3.0f, -8.0f});
    const Vector3 point{1.3f, 0.0f, -9.7f};
    float firstX = 0.0f;
    float firstY = 0.0f;
    float firstWidth = 0.0f;
    const float slides[] = {0.0f, 0.0137f, 0.31f, 1.77f};
    for (size_t k = 0; k < sizeof(slides) / sizeof(slides[0]); ++k) {
        const ShadowRenderContext context =
            fitContext({slides[k], 6.0f, -slides[k] * 0.5f}, 60.0f, 2, kShadowFitSplitSpheres);
        ShadowSplit split;
        ASSERT_TRUE(fitDirectionalShadowSplit(context, casters, 0, kFitTile, kFitTile, receivers,
                                              lightStraightDown(), split));
        float w = 0.0f;
        const Vector3 s = fitTransform(split.shadowMatrix, point, w);
        const float tx = s.x * kFitTile;
        const float ty = s.y * kFitTile;
        const float width = 2.0f / split.projection.at(0, 0);
        if (k == 0) {
            firstX = tx - std::floor(tx);
            firstY = ty - std::floor(ty);
            firstWidth = width;
            continue;
        }
        EXPECT_NEAR(width, firstWidth, firstWidth * 1e-4f) << "slide " << slides[k];
        const auto fractionDistance = [](float a, float b) {
            const float d = std::fabs(a - b);
            return std::fmin(d, 1.0f - d);
        };
        EXPECT_LT(fractionDistance(tx - std::floor(tx), firstX), 0.02f) << "slide " << slides[k];
        EXPECT_LT(fractionDistance(ty - std::floor(ty), firstY), 0.02f) << "slide " << slides[k];
    }
}

// One split of a 256-texel tile, for a camera at x looking down -z (field of view 90, near 1, far 100,
// shadow distance 100) and a light with the identity transform: the rectangle is the whole frustum seen
// along z, 200 x 200 in the corner fit; the projection spans it exactly and the snapped centre lies on a
// whole texel (200 / 256) of the light's axes.
ShadowRenderContext figureContext(float cameraX, int32_t fitMode) {
    ShadowRenderContext context;
    CameraCullingParameters& culling = context.culling;
    const Vector3 position{cameraX, 0.0f, 0.0f};
    Matrix4x4 view;
    view.setIdentity();
    view.at(0, 3) = -cameraX;
    Matrix4x4 projection;
    projection.setPerspective(90.0f, 1.0f, 1.0f, 100.0f);
    multiplyMatrix4x4(projection, view, culling.cameraViewProjection);
    culling.cullViewProjection = culling.cameraViewProjection;
    invertMatrix4x4(culling.cameraViewProjection, culling.clipToWorld);
    culling.position = position;
    culling.forward = {0.0f, 0.0f, -1.0f};
    culling.nearClip = 1.0f;
    culling.farClip = 100.0f;
    culling.shadowDistance = 100.0f;
    context.splitCount = 1;
    context.fitMode = fitMode;
    context.sphereFactor = computeShadowSphereFactor(90.0f);
    computeShadowSplitDistances(1.0f, 100.0f, 1, context.splitDistances, context.splitFractions);
    extendShadowSplitDistances(1, context.splitDistances, context.splitFractions);
    return context;
}

TEST(ShadowSplitFigureTest, TheProjectionSpansTheRectangleAndTheCentreSnapsToWholeTexels) {
    constexpr int32_t kTile = 256;
    constexpr int32_t kCornerFit = 2;
    const MinMaxBox casters = fitBox({-5.0f, -5.0f, -60.0f}, {5.0f, 5.0f, -40.0f});
    const MinMaxBox receivers = fitBox({-150.0f, -150.0f, -110.0f}, {150.0f, 150.0f, 0.0f});
    Matrix4x4 light;
    light.setIdentity();
    for (const float cameraX : {3.3f, -3.3f}) {
        SCOPED_TRACE(cameraX);
        ShadowSplit split;
        ASSERT_TRUE(fitDirectionalShadowSplit(figureContext(cameraX, kCornerFit), casters, 0, kTile, kTile,
                                              receivers, light, split));
        EXPECT_NEAR(split.projection.at(0, 0), 0.01f, 1e-6f);
        EXPECT_NEAR(split.projection.at(1, 1), 0.01f, 1e-6f);
        EXPECT_NEAR(split.lightToWorld.at(0, 3), cameraX > 0.0f ? 3.125f : -3.125f, 1e-4f);
    }
    ShadowSplit sphere;
    ASSERT_TRUE(fitDirectionalShadowSplit(figureContext(3.3f, kShadowFitSplitSpheres), casters, 0, kTile,
                                          kTile, receivers, light, sphere));
    // The split sphere's rectangle is its diameter, not widened by a texel on each side.
    EXPECT_NEAR(2.0f / sphere.projection.at(0, 0), 2.0f * sphere.sphereRadius, 1e-3f);
}

struct SplitTileCase {
    int32_t splitCount;
    int32_t width;
    int32_t height;
    std::vector<std::vector<int32_t>> viewports;
};

class ShadowSplitTileTest : public testing::TestWithParam<SplitTileCase> {};

// One split keeps a one-pixel border free; two lie side by side in a map half as high; four in 2 x 2.
// The tile matrix moves the whole map's 0..1 square onto the tile's share of the map.
TEST_P(ShadowSplitTileTest, EachSplitDrawsIntoItsOwnTile) {
    const SplitTileCase& c = GetParam();
    for (int32_t i = 0; i < c.splitCount; ++i) {
        int32_t viewport[4];
        shadowSplitViewport(i, c.splitCount, c.width, c.height, viewport);
        const std::vector<int32_t>& want = c.viewports[static_cast<size_t>(i)];
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(viewport[k], want[static_cast<size_t>(k)]) << "split " << i << " value " << k;
        }
        const Matrix4x4 tile = shadowSplitTileMatrix(i, c.splitCount);
        int32_t columns = 1;
        int32_t rows = 1;
        shadowSplitTiles(c.splitCount, columns, rows);
        const float tileW = static_cast<float>(c.width / columns);
        const float tileH = static_cast<float>(c.height / rows);
        float w = 0.0f;
        const Vector3 low = fitTransform(tile, {0.0f, 0.0f, 0.5f}, w);
        const Vector3 high = fitTransform(tile, {1.0f, 1.0f, 0.5f}, w);
        const float x0 = static_cast<float>((i % columns)) * tileW;
        const float y0 = static_cast<float>((i / columns)) * tileH;
        EXPECT_FLOAT_EQ(low.x * static_cast<float>(c.width), x0);
        EXPECT_FLOAT_EQ(low.y * static_cast<float>(c.height), y0);
        EXPECT_FLOAT_EQ(high.x * static_cast<float>(c.width), x0 + tileW);
        EXPECT_FLOAT_EQ(high.y * static_cast<float>(c.height), y0 + tileH);
        EXPECT_FLOAT_EQ(low.z, 0.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShadowSplitTileTest,
    testing::Values(SplitTileCase{1, 512, 512, {{1, 1, 510, 510}}},
                    SplitTileCase{2, 512, 256, {{0, 0, 256, 256}, {256, 0, 256, 256}}},
                    SplitTileCase{
                        4,
                        1024,
                        1024,
                        {{0, 0, 512, 512}, {512, 0, 512, 512}, {0, 512, 512, 512}, {512, 512, 512, 512}}}));

struct ShadowMapSizeCase {
    const char* name;
    int32_t lightType;
    float extentWidth;
    float extentHeight;
    float screenWidth;
    float screenHeight;
    int32_t shift;
    bool highEnd;
    int32_t maxTexture;
    int32_t maxCube;
    int32_t expected;
};

TEST(ShadowMapSizeTest, SizesArePowersOfTwoBetweenTheLeastSideAndTheLimit) {
    const ShadowMapSizeCase cases[] = {
        // Directional: the screen's larger side times the factor, rounded up to a power of two.
        {"directional 640x480", kLightDirectional, 0, 0, 640, 480, 0, false, 8192, 2048, 2048},
        {"directional shifted", kLightDirectional, 0, 0, 640, 480, 2, false, 8192, 2048, 512},
        {"directional limit", kLightDirectional, 0, 0, 1920, 1080, 0, false, 8192, 2048, 2048},
        {"directional high end", kLightDirectional, 0, 0, 1920, 1080, 0, true, 8192, 2048, 4096},
        {"directional texture limit", kLightDirectional, 0, 0, 1920, 1080, 0, true, 1024, 2048, 1024},
        {"directional least", kLightDirectional, 0, 0, 8, 8, 3, false, 8192, 2048, 32},
        // Spot: twice the larger screen extent.
        {"spot", kLightSpot, 0.25f, 0.1f, 640, 480, 0, false, 8192, 2048, 512},
        {"spot least", kLightSpot, 0.0f, 0.0f, 640, 480, 0, false, 8192, 2048, 16},
        {"spot limit", kLightSpot, 1.0f, 1.0f, 1920, 1080, 0, false, 8192, 2048, 1024},
        // Point: the larger screen extent, within the cube-map limit.
        {"point", kLightPoint, 0.3f, 0.2f, 640, 480, 1, false, 8192, 2048, 128},
        {"point cube limit", kLightPoint, 1.0f, 1.0f, 1920, 1080, 0, true, 8192, 256, 256},
        {"area", kLightArea, 1.0f, 1.0f, 640, 480, 0, true, 8192, 2048, kShadowMapOtherSize},
    };
    for (const ShadowMapSizeCase& c : cases) {
        EXPECT_EQ(computeShadowMapSize(c.lightType, c.extentWidth, c.extentHeight, c.screenWidth,
                                       c.screenHeight, c.shift, c.highEnd, c.maxTexture, c.maxCube),
                  c.expected)
            << c.name;
    }
}

struct ShadowMapBudgetCase {
    const char* name;
    int32_t width;
    int32_t height;
    int32_t dimension;
    int64_t memoryMB;
    int64_t renderTextureBytes;
    int64_t textureBytes;
    bool fits;
    int32_t expectedWidth;
    int32_t expectedHeight;
};

// A colour map with the small depth buffer takes 6 bytes a pixel (a cube 26); the budget is a fifth of the
// memory left, in whole kilobytes, and a map must stay below it.
TEST(ShadowMapBudgetTest, TheMapIsHalvedUntilItFitsAFifthOfTheMemoryLeft) {
    constexpr int64_t kMB = 1024 * 1024;
    const ShadowMapBudgetCase cases[] = {
        {"fits at once", 1024, 1024, kTextureDimension2D, 64, 0, 0, true, 1024, 1024},
        {"halved once", 2048, 2048, kTextureDimension2D, 64, 0, 0, true, 1024, 1024},
        {"two splits fit", 2048, 1024, kTextureDimension2D, 64, 0, 0, true, 2048, 1024},
        {"cube fits", 512, 512, kTextureDimensionCube, 64, 0, 0, true, 512, 512},
        {"cube halved", 1024, 1024, kTextureDimensionCube, 64, 0, 0, true, 512, 512},
        {"render textures use most", 1024, 1024, kTextureDimension2D, 64, 60 * kMB, 0, true, 256, 256},
        {"textures use most", 1024, 1024, kTextureDimension2D, 64, 0, 60 * kMB, true, 256, 256},
        {"small memory", 256, 256, kTextureDimension2D, 1, 0, 0, true, 128, 128},
        {"never met", 8, 8, kTextureDimension2D, 1, 1020 * 1024, 0, false, 4, 4},
        {"more in use than there is", 1024, 1024, kTextureDimension2D, 64, 0, 70 * kMB, false, 4, 4},
    };
    for (const ShadowMapBudgetCase& c : cases) {
        int32_t width = c.width;
        int32_t height = c.height;
        EXPECT_EQ(fitShadowMapToMemoryBudget(width, height, kRenderTargetFormatColor, c.dimension, c.memoryMB,
                                             c.renderTextureBytes, c.textureBytes),
                  c.fits)
            << c.name;
        EXPECT_EQ(width, c.expectedWidth) << c.name;
        EXPECT_EQ(height, c.expectedHeight) << c.name;
    }
}

// Each face of a point light's cube sees the directions whose major axis (once mirrored in y, as receivers
// look them up) is its own, at the texel the device samples a cube at for that direction: face
// coordinates (sc, tc) over the major axis, as the cube faces are laid out (+x: -z, -y; -x: z, -y; +y: x,
// z; -y: x, -z; +z: x, -y; -z: -x, -y). The faces' views mirror, as the cameras' views do.
TEST(PointShadowFaceTest, EveryFaceDrawsItsDirectionsWhereTheCubeLookupFindsThem) {
    const Vector3 light{1.0f, 2.0f, 3.0f};
    const float direction[3] = {0.3f, -0.2f, 1.0f};
    for (int32_t face = 0; face < kPointShadowFaceCount; ++face) {
        // The direction with its major axis moved onto this face's axis and sign.
        const int axis = face / 2;
        const float sign = face % 2 == 0 ? 1.0f : -1.0f;
        float r[3] = {direction[0], direction[1], direction[2]};
        std::swap(r[axis], r[2]);
        r[axis] *= sign;
        float sc = 0.0f;
        float tc = 0.0f;
        const float ma = std::fabs(r[axis]);
        switch (face) {
        case 0:
            sc = -r[2];
            tc = -r[1];
            break;
        case 1:
            sc = r[2];
            tc = -r[1];
            break;
        case 2:
            sc = r[0];
            tc = r[2];
            break;
        case 3:
            sc = r[0];
            tc = -r[2];
            break;
        case 4:
            sc = r[0];
            tc = -r[1];
            break;
        default:
            sc = -r[0];
            tc = -r[1];
            break;
        }
        LocalShadowView view;
        setupPointShadowFace(light, 10.0f, face, false, view);
        EXPECT_LT(view.view.determinant(), 0.0) << "face " << face;
        const Vector3 point{light.x + r[0] * 2.0f, light.y - r[1] * 2.0f, light.z + r[2] * 2.0f};
        Vector3 clip{0.0f, 0.0f, 0.0f};
        ASSERT_TRUE(view.viewProjection.perspectiveMultiplyPoint(point, clip)) << face;
        EXPECT_NEAR(clip.x, sc / ma, 1e-4f) << "face " << face;
        EXPECT_NEAR(clip.y, tc / ma, 1e-4f) << "face " << face;
        EXPECT_GT(clip.z, -1.0f) << "face " << face;
        EXPECT_LT(clip.z, 1.0f) << "face " << face;
        // The view keeps distances from the light: the caster pass writes the view-space length.
        const Vector3 v = view.view.multiplyPoint3(point);
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z),
                    2.0f * std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]), 1e-4f);
    }
}

struct ShadowKeywordCase {
    const char* name;
    int32_t lightType;
    int32_t shadowType;
    bool screenSpace;
    bool softAllowed;
    // Expected per kind: soft, screen, cube, depth.
    bool soft;
    bool screen;
    bool cube;
    bool depth;
};

// The receiving passes pick their variant by these: screen-space for a gathered shadow, a cube for a
// point light's map, else a depth map; soft only for soft shadows where they are allowed. Clearing takes
// every shadow keyword off.
TEST(ShadowKeywordTest, EachMapKindSelectsItsVariant) {
    const ShadowKeywordCase cases[] = {
        {"directional map", kLightDirectional, kLightShadowsHard, false, true, false, false, false, true},
        {"directional gathered", kLightDirectional, kLightShadowsHard, true, true, false, true, false, false},
        {"soft allowed", kLightDirectional, kLightShadowsSoft, true, true, true, true, false, false},
        {"soft not allowed", kLightDirectional, kLightShadowsSoft, true, false, false, true, false, false},
        {"spot map", kLightSpot, kLightShadowsHard, false, false, false, false, false, true},
        {"point cube", kLightPoint, kLightShadowsHard, false, false, false, false, true, false},
    };
    for (const ShadowKeywordCase& c : cases) {
        setShadowKeywords(c.lightType, c.shadowType, c.screenSpace, c.softAllowed);
        EXPECT_EQ(isGlobalShaderKeywordSet(shadowKeywordIndex(kShadowKeywordSoft)), c.soft) << c.name;
        EXPECT_EQ(isGlobalShaderKeywordSet(shadowKeywordIndex(kShadowKeywordScreen)), c.screen) << c.name;
        EXPECT_EQ(isGlobalShaderKeywordSet(shadowKeywordIndex(kShadowKeywordCube)), c.cube) << c.name;
        EXPECT_EQ(isGlobalShaderKeywordSet(shadowKeywordIndex(kShadowKeywordDepth)), c.depth) << c.name;
    }
    clearShadowKeywords();
    for (int32_t kind = 0; kind < kShadowKeywordCount; ++kind) {
        EXPECT_FALSE(isGlobalShaderKeywordSet(shadowKeywordIndex(kind))) << kind;
    }
}

// Native comparison follows the map's format: depth maps of directional and spot lights where the device
// compares them (a spot light not when it takes the plain depth format), never a point light's cube, and a
// screen-space shadow only while maps are not gathered on the screen.
TEST(ShadowKeywordTest, NativeComparisonIsSelectedExactlyWhereTheMapIsANativeShadowMap) {
    struct NativeCase {
        const char* name;
        int32_t lightType;
        bool screenSpace;
        bool hardware;
        bool spotPlainDepth;
        bool screenSpaceShadowsOn;
        bool native;
        int32_t format;
    };
    const NativeCase cases[] = {
        {"directional, hardware maps", kLightDirectional, false, true, false, false, true,
         kRenderTargetFormatShadowMap},
        {"directional, no hardware maps", kLightDirectional, false, false, false, false, false,
         kRenderTargetFormatDepth},
        {"spot, hardware maps", kLightSpot, false, true, false, false, true, kRenderTargetFormatShadowMap},
        {"spot, plain depth", kLightSpot, false, true, true, false, false, kRenderTargetFormatDepth},
        {"directional beside a plain-depth spot", kLightDirectional, false, true, true, false, true,
         kRenderTargetFormatShadowMap},
        {"point cube", kLightPoint, false, true, false, false, false, kRenderTargetFormatColor},
        {"gathered, screen-space on", kLightDirectional, true, true, false, true, false,
         kRenderTargetFormatShadowMap},
        {"gathered, screen-space off", kLightDirectional, true, true, false, false, true,
         kRenderTargetFormatShadowMap},
    };
    GraphicsCaps& caps = getGraphicsCaps();
    const uint8_t hardware = caps.hasHardwareShadowMaps;
    const uint8_t depthTextures = caps.hasDepthTextures;
    const uint8_t shadowTargets = getRenderTargetCaps().hasShadowMaps;
    caps.hasDepthTextures = 1;
    getRenderTargetCaps().hasShadowMaps = 1;
    for (const NativeCase& c : cases) {
        caps.hasHardwareShadowMaps = c.hardware ? 1 : 0;
        setSpotShadowsUsePlainDepth(c.spotPlainDepth);
        setScreenSpaceShadowsEnabled(c.screenSpaceShadowsOn);
        setShadowKeywords(c.lightType, kLightShadowsHard, c.screenSpace, false);
        EXPECT_EQ(isGlobalShaderKeywordSet(shadowKeywordIndex(kShadowKeywordNative)), c.native) << c.name;
        EXPECT_FALSE(isGlobalShaderKeywordSet(shadowKeywordIndex(kShadowKeywordExtra))) << c.name;
        EXPECT_EQ(shadowMapFormatFor(c.lightType), c.format) << c.name;
    }
    caps.hasHardwareShadowMaps = hardware;
    caps.hasDepthTextures = depthTextures;
    getRenderTargetCaps().hasShadowMaps = shadowTargets;
    setSpotShadowsUsePlainDepth(false);
    setScreenSpaceShadowsEnabled(false);
    clearShadowKeywords();
}

// A native map is filtered bilinearly (the device blends its comparisons) while screen-space shadows are on
// or the light's shadows are soft, unless point filtering is forced; every other map is point-filtered.
TEST(ShadowMapFilterTest, OnlyNativeMapsOfSoftOrGatheredShadowsAreFiltered) {
    struct FilterCase {
        int32_t format;
        int32_t shadowType;
        bool screenSpace;
        bool forcePoint;
        int32_t filter;
    };
    const FilterCase cases[] = {
        {kRenderTargetFormatShadowMap, kLightShadowsHard, false, false, kTextureFilterPoint},
        {kRenderTargetFormatShadowMap, kLightShadowsSoft, false, false, kTextureFilterBilinear},
        {kRenderTargetFormatShadowMap, kLightShadowsHard, true, false, kTextureFilterBilinear},
        {kRenderTargetFormatShadowMap, kLightShadowsSoft, true, true, kTextureFilterPoint},
        {kRenderTargetFormatDepth, kLightShadowsSoft, true, false, kTextureFilterPoint},
        {kRenderTargetFormatColor, kLightShadowsSoft, true, false, kTextureFilterPoint},
    };
    for (const FilterCase& c : cases) {
        setScreenSpaceShadowsEnabled(c.screenSpace);
        setShadowMapPointFilteringForced(c.forcePoint);
        EXPECT_EQ(shadowMapFilterFor(c.format, c.shadowType), c.filter)
            << c.format << " " << c.shadowType << " " << c.screenSpace << " " << c.forcePoint;
    }
    setScreenSpaceShadowsEnabled(false);
    setShadowMapPointFilteringForced(false);
}

// A split's bias vector is (the light's bias over the split's depth span, 1, 0, 0): its orthographic
// projection's depth element is -2 / (far - near), and the map's depth runs 0..1 over that span.
TEST(ShadowBiasTest, ASplitsBiasVectorIsTheLightsBiasOverItsDepthSpan) {
    const float spans[][2] = {{0.5f, 40.5f}, {2.0f, 12.0f}, {10.0f, 10.25f}};
    for (const auto& span : spans) {
        Matrix4x4 projection;
        projection.setOrthographic(-5.0f, 5.0f, -5.0f, 5.0f, span[0], span[1]);
        const Vector4 bias = directionalShadowBiasVector(0.05f, projection);
        EXPECT_NEAR(bias.x, 0.05f / (span[1] - span[0]), 1e-6f) << span[0] << ".." << span[1];
        EXPECT_EQ(bias.y, 1.0f);
        EXPECT_EQ(bias.z, 0.0f);
        EXPECT_EQ(bias.w, 0.0f);
    }
}

class ShadowSortRenderer final : public RendererInterface {
public:
    ShadowSortRenderer(int32_t key, int32_t kind) : RendererInterface(1), key(key) { transformKind = kind; }
    void drawSubMesh(int32_t) override {}
    int32_t getBatchKey() const override { return key; }
    int32_t key;
};

// Casters are drawn by material key, then by the sort word (batch key, transform kind, depth in the camera's
// culling view), one record per draw item of a caster in the split; a caster outside the split is left out.
// A draw shares the previous one's pass unless the upper 18 bits of the sort word, the material key or the
// property-block hash differ.
TEST(ShadowCasterOrderTest, CastersAreDrawnByMaterialThenBatchKeyAndShareAPassOnlyWhileTheyMatch) {
    Material first(kMemLabelTemp, kCreateUnlocked);
    Material second(kMemLabelTemp, kCreateUnlocked);
    first.stateKey = 7;
    second.stateKey = 3;
    ShadowSortRenderer near(2, 0);
    ShadowSortRenderer far(2, 0);
    ShadowSortRenderer other(1, 1);
    ShadowSortRenderer outside(0, 0);
    DynamicArray<ShadowCaster> casters(kMemLabelTemp);
    DynamicArray<ShadowCasterDrawItem> items(kMemLabelTemp);
    const auto addCaster = [&](ShadowSortRenderer& renderer, float z, uint32_t mask,
                               std::initializer_list<Material*> materials) {
        ShadowCaster caster;
        caster.renderer = &renderer;
        caster.worldBounds = {{0.0f, 0.0f, z}, {0.5f, 0.5f, 0.5f}};
        caster.splitMask = mask;
        caster.firstItem = static_cast<int32_t>(items.size());
        for (Material* material : materials) {
            ShadowCasterDrawItem item;
            item.material = material;
            item.subMeshIndex = static_cast<int32_t>(items.size());
            items.pushBack(item);
        }
        caster.endItem = static_cast<int32_t>(items.size());
        casters.pushBack(caster);
    };
    addCaster(far, -8.0f, 3u, {&first});
    addCaster(near, -2.0f, 1u, {&first, &second});
    addCaster(other, -4.0f, 1u, {&first});
    addCaster(outside, -3.0f, 2u, {&second});
    // The camera's culling view: clip depth -1..1 from z 0 to -10 (the sort word keeps its 0..1 part).
    Matrix4x4 projection;
    projection.setOrthographic(-10.0f, 10.0f, -10.0f, 10.0f, 0.0f, 10.0f);
    DynamicArray<ShadowCasterSortRecord> records(kMemLabelTemp);
    buildShadowCasterDrawList(0, casters, items, projection, records);
    ASSERT_EQ(records.size(), 4u);
    // second (key 3) first; then first's draws: batch key 1 before 2, and within key 2 the nearer first.
    const int32_t wantItems[4] = {2, 3, 1, 0};
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].drawItemIndex, wantItems[i]) << i;
    }
    EXPECT_EQ(records[0].materialKey, 3u);
    EXPECT_EQ(records[1].sortWord >> 16, 1u);
    EXPECT_EQ((records[1].sortWord >> 14) & 3u, 1u);
    EXPECT_LT(records[2].sortWord & 0x3FFFu, records[3].sortWord & 0x3FFFu);
    EXPECT_EQ(records[3].sortWord & 0x3FFFu, static_cast<uint32_t>(0.6f * kShadowCasterDepthScale));

    // Pass sharing: the two key-2 draws of one material differ in depth only.
    EXPECT_FALSE(shadowCasterStartsNewPass(records[2], 0, records[3], 0));
    EXPECT_TRUE(shadowCasterStartsNewPass(records[2], 0, records[3], 5));
    EXPECT_TRUE(shadowCasterStartsNewPass(records[1], 0, records[2], 0));
    EXPECT_TRUE(shadowCasterStartsNewPass(records[0], 0, records[1], 0));

    // Split 1 holds the far caster and the one outside split 0.
    buildShadowCasterDrawList(1, casters, items, projection, records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].drawItemIndex, 4);
    EXPECT_EQ(records[1].drawItemIndex, 0);
}

// Depths outside the view's 0..1 are clamped into the 14 depth bits; they never reach the transform bits.
TEST(ShadowCasterOrderTest, TheDepthOfTheSortWordIsClampedToItsFourteenBits) {
    ShadowSortRenderer renderer(0xABCD, 2);
    EXPECT_EQ(shadowCasterSortWord(renderer, -3.0f), (0xABCDu << 16) | (2u << 14));
    EXPECT_EQ(shadowCasterSortWord(renderer, 7.0f), (0xABCDu << 16) | (2u << 14) | 0x3FFFu);
    EXPECT_EQ(shadowCasterSortWord(renderer, 0.5f) & 0x3FFFu,
              static_cast<uint32_t>(0.5f * kShadowCasterDepthScale));
}

} // namespace vireo
