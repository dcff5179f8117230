// Processor skinning: a table of skinned vertex sets (1, 2 and 4 bones per vertex; positions, with normals,
// with normals and tangents; with and without blend shapes) skinned by jobs on a job queue of several
// workers and matched against a plain double-precision reference computed here; the copy and blend-only
// paths; writes that stay inside the skinned channels whatever the destination stride; both kernel sets on
// streams that also hold colours and UVs (the channels where the job's offsets put them, the other bytes
// untouched); the SSE2 kernels turned off by the start-up's processor record; and the two-bone
// view of a vertex whose first two weights are both zero; the three blend-shape accumulation kernels against
// a plain per-record sum, over counts that do and do not fill whole groups of four; the bone matrices'
// product against the plain matrix product, bit for bit, also when it overwrites a factor.
#include "gfx/mesh/Skinning.h"
#include "gfx/mesh/Mesh.h"
#include "support/SkinningCases.h"

#include "core/jobs/JobQueue.h"
#include "core/startup/CpuFeatures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace vireo {

class SkinningTableTest : public testing::TestWithParam<SkinCase> {};

TEST_P(SkinningTableTest, JobsOnSeveralWorkersMatchTheScalarReference) {
    constexpr int kJobs = 6;
    std::vector<std::unique_ptr<SkinFixture>> fixtures;
    std::vector<SkinningJob> jobs;
    for (int i = 0; i < kJobs; ++i) {
        fixtures.push_back(std::make_unique<SkinFixture>(GetParam(), 1234u + static_cast<uint32_t>(i)));
        jobs.push_back(fixtures.back()->makeJob());
    }
    JobQueue queue(4, 4, -1);
    const int32_t group = queue.createGroup(kJobs);
    ASSERT_GE(group, 0);
    for (SkinningJob& job : jobs) {
        ASSERT_TRUE(queue.scheduleJob(group, runSkinningJob, &job, nullptr));
    }
    queue.waitForGroup(group);
    queue.shutdown();
    for (int i = 0; i < kJobs; ++i) {
        expectMatchesReference(*fixtures[static_cast<size_t>(i)], "queued job");
        jobs[static_cast<size_t>(i)].releaseBuffer();
    }
}

TEST_P(SkinningTableTest, ScalarKernelsMatchTheReference) {
    SkinFixture fixture(GetParam(), 99);
    SkinningJob job = fixture.makeJob();
    if (GetParam().blendShapes) {
        // The scalar kernels skin what the blend stage produced: run the stage into a buffer of our own.
        std::vector<float> blended(fixture.source.size());
        applyBlendShapes(job, blended.data());
        job.sourceVertices = blended.data();
        skinVerticesScalar(job);
    } else {
        skinVerticesScalar(job);
    }
    expectMatchesReference(fixture, "scalar kernels");
    job.releaseBuffer();
}

INSTANTIATE_TEST_SUITE_P(Table, SkinningTableTest, testing::ValuesIn(skinningCaseTable()));

TEST(BoneMatrixProductTest, EqualsThePlainProductBitForBitAlsoOverEitherFactor) {
    Matrix4x4 identity;
    identity.setIdentity();
    Matrix4x4 placed;
    placed.setTranslationRotationScale({1.5f, -2.0f, 0.25f}, {0.1825742f, 0.3651484f, 0.5477226f, 0.7302967f},
                                       {2.0f, 0.5f, 3.0f});
    Matrix4x4 uneven;
    for (int i = 0; i < 16; ++i) {
        uneven.m[i] = std::sin(1.37f * static_cast<float>(i) + 0.3f) * (i % 3 == 0 ? 1e3f : 1e-2f);
    }
    const Matrix4x4* const factors[] = {&identity, &placed, &uneven};
    for (const Matrix4x4* a : factors) {
        for (const Matrix4x4* b : factors) {
            Matrix4x4 plain;
            multiplyMatrix4x4(*a, *b, plain);
            Matrix4x4 product;
            multiplyBoneMatrices(*a, *b, product);
            EXPECT_EQ(std::memcmp(product.m, plain.m, sizeof(plain.m)), 0);
            Matrix4x4 overA = *a;
            multiplyBoneMatrices(overA, *b, overA);
            EXPECT_EQ(std::memcmp(overA.m, plain.m, sizeof(plain.m)), 0);
            Matrix4x4 overB = *b;
            multiplyBoneMatrices(*a, overB, overB);
            EXPECT_EQ(std::memcmp(overB.m, plain.m, sizeof(plain.m)), 0);
        }
    }
}

TEST(SkinningJobTest, NoBonesAndNoBlendShapesCopiesTheSourceByteForByte) {
    SkinFixture fixture({4, kSkinTangents, false}, 5);
    SkinningJob job = fixture.makeJob();
    job.boneCount = 0;
    executeSkinningJob(job);
    EXPECT_EQ(0, std::memcmp(fixture.destination.data(), fixture.source.data(), fixture.source.size() * 4));
    job.releaseBuffer();
}

TEST(SkinningJobTest, BlendShapesWithoutBonesWriteTheBlendedVerticesUnnormalised) {
    SkinFixture fixture({4, kSkinTangents, true}, 6);
    SkinningJob job = fixture.makeJob();
    job.boneCount = 0;
    executeSkinningJob(job);
    std::vector<double> blended;
    fixture.referenceBlend(blended);
    for (size_t i = 0; i < blended.size(); ++i) {
        ASSERT_NEAR(fixture.destination[i], blended[i], 1e-5) << i;
    }
    job.releaseBuffer();
}

TEST(SkinningJobTest, WritesStayInsideTheSkinnedChannelsOfWideDestinationVertices) {
    // Destination vertices of 64 bytes whose bytes after the skinned channels belong to other channels:
    // skinning, the last vertex included, must not touch them.
    for (SkinChannels channels : {kSkinPositions, kSkinNormals, kSkinTangents}) {
        SkinFixture fixture({4, channels, false}, 7);
        constexpr int32_t kWide = 64;
        std::vector<uint8_t> wide(static_cast<size_t>(kSkinTestVertexCount) * kWide, 0xAB);
        SkinningJob job = fixture.makeJob();
        job.destinationVertices = wide.data();
        job.destinationStride = kWide;
        executeSkinningJob(job);
        for (int32_t v = 0; v < kSkinTestVertexCount; ++v) {
            const uint8_t* vertex = wide.data() + static_cast<size_t>(v) * kWide;
            for (int32_t b = fixture.stride; b < kWide; ++b) {
                ASSERT_EQ(vertex[b], 0xAB) << "vertex " << v << " byte " << b;
            }
            ASSERT_NEAR(reinterpret_cast<const float*>(vertex)[0], fixture.vertexAt(fixture.expected, v)[0],
                        1e-3f);
        }
        job.releaseBuffer();
    }
}

TEST(SkinningJobTest, OneVertexSkinsThroughTheExactLoadsOnly) {
    SkinFixture fixture({2, kSkinNormals, false}, 8);
    SkinningJob job = fixture.makeJob();
    // Exactly one vertex in a heap block of its own size: a 16-byte load at the normal would read past it.
    std::vector<uint8_t> lone(24);
    std::memcpy(lone.data(), fixture.source.data(), 24);
    std::vector<uint8_t> out(24);
    job.sourceVertices = lone.data();
    job.destinationVertices = out.data();
    job.vertexCount = 1;
    ASSERT_TRUE(skinVerticesSse2(job));
    const float* got = reinterpret_cast<const float*>(out.data());
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(got[k], fixture.expected[static_cast<size_t>(k)], 2e-3f) << k;
    }
    job.releaseBuffer();
}

namespace {

// A first stream that holds more than the skinned channels: where the position, normal and tangent lie in
// a vertex of stride bytes; the bytes between them belong to colours and UVs.
struct WideSkinLayout {
    const char* name;
    int32_t stride;
    int32_t normalOffset;
    int32_t tangentOffset;
};

// Position, normal, colour, UV0, tangent (the channel order of a vertex stream), and position, colour,
// normal, UV0, UV1, tangent.
constexpr WideSkinLayout kWideSkinLayouts[] = {{"normal, colour, uv, tangent", 52, 12, 36},
                                               {"colour, normal, two uvs, tangent", 60, 16, 44}};
constexpr uint8_t kWideSkinOtherByte = 0xC3;

enum class SkinKernels { kSse2, kScalar };

// Spreads the fixture's packed vertices (position, normal, tangent) into the wide layout, the other bytes
// kWideSkinOtherByte.
std::vector<uint8_t> wideSkinVertices(SkinFixture& fixture, std::vector<float>& packed,
                                      const WideSkinLayout& layout) {
    std::vector<uint8_t> wide(static_cast<size_t>(kSkinTestVertexCount) * layout.stride, kWideSkinOtherByte);
    for (int32_t v = 0; v < kSkinTestVertexCount; ++v) {
        uint8_t* vertex = wide.data() + static_cast<size_t>(v) * layout.stride;
        const float* from = fixture.vertexAt(packed, v);
        std::memcpy(vertex, from, 12);
        if (fixture.skinCase.channels != kSkinPositions) {
            std::memcpy(vertex + layout.normalOffset, from + 3, 12);
        }
        if (fixture.skinCase.channels == kSkinTangents) {
            std::memcpy(vertex + layout.tangentOffset, from + 6, 16);
        }
    }
    return wide;
}

// Gathers the skinned channels of the wide vertices back into the fixture's packed destination and checks
// that no other byte changed.
void gatherWideSkinVertices(SkinFixture& fixture, const std::vector<uint8_t>& wide,
                            const WideSkinLayout& layout) {
    const int32_t normalEnd = layout.normalOffset + 12;
    const int32_t tangentEnd = layout.tangentOffset + 16;
    const bool normals = fixture.skinCase.channels != kSkinPositions;
    const bool tangents = fixture.skinCase.channels == kSkinTangents;
    for (int32_t v = 0; v < kSkinTestVertexCount; ++v) {
        const uint8_t* vertex = wide.data() + static_cast<size_t>(v) * layout.stride;
        float* to = fixture.vertexAt(fixture.destination, v);
        std::memcpy(to, vertex, 12);
        if (normals) {
            std::memcpy(to + 3, vertex + layout.normalOffset, 12);
        }
        if (tangents) {
            std::memcpy(to + 6, vertex + layout.tangentOffset, 16);
        }
        for (int32_t b = 12; b < layout.stride; ++b) {
            const bool skinned = (normals && b >= layout.normalOffset && b < normalEnd) ||
                                 (tangents && b >= layout.tangentOffset && b < tangentEnd);
            if (!skinned) {
                ASSERT_EQ(vertex[b], kWideSkinOtherByte) << layout.name << ": vertex " << v << " byte " << b;
            }
        }
    }
}

// Restores the process's processor record when a test that edits it ends.
class CpuFeaturesRestorer {
public:
    CpuFeaturesRestorer() : saved(g_cpuFeatures) {}
    ~CpuFeaturesRestorer() { g_cpuFeatures = saved; }
    CpuFeaturesRestorer(const CpuFeaturesRestorer&) = delete;
    CpuFeaturesRestorer& operator=(const CpuFeaturesRestorer&) = delete;

private:
    CpuFeatures saved;
};

} // namespace

TEST(SkinningJobTest, BothKernelSetsFollowTheChannelOffsetsOfAWideStream) {
    for (const WideSkinLayout& layout : kWideSkinLayouts) {
        for (SkinKernels kernels : {SkinKernels::kSse2, SkinKernels::kScalar}) {
            for (SkinChannels channels : {kSkinNormals, kSkinTangents}) {
                for (int32_t bones : {1, 2, 4}) {
                    SCOPED_TRACE(std::string(layout.name) +
                                 (kernels == SkinKernels::kSse2 ? ", SSE2" : ", scalar") + ", " +
                                 std::to_string(bones) + " bones, channels " + std::to_string(channels));
                    SkinFixture fixture({bones, channels, false}, 21);
                    std::vector<uint8_t> source = wideSkinVertices(fixture, fixture.source, layout);
                    std::vector<uint8_t> destination = source;
                    SkinningJob job = fixture.makeJob();
                    job.sourceVertices = source.data();
                    job.destinationVertices = destination.data();
                    job.sourceStride = job.destinationStride = layout.stride;
                    job.normalOffset = layout.normalOffset;
                    job.tangentOffset = layout.tangentOffset;
                    if (kernels == SkinKernels::kSse2) {
                        ASSERT_TRUE(skinVerticesSse2(job));
                    } else {
                        skinVerticesScalar(job);
                    }
                    gatherWideSkinVertices(fixture, destination, layout);
                    expectMatchesReference(fixture, "wide stream");
                    job.releaseBuffer();
                }
            }
        }
    }
}

TEST(SkinningJobTest, ClearingTheStartupRecordsSse2BitTurnsTheSse2KernelsOff) {
    CpuFeaturesRestorer restorer;
    ASSERT_EQ(g_cpuFeatures.initialized, 1);
    SkinFixture fixture({4, kSkinTangents, false}, 12);
    SkinningJob job = fixture.makeJob();
    ASSERT_TRUE(skinVerticesSse2(job));
    g_cpuFeatures.hasSse2 = 0;
    fixture.destination.assign(fixture.source.size(), -7.0f);
    EXPECT_FALSE(skinVerticesSse2(job));
    EXPECT_EQ(fixture.destination[0], -7.0f) << "nothing is skinned without SSE2";
    // The whole job then runs the scalar kernels, to the bit.
    executeSkinningJob(job);
    const std::vector<float> executed = fixture.destination;
    fixture.destination.assign(fixture.source.size(), -7.0f);
    skinVerticesScalar(job);
    EXPECT_EQ(std::memcmp(executed.data(), fixture.destination.data(), executed.size() * 4), 0);
    expectMatchesReference(fixture, "scalar fallback");
    job.releaseBuffer();
}

TEST(SkinningJobTest, TwoBoneWeightsAreUsedAsStored) {
    Matrix4x4 bones[2];
    bones[0].setIdentity();
    bones[1].setIdentity();
    const BoneWeights2 weights{{0.25f, 0.25f}, {0, 1}};
    const float position[3] = {2.0f, 4.0f, 6.0f};
    float out[3] = {};
    SkinningJob job;
    job.clear();
    job.bonesPerVertex = 2;
    job.boneInfluences = &weights;
    job.boneCount = 2;
    job.sourceVertices = position;
    job.destinationVertices = out;
    job.sourceStride = job.destinationStride = 12;
    job.vertexCount = 1;
    allocateSkinningJobBuffer(job);
    std::memcpy(job.boneMatrices, bones, sizeof(bones));
    executeSkinningJob(job);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 2.0f);
    EXPECT_FLOAT_EQ(out[2], 3.0f);
    job.releaseBuffer();
}

TEST(SkinningJobTest, TwoBoneViewOfAVertexWithBothFirstWeightsZeroIsFinite) {
    Mesh mesh(kMemLabelMeshData, kCreateRegistered);
    const Vector3 positions[2] = {{0, 0, 0}, {1, 1, 1}};
    ASSERT_TRUE(mesh.setVertices(positions, 2));
    const BoneWeights4 weights[2] = {{{0.0f, 0.0f, 0.5f, 0.5f}, {0, 1, 2, 3}},
                                     {{0.6f, 0.2f, 0.2f, 0.0f}, {1, 2, 3, 0}}};
    ASSERT_TRUE(mesh.setBoneWeights(weights, 2));
    const auto* two = static_cast<const BoneWeights2*>(mesh.getSkinData(2));
    ASSERT_NE(two, nullptr);
    EXPECT_TRUE(std::isfinite(two[0].weight[0]) && std::isfinite(two[0].weight[1]));
    EXPECT_FLOAT_EQ(two[0].weight[0] + two[0].weight[1], 1.0f);
    EXPECT_FLOAT_EQ(two[1].weight[0], 0.75f);
    EXPECT_FLOAT_EQ(two[1].weight[1], 0.25f);
    EXPECT_EQ(mesh.getMaxBoneIndex(), 3);
}

TEST(BlendShapeTest, FrameSearchAndChannelLookUp) {
    const float weights[6] = {10, 20, 30, 40, 50, 60};
    EXPECT_EQ(findBlendShapeFrame(6, weights, 5.0f), 0);
    EXPECT_EQ(findBlendShapeFrame(6, weights, 20.0f), 0);
    EXPECT_EQ(findBlendShapeFrame(6, weights, 45.0f), 3);
    EXPECT_EQ(findBlendShapeFrame(6, weights, 55.0f), 4);
    EXPECT_EQ(findBlendShapeFrame(6, weights, 70.0f), 5);
    BlendShapeData data;
    BlendShapeChannel channel;
    channel.name = "smile";
    channel.nameHash = 77;
    channel.frameCount = 1;
    data.channels.pushBack(channel);
    EXPECT_STREQ(data.getChannelName(-1), "");
    EXPECT_STREQ(data.getChannelName(1), "");
    EXPECT_STREQ(data.getChannelName(0), "smile");
    EXPECT_EQ(data.findChannelByName("frown"), -1);
    EXPECT_EQ(data.findChannelByNameHash(77), 0);
}

// One row per kernel and record count: which channels the kernel must touch.
struct DeltaKernelCase {
    const char* name;
    void (*kernel)(const BlendShapeVertex*, uint32_t, float, uint32_t, uint32_t, uint32_t, void*);
    bool normals;
    bool tangents;
    uint32_t count;
};

class BlendShapeKernelTest : public testing::TestWithParam<DeltaKernelCase> {};

TEST_P(BlendShapeKernelTest, AddsWeightedDeltasToTheNamedChannelsOnlyInRecordOrder) {
    const DeltaKernelCase& row = GetParam();
    // Vertex: position 3 floats, a 1-float gap, normal 3 floats at 16, tangent 4 floats at 28; stride 48.
    constexpr uint32_t kStride = 48;
    constexpr uint32_t kFloats = kStride / 4;
    constexpr uint32_t kNormal = 16;
    constexpr uint32_t kTangent = 28;
    constexpr uint32_t kVertices = 5;
    std::vector<float> vertices(kVertices * kFloats);
    for (size_t i = 0; i < vertices.size(); ++i) {
        vertices[i] = static_cast<float>(i) * 0.5f;
    }
    std::vector<BlendShapeVertex> deltas(row.count);
    for (uint32_t i = 0; i < row.count; ++i) {
        const float f = static_cast<float>(i + 1);
        // Indices repeat so that two records of one vertex must both land.
        deltas[i] = {{f, -f, 2 * f}, {0.25f * f, 0.5f, -f}, {3.0f, f, -0.5f * f}, (i * 3) % kVertices};
    }
    std::vector<float> expected = vertices;
    const float weight = 0.375f;
    auto add = [&](uint32_t vertex, uint32_t offset, const Vector3& d) {
        float* p = expected.data() + vertex * kFloats + offset / 4;
        p[0] += weight * d.x;
        p[1] += weight * d.y;
        p[2] += weight * d.z;
    };
    for (const BlendShapeVertex& d : deltas) {
        add(d.index, 0, d.position);
        if (row.normals) {
            add(d.index, kNormal, d.normal);
        }
        if (row.tangents) {
            add(d.index, kTangent, d.tangent);
        }
    }
    row.kernel(deltas.data(), row.count, weight, kNormal, kTangent, kStride, vertices.data());
    for (size_t i = 0; i < vertices.size(); ++i) {
        EXPECT_FLOAT_EQ(vertices[i], expected[i]) << row.name << " float " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kernels, BlendShapeKernelTest,
    testing::Values(DeltaKernelCase{"positions_0", addBlendShapeDeltasPositions, false, false, 0},
                    DeltaKernelCase{"positions_3", addBlendShapeDeltasPositions, false, false, 3},
                    DeltaKernelCase{"positions_9", addBlendShapeDeltasPositions, false, false, 9},
                    DeltaKernelCase{"normals_4", addBlendShapeDeltasPositionsNormals, true, false, 4},
                    DeltaKernelCase{"normals_7", addBlendShapeDeltasPositionsNormals, true, false, 7},
                    DeltaKernelCase{"tangents_1", addBlendShapeDeltasPositionsNormalsTangents, true, true, 1},
                    DeltaKernelCase{"tangents_8", addBlendShapeDeltasPositionsNormalsTangents, true, true, 8},
                    DeltaKernelCase{"tangents_11", addBlendShapeDeltasPositionsNormalsTangents, true, true,
                                    11}),
    [](const testing::TestParamInfo<DeltaKernelCase>& info) { return std::string(info.param.name); });

} // namespace vireo
