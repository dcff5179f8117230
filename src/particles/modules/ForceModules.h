#pragma once
// The step modules that push particles: ForceByAgeModule adds an acceleration that may vary over a
// particle's normalised age (in the system's space or in world space) to the velocities every step, places
// particles born at an age with the force's whole effect since birth and tells how far it can move one;
// ForceZoneModule adds the pushes of the scene's force zones (a per-frame snapshot of the enabled
// TunableComponent objects, taken on the main thread before the jobs run); SpeedLimitModule damps the part
// of a particle's speed above a limit over age, as one speed or per axis. The system runs them in that
// order after the velocity over age, each only when enabled.
//
// Stored layouts (no version): the force module's forceX, forceY, forceZ (range curves), inWorldSpace and
// randomizePerStep (one byte each), aligned to 4; the force zone module's multiplier (f32); the speed
// limit module's limitX, limitY, limitZ, limitMagnitude (range curves), separateAxes and inWorldSpace (one
// byte each, stored in the reverse of their member order), aligned to 4, then dampen (f32).

#include "math/Bounds.h"
#include "math/Matrix4x4.h"
#include "math/Vector.h"
#include "particles/modules/ParticleModule.h"
#include "particles/modules/RandomGenerator.h"
#include "particles/modules/RangeValues.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

class ParticleStore;
struct ParticleSystemSettings;
struct ParticleSystemState;

// Added to a particle's seed for the force module's and the speed limit module's random numbers.
inline constexpr uint32_t kForceByAgeRandomOffset = 0x12460F3Bu;
inline constexpr uint32_t kSpeedLimitRandomOffset = 0x13371337u;
// The force zones' strength pulse: the time manager's time times kForceZonePulseTimeScale and the zone's
// pulse frequency is the phase m; the pulse is 1 + magnitude x kForceZonePulseScale x (cos(m) +
// cos(kForceZonePulseFrequencyA m) + cos(kForceZonePulseFrequencyB m)), as the wind of the same zones.
inline constexpr float kForceZonePulseTimeScale = 2.0f;
inline constexpr float kForceZonePulseScale = 1.0f / 3.0f;
inline constexpr float kForceZonePulseFrequencyA = 0.5f;
inline constexpr float kForceZonePulseFrequencyB = 2.0f;

class ForceByAgeModule : public ParticleModule {
public:
    ForceByAgeModule() : ParticleModule(false) {}
    // velocity += force x dt for particles [first, end).
    void update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                ParticleStore& store, size_t first, size_t end, float dt);
    // Every particle of the store gains the displacement and velocity the force gave it since birth.
    void applyClosedForm(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                         ParticleStore& store);
    // The box of displacements the force can cause over a lifetime, in the system's space
    // (positionRotation: the emitter's local-to-world matrix without scale).
    void displacementBounds(MinMaxBox& box, const Matrix4x4& positionRotation, float lifetime) const;
    // Every curve's forms can be integrated and the random numbers come from the particles' seeds.
    bool canPlaceClosedForm() const;
    template <typename Kind> void transfer(Kind& kind);

    RangeCurve forceX;
    RangeCurve forceY;
    RangeCurve forceZ;
    uint8_t inWorldSpace = 0;
    uint8_t randomizePerStep = 0;
    // Not stored: advances for the life of the module while randomizePerStep is set.
    RandomGenerator random;
};

class ForceZoneModule : public ParticleModule {
public:
    ForceZoneModule() : ParticleModule(false) {}
    // Rebuilds the state's zone snapshot from the enabled force zones (main thread).
    static void snapshotForceZones(ParticleSystemState& state);
    static void freeForceZones(ParticleSystemState& state);
    // Adds every snapshot zone's push to the velocities of particles [first, end).
    void apply(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleStore& store,
               size_t first, size_t end, float dt) const;
    template <typename Kind> void transfer(Kind& kind);

    float multiplier = 1.0f;
};

class SpeedLimitModule : public ParticleModule {
public:
    SpeedLimitModule() : ParticleModule(false) {}
    // Damps the velocities of particles [first, end) above the limits.
    void update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                ParticleStore& store, size_t first, size_t end);
    // dampen into [0, 1], every limit's scalar at least 0 (its fast forms rebuilt).
    void validate();
    template <typename Kind> void transfer(Kind& kind);

    RangeCurve limitX;
    RangeCurve limitY;
    RangeCurve limitZ;
    RangeCurve limitMagnitude;
    uint8_t inWorldSpace = 0;
    uint8_t separateAxes = 0;
    float dampen = 1.0f;
};

} // namespace vireo
