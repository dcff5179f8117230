#pragma once
// The entry points that the OpenGL ES back ends call, one line each, in slot order: the slot's group
// (who calls it, and so what its absence costs) and its exported name. The function table's slots, the
// names looked up and the checks of what is missing are all generated from this one list, so they cannot
// drift apart.
//
// Groups:
//   Egl      the EGL display, surface and context set-up of both back ends (slots 0..31)
//   Gles2    both back ends and the shader-program code they share (slots 32..173)
//   Gles3    the OpenGL ES 3 back end only (slots 174..277)
//   Spare    extension entry points no back end calls yet (slots 278..281)
// VIREO_GLES_OPTIONAL marks an entry whose absence switches one feature off (GlesFeature) instead of
// refusing the back end.

// clang-format off
#define VIREO_GLES_ENTRY_POINTS(REQUIRED, OPTIONAL)                                                           \
    REQUIRED(Egl, eglBindAPI) REQUIRED(Egl, eglChooseConfig) REQUIRED(Egl, eglCreateContext)                  \
    REQUIRED(Egl, eglCreatePbufferSurface) REQUIRED(Egl, eglCreateWindowSurface)                              \
    REQUIRED(Egl, eglDestroyContext) REQUIRED(Egl, eglDestroySurface) REQUIRED(Egl, eglGetConfigAttrib)       \
    REQUIRED(Egl, eglGetConfigs) REQUIRED(Egl, eglGetCurrentContext) REQUIRED(Egl, eglGetCurrentDisplay)      \
    REQUIRED(Egl, eglGetCurrentSurface) REQUIRED(Egl, eglGetDisplay) REQUIRED(Egl, eglGetError)               \
    REQUIRED(Egl, eglGetProcAddress) REQUIRED(Egl, eglInitialize) REQUIRED(Egl, eglMakeCurrent)               \
    REQUIRED(Egl, eglQueryAPI) REQUIRED(Egl, eglQueryContext) REQUIRED(Egl, eglQueryString)                   \
    REQUIRED(Egl, eglQuerySurface) REQUIRED(Egl, eglReleaseThread) REQUIRED(Egl, eglSurfaceAttrib)            \
    REQUIRED(Egl, eglSwapBuffers) OPTIONAL(Egl, eglSwapInterval, SwapInterval) REQUIRED(Egl, eglTerminate)    \
    REQUIRED(Egl, eglWaitClient) REQUIRED(Egl, eglWaitGL) REQUIRED(Egl, eglWaitNative)                        \
    OPTIONAL(Egl, eglBindTexImage, SurfaceTextures) OPTIONAL(Egl, eglReleaseTexImage, SurfaceTextures)        \
    REQUIRED(Egl, eglCopyBuffers)                                                                             \
    REQUIRED(Gles2, glActiveTexture) REQUIRED(Gles2, glAttachShader) REQUIRED(Gles2, glBindAttribLocation)    \
    REQUIRED(Gles2, glBindBuffer) REQUIRED(Gles2, glBindFramebuffer) REQUIRED(Gles2, glBindRenderbuffer)      \
    REQUIRED(Gles2, glBindTexture) REQUIRED(Gles2, glBlendColor) REQUIRED(Gles2, glBlendEquation)             \
    REQUIRED(Gles2, glBlendEquationSeparate) REQUIRED(Gles2, glBlendFunc) REQUIRED(Gles2, glBlendFuncSeparate) \
    REQUIRED(Gles2, glBufferData) REQUIRED(Gles2, glBufferSubData) REQUIRED(Gles2, glCheckFramebufferStatus)  \
    REQUIRED(Gles2, glClear) REQUIRED(Gles2, glClearColor) REQUIRED(Gles2, glClearDepthf)                     \
    REQUIRED(Gles2, glClearStencil) REQUIRED(Gles2, glColorMask) REQUIRED(Gles2, glCompileShader)             \
    REQUIRED(Gles2, glCompressedTexImage2D) REQUIRED(Gles2, glCompressedTexSubImage2D)                        \
    REQUIRED(Gles2, glCopyTexImage2D) REQUIRED(Gles2, glCopyTexSubImage2D) REQUIRED(Gles2, glCreateProgram)   \
    REQUIRED(Gles2, glCreateShader) REQUIRED(Gles2, glCullFace) REQUIRED(Gles2, glDeleteBuffers)              \
    REQUIRED(Gles2, glDeleteFramebuffers) REQUIRED(Gles2, glDeleteProgram) REQUIRED(Gles2, glDeleteRenderbuffers) \
    REQUIRED(Gles2, glDeleteShader) REQUIRED(Gles2, glDeleteTextures) REQUIRED(Gles2, glDepthFunc)            \
    REQUIRED(Gles2, glDepthMask) REQUIRED(Gles2, glDepthRangef) REQUIRED(Gles2, glDetachShader)               \
    REQUIRED(Gles2, glDisable) REQUIRED(Gles2, glDisableVertexAttribArray) REQUIRED(Gles2, glDrawArrays)      \
    REQUIRED(Gles2, glDrawElements) REQUIRED(Gles2, glEnable) REQUIRED(Gles2, glEnableVertexAttribArray)      \
    REQUIRED(Gles2, glFinish) REQUIRED(Gles2, glFlush) REQUIRED(Gles2, glFramebufferRenderbuffer)             \
    REQUIRED(Gles2, glFramebufferTexture2D) REQUIRED(Gles2, glFrontFace) REQUIRED(Gles2, glGenBuffers)        \
    REQUIRED(Gles2, glGenerateMipmap) REQUIRED(Gles2, glGenFramebuffers) REQUIRED(Gles2, glGenRenderbuffers)  \
    REQUIRED(Gles2, glGenTextures) REQUIRED(Gles2, glGetActiveAttrib) REQUIRED(Gles2, glGetActiveUniform)     \
    REQUIRED(Gles2, glGetAttachedShaders) REQUIRED(Gles2, glGetAttribLocation) REQUIRED(Gles2, glGetBooleanv) \
    REQUIRED(Gles2, glGetBufferParameteriv) REQUIRED(Gles2, glGetError) REQUIRED(Gles2, glGetFloatv)          \
    REQUIRED(Gles2, glGetFramebufferAttachmentParameteriv) REQUIRED(Gles2, glGetIntegerv)                     \
    REQUIRED(Gles2, glGetProgramiv) REQUIRED(Gles2, glGetProgramInfoLog)                                      \
    REQUIRED(Gles2, glGetRenderbufferParameteriv) REQUIRED(Gles2, glGetShaderiv)                              \
    REQUIRED(Gles2, glGetShaderInfoLog) OPTIONAL(Gles2, glGetShaderPrecisionFormat, ShaderPrecisionQuery)     \
    REQUIRED(Gles2, glGetShaderSource) REQUIRED(Gles2, glGetString) REQUIRED(Gles2, glGetTexParameterfv)      \
    REQUIRED(Gles2, glGetTexParameteriv) REQUIRED(Gles2, glGetUniformfv) REQUIRED(Gles2, glGetUniformiv)      \
    REQUIRED(Gles2, glGetUniformLocation) REQUIRED(Gles2, glGetVertexAttribfv)                                \
    REQUIRED(Gles2, glGetVertexAttribiv) REQUIRED(Gles2, glGetVertexAttribPointerv) REQUIRED(Gles2, glHint)   \
    REQUIRED(Gles2, glIsBuffer) REQUIRED(Gles2, glIsEnabled) REQUIRED(Gles2, glIsFramebuffer)                 \
    REQUIRED(Gles2, glIsProgram) REQUIRED(Gles2, glIsRenderbuffer) REQUIRED(Gles2, glIsShader)                \
    REQUIRED(Gles2, glIsTexture) REQUIRED(Gles2, glLineWidth) REQUIRED(Gles2, glLinkProgram)                  \
    REQUIRED(Gles2, glPixelStorei) REQUIRED(Gles2, glPolygonOffset) REQUIRED(Gles2, glReadPixels)             \
    OPTIONAL(Gles2, glReleaseShaderCompiler, ShaderCompilerRelease) REQUIRED(Gles2, glRenderbufferStorage)    \
    REQUIRED(Gles2, glSampleCoverage) REQUIRED(Gles2, glScissor)                                              \
    OPTIONAL(Gles2, glShaderBinary, ShaderBinaries) REQUIRED(Gles2, glShaderSource)                           \
    REQUIRED(Gles2, glStencilFunc) REQUIRED(Gles2, glStencilFuncSeparate) REQUIRED(Gles2, glStencilMask)      \
    REQUIRED(Gles2, glStencilMaskSeparate) REQUIRED(Gles2, glStencilOp) REQUIRED(Gles2, glStencilOpSeparate)  \
    REQUIRED(Gles2, glTexImage2D) REQUIRED(Gles2, glTexParameterf) REQUIRED(Gles2, glTexParameterfv)          \
    REQUIRED(Gles2, glTexParameteri) REQUIRED(Gles2, glTexParameteriv) REQUIRED(Gles2, glTexSubImage2D)       \
    REQUIRED(Gles2, glUniform1f) REQUIRED(Gles2, glUniform1fv) REQUIRED(Gles2, glUniform1i)                   \
    REQUIRED(Gles2, glUniform1iv) REQUIRED(Gles2, glUniform2f) REQUIRED(Gles2, glUniform2fv)                  \
    REQUIRED(Gles2, glUniform2i) REQUIRED(Gles2, glUniform2iv) REQUIRED(Gles2, glUniform3f)                   \
    REQUIRED(Gles2, glUniform3fv) REQUIRED(Gles2, glUniform3i) REQUIRED(Gles2, glUniform3iv)                  \
    REQUIRED(Gles2, glUniform4f) REQUIRED(Gles2, glUniform4fv) REQUIRED(Gles2, glUniform4i)                   \
    REQUIRED(Gles2, glUniform4iv) REQUIRED(Gles2, glUniformMatrix2fv) REQUIRED(Gles2, glUniformMatrix3fv)     \
    REQUIRED(Gles2, glUniformMatrix4fv) REQUIRED(Gles2, glUseProgram) REQUIRED(Gles2, glValidateProgram)      \
    REQUIRED(Gles2, glVertexAttrib1f) REQUIRED(Gles2, glVertexAttrib1fv) REQUIRED(Gles2, glVertexAttrib2f)    \
    REQUIRED(Gles2, glVertexAttrib2fv) REQUIRED(Gles2, glVertexAttrib3f) REQUIRED(Gles2, glVertexAttrib3fv)   \
    REQUIRED(Gles2, glVertexAttrib4f) REQUIRED(Gles2, glVertexAttrib4fv) REQUIRED(Gles2, glVertexAttribPointer) \
    REQUIRED(Gles2, glViewport)                                                                               \
    REQUIRED(Gles3, glReadBuffer) REQUIRED(Gles3, glDrawRangeElements) REQUIRED(Gles3, glTexImage3D)          \
    REQUIRED(Gles3, glTexSubImage3D) REQUIRED(Gles3, glCopyTexSubImage3D) REQUIRED(Gles3, glCompressedTexImage3D) \
    REQUIRED(Gles3, glCompressedTexSubImage3D) REQUIRED(Gles3, glGenQueries) REQUIRED(Gles3, glDeleteQueries) \
    REQUIRED(Gles3, glIsQuery) REQUIRED(Gles3, glBeginQuery) REQUIRED(Gles3, glEndQuery)                      \
    REQUIRED(Gles3, glGetQueryiv) REQUIRED(Gles3, glGetQueryObjectuiv) REQUIRED(Gles3, glUnmapBuffer)         \
    REQUIRED(Gles3, glGetBufferPointerv) REQUIRED(Gles3, glDrawBuffers) REQUIRED(Gles3, glUniformMatrix2x3fv) \
    REQUIRED(Gles3, glUniformMatrix3x2fv) REQUIRED(Gles3, glUniformMatrix2x4fv)                               \
    REQUIRED(Gles3, glUniformMatrix4x2fv) REQUIRED(Gles3, glUniformMatrix3x4fv)                               \
    REQUIRED(Gles3, glUniformMatrix4x3fv) REQUIRED(Gles3, glBlitFramebuffer)                                  \
    REQUIRED(Gles3, glRenderbufferStorageMultisample) REQUIRED(Gles3, glFramebufferTextureLayer)              \
    REQUIRED(Gles3, glMapBufferRange) REQUIRED(Gles3, glFlushMappedBufferRange) REQUIRED(Gles3, glBindVertexArray) \
    REQUIRED(Gles3, glDeleteVertexArrays) REQUIRED(Gles3, glGenVertexArrays) REQUIRED(Gles3, glIsVertexArray) \
    REQUIRED(Gles3, glGetIntegeri_v) REQUIRED(Gles3, glBeginTransformFeedback)                                \
    REQUIRED(Gles3, glEndTransformFeedback) REQUIRED(Gles3, glBindBufferRange) REQUIRED(Gles3, glBindBufferBase) \
    REQUIRED(Gles3, glTransformFeedbackVaryings) REQUIRED(Gles3, glGetTransformFeedbackVarying)               \
    REQUIRED(Gles3, glVertexAttribIPointer) REQUIRED(Gles3, glGetVertexAttribIiv)                             \
    REQUIRED(Gles3, glGetVertexAttribIuiv) REQUIRED(Gles3, glVertexAttribI4i) REQUIRED(Gles3, glVertexAttribI4ui) \
    REQUIRED(Gles3, glVertexAttribI4iv) REQUIRED(Gles3, glVertexAttribI4uiv) REQUIRED(Gles3, glGetUniformuiv) \
    REQUIRED(Gles3, glGetFragDataLocation) REQUIRED(Gles3, glUniform1ui) REQUIRED(Gles3, glUniform2ui)        \
    REQUIRED(Gles3, glUniform3ui) REQUIRED(Gles3, glUniform4ui) REQUIRED(Gles3, glUniform1uiv)                \
    REQUIRED(Gles3, glUniform2uiv) REQUIRED(Gles3, glUniform3uiv) REQUIRED(Gles3, glUniform4uiv)              \
    REQUIRED(Gles3, glClearBufferiv) REQUIRED(Gles3, glClearBufferuiv) REQUIRED(Gles3, glClearBufferfv)       \
    REQUIRED(Gles3, glClearBufferfi) REQUIRED(Gles3, glGetStringi) REQUIRED(Gles3, glCopyBufferSubData)       \
    REQUIRED(Gles3, glGetUniformIndices) REQUIRED(Gles3, glGetActiveUniformsiv)                               \
    REQUIRED(Gles3, glGetUniformBlockIndex) REQUIRED(Gles3, glGetActiveUniformBlockiv)                        \
    REQUIRED(Gles3, glGetActiveUniformBlockName) REQUIRED(Gles3, glUniformBlockBinding)                       \
    REQUIRED(Gles3, glDrawArraysInstanced) REQUIRED(Gles3, glDrawElementsInstanced) REQUIRED(Gles3, glFenceSync) \
    REQUIRED(Gles3, glIsSync) REQUIRED(Gles3, glDeleteSync) REQUIRED(Gles3, glClientWaitSync)                 \
    REQUIRED(Gles3, glWaitSync) REQUIRED(Gles3, glGetInteger64v) REQUIRED(Gles3, glGetSynciv)                 \
    REQUIRED(Gles3, glGetInteger64i_v) REQUIRED(Gles3, glGetBufferParameteri64v) REQUIRED(Gles3, glGenSamplers) \
    REQUIRED(Gles3, glDeleteSamplers) REQUIRED(Gles3, glIsSampler) REQUIRED(Gles3, glBindSampler)             \
    REQUIRED(Gles3, glSamplerParameteri) REQUIRED(Gles3, glSamplerParameteriv) REQUIRED(Gles3, glSamplerParameterf) \
    REQUIRED(Gles3, glSamplerParameterfv) REQUIRED(Gles3, glGetSamplerParameteriv)                            \
    REQUIRED(Gles3, glGetSamplerParameterfv) REQUIRED(Gles3, glVertexAttribDivisor)                           \
    REQUIRED(Gles3, glBindTransformFeedback) REQUIRED(Gles3, glDeleteTransformFeedbacks)                      \
    REQUIRED(Gles3, glGenTransformFeedbacks) REQUIRED(Gles3, glIsTransformFeedback)                           \
    REQUIRED(Gles3, glPauseTransformFeedback) REQUIRED(Gles3, glResumeTransformFeedback)                      \
    OPTIONAL(Gles3, glGetProgramBinary, ProgramBinaries) OPTIONAL(Gles3, glProgramBinary, ProgramBinaries)    \
    REQUIRED(Gles3, glProgramParameteri) OPTIONAL(Gles3, glInvalidateFramebuffer, FramebufferInvalidation)    \
    OPTIONAL(Gles3, glInvalidateSubFramebuffer, FramebufferInvalidation) REQUIRED(Gles3, glTexStorage2D)      \
    REQUIRED(Gles3, glTexStorage3D) REQUIRED(Gles3, glGetInternalformativ)                                    \
    OPTIONAL(Spare, glDiscardFramebufferEXT, FramebufferDiscard) OPTIONAL(Spare, glMapBufferOES, BufferMapping) \
    OPTIONAL(Spare, glUnmapBufferOES, BufferMapping)                                                          \
    OPTIONAL(Spare, glRenderbufferStorageMultisampleEXT, MultisampleRenderbuffers)
// clang-format on

// The features that optional entry points carry, in the order of their bits.
#define VIREO_GLES_FEATURES(FEATURE)                                                                         \
    FEATURE(SwapInterval, "vertical-sync control")                                                           \
    FEATURE(SurfaceTextures, "textures bound from surfaces")                                                 \
    FEATURE(ShaderPrecisionQuery, "shader precision queries")                                                \
    FEATURE(ShaderCompilerRelease, "releasing the shader compiler")                                          \
    FEATURE(ShaderBinaries, "binary shaders")                                                                \
    FEATURE(ProgramBinaries, "binary programs")                                                              \
    FEATURE(FramebufferInvalidation, "framebuffer invalidation")                                             \
    FEATURE(FramebufferDiscard, "framebuffer discards")                                                      \
    FEATURE(BufferMapping, "buffer mapping")                                                                 \
    FEATURE(MultisampleRenderbuffers, "multisampled render buffers")
