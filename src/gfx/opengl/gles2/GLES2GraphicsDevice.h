#pragma once
// GLES2GraphicsDevice: the GraphicsDevice of renderer type 8, drawing through OpenGL ES 2 on the EGL
// context of EglContext.h. The state side, the fixed-function emulation and the immediate mode are the
// OpenGL ES code both devices share (gfx/opengl/gles/); this device adds its capabilities, frames,
// render surfaces with their framebuffer objects, textures, streaming and the context re-creation.

#include "core/containers/TreeMap.h"
#include "gfx/opengl/gles/GlesCaps.h"
#include "gfx/opengl/gles/GlesEglContext.h"
#include "gfx/opengl/gles/GlesGraphicsDevice.h"

#include <array>
#include <cstdint>

namespace vireo {

class Gles2DynamicVertexBuffer;

// A render texture or one of the two back-buffer records.
struct Gles2RenderSurface : RenderSurface {
    uint32_t renderbuffer = 0;
    int32_t dimension = 2;
    uint8_t discardPending = 0;
    uint8_t clearOnBind = 0;
    uint8_t hasStencil = 0;
    uint8_t packedDepthStencil = 0;
};

// The surfaces bound together; compared word by word.
struct GlesRenderTargetSet {
    RenderSurfaceHandle colors[kMaxColorSurfaces] = {};
    RenderSurfaceHandle depth = nullptr;
    intptr_t colorCount = 0;
    intptr_t mipLevel = 0;
    intptr_t cubeFace = -1;
    bool operator==(const GlesRenderTargetSet& other) const;
};

// Fills the process-wide capability records (GraphicsCaps, GlesCaps) and the extension table for the
// current context.
void initializeGles2Capabilities(GlesExtensionTable& table);
// The part both OpenGL ES 2 capability passes begin with: the extension table and the multisample entry
// points, the driver's strings and limits, the half-float type, the program-binary cache, no uniform
// buffers.
void initializeGlesCommonCapabilities(GlesExtensionTable& table, GraphicsCaps& caps, GlesCaps& es);
void loadGles2ExtensionTable(GlesExtensionTable& table);
// The GL name of a texture id (made when make is set and there is none; 0 otherwise).
uint32_t getGLES3TextureName(TextureId texture, bool make);
// The id's entry leaves the texture map (its GL name is deleted or gone) with its accounting.
void forgetGlesTextureName(TextureId texture);
// Every id that got a GL name here: after a context re-creation those names belong to no texture.
void forgetAllGlesTextureNames();

// The device on the main window's EGL context; null when the OpenGL ES libraries or an entry point the
// device needs are missing.
GraphicsDevice* createGLES2GraphicsDevice();
// The same on a context the caller made current already (tests make a pbuffer context of their own).
GraphicsDevice* createGLES2GraphicsDeviceOnCurrentContext();

// The depth-buffer kind of a depth-bit count: 0 none, 1 for 16 bits, 2 for any other count.
inline int32_t depthFormatOfBits(int32_t depthBits) {
    return depthBits == 0 ? 0 : (depthBits == 16 ? 1 : 2);
}

class GLES2GraphicsDevice : public GlesGraphicsDevice {
public:
    GLES2GraphicsDevice();
    ~GLES2GraphicsDevice() override;

    void beginFrame() override;
    void endFrame() override;
    void presentFrame(const PresentParameters* parameters) override;
    void present() override;
    void finishRendering() override;
    bool readPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* destination) override;
    void setScreenSize(int32_t width, int32_t height) override;

    void createRenderColorSurface(RenderSurfaceHandle& out, TextureId texture, int32_t width, int32_t height,
                                  int32_t sampleCount, int32_t depth, int32_t format, int32_t dimension,
                                  int32_t flags) override;
    void createRenderDepthSurface(RenderSurfaceHandle& out, TextureId texture, int32_t width, int32_t height,
                                  int32_t sampleCount, int32_t dimension, int32_t depthFormat,
                                  int32_t flags) override;
    void destroyRenderSurface(RenderSurfaceHandle* surface) override;
    void setRenderTargetsWithoutFlags(int32_t colorCount, const RenderSurfaceHandle* colors,
                                      RenderSurfaceHandle depth, int32_t mipLevel, int32_t cubeFace) override;
    RenderSurfaceHandle getActiveRenderColorSurface(int32_t index) override;
    RenderSurfaceHandle getActiveRenderDepthSurface() override;
    RenderSurfaceHandle getBackBufferColorSurface() override;
    RenderSurfaceHandle getBackBufferDepthSurface() override;
    void discardContents(RenderSurfaceHandle* surface) override;
    void resolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void resolveDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    bool readbackImage(int32_t x, int32_t y, int32_t width, int32_t height, ImageView* image,
                       int32_t destinationX, int32_t destinationY) override;
    void grabIntoRenderTexture(RenderSurfaceHandle source, RenderSurfaceHandle destination, int32_t x,
                               int32_t y, int32_t width, int32_t height) override;
    bool isRenderTextureFormatSupported(int32_t format) override;
    int32_t getDefaultColorFormat() override;
    // The back buffer's depth-buffer kind (0 none, 1 16 bits, 2 more), asked of the driver each time
    // (readBackBufferDepthFormat).
    int32_t getDefaultDepthFormat() override;
    // The depth-buffer kind from the bound framebuffer's depth bits, kept as the back buffer's depth format.
    int32_t readBackBufferDepthFormat();
    int32_t getDefaultHDRColorFormat() override;

    void setTexture(int32_t stage, int32_t unit, int32_t sampler, TextureId texture, int32_t dimension,
                    float mipBias) override;
    void setTextureParams(TextureId texture, int32_t dimension, int32_t filter, int32_t wrap,
                          int32_t anisotropy, bool hasMips, int32_t colorSpace) override;
    void uploadTexture2D(TextureId texture, int32_t dimension, const void* data, int32_t dataSize,
                         int32_t width, int32_t height, int32_t format, int32_t mipCount, int32_t flags,
                         int32_t skippedMips, int32_t usageMode, int32_t colorSpace) override;
    void uploadTextureSubRect(TextureId texture, const void* data, int32_t dataSize, int32_t mipLevel,
                              int32_t x, int32_t y, int32_t width, int32_t height, int32_t format,
                              int32_t colorSpace) override;
    void uploadTextureCube(TextureId texture, const void* data, int32_t dataSize, int32_t faceDataSize,
                           int32_t faceSize, int32_t format, int32_t mipCount, int32_t flags,
                           int32_t colorSpace) override;
    // An outside texture taken for the id is only forgotten, never deleted.
    void deleteTexture(TextureId texture) override;
    // The GL texture name behind the id (0: none).
    int32_t getNativeTextureId(TextureId texture) override;
    void touchRenderSurface(RenderSurfaceHandle surface) override { keepSurfaceContents(surface); }
    // The handle is a GL texture name of this context; one that names no texture is refused.
    void updateExternalTexture(TextureId texture, void* nativeTexture) override;
    // The texture object for an outside GL texture name of this context: the name itself, which the texture
    // registers under its id and which the device samples but never deletes; null, with a report, for a
    // name that is no texture.
    void* wrapNativeTexture(void* nativeTexture) override;

    VertexBuffer* createVertexBuffer() override;
    DynamicVertexBuffer* getDynamicVertexBuffer() override;
    // Vertices the bound program generates, drawn without vertex attributes; more than one instance needs
    // instanced draws (drawInstancedArrays) and quads are not drawn (OpenGL ES has none): both are
    // reported and draw nothing.
    void drawGeneratedVertices(int32_t topology, int32_t vertexCount, int32_t instanceCount) override;

    // After the platform re-created the rendering context: every GL name is forgotten, the device's
    // resources are reloaded and the state is invalidated.
    virtual void recreateContextResources();
    // Tells every device resource that its context is gone (each forgets its GL names).
    void broadcastContextLost();

    void flushRenderTargets() override;
    bool isCurrentColorTargetWritable() override;
    bool isCurrentColorTargetMultisampled() override;
    void bindTextureToUnit(int32_t unit, TextureId texture, int32_t dimension) override;
    bool streamImmediateVertices(const void* data, uint32_t size, const uint8_t*& base) override;

    // The framebuffer objects made for target sets so far (the back buffer's included once it is bound).
    int32_t framebufferCount() const { return static_cast<int32_t>(framebuffers.size()); }
    GlesExtensionTable& extensionTable() { return extensions; }
    // Set when the device made the EGL context it draws on (it releases it at its end).
    uint8_t ownsEglContext = 0;
    // The context the device made, whose headless pbuffer follows the window's size at the start of each
    // frame (null on a context made by someone else), and the name its log lines start with.
    EglContextState* ownedEgl = nullptr;
    const char* ownedEglName = "OpenGL ES";
    // The thread that holds the device has its EGL context current: the first hold makes it current on the
    // calling thread, the last release leaves none current there (so a render thread can take it). The
    // creating thread holds the device from the start.
    void acquireThreadOwnership() override;
    void releaseThreadOwnership() override;

protected:
    // Draws count vertices instances times; false where the context has no instanced draws (OpenGL ES 2).
    virtual bool drawInstancedArrays(uint32_t mode, int32_t count, int32_t instances);
    // Drivers flagged for it finish once a frame before the first upload that replaces a texture in use.
    void finishBeforeFirstUpload(TextureId texture);
    // A device of another renderer type on the same drawing code: its GLSL version, its capability
    // set-up and the release of the EGL context it owns.
    using CapabilitySetup = void (*)(GlesExtensionTable& table);
    GLES2GraphicsDevice(RendererType type, int32_t glslVersion, CapabilitySetup setupCapabilities,
                        void (*releaseContext)(), const char* logLine);

private:
    using SetKey = std::array<intptr_t, 8>;
    static SetKey keyOf(const GlesRenderTargetSet& set);

    void allocateColorStorage(Gles2RenderSurface& surface);
    void allocateDepthStorage(Gles2RenderSurface& surface);
    uint32_t getFramebufferForTargets(const GlesRenderTargetSet& set);
    void attachRenderTargets(uint32_t framebuffer, const GlesRenderTargetSet& set);
    void bindCurrentRenderTargets();
    void readBackBufferFramebuffer();
    void forgetSurfaceFramebuffers(RenderSurfaceHandle surface);
    void discardAttachments(const GlesRenderTargetSet& set, bool color, bool depth);
    // Clears the surfaces of the bound set that were marked to be cleared when bound.
    void clearOnBind();
    bool uploadLevels(uint32_t target, const uint8_t* data, int32_t width, int32_t height, int32_t format,
                      int32_t mipCount, int32_t skip, bool sRGB, uint32_t& accounted);
    void selectTextureUnit(int32_t unit);

    GlesExtensionTable extensions;
    Gles2DynamicVertexBuffer* dynamicBuffer = nullptr;
    Gles2RenderSurface backBufferColor;
    Gles2RenderSurface backBufferDepth;
    GlesRenderTargetSet backBufferSet;
    GlesRenderTargetSet currentSet;
    GlesRenderTargetSet pendingSet;
    TreeMap<SetKey, uint32_t> framebuffers;
    uint32_t windowFramebuffer = 0;
    uint8_t windowFramebufferRead = 0;
    uint32_t resolveFramebuffer = 0;
    uint32_t blitFramebuffer = 0;
    uint8_t finishedThisFrame = 0;
    void (*releaseOwnedContext)() = nullptr;
};

} // namespace vireo
