/*
 * Keeps laid-out texts as records, so that an unchanged label costs a search instead of a layout.
 * acquirePreparedText first normalises a request, then looks through the process-wide list for a
 * record with the same hash and settings, and on a miss builds one and appends it. Building runs
 * the layout engine once and leaves the bounds, a mesh and the caret positions in the record;
 * drawing and the caret queries read only those. The list owns its records: a pointer handed out
 * is good until eviction or a clear destroys the record, and both acquiring and drawing stamp the
 * frame that eviction goes by.
 */
#include "ui/text/PreparedText.h"

#include "core/hash/MurmurHash.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/Object.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/mesh/Mesh.h"
#include "ui/fonts/FontAsset.h"
#include "ui/text/TextLayoutEngine.h"
#include "world/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo {

namespace {

constexpr char kPreparedTextStaticSizeReport[] =
    "A font size or style was asked of a font that cannot change size; the font's own is used.";
// The alignment of each anchor's column: left, centre, right.
constexpr int32_t kPreparedTextAnchorAlignments[9] = {0, 1, 2, 0, 1, 2, 0, 1, 2};
constexpr uint32_t kPreparedTextHashSeed = 0x9747B28Cu;
constexpr uint32_t kPreparedTextChannels = 13;
// 12 bytes of position, 4 of colour and 8 of texture coordinates. The copy loop in draw writes at
// these offsets, so the two must change together.
constexpr uint32_t kPreparedTextVertexBytes = 24;

// Null until the first acquire and again after shut-down. Eviction, clearing and counting test for
// null instead of creating the list.
DynamicArray<PreparedText*>* g_preparedTexts = nullptr;

DynamicArray<PreparedText*>& preparedTextCache() {
    if (g_preparedTexts == nullptr) {
        g_preparedTexts = VIREO_NEW(DynamicArray<PreparedText*>, kMemLabelFont, kMemLabelFont);
    }
    return *g_preparedTexts;
}

// The caller must also take the pointer out of the list. The mesh is looked up by id, so one that
// is already gone resolves to null and is not destroyed a second time.
void preparedTextDestroy(PreparedText* record) {
    if (Object* mesh =
            record->meshInstanceId != 0 ? ObjectReference::resolve(record->meshInstanceId) : nullptr) {
        destroyObject(mesh);
    }
    record->text.release();
    VIREO_DELETE(record, kMemLabelFont);
}

// The settings that go into the hash. Anchor and alignment are left out on purpose of the search:
// a request for any anchor has to produce the same hash as the record it may reuse, so
// preparedTextMatches compares those two separately.
struct PreparedTextKey {
    int32_t font;
    float wrapWidth;
    float tabWidth;
    float lineSpacing;
    int32_t fontSize;
    int32_t glyphStyle;
    uint32_t color;
    uint8_t markupEnabled;
    uint8_t snapToPixels;
};

// Packs the fields one after another, 30 bytes in all, so that the padding at the end of the
// struct never reaches the hash. The hash of the settings then seeds the hash of the text; an
// empty text yields the settings' hash alone.
uint32_t preparedTextHash(const Utf16Text& text, const PreparedTextKey& key) {
    uint8_t bytes[sizeof(PreparedTextKey)];
    std::memset(bytes, 0, sizeof(bytes));
    size_t at = 0;
    auto put = [&](const void* value, size_t size) {
        std::memcpy(bytes + at, value, size);
        at += size;
    };
    put(&key.font, 4);
    put(&key.wrapWidth, 4);
    put(&key.tabWidth, 4);
    put(&key.lineSpacing, 4);
    put(&key.fontSize, 4);
    put(&key.glyphStyle, 4);
    put(&key.color, 4);
    put(&key.markupEnabled, 1);
    put(&key.snapToPixels, 1);
    const uint32_t settings = murmurHash2A(bytes, at, kPreparedTextHashSeed);
    return text.length > 0 ? murmurHash2A(text.units, static_cast<size_t>(text.length) * 2, settings)
                           : settings;
}

// The full comparison behind the hash, which keeps two texts apart when their hashes collide. With
// the any-anchor value the record's own anchor and alignment are ignored, so the first fitting
// record in list order is the one returned.
bool preparedTextMatches(const PreparedText& record, const Utf16Text& text, const PreparedTextKey& key,
                         int32_t anchor, int32_t alignment) {
    return record.font.instanceId == key.font && record.wrapWidth == key.wrapWidth &&
           record.tabWidth == key.tabWidth && record.lineSpacing == key.lineSpacing &&
           record.text.equals(text.units, text.length) && record.fontSize == key.fontSize &&
           record.glyphStyle == key.glyphStyle && record.markupEnabled == key.markupEnabled &&
           record.snapToPixels == key.snapToPixels && record.color == key.color &&
           (anchor == kPreparedTextAnyAnchor || (record.anchor == anchor && record.alignment == alignment));
}

} // namespace

// Stamps and ages must come from this one function, because eviction subtracts one from the other.
int32_t getPreparedTextFrame() {
    if (const TimeManager* time = getTimeManager()) {
        return time->getFrameCount();
    }
    return getGlyphFrameStamp();
}

float PreparedText::snap(float value) const {
    return snapToPixels != 0 ? std::floor(value + kTextRounding) : value;
}

// Resolved on each call, since the font may have been destroyed after the record was built. The
// result can still be null when there is no default font either.
FontAsset* PreparedText::getFont() const {
    if (Object* own = font.resolveChecked(FontAsset::kClassId)) {
        return static_cast<FontAsset*>(own);
    }
    return getDefaultFont();
}

Mesh* PreparedText::getMesh() const {
    return static_cast<Mesh*>(ObjectReference::resolveChecked(meshInstanceId, Mesh::kClassId));
}

// The anchor's column picks the left edge, middle or right edge of rect for x, and its row picks y
// with the height of the block taken off. For a rect at y 100 with height 60 and a block 20 high,
// the lower row gives 100 + 60 - 20 = 140. The width of the block plays no part in x. An anchor
// outside 0-8 gives a zero offset.
Vector2 PreparedText::anchorOffset(const Rect& rect) const {
    float x = 0.0f;
    float y = 0.0f;
    switch (anchor) {
    case 0:
    case 3:
    case 6:
        x = rect.x;
        break;
    case 1:
    case 4:
        x = rect.x + rect.width * kTextRounding;
        break;
    case 7:
        x = (rect.x + rect.width + rect.x) * kTextRounding;
        break;
    case 2:
    case 5:
    case 8:
        x = rect.x + rect.width;
        break;
    default:
        return Vector2{0.0f, 0.0f};
    }
    switch (anchor) {
    case 0:
    case 1:
    case 2:
        y = rect.y;
        break;
    case 3:
    case 4:
    case 5:
        y = (rect.y + rect.height + rect.y - bounds.height) * kTextRounding;
        break;
    // Only anchors 6 to 8 arrive here, because the first switch has already returned for values
    // outside 0-8.
    default:
        y = rect.y + rect.height - bounds.height;
        break;
    }
    return Vector2{snap(x), snap(y)};
}

// Expects the settings and the text to be in the record already, and fills in the bounds, mesh and
// caret positions from them.
void PreparedText::build(FontAsset& usedFont) {
    TextLayoutEngine engine;
    TextLayoutSettings settings;
    settings.font = &usedFont;
    settings.color = color;
    settings.requestedSize = fontSize;
    settings.availableWidth = wrapWidth;
    settings.availableHeight = kPreparedTextUnlimitedHeight;
    settings.markupEnabled = markupEnabled != 0;
    settings.style = glyphStyle;
    settings.lineSpacingFactor = lineSpacing;
    settings.alignment = alignment;
    // Converting a float that does not fit an integer is undefined, so the value is clamped first
    // and a non-finite one becomes 0. A width of 4.7 gives 4, and 1.0e9 gives 1000000.
    settings.tabSize =
        std::isfinite(tabWidth) ? static_cast<int32_t>(std::clamp(tabWidth, -1.0e6f, 1.0e6f)) : 0;
    settings.snapToPixels = snapToPixels != 0;
    settings.deviceColorOrder = true;
    Mesh* mesh = getMesh();
    // Only the id is stored, so building the record again reuses its mesh while that still exists.
    // If no mesh can be made, the layout runs all the same and the bounds and carets stay usable.
    if (mesh == nullptr) {
        mesh = createRuntimeMesh(kMemLabelFont, kAwakeFieldsCopied);
        if (mesh != nullptr) {
            mesh->markDynamic();
            meshInstanceId = mesh->getInstanceId();
        }
    }
    // The vertices go to the mesh alone, written straight into its vertex block.
    if (mesh != nullptr) {
        engine.setUp(text, settings, *mesh);
    } else {
        engine.setUp(text, settings);
    }
    engine.prepare();
    engine.layout();
    // Bounds, mesh contents and carets are results of the layout, so they are taken only after it
    // has run.
    bounds = engine.bounds();
    if (mesh != nullptr) {
        engine.uploadMesh(*mesh);
    }
    // Only the positions the layout wrote are kept, so none is read that was never set.
    const DynamicArray<Vector2>& carets = engine.getCaretPositions();
    // Bounded by both the engine's count and the size of its array: a count of 12 with 10
    // positions gives 10, and a negative count gives 0.
    const int32_t written =
        std::max(std::min<int32_t>(engine.getWrittenCaretCount(), static_cast<int32_t>(carets.size())), 0);
    // The new elements hold no defined values until the copy below, which fills exactly this many.
    caretPositions.resizeUninitialized(static_cast<size_t>(written));
    if (written > 0) {
        std::memcpy(caretPositions.data(), carets.data(), sizeof(Vector2) * static_cast<size_t>(written));
    }
}

// Returns a record that the cache owns; callers must not delete it or hold it across an eviction
// or clear that may destroy it. The request is normalised before it is hashed, so that different
// spellings of the same request share one record.
PreparedText* acquirePreparedText(const Utf16Text& text, FontAsset* font, int32_t anchor, int32_t alignment,
                                  float wrapWidth, float tabWidth, float lineSpacing, bool markupEnabled,
                                  bool snapToPixels, uint32_t color, int32_t fontSize, int32_t glyphStyle) {
    if (font == nullptr) {
        font = getDefaultFont();
    }
    if (font == nullptr) {
        return nullptr;
    }
    bool warn = false;
    // Size and style are zeroed before the key is made, so requests for different sizes of a
    // fixed-size font meet in one record. The warning waits for a miss, which keeps a label found
    // in the cache from reporting on every call.
    if (!font->isDynamic() && (fontSize != 0 || glyphStyle != 0)) {
        warn = true;
        fontSize = 0;
        glyphStyle = 0;
    }
    // Anchors outside 0-9 are the upper left; alignments outside 0-3 are left.
    if (anchor < 0 || anchor > kPreparedTextAnyAnchor) {
        anchor = 0;
    }
    // Resolved before the search, so a derived alignment and the same one given outright find the
    // same record. Anchor 5 with alignment 3 becomes 2, right; a request for any anchor takes the
    // entry of anchor 0.
    if (alignment == kPreparedTextAnchorAlignment) {
        alignment = kPreparedTextAnchorAlignments[anchor == kPreparedTextAnyAnchor ? 0 : anchor];
    } else if (alignment < 0 || alignment > 2) {
        alignment = 0;
    }
    // The font is already settled here, so passing null and passing the default font itself give
    // the same key.
    const PreparedTextKey key{font->getInstanceId(),
                              wrapWidth,
                              tabWidth,
                              lineSpacing,
                              fontSize,
                              glyphStyle,
                              color,
                              uint8_t(markupEnabled),
                              uint8_t(snapToPixels)};
    const uint32_t hash = preparedTextHash(text, key);
    DynamicArray<PreparedText*>& cache = preparedTextCache();
    for (PreparedText* record : cache) {
        if (record->key == hash && preparedTextMatches(*record, text, key, anchor, alignment)) {
            record->lastUsedFrame = getPreparedTextFrame();
            return record;
        }
    }
    if (warn) {
        VIREO_REPORT(kPreparedTextStaticSizeReport, kDiagnosticWarning, font->getInstanceId());
    }
    auto* record = VIREO_NEW(PreparedText, kMemLabelFont);
    if (record == nullptr) {
        return nullptr;
    }
    record->wrapWidth = wrapWidth;
    // The any-anchor value is only a way of asking. A record stores a real anchor, because
    // anchorOffset has no case for 9.
    record->anchor = anchor == kPreparedTextAnyAnchor ? 0 : anchor;
    record->alignment = alignment;
    record->lineSpacing = lineSpacing;
    record->tabWidth = tabWidth;
    record->markupEnabled = markupEnabled ? 1 : 0;
    record->font.instanceId = font->getInstanceId();
    record->fontSize = fontSize;
    record->glyphStyle = glyphStyle;
    record->color = color;
    record->snapToPixels = snapToPixels ? 1 : 0;
    record->text = Utf16Text::copyFrom(text.units, text.length);
    record->key = hash;
    record->lastUsedFrame = getPreparedTextFrame();
    record->build(*font);
    // Added only once it is built, so a search cannot return a half-filled record.
    preparedTextCache().pushBack(record);
    return record;
}

// Copies the record's mesh into one chunk of the device's shared dynamic buffer and draws it. The
// frame is stamped before any early return, so a caller that keeps drawing a record keeps it alive
// without acquiring it again.
void PreparedText::draw(const VertexInputBindings& pass) {
    lastUsedFrame = getPreparedTextFrame();
    Mesh* mesh = getMesh();
    GraphicsDevice* device = getGraphicsDevice();
    DynamicVertexBuffer* buffer = device != nullptr ? device->getDynamicVertexBuffer() : nullptr;
    if (mesh == nullptr || buffer == nullptr || mesh->getVertexCount() == 0) {
        return;
    }
    const uint32_t vertexCount = mesh->getVertexCount();
    uint32_t indexCount = 0;
    // The submeshes go into a single chunk, so their index counts are added up before it is
    // requested.
    for (int32_t m = 0; m < mesh->getSubMeshCount(); ++m) {
        indexCount += mesh->getSubMeshIndexCountInBuffer(m);
    }
    void* vertexMemory = nullptr;
    uint16_t* indexMemory = nullptr;
    if (indexCount == 0 ||
        !buffer->getChunk(kPreparedTextChannels, vertexCount, indexCount, 0, &vertexMemory, &indexMemory) ||
        vertexMemory == nullptr || indexMemory == nullptr) {
        return;
    }
    auto* out = static_cast<uint8_t*>(vertexMemory);
    const StridedChannel positions = mesh->getChannelBegin(kVertexChannelPosition);
    const StridedChannel colors = mesh->getChannelBegin(kVertexChannelColor);
    const StridedChannel uvs = mesh->getChannelBegin(kVertexChannelTexCoord0);
    // Interleaves the mesh's separate channels: position at byte 0, colour at 12, texture
    // coordinates at 16. Each channel is stepped by its own stride.
    for (uint32_t k = 0; k < vertexCount; ++k) {
        std::memcpy(out, positions.pointer + k * positions.stride, 12);
        std::memcpy(out + 12, colors.pointer + k * colors.stride, 4);
        std::memcpy(out + 16, uvs.pointer + k * uvs.stride, 8);
        out += kPreparedTextVertexBytes;
    }
    uint16_t* cursor = indexMemory;
    // The indices are copied unchanged, which relies on the vertices having kept their mesh order
    // above.
    for (int32_t m = 0; m < mesh->getSubMeshCount(); ++m) {
        const uint32_t count = mesh->getSubMeshIndexCountInBuffer(m);
        if (const uint16_t* source = count != 0 ? mesh->getSubMeshIndexData(m) : nullptr) {
            std::memcpy(cursor, source, count * sizeof(uint16_t));
            cursor += count;
        }
    }
    // Reports the indices really written. A submesh without index data is skipped, so this can be
    // less than the count requested.
    buffer->releaseChunk(vertexCount, static_cast<uint32_t>(cursor - indexMemory));
    buffer->drawChunk(pass);
}

// With no stored positions the caret stands at the block's offset. Otherwise the index is clamped:
// with 5 positions, -1 reads position 0 and 9 reads position 4.
Vector2 PreparedText::caretPosition(const Rect& rect, int32_t index) const {
    const Vector2 offset = anchorOffset(rect);
    if (caretPositions.empty()) {
        return offset;
    }
    const int32_t last = static_cast<int32_t>(caretPositions.size()) - 1;
    const int32_t clamped = std::clamp(index, 0, last);
    const Vector2& caret = caretPositions[static_cast<size_t>(clamped)];
    return Vector2{offset.x + caret.x, offset.y + caret.y};
}

// A binary search over the caret positions, which must therefore run line by line downwards and
// left to right within a line. A caret is on the point's line when the point's y lies from c.y up
// to, but not including, c.y + h.
int32_t PreparedText::caretIndexAt(const Rect& rect, const Vector2& point) const {
    const int32_t n = static_cast<int32_t>(caretPositions.size());
    if (n == 0) {
        return 0;
    }
    const Vector2 offset = anchorOffset(rect);
    const Vector2 p{point.x - offset.x, point.y - offset.y};
    const FontAsset* used = getFont();
    float h = used != nullptr ? used->lineSpacingForSize(fontSize) : 0.0f;
    h = snap(h);
    int32_t lo = 0;
    int32_t hi = n - 1;
    while (hi >= lo) {
        const int32_t mid = (lo + hi) / 2;
        const Vector2& c = caretPositions[static_cast<size_t>(mid)];
        if (c.y <= p.y - h) {
            lo = mid + 1;
        } else if (c.y > p.y) {
            hi = mid - 1;
        } else {
            const Vector2& nextCaret = caretPositions[static_cast<size_t>(std::min(mid + 1, n - 1))];
            const Vector2& previousCaret = caretPositions[static_cast<size_t>(std::max(mid - 1, 0))];
            // A neighbour on another line counts as extremely far away, so the first and last
            // carets of a line also catch points beyond its ends.
            const float nextX = nextCaret.y != c.y ? kPreparedTextFarRight : nextCaret.x;
            const float previousX = previousCaret.y != c.y ? kPreparedTextFarLeft : previousCaret.x;
            // The border between two carets is halfway between them. With carets at x 0, 10 and 24
            // on one line, the borders around the middle one are 5 and 17, so a point at 12 gives
            // index 1.
            if (p.x > (c.x + nextX) * kTextRounding) {
                lo = mid + 1;
            } else if (p.x < (c.x + previousX) * kTextRounding) {
                hi = mid - 1;
            } else {
                return mid;
            }
        }
    }
    // Reached when no caret claims the point. Above the first line hi has dropped to -1 and the
    // answer is 0; below the last line it is still n - 1, the final caret.
    return std::max(hi, 0);
}

void evictStalePreparedTexts() {
    if (g_preparedTexts == nullptr) {
        return;
    }
    const int32_t now = getPreparedTextFrame();
    DynamicArray<PreparedText*>& cache = *g_preparedTexts;
    // Walks backwards so that an erase does not disturb the entries still to be visited. A record
    // last used in frame 10 survives frame 15, an age of 5, and goes in frame 16.
    for (size_t i = cache.size(); i-- > 0;) {
        if (now - cache[i]->lastUsedFrame > kPreparedTextMaxAge) {
            preparedTextDestroy(cache[i]);
            cache.erase(i);
        }
    }
}

// Invalidates every record pointer handed out earlier. The emptied list itself stays allocated for
// the next acquire; only shut-down frees it.
void clearPreparedTextCache() {
    if (g_preparedTexts == nullptr) {
        return;
    }
    // Destroying a record's mesh may run code that asks the cache again: empty it first.
    DynamicArray<PreparedText*> records(kMemLabelFont);
    records.swap(*g_preparedTexts);
    for (PreparedText* record : records) {
        preparedTextDestroy(record);
    }
}

void shutdownPreparedTextCache() {
    clearPreparedTextCache();
    VIREO_DELETE(g_preparedTexts, kMemLabelFont);
    // Lets a later acquire start a new list, and lets the functions that test for null treat the
    // cache as empty.
    g_preparedTexts = nullptr;
}

int32_t getPreparedTextCount() {
    return g_preparedTexts != nullptr ? static_cast<int32_t>(g_preparedTexts->size()) : 0;
}

} // namespace vireo
