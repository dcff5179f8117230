// The step-by-step comparison the determinism tests share (support/StepComparison.h): two runs that agree
// are reported to agree on every step; two runs made to part at a known step are reported at that step,
// with the body and the field where they part and both values, stepped side by side and as recorded traces;
// a state that lacks a field, and a trace that lacks a step, part where the lack begins.

#include "support/StepComparison.h"

#include <gtest/gtest.h>

namespace vireo::testsupport {
namespace {

// Three falling points under v += g dt, x += v dt; with a kick step, point 2's velocity along y is raised
// by one part in a million just before that step.
class FallingPoints {
public:
    explicit FallingPoints(uint32_t kickStep = 0) : m_kickStep(kickStep) {}
    void step(uint32_t number, StepState& state) {
        for (uint32_t i = 0; i < 3; ++i) {
            if (number == m_kickStep && i == 2) {
                m_velocity[i] *= 1.000001f;
            }
            m_velocity[i] += -9.81f / 60.0f;
            m_height[i] += m_velocity[i] / 60.0f;
            state.add(i, "velocity.y", m_velocity[i]);
            state.add(i, "height", m_height[i]);
        }
    }

private:
    uint32_t m_kickStep;
    float m_height[3] = {10.0f, 20.0f, 30.0f};
    float m_velocity[3] = {1.0f, 2.0f, 3.0f};
};

StepTrace stepComparisonRecord(FallingPoints run, uint32_t steps) {
    StepTrace trace(steps);
    for (uint32_t n = 1; n <= steps; ++n) {
        run.step(n, trace[n - 1]);
    }
    return trace;
}

TEST(StepComparisonTest, TwoRunsThatAgreeAreReportedToAgreeOnEveryStep) {
    FallingPoints a;
    FallingPoints b;
    const StepDivergence divergence = compareRunsStepByStep(
        100, [&](uint32_t n, StepState& s) { a.step(n, s); },
        [&](uint32_t n, StepState& s) { b.step(n, s); });
    EXPECT_FALSE(divergence.parted) << divergence.describe();
    EXPECT_EQ(divergence.stepsCompared, 100u);
    EXPECT_TRUE(runsAgree(compareStepTraces(stepComparisonRecord(FallingPoints(), 100),
                                            stepComparisonRecord(FallingPoints(), 100))));
}

TEST(StepComparisonTest, RunsSteppedSideBySideArePartedAtTheStepBodyAndFieldWhereTheyPart) {
    FallingPoints a;
    FallingPoints b(37);
    const StepDivergence divergence = compareRunsStepByStep(
        100, [&](uint32_t n, StepState& s) { a.step(n, s); },
        [&](uint32_t n, StepState& s) { b.step(n, s); });
    ASSERT_TRUE(divergence.parted);
    EXPECT_EQ(divergence.step, 37u);
    EXPECT_EQ(divergence.body, 2u);
    EXPECT_EQ(divergence.field, "velocity.y");
    EXPECT_LT(divergence.second, divergence.first) << "the kick makes the point fall faster";
    EXPECT_EQ(divergence.stepsCompared, 37u) << "the comparison stops where the runs part";
    EXPECT_FALSE(runsAgree(divergence));
    EXPECT_NE(divergence.describe().find("after step 37: body 2's velocity.y"), std::string::npos)
        << divergence.describe();
}

TEST(StepComparisonTest, RecordedTracesArePartedAtTheStepWhereTheyPart) {
    const StepDivergence divergence = compareStepTraces(stepComparisonRecord(FallingPoints(), 100),
                                                        stepComparisonRecord(FallingPoints(61), 100));
    ASSERT_TRUE(divergence.parted);
    EXPECT_EQ(divergence.step, 61u);
    EXPECT_EQ(divergence.body, 2u);
    EXPECT_EQ(divergence.field, "velocity.y");
}

TEST(StepComparisonTest, AMissingFieldOrStepPartsWhereTheLackBegins) {
    StepState full;
    full.add(0, "height", 1.0f);
    full.add(1, "height", 2.0f);
    StepState shorter;
    shorter.add(0, "height", 1.0f);
    const StepDivergence field = compareStepStates(4, full, shorter);
    ASSERT_TRUE(field.parted);
    EXPECT_EQ(field.step, 4u);
    EXPECT_EQ(field.body, 1u);

    const StepDivergence step = compareStepTraces(stepComparisonRecord(FallingPoints(), 10),
                                                  stepComparisonRecord(FallingPoints(), 9));
    ASSERT_TRUE(step.parted);
    EXPECT_EQ(step.step, 10u);
}

TEST(StepComparisonTest, ValuesAreComparedBitForBit) {
    StepState positive;
    positive.add(0, "velocity.y", 0.0f);
    StepState negative;
    negative.add(0, "velocity.y", -0.0f);
    EXPECT_TRUE(compareStepStates(1, positive, negative).parted) << "0 and -0 differ in their bits";
}

} // namespace
} // namespace vireo::testsupport
