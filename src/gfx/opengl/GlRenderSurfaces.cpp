// The desktop OpenGL device's render surfaces: textures or renderbuffers rendered to through the device's
// render framebuffer, the scratch framebuffer of copies and resolves, binding targets, the two resolves,
// the grab of the screen into a texture and the read-backs.
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/images/ImageView.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/opengl/GlCapabilities.h"
#include "gfx/opengl/GlDeviceEntryPoints.h"
#include "gfx/opengl/GlEnums.h"
#include "gfx/opengl/GlFunctionTable.h"
#include "gfx/opengl/GlRenderSurface.h"
#include "gfx/opengl/GlTextureUpload.h"
#include "gfx/opengl/OpenGLGraphicsDevice.h"

#include <algorithm>

namespace vireo {

namespace {

using namespace glenum;

// The cast is unchecked: a handle passed here must point to a GlRenderSurface record. Null stays
// null, so callers test the result, not the handle.
GlRenderSurface* asGl(RenderSurfaceHandle surface) {
    return static_cast<GlRenderSurface*>(surface);
}

// Memory comes from the kMemLabelGfxDevice label, and destroyRenderSurface has to release the
// record under the same label.
GlRenderSurface* newSurface() {
    return VIREO_NEW(GlRenderSurface, kMemLabelGfxDevice);
}

// These formats have no case in glFormatForRenderTextureFormat, which gives 0 for them, so callers
// test for them before they allocate or attach colour storage.
bool isDepthRenderTextureFormat(int32_t format) {
    return format == 1 || format == 3;
}

// The GL name is kept as the pointer value of the native texture. This looks it up without
// creating one; a null entry becomes name 0, which bindRenderTargets takes as no texture.
uint32_t textureName(TextureId texture) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(findNativeTexture(texture)));
}

// Multisampled storage falls back one sample at a time; one sample is plain storage.
void allocateRenderbuffer(uint32_t renderbuffer, int32_t samples, uint32_t internalFormat, int32_t width,
                          int32_t height) {
    // The storage calls below act on whichever renderbuffer is bound, so the bind comes first. The
    // renderbuffer stays bound afterwards.
    gl().bindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // With 4 samples the attempts are 4, 3, 2, and the first that raises no GL error ends the
    // search. If all fail, the loop leaves samples at 1 and the plain storage below is used.
    for (; samples > 1; --samples) {
        gl().renderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
        if (gl().getError() == 0) {
            return;
        }
    }
    // A count of 0 or less skips the loop and this branch too, so the renderbuffer would have no
    // storage at all.
    if (samples == 1) {
        gl().renderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    }
}

} // namespace

// The record owns no texture or renderbuffer. Its isBackBuffer mark makes bindRenderTargets bind
// the window's framebuffer without touching attachments, and makes destroyRenderSurface leave the
// record alone.
GlRenderSurface* newBackBufferColorSurface() {
    GlRenderSurface* surface = newSurface();
    surface->sampleCount = 1;
    surface->isColor = 1;
    surface->isBackBuffer = 1;
    return surface;
}

// isColor is not set here, which is how resolveColorSurface tells depth records from colour ones.
GlRenderSurface* newBackBufferDepthSurface() {
    GlRenderSurface* surface = newSurface();
    surface->sampleCount = 1;
    surface->isBackBuffer = 1;
    return surface;
}

// Format 0 yields the unsized GL_RGBA, which createRenderColorSurface replaces with a sized format
// for sRGB textures and for renderbuffers. Formats without a case, the depth formats 1 and 3 among
// them, yield 0.
uint32_t glFormatForRenderTextureFormat(int32_t format) {
    switch (format) {
    case 0:
        return GL_RGBA;
    case 2:
        return GL_RGBA16F;
    case 4:
        return GL_RGB5;
    case 5:
        return GL_RGBA4;
    case 6:
        return GL_RGB5_A1;
    case 11:
        return GL_RGBA32F;
    case 12:
        return GL_RG32F;
    case 13:
        return GL_RG16F;
    case 14:
        return GL_R32F;
    case 15:
        return GL_R16F;
    case 16:
        return GL_R8;
    default:
        return 0;
    }
}

// Formats without a case get GL_BGRA, not 0. No pixels are uploaded with these values, but GL
// still checks that format and type fit together: the 5_6_5 type of format 4 is legal only with a
// three-component format, hence its GL_RGB.
uint32_t glPixelFormatForRenderTextureFormat(int32_t format) {
    switch (format) {
    case 4:
        return GL_RGB;
    case 12:
    case 13:
        return GL_RG;
    case 14:
    case 15:
    case 16:
        return GL_RED;
    default:
        return GL_BGRA;
    }
}

// The result has to be paired with glPixelFormatForRenderTextureFormat of the same format. Formats
// 0 and 16 take the byte default.
uint32_t glPixelTypeForRenderTextureFormat(int32_t format) {
    switch (format) {
    case 2:
    case 13:
    case 15:
        return GL_HALF_FLOAT;
    case 4:
        return GL_UNSIGNED_SHORT_5_6_5;
    case 5:
        return GL_UNSIGNED_SHORT_4_4_4_4;
    case 6:
        return GL_UNSIGNED_SHORT_5_5_5_1;
    case 11:
    case 12:
    case 14:
        return GL_FLOAT;
    default:
        return GL_UNSIGNED_BYTE;
    }
}

// Name 0 means not created yet, so repeated calls cost nothing and every user can call this first.
// Two objects are needed because a blit reads from one framebuffer while it draws into another.
void OpenGLGraphicsDevice::ensureFramebuffers() {
    if (!getGlCapabilities().hasFramebufferObjects) {
        return;
    }
    if (renderFramebuffer == 0) {
        gl().genFramebuffers(1, &renderFramebuffer);
    }
    if (scratchFramebuffer == 0) {
        gl().genFramebuffers(1, &scratchFramebuffer);
    }
}

bool OpenGLGraphicsDevice::isRenderTextureFormatSupported(int32_t format) {
    // The range test has to come first, since format indexes the capability table directly.
    return format >= 0 && format < kGlRenderTextureFormatCount &&
           getGlCapabilities().renderTextureFormats[format] != 0;
}

// Target 0 alone decides. With no target recorded, as after resolveColorSurface, the answer is
// true; it is false just for a textured surface of a depth format that is not the back buffer.
bool OpenGLGraphicsDevice::hasColorTarget() const {
    const GlRenderSurface* first = asGl(targetColors[0]);
    return first == nullptr || first->isBackBuffer != 0 || first->textureId == 0 ||
           !isDepthRenderTextureFormat(first->format);
}

void OpenGLGraphicsDevice::createRenderColorSurface(RenderSurfaceHandle& out, TextureId texture,
                                                    int32_t width, int32_t height, int32_t sampleCount,
                                                    int32_t, int32_t format, int32_t dimension,
                                                    int32_t flags) {
    // Cleared first so that a refused request leaves the caller with null instead of a stale
    // handle.
    out = nullptr;
    const GlCapabilities& caps = getGlCapabilities();
    if (!caps.hasFramebufferObjects || !isRenderTextureFormatSupported(format) || width <= 0 || height <= 0) {
        return;
    }
    ensureFramebuffers();
    GlRenderSurface* surface = newSurface();
    surface->textureId = texture;
    surface->width = width;
    surface->height = height;
    // This is the requested count. The renderbuffer may end up with fewer samples after the
    // capability limit and the fallback in allocateRenderbuffer, and the record is not updated.
    surface->sampleCount = sampleCount;
    surface->flags = flags;
    surface->isColor = 1;
    surface->format = format;
    // Any dimension other than 4 is treated as a plain 2D texture.
    surface->dimension = dimension == 4 ? 4 : 2;
    out = surface;
    // A depth format has no colour storage of its own. Drivers that reject a framebuffer without
    // colour get a single-sampled dummy renderbuffer of the same size, which bindRenderTargets
    // attaches in place of the texture.
    if (isDepthRenderTextureFormat(format)) {
        if (caps.needsDummyColorAttachment) {
            gl().genRenderbuffers(1, &surface->renderbuffer);
            allocateRenderbuffer(surface->renderbuffer, 1, GL_RGBA8, width, height);
        }
        return;
    }
    // The sRGB flag has an effect on format 0 alone; the other formats keep their linear storage.
    const uint32_t internalFormat = format == 0 && (flags & kGlSurfaceSRGB) != 0
                                        ? GL_SRGB8_ALPHA8
                                        : glFormatForRenderTextureFormat(format);
    if (texture != 0) {
        // The GL texture must exist before setTexture binds it, because the texImage2D and
        // parameter calls below work on the bound texture.
        getOrCreateGlTexture(texture);
        setTexture(2, 0, 0, texture, surface->dimension, 0.0f);
        const uint32_t target = surface->dimension == 4 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        const uint32_t pixelFormat = glPixelFormatForRenderTextureFormat(format);
        const uint32_t pixelType = glPixelTypeForRenderTextureFormat(format);
        if (surface->dimension == 4) {
            // The six face targets are consecutive enum values, so adding the face index reaches
            // each one. A cube map is complete only when all faces have the same size and format;
            // the null pixel pointer reserves storage without filling it.
            for (uint32_t face = 0; face < 6; ++face) {
                gl().texImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0,
                                static_cast<int32_t>(internalFormat), width, height, 0, pixelFormat,
                                pixelType, nullptr);
            }
        } else {
            gl().texImage2D(GL_TEXTURE_2D, 0, static_cast<int32_t>(internalFormat), width, height, 0,
                            pixelFormat, pixelType, nullptr);
        }
        // Generating mipmaps here allocates the lower levels, whose contents mean nothing until
        // something is rendered.
        if ((flags & kGlSurfaceHasMips) != 0 && gl().generateMipmap != nullptr) {
            gl().generateMipmap(target);
        } else {
            // GL's default minification filter reads mipmaps, so a texture with just level 0 would
            // count as incomplete and could not be sampled without this change.
            gl().texParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<int32_t>(GL_LINEAR));
        }
        return;
    }
    // A surface without a texture lives in a renderbuffer, even with one sample. A sample count
    // below 1 leaves it with no storage, and bindRenderTargets then detaches its slot.
    if (sampleCount >= 1) {
        gl().genRenderbuffers(1, &surface->renderbuffer);
        const uint32_t storage = internalFormat == GL_RGBA ? GL_RGBA8 : internalFormat;
        // With a limit of 4 and a request for 8, allocation starts at 4 and may step down from
        // there.
        allocateRenderbuffer(surface->renderbuffer, std::min(caps.maxSamples, sampleCount), storage, width,
                             height);
    }
}

void OpenGLGraphicsDevice::createRenderDepthSurface(RenderSurfaceHandle& out, TextureId texture,
                                                    int32_t width, int32_t height, int32_t sampleCount,
                                                    int32_t, int32_t depthFormat, int32_t flags) {
    // As with colour surfaces, null tells the caller that the request was refused.
    out = nullptr;
    const GlCapabilities& caps = getGlCapabilities();
    if (!caps.hasFramebufferObjects || width <= 0 || height <= 0) {
        return;
    }
    ensureFramebuffers();
    GlRenderSurface* surface = newSurface();
    surface->textureId = texture;
    surface->width = width;
    surface->height = height;
    surface->sampleCount = sampleCount;
    surface->flags = flags;
    surface->format = depthFormat;
    out = surface;
    // Only depth format 1 can get 16 bits, and not on drivers set to 24-bit depth. Format 2 starts
    // at 24 bits too and keeps that, without stencil, when packed storage is not available.
    uint32_t internalFormat =
        depthFormat == 1 && !caps.alwaysUse24BitDepth ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24;
    uint32_t pixelFormat = GL_DEPTH_COMPONENT;
    uint32_t pixelType = GL_UNSIGNED_BYTE;
    const bool packed = depthFormat == 2 && caps.hasPackedDepthStencil;
    // Internal format, pixel format and type change together because GL accepts a packed
    // depth-stencil image only with the matching format and type.
    if (packed) {
        internalFormat = GL_DEPTH24_STENCIL8;
        pixelFormat = GL_DEPTH_STENCIL;
        pixelType = GL_UNSIGNED_INT_24_8;
    }
    if (texture != 0) {
        // On these drivers a texture holds depth alone, so its stencil is lost. bindRenderTargets
        // checks the same capability and does not attach such a texture as stencil.
        if (packed && caps.noPackedDepthStencilTextures) {
            internalFormat = GL_DEPTH_COMPONENT24;
            pixelFormat = GL_DEPTH_COMPONENT;
            pixelType = GL_UNSIGNED_BYTE;
        }
        getOrCreateGlTexture(texture);
        setTexture(2, 0, 0, texture, 2, 0.0f);
        gl().texImage2D(GL_TEXTURE_2D, 0, static_cast<int32_t>(internalFormat), width, height, 0, pixelFormat,
                        pixelType, nullptr);
        // There is just one level, so the minification filter must not ask for mipmaps.
        gl().texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<int32_t>(GL_LINEAR));
        gl().texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<int32_t>(GL_LINEAR));
        gl().texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<int32_t>(GL_CLAMP_TO_EDGE));
        gl().texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<int32_t>(GL_CLAMP_TO_EDGE));
        // With comparison on, sampling returns the result of reference <= stored depth instead of
        // the depth itself: a reference of 0.4 against a stored 0.5 passes, 0.6 fails.
        if ((flags & kGlSurfaceShadowCompare) != 0) {
            gl().texParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE,
                               static_cast<int32_t>(GL_COMPARE_R_TO_TEXTURE));
            gl().texParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, static_cast<int32_t>(GL_LEQUAL));
        }
        return;
    }
    // Depth format 0 without a texture keeps renderbuffer 0, which bindRenderTargets attaches as
    // no depth at all.
    if (depthFormat != 0) {
        gl().genRenderbuffers(1, &surface->renderbuffer);
        // The lower bound of 1 matters when the request or the driver's limit is 0, since
        // allocateRenderbuffer reserves nothing for counts below 1.
        allocateRenderbuffer(surface->renderbuffer, std::max(1, std::min(caps.maxSamples, sampleCount)),
                             internalFormat, width, height);
    }
}

// Returns true only when the targets really changed, which the caller uses to drop state that
// depends on them. The first colour handle must not be null, and for offscreen targets none of the
// first count handles may be.
bool OpenGLGraphicsDevice::bindRenderTargets(int32_t count, const RenderSurfaceHandle* colors,
                                             RenderSurfaceHandle depth, int32_t mip, int32_t face) {
    if (count < 1) {
        return false;
    }
    // Mip and face are part of the comparison, so going from mip 0 to mip 1 of the same texture
    // binds again. A recorded count of 0, left by resolveColorSurface, never matches a valid
    // request.
    bool same = count == targetColorCount && depth == targetDepth && mip == targetMip && face == targetFace;
    for (int32_t i = 0; same && i < count; ++i) {
        same = colors[i] == targetColors[i];
    }
    if (same) {
        return false;
    }
    // Every change counts in the frame's statistics, the way back to the back buffer included.
    countRenderTargetChange();
    const GlCapabilities& caps = getGlCapabilities();
    const GlRenderSurface* first = asGl(colors[0]);
    const GlRenderSurface* depthSurface = asGl(depth);
    // The first colour surface decides for the whole set. For the back buffer, the other colours
    // and the depth surface are recorded below but not attached.
    if (first->isBackBuffer != 0) {
        gl().bindFramebuffer(GL_FRAMEBUFFER, getGlBackBufferFramebuffer());
    } else {
        gl().bindFramebuffer(GL_FRAMEBUFFER, renderFramebuffer);
        bool hasColor = true;
        uint32_t drawBuffers[kMaxColorSurfaces] = {};
        for (int32_t i = 0; i < count; ++i) {
            const GlRenderSurface* color = asGl(colors[i]);
            const uint32_t attachment = GL_COLOR_ATTACHMENT0 + static_cast<uint32_t>(i);
            // A colour surface of a depth format gets name 0 here, so it falls through to its
            // dummy renderbuffer or to an empty slot.
            const uint32_t name = color->textureId != 0 && !isDepthRenderTextureFormat(color->format)
                                      ? textureName(color->textureId)
                                      : 0;
            drawBuffers[i] = attachment;
            if (name != 0) {
                // Cube faces are clamped to 0..5, so the -1 that releaseSurface passes would
                // select face 0. For 2D textures the face is ignored.
                const uint32_t target =
                    color->dimension == 4
                        ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<uint32_t>(std::clamp(face, 0, 5))
                        : GL_TEXTURE_2D;
                gl().framebufferTexture2D(GL_FRAMEBUFFER, attachment, target, name, mip);
            } else if (color->renderbuffer != 0) {
                gl().framebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER,
                                             color->renderbuffer);
            } else {
                // Attaching texture 0 removes whatever an earlier binding left in the slot. Its
                // draw buffer becomes GL_NONE, and an empty slot 0 also turns off the single draw
                // buffer and the read buffer below.
                gl().framebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
                drawBuffers[i] = GL_NONE;
                hasColor = hasColor && i != 0;
            }
        }
        // One framebuffer object serves all offscreen targets, so attachments outlive a binding.
        // Going from three colours to one detaches slots 1 and 2 here; left attached, they could
        // make the framebuffer incomplete or keep old textures in use.
        for (int32_t i = count; i < attachedColorCount; ++i) {
            gl().framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<uint32_t>(i),
                                      GL_TEXTURE_2D, 0, 0);
        }
        attachedColorCount = count;
        // A single target, or a driver limited to one, goes through drawBuffer. For depth-only
        // rendering both draw and read buffers are GL_NONE, since older GL rules call a
        // framebuffer incomplete when they name an empty attachment.
        if (count < 2 || caps.maxRenderTargets < 2) {
            gl().drawBuffer(hasColor ? GL_COLOR_ATTACHMENT0 : GL_NONE);
        } else {
            gl().drawBuffers(count, drawBuffers);
        }
        gl().readBuffer(hasColor ? GL_COLOR_ATTACHMENT0 : GL_NONE);

        const bool packedDepth =
            depthSurface != nullptr && depthSurface->format == 2 && caps.hasPackedDepthStencil;
        const uint32_t depthTexture = depthSurface != nullptr && depthSurface->textureId != 0
                                          ? textureName(depthSurface->textureId)
                                          : 0;
        if (depthTexture != 0 &&
            !(caps.noPackedDepthStencilTextures && first->textureId != 0 && depthSurface->format == 2)) {
            // Depth is attached at level 0 whatever mip was requested for colour.
            gl().framebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0);
            // A packed texture is attached to both points. Otherwise name 0 clears the stencil
            // point, so that no stencil from the previous target stays attached.
            const bool stencil = packedDepth && !caps.noPackedDepthStencilTextures;
            gl().framebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D,
                                      stencil ? depthTexture : 0, 0);
        } else {
            // Attaching a renderbuffer replaces a texture on the same point, and name 0 empties
            // it. This path therefore also serves targets without depth.
            const uint32_t renderbuffer = depthSurface != nullptr ? depthSurface->renderbuffer : 0;
            gl().framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
            gl().framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                         packedDepth ? renderbuffer : 0);
        }
    }
    // The surface left behind gets its mip chain brought up to date.
    const GlRenderSurface* previous = asGl(targetColors[0]);
    // targetColors still holds the old targets here, so this has to run before the loop below
    // overwrites them. Only the first colour surface is considered, and both mip flags must be
    // set.
    if (previous != nullptr && previous->textureId != 0 && (previous->flags & kGlSurfaceHasMips) != 0 &&
        (previous->flags & kGlSurfaceGenerateMips) != 0 && gl().generateMipmap != nullptr) {
        const uint32_t target = previous->dimension == 4 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        setTexture(2, 0, 0, previous->textureId, previous->dimension, 0.0f);
        gl().generateMipmap(target);
    }
    // Slots past count are set to null, so getActiveRenderColorSurface returns null for them
    // instead of a surface from an earlier binding.
    for (int32_t i = 0; i < kMaxColorSurfaces; ++i) {
        targetColors[i] = i < count ? colors[i] : nullptr;
    }
    targetColorCount = count;
    targetDepth = depth;
    targetMip = mip;
    targetFace = face;
    return true;
}

void OpenGLGraphicsDevice::setRenderTargetsWithoutFlags(int32_t colorCount, const RenderSurfaceHandle* colors,
                                                        RenderSurfaceHandle depth, int32_t mipLevel,
                                                        int32_t cubeFace) {
    // The base call must come first: it fills the bound fields passed on below. The raw arguments
    // may hold null handles, which bindRenderTargets would dereference.
    GraphicsDevice::setRenderTargetsWithoutFlags(colorCount, colors, depth, mipLevel, cubeFace);
    // The base resolved null surfaces to the back buffer's.
    if (bindRenderTargets(boundColorCount, boundColorSurfaces, boundDepthSurface, mipLevel, cubeFace)) {
        // The colour mask depends on whether the target has colour.
        currentBlend = nullptr;
    }
}

RenderSurfaceHandle OpenGLGraphicsDevice::getActiveRenderColorSurface(int32_t index) {
    return index >= 0 && index < kMaxColorSurfaces ? targetColors[index] : nullptr;
}

RenderSurfaceHandle OpenGLGraphicsDevice::getActiveRenderDepthSurface() {
    return targetDepth;
}

// Frees the GL storage and the texture, which belongs to the surface, but not the record itself;
// destroyRenderSurface does that afterwards. Back-buffer records must not be passed in.
void OpenGLGraphicsDevice::releaseSurface(RenderSurfaceHandle surface) {
    GlRenderSurface* record = asGl(surface);
    if (record->textureId != 0) {
        deleteTexture(record->textureId);
    }
    RenderSurfaceHandle backColor = backBufferColor;
    bool active = targetDepth == surface;
    for (int32_t i = 0; i < targetColorCount; ++i) {
        active = active || targetColors[i] == surface;
    }
    // A surface still in use as colour or depth is reported, then replaced by the back buffer, so
    // that the recorded targets do not point at a record about to be deleted.
    if (active) {
        VIREO_REPORT_ERROR("OpenGL: a render surface is destroyed while it is a render target");
        setRenderTargetsWithoutFlags(1, &backColor, backBufferDepth, 0, -1);
    }
    // This follows the switch to the back buffer, so the bound framebuffer is no longer the one
    // using the renderbuffer.
    if (record->renderbuffer != 0) {
        gl().deleteRenderbuffers(1, &record->renderbuffer);
        record->renderbuffer = 0;
    }
}

// Takes the handle's address so that it can be nulled after deletion. A null address or handle is
// accepted, and a back-buffer handle stays as it is.
void OpenGLGraphicsDevice::destroyRenderSurface(RenderSurfaceHandle* surface) {
    if (surface != nullptr && *surface != nullptr) {
        if ((*surface)->isBackBuffer == 0) {
            releaseSurface(*surface);
            GlRenderSurface* record = asGl(*surface);
            VIREO_DELETE(record, kMemLabelGfxDevice);
            *surface = nullptr;
        }
    }
    // Runs on every path, including those where nothing was destroyed.
    activateGlContext(getActiveGlContext(), true, kGlContextKeepCaches);
}

// Works by a framebuffer blit from the source's renderbuffer into the destination's texture,
// during which GL combines the samples. It borrows the render framebuffer as the reading side, so
// the previous target has to be bound again afterwards.
void OpenGLGraphicsDevice::resolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) {
    GlRenderSurface* from = asGl(source);
    GlRenderSurface* to = asGl(destination);
    if (from == nullptr || to == nullptr || from->isColor == 0 || to->isColor == 0) {
        VIREO_REPORT_WARNING("OpenGL: only colour surfaces can be resolved");
        return;
    }
    const uint32_t destinationTexture = to->textureId != 0 ? getOrCreateGlTexture(to->textureId) : 0;
    // A textured source has renderbuffer 0 and is refused here, as is a destination without a
    // texture.
    if (destinationTexture == 0 || from->renderbuffer == 0 || !getGlCapabilities().hasFramebufferBlit) {
        VIREO_REPORT_WARNING(
            "OpenGL: the resolve lacks the source's renderbuffer or the destination's texture");
        return;
    }
    ensureFramebuffers();
    gl().bindFramebuffer(GL_FRAMEBUFFER, renderFramebuffer);
    gl().framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, from->renderbuffer);
    gl().bindFramebuffer(GL_FRAMEBUFFER, scratchFramebuffer);
    gl().framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, destinationTexture, 0);
    // Binding to GL_FRAMEBUFFER sets the read and draw sides together, so the two are split only
    // after both attachments are made. The readBuffer and drawBuffer calls then apply to source
    // and scratch respectively.
    gl().bindFramebuffer(GL_READ_FRAMEBUFFER, renderFramebuffer);
    gl().bindFramebuffer(GL_DRAW_FRAMEBUFFER, scratchFramebuffer);
    gl().readBuffer(GL_COLOR_ATTACHMENT0);
    gl().drawBuffer(GL_COLOR_ATTACHMENT0);
    // When the source is multisampled GL requires equal rectangles, so both surfaces should have
    // the same size.
    gl().blitFramebuffer(0, 0, from->width, from->height, 0, 0, to->width, to->height, GL_COLOR_BUFFER_BIT,
                         GL_NEAREST);
    // The scratch framebuffer is shared by copies and resolves, so the texture is detached to
    // leave nothing behind for the next one.
    gl().framebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    gl().bindFramebuffer(GL_FRAMEBUFFER, renderFramebuffer);
    // The render framebuffer's attachments changed: the next binding sets them all again.
    targetColorCount = 0;
    // With slot 0 null, the next bindRenderTargets sees no previous surface and generates no
    // mipmaps for it.
    targetColors[0] = nullptr;
}

// The depth is read from the current framebuffer state, not from a source argument, so the depth
// to copy must still be attached when this is called. The colour surface serves only to give the
// scratch framebuffer a colour attachment.
void OpenGLGraphicsDevice::resolveDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth) {
    GlRenderSurface* colorSurface = asGl(color);
    GlRenderSurface* depthSurface = asGl(depth);
    if (depthSurface == nullptr || depthSurface->textureId == 0) {
        VIREO_REPORT_WARNING("OpenGL: a depth resolve needs a depth texture");
        return;
    }
    const uint32_t depthTexture = getOrCreateGlTexture(depthSurface->textureId);
    // Without blits, the depth of the framebuffer being read is copied straight into level 0 of
    // the bound depth texture.
    if (!getGlCapabilities().hasFramebufferBlit) {
        setTexture(2, 0, 0, depthSurface->textureId, 2, 0.0f);
        gl().copyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, depthSurface->width, depthSurface->height);
        return;
    }
    ensureFramebuffers();
    gl().bindFramebuffer(GL_FRAMEBUFFER, scratchFramebuffer);
    // Kept in a variable so that the clean-up detaches the colour renderbuffer exactly when it was
    // attached.
    const bool colorAttached =
        colorSurface != nullptr && colorSurface->textureId == 0 && colorSurface->renderbuffer != 0;
    if (colorAttached) {
        gl().framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                     colorSurface->renderbuffer);
    }
    gl().framebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0);
    // The scratch framebuffer only receives depth, so its colour buffers are switched off.
    gl().drawBuffer(GL_NONE);
    gl().readBuffer(GL_NONE);
    // This only warns; the blit is still issued, and GL raises an error for it if the framebuffer
    // is incomplete.
    if (gl().checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        VIREO_REPORT_WARNING("OpenGL: the depth resolve's framebuffer is not complete");
    }
    gl().bindFramebuffer(GL_READ_FRAMEBUFFER, renderFramebuffer);
    gl().bindFramebuffer(GL_DRAW_FRAMEBUFFER, scratchFramebuffer);
    // Source and destination rectangles are the same, as a multisampled source demands, and GL
    // accepts only nearest filtering for depth.
    gl().blitFramebuffer(0, 0, depthSurface->width, depthSurface->height, 0, 0, depthSurface->width,
                         depthSurface->height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    gl().framebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    if (colorAttached) {
        gl().framebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    }
    // Only the scratch framebuffer's attachments were changed, so unlike resolveColorSurface this
    // does not reset the recorded targets.
    gl().bindFramebuffer(GL_FRAMEBUFFER, renderFramebuffer);
}

// The source handle is ignored: pixels come from the window's framebuffer object in the blit path
// and from the current read framebuffer in the copy path.
void OpenGLGraphicsDevice::grabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle destination,
                                                 int32_t x, int32_t y, int32_t width, int32_t height) {
    GlRenderSurface* to = asGl(destination);
    if (to == nullptr || to->textureId == 0) {
        return;
    }
    const uint32_t texture = getOrCreateGlTexture(to->textureId);
    if (isOffscreenBackBufferBound() && getGlCapabilities().hasFramebufferBlit) {
        // The window's framebuffer object is blitted from; the rectangle lands at the texture's origin, as
        // the copy below places it.
        const uint32_t backBuffer = getGlBackBufferFramebuffer();
        ensureFramebuffers();
        gl().bindFramebuffer(GL_FRAMEBUFFER, scratchFramebuffer);
        gl().framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        gl().bindFramebuffer(GL_READ_FRAMEBUFFER, backBuffer);
        // A blit takes corners, not sizes. A grab at (10, 20) of 100 x 50 reads from (10, 20) to
        // (110, 70) and writes from (0, 0) to (100, 50).
        gl().blitFramebuffer(x, y, x + width, y + height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                             GL_NEAREST);
        // The draw side is still the scratch framebuffer here, so the texture has to be detached
        // before both sides go back to the back buffer.
        gl().framebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        gl().bindFramebuffer(GL_FRAMEBUFFER, backBuffer);
        return;
    }
    setTexture(2, 0, 0, to->textureId, 2, 0.0f);
    gl().pixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl().pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The two zeros before x and y are the offset in the texture, so the rectangle lands at its
    // origin here too.
    gl().copyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
}

// Reads from whatever framebuffer is bound for reading, and returns false without writing to the
// image if the request cannot be served.
bool OpenGLGraphicsDevice::readbackImage(int32_t x, int32_t y, int32_t width, int32_t height,
                                         ImageView* image, int32_t destinationX, int32_t destinationY) {
    if (image == nullptr || image->data == nullptr) {
        return false;
    }
    const int32_t format = image->format;
    // Other formats are refused before bytesPerPixel is used, so the division by the pixel size
    // below sees just these three.
    if (format != kTextureFormatA8 && format != kTextureFormatR8G8B8 && format != kTextureFormatA8R8G8B8) {
        gl().pixelStorei(GL_PACK_ROW_LENGTH, 0);
        return false;
    }
    const int32_t pixelBytes = bytesPerPixel(format);
    // Only the destination rectangle is checked; x and y are passed to GL as they are.
    if (width <= 0 || height <= 0 || destinationX < 0 || destinationY < 0 ||
        destinationX + width > image->width || destinationY + height > image->height) {
        VIREO_REPORT_ERROR("OpenGL: the read-back does not fit into the image");
        return false;
    }
    const GlTextureFormat glFormat = glUploadFormatForTextureFormat(format);
    // GL counts the row length in pixels while pitch is in bytes: 1024 bytes at 4 bytes per pixel
    // gives 256. The pitch therefore has to be a whole number of pixels.
    gl().pixelStorei(GL_PACK_ROW_LENGTH, image->pitch / pixelBytes);
    // The default alignment of 4 would round rows up: five 3-byte pixels take 15 bytes but would
    // advance by 16.
    gl().pixelStorei(GL_PACK_ALIGNMENT, 1);
    // For row 2 and column 3 with a pitch of 1024 and 4-byte pixels the offset is 2048 + 12 =
    // 2060. The casts keep the products from overflowing 32-bit integers in large images.
    uint8_t* destination = image->data + static_cast<size_t>(destinationY) * image->pitch +
                           static_cast<size_t>(destinationX) * pixelBytes;
    gl().readPixels(x, y, width, height, glFormat.pixelFormat, glFormat.pixelType, destination);
    // Pack state is global to the context, so the row length is reset to keep this image's pitch
    // out of later reads.
    gl().pixelStorei(GL_PACK_ROW_LENGTH, 0);
    return true;
}

} // namespace vireo
