#pragma once
// The SDK's floating-point mode for the threads that run simulation work: such a thread saves its x87
// control word, applies the SDK's mode (rounding by truncation when the SDK's rounding probe does not
// truncate to 1, and a 64-bit mantissa) and loads the saved word back when its work ends. The mode is per
// thread; each thread applies it itself.

#include <cstdint>

namespace vireo::physicssdk {

// The float the SDK converts to an integer by truncation: when the result is not 1, rounding is switched to
// truncation.
inline constexpr float kFpuRoundingProbe = 0.5f;

// The runtime's floating-point control call (value and mask in its own encoding, not the hardware's):
// rounding control and precision control fields.
inline constexpr uint32_t kFloatControlRoundingMask = 0x300;
inline constexpr uint32_t kFloatControlRoundNearest = 0x000;
inline constexpr uint32_t kFloatControlRoundDown = 0x100;
inline constexpr uint32_t kFloatControlRoundUp = 0x200;
inline constexpr uint32_t kFloatControlRoundTruncate = 0x300;
inline constexpr uint32_t kFloatControlPrecisionMask = 0x30000;
inline constexpr uint32_t kFloatControlPrecision64 = 0x00000;
inline constexpr uint32_t kFloatControlPrecision53 = 0x10000;
inline constexpr uint32_t kFloatControlPrecision24 = 0x20000;

// Sets the fields of the calling thread's x87 control word that the mask selects to the value's; the
// other bits are kept.
void setFloatControl(uint32_t value, uint32_t mask);
// The calling thread's x87 control word.
uint16_t readFpuControlWord();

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
