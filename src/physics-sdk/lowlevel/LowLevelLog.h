#pragma once
// The low-level layer's log: one process-wide callback and a printf-like formatter of its own that cuts
// every line at 1023 characters.

#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"

#include <cstdint>

namespace vireo::physicssdk {

// The longest line the callback receives.
inline constexpr int kLowLevelLogMaxChars = 1023;

// Installs the callback; null turns logging off.
void setLowLevelLogFunction(LowLevelLogCallback callback);
// setLowLevelLogFunction under its earlier name.
void setLowLevelLogCallback(LowLevelLogCallback callback);

// Formats the line and hands (level, text) to the callback; with no callback it returns at once. The
// conversions are printf's, read the layer's way: a conversion runs from the percent sign to the first
// letter (so a length modifier such as 'l' ends it and is dropped); e E f g G take a double, c an int whose
// low byte is printed, d i o u x X an int, s a text, p a pointer; n prints the number of characters made so
// far; "%%" prints one percent sign; any other letter prints nothing.
void lowLevelLog(int32_t level, const char* format, ...);

} // namespace vireo::physicssdk
