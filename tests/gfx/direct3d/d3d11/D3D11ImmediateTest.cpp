// Direct3D 11 immediate mode drawn through the generated fixed-function programs on the real Mesa: a quad
// of one vertex colour covers the target (read back), the program pair is generated once per key, and
// long batches are drawn in pieces at primitive ends (triangles before the 8,191st vertex, a strip
// carrying its last two vertices into the next piece so that every triangle is drawn).
#include "support/D3D11DeviceFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

namespace {

using namespace host;

class D3D11ImmediateTest : public D3D11DeviceFixture {
protected:
    void SetUp() override {
        D3D11DeviceFixture::SetUp();
        if (device == nullptr) {
            return;
        }
        device->setViewport(0, 0, 160, 120);
        Matrix4x4 identity;
        identity.setIdentity();
        device->setViewMatrix(identity);
        device->setProjectionMatrix(identity);
        device->setWorldMatrix(identity);
        RasterStateDesc none;
        none.cullMode = 0;
        device->setRasterState(device->createRasterState(none));
    }
    // The draws' vertex counts recorded since record().
    std::vector<uint32_t> drawnVertexCounts() const {
        std::vector<uint32_t> counts;
        for (const D3D11CallRecord& entry : getD3D11CallRecords()) {
            if (entry.call == D3D11Call::Draw) {
                counts.push_back(entry.arguments[0]);
            }
        }
        return counts;
    }
    void record() {
        setD3D11CallRecording(false);
        resetD3D11CallLog();
        setD3D11CallRecording(true);
    }
};

TEST_F(D3D11ImmediateTest, AColouredQuadCoversTheTargetThroughTheGeneratedPrograms) {
    device->clear(1 | 2, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    device->immediateBegin(kD3D11ImmediateQuads);
    device->immediateColor(1.0f, 0.0f, 0.0f, 1.0f);
    device->immediateVertex(-1.0f, -1.0f, 0.5f);
    device->immediateVertex(1.0f, -1.0f, 0.5f);
    device->immediateVertex(1.0f, 1.0f, 0.5f);
    device->immediateVertex(-1.0f, 1.0f, 0.5f);
    device->immediateEnd();
    EXPECT_EQ(device->immediateVertexCount(), 0u);
    const int32_t points[][2] = {{2, 2}, {80, 60}, {157, 117}};
    for (const auto& point : points) {
        uint8_t pixel[4] = {};
        ASSERT_TRUE(device->readPixels(point[0], point[1], 1, 1, pixel));
        EXPECT_EQ(pixel[0], 255) << point[0];
        EXPECT_EQ(pixel[1], 0);
        EXPECT_EQ(pixel[2], 0);
    }
    const uint64_t made = d3d11CallCount(D3D11Call::CreateVertexShader);
    device->immediateBegin(kD3D11ImmediateQuads);
    device->immediateColor(1.0f, 0.0f, 0.0f, 1.0f);
    for (int i = 0; i < 4; ++i) {
        device->immediateVertex(0.0f, 0.0f, 0.5f);
    }
    device->immediateEnd();
    EXPECT_EQ(d3d11CallCount(D3D11Call::CreateVertexShader), made) << "the same key's programs are kept";
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

struct SplitCase {
    int32_t kind;
    uint32_t vertices;
    std::vector<uint32_t> draws;
};

class D3D11ImmediateSplitTest : public D3D11ImmediateTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(D3D11ImmediateSplitTest, LongBatchesAreDrawnInPiecesAtPrimitiveEnds) {
    record();
    device->immediateBegin(GetParam().kind);
    for (uint32_t i = 0; i < GetParam().vertices; ++i) {
        device->immediateVertex(static_cast<float>(i % 2), static_cast<float>(i % 3), 0.5f);
    }
    device->immediateEnd();
    EXPECT_EQ(drawnVertexCounts(), GetParam().draws);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

// Triangles: 8,190 pending (a multiple of 3 at or above 8,188) go before the 8,191st. A strip of 8,200:
// 8,188 go, the next piece repeats the last two with the 12 after them (8,198 triangles in all).
INSTANTIATE_TEST_SUITE_P(Batches, D3D11ImmediateSplitTest,
                         ::testing::Values(SplitCase{kD3D11ImmediateTriangles, 8193, {8190, 3}},
                                           SplitCase{kD3D11ImmediateStrip, 8200, {8188, 14}},
                                           SplitCase{kD3D11ImmediateLines, 8190, {8188, 2}},
                                           SplitCase{kD3D11ImmediateTriangles, 300, {300}}));

} // namespace

} // namespace vireo
