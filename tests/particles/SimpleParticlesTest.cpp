// The older particle components: the emitter's rate carries its remainder between frames and is limited by
// the reserved count; a count of 0 or less emits nothing (the array never shrinks) and the largest count
// stops at the particle limit; setting too many particles keeps the limit and drops the dead ones (whose
// positions still widen the bounds); the animator's colour ramp at birth, half life and near death, a
// lifetime that is not a number removes the particle instead of reading past the keys, and a growth below
// -1 shrinks particles to nothing instead of making their sizes not numbers; the renderer's tile
// rectangles, tile counts and cycles too large for 32 bits, and its depth order (the neighbour-exchange
// order, in n log n); the frame walk updates emitters in the order they joined.
#include "ParticleTestWorld.h"
#include "particles/simple/SimpleParticleAnimator.h"
#include "particles/simple/SimpleParticleCollider.h"
#include "particles/simple/SimpleParticleRenderer.h"
#include "serialize/ConvertingReader.h"
#include "serialize/PagedSources.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace vireo {

namespace {

// The designed order: exchange neighbours that are out of order, stepping back after each exchange.
std::vector<int> simpleGnomeOrder(std::vector<float> depths) {
    std::vector<int> order(depths.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<int>(i);
    }
    size_t i = 0;
    while (i + 1 < depths.size()) {
        if (depths[i + 1] < depths[i]) {
            std::swap(depths[i], depths[i + 1]);
            std::swap(order[i], order[i + 1]);
            i = i > 0 ? i - 1 : 0;
        } else {
            ++i;
        }
    }
    return order;
}

SimpleParticleScriptRecord simpleRecord(const Vector3& position, float remaining, float start) {
    return SimpleParticleScriptRecord{position, {0.0f, 0.0f, 0.0f}, 1.0f,  0.0f,
                                      0.0f,     remaining,          start, {1.0f, 1.0f, 1.0f, 1.0f}};
}

} // namespace

class SimpleParticlesTest : public ParticleTestWorld {
protected:
    void SetUp() override {
        ParticleTestWorld::SetUp();
        seedSimpleParticleRandoms();
    }
    template <typename T> T* add(Entity* entity) {
        auto* component = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
        component->reset();
        entity->attachComponent(component);
        return component;
    }
    SimpleEllipsoidEmitter* makeEmitter(Entity* entity) {
        auto* emitter = add<SimpleEllipsoidEmitter>(entity);
        emitter->awake(0);
        return emitter;
    }
};

// The converting read takes the velocity factor by name; a first-form (version 1) value is divided into the
// current scale and a current-form one is kept.
TEST_F(SimpleParticlesTest, AFirstFormVelocityFactorIsConvertedWhenRead) {
    struct Case {
        int32_t version;
        float stored;
        float expected;
    };
    for (const Case& c : {Case{1, 5.0f, 5.0f / kSimpleEmitterVelocityFactorVersion1Divisor},
                          Case{2, 5.0f, 5.0f}, Case{kSimpleEmitterTransferVersion, 0.25f, 0.25f}}) {
        SCOPED_TRACE(c.version);
        Entity* entity = makeEntity();
        SimpleEllipsoidEmitter* emitter = makeEmitter(entity);
        TypeTree tree;
        TypeTreeBuilder builder(&tree, 0, nullptr, 0);
        builder.beginNode(kRootFieldName, SimpleEllipsoidEmitter::kClassName, nullptr, 0);
        builder.setVersion(c.version);
        float factor = 0.0f;
        builder.transfer(factor, "emitterVelocityFactor");
        builder.endNode();
        DynamicArray<uint8_t> bytes;
        uint32_t word = 0;
        std::memcpy(&word, &c.stored, sizeof(word));
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.pushBack(static_cast<uint8_t>(word >> shift));
        }
        ByteArrayPagedInput source(&bytes);
        ConvertingReader reader;
        const auto size = static_cast<uint32_t>(bytes.size());
        reader.initialize(&tree, 0, size, 0).open(&source, 0, size);
        emitter->transferConvertingRead(reader);
        reader.cursor.close();
        EXPECT_FLOAT_EQ(emitter->emitterVelocityFactor, c.expected);
        EXPECT_EQ(emitter->minSize, kSimpleDefaultSize);
    }
}

TEST_F(SimpleParticlesTest, TheRateCarriesItsRemainderAndIsLimitedByTheReservedCount) {
    SimpleEllipsoidEmitter* emitter = makeEmitter(makeEntity());
    emitter->minEmissionRate = emitter->maxEmissionRate = 2.5f;
    emitter->maxLifetime = emitter->minLifetime = 4.0f;
    for (int f = 0; f < 3; ++f) {
        emitter->update(0.1f);
        EXPECT_EQ(emitter->particles.size(), 0u) << f;
    }
    emitter->update(0.1f);
    EXPECT_EQ(emitter->particles.size(), 1u);
    // A lifetime of 0.3 at 2.5 a second reserves one slot: one particle a second at most.
    SimpleEllipsoidEmitter* short_ = makeEmitter(makeEntity());
    short_->minEmissionRate = short_->maxEmissionRate = 2.5f;
    short_->maxLifetime = short_->minLifetime = 0.3f;
    for (int f = 0; f < 10; ++f) {
        short_->update(0.1f);
    }
    EXPECT_EQ(short_->particles.size(), 1u);
}

TEST_F(SimpleParticlesTest, ACountOfZeroOrLessEmitsNothingAndTheLargestStopsAtTheLimit) {
    SimpleEllipsoidEmitter* emitter = makeEmitter(makeEntity());
    emitter->scriptEmit(3);
    ASSERT_EQ(emitter->particles.size(), 3u);
    for (int32_t count : {0, -1, -2, INT_MIN}) {
        emitter->scriptEmit(count);
        EXPECT_EQ(emitter->particles.size(), 3u) << count;
    }
    emitter->scriptEmit(INT_MAX);
    EXPECT_EQ(emitter->particles.size(), static_cast<size_t>(kMaxSimpleParticles));
    emitter->scriptEmit(100);
    EXPECT_EQ(emitter->particles.size(), static_cast<size_t>(kMaxSimpleParticles));
}

TEST_F(SimpleParticlesTest, SettingParticlesKeepsTheLimitAndDropsTheDeadWhoseBoundsStillCount) {
    SimpleEllipsoidEmitter* emitter = makeEmitter(makeEntity());
    std::vector<SimpleParticleScriptRecord> records(20000, simpleRecord({0.0f, 0.0f, 0.0f}, 1.0f, 1.0f));
    emitter->setParticles(records.data(), static_cast<int32_t>(records.size()));
    EXPECT_EQ(emitter->particles.size(), static_cast<size_t>(kMaxSimpleParticles));
    const SimpleParticleScriptRecord mixed[] = {simpleRecord({1.0f, 0.0f, 0.0f}, 1.0f, 1.0f),
                                                simpleRecord({9.0f, 0.0f, 0.0f}, 0.0f, 1.0f),
                                                simpleRecord({2.0f, 0.0f, 0.0f}, 2.0f, 1.0f)};
    emitter->setParticles(mixed, 3);
    ASSERT_EQ(emitter->particles.size(), 2u);
    EXPECT_EQ(emitter->particles[1].position.x, 2.0f);
    EXPECT_EQ(emitter->particles[1].startLifetime, 2.0f);
    EXPECT_EQ(emitter->state.bounds.max.x, 9.0f);
    SimpleParticleScriptRecord out[2];
    EXPECT_TRUE(emitter->getParticles(out, 0, 2));
    EXPECT_FALSE(emitter->getParticles(out, 1, 2));
}

TEST_F(SimpleParticlesTest, TheColourRampShowsItsKeysOverTheParticlesLife) {
    const ColorRGBA32 keys[kSimpleColorKeys] = {
        {0, 0, 0, 0}, {40, 40, 40, 40}, {80, 80, 80, 80}, {120, 120, 120, 120}, {160, 160, 160, 160}};
    // Half life: key 2; about to die: key 4.
    EXPECT_EQ(simpleColorRamp(keys, 5.0f, 10.0f).r, 80);
    EXPECT_EQ(simpleColorRamp(keys, 1.0e-6f, 10.0f).r, 160);
    // Birth: key 1 moved 255/256 of the way towards key 0.
    EXPECT_LE(simpleColorRamp(keys, 10.0f, 10.0f).r, 1);
    // A lifetime that is not a number reads no key past the ramp.
    EXPECT_EQ(simpleColorRamp(keys, std::nanf(""), 10.0f).r, 160);
    EXPECT_EQ(simpleColorRamp(keys, 1.0f, std::nanf("")).r, 160);
}

TEST_F(SimpleParticlesTest, TheAnimatorRemovesParticlesWithoutALifetimeAndShrinksBelowMinusOneToNothing) {
    Entity* entity = makeEntity();
    SimpleEllipsoidEmitter* emitter = makeEmitter(entity);
    emitter->emitting = 0;
    auto* animator = add<SimpleParticleAnimator>(entity);
    animator->sizeGrowth = -2.0f;
    const SimpleParticleScriptRecord records[] = {simpleRecord({0.0f, 0.0f, 0.0f}, 1.0f, 1.0f),
                                                  simpleRecord({1.0f, 0.0f, 0.0f}, 1.0f, 1.0f)};
    emitter->setParticles(records, 2);
    emitter->particles[1].remainingLifetime = std::nanf("");
    emitter->update(0.1f);
    ASSERT_EQ(emitter->particles.size(), 1u);
    EXPECT_EQ(emitter->particles[0].size, 0.0f);
    EXPECT_FALSE(std::isnan(emitter->state.maxReachedSize));
    // A halving a second: 0.5 to the power of the step.
    animator->sizeGrowth = -0.5f;
    emitter->particles[0].size = 1.0f;
    emitter->update(0.5f);
    EXPECT_NEAR(emitter->particles[0].size, std::pow(0.5f, 0.5f), 1e-6f);
    EXPECT_EQ(emitter->state.maxReachedSize, emitter->maxSize);
}

TEST_F(SimpleParticlesTest, TileRectanglesFollowTheTileCountsAndHugeCountsStayInRange) {
    auto* renderer = add<SimpleParticleRenderer>(makeEntity());
    renderer->setXTiles(4);
    renderer->setYTiles(2);
    ASSERT_EQ(renderer->uvRects.size(), 8u);
    EXPECT_EQ(renderer->uvRects[3].x, 0.75f);
    EXPECT_EQ(renderer->uvRects[3].y, 0.5f);
    EXPECT_EQ(renderer->uvRects[3].width, 0.25f);
    EXPECT_EQ(renderer->uvRects[0].y, 0.5f);
    EXPECT_EQ(renderer->uvRects[7].y, 0.0f);
    renderer->setXTiles(1);
    renderer->setYTiles(1);
    EXPECT_TRUE(renderer->uvRects.empty());
    // 100000 x 100000 tiles do not fit 32 bits: the full texture, no rectangle array of a wrapped size.
    renderer->setXTiles(100000);
    renderer->setYTiles(100000);
    EXPECT_TRUE(renderer->uvRects.empty());
    // Cycles whose frame count passes the 32-bit range still pick a tile of the sheet.
    renderer->setXTiles(2);
    renderer->setYTiles(2);
    renderer->cycles = 3.0e9f;
    Entity* entity = renderer->getEntity();
    SimpleEllipsoidEmitter* emitter = makeEmitter(entity);
    emitter->emitting = 0;
    const SimpleParticleScriptRecord records[] = {simpleRecord({0.0f, 0.0f, -5.0f}, 0.3f, 1.0f)};
    emitter->setParticles(records, 1);
    Matrix4x4 view;
    view.setIdentity();
    SimpleParticleVertex vertices[4];
    renderer->buildVertices(*emitter, view, {0.0f, 0.0f, 0.0f}, kQuaternionIdentity, 0.0f, 100.0f, vertices);
    for (const SimpleParticleVertex& v : vertices) {
        EXPECT_GE(v.u, 0.0f);
        EXPECT_LE(v.u, 1.0f);
        EXPECT_GE(v.v, 0.0f);
        EXPECT_LE(v.v, 1.0f);
    }
}

TEST_F(SimpleParticlesTest, TheDepthSortKeepsTheNeighbourExchangeOrder) {
    RandomGenerator random;
    random.seed(9);
    for (size_t n : {size_t{0}, size_t{1}, size_t{3}, size_t{500}, size_t{3000}}) {
        std::vector<float> depths(n);
        for (float& d : depths) {
            // Few distinct values: many ties, whose order the sort must keep.
            d = std::floor(random.nextFloat() * 20.0f) - 10.0f;
        }
        DynamicArray<SimpleParticle> particles;
        particles.resize(n, SimpleParticle{});
        for (size_t i = 0; i < n; ++i) {
            particles[i].size = static_cast<float>(i);
        }
        sortSimpleParticlesByDepth(particles, depths.data());
        const std::vector<int> expected = simpleGnomeOrder(depths);
        for (size_t i = 0; i < n; ++i) {
            ASSERT_EQ(particles[i].size, static_cast<float>(expected[i])) << n << " " << i;
        }
    }
}

TEST_F(SimpleParticlesTest, TheFrameWalksEmittersInTheOrderTheyJoined) {
    SimpleEllipsoidEmitter* first = makeEmitter(makeEntity());
    SimpleEllipsoidEmitter* second = makeEmitter(makeEntity());
    EXPECT_EQ(countActiveSimpleEmitters(), 2u);
    for (SimpleEllipsoidEmitter* e : {first, second}) {
        e->minEmissionRate = 0.0f;
        e->maxEmissionRate = 100.0f;
    }
    // Both draw their rate from one generator: the first to join draws first.
    seedSimpleParticleRandoms();
    RandomGenerator reference;
    reference.seed(5);
    const float firstRate = reference.rangeFloat(100.0f, 0.0f);
    const float secondRate = reference.rangeFloat(100.0f, 0.0f);
    time->activeClock.deltaTime = 0.1f;
    updateAllSimpleEmitters();
    EXPECT_EQ(first->particles.size(), static_cast<size_t>(std::floor(double(firstRate) * 0.1f)));
    EXPECT_EQ(second->particles.size(), static_cast<size_t>(std::floor(double(secondRate) * 0.1f)));
    EXPECT_NE(first->particles.size(), second->particles.size());
    first->getEntity()->deactivate(0);
    EXPECT_EQ(countActiveSimpleEmitters(), 1u);
}

} // namespace vireo
