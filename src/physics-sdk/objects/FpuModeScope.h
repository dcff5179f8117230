#pragma once
// The SDK's floating-point mode for the threads that run simulation work: such a thread saves its
// floating-point state, applies the SDK's mode (rounding by truncation when the SDK's rounding probe does
// not truncate to 1, and a 64-bit x87 mantissa) through the host's control call and puts the saved state
// back when its work ends. The mode is per thread; each thread applies it itself.

#include "host/FloatControl.h"

#include <cstdint>

namespace vireo::physicssdk {

// The float the SDK converts to an integer by truncation: when the result is not 1, rounding is switched
// to truncation. It is 1: the host's control call sets the rounding of the SSE unit too, which the
// simulation's float and double arithmetic uses, and that arithmetic is written for rounding to nearest.
inline constexpr float kFpuRoundingProbe = 1.0f;

class FpuModeScope {
public:
    FpuModeScope() = default;
    FpuModeScope(const FpuModeScope&) = delete;
    FpuModeScope& operator=(const FpuModeScope&) = delete;

    void save();
    void apply();
    // Both units' words come back bit for bit.
    void restore();

private:
    FloatUnitState m_saved{};
};

} // namespace vireo::physicssdk
