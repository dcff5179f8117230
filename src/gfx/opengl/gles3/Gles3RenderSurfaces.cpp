/*
 * Creates, binds, resolves and reads back the render targets of the OpenGL ES 3 device. A surface
 * wraps a texture, one renderbuffer, six renderbuffers for a cube, or nothing, and attaches itself
 * to the bound framebuffer. setRenderTargetsWithoutFlags packs surfaces into a key, which the
 * cache turns into a GL framebuffer, made on first use and then reused. The device methods share
 * currentFramebuffer, where null means the window. Resolves and grabs move the read and draw
 * bindings and then put the current target back. Keys hold surface addresses, so a surface must
 * leave the cache before it is deleted.
 */
#include "gfx/opengl/gles3/Gles3RenderSurfaces.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/images/ImageView.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesCaps.h"
#include "gfx/opengl/gles3/GLES3GraphicsDevice.h"
#include "gfx/opengl/gles3/Gles3Api.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vireo {

namespace {

// Dimension numbers as callers pass them and as setTexture receives them. A colour surface with
// storage is made for these two values and for no other.
constexpr int32_t kDimension2D = 2;
constexpr int32_t kDimensionCube = 4;
// Asks for a surface without GL storage; both create methods answer it with a placeholder.
constexpr int32_t kNoStorageFlag = 0x40;
// Overrides the requested colour format: with this bit the storage is GL_SRGB8_ALPHA8 whatever
// format number came in.
constexpr int32_t kSRGBFlag = 4;
// Selects a depth format without stencil and, for a texture, turns on depth comparison, so that a
// shader can sample it as a shadow map.
constexpr int32_t kSampledDepthFlag = 8;
// A colour target sampled through its mip chain, and one whose chain follows what is drawn into level 0.
constexpr int32_t kMipMapsFlag = 2;
constexpr int32_t kAutoMipsFlag = 0x80;

// Keeps a face number usable both as an offset from GL_TEXTURE_CUBE_MAP_POSITIVE_X and as an index
// into an array of six: -1 becomes 0 and 7 becomes 5.
int32_t clampFace(int32_t face) {
    return std::clamp(face, 0, 5);
}

// Decides whether attachAsDepth has to fill the stencil attachment point as well.
bool hasStencil(uint32_t format) {
    return format == GL_DEPTH24_STENCIL8 || format == GL_DEPTH32F_STENCIL8;
}

// The one test for the extension path: the capability and both entry points must be there.
// Storage, attachment and surface creation all ask it, so they agree on who resolves. With the
// extension the driver resolves into the texture; without it a multisampled target is a
// renderbuffer that has to be blitted.
bool multisampledRenderToTexture() {
    return getGlesCaps().hasMultisampledRenderToTexture != 0 &&
           getActiveGlesExtensionTable().framebufferTexture2DMultisample != nullptr &&
           getActiveGlesExtensionTable().renderbufferStorageMultisample != nullptr;
}

// The inner max keeps the upper bound at 1 or more, because std::clamp is undefined when its
// bounds cross. With a limit of 4, a request for 8 gives 4 and a request for 0 gives 1.
int32_t clampSamples(int32_t samples) {
    return std::clamp(samples, 1, std::max(getGlesCaps().maxSamples, 1));
}

// Covers the three integer formats that gles3ColorFormatForRenderTextureFormat can return. A
// colour blit between integer and other formats is a GL error, so grabs compare this answer for
// both ends first.
bool isIntegerFormat(uint32_t format) {
    return format == GL_R32I || format == GL_RG32UI || format == GL_RGBA32I;
}

// Channels and alpha of the colour formats grabs compare.
bool colorFormatLayout(uint32_t format, int32_t& channels, bool& alpha) {
    switch (format) {
    case GL_RGBA4:
    case GL_RGB5_A1:
    case GL_RGBA8:
    case GL_RGB10_A2:
    case GL_RGBA32F:
    case GL_RGBA16F:
    case GL_RGBA32I:
        channels = 4;
        alpha = true;
        return true;
    case GL_R8:
    case GL_R16F:
    case GL_R32F:
    case GL_R32I:
        channels = 1;
        alpha = false;
        return true;
    case GL_RG16F:
    case GL_RG32F:
    case GL_RG32UI:
        channels = 2;
        alpha = false;
        return true;
    case GL_R11F_G11F_B10F:
    case GL_RGB565:
        channels = 3;
        alpha = false;
        return true;
    // GL_RGB8, which the window may report, has no case above, so a grab from such a window takes
    // the blit route instead of glCopyTexSubImage2D.
    default:
        return false;
    }
}

// A copy may drop channels but not invent them: GL_RGBA8 to GL_RGB565 passes with 4 >= 3, while
// GL_RGB565 to GL_RGBA8 fails with 3 >= 4. A format that colorFormatLayout does not know, on
// either side, fails too.
bool canCopyColorFormat(uint32_t source, uint32_t destination) {
    int32_t sourceChannels = 0;
    int32_t destinationChannels = 0;
    bool sourceAlpha = false;
    bool destinationAlpha = false;
    return colorFormatLayout(source, sourceChannels, sourceAlpha) &&
           colorFormatLayout(destination, destinationChannels, destinationAlpha) &&
           sourceChannels >= destinationChannels && (sourceAlpha || !destinationAlpha);
}

// Derives the window's format from its channel sizes. The sizes belong to whichever framebuffer is
// bound, so callers ask while the window is bound. A layout outside the list, such as 10, 10, 10,
// 2, gives 0, which canCopyColorFormat rejects.
uint32_t defaultFramebufferColorFormat() {
    const GlesApi& gl = gles();
    int32_t bits[4] = {};
    gl.glGetIntegerv(GL_RED_BITS, &bits[0]);
    gl.glGetIntegerv(GL_GREEN_BITS, &bits[1]);
    gl.glGetIntegerv(GL_BLUE_BITS, &bits[2]);
    gl.glGetIntegerv(GL_ALPHA_BITS, &bits[3]);
    const auto is = [&](int r, int g, int b, int a) {
        return bits[0] == r && bits[1] == g && bits[2] == b && bits[3] == a;
    };
    return is(4, 4, 4, 4)   ? GL_RGBA4
           : is(5, 6, 5, 0) ? GL_RGB565
           : is(5, 5, 5, 1) ? GL_RGB5_A1
           : is(8, 8, 8, 0) ? GL_RGB8
           : is(8, 8, 8, 8) ? GL_RGBA8
                            : 0;
}

// Both queries describe the bound framebuffer, so the answer is about the window only while the
// window is bound. One sample buffer is enough for true; failing that, the sample count has to
// reach 2.
bool windowIsMultisampled() {
    int32_t sampleBuffers = 0;
    gles().glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    if (sampleBuffers >= 1) {
        return true;
    }
    int32_t samples = 0;
    gles().glGetIntegerv(GL_SAMPLES, &samples);
    return samples >= 2;
}

// ---- the surface kinds ----

class GLES3TextureSurface final : public GLES3RenderSurface {
public:
    // Leaves width, height and sampleCount to the creator, which has to set the size before it
    // calls defineStorage.
    GLES3TextureSurface(GLES3GraphicsDevice& owner, TextureId id, uint32_t format, bool cube)
        : GLES3RenderSurface(owner, cube ? kSurfaceTextureCube : kSurfaceTexture2D, format) {
        textureId = id;
    }
    // The texture goes with the surface, so its id must not be used once the surface has been
    // destroyed.
    ~GLES3TextureSurface() override { device.deleteTexture(textureId); }

    // Level 0 of the 2D texture or of each cube face, of the surface's size and format, and the levels
    // below it when the target is sampled through a mip chain (a texture sampled with a mip filter and
    // only level 0 defined is incomplete and reads as opaque black).
    void defineStorage(bool mipChain) {
        getGLES3TextureName(textureId, true);
        // glTexImage2D and the parameter calls below act on the bound texture, so the bind comes
        // first. The texture is still bound on return, and createRenderDepthSurface relies on that
        // to add its compare mode.
        device.setTexture(2, 0, 0, textureId, kind == kSurfaceTextureCube ? kDimensionCube : kDimension2D,
                          0.0f);
        uint32_t format = 0;
        uint32_t type = 0;
        // The null data pointers below merely reserve storage, yet GL still rejects a format and
        // type that do not suit the internal format.
        glPixelTransferFormat(internalFormat, format, type);
        const GlesApi& gl = gles();
        const uint32_t target = kind == kSurfaceTextureCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        if (kind == kSurfaceTextureCube) {
            // A cube texture is complete only when its six faces have the same size and format, so
            // they are all defined together.
            for (uint32_t face = 0; face < 6; ++face) {
                gl.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0,
                                static_cast<int32_t>(internalFormat), width, height, 0, format, type,
                                nullptr);
            }
        } else {
            gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<int32_t>(internalFormat), width, height, 0, format,
                            type, nullptr);
        }
        // GL's default minification filter expects mip levels, so a target with level 0 alone
        // would count as incomplete if this were left unset.
        gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Allocates the lower levels from the size of level 0: 256x256 gets levels down to 1x1.
        // Their contents mean nothing until the chain is rebuilt from a drawn level 0.
        if (mipChain) {
            gl.glGenerateMipmap(target);
        }
    }
    // Expects the target framebuffer to be bound, as getFramebuffer arranges. The face matters for
    // cubes alone, and level 0 is what gets attached, so drawing does not reach the lower levels.
    void attachAsColor(int32_t index, int32_t face) override {
        const uint32_t target =
            kind == kSurfaceTextureCube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + clampFace(face) : GL_TEXTURE_2D;
        const uint32_t name = getGLES3TextureName(textureId, false);
        const uint32_t attachment = GL_COLOR_ATTACHMENT0 + static_cast<uint32_t>(index);
        // On this path the driver keeps the samples to itself and writes resolved pixels into the
        // texture, so no resolve blit is needed.
        if (sampleCount > 1 && multisampledRenderToTexture()) {
            getActiveGlesExtensionTable().framebufferTexture2DMultisample(GL_FRAMEBUFFER, attachment, target,
                                                                          name, 0, sampleCount);
        } else {
            gles().glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, target, name, 0);
        }
    }
    void attachAsDepth(int32_t face) override {
        const uint32_t target =
            kind == kSurfaceTextureCube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + clampFace(face) : GL_TEXTURE_2D;
        const uint32_t name = getGLES3TextureName(textureId, false);
        gles().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, target, name, 0);
        // OpenGL ES 3 wants depth and stencil to come from the same image, so a packed texture
        // goes on both attachment points.
        if (hasStencil(internalFormat)) {
            gles().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, target, name, 0);
        }
    }
};

class GLES3RenderbufferSurface final : public GLES3RenderSurface {
public:
    // Allocates the storage at once through one of three calls. Fewer than 2 samples takes the
    // plain call. Otherwise the extension's call is used when multisampled textures are attached
    // through the extension too, and the core multisample call when they are not.
    GLES3RenderbufferSurface(GLES3GraphicsDevice& owner, uint32_t format, int32_t w, int32_t h,
                             int32_t samples)
        : GLES3RenderSurface(owner, kSurfaceRenderbuffer, format) {
        width = w;
        height = h;
        sampleCount = samples;
        const GlesApi& gl = gles();
        gl.glGenRenderbuffers(1, &renderbuffer);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        if (samples < 2) {
            gl.glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
        } else if (multisampledRenderToTexture()) {
            getActiveGlesExtensionTable().renderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w,
                                                                         h);
        } else {
            gles3().glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
        }
        gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    ~GLES3RenderbufferSurface() override {
        // abandon() zeroes the name of a scratch renderbuffer to suppress this call, and with the
        // GL functions unloaded there is nothing to call through.
        if (renderbuffer != 0 && isGlesApiLoaded()) {
            gles().glDeleteRenderbuffers(1, &renderbuffer);
        }
    }
    // The face is ignored because a renderbuffer holds a single image; the cube class below picks
    // the face before it calls here.
    void attachAsColor(int32_t index, int32_t) override {
        gles().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<uint32_t>(index),
                                         GL_RENDERBUFFER, renderbuffer);
    }
    void attachAsDepth(int32_t) override {
        gles().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
        if (hasStencil(internalFormat)) {
            gles().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                             renderbuffer);
        }
    }
    uint32_t renderbuffer = 0;
};

class GLES3CubeRenderbufferSurface final : public GLES3RenderSurface {
public:
    // A renderbuffer has no faces, so a cube is built from six of them, each with the full size
    // and sample count. The storage for all six is allocated here, however few faces are drawn
    // later.
    GLES3CubeRenderbufferSurface(GLES3GraphicsDevice& owner, uint32_t format, int32_t w, int32_t h,
                                 int32_t samples)
        : GLES3RenderSurface(owner, kSurfaceRenderbufferCube, format) {
        width = w;
        height = h;
        sampleCount = samples;
        for (GLES3RenderbufferSurface*& face : faces) {
            face = VIREO_NEW(GLES3RenderbufferSurface, kMemLabelGfxDevice, owner, format, w, h, samples);
        }
    }
    ~GLES3CubeRenderbufferSurface() override {
        // The six inner surfaces belong to this object, and deleting them releases their GL names.
        for (GLES3RenderbufferSurface* face : faces) {
            VIREO_DELETE(face, kMemLabelGfxDevice);
        }
    }
    void attachAsColor(int32_t index, int32_t face) override {
        // The inner call gets face 0 since the chosen renderbuffer ignores that argument.
        faces[clampFace(face)]->attachAsColor(index, 0);
    }
    void attachAsDepth(int32_t face) override { faces[clampFace(face)]->attachAsDepth(0); }
    GLES3RenderbufferSurface* faces[6] = {};
};

class GLES3PlaceholderSurface final : public GLES3RenderSurface {
public:
    // Stands for a target without a GL object of its own: the window's buffers, or a surface made
    // without storage. The attach methods are empty, and getFramebuffer and firstColor recognise
    // the kind and skip it, so a placeholder can sit in a key without adding an attachment.
    GLES3PlaceholderSurface(GLES3GraphicsDevice& owner, int32_t w, int32_t h)
        : GLES3RenderSurface(owner, kSurfacePlaceholder, 0) {
        width = w;
        height = h;
        sampleCount = 1;
    }
    void attachAsColor(int32_t, int32_t) override {}
    void attachAsDepth(int32_t) override {}
};

// A status without its own case, such as attachments with differing sample counts, gets the
// default text.
const char* incompleteReason(uint32_t status) {
    switch (status) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        return "an attachment is incomplete";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        return "it has no attachment";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS:
        return "its attachments differ in size";
    case GL_FRAMEBUFFER_UNSUPPORTED:
        return "the driver does not support its formats together";
    default:
        return "of an unknown reason";
    }
}

// Finds the colour attachment that read-backs and grabs take their pixels from. With a placeholder
// in slot 0 and a texture in slot 1 it returns the texture and sets slot to 1, so the caller reads
// GL_COLOR_ATTACHMENT1. Without a real colour surface the result is null and slot is 0.
GLES3RenderSurface* firstColor(const GLES3Framebuffer& framebuffer, int32_t& slot) {
    for (int32_t i = 0; i < framebuffer.key.colorCount; ++i) {
        if (framebuffer.key.colors[i] != nullptr && framebuffer.key.colors[i]->kind != kSurfacePlaceholder) {
            slot = i;
            return framebuffer.key.colors[i];
        }
    }
    slot = 0;
    return nullptr;
}

} // namespace

// ---- formats ----

uint32_t gles3ColorFormatForRenderTextureFormat(int32_t format) {
    // Indexed by the render-texture format number, where 0 marks a number without a colour format.
    // So 2 gives GL_RGBA16F, 1 gives 0 and makes createRenderColorSurface report an error, and 25
    // lies past the table and falls back to GL_RGBA8.
    static const uint32_t kFormats[20] = {GL_RGBA8, 0,          GL_RGBA16F, 0,           GL_RGB565,
                                          GL_RGBA4, GL_RGB5_A1, GL_RGBA8,   GL_RGB10_A2, GL_R11F_G11F_B10F,
                                          GL_RGBA8, GL_RGBA32F, GL_RG32F,   GL_RG16F,    GL_R32F,
                                          GL_R16F,  GL_R8,      GL_RGBA32I, GL_RG32UI,   GL_R32I};
    if (format < 0) {
        return 0;
    }
    return format < 20 ? kFormats[format] : GL_RGBA8;
}

// The parameter is a small code and not a number of bits: 1 gives 16 bits, 2 gives 24, and other
// codes give 0, which createRenderDepthSurface reports as an error.
uint32_t gles3DepthTextureFormat(int32_t depthBits) {
    return depthBits == 1 ? GL_DEPTH_COMPONENT16 : depthBits == 2 ? GL_DEPTH_COMPONENT24 : 0;
}

// Codes 1 and 2 both end in GL_DEPTH24_STENCIL8, so asking for the smaller depth saves no memory
// when stencil comes with it.
uint32_t gles3DepthStencilFormat(int32_t depthBits) {
    return depthBits == 0 ? GL_STENCIL_INDEX8 : depthBits == 1 || depthBits == 2 ? GL_DEPTH24_STENCIL8 : 0;
}

// Finds the client format and type that GL accepts together with a sized internal format, by a
// linear search. GL_R11F_G11F_B10F, for example, gives GL_RGB with
// GL_UNSIGNED_INT_10F_11F_11F_REV. A format without a row gives 0 for both, so a new texture
// target format needs its row here before defineStorage can use it.
void glPixelTransferFormat(uint32_t internalFormat, uint32_t& format, uint32_t& type) {
    struct Entry {
        uint32_t internal, format, type;
    };
    static const Entry kEntries[] = {
        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
        {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
        {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},
        {GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE},
        {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
        {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
        {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
        {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
        {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},
        {GL_RGB16F, GL_RGB, GL_HALF_FLOAT},
        {GL_RG16F, GL_RG, GL_HALF_FLOAT},
        {GL_R16F, GL_RED, GL_HALF_FLOAT},
        {GL_RGBA32F, GL_RGBA, GL_FLOAT},
        {GL_RGB32F, GL_RGB, GL_FLOAT},
        {GL_RG32F, GL_RG, GL_FLOAT},
        {GL_R32F, GL_RED, GL_FLOAT},
        {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV},
        {GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV},
        {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
        {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
        {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT},
        {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8},
        {GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV},
        {GL_R8, GL_RED, GL_UNSIGNED_BYTE},
        {GL_RG8, GL_RG, GL_UNSIGNED_BYTE},
        {GL_R8_SNORM, GL_RED, GL_BYTE},
        {GL_RG8_SNORM, GL_RG, GL_BYTE},
        {GL_RGB8_SNORM, GL_RGB, GL_BYTE},
        {GL_RGBA8_SNORM, GL_RGBA, GL_BYTE},
        {GL_R8I, GL_RED_INTEGER, GL_BYTE},
        {GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE},
        {GL_R16I, GL_RED_INTEGER, GL_SHORT},
        {GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT},
        {GL_R32I, GL_RED_INTEGER, GL_INT},
        {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT},
        {GL_RG8I, GL_RG_INTEGER, GL_BYTE},
        {GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE},
        {GL_RG16I, GL_RG_INTEGER, GL_SHORT},
        {GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT},
        {GL_RG32I, GL_RG_INTEGER, GL_INT},
        {GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT},
        {GL_RGB8I, GL_RGB_INTEGER, GL_BYTE},
        {GL_RGB8UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE},
        {GL_RGB16I, GL_RGB_INTEGER, GL_SHORT},
        {GL_RGB16UI, GL_RGB_INTEGER, GL_UNSIGNED_SHORT},
        {GL_RGB32I, GL_RGB_INTEGER, GL_INT},
        {GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT},
        {GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE},
        {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE},
        {GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT},
        {GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT},
        {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT},
        {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT},
    };
    for (const Entry& entry : kEntries) {
        if (entry.internal == internalFormat) {
            format = entry.format;
            type = entry.type;
            return;
        }
    }
    format = 0;
    type = 0;
}

// glReadPixels accepts GL_RGBA with GL_UNSIGNED_BYTE for normalised fixed-point colour buffers,
// and those are what the list holds. Float and integer formats, GL_RGBA16F or GL_R32I for example,
// give false, and readPixels then refuses them.
bool isByteReadableColorFormat(uint32_t internalFormat) {
    switch (internalFormat) {
    case GL_RGB8:
    case GL_RGBA4:
    case GL_RGB5_A1:
    case GL_RGBA8:
    case GL_RGB10_A2:
    case GL_R8:
    case GL_RG8:
    case GL_SRGB8:
    case GL_SRGB8_ALPHA8:
    case GL_RGB565:
        return true;
    default:
        return false;
    }
}

// ---- the cache ----

bool FramebufferKey::operator<(const FramebufferKey& other) const {
    // The order for the map runs over count, depth, face and then colours. All four slots are
    // compared, even those past colorCount, so two keys for the same targets need equal values in
    // the unused slots as well.
    if (colorCount != other.colorCount) {
        return colorCount < other.colorCount;
    }
    // The < operator on unrelated pointers promises no consistent order, so addresses are compared
    // as integers.
    const auto address = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
    if (depth != other.depth) {
        return address(depth) < address(other.depth);
    }
    if (face != other.face) {
        return face < other.face;
    }
    for (int i = 0; i < 4; ++i) {
        if (colors[i] != other.colors[i]) {
            return address(colors[i]) < address(other.colors[i]);
        }
    }
    return false;
}

GLES3FramebufferCache::GLES3FramebufferCache(GLES3GraphicsDevice& owner) : device(owner) {}

GLES3FramebufferCache::~GLES3FramebufferCache() {
    clear();
}

// Returns the framebuffer for a key and creates it on the first request. The map stores pointers,
// so adding entries moves nothing, and a result stays valid until forgetSurface, clear or abandon
// removes its entry.
GLES3Framebuffer* GLES3FramebufferCache::getFramebuffer(const FramebufferKey& key) {
    const auto found = framebuffers.find(key);
    if (found != framebuffers.end()) {
        return found->second;
    }
    const GlesApi& gl = gles();
    int32_t previous = 0;
    // A framebuffer may be created in the middle of other work, so the earlier binding is read
    // from GL and restored at the end. The query answers for the draw side, while binding
    // GL_FRAMEBUFFER sets both sides, so afterwards reading and drawing both use the former draw
    // binding.
    gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    auto* framebuffer = VIREO_NEW(GLES3Framebuffer, kMemLabelGfxDevice);
    framebuffer->key = key;
    gl.glGenFramebuffers(1, &framebuffer->name);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer->name);
    for (int32_t i = 0; i < key.colorCount; ++i) {
        // Skipping a placeholder does not shift the others: a surface in slot 2 still lands on
        // GL_COLOR_ATTACHMENT2.
        if (key.colors[i] != nullptr && key.colors[i]->kind != kSurfacePlaceholder) {
            key.colors[i]->attachAsColor(i, key.face);
        }
    }
    if (key.depth != nullptr) {
        key.depth->attachAsDepth(key.face);
    }
    const uint32_t status = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // An incomplete framebuffer is reported but still cached and returned. Later requests for the
    // same key are answered from the map, so the message does not repeat with each bind.
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        char message[160];
        std::snprintf(message, sizeof(message), "OpenGL ES 3: a framebuffer is incomplete: %s",
                      incompleteReason(status));
        VIREO_REPORT_ERROR(message);
    }
    gl.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<uint32_t>(previous));
    framebuffers.emplace(key, framebuffer);
    return framebuffer;
}

// Scratch storage for resolves, single-sampled and shared by format and size. An entry lives until
// clear or abandon, so each new size adds a renderbuffer: asking for 100x100 and then 200x100
// keeps both.
GLES3RenderSurface* GLES3FramebufferCache::getTemporaryRenderbuffer(uint32_t format, int32_t width,
                                                                    int32_t height) {
    const auto key = std::make_tuple(format, width, height);
    const auto found = temporaries.find(key);
    if (found != temporaries.end()) {
        return found->second;
    }
    auto* surface = VIREO_NEW(GLES3RenderbufferSurface, kMemLabelGfxDevice, device, format, width, height, 1);
    surface->isColor = format != GL_DEPTH24_STENCIL8 && format != GL_DEPTH_COMPONENT16 ? 1 : 0;
    temporaries.emplace(key, surface);
    return surface;
}

// A format of 0 leaves that attachment out, and read-backs and grabs pass 0 for depth. Equal
// formats and sizes give the same scratch surfaces, so the key repeats and getFramebuffer hands
// back the same framebuffer.
GLES3Framebuffer* GLES3FramebufferCache::getTemporaryFramebuffer(uint32_t colorFormat, uint32_t depthFormat,
                                                                 int32_t width, int32_t height) {
    FramebufferKey key;
    if (colorFormat != 0) {
        key.colorCount = 1;
        key.colors[0] = getTemporaryRenderbuffer(colorFormat, width, height);
    }
    if (depthFormat != 0) {
        key.depth = getTemporaryRenderbuffer(depthFormat, width, height);
    }
    return getFramebuffer(key);
}

// Drops each framebuffer that uses the surface as depth or colour. Keys compare addresses, so a
// leftover entry could match a new surface allocated at the same address and return a framebuffer
// built for the old one. The caller must already have stopped using such a framebuffer as the
// current one.
void GLES3FramebufferCache::forgetSurface(const GLES3RenderSurface* surface) {
    // Matches are gathered first because erasing an entry inside the range loop would invalidate
    // the loop's iterator.
    std::vector<GLES3Framebuffer*> holding;
    for (const auto& entry : framebuffers) {
        bool holds = entry.first.depth == surface;
        for (const GLES3RenderSurface* color : entry.first.colors) {
            holds = holds || color == surface;
        }
        if (holds) {
            holding.push_back(entry.second);
        }
    }
    for (GLES3Framebuffer* framebuffer : holding) {
        // The erase reads the key stored inside the framebuffer, so it has to come before the
        // delete.
        framebuffers.erase(framebuffer->key);
        if (framebuffer->name != 0) {
            gles().glDeleteFramebuffers(1, &framebuffer->name);
        }
        VIREO_DELETE(framebuffer, kMemLabelGfxDevice);
    }
}

// Framebuffers go first, then the scratch renderbuffers that they may have attached. The records
// are freed even when the GL functions are unloaded; in that case just the GL calls are left out.
void GLES3FramebufferCache::clear() {
    for (auto& entry : framebuffers) {
        if (entry.second->name != 0 && isGlesApiLoaded()) {
            gles().glDeleteFramebuffers(1, &entry.second->name);
        }
        VIREO_DELETE(entry.second, kMemLabelGfxDevice);
    }
    framebuffers.clear();
    for (auto& entry : temporaries) {
        VIREO_DELETE(entry.second, kMemLabelGfxDevice);
    }
    temporaries.clear();
}

// Frees the same records as clear() but makes no GL delete call, so the names are simply forgotten
// and the GL side is left alone.
void GLES3FramebufferCache::abandon() {
    for (auto& entry : framebuffers) {
        VIREO_DELETE(entry.second, kMemLabelGfxDevice);
    }
    framebuffers.clear();
    for (auto& entry : temporaries) {
        // With the name at zero the destructor skips glDeleteRenderbuffers. The cast holds because
        // getTemporaryRenderbuffer is what fills this map, and it stores this class.
        static_cast<GLES3RenderbufferSurface*>(entry.second)->renderbuffer = 0;
        VIREO_DELETE(entry.second, kMemLabelGfxDevice);
    }
    temporaries.clear();
}

// Binds a framebuffer, sets its draw buffers and carries out the discards that discardContents
// postponed for its surfaces.
void bindGLES3Framebuffer(GLES3Framebuffer& framebuffer) {
    uint32_t drawBuffers[4];
    int32_t drawCount = 0;
    // Room for four colours plus one entry each for depth and stencil.
    uint32_t invalidate[6];
    int32_t invalidateCount = 0;
    const FramebufferKey& key = framebuffer.key;
    for (int32_t i = 0; i < key.colorCount; ++i) {
        GLES3RenderSurface* color = key.colors[i];
        if (color == nullptr) {
            continue;
        }
        drawBuffers[drawCount++] = GL_COLOR_ATTACHMENT0 + static_cast<uint32_t>(i);
        if ((color->state & kSurfaceDiscardPending) != 0) {
            // Framebuffer 0 takes GL_COLOR, GL_DEPTH and GL_STENCIL in an invalidate call; other
            // framebuffers take attachment names.
            invalidate[invalidateCount++] =
                framebuffer.name == 0 ? GL_COLOR : GL_COLOR_ATTACHMENT0 + static_cast<uint32_t>(i);
            // One request allows one discard. If the mark stayed set, the next bind would throw
            // away what had been drawn since.
            color->state &= ~kSurfaceDiscardPending;
        }
    }
    if (key.depth != nullptr && key.depth->kind != kSurfacePlaceholder &&
        (key.depth->state & kSurfaceDiscardPending) != 0) {
        invalidate[invalidateCount++] = framebuffer.name == 0 ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
        invalidate[invalidateCount++] = framebuffer.name == 0 ? GL_STENCIL : GL_STENCIL_ATTACHMENT;
        key.depth->state &= ~kSurfaceDiscardPending;
    }
    // glDrawBuffers and glInvalidateFramebuffer act on the bound framebuffer, so the bind precedes
    // both. The invalidate happens before new drawing starts, so it affects old contents alone.
    gles().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.name);
    gles3().glDrawBuffers(drawCount, drawBuffers);
    if (invalidateCount > 0) {
        gles3().glInvalidateFramebuffer(GL_FRAMEBUFFER, invalidateCount, invalidate);
    }
}

// Framebuffer 0 accepts GL_BACK as its draw buffer, whereas a colour attachment name would be a GL
// error there.
void bindDefaultFramebuffer() {
    const uint32_t back = GL_BACK;
    gles().glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gles3().glDrawBuffers(1, &back);
}

// ---- the device's surfaces ----

GLES3FramebufferCache& GLES3GraphicsDevice::framebufferCache() {
    // Made on first use. destroyRenderSurface tests the pointer itself, so destroying a surface
    // does not bring a cache into being.
    if (cache == nullptr) {
        cache = VIREO_NEW(GLES3FramebufferCache, kMemLabelGfxDevice, *this);
    }
    return *cache;
}

// The two placeholders represent the window's colour and depth and start as the active surfaces.
// setScreenSize writes to both without a null check, so they have to exist before it is called.
void GLES3GraphicsDevice::createBackBufferSurfaces() {
    backColor = VIREO_NEW(GLES3PlaceholderSurface, kMemLabelGfxDevice, *this, screenWidth, screenHeight);
    backDepth = VIREO_NEW(GLES3PlaceholderSurface, kMemLabelGfxDevice, *this, screenWidth, screenHeight);
    backColor->isBackBuffer = 1;
    backColor->isColor = 1;
    backDepth->isBackBuffer = 1;
    activeColorSurface = backColor;
    activeDepthSurface = backDepth;
}

void GLES3GraphicsDevice::destroyBackBufferSurfaces() {
    VIREO_DELETE(backColor, kMemLabelGfxDevice);
    VIREO_DELETE(backDepth, kMemLabelGfxDevice);
    backColor = nullptr;
    backDepth = nullptr;
}

void GLES3GraphicsDevice::setScreenSize(int32_t width, int32_t height) {
    GLES2GraphicsDevice::setScreenSize(width, height);
    backColor->width = backDepth->width = width;
    backColor->height = backDepth->height = height;
}

// Leaves currentFramebuffer null, which is how the other methods recognise window rendering.
// windowBound is not touched here; setRenderTargetsWithoutFlags sets it itself, so after
// destroyRenderSurface has fallen back to the window, the next request for the window may bind it
// once more.
void GLES3GraphicsDevice::bindWindowFramebuffer() {
    if (defaultFramebuffer != nullptr) {
        bindGLES3Framebuffer(*defaultFramebuffer);
    } else {
        bindDefaultFramebuffer();
    }
    currentFramebuffer = nullptr;
}

// Picks the kind of surface. The no-storage flag gives a placeholder without any check of format
// or size. No texture, or several samples without the extension, gives renderbuffers; otherwise
// the texture itself is the target. On failure out stays null, and an unsupported dimension leaves
// it null without a message.
void GLES3GraphicsDevice::createRenderColorSurface(RenderSurfaceHandle& out, TextureId texture, int32_t width,
                                                   int32_t height, int32_t sampleCount, int32_t,
                                                   int32_t format, int32_t dimension, int32_t flags) {
    out = nullptr;
    GLES3RenderSurface* surface = nullptr;
    if ((flags & kNoStorageFlag) != 0) {
        surface = VIREO_NEW(GLES3PlaceholderSurface, kMemLabelGfxDevice, *this, width, height);
    } else {
        const uint32_t glFormat =
            (flags & kSRGBFlag) != 0 ? GL_SRGB8_ALPHA8 : gles3ColorFormatForRenderTextureFormat(format);
        if (glFormat == 0 || width <= 0 || height <= 0) {
            VIREO_REPORT_ERROR("OpenGL ES 3: a colour surface of this format or size cannot be made");
            return;
        }
        if (texture == 0 || (sampleCount > 1 && !multisampledRenderToTexture())) {
            const int32_t samples = clampSamples(sampleCount);
            if (dimension == kDimension2D) {
                surface = VIREO_NEW(GLES3RenderbufferSurface, kMemLabelGfxDevice, *this, glFormat, width,
                                    height, samples);
            } else if (dimension == kDimensionCube) {
                surface = VIREO_NEW(GLES3CubeRenderbufferSurface, kMemLabelGfxDevice, *this, glFormat, width,
                                    height, samples);
            }
            if (surface != nullptr) {
                // Notes the texture that belongs with this target, or 0. The pixels live in the
                // renderbuffer, so code that goes by textureId has to check the kind as well, as
                // regenerateMipsOfLeftTarget does.
                surface->textureId = texture;
            }
        } else if (dimension == kDimension2D || dimension == kDimensionCube) {
            auto* textured = VIREO_NEW(GLES3TextureSurface, kMemLabelGfxDevice, *this, texture, glFormat,
                                       dimension == kDimensionCube);
            textured->width = width;
            textured->height = height;
            textured->sampleCount = std::max(sampleCount, 1);
            textured->defineStorage((flags & kMipMapsFlag) != 0);
            surface = textured;
        }
        if (surface == nullptr) {
            return;
        }
    }
    surface->isColor = 1;
    surface->format = format;
    surface->flags = flags;
    out = surface;
}

void GLES3GraphicsDevice::createRenderDepthSurface(RenderSurfaceHandle& out, TextureId texture, int32_t width,
                                                   int32_t height, int32_t sampleCount, int32_t dimension,
                                                   int32_t depthFormat, int32_t flags) {
    out = nullptr;
    GLES3RenderSurface* surface = nullptr;
    // Depth format 0 counts as success and yields a placeholder, so the caller still gets a handle
    // that can be bound.
    if (depthFormat == 0 || (flags & kNoStorageFlag) != 0) {
        surface = VIREO_NEW(GLES3PlaceholderSurface, kMemLabelGfxDevice, *this, width, height);
    } else {
        const uint32_t glFormat = (flags & kSampledDepthFlag) != 0 ? gles3DepthTextureFormat(depthFormat)
                                                                   : gles3DepthStencilFormat(depthFormat);
        if (glFormat == 0 || width <= 0 || height <= 0) {
            VIREO_REPORT_ERROR("OpenGL ES 3: a depth surface of this format or size cannot be made");
            return;
        }
        // Just a single-sampled request renders straight into the texture. Multisampled depth goes
        // into a renderbuffer even when a texture id was given.
        if (texture != 0 && sampleCount <= 1 && (dimension == kDimension2D || dimension == kDimensionCube)) {
            auto* textured = VIREO_NEW(GLES3TextureSurface, kMemLabelGfxDevice, *this, texture, glFormat,
                                       dimension == kDimensionCube);
            textured->width = width;
            textured->height = height;
            textured->sampleCount = 1;
            textured->defineStorage(false);
            if ((flags & kSampledDepthFlag) != 0) {
                const uint32_t target = dimension == kDimensionCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
                // Sampling now compares a reference value with the stored depth and passes when
                // the reference is less than or equal to it. The calls reach the right texture
                // because defineStorage left it bound.
                gles().glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
                gles().glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
            }
            surface = textured;
        } else if (dimension == kDimensionCube) {
            surface = VIREO_NEW(GLES3CubeRenderbufferSurface, kMemLabelGfxDevice, *this, glFormat, width,
                                height, clampSamples(sampleCount));
        } else {
            // Any dimension other than a cube ends here, unlike in the colour method, which makes
            // nothing for an unknown dimension.
            surface = VIREO_NEW(GLES3RenderbufferSurface, kMemLabelGfxDevice, *this, glFormat, width, height,
                                clampSamples(sampleCount));
        }
    }
    surface->isColor = 0;
    surface->format = depthFormat;
    surface->flags = flags;
    out = surface;
}

void GLES3GraphicsDevice::destroyRenderSurface(RenderSurfaceHandle* handle) {
    if (handle == nullptr || *handle == nullptr) {
        return;
    }
    auto* surface = static_cast<GLES3RenderSurface*>(*handle);
    // The window's placeholders are freed by destroyBackBufferSurfaces, so for them just the
    // caller's handle is cleared.
    if (surface == backColor || surface == backDepth) {
        *handle = nullptr;
        return;
    }
    // The bound framebuffer has to be left before forgetSurface deletes its record; otherwise
    // currentFramebuffer would point to freed memory.
    if (currentFramebuffer != nullptr) {
        bool attached = currentFramebuffer->key.depth == surface;
        for (const GLES3RenderSurface* color : currentFramebuffer->key.colors) {
            attached = attached || color == surface;
        }
        if (attached) {
            bindWindowFramebuffer();
        }
    }
    if (cache != nullptr) {
        cache->forgetSurface(surface);
    }
    VIREO_DELETE(surface, kMemLabelGfxDevice);
    *handle = nullptr;
}

namespace {

// The target left behind gets its mip chain rebuilt from what was drawn into its level 0, when it has a
// chain that follows its drawing.
void regenerateMipsOfLeftTarget(GLES3GraphicsDevice& device, const GLES3Framebuffer* left,
                                const GLES3RenderSurface* next) {
    // Slot 0 alone is considered, so targets in the other colour slots get no rebuild here.
    const GLES3RenderSurface* previous = left != nullptr ? left->key.colors[0] : nullptr;
    // Nothing is rebuilt while slot 0 stays the same target, since drawing into it goes on. The
    // kind is tested besides the id because a multisampled renderbuffer can carry a texture id
    // although the texture does not hold the drawn pixels.
    if (previous == nullptr || previous == next || previous->textureId == 0 ||
        (previous->kind != kSurfaceTexture2D && previous->kind != kSurfaceTextureCube) ||
        (previous->flags & kMipMapsFlag) == 0 || (previous->flags & kAutoMipsFlag) == 0) {
        return;
    }
    const bool cube = previous->kind == kSurfaceTextureCube;
    // glGenerateMipmap works on the bound texture, so the bind has to come first.
    device.setTexture(2, 0, 0, previous->textureId, cube ? kDimensionCube : kDimension2D, 0.0f);
    gles().glGenerateMipmap(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D);
}

} // namespace

void GLES3GraphicsDevice::setRenderTargetsWithoutFlags(int32_t colorCount, const RenderSurfaceHandle* colors,
                                                       RenderSurfaceHandle depth, int32_t mipLevel,
                                                       int32_t cubeFace) {
    // The window is meant when there is no first colour, or when that colour is the back buffer
    // and depth is absent or the back buffer's too. A back-buffer colour with a depth surface of
    // its own goes through the cache instead, as a framebuffer with nothing attached in slot 0.
    const bool window = colors == nullptr || colors[0] == nullptr ||
                        (colors[0]->isBackBuffer != 0 && (depth == nullptr || depth->isBackBuffer != 0));
    if (window) {
        RenderSurfaceHandle back = backColor;
        GraphicsDevice::setRenderTargetsWithoutFlags(1, &back, backDepth, mipLevel, cubeFace);
        // Skips the GL work when the window is bound already, which takes both a null
        // currentFramebuffer and a set windowBound.
        if (currentFramebuffer != nullptr || !windowBound) {
            // Comes before the bind because bindWindowFramebuffer clears currentFramebuffer, and
            // with it the record of the target being left.
            regenerateMipsOfLeftTarget(*this, currentFramebuffer, nullptr);
            bindWindowFramebuffer();
            windowBound = 1;
            countTargetsBind();
        }
        return;
    }
    GraphicsDevice::setRenderTargetsWithoutFlags(colorCount, colors, depth, mipLevel, cubeFace);
    FramebufferKey key;
    // The count is raised to at least 1, so slot 0 is used even if the caller passes 0; the window
    // test above has shown that it is not null.
    key.colorCount = std::clamp(colorCount, 1, kMaxColorSurfaces);
    for (int32_t i = 0; i < key.colorCount; ++i) {
        key.colors[i] = static_cast<GLES3RenderSurface*>(colors[i]);
    }
    key.depth = static_cast<GLES3RenderSurface*>(depth);
    key.face = cubeFace;
    GLES3Framebuffer* framebuffer = framebufferCache().getFramebuffer(key);
    // An equal key returns the same pointer from the cache, so a repeated request ends here
    // without a GL bind and without being counted.
    if (framebuffer == currentFramebuffer) {
        return;
    }
    regenerateMipsOfLeftTarget(*this, currentFramebuffer, key.colors[0]);
    bindGLES3Framebuffer(*framebuffer);
    currentFramebuffer = framebuffer;
    windowBound = 0;
    countTargetsBind();
}

// Each bind counts in the frame's statistics, the window's included.
void GLES3GraphicsDevice::countTargetsBind() {
    ++targetChangeCount;
    countRenderTargetChange();
}

// Gives null while the window is bound; getBackBufferColorSurface is the way to the window's
// placeholder.
RenderSurfaceHandle GLES3GraphicsDevice::getActiveRenderColorSurface(int32_t index) {
    if (currentFramebuffer == nullptr || index < 0 || index >= currentFramebuffer->key.colorCount) {
        return nullptr;
    }
    return currentFramebuffer->key.colors[index];
}

RenderSurfaceHandle GLES3GraphicsDevice::getActiveRenderDepthSurface() {
    return currentFramebuffer != nullptr ? currentFramebuffer->key.depth : nullptr;
}

RenderSurfaceHandle GLES3GraphicsDevice::getBackBufferColorSurface() {
    return backColor;
}

RenderSurfaceHandle GLES3GraphicsDevice::getBackBufferDepthSurface() {
    return backDepth;
}

void GLES3GraphicsDevice::discardContents(RenderSurfaceHandle* handle) {
    if (handle == nullptr || *handle == nullptr) {
        return;
    }
    auto* surface = static_cast<GLES3RenderSurface*>(*handle);
    if (currentFramebuffer != nullptr) {
        // Room for four colours and one combined depth-stencil entry.
        uint32_t attachments[5];
        int32_t count = 0;
        for (int32_t j = 0; j < currentFramebuffer->key.colorCount; ++j) {
            if (currentFramebuffer->key.colors[j] == surface) {
                attachments[count++] = GL_COLOR_ATTACHMENT0 + static_cast<uint32_t>(j);
            }
        }
        if (currentFramebuffer->key.depth == surface) {
            attachments[count++] = GL_DEPTH_STENCIL_ATTACHMENT;
        }
        // A surface attached right now is discarded at once. Any other is marked instead, and
        // bindGLES3Framebuffer carries out the discard when a framebuffer holding it is next
        // bound, before anything new is drawn.
        if (count > 0) {
            gles3().glInvalidateFramebuffer(GL_FRAMEBUFFER, count, attachments);
            return;
        }
    }
    surface->state |= kSurfaceDiscardPending;
}

// Ends a resolve or grab: binding through GL_FRAMEBUFFER brings the read and draw sides back
// together, and the draw buffers are set again on the way.
void GLES3GraphicsDevice::rebindCurrentFramebuffer() {
    if (currentFramebuffer != nullptr) {
        bindGLES3Framebuffer(*currentFramebuffer);
    } else {
        bindWindowFramebuffer();
    }
}

void GLES3GraphicsDevice::resolveColorSurface(RenderSurfaceHandle sourceHandle, RenderSurfaceHandle target) {
    auto* source = static_cast<GLES3RenderSurface*>(sourceHandle);
    auto* destination = static_cast<GLES3RenderSurface*>(target);
    if (source == nullptr || destination == nullptr || destination->kind == kSurfacePlaceholder) {
        return;
    }
    // The source is resolved from the framebuffer that holds it (the current one when it is attached).
    GLES3Framebuffer* from = currentFramebuffer;
    int32_t slot = -1;
    if (from != nullptr) {
        for (int32_t i = 0; i < from->key.colorCount && slot < 0; ++i) {
            if (from->key.colors[i] == source) {
                slot = i;
            }
        }
    }
    // The source is not attached to the current target, so a framebuffer holding it alone is
    // fetched, where its slot is 0.
    if (slot < 0) {
        FramebufferKey only;
        only.colorCount = 1;
        only.colors[0] = source;
        from = &*framebufferCache().getFramebuffer(only);
        slot = 0;
    }
    FramebufferKey destinationKey;
    destinationKey.colorCount = 1;
    destinationKey.colors[0] = destination;
    GLES3Framebuffer* to = framebufferCache().getFramebuffer(destinationKey);
    const GlesApi& gl = gles();
    const Gles3Api& gl3 = gles3();
    int32_t readBuffer = 0;
    gl.glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    // Both framebuffers were fetched before these binds, because creating one changes the
    // bindings. glReadBuffer and glDrawBuffers store their setting in the framebuffer bound at
    // that moment, so they follow the binds.
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, from->name);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to->name);
    gl3.glReadBuffer(GL_COLOR_ATTACHMENT0 + static_cast<uint32_t>(slot));
    const uint32_t drawBuffer = GL_COLOR_ATTACHMENT0;
    gl3.glDrawBuffers(1, &drawBuffer);
    // Source and destination rectangles are identical, which OpenGL ES 3 demands when the source
    // is multisampled. The area is the destination's full size.
    gl3.glBlitFramebuffer(0, 0, destination->width, destination->height, 0, 0, destination->width,
                          destination->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    rebindCurrentFramebuffer();
    // Set after the rebind so that it reaches the restored framebuffer: attachment 0 for a render
    // target, GL_BACK for the window.
    gl3.glReadBuffer(currentFramebuffer != nullptr ? GL_COLOR_ATTACHMENT0 : GL_BACK);
}

void GLES3GraphicsDevice::resolveDepthSurface(RenderSurfaceHandle colorHandle,
                                              RenderSurfaceHandle depthHandle) {
    auto* depth = static_cast<GLES3RenderSurface*>(depthHandle);
    // Copies from a render target alone: while the window is bound the call does nothing.
    if (depth == nullptr || depth->kind == kSurfacePlaceholder || currentFramebuffer == nullptr) {
        return;
    }
    FramebufferKey key;
    key.colorCount = 1;
    key.colors[0] = static_cast<GLES3RenderSurface*>(colorHandle);
    key.depth = depth;
    GLES3Framebuffer* to = framebufferCache().getFramebuffer(key);
    const GlesApi& gl = gles();
    // Bound to both sides at first so that the GL_NONE below reaches this framebuffer's read
    // buffer; a depth blit reads no colour. The two binds that follow then split the sides.
    gl.glBindFramebuffer(GL_FRAMEBUFFER, to->name);
    gles3().glReadBuffer(GL_NONE);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, currentFramebuffer->name);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to->name);
    // GL_NEAREST is the one filter GL allows for depth, and the depth bit by itself leaves colour
    // and stencil as they were.
    gles3().glBlitFramebuffer(0, 0, depth->width, depth->height, 0, 0, depth->width, depth->height,
                              GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    rebindCurrentFramebuffer();
    gles3().glReadBuffer(GL_COLOR_ATTACHMENT0);
}

// Writes 4 bytes for each pixel, so destination must have room for width * height * 4 bytes: 64x32
// needs 8192. As in glReadPixels, x and y count from the lower left corner.
bool GLES3GraphicsDevice::readPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* destination) {
    if (destination == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0) {
        VIREO_REPORT_ERROR("OpenGL ES 3: a read-back needs a place and a rectangle inside the target");
        return false;
    }
    const GlesApi& gl = gles();
    const Gles3Api& gl3 = gles3();
    // Makes rows follow each other without padding. With an alignment of 8, a row of 3 pixels
    // would take 16 bytes instead of 12. The setting stays in force after the call.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (currentFramebuffer == nullptr) {
        if (!windowIsMultisampled()) {
            gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, destination);
            return true;
        }
        // glReadPixels cannot read a multisampled framebuffer, so the window is resolved into a
        // scratch one first. The blit needs equal rectangles, so both start at 0: with x = 10 and
        // width = 20 the scratch is 30 wide, and the read then takes columns 10 to 29.
        GLES3Framebuffer* resolved = framebufferCache().getTemporaryFramebuffer(
            defaultFramebufferColorFormat(), 0, x + width, y + height);
        const uint32_t attachment = GL_COLOR_ATTACHMENT0;
        // Moves the draw side alone. The read side is still the window, whose GL_BACK is the
        // source of the blit.
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved->name);
        gl3.glDrawBuffers(1, &attachment);
        gl3.glReadBuffer(GL_BACK);
        gl3.glBlitFramebuffer(0, 0, x + width, y + height, 0, 0, x + width, y + height, GL_COLOR_BUFFER_BIT,
                              GL_NEAREST);
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved->name);
        gl3.glReadBuffer(GL_COLOR_ATTACHMENT0);
        gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, destination);
        bindWindowFramebuffer();
        gl3.glReadBuffer(GL_BACK);
        return true;
    }
    int32_t slot = 0;
    GLES3RenderSurface* color = firstColor(*currentFramebuffer, slot);
    // A target without a real colour surface, or with a format that cannot be read as bytes, is
    // refused before GL is asked.
    if (color == nullptr || !isByteReadableColorFormat(color->internalFormat)) {
        VIREO_REPORT_ERROR("OpenGL ES 3: the bound colour surface cannot be read back as bytes");
        return false;
    }
    // The current framebuffer is still bound for reading, so a single-sampled target is read in
    // place, from the slot that firstColor found.
    if (color->sampleCount < 2) {
        gl3.glReadBuffer(GL_COLOR_ATTACHMENT0 + static_cast<uint32_t>(slot));
        gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, destination);
        return true;
    }
    // The scratch has the size of the whole surface, so reads of different rectangles from one
    // target share it.
    GLES3Framebuffer* resolved =
        framebufferCache().getTemporaryFramebuffer(color->internalFormat, 0, color->width, color->height);
    const uint32_t attachment = GL_COLOR_ATTACHMENT0;
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved->name);
    gl3.glDrawBuffers(1, &attachment);
    gl3.glReadBuffer(GL_COLOR_ATTACHMENT0 + static_cast<uint32_t>(slot));
    gl3.glBlitFramebuffer(0, 0, x + width, y + height, 0, 0, x + width, y + height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved->name);
    gl3.glReadBuffer(GL_COLOR_ATTACHMENT0);
    gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, destination);
    // The read side was moved to the scratch and the draw side with it, so the target is bound
    // again before rendering goes on.
    bindGLES3Framebuffer(*currentFramebuffer);
    return true;
}

bool GLES3GraphicsDevice::readbackImage(int32_t x, int32_t y, int32_t width, int32_t height, ImageView* image,
                                        int32_t destinationX, int32_t destinationY) {
    // The rectangle has to fit at its destination: destinationX = 60 with width = 10 needs an
    // image at least 70 wide.
    if (image == nullptr || image->data == nullptr || width <= 0 || height <= 0 || destinationX < 0 ||
        destinationY < 0 || destinationX + width > image->width || destinationY + height > image->height) {
        VIREO_REPORT_ERROR("OpenGL ES 3: the read-back does not fit into the image");
        return false;
    }
    // Pixels can go straight into the image when its rows are exactly as long as the rows
    // readPixels writes. With width 64, pitch 256 and destinationY 10, the first byte lands at
    // offset 2560.
    if (image->format == kTextureFormatR8G8B8A8 && image->pitch == 4 * width && destinationX == 0) {
        return readPixels(x, y, width, height,
                          image->data + static_cast<size_t>(destinationY) * image->pitch);
    }
    // In other cases the pixels pass through a temporary RGBA image and are copied from there into
    // the chosen part of the destination.
    ImageView rgba;
    rgba.initWithStorage(width, height, kTextureFormatR8G8B8A8);
    if (rgba.data == nullptr) {
        return false;
    }
    const bool read = readPixels(x, y, width, height, rgba.data);
    if (read) {
        ImageView target = image->getSubView(destinationX, destinationY, width, height);
        target.copyFrom(rgba, kPixelScaleNearest);
    }
    // Reached whether the read worked or not, so the temporary storage is released either way.
    rgba.releaseStorage();
    return read;
}

// Copies a rectangle of the current colour target to the origin of the destination. The first
// handle is unused, as the source is whatever is bound. There are three routes: a copy into the
// bound texture, a single blit, or a resolve into a scratch followed by a blit.
void GLES3GraphicsDevice::grabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle target, int32_t x,
                                                int32_t y, int32_t width, int32_t height) {
    auto* destination = static_cast<GLES3RenderSurface*>(target);
    if (destination == nullptr || destination->kind == kSurfacePlaceholder) {
        return;
    }
    if (destination->sampleCount >= 2) {
        VIREO_REPORT_ERROR("OpenGL ES 3: a grab cannot copy into a multisampled surface");
        return;
    }
    uint32_t sourceFormat = 0;
    bool sourceMultisampled = false;
    int32_t slot = 0;
    // For the window, a scratch need reach no further than the far corner of the rectangle: x =
    // 100 with width = 50 gives 150. A render target replaces both values with its own size below.
    int32_t sourceWidth = x + width;
    int32_t sourceHeight = y + height;
    GLES3RenderSurface* sourceColor =
        currentFramebuffer != nullptr ? firstColor(*currentFramebuffer, slot) : nullptr;
    if (sourceColor != nullptr) {
        sourceFormat = sourceColor->internalFormat;
        sourceMultisampled = sourceColor->sampleCount > 1;
        sourceWidth = sourceColor->width;
        sourceHeight = sourceColor->height;
    } else {
        sourceFormat = defaultFramebufferColorFormat();
        sourceMultisampled = windowIsMultisampled();
    }
    if (isIntegerFormat(sourceFormat) != isIntegerFormat(destination->internalFormat)) {
        VIREO_REPORT_ERROR("OpenGL ES 3: a grab cannot copy between integer and other formats");
        return;
    }
    const GlesApi& gl = gles();
    const Gles3Api& gl3 = gles3();
    // glCopyTexSubImage2D writes into the bound texture without a framebuffer for the destination.
    // It reads from the bound framebuffer, and this route is kept to a single-sampled window whose
    // channels cover the destination's.
    if (destination->kind == kSurfaceTexture2D && currentFramebuffer == nullptr && !sourceMultisampled &&
        canCopyColorFormat(sourceFormat, destination->internalFormat)) {
        setTexture(2, 0, 0, destination->textureId, kDimension2D, 0.0f);
        gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
        return;
    }
    FramebufferKey destinationKey;
    destinationKey.colorCount = 1;
    destinationKey.colors[0] = destination;
    GLES3Framebuffer* to = framebufferCache().getFramebuffer(destinationKey);
    const uint32_t readSide =
        currentFramebuffer != nullptr ? GL_COLOR_ATTACHMENT0 + static_cast<uint32_t>(slot) : GL_BACK;
    const uint32_t attachment = GL_COLOR_ATTACHMENT0;
    const uint32_t sourceName = currentFramebuffer != nullptr ? currentFramebuffer->name : 0;
    // For a render target the draw side still holds this same framebuffer. That matters in the
    // scratch branch, because getTemporaryFramebuffer may create a framebuffer and then restores
    // both sides from the draw binding.
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, sourceName);
    // A multisampled source can be blitted in one step only if the formats match and both
    // rectangles are the same. The destination rectangle starts at 0, 0, so x and y have to be 0
    // as well.
    if (!sourceMultisampled || (sourceFormat == destination->internalFormat && x == 0 && y == 0)) {
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to->name);
        gl3.glDrawBuffers(1, &attachment);
        gl3.glReadBuffer(readSide);
    } else {
        GLES3Framebuffer* resolved =
            framebufferCache().getTemporaryFramebuffer(sourceFormat, 0, sourceWidth, sourceHeight);
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved->name);
        gl3.glDrawBuffers(1, &attachment);
        gl3.glReadBuffer(readSide);
        // Resolves at equal rectangles first, which turns the source into a single-sampled copy
        // that the last blit may shift.
        gl3.glBlitFramebuffer(0, 0, sourceWidth, sourceHeight, 0, 0, sourceWidth, sourceHeight,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved->name);
        gl3.glReadBuffer(GL_COLOR_ATTACHMENT0);
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to->name);
        gl3.glDrawBuffers(1, &attachment);
    }
    // Moves the rectangle to the origin: with x = 100, y = 40, width = 50 and height = 20, the
    // area from 100, 40 to 150, 60 lands on 0, 0 to 50, 20.
    gl3.glBlitFramebuffer(x, y, x + width, y + height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    rebindCurrentFramebuffer();
    gl3.glReadBuffer(currentFramebuffer != nullptr ? GL_COLOR_ATTACHMENT0 : GL_BACK);
}

bool GLES3GraphicsDevice::isCurrentColorTargetWritable() {
    // The window counts as writable, whereas a framebuffer with nothing but depth and placeholder
    // colours does not.
    if (currentFramebuffer == nullptr) {
        return true;
    }
    int32_t slot = 0;
    return firstColor(*currentFramebuffer, slot) != nullptr;
}

bool GLES3GraphicsDevice::isCurrentColorTargetMultisampled() {
    int32_t slot = 0;
    // The window gives false here whatever its sample count, since it has no current framebuffer
    // record; read-backs and grabs ask windowIsMultisampled about it.
    const GLES3RenderSurface* color =
        currentFramebuffer != nullptr ? firstColor(*currentFramebuffer, slot) : nullptr;
    return color != nullptr && color->sampleCount > 1;
}

} // namespace vireo
