/*
 * Declares the call table that stands between the OpenGL ES devices and the driver, with the list
 * macro that generates it, the switches of the counting layer and the extension queries. The order
 * of use is to load the table, make a context current through it, and then ask for the extension
 * string. Callers fetch the table with gles() and call through its members. Counting swaps those
 * members in place, which leaves references to the table valid. The counts, the extension string,
 * its replacement and the resolver are shared by the whole process, not held per device or
 * context.
 */
#pragma once
// The EGL and OpenGL ES calls of the OpenGL ES devices, typed, in one table copied from the binder's slots
// (gfx/device/GlesEntryPoints.h) once the libraries are loaded. Every call of those devices goes through
// it, so a counting layer can stand between them and the driver: tests and benchmarks see how many calls
// reach the driver and which. Optional extension entry points are resolved through one hook
// (resolveGlesExtensionProc) into the process-wide extension table (GlesExtensionTable.h).

#include <cstdint>

namespace vireo {

// Declared only by name because the load function takes it by reference; the definition is needed
// only where the slots are read, so code that just calls through the table does not depend on the
// binder's layout. Loading looks up GlesEntry::name for every name in the list below. A new line
// in the list therefore needs a matching enumerator there, and its slot has to be filled, or
// loading reports false.
struct GlesFunctionTable;

// X(name, result type, parameter list, argument list)
#define VIREO_GLES_API(X)                                                                                    \
    X(eglGetDisplay, void*, (void* native), (native))                                                        \
    X(eglInitialize, uint32_t, (void* display, int32_t* major, int32_t* minor), (display, major, minor))     \
    X(eglBindAPI, uint32_t, (uint32_t api), (api))                                                           \
    X(eglChooseConfig, uint32_t,                                                                             \
      (void* display, const int32_t* attributes, void** configs, int32_t size, int32_t* count),              \
      (display, attributes, configs, size, count))                                                           \
    X(eglCreateWindowSurface, void*, (void* display, void* config, uintptr_t window, const int32_t* attrs),  \
      (display, config, window, attrs))                                                                      \
    X(eglCreatePbufferSurface, void*, (void* display, void* config, const int32_t* attrs),                   \
      (display, config, attrs))                                                                              \
    X(eglCreateContext, void*, (void* display, void* config, void* share, const int32_t* attrs),             \
      (display, config, share, attrs))                                                                       \
    X(eglMakeCurrent, uint32_t, (void* display, void* draw, void* read, void* context),                      \
      (display, draw, read, context))                                                                        \
    X(eglDestroyContext, uint32_t, (void* display, void* context), (display, context))                       \
    X(eglDestroySurface, uint32_t, (void* display, void* surface), (display, surface))                       \
    X(eglTerminate, uint32_t, (void* display), (display))                                                    \
    X(eglSwapBuffers, uint32_t, (void* display, void* surface), (display, surface))                          \
    X(eglGetError, int32_t, (), ())                                                                          \
    X(eglGetProcAddress, void*, (const char* name), (name))                                                  \
    X(eglQueryString, const char*, (void* display, int32_t name), (display, name))                           \
    X(eglGetConfigAttrib, uint32_t, (void* display, void* config, int32_t attribute, int32_t* value),        \
      (display, config, attribute, value))                                                                   \
    X(glActiveTexture, void, (uint32_t unit), (unit))                                                        \
    X(glAttachShader, void, (uint32_t program, uint32_t shader), (program, shader))                          \
    X(glBindAttribLocation, void, (uint32_t program, uint32_t index, const char* name),                      \
      (program, index, name))                                                                                \
    X(glBindBuffer, void, (uint32_t target, uint32_t buffer), (target, buffer))                              \
    X(glBindFramebuffer, void, (uint32_t target, uint32_t framebuffer), (target, framebuffer))               \
    X(glBindRenderbuffer, void, (uint32_t target, uint32_t renderbuffer), (target, renderbuffer))            \
    X(glBindTexture, void, (uint32_t target, uint32_t texture), (target, texture))                           \
    X(glBlendEquationSeparate, void, (uint32_t color, uint32_t alpha), (color, alpha))                       \
    X(glBlendFuncSeparate, void, (uint32_t sc, uint32_t dc, uint32_t sa, uint32_t da), (sc, dc, sa, da))     \
    X(glBufferData, void, (uint32_t target, intptr_t size, const void* data, uint32_t usage),                \
      (target, size, data, usage))                                                                           \
    X(glBufferSubData, void, (uint32_t target, intptr_t offset, intptr_t size, const void* data),            \
      (target, offset, size, data))                                                                          \
    X(glCheckFramebufferStatus, uint32_t, (uint32_t target), (target))                                       \
    X(glClear, void, (uint32_t mask), (mask))                                                                \
    X(glClearColor, void, (float r, float g, float b, float a), (r, g, b, a))                                \
    X(glClearDepthf, void, (float depth), (depth))                                                           \
    X(glClearStencil, void, (int32_t s), (s))                                                                \
    X(glColorMask, void, (uint8_t r, uint8_t g, uint8_t b, uint8_t a), (r, g, b, a))                         \
    X(glCompileShader, void, (uint32_t shader), (shader))                                                    \
    X(glCompressedTexImage2D, void,                                                                          \
      (uint32_t target, int32_t level, uint32_t format, int32_t w, int32_t h, int32_t border, int32_t size,  \
       const void* data),                                                                                    \
      (target, level, format, w, h, border, size, data))                                                     \
    X(glCopyTexSubImage2D, void,                                                                             \
      (uint32_t target, int32_t level, int32_t xo, int32_t yo, int32_t x, int32_t y, int32_t w, int32_t h),  \
      (target, level, xo, yo, x, y, w, h))                                                                   \
    X(glCreateProgram, uint32_t, (), ())                                                                     \
    X(glCreateShader, uint32_t, (uint32_t kind), (kind))                                                     \
    X(glCullFace, void, (uint32_t mode), (mode))                                                             \
    X(glDeleteBuffers, void, (int32_t n, const uint32_t* names), (n, names))                                 \
    X(glDeleteFramebuffers, void, (int32_t n, const uint32_t* names), (n, names))                            \
    X(glDeleteProgram, void, (uint32_t program), (program))                                                  \
    X(glDeleteRenderbuffers, void, (int32_t n, const uint32_t* names), (n, names))                           \
    X(glDeleteShader, void, (uint32_t shader), (shader))                                                     \
    X(glDeleteTextures, void, (int32_t n, const uint32_t* names), (n, names))                                \
    X(glDepthFunc, void, (uint32_t func), (func))                                                            \
    X(glDepthMask, void, (uint8_t flag), (flag))                                                             \
    X(glDetachShader, void, (uint32_t program, uint32_t shader), (program, shader))                          \
    X(glDisable, void, (uint32_t cap), (cap))                                                                \
    X(glDisableVertexAttribArray, void, (uint32_t index), (index))                                           \
    X(glDrawArrays, void, (uint32_t mode, int32_t first, int32_t count), (mode, first, count))               \
    X(glDrawElements, void, (uint32_t mode, int32_t count, uint32_t type, const void* indices),              \
      (mode, count, type, indices))                                                                          \
    X(glEnable, void, (uint32_t cap), (cap))                                                                 \
    X(glEnableVertexAttribArray, void, (uint32_t index), (index))                                            \
    X(glFinish, void, (), ())                                                                                \
    X(glFlush, void, (), ())                                                                                 \
    X(glFramebufferRenderbuffer, void,                                                                       \
      (uint32_t target, uint32_t attachment, uint32_t renderbufferTarget, uint32_t renderbuffer),            \
      (target, attachment, renderbufferTarget, renderbuffer))                                                \
    X(glFramebufferTexture2D, void,                                                                          \
      (uint32_t target, uint32_t attachment, uint32_t textureTarget, uint32_t texture, int32_t level),       \
      (target, attachment, textureTarget, texture, level))                                                   \
    X(glFrontFace, void, (uint32_t mode), (mode))                                                            \
    X(glGenBuffers, void, (int32_t n, uint32_t * names), (n, names))                                         \
    X(glGenerateMipmap, void, (uint32_t target), (target))                                                   \
    X(glGenFramebuffers, void, (int32_t n, uint32_t * names), (n, names))                                    \
    X(glGenRenderbuffers, void, (int32_t n, uint32_t * names), (n, names))                                   \
    X(glGenTextures, void, (int32_t n, uint32_t * names), (n, names))                                        \
    X(glGetActiveAttrib, void,                                                                               \
      (uint32_t program, uint32_t index, int32_t size, int32_t * length, int32_t * count, uint32_t * type,   \
       char* name),                                                                                          \
      (program, index, size, length, count, type, name))                                                     \
    X(glGetActiveUniform, void,                                                                              \
      (uint32_t program, uint32_t index, int32_t size, int32_t * length, int32_t * count, uint32_t * type,   \
       char* name),                                                                                          \
      (program, index, size, length, count, type, name))                                                     \
    X(glGetAttribLocation, int32_t, (uint32_t program, const char* name), (program, name))                   \
    X(glGetError, uint32_t, (), ())                                                                          \
    X(glGetIntegerv, void, (uint32_t name, int32_t * values), (name, values))                                \
    X(glGetProgramiv, void, (uint32_t program, uint32_t name, int32_t * value), (program, name, value))      \
    X(glGetProgramInfoLog, void, (uint32_t program, int32_t size, int32_t * length, char* log),              \
      (program, size, length, log))                                                                          \
    X(glGetShaderiv, void, (uint32_t shader, uint32_t name, int32_t * value), (shader, name, value))         \
    X(glGetShaderInfoLog, void, (uint32_t shader, int32_t size, int32_t * length, char* log),                \
      (shader, size, length, log))                                                                           \
    X(glGetString, const uint8_t*, (uint32_t name), (name))                                                  \
    X(glGetUniformLocation, int32_t, (uint32_t program, const char* name), (program, name))                  \
    X(glGetUniformfv, void, (uint32_t program, int32_t location, float* values),                             \
      (program, location, values))                                                                           \
    X(glIsTexture, uint8_t, (uint32_t texture), (texture))                                                   \
    X(glLinkProgram, void, (uint32_t program), (program))                                                    \
    X(glPixelStorei, void, (uint32_t name, int32_t value), (name, value))                                    \
    X(glPolygonOffset, void, (float factor, float units), (factor, units))                                   \
    X(glReadPixels, void,                                                                                    \
      (int32_t x, int32_t y, int32_t w, int32_t h, uint32_t format, uint32_t type, void* pixels),            \
      (x, y, w, h, format, type, pixels))                                                                    \
    X(glRenderbufferStorage, void, (uint32_t target, uint32_t format, int32_t w, int32_t h),                 \
      (target, format, w, h))                                                                                \
    X(glScissor, void, (int32_t x, int32_t y, int32_t w, int32_t h), (x, y, w, h))                           \
    X(glShaderSource, void,                                                                                  \
      (uint32_t shader, int32_t count, const char* const* texts, const int32_t* sizes),                      \
      (shader, count, texts, sizes))                                                                         \
    X(glStencilFunc, void, (uint32_t func, int32_t ref, uint32_t mask), (func, ref, mask))                   \
    X(glStencilFuncSeparate, void, (uint32_t face, uint32_t func, int32_t ref, uint32_t mask),               \
      (face, func, ref, mask))                                                                               \
    X(glStencilMask, void, (uint32_t mask), (mask))                                                          \
    X(glStencilOp, void, (uint32_t fail, uint32_t zfail, uint32_t zpass), (fail, zfail, zpass))              \
    X(glStencilOpSeparate, void, (uint32_t face, uint32_t fail, uint32_t zfail, uint32_t zpass),             \
      (face, fail, zfail, zpass))                                                                            \
    X(glTexImage2D, void,                                                                                    \
      (uint32_t target, int32_t level, int32_t internalFormat, int32_t w, int32_t h, int32_t border,         \
       uint32_t format, uint32_t type, const void* pixels),                                                  \
      (target, level, internalFormat, w, h, border, format, type, pixels))                                   \
    X(glTexParameterf, void, (uint32_t target, uint32_t name, float value), (target, name, value))           \
    X(glTexParameteri, void, (uint32_t target, uint32_t name, int32_t value), (target, name, value))         \
    X(glTexSubImage2D, void,                                                                                 \
      (uint32_t target, int32_t level, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t format,          \
       uint32_t type, const void* pixels),                                                                   \
      (target, level, x, y, w, h, format, type, pixels))                                                     \
    X(glUniform1fv, void, (int32_t location, int32_t count, const float* v), (location, count, v))           \
    X(glUniform2fv, void, (int32_t location, int32_t count, const float* v), (location, count, v))           \
    X(glUniform3fv, void, (int32_t location, int32_t count, const float* v), (location, count, v))           \
    X(glUniform4fv, void, (int32_t location, int32_t count, const float* v), (location, count, v))           \
    X(glUniform1i, void, (int32_t location, int32_t value), (location, value))                               \
    X(glUniform1iv, void, (int32_t location, int32_t count, const int32_t* v), (location, count, v))         \
    X(glUniform2iv, void, (int32_t location, int32_t count, const int32_t* v), (location, count, v))         \
    X(glUniform3iv, void, (int32_t location, int32_t count, const int32_t* v), (location, count, v))         \
    X(glUniform4iv, void, (int32_t location, int32_t count, const int32_t* v), (location, count, v))         \
    X(glUniformMatrix3fv, void, (int32_t location, int32_t count, uint8_t transpose, const float* v),        \
      (location, count, transpose, v))                                                                       \
    X(glUniformMatrix4fv, void, (int32_t location, int32_t count, uint8_t transpose, const float* v),        \
      (location, count, transpose, v))                                                                       \
    X(glUseProgram, void, (uint32_t program), (program))                                                     \
    X(glVertexAttribPointer, void,                                                                           \
      (uint32_t index, int32_t size, uint32_t type, uint8_t normalized, int32_t stride,                      \
       const void* pointer),                                                                                 \
      (index, size, type, normalized, stride, pointer))                                                      \
    X(glViewport, void, (int32_t x, int32_t y, int32_t w, int32_t h), (x, y, w, h))

// One pointer per line of the list, with the member named like the entry. The same list also
// produces the load, the counting functions, the wrapping, the count by name and the reset, so
// these steps cannot drift apart. They go by name and do not depend on the order of the lines.
// Parameter and argument lists stay in parentheses so that their commas do not split them into
// further macro arguments. The argument list must repeat the parameter names in the same order,
// since the counting function forwards with it.
struct GlesApi {
// Turns a list line into a typed pointer: X(glClear, void, (uint32_t mask), (mask)) becomes
// void(*glClear)(uint32_t mask) = nullptr, with the argument list unused. The types must match the
// driver's function in width and order, because loading casts the slot to this pointer type and
// the compiler cannot check that cast. Handles such as displays and contexts are void* and the GL
// integer types are spelled as fixed-width ones, so this header needs no EGL or GL headers.
#define VIREO_GLES_API_MEMBER(name, result, params, args) result(*name) params = nullptr;
    // The null defaults matter because a table that was never loaded then reads as null
    // throughout. The extension query relies on this by testing glGetString before its call, and
    // the default resolver by testing eglGetProcAddress, so before loading they answer false and
    // null instead of jumping through an unset pointer.
    VIREO_GLES_API(VIREO_GLES_API_MEMBER)
#undef VIREO_GLES_API_MEMBER
};

// The table the OpenGL ES devices call through.
const GlesApi& gles();
// Copies the binder's slots into the table; false when one of them is null (the table then holds what
// there was).
bool loadGlesApi(const GlesFunctionTable& table);
// From the process-wide binder table.
bool loadGlesApi();
// Gives the outcome of the latest load, not whether one was ever complete: a full load followed by
// one with a missing slot turns it back to false. It is false before the first load, and switching
// the counting layer leaves it as it is. A false result does not mean an empty table, because the
// entries that were found are stored even so; a caller that goes on after it must test a pointer
// before using it.
bool isGlesApiLoaded();

// The counting layer: while installed, every entry counts its calls (all together and per entry) and
// forwards to the driver's. Removing it puts the driver's entries back.
void installGlesCallCounter();
// Without a layer installed this does nothing. Installs do not nest: after two installs, one
// removal already ends the counting. The counts stay as they were and can still be read, and a
// later install goes on from them. A pointer copied out of the table while counting was on still
// leads to the counting function, so it keeps adding to the counts and forwards to the last saved
// driver entry.
void removeGlesCallCounter();
// The sum over the EGL and GL entries since the last reset, kept as a number of its own so that
// reading it needs no walk over the list. It holds still while calls go straight to the driver. To
// measure a stretch of work, take the value before and after: 120 and then 127 means seven calls
// were forwarded. An extension query adds one too when it has to fetch the string through the
// counted table.
uint64_t getGlesCallCount();
// The calls of one entry by its name ("glUseProgram"); 0 for an unknown name.
uint64_t getGlesCallCount(const char* name);
// Clears the sum and the count of every entry together, so the sum keeps matching the entries
// added up. The pointers are not touched, so it works with the layer on or off. Installing clears
// nothing, so a test that needs exact numbers calls this after its set-up: with three glUseProgram
// calls before it and two after it, the count by name reads 2.
void resetGlesCallCounts();

// Optional entry points by name: the platform's resolver, through EGL's procedure look-up by default. A
// resolver that answers null for every name leaves every optional feature off.
using GlesExtensionResolver = void* (*)(const char* name);
// Null brings back the default look-up, so the stored hook is never null and is called without a
// test. The default reads the table at call time, which means it follows a later load and gives
// null while the table is empty. Changing the resolver affects later look-ups only: pointers
// resolved before keep their values, so set it before the optional entry points are looked up.
void setGlesExtensionResolver(GlesExtensionResolver resolver);
// Passes the name to the current resolver and returns its answer unchanged, with nothing cached;
// the caller casts the result to the right function type. With the default resolver a non-null
// answer does not prove that the feature exists, because eglGetProcAddress may return a pointer
// for a name the driver does not support, so check the extension string as well. Calls through a
// pointer found this way go around the call table, and the counting layer does not see them.
void* resolveGlesExtensionProc(const char* name);
// The first of the names that resolves, or null.
void* resolveFirstGlesExtensionProc(const char* const* names, int32_t count);

// Whether the current context's extension string holds the name as a whole word; the string is fetched
// once per context (forgetGlesExtensions drops it).
bool hasGlesExtension(const char* name);
// Needed when a context with other extensions becomes current, because the cached string carries
// no mark of the context it came from. The next query then fetches it anew; loading the table
// calls this as well. A fetch that gives null is not cached: the query answers false for now and
// tries again later. A replacement set with overrideGlesExtensions is left in place and goes on
// hiding the driver's string until it is cleared with null.
void forgetGlesExtensions();
// Tests replace the extension string (null: the driver's again).
void overrideGlesExtensions(const char* extensions);

} // namespace vireo
