// Control ids, Tab focus, control names and tooltips.

#include "ui/gui/ControlIds.h"

#include "core/memory/MemoryManager.h"
#include "ui/fonts/FontAsset.h"
#include "ui/gui/FloatingWindows.h"
#include "ui/gui/ImmediateGuiState.h"
#include "ui/gui/Utf16Text.h"

#include <cstring>

namespace vireo {

namespace {

// Gives each control an id that stays the same from one event to the next, by matching the
// caller's hints, in call order, against the records of earlier passes. While ids are handed out
// on a key press, the list also notes the neighbours of the focused control, from which
// findNextFocusedControl picks the Tab target. A name set by nameNextControl waits in the state
// until a request through a list claims it. Each pass over a list has to start with reset(), since
// matching only moves forward.
int32_t controlIdsTakeFresh(ImmediateGuiState& state) {
    ActiveControlState* active = state.activeControls;
    return active != nullptr ? active->nextControlId++ : 0;
}

// Runs once per focusable control in call order. With ids 5, 6, 7 and the focus on 6,
// previousFocusable ends as 5, nextFocusable as 7, firstFocusable as 5 and lastFocusable as 7.
// When the focus is in another list, previousFocusable just follows the latest id; containsFocus
// stays 0, which keeps the search from using it.
void controlIdsTrackFocus(ControlIdList& list, const ImmediateGuiState& state, int32_t id) {
    if (list.trackingState == kControlTrackingBeforeFocus) {
        if (list.firstFocusable == -1) {
            list.firstFocusable = id;
        }
        if (id == state.focusedControl) {
            list.trackingState = kControlTrackingAfterFocus;
            list.containsFocus = 1;
        } else {
            list.previousFocusable = id;
        }
    } else if (list.trackingState == kControlTrackingAfterFocus && id != state.focusedControl) {
        // A control seen again under the focused id is no neighbour of itself.
        list.nextFocusable = id;
        list.trackingState = kControlTrackingDone;
    }
    list.lastFocusable = id;
}

void controlIdsSetTooltip(Utf16Text*& slot, const Utf16Text& text) {
    // The text object is made on first use and then kept, so an empty tooltip is a length of 0 and
    // not a null slot.
    if (slot == nullptr) {
        slot = VIREO_NEW(Utf16Text, kMemLabelFont);
    }
    slot->assign(text.units, text.length);
}

} // namespace

// ---- the id list ----

ControlIdList::ControlIdList() : records(kMemLabelFont) {}

// The records are left alone on purpose: they carry the ids over to the next pass.
void ControlIdList::reset() {
    trackingState = kControlTrackingBeforeFocus;
    firstFocusable = -1;
    lastFocusable = -1;
    previousFocusable = -1;
    nextFocusable = -1;
    containsFocus = 0;
    cursor = 0;
    lastMatched = -1;
}

// Searches from the cursor on, so equal hints get separate ids by order. With records A, B, C and
// a new X after A, X is appended at index 3 and the cursor moves to the end, so B and C are
// appended too with fresh ids. The next pass finds A, X, B, C at 0, 3, 4, 5 and the ids are stable
// again.
int32_t ControlIdList::takeId(ImmediateGuiState& state, int32_t hint, bool focusable) {
    const int32_t count = static_cast<int32_t>(records.size());
    for (int32_t i = cursor; i < count; ++i) {
        if (records[i].hint == hint) {
            cursor = i + 1;
            lastMatched = i;
            // Id 0 means none was assigned, which happens when there was no activeControls to
            // count from. Such a record is passed over and a new one appended.
            if (records[i].id != 0) {
                return records[i].id;
            }
            break;
        }
    }
    const int32_t id = controlIdsTakeFresh(state);
    records.push_back(ControlIdRecord{hint, id, static_cast<uint8_t>(focusable ? 1 : 0),
                                      Rect{kControlRecordUnsetRect, kControlRecordUnsetRect,
                                           kControlRecordUnsetRect, kControlRecordUnsetRect}});
    cursor = static_cast<int32_t>(records.size());
    lastMatched = cursor - 1;
    return id;
}

int32_t ControlIdList::matchId(ImmediateGuiState& state, int32_t hint, int32_t focusMode) {
    const bool focusable = focusMode != kFocusModeNone && focusMode != kFocusModeInert;
    if (state.currentEvent->kind == kGuiEventUsed) {
        // A used event takes no record and leaves the cursor where it is; -1 here also stops
        // matchIdForRect from writing a rect.
        lastMatched = -1;
        return -1;
    }
    // Taken for unfocusable controls as well, so that the cursor keeps step with the calls.
    const int32_t id = takeId(state, hint, focusable);
    if (state.currentEvent->kind == kInputEventKeyDown && state.enabled == 1 && focusable) {
        controlIdsTrackFocus(*this, state, id);
    }
    return id;
}

int32_t ControlIdList::matchIdForRect(ImmediateGuiState& state, int32_t hint, int32_t focusMode,
                                      const Rect& rect) {
    const int32_t id = matchId(state, hint, focusMode);
    const int32_t kind = state.currentEvent->kind;
    const bool focusable = focusMode != kFocusModeNone && focusMode != kFocusModeInert;
    // matchId has to run first, as it sets lastMatched. In layout events the record keeps its
    // earlier rect, or the unset one if it is new.
    if (kind != kGuiEventLayout && kind != kGuiEventUsed && focusable && lastMatched >= 0) {
        records[lastMatched].rect = rect;
    }
    return id;
}

// ---- requests ----

namespace {

int32_t controlIdsFinishRequest(ImmediateGuiState& state, int32_t id, int32_t focusMode) {
    // An inert control leaves the name pending for a later request.
    if (focusMode != kFocusModeInert && state.pendingControlName != nullptr) {
        const FloatingWindowList* windows = state.windows;
        const int32_t windowId =
            windows != nullptr && windows->current != nullptr ? windows->current->id : kNoFloatingWindow;
        // Registering comes before the delete because the name is passed by reference; the map
        // holds its own key.
        registerControlName(state, *state.pendingControlName, id, windowId);
        VIREO_DELETE(state.pendingControlName, kMemLabelFont);
        state.pendingControlName = nullptr;
    }
    return id;
}

} // namespace

int32_t requestControlId(ImmediateGuiState& state, int32_t hint, int32_t focusMode) {
    if (state.currentIdList == nullptr) {
        // Without a list nothing is remembered: each call draws a new id, and a pending name stays
        // pending.
        return controlIdsTakeFresh(state);
    }
    return controlIdsFinishRequest(state, state.currentIdList->matchId(state, hint, focusMode), focusMode);
}

int32_t requestControlIdForRect(ImmediateGuiState& state, int32_t hint, int32_t focusMode, const Rect& rect) {
    if (state.currentIdList == nullptr) {
        return controlIdsTakeFresh(state);
    }
    return controlIdsFinishRequest(state, state.currentIdList->matchIdForRect(state, hint, focusMode, rect),
                                   focusMode);
}

// ---- Tab ----

int32_t findNextFocusedControl(ControlIdList* const* lists, int32_t count, bool forward) {
    // Also keeps the modulo below from dividing by zero.
    if (count <= 0) {
        return 0;
    }
    int32_t current = -1;
    for (int32_t i = 0; i < count; ++i) {
        if (lists[i]->containsFocus != 0) {
            current = i;
            break;
        }
    }
    if (forward) {
        if (current >= 0 && lists[current]->nextFocusable != -1) {
            return lists[current]->nextFocusable;
        }
        // Visits the focused list last, so Tab wraps within it when no other list has a focusable
        // control. With 3 lists and the focus in list 1, the order is 2, 0, 1.
        const int32_t start = current >= 0 ? current + 1 : 0;
        for (int32_t step = 0; step < count; ++step) {
            const ControlIdList* list = lists[(start + step) % count];
            if (list->firstFocusable != -1) {
                return list->firstFocusable;
            }
        }
        return 0;
    }
    if (current >= 0 && lists[current]->previousFocusable != -1) {
        return lists[current]->previousFocusable;
    }
    // Adding count keeps the index from going negative: with the focus in list 0 of 3, start is 2
    // and the order is 2, 1, 0.
    const int32_t start = current >= 0 ? current - 1 + count : count - 1;
    for (int32_t step = 0; step < count; ++step) {
        const ControlIdList* list = lists[(start - step + count) % count];
        if (list->lastFocusable != -1) {
            return list->lastFocusable;
        }
    }
    return 0;
}

void focusNextControl(ImmediateGuiState& state, ControlIdList* const* lists, int32_t count, bool forward) {
    // With nothing focusable in any list this stores 0, which drops the focus.
    state.focusedControl = findNextFocusedControl(lists, count, forward);
}

// ---- names ----

bool NamedControlOrder::operator()(const String& a, const String& b) const {
    // Compares bytes over the shared length, then lets the shorter name come first, so "ab" sorts
    // before "abc". Equal names give false both ways, as a strict ordering requires.
    const size_t shorter = a.size() < b.size() ? a.size() : b.size();
    const int order = std::memcmp(a.c_str(), b.c_str(), shorter);
    return order != 0 ? order < 0 : a.size() < b.size();
}

void nameNextControl(ImmediateGuiState& state, const char* name) {
    // A name that no control has claimed yet is replaced, so only the latest call counts.
    if (state.pendingControlName != nullptr) {
        VIREO_DELETE(state.pendingControlName, kMemLabelFont);
        state.pendingControlName = nullptr;
    }
    state.pendingControlName = VIREO_NEW(String, kMemLabelFont, name != nullptr ? name : "");
}

void registerControlName(ImmediateGuiState& state, const String& name, int32_t id, int32_t windowId) {
    // The map is made on the first registration; registering a name again overwrites its id and
    // window.
    if (state.namedControls == nullptr) {
        state.namedControls = VIREO_NEW(NamedControlMap, kMemLabelFont);
    }
    (*state.namedControls)[name] = NamedControl{id, windowId};
}

String focusedControlName(const ImmediateGuiState& state) {
    if (state.namedControls != nullptr) {
        for (const auto& entry : *state.namedControls) {
            // The map is keyed by name, so finding an id takes a scan; if several names share the
            // id, the first in map order is returned.
            if (entry.second.controlId == state.focusedControl) {
                return entry.first;
            }
        }
    }
    return String();
}

void focusNamedControl(ImmediateGuiState& state, const String& name) {
    const NamedControl* found = nullptr;
    if (state.namedControls != nullptr) {
        const auto it = state.namedControls->find(name);
        if (it != state.namedControls->end()) {
            found = &it->second;
        }
    }
    // An unknown name clears the focus and, below, activates kNoFloatingWindow instead of leaving
    // both as they were.
    state.focusedControl = found != nullptr ? found->controlId : 0;
    if (state.windows != nullptr) {
        state.windows->activateWindow(found != nullptr ? found->windowId : kNoFloatingWindow);
    }
}

// ---- tooltips ----

void setPointerTooltip(ImmediateGuiState& state, const Utf16Text& text) {
    controlIdsSetTooltip(state.pointerTooltip, text);
}

void setFocusTooltip(ImmediateGuiState& state, const Utf16Text& text) {
    controlIdsSetTooltip(state.focusTooltip, text);
}

const Utf16Text* currentTooltip(const ImmediateGuiState& state) {
    // The tooltip under the pointer wins over the focused control's, and an empty text counts as
    // none.
    if (state.pointerTooltip != nullptr && state.pointerTooltip->length > 0) {
        return state.pointerTooltip;
    }
    if (state.focusTooltip != nullptr && state.focusTooltip->length > 0) {
        return state.focusTooltip;
    }
    return nullptr;
}

} // namespace vireo
