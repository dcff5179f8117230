#pragma once
// The step modules that move particles over their age and speed: RotationByAgeModule and
// RotationFromSpeedModule add to the per-step angular velocity, VelocityByAgeModule adds a velocity over
// age (in the system's space or in world space) to the per-step animated velocity. The start values'
// reset clears both each step, so neither accumulates; the integration after the modules moves and turns
// the particles. Particles placed at an age in one go (a deferred simulation) get the modules' integrals
// over their age instead.
//
// Stored layouts (no version): the module base, then angularVelocity (range curve) and for the speed module
// speedRange (Vector2); the velocity module's x, y, z (range curves) and inWorldSpace (one byte), aligned
// to 4.

#include "math/Bounds.h"
#include "math/Matrix4x4.h"
#include "math/Vector.h"
#include "particles/modules/ParticleModule.h"
#include "particles/modules/RangeValues.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

class ParticleStore;
struct ParticleSystemSettings;
struct ParticleSystemState;

// Added to the seed (rotation by age) or subtracted from it (rotation from speed, velocity by age).
inline constexpr uint32_t kRotationByAgeRandomOffset = 0x6AED452Eu;
inline constexpr uint32_t kRotationFromSpeedRandomOffset = 0x213B515Fu;
inline constexpr uint32_t kVelocityByAgeRandomOffset = 0x1F0427CCu;

// Raises range.y to range.x + kMinSpeedSpan when it is not above that (not a number included).
void raiseSpeedRangeEnd(Vector2& range);
// The matrix that takes a module's space to the simulation's: identity and false when they agree; the
// local-to-world matrix when the simulation is in world space and the module local; its inverse when the
// simulation is local and the module in world space.
bool spaceConversionMatrix(Matrix4x4& out, bool simulationInWorld, bool moduleInWorld,
                           const Matrix4x4& localToWorld);

class RotationByAgeModule : public ParticleModule {
public:
    RotationByAgeModule() : ParticleModule(false) {}
    void update(ParticleStore& store, size_t first, size_t end);
    // Every particle of the store gains the rotation the curve gave it since birth (with or without the
    // angular velocity array).
    void placeClosedForm(ParticleStore& store) const;
    bool canPlaceClosedForm() const { return rangeCurveCanIntegrate(angularVelocity); }
    template <typename Kind> void transfer(Kind& kind);
    RangeCurve angularVelocity;
};

class RotationFromSpeedModule : public ParticleModule {
public:
    RotationFromSpeedModule() : ParticleModule(false) {}
    void update(ParticleStore& store, size_t first, size_t end);
    void validate() { raiseSpeedRangeEnd(speedRange); }
    template <typename Kind> void transfer(Kind& kind);
    RangeCurve angularVelocity;
    Vector2 speedRange{0.0f, 1.0f};
};

class VelocityByAgeModule : public ParticleModule {
public:
    VelocityByAgeModule() : ParticleModule(false) {}
    void update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                ParticleStore& store, size_t first, size_t end);
    // The step's first pass and this module's update in one walk, where the curves are three plain ones:
    // the velocities of first..end-1 gain dv (when addGravity) and their animated velocities become the
    // curves' values, the same to the bit as the start values' reset followed by update. False (nothing
    // done) for curves of another kind.
    bool startStep(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                   ParticleStore& store, size_t first, size_t end, const Vector3& dv, bool addGravity);
    // Every particle of the store gains the displacement the curves gave it since birth and their value at
    // its age as animated velocity.
    void placeClosedForm(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                         ParticleStore& store);
    bool canPlaceClosedForm() const {
        return rangeCurveCanIntegrate(x) && rangeCurveCanIntegrate(y) && rangeCurveCanIntegrate(z);
    }
    // The displacement box over a lifetime in the system's space (positionRotation: the emitter's
    // local-to-world matrix without scale).
    void computeBounds(MinMaxBox& box, const Matrix4x4& positionRotation, float lifetime) const;
    template <typename Kind> void transfer(Kind& kind);
    RangeCurve x;
    RangeCurve y;
    RangeCurve z;
    uint8_t inWorldSpace = 0;
};

} // namespace vireo
