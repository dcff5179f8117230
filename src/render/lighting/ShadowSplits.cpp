#include "render/lighting/ShadowSplits.h"

#include "render/Camera.h"
#include "render/lighting/Light.h"
#include "resources/settings/GraphicsQualityLevels.h"

#include <cmath>

namespace vireo {

namespace {

float splitsDot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The frustum's edges as pairs of plane indices (left 0, right 1, bottom 2, top 3, near 4, far 5).
constexpr int kFrustumEdges[12][2] = {{0, 2}, {0, 3}, {1, 2}, {1, 3}, {4, 0}, {4, 1},
                                      {4, 2}, {4, 3}, {5, 0}, {5, 1}, {5, 2}, {5, 3}};

// A point on the line where the two planes meet, and the line's direction; false when they are parallel.
bool planesLine(const Plane& a, const Plane& b, Vector3& point, Vector3& direction) {
    direction = crossVector3(a.normal, b.normal);
    const float lengthSquared = splitsDot(direction, direction);
    if (!(lengthSquared > 1e-12f)) {
        return false;
    }
    point =
        (crossVector3(b.normal, direction) * -a.d + crossVector3(direction, a.normal) * -b.d) / lengthSquared;
    return true;
}

const QualityLevel* splitsQualityLevel() {
    const GraphicsQualityLevels* levels = getGraphicsQualityLevels();
    return levels != nullptr ? levels->currentLevel() : nullptr;
}

} // namespace

void computeShadowSplitDistances(float nearClip, float farClip, int32_t count, float* distances,
                                 float* fractions) {
    if (count != 2 && count != 4) {
        count = 1;
    }
    distances[0] = nearClip;
    distances[count] = farClip;
    fractions[0] = 0.0f;
    fractions[count] = 1.0f;
    for (int32_t i = 1; i < count; ++i) {
        fractions[i] = count == 2 ? kShadowSplitFractions2[i - 1] : kShadowSplitFractions4[i - 1];
        distances[i] = nearClip + (farClip - nearClip) * fractions[i];
    }
}

void extendShadowSplitDistances(int32_t count, float* distances, float* fractions) {
    for (int32_t i = count + 1; i <= kMaxShadowSplits; ++i) {
        distances[i] = distances[i - 1] * kShadowSplitExtensionFactor;
        fractions[i] = fractions[i - 1] * kShadowSplitExtensionFactor;
    }
}

float computeShadowSphereFactor(float fieldOfView) {
    float b = 1.0f - fieldOfView / kShadowSphereAngle;
    b = b < 0.0f ? 0.0f : (b > 1.0f ? 1.0f : b);
    return b * kShadowSphereFactor;
}

float computeSplitSphereDepthFactor(float b, float k) {
    // k is the frustum corner's distance over the far distance (at least 1 for a real frustum); a
    // degenerate one is held where its square stays a number.
    if (!(k > kSplitSphereMinimumK)) {
        k = kSplitSphereMinimumK;
    }
    const float k2 = k * k;
    float radicand = b * b + (1.0f - b) * (1.0f - b) * k2 - b * b * k2;
    if (!(radicand > 0.0f)) {
        radicand = 0.0f;
    }
    return (b + std::sqrt(radicand)) / k2;
}

bool computeShadowCullSphere(int32_t fitMode, const Matrix4x4& cameraToWorld, float fieldOfView,
                             float farClip, float shadowDistance, Vector3& center, float& radius) {
    if (fitMode != kShadowFitSplitSpheres) {
        return false;
    }
    const float b = computeShadowSphereFactor(fieldOfView);
    const float d = farClip < shadowDistance ? farClip : shadowDistance;
    const Vector3 offset = cameraToWorld.multiplyVector3({0.0f, 0.0f, -b * shadowDistance});
    const Vector3 position{cameraToWorld.m[12], cameraToWorld.m[13], cameraToWorld.m[14]};
    center = position + offset;
    radius = (1.0f - b) * d;
    return true;
}

bool computeShadowCullSphere(Camera& camera, Vector3& center, float& radius) {
    const QualityLevel* level = splitsQualityLevel();
    if (level == nullptr) {
        return false;
    }
    return computeShadowCullSphere(level->shadowFitMode, camera.getCameraToWorldMatrix(), camera.fieldOfView,
                                   camera.farClip, level->shadowRange, center, radius);
}

void computeShadowFadeParameters(int32_t fitMode, const Matrix4x4& cameraToWorld, float fieldOfView,
                                 float farClip, float shadowDistance, float strength, Vector4& outFade,
                                 Vector4& outSphere) {
    const float d = farClip < shadowDistance ? farClip : shadowDistance;
    Vector3 center{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    const bool sphere =
        computeShadowCullSphere(fitMode, cameraToWorld, fieldOfView, farClip, shadowDistance, center, radius);
    const float e = sphere ? radius : d;
    if (e > 0.0f) {
        const float start = e - d * kShadowFadeFraction;
        const float span = e - start;
        outFade = {1.0f - strength, farClip / d, 1.0f / span, -start / span};
    } else {
        outFade = {1.0f - strength, kShadowInfinity, 0.0f, 1.0f};
    }
    if (sphere) {
        outSphere = {center.x, center.y, center.z, 1.0f};
    } else {
        outSphere = {cameraToWorld.m[12], cameraToWorld.m[13], cameraToWorld.m[14], 0.0f};
    }
}

void buildShadowVolumePlanes(const Plane* planes, int32_t lightType, const Vector3& lightVector,
                             uint32_t skipMask, ShadowCullPlanes& out) {
    out.count = 0;
    bool kept[6];
    for (int i = 0; i < 6; ++i) {
        if (lightType == kLightDirectional) {
            kept[i] = splitsDot(planes[i].normal, lightVector) < 0.0f;
        } else {
            kept[i] = splitsDot(planes[i].normal, lightVector) + planes[i].d > kShadowVolumeEpsilon;
        }
        if (kept[i] && (skipMask & (1u << i)) == 0 && out.count < kMaxShadowCullPlanes) {
            out.planes[out.count++] = planes[i];
        }
    }
    for (const auto& edge : kFrustumEdges) {
        if (out.count >= kMaxShadowCullPlanes) {
            break;
        }
        const int a = edge[0];
        const int b = edge[1];
        if (kept[a] == kept[b]) {
            continue;
        }
        Vector3 point;
        Vector3 direction;
        if (!planesLine(planes[a], planes[b], point, direction)) {
            continue;
        }
        const Vector3 towardsLight = lightType == kLightDirectional ? lightVector : lightVector - point;
        Vector3 normal = crossVector3(direction, towardsLight);
        const float length = std::sqrt(splitsDot(normal, normal));
        if (!(length > 1e-12f)) {
            continue;
        }
        normal = normal / length;
        // Inward: towards the side both planes of the edge hold.
        if (splitsDot(normal, planes[a].normal + planes[b].normal) < 0.0f) {
            normal = normal * -1.0f;
        }
        out.planes[out.count++] = {normal, -splitsDot(normal, point)};
    }
}

void buildShadowCasterCullPlanes(const Plane* cameraPlanes, int32_t lightType, const Vector3& lightVector,
                                 ShadowCullPlanes& out) {
    buildShadowVolumePlanes(cameraPlanes, lightType, lightVector, 0, out);
}

bool testShadowCullVolume(const CameraCullingParameters& cameraData, const CenterExtentBox& bounds) {
    return boxInsidePlanes(cameraData.shadowPlanes, 6, bounds);
}

void assignShadowCastersToSplits(ShadowCaster* casters, int32_t casterCount, const ShadowSplitSphere* splits,
                                 int32_t splitCount, int32_t fitMode, const Vector3& lightRight,
                                 const Vector3& lightUp, const Vector3& lightDirection,
                                 const CameraCullingParameters& cameraData) {
    if (splitCount < 1) {
        splitCount = 1;
    }
    if (splitCount > kMaxShadowSplits) {
        splitCount = kMaxShadowSplits;
    }
    // Every mask is set before anything else, so no path leaves one as it was.
    const uint32_t all = (1u << splitCount) - 1u;
    for (int32_t c = 0; c < casterCount; ++c) {
        casters[c].splitMask = all;
    }
    if (fitMode == kShadowFitClose && splitCount == 1) {
        return;
    }
    ShadowCullPlanes volumes[kMaxShadowSplits];
    float circleX[kMaxShadowSplits] = {};
    float circleY[kMaxShadowSplits] = {};
    float circleRadius[kMaxShadowSplits] = {};
    for (int32_t i = 0; i < splitCount; ++i) {
        if (!splits[i].valid) {
            continue;
        }
        if (fitMode == kShadowFitSplitSpheres) {
            circleX[i] = splitsDot(splits[i].center, lightRight);
            circleY[i] = splitsDot(splits[i].center, lightUp);
            circleRadius[i] = splits[i].radius;
        }
        if (splitCount > 1) {
            Plane planes[6];
            for (int p = 0; p < 6; ++p) {
                planes[p] = cameraData.shadowPlanes[p];
            }
            // Near and far move to the split's range (the far plane's normal points back at the camera).
            planes[4].d -= splits[i].splitNear - cameraData.nearClip;
            planes[5].d += splits[i].splitFar - cameraData.shadowDistance;
            buildShadowVolumePlanes(planes, kLightDirectional, lightDirection, 0xfu, volumes[i]);
        }
    }
    for (int32_t c = 0; c < casterCount; ++c) {
        ShadowCaster& caster = casters[c];
        if (fitMode == kShadowFitSplitSpheres) {
            const float x = splitsDot(caster.worldBounds.center, lightRight);
            const float y = splitsDot(caster.worldBounds.center, lightUp);
            const float r = std::sqrt(splitsDot(caster.worldBounds.extent, caster.worldBounds.extent));
            for (int32_t i = 0; i < splitCount; ++i) {
                if (!splits[i].valid) {
                    continue;
                }
                const float dx = x - circleX[i];
                const float dy = y - circleY[i];
                const float reach = circleRadius[i] + r;
                if (dx * dx + dy * dy > reach * reach) {
                    caster.splitMask &= ~(1u << i);
                }
            }
        }
        if (splitCount > 1) {
            for (int32_t i = 0; i < splitCount; ++i) {
                if (splits[i].valid && (caster.splitMask & (1u << i)) != 0 &&
                    !boxInsidePlanes(volumes[i].planes, volumes[i].count, caster.worldBounds)) {
                    caster.splitMask &= ~(1u << i);
                }
            }
        }
    }
}

} // namespace vireo
