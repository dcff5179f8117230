// The Direct3D 9 device's shader constant caches over the host layer, as a table of write sequences: the
// dirty ranges each leaves and the native calls its flush makes (consecutive registers in one call, an
// unchanged register in sync costing nothing, a register written again while dirty adding nothing, every
// register re-sent after a cache reset, out-of-order writes apart); the values the flush delivers; matrices
// as rows; registers beyond the last refused with a report; the colour as texture factor and pixel
// register 4.
#include "host/HostTestSupport.h"
#include "support/D3D9DeviceFixture.h"

#include <gtest/gtest.h>

namespace vireo {

namespace {

// The constant flush of a draw (a draw without a vertex program would add the fixed-function emulation's
// own registers).
void flushConstants(D3D9GraphicsDevice& device) {
    device.vertexConstants().flush(ShaderConstantStage::Vertex);
    device.pixelConstants().flush(ShaderConstantStage::Pixel);
}

using namespace host;

enum class Op : uint8_t { Vector, Registers, Reset, Flush };

struct Step {
    Op op;
    int32_t first = 0;
    int32_t count = 1;
    // The value every component of the written registers takes.
    float value = 0.0f;
};

struct ConstantCase {
    const char* name;
    std::vector<Step> setUp; // flushed before the steps
    std::vector<Step> steps;
    std::vector<std::pair<int32_t, int32_t>> ranges; // (first, end) left by the steps
};

class D3D9ShaderConstantTest : public D3D9DeviceFixture, public testing::WithParamInterface<ConstantCase> {
protected:
    void run(const std::vector<Step>& steps, ShaderConstantCache& cache, int32_t kind) {
        const ConstantWriteTarget target = device->constantWriteTarget();
        for (const Step& step : steps) {
            std::vector<float> values(static_cast<size_t>(step.count) * 4, step.value);
            switch (step.op) {
            case Op::Vector:
                ShaderConstantCache::setVector(target, kind, step.first, values.data());
                break;
            case Op::Registers:
                ShaderConstantCache::setRegisters(cache, step.first, values.data(), step.count);
                break;
            case Op::Reset:
                device->resetStateCaches();
                break;
            case Op::Flush:
                flushConstants(*device);
                break;
            }
        }
    }
};

TEST_P(D3D9ShaderConstantTest, TheWritesLeaveTheirRangesAndTheFlushSendsOneCallPerRange) {
    const ConstantCase& c = GetParam();
    for (const bool vertex : {true, false}) {
        SCOPED_TRACE(vertex ? "vertex stage" : "pixel stage");
        ShaderConstantCache& cache = vertex ? device->vertexConstants() : device->pixelConstants();
        const int32_t kind = vertex ? 1 : 0;
        run(c.setUp, cache, kind);
        flushConstants(*device);
        record();
        run(c.steps, cache, kind);
        std::vector<std::pair<int32_t, int32_t>> ranges;
        for (const ShaderConstantRange& range : cache.dirtyRanges) {
            ranges.emplace_back(range.first, range.end);
        }
        EXPECT_EQ(ranges, c.ranges);
        flushConstants(*device);
        const std::vector<std::vector<uint32_t>> calls =
            recorded(vertex ? D3D9Call::SetVertexShaderConstantF : D3D9Call::SetPixelShaderConstantF);
        ASSERT_EQ(calls.size(), c.ranges.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i][0], static_cast<uint32_t>(c.ranges[i].first));
            EXPECT_EQ(calls[i][1], static_cast<uint32_t>(c.ranges[i].second - c.ranges[i].first));
        }
        EXPECT_TRUE(recorded(vertex ? D3D9Call::SetPixelShaderConstantF : D3D9Call::SetVertexShaderConstantF)
                        .empty());
        EXPECT_TRUE(cache.dirtyRanges.empty());
        // Flushed, every register the steps touched is in sync: the same writes again cost nothing.
        device->resetStateCaches();
        flushConstants(*device);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, D3D9ShaderConstantTest,
    testing::Values(
        ConstantCase{"three_new_registers_in_order",
                     {},
                     {{Op::Vector, 4, 1, 1.0f}, {Op::Vector, 5, 1, 2.0f}, {Op::Vector, 6, 1, 3.0f}},
                     {{4, 7}}},
        ConstantCase{
            "an_unchanged_register_in_sync", {{Op::Vector, 8, 1, 5.0f}}, {{Op::Vector, 8, 1, 5.0f}}, {}},
        ConstantCase{"an_unchanged_register_after_a_reset",
                     {{Op::Vector, 8, 1, 5.0f}},
                     {{Op::Reset}, {Op::Vector, 8, 1, 5.0f}},
                     {{8, 9}}},
        ConstantCase{"a_register_again_while_dirty",
                     {},
                     {{Op::Registers, 10, 4, 1.0f}, {Op::Vector, 11, 1, 2.0f}},
                     {{10, 14}}},
        ConstantCase{"a_run_growing_from_its_end",
                     {},
                     {{Op::Registers, 0, 2, 1.0f}, {Op::Vector, 2, 1, 2.0f}, {Op::Registers, 3, 3, 4.0f}},
                     {{0, 6}}},
        ConstantCase{"writes_out_of_order",
                     {},
                     {{Op::Vector, 6, 1, 1.0f}, {Op::Vector, 5, 1, 1.0f}},
                     {{6, 7}, {5, 6}}},
        ConstantCase{"a_changed_register_in_sync",
                     {{Op::Vector, 20, 1, 1.0f}},
                     {{Op::Vector, 20, 1, 2.0f}},
                     {{20, 21}}},
        ConstantCase{"ranges_apart",
                     {},
                     {{Op::Vector, 1, 1, 1.0f}, {Op::Registers, 30, 2, 1.0f}},
                     {{1, 2}, {30, 32}}}),
    [](const testing::TestParamInfo<ConstantCase>& info) { return std::string(info.param.name); });

class D3D9ConstantValueTest : public D3D9DeviceFixture {};

TEST_F(D3D9ConstantValueTest, TheFlushDeliversTheLastValuesAndMatricesGoAsRows) {
    const ConstantWriteTarget target = device->constantWriteTarget();
    const float first[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    const float second[4] = {5.0f, 6.0f, 7.0f, 8.0f};
    ShaderConstantCache::setVector(target, 1, 40, first);
    ShaderConstantCache::setVector(target, 1, 40, second);
    Matrix4x4 matrix;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            matrix.at(row, column) = static_cast<float>(row * 10 + column);
        }
    }
    ShaderConstantCache::setMatrix(target, 0, 12, matrix);
    flushConstants(*device);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(native->vertexShaderConstant(40)[i], second[i]);
    }
    for (int row = 0; row < 4; ++row) {
        const float* reg = native->pixelShaderConstant(static_cast<uint32_t>(12 + row));
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(reg[column], static_cast<float>(row * 10 + column)) << row << ", " << column;
        }
    }
    EXPECT_EQ(d3d9RefusedCallTotal(), 0u);
}

TEST_F(D3D9ConstantValueTest, RegistersBeyondTheLastAreRefusedWithAReport) {
    HostTestCapture capture;
    const float values[16] = {};
    ShaderConstantCache::setRegisters(device->vertexConstants(), 254, values, 4);
    ShaderConstantCache::setRegisters(device->vertexConstants(), -1, values, 1);
    ShaderConstantCache::setRegisters(device->vertexConstants(), 0, values, -1);
    EXPECT_TRUE(device->vertexConstants().dirtyRanges.empty());
    EXPECT_EQ(capture.count(kDiagnosticLevelError, "shader constant registers beyond"), 3);
    // The last register itself is fine.
    ShaderConstantCache::setRegisters(device->vertexConstants(), 255, values, 1);
    record();
    flushConstants(*device);
    EXPECT_EQ(d3d9CallCount(D3D9Call::SetVertexShaderConstantF), 1u);
}

TEST_F(D3D9ConstantValueTest, TheColourBecomesTheTextureFactorAndPixelRegisterFour) {
    device->setColor(ColorRGBA{1.0f, 0.5f, 0.0f, 0.25f});
    // Alpha in the top byte, then red, green and blue; 0.5 and 0.25 round to 128 and 64.
    EXPECT_EQ(native->renderState(D3DRS_TEXTUREFACTOR), 0x40FF8000u);
    flushConstants(*device);
    const float* reg = native->pixelShaderConstant(4);
    EXPECT_EQ(reg[0], 1.0f);
    EXPECT_EQ(reg[1], 0.5f);
    EXPECT_EQ(reg[2], 0.0f);
    EXPECT_EQ(reg[3], 0.25f);
}

} // namespace

} // namespace vireo
