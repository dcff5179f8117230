/*
 * Gives the device a table of typed OpenGL function pointers and the means to fill it.
 * d3d9GlResolve looks a name up and stores the address in an entry; from then on the device's
 * methods call that entry like a plain function, usually through a reference to the table. An
 * entry starts out null and its call operator doesn't test for that, so resolving has to succeed
 * before the first call through it. The signatures spell OpenGL's types as fixed-width C++ ones,
 * and the compiler can't check them against the driver.
 */
#pragma once
// The OpenGL entry points of the Direct3D 9 layer's drawing half, fetched by name once the device's
// context is current (D3D9GlDevice::loadFunctions), and the OpenGL names they take (the values of the
// OpenGL headers, which the layer does not include).

#include "core/log/Log.h"
#include "host/GlContext.h"
#include "host/d3d9/D3D9GlDevice.h"
#include "host/d3d9/D3D9HostInternal.h"

#include <cstdint>

namespace vireo::host {

// One entry point: called as the function it holds, and counted (d3d9GlCallCount), so that a test can see
// how many native calls a frame sends.
template <typename Signature> struct D3D9GlEntry;
// Only a function signature matches this specialization; the primary template has no body, so
// another kind of type fails to compile. For example, void*(uint32_t, uint32_t) splits into the
// Result void* and two uint32_t arguments.
template <typename Result, typename... Arguments> struct D3D9GlEntry<Result(Arguments...)> {
    Result (*function)(Arguments...) = nullptr;
    // Being const lets methods call entries through a const Functions&, as applyFog does. Pointer
    // arguments pass through untouched, so what they point to must meet OpenGL's own lifetime
    // rules.
    Result operator()(Arguments... arguments) const {
        d3d9CountGlCall();
        // Returning the call's result directly also compiles when Result is void, so one template
        // serves both kinds.
        return function(arguments...);
    }
};

// Nested in D3D9GlDevice but defined here, so code that uses the members of *m_functions must
// include this header. A new entry needs a matching d3d9GlResolve call as well, as
// loadFixedFunctionFunctions does for its group.
struct D3D9GlDevice::Functions {
    // Contexts, targets, clears and read-back.
    D3D9GlEntry<uint32_t()> getError;
    // applyTextureCoordinates calls this and disable directly for texture generation, because
    // those switches belong to the selected texture unit; lighting and fog go through
    // setCapability.
    D3D9GlEntry<void(uint32_t)> enable;
    D3D9GlEntry<void(uint32_t)> disable;
    D3D9GlEntry<void(int32_t, int32_t, int32_t, int32_t)> scissor;
    D3D9GlEntry<void(int32_t, int32_t, int32_t, int32_t)> viewport;
    D3D9GlEntry<void(double, double)> depthRange;
    D3D9GlEntry<void(float, float, float, float)> clearColor;
    D3D9GlEntry<void(double)> clearDepth;
    D3D9GlEntry<void(int32_t)> clearStencil;
    D3D9GlEntry<void(uint32_t)> clear;
    D3D9GlEntry<void(uint8_t, uint8_t, uint8_t, uint8_t)> colorMask;
    D3D9GlEntry<void(uint8_t)> depthMask;
    D3D9GlEntry<void(uint32_t)> stencilMask;
    D3D9GlEntry<void(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, void*)> readPixels;
    D3D9GlEntry<void(uint32_t, int32_t)> pixelStorei;
    D3D9GlEntry<void()> flush;
    D3D9GlEntry<void(int32_t, uint32_t*)> genFramebuffers;
    D3D9GlEntry<void(int32_t, const uint32_t*)> deleteFramebuffers;
    D3D9GlEntry<void(uint32_t, uint32_t)> bindFramebuffer;
    D3D9GlEntry<void(uint32_t, uint32_t, uint32_t, uint32_t)> framebufferRenderbuffer;
    D3D9GlEntry<void(uint32_t, uint32_t, uint32_t, uint32_t, int32_t)> framebufferTexture2D;
    D3D9GlEntry<void(int32_t, uint32_t*)> genRenderbuffers;
    D3D9GlEntry<void(int32_t, const uint32_t*)> deleteRenderbuffers;
    D3D9GlEntry<void(uint32_t, uint32_t)> bindRenderbuffer;
    D3D9GlEntry<void(uint32_t, int32_t, uint32_t, int32_t, int32_t)> renderbufferStorageMultisample;
    // Both rectangles are given as corner pairs (x0, y0, x1, y1), not as a corner and a size; the
    // buffer mask and the filter follow.
    D3D9GlEntry<void(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t,
                     uint32_t)>
        blitFramebuffer;
    D3D9GlEntry<void(int32_t, const uint32_t*)> drawBuffers;
    D3D9GlEntry<void(uint32_t)> readBuffer;
    D3D9GlEntry<void*(uint32_t, uint32_t)> fenceSync;
    // The timeout is in nanoseconds: 1000000 waits for at most a millisecond.
    D3D9GlEntry<uint32_t(void*, uint32_t, uint64_t)> clientWaitSync;
    D3D9GlEntry<void(void*)> deleteSync;
    // Buffers, vertex arrays and drawing.
    D3D9GlEntry<void(int32_t, uint32_t*)> genBuffers;
    D3D9GlEntry<void(int32_t, const uint32_t*)> deleteBuffers;
    D3D9GlEntry<void(uint32_t, uint32_t)> bindBuffer;
    D3D9GlEntry<void(uint32_t, intptr_t, const void*, uint32_t)> bufferData;
    D3D9GlEntry<void(uint32_t, intptr_t, intptr_t, const void*)> bufferSubData;
    D3D9GlEntry<void(uint32_t)> enableClientState;
    D3D9GlEntry<void(uint32_t)> disableClientState;
    // Selects the unit that texCoordPointer and the texture coordinate array's client state act
    // on; activeTexture has no effect on those.
    D3D9GlEntry<void(uint32_t)> clientActiveTexture;
    D3D9GlEntry<void(int32_t, uint32_t, int32_t, const void*)> vertexPointer;
    D3D9GlEntry<void(uint32_t, int32_t, const void*)> normalPointer;
    D3D9GlEntry<void(int32_t, uint32_t, int32_t, const void*)> colorPointer;
    D3D9GlEntry<void(int32_t, uint32_t, int32_t, const void*)> texCoordPointer;
    D3D9GlEntry<void(float, float, float, float)> color4f;
    D3D9GlEntry<void(uint32_t, float, float, float, float)> multiTexCoord4f;
    D3D9GlEntry<void(uint32_t, int32_t, int32_t)> drawArrays;
    // The last argument is added to each index after it is read: index 3 with a base of 100
    // fetches vertex 103.
    D3D9GlEntry<void(uint32_t, int32_t, uint32_t, const void*, int32_t)> drawElementsBaseVertex;
    // Selects the matrix that loadMatrixf, loadIdentity and multMatrixf change.
    // applyTextureCoordinates switches back to the modelview after each stage, so its texture
    // matrix loads don't leave the mode changed.
    D3D9GlEntry<void(uint32_t)> matrixMode;
    D3D9GlEntry<void(const float*)> loadMatrixf;
    D3D9GlEntry<void()> loadIdentity;
    // Render states.
    D3D9GlEntry<void(uint32_t, uint32_t, uint32_t, uint32_t)> blendFuncSeparate;
    D3D9GlEntry<void(uint32_t, uint32_t)> blendEquationSeparate;
    D3D9GlEntry<void(float, float, float, float)> blendColor;
    D3D9GlEntry<void(uint32_t)> depthFunc;
    D3D9GlEntry<void(uint32_t)> cullFace;
    D3D9GlEntry<void(uint32_t)> frontFace;
    D3D9GlEntry<void(uint32_t, uint32_t)> polygonMode;
    D3D9GlEntry<void(uint32_t, float)> alphaFunc;
    D3D9GlEntry<void(uint32_t)> shadeModel;
    // Textures.
    D3D9GlEntry<void(int32_t, uint32_t*)> genTextures;
    D3D9GlEntry<void(int32_t, const uint32_t*)> deleteTextures;
    D3D9GlEntry<void(uint32_t, uint32_t)> bindTexture;
    // The texture matrix and the texture generation settings are kept per unit, so the unit must
    // be selected before either is set.
    D3D9GlEntry<void(uint32_t)> activeTexture;
    D3D9GlEntry<void(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, const void*)>
        texImage2D;
    D3D9GlEntry<void(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t,
                     const void*)>
        texImage3D;
    D3D9GlEntry<void(uint32_t, int32_t, uint32_t, int32_t, int32_t, int32_t, int32_t, const void*)>
        compressedTexImage2D;
    D3D9GlEntry<void(uint32_t, int32_t, uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const void*)>
        compressedTexImage3D;
    D3D9GlEntry<void(uint32_t, uint32_t, int32_t)> texParameteri;
    D3D9GlEntry<void(uint32_t, uint32_t, float)> texParameterf;
    D3D9GlEntry<void(uint32_t, uint32_t, const float*)> texParameterfv;
    D3D9GlEntry<void(uint32_t, uint32_t, const int32_t*)> texParameteriv;
    D3D9GlEntry<void(uint32_t, uint32_t, int32_t)> texEnvi;
    D3D9GlEntry<void(uint32_t, uint32_t, const float*)> texEnvfv;
    D3D9GlEntry<void(uint32_t)> generateMipmap;
    D3D9GlEntry<const uint8_t*(uint32_t, uint32_t)> getStringi;
    D3D9GlEntry<void(uint32_t, int32_t*)> getIntegerv;
    // Programs.
    D3D9GlEntry<uint32_t(uint32_t)> createShader;
    D3D9GlEntry<void(uint32_t, int32_t, const char* const*, const int32_t*)> shaderSource;
    D3D9GlEntry<void(uint32_t)> compileShader;
    D3D9GlEntry<void(uint32_t, uint32_t, int32_t*)> getShaderiv;
    D3D9GlEntry<void(uint32_t, int32_t, int32_t*, char*)> getShaderInfoLog;
    D3D9GlEntry<void(uint32_t)> deleteShader;
    D3D9GlEntry<uint32_t()> createProgram;
    D3D9GlEntry<void(uint32_t, uint32_t)> attachShader;
    // Takes effect at the next linkProgram, so it must come before the link.
    D3D9GlEntry<void(uint32_t, uint32_t, const char*)> bindAttribLocation;
    D3D9GlEntry<void(uint32_t)> linkProgram;
    D3D9GlEntry<void(uint32_t, uint32_t, int32_t*)> getProgramiv;
    D3D9GlEntry<void(uint32_t, int32_t, int32_t*, char*)> getProgramInfoLog;
    D3D9GlEntry<void(uint32_t)> deleteProgram;
    D3D9GlEntry<void(uint32_t)> useProgram;
    // Gives -1 for a name that isn't an active uniform; the uniform calls silently ignore that
    // location.
    D3D9GlEntry<int32_t(uint32_t, const char*)> getUniformLocation;
    D3D9GlEntry<void(int32_t, int32_t)> uniform1i;
    D3D9GlEntry<void(int32_t, int32_t, const int32_t*)> uniform1iv;
    // The count is in vectors, not floats: a count of 2 reads 8 floats.
    D3D9GlEntry<void(int32_t, int32_t, const float*)> uniform4fv;
    D3D9GlEntry<void(int32_t, int32_t, const int32_t*)> uniform4iv;
    D3D9GlEntry<void(uint32_t)> enableVertexAttribArray;
    D3D9GlEntry<void(uint32_t)> disableVertexAttribArray;
    D3D9GlEntry<void(uint32_t, int32_t, uint32_t, uint8_t, int32_t, const void*)> vertexAttribPointer;
    D3D9GlEntry<void(uint32_t, float, float, float, float)> vertexAttrib4f;
    // Fixed-function vertex processing.
    D3D9GlEntry<void(const float*)> multMatrixf;
    // OpenGL transforms a light's position and spot direction by the modelview in force at the
    // time of the call and stores the result. Loading the world matrix later, as applyTransforms
    // does, therefore doesn't move the lights.
    D3D9GlEntry<void(uint32_t, uint32_t, const float*)> lightfv;
    // A spot cutoff must lie between 0 and 90 degrees or be exactly 180, which means no cone.
    // applyLighting halves the full angle Phi: 1.0 radian gives about 28.6 degrees.
    D3D9GlEntry<void(uint32_t, uint32_t, float)> lightf;
    D3D9GlEntry<void(uint32_t, uint32_t, const float*)> materialfv;
    // A shininess outside 0 to 128 is an OpenGL error and leaves the old value, hence the clamp in
    // applyLighting: a Power of 200 is sent as 128.
    D3D9GlEntry<void(uint32_t, uint32_t, float)> materialf;
    D3D9GlEntry<void(uint32_t, const float*)> lightModelfv;
    D3D9GlEntry<void(uint32_t, int32_t)> lightModeli;
    // Call it before enabling colour material, as applyLighting does: once enabled, the current
    // colour overwrites whichever material colour is selected at that moment.
    D3D9GlEntry<void(uint32_t, uint32_t)> colorMaterial;
    D3D9GlEntry<void(uint32_t, int32_t)> fogi;
    D3D9GlEntry<void(uint32_t, float)> fogf;
    D3D9GlEntry<void(uint32_t, const float*)> fogfv;
    D3D9GlEntry<void(uint32_t, uint32_t)> hint;
    D3D9GlEntry<void(uint32_t, uint32_t, int32_t)> texGeni;
    // An eye plane is multiplied by the inverse of the modelview when it is set, so
    // applyTextureCoordinates has to run before applyTransforms loads the view and world matrices.
    D3D9GlEntry<void(uint32_t, uint32_t, const float*)> texGenfv;
};

// Fetches one entry point by name; false, with a log line, when the driver lacks it.
template <typename Function> bool d3d9GlResolve(Function& out, const char* name) {
    // Writes the entry even when the lookup fails, so an address held from before is replaced by
    // null.
    out = reinterpret_cast<Function>(getGlProcAddress(name));
    if (out == nullptr) {
        logPrintf("Direct3D 9 layer: the OpenGL driver lacks %s\n", name);
        // In a chain of && such as loadFixedFunctionFunctions, false ends the chain: only the
        // first missing name is logged and the entries after it are not fetched.
        return false;
    }
    return true;
}

// The more specialized overload, chosen for a D3D9GlEntry. It hands on the raw pointer inside,
// which matches only the general template, so the call doesn't recurse.
template <typename Signature> bool d3d9GlResolve(D3D9GlEntry<Signature>& out, const char* name) {
    return d3d9GlResolve(out.function, name);
}

} // namespace vireo::host
