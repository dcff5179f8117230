// Compute on the desktop OpenGL device on Mesa: the device reports compute exactly when the context is
// OpenGL 4.3 or newer with the entry points; a compute program's kernel dispatched through ComputeProgram
// and element buffers gives the results the test computes on the CPU, also after its constants change; a
// kernel that does not compile is reported and dispatches nothing; a counter copy lands at its offset;
// writes past a buffer are reported; the same kernel runs through the threaded device front end (the
// render thread owning the context) and its results read back. The device on Mesa meets the start-up
// requirements. Vertices a program generates draw instanced and with arguments read from an element
// buffer, writing a random-write buffer; arguments outside their buffer are refused.
#include "OpenGLDeviceFixture.h"

#include "gfx/device/CommandReplayer.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsRequirements.h"
#include "gfx/device/ThreadedGraphicsDevice.h"
#include "gfx/mesh/ImmediateDrawing.h"
#include "gfx/opengl/GlCapabilities.h"
#include "gfx/shaders/ComputeProgram.h"
#include "gfx/shaders/GpuElementBuffer.h"
#include "support/ReportCapture.h"

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vireo {

namespace {

// The tests run kernels and draws on a real context, copy buffers or pixels back and compare them
// with values worked out on the CPU. A compute test describes its program, wakes it to compile the
// kernels, binds buffers and writes constants by name, runs the kernel and then downloads the
// result. The drawing tests bypass the shader classes: they link a program with raw OpenGL calls,
// make it current and draw while a counting buffer is bound. Both fixtures work on the installed
// device, which the programs and buffers reach without being handed it.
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

// The slot has to equal the binding number written in the kernel's text: 0 for Params, 1 for
// Source, 2 for Results.
ComputeBindingEntry glComputeEntry(const char* name, int32_t slot) {
    ComputeBindingEntry entry;
    entry.name = NameId(name);
    entry.slot = slot;
    return entry;
}

// Describes the interface of kScaleKernel by hand, whatever source it is given. The kernel that
// fails to compile gets the same bindings, so its test can still bind a buffer to "Results".
void glComputeFill(ComputeProgram& program, const char* source) {
    ComputeConstantBufferRecord params;
    params.name = NameId("Params");
    // The two floats take 8 bytes, but the std140 layout rounds a block up to a multiple of 16.
    params.byteSize = 16;
    ComputeConstantRecord scale;
    scale.name = NameId("scale");
    scale.offset = 0;
    ComputeConstantRecord offset;
    offset.name = NameId("offset");
    // Under std140 the second float follows directly after the first, 4 bytes in. A wrong offset
    // here would feed the kernel another value without any compile error.
    offset.offset = 4;
    params.constants.push_back(scale);
    params.constants.push_back(offset);
    program.constantBuffers.push_back(params);
    ComputeKernelRecord kernel;
    kernel.name = NameId("Scale");
    kernel.constantBufferBindings.push_back(glComputeEntry("Params", 0));
    kernel.bufferBindings.push_back(glComputeEntry("Source", 1));
    kernel.readWriteBindings.push_back(glComputeEntry("Results", 2));
    // The kernel's bytecode on this device is the GLSL text itself, stored without its terminating
    // zero.
    kernel.bytecode.resize(std::strlen(source));
    std::memcpy(kernel.bytecode.data(), source, std::strlen(source));
    program.kernels.push_back(kernel);
}

} // namespace

class OpenGLComputeTest : public OpenGLInstalledDeviceFixture {};

TEST_F(OpenGLComputeTest, TheDeviceOffersComputeExactlyOnAnOpenGL43Context) {
    // The version alone does not decide: the dispatch entry point must have been loaded too.
    const bool expected = getGlCapabilities().glVersion >= 43 && gl().dispatchCompute != nullptr;
    EXPECT_EQ(getGraphicsCaps().hasComputeShaders != 0, expected);
    // Mesa's llvmpipe offers OpenGL 4.5 through EGL; the other tests here rely on it.
    EXPECT_TRUE(expected) << "OpenGL version " << getGlCapabilities().glVersion;
}

TEST_F(OpenGLComputeTest, TheDeviceReportsInstancingAndTheVertexDataItTakes) {
    const GraphicsCaps& caps = getGraphicsCaps();
    EXPECT_EQ(caps.hasInstancing, gl().drawArraysInstanced != nullptr ? 1 : 0);
    // Half-float vertex channels are core from OpenGL 3.0; colours go in RGBA order.
    EXPECT_EQ(caps.allowsVertexFormatTables, getGlCapabilities().glVersion >= 30 ? 1 : 0);
    EXPECT_EQ(caps.swapsVertexColorRedBlue, 0);
}

TEST_F(OpenGLComputeTest, ADispatchedKernelWritesWhatTheCpuComputesAlsoAfterItsConstantsChange) {
    ASSERT_NE(getGraphicsCaps().hasComputeShaders, 0);
    ComputeProgram program(kMemLabelObject, kCreateRegistered);
    glComputeFill(program, kScaleKernel);
    // Capturing starts before awake, because that is where compile errors are reported.
    ReportCapture reports;
    program.awake(0);
    ASSERT_EQ(program.getKernelCount(), 1);
    // Program 0 means that the kernel did not compile. The message looks at messages[0] only when
    // a report exists, since the list may be empty.
    ASSERT_NE(program.getKernelBindings(0)->program, 0u) << (reports.count() ? reports.messages[0] : "");

    std::vector<float> values(kComputeValueCount);
    for (uint32_t i = 0; i < kComputeValueCount; ++i) {
        // Quarters, and their products with 2 and -0.5, are exact in a float, so the results can
        // be compared without a tolerance. For i = 4 the value is -2, giving -4 + 1.5 + 4 = 1.5
        // with scale 2 and 1 + 1.5 + 4 = 6.5 with scale -0.5.
        values[i] = 0.25f * static_cast<float>(i) - 3.0f;
    }
    GpuElementBuffer source(kComputeValueCount, 4, 0);
    GpuElementBuffer results(kComputeValueCount, 4, 0);
    source.upload(values.data(), kComputeValueCount * 4);
    const int32_t kernel = program.kernelIndexForName(NameId("Scale"));
    program.bindKernelBuffer(kernel, NameId("Source"), source.getHandle());
    program.bindKernelBuffer(kernel, NameId("Results"), results.getHandle());

    // The buffers stay bound from the first pass to the second and only the constants are written
    // again. Results left over from the first pass would fail, as the two passes agree only at i =
    // 12, where both give 13.5.
    for (const float scale : {2.0f, -0.5f}) {
        SCOPED_TRACE(scale);
        const float offset = 1.5f;
        program.writeConstant(NameId("scale"), 4, &scale);
        program.writeConstant(NameId("offset"), 4, &offset);
        // The count is in groups: 64 / 8 = 8 groups of 8 invocations reach each value once.
        program.runKernel(kernel, kComputeValueCount / 8, 1, 1);
        // Neither scale produces -1 at any index, so an element the download does not fill is
        // noticed.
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
    // The test is about calls made on one thread and carried out on another, so it stops here if
    // no render thread was started.
    ASSERT_TRUE(frontEnd->getWorker()->hasRenderThread());
    // From here on the programs and buffers created below go through the front end and no longer
    // straight to the OpenGL device.
    setGraphicsDevice(frontEnd);
    ReportCapture reports;
    {
        // The inner block destroys the program and its buffers while the front end is still
        // installed; they must not outlive the device that holds their GPU objects.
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
        // The dispatch was issued through the front end just before, so this read has to wait
        // until the render thread has carried it out.
        results.download(back.data(), kComputeValueCount * 4);
        for (uint32_t i = 0; i < kComputeValueCount; ++i) {
            EXPECT_EQ(back[i], values[i] * scale + offset + static_cast<float>(i)) << i;
        }
    }
    // The order matters: outstanding work is finished first, then the global pointer is cleared,
    // and only then is the front end deleted, so that nothing can reach a deleted device through
    // the global.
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
    // A failed kernel keeps its place in the program, so the indices of other kernels would not
    // shift; only its program number stays 0.
    ASSERT_EQ(program.getKernelCount(), 1);
    EXPECT_EQ(program.getKernelBindings(0)->program, 0u);
    GpuElementBuffer results(kComputeValueCount, 4, 0);
    std::vector<float> zeros(kComputeValueCount, 0.0f);
    results.upload(zeros.data(), kComputeValueCount * 4);
    program.bindKernelBuffer(0, NameId("Results"), results.getHandle());
    program.runKernel(0, 1, 1, 1);
    // The buffer holds zeros and this copy ones. Reading back zeros therefore shows both that the
    // download worked and that the dispatch wrote nothing.
    std::vector<float> back(kComputeValueCount, 1.0f);
    results.download(back.data(), kComputeValueCount * 4);
    EXPECT_EQ(back, zeros);
}

TEST_F(OpenGLComputeTest, ACounterCopyLandsAtItsOffsetAndWritesPastABufferAreReported) {
    ASSERT_NE(getGraphicsCaps().hasComputeShaders, 0);
    GpuElementBuffer counted(4, 4, 2);
    GpuElementBuffer target(4, 4, 0);
    // A fresh counter is 0, so the target is filled with sevens to make the copied word stand out.
    const uint32_t filled[4] = {7, 7, 7, 7};
    target.upload(filled, sizeof(filled));
    // The offset is in bytes: 8 / 4 = 2, so the counter replaces the third word and its neighbours
    // keep their 7.
    copyElementBufferCounter(&counted, &target, 8);
    uint32_t back[4] = {};
    target.download(back, sizeof(back));
    EXPECT_EQ(back[0], 7u);
    EXPECT_EQ(back[1], 7u);
    EXPECT_EQ(back[2], 0u);
    EXPECT_EQ(back[3], 7u);

    ReportCapture reports;
    // Eight words are 32 bytes, twice what the target holds.
    uint32_t tooMany[8] = {};
    device->setComputeBufferData(target.getHandle(), tooMany, sizeof(tooMany));
    device->getComputeBufferData(target.getHandle(), tooMany, sizeof(tooMany));
    device->setComputeBufferData(9999, tooMany, 4);
    // The copied counter takes 4 bytes, and 14 + 4 = 18 passes the end of the 16-byte target.
    device->copyBufferCounter(counted.getHandle(), target.getHandle(), 14);
    // One report for each of the four calls above: the write, the read, the unknown handle and the
    // copy.
    EXPECT_EQ(reports.count(), 4u);
    target.download(back, sizeof(back));
    // Neither the oversized write nor the copy may have been carried out in part; the zeros or the
    // counter would have replaced this 7.
    EXPECT_EQ(back[3], 7u);
}

TEST_F(OpenGLComputeTest, TheDeviceOnMesaMeetsTheStartupRequirementsWithItsVersionAndExtensions) {
    EXPECT_EQ(getGraphicsCaps().glVersion, getGlCapabilities().glVersion);
    EXPECT_EQ(getGraphicsCaps().hasRequiredGlFeature, 1);
    EXPECT_EQ(std::string(describeMissingGraphicsRequirementsOfCurrentDevice().c_str()), "");
    // The same device with an older version number must also have the older versions' extensions; Mesa's
    // compatibility profile lists them all.
    GraphicsCaps older = getGraphicsCaps();
    // The record is a copy, so changing its version leaves the device's own capabilities as they
    // are.
    older.glVersion = 12;
    EXPECT_EQ(std::string(describeMissingGraphicsRequirements(older, kRendererOpenGL).c_str()), "");
    // 1.2 is the lowest version accepted: one step below, the same record with the same extensions
    // is refused.
    older.glVersion = 11;
    EXPECT_NE(std::string(describeMissingGraphicsRequirements(older, kRendererOpenGL).c_str()), "");
}

namespace {

// Generated vertices: instance i covers the i-th quarter of the target's width, coloured red
// 0.25 x (i + 1), and counts its fragments into the random-write buffer at binding 3.
constexpr char kGeneratedVertexShader[] = R"(#version 430
const vec2 corners[6] = vec2[](vec2(0, 0), vec2(1, 0), vec2(1, 1), vec2(0, 0), vec2(1, 1), vec2(0, 1));
flat out int instance;
void main() {
    vec2 corner = corners[gl_VertexID];
    gl_Position = vec4(-1.0 + 0.5 * (float(gl_InstanceID) + corner.x), -1.0 + 2.0 * corner.y, 0.0, 1.0);
    instance = gl_InstanceID;
}
)";
// Fragments of one instance run in parallel, so the count needs an atomic add; a plain increment
// would lose some. Blue is 1 in every strip, which sets a drawn strip apart from the black clear
// colour.
constexpr char kGeneratedFragmentShader[] = R"(#version 430
flat in int instance;
layout(std430, binding = 3) buffer Counts { uint counts[]; };
out vec4 colour;
void main() {
    atomicAdd(counts[instance], 1u);
    colour = vec4(0.25 * float(instance + 1), 0.0, 1.0, 1.0);
}
)";
constexpr uint32_t kGlVertexShader = 0x8B31;
constexpr uint32_t kGlFragmentShader = 0x8B30;
constexpr uint32_t kGlLinkStatus = 0x8B82;
// An instance is 0.5 wide in clip space, a quarter of the full width of 2. The exact pixel counts
// below rely on kWidth being divisible by 4.
constexpr int32_t kGeneratedStripWidth = kWidth / 4;

// Compile errors are not looked at here; they make the link fail, which SetUp checks. The caller
// has to delete the program.
uint32_t generatedVertexProgram() {
    const uint32_t program = gl().createProgram();
    for (const auto& [kind, text] : {std::pair{kGlVertexShader, kGeneratedVertexShader},
                                     std::pair{kGlFragmentShader, kGeneratedFragmentShader}}) {
        const uint32_t shader = gl().createShader(kind);
        // glShaderSource takes the address of an array of strings, here an array of one. The null
        // lengths argument tells it that the string ends with a zero.
        const char* source = text;
        gl().shaderSource(shader, 1, &source, nullptr);
        gl().compileShader(shader);
        gl().attachShader(program, shader);
        // An attached shader is only marked for deletion and goes away together with the program,
        // so nothing else has to keep track of it.
        gl().deleteShader(shader);
    }
    gl().linkProgram(program);
    return program;
}

} // namespace

// Draws with a program of its own making and checks each draw twice, by the colours on the target
// and by the number of fragments each instance produced.
class OpenGLGeneratedVertexTest : public OpenGLInstalledDeviceFixture {
protected:
    void SetUp() override {
        // The base comes first, since the checks and OpenGL calls below need its device. A failed
        // assertion skips the test body, but TearDown still runs.
        OpenGLInstalledDeviceFixture::SetUp();
        ASSERT_NE(getGraphicsCaps().hasComputeShaders, 0);
        ASSERT_NE(getGraphicsCaps().hasInstancing, 0);
        drawPlainly(*device);
        program = generatedVertexProgram();
        int32_t linked = 0;
        gl().getProgramiv(program, kGlLinkStatus, &linked);
        ASSERT_NE(linked, 0);
    }
    void TearDown() override {
        // A program in use would only be marked for deletion, so it is released first. Both calls
        // come before the base's TearDown, while the device is still there.
        gl().useProgram(0);
        gl().deleteProgram(program);
        OpenGLInstalledDeviceFixture::TearDown();
    }
    // Draws with the counting buffer bound as random-write target 3 and gives the pixels; counts receives
    // the fragments of each instance.
    std::vector<Rgba> drawCounted(const std::function<void()>& draw, std::vector<uint32_t>& counts) {
        // One 4-byte counter for each of the four possible instances, zeroed because the shader
        // only adds to them.
        GpuElementBuffer countBuffer(4, 4, 0);
        const std::vector<uint32_t> zero(4, 0);
        countBuffer.upload(zero.data(), 16);
        device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        // The draw calls take no shader argument and use whichever program is current, so it has
        // to be set before draw runs.
        gl().useProgram(program);
        // 3 is the binding number of Counts in the fragment shader.
        device->setUnorderedAccessBuffer(3, countBuffer.getHandle());
        draw();
        counts.assign(4, 0);
        // The buffer is local to this method, so its counts are copied out before it returns.
        countBuffer.download(counts.data(), 16);
        return readBack();
    }
    // Strips 0 .. drawn - 1 hold their instance's colour, the rest the clear colour.
    void expectStrips(const std::vector<Rgba>& pixels, int32_t drawn) {
        for (int32_t strip = 0; strip < 4; ++strip) {
            SCOPED_TRACE(strip);
            const Rgba expected = strip < drawn
                                      ? Rgba{unorm8(0.25f * static_cast<float>(strip + 1)), 0, 255, 255}
                                      : Rgba{0, 0, 0, 255};
            // Two opposite corners are enough to show that a strip starts and ends at the right
            // column and spans the full height. Strip 1, for example, is checked at columns
            // kGeneratedStripWidth and 2 x kGeneratedStripWidth - 1.
            EXPECT_EQ(pixelAt(pixels, strip * kGeneratedStripWidth, 0), expected);
            EXPECT_EQ(pixelAt(pixels, strip * kGeneratedStripWidth + kGeneratedStripWidth - 1, kHeight - 1),
                      expected);
        }
    }

    // Remains 0 when SetUp stops early; OpenGL ignores the deletion of program 0.
    uint32_t program = 0;
};

TEST_F(OpenGLGeneratedVertexTest, InstancesOfGeneratedVerticesDrawAndWriteTheirRandomWriteBuffer) {
    std::vector<uint32_t> counts;
    // Six vertices form the two triangles of a strip, and three instances fill strips 0 to 2.
    const std::vector<Rgba> pixels = drawCounted([] { drawProcedural(kTopologyTriangles, 6, 3); }, counts);
    expectStrips(pixels, 3);
    // The two triangles share a diagonal, but the rasterization rules give a pixel on it to only
    // one of them, so each pixel counts once.
    const uint32_t stripPixels = kGeneratedStripWidth * kHeight;
    EXPECT_EQ(counts, (std::vector<uint32_t>{stripPixels, stripPixels, stripPixels, 0}));
}

TEST_F(OpenGLGeneratedVertexTest,
       AnIndirectDrawReadsItsArgumentsAtTheOffsetAndRefusesArgumentsOutsideTheBuffer) {
    // Four words of something else, then: 6 vertices, 2 instances, first vertex 0, first instance 0.
    GpuElementBuffer arguments(8, 4, 0);
    // The 99s show where the arguments are read from: a draw that ignored the offset would take 99
    // as its vertex and instance counts. The real arguments start at 4 x 4 = 16 bytes.
    const uint32_t words[8] = {99, 99, 99, 99, 6, 2, 0, 0};
    arguments.upload(words, sizeof(words));
    std::vector<uint32_t> counts;
    expectStrips(
        drawCounted(
            [&] { device->drawGeneratedVerticesIndirect(kTopologyTriangles, arguments.getHandle(), 16); },
            counts),
        2);
    EXPECT_EQ(counts[1], static_cast<uint32_t>(kGeneratedStripWidth * kHeight));

    ReportCapture reports;
    // Each offset breaks a different rule: 20 + 16 = 36 runs past the 32 bytes, 2 fits but is not
    // a multiple of 4, and -4 lies before the start. The clear still happens, so a refused draw
    // leaves all four strips black.
    for (const int32_t offset : {20, 2, -4}) {
        SCOPED_TRACE(offset);
        expectStrips(drawCounted(
                         [&] {
                             device->drawGeneratedVerticesIndirect(kTopologyTriangles, arguments.getHandle(),
                                                                   offset);
                         },
                         counts),
                     0);
    }
    // The offset is a good one here, so the refusal comes from handle 0 alone.
    expectStrips(
        drawCounted([&] { device->drawGeneratedVerticesIndirect(kTopologyTriangles, 0, 16); }, counts), 0);
    // Three bad offsets and one missing buffer give one report each.
    EXPECT_EQ(reports.count(), 4u);
}

} // namespace vireo
