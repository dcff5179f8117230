#pragma once
// Small numeric helpers shared by colour and image code, and the checked float-to-int conversions.

#include <cmath>
#include <cstdint>

namespace vireo {

// A unit float as a colour channel byte: clamped to [0, 1], scaled to 255, rounded to nearest.
// NaN gives 0.
inline uint8_t unitFloatToByte(float x) {
    if (!(x > 0.0f)) {
        return 0;
    }
    if (x >= 1.0f) {
        return 255;
    }
    return static_cast<uint8_t>(x * 255.0f + 0.5f);
}

// Adds 0.5 and truncates toward zero. NaN gives 0; values outside the int range saturate.
inline int32_t roundHalfUp(float x) {
    float y = x + 0.5f;
    if (!(y == y)) {
        return 0;
    }
    if (y >= 2147483648.0f) {
        return INT32_MAX;
    }
    if (y <= -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(y);
}

// Truncates toward zero into [low, high] (low <= high): values at or beyond float(low) or float(high) give
// low or high, and NaN gives 0 (inside the range only when the range holds 0), so a float from anywhere
// converts without undefined behaviour.
inline int32_t truncateToInt(float x, int32_t low, int32_t high) {
    if (!(x == x)) {
        return 0;
    }
    if (x <= static_cast<float>(low)) {
        return low;
    }
    if (x >= static_cast<float>(high)) {
        return high;
    }
    return static_cast<int32_t>(x);
}

// Truncates toward zero into the int range: values at or beyond -2^31 or 2^31 (infinities too) saturate and
// NaN gives 0.
inline int32_t truncateToInt(float x) {
    return truncateToInt(x, INT32_MIN, INT32_MAX);
}

// The same rule for a double into a 64-bit range [low, high] (low <= high): values at or beyond double(low)
// or double(high) give low or high, NaN gives 0, the rest truncate toward zero.
inline int64_t truncateToInt64(double x, int64_t low, int64_t high) {
    if (!(x == x)) {
        return 0;
    }
    if (x <= static_cast<double>(low)) {
        return low;
    }
    if (x >= static_cast<double>(high)) {
        return high;
    }
    return static_cast<int64_t>(x);
}

inline float floatAbs(float x) {
    return std::fabs(x);
}

} // namespace vireo
