// Volume and tiled textures against the recording device: the sizes and formats a volume refuses, its level
// layout and per-level pixel access, its upload and stored form (damaged stored sizes refused); the tiled
// texture's level counts, tile ranges, tile sizes per level, the tile data it refuses and the impossible
// stored descriptions it reads as an empty one.
#include "gfx/textures/TiledTexture.h"
#include "gfx/textures/VolumeTexture.h"

#include "TexturePackages.h"
#include "support/ReportCapture.h"
#include "support/TextureTestWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo {

namespace {

// Registration comes before the reset, so the object is already known to the object system when
// its defaults are set. The tests then call initTexture themselves, or read a stream into it.
VolumeTexture* makeVolume() {
    auto* volume = VIREO_NEW(VolumeTexture, kMemLabelTexture, kMemLabelTexture, kCreateRegistered);
    registerObjectInstance(volume);
    volume->reset();
    return volume;
}

TiledTexture* makeTiled() {
    auto* tiled = VIREO_NEW(TiledTexture, kMemLabelTexture, kMemLabelTexture, kCreateRegistered);
    registerObjectInstance(tiled);
    tiled->reset();
    return tiled;
}

} // namespace

// Stands in for the graphics device in the tiled tests. It answers creation with a fixed tile of
// 64 x 64 whatever format is asked for, and the grid numbers expected below follow from that: a
// side of 100 needs two tiles.
class TiledTextureTestDevice : public TextureRecordingDevice {
public:
    void createTiledTexture(int32_t out[2], TextureId, int32_t, int32_t, int32_t, int32_t,
                            const TiledTextureSettings*) override {
        out[0] = 64;
        out[1] = 64;
    }
    // One row per call, in the order tileX, tileY, mip, data present, size, pitch. The tests pick
    // values by index, [4] for the size and [5] for the pitch, so a new column belongs at the end.
    void uploadTextureTile(TextureId, int32_t tileX, int32_t tileY, int32_t mip, const void* data,
                           int32_t size, int32_t pitch) override {
        // Records whether there was a data pointer, as 1 or 0, and not the bytes behind it. A test
        // can therefore check sizes here but not converted colours.
        tiles.push_back({tileX, tileY, mip, data != nullptr ? 1 : 0, size, pitch});
    }
    std::vector<std::vector<int32_t>> tiles;
};

class TiledTextureWorld : public TextureTestWorld {
protected:
    void SetUp() override {
        TextureTestWorld::SetUp();
        // The base set-up has already installed a device, which has to go before the tile device
        // takes its place.
        destroyGraphicsDevice();
        tileDevice = VIREO_NEW(TiledTextureTestDevice, kMemLabelGfxDevice);
        // The inherited pointer must follow the exchange; otherwise it would keep the address it
        // had before destroyGraphicsDevice.
        device = tileDevice;
        setGraphicsDevice(tileDevice);
        getGraphicsCaps().hasTiledTextures = 1;
    }
    TiledTextureTestDevice* tileDevice = nullptr;
};

TEST_F(TextureTestWorld, AVolumeRefusesSidesThatAreNotPowersOfTwoSidesAbove1024AndCompressedFormats) {
    VolumeTexture* volume = makeVolume();
    ReportCapture reports;
    // Each call breaks one rule: 48 is no power of two, 2048 is one but exceeds 1024, Dxt1 is
    // compressed, and a side of 0 is empty. Each refusal reports once and leaves no pixel memory
    // behind.
    EXPECT_FALSE(volume->initTexture(64, 64, 48, kTextureFormatA8R8G8B8, false));
    EXPECT_FALSE(volume->initTexture(2048, 1, 1, kTextureFormatA8R8G8B8, false));
    EXPECT_FALSE(volume->initTexture(4, 4, 4, kTextureFormatDxt1, false));
    EXPECT_FALSE(volume->initTexture(0, 4, 4, kTextureFormatA8R8G8B8, false));
    EXPECT_EQ(reports.count(), 4u);
    EXPECT_EQ(volume->pixelData, nullptr);
}

TEST_F(TextureTestWorld, AVolumeLevelIsWrittenAsAnImageOfItsSlicesOneAboveTheOther) {
    VolumeTexture* volume = makeVolume();
    ASSERT_TRUE(volume->initTexture(4, 4, 4, kTextureFormatA8R8G8B8, true));
    // The levels lie one after the other: 4 x 4 x 4 = 64 texels, 2 x 2 x 2 = 8 and a last one of
    // 1, so 73 texels of 4 bytes, 292 in all.
    EXPECT_EQ(volume->dataSize, (64 + 8 + 1) * 4);
    // Level 1 is 2 x 2 x 2: an image 2 wide and 4 rows high.
    std::vector<ColorRGBA> colours(8);
    for (size_t i = 0; i < colours.size(); ++i) {
        // Red rises by 1/8 per colour, far more than the 1/255 lost to 8-bit storage, so two
        // swapped texels would fail the comparison below.
        colours[i] = {static_cast<float>(i) / 8.0f, 0.5f, 1.0f, 1.0f};
    }
    volume->setPixels(colours.data(), 8, 1);
    std::vector<ColorRGBA> back(8);
    ASSERT_TRUE(volume->getPixels(back.data(), 1));
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_NEAR(back[i].r, colours[i].r, 1.0f / 255.0f) << i;
    }
    // The level starts after level 0's 64 texels; level 2 (1 texel) is untouched.
    EXPECT_EQ(volume->pixelData[(64 + 8) * 4], 0xCD);
    ReportCapture reports;
    // Levels 0 to 2 exist for sides of 4, which makes 3 the first index out of range.
    EXPECT_FALSE(volume->getPixels(back.data(), 3));
    EXPECT_EQ(reports.count(), 1u);
}

TEST_F(TextureTestWorld, AVolumeUploadsOnlyOnADeviceWithVolumeTextures) {
    VolumeTexture* volume = makeVolume();
    ASSERT_TRUE(volume->initTexture(2, 2, 2, kTextureFormatR8G8B8A8, false));
    getGraphicsCaps().hasVolumeTextures = 0;
    ReportCapture reports;
    // Without the capability the volume skips the upload silently: nothing is recorded and nothing
    // reported. The same texture, not set up again, uploads once the capability is on.
    volume->apply(false);
    EXPECT_TRUE(device->uploads.empty());
    EXPECT_EQ(reports.count(), 0u);
    getGraphicsCaps().hasVolumeTextures = 1;
    volume->apply(false);
    ASSERT_EQ(device->uploads.size(), 1u);
    EXPECT_EQ(device->uploads[0].kind, 3);
    EXPECT_EQ(device->uploads[0].depth, 2);
    // 2 x 2 x 2 texels of 4 bytes; the size covers the whole volume, not one slice.
    EXPECT_EQ(device->uploads[0].dataSize, 32);
}

TEST_F(TextureTestWorld, AVolumeRoundTripsThroughAPackageAndAShortStoredBlockIsRefused) {
    VolumeTexture* volume = makeVolume();
    ASSERT_TRUE(volume->initTexture(4, 2, 8, kTextureFormatR8G8B8A8, true));
    for (int32_t i = 0; i < volume->dataSize; ++i) {
        // As 13 is odd, the truncated byte runs through all 256 values before it repeats, so a
        // block read back a few bytes off would not compare equal.
        volume->pixelData[i] = static_cast<uint8_t>(i * 13);
    }
    volume->settings.filterMode = kTextureFilterPoint;
    const DynamicArray<uint8_t> package = writeTexturePackage(*volume);
    Object* object = readTexturePackageObject(package, 1, 31);
    ASSERT_NE(object, nullptr);
    auto* read = static_cast<VolumeTexture*>(object);
    EXPECT_EQ(read->depth, 8);
    EXPECT_EQ(read->settings.filterMode, kTextureFilterPoint);
    ASSERT_EQ(read->dataSize, volume->dataSize);
    EXPECT_EQ(std::memcmp(read->pixelData, volume->pixelData, static_cast<size_t>(volume->dataSize)), 0);
    deleteObjectWithoutUnregister(object);

    DynamicArray<uint8_t> stream = writeObjectStream(*volume, 0);
    // Claim twice the depth: the stored block is then too short for the size.
    const uint32_t depth = 16;
    // The depth sits 12 bytes into the stream. A field stored ahead of it would move this offset,
    // and the test would then damage something else.
    std::memcpy(stream.data() + 4 + 8, &depth, 4);
    VolumeTexture* damaged = makeVolume();
    ReportCapture reports;
    // With depth 16, level 0 alone takes 4 x 2 x 16 x 4 = 512 bytes, more than the whole chain
    // stored for depth 8. The read must end with an empty volume and one report, not with the
    // stated size over too few bytes.
    readObjectStream(*damaged, stream);
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_EQ(damaged->pixelData, nullptr);
    EXPECT_EQ(damaged->width, 0);
}

TEST_F(TiledTextureWorld, TheRequestedMipCountIsLimitedToTheLevelsOfTheSize) {
    TiledTexture* tiled = makeTiled();
    // The larger side sets the full chain: 100, 50, 25, 12, 6, 3, 1 are 7 levels. A count of -1
    // asks for that chain, 0 still yields one level, and 99 is cut down to 7 without failing.
    ASSERT_TRUE(tiled->create(100, 100, kTextureFormatA8R8G8B8, -1, false));
    EXPECT_EQ(tiled->mipCount, 7);
    ASSERT_TRUE(tiled->create(100, 100, kTextureFormatA8R8G8B8, 0, false));
    EXPECT_EQ(tiled->mipCount, 1);
    ASSERT_TRUE(tiled->create(100, 100, kTextureFormatA8R8G8B8, 99, false));
    EXPECT_EQ(tiled->mipCount, 7);
    // The last argument was false in the calls above, which gives a flag of 1.
    EXPECT_EQ(tiled->colorSpaceFlag, 1);
    ReportCapture reports;
    // A side must lie between 1 and 16384, so 0 and 16385 fall just outside, and 77 is not a valid
    // format. Unlike an excessive level count, these make creation fail, with one report each.
    EXPECT_FALSE(tiled->create(0, 10, kTextureFormatA8R8G8B8, 1, false));
    EXPECT_FALSE(tiled->create(16385, 10, kTextureFormatA8R8G8B8, 1, false));
    EXPECT_FALSE(tiled->create(10, 10, 77, 1, false));
    EXPECT_EQ(reports.count(), 3u);
}

TEST_F(TiledTextureWorld, TilesOutsideTheGridAndShortDataAreRefused) {
    TiledTexture* tiled = makeTiled();
    ASSERT_TRUE(tiled->create(100, 100, kTextureFormatR8G8B8A8, -1, true));
    EXPECT_EQ(tiled->tileWidth, 64);
    // 100 texels in tiles of 64 round up to 2 columns and 2 rows, so (1, 1) is the last tile of
    // level 0.
    EXPECT_TRUE(tiled->checkTile(1, 1, 0));
    int32_t w = 0;
    int32_t h = 0;
    // Level 3 has sides of 100 >> 3 = 12, less than a tile, so the tile shrinks to the level.
    tiled->tileSizeAtLevel(3, w, h);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 12);
    ReportCapture reports;
    // One step past each end: column 2 of 0 to 1, column -1, row 2 of 0 to 1, and level 7 of 0 to
    // 6.
    EXPECT_FALSE(tiled->checkTile(2, 0, 0));
    EXPECT_FALSE(tiled->checkTile(-1, 0, 0));
    EXPECT_FALSE(tiled->checkTile(0, 2, 0));
    EXPECT_FALSE(tiled->checkTile(0, 0, 7));
    EXPECT_EQ(reports.count(), 4u);
    // One pixel short of the 4096 a full tile needs. The raw upload after it offers 100 bytes
    // where 64 x 64 x 4 = 16384 are needed. Both are reported and neither reaches the device.
    const std::vector<ColorRGBA32> pixels(64 * 64 - 1, ColorRGBA32{1, 2, 3, 4});
    tiled->setTilePixels(0, 0, 0, pixels.data(), static_cast<int32_t>(pixels.size()));
    tiled->uploadTile(0, 0, 0, pixels.data(), 100);
    EXPECT_EQ(reports.count(), 6u);
    EXPECT_TRUE(tileDevice->tiles.empty());
    // Null data of size 0 is not treated as short data: the call goes through with no data, while
    // the pitch is still worked out from the level's tile width, 12 x 4 = 48.
    tiled->uploadTile(1, 0, 3, nullptr, 0);
    ASSERT_EQ(tileDevice->tiles.size(), 1u);
    EXPECT_EQ(tileDevice->tiles[0], (std::vector<int32_t>{1, 0, 3, 0, 0, 12 * 4}));
}

TEST_F(TiledTextureWorld, PixelsForAnotherFormatAreConvertedBeforeTheUpload) {
    TiledTexture* tiled = makeTiled();
    ASSERT_TRUE(tiled->create(2, 2, kTextureFormatR8G8B8, 1, true));
    const std::vector<ColorRGBA32> pixels(4, ColorRGBA32{9, 8, 7, 6});
    tiled->setTilePixels(0, 0, 0, pixels.data(), 4);
    ASSERT_EQ(tileDevice->tiles.size(), 1u);
    // The tile is cut to the 2 x 2 texture, and the 16 bytes of four-channel input arrive as 12
    // bytes in rows of 6, the layout of the three-byte format.
    EXPECT_EQ(tileDevice->tiles[0][4], 2 * 2 * 3);
    EXPECT_EQ(tileDevice->tiles[0][5], 2 * 3);
}

TEST_F(TiledTextureWorld, AnImpossibleStoredDescriptionIsReadAsAnEmptyTexture) {
    struct Case {
        const char* what;
        int32_t width, height, mipCount;
        TextureFormat format;
    };
    // Every level below the count shifts the sides: 40 levels of 64 x 32 would shift by 39.
    const Case cases[] = {{"more levels than the sides allow", 64, 32, 40, kTextureFormatR8G8B8A8},
                          {"no level", 64, 32, 0, kTextureFormatR8G8B8A8},
                          {"a side past 16384", 16385, 32, 1, kTextureFormatR8G8B8A8},
                          {"a negative side", 64, -2, 1, kTextureFormatR8G8B8A8},
                          {"an invalid format", 64, 32, 1, 77}};
    for (const Case& c : cases) {
        TiledTexture* stored = makeTiled();
        // The fields are written directly because create refuses or limits such values; this way
        // they get into the stream as they are.
        stored->width = c.width;
        stored->height = c.height;
        stored->mipCount = c.mipCount;
        stored->format = c.format;
        DynamicArray<uint8_t> stream = writeObjectStream(*stored, 0);
        TiledTexture* read = makeTiled();
        // Opened after the writing, so the count covers the reading alone.
        ReportCapture reports;
        readObjectStream(*read, stream);
        EXPECT_EQ(reports.count(), 1u) << c.what;
        // A refused description is replaced as a whole: no size, but one level and a valid format,
        // so later code that asks for either still gets a usable answer.
        EXPECT_EQ(read->width, 0) << c.what;
        EXPECT_EQ(read->height, 0) << c.what;
        EXPECT_EQ(read->getMipCount(), 1) << c.what;
        EXPECT_TRUE(isValidTextureFormat(read->format)) << c.what;
    }
    TiledTexture* stored = makeTiled();
    stored->width = 64;
    stored->height = 32;
    // The most levels 64 x 32 allows: 64, 32, 16, 8, 4, 2, 1, counted on the larger side. It must
    // pass without a report, which keeps the limit from being one too strict.
    stored->mipCount = 7;
    stored->format = kTextureFormatR8G8B8A8;
    TiledTexture* read = makeTiled();
    DynamicArray<uint8_t> stream = writeObjectStream(*stored, 0);
    ReportCapture reports;
    readObjectStream(*read, stream);
    EXPECT_EQ(reports.count(), 0u);
    EXPECT_EQ(read->width, 64);
    EXPECT_EQ(read->getMipCount(), 7);
}

} // namespace vireo
