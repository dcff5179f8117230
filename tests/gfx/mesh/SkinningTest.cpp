// Processor skinning: a table of skinned vertex sets (1, 2 and 4 bones per vertex; positions, with normals,
// with normals and tangents; with and without blend shapes) skinned by jobs on a job queue of several
// workers and matched against a plain double-precision reference computed here; the copy and blend-only
// paths; writes that stay inside the skinned channels whatever the destination stride; and the two-bone
// view of a vertex whose first two weights are both zero.
#include "gfx/mesh/Skinning.h"
#include "gfx/mesh/Mesh.h"

#include "core/jobs/JobQueue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace vireo {

constexpr int32_t kSkinTestBoneCount = 7;
constexpr int32_t kSkinTestVertexCount = 203; // odd: the last vertex takes the exact-load path

enum SkinChannels { kSkinPositions, kSkinNormals, kSkinTangents };

struct SkinCase {
    int32_t bones;
    SkinChannels channels;
    bool blendShapes;
};

inline int32_t skinStride(SkinChannels channels) {
    return channels == kSkinPositions ? 12 : channels == kSkinNormals ? 24 : 40;
}

// Everything one job reads, with its expected output from the reference.
struct SkinFixture {
    explicit SkinFixture(const SkinCase& c, uint32_t seed) : skinCase(c), stride(skinStride(c.channels)) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        source.resize(static_cast<size_t>(kSkinTestVertexCount) * stride / 4);
        for (int32_t v = 0; v < kSkinTestVertexCount; ++v) {
            float* vertex = vertexAt(source, v);
            for (int k = 0; k < stride / 4; ++k) {
                vertex[k] = unit(random);
            }
            if (c.channels == kSkinTangents) {
                vertex[9] = v % 2 == 0 ? 1.0f : -1.0f;
            }
        }
        bones.resize(kSkinTestBoneCount);
        for (Matrix4x4& m : bones) {
            for (float& e : m.m) {
                e = unit(random);
            }
            m.m[3] = m.m[7] = m.m[11] = 0.0f;
            m.m[15] = 1.0f;
        }
        std::uniform_int_distribution<int32_t> bone(0, kSkinTestBoneCount - 1);
        for (int32_t v = 0; v < kSkinTestVertexCount; ++v) {
            BoneWeights4 w{};
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                w.weight[k] = 0.1f + 0.9f * (unit(random) + 1.0f) / 2.0f;
                w.boneIndex[k] = bone(random);
                sum += w.weight[k];
            }
            for (float& x : w.weight) {
                x /= sum;
            }
            weights4.push_back(w);
            weights2.push_back(BoneWeights2{{w.weight[0], w.weight[1]}, {w.boneIndex[0], w.boneIndex[1]}});
            bones1.push_back(w.boneIndex[0]);
        }
        if (c.blendShapes) {
            // Two channels: one of one frame, one of two frames; each frame moves a third of the vertices.
            for (int frame = 0; frame < 3; ++frame) {
                BlendShapeFrame record;
                record.firstVertex = static_cast<uint32_t>(shapes.vertices.size());
                record.hasNormals = 1;
                record.hasTangents = frame != 1 ? 1 : 0;
                for (int32_t v = frame; v < kSkinTestVertexCount; v += 3) {
                    BlendShapeVertex delta{{unit(random), unit(random), unit(random)},
                                           {unit(random), unit(random), unit(random)},
                                           {unit(random), unit(random), unit(random)},
                                           static_cast<uint32_t>(v)};
                    shapes.vertices.pushBack(delta);
                }
                record.vertexCount = static_cast<uint32_t>(shapes.vertices.size()) - record.firstVertex;
                shapes.shapes.pushBack(record);
            }
            shapes.fullWeights.pushBack(100.0f);
            shapes.fullWeights.pushBack(50.0f);
            shapes.fullWeights.pushBack(100.0f);
            BlendShapeChannel first;
            first.name = "first";
            first.firstFrame = 0;
            first.frameCount = 1;
            BlendShapeChannel second;
            second.name = "second";
            second.firstFrame = 1;
            second.frameCount = 2;
            shapes.channels.pushBack(first);
            shapes.channels.pushBack(second);
            channelWeights = {40.0f, 75.0f};
        }
        destination.assign(source.size(), -7.0f);
        computeReference();
    }

    float* vertexAt(std::vector<float>& data, int32_t v) {
        return data.data() + static_cast<size_t>(v) * stride / 4;
    }

    // The blend shapes in double precision, frame weights as the job computes them.
    void referenceBlend(std::vector<double>& blended) {
        blended.assign(source.begin(), source.end());
        if (!skinCase.blendShapes) {
            return;
        }
        auto addFrame = [&](int frame, double weight) {
            const BlendShapeFrame& record = shapes.shapes[static_cast<size_t>(frame)];
            for (uint32_t i = 0; i < record.vertexCount; ++i) {
                const BlendShapeVertex& delta = shapes.vertices[record.firstVertex + i];
                double* vertex = blended.data() + static_cast<size_t>(delta.index) * stride / 4;
                const float* deltas[3] = {&delta.position.x, &delta.normal.x, &delta.tangent.x};
                const bool used[3] = {true, skinCase.channels != kSkinPositions && record.hasNormals != 0,
                                      skinCase.channels == kSkinTangents && record.hasNormals != 0 &&
                                          record.hasTangents != 0};
                for (int part = 0; part < 3; ++part) {
                    for (int k = 0; k < 3 && used[part]; ++k) {
                        vertex[3 * part + k] += weight * deltas[part][k];
                    }
                }
            }
        };
        addFrame(0, 40.0 / 100.0); // one frame, full weight 100, weight 40
        addFrame(1, 1.0 - 0.5);    // frames at 50 and 100, weight 75: half of each
        addFrame(2, 0.5);
    }

    void computeReference() {
        std::vector<double> blended;
        referenceBlend(blended);
        expected.resize(source.size());
        for (int32_t v = 0; v < kSkinTestVertexCount; ++v) {
            double b[16] = {};
            auto add = [&](int32_t bone, double w) {
                for (int e = 0; e < 16; ++e) {
                    b[e] += w * bones[static_cast<size_t>(bone)].m[e];
                }
            };
            if (skinCase.bones == 1) {
                add(bones1[static_cast<size_t>(v)], 1.0);
            } else {
                for (int k = 0; k < skinCase.bones; ++k) {
                    add(weights4[static_cast<size_t>(v)].boneIndex[k],
                        skinCase.bones == 2 ? weights2[static_cast<size_t>(v)].weight[k]
                                            : weights4[static_cast<size_t>(v)].weight[k]);
                }
            }
            const double* in = blended.data() + static_cast<size_t>(v) * stride / 4;
            float* out = expected.data() + static_cast<size_t>(v) * stride / 4;
            for (int r = 0; r < 3; ++r) {
                out[r] = static_cast<float>(b[r] * in[0] + b[4 + r] * in[1] + b[8 + r] * in[2] + b[12 + r]);
            }
            for (int part = 1; part <= (skinCase.channels == kSkinPositions ? 0
                                        : skinCase.channels == kSkinNormals ? 1
                                                                            : 2);
                 ++part) {
                double d[3];
                for (int r = 0; r < 3; ++r) {
                    d[r] = b[r] * in[3 * part] + b[4 + r] * in[3 * part + 1] + b[8 + r] * in[3 * part + 2];
                }
                const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                for (int r = 0; r < 3; ++r) {
                    out[3 * part + r] = static_cast<float>(length > 0.0 ? d[r] / length : 0.0);
                }
            }
            if (skinCase.channels == kSkinTangents) {
                out[9] = static_cast<float>(in[9]);
            }
        }
    }

    SkinningJob makeJob() {
        SkinningJob job;
        job.clear();
        job.bonesPerVertex = skinCase.bones;
        job.boneInfluences = skinCase.bones == 1   ? static_cast<const void*>(bones1.data())
                             : skinCase.bones == 2 ? static_cast<const void*>(weights2.data())
                                                   : static_cast<const void*>(weights4.data());
        job.boneCount = kSkinTestBoneCount;
        job.sourceVertices = source.data();
        job.destinationVertices = destination.data();
        job.sourceStride = stride;
        job.destinationStride = stride;
        job.normalOffset = 12;
        job.tangentOffset = 24;
        job.hasNormals = skinCase.channels != kSkinPositions ? 1 : 0;
        job.hasTangents = skinCase.channels == kSkinTangents ? 1 : 0;
        job.vertexCount = kSkinTestVertexCount;
        job.blendShapeWeightCount = static_cast<int32_t>(channelWeights.size());
        job.blendShapeData = skinCase.blendShapes ? &shapes : nullptr;
        allocateSkinningJobBuffer(job);
        std::memcpy(job.boneMatrices, bones.data(), bones.size() * sizeof(Matrix4x4));
        if (!channelWeights.empty()) {
            std::memcpy(job.blendShapeWeights, channelWeights.data(), channelWeights.size() * sizeof(float));
        }
        return job;
    }

    SkinCase skinCase;
    int32_t stride;
    std::vector<float> source;
    std::vector<float> destination;
    std::vector<float> expected;
    std::vector<Matrix4x4> bones;
    std::vector<BoneWeights4> weights4;
    std::vector<BoneWeights2> weights2;
    std::vector<int32_t> bones1;
    BlendShapeData shapes;
    std::vector<float> channelWeights;
};

// Positions within 1e-4 of their size; unit vectors within 2e-3 (the kernels normalise with the
// approximate reciprocal or the fast inverse square root).
inline void expectMatchesReference(SkinFixture& fixture, const char* what) {
    const int floats = fixture.stride / 4;
    for (int32_t v = 0; v < kSkinTestVertexCount; ++v) {
        const float* got = fixture.vertexAt(fixture.destination, v);
        const float* want = fixture.vertexAt(fixture.expected, v);
        for (int k = 0; k < floats; ++k) {
            const float tolerance = k < 3 ? 1e-4f * (1.0f + std::fabs(want[k])) : 2e-3f;
            ASSERT_NEAR(got[k], want[k], tolerance) << what << ": vertex " << v << " float " << k;
        }
    }
}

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

INSTANTIATE_TEST_SUITE_P(Table, SkinningTableTest,
                         testing::Values(SkinCase{1, kSkinPositions, false},
                                         SkinCase{2, kSkinPositions, false},
                                         SkinCase{4, kSkinPositions, false}, SkinCase{1, kSkinNormals, false},
                                         SkinCase{2, kSkinNormals, false}, SkinCase{4, kSkinNormals, false},
                                         SkinCase{1, kSkinTangents, false}, SkinCase{2, kSkinTangents, false},
                                         SkinCase{4, kSkinTangents, false}, SkinCase{1, kSkinPositions, true},
                                         SkinCase{2, kSkinNormals, true}, SkinCase{4, kSkinTangents, true},
                                         SkinCase{4, kSkinNormals, true}, SkinCase{1, kSkinTangents, true}));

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

} // namespace vireo
