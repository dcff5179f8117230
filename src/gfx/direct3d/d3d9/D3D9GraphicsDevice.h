#pragma once
// D3D9GraphicsDevice: the graphics device of renderer type 1 (kRendererDirect3D9). It owns what is per
// device in the Direct3D 9 back end; the runtime, the native device and the presentation parameters are
// process-wide (D3D9Runtime.h, D3D9DeviceCreation.h) and reached through getD3D9Device.
//
// So far the device lives its whole life (creation through createD3D9GraphicsDevice, frames, presenting,
// device loss and recovery, destruction), clears, sets the viewport, binds the screen's surfaces, sets
// render state (D3D9RenderState.h), draws geometry (D3D9VertexBuffers.h, immediate mode) and keeps, binds
// and reads back textures (D3D9TextureStorage.h); the program operations keep the base's defaults until they
// land.

#include "gfx/device/GraphicsDevice.h"
#include "gfx/direct3d/d3d9/D3D9FixedFunction.h"
#include "gfx/direct3d/d3d9/D3D9RenderState.h"
#include "gfx/direct3d/d3d9/D3D9ShaderConstants.h"
#include "gfx/direct3d/d3d9/D3D9VertexDeclarations.h"
#include "host/ComHolder.h"

#include <cstdint>

namespace vireo {

// The device, or null (and every interface taken released) when the runtime, the adapter or the native
// device cannot be had; useReferenceDevice asks for the reference rasteriser.
GraphicsDevice* createD3D9GraphicsDevice(bool useReferenceDevice);
// Installs the creator for renderer type 1.
void registerD3D9BackEnd();

// The vertex immediate mode builds: position, normal, colour and eight texture coordinates of three floats
// (124 bytes).
struct D3D9ImmediateVertex {
    float position[3];
    float normal[3];
    host::D3DCOLOR color;
    float texCoords[8][3];
};
static_assert(sizeof(D3D9ImmediateVertex) == 124, "an immediate vertex is 124 bytes");

class GpuProgramParameters;

// The mip bias of the textures a material property block binds.
inline constexpr float kD3D9PropertyTextureMipBias = 0.0f;

// Writes each entry of the block into the programs of stages 1-5 that take it (textures bound through the
// target's device, vectors and matrices into the stage's constant cache), then empties the block.
void applyPropertyBlockToPrograms(MaterialPropertyBlock& block, GpuProgram* const programs[kShaderStageCount],
                                  const GpuProgramParameters* const parameterTables[kShaderStageCount],
                                  const ConstantWriteTarget& target);

// The eight light slots as construction leaves them: black directional lights along +z.
void initD3D9LightRecords(FixedFunctionLightState& lighting);

// Immediate mode draws what it has gathered once this many vertices are pending and a primitive ends.
inline constexpr uint32_t kD3D9ImmediateFlushVertices = 8188;
// The quads the immediate-mode quad index array holds.
inline constexpr uint32_t kD3D9ImmediateQuads = 8192;
// Immediate-mode kinds: triangles, a triangle strip, quads, lines.
inline constexpr int32_t kD3D9ImmediateTriangles = 0;
inline constexpr int32_t kD3D9ImmediateStrip = 1;
inline constexpr int32_t kD3D9ImmediateQuadKind = 2;
inline constexpr int32_t kD3D9ImmediateLines = 3;

class D3D9DynamicVertexBuffer;
struct VertexInputBindings;
class GpuProgramParameters;
struct D3D9TextureCombiners;

// The head of the combiners' block of setResolvedStagePrograms.
struct D3D9ResolvedCombiners {
    const D3D9TextureCombiners* combiners = nullptr;
    int32_t count = 0;
    int32_t padding = 0;
};
struct TextureStage;
struct TextureUnitRecord;

// One sampler's cache: the texture bound last (0 none) and the mip bias applied last.
struct D3D9SamplerCacheEntry {
    TextureId textureId = 0;
    float mipBias = kD3D9UnknownFloat;
};

inline constexpr int kD3D9PixelSamplers = 32;
inline constexpr int kD3D9VertexSamplers = 4;

// A program's built-in values by slot: the matrices 0 model-view-projection, 1 modelview, 2 world, 3
// inverse world, 4 modelview as stored, 5 inverse modelview as stored, 6-13 the texture matrices of units
// 0-7 (by the engine's built-in matrix names), and 15 the per-draw vector. prepareDraw writes each slot
// into the register that the program's parameter of that name takes.
inline constexpr int32_t kD3D9BuiltinSlots = 16;
inline constexpr int32_t kD3D9BuiltinVectorSlot = 15;
inline constexpr char kD3D9BuiltinVectorName[] = "vireo_DrawVector";
// The registers (-1 absent) of the built-in slots among the table's parameters; null: none.
void findD3D9BuiltinRegisters(const GpuProgramParameters* parameters, int32_t registers[kD3D9BuiltinSlots]);

class D3D9GraphicsDevice final : public GraphicsDevice {
public:
    D3D9GraphicsDevice();
    ~D3D9GraphicsDevice() override;

    // Makes every cache unknown, so the next set call reaches the native device.
    void resetStateCaches();
    void invalidateState() override;

    void setMaxBufferedFrames(int32_t count) override;

    // ---- render state objects and setters ----
    DeviceStateHandle createBlendState(const BlendStateDesc& desc) override;
    DeviceStateHandle createDepthState(const DepthStateDesc& desc) override;
    DeviceStateHandle createStencilState(const StencilStateDesc& desc) override;
    DeviceStateHandle createRasterState(const RasterStateDesc& desc) override;
    void setBlendState(DeviceStateHandle state, float alphaReference) override;
    void setRasterState(DeviceStateHandle state) override;
    void setDepthState(DeviceStateHandle state) override;
    void setStencilState(DeviceStateHandle state, int32_t reference) override;
    void setSRGBWrite(bool enabled) override;
    bool getSRGBWrite() override;
    void setInvertCulling(bool invert) override;
    void setWireframe(bool wireframe) override;
    bool getWireframe() override;
    // Assigns the cull table's front and back entries for the Y flip, the backface and the invert-culling
    // flags, and re-sends the cull mode when a cached raster cull mode now maps to another value.
    void applyD3D9CullMode(bool flipped);
    // Sends the cached front and back stencil values to the clockwise and counter-clockwise states (the
    // other way round when flipped).
    void applyD3D9StencilFaces(bool flipped);
    // Every render-state cache unknown, every sampler unbound; then, on a usable native device, no
    // programs, the cull mode applied, hardware vertex processing and the local viewer.
    void resetD3D9RenderStateCache();
    const D3D9RenderStateCache& renderStateCache() const { return m_renderStateCache; }

    // ---- vertex declarations ----
    // The layout's declaration, made on first request; null (cached, reported once) when the interface
    // refuses it, or without a native device.
    host::IDirect3DVertexDeclaration9* getVertexDeclaration(const VertexChannelLayout& layout);
    // Releases every cached declaration and empties the cache.
    void releaseVertexDeclarations();

    // ---- geometry (D3D9VertexBuffers.h) and immediate mode ----
    VertexBuffer* createVertexBuffer() override;
    void deleteVertexBuffer(VertexBuffer* buffer) override;
    // Made on first use with 1 MB of vertices and 64 KB of indices.
    DynamicVertexBuffer* getDynamicVertexBuffer() override;
    // The managed stream of white colours (made on first use; null when it cannot be).
    host::IDirect3DVertexBuffer9* getDefaultColorStream();
    // The declaration of the mask's channels interleaved in stream 0.
    host::IDirect3DVertexDeclaration9* vertexDeclarationForChannels(uint32_t channelMask);
    void immediateVertex(float x, float y, float z) override;
    void immediateNormal(float x, float y, float z) override;
    void immediateColor(float r, float g, float b, float a) override;
    void immediateTexCoordAll(float s, float t, float r) override;
    void immediateTexCoord(int32_t unit, float s, float t, float r) override;
    void immediateBegin(int32_t primitive) override;
    void immediateEnd() override;
    uint32_t immediateVertexCount() const { return static_cast<uint32_t>(m_immediateVertices.size()); }
    // Releases what does not outlive a reset or the device: the dynamic buffer, the shared index buffer.
    void releaseDynamicGeometry();

    // ---- textures (D3D9TextureStorage.h), binding and read-back ----
    // Kinds 1 (vertex, units 0-3) and 2 (pixel, units 0-31): the id bound with its sampler state unless the
    // unit's cache holds it already; a finite mip bias that differs from the cached one is sent to pixel
    // samplers.
    void setTexture(int32_t stage, int32_t unit, int32_t sampler, TextureId texture, int32_t dimension,
                    float mipBias) override;
    void setTextureParams(TextureId texture, int32_t dimension, int32_t filter, int32_t wrap,
                          int32_t anisotropy, bool hasMips, int32_t colorSpace) override;
    void deleteTexture(TextureId texture) override;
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
    void* getNativeTexture(TextureId texture) override;
    // The outside object (a 2D, cube or volume texture of this device) becomes the id's texture, which the
    // device samples and, when the id goes, lets go of (the record holds a reference of its own); a texture
    // the device made for the id before is freed. Anything else is reported and changes nothing.
    void updateExternalTexture(TextureId texture, void* nativeTexture) override;
    // The rectangle of the first target as 32-bit RGBA, rows from the bottom of the rectangle up; false
    // (reported for a rectangle outside the target) when it cannot be read.
    bool readPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* destination) override;
    // The same rectangle into an image of texture format 5 (alpha, red, green, blue bytes) or 3 (red, green,
    // blue) at (destinationX, destinationY), the rectangle's bottom row first; false for another format, and
    // (reported) for an area outside the image.
    bool readbackImage(int32_t x, int32_t y, int32_t width, int32_t height, ImageView* image,
                       int32_t destinationX, int32_t destinationY) override;
    // Every sampler-cache entry holding the id becomes unknown.
    void forgetTextureInSamplerCache(TextureId texture);

    // ---- shader constants and draw-time set-up ----
    // The texture factor, and pixel register 4 for the combiner programs; ignored while a pixel program is
    // in force.
    void setColor(const ColorRGBA& color) override;
    // Called by every draw path (immediate: an immediate-mode draw, which will choose the fixed-function
    // set-up once it lands): switches software vertex processing on a mixed device as requested, then
    // flushes the vertex constants and the pixel constants.
    void prepareDraw(bool immediate);
    // ---- texture combiners (D3D9TextureCombiners.h) ----
    // createD3D9TextureCombiners for the stages; null when they cannot run on this device.
    D3D9TextureCombiners* createTextureCombiners(int32_t count, const TextureStage* stages,
                                                 const PropertySheet* sheet, bool primaryColor,
                                                 bool closingLine);
    // Frees the record (its program stays cached) and nulls the pointer.
    static void destroyTextureCombiners(D3D9TextureCombiners** combiners);
    // Each stage's texture and constant colour from the values, then applyTextureCombiners.
    using GraphicsDevice::setTextureCombiners;
    void setTextureCombiners(const D3D9TextureCombiners* combiners, const PropertySheet* values);
    // The stage-0 block of setResolvedStagePrograms for the record (a D3D9ResolvedCombiners head, then
    // the record's count TextureUnitRecord and count colours of four floats) resolved from the values into
    // out. Reads no device state: the shader back end calls it on any thread.
    static void resolveTextureCombiners(const D3D9TextureCombiners& combiners, const PropertySheet* values,
                                        DynamicArray<uint8_t>& out);
    // The shader back end's bindings as resolved data, handed over directly or recorded by a front end and
    // replayed on its render thread: a call carries either combiners in stage 0 (bound only while no pixel
    // program is in force; the programs left as they are) or the programs of stages 1 and 2, each with its
    // ResolvedStageValues block.
    void setResolvedStagePrograms(const GpuProgramList* const lists[kShaderStageCount],
                                  GpuProgram* const programs[kShaderStageCount],
                                  const int32_t blobSizes[kShaderStageCount],
                                  const void* const blobs[kShaderStageCount]) override;
    // Binds the record's units (and unbinds the units after them), then installs its program with the
    // stage colours in pixel registers 0-3, or sends its fixed-function stages and texture factor.
    void applyTextureCombiners(const D3D9TextureCombiners* combiners, const TextureUnitRecord* unitStates,
                               const float (*colors)[4]);
    ConstantWriteTarget constantWriteTarget() {
        return ConstantWriteTarget{this, &m_vertexConstants, &m_pixelConstants};
    }
    ShaderConstantCache& vertexConstants() { return m_vertexConstants; }
    ShaderConstantCache& pixelConstants() { return m_pixelConstants; }
    // Set when the bound programs need software vertex processing (on a device made for mixed processing).
    uint32_t softwareVertexProcessingRequest = 0;
    void clear(uint32_t flags, const ColorRGBA& color, float depth, int32_t stencil) override;
    void setViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void getViewport(int32_t out[4]) override;
    void setRenderTargetsWithoutFlags(int32_t colorCount, const RenderSurfaceHandle* colors,
                                      RenderSurfaceHandle depth, int32_t mipLevel, int32_t cubeFace) override;
    // ---- render surfaces and targets (D3D9RenderTargets.cpp) ----
    void createRenderColorSurface(RenderSurfaceHandle& out, TextureId texture, int32_t width, int32_t height,
                                  int32_t sampleCount, int32_t depth, int32_t format, int32_t dimension,
                                  int32_t flags) override;
    void createRenderDepthSurface(RenderSurfaceHandle& out, TextureId texture, int32_t width, int32_t height,
                                  int32_t sampleCount, int32_t dimension, int32_t depthFormat,
                                  int32_t flags) override;
    void destroyRenderSurface(RenderSurfaceHandle* surface) override;
    // Copies a colour surface onto another of the same dimension, format and size (else reported, nothing).
    void resolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    // The RESZ copy of the bound depth buffer into the depth surface's texture (nothing without RESZ).
    void resolveDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    // The rectangle of the first target (y from the bottom) stretched over level 0 of the destination's
    // texture.
    void grabIntoRenderTexture(RenderSurfaceHandle source, RenderSurfaceHandle destination, int32_t x,
                               int32_t y, int32_t width, int32_t height) override;
    // Whether render textures of the format can be made (the caps' render-texture format table).
    bool isRenderTextureFormatSupported(int32_t format) override;
    // Every sampler holding the texture is emptied and its cache entry made unknown.
    void unbindTextureEverywhere(TextureId texture);
    // Lets the render-surface binding unbind textures through this device (false: no device does).
    void installTextureUnbinder(bool install);
    RenderSurfaceHandle getActiveRenderColorSurface(int32_t index) override;
    RenderSurfaceHandle getActiveRenderDepthSurface() override;
    RenderSurfaceHandle getBackBufferColorSurface() override;
    RenderSurfaceHandle getBackBufferDepthSurface() override;
    int32_t getDefaultDepthFormat() override;

    void beginFrame() override;
    void endFrame() override;
    void present() override;
    bool isValidState() override;
    bool handleInvalidState() override;
    void* getNativeDevice() override;
    // The native device is used from one thread at a time: the thread that gives the device up lets the
    // host layer's context go, and the next thread's first call takes it.
    void releaseThreadOwnership() override;
    void bindToThread(bool onRenderThread) override;

    // ---- transforms, fixed-function lighting, fog and scissor (D3D9Transforms.cpp) ----
    void setWorldMatrix(const Matrix4x4& matrix) override;
    void setViewMatrix(const Matrix4x4& matrix) override;
    void setProjectionMatrix(const Matrix4x4& matrix) override;
    const Matrix4x4* getWorldMatrix() override;
    const Matrix4x4* getProjectionMatrix() override;
    void getWorldViewMatrix(Matrix4x4& out) override;
    void setInvertProjectionMatrix(bool invert) override;
    void setTextureTransform(int32_t unit, int32_t dimension, int32_t texGenMode, bool identity,
                             const Matrix4x4& matrix) override;
    void setNormalizationAndBackface(int32_t mode, bool backface) override;
    void setFixedFunctionLighting(bool on, bool separateSpecular, int32_t colorMaterialMode) override;
    void setMaterial(const ColorRGBA& ambient, const ColorRGBA& diffuse, const ColorRGBA& specular,
                     const ColorRGBA& emissive, float shininess) override;
    void setLight(int32_t index, const DeviceLightRecord& light) override;
    void disableLights(int32_t firstIndex) override;
    void setAmbient(const ColorRGBA& color) override;
    void enableFog(const FogRecord& record) override;
    void disableFog() override;
    void setScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void disableScissor() override;
    bool isScissorEnabled() override;
    void getScissorRect(int32_t out[4]) override;
    // SetTransform(D3DTS_PROJECTION) with view-space z turned over (the engine's view space is
    // right-handed), aligned to the pixel centres of the viewport in force.
    void applyD3D9ProjectionTransform(const Matrix4x4& matrix);
    // The interface centres a pixel on whole window coordinates, OpenGL half a pixel further right and
    // down: every clip-space transform the device sends moves back by that half pixel of the viewport (rows
    // x and y less and more w over the viewport's width and height), so that a draw covers the pixels and
    // samples its texels where OpenGL's does. No pixel projection of the engine needs a half-texel offset
    // on top of it.
    void alignToPixelCentres(Matrix4x4& clip) const;
    // The key, the lighting record and the transforms back to their reset (sent at once unless lost).
    void resetFixedFunction();
    // prepareDraw's fixed-function step: for an immediate-mode draw the native fixed function configured
    // from the key, for any other the key's emulating vertex program and its constants (nothing of either
    // while a vertex program is bound).
    void applyFixedFunctionStep(bool immediate);
    // prepareDraw's first step: a draw of the other path (immediate or not) than the last one clears the
    // fixed-function state cache, so that the state is sent in full.
    void forgetFixedFunctionOnPathChange(bool immediate);
    // Before a draw without a vertex program: which UV channel each coordinate set reads, and whether the
    // vertices have a colour, into the key.
    void updateFixedFunctionChannelBits(const VertexInputBindings& bindings);
    // The cache forgets the native fixed function when the draws change between the two paths.
    void switchFixedFunctionPath(bool immediate);
    const FixedFunctionKey& fixedFunctionKey() const { return m_fixedKey; }
    const FixedFunctionLightState& fixedFunctionLights() const { return m_fixedLights; }
    uint32_t projectiveUnits() const { return m_projectiveUnits; }

    // ---- program binding (D3D9ProgramBinding.cpp) ----
    // By program stage (1 vertex, 2 pixel; six entries each): the programs of this device's kinds are set
    // with their fog variant for the current fog mode, their parameter tables and values applied; a stage
    // without one goes back to the fixed function.
    void setGpuPrograms(GpuProgram* const programs[kShaderStageCount],
                        const GpuProgramParameters* const parameters[kShaderStageCount],
                        const uint8_t* const values[kShaderStageCount]);
    bool hasStageProgram(int32_t stage) override;
    // Before the program goes: the shaders in force that are among its variants are forgotten.
    void forgetShaderProgram(GpuProgram* program);
    // The registers of the bound programs' built-in values (kD3D9BuiltinSlots per stage, -1 absent).
    const int32_t* builtinRegisters(bool pixel) const { return m_builtinRegisters[pixel ? 1 : 0]; }
    const void* vertexShaderInForce() const { return m_vertexProgram; }
    const void* pixelShaderInForce() const { return m_pixelProgram; }
    // Binds the combiners of a stage-0 block of setResolvedStagePrograms (refused with a report when the
    // block does not match its head).
    void bindResolvedCombiners(const uint8_t* data, size_t size);

    // Frees the objects that do not survive a reset (the frame queries, and what the listeners of the
    // device's resources hold).
    void releaseVolatileResources();
    // The current render-target size; the back buffer's size.
    void setActiveTargetSize(int32_t width, int32_t height);
    int32_t getActiveTargetWidth() const { return m_targetWidth; }
    int32_t getActiveTargetHeight() const { return m_targetHeight; }

    // Set while the native device is lost.
    uint8_t deviceLost = 0;
    // The depth-buffer kind of the back buffer: 0 none, 1 16-bit, 2 32-bit.
    int32_t depthBufferKind = 0;

private:
    host::D3DCULL cullValueFor(int32_t cullMode) const;
    // prepareDraw's steps after the fixed function: the built-in matrices the bound programs name, their
    // per-draw vector, the vertex program's texture matrices, and the software vertex processing asked for.
    void writeBuiltinMatrices();
    void writeBuiltinVector();
    void writeBuiltinTextureMatrices();
    void applySoftwareVertexProcessing();
    void flushShaderConstants();

    TransformState m_transforms;
    FixedFunctionKey m_fixedKey;
    FixedFunctionLightState m_fixedLights{};
    FixedFunctionCache m_fixedCache{};
    ColorRGBA m_ambientGiven = {0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t m_ambientKnown = 0;
    uint32_t m_projectiveUnits = 0;
    int32_t m_normalMode = 0;
    // The path the last draw took: 1 the native fixed function (immediate mode), 0 the emulating programs.
    uint8_t m_fixedPathImmediate = 0;

    int32_t m_viewport[4] = {};
    // The native viewport's size (the whole target after a change of targets), and the size the native
    // projection was last aligned for.
    int32_t m_rasterWidth = 0;
    int32_t m_rasterHeight = 0;
    int32_t m_alignedWidth = 0;
    int32_t m_alignedHeight = 0;
    int32_t m_scissor[4] = {};
    void* m_vertexProgram = nullptr;
    void* m_pixelProgram = nullptr;
    // The program and parameter table of each stage in force (null: none).
    GpuProgram* m_stagePrograms[kShaderStageCount] = {};
    const GpuProgramParameters* m_stageParameters[kShaderStageCount] = {};
    // The built-in slots' registers of the vertex (0) and pixel (1) program in force.
    int32_t m_builtinRegisters[2][kD3D9BuiltinSlots];
    D3D9SamplerCacheEntry m_samplers[kD3D9PixelSamplers + kD3D9VertexSamplers];
    // The serial of the combiner record whose pixel program is installed (0 none).
    uint32_t m_combinerProgram = 0;
    uint16_t m_stateFlags = 0;
    uint8_t m_stateFlagsByte = 0;
    D3D9StateMaps m_stateMaps;
    D3D9RenderStateCache m_renderStateCache;
    D3D9VertexDeclarationMap m_vertexDeclarations;
    ShaderConstantCache m_vertexConstants;
    ShaderConstantCache m_pixelConstants;
    uint8_t m_softwareVertexProcessingInForce = 0;
    int32_t m_targetWidth = 0;
    int32_t m_targetHeight = 0;
    int32_t m_backBufferWidth = 0;
    int32_t m_backBufferHeight = 0;
    D3D9DynamicVertexBuffer* m_dynamicBuffer = nullptr;
    host::ComHolder<host::IDirect3DVertexBuffer9> m_defaultColorStream;
    host::ComHolder<host::IDirect3DVertexDeclaration9> m_immediateDeclaration;
    DynamicArray<D3D9ImmediateVertex> m_immediateVertices =
        DynamicArray<D3D9ImmediateVertex>(kMemLabelGfxDevice);
    D3D9ImmediateVertex m_immediateVertex{};
    int32_t m_immediateKind = 0;
    DynamicArray<uint16_t> m_immediateQuadIndices = DynamicArray<uint16_t>(kMemLabelGfxDevice);
};

} // namespace vireo
