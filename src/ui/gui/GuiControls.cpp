// Buttons, toggles and labels.

#include "ui/gui/GuiControls.h"

#include "ui/ControlStyle.h"
#include "ui/gui/ControlContent.h"
#include "ui/gui/ImmediateGuiState.h"

namespace vireo {

namespace {

// Compared with the event's character, not with a key code.
constexpr uint16_t kGuiSpaceCharacter = 32;

// What a press, release, drag or Space did to a control: the click result, or the value unchanged.
enum ControlOutcome { kControlNothing, kControlClicked };

// Needs currentEvent and activeControls to be non-null. A click spans two events: the press stores
// the id in activeControl, and a later release counts only for the control that holds it. An event
// acted on is marked used, so that controls run later in the pass do not react to it too.
ControlOutcome controlsPointerLogic(ImmediateGuiState& state, const Rect& rect, int32_t id, int32_t kind) {
    InputEvent& event = *state.currentEvent;
    ActiveControlState& active = *state.activeControls;
    switch (kind) {
    case kInputEventMouseDown:
        if (guiRectContains(rect, event.position)) {
            active.activeControl = id;
            event.kind = kGuiEventUsed;
        }
        return kControlNothing;
    case kInputEventMouseUp:
        if (active.activeControl == id) {
            // The hold ends wherever the release happens, but only a release inside the rect is a
            // click. Letting go outside therefore cancels the press, with changed left alone.
            active.activeControl = 0;
            event.kind = kGuiEventUsed;
            if (guiRectContains(rect, event.position)) {
                state.changed = 1;
                return kControlClicked;
            }
        }
        return kControlNothing;
    case kInputEventMouseDrag:
        if (active.activeControl == id) {
            event.kind = kGuiEventUsed;
        }
        return kControlNothing;
    case kInputEventKeyDown:
        if (event.character == kGuiSpaceCharacter && state.focusedControl == id) {
            event.kind = kGuiEventUsed;
            state.changed = 1;
            return kControlClicked;
        }
        return kControlNothing;
    default:
        return kControlNothing;
    }
}

} // namespace

bool runButton(ImmediateGuiState& state, const Rect& rect, const ControlContent& content,
               const ControlStyle& style) {
    // The id is requested on each call, before the event kind is looked at, so that the request
    // does not depend on the event.
    const int32_t id = requestControlIdForRect(state, kButtonControlHint, kFocusModeNone, rect);
    return buttonLogic(state, rect, content, style, id);
}

bool buttonLogic(ImmediateGuiState& state, const Rect& rect, const ControlContent& content,
                 const ControlStyle& style, int32_t id) {
    const int32_t kind = eventKindSeenByControl(state, *state.currentEvent, id);
    if (kind == kGuiEventRepaint) {
        style.drawForControl(state, rect, content, id, false);
        return false;
    }
    return controlsPointerLogic(state, rect, id, kind) == kControlClicked;
}

bool toggleLogic(ImmediateGuiState& state, const Rect& rect, bool value, const ControlContent& content,
                 const ControlStyle& style, int32_t id) {
    const int32_t kind = eventKindSeenByControl(state, *state.currentEvent, id);
    if (kind == kGuiEventRepaint) {
        style.drawForControl(state, rect, content, id, value);
        return value;
    }
    // The value flips only on the event that completes a click, so the caller has to store the
    // result and pass it in next time.
    return controlsPointerLogic(state, rect, id, kind) == kControlClicked ? !value : value;
}

void drawLabel(ImmediateGuiState& state, const Rect& rect, const ControlContent& content,
               const ControlStyle& style) {
    if (state.currentEvent->kind != kGuiEventRepaint) {
        return;
    }
    style.draw(state, rect, content, false, false, false, false);
    if (content.tooltip.length > 0) {
        const Vector2 pointer = state.currentEvent->position;
        // Both tests are needed: with a label from y 90 to 110 and a visible area ending at 100, a
        // pointer at 105 is in the label but sets no tooltip.
        if (guiRectContains(rect, pointer) && guiRectContains(state.clips.visibleArea, pointer)) {
            setPointerTooltip(state, content.tooltip);
        }
    }
}

} // namespace vireo
