/*
 * Keeps the process-wide table of driver entry points, supplies the names to ask the driver for,
 * and derives the two capability flags. Names and entries are matched by position alone, so a
 * name's place in the list must equal the index constant its users read. detectGlWindowExtensions
 * calls through a pointer already stored in the table, so the entries have to be filled before it
 * runs.
 */
#include "gfx/opengl/GlExtensionTable.h"

#include "host/GlContext.h"

#include <cstring>

namespace vireo {

namespace {

// Starts with null entries and both flags false; callers of getGlExtensionTable get this same
// object by reference and can change it.
GlExtensionTable g_glExtensionTable;

// clang-format off
constexpr const char* kGlExtensionEntryNames[kGlExtensionEntryCount] = {
    // 0: stencil and blending
    "glActiveStencilFaceEXT", "glBlendEquationEXT", "glBlendEquationSeparateEXT", "glBlendFuncSeparateEXT",
    "glStencilFuncSeparate", "glStencilOpSeparate",
    // 6: texture units and compressed and volume textures
    "glActiveTextureARB", "glClientActiveTextureARB", "glMultiTexCoord4fARB", "glMultiTexCoord3fvARB",
    "glMultiTexCoord4fvARB", "glCompressedTexImage2DARB", "glCompressedTexSubImage2DARB", "glTexImage3DEXT",
    // 14: assembly programs
    "glGenProgramsARB", "glDeleteProgramsARB", "glBindProgramARB", "glProgramStringARB",
    "glProgramLocalParameter4fARB", "glProgramLocalParameter4fvARB", "glProgramEnvParameter4fvARB",
    // 21: buffer objects and vertex attributes
    "glBindBufferARB", "glGenBuffersARB", "glDeleteBuffersARB", "glBufferDataARB", "glBufferSubDataARB",
    "glMapBufferARB", "glUnmapBufferARB", "glVertexAttribPointerARB", "glEnableVertexAttribArrayARB",
    "glDisableVertexAttribArrayARB",
    // 31: occlusion queries
    "glGenQueriesARB", "glDeleteQueriesARB", "glBeginQueryARB", "glEndQueryARB", "glGetQueryObjectuivARB",
    // 36: framebuffer objects
    "glGenFramebuffersEXT", "glDeleteFramebuffersEXT", "glBindFramebufferEXT", "glFramebufferTexture2DEXT",
    "glFramebufferRenderbufferEXT", "glCheckFramebufferStatusEXT", "glGenRenderbuffersEXT",
    "glDeleteRenderbuffersEXT", "glBindRenderbufferEXT", "glRenderbufferStorageEXT", "glGenerateMipmapEXT",
    "glBlitFramebufferEXT", "glRenderbufferStorageMultisampleEXT", "glDrawBuffersARB",
    // 50: shader objects
    "glCreateShaderObjectARB", "glShaderSourceARB", "glCompileShaderARB", "glCreateProgramObjectARB",
    "glAttachObjectARB", "glLinkProgramARB", "glUseProgramObjectARB", "glDeleteObjectARB",
    "glGetObjectParameterivARB", "glGetInfoLogARB", "glGetUniformLocationARB", "glUniform4fvARB",
    "glUniformMatrix4fvARB", "glUniform1iARB", "glBindAttribLocationARB", "glGetActiveUniformARB",
    // 66: points and multisampling
    "glPointParameterfARB", "glPointParameterfvARB", "glSampleCoverageARB",
    // 69: the window system's extensions
    "wglChoosePixelFormatARB", "wglGetPixelFormatAttribivARB", "wglGetExtensionsStringARB",
    "wglGetExtensionsStringEXT", "wglSwapIntervalEXT", "wglGetSwapIntervalEXT",
    // 75: older vertex paths
    "glSecondaryColor3fEXT", "glFogCoordfEXT", "glDrawRangeElementsEXT", "glLockArraysEXT", "glUnlockArraysEXT",
    "glMultiDrawArraysEXT", "glMultiDrawElementsEXT",
    // 82: newer program and drawing paths
    "glProgramParameteriEXT", "glFramebufferTextureEXT", "glGetProgramivARB", "glVertexAttrib4fvARB",
    "glDrawArraysInstancedARB", "glDrawElementsInstancedARB", "glVertexAttribDivisorARB",
    "glBindFragDataLocationEXT", "glGetStringi", "glClampColorARB", "glDepthBoundsEXT",
};
// clang-format on
static_assert(kGlExtensionEntryNames[kGlExtensionEntryCount - 1] != nullptr, "one name per entry");

} // namespace

GlExtensionTable& getGlExtensionTable() {
    return g_glExtensionTable;
}

// An index such as -1 or 93 yields a valid string rather than null. The assertion above catches a
// list that is too short, since its last slot would be null, but not two swapped names:
// wglChoosePixelFormatARB must stay at 69.
const char* getGlExtensionEntryName(int entry) {
    return entry >= 0 && entry < kGlExtensionEntryCount ? kGlExtensionEntryNames[entry] : "";
}

// Null means that the entry has no second name. The two that do are functions later taken into
// core OpenGL without the ARB suffix.
const char* getGlExtensionFallbackName(int entry) {
    switch (entry) {
    case kGlExtensionActiveTexture:
        return "glActiveTexture";
    case kGlExtensionBindBuffer:
        return "glBindBuffer";
    default:
        return nullptr;
    }
}

void detectGlWindowExtensions(GlExtensionTable& table) {
    using ExtensionsString = host::GlGetExtensionsStringProc;
    // Entries are stored untyped, so the cast has to match the real signature, which takes a
    // device context.
    const auto extensionsString =
        reinterpret_cast<ExtensionsString>(table.entries[kGlExtensionWindowExtensionsString]);
    const char* extensions =
        extensionsString != nullptr ? extensionsString(host::getCurrentGlDeviceContext()) : "";
    // The driver's function can itself return null, which strstr must not be given.
    if (extensions == nullptr) {
        extensions = "";
    }
    // The extension has to be announced and both pointers present, so code that sees this flag set
    // can call entries 69 and 70 without testing them again.
    table.hasPixelFormatChooser = std::strstr(extensions, "WGL_ARB_pixel_format") != nullptr &&
                                  table.entries[kGlExtensionChoosePixelFormat] != nullptr &&
                                  table.entries[kGlExtensionPixelFormatAttributes] != nullptr;
    // Here the setter alone is tested; the getter, entry 74, may still be null when the flag is
    // true.
    table.hasSwapControl = std::strstr(extensions, "WGL_EXT_swap_control") != nullptr &&
                           table.entries[kGlExtensionSwapInterval] != nullptr;
}

} // namespace vireo
