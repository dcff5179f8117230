// The device base: its caches, projection flips, fixed-function lights, frame statistics and surface load
// states, its reporting defaults, the id counters and the resource notifications.
#include "DeviceTestSupport.h"

#include "core/memory/MemoryManager.h"

#include "gfx/device/GpuProgram.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/device/ProgramLanguageTags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace vireo {

// Each case gets a new device of its own as a member. It is not made the current device, so the
// cases call it directly.
class DeviceBaseFixture : public DeviceTestFixture {
protected:
    BareGraphicsDevice device;
};

// Element 5, the vertical scale, is not zero in this matrix, so a change of its sign shows when
// the projection is flipped.
Matrix4x4 deviceTestPerspective() {
    Matrix4x4 m;
    m.setPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    return m;
}

// Triangles take n / 3, strips n - 2, lines n / 2, line strips n - 1 and points n. Whole quads
// count as two triangles: 7 indices hold one quad, so 2. A strip of one index would give -1 and
// answers 0 instead, and topology 9 answers 0 whatever the count.
TEST(PrimitiveCountTest, FollowsTheTopologyRule) {
    struct Case {
        int32_t topology;
        int32_t n;
        int32_t primitives;
    };
    const Case cases[] = {
        {kTopologyTriangles, 7, 2}, {kTopologyTriangleStrip, 5, 3}, {kTopologyQuads, 8, 4},
        {kTopologyQuads, 7, 2},     {kTopologyLines, 5, 2},         {kTopologyLineStrip, 1, 0},
        {kTopologyPoints, 3, 3},    {kTopologyTriangleStrip, 1, 0}, {9, 30, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(primitiveCountForTopology(c.topology, c.n), c.primitives) << c.topology << " " << c.n;
    }
}

TEST_F(DeviceBaseFixture, ProjectionKeepsTheGivenMatrixAndAnAdjustedCopy) {
    const Matrix4x4 p = deviceTestPerspective();
    device.setProjectionMatrix(p);
    // Compared byte by byte: the given matrix must come back untouched, with depth and flip
    // changes going to the adjusted copy alone.
    EXPECT_EQ(std::memcmp(device.getProjectionMatrix(), &p, sizeof(p)), 0);
    // The pointer leads to the device's own matrix, so the checks further down see later flips
    // through it without asking again.
    const Matrix4x4* adjusted = device.getDeviceProjectionMatrix();
    for (int c = 0; c < 4; ++c) {
        // The third row becomes half the sum of the third and fourth rows, which moves clip depth
        // from the range -w to w into 0 to w. A depth of -w gives 0.5 * (-w + w) = 0, and w gives
        // w.
        EXPECT_FLOAT_EQ(adjusted->m[2 + 4 * c], 0.5f * (p.m[2 + 4 * c] + p.m[3 + 4 * c]));
    }
    EXPECT_FLOAT_EQ(adjusted->m[5], p.m[5]);

    // Flipping twice with the same value mirrors once; the same value as now does nothing.
    device.setInvertProjectionMatrix(false);
    EXPECT_FLOAT_EQ(adjusted->m[5], p.m[5]);
    device.setYFlipped(true);
    // The second call is what the case is about: if a flip were applied on every call, the sign
    // would be back to positive here.
    device.setYFlipped(true);
    EXPECT_TRUE(device.isYFlipped());
    EXPECT_FLOAT_EQ(adjusted->m[5], -p.m[5]);
    EXPECT_FLOAT_EQ(device.stateBlock.yFlipSign, kDeviceFlipConstant);
    // Undoes what setYFlipped did, so both setters work on one shared flip state. The sign kept in
    // the state block must change together with the matrix.
    device.setInvertProjectionMatrix(false);
    EXPECT_FLOAT_EQ(adjusted->m[5], p.m[5]);
    EXPECT_FLOAT_EQ(device.stateBlock.yFlipSign, 1.0f);

    // The view-projection follows both.
    Matrix4x4 view;
    view.setTranslation({0, 0, -5});
    device.setViewMatrix(view);
    Matrix4x4 expected;
    // The product uses the adjusted projection, not the one the caller gave, and takes the view on
    // the right. Setting the view alone must refresh the cached product.
    multiplyMatrix4x4(*adjusted, view, expected);
    EXPECT_TRUE(Matrix4x4::approximatelyEqual(device.stateBlock.viewProjectionMatrix, expected, 1e-6f));
}

TEST_F(DeviceBaseFixture, CachedStateIsAnsweredBack) {
    Matrix4x4 world;
    world.setTranslation({1, 2, 3});
    Matrix4x4 view;
    view.setTranslation({0, 0, -10});
    device.setWorldMatrix(world);
    device.setViewMatrix(view);
    Matrix4x4 worldView;
    device.getWorldViewMatrix(worldView);
    // The world translation 3 and the view translation -10 add up to -7 in element 14, the z
    // translation.
    EXPECT_FLOAT_EQ(worldView.m[14], -7.0f);
    EXPECT_EQ(device.getWorldMatrix()->m[12], 1.0f);

    device.setViewport(1, 2, 640, 480);
    // Setting a rectangle also switches the scissor on, as the check below shows; there is no
    // separate enabling call.
    device.setScissorRect(5, 6, 7, 8);
    int32_t rect[4];
    device.getViewport(rect);
    EXPECT_EQ(rect[2], 640);
    device.getScissorRect(rect);
    EXPECT_EQ(rect[0], 5);
    EXPECT_TRUE(device.isScissorEnabled());
    device.disableScissor();
    EXPECT_FALSE(device.isScissorEnabled());

    device.setWireframe(true);
    device.setSRGBWrite(true);
    EXPECT_TRUE(device.getWireframe());
    EXPECT_TRUE(device.getSRGBWrite());
    // Changes the w component and leaves the other three alone; x is still 0 below.
    device.setStateVectorW(2.5f);
    EXPECT_EQ(device.stateVector.w, 2.5f);
    EXPECT_EQ(device.stateVector.x, 0.0f);

    FogRecord fog;
    fog.mode = 2;
    fog.density = 0.25f;
    device.enableFog(fog);
    EXPECT_EQ(device.fog.density, 0.25f);
    device.disableFog();
    EXPECT_EQ(device.fog.mode, kFogDisabled);
    // Forgetting the state is not the same as disabling fog: the mode goes to unknown, and the
    // start value is replaced as well.
    device.invalidateState();
    EXPECT_EQ(device.fog.mode, kFogUnknown);
    EXPECT_EQ(device.fog.start, kDeviceFlipConstant);

    MaterialPropertyBlock block;
    block.addFlaggedValue(7, 2, 42u);
    device.setMaterialPropertyBlock(&block);
    // Changes the caller's block after it was handed over. The device still answers 42, so it
    // holds a copy and the caller may reuse or drop its block.
    block.values[0] = 0;
    ASSERT_EQ(device.propertyBlock.values.size(), 1u);
    EXPECT_EQ(device.propertyBlock.values[0], 42u);
    EXPECT_EQ(device.propertyBlock.entries[0].nameId, 7);
    EXPECT_EQ(errorCount(), 0u);
}

// The first pass checks a new device and then alters it; the reset at the end of that pass is what
// the second pass checks. A field added to the cached state needs both a check and an altered
// value here, or a forgotten reset goes unnoticed.
TEST_F(DeviceBaseFixture, ResettingTheBindingCachesPutsEveryStageAndLightBackInItsInitialState) {
    // A freshly made device holds the reset caches; a reset after use gives the same state.
    for (int pass = 0; pass < 2; ++pass) {
        for (const TextureStageState& stage : device.stateBlock.textureStages) {
            EXPECT_TRUE(stage.matrix.isIdentity(1e-6f));
            EXPECT_EQ(stage.scaleOffset.x, 1.0f);
            EXPECT_EQ(stage.scaleOffset.y, 1.0f);
            EXPECT_EQ(stage.scaleOffset.z, 0.0f);
            EXPECT_EQ(stage.scaleOffset.w, 0.0f);
            EXPECT_EQ(stage.mode, 5);
            EXPECT_EQ(stage.matrixIsIdentity, 1);
            EXPECT_EQ(stage.slots[0], -1);
            EXPECT_EQ(stage.slots[1], -1);
        }
        // A reference into the device, so it shows the current entries rather than a copy taken at
        // this point.
        const FixedFunctionLights& lights = device.stateBlock.lights;
        for (int i = 0; i < kMaxFixedFunctionLights; ++i) {
            EXPECT_EQ(lights.colors[i].x, 0.0f);
            EXPECT_EQ(lights.positions[i].z, 0.0f);
            // The initial entry is not all zeros: x starts at 1. Clearing the lights with a plain
            // memset would break this.
            EXPECT_EQ(lights.attenuations[i].x, 1.0f);
            EXPECT_EQ(lights.attenuations[i].y, 0.0f);
        }
        EXPECT_EQ(device.stateBlock.ambient.r, 0.0f);
        EXPECT_EQ(device.scissorRect[2], 0);

        // From here on the pass alters what was checked above. A late stage and light 7, the last
        // index setLight accepts, show a reset that stops too early.
        TextureStageState& used = device.stateBlock.textureStages[13];
        used.matrix.m[12] = 3.0f;
        used.scaleOffset = {2.0f, 2.0f, 0.5f, 0.5f};
        used.mode = 2;
        used.matrixIsIdentity = 0;
        used.slots[1] = 4;
        DeviceLightRecord point{};
        point.color = {1, 1, 1, 1};
        point.range = 2.0f;
        device.setLight(7, point);
        device.stateBlock.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
        device.setScissorRect(0, 0, 8, 8);
        device.resetBindingCaches();
    }
}

// Follows a directional and a spot light through setLight. The device must know the view matrix
// first, because the entries are computed in view space when the light is set.
TEST_F(DeviceBaseFixture, LightsBecomeViewSpaceEntries) {
    Matrix4x4 view;
    view.setTranslation({0, 0, -10});
    device.setViewMatrix(view);

    DeviceLightRecord directional{};
    directional.position = {0, 1, 0};
    directional.color = {1, 0.5f, 0.25f, 1};
    directional.type = kLightTypeDirectional;
    directional.range = 3.0f;
    device.setLight(0, directional);
    const FixedFunctionLights& lights = device.stateBlock.lights;
    // A directional light stores its direction negated, so y = 1 becomes -1. With w = 0 the view's
    // translation has no effect on it.
    EXPECT_EQ(lights.positions[0].y, -1.0f);
    EXPECT_EQ(lights.positions[0].w, 0.0f);
    EXPECT_EQ(lights.colors[0].y, 0.5f);
    EXPECT_EQ(lights.spotDirections[0].z, 1.0f);
    EXPECT_EQ(lights.attenuations[0].x, kDeviceFlipConstant);
    EXPECT_EQ(lights.attenuations[0].y, 1.0f);
    // The range is stored squared: 3 * 3 = 9.
    EXPECT_EQ(lights.attenuations[0].w, 9.0f);

    DeviceLightRecord spot{};
    spot.position = {1, 2, 3};
    spot.spotDirection = {0, 0, 1};
    spot.spotAngle = 60.0f;
    spot.type = 0;
    device.setLight(1, spot);
    // A light with a place is moved by the view, 3 - 10 = -7, and has w = 1. Its spot direction is
    // negated like the directional one, so z = 1 becomes -1.
    EXPECT_EQ(lights.positions[1].z, -7.0f);
    EXPECT_EQ(lights.positions[1].w, 1.0f);
    EXPECT_EQ(lights.spotDirections[1].z, -1.0f);
    // The cone angle is the full opening, so its half counts: 60 degrees gives the cosine of 30,
    // about 0.866.
    const float outer = std::cos(30.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(lights.attenuations[1].x, outer, 1e-5f);
    EXPECT_GT(lights.attenuations[1].y, 0.0f);

    // A cone whose inner and outer cosines coincide gets 1 as the reciprocal.
    spot.spotAngle = 2880.0f;
    // Half of 2880 degrees is 1440, four full turns, with a cosine of 1. The difference of the two
    // cosines would then be a zero divisor, which is why the reciprocal needs a fixed answer.
    device.setLight(2, spot);
    EXPECT_EQ(lights.attenuations[2].y, 1.0f);

    // Index 8 is ignored; disabling from 1 clears the later entries.
    const FixedFunctionLights before = lights;
    device.setLight(8, directional);
    // The lights reference follows the device while the other record is a copy, so equal bytes
    // mean the call wrote nothing, not even past the last entry into a neighbour.
    EXPECT_EQ(std::memcmp(&before, &lights, sizeof(lights)), 0);
    // Disables from the given index upwards: entry 0 keeps its direction, while entry 1 loses its
    // w of 1 and entry 2 its reciprocal of 1.
    device.disableLights(1);
    EXPECT_EQ(lights.positions[0].y, -1.0f);
    EXPECT_EQ(lights.positions[1].w, 0.0f);
    EXPECT_EQ(lights.attenuations[2].y, 0.0f);
}

// The base reports every call it cannot carry out, with no memory of earlier ones: two setTexture
// calls make two reports, and the four other operations below bring the count to 6.
TEST_F(DeviceBaseFixture, OperationsWithoutABackEndReportOncePerCallAndAnswerNothing) {
    device.setTexture(0, 0, 0, 1, 2, 0.0f);
    device.setTexture(0, 0, 0, 1, 2, 0.0f);
    EXPECT_EQ(errorCount(), 2u);
    EXPECT_NE(g_deviceTestErrors[0].find("setTexture"), std::string::npos);
    EXPECT_EQ(device.createBlendState(BlendStateDesc{}), nullptr);
    EXPECT_EQ(device.createVertexBuffer(), nullptr);
    // Starts as a real surface so that the null written by the failed creation can be seen; a
    // handle that began as null would prove nothing.
    RenderSurfaceHandle surface = &NullGraphicsDevice::backBufferColorRecord;
    device.createRenderColorSurface(surface, 1, 4, 4, 1, 1, 0, 2, 0);
    EXPECT_EQ(surface, nullptr);
    EXPECT_FALSE(device.readPixels(0, 0, 1, 1, nullptr));
    EXPECT_EQ(errorCount(), 6u);

    // The defaults with behaviour of their own do not report.
    EXPECT_EQ(device.insertCpuFence(), 0);
    EXPECT_EQ(device.getNextCpuFence(), 0);
    EXPECT_FALSE(device.beginCommandCapture());
    EXPECT_TRUE(device.isValidState());
    EXPECT_FALSE(device.handleInvalidState());
    EXPECT_EQ(device.createGpuSkinningBuffer(), nullptr);
    device.beginFrame();
    EXPECT_EQ(device.inFrame, 1);
    device.endFrame();
    EXPECT_EQ(device.inFrame, 0);
    device.acquireThreadOwnership();
    device.acquireThreadOwnership();
    device.releaseThreadOwnership();
    // Ownership is counted, not just on or off: two acquisitions and one release leave a depth of
    // 1. Releases must match acquisitions, and the surplus one below is reported.
    EXPECT_EQ(device.threadOwnershipDepth, 1);
    device.releaseThreadOwnership();
    EXPECT_EQ(errorCount(), 6u);
    device.releaseThreadOwnership(); // one too many
    EXPECT_EQ(errorCount(), 7u);
}

// Checks ids relative to the first one drawn, so no starting number is assumed beyond its not
// being 0, or for textures its being positive.
TEST_F(DeviceBaseFixture, IdCountersNeverRepeatAndComputeHandlesAreCleared) {
    const TextureId a = device.createTextureId();
    const TextureId b = device.createTextureId();
    EXPECT_GT(a, 0);
    EXPECT_EQ(b, a + 1);
    const ComputeHandle c = device.createComputeBufferHandle();
    EXPECT_NE(c, 0u);
    EXPECT_EQ(device.createComputeBufferHandle(), c + 1);

    ComputeHandle first = 5;
    ComputeHandle second = 6;
    // The device receives pointers to the caller's handles so that it can set them to 0. With a
    // count of 0 it must leave both as they were.
    ComputeHandle* handles[2] = {&first, &second};
    device.destroyComputeBuffers(0, handles);
    EXPECT_EQ(first, 5u);
    device.destroyComputeBuffers(2, handles);
    EXPECT_EQ(first + second, 0u);
    EXPECT_EQ(errorCount(), 0u);
}

// An entry's position in the list becomes its bit in a mask, and its kind picks the mask. Kinds 2
// and 3, at positions 1 and 3, go to A; kinds 1 and 5, at positions 2 and 5, go to B; kind 0 goes
// to neither.
TEST_F(DeviceBaseFixture, ProgramParametersSetTheTextureKindMasks) {
    GpuProgramParameterEntry entries[6];
    const int32_t kinds[6] = {0, 2, 1, 3, 4, 5};
    for (int i = 0; i < 6; ++i) {
        entries[i].textureKind = kinds[i];
    }
    GpuProgramParameterList list;
    list.entries = entries;
    list.count = 6;
    device.setGpuProgramParameters(list, nullptr);
    EXPECT_TRUE(device.hasTextureKindA());
    EXPECT_TRUE(device.isTextureKindA(1));
    EXPECT_TRUE(device.isTextureKindA(3));
    EXPECT_FALSE(device.isTextureKindA(2));
    EXPECT_TRUE(device.isTextureKindB(2));
    EXPECT_TRUE(device.isTextureKindB(5));
    EXPECT_FALSE(device.isTextureKindB(0));
    // Shortens the list to its first entry, of kind 0. Both masks must come out empty, so they are
    // rebuilt on each call and not added to.
    list.count = 1;
    device.setGpuProgramParameters(list, nullptr);
    EXPECT_FALSE(device.hasTextureKindA());
    EXPECT_FALSE(device.hasTextureKindB());

    StageProgramSet stages;
    // The case asks only whether a stage has a program, so any non-null pointer will do. It does
    // not point to a GpuProgramList and must not be read as one.
    stages.stages[1] = reinterpret_cast<const GpuProgramList*>(&list);
    device.setStagePrograms(stages, 0);
    EXPECT_TRUE(device.hasStageProgram(1));
    EXPECT_FALSE(device.hasStageProgram(0));
    EXPECT_FALSE(device.hasStageProgram(6));
}

// Without a factory the request is reported and answers null. The same call succeeds once one is
// installed, and TearDown takes the factory out again.
TEST_F(DeviceBaseFixture, ShaderProgramsComeFromTheInstalledFactory) {
    EXPECT_EQ(device.createProgramFromSource(String("#glsl\nvoid main() {}"), 0), nullptr);
    EXPECT_EQ(errorCount(), 1u);
    setGpuProgramFactory([](const String& source, int32_t) -> GpuProgram* {
        GpuProgram* program = new GpuProgram();
        // Keeps the source length as proof that the whole text arrived, tag included: "#gles", a
        // line feed and "abc" make 5 + 1 + 3 = 9.
        program->programType = static_cast<int32_t>(source.size());
        return program;
    });
    GpuProgram* program = device.createProgramFromSource(String("#gles\nabc"), 0);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->programType, 9);
    // Takes the address of the pointer, so that the caller's variable is cleared along with the
    // program.
    device.destroyGpuProgram(&program);
    EXPECT_EQ(program, nullptr);
    device.destroyShaderProgram(nullptr);
}

// A null device that records the texture bindings it is given.
class TextureBindingRecorder : public NullGraphicsDevice {
public:
    void setTexture(int32_t stage, int32_t unit, int32_t sampler, TextureId texture, int32_t dimension,
                    float mipBias) override {
        textures.push_back({stage, unit, sampler, static_cast<int32_t>(texture), dimension});
        lastBias = mipBias;
    }
    void setTextureTransform(int32_t unit, int32_t dimension, int32_t texGenMode, bool identity,
                             const Matrix4x4& matrix) override {
        transforms.push_back({unit, dimension, texGenMode, identity ? 1 : 0});
        lastMatrix = matrix;
    }
    std::vector<std::vector<int32_t>> textures;
    std::vector<std::vector<int32_t>> transforms;
    float lastBias = 0.0f;
    Matrix4x4 lastMatrix;
};

// Runs without the fixture, so the device is destroyed by the case itself. That happens last,
// since the recorder is the current device and its records are gone with it.
TEST(TextureBindingTest, BindsOnStageTwoAndSetsTheTransformOnlyForTheFirstEightUnits) {
    auto* recorder = VIREO_NEW(TextureBindingRecorder, kMemLabelGfxDevice);
    setGraphicsDevice(recorder);
    TextureBindingSettings settings;
    settings.sampler = 7;
    settings.flags = 0x100u | (3u << 4) | 4u; // identity, generation mode 3, cube
    settings.mipBias = -0.5f;
    settings.matrix.setIdentity();
    // The matrix is no identity although the flags say so. Flag and matrix must both arrive as
    // given, so the flag is taken at its word and not worked out from the matrix.
    settings.matrix.at(0, 3) = 2.0f;
    bindTextureWithSettings(3, 41, settings);
    bindTextureWithSettings(8, 42, settings);
    ASSERT_EQ(recorder->textures.size(), 2u);
    // The record holds stage 2, the unit, sampler 7, the texture and dimension 4. Unit 8 is bound
    // the same way but is past the first eight, 0 to 7, and so gets no transform.
    EXPECT_EQ(recorder->textures[0], (std::vector<int32_t>{2, 3, 7, 41, 4}));
    EXPECT_EQ(recorder->textures[1], (std::vector<int32_t>{2, 8, 7, 42, 4}));
    EXPECT_FLOAT_EQ(recorder->lastBias, -0.5f);
    ASSERT_EQ(recorder->transforms.size(), 1u);
    EXPECT_EQ(recorder->transforms[0], (std::vector<int32_t>{3, 4, 3, 1}));
    EXPECT_FLOAT_EQ(recorder->lastMatrix.at(0, 3), 2.0f);
    destroyGraphicsDevice();
}

// ---- frame statistics and surfaces ------------------------------------------------------------------------

class DeviceStatsFixture : public DeviceTestFixture {
protected:
    void SetUp() override {
        DeviceTestFixture::SetUp();
        device = static_cast<NullGraphicsDevice*>(createGraphicsDevice(kRendererNull, false));
        setGraphicsDevice(device);
    }
    NullGraphicsDevice* device = nullptr;
};

// With -1 for the sizes and samples a pixel takes 12 bytes. With 4, 4, 4 and 8 samples, two of the
// sizes are multiplied by the samples and the third is added once: (4 + 4) * 8 + 4 = 68 bytes.
TEST(ScreenMemoryRecordTest, MemoryFollowsTheSizeAndTheBytesPerPixel) {
    ScreenMemoryRecord screen;
    EXPECT_EQ(screen.memory, 0xC000);
    screen.set(800, 600, -1, -1, -1, -1);
    EXPECT_EQ(screen.memory, 800LL * 12 * 600);
    screen.set(1920, 1080, 4, 4, 4, 8);
    EXPECT_EQ(screen.memory, 1920LL * ((4 + 4) * 8 + 4) * 1080);
    EXPECT_EQ(screen.samples, 8);
}

// Draws added before beginFrameStats are dropped. After saving at one draw call, two more make 3,
// and restoring goes back to 1 while the saved copy stays readable.
TEST_F(DeviceStatsFixture, StatisticsAddOnlyWhileRunningAndCanBeSavedAndRestored) {
    device->addDrawStats(10, 20, 1);
    EXPECT_EQ(device->getFrameStats().primitives, 0);
    device->beginFrameStats();
    EXPECT_TRUE(device->areFrameStatsRunning());
    device->addDrawStats(10, 20, 1);
    device->saveFrameStats();
    device->addDrawStats(5, 5, 2);
    EXPECT_EQ(device->getFrameStats().drawCalls, 3);
    device->restoreFrameStats();
    EXPECT_EQ(device->getFrameStats().drawCalls, 1);
    EXPECT_EQ(device->getSavedFrameStats().vertices, 20);
    device->endFrameStats();
    device->endFrameStats(); // not running: nothing
    EXPECT_FALSE(device->areFrameStatsRunning());
}

// Follows the load state of two surfaces and of the back buffer through a frame. The order of the
// calls matters, as each check relies on the state the previous step left.
TEST_F(DeviceStatsFixture, LoadStatesFollowClearsDrawsTargetSwitchesAndPresents) {
    RenderSurface color;
    RenderSurface depth;
    RenderSurfaceHandle colors[1] = {&color};
    RenderSurfaceHandle backColor = device->getBackBufferColorSurface();
    RenderSurfaceHandle backDepth = device->getBackBufferDepthSurface();

    // Outside statistics nothing is marked.
    device->clear(kClearColor | kClearDepth, {0, 0, 0, 0}, 1.0f, 0);
    EXPECT_EQ(device->beforeDraw(false), nullptr);
    EXPECT_EQ(backColor->loadState, kSurfaceLoadUndefined);

    device->beginFrameStats();
    device->setRenderTargets(1, colors, &depth, 0, -1, 0);
    EXPECT_EQ(device->getActiveRenderColorSurface(0), &color);
    EXPECT_EQ(device->getActiveRenderDepthSurface(), &depth);
    // Clearing colour marks the colour surface alone; the depth surface changes with the next
    // call, where clearing just the stencil is enough.
    device->clear(kClearColor, {0, 0, 0, 0}, 1.0f, 0);
    EXPECT_EQ(color.loadState, kSurfaceLoadCleared);
    EXPECT_EQ(depth.loadState, kSurfaceLoadUndefined);
    device->clear(kClearStencil, {0, 0, 0, 0}, 1.0f, 0);
    EXPECT_EQ(depth.loadState, kSurfaceLoadCleared);
    // beforeDraw marks the bound surfaces as rendered and answers the bound depth surface. Outside
    // statistics, above, it answered null and marked nothing.
    EXPECT_EQ(device->beforeDraw(false), &depth);
    EXPECT_EQ(color.loadState, kSurfaceLoadRendered);

    // Back to the back buffer: the texture's surfaces keep their contents for later.
    device->setRenderTargets(1, nullptr, nullptr, 0, -1, 0);
    EXPECT_EQ(color.loadState, kSurfaceLoadKeepContents);
    EXPECT_EQ(depth.loadState, kSurfaceLoadKeepContents);
    EXPECT_EQ(device->getActiveRenderColorSurface(0), backColor);
    device->beforeDraw(false);
    EXPECT_EQ(backDepth->loadState, kSurfaceLoadRendered);
    device->markBoundSurfacesUndefined();
    EXPECT_EQ(backColor->loadState, kSurfaceLoadUndefined);
    device->beforeDraw(false);
    // The draw before this makes the back buffer's surfaces rendered again, so the undefined
    // states below come from presenting and not from the earlier marking.
    device->presentFrame(nullptr);
    EXPECT_EQ(backColor->loadState, kSurfaceLoadUndefined);
    EXPECT_EQ(backDepth->loadState, kSurfaceLoadUndefined);

    RenderSurfaceHandle handle = &color;
    device->discardContents(&handle);
    EXPECT_EQ(color.loadState, kSurfaceLoadUndefined);
    // Set by hand, so that the change to undefined is visible. The call hands back the surface it
    // was given, and null for null.
    depth.loadState = kSurfaceLoadRendered;
    EXPECT_EQ(device->markSurfaceUndefined(&depth), &depth);
    EXPECT_EQ(depth.loadState, kSurfaceLoadUndefined);
    EXPECT_EQ(device->markSurfaceUndefined(nullptr), nullptr);
    device->endFrameStats();
}

// ---- resources --------------------------------------------------------------------------------------------

class CountingVertexBuffer : public BufferedVertexBuffer {
public:
    void handleDeviceReset() override { ++resets; }
    void handleContextLoss() override {
        ++losses;
        // Unlinks the buffer while the device is still walking its list, so the walk must have the
        // next entry in hand before it calls a handler.
        if (leaveOnLoss) {
            resourceLink.unlink();
        }
    }
    void restoreDeviceStorage() override { ++restores; }
    void releaseDeviceObjects() override { ++releases; }
    int resets = 0;
    int losses = 0;
    int restores = 0;
    int releases = 0;
    bool leaveOnLoss = false;
};

// The three notifications map to handleDeviceReset, handleContextLoss and restoreDeviceStorage.
// The third buffer unlinks itself on the second one, so it misses the restoration and the list
// shrinks from 4 to 3.
TEST_F(DeviceStatsFixture, EveryLiveBufferHearsEachNotificationOnceAlsoWhenOneLeavesTheListOnHearingIt) {
    CountingVertexBuffer buffers[4];
    for (CountingVertexBuffer& buffer : buffers) {
        device->trackResource(&buffer);
    }
    // A buffer may leave the list from its own handler; the walk goes on to the next one.
    buffers[2].leaveOnLoss = true;
    device->notifyResourcesDeviceLost();
    device->notifyResourcesContextLost();
    device->notifyResourcesDeviceRestored();
    for (const CountingVertexBuffer& buffer : buffers) {
        EXPECT_EQ(buffer.resets, 1);
        EXPECT_EQ(buffer.losses, 1);
        EXPECT_EQ(buffer.restores, &buffer == &buffers[2] ? 0 : 1);
    }
    EXPECT_EQ(device->trackedResourceCount(), 3);
    // A destroyed buffer leaves the list and hears nothing more.
    {
        // Lives only in this block: leaving the scope unlinks it, without a call to
        // untrackResource. The later notification shows the list can still be walked.
        CountingVertexBuffer passing;
        device->trackResource(&passing);
        EXPECT_EQ(device->trackedResourceCount(), 4);
    }
    EXPECT_EQ(device->trackedResourceCount(), 3);
    device->notifyResourcesContextLost();
    EXPECT_EQ(buffers[0].losses, 2);
}

// prepareForDeviceReset reaches the same handler as the lost notification. Releasing the device
// objects keeps the buffers tracked: one is left after the other is untracked.
TEST_F(DeviceStatsFixture, TrackedResourcesHearOfLossRestorationAndRelease) {
    CountingVertexBuffer a;
    CountingVertexBuffer b;
    device->trackResource(&a);
    device->trackResource(&b);
    device->prepareForDeviceReset();
    device->notifyResourcesDeviceRestored();
    device->releaseAllDeviceResources();
    EXPECT_EQ(a.resets + b.resets, 2);
    EXPECT_EQ(a.restores + b.restores, 2);
    EXPECT_EQ(a.releases + b.releases, 2);
    device->untrackResource(&a);
    EXPECT_EQ(device->trackedResourceCount(), 1);
}

// ---- program languages ------------------------------------------------------------------------------------

TEST(ProgramLanguageTagTest, EveryTagHasItsLengthAndIsFoundFirstInTableOrder) {
    for (const ProgramLanguageTag& tag : kProgramLanguageTags) {
        EXPECT_EQ(std::strlen(tag.text), tag.length) << tag.text;
        // Compares addresses, so the look-up must stop at this very row. An earlier tag that is
        // the beginning of a later one would be found in its place, which makes the order of the
        // table matter.
        EXPECT_EQ(findProgramLanguageTag(tag.text), &tag) << tag.text;
    }
    EXPECT_EQ(findProgramLanguageTag("plain text"), nullptr);
    EXPECT_EQ(findProgramLanguageTag(nullptr), nullptr);
}

TEST_F(DeviceBaseFixture, ProgramLanguagesAreAcceptedByRendererType) {
    struct Case {
        const char* text;
        RendererType type;
        int32_t d3d11Level;
        bool accepted;
    };
    // Direct3D 11 tags depend on the capability level: "#d11-vert-low" passes at 2 and fails at 3,
    // "#d11v4" the other way round. Text without a tag is accepted, and the null renderer takes a
    // tag that OpenGL refuses.
    const Case cases[] = {
        {"#glvert-ext-v1 rest", kRendererOpenGL, 0, true},
        {"#glsl\nmain", kRendererOpenGLES2, 0, false},
        {"#gles3\nmain", kRendererOpenGLES3, 0, true},
        {"#gles3\nmain", kRendererOpenGLES2, 0, false},
        {"#gles\nmain", kRendererOtherGLES2Class, 0, true},
        {"#d9p20", kRendererDirect3D9, 0, true},
        {"#d9p20", kRendererDirect3D11, 3, false},
        {"#d11-vert-low\n", kRendererDirect3D11, 2, true},
        {"#d11-vert-low\n", kRendererDirect3D11, 3, false},
        {"#d11v4", kRendererDirect3D11, 3, true},
        {"#d11v4", kRendererDirect3D11, 2, false},
        {"#d11v4", kRendererOtherDirect3D11Class, 0, true},
        {"#othJ100", kRendererOpenGL, 0, false},
        {"#gl-legacy", kRendererOpenGL, 0, false},
        {"no tag at all", kRendererDirect3D9, 0, true},
        {"#othJ100", kRendererNull, 0, true},
    };
    for (const Case& c : cases) {
        // One device serves all rows, so the type is read anew on each question and not fixed when
        // the device is made.
        device.rendererType = c.type;
        setDirect3D11CapabilityLevel(c.d3d11Level);
        EXPECT_EQ(device.isGpuProgramLanguageSupported(c.text), c.accepted) << c.text << " on " << c.type;
    }
    // The level is kept outside the device and the fixture's TearDown does not reset it, so it is
    // put back here for the cases that follow.
    setDirect3D11CapabilityLevel(0);
    EXPECT_TRUE(loggedLineContaining("#gl-legacy"));
}

} // namespace vireo
