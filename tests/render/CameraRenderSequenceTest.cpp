// The exact device calls of one camera render of a small scene, through a device that records them:
// the set-up of target, viewport and matrices, the clear of the camera's rectangle, the opaque queue
// front to back, the sky's sRGB bracket, the transparent queue back to front, and the state the render
// loop puts back (sRGB writes off, the camera's view matrix, the wireframe state found before the render,
// and for an explicit render the saved target, viewport and matrices). Queued renderables are drawn among
// the items by queue value, on both paths: one between two transparent queues lands between their draws, one
// of the opaque queue before the first opaque draw and never again in the transparent range.
#include "render/RenderTestWorld.h"

#include "gfx/device/GraphicsCaps.h"
#include "math/ModuleInterfaceSlots.h"
#include "render/CameraCulling.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "support/RecordingGraphicsDevice.h"

#include <algorithm>

namespace vireo {

using RenderSequenceCalls = std::vector<std::string>;

// One call a line, so that a failure shows the whole sequence and where it differs.
inline std::string renderSequenceLines(const RenderSequenceCalls& calls) {
    std::string out;
    for (const std::string& call : calls) {
        out += call + "\n";
    }
    return out;
}

class CameraRenderSequenceTestWorld : public RenderTestWorld {
protected:
    void SetUp() override {
        RenderTestWorld::SetUp();
        destroyGraphicsDevice();
        device = createRecordingGraphicsDevice();
        setGraphicsDevice(device);
    }
    void TearDown() override {
        setColorSpaceSettingSource(nullptr);
        getGraphicsCaps().hasSRGBFramebuffer = 0; // as the null device has it
        RenderTestWorld::TearDown();
    }

    // Two opaque and two transparent boxes in front of a camera that clears to its colour, given in an
    // order that neither queue draws in.
    Camera* makeSequenceScene() {
        Camera* camera = makeCamera("camera");
        camera->setClearMode(kClearToColor);
        Material* glass = makeMaterial(makeShader(3000));
        makeRenderer("glassNear", {0.0f, 0.0f, -4.0f}, glass);
        makeRenderer("solidFar", {0.0f, 0.0f, -12.0f});
        makeRenderer("glassFar", {0.0f, 0.0f, -14.0f}, glass);
        makeRenderer("solidNear", {1.0f, 0.0f, -3.0f});
        return camera;
    }

    // The calls that draw the box of a renderer placed at position: the object's floats and the pass
    // prepared at the box's matrix (unless the box follows one of the same material, whose floats and
    // prepared pass it shares), then the batch's draw of its record, which sets the record's matrix.
    static void renderSequenceDrawAt(RenderSequenceCalls& calls, const Vector3& position,
                                     bool preparesPass = true) {
        Matrix4x4 world;
        world.setIdentity();
        world.at(0, 3) = position.x;
        world.at(1, 3) = position.y;
        world.at(2, 3) = position.z;
        if (!preparesPass) {
            calls.push_back("setWorldMatrixAndType(" + formatRecordedMatrix(world) + ",0)");
            calls.push_back("draw(0,36,0,0,24)");
            return;
        }
        // The object's floats: its inverse uniform scale (it is not scaled).
        calls.push_back("setStateVectorW(" + formatRecordedFloat(1.0f) + ")");
        calls.push_back("setWorldMatrixAndType(" + formatRecordedMatrix(world) + ",0)");
        calls.push_back("setMaterialPropertyBlock(none)");
        // The default material's one pass, prepared for the draw.
        for (const char* state :
             {"disableFog()", "setFixedFunctionLighting(0,0,0)", "setColor(0,0,0,1)", "setBlendState(0)",
              "setDepthState()", "setRasterState()", "setStencilState(0)"}) {
            calls.push_back(state);
        }
        calls.push_back("setWorldMatrixAndType(" + formatRecordedMatrix(world) + ",0)");
        calls.push_back("draw(0,36,0,0,24)");
    }

    // What renderAfterCull of the sequence scene sends with activation of the target (flag 2), sRGB writes
    // during the draws and the sky as given, and wireframe the state found before the render; forward: the
    // ranges are drawn by the forward path, which puts back the scissor state it found (off) after each.
    static RenderSequenceCalls renderSequenceExpected(Camera& camera, bool linear, bool wireframe,
                                                      bool forward = true) {
        const std::string view =
            "setViewMatrix(" + formatRecordedMatrix(camera.getWorldToCameraMatrix()) + ")";
        const std::string sRGB = linear ? "setSRGBWrite(1)" : "setSRGBWrite(0)";
        RenderSequenceCalls calls = {
            // Set-up: the back buffer's surfaces through the activation path (the projection flip off), the
            // camera's viewport, projection and view.
            "setRenderTargets(1,0,-1,0)",
            "setInvertProjectionMatrix(0)",
            "setViewport(0,0,800,600)",
            "setProjectionMatrix(" + formatRecordedMatrix(camera.getProjectionMatrix()) + ")",
            view,
            // The opaque range clears the camera's rectangle first, then draws near to far.
            view,
            sRGB,
            "setScissorRect(0,0,800,600)",
            "clear(7," + formatRecordedColor(camera.backgroundColor) + ",1,0)",
            "disableScissor()",
        };
        renderSequenceDrawAt(calls, {1.0f, 0.0f, -3.0f});
        renderSequenceDrawAt(calls, {0.0f, 0.0f, -12.0f}, false);
        if (forward) {
            calls.push_back("disableScissor()");
        }
        calls.push_back("setSRGBWrite(0)");
        calls.push_back(view);
        // The sky bracket (no sky is drawn without a sky material).
        calls.push_back(sRGB);
        calls.push_back("setSRGBWrite(0)");
        // The transparent range draws over what is there, far to near.
        calls.push_back(view);
        calls.push_back(sRGB);
        calls.push_back("markBoundSurfacesUndefined()");
        renderSequenceDrawAt(calls, {0.0f, 0.0f, -14.0f});
        renderSequenceDrawAt(calls, {0.0f, 0.0f, -4.0f}, false);
        if (forward) {
            calls.push_back("disableScissor()");
        }
        calls.push_back("setSRGBWrite(0)");
        calls.push_back(view);
        // The state put back after the render loop.
        calls.push_back(wireframe ? "setWireframe(1)" : "setWireframe(0)");
        calls.push_back("setNormalizationAndBackface(0,0)");
        return calls;
    }

    RecordingGraphicsDevice* device = nullptr;
};

TEST_F(CameraRenderSequenceTestWorld, RenderOfACulledSetSendsTheExactDeviceCallsOfEachPath) {
    Camera* camera = makeSequenceScene();
    // The per-vertex path and the forward path draw one-pass materials in the same order.
    for (int32_t path : {kRenderPathForward, kRenderPathPerVertex}) {
        SCOPED_TRACE(path);
        camera->setRenderPath(path);
        VisibleSet set;
        set.init();
        ASSERT_TRUE(camera->cull(set));
        device->clearRecordedCalls();
        camera->renderAfterCull(set, kCameraRenderActivateTarget);
        EXPECT_EQ(
            renderSequenceLines(device->getRecordedTexts()),
            renderSequenceLines(renderSequenceExpected(*camera, false, false, path == kRenderPathForward)));
        set.destroy();
    }
}

namespace {

// A queued renderable that leaves a mark of its own among the device's recorded calls when it is drawn.
class MarkingQueuedRenderable final : public QueuedRenderable {
public:
    MarkingQueuedRenderable(GraphicsDevice& device, float mark) : device(device), mark(mark) {}
    void renderQueued(VisibleSet&) override { device.setStateVectorW(mark); }

private:
    GraphicsDevice& device;
    float mark;
};

// How many draws the recorded calls hold before each occurrence of the mark.
std::vector<int32_t> drawsBeforeMarks(const RenderSequenceCalls& calls, float mark) {
    const std::string marked = "setStateVectorW(" + formatRecordedFloat(mark) + ")";
    std::vector<int32_t> out;
    int32_t draws = 0;
    for (const std::string& call : calls) {
        if (call == marked) {
            out.push_back(draws);
        } else if (call.rfind("draw(", 0) == 0) {
            ++draws;
        }
    }
    return out;
}

} // namespace

TEST_F(CameraRenderSequenceTestWorld, QueuedRenderablesAreDrawnAmongTheItemsByQueueValue) {
    constexpr float kOpaqueMark = 2000.5f;
    constexpr float kTransparentMark = 3100.5f;
    Camera* camera = makeCamera("camera");
    camera->setClearMode(kClearToColor);
    // Two opaque boxes of queue 2000, and two transparent ones of queues 3000 (the farther) and 3200.
    makeRenderer("solidNear", {1.0f, 0.0f, -3.0f});
    makeRenderer("solidFar", {0.0f, 0.0f, -12.0f});
    makeRenderer("glassLow", {0.0f, 0.0f, -14.0f}, makeMaterial(makeShader(3000)));
    makeRenderer("glassHigh", {0.0f, 0.0f, -4.0f}, makeMaterial(makeShader(3200)));
    MarkingQueuedRenderable opaque(*device, kOpaqueMark);
    MarkingQueuedRenderable transparent(*device, kTransparentMark);
    QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    registry->addQueuedRenderable(&transparent, 3100);
    registry->addQueuedRenderable(&opaque, 2000);
    for (int32_t path : {kRenderPathForward, kRenderPathPerVertex}) {
        SCOPED_TRACE(path);
        camera->setRenderPath(path);
        VisibleSet set;
        set.init();
        ASSERT_TRUE(camera->cull(set));
        device->clearRecordedCalls();
        camera->renderAfterCull(set, kCameraRenderActivateTarget);
        const RenderSequenceCalls& calls = device->getRecordedTexts();
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                [](const std::string& call) { return call.rfind("draw(", 0) == 0; }),
                  4);
        // Before the first opaque draw, once; after the queue-3000 draw and before the queue-3200 one.
        EXPECT_EQ(drawsBeforeMarks(calls, kOpaqueMark), std::vector<int32_t>{0});
        EXPECT_EQ(drawsBeforeMarks(calls, kTransparentMark), std::vector<int32_t>{3});
        set.destroy();
    }
    registry->removeQueuedRenderable(&opaque);
    registry->removeQueuedRenderable(&transparent);
}

TEST_F(CameraRenderSequenceTestWorld, LinearColorSpaceWritesSRGBDuringTheDrawsAndTheSkyAndTurnsItOffAfter) {
    const int32_t linear = kColorSpaceLinear;
    setColorSpaceSettingSource(&linear);
    getGraphicsCaps().hasSRGBFramebuffer = 1;
    ASSERT_EQ(getActiveColorSpace(), kColorSpaceLinear);
    Camera* camera = makeSequenceScene();
    // The clear colour goes to the device in the active colour space.
    camera->setBackgroundColor({0.0f, 0.0f, 0.0f, 1.0f});
    VisibleSet set;
    set.init();
    ASSERT_TRUE(camera->cull(set));
    device->clearRecordedCalls();
    camera->renderAfterCull(set, kCameraRenderActivateTarget);
    EXPECT_EQ(renderSequenceLines(device->getRecordedTexts()),
              renderSequenceLines(renderSequenceExpected(*camera, true, false)));
    EXPECT_FALSE(device->getSRGBWrite());
    set.destroy();
}

TEST_F(CameraRenderSequenceTestWorld, ExplicitRenderOpensTheFrameAndPutsBackTheSavedStateAfterTheRender) {
    Camera* camera = makeSequenceScene();
    // The camera is current before the render, so the restore sets it up again.
    camera->makeCurrentAndSetup();
    device->setWireframe(true);
    device->clearRecordedCalls();
    camera->render(kCameraRenderActivateTarget, nullptr, "");

    RenderSequenceCalls expected = {"beginFrame()"};
    const RenderSequenceCalls render = renderSequenceExpected(*camera, false, true);
    expected.insert(expected.end(), render.begin(), render.end());
    // The saved camera sets its render up again (flags 0: matrices only), then the saved target (the back
    // buffer: the current camera's viewport, no projection flip), the viewport and the three matrices the
    // device answered before the render come back (the null device answers a 1 x 1 viewport and identity
    // matrices).
    Matrix4x4 identity;
    identity.setIdentity();
    const RenderSequenceCalls restore = {
        "setProjectionMatrix(" + formatRecordedMatrix(camera->getProjectionMatrix()) + ")",
        "setViewMatrix(" + formatRecordedMatrix(camera->getWorldToCameraMatrix()) + ")",
        "setRenderTargets(1,0,-1,0)",
        "setViewport(0,0,800,600)",
        "setInvertProjectionMatrix(0)",
        "setViewport(0,0,1,1)",
        "setProjectionMatrix(" + formatRecordedMatrix(identity) + ")",
        "setViewMatrix(" + formatRecordedMatrix(identity) + ")",
        "setWorldMatrix(" + formatRecordedMatrix(identity) + ")",
        "endFrame()",
    };
    expected.insert(expected.end(), restore.begin(), restore.end());
    EXPECT_EQ(renderSequenceLines(device->getRecordedTexts()), renderSequenceLines(expected));
    EXPECT_TRUE(device->getWireframe());
    EXPECT_EQ(device->inFrame, 0);
}

TEST_F(CameraRenderSequenceTestWorld, RenderWithNothingVisibleStillClearsBracketsTheSkyAndRestores) {
    Camera* camera = makeCamera("camera");
    camera->setClearMode(kClearToColor);
    makeRenderer("behind", {0.0f, 0.0f, 5.0f});
    VisibleSet set;
    set.init();
    ASSERT_TRUE(camera->cull(set));
    EXPECT_TRUE(set.nodes.empty());
    device->clearRecordedCalls();
    camera->renderAfterCull(set, kCameraRenderActivateTarget);
    const std::vector<std::string> names = device->getRecordedNames();
    const RenderSequenceCalls expected = {
        "setRenderTargets",
        "setInvertProjectionMatrix",
        "setViewport",
        "setProjectionMatrix",
        "setViewMatrix",
        "setViewMatrix",
        "setSRGBWrite",
        "setScissorRect",
        "clear",
        "disableScissor",
        "disableScissor",
        "setSRGBWrite",
        "setViewMatrix",
        "setSRGBWrite",
        "setSRGBWrite",
        "setViewMatrix",
        "setSRGBWrite",
        "markBoundSurfacesUndefined",
        "disableScissor",
        "setSRGBWrite",
        "setViewMatrix",
        "setWireframe",
        "setNormalizationAndBackface",
    };
    EXPECT_EQ(renderSequenceLines(names), renderSequenceLines(expected));
    set.destroy();
}

} // namespace vireo
