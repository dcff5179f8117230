#include "physics-sdk/api/FpuModeScope.h"

namespace vireo::physicssdk {

namespace {

// The x87 control word's rounding (bits 10-11) and precision (bits 8-9) fields.
constexpr uint16_t kFpuRoundingBits = 0x0C00;
constexpr uint16_t kFpuRoundNearestBits = 0x0000;
constexpr uint16_t kFpuRoundDownBits = 0x0400;
constexpr uint16_t kFpuRoundUpBits = 0x0800;
constexpr uint16_t kFpuRoundTruncateBits = 0x0C00;
constexpr uint16_t kFpuPrecisionBits = 0x0300;
constexpr uint16_t kFpuPrecision24Bits = 0x0000;
constexpr uint16_t kFpuPrecision53Bits = 0x0200;
constexpr uint16_t kFpuPrecision64Bits = 0x0300;

void fpuLoadControlWord(uint16_t word) {
    __asm__ __volatile__("fldcw %0" : : "m"(word));
}

uint16_t fpuRoundingBitsOf(uint32_t value) {
    switch (value & kFloatControlRoundingMask) {
    case kFloatControlRoundDown:
        return kFpuRoundDownBits;
    case kFloatControlRoundUp:
        return kFpuRoundUpBits;
    case kFloatControlRoundTruncate:
        return kFpuRoundTruncateBits;
    default:
        return kFpuRoundNearestBits;
    }
}

uint16_t fpuPrecisionBitsOf(uint32_t value) {
    switch (value & kFloatControlPrecisionMask) {
    case kFloatControlPrecision53:
        return kFpuPrecision53Bits;
    case kFloatControlPrecision24:
        return kFpuPrecision24Bits;
    default:
        // The fourth encoding is reserved; it keeps the widest precision.
        return kFpuPrecision64Bits;
    }
}

} // namespace

uint16_t readFpuControlWord() {
    uint16_t word = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    return word;
}

void setFloatControl(uint32_t value, uint32_t mask) {
    uint16_t word = readFpuControlWord();
    if ((mask & kFloatControlRoundingMask) == kFloatControlRoundingMask) {
        word = static_cast<uint16_t>((word & ~kFpuRoundingBits) | fpuRoundingBitsOf(value));
    }
    if ((mask & kFloatControlPrecisionMask) == kFloatControlPrecisionMask) {
        word = static_cast<uint16_t>((word & ~kFpuPrecisionBits) | fpuPrecisionBitsOf(value));
    }
    fpuLoadControlWord(word);
}

void FpuModeScope::save() {
    m_savedControlWord = readFpuControlWord();
}

void FpuModeScope::apply() {
    if (static_cast<int32_t>(kFpuRoundingProbe) != 1) {
        setFloatControl(kFloatControlRoundTruncate, kFloatControlRoundingMask);
    }
    setFloatControl(kFloatControlPrecision64, kFloatControlPrecisionMask);
}

void FpuModeScope::restore() {
    fpuLoadControlWord(m_savedControlWord);
}

} // namespace vireo::physicssdk
