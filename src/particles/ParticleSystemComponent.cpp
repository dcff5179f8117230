/*
 * Runs one particle system's playback outside the per-step simulation: starting, pausing,
 * restarting, culling, catching up, loading and registration. The state's playing and stopped
 * flags drive it, and play, simulate and the visibility callbacks change them while liveIndex
 * records the system's place in the shared live list. A restart empties the stores, lets play
 * reset the clock, asks prewarmTime where in the cycle to begin, and then runs prepareUpdate,
 * simulateFrame and finalizeUpdate in that order. Code that changes data a job may be using calls
 * syncParticleSystems first, as the mesh callbacks and stopAndClear do.
 */
#include "particles/ParticleSystemComponent.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/mesh/Mesh.h"
#include "particles/ParticleRenderComponent.h"
#include "particles/ParticleUpdate.h"
#include "render/Renderer.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/components/ComponentAddition.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <cmath>

namespace vireo {

namespace {

// Holds plain pointers and owns nothing. While a system is listed, its liveIndex equals its
// position here, and -1 means it is not listed.
DynamicArray<ParticleSystemComponent*> g_liveParticleSystems(kParticleStoreArrayLabel);

// The label of the settings, the state and the heap modules.
constexpr MemoryLabel kParticleSystemPartsLabel = 58;

// Allocates under the same label that particleDeleteModule frees with; the two must stay paired.
template <typename Module> Module* particleNewModule() {
    return VIREO_NEW(Module, kParticleSystemPartsLabel);
}

// Takes the pointer by reference so that the member itself becomes null after the delete.
template <typename Module> void particleDeleteModule(Module*& module) {
    VIREO_DELETE(module, kParticleSystemPartsLabel);
    module = nullptr;
}

// The fixed step in seconds, or 0.02 when there is no time manager, so prewarmTime does not divide
// by a missing step.
float particleFixedDelta() {
    TimeManager* time = getTimeManager();
    return time != nullptr ? time->getFixedDeltaTime() : 0.02f;
}

double particleCurrentTime() {
    TimeManager* time = getTimeManager();
    return time != nullptr ? time->getTime() : 0.0;
}

// The module fields of the stored layout: the field, then the module's post-read clamp after reads.
template <typename Kind, typename Module>
void particleModuleField(Kind& kind, Module& module, const char* name) {
    transferParticleRecordField(kind, name, "ParticleModule", &module, [&] { module.transfer(kind); });
}

// The cast relies on the registration below, which ties this handler to the particle system's
// class id. The message carries nothing that is needed here.
int particleSystemMeshChanged(Object* component, int, MessageData*) {
    static_cast<ParticleSystemComponent*>(component)->onShapeMeshChanged();
    return 0;
}

int particleSystemMeshUnloaded(Object* component, int, MessageData*) {
    static_cast<ParticleSystemComponent*>(component)->onShapeMeshUnloaded();
    return 0;
}

} // namespace

DynamicArray<ParticleSystemComponent*>& getLiveParticleSystems() {
    return g_liveParticleSystems;
}

ParticleSystemComponent::ParticleSystemComponent(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), settings(VIREO_NEW(ParticleSystemSettings, kParticleSystemPartsLabel)),
      state(VIREO_NEW(ParticleSystemState, kParticleSystemPartsLabel)),
      sizeByAgeModule(particleNewModule<SizeByAgeModule>()),
      rotationByAgeModule(particleNewModule<RotationByAgeModule>()),
      colorByAgeModule(particleNewModule<ColorByAgeModule>()),
      tileAnimationModule(particleNewModule<TileAnimationModule>()),
      velocityByAgeModule(particleNewModule<VelocityByAgeModule>()),
      forceByAgeModule(particleNewModule<ForceByAgeModule>()),
      forceZoneModule(particleNewModule<ForceZoneModule>()),
      speedLimitModule(particleNewModule<SpeedLimitModule>()),
      sizeFromSpeedModule(particleNewModule<SizeFromSpeedModule>()),
      rotationFromSpeedModule(particleNewModule<RotationFromSpeedModule>()),
      colorFromSpeedModule(particleNewModule<ColorFromSpeedModule>()),
      collisionModule(particleNewModule<CollisionModule>()),
      subEmitterLinksModule(particleNewModule<SubEmitterLinksModule>()) {
    // Ties the shape's mesh-user node to this component; the destructor unlinks it before the
    // component's memory goes away.
    shapeModule.meshUserNode.object = this;
}

ParticleSystemComponent::~ParticleSystemComponent() {
    // A job may still be simulating this system, and the live list must not keep a dangling entry.
    if (liveIndex >= 0) {
        syncParticleSystems();
        removeFromLive();
    }
    shapeModule.meshUserNode.unlink();
    particleDeleteModule(sizeByAgeModule);
    particleDeleteModule(rotationByAgeModule);
    particleDeleteModule(colorByAgeModule);
    particleDeleteModule(tileAnimationModule);
    particleDeleteModule(velocityByAgeModule);
    particleDeleteModule(forceByAgeModule);
    particleDeleteModule(forceZoneModule);
    particleDeleteModule(speedLimitModule);
    particleDeleteModule(sizeFromSpeedModule);
    particleDeleteModule(rotationFromSpeedModule);
    particleDeleteModule(colorFromSpeedModule);
    particleDeleteModule(collisionModule);
    particleDeleteModule(subEmitterLinksModule);
    // The state and settings go last, after the list removal and the modules.
    VIREO_DELETE(state, kParticleSystemPartsLabel);
    VIREO_DELETE(settings, kParticleSystemPartsLabel);
}

Object* ParticleSystemComponent::create(MemoryLabel label, ObjectCreationMode mode) {
    // The label is given twice: once for the allocation and once as the constructor's own
    // argument.
    return VIREO_NEW(ParticleSystemComponent, label, label, mode);
}

// ---- live list ----

void ParticleSystemComponent::addToLive() {
    // Joining twice has no effect, so play and awake can both call this without creating a
    // duplicate entry.
    if (liveIndex >= 0) {
        return;
    }
    liveIndex = static_cast<int32_t>(g_liveParticleSystems.size());
    g_liveParticleSystems.pushBack(this);
}

void ParticleSystemComponent::removeFromLive() {
    if (liveIndex < 0) {
        return;
    }
    const size_t index = static_cast<size_t>(liveIndex);
    // Constant-time removal by moving the last entry into the gap. With [A, B, C], removing A puts
    // C in slot 0 and sets C's liveIndex to 0, leaving [C, B].
    ParticleSystemComponent* last = g_liveParticleSystems.back();
    g_liveParticleSystems[index] = last;
    last->liveIndex = liveIndex;
    g_liveParticleSystems.popBack();
    // Must come after the write to last->liveIndex: when this system is itself the last entry,
    // that write lands on this same field and would undo the -1.
    liveIndex = -1;
}

// ---- playback ----

void ParticleSystemComponent::emptyStores() {
    particles.resize(0);
    pendingParticles.resize(0);
    // Queued emissions stand for particles not yet created, so they have to go along with both
    // stores.
    state->queuedEmissions.clear();
}

void ParticleSystemComponent::takeEmitterTransform() {
    Entity* entity = getEntity();
    auto* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    // Without an entity or a transform, the matrices and scale last taken stay in force.
    if (transform == nullptr) {
        return;
    }
    Vector3 position;
    Quaternion rotation;
    transform->getWorldPositionAndRotation(position, rotation);
    state->localToWorld.setTranslationRotation(position, rotation);
    state->worldToLocal.setInverseTranslationRotation(position, rotation);
    state->emitterScale = transform->getApproximateWorldScale();
}

void ParticleSystemComponent::play(bool allowPrewarm) {
    if (!isOwnerActive()) {
        return;
    }
    ParticleSystemState& s = *state;
    // A sub-emitter target joins the live list with stopped set, and returns before its own
    // emission, delay or clock is touched.
    if (s.isSubEmitterTarget != 0) {
        if (s.playing == 0) {
            s.playing = 1;
            s.stopped = 1;
            addToLive();
        }
        return;
    }
    s.ownEmissionOff = 0;
    s.playing = 1;
    // Only a stopped system starts over. After pause, stopped is 0, so this block is skipped and
    // the clock, loop count and emission carry continue from where they were.
    if (s.stopped != 0) {
        if (settings->prewarm) {
            // simulate calls play(false) during its restart, and a prewarm calls simulate. This
            // flag is what keeps the two from calling each other without end.
            if (allowPrewarm) {
                prewarm();
            }
        } else {
            s.startDelayRemaining = settings->startDelay;
        }
        // Set again because a prewarm runs through simulate, which ends with playing at 0.
        s.playing = 1;
        // Time 0 also fits a prewarmed system, because its run ends on a cycle boundary.
        s.time = 0.0f;
        s.loopCount = 0;
        s.proceduralInvalidated = 0;
        s.timeBank = 0.0f;
        s.emissionAccumulator = EmissionAccumulator();
    }
    takeRendererStretch();
    // A culled procedural system keeps no particles and stays off the live list. Its playing flag
    // stays set, and cullTime lets onBecameVisible work out how much time to make up.
    if (s.culled != 0 && isProcedural()) {
        emptyStores();
        // The flag was cleared above, but a prewarm that gave up sets it again; such a system must
        // not count as playing.
        if (s.ownEmissionOff != 0) {
            s.playing = 0;
        }
        s.cullTime = particleCurrentTime();
        removeFromLive();
        return;
    }
    addToLive();
}

void ParticleSystemComponent::stop() {
    // Only the flags change: playing stays set and the system stays listed, so the particles it
    // has can live out their time.
    state->stopped = 1;
    state->ownEmissionOff = 1;
}

void ParticleSystemComponent::pause() {
    // Both flags at 0 is the paused state that isPaused tests. The stores are left alone.
    state->playing = 0;
    state->stopped = 0;
    removeFromLive();
}

void ParticleSystemComponent::clear(bool refresh) {
    emptyStores();
    // With its own emission off and no particles left, the system has nothing more to update. One
    // that still emits keeps playing from empty stores.
    if (state->ownEmissionOff != 0) {
        state->playing = 0;
        removeFromLive();
    }
    if (refresh) {
        computeBounds(particles);
        finalizeUpdate(true);
    }
}

void ParticleSystemComponent::prewarm() {
    // A request for 0 seconds is enough: prewarmTime then starts one longest lifetime before time
    // 0. A system that does not loop has no earlier cycle to take particles from.
    if (settings->prewarm && settings->looping) {
        simulate(0.0f, true);
    }
}

void ParticleSystemComponent::simulate(float t, bool restart) {
    ParticleSystemState& s = *state;
    // Written as a negated test so that NaN becomes 0 along with negative times.
    if (!(t >= 0.0f)) {
        t = 0.0f;
    }
    if (restart) {
        startValuesModule.seedRandom(*settings);
        shapeModule.seedRandom(*settings);
        // stopped has to be set before the call to play below, since that is what makes play reset
        // the clock, loop count and emission carry.
        s.stopped = 1;
        s.ownEmissionOff = 1;
        emptyStores();
        s.playing = 0;
        removeFromLive();
        computeBounds(particles);
        finalizeUpdate(true);
        play(false);
        // The start delay uses up requested time first. With a delay of 2, a request of 5
        // simulates 3 seconds and leaves no delay; a request of 1 simulates 0 and leaves 1.
        if (s.startDelayRemaining > 0.0f) {
            const float left = t - s.startDelayRemaining;
            s.startDelayRemaining = std::fmax(s.startDelayRemaining - t, 0.0f);
            t = std::fmax(left, 0.0f);
        }
        float run = 0.0f;
        if (!prewarmTime(t, run)) {
            // Nothing would survive (or the time cannot be reached): stopped and empty, not paused.
            s.stopped = 1;
            s.ownEmissionOff = 1;
            clear(true);
            return;
        } else {
            s.preparedThisFrame = 0;
            prepareUpdate(t, true);
            // Only run seconds are stepped, not all of t, because prewarmTime has already moved
            // the clock past the stretch whose particles would be dead by now. Emission may be
            // deferred here if the system is procedural.
            simulateFrame(particles, run, true, isProcedural(), 0);
            finalizeUpdate(true);
        }
    } else {
        // Continues from the particles and clock as they are, stepping the full t with emission
        // not deferred.
        s.playing = 1;
        s.preparedThisFrame = 0;
        prepareUpdate(t, true);
        simulateFrame(particles, t, true, false, 0);
        finalizeUpdate(true);
    }
    // Leaves the system paused rather than stopped, so a later play continues from the simulated
    // point instead of starting over.
    s.playing = 0;
    s.stopped = 0;
    removeFromLive();
}

// Simulates only the last stretch before t that can still have living particles, and works out the
// emission carry for what was skipped. The playback time is written before the precision test, so
// it may have changed even when this returns false; simulate then stops and clears the system.
bool ParticleSystemComponent::prewarmTime(float t, float& simulatedTime) {
    const float fixedStep = particleFixedDelta();
    const float duration = settings->duration;
    const float lifeMax = startValuesModule.startLifetime.maxValue();
    // Emission ends at duration and the last particle dies at most lifeMax later. With a duration
    // of 5 and a lifetime of 3, nothing is left after 8 seconds.
    if (!settings->looping && t > duration + lifeMax) {
        return false;
    }
    float span = lifeMax;
    if (subEmitterLinksModule->enabled) {
        span = std::fmax(span, longestSubEmitterLifetime(lifeMax));
    }
    // The part of t that is not a whole fixed step is added to the run, so start plus run still
    // equals t. For t = 10.1, a step of 0.25 and a span of 3, rest is 0.1, start is 7 and run is
    // 3.1.
    const float rest = std::fmod(t, fixedStep);
    double start = static_cast<double>(t) - span - rest;
    float run = span + rest;
    // Both values are taken before start is clamped or wrapped below, because the carry needs the
    // original distance and sign.
    const double skipped = std::fabs(start);
    const bool negative = start < 0.0;
    if (!settings->prewarm) {
        // Without prewarm nothing exists before time 0. For t = 2 and a span of 3, start goes from
        // -1 to 0 and run is cut to 2.
        start = std::fmax(start, 0.0);
        run = std::fmin(run, t);
    } else if (negative) {
        // Into the cycle in one step: adding the duration until the start is not negative never ends for
        // a start far below zero.
        start = std::fmod(start, static_cast<double>(duration));
        if (start < 0.0) {
            start += duration;
        }
    }
    double position = std::fmod(start, static_cast<double>(duration));
    // The negated comparisons also catch NaN, which fmod returns for a duration of 0.
    if (!(position >= 0.0) || !(position < duration)) {
        position = 0.0;
    }
    state->time = static_cast<float>(position);
    // The emission carry over the skipped stretch, step by step from the wrapped start.
    const float from = static_cast<float>(start);
    const float to = static_cast<float>(start + (settings->prewarm || !negative ? skipped : 0.0));
    // Large floats are spaced too widely for the step to register: at 524288 neighbouring values
    // are 0.0625 apart, so adding 0.02 gives back the same number and stepping would never
    // advance. NaN fails the test as well.
    if (!(from + fixedStep > from) || !(to + fixedStep > to)) {
        VIREO_REPORT("Particle system: the simulated time is too large for the fixed time step to advance it",
                     kDiagnosticError, getInstanceId());
        return false;
    }
    // A local accumulator, so the component's own carry changes only once the walk is complete.
    EmissionAccumulator scratch;
    if (emissionModule.enabled && to > from) {
        const double steps = std::floor((static_cast<double>(to) - from) / fixedStep);
        // Only the last cycle's worth of steps matters to the carry; longer stretches repeat it.
        const double cycleSteps = std::ceil(static_cast<double>(duration) / fixedStep) + 1.0;
        // In the prewarm case above (from 3 to 10, duration 5) with a step of 0.25, there are 28
        // steps, while one cycle allows 20 + 1. So 21 are counted, and begin is 10 - 5.25 = 4.75.
        const double counted = std::fmin(steps, cycleSteps);
        double begin =
            std::fmod(static_cast<double>(to) - counted * fixedStep, static_cast<double>(duration));
        for (double k = 0; k < counted; k += 1.0) {
            const double end = begin + fixedStep;
            uint32_t total = 0;
            uint32_t rateCount = 0;
            // The counts are discarded; the call is made for the carry it leaves in scratch. Both
            // times are wrapped into the cycle, so a step over the boundary, such as 4.75 to 5
            // with a duration of 5, is passed as 4.75 to 0.
            emissionModule.computeEmitCount(scratch, total, rateCount, Vector3{0.0f, 0.0f, 0.0f},
                                            static_cast<float>(std::fmod(begin, duration)),
                                            static_cast<float>(std::fmod(end, duration)), fixedStep,
                                            duration);
            begin = end;
        }
    }
    state->emissionAccumulator.carry = negative ? 1.0f - scratch.carry : scratch.carry;
    // Keeps the carry in [0, 1). When a negative start was clamped to 0 no steps ran, so 1 - 0
    // gives 1, which becomes 0 here.
    if (!(state->emissionAccumulator.carry < 1.0f) || !(state->emissionAccumulator.carry >= 0.0f)) {
        state->emissionAccumulator.carry = 0.0f;
    }
    simulatedTime = run;
    return true;
}

namespace {

// The sub-emitter walk's record of one system it reached: on the path from the root (its links are being
// followed) or done, with the longest lifetime its sub-emitters add below it.
struct ParticleSubEmitterWalkEntry {
    const ParticleSystemComponent* system = nullptr;
    // Final only once done is set; until then the running maximum is kept in the system's path
    // frame.
    float tail = 0.0f;
    uint8_t done = 0;
};

// One system of the walk's path, with its live links and the next one to follow.
struct ParticleSubEmitterWalkFrame {
    const ParticleSystemComponent* system = nullptr;
    ParticleSystemComponent* children[kSubEmitterLinkSlots] = {};
    int32_t count = 0;
    // Index of the next child to follow, which lets the walk resume a parent where it left off
    // after a child is finished.
    int32_t next = 0;
    float tail = 0.0f;
};

// The systems a walk reached. A sub-emitter graph holds a handful of systems, so a search of the list is
// as quick as a table.
using ParticleSubEmitterWalkSeen = DynamicArray<ParticleSubEmitterWalkEntry>;

// The pointer leads into the array's storage, so it must not be kept across a pushBack to seen.
ParticleSubEmitterWalkEntry* particleWalkFind(ParticleSubEmitterWalkSeen& seen,
                                              const ParticleSystemComponent* system) {
    for (ParticleSubEmitterWalkEntry& entry : seen) {
        if (entry.system == system) {
            return &entry;
        }
    }
    return nullptr;
}

ParticleSubEmitterWalkFrame particleWalkEnter(const ParticleSystemComponent& system,
                                              ParticleSubEmitterWalkSeen& seen) {
    ParticleSubEmitterWalkFrame frame;
    frame.system = &system;
    // A disabled links module gives a frame without children, so the walk treats the system as a
    // leaf.
    if (system.subEmitterLinksModule->enabled) {
        frame.count = system.subEmitterLinksModule->collectAll(frame.children);
    }
    // Recorded with done at 0 before any child is followed, which is how a link back to this
    // system is recognised as a loop.
    seen.pushBack(ParticleSubEmitterWalkEntry{&system, 0.0f, 0});
    return frame;
}

// The longest lifetime the sub-emitters below root add to a particle of root, each system walked once
// (depth first, on a stack of our own, so a long chain of links needs no deep recursion). A link back to
// a system on the path (a loop) adds nothing: the path already holds that system's lifetime.
float particleLongestTailBelow(const ParticleSystemComponent& root) {
    ParticleSubEmitterWalkSeen seen(kParticleStoreArrayLabel);
    DynamicArray<ParticleSubEmitterWalkFrame> path(kParticleStoreArrayLabel);
    path.pushBack(particleWalkEnter(root, seen));
    // Each pass follows one link of the top system or closes it. For root to A (lifetime 2) to B
    // (lifetime 3), B closes with tail 0, A with 3 and root with 2 + 3 = 5.
    for (;;) {
        ParticleSubEmitterWalkFrame& top = path.back();
        if (top.next < top.count) {
            const ParticleSystemComponent* child = top.children[top.next++];
            if (child == top.system) {
                continue;
            }
            const ParticleSubEmitterWalkEntry* found = particleWalkFind(seen, child);
            if (found == nullptr) {
                // The push may move the path's storage and leave top dangling. The continue below
                // fetches it afresh before any further use.
                path.pushBack(particleWalkEnter(*child, seen));
            } else if (found->done != 0) {
                // A system reached by a second route is not walked again; its stored tail is
                // reused with its own lifetime added.
                top.tail =
                    std::fmax(top.tail, child->startValuesModule.startLifetime.maxValue() + found->tail);
            }
            continue;
        }
        // A copy, because popBack below removes the frame while its system and tail are still
        // needed for the parent.
        const ParticleSubEmitterWalkFrame finished = top;
        ParticleSubEmitterWalkEntry* entry = particleWalkFind(seen, finished.system);
        entry->tail = finished.tail;
        entry->done = 1;
        path.popBack();
        if (path.empty()) {
            return finished.tail;
        }
        ParticleSubEmitterWalkFrame& parent = path.back();
        parent.tail = std::fmax(parent.tail,
                                finished.system->startValuesModule.startLifetime.maxValue() + finished.tail);
    }
}

} // namespace

float ParticleSystemComponent::longestSubEmitterLifetime(float base) const {
    // The walk leaves out this system's own lifetime, so it is added here: a base of 4 with a tail
    // of 5 gives 9. Without sub-emitters the tail is 0 and base comes back unchanged.
    return std::fmax(base, base + particleLongestTailBelow(*this));
}

void ParticleSystemComponent::awake(int32_t mode) {
    Component::awake(mode);
    startValuesModule.seedRandom(*settings);
    shapeModule.awake(this, *settings);
    // The seeding and the shape's awake above happen in every case; the transform, the playback
    // and the live list are only for an active owner and a mode other than the default.
    if (!isOwnerActive() || mode == kAwakeDefault) {
        return;
    }
    takeEmitterTransform();
    state->maxParticleSize = 0.0f;
    state->proceduralInvalidated = 0;
    if (isGameRunning() && settings->autoPlay && mode != kAwakeAnimated) {
        play(true);
    }
    // Leftover particles are reason enough to be updated, even when the system does not play.
    // After a successful play the system may be listed already, which addToLive allows.
    if (particles.empty() && state->playing == 0) {
        return;
    }
    addToLive();
}

void ParticleSystemComponent::requireRenderer() {
    Entity* entity = getEntity();
    // Without the renderer class registered there is nothing to add (the renderer is not built yet).
    if (entity == nullptr || findClassRecord(kParticleRenderComponentClassId) == nullptr ||
        entity->findComponentByClassId(kParticleRenderComponentClassId) != nullptr) {
        return;
    }
    String message;
    Component* renderer =
        addComponentOfClass(kParticleRenderComponentClassId, entity, nullptr, nullptr, message);
    if (renderer == nullptr) {
        VIREO_REPORT(message.c_str(), kDiagnosticLog, 0);
        return;
    }
    // Relies on the class behind this id deriving from Renderer. Slot 0 gets an empty reference,
    // so the new renderer starts with no material assigned.
    static_cast<Renderer*>(renderer)->setMaterialAt(ObjectReference{}, 0);
}

void ParticleSystemComponent::stopAndClear() {
    // Must come first: a running job may be reading or writing the stores that are emptied below.
    syncParticleSystems();
    state->stopped = 1;
    state->ownEmissionOff = 1;
    emptyStores();
    state->playing = 0;
    removeFromLive();
}

// Tells whether particles can be placed directly at a given age instead of being stepped there.
// refreshAfterRead stores the answer in proceduralCapable, so later changes to the settings or
// modules do not reach it by themselves.
bool ParticleSystemComponent::canSimulateProcedurally() const {
    if (!settings->simulateInLocalSpace) {
        return false;
    }
    const int16_t lifetimeMode = startValuesModule.startLifetime.mode;
    // Only these two modes qualify; any other lifetime mode rules procedural simulation out.
    if (lifetimeMode != kRangeConstant && lifetimeMode != kRangeCurve) {
        return false;
    }
    if (emissionModule.type != kEmissionOverTime) {
        return false;
    }
    // Any of these modules rules it out just by being enabled, unlike the three below, which are
    // asked whether their present curves allow it.
    if (forceZoneModule->enabled || rotationFromSpeedModule->enabled || collisionModule->enabled ||
        subEmitterLinksModule->enabled || speedLimitModule->enabled) {
        return false;
    }
    // The age-driven rotation, velocity and force must place particles at an age in one go.
    return (!rotationByAgeModule->enabled || rotationByAgeModule->canPlaceClosedForm()) &&
           (!velocityByAgeModule->enabled || velocityByAgeModule->canPlaceClosedForm()) &&
           (!forceByAgeModule->enabled || forceByAgeModule->canPlaceClosedForm());
}

bool ParticleSystemComponent::isProcedural() const {
    // Stretched billboards need every particle's motion for their bounds (the renderer's mode as last taken
    // on the main thread: the update job must not read the renderer).
    if (state->stretchedTails != 0) {
        return false;
    }
    return state->proceduralCapable != 0 && state->proceduralInvalidated == 0;
}

void ParticleSystemComponent::onBecameInvisible() {
    takeRendererStretch();
    Entity* entity = getEntity();
    // Only a system whose particles can be rebuilt from the elapsed time may drop them. Without a
    // renderer, or while the game is not running, visibility changes nothing.
    if (entity == nullptr || entity->findComponentByClassId(kParticleRenderComponentClassId) == nullptr ||
        state->culled != 0 || !isProcedural() || !isGameRunning()) {
        return;
    }
    state->culled = 1;
    emptyStores();
    // A system that was only letting its particles run out is finished now, and with playing at 0
    // onBecameVisible will not bring it back.
    if (state->ownEmissionOff != 0) {
        state->playing = 0;
    }
    state->cullTime = particleCurrentTime();
    removeFromLive();
}

float ParticleSystemComponent::catchUpTime(double t) const {
    // A looping system repeats every cycle: its state after t is that after the same point of a later
    // cycle, as long as a whole longest lifetime (and a step) lies before that point. Moving t back by
    // whole cycles keeps it where single precision still advances by a fixed step, so a system culled
    // for hours comes back playing instead of being refused as out of reach.
    const double duration = settings->duration;
    if (!settings->looping || !(t > 0.0) || !(duration > 0.0)) {
        return static_cast<float>(t);
    }
    const double span =
        static_cast<double>(startValuesModule.startLifetime.maxValue()) + particleFixedDelta();
    // With a duration of 5, a lifetime of 7 and a step of 0.02, span is 7.02, so this is 2 + 1 = 3
    // cycles and kept is 15. A t of 3601 becomes 1 + 15 = 16, while anything up to 20 is returned
    // as it is.
    const double cyclesBefore = std::ceil(span / duration) + 1.0;
    const double kept = cyclesBefore * duration;
    if (!(t > kept + duration)) {
        return static_cast<float>(t);
    }
    return static_cast<float>(std::fmod(t, duration) + kept);
}

void ParticleSystemComponent::onBecameVisible() {
    if (state->culled == 0) {
        return;
    }
    // Cleared before simulate, whose inner call to play would otherwise take the culled branch and
    // drop the system from the live list again.
    state->culled = 0;
    takeRendererStretch();
    if (state->ownEmissionOff == 0 && state->playing != 0 && isGameRunning() && isProcedural()) {
        const double elapsed = particleCurrentTime() - state->cullTime;
        // Total playback time: completed loops, the place in the present cycle and the time spent
        // culled. Two loops of 5, a time of 1.5 and 10 seconds away give 21.5.
        const double t = static_cast<double>(state->loopCount) * settings->duration + state->time + elapsed;
        simulate(catchUpTime(t), true);
        play(true);
    }
}

void ParticleSystemComponent::mergeSecondaryStore() {
    if (pendingParticles.empty()) {
        return;
    }
    // The old size is taken before the resize because it is where the copied range begins: 100
    // particles and 20 pending make 120, with the pending ones from index 100. The main store's
    // rotation-axis and auxiliary settings decide which optional arrays are copied.
    const size_t at = particles.size();
    particles.resize(at + pendingParticles.size());
    particles.appendRange(pendingParticles, at, particles.hasRotationAxes != 0, particles.auxiliaryCount > 0);
    pendingParticles.resize(0);
}

void ParticleSystemComponent::onShapeMeshChanged() {
    // The caches must not change under a job that emits from them.
    syncParticleSystems();
    shapeModule.rebuildMeshCache();
}

void ParticleSystemComponent::onShapeMeshUnloaded() {
    syncParticleSystems();
    // The mesh is forgotten first so that the rebuild does not read one that is being unloaded.
    shapeModule.forgetMesh();
    shapeModule.rebuildMeshCache();
}

// ---- stored layout ----

void ParticleSystemComponent::refreshAfterRead() {
    // Runs after every module has been read, since the answer depends on the settings, the start
    // values, the emission and several modules.
    state->proceduralCapable = canSimulateProcedurally() ? 1 : 0;
    // Procedural mode stays off after a read until awake on an active owner, or a play from the
    // stopped state, clears this mark.
    state->proceduralInvalidated = 1;
}

void ParticleSystemComponent::validate() {
    Component::validate();
    SubEmitterLinksModule& links = *subEmitterLinksModule;
    for (int32_t slot = 0; slot < kSubEmitterLinkSlots; ++slot) {
        // Id 0 stands for an empty link and is skipped, so an unset slot is never reported as a
        // link to the system itself.
        if (links.links[slot].instanceId != 0 && links.links[slot].instanceId == getInstanceId()) {
            String message = "Particle system: the sub-emitter link subEmitterLinksModule.";
            message += SubEmitterLinksModule::kSlotNames[slot];
            message += " names the system itself; the link is cleared";
            VIREO_REPORT(message.c_str(), kDiagnosticError, getInstanceId());
            links.links[slot] = ObjectReference{};
        }
    }
    if (emissionModule.rate.repairNonNumericKeys()) {
        VIREO_REPORT("Particle system: the emission rate curve emissionModule.rate holds keys that are not "
                     "numbers; the curve is made flat",
                     kDiagnosticError, getInstanceId());
        // The repaired curve yields other emission counts than before, so procedural mode is ended
        // as well.
        state->proceduralInvalidated = 1;
    }
}

template <typename Kind> void ParticleSystemComponent::transfer(Kind& kind) {
    // The order of the calls from here on is the stored layout; moving, adding or removing one
    // changes what existing data is read as. The validate calls between them run for every kind,
    // not only for reads.
    Component::transfer(kind);
    transferParticleRecordField(kind, "settings", "ParticleSystemSettings", settings,
                                [&] { settings->transfer(kind); });
    settings->validate();
    particleModuleField(kind, startValuesModule, "startValuesModule");
    startValuesModule.validate();
    particleModuleField(kind, shapeModule, "shapeModule");
    shapeModule.validate();
    particleModuleField(kind, emissionModule, "emissionModule");
    emissionModule.validate();
    particleModuleField(kind, *sizeByAgeModule, "sizeByAgeModule");
    particleModuleField(kind, *rotationByAgeModule, "rotationByAgeModule");
    particleModuleField(kind, *colorByAgeModule, "colorByAgeModule");
    particleModuleField(kind, *tileAnimationModule, "tileAnimationModule");
    particleModuleField(kind, *velocityByAgeModule, "velocityByAgeModule");
    particleModuleField(kind, *forceByAgeModule, "forceByAgeModule");
    particleModuleField(kind, *forceZoneModule, "forceZoneModule");
    particleModuleField(kind, *speedLimitModule, "speedLimitModule");
    particleModuleField(kind, *sizeFromSpeedModule, "sizeFromSpeedModule");
    particleModuleField(kind, *rotationFromSpeedModule, "rotationFromSpeedModule");
    particleModuleField(kind, *colorFromSpeedModule, "colorFromSpeedModule");
    particleModuleField(kind, *collisionModule, "collisionModule");
    particleModuleField(kind, *subEmitterLinksModule, "subEmitterLinksModule");
    if constexpr (Kind::kIsReading) {
        refreshAfterRead();
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ParticleSystemComponent, ParticleSystemComponent::kClassName);

// ---- registration ----

void registerParticleSystemMessageHandlers() {
    // Without these registrations the shape's caches would not follow changes to its mesh or its
    // unloading.
    registerMessageHandler(ParticleSystemComponent::kClassId, kMeshDataChangedMessage,
                           particleSystemMeshChanged, kMessageParameterNone);
    registerMessageHandler(ParticleSystemComponent::kClassId, kMeshUnloadedMessage,
                           particleSystemMeshUnloaded, kMessageParameterNone);
}

void registerParticleSystemClass() {
    // The record added below names Component as its parent, so that class has to be registered
    // first. The check keeps it from being registered twice.
    if (findClassRecord(Component::kClassId) == nullptr) {
        registerComponentClass();
    }
    addClassRecord(ParticleSystemComponent::kClassId, Component::kClassId,
                   ParticleSystemComponent::kClassName, static_cast<int32_t>(sizeof(ParticleSystemComponent)),
                   &ParticleSystemComponent::create, false);
}

void registerParticleSystemCallbacks() {
    // Hands over the two functions without calling them; the class and its message handlers are
    // registered when these callbacks run.
    registerClassCallbacks(ParticleSystemComponent::kClassId, registerParticleSystemClass,
                           registerParticleSystemMessageHandlers, nullptr, nullptr);
}

} // namespace vireo
