// The Direct3D 11 device's capabilities from the adapter it runs on (a forced 9.1 level without 3-channel
// textures, separate alpha blending and fog; the memory without dedicated video memory; an unknown vendor;
// the multisample mask from the counts the adapter takes) and its swap chain (the same size never renders
// offscreen whatever the samples, another render size does, stereo with samples makes a one-sample,
// two-buffer flip chain, a changed refresh rate or full-screen state keeps the chain and its samples).
#include "core/cmdline/CommandLine.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDeviceServices.h"
#include "gfx/device/VideoMemory.h"
#include "gfx/direct3d/d3d11/D3D11Caps.h"
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "support/D3D11HostFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

namespace {

using namespace host;

// Creates a device on a configurable host adapter, then checks the capability records and the swap
// chain that result. A test first edits the adapter's configuration, then calls create(), and the
// swap-chain tests go on to setup(). Results are read from records shared across the process, so
// TearDown puts these back for the next test. The window handle is a global because the screen
// services take plain functions, which cannot reach the fixture.
WindowHandle g_swapChainTestWindow = 0;

WindowHandle swapChainTestWindow() {
    return g_swapChainTestWindow;
}
int32_t swapChainTestWidth() {
    return 160;
}
int32_t swapChainTestHeight() {
    return 120;
}

class D3D11SwapChainTest : public D3D11HostFixture {
protected:
    // The base fixture runs first because its window is what the screen services hand out.
    void SetUp() override {
        D3D11HostFixture::SetUp();
        g_swapChainTestWindow = window;
        D3D11ScreenServices screen;
        screen.getWindow = swapChainTestWindow;
        screen.getWidth = swapChainTestWidth;
        screen.getHeight = swapChainTestHeight;
        setD3D11ScreenServices(&screen);
    }
    void TearDown() override {
        if (device != nullptr) {
            // The global device pointer is cleared before the object is deleted, so nothing can
            // reach a destroyed device through it.
            setGraphicsDevice(nullptr);
            VIREO_DELETE(device, kMemLabelGfxDevice);
            device = nullptr;
        }
        // Parsing an empty command line drops the forced 9.1 flag, which would otherwise hold for
        // the tests that follow.
        parseCommandLine(0, nullptr);
        setD3D11ScreenServices(nullptr);
        getGraphicsCaps().reset();
        getD3D11Caps() = D3D11CapsRecord();
        clearVideoMemoryAmount();
        D3D11HostFixture::TearDown();
    }
    // A fatal assertion in a helper ends only the helper. Callers therefore wrap this in
    // ASSERT_NO_FATAL_FAILURE, so that they stop before using a null device.
    void create() {
        device = dynamic_cast<D3D11GraphicsDevice*>(createD3D11GraphicsDevice());
        ASSERT_NE(device, nullptr);
        setGraphicsDevice(device);
    }
    // The window size is fixed at 160x120 and only the render size varies, so a test picks
    // on-screen or scaled rendering through the first two arguments. The four values handed back
    // through outs are not examined.
    bool setup(int32_t renderWidth, int32_t renderHeight, bool stereo, int32_t samples,
               int32_t refreshRate = 60, bool fullScreen = false) {
        int32_t outs[4] = {};
        return setupSwapChain(device, window, 160, 120, renderWidth, renderHeight, refreshRate, fullScreen,
                              stereo, 1, samples, &outs[0], &outs[1], &outs[2], &outs[3]);
    }
    DXGI_SWAP_CHAIN_DESC1 chainDescription() {
        DXGI_SWAP_CHAIN_DESC1 desc{};
        IDXGISwapChain1* chain = getD3D11Runtime().swapChain1;
        // gtest's fatal assertions need a function returning void, so this one records a failure
        // and goes on; without a chain the caller gets a zeroed description.
        EXPECT_NE(chain, nullptr);
        if (chain != nullptr) {
            chain->GetDesc1(&desc);
        }
        return desc;
    }

    // Null until create() succeeds, which is why TearDown tests it. The fixture owns the device
    // and deletes it.
    D3D11GraphicsDevice* device = nullptr;
};

TEST_F(D3D11SwapChainTest, AForcedLevel91DeviceHasNeitherThreeChannelTexturesNorSeparateBlendingNorFog) {
    getD3D11HostConfig().adapters[0].featureLevel = D3D_FEATURE_LEVEL_9_1;
    const std::string flag = std::string("-") + kOptionD3D11Level91;
    const char* arguments[] = {"vireo", flag.c_str()};
    // The flag has to be parsed before create(), since the level is chosen while the device is
    // being made.
    parseCommandLine(2, arguments);
    ASSERT_NO_FATAL_FAILURE(create());
    const D3D11CapsRecord& record = getD3D11Caps();
    const GraphicsCaps& caps = getGraphicsCaps();
    EXPECT_EQ(record.featureLevel, kD3D11Level91);
    EXPECT_EQ(record.textureFormatSupported[6], 0);
    EXPECT_EQ(record.textureFormatSupported[7], 0);
    // A neighbouring entry that stays supported shows that the two zeros above are not just an
    // unfilled table.
    EXPECT_EQ(record.textureFormatSupported[5], 1);
    EXPECT_EQ(caps.hasSeparateAlphaBlend, 0);
    EXPECT_EQ(caps.nonPowerOfTwoLevel, 1);
    EXPECT_EQ(caps.fixedFunctionTextureUnits, 16);
    EXPECT_EQ(caps.hasComputeShaders, 0);
    EXPECT_TRUE(device->isRenderTextureFormatSupported(0));
    EXPECT_TRUE(device->isRenderTextureFormatSupported(7)) << "the default colour format stands for format 0";
    EXPECT_FALSE(device->isRenderTextureFormatSupported(1)) << "depth render textures need 10.0";
    EXPECT_FALSE(device->isRenderTextureFormatSupported(11));
    EXPECT_FALSE(device->isRenderTextureFormatSupported(21));
    FogRecord fog;
    fog.mode = 1;
    device->enableFog(fog);
    // The mode asked for was 1, so the device has to replace it rather than store what it was
    // given.
    EXPECT_EQ(device->fog.mode, kFogDisabled) << "fog needs level 10.0";
}

TEST_F(D3D11SwapChainTest, AnAdapterWithoutVideoMemoryReportsHalfItsSharedMemoryAndAnUnknownVendorByItsId) {
    DXGI_ADAPTER_DESC& desc = getD3D11HostConfig().adapters[0].desc;
    desc.DedicatedVideoMemory = 0;
    // With no dedicated memory, half of these 1024 MB is reported, hence the 512 below.
    desc.SharedSystemMemory = static_cast<SIZE_T>(1024) * 1024 * 1024;
    desc.VendorId = 0xABCD;
    ASSERT_NO_FATAL_FAILURE(create());
    EXPECT_FLOAT_EQ(getD3D11Caps().videoMemoryMB, 512.0f);
    // The id is written in lower-case hexadecimal without a prefix, so 0xABCD becomes abcd.
    EXPECT_EQ(std::string(getGraphicsCaps().vendorName.c_str()), "Unknown (ID=abcd)");
}

TEST_F(D3D11SwapChainTest, ASampleCountIsInTheMaskOnlyWhenTheAdapterTakesIt) {
    getD3D11HostConfig().adapters[0].multisampleCounts = (1u << 2) | (1u << 8);
    ASSERT_NO_FATAL_FAILURE(create());
    // Bit n stands for n samples: counts 2 and 8 give 4 + 256 = 260, and the bit for 4 samples
    // stays clear because this adapter does not take that count.
    EXPECT_EQ(getD3D11Caps().msaaMaskRGBA8, (1u << 2) | (1u << 8));
}

TEST_F(D3D11SwapChainTest, TheWindowsOwnSizeNeverRendersOffscreenAndAnotherSizeDoes) {
    getD3D11HostConfig().adapters[0].multisampleCounts = (1u << 2) | (1u << 4);
    ASSERT_NO_FATAL_FAILURE(create());
    ASSERT_TRUE(setup(160, 120, false, 4));
    // A reference, so the checks after the second setup read the state as it is then, not a copy
    // from the first.
    const D3D11RuntimeState& runtime = getD3D11Runtime();
    EXPECT_FALSE(runtime.offscreen);
    EXPECT_FALSE(runtime.sizeDiffers);
    EXPECT_EQ(runtime.swapChainSampleCount, 4);
    EXPECT_EQ(chainDescription().SampleDesc.Count, 4u);
    // Half the window's size moves the four samples from the chain to the engine surface of 80x60,
    // while the chain's own surface keeps the window's width of 160.
    ASSERT_TRUE(setup(80, 60, false, 4));
    EXPECT_TRUE(runtime.offscreen);
    EXPECT_TRUE(runtime.sizeDiffers);
    EXPECT_EQ(runtime.swapChainSampleCount, 1) << "the chain itself is single-sampled";
    EXPECT_EQ(runtime.engineSurface[0].width, 80);
    EXPECT_EQ(runtime.engineSurface[0].sampleCount, 4);
    EXPECT_NE(runtime.engineSurface[0].texture, nullptr);
    EXPECT_NE(runtime.resolveSurface.texture, nullptr) << "a multisampled scaled frame is resolved";
    EXPECT_EQ(runtime.swapChainSurface[0].width, 160);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

TEST_F(D3D11SwapChainTest, StereoWithSamplesRendersOffscreenIntoAOneSampleTwoBufferFlipChain) {
    getD3D11HostConfig().adapters[0].multisampleCounts = (1u << 2) | (1u << 4);
    getD3D11HostConfig().windowedStereo = true;
    ASSERT_NO_FATAL_FAILURE(create());
    // A chain of four samples first, so that the stereo one (of one sample) is made anew.
    ASSERT_TRUE(setup(160, 120, false, 4));
    ASSERT_TRUE(setup(160, 120, true, 4));
    const D3D11RuntimeState& runtime = getD3D11Runtime();
    EXPECT_TRUE(runtime.offscreen);
    EXPECT_EQ(runtime.eyeCount, 2);
    const DXGI_SWAP_CHAIN_DESC1 desc = chainDescription();
    // DXGI's flip-model chains cannot be multisampled and need at least two buffers, so the four
    // samples asked for have to live in the offscreen surface instead.
    EXPECT_EQ(desc.SampleDesc.Count, 1u);
    EXPECT_EQ(desc.BufferCount, 2u);
    EXPECT_EQ(desc.Stereo, 1);
    EXPECT_EQ(desc.SwapEffect, DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL);
}

TEST_F(D3D11SwapChainTest, ARefreshRateOrFullScreenChangeKeepsTheSwapChain) {
    ASSERT_NO_FATAL_FAILURE(create());
    ASSERT_TRUE(setup(160, 120, false, 1, 60));
    const IDXGISwapChain* chain = getSwapChain();
    // An equal pointer alone would not prove that the chain was kept, since a new one could land
    // at a freed address. The creation count settles it.
    const uint64_t made = d3d11CallCount(D3D11Call::CreateSwapChainForHwnd);
    ASSERT_TRUE(setup(160, 120, false, 1, 75));
    ASSERT_TRUE(setup(160, 120, false, 1, 75, true));
    EXPECT_EQ(getSwapChain(), chain);
    EXPECT_EQ(d3d11CallCount(D3D11Call::CreateSwapChainForHwnd), made);
    EXPECT_EQ(getD3D11Runtime().swapChainSampleCount, 1);
    // A lower bound over the setups so far: two calls come from going full screen, which leaves at
    // least one for the windowed setups.
    EXPECT_GE(d3d11CallCount(D3D11Call::ResizeTarget), 3u) << "full screen resizes twice";
}

} // namespace

} // namespace vireo
