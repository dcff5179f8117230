// The Direct3D 11 device's geometry on the host layer: the input-layout cache (identical signatures of two
// programs share one copy and one layout, a position-and-colour mask gives six elements with the four
// absent ones at offset 0, bones give another layout), callers' indices above the shared space's 64,000
// drawn in batches of whole primitives (triangles, strips repeating their two joining indices, quads) so
// that every index is drawn once and the shared buffer never holds more than 64,000, and the dynamic
// buffer's chunks (a chunk of no vertices still reserves eight, a quad chunk draws its triangles).
#include "core/memory/MemoryManager.h"
#include "gfx/direct3d/d3d11/D3D11FixedFunction.h"
#include "gfx/direct3d/d3d11/D3D11VertexBuffers.h"
#include "math/VertexInputBindings.h"
#include "support/D3D11DeviceFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo {

namespace {

using namespace host;

// The generator returns a heap block that has to be freed with the same memory label, so the bytes
// are copied into a vector first and callers own nothing else. A null block gives an empty vector,
// which SetUp reports through its assertion.
std::vector<uint8_t> geometryVertexProgram(uint32_t stageCount) {
    D3D11FixedFunctionKey key;
    key.stageCount = stageCount;
    BuiltinVectorBindingList bindings;
    BuiltinParameterTable table;
    size_t size = 0;
    uint8_t* block = generateFixedFunctionVertexProgram(key, bindings, table, size);
    std::vector<uint8_t> bytes;
    if (block != nullptr) {
        bytes.assign(block, block + size);
        VIREO_FREE(kMemLabelGfxDynamicArrays, block);
    }
    return bytes;
}

class D3D11GeometryTest : public D3D11DeviceFixture {
protected:
    // When the base fixture leaves no device, this stops early with shader and buffer still null,
    // and TearDown then skips both of them.
    void SetUp() override {
        D3D11DeviceFixture::SetUp();
        if (device == nullptr) {
            return;
        }
        program = geometryVertexProgram(0);
        ASSERT_FALSE(program.empty());
        ASSERT_EQ(getD3D11Device()->CreateVertexShader(program.data(), program.size(), nullptr, &shader),
                  S_OK);
        context->VSSetShader(shader, nullptr, 0);
        // Direct3D 11 checks an input layout against a vertex shader's input signature, so the
        // signature made current here comes from the same bytes as the shader just bound.
        d3d11CurrentInputSignature() = device->registerInputSignature(program.data(), program.size());
    }
    // The buffer and shader go before the base fixture's TearDown because deleting one and
    // unbinding the other still need the device and context. The pointer tests cover a SetUp that
    // ended early.
    void TearDown() override {
        if (buffer != nullptr) {
            device->deleteVertexBuffer(buffer);
        }
        if (shader != nullptr) {
            context->VSSetShader(nullptr, nullptr, 0);
            shader->Release();
        }
        D3D11DeviceFixture::TearDown();
    }
    // Four positions in stream 0.
    void makeQuadBuffer() {
        buffer = device->createVertexBuffer();
        static const float positions[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
        VertexDataDescriptor data{};
        // Stream 0, offset 0, three floats: one vertex is 12 bytes, which is the stride below, and
        // four of them fill the 48 bytes of positions.
        data.layout.channels[kVertexChannelPosition] = {0, 0, kVertexFormatFloat, 3};
        data.streams[0].channelMask = 1u << kVertexChannelPosition;
        data.streams[0].stride = 12;
        data.data = positions;
        data.dataSize = sizeof(positions);
        data.vertexCount = 4;
        buffer->updateVertexData(data);
    }
    // The index counts of the DrawIndexed calls recorded since record().
    std::vector<uint32_t> drawnIndexCounts() const {
        std::vector<uint32_t> counts;
        for (const D3D11CallRecord& entry : getD3D11CallRecords()) {
            if (entry.call == D3D11Call::DrawIndexed) {
                // DrawIndexed takes its index count as the first parameter, so arguments[0] is the
                // size of one batch.
                counts.push_back(entry.arguments[0]);
            }
        }
        return counts;
    }
    // The log is emptied while recording is off and recording then starts afresh, so buffer
    // creation and other preparation before this call do not appear among the draws.
    void record() {
        setD3D11CallRecording(false);
        resetD3D11CallLog();
        setD3D11CallRecording(true);
    }

    std::vector<uint8_t> program;
    ID3D11VertexShader* shader = nullptr;
    VertexBuffer* buffer = nullptr;
};

TEST_F(D3D11GeometryTest, IdenticalSignaturesShareOneCopyAndOneLayout) {
    // Equal bytes at another address: the sharing checked below must come from comparing contents,
    // since comparing pointers would find two different programs.
    const std::vector<uint8_t> copy = program;
    const D3D11InputSignature* first = device->registerInputSignature(program.data(), program.size());
    const D3D11InputSignature* second = device->registerInputSignature(copy.data(), copy.size());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    InputLayoutCache& cache = device->getInputLayoutCache();
    const uint32_t mask = 1u << kVertexChannelPosition;
    ID3D11InputLayout* a = cache.getInputLayout(mask, program.data(), program.size(), false, 0);
    ID3D11InputLayout* b = cache.getInputLayout(mask, copy.data(), copy.size(), false, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // SetUp registered these bytes already, so the count stays at one after two more registrations
    // and two layout lookups.
    EXPECT_EQ(cache.signatureCount(), 1u);
    ID3D11InputLayout* boned = cache.getInputLayout(mask, program.data(), program.size(), true, 4);
    EXPECT_NE(boned, a) << "the same format with bones is another layout";
    EXPECT_EQ(cache.layoutCount(), 2u);
    // Sixteen zero bytes do not begin with the DXBC container tag, so there is no signature to
    // read and registration gives null instead of an entry.
    const uint8_t notAProgram[16] = {};
    EXPECT_EQ(device->registerInputSignature(notAProgram, sizeof(notAProgram)), nullptr);
}

TEST_F(D3D11GeometryTest, APositionAndColourMaskGivesSixElementsWithTheAbsentOnesAtOffsetZero) {
    ID3D11InputLayout* layout = device->getInputLayoutCache().getInputLayout(
        (1u << kVertexChannelPosition) | (1u << kVertexChannelColor), program.data(), program.size(), false,
        0);
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->elementCount(), 6u);
    EXPECT_EQ(layout->element(kVertexChannelPosition).AlignedByteOffset, 0u);
    // Position takes three floats, 3 * 4 = 12 bytes, so the colour that follows starts at byte 12
    // as four normalised bytes.
    EXPECT_EQ(layout->element(kVertexChannelColor).AlignedByteOffset, 12u);
    EXPECT_EQ(layout->element(kVertexChannelColor).Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    for (int channel :
         {kVertexChannelNormal, kVertexChannelTexCoord0, kVertexChannelTexCoord1, kVertexChannelTangent}) {
        EXPECT_EQ(layout->element(static_cast<UINT>(channel)).AlignedByteOffset, 0u) << channel;
    }
}

// One caller's draw and the DrawIndexed counts expected from it, in order. For quads the input
// counts four indices per quad while the draws count six, so 70,000 becomes 105,000 in total.
struct BatchCase {
    int32_t topology;
    uint32_t indexCount;
    // A batch ends on the last whole primitive that fits in 64,000: lines fill it exactly (64,000,
    // then 2), triangles stop at 63,999 and expanded quads at 63,996.
    std::vector<uint32_t> draws;
};

class D3D11IndexBatchTest : public D3D11GeometryTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(D3D11IndexBatchTest, CallersIndicesAboveTheSharedSpaceAreDrawnInBatchesOfWholePrimitives) {
    makeQuadBuffer();
    std::vector<uint16_t> indices(GetParam().indexCount);
    for (size_t i = 0; i < indices.size(); ++i) {
        // The remainder keeps each index within the four vertices of the quad buffer, however long
        // the list is.
        indices[i] = static_cast<uint16_t>(i % 4);
    }
    VertexInputBindings bindings;
    bindings.bind(kVertexChannelPosition, 0);
    record();
    // The long strip's second batch starts at index 63,998 (70,000 - 6,002). That is an even
    // position, so its triangles keep the winding they had in the unbroken strip.
    buffer->drawCustomIndices(bindings, indices.data(), GetParam().indexCount, GetParam().topology, 0, 4, 4);
    EXPECT_EQ(drawnIndexCounts(), GetParam().draws);
    // The capacity is compared in bytes: an index is a two-byte uint16_t, so 64,000 of them take
    // 128,000.
    EXPECT_LE(d3d11SharedIndexCapacity(), 2 * kD3D11SharedIndexLimit) << "no more than 64,000 indices held";
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

// 70,002 triangle indices: 21,333 then 1,001 triangles. A 70,000-index strip: 64,000, then the last two
// again with the 6,000 after them (69,998 triangles in all). 70,000 quad indices: 17,500 quads as
// 10,666 and 6,834 quads of six triangle indices.
INSTANTIATE_TEST_SUITE_P(Draws, D3D11IndexBatchTest,
                         ::testing::Values(BatchCase{kD3D11TopologyTriangles, 600, {600}},
                                           BatchCase{kD3D11TopologyTriangles, 70002, {63999, 6003}},
                                           BatchCase{kD3D11TopologyStrip, 70000, {64000, 6002}},
                                           BatchCase{kD3D11TopologyLines, 64002, {64000, 2}},
                                           BatchCase{kD3D11TopologyQuads, 70000, {63996, 41004}}));

TEST_F(D3D11GeometryTest, AChunkOfNoVerticesStillReservesEightAndAQuadChunkDrawsItsTriangles) {
    DynamicVertexBuffer* dynamic = device->getDynamicVertexBuffer();
    ASSERT_NE(dynamic, nullptr);
    auto* d3d11Dynamic = static_cast<D3D11DynamicVertexBuffer*>(dynamic);
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    const uint32_t mask = 1u << kVertexChannelPosition;
    ASSERT_TRUE(dynamic->getChunk(mask, 0, 0, 2, &vertices, &indices));
    // No vertices were asked for, yet eight positions of 12 bytes, 96 in all, are written here,
    // which relies on the minimum reservation.
    std::memset(vertices, 0, 8 * 12);
    // The release states how many vertices were really written. With zero the write offset stays
    // where it was, so the unused reservation costs no buffer space.
    dynamic->releaseChunk(0, 0);
    EXPECT_EQ(dynamic->channelMask, 0u) << "nothing written, nothing to draw";
    EXPECT_EQ(d3d11Dynamic->vertexWriteOffset(), 0u);
    ASSERT_TRUE(dynamic->getChunk(mask, 8, 0, 2, &vertices, &indices));
    std::memset(vertices, 0, 8 * 12);
    dynamic->releaseChunk(8, 0);
    VertexInputBindings bindings;
    bindings.bind(kVertexChannelPosition, 0);
    record();
    dynamic->drawChunk(bindings);
    // Eight vertices without indices are 8 / 4 = 2 quads, and each becomes two triangles of three
    // indices: 2 * 6 = 12.
    EXPECT_EQ(drawnIndexCounts(), std::vector<uint32_t>{12}) << "two quads, four triangles";
    // Only the second chunk moved the offset, by its eight vertices of 12 bytes, to 96.
    EXPECT_EQ(d3d11Dynamic->vertexWriteOffset(), 8u * 12u);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

} // namespace

} // namespace vireo
