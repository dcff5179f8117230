// Covers the island pass's matching of the constraints the low level broke in a step (the pairs of bodies
// whose contact impulse passed a body's report threshold) with the scene's interactions, through a real
// scene: a box resting on a static box with a threshold below its weight's impulse per step marks its actor
// pair, one with a threshold above it does not; a box resting across two static boxes is one low-level
// entry (the box and the world), which marks exactly one of its two pairs.

#include "SceneStepTestScene.h"
#include "physics-sdk/geometry/ContactReports.h"
#include "physics-sdk/lowlevel/LowLevelObjectEntryPoints.h"

#include <gtest/gtest.h>

namespace vireo::physicssdk::geometrytest {
namespace {

constexpr float kBrokenStepDt = 1.0f / 60.0f;
constexpr float kBrokenGravity = 9.81f;
constexpr float kBrokenMass = 2.0f;
constexpr float kBrokenBoxHalf = 0.5f;
// What the contacts take each step to hold the resting box.
constexpr float kBrokenWeightImpulse = kBrokenMass * kBrokenGravity * kBrokenStepDt;

struct BrokenCase {
    const char* name;
    float threshold; // the box's report threshold, as a share of the weight's impulse
    int grounds;     // static boxes under the box, side by side
    uint32_t expectedEntries;
    uint32_t expectedMarked;
};

class SceneBrokenConstraintsTest : public SceneStepTestScene,
                                   public testing::WithParamInterface<BrokenCase> {};

TEST_P(SceneBrokenConstraintsTest, TheLowLevelsBrokenPairsMarkOneInteractionEach) {
    const BrokenCase& c = GetParam();
    makeStepScene(Vector3{0.0f, -kBrokenGravity, 0.0f});
    // The grounds' tops at y = 0; with two, the box rests across the seam between them.
    for (int g = 0; g < c.grounds; ++g) {
        const float x = c.grounds == 1 ? 0.0f : (g == 0 ? -1.0f : 1.0f);
        makeStaticBox(Vector3{1.0f, 0.5f, 1.0f}, Vector3{x, -0.5f, 0.0f});
    }
    BodyCoreDescriptor descriptor = boxBodyDescriptor(Vector3{kBrokenBoxHalf, kBrokenBoxHalf, kBrokenBoxHalf},
                                                      Vector3{0.0f, kBrokenBoxHalf, 0.0f}, kBrokenMass);
    descriptor.pairSetting = c.threshold * kBrokenWeightImpulse;
    RigidBodyCore* box = makeBody(descriptor);
    makeBoxShape(box, Vector3{kBrokenBoxHalf, kBrokenBoxHalf, kBrokenBoxHalf});
    for (int n = 0; n < 30; ++n) {
        stepOnce(kBrokenStepDt);
    }
    EXPECT_NEAR(box->massPose.position.y, kBrokenBoxHalf, 0.01f) << "the box rests on the grounds";
    EXPECT_EQ(getLowLevelBrokenCount(stepScene->lowLevelContext), c.expectedEntries);
    ScenePairManager* pairs = stepScene->stepPairManager;
    ASSERT_NE(pairs, nullptr);
    ASSERT_EQ(pairs->interactionCount(), static_cast<uint32_t>(c.grounds));
    uint32_t marked = 0;
    for (uint32_t i = 0; i < pairs->interactionCount(); ++i) {
        const ActorPair* owner = pairs->interactionAt(i)->actorPair;
        ASSERT_NE(owner, nullptr);
        marked += owner->broken;
    }
    EXPECT_EQ(marked, c.expectedMarked);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, SceneBrokenConstraintsTest,
                         testing::Values(BrokenCase{"BelowTheWeight", 0.3f, 1, 1, 1},
                                         BrokenCase{"AboveTheWeight", 3.0f, 1, 0, 0},
                                         BrokenCase{"AcrossTwoGrounds", 0.3f, 2, 1, 1}),
                         [](const testing::TestParamInfo<BrokenCase>& info) { return info.param.name; });

} // namespace
} // namespace vireo::physicssdk::geometrytest
