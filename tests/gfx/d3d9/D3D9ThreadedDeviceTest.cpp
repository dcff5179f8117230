// The Direct3D 9 device behind the threaded front end, its render thread drawing what the main thread
// records: the scene of support/FixedFunctionTestScene.h (textures, the dynamic buffer and immediate mode,
// two combiner stages whose program the shader back end makes holding the device, fog, the alpha test)
// drawn through the front end matches desktop OpenGL's picture by the parity measure of
// support/PictureParity.h, as the device drawn directly does, with no creation of the layer failing.
#include "gfx/device/CommandReplayer.h"
#include "gfx/device/ThreadedGraphicsDevice.h"
#include "gfx/direct3d/d3d9/D3D9GpuProgram.h"
#include "gfx/shaders/devices/OpenGLShaderBackEnds.h"
#include "support/D3D9DeviceFixture.h"
#include "support/FixedFunctionTestScene.h"
#include "support/PictureParity.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace vireo {
namespace {

struct ThreadedSceneCase {
    const char* name;
    bool immediate;
};

// A case prints as its name (its bytes hold pointers).
void PrintTo(const ThreadedSceneCase& c, std::ostream* out) {
    *out << c.name;
}

class D3D9ThreadedSceneTest : public D3D9DeviceFixture,
                              public testing::WithParamInterface<ThreadedSceneCase> {
protected:
    void SetUp() override {
        D3D9DeviceFixture::SetUp();
        installD3D9ShaderBackEnd();
        installOpenGLShaderBackEnds();
        device->setViewport(0, 0, fixedscene::kSceneWidth, fixedscene::kSceneHeight);
    }

    void TearDown() override {
        if (frontEnd != nullptr) {
            setGraphicsDevice(nullptr);
            // The front end owns the device from its adoption: it goes with the front end.
            frontEnd.reset();
            device = nullptr;
        }
        D3D9DeviceFixture::TearDown();
    }

    std::unique_ptr<ThreadedGraphicsDevice> frontEnd;
};

TEST_P(D3D9ThreadedSceneTest, TheSceneDrawnOnTheRenderThreadMatchesDesktopOpenGLAsTheDirectDeviceDoes) {
    const bool immediate = GetParam().immediate;
    const fixedscene::SceneFrame direct = fixedscene::drawScene(*device, immediate);
    frontEnd = std::make_unique<ThreadedGraphicsDevice>(true, false, 1 << 20, nullptr);
    ASSERT_TRUE(frontEnd->adoptRealDevice(device));
    ASSERT_TRUE(frontEnd->getWorker()->hasRenderThread());
    setGraphicsDevice(frontEnd.get());
    const fixedscene::SceneFrame threaded = fixedscene::drawScene(*frontEnd, immediate);
    frontEnd->finishRendering();
    for (host::D3D9Call call : {host::D3D9Call::CreateTexture, host::D3D9Call::CreateVertexBuffer,
                                host::D3D9Call::CreateIndexBuffer, host::D3D9Call::CreateVertexShader,
                                host::D3D9Call::CreatePixelShader}) {
        EXPECT_EQ(host::d3d9FailedCallCount(call), 0u) << host::d3d9CallName(call);
    }
    fixedscene::SceneFrame desktop;
    fixedscene::drawOnDesktopOpenGL(
        frontEnd.get(), [&](GraphicsDevice& gl) { desktop = fixedscene::drawScene(gl, immediate); });
    const PictureParity directParity = comparePictures(direct.rgba, desktop.rgba, 4);
    const PictureParity threadedParity = comparePictures(threaded.rgba, desktop.rgba, 4);
    EXPECT_TRUE(directParity.matches()) << directParity;
    EXPECT_TRUE(threadedParity.matches()) << threadedParity;
    fixedscene::expectSceneMatchesDesktopOpenGL(threaded, desktop);
}

INSTANTIATE_TEST_SUITE_P(Paths, D3D9ThreadedSceneTest,
                         testing::Values(ThreadedSceneCase{"DynamicBuffer", false},
                                         ThreadedSceneCase{"Immediate", true}),
                         [](const testing::TestParamInfo<ThreadedSceneCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace vireo
