// The particle system and its renderer as scripts reach them: playback state and operations, the main
// settings, the constants of the curve-driven start values and the emission rate, the start colour, the
// particle arrays, emission, simulation and the collision events; the renderer's mode, scales and mesh.
// Every call on a particle system first waits for the frame's particle jobs (so it sees settled data) and
// resolves its receiver again afterwards, except the two collision event reads, which read the completed
// buffer that no job writes.

#include "core/objects/ObjectReference.h"
#include "particles/ParticleRenderComponent.h"
#include "particles/ParticleSystemComponent.h"
#include "particles/ParticleUpdate.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cstdint>

namespace vireo {

namespace {

// The receiver, resolved before and after the particle jobs finish (it may be destroyed meanwhile).
ParticleSystemComponent* particleBindingSelf(ManagedObject* self) {
    (void)resolveBindingReceiver<ParticleSystemComponent>(self);
    // The first lookup is made for its exception alone: a null or dead receiver raises before
    // anything waits. The second one supplies the pointer, because a pointer taken before the wait
    // could belong to an object that is gone afterwards. Keep the three steps in this order.
    syncParticleSystems();
    return resolveBindingReceiver<ParticleSystemComponent>(self);
}

// Unlike particleBindingSelf this resolves once and does not call syncParticleSystems, so the
// renderer calls below read and write their fields without waiting for the particle jobs.
ParticleRenderComponent* particleRendererBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<ParticleRenderComponent>(self);
}

// The elements of a script array of particle records; null for an empty array.
ParticleRecord* particleBindingRecords(ManagedArray* array) {
    // The length is tested first because an empty array has no element 0 to take the address of.
    // The result points into the script's own array and nothing is copied, so the managed particle
    // structure must have the size and field order of ParticleRecord.
    return managedArrayLength(array) != 0 ? reinterpret_cast<ParticleRecord*>(
                                                managedArrayElementAddress(array, 0, sizeof(ParticleRecord)))
                                          : nullptr;
}

// ---- settings and state ----

float particleBindingStartDelay(ManagedObject* self) {
    // Reads take the field straight from the settings block, while writes go through the
    // component's setter. Keep new write bindings on the setter as well, or they bypass whatever
    // it does besides storing the value.
    return particleBindingSelf(self)->settings->startDelay;
}
void particleBindingSetStartDelay(ManagedObject* self, float value) {
    particleBindingSelf(self)->setStartDelay(value);
}
uint8_t particleBindingIsPlaying(ManagedObject* self) {
    // Flags leave as one byte made by bindingBoolResult, not as a C++ bool, and the functions that
    // return a flag here are declared uint8_t for that reason.
    return bindingBoolResult(particleBindingSelf(self)->isPlaying());
}
uint8_t particleBindingIsPaused(ManagedObject* self) {
    return bindingBoolResult(particleBindingSelf(self)->isPaused());
}
uint8_t particleBindingIsStopped(ManagedObject* self) {
    return bindingBoolResult(particleBindingSelf(self)->isStopped());
}
uint8_t particleBindingLoop(ManagedObject* self) {
    return bindingBoolResult(particleBindingSelf(self)->getLooping());
}
void particleBindingSetLoop(ManagedObject* self, uint32_t value) {
    // A script flag arrives as a 32-bit integer and is reduced to a bool before the setter sees
    // it. A new flag setter needs the same uint32_t parameter, since the table cannot check the
    // signature.
    particleBindingSelf(self)->setLooping(bindingBoolArgument(value));
}
uint8_t particleBindingPlayOnAwake(ManagedObject* self) {
    return bindingBoolResult(particleBindingSelf(self)->getPlayOnAwake());
}
void particleBindingSetPlayOnAwake(ManagedObject* self, uint32_t value) {
    particleBindingSelf(self)->setPlayOnAwake(bindingBoolArgument(value));
}
float particleBindingTime(ManagedObject* self) {
    // The playback time comes from the run-time state and not from the settings. It moves as the
    // system is simulated, so the wait inside particleBindingSelf matters for this value in
    // particular.
    return particleBindingSelf(self)->state->time;
}
void particleBindingSetTime(ManagedObject* self, float value) {
    // The position is changed through setPlaybackTime rather than by assigning state->time,
    // although the getter above reads that field directly.
    particleBindingSelf(self)->setPlaybackTime(value);
}
float particleBindingDuration(ManagedObject* self) {
    return particleBindingSelf(self)->settings->duration;
}
float particleBindingPlaybackSpeed(ManagedObject* self) {
    // What scripts call PlaybackSpeed is simulationSpeed in the settings; a search for the script
    // name alone will not find the field.
    return particleBindingSelf(self)->settings->simulationSpeed;
}
void particleBindingSetPlaybackSpeed(ManagedObject* self, float value) {
    particleBindingSelf(self)->setSimulationSpeed(value);
}
int32_t particleBindingParticleCount(ManagedObject* self) {
    return static_cast<int32_t>(particleBindingSelf(self)->getParticleCount());
}
int32_t particleBindingCollisionEventCount(ManagedObject* self) {
    // Resolves the receiver directly, without particleBindingSelf and its wait. The count takes no
    // entity, whereas particleBindingCollisionEvents asks for the events of one entity, so the two
    // numbers need not agree.
    return static_cast<int32_t>(
        resolveBindingReceiver<ParticleSystemComponent>(self)->getCollisionEventCount());
}
uint8_t particleBindingEnableEmission(ManagedObject* self) {
    return bindingBoolResult(particleBindingSelf(self)->isEmissionEnabled());
}
void particleBindingSetEnableEmission(ManagedObject* self, uint32_t value) {
    particleBindingSelf(self)->setEmissionEnabled(bindingBoolArgument(value));
}
float particleBindingEmissionRate(ManagedObject* self) {
    // Returns the stored scalar of the rate and evaluates no curve, so the number does not depend
    // on the playback time. The matching setter hands its value to the component as a rate
    // multiplier.
    return particleBindingSelf(self)->emissionModule.rate.scalar;
}
void particleBindingSetEmissionRate(ManagedObject* self, float value) {
    particleBindingSelf(self)->setEmissionRateMultiplier(value);
}
float particleBindingStartSpeed(ManagedObject* self) {
    // Start speed, size, rotation and lifetime share one pattern: the getter reads the scalar of
    // the value in startValuesModule, and the setter calls the component's multiplier function. A
    // change to one of the four pairs probably belongs in the others too.
    return particleBindingSelf(self)->startValuesModule.startSpeed.scalar;
}
void particleBindingSetStartSpeed(ManagedObject* self, float value) {
    particleBindingSelf(self)->setStartSpeedMultiplier(value);
}
float particleBindingStartSize(ManagedObject* self) {
    return particleBindingSelf(self)->startValuesModule.startSize.scalar;
}
void particleBindingSetStartSize(ManagedObject* self, float value) {
    particleBindingSelf(self)->setStartSizeMultiplier(value);
}
// The colour is written through a pointer instead of being returned. The receiver is resolved
// before the assignment, so when it raises, the caller's colour stays as it was.
void particleBindingStartColor(ManagedObject* self, ColorRGBA* out) {
    *out = particleBindingSelf(self)->getStartColor();
}
void particleBindingSetStartColor(ManagedObject* self, const ColorRGBA* value) {
    // The colour is read through the caller's pointer, which must therefore point at a whole
    // ColorRGBA for the duration of the call.
    particleBindingSelf(self)->setStartColor(*value);
}
float particleBindingStartRotation(ManagedObject* self) {
    return particleBindingSelf(self)->startValuesModule.startRotation.scalar;
}
void particleBindingSetStartRotation(ManagedObject* self, float value) {
    particleBindingSelf(self)->setStartRotationMultiplier(value);
}
float particleBindingStartLifetime(ManagedObject* self) {
    return particleBindingSelf(self)->startValuesModule.startLifetime.scalar;
}
void particleBindingSetStartLifetime(ManagedObject* self, float value) {
    particleBindingSelf(self)->setStartLifetimeMultiplier(value);
}
float particleBindingGravityModifier(ManagedObject* self) {
    // Gravity is a plain number in the start values, not a curve-driven one, which is why no
    // scalar is picked out here.
    return particleBindingSelf(self)->startValuesModule.gravityScale;
}
void particleBindingSetGravityModifier(ManagedObject* self, float value) {
    particleBindingSelf(self)->setGravityMultiplier(value);
}
int32_t particleBindingMaxParticles(ManagedObject* self) {
    return particleBindingSelf(self)->getMaxParticleCount();
}
void particleBindingSetMaxParticles(ManagedObject* self, int32_t value) {
    // The signed count is handed on as it came, negative values included; a lower or upper limit
    // can come only from setMaxParticleCount.
    particleBindingSelf(self)->setMaxParticleCount(value);
}
uint8_t particleBindingSimulateInWorldSpace(ManagedObject* self) {
    // Space 1 reads as true and every other value as false. A script that reads false and writes
    // it back therefore stores 0, even if the space held some third value before.
    return bindingBoolResult(particleBindingSelf(self)->getSimulationSpace() == 1);
}
void particleBindingSetSimulateInWorldSpace(ManagedObject* self, uint32_t value) {
    // Writes one of two values, 1 for true and 0 for false, matching the comparison with 1 in the
    // getter.
    particleBindingSelf(self)->setSimulationSpace(bindingBoolArgument(value) ? 1 : 0);
}
int32_t particleBindingRandomSeed(ManagedObject* self) {
    // The unsigned seed crosses as the signed integer with the same bits: 4294967295 reads as -1,
    // and writing -1 back restores 4294967295. A negative number seen by a script is thus an
    // ordinary seed.
    return static_cast<int32_t>(particleBindingSelf(self)->getRandomSeed());
}
void particleBindingSetRandomSeed(ManagedObject* self, int32_t value) {
    particleBindingSelf(self)->setRandomSeed(static_cast<uint32_t>(value));
}

// ---- particles, emission and playback ----

void particleBindingSetParticles(ManagedObject* self, ManagedArray* records, int32_t count) {
    // The receiver comes first, so a dead system raises before the script's array is looked at.
    ParticleSystemComponent* system = particleBindingSelf(self);
    const uint32_t length = managedArrayLength(records);
    // A count that is negative or above the array's length means the whole array. With 10
    // elements, a count of 4 gives 4, while -1 and 25 both give 10. The sign is tested before the
    // cast, which would turn -1 into a huge unsigned number.
    const uint32_t n =
        count >= 0 && static_cast<uint32_t>(count) <= length ? static_cast<uint32_t>(count) : length;
    // Called for zero particles too. An empty array then passes null with n = 0; a count of 0 on a
    // filled array passes a real pointer with n = 0.
    system->setParticles(particleBindingRecords(records), n);
}

int32_t particleBindingGetParticles(ManagedObject* self, ManagedArray* records) {
    ParticleSystemComponent* system = particleBindingSelf(self);
    // The smaller of the array's room and the live particles: 30 particles into 100 elements give
    // 30, and into 10 elements give 10. The jobs are finished by now, so the count still holds
    // when the records are copied below.
    const uint32_t n = std::min<uint32_t>(managedArrayLength(records), system->getParticleCount());
    // With nothing to copy the array is left alone, and no null pointer from an empty array
    // reaches the system.
    if (n > 0) {
        system->getParticles(particleBindingRecords(records), n);
    }
    // Scripts must go by this number: elements at or beyond it are not written by this call and
    // keep their earlier contents.
    return static_cast<int32_t>(n);
}

int32_t particleBindingCollisionEvents(ManagedObject* self, ManagedObject* entityWrapper,
                                       ManagedArray* events) {
    // No wait for the particle jobs here either, in line with the count of events above.
    ParticleSystemComponent* system = resolveBindingReceiver<ParticleSystemComponent>(self);
    auto* entity = resolveBindingArgument<Entity>(entityWrapper);
    // A null or dead entity resolves to null and raises as a receiver would. The code below uses
    // the entity without another test, so it relies on the raise not returning.
    if (entity == nullptr) {
        raiseNullReferenceError();
    }
    const uint32_t length = managedArrayLength(events);
    // Leaves before the address of element 0 is taken, which an empty array does not have.
    if (length == 0) {
        return 0;
    }
    // The events are written in place into the script's array, so the managed event structure must
    // match CollisionEventRecord in size and field order.
    auto* out = reinterpret_cast<CollisionEventRecord*>(
        managedArrayElementAddress(events, 0, sizeof(CollisionEventRecord)));
    // The array's length goes along as the capacity, which bounds what may be written, and the
    // system's own count goes back to the script.
    return static_cast<int32_t>(system->getCollisionEventsFor(entity, out, length));
}

void particleBindingSimulate(ManagedObject* self, float t, uint32_t restart) {
    particleBindingSelf(self)->simulate(t, bindingBoolArgument(restart));
}
uint8_t particleBindingIsAlive(ManagedObject* self) {
    // IsAlive for scripts is the native isAliveWithChildren. The native isAlive is bound further
    // down under IsEmittingOrHasParticles, so the two names must not be matched by sight.
    return bindingBoolResult(particleBindingSelf(self)->isAliveWithChildren());
}
void particleBindingPlay(ManagedObject* self) {
    // The argument is fixed to true, here and in the clear call below, so scripts reaching the
    // engine by this binding cannot choose it.
    particleBindingSelf(self)->play(true);
}
void particleBindingPause(ManagedObject* self) {
    particleBindingSelf(self)->pause();
}
void particleBindingStop(ManagedObject* self) {
    particleBindingSelf(self)->stop();
}
void particleBindingClear(ManagedObject* self) {
    particleBindingSelf(self)->clear(true);
}
uint8_t particleBindingIsEmitting(ManagedObject* self) {
    return bindingBoolResult(particleBindingSelf(self)->isAlive());
}
void particleBindingEmit(ManagedObject* self, int32_t count) {
    // The count is passed on signed and unchecked, so zero and negative counts are for emit to
    // deal with.
    particleBindingSelf(self)->emit(count);
}
void particleBindingEmitRecord(ManagedObject* self, const ParticleRecord* record) {
    // Emits from one record given by the script, read through the pointer with the same layout
    // requirement as the particle arrays.
    particleBindingSelf(self)->emitParticle(*record);
}

// ---- the renderer ----

int32_t particleRendererBindingMode(ManagedObject* self) {
    return particleRendererBindingSelf(self)->renderMode;
}
void particleRendererBindingSetMode(ManagedObject* self, int32_t value) {
    // The mode is assigned to the field as it arrives, with no setter in between.
    particleRendererBindingSelf(self)->renderMode = value;
}
// The field is a template argument, so every scale in the table gets a function of its own from
// this one body. Another float of the renderer needs just a pair of rows naming the member.
template <float ParticleRenderComponent::*Field> float particleRendererBindingScale(ManagedObject* self) {
    return particleRendererBindingSelf(self)->*Field;
}
template <float ParticleRenderComponent::*Field>
void particleRendererBindingSetScale(ManagedObject* self, float value) {
    particleRendererBindingSelf(self)->*Field = value;
}
ManagedObject* particleRendererBindingMesh(ManagedObject* self) {
    // Scripts see the first mesh slot alone; the renderer's other slots are not reachable from
    // here. The slot is resolved on every read, as it holds an id and not a pointer.
    return bindingWrapperResult(particleRendererBindingSelf(self)->meshes[0].resolve());
}
void particleRendererBindingSetMesh(ManagedObject* self, ManagedObject* mesh) {
    ParticleRenderComponent* renderer = particleRendererBindingSelf(self);
    Object* object = resolveBindingArgument(mesh, 0);
    // The slot keeps the mesh's instance id. A null or dead mesh resolves to null and stores 0,
    // which empties the slot.
    renderer->meshes[0].instanceId = object != nullptr ? object->getInstanceId() : 0;
    // Has to follow the assignment: a cache refreshed earlier would still be built from the
    // previous id.
    renderer->cacheMeshes();
}

ManagedObject* particleBindingObjectById(int32_t instanceId) {
    // Id 0 stands for no object and answers null without a lookup. The call has no receiver and
    // names no class, so whatever kind of object carries the id is wrapped.
    return instanceId != 0 ? bindingWrapperResult(ObjectReference::resolve(instanceId)) : nullptr;
}

// The prefix is joined to the name as adjacent string literals, so the name must be a literal:
// "ParticleSystemComponent::Play" becomes "VireoEngine.ParticleSystemComponent::Play". The cast to
// a plain pointer drops the signature, so the compiler cannot notice parameters that differ from
// the managed declaration.
#define VIREO_PARTICLE_BINDING(name, function)                                                               \
    { "VireoEngine." name, reinterpret_cast<const void*>(&function) }

// Each row holds a name together with its function, so an insertion cannot shift one against the
// other. Getters and setters are separate rows, and a property without a set_ row, such as
// Duration, is read-only at this boundary.
const BindingEntry kParticleBindingRows[] = {
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::get_StartDelay", particleBindingStartDelay),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::set_StartDelay", particleBindingSetStartDelay),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::get_IsPlaying", particleBindingIsPlaying),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::get_IsPaused", particleBindingIsPaused),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::get_IsStopped", particleBindingIsStopped),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::get_Loop", particleBindingLoop),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::set_Loop", particleBindingSetLoop),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::get_PlayOnAwake", particleBindingPlayOnAwake),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::set_PlayOnAwake", particleBindingSetPlayOnAwake),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::get_Time", particleBindingTime),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::set_Time", particleBindingSetTime),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::get_Duration", particleBindingDuration),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::get_PlaybackSpeed", particleBindingPlaybackSpeed),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::set_PlaybackSpeed", particleBindingSetPlaybackSpeed),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::get_ParticleCount", particleBindingParticleCount),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::get_CollisionEventCount",
                           particleBindingCollisionEventCount),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::get_EnableEmission", particleBindingEnableEmission),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::set_EnableEmission", particleBindingSetEnableEmission),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::get_EmissionRate", particleBindingEmissionRate),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::set_EmissionRate", particleBindingSetEmissionRate),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::get_StartSpeed", particleBindingStartSpeed),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::set_StartSpeed", particleBindingSetStartSpeed),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::get_StartSize", particleBindingStartSize),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::set_StartSize", particleBindingSetStartSize),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::ReadStartColor", particleBindingStartColor),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::WriteStartColor", particleBindingSetStartColor),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::get_StartRotation", particleBindingStartRotation),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::set_StartRotation", particleBindingSetStartRotation),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::get_StartLifetime", particleBindingStartLifetime),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::set_StartLifetime", particleBindingSetStartLifetime),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::get_GravityModifier", particleBindingGravityModifier),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::set_GravityModifier", particleBindingSetGravityModifier),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::get_MaxParticles", particleBindingMaxParticles),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::set_MaxParticles", particleBindingSetMaxParticles),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::get_SimulateInWorldSpace",
                           particleBindingSimulateInWorldSpace),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::set_SimulateInWorldSpace",
                           particleBindingSetSimulateInWorldSpace),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::get_RandomSeed", particleBindingRandomSeed),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::set_RandomSeed", particleBindingSetRandomSeed),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::SetParticles", particleBindingSetParticles),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::GetParticles", particleBindingGetParticles),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::GetCollisionEvents", particleBindingCollisionEvents),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::Simulate", particleBindingSimulate),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::IsAlive", particleBindingIsAlive),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::Play", particleBindingPlay),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::Pause", particleBindingPause),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::Stop", particleBindingStop),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::Clear", particleBindingClear),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::IsEmittingOrHasParticles", particleBindingIsEmitting),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::Emit", particleBindingEmit),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::EmitParticle", particleBindingEmitRecord),
    VIREO_PARTICLE_BINDING("ParticleRenderComponent::get_RenderMode", particleRendererBindingMode),
    VIREO_PARTICLE_BINDING("ParticleRenderComponent::set_RenderMode", particleRendererBindingSetMode),
    VIREO_PARTICLE_BINDING("ParticleRenderComponent::get_MaxParticleSize",
                           particleRendererBindingScale<&ParticleRenderComponent::maxScreenSize>),
    VIREO_PARTICLE_BINDING("ParticleRenderComponent::set_MaxParticleSize",
                           particleRendererBindingSetScale<&ParticleRenderComponent::maxScreenSize>),
    VIREO_PARTICLE_BINDING("ParticleRenderComponent::get_CameraVelocityScale",
                           particleRendererBindingScale<&ParticleRenderComponent::cameraVelocityScale>),
    VIREO_PARTICLE_BINDING("ParticleRenderComponent::set_CameraVelocityScale",
                           particleRendererBindingSetScale<&ParticleRenderComponent::cameraVelocityScale>),
    VIREO_PARTICLE_BINDING("ParticleRenderComponent::get_VelocityScale",
                           particleRendererBindingScale<&ParticleRenderComponent::velocityScale>),
    VIREO_PARTICLE_BINDING("ParticleRenderComponent::set_VelocityScale",
                           particleRendererBindingSetScale<&ParticleRenderComponent::velocityScale>),
    VIREO_PARTICLE_BINDING("ParticleRenderComponent::get_LengthScale",
                           particleRendererBindingScale<&ParticleRenderComponent::lengthScale>),
    VIREO_PARTICLE_BINDING("ParticleRenderComponent::set_LengthScale",
                           particleRendererBindingSetScale<&ParticleRenderComponent::lengthScale>),
    VIREO_PARTICLE_BINDING("ParticleRenderComponent::get_Mesh", particleRendererBindingMesh),
    VIREO_PARTICLE_BINDING("ParticleRenderComponent::set_Mesh", particleRendererBindingSetMesh),
    VIREO_PARTICLE_BINDING("ParticleSystemComponent::ObjectFromInstanceId", particleBindingObjectById),
};

#undef VIREO_PARTICLE_BINDING

} // namespace

// The table is passed as a template argument, so its length is part of its type and the rows need
// neither a count nor a closing null row.
void registerParticleBindings() {
    registerBindingRows<kParticleBindingRows>();
}

} // namespace vireo
