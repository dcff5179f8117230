#include "resources/AntiAliasingFit.h"

#include "gfx/device/VideoMemory.h"

#include <algorithm>

namespace vireo {

namespace {

// The kilobytes the buffers of one pixel take at that sample count, for the whole size; 32-bit arithmetic
// as designed (a size whose product overflows is refused by the caller's limit long before).
int32_t antiAliasingNeedKilobytes(int32_t width, int32_t height, int32_t colorBytes, int32_t extraBytes,
                                  int32_t depthBytes, int32_t samples) {
    const int64_t perPixel =
        static_cast<int64_t>(colorBytes + depthBytes) * std::max(samples, 1) + extraBytes;
    return static_cast<int32_t>(perPixel * width * height / 1024);
}

} // namespace

int32_t fitAntiAliasingToVideoMemory(int32_t width, int32_t height, int32_t colorBytesPerSample,
                                     int32_t extraBytesPerPixel, int32_t depthBytesPerSample,
                                     int32_t samples) {
    if (!isVideoMemoryKnown()) {
        return 0;
    }
    const int32_t videoKb = static_cast<int32_t>(getVideoMemoryAmount() * kVideoMemoryKilobytesPerUnit);
    const int32_t budgetKb =
        static_cast<int32_t>(static_cast<float>(videoKb) * kAntiAliasingVideoMemoryShare);
    const int32_t limitKb =
        std::min({videoKb - kAntiAliasingReservedKilobytes, kAntiAliasingMaximumKilobytes, budgetKb});
    while (antiAliasingNeedKilobytes(width, height, colorBytesPerSample, extraBytesPerPixel,
                                     depthBytesPerSample, samples) >= limitKb) {
        samples /= 2;
        if (samples <= 1) {
            break;
        }
    }
    return samples == 1 ? 0 : samples;
}

} // namespace vireo
