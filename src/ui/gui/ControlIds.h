#pragma once
// Control ids and keyboard focus of the immediate-mode GUI. A control has no object of its own: it asks
// for its id anew on every event, and the owner's ControlIdList hands out the same id again when the same
// hints come in the same order. The list also notes, on key-down events, the focusable neighbours of the
// focused control so that Tab can move the focus across owners. Controls can be named and focused by
// name, and publish tooltips.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/containers/TreeMap.h"
#include "math/Rect.h"

#include <cstdint>

namespace vireo {

struct ImmediateGuiState;
struct Utf16Text;

// The second argument of an id request.
inline constexpr int32_t kFocusModeNone = 0;      // not focusable
inline constexpr int32_t kFocusModeFocusable = 1; // any other value behaves like this
inline constexpr int32_t kFocusModeInert = 2;     // not focusable, and never takes a pending name

// The rect of a record that never had one stored.
inline constexpr float kControlRecordUnsetRect = -1.0f;

struct ControlIdRecord {
    int32_t hint;
    int32_t id;
    uint8_t focusable;
    Rect rect;
};

// Tracking states of the Tab neighbours: before the focused control, just after it, past the next one.
inline constexpr int32_t kControlTrackingBeforeFocus = 1;
inline constexpr int32_t kControlTrackingAfterFocus = 2;
inline constexpr int32_t kControlTrackingDone = 3;

class ControlIdList {
public:
    ControlIdList();

    // At every owner's begin: the tracking words and the cursor; the records stay.
    void reset();
    // The id of the next record with this hint from the cursor on, else a new id in a new record.
    int32_t takeId(ImmediateGuiState& state, int32_t hint, bool focusable);
    // -1 during a used event; else the id, noting Tab neighbours on key-down events.
    int32_t matchId(ImmediateGuiState& state, int32_t hint, int32_t focusMode);
    // matchId, then the rect is stored for focusable controls (not in layout and used events).
    int32_t matchIdForRect(ImmediateGuiState& state, int32_t hint, int32_t focusMode, const Rect& rect);

    int32_t trackingState = kControlTrackingBeforeFocus;
    int32_t firstFocusable = -1;
    int32_t lastFocusable = -1;
    int32_t previousFocusable = -1;
    int32_t nextFocusable = -1;
    uint8_t containsFocus = 0;
    DynamicArray<ControlIdRecord> records;
    int32_t cursor = 0;

private:
    int32_t lastMatched = -1;
};

// The window id of a named control outside floating windows.
inline constexpr int32_t kNoFloatingWindow = -1;

struct NamedControl {
    int32_t controlId;
    int32_t windowId;
};
// Names order byte-wise.
struct NamedControlOrder {
    bool operator()(const String& a, const String& b) const;
};
using NamedControlMap = TreeMap<String, NamedControl, kMemLabelTreeMapNodes, NamedControlOrder>;

// The id of the next control: without a running owner a fresh id from the shared counter; otherwise the
// owner's list's match. A pending name goes to the id unless the mode is inert.
int32_t requestControlId(ImmediateGuiState& state, int32_t hint, int32_t focusMode);
int32_t requestControlIdForRect(ImmediateGuiState& state, int32_t hint, int32_t focusMode, const Rect& rect);

// The control Tab moves the focus to from the lists (in owner order), forward or backward; 0 when none.
int32_t findNextFocusedControl(ControlIdList* const* lists, int32_t count, bool forward);
void focusNextControl(ImmediateGuiState& state, ControlIdList* const* lists, int32_t count, bool forward);

// The name the next control id takes (a copy; the previous pending name is freed).
void nameNextControl(ImmediateGuiState& state, const char* name);
void registerControlName(ImmediateGuiState& state, const String& name, int32_t id, int32_t windowId);
// The name of the focused control (first in name order), or empty.
String focusedControlName(const ImmediateGuiState& state);
// Focuses the named control and its window; an unknown name clears both.
void focusNamedControl(ImmediateGuiState& state, const String& name);

// Replace the tooltip by an owned copy of text (an empty text clears it).
void setPointerTooltip(ImmediateGuiState& state, const Utf16Text& text);
void setFocusTooltip(ImmediateGuiState& state, const Utf16Text& text);
// What scripts read as the tooltip: the pointer tooltip when set, else the focus tooltip; null when none.
const Utf16Text* currentTooltip(const ImmediateGuiState& state);

} // namespace vireo
