#pragma once
// The OpenGL functions the desktop OpenGL device calls, asked of the driver once a context is current.
// So far the ones of framebuffers, render buffers and textures that the off-screen back buffer of the
// window geometry needs, the string and integer queries, and the framebuffer that the device binds as its
// back buffer (0: the window's own).

#include <cstdint>

namespace vireo {

struct GlFunctionTable {
    void (*genFramebuffers)(int32_t count, uint32_t* names) = nullptr;
    void (*deleteFramebuffers)(int32_t count, const uint32_t* names) = nullptr;
    void (*bindFramebuffer)(uint32_t target, uint32_t name) = nullptr;
    void (*framebufferTexture2D)(uint32_t target, uint32_t attachment, uint32_t textureTarget,
                                 uint32_t texture, int32_t level) = nullptr;
    void (*framebufferRenderbuffer)(uint32_t target, uint32_t attachment, uint32_t renderbufferTarget,
                                    uint32_t renderbuffer) = nullptr;
    uint32_t (*checkFramebufferStatus)(uint32_t target) = nullptr;
    void (*genRenderbuffers)(int32_t count, uint32_t* names) = nullptr;
    void (*deleteRenderbuffers)(int32_t count, const uint32_t* names) = nullptr;
    void (*bindRenderbuffer)(uint32_t target, uint32_t name) = nullptr;
    void (*renderbufferStorage)(uint32_t target, uint32_t format, int32_t width, int32_t height) = nullptr;
    void (*genTextures)(int32_t count, uint32_t* names) = nullptr;
    void (*deleteTextures)(int32_t count, const uint32_t* names) = nullptr;
    void (*bindTexture)(uint32_t target, uint32_t name) = nullptr;
    void (*texParameteri)(uint32_t target, uint32_t name, int32_t value) = nullptr;
    void (*texImage2D)(uint32_t target, int32_t level, int32_t internalFormat, int32_t width, int32_t height,
                       int32_t border, uint32_t format, uint32_t type, const void* pixels) = nullptr;
    void (*blitFramebuffer)(int32_t srcX0, int32_t srcY0, int32_t srcX1, int32_t srcY1, int32_t dstX0,
                            int32_t dstY0, int32_t dstX1, int32_t dstY1, uint32_t mask,
                            uint32_t filter) = nullptr;
    void (*getIntegerv)(uint32_t name, int32_t* values) = nullptr;
    const uint8_t* (*getString)(uint32_t name) = nullptr;
    uint32_t (*getError)() = nullptr;
    void (*clearColor)(float red, float green, float blue, float alpha) = nullptr;
    void (*clear)(uint32_t mask) = nullptr;
    void (*readPixels)(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t format, uint32_t type,
                       void* pixels) = nullptr;
};

GlFunctionTable& getGlFunctionTable();
// Asks the driver for every function; needs a current context. False when one is missing (the table then
// holds what was found).
bool loadGlFunctionTable();

// The framebuffer the device binds as its back buffer.
uint32_t getGlBackBufferFramebuffer();
void setGlBackBufferFramebuffer(uint32_t framebuffer);

} // namespace vireo
