#pragma once
// The SDK's floating-point mode for the threads that run simulation work: such a thread saves its x87
// control word, applies the SDK's mode (rounding by truncation when the SDK's rounding probe does not
// truncate to 1, and a 64-bit mantissa) and loads the saved word back when its work ends. The mode is per
// thread; each thread applies it itself. Only the x87 unit is touched: the SSE unit's rounding, which float
// and double arithmetic use here, is left as it is, so nothing of the mode outlives the scope.

#include <cstdint>

namespace vireo::physicssdk {

// The float the SDK converts to an integer by truncation: when the result is not 1, rounding is switched to
// truncation.
inline constexpr float kFpuRoundingProbe = 0.5f;

class FpuModeScope {
public:
    FpuModeScope() = default;
    FpuModeScope(const FpuModeScope&) = delete;
    FpuModeScope& operator=(const FpuModeScope&) = delete;

    void save();
    void apply();
    void restore();

private:
    uint16_t m_savedControlWord = 0;
};

} // namespace vireo::physicssdk
