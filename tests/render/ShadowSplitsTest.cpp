// The geometry of directional shadows: split distances, the split-sphere depth factor and cull sphere, the
// caster volume of a light around the view, the split masks of the casters, the shadow cull test of a
// light's bounds (the cull sphere, else the plane at the shadow distance) and the power-of-two rounding.
#include "render/lighting/ShadowSplits.h"

#include "gfx/textures/Texture.h"

#include "math/Frustum.h"
#include "render/lighting/Light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vireo {

struct SplitDistanceCase {
    int32_t count;
    std::vector<float> fractions;
};

class ShadowSplitDistanceTest : public testing::TestWithParam<SplitDistanceCase> {};

TEST_P(ShadowSplitDistanceTest, SplitsTheShadowRangeAtTheFixedFractions) {
    const SplitDistanceCase& c = GetParam();
    float distances[5] = {};
    float fractions[5] = {};
    const float nearClip = 0.5f;
    const float shadowDistance = 80.5f;
    computeShadowSplitDistances(nearClip, shadowDistance, c.count, distances, fractions);
    ASSERT_EQ(c.fractions.size(), static_cast<size_t>(c.count + 1));
    for (int32_t i = 0; i <= c.count; ++i) {
        EXPECT_FLOAT_EQ(fractions[i], c.fractions[static_cast<size_t>(i)]) << i;
        EXPECT_FLOAT_EQ(distances[i],
                        nearClip + (shadowDistance - nearClip) * c.fractions[static_cast<size_t>(i)])
            << i;
    }
    extendShadowSplitDistances(c.count, distances, fractions);
    for (int32_t i = c.count + 1; i <= kMaxShadowSplits; ++i) {
        EXPECT_FLOAT_EQ(distances[i], distances[i - 1] * kShadowSplitExtensionFactor) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ShadowSplitDistanceTest,
                         testing::Values(SplitDistanceCase{1, {0.0f, 1.0f}},
                                         SplitDistanceCase{2, {0.0f, kShadowSplitFractions2[0], 1.0f}},
                                         SplitDistanceCase{4,
                                                           {0.0f, kShadowSplitFractions4[0],
                                                            kShadowSplitFractions4[1],
                                                            kShadowSplitFractions4[2], 1.0f}}));

TEST(ShadowSplitGeometryTest, TheSplitSphereDepthFactorIsAlwaysANumber) {
    // B above one half with a wide frustum makes the radicand negative; k 0 would divide by zero.
    const float cases[][2] = {{0.9f, 2.0f}, {1.0f, 3.0f}, {0.5f, 0.0f}, {0.25f, 1.5f}};
    for (const auto& c : cases) {
        const float factor = computeSplitSphereDepthFactor(c[0], c[1]);
        EXPECT_TRUE(std::isfinite(factor)) << "B " << c[0] << " k " << c[1];
    }
    // Where the radicand is positive the factor is the formula's value.
    const float b = 0.25f;
    const float k = 1.5f;
    EXPECT_FLOAT_EQ(computeSplitSphereDepthFactor(b, k),
                    (b + std::sqrt(b * b + (1 - b) * (1 - b) * k * k - b * b * k * k)) / (k * k));
}

TEST(ShadowSplitGeometryTest, TheCullSphereSitsOnTheViewAxisOnlyForSplitSpheres) {
    Matrix4x4 cameraToWorld;
    cameraToWorld.setTranslation({1.0f, 2.0f, 3.0f});
    Vector3 center;
    float radius = 0.0f;
    EXPECT_FALSE(
        computeShadowCullSphere(kShadowFitClose, cameraToWorld, 60.0f, 1000.0f, 50.0f, center, radius));
    ASSERT_TRUE(computeShadowCullSphere(kShadowFitSplitSpheres, cameraToWorld, 60.0f, 1000.0f, 50.0f, center,
                                        radius));
    const float b = computeShadowSphereFactor(60.0f);
    EXPECT_FLOAT_EQ(b, (1.0f - 60.0f / kShadowSphereAngle) * kShadowSphereFactor);
    EXPECT_FLOAT_EQ(center.x, 1.0f);
    EXPECT_FLOAT_EQ(center.z, 3.0f - b * 50.0f);
    EXPECT_FLOAT_EQ(radius, (1.0f - b) * 50.0f);
    // A far plane nearer than the shadow distance bounds the radius.
    ASSERT_TRUE(
        computeShadowCullSphere(kShadowFitSplitSpheres, cameraToWorld, 60.0f, 20.0f, 50.0f, center, radius));
    EXPECT_FLOAT_EQ(radius, (1.0f - b) * 20.0f);
}

namespace {

// A camera at the origin looking down -z (60 degrees, near 1, far 50): its six planes.
void shadowTestCameraPlanes(Plane planes[6]) {
    Matrix4x4 projection;
    projection.setPerspective(60.0f, 1.0f, 1.0f, 50.0f);
    extractFrustumPlanes(projection, planes);
}

CameraCullingParameters shadowTestCameraData() {
    CameraCullingParameters data;
    shadowTestCameraPlanes(data.shadowPlanes);
    data.nearClip = 1.0f;
    data.farClip = 50.0f;
    data.shadowDistance = 50.0f;
    return data;
}

} // namespace

TEST(ShadowSplitGeometryTest, TheCasterVolumeOfADirectionalLightHoldsTheViewAndWhatLiesUpTheLight) {
    Plane planes[6];
    shadowTestCameraPlanes(planes);
    ShadowCullPlanes volume;
    const Vector3 down{0.0f, -1.0f, 0.0f};
    buildShadowCasterCullPlanes(planes, kLightDirectional, down, volume);
    ASSERT_GT(volume.count, 0);
    ASSERT_LE(volume.count, kMaxShadowCullPlanes);
    // Every corner of the view lies in the volume.
    const float t = std::tan(30.0f * 3.14159265f / 180.0f);
    // Just inside each corner of the near and far faces.
    for (float depth : {1.001f, 49.95f}) {
        for (float sx : {-1.0f, 1.0f}) {
            for (float sy : {-1.0f, 1.0f}) {
                const Vector3 corner{sx * t * depth * 0.999f, sy * t * depth * 0.999f, -depth};
                for (int32_t i = 0; i < volume.count; ++i) {
                    EXPECT_GE(dotVector3(volume.planes[i].normal, corner) + volume.planes[i].d, -1e-3f)
                        << "plane " << i << " corner " << sx << " " << sy << " " << depth;
                }
            }
        }
    }
    const auto inside = [&](const Vector3& center) {
        return boxInsidePlanes(volume.planes, volume.count, {center, {0.5f, 0.5f, 0.5f}});
    };
    EXPECT_TRUE(inside({0.0f, 200.0f, -20.0f})) << "above the view, up the light";
    EXPECT_FALSE(inside({0.0f, -200.0f, -20.0f})) << "below the view, down the light";
    EXPECT_FALSE(inside({300.0f, 200.0f, -20.0f})) << "up the light but beside the view";
    EXPECT_FALSE(inside({0.0f, 200.0f, 40.0f})) << "up the light but behind the camera";
}

TEST(ShadowSplitGeometryTest, ACloseFitOfOneSplitLeavesTheCollectedMasksAndOtherFitsSetThemAll) {
    ShadowCaster casters[3];
    for (ShadowCaster& caster : casters) {
        caster.splitMask = 0xdeadbeefu;
    }
    ShadowSplitSphere split;
    split.valid = true;
    assignShadowCastersToSplits(casters, 3, &split, 1, kShadowFitClose, {1, 0, 0}, {0, 0, 1}, {0, -1, 0},
                                shadowTestCameraData());
    for (const ShadowCaster& caster : casters) {
        EXPECT_EQ(caster.splitMask, 0xdeadbeefu);
    }
    split.radius = 1e6f;
    assignShadowCastersToSplits(casters, 3, &split, 1, kShadowFitSplitSpheres, {1, 0, 0}, {0, 0, 1},
                                {0, -1, 0}, shadowTestCameraData());
    for (const ShadowCaster& caster : casters) {
        EXPECT_EQ(caster.splitMask, 1u);
    }
}

TEST(ShadowSplitGeometryTest, ACasterWhoseCircleMissesASplitsCircleLeavesThatSplit) {
    // The light shines straight down; its plane axes are x and z.
    ShadowSplitSphere splits[2];
    splits[0] = {true, {0.0f, 0.0f, -5.0f}, 4.0f, 1.0f, 10.0f};
    splits[1] = {true, {0.0f, 0.0f, -25.0f}, 15.0f, 10.0f, 50.0f};
    ShadowCaster casters[2];
    // Near the first split's circle only, and high above the view (up the light).
    casters[0].worldBounds = {{0.0f, 30.0f, -5.0f}, {1.0f, 1.0f, 1.0f}};
    // Far from the first circle, inside the second.
    casters[1].worldBounds = {{0.0f, 30.0f, -30.0f}, {1.0f, 1.0f, 1.0f}};
    assignShadowCastersToSplits(casters, 2, splits, 2, kShadowFitSplitSpheres, {1, 0, 0}, {0, 0, 1},
                                {0, -1, 0}, shadowTestCameraData());
    EXPECT_EQ(casters[0].splitMask & 1u, 1u);
    EXPECT_EQ(casters[1].splitMask & 1u, 0u);
    EXPECT_EQ(casters[1].splitMask & 2u, 2u);
}

struct ShadowCullVolumeCase {
    const char* name;
    bool useSphere;
    Vector3 center;
    Vector3 extent;
};

class ShadowCullVolumeTest : public testing::TestWithParam<ShadowCullVolumeCase> {};

// The camera of shadowTestCameraData with a cull sphere of radius 5 at (0, 0, -20) when the case uses one.
// The expected answer is worked out here: with the sphere, the box's nearest point to the sphere's centre
// lies within the radius; without it, the box reaches the near side of the plane at the shadow distance
// (z > -50), wherever it lies beside or behind the view.
TEST_P(ShadowCullVolumeTest, TheSphereOrTheShadowDistancePlaneDecides) {
    const ShadowCullVolumeCase& c = GetParam();
    CameraCullingParameters data = shadowTestCameraData();
    const Vector3 sphereCenter{0.0f, 0.0f, -20.0f};
    const float radius = 5.0f;
    data.useShadowSphere = c.useSphere ? 1 : 0;
    data.shadowSphereCenter = sphereCenter;
    data.shadowSphereRadius = radius;
    data.shadowSphereRadiusSquared = radius * radius;
    CenterExtentBox box;
    box.center = c.center;
    box.extent = c.extent;
    bool expected = false;
    if (c.useSphere) {
        float squared = 0.0f;
        const float centre[3] = {sphereCenter.x, sphereCenter.y, sphereCenter.z};
        const float middle[3] = {c.center.x, c.center.y, c.center.z};
        const float half[3] = {c.extent.x, c.extent.y, c.extent.z};
        for (int axis = 0; axis < 3; ++axis) {
            const float nearest =
                std::fmax(middle[axis] - half[axis], std::fmin(centre[axis], middle[axis] + half[axis]));
            squared += (nearest - centre[axis]) * (nearest - centre[axis]);
        }
        expected = squared <= radius * radius;
    } else {
        expected = c.center.z + c.extent.z > -50.0f;
    }
    EXPECT_EQ(testShadowCullVolume(data, box), expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShadowCullVolumeTest,
    testing::Values(
        ShadowCullVolumeCase{"insideTheSphere", true, {0.0f, 1.0f, -21.0f}, {0.5f, 0.5f, 0.5f}},
        ShadowCullVolumeCase{"touchingTheSphere", true, {6.0f, 0.0f, -20.0f}, {1.5f, 1.0f, 1.0f}},
        // Inside the camera's frustum but far from the sphere.
        ShadowCullVolumeCase{"inTheViewOutsideTheSphere", true, {0.0f, 0.0f, -45.0f}, {1.0f, 1.0f, 1.0f}},
        ShadowCullVolumeCase{"beyondTheShadowDistance", false, {0.0f, 0.0f, -60.0f}, {1.0f, 1.0f, 1.0f}},
        ShadowCullVolumeCase{"besideTheView", false, {40.0f, 0.0f, -10.0f}, {1.0f, 1.0f, 1.0f}},
        ShadowCullVolumeCase{"behindTheCamera", false, {0.0f, 0.0f, 5.0f}, {1.0f, 1.0f, 1.0f}},
        ShadowCullVolumeCase{"acrossTheShadowDistance", false, {0.0f, 0.0f, -50.5f}, {1.0f, 1.0f, 1.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

struct PowerOfTwoCase {
    uint32_t value;
};

class NextPowerOfTwoTest : public testing::TestWithParam<PowerOfTwoCase> {};

// The expected value is the least power of two at or above the value, found by doubling in 64 bits; one
// past 2^32 wraps to 0 in 32 bits, as 0 itself gives 0.
TEST_P(NextPowerOfTwoTest, GivesTheLeastPowerOfTwoAtOrAboveInThirtyTwoBits) {
    const uint32_t value = GetParam().value;
    uint64_t power = 1;
    while (power < value) {
        power *= 2;
    }
    const uint32_t expected = value == 0 ? 0u : static_cast<uint32_t>(power);
    EXPECT_EQ(nextPowerOfTwo(value), expected) << value;
}

INSTANTIATE_TEST_SUITE_P(Table, NextPowerOfTwoTest,
                         testing::Values(PowerOfTwoCase{0}, PowerOfTwoCase{1}, PowerOfTwoCase{2},
                                         PowerOfTwoCase{3}, PowerOfTwoCase{64}, PowerOfTwoCase{65},
                                         PowerOfTwoCase{1000}, PowerOfTwoCase{0x40000001u},
                                         PowerOfTwoCase{0x80000000u}, PowerOfTwoCase{0x80000001u},
                                         PowerOfTwoCase{0xFFFFFFFFu}));

} // namespace vireo
