// The device globals, the graphics options, the start-up choice with its fall-back chain, and the shared
// services: projection adjustment, the texture-id map and the device resource reloads.
#include "DeviceTestSupport.h"

#include "core/memory/MemoryManager.h"

#include "core/threads/Thread.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/NullGraphicsDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo {

class DeviceGlobalsFixture : public DeviceTestFixture {
protected:
    // Puts a program name in front, as argv[0] would have it, so the options start at index 1. The
    // member keeps the pointer array alive after the function returns.
    void setCommandLine(std::vector<const char*> arguments) {
        arguments.insert(arguments.begin(), "vireo");
        commandLine = arguments;
        parseCommandLine(static_cast<int>(commandLine.size()), commandLine.data());
    }
    std::vector<const char*> commandLine;
};

// A back end that records which types were asked for, standing in for the back ends above this library.
inline std::vector<RendererType> g_triedBackEnds;
// -1 matches no registered type, so every creator fails.
inline RendererType g_workingBackEnd = -1;

// Notes the type before deciding, so failed tries are listed too. The working type gets a null
// device relabelled with that type, which lets the start-up code be tested without a graphics
// driver.
GraphicsDevice* globalsTestCreate(RendererType type) {
    g_triedBackEnds.push_back(type);
    if (type != g_workingBackEnd) {
        return nullptr;
    }
    GraphicsDevice* device = createGraphicsDevice(kRendererNull, false);
    device->rendererType = type;
    return device;
}

// Clears the list of tries first, so each call starts a new count. The creators capture nothing
// and find the working type in the global. OpenGL ES types are not registered here, so trying one
// leaves no entry in the list.
void registerRecordingBackEnds(RendererType working) {
    g_triedBackEnds.clear();
    g_workingBackEnd = working;
    registerGraphicsBackEnd(kRendererOpenGL, [](bool) { return globalsTestCreate(kRendererOpenGL); });
    registerGraphicsBackEnd(kRendererDirect3D9, [](bool) { return globalsTestCreate(kRendererDirect3D9); });
    registerGraphicsBackEnd(kRendererDirect3D11, [](bool) { return globalsTestCreate(kRendererDirect3D11); });
}

inline std::vector<std::string> g_startupErrors;

TEST_F(DeviceGlobalsFixture, RealDeviceFallsBackToTheCurrentOneAndOwnsTheThreadCheck) {
    EXPECT_FALSE(hasGraphicsDevice());
    EXPECT_EQ(getRealGraphicsDevice(), nullptr);
    GraphicsDevice* device = setGraphicsDevice(createGraphicsDevice(kRendererNull, false));
    EXPECT_TRUE(hasGraphicsDevice());
    // With no real device set, the getter answers the current one.
    EXPECT_EQ(getRealGraphicsDevice(), device);

    // Without a back end behind a front end every thread may use the device.
    bool otherThreadAllowed = false;
    Thread thread;
    thread.run(
        [](void* result) -> uint32_t {
            *static_cast<bool*>(result) = isGraphicsDeviceThread();
            return 0;
        },
        &otherThreadAllowed, 0, -1);
    // The result is a local that the thread writes, so the thread must have ended before it is
    // read.
    thread.waitForExit(true);
    EXPECT_TRUE(otherThreadAllowed);

    GraphicsDevice* backEnd = createGraphicsDevice(kRendererNull, false);
    // From here on there is a back end behind the front end, and the device belongs to one thread:
    // this one passes the check and the second thread does not.
    setRealGraphicsDevice(backEnd);
    EXPECT_EQ(getRealGraphicsDevice(), backEnd);
    EXPECT_TRUE(isGraphicsDeviceThread());
    Thread second;
    // Set to true beforehand, so that a false can only have come from the thread.
    otherThreadAllowed = true;
    second.run(
        [](void* result) -> uint32_t {
            *static_cast<bool*>(result) = isGraphicsDeviceThread();
            return 0;
        },
        &otherThreadAllowed, 0, -1);
    second.waitForExit(true);
    EXPECT_FALSE(otherThreadAllowed);
    // Takes away the back end alone; the getter falls back to the current device, which is still
    // installed.
    destroyRealGraphicsDevice();
    EXPECT_EQ(getRealGraphicsDevice(), device);

    destroyGraphicsDevice();
    EXPECT_FALSE(hasGraphicsDevice());
    destroyGraphicsDevice(); // nothing left: nothing happens
}

TEST_F(DeviceGlobalsFixture, CommandLineChoosesThreadingRendererAndAlternateMode) {
    setCommandLine({"-gfx-threaded", "-gfx-nothread", "-gfx-opengl", "-gfx-direct3d9", "-gfx-opengl-es2"});
    parseGraphicsCommandLine();
    EXPECT_EQ(getGraphicsStartupSettings().threadedRenderingSetting, 2);
    // The options are tested in a fixed order; the last present one wins.
    EXPECT_EQ(getGraphicsStartupSettings().requestedRendererType, kRendererOpenGLES2);
    EXPECT_EQ(getGraphicsStartupSettings().alternateD3D9Mode, 0);

    // The settings are global and keep what an earlier parse wrote, so each round starts from the
    // defaults.
    getGraphicsStartupSettings() = GraphicsStartupSettings();
    // Direct3D 11 wins although it stands before Direct3D 9 here: the place on the command line
    // does not count.
    setCommandLine({"-GFX-NO-FRONT-END", "-gfx-direct3d11", "-gfx-direct3d9", "-alternate-d3d9"});
    parseGraphicsCommandLine();
    EXPECT_EQ(getGraphicsStartupSettings().threadedRenderingSetting, 0);
    EXPECT_EQ(getGraphicsStartupSettings().requestedRendererType, kRendererDirect3D11);
    EXPECT_EQ(getGraphicsStartupSettings().alternateD3D9Mode, 1);

    getGraphicsStartupSettings() = GraphicsStartupSettings();
    setCommandLine({"-gfx-opengl", "-nographic"});
    parseGraphicsCommandLine();
    // The headless option overrides the renderer asked for beside it.
    EXPECT_EQ(getGraphicsStartupSettings().requestedRendererType, kRendererNull);
}

TEST_F(DeviceGlobalsFixture, HeadlessRunInstallsTheNullDevice) {
    // OpenGL would work if asked, so the empty list of tries below shows that a headless run asks
    // no back end at all.
    registerRecordingBackEnds(kRendererOpenGL);
    setCommandLine({"-nographic"});
    parseGraphicsCommandLine();
    ASSERT_TRUE(initializeGraphicsDevice());
    ASSERT_NE(getGraphicsDevice(), nullptr);
    EXPECT_EQ(getGraphicsDevice()->rendererType, kRendererNull);
    EXPECT_TRUE(g_triedBackEnds.empty());
    EXPECT_FALSE(getGraphicsCaps().isHighEnd);
    EXPECT_EQ(errorCount(), 0u);
}

TEST_F(DeviceGlobalsFixture, FallBackChainTriesTheBackEndsInOrder) {
    struct Case {
        // 1 puts Direct3D 11 ahead of the ordinary chain; with 0 the chain starts at Direct3D 9.
        int32_t direct3D11Setting;
        RendererType working;
        std::vector<RendererType> tried;
        RendererType installed;
    };
    // The ordinary chain is Direct3D 9, Direct3D 11, OpenGL. With the setting at 1 a failed
    // Direct3D 11 is followed by the whole chain, so it is tried a second time: 11, 9, 11, OpenGL.
    const Case cases[] = {
        {1, kRendererDirect3D11, {kRendererDirect3D11}, kRendererDirect3D11},
        {0, kRendererDirect3D9, {kRendererDirect3D9}, kRendererDirect3D9},
        {0, kRendererOpenGL, {kRendererDirect3D9, kRendererDirect3D11, kRendererOpenGL}, kRendererOpenGL},
        {1,
         kRendererOpenGL,
         {kRendererDirect3D11, kRendererDirect3D9, kRendererDirect3D11, kRendererOpenGL},
         kRendererOpenGL},
    };
    for (const Case& c : cases) {
        // Static, so that the lambda below can read it without a capture; it is assigned anew for
        // each case because its initialization happens once.
        static int32_t setting;
        setting = c.direct3D11Setting;
        GraphicsDevicePlatformServices services;
        services.getDirect3D11Setting = [] { return setting; };
        services.getProcessorCount = [] { return 1; };
        setGraphicsDevicePlatformServices(&services);
        registerRecordingBackEnds(c.working);
        ASSERT_TRUE(initializeGraphicsDevice());
        EXPECT_EQ(g_triedBackEnds, c.tried);
        ASSERT_NE(getGraphicsDevice(), nullptr);
        EXPECT_EQ(getGraphicsDevice()->rendererType, c.installed);
        // The next case has to start with no device installed.
        destroyGraphicsDevice();
    }
    EXPECT_EQ(errorCount(), 0u);
}

// Without the headless option nothing stands in for a back end: the start-up ends with its error and no
// device.
TEST_F(DeviceGlobalsFixture, WhenEveryBackEndFailsTheStartUpEndsWithAnErrorAndNoDevice) {
    // The list is global, and errors of an earlier test would break the exact comparison below.
    g_startupErrors.clear();
    GraphicsDevicePlatformServices services;
    services.getDirect3D11Setting = [] { return 1; };
    services.getProcessorCount = [] { return 1; };
    services.addStartupError = [](const char* text) { g_startupErrors.emplace_back(text); };
    setGraphicsDevicePlatformServices(&services);
    registerRecordingBackEnds(-1);
    EXPECT_FALSE(initializeGraphicsDevice());
    // The same four tries as with a working OpenGL: the chain ends there whether or not it
    // succeeds.
    EXPECT_EQ(g_triedBackEnds, (std::vector<RendererType>{kRendererDirect3D11, kRendererDirect3D9,
                                                          kRendererDirect3D11, kRendererOpenGL}));
    EXPECT_EQ(getGraphicsDevice(), nullptr);
    EXPECT_EQ(g_startupErrors, (std::vector<std::string>{"No graphics device could be created."}));
    // The log must not speak of a null device either, as none was put in place of the failed back
    // ends.
    EXPECT_FALSE(loggedLineContaining("null device"));
}

TEST_F(DeviceGlobalsFixture, RequestedTypeIsTriedFirstAndAFailedAlternateDirect3D9EndsStartUp) {
    registerRecordingBackEnds(kRendererDirect3D9);
    // No recording creator exists for this type, so the failed request shows in the log and not in
    // the list of tries; start-up then goes on to Direct3D 9.
    getGraphicsStartupSettings().requestedRendererType = kRendererOpenGLES3;
    ASSERT_TRUE(initializeGraphicsDevice());
    EXPECT_EQ(g_triedBackEnds, (std::vector<RendererType>{kRendererDirect3D9}));
    EXPECT_TRUE(loggedLineContaining("OpenGL ES 3"));
    destroyGraphicsDevice();

    g_startupErrors.clear();
    GraphicsDevicePlatformServices services;
    services.addStartupError = [](const char* text) { g_startupErrors.emplace_back(text); };
    setGraphicsDevicePlatformServices(&services);
    registerRecordingBackEnds(-1);
    getGraphicsStartupSettings().requestedRendererType = -1;
    // The alternate mode allows one try of Direct3D 9 and nothing after it: a failure gives a
    // single start-up error instead of the fall-back chain.
    getGraphicsStartupSettings().alternateD3D9Mode = 1;
    EXPECT_FALSE(initializeGraphicsDevice());
    EXPECT_EQ(g_triedBackEnds, (std::vector<RendererType>{kRendererDirect3D9}));
    EXPECT_EQ(getGraphicsDevice(), nullptr);
    EXPECT_EQ(g_startupErrors.size(), 1u);
}

// What the OpenGL ES 3 creator found installed while it ran.
inline GraphicsDevice* g_installedDuringCreation = nullptr;

TEST_F(DeviceGlobalsFixture,
       TheOpenGLES3BackEndIsCreatedWithItsFrontEndInstalledAndAFailureLeavesNoneBehind) {
    // Both outcomes matter: a working creator must leave the front end installed, a failing one
    // must leave no device.
    const struct { bool backEndWorks; } cases[] = {{true}, {false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.backEndWorks);
        g_installedDuringCreation = nullptr;
        if (c.backEndWorks) {
            registerGraphicsBackEnd(kRendererOpenGLES3, [](bool) {
                // Taken while the creator runs, because after the return it could not be told when
                // the front end was installed.
                g_installedDuringCreation = getGraphicsDevice();
                return createGraphicsDevice(kRendererNull, false);
            });
        } else {
            registerGraphicsBackEnd(kRendererOpenGLES3, [](bool) -> GraphicsDevice* {
                g_installedDuringCreation = getGraphicsDevice();
                return nullptr;
            });
        }
        GraphicsDevice* frontEnd = createDeviceWithFrontEnd(kRendererOpenGLES3, 0, 0, nullptr);
        // Holds in both cases: the front end is installed before the creator can succeed or fail.
        ASSERT_NE(g_installedDuringCreation, nullptr);
        if (c.backEndWorks) {
            EXPECT_EQ(g_installedDuringCreation, frontEnd);
            EXPECT_EQ(getGraphicsDevice(), frontEnd);
            destroyGraphicsDevice();
        } else {
            // The front end that was installed for the creator has been taken out again, so the
            // global does not point at a device nobody received.
            EXPECT_EQ(frontEnd, nullptr);
            EXPECT_EQ(getGraphicsDevice(), nullptr);
        }
    }
    // Other types are created before anything is installed.
    registerRecordingBackEnds(kRendererOpenGL);
    // Replaces the recording creator registered just above for the same type.
    registerGraphicsBackEnd(kRendererOpenGL, [](bool) {
        g_installedDuringCreation = getGraphicsDevice();
        return createGraphicsDevice(kRendererNull, false);
    });
    GraphicsDevice* openGL = createDeviceWithFrontEnd(kRendererOpenGL, 0, 0, nullptr);
    ASSERT_NE(openGL, nullptr);
    // The variable still held the pointer of the last OpenGL ES 3 case, so null proves that this
    // creator ran and found nothing installed.
    EXPECT_EQ(g_installedDuringCreation, nullptr);
    // For this type the caller installs the device itself; destroyGraphicsDevice then takes care
    // of it.
    setGraphicsDevice(openGL);
    destroyGraphicsDevice();
}

TEST_F(DeviceGlobalsFixture, BackEndTableRefusesTheBuiltInAndUnknownTypes) {
    // The null device is built in and its type takes no creator; a number outside the table is
    // refused as well. Each refusal reports one error.
    EXPECT_FALSE(registerGraphicsBackEnd(kRendererNull, [](bool) -> GraphicsDevice* { return nullptr; }));
    EXPECT_FALSE(registerGraphicsBackEnd(99, [](bool) -> GraphicsDevice* { return nullptr; }));
    EXPECT_EQ(errorCount(), 2u);
    // A type with no creator registered in this test answers null, and so do numbers above and
    // below the table's range.
    EXPECT_EQ(createGraphicsDevice(kRendererOpenGL, false), nullptr);
    EXPECT_EQ(createGraphicsDevice(77, false), nullptr);
    EXPECT_EQ(createGraphicsDevice(-3, false), nullptr);
}

TEST_F(DeviceGlobalsFixture, FrontEndCreationResetsTheThreadingModeOnlyWhenTheBackEndFails) {
    registerRecordingBackEnds(kRendererOpenGL);
    // A value that none of the creations below produces, so each mode checked is known to have
    // been written.
    setGraphicsThreadingMode(5);
    GraphicsDevice* device = createDeviceWithFrontEnd(kRendererOpenGL, kDeviceCreateThreaded, 0, nullptr);
    ASSERT_NE(device, nullptr);
    // With the threaded flag the mode becomes 1, without it 2; a failed back end resets it to 0.
    EXPECT_EQ(getGraphicsThreadingMode(), 1);
    // The device was never installed, so destroyGraphicsDevice would not reach it and it is
    // deleted directly.
    VIREO_DELETE(device, kMemLabelGfxDevice);
    device = createDeviceWithFrontEnd(kRendererOpenGL, 0, 0, nullptr);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(getGraphicsThreadingMode(), 2);
    VIREO_DELETE(device, kMemLabelGfxDevice);
    // Direct3D 9 is registered but is not the working type, so its creator returns null.
    EXPECT_EQ(createDeviceWithFrontEnd(kRendererDirect3D9, kDeviceCreateThreaded, 0, nullptr), nullptr);
    EXPECT_EQ(getGraphicsThreadingMode(), 0);
}

TEST_F(DeviceGlobalsFixture, NormalRunModeMeansNeitherHeadlessNorBatch) {
    setCommandLine({});
    EXPECT_TRUE(isNormalRunMode());
    setCommandLine({"-batch-run"});
    EXPECT_FALSE(isNormalRunMode());
    // The parsed command line outlives the test; without this, later tests would still find the
    // batch option.
    setCommandLine({});
}

TEST(ProjectionAdjustmentTest, OpenGLClipDepthLeavesTheMatrixAloneElseDepthIsRemappedAndYMayFlip) {
    Matrix4x4 p;
    p.setPerspective(45.0f, 1.0f, 1.0f, 100.0f);
    Matrix4x4 same = p;
    // The flip is asked for too, and still nothing may change when the first flag is set.
    adjustProjectionForDevice(same.m, true, true);
    EXPECT_EQ(std::memcmp(&same, &p, sizeof(p)), 0);

    Matrix4x4 flipped = p;
    adjustProjectionForDevice(flipped.m, false, true);
    // The matrix is stored by columns, so row r of column c is at r + 4 * c. Row 1 is negated for
    // the flip; row 2 becomes half the sum of rows 2 and 3, which turns depth from -w..w into
    // 0..w: -w gives 0 and w gives w.
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(flipped.m[1 + 4 * c], -p.m[1 + 4 * c]);
        EXPECT_FLOAT_EQ(flipped.m[2 + 4 * c], 0.5f * (p.m[2 + 4 * c] + p.m[3 + 4 * c]));
    }
    // The near plane now maps to depth 0 and the far plane to w.
    const float nearZ = flipped.m[10] * -1.0f + flipped.m[14];
    EXPECT_NEAR(nearZ, 0.0f, 1e-5f);
}

TEST_F(DeviceGlobalsFixture, TextureMapKeepsOneEntryPerIdAndRefusesItsReservedKeys) {
    int first = 0;
    int second = 0;
    registerNativeTexture(4711, &first);
    // The same id again replaces the pointer instead of adding a second entry.
    registerNativeTexture(4711, &second);
    EXPECT_EQ(findNativeTexture(4711), &second);
    EXPECT_EQ(findNativeTexture(4712), nullptr);
    // -1 is one of the reserved keys: the registration reports an error and stores nothing.
    registerNativeTexture(-1, &first);
    EXPECT_EQ(errorCount(), 1u);
    EXPECT_EQ(findNativeTexture(-1), nullptr);
    unregisterNativeTexture(4711);
    EXPECT_EQ(findNativeTexture(4711), nullptr);

    GraphicsDevice* device = setGraphicsDevice(createGraphicsDevice(kRendererNull, false));
    registerNativeTexture(12, &first);
    // The device's own lookup goes through the same map as the free functions.
    EXPECT_EQ(device->getNativeTexture(12), &first);
    // The map holds the address of a local, so the entry must be gone before the test returns.
    unregisterNativeTexture(12);
}

// Holds four entries, exactly as many as the reloads of the test: three in the first round and one
// in the second.
inline int g_reloadOrder[4];
inline int g_reloadStep = 0;

TEST_F(DeviceGlobalsFixture, ReloadRunsTexturesProgramsThenRenderTexturesAndFreesTheActiveTarget) {
    // The step is the index into the array; left over from an earlier run it would write past the
    // end.
    g_reloadStep = 0;
    DeviceResourceReloaders reloaders;
    // Each reloader writes a number of its own, so the array shows the order and not just the
    // count.
    reloaders.reloadAllTextures = [] { g_reloadOrder[g_reloadStep++] = 4; };
    reloaders.rebuildAllShaderPrograms = [] { g_reloadOrder[g_reloadStep++] = 2; };
    reloaders.recreateRenderTextures = [] { g_reloadOrder[g_reloadStep++] = 1; };
    setDeviceResourceReloaders(&reloaders);
    GraphicsDevice* device = setGraphicsDevice(createGraphicsDevice(kRendererNull, false));
    // Any address that is not null will do as an active target; it points at an int and must not
    // be read as a texture.
    device->activeRenderTargets[0] = reinterpret_cast<RenderTargetTexture*>(&g_reloadStep);
    device->backBufferIsTarget = 0;

    // The flags are given in the reverse of the order in which the reloads run, which shows that
    // the function sets the order.
    reloadDeviceResources(kReloadRenderTextures | kReloadShaderPrograms | kReloadTextures);
    EXPECT_EQ(g_reloadStep, 3);
    EXPECT_EQ(g_reloadOrder[0], 4);
    EXPECT_EQ(g_reloadOrder[1], 2);
    EXPECT_EQ(g_reloadOrder[2], 1);
    // A render target still active during the reload is dropped, the back buffer becomes the
    // target again, and one error is reported.
    EXPECT_EQ(device->activeRenderTargets[0], nullptr);
    EXPECT_EQ(device->backBufferIsTarget, 1);
    EXPECT_EQ(errorCount(), 1u);

    reloadDeviceResources(kReloadShaderPrograms);
    // A single flag runs a single reloader, so the step moves from 3 to 4.
    EXPECT_EQ(g_reloadStep, 4);
}

TEST_F(DeviceGlobalsFixture, HighEndNeedsShaderLevelFeaturesAndMemory) {
    GraphicsCaps caps;
    caps.shaderLevel = 30;
    // A size of 0 does not count against the device, while 449 is too little and 450 is just
    // enough.
    caps.computeHighEndFlag(0);
    EXPECT_TRUE(caps.isHighEnd);
    caps.computeHighEndFlag(449);
    EXPECT_FALSE(caps.isHighEnd);
    caps.computeHighEndFlag(450);
    EXPECT_TRUE(caps.isHighEnd);
    caps.hasDepthTextures = 0;
    caps.computeHighEndFlag(1024);
    EXPECT_FALSE(caps.isHighEnd);
    // Depth textures are put back, so the shader level of 20 is the one reason left for the last
    // refusal.
    caps.hasDepthTextures = 1;
    caps.shaderLevel = 20;
    caps.computeHighEndFlag(1024);
    EXPECT_FALSE(caps.isHighEnd);
}

} // namespace vireo
