// The layout of scripts' text generators: the engine's vertices and carets placed in the box by its anchor
// and pivot with y up, lines with whole heights, the search for the largest size that fits (and the first
// size when none does, and a first size of 0), the upper row for a box lower than one line, the early stop
// (only the carets and vertices written), and no font (nothing populated).

#include "ui/text/ScriptTextLayout.h"
#include "FontTestWorld.h"

#include <cmath>
#include <string>

namespace vireo {

namespace {

float scriptTestSnap(float value) {
    return std::floor(value + 0.5f);
}

// The engine's own layout of text with the settings a script layout of size size uses.
struct EngineRun {
    DynamicArray<TextVertex> vertices;
    TextLayoutEngine engine;
    bool fits = false;
};

void scriptTestEngine(EngineRun& run, FontAsset* font, const std::u16string& text, int32_t size,
                      int32_t alignment, const Vector2& available) {
    TextLayoutSettings settings;
    settings.font = font;
    settings.requestedSize = size;
    settings.alignment = alignment;
    settings.availableWidth = available.x;
    settings.availableHeight = available.y;
    const Utf16Text record{reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size()),
                           0};
    run.engine.setUp(record, settings, run.vertices);
    run.fits = run.engine.prepare() && run.engine.layout();
}

// Whether the text fits a box of extents at size, as one pass of the size search sees it.
bool scriptTestFits(FontAsset* font, const std::u16string& text, int32_t size, const Vector2& extents) {
    EngineRun run;
    scriptTestEngine(run, font, text, size, 0,
                     Vector2{extents.x + kScriptTextExtentMargin, extents.y + kScriptTextExtentMargin});
    return run.fits;
}

} // namespace

using ScriptTextLayoutTest = FontTestWorld;

struct PlacementCase {
    int32_t anchor;
    Vector2 pivot;
};

class ScriptTextPlacementTest : public FontTestWorld, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(ScriptTextPlacementTest, VerticesAndCaretsAreTheEnginesPlacedInTheBoxWithYUp) {
    FontAsset* font = makeDynamicFont(16);
    const std::u16string text = u"Hello wide world";
    const Vector2 extents{200.0f, 100.0f};
    ScriptTextSettings settings;
    settings.anchor = GetParam().anchor;
    settings.pivot = GetParam().pivot;
    settings.extents = extents;
    ScriptTextLayout layout;
    layoutTextForScript(layout, "Hello wide world", font, settings);
    ASSERT_EQ(layout.populated, 1);

    const Vector2 box{extents.x + kScriptTextExtentMargin, extents.y + kScriptTextExtentMargin};
    EngineRun run;
    scriptTestEngine(run, font, text, 0, GetParam().anchor % 3, box);
    const Rect bounds = run.engine.bounds();
    const int32_t column = GetParam().anchor % 3;
    const int32_t row = GetParam().anchor / 3;
    const float freeHeight = box.y - bounds.height;
    const float x = (column == 0 ? 0.0f : scriptTestSnap(box.x * 0.5f * static_cast<float>(column))) -
                    scriptTestSnap(box.x * GetParam().pivot.x);
    const float y = (row == 0 ? 0.0f : scriptTestSnap(freeHeight * 0.5f * static_cast<float>(row))) -
                    scriptTestSnap((1.0f - GetParam().pivot.y) * box.y);

    ASSERT_EQ(layout.vertexCount, run.engine.getVertexCount());
    ASSERT_EQ(layout.vertices.size(), static_cast<size_t>(layout.vertexCount));
    for (size_t k = 0; k < layout.vertices.size(); ++k) {
        EXPECT_FLOAT_EQ(layout.vertices[k].position.x, run.vertices[k].position.x + x) << k;
        EXPECT_FLOAT_EQ(layout.vertices[k].position.y, -(run.vertices[k].position.y + y)) << k;
        EXPECT_EQ(layout.vertices[k].uv0.x, run.vertices[k].uv0.x) << k;
    }
    ASSERT_EQ(layout.characters.size(), text.size() + 1);
    for (size_t i = 0; i < layout.characters.size(); ++i) {
        EXPECT_FLOAT_EQ(layout.characters[i].caretX, run.engine.getCaretPositions()[i].x + x) << i;
        EXPECT_FLOAT_EQ(layout.characters[i].caretY, -(run.engine.getCaretPositions()[i].y + y)) << i;
        EXPECT_FLOAT_EQ(layout.characters[i].advance, run.engine.getAdvances()[i]) << i;
    }
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_EQ(layout.lines[0].firstCharacter, 0);
    EXPECT_EQ(layout.lines[0].height, static_cast<int32_t>(run.engine.getLines()[0].height));
    EXPECT_FLOAT_EQ(layout.width, box.x);
    EXPECT_FLOAT_EQ(layout.height, box.y);
    EXPECT_EQ(layout.fontSizeUsed, 0);
}

INSTANTIATE_TEST_SUITE_P(Anchors, ScriptTextPlacementTest,
                         ::testing::Values(PlacementCase{0, Vector2{0.0f, 1.0f}},
                                           PlacementCase{4, Vector2{0.5f, 0.5f}},
                                           PlacementCase{8, Vector2{0.0f, 0.0f}},
                                           PlacementCase{5, Vector2{1.0f, 0.25f}}));

TEST_F(ScriptTextLayoutTest, TheSizeSearchFindsTheLargestSizeThatFits) {
    FontAsset* font = makeDynamicFont(16);
    const std::u16string text = u"Some words that wrap in a small box";
    const Vector2 extents{150.0f, 60.0f};
    ScriptTextSettings settings;
    settings.fontSize = 14;
    settings.fitSize = true;
    settings.smallestSize = 6;
    settings.largestSize = 60;
    settings.extents = extents;
    ScriptTextLayout layout;
    layoutTextForScript(layout, "Some words that wrap in a small box", font, settings);
    ASSERT_EQ(layout.populated, 1);
    const int32_t used = layout.fontSizeUsed;
    EXPECT_TRUE(scriptTestFits(font, text, used, extents)) << used;
    EXPECT_FALSE(scriptTestFits(font, text, used + 1, extents)) << used;
    EXPECT_GT(used, 6);
    EXPECT_LT(used, 60);
    // The final pass is at the size chosen: its line heights are that size's.
    ASSERT_FALSE(layout.lines.empty());
    EXPECT_EQ(layout.lines[0].height, static_cast<int32_t>(scriptTestSnap(font->lineSpacingForSize(used))));
}

// A first size of 0 is the font's own: the candidates are asked for as they are rather than as a multiple
// of it (which would divide by that 0 and lay every pass out at the font's own size).
TEST_F(ScriptTextLayoutTest, AFirstSizeOfZeroSearchesTheCandidateSizesThemselves) {
    FontAsset* font = makeDynamicFont(16);
    // Room for two lines at size 30: a layout fits when the line after its last would fit too.
    const Vector2 extents{1000.0f, 2.0f * scriptTestSnap(font->lineSpacingForSize(30)) + 0.5f};
    ScriptTextSettings settings;
    settings.fontSize = 0;
    settings.fitSize = true;
    settings.smallestSize = 0;
    settings.largestSize = 80;
    settings.extents = extents;
    ScriptTextLayout layout;
    layoutTextForScript(layout, "Hi", font, settings);
    ASSERT_EQ(layout.populated, 1);
    const int32_t used = layout.fontSizeUsed;
    EXPECT_GE(used, 30);
    EXPECT_LT(used, 80);
    EXPECT_TRUE(scriptTestFits(font, u"Hi", used, extents)) << used;
    EXPECT_FALSE(scriptTestFits(font, u"Hi", used + 1, extents)) << used;
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_EQ(layout.lines[0].height, static_cast<int32_t>(scriptTestSnap(font->lineSpacingForSize(used))));
    for (const TextVertex& vertex : layout.vertices) {
        EXPECT_TRUE(std::isfinite(vertex.position.x) && std::isfinite(vertex.position.y));
    }
}

TEST_F(ScriptTextLayoutTest, WithNoSizeThatFitsTheFirstSizeIsUsed) {
    FontAsset* font = makeDynamicFont(16);
    ScriptTextSettings settings;
    settings.fontSize = 30;
    settings.fitSize = true;
    settings.smallestSize = 10;
    settings.largestSize = 50;
    settings.extents = Vector2{400.0f, 2.0f};
    ScriptTextLayout layout;
    layoutTextForScript(layout, "Tall", font, settings);
    ASSERT_EQ(layout.populated, 1);
    EXPECT_EQ(layout.fontSizeUsed, 30);
    EXPECT_EQ(layout.vertexCount, 0);
}

// The box holds a line of the base size but not the line that a size tag made taller: the lower anchor
// becomes the upper one of its column, so the text starts at the box's top.
TEST_F(ScriptTextLayoutTest, ABoxLowerThanTheLastLineShowsItsUpperRow) {
    FontAsset* font = makeDynamicFont(16);
    ScriptTextSettings settings;
    settings.extents = Vector2{400.0f, scriptTestSnap(font->lineSpacing) + 4.0f};
    settings.anchor = 7;
    settings.pivot = Vector2{0.0f, 1.0f};
    ScriptTextLayout layout;
    layoutTextForScript(layout, "a<size=40>B</size>", font, settings);
    ASSERT_EQ(layout.populated, 1);
    const Vector2 box{400.0f + kScriptTextExtentMargin, settings.extents.y + kScriptTextExtentMargin};
    EngineRun run;
    scriptTestEngine(run, font, u"a<size=40>B</size>", 0, 1, box);
    EXPECT_GT(run.engine.getCurrentLineHeight(), box.y);
    ASSERT_EQ(layout.characters.size(), 19u);
    for (size_t i = 0; i < layout.characters.size(); ++i) {
        EXPECT_FLOAT_EQ(layout.characters[i].caretY, -run.engine.getCaretPositions()[i].y) << i;
        EXPECT_FLOAT_EQ(layout.characters[i].caretX,
                        run.engine.getCaretPositions()[i].x + scriptTestSnap(box.x * 0.5f))
            << i;
    }
}

TEST_F(ScriptTextLayoutTest, AnEarlyStopKeepsOnlyTheCaretsAndVerticesWritten) {
    FontAsset* font = makeDynamicFont(16);
    ScriptTextSettings settings;
    settings.extents = Vector2{60.0f, font->lineSpacing * 1.5f};
    ScriptTextLayout layout;
    const char text[] = "one two three four five six seven";
    layoutTextForScript(layout, text, font, settings);
    ASSERT_EQ(layout.populated, 1);
    const size_t length = sizeof(text) - 1;
    EXPECT_LT(layout.characters.size(), length + 1);
    EXPECT_GT(layout.characters.size(), 0u);
    EXPECT_EQ(layout.vertices.size(), static_cast<size_t>(layout.vertexCount));
    EXPECT_LE(static_cast<size_t>(layout.vertexCount), 4 * layout.characters.size());
    EXPECT_EQ(layout.lines.size(), 1u);
}

TEST_F(ScriptTextLayoutTest, WithoutAFontNothingIsPopulatedOrChanged) {
    FontAsset* font = makeDynamicFont(16);
    ScriptTextSettings settings;
    settings.extents = Vector2{100.0f, 100.0f};
    ScriptTextLayout layout;
    layoutTextForScript(layout, "abc", font, settings);
    ASSERT_EQ(layout.populated, 1);
    const size_t vertices = layout.vertices.size();
    layoutTextForScript(layout, "other text", nullptr, settings);
    EXPECT_EQ(layout.populated, 0);
    EXPECT_EQ(layout.vertices.size(), vertices);
    EXPECT_EQ(layout.characters.size(), 4u);
}

} // namespace vireo
