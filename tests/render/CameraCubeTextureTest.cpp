// A camera's render into a cubemap texture: the refusals (a missing cubemap, a format the faces cannot take,
// no render textures), and for each asked face a render into one temporary target that is then copied into
// that face, before the cubemap uploads its faces once. Also the face copy itself.
#include "render/RenderTestWorld.h"

#include "core/log/Log.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/textures/CubeTexture.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "support/RecordingGraphicsDevice.h"

#include <cstring>

namespace vireo {

// Answers every read-back with rows whose bytes are (row, column, 10 + row, 20 + column), and keeps the
// read-backs, the cube uploads and the target each read-back read from.
class CubeTextureTestDevice : public RecordingGraphicsDevice {
public:
    struct Read {
        int32_t x, y, width, height;
        RenderTargetTexture* target;
        int32_t cubeFace;
    };
    struct Upload {
        TextureId texture;
        int32_t dataSize, faceDataSize, faceSize, format, mipCount, flags;
    };
    bool readPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* destination) override {
        reads.push_back({x, y, width, height, activeRenderTargets[0], currentCubeFace});
        auto* out = static_cast<uint8_t*>(destination);
        for (int32_t row = 0; row < height; ++row) {
            for (int32_t column = 0; column < width; ++column) {
                uint8_t* p = out + (static_cast<size_t>(row) * width + column) * 4;
                p[0] = static_cast<uint8_t>(row);
                p[1] = static_cast<uint8_t>(column);
                p[2] = static_cast<uint8_t>(10 + row);
                p[3] = static_cast<uint8_t>(20 + column);
            }
        }
        return readSucceeds;
    }
    void uploadTextureCube(TextureId texture, const void*, int32_t dataSize, int32_t faceDataSize,
                           int32_t faceSize, int32_t format, int32_t mipCount, int32_t flags,
                           int32_t) override {
        uploads.push_back({texture, dataSize, faceDataSize, faceSize, format, mipCount, flags});
    }
    void setRenderTargets(int32_t colorCount, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                          int32_t mipLevel, int32_t cubeFace, uint32_t flags) override {
        currentCubeFace = cubeFace;
        RecordingGraphicsDevice::setRenderTargets(colorCount, colors, depth, mipLevel, cubeFace, flags);
    }

    std::vector<Read> reads;
    std::vector<Upload> uploads;
    int32_t currentCubeFace = -1;
    bool readSucceeds = true;
};

struct CubeTextureTestReport {
    DiagnosticFlags flags;
    int32_t instanceId;
};

std::vector<CubeTextureTestReport>& cubeTextureTestReports() {
    static std::vector<CubeTextureTestReport> reports;
    return reports;
}

void cubeTextureTestPostReport(const String&, const char*, const char*, int, DiagnosticFlags flags,
                               int32_t instanceId, int32_t) {
    cubeTextureTestReports().push_back({flags, instanceId});
}

class CameraCubeTextureWorld : public RenderTestWorld {
protected:
    void SetUp() override {
        RenderTestWorld::SetUp();
        destroyGraphicsDevice();
        device = VIREO_NEW(CubeTextureTestDevice, kMemLabelGfxDevice);
        setGraphicsDevice(device);
        savedRenderTextures = getGraphicsCaps().hasRenderTextures;
        getGraphicsCaps().hasRenderTextures = 1;
        getGraphicsCaps().maxRenderTextureSize = 4096;
        cubeTextureTestReports().clear();
        setDiagnosticPostReportHook(cubeTextureTestPostReport);
        camera = makeCamera("camera", {1.0f, 2.0f, 3.0f});
        makeRenderer("box", {1.0f, 2.0f, -3.0f}, makeMaterial(makeShader(2000)));
    }
    void TearDown() override {
        setDiagnosticPostReportHook(nullptr);
        cubeTextureTestReports().clear();
        getGraphicsCaps().hasRenderTextures = savedRenderTextures;
        cubemap.reset();
        RenderTestWorld::TearDown();
    }

    CubeTexture& makeCubemap(int32_t size, int32_t format) {
        cubemap = std::make_unique<CubeTexture>(kMemLabelTexture, kCreateRegistered);
        // A size of 0 leaves the cube without faces; the faces start cleared, so untouched bytes show.
        if (size > 0) {
            EXPECT_TRUE(cubemap->initTexture(size, size, static_cast<TextureFormat>(format), 0, 6, nullptr));
            std::memset(cubemap->pixelData, 0, static_cast<size_t>(cubemap->bytesPerImage) * 6);
        }
        return *cubemap;
    }

    CubeTextureTestDevice* device = nullptr;
    uint8_t savedRenderTextures = 0;
    Camera* camera = nullptr;
    std::unique_ptr<CubeTexture> cubemap;
};

TEST_F(CameraCubeTextureWorld, EachAskedFaceIsRenderedThroughOneTemporaryAndCopiedIntoItsFace) {
    CubeTexture& cube = makeCubemap(16, static_cast<int32_t>(kTextureFormatA8R8G8B8));
    camera->setFieldOfView(50.0f);
    const float aspect = camera->aspect;
    renderTestDrawLog().clear();
    ASSERT_TRUE(camera->renderIntoCubeTexture(&cube, 0x3f));
    ASSERT_EQ(device->reads.size(), 6u);
    RenderTargetTexture* temp = device->reads[0].target;
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->width, 16);
    EXPECT_EQ(temp->height, 16);
    EXPECT_EQ(temp->getDimension(), kTextureDimension2D);
    for (const CubeTextureTestDevice::Read& read : device->reads) {
        EXPECT_EQ(read.x, 0);
        EXPECT_EQ(read.y, 0);
        EXPECT_EQ(read.width, 16);
        EXPECT_EQ(read.height, 16);
        // Every face is read from the same whole temporary, never from a face of a cube target.
        EXPECT_EQ(read.target, temp);
        EXPECT_EQ(read.cubeFace, -1);
    }
    // The six faces hold the copies, and they were uploaded in one call after the last.
    for (int32_t face = 0; face < kCubeTextureFaceCount; ++face) {
        const uint8_t* pixels = cube.getFacePixels(face);
        ASSERT_NE(pixels, nullptr);
        // The read gives R, G, B, A = (row, column, 10 + row, 20 + column); the face stores A, R, G, B.
        EXPECT_EQ(pixels[4 * 16 * 3 + 4 * 5 + 2], 5) << "face " << face;
        EXPECT_EQ(pixels[4 * 16 * 3 + 4 * 5 + 0], 25) << "face " << face;
    }
    ASSERT_EQ(device->uploads.size(), 1u);
    EXPECT_EQ(device->uploads[0].faceSize, 16);
    EXPECT_EQ(device->uploads[0].faceDataSize, 16 * 16 * 4);
    EXPECT_EQ(device->uploads[0].dataSize, 6 * 16 * 16 * 4);
    EXPECT_EQ(device->uploads[0].format, static_cast<int32_t>(kTextureFormatA8R8G8B8));
    EXPECT_EQ(device->uploads[0].flags, 1);
    EXPECT_EQ(cube.updateFlag, 1);
    EXPECT_EQ(cube.changedFaces, 0u);
    // The box in front of the camera was drawn on the face that looks at it (and maybe others).
    EXPECT_FALSE(renderTestDrawLog().empty());
    // Everything is back: the temporary in the pool, the back buffer bound, the camera's own settings.
    EXPECT_EQ(getRenderTargetPool()->getUsedCount(), 0);
    EXPECT_EQ(device->activeRenderTargets[0], nullptr);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 50.0f);
    EXPECT_FLOAT_EQ(camera->aspect, aspect);
    EXPECT_TRUE(camera->aspectImplicit);
    EXPECT_TRUE(camera->viewImplicit);
    EXPECT_EQ(device->inFrame, 0);
    EXPECT_TRUE(cubeTextureTestReports().empty());
}

TEST_F(CameraCubeTextureWorld, OnlyMaskedFacesAreCopiedAndAnEmptyMaskUploadsNothing) {
    CubeTexture& cube = makeCubemap(8, static_cast<int32_t>(kTextureFormatR8G8B8));
    ASSERT_TRUE(camera->renderIntoCubeTexture(&cube, 0x05));
    EXPECT_EQ(device->reads.size(), 2u);
    ASSERT_EQ(device->uploads.size(), 1u);
    EXPECT_EQ(device->uploads[0].faceDataSize, 8 * 8 * 3);
    // A second render uploads again into the same device texture, which now exists.
    ASSERT_TRUE(camera->renderIntoCubeTexture(&cube, 0x20));
    ASSERT_EQ(device->uploads.size(), 2u);
    EXPECT_EQ(device->uploads[1].texture, device->uploads[0].texture);
    EXPECT_EQ(device->uploads[1].flags, 0);
    device->reads.clear();
    EXPECT_TRUE(camera->renderIntoCubeTexture(&cube, 0));
    EXPECT_TRUE(device->reads.empty());
    EXPECT_EQ(device->uploads.size(), 2u);
    EXPECT_EQ(getRenderTargetPool()->getUsedCount(), 0);
}

struct CubeTextureRefusalCase {
    const char* name;
    bool withCubemap;
    int32_t format;
    int32_t size;
    bool renderTextures;
    bool reported;
};

class CameraCubeTextureRefusalTest : public CameraCubeTextureWorld,
                                     public testing::WithParamInterface<CubeTextureRefusalCase> {};

const CubeTextureRefusalCase kCubeTextureRefusalCases[] = {
    {"nullCubemap", false, static_cast<int32_t>(kTextureFormatA8R8G8B8), 16, true, true},
    {"formatWithAlphaOnly", true, 1, 16, true, true},
    {"fourByteFormatThatIsNotAccepted", true, 4, 16, true, true},
    {"compressedFormat", true, 10, 16, true, true},
    {"facesWithoutSize", true, static_cast<int32_t>(kTextureFormatA8R8G8B8), 0, true, true},
    // Missing device support is a silent refusal.
    {"noRenderTextures", true, static_cast<int32_t>(kTextureFormatA8R8G8B8), 16, false, false},
};

TEST_P(CameraCubeTextureRefusalTest, RefusesWithoutRenderingAndReportsOnlyBadInput) {
    const CubeTextureRefusalCase& c = GetParam();
    CubeTexture& cube = makeCubemap(c.size, c.format);
    getGraphicsCaps().hasRenderTextures = c.renderTextures ? 1 : 0;
    device->clearRecordedCalls();
    EXPECT_FALSE(camera->renderIntoCubeTexture(c.withCubemap ? &cube : nullptr, 0x3f));
    EXPECT_TRUE(device->reads.empty());
    EXPECT_TRUE(device->uploads.empty());
    EXPECT_TRUE(device->getRecordedTexts().empty());
    if (c.reported) {
        ASSERT_EQ(cubeTextureTestReports().size(), 1u);
        EXPECT_EQ(cubeTextureTestReports()[0].flags, kDiagnosticError);
        EXPECT_EQ(cubeTextureTestReports()[0].instanceId, camera->getInstanceId());
    } else {
        EXPECT_TRUE(cubeTextureTestReports().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraCubeTextureRefusalTest, testing::ValuesIn(kCubeTextureRefusalCases),
                         [](const testing::TestParamInfo<CubeTextureRefusalCase>& info) {
                             return std::string(info.param.name);
                         });

// One face copy of a 2 x 2 read into a 4 x 4 face: where each read row lands, with and without flip.
struct CubeFaceCopyCase {
    const char* name;
    int32_t format;
    bool flip;
    int32_t destX, destY;
    // The face row that receives read row 0 and the one that receives read row 1 (-1: outside the face).
    int32_t rowOfRead0, rowOfRead1;
};

class CubeFaceCopyTest : public CameraCubeTextureWorld,
                         public testing::WithParamInterface<CubeFaceCopyCase> {};

const CubeFaceCopyCase kCubeFaceCopyCases[] = {
    {"upright32", static_cast<int32_t>(kTextureFormatA8R8G8B8), false, 1, 1, 1, 2},
    {"flipped32", static_cast<int32_t>(kTextureFormatA8R8G8B8), true, 1, 1, 2, 1},
    {"upright24", static_cast<int32_t>(kTextureFormatR8G8B8), false, 0, 2, 2, 3},
    {"flipped24", static_cast<int32_t>(kTextureFormatR8G8B8), true, 0, 2, 3, 2},
    {"clippedAtTheTop", static_cast<int32_t>(kTextureFormatA8R8G8B8), false, 2, 3, 3, -1},
    {"flippedClippedAtTheTop", static_cast<int32_t>(kTextureFormatA8R8G8B8), true, 2, 3, -1, 3},
};

TEST_P(CubeFaceCopyTest, ReadRowsLandInTheFaceAtTheDestination) {
    const CubeFaceCopyCase& c = GetParam();
    CubeTexture& cube = makeCubemap(4, c.format);
    ASSERT_TRUE(cube.copyActiveTargetToFace(3, 0, 0, 2, 2, c.destX, c.destY, c.flip, 0));
    EXPECT_EQ(cube.changedFaces, 1u << 3);
    const int32_t bpp = cube.getBytesPerPixel();
    const uint8_t* face = cube.getFacePixels(3);
    ASSERT_NE(face, nullptr);
    for (int32_t row = 0; row < 4; ++row) {
        for (int32_t column = 0; column < 4; ++column) {
            const uint8_t* p = face + (row * 4 + column) * bpp;
            const int32_t readColumn = column - c.destX;
            int32_t readRow = -1;
            if (row == c.rowOfRead0) {
                readRow = 0;
            } else if (row == c.rowOfRead1) {
                readRow = 1;
            }
            if (readRow < 0 || readColumn < 0 || readColumn > 1) {
                for (int32_t b = 0; b < bpp; ++b) {
                    EXPECT_EQ(p[b], 0) << "row " << row << " column " << column;
                }
                continue;
            }
            // The read's R, G, B, A; the 32-bit face stores A, R, G, B.
            const int32_t red = bpp == 4 ? 1 : 0;
            EXPECT_EQ(p[red], readRow) << "row " << row << " column " << column;
            EXPECT_EQ(p[red + 1], readColumn);
            EXPECT_EQ(p[red + 2], 10 + readRow);
            if (bpp == 4) {
                EXPECT_EQ(p[0], 20 + readColumn);
            }
        }
    }
    // The other faces are untouched.
    const uint8_t* other = cube.getFacePixels(2);
    for (int32_t i = 0; i < cube.getFaceByteSize(); ++i) {
        ASSERT_EQ(other[i], 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CubeFaceCopyTest, testing::ValuesIn(kCubeFaceCopyCases),
                         [](const testing::TestParamInfo<CubeFaceCopyCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CameraCubeTextureWorld, FaceCopyRefusesBadFacesRectanglesAndFailedReads) {
    CubeTexture& cube = makeCubemap(4, static_cast<int32_t>(kTextureFormatA8R8G8B8));
    EXPECT_FALSE(cube.copyActiveTargetToFace(6, 0, 0, 4, 4, 0, 0, false, 0));
    EXPECT_FALSE(cube.copyActiveTargetToFace(-1, 0, 0, 4, 4, 0, 0, false, 0));
    EXPECT_FALSE(cube.copyActiveTargetToFace(0, 0, 0, 0, 4, 0, 0, false, 0));
    device->readSucceeds = false;
    EXPECT_FALSE(cube.copyActiveTargetToFace(0, 0, 0, 4, 4, 0, 0, false, 0));
    EXPECT_EQ(cube.changedFaces, 0u);
    EXPECT_EQ(cubeTextureTestReports().size(), 4u);
    // Faces that are not square cannot be filled.
    CubeTexture& flat = makeCubemap(4, static_cast<int32_t>(kTextureFormatA8R8G8B8));
    flat.height = 2;
    EXPECT_FALSE(flat.copyActiveTargetToFace(0, 0, 0, 4, 2, 0, 0, false, 0));
    flat.applyChanges();
    EXPECT_TRUE(device->uploads.empty());
}

} // namespace vireo
