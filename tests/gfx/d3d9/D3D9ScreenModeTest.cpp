// The screen manager's mode change on the Direct3D 9 device: the device is reset to the window's new size
// (the back buffer and the bound screen surfaces follow), and a mode the back buffer has already makes no
// reset.
#include "gfx/direct3d/d3d9/D3D9Runtime.h"
#include "platform/PlatformScreenManager.h"
#include "support/D3D9DeviceFixture.h"

#include <gtest/gtest.h>

namespace vireo {

namespace {

using namespace host;

class D3D9ScreenModeTest : public D3D9DeviceFixture {};

TEST_F(D3D9ScreenModeTest, ANewModeResetsTheDeviceToItsSizeAndTheSameModeDoesNot) {
    PlatformScreenManager screen;
    screen.geometry.window = window;
    record();
    ASSERT_TRUE(screen.resetD3D9ForScreenMode(device, 120, 90, 0, false, 0));
    EXPECT_EQ(recorded(D3D9Call::Reset).size(), 1u);
    const D3DPRESENT_PARAMETERS& parameters = getD3D9Runtime().presentParameters;
    EXPECT_EQ(parameters.BackBufferWidth, 120u);
    EXPECT_EQ(parameters.BackBufferHeight, 90u);
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(native->GetRenderTarget(0, &target), D3D_OK);
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    target->Release();
    EXPECT_EQ(desc.Width, 120u);
    EXPECT_EQ(desc.Height, 90u);
    record();
    ASSERT_TRUE(screen.resetD3D9ForScreenMode(device, 120, 90, 0, false, 0));
    EXPECT_TRUE(recorded(D3D9Call::Reset).empty());
    screen.geometry.window = 0;
}

} // namespace

} // namespace vireo
