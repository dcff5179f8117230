#pragma once
// Float to integer conversions that round down and to the nearest integer.
//
// Both are true floors: a value that is already whole stays as it is, whatever its sign or size, and a
// negative value a hair below a whole number goes to the next lower one. Values beyond the 32-bit range
// clamp to its ends and NaN gives 0, so no conversion ever leaves the integer range.

#include <cmath>
#include <cstdint>

namespace vireo {

// The addend that turns rounding down into rounding to the nearest integer (halves go up).
inline constexpr float kRoundingAddend = 0.5f;

inline int32_t floorToInt(float value) {
    if (!(value == value)) {
        return 0;
    }
    const double down = std::floor(static_cast<double>(value));
    if (down <= static_cast<double>(INT32_MIN)) {
        return INT32_MIN;
    }
    if (down >= static_cast<double>(INT32_MAX)) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(down);
}

// floorToInt (value + kRoundingAddend), the sum taken without a float rounding step in between.
inline int32_t roundToInt(float value) {
    if (!(value == value)) {
        return 0;
    }
    const double down = std::floor(static_cast<double>(value) + static_cast<double>(kRoundingAddend));
    if (down <= static_cast<double>(INT32_MIN)) {
        return INT32_MIN;
    }
    if (down >= static_cast<double>(INT32_MAX)) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(down);
}

} // namespace vireo
