// Compressed mesh data: every channel of a mesh round-trips within the quantisation of its level, the skin
// weights follow the 1/31 steps, and damaged records (counts that do not match the vertex count, a short
// bone-index list, bone indices past the bones, packed bytes that cannot hold their counts, levels outside
// 1-3) are reported and decompress to an empty mesh instead of writing past the channels; counts stored at
// a bit width of 0 (no bytes at all) beyond what a mesh holds are refused before anything is allocated.
#include "gfx/mesh/CompressedMeshData.h"

#include "MeshTestMeshes.h"
#include "core/memory/Allocator.h"
#include "core/memory/MemoryManager.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace vireo {

namespace {

// Largest difference of one channel's floats between two meshes.
float compressedTestChannelError(const Mesh& a, const Mesh& b, int channel, int floats) {
    const StridedChannel x = a.getChannelBegin(channel);
    const StridedChannel y = b.getChannelBegin(channel);
    float worst = 0.0f;
    for (uint32_t v = 0; v < a.getVertexCount(); ++v) {
        const auto* p = reinterpret_cast<const float*>(x.pointer + v * x.stride);
        const auto* q = reinterpret_cast<const float*>(y.pointer + v * y.stride);
        for (int k = 0; k < floats; ++k) {
            worst = std::max(worst, std::fabs(p[k] - q[k]));
        }
    }
    return worst;
}

} // namespace

TEST(CompressedMeshDataTest, EveryLevelRoundTripsWithinItsQuantisation) {
    // One quantisation step of each level (values are truncated) over the grid's ranges of 2.5 and less, plus
    // the reconstruction of a normal from two of its components.
    const float positionTolerance[3] = {1e-5f, 4e-5f, 2.5e-3f};
    const float normalTolerance[3] = {1e-2f, 1e-2f, 4e-2f};
    for (int level = 1; level <= 3; ++level) {
        Mesh original(kMemLabelMeshData, kCreateRegistered);
        buildMeshTestGrid(original);
        CompressedMeshData data;
        ASSERT_TRUE(data.compress(original, level));
        Mesh restored(kMemLabelMeshData, kCreateRegistered);
        Matrix4x4 poses[2];
        restored.setBindPoses(poses, 2);
        ASSERT_TRUE(data.decompress(restored));
        ASSERT_EQ(restored.getVertexCount(), original.getVertexCount());
        EXPECT_EQ(restored.getChannelMask(), original.getChannelMask());
        EXPECT_EQ(std::memcmp(restored.indexBuffer.data(), original.indexBuffer.data(),
                              original.indexBuffer.size()),
                  0);
        EXPECT_LE(compressedTestChannelError(original, restored, kVertexChannelPosition, 3),
                  positionTolerance[level - 1]);
        EXPECT_LE(compressedTestChannelError(original, restored, kVertexChannelNormal, 3),
                  normalTolerance[level - 1]);
        EXPECT_LE(compressedTestChannelError(original, restored, kVertexChannelTangent, 4),
                  normalTolerance[level - 1]);
        EXPECT_LE(compressedTestChannelError(original, restored, kVertexChannelTexCoord0, 2), 5e-3f);
        EXPECT_LE(compressedTestChannelError(original, restored, kVertexChannelTexCoord1, 2), 5e-3f);
        uint32_t a[30], b[30];
        original.getColors32(a);
        restored.getColors32(b);
        EXPECT_EQ(std::memcmp(a, b, sizeof(a)), 0);
        ASSERT_EQ(restored.boneWeights.size(), original.boneWeights.size());
        for (size_t v = 0; v < original.boneWeights.size(); ++v) {
            EXPECT_NEAR(restored.boneWeights[v].weight[0], original.boneWeights[v].weight[0],
                        1.0f / 31.0f + 1e-6f);
            EXPECT_EQ(restored.boneWeights[v].boneIndex[0], original.boneWeights[v].boneIndex[0]);
        }
    }
}

TEST(CompressedMeshDataTest, SkinWeightsFollowTheThirtyFirstSteps) {
    struct Case {
        BoneWeights4 in;
        BoneWeights4 out;
    };
    const Case cases[] = {
        {{{1, 0, 0, 0}, {3, 0, 0, 0}}, {{1, 0, 0, 0}, {3, 0, 0, 0}}},
        {{{0, 0, 0, 0}, {2, 1, 1, 1}}, {{1, 0, 0, 0}, {2, 0, 0, 0}}},
        {{{0.25f, 0.25f, 0.25f, 0.25f}, {1, 2, 3, 0}},
         {{7 / 31.f, 7 / 31.f, 7 / 31.f, 10 / 31.f}, {1, 2, 3, 0}}},
        {{{0.5f, 0.5f, 0, 0}, {1, 2, 0, 0}}, {{15 / 31.f, 16 / 31.f, 0, 0}, {1, 2, 0, 0}}},
    };
    Mesh mesh(kMemLabelMeshData, kCreateRegistered);
    const Vector3 positions[4] = {};
    mesh.setVertices(positions, 4);
    BoneWeights4 weights[4];
    for (int i = 0; i < 4; ++i) {
        weights[i] = cases[i].in;
    }
    ASSERT_TRUE(mesh.setBoneWeights(weights, 4));
    CompressedMeshData data;
    ASSERT_TRUE(data.compress(mesh, 2));
    Mesh restored(kMemLabelMeshData, kCreateRegistered);
    ASSERT_TRUE(data.decompress(restored));
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(restored.boneWeights[i].weight[k], cases[i].out.weight[k]) << i << " " << k;
            EXPECT_EQ(restored.boneWeights[i].boneIndex[k], cases[i].out.boneIndex[k]) << i << " " << k;
        }
    }
}

TEST(CompressedMeshDataTest, AnEmptyMeshDecompressesWithoutChannels) {
    Mesh empty(kMemLabelMeshData, kCreateRegistered);
    CompressedMeshData data;
    ASSERT_TRUE(data.compress(empty, 1));
    Mesh restored(kMemLabelMeshData, kCreateRegistered);
    ASSERT_TRUE(data.decompress(restored));
    EXPECT_EQ(restored.getVertexCount(), 0u);
    // Zero UV values are four per vertex of zero vertices: that must not invent a second UV set.
    EXPECT_EQ(restored.getChannelMask(), 0u);
    EXPECT_TRUE(restored.indexBuffer.empty());
}

TEST(CompressedMeshDataTest, LevelsOutsideOneToThreeAreRefused) {
    Mesh mesh(kMemLabelMeshData, kCreateRegistered);
    buildMeshTestGrid(mesh);
    for (int level : {0, 4, -1}) {
        ReportCapture reports;
        CompressedMeshData data;
        EXPECT_FALSE(data.compress(mesh, level));
        EXPECT_EQ(reports.count(), 1u);
        EXPECT_EQ(data.vertices.count, 0u);
    }
}

TEST(CompressedMeshDataTest, DamagedRecordsAreRefusedAndLeaveAnEmptyMesh) {
    using Damage = std::function<void(CompressedMeshData&)>;
    const Damage damages[] = {
        [](CompressedMeshData& d) { d.normals.count += 2; },             // more normals than vertices
        [](CompressedMeshData& d) { d.colors.count = 3; },               // fewer colours than vertices
        [](CompressedMeshData& d) { d.uv.count = 6; },                   // UVs of neither one nor two sets
        [](CompressedMeshData& d) { d.vertices.count += 1; },            // not a whole number of vertices
        [](CompressedMeshData& d) { d.boneIndices.count -= 5; },         // bone indices run short
        [](CompressedMeshData& d) { d.triangles.bytes.resize(3); },      // packed bytes too few
        [](CompressedMeshData& d) { d.tangentSigns.bitsPerValue = 40; }, // width past 32
        [](CompressedMeshData& d) {                                      // a bone past the two bind poses
            std::vector<uint32_t> bones(d.boneIndices.count, 0);
            d.boneIndices.unpackU32(bones.data());
            bones.back() = 9;
            d.boneIndices = BitPackedIntArray();
            d.boneIndices.packU32(bones.data(), static_cast<uint32_t>(bones.size()));
        },
    };
    int i = 0;
    for (const Damage& damage : damages) {
        Mesh original(kMemLabelMeshData, kCreateRegistered);
        buildMeshTestGrid(original);
        CompressedMeshData data;
        ASSERT_TRUE(data.compress(original, 2));
        damage(data);
        Mesh restored(kMemLabelMeshData, kCreateRegistered);
        Matrix4x4 poses[2];
        restored.setBindPoses(poses, 2);
        ReportCapture reports;
        EXPECT_FALSE(data.decompress(restored)) << "damage " << i;
        EXPECT_GE(reports.count(), 1u) << "damage " << i;
        EXPECT_EQ(restored.getVertexCount(), 0u) << "damage " << i;
        EXPECT_TRUE(restored.indexBuffer.empty()) << "damage " << i;
        ++i;
    }
}

namespace {

// The peak bytes of every allocator the memory manager serves a label from, in label order.
std::vector<size_t> compressedTestAllocatorPeaks() {
    std::vector<size_t> peaks;
    for (MemoryLabel label = 0; label < kMemLabelCount; ++label) {
        const Allocator* allocator = getMemoryManager()->getAllocatorForLabel(label);
        peaks.push_back(allocator != nullptr ? allocator->peakAllocatedBytes() : 0);
    }
    return peaks;
}

} // namespace

// A count stored at a bit width of 0 needs no bytes, so the byte check lets any count through: the counts
// are bounded by what the mesh can hold before the decoder sizes anything by them.
TEST(CompressedMeshDataTest, HugeCountsOfZeroBitWidthAreRefusedBeforeAnythingIsAllocated) {
    // A rise of any allocator's peak above this would be an allocation sized by a stored count.
    constexpr size_t kLargestRise = 8u << 20;
    using Damage = std::function<void(CompressedMeshData&)>;
    const Damage damages[] = {
        [](CompressedMeshData& d) { d.triangles.count = kMaxMeshIndices + 1; },
        [](CompressedMeshData& d) { d.triangles.count = 0xFFFFFFFFu; },
        [](CompressedMeshData& d) { d.weights.count = 0x4000000u; },
        [](CompressedMeshData& d) { d.boneIndices.count = 0x4000000u; },
        [](CompressedMeshData& d) { d.bindPoses.count = 16u * (kMaxMeshBindPoses + 1); },
        [](CompressedMeshData& d) { d.bindPoses.count = 0xFFFFFFF0u; },
    };
    int i = 0;
    for (const Damage& damage : damages) {
        Mesh original(kMemLabelMeshData, kCreateRegistered);
        buildMeshTestGrid(original);
        CompressedMeshData data;
        ASSERT_TRUE(data.compress(original, 2));
        damage(data);
        for (BitPackedIntArray* array : {&data.triangles, &data.weights, &data.boneIndices}) {
            if (array->count > 0x10000u) {
                array->bitsPerValue = 0;
                array->bytes.clear();
            }
        }
        if (data.bindPoses.count > 0x10000u) {
            data.bindPoses.bitsPerValue = 0;
            data.bindPoses.bytes.clear();
        }
        Mesh restored(kMemLabelMeshData, kCreateRegistered);
        const std::vector<size_t> before = compressedTestAllocatorPeaks();
        ReportCapture reports;
        EXPECT_FALSE(data.decompress(restored)) << "damage " << i;
        const std::vector<size_t> after = compressedTestAllocatorPeaks();
        EXPECT_GE(reports.count(), 1u) << "damage " << i;
        EXPECT_EQ(restored.getVertexCount(), 0u) << "damage " << i;
        EXPECT_TRUE(restored.indexBuffer.empty()) << "damage " << i;
        EXPECT_TRUE(restored.bindPoses.empty()) << "damage " << i;
        for (size_t label = 0; label < before.size(); ++label) {
            EXPECT_LE(after[label] - before[label], kLargestRise) << "damage " << i << ", label " << label;
        }
        ++i;
    }
}

} // namespace vireo
