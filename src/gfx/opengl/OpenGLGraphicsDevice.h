#pragma once
// OpenGLGraphicsDevice: the GraphicsDevice of renderer type 0, drawing through desktop OpenGL (the
// compatibility profile) on the contexts of the back end's registry (GlContextRegistry.h). Every GL call
// goes through the device's entry-point table (GlDeviceEntryPoints.h). The render-state setters keep caches
// and issue GL calls only for what changed; invalidateState forgets them (a context made current without
// keeping the caches does so too). Headless, the back end draws into the framebuffer object the window
// side names as the back buffer (GlFunctionTable.h), or into the context's own surface.

#include "core/containers/TreeMap.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/opengl/GlContextRegistry.h"
#include "gfx/opengl/GlGpuProgram.h"
#include "gfx/shaders/GpuProgramParameters.h"
#include "gfx/shaders/StateValue.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>

namespace vireo {

// The feature flags the device's setters read, from the entry points the driver has.
struct GlDeviceFeatures {
    uint8_t hasBlendFuncSeparate = 0;
    uint8_t hasBlendSubtract = 0;
    uint8_t hasBlendMinMax = 0;
    uint8_t hasSeparateStencil = 0;
    uint8_t hasSRGBWrite = 0;
    uint8_t hasGlsl = 0;
};

class PropertySheet;
struct TextureUnitRecord;

// One texture stage of a fixed-function pass: its texture property (a name id, -1 none), the property of
// its texture matrix (-1 none), the colour and alpha combiner words, and the stage's constant colour
// (literal or material properties) when it has one.
struct TextureEnvironmentRecord {
    int32_t textureProperty = -1;
    int32_t matrixProperty = -1;
    uint32_t colorCombiner = 0;
    uint32_t alphaCombiner = 0;
    uint8_t usesConstantColor = 0;
    StateVector constantColor;
};

// The texture stages of a pass as the device runs them; the environment records stay the caller's.
struct TextureCombinerSet {
    int32_t unitCount = 0;
    const TextureEnvironmentRecord* environments = nullptr;
};

// How one unit of a combiner set is bound: its texture (0 none) and the binding settings.
struct TextureUnitState {
    TextureId texture = 0;
    TextureBindingSettings settings;
};

// The data of the vertex (1) and the fragment (2) stage in setResolvedStagePrograms: the head, then
// valueBytes bytes of the stage program's values as its parameter table lays them out
// (GpuProgramParameters::prepareValues). The table belongs to the program's variant, which outlives every
// recorded call that names its program.
struct GlResolvedProgramValues {
    const GpuProgramParameters* table = nullptr;
    uint64_t valueBytes = 0;
};

// The head of the fixed-function combiners of setResolvedStagePrograms; unitCount TextureUnitState records,
// then unitCount colours, follow it.
struct GlResolvedCombiners {
    const TextureCombinerSet* set = nullptr;
    int32_t unitCount = 0;
    int32_t padding = 0;
};

// The flags of makeGlContextCurrent: 1 keeps the caches, 2 leaves the bindings alone.
inline constexpr uint32_t kGlContextKeepCaches = 1;
inline constexpr uint32_t kGlContextKeepBindings = 2;
inline constexpr uint32_t kGlContextFromDevice = 8;

// Makes the record's context current unless it is already (no driver call then), with the device's
// bindings and caches handled as the flags say; false with a report when the host refuses.
bool makeGlContextCurrent(GlContextRecord* context, uint32_t flags);
// makeGlContextCurrent under the device's thread ownership; unless skipNotify, the device is told so that a
// threaded front end switches on its render thread too.
bool activateGlContext(GlContextRecord* context, bool skipNotify, uint32_t flags);
// The buffer swap of the record's surface: 0, or the host's error code; null does nothing.
int32_t swapGlContextBuffers(GlContextRecord* context);
// The master context made current and active (through activateGlContext); false with a report when there
// is none.
bool makeMainGlContextCurrent();
// Destroys the context (the caller's pointer is nulled; null does nothing). The master context is
// reported and destroyed all the same; the active one hands over to the master. With a device, the dying
// context is made current for a moment so that it keeps nothing of the device bound.
void destroyGlContext(GlContextRecord*& context);
// When a window's context is the active one: it finishes, the master becomes current and active, and the
// window's context is destroyed.
void releaseWindowGlContext();
// The master context: made current nowhere, destroyed and forgotten (the window that holds its surface is
// the shell's to destroy).
void destroyMainGlContext();

// The hook that makes the probe window and the master context when the device is created without one (the
// shell installs its window-side maker).
using GlProbeContextCreator = bool (*)();
void setGlProbeContextCreator(GlProbeContextCreator creator);

// The hook that tears the probe window and every context down when the device goes (the shell installs its
// window-side tear-down); without one the device destroys the contexts of the registry.
using GlProbeContextDestroyer = void (*)();
void setGlProbeContextDestroyer(GlProbeContextDestroyer destroyer);
// Installs both hooks and registers the device as the back end of renderer type 0.
void registerOpenGLBackEnd(GlProbeContextCreator creator, GlProbeContextDestroyer destroyer);

// The device on the master context (made through the hook when there is none); null when there is no
// context or a required entry point is missing.
GraphicsDevice* createOpenGLGraphicsDevice();

class OpenGLGraphicsDevice : public GraphicsDevice {
public:
    OpenGLGraphicsDevice();
    ~OpenGLGraphicsDevice() override;

    const GlDeviceFeatures& features() const { return glFeatures; }
    // Tests turn features off to see the fall-backs.
    GlDeviceFeatures& mutableFeatures() { return glFeatures; }

    void invalidateState() override;
    void clear(uint32_t flags, const ColorRGBA& color, float depth, int32_t stencil) override;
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
    void setWorldMatrix(const Matrix4x4& matrix) override;
    void setViewMatrix(const Matrix4x4& matrix) override;
    void setProjectionMatrix(const Matrix4x4& matrix) override;
    void getWorldViewMatrix(Matrix4x4& out) override;
    const Matrix4x4* getWorldMatrix() override;
    void setNormalizationAndBackface(int32_t mode, bool backface) override;
    void setViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void getViewport(int32_t out[4]) override;
    void setScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void disableScissor() override;
    bool isScissorEnabled() override;
    void getScissorRect(int32_t out[4]) override;

    // Fixed function and texture units.
    void setFixedFunctionLighting(bool on, bool separateSpecular, int32_t colorMaterialMode) override;
    void setMaterial(const ColorRGBA& ambient, const ColorRGBA& diffuse, const ColorRGBA& specular,
                     const ColorRGBA& emission, float shininess) override;
    void setColor(const ColorRGBA& color) override;
    void setTexture(int32_t stage, int32_t unit, int32_t sampler, TextureId texture, int32_t dimension,
                    float mipBias) override;
    void setTextureParams(TextureId texture, int32_t dimension, int32_t filter, int32_t wrap,
                          int32_t anisotropy, bool hasMips, int32_t colorSpace) override;
    void setTextureTransform(int32_t unit, int32_t dimension, int32_t texGenMode, bool identity,
                             const Matrix4x4& matrix) override;
    void disableLights(int32_t firstIndex) override;
    void setLight(int32_t index, const DeviceLightRecord& light) override;
    void setAmbient(const ColorRGBA& color) override;
    void enableFog(const FogRecord& fog) override;
    void disableFog() override;
    // Applies the combiner words of one unit (colour and alpha) when they differ from the unit's cache.
    void applyTextureEnvironment(int32_t unit, uint32_t rgbWord, uint32_t alphaWord);
    // Turns the unit's texture target off (nothing when it is off already).
    void disableTextureUnit(int32_t unit);
    // Whether the driver can run the combiner word.
    bool isCombinerWordSupported(uint32_t word) const;
    bool isTextureCombinerSupported(uint32_t word) const { return isCombinerWordSupported(word); }
    // A combiner set for the stages; null when there are more stages than fixed-function units, when a
    // colour word cannot run, or when values are given and lack a stage's texture property.
    TextureCombinerSet* createTextureCombiners(int32_t count, const TextureEnvironmentRecord* environments,
                                               const PropertySheet* values);
    // Frees the set (not its environment records) and nulls the pointer; static, so a set that outlives
    // its device can still be freed.
    static void destroyTextureCombiners(TextureCombinerSet** set);
    // The set's units from the values: each stage's texture settings and constant colour, then
    // setTextureCombinersWithUnitStates.
    using GraphicsDevice::setTextureCombiners;
    void setTextureCombiners(const TextureCombinerSet* set, const PropertySheet* values);
    // Binds each unit's state, sends its constant colour and combiner words; the units past the set are
    // turned off.
    void setTextureCombinersWithUnitStates(const TextureCombinerSet* set, const TextureUnitState* states,
                                           const ColorRGBA* colors);

    // Textures.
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
    // A texture of virtual pages (the page size in outPageSize; (1, 1) with a report for format 1, for a
    // size that is not a whole number of pages, or without sparse textures) and the commitment of one page
    // with its pixels (null data releases the page; pixels shorter than the page, by dataSize, are refused
    // with a report).
    void createSparseTexture(int32_t outPageSize[2], TextureId texture, int32_t width, int32_t height,
                             int32_t format, int32_t mipCount, int32_t colorSpace);
    void uploadSparseTextureTile(TextureId texture, int32_t tileX, int32_t tileY, int32_t mipLevel,
                                 const void* data, int32_t dataSize);
    void createTiledTexture(int32_t out[2], TextureId texture, int32_t width, int32_t height, int32_t format,
                            int32_t mipCount, const TiledTextureSettings* settings) override;
    void uploadTextureTile(TextureId texture, int32_t tileX, int32_t tileY, int32_t mipLevel,
                           const void* data, int32_t dataSize, int32_t rowPitch) override;
    bool isSparseTexture(TextureId texture) const {
        return sparseTextures.find(texture) != sparseTextures.end();
    }
    // The bytes the device's textures hold.
    uint64_t getTextureMemory() const { return textureMemory; }

    // Render surfaces.
    void createRenderColorSurface(RenderSurfaceHandle& out, TextureId texture, int32_t width, int32_t height,
                                  int32_t sampleCount, int32_t depth, int32_t format, int32_t dimension,
                                  int32_t flags) override;
    void createRenderDepthSurface(RenderSurfaceHandle& out, TextureId texture, int32_t width, int32_t height,
                                  int32_t sampleCount, int32_t dimension, int32_t depthFormat,
                                  int32_t flags) override;
    void destroyRenderSurface(RenderSurfaceHandle* surface) override;
    void setRenderTargetsWithoutFlags(int32_t colorCount, const RenderSurfaceHandle* colors,
                                      RenderSurfaceHandle depth, int32_t mipLevel, int32_t cubeFace) override;
    void resolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void resolveDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    RenderSurfaceHandle getActiveRenderColorSurface(int32_t index) override;
    RenderSurfaceHandle getActiveRenderDepthSurface() override;
    bool isRenderTextureFormatSupported(int32_t format) override;
    // Reads w x h pixels of the bound target into the image (formats 1, 3 and 5 only) at (dx, dy).
    bool readbackImage(int32_t x, int32_t y, int32_t width, int32_t height, ImageView* image,
                       int32_t destinationX, int32_t destinationY) override;
    // Copies the rectangle of the bound target into the destination surface's texture (at its origin).
    void grabIntoRenderTexture(RenderSurfaceHandle source, RenderSurfaceHandle destination, int32_t x,
                               int32_t y, int32_t width, int32_t height) override;
    // False while the first target is a texture surface of a depth format.
    bool hasColorTarget() const;

    // Vertex buffers and client arrays.
    VertexBuffer* createVertexBuffer() override;
    void deleteVertexBuffer(VertexBuffer* buffer) override;
    // The device's streaming buffer, made on first use.
    DynamicVertexBuffer* getDynamicVertexBuffer() override;
    // No client array is requested for the next draw.
    void clearRequestedClientArrays() { requestedArrays = 0; }
    // The array and element buffer bindings, cached (0 binds none).
    void bindArrayBuffer(uint32_t buffer);
    void bindElementBuffer(uint32_t buffer);
    // Both buffer bindings to none (nothing on a driver without buffer objects).
    void unbindGlBuffers();
    // A buffer about to be deleted is no longer taken as bound.
    void forgetBufferBinding(uint32_t buffer);
    // Points the client array of an input slot at the data and requests it for the next draw.
    void setClientArray(int32_t slot, int32_t size, uint32_t type, int32_t stride, const void* pointer);
    // The client array of the slot from a channel of a buffer's layout: its stream's stride, its data at
    // base plus the channel's and the stream's offsets.
    void setVertexChannelArray(const VertexChannelDesc& desc, const VertexStreamDesc* streams, int32_t slot,
                               const uint8_t* base);
    // The client array of the slot from a channel in its fixed format (the streaming buffer's chunks).
    void setVertexChannelArrayFromFormat(int32_t slot, int32_t channel, int32_t stride, const void* pointer);
    // The requested arrays on, every other one off (each only when its cache differs).
    void updateClientArrayStates();
    void resetClientArrayCache();
    // Every channel the bindings feed from the layout's streams at base, then the array states and the
    // programs' built-in parameters.
    void bindVertexChannels(const VertexInputBindings& bindings, const VertexChannelLayout& layout,
                            const VertexStreamDesc* streams, const uint8_t* base);

    // Immediate mode.
    void immediateVertex(float x, float y, float z) override;
    void immediateNormal(float x, float y, float z) override;
    void immediateColor(float r, float g, float b, float a) override;
    void immediateTexCoordAll(float s, float t, float r) override;
    void immediateTexCoord(int32_t unit, float s, float t, float r) override;
    void immediateBegin(int32_t primitive) override;
    void immediateEnd() override;
    // The primitives the last immediateEnd drew (triangles; two per quad).
    int32_t getImmediatePrimitiveCount() const { return immediatePrimitives; }

    // GPU programs of the six stages (1 vertex, 2 fragment; the others hold none on this device) bound for
    // the current fog mode (a GLSL program in the vertex stage carries both shaders and clears the fragment
    // stage; null unbinds), then each bound program's values applied from its stage's parameter table and
    // value block (applyParameters; a stage without a table applies no values). The built-in world matrix
    // and the material's values follow with prepareDraw.
    void setGpuPrograms(GpuProgram* const programs[kShaderStageCount],
                        const GpuProgramParameters* const tables[kShaderStageCount],
                        const uint8_t* const values[kShaderStageCount]);
    // The same for the vertex and fragment stage's programs without values.
    void setGpuPrograms(GlGpuProgramBase* vertex, GlGpuProgramBase* fragment);
    // One texture-unit record of a program's values: its texture bound on its unit and, for units 0 to 7,
    // its texture transform set.
    void applyTextureUnitState(int32_t stage, const vireo::TextureUnitRecord& record);
    // The fog the bound programs' fog variants draw with.
    const FogRecord& currentFog() const { return fog; }
    bool isShaderStageActive(int32_t stage) const;
    // Before every draw: the bound programs' built-in parameters (world matrix, its inverse, the per-draw
    // vector), then the material's property values.
    void prepareDraw();
    // prepareDraw for a draw of generated vertices: every vertex array off and no buffer bound.
    void prepareGeneratedVertexDraw();
    // The world matrix the inverse built-in is taken of: without its uniform scale while normals are
    // rescaled (normalization mode 1).
    Matrix4x4 worldMatrixForInverse() const;
    // Every value of the device's material property block to the bound programs that have a parameter of
    // its name: GLSL programs by their uniforms' names, ARB programs by the table they were bound with.
    void setProgramPropertyValues();
    // Every stage that holds the program (it is about to be destroyed) unbinds it and holds nothing.
    void forgetProgramBindings(const GlGpuProgramBase* program);
    // The stages that hold the program forget it, then it is deleted (null does nothing).
    void destroyShaderProgram(GpuProgram* program) override;
    // The stage's bound object is no longer known (a program object was bound on its target outside the
    // device), so the next bind issues its call.
    void forgetStageObject(int32_t stage);
    // The GL object of the program's variant for the fog mode (a negative mode takes the base program),
    // built on first use; 0 without a program.
    uint32_t prepareGpuProgramVariant(GpuProgram* program, int32_t fogMode) override;
    // A named vector or matrix value for the bound programs that have the parameter; a texture parameter
    // binds the texture on its unit.
    void setProgramVector(const char* name, const float values[4]);
    void setProgramMatrix(const char* name, const Matrix4x4& matrix);
    void setProgramTexture(const char* name, TextureId texture);
    // A pass's programs with the values resolved for them (the form a threaded front end can record):
    // programs 1 and 2 are the vertex and fragment stage's GlGpuProgramBase (null unbinds); blobs 1 and 2,
    // when given, hold their stage's GlResolvedProgramValues, and the programs are bound with those tables
    // and values through setGpuPrograms (values that do not match their size are refused with a report and
    // the stage binds without them); blob 0, when given, holds the fixed-function combiners of a pass without
    // programs (GlResolvedCombiners and its unit states and colours), applied with
    // setTextureCombinersWithUnitStates.
    void setResolvedStagePrograms(const GpuProgramList* const lists[kShaderStageCount],
                                  GpuProgram* const programs[kShaderStageCount],
                                  const int32_t blobSizes[kShaderStageCount],
                                  const void* const blobs[kShaderStageCount]) override;
    // The unit states and colours of a combiner set from the values, as setTextureCombiners takes them
    // (at most count units; the units of the set past the driver's are left out). Returns the units filled.
    static int32_t resolveTextureCombiners(const TextureCombinerSet& set, const PropertySheet* values,
                                           TextureUnitState* states, ColorRGBA* colors, int32_t count);
    // The units a combiner set binds on this driver.
    static int32_t combinerUnitCount(const TextureCombinerSet& set);

    void endFrame() override;
    void present() override;
    void finishRendering() override;
    // Reads RGBA8 pixels of the bound framebuffer, bottom row first; false with a report for a rectangle
    // that is empty or not inside the screen.
    bool readPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* destination) override;
    void bindToThread(bool onRenderThread) override;
    // The graphics API follows its owner: the thread that takes the first hold makes the current context
    // current on itself, the thread that gives up the last hold releases it, so that another thread can
    // take it.
    void acquireThreadOwnership() override;
    void releaseThreadOwnership() override;

    // Compute (GlCompute.cpp): GLSL compute programs given as source text, element buffers and constant
    // buffers as GL buffer objects; present when the context is OpenGL 4.3 or newer
    // (GraphicsCaps::hasComputeShaders).
    void createComputeBuffer(ComputeHandle handle, int32_t count, int32_t stride, int32_t type) override;
    void destroyComputeBuffer(ComputeHandle handle) override;
    void setComputeBufferData(ComputeHandle handle, const void* data, int32_t size) override;
    void getComputeBufferData(ComputeHandle handle, void* destination, int32_t size) override;
    void copyBufferCounter(ComputeHandle source, ComputeHandle destination, int32_t offset) override;
    void createComputeProgram(ComputeHandle& out, const void* bytecode, int32_t size) override;
    void destroyComputeProgram(ComputeHandle& program) override;
    void createComputeBuffers(int32_t count, const int32_t* sizes, ComputeHandle* outHandles) override;
    void destroyComputeBuffers(int32_t count, ComputeHandle* const* handles) override;
    void setComputeConstants(int32_t count, const ComputeConstantBinding* buffers, uint32_t dirtyMask,
                             const void* data, int32_t dataSize) override;
    void setComputeResources(int32_t textureCount, const int32_t* textures, int32_t samplerCount,
                             const int32_t* samplers, int32_t bufferCount, const int32_t* buffers,
                             int32_t readWriteCount, const int32_t* readWrites) override;
    void dispatchCompute(ComputeHandle kernel, int32_t x, int32_t y, int32_t z) override;
    // A compute element buffer as the random-write buffer at the index (a shader-storage binding point).
    void setUnorderedAccessBuffer(int32_t index, ComputeHandle buffer) override;
    // Draws of vertices the bound program generates, without vertex arrays: instanced where the context
    // has instanced draws, with arguments read from an element buffer where it has indirect draws and
    // compute; elsewhere reported and nothing drawn.
    void drawGeneratedVertices(int32_t topology, int32_t vertexCount, int32_t instanceCount) override;
    void drawGeneratedVerticesIndirect(int32_t topology, ComputeHandle buffer, int32_t byteOffset) override;

    // Every cache to its invalid marker and the GL state the caches assume.
    void resetStateCache();
    // The active context made current again with notification skipped.
    bool restoreActiveContext();
    // A switch the main thread made, replayed where the device runs (a threaded front end's render
    // thread): setActiveContext.
    void makeContextCurrent(GlContextRecord* context) override { setActiveContext(context); }
    // makeGlContextCurrent keeping caches and bindings; false when the host refuses.
    bool setActiveContext(GlContextRecord* context);
    // Drops the bindings an old context must not keep (textures, programs and buffers): resetBindings.
    void unbindResources() override { resetBindings(); }
    void resetBindings();

private:
    struct GlComputeObjects;
    // The compute objects the device made; deleted with the device.
    GlComputeObjects* computeObjects = nullptr;
    GlComputeObjects& getComputeObjects();
    void releaseComputeObjects();

    struct GlBlendState {
        BlendStateDesc desc;
        uint32_t alphaFunction = 0;
    };
    struct GlDepthState {
        DepthStateDesc desc;
        uint32_t depthFunction = 0;
    };
    struct GlStencilState {
        StencilStateDesc desc;
        uint32_t front[4] = {};
        uint32_t back[4] = {};
    };
    struct GlRasterState {
        RasterStateDesc desc;
    };
    // Keyed by the descriptor's bytes, ordered as memcmp orders them.
    template <typename Desc> using DescKey = std::array<uint8_t, sizeof(Desc)>;

    void applyFrontFace();

    // One texture unit's caches (-1 / the markers: unknown).
    struct TextureUnitRecord {
        int64_t texture = -1;
        int32_t target = -1; // a dimension code: 0 none, 1..4
        int64_t rgbCombiner = -1;
        int64_t alphaCombiner = -1;
        float constantColor[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
        int32_t texGen = -1;
        float mipBias = kMipBiasUnknown;
    };
    struct LightRecord {
        int32_t enabled = -1;
        float quadraticAttenuation = -1.0f;
        float spotAngle = kPolygonOffsetUnknown;
    };
    struct ProgramStage {
        GlGpuProgramBase* program = nullptr;
        // The table the program was bound with (null: none); it belongs to the program's variant.
        const GpuProgramParameters* table = nullptr;
        int32_t kind = -1;
        int64_t object = -1;
    };
    struct ImmediateCommand {
        int32_t kind;
        float values[4];
    };
    static constexpr float kMipBiasUnknown = -2.0e30f;
    static constexpr int32_t kImmediateVertex = 0;
    static constexpr int32_t kImmediateNormal = 1;
    static constexpr int32_t kImmediateColor = 2;
    static constexpr int32_t kImmediateTexCoordAll = 3;
    static constexpr int32_t kImmediateTexCoordUnit = 4;
    static constexpr int kMaxTextureUnitRecords = 32;
    static constexpr int kMaxLightRecords = 8;

    void resetFixedFunctionCaches();
    // A property's vector (four floats) or matrix (sixteen) for the bound ARB programs whose table names
    // it with that kind; a texture on the unit of the ARB programs' texture parameter of its name.
    void setArbPropertyValue(int32_t nameId, bool matrix, const float* values);
    void setArbPropertyTexture(int32_t nameId, int32_t dimension, TextureId texture);
    void selectTextureUnit(int32_t unit);
    // The id's GL texture name, made and registered when it has none.
    uint32_t getOrCreateGlTexture(TextureId texture);
    void bindTextureForUpload(TextureId texture, int32_t dimension);
    void forgetTextureName(uint32_t name);
    void trackTextureMemory(TextureId texture, uint64_t bytes);
    void untrackTextureMemory(TextureId texture);
    void ensureFramebuffers();
    bool bindRenderTargets(int32_t count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                           int32_t mip, int32_t face);
    void releaseSurface(RenderSurfaceHandle surface);
    // True while the framebuffer object that stands for the window is the bound framebuffer.
    bool isOffscreenBackBufferBound() const;
    // glReadPixels of the bound framebuffer; the off-screen back buffer is read through a blit into a
    // target of the rectangle's size (false with a report when the driver cannot blit).
    bool readFramebufferPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t format,
                               uint32_t type, void* destination);
    // Binds the program's variant for the fog mode on the stage (null unbinds), issuing only the calls
    // that differ from the stage's record.
    void bindProgramForStage(int32_t fogMode, int32_t stage, GlGpuProgramBase* program);
    void unbindProgramKind(int32_t stage, int32_t kind);

    TextureUnitRecord textureUnits[kMaxTextureUnitRecords];
    LightRecord lightRecords[kMaxLightRecords];
    float materialColors[4][4] = {};
    float materialShininess = -1.0f;
    float ambientColor[4] = {};
    int32_t lightingEnabled = -1;
    int32_t separateSpecular = -1;
    int32_t colorMaterialMode = -1;
    int32_t activeTextureUnit = -1;
    uint64_t textureMemory = 0;
    std::map<TextureId, uint64_t> textureSizes;
    struct SparseTextureRecord {
        int32_t width = 0;
        int32_t height = 0;
        int32_t pageWidth = 1;
        int32_t pageHeight = 1;
        int32_t sparseLevels = 0;
        uint32_t pixelFormat = 0;
        uint32_t pixelType = 0;
        int32_t format = 0;
    };
    std::map<TextureId, SparseTextureRecord> sparseTextures;
    // The ids whose GL texture belongs to outside code (updateExternalTexture).
    std::set<TextureId> externalTextures;
    // The outside GL names wrapNativeTexture handed out, once per wrap (the texture code registers them).
    std::multiset<uint32_t> wrappedTextureNames;

    // The render surfaces bound now (the back-buffer records when rendering to the screen).
    RenderSurfaceHandle targetColors[kMaxColorSurfaces] = {};
    int32_t targetColorCount = 0;
    int32_t attachedColorCount = 0;
    RenderSurfaceHandle targetDepth = nullptr;
    int32_t targetMip = 0;
    int32_t targetFace = 0;
    RenderSurface* backBufferColor = nullptr;
    RenderSurface* backBufferDepth = nullptr;

    ProgramStage programStages[3];

    static constexpr int32_t kClientArraySlots = 29;
    uint32_t requestedArrays = 0;
    int8_t clientArrayEnabled[kClientArraySlots] = {};
    int64_t boundArrayBuffer = -1;
    int64_t boundElementBuffer = -1;

    int32_t immediateMode = 0;
    DynamicArray<ImmediateCommand> immediateCommands{kMemLabelGfxDynamicArrays};
    int32_t immediatePrimitives = 0;

    uint32_t renderFramebuffer = 0;
    uint32_t scratchFramebuffer = 0;
    DynamicVertexBuffer* dynamicVertexBuffer = nullptr;
    GlDeviceFeatures glFeatures;

    // The caches (-1 / -1.0f: unknown).
    const GlBlendState* currentBlend = nullptr;
    const GlDepthState* currentDepth = nullptr;
    const GlStencilState* currentStencil = nullptr;
    const GlRasterState* currentRaster = nullptr;
    int32_t stencilReference = -1;
    int32_t depthFunctionIndex = -1;
    int32_t depthWrite = -1;
    int32_t blendingEnabled = -1;
    int32_t blendFactors[4] = {-1, -1, -1, -1};
    int32_t blendOperations[2] = {-1, -1};
    int32_t alphaFunctionIndex = -1;
    float alphaReference = -1.0f;
    int32_t colorWriteMask = -1;
    int32_t cullMode = -1;
    float polygonOffsetFactor = kPolygonOffsetUnknown;
    float polygonOffsetUnits = kPolygonOffsetUnknown;
    int32_t normalizationMode = -1;
    int32_t scissorState = -1;
    uint8_t backface = 0;
    uint8_t invertCulling = 0;
    static constexpr float kPolygonOffsetUnknown = -1.0e30f;

    TreeMap<DescKey<BlendStateDesc>, GlBlendState> blendStates;
    TreeMap<DescKey<DepthStateDesc>, GlDepthState> depthStates;
    TreeMap<DescKey<StencilStateDesc>, GlStencilState> stencilStates;
    TreeMap<DescKey<RasterStateDesc>, GlRasterState> rasterStates;
    Matrix4x4 glWorldMatrix;
};

} // namespace vireo
