/*
 * Draws the start values of new particles and supplies the gravity part of their stepping.
 * Particles are filled in by two routes: one overwrites slots already in the store, the other
 * replays a queued batch and appends the particles still alive. Both routes share one draw
 * function and one generator, so seeding must come first for repeatable results. Clamping and
 * serialization handle the curves and limits that these draws use.
 */
#include "particles/modules/StartValuesModule.h"

#include "math/ModuleInterfaceSlots.h"
#include "math/PhysicsModuleInterface.h"
#include "particles/ParticleStore.h"
#include "particles/ParticleSystemSettings.h"
#include "particles/ParticleSystemState.h"

#include <algorithm>
#include <cmath>

namespace vireo {

StartValuesModule::StartValuesModule() : ParticleModule(true) {}

// One random word serves the whole draw. rf uses its low 23 bits and rb the top 8 of those same
// bits, so color, size, lifetime and rotation are correlated within a particle. For u = 0x400000,
// rb is 128 and rf comes from 4194304, both about halfway.
StartValuesModule::StartDraw StartValuesModule::drawStartValues(float q) {
    const uint32_t u = random.nextUInt32();
    const float rf = static_cast<float>(u & 0x7FFFFFu) * kParticleRandomUnitScale;
    const uint32_t rb = (u >> 15) & 0xFFu;
    StartDraw draw;
    draw.color = startColor.evaluate(q, rb).toWord();
    const float size = startSize.evaluate(q, rf);
    // The comparison is false for NaN as well, so negative and NaN sizes both become 0; lifetime
    // is treated alike below.
    draw.size = size > 0.0f ? size : 0.0f;
    const float lifetime = startLifetime.evaluate(q, rf);
    draw.lifetime = lifetime > 0.0f ? lifetime : 0.0f;
    draw.rotation = startRotation.evaluate(q, rf);
    return draw;
}

// Fills slots from first to the end of the store, which must already have been grown. Every
// particle in the call shares one curve position.
void StartValuesModule::initializeParticles(const ParticleSystemSettings& settings, ParticleStore& store,
                                            const Matrix4x4& matrix, size_t first, float time) {
    // Position within the system's duration: time 2 of duration 5 gives 0.4. The duration must not
    // be 0.
    const float q = time / settings.duration;
    const Vector3 direction = matrix.multiplyVector3(kParticleEmissionDirection);
    const Vector3 origin{matrix.m[12], matrix.m[13], matrix.m[14]};
    for (size_t i = first; i < store.size(); ++i) {
        const StartDraw draw = drawStartValues(q);
        store.positions[i] = origin;
        store.velocities[i] = direction;
        store.animatedVelocities[i] = Vector3{0.0f, 0.0f, 0.0f};
        store.lifetimes[i] = draw.lifetime;
        store.startLifetimes[i] = draw.lifetime;
        store.sizes[i] = draw.size;
        store.rotations[i] = draw.rotation;
        // Optional arrays are written only when the store says it carries them; an auxiliaryCount
        // of 1 fills auxiliary0 alone.
        if (store.hasAngularVelocities != 0) {
            store.angularVelocities[i] = 0.0f;
        }
        store.colors[i] = draw.color;
        // A second draw per particle, taken after the start values; swapping the two would change
        // the results for a fixed seed.
        store.randomSeeds[i] = random.nextUInt32();
        if (store.hasRotationAxes != 0) {
            store.rotationAxes[i] = kParticleEmissionDirection;
        }
        if (store.auxiliaryCount > 0) {
            store.auxiliary0[i] = 0.0f;
        }
        if (store.auxiliaryCount > 1) {
            store.auxiliary1[i] = 0.0f;
        }
    }
}

void StartValuesModule::emitQueued(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                                   ParticleStore& store, const QueuedEmission& batch) {
    const float q = batch.emitTime / settings.duration;
    Matrix4x4 matrix;
    // In local space the particles start at the origin, unrotated; otherwise the current transform
    // places them.
    if (settings.simulateInLocalSpace) {
        matrix.setIdentity();
    } else {
        matrix = state.localToWorld;
    }
    const Vector3 direction = matrix.multiplyVector3(kParticleEmissionDirection);
    const Vector3 origin{matrix.m[12], matrix.m[13], matrix.m[14]};
    for (uint32_t i = 0; i < batch.count; ++i) {
        // The first rateCount particles are spread over time and the rest share offset 0. With
        // phase 0.5 and interval 0.1, the offsets are 0.05, 0.15, 0.25 and so on.
        const float offset =
            i < batch.rateCount ? (static_cast<float>(i) + batch.phase) * batch.interval : 0.0f;
        const StartDraw draw = drawStartValues(q);
        // Takes off the time the particle has already lived: lifetime 1, ageOffset 0.2 and offset
        // 0.15 leave 0.65. Exactly 0 is still appended.
        const float remaining = draw.lifetime - batch.ageOffset - offset;
        if (remaining < 0.0f) {
            // Skipping happens before the particle's seed is drawn, so an expired particle uses
            // one random word and a kept one uses two.
            continue;
        }
        ParticleRecord record{};
        record.position = origin;
        record.velocity = direction;
        record.rotationAxis = kParticleEmissionDirection;
        record.rotation = draw.rotation;
        record.size = draw.size;
        record.color = draw.color;
        record.randomSeed = random.nextUInt32();
        record.lifetime = remaining;
        // Keeps the full drawn lifetime, unlike the field above, so the age already passed can be
        // worked out from the difference.
        record.startLifetime = draw.lifetime;
        store.appendParticle(record);
    }
}

// Gives zero gravity when no physics module is present. World gravity is turned into the emitter's
// frame for local simulation, since velocities are then held in that frame.
Vector3 StartValuesModule::gravityVector(const ParticleSystemSettings& settings,
                                         const ParticleSystemState& state) const {
    const PhysicsModuleInterface* physics = getPhysicsModuleInterface();
    if (physics == nullptr) {
        return Vector3{0.0f, 0.0f, 0.0f};
    }
    const Vector3 gravity = physics->getGravity() * gravityScale;
    if (settings.simulateInLocalSpace) {
        return state.worldToLocal.multiplyVector3(gravity);
    }
    return gravity;
}

void StartValuesModule::stepReset(const ParticleSystemState& state, ParticleStore& store, size_t first,
                                  size_t end, float dt) {
    Vector3 dv;
    const bool addGravity = stepGravity(state, dt, dv);
    // The callback supplies a zero vector for each particle, so gravity is the only velocity
    // change passed to this walk.
    stepFirstWalk(store, first, end, dv, addGravity, [](const float*, const float*, size_t) {
        return Vector3{0.0f, 0.0f, 0.0f};
    });
    stepResetAngularVelocities(store, first, end);
}

// Writes dv in either case; the result only tells whether it is large enough to be worth adding.
bool StartValuesModule::stepGravity(const ParticleSystemState& state, float dt, Vector3& dv) {
    dv = state.gravity * dt;
    return !isWithinDistance(dv, Vector3{0.0f, 0.0f, 0.0f}, kParticleGravityEpsilon);
}

void StartValuesModule::stepResetAngularVelocities(ParticleStore& store, size_t first, size_t end) {
    if (store.hasAngularVelocities != 0) {
        float* angular = store.angularVelocities.data();
        for (size_t i = first; i < end; ++i) {
            angular[i] = 0.0f;
        }
    }
}

// Seed 0 asks for an automatic seed, so repeated runs are reproducible only with a nonzero
// randomSeed.
void StartValuesModule::seedRandom(const ParticleSystemSettings& settings) {
    const uint32_t seed = settings.randomSeed != 0 ? settings.randomSeed : nextAutomaticSeed();
    random.seed(seed);
}

void StartValuesModule::validate() {
    // The negated test also replaces NaN by the minimum; infinity falls to the upper limit below.
    if (!(startLifetime.scalar >= kParticleMinStartLifetime)) {
        startLifetime.scalar = kParticleMinStartLifetime;
    }
    if (startLifetime.scalar > kParticleMaxDuration) {
        startLifetime.scalar = kParticleMaxDuration;
    }
    // Runs after the clamps so that anything built from the scalar sees its final value.
    startLifetime.buildFastForms();
    if (!(startSize.scalar > 0.0f)) {
        startSize.scalar = 0.0f;
    }
    startSize.buildFastForms();
    // Transfer writes maxParticles directly, so the setter is applied to its own field to bring a
    // stored value into range.
    setMaxParticles(maxParticles);
}

// Negative values become 0 and large ones stop at the ceiling: -5 gives 0.
void StartValuesModule::setMaxParticles(int32_t value) {
    maxParticles = value < 1 ? 0 : std::min(value, kParticleMaxParticlesCeiling);
}

template <typename Kind> void StartValuesModule::transfer(Kind& kind) {
    // Set before the base fields are transferred so that a writer stores true whatever the field
    // held.
    enabled = true;
    transferBase(kind);
    transferRangeCurveField(kind, startLifetime, "startLifetime");
    transferRangeCurveField(kind, startSpeed, "startSpeed");
    transferRangeGradientField(kind, startColor, "startColor");
    transferRangeCurveField(kind, startSize, "startSize");
    transferRangeCurveField(kind, startRotation, "startRotation");
    kind.transfer(gravityScale, "gravityScale");
    kind.transfer(inheritVelocityScale, "inheritVelocityScale");
    kind.transfer(maxParticles, "maxParticles");
    // A stored 0 is never kept.
    enabled = true;
}

template void StartValuesModule::transfer<TypeTreeBuilder>(TypeTreeBuilder&);
template void StartValuesModule::transfer<StreamReader>(StreamReader&);
template void StartValuesModule::transfer<SwappedStreamReader>(SwappedStreamReader&);
template void StartValuesModule::transfer<StreamWriter>(StreamWriter&);
template void StartValuesModule::transfer<ConvertingReader>(ConvertingReader&);
template void StartValuesModule::transfer<ReferenceRemapper>(ReferenceRemapper&);

// Compares squares to avoid a square root. The test is strict: (3, 4, 0) against the origin with d
// = 5 compares 25 < 25 and is false.
bool isWithinDistance(const Vector3& a, const Vector3& b, float d) {
    return sqrLengthVector3(b - a) < d * d;
}

} // namespace vireo
