#pragma once
// The clipboard's script unit: its text, and the caret's flash rate of the desktop.

namespace vireo {

// The caret's flash rate is this over its interval in milliseconds: flashes per second.
inline constexpr float kCaretFlashRateScale = 1000.0f;

void registerClipboardBindings();

} // namespace vireo
