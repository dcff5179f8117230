// The immediate-mode GUI's state as the input side reads it.

#include "input/ImmediateGuiState.h"

#include "input/InputEvent.h"

namespace vireo {

namespace {

// Held without ownership: whoever installs a state must keep it alive until another state or null
// replaces it, because the functions below hand out or read the bare pointer.
ImmediateGuiState* g_immediateGuiState = nullptr;

// The GUI's own passes and consumed events keep their type whatever the state.
bool immediateGuiKeepsType(int32_t kind) {
    return kind == kInputEventRepaint || kind == kInputEventLayout || kind == kInputEventUsed;
}

bool immediateGuiIsPress(int32_t kind) {
    return kind == kInputEventMouseDown || kind == kInputEventMouseUp || kind == kInputEventPointerA ||
           kind == kInputEventPointerB;
}

bool immediateGuiIsKey(int32_t kind) {
    return kind == kInputEventKeyDown || kind == kInputEventKeyUp;
}

} // namespace

ImmediateGuiState* getImmediateGuiState() {
    return g_immediateGuiState;
}

void setImmediateGuiState(ImmediateGuiState* state) {
    g_immediateGuiState = state;
}

bool doesGuiOwnKeyboard() {
    const ImmediateGuiState* state = g_immediateGuiState;
    return state != nullptr && state->keyboardOwner != nullptr && state->keyboardOwner->keyboardControl != 0;
}

int32_t eventTypeForGui(const ImmediateGuiState* state, const InputEvent& event) {
    const int32_t kind = event.kind;
    if (state == nullptr || immediateGuiKeepsType(kind)) {
        return kind;
    }
    if (!state->enabled) {
        return kInputEventIgnore;
    }
    if (immediateGuiIsPress(kind) && !state->mouseUsable) {
        return kInputEventIgnore;
    }
    return kind;
}

int32_t eventTypeForControl(const ImmediateGuiState* state, const InputEvent& event, int32_t controlId) {
    const int32_t kind = eventTypeForGui(state, event);
    // The null test comes again because the lines below read the state, while eventTypeForGui
    // accepts null.
    if (state == nullptr || immediateGuiKeepsType(kind) || kind == kInputEventIgnore) {
        return kind;
    }
    if (immediateGuiIsKey(kind)) {
        // With hot control 5 and focused control 7, both receive the key and control 3 reads it as
        // ignored. With both ids 0, no control is singled out and the key reaches whichever
        // control asks.
        const bool someoneHasKeys = state->hotControl != 0 || state->focusedControl != 0;
        const bool mine = controlId == state->hotControl || controlId == state->focusedControl;
        return someoneHasKeys && !mine ? kInputEventIgnore : kind;
    }
    // Whatever is not a key ends here, not just presses: while control 5 is hot, control 3 reads
    // every remaining type as ignored.
    return state->hotControl != 0 && controlId != state->hotControl ? kInputEventIgnore : kind;
}

} // namespace vireo
