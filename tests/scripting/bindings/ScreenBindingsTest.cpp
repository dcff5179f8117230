// The screen and immediate drawing as scripts reach them through the screen bindings: resolution and
// full-screen requests left pending for the frame (a request for the current state records nothing), the
// orientation flags by mask and values; drawing begun in each accepted mode and refused in others; the
// matrix stacks' fifteen saved sets restored in reverse order with the sixteenth save and a restore past
// the first reported on each stack; the device form of a projection; clears with their flags.
#include "scripting/bindings/ScreenBindings.h"
#include "platform/ShellBindingTable.h"

#include "gfx/device/DeviceGlobals.h"
#include "math/Matrix4x4.h"
#include "platform/ScreenManager.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/TextureBindings.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/ReportCapture.h"

#include "../ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace vireo {

// The recording device, keeping the three matrices it is given so that they read back.
class ScreenBindingsTestDevice : public RecordingGraphicsDevice {
public:
    ScreenBindingsTestDevice() {
        world.setIdentity();
        view.setIdentity();
        projection.setIdentity();
    }
    void setWorldMatrix(const Matrix4x4& matrix) override {
        RecordingGraphicsDevice::setWorldMatrix(matrix);
        world = matrix;
    }
    void setViewMatrix(const Matrix4x4& matrix) override {
        RecordingGraphicsDevice::setViewMatrix(matrix);
        view = matrix;
    }
    void setProjectionMatrix(const Matrix4x4& matrix) override {
        RecordingGraphicsDevice::setProjectionMatrix(matrix);
        projection = matrix;
    }
    const Matrix4x4* getWorldMatrix() override { return &world; }
    const Matrix4x4* getViewMatrix() override { return &view; }
    const Matrix4x4* getProjectionMatrix() override { return &projection; }

    Matrix4x4 world;
    Matrix4x4 view;
    Matrix4x4 projection;
};

class ScreenBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        device = VIREO_NEW(ScreenBindingsTestDevice, kMemLabelGfxDevice);
        setGraphicsDevice(device);
        ScriptComponentTestWorld::SetUp();
        installShellBindingServices();
        registerAllScriptBindings();
        createScreenManager();
        resetScreenMatrixStacks();
        device->clearRecordedCalls();
    }
    void TearDown() override {
        resetScreenMatrixStacks();
        destroyScreenManager();
        ScriptComponentTestWorld::TearDown();
        destroyGraphicsDevice();
    }

    static ManagedObject* call(const char* method, void** arguments, int32_t count) {
        return scriptingTestInvoke(scriptingTestMethod("ScreenBindingProbes", method, count), arguments);
    }
    static std::string text(const char* method, void** arguments, int32_t count) {
        return scriptingTestText(call(method, arguments, count));
    }
    bool recorded(const std::string& call) const {
        const std::vector<std::string> texts = device->getRecordedTexts();
        return std::find(texts.begin(), texts.end(), call) != texts.end();
    }

    ScreenBindingsTestDevice* device = nullptr;
};

TEST_F(ScreenBindingsTest, ScreenRequestsStayPendingAndFlagsAndValuesReadBack) {
    ScreenManager* screen = getScreenManager();
    ASSERT_NE(screen, nullptr);
    const bool fullScreen = screen->isFullScreen();
    const ScreenResolution now = screen->getCurrentResolution();
    const std::string expected = std::to_string(now.width) + "x" + std::to_string(now.height) + " " +
                                 (fullScreen ? "True" : "False") + " False True False False 3 9";
    EXPECT_EQ(text("Configure", nullptr, 0), expected);
    EXPECT_EQ(screen->pendingWidth, 320);
    EXPECT_EQ(screen->pendingHeight, 200);
    EXPECT_EQ(screen->pendingRefreshRate, 75);
    // The full-screen request for the state the screen is in changed nothing after the mode request.
    EXPECT_EQ(screen->pendingFullScreen, 1);
    EXPECT_EQ(screen->orientationFlags, 2u);
}

TEST_F(ScreenBindingsTest, DrawingBeginsInTheAcceptedModesAndRefusesTheOthers) {
    const struct {
        int32_t mode;
        const char* answer;
        int32_t primitive;
    } cases[] = {{kDrawingModeLines, "drawn", kTopologyLines},
                 {kDrawingModeTriangles, "drawn", kTopologyTriangles},
                 {kDrawingModeTriangleStrip, "drawn", kTopologyTriangleStrip},
                 {kDrawingModeQuads, "drawn", kTopologyQuads},
                 {2, "raised", -1},
                 {0, "raised", -1}};
    for (const auto& c : cases) {
        device->clearRecordedCalls();
        int32_t mode = c.mode;
        void* arguments[1] = {&mode};
        EXPECT_EQ(text("Draw", arguments, 1), c.answer) << c.mode;
        if (c.primitive >= 0) {
            EXPECT_TRUE(recorded("immediateBegin(" + std::to_string(c.primitive) + ")")) << c.mode;
            EXPECT_TRUE(recorded("immediateEnd()")) << c.mode;
        } else {
            EXPECT_TRUE(device->getRecordedTexts().empty()) << c.mode;
        }
    }
}

TEST_F(ScreenBindingsTest, FifteenSavedMatrixSetsComeBackInReverseOrderAndOverrunsAreReported) {
    ReportCapture reports;
    for (int32_t i = 1; i <= kScreenMatrixStackSlots; ++i) {
        float t = static_cast<float>(i);
        void* arguments[1] = {&t};
        call("SaveTranslated", arguments, 1);
        // The sixteenth save finds each of the three stacks full.
        EXPECT_EQ(reports.count(), i < kScreenMatrixStackSlots ? 0u : 3u) << i;
    }
    // Fifteen sets were kept (1 to 15); each restore loads the set on top, the last saved first.
    for (int32_t i = kScreenMatrixStackSlots - 1; i >= 1; --i) {
        call("Restore", nullptr, 0);
        const float want = static_cast<float>(i);
        EXPECT_EQ(device->getViewMatrix()->m[12], want) << i;
        EXPECT_EQ(device->getWorldMatrix()->m[13], want) << i;
        EXPECT_EQ(device->getProjectionMatrix()->m[14], want) << i;
    }
    EXPECT_EQ(reports.count(), 3u);
    // One restore more finds every stack at its bottom and loads slot 0 again: the first saved set.
    call("Restore", nullptr, 0);
    EXPECT_EQ(reports.count(), 6u);
    EXPECT_EQ(device->getViewMatrix()->m[12], 1.0f);
    EXPECT_EQ(device->getWorldMatrix()->m[13], 1.0f);
}

TEST_F(ScreenBindingsTest, TheDeviceProjectionRemapsDepthAndFlipsForTexturesUnlessTheDeviceKeepsGlDepth) {
    const struct {
        bool glDepth, intoTexture;
        const char* answer;
    } cases[] = {{false, false, "1 0.5 0.5"}, {false, true, "-1 0.5 0.5"}, {true, true, "1 1 0"}};
    for (const auto& c : cases) {
        device->isOpenGLStyle = c.glDepth ? 1 : 0;
        bool intoTexture = c.intoTexture;
        void* arguments[1] = {&intoTexture};
        EXPECT_EQ(text("DeviceProjection", arguments, 1), c.answer) << c.glDepth << c.intoTexture;
    }
}

TEST_F(ScreenBindingsTest, ClearsAskForColourAndForDepthWithStencil) {
    const struct {
        bool depth, color;
        uint32_t flags;
    } cases[] = {{true, true, kClearColor | kClearDepth | kClearStencil},
                 {false, true, kClearColor},
                 {true, false, kClearDepth | kClearStencil}};
    for (const auto& c : cases) {
        device->clearRecordedCalls();
        bool depth = c.depth;
        bool color = c.color;
        void* arguments[2] = {&depth, &color};
        call("Clear", arguments, 2);
        const std::vector<RecordedDeviceCall>& calls = device->getRecordedCalls();
        const auto clear = std::find_if(calls.begin(), calls.end(),
                                        [](const RecordedDeviceCall& r) { return r.name == "clear"; });
        ASSERT_NE(clear, calls.end()) << c.flags;
        EXPECT_EQ(clear->arguments.substr(0, clear->arguments.find(',')), std::to_string(c.flags));
    }
}

} // namespace vireo
