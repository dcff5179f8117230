// The Direct3D 9 device's render surfaces over the host layer on the real Mesa: a render texture drawn into
// and sampled on the back buffer (read back through readPixels), unbound from its sampler before it is a
// target; the same binding twice making no native call; a destroyed depth target rebinding the back buffer
// first; cube faces clamped to 0-5; mip levels only for formats of more than one channel; colour resolves
// (copied when the surfaces match, reported and skipped when their sizes differ); and a grab of the back
// buffer's rectangle into a render texture, the engine's y from the bottom; depth textures of the formats
// the flags ask for, registered under their id and sampled as the depth they were cleared to; the frame
// statistics counting each change of targets to others than the back buffer; a map drawn into a render
// texture with the projection mirrored (as the engine draws into textures on this device) read back at the
// texel the shadow bias matrix gives for a clip-space point.
#include "gfx/direct3d/d3d9/D3D9RenderSurface.h"
#include "gfx/images/TextureFormat.h"
#include "host/HostTestSupport.h"
#include "render/lighting/ShadowSplits.h"
#include "support/D3D9DeviceFixture.h"
#include "support/RenderTargetChangeSteps.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

namespace {

using namespace host;

constexpr int32_t kColorBit = 1;
constexpr int32_t kDepthBit = 2;
constexpr int32_t kFormatArgb32 = 0;
constexpr int32_t kFormatRFloat = 1;

class D3D9RenderSurfaceTest : public D3D9DeviceFixture {
protected:
    void TearDown() override {
        device->setRenderTargetsWithoutFlags(1, nullptr, nullptr, 0, -1);
        for (RenderSurfaceHandle& surface : surfaces) {
            device->destroyRenderSurface(&surface);
        }
        D3D9DeviceFixture::TearDown();
    }

    RenderSurfaceHandle colorSurface(int32_t width, int32_t height, int32_t dimension = 2,
                                     int32_t format = kFormatArgb32, int32_t flags = 0) {
        const TextureId id = device->createTextureId();
        RenderSurfaceHandle surface = nullptr;
        device->createRenderColorSurface(surface, id, width, height, 1, 0, format, dimension, flags);
        surfaces.push_back(surface);
        return surface;
    }

    void bind(RenderSurfaceHandle color, RenderSurfaceHandle depth = nullptr, int32_t face = -1) {
        device->setRenderTargetsWithoutFlags(1, &color, depth, 0, face);
    }

    // The first target's centre pixel as RGBA bytes.
    std::vector<uint8_t> centre() {
        const int32_t width = device->getActiveTargetWidth();
        const int32_t height = device->getActiveTargetHeight();
        std::vector<uint8_t> rgba(4);
        EXPECT_TRUE(device->readPixels(width / 2, height / 2, 1, 1, rgba.data()));
        return rgba;
    }

    // The native level of a surface's texture, rows from the top as ARGB words.
    std::vector<uint32_t> levelPixels(RenderSurfaceHandle surface, uint32_t face = 0) {
        auto* record = static_cast<D3D9RenderSurface*>(surface);
        IDirect3DSurface9* level = nullptr;
        auto* texture = static_cast<IDirect3DBaseTexture9*>(record->nativeTexture.get());
        if (texture->GetType() == D3DRTYPE_CUBETEXTURE) {
            static_cast<IDirect3DCubeTexture9*>(texture)->GetCubeMapSurface(face, 0, &level);
        } else {
            static_cast<IDirect3DTexture9*>(texture)->GetSurfaceLevel(0, &level);
        }
        std::vector<uint32_t> pixels;
        if (level != nullptr) {
            pixels = readBackTarget(native, level);
            level->Release();
        }
        return pixels;
    }

    std::vector<RenderSurfaceHandle> surfaces;
};

TEST_F(D3D9RenderSurfaceTest, ARenderTextureIsDrawnIntoAndSampledOnTheBackBuffer) {
    RenderSurfaceHandle target = colorSurface(32, 16);
    ASSERT_NE(target, nullptr);
    EXPECT_NE(static_cast<D3D9RenderSurface*>(target)->nativeTexture, nullptr);
    // Sampled before: binding it as a target unbinds it from the sampler first.
    device->setTexture(2, 0, 0, target->textureId, 2, 0.0f);
    record();
    bind(target);
    const std::vector<std::vector<uint32_t>> unbound = recorded(D3D9Call::SetTexture);
    ASSERT_EQ(unbound.size(), 1u);
    EXPECT_EQ(unbound[0][0], 0u);
    EXPECT_EQ(device->getActiveTargetWidth(), 32);
    EXPECT_EQ(device->getActiveTargetHeight(), 16);
    EXPECT_EQ(device->getActiveRenderColorSurface(0), target);
    device->beginFrame();
    device->clear(kColorBit, ColorRGBA{0.2f, 0.4f, 0.6f, 1.0f}, 1.0f, 0);
    EXPECT_EQ(centre(), (std::vector<uint8_t>{51, 102, 153, 255}));
    // The back buffer shows the texture.
    bind(nullptr);
    EXPECT_EQ(device->getActiveRenderColorSurface(0), device->getBackBufferColorSurface());
    device->clear(kColorBit | kDepthBit, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    native->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->setTexture(2, 0, 0, target->textureId, 2, 0.0f);
    device->immediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    device->immediateBegin(kD3D9ImmediateQuadKind);
    const float corners[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, -1, 0, 1}};
    for (const auto& corner : corners) {
        device->immediateTexCoordAll(corner[2], corner[3], 0.0f);
        device->immediateVertex(corner[0], corner[1], 0.5f);
    }
    device->immediateEnd();
    device->endFrame();
    EXPECT_EQ(centre(), (std::vector<uint8_t>{51, 102, 153, 255}));
}

TEST_F(D3D9RenderSurfaceTest, ADepthTextureIsRegisteredUnderItsIdAndSampledAsItsDepth) {
    struct Case {
        int32_t flags;
        D3DFORMAT format;
    };
    // Readable depth where the adapter has it; the 16-bit flag asks for a shadow map.
    const Case cases[] = {{0, kD3DFormatINTZ}, {kD3D9SurfaceDepth16, D3DFMT_D16}};
    for (const Case& c : cases) {
        const TextureId id = device->createTextureId();
        RenderSurfaceHandle depth = nullptr;
        device->createRenderDepthSurface(depth, id, 16, 16, 1, 2, kD3D9Depth24Stencil8, c.flags);
        ASSERT_NE(depth, nullptr);
        surfaces.push_back(depth);
        auto* texture =
            static_cast<IDirect3DTexture9*>(static_cast<D3D9RenderSurface*>(depth)->nativeTexture.get());
        ASSERT_NE(texture, nullptr);
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Format, c.format);
        EXPECT_EQ(desc.Usage, D3DUSAGE_DEPTHSTENCIL);
        EXPECT_EQ(device->getNativeTexture(id), static_cast<void*>(texture)) << c.flags;
    }
    // The readable one cleared to a depth of 0.25, then sampled over the back buffer.
    RenderSurfaceHandle color = colorSurface(16, 16);
    RenderSurfaceHandle depth = surfaces[0];
    bind(color, depth);
    device->beginFrame();
    device->clear(kDepthBit, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 0.25f, 0);
    bind(nullptr);
    device->clear(kColorBit | kDepthBit, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    native->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->setTexture(2, 0, 0, depth->textureId, 2, 0.0f);
    device->immediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    device->immediateBegin(kD3D9ImmediateQuadKind);
    const float corners[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, -1, 0, 1}};
    for (const auto& corner : corners) {
        device->immediateTexCoordAll(corner[2], corner[3], 0.0f);
        device->immediateVertex(corner[0], corner[1], 0.5f);
    }
    device->immediateEnd();
    device->endFrame();
    for (uint8_t channel : centre()) {
        EXPECT_NEAR(channel, 0.25f * 255.0f, 1.0f);
    }
}

TEST_F(D3D9RenderSurfaceTest, BindingTheCurrentSetAgainMakesNoNativeCall) {
    RenderSurfaceHandle target = colorSurface(16, 16);
    ASSERT_NE(target, nullptr);
    bind(target);
    record();
    bind(target);
    EXPECT_TRUE(recorded(D3D9Call::SetRenderTarget).empty());
    EXPECT_TRUE(recorded(D3D9Call::SetDepthStencilSurface).empty());
}

TEST_F(D3D9RenderSurfaceTest, TheFrameStatisticsCountEachChangeOfTargetsToOthersThanTheBackBuffer) {
    RenderSurfaceHandle target = colorSurface(16, 16);
    RenderSurfaceHandle other = colorSurface(16, 16);
    RenderSurfaceHandle depth = nullptr;
    device->createRenderDepthSurface(depth, 0, 16, 16, 1, 2, kD3D9Depth24Stencil8, 0);
    surfaces.push_back(depth);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(depth, nullptr);
    expectRenderTargetChangesCounted(*device, false, [&](RenderTargetStep step) {
        switch (step) {
        case RenderTargetStep::Texture:
            bind(target, depth);
            break;
        case RenderTargetStep::OtherTexture:
            bind(other, depth);
            break;
        case RenderTargetStep::BackBuffer:
            device->setRenderTargetsWithoutFlags(1, nullptr, nullptr, 0, -1);
            break;
        }
    });
}

TEST_F(D3D9RenderSurfaceTest, DestroyingTheBoundDepthTargetRebindsTheBackBufferFirst) {
    RenderSurfaceHandle target = colorSurface(16, 16);
    RenderSurfaceHandle depth = nullptr;
    device->createRenderDepthSurface(depth, 0, 16, 16, 1, 2, kD3D9Depth24Stencil8, 0);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(depth, nullptr);
    bind(target, depth);
    EXPECT_EQ(device->getActiveRenderDepthSurface(), depth);
    HostTestCapture capture;
    device->destroyRenderSurface(&depth);
    EXPECT_EQ(depth, nullptr);
    EXPECT_EQ(capture.warnings("back buffer is bound instead"), 1);
    EXPECT_EQ(device->getActiveRenderColorSurface(0), device->getBackBufferColorSurface());
    EXPECT_EQ(device->getActiveRenderDepthSurface(), device->getBackBufferDepthSurface());
    EXPECT_EQ(device->getActiveTargetWidth(), static_cast<int32_t>(kWindowWidth));
}

TEST_F(D3D9RenderSurfaceTest, CubeFacesAreClampedToTheSixFaces) {
    RenderSurfaceHandle cube = colorSurface(8, 8, 4);
    ASSERT_NE(cube, nullptr);
    struct Case {
        int32_t face;
        uint32_t drawn;
        ColorRGBA color;
        uint32_t argb;
    };
    const Case cases[] = {{9, 5, ColorRGBA{1.0f, 0.0f, 0.0f, 1.0f}, 0xFFFF0000u},
                          {-3, 0, ColorRGBA{0.0f, 1.0f, 0.0f, 1.0f}, 0xFF00FF00u},
                          {2, 2, ColorRGBA{0.0f, 0.0f, 1.0f, 1.0f}, 0xFF0000FFu}};
    device->beginFrame();
    for (const Case& c : cases) {
        bind(cube, nullptr, c.face);
        device->clear(kColorBit, c.color, 1.0f, 0);
        bind(nullptr);
        const std::vector<uint32_t> pixels = levelPixels(cube, c.drawn);
        ASSERT_EQ(pixels.size(), 64u) << c.face;
        EXPECT_EQ(pixels[27], c.argb) << c.face;
    }
    device->endFrame();
}

TEST_F(D3D9RenderSurfaceTest, MipLevelsAreMadeOnlyForFormatsOfMoreThanOneChannel) {
    struct Case {
        int32_t format;
        int32_t flags;
        uint32_t levels;
    };
    // 64 x 32 has seven levels.
    const Case cases[] = {{kFormatArgb32, kD3D9SurfaceWantsMips, 7},
                          {kFormatRFloat, kD3D9SurfaceWantsMips, 1},
                          {kFormatArgb32, 0, 1},
                          {kFormatArgb32, kD3D9SurfaceWantsMips | kD3D9SurfaceDeviceMips, 1}};
    for (const Case& c : cases) {
        RenderSurfaceHandle surface = colorSurface(64, 32, 2, c.format, c.flags);
        ASSERT_NE(surface, nullptr) << c.format;
        auto* texture = static_cast<IDirect3DBaseTexture9*>(
            static_cast<D3D9RenderSurface*>(surface)->nativeTexture.get());
        EXPECT_EQ(texture->GetLevelCount(), c.levels) << c.format << ", " << c.flags;
    }
}

TEST_F(D3D9RenderSurfaceTest, ResolvesCopyMatchingSurfacesAndReportTheOthers) {
    RenderSurfaceHandle from = colorSurface(16, 16);
    RenderSurfaceHandle to = colorSurface(16, 16);
    RenderSurfaceHandle smaller = colorSurface(8, 16);
    ASSERT_NE(smaller, nullptr);
    device->beginFrame();
    bind(from);
    device->clear(kColorBit, ColorRGBA{1.0f, 1.0f, 0.0f, 1.0f}, 1.0f, 0);
    bind(nullptr);
    record();
    device->resolveColorSurface(from, to);
    EXPECT_EQ(recorded(D3D9Call::StretchRect).size(), 1u);
    const std::vector<uint32_t> copied = levelPixels(to);
    ASSERT_EQ(copied.size(), 256u);
    EXPECT_EQ(copied[100], 0xFFFFFF00u);
    HostTestCapture capture;
    record();
    device->resolveColorSurface(from, smaller);
    EXPECT_EQ(capture.errors("different sizes"), 1);
    EXPECT_TRUE(recorded(D3D9Call::StretchRect).empty());
    device->endFrame();
}

TEST_F(D3D9RenderSurfaceTest, AGrabCopiesTheRectangleCountedFromTheBottom) {
    RenderSurfaceHandle grabbed = colorSurface(16, 16);
    ASSERT_NE(grabbed, nullptr);
    device->beginFrame();
    bind(nullptr);
    device->clear(kColorBit, ColorRGBA{0.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 0);
    // The bottom-left 16 x 16 pixels turn red.
    D3DRECT bottomLeft{0, static_cast<int32_t>(kWindowHeight) - 16, 16, static_cast<int32_t>(kWindowHeight)};
    native->Clear(1, &bottomLeft, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
    device->grabIntoRenderTexture(nullptr, grabbed, 0, 0, 16, 16);
    const std::vector<uint32_t> pixels = levelPixels(grabbed);
    ASSERT_EQ(pixels.size(), 256u);
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    EXPECT_EQ(pixels[255], 0xFFFF0000u);
    // One row higher the grab reaches the blue above.
    device->grabIntoRenderTexture(nullptr, grabbed, 0, 1, 16, 16);
    EXPECT_EQ(levelPixels(grabbed)[0], 0xFF0000FFu);
    EXPECT_EQ(levelPixels(grabbed)[255], 0xFFFF0000u);
    device->endFrame();
}

// A device whose texture rows run from the top has the engine mirror the projection while a render texture
// is drawn into, so that the texture holds its first row at the bottom as OpenGL's do and the shadow bias
// matrix (clip -1..1 to texture 0..1, the same on every device) reads back where a point was drawn: a red
// band over the top quarter of the map's clip space is found at clip y 0.75 and not at -0.75.
TEST_F(D3D9RenderSurfaceTest, AMapDrawnWithTheProjectionMirroredIsReadWhereTheShadowBiasMatrixPointsTo) {
    RenderSurfaceHandle map = colorSurface(4, 4);
    ASSERT_NE(map, nullptr);
    Matrix4x4 identity;
    identity.setIdentity();
    device->beginFrame();
    bind(map);
    device->setInvertProjectionMatrix(true);
    device->setViewMatrix(identity);
    device->setProjectionMatrix(identity);
    device->setWorldMatrix(identity);
    native->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    native->SetRenderState(D3DRS_ZENABLE, 0);
    device->clear(kColorBit, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    device->immediateColor(1.0f, 0.0f, 0.0f, 1.0f);
    device->immediateBegin(kD3D9ImmediateQuadKind);
    const float band[4][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.5f}, {-1.0f, 0.5f}};
    for (const auto& corner : band) {
        device->immediateVertex(corner[0], corner[1], 0.5f);
    }
    device->immediateEnd();
    bind(nullptr);
    device->setInvertProjectionMatrix(false);
    device->setProjectionMatrix(identity);
    const Matrix4x4 bias = shadowBiasMatrix();
    for (const float clipY : {0.75f, -0.75f}) {
        const Vector3 texel = bias.multiplyPoint3(Vector3{0.0f, clipY, 0.0f});
        device->clear(kColorBit, ColorRGBA{0.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 0);
        device->setTexture(2, 0, 0, map->textureId, 2, 0.0f);
        device->immediateColor(1.0f, 1.0f, 1.0f, 1.0f);
        device->immediateBegin(kD3D9ImmediateQuadKind);
        const float screen[4][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}};
        for (const auto& corner : screen) {
            device->immediateTexCoordAll(texel.x, texel.y, 0.0f);
            device->immediateVertex(corner[0], corner[1], 0.5f);
        }
        device->immediateEnd();
        const std::vector<uint8_t> expected =
            clipY > 0.5f ? std::vector<uint8_t>{255, 0, 0, 255} : std::vector<uint8_t>{0, 0, 0, 255};
        EXPECT_EQ(centre(), expected) << "clip y " << clipY << " read at v " << texel.y;
    }
    device->endFrame();
}

} // namespace

} // namespace vireo
