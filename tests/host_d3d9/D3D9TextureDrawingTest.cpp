// The Direct3D 9 host layer's textures on the real Mesa: a textured quad reads back its texels (rows from
// the top, as the texture's rows lie); the sampler states as drawn (wrap against clamp, point against
// linear filtering); full level chains and their pitches; a block-compressed texture drawn as its decoded
// colour; cube faces and volume slices picked by their coordinates; the stage operations that select the
// vertex colour or the texture, and a stage without a texture that still combines the factor; the locks'
// rules and default-pool textures holding back a Reset; a render-target texture drawn into within a scissor
// rectangle counted from its top row; depth textures drawn into and sampled (readable
// depth against the plane's depth, shadow maps compared with the coordinate) with their creation rules;
// generated levels (the second level of a checker is its average, after a lock and after a draw); the
// drawing half's cache of bound state: a frame replayed sends fewer native calls and draws the same image,
// and state changed outside the draws (an upload binding another texture, a clear setting its own scissor, a
// read-back binding another framebuffer, the context given up for another) is sent again before the next
// draw.
#include "host/GlContext.h"
#include "support/D3D9HostFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo {

namespace {

using namespace host;

struct TexturedVertex {
    float x, y, z;
    float u, v, w;
};

constexpr D3DVERTEXELEMENT9 kTexturedElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {kD3DDeclEndStream, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};

// A 4 x 4 texture of distinct colours: texel (x, y) has red 60x + 15, green 60y + 15, blue 200.
uint32_t texelColor(uint32_t x, uint32_t y) {
    return 0xFF000000u | (60u * x + 15u) << 16 | (60u * y + 15u) << 8 | 200u;
}

class D3D9TextureDrawingTest : public D3D9HostFixture {
protected:
    void SetUp() override {
        D3D9HostFixture::SetUp();
        runtime = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(runtime, nullptr);
        D3DPRESENT_PARAMETERS parameters = windowedParameters();
        ASSERT_EQ(runtime->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                        &parameters, &device),
                  D3D_OK);
        ASSERT_EQ(device->GetBackBuffer(0, 0, 0, &backBuffer), D3D_OK);
        ASSERT_EQ(device->CreateVertexDeclaration(kTexturedElements, &declaration), D3D_OK);
        ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
        ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0),
                  D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
    }
    void TearDown() override {
        if (device != nullptr) {
            device->SetTexture(0, nullptr);
            device->EndScene();
        }
        for (D3D9Unknown* object :
             {static_cast<D3D9Unknown*>(declaration), static_cast<D3D9Unknown*>(backBuffer),
              static_cast<D3D9Unknown*>(device), static_cast<D3D9Unknown*>(runtime)}) {
            if (object != nullptr) {
                object->Release();
            }
        }
        D3D9HostFixture::TearDown();
    }

    std::vector<uint32_t> readBack() {
        EXPECT_EQ(device->EndScene(), D3D_OK);
        std::vector<uint32_t> pixels = readBackTarget(device, backBuffer);
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        return pixels;
    }

    uint32_t pixel(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y) const {
        return pixels[static_cast<size_t>(y) * kWindowWidth + x] | 0xFF000000u;
    }

    // The whole screen with texture coordinates (0, 0) at the top left to (extent, extent) at the bottom
    // right, and w throughout.
    void drawScreenQuad(float extent, float w = 0.0f) {
        const TexturedVertex quad[4] = {{-1.0f, 1.0f, 0.5f, 0.0f, 0.0f, w},
                                        {1.0f, 1.0f, 0.5f, extent, 0.0f, w},
                                        {-1.0f, -1.0f, 0.5f, 0.0f, extent, w},
                                        {1.0f, -1.0f, 0.5f, extent, extent, w}};
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex)), D3D_OK);
    }

    // A quad whose every vertex has the direction (u, v, w) as its coordinates.
    void drawScreenDirection(float u, float v, float w) {
        const TexturedVertex quad[4] = {{-1.0f, 1.0f, 0.5f, u, v, w},
                                        {1.0f, 1.0f, 0.5f, u, v, w},
                                        {-1.0f, -1.0f, 0.5f, u, v, w},
                                        {1.0f, -1.0f, 0.5f, u, v, w}};
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex)), D3D_OK);
    }

    IDirect3DTexture9* makeCheckerTexture() {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
                  D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (uint32_t y = 0; y < 4; ++y) {
            uint32_t* row =
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
            for (uint32_t x = 0; x < 4; ++x) {
                row[x] = texelColor(x, y);
            }
        }
        EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
        return texture;
    }

    IDirect3D9* runtime = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
};

TEST_F(D3D9TextureDrawingTest, ATexturedQuadReadsBackItsTexels) {
    IDirect3DTexture9* texture = makeCheckerTexture();
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    drawScreenQuad(1.0f);
    const std::vector<uint32_t> pixels = readBack();
    // Each texel covers a 40 x 30 block; its centre shows the texel.
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(pixel(pixels, x * 40 + 20, y * 30 + 15), texelColor(x, y))
                << "texel " << x << ", " << y;
        }
    }
    texture->Release();
}

TEST_F(D3D9TextureDrawingTest, SamplerStatesDecideWrappingAndFiltering) {
    IDirect3DTexture9* texture = makeCheckerTexture();
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    // Coordinates to 2: wrapped, the right half starts again at texel 0; clamped, it keeps texel 3.
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP), D3D_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP), D3D_OK);
    drawScreenQuad(2.0f);
    std::vector<uint32_t> pixels = readBack();
    EXPECT_EQ(pixel(pixels, 80 + 10, 7), texelColor(0, 0));
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP), D3D_OK);
    drawScreenQuad(2.0f);
    pixels = readBack();
    EXPECT_EQ(pixel(pixels, 80 + 10, 7), texelColor(3, 0));
    // Point sampling on the boundary of texels 0 and 1 (u = 0.25) gives one of them; linear sampling their
    // mean, within a step of rounding.
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR), D3D_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR), D3D_OK);
    drawScreenQuad(1.0f);
    pixels = readBack();
    const uint32_t blended = pixel(pixels, 40, 15);
    const double expectedRed = ((texelColor(0, 0) >> 16 & 0xFF) + (texelColor(1, 0) >> 16 & 0xFF)) / 2.0;
    EXPECT_NEAR(static_cast<double>(blended >> 16 & 0xFF), expectedRed, 8.0);
    texture->Release();
}

TEST_F(D3D9TextureDrawingTest, AFullChainHasEveryLevelWithItsPitch) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(64, 16, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // 64 halves six times to 1.
    ASSERT_EQ(texture->GetLevelCount(), 7u);
    for (uint32_t level = 0; level < 7; ++level) {
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, std::max(1u, 64u >> level));
        EXPECT_EQ(desc.Height, std::max(1u, 16u >> level));
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        EXPECT_EQ(locked.Pitch, static_cast<int32_t>(desc.Width * 2));
        ASSERT_EQ(texture->UnlockRect(level), D3D_OK);
    }
    IDirect3DTexture9* tooMany = nullptr;
    EXPECT_EQ(device->CreateTexture(64, 16, 8, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &tooMany, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(tooMany, nullptr);
    texture->Release();
    resetD3D9CallLog();
}

TEST_F(D3D9TextureDrawingTest, ABlockCompressedTextureDrawsItsDecodedColour) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Two rows of two blocks; each block's two end colours pure red (5-6-5) and every index 0.
    EXPECT_EQ(locked.Pitch, 16);
    for (uint32_t block = 0; block < 4; ++block) {
        uint8_t* bytes = static_cast<uint8_t*>(locked.pBits) + block * 8;
        const uint8_t encoded[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
        std::memcpy(bytes, encoded, sizeof(encoded));
    }
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    // A rectangle off the blocks is refused; one on them is taken.
    const RECT offBlock{2, 0, 6, 4};
    EXPECT_EQ(texture->LockRect(0, &locked, &offBlock, 0), D3DERR_INVALIDCALL);
    const RECT onBlock{4, 4, 8, 8};
    ASSERT_EQ(texture->LockRect(0, &locked, &onBlock, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<const uint8_t*>(locked.pBits)[1], 0xF8);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    drawScreenQuad(1.0f);
    const std::vector<uint32_t> pixels = readBack();
    EXPECT_EQ(pixel(pixels, 10, 10), 0xFFFF0000u);
    EXPECT_EQ(pixel(pixels, 150, 110), 0xFFFF0000u);
    texture->Release();
    resetD3D9CallLog();
}

TEST_F(D3D9TextureDrawingTest, CubeFacesAndVolumeSlicesArePickedByTheirCoordinates) {
    const uint32_t faceColors[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                    0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    for (uint32_t face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(cube->LockRect(face, 0, &locked, nullptr, 0), D3D_OK);
        for (uint32_t y = 0; y < 2; ++y) {
            uint32_t* row =
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
            row[0] = faceColors[face];
            row[1] = faceColors[face];
        }
        ASSERT_EQ(cube->UnlockRect(face, 0), D3D_OK);
    }
    ASSERT_EQ(device->SetTexture(0, cube), D3D_OK);
    const float directions[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (uint32_t face = 0; face < 6; ++face) {
        drawScreenDirection(directions[face][0], directions[face][1], directions[face][2]);
        EXPECT_EQ(pixel(readBack(), 80, 60), faceColors[face]) << "face " << face;
    }
    cube->Release();

    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(1, 1, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr),
              D3D_OK);
    D3DLOCKED_BOX box{};
    ASSERT_EQ(volume->LockBox(0, &box, nullptr, 0), D3D_OK);
    EXPECT_EQ(box.RowPitch, 4);
    EXPECT_EQ(box.SlicePitch, 4);
    uint32_t* slices = static_cast<uint32_t*>(box.pBits);
    slices[0] = faceColors[0];
    slices[1] = faceColors[1];
    ASSERT_EQ(volume->UnlockBox(0), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, volume), D3D_OK);
    drawScreenQuad(1.0f, 0.25f);
    EXPECT_EQ(pixel(readBack(), 80, 60), faceColors[0]);
    drawScreenQuad(1.0f, 0.75f);
    EXPECT_EQ(pixel(readBack(), 80, 60), faceColors[1]);
    volume->Release();
}

TEST_F(D3D9TextureDrawingTest, StageOperationsSelectTheTextureOrTheFactor) {
    IDirect3DTexture9* texture = makeCheckerTexture();
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF336699u), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2), D3D_OK);
    drawScreenQuad(1.0f);
    EXPECT_EQ(pixel(readBack(), 20, 15), 0xFF336699u);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    drawScreenQuad(1.0f);
    EXPECT_EQ(pixel(readBack(), 20, 15), texelColor(0, 0));
    // Modulated by the factor: each channel the product of the two, within a step of rounding.
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
    drawScreenQuad(1.0f);
    const uint32_t modulated = pixel(readBack(), 20, 15);
    for (int shift : {16, 8, 0}) {
        const double product = ((texelColor(0, 0) >> shift) & 0xFF) * ((0xFF336699u >> shift) & 0xFF) / 255.0;
        EXPECT_NEAR(static_cast<double>((modulated >> shift) & 0xFF), product, 1.0) << "channel at " << shift;
    }
    texture->Release();
}

TEST_F(D3D9TextureDrawingTest, AStageWithoutATextureStillCombinesWhatItReads) {
    IDirect3DTexture9* texture = makeCheckerTexture();
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF336699u), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    // Stage 1 has no texture: it subtracts the factor from the texel of stage 0.
    ASSERT_EQ(device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SUBTRACT), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT), D3D_OK);
    drawScreenQuad(1.0f);
    const uint32_t got = pixel(readBack(), 3 * 40 + 20, 3 * 30 + 15);
    for (int shift : {16, 8, 0}) {
        const int texel = static_cast<int>((texelColor(3, 3) >> shift) & 0xFF);
        const int factor = static_cast<int>((0xFF336699u >> shift) & 0xFF);
        EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), std::max(texel - factor, 0), 1) << shift;
    }
    ASSERT_EQ(device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE), D3D_OK);
    texture->Release();
}

TEST_F(D3D9TextureDrawingTest, ARenderTargetTextureIsDrawnIntoAndSampled) {
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                    nullptr),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(level->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);
    // The texture's level: cleared through the surface, its top half drawn from the checker's texel (0, 0).
    ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060u, 1.0f, 0), D3D_OK);
    IDirect3DTexture9* checker = makeCheckerTexture();
    ASSERT_EQ(device->SetTexture(0, checker), D3D_OK);
    const TexturedVertex top[4] = {{-1.0f, 1.0f, 0.5f, 0.1f, 0.1f, 0.0f},
                                   {1.0f, 1.0f, 0.5f, 0.1f, 0.1f, 0.0f},
                                   {-1.0f, 0.0f, 0.5f, 0.1f, 0.1f, 0.0f},
                                   {1.0f, 0.0f, 0.5f, 0.1f, 0.1f, 0.0f}};
    // Counter-clockwise faces culled: the strip winds clockwise on the screen, as on the back buffer.
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, top, sizeof(TexturedVertex)), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    const std::vector<uint32_t> drawn = readBackTarget(device, level);
    ASSERT_EQ(drawn.size(), 64u);
    EXPECT_EQ(drawn[1 * 8 + 3], texelColor(0, 0));
    EXPECT_EQ(drawn[6 * 8 + 3], 0xFF204060u);
    // Sampled on the back buffer: its rows from the top as drawn.
    ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, target), D3D_OK);
    drawScreenQuad(1.0f);
    const std::vector<uint32_t> pixels = readBack();
    EXPECT_EQ(pixel(pixels, 80, 20), texelColor(0, 0));
    EXPECT_EQ(pixel(pixels, 80, 100), 0xFF204060u);
    // A copy of the back buffer's rows 30-89 (the drawn half over the cleared one) stretched over the level.
    const RECT band{0, 30, 80, 90};
    ASSERT_EQ(device->StretchRect(backBuffer, &band, level, nullptr, D3DTEXF_NONE), D3D_OK);
    const std::vector<uint32_t> copied = readBackTarget(device, level);
    ASSERT_EQ(copied.size(), 64u);
    EXPECT_EQ(copied[0], texelColor(0, 0));
    EXPECT_EQ(copied[7 * 8], 0xFF204060u);
    // The surface holds the texture: released first, the texture still answers through the surface.
    ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
    EXPECT_EQ(target->Release(), 1u);
    EXPECT_EQ(readBackTarget(device, level).size(), 64u);
    level->Release();
    checker->Release();
}

TEST_F(D3D9TextureDrawingTest, TheScissorRectangleOnARenderTargetTextureCountsRowsFromTheTop) {
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                    nullptr),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
    // The quad over the whole level, kept to rows 1-2 and columns 2-5.
    const RECT scissor{2, 1, 6, 3};
    ASSERT_EQ(device->SetScissorRect(&scissor), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1), D3D_OK);
    IDirect3DTexture9* checker = makeCheckerTexture();
    ASSERT_EQ(device->SetTexture(0, checker), D3D_OK);
    drawScreenDirection(0.1f, 0.1f, 0.0f);
    ASSERT_EQ(device->SetRenderState(D3DRS_SCISSORTESTENABLE, 0), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
    const std::vector<uint32_t> drawn = readBackTarget(device, level);
    ASSERT_EQ(drawn.size(), 64u);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 1 && y < 3;
            EXPECT_EQ(drawn[y * 8 + x], inside ? texelColor(0, 0) : 0xFF000000u) << x << ", " << y;
        }
    }
    level->Release();
    target->Release();
    checker->Release();
}

TEST_F(D3D9TextureDrawingTest, ACubeRenderTargetFaceIsDrawnAlone) {
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &cube,
                                        nullptr),
              D3D_OK);
    const uint32_t colors[6] = {0xFF100000u, 0xFF002000u, 0xFF000030u, 0xFF404000u, 0xFF005050u, 0xFF600060u};
    for (uint32_t face = 0; face < 6; ++face) {
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(cube->GetCubeMapSurface(face, 0, &surface), D3D_OK);
        ASSERT_EQ(device->SetRenderTarget(0, surface), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, colors[face], 1.0f, 0), D3D_OK);
        surface->Release();
    }
    ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, cube), D3D_OK);
    const float directions[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (uint32_t face = 0; face < 6; ++face) {
        drawScreenDirection(directions[face][0], directions[face][1], directions[face][2]);
        EXPECT_EQ(pixel(readBack(), 80, 60), colors[face]) << "face " << face;
    }
    ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    EXPECT_EQ(cube->GetCubeMapSurface(6, 0, &surface), D3DERR_INVALIDCALL);
    EXPECT_EQ(surface, nullptr);
    cube->Release();
}

TEST_F(D3D9TextureDrawingTest, RenderTargetTexturesFollowTheirRules) {
    IDirect3DTexture9* texture = nullptr;
    // Only in the default pool, never dynamic.
    EXPECT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                    &texture, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &texture, nullptr),
              D3DERR_INVALIDCALL);
    // A format without render-target use.
    EXPECT_EQ(
        device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_L8, D3DPOOL_DEFAULT, &texture, nullptr),
        D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
    // A texture that is no render target has no surfaces; one that is does not lock.
    IDirect3DTexture9* plain = makeCheckerTexture();
    IDirect3DSurface9* surface = nullptr;
    EXPECT_EQ(plain->GetSurfaceLevel(0, &surface), D3DERR_INVALIDCALL);
    EXPECT_EQ(surface, nullptr);
    plain->Release();
    ASSERT_EQ(device->CreateTexture(8, 8, 2, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                    &texture, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->GetSurfaceLevel(2, &surface), D3DERR_INVALIDCALL);
    ASSERT_EQ(texture->GetSurfaceLevel(1, &surface), D3D_OK);
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 4u);
    surface->Release();
    texture->Release();
}

TEST_F(D3D9TextureDrawingTest, LocksFollowThePoolAndUsageRules) {
    IDirect3DTexture9* managed = nullptr;
    IDirect3DTexture9* fixedDefault = nullptr;
    IDirect3DTexture9* dynamic = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &fixedDefault, nullptr),
              D3D_OK);
    ASSERT_EQ(
        device->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dynamic, nullptr),
        D3D_OK);
    D3DLOCKED_RECT locked{};
    const RECT inside{2, 2, 4, 4};
    const RECT outside{6, 6, 10, 10};
    struct Case {
        IDirect3DTexture9* texture;
        uint32_t level;
        const RECT* rect;
        uint32_t flags;
        bool taken;
    };
    const Case cases[] = {{managed, 0, nullptr, 0, true},
                          {managed, 1, &inside, D3DLOCK_READONLY, true},
                          {managed, 1, &outside, 0, false},
                          {managed, 2, nullptr, 0, false},
                          {managed, 0, nullptr, D3DLOCK_DISCARD, false},
                          {fixedDefault, 0, nullptr, 0, false},
                          {dynamic, 0, nullptr, D3DLOCK_DISCARD, true},
                          {dynamic, 0, nullptr, D3DLOCK_NOOVERWRITE, false}};
    for (const Case& c : cases) {
        const HRESULT result = c.texture->LockRect(c.level, &locked, c.rect, c.flags);
        EXPECT_EQ(result == D3D_OK, c.taken) << "level " << c.level << " flags " << c.flags;
        if (result == D3D_OK) {
            // The same level twice is refused until it is unlocked.
            EXPECT_EQ(c.texture->LockRect(c.level, &locked, nullptr, 0), D3DERR_INVALIDCALL);
            EXPECT_EQ(c.texture->UnlockRect(c.level), D3D_OK);
        }
    }
    EXPECT_EQ(managed->UnlockRect(0), D3DERR_INVALIDCALL);
    IDirect3DTexture9* unknown = nullptr;
    EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_D24S8, D3DPOOL_MANAGED, &unknown, nullptr),
              D3DERR_INVALIDCALL);
    // Default-pool textures hold back a reset; managed ones do not.
    ASSERT_EQ(device->EndScene(), D3D_OK);
    backBuffer->Release();
    backBuffer = nullptr;
    D3DPRESENT_PARAMETERS parameters = windowedParameters();
    EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL);
    fixedDefault->Release();
    dynamic->Release();
    EXPECT_EQ(device->Reset(&parameters), D3D_OK);
    managed->Release();
    ASSERT_EQ(device->GetBackBuffer(0, 0, 0, &backBuffer), D3D_OK);
    ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    resetD3D9CallLog();
}

// ---- depth textures and generated levels ----

// The plane the depth tests draw over their whole target: depth 0.1 at the top left, rising 0.4 to the right
// and 0.3 to the bottom.
float planeDepth(float across, float down) {
    return 0.1f + 0.4f * across + 0.3f * down;
}

constexpr uint32_t kDepthWidth = 64;
constexpr uint32_t kDepthHeight = 32;

class D3D9DepthTextureTest : public D3D9TextureDrawingTest {
protected:
    // Draws the plane into the depth texture of the format, with a colour target without storage.
    IDirect3DTexture9* renderPlaneDepth(D3DFORMAT format) {
        IDirect3DTexture9* depth = nullptr;
        EXPECT_EQ(device->CreateTexture(kDepthWidth, kDepthHeight, 1, D3DUSAGE_DEPTHSTENCIL, format,
                                        D3DPOOL_DEFAULT, &depth, nullptr),
                  D3D_OK);
        if (depth == nullptr) {
            return nullptr;
        }
        IDirect3DSurface9* depthLevel = nullptr;
        EXPECT_EQ(depth->GetSurfaceLevel(0, &depthLevel), D3D_OK);
        IDirect3DSurface9* noColor = nullptr;
        EXPECT_EQ(device->CreateRenderTarget(kDepthWidth, kDepthHeight, kD3DFormatNULL, D3DMULTISAMPLE_NONE,
                                             0, 0, &noColor, nullptr),
                  D3D_OK);
        IDirect3DSurface9* screenDepth = nullptr;
        EXPECT_EQ(device->GetDepthStencilSurface(&screenDepth), D3D_OK);
        EXPECT_EQ(device->SetRenderTarget(0, noColor), D3D_OK);
        EXPECT_EQ(device->SetDepthStencilSurface(depthLevel), D3D_OK);
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
        EXPECT_EQ(device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE), D3D_OK);
        const TexturedVertex plane[4] = {{-1.0f, 1.0f, planeDepth(0, 0), 0, 0, 0},
                                         {1.0f, 1.0f, planeDepth(1, 0), 0, 0, 0},
                                         {-1.0f, -1.0f, planeDepth(0, 1), 0, 0, 0},
                                         {1.0f, -1.0f, planeDepth(1, 1), 0, 0, 0}};
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, plane, sizeof(TexturedVertex)), D3D_OK);
        EXPECT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
        EXPECT_EQ(device->SetDepthStencilSurface(screenDepth), D3D_OK);
        EXPECT_EQ(device->SetRenderState(D3DRS_ZENABLE, 0u), D3D_OK);
        for (IDirect3DSurface9* surface : {depthLevel, noColor, screenDepth}) {
            if (surface != nullptr) {
                surface->Release();
            }
        }
        return depth;
    }

    // Samples the texture (point filtered) texel for texel into a colour target of its size, every vertex's
    // third coordinate `reference`, and reads the target back.
    std::vector<uint32_t> sampleTexelForTexel(IDirect3DTexture9* texture, uint32_t width, uint32_t height,
                                              float reference, uint32_t mipFilter = D3DTEXF_NONE) {
        IDirect3DTexture9* target = nullptr;
        EXPECT_EQ(device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                        D3DPOOL_DEFAULT, &target, nullptr),
                  D3D_OK);
        std::vector<uint32_t> pixels;
        if (target == nullptr) {
            return pixels;
        }
        IDirect3DSurface9* level = nullptr;
        EXPECT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
        EXPECT_EQ(device->SetRenderTarget(0, level), D3D_OK);
        EXPECT_EQ(device->SetTexture(0, texture), D3D_OK);
        EXPECT_EQ(device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT), D3D_OK);
        EXPECT_EQ(device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT), D3D_OK);
        EXPECT_EQ(device->SetSamplerState(0, D3DSAMP_MIPFILTER, mipFilter), D3D_OK);
        const TexturedVertex quad[4] = {{-1.0f, 1.0f, 0.5f, 0.0f, 0.0f, reference},
                                        {1.0f, 1.0f, 0.5f, 1.0f, 0.0f, reference},
                                        {-1.0f, -1.0f, 0.5f, 0.0f, 1.0f, reference},
                                        {1.0f, -1.0f, 0.5f, 1.0f, 1.0f, reference}};
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex)), D3D_OK);
        EXPECT_EQ(device->SetTexture(0, nullptr), D3D_OK);
        EXPECT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
        pixels = readBackTarget(device, level);
        level->Release();
        target->Release();
        return pixels;
    }
};

TEST_F(D3D9DepthTextureTest, AReadableDepthTextureSamplesTheDepthItWasDrawnWith) {
    IDirect3DTexture9* depth = renderPlaneDepth(kD3DFormatINTZ);
    ASSERT_NE(depth, nullptr);
    const std::vector<uint32_t> pixels = sampleTexelForTexel(depth, kDepthWidth, kDepthHeight, 0.0f);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kDepthWidth) * kDepthHeight);
    // Half a texel of the plane's slope (where the two rasterisers' sample points may differ) and the
    // rounding to bytes.
    const float tolerance = 0.4f * 0.5f / kDepthWidth + 0.3f * 0.5f / kDepthHeight + 1.0f / 255.0f;
    for (uint32_t y = 0; y < kDepthHeight; ++y) {
        for (uint32_t x = 0; x < kDepthWidth; ++x) {
            const float expected = planeDepth((x + 0.5f) / kDepthWidth, (y + 0.5f) / kDepthHeight);
            const uint32_t texel = pixels[y * kDepthWidth + x];
            // The depth in every channel.
            for (int shift : {0, 8, 16, 24}) {
                const float sampled = static_cast<float>((texel >> shift) & 0xFF) / 255.0f;
                ASSERT_NEAR(sampled, expected, tolerance) << "texel " << x << ", " << y << " shift " << shift;
            }
        }
    }
    depth->Release();
}

TEST_F(D3D9DepthTextureTest, AShadowMapComparesTheCoordinateWithTheDepthDrawn) {
    for (D3DFORMAT format : {D3DFMT_D16, D3DFMT_D24S8}) {
        IDirect3DTexture9* depth = renderPlaneDepth(format);
        ASSERT_NE(depth, nullptr);
        constexpr float kReference = 0.45f;
        const std::vector<uint32_t> pixels =
            sampleTexelForTexel(depth, kDepthWidth, kDepthHeight, kReference);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(kDepthWidth) * kDepthHeight);
        uint32_t lit = 0;
        for (uint32_t y = 0; y < kDepthHeight; ++y) {
            for (uint32_t x = 0; x < kDepthWidth; ++x) {
                const float drawn = planeDepth((x + 0.5f) / kDepthWidth, (y + 0.5f) / kDepthHeight);
                // Texels within a texel's slope of the reference may fall either way.
                if (std::abs(drawn - kReference) < 0.02f) {
                    continue;
                }
                const uint32_t expected = kReference <= drawn ? 0xFFFFFFFFu : 0x00000000u;
                ASSERT_EQ(pixels[y * kDepthWidth + x], expected) << "texel " << x << ", " << y;
                lit += expected != 0 ? 1 : 0;
            }
        }
        EXPECT_GT(lit, 0u);
        EXPECT_LT(lit, kDepthWidth * kDepthHeight / 2 + kDepthWidth * kDepthHeight / 4);
        depth->Release();
    }
}

TEST_F(D3D9DepthTextureTest, DepthTexturesFollowTheirRules) {
    IDirect3DTexture9* texture = nullptr;
    struct Case {
        uint32_t usage;
        D3DFORMAT format;
        D3DPOOL pool;
        uint32_t levels;
    };
    // Managed, a colour format, a depth format without the usage, a colour target too, generated levels.
    const Case refused[] = {{D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8, D3DPOOL_MANAGED, 1},
                            {D3DUSAGE_DEPTHSTENCIL, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, 1},
                            {0, kD3DFormatINTZ, D3DPOOL_DEFAULT, 1},
                            {D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_RENDERTARGET, D3DFMT_D16, D3DPOOL_DEFAULT, 1},
                            {D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_AUTOGENMIPMAP, D3DFMT_D16, D3DPOOL_DEFAULT, 1}};
    for (const Case& c : refused) {
        EXPECT_EQ(device->CreateTexture(8, 8, c.levels, c.usage, c.format, c.pool, &texture, nullptr),
                  D3DERR_INVALIDCALL)
            << "usage " << c.usage << " format " << c.format;
        EXPECT_EQ(texture, nullptr);
    }
    IDirect3DCubeTexture9* cube = nullptr;
    EXPECT_EQ(
        device->CreateCubeTexture(8, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D16, D3DPOOL_DEFAULT, &cube, nullptr),
        D3DERR_INVALIDCALL);
    // The level of a depth texture is a depth target, never a colour target, and does not lock.
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_DEPTHSTENCIL, kD3DFormatINTZ, D3DPOOL_DEFAULT, &texture,
                                    nullptr),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(level->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Usage, D3DUSAGE_DEPTHSTENCIL);
    EXPECT_EQ(desc.Format, kD3DFormatINTZ);
    EXPECT_EQ(device->SetRenderTarget(0, level), D3DERR_INVALIDCALL);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    level->Release();
    texture->Release();
}

// A 1-texel checker of two colours: level 1 holds their average in every texel.
constexpr uint32_t kCheckerEven = 0xFFC8280Au;
constexpr uint32_t kCheckerOdd = 0xFF1464FAu;

void expectCheckerAverage(const std::vector<uint32_t>& pixels) {
    ASSERT_FALSE(pixels.empty());
    for (size_t i = 0; i < pixels.size(); ++i) {
        for (int shift : {0, 8, 16, 24}) {
            const int average =
                static_cast<int>(((kCheckerEven >> shift) & 0xFF) + ((kCheckerOdd >> shift) & 0xFF)) / 2;
            EXPECT_NEAR(static_cast<int>((pixels[i] >> shift) & 0xFF), average, 1)
                << "pixel " << i << " shift " << shift;
        }
    }
}

void fillChecker(IDirect3DTexture9* texture, uint32_t edge) {
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (uint32_t y = 0; y < edge; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
        for (uint32_t x = 0; x < edge; ++x) {
            row[x] = (x + y) % 2 == 0 ? kCheckerEven : kCheckerOdd;
        }
    }
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
}

TEST_F(D3D9DepthTextureTest, GeneratedLevelsFollowALockedFirstLevel) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                    &texture, nullptr),
              D3D_OK);
    // The caller sees one level.
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    fillChecker(texture, 8);
    // Drawn at half its size with the nearest level: the second level.
    expectCheckerAverage(sampleTexelForTexel(texture, 4, 4, 0.0f, D3DTEXF_POINT));
    texture->Release();
    IDirect3DTexture9* refused = nullptr;
    EXPECT_EQ(device->CreateTexture(8, 8, 2, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                    &refused, nullptr),
              D3DERR_INVALIDCALL);
}

TEST_F(D3D9DepthTextureTest, GeneratedLevelsFollowARenderTargetDrawnInto) {
    IDirect3DTexture9* checker = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &checker, nullptr), D3D_OK);
    fillChecker(checker, 8);
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &target, nullptr),
              D3D_OK);
    // First cleared to one colour and sampled, so that its levels were made once before the draw.
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
    EXPECT_EQ(sampleTexelForTexel(target, 4, 4, 0.0f, D3DTEXF_POINT)[0], 0xFF000000u);
    // The checker drawn texel for texel into the target, then the target sampled at half its size.
    ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, checker), D3D_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT), D3D_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT), D3D_OK);
    drawScreenQuad(1.0f);
    ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
    expectCheckerAverage(sampleTexelForTexel(target, 4, 4, 0.0f, D3DTEXF_POINT));
    level->Release();
    target->Release();
    checker->Release();
}

TEST_F(D3D9TextureDrawingTest, AFrameReplayedSendsFewerNativeCallsAndDrawsTheSameImage) {
    IDirect3DTexture9* checker = makeCheckerTexture();
    IDirect3DTexture9* other = makeCheckerTexture();
    // The frame: the checker, then blended over it the other texture through the factor, then a scissored
    // draw of the checker with point filtering; every draw changes some state.
    const auto drawFrame = [&](uint64_t* calls) {
        const uint64_t before = d3d9GlCallCount();
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0),
                  D3D_OK);
        EXPECT_EQ(device->SetTexture(0, checker), D3D_OK);
        EXPECT_EQ(device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR), D3D_OK);
        EXPECT_EQ(device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR), D3D_OK);
        drawScreenQuad(1.0f);
        EXPECT_EQ(device->SetTexture(0, other), D3D_OK);
        EXPECT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1), D3D_OK);
        EXPECT_EQ(device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE), D3D_OK);
        EXPECT_EQ(device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE), D3D_OK);
        EXPECT_EQ(device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF202020u), D3D_OK);
        EXPECT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
        EXPECT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR), D3D_OK);
        drawScreenQuad(2.0f);
        EXPECT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0), D3D_OK);
        EXPECT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
        EXPECT_EQ(device->SetTexture(0, checker), D3D_OK);
        EXPECT_EQ(device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT), D3D_OK);
        EXPECT_EQ(device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT), D3D_OK);
        const RECT scissor = {40, 30, 120, 90};
        EXPECT_EQ(device->SetScissorRect(&scissor), D3D_OK);
        EXPECT_EQ(device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1), D3D_OK);
        drawScreenQuad(1.0f);
        EXPECT_EQ(device->SetRenderState(D3DRS_SCISSORTESTENABLE, 0), D3D_OK);
        std::vector<uint32_t> pixels = readBack();
        *calls = d3d9GlCallCount() - before;
        return pixels;
    };
    uint64_t firstCalls = 0;
    uint64_t secondCalls = 0;
    const std::vector<uint32_t> first = drawFrame(&firstCalls);
    const std::vector<uint32_t> second = drawFrame(&secondCalls);
    ASSERT_EQ(first.size(), static_cast<size_t>(kWindowWidth) * kWindowHeight);
    EXPECT_TRUE(first == second);
    EXPECT_LT(secondCalls, firstCalls);
    // Inside the scissor rectangle the last draw's texel; outside it the blend of the first two draws.
    EXPECT_EQ(pixel(second, 60, 45), texelColor(1, 1));
    EXPECT_NE(pixel(second, 20, 15), texelColor(0, 0));
    checker->Release();
    other->Release();
}

TEST_F(D3D9TextureDrawingTest, AStateChangedOutsideTheDrawsIsSentAgainBeforeTheNextDraw) {
    IDirect3DTexture9* checker = makeCheckerTexture();
    // The state every case draws with: the checker, point-sampled, inside the top left quarter.
    ASSERT_EQ(device->SetTexture(0, checker), D3D_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT), D3D_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT), D3D_OK);
    const RECT scissor = {0, 0, 80, 60};
    ASSERT_EQ(device->SetScissorRect(&scissor), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1), D3D_OK);
    constexpr uint32_t kBlue = 0xFF0000FFu;
    enum class Outside { Upload, Clear, ReadBack, ContextSwitch };
    struct OutsideCase {
        const char* name;
        Outside change;
    };
    const OutsideCase cases[] = {
        // A texture locked and written is uploaded on unit 0, where the checker is bound.
        {"an upload", Outside::Upload},
        // A clear of the bottom right quarter sets its own scissor rectangle and turns the test off.
        {"a clear", Outside::Clear},
        // A read-back binds the framebuffer it reads from.
        {"a read-back", Outside::ReadBack},
        // Whoever held the context in between may have changed anything.
        {"another context current", Outside::ContextSwitch},
    };
    for (const OutsideCase& outside : cases) {
        SCOPED_TRACE(outside.name);
        ASSERT_EQ(device->SetRenderState(D3DRS_SCISSORTESTENABLE, 0), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1), D3D_OK);
        drawScreenQuad(1.0f);
        uint64_t before = d3d9GlCallCount();
        drawScreenQuad(1.0f);
        const uint64_t repeated = d3d9GlCallCount() - before;
        IDirect3DTexture9* uploaded = nullptr;
        const D3DRECT quarter = {80, 60, 160, 120};
        switch (outside.change) {
        case Outside::Upload:
            uploaded = makeCheckerTexture();
            break;
        case Outside::Clear:
            // (A clear keeps to the scissor rectangle while the test is on.)
            ASSERT_EQ(device->SetRenderState(D3DRS_SCISSORTESTENABLE, 0), D3D_OK);
            ASSERT_EQ(device->Clear(1, &quarter, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
            ASSERT_EQ(device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1), D3D_OK);
            break;
        case Outside::ReadBack:
            readBack();
            break;
        case Outside::ContextSwitch:
            ASSERT_TRUE(makeGlContextCurrent(0, 0));
            break;
        }
        before = d3d9GlCallCount();
        drawScreenQuad(1.0f);
        EXPECT_GT(d3d9GlCallCount() - before, repeated);
        const std::vector<uint32_t> pixels = readBack();
        // The checker inside the scissor rectangle, nothing drawn outside it.
        EXPECT_EQ(pixel(pixels, 20, 15), texelColor(0, 0));
        EXPECT_EQ(pixel(pixels, 60, 45), texelColor(1, 1));
        EXPECT_EQ(pixel(pixels, 120, 15), 0xFF000000u);
        EXPECT_EQ(pixel(pixels, 120, 100), outside.change == Outside::Clear ? kBlue : 0xFF000000u);
        if (uploaded != nullptr) {
            uploaded->Release();
        }
    }
    ASSERT_EQ(device->SetRenderState(D3DRS_SCISSORTESTENABLE, 0), D3D_OK);
    checker->Release();
}

} // namespace

} // namespace vireo
