// Screenshots as scripts ask for them through the registered binding: the path made absolute against the
// working folder, the factor limited to 0..16, and a second request replacing the first before the frame
// ends.
#include "platform/Screenshot.h"
#include "platform/ShellBindingTable.h"
#include "scripting/ManagedObjects.h"
#include "scripting/bindings/BindingFramework.h"
#include "system/FileSystem.h"

#include "../ScriptComponentTestWorld.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

namespace {

std::string joinTestPath(const std::string& folder, const char* name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

} // namespace

class ScreenshotBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        ScriptComponentTestWorld::SetUp();
        installShellBindingServices();
        registerAllScriptBindings();
    }

    static void capture(const char* path, int32_t superSize) {
        void* arguments[2] = {newManagedString(path), &superSize};
        scriptingTestInvoke(scriptingTestMethod("ScreenshotBindingProbe", "Capture", 2), arguments);
    }
};

TEST_F(ScreenshotBindingsTest, AScriptsRequestWaitsForTheFrameWithAnAbsolutePathAndALimitedFactor) {
    // Relative paths are taken in the base folder (the data folder in the program).
    const std::string folder = toAbsolutePath("").c_str();
    const struct {
        int32_t requested;
        int32_t kept;
    } cases[] = {{1, 1}, {2, 2}, {16, 16}, {20, 16}, {0, 0}, {-5, 0}};
    for (const auto& c : cases) {
        capture("shots/frame.png", c.requested);
        ASSERT_TRUE(isScreenshotPending()) << c.requested;
        EXPECT_EQ(std::string(getPendingScreenshotPath()), joinTestPath(folder, "shots/frame.png"));
        EXPECT_EQ(getPendingScreenshotSuperSize(), c.kept) << c.requested;
    }
    // The later request of the frame is the one kept.
    capture("/tmp/first.png", 1);
    capture("second.png", 3);
    EXPECT_EQ(std::string(getPendingScreenshotPath()), joinTestPath(folder, "second.png"));
    EXPECT_EQ(getPendingScreenshotSuperSize(), 3);
    // Without a device the capture fails at the frame's end and the request is consumed.
    ReportCapture reports;
    processPendingScreenshot();
    EXPECT_TRUE(reports.contains(kScreenshotCaptureFailedText));
    EXPECT_FALSE(isScreenshotPending());
    EXPECT_EQ(getPendingScreenshotPath(), nullptr);
}

} // namespace vireo
