// The procedural texture asset against a recording device: the one-pixel placeholder of a new asset; the
// uploads of generated images (mip count 0 becomes the full chain, the byte size of every level, an update
// in place for an unchanged image and a new texture otherwise, DXT1 as DXT5 under usages 3 and 4); the
// readable copy of the top level; readPixels copying only the requested rectangle, clipped to the image,
// and its two warnings; the stored form read back and written again byte-equal; stored
// pixels that do not match their four words dropped with a report; stored pixels shown at awake as one
// level; clones for another material; the release of the device texture.
#include "proctex/engine/ProceduralTextureAsset.h"

#include "core/objects/ClassRegistry.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/textures/TextureClasses.h"
#include "proctex/engine/ProceduralMaterial.h"
#include "serialize/TypeTree.h"
#include "support/EntityTestWorld.h"
#include "support/ObjectStreams.h"
#include "support/ReportCapture.h"
#include "support/TextureTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vireo {

namespace {

// Handed to startEntityTestWorld as a plain function, so it takes no arguments. The material class
// is registered too because SetUp creates a material for the assets to attach to.
void assetRegisterClasses() {
    registerTextureClasses();
    registerProceduralMaterialClass();
    registerProceduralTextureAssetClass();
}

} // namespace

// Gives each test a fresh recording device, a running entity world and one material. Tests change
// material->flags directly, and since the material is rebuilt in SetUp, such a change does not
// reach the next test.
class ProceduralTextureAssetTest : public testing::Test {
protected:
    void SetUp() override {
        // The capabilities are reset and the device installed before the world starts, and the
        // material comes last because its class must be registered first. The device has to be in
        // place before any asset exists, since creating an asset already uploads a placeholder.
        getGraphicsCaps().reset();
        device = VIREO_NEW(TextureRecordingDevice, kMemLabelGfxDevice);
        setGraphicsDevice(device);
        startEntityTestWorld(assetRegisterClasses, nullptr);
        material = ProceduralMaterial::createRuntime(kAwakeFieldsCopied, kMemLabelRuntimeAssets);
        material->setName("Stones");
    }
    void TearDown() override {
        // The world stops while the device is still installed. Only then are the texture state and
        // the device taken down.
        stopEntityTestWorld(nullptr);
        resetTextureProcessState();
        destroyGraphicsDevice();
        getGraphicsCaps().reset();
    }

    // An asset of the material with the given output type, its placeholder already uploaded.
    ProceduralTextureAsset* makeAsset(int32_t outputType) {
        // Returns an asset that is attached to the fixture's material and has its format set, with
        // the device's records emptied. A test can therefore expect its own first upload at
        // uploads[0].
        ProceduralTextureAsset* texture =
            ProceduralTextureAsset::createRuntime(kAwakeFieldsCopied, kMemLabelTexture);
        texture->attachMaterial(material);
        texture->outputType = outputType;
        // outputType is written straight to the field, so the format follows only through this
        // call. Without it the asset would keep the format it had before the type changed.
        texture->updateFormat();
        // Drops the record of the placeholder's upload, which would otherwise be counted with the
        // uploads under test.
        device->clearTextureRecords();
        return texture;
    }

    TextureRecordingDevice* device = nullptr;
    ProceduralMaterial* material = nullptr;
};

namespace {

// The test's own count of a chain's bytes: each level's pixels at four bytes, or its 4 x 4 blocks.
uint64_t chainBytes(int32_t width, int32_t height, TextureFormat format, int32_t levels) {
    // A 4 x 4 RGBA chain of three levels gives 64 + 16 + 4 = 84 bytes. An 8 x 8 DXT5 chain of four
    // levels has 4, 1, 1 and 1 blocks of 16 bytes, so 112. The sum is kept in 64 bits.
    uint64_t total = 0;
    for (int32_t m = 0; m < levels; ++m) {
        // Each side stops at 1 while the other goes on shrinking: level 3 of an 8 x 4 image would
        // be 1 x 0 after the shift, and counts as 1 x 1.
        const uint64_t w = std::max(1, width >> m);
        const uint64_t h = std::max(1, height >> m);
        if (format == kTextureFormatR8G8B8A8) {
            total += w * h * 4;
        } else {
            // Sides round up to whole blocks, so a 2 x 2 or 1 x 1 level still takes one full
            // block: 8 bytes for DXT1, 16 for the other block format used here.
            total += ((w + 3) / 4) * ((h + 3) / 4) * (format == kTextureFormatDxt1 ? 8 : 16);
        }
    }
    return total;
}

// Since 13 is odd, the low byte runs through all 256 values before it repeats. The seed shifts the
// sequence, so byte 0 equals the seed.
std::vector<uint8_t> patternBytes(size_t count, uint8_t seed) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 13 + seed);
    }
    return bytes;
}

// Turns the engine's array into a standard vector, which the test macros can compare and print.
std::vector<uint8_t> assetBytesOf(const DynamicArray<uint8_t>& bytes) {
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

} // namespace

TEST_F(ProceduralTextureAssetTest, ANewAssetWithNothingStoredShowsTheOnePixelPlaceholder) {
    ProceduralTextureAsset* texture =
        ProceduralTextureAsset::createRuntime(kAwakeFieldsCopied, kMemLabelTexture);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->uploadState, kProceduralUploadPlaceholder);
    EXPECT_NE(texture->uploadFlags & kProceduralUploadHasDeviceTexture, 0u);
    // createRuntime alone has to cause this upload; nothing else in the test touches the device
    // before this point.
    ASSERT_EQ(device->uploads.size(), 1u);
    const RecordedTextureUpload& upload = device->uploads[0];
    EXPECT_EQ(upload.texture, texture->textureId);
    EXPECT_EQ(upload.width, 1);
    EXPECT_EQ(upload.height, 1);
    EXPECT_EQ(upload.mipCount, 1);
    EXPECT_EQ(upload.format, static_cast<int32_t>(kTextureFormatA8R8G8B8));
    // The recorded flags are 1 when the device texture is made anew and 0 when an existing one is
    // updated in place.
    EXPECT_EQ(upload.flags, 1);
    EXPECT_EQ(upload.pixels, (std::vector<uint8_t>{0xFF, 0x00, 0x00, 0xFF}));
    ASSERT_FALSE(device->params.empty());
    EXPECT_FALSE(device->params.back().hasMips);
    // The id is already bound to the object, so a lookup by the device's id leads back to this
    // asset.
    EXPECT_EQ(findTextureById(texture->textureId), texture);
    EXPECT_EQ(std::strlen(ProceduralTextureAsset::kClassName), 17u);
    EXPECT_TRUE(isDerivedFrom(ProceduralTextureAsset::kClassId, Texture::kClassId));
}

// All steps run on one asset and their order matters: whether a step updates in place depends on
// the image the step before it left on the device.
TEST_F(ProceduralTextureAssetTest, GeneratedImagesUploadEveryLevelInPlaceWhenUnchangedAndAnewOtherwise) {
    struct Step {
        int32_t width, height, mipCount;
        int32_t expectedLevels;
        bool inPlace;
    };
    // The chain of 4 x 4 is 4, 2, 1, so three levels; that of 8 x 4 is 8 x 4, 4 x 2, 2 x 1, 1 x 1,
    // so four. The second step asks for 3 where the first asked for 0. It still counts as
    // unchanged, so the comparison uses the resolved number of levels and not the requested one.
    const Step steps[] = {
        {4, 4, 0, 3, false}, // mip count 0: the whole chain of a 4 x 4 image
        {4, 4, 3, 3, true},  // the same image again: updated in place
        {8, 4, 0, 4, false}, // another size: a new texture
        {8, 4, 1, 1, false}, // another mip count: a new texture
        {8, 4, 1, 1, true},
    };
    ProceduralTextureAsset* texture = makeAsset(kProceduralOutputRgba);
    // The placeholder was the first device texture.
    size_t deletions = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.width * 100 + step.mipCount);
        device->uploads.clear();
        device->deleted.clear();
        // The expected sizes are 84 bytes for 4 x 4 with three levels, 172 for 8 x 4 with four and
        // 128 for 8 x 4 with one.
        const uint64_t bytes =
            chainBytes(step.width, step.height, kTextureFormatR8G8B8A8, step.expectedLevels);
        const std::vector<uint8_t> pixels = patternBytes(static_cast<size_t>(bytes), 5);
        ASSERT_TRUE(texture->uploadOutput(pixels.data(), step.width, step.height, step.mipCount));
        ASSERT_EQ(device->uploads.size(), 1u);
        const RecordedTextureUpload& upload = device->uploads[0];
        EXPECT_EQ(upload.mipCount, step.expectedLevels);
        EXPECT_EQ(static_cast<uint64_t>(upload.dataSize), bytes);
        EXPECT_EQ(upload.pixels, pixels);
        EXPECT_EQ(upload.flags, step.inPlace ? 0 : 1);
        // Making a texture anew must delete exactly the one it replaces, while an update in place
        // deletes nothing.
        EXPECT_EQ(device->deleted.size(), step.inPlace ? 0u : deletions);
        deletions = 1;
        EXPECT_EQ(texture->uploadState, kProceduralUploadGenerated);
        EXPECT_EQ(texture->getMipCount(), step.expectedLevels);
        // An image counts as having mip maps only above one level, and the sampling parameters
        // sent to the device must agree with what the asset itself answers.
        EXPECT_EQ(texture->hasMipMaps(), step.expectedLevels != 1);
        EXPECT_EQ(device->params.back().hasMips, step.expectedLevels != 1);
    }
}

TEST_F(ProceduralTextureAssetTest, TheOutputTypeSelectsTheFormatAndDxt1BecomesDxt5UnderUsagesThreeAndFour) {
    struct Case {
        int32_t outputType;
        int32_t usage;
        TextureFormat format;
    };
    // The first four rows cover the output types under usage 0. The last three keep the compressed
    // type and change only the usage, and usage 5 shows that the switch to DXT5 ends after 4.
    const Case cases[] = {
        {kProceduralOutputCompressedAlpha, 0, kTextureFormatDxt5},
        {kProceduralOutputRgba, 0, kTextureFormatR8G8B8A8},
        {kProceduralOutputCompressed, 0, kTextureFormatDxt1},
        {kProceduralOutputRgbaToo, 0, kTextureFormatR8G8B8A8},
        {kProceduralOutputCompressed, 3, kTextureFormatDxt5},
        {kProceduralOutputCompressed, 4, kTextureFormatDxt5},
        {kProceduralOutputCompressed, 5, kTextureFormatDxt1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputType * 10 + c.usage);
        ProceduralTextureAsset* texture = makeAsset(c.outputType);
        // makeAsset has already chosen a format under the usage the asset was created with. The
        // new usage is written straight to the field, so updateFormat has to run again before the
        // upload.
        texture->usageMode = c.usage;
        texture->updateFormat();
        EXPECT_EQ(texture->textureFormat, c.format);
        // For 8 x 8 with four levels this is 112 bytes in DXT5, 56 in DXT1 and 340 in RGBA, so an
        // upload sized for the wrong format shows in dataSize as well.
        const uint64_t bytes = chainBytes(8, 8, c.format, 4);
        const std::vector<uint8_t> pixels = patternBytes(static_cast<size_t>(bytes), 1);
        ASSERT_TRUE(texture->uploadOutput(pixels.data(), 8, 8, 0));
        ASSERT_EQ(device->uploads.size(), 1u);
        EXPECT_EQ(device->uploads[0].format, static_cast<int32_t>(c.format));
        EXPECT_EQ(static_cast<uint64_t>(device->uploads[0].dataSize), bytes);
        EXPECT_EQ(device->uploads[0].usageMode, c.usage);
    }
}

TEST_F(ProceduralTextureAssetTest, AnImageWhoseLevelsDoNotFitTheUploadIsRefusedWithAReport) {
    ProceduralTextureAsset* texture = makeAsset(kProceduralOutputRgba);
    // Only four bytes stand behind the pointer, far fewer than some of the cases claim. The
    // refusal must therefore come before any pixel is read.
    const uint8_t pixel[4] = {};
    struct Case {
        int32_t width, height, mipCount;
    };
    // In turn: no width, a negative height, four levels where 4 x 4 has only three, and a size of
    // 65535 x 65535 x 4 = 17179344900 bytes, which does not fit in 32 bits. The device's records
    // are never cleared in the loop, so an upload by any case would also fail the later ones.
    for (const Case& c : {Case{0, 4, 1}, Case{4, -1, 1}, Case{4, 4, 4}, Case{65535, 65535, 1}}) {
        SCOPED_TRACE(c.width);
        ReportCapture reports;
        EXPECT_FALSE(texture->uploadOutput(pixel, c.width, c.height, c.mipCount));
        EXPECT_EQ(reports.count(), 1u);
        EXPECT_TRUE(device->uploads.empty());
    }
}

TEST_F(ProceduralTextureAssetTest, TheReadableCopyHoldsOnlyTheTopLevelAndOnlyWhenTheMaterialAsksForIt) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        // The material's flag decides whether uploadOutput keeps a copy, so it is set before the
        // image arrives.
        material->flags = keep ? kProceduralMaterialKeepReadable : 0;
        ProceduralTextureAsset* texture = makeAsset(kProceduralOutputRgba);
        const std::vector<uint8_t> pixels =
            patternBytes(static_cast<size_t>(chainBytes(4, 4, kTextureFormatR8G8B8A8, 3)), 9);
        ASSERT_TRUE(texture->uploadOutput(pixels.data(), 4, 4, 0));
        if (!keep) {
            EXPECT_TRUE(texture->storedPixels.empty());
            continue;
        }
        // The uploaded chain has 84 bytes, but only the 64 of the 4 x 4 top level are kept. They
        // lie at the front of the chain, which is why the comparison below starts at
        // pixels.begin().
        ASSERT_EQ(texture->storedPixels.size(), 4u * 4u * 4u);
        EXPECT_TRUE(std::equal(texture->storedPixels.begin(), texture->storedPixels.end(), pixels.begin()));
        EXPECT_EQ(texture->storedWidth, 4);
        EXPECT_EQ(texture->storedHeight, 4);
        // The count still names the three levels of the uploaded image, although the copy holds
        // one. It cannot be used to work out the size of storedPixels.
        EXPECT_EQ(texture->storedMipCount, 3);
        EXPECT_EQ(texture->storedFormat, kTextureFormatR8G8B8A8);
    }
}

// The script's array is width x height pixels; the asset writes only the part of the rectangle inside the
// image. The expected destination is computed pixel by pixel from the rectangle.
TEST_F(ProceduralTextureAssetTest, ReadPixelsCopiesOnlyTheRequestedRectangleClippedToTheImage) {
    material->flags = kProceduralMaterialKeepReadable;
    ProceduralTextureAsset* texture = makeAsset(kProceduralOutputRgba);
    const int32_t side = 64;
    const std::vector<uint8_t> pixels =
        patternBytes(static_cast<size_t>(chainBytes(side, side, kTextureFormatR8G8B8A8, 7)), 3);
    ASSERT_TRUE(texture->uploadOutput(pixels.data(), side, side, 0));

    struct Case {
        int32_t x, y, width, height;
    };
    // {60, 62, 8, 8} keeps 4 x 2 pixels, and {-3, -2, 6, 5} keeps 3 x 3, placed from column 3, row
    // 2 of the array. {70, 0, 4, 4} misses the image, {0, 5, 0, 5} is empty, and {-10, -10, 84,
    // 84} overhangs by 10 on every side. In the last case x + width is 2147483647, the largest
    // 32-bit signed value.
    const Case cases[] = {{0, 0, 1, 1},   {10, 20, 5, 3},       {60, 62, 8, 8}, {-3, -2, 6, 5},
                          {0, 0, 64, 64}, {70, 0, 4, 4},        {0, 5, 0, 5},   {-10, -10, 84, 84},
                          {63, 63, 1, 1}, {2147483640, 0, 7, 1}};
    const uint8_t untouched = 0xA5;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
        // Guard bytes after the array show any write past it.
        const size_t arrayBytes = static_cast<size_t>(c.width) * static_cast<size_t>(c.height) * 4;
        std::vector<uint8_t> destination(arrayBytes + 64, untouched);
        // A rectangle that is empty or lies wholly outside the image still succeeds; it just
        // writes nothing.
        ASSERT_TRUE(texture->readPixels(c.x, c.y, c.width, c.height, destination.data()));
        std::vector<uint8_t> expected(arrayBytes + 64, untouched);
        for (int64_t row = 0; row < c.height; ++row) {
            for (int64_t column = 0; column < c.width; ++column) {
                // The 64-bit column widens the sum, so the expected position cannot overflow even
                // for the case with x = 2147483640.
                const int64_t sx = c.x + column;
                const int64_t sy = c.y + row;
                // Pixels outside the image keep the filler value, so the asset may neither clear
                // them nor move the visible part to the start of the array.
                if (sx < 0 || sy < 0 || sx >= side || sy >= side) {
                    continue;
                }
                // The destination steps by the rectangle's width and the source by the image's.
                // For {60, 62, 8, 8}, row 1, column 2 goes to byte (1 * 8 + 2) * 4 = 40 and comes
                // from byte (63 * 64 + 62) * 4 = 16376.
                std::memcpy(&expected[static_cast<size_t>((row * c.width + column) * 4)],
                            &pixels[static_cast<size_t>((sy * side + sx) * 4)], 4);
            }
        }
        EXPECT_EQ(destination, expected);
    }
    std::vector<uint8_t> destination(16, untouched);
    // A negative size is refused outright, unlike a width of 0, which succeeds.
    EXPECT_FALSE(texture->readPixels(0, 0, -1, 4, destination.data()));
}

TEST_F(ProceduralTextureAssetTest,
       ReadPixelsWarnsForAnOutputThatIsNotRgbaAndForAMaterialWithoutReadableCopies) {
    std::vector<uint8_t> destination(64);
    {
        // The material does keep copies here, so the output type is what stands in the way.
        material->flags = kProceduralMaterialKeepReadable;
        ProceduralTextureAsset* texture = makeAsset(kProceduralOutputCompressedAlpha);
        // The capture starts after makeAsset, so it counts only what readPixels reports.
        ReportCapture reports;
        EXPECT_FALSE(texture->readPixels(0, 0, 2, 2, destination.data()));
        EXPECT_EQ(reports.count(), 1u);
    }
    {
        // This block differs from the next one only in the material's flag, and neither asset has
        // an image. The warning is therefore about the missing flag and not about the missing
        // pixels.
        material->flags = 0;
        ProceduralTextureAsset* texture = makeAsset(kProceduralOutputRgba);
        ReportCapture reports;
        EXPECT_FALSE(texture->readPixels(0, 0, 2, 2, destination.data()));
        EXPECT_EQ(reports.count(), 1u);
    }
    {
        // Keeping copies, but nothing generated yet: false without a warning.
        material->flags = kProceduralMaterialKeepReadable;
        ProceduralTextureAsset* texture = makeAsset(kProceduralOutputRgba);
        ReportCapture reports;
        EXPECT_FALSE(texture->readPixels(0, 0, 2, 2, destination.data()));
        EXPECT_EQ(reports.count(), 0u);
    }
    // An asset that was never attached has no material to ask, and readPixels must answer false
    // rather than follow a null pointer.
    ProceduralTextureAsset* orphan =
        ProceduralTextureAsset::createRuntime(kAwakeFieldsCopied, kMemLabelTexture);
    EXPECT_FALSE(orphan->readPixels(0, 0, 2, 2, destination.data()));
}

TEST_F(ProceduralTextureAssetTest, TheStoredFormReadsBackAndWritesTheSameBytes) {
    {
        ProceduralTextureAsset* source = makeAsset(kProceduralOutputRgba);
        source->setName("Stones_Diffuse");
        source->linkedUid = 0x11223344u;
        source->outputKey = 0x55667788u;
        source->outputIdentifier = -7;
        source->alphaSourceIdentifier = 3;
        source->alphaSourceUid = 0xA1A2A3A4u;
        source->alphaSourceKey = 0xB1B2B3B4u;
        source->alphaFromFirstChannel = 0;
        source->linkOption = 12;
        source->settings.filterMode = 2;
        source->settings.wrapMode = 1;
        const std::vector<uint8_t> pixels = patternBytes(2 * 3 * 4, 77);
        // The copy is filled by hand, since the material does not ask for one here. Its 2 * 3 * 4
        // = 24 bytes and its two levels (2 x 3, 1 x 1) fit the four words below, because pixels
        // that do not match would be dropped on reading.
        source->storedPixels.resize(pixels.size());
        std::memcpy(source->storedPixels.data(), pixels.data(), pixels.size());
        source->storedWidth = 2;
        source->storedHeight = 3;
        source->storedMipCount = 2;
        source->storedFormat = kTextureFormatR8G8B8A8;
        source->usageMode = 4;
        source->colorSpaceFlag = 1;
        const uint32_t flags = 0;
        DynamicArray<uint8_t> bytes = writeObjectStream(*source, flags);

        // The copy starts with another output type, so the RGBA type checked below can only have
        // come from the stream.
        ProceduralTextureAsset* copy = makeAsset(kProceduralOutputCompressed);
        ASSERT_TRUE(readObjectStream(*copy, bytes));
        EXPECT_EQ(std::string(copy->getName()), "Stones_Diffuse");
        EXPECT_EQ(copy->linkedUid, source->linkedUid);
        EXPECT_EQ(copy->outputKey, source->outputKey);
        EXPECT_EQ(copy->outputIdentifier, -7);
        EXPECT_EQ(copy->alphaSourceIdentifier, 3);
        EXPECT_EQ(copy->alphaSourceUid, source->alphaSourceUid);
        EXPECT_EQ(copy->alphaSourceKey, source->alphaSourceKey);
        EXPECT_EQ(copy->alphaFromFirstChannel, 0);
        EXPECT_EQ(copy->linkOption, 12);
        EXPECT_EQ(copy->outputType, kProceduralOutputRgba);
        EXPECT_EQ(copy->settings.filterMode, 2);
        EXPECT_EQ(copy->settings.wrapMode, 1);
        // The form with both end iterators also compares the lengths, so missing or extra pixels
        // fail as well.
        EXPECT_TRUE(
            std::equal(copy->storedPixels.begin(), copy->storedPixels.end(), pixels.begin(), pixels.end()));
        EXPECT_EQ(copy->storedWidth, 2);
        EXPECT_EQ(copy->storedHeight, 3);
        EXPECT_EQ(copy->storedMipCount, 2);
        EXPECT_EQ(copy->storedFormat, kTextureFormatR8G8B8A8);
        EXPECT_EQ(copy->usageMode, 4);
        EXPECT_EQ(copy->colorSpaceFlag, 1);
        // Writing the copy again also covers stored values that have no check of their own above.
        // Both writes must use the same flags to be comparable.
        EXPECT_EQ(assetBytesOf(writeObjectStream(*copy, flags)), assetBytesOf(bytes));
    }
}

TEST_F(ProceduralTextureAssetTest, AConvertingReadAgainstItsOwnTypeTreeGivesTheSameTexture) {
    ProceduralTextureAsset* source = makeAsset(kProceduralOutputRgba);
    source->setName("Tree");
    source->linkedUid = 0x01020304u;
    source->outputKey = 0x05060708u;
    source->alphaSourceIdentifier = 9;
    source->storedPixels.resize(2 * 2 * 4);
    for (size_t i = 0; i < source->storedPixels.size(); ++i) {
        source->storedPixels[i] = static_cast<uint8_t>(i + 1);
    }
    source->storedWidth = 2;
    source->storedHeight = 2;
    source->storedMipCount = 2;
    source->storedFormat = kTextureFormatR8G8B8A8;
    source->usageMode = 3;
    TypeTree tree;
    // The tree describes the same class that writes the bytes, so the converting read meets no
    // differences and must find every field by way of the tree.
    TypeTreeBuilder builder(&tree, 0, source, sizeof(ProceduralTextureAsset));
    source->transferTypeTree(builder);
    const DynamicArray<uint8_t> bytes = writeObjectStream(*source, 0);
    ProceduralTextureAsset* copy = makeAsset(kProceduralOutputCompressed);
    readObjectConverting(*copy, tree, bytes);
    EXPECT_EQ(copy->linkedUid, 0x01020304u);
    EXPECT_EQ(copy->outputKey, 0x05060708u);
    EXPECT_EQ(copy->outputType, kProceduralOutputRgba);
    EXPECT_EQ(copy->storedPixels.size(), 16u);
    // Fields not checked one by one here, such as the name and the usage, are covered by the equal
    // bytes.
    EXPECT_EQ(assetBytesOf(writeObjectStream(*copy, 0)), assetBytesOf(bytes));
}

TEST_F(ProceduralTextureAssetTest, AStoredOutputTypeOutsideTheFourTypesReadsAsTheFirst) {
    // -1 and 4 lie directly on either side of the four types, and 1000 lies far outside.
    for (int32_t stored : {-1, 4, 1000}) {
        SCOPED_TRACE(stored);
        ProceduralTextureAsset* source = makeAsset(kProceduralOutputRgba);
        // Set only after makeAsset has run updateFormat, so the asset goes through its normal
        // setup with a valid type and only the stream gets the odd one.
        source->outputType = stored;
        DynamicArray<uint8_t> bytes = writeObjectStream(*source, 0);
        ProceduralTextureAsset* copy = makeAsset(kProceduralOutputRgba);
        ASSERT_TRUE(readObjectStream(*copy, bytes));
        EXPECT_EQ(copy->outputType, kProceduralOutputCompressedAlpha);
    }
}

// Stored pixels are outside bytes: a copy whose bytes are not one level of its four words is dropped with
// a report, and the asset shows the placeholder; one that matches is shown at awake as a single level.
TEST_F(ProceduralTextureAssetTest, StoredPixelsAreKeptOnlyWhenTheyAreOneImageOfTheirFourWords) {
    struct Case {
        const char* what;
        int32_t width, height, mipCount;
        TextureFormat format;
        size_t bytes;
        bool kept;
    };
    // Most refused rows are wrong in a single respect. The row with negative height has the 64
    // bytes of a 4 x 4 image, the block row the 16 bytes a 4 x 4 DXT5 level really takes, and the
    // one with mip count 0 the right 16 bytes for 2 x 2. Here 0 does not mean the full chain, as
    // it does for uploadOutput.
    const Case cases[] = {
        {"one RGBA level", 4, 2, 3, kTextureFormatR8G8B8A8, 4 * 2 * 4, true},
        {"one ARGB level", 2, 2, 1, kTextureFormatA8R8G8B8, 2 * 2 * 4, true},
        {"shorter than w x h x 4", 4, 4, 1, kTextureFormatR8G8B8A8, 4 * 4 * 4 - 1, false},
        {"longer than w x h x 4", 4, 4, 1, kTextureFormatR8G8B8A8, 4 * 4 * 4 + 4, false},
        // 0x10000 x 0x4001 x 4 wraps to 0x40000 in 32 bits.
        {"format 4 with width 0x10000", 0x10000, 0x4001, 1, kTextureFormatR8G8B8A8, 0x40000, false},
        {"a block format", 4, 4, 1, kTextureFormatDxt5, 16, false},
        {"width 0", 0, 4, 1, kTextureFormatR8G8B8A8, 16, false},
        {"negative height", 4, -4, 1, kTextureFormatR8G8B8A8, 64, false},
        {"mip count 0", 2, 2, 0, kTextureFormatR8G8B8A8, 16, false},
        {"more levels than the size has", 2, 2, 3, kTextureFormatR8G8B8A8, 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProceduralTextureAsset* source = makeAsset(kProceduralOutputRgba);
        const std::vector<uint8_t> pixels = patternBytes(c.bytes, 21);
        source->storedPixels.resize(c.bytes);
        std::memcpy(source->storedPixels.data(), pixels.data(), c.bytes);
        source->storedWidth = c.width;
        source->storedHeight = c.height;
        source->storedMipCount = c.mipCount;
        source->storedFormat = c.format;
        DynamicArray<uint8_t> bytes = writeObjectStream(*source, 0);

        // createRuntime would awake the object at once. This one is only produced and registered,
        // so that the read comes first and awake then meets the stored pixels.
        auto* copy = static_cast<ProceduralTextureAsset*>(
            produceObject(ProceduralTextureAsset::kClassId, 0, kMemLabelTexture, kCreateRegistered));
        ReportCapture reports;
        ASSERT_TRUE(readObjectStream(*copy, bytes));
        // The check belongs to the read: unfit pixels must be reported and dropped before awake
        // runs.
        EXPECT_EQ(reports.count(), c.kept ? 0u : 1u);
        device->clearTextureRecords();
        copy->awake(kAwakeLoadedOnMainThread);
        ASSERT_EQ(device->uploads.size(), 1u);
        const RecordedTextureUpload& upload = device->uploads[0];
        if (c.kept) {
            EXPECT_EQ(copy->uploadState, kProceduralUploadStoredPixels);
            EXPECT_EQ(upload.width, c.width);
            EXPECT_EQ(upload.height, c.height);
            EXPECT_EQ(upload.format, static_cast<int32_t>(c.format));
            // One level is uploaded even where the stored count says 3, because the copy holds no
            // pixels for the smaller ones.
            EXPECT_EQ(upload.mipCount, 1);
            EXPECT_EQ(upload.pixels, pixels);
            // Once shown, the stored bytes are given up; the size remains known through
            // getDataWidth.
            EXPECT_TRUE(copy->storedPixels.empty());
            EXPECT_EQ(copy->getDataWidth(), c.width);
        } else {
            EXPECT_EQ(copy->uploadState, kProceduralUploadPlaceholder);
            EXPECT_EQ(upload.width, 1);
            EXPECT_TRUE(copy->storedPixels.empty());
            EXPECT_EQ(copy->storedWidth, 0);
        }
    }
}

TEST_F(ProceduralTextureAssetTest, AStoredPixelCountBeyondTheStreamReadsNoPixels) {
    ProceduralTextureAsset* source = makeAsset(kProceduralOutputRgba);
    DynamicArray<uint8_t> bytes = writeObjectStream(*source, 0);
    // The stored pixels' count stands before the four words and the usage and colour-space words.
    const size_t countAt = bytes.size() - 6 * 4 - 4;
    uint32_t count = 0;
    std::memcpy(&count, bytes.data() + countAt, 4);
    // An empty array must show a count of 0 here. If the stored layout changes, this check is
    // meant to stop the test before it overwrites some other field.
    ASSERT_EQ(count, 0u);
    count = 0xFFFFFFF0u;
    std::memcpy(bytes.data() + countAt, &count, 4);
    ProceduralTextureAsset* copy = makeAsset(kProceduralOutputRgba);
    ReportCapture reports;
    // The result is left unchecked on purpose of the test's scope: what matters is that no pixels
    // arrive and that something is reported.
    readObjectStream(*copy, bytes);
    EXPECT_TRUE(copy->storedPixels.empty());
    EXPECT_GE(reports.count(), 1u);
}

TEST_F(ProceduralTextureAssetTest, ACloneForAnotherMaterialShowsTheSameOutputAndReplacesTheSourceTexture) {
    ProceduralTextureAsset* source = makeAsset(kProceduralOutputCompressed);
    source->setName("Out");
    // The identifying values are all different, so two fields swapped in the clone would be
    // noticed.
    source->linkedUid = 5;
    source->outputKey = 6;
    source->outputIdentifier = 7;
    source->alphaSourceIdentifier = 8;
    source->alphaSourceUid = 9;
    source->alphaSourceKey = 10;
    source->alphaFromFirstChannel = 0;
    source->linkOption = 11;
    // Usage 3 turns the compressed type into DXT5, so the format checked on the clone shows that
    // the usage was carried over as well as the type.
    source->setUsageMode(3);
    source->updateFormat();
    ProceduralMaterial* other = ProceduralMaterial::createRuntime(kAwakeFieldsCopied, kMemLabelRuntimeAssets);
    ProceduralTextureAsset* clone = ProceduralTextureAsset::cloneForMaterial(*source, other);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getMaterial(), other);
    EXPECT_EQ(std::string(clone->getName()), "Out");
    EXPECT_EQ(clone->linkedUid, 5u);
    EXPECT_EQ(clone->outputKey, 6u);
    EXPECT_EQ(clone->outputIdentifier, 7);
    EXPECT_EQ(clone->alphaSourceIdentifier, 8);
    EXPECT_EQ(clone->alphaSourceUid, 9u);
    EXPECT_EQ(clone->alphaSourceKey, 10u);
    EXPECT_EQ(clone->alphaFromFirstChannel, 0);
    EXPECT_EQ(clone->linkOption, 11);
    EXPECT_EQ(clone->outputType, kProceduralOutputCompressed);
    EXPECT_EQ(clone->textureFormat, kTextureFormatDxt5);
    EXPECT_EQ(clone->usageMode, 3);
    // The clone has a device texture of its own and remembers the source's id as the one it is to
    // replace. The flag checked below marks that replacement as pending.
    EXPECT_EQ(clone->replacedTexture, source->textureId);
    EXPECT_NE(clone->textureId, source->textureId);
    EXPECT_NE(clone->uploadFlags & kProceduralUploadReplaceInMaterial, 0u);
    const std::vector<uint8_t> pixels =
        patternBytes(static_cast<size_t>(chainBytes(4, 4, kTextureFormatDxt5, 1)), 0);
    ASSERT_TRUE(clone->uploadOutput(pixels.data(), 4, 4, 1));
    // The first generated image settles the replacement, so the flag must be gone after it.
    EXPECT_EQ(clone->uploadFlags & kProceduralUploadReplaceInMaterial, 0u);
}

// After an unload the device has no texture to update: the same image again makes it anew.
TEST_F(ProceduralTextureAssetTest, AnImageAfterTheDeviceTextureWasReleasedCreatesItAnew) {
    ProceduralTextureAsset* texture = makeAsset(kProceduralOutputRgba);
    const std::vector<uint8_t> pixels =
        patternBytes(static_cast<size_t>(chainBytes(4, 4, kTextureFormatR8G8B8A8, 3)), 2);
    ASSERT_TRUE(texture->uploadOutput(pixels.data(), 4, 4, 0));
    texture->unloadFromDevice(false);
    // Also clears whatever the unload recorded, so the empty deletion list below speaks only for
    // the second upload: it must not delete a texture that is already gone.
    device->clearTextureRecords();
    ASSERT_TRUE(texture->uploadOutput(pixels.data(), 4, 4, 0));
    ASSERT_EQ(device->uploads.size(), 1u);
    EXPECT_EQ(device->uploads[0].flags, 1);
    EXPECT_TRUE(device->deleted.empty());
    EXPECT_NE(texture->uploadFlags & kProceduralUploadHasDeviceTexture, 0u);
}

TEST_F(ProceduralTextureAssetTest, ReleasingTheDeviceTextureDeletesItOnceAndForgetsTheUpload) {
    ProceduralTextureAsset* texture = makeAsset(kProceduralOutputRgba);
    // The placeholder is the device texture being released. The second call finds none and must
    // not delete the same id again.
    texture->releaseDeviceTexture();
    texture->releaseDeviceTexture();
    ASSERT_EQ(device->deleted.size(), 1u);
    EXPECT_EQ(device->deleted[0], texture->textureId);
    EXPECT_EQ(texture->uploadState, kProceduralUploadNothing);
    EXPECT_EQ(texture->uploadFlags & kProceduralUploadHasDeviceTexture, 0u);
    // The size and format are checked only after this call; the release before it is checked for
    // the state and the flag alone.
    texture->resetUpload();
    EXPECT_EQ(texture->getDataWidth(), 0);
    EXPECT_EQ(texture->uploadedFormat, kProceduralNoFormat);
}

} // namespace vireo
