// Compute on the desktop OpenGL device on Mesa: the device reports compute exactly when the context is
// OpenGL 4.3 or newer with the entry points; a compute program's kernel dispatched through ComputeProgram
// and element buffers gives the results the test computes on the CPU, also after its constants change; a
// kernel that does not compile is reported and dispatches nothing; a counter copy lands at its offset;
// writes past a buffer are reported; the same kernel runs through the threaded device front end (the
// render thread owning the context) and its results read back. The device on Mesa meets the start-up
// requirements.
#include "OpenGLDeviceFixture.h"

#include "gfx/device/CommandReplayer.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsRequirements.h"
#include "gfx/device/ThreadedGraphicsDevice.h"
#include "gfx/opengl/GlCapabilities.h"
#include "gfx/shaders/ComputeProgram.h"
#include "gfx/shaders/GpuElementBuffer.h"
#include "support/ReportCapture.h"

#include <cstring>
#include <string>
#include <vector>

namespace vireo {

namespace {

constexpr uint32_t kComputeValueCount = 64;

// results[i] = values[i] * scale + offset + i, in groups of 8.
constexpr char kScaleKernel[] = R"(#version 430
layout(local_size_x = 8) in;
layout(std140, binding = 0) uniform Params { float scale; float offset; };
layout(std430, binding = 1) readonly buffer Source { float values[]; };
layout(std430, binding = 2) writeonly buffer Results { float results[]; };
void main() {
    uint i = gl_GlobalInvocationID.x;
    results[i] = values[i] * scale + offset + float(i);
}
)";

ComputeBindingEntry glComputeEntry(const char* name, int32_t slot) {
    ComputeBindingEntry entry;
    entry.name = NameId(name);
    entry.slot = slot;
    return entry;
}

void glComputeFill(ComputeProgram& program, const char* source) {
    ComputeConstantBufferRecord params;
    params.name = NameId("Params");
    params.byteSize = 16;
    ComputeConstantRecord scale;
    scale.name = NameId("scale");
    scale.offset = 0;
    ComputeConstantRecord offset;
    offset.name = NameId("offset");
    offset.offset = 4;
    params.constants.push_back(scale);
    params.constants.push_back(offset);
    program.constantBuffers.push_back(params);
    ComputeKernelRecord kernel;
    kernel.name = NameId("Scale");
    kernel.constantBufferBindings.push_back(glComputeEntry("Params", 0));
    kernel.bufferBindings.push_back(glComputeEntry("Source", 1));
    kernel.readWriteBindings.push_back(glComputeEntry("Results", 2));
    kernel.bytecode.resize(std::strlen(source));
    std::memcpy(kernel.bytecode.data(), source, std::strlen(source));
    program.kernels.push_back(kernel);
}

} // namespace

class OpenGLComputeTest : public OpenGLInstalledDeviceFixture {};

TEST_F(OpenGLComputeTest, TheDeviceOffersComputeExactlyOnAnOpenGL43Context) {
    const bool expected = getGlCapabilities().glVersion >= 43 && gl().dispatchCompute != nullptr;
    EXPECT_EQ(getGraphicsCaps().hasComputeShaders != 0, expected);
    // Mesa's llvmpipe offers OpenGL 4.5 through EGL; the other tests here rely on it.
    EXPECT_TRUE(expected) << "OpenGL version " << getGlCapabilities().glVersion;
}

TEST_F(OpenGLComputeTest, ADispatchedKernelWritesWhatTheCpuComputesAlsoAfterItsConstantsChange) {
    ASSERT_NE(getGraphicsCaps().hasComputeShaders, 0);
    ComputeProgram program(kMemLabelObject, kCreateRegistered);
    glComputeFill(program, kScaleKernel);
    ReportCapture reports;
    program.awake(0);
    ASSERT_EQ(program.getKernelCount(), 1);
    ASSERT_NE(program.getKernelBindings(0)->program, 0u) << (reports.count() ? reports.messages[0] : "");

    std::vector<float> values(kComputeValueCount);
    for (uint32_t i = 0; i < kComputeValueCount; ++i) {
        values[i] = 0.25f * static_cast<float>(i) - 3.0f;
    }
    GpuElementBuffer source(kComputeValueCount, 4, 0);
    GpuElementBuffer results(kComputeValueCount, 4, 0);
    source.upload(values.data(), kComputeValueCount * 4);
    const int32_t kernel = program.kernelIndexForName(NameId("Scale"));
    program.bindKernelBuffer(kernel, NameId("Source"), source.getHandle());
    program.bindKernelBuffer(kernel, NameId("Results"), results.getHandle());

    for (const float scale : {2.0f, -0.5f}) {
        SCOPED_TRACE(scale);
        const float offset = 1.5f;
        program.writeConstant(NameId("scale"), 4, &scale);
        program.writeConstant(NameId("offset"), 4, &offset);
        program.runKernel(kernel, kComputeValueCount / 8, 1, 1);
        std::vector<float> back(kComputeValueCount, -1.0f);
        results.download(back.data(), kComputeValueCount * 4);
        for (uint32_t i = 0; i < kComputeValueCount; ++i) {
            EXPECT_EQ(back[i], values[i] * scale + offset + static_cast<float>(i)) << i;
        }
    }
    EXPECT_EQ(reports.count(), 0u) << (reports.count() ? reports.messages[0] : "");
}

TEST_F(OpenGLComputeTest, AKernelRunsThroughTheThreadedFrontEndAndItsResultsReadBack) {
    ASSERT_NE(getGraphicsCaps().hasComputeShaders, 0);
    auto* frontEnd = VIREO_NEW(ThreadedGraphicsDevice, kMemLabelGfxDevice, true, false, 1 << 16, nullptr);
    ASSERT_TRUE(frontEnd->adoptRealDevice(device));
    // The front end owns the back end from here (and deletes it with itself).
    device = nullptr;
    ASSERT_TRUE(frontEnd->getWorker()->hasRenderThread());
    setGraphicsDevice(frontEnd);
    ReportCapture reports;
    {
        ComputeProgram program(kMemLabelObject, kCreateRegistered);
        glComputeFill(program, kScaleKernel);
        program.awake(0);
        ASSERT_NE(program.getKernelBindings(0)->program, 0u) << (reports.count() ? reports.messages[0] : "");
        std::vector<float> values(kComputeValueCount);
        for (uint32_t i = 0; i < kComputeValueCount; ++i) {
            values[i] = 1.0f - 0.5f * static_cast<float>(i);
        }
        GpuElementBuffer source(kComputeValueCount, 4, 0);
        GpuElementBuffer results(kComputeValueCount, 4, 0);
        source.upload(values.data(), kComputeValueCount * 4);
        const int32_t kernel = program.kernelIndexForName(NameId("Scale"));
        program.bindKernelBuffer(kernel, NameId("Source"), source.getHandle());
        program.bindKernelBuffer(kernel, NameId("Results"), results.getHandle());
        const float scale = 3.0f;
        const float offset = -2.0f;
        program.writeConstant(NameId("scale"), 4, &scale);
        program.writeConstant(NameId("offset"), 4, &offset);
        program.runKernel(kernel, kComputeValueCount / 8, 1, 1);
        std::vector<float> back(kComputeValueCount, -1.0f);
        results.download(back.data(), kComputeValueCount * 4);
        for (uint32_t i = 0; i < kComputeValueCount; ++i) {
            EXPECT_EQ(back[i], values[i] * scale + offset + static_cast<float>(i)) << i;
        }
    }
    frontEnd->finishRendering();
    setGraphicsDevice(nullptr);
    VIREO_DELETE(frontEnd, kMemLabelGfxDevice);
    EXPECT_EQ(reports.count(), 0u) << (reports.count() ? reports.messages[0] : "");
}

TEST_F(OpenGLComputeTest, AKernelThatDoesNotCompileIsReportedAndDispatchesNothing) {
    ComputeProgram program(kMemLabelObject, kCreateRegistered);
    glComputeFill(program, "#version 430\nlayout(local_size_x = 1) in;\nvoid main() { undefined(); }\n");
    ReportCapture reports;
    program.awake(0);
    EXPECT_TRUE(reports.contains("does not compile"));
    ASSERT_EQ(program.getKernelCount(), 1);
    EXPECT_EQ(program.getKernelBindings(0)->program, 0u);
    GpuElementBuffer results(kComputeValueCount, 4, 0);
    std::vector<float> zeros(kComputeValueCount, 0.0f);
    results.upload(zeros.data(), kComputeValueCount * 4);
    program.bindKernelBuffer(0, NameId("Results"), results.getHandle());
    program.runKernel(0, 1, 1, 1);
    std::vector<float> back(kComputeValueCount, 1.0f);
    results.download(back.data(), kComputeValueCount * 4);
    EXPECT_EQ(back, zeros);
}

TEST_F(OpenGLComputeTest, ACounterCopyLandsAtItsOffsetAndWritesPastABufferAreReported) {
    ASSERT_NE(getGraphicsCaps().hasComputeShaders, 0);
    GpuElementBuffer counted(4, 4, 2);
    GpuElementBuffer target(4, 4, 0);
    const uint32_t filled[4] = {7, 7, 7, 7};
    target.upload(filled, sizeof(filled));
    copyElementBufferCounter(&counted, &target, 8);
    uint32_t back[4] = {};
    target.download(back, sizeof(back));
    EXPECT_EQ(back[0], 7u);
    EXPECT_EQ(back[1], 7u);
    EXPECT_EQ(back[2], 0u);
    EXPECT_EQ(back[3], 7u);

    ReportCapture reports;
    uint32_t tooMany[8] = {};
    device->setComputeBufferData(target.getHandle(), tooMany, sizeof(tooMany));
    device->getComputeBufferData(target.getHandle(), tooMany, sizeof(tooMany));
    device->setComputeBufferData(9999, tooMany, 4);
    device->copyBufferCounter(counted.getHandle(), target.getHandle(), 14);
    EXPECT_EQ(reports.count(), 4u);
    target.download(back, sizeof(back));
    EXPECT_EQ(back[3], 7u);
}

TEST_F(OpenGLComputeTest, TheDeviceOnMesaMeetsTheStartupRequirementsWithItsVersionAndExtensions) {
    EXPECT_EQ(getGraphicsCaps().glVersion, getGlCapabilities().glVersion);
    EXPECT_EQ(getGraphicsCaps().hasRequiredGlFeature, 1);
    EXPECT_EQ(std::string(describeMissingGraphicsRequirementsOfCurrentDevice().c_str()), "");
    // The same device with an older version number must also have the older versions' extensions; Mesa's
    // compatibility profile lists them all.
    GraphicsCaps older = getGraphicsCaps();
    older.glVersion = 12;
    EXPECT_EQ(std::string(describeMissingGraphicsRequirements(older, kRendererOpenGL).c_str()), "");
    older.glVersion = 11;
    EXPECT_NE(std::string(describeMissingGraphicsRequirements(older, kRendererOpenGL).c_str()), "");
}

} // namespace vireo
