// Compute on the Direct3D 11 device over the host layer: a program buffer's writes and reads touch only its
// own bytes whatever size the caller passes, an element count times stride above 32 bits is refused, an
// indirect-argument buffer is raised to 12 bytes and has no views, a raw buffer's views are 32-bit
// typeless words with the raw flags, a compute program run through the device writes its buffer and leaves
// no access view bound, a texture that is the current target is read only after the back buffer takes its
// place, constant buffers are written only when dirty, and draws without vertex buffers
// use Draw for one instance and DrawInstanced for more.
#include "gfx/direct3d/d3d11/D3D11Surfaces.h"
#include "gfx/direct3d/d3d11/D3D11VertexBuffers.h"
#include "gfx/shaders/ComputeProgram.h"
#include "support/D3D11DeviceFixture.h"
#include "support/D3D11TestPrograms.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo {

namespace {

using namespace host;

// Drives compute through the device interface and checks the results in the device's buffer
// records, in the state bound on the host's context and in the counts of host calls and reports.
// Tests that need a program buffer create it under one of two fixed ids, look its record up by id,
// and leave its removal to the tear-down. Creations and maps are counted as differences from a
// value read beforehand, so earlier calls do not matter. Resources have to be set before a
// dispatch, which takes its access views off again.
constexpr ComputeHandle kBufferId = 7;
constexpr ComputeHandle kOtherBufferId = 8;

class D3D11ComputeTest : public D3D11DeviceFixture {
protected:
    // Both ids are destroyed whether or not the test created them, so the destroy call has to
    // accept an id without a record. It goes through the device and therefore comes before the
    // base class's tear-down.
    void TearDown() override {
        if (device != nullptr) {
            device->destroyComputeBuffer(kBufferId);
            device->destroyComputeBuffer(kOtherBufferId);
        }
        D3D11DeviceFixture::TearDown();
    }
    const D3D11ProgramBuffer* record(ComputeHandle id) {
        return device->getComputeObjects().findProgramBuffer(id);
    }
    // The calls of the kind recorded since recording began.
    static int countRecorded(D3D11Call call) {
        // The count comes from the call records, which setD3D11CallRecording has to switch on
        // first, not from the running totals of d3d11CallCount.
        int count = 0;
        for (const D3D11CallRecord& entry : getD3D11CallRecords()) {
            count += entry.call == call ? 1 : 0;
        }
        return count;
    }
};

TEST_F(D3D11ComputeTest, WritesAndReadsLargerThanTheBufferTouchOnlyItsBytes) {
    // Four elements of four bytes: 16 bytes, against 64 the caller passes both ways.
    device->createComputeBuffer(kBufferId, 4, 4, 0);
    ASSERT_NE(record(kBufferId), nullptr);
    ASSERT_EQ(record(kBufferId)->byteWidth, 16u);
    // The source bytes run from 1 to 64, so a byte taken from the wrong offset or never written
    // shows up.
    std::vector<uint8_t> source(64);
    for (size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<uint8_t>(i + 1);
    }
    device->setComputeBufferData(kBufferId, source.data(), static_cast<int32_t>(source.size()));
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u) << "the write stays inside the buffer";
    // 0xEE is above the highest source byte, 64, so a byte the read left alone cannot pass for a
    // copied one.
    std::vector<uint8_t> destination(64, 0xEE);
    device->getComputeBufferData(kBufferId, destination.data(), static_cast<int32_t>(destination.size()));
    for (size_t i = 0; i < destination.size(); ++i) {
        EXPECT_EQ(destination[i], i < 16 ? source[i] : 0xEE) << "byte " << i;
    }
}

TEST_F(D3D11ComputeTest, AnElementCountTimesStrideAbove32BitsIsRefused) {
    ReportCapture reports;
    const uint64_t before = d3d11CallCount(D3D11Call::CreateBuffer);
    // 65,536 x 65,536 is 2^32: zero in 32 bits.
    device->createComputeBuffer(kBufferId, 65536, 65536, 0);
    // A negative count is refused too. Taken as unsigned, -1 times 4 wraps to 0xFFFFFFFC, which a
    // test for a zero product would let through.
    device->createComputeBuffer(kOtherBufferId, -1, 4, 0);
    EXPECT_EQ(d3d11CallCount(D3D11Call::CreateBuffer) - before, 0u);
    EXPECT_EQ(record(kBufferId), nullptr);
    EXPECT_EQ(record(kOtherBufferId), nullptr);
    EXPECT_EQ(reports.count(), 2u);
    // 65,535 x 65,537 is 2^32 - 1, the largest size that fits in 32 bits, and comes back whole;
    // 65,536 x 65,536 is one more and gives -1. The cast keeps the expected product from
    // overflowing int.
    EXPECT_EQ(d3d11ComputeBufferBytes(65535, 65537), static_cast<int64_t>(65535) * 65537);
    EXPECT_EQ(d3d11ComputeBufferBytes(65536, 65536), -1);
}

TEST_F(D3D11ComputeTest, AnIndirectArgumentBufferGetsTwelveBytesAndNoViews) {
    // Two elements of four bytes ask for only 8 bytes. An indirect dispatch reads three 32-bit
    // group counts, which take 12.
    device->createComputeBuffer(kBufferId, 2, 4, static_cast<int32_t>(kD3D11ComputeBufferIndirectArguments));
    const D3D11ProgramBuffer* made = record(kBufferId);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->buffer, nullptr);
    D3D11_BUFFER_DESC desc{};
    made->buffer->GetDesc(&desc);
    EXPECT_EQ(desc.ByteWidth, 12u);
    EXPECT_EQ(desc.MiscFlags, D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS);
    EXPECT_EQ(made->shaderView, nullptr);
    EXPECT_EQ(made->accessView, nullptr);
}

TEST_F(D3D11ComputeTest, ARawBufferGetsTypelessWordViewsWithTheRawFlags) {
    device->createComputeBuffer(kBufferId, 8, 4, static_cast<int32_t>(kD3D11ComputeBufferRaw));
    const D3D11ProgramBuffer* made = record(kBufferId);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->shaderView, nullptr);
    ASSERT_NE(made->accessView, nullptr);
    D3D11_SHADER_RESOURCE_VIEW_DESC shader{};
    made->shaderView->GetDesc(&shader);
    EXPECT_EQ(shader.Format, DXGI_FORMAT_R32_TYPELESS);
    // D3D11 takes the raw flag of a shader view only through the BUFFEREX dimension, as the plain
    // BUFFER one has no flags.
    EXPECT_EQ(shader.ViewDimension, D3D11_SRV_DIMENSION_BUFFEREX);
    // A raw view counts 32-bit words: 8 elements of 4 bytes are 32 bytes, so 8 words. The two
    // counts agree only because the stride is 4.
    EXPECT_EQ(shader.BufferEx.NumElements, 8u);
    EXPECT_EQ(shader.BufferEx.Flags, D3D11_BUFFEREX_SRV_FLAG_RAW);
    D3D11_UNORDERED_ACCESS_VIEW_DESC access{};
    made->accessView->GetDesc(&access);
    EXPECT_EQ(access.Format, DXGI_FORMAT_R32_TYPELESS);
    EXPECT_EQ(access.Buffer.Flags, D3D11_BUFFER_UAV_FLAG_RAW);
    // A structured buffer's views take their format from the stride.
    device->createComputeBuffer(kOtherBufferId, 8, 16, 0);
    ASSERT_NE(record(kOtherBufferId)->shaderView, nullptr);
    record(kOtherBufferId)->shaderView->GetDesc(&shader);
    EXPECT_EQ(shader.Format, DXGI_FORMAT_UNKNOWN);
    EXPECT_EQ(shader.ViewDimension, D3D11_SRV_DIMENSION_BUFFER);
}

TEST_F(D3D11ComputeTest, ADispatchWritesItsBufferAndLeavesNoAccessViewBound) {
    const std::vector<uint8_t> bytecode = d3d11test::storingComputeProgram();
    ComputeHandle program = 0;
    device->createComputeProgram(program, bytecode.data(), static_cast<int32_t>(bytecode.size()));
    ASSERT_NE(program, 0u);
    device->createComputeBuffer(kBufferId, 4, 4, static_cast<int32_t>(kD3D11ComputeBufferRaw));
    const int32_t access[3] = {static_cast<int32_t>(kBufferId), 0, 0};
    device->setComputeResources(0, nullptr, 0, nullptr, 0, nullptr, 1, access);
    // Seeing the view bound before the dispatch makes the null slots after it proof of an
    // unbinding, not of a view that was never set.
    EXPECT_EQ(context->bindings().computeAccess[0], record(kBufferId)->accessView);
    device->dispatchCompute(program, 1, 1, 1);
    for (ID3D11UnorderedAccessView* view : context->bindings().computeAccess) {
        EXPECT_EQ(view, nullptr);
    }
    uint32_t words[4] = {};
    device->getComputeBufferData(kBufferId, words, sizeof(words));
    EXPECT_EQ(words[0], 42u);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
    device->destroyComputeProgram(program);
    EXPECT_EQ(program, 0u);
}

TEST_F(D3D11ComputeTest, AComputeInputThatIsTheCurrentTargetFirstRebindsTheBackBuffer) {
    const TextureId colorId = device->createTextureId();
    RenderSurfaceHandle color = nullptr;
    device->createRenderColorSurface(color, colorId, 16, 8, 1, 1, 0, kD3D11SurfaceDimension2D, 0);
    ASSERT_NE(color, nullptr);
    RenderSurfaceHandle colors[1] = {color};
    device->setRenderTargetsWithoutFlags(1, colors, nullptr, 0, -1);
    ASSERT_EQ(device->getActiveRenderColorSurface(0), color);
    // View slot 2, sampler slot 1.
    const int32_t textures[2] = {colorId, static_cast<int32_t>(1u << 16 | 2u)};
    device->setComputeResources(1, textures, 0, nullptr, 0, nullptr, 0, nullptr);
    // D3D11 puts null in place of a shader view whose resource is still bound as a target, so the
    // target has to change before the texture is bound.
    EXPECT_EQ(device->getActiveRenderColorSurface(0), device->getBackBufferColorSurface());
    // A stage's value is one above its index in this array, hence the subtraction.
    const auto& compute = context->bindings().stages[static_cast<int>(D3D11Stage::Compute) - 1];
    EXPECT_EQ(compute.resources[2], findD3D11TextureRecord(colorId)->shaderView);
    EXPECT_NE(compute.samplers[1], nullptr);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
    device->destroyRenderSurface(&color);
}

TEST_F(D3D11ComputeTest, ConstantBuffersAreWrittenWhenDirtyAndBoundAtTheirSlots) {
    const int32_t sizes[2] = {16, 32};
    ComputeHandle handles[2] = {};
    device->createComputeBuffers(2, sizes, handles);
    ASSERT_NE(handles[0], 0u);
    ASSERT_NE(handles[1], 0u);
    float data[12] = {};
    for (int i = 0; i < 12; ++i) {
        data[i] = static_cast<float>(i);
    }
    ComputeConstantBinding bindings[2];
    // The inner numbers are the offset into the data, the length in bytes and the slot. The first
    // buffer takes bytes 0 to 15 at slot 3; the second has bytes 16 to 47, but slot -1 leaves it
    // unused.
    bindings[0] = {handles[0], {0, 16, 3}};
    bindings[1] = {handles[1], {16, 32, -1}};
    const uint64_t maps = d3d11CallCount(D3D11Call::Map);
    // Bit i of the mask marks binding i dirty. 0x3 marks both, yet one Map follows because the
    // second binding has no slot.
    device->setComputeConstants(2, bindings, 0x3, data, sizeof(data));
    EXPECT_EQ(d3d11CallCount(D3D11Call::Map) - maps, 1u) << "the unused buffer is not written";
    device->setComputeConstants(2, bindings, 0x0, data, sizeof(data));
    EXPECT_EQ(d3d11CallCount(D3D11Call::Map) - maps, 1u) << "a clean buffer is not written";
    const auto& compute = context->bindings().stages[static_cast<int>(D3D11Stage::Compute) - 1];
    EXPECT_NE(compute.constantBuffers[3], nullptr);
    {
        // A range past the constant data is refused.
        ReportCapture reports;
        // 40 + 16 is 56, past the 48 bytes of data. The binding is marked dirty, so the range
        // check alone holds the write back.
        bindings[0] = {handles[0], {40, 16, 3}};
        device->setComputeConstants(1, bindings, 0x1, data, sizeof(data));
        EXPECT_EQ(reports.count(), 1u);
        EXPECT_EQ(d3d11CallCount(D3D11Call::Map) - maps, 1u);
    }
    ComputeHandle* destroy[2] = {&handles[0], &handles[1]};
    device->destroyComputeBuffers(2, destroy);
    EXPECT_EQ(handles[0], 0u);
    EXPECT_EQ(handles[1], 0u);
}

TEST_F(D3D11ComputeTest, OneInstanceDrawsWithDrawAndMoreWithDrawInstanced) {
    setD3D11CallRecording(true);
    device->drawGeneratedVertices(kD3D11TopologyTriangles, 3, 1);
    device->drawGeneratedVertices(kD3D11TopologyTriangles, 3, 2);
    EXPECT_EQ(countRecorded(D3D11Call::Draw), 1);
    EXPECT_EQ(countRecorded(D3D11Call::DrawInstanced), 1);
    // Without a layout or vertex buffer the vertex program works from system values such as the
    // vertex id, so nothing from an earlier draw may stay bound.
    EXPECT_EQ(context->bindings().inputLayout, nullptr);
    EXPECT_EQ(context->bindings().vertexBuffers[0], nullptr);
}

} // namespace

} // namespace vireo
