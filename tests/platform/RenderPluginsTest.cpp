// Render plug-ins: each module is registered once, device events reach every plug-in that has a callback in
// registration order with the last result returned, a plug-in registered while a device exists hears of
// it at once, and render events run between the real device's plug-in brackets. Libraries the scripts name
// are loaded from the data folder's plug-in folder (a real plug-in built for the test records what it hears;
// a library without the entry points is kept with empty callbacks; names of no file, names with a folder and
// files that are no library load nothing).
#include "platform/RenderPlugins.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/GraphicsDeviceServices.h"
#include "platform/ApplicationFolders.h"
#include "platform/PluginPathCache.h"
#include "platform/ShellServices.h"

#include "host/HostTestSupport.h"
#include "support/ReportCapture.h"

#include <dlfcn.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <string>

namespace vireo {

namespace {

std::string g_pluginCalls;

int32_t firstDeviceEvent(void*, int32_t type, int32_t event) {
    g_pluginCalls += "first(" + std::to_string(type) + "," + std::to_string(event) + ")";
    return 11;
}
int32_t secondDeviceEvent(void*, int32_t type, int32_t event) {
    g_pluginCalls += "second(" + std::to_string(type) + "," + std::to_string(event) + ")";
    return 22;
}
void renderEvent(int32_t id) {
    g_pluginCalls += "render(" + std::to_string(id) + ")";
}

class BracketCountingDevice : public GraphicsDevice {
public:
    BracketCountingDevice() { rendererType = 2; }
    void beginPluginEvent() override { g_pluginCalls += "["; }
    void endPluginEvent() override { g_pluginCalls += "]"; }
};

// Each test's modules: the records live as long as the process.
int g_modules[8];

} // namespace

TEST(RenderPluginsTest, DeviceEventsReachEveryPluginInRegistrationOrderAndAModuleIsRegisteredOnce) {
    g_pluginCalls.clear();
    const int32_t before = getRenderPluginCount();
    registerRenderPlugin(&g_modules[0], firstDeviceEvent, nullptr);
    registerRenderPlugin(&g_modules[1], nullptr, nullptr);
    registerRenderPlugin(&g_modules[2], secondDeviceEvent, nullptr);
    registerRenderPlugin(&g_modules[0], secondDeviceEvent, renderEvent);
    EXPECT_EQ(getRenderPluginCount(), before + 3);
    EXPECT_EQ(g_pluginCalls, "");
    EXPECT_EQ(notifyRenderPluginsOfDeviceEvent(nullptr, 0, 1), 22);
    // Plug-ins of other tests of this process come first.
    const std::string tail = "first(0,1)second(0,1)";
    ASSERT_GE(g_pluginCalls.size(), tail.size());
    EXPECT_EQ(g_pluginCalls.substr(g_pluginCalls.size() - tail.size()), tail) << g_pluginCalls;
}

TEST(RenderPluginsTest, APluginRegisteredWhileADeviceExistsHearsOfItAtOnce) {
    BracketCountingDevice device;
    setGraphicsDevice(&device);
    g_pluginCalls.clear();
    registerRenderPlugin(&g_modules[3], firstDeviceEvent, renderEvent);
    EXPECT_EQ(g_pluginCalls, "first(2,0)");
    g_pluginCalls.clear();
    issueRenderPluginEvent(7);
    EXPECT_EQ(g_pluginCalls.find("[render(7)]"), 0u) << g_pluginCalls;
    setGraphicsDevice(nullptr);
    g_pluginCalls.clear();
    issueRenderPluginEvent(8);
    EXPECT_EQ(g_pluginCalls, "");
}

TEST(RenderPluginsTest, TheInstalledServicesCarryTheEventsToThePlugins) {
    installRenderPluginServices();
    g_pluginCalls.clear();
    registerRenderPlugin(&g_modules[4], secondDeviceEvent, nullptr);
    g_pluginCalls.clear();
    EXPECT_EQ(sendRenderPluginDeviceEvent(nullptr, 0, 0), 22);
    EXPECT_NE(g_pluginCalls.find("second(0,0)"), std::string::npos);
    ASSERT_NE(getShellServices().notifyRenderPluginsOfDeviceEvent, nullptr);
    GraphicsDevicePlatformServices none;
    setGraphicsDevicePlatformServices(&none);
    EXPECT_EQ(sendRenderPluginDeviceEvent(nullptr, 0, 0), 0);
}

TEST(RenderPluginsTest, LibrariesNamedByScriptsLoadFromThePluginFolderAndRegisterOnce) {
    HostTestScratch scratch;
    const std::string plugins = scratch.path() + "/" + kNativePluginFolderName;
    std::filesystem::create_directories(plugins);
    std::filesystem::copy_file(VIREO_TEST_RENDER_PLUGIN_PATH, plugins + "/recorder.so");
    std::filesystem::copy_file(VIREO_TEST_PLAIN_LIBRARY_PATH, plugins + "/plain.so");
    std::ofstream(plugins + "/broken.so") << "not a library";
    setDataFolderPath(scratch.path());
    ASSERT_TRUE(createPluginPathCache());
    BracketCountingDevice device;
    setGraphicsDevice(&device);
    const int32_t before = getRenderPluginCount();

    const char* absent = "absent";
    EXPECT_EQ(resolveNativeLibraryForScripts(absent), absent) << "no such file: the name comes back";
    const char* outside = "../recorder";
    EXPECT_EQ(resolveNativeLibraryForScripts(outside), outside);
    EXPECT_EQ(getRenderPluginCount(), before);

    const char* path = resolveNativeLibraryForScripts("recorder");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), plugins + "/recorder.so");
    EXPECT_EQ(getRenderPluginCount(), before + 1);
    EXPECT_NE(resolveNativeLibraryForScripts("recorder"), nullptr);
    EXPECT_EQ(getRenderPluginCount(), before + 1) << "a second resolution registers nothing new";

    void* module = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr) << "the library stays loaded";
    auto log = reinterpret_cast<const char* (*)()>(dlsym(module, "recordingPluginLog"));
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(std::string(log()), "device(none,2,0)") << "it heard of the device at once";

    EXPECT_NE(resolveNativeLibraryForScripts("plain"), nullptr);
    EXPECT_EQ(getRenderPluginCount(), before + 2) << "kept with empty callbacks";
    EXPECT_EQ(notifyRenderPluginsOfDeviceEvent(nullptr, 8, 3), 43) << "the recorder's answer is the last one";
    g_pluginCalls.clear();
    issueRenderPluginEvent(5);
    EXPECT_EQ(std::string(log()), "device(none,2,0)device(none,8,3)render(5)");
    EXPECT_NE(g_pluginCalls.find("[]"), std::string::npos) << "the recorder's event ran in the brackets";

    {
        ReportCapture reports;
        EXPECT_NE(resolveNativeLibraryForScripts("broken"), nullptr);
        EXPECT_TRUE(reports.contains("cannot be loaded"));
    }
    EXPECT_EQ(getRenderPluginCount(), before + 2);
    dlclose(module);
    setGraphicsDevice(nullptr);
    destroyPluginPathCache();
    setDataFolderPath("");
}

} // namespace vireo
