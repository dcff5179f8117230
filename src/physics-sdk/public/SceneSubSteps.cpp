/*
 * Turns elapsed time into a sub-step length and count, carrying the fixed method's remainder
 * between calls in the caller's accumulator.
 */
#include "physics-sdk/public/SceneSubSteps.h"

#include <cmath>

namespace vireo::physicssdk {

SubStepResult computeSubSteps(float elapsed, float step, uint32_t maxSubSteps, int32_t method,
                              float& accumulator) {
    if (method == kSubStepMethodVariable) {
        return {elapsed, 1};
    }
    accumulator += elapsed;
    const float quotient = accumulator / step + kSubStepRounding;
    uint32_t count = 0;
    // A NaN fails both comparisons and counts no step.
    if (quotient >= static_cast<float>(maxSubSteps)) {
        count = maxSubSteps;
    } else if (quotient >= 1.0f) {
        count = static_cast<uint32_t>(quotient);
    }
    accumulator -= step * static_cast<float>(count);
    // With step 0.02, a maximum of 1 and 0.05 accumulated, one step is counted and the 0.03 left
    // is cut to 0.02, so a backlog cannot grow from call to call.
    if (accumulator > step) {
        accumulator = step;
    }
    return {step, count};
}

bool isValidStepTiming(float fixedSubStep, int64_t maxSubSteps) {
    return std::isfinite(fixedSubStep) && fixedSubStep > 0.0f && maxSubSteps >= 1;
}

} // namespace vireo::physicssdk
