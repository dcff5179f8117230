#include "host/FloatControl.h"

#include <fpu_control.h>
#include <xmmintrin.h>

namespace vireo {

namespace {

// x87 control word fields: exception masks in bits 0-5 (invalid, denormal, zero divide, overflow,
// underflow, precision), precision control in bits 8-9 (0 24-bit, 2 53-bit, 3 64-bit) and rounding control
// in bits 10-11 (0 nearest, 1 down, 2 up, 3 toward zero). MXCSR: the same masks in bits 7-12 and the same
// rounding code in bits 13-14.
constexpr uint16_t kX87MaskBits = 0x003F;
constexpr uint16_t kX87PrecisionBits = 0x0300;
constexpr uint16_t kX87RoundingBits = 0x0C00;
constexpr uint32_t kSseMaskShift = 7;
constexpr uint32_t kSseMaskBits = 0x3Fu << kSseMaskShift;
constexpr uint32_t kSseRoundingBits = 0x6000;

// The unit's six mask bits (invalid, denormal, zero divide, overflow, underflow, inexact in bit order)
// from the control word's masks, and back.
uint32_t unitMasksOfWord(uint32_t word) {
    return ((word & kFloatMaskInvalid) != 0 ? 0x01u : 0u) | ((word & kFloatMaskDenormal) != 0 ? 0x02u : 0u) |
           ((word & kFloatMaskZeroDivide) != 0 ? 0x04u : 0u) |
           ((word & kFloatMaskOverflow) != 0 ? 0x08u : 0u) |
           ((word & kFloatMaskUnderflow) != 0 ? 0x10u : 0u) | ((word & kFloatMaskInexact) != 0 ? 0x20u : 0u);
}

uint32_t wordMasksOfUnit(uint32_t unitMasks) {
    return ((unitMasks & 0x01u) != 0 ? kFloatMaskInvalid : 0u) |
           ((unitMasks & 0x02u) != 0 ? kFloatMaskDenormal : 0u) |
           ((unitMasks & 0x04u) != 0 ? kFloatMaskZeroDivide : 0u) |
           ((unitMasks & 0x08u) != 0 ? kFloatMaskOverflow : 0u) |
           ((unitMasks & 0x10u) != 0 ? kFloatMaskUnderflow : 0u) |
           ((unitMasks & 0x20u) != 0 ? kFloatMaskInexact : 0u);
}

// The rounding code shared by both units (0 nearest, 1 down, 2 up, 3 toward zero) is the control word's
// rounding field shifted down.
uint32_t roundingCodeOfWord(uint32_t word) {
    return (word & kFloatRoundingMask) >> 8;
}

// The x87 precision code (0 24-bit, 2 53-bit, 3 64-bit) of the word's precision field, and back.
uint16_t x87PrecisionOfWord(uint32_t word) {
    switch (word & kFloatPrecisionMask) {
    case kFloatPrecision24:
        return 0;
    case kFloatPrecision53:
        return 2;
    default:
        return 3;
    }
}

uint32_t wordPrecisionOfX87(uint16_t code) {
    switch (code) {
    case 0:
        return kFloatPrecision24;
    case 2:
        return kFloatPrecision53;
    default:
        return kFloatPrecision64;
    }
}

uint16_t readX87() {
    fpu_control_t word = 0;
    _FPU_GETCW(word);
    return static_cast<uint16_t>(word);
}

void writeX87(uint16_t word) {
    fpu_control_t value = word;
    _FPU_SETCW(value);
}

// Clears the x87 unit's pending flags of the given exceptions (status bits in the masks' order): an
// exception that happened while it was masked would otherwise trap at the next x87 instruction once it is
// unmasked.
void clearPendingX87Flags(uint16_t exceptions) {
    struct X87Environment {
        uint16_t control;
        uint16_t unused0;
        uint16_t status;
        uint16_t unused1;
        uint32_t rest[5];
    } environment;
    __asm__ volatile("fnstenv %0" : "=m"(environment));
    environment.status = static_cast<uint16_t>(environment.status & ~exceptions);
    __asm__ volatile("fldenv %0" : : "m"(environment));
}

} // namespace

uint32_t controlFloatingPoint(uint32_t value, uint32_t mask) {
    mask &= kFloatControlFields;
    uint16_t x87 = readX87();
    uint32_t sse = _mm_getcsr();
    if (mask != 0) {
        if ((mask & kFloatRoundingMask) != 0) {
            const uint32_t code = roundingCodeOfWord(value);
            x87 = static_cast<uint16_t>((x87 & ~kX87RoundingBits) | (code << 10));
            sse = (sse & ~kSseRoundingBits) | (code << 13);
        }
        if ((mask & kFloatPrecisionMask) != 0) {
            x87 = static_cast<uint16_t>((x87 & ~kX87PrecisionBits) | (x87PrecisionOfWord(value) << 8));
        }
        if ((mask & kFloatExceptionMask) != 0) {
            const uint32_t changed = unitMasksOfWord(mask);
            const uint32_t wanted = unitMasksOfWord(value);
            // Exceptions that become unmasked lose the flags they raised while masked, on both units.
            const uint32_t unmasked = changed & ~wanted;
            clearPendingX87Flags(static_cast<uint16_t>(unmasked));
            sse &= ~unmasked;
            x87 = static_cast<uint16_t>((x87 & ~changed) | (wanted & changed));
            sse = (sse & ~(changed << kSseMaskShift)) | ((wanted & changed) << kSseMaskShift);
        }
        writeX87(x87);
        _mm_setcsr(sse);
    }
    return ((sse & kSseRoundingBits) >> 13 << 8) | wordPrecisionOfX87(static_cast<uint16_t>((x87 >> 8) & 3)) |
           wordMasksOfUnit((sse & kSseMaskBits) >> kSseMaskShift);
}

FloatUnitState saveFloatUnitState() {
    return FloatUnitState{readX87(), _mm_getcsr()};
}

void restoreFloatUnitState(const FloatUnitState& state) {
    writeX87(state.x87ControlWord);
    _mm_setcsr(state.sseControlStatus);
}

} // namespace vireo
