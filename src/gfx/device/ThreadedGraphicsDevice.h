#pragma once
// ThreadedGraphicsDevice: the recording front end. It stands between the engine and a back end so that the
// main thread can go on with the next frame while a render thread drives the graphics API. Each operation
// is recorded into the command stream (DeviceCommands.h) for the CommandReplayer, answered from the front
// end's own caches, or, for the operations the stream has no command for, carried out on the back end
// directly while the calling thread holds the back end (the render thread has run everything recorded
// before it by then, so the order of calls is kept).
//
// Three configurations: threaded (a render thread replays), without render thread (every operation goes
// to the back end at once), and recording only (no back end: the bytes are read by someone else).

#include "core/containers/DynamicArray.h"
#include "core/threads/ThreadedStreamBuffer.h"
#include "gfx/device/CapturedCommandList.h"
#include "gfx/device/DeviceCommands.h"
#include "gfx/device/GraphicsDevice.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace vireo {

class CommandReplayer;
struct GraphicsCaps;
class ThreadedDynamicVertexBuffer;
class ThreadedVertexBuffer;
struct ThreadedRenderSurface;

// The capability answer that travels through a reply slot: the numbers and switches of GraphicsCaps and
// its four texts, each cut to 127 bytes.
struct GraphicsCapsRecord {
    static constexpr uint32_t kTextBytes = 128;
    char rendererName[kTextBytes];
    char vendorName[kTextBytes];
    char versionText[kTextBytes];
    char fullVersionText[kTextBytes];
    float apiVersion;
    int32_t numbers[13];
    uint8_t switches[23];
    uint8_t padding[97];
};
static_assert(sizeof(GraphicsCapsRecord) == 688, "the capability answer is 688 bytes");
void writeGraphicsCapsRecord(const GraphicsCaps& caps, GraphicsCapsRecord& out);
void readGraphicsCapsRecord(const GraphicsCapsRecord& record, GraphicsCaps& out);

// The largest data block of a recorded property block or of one call's resolved stage values.
inline constexpr size_t kMaxRecordedBlockBytes = 0x10000000u;
// The bytes a stage's resolved values take in the data block of setResolvedStagePrograms: its size rounded
// up to a multiple of 8, so that each stage's values start 8-aligned in the block.
constexpr size_t resolvedBlobStride(int32_t size) {
    return size > 0 ? (static_cast<size_t>(size) + 7u) & ~static_cast<size_t>(7u) : 0u;
}

// The capacity of the capabilities request's reply slot.
inline constexpr uint32_t kCapabilitiesReplyCapacity = 16384;
// The status word of a reply slot: still waiting, or an answer the reader refused (it did not fit).
inline constexpr int32_t kReplyPending = -1;
inline constexpr int32_t kReplyRefused = -2;

// A state made on the main thread: its descriptor, and the back end's handle once the render thread has
// made it. The front end hands out the proxy's address as the handle.
template <typename Desc> struct ThreadedStateProxy {
    Desc desc;
    DeviceStateHandle real = nullptr;
};

class ThreadedGraphicsDevice : public GraphicsDevice {
public:
    // bufferMemory (bufferSize bytes, 4-aligned) holds the main stream when given; else bufferSize bytes
    // are allocated (kDefaultCommandBufferSize when 0). noWorker: recording only.
    ThreadedGraphicsDevice(bool threaded, bool noWorker, int32_t bufferSize, void* bufferMemory);
    ~ThreadedGraphicsDevice() override;

    // Builds the back end (and the render thread when threaded); false when it cannot be created, with no
    // thread left running.
    bool createRealDevice(RendererType type, bool alternateD3D9Mode);
    // The same over a back end already made with the device label (owned from here).
    bool adoptRealDevice(GraphicsDevice* device);
    void copyCapabilitiesFrom(GraphicsDevice* backEnd);
    // Asks the back end behind the stream for its capability record (through a reply slot) and installs it
    // as the process's GraphicsCaps; false, after a report, when no answer came.
    bool fetchCapabilities();
    // Records the opcode with a reply slot of the capacity, publishes and waits until the reader has
    // answered; the answer's bytes are appended to out. False after a report when the reader refused the
    // answer (it was not shorter than the slot) or the status word makes no sense.
    bool requestReply(DeviceCommandOpcode opcode, uint32_t capacity, DynamicArray<uint8_t>& out);

    // Bulk data of a command: in place (publishing before and after) when it is at most half the current
    // ring or a capture is open, else as a streamed array in chunks.
    void writeDataBlock(const void* data, uint32_t size);
    void writeStreamedArray(const void* data, uint32_t size);

    GraphicsDevice* getRealDevice() const { return realDevice; }
    CommandReplayer* getWorker() const { return worker.get(); }
    ThreadedStreamBuffer& getCommandBuffer() { return mainBuffer; }
    bool isThreaded() const { return threaded; }
    bool isRecording() const { return recording; }

    // ---- recorded ----
    void invalidateState() override;
    void setMaxBufferedFrames(int32_t count) override;
    void clear(uint32_t flags, const ColorRGBA& color, float depth, int32_t stencil) override;
    void setInvertProjectionMatrix(bool invert) override;
    DeviceStateHandle createBlendState(const BlendStateDesc& desc) override;
    DeviceStateHandle createDepthState(const DepthStateDesc& desc) override;
    DeviceStateHandle createStencilState(const StencilStateDesc& desc) override;
    DeviceStateHandle createRasterState(const RasterStateDesc& desc) override;
    void setBlendState(DeviceStateHandle state, float alphaReference) override;
    void setRasterState(DeviceStateHandle state) override;
    void setDepthState(DeviceStateHandle state) override;
    void setStencilState(DeviceStateHandle state, int32_t reference) override;
    void setSRGBWrite(bool enabled) override;
    void setInvertCulling(bool invert) override;
    void setWireframe(bool wireframe) override;
    void setWorldMatrix(const Matrix4x4& matrix) override;
    void setViewMatrix(const Matrix4x4& matrix) override;
    void setProjectionMatrix(const Matrix4x4& matrix) override;
    void setStateVectorW(float w) override;
    void setNormalizationAndBackface(int32_t mode, bool backface) override;
    void setFixedFunctionLighting(bool on, bool separateSpecular, int32_t colorMaterialMode) override;
    void setMaterial(const ColorRGBA& ambient, const ColorRGBA& diffuse, const ColorRGBA& specular,
                     const ColorRGBA& emissive, float shininess) override;
    void setColor(const ColorRGBA& color) override;
    void setViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void setScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void disableScissor() override;
    void setTexture(int32_t stage, int32_t unit, int32_t sampler, TextureId texture, int32_t dimension,
                    float mipBias) override;
    void setTextureParams(TextureId texture, int32_t dimension, int32_t filter, int32_t wrap,
                          int32_t anisotropy, bool hasMips, int32_t colorSpace) override;
    void disableLights(int32_t firstIndex) override;
    void setLight(int32_t index, const DeviceLightRecord& light) override;
    void setAmbient(const ColorRGBA& color) override;
    void enableFog(const FogRecord& fog) override;
    void disableFog() override;
    void addDrawStats(int32_t primitives, int32_t vertices, int32_t draws) override;
    // GPU skinning: the back end's object is made at once and wrapped in a proxy; the other operations are
    // recorded in the main stream while there is a render thread (so they keep their order with it, also
    // inside a capture or while the main thread holds the back end), else they go straight to the back end.
    // Source vertices and bone matrices are copied into the stream.
    GpuSkinningBuffer* createGpuSkinningBuffer() override;
    void deleteGpuSkinningBuffer(GpuSkinningBuffer* buffer) override;
    void applyGpuSkinning(GpuSkinningBuffer* buffer, bool flag) override;
    void updateGpuSkinningSource(GpuSkinningBuffer* buffer, int32_t size, const void* data,
                                 bool flag) override;
    void setGpuSkinningBones(GpuSkinningBuffer* buffer, int32_t count, const Matrix4x4* bones) override;
    void deleteTexture(TextureId texture) override;
    void beginFrame() override;
    void endFrame() override;
    void presentFrame(const PresentParameters* parameters) override;
    void present() override;
    void finishRendering() override;
    void immediateVertex(float x, float y, float z) override;
    void immediateNormal(float x, float y, float z) override;
    void immediateColor(float r, float g, float b, float a) override;
    void immediateTexCoordAll(float s, float t, float r) override;
    void immediateTexCoord(int32_t unit, float s, float t, float r) override;
    void immediateBegin(int32_t primitive) override;
    void immediateEnd() override;
    void resetFrameStats() override;
    void beginFrameStats() override;
    void endFrameStats() override;
    void saveFrameStats() override;
    void restoreFrameStats() override;
    void fetchFrameStats() override;
    void setStereoTarget(int32_t eye) override;
    void makeContextCurrent(GlContextRecord* context) override;
    // Recorded like a context switch (always in the main stream), so that the render thread drops the
    // bindings of the context it has current at that point of the stream.
    void unbindResources() override;
    void destroyComputeBuffers(int32_t count, ComputeHandle* const* handles) override;
    void setComputeConstants(int32_t count, const ComputeConstantBinding* buffers, uint32_t dirtyMask,
                             const void* data, int32_t dataSize) override;
    void setComputeResources(int32_t pairCountA, const int32_t* pairsA, int32_t wordCount,
                             const int32_t* words, int32_t pairCountB, const int32_t* pairsB,
                             int32_t tripleCount, const int32_t* triples) override;
    void createComputeBuffer(ComputeHandle handle, int32_t count, int32_t stride, int32_t type) override;
    void destroyComputeBuffer(ComputeHandle handle) override;
    void setComputeBufferData(ComputeHandle handle, const void* data, int32_t size) override;
    void getComputeBufferData(ComputeHandle handle, void* destination, int32_t size) override;
    void copyBufferCounter(ComputeHandle source, ComputeHandle destination, int32_t offset) override;
    void setUnorderedAccessBuffer(int32_t index, ComputeHandle buffer) override;
    void drawGeneratedVertices(int32_t topology, int32_t vertexCount, int32_t instanceCount) override;
    void drawGeneratedVerticesIndirect(int32_t topology, ComputeHandle buffer, int32_t byteOffset) override;
    void createComputeProgram(ComputeHandle& out, const void* bytecode, int32_t size) override;
    void destroyComputeProgram(ComputeHandle& program) override;
    void createComputeBuffers(int32_t count, const int32_t* descriptions, ComputeHandle* outHandles) override;
    void dispatchCompute(ComputeHandle kernel, int32_t x, int32_t y, int32_t z) override;
    void uploadTextureSubRect(TextureId texture, const void* data, int32_t dataSize, int32_t mipLevel,
                              int32_t x, int32_t y, int32_t width, int32_t height, int32_t format,
                              int32_t colorSpace) override;
    void uploadTextureCube(TextureId texture, const void* data, int32_t dataSize, int32_t faceDataSize,
                           int32_t faceSize, int32_t format, int32_t mipCount, int32_t flags,
                           int32_t colorSpace) override;
    void uploadTexture3D(TextureId texture, const void* data, int32_t dataSize, int32_t width, int32_t height,
                         int32_t depth, int32_t format, int32_t mipCount, int32_t flags) override;
    void createTiledTexture(int32_t out[2], TextureId texture, int32_t width, int32_t height, int32_t format,
                            int32_t mipCount, const TiledTextureSettings* settings) override;
    void uploadTextureTile(TextureId texture, int32_t tileX, int32_t tileY, int32_t mipLevel,
                           const void* data, int32_t dataSize, int32_t rowPitch) override;
    void beginSkinning(int32_t jobCount) override;
    bool skinMesh(const SkinningJob* job, VertexBuffer* target) override;
    void endSkinning() override;

    // ---- command capture ----
    // Captures nest up to kCaptureRecordCount deep; each one's commands go to a growable buffer of its own.
    static constexpr int32_t kCaptureRecordCount = 1;
    bool beginCommandCapture() override;
    bool endCommandCapture(CapturedCommandList** out) override;
    // Records a call of the list (holding a reference until the render thread returns from it), or runs it
    // at once when nothing is recorded.
    void callCapturedList(CapturedCommandList* list);
    // True: the property-reference forms take the references. The current values are written; inside a
    // capture each value that may change gets a patch, so that every call of the list re-reads it.
    bool resolvesPropertyReferences() const override;
    void setBlendStateWithPropertyRef(DeviceStateHandle state, const PropertyReference& alphaReference,
                                      const PropertySheet* sheet) override;
    void setMaterialWithPropertyRefs(const PropertyReference& ambient, const PropertyReference& diffuse,
                                     const PropertyReference& specular, const PropertyReference& emissive,
                                     const PropertyReference& shininess, const PropertySheet* sheet) override;
    void setColorWithPropertyRef(const PropertyReference& color, const PropertySheet* sheet) override;
    void setFogWithPropertyRefs(int32_t mode, const PropertyReference& start, const PropertyReference& end,
                                const PropertyReference& density, const PropertyReference& color,
                                const PropertySheet* sheet) override;
    // The stage bytes of the record now written (an enclosing capture inherits a called list's).
    const uint8_t* getCurrentStageBytes() const { return commandRecords[captureDepth].stageBytes; }

    // ---- fences and ownership ----
    int32_t insertCpuFence() override;
    int32_t getNextCpuFence() override;
    void waitOnCpuFence(int32_t fence) override;
    void acquireThreadOwnership() override;
    void releaseThreadOwnership() override;
    int32_t getPendingFrameCount() override;
    bool isValidState() override;

    // ---- programs: records of the front end ----
    GpuProgram* createGpuProgram(int32_t entryCount, const GpuProgramParameterEntry* entries,
                                 const PropertySheet* sheet, bool optionA, bool optionB) override;
    void destroyGpuProgram(GpuProgram** program) override;
    GpuProgram* createProgramFromSource(const String& source, int32_t kind) override;
    VertexBuffer* createVertexBuffer() override;
    void deleteVertexBuffer(VertexBuffer* buffer) override;
    DynamicVertexBuffer* getDynamicVertexBuffer() override;

    // ---- pass programs and property blocks ----
    // Recorded while recording, else passed on: the six programs with each stage's resolved values (the
    // blobs' bytes are copied into the stream; the programs stay the caller's and must outlive the replay),
    // and the block's entries and values (copied; a null block and an empty one both clear the back end's).
    void setResolvedStagePrograms(const GpuProgramList* const lists[kShaderStageCount],
                                  GpuProgram* const programs[kShaderStageCount],
                                  const int32_t blobSizes[kShaderStageCount],
                                  const void* const blobs[kShaderStageCount]) override;
    void setMaterialPropertyBlock(const MaterialPropertyBlock* block) override;

    // ---- carried out on the back end under ownership ----
    void setGpuProgramParameters(const GpuProgramParameterList& parameters,
                                 const PropertySheet* sheet) override;
    void setTextureTransform(int32_t unit, int32_t dimension, int32_t texGenMode, bool identity,
                             const Matrix4x4& matrix) override;
    void setTextureCombiners(int32_t value, const char* text) override;
    void setStagePrograms(const StageProgramSet& programs, int32_t variant) override;
    void releaseProgramHandle(int32_t handle) override;
    void destroyShaderProgram(GpuProgram* program) override;
    bool readPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* destination) override;
    void* getNativeDevice() override;
    // The back end's answers, once the render thread has run everything recorded before the call (the
    // texture's creation and uploads among it); 0 and null while only recording.
    void* getNativeTexture(TextureId texture) override;
    int32_t getNativeTextureId(TextureId texture) override;
    // The back end's depth-buffer kind and program variants, asked under ownership (a variant may be
    // compiled on the way); 0 while only recording.
    int32_t getDefaultDepthFormat() override;
    uint32_t prepareGpuProgramVariant(GpuProgram* program, int32_t fogMode) override;

    // ---- render surfaces: proxies of the front end ----
    void createRenderColorSurface(RenderSurfaceHandle& out, TextureId texture, int32_t width, int32_t height,
                                  int32_t sampleCount, int32_t depth, int32_t format, int32_t dimension,
                                  int32_t flags) override;
    void createRenderDepthSurface(RenderSurfaceHandle& out, TextureId texture, int32_t width, int32_t height,
                                  int32_t sampleCount, int32_t dimension, int32_t depthFormat,
                                  int32_t flags) override;
    void destroyRenderSurface(RenderSurfaceHandle* surface) override;
    // Asked of the back end directly, also when threaded: the answer is its capability table's.
    bool isRenderTextureFormatSupported(int32_t format) override {
        return realDevice != nullptr && realDevice->isRenderTextureFormatSupported(format);
    }
    void setRenderTargets(int32_t colorCount, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                          int32_t mipLevel, int32_t cubeFace, uint32_t flags) override;
    void setRenderTargetsWithoutFlags(int32_t colorCount, const RenderSurfaceHandle* colors,
                                      RenderSurfaceHandle depth, int32_t mipLevel, int32_t cubeFace) override;
    void resolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void resolveDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void discardContents(RenderSurfaceHandle* surface) override;
    void setSurfaceOption(RenderSurfaceHandle surface, int32_t option, int32_t value) override;
    void grabIntoRenderTexture(RenderSurfaceHandle source, RenderSurfaceHandle destination, int32_t x,
                               int32_t y, int32_t width, int32_t height) override;
    // The back end's surface behind a proxy of this front end (its back buffer's for a back-buffer proxy or
    // null), on the calling thread's view: valid once the render thread has made it.
    RenderSurfaceHandle realSurface(RenderSurfaceHandle proxy, bool color) const;

    void uploadTexture2D(TextureId texture, int32_t dimension, const void* data, int32_t dataSize,
                         int32_t width, int32_t height, int32_t format, int32_t mipCount, int32_t flags,
                         int32_t skippedMips, int32_t usageMode, int32_t colorSpace) override;

    // The proxy's load state changes at once; the back end touches its own surface.
    void touchRenderSurface(RenderSurfaceHandle surface) override;
    void updateExternalTexture(TextureId texture, void* nativeTexture) override;

private:
    friend class ThreadedVertexBuffer;
    friend class ThreadedDynamicVertexBuffer;

    // Writing one command: the opcode, then each payload item at the next 4-aligned position. A pointer
    // item is 8 bytes.
    [[gnu::always_inline]] void writeOpcode(DeviceCommandOpcode opcode) {
        writeItem(static_cast<uint32_t>(opcode));
    }
    template <typename T> [[gnu::always_inline]] void writeItem(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>, "command items are plain bytes");
        void* p = currentBuffer->reserveWrite(sizeof(T), 4);
        if (p != nullptr) {
            std::memcpy(p, &value, sizeof(T));
        }
    }
    void writePointer(const void* pointer) { writeItem(pointerItem(pointer)); }
    static uint64_t pointerItem(const void* pointer) { return reinterpret_cast<uint64_t>(pointer); }
    // A whole command of fixed size: the opcode, then each item at the next 4-aligned position. The reader
    // takes the items one by one, so the command is one reservation only where the items' own
    // reservations would lie in one run as well (no wrap, wait or growth between them); otherwise they
    // are written one by one. Padding after an item of a size that is no multiple of 4 is left as it is.
    // Returns the offset of the first item from the buffer's start (kNoPayload when it was refused).
    template <typename... Items>
    [[gnu::always_inline]] uint32_t writeCommand(DeviceCommandOpcode opcode, const Items&... items) {
        static_assert((std::is_trivially_copyable_v<Items> && ...), "command items are plain bytes");
        constexpr uint32_t size = 4u + (0u + ... + ((static_cast<uint32_t>(sizeof(Items)) + 3u) & ~3u));
        auto* p = static_cast<uint8_t*>(currentBuffer->tryReserveWrite(size));
        if (p == nullptr) [[unlikely]] {
            return writeCommandItemByItem(opcode, items...);
        }
        // The ring's next lines are fetched for writing ahead of the commands that fill them.
        __builtin_prefetch(p + kWritePrefetchDistance, 1);
        const auto word = static_cast<uint32_t>(opcode);
        std::memcpy(p, &word, 4);
        const auto payload = static_cast<uint32_t>(p + 4 - currentBuffer->getBuffer());
        p += 4;
        ((std::memcpy(p, &items, sizeof(Items)), p += (sizeof(Items) + 3u) & ~3u), ...);
        return payload;
    }
    template <typename... Items>
    [[gnu::noinline]] uint32_t writeCommandItemByItem(DeviceCommandOpcode opcode, const Items&... items) {
        writeOpcode(opcode);
        uint32_t payload = kNoPayload;
        (
            [&] {
                auto* q = static_cast<uint8_t*>(currentBuffer->reserveWrite(sizeof(Items), 4));
                if (q == nullptr) {
                    return;
                }
                std::memcpy(q, &items, sizeof(Items));
                if (payload == kNoPayload) {
                    payload = static_cast<uint32_t>(q - currentBuffer->getBuffer());
                }
            }(),
            ...);
        return payload;
    }
    static constexpr uint32_t kNoPayload = 0xffffffffu;
    static constexpr uint32_t kWritePrefetchDistance = 512;
    // Resolving property references: the value written now, and (inside a capture) the patches of the
    // values at the payload positions given.
    struct ResolvedFloat {
        float value = 0.0f;
        const void* source = nullptr;
        int32_t id = -1;
        bool patched = false;
    };
    struct ResolvedVector {
        ColorRGBA value{};
        const void* source = nullptr;
        int32_t id = -1;
        bool patched = false;
        ResolvedFloat components[4];
    };
    ResolvedFloat resolveFloat(float literal, int32_t id, const PropertySheet* sheet) const;
    ResolvedVector resolveVector(const PropertyReference& reference, const PropertySheet* sheet) const;
    // at: the value's offset in the capture's bytes (kNoPayload: nothing was written).
    void addFloatPatch(const ResolvedFloat& value, uint32_t at);
    void addVectorPatch(const ResolvedVector& value, uint32_t at);
    // Publishing costs a shared write that the render thread reads: the commands that start work on the
    // render thread publish once a batch has gathered, and everything before a wait publishes at once
    // (submitNow). The ring itself publishes when the writer must wait for room.
    void submit() {
        if (currentBuffer->unpublishedWriteBytes() >= kSubmitBatchBytes) {
            currentBuffer->commitWrite();
        }
    }
    void submitNow() { currentBuffer->commitWrite(); }
    static constexpr uint32_t kSubmitBatchBytes = 2048;
    // Publishes the main stream and waits until the render thread has run a synchronous command.
    void submitAndWait();
    // Commands that the caller waits for, and the fences and hand-overs that count on the main stream,
    // go to the main stream also while a capture is open: a list would run them again at every call, and
    // a wait for one inside a capture would never end.
    class MainStreamScope {
    public:
        explicit MainStreamScope(ThreadedGraphicsDevice& device)
            : device(device), saved(device.currentBuffer) {
            device.currentBuffer = &device.mainBuffer;
        }
        ~MainStreamScope() { device.currentBuffer = saved; }
        MainStreamScope(const MainStreamScope&) = delete;
        MainStreamScope& operator=(const MainStreamScope&) = delete;

    private:
        ThreadedGraphicsDevice& device;
        ThreadedStreamBuffer* saved;
    };
    // True when a blocking operation is recorded for the render thread (else it goes to the back end).
    bool blocksOnRenderThread() const { return threaded && ownershipDepth == 0 && worker != nullptr; }
    // An operation that a captured list cannot replay later (it makes or feeds a resource once): the open
    // capture yields no list.
    void markCaptureUnresolved() {
        if (captureDepth > 0) {
            currentRecord().unresolved = true;
        }
    }
    // Runs an operation on the back end: at once without a render thread, else with the back end taken
    // from the render thread for the call.
    template <typename F> decltype(auto) onRealDevice(F&& call);
    // The present command, with the rectangle record when one is given; submitted at once.
    void recordPresent(const PresentParameters* parameters);
    // The back end's handle of a state proxy (null stays null).
    template <typename Desc> static DeviceStateHandle realState(DeviceStateHandle state) {
        return state == nullptr ? nullptr : reinterpret_cast<const ThreadedStateProxy<Desc>*>(state)->real;
    }
    template <typename Desc>
    DeviceStateHandle
    createStateProxy(std::map<std::string, std::unique_ptr<ThreadedStateProxy<Desc>>>& proxies,
                     const Desc& desc, DeviceCommandOpcode opcode);

    // Assembles the data block of a property block or of resolved stage values.
    DynamicArray<uint8_t> recordScratch = DynamicArray<uint8_t>(kMemLabelGfxDynamicArrays);

    std::unique_ptr<CommandReplayer> worker;
    GraphicsDevice* realDevice = nullptr;
    bool threaded = false;
    bool recording = false;
    ThreadedStreamBuffer mainBuffer;
    ThreadedStreamBuffer* currentBuffer = &mainBuffer;
    int32_t captureDepth = 0;
    // Entry 0 belongs to the main stream (its ring stays unused: the main stream is mainBuffer); entries
    // from 1 are the open captures, innermost last.
    CommandRecord commandRecords[kCaptureRecordCount + 1];
    CommandRecord& currentRecord() { return commandRecords[captureDepth]; }
    std::map<std::string, std::unique_ptr<ThreadedStateProxy<BlendStateDesc>>> blendProxies;
    std::map<std::string, std::unique_ptr<ThreadedStateProxy<DepthStateDesc>>> depthProxies;
    std::map<std::string, std::unique_ptr<ThreadedStateProxy<StencilStateDesc>>> stencilProxies;
    std::map<std::string, std::unique_ptr<ThreadedStateProxy<RasterStateDesc>>> rasterProxies;
    int32_t ownershipDepth = 0;
    int32_t lastFence = 0;
    uint32_t presentCount = 0;
    bool presentPending = false;
    bool inFrame = false;
    // The immediate-mode primitive being recorded (-1: none) and its vertices, counted as the back end
    // counts them so that the front end's frame statistics hold the frame's draws at once.
    int32_t immediatePrimitive = -1;
    int32_t immediateVertexCount = 0;
    std::unique_ptr<ThreadedDynamicVertexBuffer> dynamicBufferProxy;
    std::unique_ptr<ThreadedRenderSurface> backBufferColorProxy;
    std::unique_ptr<ThreadedRenderSurface> backBufferDepthProxy;
    // Binds the surfaces on the back end at once (the calling thread holds it).
    void setRealRenderTargets(int32_t colorCount, const RenderSurfaceHandle* colors,
                              RenderSurfaceHandle depth, int32_t mipLevel, int32_t cubeFace,
                              const uint32_t* flags);
    void recordRenderTargets(DeviceCommandOpcode opcode, int32_t colorCount,
                             const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int32_t mipLevel,
                             int32_t cubeFace, uint32_t flags);
    // The report of a depth surface whose size differs from the colour target's.
    void checkTargetSizes(int32_t colorCount, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth);
};

// ---- back ends behind a front end ----
// The back end behind the device: itself, or a front end's back end (null for a recording front end).
GraphicsDevice* backEndBehind(GraphicsDevice* device);

// The back end held by the calling thread for the scope: a front end with a render thread hands its back
// end over after the render thread has run everything recorded before, so that a shader back end makes and
// frees its device objects here, never under a pending draw. Without a front end it does nothing.
class BackEndScope {
public:
    explicit BackEndScope(GraphicsDevice* device);
    ~BackEndScope();
    BackEndScope(const BackEndScope&) = delete;
    BackEndScope& operator=(const BackEndScope&) = delete;
    GraphicsDevice* backEnd() const { return held; }

private:
    ThreadedGraphicsDevice* frontEnd;
    GraphicsDevice* held;
};

// Waits until the render thread of the device (a threaded front end) has run everything recorded so far, so
// that memory its pending commands point at can be freed; nothing for any other device.
void drainRenderThread(GraphicsDevice* device);

} // namespace vireo
