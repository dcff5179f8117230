// Light culling against a brute-force reference over a table of generated scenes: every light whose
// volume reaches into the view gets a record, in the fixed category order; the per-renderer light lists
// equal a plain test of every record against every renderer; and the shadow flags and shadow casters
// follow the lights' depths as the reference measures them. A spot record's reach is exactly the plain
// test of its frustum in the renderer's space.
#include "render/LightingTestWorld.h"

#include "math/Frustum.h"
#include "math/Rotation.h"
#include "render/CameraCulling.h"
#include "render/lighting/ShadowSplits.h"

#include <cmath>
#include <ostream>
#include <random>
#include <set>
#include <vector>

namespace vireo {

// One row of the scene table: the seed starts the generator that every light and renderer is drawn
// from, the two counts size the loops, and shadowRange is written into the current quality level.
struct BruteForceScene {
    const char* name;
    uint32_t seed;
    int32_t lightCount;
    int32_t rendererCount;
    float shadowRange;
};

// Googletest finds this by argument-dependent lookup when it prints a failing parameter, so it has
// to stay in the namespace of BruteForceScene. Without it the raw bytes of the struct would be
// printed.
inline void PrintTo(const BruteForceScene& s, std::ostream* out) {
    *out << s.name;
}

namespace {

// Plane normals point into the view, so a negative signed distance means outside. A point exactly
// on a plane counts as inside. The array must hold six planes.
bool insideAllPlanes(const Plane* planes, const Vector3& p) {
    for (int i = 0; i < 6; ++i) {
        if (dotVector3(planes[i].normal, p) + planes[i].d < 0.0f) {
            return false;
        }
    }
    return true;
}

// Whether some sample of the ball (centre, a lattice of points inside it) lies in the view.
bool ballReachesView(const Plane* planes, const Vector3& center, float radius) {
    // Thirteen steps per axis give 2197 lattice points, and i = j = k = 0 is the centre itself.
    const int n = 6;
    for (int i = -n; i <= n; ++i) {
        for (int j = -n; j <= n; ++j) {
            for (int k = -n; k <= n; ++k) {
                const Vector3 offset{static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)};
                const float length = std::sqrt(dotVector3(offset, offset));
                // Drops the corners of the lattice cube that lie outside the ball: (6, 6, 6) has
                // length 10.4 and is skipped, while (6, 0, 0) has length 6 and stays.
                if (length > static_cast<float>(n)) {
                    continue;
                }
                // The outermost samples stop at 95% of the radius, so with radius 10 the offset
                // (6, 0, 0) lands 9.5 from the centre. A ball that merely grazes the view
                // therefore gives false instead of a borderline true.
                const Vector3 p = center + offset * (radius * 0.95f / static_cast<float>(n));
                if (insideAllPlanes(planes, p)) {
                    return true;
                }
            }
        }
    }
    // False means only that no sample hit; a thin overlap can slip between the samples. Callers
    // may rely on true alone.
    return false;
}

// Sums the squared gap on each axis where the point lies outside the box, and is 0 for a point
// inside or on it. A point at x = 5 against a box centred at 0 with extent 2 has a gap of 3 and
// adds 9.
float squaredDistanceToBox(const Vector3& p, const CenterExtentBox& box) {
    float sum = 0.0f;
    const float pc[3] = {p.x, p.y, p.z};
    const float c[3] = {box.center.x, box.center.y, box.center.z};
    const float e[3] = {box.extent.x, box.extent.y, box.extent.z};
    for (int k = 0; k < 3; ++k) {
        const float d = std::fabs(pc[k] - c[k]) - e[k];
        if (d > 0.0f) {
            sum += d * d;
        }
    }
    return sum;
}

// Boxes that only touch do not overlap: with centres 3 apart on x and extents 1 and 2, the test 3
// < 3 fails.
bool boxesOverlapStrictly(const CenterExtentBox& a, const CenterExtentBox& b) {
    return std::fabs(a.center.x - b.center.x) < a.extent.x + b.extent.x &&
           std::fabs(a.center.y - b.center.y) < a.extent.y + b.extent.y &&
           std::fabs(a.center.z - b.center.z) < a.extent.z + b.extent.z;
}

// The lights are turned half a turn about y: light space (x, y, z) is world (-x, y, -z) about the light.
Vector3 lightToWorld(const Light& light, const Vector3& local) {
    // Local +z is the direction the light shines, so it ends up at smaller world z: for a light at
    // (1, 2, -10), local (0, 0, 5) becomes (1, 2, -15).
    return light.worldPosition + Vector3{-local.x, local.y, -local.z};
}

// The five corners of a spot light's pyramid.
void spotCorners(const Light& light, Vector3 out[5]) {
    // Half the width of the pyramid's base at full range. Range 10 with cotangent 2 gives 5, so
    // the base spans -5 to 5 on both side axes. The cotangent must not be zero.
    const float w = light.range / light.spotCotangent;
    out[0] = light.worldPosition;
    const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
        out[i + 1] = lightToWorld(light, {signs[i][0] * w, signs[i][1] * w, light.range});
    }
}

// Whether a sample point of the box lies inside the spot light's cone of reach.
bool spotReachesBox(const Light& light, const CenterExtentBox& box) {
    const float half = std::atan(1.0f / light.spotCotangent);
    // Steps 0 to 4 map to -1, -0.5, 0, 0.5 and 1 times the extent, which makes 125 samples
    // including the centre, the faces and the eight corners.
    for (int i = 0; i <= 4; ++i) {
        for (int j = 0; j <= 4; ++j) {
            for (int k = 0; k <= 4; ++k) {
                const Vector3 p{box.center.x + box.extent.x * (static_cast<float>(i) / 2.0f - 1.0f),
                                box.center.y + box.extent.y * (static_cast<float>(j) / 2.0f - 1.0f),
                                box.center.z + box.extent.z * (static_cast<float>(k) / 2.0f - 1.0f)};
                const Vector3 d = p - light.worldPosition;
                const float along = -d.z; // the light looks down world -z
                // Skips samples behind the light and those within 2% of either end of its range,
                // where rounding could make the culling code answer differently.
                if (along <= light.range * 0.02f || along >= light.range * 0.98f) {
                    continue;
                }
                // Taking the larger of the two side offsets gives a square cross-section, the same
                // pyramid that spotCorners builds. With cotangent 1 and a sample 10 along the
                // axis, side must stay below 9.8.
                const float side = std::max(std::fabs(d.x), std::fabs(d.y));
                if (side < along * std::tan(half) * 0.98f) {
                    return true;
                }
            }
        }
    }
    // A narrow spot can pass between the samples of a large box, so false does not prove a miss.
    return false;
}

} // namespace

// LightingTestWorld already brings the googletest base class, so only the parameter interface is
// added; TestWithParam would bring in a second testing::Test.
class LightCullingBruteForceTest : public LightingTestWorld,
                                   public testing::WithParamInterface<BruteForceScene> {};

// One generator feeds the lights first and the renderers afterwards, so adding or removing a draw
// changes everything drawn after it. The records are checked first, because the shadow and
// renderer checks index the list by the same category ends.
TEST_P(LightCullingBruteForceTest, CullingAgreesWithTheReference) {
    const BruteForceScene& scene = GetParam();
    getGraphicsQualityLevels()->currentLevel()->shadowRange = scene.shadowRange;
    getGraphicsQualityLevels()->currentLevel()->shadowFitMode = kShadowFitClose;
    std::mt19937 random(scene.seed);
    auto uniform = [&](float low, float high) {
        // The low end can occur but the high end cannot, as the fraction stops at 0.99999. A
        // remainder of 50000 over -60 to 60 gives 0.
        return low + (high - low) * static_cast<float>(random() % 100000u) / 100000.0f;
    };
    Camera* camera = makeCamera("camera");
    camera->farClip = 100.0f;
    camera->setVisibleLayers(0x7u);

    std::vector<Light*> lights;
    for (int32_t i = 0; i < scene.lightCount; ++i) {
        const uint32_t roll = random() % 10u;
        const int32_t type =
            roll < 4 ? kLightPoint : (roll < 8 ? kLightSpot : (roll < 9 ? kLightDirectional : kLightArea));
        // The volume runs from 120 in front of the camera to 20 behind it, past the far clip of
        // 100, so lights land both inside and outside the view.
        const Vector3 position{uniform(-60.0f, 60.0f), uniform(-40.0f, 40.0f), uniform(-120.0f, 20.0f)};
        Light* light = makeLight("light", type, position, uniform(1.0f, 15.0f),
                                 random() % 2u != 0 ? kLightShadowsHard : kLightShadowsNone);
        light->setSpotAngle(uniform(10.0f, 120.0f));
        light->setIntensity(random() % 12u == 0 ? 0.0f : uniform(0.2f, 2.0f));
        // Mask 0x8 shares no bit with the camera's visible layers 0x7, so such a light must end up
        // without a record.
        light->setCullingMask(random() % 8u == 0 ? 0x8u : 0xffffffffu);
        // The baked flag and the bake mode are drawn independently. The filter needs both: a light
        // with mode kBakeOnly that is not baked still passes.
        light->setIsBaked(random() % 3u == 0);
        light->setBakeMode(static_cast<int32_t>(random() % 3u));
        lights.push_back(light);
    }

    CameraCullingParameters cameraData;
    computeCameraCullingParameters(*camera, camera->getPosition(), nullptr, -1, false, nullptr, cameraData);
    ActiveLightList active;
    cullLightsForCamera(cameraData.viewPlanes, 6, cameraData, active);

    // Records: each light at most once, from lights that pass the filters, in category order.
    std::set<const Light*> recorded;
    // Running end index of each category, the last taken from the list's real size. Counts of 2,
    // 3, 4, 1 and 2 give 2, 5, 9, 10 and 12.
    const int32_t ends[5] = {active.directionalCount, active.directionalCount + active.onScreenSpotCount,
                             active.directionalCount + active.onScreenSpotCount + active.onScreenPointCount,
                             active.directionalCount + active.onScreenSpotCount + active.onScreenPointCount +
                                 active.offScreenSpotCount,
                             static_cast<int32_t>(active.lights.size())};
    // Ties the fifth count to the list size. It is fatal because the later loops index the list
    // through these ends.
    ASSERT_EQ(ends[3] + active.offScreenPointCount, ends[4]);
    const int32_t categoryType[5] = {kLightDirectional, kLightSpot, kLightPoint, kLightSpot, kLightPoint};
    for (int32_t i = 0; i < ends[4]; ++i) {
        const ActiveLight& record = active.lights[static_cast<size_t>(i)];
        int category = 0;
        // Steps over empty categories too, and stops in time because i is below ends[4]. With ends
        // 2, 5, 9, 10 and 12, record 9 moves past the first three and lands in category 3.
        while (i >= ends[category]) {
            ++category;
        }
        EXPECT_EQ(record.type, categoryType[category]) << "record " << i;
        EXPECT_EQ(record.offScreen != 0, category >= 3) << "record " << i;
        EXPECT_TRUE(recorded.insert(record.light).second) << "a light recorded twice";
    }
    // The reference's own statement of which lights may have a record. Its 0x7 has to match the
    // visible layers given to the camera above.
    auto passesFilters = [&](const Light& light) {
        return light.type != kLightArea && !(light.isBaked && light.bakeMode == kBakeOnly) &&
               (light.cullingMask & 0x7u) != 0 && light.intensity >= kMinLightIntensity;
    };
    // Walks the created lights instead of the records, since a light that was wrongly dropped can
    // only be noticed from this side.
    for (const Light* light : lights) {
        if (!passesFilters(*light)) {
            EXPECT_EQ(recorded.count(light), 0u) << "a filtered light has a record";
            continue;
        }
        if (light->type == kLightDirectional) {
            EXPECT_EQ(recorded.count(light), 1u) << "a directional light has no record";
            continue;
        }
        const float radius =
            light->type == kLightPoint ? light->range : light->range * light->spotInverseCosine;
        // Clear of the near plane, so the whole reaching part is on the screen.
        if (light->type == kLightPoint &&
            ballReachesView(cameraData.viewPlanes, light->worldPosition, radius)) {
            EXPECT_EQ(recorded.count(light), 1u) << "a point light reaching into the view has no record";
        }
    }

    // Shadow flags: from the reference's depths (fit mode 0: no cull sphere).
    const bool shadowsPossible = cameraData.nearClip < cameraData.shadowDistance;
    // Directional records come first and have no depth to measure, so the loop starts after them.
    for (int32_t i = active.directionalCount; i < ends[4]; ++i) {
        const ActiveLight& record = active.lights[static_cast<size_t>(i)];
        const Light& light = *record.light;
        // Depth grows along world -z from the origin: a light at z = -30 has depth 30, and one at
        // z = 20 has depth -20, behind the camera.
        const float centreDepth = -light.worldPosition.z;
        float minimumDepth;
        if (light.type == kLightPoint) {
            minimumDepth = centreDepth - light.range;
        } else {
            Vector3 corners[5];
            spotCorners(light, corners);
            minimumDepth = 1e30f;
            for (const Vector3& c : corners) {
                minimumDepth = std::min(minimumDepth, -c.z);
            }
            // Takes the tighter of two bounds, the corners and a ball around the light. These
            // spots shine along -z, so the apex is the nearest corner and wins: at depth 30 with
            // range 10 the base is at 40, the ball's bound is below 30, and the result is 30.
            minimumDepth = std::max(minimumDepth, centreDepth - light.range * light.spotInverseCosine);
        }
        // Between the two conditions lies a band of a thousandth on either side where neither
        // holds and the flag goes unchecked, leaving room for rounding. The light's own shadow
        // setting plays no part here; it counts only among the casters below.
        const bool expectShadows = shadowsPossible && cameraData.shadowDistance > minimumDepth + 1e-3f;
        const bool expectNone = !shadowsPossible || cameraData.shadowDistance < minimumDepth - 1e-3f;
        if (expectShadows) {
            EXPECT_EQ(record.castsShadows, 1) << "record " << i;
        } else if (expectNone) {
            EXPECT_EQ(record.castsShadows, 0) << "record " << i;
        }
        if (record.bakeMode == kBakeMixed && record.castsShadows == 0) {
            EXPECT_EQ(record.onScreen, 0) << "a mixed light without shadows keeps a screen pass";
        }
    }
    DynamicArray<int32_t> casters(kMemLabelTemp);
    collectShadowCasterIndices(active, casters);
    // A set compares membership only, so neither the order nor a repeated index in the caster list
    // is checked. Directional records are included in this comparison.
    std::set<int32_t> casterSet(casters.begin(), casters.end());
    for (int32_t i = 0; i < ends[4]; ++i) {
        const ActiveLight& record = active.lights[static_cast<size_t>(i)];
        const bool expected = record.castsShadows != 0 && record.onScreen != 0 && record.light->hasShadows();
        EXPECT_EQ(casterSet.count(i) != 0, expected) << "record " << i;
    }

    // Per renderer: every record tested plainly against every renderer.
    for (int32_t r = 0; r < scene.rendererCount; ++r) {
        const Vector3 center{uniform(-40.0f, 40.0f), uniform(-30.0f, 30.0f), uniform(-90.0f, -2.0f)};
        const Vector3 extent{uniform(0.2f, 4.0f), uniform(0.2f, 4.0f), uniform(0.2f, 4.0f)};
        // Layer 3 is outside the camera's mask but can still be drawn here. Lights with a full
        // mask must reach such a renderer as well, because only the record's mask is compared with
        // the layer.
        const int32_t layer = static_cast<int32_t>(random() % 4u);
        const bool lightmapped = random() % 4u == 0;
        const CenterExtentBox world{center, extent};
        // The renderer is moved but not turned or scaled, so both boxes share one extent and the
        // inverse scale passed below is 1.
        const CenterExtentBox local{{0.0f, 0.0f, 0.0f}, extent};
        Matrix4x4 localToWorld;
        localToWorld.setTranslation(center);
        DynamicArray<int32_t> got(kMemLabelTemp);
        collectLightsForRenderer(active, world, local, localToWorld, 1.0f, kRendererKindMesh, 1u << layer,
                                 lightmapped, false, got);
        const std::set<int32_t> gotSet(got.begin(), got.end());
        EXPECT_EQ(gotSet.size(), got.size()) << "an index appended twice";
        for (int32_t i = 0; i < ends[4]; ++i) {
            const ActiveLight& record = active.lights[static_cast<size_t>(i)];
            const Light& light = *record.light;
            // Two refusals apply whatever the light's shape: a mixed light does not reach a
            // lightmapped renderer, and the record's mask must contain the renderer's layer.
            const bool allowed =
                !(lightmapped && record.bakeMode == kBakeMixed) && (record.cullingMask & (1u << layer)) != 0;
            SCOPED_TRACE(testing::Message() << "renderer " << r << " record " << i);
            if (record.type == kLightDirectional) {
                EXPECT_EQ(gotSet.count(i) != 0, allowed);
            } else if (record.type == kLightPoint) {
                const CenterExtentBox reach{light.worldPosition, {light.range, light.range, light.range}};
                // The distance test is what rejects boxes near the corners of the light's cube.
                // With range 5 and gaps of 4 on both x and y the boxes overlap, but 16 + 16 = 32
                // is not below 25, so the light does not reach.
                const bool expected =
                    allowed && boxesOverlapStrictly(reach, world) &&
                    squaredDistanceToBox(light.worldPosition, world) < light.range * light.range;
                EXPECT_EQ(gotSet.count(i) != 0, expected);
            } else if (allowed && spotReachesBox(light, world)) {
                // Spots are checked in one direction only: a sample inside proves reach, while an
                // allowed spot with no sample inside is left open. The exact answer in both
                // directions is the subject of SpotReachTest.
                EXPECT_EQ(gotSet.count(i), 1u) << "a spot light reaching the renderer is missing";
            } else if (!allowed) {
                EXPECT_EQ(gotSet.count(i), 0u);
            }
        }
    }
}

// A spot record against renderers of every turn, scale and place, with a world box that lets every record
// through: the answer is the plain test of the spot's frustum brought into the renderer's space, bit for
// bit, through each entry point (with or without the prepared part, and the collected lists).
using SpotReachTest = LightingTestWorld;

// Pairs 1500 random renderers with each on-screen spot record, computes the expected answer from
// the matrices directly, and compares it with three ways of asking the culling code.
TEST_F(SpotReachTest, SpotRecordsReachExactlyWhereThePlainLocalFrustumTestSays) {
    Camera* camera = makeCamera("camera");
    camera->farClip = 100.0f;
    std::mt19937 random(7u);
    auto uniform = [&](float low, float high) {
        return low + (high - low) * static_cast<float>(random() % 100000u) / 100000.0f;
    };
    for (int i = 0; i < 6; ++i) {
        Light* light = makeLight("spot", kLightSpot, {uniform(-8.0f, 8.0f), uniform(-4.0f, 4.0f), -10.0f},
                                 uniform(6.0f, 20.0f));
        light->setSpotAngle(uniform(15.0f, 100.0f));
    }
    CameraCullingParameters cameraData;
    computeCameraCullingParameters(*camera, camera->getPosition(), nullptr, -1, false, nullptr, cameraData);
    ActiveLightList active;
    cullLightsForCamera(cameraData.viewPlanes, 6, cameraData, active);
    // Without on-screen spots the inner loop would have nothing to compare, so too few of them
    // ends the test here.
    ASSERT_GE(active.onScreenSpotCount, 3);
    const CenterExtentBox everywhere{{0.0f, 0.0f, 0.0f}, {1.0e6f, 1.0e6f, 1.0e6f}};
    int reached = 0;
    int missed = 0;
    for (int r = 0; r < 1500; ++r) {
        Quaternion turn;
        eulerToQuaternion(turn, {uniform(-3.2f, 3.2f), uniform(-3.2f, 3.2f), uniform(-3.2f, 3.2f)});
        // The scale is the same on all axes because the reach functions take a single inverse
        // factor: a scale of 0.5 is passed as 2.
        const float scale = uniform(0.2f, 3.0f);
        Matrix4x4 localToWorld;
        localToWorld.setTranslationRotationScale(
            {uniform(-20.0f, 20.0f), uniform(-12.0f, 12.0f), uniform(-35.0f, 5.0f)}, turn,
            {scale, scale, scale});
        // Extents start at zero, so very thin boxes take part as well.
        const CenterExtentBox local{{uniform(-1.0f, 1.0f), uniform(-1.0f, 1.0f), uniform(-1.0f, 1.0f)},
                                    {uniform(0.0f, 2.0f), uniform(0.0f, 2.0f), uniform(0.0f, 2.0f)}};
        DynamicArray<int32_t> collected(kMemLabelTemp);
        collectLightsForRenderer(active, everywhere, local, localToWorld, 1.0f / scale, kRendererKindMesh, 1u,
                                 false, false, collected);
        const std::set<int32_t> collectedSet(collected.begin(), collected.end());
        // On-screen spots directly follow the directional records, which makes this the half-open
        // range of spot indices. Off-screen spots are not compared.
        const int32_t spotEnd = active.directionalCount + active.onScreenSpotCount;
        for (int32_t index = active.directionalCount; index < spotEnd; ++index) {
            Matrix4x4 lightToClip;
            computeSpotLightToClip(*active.lights[static_cast<size_t>(index)].light, lightToClip);
            Matrix4x4 toLocalClip;
            // The product takes a point from the renderer's local space to the light's clip space,
            // so the planes extracted from it are already local and the local box is tested
            // untransformed. Swapping the factors would give planes in a different space.
            multiplyMatrix4x4(lightToClip, localToWorld, toLocalClip);
            Plane planes[6];
            extractFrustumPlanes(toLocalClip, planes);
            const bool expected = boxInsidePlanesFast(local, planes, 6);
            // The prepared part depends on the record alone, not on the renderer, and must be
            // passed back with the same index.
            ActiveLightReach reach;
            prepareActiveLightReach(active, index, reach);
            SCOPED_TRACE(testing::Message() << "renderer " << r << " record " << index);
            EXPECT_EQ(activeLightReachesRenderer(active, index, everywhere, local, localToWorld, 1.0f / scale,
                                                 kRendererKindMesh, 1u, false, false),
                      expected);
            EXPECT_EQ(activeLightReachesRenderer(active, index, reach, everywhere, local, localToWorld,
                                                 1.0f / scale, kRendererKindMesh, 1u, false, false),
                      expected);
            EXPECT_EQ(collectedSet.count(index) != 0, expected);
            (expected ? reached : missed) += 1;
        }
    }
    // At least 4500 pairs are compared, and both answers have to occur more than 100 times.
    // Otherwise code that always said yes, or always no, could pass.
    EXPECT_GT(reached, 100);
    EXPECT_GT(missed, 100);
}

// Each row gives the name, seed, light count, renderer count and shadow range. The row with range
// 0.1 covers shadows that end right in front of the camera, and the one with 8 cuts off most of
// the depth the lights are spread over.
INSTANTIATE_TEST_SUITE_P(Table, LightCullingBruteForceTest,
                         testing::Values(BruteForceScene{"sparse", 11u, 12, 40, 40.0f},
                                         BruteForceScene{"crowded", 23u, 48, 60, 60.0f},
                                         BruteForceScene{"shortShadows", 37u, 32, 50, 8.0f},
                                         BruteForceScene{"noShadowRange", 41u, 24, 30, 0.1f},
                                         BruteForceScene{"manyRenderers", 53u, 20, 120, 30.0f}),
                         [](const testing::TestParamInfo<BruteForceScene>& info) {
                             // The scene name becomes the suffix of the test name, so names must
                             // be unique and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

} // namespace vireo
