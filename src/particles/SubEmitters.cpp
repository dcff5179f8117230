/*
 * Turns an event in one particle's life into emission by a target system. A trigger takes the
 * particle's state into world space, counts against the snapshot's emission settings and packs the
 * outcome into one request. That request either runs on the target at once or waits in the
 * emitting system's state, depending on whether that state was prepared this frame. The state owns
 * the snapshots and the waiting list, and its destructor releases both.
 */
#include "particles/SubEmitters.h"

#include "core/memory/MemoryManager.h"
#include "particles/ParticleSystemComponent.h"

#include <algorithm>

namespace vireo {

namespace {

constexpr MemoryLabel kSubEmitterLabel = 58;

// Each snapshot owns its emission copy through a raw pointer, so the copies must be deleted before
// the array is emptied; the target is left alone.
void subEmitterFreeSnapshots(DynamicArray<SubEmitterSnapshot>& snapshots) {
    for (SubEmitterSnapshot& snapshot : snapshots) {
        VIREO_DELETE(snapshot.emission, kSubEmitterLabel);
        snapshot.emission = nullptr;
    }
    snapshots.clear();
    snapshots.shrinkToFit();
}

void subEmitterCountAndSend(EmissionAccumulator& accumulator, const SubEmitterSnapshot& snapshot,
                            const ParticleSystemSettings& settings, ParticleSystemState& state,
                            const ParticleStore& store, int32_t kind, int32_t subEmitterIndex, size_t i,
                            float startTime, float t1, float dt, float duration) {
    Vector3 position;
    Vector3 velocity;
    particleWorldState(settings, state, store, i, position, velocity);
    uint32_t rateCount = 0;
    // The count runs before the request is built, because the request copies the accumulator's
    // interval and carry as they stand afterwards.
    const uint32_t total = emitCountForRequest(accumulator, rateCount, *snapshot.emission, velocity,
                                               startTime, t1, dt, duration);
    if (total == 0) {
        return;
    }
    const SubEmitterRequest request{accumulator.interval,
                                    accumulator.carry,
                                    position,
                                    velocity,
                                    kind,
                                    subEmitterIndex,
                                    total,
                                    rateCount,
                                    dt,
                                    startTime,
                                    0.0f};
    if (state.preparedThisFrame == 0) {
        // Not inside a job: carried out now, into the target's pending store.
        snapshot.target->emitFromRequest(request, true);
        return;
    }
    // With the capacity at 0, as clearSubEmitterState leaves it, every request that reaches this
    // test is dropped.
    if (state.subEmitterRequests.size() < state.subEmitterRequestCapacity) {
        pushSubEmitterRequest(state, request);
    }
}

} // namespace

ParticleSystemState::~ParticleSystemState() {
    clearSubEmitterState(*this);
}

void particleWorldState(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                        const ParticleStore& store, size_t i, Vector3& position, Vector3& velocity) {
    position = store.positions[i];
    velocity = store.velocities[i] + store.animatedVelocities[i];
    if (settings.simulateInLocalSpace) {
        // The position is transformed as a point and the velocity as a direction, so the system's
        // translation shifts only the former.
        position = state.localToWorld.multiplyPoint3(position);
        velocity = state.localToWorld.multiplyVector3(velocity);
    }
}

uint32_t emitCountForRequest(EmissionAccumulator& accumulator, uint32_t& rateCount, EmissionModule& emission,
                             const Vector3& velocity, float t0, float t1, float dt, float duration) {
    uint32_t total = 0;
    rateCount = 0;
    emission.computeEmitCount(accumulator, total, rateCount, velocity, t0, t1, dt, duration);
    return total;
}

void spawnSubEmitter(EmissionAccumulator& accumulator, const SubEmitterSnapshot& snapshot,
                     const ParticleSystemSettings& settings, ParticleSystemState& state,
                     const ParticleStore& store, int32_t kind, int32_t subEmitterIndex, size_t i,
                     float startTime, float dt, float duration) {
    // Only the end of the window is clipped: startTime 4.9 with dt 0.2 and duration 5 counts up to
    // 5, while dt is still passed on as 0.2.
    subEmitterCountAndSend(accumulator, snapshot, settings, state, store, kind, subEmitterIndex, i, startTime,
                           std::min(startTime + dt, duration), dt, duration);
}

void killParticleWithDeathSubEmitters(const ParticleSystemSettings& settings, ParticleSystemState& state,
                                      ParticleStore& store, size_t i) {
    for (size_t j = 0; j < state.deathSnapshots.size(); ++j) {
        // A new accumulator for each sub-emitter means that no fraction carries over from one
        // death to the next.
        EmissionAccumulator fresh;
        subEmitterCountAndSend(fresh, state.deathSnapshots[j], settings, state, store, kSubEmitterDeath,
                               static_cast<int32_t>(j), i, 0.0f, std::min(kEmissionEpsilon, 1.0f),
                               kSubEmitterDeathWindow, 1.0f);
    }
    // Removal comes last because the loop reads slot i. Afterwards the slot may hold another
    // particle, so a caller walking upwards has to look at i again.
    store.removeParticle(i);
}

void pushSubEmitterRequest(ParticleSystemState& state, const SubEmitterRequest& request) {
    state.subEmitterRequests.pushBack(request);
}

void clearSubEmitterSnapshots(ParticleSystemState& state) {
    subEmitterFreeSnapshots(state.birthSnapshots);
    subEmitterFreeSnapshots(state.collisionSnapshots);
    subEmitterFreeSnapshots(state.deathSnapshots);
}

void clearSubEmitterState(ParticleSystemState& state) {
    clearSubEmitterSnapshots(state);
    state.subEmitterRequests.clear();
    state.subEmitterRequests.shrinkToFit();
    state.subEmitterRequestCapacity = 0;
}

} // namespace vireo
