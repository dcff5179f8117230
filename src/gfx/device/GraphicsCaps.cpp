/*
 * Keeps a single capability record, built on the first call of getGraphicsCaps and returned by
 * reference, so that writers and readers share it.
 */
#include "gfx/device/GraphicsCaps.h"

namespace vireo {

GraphicsCaps::GraphicsCaps() = default;

void GraphicsCaps::reset() {
    *this = GraphicsCaps();
}

void GraphicsCaps::computeHighEndFlag(int32_t physicalMemoryMB) {
    const bool features = hasRenderTextures != 0 && hasDepthTextures != 0 && hasFloatRenderTextures != 0 &&
                          hasMultipleRenderTargets != 0;
    const bool memory = physicalMemoryMB == 0 || physicalMemoryMB >= 450;
    // The conditional operator binds last, so all three conditions must hold for a 1.
    isHighEnd = shaderLevel >= 30 && features && memory ? 1 : 0;
}

GraphicsCaps& getGraphicsCaps() {
    static GraphicsCaps caps;
    return caps;
}

} // namespace vireo
