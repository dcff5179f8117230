// The built-in textures: their texels (radial falloff, dither slices, the ramp, the flat normal), a second
// creation that changes nothing, the binding records and the dimension table with and without volume
// textures.
#include "gfx/textures/BuiltinTextures.h"

#include "gfx/textures/Texture2D.h"
#include "gfx/textures/VolumeTexture.h"
#include "support/TextureTestWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

namespace {

// One table shared by the sink and the tests. It is static, so it outlives a single test, and the
// constructor's null fill runs just once.
std::vector<Texture*>& builtinTestRecords() {
    static std::vector<Texture*> records(kBuiltinTextureBindingCount, nullptr);
    return records;
}

// Keeps the last texture reported for a record and ignores the third argument. The index is not
// checked, so a record has to lie in 0 to kBuiltinTextureBindingCount - 1.
void builtinTestSink(int32_t record, Texture* texture, int32_t) {
    builtinTestRecords()[static_cast<size_t>(record)] = texture;
}

} // namespace

class BuiltinTexturesWorld : public TextureTestWorld {
protected:
    void SetUp() override {
        TextureTestWorld::SetUp();
        // Without this refill a pointer from the previous test's world would remain, and the test
        // that expects record 12 to be null would depend on test order.
        builtinTestRecords().assign(kBuiltinTextureBindingCount, nullptr);
        // Has to be in place before a test calls createBuiltinTextures, or the bindings made there
        // go unrecorded.
        setBuiltinTextureBindingSink(builtinTestSink);
    }
    void TearDown() override {
        // The sink goes first, so nothing bound during the reset can reach the table; the base
        // world goes last, after the textures made in it.
        setBuiltinTextureBindingSink(nullptr);
        resetBuiltinTextures();
        TextureTestWorld::TearDown();
    }
};

TEST_F(BuiltinTexturesWorld, TheFalloffTheRampAndTheFlatNormalHoldTheirTexels) {
    createBuiltinTextures();
    Texture2D* falloff = getBuiltinFalloffTexture();
    ASSERT_NE(falloff, nullptr);
    // Row 32, column 32 of a 64-wide texture with one byte per texel: index 2080, the centre. The
    // next two are the left edge of that row and a corner.
    EXPECT_EQ(falloff->pixelData[32 * 64 + 32], 255);
    EXPECT_EQ(falloff->pixelData[32 * 64 + 0], 0);
    EXPECT_EQ(falloff->pixelData[0], 0);
    EXPECT_EQ(falloff->settings.wrapMode, kTextureWrapClamp);
    Texture2D* ramp = getBuiltinRampTexture();
    ASSERT_NE(ramp, nullptr);
    // Row 1, column 200 of a 256-wide texture with four bytes per texel: byte (256 + 200) * 4 =
    // 1824. First and last channel both equal the column.
    const uint8_t* texel = ramp->pixelData + (1 * 256 + 200) * 4;
    EXPECT_EQ(texel[0], 200);
    EXPECT_EQ(texel[3], 200);
    Texture2D* white = getBuiltinWhiteTexture();
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->settings.anisoLevel, 0);
    EXPECT_EQ(white->getInheritedFlags(), kBuiltinTextureHideFlags);
    // The class is asserted first because the static_cast below checks nothing itself.
    ASSERT_EQ(builtinTestRecords()[7]->getClassId(), Texture2D::kClassId);
    const uint8_t* normal = static_cast<Texture2D*>(builtinTestRecords()[7])->pixelData;
    EXPECT_EQ(normal[0], 127);
    EXPECT_EQ(normal[2], 255);
    EXPECT_EQ(getBuiltinAttenuationTexture()->format, kTextureFormatUnorm16);
}

TEST_F(BuiltinTexturesWorld, TheDitherSlicesFollowTheThresholdPattern) {
    createBuiltinTextures();
    auto* dither = static_cast<VolumeTexture*>(getBuiltinDitherTexture());
    ASSERT_NE(dither, nullptr);
    EXPECT_EQ(dither->settings.filterMode, kTextureFilterPoint);
    const auto count = [&](int32_t slice) {
        int32_t set = 0;
        for (int32_t t = 0; t < 16; ++t) {
            set += dither->pixelData[slice * 16 + t] == 0xFF ? 1 : 0;
        }
        return set;
    };
    // Sixteen slices span the seventeen counts from 0 to 16, so one count is passed over: slice 7
    // sets 7 texels, slice 8 already 9.
    EXPECT_EQ(count(0), 0);
    EXPECT_EQ(count(7), 7);
    EXPECT_EQ(count(15), 16);
    // Slice 8: only thresholds 7 and 9 (texels 1, 3, 4, 6, 7, 9, 11, 12 and 14).
    EXPECT_EQ(count(8), 9);
    EXPECT_EQ(dither->pixelData[8 * 16 + 7], 0xFF);
    EXPECT_EQ(dither->pixelData[8 * 16 + 5], 0);
    EXPECT_EQ(builtinTestRecords()[12], dither);
}

TEST_F(BuiltinTexturesWorld, ASecondCreationChangesNothing) {
    createBuiltinTextures();
    Texture2D* white = getBuiltinWhiteTexture();
    // Taken after the first creation, so equal counts below mean that the second one sent nothing
    // to the device.
    const size_t uploads = device->uploads.size();
    createBuiltinTextures();
    EXPECT_EQ(getBuiltinWhiteTexture(), white);
    EXPECT_EQ(device->uploads.size(), uploads);
    TextureId black = 0;
    getBlackTextureId(black);
    EXPECT_EQ(black, getBuiltinBlackTexture()->textureId);
}

TEST_F(BuiltinTexturesWorld, WithoutVolumeTexturesTheDitherRecordAndTheVolumeEntryStayEmpty) {
    // Cleared before the creation, which is when the dither volume would be made and bound.
    getGraphicsCaps().hasVolumeTextures = 0;
    createBuiltinTextures();
    EXPECT_EQ(builtinTestRecords()[12], nullptr);
    EXPECT_EQ(getDefaultTextureForDimension(3), nullptr);
    ASSERT_NE(getDefaultTextureForDimension(2), nullptr);
    EXPECT_EQ(getDefaultTextureForDimension(2)->getDataWidth(), 16);
    ASSERT_NE(getDefaultTextureForDimension(4), nullptr);
    EXPECT_EQ(getDefaultTextureForDimension(4)->getDimension(), kTextureDimensionCube);
    // A dimension outside the table falls back to the ramp, unlike dimension 3 above, which is a
    // known entry left null.
    EXPECT_EQ(getDefaultTextureForDimension(-1), getBuiltinRampTexture());
}

} // namespace vireo
