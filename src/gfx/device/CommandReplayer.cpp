#include "gfx/device/CommandReplayer.h"

#include "gfx/device/CapturedCommandList.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Thread.h"
#include "gfx/device/DeviceCommands.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/ThreadedGraphicsDevice.h"

#include <cstdio>
#include <cstring>

namespace vireo {

namespace {

// The checked reader of one command's payload: every item is taken from the ring, which refuses (after its
// own report) an item that lies beyond the bytes it holds; the first refusal marks the command truncated
// and later items read as zero.
class CommandReader {
public:
    explicit CommandReader(ThreadedStreamBuffer& ring) : ring(ring) {}

    template <typename T> T value() {
        T result{};
        if (const void* p = bytes(sizeof(T))) {
            std::memcpy(&result, p, sizeof(T));
        }
        return result;
    }
    template <typename T> T* pointer() { return reinterpret_cast<T*>(value<uint64_t>()); }
    bool flag() { return value<uint32_t>() != 0; }
    // n bytes at the next 4-aligned position, valid until the next read; null when truncated.
    const void* bytes(uint32_t n) {
        if (truncated) {
            return nullptr;
        }
        const void* p = ring.reserveRead(n, 4);
        if (p == nullptr) {
            truncated = true;
        }
        return p;
    }
    Matrix4x4 matrix() { return value<Matrix4x4>(); }
    ColorRGBA color() { return value<ColorRGBA>(); }
    bool isTruncated() const { return truncated; }
    void publish() { ring.releaseRead(); }

private:
    ThreadedStreamBuffer& ring;
    bool truncated = false;
};

template <typename Desc> void createStateOnDevice(GraphicsDevice& device, ThreadedStateProxy<Desc>* proxy);
template <> void createStateOnDevice(GraphicsDevice& device, ThreadedStateProxy<BlendStateDesc>* proxy) {
    proxy->real = device.createBlendState(proxy->desc);
}
template <> void createStateOnDevice(GraphicsDevice& device, ThreadedStateProxy<DepthStateDesc>* proxy) {
    proxy->real = device.createDepthState(proxy->desc);
}
template <> void createStateOnDevice(GraphicsDevice& device, ThreadedStateProxy<StencilStateDesc>* proxy) {
    proxy->real = device.createStencilState(proxy->desc);
}
template <> void createStateOnDevice(GraphicsDevice& device, ThreadedStateProxy<RasterStateDesc>* proxy) {
    proxy->real = device.createRasterState(proxy->desc);
}

template <typename Desc> DeviceStateHandle realStateOf(const ThreadedStateProxy<Desc>* proxy) {
    return proxy == nullptr ? nullptr : proxy->real;
}

struct FourInts {
    int32_t values[4];
};

} // namespace

CommandReplayer::CommandReplayer(ThreadedStreamBuffer* mainRing) : mainRing(mainRing) {}

CommandReplayer::~CommandReplayer() {
    unwindCapturedLists(0);
    if (renderThread != nullptr) {
        renderThread->waitForExit(true);
        VIREO_DELETE(renderThread, kMemLabelGfxDevice);
        renderThread = nullptr;
    }
    if (realDevice != nullptr) {
        claimGraphicsDeviceThread();
        if (getRealGraphicsDevice() == realDevice) {
            setRealGraphicsDevice(nullptr);
        }
        VIREO_DELETE(realDevice, kMemLabelGfxDevice);
        realDevice = nullptr;
    }
}

GraphicsDevice* CommandReplayer::createRealDevice(RendererType type, bool startThread,
                                                  bool alternateD3D9Mode) {
    GraphicsDevice* device = createGraphicsDevice(type, alternateD3D9Mode);
    if (device == nullptr) {
        return nullptr;
    }
    return adoptRealDevice(device, startThread);
}

GraphicsDevice* CommandReplayer::adoptRealDevice(GraphicsDevice* device, bool startThread) {
    if (device == nullptr) {
        return nullptr;
    }
    realDevice = device;
    setRealGraphicsDevice(device);
    if (!startThread) {
        return device;
    }
    if (!startRenderThread()) {
        return nullptr;
    }
    if (device->rendererType == kRendererDirect3D11) {
        frameSemaphore.signal();
    }
    return device;
}

bool CommandReplayer::startRenderThread() {
    renderThread = VIREO_NEW(Thread, kMemLabelGfxDevice);
    renderThread->setName("Vireo render");
    // The creating thread gives up the graphics API when it holds it (a back end made by a creator that
    // takes it); the render thread takes it first thing.
    if (realDevice->threadOwnershipDepth > 0) {
        realDevice->releaseThreadOwnership();
    }
    renderThread->run(&CommandReplayer::renderThreadMain, this, 0, -1);
    renderThread->setPriority(kThreadPriorityNormal);
    return true;
}

uint32_t CommandReplayer::renderThreadMain(void* userData) {
    auto* replayer = static_cast<CommandReplayer*>(userData);
    replayer->realDevice->acquireThreadOwnership();
    claimGraphicsDeviceThread();
    replayer->realDevice->bindToThread(true);
    while (!replayer->quit) {
        // A corrupt command on the main stream is reported and the next word is read as an opcode; one in a
        // captured list ends the replay of that list.
        const int32_t depth = replayer->listDepth;
        if (replayer->executeCommand(replayer->activeRing(*replayer->mainRing)) == ReplayStatus::kCorrupt &&
            depth > 0) {
            replayer->unwindCapturedLists(0);
        }
    }
    return 0;
}

void CommandReplayer::waitForRenderWorker() {
    signalSemaphore.wait();
}

void CommandReplayer::waitForWorkerFence(int32_t fence) {
    while (static_cast<int32_t>(static_cast<uint32_t>(fence) -
                                static_cast<uint32_t>(passedFences.load(std::memory_order_acquire))) > 0) {
        sleepSeconds(0.0005);
    }
}

void CommandReplayer::fetchWorkerStats(FrameStats& out) {
    MutexLock guard(statisticsLock);
    out = statisticsCopy;
}

bool CommandReplayer::replayRecordedBytes(const void* data, uint32_t size) {
    ThreadedStreamBuffer ring;
    ring.createForReading(data, size);
    const int32_t baseDepth = listDepth;
    while (listDepth > baseDepth || ring.getReadCursor().position < size) {
        const ReplayStatus status = executeCommand(activeRing(ring));
        if (status == ReplayStatus::kCorrupt) {
            unwindCapturedLists(baseDepth);
            return false;
        }
        if (status == ReplayStatus::kStop) {
            break;
        }
    }
    return true;
}

bool CommandReplayer::runCapturedList(CapturedCommandList* list) {
    const int32_t baseDepth = listDepth;
    list->retain();
    if (!pushCapturedList(list)) {
        list->release();
        return false;
    }
    while (listDepth > baseDepth) {
        if (executeCommand(activeRing(*mainRing)) == ReplayStatus::kCorrupt) {
            unwindCapturedLists(baseDepth);
            return false;
        }
    }
    return true;
}

bool CommandReplayer::pushCapturedList(CapturedCommandList* list) {
    if (listDepth >= kListStackDepth) {
        VIREO_REPORT_ERROR("Captured command lists nest deeper than 4; the call is not replayed");
        return false;
    }
    listStack[listDepth] = list;
    listRings[listDepth].createForReading(list->data(), list->size());
    listDepth += 1;
    return true;
}

void CommandReplayer::popCapturedList() {
    listDepth -= 1;
    listRings[listDepth].destroy();
    CapturedCommandList* list = listStack[listDepth];
    listStack[listDepth] = nullptr;
    list->release();
}

void CommandReplayer::unwindCapturedLists(int32_t depth) {
    while (listDepth > depth) {
        popCapturedList();
    }
}

void CommandReplayer::reportUnknownOpcode(uint32_t opcode) const {
    char text[160];
    std::snprintf(text, sizeof(text), "Unknown device command %u in the command stream (previous command %u)",
                  opcode, previousOpcode);
    VIREO_REPORT_ERROR(text);
}

void CommandReplayer::reportTruncated(uint32_t opcode) const {
    char text[160];
    std::snprintf(text, sizeof(text),
                  "Device command %u reaches past the end of the command stream (previous command %u)",
                  opcode, previousOpcode);
    VIREO_REPORT_ERROR(text);
}

ReplayStatus CommandReplayer::executeCommand(ThreadedStreamBuffer& ring) {
    CommandReader in(ring);
    const uint32_t opcode = in.value<uint32_t>();
    if (in.isTruncated()) {
        reportTruncated(0);
        return ReplayStatus::kCorrupt;
    }
    GraphicsDevice& device = *realDevice;
    ReplayStatus status = ReplayStatus::kContinue;
    switch (opcode) {
    case kCmdInvalidateState:
        device.invalidateState();
        break;
    case kCmdSetMaxBufferedFrames:
        device.setMaxBufferedFrames(in.value<int32_t>());
        break;
    case kCmdClear: {
        struct ClearItem {
            uint32_t flags;
            ColorRGBA color;
            float depth;
            int32_t stencil;
        };
        const ClearItem item = in.value<ClearItem>();
        if (!in.isTruncated()) {
            device.clear(item.flags, item.color, item.depth, item.stencil);
        }
        in.publish();
        break;
    }
    case kCmdSetInvertCulling:
        device.setInvertCulling(in.flag());
        break;
    case kCmdSetInvertProjectionMatrix:
        device.setInvertProjectionMatrix(in.flag());
        break;
    case kCmdCreateBlendState:
    case kCmdCreateDepthState:
    case kCmdCreateStencilState:
    case kCmdCreateRasterState: {
        void* proxy = in.pointer<void>();
        if (in.isTruncated() || proxy == nullptr) {
            break;
        }
        if (opcode == kCmdCreateBlendState) {
            createStateOnDevice(device, static_cast<ThreadedStateProxy<BlendStateDesc>*>(proxy));
        } else if (opcode == kCmdCreateDepthState) {
            createStateOnDevice(device, static_cast<ThreadedStateProxy<DepthStateDesc>*>(proxy));
        } else if (opcode == kCmdCreateStencilState) {
            createStateOnDevice(device, static_cast<ThreadedStateProxy<StencilStateDesc>*>(proxy));
        } else {
            createStateOnDevice(device, static_cast<ThreadedStateProxy<RasterStateDesc>*>(proxy));
        }
        in.publish();
        break;
    }
    case kCmdSetBlendState: {
        auto* proxy = in.pointer<const ThreadedStateProxy<BlendStateDesc>>();
        const float alphaReference = in.value<float>();
        if (!in.isTruncated()) {
            device.setBlendState(realStateOf(proxy), alphaReference);
        }
        break;
    }
    case kCmdSetDepthState: {
        auto* proxy = in.pointer<const ThreadedStateProxy<DepthStateDesc>>();
        if (!in.isTruncated()) {
            device.setDepthState(realStateOf(proxy));
        }
        break;
    }
    case kCmdSetStencilState: {
        auto* proxy = in.pointer<const ThreadedStateProxy<StencilStateDesc>>();
        const int32_t reference = in.value<int32_t>();
        if (!in.isTruncated()) {
            device.setStencilState(realStateOf(proxy), reference);
        }
        break;
    }
    case kCmdSetRasterState: {
        auto* proxy = in.pointer<const ThreadedStateProxy<RasterStateDesc>>();
        if (!in.isTruncated()) {
            device.setRasterState(realStateOf(proxy));
        }
        break;
    }
    case kCmdSetSRGBWrite:
        device.setSRGBWrite(in.flag());
        break;
    case kCmdSetWireframe:
        device.setWireframe(in.flag());
        break;
    case kCmdSetWorldMatrix: {
        const Matrix4x4 matrix = in.matrix();
        if (!in.isTruncated()) {
            device.setWorldMatrix(matrix);
        }
        break;
    }
    case kCmdSetViewMatrix: {
        const Matrix4x4 matrix = in.matrix();
        if (!in.isTruncated()) {
            device.setViewMatrix(matrix);
        }
        break;
    }
    case kCmdSetProjectionMatrix: {
        const Matrix4x4 matrix = in.matrix();
        if (!in.isTruncated()) {
            device.setProjectionMatrix(matrix);
        }
        break;
    }
    case kCmdSetStateVectorW:
        device.setStateVectorW(in.value<float>());
        break;
    case kCmdSetNormalizationAndBackface: {
        struct Item {
            int32_t mode;
            uint8_t backface;
            uint8_t padding[3];
        };
        const Item item = in.value<Item>();
        if (!in.isTruncated()) {
            device.setNormalizationAndBackface(item.mode, item.backface != 0);
        }
        break;
    }
    case kCmdSetFixedFunctionLighting: {
        struct Item {
            uint8_t on;
            uint8_t separateSpecular;
            uint8_t padding[2];
            int32_t colorMaterialMode;
        };
        const Item item = in.value<Item>();
        if (!in.isTruncated()) {
            device.setFixedFunctionLighting(item.on != 0, item.separateSpecular != 0, item.colorMaterialMode);
        }
        break;
    }
    case kCmdSetMaterial: {
        struct Item {
            ColorRGBA colors[4];
            float shininess;
        };
        const Item item = in.value<Item>();
        if (!in.isTruncated()) {
            device.setMaterial(item.colors[0], item.colors[1], item.colors[2], item.colors[3],
                               item.shininess);
        }
        break;
    }
    case kCmdSetColor: {
        const ColorRGBA color = in.color();
        if (!in.isTruncated()) {
            device.setColor(color);
        }
        break;
    }
    case kCmdSetViewport:
    case kCmdSetScissorRect: {
        const FourInts r = in.value<FourInts>();
        if (in.isTruncated()) {
            break;
        }
        if (opcode == kCmdSetViewport) {
            device.setViewport(r.values[0], r.values[1], r.values[2], r.values[3]);
        } else {
            device.setScissorRect(r.values[0], r.values[1], r.values[2], r.values[3]);
        }
        break;
    }
    case kCmdDisableScissor:
        device.disableScissor();
        break;
    case kCmdSetTexture: {
        struct Item {
            int32_t stage, unit, sampler;
            TextureId texture;
            int32_t dimension;
            float mipBias;
        };
        const Item item = in.value<Item>();
        if (!in.isTruncated()) {
            device.setTexture(item.stage, item.unit, item.sampler, item.texture, item.dimension,
                              item.mipBias);
        }
        break;
    }
    case kCmdSetTextureParams: {
        struct Item {
            TextureId texture;
            int32_t dimension, filter, wrap, anisotropy;
            uint8_t hasMips;
            uint8_t padding[3];
            int32_t colorSpace;
        };
        const Item item = in.value<Item>();
        if (!in.isTruncated()) {
            device.setTextureParams(item.texture, item.dimension, item.filter, item.wrap, item.anisotropy,
                                    item.hasMips != 0, item.colorSpace);
        }
        in.publish();
        break;
    }
    case kCmdDisableLights:
        device.disableLights(in.value<int32_t>());
        break;
    case kCmdSetLight: {
        const int32_t index = in.value<int32_t>();
        const DeviceLightRecord light = in.value<DeviceLightRecord>();
        if (!in.isTruncated()) {
            device.setLight(index, light);
        }
        break;
    }
    case kCmdSetAmbient: {
        const ColorRGBA color = in.color();
        if (!in.isTruncated()) {
            device.setAmbient(color);
        }
        break;
    }
    case kCmdEnableFog: {
        const FogRecord fog = in.value<FogRecord>();
        if (!in.isTruncated()) {
            device.enableFog(fog);
        }
        break;
    }
    case kCmdDisableFog:
        device.disableFog();
        break;
    case kCmdAddDrawStats: {
        struct Item {
            int32_t primitives, vertices, draws;
        };
        const Item item = in.value<Item>();
        if (!in.isTruncated()) {
            device.addDrawStats(item.primitives, item.vertices, item.draws);
        }
        in.publish();
        break;
    }
    case kCmdDeleteTexture:
        device.deleteTexture(in.value<TextureId>());
        in.publish();
        break;
    case kCmdBeginFrame:
        device.beginFrame();
        break;
    case kCmdEndFrame:
        device.endFrame();
        break;
    case kCmdPresentFrame: {
        struct Item {
            uint8_t signal;
            uint8_t hasParameters;
            uint8_t padding[2];
            uint32_t frame;
        };
        const Item item = in.value<Item>();
        if (in.isTruncated()) {
            break;
        }
        device.presentFrame(nullptr);
        if (item.signal != 0) {
            frameSemaphore.signal();
        }
        // A sequentially consistent store orders the present and the semaphore before the frame number.
        presentedFrame.store(item.frame, std::memory_order_seq_cst);
        in.publish();
        break;
    }
    case kCmdFinishRendering:
        device.finishRendering();
        in.publish();
        signalCaller();
        break;
    case kCmdCpuFence:
        in.publish();
        passedFences.fetch_add(1, std::memory_order_acq_rel);
        break;
    case kCmdImmediateVertex:
    case kCmdImmediateNormal:
    case kCmdImmediateTexCoordAll: {
        struct Item {
            float x, y, z;
        };
        const Item v = in.value<Item>();
        if (in.isTruncated()) {
            break;
        }
        if (opcode == kCmdImmediateVertex) {
            device.immediateVertex(v.x, v.y, v.z);
        } else if (opcode == kCmdImmediateNormal) {
            device.immediateNormal(v.x, v.y, v.z);
        } else {
            device.immediateTexCoordAll(v.x, v.y, v.z);
        }
        in.publish();
        break;
    }
    case kCmdImmediateColor: {
        const ColorRGBA c = in.color();
        if (!in.isTruncated()) {
            device.immediateColor(c.r, c.g, c.b, c.a);
        }
        in.publish();
        break;
    }
    case kCmdImmediateTexCoord: {
        struct Item {
            int32_t unit;
            float s, t, r;
        };
        const Item v = in.value<Item>();
        if (!in.isTruncated()) {
            device.immediateTexCoord(v.unit, v.s, v.t, v.r);
        }
        in.publish();
        break;
    }
    case kCmdImmediateBegin:
        device.immediateBegin(in.value<int32_t>());
        break;
    case kCmdImmediateEnd:
        device.immediateEnd();
        in.publish();
        break;
    case kCmdResetFrameStats:
        device.resetFrameStats();
        break;
    case kCmdBeginRenderThreadTiming:
        device.beginFrameStats();
        break;
    case kCmdEndRenderThreadTiming:
        device.endFrameStats();
        break;
    case kCmdSaveFrameStats:
        device.saveFrameStats();
        break;
    case kCmdRestoreFrameStats:
        device.restoreFrameStats();
        break;
    case kCmdPublishFrameStats: {
        MutexLock guard(statisticsLock);
        device.fetchFrameStats();
        statisticsCopy = device.getFrameStats();
        break;
    }
    case kCmdStop:
        quit = true;
        in.publish();
        signalCaller();
        status = ReplayStatus::kStop;
        break;
    case kCmdAcquireThreadOwnership:
        device.acquireThreadOwnership();
        claimGraphicsDeviceThread();
        ownsDeviceFlag.store(1, std::memory_order_release);
        in.publish();
        signalCaller();
        break;
    case kCmdReleaseThreadOwnership:
        device.releaseThreadOwnership();
        ownsDeviceFlag.store(0, std::memory_order_release);
        in.publish();
        signalCaller();
        break;
    case kCmdDestroyComputeBuffers: {
        // The count bounds a fixed array: a count outside 0..16 is refused before any entry is read.
        const int32_t count = in.value<int32_t>();
        if (in.isTruncated()) {
            break;
        }
        if (count < 0 || count > kMaxCommandArrayEntries) {
            char text[128];
            std::snprintf(text, sizeof(text), "Device command %u carries %d entries; at most %d are allowed",
                          opcode, count, kMaxCommandArrayEntries);
            VIREO_REPORT_ERROR(text);
            previousOpcode = opcode;
            return ReplayStatus::kCorrupt;
        }
        ComputeHandle handles[kMaxCommandArrayEntries] = {};
        ComputeHandle* handleAddresses[kMaxCommandArrayEntries] = {};
        for (int32_t i = 0; i < count; ++i) {
            handles[i] = in.value<ComputeHandle>();
            handleAddresses[i] = &handles[i];
        }
        if (!in.isTruncated()) {
            device.destroyComputeBuffers(count, handleAddresses);
        }
        in.publish();
        break;
    }
    case kCmdCallCapturedList: {
        // The reference the call holds was taken when it was recorded; a refused push gives it back.
        auto* list = in.pointer<CapturedCommandList>();
        if (in.isTruncated() || list == nullptr) {
            break;
        }
        if (!pushCapturedList(list)) {
            list->release();
            previousOpcode = opcode;
            return ReplayStatus::kCorrupt;
        }
        break;
    }
    case kCmdReturnFromCapturedList:
        if (listDepth == 0) {
            VIREO_REPORT_ERROR("A return from a captured list outside any list in the command stream");
            previousOpcode = opcode;
            return ReplayStatus::kCorrupt;
        }
        popCapturedList();
        break;
    case kCmdSetStereoTarget:
        device.setStereoTarget(in.value<int32_t>());
        break;
    default:
        reportUnknownOpcode(opcode);
        previousOpcode = opcode;
        return ReplayStatus::kCorrupt;
    }
    if (in.isTruncated()) {
        reportTruncated(opcode);
        previousOpcode = opcode;
        return ReplayStatus::kCorrupt;
    }
    previousOpcode = opcode;
    return status;
}

} // namespace vireo
