#pragma once
// How a scene cuts the elapsed time of a step into sub-steps, and the rules its timing settings follow.

#include <cstdint>

namespace vireo::physicssdk {

// Sub-step methods: variable runs one sub-step of the elapsed time; every other accepted method is fixed.
inline constexpr int32_t kSubStepMethodFixed = 0;
inline constexpr int32_t kSubStepMethodVariable = 1;
// The method the timing setter refuses.
inline constexpr int32_t kSubStepMethodRefused = 2;
// Added to the quotient of the accumulated time and the step before it is truncated, so that a time that
// is a whole number of steps up to rounding counts them all.
inline constexpr float kSubStepRounding = 1.0e-4f;
// The least elapsed time simulate takes.
inline constexpr float kMinElapsedTime = 1.0e-6f;

struct SubStepResult {
    float stepLength;
    uint32_t count;
};

// Variable method: one sub-step of elapsed, the accumulator untouched. Fixed: the elapsed time joins the
// accumulator, the count is the whole steps in it (the quotient clamped to [0, maxSubSteps] before it is
// truncated, so a huge or undefined quotient gives maxSubSteps or 0), their time leaves it, and more than
// one step left over is cut back to one step.
SubStepResult computeSubSteps(float elapsed, float step, uint32_t maxSubSteps, int32_t method,
                              float& accumulator);

// The timing a scene accepts, at creation and from its setter: a finite step above 0, at least one
// sub-step.
bool isValidStepTiming(float fixedSubStep, int64_t maxSubSteps);

} // namespace vireo::physicssdk
