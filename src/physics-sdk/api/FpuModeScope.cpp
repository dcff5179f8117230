#include "physics-sdk/api/FpuModeScope.h"

namespace vireo::physicssdk {

namespace {

// The x87 control word's rounding field (bits 10-11) and precision field (bits 8-9).
constexpr uint16_t kFpuRoundingField = 0x0C00;
constexpr uint16_t kFpuRoundTruncate = 0x0C00;
constexpr uint16_t kFpuPrecisionField = 0x0300;
constexpr uint16_t kFpuPrecision64 = 0x0300;

uint16_t fpuReadControlWord() {
    uint16_t word = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    return word;
}

void fpuLoadControlWord(uint16_t word) {
    __asm__ __volatile__("fldcw %0" : : "m"(word));
}

// Sets one field of the x87 control word, keeping every other bit.
void fpuSetField(uint16_t field, uint16_t value) {
    fpuLoadControlWord(static_cast<uint16_t>((fpuReadControlWord() & ~field) | value));
}

} // namespace

void FpuModeScope::save() {
    m_savedControlWord = fpuReadControlWord();
}

void FpuModeScope::apply() {
    if (static_cast<int32_t>(kFpuRoundingProbe) != 1) {
        fpuSetField(kFpuRoundingField, kFpuRoundTruncate);
    }
    fpuSetField(kFpuPrecisionField, kFpuPrecision64);
}

void FpuModeScope::restore() {
    fpuLoadControlWord(m_savedControlWord);
}

} // namespace vireo::physicssdk
