/*
 * Changes particle velocities by curves over age, by force zones in the scene and by speed limits.
 * The update and apply methods work on the particles in [first, end) of the store, one step at a
 * time, while applyClosedForm adds a force's integrated effect to the whole store at once. Zones
 * take two stages: snapshotForceZones copies them into state.forceZones, and apply then reads just
 * that list. Module space and simulation space may differ, in which case vectors are converted
 * through state.localToWorld.
 */
#include "particles/modules/ForceModules.h"

#include "particles/ParticleStore.h"
#include "particles/ParticleSystemSettings.h"
#include "particles/ParticleSystemState.h"
#include "particles/modules/AppearanceModules.h"
#include "particles/modules/MotionModules.h"
#include "render/TunableForce.h"
#include "serialize/ValueTypeTransfers.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <cmath>

namespace vireo {

namespace {

// How the three per-axis curves of a module are evaluated for a run of particles: chosen once per call.
enum class ForceCurvePath {
    kScalars,    // every curve in mode 0: the scalars
    kKeyframes,  // some curve without valid fast forms: the keyframe curves
    kRandomFast, // every curve in mode 2 or 3: the fast forms blended by the random numbers
    kMaxFast,    // otherwise: the max fast forms alone
};

// The path is chosen for the three axes together, so a single curve without fast forms sends them
// all to the keyframes. Constants are tested first because their scalars need no fast forms.
ForceCurvePath forceChoosePath(const RangeCurve* const curves[3]) {
    bool allConstant = true;
    bool allFast = true;
    bool allRandom = true;
    for (int axis = 0; axis < 3; ++axis) {
        const int16_t mode = curves[axis]->mode;
        allConstant = allConstant && mode == kRangeConstant;
        allFast = allFast && curves[axis]->fastFormsValid != 0;
        allRandom = allRandom && (mode == kRangeRandomBetweenCurves || mode == kRangeRandomBetweenConstants);
    }
    if (allConstant) {
        return ForceCurvePath::kScalars;
    }
    if (!allFast) {
        return ForceCurvePath::kKeyframes;
    }
    return allRandom ? ForceCurvePath::kRandomFast : ForceCurvePath::kMaxFast;
}

float forceAxisValue(ForceCurvePath path, RangeCurve& curve, float t, float r) {
    switch (path) {
    case ForceCurvePath::kScalars:
        return curve.scalar;
    case ForceCurvePath::kKeyframes:
        return curve.evaluateCurves(t, r);
    case ForceCurvePath::kRandomFast:
        // r = 0 gives the min curve and r = 1 the max curve: with min 2, max 6 and r = 0.25 the
        // value is 2 * 0.75 + 6 * 0.25 = 3.
        return curve.fastMin.evaluate(t) * (1.0f - r) + curve.fastMax.evaluate(t) * r;
    case ForceCurvePath::kMaxFast:
        break;
    }
    return curve.fastMax.evaluate(t);
}

void forceBoxToLocal(MinMaxBox& box, const Matrix4x4& positionRotation) {
    CenterExtentBox world;
    world.fromMinMax(box);
    Matrix4x4 toLocal;
    invertAffineMatrix4x4(positionRotation, toLocal);
    CenterExtentBox local;
    transformBoxCorners(world, toLocal, local);
    box.min = local.center - local.extent;
    box.max = local.center + local.extent;
}

} // namespace

// ---- force by age ----

void ForceByAgeModule::update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                              ParticleStore& store, size_t first, size_t end, float dt) {
    Matrix4x4 m;
    // m is used only when this returns true.
    const bool convert =
        spaceConversionMatrix(m, !settings.simulateInLocalSpace, inWorldSpace != 0, state.localToWorld);
    RangeCurve* curves[3] = {&forceX, &forceY, &forceZ};
    const ForceCurvePath path = forceChoosePath(curves);
    for (size_t i = first; i < end; ++i) {
        float r[3];
        // Three new numbers per particle and step make the force jitter. Otherwise they come from
        // the particle's seed, so a particle keeps the same ones for its whole life, and
        // applyClosedForm, using the same seed and offset, draws the same three.
        if (randomizePerStep != 0) {
            for (float& value : r) {
                value = random.nextFloat();
            }
        } else {
            randomTripleFromSeed(r, store.randomSeeds[i] + kForceByAgeRandomOffset);
        }
        const float t = particleNormalizedAge(store, i);
        Vector3 f;
        // The per-step case goes through the general evaluate and leaves the chosen path unused.
        if (randomizePerStep != 0) {
            f = Vector3{forceX.evaluate(t, r[0]), forceY.evaluate(t, r[1]), forceZ.evaluate(t, r[2])};
        } else {
            f = Vector3{forceAxisValue(path, forceX, t, r[0]), forceAxisValue(path, forceY, t, r[1]),
                        forceAxisValue(path, forceZ, t, r[2])};
        }
        if (convert) {
            f = m.multiplyVector3(f);
        }
        // No mass enters here: the curve value acts as an acceleration.
        store.velocities[i] = store.velocities[i] + f * dt;
    }
}

bool ForceByAgeModule::canPlaceClosedForm() const {
    // A force drawn anew at each step depends on the steps taken, so it has no integral over age
    // to evaluate.
    if (randomizePerStep != 0) {
        return false;
    }
    return rangeCurveCanIntegrate(forceX) && rangeCurveCanIntegrate(forceY) && rangeCurveCanIntegrate(forceZ);
}

void ForceByAgeModule::applyClosedForm(const ParticleSystemSettings& settings,
                                       const ParticleSystemState& state, ParticleStore& store) {
    Matrix4x4 m;
    const bool convert =
        spaceConversionMatrix(m, !settings.simulateInLocalSpace, inWorldSpace != 0, state.localToWorld);
    const RangeCurve* curves[3] = {&forceX, &forceY, &forceZ};
    // The fast forms are used for the integrals when the three axes have them, otherwise for none.
    const bool fast = forceX.fastFormsValid != 0 && forceY.fastFormsValid != 0 && forceZ.fastFormsValid != 0;
    IntegratedRangeCurve positions[3];
    IntegratedRangeCurve velocities[3];
    for (int axis = 0; axis < 3; ++axis) {
        // The flag picks the integral: true for the one that yields displacement, false for the
        // one that yields velocity.
        positions[axis].build(*curves[axis], fast, true);
        velocities[axis].build(*curves[axis], fast, false);
    }
    // Covers the whole store and adds to what is there, so a second call would apply the force
    // twice.
    for (size_t i = 0; i < store.size(); ++i) {
        const float t = particleNormalizedAge(store, i);
        const float lifetime = store.startLifetimes[i];
        float r[3];
        randomTripleFromSeed(r, store.randomSeeds[i] + kForceByAgeRandomOffset);
        Vector3 dp{positions[0].at(t, r[0]), positions[1].at(t, r[1]), positions[2].at(t, r[2])};
        Vector3 dv{velocities[0].at(t, r[0]), velocities[1].at(t, r[1]), velocities[2].at(t, r[2])};
        // The integrals run over normalized age, so each integration owes one factor of lifetime.
        // With a constant force of 2, lifetime 3 and t = 0.5, the displacement is 0.25 * 9 = 2.25,
        // which equals half of 2 * 1.5 * 1.5, and the velocity gain is 1 * 3 = 3.
        dp = dp * (lifetime * lifetime);
        dv = dv * lifetime;
        if (convert) {
            dp = m.multiplyVector3(dp);
            dv = m.multiplyVector3(dv);
        }
        store.positions[i] = store.positions[i] + dp;
        store.velocities[i] = store.velocities[i] + dv;
    }
}

void ForceByAgeModule::displacementBounds(MinMaxBox& box, const Matrix4x4& positionRotation,
                                          float lifetime) const {
    float low[3];
    float high[3];
    const RangeCurve* curves[3] = {&forceX, &forceY, &forceZ};
    const float squared = lifetime * lifetime;
    for (int axis = 0; axis < 3; ++axis) {
        // The range comes for a lifetime of 1 and is scaled by the square, as in applyClosedForm.
        // A square is not negative, so low stays below high.
        curves[axis]->doubleIntegralRange(low[axis], high[axis]);
        low[axis] *= squared;
        high[axis] *= squared;
    }
    box.min = Vector3{low[0], low[1], low[2]};
    box.max = Vector3{high[0], high[1], high[2]};
    if (inWorldSpace != 0) {
        forceBoxToLocal(box, positionRotation);
    }
}

// ---- force zones ----

namespace {

float forceZoneStrength(const TunableComponent& zone, float time) {
    // The three cosines sum to between -3 and 3, and to exactly 3 at time 0. A waveAmplitude of 0
    // leaves directionalStrength unchanged over time.
    const float m = zone.waveRate * time;
    const float waves =
        std::cos(kForceZonePulseFrequencyA * m) + std::cos(m) + std::cos(kForceZonePulseFrequencyB * m);
    return zone.directionalStrength * (1.0f + zone.waveAmplitude * kForceZonePulseScale * waves);
}

} // namespace

void ForceZoneModule::snapshotForceZones(ParticleSystemState& state) {
    // Time is read once, so the zones of a snapshot pulse from the same instant; without a time
    // manager it counts as 0.
    const TimeManager* timeManager = getTimeManager();
    const float time =
        static_cast<float>(timeManager != nullptr ? timeManager->getTime() : 0.0) * kForceZonePulseTimeScale;
    ListNode& list = getTunableComponentList();
    state.forceZones.clear();
    // The list is circular and its head belongs to no zone: the walk starts behind the head and
    // ends on reaching it again.
    for (ListNode* node = list.next; node != &list; node = node->next) {
        const TunableComponent& zone = *static_cast<TunableListNode*>(node)->owner;
        Entity* entity = zone.getEntity();
        auto* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
        if (transform == nullptr) {
            continue;
        }
        const Matrix4x4 toWorld = transform->getLocalToWorldMatrix();
        ForceZoneSnapshot snapshot;
        // Elements 12 to 14 are the matrix's translation and 8 to 10 its z axis. The axis is not
        // normalized, so a scale in the transform also scales a directional push.
        snapshot.position = Vector3{toWorld.m[12], toWorld.m[13], toWorld.m[14]};
        snapshot.direction = Vector3{toWorld.m[8], toWorld.m[9], toWorld.m[10]};
        snapshot.mode = zone.mode;
        snapshot.radius = zone.radius;
        snapshot.strength = forceZoneStrength(zone, time);
        state.forceZones.pushBack(snapshot);
    }
}

void ForceZoneModule::freeForceZones(ParticleSystemState& state) {
    // clear empties the list and shrinkToFit then releases its storage.
    state.forceZones.clear();
    state.forceZones.shrinkToFit();
}

void ForceZoneModule::apply(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                            ParticleStore& store, size_t first, size_t end, float dt) const {
    Matrix4x4 toSystem;
    // Stays the identity when the simulation runs in world space, where the snapshots already are.
    toSystem.setIdentity();
    if (settings.simulateInLocalSpace) {
        invertAffineMatrix4x4(state.localToWorld, toSystem);
    }
    CenterExtentBox bounds;
    bounds.fromMinMax(state.bounds);
    for (const ForceZoneSnapshot& zone : state.forceZones) {
        const Vector3 centre = toSystem.multiplyPoint3(zone.position);
        const Vector3 direction = toSystem.multiplyVector3(zone.direction);
        const float s = zone.strength * multiplier;
        if (zone.mode == kForceZoneSpherical) {
            // The bounds lag one step; a zone that cannot reach them touches no particle.
            if (!(sqrDistancePointToBox(centre, bounds) < zone.radius * zone.radius)) {
                continue;
            }
            for (size_t i = first; i < end; ++i) {
                // Points from the particle to the centre, so a positive strength pulls and a
                // negative one pushes away.
                const Vector3 d = centre - store.positions[i];
                const float distance = lengthVector3(d);
                // A particle exactly at the centre has no direction and gets no push, which also
                // avoids dividing by 0.
                const Vector3 n = distance > 0.0f ? d / distance : Vector3{0.0f, 0.0f, 0.0f};
                // radius cannot be 0 here, because the strict bounds test above skips such a zone.
                // The falloff is 1 at the centre, 0.75 at half the radius and 0 from the radius
                // outwards.
                const float g = std::fmin(std::fmax(distance / zone.radius, 0.0f), 1.0f);
                const float falloff = 1.0f - g * g;
                store.velocities[i] = store.velocities[i] + ((n * s) * falloff) * dt;
            }
        } else if (zone.mode == kForceZoneDirectional) {
            // The same for each particle, so it is worked out once. A zone in neither of the two
            // modes does nothing.
            const Vector3 push = (direction * s) * dt;
            for (size_t i = first; i < end; ++i) {
                store.velocities[i] = store.velocities[i] + push;
            }
        }
    }
}

// ---- speed limit ----

namespace {

float speedLimitSign(float v) {
    return v < 0.0f ? -1.0f : 1.0f;
}

// The axis value after damping towards its limit; unchanged when within the limit.
float speedLimitAxis(float v, float limit, float dampen) {
    const float size = std::fabs(v);
    if (!(limit < size)) {
        return v;
    }
    // Closes the share dampen of the excess at each call: with speed 10, limit 4 and dampen 0.25
    // the result is 7.5 + 1 = 8.5, and the next call gives 7.375. No step length enters, so the
    // braking depends on how many steps are run.
    return speedLimitSign(v) * (size * (1.0f - dampen) + limit * dampen);
}

void speedLimitValidateCurve(RangeCurve& curve) {
    // The comparison is false for NaN, so NaN becomes 0 along with negative limits. The fast forms
    // are rebuilt after the scalar has changed.
    curve.scalar = curve.scalar > 0.0f ? curve.scalar : 0.0f;
    curve.buildFastForms();
}

} // namespace

void SpeedLimitModule::update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                              ParticleStore& store, size_t first, size_t end) {
    const float d = dampen;
    if (separateAxes != 0) {
        // The limits apply to the velocity as seen in the limits' own space: a world-space velocity goes
        // through the world-to-local matrix to meet local limits, and back through the local-to-world one.
        Matrix4x4 toModule;
        Matrix4x4 back;
        const bool simulationInWorld = !settings.simulateInLocalSpace;
        const bool convert = simulationInWorld != (inWorldSpace != 0);
        // The two matrices are set only when a conversion is needed, and the loop below uses them
        // under the same condition.
        if (convert && simulationInWorld) {
            invertAffineMatrix4x4(state.localToWorld, toModule);
            back = state.localToWorld;
        } else if (convert) {
            toModule = state.localToWorld;
            invertAffineMatrix4x4(state.localToWorld, back);
        }
        for (size_t i = first; i < end; ++i) {
            float r[3];
            // Drawn from the seed, so a particle keeps the same random limits from step to step.
            randomTripleFromSeed(r, store.randomSeeds[i] + kSpeedLimitRandomOffset);
            const float t = particleNormalizedAge(store, i);
            const Vector3 animated = store.animatedVelocities[i];
            Vector3 v = store.velocities[i] + animated;
            if (convert) {
                v = toModule.multiplyVector3(v);
            }
            v.x = speedLimitAxis(v.x, limitX.evaluate(t, r[0]), d);
            v.y = speedLimitAxis(v.y, limitY.evaluate(t, r[1]), d);
            v.z = speedLimitAxis(v.z, limitZ.evaluate(t, r[2]), d);
            Vector3 u = v - animated;
            if (convert) {
                u = back.multiplyVector3(u);
            }
            store.velocities[i] = u;
        }
        return;
    }
    for (size_t i = first; i < end; ++i) {
        // The subtraction is unsigned and wraps, which hands over the offset negated modulo 2^32.
        const float r = particleRandom(store.randomSeeds[i], 0u - kSpeedLimitRandomOffset);
        const float limit = particleCurveValue(limitMagnitude, particleNormalizedAge(store, i), r);
        // The limit is held against the total velocity, animated part included.
        const Vector3 v = store.velocities[i] + store.animatedVelocities[i];
        const float s = lengthVector3(v);
        if (!(limit < s)) {
            continue;
        }
        // A negative limit on a particle at rest has no direction to slow along: it stays at rest.
        const Vector3 direction = s > 0.0f ? v / s : Vector3{0.0f, 0.0f, 0.0f};
        // Damps the length and keeps the direction: speed 10, limit 4 and dampen 0.5 give 7. When
        // the limit is at or above the speed, the test above has already skipped the particle.
        const float slower = s * (1.0f - d) + limit * d;
        // Only the stored share can be changed, so the animated part is taken off again to make
        // the sum come out at the slower speed.
        store.velocities[i] = direction * slower - store.animatedVelocities[i];
    }
}

void SpeedLimitModule::validate() {
    // Within 0 to 1 the damped speed lies between the limit and the old speed; a larger value
    // would overshoot the limit. NaN becomes 0.
    dampen = dampen > 0.0f ? std::fmin(dampen, 1.0f) : 0.0f;
    speedLimitValidateCurve(limitX);
    speedLimitValidateCurve(limitY);
    speedLimitValidateCurve(limitZ);
    speedLimitValidateCurve(limitMagnitude);
}

// ---- stored layouts ----

template <typename Kind> void ForceByAgeModule::transfer(Kind& kind) {
    transferBase(kind);
    transferRangeCurveField(kind, forceX, "x");
    transferRangeCurveField(kind, forceY, "y");
    transferRangeCurveField(kind, forceZ, "z");
    // The two flags follow the curves directly, and the align after them pads the data for
    // whatever comes next.
    kind.transfer(inWorldSpace, "inWorldSpace");
    kind.transfer(randomizePerStep, "randomizePerStep");
    kind.align();
}

template <typename Kind> void ForceZoneModule::transfer(Kind& kind) {
    transferBase(kind);
    kind.transfer(multiplier, "multiplier");
}

template <typename Kind> void SpeedLimitModule::transfer(Kind& kind) {
    transferBase(kind);
    transferRangeCurveField(kind, limitX, "x");
    transferRangeCurveField(kind, limitY, "y");
    transferRangeCurveField(kind, limitZ, "z");
    transferRangeCurveField(kind, limitMagnitude, "magnitude");
    kind.transfer(separateAxes, "separateAxes");
    kind.transfer(inWorldSpace, "inWorldSpace");
    // The flags must be padded before dampen is read or written, so this align cannot move to the
    // end.
    kind.align();
    kind.transfer(dampen, "dampen");
    // Clamps what was read and rebuilds the fast forms; writing leaves the fields as they are.
    if constexpr (Kind::kIsReading) {
        validate();
    }
}

// The transfer templates are defined in this source file, so each module needs an instantiation
// per kind for other files to link. The last line has no semicolon because the uses below supply
// it.
#define VIREO_FORCE_MODULE_TRANSFERS(Module)                                                                 \
    template void Module::transfer<TypeTreeBuilder>(TypeTreeBuilder&);                                       \
    template void Module::transfer<StreamReader>(StreamReader&);                                             \
    template void Module::transfer<SwappedStreamReader>(SwappedStreamReader&);                               \
    template void Module::transfer<StreamWriter>(StreamWriter&);                                             \
    template void Module::transfer<ConvertingReader>(ConvertingReader&);                                     \
    template void Module::transfer<ReferenceRemapper>(ReferenceRemapper&)

VIREO_FORCE_MODULE_TRANSFERS(ForceByAgeModule);
VIREO_FORCE_MODULE_TRANSFERS(ForceZoneModule);
VIREO_FORCE_MODULE_TRANSFERS(SpeedLimitModule);

#undef VIREO_FORCE_MODULE_TRANSFERS

} // namespace vireo
