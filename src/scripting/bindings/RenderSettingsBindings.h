#pragma once
// The script bindings of the scene's render settings (fog, ambient colour, halo and flare values), the
// quality levels (switching, and the current level's settings with their re-application), the colour
// space, procedural draws, the active render surfaces, the lightmap table and the mouse cursor image. The
// first stretch of the settings unit: registerSettingsBindings registers these rows with the screen rows.

namespace vireo {

struct BindingEntry;

inline constexpr unsigned kRenderSettingsBindingCount = 49;

// The kRenderSettingsBindingCount rows of this stretch.
const BindingEntry* getRenderSettingsBindingRows();

} // namespace vireo
