// Render plug-ins: each module is registered once, device events reach every plug-in that has a callback in
// registration order with the last result returned, a plug-in registered while a device exists hears of
// it at once, and render events run between the real device's plug-in brackets.
#include "platform/RenderPlugins.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/GraphicsDeviceServices.h"
#include "platform/ShellServices.h"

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

} // namespace vireo
