/*
 * Describes each GL function once, as a row of a macro list, and expands that list into a struct
 * of typed function pointers. The list is split into chained macros, each ending with a call to
 * the next, so passing one X to the first visits every row. Control starts with a current context
 * and a load, after which calls go through the shared table. The last column only decides whether
 * a missing entry makes the load fail; entries marked false must be tested for null before use.
 */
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
    X(bindFramebuffer, "glBindFramebuffer", void, (uint32_t target, uint32_t name), (target, name), false)   \
    VIREO_GL_DEVICE_RESOURCE_ENTRY_POINTS(X)

// Queries, textures, framebuffers and render buffers.
#define VIREO_GL_DEVICE_RESOURCE_ENTRY_POINTS(X)                                                             \
    X(getError, "glGetError", uint32_t, (), (), true)                                                        \
    X(getString, "glGetString", const uint8_t*, (uint32_t name), (name), true)                               \
    X(getIntegerv, "glGetIntegerv", void, (uint32_t name, int32_t * values), (name, values), true)           \
    X(pixelStorei, "glPixelStorei", void, (uint32_t name, int32_t value), (name, value), true)               \
    X(genTextures, "glGenTextures", void, (int32_t n, uint32_t * names), (n, names), true)                   \
    X(deleteTextures, "glDeleteTextures", void, (int32_t n, const uint32_t* names), (n, names), true)        \
    X(isTexture, "glIsTexture", uint8_t, (uint32_t name), (name), true)                                      \
    X(bindTexture, "glBindTexture", void, (uint32_t target, uint32_t name), (target, name), true)            \
    X(activeTexture, "glActiveTexture", void, (uint32_t unit), (unit), false)                                \
    X(clientActiveTexture, "glClientActiveTexture", void, (uint32_t unit), (unit), false)                    \
    X(texParameteri, "glTexParameteri", void, (uint32_t target, uint32_t name, int32_t value),               \
      (target, name, value), true)                                                                           \
    X(getTexParameteriv, "glGetTexParameteriv", void, (uint32_t target, uint32_t name, int32_t * values),    \
      (target, name, values), true)                                                                          \
    X(texParameterf, "glTexParameterf", void, (uint32_t target, uint32_t name, float value),                 \
      (target, name, value), true)                                                                           \
    X(texImage2D, "glTexImage2D", void,                                                                      \
      (uint32_t target, int32_t level, int32_t internalFormat, int32_t w, int32_t h, int32_t border,         \
       uint32_t format, uint32_t type, const void* pixels),                                                  \
      (target, level, internalFormat, w, h, border, format, type, pixels), true)                             \
    X(texSubImage2D, "glTexSubImage2D", void,                                                                \
      (uint32_t target, int32_t level, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t format,          \
       uint32_t type, const void* pixels),                                                                   \
      (target, level, x, y, w, h, format, type, pixels), true)                                               \
    X(texImage3D, "glTexImage3D", void,                                                                      \
      (uint32_t target, int32_t level, int32_t internalFormat, int32_t w, int32_t h, int32_t d,              \
       int32_t border, uint32_t format, uint32_t type, const void* pixels),                                  \
      (target, level, internalFormat, w, h, d, border, format, type, pixels), false)                         \
    X(texStorage2D, "glTexStorage2D", void,                                                                  \
      (uint32_t target, int32_t levels, uint32_t internalFormat, int32_t w, int32_t h),                      \
      (target, levels, internalFormat, w, h), false)                                                         \
    X(texPageCommitment, "glTexPageCommitmentARB", void,                                                     \
      (uint32_t target, int32_t level, int32_t x, int32_t y, int32_t z, int32_t w, int32_t h, int32_t d,     \
       uint8_t commit),                                                                                      \
      (target, level, x, y, z, w, h, d, commit), false)                                                      \
    X(getInternalformativ, "glGetInternalformativ", void,                                                    \
      (uint32_t target, uint32_t internalFormat, uint32_t name, int32_t count, int32_t * values),            \
      (target, internalFormat, name, count, values), false)                                                  \
    X(compressedTexImage2D, "glCompressedTexImage2D", void,                                                  \
      (uint32_t target, int32_t level, uint32_t internalFormat, int32_t w, int32_t h, int32_t border,        \
       int32_t size, const void* data),                                                                      \
      (target, level, internalFormat, w, h, border, size, data), false)                                      \
    X(copyTexSubImage2D, "glCopyTexSubImage2D", void,                                                        \
      (uint32_t target, int32_t level, int32_t dx, int32_t dy, int32_t x, int32_t y, int32_t w, int32_t h),  \
      (target, level, dx, dy, x, y, w, h), true)                                                             \
    X(generateMipmap, "glGenerateMipmap", void, (uint32_t target), (target), false)                          \
    X(genFramebuffers, "glGenFramebuffers", void, (int32_t n, uint32_t * names), (n, names), false)          \
    X(framebufferTexture2D, "glFramebufferTexture2D", void,                                                  \
      (uint32_t target, uint32_t attachment, uint32_t textureTarget, uint32_t texture, int32_t level),       \
      (target, attachment, textureTarget, texture, level), false)                                            \
    X(framebufferRenderbuffer, "glFramebufferRenderbuffer", void,                                            \
      (uint32_t target, uint32_t attachment, uint32_t renderbufferTarget, uint32_t renderbuffer),            \
      (target, attachment, renderbufferTarget, renderbuffer), false)                                         \
    X(checkFramebufferStatus, "glCheckFramebufferStatus", uint32_t, (uint32_t target), (target), false)      \
    X(genRenderbuffers, "glGenRenderbuffers", void, (int32_t n, uint32_t * names), (n, names), false)        \
    X(deleteRenderbuffers, "glDeleteRenderbuffers", void, (int32_t n, const uint32_t* names), (n, names),    \
      false)                                                                                                 \
    X(bindRenderbuffer, "glBindRenderbuffer", void, (uint32_t target, uint32_t name), (target, name), false) \
    X(renderbufferStorage, "glRenderbufferStorage", void,                                                    \
      (uint32_t target, uint32_t format, int32_t w, int32_t h), (target, format, w, h), false)               \
    X(renderbufferStorageMultisample, "glRenderbufferStorageMultisample", void,                              \
      (uint32_t target, int32_t samples, uint32_t format, int32_t w, int32_t h),                             \
      (target, samples, format, w, h), false)                                                                \
    X(blitFramebuffer, "glBlitFramebuffer", void,                                                            \
      (int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t dx0, int32_t dy0, int32_t dx1,            \
       int32_t dy1, uint32_t mask, uint32_t filter),                                                         \
      (sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter), false)                                         \
    X(drawBuffer, "glDrawBuffer", void, (uint32_t buffer), (buffer), true)                                   \
    X(drawBuffers, "glDrawBuffers", void, (int32_t n, const uint32_t* buffers), (n, buffers), false)         \
    X(readBuffer, "glReadBuffer", void, (uint32_t buffer), (buffer), true)                                   \
    VIREO_GL_DEVICE_FIXED_FUNCTION_ENTRY_POINTS(X)

// The fixed-function pipeline, client arrays and buffer objects.
#define VIREO_GL_DEVICE_FIXED_FUNCTION_ENTRY_POINTS(X)                                                       \
    X(texEnvi, "glTexEnvi", void, (uint32_t target, uint32_t name, int32_t value), (target, name, value),    \
      true)                                                                                                  \
    X(texEnvf, "glTexEnvf", void, (uint32_t target, uint32_t name, float value), (target, name, value),      \
      true)                                                                                                  \
    X(texEnvfv, "glTexEnvfv", void, (uint32_t target, uint32_t name, const float* values),                   \
      (target, name, values), true)                                                                          \
    X(texGeni, "glTexGeni", void, (uint32_t coord, uint32_t name, int32_t value), (coord, name, value),      \
      true)                                                                                                  \
    X(texGenfv, "glTexGenfv", void, (uint32_t coord, uint32_t name, const float* values),                    \
      (coord, name, values), true)                                                                           \
    X(lightfv, "glLightfv", void, (uint32_t light, uint32_t name, const float* values),                      \
      (light, name, values), true)                                                                           \
    X(lightf, "glLightf", void, (uint32_t light, uint32_t name, float value), (light, name, value), true)    \
    X(lightModelfv, "glLightModelfv", void, (uint32_t name, const float* values), (name, values), true)      \
    X(lightModeli, "glLightModeli", void, (uint32_t name, int32_t value), (name, value), true)               \
    X(materialfv, "glMaterialfv", void, (uint32_t face, uint32_t name, const float* values),                 \
      (face, name, values), true)                                                                            \
    X(materialf, "glMaterialf", void, (uint32_t face, uint32_t name, float value), (face, name, value),      \
      true)                                                                                                  \
    X(colorMaterial, "glColorMaterial", void, (uint32_t face, uint32_t mode), (face, mode), true)            \
    X(color4fv, "glColor4fv", void, (const float* values), (values), true)                                   \
    X(fogi, "glFogi", void, (uint32_t name, int32_t value), (name, value), true)                             \
    X(fogfv, "glFogfv", void, (uint32_t name, const float* values), (name, values), true)                    \
    X(multiTexCoord3f, "glMultiTexCoord3f", void, (uint32_t unit, float s, float t, float r),                \
      (unit, s, t, r), false)                                                                                \
    X(enableClientState, "glEnableClientState", void, (uint32_t array), (array), true)                       \
    X(disableClientState, "glDisableClientState", void, (uint32_t array), (array), true)                     \
    X(vertexPointer, "glVertexPointer", void, (int32_t size, uint32_t type, int32_t stride, const void* p),  \
      (size, type, stride, p), true)                                                                         \
    X(colorPointer, "glColorPointer", void, (int32_t size, uint32_t type, int32_t stride, const void* p),    \
      (size, type, stride, p), true)                                                                         \
    X(normalPointer, "glNormalPointer", void, (uint32_t type, int32_t stride, const void* p),                \
      (type, stride, p), true)                                                                               \
    X(texCoordPointer, "glTexCoordPointer", void,                                                            \
      (int32_t size, uint32_t type, int32_t stride, const void* p), (size, type, stride, p), true)           \
    X(enableVertexAttribArray, "glEnableVertexAttribArray", void, (uint32_t index), (index), false)          \
    X(disableVertexAttribArray, "glDisableVertexAttribArray", void, (uint32_t index), (index), false)        \
    X(vertexAttribPointer, "glVertexAttribPointer", void,                                                    \
      (uint32_t index, int32_t size, uint32_t type, uint8_t normalized, int32_t stride, const void* p),      \
      (index, size, type, normalized, stride, p), false)                                                     \
    X(drawArrays, "glDrawArrays", void, (uint32_t mode, int32_t first, int32_t count), (mode, first, count), \
      true)                                                                                                  \
    X(drawElements, "glDrawElements", void, (uint32_t mode, int32_t count, uint32_t type, const void* p),    \
      (mode, count, type, p), true)                                                                          \
    X(genBuffers, "glGenBuffers", void, (int32_t n, uint32_t * names), (n, names), false)                    \
    X(deleteBuffers, "glDeleteBuffers", void, (int32_t n, const uint32_t* names), (n, names), false)         \
    X(bufferData, "glBufferData", void, (uint32_t target, intptr_t size, const void* data, uint32_t usage),  \
      (target, size, data, usage), false)                                                                    \
    X(mapBuffer, "glMapBuffer", void*, (uint32_t target, uint32_t access), (target, access), false)          \
    X(mapBufferRange, "glMapBufferRange", void*,                                                             \
      (uint32_t target, intptr_t offset, intptr_t length, uint32_t access),                                  \
      (target, offset, length, access), false)                                                               \
    X(unmapBuffer, "glUnmapBuffer", uint8_t, (uint32_t target), (target), false)                             \
    VIREO_GL_DEVICE_PROGRAM_ENTRY_POINTS(X)

// ARB assembly programs and GLSL programs.
#define VIREO_GL_DEVICE_PROGRAM_ENTRY_POINTS(X)                                                              \
    X(genProgramsARB, "glGenProgramsARB", void, (int32_t n, uint32_t * names), (n, names), false)            \
    X(deleteProgramsARB, "glDeleteProgramsARB", void, (int32_t n, const uint32_t* names), (n, names), false) \
    X(bindProgramARB, "glBindProgramARB", void, (uint32_t target, uint32_t name), (target, name), false)     \
    X(programStringARB, "glProgramStringARB", void,                                                          \
      (uint32_t target, uint32_t format, int32_t length, const void* text), (target, format, length, text),  \
      false)                                                                                                 \
    X(programLocalParameter4fvARB, "glProgramLocalParameter4fvARB", void,                                    \
      (uint32_t target, uint32_t index, const float* values), (target, index, values), false)                \
    X(programEnvParameter4fvARB, "glProgramEnvParameter4fvARB", void,                                        \
      (uint32_t target, uint32_t index, const float* values), (target, index, values), false)                \
    X(getProgramivARB, "glGetProgramivARB", void, (uint32_t target, uint32_t name, int32_t * values),        \
      (target, name, values), false)                                                                         \
    X(createShader, "glCreateShader", uint32_t, (uint32_t kind), (kind), false)                              \
    X(deleteShader, "glDeleteShader", void, (uint32_t shader), (shader), false)                              \
    X(shaderSource, "glShaderSource", void,                                                                  \
      (uint32_t shader, int32_t count, const char* const* texts, const int32_t* lengths),                    \
      (shader, count, texts, lengths), false)                                                                \
    X(compileShader, "glCompileShader", void, (uint32_t shader), (shader), false)                            \
    X(getShaderiv, "glGetShaderiv", void, (uint32_t shader, uint32_t name, int32_t * value),                 \
      (shader, name, value), false)                                                                          \
    X(getShaderInfoLog, "glGetShaderInfoLog", void,                                                          \
      (uint32_t shader, int32_t size, int32_t * length, char* log), (shader, size, length, log), false)      \
    X(createProgram, "glCreateProgram", uint32_t, (), (), false)                                             \
    X(deleteProgram, "glDeleteProgram", void, (uint32_t program), (program), false)                          \
    X(attachShader, "glAttachShader", void, (uint32_t program, uint32_t shader), (program, shader), false)   \
    X(linkProgram, "glLinkProgram", void, (uint32_t program), (program), false)                              \
    X(getProgramiv, "glGetProgramiv", void, (uint32_t program, uint32_t name, int32_t * value),              \
      (program, name, value), false)                                                                         \
    X(getProgramInfoLog, "glGetProgramInfoLog", void,                                                        \
      (uint32_t program, int32_t size, int32_t * length, char* log), (program, size, length, log), false)    \
    X(getActiveUniform, "glGetActiveUniform", void,                                                          \
      (uint32_t program, uint32_t index, int32_t size, int32_t * length, int32_t * count, uint32_t * type,   \
       char* name),                                                                                          \
      (program, index, size, length, count, type, name), false)                                              \
    X(getUniformLocation, "glGetUniformLocation", int32_t, (uint32_t program, const char* name),             \
      (program, name), false)                                                                                \
    X(getActiveAttrib, "glGetActiveAttrib", void,                                                            \
      (uint32_t program, uint32_t index, int32_t size, int32_t * length, int32_t * count, uint32_t * type,   \
       char* name),                                                                                          \
      (program, index, size, length, count, type, name), false)                                              \
    X(getAttribLocation, "glGetAttribLocation", int32_t, (uint32_t program, const char* name),               \
      (program, name), false)                                                                                \
    X(uniform1iv, "glUniform1iv", void, (int32_t location, int32_t count, const int32_t* v),                 \
      (location, count, v), false)                                                                           \
    X(uniform2iv, "glUniform2iv", void, (int32_t location, int32_t count, const int32_t* v),                 \
      (location, count, v), false)                                                                           \
    X(uniform3iv, "glUniform3iv", void, (int32_t location, int32_t count, const int32_t* v),                 \
      (location, count, v), false)                                                                           \
    X(uniform4iv, "glUniform4iv", void, (int32_t location, int32_t count, const int32_t* v),                 \
      (location, count, v), false)                                                                           \
    X(uniform1fv, "glUniform1fv", void, (int32_t location, int32_t count, const float* v),                   \
      (location, count, v), false)                                                                           \
    X(uniform2fv, "glUniform2fv", void, (int32_t location, int32_t count, const float* v),                   \
      (location, count, v), false)                                                                           \
    X(uniform3fv, "glUniform3fv", void, (int32_t location, int32_t count, const float* v),                   \
      (location, count, v), false)                                                                           \
    X(uniform4fv, "glUniform4fv", void, (int32_t location, int32_t count, const float* v),                   \
      (location, count, v), false)                                                                           \
    X(uniformMatrix4fv, "glUniformMatrix4fv", void,                                                          \
      (int32_t location, int32_t count, uint8_t transpose, const float* v), (location, count, transpose, v), \
      false)                                                                                                 \
    VIREO_GL_DEVICE_COMPUTE_ENTRY_POINTS(X)

// Compute programs and the buffers they read and write (OpenGL 4.3), and the draws of vertices a program
// generates: instanced (OpenGL 3.1) and with arguments from a buffer (OpenGL 4.0).
#define VIREO_GL_DEVICE_COMPUTE_ENTRY_POINTS(X)                                                              \
    X(dispatchCompute, "glDispatchCompute", void, (uint32_t x, uint32_t y, uint32_t z), (x, y, z), false)    \
    X(memoryBarrier, "glMemoryBarrier", void, (uint32_t barriers), (barriers), false)                        \
    X(bindBufferBase, "glBindBufferBase", void, (uint32_t target, uint32_t index, uint32_t buffer),          \
      (target, index, buffer), false)                                                                        \
    X(bufferSubData, "glBufferSubData", void,                                                                \
      (uint32_t target, intptr_t offset, intptr_t size, const void* data), (target, offset, size, data),     \
      false)                                                                                                 \
    X(getBufferSubData, "glGetBufferSubData", void,                                                          \
      (uint32_t target, intptr_t offset, intptr_t size, void* data), (target, offset, size, data), false)    \
    X(copyBufferSubData, "glCopyBufferSubData", void,                                                        \
      (uint32_t readTarget, uint32_t writeTarget, intptr_t readOffset, intptr_t writeOffset, intptr_t size), \
      (readTarget, writeTarget, readOffset, writeOffset, size), false)                                       \
    X(bindImageTexture, "glBindImageTexture", void,                                                          \
      (uint32_t unit, uint32_t texture, int32_t level, uint8_t layered, int32_t layer, uint32_t access,      \
       uint32_t format),                                                                                     \
      (unit, texture, level, layered, layer, access, format), false)                                         \
    X(drawArraysInstanced, "glDrawArraysInstanced", void,                                                    \
      (uint32_t mode, int32_t first, int32_t count, int32_t instances), (mode, first, count, instances),     \
      false)                                                                                                 \
    X(drawArraysIndirect, "glDrawArraysIndirect", void, (uint32_t mode, const void* indirect),               \
      (mode, indirect), false)

// The members come from the list, so a row's first column is the name callers write and its
// parameter column gives the exact signature. A row's argument column must name its parameters in
// the same order, because the counting wrapper passes them on unchanged; two swapped arguments of
// the same type would still compile. The struct holds plain pointers and owns nothing, so copying
// it by assignment is enough to save, replace or restore a whole set of driver entries, which is
// how loading and the counting layer use it.
struct GlDeviceEntryPoints {
// The row for glFinish becomes void(*finish) () = nullptr, and the one for glGetString becomes
// const uint8_t*(*getString) (uint32_t name) = nullptr. The parameter and argument columns are
// wrapped in parentheses in the list, which keeps their commas from being read as extra macro
// arguments. The null initialiser matters: before the first load every entry reads as missing
// instead of holding a stray value, and a test for null gives a defined answer at any time.
#define VIREO_GL_ENTRY_MEMBER(member, name, result, params, args, required) result(*member) params = nullptr;
    // Starts the chain that runs through the resource, fixed-function, program and compute lists.
    // A new part has to be called from the end of an existing one, or its rows would be missing
    // from the struct and from every other expansion. Member names must be unique across all the
    // parts, since they share this one struct and also name the counters and wrappers. Row order
    // sets only the layout of the struct and the order of lookups; entries are reached by name,
    // not by position.
    VIREO_GL_DEVICE_ENTRY_POINTS(VIREO_GL_ENTRY_MEMBER)
#undef VIREO_GL_ENTRY_MEMBER
};

// The table the device calls through.
GlDeviceEntryPoints& getGlDeviceEntryPoints();
// Short form for call sites, as in gl().enable(cap). The reference stays valid for the life of the
// program, but the pointers behind it change when the entries are loaded again or the counter is
// installed or removed. Fetch the entry from the table for each call instead of keeping a copy of
// the pointer: a driver pointer copied before an install goes uncounted, and a wrapper copied
// before a removal keeps on counting.
inline GlDeviceEntryPoints& gl() {
    return getGlDeviceEntryPoints();
}
// Asks the driver for every entry (needs a current context); false when a required one is missing.
bool loadGlDeviceEntryPoints();

// The counting layer: while installed, every non-null entry counts its calls (all entries together and per
// entry) and forwards to the driver's. Removing it puts the driver's entries back.
void installGlCallCounter();
// Does nothing when the layer is not installed, so it can be called without asking first. Installs
// do not nest: after two installs a single removal ends the counting. The counts gathered so far
// stay readable afterwards, so a test can remove the layer first and read the numbers later.
void removeGlCallCounter();
// Stays true across a reload of the entry points, because loading puts the wrappers back over the
// new driver entries. A caller that turns the layer on for a short measurement can ask this first,
// and leave the layer in place if it was already on.
bool isGlCallCounterInstalled();
uint64_t getGlCallCount();
// The calls of one entry, by its GL name ("glEnable"); 0 for an unknown name.
uint64_t getGlCallCount(const char* glName);
// Neither installing nor removing the layer clears the counts, so call this at the start of a
// measurement. Without it, 10 calls counted in one run and 5 in the next read as 15. A caller that
// must not disturb another's numbers can instead read the count before and after, and take the
// difference.
void resetGlCallCounts();

} // namespace vireo
