#pragma once
// The script bindings of the screen (the shell's screen manager, reached through ShellBindingServices.h)
// and of the device's immediate drawing: one binding unit.

#include <cstdint>

namespace vireo {

// Slots of each of the three stacks of saved device matrices; a stack holds at most one less.
inline constexpr int32_t kScreenMatrixStackSlots = 16;

// The primitive modes scripts begin drawing with.
inline constexpr int32_t kDrawingModeLines = 1;
inline constexpr int32_t kDrawingModeTriangles = 4;
inline constexpr int32_t kDrawingModeTriangleStrip = 5;
inline constexpr int32_t kDrawingModeQuads = 7;

void registerSettingsBindings();
// Empties the three matrix stacks (tests).
void resetScreenMatrixStacks();

} // namespace vireo
