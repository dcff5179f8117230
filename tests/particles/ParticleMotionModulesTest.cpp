// The step modules over age and speed: rotation by age and from speed adding to the per-step angular
// velocity (nothing without the array), velocity by age adding animated velocity that moves particles
// without changing their own velocity, in the system's space or converted from world space, and the
// speed-range fix-up; each checked after N frames against the test's own integration; three plain curves
// against the test's own Hermite evaluation at ages over the whole life, in every pair of spaces; the step's
// first pass (gravity into the velocities, the animated and angular velocities cleared) over any range of
// particles and nothing outside it, and the same pass with three plain velocity curves setting their values
// in place of the cleared ones.
#include "particles/ParticleStore.h"
#include "particles/ParticleSystemState.h"
#include "particles/ParticleTestWorld.h"
#include "particles/modules/AppearanceModules.h"
#include "particles/modules/MotionModules.h"
#include "particles/modules/StartValuesModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

namespace vireo {

namespace {

constexpr float kMotionTolerance = 1e-4f;
constexpr int kMotionFrames = 10;

void motionAdd(ParticleStore& store, const Vector3& velocity) {
    ParticleRecord r{};
    r.velocity = velocity;
    r.size = 1.0f;
    r.color = 0xFFFFFFFFu;
    r.randomSeed = 99u + static_cast<uint32_t>(store.size());
    r.startLifetime = 100.0f;
    r.lifetime = 100.0f;
    store.appendParticle(r);
}

// A linear curve from 0 at u = 0 to 1 at u = 1.
void motionLinearCurve(RangeCurve& curve) {
    curve.mode = kRangeCurve;
    curve.maxCurve.keys.clear();
    Keyframe a(0.0f, 0.0f);
    Keyframe b(1.0f, 1.0f);
    a.inSlope = a.outSlope = b.inSlope = b.outSlope = 1.0f;
    curve.maxCurve.keys.pushBack(a);
    curve.maxCurve.keys.pushBack(b);
    curve.maxCurve.invalidateCache();
    curve.rebuildFastForms();
}

// A range of the step's first pass over count particles and the gravity of the step.
struct FirstPassCase {
    size_t count, first, end;
    Vector3 gravity;
};

// Ranges that start and end inside and at the edges of the first pass's runs of particles, an empty one,
// and no gravity (the velocities kept).
const FirstPassCase kFirstPassCases[] = {
    {200, 0, 200, {0.0f, -9.81f, 0.0f}}, {200, 7, 133, {1.0f, -2.0f, 0.5f}},
    {200, 16, 32, {0.0f, -9.81f, 0.0f}}, {200, 190, 200, {0.0f, -9.81f, 0.0f}},
    {200, 50, 50, {0.0f, -9.81f, 0.0f}}, {5, 0, 5, {0.0f, -9.81f, 0.0f}},
    {200, 3, 197, {0.0f, 0.0f, 0.0f}}};

// Where particle i of the case lies, for the messages.
std::string firstPassWhere(const FirstPassCase& c, size_t i) {
    return std::to_string(c.first) + ".." + std::to_string(c.end) + " at " + std::to_string(i);
}

// Particle i started with the velocity (i, 1, -i / 2): inside the range it gained gravity times dt.
void expectFirstPassVelocities(const ParticleStore& store, const FirstPassCase& c, float dt) {
    for (size_t i = 0; i < c.count; ++i) {
        const double g = i >= c.first && i < c.end ? dt : 0.0;
        const std::string where = firstPassWhere(c, i);
        EXPECT_NEAR(store.velocities[i].x, static_cast<double>(i) + g * c.gravity.x, 1e-5) << where;
        EXPECT_NEAR(store.velocities[i].y, 1.0 + g * c.gravity.y, 1e-5) << where;
        EXPECT_NEAR(store.velocities[i].z, -static_cast<double>(i) * 0.5 + g * c.gravity.z, 1e-5) << where;
    }
}

} // namespace

TEST(ParticleMotionTest, RotationModulesAddToTheAngularVelocityOnlyWhereTheArrayExists) {
    ParticleStore store;
    motionAdd(store, {0.0f, 5.0f, 0.0f});
    motionAdd(store, {0.0f, 20.0f, 0.0f});
    motionAdd(store, {0.0f, 0.0f, 0.0f});
    RotationByAgeModule byAge;
    byAge.angularVelocity.scalar = 2.0f;
    byAge.update(store, 0, store.size());
    EXPECT_EQ(store.hasAngularVelocities, 0);
    store.enableAngularVelocities();
    RotationFromSpeedModule fromSpeed;
    motionLinearCurve(fromSpeed.angularVelocity);
    fromSpeed.speedRange = {0.0f, 10.0f};
    fromSpeed.update(store, 0, store.size());
    const float wanted[] = {0.5f, 1.0f, 0.0f};
    for (size_t i = 0; i < store.size(); ++i) {
        EXPECT_NEAR(store.angularVelocities[i], wanted[i], kMotionTolerance) << i;
    }
    byAge.update(store, 0, store.size());
    for (size_t i = 0; i < store.size(); ++i) {
        EXPECT_NEAR(store.angularVelocities[i], wanted[i] + 2.0f, kMotionTolerance) << i;
    }
}

TEST(ParticleMotionTest, TheStepsFirstPassAddsGravityAndClearsTheAddedVelocitiesInItsRangeOnly) {
    constexpr float dt = 0.02f;
    for (const FirstPassCase& c : kFirstPassCases) {
        ParticleStore store;
        for (size_t i = 0; i < c.count; ++i) {
            motionAdd(store, {static_cast<float>(i), 1.0f, -static_cast<float>(i) * 0.5f});
        }
        store.enableAngularVelocities();
        for (size_t i = 0; i < c.count; ++i) {
            store.animatedVelocities[i] = {3.0f, 4.0f, static_cast<float>(i)};
            store.angularVelocities[i] = 7.0f;
        }
        ParticleSystemState state;
        state.gravity = c.gravity;
        StartValuesModule start;
        start.stepReset(state, store, c.first, c.end, dt);
        expectFirstPassVelocities(store, c, dt);
        for (size_t i = 0; i < c.count; ++i) {
            const bool inside = i >= c.first && i < c.end;
            const std::string where = firstPassWhere(c, i);
            EXPECT_EQ(store.animatedVelocities[i].x, inside ? 0.0f : 3.0f) << where;
            EXPECT_EQ(store.animatedVelocities[i].y, inside ? 0.0f : 4.0f) << where;
            EXPECT_EQ(store.animatedVelocities[i].z, inside ? 0.0f : static_cast<float>(i)) << where;
            EXPECT_EQ(store.angularVelocities[i], inside ? 0.0f : 7.0f) << where;
        }
    }
}

namespace {

// The Hermite cubic of keys (t0, v0, slope m0) and (t1, v1, slope m1) at t between them.
float motionHermite(const Keyframe& a, const Keyframe& b, float t) {
    const double span = b.time - a.time;
    const double u = (t - a.time) / span;
    const double u2 = u * u;
    const double u3 = u2 * u;
    return static_cast<float>((2 * u3 - 3 * u2 + 1) * a.value + (u3 - 2 * u2 + u) * span * a.outSlope +
                              (-2 * u3 + 3 * u2) * b.value + (u3 - u2) * span * b.inSlope);
}

float motionCurveAt(const KeyframeCurve& curve, float t) {
    for (size_t k = 0; k + 1 < curve.keys.size(); ++k) {
        if (t <= curve.keys[k + 1].time) {
            return motionHermite(curve.keys[k], curve.keys[k + 1], t);
        }
    }
    return curve.keys.back().value;
}

void motionSetKeys(RangeCurve& curve, std::initializer_list<Keyframe> keys) {
    curve.mode = kRangeCurve;
    curve.scalar = 1.0f;
    curve.maxCurve.keys.clear();
    for (const Keyframe& key : keys) {
        curve.maxCurve.keys.pushBack(key);
    }
    curve.maxCurve.invalidateCache();
    curve.rebuildFastForms();
}

Keyframe motionKey(float time, float value, float slope) {
    Keyframe key(time, value);
    key.inSlope = key.outSlope = slope;
    return key;
}

} // namespace

// Three plain curves (one of two spans, so both pieces of its cubic form), at ages over the whole life, with
// and without the rotation between the module's space and the simulation's: each particle gains the curves'
// values at its age, as the test's own Hermite evaluation gives them, turned by the emitter's rotation.
TEST(ParticleMotionTest, VelocityByAgeAddsThePlainCurvesValuesAtEachParticlesAge) {
    VelocityByAgeModule module;
    motionSetKeys(module.x, {motionKey(0.0f, 0.0f, 2.0f), motionKey(1.0f, 2.0f, 2.0f)});
    motionSetKeys(module.y,
                  {motionKey(0.0f, 1.0f, 0.0f), motionKey(0.4f, -1.0f, 0.5f), motionKey(1.0f, 0.5f, 0.0f)});
    motionSetKeys(module.z, {motionKey(0.0f, 0.5f, -1.0f), motionKey(1.0f, 1.5f, 3.0f)});
    ASSERT_TRUE(module.x.fastFormsValid != 0 && module.y.fastFormsValid != 0 && module.z.fastFormsValid != 0);
    // A quarter turn about y: local +x is world -z.
    ParticleSystemState state;
    const float s = std::sqrt(0.5f);
    state.localToWorld.setTranslationRotation({4.0f, 5.0f, 6.0f}, {0.0f, s, 0.0f, s});
    for (bool moduleInWorld : {false, true}) {
        for (bool simulationInLocal : {false, true}) {
            SCOPED_TRACE(std::string(moduleInWorld ? "world" : "local") + " module, " +
                         (simulationInLocal ? "local" : "world") + " simulation");
            module.inWorldSpace = moduleInWorld ? 1 : 0;
            ParticleSystemSettings settings;
            settings.simulateInLocalSpace = simulationInLocal;
            ParticleStore store;
            constexpr int kParticles = 41;
            for (int i = 0; i < kParticles; ++i) {
                motionAdd(store, {0.0f, 0.0f, 0.0f});
                store.startLifetimes[size_t(i)] = 2.0f;
                store.lifetimes[size_t(i)] = 2.0f * (1.0f - float(i) / float(kParticles - 1));
                store.animatedVelocities[size_t(i)] = {0.25f, 0.0f, -0.25f};
            }
            module.update(settings, state, store, 0, store.size());
            for (int i = 0; i < kParticles; ++i) {
                const float age = float(i) / float(kParticles - 1);
                const Vector3 v{motionCurveAt(module.x.maxCurve, age), motionCurveAt(module.y.maxCurve, age),
                                motionCurveAt(module.z.maxCurve, age)};
                Vector3 turned = v;
                if (moduleInWorld && simulationInLocal) {
                    turned = {-v.z, v.y, v.x};
                } else if (!moduleInWorld && !simulationInLocal) {
                    turned = {v.z, v.y, -v.x};
                }
                const Vector3& got = store.animatedVelocities[size_t(i)];
                EXPECT_NEAR(got.x, 0.25f + turned.x, kMotionTolerance) << i;
                EXPECT_NEAR(got.y, turned.y, kMotionTolerance) << i;
                EXPECT_NEAR(got.z, -0.25f + turned.z, kMotionTolerance) << i;
            }
        }
    }
}

// The step's first pass and three plain velocity curves in one walk, over ranges that start and end inside
// and at the edges of the walk's runs of particles, an empty one and one without gravity: inside the range
// each velocity gains gravity times the step and each animated velocity becomes the curves' value at the
// particle's age (the test's own Hermite evaluation); outside it nothing changes. Curves of another kind
// are left to the separate passes (nothing done).
TEST(ParticleMotionTest, TheFirstPassWithPlainVelocityCurvesSetsTheCurvesValuesInItsRangeOnly) {
    VelocityByAgeModule module;
    motionSetKeys(module.x, {motionKey(0.0f, 0.0f, 2.0f), motionKey(1.0f, 2.0f, 2.0f)});
    motionSetKeys(module.y,
                  {motionKey(0.0f, 1.0f, 0.0f), motionKey(0.4f, -1.0f, 0.5f), motionKey(1.0f, 0.5f, 0.0f)});
    motionSetKeys(module.z, {motionKey(0.0f, 0.5f, -1.0f), motionKey(1.0f, 1.5f, 3.0f)});
    module.inWorldSpace = 1;
    ParticleSystemSettings settings;
    settings.simulateInLocalSpace = false;
    constexpr float dt = 0.02f;
    const auto fill = [](ParticleStore& store, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            motionAdd(store, {static_cast<float>(i), 1.0f, -static_cast<float>(i) * 0.5f});
            store.startLifetimes[i] = 2.0f;
            store.lifetimes[i] = 2.0f * (1.0f - static_cast<float>(i) / static_cast<float>(count));
            store.animatedVelocities[i] = {3.0f, 4.0f, static_cast<float>(i)};
        }
    };
    for (const FirstPassCase& c : kFirstPassCases) {
        ParticleStore store;
        fill(store, c.count);
        ParticleSystemState state;
        state.gravity = c.gravity;
        Vector3 dv;
        const bool addGravity = StartValuesModule::stepGravity(state, dt, dv);
        ASSERT_TRUE(module.startStep(settings, state, store, c.first, c.end, dv, addGravity));
        expectFirstPassVelocities(store, c, dt);
        for (size_t i = 0; i < c.count; ++i) {
            const bool inside = i >= c.first && i < c.end;
            const std::string where = firstPassWhere(c, i);
            const Vector3& got = store.animatedVelocities[i];
            if (!inside) {
                EXPECT_EQ(got.x, 3.0f) << where;
                EXPECT_EQ(got.y, 4.0f) << where;
                EXPECT_EQ(got.z, static_cast<float>(i)) << where;
                continue;
            }
            const float age = static_cast<float>(i) / static_cast<float>(c.count);
            EXPECT_NEAR(got.x, motionCurveAt(module.x.maxCurve, age), kMotionTolerance) << where;
            EXPECT_NEAR(got.y, motionCurveAt(module.y.maxCurve, age), kMotionTolerance) << where;
            EXPECT_NEAR(got.z, motionCurveAt(module.z.maxCurve, age), kMotionTolerance) << where;
        }
    }
    // One curve a constant: not the plain form, so the store is left as it was.
    module.y.mode = kRangeConstant;
    ParticleStore store;
    fill(store, 20);
    ParticleSystemState state;
    state.gravity = {0.0f, -9.81f, 0.0f};
    EXPECT_FALSE(module.startStep(settings, state, store, 0, 20, Vector3{0.0f, -0.2f, 0.0f}, true));
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(store.velocities[i].y, 1.0f) << i;
        EXPECT_EQ(store.animatedVelocities[i].x, 3.0f) << i;
    }
}

TEST(ParticleMotionTest, StoredSpeedRangesKeepASpanAtTheirUpperEnd) {
    const Vector2 cases[][2] = {{{3.0f, 3.0f}, {3.0f, 3.0f + kMinSpeedSpan}},
                                {{3.0f, 1.0f}, {3.0f, 3.0f + kMinSpeedSpan}},
                                {{0.0f, 1.0f}, {0.0f, 1.0f}}};
    for (const auto& c : cases) {
        Vector2 range = c[0];
        raiseSpeedRangeEnd(range);
        EXPECT_FLOAT_EQ(range.x, c[1].x);
        EXPECT_FLOAT_EQ(range.y, c[1].y);
    }
}

class ParticleMotionModulesTest : public ParticleTestWorld {
protected:
    // A playing system that emits nothing, with the records' particles, in local or world space.
    ParticleSystemComponent* quietSystem(bool worldSpace, const Vector3& position = {0.0f, 0.0f, 0.0f},
                                         const Quaternion& rotation = {0.0f, 0.0f, 0.0f, 1.0f}) {
        Entity* entity = makeEntity(position);
        static_cast<Transform*>(entity->getTransform())->setLocalRotation(rotation);
        ParticleSystemComponent* system = makeSystem(entity, [&](ParticleSystemComponent& s) {
            s.emissionModule.enabled = false;
            s.shapeModule.enabled = false;
            s.settings->simulateInLocalSpace = !worldSpace;
            s.startValuesModule.startLifetime.scalar = 100.0f;
        });
        EXPECT_TRUE(system->state->playing);
        return system;
    }
    void TearDown() override {
        for (ParticleSystemComponent* system : made) {
            system->clear(false);
        }
        ParticleTestWorld::TearDown();
    }
    DynamicArray<ParticleSystemComponent*> made;
};

TEST_F(ParticleMotionModulesTest, RotationByAgeTurnsParticlesByItsRateEveryStep) {
    ParticleSystemComponent* system = quietSystem(false);
    made.pushBack(system);
    system->rotationByAgeModule->enabled = true;
    system->rotationByAgeModule->angularVelocity.scalar = 2.0f;
    motionAdd(system->particles, {0.0f, 0.0f, 0.0f});
    for (int f = 0; f < kMotionFrames; ++f) {
        frame();
    }
    ASSERT_EQ(system->particles.size(), 1u);
    EXPECT_NEAR(system->particles.rotations[0], 2.0f * kStep * kMotionFrames, kMotionTolerance);
}

struct VelocityCase {
    bool moduleInWorld;
    bool simulationInWorld;
    // The emitter turns a quarter about y: local +x is world -z.
    Vector3 added; // the animated velocity in the simulation's space
};

class ParticleVelocityTest : public ParticleMotionModulesTest,
                             public testing::WithParamInterface<VelocityCase> {};

TEST_P(ParticleVelocityTest, VelocityByAgeMovesParticlesWithoutChangingTheirVelocity) {
    const VelocityCase& c = GetParam();
    const float s = std::sqrt(0.5f);
    ParticleSystemComponent* system =
        quietSystem(c.simulationInWorld, {0.0f, 0.0f, 0.0f}, {0.0f, s, 0.0f, s});
    made.pushBack(system);
    VelocityByAgeModule& module = *system->velocityByAgeModule;
    module.enabled = true;
    module.inWorldSpace = c.moduleInWorld ? 1 : 0;
    module.x.scalar = 1.0f;
    module.y.scalar = 2.0f;
    module.z.scalar = 0.0f;
    const Vector3 own{0.0f, 0.0f, 0.5f};
    motionAdd(system->particles, own);
    for (int f = 0; f < kMotionFrames; ++f) {
        frame();
    }
    ASSERT_EQ(system->particles.size(), 1u);
    const Vector3 want = (own + c.added) * (kStep * kMotionFrames);
    EXPECT_NEAR(system->particles.positions[0].x, want.x, kMotionTolerance);
    EXPECT_NEAR(system->particles.positions[0].y, want.y, kMotionTolerance);
    EXPECT_NEAR(system->particles.positions[0].z, want.z, kMotionTolerance);
    EXPECT_NEAR(system->particles.velocities[0].z, own.z, kMotionTolerance);
    EXPECT_NEAR(system->particles.animatedVelocities[0].x, c.added.x, kMotionTolerance);
    EXPECT_NEAR(system->particles.animatedVelocities[0].z, c.added.z, kMotionTolerance);
}

// A quarter turn about y takes local +x to world -z (and world +x to local +z).
INSTANTIATE_TEST_SUITE_P(Spaces, ParticleVelocityTest,
                         testing::Values(VelocityCase{false, false, {1.0f, 2.0f, 0.0f}},
                                         VelocityCase{true, true, {1.0f, 2.0f, 0.0f}},
                                         VelocityCase{false, true, {0.0f, 2.0f, -1.0f}},
                                         VelocityCase{true, false, {0.0f, 2.0f, 1.0f}}));

} // namespace vireo
