/*
 * Fits an orthographic light view and projection around slices of the camera frustum, and decides
 * which casters belong to which slice. The fit turns split fractions into slice corners, measures
 * them in the light's axes, and produces one matrix that takes world positions to shadow-map
 * coordinates. The distance, sphere and fade helpers derive the ranges and cull sphere from the
 * same camera values, so the sphere formulas must stay in step with each other. Caster assignment
 * builds a plane volume per split, swept back towards the light, and clears bits in the casters'
 * split masks. Functions work on caller-supplied data and outputs, apart from the quality level
 * that is read and the global property sheet that the upload writes.
 */
#include "render/lighting/ShadowSplits.h"

#include "core/names/NameId.h"
#include "gfx/shaders/PropertySheet.h"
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
    // The direction is perpendicular to both normals, so its squared length falls to zero as the
    // planes become parallel. The negated comparison below also rejects NaN, which keeps the
    // division that follows from producing a useless point.
    direction = crossVector3(a.normal, b.normal);
    const float lengthSquared = splitsDot(direction, direction);
    if (!(lengthSquared > 1e-12f)) {
        return false;
    }
    // Solves n·p + d = 0 for both planes at once. Of the points on the line this is the one
    // nearest the origin, because it has no component along the direction.
    point =
        (crossVector3(b.normal, direction) * -a.d + crossVector3(direction, a.normal) * -b.d) / lengthSquared;
    return true;
}

const QualityLevel* splitsQualityLevel() {
    const GraphicsQualityLevels* levels = getGraphicsQualityLevels();
    return levels != nullptr ? levels->currentLevel() : nullptr;
}

// A vector too short to have a direction becomes zero instead of being divided by almost nothing,
// so callers may receive a vector that is not of unit length.
Vector3 splitsNormalized(const Vector3& v) {
    const float length = std::sqrt(splitsDot(v, v));
    return length > 1e-12f ? v / length : Vector3{0.0f, 0.0f, 0.0f};
}

// A clip-space point in world space (the projective divide included).
Vector3 splitsClipToWorld(const Matrix4x4& clipToWorld, const Vector3& clip) {
    Vector3 out{0.0f, 0.0f, 0.0f};
    clipToWorld.perspectiveMultiplyPoint(clip, out);
    return out;
}

// The eight corners of the camera frustum's slice between camera depths at shares a and b of the
// range near..far: each edge from a near corner to its far corner is cut there (camera depth runs
// linearly along every edge through the eye).
void splitSliceCorners(const Matrix4x4& clipToWorld, float a, float b, Vector3 out[8]) {
    const float xs[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
    const float ys[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        const Vector3 nearCorner = splitsClipToWorld(clipToWorld, {xs[i], ys[i], -1.0f});
        const Vector3 farCorner = splitsClipToWorld(clipToWorld, {xs[i], ys[i], 1.0f});
        const Vector3 edge = farCorner - nearCorner;
        // Entries 0 to 3 are the slice's near corners and 4 to 7 its far corners, in the same
        // order around the ring. With a = 0 the near corners are the frustum's own; with a = 0.5
        // they lie halfway along each edge.
        out[i] = nearCorner + edge * a;
        out[i + 4] = nearCorner + edge * b;
    }
}

// Leaves a rejected split with defined contents: valid is false and the matrices hold plain values
// instead of leftovers. The fit calls this at its start and again on late failures, when some of
// the fields have already been filled.
void splitFail(ShadowSplit& out) {
    out = ShadowSplit();
    out.valid = false;
    out.lightToWorld.setIdentity();
    out.view.setIdentity();
    out.projection.setOrthographic(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 1.0f);
    out.viewProjection = out.projection;
    out.shadowMatrix.setIdentity();
}

// The light-space rectangle (x, y) of a set of world points seen from the eye along the axes.
void splitGrowRect(const Vector3* points, int count, const Vector3& eye, const Vector3& right,
                   const Vector3& up, float rect[4]) {
    // The rectangle is ordered min x, min y, max x, max y and is only ever widened. Callers must
    // seed it with +infinity for the minima and -infinity for the maxima, or the seed itself would
    // become part of the bounds.
    for (int i = 0; i < count; ++i) {
        const Vector3 p = points[i] - eye;
        const float x = splitsDot(p, right);
        const float y = splitsDot(p, up);
        rect[0] = std::fmin(rect[0], x);
        rect[1] = std::fmin(rect[1], y);
        rect[2] = std::fmax(rect[2], x);
        rect[3] = std::fmax(rect[3], y);
    }
}

} // namespace

// Maps clip coordinates from -1..1 to 0..1 on x, y and z by halving and then adding a half: -1
// becomes 0, 0 becomes 0.5 and 1 becomes 1. It has to be the leftmost factor of a product, so that
// it acts after the projection.
Matrix4x4 shadowBiasMatrix() {
    Matrix4x4 bias;
    bias.setIdentity();
    for (int axis = 0; axis < 3; ++axis) {
        bias.at(axis, axis) = 0.5f;
        bias.at(axis, 3) = 0.5f;
    }
    return bias;
}

// Works in three stages: cut the camera slice, measure it in the light's axes according to the fit
// mode, then build matrices around a texel-snapped centre. On a false return, out holds the
// defaults from splitFail and valid stays false, so a caller can test either one.
bool fitDirectionalShadowSplit(const ShadowRenderContext& context, const MinMaxBox& casterBounds,
                               int32_t splitIndex, int32_t tileWidth, int32_t tileHeight,
                               const MinMaxBox& receiverBounds, const Matrix4x4& lightWorldToLocal,
                               ShadowSplit& out) {
    splitFail(out);
    const CameraCullingParameters& camera = context.culling;
    // Split counts other than 2 and 4 are treated as 1, matching computeShadowSplitDistances. The
    // index is checked against this corrected count because splitFractions is read at splitIndex
    // and splitIndex + 1.
    const int32_t count = context.splitCount == 2 || context.splitCount == 4 ? context.splitCount : 1;
    if (splitIndex < 0 || splitIndex >= count || !casterBounds.isValid() || !receiverBounds.isValid()) {
        return false;
    }
    // The depth range and the share t of it that the shadow distance covers.
    const float n = camera.nearClip;
    const float f = camera.farClip;
    // Written as a negated comparison so that NaN clip distances fail too; f - n is a divisor
    // below.
    if (!(f > n)) {
        return false;
    }
    float factor = 1.0f;
    if (context.fitMode == kShadowFitSplitSpheres) {
        const Vector3 farCorner = splitsClipToWorld(camera.clipToWorld, {1.0f, 1.0f, 1.0f}) - camera.position;
        // The length of the frustum's corner ray over the far distance. The corners lie further
        // from the eye than the centre of the far plane does, so a sphere cuts them off at a
        // smaller depth; the factor shortens the covered range to match.
        const float k = std::sqrt(splitsDot(farCorner, farCorner)) / f;
        factor = computeSplitSphereDepthFactor(context.sphereFactor, k);
    }
    // With near 1, far 101, shadow distance 51 and factor 1, t is 50 / 100 = 0.5. A split starting
    // at fraction 0.2 then has a = 0.1, and its splitNear is 1 + 100 * 0.1 = 11.
    const float t = (factor * camera.shadowDistance - n) / (f - n);
    if (!(t > kShadowSplitMinimumShare)) {
        return false;
    }
    const float a = context.splitFractions[splitIndex] * t;
    const float b = context.splitFractions[splitIndex + 1] * t;
    Vector3 corners[8];
    splitSliceCorners(camera.clipToWorld, a, b, corners);
    out.splitNear = n + (f - n) * a;
    out.splitFar = n + (f - n) * b;

    // The light's frame: the eye behind the casters' centre.
    const Vector3 right = splitsNormalized(
        {lightWorldToLocal.at(0, 0), lightWorldToLocal.at(0, 1), lightWorldToLocal.at(0, 2)});
    const Vector3 up = splitsNormalized(
        {lightWorldToLocal.at(1, 0), lightWorldToLocal.at(1, 1), lightWorldToLocal.at(1, 2)});
    const Vector3 forward = splitsNormalized(
        {lightWorldToLocal.at(2, 0), lightWorldToLocal.at(2, 1), lightWorldToLocal.at(2, 2)});
    const Vector3 casterCenter = (casterBounds.min + casterBounds.max) * 0.5f;
    const Vector3 casterHalf = (casterBounds.max - casterBounds.min) * 0.5f;
    // This eye is just a common origin for the measurements: the rectangle and depth range are
    // taken relative to it, and it is added back when the centre w is formed. The final view uses
    // splitEye instead.
    const Vector3 eye =
        casterCenter - forward * (std::sqrt(splitsDot(casterHalf, casterHalf)) * kShadowCasterEyeFactor);
    // The depth range along the light of every caster and receiver.
    MinMaxBox both = casterBounds;
    // Depth covers whole casters and receivers, not just the slice, because a caster outside the
    // slice can still throw a shadow into it.
    both.encapsulate(receiverBounds.min);
    both.encapsulate(receiverBounds.max);
    Vector3 boxCorners[8];
    both.cornersAsRings(boxCorners);
    float zmin = kShadowInfinity;
    float zmax = -kShadowInfinity;
    for (const Vector3& corner : boxCorners) {
        const float z = splitsDot(corner - eye, forward);
        zmin = std::fmin(zmin, z);
        zmax = std::fmax(zmax, z);
    }
    const float zmid = (zmin + zmax) * 0.5f;
    // The floor keeps the depth range from collapsing when the bounds are flat along the light,
    // since near and far are both multiples of zhalf.
    const float zhalf = std::fmax((zmax - zmin) * 0.5f, kShadowSplitMinimumHalfDepth);

    // The rectangle across the light.
    float rect[4] = {kShadowInfinity, kShadowInfinity, -kShadowInfinity, -kShadowInfinity};
    if (context.fitMode == kShadowFitClose) {
        // The slice seen along the light, cut to where the receivers are.
        splitGrowRect(corners, 8, eye, right, up, rect);
        float receivers[4] = {kShadowInfinity, kShadowInfinity, -kShadowInfinity, -kShadowInfinity};
        Vector3 receiverCorners[8];
        receiverBounds.cornersAsRings(receiverCorners);
        splitGrowRect(receiverCorners, 8, eye, right, up, receivers);
        // Takes the overlap of the two rectangles: the larger minimum and the smaller maximum on
        // each axis. Slice x of -10..10 against receivers at 4..30 leaves 4..10. If nothing
        // overlaps there is nothing to receive a shadow, and the split is dropped.
        rect[0] = std::fmax(rect[0], receivers[0]);
        rect[1] = std::fmax(rect[1], receivers[1]);
        rect[2] = std::fmin(rect[2], receivers[2]);
        rect[3] = std::fmin(rect[3], receivers[3]);
        if (!(rect[2] > rect[0]) || !(rect[3] > rect[1])) {
            splitFail(out);
            return false;
        }
    } else if (context.fitMode == kShadowFitSplitSpheres) {
        // The sphere sits at the mean of the eight corners and reaches the farthest one. Turning
        // the camera moves the corners rigidly, so the radius, and with it the texel size, stays
        // the same apart from rounding, which makes the snapping below effective.
        Vector3 center{0.0f, 0.0f, 0.0f};
        for (const Vector3& corner : corners) {
            center = center + corner;
        }
        center = center / 8.0f;
        float radiusSquared = 0.0f;
        for (const Vector3& corner : corners) {
            const Vector3 d = corner - center;
            radiusSquared = std::fmax(radiusSquared, splitsDot(d, d));
        }
        const float r = std::sqrt(radiusSquared);
        const float centerDepth = std::fabs(splitsDot(center - camera.position, camera.forward));
        // The sphere bulges past the slice's far side, so the split's far depth is moved out to
        // the sphere's deepest point, but not beyond the shadow distance.
        out.splitFar = std::fmin(centerDepth + r, camera.shadowDistance);
        out.sphereCenter = center;
        out.sphereRadius = r;
        const Vector3 c = center - eye;
        const float x = splitsDot(c, right);
        const float y = splitsDot(c, up);
        rect[0] = x - r;
        rect[1] = y - r;
        rect[2] = x + r;
        rect[3] = y + r;
    } else {
        // The remaining fit modes use the whole slice seen along the light, without cutting it to
        // the receivers.
        splitGrowRect(corners, 8, eye, right, up, rect);
    }
    // The projection spans the rectangle itself; a texel is its width over the tile's.
    const float tilesX = static_cast<float>(tileWidth > 0 ? tileWidth : 1);
    const float tilesY = static_cast<float>(tileHeight > 0 ? tileHeight : 1);
    // A minimum size keeps the projection and the texel sizes from being zero when the rectangle
    // is degenerate.
    const float width = std::fmax(rect[2] - rect[0], 1e-4f);
    const float height = std::fmax(rect[3] - rect[1], 1e-4f);

    // The centre snapped to whole texels, so that a moving camera does not make the shadow edges crawl.
    Vector3 w =
        eye + right * ((rect[0] + rect[2]) * 0.5f) + up * ((rect[1] + rect[3]) * 0.5f) + forward * zmid;
    const float texelX = width / tilesX;
    const float texelY = height / tilesY;
    // Removes the part of the centre that is not a whole number of texels, measured from the world
    // origin along the light's axes. A width of 64 over 128 texels gives a texel of 0.5, so a
    // component of 10.7 loses 0.2 and becomes 10.5. Measuring from the eye would not do, as it
    // moves with the caster bounds.
    w = w - right * std::fmod(splitsDot(w, right), texelX) - up * std::fmod(splitsDot(w, up), texelY);

    // Backing off by zhalf times the eye factor puts the casters and receivers at depths between
    // (factor - 1) and (factor + 1) times zhalf. The near and far factors below are measured from
    // this same eye, so changing one of the three shifts what gets clipped.
    const Vector3 splitEye = w - forward * (zhalf * kShadowSplitEyeFactor);
    out.lightToWorld.setIdentity();
    // The light's axes become the columns of the rotation, the loop picking one component of each
    // axis per row; the eye goes into the fourth column.
    for (int row = 0; row < 3; ++row) {
        const float axes[3] = {row == 0 ? right.x : (row == 1 ? right.y : right.z),
                               row == 0 ? up.x : (row == 1 ? up.y : up.z),
                               row == 0 ? forward.x : (row == 1 ? forward.y : forward.z)};
        out.lightToWorld.at(row, 0) = axes[0];
        out.lightToWorld.at(row, 1) = axes[1];
        out.lightToWorld.at(row, 2) = axes[2];
    }
    out.lightToWorld.at(0, 3) = splitEye.x;
    out.lightToWorld.at(1, 3) = splitEye.y;
    out.lightToWorld.at(2, 3) = splitEye.z;
    // The view looks down its -z as a camera does: the frame with its third column negated, inverted.
    Matrix4x4 flipped = out.lightToWorld;
    flipped.at(0, 2) = -flipped.at(0, 2);
    flipped.at(1, 2) = -flipped.at(1, 2);
    flipped.at(2, 2) = -flipped.at(2, 2);
    if (!invertAffineMatrix4x4(flipped, out.view)) {
        splitFail(out);
        return false;
    }
    out.projectionNear = zhalf * kShadowSplitNearFactor;
    out.projectionFar = zhalf * kShadowSplitFarFactor;
    out.projection.setOrthographic(-width * 0.5f, width * 0.5f, -height * 0.5f, height * 0.5f,
                                   out.projectionNear, out.projectionFar);
    multiplyMatrix4x4(out.projection, out.view, out.viewProjection);
    // Read from right to left: world to light view, to clip space, to the 0..1 range used for
    // looking up the shadow map.
    multiplyMatrix4x4(shadowBiasMatrix(), out.viewProjection, out.shadowMatrix);
    out.valid = true;
    return true;
}

// Reads fixed-size inputs whatever splitCount is: matrices 1 to 3, five distances and four
// spheres. Callers must therefore fill the entries of unused splits as well. The first matrix is
// not sent from here.
void uploadShadowSplitsToDevice(const Matrix4x4* matrices, const float* splitDistances,
                                const Vector4* splitSpheres, int32_t splitCount, float strength,
                                const Vector4& cameraDepthPlane) {
    static const int32_t matrixNames[3] = {NameId("_WorldToShadow1").id, NameId("_WorldToShadow2").id,
                                           NameId("_WorldToShadow3").id};
    static const int32_t nearName = NameId("_ShadowSplitNear").id;
    static const int32_t farName = NameId("_ShadowSplitFar").id;
    static const int32_t depthPlaneName = NameId("_ShadowDepthPlane").id;
    static const int32_t paramsName = NameId("_ShadowSplitParams").id;
    PropertySheet& sheet = getGlobalPropertySheet();
    for (int i = 0; i < 3; ++i) {
        sheet.setMatrix(matrixNames[i], 16, matrices[i + 1].m);
    }
    // Near and far are the same list shifted by one entry, so component i of the two vectors
    // bounds split i.
    sheet.setVectorComponents(nearName, splitDistances[0], splitDistances[1], splitDistances[2],
                              splitDistances[3]);
    sheet.setVectorComponents(farName, splitDistances[1], splitDistances[2], splitDistances[3],
                              splitDistances[4]);
    sheet.setVectorComponents(depthPlaneName, cameraDepthPlane.x, cameraDepthPlane.y, cameraDepthPlane.z,
                              cameraDepthPlane.w);
    sheet.setVectorComponents(paramsName, static_cast<float>(splitCount), strength, 0.0f, 0.0f);
    static const int32_t sphereNames[4] = {NameId("_ShadowSplitSphere0").id, NameId("_ShadowSplitSphere1").id,
                                           NameId("_ShadowSplitSphere2").id,
                                           NameId("_ShadowSplitSphere3").id};
    static const int32_t radiiName = NameId("_ShadowSplitRadii").id;
    for (int i = 0; i < 4; ++i) {
        // The sphere centres go out with a zero fourth component; the radii held in w are gathered
        // into one vector below.
        sheet.setVectorComponents(sphereNames[i], splitSpheres[i].x, splitSpheres[i].y, splitSpheres[i].z,
                                  0.0f);
    }
    sheet.setVectorComponents(radiiName, splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w,
                              splitSpheres[3].w);
}

// Writes count + 1 boundaries to both arrays, after changing a count other than 2 or 4 to 1. With
// near 1 and far 101, a fraction of 0.25 puts the boundary at 26.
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

// Fills the boundaries after the last real one, each a fixed multiple of the one before, so that
// the upload can read five entries. Entry count must already be written, so pass the corrected
// count: a raw 3 would start from an entry that computeShadowSplitDistances did not set. With four
// splits the loop does nothing.
void extendShadowSplitDistances(int32_t count, float* distances, float* fractions) {
    for (int32_t i = count + 1; i <= kMaxShadowSplits; ++i) {
        distances[i] = distances[i - 1] * kShadowSplitExtensionFactor;
        fractions[i] = fractions[i - 1] * kShadowSplitExtensionFactor;
    }
}

// Gives the share of the shadow distance by which the cull sphere's centre is pushed ahead of the
// camera. A field of view at or above kShadowSphereAngle gives 0, a sphere around the camera; half
// that angle gives half of kShadowSphereFactor.
float computeShadowSphereFactor(float fieldOfView) {
    float b = 1.0f - fieldOfView / kShadowSphereAngle;
    b = b < 0.0f ? 0.0f : (b > 1.0f ? 1.0f : b);
    return b * kShadowSphereFactor;
}

// Finds how deep, as a share of the shadow distance, the frustum's corner ray stays inside a
// sphere centred b ahead with radius 1 - b. It is the larger root of s²k² - 2sb + b² = (1 - b)².
// With b = 0.5 and k = 2 the radicand is 0.25 and the result (0.5 + 0.5) / 4 = 0.25; with k = 1
// the result is 1 for b in 0..1.
float computeSplitSphereDepthFactor(float b, float k) {
    // k is the frustum corner's distance over the far distance (at least 1 for a real frustum); a
    // degenerate one is held where its square stays a number.
    if (!(k > kSplitSphereMinimumK)) {
        k = kSplitSphereMinimumK;
    }
    const float k2 = k * k;
    float radicand = b * b + (1.0f - b) * (1.0f - b) * k2 - b * b * k2;
    // A negative radicand means the ray misses the sphere; using zero gives the ray's closest
    // approach instead of NaN.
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
    // The camera looks down its local -z, hence the negative sign. With b = 0.2, shadow distance
    // 100 and a farther far clip, the centre lies 20 ahead and the radius is 80, so the sphere
    // reaches exactly 100 in front and 60 behind.
    const Vector3 offset = cameraToWorld.multiplyVector3({0.0f, 0.0f, -b * shadowDistance});
    const Vector3 position{cameraToWorld.m[12], cameraToWorld.m[13], cameraToWorld.m[14]};
    center = position + offset;
    radius = (1.0f - b) * d;
    return true;
}

// Takes the fit mode and range from the current quality level. On false, whether from a missing
// level or another fit mode, center and radius are left untouched.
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
        // The z and w of the fade are a scale and offset, so that distance * z + w runs from 0 at
        // start to 1 at the end e. If the fade fraction were 0.2 with d = e = 100, start is 80, z
        // is 0.05 and w is -4, giving 0.5 at distance 90.
        const float start = e - d * kShadowFadeFraction;
        const float span = e - start;
        outFade = {1.0f - strength, farClip / d, 1.0f / span, -start / span};
    } else {
        // With no shadow range, scale 0 and offset 1 give a fully faded result at every finite
        // distance, without dividing by zero.
        outFade = {1.0f - strength, kShadowInfinity, 0.0f, 1.0f};
    }
    if (sphere) {
        // The fourth component tells the two cases apart: 1 for distances from the sphere's
        // centre, 0 with the camera position when there is no sphere.
        outSphere = {center.x, center.y, center.z, 1.0f};
    } else {
        outSphere = {cameraToWorld.m[12], cameraToWorld.m[13], cameraToWorld.m[14], 0.0f};
    }
}

// Builds the frustum's volume extended towards the light, holding the places from which a caster
// can shadow the view. Plane normals point inward. lightVector is the direction the light travels
// for a directional light, and the light's position otherwise.
void buildShadowVolumePlanes(const Plane* planes, int32_t lightType, const Vector3& lightVector,
                             uint32_t skipMask, ShadowCullPlanes& out) {
    out.count = 0;
    bool kept[6];
    for (int i = 0; i < 6; ++i) {
        if (lightType == kLightDirectional) {
            // A plane stays when moving towards the light cannot leave through it. For light
            // shining straight down on a level camera, the bottom plane stays and the top one
            // goes, so casters above the view are still found.
            kept[i] = splitsDot(planes[i].normal, lightVector) < 0.0f;
        } else {
            kept[i] = splitsDot(planes[i].normal, lightVector) + planes[i].d > kShadowVolumeEpsilon;
        }
        // A skipped plane is left out of the output but still counts as kept, so the silhouette
        // edges found below do not change with skipMask.
        if (kept[i] && (skipMask & (1u << i)) == 0 && out.count < kMaxShadowCullPlanes) {
            out.planes[out.count++] = planes[i];
        }
    }
    for (const auto& edge : kFrustumEdges) {
        // Running out of room leaves planes out, which makes the volume larger, so a caster may be
        // kept needlessly but is not lost.
        if (out.count >= kMaxShadowCullPlanes) {
            break;
        }
        const int a = edge[0];
        const int b = edge[1];
        // An edge between a kept and a dropped plane is on the outline as seen from the light.
        // There the volume is closed by a plane through the edge and the light; other edges need
        // none.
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

// Without a sphere, just the shadow distance plane is tested. With one, a box whose centre is
// inside is accepted at once, and the box test is left for centres outside; this relies on
// shadowSphereRadiusSquared matching shadowSphereRadius.
bool testShadowCullVolume(const CameraCullingParameters& cameraData, const CenterExtentBox& bounds) {
    if (cameraData.useShadowSphere == 0) {
        return boxInsidePlanes(&cameraData.shadowPlanes[kShadowDistancePlane], 1, bounds);
    }
    const Vector3 between = bounds.center - cameraData.shadowSphereCenter;
    if (dotVector3(between, between) < cameraData.shadowSphereRadiusSquared) {
        return true;
    }
    return sphereIntersectsBox(bounds,
                               BoundingSphere{cameraData.shadowSphereCenter, cameraData.shadowSphereRadius});
}

namespace {

// A split volume's planes four to a group, lane by lane, for testing many casters against it.
struct ShadowVolumeLanes {
#if defined(__SSE2__)
    BoundsPlaneLanes groups[(kMaxShadowCullPlanes + 3) / 4];
#endif
    int32_t groupCount = 0;
};

void shadowVolumeLanesOf(const ShadowCullPlanes& volume, ShadowVolumeLanes& out) {
#if defined(__SSE2__)
    // Up to 31 planes count, as for boxInsidePlanes; the last group repeats its last plane.
    const int32_t count = volume.count < 31 ? volume.count : 31;
    out.groupCount = 0;
    // Six planes make two groups, the second holding planes 4, 5, 5, 5. Repeating a plane cannot
    // change the outcome, whereas an unfilled lane could reject boxes at random. An empty volume
    // gives no groups and rejects nothing.
    for (int32_t i = 0; i < count; i += 4) {
        const int32_t last = count - 1;
        out.groups[out.groupCount++] = boundsLoadPlanes(
            volume.planes[i], volume.planes[i + 1 < last ? i + 1 : last],
            volume.planes[i + 2 < last ? i + 2 : last], volume.planes[i + 3 < last ? i + 3 : last]);
    }
#else
    (void)volume;
    (void)out;
#endif
}

// boxInsidePlanes over the volume: the box's distance from each plane is summed in the same order,
// ((nx cx + ny cy) + nz cz) + d plus (|nx| ex + |ny| ey) + |nz| ez, four planes at a time.
bool shadowBoxInsideVolume(const ShadowCullPlanes& volume, const ShadowVolumeLanes& lanes,
                           const CenterExtentBox& box) {
#if defined(__SSE2__)
    (void)volume;
    const BoundsBoxLanes b = boundsLoadBoxLanes(box);
    __m128 rejected = _mm_setzero_ps();
    for (int32_t g = 0; g < lanes.groupCount; ++g) {
        const BoundsPlaneLanes& p = lanes.groups[g];
        const __m128 s = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(p.nx, b.cx), _mm_mul_ps(p.ny, b.cy)), _mm_mul_ps(p.nz, b.cz)),
            p.d);
        const __m128 r =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(p.ax, b.ex), _mm_mul_ps(p.ay, b.ey)), _mm_mul_ps(p.az, b.ez));
        // A box is rejected when even its corner farthest along a plane's normal is behind that
        // plane. For the plane x >= 0 and a centre at x = -3, an extent of 2 gives -1 and rejects,
        // while 4 gives 1 and keeps. A box just touching the plane is kept.
        rejected = _mm_or_ps(rejected, _mm_cmplt_ps(_mm_add_ps(s, r), _mm_setzero_ps()));
    }
    return _mm_movemask_ps(rejected) == 0;
#else
    (void)lanes;
    return boxInsidePlanes(volume.planes, volume.count, box);
#endif
}

static_assert(kMaxShadowSplits == 4, "the circle test takes the splits four at a time");

// The splits among the four whose circle the caster's circle (centre x, y in the light's plane, radius r)
// misses, bit i for split i: the squared distance of the centres beyond the squared sum of the radii.
int shadowCircleMisses(float x, float y, float r, const float* circleX, const float* circleY,
                       const float* circleRadius) {
#if defined(__SSE2__)
    const __m128 dx = _mm_sub_ps(_mm_set1_ps(x), _mm_loadu_ps(circleX));
    const __m128 dy = _mm_sub_ps(_mm_set1_ps(y), _mm_loadu_ps(circleY));
    const __m128 reach = _mm_add_ps(_mm_loadu_ps(circleRadius), _mm_set1_ps(r));
    // Touching circles do not count as a miss. Centres 3 and 4 apart give 25: radii summing to 4
    // miss (16), radii summing to 5 do not. Four entries are read from each array, so unused
    // splits need initialised values.
    return _mm_movemask_ps(
        _mm_cmpgt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(reach, reach)));
#else
    int misses = 0;
    for (int i = 0; i < 4; ++i) {
        const float dx = x - circleX[i];
        const float dy = y - circleY[i];
        const float reach = circleRadius[i] + r;
        misses |= dx * dx + dy * dy > reach * reach ? 1 << i : 0;
    }
    return misses;
#endif
}

} // namespace

// Starts each caster in all splits and then clears the bits of valid splits its shadow cannot
// reach, first by circles in the sphere fit mode, then by plane volumes when there are several
// splits. Bits of invalid splits stay set, so a set bit does not show that a split is valid.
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
    // A close fit of one split leaves the masks as the collection set them.
    if (fitMode == kShadowFitClose && splitCount == 1) {
        return;
    }
    const uint32_t all = (1u << splitCount) - 1u;
    for (int32_t c = 0; c < casterCount; ++c) {
        casters[c].splitMask = all;
    }
    ShadowCullPlanes volumes[kMaxShadowSplits];
    ShadowVolumeLanes volumeLanes[kMaxShadowSplits];
    float circleX[kMaxShadowSplits] = {};
    float circleY[kMaxShadowSplits] = {};
    float circleRadius[kMaxShadowSplits] = {};
    // The splits a caster can leave: only valid ones.
    uint32_t validSplits = 0;
    for (int32_t i = 0; i < splitCount; ++i) {
        if (!splits[i].valid) {
            continue;
        }
        validSplits |= 1u << i;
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
            // The mask 0xf leaves the four side planes out of the result; near and far can remain,
            // together with the silhouette planes.
            buildShadowVolumePlanes(planes, kLightDirectional, lightDirection, 0xfu, volumes[i]);
            shadowVolumeLanesOf(volumes[i], volumeLanes[i]);
        }
    }
    for (int32_t c = 0; c < casterCount; ++c) {
        ShadowCaster& caster = casters[c];
        if (fitMode == kShadowFitSplitSpheres) {
            const float x = splitsDot(caster.worldBounds.center, lightRight);
            const float y = splitsDot(caster.worldBounds.center, lightUp);
            // Half the box's diagonal, so the circle encloses the box from whichever direction the
            // light comes. Depth along the light is ignored, as a shadow travels in that
            // direction.
            const float r = std::sqrt(splitsDot(caster.worldBounds.extent, caster.worldBounds.extent));
            const auto misses =
                static_cast<uint32_t>(shadowCircleMisses(x, y, r, circleX, circleY, circleRadius));
            // Lanes of invalid or unused splits hold zero circles and can report misses that mean
            // nothing, so they are masked out.
            caster.splitMask &= ~(misses & validSplits);
        }
        if (splitCount > 1) {
            for (int32_t i = 0; i < splitCount; ++i) {
                // The valid test must come first: volumes of invalid splits were not built.
                // Checking the mask next avoids the plane test for splits that the circles have
                // already ruled out.
                if (splits[i].valid && (caster.splitMask & (1u << i)) != 0 &&
                    !shadowBoxInsideVolume(volumes[i], volumeLanes[i], caster.worldBounds)) {
                    caster.splitMask &= ~(1u << i);
                }
            }
        }
    }
}

} // namespace vireo
