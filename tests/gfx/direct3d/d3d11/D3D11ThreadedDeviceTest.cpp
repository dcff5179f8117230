// The Direct3D 11 device behind the threaded front end, its render thread drawing what the main thread
// records:
// - the scene of support/FixedFunctionTestScene.h (textures, the dynamic buffer and immediate mode, two
//   combiner stages bound through the shader back end, fog, the alpha test) drawn through the front end
//   matches desktop OpenGL's picture by the parity measure of support/PictureParity.h, as the device drawn
//   directly does, with no creation of the layer failing;
// - the main thread holding the device in between (a program made while the render thread owns it) and
//   the render thread drawing again afterwards.
#include "gfx/device/CommandReplayer.h"
#include "gfx/device/ThreadedGraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11GpuProgram.h"
#include "gfx/shaders/devices/OpenGLShaderBackEnds.h"
#include "support/D3D11DeviceFixture.h"
#include "support/FixedFunctionTestScene.h"
#include "support/PictureParity.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vireo {
namespace {

class D3D11ThreadedDeviceTest : public D3D11DeviceFixture {
protected:
    void SetUp() override {
        D3D11DeviceFixture::SetUp();
        installD3D11ShaderBackEnd();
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
        D3D11DeviceFixture::TearDown();
    }

    // The fixture's device behind a threaded front end with its render thread, installed in its place.
    void putBehindTheThreadedFrontEnd() {
        frontEnd = std::make_unique<ThreadedGraphicsDevice>(true, false, 1 << 20, nullptr);
        ASSERT_TRUE(frontEnd->adoptRealDevice(device));
        ASSERT_TRUE(frontEnd->getWorker()->hasRenderThread());
        setGraphicsDevice(frontEnd.get());
    }

    static void expectNoCreationFailed() {
        for (host::D3D11Call call :
             {host::D3D11Call::CreateBuffer, host::D3D11Call::CreateTexture2D,
              host::D3D11Call::CreateShaderResourceView, host::D3D11Call::CreateVertexShader,
              host::D3D11Call::CreatePixelShader, host::D3D11Call::CreateInputLayout}) {
            EXPECT_EQ(host::d3d11FailedCallCount(call), 0u) << host::d3d11CallName(call);
        }
    }

    std::unique_ptr<ThreadedGraphicsDevice> frontEnd;
};

struct ThreadedSceneCase {
    const char* name;
    bool immediate;
};

// A case prints as its name (its bytes hold pointers).
void PrintTo(const ThreadedSceneCase& c, std::ostream* out) {
    *out << c.name;
}

class D3D11ThreadedSceneTest : public D3D11ThreadedDeviceTest,
                               public ::testing::WithParamInterface<ThreadedSceneCase> {};

TEST_P(D3D11ThreadedSceneTest, TheSceneDrawnOnTheRenderThreadMatchesDesktopOpenGLAsTheDirectDeviceDoes) {
    const bool immediate = GetParam().immediate;
    const fixedscene::SceneFrame direct = fixedscene::drawScene(*device, immediate);
    putBehindTheThreadedFrontEnd();
    const fixedscene::SceneFrame threaded = fixedscene::drawScene(*frontEnd, immediate);
    frontEnd->finishRendering();
    expectNoCreationFailed();
    fixedscene::SceneFrame desktop;
    fixedscene::drawOnDesktopOpenGL(
        frontEnd.get(), [&](GraphicsDevice& gl) { desktop = fixedscene::drawScene(gl, immediate); });
    const PictureParity directParity = comparePictures(direct.rgba, desktop.rgba, 4);
    const PictureParity threadedParity = comparePictures(threaded.rgba, desktop.rgba, 4);
    EXPECT_TRUE(directParity.matches()) << directParity;
    EXPECT_TRUE(threadedParity.matches()) << threadedParity;
    fixedscene::expectSceneMatchesDesktopOpenGL(threaded, desktop);
}

INSTANTIATE_TEST_SUITE_P(Paths, D3D11ThreadedSceneTest,
                         ::testing::Values(ThreadedSceneCase{"DynamicBuffer", false},
                                           ThreadedSceneCase{"Immediate", true}),
                         [](const ::testing::TestParamInfo<ThreadedSceneCase>& info) {
                             return std::string(info.param.name);
                         });

// The main thread takes the device from the render thread for a while (as the shader system does to make a
// program) and gives it back: both threads' calls reach the layer, and the frame after draws as before.
TEST_F(D3D11ThreadedDeviceTest, TheDeviceHandedToTheMainThreadAndBackDrawsTheSameFrame) {
    putBehindTheThreadedFrontEnd();
    const fixedscene::SceneFrame before = fixedscene::drawScene(*frontEnd, false);
    {
        BackEndScope hold(frontEnd.get());
        ASSERT_EQ(hold.backEnd(), device);
        host::ID3D11Buffer* buffer = nullptr;
        host::D3D11_BUFFER_DESC desc{};
        desc.ByteWidth = 64;
        desc.Usage = host::D3D11_USAGE_DEFAULT;
        desc.BindFlags = host::D3D11_BIND_VERTEX_BUFFER;
        ASSERT_EQ(getD3D11Device()->CreateBuffer(&desc, nullptr, &buffer), host::S_OK);
        buffer->Release();
    }
    const fixedscene::SceneFrame after = fixedscene::drawScene(*frontEnd, false);
    frontEnd->finishRendering();
    expectNoCreationFailed();
    const PictureParity parity = comparePictures(after.rgba, before.rgba, 4);
    EXPECT_EQ(parity.meanDifference, 0.0) << parity;
}

} // namespace
} // namespace vireo
