// libFuzzer entry point for the stored form of a particle system: reads the input as the component's
// stream (either byte order) through a block list with small pages, runs the load's check, then plays what
// came out on an active entity: a few frames of the update, a restart with prewarm, emission by hand, stop
// and clear; the entity then goes with its components, as the program destroys it. Whatever the bytes
// (curves with counts past their data, gradients without keys, NaN and huge settings, rate keys that are
// not numbers), the read and the check must end with the settings and modules inside their bounds, no
// sub-emitter link naming the system itself and an emission rate whose keys are numbers, and the system
// must neither crash nor hang nor size an allocation by a damaged count; its particle arrays must stay of
// one length. Bit 1 of the selector turns every stored sub-emitter link into one to the system itself (a
// stored self link; ids of the input cannot name an object made for it). The seeds are systems of every
// emission shape, stored in both byte orders, a system whose sub-emitter is itself and one whose rate
// curve's keys are NaN.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "gfx/mesh/Mesh.h"
#include "particles/ParticleSystemComponent.h"
#include "particles/ParticleUpdate.h"
#include "serialize/TransferFlags.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/components/ObjectDestruction.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace vireo {
namespace {

constexpr float kParticleFuzzStep = 0.02f;
// The work one input may cause is bounded by the particles it may keep alive.
constexpr int32_t kParticleFuzzMostParticles = 256;

TimeManager* g_particleFuzzTime = nullptr;

void particleFuzzCheckStore(const ParticleStore& store) {
    const size_t n = store.size();
    if (store.velocities.size() != n || store.animatedVelocities.size() != n || store.rotations.size() != n ||
        store.sizes.size() != n || store.colors.size() != n || store.randomSeeds.size() != n ||
        store.lifetimes.size() != n || store.startLifetimes.size() != n) {
        std::fprintf(stderr, "particle arrays of different lengths\n");
        std::abort();
    }
}

void particleFuzzCheckRead(const ParticleSystemComponent& system) {
    const ParticleSystemSettings& settings = *system.settings;
    const bool durationInBounds =
        settings.duration >= kParticleMinDuration && settings.duration <= kParticleMaxDuration;
    const float angle = system.shapeModule.angle;
    if (!durationInBounds || !(settings.startDelay >= 0.0f) ||
        !(angle >= 0.0f && angle <= kShapeMaxConeAngle) || system.startValuesModule.maxParticles < 0 ||
        system.startValuesModule.maxParticles > kParticleMaxParticlesCeiling ||
        system.emissionModule.burstCount > kEmissionMaxBursts) {
        std::fprintf(stderr, "a stored value outside its bounds after the read\n");
        std::abort();
    }
}

// A stored link to the system itself, for inputs whose selector asks for one.
constexpr uint8_t kParticleFuzzSelfLinks = 0x02;

void particleFuzzCheckLoadRepairs(const ParticleSystemComponent& system) {
    for (const ObjectReference& link : system.subEmitterLinksModule->links) {
        if (link.instanceId != 0 && link.instanceId == system.getInstanceId()) {
            std::fprintf(stderr, "a sub-emitter link names its own system after the load's check\n");
            std::abort();
        }
    }
    for (const KeyframeCurve* curve :
         {&system.emissionModule.rate.maxCurve, &system.emissionModule.rate.minCurve}) {
        for (const Keyframe& key : curve->keys) {
            if (!std::isfinite(key.time) || !std::isfinite(key.value) || std::isnan(key.inSlope) ||
                std::isnan(key.outSlope)) {
                std::fprintf(stderr, "an emission rate key is not a number after the load's check\n");
                std::abort();
            }
        }
    }
}

void particleFuzzFrame() {
    g_particleFuzzTime->activeClock.deltaTime = kParticleFuzzStep;
    g_particleFuzzTime->activeClock.time += kParticleFuzzStep;
    startParticleUpdateOn(nullptr);
    finishParticleUpdate();
}

Entity* particleFuzzEntity() {
    auto* entity =
        static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
    entity->reset();
    auto* transform =
        static_cast<Transform*>(produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
    transform->reset();
    entity->attachComponent(transform);
    entity->activate();
    return entity;
}

ParticleSystemComponent* particleFuzzSystem() {
    return static_cast<ParticleSystemComponent*>(
        produceObject(ParticleSystemComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
}

void particleFuzzWriteSeeds(FuzzSeeds& seeds) {
    for (int32_t shape = kShapeSphere; shape <= kShapeConeVolumeShell; ++shape) {
        ParticleSystemComponent* system = particleFuzzSystem();
        system->shapeModule.shapeType = shape;
        system->shapeModule.randomDirection = (shape & 1) != 0;
        system->settings->prewarm = shape == kShapeCone;
        system->startValuesModule.startSpeed.mode = kRangeRandomBetweenConstants;
        system->startValuesModule.startSpeed.maxCurve.keys[0].value = 3.0f;
        system->startValuesModule.startColor.mode = kGradientRandomBetweenColors;
        system->startValuesModule.gravityScale = 1.0f;
        system->emissionModule.rate.scalar = 40.0f;
        system->emissionModule.burstCount = 2;
        system->emissionModule.burstTimes[1] = 0.5f;
        for (uint8_t swapped : {0, 1}) {
            const DynamicArray<uint8_t> out = fuzzStoredObjectSeed(
                *system, static_cast<uint8_t>(swapped | 0x30u), swapped != 0 ? kTransferSwapBytes : 0);
            char name[32];
            std::snprintf(name, sizeof(name), "shape-%d-%u", static_cast<int>(shape), swapped);
            seeds.add(name, out);
        }
        destroyObject(system);
    }
    // A system whose death sub-emitter is itself (the selector's bit asks for the link to be its own).
    ParticleSystemComponent* self = particleFuzzSystem();
    self->subEmitterLinksModule->enabled = true;
    self->subEmitterLinksModule->links[4].instanceId = self->getInstanceId();
    seeds.add("self-sub-emitter", fuzzStoredObjectSeed(*self, 0x30u | kParticleFuzzSelfLinks, 0));
    destroyObject(self);
    // A rate curve whose keys are NaN.
    ParticleSystemComponent* nanRate = particleFuzzSystem();
    nanRate->emissionModule.rate.mode = kRangeCurve;
    nanRate->emissionModule.rate.scalar = 40.0f;
    for (Keyframe& key : nanRate->emissionModule.rate.maxCurve.keys) {
        key.value = std::numeric_limits<float>::quiet_NaN();
        key.outSlope = std::numeric_limits<float>::quiet_NaN();
    }
    seeds.add("nan-rate-keys", fuzzStoredObjectSeed(*nanRate, 0x30u, 0));
    destroyObject(nanRate);
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vireo;
    fuzzSetUpProcess();
    createClassRegistry();
    createObjectEventCallbackPool();
    registerEntityClass();
    registerComponentClass();
    registerTransformClass();
    registerTimeManagerClass();
    registerMeshClass();
    registerParticleSystemCallbacks();
    runClassRegistrationCallbacks();
    initializeMessageSystem();
    runClassInitCallbacks();
    finalizeMessageHandlers();
    createEntityLists();
    g_particleFuzzTime = static_cast<TimeManager*>(
        produceObject(TimeManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
    setManagerInTable(kManagerSlotTime, g_particleFuzzTime);
    g_particleFuzzTime->fixedClock.deltaTime = kParticleFuzzStep;
    g_particleFuzzTime->activeClock.deltaTime = kParticleFuzzStep;
    setGameRunning(true);
    fuzzWriteSeedsWhenAsked(particleFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 16)) {
        return 0;
    }
    // The first byte: bit 0 the swapped reader, bits 4-7 the page size.
    ParticleSystemComponent* system = particleFuzzSystem();
    fuzzReadStoredObject(*system, data, size);
    particleFuzzCheckRead(*system);
    if ((data[0] & kParticleFuzzSelfLinks) != 0) {
        for (ObjectReference& link : system->subEmitterLinksModule->links) {
            if (link.instanceId != 0) {
                link.instanceId = system->getInstanceId();
            }
        }
    }
    system->validate();
    particleFuzzCheckLoadRepairs(*system);
    StartValuesModule& start = system->startValuesModule;
    start.maxParticles =
        start.maxParticles < kParticleFuzzMostParticles ? start.maxParticles : kParticleFuzzMostParticles;
    Entity* entity = particleFuzzEntity();
    entity->attachComponent(system);
    for (int f = 0; f < 8; ++f) {
        particleFuzzFrame();
        particleFuzzCheckStore(system->particles);
    }
    system->simulate(3.0f, true);
    particleFuzzCheckStore(system->particles);
    system->play(true);
    system->emit(16);
    particleFuzzFrame();
    particleFuzzCheckStore(system->particles);
    system->stop();
    particleFuzzFrame();
    system->clear(true);
    particleFuzzCheckStore(system->particles);
    // With its components: an entity destroyed alone leaves them registered, owned by freed memory, for a
    // later input's stored reference to reach.
    destroyEntityHierarchy(entity);
    return 0;
}
