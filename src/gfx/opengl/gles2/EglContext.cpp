/*
 * Holds the EGL state of the OpenGL ES 2 device in one static record and hands it to the shared
 * EGL functions, so that creation, buffer swap and teardown act on the same context.
 */
#include "gfx/opengl/gles2/EglContext.h"

#include "core/log/Log.h"

namespace vireo {

namespace {

EglContextState g_egl;

EglContextRequest gles2Request() {
    EglContextRequest request;
    request.name = "OpenGL ES 2";
    request.clientVersion = 2;
    request.renderableBit = 0x0004;
    request.alphaSize = 8;
    request.stencilSize = 8;
    request.samples = 0;
    return request;
}

} // namespace

EglContextState& getEglContextState() {
    return g_egl;
}

bool createEglWindowContext(host::WindowHandle window) {
    return createGlesEglWindowContext(g_egl, gles2Request(), window);
}

bool createEglContextForMainWindow() {
    const host::WindowHandle window = getEglMainWindow();
    if (window == 0) {
        VIREO_REPORT_ERROR("OpenGL ES 2: there is no main window to render into");
        return false;
    }
    // A failed set-up shows in the state's context field, which the device creation tests for null
    // before it calls GL.
    createEglWindowContext(window);
    return true;
}

void destroyEglContext() {
    destroyGlesEglContext(g_egl);
}

void releaseEglContext() {
    releaseGlesEglContext(g_egl);
}

uint32_t swapEglBuffers() {
    return swapGlesEglBuffers(g_egl);
}

} // namespace vireo
