#pragma once
// GraphicsDevice: the abstract rendering device through which all engine code draws. Every back end (the
// null device, and the OpenGL and Direct3D back ends) derives from it, and so does the threaded front end,
// which forwards each operation to a wrapped back end or records it for the render thread.
//
// The virtual operations are declared in one fixed order: the threaded device's command stream addresses
// back-end operations by it. The base keeps its state in GraphicsDeviceState (gfx/device/
// GraphicsDeviceState.h: cached copies of everything that can be read back, the frame statistics, the
// resource list, the texture-unit cache) and holds the algorithms every back end shares (dynamic batching,
// processor skinning jobs, resource notification). An operation that a back end does not implement keeps a
// base default that reports one diagnostic per call and does nothing (or answers 0, false or null).

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "gfx/device/DeviceTypes.h"
#include "gfx/device/GraphicsDeviceState.h"
#include "gfx/device/MaterialPropertyBlock.h"
#include "gfx/device/RecordedPassState.h"
#include "gfx/device/VertexChannels.h"
#include "math/Matrix4x4.h"
#include "math/VertexInputBindings.h"

#include <cstdint>

namespace vireo {

class DynamicVertexBuffer;
class GpuProgram;
class VertexBuffer;
struct GpuProgramParameterEntry;
struct GpuProgramParameterList;
struct SkinningJob;

// Types of the subsystems above the device that its operations pass through by address only.
class PropertySheet;
struct PropertyReference;
class GpuProgramList;
class CapturedCommandList;
class GpuSkinningBuffer;
class ImageView;
struct GlContextRecord;
class RenderTargetTexture;
struct TiledTextureSettings;

// The memory label of device objects: every device (the back end behind a front end too), its buffers and
// its proxies.
inline constexpr MemoryLabel kMemLabelGfxDevice = 20;
// The front end's arrays that live from frame to frame.
inline constexpr MemoryLabel kMemLabelGfxDynamicArrays = 58;

inline constexpr int32_t kMaxBatchIndices = 32000;
// The shared index scratch of the dynamic batches.
inline constexpr uint32_t kDynamicBatchIndexScratchBytes = 64000;

// The six program lists a material pass binds, one per shader stage (null: none for that stage).
struct StageProgramSet {
    const GpuProgramList* stages[kShaderStageCount] = {};
};

// Where dynamic-batch indices come from: 16-bit indices at data + byteOffset, byteSize bytes in all
// (0: the size is not known and is not checked).
struct IndexSource {
    const void* data = nullptr;
    uint32_t byteOffset = 0;
    uint32_t byteSize = 0;
};

// The constant buffers of a compute dispatch: the buffer's handle and three words, its byte range in the
// dispatch's constant data and the kernel's slot for it (-1: the kernel does not use it).
struct ComputeConstantBinding {
    ComputeHandle buffer = 0;
    int32_t words[3] = {};
};
inline constexpr int kComputeConstantWordOffset = 0;
inline constexpr int kComputeConstantWordSize = 1;
inline constexpr int kComputeConstantWordSlot = 2;

class GraphicsDevice : public GraphicsDeviceState {
public:
    virtual ~GraphicsDevice();

    GraphicsDevice(const GraphicsDevice&) = delete;
    GraphicsDevice& operator=(const GraphicsDevice&) = delete;

    // ---- render state ----
    // Forgets all cached render state; the base marks the fog unknown.
    virtual void invalidateState();
    // Puts the binding caches in their initial state (done at construction): every texture stage of the
    // state block on its default binding, the fixed-function lights and the ambient colour zeroed, the
    // cached scissor rectangle zeroed, and each light's spot cosine (its attenuation's first term) set to
    // 1, a cone that admits no direction, so that a light nobody set lights nothing.
    void resetBindingCaches();
    virtual void beginPluginEvent() {}
    virtual void endPluginEvent() {}
    virtual void setMaxBufferedFrames(int32_t count);
    virtual void clear(uint32_t flags, const ColorRGBA& color, float depth, int32_t stencil);
    // Keeps the cached device projection in step through setYFlipped when the value changes.
    virtual void setInvertProjectionMatrix(bool invert);
    virtual DeviceStateHandle createBlendState(const BlendStateDesc& desc);
    virtual DeviceStateHandle createDepthState(const DepthStateDesc& desc);
    virtual DeviceStateHandle createStencilState(const StencilStateDesc& desc);
    virtual DeviceStateHandle createRasterState(const RasterStateDesc& desc);
    // Whether the device takes state values that refer to material properties unevaluated, through the
    // four property-reference forms, and evaluates them itself (at replay); false here: the callers
    // evaluate them and call the plain forms.
    virtual bool resolvesPropertyReferences() const;
    // The four property-reference forms are called only on a device that resolves references; a device
    // that does not refuses them.
    virtual void setBlendStateWithPropertyRef(DeviceStateHandle state,
                                              const PropertyReference& alphaReference,
                                              const PropertySheet* sheet);
    virtual void setBlendState(DeviceStateHandle state, float alphaReference);
    virtual void setRasterState(DeviceStateHandle state);
    virtual void setDepthState(DeviceStateHandle state);
    virtual void setStencilState(DeviceStateHandle state, int32_t reference);
    virtual void setSRGBWrite(bool enabled);
    virtual bool getSRGBWrite();
    virtual void setInvertCulling(bool invert);
    virtual void setWireframe(bool wireframe);
    virtual bool getWireframe();
    // setWorldMatrix, then setNormalizationAndBackface(type & 3, (type >> 2) & 1).
    virtual void setWorldMatrixAndType(const Matrix4x4& matrix, uint32_t type);
    virtual void setWorldMatrix(const Matrix4x4& matrix);
    virtual void setViewMatrix(const Matrix4x4& matrix);
    // Keeps the matrix as given and a device-adjusted copy.
    virtual void setProjectionMatrix(const Matrix4x4& matrix);
    virtual void getWorldViewMatrix(Matrix4x4& out);
    virtual const Matrix4x4* getWorldMatrix();
    virtual const Matrix4x4* getViewMatrix();
    virtual const Matrix4x4* getProjectionMatrix();
    virtual const Matrix4x4* getDeviceProjectionMatrix();
    virtual void setStateVectorW(float w);
    // mode 0 none, 1 rescale, 2 normalize.
    virtual void setNormalizationAndBackface(int32_t mode, bool backface);
    virtual void setFixedFunctionLighting(bool on, bool separateSpecular, int32_t colorMaterialMode);
    virtual void setMaterialWithPropertyRefs(const PropertyReference& ambient,
                                             const PropertyReference& diffuse,
                                             const PropertyReference& specular,
                                             const PropertyReference& emissive,
                                             const PropertyReference& shininess, const PropertySheet* sheet);
    virtual void setMaterial(const ColorRGBA& ambient, const ColorRGBA& diffuse, const ColorRGBA& specular,
                             const ColorRGBA& emissive, float shininess);
    virtual void setColorWithPropertyRef(const PropertyReference& color, const PropertySheet* sheet);
    virtual void setColor(const ColorRGBA& color);
    virtual void setViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void getViewport(int32_t out[4]);
    // Caches the rectangle and turns scissoring on.
    virtual void setScissorRect(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void disableScissor();
    virtual bool isScissorEnabled();
    virtual void getScissorRect(int32_t out[4]);

    // ---- programs, textures and material data ----
    virtual GpuProgram* createGpuProgram(int32_t entryCount, const GpuProgramParameterEntry* entries,
                                         const PropertySheet* sheet, bool optionA, bool optionB);
    // Frees the program and clears the caller's pointer.
    virtual void destroyGpuProgram(GpuProgram** program);
    // Records which parameters read textures of kind A (2, 3) and kind B (1, 4, 5).
    virtual void setGpuProgramParameters(const GpuProgramParameterList& parameters,
                                         const PropertySheet* sheet);
    virtual void setTexture(int32_t stage, int32_t unit, int32_t sampler, TextureId texture,
                            int32_t dimension, float mipBias);
    virtual void setTextureParams(TextureId texture, int32_t dimension, int32_t filter, int32_t wrap,
                                  int32_t anisotropy, bool hasMips, int32_t colorSpace);
    virtual void setTextureTransform(int32_t unit, int32_t dimension, int32_t texGenMode, bool identity,
                                     const Matrix4x4& matrix);
    virtual void setTextureCombiners(int32_t value, const char* text);
    // Copies the block (entries and values) into the device's own block.
    virtual void setMaterialPropertyBlock(const MaterialPropertyBlock* block);
    // Recording of the state one pass preparation sets, for the materials' pass caches. begin answers
    // whether the device records; end stores a new recording in recorded and answers true, or leaves it
    // and answers false. The base device does not record, which is always correct.
    virtual bool beginPassStateRecording();
    virtual bool endPassStateRecording(RecordedPassState*& recorded);
    // Hands the text to the installed program factory.
    virtual GpuProgram* createProgramFromSource(const String& source, int32_t kind);
    virtual void setStagePrograms(const StageProgramSet& programs, int32_t variant);
    virtual bool hasStageProgram(int32_t stage);
    // Called for each non-zero handle of a program list when the list is destroyed.
    virtual void releaseProgramHandle(int32_t handle);
    // Deletes what createProgramFromSource returned (null ignored); program objects are made with new.
    virtual void destroyShaderProgram(GpuProgram* program);
    virtual int32_t queryProgramHandle(int32_t handle, int32_t size);

    // ---- fixed-function lights and fog ----
    // Lights firstIndex..7 off; their cached records are cleared.
    virtual void disableLights(int32_t firstIndex);
    // Indices above 7 are ignored.
    virtual void setLight(int32_t index, const DeviceLightRecord& light);
    virtual void setAmbient(const ColorRGBA& color);
    virtual void setFogWithPropertyRefs(int32_t mode, const PropertyReference& start,
                                        const PropertyReference& end, const PropertyReference& density,
                                        const PropertyReference& color, const PropertySheet* sheet);
    virtual void enableFog(const FogRecord& fog);
    virtual void disableFog();

    // ---- vertex buffers, skinning and dynamic batches ----
    // Buffers are device objects: made and freed with the device label.
    virtual VertexBuffer* createVertexBuffer();
    virtual void deleteVertexBuffer(VertexBuffer* buffer);
    virtual DynamicVertexBuffer* getDynamicVertexBuffer();
    virtual void beginSkinning(int32_t jobCount);
    // Copies the job, maps the target's stream 0 for its output and schedules it; false (the job's buffer
    // released) when the target cannot be mapped or no skinning routine is installed.
    virtual bool skinMesh(const SkinningJob* job, VertexBuffer* target);
    virtual void endSkinning();
    virtual void beginDynamicBatch(const VertexInputBindings& bindings, int32_t topology);
    virtual void addToDynamicBatch(int32_t baseVertex, int32_t vertexCount, const IndexSource& indices,
                                   int32_t indexCount);
    virtual DrawCounts endDynamicBatch(VertexBuffer* buffer, const Matrix4x4& matrix, int32_t transformType);
    // Opens a batch of vertexCount vertices and indexCount indices (quads: indexCount / 4 x 6 once expanded
    // into triangles) in a chunk of the streaming buffer.
    virtual void beginDynamicBufferBatch(const VertexInputBindings& bindings, uint32_t channelMask,
                                         int32_t vertexCount, int32_t indexCount, int32_t topology);
    // Appends a mesh's vertices (from firstVertex) transformed by the matrix and its indices (from
    // indexStart) rebased onto the vertices written so far; returns the vertices written.
    virtual int32_t appendMeshToDynamicBuffer(const Matrix4x4& matrix, const VertexDataDescriptor& vertices,
                                              int32_t firstVertex, int32_t vertexCount,
                                              const IndexSource& indices, int32_t indexStart,
                                              int32_t indexCount);
    virtual DrawCounts endDynamicBufferBatch(int32_t transformType);
    // The same for the descriptor's first vertexCount vertices and a ready index list whose indices count
    // from baseVertex.
    virtual void appendVerticesToDynamicBuffer(const Matrix4x4& matrix, const VertexDataDescriptor& vertices,
                                               int32_t vertexCount, const uint16_t* indices,
                                               int32_t indexCount, int32_t baseVertex);
    // Adds to the frame statistics while they run.
    virtual void addDrawStats(int32_t primitives, int32_t vertices, int32_t draws);
    // Null: the device does not skin on the GPU.
    virtual GpuSkinningBuffer* createGpuSkinningBuffer();
    virtual void deleteGpuSkinningBuffer(GpuSkinningBuffer* buffer);
    virtual void applyGpuSkinning(GpuSkinningBuffer* buffer, bool flag);
    virtual void updateGpuSkinningSource(GpuSkinningBuffer* buffer, int32_t size, const void* data,
                                         bool flag);
    virtual void setGpuSkinningBones(GpuSkinningBuffer* buffer, int32_t count, const Matrix4x4* bones);

    // ---- render surfaces ----
    virtual void createRenderColorSurface(RenderSurfaceHandle& out, TextureId texture, int32_t width,
                                          int32_t height, int32_t sampleCount, int32_t depth, int32_t format,
                                          int32_t dimension, int32_t flags);
    virtual void createRenderDepthSurface(RenderSurfaceHandle& out, TextureId texture, int32_t width,
                                          int32_t height, int32_t sampleCount, int32_t dimension,
                                          int32_t depthFormat, int32_t flags);
    virtual void destroyRenderSurface(RenderSurfaceHandle* surface);
    // Drops the flags and calls setRenderTargetsWithoutFlags.
    virtual void setRenderTargets(int32_t colorCount, const RenderSurfaceHandle* colors,
                                  RenderSurfaceHandle depth, int32_t mipLevel, int32_t cubeFace,
                                  uint32_t flags);
    // Binds the surfaces (null: the back buffer's); while statistics run, surfaces that leave the binding
    // with contents are marked as needed later.
    virtual void setRenderTargetsWithoutFlags(int32_t colorCount, const RenderSurfaceHandle* colors,
                                              RenderSurfaceHandle depth, int32_t mipLevel, int32_t cubeFace);
    virtual void resolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination);
    // The surface's load state becomes undefined.
    virtual void discardContents(RenderSurfaceHandle* surface);
    virtual void markBoundSurfacesUndefined();
    // The load state becomes undefined without a discard on the back end; null tolerated.
    virtual RenderSurfaceHandle markSurfaceUndefined(RenderSurfaceHandle surface);
    virtual void resolveDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth);
    virtual RenderSurfaceHandle getActiveRenderColorSurface(int32_t index);
    virtual RenderSurfaceHandle getActiveRenderDepthSurface();
    virtual RenderSurfaceHandle getBackBufferColorSurface();
    virtual RenderSurfaceHandle getBackBufferDepthSurface();
    virtual void reservedSurfaceOperation();
    virtual void reservedTargetOperation(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f);
    virtual bool isRenderTextureFormatSupported(int32_t format);
    virtual void setSurfaceOption(RenderSurfaceHandle surface, int32_t option, int32_t value);

    // ---- textures ----
    // The next value of a process-wide counter (never 0).
    virtual TextureId createTextureId();
    virtual void releaseTextureId(TextureId texture);
    virtual void* wrapNativeTexture(void* nativeTexture);
    // True when both sides are at most the largest texture size the device takes.
    virtual bool isTextureSizeSupported(int32_t width, int32_t height);
    virtual void uploadTexture2D(TextureId texture, int32_t dimension, const void* data, int32_t dataSize,
                                 int32_t width, int32_t height, int32_t format, int32_t mipCount,
                                 int32_t flags, int32_t skippedMips, int32_t usageMode, int32_t colorSpace);
    virtual void uploadTextureSubRect(TextureId texture, const void* data, int32_t dataSize, int32_t mipLevel,
                                      int32_t x, int32_t y, int32_t width, int32_t height, int32_t format,
                                      int32_t colorSpace);
    virtual void uploadTextureCube(TextureId texture, const void* data, int32_t dataSize,
                                   int32_t faceDataSize, int32_t faceSize, int32_t format, int32_t mipCount,
                                   int32_t flags, int32_t colorSpace);
    virtual void uploadTexture3D(TextureId texture, const void* data, int32_t dataSize, int32_t width,
                                 int32_t height, int32_t depth, int32_t format, int32_t mipCount,
                                 int32_t flags);
    virtual void deleteTexture(TextureId texture);
    virtual void createTiledTexture(int32_t out[2], TextureId texture, int32_t width, int32_t height,
                                    int32_t format, int32_t mipCount, const TiledTextureSettings* settings);
    virtual void uploadTextureTile(TextureId texture, int32_t tileX, int32_t tileY, int32_t mipLevel,
                                   const void* data, int32_t dataSize, int32_t rowPitch);

    // ---- frames ----
    virtual int32_t getPendingFrameCount();
    virtual void beginFrame();
    virtual void endFrame();
    // The back-buffer surfaces become undefined, then present().
    virtual void presentFrame(const PresentParameters* parameters);
    virtual void present();
    // False while the device is lost.
    virtual bool isValidState();
    // True: the device works again; retry.
    virtual bool handleInvalidState();
    // Tells every tracked resource that the device is lost.
    virtual void prepareForDeviceReset();
    virtual void finishRendering();
    // 0 when the device is not threaded.
    virtual int32_t insertCpuFence();
    virtual int32_t getNextCpuFence();
    virtual void waitOnCpuFence(int32_t fence);
    // The calling thread takes the API context; nested calls count.
    virtual void acquireThreadOwnership();
    virtual void releaseThreadOwnership();
    // The frame's synchronisation with the device's frames in flight: the frame function calls it at the
    // start of a frame when no frame is pending, and at its end when one is. The devices here keep no frames
    // in flight, so the base does nothing.
    virtual void syncFrame();

    // ---- immediate mode ----
    virtual void immediateVertex(float x, float y, float z);
    virtual void immediateNormal(float x, float y, float z);
    virtual void immediateColor(float r, float g, float b, float a);
    virtual void immediateTexCoordAll(float s, float t, float r);
    virtual void immediateTexCoord(int32_t unit, float s, float t, float r);
    // 0 triangles, 2 quads.
    virtual void immediateBegin(int32_t primitive);
    virtual void immediateEnd();

    // ---- capture and read-back ----
    // False: the device cannot capture.
    virtual bool beginCommandCapture();
    virtual bool endCommandCapture(CapturedCommandList** out);
    virtual bool readPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* destination);
    virtual bool readbackImage(int32_t x, int32_t y, int32_t width, int32_t height, ImageView* image,
                               int32_t destinationX, int32_t destinationY);
    virtual void grabIntoRenderTexture(RenderSurfaceHandle source, RenderSurfaceHandle destination, int32_t x,
                                       int32_t y, int32_t width, int32_t height);
    // Called right before every draw; while statistics run the bound surfaces become rendered. Returns the
    // bound depth surface (null while statistics do not run).
    virtual RenderSurfaceHandle beforeDraw(bool immediate);
    virtual void reservedDrawOperation();
    virtual bool hasTextureKindA();
    virtual bool isTextureKindA(int32_t index);
    virtual bool hasTextureKindB();
    virtual bool isTextureKindB(int32_t index);
    virtual int32_t queryDeviceValue(int32_t query);

    // ---- statistics and screen ----
    virtual void resetFrameStats();
    // The back-buffer surfaces become undefined; the statistics timer starts.
    virtual void beginFrameStats();
    // The timer stops and its elapsed time is added.
    virtual void endFrameStats();
    virtual void saveFrameStats();
    virtual void restoreFrameStats();
    // Makes the back end's statistics visible in the front end's copy (a back end's are its own already).
    virtual void fetchFrameStats();
    virtual int32_t getScreenWidth();
    virtual int32_t getScreenHeight();
    // The current back-buffer size only.
    virtual void setCurrentScreenSize(int32_t width, int32_t height);
    // The current size and the window size.
    virtual void setScreenSize(int32_t width, int32_t height);
    virtual void releaseContextObjects();
    virtual int32_t getDefaultColorFormat();
    virtual int32_t getDefaultHDRColorFormat();
    virtual void* getNativeDevice();
    // The back end's object registered for the id (findNativeTexture), or null.
    virtual void* getNativeTexture(TextureId texture);
    virtual int32_t getNativeTextureId(TextureId texture);
    virtual void setDeviceOption(int32_t option);

    // ---- compute ----
    // The next value of a second process-wide counter (never 0).
    virtual ComputeHandle createComputeBufferHandle();
    virtual void releaseComputeBufferHandle(ComputeHandle handle);
    virtual void setComputeBufferData(ComputeHandle handle, const void* data, int32_t size);
    virtual void getComputeBufferData(ComputeHandle handle, void* destination, int32_t size);
    virtual void copyBufferCounter(ComputeHandle source, ComputeHandle destination, int32_t offset);
    virtual void setUnorderedAccessSurface(int32_t index, RenderSurfaceHandle surface);
    virtual void setUnorderedAccessBuffer(int32_t index, ComputeHandle buffer);
    virtual void clearUnorderedAccessTargets();
    virtual void createComputeProgram(ComputeHandle& out, const void* bytecode, int32_t size);
    virtual void destroyComputeProgram(ComputeHandle& program);
    virtual void createComputeBuffers(int32_t count, const int32_t* descriptions, ComputeHandle* outHandles);
    // At most 16; the caller's handles are cleared.
    virtual void destroyComputeBuffers(int32_t count, ComputeHandle* const* handles);
    virtual void createComputeBuffer(ComputeHandle handle, int32_t count, int32_t stride, int32_t type);
    virtual void destroyComputeBuffer(ComputeHandle handle);
    // For every buffer the kernel uses (slot not negative): when its bit of dirtyMask is set, replaces the
    // buffer's contents with its range of data; then binds it at its slot.
    virtual void setComputeConstants(int32_t count, const ComputeConstantBinding* buffers, uint32_t dirtyMask,
                                     const void* data, int32_t dataSize);
    // Binds one kernel's resources for the next dispatch: (texture id, slot word) pairs, sampler words,
    // (buffer handle, slot) pairs and (buffer handle, texture id, slot word) triples for the read-write
    // resources, whose slot word has kComputeReadWriteTextureBit set while the texture is the one bound.
    virtual void setComputeResources(int32_t pairCountA, const int32_t* pairsA, int32_t wordCount,
                                     const int32_t* words, int32_t pairCountB, const int32_t* pairsB,
                                     int32_t tripleCount, const int32_t* triples);
    virtual void dispatchCompute(ComputeHandle kernel, int32_t x, int32_t y, int32_t z);
    virtual void drawGeneratedVertices(int32_t topology, int32_t vertexCount, int32_t instanceCount);
    virtual void drawGeneratedVerticesIndirect(int32_t topology, ComputeHandle buffer, int32_t byteOffset);
    virtual void setStereoTarget(int32_t eye);

    // ---- threads and resolved programs ----
    // A desktop OpenGL context switch made on the main thread: a threaded front end records the context
    // and replays the switch on its render thread; the desktop OpenGL device makes it current. Other
    // devices have no such contexts and ignore it.
    virtual void makeContextCurrent(GlContextRecord* context);
    // Prepares the back end for use on the calling thread.
    virtual void bindToThread(bool onRenderThread);
    virtual bool supportsProgramParameter(int32_t valueKind);
    virtual void setResolvedGpuProgramParameters(const GpuProgramParameterList& parameters,
                                                 const void* resolvedValues);
    virtual void setResolvedStagePrograms(const GpuProgramList* const lists[kShaderStageCount],
                                          GpuProgram* const programs[kShaderStageCount],
                                          const int32_t blobSizes[kShaderStageCount],
                                          const void* const blobs[kShaderStageCount]);
    virtual GpuProgram* createStageProgram(const GpuProgramList* list, int32_t variant);

    // ---- surfaces and textures shared with outside code ----
    // The surface's contents count as needed from here on (its load state becomes keep-contents), as when
    // code outside the engine draws into it or reads it; null is ignored.
    virtual void touchRenderSurface(RenderSurfaceHandle surface);
    // The device texture of the id becomes the outside native texture object (an OpenGL texture name on the
    // OpenGL devices), which the device then samples but never frees; a texture the device made for the id
    // before is freed. A handle that names no texture of the device is reported and changes nothing.
    virtual void updateExternalTexture(TextureId texture, void* nativeTexture);

    // ---- contexts and program variants of the OpenGL devices ----
    // Drops every texture, program and buffer binding of the current context, so that a context being left
    // or destroyed keeps none of the device's objects bound; devices without such contexts ignore it.
    virtual void unbindResources();
    // The back buffer's depth-buffer kind (0 none, 1 16 bits, 2 more); 0 on devices that do not tell.
    virtual int32_t getDefaultDepthFormat();
    // The native program object (a GL program name) of the program's variant for the fog mode, built on
    // first use (a negative mode takes the base program); 0 without a program or on devices without
    // variants.
    virtual uint32_t prepareGpuProgramVariant(GpuProgram* program, int32_t fogMode);

    // ---- non-virtual members ----
    static int32_t getMaxBatchIndices() { return kMaxBatchIndices; }
    // Mirrors the device projection's Y (elements 5 and 13) when flip differs from invertProjection.
    void setYFlipped(bool flip);
    bool isYFlipped() const { return invertProjection != 0; }
    void setInverseScale(float value) { inverseScale = value; }
    float getInverseScale() const { return inverseScale; }
    // Converts a light into entry index of the light arrays with the current view matrix.
    void setupFixedFunctionLight(FixedFunctionLights& lights, int32_t index, const DeviceLightRecord& light);
    // Links a resource at the front of the resource list (unlinking it from any list first).
    void trackResource(VertexBuffer* buffer);
    void untrackResource(VertexBuffer* buffer);
    // Every tracked buffer in list order: told of a device reset (handleDeviceReset), of a lost rendering
    // context (handleContextLoss) or of the re-created context (restoreDeviceStorage).
    void notifyResourcesDeviceLost();
    void notifyResourcesContextLost();
    void notifyResourcesDeviceRestored();
    void releaseAllDeviceResources();
    // The live resources in list order.
    int32_t trackedResourceCount() const;
    // Shared immediate-mode cube and sphere for debugging: kind 0 a cube of 24 vertices (quads), kind 1 a
    // sphere of 36 triangles; another kind is reported.
    void drawDebugSolid(float x, float y, float z, float size, int32_t kind);
    // True while a dynamic batch draws its own collected geometry: the batch counts that draw itself, so a
    // back end's draw call must not count it again.
    static bool isDrawingDynamicBatch();

    // True when the program text's language tag is one this device runs (by its renderer type); the null
    // device runs everything, and a text without a known tag is accepted.
    bool isGpuProgramLanguageSupported(const char* programText) const;

    const FrameStats& getFrameStats() const { return frameStats; }
    const FrameStats& getSavedFrameStats() const { return savedFrameStats; }
    // True between beginFrameStats and endFrameStats.
    bool areFrameStatsRunning() const { return frameStats.timerRunning != 0; }
    // Adds one drawn call of n indices or vertices of the topology while statistics run.
    void countDraw(int32_t topology, int32_t indexOrVertexCount, int32_t vertexCount);
    // Adds one change of the bound render targets while statistics run.
    void countRenderTargetChange();

protected:
    GraphicsDevice();

    // The report of a base default that the device does not implement: once per call.
    void reportUnsupported(const char* operation) const;
    // Binds the back-buffer surfaces as the current target (after the back end has set them).
    void bindBackBufferSurfaces();
    // What a clear does to the bound surfaces while statistics run: colour (flag 1) and depth (flags 2, 4)
    // become cleared.
    void noteClear(uint32_t flags);
    // What touchRenderSurface does to the surface record on every device (null ignored).
    static void keepSurfaceContents(RenderSurfaceHandle surface);

private:
    struct PendingSkinJob;

    // Frees the dynamic batches' index scratch and ends any batch left open (the batches are process-wide).
    static void closeDynamicBatches();

    DynamicArray<PendingSkinJob> pendingSkinJobs;
    int32_t skinningGroup = -1;
    uint8_t skinningOpen = 0;
};

// How a back end binds one texture unit: the sampler, the flags (bits 0-3 the dimension, 4-7 the
// coordinate generation mode, bit 8 an identity transform), the mip bias and the texture transform.
struct TextureBindingSettings {
    int32_t sampler = 0;
    uint32_t flags = 0;
    float mipBias = 0.0f;
    Matrix4x4 matrix;
};

// Binds textureId to unit on the real device (stage 2); units 0-7 also get their texture transform.
void bindTextureWithSettings(int32_t unit, TextureId textureId, const TextureBindingSettings& settings);

} // namespace vireo
