#pragma once
// The machine and the graphics device as scripts see them: processors, memory, the device's ids, shader
// level, memory and capabilities (render targets and their formats, shadows, cube and non-power-of-two
// render textures, volume and tiled textures, compute, instancing), the device's identity texts; and a few
// script utilities: the live objects of a managed type (hidden ones too), the engine's memory totals,
// three calls that only report they are not available, and one that always raises.

#include <cstdint>

namespace vireo {

// The value the table of known graphics devices holds for a device, -1 for one it does not list.
int32_t lookupKnownGpuValue(int32_t vendorId, int32_t deviceId);

inline constexpr int32_t kRenderTextureFormatCount = 21;
inline constexpr char kRenderTextureFormatRangeText[] = "Render texture format %d does not exist (0 to 20)";
inline constexpr char kUnavailableOperationTexts[3][64] = {
    "Crash reports cannot be sent from scripts here",
    "Profiler samples cannot be taken from scripts here",
    "The memory snapshot cannot be taken from scripts here",
};
inline constexpr char kAlwaysRaisedText[] = "This operation always raises";

void registerSystemInfoBindings();

} // namespace vireo
