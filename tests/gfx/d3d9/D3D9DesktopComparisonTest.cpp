// The Direct3D 9 device against the desktop OpenGL device in one test, both driven through the engine's
// device interface on the same Mesa driver, on the scene of support/FixedFunctionTestScene.h: a sloping wall
// of quads lit by a directional and a point light, textured through two combiner stages (a texture modulating
// the lit colour, then a second texture at scale two), fogged linearly on its left half and exponentially on
// its right, and alpha-tested against the first texture's alpha. Each quarter of the two frames may differ by
// at most 2/255 per channel on average, and every quarter shows more than one colour (lit texels, fog and the
// holes the alpha test leaves). The wall is drawn once from the device's dynamic buffer and once through
// immediate mode (which draws the stages' program without a vertex program of the engine's).
#include "gfx/direct3d/d3d9/D3D9GpuProgram.h"
#include "gfx/shaders/devices/OpenGLShaderBackEnds.h"
#include "support/D3D9DeviceFixture.h"
#include "support/FixedFunctionTestScene.h"

#include <gtest/gtest.h>

namespace vireo {

namespace {

class D3D9DesktopComparisonTest : public D3D9DeviceFixture {
protected:
    void SetUp() override {
        D3D9DeviceFixture::SetUp();
        installD3D9ShaderBackEnd();
        installOpenGLShaderBackEnds();
    }

    // The scene on both devices, each quarter compared.
    void expectSceneMatchesDesktopOpenGL(bool immediate) {
        device->setViewport(0, 0, fixedscene::kSceneWidth, fixedscene::kSceneHeight);
        const fixedscene::SceneFrame direct3d = fixedscene::drawScene(*device, immediate);
        EXPECT_EQ(host::d3d9RefusedCallTotal(), 0u);
        fixedscene::SceneFrame desktop;
        fixedscene::drawOnDesktopOpenGL(
            device, [&](GraphicsDevice& gl) { desktop = fixedscene::drawScene(gl, immediate); });
        fixedscene::expectSceneMatchesDesktopOpenGL(direct3d, desktop);
    }
};

TEST_F(D3D9DesktopComparisonTest, TheLitTexturedFoggedAlphaTestedSceneMatchesDesktopOpenGLInEveryQuarter) {
    expectSceneMatchesDesktopOpenGL(false);
}

TEST_F(D3D9DesktopComparisonTest, TheSceneDrawnThroughImmediateModeMatchesDesktopOpenGLInEveryQuarter) {
    expectSceneMatchesDesktopOpenGL(true);
}

} // namespace

} // namespace vireo
