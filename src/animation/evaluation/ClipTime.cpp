#include "animation/evaluation/ClipTime.h"

#include <cmath>

namespace vireo {

float computeClipTime(float normalized, float start, float stop, float cycleOffset, bool loop, bool reverse,
                      float& position, float& cycles) {
    const float clamped = normalized < 0.0f ? 0.0f : (normalized > 1.0f ? 1.0f : normalized);
    float whole = 0.0f;
    float fraction = std::modf(normalized + cycleOffset, &whole);
    if (loop && fraction < 0.0f) {
        fraction += 1.0f;
        whole -= 1.0f;
        // A fraction a rounding step below 0 wraps to exactly 1: keep it inside the clip.
        if (fraction >= 1.0f) {
            fraction = 0.0f;
            whole += 1.0f;
        }
    }
    cycles = whole;
    float t = loop ? fraction : clamped;
    if (reverse) {
        t = 1.0f - t;
    }
    position = t;
    return start + t * (stop - start);
}

} // namespace vireo
