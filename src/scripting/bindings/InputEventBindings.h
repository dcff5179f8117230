#pragma once
// Two small script units: the clipboard (its text, and the caret's flash rate of the desktop) and the input
// events scripts hold (made, copied and freed with their managed object, their fields, their type as the
// GUI and one control see it, and the next event of the frame's queue), with two constants of the GUI's
// layout code: white and the identity matrix.

namespace vireo {

inline constexpr char kInputEventBindingsGoneText[] = "The input event has been released or was never made";
// The caret's flash rate is this over its interval in milliseconds: flashes per second.
inline constexpr float kCaretFlashRateScale = 1000.0f;

void registerClipboardBindings();
void registerGuiLayoutBindings6();

} // namespace vireo
