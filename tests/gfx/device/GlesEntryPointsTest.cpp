// The EGL and OpenGL ES binder: the two look-up passes over the system's libraries (the override
// library's entries win, each slot keeps what the last pass found), a library that does not load, the
// features that missing optional entry points switch off before anything calls them, and the device
// start-up passing over an OpenGL ES renderer that cannot start.
#include "DeviceTestSupport.h"

#include "gfx/device/GlesEntryPoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include <dlfcn.h>

namespace vireo {

namespace {

// The system's libraries stand in for the pairs: glvnd's EGL exports only egl entries, its OpenGL ES and
// OpenGL libraries both export the gl entries, and neither exports extension entries.
constexpr const char* kEglLibrary = "libEGL.so.1";
constexpr const char* kGlesLibrary = "libGLESv2.so.2";
constexpr const char* kDesktopGlLibrary = "libGL.so.1";
constexpr const char* kMissingLibrary = "libvireo-no-such-library.so.7";

void* glesTestSymbol(const char* library, const char* name) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    return handle != nullptr ? dlsym(handle, name) : nullptr;
}

bool glesTestLogHas(const std::string& text) {
    return std::any_of(g_deviceTestLogLines.begin(), g_deviceTestLogLines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

} // namespace

class GlesEntryPointsFixture : public DeviceTestFixture {};

TEST_F(GlesEntryPointsFixture, TheSystemPairFillsEverySlotBothRenderersCallAndOnlyExtensionFeaturesAreOff) {
    GlesFunctionTable table;
    ASSERT_TRUE(loadGLESEntryPointsFrom(kEglLibrary, kGlesLibrary, table));
    EXPECT_EQ(table.state, GlesBindingState::Loaded);
    EXPECT_EQ(table.slot(GlesEntry::eglCreateContext), glesTestSymbol(kEglLibrary, "eglCreateContext"));
    EXPECT_EQ(table.slot(GlesEntry::glTexStorage3D), glesTestSymbol(kGlesLibrary, "glTexStorage3D"));
    EXPECT_TRUE(checkGlesEntryPointsForRenderer(kRendererOpenGLES2, table));
    EXPECT_TRUE(checkGlesEntryPointsForRenderer(kRendererOpenGLES3, table));
    EXPECT_TRUE(isGlesFeatureAvailable(table, GlesFeature::SwapInterval));
    EXPECT_TRUE(isGlesFeatureAvailable(table, GlesFeature::ProgramBinaries));
    // Extension entry points are asked of the driver, not exported: their features are off, and the load
    // says nothing of them.
    EXPECT_EQ(table.slot(GlesEntry::glDiscardFramebufferEXT), nullptr);
    EXPECT_FALSE(isGlesFeatureAvailable(table, GlesFeature::FramebufferDiscard));
    EXPECT_FALSE(isGlesFeatureAvailable(table, GlesFeature::BufferMapping));
    EXPECT_FALSE(glesTestLogHas("glDiscardFramebufferEXT"));
    EXPECT_FALSE(glesTestLogHas("is off"));
    EXPECT_EQ(std::string(getGlesEntryName(GlesEntry::glViewport)), "glViewport");
    EXPECT_EQ(getGlesEntryGroup(GlesEntry::glViewport), GlesEntryGroup::Gles2);
    EXPECT_EQ(static_cast<int>(GlesEntry::glReadBuffer), 174);
}

TEST_F(GlesEntryPointsFixture, AnEntryOfBothLibrariesEndsInTheOverrideAndItsLineShowsThePrimaryAddress) {
    GlesFunctionTable table;
    ASSERT_TRUE(loadGLESEntryPointsFrom(kDesktopGlLibrary, kGlesLibrary, table));
    void* primary = glesTestSymbol(kGlesLibrary, "glViewport");
    void* override = glesTestSymbol(kDesktopGlLibrary, "glViewport");
    ASSERT_NE(primary, nullptr);
    ASSERT_NE(override, primary);
    EXPECT_EQ(table.slot(GlesEntry::glViewport), override);
    char expected[128];
    std::snprintf(expected, sizeof(expected), "glViewport bound from %s (before: %p)", kDesktopGlLibrary,
                  primary);
    EXPECT_TRUE(glesTestLogHas(expected)) << expected;
}

TEST_F(GlesEntryPointsFixture, AnEntryOnlyTheOverrideExportsShowsNullBeforeIt) {
    GlesFunctionTable table;
    ASSERT_TRUE(loadGLESEntryPointsFrom(kEglLibrary, kGlesLibrary, table));
    char expected[128];
    std::snprintf(expected, sizeof(expected), "eglBindAPI bound from %s (before: %p)", kEglLibrary,
                  static_cast<void*>(nullptr));
    EXPECT_TRUE(glesTestLogHas(expected)) << expected;
    EXPECT_FALSE(glesTestLogHas("eglBindAPI bound from " + std::string(kGlesLibrary)));
}

TEST_F(GlesEntryPointsFixture, APrimaryLibraryThatDoesNotLoadKeepsTheOverrideAndLeavesEverySlotNull) {
    GlesFunctionTable table;
    EXPECT_FALSE(loadGLESEntryPointsFrom(kEglLibrary, kMissingLibrary, table));
    EXPECT_EQ(table.state, GlesBindingState::PrimaryMissing);
    EXPECT_NE(table.overrideLibrary, nullptr);
    EXPECT_EQ(table.primaryLibrary, nullptr);
    EXPECT_TRUE(
        std::all_of(std::begin(table.slots), std::end(table.slots), [](void* s) { return s == nullptr; }));
    EXPECT_TRUE(
        glesTestLogHas(std::string("OpenGL ES: the library ") + kMissingLibrary + " could not be loaded"));
    EXPECT_FALSE(isGlesFeatureAvailable(table, GlesFeature::SwapInterval));
    EXPECT_FALSE(checkGlesEntryPointsForRenderer(kRendererOpenGLES2, table));
    EXPECT_TRUE(glesTestLogHas(std::string("OpenGL ES 2 cannot start: the library ") + kMissingLibrary));
    // The other renderers do not depend on the table.
    EXPECT_TRUE(checkGlesEntryPointsForRenderer(kRendererOpenGL, table));
}

TEST_F(GlesEntryPointsFixture, AMissingOptionalEntrySwitchesItsFeatureOffSoItsCallIsNeverMade) {
    // Neither OpenGL library exports EGL: vertical-sync control is off, and asking for it answers false
    // without calling through the empty slot (which would crash).
    GlesFunctionTable table;
    ASSERT_TRUE(loadGLESEntryPointsFrom(kDesktopGlLibrary, kGlesLibrary, table));
    EXPECT_EQ(table.slot(GlesEntry::eglSwapInterval), nullptr);
    EXPECT_FALSE(isGlesFeatureAvailable(table, GlesFeature::SwapInterval));
    EXPECT_FALSE(glesSetSwapInterval(table, nullptr, 1));
    EXPECT_FALSE(glesTestLogHas("eglSwapInterval"));
    // The required EGL entries are missing too: neither renderer may start, and the line names them.
    EXPECT_FALSE(checkGlesEntryPointsForRenderer(kRendererOpenGLES3, table));
    EXPECT_TRUE(glesTestLogHas("OpenGL ES 3 cannot start: 29 entry points are missing (eglBindAPI, "))
        << (g_deviceTestLogLines.empty() ? "" : g_deviceTestLogLines.back());
}

TEST_F(GlesEntryPointsFixture, StartUpPassesOverAnOpenGLESRendererWhoseLibraryIsMissing) {
    registerGraphicsBackEnd(kRendererOpenGL, [](bool) {
        GraphicsDevice* device = createGraphicsDevice(kRendererNull, false);
        device->rendererType = kRendererOpenGL;
        return device;
    });
    static int s_glesCreations = 0;
    s_glesCreations = 0;
    registerGraphicsBackEnd(kRendererOpenGLES2, [](bool) -> GraphicsDevice* {
        ++s_glesCreations;
        return nullptr;
    });
    EXPECT_FALSE(loadGLESEntryPointsFrom(kEglLibrary, kMissingLibrary));
    getGraphicsStartupSettings().requestedRendererType = kRendererOpenGLES2;
    getGraphicsStartupSettings().threadedRenderingSetting = 0;
    ASSERT_TRUE(initializeGraphicsDevice());
    EXPECT_EQ(s_glesCreations, 0);
    EXPECT_EQ(getGraphicsDevice()->rendererType, kRendererOpenGL);
    EXPECT_TRUE(glesTestLogHas(std::string("OpenGL ES 2 cannot start: the library ") + kMissingLibrary +
                               " could not be loaded"));
}

} // namespace vireo
