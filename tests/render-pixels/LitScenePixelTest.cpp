// A lit scene drawn by each render path with the built-in lit diffuse shader on desktop OpenGL, OpenGL ES 2
// and OpenGL ES 3 on Mesa, one device after the other in each case: a white ground plane and a white box on
// it, a directional light, ambient light, a camera looking down at them at a slant. At every pixel the test
// casts the pixel's ray into the scene description itself, finds the surface it meets (the box or the
// ground), its normal and, for a light that casts shadows, whether the box stands between that point and
// the light, and computes the colour: ambient plus the light's colour times the cosine, the light's share
// taken away in shadow (and on faces turned away). The forward path must match it with the box's shadow for
// one, two and four splits of the shadow range fitted by split spheres (the ground reaches through several
// splits), for one and four close-fitted splits and for four splits fitted by their corners (a split map is
// gathered on the screen first; without screen-space shadows the map is drawn whole), with a second box
// outside the camera's view whose shadow falls on the ground in view (one and four splits), with one split
// gathered on the screen, hard and soft (blurred), with maps of depth packed into colour (a device without
// depth textures), with a shadow distance that fades the shadow's far part out, with the shadow of a spot
// light (whose cone is wide) and of a point light (its cube map), with a narrow spot cone whose edge falls
// on the ground, with cookies (a spot light's across its cone, a point light's cube, the sun's repeated
// across it; the reference finds the cookie texel each lit point reads), with depth maps the device compares
// itself where it can (desktop OpenGL and OpenGL ES 3 on Mesa do; a case without hardware shadow maps
// compares them in the shader), and without shadows; the per-vertex path must match it without shadows, and
// the light pre-pass without shadows, with the sun's shadow (one split and four split spheres, gathered on
// the screen for its light pass), with a narrow spot cone, with the shadows of a spot and of a point light (a
// spot light's map also compared in the shader), with the cookies of the spot, point and directional lights
// with their shadows, and with the sun's shadow in high dynamic range (its light buffer unscaled). The
// pre-pass runs on the devices that offer it, and desktop OpenGL and OpenGL ES 3 must (Mesa's OpenGL ES 2
// language has no shadow samplers, so that device draws such a case forward, as the path's capability check
// says). Pixels within two pixels of an edge (of the box, of the shadow or of a cookie texel; three where the
// device filters its comparisons) are left out; every other pixel must be within the stated tolerance (4 of
// 255 per channel: the 8-bit rounding of the inputs, of the pre-pass's normals, depth and light buffer, and
// of the result). The devices must also agree with each other at every pixel, edges included (left out only
// where one device filters its comparisons and another does not), within the same tolerance. On the light
// pre-pass path a box whose shader has no pre-pass passes is drawn by the forward path over the pre-passed
// ground, shadow and all. A lightmapped ground without lights (a 2 x 2 grey lightmap, its tile the middle of
// it) must show each pixel's lightmap texel on every path and device.
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsRequirements.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/mesh/PrimitiveMeshes.h"
#include "gfx/textures/CubeTexture.h"
#include "gfx/textures/LightmapTable.h"
#include "gfx/textures/Texture2D.h"
#include "gfx/textures/TextureSettings.h"
#include "render-pixels/RenderPixelWorld.h"
#include "render/lighting/ForwardLighting.h"
#include "render/lighting/Light.h"
#include "render/lighting/SceneRenderSettings.h"
#include "render/lighting/ScreenSpaceShadows.h"
#include "render/lighting/ShadowMaps.h"
#include "render/lighting/ShadowSplits.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "support/Gles2DeviceFixture.h"
#include "support/Gles3DeviceFixture.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace vireo {

namespace {

constexpr float kLitPi = 3.14159265f;
// The per-channel difference allowed (of 255): the 8-bit rounding of the inputs, of the light pre-pass's
// targets and of the result.
constexpr int kLitTolerance = 4;
// Pixels whose neighbours this far away (in pixels) see another surface or shadow state are left out.
constexpr float kLitEdgeMargin = 2.0f;
// Where a device filters its comparisons of a native map (shadows gathered on the screen, or soft), a
// shadow's edge spreads over a texel of the map, which a split's tile stretches beyond two pixels: this
// margin then.
constexpr float kLitFilteredEdgeMargin = 3.0f;

constexpr float kLitAmbient = 0.2f;
constexpr float kLitLightColour = 0.7f;
constexpr float kLitFieldOfView = 60.0f;
// The camera: its place and its pitch (degrees below the horizon, looking along +z).
constexpr float kLitCameraPosition[3] = {0.0f, 5.0f, -6.0f};
constexpr float kLitCameraPitch = 50.0f;
// The light travels down and back towards the camera (a turn of this many degrees about x from +z).
constexpr float kLitLightPitch = 140.0f;
// The ground: the plane primitive (10 x 10 units at y 0) scaled by 3 (uniformly, as the box).
constexpr float kLitGroundScale = 3.0f;
constexpr float kLitGroundHalf = 15.0f;
// The box: the unit cube scaled by 2, standing on the ground.
constexpr float kLitBoxCenter[3] = {0.0f, 1.0f, 2.0f};
constexpr float kLitBoxHalf[3] = {1.0f, 1.0f, 1.0f};
// The hidden caster case: a second box above the top of the camera's view, between the sun and the
// ground left of the first box, so that only its shadow is seen.
constexpr float kLitHiddenBoxCenter[3] = {-4.0f, 6.5f, 11.5f};
constexpr float kLitHiddenBoxHalf[3] = {1.5f, 1.5f, 1.5f};
// The local light cases: a dimmer sun without shadows and a spot or point light above the ground behind the
// box, casting the box's shadow towards the camera (its range keeps every point in view well inside it). The
// spot light points straight down; its wide cone holds the box and its shadow, its narrow one ends on the
// ground in view.
constexpr float kLitSpotSunColour = 0.3f;
constexpr float kLitSpotColour = 0.6f;
constexpr float kLitSpotPosition[3] = {0.0f, 6.0f, 5.0f};
constexpr float kLitSpotRange = 40.0f;
constexpr float kLitSpotAngle = 110.0f;
constexpr float kLitNarrowSpotAngle = 80.0f;
// No spot or point light besides the sun.
constexpr int32_t kLitNoLocalLight = -1;
// The quality level's shadow distance; the fade case's ends just beyond the box's shadow, so that the
// shadow fades out over its far part.
constexpr float kLitShadowRange = 30.0f;
constexpr float kLitFadeShadowRange = 9.0f;
// A fit mode that is neither close fit nor split spheres: the split's slice corners.
constexpr int32_t kLitFitByCorners = 2;
// The plane primitive's side (local units).
constexpr float kLitPlaneSize = 10.0f;
// The lightmapped ground's 2 x 2 lightmap (grey levels, row by row from the first texture row) and its tile
// (scale x, y, offset x, y): the middle of the lightmap, so that all four texels show.
constexpr int kLitLightmapTexels[4] = {40, 100, 160, 220};
constexpr float kLitLightmapTile[4] = {0.5f, 0.5f, 0.25f, 0.25f};
// The cookie cases (LitCookieKind: which light carries a cookie). The 2D cookies are 2 x 2 texels of these
// alphas (rows from the bottom), point-filtered; the spot cookie is clamped across the cone, the sun's
// repeats every kLitSunCookieSize units across the light. The point light's cube has one alpha per face (+x,
// -x, +y, -y, +z, -z in the light's frame).
constexpr int kLitCookieAlphas[4] = {255, 150, 90, 200};
constexpr int kLitCubeCookieAlphas[6] = {230, 70, 180, 120, 255, 40};
constexpr float kLitSunCookieSize = 16.0f;

struct LitVector {
    float x, y, z;
};

LitVector litAdd(const LitVector& a, const LitVector& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
LitVector litScale(const LitVector& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
float litDot(const LitVector& a, const LitVector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A rotation by degrees about x turns +z to (0, -sin, cos) and +y to (0, cos, sin).
Quaternion litPitch(float degrees) {
    const float half = degrees * kLitPi / 360.0f;
    return {std::sin(half), 0.0f, 0.0f, std::cos(half)};
}

// The first hit of a ray with the box of that centre and half size: distance and the face normal; false
// when it misses.
bool litHitBox(const LitVector& origin, const LitVector& direction, const float* center, const float* half,
               float& distance, LitVector& normal) {
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    float enter = -1e30f;
    float leave = 1e30f;
    int enterAxis = -1;
    float enterSign = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float low = center[axis] - half[axis];
        const float high = center[axis] + half[axis];
        if (std::fabs(d[axis]) < 1e-9f) {
            if (o[axis] < low || o[axis] > high) {
                return false;
            }
            continue;
        }
        float t0 = (low - o[axis]) / d[axis];
        float t1 = (high - o[axis]) / d[axis];
        float sign = -1.0f;
        if (t0 > t1) {
            std::swap(t0, t1);
            sign = 1.0f;
        }
        if (t0 > enter) {
            enter = t0;
            enterAxis = axis;
            enterSign = sign;
        }
        leave = std::min(leave, t1);
    }
    if (enter > leave || leave < 0.0f || enterAxis < 0) {
        return false;
    }
    distance = enter;
    normal = {enterAxis == 0 ? enterSign : 0.0f, enterAxis == 1 ? enterSign : 0.0f,
              enterAxis == 2 ? enterSign : 0.0f};
    return true;
}

bool litHitBox(const LitVector& origin, const LitVector& direction, float& distance, LitVector& normal) {
    return litHitBox(origin, direction, kLitBoxCenter, kLitBoxHalf, distance, normal);
}

// Whether a ray from a ground point meets a box that throws the sun's shadow: the box, or the hidden box
// when the scene has it.
bool litSunBlocked(const LitVector& origin, const LitVector& direction, bool hiddenCaster) {
    float d = 0.0f;
    LitVector n{};
    if (litHitBox(origin, direction, d, n) && d > 0.0f) {
        return true;
    }
    return hiddenCaster && litHitBox(origin, direction, kLitHiddenBoxCenter, kLitHiddenBoxHalf, d, n) &&
           d > 0.0f;
}

// What a ray meets: 0 nothing, 1 the ground, 2..7 a box face (by normal), the point and the normal there
// and whether a box stands between the ground point and the sun, and the box between it and the spot light.
// The camera's rays meet only the first box: the hidden box lies outside the view.
struct LitSample {
    int surface = 0;
    LitVector point{0.0f, 0.0f, 0.0f};
    LitVector normal{0.0f, 1.0f, 0.0f};
    bool occluded = false;
    bool spotOccluded = false;
};

LitVector litSpotPosition() {
    return {kLitSpotPosition[0], kLitSpotPosition[1], kLitSpotPosition[2]};
}

LitVector litLightTravel() {
    const float a = kLitLightPitch * kLitPi / 180.0f;
    return {0.0f, -std::sin(a), std::cos(a)};
}

LitSample litTrace(const LitVector& origin, const LitVector& direction, bool hiddenCaster) {
    LitSample sample;
    float boxDistance = 0.0f;
    LitVector boxNormal{};
    if (litHitBox(origin, direction, boxDistance, boxNormal)) {
        sample.point = litAdd(origin, litScale(direction, boxDistance));
        sample.normal = boxNormal;
        sample.surface = 2 + (boxNormal.x != 0.0f ? (boxNormal.x > 0 ? 0 : 1)
                                                  : (boxNormal.y != 0.0f ? (boxNormal.y > 0 ? 2 : 3)
                                                                         : (boxNormal.z > 0 ? 4 : 5)));
    } else if (direction.y < 0.0f) {
        const float t = -origin.y / direction.y;
        const LitVector point = litAdd(origin, litScale(direction, t));
        if (std::fabs(point.x) > kLitGroundHalf || std::fabs(point.z) > kLitGroundHalf) {
            return sample;
        }
        sample.surface = 1;
        sample.point = point;
        sample.normal = {0.0f, 1.0f, 0.0f};
        const LitVector towardsLight = litScale(litLightTravel(), -1.0f);
        float d = 0.0f;
        LitVector n{};
        sample.occluded =
            litSunBlocked(litAdd(point, litScale(towardsLight, 1e-3f)), towardsLight, hiddenCaster);
        const LitVector toSpot = litAdd(litSpotPosition(), litScale(point, -1.0f));
        const float spotDistance = std::sqrt(litDot(toSpot, toSpot));
        const LitVector towardsSpot = litScale(toSpot, 1.0f / spotDistance);
        sample.spotOccluded = litHitBox(litAdd(point, litScale(towardsSpot, 1e-3f)), towardsSpot, d, n) &&
                              d > 0.0f && d < spotDistance;
    } else {
        return sample;
    }
    return sample;
}

// The ray through a point of the screen (pixel units, rows from the bottom).
LitVector litRay(float px, float py) {
    const float aspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);
    const float t = std::tan(kLitFieldOfView * 0.5f * kLitPi / 180.0f);
    const float nx = 2.0f * px / kWidth - 1.0f;
    const float ny = 2.0f * py / kHeight - 1.0f;
    const float a = kLitCameraPitch * kLitPi / 180.0f;
    const LitVector forward{0.0f, -std::sin(a), std::cos(a)};
    const LitVector up{0.0f, std::cos(a), std::sin(a)};
    const LitVector right{1.0f, 0.0f, 0.0f};
    return litAdd(forward, litAdd(litScale(right, nx * t * aspect), litScale(up, ny * t)));
}

void litRegisterClasses() {
    renderPixelRegisterClasses();
    registerMeshClass();
    registerMeshLinkClassCallbacks();
    registerUnskinnedRendererClassCallbacks();
    registerLightClassRecord();
    registerSceneRenderSettingsClassRecord();
    registerGraphicsQualityLevelsClass();
    registerTexture2DClass();
    registerLightmapTableClass();
    registerCubeTextureClass();
}

void litRegisterHandlers() {
    renderPixelRegisterHandlers();
    registerUnskinnedRendererMessageHandlers();
    registerMeshLinkMessageHandlers();
    registerLightMessageHandlers();
}

} // namespace

enum class LitCookieKind { kNone, kSpot, kPoint, kDirectional };

struct LitCase {
    const char* name;
    RenderPath path;
    bool shadowed;
    int32_t splitCount;
    int32_t fitMode;
    // The type of a light (spot or point) besides an unshadowed, dimmer sun, which casts the shadows; or
    // kLitNoLocalLight.
    int32_t localLight;
    // A second box outside the camera's view whose shadow falls on the ground in view.
    bool hiddenCaster;
    float shadowRange = kLitShadowRange;
    float spotAngle = kLitSpotAngle;
    // The sun's shadow gathered on the screen first, then read there by the lit passes.
    bool screenSpace = false;
    // The device taken to have no depth textures: the maps hold depth packed into colour.
    bool packedMaps = false;
    // The sun's shadows soft (and soft shadows allowed): the shadow gathered on the screen is blurred.
    bool softShadows = false;
    // The ground alone, lightmapped, without lights (LitLightmapPixelTest).
    bool lightmapped = false;
    // The box drawn with a copy of the lit shader that has no pre-pass passes: on the light pre-pass path the
    // forward path draws it over the pre-passed ground.
    bool forwardBox = false;
    // The camera renders in high dynamic range (the pre-pass's light buffer is then of the device's HDR
    // format and holds the light unscaled).
    bool highRange = false;
    LitCookieKind cookie = LitCookieKind::kNone;
    // The device taken to have no hardware shadow maps: depth maps are compared by the shader, not the
    // device (which otherwise compares them where it can).
    bool plainDepthMaps = false;
};

void PrintTo(const LitCase& c, std::ostream* out) {
    *out << c.name;
}

namespace {

// What the test expects of one pixel: left out (an edge or the background), or the 8-bit value of every
// colour channel and whether the light's share is taken away there.
struct LitExpected {
    bool skipped = true;
    int value = 0;
    bool shaded = false;
    bool ground = false;
    // Within the edge margin of another surface or shading.
    bool edge = false;
};

// The light each light source gives a sample (its colour times the cosine and the attenuation), zero where
// it is shaded (turned away, or in the shadow of a light that casts shadows).
struct LitLighting {
    float sun = 0.0f;
    float spot = 0.0f;
    bool sunShaded = false;
    bool spotShaded = false;
    // The cookie texel (2D: row * 2 + column; cube: the face) the lit point reads, -1 without a cookie.
    int cookieTexel = -1;
};

int litTexelOf(float u) {
    return std::clamp(static_cast<int>(std::floor(u * 2.0f)), 0, 1);
}

// The light's frame at a point: x the world x, y and z the light's up and forward axes (a turn of pitch
// degrees about x), from the light's position.
LitVector litLightFrame(const LitVector& point, const LitVector& origin, float pitch) {
    const float a = pitch * kLitPi / 180.0f;
    const LitVector d = litAdd(point, litScale(origin, -1.0f));
    return {d.x, litDot(d, {0.0f, std::cos(a), std::sin(a)}), litDot(d, {0.0f, -std::sin(a), std::cos(a)})};
}

// The cookie texel the spot light (pointing straight down) projects on a point: its cone spans the 2 x 2
// texels, clamped at the edges.
int litSpotCookieTexel(const LitVector& point, float angle) {
    const LitVector local = litLightFrame(point, litSpotPosition(), 90.0f);
    const float cotangent = 1.0f / std::tan(angle * 0.5f * kLitPi / 180.0f);
    const float u = local.x / local.z * cotangent * 0.5f + 0.5f;
    const float v = local.y / local.z * cotangent * 0.5f + 0.5f;
    return litTexelOf(v) * 2 + litTexelOf(u);
}

// The cube face of the point light's direction to a point: the major axis in the light's frame.
int litPointCookieFace(const LitVector& point) {
    const LitVector d = litLightFrame(point, litSpotPosition(), 90.0f);
    const float ax = std::fabs(d.x);
    const float ay = std::fabs(d.y);
    const float az = std::fabs(d.z);
    if (ax >= ay && ax >= az) {
        return d.x > 0.0f ? 0 : 1;
    }
    if (ay >= az) {
        return d.y > 0.0f ? 2 : 3;
    }
    return d.z > 0.0f ? 4 : 5;
}

// The sun's cookie texel at a point: its frame's x and y over the cookie size, repeated.
int litSunCookieTexel(const LitVector& point) {
    const LitVector local = litLightFrame(point, {0.0f, 10.0f, 0.0f}, kLitLightPitch);
    const float u = local.x / kLitSunCookieSize + 0.5f;
    const float v = local.y / kLitSunCookieSize + 0.5f;
    return litTexelOf(v - std::floor(v)) * 2 + litTexelOf(u - std::floor(u));
}

// The share of a spot light that reaches a point: full inside the cone, falling to none over its outer
// edge (in the tangent of the angle from the axis, as the lit shader measures it), none behind the light.
float litSpotCone(const LitVector& point, float angle) {
    const LitVector fromLight = litAdd(point, litScale(litSpotPosition(), -1.0f));
    const float along = -fromLight.y;
    if (along <= 0.0f) {
        return 0.0f;
    }
    const float across = std::sqrt(fromLight.x * fromLight.x + fromLight.z * fromLight.z);
    const float ratio = across / (along * std::tan(angle * 0.5f * kLitPi / 180.0f));
    return std::clamp((1.0f - ratio) * kSpotConeEdgeSharpness, 0.0f, 1.0f);
}

// The part of the sun's shadow left at a point: none up to the fade's start, all of it gone at the shadow
// distance (the camera depth over the last fifth of the shadow range, as the close fit fades).
float litShadowFade(const LitSample& at, const LitCase& c) {
    const float a = kLitCameraPitch * kLitPi / 180.0f;
    const LitVector forward{0.0f, -std::sin(a), std::cos(a)};
    const LitVector camera{kLitCameraPosition[0], kLitCameraPosition[1], kLitCameraPosition[2]};
    const float depth = litDot(litAdd(at.point, litScale(camera, -1.0f)), forward);
    const float start = c.shadowRange * (1.0f - kShadowFadeFraction);
    return std::clamp((depth - start) / (c.shadowRange - start), 0.0f, 1.0f);
}

LitLighting litLightingAt(const LitSample& at, const LitCase& c) {
    LitLighting out;
    const bool local = c.localLight != kLitNoLocalLight;
    const LitVector towardsLight = litScale(litLightTravel(), -1.0f);
    const float sunCosine = litDot(at.normal, towardsLight);
    const bool sunShadow = c.shadowed && !local && at.occluded;
    out.sunShaded = sunCosine <= 0.0f || sunShadow;
    const float sunShare = sunCosine <= 0.0f ? 0.0f : (sunShadow ? litShadowFade(at, c) : 1.0f);
    out.sun = sunShare * (local ? kLitSpotSunColour : kLitLightColour) * sunCosine;
    // Where the sun does not reach, its cookie changes nothing (and its texel edges are no edges there).
    if (c.cookie == LitCookieKind::kDirectional && at.surface != 0 && !out.sunShaded) {
        out.cookieTexel = litSunCookieTexel(at.point);
        out.sun *= static_cast<float>(kLitCookieAlphas[out.cookieTexel]) / 255.0f;
    }
    if (local) {
        const LitVector toSpot = litAdd(litSpotPosition(), litScale(at.point, -1.0f));
        const float squared = litDot(toSpot, toSpot);
        const float spotCosine = litDot(at.normal, litScale(toSpot, 1.0f / std::sqrt(squared)));
        const float attenuation =
            1.0f / (1.0f + kAttenuationConstant / (kLitSpotRange * kLitSpotRange) * squared);
        const float cone = c.localLight == kLightSpot ? litSpotCone(at.point, c.spotAngle) : 1.0f;
        out.spotShaded = spotCosine <= 0.0f || (c.shadowed && at.spotOccluded);
        out.spot = out.spotShaded ? 0.0f : kLitSpotColour * spotCosine * attenuation * cone;
        if (c.cookie == LitCookieKind::kSpot && !out.spotShaded) {
            out.cookieTexel = litSpotCookieTexel(at.point, c.spotAngle);
            out.spot *= static_cast<float>(kLitCookieAlphas[out.cookieTexel]) / 255.0f;
        } else if (c.cookie == LitCookieKind::kPoint && !out.spotShaded) {
            out.cookieTexel = litPointCookieFace(at.point);
            out.spot *= static_cast<float>(kLitCubeCookieAlphas[out.cookieTexel]) / 255.0f;
        }
    }
    return out;
}

std::vector<LitExpected> litExpectedPixels(const LitCase& c) {
    const float margin =
        c.shadowed && (c.screenSpace || c.softShadows) ? kLitFilteredEdgeMargin : kLitEdgeMargin;
    std::vector<LitExpected> expected(static_cast<size_t>(kWidth * kHeight));
    const LitVector origin{kLitCameraPosition[0], kLitCameraPosition[1], kLitCameraPosition[2]};
    // Which lights a sample is shaded from: faces turned away on every path, ground the box hides from a
    // light that casts shadows.
    const auto shadingAt = [&](const LitSample& at) {
        const LitLighting lighting = litLightingAt(at, c);
        return (lighting.sunShaded ? 1 : 0) | (lighting.spotShaded ? 2 : 0) |
               ((lighting.cookieTexel + 1) << 2);
    };
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float py = static_cast<float>(y) + 0.5f;
            const LitSample sample = litTrace(origin, litRay(px, py), c.hiddenCaster);
            const int shading = shadingAt(sample);
            bool edge = false;
            for (const auto& offset :
                 {std::array<float, 2>{-1, 0}, std::array<float, 2>{1, 0}, std::array<float, 2>{0, -1},
                  std::array<float, 2>{0, 1}, std::array<float, 2>{-1, -1}, std::array<float, 2>{1, 1},
                  std::array<float, 2>{-1, 1}, std::array<float, 2>{1, -1}}) {
                const LitSample near = litTrace(
                    origin, litRay(px + offset[0] * margin, py + offset[1] * margin), c.hiddenCaster);
                if (near.surface != sample.surface || shadingAt(near) != shading) {
                    edge = true;
                }
            }
            LitExpected& out = expected[static_cast<size_t>(y * kWidth + x)];
            out.edge = edge;
            out.skipped = edge || sample.surface == 0;
            const LitLighting lighting = litLightingAt(sample, c);
            out.value = unorm8(kLitAmbient + lighting.sun + lighting.spot);
            out.shaded = (shading & 3) != 0;
            out.ground = sample.surface == 1;
        }
    }
    return expected;
}

// The devices the scene is drawn on.
enum class LitDevice { kDesktop, kGles2, kGles3 };
constexpr LitDevice kLitDevices[] = {LitDevice::kDesktop, LitDevice::kGles2, LitDevice::kGles3};

const char* litDeviceName(LitDevice device) {
    switch (device) {
    case LitDevice::kDesktop:
        return "desktop OpenGL";
    case LitDevice::kGles2:
        return "OpenGL ES 2";
    case LitDevice::kGles3:
        return "OpenGL ES 3";
    }
    return "?";
}

// A device fixture opened and closed inside the test by its own set-up and tear-down, so that one test
// draws the scene on every device in turn.
template <typename Fixture> class LitDeviceHost final : public Fixture {
public:
    void TestBody() override {}
    bool open() {
        Fixture::SetUp();
        if (testing::Test::HasFatalFailure() || this->device == nullptr) {
            return false;
        }
        this->device->setScreenSize(kWidth, kHeight);
        this->device->setViewport(0, 0, kWidth, kHeight);
        return true;
    }
    void close() { Fixture::TearDown(); }
    GraphicsDevice& graphics() { return *this->device; }
};

// The scene's world on one device: the material world with the render loop, the light list, the quality
// levels and the scene render settings with the ambient light.
class LitSceneWorld {
public:
    explicit LitSceneWorld(GraphicsDevice& device) : device(device) {}

    // Whether the case's depth maps were compared by the device.
    bool nativeMapsUsed = false;

    // Draws the case and returns the pixels read back (empty when the scene could not be built); usedPath
    // receives the path the camera took, prepassSupported whether the device offers the light pre-pass.
    std::vector<Rgba> draw(const LitCase& c, RenderPath& usedPath, bool& prepassSupported) {
        installOpenGLShaderBackEnds();
        previous = getGraphicsDevice();
        setGraphicsDevice(&device);
        // The device's own answer whether it can take the light pre-pass.
        GraphicsCaps& caps = getGraphicsCaps();
        const uint8_t prepassSupport = caps.supportsRenderPath2;
        updateRenderPath2Support(caps, 0);
        prepassSupported = caps.supportsRenderPath2 != 0;
        start();
        std::vector<Rgba> pixels;
        QualityLevel* level = levels->currentLevel();
        EXPECT_NE(level, nullptr);
        Camera* camera = nullptr;
        if (level != nullptr) {
            level->renderLightLimit = 4;
            level->shadowQuality = c.softShadows ? 2 : 1;
            level->shadowRange = c.shadowRange;
            level->shadowSplitCount = c.splitCount;
            level->shadowFitMode = c.fitMode;
            setProjectRenderPath(c.path);
            camera = c.lightmapped ? buildLightmappedScene() : buildScene(c);
        }
        EXPECT_NE(camera, nullptr) << "the lit shader or the scene could not be made";
        usedPath = camera != nullptr ? camera->getEffectiveRenderPath() : -1;
        setScreenSpaceShadowsEnabled(c.screenSpace);
        const uint8_t depthTextures = caps.hasDepthTextures;
        const uint8_t hardwareShadowMaps = caps.hasHardwareShadowMaps;
        if (c.packedMaps) {
            caps.hasDepthTextures = 0;
        }
        if (c.plainDepthMaps) {
            caps.hasHardwareShadowMaps = 0;
        }
        nativeMapsUsed = c.shadowed && areNativeShadowMapsEnabled();
        if (camera != nullptr) {
            device.clear(kClearColor | kClearDepth, {0.5f, 0.5f, 0.5f, 1.0f}, 1.0f, 0);
            camera->render(kCameraRenderActivateTarget, nullptr, nullptr);
            device.finishRendering();
            pixels.resize(static_cast<size_t>(kWidth * kHeight));
            EXPECT_TRUE(device.readPixels(0, 0, kWidth, kHeight, pixels.data()));
        }
        caps.hasDepthTextures = depthTextures;
        caps.hasHardwareShadowMaps = hardwareShadowMaps;
        setScreenSpaceShadowsEnabled(false);
        stop();
        caps.supportsRenderPath2 = prepassSupport;
        setGraphicsDevice(previous);
        return pixels;
    }

private:
    void start() {
        world.start(litRegisterClasses, litRegisterHandlers);
        startRenderLoop();
        createLightList();
        getQueuedRenderableRegistry()->windowRect = {0.0f, 0.0f, static_cast<float>(kWidth),
                                                     static_cast<float>(kHeight)};
        levels = static_cast<GraphicsQualityLevels*>(
            produceObject(GraphicsQualityLevels::kClassId, 0, kMemLabelObject, kCreateRegistered));
        setManagerInTable(kManagerSlotQualityLevels, levels);
        settings = static_cast<SceneRenderSettings*>(
            produceObject(SceneRenderSettings::kClassId, 0, kMemLabelObject, kCreateRegistered));
        settings->reset();
        settings->ambientColor = {kLitAmbient, kLitAmbient, kLitAmbient, 1.0f};
        setManagerInTable(kManagerSlotSceneRender, settings);
    }
    void stop() {
        RenderTargetTexture::setActive(nullptr, 0, -1, 0);
        setManagerInTable(kManagerSlotLightmaps, nullptr);
        setManagerInTable(kManagerSlotSceneRender, nullptr);
        setManagerInTable(kManagerSlotQualityLevels, nullptr);
        world.stop(stopRenderLoop);
        destroyLightList();
    }

    static Entity* makeEntity(const char* name, const Vector3& position, const Quaternion& rotation,
                              const Vector3& scale) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        entity->setName(name);
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        transform->setLocalPosition(position);
        transform->setLocalRotation(rotation);
        transform->setLocalScale(scale);
        entity->attachComponent(transform);
        return entity;
    }

    static bool addMesh(Entity* entity, PrimitiveMeshShape shape, Material* material,
                        UnskinnedRenderer** rendererOut = nullptr, bool lightmapCoordinates = false) {
        auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
        if (!buildPrimitiveMesh(*mesh, shape) || (lightmapCoordinates && !addLightmapCoordinates(*mesh))) {
            return false;
        }
        auto* link =
            static_cast<MeshLink*>(produceObject(MeshLink::kClassId, 0, kMemLabelObject, kCreateRegistered));
        link->reset();
        auto* renderer = static_cast<UnskinnedRenderer*>(
            produceObject(UnskinnedRenderer::kClassId, 0, kMemLabelObject, kCreateRegistered));
        renderer->reset();
        entity->attachComponent(link);
        entity->attachComponent(renderer);
        link->setMeshFromObject(mesh);
        renderer->setMaterialCount(1);
        renderer->setMaterialAt(ObjectReference{material->getInstanceId()}, 0);
        if (rendererOut != nullptr) {
            *rendererOut = renderer;
        }
        return true;
    }

    // The plane's second texture coordinates: its local x and z over its size, from 0 to 1.
    static bool addLightmapCoordinates(Mesh& mesh) {
        std::vector<Vector3> positions(mesh.getVertexCount());
        mesh.copyPositions(positions.data());
        std::vector<Vector2> uvs;
        for (const Vector3& p : positions) {
            uvs.push_back({p.x / kLitPlaneSize + 0.5f, p.z / kLitPlaneSize + 0.5f});
        }
        return mesh.setUVs(1, uvs.data(), static_cast<uint32_t>(uvs.size()));
    }

    // The ground alone with a 2 x 2 grey lightmap of its own (point-filtered), of which its tile takes the
    // middle, under the camera of the other cases; no light.
    Camera* buildLightmappedScene() {
        Material* material = whiteLitMaterial();
        if (material == nullptr) {
            return nullptr;
        }
        auto* lightmap = static_cast<Texture2D*>(
            produceObject(Texture2D::kClassId, 0, kMemLabelObject, kCreateRegistered));
        lightmap->reset();
        lightmap->resize(2, 2, kTextureFormatR8G8B8A8, false);
        ColorRGBA32 texels[4];
        for (int i = 0; i < 4; ++i) {
            const uint8_t v = static_cast<uint8_t>(kLitLightmapTexels[i]);
            texels[i] = {v, v, v, 255};
        }
        lightmap->setPixels32(0, texels, 4);
        lightmap->setFilterMode(0);
        lightmap->uploadToDevice(true);
        lightmaps = static_cast<LightmapTable*>(
            produceObject(LightmapTable::kClassId, 0, kMemLabelObject, kCreateRegistered));
        lightmaps->textureIdCache.pushBack(LightmapTextureIds{lightmap->getPaddedTextureId(), 0, 0});
        setManagerInTable(kManagerSlotLightmaps, lightmaps);
        Entity* ground = makeEntity("ground", {0.0f, 0.0f, 0.0f}, kQuaternionIdentity,
                                    {kLitGroundScale, kLitGroundScale, kLitGroundScale});
        UnskinnedRenderer* renderer = nullptr;
        if (!addMesh(ground, PrimitiveMeshShape::kPlane, material, &renderer, true)) {
            return nullptr;
        }
        renderer->setLightmapIndex(0);
        renderer->setLightmapScaleOffset(
            {kLitLightmapTile[0], kLitLightmapTile[1], kLitLightmapTile[2], kLitLightmapTile[3]});
        ground->activate();
        return addCamera();
    }

    // The lit shader's source without its pre-pass passes (the last two), under a name of its own.
    static Shader* forwardOnlyLitShader() {
        std::string source = getLitShaderSource();
        const size_t prepass = source.find("        pass {\n            name \"prebase\"");
        const size_t name = source.find("Vireo/Lit Diffuse");
        if (prepass == std::string::npos || name == std::string::npos) {
            return nullptr;
        }
        source = source.substr(0, prepass) + "    }\n}\n";
        source.replace(name, std::strlen("Vireo/Lit Diffuse"), "Test/Lit Forward Only");
        auto* shader =
            static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
        return shader->setSource(String(source.c_str())) ? shader : nullptr;
    }

    Material* whiteLitMaterial(bool forwardOnly = false) {
        Shader* shader = forwardOnly ? forwardOnlyLitShader() : getLitShader();
        if (shader == nullptr) {
            return nullptr;
        }
        auto* texture = static_cast<Texture2D*>(
            produceObject(Texture2D::kClassId, 0, kMemLabelObject, kCreateRegistered));
        texture->reset();
        texture->resize(2, 2, kTextureFormatR8G8B8A8, false);
        ColorRGBA32 white[4] = {
            {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
        texture->setPixels32(0, white, 4);
        texture->setFilterMode(0);
        texture->uploadToDevice(true);
        Material* material = world.materialFor(shader);
        material->setTexture(NameId("albedo").id, texture);
        return material;
    }

    // The 2 x 2 cookie of kLitCookieAlphas (white, point-filtered) with the wrap mode.
    static Texture2D* makeCookie(int32_t wrapMode) {
        auto* texture = static_cast<Texture2D*>(
            produceObject(Texture2D::kClassId, 0, kMemLabelObject, kCreateRegistered));
        texture->reset();
        texture->resize(2, 2, kTextureFormatR8G8B8A8, false);
        ColorRGBA32 texels[4];
        for (int i = 0; i < 4; ++i) {
            texels[i] = {255, 255, 255, static_cast<uint8_t>(kLitCookieAlphas[i])};
        }
        texture->setPixels32(0, texels, 4);
        texture->setFilterMode(0);
        texture->setWrapMode(wrapMode);
        texture->uploadToDevice(true);
        return texture;
    }

    // The cube cookie of kLitCubeCookieAlphas, one alpha per face.
    static CubeTexture* makeCubeCookie() {
        auto* cube = static_cast<CubeTexture*>(
            produceObject(CubeTexture::kClassId, 0, kMemLabelObject, kCreateRegistered));
        cube->reset();
        EXPECT_TRUE(cube->initTexture(2, 2, kTextureFormatR8G8B8A8, 0, kCubeTextureFaceCount, nullptr));
        for (int32_t face = 0; face < kCubeTextureFaceCount; ++face) {
            uint8_t* data = cube->getImageData(face);
            for (int texel = 0; texel < 4; ++texel) {
                const uint8_t rgba[4] = {255, 255, 255, static_cast<uint8_t>(kLitCubeCookieAlphas[face])};
                std::memcpy(data + texel * 4, rgba, 4);
            }
        }
        cube->setFilterMode(0);
        cube->uploadToDevice(true);
        return cube;
    }

    Camera* buildScene(const LitCase& c) {
        Material* material = whiteLitMaterial();
        if (material == nullptr) {
            return nullptr;
        }
        Entity* ground = makeEntity("ground", {0.0f, 0.0f, 0.0f}, kQuaternionIdentity,
                                    {kLitGroundScale, kLitGroundScale, kLitGroundScale});
        Entity* box =
            makeEntity("box", {kLitBoxCenter[0], kLitBoxCenter[1], kLitBoxCenter[2]}, kQuaternionIdentity,
                       {kLitBoxHalf[0] * 2.0f, kLitBoxHalf[1] * 2.0f, kLitBoxHalf[2] * 2.0f});
        Material* boxMaterial = c.forwardBox ? whiteLitMaterial(true) : material;
        if (boxMaterial == nullptr || !addMesh(ground, PrimitiveMeshShape::kPlane, material) ||
            !addMesh(box, PrimitiveMeshShape::kCube, boxMaterial)) {
            return nullptr;
        }
        if (c.hiddenCaster) {
            Entity* hidden = makeEntity(
                "hidden box", {kLitHiddenBoxCenter[0], kLitHiddenBoxCenter[1], kLitHiddenBoxCenter[2]},
                kQuaternionIdentity,
                {kLitHiddenBoxHalf[0] * 2.0f, kLitHiddenBoxHalf[1] * 2.0f, kLitHiddenBoxHalf[2] * 2.0f});
            if (!addMesh(hidden, PrimitiveMeshShape::kCube, material)) {
                return nullptr;
            }
            hidden->activate();
        }
        Entity* sun = makeEntity("sun", {0.0f, 10.0f, 0.0f}, litPitch(kLitLightPitch), {1.0f, 1.0f, 1.0f});
        auto* light =
            static_cast<Light*>(produceObject(Light::kClassId, 0, kMemLabelObject, kCreateRegistered));
        light->reset();
        sun->attachComponent(light);
        const bool local = c.localLight != kLitNoLocalLight;
        const float sunColour = local ? kLitSpotSunColour : kLitLightColour;
        light->setType(kLightDirectional);
        light->setColor({sunColour, sunColour, sunColour, 1.0f});
        light->setIntensity(1.0f);
        light->setShadowType(!c.shadowed || local ? kLightShadowsNone
                                                  : (c.softShadows ? kLightShadowsSoft : kLightShadowsHard));
        if (c.cookie == LitCookieKind::kDirectional) {
            light->setCookie(makeCookie(kTextureWrapRepeat));
            light->setCookieSize(kLitSunCookieSize);
        }
        // The least softness: the blur reaches one pixel, inside the edge margin.
        light->shadows.softness = 1.0f;
        light->shadows.resolution = 3;
        ground->activate();
        box->activate();
        sun->activate();
        if (local) {
            addLocalLight(c);
        }
        Camera* camera = addCamera();
        camera->allowHighDynamicRange = c.highRange;
        return camera;
    }

    static Camera* addCamera() {
        Entity* eye =
            makeEntity("camera", {kLitCameraPosition[0], kLitCameraPosition[1], kLitCameraPosition[2]},
                       litPitch(kLitCameraPitch), {1.0f, 1.0f, 1.0f});
        eye->activate();
        auto* camera =
            static_cast<Camera*>(produceObject(Camera::kClassId, 0, kMemLabelObject, kCreateRegistered));
        camera->reset();
        eye->attachComponent(camera);
        camera->setFieldOfView(kLitFieldOfView);
        camera->setClearMode(kClearToColor);
        camera->setBackgroundColor({0.0f, 0.0f, 1.0f, 1.0f});
        return camera;
    }

    static void addLocalLight(const LitCase& c) {
        Entity* entity =
            makeEntity("local light", {kLitSpotPosition[0], kLitSpotPosition[1], kLitSpotPosition[2]},
                       litPitch(90.0f), {1.0f, 1.0f, 1.0f});
        auto* light =
            static_cast<Light*>(produceObject(Light::kClassId, 0, kMemLabelObject, kCreateRegistered));
        light->reset();
        entity->attachComponent(light);
        light->setType(c.localLight);
        light->setColor({kLitSpotColour, kLitSpotColour, kLitSpotColour, 1.0f});
        light->setIntensity(1.0f);
        light->setRange(kLitSpotRange);
        light->setSpotAngle(c.spotAngle);
        light->setShadowType(c.shadowed ? kLightShadowsHard : kLightShadowsNone);
        light->shadows.resolution = 3;
        if (c.cookie == LitCookieKind::kSpot) {
            light->setCookie(makeCookie(kTextureWrapClamp));
        } else if (c.cookie == LitCookieKind::kPoint) {
            light->setCookie(makeCubeCookie());
        }
        entity->activate();
    }

    GraphicsDevice& device;
    GraphicsDevice* previous = nullptr;
    GraphicsQualityLevels* levels = nullptr;
    SceneRenderSettings* settings = nullptr;
    LightmapTable* lightmaps = nullptr;
    MaterialTestWorld world;
};

// The pixels a device drew, whether its depth maps were compared by the device, the path its camera drew
// with and whether the device offers the light pre-pass.
struct LitDrawn {
    std::vector<Rgba> pixels;
    bool nativeMaps = false;
    RenderPath path = -1;
    bool prepassSupported = false;
};

template <typename Fixture> LitDrawn litDrawWith(const LitCase& c) {
    LitDeviceHost<Fixture> host;
    LitDrawn drawn;
    if (host.open()) {
        LitSceneWorld world(host.graphics());
        drawn.pixels = world.draw(c, drawn.path, drawn.prepassSupported);
        drawn.nativeMaps = world.nativeMapsUsed;
    }
    host.close();
    return drawn;
}

LitDrawn litDrawOn(LitDevice device, const LitCase& c) {
    switch (device) {
    case LitDevice::kDesktop:
        return litDrawWith<OpenGLDeviceFixture>(c);
    case LitDevice::kGles2:
        return litDrawWith<Gles2DeviceFixture>(c);
    case LitDevice::kGles3:
        return litDrawWith<Gles3DeviceFixture>(c);
    }
    return {};
}

// A case draws with its path; a light pre-pass case goes forward exactly on a device that does not offer
// the pre-pass. Returns whether the pre-pass drew.
bool litCheckPath(const LitCase& c, const LitDrawn& drawn, const char* deviceName) {
    const bool prepass = c.path == kRenderPathLightPrepass;
    const RenderPath expected = prepass && !drawn.prepassSupported ? kRenderPathForward : c.path;
    EXPECT_EQ(drawn.path, expected) << deviceName << ": the camera drew with another path";
    return prepass && drawn.path == kRenderPathLightPrepass;
}

// Checks one device's pixels against the expected ones; the count of shaded pixels checked (all, and on
// the ground) says that the checks reached the shading.
void litCheckAgainstReference(const std::vector<Rgba>& pixels, const std::vector<LitExpected>& expected,
                              const LitCase& c, const char* deviceName) {
    int checked = 0;
    int shadedFaces = 0;
    int shadedGround = 0;
    int failures = 0;
    for (size_t i = 0; i < expected.size() && failures < 12; ++i) {
        const LitExpected& want = expected[i];
        if (want.skipped) {
            continue;
        }
        ++checked;
        shadedFaces += want.shaded ? 1 : 0;
        shadedGround += want.shaded && want.ground ? 1 : 0;
        const int have[3] = {pixels[i].r, pixels[i].g, pixels[i].b};
        for (int k = 0; k < 3; ++k) {
            if (std::abs(have[k] - want.value) > kLitTolerance) {
                ++failures;
                ADD_FAILURE() << deviceName << ": pixel " << i % kWidth << ", " << i / kWidth << " ("
                              << (want.ground ? "ground" : "box") << (want.shaded ? ", shaded" : "")
                              << ") channel " << k << ": got " << have[k] << ", want " << want.value;
                break;
            }
        }
    }
    EXPECT_LT(failures, 12) << deviceName << ": too many pixels differ";
    EXPECT_GT(checked, kWidth * kHeight / 2) << deviceName;
    EXPECT_GT(shadedFaces, 20) << deviceName << ": the face turned away from the light was checked";
    if (c.shadowed) {
        EXPECT_GT(shadedGround, 10) << deviceName << ": the shadow on the ground was checked";
    } else {
        EXPECT_EQ(shadedGround, 0) << deviceName;
    }
}

// The pixels of two devices, edges and background included: every channel within the tolerance. Where one
// device filters its comparisons of a native map and the other compares whole texels, the pixels near an
// edge (edges: the shadow's meets the box's where the box stands) are left out: only there may they differ.
void litCheckDevicesAgree(const std::vector<Rgba>& a, const std::vector<Rgba>& b, const char* nameA,
                          const char* nameB, const std::vector<LitExpected>* edges) {
    int differing = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (edges != nullptr && (*edges)[i].edge) {
            continue;
        }
        const int da[3] = {a[i].r, a[i].g, a[i].b};
        const int db[3] = {b[i].r, b[i].g, b[i].b};
        for (int k = 0; k < 3; ++k) {
            if (std::abs(da[k] - db[k]) > kLitTolerance) {
                if (++differing <= 8) {
                    ADD_FAILURE() << nameA << " and " << nameB << " differ at pixel " << i % kWidth << ", "
                                  << i / kWidth << " channel " << k << ": " << da[k] << " and " << db[k];
                }
                break;
            }
        }
    }
    EXPECT_EQ(differing, 0) << nameA << " and " << nameB;
}

// The pixels whose value lies between the sun-lit and the shadowed ground's, well clear of both: only a
// blurred shadow makes them (the lit faces and the ground take one of the two values, and shadows read
// by point sampling are whole).
int litBlendedPixels(const std::vector<Rgba>& pixels) {
    const float sunCosine = litDot({0.0f, 1.0f, 0.0f}, litScale(litLightTravel(), -1.0f));
    const int lit = unorm8(kLitAmbient + kLitLightColour * sunCosine);
    const int shadowed = unorm8(kLitAmbient);
    int blended = 0;
    for (const Rgba& pixel : pixels) {
        blended += pixel.r > shadowed + 2 * kLitTolerance && pixel.r < lit - 2 * kLitTolerance ? 1 : 0;
    }
    return blended;
}

} // namespace

// The lightmap texel a ray from the camera sees on the lightmapped ground: -1 off the ground.
int litLightmapTexelAt(const LitVector& direction) {
    if (direction.y >= 0.0f) {
        return -1;
    }
    const float t = -kLitCameraPosition[1] / direction.y;
    const float x = kLitCameraPosition[0] + direction.x * t;
    const float z = kLitCameraPosition[2] + direction.z * t;
    if (std::fabs(x) > kLitGroundHalf || std::fabs(z) > kLitGroundHalf) {
        return -1;
    }
    const float u = (x / kLitGroundScale / kLitPlaneSize + 0.5f) * kLitLightmapTile[0] + kLitLightmapTile[2];
    const float v = (z / kLitGroundScale / kLitPlaneSize + 0.5f) * kLitLightmapTile[1] + kLitLightmapTile[3];
    const int column = std::clamp(static_cast<int>(std::floor(u * 2.0f)), 0, 1);
    const int row = std::clamp(static_cast<int>(std::floor(v * 2.0f)), 0, 1);
    return row * 2 + column;
}

// The lightmapped ground's pixels: the texel's grey (the white surface lit by its lightmap alone), pixels
// within the edge margin of another texel or of the ground's edge left out.
std::vector<LitExpected> litExpectedLightmapPixels() {
    std::vector<LitExpected> expected(static_cast<size_t>(kWidth * kHeight));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float py = static_cast<float>(y) + 0.5f;
            const int texel = litLightmapTexelAt(litRay(px, py));
            bool edge = false;
            for (float dx : {-kLitEdgeMargin, 0.0f, kLitEdgeMargin}) {
                for (float dy : {-kLitEdgeMargin, 0.0f, kLitEdgeMargin}) {
                    edge = edge || litLightmapTexelAt(litRay(px + dx, py + dy)) != texel;
                }
            }
            LitExpected& out = expected[static_cast<size_t>(y * kWidth + x)];
            out.skipped = edge || texel < 0;
            out.value = texel < 0 ? 0 : kLitLightmapTexels[texel];
            out.ground = true;
        }
    }
    return expected;
}

class LitScenePixelTest : public testing::TestWithParam<LitCase> {};

TEST_P(LitScenePixelTest, EveryDeviceShowsTheAmbientAndTheLambertOfTheLightWithTheBoxsShadow) {
    const LitCase& c = GetParam();
    const std::vector<LitExpected> expected = litExpectedPixels(c);
    std::vector<Rgba> drawn[std::size(kLitDevices)];
    bool native[std::size(kLitDevices)] = {};
    int prepassDraws = 0;
    for (size_t d = 0; d < std::size(kLitDevices); ++d) {
        const LitDrawn result = litDrawOn(kLitDevices[d], c);
        drawn[d] = result.pixels;
        native[d] = result.nativeMaps;
        prepassDraws += litCheckPath(c, result, litDeviceName(kLitDevices[d])) ? 1 : 0;
        ASSERT_EQ(drawn[d].size(), expected.size()) << litDeviceName(kLitDevices[d]);
        // Mesa's desktop OpenGL and OpenGL ES 3 compare depth maps themselves and take the light pre-pass;
        // a case without hardware shadow maps never compares them so.
        const bool comparesMaps = kLitDevices[d] != LitDevice::kGles2;
        if (c.plainDepthMaps || c.packedMaps || !c.shadowed) {
            EXPECT_FALSE(result.nativeMaps) << litDeviceName(kLitDevices[d]);
        } else if (comparesMaps) {
            EXPECT_TRUE(result.nativeMaps) << litDeviceName(kLitDevices[d]);
        }
        EXPECT_EQ(result.prepassSupported, comparesMaps) << litDeviceName(kLitDevices[d]);
        RecordProperty(std::string(litDeviceName(kLitDevices[d])) + " native maps",
                       result.nativeMaps ? 1 : 0);
        litCheckAgainstReference(drawn[d], expected, c, litDeviceName(kLitDevices[d]));
        if (c.softShadows) {
            EXPECT_GT(litBlendedPixels(drawn[d]), 10)
                << litDeviceName(kLitDevices[d]) << ": the shadow is blurred";
        }
    }
    // Native maps are filtered while shadows are gathered on the screen or soft.
    const bool filtered = c.screenSpace || c.softShadows;
    for (size_t d = 1; d < std::size(kLitDevices); ++d) {
        litCheckDevicesAgree(drawn[0], drawn[d], litDeviceName(kLitDevices[0]), litDeviceName(kLitDevices[d]),
                             filtered && native[0] != native[d] ? &expected : nullptr);
    }
    if (c.path == kRenderPathLightPrepass) {
        EXPECT_EQ(prepassDraws, 2) << "desktop OpenGL and OpenGL ES 3 draw with the light pre-pass";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LitScenePixelTest,
    testing::Values(
        LitCase{"ForwardUnshadowed", kRenderPathForward, false, 1, kShadowFitSplitSpheres, kLitNoLocalLight,
                false},
        LitCase{"ForwardOneSplit", kRenderPathForward, true, 1, kShadowFitSplitSpheres, kLitNoLocalLight,
                false},
        // Without screen-space shadows the map is not split, whatever the quality level asks.
        LitCase{"ForwardFourSplitSpheresUnsplit", kRenderPathForward, true, 4, kShadowFitSplitSpheres,
                kLitNoLocalLight, false},
        LitCase{"ForwardTwoSplitSpheres", kRenderPathForward, true, 2, kShadowFitSplitSpheres,
                kLitNoLocalLight, false, kLitShadowRange, kLitSpotAngle, true},
        LitCase{"ForwardFourSplitSpheres", kRenderPathForward, true, 4, kShadowFitSplitSpheres,
                kLitNoLocalLight, false, kLitShadowRange, kLitSpotAngle, true},
        LitCase{"ForwardOneSplitCloseFit", kRenderPathForward, true, 1, kShadowFitClose, kLitNoLocalLight,
                false},
        LitCase{"ForwardFourSplitsCloseFit", kRenderPathForward, true, 4, kShadowFitClose, kLitNoLocalLight,
                false, kLitShadowRange, kLitSpotAngle, true},
        LitCase{"ForwardFourSplitsByCorners", kRenderPathForward, true, 4, kLitFitByCorners, kLitNoLocalLight,
                false, kLitShadowRange, kLitSpotAngle, true},
        LitCase{"ForwardHiddenCasterOneSplit", kRenderPathForward, true, 1, kShadowFitSplitSpheres,
                kLitNoLocalLight, true},
        LitCase{"ForwardHiddenCasterFourSplitSpheres", kRenderPathForward, true, 4, kShadowFitSplitSpheres,
                kLitNoLocalLight, true, kLitShadowRange, kLitSpotAngle, true},
        LitCase{"ForwardFourSplitSpheresPackedDepth", kRenderPathForward, true, 4, kShadowFitSplitSpheres,
                kLitNoLocalLight, false, kLitShadowRange, kLitSpotAngle, true, true},
        LitCase{"ForwardScreenSpaceOneSplit", kRenderPathForward, true, 1, kShadowFitSplitSpheres,
                kLitNoLocalLight, false, kLitShadowRange, kLitSpotAngle, true},
        LitCase{"ForwardScreenSpaceSoftOneSplit", kRenderPathForward, true, 1, kShadowFitSplitSpheres,
                kLitNoLocalLight, false, kLitShadowRange, kLitSpotAngle, true, false, true},
        LitCase{"ForwardShadowFade", kRenderPathForward, true, 1, kShadowFitClose, kLitNoLocalLight, false,
                kLitFadeShadowRange},
        LitCase{"ForwardSpotShadow", kRenderPathForward, true, 1, kShadowFitSplitSpheres, kLightSpot, false},
        LitCase{"ForwardSpotCone", kRenderPathForward, false, 1, kShadowFitSplitSpheres, kLightSpot, false,
                kLitShadowRange, kLitNarrowSpotAngle},
        LitCase{"ForwardPointShadow", kRenderPathForward, true, 1, kShadowFitSplitSpheres, kLightPoint,
                false},
        // Depth maps compared by the shader where the device would compare them itself.
        LitCase{"ForwardOneSplitPlainDepth", kRenderPathForward, true, 1, kShadowFitSplitSpheres,
                kLitNoLocalLight, false, kLitShadowRange, kLitSpotAngle, false, false, false, false, false,
                false, LitCookieKind::kNone, true},
        LitCase{"ForwardSpotShadowPlainDepth", kRenderPathForward, true, 1, kShadowFitSplitSpheres,
                kLightSpot, false, kLitShadowRange, kLitSpotAngle, false, false, false, false, false, false,
                LitCookieKind::kNone, true},
        // Cookies: the spot light's across its cone, the point light's cube with its shadow, the sun's
        // repeated across the light with its shadow (in its map, and gathered on the screen).
        LitCase{"ForwardSpotCookie", kRenderPathForward, false, 1, kShadowFitSplitSpheres, kLightSpot, false,
                kLitShadowRange, kLitSpotAngle, false, false, false, false, false, false,
                LitCookieKind::kSpot},
        LitCase{"ForwardSpotCookieShadow", kRenderPathForward, true, 1, kShadowFitSplitSpheres, kLightSpot,
                false, kLitShadowRange, kLitSpotAngle, false, false, false, false, false, false,
                LitCookieKind::kSpot},
        LitCase{"ForwardPointCookieShadow", kRenderPathForward, true, 1, kShadowFitSplitSpheres, kLightPoint,
                false, kLitShadowRange, kLitSpotAngle, false, false, false, false, false, false,
                LitCookieKind::kPoint},
        LitCase{"ForwardDirectionalCookieShadow", kRenderPathForward, true, 1, kShadowFitSplitSpheres,
                kLitNoLocalLight, false, kLitShadowRange, kLitSpotAngle, false, false, false, false, false,
                false, LitCookieKind::kDirectional},
        LitCase{"ForwardDirectionalCookieScreenSpace", kRenderPathForward, true, 1, kShadowFitSplitSpheres,
                kLitNoLocalLight, false, kLitShadowRange, kLitSpotAngle, true, false, false, false, false,
                false, LitCookieKind::kDirectional},
        LitCase{"PerVertex", kRenderPathPerVertex, false, 1, kShadowFitSplitSpheres, kLitNoLocalLight, false},
        LitCase{"LightPrepass", kRenderPathLightPrepass, false, 1, kShadowFitSplitSpheres, kLitNoLocalLight,
                false},
        // The pre-pass gathers the sun's shadow on the screen for its light pass.
        LitCase{"LightPrepassOneSplit", kRenderPathLightPrepass, true, 1, kShadowFitSplitSpheres,
                kLitNoLocalLight, false},
        LitCase{"LightPrepassFourSplitSpheres", kRenderPathLightPrepass, true, 4, kShadowFitSplitSpheres,
                kLitNoLocalLight, false, kLitShadowRange, kLitSpotAngle, true},
        LitCase{"LightPrepassSpotCone", kRenderPathLightPrepass, false, 1, kShadowFitSplitSpheres, kLightSpot,
                false, kLitShadowRange, kLitNarrowSpotAngle},
        LitCase{"LightPrepassSpotShadow", kRenderPathLightPrepass, true, 1, kShadowFitSplitSpheres,
                kLightSpot, false},
        LitCase{"LightPrepassPointShadow", kRenderPathLightPrepass, true, 1, kShadowFitSplitSpheres,
                kLightPoint, false},
        LitCase{"LightPrepassHighRange", kRenderPathLightPrepass, true, 1, kShadowFitSplitSpheres,
                kLitNoLocalLight, false, kLitShadowRange, kLitSpotAngle, false, false, false, false, false,
                true},
        // The pre-pass's light passes with the lights' cookies and their shadows, and a spot light's map
        // compared in the shader.
        LitCase{"LightPrepassSpotCookieShadow", kRenderPathLightPrepass, true, 1, kShadowFitSplitSpheres,
                kLightSpot, false, kLitShadowRange, kLitSpotAngle, false, false, false, false, false, false,
                LitCookieKind::kSpot},
        LitCase{"LightPrepassPointCookieShadow", kRenderPathLightPrepass, true, 1, kShadowFitSplitSpheres,
                kLightPoint, false, kLitShadowRange, kLitSpotAngle, false, false, false, false, false, false,
                LitCookieKind::kPoint},
        LitCase{"LightPrepassDirectionalCookieShadow", kRenderPathLightPrepass, true, 1,
                kShadowFitSplitSpheres, kLitNoLocalLight, false, kLitShadowRange, kLitSpotAngle, false, false,
                false, false, false, false, LitCookieKind::kDirectional},
        LitCase{"LightPrepassSpotShadowPlainDepth", kRenderPathLightPrepass, true, 1, kShadowFitSplitSpheres,
                kLightSpot, false, kLitShadowRange, kLitSpotAngle, false, false, false, false, false, false,
                LitCookieKind::kNone, true},
        // The box falls back to the forward path, which draws it over the pre-passed ground with its shadow.
        LitCase{"LightPrepassForwardBox", kRenderPathLightPrepass, true, 1, kShadowFitSplitSpheres,
                kLitNoLocalLight, false, kLitShadowRange, kLitSpotAngle, false, false, false, false, true}),
    [](const testing::TestParamInfo<LitCase>& info) { return info.param.name; });

// A lightmapped ground without lights: every path draws each pixel as its lightmap texel (in place of the
// ambient light), on every device.
class LitLightmapPixelTest : public testing::TestWithParam<LitCase> {};

TEST_P(LitLightmapPixelTest, EveryPathDrawsTheGroundWithItsLightmapTexels) {
    const LitCase& c = GetParam();
    const std::vector<LitExpected> expected = litExpectedLightmapPixels();
    for (LitDevice device : kLitDevices) {
        const LitDrawn drawn = litDrawOn(device, c);
        const std::vector<Rgba>& pixels = drawn.pixels;
        litCheckPath(c, drawn, litDeviceName(device));
        ASSERT_EQ(pixels.size(), expected.size()) << litDeviceName(device);
        int checked = 0;
        int failures = 0;
        bool seen[4] = {};
        for (size_t i = 0; i < expected.size() && failures < 12; ++i) {
            if (expected[i].skipped) {
                continue;
            }
            ++checked;
            for (int k = 0; k < 4; ++k) {
                seen[k] = seen[k] || expected[i].value == kLitLightmapTexels[k];
            }
            const int have[3] = {pixels[i].r, pixels[i].g, pixels[i].b};
            for (int channel = 0; channel < 3; ++channel) {
                if (std::abs(have[channel] - expected[i].value) > kLitTolerance) {
                    ++failures;
                    ADD_FAILURE() << litDeviceName(device) << ": pixel " << i % kWidth << ", " << i / kWidth
                                  << " channel " << channel << ": got " << have[channel] << ", want "
                                  << expected[i].value;
                    break;
                }
            }
        }
        EXPECT_GT(checked, kWidth * kHeight / 4) << litDeviceName(device);
        for (int k = 0; k < 4; ++k) {
            EXPECT_TRUE(seen[k]) << litDeviceName(device) << ": texel " << k << " was checked";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, LitLightmapPixelTest,
                         testing::Values(LitCase{"Forward", kRenderPathForward, false, 1,
                                                 kShadowFitSplitSpheres, kLitNoLocalLight, false,
                                                 kLitShadowRange, kLitSpotAngle, false, false, false, true},
                                         LitCase{"PerVertex", kRenderPathPerVertex, false, 1,
                                                 kShadowFitSplitSpheres, kLitNoLocalLight, false,
                                                 kLitShadowRange, kLitSpotAngle, false, false, false, true},
                                         LitCase{"LightPrepass", kRenderPathLightPrepass, false, 1,
                                                 kShadowFitSplitSpheres, kLitNoLocalLight, false,
                                                 kLitShadowRange, kLitSpotAngle, false, false, false, true}),
                         [](const testing::TestParamInfo<LitCase>& info) { return info.param.name; });

} // namespace vireo
