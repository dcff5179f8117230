#pragma once
// The OpenGL entry points the desktop OpenGL device calls, in one table asked of the driver by name once a
// context is current (GL 1.1 ones included, so that every call goes through the table). A missing optional
// entry stays null and turns its feature off. The counting layer replaces every entry with a wrapper that
// counts the call and forwards it, so tests and benchmarks can see how many calls reach the driver.

#include <cstdint>

namespace vireo {

// X(member, GL name, result type, parameter list, argument list, required)
#define VIREO_GL_DEVICE_ENTRY_POINTS(X)                                                                      \
    X(enable, "glEnable", void, (uint32_t cap), (cap), true)                                                 \
    X(disable, "glDisable", void, (uint32_t cap), (cap), true)                                               \
    X(isEnabled, "glIsEnabled", uint8_t, (uint32_t cap), (cap), true)                                        \
    X(colorMask, "glColorMask", void, (uint8_t r, uint8_t g, uint8_t b, uint8_t a), (r, g, b, a), true)      \
    X(blendFunc, "glBlendFunc", void, (uint32_t s, uint32_t d), (s, d), true)                                \
    X(blendFuncSeparate, "glBlendFuncSeparate", void, (uint32_t sc, uint32_t dc, uint32_t sa, uint32_t da),  \
      (sc, dc, sa, da), false)                                                                               \
    X(blendEquation, "glBlendEquation", void, (uint32_t mode), (mode), false)                                \
    X(blendEquationSeparate, "glBlendEquationSeparate", void, (uint32_t c, uint32_t a), (c, a), false)       \
    X(alphaFunc, "glAlphaFunc", void, (uint32_t func, float ref), (func, ref), true)                         \
    X(cullFace, "glCullFace", void, (uint32_t mode), (mode), true)                                           \
    X(frontFace, "glFrontFace", void, (uint32_t mode), (mode), true)                                         \
    X(polygonOffset, "glPolygonOffset", void, (float factor, float units), (factor, units), true)            \
    X(polygonMode, "glPolygonMode", void, (uint32_t face, uint32_t mode), (face, mode), true)                \
    X(depthFunc, "glDepthFunc", void, (uint32_t func), (func), true)                                         \
    X(depthMask, "glDepthMask", void, (uint8_t flag), (flag), true)                                          \
    X(stencilFunc, "glStencilFunc", void, (uint32_t func, int32_t ref, uint32_t mask), (func, ref, mask),    \
      true)                                                                                                  \
    X(stencilOp, "glStencilOp", void, (uint32_t fail, uint32_t zfail, uint32_t zpass), (fail, zfail, zpass), \
      true)                                                                                                  \
    X(stencilFuncSeparate, "glStencilFuncSeparate", void,                                                    \
      (uint32_t face, uint32_t func, int32_t ref, uint32_t mask), (face, func, ref, mask), false)            \
    X(stencilOpSeparate, "glStencilOpSeparate", void,                                                        \
      (uint32_t face, uint32_t fail, uint32_t zfail, uint32_t zpass), (face, fail, zfail, zpass), false)     \
    X(stencilMask, "glStencilMask", void, (uint32_t mask), (mask), true)                                     \
    X(clearColor, "glClearColor", void, (float r, float g, float b, float a), (r, g, b, a), true)            \
    X(clearDepth, "glClearDepth", void, (double depth), (depth), true)                                       \
    X(clearStencil, "glClearStencil", void, (int32_t s), (s), true)                                          \
    X(clear, "glClear", void, (uint32_t mask), (mask), true)                                                 \
    X(viewport, "glViewport", void, (int32_t x, int32_t y, int32_t w, int32_t h), (x, y, w, h), true)        \
    X(scissor, "glScissor", void, (int32_t x, int32_t y, int32_t w, int32_t h), (x, y, w, h), true)          \
    X(matrixMode, "glMatrixMode", void, (uint32_t mode), (mode), true)                                       \
    X(loadMatrixf, "glLoadMatrixf", void, (const float* m), (m), true)                                       \
    X(multMatrixf, "glMultMatrixf", void, (const float* m), (m), true)                                       \
    X(getFloatv, "glGetFloatv", void, (uint32_t name, float* values), (name, values), true)                  \
    X(fogf, "glFogf", void, (uint32_t name, float value), (name, value), true)                               \
    X(hint, "glHint", void, (uint32_t target, uint32_t mode), (target, mode), true)                          \
    X(lightModelf, "glLightModelf", void, (uint32_t name, float value), (name, value), true)                 \
    X(shadeModel, "glShadeModel", void, (uint32_t mode), (mode), true)                                       \
    X(useProgram, "glUseProgram", void, (uint32_t program), (program), false)                                \
    X(bindBuffer, "glBindBuffer", void, (uint32_t target, uint32_t buffer), (target, buffer), false)         \
    X(finish, "glFinish", void, (), (), true)                                                                \
    X(flush, "glFlush", void, (), (), true)                                                                  \
    X(readPixels, "glReadPixels", void,                                                                      \
      (int32_t x, int32_t y, int32_t w, int32_t h, uint32_t format, uint32_t type, void* pixels),            \
      (x, y, w, h, format, type, pixels), true)                                                              \
    X(begin, "glBegin", void, (uint32_t mode), (mode), true)                                                 \
    X(end, "glEnd", void, (), (), true)                                                                      \
    X(vertex3f, "glVertex3f", void, (float x, float y, float z), (x, y, z), true)                            \
    X(normal3f, "glNormal3f", void, (float x, float y, float z), (x, y, z), true)                            \
    X(color4f, "glColor4f", void, (float r, float g, float b, float a), (r, g, b, a), true)                  \
    X(texCoord3f, "glTexCoord3f", void, (float s, float t, float r), (s, t, r), true)                        \
    X(deleteFramebuffers, "glDeleteFramebuffers", void, (int32_t n, const uint32_t* names), (n, names),      \
      false)                                                                                                 \
    X(bindFramebuffer, "glBindFramebuffer", void, (uint32_t target, uint32_t name), (target, name), false)

struct GlDeviceEntryPoints {
#define VIREO_GL_ENTRY_MEMBER(member, name, result, params, args, required) result(*member) params = nullptr;
    VIREO_GL_DEVICE_ENTRY_POINTS(VIREO_GL_ENTRY_MEMBER)
#undef VIREO_GL_ENTRY_MEMBER
};

// The table the device calls through.
GlDeviceEntryPoints& getGlDeviceEntryPoints();
// Asks the driver for every entry (needs a current context); false when a required one is missing.
bool loadGlDeviceEntryPoints();

// The counting layer: while installed, every non-null entry counts its calls (all entries together and per
// entry) and forwards to the driver's. Removing it puts the driver's entries back.
void installGlCallCounter();
void removeGlCallCounter();
bool isGlCallCounterInstalled();
uint64_t getGlCallCount();
// The calls of one entry, by its GL name ("glEnable"); 0 for an unknown name.
uint64_t getGlCallCount(const char* glName);
void resetGlCallCounts();

} // namespace vireo
