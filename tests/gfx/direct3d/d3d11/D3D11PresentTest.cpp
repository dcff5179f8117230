// Direct3D 11 presentFrame with a frame rendered offscreen (a render size other than the window's, single-
// and multisampled): the frame reaches the swap chain's buffer scaled to the window, the right way up, on a
// present without a present rectangle (as the frame loop presents); afterwards the engine surface is the
// target again and the matrices, viewport and states the copy changed are back. Stereo with samples at the
// window's size: each eye's frame is resolved straight into its slice of the swap chain's buffer (a mono
// chain of the same samples is made anew for stereo). The present that the threaded front end records
// without a rectangle, replayed on the device, copies the frame too.
#include "core/memory/MemoryManager.h"
#include "gfx/device/CommandReplayer.h"
#include "gfx/device/DeviceCommands.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/VideoMemory.h"
#include "gfx/direct3d/d3d11/D3D11Caps.h"
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "gfx/direct3d/d3d11/D3D11Surfaces.h"
#include "support/D3D11HostFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vireo {
namespace {

constexpr int32_t kPresentWindowWidth = 160;
constexpr int32_t kPresentWindowHeight = 120;
constexpr int32_t kPresentRenderWidth = 80;
constexpr int32_t kPresentRenderHeight = 60;

host::WindowHandle g_presentTestWindow = 0;
host::WindowHandle presentTestWindow() {
    return g_presentTestWindow;
}
int32_t presentTestWidth() {
    return kPresentWindowWidth;
}
int32_t presentTestHeight() {
    return kPresentWindowHeight;
}

struct PresentCase {
    const char* name;
    int32_t samples;
};

class D3D11PresentTest : public D3D11HostFixture, public ::testing::WithParamInterface<PresentCase> {
protected:
    void SetUp() override {
        D3D11HostFixture::SetUp();
        g_presentTestWindow = window;
        D3D11ScreenServices screen;
        screen.getWindow = presentTestWindow;
        screen.getWidth = presentTestWidth;
        screen.getHeight = presentTestHeight;
        setD3D11ScreenServices(&screen);
        host::getD3D11HostConfig().adapters[0].multisampleCounts = (1u << 2) | (1u << 4);
        device = dynamic_cast<D3D11GraphicsDevice*>(createD3D11GraphicsDevice());
        ASSERT_NE(device, nullptr);
        setGraphicsDevice(device);
        int32_t outs[4] = {};
        ASSERT_TRUE(setupSwapChain(device, window, kPresentWindowWidth, kPresentWindowHeight,
                                   kPresentRenderWidth, kPresentRenderHeight, 60, false, false, 0,
                                   GetParam().samples, &outs[0], &outs[1], &outs[2], &outs[3]));
        ASSERT_TRUE(getD3D11Runtime().offscreen);
        ASSERT_EQ(getEngineColorSurface(0)->sampleCount, GetParam().samples);
    }
    void TearDown() override {
        if (device != nullptr) {
            setGraphicsDevice(nullptr);
            VIREO_DELETE(device, kMemLabelGfxDevice);
            device = nullptr;
        }
        setD3D11ScreenServices(nullptr);
        getGraphicsCaps().reset();
        getD3D11Caps() = D3D11CapsRecord();
        clearVideoMemoryAmount();
        D3D11HostFixture::TearDown();
    }

    // The engine's frame: red, with a green quad over its upper-left quarter.
    void drawFrame() {
        device->setViewport(0, 0, kPresentRenderWidth, kPresentRenderHeight);
        Matrix4x4 identity;
        identity.setIdentity();
        device->setViewMatrix(identity);
        device->setWorldMatrix(identity);
        device->setProjectionMatrix(identity);
        RasterStateDesc bothFaces;
        bothFaces.cullMode = 0;
        device->setRasterState(device->createRasterState(bothFaces));
        device->beginFrame();
        device->clear(1 | 2, ColorRGBA{1.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        device->immediateBegin(kD3D11ImmediateQuads);
        device->immediateColor(0.0f, 1.0f, 0.0f, 1.0f);
        device->immediateVertex(-1.0f, 0.0f, 0.5f);
        device->immediateVertex(0.0f, 0.0f, 0.5f);
        device->immediateVertex(0.0f, 1.0f, 0.5f);
        device->immediateVertex(-1.0f, 1.0f, 0.5f);
        device->immediateEnd();
        device->endFrame();
    }

    // The rectangle of the bound target (rows from the bottom).
    std::vector<uint8_t> read(int32_t width, int32_t height) {
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        EXPECT_TRUE(device->readPixels(0, 0, width, height, rgba.data()));
        return rgba;
    }

    D3D11GraphicsDevice* device = nullptr;
};

// Whether the pixel is (near) pure green or pure red.
bool isGreen(const uint8_t* p) {
    return p[0] < 8 && p[1] > 247 && p[2] < 8;
}
bool isRed(const uint8_t* p) {
    return p[0] > 247 && p[1] < 8 && p[2] < 8;
}

// The swap chain's buffer holds the frame scaled to the window, the right way up: away from the seam (where
// the scaled copy filters the two colours together) each pixel of the window's upper-left quarter is green
// and every other one red.
void expectFrameOnWindow(D3D11GraphicsDevice& device) {
    RenderSurfaceHandle swap[1] = {getSwapChainColorSurface(0)};
    device.setRenderTargetsWithoutFlags(1, swap, nullptr, 0, -1);
    std::vector<uint8_t> window(static_cast<size_t>(kPresentWindowWidth) * kPresentWindowHeight * 4);
    ASSERT_TRUE(device.readPixels(0, 0, kPresentWindowWidth, kPresentWindowHeight, window.data()));
    size_t wrong = 0;
    for (int32_t y = 0; y < kPresentWindowHeight; ++y) {
        for (int32_t x = 0; x < kPresentWindowWidth; ++x) {
            if (std::abs(x - kPresentWindowWidth / 2) < 3 || std::abs(y - kPresentWindowHeight / 2) < 3) {
                continue;
            }
            const uint8_t* p = &window[(static_cast<size_t>(y) * kPresentWindowWidth + x) * 4];
            const bool upperLeft = x < kPresentWindowWidth / 2 && y >= kPresentWindowHeight / 2;
            wrong += (upperLeft ? isGreen(p) : isRed(p)) ? 0 : 1;
        }
    }
    EXPECT_EQ(wrong, 0u);
}

TEST_P(D3D11PresentTest, AnOffscreenFrameReachesTheSwapChainScaledAndTheRightWayUp) {
    drawFrame();
    device->presentFrame(nullptr);
    EXPECT_EQ(host::d3d11RefusedCallTotal(), 0u);
    expectFrameOnWindow(*device);
}

// Behind the threaded front end the present reaches the device as the command the front end records for
// presentFrame without a rectangle, and its replay copies the frame all the same.
TEST_P(D3D11PresentTest, APresentReplayedFromTheThreadedFrontEndsCommandCopiesTheFrameToo) {
    drawFrame();
    // Opcode; signal-frame byte set, has-rectangle byte clear; frame number 1.
    const uint32_t command[3] = {kCmdPresentFrame, 1u, 1u};
    D3D11GraphicsDevice* real = device;
    // The replayer owns the device from here and destroys it.
    device = nullptr;
    setGraphicsDevice(nullptr);
    CommandReplayer replayer(nullptr);
    replayer.adoptRealDevice(real, false);
    ASSERT_TRUE(replayer.replayRecordedBytes(command, sizeof(command)));
    EXPECT_EQ(replayer.getPresentedFrame(), 1u);
    EXPECT_EQ(host::d3d11RefusedCallTotal(), 0u);
    expectFrameOnWindow(*real);
}

TEST_P(D3D11PresentTest, AfterTheCopyTheEngineSurfaceIsTheTargetWithItsStatesBack) {
    drawFrame();
    Matrix4x4 world;
    world.setIdentity();
    world.m[12] = 0.25f;
    device->setWorldMatrix(world);
    Matrix4x4 projection;
    projection.setPerspective(60.0f, 1.5f, 0.5f, 50.0f);
    device->setProjectionMatrix(projection);
    device->setViewport(4, 5, 30, 20);
    FogRecord fog;
    fog.mode = 2;
    fog.density = 0.5f;
    fog.color = ColorRGBA{0.1f, 0.2f, 0.3f, 1.0f};
    device->enableFog(fog);
    device->setFixedFunctionLighting(true, false, 0);
    const D3D11FixedFunctionKey keyBefore = device->fixedFunctionKey();

    device->presentFrame(nullptr);

    EXPECT_EQ(std::memcmp(device->getWorldMatrix()->m, world.m, sizeof(world.m)), 0);
    EXPECT_EQ(std::memcmp(device->getProjectionMatrix()->m, projection.m, sizeof(projection.m)), 0);
    int32_t viewport[4];
    device->getViewport(viewport);
    EXPECT_EQ(viewport[0], 4);
    EXPECT_EQ(viewport[1], 5);
    EXPECT_EQ(viewport[2], 30);
    EXPECT_EQ(viewport[3], 20);
    EXPECT_EQ(device->fog.mode, 2);
    EXPECT_FLOAT_EQ(device->fog.density, 0.5f);
    const D3D11FixedFunctionKey& keyAfter = device->fixedFunctionKey();
    EXPECT_FALSE(lessD3D11FixedFunctionKey(keyBefore, keyAfter) ||
                 lessD3D11FixedFunctionKey(keyAfter, keyBefore))
        << "the fixed-function key is back";
    // The engine surface is bound again, holding the frame.
    EXPECT_EQ(device->getActiveTargetWidth(), kPresentRenderWidth);
    EXPECT_EQ(device->getActiveTargetHeight(), kPresentRenderHeight);
    const std::vector<uint8_t> frame = read(kPresentRenderWidth, kPresentRenderHeight);
    EXPECT_TRUE(isGreen(&frame[(static_cast<size_t>(45) * kPresentRenderWidth + 20) * 4]));
    EXPECT_TRUE(isRed(&frame[(static_cast<size_t>(15) * kPresentRenderWidth + 60) * 4]));
}

INSTANTIATE_TEST_SUITE_P(Samples, D3D11PresentTest,
                         ::testing::Values(PresentCase{"SingleSampled", 1}, PresentCase{"FourSamples", 4}),
                         [](const ::testing::TestParamInfo<PresentCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- stereo with samples ----

class D3D11StereoPresentTest : public D3D11HostFixture {
protected:
    void SetUp() override {
        D3D11HostFixture::SetUp();
        g_presentTestWindow = window;
        D3D11ScreenServices screen;
        screen.getWindow = presentTestWindow;
        screen.getWidth = presentTestWidth;
        screen.getHeight = presentTestHeight;
        setD3D11ScreenServices(&screen);
        host::getD3D11HostConfig().adapters[0].multisampleCounts = (1u << 2) | (1u << 4);
        host::getD3D11HostConfig().windowedStereo = true;
        device = dynamic_cast<D3D11GraphicsDevice*>(createD3D11GraphicsDevice());
        ASSERT_NE(device, nullptr);
        setGraphicsDevice(device);
        int32_t outs[4] = {};
        ASSERT_TRUE(setupSwapChain(device, window, kPresentWindowWidth, kPresentWindowHeight,
                                   kPresentWindowWidth, kPresentWindowHeight, 60, false, true, 0, 4, &outs[0],
                                   &outs[1], &outs[2], &outs[3]));
        ASSERT_TRUE(getD3D11Runtime().offscreen);
        ASSERT_EQ(getEyeCount(), 2);
        // The device was made with a mono chain of one sample: the stereo chain is a new one.
        host::DXGI_SWAP_CHAIN_DESC1 chain{};
        ASSERT_NE(getD3D11Runtime().swapChain1, nullptr);
        getD3D11Runtime().swapChain1->GetDesc1(&chain);
        EXPECT_EQ(chain.Stereo, 1);
        EXPECT_EQ(chain.BufferCount, 2u);
    }
    void TearDown() override {
        if (device != nullptr) {
            setGraphicsDevice(nullptr);
            VIREO_DELETE(device, kMemLabelGfxDevice);
            device = nullptr;
        }
        setD3D11ScreenServices(nullptr);
        getGraphicsCaps().reset();
        getD3D11Caps() = D3D11CapsRecord();
        clearVideoMemoryAmount();
        D3D11HostFixture::TearDown();
    }

    // The middle texel of one slice of the swap chain's buffer, through a staging copy.
    std::vector<uint8_t> sliceMiddle(uint32_t slice) {
        std::vector<uint8_t> texel(4);
        host::D3D11_TEXTURE2D_DESC desc{};
        desc.Width = kPresentWindowWidth;
        desc.Height = kPresentWindowHeight;
        desc.MipLevels = 1;
        desc.ArraySize = 1;
        desc.Format = host::DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc.Count = 1;
        desc.Usage = host::D3D11_USAGE_STAGING;
        desc.CPUAccessFlags = host::D3D11_CPU_ACCESS_READ;
        host::ID3D11Texture2D* staging = nullptr;
        EXPECT_EQ(getD3D11Device()->CreateTexture2D(&desc, nullptr, &staging), host::S_OK);
        if (staging == nullptr) {
            return texel;
        }
        host::ID3D11DeviceContext* context = getImmediateContext();
        context->CopySubresourceRegion(staging, 0, 0, 0, 0, getSwapChainColorSurface(0)->texture, slice,
                                       nullptr);
        host::D3D11_MAPPED_SUBRESOURCE mapped{};
        EXPECT_EQ(context->Map(staging, 0, host::D3D11_MAP_READ, 0, &mapped), host::S_OK);
        if (mapped.pData != nullptr) {
            const auto* row = static_cast<const uint8_t*>(mapped.pData) +
                              static_cast<size_t>(kPresentWindowHeight / 2) * mapped.RowPitch;
            std::memcpy(texel.data(), row + (kPresentWindowWidth / 2) * 4, 4);
            context->Unmap(staging, 0);
        }
        staging->Release();
        return texel;
    }

    D3D11GraphicsDevice* device = nullptr;
};

TEST_F(D3D11StereoPresentTest, EachEyesMultisampledFrameIsResolvedIntoItsSliceOfTheSwapChain) {
    const ColorRGBA eyeColours[2] = {ColorRGBA{1.0f, 0.0f, 0.0f, 1.0f}, ColorRGBA{0.0f, 0.0f, 1.0f, 1.0f}};
    device->beginFrame();
    for (int32_t eye = 0; eye < 2; ++eye) {
        device->setStereoTarget(eye);
        device->clear(1 | 2, eyeColours[eye], 1.0f, 0);
    }
    device->setStereoTarget(0);
    device->endFrame();
    device->presentFrame(nullptr);
    EXPECT_EQ(host::d3d11RefusedCallTotal(), 0u);
    for (uint32_t eye = 0; eye < 2; ++eye) {
        const std::vector<uint8_t> texel = sliceMiddle(eye);
        EXPECT_EQ(texel[0], eye == 0 ? 255 : 0) << "eye " << eye;
        EXPECT_EQ(texel[1], 0) << "eye " << eye;
        EXPECT_EQ(texel[2], eye == 1 ? 255 : 0) << "eye " << eye;
    }
}

} // namespace
} // namespace vireo
