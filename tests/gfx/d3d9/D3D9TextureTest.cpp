// The Direct3D 9 device's textures over the host layer on the real Mesa: a textured quad drawn through
// immediate mode and read back through readPixels and into images shows its texels (rows from the bottom); a
// truncated upload is refused with a report before any texture is made; an id whose creation failed gives its
// record back before the next upload takes a new one; the sampler cache (one bind per texture, again after
// new parameters; mip bias rules; the vertex samplers' numbers); sampler parameters from the engine's filter,
// wrap and anisotropy (values outside their tables included); 16-bit single-channel data expanded from its
// high byte; cube faces in order; cube and volume textures uploaded again under their id at another size,
// level count or format made anew and holding every texel of the new upload (the same shape keeping its
// texture and every shape keeping the sampler state); the read-back rectangle outside the target reported; a
// 2 x 2 read-back at
// the origin giving the bottom two rows, bottom row first; and device loss (plug-ins hear 2 then 3, the
// default-pool objects made again, the managed texture neither made nor written again, the frame after the
// reset equal to the frame before the loss).
#include "gfx/device/GraphicsDeviceServices.h"
#include "gfx/direct3d/d3d9/D3D9Caps.h"
#include "gfx/direct3d/d3d9/D3D9DeviceCreation.h"
#include "gfx/direct3d/d3d9/D3D9TextureStorage.h"
#include "gfx/images/ImageView.h"
#include "gfx/images/TextureFormat.h"
#include "host/HostTestSupport.h"
#include "support/D3D9DeviceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace vireo {

namespace {

using namespace host;

constexpr int32_t kPixelKind = 2;
constexpr int32_t kVertexKind = 1;
constexpr int32_t kFilterPoint = 0;
constexpr int32_t kFilterTrilinear = 2;
constexpr int32_t kWrapClamp = 1;

// Texel (x, y) of a 4 x 4 RGBA image: red 60x + 15, green 60y + 15, blue 200, alpha 255.
void texelRgba(uint32_t x, uint32_t y, uint8_t out[4]) {
    out[0] = static_cast<uint8_t>(60 * x + 15);
    out[1] = static_cast<uint8_t>(60 * y + 15);
    out[2] = 200;
    out[3] = 255;
}

class D3D9TextureTest : public D3D9DeviceFixture {
protected:
    void TearDown() override {
        for (TextureId id : textures) {
            device->deleteTexture(id);
        }
        D3D9DeviceFixture::TearDown();
    }

    TextureId uploadChecker() {
        const TextureId id = device->createTextureId();
        textures.push_back(id);
        std::vector<uint8_t> pixels(4 * 4 * 4);
        for (uint32_t y = 0; y < 4; ++y) {
            for (uint32_t x = 0; x < 4; ++x) {
                texelRgba(x, y, &pixels[(y * 4 + x) * 4]);
            }
        }
        device->uploadTexture2D(id, 2, pixels.data(), static_cast<int32_t>(pixels.size()), 4, 4,
                                kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);
        return id;
    }

    // The native calls of the kind recorded since record(), with their arguments.
    size_t count(D3D9Call call) const { return recorded(call).size(); }

    std::vector<TextureId> textures;
};

TEST_F(D3D9TextureTest, ATexturedQuadReadsBackItsTexels) {
    const TextureId id = uploadChecker();
    device->setTextureParams(id, 2, kFilterPoint, kWrapClamp, 1, false, 0);
    device->beginFrame();
    device->clear(1 | 2, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    native->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->setTexture(kPixelKind, 0, 0, id, 2, 0.0f);
    device->immediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    device->immediateBegin(kD3D9ImmediateQuadKind);
    const float corners[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, -1, 0, 1}};
    for (const auto& corner : corners) {
        device->immediateTexCoordAll(corner[2], corner[3], 0.0f);
        device->immediateVertex(corner[0], corner[1], 0.5f);
    }
    device->immediateEnd();
    device->endFrame();
    std::vector<uint8_t> pixels(static_cast<size_t>(kWindowWidth) * kWindowHeight * 4);
    ASSERT_TRUE(device->readPixels(0, 0, kWindowWidth, kWindowHeight, pixels.data()));
    // Texel (x, y) covers a 40 x 30 block counted from the top; readPixels counts rows from the bottom.
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            uint8_t expected[4];
            texelRgba(x, y, expected);
            const uint32_t row = kWindowHeight - 1 - (y * 30 + 15);
            const uint8_t* got = &pixels[(static_cast<size_t>(row) * kWindowWidth + x * 40 + 20) * 4];
            EXPECT_EQ(std::vector<uint8_t>(got, got + 3), std::vector<uint8_t>(expected, expected + 3))
                << "texel " << x << ", " << y;
        }
    }
    // A 2 x 2 rectangle at the origin is the bottom-left corner: texel (0, 3), bottom row first.
    uint8_t corner[16] = {};
    ASSERT_TRUE(device->readPixels(0, 0, 2, 2, corner));
    uint8_t expected[4];
    texelRgba(0, 3, expected);
    EXPECT_EQ(corner[0], expected[0]);
    EXPECT_EQ(corner[13], expected[1]);
    // The same corner into images: alpha, red, green, blue bytes (format 5) and red, green, blue (format 3),
    // at (1, 1) of a 4 x 4 image whose other texels stay as they were.
    for (TextureFormat format : {kTextureFormatA8R8G8B8, kTextureFormatR8G8B8}) {
        const int32_t bytes = format == kTextureFormatA8R8G8B8 ? 4 : 3;
        std::vector<uint8_t> storage(static_cast<size_t>(4 * 4 * bytes), 0x5A);
        ImageView image;
        image.init(4, 4, 4 * bytes, format, storage.data());
        ASSERT_TRUE(device->readbackImage(0, 0, 2, 2, &image, 1, 1));
        const uint8_t* texel = &storage[static_cast<size_t>(1 * 4 * bytes + 1 * bytes)];
        const std::vector<uint8_t> want =
            bytes == 4 ? std::vector<uint8_t>{255, expected[0], expected[1], expected[2]}
                       : std::vector<uint8_t>{expected[0], expected[1], expected[2]};
        EXPECT_EQ(std::vector<uint8_t>(texel, texel + bytes), want) << "format " << format;
        EXPECT_EQ(storage[0], 0x5A);
        EXPECT_EQ(storage.back(), 0x5A);
    }
    HostTestCapture capture;
    std::vector<uint8_t> small(4 * 4 * 4);
    ImageView image;
    image.init(4, 4, 16, kTextureFormatA8R8G8B8, small.data());
    EXPECT_FALSE(device->readbackImage(0, 0, 2, 2, &image, 3, 3));
    EXPECT_EQ(capture.errors("outside the image"), 1);
}

TEST_F(D3D9TextureTest, ATruncatedUploadIsRefusedBeforeAnyTextureIsMade) {
    HostTestCapture capture;
    const TextureId id = device->createTextureId();
    textures.push_back(id);
    // Three levels of 8 x 8 RGBA: 256 + 64 + 16 bytes; one byte fewer is named.
    const uint32_t chain = 256 + 64 + 16;
    std::vector<uint8_t> pixels(chain - 1, 0x7F);
    record();
    device->uploadTexture2D(id, 2, pixels.data(), static_cast<int32_t>(pixels.size()), 8, 8,
                            kTextureFormatR8G8B8A8, 3, 0, 0, 0, 0);
    EXPECT_GE(capture.errors(), 1);
    EXPECT_EQ(device->getNativeTexture(id), nullptr);
    EXPECT_EQ(count(D3D9Call::CreateTexture), 0u);
    EXPECT_EQ(count(D3D9Call::TextureLockRect), 0u);
    // The whole chain is taken.
    pixels.resize(chain, 0x7F);
    device->uploadTexture2D(id, 2, pixels.data(), static_cast<int32_t>(pixels.size()), 8, 8,
                            kTextureFormatR8G8B8A8, 3, 0, 0, 0, 0);
    EXPECT_NE(device->getNativeTexture(id), nullptr);
    EXPECT_EQ(count(D3D9Call::TextureLockRect), 3u);
    // Cube faces shorter than their chain, and volumes short of their slices, likewise.
    const TextureId cube = device->createTextureId();
    textures.push_back(cube);
    device->uploadTextureCube(cube, pixels.data(), static_cast<int32_t>(pixels.size()), 64, 4,
                              kTextureFormatR8G8B8A8, 1, 0, 0);
    EXPECT_EQ(device->getNativeTexture(cube), nullptr);
    const TextureId volume = device->createTextureId();
    textures.push_back(volume);
    device->uploadTexture3D(volume, pixels.data(), 255, 4, 4, 4, kTextureFormatR8G8B8A8, 1, 0);
    EXPECT_EQ(device->getNativeTexture(volume), nullptr);
    EXPECT_GE(capture.errors(), 3);
}

TEST_F(D3D9TextureTest, AnIdWhoseCreationFailedGivesItsRecordBackBeforeTheNextUpload) {
    const uint32_t liveBefore = getTextureRecordPool() != nullptr ? getTextureRecordPool()->liveRecords() : 0;
    const TextureId id = device->createTextureId();
    textures.push_back(id);
    const uint8_t pixels[16] = {};
    injectD3D9Failure(D3D9Call::CreateTexture, D3DERR_OUTOFVIDEOMEMORY);
    device->uploadTexture2D(id, 2, pixels, sizeof(pixels), 2, 2, kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);
    // The failed creation still leaves a record, without a texture, so that binds find the id.
    ASSERT_NE(findNativeTextureRecord(id), nullptr);
    EXPECT_EQ(device->getNativeTexture(id), nullptr);
    EXPECT_EQ(getTextureRecordPool()->liveRecords(), liveBefore + 1);
    device->uploadTexture2D(id, 2, pixels, sizeof(pixels), 2, 2, kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);
    EXPECT_NE(device->getNativeTexture(id), nullptr);
    EXPECT_EQ(getTextureRecordPool()->liveRecords(), liveBefore + 1);
    device->deleteTexture(id);
    textures.clear();
    EXPECT_EQ(getTextureRecordPool()->liveRecords(), liveBefore);
    EXPECT_EQ(findNativeTextureRecord(id), nullptr);
}

TEST_F(D3D9TextureTest, TheSamplerCacheBindsATextureOnceUntilItsParametersChange) {
    const TextureId id = uploadChecker();
    record();
    device->setTexture(kPixelKind, 3, 0, id, 2, 0.0f);
    device->setTexture(kPixelKind, 3, 0, id, 2, 0.0f);
    EXPECT_EQ(count(D3D9Call::SetTexture), 1u);
    device->setTextureParams(id, 2, kFilterPoint, kWrapClamp, 1, false, 0);
    device->setTexture(kPixelKind, 3, 0, id, 2, 0.0f);
    EXPECT_EQ(count(D3D9Call::SetTexture), 2u);
    // The bias: the same one twice is sent once, NaN never, vertex samplers never.
    auto biases = [this]() {
        size_t n = 0;
        for (const std::vector<uint32_t>& call : recorded(D3D9Call::SetSamplerState)) {
            n += call[1] == D3DSAMP_MIPMAPLODBIAS ? 1 : 0;
        }
        return n;
    };
    const size_t before = biases();
    device->setTexture(kPixelKind, 3, 0, id, 2, 0.5f);
    device->setTexture(kPixelKind, 3, 0, id, 2, 0.5f);
    device->setTexture(kPixelKind, 3, 0, id, 2, std::nanf(""));
    EXPECT_EQ(biases(), before + 1);
    record();
    device->setTexture(kVertexKind, 2, 0, id, 2, 1.5f);
    const std::vector<std::vector<uint32_t>> bound = recorded(D3D9Call::SetTexture);
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_EQ(bound[0][0], D3DVERTEXTEXTURESAMPLER0 + 2);
    EXPECT_EQ(biases(), 0u);
}

TEST_F(D3D9TextureTest, SamplerParametersFollowTheEnginesFilterWrapAndAnisotropy) {
    const TextureId id = uploadChecker();
    getGraphicsCaps().maxAnisotropy = 8;
    getGraphicsCaps().hasAnisotropicFilter = 1;
    device->setTextureParams(id, 2, kFilterTrilinear, kWrapClamp, 16, true, 1);
    const D3D9TextureRecord* record = findNativeTextureRecord(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->maxAnisotropy, 8);
    EXPECT_EQ(record->minFilter, D3DTEXF_ANISOTROPIC);
    EXPECT_EQ(record->addressMode, D3DTADDRESS_CLAMP);
    EXPECT_EQ(record->srgbRead, 1);
    // Trilinear on a texture without mips is bilinear.
    device->setTextureParams(id, 2, kFilterTrilinear, 0, 1, false, 0);
    EXPECT_EQ(record->minFilter, D3DTEXF_LINEAR);
    EXPECT_EQ(record->magFilter, D3DTEXF_LINEAR);
    EXPECT_EQ(record->mipFilter, D3DTEXF_POINT);
    EXPECT_EQ(record->addressMode, D3DTADDRESS_WRAP);
    // Modes from stored data outside the tables: unknown wrap (clamped), point filtering.
    device->setTextureParams(id, 2, INT32_MIN, INT32_MAX, INT32_MAX, true, 0);
    EXPECT_EQ(record->addressMode, D3DTADDRESS_CLAMP);
    EXPECT_EQ(record->magFilter, D3DTEXF_POINT);
    // Binding sends the record's states in the sampler's order (and no bias, for NaN).
    this->record();
    device->setTexture(kPixelKind, 1, 0, id, 2, std::nanf(""));
    std::vector<uint32_t> states;
    for (const std::vector<uint32_t>& call : recorded(D3D9Call::SetSamplerState)) {
        states.push_back(call[1]);
    }
    EXPECT_EQ(states, (std::vector<uint32_t>{D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_ADDRESSW,
                                             D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER,
                                             D3DSAMP_MAXANISOTROPY, D3DSAMP_SRGBTEXTURE}));
}

TEST_F(D3D9TextureTest, SixteenBitTexelsBecomeGreyFromTheirHighByteWithoutSixteenBitTextures) {
    getD3D9Caps().hasLuminance16Textures = 0;
    getD3D9Caps().hasLuminanceTextures = 0;
    const TextureId id = device->createTextureId();
    textures.push_back(id);
    const uint16_t texels[2] = {0x1234, 0xABCD};
    device->uploadTexture2D(id, 2, texels, sizeof(texels), 2, 1, kTextureFormatUnorm16, 1, 0, 0, 0, 0);
    auto* texture = static_cast<IDirect3DTexture9*>(device->getNativeTexture(id));
    ASSERT_NE(texture, nullptr);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t read[2] = {};
    std::memcpy(read, locked.pBits, sizeof(read));
    texture->UnlockRect(0);
    EXPECT_EQ(read[0], 0xFF121212u);
    EXPECT_EQ(read[1], 0xFFABABABu);
    // A volume of them is expanded the same way even where 16-bit textures exist.
    getD3D9Caps().hasLuminance16Textures = 1;
    const TextureId volume = device->createTextureId();
    textures.push_back(volume);
    device->uploadTexture3D(volume, texels, sizeof(texels), 2, 1, 1, kTextureFormatUnorm16, 1, 0);
    auto* volumeTexture = static_cast<IDirect3DVolumeTexture9*>(device->getNativeTexture(volume));
    ASSERT_NE(volumeTexture, nullptr);
    D3DLOCKED_BOX box{};
    ASSERT_EQ(volumeTexture->LockBox(0, &box, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::memcpy(read, box.pBits, sizeof(read));
    volumeTexture->UnlockBox(0);
    EXPECT_EQ(read[1], 0xFFABABABu);
}

TEST_F(D3D9TextureTest, CubeFacesAreStoredInTheirOrder) {
    const TextureId id = device->createTextureId();
    textures.push_back(id);
    // Six 2 x 2 RGBA faces, each one colour: face f has red 40f.
    std::vector<uint8_t> faces(6 * 16);
    for (uint32_t face = 0; face < 6; ++face) {
        for (uint32_t texel = 0; texel < 4; ++texel) {
            uint8_t* p = &faces[face * 16 + texel * 4];
            p[0] = static_cast<uint8_t>(40 * face);
            p[1] = 1;
            p[2] = 2;
            p[3] = 255;
        }
    }
    device->uploadTextureCube(id, faces.data(), static_cast<int32_t>(faces.size()), 16, 2,
                              kTextureFormatR8G8B8A8, 1, 0, 0);
    auto* cube = static_cast<IDirect3DCubeTexture9*>(device->getNativeTexture(id));
    ASSERT_NE(cube, nullptr);
    for (uint32_t face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(cube->LockRect(face, 0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // A8R8G8B8 in memory: blue, green, red, alpha.
        EXPECT_EQ(static_cast<const uint8_t*>(locked.pBits)[2], 40 * face) << "face " << face;
        cube->UnlockRect(face, 0);
    }
}

// ---- uploads again under the same id ----

// One cube or volume upload: the edge (width, height and depth alike for a volume), the levels and the
// format.
struct ReuploadShape {
    int32_t edge;
    int32_t levels;
    TextureFormat format;
};

struct ReuploadCase {
    const char* name;
    bool volume;
    ReuploadShape first;
    ReuploadShape second;
};

// The byte of texel i of image `image` (a face's or a volume's level) in an upload numbered `upload`.
uint8_t reuploadValue(uint32_t upload, uint32_t image, uint32_t level, uint32_t texel) {
    return static_cast<uint8_t>(17 + 101 * upload + 53 * image + 29 * level + 7 * texel);
}

uint32_t reuploadTexelBytes(TextureFormat format) {
    return format == kTextureFormatA8 ? 1 : 4;
}

// The source bytes of texel i: alpha only, or red, green, blue and alpha.
void reuploadSourceTexel(TextureFormat format, uint8_t value, uint8_t* out) {
    if (format == kTextureFormatA8) {
        out[0] = value;
        return;
    }
    out[0] = value;
    out[1] = static_cast<uint8_t>(value + 1);
    out[2] = static_cast<uint8_t>(value + 2);
    out[3] = static_cast<uint8_t>(value ^ 0x80);
}

// The bytes the device keeps for the texel: A8, or A8R8G8B8 (blue, green, red, alpha in memory).
std::vector<uint8_t> reuploadStoredTexel(TextureFormat format, uint8_t value) {
    uint8_t source[4] = {};
    reuploadSourceTexel(format, value, source);
    if (format == kTextureFormatA8) {
        return {source[0]};
    }
    return {source[2], source[1], source[0], source[3]};
}

D3DFORMAT reuploadDeviceFormat(TextureFormat format) {
    return format == kTextureFormatA8 ? D3DFMT_A8 : D3DFMT_A8R8G8B8;
}

// Texels of a level: edge^2 per face, edge^3 per volume, the edge halving to 1.
uint32_t reuploadLevelTexels(bool volume, int32_t edge, uint32_t level) {
    const uint32_t e = std::max(1u, static_cast<uint32_t>(edge) >> level);
    return volume ? e * e * e : e * e;
}

// The source of an upload: six faces one after another, each its chain of levels, or one volume's chain.
std::vector<uint8_t> reuploadSource(bool volume, const ReuploadShape& shape, uint32_t upload,
                                    int32_t* faceStride) {
    const uint32_t texelBytes = reuploadTexelBytes(shape.format);
    uint32_t chainTexels = 0;
    for (uint32_t level = 0; level < static_cast<uint32_t>(shape.levels); ++level) {
        chainTexels += reuploadLevelTexels(volume, shape.edge, level);
    }
    const uint32_t images = volume ? 1 : 6;
    *faceStride = static_cast<int32_t>(chainTexels * texelBytes);
    std::vector<uint8_t> bytes(static_cast<size_t>(images) * chainTexels * texelBytes);
    uint8_t* out = bytes.data();
    for (uint32_t image = 0; image < images; ++image) {
        for (uint32_t level = 0; level < static_cast<uint32_t>(shape.levels); ++level) {
            for (uint32_t texel = 0; texel < reuploadLevelTexels(volume, shape.edge, level); ++texel) {
                reuploadSourceTexel(shape.format, reuploadValue(upload, image, level, texel), out);
                out += texelBytes;
            }
        }
    }
    return bytes;
}

class D3D9TextureReuploadTest : public D3D9TextureTest, public ::testing::WithParamInterface<ReuploadCase> {
protected:
    void upload(TextureId id, const ReuploadShape& shape, uint32_t number) {
        int32_t faceStride = 0;
        const std::vector<uint8_t> source = reuploadSource(GetParam().volume, shape, number, &faceStride);
        const int32_t size = static_cast<int32_t>(source.size());
        if (GetParam().volume) {
            device->uploadTexture3D(id, source.data(), size, shape.edge, shape.edge, shape.edge, shape.format,
                                    shape.levels, 0);
        } else {
            device->uploadTextureCube(id, source.data(), size, faceStride, shape.edge, shape.format,
                                      shape.levels, 0, 0);
        }
    }

    // Every texel of every level (of every face) as stored, against the upload numbered `number`.
    void expectHolds(TextureId id, const ReuploadShape& shape, uint32_t number) {
        const bool volume = GetParam().volume;
        IDirect3DBaseTexture9* texture = findD3D9NativeTexture(id);
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(texture->GetType(), volume ? D3DRTYPE_VOLUMETEXTURE : D3DRTYPE_CUBETEXTURE);
        ASSERT_EQ(texture->GetLevelCount(), static_cast<uint32_t>(shape.levels));
        ASSERT_EQ(texture->levelWidth(0), static_cast<uint32_t>(shape.edge));
        ASSERT_EQ(texture->levelDepth(0), volume ? static_cast<uint32_t>(shape.edge) : 1u);
        ASSERT_EQ(texture->format(), reuploadDeviceFormat(shape.format));
        const uint32_t texelBytes = reuploadTexelBytes(shape.format);
        for (uint32_t image = 0; image < (volume ? 1u : 6u); ++image) {
            for (uint32_t level = 0; level < static_cast<uint32_t>(shape.levels); ++level) {
                const uint32_t e = std::max(1u, static_cast<uint32_t>(shape.edge) >> level);
                const uint8_t* bits = nullptr;
                int32_t rowPitch = 0;
                int32_t slicePitch = 0;
                D3DLOCKED_RECT rect{};
                D3DLOCKED_BOX box{};
                if (volume) {
                    auto* v = static_cast<IDirect3DVolumeTexture9*>(texture);
                    ASSERT_EQ(v->LockBox(level, &box, nullptr, D3DLOCK_READONLY), D3D_OK);
                    bits = static_cast<const uint8_t*>(box.pBits);
                    rowPitch = box.RowPitch;
                    slicePitch = box.SlicePitch;
                } else {
                    auto* c = static_cast<IDirect3DCubeTexture9*>(texture);
                    ASSERT_EQ(c->LockRect(static_cast<D3DCUBEMAP_FACES>(image), level, &rect, nullptr,
                                          D3DLOCK_READONLY),
                              D3D_OK);
                    bits = static_cast<const uint8_t*>(rect.pBits);
                    rowPitch = rect.Pitch;
                }
                uint32_t mismatches = 0;
                for (uint32_t texel = 0; texel < reuploadLevelTexels(volume, shape.edge, level); ++texel) {
                    const uint32_t x = texel % e;
                    const uint32_t y = texel / e % e;
                    const uint32_t z = texel / (e * e);
                    const uint8_t* got = bits + static_cast<size_t>(z) * slicePitch +
                                         static_cast<size_t>(y) * rowPitch + x * texelBytes;
                    const std::vector<uint8_t> want =
                        reuploadStoredTexel(shape.format, reuploadValue(number, image, level, texel));
                    mismatches += std::vector<uint8_t>(got, got + texelBytes) != want ? 1 : 0;
                }
                EXPECT_EQ(mismatches, 0u) << "image " << image << " level " << level;
                if (volume) {
                    static_cast<IDirect3DVolumeTexture9*>(texture)->UnlockBox(level);
                } else {
                    static_cast<IDirect3DCubeTexture9*>(texture)->UnlockRect(
                        static_cast<D3DCUBEMAP_FACES>(image), level);
                }
            }
        }
    }
};

constexpr ReuploadCase kReuploadCases[] = {
    {"CubeLarger", false, {2, 1, kTextureFormatR8G8B8A8}, {8, 1, kTextureFormatR8G8B8A8}},
    {"CubeMoreLevels", false, {4, 1, kTextureFormatR8G8B8A8}, {4, 3, kTextureFormatR8G8B8A8}},
    {"CubeWiderTexels", false, {4, 1, kTextureFormatA8}, {4, 1, kTextureFormatR8G8B8A8}},
    {"CubeSameShape", false, {4, 2, kTextureFormatR8G8B8A8}, {4, 2, kTextureFormatR8G8B8A8}},
    {"VolumeLarger", true, {2, 1, kTextureFormatR8G8B8A8}, {4, 1, kTextureFormatR8G8B8A8}},
    {"VolumeMoreLevels", true, {4, 1, kTextureFormatR8G8B8A8}, {4, 3, kTextureFormatR8G8B8A8}},
    {"VolumeWiderTexels", true, {4, 1, kTextureFormatA8}, {4, 1, kTextureFormatR8G8B8A8}},
    {"VolumeSameShape", true, {4, 2, kTextureFormatR8G8B8A8}, {4, 2, kTextureFormatR8G8B8A8}},
};

bool reuploadSameShape(const ReuploadShape& a, const ReuploadShape& b) {
    return a.edge == b.edge && a.levels == b.levels && a.format == b.format;
}

TEST_P(D3D9TextureReuploadTest, AnUploadAgainUnderTheSameIdHoldsEveryTexelOfTheNewShape) {
    const ReuploadCase& c = GetParam();
    const TextureId id = device->createTextureId();
    textures.push_back(id);
    upload(id, c.first, 0);
    expectHolds(id, c.first, 0);
    device->setTextureParams(id, c.volume ? 3 : 4, kFilterPoint, 0, 1, false, 0);
    const void* before = device->getNativeTexture(id);
    record();
    upload(id, c.second, 1);
    const D3D9Call create = c.volume ? D3D9Call::CreateVolumeTexture : D3D9Call::CreateCubeTexture;
    if (reuploadSameShape(c.first, c.second)) {
        EXPECT_EQ(device->getNativeTexture(id), before);
        EXPECT_EQ(count(create), 0u);
    } else {
        EXPECT_EQ(count(create), 1u);
    }
    expectHolds(id, c.second, 1);
    // The record keeps its sampler state (repeat) across the new texture.
    const D3D9TextureRecord* stored = findNativeTextureRecord(id);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->addressMode, D3DTADDRESS_WRAP);
}

INSTANTIATE_TEST_SUITE_P(Shapes, D3D9TextureReuploadTest, ::testing::ValuesIn(kReuploadCases),
                         [](const ::testing::TestParamInfo<ReuploadCase>& info) { return info.param.name; });

TEST_F(D3D9TextureTest, AReadBackRectangleOutsideTheTargetIsReported) {
    HostTestCapture capture;
    uint8_t pixels[16] = {};
    EXPECT_FALSE(device->readPixels(kWindowWidth - 1, 0, 2, 2, pixels));
    EXPECT_FALSE(device->readPixels(0, -1, 2, 2, pixels));
    EXPECT_EQ(capture.errors("outside the render target"), 2);
}

TEST_F(D3D9TextureTest, ATwoByTwoReadBackAtTheOriginGivesTheBottomTwoRowsBottomRowFirst) {
    // Four pixels cleared apart through the native device, whose rectangles count rows from the top.
    const uint32_t height = kWindowHeight;
    struct Pixel {
        uint32_t x, yFromTop;
        uint8_t rgba[4];
    };
    const Pixel pixels[4] = {{0, height - 1, {200, 10, 20, 255}},
                             {1, height - 1, {30, 210, 40, 255}},
                             {0, height - 2, {50, 60, 220, 255}},
                             {1, height - 2, {240, 230, 70, 255}}};
    device->beginFrame();
    device->clear(1 | 2, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    for (const Pixel& p : pixels) {
        const D3DRECT rect{static_cast<int32_t>(p.x), static_cast<int32_t>(p.yFromTop),
                           static_cast<int32_t>(p.x + 1), static_cast<int32_t>(p.yFromTop + 1)};
        const D3DCOLOR argb = 0xFF000000u | static_cast<uint32_t>(p.rgba[0]) << 16 |
                              static_cast<uint32_t>(p.rgba[1]) << 8 | p.rgba[2];
        ASSERT_EQ(native->Clear(1, &rect, D3DCLEAR_TARGET, argb, 1.0f, 0), D3D_OK);
    }
    device->endFrame();
    // Expected: the row at the bottom (the last from the top) first, each row left to right.
    std::vector<uint8_t> expected;
    for (uint32_t row = 0; row < 2; ++row) {
        for (uint32_t x = 0; x < 2; ++x) {
            for (const Pixel& p : pixels) {
                if (p.x == x && p.yFromTop == height - 1 - row) {
                    expected.insert(expected.end(), p.rgba, p.rgba + 4);
                }
            }
        }
    }
    std::vector<uint8_t> got(16, 0x5A);
    ASSERT_TRUE(device->readPixels(0, 0, 2, 2, got.data()));
    EXPECT_EQ(got, expected);
}

std::vector<int32_t> g_lossEvents;

int32_t recordLossEvent(void*, int32_t, int32_t event) {
    g_lossEvents.push_back(event);
    return 0;
}

TEST_F(D3D9TextureTest, AfterALossTheFrameIsDrawnAsBeforeWithoutUploadingTheManagedTextureAgain) {
    GraphicsDevicePlatformServices platform;
    platform.notifyRenderPluginsOfDeviceEvent = recordLossEvent;
    setGraphicsDevicePlatformServices(&platform);
    g_lossEvents.clear();
    const TextureId id = uploadChecker();
    device->setTextureParams(id, 2, kFilterPoint, kWrapClamp, 1, false, 0);
    const auto drawFrame = [&]() {
        device->beginFrame();
        device->clear(1 | 2, ColorRGBA{0.1f, 0.2f, 0.3f, 1.0f}, 1.0f, 0);
        native->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->setTexture(kPixelKind, 0, 0, id, 2, 0.0f);
        device->immediateColor(1.0f, 1.0f, 1.0f, 1.0f);
        device->immediateBegin(kD3D9ImmediateQuadKind);
        // A quad over the middle of the screen, so the cleared colour shows round it.
        const float corners[4][4] = {
            {-0.5f, 0.5f, 0, 0}, {0.5f, 0.5f, 1, 0}, {0.5f, -0.5f, 1, 1}, {-0.5f, -0.5f, 0, 1}};
        for (const auto& corner : corners) {
            device->immediateTexCoordAll(corner[2], corner[3], 0.0f);
            device->immediateVertex(corner[0], corner[1], 0.5f);
        }
        device->immediateEnd();
        device->endFrame();
        std::vector<uint8_t> frame(static_cast<size_t>(kWindowWidth) * kWindowHeight * 4);
        EXPECT_TRUE(device->readPixels(0, 0, kWindowWidth, kWindowHeight, frame.data()));
        return frame;
    };
    const std::vector<uint8_t> before = drawFrame();
    // The frame shows the texture and the cleared colour.
    uint8_t corner[4];
    texelRgba(0, 3, corner);
    const size_t quadCorner =
        (static_cast<size_t>(kWindowHeight / 4 + 2) * kWindowWidth + kWindowWidth / 4 + 2) * 4;
    EXPECT_EQ(std::vector<uint8_t>(before.begin() + quadCorner, before.begin() + quadCorner + 3),
              std::vector<uint8_t>(corner, corner + 3));
    EXPECT_EQ(before[0], 26);

    device->present();
    record();
    loseD3D9DeviceAtPresent(1);
    device->present();
    EXPECT_FALSE(device->isValidState());
    EXPECT_FALSE(device->handleInvalidState()) << "still lost at the first poll";
    EXPECT_TRUE(g_lossEvents.empty());
    EXPECT_TRUE(device->handleInvalidState());
    ASSERT_TRUE(device->isValidState());
    EXPECT_EQ(g_lossEvents, (std::vector<int32_t>{kD3D9DeviceEventBeforeReset, kD3D9DeviceEventAfterReset}));
    EXPECT_EQ(count(D3D9Call::Reset), 1u);
    // The default-pool depth surface is made again; the managed texture kept its contents through the
    // reset.
    EXPECT_EQ(count(D3D9Call::CreateDepthStencilSurface), 1u);
    const std::vector<uint8_t> after = drawFrame();
    EXPECT_EQ(count(D3D9Call::CreateTexture), 0u);
    EXPECT_EQ(count(D3D9Call::TextureLockRect), 0u);
    EXPECT_EQ(after, before);
    EXPECT_EQ(d3d9RefusedCallTotal(), 0u);
}

} // namespace

} // namespace vireo
