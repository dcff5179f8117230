/*
 * Keeps the one table of OpenGL function pointers and the name of the framebuffer that serves as
 * the back buffer. loadGlFunctionTable fills the table by name through the host, and until it has
 * run the pointers are null and must not be called. The framebuffer name is plain shared state: it
 * starts at 0, and setting it binds nothing.
 */
#include "gfx/opengl/GlFunctionTable.h"

#include "host/GlContext.h"

namespace vireo {

namespace {

GlFunctionTable g_glFunctionTable;
uint32_t g_glBackBufferFramebuffer = 0;

template <typename Function> bool glFunctionLoad(const char* name, Function& out) {
    // A failed lookup stores null over the pointer that was there, so a second load keeps no entry
    // of an earlier one.
    out = reinterpret_cast<Function>(host::getGlProcAddress(name));
    return out != nullptr;
}

} // namespace

GlFunctionTable& getGlFunctionTable() {
    return g_glFunctionTable;
}

bool loadGlFunctionTable() {
    GlFunctionTable& t = g_glFunctionTable;
    bool all = true;
    // The &= does not short-circuit as && would: with glGenTextures missing, all turns false, but
    // the entries after it are still looked up and filled.
    all &= glFunctionLoad("glGenFramebuffers", t.genFramebuffers);
    all &= glFunctionLoad("glDeleteFramebuffers", t.deleteFramebuffers);
    all &= glFunctionLoad("glBindFramebuffer", t.bindFramebuffer);
    all &= glFunctionLoad("glFramebufferTexture2D", t.framebufferTexture2D);
    all &= glFunctionLoad("glFramebufferRenderbuffer", t.framebufferRenderbuffer);
    all &= glFunctionLoad("glCheckFramebufferStatus", t.checkFramebufferStatus);
    all &= glFunctionLoad("glGenRenderbuffers", t.genRenderbuffers);
    all &= glFunctionLoad("glDeleteRenderbuffers", t.deleteRenderbuffers);
    all &= glFunctionLoad("glBindRenderbuffer", t.bindRenderbuffer);
    all &= glFunctionLoad("glRenderbufferStorage", t.renderbufferStorage);
    all &= glFunctionLoad("glGenTextures", t.genTextures);
    all &= glFunctionLoad("glDeleteTextures", t.deleteTextures);
    all &= glFunctionLoad("glBindTexture", t.bindTexture);
    all &= glFunctionLoad("glTexParameteri", t.texParameteri);
    all &= glFunctionLoad("glTexImage2D", t.texImage2D);
    all &= glFunctionLoad("glBlitFramebuffer", t.blitFramebuffer);
    all &= glFunctionLoad("glGetIntegerv", t.getIntegerv);
    all &= glFunctionLoad("glGetString", t.getString);
    all &= glFunctionLoad("glGetError", t.getError);
    all &= glFunctionLoad("glClearColor", t.clearColor);
    all &= glFunctionLoad("glClear", t.clear);
    all &= glFunctionLoad("glReadPixels", t.readPixels);
    return all;
}

uint32_t getGlBackBufferFramebuffer() {
    return g_glBackBufferFramebuffer;
}

void setGlBackBufferFramebuffer(uint32_t framebuffer) {
    g_glBackBufferFramebuffer = framebuffer;
}

} // namespace vireo
