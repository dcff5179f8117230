#include "ui/text/ScriptTextLayout.h"

#include "ui/fonts/FontAsset.h"
#include "ui/gui/Utf16Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// The tab stops of script texts, in spaces.
constexpr int32_t kScriptTextTabSize = 4;

float scriptTextSnap(float value) {
    return std::floor(value + kTextRounding);
}

// floor(size x scale), kept within 0..1000 (a size that is not finite is 0).
int32_t scriptTextScaledSize(int32_t size, float scale) {
    const float scaled = std::floor(static_cast<float>(size) * scale);
    if (!std::isfinite(scaled)) {
        return 0;
    }
    return static_cast<int32_t>(std::clamp(scaled, 0.0f, static_cast<float>(kScriptTextLargestSize)));
}

// The alignment of the anchor's column: left, centre, right.
int32_t scriptTextAlignment(int32_t anchor) {
    return anchor % 3;
}

// The box of the layout: the extents scaled, a margin added; an overflowing side is unlimited.
Vector2 scriptTextAvailable(const ScriptTextSettings& settings, float scale) {
    Vector2 available{settings.extents.x * scale + kScriptTextExtentMargin,
                      settings.extents.y * scale + kScriptTextExtentMargin};
    if (settings.verticalOverflow == kScriptTextOverflowUnlimited) {
        available.y = kScriptTextUnlimitedExtent;
    }
    if (settings.horizontalOverflow == kScriptTextOverflowUnlimited) {
        available.x = kScriptTextUnlimitedExtent;
    }
    return available;
}

// The search for the largest size that fits: one pass per candidate, narrowing lo .. hi by half each time.
struct ScriptTextSizeSearch {
    int32_t first;
    int32_t candidate;
    int32_t best;
    int32_t lo;
    int32_t hi;
    int32_t smallest;

    // Takes the outcome of the pass at the candidate; false once that pass was the final one.
    bool next(bool fitted, bool finalPass) {
        if (finalPass) {
            return false;
        }
        if (fitted) {
            best = candidate;
            lo = candidate;
        } else {
            hi = candidate - 1;
        }
        if (hi < lo) {
            lo = hi = smallest;
        }
        candidate = lo + static_cast<int32_t>(std::ceil(static_cast<float>(hi - lo) * kTextRounding));
        if (lo == hi) {
            candidate = best;
        }
        return true;
    }
};

// One pass of the engine at size candidate. The size scale makes the first size the candidate; a first
// size of 0 (the font's own) has no scale to reach another size, so the candidate is asked for directly.
bool scriptTextPass(TextLayoutEngine& engine, const Utf16Text& text, const FontAsset* font,
                    const ScriptTextSettings& settings, float scale, const Vector2& available, int32_t first,
                    int32_t candidate, DynamicArray<TextVertex>& vertices) {
    TextLayoutSettings pass;
    pass.font = font;
    pass.color = settings.color;
    pass.requestedSize = first != 0 ? first : candidate;
    pass.sizeScale = first != 0 ? static_cast<float>(candidate) / static_cast<float>(first) : 1.0f;
    pass.runSizeFactor = scale;
    pass.availableWidth = available.x;
    pass.availableHeight = available.y;
    pass.markupEnabled = settings.markupEnabled;
    pass.style = settings.style;
    pass.lineSpacingFactor = settings.lineSpacing;
    pass.alignment = scriptTextAlignment(settings.anchor);
    pass.tabSize = kScriptTextTabSize;
    pass.snapToPixels = true;
    pass.deviceColorOrder = settings.deviceColorOrder;
    pass.allowOverflow = settings.allowOverflow;
    engine.setUp(text, pass, vertices);
    return engine.prepare() && engine.layout();
}

// Entries past the array's count are new vertices; the engine sizes it again as it prepares.
void scriptTextSizeVertices(DynamicArray<TextVertex>& vertices, size_t utf8Bytes) {
    vertices.resize(4 * utf8Bytes + 4, TextVertex{});
}

// The offset of the laid-out block in the box: the anchor's column and row less the pivot's share.
Vector2 scriptTextPlacement(int32_t anchor, const Vector2& box, const Vector2& pivot, const Rect& bounds) {
    const float freeHeight = box.y - bounds.height;
    const int32_t column = anchor % 3;
    const int32_t row = anchor / 3;
    const float columnX =
        column == 1 ? scriptTextSnap(kTextRounding * box.x) : (column == 2 ? scriptTextSnap(box.x) : 0.0f);
    const float rowY = row == 1 ? scriptTextSnap(kTextRounding * freeHeight)
                                : (row == 2 ? scriptTextSnap(freeHeight) : 0.0f);
    return Vector2{columnX - scriptTextSnap(box.x * pivot.x),
                   rowY - scriptTextSnap((1.0f - pivot.y) * box.y)};
}

void scriptTextCopyResults(ScriptTextLayout& out, const TextLayoutEngine& engine, const Vector2& offset) {
    const int32_t written =
        std::min<int32_t>(engine.getVertexCount(), static_cast<int32_t>(out.vertices.size()));
    out.vertices.resize(static_cast<size_t>(std::max(written, 0)));
    for (TextVertex& vertex : out.vertices) {
        vertex.position.x += offset.x;
        vertex.position.y = (vertex.position.y + offset.y) * kScriptTextYFactor;
    }
    // Only the caret positions the layout wrote: after an early stop the rest were never set.
    const DynamicArray<Vector2>& carets = engine.getCaretPositions();
    const DynamicArray<float>& advances = engine.getAdvances();
    const size_t caretCount =
        std::min(static_cast<size_t>(std::max(engine.getWrittenCaretCount(), 0)), carets.size());
    out.characters.clear();
    out.characters.reserve(caretCount);
    for (size_t i = 0; i < caretCount; ++i) {
        out.characters.pushBack(ScriptTextCharacter{carets[i].x + offset.x,
                                                    (carets[i].y + offset.y) * kScriptTextYFactor,
                                                    i < advances.size() ? advances[i] : 0.0f});
    }
    out.lines.clear();
    out.lines.reserve(engine.getLines().size());
    for (const TextLine& line : engine.getLines()) {
        const float height = std::isfinite(line.height) ? std::clamp(line.height, -1.0e9f, 1.0e9f) : 0.0f;
        out.lines.pushBack(ScriptTextLine{line.firstCharacter, static_cast<int32_t>(height)});
    }
    out.vertexCount = written;
}

} // namespace

ScriptTextLayout::ScriptTextLayout()
    : vertices(kMemLabelFont), characters(kMemLabelFont), lines(kMemLabelFont) {}

void layoutTextForScript(ScriptTextLayout& out, const char* text, const FontAsset* font,
                         const ScriptTextSettings& given) {
    out.populated = 0;
    if (font == nullptr) {
        return;
    }
    ScriptTextSettings settings = given;
    settings.largestSize = std::max(settings.largestSize, settings.smallestSize);
    const float scale =
        settings.scaleFactor > 0.0f && std::isfinite(settings.scaleFactor) ? settings.scaleFactor : 1.0f;
    // An anchor outside the nine of the box is the upper left.
    if (settings.anchor < 0 || settings.anchor > 8) {
        settings.anchor = 0;
    }
    const Vector2 available = scriptTextAvailable(settings, scale);
    int32_t size = scriptTextScaledSize(settings.fontSize, scale);
    const int32_t smallest = scriptTextScaledSize(settings.smallestSize, scale);
    const int32_t largest = scriptTextScaledSize(settings.largestSize, scale);
    if (settings.fitSize) {
        size = std::max(std::min(size, largest), smallest);
    }
    const size_t utf8Bytes = text != nullptr ? std::strlen(text) : 0;
    scriptTextSizeVertices(out.vertices, utf8Bytes);
    Utf16Text units = Utf16Text::fromUtf8(text);

    ScriptTextSizeSearch search{size, size, size, smallest, largest, smallest};
    // Each pass sets the engine up afresh, as a new engine would be.
    TextLayoutEngine engine;
    bool finalPass = !settings.fitSize;
    for (;;) {
        const bool fitted = scriptTextPass(engine, units, font, settings, scale, available, search.first,
                                           search.candidate, out.vertices);
        if (!search.next(fitted, finalPass)) {
            break;
        }
        finalPass = search.lo == search.hi;
        scriptTextSizeVertices(out.vertices, utf8Bytes);
    }
    out.fontSizeUsed = search.candidate;
    // A box lower than one line shows the line from the top of the anchor's column.
    if (available.y < engine.getCurrentLineHeight()) {
        settings.anchor %= 3;
    }
    const Rect bounds = engine.bounds();
    Vector2 box{settings.extents.x * scale + kScriptTextExtentMargin,
                settings.extents.y * scale + kScriptTextExtentMargin};
    if (settings.fitExtents && settings.verticalOverflow == kScriptTextOverflowUnlimited) {
        box.y = bounds.height;
    }
    if (settings.fitExtents && settings.horizontalOverflow == kScriptTextOverflowUnlimited) {
        box.x = bounds.width;
    }
    out.width = box.x;
    out.height = box.y;
    scriptTextCopyResults(out, engine, scriptTextPlacement(settings.anchor, box, settings.pivot, bounds));
    out.populated = 1;
    units.release();
}

} // namespace vireo
