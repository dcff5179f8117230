/*
 * Turns a step's playback interval, or the distance moved in it, into a whole number of particles.
 * computeEmitCount works out a fractional amount from the rate, and takeWholeParticles splits it
 * into a count and a carry kept in the accumulator, so the same accumulator must come back on the
 * next step. Bursts are whole counts added afterwards, in time mode only.
 */
#include "particles/modules/EmissionModule.h"

#include "particles/ParticleSystemState.h"

#include <cmath>

namespace vireo {

namespace {

constexpr uint32_t kEmissionCountLimit = 0xFFFFFFFFu;

constexpr const char* kEmissionBurstCountNames[kEmissionMaxBursts] = {"burstCount0", "burstCount1",
                                                                      "burstCount2", "burstCount3"};
constexpr const char* kEmissionBurstTimeNames[kEmissionMaxBursts] = {"burstTime0", "burstTime1", "burstTime2",
                                                                     "burstTime3"};

// Compares before adding, because the unsigned sum would wrap; limit - b cannot go below 0.
uint32_t emissionSaturatingAdd(uint32_t a, uint32_t b) {
    return a > kEmissionCountLimit - b ? kEmissionCountLimit : a + b;
}

} // namespace

EmissionModule::EmissionModule() : ParticleModule(true) {}

// The window is half open, so with steps [0, 0.1) and [0.1, 0.2) a burst at 0.1 fires once, in the
// second.
uint32_t EmissionModule::countBursts(float from, float to) const {
    const int n = burstCount < kEmissionMaxBursts ? burstCount : kEmissionMaxBursts;
    uint32_t sum = 0;
    for (int i = 0; i < n; ++i) {
        if (from <= burstTimes[i] && burstTimes[i] < to) {
            sum = emissionSaturatingAdd(sum, burstCounts[i]);
        }
    }
    return sum;
}

float EmissionModule::rateAmountSince(float duration, float time, float span) {
    const float value = rate.evaluate(time / duration, 1.0f);
    return span * (value > 0.0f ? value : 0.0f);
}

uint32_t EmissionModule::takeWholeParticles(EmissionAccumulator& accumulator, float amount) {
    if (!(amount > 0.0f) || !std::isfinite(amount)) {
        amount = 0.0f;
    }
    // The share of a step between two particles: an amount of 4 gives 0.25.
    accumulator.interval = amount < kEmissionEpsilon ? 1.0f : 1.0f / amount;
    // Summed in double, since a float loses the fraction of large amounts. An amount of 2.6 with a
    // carry of 0.7 makes 3.3: 3 particles, and about 0.3 carried.
    const double total = static_cast<double>(amount) + static_cast<double>(accumulator.carry);
    // Converting a double beyond the 32-bit range to an integer is undefined, so the limit is
    // tested first, in a form that also catches NaN.
    if (!(total < 4294967295.0)) {
        // A rate too large to count: as many as a count holds, and nothing carried.
        accumulator.carry = 0.0f;
        return kEmissionCountLimit;
    }
    const uint32_t n = static_cast<uint32_t>(total);
    float carry = static_cast<float>(total - static_cast<double>(n));
    // Narrowing to float can round a fraction just below 1 up to 1.
    if (!(carry >= 0.0f) || !(carry < 1.0f)) {
        carry = 0.0f;
    }
    accumulator.carry = carry;
    return n;
}

void EmissionModule::computeEmitCount(EmissionAccumulator& accumulator, uint32_t& outTotal,
                                      uint32_t& outRateCount, const Vector3& emitterVelocity, float t0,
                                      float t1, float dt, float duration) {
    if (type != kEmissionOverTime) {
        float value = rate.evaluate(t1 / duration, 1.0f);
        if (!(value > 0.0f)) {
            value = 0.0f;
        }
        const uint32_t n = takeWholeParticles(accumulator, lengthVector3(emitterVelocity) * dt * value);
        outRateCount = n;
        outTotal = n;
        return;
    }
    float a = t0 > 0.0f ? t0 : 0.0f;
    float b = t1 > 0.0f ? t1 : 0.0f;
    float extra = 0.0f;
    const float burstFrom = a;
    const float burstTo = b;
    // The step wrapped, so it is counted in two pieces. With duration 5, t0 4.9, t1 0.1 and a
    // constant rate of 10, extra is 1 and the piece from 4.9 to 5 adds 1. burstFrom and burstTo
    // were saved above because b changes here.
    if (a > b) {
        extra = rateAmountSince(duration, b, b);
        b = duration;
    }
    float value = rate.evaluate(b / duration, 1.0f);
    if (!(value > 0.0f)) {
        value = 0.0f;
    }
    const uint32_t n = takeWholeParticles(accumulator, (b - a) * value + extra);
    outRateCount = n;
    uint32_t bursts = 0;
    if (burstFrom <= burstTo) {
        bursts = countBursts(burstFrom, burstTo);
    } else {
        bursts = emissionSaturatingAdd(countBursts(0.0f, burstTo),
                                       countBursts(burstFrom, duration + kEmissionEpsilon));
    }
    outTotal = emissionSaturatingAdd(n, bursts);
}

void EmissionModule::validate() {
    if (!(rate.scalar > 0.0f)) {
        rate.scalar = 0.0f;
    }
    // Infinity passes the test above and is caught here.
    if (!std::isfinite(rate.scalar)) {
        rate.scalar = 0.0f;
    }
    // Has to follow the scalar's clamps, or the fast forms would keep the old value.
    rate.buildFastForms();
    if (burstCount > kEmissionMaxBursts) {
        burstCount = kEmissionMaxBursts;
    }
    for (int i = 0; i < burstCount; ++i) {
        if (!(burstTimes[i] > 0.0f)) {
            burstTimes[i] = 0.0f;
        }
    }
}

template <typename Kind> void EmissionModule::transfer(Kind& kind) {
    transferBase(kind);
    kind.transfer(type, "type");
    transferRangeCurveField(kind, rate, "rate");
    // The four slots are stored whatever burstCount says, which keeps the layout's size fixed.
    for (int i = 0; i < kEmissionMaxBursts; ++i) {
        kind.transfer(burstCounts[i], kEmissionBurstCountNames[i]);
    }
    for (int i = 0; i < kEmissionMaxBursts; ++i) {
        kind.transfer(burstTimes[i], kEmissionBurstTimeNames[i]);
    }
    kind.transfer(burstCount, "burstCount");
    kind.align();
}

template void EmissionModule::transfer<TypeTreeBuilder>(TypeTreeBuilder&);
template void EmissionModule::transfer<StreamReader>(StreamReader&);
template void EmissionModule::transfer<SwappedStreamReader>(SwappedStreamReader&);
template void EmissionModule::transfer<StreamWriter>(StreamWriter&);
template void EmissionModule::transfer<ConvertingReader>(ConvertingReader&);
template void EmissionModule::transfer<ReferenceRemapper>(ReferenceRemapper&);

} // namespace vireo
