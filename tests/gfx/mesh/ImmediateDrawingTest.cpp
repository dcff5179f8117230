// Immediate drawing on the recording device: a sub-mesh index past the last draws the last sub-mesh; a
// mesh drawn now at a matrix draws every sub-mesh with the matrix's transform kind and leaves the device's
// view and world matrices as they were; procedural draws reach the device and the frame statistics, and
// are refused with a report where instancing (several instances) or instancing and compute (arguments
// from a buffer) are missing, or where the argument buffer has no device buffer.
#include "gfx/mesh/ImmediateDrawing.h"

#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/shaders/GpuElementBuffer.h"
#include "math/Matrix4x4.h"
#include "math/Quaternion.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vireo {

namespace {

Matrix4x4 immediateTestMatrix(float offset) {
    Matrix4x4 m;
    m.setIdentity();
    m.m[12] = offset;
    m.m[13] = 2.0f * offset;
    return m;
}

// The recorded draws of the device's buffers and generated vertices, in order.
std::vector<std::string> immediateTestDraws(const RecordingGraphicsDevice& device) {
    std::vector<std::string> draws;
    for (const std::string& text : device.getRecordedTexts()) {
        if (text.rfind("draw", 0) == 0) {
            draws.push_back(text);
        }
    }
    return draws;
}

} // namespace

class ImmediateDrawingTest : public testing::Test {
protected:
    void SetUp() override {
        device = createRecordingGraphicsDevice();
        setGraphicsDevice(device);
        device->beginFrameStats();
        // Three triangle sub-meshes of 3, 6 and 3 indices over four vertices.
        Mesh& mesh = meshStorage.emplace(kMemLabelMeshData, kCreateRegistered);
        const Vector3 positions[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        mesh.setVertices(positions, 4);
        mesh.setSubMeshCount(3, false);
        const uint16_t first[3] = {0, 1, 2};
        const uint16_t second[6] = {0, 2, 3, 0, 1, 3};
        const uint16_t third[3] = {1, 2, 3};
        mesh.setIndices(first, 3, 0, kMeshTopologyTriangles, kIndices16Bit);
        mesh.setIndices(second, 6, 1, kMeshTopologyTriangles, kIndices16Bit);
        mesh.setIndices(third, 3, 2, kMeshTopologyTriangles, kIndices16Bit);
        bindings.channelMask = kChannelMaskPosition;
        caps().hasInstancing = 1;
        caps().hasComputeShaders = 1;
    }
    void TearDown() override {
        caps().hasInstancing = 0;
        caps().hasComputeShaders = 0;
        meshStorage.reset();
        setGraphicsDevice(nullptr);
        VIREO_DELETE(device, kMemLabelGfxDevice);
    }
    static GraphicsCaps& caps() { return getGraphicsCaps(); }
    // The recorded draw of sub-mesh i of the test mesh.
    std::string subMeshDraw(int32_t i) const {
        const SubMesh& sub = meshStorage->subMeshes[static_cast<size_t>(i)];
        return "draw(" + std::to_string(sub.firstByte) + "," + std::to_string(sub.indexCount) + "," +
               std::to_string(sub.topology) + "," + std::to_string(sub.firstVertex) + "," +
               std::to_string(sub.vertexCount) + ")";
    }

    RecordingGraphicsDevice* device = nullptr;
    // Made after the device and destroyed before it, so its device buffer goes back to it.
    std::optional<Mesh> meshStorage;
    Mesh& mesh() { return *meshStorage; }
    VertexInputBindings bindings;
};

TEST_F(ImmediateDrawingTest, ASubMeshIndexPastTheLastDrawsTheLastSubMesh) {
    VertexBuffer* buffer = mesh().getGpuBufferForChannels(kChannelMaskPosition);
    ASSERT_NE(buffer, nullptr);
    device->clearRecordedCalls();
    drawMeshRange(*buffer, mesh(), bindings, 7);
    drawMeshRange(*buffer, mesh(), bindings, -3);
    drawMeshSubMesh(bindings, mesh(), 1);
    EXPECT_EQ(immediateTestDraws(*device),
              (std::vector<std::string>{subMeshDraw(2), subMeshDraw(0), subMeshDraw(1)}));
}

TEST_F(ImmediateDrawingTest, AMeshDrawnNowDrawsEverySubMeshAndPutsTheMatricesBack) {
    // The matrices the device answers before the draw (the null device always answers the identity).
    const Matrix4x4 view = *device->getViewMatrix();
    const Matrix4x4 world = *device->getWorldMatrix();
    device->clearRecordedCalls();
    const Matrix4x4 at = immediateTestMatrix(7.0f);
    drawMeshNowWithMatrix(bindings, mesh(), at, kImmediateAllSubMeshes);

    const std::vector<std::string> expected = {
        "setWorldMatrixAndType(" + formatRecordedMatrix(at) + ",1)",
        subMeshDraw(0),
        subMeshDraw(1),
        subMeshDraw(2),
        "setViewMatrix(" + formatRecordedMatrix(view) + ")",
        "setWorldMatrix(" + formatRecordedMatrix(world) + ")",
    };
    std::vector<std::string> seen;
    for (const std::string& text : device->getRecordedTexts()) {
        if (text.rfind("createVertexBuffer", 0) != 0) {
            seen.push_back(text);
        }
    }
    EXPECT_EQ(seen, expected);

    // At a position and rotation: one sub-mesh(), the plain transform kind.
    device->clearRecordedCalls();
    drawMeshNowAt(bindings, mesh(), Vector3{1.0f, 2.0f, 3.0f}, Quaternion{0.0f, 0.0f, 0.0f, 1.0f}, 1);
    Matrix4x4 translated;
    translated.setTranslationRotation(Vector3{1.0f, 2.0f, 3.0f}, Quaternion{0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(device->getRecordedTexts().front(),
              "setWorldMatrixAndType(" + formatRecordedMatrix(translated) + ",0)");
    EXPECT_EQ(immediateTestDraws(*device), std::vector<std::string>{subMeshDraw(1)});
}

TEST_F(ImmediateDrawingTest, ProceduralDrawsReachTheDeviceAndTheStatisticsOrAreRefused) {
    caps().hasInstancing = 0;
    ReportCapture reports;
    drawProcedural(kTopologyTriangles, 6, 1);
    EXPECT_EQ(reports.count(), 0u);
    EXPECT_EQ(device->getFrameStats().drawCalls, 1);
    EXPECT_EQ(device->getFrameStats().vertices, 6);
    EXPECT_EQ(device->getFrameStats().primitives, 6);

    drawProcedural(kTopologyTriangles, 6, 2);
    EXPECT_EQ(reports.count(), 1u);
    caps().hasInstancing = 1;
    drawProcedural(kTopologyTriangleStrip, 4, 3);
    EXPECT_EQ(immediateTestDraws(*device),
              (std::vector<std::string>{"drawGeneratedVertices(0,6,1)", "drawGeneratedVertices(1,4,3)"}));
    EXPECT_EQ(device->getFrameStats().drawCalls, 2);
    EXPECT_EQ(device->getFrameStats().vertices, 18);
    EXPECT_EQ(reports.count(), 1u);
}

TEST_F(ImmediateDrawingTest, AnIndirectProceduralDrawNeedsSupportAndABufferWithADeviceBuffer) {
    GpuElementBuffer arguments(4, 4, 0);
    ASSERT_NE(arguments.getHandle(), 0u);
    GpuElementBuffer released(4, 4, 0);
    released.destroyDeviceBuffer();
    ReportCapture reports;
    struct Refusal {
        uint8_t instancing;
        uint8_t compute;
        const GpuElementBuffer* buffer;
    };
    for (const Refusal& refusal : {Refusal{0, 1, &arguments}, Refusal{1, 0, &arguments},
                                   Refusal{1, 1, nullptr}, Refusal{1, 1, &released}}) {
        caps().hasInstancing = refusal.instancing;
        caps().hasComputeShaders = refusal.compute;
        drawProceduralIndirect(kTopologyPoints, refusal.buffer, 0);
    }
    EXPECT_EQ(reports.count(), 4u);
    EXPECT_TRUE(immediateTestDraws(*device).empty());
    EXPECT_EQ(device->getFrameStats().drawCalls, 0);

    caps().hasInstancing = 1;
    caps().hasComputeShaders = 1;
    drawProceduralIndirect(kTopologyPoints, &arguments, 16);
    EXPECT_EQ(immediateTestDraws(*device),
              std::vector<std::string>{"drawGeneratedVerticesIndirect(5," +
                                       std::to_string(arguments.getHandle()) + ",16)"});
    EXPECT_EQ(device->getFrameStats().drawCalls, 1);
    EXPECT_EQ(device->getFrameStats().vertices, 1);
    EXPECT_EQ(reports.count(), 4u);
}

} // namespace vireo
