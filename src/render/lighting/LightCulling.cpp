/*
 * Works out which lights matter to a camera, then which of those reach a given renderer.
 * cullLightsForCamera sorts lights as bounding spheres against the culling planes and writes one
 * record per kept light into an ActiveLightList in a fixed order: directional, on-screen spot,
 * on-screen point, off-screen spot, off-screen point. The group counts tell what a record's index
 * means, so records must not be reordered on their own. prepareActiveLightTests runs once the
 * records are final and caches spot matrices, box lanes and a grid over x and z.
 * collectLightsForRenderer uses those caches when their sizes fit the list and otherwise tests
 * record by record, appending ascending indices either way.
 */
#include "render/lighting/LightCulling.h"

#include "core/log/Log.h"
#include "core/objects/StoredReference.h"
#include "gfx/textures/Texture.h"
#include "math/Frustum.h"
#include "render/Camera.h"
#include "render/Renderer.h"
#include "render/lighting/ForwardLighting.h"
#include "render/lighting/Light.h"
#include "render/lighting/RendererScene.h"
#include "render/lighting/ShadowSplits.h"
#include "resources/settings/GraphicsQualityLevels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vireo {

namespace {

// Serves as the start value of minimum and maximum searches and as the extent of a box without
// limits.
constexpr float kLightCullingInfinity = std::numeric_limits<float>::infinity();

Vector3 lightCullingNormalizeSafe(const Vector3& v) {
    const float length = std::sqrt(dotVector3(v, v));
    // The negated comparison also catches a NaN length, which length <= 1e-5f would let through to
    // the division. Callers therefore get either a unit vector or exactly zero.
    if (!(length > 1e-5f)) {
        return {0.0f, 0.0f, 0.0f};
    }
    return v / length;
}

// 0 when the centre is inside every plane, else the smallest distance by which it lies outside one.
float lightCullingOutsideDistance(const Vector3& center, const Plane* planes, int32_t planeCount) {
    // Planes face inwards, so a negative distance means outside. Taking the smallest such distance
    // errs towards keeping a light: a centre 2 outside one plane and 7 outside another gives 2,
    // and a sphere of radius 3 there still counts as visible.
    float x = 0.0f;
    bool outside = false;
    for (int32_t i = 0; i < planeCount; ++i) {
        const float distance = dotVector3(planes[i].normal, center) + planes[i].d;
        if (distance < 0.0f) {
            const float away = -distance;
            if (!outside || away < x) {
                x = away;
            }
            outside = true;
        }
    }
    return x;
}

// Strict comparisons: boxes that only touch do not overlap (centres 5 apart with extents 2 and 3
// give 5 < 5, false), and a NaN on either side fails. The SSE form of lightCullingGroupOverlaps
// repeats this rule, so the two have to change together.
[[gnu::always_inline]] inline bool lightCullingBoxesOverlap(const CenterExtentBox& a,
                                                            const CenterExtentBox& b) {
    return std::fabs(a.center.x - b.center.x) < a.extent.x + b.extent.x &&
           std::fabs(a.center.y - b.center.y) < a.extent.y + b.extent.y &&
           std::fabs(a.center.z - b.center.z) < a.extent.z + b.extent.z;
}

Matrix4x4 lightCullingLocalToWorld(const Light& light) {
    Matrix4x4 out;
    // A worldToLocal without an inverse gives the identity, so later corner computations still
    // read a defined matrix.
    if (!invertAffineMatrix4x4(light.worldToLocal, out)) {
        out.setIdentity();
    }
    return out;
}

// Per-camera values shared by the tests of its lights. The pair (forward, d) measures view depth:
// dot(forward, p) + d is 0 at the camera position and grows ahead of it.
struct LightCullingContext {
    Vector3 forward;
    float d;
    float farClip;
    uint32_t cullingMask;
    bool shadowsPossible;
};

struct LightCullingSphere {
    Vector3 center;
    float radius;
};

// Sets the fields that are filled alike for directional, spot and point lights; bounds, rectangle,
// fade and the shadow and screen flags are left to the caller. The record points at the light
// instead of copying it, so the light has to outlive the record.
void lightCullingFillCommon(const Light& light, ActiveLight& record) {
    record.light = const_cast<Light*>(&light);
    record.bakeMode = light.getEffectiveBakeMode();
    record.cullingMask = light.cullingMask;
    record.hasCookie = resolveStored<Texture>(light.cookie, &light, "cookie") != nullptr ? 1 : 0;
    record.renderMode = light.renderMode;
    record.type = light.type;
}

// Completes the record of a spot or point light. The steps depend on each other: bounds and the
// minimum depth come first, the shadow decision reads both, and the last step may take the light
// off screen again because of that decision.
void lightCullingFillActiveLight(const LightCullingContext& context,
                                 const CameraCullingParameters& cameraData, const LightCullingSphere& sphere,
                                 const Rect& rect, bool onScreen, float fade, const Light& light,
                                 ActiveLight& record) {
    const Matrix4x4 localToWorld = lightCullingLocalToWorld(light);
    // The near and far distances are scaled by their factors only for the two crossing flags; the
    // far test that takes a light off screen uses the plain far clip.
    const float scaledNear = cameraData.nearClip * kNearPlaneFactor;
    const float scaledFar = context.farClip * kFarPlaneFactor;
    // View depth of the sphere's centre, so the sphere covers depths c - r to c + r.
    const float c = dotVector3(context.forward, sphere.center) + context.d;
    const float r = sphere.radius;
    lightCullingFillCommon(light, record);
    record.screenRect = rect;
    record.onScreen = onScreen ? 1 : 0;
    record.offScreen = onScreen ? 0 : 1;
    record.fade = fade;
    float minimumDepth;
    if (light.type == kLightPoint) {
        record.bounds = {sphere.center, {r, r, r}};
        // The sphere's reach is scaled by the margin factor for the crossing flags alone; the
        // minimum depth below uses the unscaled radius.
        const float e = r * kDepthMarginFactor;
        record.crossesNearPlane = scaledNear >= c - e ? 1 : 0;
        record.crossesFarPlane = c + e >= scaledFar ? 1 : 0;
        minimumDepth = c - r;
    } else {
        // A spot light is measured by the five corners of its pyramid, the apex and the four of
        // its base, which fit it closer than the sphere around its position does.
        Vector3 corners[5];
        computePyramidCorners(light.range, light.spotCotangent, localToWorld, corners);
        float lowest = kLightCullingInfinity;
        float highest = -kLightCullingInfinity;
        // Starting from the first corner instead of the origin keeps the box from growing to
        // include a point that is no part of the light.
        MinMaxBox box{corners[0], corners[0]};
        for (const Vector3& p : corners) {
            const float depth = dotVector3(context.forward, p) + context.d;
            lowest = depth < lowest ? depth : lowest;
            highest = depth > highest ? depth : highest;
            box.min = {std::fmin(box.min.x, p.x), std::fmin(box.min.y, p.y), std::fmin(box.min.z, p.z)};
            box.max = {std::fmax(box.max.x, p.x), std::fmax(box.max.y, p.y), std::fmax(box.max.z, p.z)};
        }
        record.crossesNearPlane = scaledNear >= lowest ? 1 : 0;
        record.crossesFarPlane = highest >= scaledFar ? 1 : 0;
        // Both values are lower limits of the light's depth, so the larger one is the tighter.
        // With the nearest corner at 4 and c - r at 1, the light starts at depth 4.
        minimumDepth = lowest > c - r ? lowest : c - r;
        // A spot light that starts behind the far clip loses its screen part, though its sphere
        // passed the planes. Only the flag and the rectangle change: the record stays in the
        // on-screen group it is counted in.
        if (minimumDepth > context.farClip) {
            record.onScreen = 0;
            record.screenRect = {0.0f, 0.0f, 0.0f, 0.0f};
        }
        record.bounds.fromMinMax(box);
    }
    // Shadows need the light to begin nearer than the shadow distance: with a distance of 50, a
    // light whose minimum depth is 60 casts none.
    record.castsShadows = context.shadowsPossible && cameraData.shadowDistance > minimumDepth ? 1 : 0;
    if (record.castsShadows != 0 && cameraData.useShadowSphere != 0) {
        // Two spheres are apart when the distance between their centres exceeds the sum of their
        // radii; comparing squares saves the root. This cheap test runs before the shadow volume
        // test, which reads the bounds set above.
        const Vector3 between = sphere.center - cameraData.shadowSphereCenter;
        const float reach = r + cameraData.shadowSphereRadius;
        if (dotVector3(between, between) > reach * reach) {
            record.castsShadows = 0;
        } else if (!testShadowCullVolume(cameraData, record.bounds)) {
            record.castsShadows = 0;
        }
    }
    // A mixed light that casts no shadows here gets no screen area either. This has to follow
    // every step that can clear castsShadows.
    if (record.bakeMode == kBakeMixed && record.castsShadows == 0) {
        record.onScreen = 0;
        record.screenRect = {0.0f, 0.0f, 0.0f, 0.0f};
    }
}

[[gnu::always_inline]] inline bool lightCullingLightsRenderer(const ActiveLight& record, uint32_t layerMask,
                                                              bool isLightmapped, bool mixedLightingMode) {
    // A lightmapped renderer skips mixed lights unless mixedLightingMode is on; a renderer without
    // a lightmap takes them like other lights. The layer masks then need at least one bit in
    // common.
    if (isLightmapped && record.bakeMode == kBakeMixed && !mixedLightingMode) {
        return false;
    }
    return (record.cullingMask & layerMask) != 0;
}

} // namespace

// ---- the camera record ------------------------------------------------------------------------------------

void computeCameraCullingParameters(Camera& camera, const Vector3& position, Shader* replacementShader,
                                    int32_t replacementTag, bool useReplacementTag, void* sceneCullingData,
                                    CameraCullingParameters& out) {
    // Starting from a fresh record clears what an earlier camera left, which matters for the
    // fields set only under a condition, such as the shadow sphere.
    out = CameraCullingParameters();
    out.camera = &camera;
    out.position = position;
    const Matrix4x4 cameraToWorld = camera.getCameraToWorldMatrix();
    // Elements 8 to 10 are the matrix's third column, the camera's z axis in world space. The
    // camera looks along minus z, hence the sign. A degenerate axis gives a zero forward.
    out.forward = -lightCullingNormalizeSafe({cameraToWorld.m[8], cameraToWorld.m[9], cameraToWorld.m[10]});
    float shadowRange = kDefaultShadowRange;
    if (const GraphicsQualityLevels* levels = getGraphicsQualityLevels()) {
        shadowRange = levels->currentShadowRange();
    }
    // Shadows never reach past the far clip. It is set before the plane and ratio computations
    // below, which read it.
    out.shadowDistance = camera.farClip < shadowRange ? camera.farClip : shadowRange;
    out.nearClip = camera.nearClip;
    out.farClip = camera.farClip;
    const Rect pixels = camera.getScreenPixelRect(true);
    out.screenWidth = pixels.width;
    out.screenHeight = pixels.height;
    out.cameraViewProjection = camera.getWorldToClipMatrix();
    // Culling starts with the same matrix the camera draws with, and clipToWorld is the inverse of
    // that culling matrix, or the identity when there is none.
    out.cullViewProjection = out.cameraViewProjection;
    if (!invertMatrix4x4(out.cullViewProjection, out.clipToWorld)) {
        out.clipToWorld.setIdentity();
    }
    // The offset belonging to the shadow planes is received here and dropped; the one kept in the
    // record comes from the view planes.
    float shadowOffset = 0.0f;
    camera.computeCullingPlanesForDistance(out.shadowPlanes, out.cameraViewProjection, out.shadowDistance,
                                           shadowOffset, false);
    camera.computeCullingPlanesForDistance(out.viewPlanes, out.cameraViewProjection, camera.farClip,
                                           out.farPlaneOffset, false);
    // The shadow distance as a part of the far clip: 150 out of 1000 gives 0.15. A far clip of
    // zero gives 0 instead of a division by zero.
    out.shadowDistanceRatio = camera.farClip != 0.0f ? out.shadowDistance / camera.farClip : 0.0f;
    Vector3 sphereCenter{0.0f, 0.0f, 0.0f};
    float sphereRadius = 0.0f;
    // Without a sphere, useShadowSphere keeps its default and the shadow decision for lights goes
    // by distance alone.
    if (computeShadowCullSphere(camera, sphereCenter, sphereRadius)) {
        out.shadowSphereCenter = sphereCenter;
        out.shadowSphereRadius = sphereRadius;
        out.shadowSphereRadiusSquared = sphereRadius * sphereRadius;
        out.useShadowSphere = 1;
    }
    for (int i = 0; i < 32; ++i) {
        out.layerCullDistances[i] = camera.layerFarDistances[i];
    }
    out.sphericalLayerCulling = camera.sphericalLayerCulling ? 1 : 0;
    out.sceneCullingData = sceneCullingData;
    out.replacementShader = replacementShader;
    out.replacementTag = replacementTag;
    out.useReplacementTag = useReplacementTag ? 1 : 0;
}

// ---- the active lights ------------------------------------------------------------------------------------

void ActiveLightList::clear() {
    // The caches are emptied together with the records. Whether a list is prepared is judged by
    // the caches' sizes, so entries left over here could pass for those of the next records.
    lights.clear();
    boxLanes.clear();
    recordGrid.clear();
    spotLightToClip.clear();
    importance.clear();
    hasMainLight = 0;
    directionalCount = 0;
    onScreenSpotCount = 0;
    onScreenPointCount = 0;
    offScreenSpotCount = 0;
    offScreenPointCount = 0;
}

// Picks the brightest eligible light by luminance times intensity, raised by a bonus for lights
// with shadows, and returns its index or -1.
int32_t findMainLight(Light* const* lights, int32_t count) {
    int32_t best = -1;
    float bestScore = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        const Light& light = *lights[i];
        // Lights marked as not per pixel, area lights and baked-only lights cannot be the main
        // light, however bright they are.
        const bool eligible = light.renderMode != kLightRenderNotPerPixel && light.type != kLightArea &&
                              !(light.isBaked && light.bakeMode == kBakeOnly);
        if (!eligible) {
            continue;
        }
        float score = (kLuminanceGreen * light.color.g + kLuminanceRed * light.color.r +
                       kLuminanceBlue * light.color.b) *
                      light.intensity;
        if (light.hasShadows()) {
            score *= kShadowedLightBonus;
        }
        // The comparison is strict and starts from 0: of equal scores the first light wins, and a
        // black light or one with intensity 0 is never chosen. Lights can thus exist while the
        // result is -1.
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

// Corner indices of the cube's faces at -z, +z, -y, +y, -x and +x. Each row walks around its face,
// so neighbouring entries share an edge, as an outline handed to a polygon clipper needs. The rows
// rely on the corner order of computePointLightCubeCorners.
const int32_t kPointLightCubeFaces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                            {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};

void computePointLightCubeCorners(const Vector3& centre, float range, Vector3 out[8]) {
    for (int32_t k = 0; k < 8; ++k) {
        // Each ring of four goes (-x, -y), (+x, -y), (+x, +y), (-x, +y): the first at -z, the second at +z.
        const bool right = k % 4 == 1 || k % 4 == 2;
        // Corner 6, for example, has k % 4 == 2 and k >= 4, which gives (+x, +y, +z).
        const bool up = k % 4 >= 2;
        const bool far = k >= 4;
        out[k] = {centre.x + (right ? range : -range), centre.y + (up ? range : -range),
                  centre.z + (far ? range : -range)};
    }
}

// Finds the part of the screen a light's volume covers by clipping the volume's faces at the near
// plane and projecting what remains. False means the result has no extent in x or y; out is
// written even then, so its values are of use only after true.
bool computeLightScreenRect(const CameraCullingParameters& cameraData, const Light& light,
                            const Matrix4x4& lightLocalToWorld, Rect& out) {
    const Vector3& f = cameraData.forward;
    const Vector3 nearPoint = cameraData.position + f * cameraData.nearClip;
    Plane nearPlane{f, -dotVector3(f, nearPoint)};
    // The plane is shifted in proportion to the light's range and the plane's own offset, so the
    // bias keeps its relative size for large lights and far from the origin.
    nearPlane.d -= kNearPlaneBias * (light.range + std::fabs(nearPlane.d));

    // Room for the larger case, a cube of 6 faces with 4 corners each. A spot pyramid needs 16
    // vertices in 5 polygons: the base and four triangles.
    Vector3 vertices[24];
    uint8_t counts[6];
    uint8_t polygonCount = 0;
    if (light.type == kLightSpot) {
        Vector3 corners[5];
        computePyramidCorners(light.range, light.spotCotangent, lightLocalToWorld, corners);
        int v = 0;
        for (int i = 1; i <= 4; ++i) {
            // Corners 1 to 4 form the base ring; corner 0 is the apex shared by the four sides.
            vertices[v++] = corners[i];
        }
        counts[polygonCount++] = 4;
        for (int i = 1; i <= 4; ++i) {
            vertices[v++] = corners[0];
            vertices[v++] = corners[i];
            // The last side closes the ring by going from corner 4 back to corner 1.
            vertices[v++] = corners[i == 4 ? 1 : i + 1];
            counts[polygonCount++] = 3;
        }
    } else {
        Vector3 corner[8];
        computePointLightCubeCorners(light.worldPosition, light.range, corner);
        int v = 0;
        for (const auto& face : kPointLightCubeFaces) {
            for (int k : face) {
                vertices[v++] = corner[k];
            }
            counts[polygonCount++] = 4;
        }
    }
    // Three minima followed by three maxima, started inside out so that the first projected point
    // sets both. If no point is projected they stay inverted, and the comparison at the end
    // returns false.
    float bounds[6] = {kLightCullingInfinity,  kLightCullingInfinity,  kLightCullingInfinity,
                       -kLightCullingInfinity, -kLightCullingInfinity, -kLightCullingInfinity};
    projectedBoundsOfClippedPolygons(vertices, counts, polygonCount, nearPlane,
                                     cameraData.cameraViewProjection, bounds);
    // Clip coordinates run from -1 to 1 and the rectangle from 0 to 1. An x range of -0.5 to 0.5
    // becomes x = 0.25 with width 0.5.
    out.x = (bounds[0] + 1.0f) * 0.5f;
    out.y = (bounds[1] + 1.0f) * 0.5f;
    out.width = (bounds[3] - bounds[0]) * 0.5f;
    out.height = (bounds[4] - bounds[1]) * 0.5f;
    // An extent along one axis is enough for true, so a light seen edge-on still counts as in
    // front of the near plane. The caller applies the minimum size to both axes.
    return bounds[3] > bounds[0] || bounds[4] > bounds[1];
}

namespace {

// The lists one camera's light culling works through, in the calling thread's temporary memory, each
// reserved at the full light count.
struct LightCullingLists {
    // Parentheses: a label in braces would be taken as the one element of an index list.
    explicit LightCullingLists(size_t lightCount)
        : spheres(kMemLabelTemp), candidates(kMemLabelTemp), directional(kMemLabelTemp),
          visible(kMemLabelTemp), nearby(kMemLabelTemp), fades(kMemLabelTemp) {
        // A light enters either directional or the pair of spheres and candidates, and a candidate
        // index is in visible, in nearby or in neither, so none of the lists outgrows this.
        spheres.reserve(lightCount);
        candidates.reserve(lightCount);
        directional.reserve(lightCount);
        visible.reserve(lightCount);
        nearby.reserve(lightCount);
        fades.reserve(lightCount);
    }

    // spheres and candidates run in parallel: entry j of both is the same light, and visible and
    // nearby store such j. Both have to be filled together and never reordered alone.
    DynamicArray<LightCullingSphere> spheres; // of the spot and point candidates
    DynamicArray<Light*> candidates;          // spot and point lights, as spheres
    DynamicArray<Light*> directional;
    DynamicArray<int32_t> visible; // candidate indices inside the planes
    DynamicArray<int32_t> nearby;  // candidate indices just outside them
    DynamicArray<float> fades;     // one per nearby entry
};

// Reads the layer mask through cameraData.camera, so the camera must not be null;
// cullLightsForCamera checks that first.
LightCullingContext lightCullingContextFor(const CameraCullingParameters& cameraData) {
    LightCullingContext context;
    context.forward = cameraData.forward;
    context.d = -dotVector3(cameraData.forward, cameraData.position);
    context.farClip = cameraData.farClip;
    context.cullingMask = cameraData.camera->visibleLayers;
    // With the near clip at or beyond the shadow distance nothing in view can be shadowed, and
    // spot and point lights skip shadows altogether.
    context.shadowsPossible = cameraData.nearClip < cameraData.shadowDistance;
    return context;
}

// The lights that can affect the camera: spot and point lights as bounding spheres, directional lights
// apart. Area lights, baked-only lights, lights of other layers and lights too dim to see are left out.
void gatherCameraLights(LightList& list, const LightCullingContext& context, LightCullingLists& lists) {
    // The list is circular and the list object is its own end marker, so an empty list ends the
    // loop at once.
    for (LightListNode* node = list.listNext; node != &list; node = node->listNext) {
        Light* light = LightList::lightOf(node);
        // The plain member tests stand before the call to isUsableForRendering, which runs only
        // for lights that passed the others.
        if (light->type == kLightArea || (light->isBaked && light->bakeMode == kBakeOnly) ||
            (light->cullingMask & context.cullingMask) == 0 || light->intensity < kMinLightIntensity ||
            !light->isUsableForRendering()) {
            continue;
        }
        if (light->type == kLightSpot || light->type == kLightPoint) {
            // The sphere is centred on the light's position for both types. A spot light's range
            // is enlarged by spotInverseCosine, because the pyramid's base corners lie farther
            // from the apex than its range along the axis.
            const float radius =
                light->type == kLightPoint ? light->range : light->range * light->spotInverseCosine;
            lists.spheres.pushBack({light->worldPosition, radius});
            lists.candidates.pushBack(light);
        } else if (light->type == kLightDirectional) {
            lists.directional.pushBack(light);
        } else {
            VIREO_REPORT("A light of an unknown type is left out of the camera's lighting", kDiagnosticError,
                         light->getInstanceId());
        }
    }
}

// Each sphere against the planes: visible, near (within its radius of them, with a fade) or dropped.
void sortSpheresAgainstPlanes(const Plane* planes, int32_t planeCount, LightCullingLists& lists) {
    for (size_t j = 0; j < lists.spheres.size(); ++j) {
        const float radius = lists.spheres[j].radius;
        const float x = lightCullingOutsideDistance(lists.spheres[j].center, planes, planeCount);
        // A sphere reaching over the planes is visible. A radius of zero fails both this test and
        // the next, so such a light is dropped.
        if (radius > x) {
            lists.visible.pushBack(static_cast<int32_t>(j));
        } else if (x < 2.0f * radius) {
            lists.nearby.pushBack(static_cast<int32_t>(j));
            // The fade falls from 1 where the sphere touches the planes to 0 one radius farther
            // out. With radius 4 and distance 6, it is 1 - (6 - 4) / 4 = 0.5. fades gets its entry
            // together with nearby so that both keep the same index.
            lists.fades.pushBack(1.0f - (x - radius) / radius);
        }
    }
}

// The visible spheres that cannot reach anything the camera's visibility query saw are dropped (order kept);
// without a query of this camera nothing changes.
void refineVisibleLightsWithOcclusion(LightCullingLists& lists) {
    RendererScene* scene = getRendererScene();
    if (scene == nullptr || !scene->hasCameraQuery() || lists.visible.empty()) {
        return;
    }
    DynamicArray<float> spheres(kMemLabelTemp);
    // All spheres are packed as x, y, z, radius, not only the visible ones, because visible holds
    // indices into the full list. The near list is not filtered.
    spheres.resize(lists.spheres.size() * 4);
    for (size_t j = 0; j < lists.spheres.size(); ++j) {
        spheres[j * 4] = lists.spheres[j].center.x;
        spheres[j * 4 + 1] = lists.spheres[j].center.y;
        spheres[j * 4 + 2] = lists.spheres[j].center.z;
        spheres[j * 4 + 3] = lists.spheres[j].radius;
    }
    scene->filterSpheresWithOcclusion(spheres.data(), static_cast<int32_t>(lists.spheres.size()),
                                      lists.visible);
}

// Directional lights light the whole screen; the main one comes first.
void appendDirectionalLights(const LightCullingLists& lists, ActiveLightList& activeLights) {
    // The index refers to the directional list; -1 means that no light qualified, and all of them
    // are then appended in the order they were gathered.
    const int32_t mainLight =
        findMainLight(lists.directional.data(), static_cast<int32_t>(lists.directional.size()));
    auto appendDirectional = [&](Light* light) {
        ActiveLight record;
        lightCullingFillCommon(*light, record);
        record.castsShadows = 1;
        record.onScreen = 1;
        // The infinite extents make the box overlap any finite box, so a directional light is
        // never rejected by position.
        record.bounds = {{0.0f, 0.0f, 0.0f},
                         {kLightCullingInfinity, kLightCullingInfinity, kLightCullingInfinity}};
        record.screenRect = {0.0f, 0.0f, 1.0f, 1.0f};
        record.offScreen = 0;
        record.fade = 1.0f;
        activeLights.lights.pushBack(record);
    };
    // A set flag promises that record 0 is the main light.
    activeLights.hasMainLight = mainLight >= 0 ? 1 : 0;
    if (mainLight >= 0) {
        appendDirectional(lists.directional[static_cast<size_t>(mainLight)]);
    }
    for (size_t i = 0; i < lists.directional.size(); ++i) {
        if (static_cast<int32_t>(i) != mainLight) {
            appendDirectional(lists.directional[i]);
        }
    }
    // The size of the whole list is the directional count only because this runs first on a
    // cleared list; appending anything before it would shift every later group.
    activeLights.directionalCount = static_cast<int32_t>(activeLights.lights.size());
}

// Visible spot lights, then visible point lights, with their screen rectangles; a light with no part in
// front of the near plane moves to the near list with fade 1, and one whose rectangle is too small to see
// is dropped.
void appendOnScreenLights(const LightCullingContext& context, const CameraCullingParameters& cameraData,
                          LightCullingLists& lists, ActiveLightList& activeLights) {
    // Two passes over the same list put the spot records before the point records, the order that
    // the group counts describe.
    for (int32_t pass = 0; pass < 2; ++pass) {
        const int32_t wanted = pass == 0 ? kLightSpot : kLightPoint;
        int32_t counted = 0;
        for (int32_t j : lists.visible) {
            Light* light = lists.candidates[static_cast<size_t>(j)];
            if (light->type != wanted) {
                continue;
            }
            Rect rect;
            if (computeLightScreenRect(cameraData, *light, lightCullingLocalToWorld(*light), rect)) {
                // Both sides have to exceed the minimum size. A light that fails here gets no
                // record at all and does not move to the near list.
                if (rect.width > kMinScreenRectSize && rect.height > kMinScreenRectSize) {
                    ActiveLight record;
                    lightCullingFillActiveLight(context, cameraData, lists.spheres[static_cast<size_t>(j)],
                                                rect, true, 1.0f, *light, record);
                    activeLights.lights.pushBack(record);
                    // Counts records by their place in the list. The fill step may have cleared
                    // onScreen for a record, which still belongs to this group.
                    ++counted;
                }
            } else {
                // The index joins the near list here, so appendOffScreenLights has to run after
                // this function to give the light its record.
                lists.nearby.pushBack(j);
                lists.fades.pushBack(1.0f);
            }
        }
        (pass == 0 ? activeLights.onScreenSpotCount : activeLights.onScreenPointCount) = counted;
    }
}

// The near list, spot lights first, each with its fade and no screen rectangle.
void appendOffScreenLights(const LightCullingContext& context, const CameraCullingParameters& cameraData,
                           const LightCullingLists& lists, ActiveLightList& activeLights) {
    for (int32_t pass = 0; pass < 2; ++pass) {
        const int32_t wanted = pass == 0 ? kLightSpot : kLightPoint;
        int32_t counted = 0;
        for (size_t k = 0; k < lists.nearby.size(); ++k) {
            const int32_t j = lists.nearby[k];
            Light* light = lists.candidates[static_cast<size_t>(j)];
            if (light->type != wanted) {
                continue;
            }
            // The record is made with onScreen false and an empty rectangle, but its bounds and
            // shadow decision are worked out just like those of an on-screen light.
            ActiveLight record;
            lightCullingFillActiveLight(context, cameraData, lists.spheres[static_cast<size_t>(j)],
                                        {0.0f, 0.0f, 0.0f, 0.0f}, false, lists.fades[k], *light, record);
            activeLights.lights.pushBack(record);
            ++counted;
        }
        (pass == 0 ? activeLights.offScreenSpotCount : activeLights.offScreenPointCount) = counted;
    }
}

} // namespace

// Runs the whole culling of one camera. The append steps must keep this order, since the group
// counts turn it into index ranges. The planes are passed separately from cameraData, so a caller
// may cull against others than the camera's own.
void cullLightsForCamera(const Plane* planes, int32_t planeCount, const CameraCullingParameters& cameraData,
                         ActiveLightList& activeLights, bool refineWithOcclusion) {
    activeLights.clear();
    LightList* list = getLightList();
    // Without a light list or a camera the result is an empty, cleared list, not the one from the
    // last call.
    if (list == nullptr || cameraData.camera == nullptr) {
        return;
    }
    LightCullingLists lists(static_cast<size_t>(list->count()));
    const LightCullingContext context = lightCullingContextFor(cameraData);
    gatherCameraLights(*list, context, lists);
    sortSpheresAgainstPlanes(planes, planeCount, lists);
    // This has to come after the plane test that fills visible and before the records are made
    // from it.
    if (refineWithOcclusion) {
        refineVisibleLightsWithOcclusion(lists);
    }
    // An upper limit for the records: a light that moves from the visible to the near list is
    // counted once, and some are dropped.
    activeLights.lights.reserve(lists.directional.size() + lists.visible.size() + lists.nearby.size());
    appendDirectionalLights(lists, activeLights);
    appendOnScreenLights(context, cameraData, lists, activeLights);
    appendOffScreenLights(context, cameraData, lists, activeLights);
    // Comes last because it reads the final records and all group counts; records appended after
    // it would be missing from the caches.
    prepareActiveLightTests(activeLights);
}

// ---- per renderer -----------------------------------------------------------------------------------------

namespace {

#if defined(__SSE2__)
// Plane lanes of the frustum of a light-to-local-clip matrix, as extractFrustumPlanes gives its planes:
// each plane row 3 plus or minus one row (the rows picked by the shuffle of each column, the minus signs
// by the sign bits), normalised by its normal's length.
template <int Row0, int Row1, int Row2, int Row3>
BoundsPlaneLanes spotPlaneLanes(const __m128* columns, __m128 signs) {
    // Takes one matrix column and returns one plane component in four lanes, one lane per plane:
    // row 3 of the column plus the chosen row, whose sign is flipped where the sign bit is set.
    auto component = [signs](__m128 column) {
        const __m128 row3 = _mm_shuffle_ps(column, column, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128 row = _mm_shuffle_ps(column, column, _MM_SHUFFLE(Row3, Row2, Row1, Row0));
        return _mm_add_ps(row3, _mm_xor_ps(row, signs));
    };
    const __m128 x = component(columns[0]);
    const __m128 y = component(columns[1]);
    const __m128 z = component(columns[2]);
    const __m128 d = component(columns[3]);
    const __m128 length =
        _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
    // All four components are scaled by the same inverse length, so the planes keep their place
    // while their distances become true lengths in the space of the box.
    const __m128 inverse = _mm_div_ps(_mm_set1_ps(1.0f), length);
    // The absolute normals are stored along with the planes because a box's reach towards a plane
    // is the sum of its extents times them.
    const __m128 absMask = boundsAbsMask();
    const __m128 nx = _mm_mul_ps(x, inverse);
    const __m128 ny = _mm_mul_ps(y, inverse);
    const __m128 nz = _mm_mul_ps(z, inverse);
    return {nx,
            ny,
            nz,
            _mm_mul_ps(d, inverse),
            _mm_and_ps(nx, absMask),
            _mm_and_ps(ny, absMask),
            _mm_and_ps(nz, absMask)};
}
#endif

// The spot light's frustum, brought into the renderer's local space, against its local bounds.
bool spotReachesLocalBounds(const Matrix4x4& lightToClip, const CenterExtentBox& localBounds,
                            const Matrix4x4& localToWorld) {
#if defined(__SSE2__)
    // What the plain form below computes, four lanes at a time in the same sums: the product column by
    // column as multiplyMatrix4x4 sums it, its planes as extractFrustumPlanes makes them, and the box
    // against them as boxInsidePlanesFast tests it (planes 0 to 3, then 4 and 5 with 5 repeated).
    const __m128 a0 = _mm_loadu_ps(lightToClip.m);
    // The matrices are column by column in memory, so each load of four floats is a column, and a
    // product column is the sum of these columns weighted by one column of localToWorld.
    const __m128 a1 = _mm_loadu_ps(lightToClip.m + 4);
    const __m128 a2 = _mm_loadu_ps(lightToClip.m + 8);
    const __m128 a3 = _mm_loadu_ps(lightToClip.m + 12);
    __m128 columns[4];
    // Multiplying by localToWorld on the right gives a matrix from the renderer's local space to
    // the light's clip space. Its planes can then be tested against the tight local box, where a
    // rotated renderer's world box would be larger.
    for (int c = 0; c < 4; ++c) {
        const float* b = localToWorld.m + 4 * c;
        columns[c] = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, _mm_set1_ps(b[0])), _mm_mul_ps(a1, _mm_set1_ps(b[1]))),
                       _mm_mul_ps(a2, _mm_set1_ps(b[2]))),
            _mm_mul_ps(a3, _mm_set1_ps(b[3])));
    }
    // Minus zero has only the sign bit set, so an exclusive or with it negates a lane and with
    // plus zero leaves it alone.
    const __m128 minus = _mm_set1_ps(-0.0f);
    const __m128 sides = _mm_unpacklo_ps(_mm_setzero_ps(), minus); // + - + -
    const __m128 ends = _mm_move_ss(minus, _mm_setzero_ps());      // + - - -
    const BoundsBoxLanes box = boundsLoadBoxLanes(localBounds);
    // The first call makes the planes row 3 + row 0, - row 0, + row 1 and - row 1; the second
    // makes + row 2 once and - row 2 three times, which repeats a plane without changing the
    // answer.
    const __m128 rejected = _mm_or_ps(boundsRejectLanes(box, spotPlaneLanes<0, 0, 1, 1>(columns, sides)),
                                      boundsRejectLanes(box, spotPlaneLanes<2, 2, 2, 2>(columns, ends)));
    // One rejecting plane is enough to rule the light out; the box counts as reached when no lane
    // rejects it.
    return _mm_movemask_ps(rejected) == 0;
#else
    Matrix4x4 v;
    multiplyMatrix4x4(lightToClip, localToWorld, v);
    Plane planes[6];
    extractFrustumPlanes(v, planes);
    return boxInsidePlanesFast(localBounds, planes, 6);
#endif
}

// The light's position in the renderer's local space and the local box's distance from it.
[[gnu::always_inline]] inline bool pointReachesLocalBounds(const Light& light,
                                                           const CenterExtentBox& localBounds,
                                                           const Matrix4x4& localToWorld,
                                                           float inverseScale) {
    // The transposed matrix undoes the rotation but multiplies by the scale once more, so the
    // square of the inverse scale corrects both. With scale 2, a world offset of 4 becomes 8, and
    // 8 * 0.25 = 2 is the local offset. This holds only for a uniform scale.
    const Vector3 local =
        inverseRigidTransformPoint(localToWorld, light.worldPosition) * (inverseScale * inverseScale);
    // The range is a world length and shrinks by the inverse scale once, to be compared in local
    // units.
    const float radius = light.range * inverseScale;
    float squared = 0.0f;
    const float p[3] = {local.x, local.y, local.z};
    const float c[3] = {localBounds.center.x, localBounds.center.y, localBounds.center.z};
    const float e[3] = {localBounds.extent.x, localBounds.extent.y, localBounds.extent.z};
    for (int k = 0; k < 3; ++k) {
        // Per axis, the gap between the point and the box, with nothing added when the point lies
        // within the box's range. For a box from -2 to 2 and a point at 5 it is 3, adding 9.
        const float below = (c[k] - e[k]) - p[k];
        const float above = p[k] - (c[k] + e[k]);
        if (below > 0.0f) {
            squared += below * below;
        } else if (above > 0.0f) {
            squared += above * above;
        }
    }
    // The squared distance is compared with the squared radius, which saves a root. The test is
    // strict, so a light with range 0 reaches nothing, even from inside the box.
    return squared < radius * radius;
}

} // namespace

// Builds the matrix from world space to the spot light's clip space. Read from the right, it goes
// into the light's space, turns z around and then projects.
void computeSpotLightToClip(const Light& light, Matrix4x4& out) {
    float nearPlane = light.range * kSpotNearFactor;
    // The near plane follows the range, but a tiny, zero or NaN result is replaced by the
    // fallback, since a perspective projection needs a near plane above zero.
    if (!(nearPlane > kSpotNearMinimum)) {
        nearPlane = kSpotNearFallback;
    }
    Matrix4x4 projection;
    projection.setPerspectiveCotangent(light.spotCotangent, nearPlane, light.range);
    Matrix4x4 flip;
    flip.setScale({1.0f, 1.0f, -1.0f});
    Matrix4x4 flipped;
    multiplyMatrix4x4(projection, flip, flipped);
    multiplyMatrix4x4(flipped, light.worldToLocal, out);
}

// Takes off the translation and multiplies by the transposed upper 3x3 part. That is the true
// inverse only for a rotation with a translation; for a scaled matrix the caller has to divide by
// the squared scale, as pointReachesLocalBounds does.
Vector3 inverseRigidTransformPoint(const Matrix4x4& matrix, const Vector3& point) {
    const Vector3 d = point - Vector3{matrix.m[12], matrix.m[13], matrix.m[14]};
    return {dotVector3({matrix.m[0], matrix.m[1], matrix.m[2]}, d),
            dotVector3({matrix.m[4], matrix.m[5], matrix.m[6]}, d),
            dotVector3({matrix.m[8], matrix.m[9], matrix.m[10]}, d)};
}

namespace {

// Where the categories of the records end: directional, on-screen spot, on-screen point, off-screen spot.
struct LightCullingRecordEnds {
    // Each end is one past its group's last index. Records from offScreenSpot up to the list's end
    // are the off-screen point lights, so that group needs no end of its own.
    int32_t directional;
    int32_t onScreenSpot;
    int32_t onScreenPoint;
    int32_t offScreenSpot;
};

// Running sums of the group counts. With 1 directional light, 2 on-screen spots, 3 on-screen
// points and 1 off-screen spot, the ends are 1, 3, 6 and 7.
LightCullingRecordEnds lightCullingRecordEndsOf(const ActiveLightList& activeLights) {
    LightCullingRecordEnds ends;
    ends.directional = activeLights.directionalCount;
    ends.onScreenSpot = ends.directional + activeLights.onScreenSpotCount;
    ends.onScreenPoint = ends.onScreenSpot + activeLights.onScreenPointCount;
    ends.offScreenSpot = ends.onScreenPoint + activeLights.offScreenSpotCount;
    return ends;
}

// Expects an index past the directional records, since a directional index would also give true.
// With ends 1, 3, 6 and 7, records 1, 2 and 6 are spots, while 3 to 5 and those from 7 on are
// points.
bool lightCullingIsSpotRecord(int32_t index, const LightCullingRecordEnds& ends) {
    return index < ends.onScreenSpot || (index >= ends.onScreenPoint && index < ends.offScreenSpot);
}

// The light's shape against the renderer's local bounds, once the box and the masks let it through. A spot
// record's light-to-clip matrix is computed here unless the caller has it.
[[gnu::always_inline]] inline bool lightCullingShapeReaches(const ActiveLight& record, bool spot,
                                                            const Matrix4x4* spotLightToClip,
                                                            const CenterExtentBox& localBounds,
                                                            const Matrix4x4& localToWorld, float inverseScale,
                                                            uint8_t rendererKind) {
    if (spot) {
        if (spotLightToClip != nullptr) {
            return spotReachesLocalBounds(*spotLightToClip, localBounds, localToWorld);
        }
        // The slow way, one matrix per test; callers that test a light against many renderers pass
        // a prepared matrix instead.
        Matrix4x4 lightToClip;
        computeSpotLightToClip(*record.light, lightToClip);
        return spotReachesLocalBounds(lightToClip, localBounds, localToWorld);
    }
    // A sprite accepts a point light on the box overlap alone, without the distance test. Spot
    // lights get the frustum test for every kind of renderer.
    return rendererKind == kRendererKindSprite ||
           pointReachesLocalBounds(*record.light, localBounds, localToWorld, inverseScale);
}

// A spot or point record against the renderer: the box overlap and the masks reject, inline, before any
// matrix work.
inline bool lightCullingRecordReaches(const ActiveLight& record, int32_t index,
                                      const LightCullingRecordEnds& ends, const Matrix4x4* spotLightToClip,
                                      const CenterExtentBox& worldBounds, const CenterExtentBox& localBounds,
                                      const Matrix4x4& localToWorld, float inverseScale, uint8_t rendererKind,
                                      uint32_t layerMask, bool isLightmapped, bool mixedLightingMode) {
    if (!lightCullingBoxesOverlap(record.bounds, worldBounds) ||
        !lightCullingLightsRenderer(record, layerMask, isLightmapped, mixedLightingMode)) {
        return false;
    }
    return lightCullingShapeReaches(record, lightCullingIsSpotRecord(index, ends), spotLightToClip,
                                    localBounds, localToWorld, inverseScale, rendererKind);
}

} // namespace

// The form for single tests, with nothing prepared beyond the records. index must be valid for the
// list, as it is not checked.
bool activeLightReachesRenderer(const ActiveLightList& activeLights, int32_t index,
                                const CenterExtentBox& worldBounds, const CenterExtentBox& localBounds,
                                const Matrix4x4& localToWorld, float inverseScale, uint8_t rendererKind,
                                uint32_t layerMask, bool isLightmapped, bool mixedLightingMode) {
    const ActiveLight& record = activeLights.lights[static_cast<size_t>(index)];
    // Directional lights have no position to test, so only the lightmap rule and the layer masks
    // decide.
    if (index < activeLights.directionalCount) {
        return lightCullingLightsRenderer(record, layerMask, isLightmapped, mixedLightingMode);
    }
    return lightCullingRecordReaches(record, index, lightCullingRecordEndsOf(activeLights), nullptr,
                                     worldBounds, localBounds, localToWorld, inverseScale, rendererKind,
                                     layerMask, isLightmapped, mixedLightingMode);
}

// Prepares one record for many tests by the overload that takes an ActiveLightReach. For other
// than spot records the matrix is not written, so isSpot has to be checked before it is read.
void prepareActiveLightReach(const ActiveLightList& activeLights, int32_t index, ActiveLightReach& out) {
    out.isSpot = index >= activeLights.directionalCount &&
                 lightCullingIsSpotRecord(index, lightCullingRecordEndsOf(activeLights));
    if (out.isSpot) {
        computeSpotLightToClip(*activeLights.lights[static_cast<size_t>(index)].light, out.spotLightToClip);
    }
}

// Gives the same answer as the overload without a reach, but takes the spot matrix from it. The
// reach must come from the same list and index.
bool activeLightReachesRenderer(const ActiveLightList& activeLights, int32_t index,
                                const ActiveLightReach& reach, const CenterExtentBox& worldBounds,
                                const CenterExtentBox& localBounds, const Matrix4x4& localToWorld,
                                float inverseScale, uint8_t rendererKind, uint32_t layerMask,
                                bool isLightmapped, bool mixedLightingMode) {
    const ActiveLight& record = activeLights.lights[static_cast<size_t>(index)];
    if (index < activeLights.directionalCount) {
        return lightCullingLightsRenderer(record, layerMask, isLightmapped, mixedLightingMode);
    }
    return lightCullingRecordReaches(record, index, lightCullingRecordEndsOf(activeLights),
                                     reach.isSpot ? &reach.spotLightToClip : nullptr, worldBounds,
                                     localBounds, localToWorld, inverseScale, rendererKind, layerMask,
                                     isLightmapped, mixedLightingMode);
}

// Tests the positions begin up to but not including end and adds the record indices that reach the
// renderer to out, which is not cleared first.
void appendActiveLightsReachingRenderer(const ActiveLightList& activeLights, const ActiveLightReach* reaches,
                                        const int32_t* records, int32_t begin, int32_t end,
                                        const CenterExtentBox& worldBounds,
                                        const CenterExtentBox& localBounds, const Matrix4x4& localToWorld,
                                        float inverseScale, uint8_t rendererKind, uint32_t layerMask,
                                        bool isLightmapped, bool mixedLightingMode,
                                        DynamicArray<int32_t>& out) {
    const ActiveLight* lights = activeLights.lights.data();
    const int32_t first = activeLights.directionalCount;
    const LightCullingRecordEnds ends = lightCullingRecordEndsOf(activeLights);
    for (int32_t k = begin; k < end; ++k) {
        // With a records table, k is a position in that table; without one, k is the record index
        // itself.
        const int32_t index = records != nullptr ? records[k] : k;
        const ActiveLight& record = lights[index];
        if (!lightCullingBoxesOverlap(record.bounds, worldBounds) ||
            !lightCullingLightsRenderer(record, layerMask, isLightmapped, mixedLightingMode)) {
            continue;
        }
        // reaches has its first entry at the first spot or point record. With 2 directional
        // lights, record 5 uses reaches[3], so a directional index must not occur here.
        const ActiveLightReach& reach = reaches[index - first];
        if (lightCullingShapeReaches(record, lightCullingIsSpotRecord(index, ends),
                                     reach.isSpot ? &reach.spotLightToClip : nullptr, localBounds,
                                     localToWorld, inverseScale, rendererKind)) {
            out.pushBack(index);
        }
    }
}

namespace {

// About this many cells per spot and point record, and at most this many along a side.
constexpr int32_t kLightRecordGridCellsPerRecord = 32;
// Bounds the grid at 64 by 64, or 4096 cells, however many lights there are.
constexpr int32_t kLightRecordGridMaxCellsPerSide = 64;
// A box is placed by the cells only while its size (centre and extent summed) is at most this many cells:
// then the rounding of the overlap test and of the boxes' sides stays under a hundredth of a cell, far
// within the widening of each placed record's box by this part of a cell on every side.
constexpr float kLightRecordGridPlacedCells = 1.0e4f;
// The margin goes on the records' boxes only, when the grid is built; the renderer's box is looked
// up without one.
constexpr float kLightRecordGridWidening = 0.125f;

// Infinity minus infinity and NaN minus NaN are both NaN, which equals nothing, so only finite
// values pass. This relies on IEEE arithmetic and would break under compiler options that assume
// finite values.
bool lightRecordGridIsFinite(float v) {
    return v - v == 0.0f;
}

// The cell of a coordinate along one side: monotonic in the coordinate, so that a point inside two
// intervals lies in a cell of both intervals' cell ranges.
[[gnu::always_inline]] inline int32_t lightRecordGridCell(float v, float minimum, float inverse,
                                                          int32_t count) {
    // With minimum 10, inverse 0.5 and 8 cells, 15 gives 2.5 and cell 2, -3 goes to cell 0, and
    // 100 to cell 7. Everything beyond an edge shares the edge cell, so boxes that overlap outside
    // the grid still meet there.
    const float f = (v - minimum) * inverse;
    // Clamped without branches (a NaN goes to 0, as does every value not above 0): where a renderer's
    // box falls is no pattern a branch could learn.
    const float last = static_cast<float>(count - 1);
#if defined(__SSE2__)
    // max_ss(a, b) is a > b ? a : b and min_ss(a, b) is a < b ? a : b, NaN included.
    const __m128 above = _mm_max_ss(_mm_set_ss(f), _mm_setzero_ps());
    // The clamp comes before the conversion, since a float outside the int range has no usable
    // integer value.
    return _mm_cvttss_si32(_mm_min_ss(above, _mm_set_ss(last)));
#else
    const float above = f > 0.0f ? f : 0.0f;
    return static_cast<int32_t>(above < last ? above : last);
#endif
}

// The box's sides along x and z, when the grid may place the box by them.
[[gnu::always_inline]] inline bool lightRecordGridPlaced(const ActiveLightRecordGrid& grid, float centerX,
                                                         float extentX, float centerZ, float extentZ) {
    // The sum of the absolute values is at least as large as either side of the box in absolute
    // value, so one comparison per axis covers both sides. It is measured from the world's origin,
    // not from the grid's corner.
    const float sizeX = std::fabs(centerX) + std::fabs(extentX);
    const float sizeZ = std::fabs(centerZ) + std::fabs(extentZ);
    // The comparisons fail for a NaN.
    return sizeX <= grid.largestPlaced && sizeZ <= grid.largestPlaced;
}

// The cells of the box, widened by the margins, along both sides, clamped to the grid.
[[gnu::always_inline]] inline void lightRecordGridCells(const ActiveLightRecordGrid& grid, float centerX,
                                                        float extentX, float centerZ, float extentZ,
                                                        float marginX, float marginZ, int32_t& x0,
                                                        int32_t& x1, int32_t& z0, int32_t& z1) {
    // The cell function never decreases, so x0 <= x1 and z0 <= z1 hold for boxes with extents that
    // are not negative.
    x0 = lightRecordGridCell(centerX - extentX - marginX, grid.minX, grid.inverseCellX, grid.cellsX);
    x1 = lightRecordGridCell(centerX + extentX + marginX, grid.minX, grid.inverseCellX, grid.cellsX);
    z0 = lightRecordGridCell(centerZ - extentZ - marginZ, grid.minZ, grid.inverseCellZ, grid.cellsZ);
    z1 = lightRecordGridCell(centerZ + extentZ + marginZ, grid.minZ, grid.inverseCellZ, grid.cellsZ);
}

// lightRecordGridCells of a renderer's box without margins; under SSE the four sides side by side.
[[gnu::always_inline]] inline void lightRecordGridBoxCells(const ActiveLightRecordGrid& grid,
                                                           const CenterExtentBox& box, int32_t& x0,
                                                           int32_t& x1, int32_t& z0, int32_t& z1) {
#if defined(__SSE2__)
    // Each load reads four floats at once, so this needs centre and extent to lie next to each
    // other as six plain floats. The second load ends exactly at the last of them.
    const __m128 low = _mm_loadu_ps(&box.center.x);                            // cx cy cz ex
    const __m128 high = _mm_loadu_ps(&box.center.z);                           // cz ex ey ez
    const __m128 centers = _mm_shuffle_ps(low, low, _MM_SHUFFLE(2, 2, 0, 0));  // cx cx cz cz
    const __m128 extents = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 3, 3, 3)); // ex ex ez ez
    const __m128 minus = _mm_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f);
    const __m128 sides = _mm_add_ps(centers, _mm_xor_ps(extents, minus)); // c - e, c + e
    const __m128 minimum = _mm_setr_ps(grid.minX, grid.minX, grid.minZ, grid.minZ);
    const __m128 inverse =
        _mm_setr_ps(grid.inverseCellX, grid.inverseCellX, grid.inverseCellZ, grid.inverseCellZ);
    // The last cell index of each side, used as the upper clamp. Together with the maximum below,
    // it repeats lightRecordGridCell lane by lane; both forms have to place a coordinate in the
    // same cell.
    const __m128 last =
        _mm_cvtepi32_ps(_mm_setr_epi32(grid.cellsX - 1, grid.cellsX - 1, grid.cellsZ - 1, grid.cellsZ - 1));
    const __m128 f = _mm_mul_ps(_mm_sub_ps(sides, minimum), inverse);
    const __m128i cells = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(f, _mm_setzero_ps()), last));
    alignas(16) int32_t out[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(out), cells);
    x0 = out[0];
    x1 = out[1];
    z0 = out[2];
    z1 = out[3];
#else
    lightRecordGridCells(grid, box.center.x, box.extent.x, box.center.z, box.extent.z, 0.0f, 0.0f, x0, x1, z0,
                         z1);
#endif
}

// Builds a grid over x and z in which each cell holds one bit per spot or point record whose
// widened box touches it. y is left out here; the box test that follows a lookup covers it.
void buildLightGroupGrid(const ActiveLightList& activeLights, int32_t count, ActiveLightRecordGrid& grid) {
    grid.clear();
    const ActiveLight* records = activeLights.lights.data() + activeLights.directionalCount;
    // The spread of the finite boxes.
    bool any = false;
    float minX = 0.0f, maxX = 0.0f, minZ = 0.0f, maxZ = 0.0f;
    for (int32_t k = 0; k < count; ++k) {
        const CenterExtentBox& b = records[k].bounds;
        const float lowX = b.center.x - b.extent.x;
        const float highX = b.center.x + b.extent.x;
        const float lowZ = b.center.z - b.extent.z;
        const float highZ = b.center.z + b.extent.z;
        // A box with an infinite or NaN side would spoil the spread, so it is left out here; its
        // record is still listed further down, in every cell.
        if (!lightRecordGridIsFinite(lowX) || !lightRecordGridIsFinite(highX) ||
            !lightRecordGridIsFinite(lowZ) || !lightRecordGridIsFinite(highZ)) {
            continue;
        }
        // The first finite box sets the limits whatever they held before, since any is still
        // false.
        minX = any && minX < lowX ? minX : lowX;
        maxX = any && maxX > highX ? maxX : highX;
        minZ = any && minZ < lowZ ? minZ : lowZ;
        maxZ = any && maxZ > highZ ? maxZ : highZ;
        any = true;
    }
    // With nothing finite to cover, the grid stays cleared and the renderer tests go without it.
    if (!any || count <= 0) {
        return;
    }
    // The lower limit keeps the divisions below away from zero when all boxes are flat or lie on
    // one line.
    const float spanX = std::fmax(maxX - minX, 1e-3f);
    const float spanZ = std::fmax(maxZ - minZ, 1e-3f);
    if (!lightRecordGridIsFinite(spanX) || !lightRecordGridIsFinite(spanZ)) {
        return;
    }
    const float cells = static_cast<float>(count) * static_cast<float>(kLightRecordGridCellsPerRecord);
    // The side of a square cell that would give the wanted number of cells over the spread.
    const float side = std::sqrt(spanX * spanZ / cells);
    auto cellsAlong = [side](float span) {
        // Rounds up so that the cells are no larger than wanted. One record over 32 by 16 has side
        // sqrt(512 / 32) = 4 and gets 8 + 1 by 4 + 1, or 45 cells.
        const float n = span / side;
        return n >= static_cast<float>(kLightRecordGridMaxCellsPerSide)
                   ? kLightRecordGridMaxCellsPerSide
                   : (n > 1.0f ? static_cast<int32_t>(n) + 1 : 1);
    };
    grid.cellsX = cellsAlong(spanX);
    grid.cellsZ = cellsAlong(spanZ);
    const float sizeX = spanX / static_cast<float>(grid.cellsX);
    const float sizeZ = spanZ / static_cast<float>(grid.cellsZ);
    grid.minX = minX;
    grid.minZ = minZ;
    grid.inverseCellX = 1.0f / sizeX;
    grid.inverseCellZ = 1.0f / sizeZ;
    // Uses the smaller cell side, so the limit on rounding holds along both axes. With cells of 2
    // by 3, boxes up to a size of 20000 are placed.
    grid.largestPlaced = kLightRecordGridPlacedCells * std::fmin(sizeX, sizeZ);
    // One 64-bit word per 64 records, rounded up: 64 records take one word per cell and 65 take
    // two.
    grid.wordsPerCell = (count + 63) / 64;
    const size_t cellCount = static_cast<size_t>(grid.cellsX) * static_cast<size_t>(grid.cellsZ);
    grid.cellRecords.resizeUninitialized(cellCount * static_cast<size_t>(grid.wordsPerCell));
    // The storage comes uninitialised and the bits are only ever added, so it has to be zeroed
    // first.
    std::fill(grid.cellRecords.begin(), grid.cellRecords.end(), uint64_t{0});
    for (int32_t k = 0; k < count; ++k) {
        const CenterExtentBox& b = records[k].bounds;
        // The starting range is the whole grid. A record that cannot be placed keeps it and is
        // listed in every cell, so no lookup can miss it.
        int32_t x0 = 0, x1 = grid.cellsX - 1, z0 = 0, z1 = grid.cellsZ - 1;
        if (lightRecordGridPlaced(grid, b.center.x, b.extent.x, b.center.z, b.extent.z)) {
            lightRecordGridCells(grid, b.center.x, b.extent.x, b.center.z, b.extent.z,
                                 kLightRecordGridWidening * sizeX, kLightRecordGridWidening * sizeZ, x0, x1,
                                 z0, z1);
        }
        // Record 70, counted from the first spot or point record, is bit 6 of word 1.
        const size_t word = static_cast<size_t>(k / 64);
        const uint64_t bit = uint64_t{1} << (k % 64);
        for (int32_t z = z0; z <= z1; ++z) {
            for (int32_t x = x0; x <= x1; ++x) {
                const size_t cell =
                    static_cast<size_t>(z) * static_cast<size_t>(grid.cellsX) + static_cast<size_t>(x);
                grid.cellRecords[cell * static_cast<size_t>(grid.wordsPerCell) + word] |= bit;
            }
        }
    }
}

} // namespace

// Fills the caches that the renderer tests read. It must run again whenever records, their order
// or the group counts change. importance covers every record, while the matrices, lanes and grid
// start at the first spot or point record.
void prepareActiveLightTests(ActiveLightList& activeLights) {
    const int32_t first = activeLights.directionalCount;
    const int32_t end = static_cast<int32_t>(activeLights.lights.size());
    const int32_t count = end > first ? end - first : 0;
    const LightCullingRecordEnds ends = lightCullingRecordEndsOf(activeLights);
    activeLights.importance.resizeUninitialized(activeLights.lights.size());
    for (size_t i = 0; i < activeLights.lights.size(); ++i) {
        const ActiveLight& record = activeLights.lights[i];
        // A record without a light gets a fixed entry, since there is no light to derive one from.
        activeLights.importance[i] = record.light != nullptr
                                         ? activeLightImportanceOf(record)
                                         : ActiveLightImportance{{0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 1};
    }
    activeLights.spotLightToClip.resizeUninitialized(static_cast<size_t>(count));
    activeLights.boxLanes.resizeUninitialized(static_cast<size_t>((count + 3) / 4));
    // A NaN centre fails every overlap comparison.
    const float none = std::numeric_limits<float>::quiet_NaN();
    // Runs over whole groups of four, so the last group is filled to its end. Five records make
    // two groups, and lanes 5 to 7 become padding.
    for (int32_t k = 0; k < static_cast<int32_t>(activeLights.boxLanes.size()) * 4; ++k) {
        ActiveLightBoxLanes& group = activeLights.boxLanes[static_cast<size_t>(k / 4)];
        const int32_t lane = k % 4;
        if (k >= count) {
            // The padding must never pass the overlap test, or the index of a record that does not
            // exist would reach the callers.
            group.centerX[lane] = group.centerY[lane] = group.centerZ[lane] = none;
            group.extentX[lane] = group.extentY[lane] = group.extentZ[lane] = 0.0f;
            continue;
        }
        const ActiveLight& record = activeLights.lights[static_cast<size_t>(first + k)];
        group.centerX[lane] = record.bounds.center.x;
        group.centerY[lane] = record.bounds.center.y;
        group.centerZ[lane] = record.bounds.center.z;
        group.extentX[lane] = record.bounds.extent.x;
        group.extentY[lane] = record.bounds.extent.y;
        group.extentZ[lane] = record.bounds.extent.z;
        Matrix4x4& lightToClip = activeLights.spotLightToClip[static_cast<size_t>(k)];
        // Every matrix is written because the storage is uninitialised; point records get the
        // identity, which keeps entry k matched to record k and is not read for them.
        if (lightCullingIsSpotRecord(first + k, ends) && record.light != nullptr) {
            computeSpotLightToClip(*record.light, lightToClip);
        } else {
            lightToClip.setIdentity();
        }
    }
    buildLightGroupGrid(activeLights, count, activeLights.recordGrid);
}

namespace {

// Compares sizes only, so it tells a list that was never prepared or has since grown or shrunk,
// not one whose records were changed in place.
[[gnu::always_inline]] inline bool lightCullingTestsPrepared(const ActiveLightList& activeLights) {
    const size_t count = activeLights.lights.size() - static_cast<size_t>(activeLights.directionalCount);
    return activeLights.spotLightToClip.size() == count && activeLights.boxLanes.size() == (count + 3) / 4;
}

// The renderer's box, each value in every lane.
struct LightCullingBoxBroadcast {
#if defined(__SSE2__)
    // Made once per renderer, so the group tests only have to load the lights' side.
    explicit LightCullingBoxBroadcast(const CenterExtentBox& box)
        : centerX(_mm_set1_ps(box.center.x)), centerY(_mm_set1_ps(box.center.y)),
          centerZ(_mm_set1_ps(box.center.z)), extentX(_mm_set1_ps(box.extent.x)),
          extentY(_mm_set1_ps(box.extent.y)), extentZ(_mm_set1_ps(box.extent.z)) {}
    __m128 centerX, centerY, centerZ, extentX, extentY, extentZ;
#else
    explicit LightCullingBoxBroadcast(const CenterExtentBox& box) : box(box) {}
    CenterExtentBox box;
#endif
};

#if defined(__SSE2__)
// The lanes of the group whose box overlaps the renderer's (bit k for lane k), as lightCullingBoxesOverlap
// sees it.
[[gnu::always_inline]] inline int lightCullingGroupOverlaps(const ActiveLightBoxLanes& group,
                                                            const LightCullingBoxBroadcast& box) {
    const __m128 signBit = _mm_set1_ps(-0.0f);
    auto axis = [signBit](const float* centers, const float* extents, __m128 center, __m128 extent) {
        // Clearing the sign bit gives the absolute distance of the centres. The comparison is
        // strict and false for NaN, which keeps the padding lanes out.
        const __m128 distance = _mm_andnot_ps(signBit, _mm_sub_ps(_mm_loadu_ps(centers), center));
        return _mm_cmplt_ps(distance, _mm_add_ps(_mm_loadu_ps(extents), extent));
    };
    const __m128 x = axis(group.centerX, group.extentX, box.centerX, box.extentX);
    const __m128 y = axis(group.centerY, group.extentY, box.centerY, box.extentY);
    const __m128 z = axis(group.centerZ, group.extentZ, box.centerZ, box.extentZ);
    return _mm_movemask_ps(_mm_and_ps(_mm_and_ps(x, y), z));
}
#else
[[gnu::always_inline]] inline int lightCullingGroupOverlaps(const ActiveLightBoxLanes& group,
                                                            const LightCullingBoxBroadcast& box) {
    // The plain form builds each lane's box and uses the single test itself, giving the same
    // four-bit mask.
    int mask = 0;
    for (int k = 0; k < 4; ++k) {
        const CenterExtentBox lane{{group.centerX[k], group.centerY[k], group.centerZ[k]},
                                   {group.extentX[k], group.extentY[k], group.extentZ[k]}};
        mask |= lightCullingBoxesOverlap(lane, box.box) ? 1 << k : 0;
    }
    return mask;
}
#endif

// Of the records listed in word w of a cell (bit k for record 64 w + k from the first spot or point record),
// those whose box overlaps the renderer's: the listed records' groups tested four boxes at a time.
[[gnu::always_inline]] inline uint64_t lightCullingListedOverlaps(const ActiveLightList& activeLights,
                                                                  size_t w, uint64_t listed,
                                                                  const LightCullingBoxBroadcast& box) {
    uint64_t overlapping = 0;
    for (uint64_t groups = listed; groups != 0;) {
        // Rounds the lowest set bit down to a multiple of four, the first lane of its group. With
        // bit 6 as the lowest, lane is 4.
        const int lane = __builtin_ctzll(groups) & ~3;
        // A word covers 64 records, or 16 groups, so bit 6 of word 1 lies in group 17.
        const size_t group = w * 16 + static_cast<size_t>(lane / 4);
        overlapping |= static_cast<uint64_t>(lightCullingGroupOverlaps(activeLights.boxLanes[group], box))
                       << lane;
        // Takes out the whole group, so it is tested once even if several of its records are
        // listed.
        groups &= ~(uint64_t{0xf} << lane);
    }
    // A group is tested with all four lanes, so lanes that no cell listed are removed here.
    return overlapping & listed;
}

// Whether the grid was built over these records.
[[gnu::always_inline]] inline bool lightCullingGridBuilt(const ActiveLightList& activeLights) {
    // Checks that the cells match the present number of records as well as the grid's own sides,
    // before the lookups index them without further checks.
    const ActiveLightRecordGrid& grid = activeLights.recordGrid;
    const size_t count = activeLights.lights.size() - static_cast<size_t>(activeLights.directionalCount);
    return grid.cellsX > 0 && grid.cellsZ > 0 &&
           static_cast<size_t>(grid.wordsPerCell) == (count + 63) / 64 &&
           grid.cellRecords.size() == static_cast<size_t>(grid.cellsX) * static_cast<size_t>(grid.cellsZ) *
                                          static_cast<size_t>(grid.wordsPerCell);
}

// A renderer whose box spans more cells than this tests every record.
constexpr int32_t kLightRecordGridMostCellsLooked = 16;

// collectLightsForRenderer's spot and point records over the prepared lanes: the boxes four at a time,
// the rest only for the records whose box overlaps. With the grid, only the groups of the records listed in
// the cells of the renderer's box, which hold every record whose box overlaps it.
[[gnu::noinline]] void
lightCullingCollectPrepared(const ActiveLightList& activeLights, const LightCullingRecordEnds& ends,
                            const CenterExtentBox& worldBounds, const CenterExtentBox& localBounds,
                            const Matrix4x4& localToWorld, float inverseScale, uint8_t rendererKind,
                            uint32_t layerMask, bool isLightmapped, bool mixedLightingMode,
                            DynamicArray<int32_t>& out) {
    const ActiveLight* records = activeLights.lights.data();
    const int32_t first = ends.directional;
    // The record (k from the first spot or point record) past its box's overlap.
    auto testRecord = [&](int32_t k) {
        const ActiveLight& record = records[first + k];
        // The cheap mask test stands before the shape test. The matrix is passed for every record
        // but read only for spots.
        if (lightCullingLightsRenderer(record, layerMask, isLightmapped, mixedLightingMode) &&
            lightCullingShapeReaches(record, lightCullingIsSpotRecord(first + k, ends),
                                     &activeLights.spotLightToClip[static_cast<size_t>(k)], localBounds,
                                     localToWorld, inverseScale, rendererKind)) {
            out.pushBack(first + k);
        }
    };
    const ActiveLightRecordGrid& grid = activeLights.recordGrid;
    const Vector3& c = worldBounds.center;
    const Vector3& e = worldBounds.extent;
    const LightCullingBoxBroadcast box(worldBounds);
    // A renderer box that is too large or not finite cannot be looked up and goes on to the full
    // loop at the end.
    if (lightCullingGridBuilt(activeLights) && lightRecordGridPlaced(grid, c.x, e.x, c.z, e.z)) {
        int32_t x0, x1, z0, z1;
        lightRecordGridBoxCells(grid, worldBounds, x0, x1, z0, z1);
        // A box over 4 by 4 cells is still looked up; one over 5 by 4, or 20 cells, is tested
        // against all groups.
        if ((x1 - x0 + 1) * (z1 - z0 + 1) <= kLightRecordGridMostCellsLooked) {
            const size_t words = static_cast<size_t>(grid.wordsPerCell);
            const uint64_t* cells = grid.cellRecords.data();
            const size_t cellsX = static_cast<size_t>(grid.cellsX);
            // A box within two cells each way, nearly every box: the four corner cells, read whether or not
            // they differ, since the loops' ends are no pattern a branch could learn.
            const bool corners = x1 - x0 <= 1 && z1 - z0 <= 1;
            const size_t low = static_cast<size_t>(z0) * cellsX;
            const size_t high = static_cast<size_t>(z1) * cellsX;
            for (size_t w = 0; w < words; ++w) {
                // Cells are joined by or, so a record listed in several of them is tested and
                // appended once.
                uint64_t listed = 0;
                if (corners) {
                    listed = (cells[(low + static_cast<size_t>(x0)) * words + w] |
                              cells[(low + static_cast<size_t>(x1)) * words + w]) |
                             (cells[(high + static_cast<size_t>(x0)) * words + w] |
                              cells[(high + static_cast<size_t>(x1)) * words + w]);
                }
                // After the corner case the loop starts past its end and does nothing; otherwise
                // it gathers the whole range of cells.
                for (int32_t z = corners ? z1 + 1 : z0; z <= z1; ++z) {
                    const size_t row = static_cast<size_t>(z) * static_cast<size_t>(grid.cellsX);
                    for (int32_t x = x0; x <= x1; ++x) {
                        listed |= grid.cellRecords[(row + static_cast<size_t>(x)) * words + w];
                    }
                }
                // Clearing the lowest set bit each round visits the records in ascending order,
                // the same order the full loop gives.
                for (uint64_t lit = lightCullingListedOverlaps(activeLights, w, listed, box); lit != 0;
                     lit &= lit - 1) {
                    testRecord(static_cast<int32_t>(w * 64) + __builtin_ctzll(lit));
                }
            }
            // The cells list every record whose box overlaps, so the full loop must not follow; it
            // would append the same records twice.
            return;
        }
    }
    for (size_t g = 0; g < activeLights.boxLanes.size(); ++g) {
        for (int mask = lightCullingGroupOverlaps(activeLights.boxLanes[g], box); mask != 0;
             mask &= mask - 1) {
            testRecord(static_cast<int32_t>(g) * 4 + __builtin_ctz(static_cast<unsigned>(mask)));
        }
    }
}

// What the tests of collectLightsForRenderer read of the renderer past its world box.
struct LightCullingRendererShape {
    // The first two members are references to the caller's objects, so this is meant to live only
    // as long as the call that fills it.
    const CenterExtentBox& localBounds;
    const Matrix4x4& localToWorld;
    float inverseScale;
    uint8_t rendererKind;
    uint32_t layerMask;
    bool isLightmapped;
    bool mixedLightingMode;
};

// The prepared record k (from the first spot or point record) whose box overlaps the renderer's, against
// the masks and then its light's shape; out of line, since few records get this far.
[[gnu::noinline]] void lightCullingTestOverlappingRecord(const ActiveLightList& activeLights,
                                                         const LightCullingRecordEnds& ends, int32_t k,
                                                         const LightCullingRendererShape& renderer,
                                                         DynamicArray<int32_t>& out) {
    const int32_t index = ends.directional + k;
    const ActiveLight& record = activeLights.lights[static_cast<size_t>(index)];
    if (lightCullingLightsRenderer(record, renderer.layerMask, renderer.isLightmapped,
                                   renderer.mixedLightingMode) &&
        lightCullingShapeReaches(record, lightCullingIsSpotRecord(index, ends),
                                 &activeLights.spotLightToClip[static_cast<size_t>(k)], renderer.localBounds,
                                 renderer.localToWorld, renderer.inverseScale, renderer.rendererKind)) {
        out.pushBack(index);
    }
}

// lightCullingCollectPrepared for a renderer whose box lies within two cells each way of a grid over at
// most 64 records, nearly every renderer: the records of the four corner cells (read whether or not they
// differ) whose boxes overlap the renderer's, each then tested, in record order. False for any other
// renderer, with nothing appended.
[[gnu::always_inline]] inline bool lightCullingCollectFromCorners(const ActiveLightList& activeLights,
                                                                  const LightCullingRecordEnds& ends,
                                                                  const CenterExtentBox& worldBounds,
                                                                  const LightCullingRendererShape& renderer,
                                                                  DynamicArray<int32_t>& out) {
    const ActiveLightRecordGrid& grid = activeLights.recordGrid;
    const Vector3& c = worldBounds.center;
    const Vector3& e = worldBounds.extent;
    // The preparation checks come before any cell or lane is read. A single word per cell also
    // lets a cell's number serve directly as its index into cells.
    if (grid.wordsPerCell != 1 || !lightCullingTestsPrepared(activeLights) ||
        !lightCullingGridBuilt(activeLights) || !lightRecordGridPlaced(grid, c.x, e.x, c.z, e.z)) {
        return false;
    }
    int32_t x0, x1, z0, z1;
    lightRecordGridBoxCells(grid, worldBounds, x0, x1, z0, z1);
    if (x1 - x0 > 1 || z1 - z0 > 1) {
        return false;
    }
    const uint64_t* cells = grid.cellRecords.data();
    const size_t low = static_cast<size_t>(z0) * static_cast<size_t>(grid.cellsX);
    const size_t high = static_cast<size_t>(z1) * static_cast<size_t>(grid.cellsX);
    const uint64_t listed = (cells[low + static_cast<size_t>(x0)] | cells[low + static_cast<size_t>(x1)]) |
                            (cells[high + static_cast<size_t>(x0)] | cells[high + static_cast<size_t>(x1)]);
    // True with nothing appended is a finished answer: no spot or point light is near. False would
    // send the caller on to the slower paths.
    if (listed == 0) {
        return true;
    }
    const LightCullingBoxBroadcast box(worldBounds);
    // Word 0 is the only one here, so a bit's number is already the record's number from the first
    // spot or point record.
    for (uint64_t lit = lightCullingListedOverlaps(activeLights, 0, listed, box); lit != 0; lit &= lit - 1) {
        lightCullingTestOverlappingRecord(activeLights, ends, __builtin_ctzll(lit), renderer, out);
    }
    return true;
}

// collectLightsForRenderer's spot and point records of a list not prepared: each record tested whole.
[[gnu::noinline]] void lightCullingCollectUnprepared(const ActiveLightList& activeLights,
                                                     const LightCullingRecordEnds& ends,
                                                     const CenterExtentBox& worldBounds,
                                                     const LightCullingRendererShape& renderer,
                                                     DynamicArray<int32_t>& out) {
    // Works from the records and the group counts alone, so it needs no caches, at the price of a
    // new matrix for each spot light that passes the box and the masks.
    const int32_t end = static_cast<int32_t>(activeLights.lights.size());
    for (int32_t i = ends.directional; i < end; ++i) {
        if (lightCullingRecordReaches(activeLights.lights[static_cast<size_t>(i)], i, ends, nullptr,
                                      worldBounds, renderer.localBounds, renderer.localToWorld,
                                      renderer.inverseScale, renderer.rendererKind, renderer.layerMask,
                                      renderer.isLightmapped, renderer.mixedLightingMode)) {
            out.pushBack(i);
        }
    }
}

} // namespace

// Appends the indices of all lights that reach one renderer to out without clearing it. The caller
// gets directional lights first and then spot and point lights, in ascending record order
// whichever path is taken.
void collectLightsForRenderer(const ActiveLightList& activeLights, const CenterExtentBox& worldBounds,
                              const CenterExtentBox& localBounds, const Matrix4x4& localToWorld,
                              float inverseScale, uint8_t rendererKind, uint32_t layerMask,
                              bool isLightmapped, bool mixedLightingMode, DynamicArray<int32_t>& out) {
    const ActiveLight* records = activeLights.lights.data();
    const LightCullingRecordEnds ends = lightCullingRecordEndsOf(activeLights);
    for (int32_t i = 0; i < ends.directional; ++i) {
        if (lightCullingLightsRenderer(records[i], layerMask, isLightmapped, mixedLightingMode)) {
            out.pushBack(i);
        }
    }
    const LightCullingRendererShape shape{localBounds, localToWorld,  inverseScale,     rendererKind,
                                          layerMask,   isLightmapped, mixedLightingMode};
    // The paths are tried from the fastest to the most general. On false this one has appended
    // nothing, so the next can start over without leaving duplicates.
    if (lightCullingCollectFromCorners(activeLights, ends, worldBounds, shape, out)) {
        return;
    }
    if (lightCullingTestsPrepared(activeLights)) {
        lightCullingCollectPrepared(activeLights, ends, worldBounds, localBounds, localToWorld, inverseScale,
                                    rendererKind, layerMask, isLightmapped, mixedLightingMode, out);
        return;
    }
    lightCullingCollectUnprepared(activeLights, ends, worldBounds, shape, out);
}

} // namespace vireo
