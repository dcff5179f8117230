// libFuzzer entry point for the stored form of a particle system: reads the input as the component's
// stream (either byte order) through a block list with small pages, then plays what came out on an
// active entity: a few frames of the update, a restart with prewarm, emission by hand, stop and clear.
// Whatever the bytes (curves with counts past their data, gradients without keys, NaN and huge settings),
// the read must end with the settings and modules inside their bounds, and the system must neither crash
// nor hang nor size an allocation by a damaged count; its particle arrays must stay of one length. The
// seeds are systems of every emission shape, stored in both byte orders.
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
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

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
    destroyObject(entity);
    return 0;
}
