#pragma once
// The floating-point control call of the platform the engine was written for: one control word whose
// fields are the rounding mode, the x87 precision and the exception masks, read and changed under a mask.
// The word is applied to both units this machine computes with: the rounding mode and the masks go to the
// x87 control word and to the SSE control register (MXCSR), the precision to the x87 word alone (SSE math
// has none: float and double arithmetic keep their own widths whatever it says).

#include <cstdint>

namespace vireo {

// Rounding: to nearest, down, up, toward zero.
inline constexpr uint32_t kFloatRoundingMask = 0x300;
inline constexpr uint32_t kFloatRoundNearest = 0x000;
inline constexpr uint32_t kFloatRoundDown = 0x100;
inline constexpr uint32_t kFloatRoundUp = 0x200;
inline constexpr uint32_t kFloatRoundTowardZero = 0x300;
// x87 precision: 64-, 53- and 24-bit mantissas.
inline constexpr uint32_t kFloatPrecisionMask = 0x30000;
inline constexpr uint32_t kFloatPrecision64 = 0x00000;
inline constexpr uint32_t kFloatPrecision53 = 0x10000;
inline constexpr uint32_t kFloatPrecision24 = 0x20000;
// Exception masks: a set bit keeps that exception from trapping.
inline constexpr uint32_t kFloatMaskInexact = 0x00001;
inline constexpr uint32_t kFloatMaskUnderflow = 0x00002;
inline constexpr uint32_t kFloatMaskOverflow = 0x00004;
inline constexpr uint32_t kFloatMaskZeroDivide = 0x00008;
inline constexpr uint32_t kFloatMaskInvalid = 0x00010;
inline constexpr uint32_t kFloatMaskDenormal = 0x80000;
inline constexpr uint32_t kFloatExceptionMask = 0x8001F;
// Every field the control word has.
inline constexpr uint32_t kFloatControlFields =
    kFloatRoundingMask | kFloatPrecisionMask | kFloatExceptionMask;

// Sets the fields of mask to value's (bits outside the fields are ignored) on the calling thread and
// answers the control word afterwards; mask 0 only reads it. An exception that becomes unmasked has its
// pending flag cleared first, so a flag raised while it was masked does not trap at once. The rounding mode
// and the masks are read from the SSE unit, the precision from the x87 unit.
uint32_t controlFloatingPoint(uint32_t value, uint32_t mask);

// The raw words of the two units, for a scope that puts them back bit for bit.
struct FloatUnitState {
    uint16_t x87ControlWord;
    uint32_t sseControlStatus;
};
FloatUnitState saveFloatUnitState();
void restoreFloatUnitState(const FloatUnitState& state);

} // namespace vireo
