// Direct3D 11 2D texture uploads: the bytes land in the texture as given (RGBA) or converted (ARGB to
// RGBA), data shorter than the mip chain is refused with a report before anything is made, a texture wider
// than the device's maximum drops its first level when it has more (else it is halved), and a second upload
// of an id writes into the texture it has; a texture of any kind that the layer refuses to make is the
// device's failure, noted naming it (what ends a batch run).
#include "gfx/direct3d/d3d11/D3D11TextureStore.h"
#include "gfx/images/TextureFormat.h"
#include "host/HostTestSupport.h"
#include "support/D3D11DeviceFixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vireo {

namespace {

using namespace host;

// Uploads small textures through the device and checks what arrives, by reading a pixel back
// through a staging copy or by looking at the texture's description. Refused uploads are
// recognised by a missing native texture and by the number of reports captured. The parameterised
// tests at the end make the layer itself refuse a creation call and examine the failure that the
// device notes. The expected report counts are totals for a whole test, so an added upload that
// reports something shifts the later ones.
class D3D11TextureUploadTest : public D3D11DeviceFixture {
protected:
    // Right for 2D and cube textures, since Direct3D 11 holds a cube as a 2D texture array. A
    // volume is another interface and needs its own cast. Null comes back for an id without a
    // texture.
    ID3D11Texture2D* texture(TextureId id) const {
        return static_cast<ID3D11Texture2D*>(device->getNativeTexture(id));
    }
    // Level 0's first pixel's four bytes, through a staging copy.
    std::vector<uint8_t> firstPixel(TextureId id) {
        // The texture is dereferenced at once, so the id must already have one.
        D3D11_TEXTURE2D_DESC desc{};
        texture(id)->GetDesc(&desc);
        // The staging copy keeps the source's size and format but has a single level, as only
        // level 0 is read. Direct3D 11 lets the CPU read a staging texture and allows such a
        // texture no bind flags.
        desc.MipLevels = 1;
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        ID3D11Texture2D* staging = nullptr;
        EXPECT_EQ(getD3D11Device()->CreateTexture2D(&desc, nullptr, &staging), S_OK);
        // If mapping fails, these four zeros are returned, so a test has to expect a pixel other
        // than zero to notice it.
        std::vector<uint8_t> pixel(4, 0);
        // Subresource 0 is the first level, and a null box copies the whole of it.
        context->CopySubresourceRegion(staging, 0, 0, 0, 0, texture(id), 0, nullptr);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        if (context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped) == S_OK) {
            const auto* bytes = static_cast<const uint8_t*>(mapped.pData);
            pixel.assign(bytes, bytes + 4);
            context->Unmap(staging, 0);
        }
        staging->Release();
        return pixel;
    }

    // gtest builds a new fixture object for each test, so every test has its own capture.
    HostTestCapture capture;
};

TEST_F(D3D11TextureUploadTest, RgbaBytesLandAsGivenAndArgbOnesAreConverted) {
    const TextureId rgba = device->createTextureId();
    // A full chain for 4x4 at four bytes a pixel: 64 + 16 + 4 = 84 bytes for levels of 4x4, 2x2
    // and 1x1.
    const std::vector<uint8_t> pixels(4 * 4 * 4 + 2 * 2 * 4 + 4, 0);
    std::vector<uint8_t> data = pixels;
    data[0] = 10;
    data[1] = 20;
    data[2] = 30;
    data[3] = 40;
    device->uploadTexture2D(rgba, 2, data.data(), static_cast<int32_t>(data.size()), 4, 4,
                            kTextureFormatR8G8B8A8, 3, 0, 0, 0, 0);
    ASSERT_NE(texture(rgba), nullptr);
    EXPECT_EQ(firstPixel(rgba), (std::vector<uint8_t>{10, 20, 30, 40}));
    const TextureId argb = device->createTextureId();
    // The same buffer is used again, but only the 64 bytes of its first level are declared, to
    // match the single level asked for.
    device->uploadTexture2D(argb, 2, data.data(), 4 * 4 * 4, 4, 4, kTextureFormatA8R8G8B8, 1, 0, 0, 0, 0);
    ASSERT_NE(texture(argb), nullptr);
    // A, R, G, B bytes in memory become R, G, B, A.
    EXPECT_EQ(firstPixel(argb), (std::vector<uint8_t>{20, 30, 40, 10}));
    device->deleteTexture(rgba);
    device->deleteTexture(argb);
    EXPECT_EQ(texture(rgba), nullptr);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

TEST_F(D3D11TextureUploadTest, DataShorterThanTheChainIsRefusedBeforeAnythingIsMade) {
    const TextureId id = device->createTextureId();
    const std::vector<uint8_t> data(4 * 4 * 4, 0);
    const uint64_t made = d3d11CallCount(D3D11Call::CreateTexture2D);
    // The 64 bytes cover level 0 only, while three levels need 84, so the upload is refused even
    // though part of it could have been filled.
    device->uploadTexture2D(id, 2, data.data(), static_cast<int32_t>(data.size()), 4, 4,
                            kTextureFormatR8G8B8A8, 3, 0, 0, 0, 0);
    // A negative size must be refused as well, and not pass as a huge unsigned one.
    device->uploadTexture2D(id, 2, data.data(), -1, 4, 4, kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);
    EXPECT_EQ(texture(id), nullptr);
    // An unchanged creation count shows that nothing was made and then thrown away.
    EXPECT_EQ(d3d11CallCount(D3D11Call::CreateTexture2D), made);
    EXPECT_EQ(capture.reports(), 2);
}

TEST_F(D3D11TextureUploadTest, AnOversizedTextureDropsItsFirstLevelOrIsHalved) {
    // Lowering the limit lets a texture only 2048 wide count as oversized, which keeps the data
    // small.
    getGraphicsCaps().maxTextureSize = 1024;
    const TextureId withMips = device->createTextureId();
    // The offset of level 2 is also the size of the two levels before it: 2048x8 takes 65536 bytes
    // and 1024x4 takes 16384, 81920 in all.
    const uint64_t bytes = computeMipChainOffset(2048, 8, kTextureFormatR8G8B8A8, 2);
    std::vector<uint8_t> data(static_cast<size_t>(bytes), 0);
    device->uploadTexture2D(withMips, 2, data.data(), static_cast<int32_t>(data.size()), 2048, 8,
                            kTextureFormatR8G8B8A8, 2, 0, 0, 0, 0);
    ASSERT_NE(texture(withMips), nullptr);
    D3D11_TEXTURE2D_DESC desc{};
    texture(withMips)->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 1024u);
    // Level 1 has become the new first level, so the height went from 8 to 4 along with the width,
    // and one level of the two is left.
    EXPECT_EQ(desc.Height, 4u);
    EXPECT_EQ(desc.MipLevels, 1u);
    const TextureId single = device->createTextureId();
    // With a single level there is nothing to fall back on, so the image itself is halved to a
    // width of 1024. The buffer is longer than this level needs, which is accepted.
    device->uploadTexture2D(single, 2, data.data(), static_cast<int32_t>(data.size()), 2048, 8,
                            kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);
    ASSERT_NE(texture(single), nullptr);
    texture(single)->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 1024u);
    EXPECT_EQ(desc.MipLevels, 1u);
    const uint64_t made = d3d11CallCount(D3D11Call::CreateTexture2D);
    // The data is still 2048 wide while the texture is 1024 wide. The upload has to be reduced
    // again and matched with the existing texture, not seen as a change of size.
    device->uploadTexture2D(single, 2, data.data(), static_cast<int32_t>(data.size()), 2048, 8,
                            kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);
    EXPECT_EQ(d3d11CallCount(D3D11Call::CreateTexture2D), made) << "a second upload only writes";
    device->deleteTexture(withMips);
    device->deleteTexture(single);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

TEST_F(D3D11TextureUploadTest, ARectangleIsWrittenIntoItsLevelAndOneOutsideIsRefused) {
    const TextureId id = device->createTextureId();
    const std::vector<uint8_t> zeros(8 * 8 * 4, 0);
    device->uploadTexture2D(id, 2, zeros.data(), static_cast<int32_t>(zeros.size()), 8, 8,
                            kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);
    const uint8_t red[4] = {255, 0, 0, 255};
    device->uploadTextureSubRect(id, red, 4, 0, 0, 0, 1, 1, kTextureFormatR8G8B8A8, 0);
    EXPECT_EQ(firstPixel(id), (std::vector<uint8_t>{255, 0, 0, 255}));
    // Each row is level, x, y, width, height against an 8x8 texture with one level. Valid
    // positions end at 7, so x = 8 already lies outside, and x = 7 with width 2 would reach column
    // 8. Level 1, level -1 and a width of 0 are refused too.
    const int32_t outside[][5] = {{0, 8, 0, 1, 1}, {0, 0, 8, 1, 1},  {0, -1, 0, 1, 1}, {0, 7, 7, 2, 1},
                                  {1, 0, 0, 1, 1}, {-1, 0, 0, 1, 1}, {0, 0, 0, 0, 1}};
    for (const auto& c : outside) {
        device->uploadTextureSubRect(id, red, 4, c[0], c[1], c[2], c[3], c[4], kTextureFormatR8G8B8A8, 0);
    }
    // Seven rows, seven errors: each rectangle is refused with its own report.
    EXPECT_EQ(capture.errors("a texture rectangle lies outside its level"), 7);
    device->uploadTextureSubRect(id, red, 3, 0, 0, 0, 1, 1, kTextureFormatR8G8B8A8, 0);
    // The total now includes the seven reports from the loop, plus one for the short data.
    EXPECT_EQ(capture.reports(), 8) << "three bytes do not hold one pixel";
    device->deleteTexture(id);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

TEST_F(D3D11TextureUploadTest, CubeAndVolumeTexturesAreMadeWithEveryFaceAndSliceAndShortDataIsRefused) {
    const TextureId cube = device->createTextureId();
    constexpr int32_t kFaceBytes = 4 * 4 * 4;
    // Six faces of 64 bytes each make 384 bytes; the short cube below offers 383 and is refused
    // for that single missing byte.
    const std::vector<uint8_t> faces(6 * kFaceBytes, 0x40);
    device->uploadTextureCube(cube, faces.data(), static_cast<int32_t>(faces.size()), kFaceBytes, 4,
                              kTextureFormatR8G8B8A8, 1, 0, 0);
    ASSERT_NE(texture(cube), nullptr);
    D3D11_TEXTURE2D_DESC desc{};
    texture(cube)->GetDesc(&desc);
    EXPECT_EQ(desc.ArraySize, 6u);
    EXPECT_NE(desc.MiscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE, 0u);
    const TextureId shortCube = device->createTextureId();
    device->uploadTextureCube(shortCube, faces.data(), static_cast<int32_t>(faces.size()) - 1, kFaceBytes, 4,
                              kTextureFormatR8G8B8A8, 1, 0, 0);
    EXPECT_EQ(device->getNativeTexture(shortCube), nullptr);
    const TextureId volume = device->createTextureId();
    // 64 texels at three bytes each make 192 bytes. The device's texture takes four bytes per
    // texel, so the length is checked against the source format.
    const std::vector<uint8_t> slices(4 * 4 * 4 * 3, 0x20);
    device->uploadTexture3D(volume, slices.data(), static_cast<int32_t>(slices.size()), 4, 4, 4,
                            kTextureFormatR8G8B8, 1, 0);
    auto* volumeTexture = static_cast<ID3D11Texture3D*>(device->getNativeTexture(volume));
    ASSERT_NE(volumeTexture, nullptr) << "RGB volumes are converted to RGBA";
    D3D11_TEXTURE3D_DESC volumeDesc{};
    volumeTexture->GetDesc(&volumeDesc);
    EXPECT_EQ(volumeDesc.Depth, 4u);
    EXPECT_EQ(volumeDesc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    const TextureId shortVolume = device->createTextureId();
    device->uploadTexture3D(shortVolume, slices.data(), 10, 4, 4, 4, kTextureFormatR8G8B8, 1, 0);
    EXPECT_EQ(device->getNativeTexture(shortVolume), nullptr);
    // One report each for the short cube and the short volume; the two good uploads add none.
    EXPECT_EQ(capture.reports(), 2);
    device->deleteTexture(cube);
    device->deleteTexture(volume);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

// The layer refusing each kind of texture (a removed device's answer): the upload makes nothing and the
// device's failure is noted, naming the texture, its size and the layer's answer.
struct RefusedTextureCase {
    // Also used as the test's name suffix, where gtest accepts only letters, digits and
    // underscores.
    const char* name;
    D3D11Call call;
    // A plain function pointer, so the lambdas in the table cannot capture anything; the device
    // and the id come in as arguments.
    void (*upload)(GraphicsDevice& device, TextureId id);
    // Text that must appear somewhere in the noted failure; it need not be the whole message.
    const char* named;
};

// A case prints as its name (its bytes hold pointers).
void PrintTo(const RefusedTextureCase& c, std::ostream* out) {
    *out << c.name;
}

// Every row passes data of the full length, so the upload gets past the length check and the
// refusal comes from the creation call. The cube row fails CreateTexture2D like the flat one,
// because a cube is made as an array of six 2D slices.
const RefusedTextureCase kRefusedTextureCases[] = {
    {"Flat", D3D11Call::CreateTexture2D,
     [](GraphicsDevice& device, TextureId id) {
         const std::vector<uint8_t> texels(4 * 4 * 4, 0x30);
         device.uploadTexture2D(id, 2, texels.data(), static_cast<int32_t>(texels.size()), 4, 4,
                                kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);
     },
     "of 4x4, 1 levels, format 4 could not be made (DXGI_ERROR_DEVICE_REMOVED)"},
    {"Cube", D3D11Call::CreateTexture2D,
     [](GraphicsDevice& device, TextureId id) {
         const std::vector<uint8_t> faces(6 * 4 * 4 * 4, 0x30);
         device.uploadTextureCube(id, faces.data(), static_cast<int32_t>(faces.size()), 4 * 4 * 4, 4,
                                  kTextureFormatR8G8B8A8, 1, 0, 0);
     },
     "cube texture"},
    {"Volume", D3D11Call::CreateTexture3D,
     [](GraphicsDevice& device, TextureId id) {
         const std::vector<uint8_t> slices(4 * 4 * 4 * 4, 0x30);
         device.uploadTexture3D(id, slices.data(), static_cast<int32_t>(slices.size()), 4, 4, 4,
                                kTextureFormatR8G8B8A8, 1, 0);
     },
     "volume texture"},
};

class D3D11RefusedTextureTest : public D3D11TextureUploadTest,
                                public testing::WithParamInterface<RefusedTextureCase> {
protected:
    void TearDown() override {
        // The noted failure is not part of the fixture, so it is cleared here before it can reach
        // another test.
        clearGraphicsDeviceFailure();
        D3D11TextureUploadTest::TearDown();
    }
};

TEST_P(D3D11RefusedTextureTest, ATextureTheLayerRefusesIsNotedAsTheDevicesFailureNamingIt) {
    // Clearing first means that the failure found below can only come from this upload.
    clearGraphicsDeviceFailure();
    const TextureId id = device->createTextureId();
    // Injected after the id is created and just before the upload, so that the refused call is the
    // upload's own.
    injectD3D11Failure(GetParam().call, DXGI_ERROR_DEVICE_REMOVED);
    GetParam().upload(*device, id);
    EXPECT_EQ(device->getNativeTexture(id), nullptr);
    ASSERT_TRUE(hasGraphicsDeviceFailure());
    const std::string failure = getGraphicsDeviceFailure();
    EXPECT_NE(failure.find("Direct3D 11: "), std::string::npos) << failure;
    EXPECT_NE(failure.find(GetParam().named), std::string::npos) << failure;
    // The failure has to stay on one line.
    EXPECT_EQ(failure.find('\n'), std::string::npos) << failure;
    device->deleteTexture(id);
}

INSTANTIATE_TEST_SUITE_P(Kinds, D3D11RefusedTextureTest, testing::ValuesIn(kRefusedTextureCases),
                         [](const testing::TestParamInfo<RefusedTextureCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

} // namespace vireo
