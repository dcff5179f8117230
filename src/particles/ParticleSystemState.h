#pragma once
// ParticleSystemState: the run-time state of one particle system (never stored): the playback flags, the
// time bank of simulated time owed, the playback position, the emitter's matrices, velocity and scale as
// last prepared, the bounds, the queued emissions of a deferred simulation, the emission carry and the
// frame's snapshot of the scene's force zones.

#include "core/containers/DynamicArray.h"
#include "math/Bounds.h"
#include "math/Matrix4x4.h"
#include "math/Vector.h"
#include "particles/ParticleStore.h"

#include <cstdint>

namespace vireo {

// The emission rate's state between steps: the interval between two rate particles as a fraction of the
// step (1 / the last amount, or 1), and the fractional particle carried over, in [0, 1).
struct EmissionAccumulator {
    float interval = 0.0f;
    float carry = 0.0f;
};

// One step's emission recorded by a deferred simulation and built in closed form afterwards (28 bytes).
struct QueuedEmission {
    float emitTime;     // the playback time at the end of the emitting step
    float ageOffset;    // time passed since that step
    float phase;        // the accumulator's carry after the step's count
    float interval;     // the time between two consecutive rate particles
    uint32_t count;     // particles of this emission
    uint32_t rateCount; // how many of them come from the rate; the rest are burst particles
    uint32_t reserved;
};
static_assert(sizeof(QueuedEmission) == 28, "a queued emission is 28 bytes");

// The kinds of force zone a snapshot pushes with; any other mode pushes nothing.
inline constexpr int32_t kForceZoneDirectional = 0;
inline constexpr int32_t kForceZoneSpherical = 1;

// One scene force zone as the particle jobs see it this frame (world space).
struct ForceZoneSnapshot {
    Vector3 position;
    Vector3 direction; // the zone's z axis: the third column of its local-to-world matrix
    int32_t mode;
    float radius;
    float strength; // the zone's strength with its pulse at the frame's time
};

struct ParticleSystemState {
    ParticleSystemState() {
        localToWorld.setIdentity();
        worldToLocal.setIdentity();
    }

    // Grows the age of every pending sub-emitter request (none are kept until sub-emitters exist).
    void ageSubEmitterRequests(float dt) { (void)dt; }

    float timeBank = 0.0f;
    float startDelayRemaining = 0.0f;
    uint8_t playing = 0;
    uint8_t stopped = 1;
    uint8_t ownEmissionOff = 0;
    int32_t collisionBudget = 0;
    int32_t collisionQueryStart = 0;
    uint8_t isSubEmitterTarget = 0;
    uint8_t preparedThisFrame = 0;
    uint8_t proceduralCapable = 1;
    uint8_t proceduralInvalidated = 0;
    uint8_t culled = 0;
    double cullTime = 0.0;
    int32_t loopCount = 0;
    Matrix4x4 localToWorld;
    Matrix4x4 worldToLocal;
    Vector3 emitterVelocity{0.0f, 0.0f, 0.0f};
    Vector3 emitterScale{1.0f, 1.0f, 1.0f};
    MinMaxBox bounds{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    float maxParticleSize = 0.0f;
    float time = 0.0f;
    // The stretched-billboard tail of the renderer that draws the system, taken on the main thread when the
    // system is prepared: the bounds take each fast particle's tail end.
    uint8_t stretchedTails = 0;
    float tailLengthScale = 0.0f;
    float tailVelocityScale = 0.0f;
    // The gravity acceleration in the system's simulation space, taken on the main thread when the system
    // is prepared, so the update job never reads the physics module.
    Vector3 gravity{0.0f, 0.0f, 0.0f};
    DynamicArray<QueuedEmission> queuedEmissions;
    // Taken on the main thread before the jobs start while the force zone module is on; freed when the
    // frame's update is finished.
    DynamicArray<ForceZoneSnapshot> forceZones{kParticleStoreArrayLabel};
    EmissionAccumulator emissionAccumulator;
};

} // namespace vireo
