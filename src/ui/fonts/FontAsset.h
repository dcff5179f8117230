#pragma once
// FontAsset (class 128): the asset every text is drawn with. For each character (one UTF-16 code unit, at a
// requested size and style) it answers where the glyph's quad goes relative to the pen, which part of the
// font texture it shows and how far the pen then advances.
//
// A font is one of two kinds, chosen by its code mapping:
// - a stored font: glyph records and texture made offline, read with the asset;
// - a dynamic font (kCodeMappingDynamic): the bytes of a font file (or only face names); glyphs are
//   rasterised on demand through FreeType (FontFaces.cpp) into a glyph atlas texture that grows and is
//   rebuilt as needed (GlyphAtlas.cpp). Its glyph records exist only at run time and are never stored.
//
// Look-ups never fail: a missing record gives zero rectangles, a zero advance and false.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/containers/StringVector.h"
#include "core/containers/TreeMap.h"
#include "core/objects/ObjectReference.h"
#include "math/Rect.h"
#include "world/entities/NamedAsset.h"

#include <cstdint>

struct FT_FaceRec_;

namespace vireo {

class Texture2D;
struct TextFormatRun;

// The memory label of font data, glyph tables, faces and the text system's buffers.
inline constexpr MemoryLabel kMemLabelFont = 58;

// GlyphStyle bits.
inline constexpr int32_t kGlyphStyleBold = 1;
inline constexpr int32_t kGlyphStyleItalic = 2;

// CodeMapping values: dynamic fonts, and the two ASCII case folds of stored fonts (others map directly).
inline constexpr int32_t kCodeMappingDynamic = -2;
inline constexpr int32_t kCodeMappingFoldToUpper = 1;
inline constexpr int32_t kCodeMappingFoldToLower = 2;

// GlyphRasterMode values.
inline constexpr int32_t kGlyphRasterUnhinted = 0;
inline constexpr int32_t kGlyphRasterHinted = 1;
inline constexpr int32_t kGlyphRasterHintedMonochrome = 2;
inline constexpr int32_t kGlyphRasterSystemDefault = 3;

// Both the default line spacing and the constructed unit scale.
inline constexpr float kFontDefaultLineSpacing = 0.1f;
// The height of the vertex rectangles of legacy grid fonts (y upward: negative).
inline constexpr float kLegacyGlyphHeight = -1.0f;
// Added to the line spacing of version-1 data.
inline constexpr float kLegacyLineSpacingOffset = 1.0f;
// The side of a new font's atlas.
inline constexpr uint32_t kInitialAtlasSide = 256;
// Atlases grow no further than this (nor past the device's limit).
inline constexpr uint32_t kMaxAtlasSide = 4096;
// The number of direct-table slots.
inline constexpr int32_t kDirectGlyphCount = 256;
// The stored version of FontAsset, and of its glyph records.
inline constexpr int32_t kFontAssetVersion = 4;
inline constexpr int32_t kGlyphRecordVersion = 2;

// One glyph at one size and style.
struct GlyphRecord {
    // Character code (after mapping) minus firstCodeOffset; -1 in stored data means the record's position.
    int32_t index = -1;
    // Texture-coordinate rectangle of the glyph's pixels in the atlas.
    Rect uv{0.0f, 0.0f, 0.0f, 0.0f};
    // Quad relative to the pen, y upward: x and y the top-left corner, the height negative.
    Rect vertex{0.0f, 0.0f, 0.0f, 0.0f};
    // Pen advance after the glyph, in pixels of the font's size; 0 marks an empty direct-table slot.
    float advance = 0.0f;
    // Requested size (0: the font's own) and style.
    int32_t size = 0;
    int32_t style = 0;
    // The frame stamp of the frame that added the record.
    int32_t frameStamp = 0;
    // 1 when the glyph's pixels are stored rotated in the atlas.
    uint8_t flipped = 0;
};

// The horizontal pen shift (pixels at fontSize) between a first and a second character.
struct KerningEntry {
    uint16_t first = 0;
    uint16_t second = 0;
    float offset = 0.0f;
};

// A face name and a style: the key of opened faces and of the system font index, ordered by name
// (byte-wise, a prefix first) and then by style.
struct FaceKey {
    String name;
    int32_t style = 0;
    bool operator<(const FaceKey& other) const;
};

// The opened faces of one font by key; a key may hold no face (a failed open, not retried).
using FaceCache = TreeMap<FaceKey, FT_FaceRec_*, kMemLabelFont>;

// A place in the atlas, in cell coordinates.
struct AtlasRect {
    int32_t x, y, width, height;
};
struct AtlasCorner {
    int32_t x, y;
    // Ordered by x + y, then by x.
    bool operator<(const AtlasCorner& other) const {
        const int64_t a = static_cast<int64_t>(x) + y;
        const int64_t b = static_cast<int64_t>(other.x) + other.y;
        return a != b ? a < b : x < other.x;
    }
    bool operator==(const AtlasCorner& other) const { return x == other.x && y == other.y; }
};

// The free corners of a cell: distinct, in AtlasCorner order.
class AtlasCornerList : public DynamicArray<AtlasCorner> {
public:
    AtlasCornerList() : DynamicArray<AtlasCorner>(kMemLabelFont) {}
    // The index of the first corner not before corner.
    size_t lowerBound(const AtlasCorner& corner) const;
    // 1 when the corner is in the list, else 0.
    size_t count(const AtlasCorner& corner) const;
    // lowerBound found by a walk from hint (any index; the nearer the corner's place, the shorter the walk).
    size_t lowerBoundNear(const AtlasCorner& corner, size_t hint) const;
    // Adds the corner in its place unless it is there already; the index it took, or size_t(-1).
    size_t insertUnique(const AtlasCorner& corner);
    // insertUnique with the place found from hint, as lowerBoundNear finds it.
    size_t insertUniqueNear(const AtlasCorner& corner, size_t hint);
    // Removes the corner at index (nothing past the end); the later ones move down.
    void eraseAt(size_t index);
    // eraseAt(index) then insertUnique(corner), moving only the corners between the two places: the index
    // corner took, or size_t(-1) when it was there already.
    size_t replaceAt(size_t index, const AtlasCorner& corner);

private:
    // Adds the corner at index at, its lower bound, unless the corner there is the same.
    size_t insertUniqueAt(const AtlasCorner& corner, size_t at);
};

class FontAsset : public NamedAsset {
public:
    static constexpr int32_t kClassId = 128;
    static constexpr char kClassName[] = "Font";
    static_assert(sizeof(kClassName) - 1 == 4, "the class name has 4 characters");

    FontAsset(MemoryLabel label, ObjectCreationMode mode);
    // Closes every face of the face cache.
    ~FontAsset() override;
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    // advanceScale 1, firstCodeOffset 0, codeMapping 0, lineSpacing kFontDefaultLineSpacing.
    void reset() override;
    // Legacy unit scale, the glyph tables, and for dynamic fonts the faces and a fresh atlas; then either the
    // scripts hear of the new texture (mode bit 0) or every world text is rebuilt.
    void awake(int32_t mode) override;
    void finishLoad(int32_t mode);

    VIREO_DECLARE_OBJECT_TRANSFERS();

    bool isDynamic() const { return codeMapping == kCodeMappingDynamic; }

    // ---- look-ups (code: one UTF-16 unit widened; size in pixels; style bits) ----
    void lookupGlyph(uint32_t code, int32_t size, int32_t style, Rect& vertex, Rect& uv, uint8_t& flip) const;
    bool hasGlyphRecord(uint32_t code, int32_t size, int32_t style) const {
        // The direct table holds every record of its codes at the font's own size without a style (the
        // sorted records hold none of them): a direct slot without an advance is empty.
        if (const GlyphRecord* slot = findDirectSlot(code, size, style)) {
            return slot->advance != 0.0f;
        }
        return findGlyphRecord(code, size, style, true) != nullptr;
    }
    // Dynamic fonts: code >= 32 without looking at records; others: hasGlyphRecord.
    bool hasGlyph(uint32_t code, int32_t size, int32_t style) const;
    float glyphAdvance(uint32_t code, int32_t size, int32_t style) const;
    // lookupGlyph and glyphAdvance of one character in one look-up; the advance.
    float lookupGlyphAndAdvance(uint32_t code, int32_t size, int32_t style, Rect& vertex, Rect& uv,
                                uint8_t& flip) const {
        // The direct slot of a request at the font's own size and style is answered here, every other
        // request by the full look-up.
        if (const GlyphRecord* slot = findDirectSlot(code, size, style)) {
            vertex = slot->vertex;
            uv = slot->uv;
            flip = slot->flipped;
            return slot->advance * advanceScale;
        }
        return lookupGlyphAndAdvanceSlowly(code, size, style, vertex, uv, flip);
    }
    // The direct table (kDirectGlyphCount slots, the first for code firstCodeOffset) when it answers the
    // requests of this size and style as lookupGlyphAndAdvance does, else null.
    const GlyphRecord* directSlotsFor(int32_t size, int32_t style) const {
        return directTableServes(size, style) ? directGlyphs.data() : nullptr;
    }
    float lineSpacingForSize(int32_t size) const;
    // fontSize x height / lineSpacing; 0 when the line spacing is 0.
    float sizeForLineHeight(float height) const;

    // ---- changes ----
    // Dynamic fonts only (others: a report, no change). An equal list changes nothing and returns true;
    // otherwise the names are replaced and the atlas reset (its result returned).
    bool setFaceNames(const StringVector& names);
    // The direct table and the sorted table from glyphRecords (records of index -1 take their position).
    void rebuildGlyphTables();

    // ---- glyph atlas (GlyphAtlas.cpp) ----
    // Rasterises every character of the text that has no record yet (runs: markup applied through a format
    // stack; the call takes ownership of the run array, allocated under kMemLabelFont, and frees it). True
    // for stored fonts; false when the atlas cannot be set up.
    bool prepareGlyphs(const uint16_t* units, int32_t count, int32_t size, int32_t style, TextFormatRun* runs,
                       int32_t runCount);
    bool rasterizeAndPackGlyph(uint32_t code, int32_t size, int32_t style);
    bool resetAtlas();
    void growAtlas(int32_t largestSize);
    void resetAtlasPacking();
    bool rectFitsInCell(const AtlasRect& rect) const;
    // The place of a rectangle of the size of place that fits the current cell (the first free corner from
    // the cursor, else from the first, else the next cell), then moved left and up while it fits; false
    // when no cell has room.
    bool findAtlasPlace(AtlasRect& place);
    void addGlyphRecord(const Rect& uv, const Rect& vertex, float advance, uint32_t code, uint8_t flipped,
                        int32_t size, int32_t style);

    // ---- faces (FontFaces.cpp) ----
    void loadEmbeddedFaces();
    // The coverage bytes of one glyph (valid until the next rasterisation) or null with zero outputs.
    const uint8_t* rasterizeGlyph(uint32_t code, int32_t size, int32_t style, int32_t& width, int32_t& rows,
                                  int32_t& pitch, Rect& vertex, float& advance);
    Texture2D* getAtlasTexture() const;

    // ---- stored fields, in stored order ----
    int32_t firstCodeOffset = 0;
    float advanceScale = 1.0f;
    float lineSpacing = kFontDefaultLineSpacing;
    int32_t glyphSpacing = 1;
    int32_t glyphPadding = 0;
    int32_t codeMapping = 0;
    ObjectReference material;
    DynamicArray<GlyphRecord> glyphRecords{kMemLabelFont};
    ObjectReference atlasTexture;
    DynamicArray<KerningEntry> kerning{kMemLabelFont};
    float unitScale = kFontDefaultLineSpacing;
    DynamicArray<uint8_t> faceData{kMemLabelFont};
    int32_t fontSize = 0;
    float ascent = 0.0f;
    int32_t defaultStyle = 0;
    StringVector faceNames;
    DynamicArray<ObjectReference> fallbackFonts{kMemLabelFont};
    int32_t rasterMode = 0;

    // ---- run-time state ----
    DynamicArray<GlyphRecord> directGlyphs{kMemLabelFont};
    DynamicArray<GlyphRecord> sortedGlyphs{kMemLabelFont};
    FaceCache faceCache;
    // The face a glyph's choice tries first, the font's own face of its first name in the style asked for
    // (firstFaceName, firstFaceStyle): the choice itself whenever it has the glyph, so that glyph after
    // glyph of one text skips the look-up by name. Null when unknown; forgotten when the faces change.
    FT_FaceRec_* firstFace = nullptr;
    String firstFaceName;
    int32_t firstFaceStyle = 0;

    uint32_t atlasWidth = kInitialAtlasSide;
    uint32_t atlasHeight = kInitialAtlasSide;
    uint32_t cellSize = 1;
    uint32_t cellIndex = 0;
    DynamicArray<AtlasRect> placedRects{kMemLabelFont};
    // The free corners of the cell, distinct and in AtlasCorner order; a search for a place starts at the
    // cursor, the index of the corner that followed the one used last (the list's size: at the end).
    AtlasCornerList freeCorners;
    size_t cornerCursor = 0;
    // The pixels of the cell that placed rectangles cover, one bit each, in rows of occupancyRowWords
    // words, for a cell of side occupancySide (0: to be built from placedRects when next asked).
    DynamicArray<uint64_t> occupancy{kMemLabelFont};
    uint32_t occupancySide = 0;
    uint32_t occupancyRowWords = 0;
    // Placed rectangles the bits cannot show (those without pixels, which the overlap test still counts):
    // while there are any, the tests go over placedRects.
    int32_t pixellessPlacedRects = 0;
    // The current cell's origin in the atlas, for the cell index, cell size and atlas width it was worked
    // out for (atlasCellOrigin).
    struct AtlasCellOrigin {
        int32_t x, y;
    };
    struct AtlasCellOriginKey {
        uint32_t cellIndex, cellSize, atlasWidth;
    };
    AtlasCellOrigin cellOrigin{0, 0};
    AtlasCellOriginKey cellOriginKey{0, 0, 0};

private:
    // Whether the direct table answers requests of this size and style: the font's own size without a
    // style, for a font whose codes are not case-folded.
    bool directTableServes(int32_t size, int32_t style) const {
        return style == 0 && (size == 0 || size == fontSize) && codeMapping != kCodeMappingFoldToUpper &&
               codeMapping != kCodeMappingFoldToLower &&
               directGlyphs.size() == static_cast<size_t>(kDirectGlyphCount);
    }
    // True when every code of the text from 32 up has a filled direct slot at this size and style.
    bool allGlyphsInDirectTable(const uint16_t* units, int32_t count, int32_t size, int32_t style) const;
    // The direct-table slot of a request at the font's own size without a style, for a font whose codes
    // are not case-folded: findGlyphRecord's answer to it, without the checks other requests need; null
    // for any other request.
    const GlyphRecord* findDirectSlot(uint32_t code, int32_t size, int32_t style) const {
        if (!directTableServes(size, style)) {
            return nullptr;
        }
        const uint32_t index = code - static_cast<uint32_t>(firstCodeOffset);
        return index < static_cast<uint32_t>(kDirectGlyphCount) ? &directGlyphs[index] : nullptr;
    }
    float lookupGlyphAndAdvanceSlowly(uint32_t code, int32_t size, int32_t style, Rect& vertex, Rect& uv,
                                      uint8_t& flip) const;
    // The atlas texture's pixel copy when it has the atlas's size, else null.
    uint8_t* atlasPixelsOf(Texture2D* texture) const;
    // rasterizeAndPackGlyph with the atlas's pixels already resolved (atlasPixelsOf; null: none).
    bool rasterizeAndPackGlyphInto(uint8_t* pixels, uint32_t code, int32_t size, int32_t style);
    AtlasCellOrigin atlasCellOrigin();
    void addPlacedRect(const AtlasRect& rect);
    void buildOccupancy();
    bool occupancyCovers(const AtlasRect& rect) const;
    int32_t slideLeft(const AtlasRect& place) const;
    int32_t slideUp(const AtlasRect& place) const;

    // The matching record of a request, or null (with the request's size and style checked for stored
    // fonts); directOnlyWithAdvance: a direct slot counts only with a non-zero advance.
    const GlyphRecord* findGlyphRecord(uint32_t code, int32_t size, int32_t style,
                                       bool directOnlyWithAdvance) const;
    void insertSortedGlyph(const GlyphRecord& record);
    // The glyphs of this frame after the text, with per-unit size and style overrides.
    int32_t collectGlyphsAddedThisFrame(const uint16_t* units, int32_t count, uint16_t*& outUnits,
                                        int32_t*& outSizes, int32_t*& outStyles) const;
    void applyLegacyUnitScale();
    template <typename Kind> void transferGlyphRecords(Kind& kind);
    template <typename Kind> void transferLegacyGrid(Kind& kind);
};

// The frame stamp: the frame function adds 1 once per frame; records remember the stamp of their frame.
int32_t getGlyphFrameStamp();
void advanceGlyphFrameStamp();

// The built-in default font (class 128 found by its fixed name), looked up once and cached; null when the
// built-in resources hold none.
FontAsset* getDefaultFont();

// Every live world text rebuilds its mesh (after a font's atlas was rebuilt).
void rebuildAllWorldTexts();

// The world texts' rebuild, installed by the world text's class (which lies in this library too).
using WorldTextRebuildHook = void (*)(Object* worldText);
void setWorldTextRebuildHook(WorldTextRebuildHook hook);

// The scripts' font-texture-changed callback, installed by the script bindings; null: no callback.
using FontTextureChangedHook = void (*)(FontAsset& font);
void setFontTextureChangedHook(FontTextureChangedHook hook);
void notifyFontTextureChanged(FontAsset& font);

void registerFontAssetClass();
// Class 128's callbacks: the registration, the font library's start-up and shut-down.
void registerFontAssetCallbacks();

} // namespace vireo
