#pragma once
// The prepared-text cache: every overlay text (screen text, world text, GUI styles) is laid out once per
// distinct combination of text and settings and kept as a PreparedText (bounds, a small mesh, caret
// positions). Records unused for more than 5 frames are destroyed at the start of the next frame, so a
// text that changes every frame costs one layout per frame and a constant text none.
//
// The cache is searched in order; a hash of the text and settings sits in front of the full comparison so
// that a frame of many distinct labels does not compare every text with every other.

#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"
#include "math/Rect.h"
#include "math/Vector.h"
#include "ui/gui/Utf16Text.h"

#include <cstdint>

namespace vireo {

class FontAsset;
class Mesh;
struct VertexInputBindings;

// Records older than this many frames are evicted.
inline constexpr int32_t kPreparedTextMaxAge = 5;
// The available height of cached layouts: lines never run out of room.
inline constexpr float kPreparedTextUnlimitedHeight = 1.0e7f;
// Anchor 9 asks for a record of any anchor and alignment.
inline constexpr int32_t kPreparedTextAnyAnchor = 9;
// Alignment 3 takes the alignment of the anchor's column.
inline constexpr int32_t kPreparedTextAnchorAlignment = 3;
// The caret search's x of a position on another line.
inline constexpr float kPreparedTextFarRight = 1.0e7f;
inline constexpr float kPreparedTextFarLeft = -1.0e7f;

struct PreparedText {
    float wrapWidth = 0.0f;
    int32_t anchor = 0;
    int32_t alignment = 0;
    float lineSpacing = 1.0f;
    float tabWidth = 4.0f;
    uint8_t markupEnabled = 1;
    ObjectReference font;
    int32_t fontSize = 0;
    int32_t glyphStyle = 0;
    uint32_t color = 0xFFFFFFFFu;
    uint8_t snapToPixels = 1;
    Rect bounds{0.0f, 0.0f, 0.0f, 0.0f};
    Utf16Text text;
    int32_t meshInstanceId = 0;
    DynamicArray<Vector2> caretPositions;
    int32_t lastUsedFrame = 0;
    // The hash of the text and settings the record was made for.
    uint32_t key = 0;

    // The offset of the block from the anchor point of rect.
    Vector2 anchorOffset(const Rect& rect) const;
    void draw(const VertexInputBindings& pass);
    // The caret before character index (clamped to the positions the layout wrote).
    Vector2 caretPosition(const Rect& rect, int32_t index) const;
    int32_t caretIndexAt(const Rect& rect, const Vector2& point) const;
    float snap(float value) const;
    // The record's font when it resolves, else the built-in default font.
    FontAsset* getFont() const;
    Mesh* getMesh() const;
    void build(FontAsset& usedFont);
};

// The record for this text and settings, laid out on a miss; null when there is no font at all.
PreparedText* acquirePreparedText(const Utf16Text& text, FontAsset* font, int32_t anchor, int32_t alignment,
                                  float wrapWidth, float tabWidth, float lineSpacing, bool markupEnabled,
                                  bool snapToPixels, uint32_t color, int32_t fontSize, int32_t glyphStyle);

// First thing in the frame: destroys records not used for more than kPreparedTextMaxAge frames.
void evictStalePreparedTexts();
// Destroys every record (a font's atlas was rebuilt, a stage change, shut-down).
void clearPreparedTextCache();
int32_t getPreparedTextCount();
// Clears the cache and frees it (the font library's shut-down).
void shutdownPreparedTextCache();
// The frame count the cache ages records by (the time manager's, else the glyph frame stamp).
int32_t getPreparedTextFrame();

} // namespace vireo
