// Covers boxes resting on a static box, stepped by the scene core's real step over the real low-level
// scene and solver (box pairs through the box-box kernel): a box stays where it was put, level, for skin
// widths of 0 and the SDK's default; the boxes of a resting stack fall asleep in the same step; a box
// landing on a sleeping stack wakes every box of it in the step it lands.

#include "SceneStepTestScene.h"
#include "physics-sdk/geometry/SdkParameterTable.h"

#include <vector>

namespace vireo::physicssdk::geometrytest {
namespace {

const Vector3 kStackUnitHalf{0.5f, 0.5f, 0.5f};
constexpr float kStackG = -9.81f;
constexpr float kStackDt = 1.0f / 60.0f;
constexpr int kStackBoxes = 4;
constexpr int kTallStackBoxes = 10;

class SceneStackTest : public SceneStepTestScene {
protected:
    // A static ground box with its top at y = 0 and count sleepy unit boxes resting on it, one on another.
    void buildStack(int count) {
        makeStepScene(Vector3{0, kStackG, 0});
        makeStaticBox(Vector3{5, 0.5f, 5}, Vector3{0, -0.5f, 0});
        for (int i = 0; i < count; ++i) {
            boxes.push_back(makeBox(kStackUnitHalf, Vector3{0, 0.5f + float(i), 0}, 1.0f, true));
        }
    }
    // Steps until every box sleeps (at most limit steps); answers the step count, or -1.
    int stepUntilAsleep(int limit) {
        for (int n = 1; n <= limit; ++n) {
            stepOnce(kStackDt);
            if (awakeCount() == 0) {
                return n;
            }
        }
        return -1;
    }
    int awakeCount() const {
        int awake = 0;
        for (const RigidBodyCore* box : boxes) {
            awake += box->isAwake() ? 1 : 0;
        }
        return awake;
    }

    std::vector<RigidBodyCore*> boxes;
};

class SceneRestingBoxTest : public SceneStackTest, public ::testing::WithParamInterface<float> {};

TEST_P(SceneRestingBoxTest, ABoxPutOnAStaticBoxStaysWithinATenthOfAMillimetreAndLevel) {
    shapeSkinWidth = GetParam();
    buildStack(1);
    RigidBodyCore* box = boxes[0];
    for (int n = 1; n <= 120; ++n) {
        stepOnce(kStackDt);
        ASSERT_NEAR(box->massPose.position.y, 0.5f, 1e-4f) << "step " << n;
        ASSERT_LT(box->angularVelocity.length(), 1e-3f) << "step " << n;
    }
}

// No skin, and the SDK's default contact skin width (SDK parameter 0).
INSTANTIATE_TEST_SUITE_P(SkinWidths, SceneRestingBoxTest, ::testing::Values(0.0f, kParameterDefault0));

TEST_F(SceneStackTest, TheBoxesOfARestingStackFallAsleepInTheSameStep) {
    buildStack(kTallStackBoxes);
    for (int n = 1; n <= 600 && awakeCount() != 0; ++n) {
        stepOnce(kStackDt);
        const int awake = awakeCount();
        ASSERT_TRUE(awake == 0 || awake == kTallStackBoxes)
            << "step " << n << ": " << awake << " of " << kTallStackBoxes << " boxes awake";
    }
    EXPECT_EQ(awakeCount(), 0);
}

TEST_F(SceneStackTest, ABoxLandingOnASleepingStackWakesEveryBoxOfItInTheStepItLands) {
    buildStack(kStackBoxes);
    ASSERT_GT(stepUntilAsleep(600), 0);
    // Dropped from 0.5 above the top face: it lands after about 0.32 s.
    RigidBodyCore* dropped = makeBox(kStackUnitHalf, Vector3{0, float(kStackBoxes) + 1.0f, 0}, 1.0f, true);
    int firstAwakeStep = -1;
    for (int n = 1; n <= 60 && firstAwakeStep < 0; ++n) {
        stepOnce(kStackDt);
        const int awake = awakeCount();
        ASSERT_TRUE(awake == 0 || awake == kStackBoxes)
            << "step " << n << ": " << awake << " of " << kStackBoxes << " boxes awake";
        if (awake != 0) {
            firstAwakeStep = n;
        }
    }
    EXPECT_GT(firstAwakeStep, 0) << "the landing woke the stack";
    EXPECT_TRUE(dropped->isAwake());
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
