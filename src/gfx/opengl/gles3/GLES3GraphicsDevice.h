#pragma once
// GLES3GraphicsDevice: the GraphicsDevice of renderer type 11, drawing through OpenGL ES 3 on its own EGL
// context (client version 3, alpha, stencil and the quality level's samples). It draws with the OpenGL
// ES 2 device's surfaces, textures and streaming and the GLSL 300 es emulation; its capabilities come from
// the ES 3.0 core (query objects, program binaries, uniform blocks, buffer-range mapping, draw buffers and
// framebuffer invalidation are core entry points there).

#include "core/containers/DynamicArray.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/opengl/gles/GlesEglContext.h"
#include "gfx/opengl/gles2/GLES2GraphicsDevice.h"

namespace vireo {

// The ES 3 device's own EGL record.
EglContextState& getGles3EglContextState();
// The EGL request of the ES 3 device with the sample count of the current quality level (0 without one).
EglContextRequest gles3EglContextRequest();
bool createGles3EglWindowContext(host::WindowHandle window);
// With the main window: its context, true whatever the EGL set-up gave; without one a report and false.
bool createGles3EglContextForMainWindow();
void destroyGles3EglContext();
// At the device's end: context and surface go, the display stays initialised (as on the ES 2 device).
void releaseGles3EglContext();
uint32_t swapGles3EglBuffers();
void makeGles3EglContextCurrent();
void releaseGles3EglContextFromThread();

// The optional entry points from the ES 3.0 core into the table (it becomes the active table).
void loadGles3ExtensionTable(GlesExtensionTable& table);
// The multisampled render-to-texture pair when an extension names it and both resolve; else both null,
// the query 0 and the flag 0 (multisampled storage then uses the core multisampled renderbuffers).
void detectGles3MultisampleExtensions(GlesExtensionTable& table, uint8_t& flag, int32_t& sampleCountQuery);
// The process-wide capability records for the current ES 3 context.
void initializeGles3Capabilities(GlesExtensionTable& table);
// The ES 3 part of the capability pass over the ES 2 one: the ES 3 extension table, multisampling, the
// driver's strings and limits again (at most 11 vertex attributes), the core half-float type and uniform
// buffers.
void initializeGles3CommonCapabilities(GlesExtensionTable& table, GraphicsCaps& caps, GlesCaps& es);
// The limits GPU skinning chooses its bone storage by, and whether the context can skin at all.
void initializeGles3SkinningLimits(const GraphicsCaps& caps, const GlesCaps& es);
// The render-texture format table of the device from the two colour-buffer extensions (float, half float).
void setGles3RenderTextureFormats(GlesCaps& es, bool floatColorBuffers, bool halfFloatColorBuffers);
// The depth and stencil flags the ES 3.0 core sets over the ES 2 device's extension tests: packed depth and
// stencil with separate stencil, 24-bit depth, depth textures, hardware shadow maps.
void setGles3DepthCapabilities(GraphicsCaps& caps, GlesCaps& es);

// The device on the main window's ES 3 context; null when the libraries, an entry point the device needs
// or the context is missing.
GraphicsDevice* createGLES3GraphicsDevice();
// The same on an ES 3 context the caller made current already.
GraphicsDevice* createGLES3GraphicsDeviceOnCurrentContext();

// How the device uploads an engine texture format.
inline constexpr uint8_t kGles3PlanNone = 0;       // not uploaded
inline constexpr uint8_t kGles3PlanNative = 1;     // a sized internal format, uploaded as it is
inline constexpr uint8_t kGles3PlanConvert = 2;    // converted on the processor to conversionTarget
inline constexpr uint8_t kGles3PlanCompressed = 3; // block-compressed: sent as it is or decoded to RGBA
struct Gles3TexturePlan {
    uint8_t plan = kGles3PlanNone;
    uint32_t internalFormat = 0;
    // 0: the format has no sRGB form.
    uint32_t srgbInternalFormat = 0;
    uint32_t pixelFormat = 0;
    uint32_t pixelType = 0;
    TextureFormat conversionTarget = 0;
};
Gles3TexturePlan gles3TexturePlan(int32_t format);

// One immediate-mode vertex of the ES 3 device: position, normal, colour (R in the lowest byte) and 32
// texture-coordinate sets; the draw feeds the first eight sets the attribute limit leaves room for.
struct Gles3ImmediateVertex {
    float position[3];
    float normal[3];
    uint32_t color;
    float texCoords[32][3];
};
inline constexpr int32_t kGles3ImmediateVertexSize = 412;
static_assert(sizeof(Gles3ImmediateVertex) == kGles3ImmediateVertexSize);
// Immediate batches of fewer vertices are drawn from memory; more go through a pooled buffer.
inline constexpr int32_t kGles3ImmediatePooledVertices = 5;
// Quads the pooled immediate-mode quad index buffer holds (a flushed batch never has more).
inline constexpr int32_t kGles3ImmediateQuads = 512;
// The texture-coordinate sets an immediate draw feeds for an attribute limit: set i needs 4 + i slots.
int32_t gles3ImmediateTexCoordSets(int32_t attributeLimit);

// Plain-function forms of three render-state setters for tables of function pointers: each forwards to the
// device's setter of the same arguments; a null device is reported and changes nothing.
void gles3ApplyRasterState(GraphicsDevice* device, DeviceStateHandle state);
void gles3ApplyBlendStateWithPropertyRef(GraphicsDevice* device, DeviceStateHandle state,
                                         const PropertyReference& alphaReference, const PropertySheet* sheet);
void gles3ApplyBlendState(GraphicsDevice* device, DeviceStateHandle state, float alphaReference);

class GLES3DynamicVertexBuffer;
class GLES3FramebufferCache;
class GLES3PooledBuffer;
struct GLES3Framebuffer;
struct GLES3RenderSurface;

class GLES3GraphicsDevice : public GLES2GraphicsDevice {
public:
    GLES3GraphicsDevice();
    ~GLES3GraphicsDevice() override;

    // On renderers that need it (the combined renderer-name flag), the whole window framebuffer is cleared
    // as the frame starts; the viewport and the scissor test are put back.
    void beginFrame() override;
    void endFrame() override;
    // The pooled buffers, the cached framebuffers and the skinning programs of the lost context are
    // forgotten first (their names are gone with it), then the OpenGL ES 2 device's re-creation runs.
    void recreateContextResources() override;
    void present() override;
    void acquireThreadOwnership() override;
    void releaseThreadOwnership() override;

    // The state reset also gives the immediate-mode quad index buffer back to the buffer pool.
    void invalidateState() override;
    // The render state where it differs from the OpenGL ES 2 device's: targets are bound when they are set,
    // so a clear clears what is bound, and viewport and scissor reach the driver when they are set; a blend
    // state issues every equation change (the core has min and max) and knows no multisampled-target mask
    // workaround.
    void setBlendState(DeviceStateHandle state, float alphaReference) override;
    void clear(uint32_t flags, const ColorRGBA& color, float depth, int32_t stencil) override;
    void setViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void setScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) override;

    // Immediate mode on the 412-byte vertex: batches of five or more vertices are uploaded into a pooled
    // buffer, smaller ones are drawn from memory; quads draw through a pooled index buffer.
    void immediateBegin(int32_t primitive) override;
    void immediateVertex(float x, float y, float z) override;
    void immediateNormal(float x, float y, float z) override;
    void immediateColor(float r, float g, float b, float a) override;
    void immediateTexCoordAll(float s, float t, float r) override;
    void immediateTexCoord(int32_t unit, float s, float t, float r) override;
    void immediateEnd() override;
    // The vertices collected since the batch began (or was last flushed).
    int32_t immediateVertexCount() const { return static_cast<int32_t>(immediateBatch3.vertices.size()); }
    // The pooled quad index buffer (null until the first quad batch and after a state reset).
    const GLES3PooledBuffer* immediateQuadIndexBuffer() const { return immediateQuadIndices; }

    // Vertex buffers and the streaming buffer on the buffer pool.
    VertexBuffer* createVertexBuffer() override;
    DynamicVertexBuffer* getDynamicVertexBuffer() override;

    // GPU skinning by transform feedback (null when the context cannot).
    GpuSkinningBuffer* createGpuSkinningBuffer() override;
    void deleteGpuSkinningBuffer(GpuSkinningBuffer* buffer) override;
    void applyGpuSkinning(GpuSkinningBuffer* buffer, bool executeNow) override;
    void updateGpuSkinningSource(GpuSkinningBuffer* buffer, int32_t size, const void* data,
                                 bool force) override;
    void setGpuSkinningBones(GpuSkinningBuffer* buffer, int32_t count, const Matrix4x4* bones) override;

    // Render surfaces bound at once through the framebuffer cache; resolves, read-back and grabs by blits.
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
    bool readPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* destination) override;
    bool readbackImage(int32_t x, int32_t y, int32_t width, int32_t height, ImageView* image,
                       int32_t destinationX, int32_t destinationY) override;
    void grabIntoRenderTexture(RenderSurfaceHandle source, RenderSurfaceHandle destination, int32_t x,
                               int32_t y, int32_t width, int32_t height) override;
    // Targets are bound when set: nothing waits for a draw, and viewport and scissor reach the driver
    // when they are set.
    void flushRenderTargets() override { renderTargetsBound = 1; }
    bool isCurrentColorTargetWritable() override;
    bool isCurrentColorTargetMultisampled() override;

    GLES3FramebufferCache& framebufferCache();
    // Framebuffer objects bound since the device began (window included).
    int32_t framebufferBindCount() const { return targetChangeCount; }
    // The bound framebuffer (null: the window's).
    GLES3Framebuffer* boundFramebuffer() const { return currentFramebuffer; }

    // Textures: 2D, cube and volume, through the plan of each format (gles3TexturePlan).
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
    void uploadTexture3D(TextureId texture, const void* data, int32_t dataSize, int32_t width, int32_t height,
                         int32_t depth, int32_t format, int32_t mipCount, int32_t flags) override;
    // The mip bias last given for a unit.
    float getUnitMipBias(int32_t unit) const { return unitMipBias[unit]; }

    // A GL texture of the device's own (no texture id) on unit 0, with the unit cache kept true; 0 unbinds.
    void bindRawTexture2D(uint32_t name);
    // The unit cache forgets a GL texture that is about to be deleted.
    void forgetRawTexture2D(uint32_t name);

protected:
    bool drawInstancedArrays(uint32_t mode, int32_t count, int32_t instances) override;

private:
    void selectGles3TextureUnit(int32_t unit);
    // Makes the texture's GL name, binds it on unit 0 and sets byte-aligned unpacking.
    void bindForUpload(TextureId texture, int32_t dimension);
    bool uploadLevel2D(uint32_t target, int32_t level, const uint8_t* data, int32_t width, int32_t height,
                       int32_t format, bool sRGB);
    // The levels from skip on, as GL levels from 0; the bytes uploaded.
    uint32_t uploadMipChain2D(uint32_t target, const uint8_t* data, int32_t width, int32_t height,
                              int32_t format, int32_t mipCount, int32_t skip, bool sRGB,
                              int32_t& levelsUploaded);
    void ensureImmediateQuadIndices();
    // Hands the immediate-mode quad index buffer back to the pool, or forgets it when its context is gone.
    void dropImmediateQuadIndices(bool contextLost);
    void createBackBufferSurfaces();
    void destroyBackBufferSurfaces();
    void bindWindowFramebuffer();
    void rebindCurrentFramebuffer();
    // Counts a framebuffer bound for new targets, in the device's own count and the frame's statistics.
    void countTargetsBind();

    GLES3DynamicVertexBuffer* streamingBuffer = nullptr;
    GlesImmediateBatch<Gles3ImmediateVertex> immediateBatch3;
    GLES3PooledBuffer* immediateQuadIndices = nullptr;
    float unitMipBias[kGlesTextureUnitCount] = {};
    // Decoded block-compressed levels on their way up.
    DynamicArray<uint8_t> uploadScratch;
    GLES3FramebufferCache* cache = nullptr;
    GLES3Framebuffer* currentFramebuffer = nullptr;
    // The framebuffer that stands for the window (null: framebuffer 0).
    GLES3Framebuffer* defaultFramebuffer = nullptr;
    GLES3RenderSurface* backColor = nullptr;
    GLES3RenderSurface* backDepth = nullptr;
    uint8_t windowBound = 0;
    int32_t targetChangeCount = 0;
};

} // namespace vireo
