#pragma once
// Before a back buffer with multisample anti-aliasing is made, the wanted sample count is halved until the
// buffers fit into the graphics memory the device detected.

#include <cstdint>

namespace vireo {

// The detected amount (megabytes) times this is kilobytes; the buffers may take this share of it.
inline constexpr float kVideoMemoryKilobytesPerUnit = 1024.0f;
inline constexpr float kAntiAliasingVideoMemoryShare = 0.6f;
// The limit is this far below the card's total, and never above the cap.
inline constexpr int32_t kAntiAliasingReservedKilobytes = 16384;
inline constexpr int32_t kAntiAliasingMaximumKilobytes = 262144;

// The sample count to use, 0 for no multisampling (also whenever the video memory is not known, and
// when only one sample would fit).
int32_t fitAntiAliasingToVideoMemory(int32_t width, int32_t height, int32_t colorBytesPerSample,
                                     int32_t extraBytesPerPixel, int32_t depthBytesPerSample,
                                     int32_t samples);

} // namespace vireo
