#pragma once
// Written by scene_substep_reference.py (beside this file): the sub-step rule worked out in binary32
// for sequences of steps. Do not edit; run the script again.

#include <cstdint>
#include <limits>

namespace vireo::physicssdk::substep_reference {

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct SubStepCall {
    const char* sequence;
    float elapsed, step;
    uint32_t cap;
    int32_t method;
    float accumulatorBefore, stepLength;
    uint32_t count;
    float accumulatorAfter;
};

// clang-format off
inline constexpr SubStepCall kSubStepCalls[] = {
    {"half a second at 1/60 with 8 sub-steps", 5.000000000e-01f, 1.666666754e-02f, 8u, 0, 0.000000000e+00f, 1.666666754e-02f, 8u, 1.666666754e-02f},
    {"variable steps keep the accumulator", 3.299999982e-02f, 1.666666754e-02f, 8u, 1, 9.999999776e-03f, 3.299999982e-02f, 1u, 9.999999776e-03f},
    {"variable steps keep the accumulator", 5.000000000e-01f, 1.666666754e-02f, 8u, 1, 9.999999776e-03f, 5.000000000e-01f, 1u, 9.999999776e-03f},
    {"variable steps keep the accumulator", 1.000000047e-03f, 1.666666754e-02f, 8u, 1, 9.999999776e-03f, 1.000000047e-03f, 1u, 9.999999776e-03f},
    {"whole steps at 1/60", 1.666666754e-02f, 1.666666754e-02f, 8u, 0, 0.000000000e+00f, 1.666666754e-02f, 1u, 0.000000000e+00f},
    {"whole steps at 1/60", 1.666666754e-02f, 1.666666754e-02f, 8u, 0, 0.000000000e+00f, 1.666666754e-02f, 1u, 0.000000000e+00f},
    {"whole steps at 1/60", 1.666666754e-02f, 1.666666754e-02f, 8u, 0, 0.000000000e+00f, 1.666666754e-02f, 1u, 0.000000000e+00f},
    {"whole steps at 1/60", 1.666666754e-02f, 1.666666754e-02f, 8u, 0, 0.000000000e+00f, 1.666666754e-02f, 1u, 0.000000000e+00f},
    {"whole steps at 1/60", 1.666666754e-02f, 1.666666754e-02f, 8u, 0, 0.000000000e+00f, 1.666666754e-02f, 1u, 0.000000000e+00f},
    {"short frames accumulate", 9.999999776e-03f, 1.666666754e-02f, 4u, 0, 0.000000000e+00f, 1.666666754e-02f, 0u, 9.999999776e-03f},
    {"short frames accumulate", 9.999999776e-03f, 1.666666754e-02f, 4u, 0, 9.999999776e-03f, 1.666666754e-02f, 1u, 3.333332017e-03f},
    {"short frames accumulate", 9.999999776e-03f, 1.666666754e-02f, 4u, 0, 3.333332017e-03f, 1.666666754e-02f, 0u, 1.333333179e-02f},
    {"short frames accumulate", 9.999999776e-03f, 1.666666754e-02f, 4u, 0, 1.333333179e-02f, 1.666666754e-02f, 1u, 6.666664034e-03f},
    {"short frames accumulate", 9.999999776e-03f, 1.666666754e-02f, 4u, 0, 6.666664034e-03f, 1.666666754e-02f, 1u, -3.725290298e-09f},
    {"short frames accumulate", 9.999999776e-03f, 1.666666754e-02f, 4u, 0, -3.725290298e-09f, 1.666666754e-02f, 0u, 9.999996051e-03f},
    {"long and short frames at 0.02 with 3 sub-steps", 5.000000075e-02f, 1.999999955e-02f, 3u, 0, 0.000000000e+00f, 1.999999955e-02f, 2u, 1.000000164e-02f},
    {"long and short frames at 0.02 with 3 sub-steps", 7.000000030e-02f, 1.999999955e-02f, 3u, 0, 1.000000164e-02f, 1.999999955e-02f, 3u, 1.999999955e-02f},
    {"long and short frames at 0.02 with 3 sub-steps", 1.000000047e-03f, 1.999999955e-02f, 3u, 0, 1.999999955e-02f, 1.999999955e-02f, 1u, 1.000000164e-03f},
    {"long and short frames at 0.02 with 3 sub-steps", 3.900000080e-02f, 1.999999955e-02f, 3u, 0, 1.000000164e-03f, 1.999999955e-02f, 2u, 0.000000000e+00f},
    {"another fixed method", 3.499999940e-01f, 1.000000015e-01f, 10u, 3, 0.000000000e+00f, 1.000000015e-01f, 3u, 4.999998212e-02f},
    {"another fixed method", 5.000000075e-02f, 1.000000015e-01f, 10u, 3, 4.999998212e-02f, 1.000000015e-01f, 1u, -2.235174179e-08f},
    {"another fixed method", 2.989999950e-01f, 1.000000015e-01f, 10u, 3, -2.235174179e-08f, 1.000000015e-01f, 2u, 9.899996221e-02f},
    {"one sub-step at most", 1.000000000e+00f, 1.666666754e-02f, 1u, 0, 0.000000000e+00f, 1.666666754e-02f, 1u, 1.666666754e-02f},
    {"one sub-step at most", 4.000000190e-03f, 1.666666754e-02f, 1u, 0, 1.666666754e-02f, 1.666666754e-02f, 1u, 4.000000656e-03f},
    {"one sub-step at most", 1.999999955e-02f, 1.666666754e-02f, 1u, 0, 4.000000656e-03f, 1.666666754e-02f, 1u, 7.333332673e-03f},
    {"a quotient far past the cap", 1.000000015e+30f, 1.666666754e-02f, 4294967295u, 0, 0.000000000e+00f, 1.666666754e-02f, 4294967295u, 1.666666754e-02f},
    {"an infinite elapsed time", kInfinity, 1.666666754e-02f, 8u, 0, 0.000000000e+00f, 1.666666754e-02f, 8u, 1.666666754e-02f},
    {"an infinite elapsed time", 1.666666754e-02f, 1.666666754e-02f, 8u, 0, 1.666666754e-02f, 1.666666754e-02f, 2u, 0.000000000e+00f},
    {"a large cap that the quotient stays below", 1.250000000e+01f, 1.000000047e-03f, 100000u, 0, 0.000000000e+00f, 1.000000047e-03f, 12499u, 9.994506836e-04f},
};
// clang-format on

} // namespace vireo::physicssdk::substep_reference
