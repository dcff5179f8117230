// The particle system component through its playback operations and the frame update at a fixed step:
// the states after construction, stop, pause, play, simulate and prewarm; emission by rate with the carry
// of fractional particles between steps and the spread of rate particles back through the step; bursts
// at their times, also across a loop's wrap; lifetimes; gravity in world and local space; the compensation
// of the emitter's motion; the start delay; the maximum particle count (ceiled on every path); the live
// list; particles given with lifetimes that are no finite number; and the faults of large playback times
// and time banks. Expected values are computed here from the rules.
#include "ParticleTestWorld.h"
#include "support/ReportCapture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace vireo {

namespace {

// The emission rule of one step in time mode without wrap: the count, and the carry and interval it leaves.
struct ReferenceEmission {
    float carry = 0.0f;
    float interval = 0.0f;
    uint32_t step(float t0, float t1, float rate) {
        const float amount = (t1 - t0) * rate;
        interval = amount < kEmissionEpsilon ? 1.0f : 1.0f / amount;
        const double total = static_cast<double>(amount) + carry;
        const uint32_t n = static_cast<uint32_t>(total);
        carry = static_cast<float>(total - n);
        return n;
    }
};

} // namespace

class ParticleSystemTest : public ParticleTestWorld {
protected:
    // A system that only emits what a test gives it: no rate, no shape, start speed as given.
    static void quietSystem(ParticleSystemComponent& s, float speed) {
        s.emissionModule.rate.scalar = 0.0f;
        s.shapeModule.enabled = false;
        s.startValuesModule.startSpeed.scalar = speed;
        s.startValuesModule.startLifetime.scalar = 10.0f;
    }
};

TEST_F(ParticleSystemTest, AFreshSystemIsStoppedNotPausedAndNotAlive) {
    auto* system = static_cast<ParticleSystemComponent*>(
        produceObject(ParticleSystemComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    EXPECT_FALSE(system->isPaused());
    EXPECT_TRUE(system->isStopped());
    EXPECT_FALSE(system->isAlive());
    EXPECT_EQ(system->liveIndex, -1);
}

TEST_F(ParticleSystemTest, RateEmissionCarriesTheFractionAndSpreadsParticlesBackThroughTheStep) {
    ParticleSystemComponent* system = makeSystem(makeEntity(), [](ParticleSystemComponent& s) {
        quietSystem(s, 1.0f);
        s.emissionModule.rate.scalar = 30.0f;
    });
    ASSERT_TRUE(system->state->playing);
    ReferenceEmission reference;
    float t = 0.0f;
    size_t expected = 0;
    for (int f = 0; f < 12; ++f) {
        const float t0 = t;
        t += kStep;
        const uint32_t n = reference.step(t0, t, 30.0f);
        const size_t before = system->particles.size();
        frame();
        expected += n;
        ASSERT_EQ(system->particles.size(), expected) << f;
        // The new particles were born (carry + k) x interval of the step before its end and moved since.
        for (uint32_t k = 0; k < n; ++k) {
            const float a = std::fmin((reference.carry + static_cast<float>(k)) * reference.interval, 1.0f);
            EXPECT_NEAR(system->particles.positions[before + k].z, kStep * a, 1e-6f) << f << " " << k;
        }
    }
    EXPECT_NEAR(system->state->time, 12 * kStep, 1e-5f);
}

TEST_F(ParticleSystemTest, BurstsFireTheirCountInTheStepThatReachesTheirTimeAlsoAfterAWrap) {
    ParticleSystemComponent* system = makeSystem(makeEntity(), [](ParticleSystemComponent& s) {
        quietSystem(s, 0.0f);
        s.settings->duration = 0.5f;
        s.emissionModule.burstCount = 2;
        s.emissionModule.burstTimes[0] = 0.0f;
        s.emissionModule.burstCounts[0] = 3;
        s.emissionModule.burstTimes[1] = 0.1f;
        s.emissionModule.burstCounts[1] = 7;
    });
    float t = 0.0f;
    size_t expected = 0;
    for (int f = 0; f < 32; ++f) {
        const float t0 = t;
        t += kStep;
        if (0.5f < t) {
            t -= 0.5f;
        }
        for (int b = 0; b < 2; ++b) {
            const float at = system->emissionModule.burstTimes[b];
            const bool inStep =
                t0 <= t ? (t0 <= at && at < t) : (at < t || (t0 <= at && at < 0.5f + kEmissionEpsilon));
            expected += inStep ? system->emissionModule.burstCounts[b] : 0;
        }
        frame();
        ASSERT_EQ(system->particles.size(), expected) << f;
    }
    EXPECT_EQ(expected, 20u);
    EXPECT_EQ(system->state->loopCount, 1);
}

TEST_F(ParticleSystemTest, ParticlesLiveTheirStartLifetimeAndANonLoopingSystemEndsAfterTheLast) {
    ParticleSystemComponent* system = makeSystem(makeEntity(), [](ParticleSystemComponent& s) {
        quietSystem(s, 0.0f);
        s.startValuesModule.startLifetime.scalar = 0.11f;
        s.settings->looping = false;
        s.settings->duration = 0.05f;
        s.emissionModule.burstCount = 1;
        s.emissionModule.burstCounts[0] = 5;
    });
    for (int f = 0; f < 6; ++f) {
        frame();
        EXPECT_EQ(system->particles.size(), 5u) << f;
    }
    EXPECT_TRUE(system->state->ownEmissionOff);
    EXPECT_TRUE(system->isAlive());
    frame();
    EXPECT_EQ(system->particles.size(), 0u);
    EXPECT_TRUE(system->isStopped());
    EXPECT_EQ(system->liveIndex, -1);
}

TEST_F(ParticleSystemTest, ParticlesFallUnderGravityInWorldAndLocalSpace) {
    setPhysicsModuleInterface(&gravity);
    for (bool local : {false, true}) {
        Entity* entity = makeEntity({1.0f, 2.0f, 3.0f});
        if (local) {
            // Turned 90 degrees about x: world down is the local +z axis.
            const float h = 0.70710678f;
            static_cast<Transform*>(entity->getTransform())->setWorldRotation(Quaternion{h, 0.0f, 0.0f, h});
        }
        ParticleSystemComponent* system = makeSystem(entity, [local](ParticleSystemComponent& s) {
            quietSystem(s, 0.0f);
            s.settings->simulateInLocalSpace = local;
            s.startValuesModule.gravityScale = 1.0f;
            s.emissionModule.burstCount = 1;
            s.emissionModule.burstCounts[0] = 1;
        });
        frame();
        ASSERT_EQ(system->particles.size(), 1u);
        const Vector3 start = system->particles.positions[0];
        const int m = 20;
        for (int f = 0; f < m; ++f) {
            frame();
        }
        const float fallSpeed = 10.0f * kStep * m;
        const float fall = 10.0f * kStep * kStep * m * (m + 1) / 2.0f;
        const Vector3 v = system->particles.velocities[0];
        const Vector3 p = system->particles.positions[0];
        if (local) {
            EXPECT_NEAR(v.z, fallSpeed, 1e-4f);
            EXPECT_NEAR(v.y, 0.0f, 1e-4f);
            EXPECT_NEAR(p.z - start.z, fall, 1e-4f);
        } else {
            EXPECT_NEAR(v.y, -fallSpeed, 1e-4f);
            EXPECT_NEAR(p.y - start.y, -fall, 1e-4f);
            EXPECT_NEAR(start.x, 1.0f, 1e-6f);
        }
        deleteObject(system);
    }
}

TEST_F(ParticleSystemTest, TheEmittersMotionPutsEachParticleWhereTheEmitterWasAtItsBirth) {
    Entity* entity = makeEntity();
    ParticleSystemComponent* system = makeSystem(entity, [](ParticleSystemComponent& s) {
        quietSystem(s, 0.0f);
        s.settings->simulateInLocalSpace = false;
        s.emissionModule.rate.scalar = 150.0f;
    });
    Transform* transform = static_cast<Transform*>(entity->getTransform());
    ReferenceEmission reference;
    float t = 0.0f;
    float x = 0.0f;
    for (int f = 0; f < 5; ++f) {
        x += 0.1f; // 5 units a second
        transform->setWorldPosition({x, 0.0f, 0.0f});
        const float t0 = t;
        t += kStep;
        const uint32_t n = reference.step(t0, t, 150.0f);
        const size_t before = system->particles.size();
        frame();
        ASSERT_EQ(system->particles.size(), before + n);
        const float speed = 0.1f / kStep;
        ASSERT_NEAR(system->state->emitterVelocity.x, speed, 1e-3f);
        for (uint32_t k = 0; k < n; ++k) {
            const float a = std::fmin((reference.carry + static_cast<float>(k)) * reference.interval, 1.0f);
            EXPECT_NEAR(system->particles.positions[before + k].x,
                        x - system->state->emitterVelocity.x * kStep * a, 1e-4f);
        }
    }
}

TEST_F(ParticleSystemTest, StopPausePlayAndClearMoveThroughTheStates) {
    ParticleSystemComponent* system = makeSystem(makeEntity(), [](ParticleSystemComponent& s) {
        quietSystem(s, 0.0f);
        s.startValuesModule.startLifetime.scalar = 0.1f;
        s.emissionModule.rate.scalar = 100.0f;
    });
    for (int f = 0; f < 3; ++f) {
        frame();
    }
    EXPECT_GT(system->particles.size(), 0u);
    // Pause keeps the particles and the playback time; play resumes from there.
    const float time = system->state->time;
    const size_t count = system->particles.size();
    system->pause();
    EXPECT_TRUE(system->isPaused());
    EXPECT_EQ(system->liveIndex, -1);
    frame();
    EXPECT_EQ(system->particles.size(), count);
    system->play(true);
    EXPECT_FLOAT_EQ(system->state->time, time);
    // Stop: no more of its own particles; alive until the last one died.
    system->stop();
    frame();
    EXPECT_TRUE(system->isAlive());
    EXPECT_GT(system->particles.size(), 0u);
    // Play after stop starts over at time 0 and keeps the particles.
    system->play(true);
    EXPECT_EQ(system->state->time, 0.0f);
    EXPECT_GT(system->particles.size(), 0u);
    system->stop();
    for (int f = 0; f < 10; ++f) {
        frame();
    }
    EXPECT_TRUE(system->isStopped());
    EXPECT_FALSE(system->isAlive());
    EXPECT_EQ(system->liveIndex, -1);
    // Clear empties; with own emission off it also stops playing.
    system->play(true);
    frame();
    frame();
    system->stop();
    system->clear(true);
    EXPECT_EQ(system->particles.size(), 0u);
    EXPECT_FALSE(system->state->playing);
    EXPECT_EQ(system->state->bounds.min, (Vector3{0.0f, 0.0f, 0.0f}));
}

TEST_F(ParticleSystemTest, SimulateLeavesThePausedSystemAtTheSimulatedTime) {
    ParticleSystemComponent* system = makeSystem(makeEntity(), [](ParticleSystemComponent& s) {
        quietSystem(s, 0.0f);
        s.startValuesModule.startLifetime.scalar = 1.0f;
        s.emissionModule.rate.scalar = 50.0f;
    });
    system->simulate(2.0f, true);
    EXPECT_TRUE(system->isPaused());
    // The steady state of a rate of 50 with a lifetime of 1.
    EXPECT_NEAR(static_cast<double>(system->particles.size()), 50.0, 1.0);
    EXPECT_NEAR(system->state->time, 2.0f, 1e-3f);
    system->simulate(0.5f, false);
    EXPECT_TRUE(system->isPaused());
    EXPECT_NEAR(system->state->time, 2.5f, 1e-3f);
    EXPECT_NEAR(static_cast<double>(system->particles.size()), 50.0, 2.0);
}

TEST_F(ParticleSystemTest, SimulatingPastAllLifeOfANonLoopingSystemLeavesItStoppedAndEmpty) {
    ParticleSystemComponent* system = makeSystem(makeEntity(), [](ParticleSystemComponent& s) {
        quietSystem(s, 0.0f);
        s.settings->looping = false;
        s.settings->duration = 1.0f;
        s.startValuesModule.startLifetime.scalar = 1.0f;
        s.emissionModule.rate.scalar = 50.0f;
    });
    system->simulate(2.5f, true);
    EXPECT_TRUE(system->isStopped());
    EXPECT_FALSE(system->isPaused());
    EXPECT_EQ(system->particles.size(), 0u);
    EXPECT_TRUE(system->state->ownEmissionOff);
    EXPECT_EQ(system->liveIndex, -1);
}

TEST_F(ParticleSystemTest, PrewarmStartsALoopingSystemInItsSteadyState) {
    ParticleSystemComponent* system = makeSystem(makeEntity(), [](ParticleSystemComponent& s) {
        quietSystem(s, 0.0f);
        s.settings->prewarm = true;
        s.startValuesModule.startLifetime.scalar = 1.0f;
        s.emissionModule.rate.scalar = 50.0f;
    });
    EXPECT_TRUE(system->state->playing);
    EXPECT_GE(system->liveIndex, 0);
    EXPECT_NEAR(static_cast<double>(system->particles.size()), 50.0, 1.0);
    for (size_t i = 0; i < system->particles.size(); ++i) {
        EXPECT_GE(system->particles.lifetimes[i], 0.0f);
        EXPECT_LE(system->particles.lifetimes[i], 1.0f);
    }
}

TEST_F(ParticleSystemTest, TheStartDelayIsUsedUpBeforeAnythingIsEmitted) {
    ParticleSystemComponent* system = makeSystem(makeEntity(), [](ParticleSystemComponent& s) {
        quietSystem(s, 0.0f);
        s.settings->startDelay = 0.5f;
        s.emissionModule.rate.scalar = 100.0f;
    });
    frame(0.2f);
    frame(0.2f);
    EXPECT_EQ(system->state->timeBank, 0.0f);
    frame(0.2f);
    EXPECT_EQ(system->particles.size(), 0u);
    EXPECT_NEAR(system->state->timeBank, 0.1f, 1e-6f);
    frame(0.2f);
    EXPECT_EQ(system->particles.size(), 20u);
}

TEST_F(ParticleSystemTest, AFrameLongerThanTheLongestStepIsSplitIntoEqualSteps) {
    ParticleSystemComponent* system = makeSystem(makeEntity(), [](ParticleSystemComponent& s) {
        quietSystem(s, 0.0f);
        s.emissionModule.burstCount = 4;
        for (int b = 0; b < 4; ++b) {
            s.emissionModule.burstTimes[b] = 0.1f + 0.2f * static_cast<float>(b);
            s.emissionModule.burstCounts[b] = 1;
        }
    });
    frame(0.6f);
    // Three steps of 0.2: the bursts at 0.1, 0.3 and 0.5 fire; the one at 0.7 does not.
    EXPECT_EQ(system->particles.size(), 3u);
    EXPECT_NEAR(system->state->time, 0.6f, 1e-5f);
}

TEST_F(ParticleSystemTest, TheMaximumCountLimitsEmissionOnly) {
    ParticleSystemComponent* system = makeSystem(makeEntity(), [](ParticleSystemComponent& s) {
        quietSystem(s, 0.0f);
        s.startValuesModule.maxParticles = 10;
        s.emissionModule.rate.scalar = 1.0e12f;
    });
    frame();
    EXPECT_EQ(system->particles.size(), 10u);
    frame();
    EXPECT_EQ(system->particles.size(), 10u);
    // Lowered below the count: the excess goes at the next emission.
    system->startValuesModule.maxParticles = 4;
    frame();
    EXPECT_EQ(system->particles.size(), 4u);
    // A negative maximum is no limit removed: nothing is emitted.
    system->startValuesModule.maxParticles = -1;
    system->clear(false);
    frame();
    EXPECT_EQ(system->particles.size(), 0u);
    // Explicit particles pass the maximum.
    system->startValuesModule.maxParticles = 1;
    ParticleRecord record{};
    record.lifetime = 5.0f;
    record.startLifetime = 2.0f;
    record.size = 3.0f;
    system->emitParticle(record);
    system->emitParticle(record);
    ASSERT_EQ(system->particles.size(), 2u);
    EXPECT_EQ(system->particles.lifetimes[0], 2.0f);
    EXPECT_EQ(system->state->maxParticleSize, 3.0f);
}

TEST_F(ParticleSystemTest, EmitAddsParticlesAtTheCurrentTransformWithoutStartingAnInactiveSystem) {
    Entity* entity = makeEntity({0.0f, 0.0f, 0.0f}, false);
    ParticleSystemComponent* system =
        makeSystem(entity, [](ParticleSystemComponent& s) { quietSystem(s, 1.0f); });
    system->settings->simulateInLocalSpace = false;
    static_cast<Transform*>(entity->getTransform())->setWorldPosition({4.0f, 0.0f, 0.0f});
    const Matrix4x4 before = system->state->localToWorld;
    system->emit(0);
    system->emit(-1);
    EXPECT_EQ(system->particles.size(), 0u);
    system->emit(5);
    ASSERT_EQ(system->particles.size(), 5u);
    EXPECT_EQ(system->particles.positions[4].x, 4.0f);
    EXPECT_FALSE(system->state->playing);
    EXPECT_EQ(std::memcmp(&before, &system->state->localToWorld, sizeof(Matrix4x4)), 0);
}

TEST_F(ParticleSystemTest, SetParticlesDropsTheDeadAndGetParticlesReadsThemBack) {
    ParticleSystemComponent* system =
        makeSystem(makeEntity(), [](ParticleSystemComponent& s) { quietSystem(s, 0.0f); });
    std::vector<ParticleRecord> records(3);
    for (size_t i = 0; i < records.size(); ++i) {
        records[i] = ParticleRecord{};
        records[i].position = {static_cast<float>(i), 0.0f, 0.0f};
        records[i].lifetime = i == 1 ? -1.0f : 1.0f;
        records[i].startLifetime = 2.0f;
        records[i].auxiliary1 = 9.0f;
    }
    system->setParticles(records.data(), records.size());
    ASSERT_EQ(system->particles.size(), 2u);
    std::vector<ParticleRecord> out(2);
    system->getParticles(out.data(), out.size());
    EXPECT_EQ(out[0].position.x, 0.0f);
    EXPECT_EQ(out[1].position.x, 2.0f); // the last took the dead one's slot
    EXPECT_EQ(out[1].auxiliary1, 9.0f);
}

// Records whose lifetime (after the cut to its start lifetime) is not a finite number never run out.
struct NonFiniteLifetimeCase {
    float lifetime;
    float startLifetime;
};

class ParticleNonFiniteLifetimeTest : public ParticleSystemTest,
                                      public testing::WithParamInterface<NonFiniteLifetimeCase> {};

TEST_P(ParticleNonFiniteLifetimeTest, SetParticlesAndEmitParticleRefuseALifetimeThatIsNoFiniteNumber) {
    ParticleSystemComponent* system =
        makeSystem(makeEntity(), [](ParticleSystemComponent& s) { quietSystem(s, 0.0f); });
    std::vector<ParticleRecord> records(3);
    for (size_t i = 0; i < records.size(); ++i) {
        records[i] = ParticleRecord{};
        records[i].position = {static_cast<float>(i), 0.0f, 0.0f};
        records[i].size = 1.0f;
        records[i].lifetime = 1.0f;
        records[i].startLifetime = 2.0f;
    }
    records[1].lifetime = GetParam().lifetime;
    records[1].startLifetime = GetParam().startLifetime;
    system->setParticles(records.data(), records.size());
    ASSERT_EQ(system->particles.size(), 2u);
    for (size_t i = 0; i < system->particles.size(); ++i) {
        EXPECT_TRUE(std::isfinite(system->particles.lifetimes[i])) << i;
        EXPECT_NE(system->particles.positions[i].x, 1.0f) << i;
    }
    system->emitParticle(records[1]);
    EXPECT_EQ(system->particles.size(), 2u);
    system->stopAndClear();
}

INSTANTIATE_TEST_SUITE_P(Lifetimes, ParticleNonFiniteLifetimeTest,
                         testing::Values(NonFiniteLifetimeCase{std::numeric_limits<float>::quiet_NaN(), 2.0f},
                                         NonFiniteLifetimeCase{std::numeric_limits<float>::infinity(),
                                                               std::numeric_limits<float>::infinity()},
                                         NonFiniteLifetimeCase{-std::numeric_limits<float>::infinity(), 2.0f},
                                         NonFiniteLifetimeCase{std::numeric_limits<float>::quiet_NaN(),
                                                               std::numeric_limits<float>::quiet_NaN()}));

TEST_F(ParticleSystemTest, TheMaximumCountIsCeiledOnEveryPath) {
    ParticleSystemComponent* system =
        makeSystem(makeEntity(), [](ParticleSystemComponent& s) { quietSystem(s, 0.0f); });
    const int32_t given[] = {
        INT32_MAX, kParticleMaxParticlesCeiling + 1, kParticleMaxParticlesCeiling, 5, 0, -7, INT32_MIN};
    for (int32_t value : given) {
        system->setMaxParticleCount(value);
        const int32_t expected =
            value < 1 ? 0 : (value > kParticleMaxParticlesCeiling ? kParticleMaxParticlesCeiling : value);
        EXPECT_EQ(system->getMaxParticleCount(), expected) << value;
        EXPECT_EQ(system->startValuesModule.particleLimit(), static_cast<uint32_t>(expected)) << value;
    }
    // A value written past the setter still gives emission no more than the ceiling.
    system->startValuesModule.maxParticles = INT32_MAX;
    EXPECT_EQ(system->startValuesModule.particleLimit(), static_cast<uint32_t>(kParticleMaxParticlesCeiling));
}

TEST_F(ParticleSystemTest, AnInactiveEntitysSystemIsPausedByTheNextFrameAndTheMovedSystemStillUpdates) {
    Entity* first = makeEntity();
    Entity* second = makeEntity();
    ParticleSystemComponent* a = makeSystem(first, [](ParticleSystemComponent& s) { quietSystem(s, 0.0f); });
    ParticleSystemComponent* b = makeSystem(second, [](ParticleSystemComponent& s) { quietSystem(s, 0.0f); });
    ASSERT_EQ(a->liveIndex, 0);
    ASSERT_EQ(b->liveIndex, 1);
    first->deactivate(kDeactivateLeftHierarchy);
    // Leaving the hierarchy stops and clears the system at once.
    EXPECT_EQ(a->liveIndex, -1);
    EXPECT_EQ(b->liveIndex, 0);
    frame();
    EXPECT_NEAR(b->state->time, kStep, 1e-6f);
    // A system whose entity went inactive while it stayed listed is paused by the frame.
    a->addToLive();
    ASSERT_EQ(a->liveIndex, 1);
    b->removeFromLive();
    b->addToLive();
    ASSERT_EQ(getLiveParticleSystems()[0], a);
    frame();
    EXPECT_TRUE(a->isPaused());
    EXPECT_EQ(a->liveIndex, -1);
    EXPECT_EQ(b->liveIndex, 0);
    EXPECT_NEAR(b->state->time, 2 * kStep, 1e-6f);
}

TEST_F(ParticleSystemTest, APlaybackTimeFarAheadWrapsInOneStepWithoutABurstStorm) {
    ParticleSystemComponent* system = makeSystem(makeEntity(), [](ParticleSystemComponent& s) {
        quietSystem(s, 0.0f);
        s.settings->duration = 1.0f;
        s.emissionModule.burstCount = 1;
        s.emissionModule.burstTimes[0] = 0.5f;
        s.emissionModule.burstCounts[0] = 3;
    });
    system->state->time = 1000.0f;
    frame();
    EXPECT_LT(system->state->time, 1.0f);
    EXPECT_EQ(system->state->loopCount, 1000);
    EXPECT_EQ(system->particles.size(), 0u);
    for (int f = 0; f < 30; ++f) {
        frame();
    }
    EXPECT_EQ(system->particles.size(), 3u);
}

TEST_F(ParticleSystemTest, ALargeTimeBankIsWorkedOffWithoutHanging) {
    ParticleSystemComponent* system = makeSystem(makeEntity(), [](ParticleSystemComponent& s) {
        quietSystem(s, 0.0f);
        s.startValuesModule.startLifetime.scalar = 1.0f;
        s.emissionModule.rate.scalar = 10.0f;
    });
    // 600000 - 0.02 is 600000 in single precision: adding to the playback time one step at a time would
    // never get there. The whole fixed steps in 600000 s make 119999 cycles and most of one more.
    system->simulate(600000.0f, false);
    const double steps = std::floor(600000.0 / static_cast<double>(kStep));
    const double cycles = std::floor(steps * static_cast<double>(kStep) / 5.0);
    EXPECT_TRUE(system->isPaused());
    EXPECT_GE(system->state->time, 0.0f);
    EXPECT_LT(system->state->time, system->settings->duration);
    EXPECT_EQ(system->state->loopCount, static_cast<int32_t>(cycles));
    EXPECT_LE(system->particles.size(), 12u);
    EXPECT_LT(system->state->timeBank, kStep);
    // A restart far into the cycle of a prewarmed system ends too: the stretch of 3e7 s is beyond what a
    // fixed step can advance in single precision, so it is refused with an error and left stopped and empty.
    system->settings->prewarm = true;
    ReportCapture reports;
    system->simulate(3.0e7f, true);
    EXPECT_TRUE(reports.contains("too large for the fixed time step"));
    EXPECT_TRUE(system->isStopped());
    EXPECT_FALSE(system->isPaused());
    EXPECT_EQ(system->particles.size(), 0u);
    // 3000 s is still within reach: prewarmed, it runs and ends paused.
    system->simulate(3000.0f, true);
    EXPECT_TRUE(system->isPaused());
    EXPECT_GT(system->particles.size(), 0u);
}

TEST_F(ParticleSystemTest, ALifetimeOfAgesIsSimulatedOverABoundedNumberOfSteps) {
    // Particles that never die: a bank of 1e7 s is not stepped through (5e8 steps); the last stretch is,
    // and the playback time still ends where the whole bank puts it.
    ParticleSystemComponent* system = makeSystem(makeEntity(), [](ParticleSystemComponent& s) {
        quietSystem(s, 0.0f);
        s.startValuesModule.startLifetime.scalar = 1.0e30f;
        s.startValuesModule.maxParticles = 10;
        s.emissionModule.rate.scalar = 10.0f;
    });
    system->simulate(1.0e7f, false);
    EXPECT_TRUE(system->isPaused());
    EXPECT_EQ(system->particles.size(), 10u);
    const double steps = std::floor(1.0e7 / static_cast<double>(kStep));
    EXPECT_NEAR(system->state->time, std::fmod(steps * static_cast<double>(kStep), 5.0), 0.05);
}

TEST_F(ParticleSystemTest, ANegativeOrUndefinedLifetimeStepsABankLikeALifetimeOfNothing) {
    // A damaged start lifetime (below zero, or not a number) gives particles that die at once: a bank of
    // 10 s is not stepped through one by one, and the playback time ends where the whole bank puts it.
    for (const float lifetime : {-1.04f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(lifetime);
        ParticleSystemComponent* system = makeSystem(makeEntity(), [lifetime](ParticleSystemComponent& s) {
            quietSystem(s, 0.0f);
            s.startValuesModule.startLifetime.scalar = lifetime;
            s.emissionModule.rate.scalar = 10.0f;
        });
        system->simulate(10.0f, false);
        EXPECT_TRUE(system->isPaused());
        const double steps = std::floor(10.0 / static_cast<double>(kStep));
        EXPECT_NEAR(system->state->time, std::fmod(steps * static_cast<double>(kStep), 5.0), 0.05);
        EXPECT_LE(system->particles.size(), 1u);
    }
}

TEST_F(ParticleSystemTest, ALoopingSystemCulledForLongComesBackInItsSteadyState) {
    // Culled for 1e6 s, for 1 s and not at all: the catch-up lands the first two in the steady state
    // of a 1 s lifetime at 50 a second, at the same point of the cycle as an uninterrupted run.
    for (double away : {1.0e6, 1.0}) {
        ParticleSystemComponent* system = makeSystem(makeEntity(), [](ParticleSystemComponent& s) {
            quietSystem(s, 0.0f);
            s.settings->simulateInLocalSpace = true;
            s.startValuesModule.startLifetime.scalar = 1.0f;
            s.emissionModule.rate.scalar = 50.0f;
        });
        for (int f = 0; f < 10; ++f) {
            frame();
        }
        system->state->proceduralCapable = 1;
        system->state->proceduralInvalidated = 0;
        system->state->culled = 1;
        system->state->cullTime = time->getTime();
        time->activeClock.time += away;
        ReportCapture reports;
        system->onBecameVisible();
        EXPECT_EQ(reports.count(), 0u) << away;
        EXPECT_TRUE(system->state->playing) << away;
        EXPECT_FALSE(system->isStopped()) << away;
        EXPECT_NEAR(static_cast<double>(system->particles.size()), 50.0, 1.0) << away;
        const double expected = std::fmod(10 * static_cast<double>(kStep) + away, 5.0);
        EXPECT_NEAR(system->state->time, expected, 1e-3) << away;
        deleteObject(system->getEntity());
    }
}

} // namespace vireo
