/*
 * Adds curve-driven spin and velocity to the particles in a store, either step by step or as a
 * whole for particles that already have an age. The step methods add a curve's value to
 * angularVelocities or animatedVelocities over a range [first, end), so contributions accumulate
 * on what the arrays already hold. The closed-form methods walk the whole store and add the
 * curve's integral since birth to rotations or positions. Both ways derive a particle's random
 * numbers from its stored seed with the same salt, which keeps them on the same curve. Velocities
 * authored in one space and simulated in the other pass through one matrix made per call.
 */
#include "particles/modules/MotionModules.h"

#include "particles/ParticleStore.h"
#include "particles/ParticleSystemSettings.h"
#include "particles/ParticleSystemState.h"
#include "particles/modules/AppearanceModules.h"
#include "particles/modules/StartValuesModule.h"
#include "serialize/ValueTypeTransfers.h"

#include <cmath>
#include <cstring>

namespace vireo {

// Keeps the end of a speed range at least kMinSpeedSpan above its start by moving only the end; a
// range that is already wide enough stays as it is.
void raiseSpeedRangeEnd(Vector2& range) {
    const float lowest = range.x + kMinSpeedSpan;
    // The negated comparison is also true when range.y is NaN, so a NaN end is replaced too;
    // writing it as range.y <= lowest would let NaN through.
    if (!(range.y > lowest)) {
        range.y = lowest;
    }
}

// Gives the matrix that takes a module's vectors into the simulation's space and returns whether
// it has to be applied. The matrix is written in every case, as identity when the spaces agree, so
// callers may copy it without looking at the result.
bool spaceConversionMatrix(Matrix4x4& out, bool simulationInWorld, bool moduleInWorld,
                           const Matrix4x4& localToWorld) {
    if (simulationInWorld == moduleInWorld) {
        out.setIdentity();
        return false;
    }
    // Here the spaces differ, so a world simulation means the module's values are local and need
    // localToWorld; otherwise the values are in world space and need the inverse.
    if (simulationInWorld) {
        out = localToWorld;
    } else {
        invertAffineMatrix4x4(localToWorld, out);
    }
    return true;
}

// ---- rotation ----

void RotationByAgeModule::update(ParticleStore& store, size_t first, size_t end) {
    // Without angular velocities in use there is nothing to add to, so the store is left
    // untouched.
    if (store.hasAngularVelocities == 0) {
        return;
    }
    for (size_t i = first; i < end; ++i) {
        // This module adds its offset to the seed: a salt of minus the offset.
        const float r = particleRandom(store.randomSeeds[i], 0u - kRotationByAgeRandomOffset);
        store.angularVelocities[i] += particleCurveValue(angularVelocity, particleNormalizedAge(store, i), r);
    }
}

// Adds the turn a particle has made since birth. The integral runs over normalised age, so
// multiplying by the start lifetime turns it into a turn over real time: a constant rate of 2 at
// half of a lifetime of 4 gives 2 x 0.5 x 4 = 4, the same as rate 2 over 2 units of time. It
// writes rotations, not angular velocities, and so does not depend on hasAngularVelocities.
void RotationByAgeModule::placeClosedForm(ParticleStore& store) const {
    IntegratedRangeCurve integral;
    integral.build(angularVelocity, angularVelocity.fastFormsValid != 0, false);
    for (size_t i = 0; i < store.size(); ++i) {
        // The salt must stay equal to the one in update; otherwise a particle would be placed by
        // one random curve and then go on turning by another.
        const float r = particleRandom(store.randomSeeds[i], 0u - kRotationByAgeRandomOffset);
        store.rotations[i] += integral.at(particleNormalizedAge(store, i), r) * store.startLifetimes[i];
    }
}

// Works like the rotation over age, but looks the curve up by the particle's normalised speed, so
// the result follows the speed the particle has at this step.
void RotationFromSpeedModule::update(ParticleStore& store, size_t first, size_t end) {
    if (store.hasAngularVelocities == 0) {
        return;
    }
    float scale = 0.0f;
    float offset = 0.0f;
    // The scale and offset depend only on speedRange, so they are worked out once before the loop.
    speedRangeToScaleOffset(scale, offset, speedRange);
    for (size_t i = first; i < end; ++i) {
        const float r = particleRandom(store.randomSeeds[i], kRotationFromSpeedRandomOffset);
        store.angularVelocities[i] +=
            particleCurveValue(angularVelocity, particleNormalizedSpeed(store, i, scale, offset), r);
    }
}

// ---- velocity ----

namespace {

// True for a curve that fastMax alone describes: a single curve, not a constant or a random range,
// with valid fast forms. The plain loops read fastMax without further checks, so they must run
// only after this test has passed for all three axes.
bool velocityByAgeIsPlainCurve(const RangeCurve& curve) {
    return curve.mode == kRangeCurve && curve.fastFormsValid != 0;
}

// The three plain curves' value at particle i's normalised age (particleNormalizedAge written out, so that
// the loops make no call), turned by the space conversion's rotation when Convert.
template <bool Convert>
inline Vector3 velocityByAgePlainCurvesAt(const TwoPieceCubicCurve& cx, const TwoPieceCubicCurve& cy,
                                          const TwoPieceCubicCurve& cz, const float (&e)[16],
                                          const float* lifetimes, const float* startLifetimes, size_t i) {
    const float start = startLifetimes[i];
    // lifetimes holds the time left, so a start of 4 with 3 left gives (4 - 3) / 4 = 0.25. A start
    // lifetime of zero or less gives 0 instead of a division by zero.
    const float t = start > 0.0f ? (start - lifetimes[i]) / start : 0.0f;
    Vector3 v{cx.evaluate(t), cy.evaluate(t), cz.evaluate(t)};
    if constexpr (Convert) {
        // The matrix is stored by columns, so x takes elements 0, 4 and 8. The translation in
        // elements 12 to 14 is left out because a velocity is a direction and must not shift with
        // the emitter's position.
        v = Vector3{e[0] * v.x + e[4] * v.y + e[8] * v.z, e[1] * v.x + e[5] * v.y + e[9] * v.z,
                    e[2] * v.x + e[6] * v.y + e[10] * v.z};
    }
    return v;
}

// The common case of three plain curves (no random numbers, each one cubic form): the same values as
// particleCurveValue gives, with the space conversion's rotation written out. The curves are copied so
// that the stores into the particles cannot reach them and their coefficients stay in registers.
template <bool Convert>
void velocityByAgeAddPlainCurves(const RangeCurve& x, const RangeCurve& y, const RangeCurve& z,
                                 const Matrix4x4& m, ParticleStore& store, size_t first, size_t end) {
    const TwoPieceCubicCurve cx = x.fastMax;
    const TwoPieceCubicCurve cy = y.fastMax;
    const TwoPieceCubicCurve cz = z.fastMax;
    float e[16];
    std::memcpy(e, m.m, sizeof(e));
    const float* lifetimes = store.lifetimes.data();
    const float* startLifetimes = store.startLifetimes.data();
    Vector3* velocities = store.animatedVelocities.data();
    for (size_t i = first; i < end; ++i) {
        velocities[i] =
            velocities[i] + velocityByAgePlainCurvesAt<Convert>(cx, cy, cz, e, lifetimes, startLifetimes, i);
    }
}

// The start values' reset and the plain curves in one walk: per particle the velocity gains dv and the
// animated velocity becomes zero plus the curves' value (the sum written out, so that a value of -0 turns
// into +0 as the reset and the addition give it). The runs of 16 particles ask for the lines four runs
// ahead as the reset does, and the curves' arithmetic now overlaps the arrays' first fetch from memory
// instead of following a pass that only waits for them.
template <bool Convert>
void velocityByAgeStartPlainCurves(const RangeCurve& x, const RangeCurve& y, const RangeCurve& z,
                                   const Matrix4x4& m, ParticleStore& store, size_t first, size_t end,
                                   const Vector3& dv, bool addGravity) {
    const TwoPieceCubicCurve cx = x.fastMax;
    const TwoPieceCubicCurve cy = y.fastMax;
    const TwoPieceCubicCurve cz = z.fastMax;
    float e[16];
    std::memcpy(e, m.m, sizeof(e));
    const Vector3 zero{0.0f, 0.0f, 0.0f};
    StartValuesModule::stepFirstWalk(store, first, end, dv, addGravity,
                                     [&](const float* lifetimes, const float* startLifetimes, size_t i) {
                                         return zero + velocityByAgePlainCurvesAt<Convert>(
                                                           cx, cy, cz, e, lifetimes, startLifetimes, i);
                                     });
}

} // namespace

// Tries to do the reset and this module's step in one walk. False means that nothing was changed
// and the caller still has to do both; true means that the curves' values are already in the
// animated velocities, so calling update for the same range would add them twice.
bool VelocityByAgeModule::startStep(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                                    ParticleStore& store, size_t first, size_t end, const Vector3& dv,
                                    bool addGravity) {
    if (!velocityByAgeIsPlainCurve(x) || !velocityByAgeIsPlainCurve(y) || !velocityByAgeIsPlainCurve(z)) {
        return false;
    }
    Matrix4x4 m;
    if (spaceConversionMatrix(m, !settings.simulateInLocalSpace, inWorldSpace != 0, state.localToWorld)) {
        velocityByAgeStartPlainCurves<true>(x, y, z, m, store, first, end, dv, addGravity);
    } else {
        velocityByAgeStartPlainCurves<false>(x, y, z, m, store, first, end, dv, addGravity);
    }
    return true;
}

void VelocityByAgeModule::update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                                 ParticleStore& store, size_t first, size_t end) {
    Matrix4x4 m;
    const bool convert =
        spaceConversionMatrix(m, !settings.simulateInLocalSpace, inWorldSpace != 0, state.localToWorld);
    // The short path needs all three axes to be plain; one random or constant axis sends the whole
    // range through the general loop below.
    if (velocityByAgeIsPlainCurve(x) && velocityByAgeIsPlainCurve(y) && velocityByAgeIsPlainCurve(z)) {
        if (convert) {
            velocityByAgeAddPlainCurves<true>(x, y, z, m, store, first, end);
        } else {
            velocityByAgeAddPlainCurves<false>(x, y, z, m, store, first, end);
        }
        return;
    }
    for (size_t i = first; i < end; ++i) {
        float r[3];
        // One draw per axis, so the axes vary independently. The closed form uses the same seed
        // and offset and must change together with this line.
        randomTripleFromSeed(r, store.randomSeeds[i] - kVelocityByAgeRandomOffset);
        const float t = particleNormalizedAge(store, i);
        Vector3 v{particleCurveValue(x, t, r[0]), particleCurveValue(y, t, r[1]),
                  particleCurveValue(z, t, r[2])};
        if (convert) {
            v = m.multiplyVector3(v);
        }
        store.animatedVelocities[i] = store.animatedVelocities[i] + v;
    }
}

// Moves each particle by the integral of its velocity since birth and also adds the current curve
// value to its animated velocity, so that the velocity agrees with the place it was put.
void VelocityByAgeModule::placeClosedForm(const ParticleSystemSettings& settings,
                                          const ParticleSystemState& state, ParticleStore& store) {
    Matrix4x4 m;
    const bool convert =
        spaceConversionMatrix(m, !settings.simulateInLocalSpace, inWorldSpace != 0, state.localToWorld);
    // The integrals use the fast forms only if all three curves have them, so the axes are never
    // mixed.
    const bool fast = x.fastFormsValid != 0 && y.fastFormsValid != 0 && z.fastFormsValid != 0;
    IntegratedRangeCurve integrals[3];
    integrals[0].build(x, fast, false);
    integrals[1].build(y, fast, false);
    integrals[2].build(z, fast, false);
    for (size_t i = 0; i < store.size(); ++i) {
        float r[3];
        randomTripleFromSeed(r, store.randomSeeds[i] - kVelocityByAgeRandomOffset);
        const float t = particleNormalizedAge(store, i);
        Vector3 d{integrals[0].at(t, r[0]), integrals[1].at(t, r[1]), integrals[2].at(t, r[2])};
        // Turns the integral over normalised age into a distance, which the velocity below does
        // not need.
        d = d * store.startLifetimes[i];
        Vector3 v{x.evaluate(t, r[0]), y.evaluate(t, r[1]), z.evaluate(t, r[2])};
        if (convert) {
            d = m.multiplyVector3(d);
            v = m.multiplyVector3(v);
        }
        store.positions[i] = store.positions[i] + d;
        store.animatedVelocities[i] = store.animatedVelocities[i] + v;
    }
}

// Finds the box of displacements from the lowest and highest value of each axis' integral, scaled
// by the lifetime: a range of -0.5 to 1 with a lifetime of 4 gives -2 to 4. The lifetime must not
// be negative, or low and high would change places.
void VelocityByAgeModule::computeBounds(MinMaxBox& box, const Matrix4x4& positionRotation,
                                        float lifetime) const {
    float low[3];
    float high[3];
    const RangeCurve* curves[3] = {&x, &y, &z};
    for (int axis = 0; axis < 3; ++axis) {
        curves[axis]->integralRange(low[axis], high[axis]);
        low[axis] *= lifetime;
        high[axis] *= lifetime;
    }
    box.min = Vector3{low[0], low[1], low[2]};
    box.max = Vector3{high[0], high[1], high[2]};
    // World-space displacements have to be brought back into the emitter's space. The turned box
    // is enclosed by a new axis-aligned one, so it can be larger than the displacements need.
    if (inWorldSpace != 0) {
        CenterExtentBox world;
        world.fromMinMax(box);
        Matrix4x4 toLocal;
        invertAffineMatrix4x4(positionRotation, toLocal);
        CenterExtentBox local;
        transformBoxCorners(world, toLocal, local);
        box.min = local.center - local.extent;
        box.max = local.center + local.extent;
    }
}

// ---- stored layouts ----

template <typename Kind> void RotationByAgeModule::transfer(Kind& kind) {
    transferBase(kind);
    transferRangeCurveField(kind, angularVelocity, "angularVelocity");
}

// The order of the fields is the stored layout, so moving one changes how existing data is read.
template <typename Kind> void RotationFromSpeedModule::transfer(Kind& kind) {
    transferBase(kind);
    transferRangeCurveField(kind, angularVelocity, "angularVelocity");
    transferValueField(kind, speedRange, "speedRange");
    // Only reading can bring in unchecked values, so writing and the other kinds leave the members
    // unchanged.
    if constexpr (Kind::kIsReading) {
        validate();
    }
}

template <typename Kind> void VelocityByAgeModule::transfer(Kind& kind) {
    transferBase(kind);
    transferRangeCurveField(kind, x, "x");
    transferRangeCurveField(kind, y, "y");
    transferRangeCurveField(kind, z, "z");
    kind.transfer(inWorldSpace, "inWorldSpace");
    kind.align();
}

// The transfer bodies are defined in this source file, so each kind used elsewhere needs an
// explicit instantiation here; a kind left out of the list fails at link time.
#define VIREO_MOTION_MODULE_TRANSFERS(Module)                                                                \
    template void Module::transfer<TypeTreeBuilder>(TypeTreeBuilder&);                                       \
    template void Module::transfer<StreamReader>(StreamReader&);                                             \
    template void Module::transfer<SwappedStreamReader>(SwappedStreamReader&);                               \
    template void Module::transfer<StreamWriter>(StreamWriter&);                                             \
    template void Module::transfer<ConvertingReader>(ConvertingReader&);                                     \
    template void Module::transfer<ReferenceRemapper>(ReferenceRemapper&)

VIREO_MOTION_MODULE_TRANSFERS(RotationByAgeModule);
VIREO_MOTION_MODULE_TRANSFERS(RotationFromSpeedModule);
VIREO_MOTION_MODULE_TRANSFERS(VelocityByAgeModule);

#undef VIREO_MOTION_MODULE_TRANSFERS

} // namespace vireo
