/*
 * Builds a typed function table from a single macro list: each row gives a pointer member of the
 * struct and, in the loader, a look-up under the same name, so a call is added or retyped in one
 * place. loadGles3Api() has to run with a context current before anything is called through
 * gles3(). A later pass overwrites the same table, so references already taken see the new
 * pointers. A pass that misses an entry still stores the ones it found, and isGles3ApiLoaded()
 * reports how the latest pass ended.
 */
#pragma once
// The OpenGL ES 3.0 core calls the ES 3 device needs beyond the ES 2 set of GlesApi.h (buffer ranges,
// vertex arrays, transform feedback, uniform blocks, framebuffer blits, volume textures): typed, resolved
// once per context through the same look-up as the optional entry points (resolveGlesExtensionProc).

#include <cstdint>

namespace vireo {

// X(name, result type, parameter list)
#define VIREO_GLES3_API(X)                                                                                   \
    X(glBindBufferBase, void, (uint32_t target, uint32_t index, uint32_t buffer))                            \
    X(glDrawArraysInstanced, void, (uint32_t mode, int32_t first, int32_t count, int32_t instances))         \
    X(glMapBufferRange, void*, (uint32_t target, intptr_t offset, intptr_t length, uint32_t access))         \
    X(glFlushMappedBufferRange, void, (uint32_t target, intptr_t offset, intptr_t length))                   \
    X(glUnmapBuffer, uint8_t, (uint32_t target))                                                             \
    X(glGenVertexArrays, void, (int32_t n, uint32_t * names))                                                \
    X(glDeleteVertexArrays, void, (int32_t n, const uint32_t* names))                                        \
    X(glBindVertexArray, void, (uint32_t name))                                                              \
    X(glVertexAttribIPointer, void,                                                                          \
      (uint32_t index, int32_t size, uint32_t type, int32_t stride, const void* pointer))                    \
    X(glGenTransformFeedbacks, void, (int32_t n, uint32_t * names))                                          \
    X(glDeleteTransformFeedbacks, void, (int32_t n, const uint32_t* names))                                  \
    X(glBindTransformFeedback, void, (uint32_t target, uint32_t name))                                       \
    X(glBeginTransformFeedback, void, (uint32_t mode))                                                       \
    X(glEndTransformFeedback, void, ())                                                                      \
    X(glTransformFeedbackVaryings, void,                                                                     \
      (uint32_t program, int32_t count, const char* const* names, uint32_t mode))                            \
    X(glGetUniformBlockIndex, uint32_t, (uint32_t program, const char* name))                                \
    X(glUniformBlockBinding, void, (uint32_t program, uint32_t index, uint32_t binding))                     \
    X(glBlitFramebuffer, void,                                                                               \
      (int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t dx0, int32_t dy0, int32_t dx1,            \
       int32_t dy1, uint32_t mask, uint32_t filter))                                                         \
    X(glReadBuffer, void, (uint32_t buffer))                                                                 \
    X(glDrawBuffers, void, (int32_t n, const uint32_t* buffers))                                             \
    X(glInvalidateFramebuffer, void, (uint32_t target, int32_t count, const uint32_t* attachments))          \
    X(glRenderbufferStorageMultisample, void,                                                                \
      (uint32_t target, int32_t samples, uint32_t format, int32_t width, int32_t height))                    \
    X(glCompressedTexSubImage2D, void,                                                                       \
      (uint32_t target, int32_t level, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t format, \
       int32_t size, const void* data))                                                                      \
    X(glTexImage3D, void,                                                                                    \
      (uint32_t target, int32_t level, int32_t internalFormat, int32_t width, int32_t height, int32_t depth, \
       int32_t border, uint32_t format, uint32_t type, const void* pixels))

// Every member starts null, so a call through the table before loading is a call through a null
// pointer. The members carry the names of the GL functions but live in the struct's scope, so they
// do not clash with the declarations of a GL header included beside this one.
struct Gles3Api {
// The parameter list travels as one parenthesised macro argument, which keeps its commas from
// splitting it. The row of glUnmapBuffer, for example, becomes uint8_t(*glUnmapBuffer) (uint32_t
// target) = nullptr.
#define VIREO_GLES3_API_MEMBER(name, result, params) result(*name) params = nullptr;
    // The loader fills members by name, so the order of the rows matters only for which missing
    // entry is logged first.
    VIREO_GLES3_API(VIREO_GLES3_API_MEMBER)
#undef VIREO_GLES3_API_MEMBER
};

// The table (all null before loadGles3Api succeeded).
const Gles3Api& gles3();
// Resolves every entry for the current context; false (and a log line naming the first missing entry)
// when one is missing.
bool loadGles3Api();
// False until a pass has found every entry, and false again if a later pass misses one. It only
// reads the stored flag and does not check which context is current.
bool isGles3ApiLoaded();

} // namespace vireo
