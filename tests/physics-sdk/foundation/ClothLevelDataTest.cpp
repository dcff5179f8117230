// The cloth's level constraints: a level count of 1 builds no further level and solving does nothing; a
// request of 12 builds 10 levels whose section reads back to the same bytes, and a copy equals its
// source; the distance rule of the solve against closed forms (free pairs meet halfway, a static
// particle stays and its partner goes the whole way, two static particles and a skipped particle stay,
// only-stretch leaves a pair closer than its length, the direct length and the stiffness are used when
// asked); a removed particle follows the movement of its weighted neighbours; disabling a particle walks
// its weight lists once each, also when stored lists form a cycle or a chain too deep for a recursion; a
// solve over fewer particles than the data names is refused.
#include "ClothTestSupport.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "support/PhysicsByteStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vireo::physicssdk {

namespace {

std::vector<uint8_t> levelTestSection(const ClothLevelData& data, bool swap) {
    PhysicsByteStream stream;
    data.writeSection(stream, swap);
    return stream.bytes;
}

// A strip of particles 0 .. n-1 along x, one unit apart, with an edge between neighbours and a diagonal
// edge from i to i + 2 on every even i.
struct LevelTestChain {
    std::vector<Vector3> positions;
    std::vector<ClothEdgeRecord> edges;

    explicit LevelTestChain(uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) {
            positions.push_back(Vector3{float(i), float(i % 2) * 0.5f, 0.0f});
        }
        for (uint32_t i = 0; i + 1 < n; ++i) {
            add(i, i + 1);
            if (i % 2 == 0 && i + 2 < n) {
                add(i, i + 2);
            }
        }
    }
    void add(uint32_t a, uint32_t b) {
        ClothEdgeRecord e{};
        e.corners[0] = int32_t(a);
        e.corners[1] = int32_t(b);
        const Vector3 d{positions[b].x - positions[a].x, positions[b].y - positions[a].y, 0.0f};
        e.values[0] = d.length();
        edges.push_back(e);
    }
    void build(ClothLevelData& data, int32_t levels) const {
        data.build(levels, uint32_t(edges.size()), &edges[0].corners[0], &edges[0].corners[1],
                   &edges[0].values[0], sizeof(ClothEdgeRecord), uint32_t(positions.size()), positions.data(),
                   sizeof(Vector3));
    }
};

// Two levels over the given particles: every particle survives to level 1, with the constraints given.
void levelTestTwoLevels(ClothLevelData& data, uint32_t particles,
                        const std::vector<ClothLevelConstraint>& level1) {
    data.reset();
    data.levelCount = 2;
    data.particleRecords.resize(particles, ClothParticleLevelRecord{1, 0, -1, -1});
    for (uint32_t p = 0; p < particles; ++p) {
        data.levelParticles[0].pushBack(int32_t(p));
        data.levelParticles[1].pushBack(int32_t(p));
    }
    for (const ClothLevelConstraint& c : level1) {
        data.addConstraint(1, c);
    }
}

float levelTestDistance(const Vector3& a, const Vector3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

} // namespace

using ClothLevelDataTest = ClothTest;

TEST_F(ClothLevelDataTest, ALevelCountOfOneBuildsNoFurtherLevelAndSolvingMovesNothing) {
    const LevelTestChain chain(9);
    ClothLevelData data;
    data.randomSource = clothTestRandom;
    chain.build(data, 1);
    EXPECT_EQ(data.levelCount, 1);
    EXPECT_EQ(data.levelParticles[0].size(), 9u);
    for (int32_t l = 0; l < kClothMaxLevels; ++l) {
        EXPECT_EQ(data.levelConstraints[l].size(), 0u);
    }
    std::vector<Vector3> moved = chain.positions;
    moved[3].x += 5.0f;
    const std::vector<Vector3> before = moved;
    data.solve(9, moved.data(), 12, nullptr, 0, nullptr, 0, 4, false, false, 1.0f);
    for (size_t i = 0; i < moved.size(); ++i) {
        EXPECT_EQ(moved[i].x, before[i].x);
    }
}

TEST_F(ClothLevelDataTest, TwelveRequestedLevelsBuildTenWhoseSectionReadsBack) {
    const LevelTestChain chain(400);
    ClothLevelData data;
    data.randomSource = clothTestRandom;
    chain.build(data, 12);
    EXPECT_EQ(data.levelCount, 10);
    for (bool swap : {false, true}) {
        const std::vector<uint8_t> bytes = levelTestSection(data, swap);
        PhysicsByteStream stream;
        stream.bytes = bytes;
        ClothLevelData read;
        ASSERT_TRUE(read.readSection(stream, swap));
        EXPECT_EQ(stream.bytesLeft(), 0u);
        EXPECT_EQ(levelTestSection(read, swap), bytes);
        ClothLevelData copy;
        ASSERT_TRUE(copy.assign(read));
        EXPECT_EQ(levelTestSection(copy, swap), bytes);
    }
    // Every particle is listed at every level up to its top level, and only there.
    for (uint32_t p = 0; p < data.particleCount(); ++p) {
        for (int32_t l = 0; l < data.levelCount; ++l) {
            bool listed = false;
            for (int32_t q : data.levelParticles[l]) {
                listed = listed || q == int32_t(p);
            }
            EXPECT_EQ(listed, l <= data.particleRecords[p].topLevel) << "particle " << p << " level " << l;
        }
    }
}

TEST_F(ClothLevelDataTest, TheDistanceRuleMeetsItsClosedForms) {
    struct Case {
        const char* name;
        uint32_t flags0, flags1;
        bool onlyStretch, useDirect;
        float length, direct, stiffness;
        float expected0, expected1; // x of the two particles after one iteration, from 0 and 2
    };
    // Particles start at x = 0 and x = 2 with inverse masses 1 and 3 (static: 0).
    const Case cases[] = {
        {"free pair pulled to length 1", 0, 0, false, false, 1.0f, 0.0f, 1.0f, 0.25f, 1.25f},
        {"stiffness halves the length", 0, 0, false, false, 2.0f, 0.0f, 0.5f, 0.25f, 1.25f},
        {"the direct length when asked", 0, 0, false, true, 7.0f, 1.0f, 1.0f, 0.25f, 1.25f},
        {"a static particle stays", kClothParticleStatic, 0, false, false, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f},
        {"two static particles stay", kClothParticleStatic, kClothParticleStatic, false, false, 1.0f, 0.0f,
         1.0f, 0.0f, 2.0f},
        {"a skipped particle stays", kClothParticleSkipDistance, 0, false, false, 1.0f, 0.0f, 1.0f, 0.0f,
         2.0f},
        {"only stretch leaves a close pair", 0, 0, true, false, 3.0f, 0.0f, 1.0f, 0.0f, 2.0f},
        {"only stretch pulls a far pair", 0, 0, true, false, 1.0f, 0.0f, 1.0f, 0.25f, 1.25f},
        {"a pair closer than its length is pushed", 0, 0, false, false, 3.0f, 0.0f, 1.0f, -0.25f, 2.75f},
    };
    for (const Case& c : cases) {
        ClothLevelData data;
        levelTestTwoLevels(data, 2, {ClothLevelConstraint{0, 1, c.length, c.direct, 0}});
        std::vector<Vector3> p = {{0, 0, 0}, {2, 0, 0}};
        const uint32_t flags[2] = {c.flags0, c.flags1};
        const float inverseMasses[2] = {1.0f, 3.0f};
        data.solve(2, p.data(), 12, flags, 4, inverseMasses, 4, 1, c.useDirect, c.onlyStretch, c.stiffness);
        EXPECT_FLOAT_EQ(p[0].x, c.expected0) << c.name;
        EXPECT_FLOAT_EQ(p[1].x, c.expected1) << c.name;
    }
}

TEST_F(ClothLevelDataTest, ManyIterationsBringAStaticAndAFreeParticleToTheirLength) {
    ClothLevelData data;
    levelTestTwoLevels(data, 3, {{0, 1, 1.5f, 0.0f, 0}, {1, 2, 1.5f, 0.0f, 0}});
    std::vector<Vector3> p = {{0, 0, 0}, {4, 1, 0}, {5, -3, 2}};
    const uint32_t flags[3] = {kClothParticleStatic, 0, 0};
    data.solve(3, p.data(), 12, flags, 4, nullptr, 0, 200, false, false, 1.0f);
    EXPECT_EQ(p[0].x, 0.0f);
    EXPECT_NEAR(levelTestDistance(p[0], p[1]), 1.5f, 1e-4f);
    EXPECT_NEAR(levelTestDistance(p[1], p[2]), 1.5f, 1e-4f);
}

TEST_F(ClothLevelDataTest, ARemovedParticleFollowsItsWeightedNeighbours) {
    // Particles 0 and 2 reach level 1; particle 1 was removed there with weights 0.25 and 0.75.
    ClothLevelData data;
    levelTestTwoLevels(data, 3, {{0, 2, 1.0f, 0.0f, 0}});
    data.particleRecords[1] = ClothParticleLevelRecord{0, 2, 0, -1};
    data.levelParticles[1].clear();
    data.levelParticles[1].pushBack(0);
    data.levelParticles[1].pushBack(2);
    data.weightIndices.pushBack(0);
    data.weights.pushBack(0.25f);
    data.weightIndices.pushBack(2);
    data.weights.pushBack(0.75f);
    std::vector<Vector3> p = {{0, 0, 0}, {1, 5, 0}, {3, 0, 0}};
    data.solve(3, p.data(), 12, nullptr, 0, nullptr, 0, 1, false, false, 1.0f);
    // Equal inverse masses: 0 moves +1, 2 moves -1; particle 1 moves by 0.25 x 1 + 0.75 x -1.
    EXPECT_FLOAT_EQ(p[0].x, 1.0f);
    EXPECT_FLOAT_EQ(p[2].x, 2.0f);
    EXPECT_FLOAT_EQ(p[1].x, 1.0f - 0.5f);
    EXPECT_FLOAT_EQ(p[1].y, 5.0f);
}

TEST_F(ClothLevelDataTest, DisablingWalksEachWeightListOnceAlsoThroughACycle) {
    // Particle 2 was interpolated from 1, 1 from 0, and (as stored data may say) 0 from 2 again.
    ClothLevelData data;
    levelTestTwoLevels(data, 4, {{0, 3, 1.0f, 1.0f, 0}, {1, 3, 1.0f, 1.0f, 0}, {2, 3, 1.0f, 1.0f, 0}});
    data.weightIndices.pushBack(1);
    data.weights.pushBack(1.0f);
    data.weightIndices.pushBack(0);
    data.weights.pushBack(1.0f);
    data.weightIndices.pushBack(2);
    data.weights.pushBack(1.0f);
    data.particleRecords[2].firstWeight = 0;
    data.particleRecords[2].weightCount = 1;
    data.particleRecords[1].firstWeight = 1;
    data.particleRecords[1].weightCount = 1;
    data.particleRecords[0].firstWeight = 2;
    data.particleRecords[0].weightCount = 1;
    // The same data through the section reader, which accepts it: cycles are not an index fault.
    PhysicsByteStream stream;
    data.writeSection(stream, false);
    ClothLevelData stored;
    ASSERT_TRUE(stored.readSection(stream, false));
    for (ClothLevelData* d : {&data, &stored}) {
        d->disableParticle(2);
        for (uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(d->levelConstraints[1][i].disabled, 1) << "constraint " << i;
            EXPECT_EQ(d->particleRecords[i].weightCount, 0) << "particle " << i;
        }
    }
    // A long chain of interpolations is walked without growing the stack: each particle from the next.
    const uint32_t chain = 200000;
    ClothLevelData deep;
    levelTestTwoLevels(deep, chain, {{0, 1, 1.0f, 1.0f, 0}});
    for (uint32_t i = 0; i + 1 < chain; ++i) {
        deep.weightIndices.pushBack(int32_t(i + 1));
        deep.weights.pushBack(1.0f);
        deep.particleRecords[i].firstWeight = int32_t(i);
        deep.particleRecords[i].weightCount = 1;
    }
    deep.disableParticle(0);
    EXPECT_EQ(deep.particleRecords[chain - 2].weightCount, 0);
    // A particle interpolated from nobody disables its own constraints only.
    ClothLevelData single;
    levelTestTwoLevels(single, 3, {{0, 1, 1.0f, 1.0f, 0}, {1, 2, 1.0f, 1.0f, 0}});
    single.disableParticle(0);
    EXPECT_EQ(single.levelConstraints[1][0].disabled, 1);
    EXPECT_EQ(single.levelConstraints[1][1].disabled, 0);
}

TEST_F(ClothLevelDataTest, ASolveOverFewerParticlesThanTheDataNamesIsRefused) {
    ClothLevelData data;
    levelTestTwoLevels(data, 3, {{0, 2, 1.0f, 1.0f, 0}});
    std::vector<Vector3> p = {{0, 0, 0}, {5, 0, 0}};
    data.solve(2, p.data(), 12, nullptr, 0, nullptr, 0, 4, false, false, 1.0f);
    EXPECT_EQ(p[1].x, 5.0f);
    EXPECT_EQ(reportsOf(kPhysicsErrorInvalidParameter), 1u);
}

TEST_F(ClothLevelDataTest, ASectionWithAnIndexPastItsArrayIsRefusedAndReset) {
    ClothLevelData data;
    levelTestTwoLevels(data, 3, {{0, 2, 1.0f, 1.0f, 0}});
    data.weightIndices.pushBack(2);
    data.weights.pushBack(1.0f);
    data.particleRecords[1] = ClothParticleLevelRecord{0, 1, 0, -1};
    for (int which = 0; which < 3; ++which) {
        ClothLevelData bad;
        ASSERT_TRUE(bad.assign(data));
        if (which == 0) {
            bad.levelConstraints[1][0].particle1 = 3;
        } else if (which == 1) {
            bad.weightIndices[0] = 3;
        } else {
            bad.levelParticles[0][2] = -1;
        }
        PhysicsByteStream stream;
        bad.writeSection(stream, true);
        ClothLevelData read;
        EXPECT_FALSE(read.readSection(stream, true)) << which;
        EXPECT_EQ(read.levelCount, 0);
        EXPECT_EQ(read.particleRecords.size(), 0u);
        ASSERT_FALSE(m_stream.reports.empty());
        EXPECT_EQ(m_stream.reports.back().code, kPhysicsErrorInternal);
    }
}

} // namespace vireo::physicssdk
