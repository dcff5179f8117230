// Cube textures against the recording device: the face set-up's refusals (sides not square or not powers of
// two) and its six faces whatever count is asked, the one cube upload with clamp wrap, a cube whose CPU copy
// is dropped by apply, the stored form with its six source references (a stored block of other faces is
// refused whole), and the seam smoothing (a 1 x 1 cube
// becomes one colour, shared corners and edges agree, the band stays within half a face).
#include "gfx/textures/CubeTexture.h"

#include "TexturePackages.h"
#include "support/ReportCapture.h"
#include "support/TextureTestWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo {

namespace {

CubeTexture* makeCube() {
    auto* cube = VIREO_NEW(CubeTexture, kMemLabelTexture, kMemLabelTexture, kCreateRegistered);
    registerObjectInstance(cube);
    cube->reset();
    return cube;
}

float* cubeTestTexel(std::vector<float>& faces, int32_t n, int32_t f, int32_t x, int32_t y) {
    return faces.data() + ((static_cast<size_t>(f) * n + y) * n + x) * 4;
}

} // namespace

TEST_F(TextureTestWorld, ACubeRefusesFacesThatAreNotSquarePowersOfTwoAndAlwaysHasSix) {
    CubeTexture* cube = makeCube();
    ReportCapture reports;
    EXPECT_FALSE(cube->initTexture(64, 32, kTextureFormatR8G8B8A8, 0, 6, nullptr));
    ASSERT_EQ(reports.count(), 1u);
    EXPECT_NE(reports.messages[0].find("square"), std::string::npos);
    EXPECT_FALSE(cube->initTexture(48, 48, kTextureFormatR8G8B8A8, 0, 6, nullptr));
    ASSERT_EQ(reports.count(), 2u);
    EXPECT_NE(reports.messages[1].find("powers of two"), std::string::npos);
    ASSERT_TRUE(cube->initTexture(8, 8, kTextureFormatR8G8B8A8, kTextureInitMipMaps, 1, nullptr));
    EXPECT_EQ(cube->imageCount, 6);
    EXPECT_EQ(cube->getDimension(), kTextureDimensionCube);
    EXPECT_EQ(cube->sourceTextures.size(), 6u);
}

TEST_F(TextureTestWorld, ACubeUploadsItsSixFacesInOneCallClampedAndDropsThemWhenNoLongerReadable) {
    CubeTexture* cube = makeCube();
    ASSERT_TRUE(cube->initTexture(4, 4, kTextureFormatR8G8B8A8, kTextureInitMipMaps, 6, nullptr));
    cube->apply(true, true);
    ASSERT_EQ(device->uploads.size(), 1u);
    const RecordedTextureUpload& upload = device->uploads[0];
    EXPECT_EQ(upload.kind, 4);
    EXPECT_EQ(upload.width, 4);
    EXPECT_EQ(upload.mipCount, 3);
    EXPECT_EQ(upload.dataSize, 6 * (16 + 4 + 1) * 4);
    EXPECT_EQ(upload.flags, kTextureUploadCreate);
    EXPECT_EQ(cube->settings.wrapMode, kTextureWrapClamp);
    EXPECT_EQ(cube->pixelData, nullptr);
    EXPECT_TRUE(cube->isUploadedToDevice());
}

TEST_F(TextureTestWorld, ACubeRoundTripsThroughAPackageWithItsSourceReferences) {
    CubeTexture* cube = makeCube();
    ASSERT_TRUE(cube->initTexture(2, 2, kTextureFormatA8R8G8B8, 0, 6, nullptr));
    for (int32_t i = 0; i < 6 * cube->bytesPerImage; ++i) {
        cube->pixelData[i] = static_cast<uint8_t>(i * 3);
    }
    for (int32_t face = 0; face < 6; ++face) {
        cube->sourceTextures[static_cast<size_t>(face)].instanceId = 2 * (face + 10);
    }
    const DynamicArray<uint8_t> bytes = writeTexturePackage(*cube);
    Object* object = readTexturePackageObject(bytes, 1, 41);
    ASSERT_NE(object, nullptr);
    auto* read = static_cast<CubeTexture*>(object);
    EXPECT_EQ(read->imageCount, 6);
    EXPECT_EQ(read->getDimension(), kTextureDimensionCube);
    ASSERT_EQ(read->sourceTextures.size(), 6u);
    EXPECT_EQ(std::memcmp(read->pixelData, cube->pixelData, static_cast<size_t>(6 * cube->bytesPerImage)), 0);
    deleteObjectWithoutUnregister(object);
}

TEST_F(TextureTestWorld, AStoredBlockOfOtherThanSixSquareFacesIsRefusedWhole) {
    struct Case {
        const char* what;
        int32_t width, height, images;
    };
    // The smoothing and the capture read six faces of width x width texels.
    const Case cases[] = {
        {"faces wider than tall", 8, 4, 6}, {"two faces", 4, 4, 2}, {"sides not a power of two", 6, 6, 6}};
    for (const Case& c : cases) {
        CubeTexture* stored = makeCube();
        ASSERT_TRUE(stored->Texture2D::initTexture(c.width, c.height, kTextureFormatA8R8G8B8,
                                                   kTextureInitMipMaps, c.images, nullptr))
            << c.what;
        DynamicArray<uint8_t> stream = writeObjectStream(*stored, 0);
        CubeTexture* read = makeCube();
        ReportCapture reports;
        readObjectStream(*read, stream);
        EXPECT_EQ(reports.count(), 1u) << c.what;
        EXPECT_EQ(read->pixelData, nullptr) << c.what;
        EXPECT_EQ(read->imageCount, 0) << c.what;
        EXPECT_EQ(read->width, 0) << c.what;
        read->smoothEdges(2);
        read->uploadToDevice(true);
    }
    CubeTexture* stored = makeCube();
    ASSERT_TRUE(stored->initTexture(4, 4, kTextureFormatA8R8G8B8, kTextureInitMipMaps, 6, nullptr));
    CubeTexture* read = makeCube();
    DynamicArray<uint8_t> stream = writeObjectStream(*stored, 0);
    ReportCapture reports;
    readObjectStream(*read, stream);
    EXPECT_EQ(reports.count(), 0u);
    EXPECT_NE(read->pixelData, nullptr);
    EXPECT_EQ(read->imageCount, 6);
}

TEST(CubeEdgeSmoothingTest, ASingleTexelCubeBecomesTheAverageOfItsFaces) {
    std::vector<float> faces(6 * 4);
    for (int32_t f = 0; f < 6; ++f) {
        for (int32_t c = 0; c < 4; ++c) {
            faces[static_cast<size_t>(f * 4 + c)] = static_cast<float>(f + c);
        }
    }
    smoothCubeEdges(faces.data(), 1, 4, 4);
    for (int32_t f = 0; f < 6; ++f) {
        EXPECT_FLOAT_EQ(faces[static_cast<size_t>(f * 4)], 2.5f);
    }
}

TEST(CubeEdgeSmoothingTest, SharedEdgeTexelsOfTwoFacesTakeTheirAverage) {
    // Faces of distinct flat colours: after smoothing, the texels that the cube's surface puts at the same
    // place agree, so no face keeps a hard edge; the centre of a face of 8 with a band of 2 stays.
    constexpr int32_t n = 8;
    std::vector<float> faces(6 * n * n * 4);
    for (int32_t f = 0; f < 6; ++f) {
        for (int32_t i = 0; i < n * n; ++i) {
            faces[static_cast<size_t>((f * n * n + i) * 4)] = static_cast<float>(f);
        }
    }
    smoothCubeEdges(faces.data(), n, 4, 2);
    // +X (0) at (s, t) is the point (1, -t, -s); +Y (2) at (s, t) is (s, 1, t). So +X's first row (t = -1)
    // meets +Y's last column, +X column i at +Y row n - 1 - i. Away from the corners' bands both hold the
    // average of the two faces.
    for (int32_t i = 2; i < n - 2; ++i) {
        EXPECT_FLOAT_EQ(cubeTestTexel(faces, n, 0, i, 0)[0], 1.0f) << i;
        EXPECT_FLOAT_EQ(cubeTestTexel(faces, n, 2, n - 1, n - 1 - i)[0], 1.0f) << i;
    }
    const float corner0 = cubeTestTexel(faces, n, 0, 0, 0)[0];
    EXPECT_GT(corner0, 0.0f);
    EXPECT_LT(corner0, 5.0f);
    EXPECT_FLOAT_EQ(cubeTestTexel(faces, n, 4, n / 2, n / 2)[0], 4.0f);
    EXPECT_FLOAT_EQ(cubeTestTexel(faces, n, 1, 3, 3)[0], 1.0f);
}

TEST_F(TextureTestWorld, SmoothingATwoTexelCubeAveragesItsCornersOnly) {
    CubeTexture* cube = makeCube();
    ASSERT_TRUE(cube->initTexture(2, 2, kTextureFormatR8G8B8A8, kTextureInitMipMaps, 6, nullptr));
    for (int32_t face = 0; face < 6; ++face) {
        for (int32_t i = 0; i < 4; ++i) {
            const uint8_t rgba[4] = {static_cast<uint8_t>(face * 40), 0, 0, 255};
            std::memcpy(cube->getImageData(face) + i * 4, rgba, 4);
        }
    }
    cube->smoothEdges(8);
    // Every texel of a 2 x 2 face is a cube corner shared by three faces; +X's corners meet faces 2-5.
    for (int32_t i = 0; i < 4; ++i) {
        const uint8_t red = cube->getImageData(0)[i * 4];
        EXPECT_GT(red, 0) << i;
        EXPECT_LT(red, 200) << i;
    }
}

} // namespace vireo
