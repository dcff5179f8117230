#pragma once
// Rich-text markup: inline tags in UTF-16 texts that change the style, colour, size or material of a
// stretch of characters, or insert a quad (an image placeholder). The parser turns the tags into
// TextFormatRun records in text order; markup that does not balance is ignored as a whole (no runs).
//
// Tags: <b>, <i>, <color=v>, <size=n>, <material=n>, <quad attributes>, and the closing forms </b> ...
// Quad attributes: color=, size=, material=, x=, y=, width=, height=. Letters compare without ASCII case,
// on the low byte of each unit.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "ui/fonts/TextFormatStack.h"

#include <cstdint>

namespace vireo {

// The ten words: tags 0-5 and the quad's position and size attributes 6-9.
inline constexpr int32_t kMarkupWordCount = 10;
inline constexpr int32_t kMarkupWordBold = 0;
inline constexpr int32_t kMarkupWordItalic = 1;
inline constexpr int32_t kMarkupWordColor = 2;
inline constexpr int32_t kMarkupWordSize = 3;
inline constexpr int32_t kMarkupWordMaterial = 4;
inline constexpr int32_t kMarkupWordQuad = 5;
inline constexpr int32_t kMarkupWordX = 6;
inline constexpr int32_t kMarkupWordY = 7;
inline constexpr int32_t kMarkupWordWidth = 8;
inline constexpr int32_t kMarkupWordHeight = 9;
const char* markupWord(int32_t index);

// A UTF-16 text viewed as units and a count.
struct MarkupText {
    const uint16_t* units;
    int32_t length;
};

// Fills runs (emptied first); false, with no runs, when the markup does not balance.
bool parseRichTextMarkup(MarkupText text, DynamicArray<TextFormatRun>& runs);
// The word index of the tag at position (moved to the end of the tag word), or -1.
int32_t parseRichTextTag(MarkupText text, int32_t& position, bool& closing);
// The attribute word at position (moved past it), or -1.
int32_t matchRichTextAttribute(MarkupText text, int32_t& position);
// The value after '=' up to '>' (or a space when stopAtSpace) as bytes; position ends on the stopping unit.
String parseRichTextValue(MarkupText text, int32_t& position, bool stopAtSpace);
void parseQuadAttributes(MarkupText text, int32_t& position, TextFormatRun& run);
// A colour name or "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" as packed R, G, B, A bytes; white otherwise.
uint32_t parseRichTextColour(const String& value);
bool isRichTextBalanced(const DynamicArray<TextFormatRun>& runs);

} // namespace vireo
