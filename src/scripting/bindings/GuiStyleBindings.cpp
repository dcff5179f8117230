// The control style rows. Drawing and measuring take the style's native record as a pointer-sized integer
// and use it unchecked (a null pointer draws with an empty style). Handles (a control style, a style state,
// side offsets) are managed objects whose first field holds the native record; a handle made by its
// constructor owns the record, one handed out for a record inside a style does not. A null handle or an
// empty field raises the null-reference error.

#include "scripting/bindings/ImmediateGuiBindings.h"

#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/textures/Texture.h"
#include "input/InputEventQueue.h"
#include "math/Color.h"
#include "math/Rect.h"
#include "math/Vector.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptWrappedRecords.h"
#include "scripting/bindings/BindingFramework.h"
#include "ui/ControlStyle.h"
#include "ui/SideOffsets.h"
#include "ui/fonts/FontAsset.h"
#include "ui/gui/ControlContent.h"
#include "ui/gui/GuiStyleDrawing.h"
#include "ui/gui/ImmediateGuiState.h"
#include "ui/gui/Utf16Text.h"

#include <cstdint>
#include <cstring>

namespace vireo {

namespace {

// VIREO_NEW and VIREO_DELETE in these rows both go through this one label. A record has to be
// freed under the label it was allocated with, so a change here moves both sides together.
constexpr MemoryLabel kMemLabelGuiStyleRecords = kMemLabelScriptHandlers;
// Shared text for an empty handle of any of the three record types, and for an empty source style
// in styleRowsInitCopy.
constexpr char kGuiStyleGoneText[] = "The GUI style record is gone";

// What a style draw record hands over (flags 32-bit, non-zero true).
struct StyleDrawRecord {
    // The script side fills this record and passes its address, and the fields are read in place.
    // Their order and widths must therefore match the script declaration exactly, and a field
    // added on one side only would shift those after it.
    const ControlStyle* style;
    Rect rect;
    int32_t hovered;
    int32_t pressed;
    int32_t on;
    // Kept as a 32-bit integer like the other flags. The draw row compares it with zero, so 1 and
    // 2 both count as true.
    int32_t showsFocus;
};

// Counterpart of StyleDrawRecord for editable text, with the same layout rule. It is a separate
// layout and not an extension: the index pair and both colours sit between the rectangle and the
// flags, so the two records can't stand in for each other.
struct StyleSelectionDrawRecord {
    const ControlStyle* style;
    Rect rect;
    int32_t firstIndex;
    int32_t lastIndex;
    ColorRGBA caretColour;
    ColorRGBA highlightColour;
    int32_t hovered;
    int32_t pressed;
    int32_t on;
    int32_t showsFocus;
    int32_t showComposition;
};

// Lets the drawing and measuring rows call the style without a null check of their own. The
// fallback is built on the first null pointer and then shared by later calls, and it is returned
// as const so that no row can alter it for the others.
const ControlStyle& styleRowsStyle(const ControlStyle* style) {
    static const ControlStyle kEmptyStyle;
    return style != nullptr ? *style : kEmptyStyle;
}

// The managed object is read directly through the ScriptControlContent layout, so the script class
// must keep its fields in that order. The result is shared temporary storage: use it within the
// current call and do not keep the reference.
ControlContent& styleRowsContent(ManagedObject* content) {
    return getTemporaryControlContent(reinterpret_cast<const ScriptControlContent*>(content));
}

// The second static content of the drawing that must not overwrite the shared one.
ControlContent& styleRowsPrivateContent(ManagedObject* content) {
    // Static, so each call overwrites the result of the one before. It is separate from the
    // storage behind styleRowsContent, which keeps its value while this one is filled.
    static ControlContent privateContent;
    convertControlContent(reinterpret_cast<const ScriptControlContent*>(content), privateContent);
    return privateContent;
}

// Common entry for rows that work through a handle. The caller picks Record, and it must be the
// type that the script class of the handle wraps. The reference points at the live record, so
// writing through it changes that record at once, also when it lies inside a style.
template <typename Record> Record& styleRowsHandle(ManagedObject* self) {
    Record* record = getWrappedRecord<Record>(self);
    // The dereference after this block relies on the raise not coming back. A row that holds
    // something to be freed must therefore free it before it raises, as styleRowsInitCopy does.
    if (record == nullptr) {
        raiseNullReferenceErrorWithMessage(kGuiStyleGoneText);
    }
    return *record;
}

// ---- drawing and measuring ----

float styleRowsLineHeight(const ControlStyle* style) {
    // Needs no GUI state, unlike the draw rows, so it also answers when getImmediateGuiState gives
    // null.
    return styleRowsStyle(style).lineSpacing();
}
void styleRowsDraw(ManagedObject* content, const StyleDrawRecord* record) {
    // Without a GUI state the call does nothing. The record is not read and the content is not
    // converted in that case, because both happen inside the block.
    if (ImmediateGuiState* state = getImmediateGuiState()) {
        styleRowsStyle(record->style)
            .draw(*state, record->rect, styleRowsContent(content), record->hovered != 0, record->pressed != 0,
                  record->on != 0, record->showsFocus != 0);
    }
}
// Takes the control id where styleRowsDraw takes explicit hover, press and focus flags. Only the
// on flag comes from the script, as a 32-bit argument that bindingBoolArgument turns into a bool.
void styleRowsDrawForControl(const ControlStyle* style, const Rect* rect, ManagedObject* content, int32_t id,
                             uint32_t on) {
    if (ImmediateGuiState* state = getImmediateGuiState()) {
        styleRowsStyle(style).drawForControl(*state, *rect, styleRowsContent(content), id,
                                             bindingBoolArgument(on));
    }
}
// Differs from styleRowsDrawForControl only in where the content is converted to. Use it when the
// shared content is still needed after this draw.
void styleRowsDrawForControlPrivate(const ControlStyle* style, const Rect* rect, ManagedObject* content,
                                    int32_t id, uint32_t on) {
    if (ImmediateGuiState* state = getImmediateGuiState()) {
        styleRowsStyle(style).drawForControl(*state, *rect, styleRowsPrivateContent(content), id,
                                             bindingBoolArgument(on));
    }
}
float styleRowsLastPressTime() {
    const GuiEventDispatcher* dispatcher = getGuiEventDispatcher();
    // Gives 0 when there is no dispatcher, which a script can't tell apart from a recorded time of
    // 0.
    return dispatcher != nullptr ? dispatcher->lastPressTime : 0.0f;
}
void styleRowsDrawCursor(const ControlStyle* style, const Rect* rect, ManagedObject* content, int32_t index,
                         const ColorRGBA* colour) {
    // The colour and rectangle pointers are dereferenced only when there is a GUI state, and they
    // are not tested for null.
    if (ImmediateGuiState* state = getImmediateGuiState()) {
        styleRowsStyle(style).drawCaret(*state, *rect, styleRowsContent(content), index, *colour);
    }
}
int32_t styleRowsDrawWithSelection(ManagedObject* content, const StyleSelectionDrawRecord* record) {
    if (ImmediateGuiState* state = getImmediateGuiState()) {
        // The argument order of drawEditable is not the field order of the record: the four look
        // flags and showComposition come first, then the index pair, then the colours. Several
        // neighbours share a type, so a swap would still compile.
        styleRowsStyle(record->style)
            .drawEditable(*state, record->rect, styleRowsContent(content), record->hovered != 0,
                          record->pressed != 0, record->on != 0, record->showsFocus != 0,
                          record->showComposition != 0, record->firstIndex, record->lastIndex,
                          record->caretColour, record->highlightColour);
    }
    // The result is 0 whether or not anything was drawn, so a caller learns nothing from it.
    return 0;
}
void styleRowsCursorPosition(const ControlStyle* style, const Rect* rect, ManagedObject* content,
                             int32_t index, Vector2* out) {
    // The output is written on both paths. Without a GUI state the script gets (0, 0) and not
    // whatever its variable held before.
    const ImmediateGuiState* state = getImmediateGuiState();
    *out = state != nullptr
               ? styleRowsStyle(style).caretPoint(*state, *rect, styleRowsContent(content), index)
               : Vector2{0.0f, 0.0f};
}
int32_t styleRowsCursorIndexAt(const ControlStyle* style, const Rect* rect, ManagedObject* content,
                               const Vector2* point) {
    // Takes a point and gives an index, the reverse of styleRowsCursorPosition. Without a GUI
    // state the answer is index 0.
    const ImmediateGuiState* state = getImmediateGuiState();
    return state != nullptr
               ? styleRowsStyle(style).caretIndexAt(*state, *rect, styleRowsContent(content), *point)
               : 0;
}
void styleRowsContentSize(const ControlStyle* style, ManagedObject* content, Vector2* out) {
    // Measuring needs the GUI state as drawing does. Without one the size is reported as (0, 0),
    // so a layout run at that time sees empty content.
    const ImmediateGuiState* state = getImmediateGuiState();
    *out = state != nullptr ? styleRowsStyle(style).measure(*state, styleRowsContent(content))
                            : Vector2{0.0f, 0.0f};
}
float styleRowsHeightForWidth(const ControlStyle* style, ManagedObject* content, float width) {
    const ImmediateGuiState* state = getImmediateGuiState();
    // The width is handed on as it came, without a clamp, so zero and negative widths reach the
    // style too.
    return state != nullptr ? styleRowsStyle(style).heightForWidth(*state, styleRowsContent(content), width)
                            : 0.0f;
}
void styleRowsMinMaxWidth(const ControlStyle* style, ManagedObject* content, float* minimum, float* maximum) {
    // The range comes back packed in a vector, with the minimum in x and the maximum in y. No GUI
    // state is needed, so this row gives real values where styleRowsContentSize would give zero.
    const Vector2 range = styleRowsStyle(style).widthRange(styleRowsContent(content));
    *minimum = range.x;
    *maximum = range.y;
}
// Finds the character index that lies at x = width, going from the managed string to UTF-8 and
// then to UTF-16 units. The index therefore refers to those units and not to the UTF-8 bytes.
int32_t styleRowsCharactersThatFit(const ControlStyle* style, ManagedString* text, float width) {
    String utf8;
    managedStringToString(utf8, text);
    Utf16Text units = Utf16Text::fromUtf8(utf8.c_str());
    // Taken before the release below, because the style reads the units while it measures.
    const int32_t result = styleRowsStyle(style).characterIndexAtX(units, width);
    units.release();
    return result;
}

// ---- style states ----

void stateRowsInit(ManagedObject* self) {
    // Allocates only for a handle that is still empty. A second Init on the same handle keeps the
    // existing record and its values, and a null handle is ignored without an error.
    if (self != nullptr && getWrappedRecord<StateLook>(self) == nullptr) {
        setWrappedRecord(self, VIREO_NEW(StateLook, kMemLabelGuiStyleRecords));
    }
}
// Deletes whatever record the handle holds, with no ownership test of its own. It is meant for
// handles that own their record: run on one that points into a style, it would free memory
// belonging to that style.
void stateRowsCleanup(ManagedObject* self) {
    StateLook* record = getWrappedRecord<StateLook>(self);
    if (record != nullptr) {
        // The field is cleared before the delete, so the handle doesn't point at freed memory. A
        // second Cleanup then finds null and does nothing.
        setWrappedRecord<StateLook>(self, nullptr);
        VIREO_DELETE(record, kMemLabelGuiStyleRecords);
    }
}
void stateRowsTextColour(ManagedObject* self, ColorRGBA* out) {
    *out = styleRowsHandle<StateLook>(self).textColour;
}
void stateRowsSetTextColour(ManagedObject* self, const ColorRGBA* value) {
    styleRowsHandle<StateLook>(self).textColour = *value;
}
// The state stores only the instance id of the texture, so the object is looked up anew on each
// read.
ManagedObject* stateRowsBackground(ManagedObject* self) {
    return bindingWrapperResult(resolveTexture(styleRowsHandle<StateLook>(self).background.instanceId));
}
void stateRowsSetBackground(ManagedObject* self, ManagedObject* texture) {
    // A texture that resolves to null is stored as id 0, which is how a script clears the
    // background. The lookup comes first and the handle is checked after it.
    Object* resolved = resolveBindingArgument(texture, Texture::kClassId);
    styleRowsHandle<StateLook>(self).background.instanceId =
        resolved != nullptr ? resolved->getInstanceId() : 0;
}

// ---- side offsets ----

int32_t offsetRowsLeft(ManagedObject* self) {
    return styleRowsHandle<SideOffsets>(self).left;
}
// Stored without a range check, so negative offsets are accepted. If the handle stands for offsets
// inside a style, that style changes at once, with no separate write back.
void offsetRowsSetLeft(ManagedObject* self, int32_t value) {
    styleRowsHandle<SideOffsets>(self).left = value;
}
int32_t offsetRowsRight(ManagedObject* self) {
    return styleRowsHandle<SideOffsets>(self).right;
}
void offsetRowsSetRight(ManagedObject* self, int32_t value) {
    styleRowsHandle<SideOffsets>(self).right = value;
}
int32_t offsetRowsTop(ManagedObject* self) {
    return styleRowsHandle<SideOffsets>(self).top;
}
void offsetRowsSetTop(ManagedObject* self, int32_t value) {
    styleRowsHandle<SideOffsets>(self).top = value;
}
int32_t offsetRowsBottom(ManagedObject* self) {
    return styleRowsHandle<SideOffsets>(self).bottom;
}
void offsetRowsSetBottom(ManagedObject* self, int32_t value) {
    styleRowsHandle<SideOffsets>(self).bottom = value;
}
// The sum is computed on each call and not stored, so it follows the setters. With left 4 and
// right 6 it gives 10.
int32_t offsetRowsHorizontal(ManagedObject* self) {
    const SideOffsets& o = styleRowsHandle<SideOffsets>(self);
    return o.left + o.right;
}
int32_t offsetRowsVertical(ManagedObject* self) {
    const SideOffsets& o = styleRowsHandle<SideOffsets>(self);
    return o.top + o.bottom;
}
// Moves the top left corner out and widens by both sides, so the far edges move out as well. With
// left 4, right 6, top 2 and bottom 3, the rectangle (10, 20, 100, 50) becomes (6, 18, 110, 55).
// The new rectangle is complete before it is stored, so out may be the same address as rect.
void offsetRowsGrow(ManagedObject* self, const Rect* rect, Rect* out) {
    const SideOffsets& o = styleRowsHandle<SideOffsets>(self);
    const auto f = [](int32_t v) { return static_cast<float>(v); };
    *out = Rect{rect->x - f(o.left), rect->y - f(o.top), rect->width + f(o.left) + f(o.right),
                rect->height + f(o.top) + f(o.bottom)};
}
// Mirror of offsetRowsGrow: with the same offsets (10, 20, 100, 50) becomes (14, 22, 90, 45). The
// size is not held at zero. A width of 8 less 4 and 6 gives -2, and callers have to expect that.
void offsetRowsShrink(ManagedObject* self, const Rect* rect, Rect* out) {
    const SideOffsets& o = styleRowsHandle<SideOffsets>(self);
    const auto f = [](int32_t v) { return static_cast<float>(v); };
    *out = Rect{rect->x + f(o.left), rect->y + f(o.top), rect->width - f(o.left) - f(o.right),
                rect->height - f(o.top) - f(o.bottom)};
}

// ---- styles ----

// The state and offsets records by index; others are refused with a report and give null.
StateLook* styleRowsState(ControlStyle& style, int32_t index) {
    // Both ends are tested because the index is a signed value from a script, and -1 would
    // otherwise address memory in front of the array.
    if (index < 0 || index >= kControlStyleStateCount) {
        VIREO_REPORT_ERROR("A GUI style has no state of that index (0 to 7)");
        return nullptr;
    }
    // Points into the style itself, so it is valid only as long as the style lives and must not be
    // deleted on its own.
    return &style.states[index];
}
SideOffsets* styleRowsOffsets(ControlStyle& style, int32_t index) {
    // The order in this list defines the meaning of the index for scripts: 0 border, 1 margin, 2
    // padding, 3 overflow. Reordering it would silently redirect both the pointer row and the set
    // row. The array holds only addresses, so the result still points into the style after the
    // array is gone.
    SideOffsets* all[4] = {&style.border, &style.margin, &style.padding, &style.overflow};
    if (index < 0 || index > 3) {
        VIREO_REPORT_ERROR("A GUI style has no offsets of that index (0 to 3)");
        return nullptr;
    }
    return all[index];
}

ManagedString* styleRowsName(ManagedObject* self) {
    const ControlStyle& style = styleRowsHandle<ControlStyle>(self);
    // The length is passed along with the bytes, so the managed string is made from the stored
    // size.
    return newManagedStringUtf8(style.name.c_str(), static_cast<uint32_t>(style.name.size()));
}
void styleRowsSetName(ManagedObject* self, ManagedString* name) {
    ControlStyle& style = styleRowsHandle<ControlStyle>(self);
    // Converts straight into the name of the style, so the old name is replaced without a
    // temporary string.
    managedStringToString(style.name, name);
}
// Gives the script a raw address to wrap in a non-owning handle. An index out of range gives null,
// and a handle around null raises on its first use.
void* styleRowsStatePointer(ManagedObject* self, int32_t index) {
    return styleRowsState(styleRowsHandle<ControlStyle>(self), index);
}
void styleRowsSetState(ManagedObject* self, int32_t index, ManagedObject* source) {
    // The index is checked before the source handle. A bad index is reported first, and an empty
    // source still raises afterwards.
    StateLook* target = styleRowsState(styleRowsHandle<ControlStyle>(self), index);
    const StateLook& from = styleRowsHandle<StateLook>(source);
    // A refused index leaves the style unchanged. Otherwise the values are assigned into the
    // existing record, so addresses given out earlier by styleRowsStatePointer stay valid and show
    // the new look.
    if (target != nullptr) {
        *target = from;
    }
}
// Same contract as styleRowsStatePointer, for the four offset records.
void* styleRowsOffsetsPointer(ManagedObject* self, int32_t index) {
    return styleRowsOffsets(styleRowsHandle<ControlStyle>(self), index);
}
// Follows styleRowsSetState: index first, then source, then an assignment in place that keeps
// earlier pointers good. Passing index 2 replaces the padding and leaves the other three as they
// are.
void styleRowsSetOffsets(ManagedObject* self, int32_t index, ManagedObject* source) {
    SideOffsets* target = styleRowsOffsets(styleRowsHandle<ControlStyle>(self), index);
    const SideOffsets& from = styleRowsHandle<SideOffsets>(source);
    if (target != nullptr) {
        *target = from;
    }
}

// Makes a getter and setter pair for an integer field. The setter stores the value as given, so a
// number that matches no known mode is kept and read back unchanged.
#define VIREO_STYLE_INT_FIELD(getter, setter, field)                                                         \
    int32_t getter(ManagedObject* self) {                                                                    \
        return styleRowsHandle<ControlStyle>(self).field;                                                    \
    }                                                                                                        \
    void setter(ManagedObject* self, int32_t value) {                                                        \
        styleRowsHandle<ControlStyle>(self).field = value;                                                   \
    }
// For on/off fields that the style keeps as a number. The setter stores exactly 1 or 0, and the
// getter treats any non-zero value as true, so a field filled by other means also reads correctly.
#define VIREO_STYLE_BYTE_FIELD(getter, setter, field)                                                        \
    uint8_t getter(ManagedObject* self) {                                                                    \
        return bindingBoolResult(styleRowsHandle<ControlStyle>(self).field != 0);                            \
    }                                                                                                        \
    void setter(ManagedObject* self, uint32_t value) {                                                       \
        styleRowsHandle<ControlStyle>(self).field = bindingBoolArgument(value) ? 1 : 0;                      \
    }
// Floats pass through without a clamp, so negative and NaN values reach the style as they are.
#define VIREO_STYLE_FLOAT_FIELD(getter, setter, field)                                                       \
    float getter(ManagedObject* self) {                                                                      \
        return styleRowsHandle<ControlStyle>(self).field;                                                    \
    }                                                                                                        \
    void setter(ManagedObject* self, float value) {                                                          \
        styleRowsHandle<ControlStyle>(self).field = value;                                                   \
    }
// Vectors travel by address in both directions, so the getter has an output parameter and no
// return value. Neither pointer is tested for null.
#define VIREO_STYLE_VECTOR_FIELD(getter, setter, field)                                                      \
    void getter(ManagedObject* self, Vector2* out) {                                                         \
        *out = styleRowsHandle<ControlStyle>(self).field;                                                    \
    }                                                                                                        \
    void setter(ManagedObject* self, const Vector2* value) {                                                 \
        styleRowsHandle<ControlStyle>(self).field = *value;                                                  \
    }

// Each line defines two functions, named by its first two arguments, for the style field in the
// third. A new field needs a line here and also two rows in VIREO_STYLE_ROWS, or scripts can't
// reach it.
VIREO_STYLE_INT_FIELD(styleRowsImagePlacement, styleRowsSetImagePlacement, imagePlacement)
VIREO_STYLE_INT_FIELD(styleRowsAlignment, styleRowsSetAlignment, alignment)
VIREO_STYLE_BYTE_FIELD(styleRowsWordWrap, styleRowsSetWordWrap, wordWrap)
VIREO_STYLE_INT_FIELD(styleRowsClipMode, styleRowsSetClipMode, clipMode)
VIREO_STYLE_VECTOR_FIELD(styleRowsContentShift, styleRowsSetContentShift, contentShift)
VIREO_STYLE_VECTOR_FIELD(styleRowsClipShift, styleRowsSetClipShift, clipShift)
VIREO_STYLE_FLOAT_FIELD(styleRowsExactWidth, styleRowsSetExactWidth, exactWidth)
VIREO_STYLE_FLOAT_FIELD(styleRowsExactHeight, styleRowsSetExactHeight, exactHeight)
VIREO_STYLE_BYTE_FIELD(styleRowsGrowWidth, styleRowsSetGrowWidth, growWidth)
VIREO_STYLE_BYTE_FIELD(styleRowsGrowHeight, styleRowsSetGrowHeight, growHeight)
VIREO_STYLE_INT_FIELD(styleRowsFontSize, styleRowsSetFontSize, fontSize)
VIREO_STYLE_INT_FIELD(styleRowsGlyphStyle, styleRowsSetGlyphStyle, glyphStyle)
VIREO_STYLE_BYTE_FIELD(styleRowsMarkup, styleRowsSetMarkup, markupEnabled)

void styleRowsInitCopy(ManagedObject* self, ManagedObject* source) {
    auto* copy = VIREO_NEW(ControlStyle, kMemLabelGuiStyleRecords);
    // A failed allocation leaves the handle empty and raises nothing here. The error appears
    // later, when a row first uses the handle.
    if (copy == nullptr) {
        setWrappedRecord<ControlStyle>(self, nullptr);
        return;
    }
    // The source is read directly and not through styleRowsHandle, because that would raise while
    // the new record is still unowned and so lose it. Here the record is deleted and the handle
    // emptied first, and only then comes the raise.
    ControlStyle* from = getWrappedRecord<ControlStyle>(source);
    if (from == nullptr) {
        VIREO_DELETE(copy, kMemLabelGuiStyleRecords);
        setWrappedRecord<ControlStyle>(self, nullptr);
        raiseNullReferenceErrorWithMessage(kGuiStyleGoneText);
    }
    // The handle gets the record only after the copy is complete, so it never refers to a
    // half-filled style. From then on the handle holds a record separate from the source.
    copy->copyFrom(*from);
    setWrappedRecord(self, copy);
}
ManagedObject* styleRowsFont(ManagedObject* self) {
    // The style keeps an instance id for its font. The lookup also checks the class, so an id that
    // now belongs to another kind of object is not handed out as a font.
    return bindingWrapperResult(styleRowsHandle<ControlStyle>(self).font.resolveChecked(FontAsset::kClassId));
}
void styleRowsSetFont(ManagedObject* self, ManagedObject* font) {
    Object* resolved = resolveBindingArgument(font, FontAsset::kClassId);
    // As with the state background, a null font is stored as id 0 and so clears the font of this
    // style.
    styleRowsHandle<ControlStyle>(self).font.instanceId = resolved != nullptr ? resolved->getInstanceId() : 0;
}
void styleRowsSetDefaultFont(ManagedObject* font) {
    // Sets the font for the whole GUI and not for one style, so it takes no handle. A null font is
    // passed on as null.
    setDefaultGuiFont(resolveBindingArgument(font, FontAsset::kClassId));
}
void styleRowsSetCurrentEvent(InputEvent* event) {
    if (ImmediateGuiState* state = getImmediateGuiState()) {
        // Null selects the event that the state holds itself, so currentEvent is never set to null
        // here. Only the address is kept, so an event passed in must stay alive until another one
        // is set.
        state->currentEvent = event != nullptr ? event : &state->ownEvent;
    }
}
int32_t styleRowsQueuedEventCount() {
    return static_cast<int32_t>(getInputEventQueue().count());
}

// The one list of script names and their functions. It is expanded once for the names and once for
// the addresses, so entry n of one table always belongs to entry n of the other. Add or remove
// rows only here.
#define VIREO_STYLE_ROWS(X)                                                                                  \
    X("ControlStyle::LineHeight", styleRowsLineHeight)                                                       \
    X("ControlStyle::DoDraw", styleRowsDraw)                                                                 \
    X("ControlStyle::DoDrawForControl", styleRowsDrawForControl)                                             \
    X("ControlStyle::DoDrawForControlPrivate", styleRowsDrawForControlPrivate)                               \
    X("Gui::get_lastPressTime", styleRowsLastPressTime)                                                      \
    X("ControlStyle::DoDrawCursor", styleRowsDrawCursor)                                                     \
    X("ControlStyle::DoDrawWithSelection", styleRowsDrawWithSelection)                                       \
    X("ControlStyle::ReadCursorPosition", styleRowsCursorPosition)                                           \
    X("ControlStyle::CursorIndexAt", styleRowsCursorIndexAt)                                                 \
    X("ControlStyle::ReadContentSize", styleRowsContentSize)                                                 \
    X("ControlStyle::HeightForWidth", styleRowsHeightForWidth)                                               \
    X("ControlStyle::ReadMinMaxWidth", styleRowsMinMaxWidth)                                                 \
    X("StyleState::Init", stateRowsInit)                                                                     \
    X("StyleState::Cleanup", stateRowsCleanup)                                                               \
    X("ControlStyle::CharactersThatFit", styleRowsCharactersThatFit)                                         \
    X("StyleState::ReadTextColor", stateRowsTextColour)                                                      \
    X("StyleState::WriteTextColor", stateRowsSetTextColour)                                                  \
    X("SideOffsets::get_Left", offsetRowsLeft)                                                               \
    X("SideOffsets::set_Left", offsetRowsSetLeft)                                                            \
    X("SideOffsets::get_Right", offsetRowsRight)                                                             \
    X("SideOffsets::set_Right", offsetRowsSetRight)                                                          \
    X("SideOffsets::get_Top", offsetRowsTop)                                                                 \
    X("SideOffsets::set_Top", offsetRowsSetTop)                                                              \
    X("SideOffsets::get_Bottom", offsetRowsBottom)                                                           \
    X("SideOffsets::set_Bottom", offsetRowsSetBottom)                                                        \
    X("SideOffsets::get_Horizontal", offsetRowsHorizontal)                                                   \
    X("SideOffsets::get_Vertical", offsetRowsVertical)                                                       \
    X("SideOffsets::DoGrow", offsetRowsGrow)                                                                 \
    X("SideOffsets::DoShrink", offsetRowsShrink)                                                             \
    X("ControlStyle::get_Name", styleRowsName)                                                               \
    X("ControlStyle::StatePointer", styleRowsStatePointer)                                                   \
    X("ControlStyle::SetState", styleRowsSetState)                                                           \
    X("ControlStyle::OffsetsPointer", styleRowsOffsetsPointer)                                               \
    X("ControlStyle::SetOffsets", styleRowsSetOffsets)                                                       \
    X("ControlStyle::get_ImagePosition", styleRowsImagePlacement)                                            \
    X("ControlStyle::set_ImagePosition", styleRowsSetImagePlacement)                                         \
    X("ControlStyle::get_Alignment", styleRowsAlignment)                                                     \
    X("ControlStyle::set_Alignment", styleRowsSetAlignment)                                                  \
    X("ControlStyle::get_WordWrap", styleRowsWordWrap)                                                       \
    X("ControlStyle::set_WordWrap", styleRowsSetWordWrap)                                                    \
    X("ControlStyle::get_Clipping", styleRowsClipMode)                                                       \
    X("ControlStyle::set_Clipping", styleRowsSetClipMode)                                                    \
    X("ControlStyle::ReadContentOffset", styleRowsContentShift)                                              \
    X("ControlStyle::WriteContentOffset", styleRowsSetContentShift)                                          \
    X("ControlStyle::ReadClipOffset", styleRowsClipShift)                                                    \
    X("ControlStyle::WriteClipOffset", styleRowsSetClipShift)                                                \
    X("ControlStyle::get_FixedWidth", styleRowsExactWidth)                                                   \
    X("ControlStyle::set_FixedWidth", styleRowsSetExactWidth)                                                \
    X("ControlStyle::get_FixedHeight", styleRowsExactHeight)                                                 \
    X("ControlStyle::set_FixedHeight", styleRowsSetExactHeight)                                              \
    X("ControlStyle::get_StretchWidth", styleRowsGrowWidth)                                                  \
    X("ControlStyle::set_StretchWidth", styleRowsSetGrowWidth)                                               \
    X("ControlStyle::get_StretchHeight", styleRowsGrowHeight)                                                \
    X("ControlStyle::set_StretchHeight", styleRowsSetGrowHeight)                                             \
    X("ControlStyle::get_FontSize", styleRowsFontSize)                                                       \
    X("ControlStyle::set_FontSize", styleRowsSetFontSize)                                                    \
    X("ControlStyle::get_FontStyle", styleRowsGlyphStyle)                                                    \
    X("ControlStyle::set_FontStyle", styleRowsSetGlyphStyle)                                                 \
    X("ControlStyle::get_RichText", styleRowsMarkup)                                                         \
    X("ControlStyle::set_RichText", styleRowsSetMarkup)                                                      \
    X("ControlStyle::InitCopy", styleRowsInitCopy)                                                           \
    X("ControlStyle::set_Name", styleRowsSetName)                                                            \
    X("StyleState::get_Background", stateRowsBackground)                                                     \
    X("ControlStyle::get_Font", styleRowsFont)                                                               \
    X("StyleState::set_Background", stateRowsSetBackground)                                                  \
    X("ControlStyle::set_Font", styleRowsSetFont)                                                            \
    X("Gui::SetDefaultFont", styleRowsSetDefaultFont)                                                        \
    X("Gui::SetCurrentEvent", styleRowsSetCurrentEvent)                                                      \
    X("Gui::get_queuedEventCount", styleRowsQueuedEventCount)

// Adjacent literals join at compile time, so "ControlStyle::LineHeight" becomes
// "VireoEngine.ControlStyle::LineHeight". The trailing comma separates the rows, which is why the
// tables can append their end mark directly.
#define VIREO_STYLE_ROW_NAME(name, function) "VireoEngine." name,
// The cast drops the function type, so the compiler can't compare a row with its script
// declaration. Parameter order, widths and return type must be kept in step by hand.
#define VIREO_STYLE_ROW_FUNCTION(name, function) reinterpret_cast<const void*>(&function),

// The closing null marks the end of the table. It is needed because registerBindingTable receives
// no count.
const char* const kGuiStyleBindingNames[] = {VIREO_STYLE_ROWS(VIREO_STYLE_ROW_NAME) nullptr};
const void* const kGuiStyleBindingFunctions[] = {VIREO_STYLE_ROWS(VIREO_STYLE_ROW_FUNCTION) nullptr};
// Both tables hold plain pointers, so equal sizes mean equal numbers of entries. This catches an
// entry added to one table by hand, though not two rows in the wrong order.
static_assert(sizeof(kGuiStyleBindingNames) == sizeof(kGuiStyleBindingFunctions));

} // namespace

// Everything above sits in an unnamed namespace, so this is the only function other code can link
// to. The tables are static data and stay valid after the call.
void registerGuiStyleBindings() {
    registerBindingTable(kGuiStyleBindingNames, kGuiStyleBindingFunctions);
}

} // namespace vireo
