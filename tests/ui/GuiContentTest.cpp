// The records the GUI and the text system share: UTF-16 texts made from UTF-8, copied, assigned and
// released, and the texture cast scripts' images go through (a texture of any kind, nothing else).

#include "gfx/textures/Texture2D.h"
#include "ui/fonts/FontAsset.h"
#include "ui/gui/ControlContent.h"
#include "ui/gui/Utf16Text.h"

#include "FontTestWorld.h"

#include <gtest/gtest.h>

namespace vireo {

TEST(GuiContentTest, Utf8TextsBecomeOwnedUnitsAndEmptyOnesNoBuffer) {
    Utf16Text empty = Utf16Text::fromUtf8("");
    EXPECT_EQ(empty.units, nullptr);
    EXPECT_EQ(empty.length, 0);
    EXPECT_EQ(empty.owned, 0);

    // Two bytes for é, three for €, four for the emoji (a surrogate pair): 11 bytes, 5 units.
    Utf16Text text = Utf16Text::fromUtf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80!");
    const uint16_t want[] = {0xE9, 0x20AC, 0xD83D, 0xDE00, u'!'};
    EXPECT_TRUE(text.equals(want, 5));
    EXPECT_EQ(text.owned, 1);

    Utf16Text copy = Utf16Text::copyFrom(text.units, text.length);
    EXPECT_NE(copy.units, text.units) << "a copy has its own buffer";
    EXPECT_TRUE(copy.equals(want, 5));
    copy.assign(want, 2);
    EXPECT_TRUE(copy.equals(want, 2));
    EXPECT_EQ(copy.owned, 1);
    copy.assign(nullptr, 0);
    EXPECT_EQ(copy.units, nullptr);
    EXPECT_EQ(copy.owned, 0);
    EXPECT_EQ(Utf16Text::copyFrom(want, 0).units, nullptr);
    text.release();
    EXPECT_EQ(text.units, nullptr);
    EXPECT_EQ(text.length, 0);
}

class GuiContentWorldTest : public FontTestWorld {};

TEST_F(GuiContentWorldTest, OnlyTexturesPassTheTextureCast) {
    auto* texture =
        static_cast<Texture2D*>(produceObject(Texture2D::kClassId, 0, kMemLabelObject, kCreateRegistered));
    auto* font =
        static_cast<FontAsset*>(produceObject(FontAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    EXPECT_EQ(resolveTexture(texture->getInstanceId()), texture);
    EXPECT_EQ(resolveTexture(font->getInstanceId()), nullptr) << "a font is no texture";
    EXPECT_EQ(resolveTexture(0), nullptr);
    EXPECT_EQ(resolveTexture(texture->getInstanceId() + 100000), nullptr) << "no object of that id";
    destroyObject(font);
    destroyObject(texture);
}

} // namespace vireo
