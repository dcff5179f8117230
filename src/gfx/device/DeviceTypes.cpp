// The routines of the device's small value types: primitive counts of a topology, the screen's memory
// record and the frame statistics' counters.

#include "gfx/device/DeviceTypes.h"

namespace vireo {

int32_t primitiveCountForTopology(int32_t topology, int32_t n) {
    int32_t count = 0;
    switch (topology) {
    case kTopologyTriangles:
        count = n / 3;
        break;
    case kTopologyTriangleStrip:
        count = n - 2;
        break;
    case kTopologyQuads:
        // Dividing before doubling drops an incomplete quad: 7 indices give 1 quad, so 2
        // triangles, where 7 * 2 / 4 would give 3.
        count = (n / 4) * 2;
        break;
    case kTopologyLines:
        count = n / 2;
        break;
    case kTopologyLineStrip:
        count = n - 1;
        break;
    case kTopologyPoints:
        count = n;
        break;
    default:
        count = 0;
        break;
    }
    // The strip cases subtract, so a single vertex in a triangle strip gives -1 here and is
    // returned as 0.
    return count > 0 ? count : 0;
}

void ScreenMemoryRecord::set(int32_t newWidth, int32_t newHeight, int32_t front, int32_t color, int32_t depth,
                             int32_t sampleCount) {
    width = newWidth;
    height = newHeight;
    if (front >= 0) {
        frontBytesPerPixel = front;
    }
    if (color >= 0) {
        colorBytesPerPixel = color;
    }
    if (depth >= 0) {
        depthBytesPerPixel = depth;
    }
    if (sampleCount >= 0) {
        samples = sampleCount;
    }
    // Only colour and depth are multiplied by the samples, and 0 samples count as one. The default
    // record gives (4 + 4) x 1 + 4 = 12 bytes, and 64 x 12 x 64 is its initial 0xC000.
    const int64_t perPixel =
        static_cast<int64_t>(colorBytesPerPixel + depthBytesPerPixel) * (samples > 1 ? samples : 1) +
        frontBytesPerPixel;
    // Widening the width first keeps the whole product in 64 bits.
    memory = static_cast<int64_t>(width) * perPixel * height;
}

void FrameStats::clearCounters() {
    drawCalls = 0;
    batches = 0;
    primitives = 0;
    vertices = 0;
    batchTicks = 0;
    renderTargetChanges = 0;
    timerRunning = 0;
    startTime = 0.0;
    elapsedTime = 0.0;
}

} // namespace vireo
