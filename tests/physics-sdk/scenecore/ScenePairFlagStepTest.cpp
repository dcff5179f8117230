// Covers pair ignore flags on shapes that already overlap, through a real scene's step: two overlapping
// boxes with the ignore flag of their shape pair or of their actor pair set before the first step never
// get an interaction and never push; clearing the flag lets them collide from the next step (contact
// points found, the boxes pushed apart) although the broad phase reported their overlap long before; the
// flag set while they collide takes their contacts away from the next step, and clearing it brings them
// back.

#include "SceneStepTestScene.h"
#include "physics-sdk/scenecore/ContactReports.h"
#include "physics-sdk/scenecore/ScenePairManager.h"

#include <gtest/gtest.h>

namespace vireo::physicssdk::geometrytest {
namespace {

constexpr float kFlagStepDt = 1.0f / 60.0f;
constexpr float kFlagBoxHalf = 0.5f;
// The boxes' centres 0.9 apart on x: they overlap by 0.1.
constexpr float kFlagStartGap = 0.9f;

struct FlagCase {
    const char* name;
    bool onActors;
};

class ScenePairFlagStepTest : public SceneStepTestScene, public testing::WithParamInterface<FlagCase> {
protected:
    void SetUp() override {
        SceneStepTestScene::SetUp();
        makeStepScene(Vector3{0.0f, 0.0f, 0.0f});
        const Vector3 half{kFlagBoxHalf, kFlagBoxHalf, kFlagBoxHalf};
        left = makeBox(half, Vector3{0.0f, 0.0f, 0.0f}, 1.0f);
        right = makeBox(half, Vector3{kFlagStartGap, 0.0f, 0.0f}, 1.0f);
        leftShape = madeShapes[0];
        rightShape = madeShapes[1];
    }

    void setIgnore(bool on) {
        const uint32_t flags = on ? kPairFlagIgnore : 0u;
        if (GetParam().onActors) {
            stepScene->setPairFlags(leftShape->getOwner(), rightShape->getOwner(), flags);
        } else {
            stepScene->setPairFlags(leftShape, rightShape, flags);
        }
    }
    // The contact points of the boxes' interaction in the last step; 0 without an interaction.
    uint32_t contactPoints() const {
        ScenePairManager* pairs = stepScene->stepPairManager;
        if (pairs == nullptr) {
            return 0;
        }
        uint32_t count = 0;
        for (uint32_t i = 0; i < pairs->interactionCount(); ++i) {
            const PairInteraction* pair = pairs->interactionAt(i);
            if (pair->involvesShape(leftShape) && pair->involvesShape(rightShape)) {
                pair->visitContactPoints([](void* context, const Vector3&, const Vector3&,
                                            float) { ++*static_cast<uint32_t*>(context); },
                                         &count);
            }
        }
        return count;
    }
    float gap() const { return right->massPose.position.x - left->massPose.position.x; }

    RigidBodyCore* left = nullptr;
    RigidBodyCore* right = nullptr;
    ShapeCore* leftShape = nullptr;
    ShapeCore* rightShape = nullptr;
};

TEST_P(ScenePairFlagStepTest, ClearingTheIgnoreFlagOfOverlappingBoxesLetsThemCollideFromTheNextStep) {
    setIgnore(true);
    for (int n = 0; n < 3; ++n) {
        stepOnce(kFlagStepDt);
        EXPECT_EQ(contactPoints(), 0u) << "ignored in step " << n;
    }
    EXPECT_EQ(gap(), kFlagStartGap) << "nothing pushed the ignored boxes";
    setIgnore(false);
    stepOnce(kFlagStepDt);
    EXPECT_GT(contactPoints(), 0u) << "contacts in the first step after the flag was cleared";
    EXPECT_GT(gap(), kFlagStartGap) << "and they push the boxes apart";
}

TEST_P(ScenePairFlagStepTest, TheIgnoreFlagSetWhileBoxesCollideTakesTheirContactsAwayUntilItIsCleared) {
    stepOnce(kFlagStepDt);
    ASSERT_GT(contactPoints(), 0u);
    setIgnore(true);
    stepOnce(kFlagStepDt);
    EXPECT_EQ(contactPoints(), 0u);
    const float ignoredGap = gap();
    const float separatingSpeed = right->linearVelocity.x - left->linearVelocity.x;
    stepOnce(kFlagStepDt);
    // Without contacts the boxes only coast at the speed they had.
    EXPECT_NEAR(gap(), ignoredGap + separatingSpeed * kFlagStepDt, 1e-6f);
    ASSERT_LT(gap(), 2.0f * kFlagBoxHalf) << "the boxes still overlap";
    setIgnore(false);
    stepOnce(kFlagStepDt);
    EXPECT_GT(contactPoints(), 0u) << "contacts again in the first step after the flag was cleared";
}

INSTANTIATE_TEST_SUITE_P(Flags, ScenePairFlagStepTest,
                         testing::Values(FlagCase{"ShapePair", false}, FlagCase{"ActorPair", true}),
                         [](const testing::TestParamInfo<FlagCase>& info) { return info.param.name; });

} // namespace
} // namespace vireo::physicssdk::geometrytest
