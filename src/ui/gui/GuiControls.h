#pragma once
// The native control behaviours of the immediate-mode GUI: the button, the toggle and the label. Each asks
// for its id, reads the event as its id sees it and draws with its style on repaint.

#include "math/Rect.h"

#include <cstdint>

namespace vireo {

struct ControlContent;
struct ControlStyle;
struct ImmediateGuiState;

// The id hint of buttons.
inline constexpr int32_t kButtonControlHint = 0x77471352;

// True when the button was clicked (released inside, or Space while it has the focus).
bool runButton(ImmediateGuiState& state, const Rect& rect, const ControlContent& content,
               const ControlStyle& style);
bool buttonLogic(ImmediateGuiState& state, const Rect& rect, const ControlContent& content,
                 const ControlStyle& style, int32_t id);
// The toggle's new value.
bool toggleLogic(ImmediateGuiState& state, const Rect& rect, bool value, const ControlContent& content,
                 const ControlStyle& style, int32_t id);
void drawLabel(ImmediateGuiState& state, const Rect& rect, const ControlContent& content,
               const ControlStyle& style);

} // namespace vireo
