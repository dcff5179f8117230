// The immediate-mode GUI's state as the input side reads it.

#include "input/ImmediateGuiState.h"

namespace vireo {

namespace {

ImmediateGuiState* g_immediateGuiState = nullptr;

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

} // namespace vireo
