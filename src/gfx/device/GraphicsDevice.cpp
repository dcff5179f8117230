#include "gfx/device/GraphicsDevice.h"

#include "core/jobs/JobQueue.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/time/Clock.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/device/GpuProgram.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDeviceServices.h"
#include "gfx/device/SkinningJob.h"
#include "gfx/device/VertexBuffer.h"
#include "math/BatchGeometry.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace vireo {

int32_t primitiveCountForTopology(int32_t topology, int32_t n) {
    int32_t count = 0;
    switch (topology) {
    case kTopologyTriangles:
        count = n / 3;
        break;
    case kTopologyTriangleStrip:
        count = n - 2;
        break;
    case kTopologyQuads:
        count = (n / 4) * 2;
        break;
    case kTopologyLines:
        count = n / 2;
        break;
    case kTopologyLineStrip:
        count = n - 1;
        break;
    case kTopologyPoints:
        count = n;
        break;
    default:
        count = 0;
        break;
    }
    return count > 0 ? count : 0;
}

void ScreenMemoryRecord::set(int32_t newWidth, int32_t newHeight, int32_t front, int32_t color, int32_t depth,
                             int32_t sampleCount) {
    width = newWidth;
    height = newHeight;
    if (front >= 0) {
        frontBytesPerPixel = front;
    }
    if (color >= 0) {
        colorBytesPerPixel = color;
    }
    if (depth >= 0) {
        depthBytesPerPixel = depth;
    }
    if (sampleCount >= 0) {
        samples = sampleCount;
    }
    const int64_t perPixel =
        static_cast<int64_t>(colorBytesPerPixel + depthBytesPerPixel) * (samples > 1 ? samples : 1) +
        frontBytesPerPixel;
    memory = static_cast<int64_t>(width) * perPixel * height;
}

void FrameStats::clearCounters() {
    drawCalls = 0;
    batches = 0;
    primitives = 0;
    vertices = 0;
    batchTicks = 0;
    timerRunning = 0;
    startTime = 0.0;
    elapsedTime = 0.0;
}

namespace {

// The process-wide ids handed out by the base defaults (incremented before use, so never 0).
std::atomic<int32_t> g_nextTextureId{0};
std::atomic<uint32_t> g_nextComputeHandle{0};

// Spot cones: the stored angle (degrees, the full cone) becomes the half-angle in radians; the outer cone is
// that half-angle and the inner cone three quarters of it.
constexpr float kSpotAngleDivisor = 720.0f;
constexpr float kSpotPi = 3.14159265358979323846f;
constexpr float kSpotOuterFactor = 1.0f;
constexpr float kSpotInnerFactor = 0.75f;

// The dynamic batches: one at a time in the process, on the thread that owns the device.
struct DynamicBatchState {
    uint16_t* indexScratch = nullptr;
    bool drawing = false;

    // Batch over a caller's vertex buffer.
    bool open = false;
    VertexInputBindings bindings;
    int32_t topology = 0;
    int32_t indexCount = 0;
    int32_t vertexTotal = 0;
    int32_t drawCount = 0;
    uint32_t minVertex = 0xFFFFFFFFu;
    uint32_t maxVertex = 0;
    uint64_t startTicks = 0;

    // Batch into the device's streaming buffer.
    bool bufferOpen = false;
    VertexInputBindings bufferBindings;
    uint32_t channelMask = 0;
    uint32_t vertexStride = 0;
    int32_t bufferTopology = 0;
    int32_t vertexCapacity = 0;
    int32_t indexCapacity = 0;
    int32_t verticesWritten = 0;
    int32_t indicesWritten = 0;
    int32_t bufferDrawCount = 0;
    uint8_t* vertexCursor = nullptr;
    uint16_t* indexCursor = nullptr;
    DynamicVertexBuffer* chunkBuffer = nullptr;
    uint64_t bufferStartTicks = 0;
};

DynamicBatchState g_batch;

constexpr int32_t kBatchIndexCapacity =
    static_cast<int32_t>(kDynamicBatchIndexScratchBytes / sizeof(uint16_t));

uint16_t* dynamicBatchIndexScratch() {
    if (g_batch.indexScratch == nullptr) {
        g_batch.indexScratch = static_cast<uint16_t*>(allocateLabeled(
            kDynamicBatchIndexScratchBytes, 32, kMemLabelGfxDevice, kAllocNoFlags, __FILE__, __LINE__));
    }
    return g_batch.indexScratch;
}

void freeDynamicBatchIndexScratch() {
    if (g_batch.indexScratch != nullptr) {
        freeLabeled(g_batch.indexScratch, kMemLabelGfxDevice);
        g_batch.indexScratch = nullptr;
    }
}

// The streaming buffer's chunk kind of a batch topology.
int32_t chunkTopologyForBatch(int32_t topology) {
    switch (topology) {
    case kTopologyTriangleStrip:
        return 3;
    case kTopologyQuads:
        return 6;
    case kTopologyLines:
        return 4;
    case kTopologyPoints:
        return 5;
    default:
        return 0;
    }
}

// Zero values for a channel a batch asks for and a mesh lacks.
const float kMissingChannelValue[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// The sources of the batch's channels in a mesh's vertex data, from its first vertex; false (reported) when
// a selected channel's stream reaches past the data.
bool batchSourcesFromDescriptor(const VertexDataDescriptor& vertices, uint32_t channelMask,
                                int32_t firstVertex, int32_t vertexCount, BatchVertexSources& sources) {
    for (int c = 0; c < kBatchChannelCount; ++c) {
        sources.pointers[c] = nullptr;
        sources.strides[c] = 0;
        if ((channelMask & (1u << c)) == 0) {
            continue;
        }
        const VertexChannelDesc& channel = vertices.layout.channels[c];
        if (channel.dimension == 0 || vertices.data == nullptr || channel.stream >= kVertexStreamCount) {
            sources.pointers[c] = kMissingChannelValue;
            continue;
        }
        const VertexStreamDesc& stream = vertices.streams[channel.stream];
        const uint64_t end =
            static_cast<uint64_t>(stream.offset) +
            (static_cast<uint64_t>(firstVertex) + static_cast<uint64_t>(vertexCount)) * stream.stride;
        if (firstVertex < 0 || end > vertices.dataSize) {
            reportDiagnostic("Batched vertices reach past the end of their vertex data", nullptr, __FILE__,
                             __LINE__, kDiagnosticError, 0, 0);
            return false;
        }
        sources.pointers[c] = static_cast<const uint8_t*>(vertices.data) + stream.offset + channel.offset +
                              static_cast<size_t>(firstVertex) * stream.stride;
        sources.strides[c] = stream.stride;
    }
    if ((channelMask & 1u) == 0) {
        reportDiagnostic("Batched vertices need a position channel", nullptr, __FILE__, __LINE__,
                         kDiagnosticError, 0, 0);
        return false;
    }
    return true;
}

Matrix4x4 identityMatrix() {
    Matrix4x4 m;
    m.setIdentity();
    return m;
}

} // namespace

// ---- construction
// -------------------------------------------------------------------------------------------

BuiltinStateBlock::BuiltinStateBlock() {
    for (TextureStageState& stage : textureStages) {
        stage.matrix.setIdentity();
    }
    viewMatrix.setIdentity();
    deviceProjectionMatrix.setIdentity();
    viewProjectionMatrix.setIdentity();
    std::memset(&lights, 0, sizeof(lights));
}

struct GraphicsDevice::PendingSkinJob {
    SkinningJob job;
    VertexBuffer* target;
    void* mapped;
};

GraphicsDevice::GraphicsDevice() : pendingSkinJobs(kMemLabelGfxDynamicArrays) {
    frameStats.clearCounters();
    savedFrameStats.clearCounters();
    for (TextureUnitCache*& stage : stageTextureUnits) {
        stage = &textureUnitCache;
    }
    resources.initAsHead();
    worldMatrix.setIdentity();
    projectionMatrix.setIdentity();
    // The map from texture ids to back-end objects exists from the first device on.
    findNativeTexture(0);
}

GraphicsDevice::~GraphicsDevice() {
    // Resources outlive nothing of the device: they are only told to forget it.
    while (!resources.isEmptyList()) {
        resources.next->unlink();
    }
    freeDynamicBatchIndexScratch();
    g_batch.open = false;
    g_batch.bufferOpen = false;
    for (size_t i = 0; i < pendingSkinJobs.size(); ++i) {
        pendingSkinJobs[i].job.releaseBuffer();
    }
}

void GraphicsDevice::reportUnsupported(const char* operation) const {
    const String message = String("Graphics device operation not supported: ") + operation;
    reportDiagnostic(message.c_str(), nullptr, __FILE__, __LINE__, kDiagnosticError, 0, 0);
}

void GraphicsDevice::bindBackBufferSurfaces() {
    boundColorSurfaces[0] = activeColorSurface;
    for (int i = 1; i < kMaxColorSurfaces; ++i) {
        boundColorSurfaces[i] = nullptr;
    }
    boundColorCount = activeColorSurface != nullptr ? 1 : 0;
    boundDepthSurface = activeDepthSurface;
    backBufferIsTarget = 1;
}

void GraphicsDevice::noteClear(uint32_t flags) {
    if (!areFrameStatsRunning()) {
        return;
    }
    if ((flags & kClearColor) != 0) {
        for (int32_t i = 0; i < boundColorCount; ++i) {
            if (boundColorSurfaces[i] != nullptr) {
                boundColorSurfaces[i]->loadState = kSurfaceLoadCleared;
            }
        }
    }
    if ((flags & (kClearDepth | kClearStencil)) != 0 && boundDepthSurface != nullptr) {
        boundDepthSurface->loadState = kSurfaceLoadCleared;
    }
}

// ---- render state
// -------------------------------------------------------------------------------------------

void GraphicsDevice::invalidateState() {
    fog.mode = kFogUnknown;
    fog.color = {kDeviceFlipConstant, kDeviceFlipConstant, kDeviceFlipConstant, kDeviceFlipConstant};
    fog.start = kDeviceFlipConstant;
    fog.end = kDeviceFlipConstant;
    fog.density = kDeviceFlipConstant;
}

void GraphicsDevice::setMaxBufferedFrames(int32_t count) {
    maxBufferedFrames = count;
}

void GraphicsDevice::clear(uint32_t, const ColorRGBA&, float, int32_t) {
    reportUnsupported("clear");
}

void GraphicsDevice::setInvertProjectionMatrix(bool invert) {
    setYFlipped(invert);
}

DeviceStateHandle GraphicsDevice::createBlendState(const BlendStateDesc&) {
    reportUnsupported("createBlendState");
    return nullptr;
}

DeviceStateHandle GraphicsDevice::createDepthState(const DepthStateDesc&) {
    reportUnsupported("createDepthState");
    return nullptr;
}

DeviceStateHandle GraphicsDevice::createStencilState(const StencilStateDesc&) {
    reportUnsupported("createStencilState");
    return nullptr;
}

DeviceStateHandle GraphicsDevice::createRasterState(const RasterStateDesc&) {
    reportUnsupported("createRasterState");
    return nullptr;
}

void GraphicsDevice::setBlendStateWithPropertyRef(DeviceStateHandle, const PropertyReference&,
                                                  const PropertySheet*) {
    reportUnsupported("setBlendStateWithPropertyRef");
}

void GraphicsDevice::setBlendState(DeviceStateHandle, float) {
    reportUnsupported("setBlendState");
}

void GraphicsDevice::setRasterState(DeviceStateHandle) {
    reportUnsupported("setRasterState");
}

void GraphicsDevice::setDepthState(DeviceStateHandle) {
    reportUnsupported("setDepthState");
}

void GraphicsDevice::setStencilState(DeviceStateHandle, int32_t) {
    reportUnsupported("setStencilState");
}

void GraphicsDevice::setSRGBWrite(bool enabled) {
    sRGBWrite = enabled ? 1 : 0;
}

bool GraphicsDevice::getSRGBWrite() {
    return sRGBWrite != 0;
}

void GraphicsDevice::setInvertCulling(bool) {
    reportUnsupported("setInvertCulling");
}

void GraphicsDevice::setWireframe(bool enabled) {
    wireframe = enabled ? 1 : 0;
}

bool GraphicsDevice::getWireframe() {
    return wireframe != 0;
}

void GraphicsDevice::setWorldMatrixAndType(const Matrix4x4& matrix, uint32_t type) {
    setWorldMatrix(matrix);
    setNormalizationAndBackface(static_cast<int32_t>(type & 3u), ((type >> 2) & 1u) != 0);
}

void GraphicsDevice::setWorldMatrix(const Matrix4x4& matrix) {
    worldMatrix = matrix;
}

void GraphicsDevice::setViewMatrix(const Matrix4x4& matrix) {
    stateBlock.viewMatrix = matrix;
    multiplyMatrix4x4(stateBlock.deviceProjectionMatrix, stateBlock.viewMatrix,
                      stateBlock.viewProjectionMatrix);
}

void GraphicsDevice::setProjectionMatrix(const Matrix4x4& matrix) {
    projectionMatrix = matrix;
    stateBlock.deviceProjectionMatrix = matrix;
    adjustProjectionForDevice(stateBlock.deviceProjectionMatrix.m, usesOpenGLClipDepth != 0,
                              invertProjection != 0);
    multiplyMatrix4x4(stateBlock.deviceProjectionMatrix, stateBlock.viewMatrix,
                      stateBlock.viewProjectionMatrix);
}

void GraphicsDevice::getWorldViewMatrix(Matrix4x4& out) {
    multiplyMatrix4x4(stateBlock.viewMatrix, worldMatrix, out);
}

const Matrix4x4* GraphicsDevice::getWorldMatrix() {
    return &worldMatrix;
}

const Matrix4x4* GraphicsDevice::getViewMatrix() {
    return &stateBlock.viewMatrix;
}

const Matrix4x4* GraphicsDevice::getProjectionMatrix() {
    return &projectionMatrix;
}

const Matrix4x4* GraphicsDevice::getDeviceProjectionMatrix() {
    return &stateBlock.deviceProjectionMatrix;
}

void GraphicsDevice::setStateVectorW(float w) {
    stateVector = {0.0f, 0.0f, 0.0f, w};
}

void GraphicsDevice::setNormalizationAndBackface(int32_t, bool) {
    reportUnsupported("setNormalizationAndBackface");
}

void GraphicsDevice::setFixedFunctionLighting(bool, bool, int32_t) {
    reportUnsupported("setFixedFunctionLighting");
}

void GraphicsDevice::setMaterialWithPropertyRefs(const PropertyReference&, const PropertyReference&,
                                                 const PropertyReference&, const PropertyReference&,
                                                 const PropertyReference&, const PropertySheet*) {
    reportUnsupported("setMaterialWithPropertyRefs");
}

void GraphicsDevice::setMaterial(const ColorRGBA&, const ColorRGBA&, const ColorRGBA&, const ColorRGBA&,
                                 float) {
    reportUnsupported("setMaterial");
}

void GraphicsDevice::setColorWithPropertyRef(const PropertyReference&, const PropertySheet*) {
    reportUnsupported("setColorWithPropertyRef");
}

void GraphicsDevice::setColor(const ColorRGBA&) {
    reportUnsupported("setColor");
}

void GraphicsDevice::setViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
}

void GraphicsDevice::getViewport(int32_t out[4]) {
    std::memcpy(out, viewport, sizeof(viewport));
}

void GraphicsDevice::setScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    scissorRect[0] = x;
    scissorRect[1] = y;
    scissorRect[2] = width;
    scissorRect[3] = height;
    scissorEnabled = 1;
}

void GraphicsDevice::disableScissor() {
    scissorEnabled = 0;
}

bool GraphicsDevice::isScissorEnabled() {
    return scissorEnabled != 0;
}

void GraphicsDevice::getScissorRect(int32_t out[4]) {
    std::memcpy(out, scissorRect, sizeof(scissorRect));
}

// ---- programs, textures and material data ---------------------------------------------------------------

GpuProgram* GraphicsDevice::createGpuProgram(int32_t, const GpuProgramParameterEntry*, const PropertySheet*,
                                             bool, bool) {
    reportUnsupported("createGpuProgram");
    return nullptr;
}

void GraphicsDevice::destroyGpuProgram(GpuProgram** program) {
    if (program == nullptr) {
        return;
    }
    delete *program;
    *program = nullptr;
}

void GraphicsDevice::setGpuProgramParameters(const GpuProgramParameterList& parameters,
                                             const PropertySheet*) {
    uint32_t kindA = 0;
    uint32_t kindB = 0;
    const int32_t count = parameters.entries != nullptr && parameters.count > 0 ? parameters.count : 0;
    for (int32_t i = 0; i < count && i < 32; ++i) {
        const int32_t kind = parameters.entries[i].textureKind;
        if (kind == 2 || kind == 3) {
            kindA |= 1u << i;
        } else if (kind == 1 || kind == 4 || kind == 5) {
            kindB |= 1u << i;
        }
    }
    textureKindAMask = kindA;
    textureKindBMask = kindB;
}

void GraphicsDevice::setTexture(int32_t, int32_t, int32_t, TextureId, int32_t, float) {
    reportUnsupported("setTexture");
}

void GraphicsDevice::setTextureParams(TextureId, int32_t, int32_t, int32_t, int32_t, bool, int32_t) {
    reportUnsupported("setTextureParams");
}

void GraphicsDevice::setTextureTransform(int32_t, int32_t, int32_t, bool, const Matrix4x4&) {
    reportUnsupported("setTextureTransform");
}

void GraphicsDevice::setTextureCombiners(int32_t, const char*) {
    reportUnsupported("setTextureCombiners");
}

void GraphicsDevice::setMaterialPropertyBlock(const MaterialPropertyBlock* block) {
    if (block == nullptr) {
        propertyBlock.clear();
        return;
    }
    propertyBlock.assign(*block);
}

GpuProgram* GraphicsDevice::createProgramFromSource(const String& source, int32_t kind) {
    GpuProgramFactory factory = getGpuProgramFactory();
    if (factory == nullptr) {
        reportDiagnostic("No GPU program factory is installed", nullptr, __FILE__, __LINE__, kDiagnosticError,
                         0, 0);
        return nullptr;
    }
    return factory(source, kind);
}

void GraphicsDevice::setStagePrograms(const StageProgramSet& programs, int32_t) {
    uint8_t mask = 0;
    for (int s = 0; s < kShaderStageCount; ++s) {
        if (programs.stages[s] != nullptr) {
            mask |= static_cast<uint8_t>(1u << s);
        }
    }
    stageProgramMask = mask;
}

bool GraphicsDevice::hasStageProgram(int32_t stage) {
    return stage >= 0 && stage < kShaderStageCount && (stageProgramMask & (1u << stage)) != 0;
}

void GraphicsDevice::releaseProgramHandle(int32_t) {}

void GraphicsDevice::destroyShaderProgram(GpuProgram* program) {
    delete program;
}

int32_t GraphicsDevice::queryProgramHandle(int32_t, int32_t) {
    return 0;
}

// ---- fixed-function lights and fog ----------------------------------------------------------------------

void GraphicsDevice::disableLights(int32_t firstIndex) {
    if (firstIndex < 0) {
        firstIndex = 0;
    }
    FixedFunctionLights& lights = stateBlock.lights;
    for (int32_t i = firstIndex; i < kMaxFixedFunctionLights; ++i) {
        lights.colors[i] = {0.0f, 0.0f, 0.0f, 0.0f};
        lights.positions[i] = {0.0f, 0.0f, 0.0f, 0.0f};
        lights.spotDirections[i] = {0.0f, 0.0f, 0.0f, 0.0f};
        lights.attenuations[i] = {0.0f, 0.0f, 0.0f, 0.0f};
    }
}

void GraphicsDevice::setLight(int32_t index, const DeviceLightRecord& light) {
    if (index < 0 || index >= kMaxFixedFunctionLights) {
        return;
    }
    setupFixedFunctionLight(stateBlock.lights, index, light);
}

void GraphicsDevice::setAmbient(const ColorRGBA& color) {
    stateBlock.ambient = color;
}

void GraphicsDevice::setFogWithPropertyRefs(int32_t, const PropertyReference&, const PropertyReference&,
                                            const PropertyReference&, const PropertyReference&,
                                            const PropertySheet*) {
    reportUnsupported("setFogWithPropertyRefs");
}

void GraphicsDevice::enableFog(const FogRecord& record) {
    fog = record;
}

void GraphicsDevice::disableFog() {
    fog.mode = kFogDisabled;
}

// ---- vertex buffers and skinning ------------------------------------------------------------------------

VertexBuffer* GraphicsDevice::createVertexBuffer() {
    reportUnsupported("createVertexBuffer");
    return nullptr;
}

void GraphicsDevice::deleteVertexBuffer(VertexBuffer* buffer) {
    VIREO_DELETE(buffer, kMemLabelGfxDevice);
}

DynamicVertexBuffer* GraphicsDevice::getDynamicVertexBuffer() {
    reportUnsupported("getDynamicVertexBuffer");
    return nullptr;
}

void GraphicsDevice::beginSkinning(int32_t jobCount) {
    if (skinningOpen != 0) {
        reportDiagnostic("Skinning begun twice without an end", nullptr, __FILE__, __LINE__, kDiagnosticError,
                         0, 0);
        endSkinning();
    }
    JobQueue* queue = getJobQueue();
    skinningGroup = queue != nullptr && jobCount > 0 ? queue->createGroup(jobCount) : -1;
    pendingSkinJobs.clear();
    pendingSkinJobs.reserve(jobCount > 0 ? static_cast<size_t>(jobCount) : 0);
    skinningOpen = 1;
}

bool GraphicsDevice::skinMesh(const SkinningJob* job, VertexBuffer* target) {
    if (job == nullptr) {
        return false;
    }
    SkinningJob copy = *job;
    SkinningJobRoutine routine = getSkinningJobRoutine();
    if (skinningOpen == 0 || routine == nullptr) {
        reportDiagnostic(skinningOpen == 0 ? "Skinning job outside beginSkinning and endSkinning"
                                           : "No skinning routine is installed",
                         nullptr, __FILE__, __LINE__, kDiagnosticError, 0, 0);
        copy.releaseBuffer();
        return false;
    }
    void* mapped = nullptr;
    if (target != nullptr) {
        StreamWriteWindow window{};
        if (!target->lockStream(window, 0)) {
            copy.releaseBuffer();
            return false;
        }
        mapped = window.data;
        copy.destinationVertices = mapped;
    }
    // The pending array never grows while jobs run: their records must stay where the workers read them.
    if (pendingSkinJobs.size() >= pendingSkinJobs.capacity() && pendingSkinJobs.size() != 0) {
        reportDiagnostic("More skinning jobs than announced", nullptr, __FILE__, __LINE__, kDiagnosticError,
                         0, 0);
        if (target != nullptr) {
            target->unlockStream(0);
        }
        copy.releaseBuffer();
        return false;
    }
    pendingSkinJobs.pushBack(PendingSkinJob{copy, target, mapped});
    PendingSkinJob& pending = pendingSkinJobs.back();
    JobQueue* queue = getJobQueue();
    if (queue == nullptr || skinningGroup < 0 ||
        !queue->scheduleJob(skinningGroup, routine, &pending.job, nullptr)) {
        routine(&pending.job);
    }
    return true;
}

void GraphicsDevice::endSkinning() {
    JobQueue* queue = getJobQueue();
    if (queue != nullptr && skinningGroup >= 0) {
        queue->waitForGroup(skinningGroup);
    }
    skinningGroup = -1;
    for (size_t i = 0; i < pendingSkinJobs.size(); ++i) {
        PendingSkinJob& pending = pendingSkinJobs[i];
        if (pending.target != nullptr) {
            pending.target->unlockStream(0);
        }
        pending.job.releaseBuffer();
    }
    pendingSkinJobs.clear();
    skinningOpen = 0;
}

// ---- dynamic batches --------------------------------------------------------------------------------------

bool GraphicsDevice::isDrawingDynamicBatch() {
    return g_batch.drawing;
}

void GraphicsDevice::beginDynamicBatch(const VertexInputBindings& bindings, int32_t topology) {
    dynamicBatchIndexScratch();
    g_batch.startTicks = getHighResolutionTicks();
    g_batch.bindings = bindings;
    g_batch.topology = topology;
    g_batch.indexCount = 0;
    g_batch.vertexTotal = 0;
    g_batch.drawCount = 0;
    g_batch.minVertex = 0xFFFFFFFFu;
    g_batch.maxVertex = 0;
    g_batch.open = true;
}

void GraphicsDevice::addToDynamicBatch(int32_t baseVertex, int32_t vertexCount, const IndexSource& indices,
                                       int32_t indexCount) {
    if (!g_batch.open || g_batch.indexScratch == nullptr) {
        reportDiagnostic("Geometry added outside a dynamic batch", nullptr, __FILE__, __LINE__,
                         kDiagnosticError, 0, 0);
        return;
    }
    if (indexCount < 0 || vertexCount < 0 || baseVertex < 0 || (indexCount > 0 && indices.data == nullptr) ||
        (indices.byteSize != 0 &&
         static_cast<uint64_t>(indices.byteOffset) + 2ull * static_cast<uint64_t>(indexCount) >
             indices.byteSize)) {
        reportDiagnostic("Bad index range for a dynamic batch", nullptr, __FILE__, __LINE__, kDiagnosticError,
                         0, 0);
        return;
    }
    // The joins of a strip add at most three indices.
    if (g_batch.indexCount + indexCount + 3 > kBatchIndexCapacity) {
        reportDiagnostic("Dynamic batch index scratch is full", nullptr, __FILE__, __LINE__, kDiagnosticError,
                         0, 0);
        return;
    }
    g_batch.vertexTotal += vertexCount;
    if (static_cast<uint32_t>(baseVertex) < g_batch.minVertex) {
        g_batch.minVertex = static_cast<uint32_t>(baseVertex);
    }
    if (static_cast<uint32_t>(baseVertex + vertexCount) > g_batch.maxVertex) {
        g_batch.maxVertex = static_cast<uint32_t>(baseVertex + vertexCount);
    }
    const uint16_t* source =
        reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(indices.data) + indices.byteOffset);
    g_batch.indexCount = appendStripIndices(g_batch.indexScratch, g_batch.indexCount, source, indexCount,
                                            g_batch.topology == kTopologyTriangleStrip);
    ++g_batch.drawCount;
}

DrawCounts GraphicsDevice::endDynamicBatch(VertexBuffer* buffer, const Matrix4x4& matrix,
                                           int32_t transformType) {
    DrawCounts counts;
    if (!g_batch.open) {
        reportDiagnostic("Dynamic batch ended without a begin", nullptr, __FILE__, __LINE__, kDiagnosticError,
                         0, 0);
        return counts;
    }
    setWorldMatrixAndType(matrix, static_cast<uint32_t>(transformType));
    if (buffer != nullptr && g_batch.indexCount > 0) {
        g_batch.drawing = true;
        buffer->drawCustomIndices(g_batch.bindings, g_batch.indexScratch,
                                  static_cast<uint32_t>(g_batch.indexCount), g_batch.topology,
                                  g_batch.minVertex, g_batch.maxVertex,
                                  static_cast<uint32_t>(g_batch.vertexTotal));
        g_batch.drawing = false;
    }
    counts.primitives = primitiveCountForTopology(g_batch.topology, g_batch.indexCount);
    counts.vertices = g_batch.vertexTotal;
    if (areFrameStatsRunning()) {
        frameStats.drawCalls += 1;
        frameStats.batches += g_batch.drawCount;
        frameStats.batchTicks += ticksElapsedSince(g_batch.startTicks);
        frameStats.primitives += counts.primitives;
        frameStats.vertices += counts.vertices;
    }
    g_batch.open = false;
    return counts;
}

void GraphicsDevice::beginDynamicBufferBatch(const VertexInputBindings& bindings, uint32_t channelMask,
                                             int32_t vertexCount, int32_t indexCount, int32_t topology) {
    g_batch.bufferOpen = false;
    g_batch.bufferStartTicks = getHighResolutionTicks();
    g_batch.bufferBindings = bindings;
    g_batch.channelMask = channelMask;
    g_batch.vertexStride = vertexStrideForMask(channelMask);
    g_batch.bufferTopology = topology;
    g_batch.vertexCapacity = vertexCount > 0 ? vertexCount : 0;
    // Strip pieces of three or more indices each add at most three joining indices.
    int32_t indexCapacity = indexCount > 0 ? indexCount : 0;
    if (topology == kTopologyQuads) {
        indexCapacity = indexCapacity / 4 * 6;
    } else if (topology == kTopologyTriangleStrip && indexCapacity > 0) {
        indexCapacity = indexCapacity * 2 + 3;
    }
    g_batch.indexCapacity = indexCapacity;
    g_batch.verticesWritten = 0;
    g_batch.indicesWritten = 0;
    g_batch.bufferDrawCount = 0;
    g_batch.vertexCursor = nullptr;
    g_batch.indexCursor = nullptr;
    g_batch.chunkBuffer = getDynamicVertexBuffer();
    if (g_batch.chunkBuffer == nullptr) {
        return;
    }
    void* vertexMemory = nullptr;
    uint16_t* indexMemory = nullptr;
    if (!g_batch.chunkBuffer->getChunk(channelMask, static_cast<uint32_t>(g_batch.vertexCapacity),
                                       static_cast<uint32_t>(g_batch.indexCapacity),
                                       static_cast<uint32_t>(chunkTopologyForBatch(topology)), &vertexMemory,
                                       &indexMemory)) {
        reportDiagnostic("The streaming buffer refused a dynamic batch", nullptr, __FILE__, __LINE__,
                         kDiagnosticError, 0, 0);
        g_batch.chunkBuffer = nullptr;
        return;
    }
    g_batch.vertexCursor = static_cast<uint8_t*>(vertexMemory);
    g_batch.indexCursor = indexMemory;
    if (indexMemory == nullptr) {
        g_batch.indexCapacity = 0;
    }
    g_batch.bufferOpen = true;
}

namespace {

// Appends vertexCount vertices of the mesh from firstVertex, transformed by the matrix, and indexCount
// indices that refer to vertex numbers from indexBase on, rebased onto the vertices written so far. Returns
// the vertices written (0 after a report when the geometry does not fit or does not check out).
int32_t appendToDynamicBuffer(const Matrix4x4& matrix, const VertexDataDescriptor& vertices,
                              int32_t firstVertex, int32_t vertexCount, const uint16_t* indices,
                              int32_t indexCount, int32_t indexBase) {
    if (!g_batch.bufferOpen) {
        reportDiagnostic("Geometry appended outside a dynamic buffer batch", nullptr, __FILE__, __LINE__,
                         kDiagnosticError, 0, 0);
        return 0;
    }
    const bool quads = g_batch.bufferTopology == kTopologyQuads;
    const bool strip = g_batch.bufferTopology == kTopologyTriangleStrip;
    const int32_t quadCount = quads ? indexCount / 4 : 0;
    const int32_t maxWritten = quads ? quadCount * 6 : indexCount + (strip ? 3 : 0);
    if (vertexCount <= 0 || indexCount < 0 || (indexCount > 0 && indices == nullptr)) {
        return 0;
    }
    if (g_batch.verticesWritten + vertexCount > g_batch.vertexCapacity ||
        g_batch.indicesWritten + maxWritten > g_batch.indexCapacity) {
        reportDiagnostic("Dynamic buffer batch is full", nullptr, __FILE__, __LINE__, kDiagnosticError, 0, 0);
        return 0;
    }
    BatchVertexSources sources;
    if (!batchSourcesFromDescriptor(vertices, g_batch.channelMask, firstVertex, vertexCount, sources)) {
        return 0;
    }

    int32_t appended = 0;
    if (quads && quadCount > 0) {
        uint16_t* expanded = static_cast<uint16_t*>(allocateLabeled(
            static_cast<size_t>(quadCount) * 12, 4, kMemLabelTemp, kAllocNoFlags, __FILE__, __LINE__));
        if (expanded == nullptr) {
            return 0;
        }
        expandQuadIndicesToTriangles(expanded, quadCount * 12, indices, quadCount);
        appended = appendOffsetIndices(g_batch.indexCursor, expanded, quadCount * 6, indexBase,
                                       g_batch.verticesWritten, false);
        freeLabeled(expanded, kMemLabelTemp);
    } else if (!quads && indexCount > 0) {
        // A strip joins the previous run only when there is one.
        appended = appendOffsetIndices(g_batch.indexCursor, indices, indexCount, indexBase,
                                       g_batch.verticesWritten, strip && g_batch.indicesWritten > 0);
    }
    transformVerticesIntoBuffer(g_batch.vertexCursor, matrix, sources, vertexCount);

    g_batch.indicesWritten += appended;
    g_batch.indexCursor += appended;
    g_batch.verticesWritten += vertexCount;
    g_batch.vertexCursor += static_cast<size_t>(vertexCount) * g_batch.vertexStride;
    ++g_batch.bufferDrawCount;
    return vertexCount;
}

} // namespace

int32_t GraphicsDevice::appendMeshToDynamicBuffer(const Matrix4x4& matrix,
                                                  const VertexDataDescriptor& vertices, int32_t firstVertex,
                                                  int32_t vertexCount, const IndexSource& indices,
                                                  int32_t indexStart, int32_t indexCount) {
    if (indexStart < 0 || indexCount < 0 ||
        (indices.byteSize != 0 &&
         static_cast<uint64_t>(indices.byteOffset) + 2ull * (static_cast<uint64_t>(indexStart) + indexCount) >
             indices.byteSize)) {
        reportDiagnostic("Bad index range for a dynamic buffer batch", nullptr, __FILE__, __LINE__,
                         kDiagnosticError, 0, 0);
        return 0;
    }
    const uint16_t* source = indices.data != nullptr
                                 ? reinterpret_cast<const uint16_t*>(
                                       static_cast<const uint8_t*>(indices.data) + indices.byteOffset) +
                                       indexStart
                                 : nullptr;
    return appendToDynamicBuffer(matrix, vertices, firstVertex, vertexCount, source, indexCount, firstVertex);
}

void GraphicsDevice::appendVerticesToDynamicBuffer(const Matrix4x4& matrix,
                                                   const VertexDataDescriptor& vertices, int32_t vertexCount,
                                                   const uint16_t* indices, int32_t indexCount,
                                                   int32_t baseVertex) {
    appendToDynamicBuffer(matrix, vertices, 0, vertexCount, indices, indexCount, baseVertex);
}

DrawCounts GraphicsDevice::endDynamicBufferBatch(int32_t transformType) {
    DrawCounts counts;
    DynamicVertexBuffer* chunk = g_batch.chunkBuffer;
    if (!g_batch.bufferOpen || chunk == nullptr) {
        g_batch.bufferOpen = false;
        return counts;
    }
    chunk->releaseChunk(static_cast<uint32_t>(g_batch.verticesWritten),
                        static_cast<uint32_t>(g_batch.indicesWritten));
    setWorldMatrixAndType(identityMatrix(), static_cast<uint32_t>(transformType));
    g_batch.drawing = true;
    chunk->drawChunk(g_batch.bufferBindings);
    g_batch.drawing = false;

    // Quads were written as triangle lists.
    const int32_t drawnTopology =
        g_batch.bufferTopology == kTopologyQuads ? kTopologyTriangles : g_batch.bufferTopology;
    counts.primitives = primitiveCountForTopology(drawnTopology, g_batch.indicesWritten);
    counts.vertices = g_batch.verticesWritten;
    if (areFrameStatsRunning()) {
        frameStats.drawCalls += 1;
        frameStats.batches += g_batch.bufferDrawCount;
        frameStats.batchTicks += ticksElapsedSince(g_batch.bufferStartTicks);
        frameStats.primitives += counts.primitives;
        frameStats.vertices += counts.vertices;
    }
    g_batch.bufferOpen = false;
    g_batch.chunkBuffer = nullptr;
    return counts;
}

void GraphicsDevice::addDrawStats(int32_t primitives, int32_t vertices, int32_t draws) {
    if (!areFrameStatsRunning()) {
        return;
    }
    frameStats.primitives += primitives;
    frameStats.vertices += vertices;
    frameStats.drawCalls += draws;
}

void GraphicsDevice::countDraw(int32_t topology, int32_t indexOrVertexCount, int32_t vertexCount) {
    if (!areFrameStatsRunning() || isDrawingDynamicBatch()) {
        return;
    }
    frameStats.drawCalls += 1;
    frameStats.primitives += primitiveCountForTopology(topology, indexOrVertexCount);
    frameStats.vertices += vertexCount;
}

GpuSkinningBuffer* GraphicsDevice::createGpuSkinningBuffer() {
    return nullptr;
}

void GraphicsDevice::deleteGpuSkinningBuffer(GpuSkinningBuffer*) {}

void GraphicsDevice::applyGpuSkinning(GpuSkinningBuffer*, bool) {}

void GraphicsDevice::updateGpuSkinningSource(GpuSkinningBuffer*, int32_t, const void*, bool) {}

void GraphicsDevice::setGpuSkinningBones(GpuSkinningBuffer*, int32_t, const Matrix4x4*) {}

// ---- render surfaces --------------------------------------------------------------------------------------

void GraphicsDevice::createRenderColorSurface(RenderSurfaceHandle& out, TextureId, int32_t, int32_t, int32_t,
                                              int32_t, int32_t, int32_t, int32_t) {
    reportUnsupported("createRenderColorSurface");
    out = nullptr;
}

void GraphicsDevice::createRenderDepthSurface(RenderSurfaceHandle& out, TextureId, int32_t, int32_t, int32_t,
                                              int32_t, int32_t, int32_t) {
    reportUnsupported("createRenderDepthSurface");
    out = nullptr;
}

void GraphicsDevice::destroyRenderSurface(RenderSurfaceHandle* surface) {
    if (surface != nullptr) {
        *surface = nullptr;
    }
}

void GraphicsDevice::setRenderTargets(int32_t colorCount, const RenderSurfaceHandle* colors,
                                      RenderSurfaceHandle depth, int32_t mipLevel, int32_t cubeFace,
                                      uint32_t) {
    setRenderTargetsWithoutFlags(colorCount, colors, depth, mipLevel, cubeFace);
}

void GraphicsDevice::setRenderTargetsWithoutFlags(int32_t colorCount, const RenderSurfaceHandle* colors,
                                                  RenderSurfaceHandle depth, int32_t, int32_t) {
    if (colorCount < 0) {
        colorCount = 0;
    }
    if (colorCount > kMaxColorSurfaces) {
        reportDiagnostic("Too many colour surfaces for one render target", nullptr, __FILE__, __LINE__,
                         kDiagnosticError, 0, 0);
        colorCount = kMaxColorSurfaces;
    }
    RenderSurfaceHandle newColors[kMaxColorSurfaces] = {};
    for (int32_t i = 0; i < colorCount; ++i) {
        newColors[i] = colors != nullptr && colors[i] != nullptr ? colors[i] : activeColorSurface;
    }
    if (colorCount == 0 && depth == nullptr) {
        newColors[0] = activeColorSurface;
        colorCount = 1;
    }
    RenderSurfaceHandle newDepth = depth != nullptr ? depth : activeDepthSurface;

    if (areFrameStatsRunning()) {
        // Surfaces that leave the binding with contents keep them for later.
        auto stillBound = [&](RenderSurfaceHandle surface) {
            if (surface == newDepth) {
                return true;
            }
            for (int32_t i = 0; i < colorCount; ++i) {
                if (newColors[i] == surface) {
                    return true;
                }
            }
            return false;
        };
        for (int32_t i = 0; i < boundColorCount; ++i) {
            RenderSurfaceHandle old = boundColorSurfaces[i];
            if (old != nullptr && !stillBound(old) && old->loadState != kSurfaceLoadUndefined) {
                old->loadState = kSurfaceLoadKeepContents;
            }
        }
        if (boundDepthSurface != nullptr && !stillBound(boundDepthSurface) &&
            boundDepthSurface->loadState != kSurfaceLoadUndefined) {
            boundDepthSurface->loadState = kSurfaceLoadKeepContents;
        }
    }
    for (int i = 0; i < kMaxColorSurfaces; ++i) {
        boundColorSurfaces[i] = newColors[i];
    }
    boundColorCount = colorCount;
    boundDepthSurface = newDepth;
    backBufferIsTarget = colorCount > 0 ? (newColors[0] == activeColorSurface ? 1 : 0)
                                        : (newDepth == activeDepthSurface ? 1 : 0);
}

void GraphicsDevice::resolveColorSurface(RenderSurfaceHandle, RenderSurfaceHandle) {
    reportUnsupported("resolveColorSurface");
}

void GraphicsDevice::discardContents(RenderSurfaceHandle* surface) {
    if (surface != nullptr && *surface != nullptr) {
        (*surface)->loadState = kSurfaceLoadUndefined;
    }
}

void GraphicsDevice::markBoundSurfacesUndefined() {
    for (int32_t i = 0; i < boundColorCount; ++i) {
        if (boundColorSurfaces[i] != nullptr) {
            boundColorSurfaces[i]->loadState = kSurfaceLoadUndefined;
        }
    }
    if (boundDepthSurface != nullptr) {
        boundDepthSurface->loadState = kSurfaceLoadUndefined;
    }
}

RenderSurfaceHandle GraphicsDevice::markSurfaceUndefined(RenderSurfaceHandle surface) {
    if (surface != nullptr) {
        surface->loadState = kSurfaceLoadUndefined;
    }
    return surface;
}

void GraphicsDevice::resolveDepthSurface(RenderSurfaceHandle, RenderSurfaceHandle) {
    reportUnsupported("resolveDepthSurface");
}

RenderSurfaceHandle GraphicsDevice::getActiveRenderColorSurface(int32_t index) {
    return index >= 0 && index < kMaxColorSurfaces ? boundColorSurfaces[index] : nullptr;
}

RenderSurfaceHandle GraphicsDevice::getActiveRenderDepthSurface() {
    return boundDepthSurface;
}

RenderSurfaceHandle GraphicsDevice::getBackBufferColorSurface() {
    return activeColorSurface;
}

RenderSurfaceHandle GraphicsDevice::getBackBufferDepthSurface() {
    return activeDepthSurface;
}

void GraphicsDevice::reservedSurfaceOperation() {}

void GraphicsDevice::reservedTargetOperation(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}

bool GraphicsDevice::isRenderTextureFormatSupported(int32_t) {
    reportUnsupported("isRenderTextureFormatSupported");
    return false;
}

void GraphicsDevice::setSurfaceOption(RenderSurfaceHandle, int32_t, int32_t) {}

// ---- textures -------------------------------------------------------------------------------------------

TextureId GraphicsDevice::createTextureId() {
    return g_nextTextureId.fetch_add(1, std::memory_order_relaxed) + 1;
}

void GraphicsDevice::releaseTextureId(TextureId) {}

void* GraphicsDevice::wrapNativeTexture(void*) {
    reportUnsupported("wrapNativeTexture");
    return nullptr;
}

bool GraphicsDevice::isTextureSizeSupported(int32_t width, int32_t height) {
    const int32_t maxSize = getGraphicsCaps().maxTextureSize;
    return width <= maxSize && height <= maxSize;
}

void GraphicsDevice::uploadTexture2D(TextureId, int32_t, const void*, int32_t, int32_t, int32_t, int32_t,
                                     int32_t, int32_t, int32_t, int32_t, int32_t) {
    reportUnsupported("uploadTexture2D");
}

void GraphicsDevice::uploadTextureSubRect(TextureId, const void*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                          int32_t, int32_t, int32_t) {
    reportUnsupported("uploadTextureSubRect");
}

void GraphicsDevice::uploadTextureCube(TextureId, const void*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                       int32_t, int32_t) {
    reportUnsupported("uploadTextureCube");
}

void GraphicsDevice::uploadTexture3D(TextureId, const void*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                     int32_t, int32_t) {
    reportUnsupported("uploadTexture3D");
}

void GraphicsDevice::deleteTexture(TextureId) {
    reportUnsupported("deleteTexture");
}

void GraphicsDevice::createTiledTexture(int32_t out[2], TextureId, int32_t, int32_t, int32_t, int32_t,
                                        const TiledTextureSettings*) {
    reportUnsupported("createTiledTexture");
    if (out != nullptr) {
        out[0] = 0;
        out[1] = 0;
    }
}

void GraphicsDevice::uploadTextureTile(TextureId, int32_t, int32_t, int32_t, const void*, int32_t, int32_t) {
    reportUnsupported("uploadTextureTile");
}

// ---- frames ---------------------------------------------------------------------------------------------

int32_t GraphicsDevice::getPendingFrameCount() {
    return 0;
}

void GraphicsDevice::beginFrame() {
    inFrame = 1;
}

void GraphicsDevice::endFrame() {
    inFrame = 0;
}

void GraphicsDevice::presentFrame(const PresentParameters*) {
    if (activeColorSurface != nullptr) {
        activeColorSurface->loadState = kSurfaceLoadUndefined;
    }
    if (activeDepthSurface != nullptr) {
        activeDepthSurface->loadState = kSurfaceLoadUndefined;
    }
    present();
}

void GraphicsDevice::present() {
    reportUnsupported("present");
}

bool GraphicsDevice::isValidState() {
    return true;
}

bool GraphicsDevice::handleInvalidState() {
    return false;
}

void GraphicsDevice::prepareForDeviceReset() {
    notifyResourcesDeviceLost();
}

void GraphicsDevice::finishRendering() {}

int32_t GraphicsDevice::insertCpuFence() {
    return 0;
}

int32_t GraphicsDevice::getNextCpuFence() {
    return 0;
}

void GraphicsDevice::waitOnCpuFence(int32_t) {}

void GraphicsDevice::acquireThreadOwnership() {
    ++threadOwnershipDepth;
}

void GraphicsDevice::releaseThreadOwnership() {
    if (threadOwnershipDepth <= 0) {
        reportDiagnostic("Thread ownership of the graphics device released more often than acquired", nullptr,
                         __FILE__, __LINE__, kDiagnosticError, 0, 0);
        return;
    }
    --threadOwnershipDepth;
}

void GraphicsDevice::syncFrame() {}

// ---- immediate mode -------------------------------------------------------------------------------------

void GraphicsDevice::immediateVertex(float, float, float) {
    reportUnsupported("immediateVertex");
}

void GraphicsDevice::immediateNormal(float, float, float) {
    reportUnsupported("immediateNormal");
}

void GraphicsDevice::immediateColor(float, float, float, float) {
    reportUnsupported("immediateColor");
}

void GraphicsDevice::immediateTexCoordAll(float, float, float) {
    reportUnsupported("immediateTexCoordAll");
}

void GraphicsDevice::immediateTexCoord(int32_t, float, float, float) {
    reportUnsupported("immediateTexCoord");
}

void GraphicsDevice::immediateBegin(int32_t) {
    reportUnsupported("immediateBegin");
}

void GraphicsDevice::immediateEnd() {
    reportUnsupported("immediateEnd");
}

// ---- capture and read-back ------------------------------------------------------------------------------

bool GraphicsDevice::beginCommandCapture() {
    return false;
}

bool GraphicsDevice::endCommandCapture(CapturedCommandList** out) {
    if (out != nullptr) {
        *out = nullptr;
    }
    return false;
}

bool GraphicsDevice::readPixels(int32_t, int32_t, int32_t, int32_t, void*) {
    reportUnsupported("readPixels");
    return false;
}

bool GraphicsDevice::readbackImage(int32_t, int32_t, int32_t, int32_t, ImageView*, int32_t, int32_t) {
    reportUnsupported("readbackImage");
    return false;
}

void GraphicsDevice::grabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int32_t, int32_t,
                                           int32_t, int32_t) {
    reportUnsupported("grabIntoRenderTexture");
}

RenderSurfaceHandle GraphicsDevice::beforeDraw(bool) {
    if (!areFrameStatsRunning()) {
        return nullptr;
    }
    for (int32_t i = 0; i < boundColorCount; ++i) {
        if (boundColorSurfaces[i] != nullptr) {
            boundColorSurfaces[i]->loadState = kSurfaceLoadRendered;
        }
    }
    if (boundDepthSurface != nullptr) {
        boundDepthSurface->loadState = kSurfaceLoadRendered;
    }
    return boundDepthSurface;
}

void GraphicsDevice::reservedDrawOperation() {}

bool GraphicsDevice::hasTextureKindA() {
    return textureKindAMask != 0;
}

bool GraphicsDevice::isTextureKindA(int32_t index) {
    return index >= 0 && index < 32 && (textureKindAMask & (1u << index)) != 0;
}

bool GraphicsDevice::hasTextureKindB() {
    return textureKindBMask != 0;
}

bool GraphicsDevice::isTextureKindB(int32_t index) {
    return index >= 0 && index < 32 && (textureKindBMask & (1u << index)) != 0;
}

int32_t GraphicsDevice::queryDeviceValue(int32_t) {
    return 0;
}

// ---- statistics and screen ------------------------------------------------------------------------------

void GraphicsDevice::resetFrameStats() {
    frameStats.clearCounters();
}

void GraphicsDevice::beginFrameStats() {
    if (activeColorSurface != nullptr) {
        activeColorSurface->loadState = kSurfaceLoadUndefined;
    }
    if (activeDepthSurface != nullptr) {
        activeDepthSurface->loadState = kSurfaceLoadUndefined;
    }
    frameStats.timerRunning = 1;
    frameStats.startTime = getRealtimeSeconds();
}

void GraphicsDevice::endFrameStats() {
    if (frameStats.timerRunning == 0) {
        return;
    }
    frameStats.timerRunning = 0;
    frameStats.elapsedTime += getRealtimeSeconds() - frameStats.startTime;
}

void GraphicsDevice::saveFrameStats() {
    savedFrameStats = frameStats;
}

void GraphicsDevice::restoreFrameStats() {
    frameStats = savedFrameStats;
}

void GraphicsDevice::fetchFrameStats() {}

int32_t GraphicsDevice::getScreenWidth() {
    return screenWidth;
}

int32_t GraphicsDevice::getScreenHeight() {
    return screenHeight;
}

void GraphicsDevice::setCurrentScreenSize(int32_t width, int32_t height) {
    screenWidth = width;
    screenHeight = height;
}

void GraphicsDevice::setScreenSize(int32_t width, int32_t height) {
    screenWidth = width;
    screenHeight = height;
    windowWidth = width;
    windowHeight = height;
}

void GraphicsDevice::releaseContextObjects() {}

int32_t GraphicsDevice::getDefaultColorFormat() {
    return 0;
}

int32_t GraphicsDevice::getDefaultHDRColorFormat() {
    return 0;
}

void* GraphicsDevice::getNativeDevice() {
    return nullptr;
}

void* GraphicsDevice::getNativeTexture(TextureId texture) {
    return findNativeTexture(texture);
}

int32_t GraphicsDevice::getNativeTextureId(TextureId) {
    return 0;
}

void GraphicsDevice::setDeviceOption(int32_t) {}

// ---- compute --------------------------------------------------------------------------------------------

ComputeHandle GraphicsDevice::createComputeBufferHandle() {
    return g_nextComputeHandle.fetch_add(1, std::memory_order_relaxed) + 1;
}

void GraphicsDevice::releaseComputeBufferHandle(ComputeHandle) {}

void GraphicsDevice::setComputeBufferData(ComputeHandle, const void*, int32_t) {
    reportUnsupported("setComputeBufferData");
}

void GraphicsDevice::getComputeBufferData(ComputeHandle, void*, int32_t) {
    reportUnsupported("getComputeBufferData");
}

void GraphicsDevice::copyBufferCounter(ComputeHandle, ComputeHandle, int32_t) {
    reportUnsupported("copyBufferCounter");
}

void GraphicsDevice::setUnorderedAccessSurface(int32_t, RenderSurfaceHandle) {
    reportUnsupported("setUnorderedAccessSurface");
}

void GraphicsDevice::setUnorderedAccessBuffer(int32_t, ComputeHandle) {
    reportUnsupported("setUnorderedAccessBuffer");
}

void GraphicsDevice::clearUnorderedAccessTargets() {}

void GraphicsDevice::createComputeProgram(ComputeHandle& out, const void*, int32_t) {
    reportUnsupported("createComputeProgram");
    out = 0;
}

void GraphicsDevice::destroyComputeProgram(ComputeHandle& program) {
    program = 0;
}

void GraphicsDevice::createComputeBuffers(int32_t count, const int32_t*, ComputeHandle* outHandles) {
    reportUnsupported("createComputeBuffers");
    for (int32_t i = 0; outHandles != nullptr && i < count && i < 16; ++i) {
        outHandles[i] = 0;
    }
}

void GraphicsDevice::destroyComputeBuffers(int32_t count, ComputeHandle* const* handles) {
    if (count > 16) {
        reportDiagnostic("At most 16 compute buffers are destroyed at once", nullptr, __FILE__, __LINE__,
                         kDiagnosticError, 0, 0);
        count = 16;
    }
    for (int32_t i = 0; handles != nullptr && i < count; ++i) {
        if (handles[i] != nullptr) {
            *handles[i] = 0;
        }
    }
}

void GraphicsDevice::createComputeBuffer(ComputeHandle, int32_t, int32_t, int32_t) {
    reportUnsupported("createComputeBuffer");
}

void GraphicsDevice::destroyComputeBuffer(ComputeHandle) {}

void GraphicsDevice::setComputeConstants(int32_t, const ComputeConstantBinding*, const void*, int32_t) {
    reportUnsupported("setComputeConstants");
}

void GraphicsDevice::setComputeResources(int32_t, const int32_t*, int32_t, const int32_t*, int32_t,
                                         const int32_t*, int32_t, const int32_t*) {
    reportUnsupported("setComputeResources");
}

void GraphicsDevice::dispatchCompute(ComputeHandle, int32_t, int32_t, int32_t) {
    reportUnsupported("dispatchCompute");
}

void GraphicsDevice::drawGeneratedVertices(int32_t, int32_t, int32_t) {
    reportUnsupported("drawGeneratedVertices");
}

void GraphicsDevice::drawGeneratedVerticesIndirect(int32_t, ComputeHandle, int32_t) {
    reportUnsupported("drawGeneratedVerticesIndirect");
}

void GraphicsDevice::setStereoTarget(int32_t) {}

// ---- threads and resolved programs ----------------------------------------------------------------------

void GraphicsDevice::bindToThread(bool) {}

bool GraphicsDevice::supportsProgramParameter(int32_t) {
    return true;
}

void GraphicsDevice::setResolvedGpuProgramParameters(const GpuProgramParameterList&, const void*) {
    reportUnsupported("setResolvedGpuProgramParameters");
}

void GraphicsDevice::setResolvedStagePrograms(const GpuProgramList* const[kShaderStageCount],
                                              GpuProgram* const[kShaderStageCount],
                                              const int32_t[kShaderStageCount],
                                              const void* const[kShaderStageCount]) {
    reportUnsupported("setResolvedStagePrograms");
}

GpuProgram* GraphicsDevice::createStageProgram(const GpuProgramList*, int32_t) {
    reportUnsupported("createStageProgram");
    return nullptr;
}

// ---- non-virtual members ----------------------------------------------------------------------------------

void GraphicsDevice::setYFlipped(bool flip) {
    const uint8_t value = flip ? 1 : 0;
    if (value == invertProjection) {
        return;
    }
    invertProjection = value;
    stateBlock.yFlipSign = flip ? kDeviceFlipConstant : 1.0f;
    stateBlock.deviceProjectionMatrix.m[5] = -stateBlock.deviceProjectionMatrix.m[5];
    stateBlock.deviceProjectionMatrix.m[13] = -stateBlock.deviceProjectionMatrix.m[13];
}

void GraphicsDevice::setupFixedFunctionLight(FixedFunctionLights& lights, int32_t index,
                                             const DeviceLightRecord& light) {
    if (index < 0 || index >= kMaxFixedFunctionLights) {
        return;
    }
    const Matrix4x4& view = stateBlock.viewMatrix;
    lights.colors[index] = {light.color.r, light.color.g, light.color.b, light.color.a};
    if (light.type == kLightTypeDirectional) {
        const Vector3 d = view.multiplyVector3(light.position);
        lights.positions[index] = {-d.x, -d.y, -d.z, 0.0f};
    } else {
        const Vector3 p = view.multiplyPoint3(light.position);
        lights.positions[index] = {p.x, p.y, p.z, 1.0f};
    }
    const float rangeSquared = light.range * light.range;
    if (light.spotAngle > 0.0f) {
        const Vector3 d = view.multiplyVector3(light.spotDirection);
        lights.spotDirections[index] = {-d.x, -d.y, -d.z, 0.0f};
        const float halfAngle = light.spotAngle / kSpotAngleDivisor * 2.0f * kSpotPi;
        const float outer = std::cos(halfAngle * kSpotOuterFactor);
        const float inner = std::cos(halfAngle * kSpotInnerFactor);
        const float reciprocal = inner != outer ? 1.0f / (inner - outer) : 1.0f;
        lights.attenuations[index] = {outer, reciprocal, light.quadraticAttenuation, rangeSquared};
    } else {
        lights.spotDirections[index] = {0.0f, 0.0f, 1.0f, 0.0f};
        lights.attenuations[index] = {kDeviceFlipConstant, 1.0f, light.quadraticAttenuation, rangeSquared};
    }
}

void GraphicsDevice::trackResource(VertexBuffer* buffer) {
    if (buffer == nullptr) {
        return;
    }
    buffer->resourceLink.unlink();
    buffer->resourceLink.insertAfter(resources);
}

void GraphicsDevice::untrackResource(VertexBuffer* buffer) {
    if (buffer != nullptr) {
        buffer->resourceLink.unlink();
    }
}

void GraphicsDevice::notifyResourcesDeviceLost() {
    for (ListNode* node = resources.next; node != &resources;) {
        ListNode* next = node->next;
        static_cast<DeviceResourceNode*>(node)->owner->handleDeviceReset();
        node = next;
    }
}

void GraphicsDevice::notifyResourcesDeviceRestored() {
    for (ListNode* node = resources.next; node != &resources;) {
        ListNode* next = node->next;
        static_cast<DeviceResourceNode*>(node)->owner->restoreDeviceStorage();
        node = next;
    }
}

void GraphicsDevice::releaseAllDeviceResources() {
    for (ListNode* node = resources.next; node != &resources;) {
        ListNode* next = node->next;
        static_cast<DeviceResourceNode*>(node)->owner->releaseDeviceObjects();
        node = next;
    }
    if (DynamicVertexBuffer* dynamicBuffer = getDynamicVertexBuffer()) {
        dynamicBuffer->releaseDeviceObjects();
    }
}

void GraphicsDevice::drawDebugSolid(float x, float y, float z, float size, int32_t kind) {
    if (kind == 0) {
        // The six faces of the cube: z - s, z + s, x - s, x + s, y - s, y + s, four corners each.
        static constexpr float kFaces[6][4][3] = {
            {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}},
            {{-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}},
            {{-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}},
            {{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}},
            {{-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}},
            {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
        };
        immediateBegin(kTopologyQuads);
        immediateNormal(0.0f, 0.0f, 0.0f);
        for (const auto& face : kFaces) {
            for (const auto& corner : face) {
                immediateVertex(x + size * corner[0], y + size * corner[1], z + size * corner[2]);
            }
        }
        immediateEnd();
        return;
    }
    if (kind == 1) {
        // A sphere of 6 slices and 4 stacks: two caps of 6 triangles and two bands of 12.
        constexpr int kSlices = 6;
        constexpr int kStacks = 4;
        auto direction = [](int stack, int slice) {
            const float polar = kSpotPi * static_cast<float>(stack) / kStacks;
            const float azimuth = 2.0f * kSpotPi * static_cast<float>(slice) / kSlices;
            return Vector3{std::sin(polar) * std::cos(azimuth), std::cos(polar),
                           std::sin(polar) * std::sin(azimuth)};
        };
        immediateBegin(kTopologyTriangles);
        immediateNormal(0.0f, 0.0f, 0.0f);
        auto emit = [&](const Vector3& d) {
            immediateVertex(x + size * d.x, y + size * d.y, z + size * d.z);
        };
        for (int stack = 0; stack < kStacks; ++stack) {
            for (int slice = 0; slice < kSlices; ++slice) {
                const Vector3 a = direction(stack, slice);
                const Vector3 b = direction(stack, slice + 1);
                const Vector3 c = direction(stack + 1, slice);
                const Vector3 d = direction(stack + 1, slice + 1);
                if (stack != 0) {
                    emit(a);
                    emit(b);
                    emit(c);
                }
                if (stack != kStacks - 1) {
                    emit(b);
                    emit(d);
                    emit(c);
                }
            }
        }
        immediateEnd();
        return;
    }
    reportDiagnostic("Unknown debug solid kind", nullptr, __FILE__, __LINE__, kDiagnosticError, 0, 0);
}

int32_t GraphicsDevice::trackedResourceCount() const {
    int32_t count = 0;
    for (const ListNode* node = resources.next; node != &resources; node = node->next) {
        ++count;
    }
    return count;
}

void bindTextureWithSettings(int32_t unit, TextureId textureId, const TextureBindingSettings& settings) {
    GraphicsDevice* device = getRealGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    const int32_t dimension = static_cast<int32_t>(settings.flags & 0xFu);
    device->setTexture(2, unit, settings.sampler, textureId, dimension, settings.mipBias);
    if (unit >= 0 && unit < 8) {
        device->setTextureTransform(unit, dimension, static_cast<int32_t>(settings.flags >> 4 & 0xFu),
                                    (settings.flags & 0x100u) != 0, settings.matrix);
    }
}

} // namespace vireo
