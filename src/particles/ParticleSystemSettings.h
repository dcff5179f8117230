#pragma once
// ParticleSystemSettings: the playback settings of one particle system (the length of a cycle, looping,
// start delay, speed, seed, prewarm, play on awake and the simulation space), the post-read clamp, the
// step that advances a system's playback time and the process-wide automatic seed.
//
// Stored layout (20 bytes, no version): duration, startDelay, simulationSpeed (f32), randomSeed (u32),
// then looping, prewarm, autoPlay, simulateInLocalSpace (one byte each).

#include <cstdint>

namespace vireo {

struct ParticleSystemState;

// The default cycle length and the bounds of the post-read clamp (emission divides by the duration, so the
// lower bound is above 0; the upper bound also bounds the start lifetime).
inline constexpr float kParticleDefaultDuration = 5.0f;
inline constexpr float kParticleMinDuration = 0.05f;
inline constexpr float kParticleMaxDuration = 100000.0f;

struct ParticleSystemSettings {
    float duration = kParticleDefaultDuration;
    float startDelay = 0.0f;
    float simulationSpeed = 1.0f;
    // 0: a fresh seed from nextAutomaticSeed each time the system seeds itself.
    uint32_t randomSeed = 0;
    bool looping = true;
    bool prewarm = false;
    bool autoPlay = true;
    bool simulateInLocalSpace = true;

    // Duration into [kParticleMinDuration, kParticleMaxDuration] (NaN gives the default); a start delay or
    // simulation speed that is not 0 or above (NaN too) becomes 0.
    void validate();

    template <typename Kind> void transfer(Kind& kind);
};

// One simulation step of playback time: time grows by dt; a non-looping system stops at its duration; a
// looping one wraps into [0, duration) and counts the whole cycles it passed (all of them in one call,
// however far the time ran).
void advancePlaybackTime(ParticleSystemState& state, const ParticleSystemSettings& settings, float dt);
// A long stretch moved over at once: its whole cycles counted in double precision, then the rest as a step.
void skipPlaybackTime(ParticleSystemState& state, const ParticleSystemSettings& settings, double dt);

// The next value of a process-wide counter (main thread only).
uint32_t nextAutomaticSeed();

} // namespace vireo
