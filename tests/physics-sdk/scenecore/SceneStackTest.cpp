// Covers boxes resting on a static box, stepped by the scene core's real step over the real low-level
// scene and solver (box pairs through the box-box kernel): a box stays where it was put, level, for skin
// widths of 0 and the SDK's default; ten boxes stacked on a static box stay within a millimetre of their
// start for ten seconds and fall asleep; a box a millimetre above a static box settles onto it without
// sinking in (the pair is there from the first step); the boxes of a resting stack fall asleep in the same
// step; once a ten-box stack rests its total kinetic energy never grows from one step to the next; a column
// of ten boxes dropped a centimetre apart settles into a standing column; a box landing on a sleeping stack
// wakes every box of it in the step it lands.

#include "SceneStepTestScene.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"

#include <algorithm>
#include <cmath>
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
    // A static ground box with its top at y = 0 and count sleepy unit boxes on it, one on another, each
    // gap above the one below (resting on it for 0), solved with the given passes.
    void buildStack(int count, float gap = 0.0f, int32_t passes = 8) {
        makeStepScene(Vector3{0, kStackG, 0});
        makeStaticBox(Vector3{5, 0.5f, 5}, Vector3{0, -0.5f, 0});
        for (int i = 0; i < count; ++i) {
            BodyCoreDescriptor descriptor = boxBodyDescriptor(
                kStackUnitHalf, Vector3{0, 0.5f + float(i) * (1.0f + gap) + gap, 0}, 1.0f, true);
            descriptor.solverIterationCount = passes;
            RigidBodyCore* body = makeBody(descriptor);
            makeBoxShape(body, kStackUnitHalf);
            boxes.push_back(body);
        }
    }
    // The boxes' total kinetic energy (unit cubes of mass 1: inertia 1/6 about every axis).
    double kineticEnergy() const {
        double sum = 0.0;
        for (const RigidBodyCore* box : boxes) {
            const Vector3& v = box->linearVelocity;
            const Vector3& w = box->angularVelocity;
            sum += 0.5 * double(v.lengthSquared()) + 0.5 / 6.0 * double(w.lengthSquared());
        }
        return sum;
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

// A millimetre is within the contact functions' margin: the pair exists from the first step, its rows let
// the gap close without the box falling into the static one (without a pair it falls g dt^2 = 2.7 mm in the
// first step and lands 1.7 mm deep).
TEST_F(SceneStackTest, ABoxAMillimetreAboveAStaticBoxSettlesOntoItWithoutSinkingIn) {
    constexpr float kGap = 0.001f;
    makeStepScene(Vector3{0, kStackG, 0});
    makeStaticBox(Vector3{5, 0.5f, 5}, Vector3{0, -0.5f, 0});
    RigidBodyCore* box = makeBox(kStackUnitHalf, Vector3{0, 0.5f + kGap, 0}, 1.0f, true);
    float lowest = box->massPose.position.y;
    for (int n = 1; n <= 120; ++n) {
        stepOnce(kStackDt);
        lowest = std::min(lowest, box->massPose.position.y);
    }
    EXPECT_GT(lowest, 0.5f - 1e-4f) << "the box sank into the static box";
    EXPECT_NEAR(box->massPose.position.y, 0.5f, 1e-4f) << "the box rests on the static box";
}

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

TEST_F(SceneStackTest, TenBoxesStackedOnAStaticBoxStayWithinAMillimetreOfTheirStartForTenSecondsAndSleep) {
    buildStack(kTallStackBoxes);
    float worst = 0.0f;
    int worstBox = -1;
    int worstStep = -1;
    for (int n = 1; n <= 600; ++n) {
        stepOnce(kStackDt);
        for (int i = 0; i < kTallStackBoxes; ++i) {
            const Vector3& p = boxes[size_t(i)]->massPose.position;
            const float dy = p.y - (0.5f + float(i));
            const float distance = std::sqrt(p.x * p.x + dy * dy + p.z * p.z);
            if (distance > worst) {
                worst = distance;
                worstBox = i;
                worstStep = n;
            }
        }
    }
    EXPECT_LE(worst, 1e-3f) << "box " << worstBox << " at step " << worstStep;
    EXPECT_EQ(awakeCount(), 0) << "the stack fell asleep";
}

TEST_F(SceneStackTest, OnceATenBoxStackRestsItsKineticEnergyNeverGrowsFromOneStepToTheNext) {
    buildStack(kTallStackBoxes);
    int restingFrom = -1;
    double last = 0.0;
    for (int n = 1; n <= 600; ++n) {
        stepOnce(kStackDt);
        const double energy = kineticEnergy();
        if (restingFrom < 0 && awakeCount() == 0) {
            restingFrom = n;
        } else if (restingFrom > 0) {
            ASSERT_LE(energy, last) << "step " << n << ", resting since step " << restingFrom;
            ASSERT_EQ(awakeCount(), 0) << "step " << n;
        }
        last = energy;
    }
    EXPECT_GT(restingFrom, 0) << "the stack came to rest";
}

// The bench's pile is a hundred such columns: each box starts a centimetre above the one below and falls
// onto it, with 20 passes.
TEST_F(SceneStackTest, AColumnOfTenBoxesDroppedACentimetreApartSettlesStandingAndFallsAsleep) {
    buildStack(kTallStackBoxes, 0.01f, 20);
    ASSERT_GT(stepUntilAsleep(600), 0);
    for (int i = 0; i < kTallStackBoxes; ++i) {
        const Vector3& p = boxes[size_t(i)]->massPose.position;
        EXPECT_LT(std::sqrt(p.x * p.x + p.z * p.z), 0.02f) << "box " << i << " stays over the column";
        EXPECT_NEAR(p.y, 0.5f + float(i), 0.02f) << "box " << i << " rests on the one below";
    }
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
