#pragma once
// The input manager as scripts reach it: keys by code and by name, mouse buttons, the pointer and the
// wheel, named axes and buttons, the frame's typed text and the composition state, the connected
// controllers' names and a reset of all input; fixed answers for the motion, orientation, compass and touch
// sensors this platform does not have; and the lists of live objects of a managed type.

namespace vireo {

// The exception texts of unknown keys and of the motion events, and the log line of a touch read on a
// platform without touch input.
inline constexpr char kInputBindingsBadKeyCodeText[] = "Key code %d is not a key (codes run from 1 to 569)";
inline constexpr char kInputBindingsUnknownKeyNameText[] = "\"%s\" is not the name of a key";
inline constexpr char kInputBindingsNoMotionEventText[] =
    "There is no motion event %d: this platform has none";
inline constexpr char kInputBindingsNoTouchLine[] = "Touch input is not supported on this platform";

void registerInputBindings2();

} // namespace vireo
