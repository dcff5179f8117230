#pragma once
// The input events scripts hold (made, copied and freed with their managed object, their fields, their type
// as the GUI and one control see it, and the next event of the frame's queue), with two constants of the
// GUI's layout code: white and the identity matrix. Their unit is the sixth GUI layout unit.

namespace vireo {

inline constexpr char kInputEventBindingsGoneText[] = "The input event has been released or was never made";

// The unit's registration function; its name is the unit's place among the GUI layout units (the sixth).
void registerGuiLayoutBindings6();

} // namespace vireo
