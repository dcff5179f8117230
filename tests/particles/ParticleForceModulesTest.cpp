// The force, force-zone and speed-limit step modules and the tile animation: force by age adding its
// acceleration over age (constant, over a curve, from world space into a rotated local system) checked
// after N frames against the test's own integration, its closed-form placement and displacement box; the
// scene's force zones (directional with their pulse, spherical with the falloff, in a translated local
// system, skipped outside the bounds) pushing particles; the speed limit's damping per speed and per
// axis with animated velocity and its read clamps; a deferred simulation placing particles with the
// rotation, velocity and force over age integrated over their ages; the bounds of stretched billboards
// reaching each fast particle's tail; the tile animation's frame positions, row
// bands and read clamps, and the frames reset once the module is off.
#include "particles/ParticleStore.h"
#include "particles/ParticleTestWorld.h"
#include "particles/ParticleVertices.h"
#include "particles/modules/AppearanceModules.h"
#include "particles/modules/ForceModules.h"
#include "particles/modules/TileAnimationModule.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vireo {

namespace {

// Absolute, not relative. It covers the rounding of ten summed steps; the closed-form tests use
// 1e-3 instead, where values reach 14.5.
constexpr float kForceTolerance = 1e-4f;
// Ten steps of kStep. With kStep at 0.02 that is 0.2 seconds, so a particle with a lifetime of 1
// is still alive when the results are read.
constexpr int kForceFrames = 10;

// The seed follows from the store's size, so particles added in a row get different seeds (1234,
// then 1311) and each run gets the same ones. The age must not exceed the lifetime.
void forceAdd(ParticleStore& store, const Vector3& position, const Vector3& velocity, float lifetime = 1.0f,
              float age = 0.0f) {
    ParticleRecord r{};
    r.position = position;
    r.velocity = velocity;
    r.size = 1.0f;
    r.color = 0xFFFFFFFFu;
    r.randomSeed = 1234u + 77u * static_cast<uint32_t>(store.size());
    r.startLifetime = lifetime;
    // The store keeps the time left, not the age: a lifetime of 2 at age 0.5 is stored as 1.5. The
    // normalized age is then 0.5 / 2 = 0.25.
    r.lifetime = lifetime - age;
    store.appendParticle(r);
}

// value(u) = atStart + (atEnd - atStart) u, with valid fast forms.
void forceLinearCurve(RangeCurve& curve, float atStart, float atEnd, float scalar = 1.0f) {
    curve.mode = kRangeCurve;
    curve.scalar = scalar;
    // Drops whatever keys the curve already held, so the two keys below are the whole curve.
    curve.maxCurve.keys.clear();
    Keyframe a(0.0f, atStart);
    Keyframe b(1.0f, atEnd);
    // The keys are one unit apart, so the rise between them is also the slope. With both tangents
    // equal to it the cubic segment becomes a straight line: from 0 to 6 it gives 3 at the middle.
    a.inSlope = a.outSlope = b.inSlope = b.outSlope = atEnd - atStart;
    curve.maxCurve.keys.pushBack(a);
    curve.maxCurve.keys.pushBack(b);
    // The keys were pushed straight into the array, so cached segments are dropped before the fast
    // forms are built from the new keys.
    curve.maxCurve.invalidateCache();
    // Comes last, when mode, scalar and keys are all set. A test that switches the curve to the
    // random mode afterwards has to rebuild once more.
    curve.rebuildFastForms();
}

// Uses EXPECT, so a wrong x does not hide a wrong y or z. A tolerance of 0 demands equal values,
// and a NaN fails at any tolerance.
void expectNear3(const Vector3& got, const Vector3& want, float tolerance, const char* what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

} // namespace

// Adds quiet systems and force zones to the test world. Particles are put into the stores by hand
// with forceAdd, so each test knows their exact start state and can integrate the same motion
// beside the engine.
class ParticleForceModulesTest : public ParticleTestWorld {
protected:
    // A playing system that emits nothing and has no gravity, in local or world space.
    ParticleSystemComponent* quietSystem(bool worldSpace, const Vector3& position = {0.0f, 0.0f, 0.0f},
                                         const Quaternion& rotation = {0.0f, 0.0f, 0.0f, 1.0f}) {
        Entity* entity = makeEntity(position);
        // The rotation is set before the system is made, so the system starts with its final
        // transform.
        static_cast<Transform*>(entity->getTransform())->setLocalRotation(rotation);
        ParticleSystemComponent* system = makeSystem(entity, [&](ParticleSystemComponent& s) {
            s.emissionModule.enabled = false;
            s.shapeModule.enabled = false;
            s.settings->simulateInLocalSpace = !worldSpace;
            s.startValuesModule.startLifetime.scalar = 100.0f;
        });
        // The tests rely on frame() moving the particles, so a system that did not start is
        // reported here and not first as a wrong position.
        EXPECT_TRUE(system->state->playing);
        made.pushBack(system);
        return system;
    }
    // Mode and amplitude are set before the entity is activated, which is when the zone has to
    // become listed. Callers set the strength on the returned zone afterwards, and it still counts
    // because they do so before the first frame.
    TunableComponent* makeZone(const Vector3& position, const Quaternion& rotation, int32_t mode) {
        Entity* entity = makeEntity(position, false);
        static_cast<Transform*>(entity->getTransform())->setLocalRotation(rotation);
        auto* zone = static_cast<TunableComponent*>(
            produceObject(TunableComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        zone->mode = mode;
        // An amplitude of 0 makes the pulse factor exactly 1, so a test that does not ask for a
        // pulse can compare with the plain strength.
        zone->waveAmplitude = 0.0f;
        entity->attachComponent(zone);
        entity->activate();
        EXPECT_TRUE(zone->isListed());
        return zone;
    }
    // The particles are cleared before the base class takes the world down, while the pointers in
    // the list can still be used.
    void TearDown() override {
        for (ParticleSystemComponent* system : made) {
            system->clear(false);
        }
        ParticleTestWorld::TearDown();
    }
    // Plain pointers that this fixture never deletes. quietSystem fills the list; a test that
    // calls makeSystem itself has to add its system by hand to have it cleared.
    DynamicArray<ParticleSystemComponent*> made;
};

// ---- force by age ----

struct ForceCase {
    // Shown in failure messages only. The generated test names use the case index, because gtest
    // names allow no spaces or commas.
    const char* name;
    // The force is turned only when this differs from simulationInWorld. When both are equal it is
    // applied as written, even though the system is rotated.
    bool moduleInWorld;
    bool simulationInWorld;
    bool linear;      // the x force grows from 0 to forceScale over the particle's life; else constant
    Vector3 constant; // the constant force (module space)
    Vector3 applied;  // the constant force as the simulation sees it
};

// Joins the world fixture with the parameter interface, so that each case runs in a fresh world.
class ParticleForceByAgeTest : public ParticleForceModulesTest,
                               public testing::WithParamInterface<ForceCase> {};

// Runs the engine and a small reference integrator side by side for ten steps and compares the end
// state. The reference works in simulation space, so the turning of the force is checked through
// the case's applied vector.
TEST_P(ParticleForceByAgeTest, ForceByAgeAcceleratesParticlesByItsForceEveryStep) {
    const ForceCase& c = GetParam();
    // Sine and cosine of 45 degrees, the half angle that a quaternion needs for a quarter turn.
    const float s = std::sqrt(0.5f);
    // A quarter turn about z: local +x is world +y, world +x is local -y.
    ParticleSystemComponent* system =
        quietSystem(c.simulationInWorld, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, s, s});
    ForceByAgeModule& module = *system->forceByAgeModule;
    module.enabled = true;
    module.inWorldSpace = c.moduleInWorld ? 1 : 0;
    constexpr float kForceScale = 4.0f;
    if (c.linear) {
        forceLinearCurve(module.forceX, 0.0f, 1.0f, kForceScale);
        // y and z get flat zero curves rather than constants, so that all three axes share the
        // curve mode.
        forceLinearCurve(module.forceY, 0.0f, 0.0f);
        forceLinearCurve(module.forceZ, 0.0f, 0.0f);
    } else {
        module.forceX.scalar = c.constant.x;
        module.forceY.scalar = c.constant.y;
        module.forceZ.scalar = c.constant.z;
    }
    const float lifetime = 1.0f;
    // The start velocity lies along z, the axis of the quarter turn, while the forces lie in the
    // xy plane. It must come through unchanged and only carry z to 0.5 * 0.2 = 0.1.
    const Vector3 own{0.0f, 0.0f, 0.5f};
    forceAdd(system->particles, {0.0f, 0.0f, 0.0f}, own, lifetime);
    Vector3 v = own;
    Vector3 p{0.0f, 0.0f, 0.0f};
    for (int k = 0; k < kForceFrames; ++k) {
        frame();
        // The age is taken at the start of the step, so the growing force is 0 in the first one
        // and 4 * 0.18 = 0.72 in the tenth. The x velocity ends at 0.072.
        const float age = static_cast<float>(k) * kStep;
        const Vector3 f = c.linear ? Vector3{kForceScale * age / lifetime, 0.0f, 0.0f} : c.applied;
        // Velocity comes first, and the position then moves with the new velocity. For a force of
        // -10 this gives y = -0.22 after ten steps; the other order would give -0.18, far outside
        // the tolerance.
        v = v + f * kStep;
        p = p + v * kStep;
    }
    ASSERT_EQ(system->particles.size(), 1u);
    expectNear3(system->particles.velocities[0], v, kForceTolerance, c.name);
    expectNear3(system->particles.positions[0], p, kForceTolerance, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Forces, ParticleForceByAgeTest,
    testing::Values(
        ForceCase{"constant", false, false, false, {0.0f, -10.0f, 0.0f}, {0.0f, -10.0f, 0.0f}},
        ForceCase{"world force, local system", true, false, false, {1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}},
        ForceCase{"local force, world system", false, true, false, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        ForceCase{"over age", false, false, true, {}, {}}),
    [](const testing::TestParamInfo<ForceCase>& info) { return std::to_string(info.index); });

// Calls update directly on a bare store. The curves are flat, so the particle's age does not
// matter, and the step of 0.5 halves each value: 2, 3 and 5 become 1, 1.5 and 2.5.
TEST(ParticleForceByAgeModuleTest, ARandomAxisUsesItsMaxCurveWhenTheOthersAreCurves) {
    ParticleSystemSettings settings;
    ParticleSystemState state;
    ParticleStore store;
    forceAdd(store, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1.0f, 0.5f);
    ForceByAgeModule module;
    // x blends its flat max curve of 2 with its min curve of 0 by the random number.
    forceLinearCurve(module.forceX, 2.0f, 2.0f);
    // Set after the helper, which always leaves the mode at kRangeCurve. The fast forms are then
    // rebuilt for the new mode.
    module.forceX.mode = kRangeRandomBetweenCurves;
    module.forceX.rebuildFastForms();
    forceLinearCurve(module.forceY, 3.0f, 3.0f);
    forceLinearCurve(module.forceZ, 5.0f, 5.0f);
    // The expected values rest on the fast forms, so the test stops here if the x curve could not
    // get them.
    ASSERT_NE(module.forceX.fastFormsValid, 0);
    module.update(settings, state, store, 0, 1, 0.5f);
    // Mode 2 beside curves of mode 1: every axis takes its max form, the random blend is not applied.
    expectNear3(store.velocities[0], {1.0f, 1.5f, 2.5f}, kForceTolerance, "max forms");
}

TEST(ParticleForceByAgeModuleTest, ClosedFormPlacementAddsTheForcesIntegralsOverTheAge) {
    ParticleSystemSettings settings;
    ParticleSystemState state;
    ParticleStore store;
    // Two lifetimes with different normalized ages, 0.25 and 0.75, so that a wrong power of the
    // lifetime or of the age shows up in at least one particle.
    const float lifetimes[] = {2.0f, 4.0f};
    const float ages[] = {0.5f, 3.0f};
    for (int i = 0; i < 2; ++i) {
        forceAdd(store, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, lifetimes[i], ages[i]);
    }
    ForceByAgeModule module;
    // x: a flat force of 3; y: a force growing from 0 to 6 over the life; z: none.
    forceLinearCurve(module.forceX, 3.0f, 3.0f);
    forceLinearCurve(module.forceY, 0.0f, 6.0f);
    forceLinearCurve(module.forceZ, 0.0f, 0.0f);
    ASSERT_TRUE(module.canPlaceClosedForm());
    // Adds the force's share only. The start velocity of 1 along y does not move the position
    // here: the first particle is expected at y = 0.0625, not at 0.5625.
    module.applyClosedForm(settings, state, store);
    for (int i = 0; i < 2; ++i) {
        const float l = lifetimes[i];
        const float t = ages[i] / l;
        // F L^2 t^2 / 2 and F L t for the flat force; 6 L^2 t^3 / 6 and 6 L t^2 / 2 for the growing one.
        const Vector3 p{1.0f + 3.0f * l * l * t * t / 2.0f, l * l * t * t * t, 0.0f};
        // The start velocity stays in the sum. For the second particle, L = 4 and t = 0.75 give 3
        // * 4 * 0.75 = 9 along x and 1 + 3 * 4 * 0.5625 = 7.75 along y.
        const Vector3 v{3.0f * l * t, 1.0f + 3.0f * l * t * t, 0.0f};
        expectNear3(store.positions[i], p, 1e-3f, "position");
        expectNear3(store.velocities[i], v, 1e-3f, "velocity");
    }
}

// The box holds displacements relative to the particle's start, so it always includes 0. Without a
// force it shrinks to the origin, which is still a valid box.
TEST(ParticleForceByAgeModuleTest, DisplacementBoundsSpanTheDoubleIntegralOverTheLifetime) {
    ForceByAgeModule module;
    Matrix4x4 identity;
    identity.setIdentity();
    MinMaxBox box;
    module.forceX.scalar = 0.0f;
    module.forceY.scalar = 0.0f;
    module.forceZ.scalar = 0.0f;
    module.displacementBounds(box, identity, 3.0f);
    expectNear3(box.min, {0.0f, 0.0f, 0.0f}, kForceTolerance, "zero min");
    expectNear3(box.max, {0.0f, 0.0f, 0.0f}, kForceTolerance, "zero max");
    // Over a lifetime of 3, a force of 2 reaches 2 * 9 / 2 = 9 and a force of -4 reaches -18. Each
    // widens one side of the box only, and the opposite side stays at 0.
    module.forceX.scalar = 2.0f;
    module.forceZ.scalar = -4.0f;
    module.displacementBounds(box, identity, 3.0f);
    // A constant f moves a particle by f L^2 / 2 at most.
    expectNear3(box.min, {0.0f, 0.0f, -18.0f}, kForceTolerance, "min");
    expectNear3(box.max, {9.0f, 0.0f, 0.0f}, kForceTolerance, "max");
}

// ---- force zones ----

TEST_F(ParticleForceModulesTest, ADirectionalZonePushesAlongItsAxisByItsPulsedStrength) {
    const float s = std::sqrt(0.5f);
    // A quarter turn about y points the zone's +z along world +x.
    TunableComponent* zone = makeZone({0.0f, 5.0f, 0.0f}, {0.0f, s, 0.0f, s}, kForceZoneDirectional);
    zone->directionalStrength = 2.0f;
    zone->waveAmplitude = 0.6f;
    zone->waveRate = 0.7f;
    // The reference uses one phase for all ten frames, so it holds only as long as frame() leaves
    // this clock at 1.5.
    time->activeClock.time = 1.5;
    ParticleSystemComponent* system = quietSystem(true);
    system->forceZoneModule->enabled = true;
    system->forceZoneModule->multiplier = 0.5f;
    // The particle is away from the zone's position on two axes. The expected speed has no
    // distance term, since a directional zone has no falloff.
    forceAdd(system->particles, {3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 100.0f);
    for (int k = 0; k < kForceFrames; ++k) {
        frame();
    }
    const float m = 0.7f * 1.5f * kForceZonePulseTimeScale;
    // The three cosines run at different frequencies over the same phase, and the amplitude scales
    // their sum around 1.
    const float pulse = 1.0f + 0.6f * kForceZonePulseScale *
                                   (std::cos(m) + std::cos(kForceZonePulseFrequencyA * m) +
                                    std::cos(kForceZonePulseFrequencyB * m));
    // Strength 2, multiplier 0.5 and ten steps of 0.02 give 0.2 times the pulse.
    const float speed = 2.0f * pulse * 0.5f * kStep * kForceFrames;
    ASSERT_EQ(system->particles.size(), 1u);
    expectNear3(system->particles.velocities[0], {speed, 0.0f, 0.0f}, kForceTolerance, "directional");
    // The snapshot lives for one frame.
    EXPECT_TRUE(system->state->forceZones.empty());
}

TEST_F(ParticleForceModulesTest, ASphericalZonePullsTowardsItsCentreWithAFalloffInTheSystemsSpace) {
    // The system is translated to the zone: its local origin is the zone's centre.
    makeZone({10.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, kForceZoneSpherical)->directionalStrength = 3.0f;
    ParticleSystemComponent* system = quietSystem(false, {10.0f, 0.0f, 0.0f});
    system->forceZoneModule->enabled = true;
    const float radius = kDefaultForceRadius;
    // One start inside the sphere, one exactly at its centre, where there is no direction to pull
    // in, and one at twice the radius, where no force is left.
    const Vector3 starts[] = {{radius / 2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, radius * 2.0f, 0.0f}};
    for (const Vector3& start : starts) {
        forceAdd(system->particles, start, {0.0f, 0.0f, 0.0f}, 100.0f);
    }
    Vector3 v[3] = {};
    Vector3 p[3] = {starts[0], starts[1], starts[2]};
    for (int k = 0; k < kForceFrames; ++k) {
        frame();
        for (int i = 0; i < 3; ++i) {
            const Vector3 d = Vector3{0.0f, 0.0f, 0.0f} - p[i];
            const float distance = lengthVector3(d);
            // At the centre the distance is 0 and the division would give NaN. The second particle
            // therefore has to stay at rest.
            const Vector3 n = distance > 0.0f ? d / distance : Vector3{0.0f, 0.0f, 0.0f};
            // Capped at 1 so that the falloff ends at 0. At twice the radius an uncapped ratio
            // would give 1 - 4 = -3 and push the particle away.
            const float g = std::fmin(distance / radius, 1.0f);
            // A positive strength pulls towards the centre. At half the radius the factor is 1 -
            // 0.25 = 0.75, so the first step adds 3 * 0.75 * 0.02 = 0.045; later steps add
            // slightly more as the particle moves inwards.
            v[i] = v[i] + n * (3.0f * (1.0f - g * g) * kStep);
            p[i] = p[i] + v[i] * kStep;
        }
    }
    ASSERT_EQ(system->particles.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        expectNear3(system->particles.velocities[i], v[i], kForceTolerance, "velocity");
        expectNear3(system->particles.positions[i], p[i], kForceTolerance, "position");
    }
    // Half the radius gives three quarters of the strength in the first step.
    EXPECT_NEAR(-v[0].x, 3.0f * 0.75f * kStep * kForceFrames, 0.01f);
}

// Hands the snapshots to the module directly, three that must be skipped and then one that must
// act. The first three are applied together, so a push by any of them fails the same check.
TEST(ParticleForceZoneModuleTest, ZonesOutsideTheBoundsOrOfAnotherModePushNothing) {
    ParticleSystemSettings settings;
    settings.simulateInLocalSpace = false;
    ParticleSystemState state;
    state.bounds = MinMaxBox{{-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}};
    ParticleStore store;
    // The particle lies inside the sphere, but the bounds (one step behind) do not reach it.
    forceAdd(store, {6.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 10.0f);
    ForceZoneModule module;
    // The sphere spans x from 2 to 12 and so contains the particle at 6, but the bounds end at 1.
    // The skip is decided on the bounds, not per particle.
    state.forceZones.pushBack(
        ForceZoneSnapshot{{7.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, kForceZoneSpherical, 5.0f, 10.0f});
    state.forceZones.pushBack(ForceZoneSnapshot{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 2, 5.0f, 10.0f});
    // Centred inside the bounds but with a radius of 0, for which the falloff ratio distance /
    // radius has no usable value.
    state.forceZones.pushBack(
        ForceZoneSnapshot{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, kForceZoneSpherical, 0.0f, 10.0f});
    module.apply(settings, state, store, 0, 1, 0.1f);
    // The tolerance is 0: a skipped zone must leave the velocity exactly as it was.
    expectNear3(store.velocities[0], {0.0f, 0.0f, 0.0f}, 0.0f, "no push");
    state.forceZones.clear();
    state.forceZones.pushBack(
        ForceZoneSnapshot{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, kForceZoneDirectional, 0.0f, 2.0f});
    // A directional zone acts even with a radius of 0 and on a particle outside the bounds: 2 *
    // 0.5 * 0.1 = 0.1 along its axis.
    module.multiplier = 0.5f;
    module.apply(settings, state, store, 0, 1, 0.1f);
    expectNear3(store.velocities[0], {0.0f, 0.0f, 0.1f}, 1e-6f, "directional");
}

// ---- speed limit ----

struct SpeedLimitCase {
    const char* name;
    bool separateAxes;
    float limit;
    // The share of the excess speed removed by one update: a speed of 6 with limit 2 and dampen
    // 0.5 becomes 4.
    float dampen;
    Vector3 velocity;
    // Velocity added on top of the stored one. The limit applies to the sum, but only the stored
    // part is changed.
    Vector3 animated;
    // The stored velocity after the update, which is the limited sum minus the animated part. With
    // 0 stored, 10 animated and limit 4 it becomes 4 - 10 = -6.
    Vector3 want;
};

class ParticleSpeedLimitTest : public testing::TestWithParam<SpeedLimitCase> {};

TEST_P(ParticleSpeedLimitTest, SpeedAboveTheLimitIsDampedTowardsIt) {
    const SpeedLimitCase& c = GetParam();
    ParticleSystemSettings settings;
    ParticleSystemState state;
    ParticleStore store;
    forceAdd(store, {0.0f, 0.0f, 0.0f}, c.velocity);
    store.animatedVelocities[0] = c.animated;
    SpeedLimitModule module;
    module.separateAxes = c.separateAxes ? 1 : 0;
    module.dampen = c.dampen;
    // All four curves get the same limit, so separateAxes alone decides whether the length or each
    // component is limited.
    for (RangeCurve* curve : {&module.limitX, &module.limitY, &module.limitZ, &module.limitMagnitude}) {
        curve->scalar = c.limit;
    }
    // Takes no time step: the damping acts once per call, whatever the length of the frame.
    module.update(settings, state, store, 0, 1);
    expectNear3(store.velocities[0], c.want, kForceTolerance, c.name);
}

// The case at rest checks that a speed of 0 is not divided by. Per axis, -5 becomes -2 with its
// sign kept while 1 stays; with animated velocity, 1 + 3 = 4 is cut to 2, which leaves 2 - 3 = -1
// stored.
INSTANTIATE_TEST_SUITE_P(
    Limits, ParticleSpeedLimitTest,
    testing::Values(
        SpeedLimitCase{"at the limit", false, 2.0f, 1.0f, {0.0f, 6.0f, 0.0f}, {}, {0.0f, 2.0f, 0.0f}},
        SpeedLimitCase{"no damping", false, 2.0f, 0.0f, {0.0f, 6.0f, 0.0f}, {}, {0.0f, 6.0f, 0.0f}},
        SpeedLimitCase{"half", false, 2.0f, 0.5f, {0.0f, 0.0f, -6.0f}, {}, {0.0f, 0.0f, -4.0f}},
        SpeedLimitCase{"below", false, 8.0f, 1.0f, {3.0f, 4.0f, 0.0f}, {}, {3.0f, 4.0f, 0.0f}},
        SpeedLimitCase{"animated", false, 4.0f, 1.0f, {}, {10.0f, 0.0f, 0.0f}, {-6.0f, 0.0f, 0.0f}},
        SpeedLimitCase{"at rest", false, 4.0f, 1.0f, {}, {}, {}},
        SpeedLimitCase{"per axis", true, 2.0f, 1.0f, {-5.0f, 1.0f, 0.0f}, {}, {-2.0f, 1.0f, 0.0f}},
        SpeedLimitCase{"per axis animated",
                       true,
                       2.0f,
                       1.0f,
                       {0.0f, 0.0f, 1.0f},
                       {0.0f, 0.0f, 3.0f},
                       {0.0f, 0.0f, -1.0f}}),
    [](const testing::TestParamInfo<SpeedLimitCase>& info) { return std::to_string(info.index); });

TEST_F(ParticleForceModulesTest, SpeedLimitDampsAFastParticleStepByStep) {
    ParticleSystemComponent* system = quietSystem(true);
    SpeedLimitModule& module = *system->speedLimitModule;
    module.enabled = true;
    module.dampen = 0.5f;
    module.limitMagnitude.scalar = 2.0f;
    forceAdd(system->particles, {}, {0.0f, 0.0f, 10.0f}, 100.0f);
    float speed = 10.0f;
    float travelled = 0.0f;
    for (int k = 0; k < kForceFrames; ++k) {
        frame();
        // The excess of 8 halves in each step: 10, 6, 4, 3 and so on, down to 2 + 8 / 1024 after
        // ten. The limit is approached but not reached.
        speed = speed > 2.0f ? speed * 0.5f + 2.0f * 0.5f : speed;
        // The distance uses the speed after damping, so the limit has to act before the particle
        // is moved in the same step.
        travelled += speed * kStep;
    }
    expectNear3(system->particles.velocities[0], {0.0f, 0.0f, speed}, kForceTolerance, "speed");
    EXPECT_NEAR(system->particles.positions[0].z, travelled, kForceTolerance);
}

// Per-axis limits in the other space apply to the velocity as seen in that space.
TEST(ParticleSpeedLimitModuleTest, PerAxisLimitsOfTheOtherSpaceLimitTheVelocityInThatSpace) {
    // Sine and cosine of 22.5 degrees, the half angle of the eighth turn.
    const float s = std::sin(3.14159265f / 8.0f);
    const float c = std::cos(3.14159265f / 8.0f);
    for (bool simulationInWorld : {false, true}) {
        ParticleSystemSettings settings;
        settings.simulateInLocalSpace = !simulationInWorld;
        ParticleSystemState state;
        // An eighth of a turn about z.
        state.localToWorld.setTranslationRotation({5.0f, 0.0f, 0.0f}, {0.0f, 0.0f, s, c});
        Matrix4x4 toWorld = state.localToWorld;
        Matrix4x4 toLocal;
        invertAffineMatrix4x4(toWorld, toLocal);
        ParticleStore store;
        const Vector3 velocity{10.0f, 0.0f, 0.0f};
        forceAdd(store, {}, velocity);
        SpeedLimitModule module;
        module.separateAxes = 1;
        // Always the space the simulation does not use, so that both loop passes need the
        // conversion.
        module.inWorldSpace = simulationInWorld ? 0 : 1;
        module.limitX.scalar = 1.0f;
        // Far above any component that occurs, so only the x limit has an effect.
        module.limitY.scalar = 100.0f;
        module.limitZ.scalar = 100.0f;
        module.update(settings, state, store, 0, 1);
        const Matrix4x4& intoModule = simulationInWorld ? toLocal : toWorld;
        const Matrix4x4& back = simulationInWorld ? toWorld : toLocal;
        // Turned as a direction, so the translation of 5 must not enter. The velocity of 10 along
        // x is seen as about 7.07 along x and 7.07 up or down y.
        Vector3 seen = intoModule.multiplyVector3(velocity);
        // Cutting to exactly 1 is right because 7.07 lies above the limit. dampen is not set in
        // this test, so the expected value counts on the default removing the whole excess.
        seen.x = seen.x < 0.0f ? -1.0f : 1.0f;
        // Turned back, the limited vector is about (5.71, 4.29, 0), with y negative in the world
        // simulation. A limit on one axis thus changes two components of the stored velocity.
        expectNear3(store.velocities[0], back.multiplyVector3(seen), kForceTolerance,
                    simulationInWorld ? "local limits" : "world limits");
    }
}

TEST(ParticleSpeedLimitModuleTest, ReadsClampTheDampingAndNegativeLimits) {
    SpeedLimitModule module;
    module.dampen = 3.0f;
    module.limitMagnitude.scalar = -2.0f;
    module.limitX.scalar = 5.0f;
    module.validate();
    EXPECT_EQ(module.dampen, 1.0f);
    EXPECT_EQ(module.limitMagnitude.scalar, 0.0f);
    EXPECT_EQ(module.limitX.scalar, 5.0f);
    // NaN fails every comparison, so an ordinary clamp can let it through. It has to end as 0,
    // which means no damping.
    module.dampen = std::nanf("");
    module.validate();
    EXPECT_EQ(module.dampen, 0.0f);
}

// ---- tile animation ----

TEST(ParticleTileAnimationTest, FramePositionsFollowTheCurveAcrossTheSheetOrAlongARow) {
    ParticleStore store;
    const float ages[] = {0.0f, 0.25f, 0.5f, 0.99f};
    for (float age : ages) {
        forceAdd(store, {}, {}, 1.0f, age);
    }
    TileAnimationModule module;
    forceLinearCurve(module.frameOverTime, 0.0f, 1.0f);
    module.tilesX = 4;
    module.tilesY = 4;
    // Two cycles make the four ages 0, 0.5, 1 and 1.98 cycles, and the fractions are 0, 0.5, 0 and
    // 0.98. At half its life a particle starts the sheet again.
    module.cycles = 2.0f;
    float frames[4] = {};
    module.apply(store, frames, 0, 4);
    for (int i = 0; i < 4; ++i) {
        const float q = 2.0f * ages[i];
        EXPECT_NEAR(frames[i], q - std::floor(q), kForceTolerance) << i;
    }
    module.animationType = kTileAnimationSingleRow;
    module.randomRow = 0;
    // Row 2 of 4 is the band from 0.5 to 0.75. The four particles land at 0.5, 0.625, 0.5 and
    // 0.745.
    module.rowIndex = 2;
    module.apply(store, frames, 0, 4);
    for (int i = 0; i < 4; ++i) {
        const float q = 2.0f * ages[i];
        EXPECT_NEAR(frames[i], 0.5f + 0.25f * (q - std::floor(q)), kForceTolerance) << i;
        EXPECT_GE(frames[i], 0.5f);
        // Strictly below the end of the band, because 0.75 is already the first frame of the next
        // row.
        EXPECT_LT(frames[i], 0.75f);
    }
    module.randomRow = 1;
    module.apply(store, frames, 0, 4);
    for (int i = 0; i < 4; ++i) {
        // The row comes from the particle's stored seed and a fixed offset, so repeated calls pick
        // the same row. A random value of 0.6 gives floor(2.4) = 2 and a band starting at 0.5;
        // rowIndex is ignored.
        const float r2 = particleRandom(store.randomSeeds[i], kTileAnimationRowRandomOffset);
        const float start = std::floor(r2 * 4.0f) * 0.25f;
        const float q = 2.0f * ages[i];
        EXPECT_NEAR(frames[i], start + 0.25f * (q - std::floor(q)), kForceTolerance) << i;
    }
    // A curve value of exactly 1 over one cycle starts the sheet again.
    module.animationType = kTileAnimationWholeSheet;
    module.cycles = 1.0f;
    module.frameOverTime.mode = kRangeConstant;
    module.frameOverTime.scalar = 1.0f;
    module.apply(store, frames, 0, 4);
    EXPECT_EQ(frames[0], 0.0f);
}

TEST(ParticleTileAnimationTest, ReadsKeepWholeCyclesAndRowsInsideTheSheet) {
    struct Case {
        int32_t tilesX, tilesY, type, row;
        float cycles, scalar;
        int32_t wantX, wantY, wantType, wantRow;
        float wantCycles, wantScalar;
    };
    // Tile counts are at least 1, types and rows go to the nearest valid value (row 9 of 4 becomes
    // 3), and cycles are cut to a whole number of at least 1, so 2.7 gives 2 and 0.3 gives 1. NaN
    // cycles become 1, and the scalar stays within 0 to 1.
    const Case cases[] = {
        {4, 4, 1, 9, 2.7f, 0.5f, 4, 4, 1, 3, 2.0f, 0.5f},
        {0, -3, 5, -2, 0.3f, 2.0f, 1, 1, 1, 0, 1.0f, 1.0f},
        {3, 2, -1, 1, std::nanf(""), -1.0f, 3, 2, 0, 1, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        TileAnimationModule module;
        module.tilesX = c.tilesX;
        module.tilesY = c.tilesY;
        module.animationType = c.type;
        module.rowIndex = c.row;
        module.cycles = c.cycles;
        module.frameOverTime.scalar = c.scalar;
        module.validate();
        EXPECT_EQ(module.tilesX, c.wantX);
        EXPECT_EQ(module.tilesY, c.wantY);
        EXPECT_EQ(module.animationType, c.wantType);
        EXPECT_EQ(module.rowIndex, c.wantRow);
        EXPECT_EQ(module.cycles, c.wantCycles);
        EXPECT_EQ(module.frameOverTime.scalar, c.wantScalar);
    }
}

TEST_F(ParticleForceModulesTest, FramesAreWrittenWhileTheTileModuleIsOnAndZeroedOnceItIsOff) {
    ParticleSystemComponent* system = quietSystem(true);
    TileAnimationModule& module = *system->tileAnimationModule;
    module.enabled = true;
    forceLinearCurve(module.frameOverTime, 0.0f, 1.0f);
    module.tilesX = 2;
    module.tilesY = 2;
    forceAdd(system->particles, {}, {}, 1.0f, 0.5f);
    forceAdd(system->particles, {}, {}, 1.0f, 0.25f);
    ParticleRenderValues values;
    values.resize(2, false);
    computeRenderValues(*system, system->particles, values, 0, 2);
    ASSERT_EQ(values.frames.size(), 2u);
    EXPECT_NEAR(values.frames[0], 0.5f, kForceTolerance);
    EXPECT_NEAR(values.frames[1], 0.25f, kForceTolerance);
    module.enabled = false;
    // Only index 1 is in the range. Entry 0 keeps its earlier 0.5, which shows that nothing
    // outside the range is written, while entry 1 is reset to 0.
    computeRenderValues(*system, system->particles, values, 1, 2);
    EXPECT_NEAR(values.frames[0], 0.5f, kForceTolerance);
    EXPECT_EQ(values.frames[1], 0.0f);
}

// ---- placement at an age ----

TEST_F(ParticleForceModulesTest, ADeferredSimulationPlacesParticlesWithTheIntegralsOfTheAgeModules) {
    const float rate = 10.0f;
    const float speed = 2.0f;
    const Vector3 added{1.0f, 0.0f, 0.5f};
    const Vector3 force{0.0f, -4.0f, 0.0f};
    const float spin = 3.0f;
    ParticleSystemComponent* system = makeSystem(makeEntity(), [&](ParticleSystemComponent& s) {
        s.shapeModule.enabled = false;
        s.settings->simulateInLocalSpace = true;
        s.settings->looping = true;
        s.emissionModule.rate.scalar = rate;
        s.startValuesModule.startLifetime.scalar = 5.0f;
        s.startValuesModule.startSpeed.scalar = speed;
        // With no start rotation, the angle checked below comes from the spin alone.
        s.startValuesModule.startRotation.scalar = 0.0f;
        s.rotationByAgeModule->enabled = true;
        s.rotationByAgeModule->angularVelocity.scalar = spin;
        s.velocityByAgeModule->enabled = true;
        s.velocityByAgeModule->x.scalar = added.x;
        s.velocityByAgeModule->y.scalar = added.y;
        s.velocityByAgeModule->z.scalar = added.z;
        s.forceByAgeModule->enabled = true;
        s.forceByAgeModule->forceX.scalar = force.x;
        s.forceByAgeModule->forceY.scalar = force.y;
        s.forceByAgeModule->forceZ.scalar = force.z;
    });
    // This system was not made by quietSystem, so it is added here to be cleared in TearDown.
    made.pushBack(system);
    ASSERT_TRUE(system->canSimulateProcedurally());
    // The comparison below makes sense only if the system is really in the deferred mode, so both
    // the ability and the current state are checked first.
    ASSERT_TRUE(system->isProcedural());
    // Summing steps of 0.02 would put a particle of age 1 about 0.04 off along y, well beyond the
    // tolerance of 1e-3. The positions therefore have to come from the integrals.
    system->simulate(1.0f, true);
    ASSERT_GT(system->particles.size(), 5u);
    for (size_t i = 0; i < system->particles.size(); ++i) {
        // The store has no age field, so the age is the start lifetime minus the time left.
        const float age = system->particles.startLifetimes[i] - system->particles.lifetimes[i];
        ASSERT_GT(age, 0.0f);
        // Emitted along +z at the start speed, then the three modules' effect since birth.
        const Vector3 p = Vector3{0.0f, 0.0f, speed * age} + added * age + force * (0.5f * age * age);
        // The added velocity is missing here on purpose: it moves the position but is kept in
        // animatedVelocities. At age 0.5 the position is (0.5, -0.5, 1.25) and the velocity (0,
        // -2, 2).
        const Vector3 v = Vector3{0.0f, 0.0f, speed} + force * age;
        expectNear3(system->particles.positions[i], p, 1e-3f, "position");
        expectNear3(system->particles.velocities[i], v, 1e-3f, "velocity");
        expectNear3(system->particles.animatedVelocities[i], added, 1e-4f, "animated velocity");
        EXPECT_NEAR(system->particles.rotations[i], spin * age, 1e-3f) << i;
    }
}

TEST(ParticleRotationByAgeModuleTest, PlacingAtAnAgeTurnsByTheIntegralOfTheRate) {
    ParticleStore store;
    forceAdd(store, {}, {}, 2.0f, 1.0f);
    forceAdd(store, {}, {}, 2.0f, 0.0f);
    RotationByAgeModule module;
    module.angularVelocity.scalar = 90.0f;
    module.placeClosedForm(store);
    // Half of a lifetime of 2 at 90 a second; none at birth.
    EXPECT_NEAR(store.rotations[0], 90.0f, 1e-3f);
    EXPECT_EQ(store.rotations[1], 0.0f);
    // A rate growing from 0 to 4 over the life turns by 4 L t^2 / 2.
    forceLinearCurve(module.angularVelocity, 0.0f, 4.0f);
    // Cleared so that the 90 from the first placement cannot enter the second result, 4 * 2 * 0.25
    // / 2 = 1.
    store.rotations[0] = 0.0f;
    module.placeClosedForm(store);
    EXPECT_NEAR(store.rotations[0], 4.0f * 2.0f * 0.25f / 2.0f, 1e-4f);
}

// ---- bounds ----

TEST_F(ParticleForceModulesTest, StretchedBillboardBoundsReachEachFastParticlesTail) {
    for (int32_t mode : {kRenderBillboard, kRenderStretched}) {
        ParticleSystemComponent* system = quietSystem(true);
        auto* renderer = static_cast<ParticleRenderComponent*>(
            produceObject(ParticleRenderComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        // Reset comes before the assignments, so the defaults cannot overwrite the mode and scales
        // set below.
        renderer->reset();
        renderer->renderMode = mode;
        renderer->lengthScale = 2.0f;
        renderer->velocityScale = 0.5f;
        system->getEntity()->attachComponent(renderer);
        // Called once the renderer is attached and its scales are set. After it a system with a
        // stretched renderer must no longer be procedural, while the billboard one still is.
        system->takeRendererStretch();
        EXPECT_EQ(system->isProcedural(), mode != kRenderStretched);
        // The particles are given to the store directly, which invalidates the estimate as setParticles does.
        system->state->proceduralInvalidated = 1;
        forceAdd(system->particles, {0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, 100.0f);
        // A particle at rest has no direction to stretch along, and a length divided by its speed
        // would not be finite. It must count only as its own point, which sets the upper y bound.
        forceAdd(system->particles, {0.0f, 3.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 100.0f);
        frame();
        // Read after the frame, since the bounds are for the moved particle: 4 * 0.02 = 0.08 along
        // x.
        const Vector3 head = system->particles.positions[0];
        // Back along the motion by size x lengthScale / speed + velocityScale times the velocity.
        const Vector3 tail = head - Vector3{4.0f, 0.0f, 0.0f} * (1.0f * 2.0f / 4.0f + 0.5f);
        // The margin comes from the largest start size of the system, not from the sizes of the
        // particles in the store.
        const float margin = system->startValuesModule.startSize.maxValue() * kParticleBoundsSizeFactor;
        // Stretched, the tail lies at 0.08 - 4 * (0.5 + 0.5) = -3.92. For plain billboards the
        // lowest x is that of the particle at rest, 0, not that of the moving one.
        const float lowest = mode == kRenderStretched ? tail.x : 0.0f;
        EXPECT_NEAR(system->state->bounds.min.x, lowest - margin, kForceTolerance) << mode;
        EXPECT_NEAR(system->state->bounds.max.x, head.x + margin, kForceTolerance) << mode;
        EXPECT_NEAR(system->state->bounds.max.y, 3.0f + margin, kForceTolerance) << mode;
    }
}

} // namespace vireo
