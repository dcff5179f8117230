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

class EmissionModule;
class ParticleSystemComponent;

// The three moments at which a particle makes a sub-emitter emit.
inline constexpr int32_t kSubEmitterBirth = 0;
inline constexpr int32_t kSubEmitterCollision = 1;
inline constexpr int32_t kSubEmitterDeath = 2;
inline constexpr int32_t kSubEmitterKindCount = 3;

// One sub-emitter's target as this frame's simulation sees it: a copy of the target's emission settings
// (owned, freed with the snapshot), the target's longest start lifetime, its start delay and the time it
// emits for (its duration, or kSubEmitterLoopingDuration when it loops).
struct SubEmitterSnapshot {
    EmissionModule* emission;
    float startLifetimeMultiplier;
    float startDelay;
    float duration;
    ParticleSystemComponent* target;
};

// A sub-emitter emission waiting for the main thread: the accumulator after the count, the source
// particle's world position and velocity, which snapshot asked, how many particles (and how many of them
// from the rate), the time window of the count and how long the request has waited.
struct SubEmitterRequest {
    float interval;
    float carry;
    Vector3 position;
    Vector3 velocity;
    int32_t kind;
    int32_t subEmitterIndex;
    uint32_t total;
    uint32_t rateCount;
    float dt;
    float startTime;
    float age;
};
static_assert(sizeof(SubEmitterRequest) == 60, "a sub-emitter request is 15 words");

// The most sub-emitter requests one system keeps in a frame.
inline constexpr uint32_t kSubEmitterMaxRequests = 1024;

// A collision plane in the system's simulation space: the points x with normal . x + distance = 0.
struct CollisionPlane {
    Vector3 normal;
    float distance;
};

struct ParticleSystemState {
    ParticleSystemState() {
        localToWorld.setIdentity();
        worldToLocal.setIdentity();
    }

    ~ParticleSystemState();
    ParticleSystemState(const ParticleSystemState&) = delete;
    ParticleSystemState& operator=(const ParticleSystemState&) = delete;

    // Grows the age of every pending sub-emitter request.
    void ageSubEmitterRequests(float dt) {
        for (SubEmitterRequest& request : subEmitterRequests) {
            request.age += dt;
        }
    }
    DynamicArray<SubEmitterSnapshot>& snapshotsOf(int32_t kind) {
        return kind == kSubEmitterBirth       ? birthSnapshots
               : kind == kSubEmitterCollision ? collisionSnapshots
                                              : deathSnapshots;
    }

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
    // Built on the main thread when the system is prepared and freed when its frame is finished.
    DynamicArray<SubEmitterSnapshot> birthSnapshots{kParticleStoreArrayLabel};
    DynamicArray<SubEmitterSnapshot> collisionSnapshots{kParticleStoreArrayLabel};
    DynamicArray<SubEmitterSnapshot> deathSnapshots{kParticleStoreArrayLabel};
    // Appended to by the update job up to subEmitterRequestCapacity, carried out on the main thread.
    DynamicArray<SubEmitterRequest> subEmitterRequests{kParticleStoreArrayLabel};
    uint32_t subEmitterRequestCapacity = 0;
    // The collision module's planes of this frame.
    DynamicArray<CollisionPlane> collisionPlanes{kParticleStoreArrayLabel};
};

} // namespace vireo
