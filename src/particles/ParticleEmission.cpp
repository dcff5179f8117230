// The creation of particles in a particle system: the regular emission of each simulation step, spread
// back through the step so that a stream looks continuous although the emitter is sampled once a frame;
// the closed-form emission of a deferred simulation; and the explicit emission operations of scripts.

#include "core/memory/MemoryManager.h"
#include "core/objects/InstanceIds.h"
#include "math/Matrix4x4.h"
#include "math/Quaternion.h"
#include "math/Rotation.h"
#include "particles/ParticleSystemComponent.h"
#include "particles/ParticleUpdate.h"
#include "particles/SubEmitters.h"
#include "world/TimeManager.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

// The count after adding total to existing, limited to limit, in arithmetic that cannot wrap.
size_t emissionLimitedCount(size_t existing, uint32_t total, uint32_t limit) {
    // A limit below existing gives a result smaller than existing, so a caller's resize can also
    // shrink the store.
    const uint64_t wanted = static_cast<uint64_t>(existing) + total;
    return static_cast<size_t>(std::min<uint64_t>(wanted, limit));
}

// The systems marked as sub-emitter targets since the frame began, by instance id (a marked system may be
// destroyed before the marks are cleared).
DynamicArray<int32_t> g_subEmitterTargetMarks(kParticleStoreArrayLabel);

// The emission frame of a request: looking along the parent particle's velocity, at its position.
Matrix4x4 emissionRequestMatrix(const SubEmitterRequest& request) {
    Vector3 d{0.0f, 0.0f, 0.0f};
    if (sqrLengthVector3(request.velocity) > kEmissionEpsilon * kEmissionEpsilon) {
        normalizeVector3(d, request.velocity);
    }
    // c nears 1 as d lines up with kParticleEmissionDirection, and up then shifts to the other
    // axis. Using the emission direction throughout would make up parallel to d in that case, and
    // a look rotation needs two distinct directions.
    const float c = std::fabs(dotVector3(d, kParticleEmissionDirection));
    const Vector3 up = kParticleDefaultRotationAxis * c + kParticleEmissionDirection * (1.0f - c);
    Quaternion rotation = kQuaternionIdentity;
    if (!lookRotationQuaternion(d, up, rotation)) {
        rotation = kQuaternionIdentity;
    }
    Matrix4x4 matrix;
    matrix.setTranslationRotation(request.position, rotation);
    return matrix;
}

} // namespace

void clearSubEmitterTargetMarks() {
    for (int32_t id : g_subEmitterTargetMarks) {
        Object* object = findObjectByInstanceId(id);
        if (object != nullptr && object->getClassId() == ParticleSystemComponent::kClassId) {
            static_cast<ParticleSystemComponent*>(object)->state->isSubEmitterTarget = 0;
        }
    }
    g_subEmitterTargetMarks.clear();
}

// Copies the targets' emission settings into one snapshot list per kind and returns how many were
// added. It appends without emptying the lists, so a second call with no clearing between would
// add the targets twice. As a side effect the targets' own emission is switched off.
uint32_t ParticleSystemComponent::buildSubEmitterSnapshots() {
    if (!subEmitterLinksModule->enabled) {
        return 0;
    }
    uint32_t total = 0;
    for (int32_t kind = 0; kind < kSubEmitterKindCount; ++kind) {
        ParticleSystemComponent* targets[kSubEmitterLinksPerKind];
        const int32_t n = subEmitterLinksModule->collectKind(kind, targets);
        DynamicArray<SubEmitterSnapshot>& snapshots = state->snapshotsOf(kind);
        for (int32_t k = 0; k < n; ++k) {
            ParticleSystemComponent& target = *targets[k];
            auto* emission = VIREO_NEW(EmissionModule, kParticleStoreArrayLabel);
            emission->enabled = target.emissionModule.enabled;
            emission->type = target.emissionModule.type;
            emission->rate = target.emissionModule.rate;
            for (int32_t b = 0; b < kEmissionMaxBursts; ++b) {
                emission->burstTimes[b] = target.emissionModule.burstTimes[b];
                emission->burstCounts[b] = target.emissionModule.burstCounts[b];
            }
            emission->burstCount = target.emissionModule.burstCount;
            const ParticleSystemSettings& targetSettings = *target.settings;
            snapshots.pushBack(SubEmitterSnapshot{
                emission, target.startValuesModule.startLifetime.maxValue(), targetSettings.startDelay,
                targetSettings.looping ? kSubEmitterLoopingDuration : targetSettings.duration, &target});
            target.state->ownEmissionOff = 1;
            target.state->proceduralInvalidated = 1;
            if (target.state->isSubEmitterTarget == 0) {
                target.state->isSubEmitterTarget = 1;
                g_subEmitterTargetMarks.pushBack(target.getInstanceId());
            }
            ++total;
        }
    }
    return total;
}

void ParticleSystemComponent::processSubEmitterRequests() {
    DynamicArray<SubEmitterRequest>& requests = state->subEmitterRequests;
    for (size_t r = 0; r < requests.size(); ++r) {
        const SubEmitterRequest request = requests[r];
        ParticleSystemComponent* targets[kSubEmitterLinksPerKind];
        const int32_t n = subEmitterLinksModule->collectKind(request.kind, targets);
        // The index counts within the list collectKind returns for this kind. That list is
        // collected anew here, so an index past its present end is dropped.
        if (request.subEmitterIndex < 0 || request.subEmitterIndex >= n) {
            continue;
        }
        targets[request.subEmitterIndex]->emitFromRequest(request, false);
    }
    requests.clear();
}

// Creates the particles of one request, then catches them up by the request's age. The flag drops
// a request that reaches this system again while it is still emitting, which ends cycles of
// sub-emitters; no return may be added between setting and resetting it.
void ParticleSystemComponent::emitFromRequest(const SubEmitterRequest& request, bool toPending) {
    if (request.total == 0 || emittingFromRequest != 0) {
        return;
    }
    emittingFromRequest = 1;
    Matrix4x4 emitMatrix = emissionRequestMatrix(request);
    Vector3 velocity = request.velocity;
    // Particles of a local-space system are stored relative to the emitter, so the request's
    // world-space matrix and velocity both have to be converted.
    if (settings->simulateInLocalSpace) {
        Matrix4x4 toLocal;
        multiplyAffineMatrix4x4(state->worldToLocal, emitMatrix, toLocal);
        emitMatrix = toLocal;
        velocity = state->worldToLocal.multiplyVector3(velocity);
    }
    float time = request.startTime;
    if (settings->looping) {
        time = std::fmod(time, settings->duration);
    }
    ParticleStore& store = toPending ? pendingParticles : particles;
    const size_t existing = store.size();
    const size_t newCount = emissionLimitedCount(existing, request.total, startValuesModule.particleLimit());
    store.resize(newCount);
    // With 900 particles, 200 more wanted and a limit of 1000, slots 900 to 999 are new. If the
    // limit were 800, the resize would cut the store, start would be 800 and no slot would count
    // as new.
    const size_t start = std::min(newCount, existing);
    EmissionAccumulator accumulator{request.interval, request.carry};
    initializeNewParticles(accumulator, velocity, emitMatrix, store, start, request.dt, time,
                           request.rateCount, 0.0f);
    if (start == 0 && isOwnerActive()) {
        state->playing = 1;
        state->ownEmissionOff = 1;
        addToLive();
    }
    TimeManager* timeManager = getTimeManager();
    const float step = timeManager != nullptr ? timeManager->getFixedDeltaTime() : 0.0f;
    // A step of zero, as without a time manager, would never reduce left, and the loop would not
    // end.
    if (step > kEmissionEpsilon) {
        // Only whole steps run: with age 0.05 and step 0.02 there are two, and the last 0.01 is
        // not simulated. The range begins at start, so older particles are not advanced a second
        // time.
        for (float left = request.age; left >= step; left -= step) {
            updateModules(store, start, store.size(), step);
            ageAndIntegrate(store, start, step);
            stepSubEmittersAndCollisions(store, start, step);
        }
    }
    emittingFromRequest = 0;
}

Matrix4x4 ParticleSystemComponent::emissionMatrix() const {
    Matrix4x4 matrix;
    if (settings->simulateInLocalSpace) {
        matrix.setIdentity();
    } else {
        matrix = state->localToWorld;
    }
    return matrix;
}

void ParticleSystemComponent::killParticle(ParticleStore& store, size_t i) {
    killParticleWithDeathSubEmitters(*settings, *state, store, i);
}

void ParticleSystemComponent::emitForInterval(ParticleStore& store, float oldTime, float newTime, float step,
                                              uint32_t rateCount, uint32_t total, float remainingSteps) {
    (void)oldTime;
    if (total == 0) {
        return;
    }
    const size_t existing = store.size();
    const size_t newCount = emissionLimitedCount(existing, total, startValuesModule.particleLimit());
    store.resize(newCount);
    const size_t start = std::min(newCount, existing);
    initializeNewParticles(state->emissionAccumulator, state->emitterVelocity, emissionMatrix(), store, start,
                           step, newTime, rateCount, remainingSteps);
}

// Fills the slots from start on: start values, then the shape, then speed, and last a loop that
// brings each particle to its age at the end of the step. Returns the store's size, which is
// smaller than on entry if some died on the way.
size_t ParticleSystemComponent::initializeNewParticles(const EmissionAccumulator& accumulator,
                                                       const Vector3& emitterVelocity,
                                                       const Matrix4x4& emitMatrix, ParticleStore& store,
                                                       size_t start, float step, float time,
                                                       uint32_t rateCount, float remainingSteps) {
    startValuesModule.initializeParticles(*settings, store, emitMatrix, start, time);
    if (shapeModule.enabled) {
        shapeModule.emit(ShapeEmitArgs{settings, state, &store, emitMatrix, start});
    }
    const float t = time / settings->duration;
    const float inherit = startValuesModule.inheritVelocityScale;
    for (size_t i = start; i < store.size(); ++i) {
        // Speed scales the direction that the start values or the shape left, so this has to
        // follow both. emitQueued uses the same salt, so one seed draws the same random value on
        // either path.
        const float speed = startValuesModule.startSpeed.evaluate(
            t, particleRandom(store.randomSeeds[i], kParticleStartSpeedSalt));
        store.velocities[i] = store.velocities[i] * speed + emitterVelocity * inherit;
    }
    size_t k = 0;
    for (size_t i = start; i < store.size(); ++k) {
        // The share of the step the particle has already lived. With interval 0.5 and carry 0.25
        // the first two rate particles get 0.125 and 0.625, which over a step of 0.02 are ages of
        // 0.0025 and 0.0125. Those from rateCount on get 0 and are born at the step's end.
        float a = k < rateCount ? (accumulator.carry + static_cast<float>(k)) * accumulator.interval : 0.0f;
        a = std::clamp(a, 0.0f, 1.0f);
        const float age = step * a;
        updateModules(store, i, i + 1, age);
        // The emitter was sampled at the end of the frame; the particle was born where it was a + remaining
        // steps before that.
        store.positions[i] = store.positions[i] - emitterVelocity * (step * (a + remainingSteps));
        store.lifetimes[i] -= age;
        if (store.lifetimes[i] < 0.0f) {
            killParticle(store, i);
            // i stays, so that whatever now occupies the slot is handled too, while k still
            // advances: it counts births, not slots.
            continue;
        }
        store.positions[i] = store.positions[i] + (store.velocities[i] + store.animatedVelocities[i]) * age;
        if (store.hasAngularVelocities != 0) {
            store.rotations[i] += age * store.angularVelocities[i];
        }
        if (subEmitterLinksModule->enabled) {
            // Reached only by a particle that survived its first partial step, so one that died
            // within it triggers no birth emission.
            SubEmitterLinksModule::emitBirth(*settings, *state, store, i, i + 1, age);
        }
        ++i;
    }
    return store.size();
}

// Records an emission instead of creating particles. The limit applies to the sum over the queue:
// with a limit of 100, 90 queued and a total of 25, the record gets 10. A total of 0 or a full
// queue adds nothing.
void ParticleSystemComponent::queueEmission(float newTime, float step, uint32_t rateCount, uint32_t total) {
    uint64_t queued = 0;
    for (const QueuedEmission& record : state->queuedEmissions) {
        queued += record.count;
    }
    const uint64_t limit = startValuesModule.particleLimit();
    const uint64_t wanted = std::min<uint64_t>(limit, queued + total);
    if (wanted <= queued) {
        return;
    }
    QueuedEmission record;
    record.emitTime = newTime;
    record.ageOffset = 0.0f;
    record.phase = state->emissionAccumulator.carry;
    // The accumulator's interval is a fraction of the step; the record holds it as time, because
    // emitQueued has no step to scale by.
    record.interval = state->emissionAccumulator.interval * step;
    record.count = static_cast<uint32_t>(wanted - queued);
    // Rate particles come first within a record, so a cap cuts the others first: 15 of 25 by rate,
    // capped to 10, leaves 10 by rate.
    record.rateCount = std::min(rateCount, record.count);
    record.reserved = 0;
    state->queuedEmissions.pushBack(record);
}

// Rebuilds the whole store from the queue on each call, placing particles directly at their age
// instead of stepping them. Whatever the store held before is dropped.
void ParticleSystemComponent::emitQueued(ParticleStore& store) {
    store.resize(0);
    const Matrix4x4 emitMatrix = emissionMatrix();
    const Vector3 g = state->gravity;
    DynamicArray<QueuedEmission>& queue = state->queuedEmissions;
    for (size_t r = 0; r < queue.size();) {
        const QueuedEmission record = queue[r];
        const size_t before = store.size();
        startValuesModule.emitQueued(*settings, *state, store, record);
        if (shapeModule.enabled) {
            shapeModule.emit(ShapeEmitArgs{settings, state, &store, emitMatrix, before});
        }
        const float t = record.emitTime / settings->duration;
        for (size_t i = before, k = 0; i < store.size(); ++i, ++k) {
            const float speed = startValuesModule.startSpeed.evaluate(
                t, particleRandom(store.randomSeeds[i], kParticleStartSpeedSalt));
            const Vector3 u = store.velocities[i] * speed;
            const float age =
                k < record.rateCount
                    ? (static_cast<float>(k) + record.phase) * record.interval + record.ageOffset
                    : record.ageOffset;
            // Constant acceleration in closed form: along one axis, u = 4, g = -10 and age 0.5
            // give a shift of 2 - 1.25 = 0.75 and a velocity of -1.
            store.positions[i] = store.positions[i] + u * age + g * (0.5f * age * age);
            store.velocities[i] = u + g * age;
        }
        // A record that yields no particles is replaced by the last one, and r stays put so that
        // the moved record is handled too. The queue's order can change by this.
        if (store.size() == before) {
            queue[r] = queue.back();
            queue.popBack();
            continue;
        }
        ++r;
    }
    emitQueuedClosedForms(store);
}

// The enabled modules work on the complete store in one call with no time step, so this has to
// follow the placing of all records.
void ParticleSystemComponent::emitQueuedClosedForms(ParticleStore& store) {
    if (rotationByAgeModule->enabled) {
        rotationByAgeModule->placeClosedForm(store);
    }
    if (velocityByAgeModule->enabled) {
        velocityByAgeModule->placeClosedForm(*settings, *state, store);
    }
    if (forceByAgeModule->enabled) {
        forceByAgeModule->applyClosedForm(*settings, *state, store);
    }
}

// Returns the uncapped count; emitForInterval and queueEmission apply the particle limit. With the
// module disabled the accumulator keeps its carry, but rateCount is still reset.
uint32_t ParticleSystemComponent::emitForFrame(EmissionAccumulator& accumulator, uint32_t& rateCount,
                                               const Vector3& velocity, float time, float end, float dt) {
    rateCount = 0;
    if (!emissionModule.enabled) {
        return 0;
    }
    uint32_t total = 0;
    emissionModule.computeEmitCount(accumulator, total, rateCount, velocity, time, end, dt,
                                    settings->duration);
    return total;
}

// Estimates the particle count summed over a frame's steps. Deaths and the particle limit are
// ignored, so c never falls: from 10 particles, three steps of 2 each give 12 + 14 + 16 = 42, and
// the result is 42 + 16 + 5 = 63.
uint32_t ParticleSystemComponent::maxEmissionPerFrame(float dt, bool fixedStep) {
    TimeManager* timeManager = getTimeManager();
    float step = dt;
    if (fixedStep) {
        step = timeManager != nullptr ? timeManager->getFixedDeltaTime() : 0.02f;
    } else if (dt > kParticleMaxStepLength) {
        step = dt / std::ceil(dt / kParticleMaxStepLength);
    }
    // The negated comparison also sends a NaN step into this branch.
    if (!(step >= kParticleMinStepLength)) {
        return 5;
    }
    uint64_t c = particles.size();
    uint64_t sum = 0;
    float t = state->time;
    double left = dt;
    // Counting changes the accumulator, so the estimate works on a copy and leaves the carry of
    // the real emission alone.
    EmissionAccumulator scratch = state->emissionAccumulator;
    const float duration = settings->duration;
    // The steps of one frame are bounded by the frame's split (at most a frame's delta in maximum steps).
    for (uint32_t guard = 0; left >= step && guard < 100000; ++guard) {
        left -= step;
        float end = t + static_cast<float>(dt - left);
        float length = step;
        if (settings->looping) {
            end = std::fmod(end, duration);
        } else {
            end = std::fmin(end, duration);
            length = end - t;
        }
        if (emissionModule.enabled) {
            uint32_t total = 0;
            uint32_t rateCount = 0;
            emissionModule.computeEmitCount(scratch, total, rateCount, state->emitterVelocity, t, end, length,
                                            duration);
            c += total;
        }
        sum += c;
        t = end;
    }
    const uint64_t result = sum + c + 5;
    return result > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(result);
}

void ParticleSystemComponent::emit(int32_t count) {
    // Has to come before the cast to uint32_t below, where a negative count would become a huge
    // one.
    if (count < 1) {
        return;
    }
    if (isOwnerActive()) {
        state->playing = 1;
        state->ownEmissionOff = 1;
        addToLive();
    }
    const Matrix4x4 savedLocalToWorld = state->localToWorld;
    const Matrix4x4 savedWorldToLocal = state->worldToLocal;
    const Vector3 savedScale = state->emitterScale;
    takeEmitterTransform();
    // A step of 0 and a rateCount of 0 give the particles age 0, so none is moved back along the
    // emitter's path. The transform taken just before serves this emission only; the saved values
    // are put back for the simulation.
    emitForInterval(particles, 0.0f, state->time, 0.0f, 0, static_cast<uint32_t>(count), 0.0f);
    state->localToWorld = savedLocalToWorld;
    state->worldToLocal = savedWorldToLocal;
    state->emitterScale = savedScale;
}

void ParticleSystemComponent::emitParticle(ParticleRecord record) {
    state->proceduralInvalidated = 1;
    // Remaining life may not exceed the total. An infinite lifetime is thus cut to a finite
    // startLifetime; when both are infinite, the check below rejects the record.
    record.lifetime = std::min(record.lifetime, record.startLifetime);
    state->maxParticleSize = std::fmax(state->maxParticleSize, record.size);
    if (!(record.lifetime > 0.0f) || !std::isfinite(record.lifetime)) {
        return;
    }
    if (isOwnerActive()) {
        state->playing = 1;
        state->ownEmissionOff = 1;
        addToLive();
    }
    particles.appendParticle(record);
    if (state->playing == 0) {
        takeRendererStretch();
        computeBounds(particles);
    }
}

void ParticleSystemComponent::setParticles(const ParticleRecord* records, size_t n) {
    state->proceduralInvalidated = 1;
    if (particles.hasRotationAxes == 0) {
        particles.enableRotationAxes();
    }
    particles.ensureAuxiliaryArrays(2);
    particles.resize(n);
    particles.writeRecords(records, n);
    for (size_t i = 0; i < n; ++i) {
        particles.lifetimes[i] = std::min(particles.lifetimes[i], particles.startLifetimes[i]);
        state->maxParticleSize = std::fmax(state->maxParticleSize, particles.sizes[i]);
    }
    // Outside a frame the snapshots are gone: the dropped particles' death sub-emitters need them.
    const bool ownSnapshots = state->deathSnapshots.empty() && subEmitterLinksModule->enabled;
    if (ownSnapshots) {
        buildSubEmitterSnapshots();
    }
    // A lifetime that is not a finite number would never run out: such a particle dies with the others.
    for (size_t i = 0; i < particles.size();) {
        // A lifetime of exactly 0 passes here, unlike in emitParticle. The negated comparison is
        // also true for NaN.
        if (!(particles.lifetimes[i] >= 0.0f) || !std::isfinite(particles.lifetimes[i])) {
            killParticle(particles, i);
            continue;
        }
        ++i;
    }
    // Cleared only if built here, and only after the last kill; snapshots that already existed on
    // entry stay in place.
    if (ownSnapshots) {
        clearSubEmitterSnapshots(*state);
    }
    if (state->playing == 0) {
        takeRendererStretch();
        computeBounds(particles);
    }
}

void ParticleSystemComponent::getParticles(ParticleRecord* records, size_t n) {
    if (particles.hasRotationAxes == 0) {
        particles.enableRotationAxes();
    }
    particles.ensureAuxiliaryArrays(2);
    // Asks for no more records than the store holds. No count is returned, so the caller has to
    // know the particle count to tell which records were filled.
    particles.readRecords(records, std::min(n, particles.size()));
}

} // namespace vireo
