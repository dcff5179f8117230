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

bool FontAsset::prepareGlyphs(const uint16_t* units, int32_t count, int32_t size, int32_t style,
                              TextFormatRun* runs, int32_t runCount) {
    if (!isDynamic()) {
        atlasFreeRuns(runs);
        return true;
    }
    if (getAtlasTexture() == nullptr && !resetAtlas()) {
        atlasFreeRuns(runs);
        return false;
    }
    AtlasPreparation text{units, count < 0 ? 0 : count};
    int32_t largestSize = 0;
    bool added = false;
    for (;;) {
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
            if (rasterizeAndPackGlyph(code, glyphSize, glyphStyle)) {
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

// The glyph's pixels as a tightly packed w x h bitmap, rotated when wider than tall (flipped then 1).
struct AtlasGlyphBitmap {
    const uint8_t* pixels = nullptr;
    uint8_t* owned = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t flipped = 0;

    ~AtlasGlyphBitmap() { VIREO_FREE(kMemLabelFont, owned); }
};

bool atlasPackBitmap(const uint8_t* source, int32_t w, int32_t h, int32_t pitch, AtlasGlyphBitmap& out) {
    out.width = w;
    out.height = h;
    out.pixels = source;
    if (source == nullptr || w == 0 || h == 0) {
        out.pixels = nullptr;
        return true;
    }
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (w > h) {
        out.owned = static_cast<uint8_t*>(VIREO_MALLOC(kMemLabelFont, bytes));
        if (out.owned == nullptr) {
            return false;
        }
        // Source (x, y) goes to (h - 1 - y, w - 1 - x) of a bitmap h wide and w high.
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                out.owned[static_cast<size_t>(w - 1 - x) * static_cast<size_t>(h) +
                          static_cast<size_t>(h - 1 - y)] = source[static_cast<size_t>(y) * pitch + x];
            }
        }
        out.width = h;
        out.height = w;
        out.flipped = 1;
        out.pixels = out.owned;
    } else if (pitch > w) {
        out.owned = static_cast<uint8_t*>(VIREO_MALLOC(kMemLabelFont, bytes));
        if (out.owned == nullptr) {
            return false;
        }
        for (int32_t y = 0; y < h; ++y) {
            std::memcpy(out.owned + static_cast<size_t>(y) * w, source + static_cast<size_t>(y) * pitch,
                        static_cast<size_t>(w));
        }
        out.pixels = out.owned;
    }
    return true;
}

} // namespace

bool FontAsset::rasterizeAndPackGlyph(uint32_t code, int32_t size, int32_t style) {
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
    AtlasGlyphBitmap bitmap;
    if (!atlasPackBitmap(coverage, w, h, pitch, bitmap)) {
        return false;
    }
    const int32_t g = glyphPadding;
    const Rect padded{vertex.x - g, vertex.y + g, vertex.width + 2 * g, vertex.height - 2 * g};
    AtlasRect place{0, 0, bitmap.width + glyphSpacing + 2 * g, bitmap.height + glyphSpacing + 2 * g};
    // A rectangle larger than a whole cell fits in none: say so at once rather than walk every cell.
    if (place.width > static_cast<int32_t>(cellSize) || place.height > static_cast<int32_t>(cellSize) ||
        place.width < 0 || place.height < 0) {
        return false;
    }
    AtlasCornerSet::iterator corner = freeCorners.end();
    for (;;) {
        const AtlasCornerSet::iterator start = cornerCursor;
        for (auto it = start; it != freeCorners.end(); ++it) {
            if (rectFitsInCell(AtlasRect{it->x, it->y, place.width, place.height})) {
                corner = it;
                break;
            }
        }
        if (corner == freeCorners.end() && start != freeCorners.begin()) {
            for (auto it = freeCorners.begin(); it != freeCorners.end(); ++it) {
                if (rectFitsInCell(AtlasRect{it->x, it->y, place.width, place.height})) {
                    corner = it;
                    break;
                }
            }
        }
        if (corner != freeCorners.end()) {
            break;
        }
        const uint64_t cells =
            static_cast<uint64_t>(atlasHeight / cellSize) * static_cast<uint64_t>(atlasWidth / cellSize);
        if (static_cast<uint64_t>(cellIndex) + 1 >= cells) {
            return false;
        }
        ++cellIndex;
        resetAtlasPacking();
    }
    place.x = corner->x;
    place.y = corner->y;
    while (place.x > 0 && rectFitsInCell(AtlasRect{place.x - 1, place.y, place.width, place.height})) {
        --place.x;
    }
    while (place.y > 0 && rectFitsInCell(AtlasRect{place.x, place.y - 1, place.width, place.height})) {
        --place.y;
    }
    placedRects.pushBack(place);
    // Set iterators stay valid across erase and insert of other elements: the search resumes after the
    // corner used.
    const auto after = std::next(corner);
    freeCorners.erase(corner);
    freeCorners.insert(AtlasCorner{place.x + place.width, place.y});
    freeCorners.insert(AtlasCorner{place.x, place.y + place.height});
    cornerCursor = after;

    const uint64_t q = static_cast<uint64_t>(cellSize) * cellIndex;
    const int32_t atlasX = static_cast<int32_t>(q % atlasWidth) + place.x;
    const int32_t atlasY = static_cast<int32_t>(cellSize * (q / atlasWidth)) + place.y;
    Texture2D* texture = getAtlasTexture();
    if (bitmap.pixels != nullptr && texture != nullptr && texture->getPixelData() != nullptr &&
        texture->width == static_cast<int32_t>(atlasWidth) &&
        texture->height == static_cast<int32_t>(atlasHeight)) {
        uint8_t* destination = texture->getImageData(0);
        for (int32_t y = 0; y < bitmap.height; ++y) {
            const int64_t row = static_cast<int64_t>(atlasY + g + y);
            const int64_t column = static_cast<int64_t>(atlasX + g);
            if (row < 0 || row >= atlasHeight || column < 0 || column + bitmap.width > atlasWidth) {
                continue;
            }
            std::memcpy(destination + row * atlasWidth + column,
                        bitmap.pixels + static_cast<size_t>(y) * bitmap.width,
                        static_cast<size_t>(bitmap.width));
        }
    }
    const float W = static_cast<float>(atlasWidth);
    const float H = static_cast<float>(atlasHeight);
    const Rect uv{atlasX / W, (atlasY + bitmap.height + 2 * g) / H, (bitmap.width + 2 * g) / W,
                  -(bitmap.height + 2 * g) / H};
    addGlyphRecord(uv, padded, advance, code, bitmap.flipped, size, style);
    return true;
}

bool FontAsset::rectFitsInCell(const AtlasRect& rect) const {
    const int64_t cell = static_cast<int64_t>(cellSize);
    if (rect.x < 0 || rect.y < 0 || static_cast<int64_t>(rect.x) + rect.width > cell ||
        static_cast<int64_t>(rect.y) + rect.height > cell) {
        return false;
    }
    for (const AtlasRect& r : placedRects) {
        if (r.x + r.width > rect.x && r.y + r.height > rect.y && r.x < rect.x + rect.width &&
            r.y < rect.y + rect.height) {
            return false;
        }
    }
    return true;
}

void FontAsset::addGlyphRecord(const Rect& uv, const Rect& vertex, float advance, uint32_t code,
                               uint8_t flipped, int32_t size, int32_t style) {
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
    cornerCursor = freeCorners.insert(AtlasCorner{0, 0}).first;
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
