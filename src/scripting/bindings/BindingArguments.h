#pragma once
// Script arguments are outside values: a float must be checked before it reaches an integer conversion
// (converting NaN, an infinity or a value past the integer's range is undefined), and a count before it
// sizes memory. Each converter here does one kind of check for every binding that needs it; a refused
// value is reported once as an error naming what it was for, and the thunk then leaves everything as it
// was.

#include <cstdint>
#include <initializer_list>

namespace vireo {

// The largest float below 2^31: every float from -2^31 up to it converts to int32.
inline constexpr float kBindingLargestInt32Float = 2147483520.0f;

// A float clamped into [minimum, maximum] (infinities clamp to the nearer end); NaN is refused.
bool bindingClampedFloat(float value, float minimum, float maximum, const char* what, float* out);

// A float truncated toward zero to a 64-bit integer; NaN, infinities and values whose whole part has no
// 64-bit form are refused.
bool bindingTruncatedInt64(float value, const char* what, int64_t* out);

// An integer within [minimum, maximum]; others are refused.
bool bindingIntInRange(int64_t value, int64_t minimum, int64_t maximum, const char* what);

// The product of factors that sizes memory: a negative factor or a product above maximum is refused.
bool bindingByteSize(std::initializer_list<int64_t> factors, int64_t maximum, const char* what, int64_t* out);

} // namespace vireo
