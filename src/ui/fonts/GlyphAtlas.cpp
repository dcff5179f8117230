// The dynamic glyph atlas of FontAsset: rasterising the characters of a text on demand, packing them into
// square cells of the atlas texture, and the rebuild cascade when the atlas is full (clear, keep only the
// glyphs needed now, grow when even those do not fit; then every derived text is rebuilt or dropped).
//
// Glyph pixels go into the atlas texture's pixel copy, which is applied to the device once per
// preparation; the copy is kept (the texture is readable), so both upload paths of the design give the
// same texels.

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/textures/Texture2D.h"
#include "ui/fonts/FontAsset.h"
#include "ui/fonts/FontFaces.h"
#include "ui/fonts/TextFormatStack.h"
#include "ui/text/PreparedText.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

constexpr char kAtlasTooLargeReport[] =
    "The font's glyph atlas would exceed the largest texture size; text using it is left incomplete.";

// Atlas rebuild notifications in progress: only the outermost tells the scripts.
int32_t g_atlasRebuildDepth = 0;

uint32_t atlasPowerOfTwoAtLeast(uint64_t value) {
    uint64_t result = 1;
    while (result < value && result < (1ull << 31)) {
        result <<= 1;
    }
    return static_cast<uint32_t>(result);
}

uint32_t atlasSizeLimit() {
    const int32_t device = getGraphicsCaps().maxTextureSize;
    const uint32_t limit = device > 0 ? static_cast<uint32_t>(device) : kMaxAtlasSide;
    return std::min(limit, kMaxAtlasSide);
}

// Frees a run array handed to prepareGlyphs.
void atlasFreeRuns(TextFormatRun* runs) {
    if (runs != nullptr) {
        VIREO_FREE(kMemLabelFont, runs);
    }
}

// The per-call state of one preparation: the text being walked and, after an overflow, the replacement
// text with its per-unit overrides (owned here).
struct AtlasPreparation {
    const uint16_t* units;
    int32_t count;
    uint16_t* ownedUnits = nullptr;
    int32_t* sizeOverrides = nullptr;
    int32_t* styleOverrides = nullptr;

    ~AtlasPreparation() { freeOverrides(); }
    void freeOverrides() {
        VIREO_FREE(kMemLabelFont, ownedUnits);
        VIREO_FREE(kMemLabelFont, sizeOverrides);
        VIREO_FREE(kMemLabelFont, styleOverrides);
        ownedUnits = nullptr;
        sizeOverrides = nullptr;
        styleOverrides = nullptr;
    }
    bool isRetry() const { return sizeOverrides != nullptr; }
};

} // namespace

// ---- preparing a text ----

int32_t FontAsset::collectGlyphsAddedThisFrame(const uint16_t* units, int32_t count, uint16_t*& outUnits,
                                               int32_t*& outSizes, int32_t*& outStyles) const {
    const int32_t stamp = getGlyphFrameStamp();
    int32_t added = 0;
    for (const GlyphRecord& record : glyphRecords) {
        added += record.frameStamp == stamp ? 1 : 0;
    }
    const size_t total = static_cast<size_t>(count) + static_cast<size_t>(added);
    outUnits = static_cast<uint16_t*>(VIREO_MALLOC(kMemLabelFont, sizeof(uint16_t) * (total + 1)));
    outSizes = static_cast<int32_t*>(VIREO_MALLOC(kMemLabelFont, sizeof(int32_t) * (total + 1)));
    outStyles = static_cast<int32_t*>(VIREO_MALLOC(kMemLabelFont, sizeof(int32_t) * (total + 1)));
    if (outUnits == nullptr || outSizes == nullptr || outStyles == nullptr) {
        return -1;
    }
    for (int32_t i = 0; i < count; ++i) {
        outUnits[i] = units[i];
        outSizes[i] = -1;
        outStyles[i] = -1;
    }
    int32_t at = count;
    for (const GlyphRecord& record : glyphRecords) {
        if (record.frameStamp != stamp) {
            continue;
        }
        // The record keeps code - firstCodeOffset: the code is asked for again, not the index.
        outUnits[at] = static_cast<uint16_t>(static_cast<uint32_t>(record.index) +
                                             static_cast<uint32_t>(firstCodeOffset));
        outSizes[at] = record.size;
        outStyles[at] = record.style;
        ++at;
    }
    return at;
}

// A text laid out again finds every glyph in the direct table: a walk of its codes alone says so, without the
// format stack and the per-character checks of a walk that may add glyphs.
bool FontAsset::allGlyphsInDirectTable(const uint16_t* units, int32_t count, int32_t size,
                                       int32_t style) const {
    if (!directTableServes(size == 0 ? fontSize : size, style)) {
        return false;
    }
    const GlyphRecord* slots = directGlyphs.data();
    const auto offset = static_cast<uint32_t>(firstCodeOffset);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t code = units[i];
        if (code < 32) {
            continue;
        }
        const uint32_t index = code - offset;
        if (index >= static_cast<uint32_t>(kDirectGlyphCount) || slots[index].advance == 0.0f) {
            return false;
        }
    }
    return true;
}

VIREO_GLYPH_PATH bool FontAsset::prepareGlyphs(const uint16_t* units, int32_t count, int32_t size,
                                               int32_t style, TextFormatRun* runs, int32_t runCount) {
    if (!isDynamic()) {
        atlasFreeRuns(runs);
        return true;
    }
    if (getAtlasTexture() == nullptr && !resetAtlas()) {
        atlasFreeRuns(runs);
        return false;
    }
    if (runs == nullptr && allGlyphsInDirectTable(units, count < 0 ? 0 : count, size, style)) {
        return true;
    }
    AtlasPreparation text{units, count < 0 ? 0 : count};
    int32_t largestSize = 0;
    bool added = false;
    for (;;) {
        // Resolved once a pass: the pass's glyphs all go into it, and a rebuild starts a new pass.
        uint8_t* const atlas = atlasPixelsOf(getAtlasTexture());
        TextFormatStack stack(kRunDefaultColor, size, style);
        int32_t nextRun = 0;
        bool rebuilt = false;
        for (int32_t i = 0; i < text.count; ++i) {
            while (runs != nullptr && nextRun < runCount && runs[nextRun].start <= i) {
                // A run's length is at least 0, so the walk never goes back.
                i += std::max(runs[nextRun].length, 0);
                stack.applyRun(runs[nextRun]);
                ++nextRun;
            }
            if (i >= text.count) {
                break;
            }
            int32_t glyphSize = stack.top().size;
            int32_t glyphStyle = stack.top().style;
            if (text.isRetry() && text.sizeOverrides[i] != -1) {
                glyphSize = text.sizeOverrides[i];
                glyphStyle = text.styleOverrides[i];
            }
            if (glyphSize == 0) {
                glyphSize = fontSize;
            }
            largestSize = std::max(largestSize, glyphSize);
            const uint32_t code = text.units[i];
            if (code < 32 || hasGlyphRecord(code, glyphSize, glyphStyle)) {
                continue;
            }
            if (rasterizeAndPackGlyphInto(atlas, code, glyphSize, glyphStyle)) {
                added = true;
                continue;
            }
            if (text.isRetry()) {
                growAtlas(largestSize);
            } else {
                uint16_t* replacement = nullptr;
                int32_t* sizes = nullptr;
                int32_t* styles = nullptr;
                const int32_t total =
                    collectGlyphsAddedThisFrame(text.units, text.count, replacement, sizes, styles);
                text.ownedUnits = replacement;
                text.sizeOverrides = sizes;
                text.styleOverrides = styles;
                if (total < 0) {
                    atlasFreeRuns(runs);
                    return false;
                }
                text.units = replacement;
                text.count = total;
            }
            if (!resetAtlas()) {
                atlasFreeRuns(runs);
                return false;
            }
            rebuilt = true;
            break;
        }
        if (!rebuilt) {
            break;
        }
    }
    if (added) {
        if (Texture2D* texture = getAtlasTexture()) {
            texture->apply(false, false);
        }
    }
    if (text.isRetry()) {
        text.freeOverrides();
        ++g_atlasRebuildDepth;
        clearPreparedTextCache();
        rebuildAllWorldTexts();
        --g_atlasRebuildDepth;
        if (g_atlasRebuildDepth == 0) {
            notifyFontTextureChanged(*this);
        }
    }
    atlasFreeRuns(runs);
    return true;
}

// ---- one glyph ----

namespace {

// Copies rows of n bytes (rows apart by pitch in, stride out), n mostly under 16: those without a call, as
// two words that overlap in the middle when n is not a word's length (every byte written lies inside the n
// bytes). The row length is tested once for all the rows.
template <typename Word>
void atlasCopyRowsAsTwoWords(uint8_t* out, const uint8_t* in, size_t n, size_t rows, size_t pitch,
                             size_t stride) {
    for (size_t y = 0; y < rows; ++y, in += pitch, out += stride) {
        Word first = 0;
        Word last = 0;
        std::memcpy(&first, in, sizeof(Word));
        std::memcpy(&last, in + n - sizeof(Word), sizeof(Word));
        std::memcpy(out, &first, sizeof(Word));
        std::memcpy(out + n - sizeof(Word), &last, sizeof(Word));
    }
}

VIREO_GLYPH_PATH void atlasCopyRows(uint8_t* out, const uint8_t* in, size_t n, size_t rows, size_t pitch,
                                    size_t stride) {
    if (n >= 16) {
        for (size_t y = 0; y < rows; ++y, in += pitch, out += stride) {
            std::memcpy(out, in, n);
        }
    } else if (n >= 8) {
        atlasCopyRowsAsTwoWords<uint64_t>(out, in, n, rows, pitch, stride);
    } else if (n >= 4) {
        atlasCopyRowsAsTwoWords<uint32_t>(out, in, n, rows, pitch, stride);
    } else {
        for (size_t y = 0; y < rows; ++y, in += pitch, out += stride) {
            for (size_t i = 0; i < n; ++i) {
                out[i] = in[i];
            }
        }
    }
}

// The glyph's pixels as FreeType left them (rows of pitch bytes, w x h), stored rotated when wider than tall:
// flipped then 1, and the atlas holds an h x w bitmap in which source (x, y) is at (h - 1 - y, w - 1 - x).
struct AtlasGlyphBitmap {
    const uint8_t* source = nullptr;
    size_t pitch = 0;
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    // The size as stored.
    int32_t width = 0;
    int32_t height = 0;
    uint8_t flipped = 0;

    AtlasGlyphBitmap(const uint8_t* pixels, int32_t w, int32_t h, int32_t rowBytes)
        : source(w != 0 && h != 0 ? pixels : nullptr), pitch(static_cast<size_t>(rowBytes)), sourceWidth(w),
          sourceHeight(h), width(w), height(h) {
        if (source != nullptr && w > h) {
            width = h;
            height = w;
            flipped = 1;
        }
    }

    // Rows [first, end) of the stored bitmap, width bytes each, into out (the place of row first) and the
    // rows stride bytes apart below it.
    void copyRows(int32_t first, int32_t end, uint8_t* out, size_t stride) const {
        if (flipped == 0) {
            atlasCopyRows(out, source + static_cast<size_t>(first) * pitch, static_cast<size_t>(width),
                          static_cast<size_t>(end - first), pitch, stride);
            return;
        }
        for (int32_t y = first; y < end; ++y, out += stride) {
            const uint8_t* column = source + static_cast<size_t>(sourceWidth - 1 - y);
            for (int32_t x = 0; x < width; ++x) {
                out[x] = column[static_cast<size_t>(sourceHeight - 1 - x) * pitch];
            }
        }
    }
};

} // namespace

bool FontAsset::rasterizeAndPackGlyph(uint32_t code, int32_t size, int32_t style) {
    return rasterizeAndPackGlyphInto(atlasPixelsOf(getAtlasTexture()), code, size, style);
}

uint8_t* FontAsset::atlasPixelsOf(Texture2D* texture) const {
    if (texture == nullptr || texture->getPixelData() == nullptr ||
        texture->width != static_cast<int32_t>(atlasWidth) ||
        texture->height != static_cast<int32_t>(atlasHeight)) {
        return nullptr;
    }
    return texture->getImageData(0);
}

VIREO_GLYPH_PATH bool FontAsset::rasterizeAndPackGlyphInto(uint8_t* pixels, uint32_t code, int32_t size,
                                                           int32_t style) {
    int32_t w = 0;
    int32_t h = 0;
    int32_t pitch = 0;
    Rect vertex{};
    float advance = 0.0f;
    const uint8_t* coverage = rasterizeGlyph(code, size, style | defaultStyle, w, h, pitch, vertex, advance);
    if (coverage == nullptr && w * h != 0) {
        w = 0;
        h = 0;
        advance = 0.0f;
    }
    // Rows laid out bottom-up (a negative pitch) are not produced by FreeType's renderers; refuse them.
    if (pitch < 0) {
        coverage = nullptr;
        w = 0;
        h = 0;
    }
    const AtlasGlyphBitmap bitmap(coverage, w, h, pitch);
    const int32_t g = glyphPadding;
    const Rect padded{vertex.x - g, vertex.y + g, vertex.width + 2 * g, vertex.height - 2 * g};
    AtlasRect place{0, 0, bitmap.width + glyphSpacing + 2 * g, bitmap.height + glyphSpacing + 2 * g};
    // A rectangle larger than a whole cell fits in none: say so at once rather than walk every cell.
    if (place.width > static_cast<int32_t>(cellSize) || place.height > static_cast<int32_t>(cellSize) ||
        place.width < 0 || place.height < 0) {
        return false;
    }
    if (!findAtlasPlace(place)) {
        return false;
    }

    const AtlasCellOrigin origin = atlasCellOrigin();
    const int32_t atlasX = origin.x + place.x;
    const int32_t atlasY = origin.y + place.y;
    if (bitmap.source != nullptr && pixels != nullptr) {
        // The rows that fall inside the atlas, when the columns do.
        const int64_t top = static_cast<int64_t>(atlasY) + g;
        const int64_t column = static_cast<int64_t>(atlasX) + g;
        const int64_t firstRow = std::max<int64_t>(0, -top);
        const int64_t endRow = std::min<int64_t>(bitmap.height, static_cast<int64_t>(atlasHeight) - top);
        if (column >= 0 && column + bitmap.width <= static_cast<int64_t>(atlasWidth) && firstRow < endRow) {
            bitmap.copyRows(static_cast<int32_t>(firstRow), static_cast<int32_t>(endRow),
                            pixels + (top + firstRow) * atlasWidth + column, atlasWidth);
        }
    }
    const float W = static_cast<float>(atlasWidth);
    const float H = static_cast<float>(atlasHeight);
    const Rect uv{atlasX / W, (atlasY + bitmap.height + 2 * g) / H, (bitmap.width + 2 * g) / W,
                  -(bitmap.height + 2 * g) / H};
    addGlyphRecord(uv, padded, advance, code, bitmap.flipped, size, style);
    return true;
}

// ---- places in a cell ----

namespace {

// The bits [first, end) of one word set.
VIREO_GLYPH_PATH uint64_t atlasBitRange(uint32_t first, uint32_t end) {
    const uint64_t upTo = end >= 64 ? ~0ull : (1ull << end) - 1;
    return upTo & ~((1ull << first) - 1);
}

// Whether any bit of columns [first, end) is set on rows [top, bottom) of bits (rows of rowWords words).
VIREO_GLYPH_PATH bool atlasBitsAny(const uint64_t* bits, uint32_t rowWords, uint32_t first, uint32_t end,
                                   int32_t top, int32_t bottom) {
    for (uint32_t word = first / 64; word * 64 < end; ++word) {
        const uint64_t mask =
            atlasBitRange(std::max(first, word * 64) - word * 64, std::min(end, word * 64 + 64) - word * 64);
        const uint64_t* at = bits + static_cast<size_t>(top) * rowWords + word;
        for (int32_t y = top; y < bottom; ++y, at += rowWords) {
            if ((*at & mask) != 0) {
                return true;
            }
        }
    }
    return false;
}

// The last row above bottom with a bit set in columns [first, end), plus 1; 0 when there is none.
VIREO_GLYPH_PATH int32_t atlasBitsLastRowAbove(const uint64_t* bits, uint32_t rowWords, uint32_t first,
                                               uint32_t end, int32_t bottom) {
    const uint32_t firstWord = first / 64;
    const uint32_t lastWord = (end - 1) / 64;
    if (firstWord == lastWord) {
        const uint64_t mask = atlasBitRange(first - firstWord * 64, end - firstWord * 64);
        for (int32_t y = bottom; y-- > 0;) {
            if ((bits[static_cast<size_t>(y) * rowWords + firstWord] & mask) != 0) {
                return y + 1;
            }
        }
        return 0;
    }
    if (lastWord == firstWord + 1) {
        // Columns across one word boundary: both words' masks set up once.
        const uint64_t low = atlasBitRange(first - firstWord * 64, 64);
        const uint64_t high = atlasBitRange(0, end - lastWord * 64);
        for (int32_t y = bottom; y-- > 0;) {
            const uint64_t* row = bits + static_cast<size_t>(y) * rowWords + firstWord;
            if (((row[0] & low) | (row[1] & high)) != 0) {
                return y + 1;
            }
        }
        return 0;
    }
    for (int32_t y = bottom; y-- > 0;) {
        if (atlasBitsAny(bits, rowWords, first, end, y, y + 1)) {
            return y + 1;
        }
    }
    return 0;
}

// The highest column below end with a bit set on rows [top, bottom), plus 1; 0 when there is none.
VIREO_GLYPH_PATH uint32_t atlasBitsLastColumnBelow(const uint64_t* bits, uint32_t rowWords, uint32_t end,
                                                   int32_t top, int32_t bottom) {
    for (uint32_t word = (end + 63) / 64; word-- > 0;) {
        const uint64_t mask = atlasBitRange(0, std::min(end, word * 64 + 64) - word * 64);
        uint64_t any = 0;
        const uint64_t* at = bits + static_cast<size_t>(top) * rowWords + word;
        for (int32_t y = top; y < bottom; ++y, at += rowWords) {
            any |= *at;
        }
        any &= mask;
        if (any != 0) {
            return word * 64 + 64 - static_cast<uint32_t>(__builtin_clzll(any));
        }
    }
    return 0;
}

bool atlasRectsOverlap(const AtlasRect& r, const AtlasRect& rect) {
    return r.x + r.width > rect.x && r.y + r.height > rect.y && r.x < rect.x + rect.width &&
           r.y < rect.y + rect.height;
}

bool atlasRectHasPixels(const AtlasRect& rect) {
    return rect.width > 0 && rect.height > 0;
}

} // namespace

// The pixel bits answer the overlap test exactly when both rectangles have pixels: rectangles of pixels
// overlap when they share a pixel. A rectangle without pixels (a space glyph without spacing) still
// overlaps by the test's inequalities, so those cases take the test over the placed rectangles.
VIREO_GLYPH_PATH bool FontAsset::rectFitsInCell(const AtlasRect& rect) const {
    const int64_t cell = static_cast<int64_t>(cellSize);
    if (rect.x < 0 || rect.y < 0 || static_cast<int64_t>(rect.x) + rect.width > cell ||
        static_cast<int64_t>(rect.y) + rect.height > cell) {
        return false;
    }
    if (atlasRectHasPixels(rect) && pixellessPlacedRects == 0 && occupancySide == cellSize) {
        return !occupancyCovers(rect);
    }
    for (const AtlasRect& r : placedRects) {
        if (atlasRectsOverlap(r, rect)) {
            return false;
        }
    }
    return true;
}

VIREO_GLYPH_PATH bool FontAsset::occupancyCovers(const AtlasRect& rect) const {
    const uint32_t first = static_cast<uint32_t>(rect.x);
    return atlasBitsAny(occupancy.data(), occupancyRowWords, first, first + static_cast<uint32_t>(rect.width),
                        rect.y, rect.y + rect.height);
}

void FontAsset::buildOccupancy() {
    occupancySide = cellSize;
    occupancyRowWords = (cellSize + 63) / 64;
    occupancy.clear();
    occupancy.resize(static_cast<size_t>(occupancyRowWords) * cellSize, 0);
    pixellessPlacedRects = 0;
    const DynamicArray<AtlasRect> placed = placedRects;
    placedRects.clear();
    for (const AtlasRect& rect : placed) {
        addPlacedRect(rect);
    }
}

VIREO_GLYPH_PATH void FontAsset::addPlacedRect(const AtlasRect& rect) {
    placedRects.pushBack(rect);
    if (occupancySide != cellSize) {
        return;
    }
    if (!atlasRectHasPixels(rect) || rect.x < 0 || rect.y < 0 ||
        static_cast<int64_t>(rect.x) + rect.width > static_cast<int64_t>(occupancySide) ||
        static_cast<int64_t>(rect.y) + rect.height > static_cast<int64_t>(occupancySide)) {
        ++pixellessPlacedRects;
        return;
    }
    const uint32_t first = static_cast<uint32_t>(rect.x);
    const uint32_t end = first + static_cast<uint32_t>(rect.width);
    for (uint32_t word = first / 64; word * 64 < end; ++word) {
        const uint64_t mask =
            atlasBitRange(std::max(first, word * 64) - word * 64, std::min(end, word * 64 + 64) - word * 64);
        uint64_t* at = occupancy.data() + static_cast<size_t>(rect.y) * occupancyRowWords + word;
        for (int32_t y = rect.y; y < rect.y + rect.height; ++y, at += occupancyRowWords) {
            *at |= mask;
        }
    }
}

// A rectangle that fits at place moves left one pixel at a time while it still fits. Since it fits where
// it is, each placed rectangle on its rows lies wholly to its left or right; moving left, it stops one
// pixel right of the largest x' below place.x at which a rectangle on its left overlaps it
// (r.x - width < x' < r.x + r.width), or at 0. With pixels only, that is right of the last covered pixel
// left of it on its rows.
VIREO_GLYPH_PATH int32_t FontAsset::slideLeft(const AtlasRect& place) const {
    int64_t stop = 0;
    if (atlasRectHasPixels(place) && pixellessPlacedRects == 0 && occupancySide == cellSize) {
        // Mostly the corner lies at a placed rectangle's right side, whose last column covers the pixel
        // left of it on its first row: then it cannot move, and the rows need no walk.
        const auto left = static_cast<uint32_t>(place.x) - 1;
        if (place.x > 0 &&
            (occupancy[static_cast<size_t>(place.y) * occupancyRowWords + left / 64] >> (left % 64) & 1) !=
                0) {
            return place.x;
        }
        return static_cast<int32_t>(atlasBitsLastColumnBelow(occupancy.data(), occupancyRowWords,
                                                             static_cast<uint32_t>(place.x), place.y,
                                                             place.y + place.height));
    }
    for (const AtlasRect& r : placedRects) {
        if (!(r.y + r.height > place.y && r.y < place.y + place.height)) {
            continue;
        }
        const int64_t highest =
            std::min<int64_t>(static_cast<int64_t>(place.x) - 1, static_cast<int64_t>(r.x) + r.width - 1);
        const int64_t lowest = static_cast<int64_t>(r.x) - place.width + 1;
        if (highest >= lowest && highest >= 0) {
            stop = std::max(stop, highest + 1);
        }
    }
    return static_cast<int32_t>(std::min<int64_t>(stop, place.x));
}

// The same walk upwards, over the placed rectangles on the columns of place.
VIREO_GLYPH_PATH int32_t FontAsset::slideUp(const AtlasRect& place) const {
    if (atlasRectHasPixels(place) && pixellessPlacedRects == 0 && occupancySide == cellSize) {
        // The same for a corner at a placed rectangle's bottom side: the pixel above it is covered.
        const auto column = static_cast<uint32_t>(place.x);
        if (place.y > 0 &&
            (occupancy[static_cast<size_t>(place.y - 1) * occupancyRowWords + column / 64] >> (column % 64) &
             1) != 0) {
            return place.y;
        }
        return atlasBitsLastRowAbove(occupancy.data(), occupancyRowWords, static_cast<uint32_t>(place.x),
                                     static_cast<uint32_t>(place.x + place.width), place.y);
    }
    int64_t stop = 0;
    for (const AtlasRect& r : placedRects) {
        if (!(r.x + r.width > place.x && r.x < place.x + place.width)) {
            continue;
        }
        const int64_t highest =
            std::min<int64_t>(static_cast<int64_t>(place.y) - 1, static_cast<int64_t>(r.y) + r.height - 1);
        const int64_t lowest = static_cast<int64_t>(r.y) - place.height + 1;
        if (highest >= lowest && highest >= 0) {
            stop = std::max(stop, highest + 1);
        }
    }
    return static_cast<int32_t>(std::min<int64_t>(stop, place.y));
}

namespace {

// A corner's place in AtlasCorner order as one number: x + y, then x (both at least 0 and below 2^31).
VIREO_GLYPH_PATH uint64_t atlasCornerKey(const AtlasCorner& corner) {
    const uint64_t sum = static_cast<uint64_t>(static_cast<int64_t>(corner.x) + corner.y);
    return (sum << 32) | static_cast<uint32_t>(corner.x);
}

} // namespace

// A binary search without branches on the comparisons: the corners' order is too irregular to predict.
size_t AtlasCornerList::lowerBound(const AtlasCorner& corner) const {
    size_t length = size();
    if (length == 0) {
        return 0;
    }
    const uint64_t key = atlasCornerKey(corner);
    const AtlasCorner* base = data();
    while (length > 1) {
        const size_t half = length / 2;
        base += atlasCornerKey(base[half - 1]) < key ? half : 0;
        length -= half;
    }
    return static_cast<size_t>(base - data()) + (atlasCornerKey(*base) < key ? 1 : 0);
}

size_t AtlasCornerList::count(const AtlasCorner& corner) const {
    const size_t at = lowerBound(corner);
    return at < size() && (*this)[at] == corner ? 1 : 0;
}

VIREO_GLYPH_PATH size_t AtlasCornerList::lowerBoundNear(const AtlasCorner& corner, size_t hint) const {
    const uint64_t key = atlasCornerKey(corner);
    const AtlasCorner* const first = data();
    const size_t n = size();
    size_t at = std::min(hint, n);
    while (at > 0 && atlasCornerKey(first[at - 1]) >= key) {
        --at;
    }
    while (at < n && atlasCornerKey(first[at]) < key) {
        ++at;
    }
    return at;
}

size_t AtlasCornerList::insertUnique(const AtlasCorner& corner) {
    return insertUniqueAt(corner, lowerBound(corner));
}

VIREO_GLYPH_PATH size_t AtlasCornerList::insertUniqueNear(const AtlasCorner& corner, size_t hint) {
    return insertUniqueAt(corner, lowerBoundNear(corner, hint));
}

VIREO_GLYPH_PATH size_t AtlasCornerList::insertUniqueAt(const AtlasCorner& corner, size_t at) {
    if (at < size() && (*this)[at] == corner) {
        return static_cast<size_t>(-1);
    }
    // The corners are plain pairs: the later ones move up as one block rather than swap by swap.
    const size_t n = size();
    resizeUninitialized(n + 1, true);
    std::memmove(data() + at + 1, data() + at, (n - at) * sizeof(AtlasCorner));
    data()[at] = corner;
    return at;
}

void AtlasCornerList::eraseAt(size_t index) {
    const size_t n = size();
    if (index >= n) {
        return;
    }
    // Made the list's own first (a borrowed list is copied), then the later corners moved down as a block.
    resizeUninitialized(n);
    AtlasCorner* const first = data();
    std::copy(first + index + 1, first + n, first + index);
    resizeUninitialized(n - 1);
}

VIREO_GLYPH_PATH size_t AtlasCornerList::replaceAt(size_t index, const AtlasCorner& corner) {
    const size_t n = size();
    if (index >= n) {
        return insertUnique(corner);
    }
    // Made the list's own first (a borrowed list is copied); the list keeps its size.
    resizeUninitialized(n);
    AtlasCorner* const first = data();
    const uint64_t key = atlasCornerKey(corner);
    if (index > 0 && atlasCornerKey(first[index - 1]) >= key) {
        // Its place lies before index: the corners from there up to index move up one.
        size_t at = index - 1;
        while (at > 0 && atlasCornerKey(first[at - 1]) >= key) {
            --at;
        }
        if (first[at] == corner) {
            eraseAt(index);
            return static_cast<size_t>(-1);
        }
        std::memmove(first + at + 1, first + at, (index - at) * sizeof(AtlasCorner));
        first[at] = corner;
        return at;
    }
    // Its place lies at index or after: the corners after index up to it move down one.
    size_t end = index + 1;
    while (end < n && atlasCornerKey(first[end]) < key) {
        ++end;
    }
    if (end < n && first[end] == corner) {
        eraseAt(index);
        return static_cast<size_t>(-1);
    }
    std::memmove(first + index, first + index + 1, (end - index - 1) * sizeof(AtlasCorner));
    first[end - 1] = corner;
    return end - 1;
}

VIREO_GLYPH_PATH bool FontAsset::findAtlasPlace(AtlasRect& place) {
    for (;;) {
        if (occupancySide != cellSize) {
            buildOccupancy();
        }
        const size_t start = std::min(cornerCursor, freeCorners.size());
        size_t found = freeCorners.size();
        for (size_t k = start; k < freeCorners.size() && found == freeCorners.size(); ++k) {
            if (rectFitsInCell(AtlasRect{freeCorners[k].x, freeCorners[k].y, place.width, place.height})) {
                found = k;
            }
        }
        for (size_t k = 0; start != 0 && k < freeCorners.size() && found == freeCorners.size(); ++k) {
            if (rectFitsInCell(AtlasRect{freeCorners[k].x, freeCorners[k].y, place.width, place.height})) {
                found = k;
            }
        }
        if (found != freeCorners.size()) {
            place.x = freeCorners[found].x;
            place.y = freeCorners[found].y;
            place.x = slideLeft(place);
            place.y = slideUp(place);
            addPlacedRect(place);
            // The search resumes at the corner after the one used; a corner added before it moves it on.
            // The new corners lie a few places from the one used: the first takes its place in the list,
            // moving only the corners between, and the second's place is found by a walk from there.
            cornerCursor = found;
            const size_t right = freeCorners.replaceAt(found, AtlasCorner{place.x + place.width, place.y});
            if (right != static_cast<size_t>(-1) && right <= cornerCursor) {
                ++cornerCursor;
            }
            const size_t below =
                freeCorners.insertUniqueNear(AtlasCorner{place.x, place.y + place.height}, found);
            if (below != static_cast<size_t>(-1) && below <= cornerCursor) {
                ++cornerCursor;
            }
            return true;
        }
        const uint64_t cells =
            static_cast<uint64_t>(atlasHeight / cellSize) * static_cast<uint64_t>(atlasWidth / cellSize);
        if (static_cast<uint64_t>(cellIndex) + 1 >= cells) {
            return false;
        }
        ++cellIndex;
        resetAtlasPacking();
    }
}

// The cell's origin in the atlas: with q = cell size x cell index, (q mod atlas width, cell size x (q div
// atlas width)); worked out again only when the cell or the atlas's layout changes.
VIREO_GLYPH_PATH FontAsset::AtlasCellOrigin FontAsset::atlasCellOrigin() {
    if (cellOriginKey.cellIndex != cellIndex || cellOriginKey.cellSize != cellSize ||
        cellOriginKey.atlasWidth != atlasWidth) {
        const uint64_t q = static_cast<uint64_t>(cellSize) * cellIndex;
        cellOriginKey = AtlasCellOriginKey{cellIndex, cellSize, atlasWidth};
        cellOrigin = AtlasCellOrigin{static_cast<int32_t>(q % atlasWidth),
                                     static_cast<int32_t>(cellSize * (q / atlasWidth))};
    }
    return cellOrigin;
}

VIREO_GLYPH_PATH void FontAsset::addGlyphRecord(const Rect& uv, const Rect& vertex, float advance,
                                                uint32_t code, uint8_t flipped, int32_t size, int32_t style) {
    GlyphRecord record;
    record.index = static_cast<int32_t>(code - static_cast<uint32_t>(firstCodeOffset));
    record.uv = uv;
    record.vertex = vertex;
    record.advance = advance;
    record.size = size == fontSize ? 0 : size;
    record.style = style;
    record.frameStamp = getGlyphFrameStamp();
    record.flipped = flipped;
    glyphRecords.pushBack(record);
    if (static_cast<uint32_t>(record.index) < static_cast<uint32_t>(kDirectGlyphCount) && record.size == 0 &&
        record.style == 0) {
        directGlyphs[static_cast<size_t>(record.index)] = record;
    } else {
        insertSortedGlyph(record);
    }
}

// ---- packing and the atlas texture ----

void FontAsset::resetAtlasPacking() {
    placedRects.clear();
    freeCorners.clear();
    freeCorners.pushBack(AtlasCorner{0, 0});
    cornerCursor = 0;
    // Built again, for the cell's side then, when a place is next looked for.
    occupancySide = 0;
    pixellessPlacedRects = 0;
}

void FontAsset::growAtlas(int32_t largestSize) {
    if (atlasWidth < atlasHeight) {
        atlasWidth *= 2;
    } else {
        atlasHeight *= 2;
    }
    const uint64_t wanted = 4ull * static_cast<uint64_t>(std::max(largestSize, 0));
    cellSize = std::max(cellSize, atlasPowerOfTwoAtLeast(wanted));
    cellSize = std::min(cellSize, atlasWidth);
}

bool FontAsset::resetAtlas() {
    if (!isDynamic()) {
        return true;
    }
    glyphRecords.clear();
    rebuildGlyphTables();
    const uint32_t limit = atlasSizeLimit();
    if (atlasWidth > limit || atlasHeight > limit) {
        VIREO_REPORT(kAtlasTooLargeReport, kDiagnosticError, getInstanceId());
        atlasWidth = limit;
        atlasHeight = limit;
        return false;
    }
    Texture2D* texture = getAtlasTexture();
    if (texture == nullptr) {
        return false;
    }
    texture->isReadable = 1;
    const bool sized = texture->getDataWidth() == static_cast<int32_t>(atlasWidth) &&
                       texture->getDataHeight() == static_cast<int32_t>(atlasHeight) &&
                       texture->getFormat() == kTextureFormatA8 && texture->getPixelData() != nullptr;
    if (!sized || !texture->isUploadedToDevice()) {
        if (!texture->initTexture(static_cast<int32_t>(atlasWidth), static_cast<int32_t>(atlasHeight),
                                  kTextureFormatA8, 0, 1, nullptr)) {
            return false;
        }
    }
    if (texture->getPixelData() == nullptr) {
        return false;
    }
    std::memset(texture->getImageData(0), 0, static_cast<size_t>(atlasWidth) * atlasHeight);
    texture->apply(false, false);
    resetAtlasPacking();
    cellIndex = 0;
    const uint64_t wanted = 8ull * static_cast<uint64_t>(std::max(fontSize, 0));
    cellSize = std::min(std::max(cellSize, atlasPowerOfTwoAtLeast(wanted)), atlasWidth);
    return true;
}

} // namespace vireo
