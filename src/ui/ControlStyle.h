#pragma once
// The immediate-mode GUI's style record: how a control looks in each of its eight states, its border,
// margin, padding and overflow, its font and its text and size settings. This is the record in its least
// form, with its transfers, until the GUI that draws with it exists: scripts already store styles in their
// fields.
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

struct ControlStyle {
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
