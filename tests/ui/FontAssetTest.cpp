// Fonts: the look-ups of stored fonts (code folds, direct and sorted tables, line spacing), the format
// stack, glyph rasterisation of dynamic fonts against FreeType's own rendering (regular, synthetic bold and
// italic) and the face each glyph comes from, the glyph atlas (packing and its free-corner list, glyph
// places cell after cell, rotated glyphs, overflow, growth and the rebuild cascade), and the stored form
// with damaged data (a legacy grid's advances taken in one pass, also for the largest grid).

#include "FontTestWorld.h"
#include "serialize/ConvertingReader.h"
#include "serialize/PagedSources.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/StringTransfers.h"
#include "serialize/TypeTree.h"
#include "support/HangGuards.h"
#include "support/ObjectStreams.h"
#include "support/ReportCapture.h"
#include "ui/fonts/TextFormatStack.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace vireo {

namespace {

GlyphRecord storedRecord(int32_t index, float advance, float marker) {
    GlyphRecord record;
    record.index = index;
    record.advance = advance;
    record.vertex = Rect{marker, 0.0f, 1.0f, -1.0f};
    return record;
}

// FreeType's own rendering of one glyph (8-bit grey), with the same load flags and transform the font uses.
struct ReferenceGlyph {
    int32_t width = 0;
    int32_t rows = 0;
    int32_t left = 0;
    int32_t top = 0;
    std::vector<uint8_t> pixels;
};

ReferenceGlyph renderReference(const char* path, uint32_t code, int32_t size, FT_Fixed xx, FT_Fixed xy) {
    ReferenceGlyph out;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&library);
    FT_New_Face(library, path, 0, &face);
    FT_Matrix matrix{xx, xy, 0, 0x10000};
    FT_Set_Transform(face, &matrix, nullptr);
    FT_Set_Char_Size(face, 0, size * 64, 72, 72);
    FT_Load_Char(face, code, FT_LOAD_NO_HINTING | FT_LOAD_RENDER);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    out.width = static_cast<int32_t>(bitmap.width);
    out.rows = static_cast<int32_t>(bitmap.rows);
    out.left = face->glyph->bitmap_left;
    out.top = face->glyph->bitmap_top;
    for (int32_t y = 0; y < out.rows; ++y) {
        for (int32_t x = 0; x < out.width; ++x) {
            out.pixels.push_back(bitmap.buffer[y * bitmap.pitch + x]);
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return out;
}

// The atlas texels of a glyph record (undoing the rotation of flipped glyphs), as a width x rows bitmap.
std::vector<uint8_t> atlasPixelsOf(const FontAsset& font, const GlyphRecord& record, int32_t width,
                                   int32_t rows) {
    const Texture2D* texture = font.getAtlasTexture();
    const int32_t atlasWidth = static_cast<int32_t>(font.atlasWidth);
    const int32_t x0 = static_cast<int32_t>(std::lround(record.uv.x * font.atlasWidth));
    const int32_t yBottom = static_cast<int32_t>(std::lround(record.uv.y * font.atlasHeight));
    const int32_t storedHeight = static_cast<int32_t>(std::lround(-record.uv.height * font.atlasHeight));
    const int32_t y0 = yBottom - storedHeight;
    std::vector<uint8_t> out;
    const uint8_t* pixels = texture->getImageData(0);
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // A flipped glyph keeps source (x, y) at (rows - 1 - y, width - 1 - x) of a rows-wide bitmap.
            const int32_t sx = record.flipped != 0 ? rows - 1 - y : x;
            const int32_t sy = record.flipped != 0 ? width - 1 - x : y;
            out.push_back(pixels[(y0 + sy) * atlasWidth + x0 + sx]);
        }
    }
    return out;
}

const GlyphRecord* lastRecordOf(const FontAsset& font, uint32_t code) {
    for (size_t i = font.glyphRecords.size(); i-- > 0;) {
        if (font.glyphRecords[i].index == static_cast<int32_t>(code) - font.firstCodeOffset) {
            return &font.glyphRecords[i];
        }
    }
    return nullptr;
}

bool prepareText(FontAsset& font, const char16_t* text, int32_t size = 0, int32_t style = 0) {
    const int32_t count = static_cast<int32_t>(std::char_traits<char16_t>::length(text));
    return font.prepareGlyphs(reinterpret_cast<const uint16_t*>(text), count, size, style, nullptr, 0);
}

int g_textureChangedCalls = 0;
void countTextureChanged(FontAsset&) {
    ++g_textureChangedCalls;
}

// The packing rules written plainly: free corners in a set, a search from the corner after the last one
// used and then from the first, the place moved left and then up a pixel at a time while it overlaps no
// placed rectangle, and a fresh cell when no corner of this one has room.
struct PlainAtlasPacker {
    explicit PlainAtlasPacker(int32_t side, int32_t count) : cell(side), cells(count) { resetCell(); }
    void resetCell() {
        placed.clear();
        corners.clear();
        cursor = corners.insert(AtlasCorner{0, 0}).first;
    }
    bool fits(const AtlasRect& rect) const {
        if (rect.x < 0 || rect.y < 0 || rect.x + rect.width > cell || rect.y + rect.height > cell) {
            return false;
        }
        for (const AtlasRect& r : placed) {
            if (r.x + r.width > rect.x && r.y + r.height > rect.y && r.x < rect.x + rect.width &&
                r.y < rect.y + rect.height) {
                return false;
            }
        }
        return true;
    }
    bool place(AtlasRect& rect) {
        for (;;) {
            auto corner = corners.end();
            for (auto it = cursor; it != corners.end() && corner == corners.end(); ++it) {
                corner = fits(AtlasRect{it->x, it->y, rect.width, rect.height}) ? it : corner;
            }
            for (auto it = corners.begin();
                 cursor != corners.begin() && it != corners.end() && corner == corners.end(); ++it) {
                corner = fits(AtlasRect{it->x, it->y, rect.width, rect.height}) ? it : corner;
            }
            if (corner != corners.end()) {
                rect.x = corner->x;
                rect.y = corner->y;
                while (rect.x > 0 && fits(AtlasRect{rect.x - 1, rect.y, rect.width, rect.height})) {
                    --rect.x;
                }
                while (rect.y > 0 && fits(AtlasRect{rect.x, rect.y - 1, rect.width, rect.height})) {
                    --rect.y;
                }
                placed.push_back(rect);
                const auto after = std::next(corner);
                corners.erase(corner);
                corners.insert(AtlasCorner{rect.x + rect.width, rect.y});
                corners.insert(AtlasCorner{rect.x, rect.y + rect.height});
                cursor = after;
                return true;
            }
            if (cellIndex + 1 >= cells) {
                return false;
            }
            ++cellIndex;
            resetCell();
        }
    }
    int32_t cell;
    int32_t cells;
    int32_t cellIndex = 0;
    std::vector<AtlasRect> placed;
    std::set<AtlasCorner> corners;
    std::set<AtlasCorner>::iterator cursor;
};

} // namespace

// ---- stored fonts ----

using StoredFontTest = FontTestWorld;

TEST_F(StoredFontTest, UpperCaseFoldFindsTheCapitalAndCodesAbove127FindNothing) {
    FontAsset* font = makeFontObject();
    font->codeMapping = kCodeMappingFoldToUpper;
    font->glyphRecords.pushBack(storedRecord('A', 7.0f, 1.0f));
    font->rebuildGlyphTables();
    EXPECT_TRUE(font->hasGlyphRecord('a', 0, 0));
    EXPECT_FLOAT_EQ(font->glyphAdvance('a', 0, 0), 7.0f);
    // 0xE9 folds to the signed byte -23, below every table.
    EXPECT_FALSE(font->hasGlyphRecord(0xE9, 0, 0));
    font->codeMapping = kCodeMappingFoldToLower;
    font->glyphRecords[0].index = 'q';
    font->rebuildGlyphTables();
    EXPECT_TRUE(font->hasGlyph('Q', 0, 0));
}

TEST_F(StoredFontTest, TablesKeepTheLaterDirectRecordAndTheEarlierSortedOne) {
    FontAsset* font = makeFontObject();
    font->glyphRecords.pushBack(storedRecord('x', 1.0f, 10.0f));
    font->glyphRecords.pushBack(storedRecord('x', 2.0f, 20.0f));
    font->glyphRecords.pushBack(storedRecord(300, 3.0f, 30.0f));
    font->glyphRecords.pushBack(storedRecord(300, 4.0f, 40.0f));
    // A record of index -1 takes its position.
    font->glyphRecords.pushBack(storedRecord(-1, 5.0f, 50.0f));
    font->rebuildGlyphTables();
    EXPECT_FLOAT_EQ(font->glyphAdvance('x', 0, 0), 2.0f);
    EXPECT_FLOAT_EQ(font->glyphAdvance(300, 0, 0), 3.0f);
    EXPECT_FLOAT_EQ(font->glyphAdvance(4, 0, 0), 5.0f);
    EXPECT_EQ(font->glyphRecords[4].index, 4);
}

TEST_F(StoredFontTest, ZeroAdvanceRecordIsNotAGlyphButStillGivesItsRectangles) {
    FontAsset* font = makeFontObject();
    font->glyphRecords.pushBack(storedRecord(0x200B & 0xFF, 0.0f, 9.0f));
    font->rebuildGlyphTables();
    EXPECT_FALSE(font->hasGlyphRecord(0x0B, 0, 0));
    Rect vertex{}, uv{};
    uint8_t flipped = 1;
    font->lookupGlyph(0x0B, 0, 0, vertex, uv, flipped);
    EXPECT_FLOAT_EQ(vertex.x, 9.0f);
    EXPECT_EQ(flipped, 0);
}

TEST_F(StoredFontTest, SizeOrStyleOnAStoredFontIsReportedAndServedAtItsOwnSize) {
    FontAsset* font = makeFontObject();
    font->fontSize = 12;
    font->glyphRecords.pushBack(storedRecord('k', 6.0f, 0.0f));
    font->rebuildGlyphTables();
    // The font's own size is the default size: no report.
    {
        ReportCapture reports;
        EXPECT_TRUE(font->hasGlyphRecord('k', 12, 0));
        EXPECT_EQ(reports.count(), 0u);
    }
    ReportCapture reports;
    EXPECT_TRUE(font->hasGlyphRecord('k', 20, kGlyphStyleBold));
    EXPECT_EQ(reports.count(), 1u);
}

TEST_F(StoredFontTest, LineSpacingScalesOnlyWhenBothSizesAreSet) {
    FontAsset* font = makeFontObject();
    font->lineSpacing = 18.0f;
    EXPECT_FLOAT_EQ(font->lineSpacingForSize(32), 18.0f);
    font->fontSize = 16;
    EXPECT_FLOAT_EQ(font->lineSpacingForSize(0), 18.0f);
    EXPECT_FLOAT_EQ(font->lineSpacingForSize(32), 36.0f);
    EXPECT_FLOAT_EQ(font->sizeForLineHeight(36.0f), 32.0f);
    // A stored line spacing of 0 has no size for any height (and divides nothing by zero).
    font->lineSpacing = 0.0f;
    EXPECT_EQ(font->sizeForLineHeight(10.0f), 0.0f);
}

TEST_F(StoredFontTest, FaceNamesCanOnlyBeSetOnADynamicFont) {
    FontAsset* font = makeFontObject();
    ReportCapture reports;
    StringVector names;
    names.pushBack(String("DejaVu Sans"));
    EXPECT_FALSE(font->setFaceNames(names));
    EXPECT_TRUE(font->faceNames.empty());
    EXPECT_EQ(reports.count(), 1u);
}

// ---- the format stack ----

TEST(TextFormatStackTest, NestedRunsAddBitsAndTheBaseEntryStays) {
    TextFormatStack stack(0x11223344u, 14, 0);
    TextFormatRun italic;
    italic.flags = kRunFlagItalic;
    TextFormatRun bold;
    bold.flags = kRunFlagBold | kRunFlagSize;
    bold.size = 0;
    TextFormatRun close;
    close.flags = kRunFlagClosing;
    stack.applyRun(italic);
    stack.applyRun(bold);
    EXPECT_EQ(stack.top().style, kGlyphStyleBold | kGlyphStyleItalic);
    EXPECT_EQ(stack.top().size, 0);
    stack.applyRun(close);
    EXPECT_EQ(stack.top().style, kGlyphStyleItalic);
    EXPECT_EQ(stack.top().size, 14);
    // More closings than openings: the base entry (the text's own format) stays.
    stack.applyRun(close);
    stack.applyRun(close);
    stack.applyRun(close);
    EXPECT_EQ(stack.depth(), 1u);
    EXPECT_EQ(stack.top().color, 0x11223344u);
    EXPECT_EQ(stack.top().style, 0);
}

// ---- dynamic fonts: rasterisation ----

using DynamicFontTest = FontTestWorld;

TEST_F(DynamicFontTest, EmbeddedFaceNamesTheFontAndHasGlyphNeedsNoRecords) {
    FontAsset* font = makeDynamicFont(16);
    ASSERT_FALSE(font->faceNames.empty());
    EXPECT_EQ(font->faceNames[0], "DejaVu Sans");
    EXPECT_FALSE(font->hasGlyph(31, 0, 0));
    EXPECT_TRUE(font->hasGlyph(32, 0, 0));
    EXPECT_TRUE(font->hasGlyph(0xFFFF, 0, 0));
    EXPECT_TRUE(font->glyphRecords.empty());
}

struct CoverageCase {
    const char* name;
    int32_t style;
    FT_Fixed xx;
    FT_Fixed xy;
};

class GlyphCoverageTest : public FontTestWorld, public ::testing::WithParamInterface<CoverageCase> {};

TEST_P(GlyphCoverageTest, AtlasTexelsAreFreeTypesOwnRendering) {
    const CoverageCase& c = GetParam();
    // A family with a regular face only, so that bold and italic are made by the transform.
    FontAsset* font = makeDynamicFont(16, kDejaVuMathPath);
    ASSERT_TRUE(prepareText(*font, u"Hgq@W", 0, c.style));
    for (char16_t code : std::u16string(u"Hgq@W")) {
        const ReferenceGlyph reference = renderReference(kDejaVuMathPath, code, 16, c.xx, c.xy);
        const GlyphRecord* record = lastRecordOf(*font, code);
        ASSERT_NE(record, nullptr) << static_cast<char>(code);
        EXPECT_FLOAT_EQ(record->vertex.x, static_cast<float>(reference.left));
        EXPECT_FLOAT_EQ(record->vertex.y, static_cast<float>(reference.top) - font->ascent);
        EXPECT_FLOAT_EQ(record->vertex.width, static_cast<float>(reference.width));
        EXPECT_FLOAT_EQ(record->vertex.height, -static_cast<float>(reference.rows));
        const std::vector<uint8_t> atlas = atlasPixelsOf(*font, *record, reference.width, reference.rows);
        ASSERT_EQ(atlas.size(), reference.pixels.size());
        for (size_t i = 0; i < atlas.size(); ++i) {
            ASSERT_LE(std::abs(int(atlas[i]) - int(reference.pixels[i])), 1) << "texel " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Styles, GlyphCoverageTest,
    ::testing::Values(CoverageCase{"Regular", 0, 0x10000, 0},
                      CoverageCase{"SyntheticBold", kGlyphStyleBold, 0x14000, 0},
                      CoverageCase{"SyntheticItalic", kGlyphStyleItalic, 0x10000, 0x4000},
                      CoverageCase{"SyntheticBoth", kGlyphStyleBold | kGlyphStyleItalic, 0x14000, 0x4000}),
    [](const auto& info) { return std::string(info.param.name); });

// Every printable ASCII glyph, at a size whose rows are mostly under 16 bytes and at one whose rows are
// longer, lands in the atlas as FreeType renders it, and every texel outside the glyphs stays 0.
TEST_F(DynamicFontTest, EveryAtlasTexelIsItsGlyphsRenderingOrZero) {
    std::u16string ascii;
    for (char16_t c = 32; c < 127; ++c) {
        ascii.push_back(c);
    }
    for (const int32_t size : {16, 40}) {
        SCOPED_TRACE(size);
        FontAsset* font = makeDynamicFont(size);
        ASSERT_TRUE(prepareText(*font, ascii.c_str()));
        const auto atlasWidth = static_cast<int32_t>(font->atlasWidth);
        std::vector<uint8_t> expected(static_cast<size_t>(font->atlasWidth) * font->atlasHeight, 0);
        for (char16_t code : ascii) {
            const ReferenceGlyph reference = renderReference(kDejaVuSansPath, code, size, 0x10000, 0);
            const GlyphRecord* record = lastRecordOf(*font, code);
            ASSERT_NE(record, nullptr) << static_cast<char>(code);
            const int32_t x0 = static_cast<int32_t>(std::lround(record->uv.x * font->atlasWidth));
            const int32_t y0 = static_cast<int32_t>(std::lround(record->uv.y * font->atlasHeight)) -
                               static_cast<int32_t>(std::lround(-record->uv.height * font->atlasHeight));
            for (int32_t y = 0; y < reference.rows; ++y) {
                for (int32_t x = 0; x < reference.width; ++x) {
                    // A flipped glyph keeps source (x, y) at (rows - 1 - y, width - 1 - x).
                    const int32_t sx = record->flipped != 0 ? reference.rows - 1 - y : x;
                    const int32_t sy = record->flipped != 0 ? reference.width - 1 - x : y;
                    expected[static_cast<size_t>((y0 + sy) * atlasWidth + x0 + sx)] =
                        reference.pixels[static_cast<size_t>(y * reference.width + x)];
                }
            }
        }
        const uint8_t* pixels = font->getAtlasTexture()->getImageData(0);
        EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + expected.size()), expected);
    }
}

TEST_F(DynamicFontTest, BoldMarkerInAFaceNameFindsTheBoldFileWithoutSyntheticEmboldening) {
    FontAsset* font = makeFontObject();
    font->codeMapping = kCodeMappingDynamic;
    font->fontSize = 16;
    font->faceNames.pushBack(String("DejaVu Sans Bold"));
    font->atlasTexture.instanceId = makeAtlasTexture()->getInstanceId();
    font->awake(kAwakeFieldsCopied);
    ASSERT_TRUE(prepareText(*font, u"R"));
    const ReferenceGlyph reference = renderReference(kDejaVuSansBoldPath, 'R', 16, 0x10000, 0);
    const GlyphRecord* record = lastRecordOf(*font, 'R');
    ASSERT_NE(record, nullptr);
    EXPECT_FLOAT_EQ(record->vertex.width, static_cast<float>(reference.width));
    EXPECT_EQ(atlasPixelsOf(*font, *record, reference.width, reference.rows), reference.pixels);
}

// The first face a choice tries answers at once only while it is that first face and has the glyph: a code
// the first face lacks still comes from the next name's face, the glyphs after it from the first face
// again, and once the font's first name changes its glyphs come from the face of the new name.
TEST_F(DynamicFontTest, TheFirstFaceTriedAnswersOnlyForItsNameAndTheGlyphsItHas) {
    const char* const sansPath = kDejaVuSansPath;
    // A code the first face (the math family) lacks and the second (DejaVu Sans) has.
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face math = nullptr;
    FT_Face sans = nullptr;
    FT_New_Face(library, kDejaVuMathPath, 0, &math);
    FT_New_Face(library, sansPath, 0, &sans);
    ASSERT_NE(math, nullptr);
    ASSERT_NE(sans, nullptr);
    char16_t missing = 0;
    for (uint32_t code = 0x100; code < 0xD800 && missing == 0; ++code) {
        if (FT_Get_Char_Index(math, code) == 0 && FT_Get_Char_Index(sans, code) != 0) {
            missing = static_cast<char16_t>(code);
        }
    }
    FT_Done_Face(math);
    FT_Done_Face(sans);
    FT_Done_FreeType(library);
    ASSERT_NE(missing, 0);
    const auto expectFrom = [](const FontAsset& font, uint32_t code, const char* path) {
        const ReferenceGlyph reference = renderReference(path, code, 16, 0x10000, 0);
        const GlyphRecord* record = lastRecordOf(font, code);
        ASSERT_NE(record, nullptr) << code;
        EXPECT_EQ(atlasPixelsOf(font, *record, reference.width, reference.rows), reference.pixels)
            << code << " " << path;
    };
    // The two faces draw the letters differently, so that the pixels tell which face drew them.
    ASSERT_NE(renderReference(kDejaVuMathPath, 'A', 16, 0x10000, 0).pixels,
              renderReference(sansPath, 'A', 16, 0x10000, 0).pixels);

    FontAsset* font = makeDynamicFont(16, kDejaVuMathPath);
    font->faceNames.pushBack(String("DejaVu Sans"));
    const char16_t text[] = {u'A', missing, u'B', 0};
    ASSERT_TRUE(prepareText(*font, text));
    expectFrom(*font, 'A', kDejaVuMathPath);
    expectFrom(*font, missing, sansPath);
    expectFrom(*font, 'B', kDejaVuMathPath);

    font->faceNames.clear();
    font->faceNames.pushBack(String("DejaVu Sans"));
    ASSERT_TRUE(font->resetAtlas());
    ASSERT_TRUE(prepareText(*font, u"AB"));
    expectFrom(*font, 'A', sansPath);
    expectFrom(*font, 'B', sansPath);
}

TEST_F(DynamicFontTest, MonochromeGlyphsHaveOnlyTwoCoverageValues) {
    FontAsset* font = makeDynamicFont(16);
    font->rasterMode = kGlyphRasterHintedMonochrome;
    int32_t width = 0, rows = 0, pitch = 0;
    Rect vertex{};
    float advance = 0.0f;
    const uint8_t* pixels = font->rasterizeGlyph('O', 0, 0, width, rows, pitch, vertex, advance);
    ASSERT_NE(pixels, nullptr);
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t v = pixels[y * pitch + x];
            ASSERT_TRUE(v == 0 || v == kGreyLevelScale) << int(v);
        }
    }
}

TEST_F(DynamicFontTest, UnknownRasterModeIsReportedAndLoadsUnhinted) {
    ReportCapture reports;
    EXPECT_EQ(glyphLoadFlagsForMode(7), glyphLoadFlagsForMode(kGlyphRasterUnhinted));
    EXPECT_EQ(reports.count(), 1u);
}

// ---- the atlas ----

using GlyphAtlasTest = FontTestWorld;

TEST_F(GlyphAtlasTest, FirstGlyphSitsAtTheCellOriginAndLeavesTwoCorners) {
    FontAsset* font = makeDynamicFont(16);
    ASSERT_TRUE(prepareText(*font, u"H"));
    ASSERT_EQ(font->placedRects.size(), 1u);
    const AtlasRect placed = font->placedRects[0];
    const GlyphRecord* record = lastRecordOf(*font, 'H');
    ASSERT_NE(record, nullptr);
    const int32_t w = static_cast<int32_t>(record->vertex.width);
    const int32_t h = static_cast<int32_t>(-record->vertex.height);
    EXPECT_EQ(placed.x, 0);
    EXPECT_EQ(placed.y, 0);
    EXPECT_EQ(placed.width, w + font->glyphSpacing);
    EXPECT_EQ(placed.height, h + font->glyphSpacing);
    EXPECT_EQ(font->freeCorners.count(AtlasCorner{placed.width, 0}), 1u);
    EXPECT_EQ(font->freeCorners.count(AtlasCorner{0, placed.height}), 1u);
    // The cell of a 16-pixel font is the power of two at or above 8 x 16.
    EXPECT_EQ(font->cellSize, 128u);
}

// Rectangles of many sizes (with and without pixels, as spaces without spacing are) go where the plain
// rules put them, cell after cell, in cells of one word of bits a row and of two (where rectangles straddle
// the words).
TEST_F(GlyphAtlasTest, PlacesAreThoseOfThePlainPackingRules) {
    const struct {
        int32_t cell;
        bool withEmpty;
    } cases[] = {{64, false}, {64, true}, {128, false}, {128, true}};
    for (const auto& [cell, withEmpty] : cases) {
        SCOPED_TRACE(cell);
        FontAsset* font = makeFontObject();
        font->codeMapping = kCodeMappingDynamic;
        font->atlasWidth = static_cast<uint32_t>(4 * cell);
        font->atlasHeight = static_cast<uint32_t>(4 * cell);
        font->cellSize = static_cast<uint32_t>(cell);
        font->cellIndex = 0;
        font->resetAtlasPacking();
        PlainAtlasPacker plain(cell, 16);
        uint32_t seed = withEmpty ? 7u : 3u;
        for (int32_t n = 0; n < 600 * cell / 64 * cell / 64; ++n) {
            seed = seed * 1664525u + 1013904223u;
            const int32_t low = withEmpty ? 0 : 1;
            AtlasRect expected{0, 0, low + static_cast<int32_t>((seed >> 8) % 18),
                               low + static_cast<int32_t>((seed >> 20) % 18)};
            AtlasRect actual = expected;
            const bool placed = plain.place(expected);
            ASSERT_EQ(font->findAtlasPlace(actual), placed) << n;
            if (!placed) {
                break;
            }
            ASSERT_EQ(static_cast<int32_t>(font->cellIndex), plain.cellIndex) << n;
            ASSERT_EQ(actual.x, expected.x) << n;
            ASSERT_EQ(actual.y, expected.y) << n;
        }
        EXPECT_GT(plain.cellIndex, 2);
    }
}

// Glyphs of several scripts fill the first cells of a 16-pixel font's atlas: each record's place in the atlas
// is the plain rules' place for its rectangle in its cell, at the cell's origin in the atlas.
TEST_F(GlyphAtlasTest, GlyphsOfEveryCellSitWhereThePlainRulesPutThem) {
    FontAsset* font = makeDynamicFont(16);
    std::u16string text;
    for (char16_t code = 32; code < 127; ++code) {
        text.push_back(code);
    }
    for (char16_t code = 0xA1; code < 0x180; ++code) {
        text.push_back(code);
    }
    for (char16_t code = 0x391; code < 0x3CA; ++code) {
        text.push_back(code);
    }
    ASSERT_TRUE(prepareText(*font, text.c_str()));
    ASSERT_EQ(font->atlasWidth, 256u);
    ASSERT_EQ(font->atlasHeight, 256u);
    ASSERT_EQ(font->cellSize, 128u);
    ASSERT_GE(font->cellIndex, 2u);
    ASSERT_EQ(font->glyphRecords.size(), text.size());
    PlainAtlasPacker plain(128, 4);
    for (const GlyphRecord& record : font->glyphRecords) {
        int32_t w = static_cast<int32_t>(record.vertex.width) - 2 * font->glyphPadding;
        int32_t h = static_cast<int32_t>(-record.vertex.height) - 2 * font->glyphPadding;
        if (record.flipped != 0) {
            std::swap(w, h);
        }
        const int32_t g = font->glyphPadding;
        AtlasRect place{0, 0, w + font->glyphSpacing + 2 * g, h + font->glyphSpacing + 2 * g};
        ASSERT_TRUE(plain.place(place)) << record.index;
        // Two cells to a row of the 256-pixel atlas.
        const int32_t originX = (plain.cellIndex % 2) * 128;
        const int32_t originY = (plain.cellIndex / 2) * 128;
        EXPECT_EQ(std::lround(record.uv.x * 256.0f), originX + place.x) << record.index;
        EXPECT_EQ(std::lround((record.uv.y + record.uv.height) * 256.0f), originY + place.y) << record.index;
    }
    EXPECT_EQ(plain.cellIndex, static_cast<int32_t>(font->cellIndex));
}

// The free-corner list keeps the order and contents of a plain ordered set through random insertions
// (duplicates refused; their places found by a binary search or by a walk from any hint), removals at any
// place and replacements (a removal and an insertion in one), and a list viewing a buffer it does not own
// copies it before it changes anything.
TEST(AtlasCornerListTest, InsertionsAndRemovalsKeepAnOrderedSetsContents) {
    AtlasCornerList list;
    std::set<AtlasCorner> plain;
    uint32_t seed = 11u;
    const auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    for (int32_t n = 0; n < 2000; ++n) {
        if (next(3) != 0 || plain.empty()) {
            const AtlasCorner corner{static_cast<int32_t>(next(40)), static_cast<int32_t>(next(40))};
            // Every other insertion finds its place by the walk from a hint anywhere in the list or past it.
            const size_t hint = next(static_cast<uint32_t>(plain.size() + 3));
            ASSERT_EQ(list.lowerBoundNear(corner, hint), list.lowerBound(corner)) << n;
            const size_t at = n % 2 == 0 ? list.insertUnique(corner) : list.insertUniqueNear(corner, hint);
            const bool fresh = plain.insert(corner).second;
            ASSERT_EQ(at == static_cast<size_t>(-1), !fresh) << n;
            if (fresh) {
                ASSERT_EQ(at, static_cast<size_t>(std::distance(plain.begin(), plain.find(corner)))) << n;
            }
        } else if (next(2) == 0) {
            const size_t at = next(static_cast<uint32_t>(plain.size()));
            list.eraseAt(at);
            plain.erase(std::next(plain.begin(), static_cast<std::ptrdiff_t>(at)));
        } else {
            // A corner replaced by another: the one at the place removed, the other added unless present
            // (it may be the removed one itself, which then comes back).
            const size_t at = next(static_cast<uint32_t>(plain.size()));
            const auto removed = std::next(plain.begin(), static_cast<std::ptrdiff_t>(at));
            const AtlasCorner corner =
                next(4) == 0 ? *removed
                             : AtlasCorner{static_cast<int32_t>(next(40)), static_cast<int32_t>(next(40))};
            plain.erase(removed);
            const bool fresh = plain.insert(corner).second;
            const size_t took = list.replaceAt(at, corner);
            ASSERT_EQ(took == static_cast<size_t>(-1), !fresh) << n;
            if (fresh) {
                ASSERT_EQ(took, static_cast<size_t>(std::distance(plain.begin(), plain.find(corner)))) << n;
            }
        }
        ASSERT_EQ(std::vector<AtlasCorner>(list.begin(), list.end()),
                  std::vector<AtlasCorner>(plain.begin(), plain.end()))
            << n;
    }
    list.eraseAt(list.size());
    EXPECT_EQ(list.size(), plain.size());

    AtlasCorner owned[4] = {{0, 0}, {3, 0}, {0, 3}, {5, 1}};
    AtlasCornerList borrowed;
    borrowed.assignBorrowed(owned, 4, 4);
    borrowed.eraseAt(1);
    ASSERT_EQ(borrowed.insertUnique(AtlasCorner{1, 0}), 1u);
    AtlasCorner alsoOwned[2] = {{0, 0}, {3, 0}};
    AtlasCornerList alsoBorrowed;
    alsoBorrowed.assignBorrowed(alsoOwned, 2, 2);
    ASSERT_EQ(alsoBorrowed.replaceAt(0, AtlasCorner{0, 4}), 1u);
    EXPECT_EQ(std::vector<AtlasCorner>(alsoBorrowed.begin(), alsoBorrowed.end()),
              (std::vector<AtlasCorner>{{3, 0}, {0, 4}}));
    EXPECT_EQ(alsoOwned[0], (AtlasCorner{0, 0}));
    EXPECT_EQ(std::vector<AtlasCorner>(borrowed.begin(), borrowed.end()),
              (std::vector<AtlasCorner>{{0, 0}, {1, 0}, {0, 3}, {5, 1}}));
    EXPECT_EQ(owned[1], (AtlasCorner{3, 0}));
    EXPECT_EQ(owned[2], (AtlasCorner{0, 3}));
}

TEST_F(GlyphAtlasTest, WideGlyphIsStoredRotatedWithItsQuadUnchanged) {
    FontAsset* font = makeDynamicFont(16);
    ASSERT_TRUE(prepareText(*font, u"\u2014"));
    const GlyphRecord* record = lastRecordOf(*font, 0x2014);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->flipped, 1);
    EXPECT_GT(record->vertex.width, -record->vertex.height);
    // Stored h wide and w high.
    EXPECT_NEAR(record->uv.width * font->atlasWidth, -record->vertex.height, 1e-3);
    const ReferenceGlyph reference = renderReference(kDejaVuSansPath, 0x2014, 16, 0x10000, 0);
    EXPECT_EQ(atlasPixelsOf(*font, *record, reference.width, reference.rows), reference.pixels);
}

TEST_F(GlyphAtlasTest, SpaceTakesASquareAndControlCodesTakeNothing) {
    FontAsset* font = makeDynamicFont(16);
    ASSERT_TRUE(prepareText(*font, u"\t\n "));
    ASSERT_EQ(font->glyphRecords.size(), 1u);
    EXPECT_EQ(font->glyphRecords[0].index, 32);
    EXPECT_GT(font->glyphRecords[0].advance, 0.0f);
    ASSERT_EQ(font->placedRects.size(), 1u);
    EXPECT_EQ(font->placedRects[0].width, font->glyphSpacing + 2 * font->glyphPadding);
}

TEST_F(GlyphAtlasTest, OverflowGrowsTheAtlasKeepsEveryGlyphAndRebuildsDerivedTextOnce) {
    FontAsset* font = makeDynamicFont(16);
    g_textureChangedCalls = 0;
    setFontTextureChangedHook(countTextureChanged);
    // A cached text made before the overflow is dropped by it.
    const Utf16Text earlier = Utf16Text::fromUtf8("before");
    ASSERT_NE(acquirePreparedText(earlier, font, 0, 0, 0.0f, 4.0f, 1.0f, false, true, ~0u, 0, 0), nullptr);
    ASSERT_EQ(getPreparedTextCount(), 1);
    // Latin extensions, Greek and Cyrillic: far more glyphs than the four 128-pixel cells of 256 x 256 hold.
    std::u16string many;
    for (char16_t code = 0x100; code < 0x180; ++code) {
        many.push_back(code);
    }
    for (char16_t code = 0x391; code < 0x3CA; ++code) {
        many.push_back(code);
    }
    for (char16_t code = 0x400; code < 0x4FF; ++code) {
        many.push_back(code);
    }
    ASSERT_TRUE(prepareText(*font, many.c_str()));
    EXPECT_GT(static_cast<uint64_t>(font->atlasWidth) * font->atlasHeight, 256u * 256u);
    for (char16_t code : many) {
        ASSERT_TRUE(font->hasGlyphRecord(code, 0, 0) || lastRecordOf(*font, code) != nullptr)
            << std::hex << int(code);
    }
    EXPECT_EQ(getPreparedTextCount(), 0);
    EXPECT_EQ(g_textureChangedCalls, 1);
    setFontTextureChangedHook(nullptr);
    Utf16Text copy = earlier;
    copy.release();
}

TEST_F(GlyphAtlasTest, RetryAfterAnOverflowAsksForTheCodesNotTheIndices) {
    FontAsset* font = makeDynamicFont(16);
    font->firstCodeOffset = 32;
    std::u16string many;
    for (char16_t code = 0x400; code < 0x4FF; ++code) {
        many.push_back(code);
    }
    // The first text's glyphs were added this frame: they survive the rebuild under their own codes.
    ASSERT_TRUE(prepareText(*font, u"AB"));
    ASSERT_TRUE(prepareText(*font, many.c_str()));
    EXPECT_TRUE(font->hasGlyphRecord('A', 0, 0));
    EXPECT_TRUE(font->hasGlyphRecord('B', 0, 0));
    // Indices 'A' - 32 and 'B' - 32 are the codes '!' and '"': never asked for.
    EXPECT_FALSE(font->hasGlyphRecord('!', 0, 0));
}

TEST_F(GlyphAtlasTest, AtlasPastTheTextureLimitFailsWithAReport) {
    FontAsset* font = makeDynamicFont(16);
    font->atlasWidth = 4096;
    font->atlasHeight = 8192;
    ReportCapture reports;
    EXPECT_FALSE(font->resetAtlas());
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_EQ(font->atlasWidth, 4096u);
    EXPECT_EQ(font->atlasHeight, 4096u);
}

TEST_F(GlyphAtlasTest, FontWithoutASizeRasterisesNothingAndFinishes) {
    FontAsset* font = makeDynamicFont(0);
    // Each empty glyph takes one 1 x 1 cell: a few texts run to their end without walking millions of cells.
    ASSERT_TRUE(prepareText(*font, u"abc"));
    EXPECT_EQ(font->cellSize, 1u);
}

// ---- stored form ----

using FontStoredFormTest = FontTestWorld;

TEST_F(FontStoredFormTest, StoredFontRoundTripsAndADynamicFontStoresNoGlyphs) {
    FontAsset* font = makeFontObject();
    font->fontSize = 11;
    font->ascent = 9.5f;
    font->glyphRecords.pushBack(storedRecord('a', 4.0f, 2.0f));
    font->kerning.pushBack(KerningEntry{'A', 'V', -1.5f});
    font->faceNames.pushBack(String("Face"));
    font->faceData.resize(5, 7);
    DynamicArray<uint8_t> bytes = writeObjectStream(*font, 0);
    FontAsset* copy = makeFontObject();
    ASSERT_TRUE(readObjectStream(*copy, bytes));
    EXPECT_EQ(copy->fontSize, 11);
    EXPECT_FLOAT_EQ(copy->ascent, 9.5f);
    ASSERT_EQ(copy->glyphRecords.size(), 1u);
    EXPECT_FLOAT_EQ(copy->glyphRecords[0].advance, 4.0f);
    ASSERT_EQ(copy->kerning.size(), 1u);
    EXPECT_FLOAT_EQ(copy->kerning[0].offset, -1.5f);
    ASSERT_EQ(copy->faceData.size(), 5u);
    ASSERT_EQ(copy->faceNames.size(), 1u);

    FontAsset* dynamic = makeDynamicFont(16);
    ASSERT_TRUE(prepareText(*dynamic, u"xyz"));
    DynamicArray<uint8_t> dynamicBytes = writeObjectStream(*dynamic, 0);
    FontAsset* dynamicCopy = makeFontObject();
    ASSERT_TRUE(readObjectStream(*dynamicCopy, dynamicBytes));
    EXPECT_TRUE(dynamicCopy->glyphRecords.empty());
    EXPECT_EQ(dynamicCopy->faceData.size(), dynamic->faceData.size());
}

namespace {

// A font stored by version 3 with only its legacy grid: the grid flag, columns and rows, and the advances
// (code, advance) when there are any.
void readLegacyGridFont(FontAsset& font, int32_t columns, int32_t rows,
                        const std::vector<std::pair<int32_t, float>>& advances = {}) {
    TypeTree tree;
    TypeTreeBuilder builder(&tree, 0, nullptr, 0);
    builder.beginNode(kRootFieldName, FontAsset::kClassName, nullptr, 0);
    builder.setVersion(3);
    builder.addLeaf("gridFont", kTypeNameUInt8, nullptr, 1, 0);
    builder.align();
    builder.addLeaf("gridColumns", kTypeNameSInt32, nullptr, 4, 0);
    builder.addLeaf("gridRows", kTypeNameSInt32, nullptr, 4, 0);
    if (!advances.empty()) {
        builder.beginNode("gridAdvances", kVectorTypeName, nullptr, 0);
        builder.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        builder.beginNode(kArrayElementName, "pair", nullptr, 0);
        builder.addLeaf("first", kTypeNameSInt32, nullptr, 4, 0);
        builder.addLeaf("second", kTypeNameFloat, nullptr, 4, 0);
        builder.endNode();
        builder.endNodeVariableSize();
        builder.endNode();
    }
    builder.endNode();
    DynamicArray<uint8_t> bytes;
    const uint8_t head[4] = {1, 0, 0, 0};
    for (uint8_t b : head) {
        bytes.pushBack(b);
    }
    auto push = [&bytes](const void* value) {
        const auto* word = static_cast<const uint8_t*>(value);
        for (int k = 0; k < 4; ++k) {
            bytes.pushBack(word[k]);
        }
    };
    push(&columns);
    push(&rows);
    if (!advances.empty()) {
        const auto count = static_cast<int32_t>(advances.size());
        push(&count);
        for (const auto& pair : advances) {
            push(&pair.first);
            push(&pair.second);
        }
    }
    ByteArrayPagedInput source(&bytes);
    ConvertingReader reader;
    const auto size = static_cast<uint32_t>(bytes.size());
    reader.initialize(&tree, 0, size, 0).open(&source, 0, size);
    font.transferConvertingRead(reader);
    reader.cursor.close();
}

} // namespace

TEST_F(FontStoredFormTest, ALegacyGridOfNoColumnsOrTooManyCellsIsReportedAndIgnored) {
    {
        FontAsset* font = makeFontObject();
        readLegacyGridFont(*font, 3, 2);
        EXPECT_EQ(font->glyphRecords.size(), 6u);
        EXPECT_FLOAT_EQ(font->unitScale, -3.0f);
    }
    for (const auto& [columns, rows] : {std::pair<int32_t, int32_t>{0, 5}, {5, 0}, {-2, 4}, {65536, 65536}}) {
        ReportCapture reports;
        FontAsset* font = makeFontObject();
        const float unitScale = font->unitScale;
        readLegacyGridFont(*font, columns, rows);
        EXPECT_TRUE(reports.contains("legacy glyph grid")) << columns << " x " << rows;
        EXPECT_TRUE(font->glyphRecords.empty());
        EXPECT_FLOAT_EQ(font->unitScale, unitScale);
        // The font answers without glyphs, and lays no text out of thin air.
        font->awake(kAwakeFieldsCopied);
        EXPECT_FALSE(font->hasGlyph('A', 0, 0));
    }
}

TEST_F(FontStoredFormTest, ALegacyGridTakesEachCellsLastStoredAdvance) {
    // Codes name cells from the font's first code (0 here); the last pair naming a cell wins, pairs naming
    // no cell are passed over, cells no pair names keep the advance 1.
    const std::vector<std::pair<int32_t, float>> advances = {
        {2, 0.5f}, {7, 3.0f}, {2, 0.25f}, {-1, 9.0f}, {6, 9.0f}, {INT32_MIN, 9.0f}, {0, 2.0f}};
    FontAsset* font = makeFontObject();
    readLegacyGridFont(*font, 3, 2, advances);
    ASSERT_EQ(font->glyphRecords.size(), 6u);
    for (int32_t cell = 0; cell < 6; ++cell) {
        float expected = 1.0f;
        for (const auto& [code, advance] : advances) {
            if (code == cell) {
                expected = advance;
            }
        }
        EXPECT_EQ(font->glyphRecords[static_cast<size_t>(cell)].advance, expected) << cell;
    }
}

TEST_F(FontStoredFormTest, AHostileLegacyGridOfManyCellsAndAdvancesLoadsInOnePass) {
    // The largest grid and a million stored advances: a scan of the advances for every cell would take
    // tens of billions of comparisons.
    std::vector<std::pair<int32_t, float>> advances;
    for (int32_t k = 0; k < 1000000; ++k) {
        advances.emplace_back(k % 70000, static_cast<float>(k % 13));
    }
    const int result = boundedChildRun([&] {
        FontAsset* font = makeFontObject();
        readLegacyGridFont(*font, 256, 256, advances);
        if (font->glyphRecords.size() != 65536u) {
            return 1;
        }
        // The last pair of cell c is k = c + 70000 * m for the largest such k below a million.
        for (int32_t cell : {0, 1, 29999, 30000, 65535}) {
            const int32_t last = cell + 70000 * ((999999 - cell) / 70000);
            if (font->glyphRecords[static_cast<size_t>(cell)].advance != static_cast<float>(last % 13)) {
                return 2;
            }
        }
        return 0;
    });
    EXPECT_EQ(result, 0);
}

TEST_F(FontStoredFormTest, AStoredCodeOffsetOfAnyValueWrapsInTheLookUps) {
    FontAsset* font = makeFontObject();
    font->glyphRecords.pushBack(storedRecord('a', 4.0f, 2.0f));
    for (int32_t offset : {INT32_MIN, INT32_MAX, -1}) {
        font->firstCodeOffset = offset;
        font->rebuildGlyphTables();
        EXPECT_FALSE(font->hasGlyph('a', 0, 0)) << offset;
        EXPECT_FLOAT_EQ(font->glyphAdvance(0xFFFFu, 0, 0), 0.0f);
    }
}

TEST_F(FontStoredFormTest, DamagedStoredFontsFailCleanlyAtEveryLength) {
    FontAsset* font = makeFontObject();
    for (int i = 0; i < 4; ++i) {
        font->glyphRecords.pushBack(storedRecord('a' + i, 4.0f, 2.0f));
    }
    font->faceNames.pushBack(String("Face"));
    const DynamicArray<uint8_t> whole = writeObjectStream(*font, 0);
    // Every truncation, and the glyph count raised past the data, read without a crash.
    for (size_t length = 0; length < whole.size(); ++length) {
        DynamicArray<uint8_t> cut;
        for (size_t i = 0; i < length; ++i) {
            cut.pushBack(whole[i]);
        }
        ReportCapture reports;
        FontAsset* copy = makeFontObject();
        readObjectStream(*copy, cut);
        EXPECT_LE(copy->glyphRecords.size(), 4u);
        copy->awake(kAwakeFieldsCopied);
    }
    // The glyph count sits after the name (4 bytes: empty), six words and the material reference.
    const size_t countOffset = 4 + 6 * 4 + 8;
    DynamicArray<uint8_t> inflated = whole;
    const uint32_t huge = 0x7FFFFFFFu;
    std::memcpy(&inflated[countOffset], &huge, 4);
    ReportCapture reports;
    FontAsset* copy = makeFontObject();
    EXPECT_FALSE(readObjectStream(*copy, inflated) && copy->glyphRecords.size() > 4);
    EXPECT_TRUE(copy->glyphRecords.empty());
}

TEST_F(FontStoredFormTest, TruncatedEmbeddedFaceIsReportedAndGlyphsComeFromTheSystemFaces) {
    FontAsset* font = makeFontObject();
    font->codeMapping = kCodeMappingDynamic;
    font->fontSize = 16;
    const std::vector<uint8_t> bytes = readFontFileBytes(kDejaVuSansPath);
    font->faceData.resize(200, 0);
    std::copy(bytes.begin(), bytes.begin() + 200, font->faceData.begin());
    font->faceNames.pushBack(String("DejaVu Sans"));
    font->atlasTexture.instanceId = makeAtlasTexture()->getInstanceId();
    ReportCapture reports;
    font->awake(kAwakeFieldsCopied);
    EXPECT_GE(reports.count(), 1u);
    ASSERT_TRUE(prepareText(*font, u"Q"));
    EXPECT_TRUE(font->hasGlyphRecord('Q', 0, 0));
}

} // namespace vireo
