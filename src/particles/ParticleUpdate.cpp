/*
 * Runs the per-frame simulation of the live particle systems in three hooks called in order:
 * start, sync and finish. Start prepares each system on the calling thread, shares out world
 * collision queries, then runs one job per system in two groups and waits only for the group that
 * has queries to spend. Sync waits for the other group and finalizes the systems; finish syncs,
 * sends collision messages and drops systems that have run dry. Inside a job, simulateFrame banks
 * the scaled frame time, stepSimulation spends it in whole steps of ageing, moving and emitting,
 * and computeBounds closes the frame. g_particleJobs carries the groups from start to sync.
 */
#include "particles/ParticleUpdate.h"

#include "core/jobs/JobQueue.h"
#include "particles/ParticleRenderComponent.h"
#include "particles/ParticleSystemComponent.h"
#include "particles/SubEmitters.h"
#include "render/Renderer.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "world/TimeManager.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

// The frame's job groups: systems with a world collision budget (waited for by the start hook) and the
// others (waited for by the sync). -1 when the group was not created this frame.
struct ParticleFrameJobs {
    // The queue the groups were created on; null when the jobs ran on the calling thread, in which
    // case both groups stay -1.
    JobQueue* queue = nullptr;
    int32_t collisionGroup = -1;
    int32_t otherGroup = -1;
    // Set by the start hook and cleared by the sync, so a second sync in the same frame returns at
    // once.
    uint8_t pending = 0;
};

ParticleFrameJobs g_particleJobs;

float updateFrameDelta() {
    TimeManager* time = getTimeManager();
    return time != nullptr ? time->getDeltaTime() : 0.0f;
}

// The fallback is above 0 because simulateFrame takes this value as its step length and
// stepSimulation divides the time bank by it.
float updateFixedDelta() {
    TimeManager* time = getTimeManager();
    return time != nullptr ? time->getFixedDeltaTime() : 0.02f;
}

// The collision module's quality: 0 high, 1 medium, 2 low.
int32_t updateCollisionQuality(const ParticleSystemComponent& system) {
    return system.collisionModule->quality;
}

bool updateCollidesWithWorld(const ParticleSystemComponent& system) {
    return system.collisionModule->collidesWithWorld();
}

// The current quality level's world collision queries per frame, shared by the budgeted systems.
int32_t updateSharedQueryBudget() {
    // Without a quality level, or with a negative setting, the budget is 0, and the systems of
    // medium and low quality get no world collision queries.
    GraphicsQualityLevels* levels = getGraphicsQualityLevels();
    const QualityLevel* level = levels != nullptr ? levels->currentLevel() : nullptr;
    return level != nullptr ? std::max(level->particleBudget, 0) : 0;
}

// The store's size is a size_t, so it is capped before it is narrowed to the signed type of the
// budgets.
int32_t updateParticleCount(const ParticleSystemComponent& system) {
    return static_cast<int32_t>(std::min<size_t>(system.particles.size(), INT32_MAX));
}

// The shared budget over the systems of medium and low quality: an equal share each, then what is left
// in list order.
void updateShareCollisionBudget(const DynamicArray<ParticleSystemComponent*>& sharers) {
    // The list must not be empty, since its size is the divisor. With a total of 100 and stores of
    // 10, 80 and 50 particles the share is 33: the first pass gives 10, 33 and 33 and leaves 24,
    // and the second gives all 24 to the second system, which ends with 57.
    int32_t total = updateSharedQueryBudget();
    const int32_t share = std::max(total / static_cast<int32_t>(sharers.size()), 0);
    for (ParticleSystemComponent* system : sharers) {
        system->collisionBudget = std::min(share, updateParticleCount(*system));
        total = std::max(total - system->collisionBudget, 0);
    }
    for (ParticleSystemComponent* system : sharers) {
        // Not below 0, because the first pass capped the budget at the particle count. No system
        // therefore gets more queries than it has particles, and the total cannot go negative.
        const int32_t extra = std::min(updateParticleCount(*system) - system->collisionBudget, total);
        system->collisionBudget += extra;
        total -= extra;
    }
}

// Runs the jobs of a group on the queue, or on this thread without one.
int32_t updateScheduleGroup(JobQueue* queue, int32_t jobCount, bool withBudget) {
    // jobCount must equal the number of live systems that pass the budget test below, since the
    // group is created for exactly that many jobs. The start hook counts with the same test, and
    // the budgets must not change in between.
    DynamicArray<ParticleSystemComponent*>& live = getLiveParticleSystems();
    if (jobCount == 0) {
        return -1;
    }
    const int32_t group = queue != nullptr ? queue->createGroup(jobCount) : -1;
    for (ParticleSystemComponent* system : live) {
        if ((system->collisionBudget > 0) != withBudget) {
            continue;
        }
        if (group >= 0) {
            queue->scheduleJob(group, particleUpdateJob, system, nullptr);
        } else {
            // Reached without a queue and also when no group could be created; the work is then
            // done before this function returns, and the -1 it returns leaves nothing to wait for.
            particleUpdateJob(system);
        }
    }
    return group;
}

// Takes the group by reference and resets it to -1, so waiting a second time does nothing.
void updateWaitForGroup(int32_t& group) {
    if (group >= 0 && g_particleJobs.queue != nullptr) {
        g_particleJobs.queue->waitForGroup(group);
    }
    group = -1;
}

} // namespace

// ---- the frame hooks ----

void startParticleUpdate() {
    startParticleUpdateOn(getJobQueue());
}

// The order matters: the systems are prepared first, then the budgets are set from their particle
// counts, and only then are the jobs counted and scheduled by budget.
void startParticleUpdateOn(JobQueue* queue) {
    const float dt = updateFrameDelta();
    // Written as a negated comparison so that a delta that is not a number also ends here. Nothing
    // is marked pending then, and the following sync has no work.
    if (!(dt >= kEmissionEpsilon)) {
        return;
    }
    clearSubEmitterTargetMarks();
    DynamicArray<ParticleSystemComponent*>& live = getLiveParticleSystems();
    for (size_t i = 0; i < live.size();) {
        ParticleSystemComponent* system = live[i];
        if (!system->isOwnerActive()) {
            // Pausing removes it: the system moved into this slot is examined next.
            system->pause();
            continue;
        }
        // Set before the preparation, because prepareSubEmitters makes room for sub-emitter
        // requests only when it finds this flag.
        system->state->preparedThisFrame = 1;
        system->prepareUpdate(dt, false);
        ++i;
    }
    g_particleJobs.pending = 1;
    g_particleJobs.queue = queue;
    distributeCollisionBudget();
    int32_t withBudget = 0;
    for (ParticleSystemComponent* system : live) {
        // A job receives nothing but the system pointer, so the frame's delta travels in the
        // system itself.
        system->frameDelta = dt;
        withBudget += system->collisionBudget > 0 ? 1 : 0;
    }
    const int32_t others = static_cast<int32_t>(live.size()) - withBudget;
    g_particleJobs.collisionGroup = updateScheduleGroup(queue, withBudget, true);
    g_particleJobs.otherGroup = updateScheduleGroup(queue, others, false);
    // No system with a collision budget is still being simulated when the hook returns; the others
    // may run on until the sync.
    updateWaitForGroup(g_particleJobs.collisionGroup);
}

void syncParticleSystems() {
    if (g_particleJobs.pending == 0) {
        return;
    }
    updateWaitForGroup(g_particleJobs.otherGroup);
    g_particleJobs.pending = 0;
    // Systems that finishing adds to the list (sub-emitter targets) were not simulated this frame.
    DynamicArray<ParticleSystemComponent*>& live = getLiveParticleSystems();
    const size_t count = live.size();
    // Two limits: the count taken before the loop leaves out systems added during finalizing, and
    // the current size guards against a list that became shorter.
    for (size_t i = 0; i < count && i < live.size(); ++i) {
        live[i]->finalizeUpdate(true);
    }
}

void finishParticleUpdate() {
    syncParticleSystems();
    DynamicArray<ParticleSystemComponent*>& live = getLiveParticleSystems();
    // The sync above has ended the frame's jobs, so the stores are no longer being written. The
    // size is read again on each turn in case the list changes while messages go out.
    for (size_t i = 0; i < live.size(); ++i) {
        live[i]->sendCollisionMessages();
    }
    for (size_t i = 0; i < live.size();) {
        ParticleSystemComponent* system = live[i];
        ParticleSystemState& s = *system->state;
        // A system whose own emission has ended stays in the list until its last particle is gone,
        // and only then stops playing. The index stays put after a removal, because another system
        // now occupies this slot.
        if (system->particles.empty() && s.playing != 0 && s.ownEmissionOff != 0) {
            s.playing = 0;
            system->removeFromLive();
            continue;
        }
        ++i;
    }
}

// Gives each live system its world collision queries for this frame. A budget of 0 also places the
// system in the job group that the start hook does not wait for.
void distributeCollisionBudget() {
    DynamicArray<ParticleSystemComponent*> sharers(kParticleStoreArrayLabel);
    for (ParticleSystemComponent* system : getLiveParticleSystems()) {
        const int32_t q = updateCollisionQuality(*system);
        if (q != system->collisionQualitySeen) {
            // At low quality a system collides with the world in one frame out of five: the
            // countdown runs 4, 3, 2, 1 and makes the system eligible at 0, after which it is
            // reloaded with 4. At the other qualities it stays at 0, so no frame is skipped.
            system->collisionSkipReload = q == 2 ? 4 : 0;
            system->collisionSkipCountdown = system->collisionSkipReload;
            system->collisionQualitySeen = q;
        }
        system->collisionBudget = 0;
        const bool eligible = system->isOwnerActive() && system->collisionModule->enabled &&
                              updateCollidesWithWorld(*system) && system->collisionSkipCountdown == 0;
        // High quality gets one query per particle outside the shared budget; medium and low
        // quality systems are collected and divide that budget between them.
        if (eligible && q == 0) {
            system->collisionBudget = updateParticleCount(*system);
        } else if (eligible) {
            sharers.pushBack(system);
        }
    }
    if (!sharers.empty()) {
        updateShareCollisionBudget(sharers);
    }
    // A separate pass after the sharing, because eligibility was decided on the countdown's value
    // before this frame's decrement.
    for (ParticleSystemComponent* system : getLiveParticleSystems()) {
        if (system->collisionSkipCountdown > 0) {
            --system->collisionSkipCountdown;
        } else {
            system->collisionSkipCountdown = system->collisionSkipReload;
        }
    }
}

uint32_t particleUpdateJob(void* system) {
    auto* particleSystem = static_cast<ParticleSystemComponent*>(system);
    // Jobs simulate the main store with a step derived from the frame's delta, and build new
    // particles directly instead of queueing them.
    particleSystem->simulateFrame(particleSystem->particles, particleSystem->frameDelta, false, false,
                                  particleSystem->collisionBudget);
    return 0;
}

// ---- one system ----

void ParticleSystemComponent::prepareUpdate(float dt, bool fixedStep) {
    (void)fixedStep;
    ParticleSystemState& s = *state;
    // The old position must be read before takeEmitterTransform refreshes the matrix; elements 12
    // to 14 hold the translation.
    const Vector3 previous{s.localToWorld.m[12], s.localToWorld.m[13], s.localToWorld.m[14]};
    takeEmitterTransform();
    if (s.playing != 0 && dt > kEmissionEpsilon) {
        // Particles simulated in local space already follow the emitter, so it counts as standing
        // still. In world space the velocity is the distance moved over dt: 0.5 units in 0.02 s
        // gives 25 units per second. While the system is not playing, the last velocity is kept.
        if (settings->simulateInLocalSpace) {
            s.emitterVelocity = Vector3{0.0f, 0.0f, 0.0f};
        } else {
            const Vector3 position{s.localToWorld.m[12], s.localToWorld.m[13], s.localToWorld.m[14]};
            s.emitterVelocity = (position - previous) / dt;
        }
    }
    mergeSecondaryStore();
    prepareModuleArrays();
    prepareSubEmitters(dt, fixedStep);
    // Taken here, on the main thread: the job must not reach the physics module or the scene's zones.
    s.gravity = startValuesModule.gravityVector(*settings, s);
    // The planes and the force zone snapshot taken here stay in the state for the job to read,
    // until finalizeUpdate frees them.
    if (collisionModule->enabled) {
        collisionModule->preparePlanes(*settings, s);
    }
    if (forceZoneModule->enabled) {
        ForceZoneModule::snapshotForceZones(s);
    }
}

void ParticleSystemComponent::prepareSubEmitters(float dt, bool fixedStep) {
    ParticleSystemState& s = *state;
    // Clears what an earlier preparation left before new snapshots are built.
    clearSubEmitterState(s);
    if (subEmitterLinksModule->enabled) {
        // One emission carry per particle and birth sub-emitter.
        const int32_t births = subEmitterLinksModule->countLive(kSubEmitterBirth);
        if (births > 0) {
            // Both stores need the same number of carries, because stepSimulation appends the
            // pending particles, auxiliary values included, to the main store.
            particles.ensureAuxiliaryArrays(births);
            pendingParticles.ensureAuxiliaryArrays(births);
        }
    }
    const uint32_t targets = buildSubEmitterSnapshots();
    if (s.preparedThisFrame != 0 && targets > 0) {
        // Multiplied in 64 bits and then capped: 3 targets with at most 500 emissions each ask for
        // 1500 requests and get room for 1024. Reserving here means the job's appends up to that
        // capacity need no new memory.
        const uint64_t wanted = static_cast<uint64_t>(targets) * maxEmissionPerFrame(dt, fixedStep);
        s.subEmitterRequestCapacity =
            static_cast<uint32_t>(std::min<uint64_t>(wanted, kSubEmitterMaxRequests));
        s.subEmitterRequests.reserve(s.subEmitterRequestCapacity);
    }
}

void ParticleSystemComponent::sendCollisionMessages() {
    if (!isOwnerActive() || !collisionModule->sendCollisionMessages) {
        return;
    }
    particles.collisionEvents.swap();
    particles.collisionEvents.sendCollisionMessages(getEntity());
}

void ParticleSystemComponent::prepareModuleArrays() {
    ParticleRenderComponent* renderer = getOwnRenderer();
    // Mesh copies turn about the particles' axes, so the stores the renderer draws keep them.
    if (renderer != nullptr && renderer->renderMode == kRenderMesh) {
        enableRotationAxesForMeshes(*this, true);
    }
    takeRendererStretch();
    // Both stores get the array before the job starts, since the rotation modules write to it and
    // pending particles are later appended to the main store. ageAndIntegrate turns particles only
    // in a store that has it.
    if ((rotationByAgeModule->enabled || rotationFromSpeedModule->enabled) &&
        particles.hasAngularVelocities == 0) {
        particles.enableAngularVelocities();
    }
    if ((rotationByAgeModule->enabled || rotationFromSpeedModule->enabled) &&
        pendingParticles.hasAngularVelocities == 0) {
        pendingParticles.enableAngularVelocities();
    }
}

// Null when the system has no entity or the entity has no particle renderer; callers must test for
// it.
ParticleRenderComponent* ParticleSystemComponent::getOwnRenderer() const {
    Entity* entity = getEntity();
    return entity != nullptr ? static_cast<ParticleRenderComponent*>(
                                   entity->findComponentByClassId(kParticleRenderComponentClassId))
                             : nullptr;
}

// Copies the renderer's tail scales into the state, so that the bounds can be computed in the job
// without touching the renderer. They are 0 for any other render mode.
void ParticleSystemComponent::takeRendererStretch() {
    const ParticleRenderComponent* renderer = getOwnRenderer();
    ParticleSystemState& s = *state;
    s.stretchedTails = renderer != nullptr && renderer->renderMode == kRenderStretched ? 1 : 0;
    s.tailLengthScale = s.stretchedTails != 0 ? renderer->lengthScale : 0.0f;
    s.tailVelocityScale = s.stretchedTails != 0 ? renderer->velocityScale : 0.0f;
}

// Advances one store by dt. A system that is not playing only gets its bounds recomputed, while a
// step below the minimum leaves everything but the collision budget unchanged.
void ParticleSystemComponent::simulateFrame(ParticleStore& store, float dt, bool fixedStep, bool deferred,
                                            int32_t budget) {
    ParticleSystemState& s = *state;
    s.collisionBudget = budget;
    // A negative speed, or one that is not a number, counts as 0.
    const float speed = settings->simulationSpeed > 0.0f ? settings->simulationSpeed : 0.0f;
    const float d = speed * dt;
    float step = d;
    if (fixedStep) {
        step = updateFixedDelta();
    } else if (d > kParticleMaxStepLength) {
        // Splits a long frame into equal steps no longer than the limit. If the limit were 0.03, a
        // frame of 0.1 s would give k = 4 and a step of 0.025 s.
        const float k = std::ceil(d / kParticleMaxStepLength);
        step = d / k;
    }
    if (!(step >= kParticleMinStepLength)) {
        return;
    }
    if (s.playing != 0) {
        s.timeBank += d;
        // Emission over distance is done once for the whole frame, and the step loop leaves it
        // out. The end time is wrapped or clamped as playback is: from 4.5 s with 1 s banked and a
        // duration of 5 s, it is 0.5 s when looping and 5 s otherwise.
        if (emissionModule.enabled && emissionModule.emitsOverDistance()) {
            float end = s.timeBank + s.time;
            end = settings->looping ? std::fmod(end, settings->duration) : std::fmin(end, settings->duration);
            uint32_t rateCount = 0;
            const uint32_t total =
                emitForFrame(s.emissionAccumulator, rateCount, s.emitterVelocity, s.time, end, d);
            emitForInterval(store, s.time, end, d, rateCount, total, 0.0f);
        }
        stepSimulation(store, step, deferred);
        // The queued emissions become particles only after the last step, when their age offsets
        // are final, and the bounds must include them.
        if (deferred) {
            emitQueued(store);
            computeBounds(store);
            return;
        }
    }
    computeBounds(store);
}

void ParticleSystemComponent::stepSimulation(ParticleStore& store, float step, bool deferred) {
    ParticleSystemState& s = *state;
    // The bank pays off the start delay first. A delay of 0.5 s with 0.2 s banked leaves 0.3 s and
    // an empty bank; 0.4 s banked next ends the delay and leaves 0.1 s to simulate.
    if (s.startDelayRemaining > 0.0f) {
        const float r = s.startDelayRemaining - s.timeBank;
        s.timeBank = std::fmax(0.0f, -r);
        s.startDelayRemaining = std::fmax(0.0f, r);
    }
    // Less than one step stays in the bank for a later call.
    if (!(s.timeBank >= step)) {
        return;
    }
    // One count serves the loop and the bank: subtracting a step from a large bank in single precision may
    // change nothing (600000 - 0.02 is 600000), and a float test would disagree with the count.
    const double whole = std::floor(static_cast<double>(s.timeBank) / step);
    const double bankAfter = std::fmax(static_cast<double>(s.timeBank) - whole * step, 0.0);
    double stepsLeft = whole;
    // Steps whose particles all die before the bank's end are not simulated one by one: playback moves over
    // them at once and the particles alive now are gone by then.
    // A lifetime of days (or a damaged one of 1e30 s) would keep the loop going for ever: the steps
    // simulated one by one are limited. A damaged lifetime below zero (or not a number) lasts no time.
    const double longestLifetime =
        std::fmax(static_cast<double>(startValuesModule.startLifetime.maxValue()), 0.0);
    // With a longest lifetime of 5 s and a step of 0.02 s about 252 steps are run one by one. A
    // bank of 600000 s holds about 30 million steps, and all but those last ones are skipped.
    const double lasting = std::fmin(std::ceil(longestLifetime / step) + 2.0, kParticleMostStepsOneByOne);
    if (stepsLeft > lasting) {
        const double skipped = stepsLeft - lasting;
        // Emissions within the skipped stretch are not counted at all, so no burst in it fires.
        store.resize(0);
        s.queuedEmissions.clear();
        skipPlaybackTime(s, *settings, skipped * step);
        // The end of a non-looping system can fall within the skipped stretch; the remaining steps
        // must then emit nothing. The playing flag stays set until finishParticleUpdate finds the
        // store empty.
        if (!settings->looping && s.time >= settings->duration) {
            s.stopped = 1;
            s.ownEmissionOff = 1;
        }
        stepsLeft = lasting;
    }
    const uint32_t n = static_cast<uint32_t>(stepsLeft);
    for (uint32_t k = 0; k < n; ++k) {
        // The whole steps that still follow this one: 2, 1 and 0 for n = 3.
        const float remaining = static_cast<float>(n - 1 - k);
        const float oldTime = s.time;
        advancePlaybackTime(s, *settings, step);
        // In a looping system the new time can be below the old one: 4.99 s plus 0.02 s in a cycle
        // of 5 s becomes 0.01 s. The emission count therefore takes both times and the duration.
        const float newTime = s.time;
        if (!settings->looping && newTime >= settings->duration) {
            s.stopped = 1;
            s.ownEmissionOff = 1;
        }
        if (deferred) {
            // Ageing comes before this step's own emission is queued, so an emission is aged only
            // by the steps after it.
            for (QueuedEmission& queued : s.queuedEmissions) {
                queued.ageOffset += step;
            }
        } else {
            // Existing particles are updated, aged and moved before the step emits, so particles
            // emitted below do not go through this step's update as well.
            updateModules(store, 0, store.size(), step);
            ageAndIntegrate(store, 0, step);
            stepSubEmittersAndCollisions(store, 0, step);
        }
        if (!emissionModule.emitsOverDistance() && s.ownEmissionOff == 0) {
            uint32_t total = 0;
            uint32_t rateCount = 0;
            if (emissionModule.enabled) {
                emissionModule.computeEmitCount(s.emissionAccumulator, total, rateCount, s.emitterVelocity,
                                                oldTime, newTime, step, settings->duration);
            }
            if (deferred) {
                queueEmission(newTime, step, rateCount, total);
            } else {
                emitForInterval(store, oldTime, newTime, step, rateCount, total, remaining);
            }
        }
        // Pending particles join the main store at the end of each step and take part in the next.
        // The insertion index is read before the resize, and the pending store is emptied so that
        // nothing is added twice. When it is itself the store being simulated, it is left alone.
        if (!pendingParticles.empty() && &store != &pendingParticles) {
            const size_t at = particles.size();
            particles.resize(at + pendingParticles.size());
            particles.appendRange(pendingParticles, at, particles.hasRotationAxes != 0,
                                  particles.auxiliaryCount > 0);
            pendingParticles.resize(0);
        }
        // The next step's force-zone test needs the bounds of this step's particles.
        if (!deferred && k + 1 < n && forceZoneModule->enabled) {
            computeBounds(store);
        }
    }
    // Written once from the value worked out before the loop, which keeps it in agreement with the
    // number of steps run: 0.07 s at 0.02 s per step gives 3 steps and leaves about 0.01 s.
    s.timeBank = static_cast<float>(bankAfter);
}

void ParticleSystemComponent::updateModules(ParticleStore& store, size_t begin, size_t end, float dt) {
    // The start values' step always runs; rotation from speed comes last, so it sees the velocity after the
    // forces and the speed limit of this step.
    // With three plain velocity curves the reset and the curves go in one walk (the rotation by age
    // between them reads and writes neither velocity).
    Vector3 dv;
    const bool addGravity = StartValuesModule::stepGravity(*state, dt, dv);
    const bool velocitiesStarted =
        velocityByAgeModule->enabled &&
        velocityByAgeModule->startStep(*settings, *state, store, begin, end, dv, addGravity);
    if (velocitiesStarted) {
        // The combined walk has already reset the velocities, so only the angular velocities are
        // left to reset here.
        StartValuesModule::stepResetAngularVelocities(store, begin, end);
    } else {
        startValuesModule.stepReset(*state, store, begin, end, dt);
    }
    if (rotationByAgeModule->enabled) {
        rotationByAgeModule->update(store, begin, end);
    }
    // Skipped when the combined walk has already applied the curves; running both would apply them
    // twice.
    if (velocityByAgeModule->enabled && !velocitiesStarted) {
        velocityByAgeModule->update(*settings, *state, store, begin, end);
    }
    if (forceByAgeModule->enabled) {
        forceByAgeModule->update(*settings, *state, store, begin, end, dt);
    }
    if (forceZoneModule->enabled) {
        forceZoneModule->apply(*settings, *state, store, begin, end, dt);
    }
    if (speedLimitModule->enabled) {
        speedLimitModule->update(*settings, *state, store, begin, end);
    }
    if (rotationFromSpeedModule->enabled) {
        rotationFromSpeedModule->update(store, begin, end);
    }
}

void ParticleSystemComponent::ageAndIntegrate(ParticleStore& store, size_t begin, float dt) {
    for (size_t i = begin; i < store.size();) {
        // Lifetimes count down the time left, and exactly 0 still lives: 0.03 s at a step of 0.02
        // s survives one step and dies in the second.
        store.lifetimes[i] -= dt;
        if (store.lifetimes[i] < 0.0f) {
            killParticle(store, i);
            // The index does not move on after a kill, since another particle may now be at this
            // position.
            continue;
        }
        ++i;
    }
    // The arrays through local pointers, so that the stores do not make the compiler read them again.
    const size_t count = store.size();
    Vector3* positions = store.positions.data();
    const Vector3* velocities = store.velocities.data();
    const Vector3* animated = store.animatedVelocities.data();
    for (size_t i = begin; i < count; ++i) {
        positions[i] = positions[i] + (velocities[i] + animated[i]) * dt;
    }
    if (store.hasAngularVelocities != 0) {
        float* rotations = store.rotations.data();
        const float* angular = store.angularVelocities.data();
        for (size_t i = begin; i < count; ++i) {
            rotations[i] += dt * angular[i];
        }
    }
}

// Runs after the move, so births and collisions see the particles' new positions.
void ParticleSystemComponent::stepSubEmittersAndCollisions(ParticleStore& store, size_t begin, float dt) {
    if (subEmitterLinksModule->enabled) {
        SubEmitterLinksModule::emitBirth(*settings, *state, store, begin, store.size(), dt);
    }
    if (collisionModule->enabled) {
        collisionModule->update(CollisionStepArgs{settings, state, &store, this, begin, dt});
    }
}

// The result is in the simulation space. An empty store gives a zero box without a margin;
// otherwise the box encloses the particle centres and is then widened by their size.
void ParticleSystemComponent::computeBounds(const ParticleStore& store) {
    ParticleSystemState& s = *state;
    if (store.empty()) {
        s.bounds = MinMaxBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
        return;
    }
    MinMaxBox box;
    // A procedural system gets its box from the module settings, not from particle positions: it
    // covers the farthest a particle can travel within the longest lifetime. Speeds from 1 to 3
    // over 2 s give distances from 2 to 6 along the emission direction.
    if (isProcedural()) {
        const float lifeMax = startValuesModule.startLifetime.maxValue();
        float lowSpeed = 0.0f;
        float highSpeed = 0.0f;
        startValuesModule.startSpeed.valueRange(lowSpeed, highSpeed);
        if (startValuesModule.startSpeed.mode == kRangeConstant) {
            lowSpeed = highSpeed = startValuesModule.startSpeed.scalar;
        }
        const float u0 = lowSpeed * lifeMax;
        const float u1 = highSpeed * lifeMax;
        if (shapeModule.enabled) {
            shapeModule.computeBounds(box, s.emitterScale, u0, u1);
        } else {
            box = MinMaxBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
            box.encapsulate(kParticleEmissionDirection * u0);
            box.encapsulate(kParticleEmissionDirection * u1);
        }
        if (velocityByAgeModule->enabled) {
            // Every displacement the velocity curves can add widens the box by the same amount.
            MinMaxBox moved;
            velocityByAgeModule->computeBounds(moved, s.localToWorld, lifeMax);
            box.min = box.min + moved.min;
            box.max = box.max + moved.max;
        }
        if (forceByAgeModule->enabled) {
            MinMaxBox moved;
            forceByAgeModule->displacementBounds(moved, s.localToWorld, lifeMax);
            box.min = box.min + moved.min;
            box.max = box.max + moved.max;
        }
        // The gravity drop at the end of the longest life, half the acceleration times the time
        // squared: -9.81 over 2 s is -19.62. Along an axis it lies between 0 and that value, so
        // only the side it points to is moved out.
        const Vector3 fall = s.gravity * (0.5f * lifeMax * lifeMax);
        float* minimum[3] = {&box.min.x, &box.min.y, &box.min.z};
        float* maximum[3] = {&box.max.x, &box.max.y, &box.max.z};
        const float along[3] = {fall.x, fall.y, fall.z};
        for (int axis = 0; axis < 3; ++axis) {
            if (along[axis] < 0.0f) {
                *minimum[axis] += along[axis];
            } else {
                *maximum[axis] += along[axis];
            }
        }
    } else {
        // The first particle starts the box, which is why the loop begins at 1; the early return
        // above guarantees that there is one.
        box.min = box.max = store.positions[0];
        for (size_t i = 1; i < store.size(); ++i) {
            box.encapsulate(store.positions[i]);
        }
        if (s.stretchedTails != 0) {
            encapsulateStretchedTails(store, box);
        }
    }
    // The largest start size is multiplied by the largest factor of each enabled size module,
    // since they can act together: a size of 2 with an age factor of 1.5 counts as 3 before the
    // bounds factor. The result is not allowed below maxParticleSize.
    float margin = startValuesModule.startSize.maxValue() * kParticleBoundsSizeFactor;
    if (sizeByAgeModule->enabled) {
        margin *= sizeByAgeModule->size.maxValue();
    }
    if (sizeFromSpeedModule->enabled) {
        margin *= sizeFromSpeedModule->size.maxValue();
    }
    margin = std::fmax(margin, s.maxParticleSize);
    const Vector3 m{margin, margin, margin};
    s.bounds.min = box.min - m;
    s.bounds.max = box.max + m;
}

void ParticleSystemComponent::encapsulateStretchedTails(const ParticleStore& store, MinMaxBox& box) const {
    const ParticleSystemState& s = *state;
    for (size_t i = 0; i < store.size(); ++i) {
        const Vector3 v = store.velocities[i] + store.animatedVelocities[i];
        const float speed = lengthVector3(v);
        // The limit keeps the division by speed below away from 0; slower particles add no tail.
        if (speed > kParticleBoundsSpeedEpsilon) {
            // The far end of the stretched quad, as the renderer draws it.
            box.encapsulate(store.positions[i] -
                            v * (store.sizes[i] * s.tailLengthScale / speed + s.tailVelocityScale));
        }
    }
}

// Must run on the main thread after the system's job has ended, because it carries out and frees
// what the job filled or read.
void ParticleSystemComponent::finalizeUpdate(bool withChildren) {
    (void)withChildren;
    // The requests refer to sub-emitter snapshots by kind and index, so they are carried out
    // before the state holding those snapshots is cleared.
    if (!state->subEmitterRequests.empty()) {
        processSubEmitterRequests();
    }
    clearSubEmitterState(*state);
    CollisionModule::freeCollisionPlanes(*state);
    // No job runs for this system until it is prepared again: sub-emitters fire at once from here on.
    state->preparedThisFrame = 0;
    ForceZoneModule::freeForceZones(*state);
    mergeSecondaryStore();
    // The renderer takes the new bounds the next time the scene asks for them.
    if (Entity* entity = getEntity()) {
        if (auto* renderer =
                static_cast<Renderer*>(entity->findComponentByClassId(kParticleRenderComponentClassId))) {
            renderer->markBoundsDirty();
        }
    }
}

} // namespace vireo
