#include "physics-sdk/objects/FpuModeScope.h"

namespace vireo::physicssdk {

void FpuModeScope::save() {
    m_saved = saveFloatUnitState();
}

void FpuModeScope::apply() {
    if (static_cast<int32_t>(kFpuRoundingProbe) != 1) {
        controlFloatingPoint(kFloatRoundTowardZero, kFloatRoundingMask);
    }
    controlFloatingPoint(kFloatPrecision64, kFloatPrecisionMask);
}

void FpuModeScope::restore() {
    restoreFloatUnitState(m_saved);
}

} // namespace vireo::physicssdk
