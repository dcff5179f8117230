#pragma once
// ParticleSystemComponent (class 198): one particle system on an entity: its settings, its sixteen modules
// (three held in place, thirteen on the heap), its particles in two stores (the main one, and the one that
// receives particles given to it while it is not being updated) and its run-time state: whether it plays,
// how far its playback time has run and which emitter transform it last saw.
//
// Playback: play starts over at time 0 (the start delay armed, or a prewarm) unless the system is paused;
// stop ends its own emission and lets the particles run out; pause keeps the particles and simulates
// nothing; clear removes the particles; simulate advances the system at once on the calling thread and
// leaves it paused. The frame advances every system of the live list on the job queue
// (ParticleUpdate.h); emission is the component's own (ParticleEmission.cpp).
//
// Stored layout (every kind, inside the class node): the component base, the settings record, then one
// field per module in the order of the members below, each followed by its post-read clamp.

#include "core/containers/DynamicArray.h"
#include "math/Color.h"
#include "particles/ParticleStore.h"
#include "particles/ParticleSystemSettings.h"
#include "particles/ParticleSystemState.h"
#include "particles/modules/AppearanceModules.h"
#include "particles/modules/CollisionModule.h"
#include "particles/modules/EmissionModule.h"
#include "particles/modules/ForceModules.h"
#include "particles/modules/MotionModules.h"
#include "particles/modules/ShapeModule.h"
#include "particles/modules/StartValuesModule.h"
#include "particles/modules/SubEmitterLinksModule.h"
#include "particles/modules/TileAnimationModule.h"
#include "world/entities/Component.h"

#include <cstdint>

namespace vireo {

// The class of the particle renderer that a system asks its entity to have.
inline constexpr int32_t kParticleRenderComponentClassId = 199;
// The salt of the start-speed multiplier of a new particle.
inline constexpr uint32_t kParticleStartSpeedSalt = 0x6955B21Du;

class ParticleRenderComponent;

class ParticleSystemComponent : public Component {
public:
    static constexpr int32_t kClassId = 198;
    static constexpr char kClassName[] = "ParticleSystemComponent";

    ParticleSystemComponent(MemoryLabel label, ObjectCreationMode mode);
    // Waits for a running update of the system and leaves the live list first.
    ~ParticleSystemComponent() override;
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    // Re-seeds the start values and the shape; with an active entity takes the emitter's matrices and,
    // while the game runs and the settings say so (and mode is not the animation mode), plays.
    void awake(int32_t mode) override;
    // The load's repair of damage the read cannot see, each with an error naming the system and the
    // field: a sub-emitter link to this system itself is cleared; an emission-rate curve with keys that
    // are not numbers becomes flat (see RangeCurve::repairNonNumericKeys).
    void validate() override;
    // A component added at run time asks its entity for a particle renderer.
    void afterReset() override { requireRenderer(); }
    // Leaving the hierarchy or being destroyed stops the system and drops its particles.
    void onDeactivate(int32_t mode) override {
        (void)mode;
        stopAndClear();
    }

    // ---- playback ----
    void play(bool allowPrewarm);
    void stop();
    void pause();
    void clear(bool refresh);
    void simulate(float t, bool restart);
    void prewarm();
    bool isPaused() const { return state->playing == 0 && state->stopped == 0; }
    bool isStopped() const { return state->playing == 0 && state->stopped != 0; }
    bool isAlive() const { return !(state->playing == 0 && state->stopped != 0 && particles.empty()); }
    void requireRenderer();
    void stopAndClear();
    bool canSimulateProcedurally() const;
    bool isProcedural() const;
    void onBecameVisible();
    // The catch-up time of a system back from culling: t, or for a looping system t less whole cycles.
    float catchUpTime(double t) const;
    void onBecameInvisible();
    void mergeSecondaryStore();
    void addToLive();
    void removeFromLive();
    // Where in the cycle a restarted simulation of t seconds begins (the playback time and emission carry
    // are set) and how long it runs; false when nothing would survive or time would not advance.
    bool prewarmTime(float t, float& simulatedTime);
    // base plus the longest start lifetime that a chain of sub-emitters below this system adds (each
    // system of the sub-emitter graph walked once; a link back into the chain adds nothing).
    float longestSubEmitterLifetime(float base) const;

    // ---- the per-frame update (ParticleUpdate.cpp) ----
    void prepareUpdate(float dt, bool fixedStep);
    // Angular velocities on both stores while a rotation module is enabled.
    void prepareModuleArrays();
    // The frame's sub-emitter snapshots, the birth carries' arrays and the request list.
    void prepareSubEmitters(float dt, bool fixedStep);
    void simulateFrame(ParticleStore& store, float dt, bool fixedStep, bool deferred, int32_t budget);
    void stepSimulation(ParticleStore& store, float step, bool deferred);
    void updateModules(ParticleStore& store, size_t begin, size_t end, float dt);
    void ageAndIntegrate(ParticleStore& store, size_t begin, float dt);
    // The birth sub-emitters' and the collision module's step for the particles from begin.
    void stepSubEmittersAndCollisions(ParticleStore& store, size_t begin, float dt);
    void computeBounds(const ParticleStore& store);
    // Widens box by the tail end of every particle that moves faster than the bounds' speed epsilon.
    void encapsulateStretchedTails(const ParticleStore& store, MinMaxBox& box) const;
    // The particle renderer on the entity, or null.
    ParticleRenderComponent* getOwnRenderer() const;
    // The renderer's stretch into the state (main thread), for the bounds the job computes.
    void takeRendererStretch();
    void finalizeUpdate(bool withChildren);

    // ---- emission (ParticleEmission.cpp) ----
    void emitForInterval(ParticleStore& store, float oldTime, float newTime, float step, uint32_t rateCount,
                         uint32_t total, float remainingSteps);
    size_t initializeNewParticles(const EmissionAccumulator& accumulator, const Vector3& emitterVelocity,
                                  const Matrix4x4& emitMatrix, ParticleStore& store, size_t start, float step,
                                  float time, uint32_t rateCount, float remainingSteps);
    void queueEmission(float newTime, float step, uint32_t rateCount, uint32_t total);
    void emitQueued(ParticleStore& store);
    // The age-driven modules' integrals over each particle's age, for particles placed in one go.
    void emitQueuedClosedForms(ParticleStore& store);
    uint32_t emitForFrame(EmissionAccumulator& accumulator, uint32_t& rateCount, const Vector3& velocity,
                          float time, float end, float dt);
    uint32_t maxEmissionPerFrame(float dt, bool fixedStep);
    void emit(int32_t count);
    // A record whose lifetime (cut to its start lifetime) is not positive or not finite is left out.
    void emitParticle(ParticleRecord record);
    // The records replace the particles; those whose lifetime (cut to its start lifetime) is below 0 or
    // not finite die at once, their death sub-emitters firing.
    void setParticles(const ParticleRecord* records, size_t n);
    void getParticles(ParticleRecord* records, size_t n);
    // Removes particle i after its death sub-emitters fired: the last particle takes its slot.
    void killParticle(ParticleStore& store, size_t i);

    // ---- sub-emitters (ParticleEmission.cpp) ----
    // Emits the particles of a parent's request into this system (its pending store when toPending), with
    // the parent particle's velocity as the emitter velocity. A request that reaches a system already
    // emitting from one (a chain that loops back) is dropped.
    void emitFromRequest(const SubEmitterRequest& request, bool toPending);
    // Carries out the frame's queued requests (main thread) and empties the list.
    void processSubEmitterRequests();
    // This frame's snapshots of the sub-emitter targets; marks the targets. Returns their number.
    uint32_t buildSubEmitterSnapshots();
    // Sends the previous frame's collision messages when the collision module asks for them.
    void sendCollisionMessages();
    // The emission frame: the identity in local space, the emitter's matrix in world space.
    Matrix4x4 emissionMatrix() const;

    // ---- script properties (ParticleScriptProperties.cpp) ----
    // Plain reads and writes of the settings, the state and the start values and emission modules. The
    // multipliers store the curve's multiplier and rebuild its fast forms; those that change what a
    // procedural system would compute also end its procedural mode.
    void setStartDelay(float value) { settings->startDelay = value; }
    bool isPlaying() const { return state->playing != 0; }
    bool getLooping() const { return settings->looping; }
    void setLooping(bool value) { settings->looping = value; }
    bool getPlayOnAwake() const { return settings->autoPlay; }
    void setPlayOnAwake(bool value) { settings->autoPlay = value; }
    // 1 for world space, 0 for local space.
    int32_t getSimulationSpace() const { return settings->simulateInLocalSpace ? 0 : 1; }
    void setSimulationSpace(int32_t value) { settings->simulateInLocalSpace = value == 0; }
    void setPlaybackTime(float value) { state->time = value; }
    void setSimulationSpeed(float value) { settings->simulationSpeed = value; }
    bool isEmissionEnabled() const { return emissionModule.enabled; }
    void setEmissionEnabled(bool value);
    void setEmissionRateMultiplier(float value);
    void setStartSpeedMultiplier(float value);
    void setStartSizeMultiplier(float value);
    void setStartRotationMultiplier(float value);
    void setStartLifetimeMultiplier(float value);
    void setGravityMultiplier(float value);
    uint32_t getRandomSeed() const { return settings->randomSeed; }
    void setRandomSeed(uint32_t value) { settings->randomSeed = value; }
    int32_t getMaxParticleCount() const { return startValuesModule.maxParticles; }
    // Taken into [0, kParticleMaxParticlesCeiling], as a stored value is.
    void setMaxParticleCount(int32_t value) { startValuesModule.setMaxParticles(value); }
    ColorRGBA getStartColor() const;
    void setStartColor(const ColorRGBA& color);
    uint32_t getParticleCount() const { return static_cast<uint32_t>(particles.size()); }
    // The events of the last completed frame, and a copy of those whose collider belongs to entity.
    uint32_t getCollisionEventCount() const;
    uint32_t getCollisionEventsFor(const Entity* entity, CollisionEventRecord* destination,
                                   uint32_t max) const;
    // Emitting, or holding particles in this system or a child system under its transform.
    bool isAliveWithChildren() const;

    // The mesh messages of the shape's mesh.
    void onShapeMeshChanged();
    void onShapeMeshUnloaded();

    VIREO_DECLARE_OBJECT_TRANSFERS();

    ParticleStore particles;
    ParticleStore pendingParticles;
    ParticleSystemSettings* settings;
    ParticleSystemState* state;
    StartValuesModule startValuesModule;
    ShapeModule shapeModule;
    EmissionModule emissionModule;
    SizeByAgeModule* sizeByAgeModule;
    RotationByAgeModule* rotationByAgeModule;
    ColorByAgeModule* colorByAgeModule;
    TileAnimationModule* tileAnimationModule;
    VelocityByAgeModule* velocityByAgeModule;
    ForceByAgeModule* forceByAgeModule;
    ForceZoneModule* forceZoneModule;
    SpeedLimitModule* speedLimitModule;
    SizeFromSpeedModule* sizeFromSpeedModule;
    RotationFromSpeedModule* rotationFromSpeedModule;
    ColorFromSpeedModule* colorFromSpeedModule;
    CollisionModule* collisionModule;
    SubEmitterLinksModule* subEmitterLinksModule;
    float frameDelta = 1.0f;
    int32_t collisionQualitySeen = 0;
    int32_t collisionSkipReload = 0;
    int32_t collisionSkipCountdown = 0;
    int32_t collisionBudget = 0;
    int32_t liveIndex = -1;
    uint8_t emittingFromRequest = 0;

private:
    // The entity's world position and rotation as the emitter matrices, and its approximate scale.
    void takeEmitterTransform();
    void emptyStores();
    void refreshAfterRead();
};

// The systems the frame updates (main thread). Order is not stable: removal moves the last into the gap.
DynamicArray<ParticleSystemComponent*>& getLiveParticleSystems();

// Registers class 198; its init callback registers the handlers of the shape's mesh messages.
void registerParticleSystemClass();
void registerParticleSystemMessageHandlers();
void registerParticleSystemCallbacks();

// Clears the sub-emitter-target mark of every system marked since the last call (the start of a frame).
void clearSubEmitterTargetMarks();

} // namespace vireo
