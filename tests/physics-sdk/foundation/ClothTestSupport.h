#pragma once
// What the cloth tests share: a fixture that starts cooking on a counting allocator and a recording
// report stream (and checks at the end that no assertion was reported and no block is left), the fixed
// pseudo-random sequence the reference script uses, and the reference grid cloth's description.

#include "ClothCookingReferenceTable.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/cooking/ClothMeshData.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vireo::physicssdk {

namespace {

uint32_t g_clothTestRandomState = kClothReferenceSeed;

// x = (x * 1103515245 + 12345) mod 2^31, answering (x >> 16) & 0x7FFF: the script's sequence.
int clothTestRandom() {
    g_clothTestRandomState = (g_clothTestRandomState * 1103515245u + 12345u) & 0x7FFFFFFFu;
    return int((g_clothTestRandomState >> 16) & 0x7FFF);
}

void clothTestSeed(uint32_t seed) {
    g_clothTestRandomState = seed;
}

// The reference grid: eighteen triangles of three source vertices each, welded within the tolerance.
ClothMeshDescription clothReferenceGrid() {
    ClothMeshDescription d;
    d.kind = kClothPrimitiveTriangles;
    d.vertexCount = sizeof(kClothReferencePositions) / sizeof(kClothReferencePositions[0]);
    d.positionStride = 12;
    d.positions = kClothReferencePositions;
    d.triangleCount = sizeof(kClothReferenceTriangles) / sizeof(kClothReferenceTriangles[0]);
    d.triangleStride = 12;
    d.triangles = kClothReferenceTriangles;
    d.levelCount = kClothReferenceLevels;
    d.weldTolerance = kClothReferenceTolerance;
    d.flags = kClothMeshWeldVertices;
    return d;
}

} // namespace

class ClothTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(initPhysicsCooking(&m_allocator, &m_stream));
        clothTestSeed(kClothReferenceSeed);
    }
    void TearDown() override {
        EXPECT_TRUE(m_stream.assertions.empty()) << m_stream.assertions[0].message;
        closePhysicsCooking();
        EXPECT_EQ(m_allocator.liveBlocks(), 0u);
    }
    // The reports of a code since the start.
    size_t reportsOf(int32_t code) const {
        size_t n = 0;
        for (const auto& r : m_stream.reports) {
            n += r.code == code ? 1 : 0;
        }
        return n;
    }

    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
};

} // namespace vireo::physicssdk
