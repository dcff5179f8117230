// The OpenGL ES 3 device's own render-state setters (where its bodies differ from the OpenGL ES 2
// device's) and the plain-function forms of three setters.
#include "core/log/Log.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles3/GLES3GraphicsDevice.h"

namespace vireo {

// Both switches are off before the shared blend code runs. Min and max blend equations are core in
// OpenGL ES 3, so no support check is asked for.
void GLES3GraphicsDevice::setBlendState(DeviceStateHandle state, float alphaReference) {
    GlesBlendRules rules;
    rules.partialMaskMultisampleWorkaround = false;
    rules.minMaxNeedsSupport = false;
    applyBlendState(state, alphaReference, rules);
}

void GLES3GraphicsDevice::clear(uint32_t flags, const ColorRGBA& color, float depth, int32_t stencil) {
    clearBoundTargets(flags, color, depth, stencil);
}

// The rectangle is stored as well as sent to GL, with the same values, so that the device's copy
// and GL's state stay in step.
void GLES3GraphicsDevice::setViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    storeViewport(x, y, width, height);
    gles().glViewport(x, y, width, height);
}

// Storing also enables the scissor, as the helper's name says, so the one call leaves it set up.
void GLES3GraphicsDevice::setScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    enableAndStoreScissor(x, y, width, height);
    gles().glScissor(x, y, width, height);
}

namespace {

// Guards the three functions below: a null device is reported and the setter is skipped, so
// callers get an error message instead of a crash.
bool gles3AdapterHasDevice(const GraphicsDevice* device) {
    if (device == nullptr) {
        VIREO_REPORT_ERROR("A render-state setter was called without a device; nothing changes");
        return false;
    }
    return true;
}

} // namespace

void gles3ApplyRasterState(GraphicsDevice* device, DeviceStateHandle state) {
    if (gles3AdapterHasDevice(device)) {
        device->setRasterState(state);
    }
}

// The alpha reference and the sheet are passed through unread; just the device pointer is checked
// here.
void gles3ApplyBlendStateWithPropertyRef(GraphicsDevice* device, DeviceStateHandle state,
                                         const PropertyReference& alphaReference,
                                         const PropertySheet* sheet) {
    if (gles3AdapterHasDevice(device)) {
        device->setBlendStateWithPropertyRef(state, alphaReference, sheet);
    }
}

void gles3ApplyBlendState(GraphicsDevice* device, DeviceStateHandle state, float alphaReference) {
    if (gles3AdapterHasDevice(device)) {
        device->setBlendState(state, alphaReference);
    }
}

} // namespace vireo
