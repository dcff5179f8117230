#pragma once
// Sub-emitters: when a particle is born, collides or dies, each sub-emitter of that kind asks its target
// system to emit at the particle's world position with its velocity. The count comes from the frame's
// snapshot of the target's emission settings. Inside an update job the request is queued in the emitting
// system's state and carried out on the main thread when the frame is finished; outside one (a system
// simulated on the calling thread, or a script call) it is carried out at once into the target's pending
// store, so that no store grows while it is being walked.

#include "particles/ParticleSystemState.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

class ParticleSystemSettings;
class ParticleStore;

// A looping target emits for this long as a sub-emitter.
inline constexpr float kSubEmitterLoopingDuration = 1.0e9f;
// The time window within which a death sub-emitter counts: its bursts at time 0 fire, its rate adds
// almost nothing.
inline constexpr float kSubEmitterDeathWindow = 1.0e-5f;

// Particle i's position and velocity (plus animated velocity), in world space.
void particleWorldState(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                        const ParticleStore& store, size_t i, Vector3& position, Vector3& velocity);

// Counts one sub-emitter's particles for particle i over [startTime, min(startTime + dt, duration)) and
// emits them at once or queues them (a full request list drops the request).
void spawnSubEmitter(EmissionAccumulator& accumulator, const SubEmitterSnapshot& snapshot,
                     const ParticleSystemSettings& settings, ParticleSystemState& state,
                     const ParticleStore& store, int32_t kind, int32_t subEmitterIndex, size_t i,
                     float startTime, float dt, float duration);

// Runs every death sub-emitter for particle i, then removes it (the last particle takes its slot).
void killParticleWithDeathSubEmitters(const ParticleSystemSettings& settings, ParticleSystemState& state,
                                      ParticleStore& store, size_t i);

// Appends a request; the caller has checked the capacity.
void pushSubEmitterRequest(ParticleSystemState& state, const SubEmitterRequest& request);

// Frees the snapshots (their emission copies too) and the request list.
void clearSubEmitterSnapshots(ParticleSystemState& state);
void clearSubEmitterState(ParticleSystemState& state);

// The count of a sub-emitter's emission settings over one window (the rate plus bursts).
uint32_t emitCountForRequest(EmissionAccumulator& accumulator, uint32_t& rateCount, EmissionModule& emission,
                             const Vector3& velocity, float t0, float t1, float dt, float duration);

} // namespace vireo
