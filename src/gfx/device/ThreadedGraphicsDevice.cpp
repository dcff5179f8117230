#include "gfx/device/ThreadedGraphicsDevice.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/CapturedCommandList.h"
#include "gfx/device/CommandReplayer.h"
#include "gfx/device/DeviceGlobals.h"

#include <array>
#include <cstdio>
#include <type_traits>

namespace vireo {

namespace {

// The map keys of the state descriptors: their field bytes, without the padding between fields (whose
// contents are not defined).
template <typename... Fields> std::string fieldKey(const Fields&... fields) {
    std::string key;
    (key.append(reinterpret_cast<const char*>(&fields), sizeof(fields)), ...);
    return key;
}
std::string descriptorKey(const BlendStateDesc& d) {
    return fieldKey(d.sourceColorFactor, d.destinationColorFactor, d.sourceAlphaFactor,
                    d.destinationAlphaFactor, d.colorOperation, d.alphaOperation, d.colorWriteMask,
                    d.alphaTest, d.alphaToCoverage);
}
std::string descriptorKey(const DepthStateDesc& d) {
    return fieldKey(d.depthWrite, d.depthFunction);
}
std::string descriptorKey(const StencilStateDesc& d) {
    return fieldKey(d.enabled, d.readMask, d.writeMask, d.frontFunction, d.frontPass, d.frontFail,
                    d.frontDepthFail, d.backFunction, d.backPass, d.backFail, d.backDepthFail);
}
std::string descriptorKey(const RasterStateDesc& d) {
    return fieldKey(d.cullMode, d.depthBias, d.slopeScaledDepthBias);
}

struct Rect4 {
    int32_t values[4];
};

} // namespace

ThreadedGraphicsDevice::ThreadedGraphicsDevice(bool threaded, bool noWorker, int32_t bufferSize,
                                               void* bufferMemory)
    : threaded(threaded), recording(threaded) {
    const uint32_t size = static_cast<uint32_t>(bufferSize > 0 ? bufferSize : kDefaultCommandBufferSize);
    if (threaded) {
        // Recording only: the reader outside coordinates itself, so nothing waits in the ring.
        const uint32_t mode = noWorker ? kStreamModeOverBlock : kStreamModeCrossThread;
        if (bufferMemory != nullptr) {
            mainBuffer.createOverBlock(mode, size, bufferMemory);
        } else {
            mainBuffer.create(mode, size);
        }
    }
    if (!noWorker) {
        worker = std::make_unique<CommandReplayer>(&mainBuffer);
    }
    copyCapabilitiesFrom(nullptr);
}

ThreadedGraphicsDevice::~ThreadedGraphicsDevice() {
    if (threaded && worker != nullptr && worker->hasRenderThread()) {
        writeOpcode(kCmdStop);
        submitAndWait();
    }
    // The worker joins the render thread and destroys the back end; the state proxies outlive every
    // command that names them.
    worker.reset();
    realDevice = nullptr;
}

bool ThreadedGraphicsDevice::createRealDevice(RendererType type, bool alternateD3D9Mode) {
    if (worker == nullptr) {
        return false;
    }
    realDevice = worker->createRealDevice(type, threaded, alternateD3D9Mode);
    copyCapabilitiesFrom(realDevice);
    return realDevice != nullptr;
}

bool ThreadedGraphicsDevice::adoptRealDevice(GraphicsDevice* device) {
    if (worker == nullptr) {
        return false;
    }
    realDevice = worker->adoptRealDevice(device, threaded);
    copyCapabilitiesFrom(realDevice);
    return realDevice != nullptr;
}

void ThreadedGraphicsDevice::copyCapabilitiesFrom(GraphicsDevice* backEnd) {
    if (backEnd == nullptr) {
        rendererType = 0;
        usesOpenGLClipDepth = 1;
        needsHalfTexelOffset = 0;
        maxBufferedFrames = 1;
        return;
    }
    rendererType = backEnd->rendererType;
    usesOpenGLClipDepth = backEnd->usesOpenGLClipDepth;
    needsHalfTexelOffset = backEnd->needsHalfTexelOffset;
    maxBufferedFrames = backEnd->maxBufferedFrames;
    GraphicsDevice::setScreenSize(backEnd->getScreenWidth(), backEnd->getScreenHeight());
}

void ThreadedGraphicsDevice::writeOpcode(DeviceCommandOpcode opcode) {
    writeItem(static_cast<uint32_t>(opcode));
}

void ThreadedGraphicsDevice::submitAndWait() {
    submit();
    if (worker != nullptr) {
        worker->waitForRenderWorker();
    }
}

template <typename F> decltype(auto) ThreadedGraphicsDevice::onRealDevice(F&& call) {
    struct OwnershipScope {
        ThreadedGraphicsDevice& device;
        explicit OwnershipScope(ThreadedGraphicsDevice& device) : device(device) {
            device.acquireThreadOwnership();
        }
        ~OwnershipScope() { device.releaseThreadOwnership(); }
    };
    using Result = decltype(call(*realDevice));
    if (realDevice == nullptr) {
        // Recording only: there is no back end to ask.
        if constexpr (std::is_void_v<Result>) {
            return;
        } else {
            return Result{};
        }
    }
    OwnershipScope scope(*this);
    return call(*realDevice);
}

template <typename Desc>
DeviceStateHandle ThreadedGraphicsDevice::createStateProxy(
    std::map<std::string, std::unique_ptr<ThreadedStateProxy<Desc>>>& proxies, const Desc& desc,
    DeviceCommandOpcode opcode) {
    std::unique_ptr<ThreadedStateProxy<Desc>>& slot = proxies[descriptorKey(desc)];
    if (slot != nullptr) {
        return reinterpret_cast<DeviceStateHandle>(slot.get());
    }
    slot = std::make_unique<ThreadedStateProxy<Desc>>();
    slot->desc = desc;
    if (!recording) {
        // The calling thread holds the back end: the state is made here, as a replay would make it.
        if (realDevice != nullptr) {
            if constexpr (std::is_same_v<Desc, BlendStateDesc>) {
                slot->real = realDevice->createBlendState(desc);
            } else if constexpr (std::is_same_v<Desc, DepthStateDesc>) {
                slot->real = realDevice->createDepthState(desc);
            } else if constexpr (std::is_same_v<Desc, StencilStateDesc>) {
                slot->real = realDevice->createStencilState(desc);
            } else {
                slot->real = realDevice->createRasterState(desc);
            }
        }
        return reinterpret_cast<DeviceStateHandle>(slot.get());
    }
    writeOpcode(opcode);
    writePointer(slot.get());
    submit();
    return reinterpret_cast<DeviceStateHandle>(slot.get());
}

// ---- render state ----

#define VIREO_FORWARD_UNLESS_RECORDING(call)                                                                 \
    if (!recording) {                                                                                        \
        if (realDevice != nullptr) {                                                                         \
            realDevice->call;                                                                                \
        }                                                                                                    \
        return;                                                                                              \
    }

void ThreadedGraphicsDevice::invalidateState() {
    GraphicsDevice::invalidateState();
    VIREO_FORWARD_UNLESS_RECORDING(invalidateState());
    writeOpcode(kCmdInvalidateState);
}

void ThreadedGraphicsDevice::setMaxBufferedFrames(int32_t count) {
    GraphicsDevice::setMaxBufferedFrames(count);
    VIREO_FORWARD_UNLESS_RECORDING(setMaxBufferedFrames(count));
    writeOpcode(kCmdSetMaxBufferedFrames);
    writeItem(count);
}

void ThreadedGraphicsDevice::clear(uint32_t flags, const ColorRGBA& color, float depth, int32_t stencil) {
    if (areFrameStatsRunning()) {
        noteClear(flags);
    }
    VIREO_FORWARD_UNLESS_RECORDING(clear(flags, color, depth, stencil));
    struct {
        uint32_t flags;
        ColorRGBA color;
        float depth;
        int32_t stencil;
    } item{flags, color, depth, stencil};
    writeOpcode(kCmdClear);
    writeItem(item);
    submit();
}

void ThreadedGraphicsDevice::setInvertProjectionMatrix(bool invert) {
    if (invert == (invertProjection != 0)) {
        return;
    }
    GraphicsDevice::setInvertProjectionMatrix(invert);
    VIREO_FORWARD_UNLESS_RECORDING(setInvertProjectionMatrix(invert));
    writeOpcode(kCmdSetInvertProjectionMatrix);
    writeItem(static_cast<uint32_t>(invert));
}

DeviceStateHandle ThreadedGraphicsDevice::createBlendState(const BlendStateDesc& desc) {
    if (!threaded) {
        return realDevice != nullptr ? realDevice->createBlendState(desc) : nullptr;
    }
    return createStateProxy(blendProxies, desc, kCmdCreateBlendState);
}

DeviceStateHandle ThreadedGraphicsDevice::createDepthState(const DepthStateDesc& desc) {
    if (!threaded) {
        return realDevice != nullptr ? realDevice->createDepthState(desc) : nullptr;
    }
    return createStateProxy(depthProxies, desc, kCmdCreateDepthState);
}

DeviceStateHandle ThreadedGraphicsDevice::createStencilState(const StencilStateDesc& desc) {
    if (!threaded) {
        return realDevice != nullptr ? realDevice->createStencilState(desc) : nullptr;
    }
    return createStateProxy(stencilProxies, desc, kCmdCreateStencilState);
}

DeviceStateHandle ThreadedGraphicsDevice::createRasterState(const RasterStateDesc& desc) {
    if (!threaded) {
        return realDevice != nullptr ? realDevice->createRasterState(desc) : nullptr;
    }
    return createStateProxy(rasterProxies, desc, kCmdCreateRasterState);
}

void ThreadedGraphicsDevice::setBlendState(DeviceStateHandle state, float alphaReference) {
    if (!threaded) {
        VIREO_FORWARD_UNLESS_RECORDING(setBlendState(state, alphaReference));
    }
    VIREO_FORWARD_UNLESS_RECORDING(setBlendState(realState<BlendStateDesc>(state), alphaReference));
    writeOpcode(kCmdSetBlendState);
    writePointer(state);
    writeItem(alphaReference);
}

void ThreadedGraphicsDevice::setRasterState(DeviceStateHandle state) {
    if (!threaded) {
        VIREO_FORWARD_UNLESS_RECORDING(setRasterState(state));
    }
    VIREO_FORWARD_UNLESS_RECORDING(setRasterState(realState<RasterStateDesc>(state)));
    writeOpcode(kCmdSetRasterState);
    writePointer(state);
}

void ThreadedGraphicsDevice::setDepthState(DeviceStateHandle state) {
    if (!threaded) {
        VIREO_FORWARD_UNLESS_RECORDING(setDepthState(state));
    }
    VIREO_FORWARD_UNLESS_RECORDING(setDepthState(realState<DepthStateDesc>(state)));
    writeOpcode(kCmdSetDepthState);
    writePointer(state);
}

void ThreadedGraphicsDevice::setStencilState(DeviceStateHandle state, int32_t reference) {
    if (!threaded) {
        VIREO_FORWARD_UNLESS_RECORDING(setStencilState(state, reference));
    }
    VIREO_FORWARD_UNLESS_RECORDING(setStencilState(realState<StencilStateDesc>(state), reference));
    writeOpcode(kCmdSetStencilState);
    writePointer(state);
    writeItem(reference);
}

void ThreadedGraphicsDevice::setSRGBWrite(bool enabled) {
    GraphicsDevice::setSRGBWrite(enabled);
    VIREO_FORWARD_UNLESS_RECORDING(setSRGBWrite(enabled));
    writeOpcode(kCmdSetSRGBWrite);
    writeItem(static_cast<uint32_t>(enabled));
}

void ThreadedGraphicsDevice::setInvertCulling(bool invert) {
    VIREO_FORWARD_UNLESS_RECORDING(setInvertCulling(invert));
    writeOpcode(kCmdSetInvertCulling);
    writeItem(static_cast<uint32_t>(invert));
}

void ThreadedGraphicsDevice::setWireframe(bool wireframe) {
    GraphicsDevice::setWireframe(wireframe);
    VIREO_FORWARD_UNLESS_RECORDING(setWireframe(wireframe));
    writeOpcode(kCmdSetWireframe);
    writeItem(static_cast<uint32_t>(wireframe));
}

void ThreadedGraphicsDevice::setWorldMatrix(const Matrix4x4& matrix) {
    GraphicsDevice::setWorldMatrix(matrix);
    VIREO_FORWARD_UNLESS_RECORDING(setWorldMatrix(matrix));
    writeOpcode(kCmdSetWorldMatrix);
    writeItem(matrix);
}

void ThreadedGraphicsDevice::setViewMatrix(const Matrix4x4& matrix) {
    GraphicsDevice::setViewMatrix(matrix);
    VIREO_FORWARD_UNLESS_RECORDING(setViewMatrix(matrix));
    writeOpcode(kCmdSetViewMatrix);
    writeItem(matrix);
}

void ThreadedGraphicsDevice::setProjectionMatrix(const Matrix4x4& matrix) {
    GraphicsDevice::setProjectionMatrix(matrix);
    VIREO_FORWARD_UNLESS_RECORDING(setProjectionMatrix(matrix));
    writeOpcode(kCmdSetProjectionMatrix);
    writeItem(matrix);
}

void ThreadedGraphicsDevice::setStateVectorW(float w) {
    GraphicsDevice::setStateVectorW(w);
    VIREO_FORWARD_UNLESS_RECORDING(setStateVectorW(w));
    writeOpcode(kCmdSetStateVectorW);
    writeItem(w);
}

void ThreadedGraphicsDevice::setNormalizationAndBackface(int32_t mode, bool backface) {
    VIREO_FORWARD_UNLESS_RECORDING(setNormalizationAndBackface(mode, backface));
    struct {
        int32_t mode;
        uint8_t backface;
        uint8_t padding[3];
    } item{mode, static_cast<uint8_t>(backface), {}};
    writeOpcode(kCmdSetNormalizationAndBackface);
    writeItem(item);
}

void ThreadedGraphicsDevice::setFixedFunctionLighting(bool on, bool separateSpecular,
                                                      int32_t colorMaterialMode) {
    VIREO_FORWARD_UNLESS_RECORDING(setFixedFunctionLighting(on, separateSpecular, colorMaterialMode));
    struct {
        uint8_t on;
        uint8_t separateSpecular;
        uint8_t padding[2];
        int32_t colorMaterialMode;
    } item{static_cast<uint8_t>(on), static_cast<uint8_t>(separateSpecular), {}, colorMaterialMode};
    writeOpcode(kCmdSetFixedFunctionLighting);
    writeItem(item);
}

void ThreadedGraphicsDevice::setMaterial(const ColorRGBA& ambient, const ColorRGBA& diffuse,
                                         const ColorRGBA& specular, const ColorRGBA& emissive,
                                         float shininess) {
    VIREO_FORWARD_UNLESS_RECORDING(setMaterial(ambient, diffuse, specular, emissive, shininess));
    struct {
        ColorRGBA colors[4];
        float shininess;
    } item{{ambient, diffuse, specular, emissive}, shininess};
    writeOpcode(kCmdSetMaterial);
    writeItem(item);
}

void ThreadedGraphicsDevice::setColor(const ColorRGBA& color) {
    VIREO_FORWARD_UNLESS_RECORDING(setColor(color));
    writeOpcode(kCmdSetColor);
    writeItem(color);
}

void ThreadedGraphicsDevice::setViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    GraphicsDevice::setViewport(x, y, width, height);
    VIREO_FORWARD_UNLESS_RECORDING(setViewport(x, y, width, height));
    writeOpcode(kCmdSetViewport);
    writeItem(Rect4{{x, y, width, height}});
}

void ThreadedGraphicsDevice::setScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    GraphicsDevice::setScissorRect(x, y, width, height);
    VIREO_FORWARD_UNLESS_RECORDING(setScissorRect(x, y, width, height));
    writeOpcode(kCmdSetScissorRect);
    writeItem(Rect4{{x, y, width, height}});
}

void ThreadedGraphicsDevice::disableScissor() {
    GraphicsDevice::disableScissor();
    VIREO_FORWARD_UNLESS_RECORDING(disableScissor());
    writeOpcode(kCmdDisableScissor);
}

void ThreadedGraphicsDevice::setTexture(int32_t stage, int32_t unit, int32_t sampler, TextureId texture,
                                        int32_t dimension, float mipBias) {
    VIREO_FORWARD_UNLESS_RECORDING(setTexture(stage, unit, sampler, texture, dimension, mipBias));
    struct {
        int32_t stage, unit, sampler;
        TextureId texture;
        int32_t dimension;
        float mipBias;
    } item{stage, unit, sampler, texture, dimension, mipBias};
    writeOpcode(kCmdSetTexture);
    writeItem(item);
}

void ThreadedGraphicsDevice::setTextureParams(TextureId texture, int32_t dimension, int32_t filter,
                                              int32_t wrap, int32_t anisotropy, bool hasMips,
                                              int32_t colorSpace) {
    VIREO_FORWARD_UNLESS_RECORDING(
        setTextureParams(texture, dimension, filter, wrap, anisotropy, hasMips, colorSpace));
    struct {
        TextureId texture;
        int32_t dimension, filter, wrap, anisotropy;
        uint8_t hasMips;
        uint8_t padding[3];
        int32_t colorSpace;
    } item{texture, dimension, filter, wrap, anisotropy, static_cast<uint8_t>(hasMips), {}, colorSpace};
    writeOpcode(kCmdSetTextureParams);
    writeItem(item);
    submit();
}

// ---- lights and fog ----

void ThreadedGraphicsDevice::disableLights(int32_t firstIndex) {
    GraphicsDevice::disableLights(firstIndex);
    VIREO_FORWARD_UNLESS_RECORDING(disableLights(firstIndex));
    writeOpcode(kCmdDisableLights);
    writeItem(firstIndex);
}

void ThreadedGraphicsDevice::setLight(int32_t index, const DeviceLightRecord& light) {
    if (index < 0 || index > 7) {
        return;
    }
    GraphicsDevice::setLight(index, light);
    VIREO_FORWARD_UNLESS_RECORDING(setLight(index, light));
    writeOpcode(kCmdSetLight);
    writeItem(index);
    writeItem(light);
}

void ThreadedGraphicsDevice::setAmbient(const ColorRGBA& color) {
    GraphicsDevice::setAmbient(color);
    VIREO_FORWARD_UNLESS_RECORDING(setAmbient(color));
    writeOpcode(kCmdSetAmbient);
    writeItem(color);
}

void ThreadedGraphicsDevice::enableFog(const FogRecord& fog) {
    GraphicsDevice::enableFog(fog);
    VIREO_FORWARD_UNLESS_RECORDING(enableFog(fog));
    writeOpcode(kCmdEnableFog);
    writeItem(fog);
}

void ThreadedGraphicsDevice::disableFog() {
    GraphicsDevice::disableFog();
    VIREO_FORWARD_UNLESS_RECORDING(disableFog());
    writeOpcode(kCmdDisableFog);
}

void ThreadedGraphicsDevice::addDrawStats(int32_t primitives, int32_t vertices, int32_t draws) {
    VIREO_FORWARD_UNLESS_RECORDING(addDrawStats(primitives, vertices, draws));
    struct {
        int32_t primitives, vertices, draws;
    } item{primitives, vertices, draws};
    writeOpcode(kCmdAddDrawStats);
    writeItem(item);
    submit();
}

void ThreadedGraphicsDevice::deleteTexture(TextureId texture) {
    VIREO_FORWARD_UNLESS_RECORDING(deleteTexture(texture));
    writeOpcode(kCmdDeleteTexture);
    writeItem(texture);
}

// ---- frames ----

void ThreadedGraphicsDevice::beginFrame() {
    inFrame = true;
    if (recording && presentPending && worker != nullptr && worker->hasRenderThread()) {
        worker->waitFrameSemaphore();
        presentPending = false;
    }
    VIREO_FORWARD_UNLESS_RECORDING(beginFrame());
    writeOpcode(kCmdBeginFrame);
}

void ThreadedGraphicsDevice::endFrame() {
    if (!inFrame) {
        return;
    }
    inFrame = false;
    VIREO_FORWARD_UNLESS_RECORDING(endFrame());
    writeOpcode(kCmdEndFrame);
}

void ThreadedGraphicsDevice::presentFrame(const PresentParameters* parameters) {
    VIREO_FORWARD_UNLESS_RECORDING(presentFrame(parameters));
    if (activeColorSurface != nullptr) {
        activeColorSurface->loadState = kSurfaceLoadUndefined;
    }
    if (activeDepthSurface != nullptr) {
        activeDepthSurface->loadState = kSurfaceLoadUndefined;
    }
    present();
}

void ThreadedGraphicsDevice::present() {
    VIREO_FORWARD_UNLESS_RECORDING(present());
    const bool signal = !presentPending;
    presentPending = true;
    presentCount += 1;
    struct {
        uint8_t signal;
        uint8_t hasParameters;
        uint8_t padding[2];
        uint32_t frame;
    } item{static_cast<uint8_t>(signal), 0, {}, presentCount};
    writeOpcode(kCmdPresentFrame);
    writeItem(item);
    submit();
}

void ThreadedGraphicsDevice::finishRendering() {
    VIREO_FORWARD_UNLESS_RECORDING(finishRendering());
    writeOpcode(kCmdFinishRendering);
    submitAndWait();
}

// ---- immediate mode ----

void ThreadedGraphicsDevice::immediateVertex(float x, float y, float z) {
    VIREO_FORWARD_UNLESS_RECORDING(immediateVertex(x, y, z));
    writeOpcode(kCmdImmediateVertex);
    writeItem(std::array<float, 3>{x, y, z});
    submit();
}

void ThreadedGraphicsDevice::immediateNormal(float x, float y, float z) {
    VIREO_FORWARD_UNLESS_RECORDING(immediateNormal(x, y, z));
    writeOpcode(kCmdImmediateNormal);
    writeItem(std::array<float, 3>{x, y, z});
}

void ThreadedGraphicsDevice::immediateColor(float r, float g, float b, float a) {
    VIREO_FORWARD_UNLESS_RECORDING(immediateColor(r, g, b, a));
    writeOpcode(kCmdImmediateColor);
    writeItem(ColorRGBA{r, g, b, a});
}

void ThreadedGraphicsDevice::immediateTexCoordAll(float s, float t, float r) {
    VIREO_FORWARD_UNLESS_RECORDING(immediateTexCoordAll(s, t, r));
    writeOpcode(kCmdImmediateTexCoordAll);
    writeItem(std::array<float, 3>{s, t, r});
}

void ThreadedGraphicsDevice::immediateTexCoord(int32_t unit, float s, float t, float r) {
    VIREO_FORWARD_UNLESS_RECORDING(immediateTexCoord(unit, s, t, r));
    struct {
        int32_t unit;
        float s, t, r;
    } item{unit, s, t, r};
    writeOpcode(kCmdImmediateTexCoord);
    writeItem(item);
}

void ThreadedGraphicsDevice::immediateBegin(int32_t primitive) {
    VIREO_FORWARD_UNLESS_RECORDING(immediateBegin(primitive));
    writeOpcode(kCmdImmediateBegin);
    writeItem(primitive);
    submit();
}

void ThreadedGraphicsDevice::immediateEnd() {
    VIREO_FORWARD_UNLESS_RECORDING(immediateEnd());
    writeOpcode(kCmdImmediateEnd);
    submit();
}

// ---- statistics ----

void ThreadedGraphicsDevice::resetFrameStats() {
    GraphicsDevice::resetFrameStats();
    VIREO_FORWARD_UNLESS_RECORDING(resetFrameStats());
    writeOpcode(kCmdResetFrameStats);
}

void ThreadedGraphicsDevice::beginFrameStats() {
    GraphicsDevice::beginFrameStats();
    VIREO_FORWARD_UNLESS_RECORDING(beginFrameStats());
    writeOpcode(kCmdBeginRenderThreadTiming);
}

void ThreadedGraphicsDevice::endFrameStats() {
    GraphicsDevice::endFrameStats();
    VIREO_FORWARD_UNLESS_RECORDING(endFrameStats());
    writeOpcode(kCmdEndRenderThreadTiming);
}

void ThreadedGraphicsDevice::saveFrameStats() {
    GraphicsDevice::saveFrameStats();
    VIREO_FORWARD_UNLESS_RECORDING(saveFrameStats());
    writeOpcode(kCmdSaveFrameStats);
}

void ThreadedGraphicsDevice::restoreFrameStats() {
    GraphicsDevice::restoreFrameStats();
    VIREO_FORWARD_UNLESS_RECORDING(restoreFrameStats());
    writeOpcode(kCmdRestoreFrameStats);
}

void ThreadedGraphicsDevice::fetchFrameStats() {
    if (!recording || worker == nullptr || !worker->hasRenderThread()) {
        if (realDevice != nullptr) {
            realDevice->fetchFrameStats();
            frameStats = realDevice->getFrameStats();
        }
        return;
    }
    worker->fetchWorkerStats(frameStats);
    writeOpcode(kCmdPublishFrameStats);
}

void ThreadedGraphicsDevice::setStereoTarget(int32_t eye) {
    VIREO_FORWARD_UNLESS_RECORDING(setStereoTarget(eye));
    writeOpcode(kCmdSetStereoTarget);
    writeItem(eye);
}

void ThreadedGraphicsDevice::destroyComputeBuffers(int32_t count, ComputeHandle* const* handles) {
    if (count < 0 || count > kMaxCommandArrayEntries) {
        VIREO_REPORT_ERROR("destroyComputeBuffers takes at most 16 buffers; the call is refused");
        return;
    }
    VIREO_FORWARD_UNLESS_RECORDING(destroyComputeBuffers(count, handles));
    writeOpcode(kCmdDestroyComputeBuffers);
    writeItem(count);
    for (int32_t i = 0; i < count; ++i) {
        const ComputeHandle handle = handles[i] != nullptr ? *handles[i] : 0;
        writeItem(handle);
        if (handles[i] != nullptr) {
            *handles[i] = 0;
        }
    }
    submit();
}

// ---- command capture ----

bool ThreadedGraphicsDevice::beginCommandCapture() {
    if (captureDepth > 0) {
        VIREO_REPORT_ERROR("A command capture is already open; captures do not nest here");
        return false;
    }
    if (!captureBuffer.create(kStreamModeGrowable, 4096)) {
        return false;
    }
    captureDepth = 1;
    capturing = 1;
    recording = true;
    currentBuffer = &captureBuffer;
    return true;
}

bool ThreadedGraphicsDevice::endCommandCapture(CapturedCommandList** out) {
    if (out != nullptr) {
        *out = nullptr;
    }
    if (captureDepth == 0) {
        VIREO_REPORT_ERROR("endCommandCapture without an open capture");
        return false;
    }
    writeOpcode(kCmdReturnFromCapturedList);
    auto* list = new CapturedCommandList(captureBuffer.getBuffer(), captureBuffer.getCurrentSize());
    captureBuffer.destroy();
    captureDepth = 0;
    capturing = 0;
    recording = threaded && ownershipDepth == 0;
    currentBuffer = &mainBuffer;
    if (out == nullptr) {
        list->release();
        return true;
    }
    *out = list;
    return true;
}

void ThreadedGraphicsDevice::callCapturedList(CapturedCommandList* list) {
    if (list == nullptr) {
        return;
    }
    if (recording) {
        list->retain();
        writeOpcode(kCmdCallCapturedList);
        writePointer(list);
        submit();
        return;
    }
    if (worker != nullptr && realDevice != nullptr) {
        worker->runCapturedList(list);
    }
}

// ---- fences and ownership ----

int32_t ThreadedGraphicsDevice::insertCpuFence() {
    if (!threaded) {
        return 0;
    }
    writeOpcode(kCmdCpuFence);
    submit();
    lastFence += 1;
    return lastFence;
}

int32_t ThreadedGraphicsDevice::getNextCpuFence() {
    return threaded ? lastFence + 1 : 0;
}

void ThreadedGraphicsDevice::waitOnCpuFence(int32_t fence) {
    if (!threaded || worker == nullptr) {
        return;
    }
    if (static_cast<int32_t>(static_cast<uint32_t>(fence) - static_cast<uint32_t>(lastFence)) > 0) {
        VIREO_REPORT_ERROR("A CPU fence that was never inserted cannot be waited on");
        return;
    }
    worker->waitForWorkerFence(fence);
}

void ThreadedGraphicsDevice::acquireThreadOwnership() {
    if (!threaded || worker == nullptr || !worker->hasRenderThread()) {
        return;
    }
    ownershipDepth += 1;
    if (ownershipDepth > 1) {
        return;
    }
    writeOpcode(kCmdReleaseThreadOwnership);
    submitAndWait();
    realDevice->acquireThreadOwnership();
    claimGraphicsDeviceThread();
    recording = false;
}

void ThreadedGraphicsDevice::releaseThreadOwnership() {
    if (!threaded || worker == nullptr || !worker->hasRenderThread() || ownershipDepth == 0) {
        return;
    }
    ownershipDepth -= 1;
    if (ownershipDepth > 0) {
        return;
    }
    realDevice->releaseThreadOwnership();
    recording = true;
    writeOpcode(kCmdAcquireThreadOwnership);
    submitAndWait();
}

int32_t ThreadedGraphicsDevice::getPendingFrameCount() {
    if (threaded) {
        return 1;
    }
    return realDevice != nullptr ? realDevice->getPendingFrameCount() : 0;
}

bool ThreadedGraphicsDevice::isValidState() {
    return realDevice == nullptr || realDevice->isValidState();
}

// ---- operations without a command: on the back end under ownership ----

GpuProgram* ThreadedGraphicsDevice::createGpuProgram(int32_t entryCount,
                                                     const GpuProgramParameterEntry* entries,
                                                     const PropertySheet* sheet, bool optionA, bool optionB) {
    return onRealDevice(
        [&](GraphicsDevice& d) { return d.createGpuProgram(entryCount, entries, sheet, optionA, optionB); });
}

void ThreadedGraphicsDevice::destroyGpuProgram(GpuProgram** program) {
    onRealDevice([&](GraphicsDevice& d) { d.destroyGpuProgram(program); });
}

void ThreadedGraphicsDevice::setGpuProgramParameters(const GpuProgramParameterList& parameters,
                                                     const PropertySheet* sheet) {
    onRealDevice([&](GraphicsDevice& d) { d.setGpuProgramParameters(parameters, sheet); });
}

void ThreadedGraphicsDevice::setTextureTransform(int32_t unit, int32_t dimension, int32_t texGenMode,
                                                 bool identity, const Matrix4x4& matrix) {
    onRealDevice(
        [&](GraphicsDevice& d) { d.setTextureTransform(unit, dimension, texGenMode, identity, matrix); });
}

void ThreadedGraphicsDevice::setTextureCombiners(int32_t value, const char* text) {
    onRealDevice([&](GraphicsDevice& d) { d.setTextureCombiners(value, text); });
}

void ThreadedGraphicsDevice::setMaterialPropertyBlock(const MaterialPropertyBlock* block) {
    onRealDevice([&](GraphicsDevice& d) { d.setMaterialPropertyBlock(block); });
}

GpuProgram* ThreadedGraphicsDevice::createProgramFromSource(const String& source, int32_t kind) {
    return onRealDevice([&](GraphicsDevice& d) { return d.createProgramFromSource(source, kind); });
}

void ThreadedGraphicsDevice::setStagePrograms(const StageProgramSet& programs, int32_t variant) {
    onRealDevice([&](GraphicsDevice& d) { d.setStagePrograms(programs, variant); });
}

void ThreadedGraphicsDevice::releaseProgramHandle(int32_t handle) {
    onRealDevice([&](GraphicsDevice& d) { d.releaseProgramHandle(handle); });
}

void ThreadedGraphicsDevice::destroyShaderProgram(GpuProgram* program) {
    onRealDevice([&](GraphicsDevice& d) { d.destroyShaderProgram(program); });
}

VertexBuffer* ThreadedGraphicsDevice::createVertexBuffer() {
    return onRealDevice([&](GraphicsDevice& d) { return d.createVertexBuffer(); });
}

void ThreadedGraphicsDevice::deleteVertexBuffer(VertexBuffer* buffer) {
    onRealDevice([&](GraphicsDevice& d) { d.deleteVertexBuffer(buffer); });
}

DynamicVertexBuffer* ThreadedGraphicsDevice::getDynamicVertexBuffer() {
    return onRealDevice([&](GraphicsDevice& d) { return d.getDynamicVertexBuffer(); });
}

void ThreadedGraphicsDevice::createRenderColorSurface(RenderSurfaceHandle& out, TextureId texture,
                                                      int32_t width, int32_t height, int32_t sampleCount,
                                                      int32_t depth, int32_t format, int32_t dimension,
                                                      int32_t flags) {
    onRealDevice([&](GraphicsDevice& d) {
        d.createRenderColorSurface(out, texture, width, height, sampleCount, depth, format, dimension, flags);
    });
}

void ThreadedGraphicsDevice::createRenderDepthSurface(RenderSurfaceHandle& out, TextureId texture,
                                                      int32_t width, int32_t height, int32_t sampleCount,
                                                      int32_t dimension, int32_t depthFormat, int32_t flags) {
    onRealDevice([&](GraphicsDevice& d) {
        d.createRenderDepthSurface(out, texture, width, height, sampleCount, dimension, depthFormat, flags);
    });
}

void ThreadedGraphicsDevice::destroyRenderSurface(RenderSurfaceHandle* surface) {
    onRealDevice([&](GraphicsDevice& d) { d.destroyRenderSurface(surface); });
}

void ThreadedGraphicsDevice::setRenderTargets(int32_t colorCount, const RenderSurfaceHandle* colors,
                                              RenderSurfaceHandle depth, int32_t mipLevel, int32_t cubeFace,
                                              uint32_t flags) {
    onRealDevice(
        [&](GraphicsDevice& d) { d.setRenderTargets(colorCount, colors, depth, mipLevel, cubeFace, flags); });
}

void ThreadedGraphicsDevice::setRenderTargetsWithoutFlags(int32_t colorCount,
                                                          const RenderSurfaceHandle* colors,
                                                          RenderSurfaceHandle depth, int32_t mipLevel,
                                                          int32_t cubeFace) {
    onRealDevice([&](GraphicsDevice& d) {
        d.setRenderTargetsWithoutFlags(colorCount, colors, depth, mipLevel, cubeFace);
    });
}

RenderSurfaceHandle ThreadedGraphicsDevice::getBackBufferColorSurface() {
    return onRealDevice([&](GraphicsDevice& d) { return d.getBackBufferColorSurface(); });
}

RenderSurfaceHandle ThreadedGraphicsDevice::getBackBufferDepthSurface() {
    return onRealDevice([&](GraphicsDevice& d) { return d.getBackBufferDepthSurface(); });
}

void ThreadedGraphicsDevice::uploadTexture2D(TextureId texture, int32_t dimension, const void* data,
                                             int32_t dataSize, int32_t width, int32_t height, int32_t format,
                                             int32_t mipCount, int32_t flags, int32_t skippedMips,
                                             int32_t usageMode, int32_t colorSpace) {
    onRealDevice([&](GraphicsDevice& d) {
        d.uploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount, flags,
                          skippedMips, usageMode, colorSpace);
    });
}

bool ThreadedGraphicsDevice::readPixels(int32_t x, int32_t y, int32_t width, int32_t height,
                                        void* destination) {
    return onRealDevice([&](GraphicsDevice& d) { return d.readPixels(x, y, width, height, destination); });
}

void* ThreadedGraphicsDevice::getNativeDevice() {
    return onRealDevice([&](GraphicsDevice& d) { return d.getNativeDevice(); });
}

} // namespace vireo
