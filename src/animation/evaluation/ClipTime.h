#pragma once
// Where a clip leaf stands in its clip: a normalized state time (0 the clip's start, 1 its stop) with the
// leaf's cycle offset becomes a clip position t in [0, 1], a whole cycle count and a time in seconds.

#include <cstdint>

namespace vireo {

// What one clip leaf is evaluated with (built per leaf).
struct ClipEvalArgs {
    float currentTime = 0.0f;
    float previousTime = 0.0f;
    // 0 root, 1 body, 2-5 the four goals.
    int32_t targetBodyPart = 0;
    float targetTime = 1.0f;
    uint8_t reverse = 0;
    uint8_t mirror = 0;
    float cycleOffset = 0.0f;
};

// t = the fraction of (normalized + cycleOffset) when looping, else the normalized time clamped to [0, 1];
// reversed, 1 - t. The whole part of normalized + cycleOffset is the cycle count. A looping position
// before the clip's start (a negative sum) wraps into the clip, one cycle lower, so a looping clip is never
// sampled before its start. Returns start + t (stop - start).
float computeClipTime(float normalized, float start, float stop, float cycleOffset, bool loop, bool reverse,
                      float& position, float& cycles);

} // namespace vireo
