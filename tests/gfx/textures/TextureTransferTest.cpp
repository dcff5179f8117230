// The stored forms of the texture classes: round trips through a package written by the test package
// writer in both byte orders (16-bit pixels swapped with the package), and stored textures whose sizes,
// format or pixel data do not agree, which are refused at load with nothing read past the data.
#include "gfx/textures/Texture2D.h"

#include "TexturePackages.h"
#include "support/ReportCapture.h"
#include "support/TextureTestWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace vireo {

namespace {

// Covers all images, mip levels included. As 31 is odd, the bytes (7, 38, 69 and so on) do not
// repeat within 256, so a shifted copy or a 16-bit pixel left unswapped shows up.
void fillPattern(Texture2D& texture) {
    const uint32_t size = static_cast<uint32_t>(texture.bytesPerImage * texture.imageCount);
    for (uint32_t i = 0; i < size; ++i) {
        texture.pixelData[i] = static_cast<uint8_t>(i * 31 + 7);
    }
}

// Offsets of the stored 2D fields after the name ("tex" with its length word, aligned to 8 bytes).
inline constexpr size_t kNameBytes = 8;
inline constexpr size_t kWidthAt = kNameBytes;
inline constexpr size_t kHeightAt = kNameBytes + 4;
inline constexpr size_t kImageSizeAt = kNameBytes + 8;
inline constexpr size_t kFormatAt = kNameBytes + 12;
// The flag is a single byte, yet the next field starts four bytes on, so a test that damages it
// writes one byte and not a word.
inline constexpr size_t kMipFlagAt = kNameBytes + 16;
inline constexpr size_t kImageCountAt = kNameBytes + 20;
// This is offset 60: the count of pixel bytes is stored there and the bytes themselves start at
// 64.
inline constexpr size_t kDataCountAt = kNameBytes + 52;

// Writes the word in the machine's own byte order and checks no bounds; the four bytes from the
// offset on must lie inside the array.
void putWord(DynamicArray<uint8_t>& bytes, size_t at, uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

} // namespace

// One way to spoil a valid stored texture. The damage is a plain function pointer, so the lambdas
// in the table may capture nothing.
struct StoredTextureDamageCase {
    const char* name;
    void (*damage)(DynamicArray<uint8_t>& bytes);
};

class StoredTextureDamageTest : public TextureTestWorld,
                                public testing::WithParamInterface<StoredTextureDamageCase> {};

TEST_F(TextureTestWorld, EveryStoredFieldOfA2DTextureRoundTripsThroughAPackageInBothByteOrders) {
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian package" : "little-endian package");
        Texture2D* original = createRuntimeTexture2D(kMemLabelTexture);
        original->setName("bricks");
        ASSERT_TRUE(original->initTexture(6, 5, kTextureFormatR5G6B5, kTextureInitMipMaps, 2, nullptr));
        fillPattern(*original);
        // In order: filter mode, anisotropy level, mip bias and wrap mode, as the checks after the
        // read show. All four differ, so fields read in the wrong order are noticed.
        original->settings = TextureSettings{2, 4, -0.5f, 1};
        original->usageMode = 3;
        original->colorSpaceFlag = 1;
        original->isReadable = 0;
        PackageWriter writer(kPackageNewestFormatVersion, bigEndian);
        writer.addClassType(*original);
        // The package writer swaps the fields its type tree names; a big-endian package also holds its
        // 16-bit pixels big-endian, so those are swapped here for the write and back after it.
        const size_t pixelBytes = static_cast<size_t>(original->bytesPerImage) * 2;
        // The loop condition includes bigEndian, so for a little-endian package both calls do
        // nothing. The second call matters because the original's pixels are compared with the
        // read ones further down.
        const auto swapPixelWords = [&] {
            for (size_t at = 0; bigEndian && at + 1 < pixelBytes; at += 2) {
                std::swap(original->pixelData[at], original->pixelData[at + 1]);
            }
        };
        swapPixelWords();
        writer.addLiveObject(1, *original);
        swapPixelWords();
        const DynamicArray<uint8_t> bytes = writer.write();
        ReportCapture reports;
        Object* object = readTexturePackageObject(bytes, 1, 21);
        ASSERT_NE(object, nullptr);
        // The first message is looked up only when there is one, so a clean read does not index an
        // empty list.
        EXPECT_EQ(reports.count(), 0u) << (reports.count() != 0 ? reports.messages[0] : "");
        auto* read = static_cast<Texture2D*>(object);
        EXPECT_STREQ(read->getName(), "bricks");
        EXPECT_EQ(read->width, 6);
        EXPECT_EQ(read->height, 5);
        EXPECT_EQ(read->format, kTextureFormatR5G6B5);
        EXPECT_EQ(read->imageCount, 2);
        EXPECT_TRUE(read->hasMipMaps());
        EXPECT_EQ(read->isReadable, 0);
        EXPECT_EQ(read->usageMode, 3);
        EXPECT_EQ(read->colorSpaceFlag, 1);
        EXPECT_EQ(read->settings.filterMode, 2);
        EXPECT_EQ(read->settings.anisoLevel, 4);
        EXPECT_EQ(read->settings.mipBias, -0.5f);
        EXPECT_EQ(read->settings.wrapMode, 1);
        // The sizes must agree before the comparison below, which reads that many bytes from both
        // textures.
        ASSERT_EQ(read->bytesPerImage, original->bytesPerImage);
        ASSERT_NE(read->pixelData, nullptr);
        EXPECT_EQ(std::memcmp(read->pixelData, original->pixelData,
                              static_cast<size_t>(original->bytesPerImage) * 2),
                  0);
        // The object was read but never registered, unlike the original, which goes through
        // destroyObject.
        deleteObjectWithoutUnregister(object);
        destroyObject(original);
    }
}

TEST_P(StoredTextureDamageTest, IsRefusedWithAReportAndLeavesAnEmptyTexture) {
    Texture2D* original = createRuntimeTexture2D(kMemLabelTexture);
    // The field offsets above hold only for a name of three letters: a length word, three
    // characters and one byte of padding make 8.
    original->setName("tex");
    ASSERT_TRUE(original->initTexture(8, 8, kTextureFormatR8G8B8A8, kTextureInitMipMaps, 1, nullptr));
    fillPattern(*original);
    // The object's stream is written without a package around it, so the offsets count from the
    // first byte.
    DynamicArray<uint8_t> bytes = writeObjectStream(*original, 0);
    uint32_t width = 0;
    std::memcpy(&width, bytes.data() + kWidthAt, 4);
    // If a field is added or moved, this stops the test before the damage lands in the wrong place
    // and passes for another reason.
    ASSERT_EQ(width, 8u) << "the stored layout moved";
    GetParam().damage(bytes);
    Texture2D* read = createRuntimeTexture2D(kMemLabelTexture);
    ReportCapture reports;
    readObjectStream(*read, bytes);
    // One fault may bring several reports, so only the first is required.
    EXPECT_GE(reports.count(), 1u);
    EXPECT_EQ(read->pixelData, nullptr);
    EXPECT_EQ(read->width, 0);
    EXPECT_EQ(read->bytesPerImage, 0);
    // An upload of the refused texture must send nothing to the device, as there are no pixels to
    // send.
    read->upload();
    EXPECT_TRUE(device->uploads.empty());
}

// The valid image is 8 x 8 with its mip levels, (64 + 16 + 4 + 1) * 4 = 340 bytes. Each row breaks
// the agreement between fields or data in one way. With the mip flag cleared, the stored size
// still counts the smaller levels. The huge height makes 8 * 4 * 0x40000000 = 2^35, which wraps to
// 0 in 32 bits. The last row ends the stream where the image count should begin.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredTextureDamageTest,
    testing::Values(
        StoredTextureDamageCase{"DataShorterThanTheImage",
                                [](DynamicArray<uint8_t>& b) {
                                    // The count and the bytes present agree here at 256, enough
                                    // for level 0 only, so the fault shows only against the size
                                    // of the whole image.
                                    putWord(b, kDataCountAt, 8 * 8 * 4);
                                    b.resize(kDataCountAt + 4 + 8 * 8 * 4);
                                }},
        StoredTextureDamageCase{"ImageSizeAboveTheFormatsSize",
                                [](DynamicArray<uint8_t>& b) { putWord(b, kImageSizeAt, 4096); }},
        StoredTextureDamageCase{"MipChainClaimedWithoutItsLevels",
                                [](DynamicArray<uint8_t>& b) { b[kMipFlagAt] = 0; }},
        StoredTextureDamageCase{"ZeroWidth", [](DynamicArray<uint8_t>& b) { putWord(b, kWidthAt, 0); }},
        StoredTextureDamageCase{"HugeHeight",
                                [](DynamicArray<uint8_t>& b) { putWord(b, kHeightAt, 0x40000000u); }},
        StoredTextureDamageCase{"InvalidFormat", [](DynamicArray<uint8_t>& b) { putWord(b, kFormatAt, 77); }},
        StoredTextureDamageCase{"NoImages", [](DynamicArray<uint8_t>& b) { putWord(b, kImageCountAt, 0); }},
        StoredTextureDamageCase{"MoreImagesThanTheData",
                                [](DynamicArray<uint8_t>& b) { putWord(b, kImageCountAt, 3); }},
        StoredTextureDamageCase{"DataCountPastTheEnd",
                                [](DynamicArray<uint8_t>& b) { putWord(b, kDataCountAt, 0x7fffffffu); }},
        StoredTextureDamageCase{"CutInsideTheFields",
                                [](DynamicArray<uint8_t>& b) { b.resize(kImageCountAt); }}),
    [](const testing::TestParamInfo<StoredTextureDamageCase>& info) { return std::string(info.param.name); });

} // namespace vireo
