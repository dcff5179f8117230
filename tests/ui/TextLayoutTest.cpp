// Text layout and the prepared-text cache: pen positions against advances the test computes from
// FreeType's metrics (wrapping at a width, alignment, kerning, line spacing, tabs, markup sizes), caret
// positions at line ends and after wraps, line heights (alternating, and a wrapped line's tallest character),
// the early stop (and its mesh), degenerate fonts (no size, no line spacing, no tab width), the mesh
// (uploaded, or written into its block in place) against the mesh's own setters and bounds, plain text
// against the walk of every character (also for glyph records of any values), and the cache's keys, anchors
// and eviction.

#include "FontTestWorld.h"
#include "support/ReportCapture.h"
#include "ui/text/TextLayoutEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vireo {

namespace {

// The pen advance of each character as the font computes it: FreeType's unhinted advance in whole pixels.
class FreeTypeMetrics {
public:
    explicit FreeTypeMetrics(int32_t size) {
        FT_Init_FreeType(&library);
        FT_New_Face(library, kDejaVuSansPath, 0, &face);
        FT_Set_Char_Size(face, 0, size * 64, 72, 72);
    }
    ~FreeTypeMetrics() {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    float advance(char16_t code) const {
        FT_Load_Char(face, code, FT_LOAD_NO_HINTING);
        return std::floor(static_cast<float>(face->glyph->metrics.horiAdvance) / 64.0f + 0.5f);
    }
    float width(const std::u16string& text) const {
        float sum = 0.0f;
        for (char16_t c : text) {
            sum += advance(c);
        }
        return sum;
    }

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

struct Layout {
    DynamicArray<TextVertex> vertices;
    TextLayoutEngine engine;
    bool fits = false;
};

void runLayout(Layout& out, FontAsset* font, const std::u16string& text, TextLayoutSettings settings) {
    settings.font = font;
    if (settings.availableHeight == 0.0f) {
        settings.availableHeight = 1.0e6f;
    }
    const Utf16Text record{reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size()),
                           0};
    out.engine.setUp(record, settings, out.vertices);
    out.engine.prepare();
    out.fits = out.engine.layout();
}

Vector2 caret(const Layout& layout, int32_t index) {
    return layout.engine.getCaretPositions()[static_cast<size_t>(index)];
}

// The layout's mesh against one made through the mesh's own setters from the same vertices and indices,
// its sub-mesh bounds computed by the mesh: the same channels and the same bounds to the bit, for rich
// text over two materials and for a stored font whose glyph quad is not a number (where the order in which
// the bounds take their points matters).
// A given mesh is one already uploaded (by another engine's layout of the same text, written into it in
// place); it is destroyed here too.
void expectMeshMatchesSetters(const Layout& layout, Mesh* given = nullptr) {
    Mesh* uploaded = given != nullptr ? given : createRuntimeMesh(kMemLabelFont, kAwakeFieldsCopied);
    Mesh* reference = createRuntimeMesh(kMemLabelFont, kAwakeFieldsCopied);
    if (given == nullptr) {
        layout.engine.uploadMesh(*uploaded);
    }
    const uint32_t count = static_cast<uint32_t>(layout.engine.getVertexCount());
    std::vector<Vector3> positions;
    std::vector<uint32_t> colors;
    std::vector<Vector2> uvs;
    for (uint32_t k = 0; k < count; ++k) {
        positions.push_back(layout.vertices[k].position);
        colors.push_back(layout.vertices[k].color);
        uvs.push_back(layout.vertices[k].uv0);
    }
    reference->resizeVerticesWithDefaults(count, (1u << kVertexChannelPosition) |
                                                     (1u << kVertexChannelColor) |
                                                     (1u << kVertexChannelTexCoord0));
    reference->setVertices(positions.data(), count);
    reference->setColors32(colors.data(), count);
    reference->setUVs(0, uvs.data(), count);
    reference->setSubMeshCount(layout.engine.getSubMeshCount(), false);
    for (int32_t m = 0; m < layout.engine.getSubMeshCount(); ++m) {
        const DynamicArray<uint16_t>& list = layout.engine.getIndices(m);
        reference->setIndices(list.empty() ? nullptr : list.data(), static_cast<uint32_t>(list.size()), m,
                              kMeshTopologyTriangles, kIndices16Bit);
    }
    ASSERT_EQ(uploaded->getVertexCount(), reference->getVertexCount());
    for (int channel : {kVertexChannelPosition, kVertexChannelColor, kVertexChannelTexCoord0}) {
        const StridedChannel a = uploaded->getChannelBegin(channel);
        const StridedChannel b = reference->getChannelBegin(channel);
        const size_t bytes =
            channel == kVertexChannelPosition ? 12 : (channel == kVertexChannelColor ? 4 : 8);
        for (uint32_t k = 0; k < count; ++k) {
            ASSERT_EQ(std::memcmp(a.pointer + k * a.stride, b.pointer + k * b.stride, bytes), 0)
                << channel << k;
        }
    }
    EXPECT_EQ(uploaded->coloursSwizzled, reference->coloursSwizzled);
    ASSERT_EQ(uploaded->getSubMeshCount(), reference->getSubMeshCount());
    for (int32_t m = 0; m < uploaded->getSubMeshCount(); ++m) {
        const SubMesh& a = uploaded->subMeshes[static_cast<size_t>(m)];
        const SubMesh& b = reference->subMeshes[static_cast<size_t>(m)];
        EXPECT_EQ(a.indexCount, b.indexCount) << m;
        EXPECT_EQ(a.firstVertex, b.firstVertex) << m;
        EXPECT_EQ(a.vertexCount, b.vertexCount) << m;
        EXPECT_EQ(std::memcmp(&a.localBounds, &b.localBounds, sizeof(CenterExtentBox)), 0) << m;
    }
    EXPECT_EQ(uploaded->getIndexCount(), reference->getIndexCount());
    EXPECT_EQ(std::memcmp(uploaded->indexBuffer.data(), reference->indexBuffer.data(),
                          uploaded->indexBuffer.size()),
              0);
    destroyObject(uploaded);
    destroyObject(reference);
}

} // namespace

using TextLayoutTest = FontTestWorld;

TEST_F(TextLayoutTest, PenAdvancesByTheFontsAdvancesAndWrapsAtTheLastSpace) {
    FontAsset* font = makeDynamicFont(16);
    const FreeTypeMetrics metrics(16);
    const std::u16string text = u"Hello world foo";
    TextLayoutSettings settings;
    settings.availableWidth = metrics.width(u"Hello world f");
    Layout layout;
    runLayout(layout, font, text, settings);
    EXPECT_TRUE(layout.fits);
    EXPECT_FLOAT_EQ(caret(layout, 1).x, metrics.advance('H'));
    EXPECT_FLOAT_EQ(caret(layout, 6).x, metrics.width(u"Hello "));
    // "foo" moved to the second line, whose top is one line spacing down.
    const float line = std::floor(font->lineSpacing + 0.5f);
    EXPECT_FLOAT_EQ(caret(layout, 12).x, 0.0f);
    EXPECT_FLOAT_EQ(caret(layout, 12).y, line);
    EXPECT_FLOAT_EQ(caret(layout, 15).x, metrics.width(u"foo"));
    EXPECT_FLOAT_EQ(caret(layout, 15).y, line);
    ASSERT_EQ(layout.engine.getLines().size(), 2u);
    EXPECT_EQ(layout.engine.getLines()[1].firstCharacter, 12);
    // The glyph quad of 'f' starts at its caret plus its bearing.
    Rect vertex{}, uv{};
    uint8_t flipped = 0;
    font->lookupGlyph('f', 0, 0, vertex, uv, flipped);
    EXPECT_FLOAT_EQ(layout.vertices[4 * 12].position.x, vertex.x);
    EXPECT_FLOAT_EQ(layout.vertices[4 * 12].position.y, line - vertex.y);
}

struct AlignmentCase {
    int32_t alignment;
    float factor;
};

class TextAlignmentTest : public FontTestWorld, public ::testing::WithParamInterface<AlignmentCase> {};

TEST_P(TextAlignmentTest, LinesAlignAroundTheOriginWithoutTheirTrailingSpaces) {
    FontAsset* font = makeDynamicFont(16);
    const FreeTypeMetrics metrics(16);
    TextLayoutSettings settings;
    settings.alignment = GetParam().alignment;
    settings.availableWidth = metrics.width(u"one two") + 1.0f;
    Layout layout;
    runLayout(layout, font, u"one two three", settings);
    const float first = metrics.width(u"one two");
    const float second = metrics.width(u"three");
    auto shift = [&](float width) {
        return GetParam().alignment == 1 ? std::floor(-width * 0.5f + 0.5f) : -width * GetParam().factor;
    };
    EXPECT_FLOAT_EQ(caret(layout, 0).x, shift(first));
    EXPECT_FLOAT_EQ(caret(layout, 8).x, shift(second));
    // The widest line counts up to the end of the spaces it wrapped after.
    EXPECT_FLOAT_EQ(layout.engine.bounds().width, metrics.width(u"one two "));
}

INSTANTIATE_TEST_SUITE_P(Alignments, TextAlignmentTest,
                         ::testing::Values(AlignmentCase{0, 0.0f}, AlignmentCase{1, 0.5f},
                                           AlignmentCase{2, 1.0f}));

namespace {

// Words of two to nine letters with one or two spaces between them, now and then a tab or a line break.
std::u16string textLayoutTestParagraph(uint32_t seed, size_t length) {
    std::u16string text;
    const auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    while (text.size() < length) {
        const uint32_t letters = 2 + next(8);
        for (uint32_t k = 0; k < letters; ++k) {
            text.push_back(static_cast<char16_t>((next(3) == 0 ? 'A' : 'a') + next(26)));
        }
        const uint32_t gap = next(20);
        text += gap == 0 ? u"\t" : gap == 1 ? u"\n" : gap == 2 ? u"  " : u" ";
    }
    return text;
}

// Everything a layout gives: its vertices' bytes, each material's indices, the carets, advances and lines,
// the counts, the bounds and whether it fitted.
void expectSameLayout(const Layout& a, const Layout& b) {
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    EXPECT_EQ(std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(TextVertex)), 0);
    for (int32_t m = 0; m < kTextMaterialCount; ++m) {
        const DynamicArray<uint16_t>& x = a.engine.getIndices(m);
        const DynamicArray<uint16_t>& y = b.engine.getIndices(m);
        ASSERT_EQ(x.size(), y.size()) << m;
        EXPECT_TRUE(std::equal(x.begin(), x.end(), y.begin())) << m;
    }
    EXPECT_EQ(a.engine.getWrittenCaretCount(), b.engine.getWrittenCaretCount());
    const auto written = static_cast<size_t>(a.engine.getWrittenCaretCount());
    ASSERT_LE(written, a.engine.getCaretPositions().size());
    ASSERT_LE(written, b.engine.getCaretPositions().size());
    EXPECT_EQ(std::memcmp(a.engine.getCaretPositions().data(), b.engine.getCaretPositions().data(),
                          written * sizeof(Vector2)),
              0);
    ASSERT_EQ(a.engine.getAdvances().size(), b.engine.getAdvances().size());
    EXPECT_EQ(std::memcmp(a.engine.getAdvances().data(), b.engine.getAdvances().data(),
                          a.engine.getAdvances().size() * sizeof(float)),
              0);
    ASSERT_EQ(a.engine.getLines().size(), b.engine.getLines().size());
    for (size_t k = 0; k < a.engine.getLines().size(); ++k) {
        EXPECT_EQ(a.engine.getLines()[k].firstCharacter, b.engine.getLines()[k].firstCharacter) << k;
        EXPECT_EQ(a.engine.getLines()[k].height, b.engine.getLines()[k].height) << k;
    }
    EXPECT_EQ(a.engine.getVertexCount(), b.engine.getVertexCount());
    const Rect boxA = a.engine.bounds();
    const Rect boxB = b.engine.bounds();
    EXPECT_EQ(std::memcmp(&boxA, &boxB, sizeof(Rect)), 0);
    EXPECT_EQ(a.fits, b.fits);
}

} // namespace

// Plain text (glyphs and spaces between breaks, tabs and markup) is laid out as the walk of every character
// lays it out: the same layout, to the bit, with and without a kerning table (a table whose one pair the
// text never holds moves nothing, but sends every character through the walk that looks kerning up),
// over wrap widths from none to narrower than a word, every alignment, snapping on and off, a height that
// stops the layout (with and without overflow), a size tag part of the way, and a scaled size.
TEST_F(TextLayoutTest, PlainTextIsLaidOutAsTheWalkOfEveryCharacterLaysItOut) {
    struct Case {
        const char* name;
        float width;
        int32_t alignment;
        bool snap;
        float height;
        bool overflow;
        // A size tag over part of the text (0: none); a smaller one lowers the base line height below the
        // line height of the text's own size.
        int32_t sizeTag;
        float sizeScale;
    };
    const Case cases[] = {
        {"no wrap", 0.0f, 0, true, 0.0f, false, 0, 1.0f},
        {"wrapped", 400.0f, 0, true, 0.0f, false, 0, 1.0f},
        {"narrow", 60.0f, 0, true, 0.0f, false, 0, 1.0f},
        {"narrower than a word", 12.0f, 0, true, 0.0f, false, 0, 1.0f},
        {"centred", 300.0f, 1, true, 0.0f, false, 0, 1.0f},
        {"right", 300.0f, 2, true, 0.0f, false, 0, 1.0f},
        {"unsnapped", 250.0f, 1, false, 0.0f, false, 0, 1.0f},
        {"stopped for height", 200.0f, 0, true, 60.0f, false, 0, 1.0f},
        {"overflowing", 200.0f, 0, true, 60.0f, true, 0, 1.0f},
        {"larger size tag", 300.0f, 0, true, 0.0f, false, 24, 1.0f},
        {"smaller size tag", 300.0f, 2, true, 0.0f, false, 9, 1.0f},
        {"scaled", 300.0f, 0, false, 0.0f, false, 0, 1.37f},
    };
    FontAsset* font = makeDynamicFont(16);
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(testing::Message() << c.name << " " << seed);
            std::u16string text = textLayoutTestParagraph(seed, 400);
            if (c.sizeTag != 0) {
                const std::string tag = "<size=" + std::to_string(c.sizeTag) + ">";
                text.insert(120, std::u16string(tag.begin(), tag.end()));
                text.insert(200, u"</size>");
            }
            TextLayoutSettings settings;
            settings.availableWidth = c.width;
            settings.alignment = c.alignment;
            settings.snapToPixels = c.snap;
            settings.availableHeight = c.height;
            settings.allowOverflow = c.overflow;
            settings.sizeScale = c.sizeScale;
            font->kerning.clear();
            ASSERT_TRUE(font->prepareGlyphs(reinterpret_cast<const uint16_t*>(text.data()),
                                            static_cast<int32_t>(text.size()), 0, 0, nullptr, 0));
            Layout plain;
            runLayout(plain, font, text, settings);
            // A pair of control codes: never two neighbours of the text.
            font->kerning.pushBack(KerningEntry{1, 2, 5.0f});
            Layout walked;
            runLayout(walked, font, text, settings);
            font->kerning.clear();
            expectSameLayout(plain, walked);
        }
    }
}

// The plain walk takes a glyph's quad from its direct slot, snaps its four values at once and writes its
// vertices four values at a time: glyph records of any values (halves either side of zero, negative zeros,
// values past 2^23 where floats are whole, infinities, a quad and an advance that are not numbers, flipped
// glyphs) give the layout of the walk of every character, to the bit, snapped and not, wrapped and not.
TEST_F(TextLayoutTest, PlainGlyphsOfAnyRecordAreLaidOutAsTheWalkOfEveryCharacterLaysThemOut) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {-0.0f,       0.5f,         -0.5f,      1.5f,       -2.5f,       2.4999998f,
                            0.49999997f, -0.49999997f, 8388607.5f, 8388608.0f, -8388609.0f, 1.0e30f,
                            -1.0e30f,    3.0f,         -7.25f,     inf,        -inf,        0.0f,
                            -1.0f,       12.75f,       nan};
    const size_t n = sizeof(values) / sizeof(values[0]);
    FontAsset* font = makeDynamicFont(16);
    const std::u16string text = textLayoutTestParagraph(7, 400);
    ASSERT_TRUE(font->prepareGlyphs(reinterpret_cast<const uint16_t*>(text.data()),
                                    static_cast<int32_t>(text.size()), 0, 0, nullptr, 0));
    ASSERT_EQ(font->directGlyphs.size(), static_cast<size_t>(kDirectGlyphCount));
    size_t at = 0;
    const auto next = [&] { return values[at++ % n]; };
    for (char16_t code = 'A'; code <= 'z'; ++code) {
        GlyphRecord& record = font->directGlyphs[static_cast<size_t>(code - font->firstCodeOffset)];
        if (record.advance == 0.0f) {
            continue;
        }
        record.vertex = Rect{next(), next(), next(), next()};
        record.uv = Rect{next(), next(), next(), next()};
        record.flipped = code % 3 == 0 ? 1 : 0;
        // An advance of 0 would mark the slot empty; the rest keep the pen finite enough to wrap now and
        // then, but for one that is not a number (placed as 0).
        record.advance = code == 'q' ? nan : code % 5 == 0 ? 6.5f : code % 5 == 1 ? -1.5f : 7.4999995f;
    }
    for (const bool snap : {true, false}) {
        for (const float width : {0.0f, 300.0f, 45.0f}) {
            SCOPED_TRACE(testing::Message() << "snap " << snap << " width " << width);
            TextLayoutSettings settings;
            settings.availableWidth = width;
            settings.snapToPixels = snap;
            font->kerning.clear();
            Layout plain;
            runLayout(plain, font, text, settings);
            font->kerning.pushBack(KerningEntry{1, 2, 5.0f});
            Layout walked;
            runLayout(walked, font, text, settings);
            font->kerning.clear();
            expectSameLayout(plain, walked);
        }
    }
}

// Lines of two heights in turn each take the baseline shift of their own height: every glyph of a line
// lies where the same line laid out alone puts it, lowered by the heights of the lines above.
TEST_F(TextLayoutTest, LinesOfAlternatingHeightsEachTakeTheirOwnBaselineShift) {
    FontAsset* font = makeDynamicFont(16);
    const std::u16string tall = u"<size=30>Ab</size>";
    const std::u16string low = u"cd";
    const std::u16string text = tall + u"\n" + low + u"\n" + tall + u"\n" + low;
    TextLayoutSettings settings;
    Layout all;
    runLayout(all, font, text, settings);
    ASSERT_EQ(all.engine.getLines().size(), 4u);
    Layout tallAlone;
    runLayout(tallAlone, font, tall, settings);
    Layout lowAlone;
    runLayout(lowAlone, font, low, settings);
    float top = 0.0f;
    size_t start = 0;
    for (size_t line = 0; line < 4; ++line) {
        const Layout& alone = line % 2 == 0 ? tallAlone : lowAlone;
        const size_t length = line % 2 == 0 ? tall.size() : low.size();
        for (size_t c = 0; c < length; ++c) {
            for (size_t k = 0; k < 4; ++k) {
                const Vector3& p = all.vertices[4 * (start + c) + k].position;
                const Vector3& q = alone.vertices[4 * c + k].position;
                EXPECT_EQ(p.x, q.x) << line << " " << c << " " << k;
                EXPECT_EQ(p.y, q.y + top) << line << " " << c << " " << k;
            }
        }
        top += all.engine.getLines()[line].height;
        start += length + 1;
    }
}

// A wrapped line is as tall as its tallest character, wherever in the line that one stands (the first, the
// last or none of a long run of characters of one height).
TEST_F(TextLayoutTest, AWrappedLineIsAsTallAsItsTallestCharacter) {
    FontAsset* font = makeDynamicFont(16);
    TextLayoutSettings settings;
    Layout tallAlone;
    runLayout(tallAlone, font, u"<size=30>B</size>", settings);
    Layout lowAlone;
    runLayout(lowAlone, font, u"b", settings);
    const float tallHeight = tallAlone.engine.getLines()[0].height;
    const float lowHeight = lowAlone.engine.getLines()[0].height;
    ASSERT_GT(tallHeight, lowHeight);
    const std::u16string run = u"abcdefghijklmnopqrst";
    const std::u16string tall = u"<size=30>B</size>";
    const std::u16string rest = u" " + run + u" " + run + u" " + run;
    struct Case {
        std::u16string firstLine;
        float height;
    };
    const Case cases[] = {{tall + run, tallHeight}, {run + tall, tallHeight}, {run + u"bb", lowHeight}};
    for (const Case& c : cases) {
        settings.availableWidth = 250.0f;
        Layout layout;
        runLayout(layout, font, c.firstLine + rest, settings);
        ASSERT_GE(layout.engine.getLines().size(), 2u);
        EXPECT_EQ(layout.engine.getLines()[0].height, c.height);
        EXPECT_EQ(layout.engine.getLines()[1].height, lowHeight);
    }
}

TEST_F(TextLayoutTest, KerningAndLineSpacingMoveThePenAsTheFontsMetricsSay) {
    FontAsset* font = makeDynamicFont(16);
    const FreeTypeMetrics metrics(16);
    font->kerning.pushBack(KerningEntry{'A', 'V', -3.0f});
    TextLayoutSettings settings;
    settings.lineSpacingFactor = 2.0f;
    Layout layout;
    runLayout(layout, font, u"AV\nA V", settings);
    EXPECT_FLOAT_EQ(caret(layout, 1).x, metrics.advance('A'));
    EXPECT_FLOAT_EQ(caret(layout, 2).x, metrics.advance('A') - 3.0f + metrics.advance('V'));
    const float line = std::floor(font->lineSpacing * 2.0f + 0.5f);
    EXPECT_FLOAT_EQ(caret(layout, 3).y, line);
    // Kerning also applies across a space.
    EXPECT_FLOAT_EQ(caret(layout, 6).x, metrics.width(u"A ") - 3.0f + metrics.advance('V'));
}

TEST_F(TextLayoutTest, TabsStopAtMultiplesOfTheTabWidthAndBreakPastTheWidth) {
    FontAsset* font = makeDynamicFont(16);
    const FreeTypeMetrics metrics(16);
    const float tab = std::trunc(4.0f * metrics.advance(' '));
    TextLayoutSettings settings;
    Layout layout;
    runLayout(layout, font, u"a\tb c", settings);
    EXPECT_FLOAT_EQ(caret(layout, 2).x, tab);
    settings.availableWidth = tab - 1.0f;
    Layout narrow;
    runLayout(narrow, font, u"a\tb c", settings);
    EXPECT_FLOAT_EQ(caret(narrow, 2).x, 0.0f);
    EXPECT_GT(caret(narrow, 2).y, 0.0f);
}

TEST_F(TextLayoutTest, MarkupTagsAreSkippedAndSizeTagsScaleTheirCharacters) {
    FontAsset* font = makeDynamicFont(16);
    const FreeTypeMetrics small(16);
    const FreeTypeMetrics large(32);
    TextLayoutSettings settings;
    Layout layout;
    runLayout(layout, font, u"a<size=32>b</size>c", settings);
    EXPECT_FLOAT_EQ(caret(layout, 10).x, small.advance('a'));
    EXPECT_FLOAT_EQ(caret(layout, 11).x, small.advance('a') + large.advance('b'));
    EXPECT_FLOAT_EQ(caret(layout, 18).x, small.advance('a') + large.advance('b'));
    // Unbalanced markup is laid out as text.
    Layout plain;
    runLayout(plain, font, u"<b>x", settings);
    EXPECT_FLOAT_EQ(caret(plain, 1).x, small.advance('<'));
}

TEST_F(TextLayoutTest, EmptyTextIsOneLineWithOneEmptyQuad) {
    FontAsset* font = makeDynamicFont(16);
    Layout layout;
    runLayout(layout, font, u"", TextLayoutSettings{});
    EXPECT_EQ(layout.engine.getLines().size(), 1u);
    EXPECT_EQ(layout.engine.getVertexCount(), 4);
    EXPECT_EQ(layout.engine.getWrittenCaretCount(), 1);
}

TEST_F(TextLayoutTest, StopForWantOfHeightKeepsEveryIndexInsideTheVertices) {
    FontAsset* font = makeDynamicFont(16);
    TextLayoutSettings settings;
    settings.availableWidth = 40.0f;
    settings.availableHeight = std::floor(font->lineSpacing + 0.5f) + 1.0f;
    Layout layout;
    runLayout(layout, font, u"wrapping words over several lines", settings);
    EXPECT_FALSE(layout.fits);
    for (int32_t m = 0; m < kTextMaterialCount; ++m) {
        for (uint16_t index : layout.engine.getIndices(m)) {
            ASSERT_LT(index, layout.engine.getVertexCount());
        }
    }
    EXPECT_LT(layout.engine.getWrittenCaretCount(), 34);
    // The mesh of the stopped layout: the vertex range without the dropped character's quad.
    expectMeshMatchesSetters(layout);
}

TEST_F(TextLayoutTest, TheUploadedMeshIsWhatTheMeshsOwnSettersAndBoundsMake) {
    FontAsset* font = makeDynamicFont(16);
    TextLayoutSettings settings;
    settings.availableWidth = 90.0f;
    Layout rich;
    runLayout(rich, font, u"one <material=1>two</material> three <size=30>four</size>", settings);
    ASSERT_EQ(rich.engine.getSubMeshCount(), 2);
    expectMeshMatchesSetters(rich);

    FontAsset* stored = makeFontObject();
    stored->lineSpacing = 10.0f;
    for (uint32_t code : {'A', 'B'}) {
        GlyphRecord record;
        record.index = static_cast<int32_t>(code);
        record.vertex = Rect{code == 'B' ? std::nanf("") : 1.0f, -1.0f, 5.0f, -8.0f};
        record.uv = Rect{0.0f, 0.0f, 0.5f, 0.5f};
        record.advance = 6.0f;
        stored->glyphRecords.pushBack(record);
    }
    stored->rebuildGlyphTables();
    Layout odd;
    runLayout(odd, stored, u"AABAA AAA", TextLayoutSettings{});
    expectMeshMatchesSetters(odd);
}

// The layout written straight into its mesh's vertex block (the prepared-text cache's way), for a whole
// layout and for one that stops early (its vertices leave the block before the block is sized down).
TEST_F(TextLayoutTest, ALayoutWrittenIntoItsMeshGivesTheMeshOfTheSetters) {
    FontAsset* font = makeDynamicFont(16);
    TextLayoutSettings whole;
    whole.availableWidth = 90.0f;
    TextLayoutSettings stopping;
    stopping.availableWidth = 40.0f;
    stopping.availableHeight = std::floor(font->lineSpacing + 0.5f) + 1.0f;
    for (const TextLayoutSettings& settings : {whole, stopping}) {
        const bool stops = settings.availableHeight != 0.0f;
        const std::u16string text = u"one <material=1>two</material> three <size=30>four</size> five";
        Layout reference;
        runLayout(reference, font, text, settings);
        EXPECT_EQ(reference.fits, !stops);
        TextLayoutSettings used = settings;
        used.font = font;
        // As runLayout sets it.
        used.availableHeight = settings.availableHeight == 0.0f ? 1.0e6f : settings.availableHeight;
        const Utf16Text record{reinterpret_cast<const uint16_t*>(text.data()),
                               static_cast<int32_t>(text.size()), 0};
        Mesh* target = createRuntimeMesh(kMemLabelFont, kAwakeFieldsCopied);
        TextLayoutEngine direct;
        direct.setUp(record, used, *target);
        direct.prepare();
        EXPECT_EQ(direct.layout(), reference.fits);
        direct.uploadMesh(*target);
        expectMeshMatchesSetters(reference, target);
    }
}

// A red text's glyph quads hold red in the device's byte order exactly once, whether the layout wrote
// device order itself (the prepared-text cache's setting) or left it to the mesh, for a mesh written in
// place and for one filled from the layout; a device taking B, G, R, A gets the bytes 0, 0, 255, 255. (The
// empty quad that closes the text is not drawn and has no colour of its own.)
TEST_F(TextLayoutTest, TheMeshHoldsTheTextColourInTheDevicesByteOrderOnce) {
    FontAsset* font = makeDynamicFont(16);
    const std::u16string text = u"redtext";
    const Utf16Text record{reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size()),
                           0};
    const uint8_t red[4] = {255, 0, 0, 255};
    for (const bool deviceSwaps : {false, true}) {
        for (const bool deviceOrder : {false, true}) {
            for (const bool inPlace : {false, true}) {
                getGraphicsCaps().swapsVertexColorRedBlue = deviceSwaps ? 1 : 0;
                TextLayoutSettings settings;
                settings.font = font;
                settings.availableHeight = 1.0e6f;
                std::memcpy(&settings.color, red, 4);
                settings.deviceColorOrder = deviceOrder;
                Mesh* mesh = createRuntimeMesh(kMemLabelFont, kAwakeFieldsCopied);
                TextLayoutEngine engine;
                if (inPlace) {
                    engine.setUp(record, settings, *mesh);
                } else {
                    engine.setUp(record, settings);
                }
                engine.prepare();
                engine.layout();
                engine.uploadMesh(*mesh);
                const uint8_t expected[4] = {static_cast<uint8_t>(deviceSwaps ? 0 : 255), 0,
                                             static_cast<uint8_t>(deviceSwaps ? 255 : 0), 255};
                const StridedChannel colors = mesh->getChannelBegin(kVertexChannelColor);
                ASSERT_NE(colors.pointer, nullptr);
                const uint32_t glyphVertices = 4 * static_cast<uint32_t>(text.size());
                ASSERT_GE(mesh->getVertexCount(), glyphVertices);
                std::vector<float> rgba(4 * static_cast<size_t>(mesh->getVertexCount()));
                mesh->getColors(rgba.data());
                for (uint32_t k = 0; k < glyphVertices; ++k) {
                    EXPECT_EQ(std::memcmp(colors.pointer + k * colors.stride, expected, 4), 0)
                        << deviceSwaps << deviceOrder << inPlace << " vertex " << k;
                    EXPECT_EQ(rgba[4 * k], 1.0f);
                    EXPECT_EQ(rgba[4 * k + 2], 0.0f);
                }
                destroyObject(mesh);
            }
        }
    }
    getGraphicsCaps().swapsVertexColorRedBlue = 0;
}

TEST_F(TextLayoutTest, DegenerateFontsLayOutWithoutDividingByZero) {
    FontAsset* font = makeDynamicFont(0);
    font->lineSpacing = 0.0f;
    font->kerning.pushBack(KerningEntry{'a', 'b', 2.0f});
    TextLayoutSettings settings;
    settings.tabSize = 0;
    settings.availableWidth = 30.0f;
    Layout layout;
    runLayout(layout, font, u"ab\t<quad width=2 height=0>c\nd", settings);
    for (const TextVertex& vertex : layout.vertices) {
        ASSERT_TRUE(std::isfinite(vertex.position.x) && std::isfinite(vertex.position.y));
    }
    for (const Vector2& position : layout.engine.getCaretPositions()) {
        ASSERT_TRUE(std::isfinite(position.x) && std::isfinite(position.y));
    }
}

// ---- the cache ----

using PreparedTextCacheTest = FontTestWorld;

TEST_F(PreparedTextCacheTest, KeysAnchorsAndEviction) {
    FontAsset* font = makeDynamicFont(16);
    Utf16Text text = Utf16Text::fromUtf8("label");
    PreparedText* first = acquirePreparedText(text, font, 4, 1, 0.0f, 4.0f, 1.0f, true, true, ~0u, 0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(acquirePreparedText(text, font, 4, 1, 0.0f, 4.0f, 1.0f, true, true, ~0u, 0, 0), first);
    EXPECT_NE(acquirePreparedText(text, font, 4, 1, 0.0f, 4.0f, 1.0f, true, true, 0xFF0000FFu, 0, 0), first);
    EXPECT_NE(acquirePreparedText(text, font, 4, 1, 100.0f, 4.0f, 1.0f, true, true, ~0u, 0, 0), first);
    EXPECT_EQ(
        acquirePreparedText(text, font, kPreparedTextAnyAnchor, 0, 0.0f, 4.0f, 1.0f, true, true, ~0u, 0, 0),
        first);
    EXPECT_EQ(getPreparedTextCount(), 3);
    Utf16Text other = Utf16Text::fromUtf8("fresh");
    PreparedText* fresh =
        acquirePreparedText(other, font, kPreparedTextAnyAnchor, 0, 0.0f, 4.0f, 1.0f, true, true, ~0u, 0, 0);
    EXPECT_EQ(fresh->anchor, 0);
    // Anchor 9 is no index into the anchors' alignment table: the upper left is used.
    EXPECT_NE(acquirePreparedText(other, font, 9, kPreparedTextAnchorAlignment, 0.0f, 4.0f, 1.0f, true, true,
                                  ~0u, 0, 0),
              nullptr);
    // Anchors and alignments out of their ranges are the upper left and the left.
    PreparedText* outside = acquirePreparedText(other, font, 12, 7, 0.0f, 4.0f, 1.0f, true, true, ~0u, 0, 0);
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(outside->anchor, 0);
    EXPECT_EQ(outside->alignment, 0);
    EXPECT_EQ(acquirePreparedText(other, font, -3, kPreparedTextAnchorAlignment, 0.0f, 4.0f, 1.0f, true, true,
                                  ~0u, 0, 0),
              outside);
    // A record used every frame stays; the others go at the start of the sixth frame without use.
    for (int frame = 0; frame < kPreparedTextMaxAge; ++frame) {
        advanceGlyphFrameStamp();
        first->lastUsedFrame = getPreparedTextFrame();
        evictStalePreparedTexts();
    }
    EXPECT_EQ(getPreparedTextCount(), 4);
    advanceGlyphFrameStamp();
    first->lastUsedFrame = getPreparedTextFrame();
    evictStalePreparedTexts();
    EXPECT_EQ(getPreparedTextCount(), 1);
    text.release();
    other.release();
}

TEST_F(PreparedTextCacheTest, CaretPositionsAtLineEndsAfterWrapsAndPastTheEnd) {
    FontAsset* font = makeDynamicFont(16);
    const FreeTypeMetrics metrics(16);
    const float width = metrics.width(u"ab cd") + 1.0f;
    Utf16Text text = Utf16Text::fromUtf8("ab cd ef\ngh");
    PreparedText* prepared = acquirePreparedText(text, font, 0, 0, width, 4.0f, 1.0f, false, true, ~0u, 0, 0);
    ASSERT_NE(prepared, nullptr);
    const Rect origin{0.0f, 0.0f, 0.0f, 0.0f};
    const float line = std::floor(font->lineSpacing + 0.5f);
    // The end of the first line, the start of the wrapped word, the line break, and past the end.
    EXPECT_FLOAT_EQ(prepared->caretPosition(origin, 5).x, metrics.width(u"ab cd"));
    EXPECT_FLOAT_EQ(prepared->caretPosition(origin, 6).x, 0.0f);
    EXPECT_FLOAT_EQ(prepared->caretPosition(origin, 6).y, line);
    EXPECT_FLOAT_EQ(prepared->caretPosition(origin, 8).x, metrics.width(u"ef"));
    EXPECT_FLOAT_EQ(prepared->caretPosition(origin, 9).y, 2.0f * line);
    EXPECT_FLOAT_EQ(prepared->caretPosition(origin, 500).x, metrics.width(u"gh"));
    EXPECT_EQ(prepared->caretIndexAt(origin, Vector2{-5.0f, line + 2.0f}), 6);
    EXPECT_EQ(prepared->caretIndexAt(origin, Vector2{1000.0f, 2.0f * line + 2.0f}), 11);
    text.release();
}

} // namespace vireo
