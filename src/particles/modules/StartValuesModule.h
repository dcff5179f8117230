#pragma once
// StartValuesModule: the values every new particle starts with (lifetime, speed, colour, size, rotation),
// the gravity scale, the share of the emitter's velocity that new particles inherit, the maximum number of
// live particles and the module's own random generator. It cannot be switched off: every transfer sets
// enabled again. It gives new particles their start values, applies gravity and clears the per-step
// velocity terms in each step, seeds its generator when the system starts and clamps its values after
// every read.
//
// Stored layout (no version of its own): the module base, startLifetime, startSpeed (range curves),
// startColor (range gradient), startSize, startRotation (range curves), gravityScale,
// inheritVelocityScale (f32), maxParticles (i32).

#include "math/Matrix4x4.h"
#include "particles/ParticleStore.h"
#include "particles/modules/ParticleModule.h"
#include "particles/modules/RandomGenerator.h"
#include "particles/modules/RangeValues.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vireo {

struct ParticleSystemSettings;
struct ParticleSystemState;
struct QueuedEmission;
class ParticleStore;

// The direction of every new particle before the shape module runs, and its first rotation axis.
inline constexpr Vector3 kParticleEmissionDirection = {0.0f, 0.0f, 1.0f};
// The smallest stored start lifetime scalar after the post-read clamp.
inline constexpr float kParticleMinStartLifetime = 1.0e-4f;
// A gravity change per step shorter than this is not applied.
inline constexpr float kParticleGravityEpsilon = 1.0e-9f;
// The default upper bound of live particles.
inline constexpr int32_t kParticleDefaultMaxParticles = 1000;
// The most live particles one system may hold: stored maxima above it are lowered to it, so that no stored
// number sizes the particle arrays beyond what a system can simulate.
inline constexpr int32_t kParticleMaxParticlesCeiling = 1000000;

class StartValuesModule : public ParticleModule {
public:
    StartValuesModule();

    // Start values of particles first..size-1 (already appended) at normalised playback time
    // time / duration: one random draw feeds colour, size, lifetime and rotation, a second the seed.
    void initializeParticles(const ParticleSystemSettings& settings, ParticleStore& store,
                             const Matrix4x4& matrix, size_t first, float time);
    // Appends and initialises the particles of one queued emission, aged by their offsets; particles that
    // would already be dead are not created (their first draw is still consumed). The state gives the
    // emitter's matrix in world space.
    void emitQueued(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                    ParticleStore& store, const QueuedEmission& batch);
    // The gravity acceleration in the system's simulation space: zero without a physics module, else the
    // module's gravity times gravityScale, brought into local space by the inverse rotation when the
    // system simulates locally. Main thread: the update prepares it into the state.
    Vector3 gravityVector(const ParticleSystemSettings& settings, const ParticleSystemState& state) const;
    // Adds the prepared gravity times dt to the velocities of first..end-1, clears their animated
    // velocities and (when present) angular velocities.
    void stepReset(const ParticleSystemState& state, ParticleStore& store, size_t first, size_t end,
                   float dt);
    // The step's velocity change by gravity into dv; false when it is too small to add.
    static bool stepGravity(const ParticleSystemState& state, float dt, Vector3& dv);
    // Clears the angular velocities of first..end-1 when the store has them (stepReset's last part).
    static void stepResetAngularVelocities(ParticleStore& store, size_t first, size_t end);
    // The step's first walk over first..end-1 (stepReset's and the velocity curves' fused form): the velocity
    // gains dv when addGravity, and the animated velocity becomes animated(i). It goes in runs of 16
    // particles (a line of each float array) and asks, four runs ahead, for the lines of the arrays it writes
    // and of those the next passes read first (ages and positions), so that a system whose arrays are not in
    // the cache fetches them in parallel rather than one array at a time in each pass.
    template <typename Animated>
    static void stepFirstWalk(ParticleStore& store, size_t first, size_t end, const Vector3& dv,
                              bool addGravity, Animated animated);
    // Seeds the generator from the settings' seed, or from the automatic seed when that is 0.
    void seedRandom(const ParticleSystemSettings& settings);
    // The post-read clamps: startLifetime's scalar into [kParticleMinStartLifetime, the longest duration],
    // startSize's scalar 0 unless above 0, maxParticles below 1 becomes 0 and above the ceiling the ceiling;
    // both fast forms rebuilt.
    void validate();
    // The maximum particle count from any source: below 1 it is 0, above the ceiling the ceiling.
    void setMaxParticles(int32_t value);
    // The limit that emission applies: maxParticles within [0, the ceiling], whoever wrote it.
    uint32_t particleLimit() const {
        return maxParticles > 0 ? static_cast<uint32_t>(std::min(maxParticles, kParticleMaxParticlesCeiling))
                                : 0u;
    }

    template <typename Kind> void transfer(Kind& kind);

    RangeCurve startLifetime;
    RangeCurve startSpeed;
    RangeGradient startColor;
    RangeCurve startSize;
    RangeCurve startRotation;
    float gravityScale = 0.0f;
    float inheritVelocityScale = 0.0f;
    int32_t maxParticles = kParticleDefaultMaxParticles;
    RandomGenerator random;

private:
    // The four start values of one draw, evaluated in the fixed order colour, size, lifetime, rotation.
    struct StartDraw {
        uint32_t color;
        float size;
        float lifetime;
        float rotation;
    };
    StartDraw drawStartValues(float q);
};

// True when |b - a|^2 < d^2.
bool isWithinDistance(const Vector3& a, const Vector3& b, float d);

template <typename Animated>
void StartValuesModule::stepFirstWalk(ParticleStore& store, size_t first, size_t end, const Vector3& dv,
                                      bool addGravity, Animated animated) {
    // The arrays through local pointers: the stores then cannot change where the arrays lie, and the
    // compiler keeps one pointer in a register per loop.
    const Vector3 step = dv;
    Vector3* velocities = store.velocities.data();
    Vector3* animatedVelocities = store.animatedVelocities.data();
    const float* lifetimes = store.lifetimes.data();
    const float* startLifetimes = store.startLifetimes.data();
    const Vector3* positions = store.positions.data();
    constexpr size_t kRun = 16;
    constexpr size_t kAhead = 4 * kRun;
    for (size_t run = first; run < end; run += kRun) {
        const size_t ahead = run + kAhead;
        if (ahead < end) {
            __builtin_prefetch(lifetimes + ahead);
            __builtin_prefetch(startLifetimes + ahead);
            for (int k = 0; k < 3; ++k) {
                __builtin_prefetch(reinterpret_cast<const char*>(positions + ahead) + 64 * k);
                __builtin_prefetch(reinterpret_cast<const char*>(velocities + ahead) + 64 * k, 1);
                __builtin_prefetch(reinterpret_cast<const char*>(animatedVelocities + ahead) + 64 * k, 1);
            }
        }
        const size_t runEnd = run + kRun < end ? run + kRun : end;
        if (addGravity) {
            for (size_t i = run; i < runEnd; ++i) {
                velocities[i] = velocities[i] + step;
            }
        }
        for (size_t i = run; i < runEnd; ++i) {
            animatedVelocities[i] = animated(lifetimes, startLifetimes, i);
        }
    }
}

} // namespace vireo
