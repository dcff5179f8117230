// Material property blocks: adding always appends (a name may repeat with other shapes), setting replaces
// the first entry of the name when its shape matches and reports a mismatch without changing anything,
// components and colour channels (with the linear colour space), the finds by shape, texture entries, and
// a block wrapped over recorded memory.
#include "DeviceTestSupport.h"

#include "gfx/device/MaterialPropertyBlock.h"
#include "math/Color.h"
#include "math/ModuleInterfaceSlots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo {

namespace {

// Names are plain integers to the block. The tests depend on these three being different, not on
// their values.
constexpr int32_t kTint = 11;
constexpr int32_t kGloss = 12;
constexpr int32_t kMain = 13;

// The colour-space sources getActiveColorSpace reads: the setting and the device's sRGB capability.
class PropertyBlockColorSpace {
public:
    // The sources keep the addresses of this object's own members, so the object has to live as
    // long as colours are being converted. The members are already initialised when the
    // constructor body hands out their addresses.
    explicit PropertyBlockColorSpace(int32_t space) : setting(space) {
        setColorSpaceSettingSource(&setting);
        setSRGBFramebufferCapabilitySource(&capable);
    }
    ~PropertyBlockColorSpace() {
        setColorSpaceSettingSource(nullptr);
        setSRGBFramebufferCapabilitySource(nullptr);
    }
    // A copy's destructor would clear the global sources while the first object still relies on
    // them.
    PropertyBlockColorSpace(const PropertyBlockColorSpace&) = delete;
    PropertyBlockColorSpace& operator=(const PropertyBlockColorSpace&) = delete;

private:
    int32_t setting;
    // Stays 1 in both colour tests, so they differ in the setting alone.
    uint8_t capable = 1;
};

// The block stores 32-bit words, so the bits are copied as they are; converting the words as
// numbers would give wrong floats. The copy is skipped for an empty block, which may have no
// storage to point to.
std::vector<float> propertyBlockFloats(const MaterialPropertyBlock& block) {
    std::vector<float> out(block.values.size());
    if (!out.empty()) {
        std::memcpy(out.data(), block.values.data(), out.size() * sizeof(float));
    }
    return out;
}

} // namespace

// The tests expect exact counts in g_deviceTestErrors, so they need that list to be empty when
// they start.
class MaterialPropertyBlockTest : public DeviceTestFixture {};

TEST_F(MaterialPropertyBlockTest, AddingTheSameNameTwiceKeepsBothAndFindsTheFirst) {
    MaterialPropertyBlock block;
    block.addFloat(kGloss, 0.25f);
    block.addFloat(kGloss, 0.75f);
    ASSERT_EQ(block.entries.size(), 2u);
    // Offsets count words, and the first float took word 0.
    EXPECT_EQ(block.entries[1].valueOffset, 1);
    ASSERT_NE(block.findFloat(kGloss), nullptr);
    EXPECT_FLOAT_EQ(*block.findFloat(kGloss), 0.25f);
    // Each shape is found only by its own find.
    const float v[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    block.addVector(kTint, v);
    // The name exists by now, so the null results come from the shape and not from an absent
    // entry.
    EXPECT_EQ(block.findMatrix(kTint), nullptr);
    EXPECT_EQ(block.findFloat(kTint), nullptr);
    ASSERT_NE(block.findVector(kTint), nullptr);
    EXPECT_FLOAT_EQ(block.findVector(kTint)[3], 4.0f);
    // Two floats of one word each and a vector of four make six.
    EXPECT_EQ(block.values.size(), 6u);
}

TEST_F(MaterialPropertyBlockTest, SettingReplacesTheFirstEntryOrAddsOne) {
    MaterialPropertyBlock block;
    const float first[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    const float second[4] = {5.0f, 6.0f, 7.0f, 8.0f};
    block.setVector(kTint, first);
    block.setVector(kTint, second);
    // The second call wrote over the same four words, so neither the entries nor the values grew.
    ASSERT_EQ(block.entries.size(), 1u);
    EXPECT_EQ(propertyBlockFloats(block), (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));

    float matrix[16] = {};
    for (int i = 0; i < 16; ++i) {
        matrix[i] = static_cast<float>(i);
    }
    block.setMatrix(kMain, matrix);
    // Changing the last element shows that a replacement reaches the end of the sixteen floats.
    matrix[15] = -1.0f;
    block.setMatrix(kMain, matrix);
    ASSERT_EQ(block.entries.size(), 2u);
    EXPECT_EQ(block.entries[1].rows, kPropertyBlockMatrixRows);
    EXPECT_FLOAT_EQ(block.findMatrix(kMain)[15], -1.0f);

    block.setFloat(kGloss, 0.5f);
    block.setFloat(kGloss, 0.125f);
    // Three names were each set twice, which leaves one entry per name.
    EXPECT_EQ(block.entries.size(), 3u);
    EXPECT_FLOAT_EQ(*block.findFloat(kGloss), 0.125f);
    EXPECT_TRUE(g_deviceTestErrors.empty());
}

TEST_F(MaterialPropertyBlockTest, SettingAnotherShapeReportsAndChangesNothing) {
    MaterialPropertyBlock block;
    block.addFloat(kTint, 0.5f);
    const float v[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    float m[16] = {};
    // The entry is a single float, so each of these four calls brings a different shape and adds
    // one error. None of them may fall back to appending a second entry under the name.
    block.setVector(kTint, v);
    block.setMatrix(kTint, m);
    block.setComponent(kTint, 9.0f, 4, 2);
    block.setColor(kTint, ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(g_deviceTestErrors.size(), 4u);
    ASSERT_EQ(block.entries.size(), 1u);
    EXPECT_EQ(propertyBlockFloats(block), (std::vector<float>{0.5f}));
    // A texture value over a vector entry is refused the same way.
    block.addVector(kMain, v);
    block.setFlaggedValue(kMain, 2, 7u);
    EXPECT_EQ(g_deviceTestErrors.size(), 5u);
    // The vector entry was not turned into a texture entry, and no texture entry was added beside
    // it.
    EXPECT_EQ(block.findTexture(kMain), nullptr);
}

TEST_F(MaterialPropertyBlockTest, ComponentsOfAnAbsentNameStartFromZeros) {
    MaterialPropertyBlock block;
    // The arguments after the value are the column count and the component index. The missing
    // entry is created with four zeros and then word 2 is written, giving 0, 0, 3, 0.
    block.setComponent(kTint, 3.0f, 4, 2);
    ASSERT_EQ(block.entries.size(), 1u);
    EXPECT_EQ(block.entries[0].columns, 4);
    EXPECT_EQ(propertyBlockFloats(block), (std::vector<float>{0.0f, 0.0f, 3.0f, 0.0f}));
    // The column count matches the stored entry, so one word changes and the 3 from the first call
    // stays.
    block.setComponent(kTint, 5.0f, 4, 0);
    EXPECT_EQ(propertyBlockFloats(block), (std::vector<float>{5.0f, 0.0f, 3.0f, 0.0f}));
    // Two columns store two floats.
    block.setComponent(kGloss, 1.5f, 2, 1);
    EXPECT_EQ(block.entries[1].columns, 2);
    EXPECT_EQ(block.values.size(), 6u);
    // A component past the columns has no word to go to.
    block.setComponent(kGloss, 1.0f, 2, 2);
    // Two columns allow the indices 0 and 1. The entry starts at word 4, so index 2 would mean
    // word 6, just past the six stored words. The call reports an error and leaves the values
    // alone.
    EXPECT_EQ(g_deviceTestErrors.size(), 1u);
    EXPECT_EQ(block.values.size(), 6u);
}

TEST_F(MaterialPropertyBlockTest, ColourChannelsAndColoursFollowTheLinearColourSpace) {
    // Has to stay alive to the end of the test, because reading the colour back depends on the
    // colour space as well as storing it.
    PropertyBlockColorSpace linear(kColorSpaceLinear);
    MaterialPropertyBlock block;
    block.setColorChannel(kTint, 0.5f, 4, 0);
    block.setColorChannel(kTint, 0.5f, 4, 3);
    // Points into the block's value storage, so it is read before addColor below makes that
    // storage grow and possibly move.
    const float* stored = block.findVector(kTint);
    ASSERT_NE(stored, nullptr);
    EXPECT_FLOAT_EQ(stored[0], gammaToLinearChannel(0.5f));
    // Alpha is stored as given.
    EXPECT_FLOAT_EQ(stored[3], 0.5f);

    block.addColor(kMain, ColorRGBA{0.25f, 0.5f, 0.75f, 0.5f});
    EXPECT_FLOAT_EQ(block.findVector(kMain)[1], gammaToLinearChannel(0.5f));
    ColorRGBA back{};
    ASSERT_TRUE(block.getColor(kMain, back));
    // The channel went to linear and back, and rounding in the two conversions calls for a
    // tolerance. Alpha is not converted, so it is compared more strictly.
    EXPECT_NEAR(back.r, 0.25f, 1e-5f);
    EXPECT_NEAR(back.b, 0.75f, 1e-5f);
    EXPECT_FLOAT_EQ(back.a, 0.5f);
    // A name without an entry gives false.
    EXPECT_FALSE(block.getColor(kGloss, back));
}

TEST_F(MaterialPropertyBlockTest, ColoursStayAsGivenInGammaSpace) {
    PropertyBlockColorSpace gamma(kColorSpaceGamma);
    MaterialPropertyBlock block;
    block.setColor(kTint, ColorRGBA{0.5f, 0.25f, 0.125f, 1.0f});
    // Replaces the green 0.25 with 0.5 and leaves the other three channels as setColor stored
    // them.
    block.setColorChannel(kTint, 0.5f, 4, 1);
    EXPECT_EQ(propertyBlockFloats(block), (std::vector<float>{0.5f, 0.5f, 0.125f, 1.0f}));
}

TEST_F(MaterialPropertyBlockTest, TexturesAreFoundOnlyInTextureEntries) {
    MaterialPropertyBlock block;
    block.addFloat(kMain, 1.0f);
    // The name has an entry, but it is a float, so the texture find passes over it.
    EXPECT_EQ(block.findTexture(kMain), nullptr);
    block.addFlaggedValue(kMain, 2, 42u);
    // The texture was appended behind the float of the same name, so the find has to go on past
    // the first entry.
    ASSERT_NE(block.findTexture(kMain), nullptr);
    EXPECT_EQ(*block.findTexture(kMain), 42u);
    // setFlaggedValue considers the first entry of the name: the float, 1 x 1, takes the texture.
    block.setFlaggedValue(kMain, 3, 43u);
    EXPECT_EQ(block.entries[0].textureDimension, 3);
    // Entry 0 is now a texture entry too and comes before the one holding 42, so the find returns
    // 43. The later entry stays, which keeps the count at two.
    EXPECT_EQ(*block.findTexture(kMain), 43u);
    EXPECT_EQ(block.entries.size(), 2u);
}

TEST_F(MaterialPropertyBlockTest, AWrappedRecordedBlockIsReadInPlaceAndCopiedBeforeItGrows) {
    MaterialPropertyBlock source;
    const float v[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    source.addVector(kTint, v);
    source.addFlaggedValue(kMain, 2, 9u);
    // These vectors play the part of the recorded memory: two entries and five words, four for the
    // vector and one for the texture.
    std::vector<PropertyBlockEntry> recordedEntries(source.entries.begin(), source.entries.end());
    std::vector<uint32_t> recordedValues(source.values.begin(), source.values.end());
    const std::vector<uint32_t> before = recordedValues;
    {
        // The inner scope destroys the wrapped block before the recorded words are compared, so
        // the check covers its destructor as well as its writes.
        MaterialPropertyBlock wrapped = MaterialPropertyBlock::wrapRecorded(
            recordedEntries.data(), recordedEntries.size(), recordedValues.data(), recordedValues.size());
        EXPECT_FALSE(wrapped.values.ownsStorage());
        // The vector was added first, at offset 0, so an equal address proves that the find reads
        // the recorded words themselves and not a copy.
        EXPECT_EQ(wrapped.findVector(kTint), reinterpret_cast<const float*>(recordedValues.data()));
        EXPECT_EQ(*wrapped.findTexture(kMain), 9u);
        // The name is absent, so this has to append a word. The recorded memory has no room for
        // it, which makes the block move its values into storage of its own.
        wrapped.setFloat(kGloss, 0.5f);
        // Comes after the growth, so this replacement goes to the block's own copy of the vector.
        wrapped.setVector(kTint, v);
        EXPECT_TRUE(wrapped.values.ownsStorage());
    }
    // The recorded memory is neither written nor freed.
    EXPECT_EQ(recordedValues, before);
    EXPECT_EQ(recordedEntries.size(), 2u);
}

} // namespace vireo
