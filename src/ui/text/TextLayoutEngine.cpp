#include "ui/text/TextLayoutEngine.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/mesh/Mesh.h"
#include "math/Bounds.h"
#include "ui/fonts/FontAsset.h"
#include "ui/text/RichTextMarkup.h"

#include <xmmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace vireo {

namespace {

constexpr char kTextMaterialIndexReport[] = "A text's material index is outside 0-7; material 0 is used.";
// The characters asked for first, so that the base metrics exist whatever the text holds.
constexpr uint16_t kTextReferenceUnits[] = {'X'};
// A glyph or kerning value that is not finite would poison every position after it.
float layoutFinite(float value) {
    return std::isfinite(value) ? value : 0.0f;
}

// A new vertex's colour.
constexpr uint32_t kTextVertexDefaultColor = 0xFFFFFFFFu;

// A whole vertex written field by field: a vertex built in a temporary and copied would be read back in
// wider words than it was written in.
void layoutWriteVertex(TextMeshVertex& vertex, float x, float y, float z, float u, float v, uint32_t color) {
    vertex.position.x = x;
    vertex.position.y = y;
    vertex.position.z = z;
    vertex.color = color;
    vertex.uv0.x = u;
    vertex.uv0.y = v;
}

// The caret at the pen, its two values stored one by one: the pen's were just written one by one, and a
// read of both as one wider word would wait for those stores to drain.
void layoutWriteCaret(Vector2& caret, const Vector3& pen) {
    // Read one by one through volatile reads, which the compiler may not join into one.
    caret.x = *static_cast<const volatile float*>(&pen.x);
    caret.y = *static_cast<const volatile float*>(&pen.y);
}

// The six indices of the quad from vertex base on, (base + 1, base + 2, base, base + 2, base + 3, base), as a
// word of four and a word of two rather than six separate stores.
void layoutWriteQuadIndices(uint16_t* out, uint16_t base) {
    static_assert(std::endian::native == std::endian::little,
                  "the index words hold their first index lowest");
    const uint64_t b = base;
    const uint64_t first = (b + 1) | (b + 2) << 16 | b << 32 | (b + 2) << 48;
    const auto second = static_cast<uint32_t>((b + 3) | b << 16);
    std::memcpy(out, &first, sizeof(first));
    std::memcpy(out + 4, &second, sizeof(second));
}

int32_t layoutRoundSize(float value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    const float clamped = std::clamp(value, -1.0e6f, 1.0e6f);
    return clamped >= 0.0f ? static_cast<int32_t>(std::floor(clamped + kTextRounding))
                           : static_cast<int32_t>(clamped - kTextNegativeRounding);
}

} // namespace

TextLayoutEngine::~TextLayoutEngine() {
    text.release();
    if (stack != nullptr) {
        VIREO_DELETE(stack, kMemLabelFont);
    }
}

void TextLayoutEngine::setUp(const Utf16Text& source, const TextLayoutSettings& given,
                             DynamicArray<TextVertex>& out) {
    setUp(source, given);
    vertices = &out;
}

void TextLayoutEngine::setUp(const Utf16Text& source, const TextLayoutSettings& given, Mesh& target) {
    setUp(source, given);
    targetMesh = &target;
}

void TextLayoutEngine::setUp(const Utf16Text& source, const TextLayoutSettings& given) {
    text.release();
    text = Utf16Text::copyFrom(source.units, source.length);
    settings = given;
    vertices = nullptr;
    targetMesh = nullptr;
    store = nullptr;
    storeSize = 0;
    storeInMesh = false;
    const int32_t requested = settings.requestedSize != 0 || settings.font == nullptr
                                  ? settings.requestedSize
                                  : settings.font->fontSize;
    baseSize = layoutRoundSize(static_cast<float>(requested) * settings.sizeScale);
    if (stack != nullptr) {
        VIREO_DELETE(stack, kMemLabelFont);
    }
    stack = VIREO_NEW(TextFormatStack, kMemLabelFont, settings.color, baseSize, settings.style);
    for (DynamicArray<uint16_t>& list : indices) {
        list.clear();
    }
    for (int32_t m = 0; m < kTextMaterialCount; ++m) {
        quadLowest[m] = -1;
        quadHighest[m] = -1;
    }
    runs.clear();
    nextRun = 0;
    pen = Vector3{0.0f, 0.0f, 0.0f};
    lineStart = breakAt = 0;
    whitespaceStartX = whitespaceEndX = whitespaceWidth = 0.0f;
    whitespaceCount = 0;
    widthSinceBreak = lineWidth = lineHeight = widest = tabPixels = baseLineHeight = 0.0f;
    previous = -1;
    subMeshCount = 1;
    fits = true;
    writtenCarets = 0;
    vertexCount = 0;
    lastLineHeightKnown = false;
}

float TextLayoutEngine::snap(float value) const {
    return settings.snapToPixels ? std::floor(value + kTextRounding) : value;
}

float TextLayoutEngine::findLineHeight(int32_t size) {
    const float height = settings.font->lineSpacingForSize(size) * settings.lineSpacingFactor;
    lastLineHeight = settings.snapToPixels ? snap(layoutFinite(height)) : layoutFinite(height);
    lastLineHeightSize = size;
    lastLineHeightKnown = true;
    return lastLineHeight;
}

bool TextLayoutEngine::prepare() {
    if (settings.font == nullptr || stack == nullptr) {
        return false;
    }
    FontAsset& font = const_cast<FontAsset&>(*settings.font);
    const MarkupText markup{text.units, text.length};
    if (settings.markupEnabled) {
        parseRichTextMarkup(markup, runs);
    }
    int32_t smallest = baseSize;
    for (TextFormatRun& run : runs) {
        if ((run.flags & kRunFlagSize) != 0 && (run.flags & kRunFlagClosing) == 0) {
            const float scaled =
                run.size != 0 ? settings.runSizeFactor * static_cast<float>(run.size) * settings.sizeScale
                              : settings.runSizeFactor * static_cast<float>(baseSize);
            run.size = static_cast<int32_t>(std::clamp(layoutFinite(scaled), -1.0e6f, 1.0e6f));
            smallest = std::min(smallest, run.size);
        }
        if ((run.flags & (kRunFlagMaterial | kRunFlagQuad)) != 0 && (run.flags & kRunFlagClosing) == 0) {
            if (run.material < 0 || run.material >= kTextMaterialCount) {
                VIREO_REPORT_ERROR(kTextMaterialIndexReport);
                run.material = 0;
            }
            subMeshCount = std::max(subMeshCount, run.material + 1);
        }
    }
    font.prepareGlyphs(kTextReferenceUnits, 1, baseSize, settings.style, nullptr, 0);
    TextFormatRun* handed = nullptr;
    if (!runs.empty()) {
        handed =
            static_cast<TextFormatRun*>(VIREO_MALLOC(kMemLabelFont, sizeof(TextFormatRun) * runs.size()));
        if (handed != nullptr) {
            std::memcpy(handed, runs.data(), sizeof(TextFormatRun) * runs.size());
        }
    }
    font.prepareGlyphs(text.units, text.length, baseSize, settings.style, handed,
                       handed != nullptr ? static_cast<int32_t>(runs.size()) : 0);
    float space = font.glyphAdvance(32, baseSize, settings.style);
    if (space == 0.0f) {
        space = kTextSpaceFallback;
    }
    tabPixels = std::trunc(static_cast<float>(settings.tabSize) * space);
    baseLineHeight = lineHeightFor(smallest);
    lineHeight = baseLineHeight;
    placedLength = std::min(text.length, kTextMaxCharacters);
    const size_t slots = static_cast<size_t>(placedLength) + 1;
    // Zero carets and advances are all-zero bytes: one fill each.
    carets.clear();
    carets.resizeUninitialized(slots);
    std::memset(static_cast<void*>(carets.data()), 0, slots * sizeof(Vector2));
    advances.clear();
    advances.resizeUninitialized(slots);
    std::memset(advances.data(), 0, slots * sizeof(float));
    characterLineHeights.clear();
    characterLineHeights.resize(slots, baseLineHeight);
    // Every vertex the layout reaches it writes whole; the rest are made new vertices when it ends (or
    // here, when no layout is to follow).
    sizeVertexStore(slots * 4);
    vertexWriteEnd = 0;
    // Most characters are glyphs of the base material: its list is sized once.
    indices[0].reserve(static_cast<size_t>(placedLength) * 6);
    lines.clear();
    fits = settings.availableHeight >= baseLineHeight;
    if (!fits) {
        fillUnwrittenVertices();
        writeCallerVertices();
    }
    return fits;
}

void TextLayoutEngine::fillUnwrittenVertices() {
    const TextVertex fresh{};
    for (size_t k = static_cast<size_t>(vertexWriteEnd); k < storeSize; ++k) {
        layoutWriteVertex(store[k], fresh.position.x, fresh.position.y, fresh.position.z, fresh.uv0.x,
                          fresh.uv0.y, fresh.color);
    }
    vertexWriteEnd = static_cast<int32_t>(storeSize);
}

namespace {

// The mesh's vertex block as the layout's own vertices (position, colour and first texture coordinates
// interleaved, 24 bytes apart), or null when it is laid out otherwise.
TextMeshVertex* layoutVertexBlockOf(const Mesh& mesh) {
    const StridedChannel positions = mesh.getChannelBegin(kVertexChannelPosition);
    const StridedChannel colors = mesh.getChannelBegin(kVertexChannelColor);
    const StridedChannel uvs = mesh.getChannelBegin(kVertexChannelTexCoord0);
    const size_t stride = sizeof(TextMeshVertex);
    if (positions.pointer == nullptr || positions.stride != stride || colors.stride != stride ||
        uvs.stride != stride || colors.pointer != positions.pointer + offsetof(TextMeshVertex, color) ||
        uvs.pointer != positions.pointer + offsetof(TextMeshVertex, uv0)) {
        return nullptr;
    }
    return reinterpret_cast<TextMeshVertex*>(positions.pointer);
}

constexpr uint32_t kLayoutMeshChannels =
    (1u << kVertexChannelPosition) | (1u << kVertexChannelColor) | (1u << kVertexChannelTexCoord0);

} // namespace

// count vertices in the target mesh's block when it has the layout's own form, else in meshVertices.
void TextLayoutEngine::sizeVertexStore(size_t count) {
    storeSize = count;
    storeInMesh = false;
    if (targetMesh != nullptr && targetMesh->streamLayout == 0) {
        // The layout writes every vertex of the store (those it does not reach as new vertices when it
        // ends): the block needs no zeroing first.
        targetMesh->resizeVerticesForOverwrite(static_cast<uint32_t>(count), kLayoutMeshChannels,
                                               targetMesh->getDefaultStreamLayout(),
                                               targetMesh->getDefaultChannelFormats());
        targetMesh->waitOnFence();
        store = layoutVertexBlockOf(*targetMesh);
        storeInMesh = store != nullptr && targetMesh->getVertexCount() == count;
    }
    if (!storeInMesh) {
        meshVertices.clear();
        meshVertices.resizeUninitialized(count);
        store = meshVertices.data();
    }
}

// The first count vertices copied out of the target's block before the block is resized.
void TextLayoutEngine::moveVertexStoreOutOfMesh(uint32_t count) const {
    meshVertices.clear();
    meshVertices.resizeUninitialized(count);
    if (count > 0) {
        std::memcpy(meshVertices.data(), store, sizeof(TextMeshVertex) * count);
    }
    store = meshVertices.data();
    storeSize = count;
    storeInMesh = false;
}

// The caller's array, when there is one: each of the layout's vertices with the fields a new vertex has.
void TextLayoutEngine::writeCallerVertices() {
    if (vertices == nullptr) {
        return;
    }
    vertices->clear();
    vertices->resizeUninitialized(storeSize);
    const TextVertex fresh{};
    for (size_t k = 0; k < storeSize; ++k) {
        TextVertex& out = (*vertices)[k];
        out = fresh;
        out.position = store[k].position;
        out.color = store[k].color;
        out.uv0 = store[k].uv0;
    }
}

uint16_t TextLayoutEngine::characterAt(int32_t index) const {
    return index < placedLength ? text.units[index] : static_cast<uint16_t>('\n');
}

uint32_t TextLayoutEngine::deviceColor(uint32_t color) const {
    if (swapColors) {
        return (color & 0xFF00FF00u) | ((color & 0xFFu) << 16) | ((color >> 16) & 0xFFu);
    }
    return color;
}

void TextLayoutEngine::writeEmptyQuad(int32_t i) {
    TextMeshVertex* quad = store + static_cast<size_t>(4 * i);
    for (int32_t k = 0; k < 4; ++k) {
        layoutWriteVertex(quad[k], pen.x, pen.y, pen.z, 0.0f, 0.0f, kTextVertexDefaultColor);
    }
    vertexCount = std::max(vertexCount, 4 * i + 4);
    vertexWriteEnd = std::max(vertexWriteEnd, 4 * i + 4);
}

void TextLayoutEngine::moveCharacters(int32_t first, int32_t last, float dx, float dy) {
    for (int32_t c = std::max(first, 0); c <= last && c <= placedLength; ++c) {
        for (int32_t k = 0; k < 4; ++k) {
            Vector3& p = store[static_cast<size_t>(4 * c + k)].position;
            p.x += dx;
            p.y += dy;
        }
        carets[static_cast<size_t>(c)].x += dx;
        carets[static_cast<size_t>(c)].y += dy;
    }
}

void TextLayoutEngine::alignLine(float width, int32_t first, int32_t count) {
    float shift = 0.0f;
    if (settings.alignment == 1) {
        shift = snap(-width * kTextRounding);
    } else if (settings.alignment == 2) {
        shift = -width;
    }
    if (shift != 0.0f && count > 0) {
        moveCharacters(first, first + count - 1, shift, 0.0f);
    }
}

void TextLayoutEngine::pushLine(int32_t first, float height) {
    lines.pushBack(TextLine{first, height});
}

float TextLayoutEngine::lineBaselineShift(float height) {
    // Lines mostly share one height: the shift of the last height asked for is kept.
    if (lastBaselineShiftKnown && std::memcmp(&height, &lastBaselineShiftHeight, sizeof(float)) == 0) {
        return lastBaselineShift;
    }
    lastBaselineShiftHeight = height;
    lastBaselineShift = findBaselineShift(height);
    lastBaselineShiftKnown = true;
    return lastBaselineShift;
}

float TextLayoutEngine::findBaselineShift(float height) const {
    const FontAsset& font = *settings.font;
    if (!font.isDynamic()) {
        return height - baseLineHeight;
    }
    // A font without a size (or a line spacing) has no baseline to shift to.
    if (font.fontSize == 0) {
        return 0.0f;
    }
    const float h = settings.lineSpacingFactor > 0.0f ? height / settings.lineSpacingFactor : height;
    return snap(layoutFinite(
        (font.sizeForLineHeight(h) / static_cast<float>(font.fontSize) - kTextBaselineShiftOffset) *
        font.ascent));
}

namespace {

// Whether the heights from..to (inclusive) all have the bits of height: four at a time.
bool layoutHeightsAllAre(const float* heights, int32_t from, int32_t to, float height) {
    const __m128i wanted = _mm_castps_si128(_mm_set1_ps(height));
    __m128i same = _mm_set1_epi32(-1);
    int32_t c = from;
    for (; c + 3 <= to; c += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(heights + c));
        same = _mm_and_si128(same, _mm_cmpeq_epi32(four, wanted));
    }
    bool all = _mm_movemask_epi8(same) == 0xFFFF;
    for (; all && c <= to; ++c) {
        all = std::memcmp(&heights[c], &height, sizeof(float)) == 0;
    }
    return all;
}

} // namespace

float TextLayoutEngine::maxLineHeight(int32_t first, int32_t last) const {
    // The greatest as std::max takes it (the earlier value unless the later is above it), kept in a
    // register: a maximum through a reference went through memory at every step.
    const float* heights = characterLineHeights.data();
    float height = heights[std::clamp(first, 0, placedLength)];
    // Most lines hold characters of one height: when every one has the first one's bits, that is the
    // greatest as the walk below would take it.
    const int32_t from = std::max(first, 0);
    const int32_t to = std::min(last, placedLength);
    if (to - from >= 8 && layoutHeightsAllAre(heights, from, to, height)) {
        return height;
    }
    for (int32_t c = from; c <= last && c <= placedLength; ++c) {
        const float h = heights[c];
        height = height < h ? h : height;
    }
    return height;
}

void TextLayoutEngine::dropCharacterIndices(int32_t i) {
    const uint16_t first = static_cast<uint16_t>(4 * i);
    for (int32_t m = 0; m < kTextMaterialCount; ++m) {
        DynamicArray<uint16_t>& list = indices[m];
        // A character's six indices are the last ones of its list, all within its own quad.
        bool dropped = false;
        while (list.size() >= 6 && list[list.size() - 1] >= first && list[list.size() - 6] >= first) {
            for (int k = 0; k < 6; ++k) {
                list.popBack();
            }
            dropped = true;
        }
        if (dropped) {
            findQuadRange(m);
        }
    }
}

// The quad range of a list found again from its quads (after some were dropped).
void TextLayoutEngine::findQuadRange(int32_t material) {
    const DynamicArray<uint16_t>& list = indices[material];
    quadLowest[material] = -1;
    quadHighest[material] = -1;
    for (size_t at = 0; at + 6 <= list.size(); at += 6) {
        // The third index of a quad's six is its first vertex.
        const int32_t quad = list[at + 2] / 4;
        quadLowest[material] = quadLowest[material] < 0 ? quad : std::min(quadLowest[material], quad);
        quadHighest[material] = std::max(quadHighest[material], quad);
    }
}

// Two triangles over quad's four vertices in the list of material.
void TextLayoutEngine::pushQuadIndices(int32_t material, int32_t quad) {
    const int32_t m = std::clamp(material, 0, kTextMaterialCount - 1);
    quadLowest[m] = quadLowest[m] < 0 ? quad : std::min(quadLowest[m], quad);
    quadHighest[m] = std::max(quadHighest[m], quad);
    DynamicArray<uint16_t>& list = indices[m];
    const size_t at = list.size();
    list.resizeUninitialized(at + 6, true);
    layoutWriteQuadIndices(list.data() + at, static_cast<uint16_t>(4 * quad));
}

void TextLayoutEngine::placeQuadRun(const TextFormatRun& run, int32_t i) {
    const FontAsset& font = *settings.font;
    const int32_t k = i - 1;
    if (k < 0) {
        return;
    }
    const int32_t size = stack->top().size != 0 ? stack->top().size : font.fontSize;
    float c = font.ascent;
    // A font of size 0 has no scale to put the quad at: its ascent alone is the quad's height.
    if (font.fontSize != 0) {
        c = static_cast<float>(size) / static_cast<float>(font.fontSize) * font.ascent;
    }
    const float w = run.quadHeight != 0.0f ? layoutFinite(c * (run.quadWidth / run.quadHeight)) : 0.0f;
    const Vector3 corners[4] = {{pen.x, pen.y + font.ascent - c, pen.z},
                                {pen.x + w, pen.y + font.ascent - c, pen.z},
                                {pen.x + w, pen.y + font.ascent, pen.z},
                                {pen.x, pen.y + font.ascent, pen.z}};
    const Vector2 uvs[4] = {{run.quadX, run.quadY + run.quadHeight},
                            {run.quadX + run.quadWidth, run.quadY + run.quadHeight},
                            {run.quadX + run.quadWidth, run.quadY},
                            {run.quadX, run.quadY}};
    const uint32_t color = deviceColor(stack->top().color);
    for (int32_t v = 0; v < 4; ++v) {
        TextMeshVertex& vertex = store[static_cast<size_t>(4 * k + v)];
        vertex.position = corners[v];
        vertex.uv0 = uvs[v];
        vertex.color = color;
    }
    pushQuadIndices(stack->top().material, k);
    pen.x += settings.snapToPixels ? snap(w) : w;
    lineWidth = pen.x;
    if (w > lineHeight) {
        lineHeight = w;
    }
}

void TextLayoutEngine::applyFormatRuns(int32_t& i) {
    // Past the last run (always, for a text without markup) a character only takes the line height of
    // the size in force.
    if (nextRun >= runs.size()) {
        characterLineHeights[static_cast<size_t>(i)] = lineHeightFor(stack->top().size);
        return;
    }
    while (nextRun < runs.size() && runs[nextRun].start <= i) {
        const TextFormatRun& run = runs[nextRun];
        const int32_t end = std::min(i + std::max(run.length, 0), placedLength);
        for (int32_t skipped = i; skipped < end; ++skipped) {
            writeEmptyQuad(skipped);
            characterLineHeights[static_cast<size_t>(skipped)] = lineHeight;
            // Markup characters keep the pen position as their caret and no advance.
            carets[static_cast<size_t>(skipped)] = Vector2{pen.x, pen.y};
            advances[static_cast<size_t>(skipped)] = 0.0f;
        }
        i = end;
        stack->applyRun(run);
        if ((run.flags & kRunFlagQuad) != 0 && (run.flags & kRunFlagClosing) == 0) {
            placeQuadRun(run, i);
        }
        ++nextRun;
    }
    characterLineHeights[static_cast<size_t>(i)] = lineHeightFor(stack->top().size);
}

bool TextLayoutEngine::breakLine(int32_t i) {
    writeEmptyQuad(i);
    advances[static_cast<size_t>(i)] = 0.0f;
    alignLine(lineWidth, lineStart, i - lineStart + 1);
    const float shift = lineBaselineShift(lineHeight);
    if (shift != 0.0f) {
        moveCharacters(lineStart, i, 0.0f, shift);
    }
    pushLine(lineStart, lineHeight);
    widest = std::max(widest, lineWidth);
    pen.y += lineHeight;
    if (settings.availableHeight < pen.y + characterLineHeights[static_cast<size_t>(i)]) {
        fits = false;
        if (!settings.allowOverflow) {
            return false;
        }
    }
    lineStart = breakAt = i + 1;
    lineHeight = baseLineHeight;
    pen.x = 0.0f;
    lineWidth = whitespaceWidth = 0.0f;
    whitespaceCount = 0;
    widthSinceBreak = 0.0f;
    return true;
}

void TextLayoutEngine::placeSpace(int32_t i) {
    writeEmptyQuad(i);
    const float advance =
        layoutFinite(settings.font->glyphAdvance(32, stack->top().size, stack->top().style));
    advances[static_cast<size_t>(i)] = advance;
    if (whitespaceWidth == 0.0f) {
        whitespaceStartX = pen.x;
    }
    ++whitespaceCount;
    whitespaceWidth += advance;
    breakAt = i + 1;
    widthSinceBreak = 0.0f;
    whitespaceEndX = pen.x + advance;
    pen.x += advance;
}

bool TextLayoutEngine::placeTab(int32_t i) {
    if (whitespaceWidth == 0.0f) {
        whitespaceStartX = pen.x;
    }
    whitespaceWidth = 0.0f;
    whitespaceCount = 0;
    // A tab width of 0 has no stops: the tab stays where it is rather than divide by zero.
    const float nextStop = tabPixels > 0.0f ? tabPixels * (std::floor(pen.x / tabPixels) + 1.0f) : pen.x;
    if (settings.availableWidth > 0.0f && nextStop > settings.availableWidth) {
        writeEmptyQuad(i);
        advances[static_cast<size_t>(i)] = 0.0f;
        alignLine(lineWidth, lineStart, i - lineStart + 1);
        const float shift = lineBaselineShift(lineHeight);
        if (shift != 0.0f) {
            moveCharacters(lineStart, i, 0.0f, shift);
        }
        pushLine(lineStart, lineHeight);
        widest = std::max(widest, lineWidth);
        pen.y += lineHeight;
        if (settings.availableHeight < pen.y + characterLineHeights[static_cast<size_t>(i)]) {
            fits = false;
            if (!settings.allowOverflow) {
                return false;
            }
        }
        lineStart = breakAt = i + 1;
        lineHeight = baseLineHeight;
        pen.x = lineWidth = 0.0f;
        whitespaceWidth = 0.0f;
        whitespaceCount = 0;
        widthSinceBreak = 0.0f;
        return true;
    }
    advances[static_cast<size_t>(i)] = nextStop - pen.x;
    pen.x = lineWidth = nextStop;
    writeEmptyQuad(i);
    widthSinceBreak = 0.0f;
    whitespaceEndX = pen.x;
    breakAt = i + 1;
    return true;
}

bool TextLayoutEngine::wrapBefore(int32_t i, float advance) {
    (void)advance;
    if (breakAt == lineStart) {
        breakAt = i;
        widthSinceBreak = 0.0f;
        whitespaceStartX = whitespaceEndX = pen.x;
        whitespaceWidth = 0.0f;
        whitespaceCount = 0;
    }
    float finished = maxLineHeight(lineStart, breakAt - 1);
    const float newHeight = std::max(baseLineHeight, maxLineHeight(breakAt, i));
    lineHeight = newHeight;
    const bool stopping = pen.y + finished + newHeight > settings.availableHeight;
    if (stopping) {
        fits = false;
    }
    const bool stop = stopping && !settings.allowOverflow;
    if (stop) {
        finished = std::max(finished, maxLineHeight(breakAt, i - 1));
    }
    const float shift = lineBaselineShift(finished);
    if (shift != 0.0f) {
        moveCharacters(lineStart, stop ? i - 1 : breakAt - 1, 0.0f, shift);
    }
    if (stop) {
        pushLine(lineStart, finished);
        // The character that did not fit is dropped with its indices, so none points past the vertices.
        dropCharacterIndices(i);
        vertexCount = 4 * i;
        alignLine(pen.x - whitespaceWidth, lineStart, i - lineStart - whitespaceCount);
        widest = std::max(widest, pen.x);
        pen.y += finished;
        return false;
    }
    pushLine(lineStart, finished);
    alignLine(whitespaceStartX, lineStart, breakAt - lineStart);
    widest = std::max(widest, whitespaceEndX);
    pen.y += finished;
    moveCharacters(breakAt, i, -whitespaceEndX, finished);
    lineStart = breakAt;
    pen.x -= whitespaceEndX;
    lineWidth = widthSinceBreak;
    whitespaceEndX = 0.0f;
    whitespaceWidth = 0.0f;
    return true;
}

bool TextLayoutEngine::placeCharacter(uint32_t c, int32_t i) {
    const FontAsset& font = *settings.font;
    const int32_t size = stack->top().size;
    const int32_t style = stack->top().style;
    Rect v{};
    Rect uv{};
    uint8_t flipped = 0;
    float advance = layoutFinite(font.lookupGlyphAndAdvance(c, size, style, v, uv, flipped));
    if (settings.snapToPixels) {
        advance = snap(advance);
        v = Rect{snap(v.x), snap(v.y), snap(v.width), snap(v.height)};
    }
    advances[static_cast<size_t>(i)] = advance;
    if (!font.kerning.empty() && previous >= 0) {
        const int8_t first = static_cast<int8_t>(previous & 0xFF);
        const int8_t second = static_cast<int8_t>(c & 0xFF);
        const KerningEntry* found = std::lower_bound(
            font.kerning.begin(), font.kerning.end(), 0, [&](const KerningEntry& entry, int) {
                const int8_t a = static_cast<int8_t>(entry.first & 0xFF);
                const int8_t b = static_cast<int8_t>(entry.second & 0xFF);
                return a != first ? a < first : b < second;
            });
        if (found != font.kerning.end() && static_cast<int8_t>(found->first & 0xFF) == first &&
            static_cast<int8_t>(found->second & 0xFF) == second) {
            float offset = layoutFinite(found->offset);
            // A font without a size has no scale for its kerning: the stored offset is used as it is.
            if (baseSize != 0 && font.fontSize != 0) {
                offset = snap(offset * static_cast<float>(baseSize) / static_cast<float>(font.fontSize));
            }
            pen.x += offset;
        }
    }
    const float left = pen.x + v.x;
    const float right = left + v.width;
    const float top = pen.y - v.y;
    const float bottom = pen.y - (v.y + v.height);
    const float uvLeft = uv.x;
    const float uvRight = uv.x + uv.width;
    const float uvTop = uv.y + uv.height;
    const float uvBottom = uv.y;
    TextMeshVertex* quad = store + static_cast<size_t>(4 * i);
    const uint32_t color = deviceColor(stack->top().color);
    layoutWriteVertex(quad[0], left, top, pen.z, flipped != 0 ? uvRight : uvLeft,
                      flipped != 0 ? uvBottom : uvTop, color);
    layoutWriteVertex(quad[1], right, top, pen.z, uvRight, uvTop, color);
    layoutWriteVertex(quad[2], right, bottom, pen.z, flipped != 0 ? uvLeft : uvRight,
                      flipped != 0 ? uvTop : uvBottom, color);
    layoutWriteVertex(quad[3], left, bottom, pen.z, uvLeft, uvBottom, color);
    vertexWriteEnd = std::max(vertexWriteEnd, 4 * i + 4);
    vertexCount = std::max(vertexCount, 4 * i + 4);
    pushQuadIndices(stack->top().material, i);
    lineHeight = std::max(lineHeight, characterLineHeights[static_cast<size_t>(i)]);
    if (settings.availableWidth > 0.0f && pen.x + advance > settings.availableWidth) {
        if (!wrapBefore(i, advance)) {
            return false;
        }
    }
    previous = static_cast<int32_t>(c);
    widthSinceBreak += advance;
    pen.x += advance;
    lineWidth += whitespaceWidth + advance;
    whitespaceWidth = 0.0f;
    whitespaceCount = 0;
    return true;
}

bool TextLayoutEngine::layout() {
    // Nothing is placed before prepare has sized the arrays for the text.
    if (settings.font == nullptr || stack == nullptr || store == nullptr ||
        storeSize != 4 * static_cast<size_t>(placedLength + 1)) {
        return false;
    }
    swapColors = settings.deviceColorOrder && getGraphicsCaps().swapsVertexColorRedBlue != 0;
    // The kept baseline shift holds within one layout, whose font and metrics stay as they are.
    lastBaselineShiftKnown = false;
    const bool result = placeCharacters();
    fillUnwrittenVertices();
    writeCallerVertices();
    return result;
}

bool TextLayoutEngine::placeCharacters() {
    for (int32_t i = 0; i <= placedLength; ++i) {
        if (nextRun >= runs.size()) {
            i = placePlainCharacters(i);
        }
        applyFormatRuns(i);
        const uint16_t c = characterAt(i);
        layoutWriteCaret(carets[static_cast<size_t>(i)], pen);
        writtenCarets = i + 1;
        if (c == '\n') {
            if (!breakLine(i)) {
                fits = fits && i == placedLength;
                if (!settings.allowOverflow) {
                    return fits;
                }
            }
            continue;
        }
        bool placed = true;
        if (c == '\t') {
            placed = placeTab(i);
        } else if (c == ' ') {
            placeSpace(i);
        } else {
            placed = placeCharacter(c, i);
        }
        if (!placed) {
            // The character that did not fit has no caret of its own.
            writtenCarets = i;
            return false;
        }
    }
    return fits;
}

// ---- plain characters ----

// The state the walk of plain characters keeps in locals, loaded from the engine and stored back.
struct TextLayoutEngine::PlainWalk {
    float penX;
    float whitespaceStartX;
    float whitespaceEndX;
    float whitespaceWidth;
    int32_t whitespaceCount;
    float widthSinceBreak;
    float lineWidth;
    float lineHeight;
    int32_t breakAt;
    int32_t previous;
    int32_t quadLowest;
    int32_t quadHighest;
};

bool TextLayoutEngine::plainWalkServes() const {
    const FontAsset& font = *settings.font;
    const TextFormatState& format = stack->top();
    // Kerning moves the pen between glyphs, and a size or style of its own is looked up (and for a stored
    // font reported) the long way: those take the general walk.
    return nextRun >= runs.size() && font.kerning.empty() && format.style == 0 &&
           (format.size == 0 || format.size == font.fontSize);
}

namespace {

// floor(x) of each lane as std::floor gives it: lanes of magnitude 2^23 and more (whole already),
// infinities and NaNs are kept, and so is the sign of a zero.
__m128 layoutFloor4(__m128 x) {
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 inRange = _mm_cmplt_ps(_mm_andnot_ps(sign, x), _mm_set1_ps(8388608.0f));
    const __m128 truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
    const __m128 floored = _mm_sub_ps(truncated, _mm_and_ps(_mm_cmpgt_ps(truncated, x), _mm_set1_ps(1.0f)));
    const __m128 signedFloor = _mm_or_ps(floored, _mm_and_ps(x, sign));
    return _mm_or_ps(_mm_and_ps(inRange, signedFloor), _mm_andnot_ps(inRange, x));
}

// The four vertices of a glyph's quad at the pen, as placeCharacter writes them field by field, in six
// stores of four values. rect: the glyph's quad (x, y, width, height) relative to the pen; uv: its
// texture rectangle; pen: (x, y) in the low lanes; depthColor: (z, colour bits) in the low lanes. The
// corners take the same operations on the same operands as the general walk's (left = x + rect.x, right =
// left + width, top = y - rect.y, bottom = y - (rect.y + height), the u and v ends uv.x + width and
// uv.y + height), so that even values that are not numbers come out with the same bits.
void layoutWriteGlyphQuad(TextMeshVertex* quad, __m128 rect, __m128 uv, __m128 pen, __m128 depthColor,
                          bool flipped) {
    // (left, top): the sum's first lane, the difference's second.
    const __m128 leftTop = _mm_move_ss(_mm_sub_ps(pen, rect), _mm_add_ps(pen, rect));
    // (width, rect.y + height)
    const __m128 size = _mm_movehl_ps(rect, rect);
    const __m128 widthDown = _mm_move_ss(_mm_add_ps(rect, size), size);
    // (right, bottom) from (left, y)
    const __m128 leftPen = _mm_move_ss(pen, leftTop);
    const __m128 rightBottom = _mm_move_ss(_mm_sub_ps(leftPen, widthDown), _mm_add_ps(leftPen, widthDown));
    const __m128 rightTop = _mm_move_ss(leftTop, rightBottom);
    const __m128 leftBottom = _mm_move_ss(rightBottom, leftTop);
    // (u right, v top) and (u left, v bottom), then (u left, u right, v bottom, v top); a flipped glyph's
    // first and third corners take each other's texture coordinates.
    const __m128 uvEnd = _mm_add_ps(uv, _mm_movehl_ps(uv, uv));
    __m128 corners = _mm_unpacklo_ps(uv, uvEnd);
    if (flipped) {
        corners = _mm_shuffle_ps(corners, corners, _MM_SHUFFLE(2, 3, 0, 1));
    }
    auto* out = reinterpret_cast<float*>(quad);
    static_assert(sizeof(TextMeshVertex) == 6 * sizeof(float), "a vertex is six words");
    _mm_storeu_ps(out, _mm_movelh_ps(leftTop, depthColor));
    _mm_storeu_ps(out + 4, _mm_shuffle_ps(corners, rightTop, _MM_SHUFFLE(1, 0, 3, 0)));
    _mm_storeu_ps(out + 8, _mm_movelh_ps(depthColor, uvEnd));
    _mm_storeu_ps(out + 12, _mm_movelh_ps(rightBottom, depthColor));
    _mm_storeu_ps(out + 16, _mm_shuffle_ps(corners, leftBottom, _MM_SHUFFLE(1, 0, 2, 1)));
    _mm_storeu_ps(out + 20, _mm_movelh_ps(depthColor, uv));
}

// The four vertices of an empty quad at the pen (a space): the pen's position, no texture coordinates, the
// new vertex's colour. first: (x, y, z, colour); second: (0, 0, x, y); third: (z, colour, 0, 0).
void layoutWriteEmptyQuad(TextMeshVertex* quad, __m128 first, __m128 second, __m128 third) {
    auto* out = reinterpret_cast<float*>(quad);
    for (int32_t v = 0; v < 4; v += 2) {
        _mm_storeu_ps(out + 6 * v, first);
        _mm_storeu_ps(out + 6 * v + 4, second);
        _mm_storeu_ps(out + 6 * v + 8, third);
    }
}

__m128 layoutBitsAsLane(uint32_t bits) {
    return _mm_castsi128_ps(_mm_cvtsi32_si128(static_cast<int32_t>(bits)));
}

} // namespace

// From character i on, the characters the general walk would place without a format run, a line break, a
// tab or a wrap: glyphs and spaces, each exactly as placeCharacter and placeSpace place it (the same
// values, computed in the same order), with the state in locals. Returns the first character it leaves to
// the general walk (at the latest the line end after the text); that character's caret and line height,
// already written, are written again the same.
int32_t TextLayoutEngine::placePlainCharacters(int32_t i) {
    if (!plainWalkServes() || i >= placedLength) {
        return i;
    }
    const FontAsset& font = *settings.font;
    const TextFormatState& format = stack->top();
    const int32_t size = format.size;
    const float height = lineHeightFor(size);
    const float spaceAdvance = layoutFinite(font.glyphAdvance(32, size, 0));
    const uint32_t color = deviceColor(format.color);
    const int32_t m = std::clamp(format.material, 0, kTextMaterialCount - 1);
    const float width = settings.availableWidth;
    const bool wraps = width > 0.0f;
    // Snapped as snap() snaps, the setting read once.
    const bool snapping = settings.snapToPixels;
    const float penY = pen.y;
    const float penZ = pen.z;
    // The direct slots answer the glyphs as lookupGlyphAndAdvance would; any other code asks it.
    const GlyphRecord* slots = font.directSlotsFor(size, 0);
    const auto firstCode = static_cast<uint32_t>(font.firstCodeOffset);
    const float advanceScale = font.advanceScale;
    const __m128 penYLane = _mm_set_ss(penY);
    const __m128 depthColor = _mm_unpacklo_ps(_mm_set_ss(penZ), layoutBitsAsLane(color));
    const __m128 emptyDepthColor =
        _mm_unpacklo_ps(_mm_set_ss(penZ), layoutBitsAsLane(kTextVertexDefaultColor));
    const __m128 rounding = _mm_set1_ps(kTextRounding);
    DynamicArray<uint16_t>& list = indices[m];
    const size_t listStart = list.size();
    list.resizeUninitialized(listStart + 6 * static_cast<size_t>(placedLength - i), true);
    uint16_t* nextIndex = list.data() + listStart;
    PlainWalk w{pen.x,           whitespaceStartX, whitespaceEndX, whitespaceWidth,
                whitespaceCount, widthSinceBreak,  lineWidth,      lineHeight,
                breakAt,         previous,         quadLowest[m],  quadHighest[m]};
    Vector2* caret = carets.data();
    float* advance = advances.data();
    float* lineHeights = characterLineHeights.data();
    int32_t firstGlyph = -1;
    int32_t lastGlyph = -1;
    int32_t k = i;
    for (; k < placedLength; ++k) {
        const uint16_t c = text.units[k];
        if (c == '\n' || c == '\t') {
            break;
        }
        lineHeights[k] = height;
        const __m128 penLanes = _mm_unpacklo_ps(_mm_set_ss(w.penX), penYLane);
        _mm_storel_pi(reinterpret_cast<__m64*>(&caret[k]), penLanes);
        TextMeshVertex* quad = store + static_cast<size_t>(4 * k);
        if (c == ' ') {
            layoutWriteEmptyQuad(quad, _mm_movelh_ps(penLanes, emptyDepthColor),
                                 _mm_movelh_ps(_mm_setzero_ps(), penLanes),
                                 _mm_movelh_ps(emptyDepthColor, _mm_setzero_ps()));
            advance[k] = spaceAdvance;
            if (w.whitespaceWidth == 0.0f) {
                w.whitespaceStartX = w.penX;
            }
            ++w.whitespaceCount;
            w.whitespaceWidth += spaceAdvance;
            w.breakAt = k + 1;
            w.widthSinceBreak = 0.0f;
            w.whitespaceEndX = w.penX + spaceAdvance;
            w.penX += spaceAdvance;
            continue;
        }
        __m128 rect;
        __m128 uv;
        bool flipped;
        float a;
        const uint32_t slot = c - firstCode;
        if (slots != nullptr && slot < static_cast<uint32_t>(kDirectGlyphCount)) {
            const GlyphRecord& record = slots[slot];
            rect = _mm_loadu_ps(&record.vertex.x);
            uv = _mm_loadu_ps(&record.uv.x);
            flipped = record.flipped != 0;
            a = layoutFinite(record.advance * advanceScale);
        } else {
            Rect v{};
            Rect uvRect{};
            uint8_t flip = 0;
            a = layoutFinite(font.lookupGlyphAndAdvance(c, size, 0, v, uvRect, flip));
            rect = _mm_loadu_ps(&v.x);
            uv = _mm_loadu_ps(&uvRect.x);
            flipped = flip != 0;
        }
        if (snapping) {
            a = std::floor(a + kTextRounding);
            rect = layoutFloor4(_mm_add_ps(rect, rounding));
        }
        // A glyph that wraps is the general walk's, from its start.
        if (wraps && w.penX + a > width) {
            break;
        }
        advance[k] = a;
        layoutWriteGlyphQuad(quad, rect, uv, penLanes, depthColor, flipped);
        firstGlyph = firstGlyph < 0 ? k : firstGlyph;
        lastGlyph = k;
        layoutWriteQuadIndices(nextIndex, static_cast<uint16_t>(4 * k));
        nextIndex += 6;
        w.previous = static_cast<int32_t>(c);
        w.widthSinceBreak += a;
        w.penX += a;
        w.lineWidth += w.whitespaceWidth + a;
        w.whitespaceWidth = 0.0f;
        w.whitespaceCount = 0;
    }
    list.resizeUninitialized(static_cast<size_t>(nextIndex - list.data()));
    if (k > i) {
        vertexWriteEnd = std::max(vertexWriteEnd, 4 * k);
        vertexCount = std::max(vertexCount, 4 * k);
        writtenCarets = k;
    }
    // Every glyph takes the same line height, and the glyphs' quads rise with k: what the general walk's
    // per-glyph maximum and range steps give, taken once.
    if (firstGlyph >= 0) {
        w.lineHeight = w.lineHeight < height ? height : w.lineHeight;
        w.quadLowest = w.quadLowest < 0 ? firstGlyph : std::min(w.quadLowest, firstGlyph);
        w.quadHighest = std::max(w.quadHighest, lastGlyph);
    }
    pen.x = w.penX;
    whitespaceStartX = w.whitespaceStartX;
    whitespaceEndX = w.whitespaceEndX;
    whitespaceWidth = w.whitespaceWidth;
    whitespaceCount = w.whitespaceCount;
    widthSinceBreak = w.widthSinceBreak;
    lineWidth = w.lineWidth;
    lineHeight = w.lineHeight;
    breakAt = w.breakAt;
    previous = w.previous;
    quadLowest[m] = w.quadLowest;
    quadHighest[m] = w.quadHighest;
    return k;
}

Rect TextLayoutEngine::bounds() const {
    Rect result{0.0f, 0.0f, snap(widest), pen.y - kTextBoundsHeightOffset};
    if (settings.alignment == 1) {
        result.x = -snap(widest * kTextRounding);
    } else if (settings.alignment == 2) {
        result.x = -snap(widest);
        result.width = std::fabs(result.x);
    }
    return result;
}

// What setVertices, setColors32 and setUVs do with the same arrays, in one pass over the vertices: the
// channels written, the mesh marked changed, the colours in the device's order.
void TextLayoutEngine::writeMeshVertices(Mesh& mesh, uint32_t count) const {
    if (mesh.streamLayout != 0) {
        DynamicArray<Vector3> positions(kMemLabelTemp);
        DynamicArray<uint32_t> colors(kMemLabelTemp);
        DynamicArray<Vector2> uvs(kMemLabelTemp);
        positions.reserve(count);
        colors.reserve(count);
        uvs.reserve(count);
        for (uint32_t k = 0; k < count; ++k) {
            positions.pushBack(store[k].position);
            // The mesh's setter takes colours in R, G, B, A order and puts them in the device's order.
            colors.pushBack(deviceColor(store[k].color));
            uvs.pushBack(store[k].uv0);
        }
        mesh.setVertices(positions.data(), count);
        mesh.setColors32(colors.data(), count);
        mesh.setUVs(0, uvs.data(), count);
        return;
    }
    mesh.waitOnFence();
    const StridedChannel positions = mesh.getChannelBegin(kVertexChannelPosition);
    const StridedChannel colors = mesh.getChannelBegin(kVertexChannelColor);
    const StridedChannel uvs = mesh.getChannelBegin(kVertexChannelTexCoord0);
    if (positions.pointer == nullptr || colors.pointer == nullptr || uvs.pointer == nullptr) {
        return;
    }
    // The mesh's usual layout is the layout's own vertex, interleaved: one copy of the block, or none when
    // the layout wrote into this very block.
    if (TextMeshVertex* block = layoutVertexBlockOf(mesh)) {
        if (block != store) {
            std::memcpy(block, store, static_cast<size_t>(count) * sizeof(TextMeshVertex));
        }
    } else {
        for (uint32_t k = 0; k < count; ++k) {
            const TextMeshVertex& vertex = store[k];
            std::memcpy(positions.pointer + static_cast<size_t>(k) * positions.stride, &vertex.position, 12);
            std::memcpy(colors.pointer + static_cast<size_t>(k) * colors.stride, &vertex.color, 4);
            std::memcpy(uvs.pointer + static_cast<size_t>(k) * uvs.stride, &vertex.uv0, 8);
        }
    }
    mesh.markModified(true, false);
    // The bytes are in the device's order when the layout swapped them, and the mesh records which order
    // it holds: a mesh marked unswapped would be swapped again for the device, red and blue exchanged.
    mesh.coloursSwizzled = swapColors ? 1 : 0;
    mesh.syncColorByteOrder();
}

namespace {

// One step of the mesh's bounds: MINPS and MAXPS give the second operand on ties and NaNs, as the mesh's
// a < b ? a : b and a > b ? a : b do, lane by lane.
void layoutBoundsStep(__m128& low, __m128& high, const TextMeshVertex& vertex) {
    const __m128 p = _mm_loadu_ps(&vertex.position.x);
    low = _mm_min_ps(low, p);
    high = _mm_max_ps(high, p);
}

// The box of the positions the list points at (those below count), taken in the list's order as the mesh
// takes them; false when it points at none. Without NaNs those steps are associative (ties keep the later
// value, whichever way they are grouped), so four stretches of the list are taken side by side and then
// joined in order; a NaN makes the order matter, and the list is then taken in one run.
bool layoutIndexedBounds(const TextMeshVertex* vertices, const uint16_t* list, size_t n, uint32_t count,
                         Vector3& minimum, Vector3& maximum) {
    const __m128 empty = _mm_set1_ps(std::numeric_limits<float>::infinity());
    const __m128 emptyHigh = _mm_set1_ps(-std::numeric_limits<float>::infinity());
    __m128 low[4] = {empty, empty, empty, empty};
    __m128 high[4] = {emptyHigh, emptyHigh, emptyHigh, emptyHigh};
    __m128 unordered = _mm_setzero_ps();
    bool any = false;
    const size_t quarter = n / 4;
    for (size_t i = 0; i < quarter; ++i) {
        for (size_t c = 0; c < 4; ++c) {
            const uint16_t index = list[c * quarter + i];
            if (index < count) {
                const __m128 p = _mm_loadu_ps(&vertices[index].position.x);
                unordered = _mm_or_ps(unordered, _mm_cmpunord_ps(p, p));
                layoutBoundsStep(low[c], high[c], vertices[index]);
                any = true;
            }
        }
    }
    for (size_t i = 4 * quarter; i < n; ++i) {
        if (list[i] < count) {
            const __m128 p = _mm_loadu_ps(&vertices[list[i]].position.x);
            unordered = _mm_or_ps(unordered, _mm_cmpunord_ps(p, p));
            layoutBoundsStep(low[3], high[3], vertices[list[i]]);
            any = true;
        }
    }
    __m128 lowest = low[0];
    __m128 highest = high[0];
    if ((_mm_movemask_ps(unordered) & 7) != 0) {
        lowest = empty;
        highest = emptyHigh;
        for (size_t i = 0; i < n; ++i) {
            if (list[i] < count) {
                layoutBoundsStep(lowest, highest, vertices[list[i]]);
            }
        }
    } else {
        for (size_t c = 1; c < 4; ++c) {
            lowest = _mm_min_ps(lowest, low[c]);
            highest = _mm_max_ps(highest, high[c]);
        }
    }
    alignas(16) float lows[4];
    alignas(16) float highs[4];
    _mm_store_ps(lows, lowest);
    _mm_store_ps(highs, highest);
    minimum = Vector3{lows[0], lows[1], lows[2]};
    maximum = Vector3{highs[0], highs[1], highs[2]};
    return any;
}

// One quad's corners in the order 1, 2, 3, 0 into the box, NaNs noted.
[[gnu::always_inline]] inline void layoutTakeQuad(const TextMeshVertex* quad, __m128& low, __m128& high,
                                                  __m128& unordered) {
    const __m128 p1 = _mm_loadu_ps(&quad[1].position.x);
    const __m128 p2 = _mm_loadu_ps(&quad[2].position.x);
    const __m128 p3 = _mm_loadu_ps(&quad[3].position.x);
    const __m128 p0 = _mm_loadu_ps(&quad[0].position.x);
    // A lane of CMPUNORDPS is set when either operand's lane is not a number.
    unordered = _mm_or_ps(unordered, _mm_or_ps(_mm_cmpunord_ps(p1, p2), _mm_cmpunord_ps(p3, p0)));
    low = _mm_min_ps(_mm_min_ps(_mm_min_ps(_mm_min_ps(low, p1), p2), p3), p0);
    high = _mm_max_ps(_mm_max_ps(_mm_max_ps(_mm_max_ps(high, p1), p2), p3), p0);
}

// The box of the quads of a list (each quad's six indices as pushQuadIndices writes them, every vertex below
// the count), equal to the bits to what layoutIndexedBounds takes from the same list: a step keeps the later
// of equal values, so what a walk gives is the last of the least (or greatest) values in the order in which
// each vertex is met for the last time. In a quad's six indices {1, 2, 0, 2, 3, 0} that order is 1, 2, 3, 0,
// so each vertex is taken once, in that order. False when a position is not a number (the order of the six
// then matters): the caller takes the list itself.
bool layoutQuadBounds(const TextMeshVertex* vertices, const uint16_t* list, size_t n, Vector3& minimum,
                      Vector3& maximum) {
    const __m128 empty = _mm_set1_ps(std::numeric_limits<float>::infinity());
    const __m128 emptyHigh = _mm_set1_ps(-std::numeric_limits<float>::infinity());
    // Four stretches of the quads side by side (the steps, free of NaNs, are associative as above), joined
    // in order: four chains of minima and maxima, each in registers, instead of one that waits on each step.
    __m128 unordered = _mm_setzero_ps();
    const size_t quads = n / 6;
    const size_t quarter = quads / 4;
    __m128 low0 = empty, low1 = empty, low2 = empty, low3 = empty;
    __m128 high0 = emptyHigh, high1 = emptyHigh, high2 = emptyHigh, high3 = emptyHigh;
    for (size_t i = 0; i < quarter; ++i) {
        layoutTakeQuad(vertices + list[6 * i + 2], low0, high0, unordered);
        layoutTakeQuad(vertices + list[6 * (quarter + i) + 2], low1, high1, unordered);
        layoutTakeQuad(vertices + list[6 * (2 * quarter + i) + 2], low2, high2, unordered);
        layoutTakeQuad(vertices + list[6 * (3 * quarter + i) + 2], low3, high3, unordered);
    }
    for (size_t q = 4 * quarter; q < quads; ++q) {
        layoutTakeQuad(vertices + list[6 * q + 2], low3, high3, unordered);
    }
    if ((_mm_movemask_ps(unordered) & 7) != 0) {
        return false;
    }
    const __m128 lowest = _mm_min_ps(_mm_min_ps(_mm_min_ps(low0, low1), low2), low3);
    const __m128 highest = _mm_max_ps(_mm_max_ps(_mm_max_ps(high0, high1), high2), high3);
    alignas(16) float lows[4];
    alignas(16) float highs[4];
    _mm_store_ps(lows, lowest);
    _mm_store_ps(highs, highest);
    minimum = Vector3{lows[0], lows[1], lows[2]};
    maximum = Vector3{highs[0], highs[1], highs[2]};
    return true;
}

} // namespace

// Each list's indices into its own stretch of the index buffer, and each sub-mesh's vertex range from the
// quads the list draws (what the mesh's own setter finds by walking the indices). A list that would point
// past the vertices goes through the setter, which refuses it with its report.
void TextLayoutEngine::writeMeshIndices(Mesh& mesh, uint32_t count) const {
    uint32_t counts[kTextMaterialCount];
    bool inRange = true;
    for (int32_t m = 0; m < subMeshCount; ++m) {
        counts[m] = static_cast<uint32_t>(indices[m].size());
        inRange = inRange && (quadHighest[m] < 0 || static_cast<uint32_t>(4 * quadHighest[m] + 3) < count);
    }
    if (!inRange) {
        mesh.setSubMeshCount(subMeshCount, false);
        for (int32_t m = 0; m < subMeshCount; ++m) {
            const DynamicArray<uint16_t>& list = indices[m];
            mesh.setIndices(list.empty() ? nullptr : list.data(), static_cast<uint32_t>(list.size()), m,
                            kMeshTopologyTriangles, kIndices16Bit | kIndicesSkipBounds);
        }
        return;
    }
    mesh.reserveSubMeshIndices(counts, subMeshCount, kMeshTopologyTriangles);
    for (int32_t m = 0; m < subMeshCount; ++m) {
        const DynamicArray<uint16_t>& list = indices[m];
        SubMesh& sub = mesh.subMeshes[static_cast<size_t>(m)];
        if (list.empty()) {
            continue;
        }
        std::memcpy(const_cast<uint16_t*>(mesh.getSubMeshIndexData(m)), list.data(),
                    list.size() * sizeof(uint16_t));
        sub.firstVertex = static_cast<uint32_t>(4 * quadLowest[m]);
        sub.vertexCount = static_cast<uint32_t>(4 * (quadHighest[m] - quadLowest[m]) + 4);
    }
    mesh.markModified(false, true);
}

// The sub-meshes' bounds as the mesh computes them from their indices, over the layout's own positions (the
// same values).
void TextLayoutEngine::writeSubMeshBounds(Mesh& mesh) const {
    const uint32_t count = mesh.getVertexCount();
    for (int32_t m = 0; m < subMeshCount && m < mesh.getSubMeshCount(); ++m) {
        const DynamicArray<uint16_t>& list = indices[m];
        MinMaxBox box;
        box.setEmpty();
        const bool inRange = quadHighest[m] < 0 || static_cast<uint32_t>(4 * quadHighest[m] + 3) < count;
        const bool any = inRange && layoutQuadBounds(store, list.data(), list.size(), box.min, box.max)
                             ? !list.empty()
                             : layoutIndexedBounds(store, list.data(), list.size(), count, box.min, box.max);
        SubMesh& sub = mesh.subMeshes[static_cast<size_t>(m)];
        if (sub.indexCount != 0 && any) {
            sub.localBounds.fromMinMax(box);
        } else {
            sub.localBounds = CenterExtentBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
        }
    }
}

void TextLayoutEngine::uploadMesh(Mesh& mesh) const {
    const uint32_t count =
        static_cast<uint32_t>(std::min<size_t>(static_cast<size_t>(vertexCount), storeSize));
    // A layout that stopped early has fewer vertices than the target's block holds: they leave the block
    // before it is sized down.
    if (storeInMesh && count != storeSize) {
        moveVertexStoreOutOfMesh(count);
    }
    mesh.resizeVerticesWithDefaults(count, kLayoutMeshChannels);
    if (count > 0) {
        writeMeshVertices(mesh, count);
    }
    writeMeshIndices(mesh, count);
    writeSubMeshBounds(mesh);
    const Rect box = bounds();
    const Vector3 minimum{box.x, box.y, 0.0f};
    const Vector3 maximum{box.x + box.width, box.y + box.height, 0.0f};
    mesh.setLocalBounds(CenterExtentBox{(minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f});
}

} // namespace vireo
