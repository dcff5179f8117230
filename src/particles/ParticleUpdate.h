#pragma once
// The per-frame update of every live particle system. startParticleUpdate prepares each system on the main
// thread (the emitter's matrices, velocity, scale and gravity are taken here, so a job reads nothing outside
// its own system) and starts one job per system on the job queue, in two groups: systems with a world
// collision budget, which the hook waits for, and the others, which run on while the frame goes on.
// finishParticleUpdate waits for the rest, finishes every system on the main thread and retires the systems
// that have finished. syncParticleSystems waits for running jobs; every reader or writer of particle data
// outside the update calls it first.

#include <cstdint>

namespace vireo {

class JobQueue;
class ParticleSystemComponent;

// The frame delta below which nothing is simulated, and the step lengths of the frame's split.
inline constexpr float kParticleMaxStepLength = 0.25f;
inline constexpr float kParticleMinStepLength = 1.0e-6f;
// The most steps one update simulates one by one (87 minutes at 50 steps a second); an older part of the
// time bank is moved over at once, as the part in which every particle alive now has died is.
inline constexpr double kParticleMostStepsOneByOne = 262144.0;
// The speed below which a particle has no stretched tail in the bounds, and the share of a particle's size
// that the bounds keep around its centre (half the diagonal of its unit quad).
inline constexpr float kParticleBoundsSpeedEpsilon = 1.0e-4f;
inline constexpr float kParticleBoundsSizeFactor = 0.70710678f;

// The frame hooks (main thread). startParticleUpdateOn runs the jobs on the given queue (null: on the
// calling thread); startParticleUpdate on the process's queue.
void startParticleUpdate();
void startParticleUpdateOn(JobQueue* queue);
void finishParticleUpdate();
void syncParticleSystems();
void distributeCollisionBudget();
// The job body of one system.
uint32_t particleUpdateJob(void* system);

} // namespace vireo
