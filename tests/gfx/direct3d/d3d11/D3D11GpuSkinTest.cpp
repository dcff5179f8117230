// GPU skinning by stream output on the Direct3D 11 device over the host layer on Mesa: the skinned vertices
// against the meshes' processor skinning of the same table of vertex sets (1, 2 and 4 bones; positions,
// normals, tangents; with blend shapes); every skinning program (channel set x bucket x bones) made by the
// layer; the bone-matrix buffer's capacity (20 bones take 32 matrices, 40 grow it to 64, fewer keep it);
// an unchanged source uploaded only when forced; two skins of one key in a batch setting the shaders once
// and the batch's end restoring what was bound; bone counts past the programs' reach refused; a skin made
// through the front end the program puts before the device (with and without its render thread) moves what
// the buffer's draw shows.
#include "gfx/direct3d/d3d11/D3D11GpuSkin.h"

#include "gfx/device/CommandReplayer.h"
#include "gfx/device/ThreadedGraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11VertexBuffers.h"
#include "host/d3d11/D3D11Host.h"
#include "host/d3d11/D3D11Interfaces.h"
#include "support/D3D11DeviceFixture.h"
#include "support/ReportCapture.h"
#include "support/SkinningCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vireo {

namespace {

using namespace host;

uint32_t skinTestChannels(SkinChannels channels) {
    return kGpuSkinPositions | (channels != kSkinPositions ? kGpuSkinNormals : 0u) |
           (channels == kSkinTangents ? kGpuSkinTangents : 0u);
}

const void* skinTestInfluences(const SkinFixture& fixture) {
    switch (fixture.skinCase.bones) {
    case 1:
        return fixture.bones1.data();
    case 2:
        return fixture.weights2.data();
    default:
        return fixture.weights4.data();
    }
}

// A stream-output destination of the fixture's stride, filled with a marker.
VertexBuffer* makeSkinDestination(D3D11GraphicsDevice& device, int32_t stride, uint32_t channels) {
    VertexBuffer* buffer = device.createVertexBuffer();
    buffer->useAsDeviceOutput();
    std::vector<float> marker(static_cast<size_t>(kSkinTestVertexCount) * stride / 4, -9.0f);
    VertexDataDescriptor data{};
    buildVertexChannelLayout(channels, data.layout);
    data.streams[0].channelMask = channels;
    data.streams[0].stride = static_cast<uint32_t>(stride);
    data.data = marker.data();
    data.dataSize = static_cast<uint32_t>(marker.size() * sizeof(float));
    data.vertexCount = kSkinTestVertexCount;
    buffer->updateVertexData(data);
    return buffer;
}

// The bytes of a native buffer, through a staging copy.
std::vector<float> readSkinBuffer(ID3D11Buffer* buffer) {
    std::vector<float> out;
    if (buffer == nullptr) {
        return out;
    }
    D3D11_BUFFER_DESC desc{};
    buffer->GetDesc(&desc);
    D3D11_BUFFER_DESC staging{};
    staging.ByteWidth = desc.ByteWidth;
    staging.Usage = D3D11_USAGE_STAGING;
    staging.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ID3D11Buffer* copy = nullptr;
    if (FAILED(getD3D11Device()->CreateBuffer(&staging, nullptr, &copy))) {
        return out;
    }
    getImmediateContext()->CopyResource(copy, buffer);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (SUCCEEDED(getImmediateContext()->Map(copy, 0, D3D11_MAP_READ, 0, &mapped))) {
        out.resize(desc.ByteWidth / 4);
        std::memcpy(out.data(), mapped.pData, desc.ByteWidth);
        getImmediateContext()->Unmap(copy, 0);
    }
    copy->Release();
    return out;
}

// One vertex set skinned on both sides: the processor's job into the fixture's destination, and a GPU skin
// of the same (blended) source into a vertex buffer of the device.
struct SkinBothWays {
    SkinBothWays(D3D11GraphicsDevice& owner, const SkinCase& c, uint32_t seed)
        : device(owner), fixture(c, seed) {
        SkinningJob job = fixture.makeJob();
        source = fixture.source;
        if (c.blendShapes) {
            applyBlendShapes(job, source.data());
        }
        executeSkinningJob(job);
        job.releaseBuffer();
        const uint32_t channels = skinTestChannels(c.channels);
        output = makeSkinDestination(device, fixture.stride, channels);
        skin = device.createGpuSkinningBuffer();
        if (skin != nullptr) {
            skin->describe(kSkinTestVertexCount, channels, fixture.stride, c.bones,
                           skinTestInfluences(fixture), output);
        }
    }
    ~SkinBothWays() {
        device.deleteGpuSkinningBuffer(skin);
        device.deleteVertexBuffer(output);
    }
    void prepare() {
        device.updateGpuSkinningSource(skin, static_cast<int32_t>(source.size() * sizeof(float)),
                                       source.data(), false);
        device.setGpuSkinningBones(skin, fixture.boneCount, fixture.bones.data());
    }
    D3D11GpuSkin& gpu() { return *static_cast<D3D11GpuSkin*>(skin); }
    std::vector<float> skinned() {
        return readSkinBuffer(static_cast<D3D11VertexBuffer*>(output)->streamBuffer(0));
    }

    // Positions within 1e-4 of their size, unit vectors within 3e-3 (the processor normalises with an
    // approximate reciprocal square root, the program exactly), the tangent's sign exactly.
    void expectGpuMatchesCpu() {
        const std::vector<float> written = skinned();
        ASSERT_EQ(written.size(), fixture.destination.size());
        const int floats = fixture.stride / 4;
        for (int32_t v = 0; v < kSkinTestVertexCount; ++v) {
            for (int k = 0; k < floats; ++k) {
                const size_t i = static_cast<size_t>(v) * floats + k;
                const float want = fixture.destination[i];
                const float tolerance = k < 3 ? 1e-4f * (1.0f + std::fabs(want)) : k == 9 ? 0.0f : 3e-3f;
                ASSERT_NEAR(written[i], want, tolerance) << "vertex " << v << " float " << k;
            }
        }
    }

    D3D11GraphicsDevice& device;
    SkinFixture fixture;
    std::vector<float> source;
    VertexBuffer* output = nullptr;
    GpuSkinningBuffer* skin = nullptr;
};

uint64_t skinShaderSets() {
    return d3d11CallCount(D3D11Call::SetShader);
}

} // namespace

class D3D11GpuSkinTable : public D3D11DeviceFixture, public testing::WithParamInterface<SkinCase> {};

TEST_P(D3D11GpuSkinTable, StreamOutputGivesTheVerticesOfTheProcessorSkinning) {
    SkinBothWays both(*device, GetParam(), 1234u);
    ASSERT_NE(both.skin, nullptr);
    both.prepare();
    device->applyGpuSkinning(both.skin, true);
    both.expectGpuMatchesCpu();
}

INSTANTIATE_TEST_SUITE_P(Table, D3D11GpuSkinTable, testing::ValuesIn(skinningCaseTable()));

using D3D11GpuSkinTest = D3D11DeviceFixture;

TEST_F(D3D11GpuSkinTest, EveryChannelSetBucketAndBoneCountMakesItsProgram) {
    const uint32_t sets[] = {kGpuSkinPositions, kGpuSkinPositions | kGpuSkinNormals,
                             kGpuSkinPositions | kGpuSkinNormals | kGpuSkinTangents,
                             kGpuSkinPositions | kGpuSkinTangents};
    const int32_t boneCounts[] = {1, 2, 4};
    int32_t made = 0;
    for (uint32_t channels : sets) {
        for (int32_t bucket = 0; bucket < kD3D11SkinBucketCount; ++bucket) {
            for (int32_t bones : boneCounts) {
                const SkinningProgram* program =
                    getSkinningProgram(device->getInputLayoutCache(), channels, bones, bucket);
                ASSERT_NE(program, nullptr) << channels << " " << bucket << " " << bones;
                EXPECT_NE(program->vertexShader, nullptr);
                EXPECT_NE(program->streamShader, nullptr);
                EXPECT_NE(program->layout, nullptr);
                ++made;
                EXPECT_EQ(program,
                          getSkinningProgram(device->getInputLayoutCache(), channels, bones, bucket));
            }
        }
    }
    EXPECT_EQ(d3d11SkinningProgramCount(), made);
    // Normals without a position, or a colour channel, have no program.
    EXPECT_EQ(getSkinningProgram(device->getInputLayoutCache(), kGpuSkinNormals, 1, 0), nullptr);
    EXPECT_EQ(getSkinningProgram(device->getInputLayoutCache(), kGpuSkinPositions | 4u, 1, 0), nullptr);
}

TEST_F(D3D11GpuSkinTest, TheBoneBufferHoldsAPowerOfTwoOfAtLeastThirtyTwoMatricesAndNeverShrinks) {
    SkinBothWays both(*device, SkinCase{2, kSkinNormals, false}, 77u);
    std::vector<Matrix4x4> bones(40);
    for (size_t i = 0; i < bones.size(); ++i) {
        bones[i].setIdentity();
        bones[i].m[12] = static_cast<float>(i);
    }
    auto byteWidth = [&]() {
        D3D11_BUFFER_DESC desc{};
        both.gpu().boneMatrixBuffer()->GetDesc(&desc);
        return desc.ByteWidth;
    };
    device->setGpuSkinningBones(both.skin, 20, bones.data());
    EXPECT_EQ(both.gpu().boneCapacity(), 32);
    EXPECT_EQ(byteWidth(), 32u * 48u);
    // The written rows: matrix 19's first row is (1, 0, 0, 19).
    const std::vector<float> rows = readSkinBuffer(both.gpu().boneMatrixBuffer());
    ASSERT_GE(rows.size(), 20u * 12u);
    EXPECT_EQ(rows[19 * 12 + 0], 1.0f);
    EXPECT_EQ(rows[19 * 12 + 3], 19.0f);
    EXPECT_EQ(rows[19 * 12 + 7], 0.0f);
    device->setGpuSkinningBones(both.skin, 40, bones.data());
    EXPECT_EQ(both.gpu().boneCapacity(), 64);
    EXPECT_EQ(byteWidth(), 64u * 48u);
    device->setGpuSkinningBones(both.skin, 10, bones.data());
    EXPECT_EQ(both.gpu().boneCapacity(), 64);
    EXPECT_EQ(skinningBucket(64), 1);
    EXPECT_EQ(skinningBucket(32), 0);
    EXPECT_EQ(skinningBucket(4096), 5);
}

TEST_F(D3D11GpuSkinTest, AnUnchangedSourceIsUploadedOnlyWhenForced) {
    SkinBothWays both(*device, SkinCase{4, kSkinTangents, false}, 5u);
    const int32_t bytes = static_cast<int32_t>(both.source.size() * sizeof(float));
    device->updateGpuSkinningSource(both.skin, bytes, both.source.data(), false);
    ASSERT_NE(both.gpu().sourceBuffer(), nullptr);
    ID3D11Buffer* first = both.gpu().sourceBuffer();
    const uint64_t maps = d3d11CallCount(D3D11Call::Map);
    device->updateGpuSkinningSource(both.skin, bytes, both.source.data(), false);
    EXPECT_EQ(d3d11CallCount(D3D11Call::Map), maps);
    EXPECT_EQ(both.gpu().sourceBuffer(), first);
    device->updateGpuSkinningSource(both.skin, bytes, both.source.data(), true);
    EXPECT_EQ(d3d11CallCount(D3D11Call::Map), maps + 2);
    // Fewer bytes than the description implies are refused.
    ReportCapture reports;
    device->updateGpuSkinningSource(both.skin, bytes - 4, both.source.data(), true);
    EXPECT_EQ(d3d11CallCount(D3D11Call::Map), maps + 2);
    EXPECT_EQ(reports.count(), 1u);
}

TEST_F(D3D11GpuSkinTest, TwoSkinsOfOneKeyInABatchSetTheShadersOnceAndTheEndRestoresWhatWasBound) {
    SkinBothWays first(*device, SkinCase{2, kSkinNormals, false}, 11u);
    SkinBothWays second(*device, SkinCase{2, kSkinNormals, false}, 12u);
    first.prepare();
    second.prepare();
    // Something the draws had bound: a pixel shader of the fixed-function pair is enough to see it back.
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    const uint64_t before = skinShaderSets();
    device->applyGpuSkinning(first.skin, false);
    EXPECT_EQ(skinShaderSets() - before, 3u); // vertex, geometry, pixel
    device->applyGpuSkinning(second.skin, true);
    EXPECT_EQ(skinShaderSets() - before, 6u); // the batch's end sets back the three it saved
    const ID3D11DeviceContext::Bindings& bound = context->bindings();
    EXPECT_EQ(bound.stages[static_cast<int>(D3D11Stage::Vertex) - 1].shader, nullptr);
    EXPECT_EQ(bound.stages[static_cast<int>(D3D11Stage::Geometry) - 1].shader, nullptr);
    EXPECT_EQ(bound.topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    EXPECT_EQ(bound.streamOutput[0], nullptr);
    first.expectGpuMatchesCpu();
    second.expectGpuMatchesCpu();
}

TEST_F(D3D11GpuSkinTest, BoneCountsPastTheProgramsReachAreRefusedAndTheSkinDrawsNothing) {
    SkinBothWays both(*device, SkinCase{1, kSkinPositions, false}, 3u);
    device->updateGpuSkinningSource(both.skin, static_cast<int32_t>(both.source.size() * sizeof(float)),
                                    both.source.data(), false);
    std::vector<Matrix4x4> bones(kD3D11SkinMaximumBones + 1);
    for (Matrix4x4& m : bones) {
        m.setIdentity();
    }
    ReportCapture reports;
    device->setGpuSkinningBones(both.skin, kD3D11SkinMaximumBones + 1, bones.data());
    EXPECT_EQ(reports.count(), 1u);
    const uint64_t draws = d3d11CallCount(D3D11Call::Draw);
    device->applyGpuSkinning(both.skin, true);
    EXPECT_EQ(d3d11CallCount(D3D11Call::Draw), draws);
    // The most the programs read still skins.
    device->setGpuSkinningBones(both.skin, kD3D11SkinMaximumBones, bones.data());
    EXPECT_EQ(both.gpu().boneCapacity(), kD3D11SkinMaximumBones);
    device->applyGpuSkinning(both.skin, true);
    EXPECT_EQ(d3d11CallCount(D3D11Call::Draw), draws + 1);
}

// ---- through the draw ----

// A quad of two triangles at the left of clip space, each vertex on bone 0, which moves it right by
// kSkinDrawShift: drawn after the skin, the buffer shows the quad where the bone put it. The program puts
// the device behind a front end even without -gfx-threaded, whose buffers and skins forward to the device's.
struct SkinDrawCase {
    const char* name;
    bool renderThread;
};

// A case prints as its name (its bytes hold pointers).
void PrintTo(const SkinDrawCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr float kSkinDrawShift = 1.2f;
constexpr float kSkinDrawLeft = -0.9f;
constexpr float kSkinDrawRight = -0.5f;

struct SkinDrawVertex {
    float position[3];
    float normal[3];
};

class D3D11SkinDrawTest : public D3D11DeviceFixture, public testing::WithParamInterface<SkinDrawCase> {
protected:
    void TearDown() override {
        if (frontEnd != nullptr) {
            setGraphicsDevice(nullptr);
            frontEnd.reset();
            device = nullptr;
        }
        D3D11DeviceFixture::TearDown();
    }

    // The front end's picture's middle row, one byte of red per pixel.
    std::vector<uint8_t> drawnMiddleRow() {
        std::vector<uint8_t> rgba(static_cast<size_t>(fixtureWidth()) * fixtureHeight() * 4);
        EXPECT_TRUE(frontEnd->readPixels(0, 0, fixtureWidth(), fixtureHeight(), rgba.data()));
        std::vector<uint8_t> row;
        const size_t middle = static_cast<size_t>(fixtureHeight() / 2) * fixtureWidth() * 4;
        for (int32_t x = 0; x < fixtureWidth(); ++x) {
            row.push_back(rgba[middle + static_cast<size_t>(x) * 4]);
        }
        return row;
    }

    std::unique_ptr<ThreadedGraphicsDevice> frontEnd;
};

TEST_P(D3D11SkinDrawTest, TheDrawOfASkinnedBufferShowsTheVerticesWhereTheBonesPutThem) {
    frontEnd = std::make_unique<ThreadedGraphicsDevice>(GetParam().renderThread, false, 1 << 20, nullptr);
    ASSERT_TRUE(frontEnd->adoptRealDevice(device));
    setGraphicsDevice(frontEnd.get());
    GraphicsDevice& front = *frontEnd;

    const float corners[4][2] = {
        {kSkinDrawLeft, -0.5f}, {kSkinDrawRight, -0.5f}, {kSkinDrawRight, 0.5f}, {kSkinDrawLeft, 0.5f}};
    std::vector<SkinDrawVertex> vertices;
    for (const auto& corner : corners) {
        vertices.push_back({{corner[0], corner[1], 0.5f}, {0.0f, 0.0f, -1.0f}});
    }
    const std::vector<int32_t> influences(vertices.size(), 0);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    const uint32_t channels = kGpuSkinPositions | kGpuSkinNormals;
    const auto count = static_cast<uint32_t>(vertices.size());

    VertexBuffer* buffer = front.createVertexBuffer();
    buffer->useAsDeviceOutput();
    VertexDataDescriptor data{};
    buildVertexChannelLayout(channels, data.layout);
    data.streams[0].channelMask = channels;
    data.streams[0].stride = sizeof(SkinDrawVertex);
    data.data = vertices.data();
    data.dataSize = static_cast<uint32_t>(vertices.size() * sizeof(SkinDrawVertex));
    data.vertexCount = count;
    buffer->updateVertexData(data);
    buffer->updateIndexData(IndexDataDescriptor{indices, 6, 1u << kTopologyTriangles});

    GpuSkinningBuffer* skin = front.createGpuSkinningBuffer();
    ASSERT_NE(skin, nullptr);
    skin->describe(static_cast<int32_t>(count), channels, sizeof(SkinDrawVertex), 1, influences.data(),
                   buffer);
    front.updateGpuSkinningSource(skin, static_cast<int32_t>(data.dataSize), vertices.data(), true);
    Matrix4x4 bone;
    bone.setIdentity();
    bone.m[12] = kSkinDrawShift;
    front.setGpuSkinningBones(skin, 1, &bone);
    front.applyGpuSkinning(skin, true);

    RasterStateDesc faces;
    faces.cullMode = 0;
    front.setRasterState(front.createRasterState(faces));
    DepthStateDesc depth;
    depth.depthFunction = 4;
    front.setDepthState(front.createDepthState(depth));
    Matrix4x4 identity;
    identity.setIdentity();
    front.setWorldMatrix(identity);
    front.setViewMatrix(identity);
    front.setProjectionMatrix(identity);
    front.setFixedFunctionLighting(false, false, 0);
    front.setColor(ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f});
    front.setViewport(0, 0, fixtureWidth(), fixtureHeight());
    front.beginFrame();
    front.clear(1 | 2, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    VertexInputBindings bindings;
    for (int channel : {kVertexChannelPosition, kVertexChannelNormal}) {
        bindings.bind(channel, vertexInputDefaultSlot(channel));
    }
    buffer->draw(bindings, 0, 6, kTopologyTriangles, 0, count);
    front.endFrame();
    const std::vector<uint8_t> row = drawnMiddleRow();
    frontEnd->finishRendering();

    // Pixel columns of clip-space x; the quad's middle before and after the bone's move.
    const auto column = [&](float x) {
        return static_cast<size_t>((x + 1.0f) * 0.5f * static_cast<float>(fixtureWidth()));
    };
    const float middle = 0.5f * (kSkinDrawLeft + kSkinDrawRight);
    ASSERT_EQ(row.size(), static_cast<size_t>(fixtureWidth()));
    EXPECT_EQ(row[column(middle + kSkinDrawShift)], 255)
        << "the skinned quad is not drawn where its bone moved it";
    EXPECT_EQ(row[column(middle)], 0) << "the quad is drawn where it rests";
    front.deleteGpuSkinningBuffer(skin);
    front.deleteVertexBuffer(buffer);
}

INSTANTIATE_TEST_SUITE_P(FrontEnds, D3D11SkinDrawTest,
                         testing::Values(SkinDrawCase{"WithoutRenderThread", false},
                                         SkinDrawCase{"OnTheRenderThread", true}),
                         [](const testing::TestParamInfo<SkinDrawCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace vireo
