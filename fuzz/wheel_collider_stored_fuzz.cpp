// libFuzzer entry point for the stored form of the suspension wheel collider. The first byte's bit 0 picks
// the byte-swapped reader, its upper bits the page size; the rest is read as the wheel's stream through a
// block list with small pages. Whatever the bytes, nothing is read outside them, and after the load check
// every value is one the SDK's wheel descriptor takes: radius, travel and spring finite and not negative,
// the mass at least the least wheel mass, both tyre curves valid (first slip above 0 and below the second,
// values above 0, scale at least 0), the centre finite and the enabled byte 0 or 1. The seeds are a reset
// wheel stored in both byte orders.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "physics-sdk/objects/WheelShapeObject.h"
#include "physics/SuspensionWheelCollider.h"

#include <cmath>
#include <memory>

namespace vireo {
namespace {

bool wheelFuzzUsable(float value) {
    return std::isfinite(value) && value >= 0.0f;
}

bool wheelFuzzCurveUsable(const TyreCurveValues& values) {
    physicssdk::TyreFrictionCurve curve;
    curve.firstSlip = values.firstSlip;
    curve.firstValue = values.firstValue;
    curve.secondSlip = values.secondSlip;
    curve.secondValue = values.secondValue;
    curve.curveScale = values.curveScale;
    return std::isfinite(values.secondSlip) && std::isfinite(values.firstValue) &&
           std::isfinite(values.secondValue) && std::isfinite(values.curveScale) && curve.isValid();
}

void wheelFuzzCheck(SuspensionWheelCollider& wheel) {
    wheel.validate();
    const bool usable = wheelFuzzUsable(wheel.radius) && wheelFuzzUsable(wheel.suspensionRange) &&
                        std::isfinite(wheel.wheelMass) && wheel.wheelMass >= kWheelMinimum &&
                        wheelFuzzUsable(wheel.suspension.stiffness) &&
                        wheelFuzzUsable(wheel.suspension.damping) &&
                        std::isfinite(wheel.suspension.springTarget) && std::isfinite(wheel.center.x) &&
                        std::isfinite(wheel.center.y) && std::isfinite(wheel.center.z) &&
                        wheelFuzzCurveUsable(wheel.longitudinalCurve) &&
                        wheelFuzzCurveUsable(wheel.lateralCurve) && wheel.enabled <= 1;
    if (!usable) {
        __builtin_trap(); // a value the SDK's wheel descriptor refuses
    }
}

void wheelFuzzWriteSeeds(FuzzSeeds& seeds) {
    for (uint8_t swapped : {0, 1}) {
        SuspensionWheelCollider wheel(kMemLabelDefault, kCreateRegistered);
        wheel.reset();
        const uint8_t selector = static_cast<uint8_t>(swapped | 0x20u);
        seeds.add(swapped != 0 ? "wheel-swapped" : "wheel",
                  fuzzStoredObjectSeed(wheel, selector, swapped != 0 ? kTransferSwapBytes : 0));
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::wheelFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 16)) {
        return 0;
    }
    auto wheel = std::make_unique<SuspensionWheelCollider>(kMemLabelDefault, kCreateRegistered);
    wheel->reset();
    fuzzReadStoredObject(*wheel, data, size);
    wheelFuzzCheck(*wheel);
    return 0;
}
