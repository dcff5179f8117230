// The particle system's stored form: a system written by the test package writer (both byte orders) loads
// with every setting and module value, plays on awake and emits; the converting read with the written
// tree gives the same values; the post-read clamps turn NaN, negative and huge stored values into the
// Parts' defaults and bounds; curve counts past the data and gradients without keys read as empty or
// repaired records without a large allocation, and the system still runs; damage that only the load's check
// sees (a sub-emitter link to the system itself, emission-rate keys that are not numbers) is repaired with
// one error naming the field, after which the system emits.
#include "ParticleTestWorld.h"

#include "resources/PackageReader.h"
#include "support/ObjectStreams.h"
#include "support/PackageWriter.h"
#include "support/ReportCapture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vireo {

class ParticleStorageTest : public ParticleTestWorld {
protected:
    static ParticleSystemComponent* newSystem() {
        return static_cast<ParticleSystemComponent*>(
            produceObject(ParticleSystemComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    }

    // A system with a value in every kind of stored field.
    static void fill(ParticleSystemComponent& s) {
        s.settings->duration = 2.5f;
        s.settings->startDelay = 0.0f;
        s.settings->simulationSpeed = 1.5f;
        s.settings->randomSeed = 99;
        s.settings->looping = true;
        s.settings->simulateInLocalSpace = false;
        StartValuesModule& start = s.startValuesModule;
        start.startLifetime.scalar = 0.75f;
        start.startSpeed.mode = kRangeRandomBetweenConstants;
        start.startSpeed.minCurve.keys[0].value = 2.0f;
        start.startSpeed.maxCurve.keys[0].value = 4.0f;
        start.startSpeed.rebuildFastForms();
        start.startColor.mode = kGradientRandomBetweenColors;
        // The colour word is stored as its bytes and never swapped; the test package writer swaps every
        // 32-bit leaf of a big-endian package, so the colour's bytes read the same either way round.
        start.startColor.minColor = ColorRGBA32{10, 20, 20, 10};
        start.gravityScale = 0.5f;
        start.inheritVelocityScale = 0.25f;
        start.maxParticles = 321;
        s.shapeModule.shapeType = kShapeSphere;
        s.shapeModule.radius = 3.0f;
        s.shapeModule.boxSize = {1.0f, 2.0f, 3.0f};
        s.emissionModule.rate.scalar = 40.0f;
        s.emissionModule.burstCount = 2;
        s.emissionModule.burstTimes[1] = 0.5f;
        s.emissionModule.burstCounts[1] = 12;
        s.collisionModule->enabled = true;
    }

    static void expectFilled(const ParticleSystemComponent& s) {
        EXPECT_EQ(s.settings->duration, 2.5f);
        EXPECT_EQ(s.settings->simulationSpeed, 1.5f);
        EXPECT_EQ(s.settings->randomSeed, 99u);
        EXPECT_FALSE(s.settings->simulateInLocalSpace);
        const StartValuesModule& start = s.startValuesModule;
        EXPECT_EQ(start.startLifetime.scalar, 0.75f);
        EXPECT_EQ(start.startSpeed.mode, kRangeRandomBetweenConstants);
        EXPECT_EQ(start.startSpeed.minCurve.keys[0].value, 2.0f);
        EXPECT_EQ(start.startSpeed.maxCurve.keys[0].value, 4.0f);
        EXPECT_EQ(start.startColor.mode, kGradientRandomBetweenColors);
        EXPECT_EQ(start.startColor.minColor.toWord(), (ColorRGBA32{10, 20, 20, 10}).toWord());
        EXPECT_EQ(start.gravityScale, 0.5f);
        EXPECT_EQ(start.inheritVelocityScale, 0.25f);
        EXPECT_EQ(start.maxParticles, 321);
        EXPECT_EQ(s.shapeModule.shapeType, kShapeSphere);
        EXPECT_EQ(s.shapeModule.radius, 3.0f);
        EXPECT_EQ(s.shapeModule.boxSize.z, 3.0f);
        EXPECT_EQ(s.emissionModule.rate.scalar, 40.0f);
        EXPECT_EQ(s.emissionModule.burstCount, 2);
        EXPECT_EQ(s.emissionModule.burstTimes[1], 0.5f);
        EXPECT_EQ(s.emissionModule.burstCounts[1], 12);
        EXPECT_TRUE(s.collisionModule->enabled);
        EXPECT_FALSE(s.sizeByAgeModule->enabled);
        EXPECT_TRUE(s.state->proceduralInvalidated);
    }

    // The position of the first occurrence of a float's bytes in the stream.
    static size_t findFloat(const DynamicArray<uint8_t>& bytes, float value) {
        for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
            if (std::memcmp(bytes.data() + i, &value, 4) == 0) {
                return i;
            }
        }
        return bytes.size();
    }
};

TEST_F(ParticleStorageTest, AStoredSystemLoadsInEitherByteOrderAndPlaysOnAwake) {
    for (bool bigEndian : {false, true}) {
        ParticleSystemComponent* original = newSystem();
        fill(*original);
        PackageWriter writer(kPackageNewestFormatVersion, bigEndian);
        writer.addClassType(*original);
        writer.addLiveObject(1, *original);
        const DynamicArray<uint8_t> bytes = writer.write();
        std::vector<const uint8_t*> blocks;
        for (size_t at = 0; at < bytes.size(); at += kPackageMemoryPageSize) {
            blocks.push_back(bytes.data() + at);
        }
        PackageFile package;
        ASSERT_TRUE(
            package.openMemory(blocks.data(), static_cast<uint32_t>(bytes.size()), 0, 0, String("fx")));
        Object* object = nullptr;
        const TypeTree* stored = nullptr;
        bool converted = true;
        ReportCapture reports;
        package.readObject(1, 100 + 2 * static_cast<int32_t>(bigEndian), kCreateRegistered, true, stored,
                           converted, object);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(reports.count(), 0u) << (reports.count() != 0 ? reports.messages[0] : "");
        EXPECT_FALSE(converted);
        auto* loaded = static_cast<ParticleSystemComponent*>(object);
        expectFilled(*loaded);
        // Attached to an active entity while the game runs, it plays at once and emits by its rate.
        loaded->collisionModule->enabled = false;
        Entity* entity = makeEntity();
        entity->attachComponent(loaded);
        EXPECT_TRUE(loaded->state->playing);
        for (int f = 0; f < 10; ++f) {
            frame();
        }
        // 1.5 x 0.2 s at 40 a second, and the burst at 0.
        EXPECT_NEAR(static_cast<double>(loaded->particles.size()), 30.0 + 12.0, 1.0);
        deleteObject(loaded);
        deleteObject(original);
    }
}

TEST_F(ParticleStorageTest, TheConvertingReadWithTheWrittenTreeGivesTheSameValues) {
    ParticleSystemComponent* original = newSystem();
    fill(*original);
    TypeTreeNode tree;
    generateTypeTree(*original, tree, 0);
    const DynamicArray<uint8_t> bytes = writeObjectStream(*original, 0);
    ParticleSystemComponent* read = newSystem();
    readObjectConverting(*read, tree, bytes);
    expectFilled(*read);
}

TEST_F(ParticleStorageTest, NaNNegativeAndHugeStoredValuesReadBackAsDefaultsAndBounds) {
    ParticleSystemComponent* original = newSystem();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    original->settings->duration = nan;
    original->settings->startDelay = -1.0f;
    original->settings->simulationSpeed = std::numeric_limits<float>::infinity();
    original->startValuesModule.startLifetime.scalar = nan;
    original->startValuesModule.startSize.scalar = -3.0f;
    original->startValuesModule.maxParticles = std::numeric_limits<int32_t>::max();
    original->emissionModule.rate.scalar = nan;
    original->emissionModule.burstCount = 200;
    original->emissionModule.burstTimes[0] = nan;
    original->shapeModule.shapeType = 77;
    original->shapeModule.meshEmitMode = -4;
    original->shapeModule.radius = nan;
    original->shapeModule.angle = 1.0e9f;
    original->shapeModule.length = -2.0f;
    original->shapeModule.boxSize = {nan, -1.0f, 2.0f};
    DynamicArray<uint8_t> bytes = writeObjectStream(*original, 0);
    ParticleSystemComponent* read = newSystem();
    ASSERT_TRUE(readObjectStream(*read, bytes));
    EXPECT_EQ(read->settings->duration, kParticleDefaultDuration);
    EXPECT_EQ(read->settings->startDelay, 0.0f);
    EXPECT_EQ(read->settings->simulationSpeed, 0.0f);
    EXPECT_EQ(read->startValuesModule.startLifetime.scalar, kParticleMinStartLifetime);
    EXPECT_EQ(read->startValuesModule.startSize.scalar, 0.0f);
    EXPECT_EQ(read->startValuesModule.maxParticles, kParticleMaxParticlesCeiling);
    EXPECT_EQ(read->emissionModule.rate.scalar, 0.0f);
    EXPECT_EQ(read->emissionModule.burstCount, kEmissionMaxBursts);
    EXPECT_EQ(read->emissionModule.burstTimes[0], 0.0f);
    EXPECT_EQ(read->shapeModule.shapeType, kShapeConeVolumeShell);
    EXPECT_EQ(read->shapeModule.meshEmitMode, kMeshEmitVertex);
    EXPECT_EQ(read->shapeModule.radius, kShapeMinRadius);
    EXPECT_EQ(read->shapeModule.angle, kShapeMaxConeAngle);
    EXPECT_EQ(read->shapeModule.length, 0.0f);
    EXPECT_EQ(read->shapeModule.boxSize.x, 0.0f);
    EXPECT_EQ(read->shapeModule.boxSize.y, 0.0f);
    EXPECT_TRUE(read->startValuesModule.enabled);
    // A huge rate is bounded by the maximum: one frame of a stored maximum of a million stays bounded.
    read->emissionModule.rate.scalar = 1.0e30f;
    read->startValuesModule.maxParticles = 5000;
    read->settings->simulationSpeed = 1.0f;
    Entity* entity = makeEntity();
    entity->attachComponent(read);
    frame();
    EXPECT_EQ(read->particles.size(), 5000u);
}

TEST_F(ParticleStorageTest, CurveCountsPastTheDataAndGradientsWithoutKeysReadSafely) {
    ParticleSystemComponent* original = newSystem();
    original->startValuesModule.startLifetime.scalar = 1234.5f;
    original->startValuesModule.startColor.mode = kGradientGradient;
    original->startValuesModule.startColor.maxGradient.keys[0] = ColorRGBA32{200, 100, 50, 255};
    original->startValuesModule.startColor.maxGradient.colorKeyCount = 0;
    original->startValuesModule.startColor.maxGradient.alphaKeyCount = 0;
    DynamicArray<uint8_t> bytes = writeObjectStream(*original, 0);
    // The word after the lifetime's scalar is its max curve's key count: a count far past the data.
    const size_t at = findFloat(bytes, 1234.5f);
    ASSERT_LT(at + 8, bytes.size());
    const uint32_t damaged = 0x7FFFFFFFu;
    std::memcpy(bytes.data() + at + 4, &damaged, 4);
    ParticleSystemComponent* read = newSystem();
    {
        ReportCapture reports;
        readObjectStream(*read, bytes);
        EXPECT_GE(reports.count(), 1u);
    }
    EXPECT_EQ(read->startValuesModule.startLifetime.maxCurve.keyCount(), 0);
    EXPECT_LE(read->startValuesModule.startLifetime.maxCurve.keys.capacity(), 2u);
    // The gradient without keys was repaired to two keys of its first colour.
    DynamicArray<uint8_t> intact = writeObjectStream(*original, 0);
    ParticleSystemComponent* repaired = newSystem();
    ASSERT_TRUE(readObjectStream(*repaired, intact));
    const ColorGradient& gradient = repaired->startValuesModule.startColor.maxGradient;
    EXPECT_EQ(gradient.colorKeyCount, 2);
    EXPECT_EQ(repaired->startValuesModule.startColor.evaluate(0.5f, 0).r, 200);
    // Both still run.
    for (ParticleSystemComponent* system : {read, repaired}) {
        system->startValuesModule.maxParticles = 100;
        system->emissionModule.rate.scalar = 100.0f;
        Entity* entity = makeEntity();
        entity->attachComponent(system);
        frame();
        frame();
    }
    EXPECT_GT(repaired->particles.size(), 0u);
}

} // namespace vireo

namespace vireo {

// One damage the read cannot see, made on the system before it is stored, and the field the load's error
// must name (null: a sound value, kept without a word).
struct StoredDamageCase {
    const char* name;
    void (*damage)(ParticleSystemComponent& system);
    const char* field;
};

namespace {

void storedDamageSelfDeathLink(ParticleSystemComponent& s) {
    s.subEmitterLinksModule->enabled = true;
    s.subEmitterLinksModule->links[4].instanceId = s.getInstanceId();
}

void storedDamageSelfBirthLink(ParticleSystemComponent& s) {
    s.subEmitterLinksModule->enabled = true;
    s.subEmitterLinksModule->links[1].instanceId = s.getInstanceId();
}

void storedDamageRateKeyValue(ParticleSystemComponent& s) {
    s.emissionModule.rate.mode = kRangeCurve;
    s.emissionModule.rate.maxCurve.keys[1].value = std::numeric_limits<float>::quiet_NaN();
}

void storedDamageRateKeyTime(ParticleSystemComponent& s) {
    s.emissionModule.rate.mode = kRangeCurve;
    s.emissionModule.rate.maxCurve.keys[0].time = std::numeric_limits<float>::quiet_NaN();
}

void storedDamageRateMinSlope(ParticleSystemComponent& s) {
    s.emissionModule.rate.mode = kRangeRandomBetweenCurves;
    s.emissionModule.rate.minCurve.keys[0].value = 1.0f;
    s.emissionModule.rate.minCurve.keys[0].outSlope = std::numeric_limits<float>::quiet_NaN();
}

// A stepped key (an infinite out-slope) is sound.
void storedDamageNoneSteppedKey(ParticleSystemComponent& s) {
    s.emissionModule.rate.mode = kRangeCurve;
    s.emissionModule.rate.maxCurve.keys[0].outSlope = std::numeric_limits<float>::infinity();
}

} // namespace

class ParticleStoredDamageTest : public ParticleStorageTest,
                                 public testing::WithParamInterface<StoredDamageCase> {};

TEST_P(ParticleStoredDamageTest, TheLoadReportsTheDamagedFieldOnceAndTheSystemStillEmits) {
    const StoredDamageCase& damage = GetParam();
    ParticleSystemComponent* system = newSystem();
    system->shapeModule.enabled = false;
    system->emissionModule.rate.scalar = 100.0f;
    system->startValuesModule.startLifetime.scalar = 5.0f;
    damage.damage(*system);
    DynamicArray<uint8_t> bytes = writeObjectStream(*system, 0);
    // Read back into the same system, so that a link to itself stays one; then the load's check.
    ASSERT_TRUE(readObjectStream(*system, bytes));
    {
        ReportCapture reports;
        system->validate();
        if (damage.field == nullptr) {
            EXPECT_EQ(reports.count(), 0u) << (reports.count() != 0 ? reports.messages[0] : "");
        } else {
            ASSERT_EQ(reports.count(), 1u) << damage.name;
            EXPECT_TRUE(reports.contains(damage.field)) << reports.messages[0];
        }
    }
    for (const ObjectReference& link : system->subEmitterLinksModule->links) {
        EXPECT_NE(link.instanceId, system->getInstanceId());
    }
    for (const KeyframeCurve* curve :
         {&system->emissionModule.rate.maxCurve, &system->emissionModule.rate.minCurve}) {
        for (const Keyframe& key : curve->keys) {
            EXPECT_TRUE(std::isfinite(key.time) && std::isfinite(key.value) && !std::isnan(key.inSlope) &&
                        !std::isnan(key.outSlope));
        }
    }
    // It draws: it emits by its rate (100 a second times the curve, at least 1 for a repaired curve).
    Entity* entity = makeEntity();
    entity->attachComponent(system);
    for (int f = 0; f < 10; ++f) {
        frame();
    }
    EXPECT_GE(system->particles.size(), 10u) << damage.name;
}

INSTANTIATE_TEST_SUITE_P(
    Damage, ParticleStoredDamageTest,
    testing::Values(
        StoredDamageCase{"selfDeathLink", storedDamageSelfDeathLink, "subEmitterLinksModule.death0"},
        StoredDamageCase{"selfBirthLink", storedDamageSelfBirthLink, "subEmitterLinksModule.birth1"},
        StoredDamageCase{"rateKeyValue", storedDamageRateKeyValue, "emissionModule.rate"},
        StoredDamageCase{"rateKeyTime", storedDamageRateKeyTime, "emissionModule.rate"},
        StoredDamageCase{"rateMinSlope", storedDamageRateMinSlope, "emissionModule.rate"},
        StoredDamageCase{"steppedKey", storedDamageNoneSteppedKey, nullptr}),
    [](const testing::TestParamInfo<StoredDamageCase>& info) { return std::string(info.param.name); });

} // namespace vireo
