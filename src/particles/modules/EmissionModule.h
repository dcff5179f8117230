#pragma once
// EmissionModule: how many particles a system emits in one simulation step: continuously at a rate over
// the system's playback time (time mode) or per unit of distance the emitter moves (distance mode), plus up
// to four bursts at fixed playback times. The fractional particle of each step is carried over in the
// system's EmissionAccumulator.
//
// Stored layout (no version): the module base, type (i32), rate (range curve), the four burst counts (u16
// each), the four burst times (f32 each), burstCount (u8), then alignment to 4.

#include "math/Vector.h"
#include "particles/modules/ParticleModule.h"
#include "particles/modules/RangeValues.h"

#include <cstdint>

namespace vireo {

struct EmissionAccumulator;

inline constexpr int32_t kEmissionOverTime = 0;
inline constexpr int32_t kEmissionOverDistance = 1;
inline constexpr int32_t kEmissionMaxBursts = 4;
inline constexpr uint16_t kEmissionDefaultBurstCount = 30;
// The amount below which the interval is 1, and the slack past the duration that a wrapped step's burst
// window reaches (so a burst at exactly the duration fires). The frame-delta floor of the update is the
// same value.
inline constexpr float kEmissionEpsilon = 1.0e-5f;

class EmissionModule : public ParticleModule {
public:
    EmissionModule();

    // The particles of one step from playback time t0 to t1 (t1 < t0 when a looping system wrapped) of
    // length dt: the rate's share goes to outRateCount, that plus the bursts to outTotal; the accumulator
    // carries the fraction. Counts saturate at the largest 32-bit value instead of wrapping.
    void computeEmitCount(EmissionAccumulator& accumulator, uint32_t& outTotal, uint32_t& outRateCount,
                          const Vector3& emitterVelocity, float t0, float t1, float dt, float duration);
    // Particles of the bursts in use whose time lies in [from, to).
    uint32_t countBursts(float from, float to) const;
    // span x max(rate at time / duration with r = 1, 0).
    float rateAmountSince(float duration, float time, float span);
    // The post-read clamps: the rate's scalar 0 unless above 0 (fast forms rebuilt), burstCount at most 4,
    // the burst times in use 0 unless above 0.
    void validate();
    bool emitsOverDistance() const { return type != kEmissionOverTime; }

    template <typename Kind> void transfer(Kind& kind);

    int32_t type = kEmissionOverTime;
    RangeCurve rate;
    float burstTimes[kEmissionMaxBursts] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint16_t burstCounts[kEmissionMaxBursts] = {kEmissionDefaultBurstCount, kEmissionDefaultBurstCount,
                                                kEmissionDefaultBurstCount, kEmissionDefaultBurstCount};
    uint8_t burstCount = 0;

private:
    // total = amount + carry as a count and the carry that remains; amount is taken as 0 unless it is a
    // finite number above 0.
    uint32_t takeWholeParticles(EmissionAccumulator& accumulator, float amount);
};

} // namespace vireo
