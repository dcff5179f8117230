#pragma once
// The immediate-mode GUI's style record: how a control looks in each of its eight states, its border,
// margin, padding and overflow, its font and its text and size settings; scripts store styles in their
// fields. The GUI chooses a state look, measures content and draws with it (ui/gui/ControlStyleLayout.cpp
// and ui/gui/GuiStyleDrawing.cpp).
//
// Stored form, in this order: the name (then alignment); the eight state looks, each a background
// reference and the text colour as four 32-bit words; border, margin, padding and overflow (four 32-bit
// words each); the font reference; fontSize, glyphStyle, alignment; wordWrap and markupEnabled (one byte
// each, then alignment); clipMode, imagePlacement; contentShift (two floats); exactWidth, exactHeight;
// growWidth and growHeight (one byte each, then alignment). clipShift is a run-time value and is never
// stored. A byte-swapped stream swaps every 32-bit word and leaves the bytes as they are.

#include "core/containers/String.h"
#include "core/objects/ObjectReference.h"
#include "math/Color.h"
#include "math/Vector.h"
#include "ui/SideOffsets.h"

#include <cstdint>

namespace vireo {

class ConvertingReader;
class FontAsset;
class Texture;
struct ControlContent;
struct ImmediateGuiState;
struct PreparedText;
struct Rect;
struct Utf16Text;
class ReferenceRemapper;
class StreamReader;
class StreamWriter;
class TypeTreeBuilder;

// The look of one control state: a background texture (none: the state is not present) and the text colour.
struct StateLook {
    ObjectReference background;
    ColorRGBA textColour{0.0f, 0.0f, 0.0f, 1.0f};
};

inline constexpr int kControlStyleStateCount = 8;

// The states in stored order.
enum ControlStyleState : int32_t {
    kStyleIdle = 0,
    kStyleHovered,
    kStylePressed,
    kStyleFocused,
    kStyleIdleOn,
    kStyleHoveredOn,
    kStylePressedOn,
    kStyleFocusedOn,
};

// Where the image goes relative to the text.
inline constexpr int32_t kImageLeftOfText = 0;
inline constexpr int32_t kImageAboveText = 1;
inline constexpr int32_t kImageOnly = 2;
inline constexpr int32_t kTextOnly = 3;

struct ControlStyle {
    ControlStyle() = default;
    ControlStyle(const ControlStyle&) = default;
    ControlStyle& operator=(const ControlStyle&) = default;
    // Copies every field, the name as a string copy.
    void copyFrom(const ControlStyle& other) { *this = other; }

    // ---- state and measurement ----
    // The look for the flags under the GUI's enabled flag: a look without a background gives idle (idleOn).
    const StateLook& pickState(const ImmediateGuiState& state, bool hovered, bool pressed, bool on,
                               bool showsFocus) const;
    Rect applyExactSize(const Rect& rect) const;
    Rect paddedRect(const Rect& rect) const;
    // The style's font, else the default GUI font, else the built-in default font; null when none.
    FontAsset* resolveFont() const;
    PreparedText* prepareText(const ImmediateGuiState& state, const Rect& rect,
                              const ControlContent& content) const;
    PreparedText* prepareTextForRect(const Rect& padded, const ControlContent& content, FontAsset* font,
                                     uint32_t colour) const;
    Vector2 measure(const ImmediateGuiState& state, const ControlContent& content) const;
    float heightForWidth(const ImmediateGuiState& state, const ControlContent& content, float width) const;
    // Minimum and maximum width.
    Vector2 widthRange(const ControlContent& content) const;
    Vector2 caretPoint(const ImmediateGuiState& state, const Rect& rect, const ControlContent& content,
                       int32_t index) const;
    int32_t caretIndexAt(const ImmediateGuiState& state, const Rect& rect, const ControlContent& content,
                         const Vector2& point) const;
    float lineSpacing() const;
    // How many characters fit within x (the padding taken off); -1 when a character has no advance.
    int32_t characterIndexAtX(const Utf16Text& text, float x) const;

    // ---- drawing (repaint) ----
    void draw(ImmediateGuiState& state, const Rect& rect, const ControlContent& content, bool hovered,
              bool pressed, bool on, bool showsFocus) const;
    // Draws for a control: hover, press and focus from the GUI state; returns the tooltip record it set.
    const Utf16Text* drawForControl(ImmediateGuiState& state, const Rect& rect, const ControlContent& content,
                                    int32_t controlId, bool on) const;
    void drawEditable(ImmediateGuiState& state, const Rect& rect, const ControlContent& content, bool hovered,
                      bool pressed, bool on, bool showsFocus, bool showComposition, int32_t caretIndex,
                      int32_t anchorIndex, const ColorRGBA& caretColour,
                      const ColorRGBA& highlightColour) const;
    void drawCaret(ImmediateGuiState& state, const Rect& rect, const ControlContent& content, int32_t index,
                   const ColorRGBA& caretColour) const;
    void drawCaretOrSelection(ImmediateGuiState& state, const Rect& rect, const ControlContent& content,
                              int32_t caretIndex, int32_t anchorIndex, const ColorRGBA& caretColour,
                              const ColorRGBA& highlightColour) const;
    void drawBackground(ImmediateGuiState& state, const Rect& rect, const StateLook& look) const;
    void drawContent(ImmediateGuiState& state, const Rect& rect, const ControlContent& content,
                     const StateLook& look) const;
    void drawCompositionUnderline(ImmediateGuiState& state, const Rect& rect, const ControlContent& content,
                                  int32_t first, int32_t last, const StateLook& look) const;

    String name;
    StateLook states[kControlStyleStateCount];
    SideOffsets border;   // nine-slice border widths
    SideOffsets margin;   // kept for the scripts' layout
    SideOffsets padding;  // the content lies inside it
    SideOffsets overflow; // how far the background reaches beyond the rectangle
    ObjectReference font;
    int32_t alignment = 0; // 0..8: upper left to lower right, row by row
    uint8_t wordWrap = 0;
    uint8_t markupEnabled = 1;
    int32_t clipMode = 0;       // 0 overflow, otherwise clip
    int32_t imagePlacement = 0; // 0 image left of the text, 1 above it, 2 image only, 3 text only
    Vector2 contentShift{0.0f, 0.0f};
    Vector2 clipShift{0.0f, 0.0f}; // set while drawing; never stored
    float exactWidth = 0.0f;       // 0: the rectangle's width
    float exactHeight = 0.0f;      // 0: the rectangle's height
    int32_t fontSize = 0;          // 0: the font's own
    int32_t glyphStyle = 0;        // 0: the font's own
    uint8_t growWidth = 1;         // kept for the scripts' layout
    uint8_t growHeight = 0;
};

inline constexpr char kControlStyleTypeName[] = "ControlStyle";
inline constexpr char kStateLookTypeName[] = "StateLook";
// The fewest bytes a stored style takes: an empty name, the states, the offsets, the font and the settings.
inline constexpr uint32_t kStoredControlStyleMinimumBytes = 4 + 8 * 24 + 4 * 16 + 8 + 12 + 4 + 8 + 8 + 8 + 4;

// The members of a style node the caller opened.
void transferControlStyleTypeTree(TypeTreeBuilder& builder, ControlStyle& style);
void transferControlStyleStreamWrite(StreamWriter& writer, const ControlStyle& style);
void transferControlStyleStreamRead(StreamReader& reader, ControlStyle& style);
void transferControlStyleStreamReadSwapped(StreamReader& reader, ControlStyle& style);
// Each member by name (read directly or through its converter); absent members keep their values.
void transferControlStyleConvertingRead(ConvertingReader& reader, ControlStyle& style);
// The nine references (the eight backgrounds in state order, then the font) under the remapper's current
// meta flags; stored back only when the remapper writes back.
void transferControlStyleRemap(ReferenceRemapper& remapper, ControlStyle& style);

} // namespace vireo
