// GPU skinning by transform feedback on the OpenGL ES 3 device on Mesa, checked against the meshes'
// processor skinning on the same table of skinned vertex sets: every set, each of the three bone storages
// (uniform array, uniform block, float texture, picked from the device's limits), the rounding of bone
// counts to eights that keeps storage and program, and skins run in one batch.
#include "gfx/opengl/gles3/Gles3GpuSkin.h"

#include "gfx/opengl/gles3/Gles3Api.h"
#include "gfx/opengl/gles3/Gles3BufferPool.h"
#include "gfx/opengl/gles3/Gles3VertexBuffers.h"
#include "support/Gles3DeviceFixture.h"
#include "support/ReportCapture.h"
#include "support/SkinningCases.h"

#include <GLES3/gl3.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace vireo {

namespace {

uint32_t skinChannelFlags(SkinChannels channels) {
    return kGpuSkinPositions | (channels != kSkinPositions ? kGpuSkinNormals : 0u) |
           (channels == kSkinTangents ? kGpuSkinTangents : 0u);
}

const void* influencesOf(const SkinFixture& fixture) {
    switch (fixture.skinCase.bones) {
    case 1:
        return fixture.bones1.data();
    case 2:
        return fixture.weights2.data();
    default:
        return fixture.weights4.data();
    }
}

// One skinned vertex set on both sides: the processor's job into the fixture's destination, and a GPU skin
// of the same (blended) source into a vertex buffer of the device.
struct SkinOnBothSides {
    SkinOnBothSides(GLES3GraphicsDevice& owner, const SkinCase& c, uint32_t seed, int32_t bones)
        : device(owner), fixture(c, seed, bones) {
        SkinningJob job = fixture.makeJob();
        source = fixture.source;
        if (c.blendShapes) {
            // The device skins what the blend stage produced on the processor.
            applyBlendShapes(job, source.data());
        }
        executeSkinningJob(job);
        job.releaseBuffer();
        output = device.createVertexBuffer();
        skin = device.createGpuSkinningBuffer();
        if (skin != nullptr) {
            skin->describe(kSkinTestVertexCount, skinChannelFlags(c.channels), fixture.stride, c.bones,
                           influencesOf(fixture), output);
        }
    }
    ~SkinOnBothSides() {
        device.deleteGpuSkinningBuffer(skin);
        device.deleteVertexBuffer(output);
    }
    void setBones(int32_t count) { device.setGpuSkinningBones(skin, count, fixture.bones.data()); }
    void upload() {
        device.updateGpuSkinningSource(skin, static_cast<int32_t>(source.size() * sizeof(float)),
                                       source.data(), false);
    }
    GLES3GpuSkin& gpu() { return *static_cast<GLES3GpuSkin*>(skin); }

    // The vertices transform feedback wrote, read back from the output buffer.
    std::vector<float> readSkinned() {
        std::vector<float> skinned(fixture.source.size(), -9.0f);
        GLES3PooledBuffer* written = static_cast<GLES3VertexBuffer*>(output)->lastTransformFeedbackOutput();
        EXPECT_NE(written, nullptr);
        if (written == nullptr) {
            return skinned;
        }
        const intptr_t bytes = static_cast<intptr_t>(skinned.size() * sizeof(float));
        gles().glBindBuffer(GL_COPY_READ_BUFFER, written->getName());
        const void* mapped = gles3().glMapBufferRange(GL_COPY_READ_BUFFER, 0, bytes, GL_MAP_READ_BIT);
        EXPECT_NE(mapped, nullptr);
        if (mapped != nullptr) {
            std::memcpy(skinned.data(), mapped, static_cast<size_t>(bytes));
        }
        gles3().glUnmapBuffer(GL_COPY_READ_BUFFER);
        gles().glBindBuffer(GL_COPY_READ_BUFFER, 0);
        return skinned;
    }

    // Positions within 1e-4 of their size, unit vectors within 3e-3 (the processor's kernels normalise
    // with approximate reciprocal square roots, the shader exactly), the tangent's sign exactly.
    void expectGpuMatchesCpu(const char* what) {
        const std::vector<float> skinned = readSkinned();
        const int floats = fixture.stride / 4;
        for (int32_t v = 0; v < kSkinTestVertexCount; ++v) {
            for (int k = 0; k < floats; ++k) {
                const size_t i = static_cast<size_t>(v) * floats + k;
                const float want = fixture.destination[i];
                const float tolerance = k < 3 ? 1e-4f * (1.0f + std::fabs(want)) : k == 9 ? 0.0f : 3e-3f;
                ASSERT_NEAR(skinned[i], want, tolerance) << what << ": vertex " << v << " float " << k;
            }
        }
    }

    GLES3GraphicsDevice& device;
    SkinFixture fixture;
    std::vector<float> source;
    VertexBuffer* output = nullptr;
    GpuSkinningBuffer* skin = nullptr;
};

class Gles3GpuSkinTable : public Gles3DeviceFixture, public testing::WithParamInterface<SkinCase> {};

TEST_P(Gles3GpuSkinTable, TransformFeedbackGivesTheVerticesOfTheProcessorSkinning) {
    SkinOnBothSides both(*device, GetParam(), 4321u, kSkinTestBoneCount);
    ASSERT_NE(both.skin, nullptr);
    both.upload();
    both.setBones(kSkinTestBoneCount);
    device->applyGpuSkinning(both.skin, true);
    EXPECT_EQ(skinningBatchSize(), 0);
    both.expectGpuMatchesCpu("skinned on the device");
}

INSTANTIATE_TEST_SUITE_P(Table, Gles3GpuSkinTable, testing::ValuesIn(skinningCaseTable()));

TEST_F(Gles3DeviceFixture, EachBoneStorageSkinsLikeTheProcessor) {
    // llvmpipe's uniform array holds more bones than its uniform block: with the array's limit of a
    // smaller device the block is reached too.
    Gles3SkinningLimits& limits = getGles3SkinningLimits();
    const Gles3SkinningLimits saved = limits;
    limits.maxVertexUniformComponents = 1024;
    // The smallest rounded counts past the uniform array's and the uniform block's limits.
    const int32_t pastArray = ((limits.maxVertexUniformComponents / 4 - 10) / 3 + 7) & ~7;
    const int32_t pastBlock = (limits.maxUniformBlockSize / 48 + 8) & ~7;
    ASSERT_LE(pastBlock, limits.maxTextureSize);
    const struct {
        int32_t bones;
        int32_t kind;
    } cases[] = {{kSkinTestBoneCount, kBonesInUniformArray},
                 {pastArray, kBonesInUniformBuffer},
                 {pastBlock, kBonesInTexture}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bones);
        SkinOnBothSides both(*device, {4, kSkinTangents, false}, 99u, c.bones);
        ASSERT_NE(both.skin, nullptr);
        both.upload();
        both.setBones(c.bones);
        EXPECT_EQ(both.gpu().boneStorageKind(), c.kind);
        // Three frames: the texture storage rotates through its three textures, and every frame's bones
        // (moved a little each time) reach the vertices.
        for (int frame = 0; frame < 3; ++frame) {
            for (Matrix4x4& bone : both.fixture.bones) {
                bone.m[12] += 0.25f;
            }
            both.fixture.destination.assign(both.fixture.source.size(), 0.0f);
            SkinningJob job = both.fixture.makeJob();
            executeSkinningJob(job);
            job.releaseBuffer();
            both.setBones(c.bones);
            device->applyGpuSkinning(both.skin, true);
            both.expectGpuMatchesCpu("storage");
            device->endFrame();
        }
    }
    limits = saved;
}

TEST_F(Gles3DeviceFixture, BoneCountsRoundUpToEightsAndACountOfTheSameEightKeepsStorageAndProgram) {
    SkinOnBothSides both(*device, {2, kSkinNormals, false}, 7u, 20);
    ASSERT_NE(both.skin, nullptr);
    both.upload();
    both.setBones(17);
    EXPECT_EQ(both.gpu().roundedBoneCount(), 24);
    const int32_t kind = both.gpu().boneStorageKind();
    const int32_t programs = skinningProgramCount();
    // The influences name bones up to 19: with 20 bones set the skin matches the processor's.
    both.setBones(20);
    EXPECT_EQ(both.gpu().roundedBoneCount(), 24);
    EXPECT_EQ(both.gpu().boneStorageKind(), kind);
    EXPECT_EQ(skinningProgramCount(), programs);
    device->applyGpuSkinning(both.skin, true);
    both.expectGpuMatchesCpu("20 bones");
}

TEST_F(Gles3DeviceFixture, QueuedSkinsRunTogetherAtTheEndOfTheFrame) {
    SkinOnBothSides first(*device, {1, kSkinPositions, false}, 1u, kSkinTestBoneCount);
    SkinOnBothSides second(*device, {4, kSkinTangents, false}, 2u, kSkinTestBoneCount);
    SkinOnBothSides third(*device, {1, kSkinPositions, false}, 3u, kSkinTestBoneCount);
    for (SkinOnBothSides* both : {&first, &second, &third}) {
        ASSERT_NE(both->skin, nullptr);
        both->upload();
        both->setBones(kSkinTestBoneCount);
        device->applyGpuSkinning(both->skin, false);
    }
    EXPECT_EQ(skinningBatchSize(), 3);
    device->endFrame();
    EXPECT_EQ(skinningBatchSize(), 0);
    first.expectGpuMatchesCpu("first");
    second.expectGpuMatchesCpu("second");
    third.expectGpuMatchesCpu("third");
}

TEST_F(Gles3DeviceFixture, ASkinWhoseSourceDoesNotFitItsDescriptionIsReportedAndNeverRuns) {
    SkinOnBothSides both(*device, {2, kSkinTangents, false}, 5u, kSkinTestBoneCount);
    ASSERT_NE(both.skin, nullptr);
    ReportCapture reports;
    // A stride too short for the tangents it says it skins.
    both.skin->describe(kSkinTestVertexCount, skinChannelFlags(kSkinTangents), 24, 2,
                        influencesOf(both.fixture), both.output);
    EXPECT_FALSE(both.gpu().setSourceVertices(both.source.data(), influencesOf(both.fixture), true));
    // Fewer bytes than the description needs are not read.
    both.skin->describe(kSkinTestVertexCount, skinChannelFlags(kSkinTangents), 40, 2,
                        influencesOf(both.fixture), both.output);
    device->updateGpuSkinningSource(both.skin, 40 * kSkinTestVertexCount - 4, both.source.data(), true);
    EXPECT_TRUE(reports.contains("source vertices are fewer"));
    // Without a source the skin is not queued.
    both.setBones(kSkinTestBoneCount);
    device->applyGpuSkinning(both.skin, false);
    EXPECT_EQ(skinningBatchSize(), 0);
    EXPECT_TRUE(reports.contains("is not run"));
}

} // namespace

} // namespace vireo
