#pragma once
// Render surfaces and the framebuffer cache of the OpenGL ES 3 device. A surface is a 2D or cube texture,
// a (multisampled) renderbuffer, a cube of renderbuffers or a placeholder without GL object (the window's
// two buffers, surfaces made without storage); it attaches itself to the bound framebuffer. Framebuffers
// are cached by the surfaces they hold and bound at once when targets are set; the cache also keeps
// single-sample renderbuffers by format and size for resolving reads and grabs.

#include "gfx/device/DeviceTypes.h"

#include <cstdint>
#include <map>
#include <tuple>

namespace vireo {

class GLES3GraphicsDevice;

enum SurfaceKind : int32_t {
    kSurfaceTexture2D = 0,
    kSurfaceTextureCube = 1,
    kSurfaceRenderbuffer = 2,
    kSurfaceRenderbufferCube = 3,
    kSurfacePlaceholder = 4,
};

inline constexpr uint32_t kSurfaceDiscardPending = 1;

struct GLES3RenderSurface : RenderSurface {
    GLES3RenderSurface(GLES3GraphicsDevice& owner, int32_t surfaceKind, uint32_t glFormat)
        : device(owner), kind(surfaceKind), internalFormat(glFormat) {}
    virtual ~GLES3RenderSurface() = default;
    GLES3RenderSurface(const GLES3RenderSurface&) = delete;
    GLES3RenderSurface& operator=(const GLES3RenderSurface&) = delete;

    // Onto the bound framebuffer, as colour attachment index or as depth (and stencil), of a cube face.
    virtual void attachAsColor(int32_t index, int32_t face) = 0;
    virtual void attachAsDepth(int32_t face) = 0;

    GLES3GraphicsDevice& device;
    const int32_t kind;
    uint32_t internalFormat;
    uint32_t state = 0;
};

// The render-texture format's GL internal format (0: none).
uint32_t gles3ColorFormatForRenderTextureFormat(int32_t format);
// Depth formats by the depth-bits selector (0 none, 1 16 bits, 2 24 bits).
uint32_t gles3DepthTextureFormat(int32_t depthBits);
uint32_t gles3DepthStencilFormat(int32_t depthBits);
// The pixel format and type that define storage of the internal format; (0, 0) for an unknown one.
void glPixelTransferFormat(uint32_t internalFormat, uint32_t& format, uint32_t& type);
// The formats glReadPixels reads as RGBA bytes.
bool isByteReadableColorFormat(uint32_t internalFormat);

struct FramebufferKey {
    int32_t colorCount = 0;
    GLES3RenderSurface* colors[4] = {};
    GLES3RenderSurface* depth = nullptr;
    int32_t face = -1;
    bool operator<(const FramebufferKey& other) const;
};

struct GLES3Framebuffer {
    uint32_t name = 0;
    FramebufferKey key;
};

class GLES3FramebufferCache {
public:
    explicit GLES3FramebufferCache(GLES3GraphicsDevice& device);
    // Deletes every framebuffer and temporary renderbuffer.
    ~GLES3FramebufferCache();
    GLES3FramebufferCache(const GLES3FramebufferCache&) = delete;
    GLES3FramebufferCache& operator=(const GLES3FramebufferCache&) = delete;

    // The framebuffer of the key, made (and checked for completeness) on first use.
    GLES3Framebuffer* getFramebuffer(const FramebufferKey& key);
    GLES3RenderSurface* getTemporaryRenderbuffer(uint32_t format, int32_t width, int32_t height);
    // A framebuffer of temporary single-sample renderbuffers (either format 0 for none).
    GLES3Framebuffer* getTemporaryFramebuffer(uint32_t colorFormat, uint32_t depthFormat, int32_t width,
                                              int32_t height);
    // Deletes every framebuffer that holds the surface.
    void forgetSurface(const GLES3RenderSurface* surface);
    void clear();
    // After the context was lost: names are forgotten, nothing is deleted.
    void abandon();
    int32_t framebufferCount() const { return static_cast<int32_t>(framebuffers.size()); }

private:
    GLES3GraphicsDevice& device;
    std::map<FramebufferKey, GLES3Framebuffer*> framebuffers;
    std::map<std::tuple<uint32_t, int32_t, int32_t>, GLES3RenderSurface*> temporaries;
};

void bindGLES3Framebuffer(GLES3Framebuffer& framebuffer);
void bindDefaultFramebuffer();

} // namespace vireo
