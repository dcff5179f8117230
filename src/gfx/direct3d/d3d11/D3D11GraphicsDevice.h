#pragma once
// D3D11GraphicsDevice: the graphics device of renderer type 2 (kRendererDirect3D11). It owns what is per
// device in the Direct3D 11 back end; the libraries, the native device, its immediate context, the swap
// chain and the frame surfaces are process-wide (D3D11Runtime.h) and reached through getD3D11Device and
// getImmediateContext.
//
// So far the device lives its whole life (creation through createD3D11GraphicsDevice, the state reset,
// presenting with the queued-frame limiter, the size setters, the stereo eye switch, destruction).

#include "gfx/device/GraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11Compute.h"
#include "gfx/direct3d/d3d11/D3D11ConstantBuffers.h"
#include "gfx/direct3d/d3d11/D3D11FixedFunction.h"
#include "gfx/direct3d/d3d11/D3D11InputLayouts.h"
#include "gfx/direct3d/d3d11/D3D11ProgramCache.h"
#include "gfx/direct3d/d3d11/D3D11RenderStates.h"
#include "gfx/direct3d/d3d11/D3D11RenderTargets.h"
#include "gfx/direct3d/d3d11/D3D11TextureStore.h"
#include "gfx/direct3d/d3d11/D3D11TilePools.h"
#include "gfx/opengl/gles/GlesDeviceState.h"

#include <cstdint>

namespace vireo {

namespace host {
class ID3D11Query;
class ID3D11ShaderResourceView;
class ID3D11DepthStencilState;
class ID3D11RasterizerState;
} // namespace host

struct D3D11ColorSurface;
struct D3D11DepthSurface;
class GpuProgram;
class GpuProgramParameters;
class PropertySheet;
struct TextureStage;
struct TextureUnitRecord;

// The texture stages of a fixed-function pass as the device runs them: the stage records (the caller's)
// and their count.
struct D3D11TextureCombinerSet {
    const TextureStage* environments = nullptr;
    int32_t count = 0;
};

// Where a stage's program takes one built-in value: its constant buffer (name id and byte size), the byte
// offset (-1: not read) and, for the per-draw vector, the floats it reads.
struct D3D11BuiltinPlace {
    int32_t nameId = -1;
    int32_t bufferSize = 0;
    int32_t offset = -1;
    int32_t floatCount = 0;
};
// A stage program's built-in places, found by the engine's built-in parameter names among its constant
// buffers' parameters: the matrices by their entry (0 model-view-projection, 1 modelview, 2 world, 3 inverse
// world, 4 transposed modelview, 5 normal matrix, 6-13 the texture matrices of units 0-7), and the per-draw
// vector.
struct D3D11StageBuiltins {
    D3D11BuiltinPlace matrices[kBuiltinMatrixEntryCount];
    D3D11BuiltinPlace extraFloats;
    bool any = false;
};
// The places of the table's parameters (no program: none).
D3D11StageBuiltins findD3D11StageBuiltins(const GpuProgramParameters* parameters);

// The head of stage 0's block of setResolvedStagePrograms, a fixed-function pass's combiners: the set and
// its unit count, then unitCount TextureUnitRecord and unitCount colours. A call carries either combiners
// (stage 0, the programs left as they are) or the programs of stages 1-5, each with its ResolvedStageValues
// block (ShaderProgramBackEnd.h).
struct D3D11ResolvedCombiners {
    const D3D11TextureCombinerSet* set = nullptr;
    int32_t unitCount = 0;
    int32_t padding = 0;
};

// The device, or null (everything made released again, the next renderer tried) when the native device
// cannot be had.
GraphicsDevice* createD3D11GraphicsDevice();
// Installs the creator for renderer type 2.
void registerD3D11BackEnd();

// The device events render plug-ins hear.
inline constexpr int32_t kD3D11DeviceEventInitialized = 0;
inline constexpr int32_t kD3D11DeviceEventShutdown = 1;

inline constexpr int kD3D11BindingSlots = 32;
// Shader stages of the binding tables and programs (0 is not used).
inline constexpr int kD3D11StageVertex = 1;
inline constexpr int kD3D11StagePixel = 2;
inline constexpr int kD3D11StageGeometry = 3;
inline constexpr int kD3D11StageHull = 4;
inline constexpr int kD3D11StageDomain = 5;

// The built-in vectors the device fills for its programs (indices as the generated programs read them;
// 0-31, the lights, live in the base's state block).
inline constexpr int32_t kD3D11BuiltinVectorCount = 118;
inline constexpr int32_t kD3D11VectorAmbient = 32;
inline constexpr int32_t kD3D11VectorConstantColor = 101;
inline constexpr int32_t kD3D11VectorStageColor0 = 102;
inline constexpr int32_t kD3D11VectorEmissive = 110;
inline constexpr int32_t kD3D11VectorMaterialAmbient = 111;
inline constexpr int32_t kD3D11VectorMaterialDiffuse = 112;
inline constexpr int32_t kD3D11VectorMaterialSpecular = 113;
inline constexpr int32_t kD3D11VectorAlphaReference = 115;
inline constexpr int32_t kD3D11VectorFogColor = 116;
inline constexpr int32_t kD3D11VectorFogParameters = 117;
// Shininess 0..1 times this is the specular power.
inline constexpr float kD3D11MaxSpecularPower = 128.0f;
inline constexpr int32_t kD3D11TextureUnits = 8;

// The vertex immediate mode builds: position, normal, colour (R, G, B, A bytes) and eight texture
// coordinates of three floats (124 bytes).
struct D3D11ImmediateVertex {
    float position[3];
    float normal[3];
    uint8_t color[4];
    float texCoords[8][3];
};
static_assert(sizeof(D3D11ImmediateVertex) == 124, "an immediate vertex is 124 bytes");
// Immediate-mode kinds, and the vertices pending at which a batch is drawn on a primitive's end.
inline constexpr int32_t kD3D11ImmediateTriangles = 0;
inline constexpr int32_t kD3D11ImmediateStrip = 1;
inline constexpr int32_t kD3D11ImmediateQuads = 2;
inline constexpr int32_t kD3D11ImmediateLines = 3;
inline constexpr uint32_t kD3D11ImmediateFlushVertices = 8188;
inline constexpr uint32_t kD3D11ImmediateBufferBytes = 1015808;

// Transform dirty bits: the world matrix, the projection.
inline constexpr uint32_t kD3D11TransformWorldDirty = 1;
inline constexpr uint32_t kD3D11TransformProjectionDirty = 4;

// A frame query that has not signalled after this many polls is given up on.
inline constexpr int32_t kMaxQueuedFrameWaits = 1000;
// The pause between two polls of a frame query (seconds).
inline constexpr double kQueuedFramePollSeconds = 0.001;

// The placeholder records that stand for the back buffer wherever a caller passes a back-buffer surface;
// binding them binds the current eye's real surfaces.
void createD3D11BackBufferRecords();
D3D11ColorSurface* getD3D11BackBufferColorRecord();
D3D11DepthSurface* getD3D11BackBufferDepthRecord();
void destroyD3D11BackBufferRecords();

// The event queries of the frames in flight, oldest first.
struct D3D11FrameQuery {
    host::ComHolder<host::ID3D11Query> query;
    D3D11FrameQuery* previous = nullptr;
    D3D11FrameQuery* next = nullptr;
};

class D3D11GraphicsDevice final : public GraphicsDevice {
public:
    D3D11GraphicsDevice();
    ~D3D11GraphicsDevice() override;

    void invalidateState() override;
    void setMaxBufferedFrames(int32_t count) override;

    // One event query per presented frame; while more frames than maxBufferedFrames are in flight, waits
    // for the oldest (nothing while maxBufferedFrames is negative).
    void limitQueuedFrames();
    // Polls the oldest frame's query until it signals (at most kMaxQueuedFrameWaits pauses), then drops it.
    void waitForOldestFrame();
    void releaseFrameQueries();
    int32_t frameQueryCount() const { return m_frameQueryCount; }

    void present() override;
    // Each eye's offscreen frame resolved or drawn into the swap chain's buffer, then the present; the same
    // with or without a present rectangle (D3D11Present.cpp).
    void presentFrame(const PresentParameters* parameters) override;
    void beginFrame() override;
    void endFrame() override;
    void* getNativeDevice() override;
    // The native device is used from one thread at a time: the thread that gives the device up (the last
    // release of its ownership, or the creating thread before a render thread takes it) lets the host
    // layer's context go, and the next thread's first call takes it.
    void releaseThreadOwnership() override;
    void bindToThread(bool onRenderThread) override;

    // The size rectangles are flipped against (the active target); setScreenSize sets the back buffer's too.
    void setActiveTargetSize(int32_t width, int32_t height);
    void setScreenSize(int32_t width, int32_t height) override;
    int32_t getActiveTargetWidth() const { return m_activeWidth; }
    int32_t getActiveTargetHeight() const { return m_activeHeight; }
    int32_t getBackBufferWidth() const { return m_backBufferWidth; }
    int32_t getBackBufferHeight() const { return m_backBufferHeight; }
    void setStereoTarget(int32_t eye) override;

    void setRenderTargetsWithoutFlags(int32_t colorCount, const RenderSurfaceHandle* colors,
                                      RenderSurfaceHandle depth, int32_t mipLevel, int32_t cubeFace) override;
    // ---- render surfaces (D3D11RenderTargets.h) ----
    void createRenderColorSurface(RenderSurfaceHandle& out, TextureId texture, int32_t width, int32_t height,
                                  int32_t sampleCount, int32_t depth, int32_t format, int32_t dimension,
                                  int32_t flags) override;
    void createRenderDepthSurface(RenderSurfaceHandle& out, TextureId texture, int32_t width, int32_t height,
                                  int32_t sampleCount, int32_t dimension, int32_t depthFormat,
                                  int32_t flags) override;
    void destroyRenderSurface(RenderSurfaceHandle* surface) override;
    // The capability record's support of the render-texture format (0-20; others unsupported).
    bool isRenderTextureFormatSupported(int32_t format) override;
    // Copies (single-sampled) or resolves a colour surface onto another of the same dimension, format and
    // size; each mismatch, or a surface not made, is reported and nothing happens.
    void resolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    RenderSurfaceHandle getActiveRenderColorSurface(int32_t index) override;
    RenderSurfaceHandle getActiveRenderDepthSurface() override;
    RenderSurfaceHandle getBackBufferColorSurface() override;
    RenderSurfaceHandle getBackBufferDepthSurface() override;
    int32_t getDefaultDepthFormat() override;

    void clear(uint32_t flags, const ColorRGBA& color, float depth, int32_t stencil) override;
    void setSRGBWrite(bool enabled) override;
    bool getSRGBWrite() override;
    // When the requested sRGB write differs from the one the targets were bound with, the targets are bound
    // again with the views of the other colour space.
    void applySRGBWriteChange();
    // The rectangle (y from the bottom) of the first colour target as RGBA bytes, rows from the rectangle's
    // bottom up; false, touching nothing, without a readable 2D 8-bit colour target, and (reported) for a
    // rectangle that is empty or reaches outside the target.
    bool readPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* destination) override;
    // ---- textures (D3D11TextureStore.h) ----
    // Nothing when the stage's slot (and sampler slot) hold the texture already; else the store binds it
    // and the tables record it. Pixel-stage slots below 8 also set the key's stage count and its cube and
    // volume bits.
    void setTexture(int32_t stage, int32_t unit, int32_t sampler, TextureId texture, int32_t dimension,
                    float mipBias) override;
    void setTextureParams(TextureId texture, int32_t dimension, int32_t filter, int32_t wrap,
                          int32_t anisotropy, bool hasMips, int32_t colorSpace) override;
    void deleteTexture(TextureId texture) override;
    // The id's 2D texture made at the first upload (the levels asked to be skipped, and those above the
    // device's size, left out), then every level written; data shorter than the chain is refused with a
    // report.
    void uploadTexture2D(TextureId texture, int32_t dimension, const void* data, int32_t dataSize,
                         int32_t width, int32_t height, int32_t format, int32_t mipCount, int32_t flags,
                         int32_t skippedMips, int32_t usageMode, int32_t colorSpace) override;
    // A rectangle of a level of the id's texture (converted as the format's upload is); a rectangle outside
    // the level, or data shorter than it, is refused with a report.
    void uploadTextureSubRect(TextureId texture, const void* data, int32_t dataSize, int32_t mipLevel,
                              int32_t x, int32_t y, int32_t width, int32_t height, int32_t format,
                              int32_t colorSpace) override;
    // Six faces faceDataSize bytes apart, each a mip chain of faceSize squares; a volume texture of depth
    // slices per level (one level below 10.0). Data shorter than what they imply is refused with a report.
    void uploadTextureCube(TextureId texture, const void* data, int32_t dataSize, int32_t faceDataSize,
                           int32_t faceSize, int32_t format, int32_t mipCount, int32_t flags,
                           int32_t colorSpace) override;
    void uploadTexture3D(TextureId texture, const void* data, int32_t dataSize, int32_t width, int32_t height,
                         int32_t depth, int32_t format, int32_t mipCount, int32_t flags) override;
    void* getNativeTexture(TextureId texture) override;
    // ---- textures made outside the engine ----
    // A record {the view's texture, the view} that no id names (recordFromView); null for a view that is
    // not of a texture.
    D3D11TextureRecord* createTextureRecordFromNativeView(host::ID3D11ShaderResourceView* view);
    // The view becomes the id's texture (adoptShaderView), unbound everywhere first; false for a view that
    // is not of a texture.
    bool attachNativeViewToTexture(TextureId texture, host::ID3D11ShaderResourceView* view);
    // The outside object (a shader view of a texture of this device, or such a texture, which gets a view
    // of its own) becomes the id's texture, which the device samples and, when the id goes, lets go of
    // without freeing what the outside code holds; a texture the device made for the id before is freed.
    // Anything else is reported and changes nothing.
    void updateExternalTexture(TextureId texture, void* nativeTexture) override;
    D3D11TextureStore& getTextureStore() { return m_textureStore; }
    // Every stage's slot that has the texture's view bound gets no view; both binding tables forget it.
    void unbindTextureEverywhere(TextureId texture);

    // ---- render-state objects (D3D11RenderStates.h) and their setters ----
    DeviceStateHandle createBlendState(const BlendStateDesc& desc) override;
    DeviceStateHandle createDepthState(const DepthStateDesc& desc) override;
    DeviceStateHandle createStencilState(const StencilStateDesc& desc) override;
    DeviceStateHandle createRasterState(const RasterStateDesc& desc) override;
    void setBlendState(DeviceStateHandle state, float alphaReference) override;
    void setRasterState(DeviceStateHandle state) override;
    void setDepthState(DeviceStateHandle state) override;
    void setStencilState(DeviceStateHandle state, int32_t reference) override;
    void setWireframe(bool wireframe) override;
    bool getWireframe() override;
    void setInvertCulling(bool invert) override;
    bool getInvertCulling() const { return m_invertCulling != 0; }
    void setInvertProjectionMatrix(bool invert) override;
    void setNormalizationAndBackface(int32_t mode, bool backface) override;
    void setViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void getViewport(int32_t out[4]) override;
    void setScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void disableScissor() override;
    bool isScissorEnabled() override;
    void getScissorRect(int32_t out[4]) override;
    // Before every draw, in this order: the depth-stencil object of the current depth and stencil handles
    // (made once per combination) with the stencil reference, then the rasterizer object of the raster
    // handle, the culling flags, wireframe and scissor; each sent only when it differs from the bound one.
    void applyDepthStencilState();
    void applyRasterizerState();
    // The alpha-test comparison of the blend state set last.
    int32_t alphaTestFunction() const { return static_cast<int32_t>(m_fixedKey.alphaTestFunction); }
    // The alpha reference the last blend state set (also the built-in alpha-reference vector).
    float alphaReference() const { return m_alphaReference; }

    // ---- constant buffers and input layouts ----
    ConstantBufferSet& getConstantBufferSet() { return m_constantBuffers; }
    void addConstantBuffer(int32_t nameId, int32_t byteSize) {
        m_constantBuffers.addBuffer(nameId, byteSize);
    }
    InputLayoutCache& getInputLayoutCache() { return m_inputLayouts; }
    // The program's interned input signature, or null.
    const D3D11InputSignature* registerInputSignature(const uint8_t* programBytes, size_t size) {
        return m_inputLayouts.internSignature(programBytes, size);
    }

    // ---- geometry (D3D11VertexBuffers.h) ----
    VertexBuffer* createVertexBuffer() override;
    void deleteVertexBuffer(VertexBuffer* buffer) override;
    // Made on first use with 1 MB of vertices and 64 KB of indices.
    DynamicVertexBuffer* getDynamicVertexBuffer() override;
    // Before a draw without a vertex program: which UV channel each generated-free coordinate set reads,
    // and whether the program reads no vertex colour (recorded for the fixed-function key).
    void applyVertexChannelsToFixedFunction(const VertexInputBindings& bindings);
    // Sets the input layout of the channel layout for the bound vertex program's signature (cached).
    void setInputLayoutFor(const VertexChannelLayout& layout);
    // What every draw path does before it draws: the depth-stencil and rasterizer objects, then the
    // constant buffers.
    void prepareDraw();
    // A program is recorded for the stage (1 vertex ... 5 domain).
    bool hasStageProgram(int32_t stage) override;
    // ---- material programs (D3D11GpuProgram.h) ----
    // Each stage's program (of the stage's kind, with its parameters) bound in the variant of the device's
    // fog, then its values applied; a stage without one forgets its program (vertex and pixel then draw
    // with the fixed-function pair).
    void setGpuPrograms(GpuProgram* const programs[kShaderStageCount],
                        const GpuProgramParameters* const parameters[kShaderStageCount],
                        const uint8_t* const values[kShaderStageCount]);
    // The shader back end's bindings as resolved data (the heads above), handed over directly or recorded
    // by a front end and replayed on its render thread: combiners bind only while no pixel program is.
    void setResolvedStagePrograms(const GpuProgramList* const lists[kShaderStageCount],
                                  GpuProgram* const programs[kShaderStageCount],
                                  const int32_t blobSizes[kShaderStageCount],
                                  const void* const blobs[kShaderStageCount]) override;
    // A program about to be deleted is forgotten, and its shaders unbound.
    void forgetShaderProgram(GpuProgram* program);
    const void* boundShader(int32_t stage) const { return m_boundShaders[stage]; }
    // Binds the combiners of a stage-0 block of setResolvedStagePrograms (refused with a report when the
    // block does not match its head).
    void bindResolvedCombiners(const uint8_t* data, size_t size);

    // ---- transforms, fixed-function parameters and fog (D3D11Transforms.cpp) ----
    void setWorldMatrix(const Matrix4x4& matrix) override;
    void setViewMatrix(const Matrix4x4& matrix) override;
    void setProjectionMatrix(const Matrix4x4& matrix) override;
    const Matrix4x4* getWorldMatrix() override;
    const Matrix4x4* getProjectionMatrix() override;
    const Matrix4x4* getDeviceProjectionMatrix() override;
    void getWorldViewMatrix(Matrix4x4& out) override;
    void setFixedFunctionLighting(bool on, bool separateSpecular, int32_t colorMaterialMode) override;
    void setMaterial(const ColorRGBA& ambient, const ColorRGBA& diffuse, const ColorRGBA& specular,
                     const ColorRGBA& emissive, float shininess) override;
    void setColor(const ColorRGBA& color) override;
    void setLight(int32_t index, const DeviceLightRecord& light) override;
    void setAmbient(const ColorRGBA& color) override;
    void enableFog(const FogRecord& record) override;
    void disableFog() override;
    void setTextureTransform(int32_t unit, int32_t dimension, int32_t texGenMode, bool identity,
                             const Matrix4x4& matrix) override;
    void immediateVertex(float x, float y, float z) override;
    void immediateColor(float r, float g, float b, float a) override;
    void immediateBegin(int32_t primitive) override;
    void immediateEnd() override;
    uint32_t immediateVertexCount() const { return static_cast<uint32_t>(m_immediateVertices.size()); }
    // Lights from the first on are switched off (black, along +z); the key counts the ones below it.
    void disableLights(int32_t firstIndex) override;
    void immediateNormal(float x, float y, float z) override;
    void immediateTexCoordAll(float s, float t, float r) override;
    void immediateTexCoord(int32_t unit, float s, float t, float r) override;
    const Vector4& builtinVector(int32_t index) const { return m_builtinVectors[index]; }
    const Matrix4x4& textureMatrix(int32_t unit) const { return m_textureMatrices[unit]; }
    // The fixed-function state key the setters and the draws keep (its last byte fields: whether the
    // vertices feed no colour, lighting, separate specular).
    const D3D11FixedFunctionKey& fixedFunctionKey() const { return m_fixedKey; }

    const TransformState& transforms() const { return m_transforms; }

    // ---- compute (D3D11Compute.h) ----
    // Program buffers of count x stride bytes (refused, reported, above 32 bits); reads and writes touch
    // at most the buffer's bytes.
    void createComputeBuffer(ComputeHandle id, int32_t count, int32_t stride, int32_t type) override;
    void destroyComputeBuffer(ComputeHandle id) override;
    void setComputeBufferData(ComputeHandle id, const void* data, int32_t size) override;
    void getComputeBufferData(ComputeHandle id, void* destination, int32_t size) override;
    void copyBufferCounter(ComputeHandle source, ComputeHandle destination, int32_t offset) override;
    void createComputeProgram(ComputeHandle& out, const void* bytecode, int32_t size) override;
    void destroyComputeProgram(ComputeHandle& program) override;
    void createComputeBuffers(int32_t count, const int32_t* sizes, ComputeHandle* outHandles) override;
    void destroyComputeBuffers(int32_t count, ComputeHandle* const* handles) override;
    void setComputeConstants(int32_t count, const ComputeConstantBinding* buffers, uint32_t dirtyMask,
                             const void* data, int32_t dataSize) override;
    void setComputeResources(int32_t textureCount, const int32_t* textures, int32_t samplerCount,
                             const int32_t* samplers, int32_t bufferCount, const int32_t* buffers,
                             int32_t accessCount, const int32_t* accesses) override;
    // After the dispatch no access view stays bound to the compute stage.
    void dispatchCompute(ComputeHandle kernel, int32_t x, int32_t y, int32_t z) override;
    void drawGeneratedVertices(int32_t topology, int32_t vertexCount, int32_t instanceCount) override;
    void drawGeneratedVerticesIndirect(int32_t topology, ComputeHandle buffer, int32_t byteOffset) override;
    // The program buffer's shader view (none for an unknown id) at a graphics stage's slot.
    void setStageBuffer(int32_t stage, int32_t slot, ComputeHandle id);
    D3D11ComputeObjects& getComputeObjects() { return m_computeObjects; }

    // ---- tiled textures (D3D11TilePools.h) ----
    // A tiled 2D texture with its pool (needs the device's tiled-resource interfaces); out takes the tile's
    // width and height in texels ((1, 1) when none is made).
    void createTiledTexture(int32_t out[2], TextureId texture, int32_t width, int32_t height, int32_t format,
                            int32_t mipCount, const TiledTextureSettings* settings) override;
    // One tile written (null data gives it back); reported for an id without a texture.
    void uploadTextureTile(TextureId texture, int32_t tileX, int32_t tileY, int32_t mipLevel,
                           const void* data, int32_t dataSize, int32_t rowPitch) override;
    D3D11TilePools& getTilePools() { return m_tilePools; }

private:
    void bindComputeTexture(TextureId texture, uint32_t slotWord);
    // No vertex buffer and no input layout, the draw prepared; false when the topology cannot be drawn.
    bool prepareNullGeometryDraw(int32_t topology);
    D3D11ComputeObjects m_computeObjects;
    // The texture's pool unmapped and released (nothing without one).
    void releaseTiledTexture(TextureId texture);
    D3D11TilePools m_tilePools;
    // What a binding of new targets makes stale (the blend state, once render state lands).
    void onRenderTargetsRebound();
    // The eye's engine surface, when it is not the swap chain's buffer, resolved into its resolve surface
    // or drawn onto the buffer; the copy as a full-window quad with the states it sets and puts back.
    void copyOffscreenEye(int32_t eye);
    void drawPresentCopy(D3D11ColorSurface& source, D3D11ColorSurface& swap);
    void setPresentCopyStates();
    // Draws the view's rectangle (left, bottom, right, top in 0..1 of the source, rows from the bottom) over
    // the whole bound target at the depth, opaque and unlit, with the states it sets put back.
    void blitTextureToTarget(const float rect[4], float depth, host::ID3D11ShaderResourceView* view);
    // A grab between formats of different pixel sizes: the source rectangle drawn over the destination.
    void drawGrab(RenderSurfaceHandle destination, host::ID3D11ShaderResourceView* view, const float rect[4]);

    // By stage (0 unused, 1 vertex, 2 pixel, 3 geometry, 4 hull, 5 domain) and slot: the texture whose view
    // is bound, and the texture whose sampler is bound (-1 unknown).
    TextureId m_boundViewTextures[kShaderStageCount][kD3D11BindingSlots];
    TextureId m_boundSamplerTextures[kShaderStageCount][kD3D11BindingSlots];
    void releaseStateObjects();
    // The whole key zeroed, the vertices taken to feed no colour.
    void resetFixedFunctionKey();

    TransformState m_transforms;
    DynamicVertexBuffer* m_dynamicBuffer = nullptr;
    // Per stage (0 unused): the program recorded by the program binding (null none).
    const void* m_stagePrograms[kShaderStageCount] = {};
    D3D11FixedFunctionKey m_fixedKey;
    Vector4 m_builtinVectors[kD3D11BuiltinVectorCount] = {};
    Matrix4x4 m_textureMatrices[kD3D11TextureUnits];
    D3D11FixedFunctionProgramCache m_programCache;
    // The shader bound per stage (null none).
    const void* m_boundShaders[kShaderStageCount] = {};
    DynamicArray<D3D11ImmediateVertex> m_immediateVertices =
        DynamicArray<D3D11ImmediateVertex>(kMemLabelGfxDevice);
    D3D11ImmediateVertex m_immediateVertex{};
    int32_t m_immediateKind = 0;
    uint8_t m_immediateColorSet = 0;
    host::ComHolder<host::ID3D11Buffer> m_immediateBuffer;
    uint32_t m_immediateOffset = 0;
    void applyFixedFunctionProgram();
    void writeBuiltinMatrices(const BuiltinParameterTable& table);
    void writeFogVectors();
    // The fog colour and parameters where a fogged pixel variant of a material program reads them.
    void writeMaterialFogConstants();
    int32_t m_materialFogMode = 0;
    bool uploadImmediate(uint32_t* firstVertex);
    ConstantBufferSet m_constantBuffers;
    InputLayoutCache m_inputLayouts;
    D3D11StateMaps m_stateMaps;
    D3D11TextureStore m_textureStore;
    const D3D11BlendState* m_blendState = nullptr;
    DeviceStateHandle m_rasterHandle = nullptr;
    DeviceStateHandle m_depthHandle = nullptr;
    DeviceStateHandle m_stencilHandle = nullptr;
    host::ID3D11RasterizerState* m_boundRasterizer = nullptr;
    host::ID3D11DepthStencilState* m_boundDepthStencil = nullptr;
    int32_t m_stencilReference = 0;
    int32_t m_boundStencilReference = -1;
    float m_alphaReference = 0.0f;
    uint8_t m_backface = 0;
    uint8_t m_invertCulling = 0;
    uint8_t m_wireframe = 0;
    uint8_t m_scissorEnabled = 0;
    uint8_t m_sRGBWriteRequested = 0;
    uint8_t m_sRGBWriteApplied = 0;
    int32_t m_viewport[4] = {};
    int32_t m_scissor[4] = {};
    int32_t m_activeWidth = 0;
    int32_t m_activeHeight = 0;
    int32_t m_backBufferWidth = 0;
    int32_t m_backBufferHeight = 0;
    D3D11FrameQuery* m_oldestFrameQuery = nullptr;
    D3D11FrameQuery* m_newestFrameQuery = nullptr;
    int32_t m_frameQueryCount = 0;

public:
    // ---- texture combiners of fixed-function passes (D3D11TextureCombiners.cpp) ----
    // A combiner set over the caller's stage records (kept by the caller); null when count is negative, the
    // stages are missing, or count exceeds the device's texture units; above eight stages (what the
    // generated programs hold) null with a report.
    D3D11TextureCombinerSet* createTextureCombiners(int32_t count, const TextureStage* stages);
    // Frees the set and nulls the pointer (null and an empty pointer are ignored).
    static void destroyTextureCombiners(D3D11TextureCombinerSet** set);
    // Each stage's texture from the sheet (any dimension) with its unit state and its constant colour, then
    // setTextureCombinersWithUnitStates.
    using GraphicsDevice::setTextureCombiners;
    void setTextureCombiners(const D3D11TextureCombinerSet* set, const PropertySheet* sheet);
    // The unit states and colours of a set resolved for it (a stage-0 block of setResolvedStagePrograms:
    // its head, then the records), each stage's texture taken from them; the count resolved is the
    // set's (at most eight). Reads no device state: the shader back end calls it on any thread.
    static int32_t resolveTextureCombiners(const D3D11TextureCombinerSet& set, const PropertySheet* sheet,
                                           TextureUnitRecord* states, ColorRGBA* colors);
    // Binds unit i's texture with its transform, its constant colour into stage colour vector i and its
    // combiner words into the key; the key's stage count becomes the set's and its per-unit masks forget
    // the units past it.
    void setTextureCombinersWithUnitStates(const D3D11TextureCombinerSet* set,
                                           const TextureUnitRecord* states, const ColorRGBA* colors);
    // A unit's texture bound at the stage's slot of the record's unit; units 0-7 of the pixel stage also take
    // the record's texture transform.
    void applyTextureUnitState(int32_t stage, int32_t unit, const TextureUnitRecord& record);

    // ---- built-in values of material programs (D3D11DrawSetup.cpp) ----
    // Where the stage's bound program reads each built-in value (offset -1: not read).
    const D3D11StageBuiltins& stageBuiltins(int32_t stage) const { return m_stageBuiltins[stage]; }

private:
    // The material path of a draw: each stage's shader in the fog variant of the device's fog (the fog turned
    // off when a variant cannot be had), the vertex program's input signature, the fog constants.
    void applyMaterialPrograms();
    // The built-in matrices and the per-draw vector into every stage's buffer that reads them.
    void writeMaterialBuiltins();
    // The per-object property values written into (or bound for) every stage program that names them; the
    // list is emptied.
    void applyPropertyOverrides();
    const GpuProgramParameters* m_stageParameters[kShaderStageCount] = {};
    D3D11StageBuiltins m_stageBuiltins[kShaderStageCount];

public:
    // ---- GPU skinning by stream output (D3D11GpuSkin.h) ----
    // A skin per mesh instance at feature level 10.0 and above (null below).
    GpuSkinningBuffer* createGpuSkinningBuffer() override;
    void deleteGpuSkinningBuffer(GpuSkinningBuffer* buffer) override;
    // Skins now; endOfBatch restores the pipeline state the batch's first skin saved.
    void applyGpuSkinning(GpuSkinningBuffer* buffer, bool endOfBatch) override;
    // Source vertices shorter than the skin's description are refused with a report.
    void updateGpuSkinningSource(GpuSkinningBuffer* buffer, int32_t size, const void* data,
                                 bool force) override;
    void setGpuSkinningBones(GpuSkinningBuffer* buffer, int32_t count, const Matrix4x4* bones) override;

    // ---- read-back, grabs and random-write targets (D3D11ReadBack.cpp) ----
    // The rectangle (y from the bottom) of the first colour target into the image at (destinationX,
    // destinationY), rows from the image's bottom up: ARGB bytes for image format 5, RGB for 3. False,
    // touching nothing, for another image format or a target that is not a 2D 8-bit colour texture; false
    // with a report for a rectangle outside the target or the image.
    bool readbackImage(int32_t x, int32_t y, int32_t width, int32_t height, ImageView* image,
                       int32_t destinationX, int32_t destinationY) override;
    // The rectangle (y from the bottom) of the current colour target (a multisampled one resolved first)
    // copied to the origin of the destination surface's texture; reported and skipped for a rectangle
    // outside the target or the destination, or formats of different pixel sizes.
    void grabIntoRenderTexture(RenderSurfaceHandle source, RenderSurfaceHandle destination, int32_t x,
                               int32_t y, int32_t width, int32_t height) override;
    void setUnorderedAccessSurface(int32_t index, RenderSurfaceHandle surface) override;
    void setUnorderedAccessBuffer(int32_t index, ComputeHandle buffer) override;
    void clearUnorderedAccessTargets() override;
    const D3D11ResolveTexture* acquireResolveTexture(int32_t width, int32_t height, int32_t format,
                                                     bool sRGB) {
        return m_resolveCache.acquire(width, height, format, sRGB);
    }
    D3D11ResolveCache& getResolveCache() { return m_resolveCache; }

private:
    D3D11ResolveCache m_resolveCache;
};

} // namespace vireo
