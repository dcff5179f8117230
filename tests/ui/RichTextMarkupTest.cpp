// Rich-text markup: tags and their runs, values and colours, quads, balance, and texts that are not
// markup (stay text).

#include "ui/text/RichTextMarkup.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

namespace {

// The tests feed short UTF-16 literals to the markup parser and check the flag and runs that come
// back. Most go through parse, which keeps the parser's verdict and its run list together; the
// colour and value tests call those readers directly. A false verdict means tags that don't pair
// up, while a true verdict with no runs means plain text, so the tests check both.
struct ParsedMarkup {
    bool balanced;
    DynamicArray<TextFormatRun> runs;
};

// The parser gets a view of the string's own code units, not a copy, so run starts and lengths
// count UTF-16 units, tag characters included.
ParsedMarkup parse(const std::u16string& text) {
    ParsedMarkup out;
    out.balanced = parseRichTextMarkup(
        MarkupText{reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size())},
        out.runs);
    return out;
}

uint32_t colourOf(const char* value) {
    return parseRichTextColour(String(value));
}

} // namespace

TEST(RichTextMarkupTest, NestedTagsGiveRunsWithPositionsLengthsAndFlags) {
    const ParsedMarkup parsed = parse(u"a<b>b<i>c</i></b>d");
    ASSERT_TRUE(parsed.balanced);
    // Asserted rather than expected, because the indexing below needs all four runs to exist.
    ASSERT_EQ(parsed.runs.size(), 4u);
    EXPECT_EQ(parsed.runs[0].start, 1);
    EXPECT_EQ(parsed.runs[0].length, 3);
    EXPECT_EQ(parsed.runs[0].flags, kRunFlagBold);
    // Flags name only the tag itself: the italic run inside the bold one doesn't carry the bold
    // flag.
    EXPECT_EQ(parsed.runs[1].flags, kRunFlagItalic);
    EXPECT_EQ(parsed.runs[2].flags, kRunFlagItalic | kRunFlagClosing);
    EXPECT_EQ(parsed.runs[2].length, 4);
    // "</i>" covers units 9 to 12, so "</b>" starts at 13.
    EXPECT_EQ(parsed.runs[3].start, 13);
}

TEST(RichTextMarkupTest, UnbalancedOrMismatchedMarkupIsIgnoredAsAWhole) {
    for (const std::u16string& text : {std::u16string(u"<b>x<i>y</b></i>"), std::u16string(u"<b>open"),
                                       std::u16string(u"close</b>"), std::u16string(u"<x>")}) {
        const ParsedMarkup parsed = parse(text);
        EXPECT_FALSE(parsed.balanced);
        EXPECT_TRUE(parsed.runs.empty());
    }
}

TEST(RichTextMarkupTest, WordsFollowedByOtherCharactersAreText) {
    for (const std::u16string& text :
         {std::u16string(u"<bold>"), std::u16string(u"<b"), std::u16string(u"<size 3>"),
          std::u16string(u"</color=red>"), std::u16string(u"<")}) {
        const ParsedMarkup parsed = parse(text);
        EXPECT_TRUE(parsed.balanced);
        EXPECT_TRUE(parsed.runs.empty());
    }
}

// Red sits in the lowest byte and alpha in the highest, so "#102030" gives 0xFF302010, opaque when
// no alpha is written. Short forms double each digit: the 8 in "#F008" becomes alpha 0x88. Names
// are case-sensitive, hex digits are not.
TEST(RichTextMarkupTest, ColourValues) {
    EXPECT_EQ(colourOf("red"), 0xFF0000FFu);
    EXPECT_EQ(colourOf("Red"), kRunDefaultColor);
    EXPECT_EQ(colourOf("#f00"), 0xFF0000FFu);
    EXPECT_EQ(colourOf("#F008"), 0x880000FFu);
    EXPECT_EQ(colourOf("#102030"), 0xFF302010u);
    EXPECT_EQ(colourOf("#10203040"), 0x40302010u);
    EXPECT_EQ(colourOf("#12345"), kRunDefaultColor);
    EXPECT_EQ(colourOf("#1234567"), kRunDefaultColor);
    EXPECT_EQ(colourOf("nonsense"), kRunDefaultColor);
}

TEST(RichTextMarkupTest, QuotesAreRemovedOnlyFromValuesLongerThanTwo) {
    const std::u16string quoted = u"=\"#0f0\">";
    int32_t position = 0;
    const MarkupText text{reinterpret_cast<const uint16_t*>(quoted.data()),
                          static_cast<int32_t>(quoted.size())};
    EXPECT_EQ(parseRichTextValue(text, position, false), "#0f0");
    // The position stops on the '>' at index 7, past the closing quote, without consuming it.
    EXPECT_EQ(position, 7);
    const std::u16string pair = u"=\"\">";
    // The reader advances the position, so it must be reset before the next text. The length of 3
    // below leaves out '>', so this value ends with the text.
    position = 0;
    EXPECT_EQ(
        parseRichTextValue(MarkupText{reinterpret_cast<const uint16_t*>(pair.data()), 3}, position, false),
        "\"\"");
}

TEST(RichTextMarkupTest, SizeAndMaterialValuesAreBounded) {
    const ParsedMarkup big = parse(u"<size=999999999999>x</size>");
    ASSERT_TRUE(big.balanced);
    // The number exceeds 32 bits, yet gives the upper bound of 1000 rather than a wrapped value;
    // -5 gives 0.
    EXPECT_EQ(big.runs[0].size, 1000);
    const ParsedMarkup negative = parse(u"<size=-5>x</size>");
    EXPECT_EQ(negative.runs[0].size, 0);
    const ParsedMarkup material = parse(u"<material=3>x</material>");
    EXPECT_EQ(material.runs[0].material, 3);
    EXPECT_EQ(material.runs[0].flags, kRunFlagMaterial);
}

TEST(RichTextMarkupTest, QuadClosesItselfAndReadsItsAttributes) {
    const ParsedMarkup parsed = parse(u"a<quad material=2 size=20 x=0.5 y=0.25 width=0.5 height=0.5 b i>c");
    ASSERT_TRUE(parsed.balanced);
    ASSERT_EQ(parsed.runs.size(), 2u);
    const TextFormatRun& quad = parsed.runs[0];
    // An exact match: the stray "b" and "i" in the tag add no bold or italic flag.
    EXPECT_EQ(quad.flags, kRunFlagQuad | kRunFlagMaterial | kRunFlagSize);
    EXPECT_EQ(quad.material, 2);
    EXPECT_EQ(quad.size, 20);
    EXPECT_FLOAT_EQ(quad.quadX, 0.5f);
    EXPECT_FLOAT_EQ(quad.quadY, 0.25f);
    EXPECT_FLOAT_EQ(quad.quadWidth, 0.5f);
    EXPECT_FLOAT_EQ(quad.quadHeight, 0.5f);
    EXPECT_EQ(parsed.runs[1].flags, quad.flags | kRunFlagClosing);
    // No end tag exists in the text, so the closing run covers no characters.
    EXPECT_EQ(parsed.runs[1].length, 0);
}

TEST(RichTextMarkupTest, QuadAttributesRunningToTheEndFinish) {
    const ParsedMarkup parsed = parse(u"<quad b i quad color=");
    EXPECT_TRUE(parsed.balanced);
    ASSERT_EQ(parsed.runs.size(), 2u);
    // The tag is 21 units long with no '>', so its run must end exactly at the end of the text.
    EXPECT_EQ(parsed.runs[0].start + parsed.runs[0].length, 21);
}

} // namespace vireo
