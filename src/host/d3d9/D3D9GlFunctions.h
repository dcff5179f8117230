#pragma once
// The OpenGL entry points of the Direct3D 9 layer's drawing half, fetched by name once the device's
// context is current (D3D9GlDevice::loadFunctions), and the OpenGL names they take (the values of the
// OpenGL headers, which the layer does not include).

#include "core/log/Log.h"
#include "host/GlContext.h"
#include "host/d3d9/D3D9GlDevice.h"

#include <cstdint>

namespace vireo::host {

struct D3D9GlDevice::Functions {
    // Contexts, targets, clears and read-back.
    uint32_t (*getError)();
    void (*enable)(uint32_t);
    void (*disable)(uint32_t);
    void (*scissor)(int32_t, int32_t, int32_t, int32_t);
    void (*viewport)(int32_t, int32_t, int32_t, int32_t);
    void (*depthRange)(double, double);
    void (*clearColor)(float, float, float, float);
    void (*clearDepth)(double);
    void (*clearStencil)(int32_t);
    void (*clear)(uint32_t);
    void (*colorMask)(uint8_t, uint8_t, uint8_t, uint8_t);
    void (*depthMask)(uint8_t);
    void (*stencilMask)(uint32_t);
    void (*readPixels)(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, void*);
    void (*pixelStorei)(uint32_t, int32_t);
    void (*flush)();
    void (*genFramebuffers)(int32_t, uint32_t*);
    void (*deleteFramebuffers)(int32_t, const uint32_t*);
    void (*bindFramebuffer)(uint32_t, uint32_t);
    void (*framebufferRenderbuffer)(uint32_t, uint32_t, uint32_t, uint32_t);
    void (*framebufferTexture2D)(uint32_t, uint32_t, uint32_t, uint32_t, int32_t);
    void (*genRenderbuffers)(int32_t, uint32_t*);
    void (*deleteRenderbuffers)(int32_t, const uint32_t*);
    void (*bindRenderbuffer)(uint32_t, uint32_t);
    void (*renderbufferStorageMultisample)(uint32_t, int32_t, uint32_t, int32_t, int32_t);
    void (*blitFramebuffer)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t,
                            uint32_t);
    void (*drawBuffers)(int32_t, const uint32_t*);
    void (*readBuffer)(uint32_t);
    void* (*fenceSync)(uint32_t, uint32_t);
    uint32_t (*clientWaitSync)(void*, uint32_t, uint64_t);
    void (*deleteSync)(void*);
    // Buffers, vertex arrays and drawing.
    void (*genBuffers)(int32_t, uint32_t*);
    void (*deleteBuffers)(int32_t, const uint32_t*);
    void (*bindBuffer)(uint32_t, uint32_t);
    void (*bufferData)(uint32_t, intptr_t, const void*, uint32_t);
    void (*bufferSubData)(uint32_t, intptr_t, intptr_t, const void*);
    void (*enableClientState)(uint32_t);
    void (*disableClientState)(uint32_t);
    void (*clientActiveTexture)(uint32_t);
    void (*vertexPointer)(int32_t, uint32_t, int32_t, const void*);
    void (*normalPointer)(uint32_t, int32_t, const void*);
    void (*colorPointer)(int32_t, uint32_t, int32_t, const void*);
    void (*texCoordPointer)(int32_t, uint32_t, int32_t, const void*);
    void (*color4f)(float, float, float, float);
    void (*multiTexCoord4f)(uint32_t, float, float, float, float);
    void (*drawArrays)(uint32_t, int32_t, int32_t);
    void (*drawElementsBaseVertex)(uint32_t, int32_t, uint32_t, const void*, int32_t);
    void (*matrixMode)(uint32_t);
    void (*loadMatrixf)(const float*);
    void (*loadIdentity)();
    // Render states.
    void (*blendFuncSeparate)(uint32_t, uint32_t, uint32_t, uint32_t);
    void (*blendEquationSeparate)(uint32_t, uint32_t);
    void (*blendColor)(float, float, float, float);
    void (*depthFunc)(uint32_t);
    void (*cullFace)(uint32_t);
    void (*frontFace)(uint32_t);
    void (*polygonMode)(uint32_t, uint32_t);
    void (*alphaFunc)(uint32_t, float);
    void (*shadeModel)(uint32_t);
    // Textures.
    void (*genTextures)(int32_t, uint32_t*);
    void (*deleteTextures)(int32_t, const uint32_t*);
    void (*bindTexture)(uint32_t, uint32_t);
    void (*activeTexture)(uint32_t);
    void (*texImage2D)(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t,
                       const void*);
    void (*texImage3D)(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t,
                       const void*);
    void (*compressedTexImage2D)(uint32_t, int32_t, uint32_t, int32_t, int32_t, int32_t, int32_t,
                                 const void*);
    void (*compressedTexImage3D)(uint32_t, int32_t, uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                 const void*);
    void (*texParameteri)(uint32_t, uint32_t, int32_t);
    void (*texParameterf)(uint32_t, uint32_t, float);
    void (*texParameterfv)(uint32_t, uint32_t, const float*);
    void (*texParameteriv)(uint32_t, uint32_t, const int32_t*);
    void (*texEnvi)(uint32_t, uint32_t, int32_t);
    void (*texEnvfv)(uint32_t, uint32_t, const float*);
    void (*generateMipmap)(uint32_t);
    const uint8_t* (*getStringi)(uint32_t, uint32_t);
    void (*getIntegerv)(uint32_t, int32_t*);
    // Programs.
    uint32_t (*createShader)(uint32_t);
    void (*shaderSource)(uint32_t, int32_t, const char* const*, const int32_t*);
    void (*compileShader)(uint32_t);
    void (*getShaderiv)(uint32_t, uint32_t, int32_t*);
    void (*getShaderInfoLog)(uint32_t, int32_t, int32_t*, char*);
    void (*deleteShader)(uint32_t);
    uint32_t (*createProgram)();
    void (*attachShader)(uint32_t, uint32_t);
    void (*bindAttribLocation)(uint32_t, uint32_t, const char*);
    void (*linkProgram)(uint32_t);
    void (*getProgramiv)(uint32_t, uint32_t, int32_t*);
    void (*getProgramInfoLog)(uint32_t, int32_t, int32_t*, char*);
    void (*deleteProgram)(uint32_t);
    void (*useProgram)(uint32_t);
    int32_t (*getUniformLocation)(uint32_t, const char*);
    void (*uniform1i)(int32_t, int32_t);
    void (*uniform1iv)(int32_t, int32_t, const int32_t*);
    void (*uniform4fv)(int32_t, int32_t, const float*);
    void (*uniform4iv)(int32_t, int32_t, const int32_t*);
    void (*enableVertexAttribArray)(uint32_t);
    void (*disableVertexAttribArray)(uint32_t);
    void (*vertexAttribPointer)(uint32_t, int32_t, uint32_t, uint8_t, int32_t, const void*);
    void (*vertexAttrib4f)(uint32_t, float, float, float, float);
    // Fixed-function vertex processing.
    void (*multMatrixf)(const float*);
    void (*lightfv)(uint32_t, uint32_t, const float*);
    void (*lightf)(uint32_t, uint32_t, float);
    void (*materialfv)(uint32_t, uint32_t, const float*);
    void (*materialf)(uint32_t, uint32_t, float);
    void (*lightModelfv)(uint32_t, const float*);
    void (*lightModeli)(uint32_t, int32_t);
    void (*colorMaterial)(uint32_t, uint32_t);
    void (*fogi)(uint32_t, int32_t);
    void (*fogf)(uint32_t, float);
    void (*fogfv)(uint32_t, const float*);
    void (*hint)(uint32_t, uint32_t);
    void (*texGeni)(uint32_t, uint32_t, int32_t);
    void (*texGenfv)(uint32_t, uint32_t, const float*);
};

// Fetches one entry point by name; false, with a log line, when the driver lacks it.
template <typename Function> bool d3d9GlResolve(Function& out, const char* name) {
    out = reinterpret_cast<Function>(getGlProcAddress(name));
    if (out == nullptr) {
        logPrintf("Direct3D 9 layer: the OpenGL driver lacks %s\n", name);
        return false;
    }
    return true;
}

} // namespace vireo::host
