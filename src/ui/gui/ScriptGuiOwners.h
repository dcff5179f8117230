#pragma once
// Script components as GUI owners: a component whose class defines the GUI method joins the dispatcher's
// owner list when it joins the update lists, and its GUI call brackets the managed method with the clip
// stack, the owner's control ids and the engine script's begin and end entry points. The managed runtime
// side of the GUI (the reset before every event, the window functions, the exit exception) is reached
// through the engine script's GUI runtime class.

#include <cstdint>

namespace vireo {

class ControlIdList;
class ScriptComponent;

// The managed class and its static methods.
inline constexpr char kGuiRuntimeClassName[] = "GuiRuntime";
inline constexpr char kGuiResetMethodName[] = "ResetForEvent";
inline constexpr char kGuiBeginMethodName[] = "BeginOwner";
inline constexpr char kGuiEndMethodName[] = "EndOwner";
inline constexpr char kGuiExitTestMethodName[] = "IsExitException";
inline constexpr char kGuiWindowMethodName[] = "RunWindow";

// The component's GUI call: whether the current event ended as used. False at once without a managed
// instance or a GUI method.
bool runScriptComponentGui(ScriptComponent& component, int32_t layoutFlag, int32_t mode);
ControlIdList* getScriptComponentControlIdList(ScriptComponent& component);
// Installs the script components' owner hooks and the GUI's runtime hooks over the managed runtime.
void installScriptGuiOwners();

} // namespace vireo
