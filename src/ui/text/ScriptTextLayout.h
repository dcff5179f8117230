#pragma once
// The native record behind a script's text generator, and the layout that fills it: the text layout engine
// run over a UTF-8 text in a box of the script's extents (optionally searching for the largest font size
// that fits between a smallest and a largest), its vertices placed by the box's anchor and pivot with y
// pointing up, one caret record per character and one record per line.

#include "core/containers/DynamicArray.h"
#include "math/Vector.h"
#include "ui/text/TextLayoutEngine.h"

#include <cstdint>

namespace vireo {

class FontAsset;

// The caret before a character (y up, placed) and the character's advance: 12 bytes, as scripts read it.
struct ScriptTextCharacter {
    float caretX;
    float caretY;
    float advance;
};
static_assert(sizeof(ScriptTextCharacter) == 12, "scripts read 12-byte character records");

// A line: its first character and its height in whole pixels: 8 bytes, as scripts read it.
struct ScriptTextLine {
    int32_t firstCharacter;
    int32_t height;
};
static_assert(sizeof(ScriptTextLine) == 8, "scripts read 8-byte line records");
static_assert(sizeof(TextVertex) == 60, "scripts read 60-byte vertex records");

// The three arrays are under the text system's memory label.
struct ScriptTextLayout {
    ScriptTextLayout();

    DynamicArray<TextVertex> vertices;
    DynamicArray<ScriptTextCharacter> characters;
    DynamicArray<ScriptTextLine> lines;
    // 0 while a layout runs (and after one without a font), 1 once it completed.
    uint8_t populated = 0;
    // The box the layout used (the script's extents scaled, or the laid-out size where it fits them).
    float width = 0.0f;
    float height = 0.0f;
    // The vertices actually written.
    int32_t vertexCount = 0;
    // The font size of the final pass.
    int32_t fontSizeUsed = 0;
};

// An overflow mode of 1 lets the text run past the box's side (the box is unlimited that way).
inline constexpr int32_t kScriptTextOverflowUnlimited = 1;
// The extent of a side that overflows.
inline constexpr float kScriptTextUnlimitedExtent = 1.0e7f;
// Added to the box's sides, so that a text exactly as large as its box still fits it.
inline constexpr float kScriptTextExtentMargin = 1.0e-4f;
// Sizes are at most this.
inline constexpr int32_t kScriptTextLargestSize = 1000;
// Script y points up; the layout's y points down.
inline constexpr float kScriptTextYFactor = -1.0f;

struct ScriptTextSettings {
    uint32_t color = 0xFFFFFFFFu;
    // 0: the font's own size.
    int32_t fontSize = 0;
    // Multiplies the sizes and the extents; 0 or less counts as 1.
    float scaleFactor = 1.0f;
    float lineSpacing = 1.0f;
    int32_t style = 0;
    bool markupEnabled = true;
    // Search smallestSize .. largestSize for the largest size at which the text fits the box.
    bool fitSize = false;
    int32_t smallestSize = 0;
    int32_t largestSize = 0;
    int32_t verticalOverflow = 0;
    int32_t horizontalOverflow = 0;
    // The overflowing sides of the box take the laid-out size.
    bool fitExtents = false;
    // 0..8: upper left, upper centre, upper right, middle left, ..., lower right.
    int32_t anchor = 0;
    Vector2 extents{0.0f, 0.0f};
    Vector2 pivot{0.0f, 0.0f};
    bool deviceColorOrder = false;
    bool allowOverflow = false;
};

// Lays text (UTF-8, NUL-terminated) out into out. Without a font out stays unpopulated (populated 0) and
// keeps its arrays as they were; otherwise its arrays, box, counts and size are replaced and populated is 1.
void layoutTextForScript(ScriptTextLayout& out, const char* text, const FontAsset* font,
                         const ScriptTextSettings& settings);

} // namespace vireo
