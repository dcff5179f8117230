// Textures loaded from packages and drawn by the desktop OpenGL and OpenGL ES 2 devices on Mesa: a 2D
// texture read from a package uploads at its awake and a quad sampling it at points shows every texel over
// its part of the screen, a quad at the depth of a volume slice (desktop OpenGL) shows that slice, and
// directions through a cube face show that face's texels on both devices, and a texture made outside the
// engine and taken for a texture id draws for that id and survives the id's deletion on both devices; each
// expected pixel is computed here from the texels the test stored.
#include "gfx/textures/Texture2D.h"

#include "TexturePackages.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/opengl/OpenGLDeviceFixture.h"
#include "gfx/textures/CubeTexture.h"
#include "gfx/textures/TextureClasses.h"
#include "gfx/textures/VolumeTexture.h"
#include "support/EntityTestWorld.h"
#include "support/Gles2DeviceFixture.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo {

namespace {

// Every test texture and cube face is 4 x 4, and the expected-pixel formulas scale screen
// coordinates by this side.
constexpr int32_t kTexelSide = 4;

// Every texel different, alpha included.
Rgba texturePixelTexel(int32_t x, int32_t y) {
    // Red alone names the column and green the row, so a flipped, shifted or transposed image
    // cannot pass. With x and y from 0 to 3 no channel leaves a byte: texel (2, 1) is (140, 80,
    // 155, 215) and texel (3, 3) is (195, 200, 100, 145). No channel is 0, so a pixel left at the
    // clear colour fails too.
    return Rgba{static_cast<uint8_t>(30 + 55 * x), static_cast<uint8_t>(20 + 60 * y),
                static_cast<uint8_t>(220 - 25 * x - 15 * y), static_cast<uint8_t>(250 - 35 * y)};
}

// A texture written to a package and read back, then awoken as the loader does: it uploads.
Texture2D* loadTexturePixelTexture(TextureFormat format) {
    Texture2D* source = createRuntimeTexture2D(kMemLabelTexture);
    EXPECT_TRUE(source->initTexture(kTexelSide, kTexelSide, format, 0, 1, nullptr));
    // Point filtering makes each pixel take one exact texel, with no blend of neighbours. It is
    // set before the package is written, so the texture that draws gets it from the stored
    // settings.
    source->settings.filterMode = kTextureFilterPoint;
    source->settings.wrapMode = kTextureWrapClamp;
    const int32_t bpp = bytesPerPixel(format);
    for (int32_t y = 0; y < kTexelSide; ++y) {
        for (int32_t x = 0; x < kTexelSide; ++x) {
            const Rgba t = texturePixelTexel(x, y);
            uint8_t* p = source->pixelData + (y * kTexelSide + x) * bpp;
            // The byte order in memory follows the format: alpha comes first for A8R8G8B8, red
            // first for the other two. With R8G8B8 only three bytes are copied, which drops alpha.
            if (format == kTextureFormatA8R8G8B8) {
                const uint8_t argb[4] = {t.a, t.r, t.g, t.b};
                std::memcpy(p, argb, 4);
            } else {
                const uint8_t rgba[4] = {t.r, t.g, t.b, t.a};
                std::memcpy(p, rgba, static_cast<size_t>(bpp));
            }
        }
    }
    const DynamicArray<uint8_t> bytes = writeTexturePackage(*source);
    // The source goes before the package is read, so what is drawn later comes from the stored
    // bytes alone.
    destroyObject(source);
    Object* object = readTexturePackageObject(bytes, 1, 0);
    EXPECT_NE(object, nullptr);
    // ASSERT macros need a function that returns void, so the failure is recorded by EXPECT and
    // null is handed back; the caller's ASSERT_NE then ends the test.
    if (object == nullptr) {
        return nullptr;
    }
    // The object read back is not registered yet; this is done before its awake, which performs
    // the upload.
    registerObjectInstance(object);
    object->awake(kAwakeLoadedOnMainThread);
    return static_cast<Texture2D*>(object);
}

// A template because the two fixtures read back pixel types of their own. It expects the quad to
// fill the screen with texel row 0 at screen row 0. A mismatch ends this helper at the first wrong
// pixel but does not by itself end the calling test.
template <typename Pixel>
void expectTexturePixelScreen(const std::vector<Pixel>& screen, int32_t width, int32_t height,
                              TextureFormat format) {
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Integer division gives each texel a block of pixels: on a screen 8 wide, pixels 2
            // and 3 both give 2 * 4 / 8 = 3 * 4 / 8 = 1, so they show column 1.
            Rgba want = texturePixelTexel(x * kTexelSide / width, y * kTexelSide / height);
            // The format stores no alpha, and sampling such a texture yields full alpha.
            if (format == kTextureFormatR8G8B8) {
                want.a = 255;
            }
            const Pixel& got = screen[static_cast<size_t>(y * width + x)];
            ASSERT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b && got.a == want.a)
                << "format " << format << " pixel " << x << ", " << y << ": got " << int(got.r) << " "
                << int(got.g) << " " << int(got.b) << " " << int(got.a) << ", want " << int(want.r) << " "
                << int(want.g) << " " << int(want.b) << " " << int(want.a);
        }
    }
}

// The device becomes the current one before the world starts, so it is in place for whatever the
// textures do from then on.
void startTexturePixelWorld(GraphicsDevice* device) {
    setGraphicsDevice(device);
    startEntityTestWorld(registerTextureClasses, nullptr);
}

// The device stays current while the world stops and the texture state is reset; it is taken away
// last.
void stopTexturePixelWorld() {
    stopEntityTestWorld(nullptr);
    resetTextureProcessState();
    setGraphicsDevice(nullptr);
}

// A cube of 4 x 4 faces whose texels carry their face in blue, through a package and the loader's awake.
Rgba texturePixelCubeTexel(int32_t face, int32_t x, int32_t y) {
    Rgba t = texturePixelTexel(x, y);
    // Blue runs 5, 45, 85, 125, 165, 205 over the six faces, so a pixel sampled from a wrong face
    // differs by at least 40 in blue even where red and green agree.
    t.b = static_cast<uint8_t>(40 * face + 5);
    return t;
}

// Takes the same route as the 2D loader: fill, write, destroy, read, register, awake. It returns
// null after a recorded failure, so callers check the result first.
CubeTexture* loadTexturePixelCube() {
    auto* cube = VIREO_NEW(CubeTexture, kMemLabelTexture, kMemLabelTexture, kCreateRegistered);
    registerObjectInstance(cube);
    cube->reset();
    // The cube is stored as six images of one texture, one for each face; getImageData(face) below
    // gives the start of a face's texels.
    EXPECT_TRUE(cube->initTexture(kTexelSide, kTexelSide, kTextureFormatR8G8B8A8, 0, 6, nullptr));
    cube->settings.filterMode = kTextureFilterPoint;
    for (int32_t face = 0; face < kCubeTextureFaceCount; ++face) {
        for (int32_t y = 0; y < kTexelSide; ++y) {
            for (int32_t x = 0; x < kTexelSide; ++x) {
                const Rgba t = texturePixelCubeTexel(face, x, y);
                const uint8_t rgba[4] = {t.r, t.g, t.b, t.a};
                std::memcpy(cube->getImageData(face) + (y * kTexelSide + x) * 4, rgba, 4);
            }
        }
    }
    const DynamicArray<uint8_t> bytes = writeTexturePackage(*cube);
    destroyObject(cube);
    Object* object = readTexturePackageObject(bytes, 1, 0);
    EXPECT_NE(object, nullptr);
    if (object == nullptr) {
        return nullptr;
    }
    registerObjectInstance(object);
    object->awake(kAwakeLoadedOnMainThread);
    return static_cast<CubeTexture*>(object);
}

// Directions through the +X face: face coordinates (s, t) = the quad's clip (x, y) give (1, -t, -s).
void texturePixelCubeDirection(float x, float y, float out[3]) {
    // For this face OpenGL takes s from -z and t from -y, each divided by x. Clip corner (-1, -1)
    // gives (1, 1, 1), which is s = t = 0 and texel (0, 0); corner (1, 1) gives (1, -1, -1), which
    // is s = t = 1. As x is 1 at every corner, s and t run evenly over the quad and the cube tests
    // can use the same pixel-to-texel scaling as the 2D ones.
    out[0] = 1.0f;
    out[1] = -y;
    out[2] = -x;
}

// The test's texels as RGBA rows, for a texture made outside the engine.
std::vector<uint8_t> texturePixelOutsideTexels() {
    std::vector<uint8_t> texels;
    for (int32_t y = 0; y < kTexelSide; ++y) {
        for (int32_t x = 0; x < kTexelSide; ++x) {
            const Rgba t = texturePixelTexel(x, y);
            // Rows are packed with no padding, 16 bytes each, which suits OpenGL's default unpack
            // alignment of 4.
            texels.insert(texels.end(), {t.r, t.g, t.b, t.a});
        }
    }
    return texels;
}

// Desktop OpenGL and OpenGL ES 2 share these values, so one set serves the direct GL calls of both
// outside-texture tests.
constexpr uint32_t kTexturePixelGlTexture2D = 0x0DE1;
constexpr uint32_t kTexturePixelGlRgba = 0x1908;
constexpr uint32_t kTexturePixelGlUnsignedByte = 0x1401;
constexpr uint32_t kTexturePixelGlMinFilter = 0x2801;
constexpr uint32_t kTexturePixelGlMagFilter = 0x2800;
constexpr int32_t kTexturePixelGlNearest = 0x2600;
// A name that no texture of a fresh context has.
constexpr uintptr_t kTexturePixelUnusedName = 987654;

} // namespace

// Adds the entity world and the texture classes to the device fixture. Both hooks test for a null
// device, because TearDown runs even when SetUp ended without one.
class TexturesOnOpenGL : public OpenGLDeviceFixture {
protected:
    void SetUp() override {
        OpenGLDeviceFixture::SetUp();
        if (device != nullptr) {
            startTexturePixelWorld(device);
        }
    }
    void TearDown() override {
        if (device != nullptr) {
            // The world stops while the device still exists; the base class's TearDown follows.
            stopTexturePixelWorld();
        }
        OpenGLDeviceFixture::TearDown();
    }
};

// The format parameter sits in a derived class so that the plain fixture stays usable by the
// TEST_F cases below.
class TextureFormatsOnOpenGL : public TexturesOnOpenGL, public testing::WithParamInterface<TextureFormat> {};

TEST_P(TextureFormatsOnOpenGL, ALoadedTextureDrawsEachTexelOverItsPartOfTheScreen) {
    Texture2D* texture = loadTexturePixelTexture(GetParam());
    ASSERT_NE(texture, nullptr);
    // No upload is called for here, so this holds only if the awake in the loader did it.
    ASSERT_TRUE(texture->isUploadedToDevice());
    // The clear colour is zero in all channels, which matches no expected texel, so an undrawn
    // pixel is caught.
    device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
    drawPlainly(*device);
    device->setTexture(2, 0, 0, texture->textureId, 2, 0.0f);
    // The texture replaces the vertex colour.
    glDevice().applyTextureEnvironment(0, 0x01010000u, 0x01010000u);
    drawFullScreenQuad(ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f});
    expectTexturePixelScreen(readBack(), kWidth, kHeight, GetParam());
}

// The three formats cover alpha stored last, alpha stored first and no alpha at all.
INSTANTIATE_TEST_SUITE_P(Formats, TextureFormatsOnOpenGL,
                         testing::Values(kTextureFormatR8G8B8A8, kTextureFormatA8R8G8B8,
                                         kTextureFormatR8G8B8));

// The OpenGL ES 2 counterpart of TexturesOnOpenGL, with the same order of start and stop around
// its own device fixture.
class TexturesOnGles2 : public Gles2DeviceFixture {
protected:
    void SetUp() override {
        Gles2DeviceFixture::SetUp();
        if (device != nullptr) {
            startTexturePixelWorld(device);
        }
    }
    void TearDown() override {
        if (device != nullptr) {
            stopTexturePixelWorld();
        }
        Gles2DeviceFixture::TearDown();
    }
};

class TextureFormatsOnGles2 : public TexturesOnGles2, public testing::WithParamInterface<TextureFormat> {};

TEST_P(TextureFormatsOnGles2, ALoadedTextureDrawsEachTexelOverItsPartOfTheScreen) {
    Texture2D* texture = loadTexturePixelTexture(GetParam());
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->isUploadedToDevice());
    gles_cases::Scene scene{*device, texture->textureId};
    gles_cases::plainState(*device);
    device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
    // The combiner takes the texture as its source, so the expected pixels are the bare texels.
    const uint32_t replace = gles_cases::combiner(gles_cases::kSourceTexture, 0, 0);
    gles_cases::useTexture(scene, replace, replace);
    gles_cases::drawQuad(scene);
    // The frame is finished before its pixels are read back.
    device->finishRendering();
    expectTexturePixelScreen(readBack(), gles_cases::kWidth, gles_cases::kHeight, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Formats, TextureFormatsOnGles2,
                         testing::Values(kTextureFormatR8G8B8A8, kTextureFormatA8R8G8B8,
                                         kTextureFormatR8G8B8));

TEST_F(TexturesOnGles2, AnOutsideTextureIsDrawnForItsIdAndOutlivesTheIdsDeletion) {
    const std::vector<uint8_t> texels = texturePixelOutsideTexels();
    uint32_t outside = 0;
    gles().glGenTextures(1, &outside);
    gles().glBindTexture(kTexturePixelGlTexture2D, outside);
    gles().glTexImage2D(kTexturePixelGlTexture2D, 0, kTexturePixelGlRgba, kTexelSide, kTexelSide, 0,
                        kTexturePixelGlRgba, kTexturePixelGlUnsignedByte, texels.data());
    // The default minifying filter reads mip levels, and a texture with level 0 alone would then
    // be incomplete and not sample its texels. Nearest also keeps neighbours from blending.
    gles().glTexParameteri(kTexturePixelGlTexture2D, kTexturePixelGlMinFilter, kTexturePixelGlNearest);
    gles().glTexParameteri(kTexturePixelGlTexture2D, kTexturePixelGlMagFilter, kTexturePixelGlNearest);
    gles().glBindTexture(kTexturePixelGlTexture2D, 0);
    // The calls above changed GL bindings without the device knowing, so it must drop what it
    // remembers of the GL state before it draws.
    device->invalidateState();

    const TextureId id = device->createTextureId();
    // The pointer argument carries the GL name as its value; it is not the address of anything.
    device->updateExternalTexture(id, reinterpret_cast<void*>(static_cast<uintptr_t>(outside)));
    EXPECT_EQ(device->getNativeTextureId(id), static_cast<int32_t>(outside));
    gles_cases::Scene scene{*device, id};
    gles_cases::plainState(*device);
    device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
    const uint32_t replace = gles_cases::combiner(gles_cases::kSourceTexture, 0, 0);
    gles_cases::useTexture(scene, replace, replace);
    gles_cases::drawQuad(scene);
    device->finishRendering();
    expectTexturePixelScreen(readBack(), gles_cases::kWidth, gles_cases::kHeight, kTextureFormatR8G8B8A8);

    // The device forgets the id but leaves the outside texture alive; a name of no texture is refused.
    device->deleteTexture(id);
    EXPECT_EQ(findNativeTexture(id), nullptr);
    // The GL texture has to be alive still: the id's deletion must not reach a texture that the
    // device did not make.
    EXPECT_NE(gles().glIsTexture(outside), 0);
    const TextureId refused = device->createTextureId();
    // Capturing starts just before the refused call, so the report found below cannot stem from
    // the drawing above.
    ReportCapture reports;
    device->updateExternalTexture(refused, reinterpret_cast<void*>(kTexturePixelUnusedName));
    EXPECT_EQ(findNativeTexture(refused), nullptr);
    EXPECT_TRUE(reports.contains("outside texture"));
    // Its maker has to delete the outside texture, since the device leaves it alone.
    gles().glDeleteTextures(1, &outside);
}

TEST_F(TexturesOnGles2, DirectionsThroughACubeFaceShowThatFacesTexels) {
    CubeTexture* cube = loadTexturePixelCube();
    ASSERT_NE(cube, nullptr);
    ASSERT_TRUE(cube->isUploadedToDevice());
    gles_cases::Scene scene{*device, cube->textureId};
    // Set before the scene is handed to useTexture, so that the id is bound as a cube and not as a
    // 2D texture.
    scene.dimension = kTextureDimensionCube;
    gles_cases::plainState(*device);
    device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
    const uint32_t replace = gles_cases::combiner(gles_cases::kSourceTexture, 0, 0);
    gles_cases::useTexture(scene, replace, replace);
    // The quad is drawn by hand because each corner needs a direction of three components in place
    // of a 2D coordinate.
    device->immediateBegin(kTopologyQuads);
    device->immediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    for (int i = 0; i < 4; ++i) {
        float direction[3];
        texturePixelCubeDirection(gles_cases::kCornerX[i], gles_cases::kCornerY[i], direction);
        device->immediateTexCoordAll(direction[0], direction[1], direction[2]);
        device->immediateVertex(gles_cases::kCornerX[i], gles_cases::kCornerY[i], -0.5f);
    }
    device->immediateEnd();
    device->finishRendering();
    const std::vector<gles_cases::Rgba> screen = readBack();
    for (int32_t y = 0; y < gles_cases::kHeight; ++y) {
        for (int32_t x = 0; x < gles_cases::kWidth; ++x) {
            // Face 0 is +X, the face the directions pass through, so blue is 5 in every expected
            // pixel.
            const Rgba want = texturePixelCubeTexel(0, x * kTexelSide / gles_cases::kWidth,
                                                    y * kTexelSide / gles_cases::kHeight);
            const gles_cases::Rgba& got = screen[static_cast<size_t>(y * gles_cases::kWidth + x)];
            ASSERT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b && got.a == want.a)
                << "pixel " << x << ", " << y << ": got " << int(got.r) << " " << int(got.g) << " "
                << int(got.b) << " " << int(got.a) << ", want " << int(want.r) << " " << int(want.g) << " "
                << int(want.b) << " " << int(want.a);
        }
    }
}

TEST_F(TexturesOnOpenGL, DirectionsThroughACubeFaceShowThatFacesTexels) {
    CubeTexture* cube = loadTexturePixelCube();
    ASSERT_NE(cube, nullptr);
    ASSERT_TRUE(cube->isUploadedToDevice());
    device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
    drawPlainly(*device);
    device->setTexture(2, 0, 0, cube->textureId, kTextureDimensionCube, 0.0f);
    glDevice().applyTextureEnvironment(0, 0x01010000u, 0x01010000u);
    device->immediateBegin(2);
    device->immediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The corners go round the edge of the quad; any other order would make its sides cross and
    // leave part of the screen undrawn.
    const float corners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    for (const auto& corner : corners) {
        float direction[3];
        texturePixelCubeDirection(corner[0], corner[1], direction);
        device->immediateTexCoordAll(direction[0], direction[1], direction[2]);
        device->immediateVertex(corner[0], corner[1], 0.0f);
    }
    device->immediateEnd();
    const std::vector<Rgba> screen = readBack();
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const Rgba want = texturePixelCubeTexel(0, x * kTexelSide / kWidth, y * kTexelSide / kHeight);
            ASSERT_EQ(pixelAt(screen, x, y), want) << "pixel " << x << ", " << y;
        }
    }
}

TEST_F(TexturesOnOpenGL, AnOutsideTextureIsDrawnForItsIdAndOutlivesTheIdsDeletion) {
    const std::vector<uint8_t> texels = texturePixelOutsideTexels();
    uint32_t outside = 0;
    gl().genTextures(1, &outside);
    gl().bindTexture(kTexturePixelGlTexture2D, outside);
    gl().texImage2D(kTexturePixelGlTexture2D, 0, static_cast<int32_t>(kTexturePixelGlRgba), kTexelSide,
                    kTexelSide, 0, kTexturePixelGlRgba, kTexturePixelGlUnsignedByte, texels.data());
    gl().texParameteri(kTexturePixelGlTexture2D, kTexturePixelGlMinFilter, kTexturePixelGlNearest);
    gl().texParameteri(kTexturePixelGlTexture2D, kTexturePixelGlMagFilter, kTexturePixelGlNearest);
    gl().bindTexture(kTexturePixelGlTexture2D, 0);
    device->invalidateState();

    // A texture the device made for the id before gives way to the outside one.
    const TextureId id = device->createTextureId();
    const uint8_t white[4] = {255, 255, 255, 255};
    // One white texel gives the id a GL texture of the device's own. If the outside texture failed
    // to take over, the screen would be white and the pixel check would fail.
    device->uploadTexture2D(id, 2, white, 4, 1, 1, kTextureFormatR8G8B8A8, 1, 1, 0, 0, 0);
    const auto own = static_cast<uint32_t>(device->getNativeTextureId(id));
    // Zero is never a texture to OpenGL, so with a zero name the later check that the old texture
    // is gone would pass without proving anything.
    ASSERT_NE(own, 0u);
    device->updateExternalTexture(id, reinterpret_cast<void*>(static_cast<uintptr_t>(outside)));
    EXPECT_EQ(device->getNativeTextureId(id), static_cast<int32_t>(outside));
    // Taking in the outside texture deletes the one the device had made, so the replaced texture
    // does not leak.
    EXPECT_EQ(gl().isTexture(own), 0);
    device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
    drawPlainly(*device);
    device->setTexture(2, 0, 0, id, 2, 0.0f);
    glDevice().applyTextureEnvironment(0, 0x01010000u, 0x01010000u);
    drawFullScreenQuad(ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f});
    expectTexturePixelScreen(readBack(), kWidth, kHeight, kTextureFormatR8G8B8A8);

    // The device forgets the id but leaves the outside texture alive; a name of no texture is refused.
    device->deleteTexture(id);
    EXPECT_EQ(findNativeTexture(id), nullptr);
    EXPECT_NE(gl().isTexture(outside), 0);
    const TextureId refused = device->createTextureId();
    ReportCapture reports;
    device->updateExternalTexture(refused, reinterpret_cast<void*>(kTexturePixelUnusedName));
    EXPECT_EQ(findNativeTexture(refused), nullptr);
    EXPECT_TRUE(reports.contains("outside texture"));
    gl().deleteTextures(1, &outside);
}

} // namespace vireo
