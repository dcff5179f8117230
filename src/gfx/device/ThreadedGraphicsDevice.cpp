/*
 * Puts a recording front end before a back end device: while recording is set, a call is written
 * as a command into a stream that a CommandReplayer plays on the back end, and otherwise it goes
 * straight to realDevice. An open capture redirects the commands from mainBuffer into a ring of
 * its own, which ends up as a CapturedCommandList. Calls that need an answer either record a
 * command and wait for the render thread, or take the back end over for a moment through
 * onRealDevice. Handles given out in threaded mode are proxies whose back end object is filled in
 * later, so an object can be named in commands before it exists. The order of commands in the
 * stream is the order in which the back end sees them, and a payload's layout is a contract with
 * the code that reads it.
 */
#include "gfx/device/ThreadedGraphicsDevice.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Thread.h"
#include "gfx/device/CapturePropertySource.h"
#include "gfx/device/CapturedCommandList.h"
#include "gfx/device/CommandReplayer.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/SkinningJob.h"
#include "gfx/device/ThreadedResources.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <type_traits>

namespace vireo {

namespace {

// The map keys of the state descriptors: their field bytes, without the padding between fields (whose
// contents are not defined).
template <typename... Fields> std::string fieldKey(const Fields&... fields) {
    // The string serves as a byte container: append takes an explicit size, so zero bytes inside a
    // field are kept. The fields have fixed sizes, so joining them without separators stays
    // unambiguous. Keys compare by bits, so two values that compare equal but differ in their bits
    // get separate keys.
    std::string key;
    (key.append(reinterpret_cast<const char*>(&fields), sizeof(fields)), ...);
    return key;
}
// The fields are listed by hand here and in the overloads below. A field added to a descriptor has
// to be added to its list as well, or two states that differ in that field alone would share one
// proxy and the second would draw with the first one's settings.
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

// The common payload of the viewport and scissor commands: x, y, width and height in that order.
struct Rect4 {
    int32_t values[4];
};

} // namespace

// Three set-ups come out of the two flags. Threaded with a worker records into a cross-thread
// ring, threaded with noWorker records for a reader elsewhere, and unthreaded creates no stream at
// all and starts with recording off, so calls go directly to the back end. A bufferSize of 0 or
// below selects the default size.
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
        // The worker is handed the address of mainBuffer, which is why the stream is set up first.
        // With noWorker the pointer stays null, and createRealDevice and adoptRealDevice then
        // return false.
        worker = std::make_unique<CommandReplayer>(&mainBuffer);
    }
    dynamicBufferProxy = std::make_unique<ThreadedDynamicVertexBuffer>(this);
    // The back-buffer proxies: no back end exists yet, so their handle stays null and names the back end's
    // back buffer whenever it is resolved.
    backBufferColorProxy = std::make_unique<ThreadedRenderSurface>();
    backBufferColorProxy->isColor = 1;
    backBufferColorProxy->isBackBuffer = 1;
    backBufferDepthProxy = std::make_unique<ThreadedRenderSurface>();
    backBufferDepthProxy->isBackBuffer = 1;
    activeColorSurface = backBufferColorProxy.get();
    activeDepthSurface = backBufferDepthProxy.get();
    bindBackBufferSurfaces();
    // Until a back end is made or adopted, the neutral values of the null case stand in for its
    // capabilities.
    copyCapabilitiesFrom(nullptr);
}

ThreadedGraphicsDevice::~ThreadedGraphicsDevice() {
    if (threaded && worker != nullptr && worker->hasRenderThread()) {
        // If a capture were still open, the stop command would land in its ring and the render
        // thread would not see it, so the main stream is selected first. The wait then lets
        // everything recorded before the stop be played ahead of the teardown below.
        currentBuffer = &mainBuffer;
        writeOpcode(kCmdStop);
        submitAndWait();
    }
    // The worker joins the render thread and destroys the back end; the state proxies outlive every
    // command that names them.
    dynamicBufferProxy.reset();
    worker.reset();
    // The pointer is not an owner: the back end went with the worker, so it is cleared and not
    // deleted.
    realDevice = nullptr;
}

bool ThreadedGraphicsDevice::createRealDevice(RendererType type, bool alternateD3D9Mode) {
    if (worker == nullptr) {
        return false;
    }
    // A failed creation returns null, and copyCapabilitiesFrom then falls back to the neutral
    // values, so the capabilities never describe a back end that does not exist.
    realDevice = worker->createRealDevice(type, threaded, alternateD3D9Mode);
    copyCapabilitiesFrom(realDevice);
    return realDevice != nullptr;
}

bool ThreadedGraphicsDevice::adoptRealDevice(GraphicsDevice* device) {
    if (worker == nullptr) {
        return false;
    }
    // Works like createRealDevice, except that the worker takes over a device that the caller has
    // already made.
    realDevice = worker->adoptRealDevice(device, threaded);
    copyCapabilitiesFrom(realDevice);
    return realDevice != nullptr;
}

// Copies the values that callers read from the front end without asking the back end each time. A
// null back end sets four of them to neutral values and leaves the others, the screen size among
// them, as they were.
void ThreadedGraphicsDevice::copyCapabilitiesFrom(GraphicsDevice* backEnd) {
    if (backEnd == nullptr) {
        rendererType = 0;
        isOpenGLStyle = 1;
        hasHalfTexelOffset = 0;
        maxBufferedFrames = 1;
        return;
    }
    rendererType = backEnd->rendererType;
    isOpenGLStyle = backEnd->isOpenGLStyle;
    hasHalfTexelOffset = backEnd->hasHalfTexelOffset;
    bindsProgramsPerRenderer = backEnd->bindsProgramsPerRenderer;
    backBufferAntiAliasing = backEnd->backBufferAntiAliasing;
    maxBufferedFrames = backEnd->maxBufferedFrames;
    // The qualified call sets the front end's own size and bypasses any override, so nothing is
    // recorded or sent back to the device the size came from.
    GraphicsDevice::setScreenSize(backEnd->getScreenWidth(), backEnd->getScreenHeight());
}

// Publishes what was written and blocks until the render thread has worked through it. Several
// callers put the addresses of local variables into their commands and rely on this wait to keep
// those variables alive until the replay has written to them. Without a render thread it publishes
// and returns at once.
void ThreadedGraphicsDevice::submitAndWait() {
    mainBuffer.commitWrite();
    if (worker != nullptr && worker->hasRenderThread()) {
        worker->waitForRenderWorker();
    }
}

// Runs the given callable on the back end from the calling thread, with thread ownership held for
// exactly that long. Taking ownership waits for the render thread to play what was recorded
// before, so the call keeps its place in the order, at the price of a full stall in each
// direction. The call happens now even while a capture is open and does not become part of the
// captured list.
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
            // Without a back end the caller gets a value-initialized result: null for a pointer, 0
            // for a number.
            return Result{};
        }
    }
    // The scope object gives ownership back in its destructor, after the return expression below
    // has been evaluated, so the result is fetched while the back end is still held. Calls may
    // nest, since acquireThreadOwnership counts its depth.
    OwnershipScope scope(*this);
    return call(*realDevice);
}

// Gives out one proxy for each distinct descriptor. A second request with equal fields finds the
// first proxy in the map and returns the same handle without a new command, so handles of equal
// states can be compared by address. The proxies stay in the map until the device goes, so their
// addresses remain valid in recorded commands.
template <typename Desc>
DeviceStateHandle ThreadedGraphicsDevice::createStateProxy(
    std::map<std::string, std::unique_ptr<ThreadedStateProxy<Desc>>>& proxies, const Desc& desc,
    DeviceCommandOpcode opcode) {
    // Indexing the map inserts an empty slot for a new key, which is what the null test below
    // detects. References into a std::map survive later insertions.
    std::unique_ptr<ThreadedStateProxy<Desc>>& slot = proxies[descriptorKey(desc)];
    if (slot != nullptr) {
        return reinterpret_cast<DeviceStateHandle>(slot.get());
    }
    slot = std::make_unique<ThreadedStateProxy<Desc>>();
    // The description has to be in place before the command is written: the command carries
    // nothing but the proxy's address, and the render thread reads the descriptor through it.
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
    // Made once, on the main stream, also while a capture is open.
    MainStreamScope mainStream(*this);
    // The handle is returned without waiting for the back end's state to exist. That is enough,
    // because a command that uses the state comes later in the stream than the one that makes it.
    writeCommand(opcode, pointerItem(slot.get()));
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

// Shows the pattern of the setters below. The base class call comes first, so the front end's own
// copy of the state follows in both modes. The macro then forwards the call and returns from the
// whole method when nothing is being recorded, with or without a back end, so the lines after it
// run only while recording.
void ThreadedGraphicsDevice::invalidateState() {
    GraphicsDevice::invalidateState();
    VIREO_FORWARD_UNLESS_RECORDING(invalidateState());
    writeOpcode(kCmdInvalidateState);
}

void ThreadedGraphicsDevice::setMaxBufferedFrames(int32_t count) {
    GraphicsDevice::setMaxBufferedFrames(count);
    VIREO_FORWARD_UNLESS_RECORDING(setMaxBufferedFrames(count));
    writeCommand(kCmdSetMaxBufferedFrames, count);
}

void ThreadedGraphicsDevice::clear(uint32_t flags, const ColorRGBA& color, float depth, int32_t stencil) {
    // Clears are counted on the front end at the time of the call, before the two paths split, so
    // both modes count alike.
    if (areFrameStatsRunning()) {
        noteClear(flags);
    }
    VIREO_FORWARD_UNLESS_RECORDING(clear(flags, color, depth, stencil));
    // The fields travel as one block. Their order and sizes have to match what the replay of
    // kCmdClear reads, so both sides must change together.
    struct {
        uint32_t flags;
        ColorRGBA color;
        float depth;
        int32_t stencil;
    } item{flags, color, depth, stencil};
    writeCommand(kCmdClear, item);
    submit();
}

void ThreadedGraphicsDevice::setInvertProjectionMatrix(bool invert) {
    // An unchanged value is dropped before anything is recorded. The comparison has to stand
    // before the base class call, which takes over the new value.
    if (invert == (invertProjection != 0)) {
        return;
    }
    GraphicsDevice::setInvertProjectionMatrix(invert);
    VIREO_FORWARD_UNLESS_RECORDING(setInvertProjectionMatrix(invert));
    // The flag is widened to 32 bits, which keeps the payload a whole number of 4-byte words.
    writeCommand(kCmdSetInvertProjectionMatrix, static_cast<uint32_t>(invert));
}

// The kind of handle depends on the threaded flag: an unthreaded device passes the back end's own
// handle through, a threaded one returns a proxy. The matching setter makes the same distinction,
// so a handle is meaningful only to the device that gave it out. The three creators below follow
// the same rule.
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

// Takes one of three ways. Unthreaded, the handle is already the back end's and is forwarded as it
// is. Threaded but holding ownership, the proxy is translated with realState first. While
// recording, neither macro returns, and the handle is written into the stream just as the caller
// gave it.
void ThreadedGraphicsDevice::setBlendState(DeviceStateHandle state, float alphaReference) {
    if (!threaded) {
        VIREO_FORWARD_UNLESS_RECORDING(setBlendState(state, alphaReference));
    }
    VIREO_FORWARD_UNLESS_RECORDING(setBlendState(realState<BlendStateDesc>(state), alphaReference));
    writeCommand(kCmdSetBlendState, pointerItem(state), alphaReference);
}

void ThreadedGraphicsDevice::setRasterState(DeviceStateHandle state) {
    if (!threaded) {
        VIREO_FORWARD_UNLESS_RECORDING(setRasterState(state));
    }
    VIREO_FORWARD_UNLESS_RECORDING(setRasterState(realState<RasterStateDesc>(state)));
    writeCommand(kCmdSetRasterState, pointerItem(state));
}

void ThreadedGraphicsDevice::setDepthState(DeviceStateHandle state) {
    if (!threaded) {
        VIREO_FORWARD_UNLESS_RECORDING(setDepthState(state));
    }
    VIREO_FORWARD_UNLESS_RECORDING(setDepthState(realState<DepthStateDesc>(state)));
    writeCommand(kCmdSetDepthState, pointerItem(state));
}

void ThreadedGraphicsDevice::setStencilState(DeviceStateHandle state, int32_t reference) {
    if (!threaded) {
        VIREO_FORWARD_UNLESS_RECORDING(setStencilState(state, reference));
    }
    VIREO_FORWARD_UNLESS_RECORDING(setStencilState(realState<StencilStateDesc>(state), reference));
    writeCommand(kCmdSetStencilState, pointerItem(state), reference);
}

void ThreadedGraphicsDevice::setSRGBWrite(bool enabled) {
    GraphicsDevice::setSRGBWrite(enabled);
    VIREO_FORWARD_UNLESS_RECORDING(setSRGBWrite(enabled));
    writeCommand(kCmdSetSRGBWrite, static_cast<uint32_t>(enabled));
}

void ThreadedGraphicsDevice::setInvertCulling(bool invert) {
    VIREO_FORWARD_UNLESS_RECORDING(setInvertCulling(invert));
    writeCommand(kCmdSetInvertCulling, static_cast<uint32_t>(invert));
}

void ThreadedGraphicsDevice::setWireframe(bool wireframe) {
    GraphicsDevice::setWireframe(wireframe);
    VIREO_FORWARD_UNLESS_RECORDING(setWireframe(wireframe));
    writeCommand(kCmdSetWireframe, static_cast<uint32_t>(wireframe));
}

void ThreadedGraphicsDevice::setWorldMatrix(const Matrix4x4& matrix) {
    GraphicsDevice::setWorldMatrix(matrix);
    VIREO_FORWARD_UNLESS_RECORDING(setWorldMatrix(matrix));
    writeCommand(kCmdSetWorldMatrix, matrix);
}

void ThreadedGraphicsDevice::setViewMatrix(const Matrix4x4& matrix) {
    GraphicsDevice::setViewMatrix(matrix);
    VIREO_FORWARD_UNLESS_RECORDING(setViewMatrix(matrix));
    writeCommand(kCmdSetViewMatrix, matrix);
}

void ThreadedGraphicsDevice::setProjectionMatrix(const Matrix4x4& matrix) {
    GraphicsDevice::setProjectionMatrix(matrix);
    VIREO_FORWARD_UNLESS_RECORDING(setProjectionMatrix(matrix));
    writeCommand(kCmdSetProjectionMatrix, matrix);
}

void ThreadedGraphicsDevice::setStateVectorW(float w) {
    GraphicsDevice::setStateVectorW(w);
    VIREO_FORWARD_UNLESS_RECORDING(setStateVectorW(w));
    writeCommand(kCmdSetStateVectorW, w);
}

// The padding is spelled out and zeroed, so the 4 + 1 + 3 = 8 bytes of the payload hold no
// undefined bytes and the size does not depend on what the compiler would insert.
void ThreadedGraphicsDevice::setNormalizationAndBackface(int32_t mode, bool backface) {
    VIREO_FORWARD_UNLESS_RECORDING(setNormalizationAndBackface(mode, backface));
    struct {
        int32_t mode;
        uint8_t backface;
        uint8_t padding[3];
    } item{mode, static_cast<uint8_t>(backface), {}};
    writeCommand(kCmdSetNormalizationAndBackface, item);
}

void ThreadedGraphicsDevice::setFixedFunctionLighting(bool on, bool separateSpecular,
                                                      int32_t colorMaterialMode) {
    VIREO_FORWARD_UNLESS_RECORDING(setFixedFunctionLighting(on, separateSpecular, colorMaterialMode));
    // Two flag bytes and two padding bytes put colorMaterialMode at offset 4, on its natural
    // alignment.
    struct {
        uint8_t on;
        uint8_t separateSpecular;
        uint8_t padding[2];
        int32_t colorMaterialMode;
    } item{static_cast<uint8_t>(on), static_cast<uint8_t>(separateSpecular), {}, colorMaterialMode};
    writeCommand(kCmdSetFixedFunctionLighting, item);
}

void ThreadedGraphicsDevice::setMaterial(const ColorRGBA& ambient, const ColorRGBA& diffuse,
                                         const ColorRGBA& specular, const ColorRGBA& emissive,
                                         float shininess) {
    VIREO_FORWARD_UNLESS_RECORDING(setMaterial(ambient, diffuse, specular, emissive, shininess));
    // setMaterialWithPropertyRefs writes the same command with the same layout and patches it by
    // offset: the colours at 0, 16, 32 and 48, the shininess at 64. A change to this struct must
    // be made there too.
    struct {
        ColorRGBA colors[4];
        float shininess;
    } item{{ambient, diffuse, specular, emissive}, shininess};
    writeCommand(kCmdSetMaterial, item);
}

void ThreadedGraphicsDevice::setColor(const ColorRGBA& color) {
    VIREO_FORWARD_UNLESS_RECORDING(setColor(color));
    writeCommand(kCmdSetColor, color);
}

void ThreadedGraphicsDevice::setViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    GraphicsDevice::setViewport(x, y, width, height);
    VIREO_FORWARD_UNLESS_RECORDING(setViewport(x, y, width, height));
    writeCommand(kCmdSetViewport, Rect4{{x, y, width, height}});
}

void ThreadedGraphicsDevice::setScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    GraphicsDevice::setScissorRect(x, y, width, height);
    VIREO_FORWARD_UNLESS_RECORDING(setScissorRect(x, y, width, height));
    writeCommand(kCmdSetScissorRect, Rect4{{x, y, width, height}});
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
    writeCommand(kCmdSetTexture, item);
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
    writeCommand(kCmdSetTextureParams, item);
    submit();
}

// ---- lights and fog ----

void ThreadedGraphicsDevice::disableLights(int32_t firstIndex) {
    GraphicsDevice::disableLights(firstIndex);
    VIREO_FORWARD_UNLESS_RECORDING(disableLights(firstIndex));
    writeCommand(kCmdDisableLights, firstIndex);
}

void ThreadedGraphicsDevice::setLight(int32_t index, const DeviceLightRecord& light) {
    // There are eight light slots, 0 to 7. Any other index is ignored before the front end's own
    // copy is touched, so neither side sees it.
    if (index < 0 || index > 7) {
        return;
    }
    GraphicsDevice::setLight(index, light);
    VIREO_FORWARD_UNLESS_RECORDING(setLight(index, light));
    writeCommand(kCmdSetLight, index, light);
}

void ThreadedGraphicsDevice::setAmbient(const ColorRGBA& color) {
    GraphicsDevice::setAmbient(color);
    VIREO_FORWARD_UNLESS_RECORDING(setAmbient(color));
    writeCommand(kCmdSetAmbient, color);
}

void ThreadedGraphicsDevice::enableFog(const FogRecord& fog) {
    GraphicsDevice::enableFog(fog);
    VIREO_FORWARD_UNLESS_RECORDING(enableFog(fog));
    // writeCommand returns the offset of the payload in the stream, or kNoPayload when there is
    // none. A capture remembers the offset of its latest fog record, so a second enableFog in the
    // same capture replaces the first one's offset.
    const uint32_t payload = writeCommand(kCmdEnableFog, fog);
    if (captureDepth > 0 && payload != kNoPayload) {
        currentRecord().fogRecordOffset = static_cast<int32_t>(payload);
    }
}

void ThreadedGraphicsDevice::disableFog() {
    GraphicsDevice::disableFog();
    VIREO_FORWARD_UNLESS_RECORDING(disableFog());
    writeOpcode(kCmdDisableFog);
    // Replaces the offset left by an earlier enableFog in this capture. Without this the record
    // would still point at a fog that has since been switched off.
    if (captureDepth > 0) {
        currentRecord().fogRecordOffset = kFogOffsetDisabled;
    }
}

void ThreadedGraphicsDevice::addDrawStats(int32_t primitives, int32_t vertices, int32_t draws) {
    VIREO_FORWARD_UNLESS_RECORDING(addDrawStats(primitives, vertices, draws));
    struct {
        int32_t primitives, vertices, draws;
    } item{primitives, vertices, draws};
    writeCommand(kCmdAddDrawStats, item);
    submit();
}

// ---- GPU skinning ----

namespace {

// The back end's buffer behind a vertex buffer the engine names (a front-end proxy or, when the engine
// holds one, the back end's own buffer).
VertexBuffer* backEndVertexBuffer(VertexBuffer* buffer) {
    // A dynamic_cast of null gives null, so a null buffer comes back as null through the second
    // branch.
    auto* proxy = dynamic_cast<ThreadedVertexBuffer*>(buffer);
    return proxy != nullptr ? proxy->getRealBuffer() : buffer;
}

// Unlike the vertex buffer helper above, a buffer that is not a front-end proxy gives null here
// and is not passed through. The callers below take null as a reason to drop the call, which also
// covers a null argument.
GpuSkinningBuffer* backEndSkin(GpuSkinningBuffer* buffer) {
    auto* proxy = dynamic_cast<ThreadedGpuSkinningBuffer*>(buffer);
    return proxy != nullptr ? proxy->getRealBuffer() : nullptr;
}

} // namespace

GpuSkinningBuffer* ThreadedGraphicsDevice::createGpuSkinningBuffer() {
    // The back end is asked directly on the calling thread, without a command. A null answer, or
    // no back end, means that no proxy is made, so a caller can take null as skinning on the GPU
    // being unavailable.
    GpuSkinningBuffer* real = realDevice != nullptr ? realDevice->createGpuSkinningBuffer() : nullptr;
    if (real == nullptr) {
        return nullptr;
    }
    return VIREO_NEW(ThreadedGpuSkinningBuffer, kMemLabelGfxDevice, real);
}

void ThreadedGraphicsDevice::deleteGpuSkinningBuffer(GpuSkinningBuffer* buffer) {
    // The back end's buffer must be read out before the proxy is deleted below. The proxy dies at
    // once on the calling thread, while the buffer behind it lives until the render thread reaches
    // the command, after the earlier commands that still use it.
    GpuSkinningBuffer* real = backEndSkin(buffer);
    if (real == nullptr) {
        return;
    }
    VIREO_DELETE(static_cast<ThreadedGpuSkinningBuffer*>(buffer), kMemLabelGfxDevice);
    if (!threaded) {
        realDevice->deleteGpuSkinningBuffer(real);
        return;
    }
    MainStreamScope mainStream(*this);
    writeCommand(kCmdDeleteGpuSkinningBuffer, pointerItem(real));
    submit();
}

void ThreadedGraphicsDevice::applyGpuSkinning(GpuSkinningBuffer* buffer, bool flag) {
    GpuSkinningBuffer* real = backEndSkin(buffer);
    if (real == nullptr) {
        return;
    }
    if (!threaded) {
        real->setDestination(backEndVertexBuffer(buffer->getDestination()));
        realDevice->applyGpuSkinning(real, flag);
        return;
    }
    // The destination is looked up now, while recording, so a later change of the buffer's
    // destination does not affect this command. It travels as the proxy's box, or as null when the
    // destination is not a front-end vertex buffer.
    auto* destination = dynamic_cast<ThreadedVertexBuffer*>(buffer->getDestination());
    // Being on the main stream, the skinning runs once, in its recorded place, and is not repeated
    // when a surrounding capture is replayed.
    MainStreamScope mainStream(*this);
    writeCommand(kCmdApplyGpuSkinning, pointerItem(real),
                 pointerItem(destination != nullptr ? destination->getBox() : nullptr),
                 static_cast<int32_t>(flag ? 1 : 0));
    submit();
}

void ThreadedGraphicsDevice::updateGpuSkinningSource(GpuSkinningBuffer* buffer, int32_t size,
                                                     const void* data, bool flag) {
    GpuSkinningBuffer* real = backEndSkin(buffer);
    if (real == nullptr) {
        return;
    }
    // A size of 0 with null data is accepted and updates nothing but the header; a null pointer
    // with a positive size would be read from while streaming, so it is refused before anything is
    // written.
    if (size < 0 || (size > 0 && data == nullptr)) {
        VIREO_REPORT_ERROR("GPU skinning: source vertices need a size of at least 0 and data for that size");
        return;
    }
    if (!threaded) {
        realDevice->updateGpuSkinningSource(real, size, data, flag);
        return;
    }
    MainStreamScope mainStream(*this);
    // The header with the size goes first and the vertex bytes follow, so the reader knows how
    // much to take. Nothing else may be written between the two.
    writeCommand(kCmdUpdateGpuSkinningSource, pointerItem(real), size, static_cast<int32_t>(flag ? 1 : 0));
    writeStreamedArray(data, static_cast<uint32_t>(size));
    submit();
}

void ThreadedGraphicsDevice::setGpuSkinningBones(GpuSkinningBuffer* buffer, int32_t count,
                                                 const Matrix4x4* bones) {
    GpuSkinningBuffer* real = backEndSkin(buffer);
    if (real == nullptr) {
        return;
    }
    // The upper bound also keeps the byte count below within 32 bits: at 64 bytes a matrix, 65536
    // bones make 4194304 bytes.
    if (count < 0 || count > kMaxGpuSkinningBones || (count > 0 && bones == nullptr)) {
        VIREO_REPORT_ERROR("GPU skinning: the bone count must lie in 0 to 65536 with a matrix for each bone");
        return;
    }
    if (!threaded) {
        realDevice->setGpuSkinningBones(real, count, bones);
        return;
    }
    MainStreamScope mainStream(*this);
    writeCommand(kCmdSetGpuSkinningBones, pointerItem(real), count);
    writeStreamedArray(bones, static_cast<uint32_t>(count) * sizeof(Matrix4x4));
    submit();
}

void ThreadedGraphicsDevice::deleteTexture(TextureId texture) {
    VIREO_FORWARD_UNLESS_RECORDING(deleteTexture(texture));
    writeCommand(kCmdDeleteTexture, texture);
}

// ---- frames ----

void ThreadedGraphicsDevice::beginFrame() {
    inFrame = true;
    // Waits for the render thread to reach the last signalling present, which keeps the front end
    // from running further and further ahead. The flag is cleared after the wait, so the next
    // present signals again.
    if (recording && presentPending && worker != nullptr && worker->hasRenderThread()) {
        worker->waitFrameSemaphore();
        presentPending = false;
    }
    VIREO_FORWARD_UNLESS_RECORDING(beginFrame());
    writeOpcode(kCmdBeginFrame);
}

void ThreadedGraphicsDevice::endFrame() {
    // An endFrame without a beginFrame is dropped, and so is a second one in a row, so the stream
    // holds no end without its begin.
    if (!inFrame) {
        return;
    }
    inFrame = false;
    VIREO_FORWARD_UNLESS_RECORDING(endFrame());
    writeOpcode(kCmdEndFrame);
}

void ThreadedGraphicsDevice::presentFrame(const PresentParameters* parameters) {
    VIREO_FORWARD_UNLESS_RECORDING(presentFrame(parameters));
    // After a present the contents of the active surfaces count as undefined. The marks are set on
    // the proxies on the calling thread, since front end code reads them there.
    if (activeColorSurface != nullptr) {
        activeColorSurface->loadState = kSurfaceLoadUndefined;
    }
    if (activeDepthSurface != nullptr) {
        activeDepthSurface->loadState = kSurfaceLoadUndefined;
    }
    recordPresent(parameters);
}

void ThreadedGraphicsDevice::present() {
    VIREO_FORWARD_UNLESS_RECORDING(present());
    recordPresent(nullptr);
}

void ThreadedGraphicsDevice::recordPresent(const PresentParameters* parameters) {
    // Only the first present since the last beginFrame asks for a signal, because beginFrame waits
    // once. Two presents in a row carry signal 1 and signal 0; if both signalled, the surplus
    // signal would let a later beginFrame pass without waiting.
    const bool signal = !presentPending;
    presentPending = true;
    presentCount += 1;
    const struct {
        uint8_t signal;
        uint8_t hasParameters;
        uint8_t padding[2];
        uint32_t frame;
    } item{
        static_cast<uint8_t>(signal), static_cast<uint8_t>(parameters != nullptr ? 1 : 0), {}, presentCount};
    // The parameters follow the item only when hasParameters is 1, so the reader has to test that
    // byte before it reads on.
    if (parameters != nullptr) {
        writeCommand(kCmdPresentFrame, item, *parameters);
    } else {
        writeCommand(kCmdPresentFrame, item);
    }
    submitNow();
}

void ThreadedGraphicsDevice::finishRendering() {
    if (!blocksOnRenderThread()) {
        if (realDevice != nullptr) {
            realDevice->finishRendering();
        }
        return;
    }
    // The command goes to the main stream even inside a capture. In the captured list it would not
    // be played now, and the wait would end without the rendering being finished.
    MainStreamScope mainStream(*this);
    writeOpcode(kCmdFinishRendering);
    submitAndWait();
}

// ---- immediate mode ----

void ThreadedGraphicsDevice::immediateVertex(float x, float y, float z) {
    // immediatePrimitive is -1 outside a begin and end pair, so stray vertices are not counted.
    // The count feeds the draw statistics in immediateEnd and does not travel with the command.
    if (immediatePrimitive >= 0) {
        ++immediateVertexCount;
    }
    VIREO_FORWARD_UNLESS_RECORDING(immediateVertex(x, y, z));
    // The primitive's begin and end publish: a vertex only adds to the batch.
    writeCommand(kCmdImmediateVertex, std::array<float, 3>{x, y, z});
}

void ThreadedGraphicsDevice::immediateNormal(float x, float y, float z) {
    VIREO_FORWARD_UNLESS_RECORDING(immediateNormal(x, y, z));
    writeCommand(kCmdImmediateNormal, std::array<float, 3>{x, y, z});
}

void ThreadedGraphicsDevice::immediateColor(float r, float g, float b, float a) {
    VIREO_FORWARD_UNLESS_RECORDING(immediateColor(r, g, b, a));
    writeCommand(kCmdImmediateColor, ColorRGBA{r, g, b, a});
}

void ThreadedGraphicsDevice::immediateTexCoordAll(float s, float t, float r) {
    VIREO_FORWARD_UNLESS_RECORDING(immediateTexCoordAll(s, t, r));
    writeCommand(kCmdImmediateTexCoordAll, std::array<float, 3>{s, t, r});
}

void ThreadedGraphicsDevice::immediateTexCoord(int32_t unit, float s, float t, float r) {
    VIREO_FORWARD_UNLESS_RECORDING(immediateTexCoord(unit, s, t, r));
    struct {
        int32_t unit;
        float s, t, r;
    } item{unit, s, t, r};
    writeCommand(kCmdImmediateTexCoord, item);
}

void ThreadedGraphicsDevice::immediateBegin(int32_t primitive) {
    // A new begin starts the count over, even if the previous primitive was never ended.
    immediatePrimitive = primitive;
    immediateVertexCount = 0;
    VIREO_FORWARD_UNLESS_RECORDING(immediateBegin(primitive));
    writeCommand(kCmdImmediateBegin, primitive);
    submit();
}

void ThreadedGraphicsDevice::immediateEnd() {
    // The whole primitive counts as one draw, and an empty one as none. The counting has to come
    // before the reset below, which clears the primitive type and the vertex count it uses.
    if (immediatePrimitive >= 0 && immediateVertexCount > 0) {
        beforeDraw(false);
        countDraw(immediatePrimitive, immediateVertexCount, immediateVertexCount);
    }
    immediatePrimitive = -1;
    immediateVertexCount = 0;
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

// The front end starts its own statistics and has the back end start its timing in the recorded
// order. The two sets of numbers are kept apart until fetchFrameStats brings them together.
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
    // Without a render thread, or while the calling thread holds the back end, the back end's
    // numbers are fetched at once and replace the front end's as a whole.
    if (!recording || worker == nullptr || !worker->hasRenderThread()) {
        if (realDevice != nullptr) {
            realDevice->fetchFrameStats();
            frameStats = realDevice->getFrameStats();
        }
        return;
    }
    // The fetch comes before the request and does not wait for it, so the numbers read here stem
    // from an earlier publish. The command written next makes the render thread publish fresh ones
    // for a later call.
    worker->fetchWorkerStats(frameStats);
    writeOpcode(kCmdPublishFrameStats);
}

void ThreadedGraphicsDevice::setStereoTarget(int32_t eye) {
    VIREO_FORWARD_UNLESS_RECORDING(setStereoTarget(eye));
    writeCommand(kCmdSetStereoTarget, eye);
}

void ThreadedGraphicsDevice::makeContextCurrent(GlContextRecord* context) {
    VIREO_FORWARD_UNLESS_RECORDING(makeContextCurrent(context));
    // The switch is the render thread's, never part of a captured list.
    MainStreamScope mainStream(*this);
    writeCommand(kCmdMakeContextCurrent, pointerItem(context));
}

void ThreadedGraphicsDevice::unbindResources() {
    VIREO_FORWARD_UNLESS_RECORDING(unbindResources());
    // As with makeContextCurrent, this concerns the render thread's present state, so it bypasses
    // an open capture.
    MainStreamScope mainStream(*this);
    writeOpcode(kCmdUnbindResources);
}

void ThreadedGraphicsDevice::destroyComputeBuffers(int32_t count, ComputeHandle* const* handles) {
    // The check stands before the split into direct and recorded calls, so a bad count is refused
    // the same way in both modes and no half-written command reaches the stream.
    if (count < 0 || count > kMaxCommandArrayEntries) {
        VIREO_REPORT_ERROR("destroyComputeBuffers takes at most 16 buffers; the call is refused");
        return;
    }
    VIREO_FORWARD_UNLESS_RECORDING(destroyComputeBuffers(count, handles));
    writeCommand(kCmdDestroyComputeBuffers, count);
    for (int32_t i = 0; i < count; ++i) {
        // The handle's value travels and the caller's variable is set to 0 right away, so the
        // caller need not keep the variables alive until the replay. A null entry is written as 0
        // and not skipped, since the reader expects exactly count handles.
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
    // Depth 0 stands for the main stream, so the first capture takes record 1, one nested in it
    // takes record 2, and so on. The check comes before any state is changed, so a refused capture
    // leaves the outer one running as it was.
    if (captureDepth >= kCaptureRecordCount) {
        char text[112];
        std::snprintf(text, sizeof(text), "Command captures nest at most %d deep; this one is not opened",
                      kCaptureRecordCount);
        VIREO_REPORT_ERROR(text);
        return false;
    }
    CommandRecord& record = commandRecords[captureDepth + 1];
    record.resetCapture();
    // A growable ring is used because nobody reads a capture while it is being recorded, so there
    // is no reader to free space. A failure here returns with the depth and the current buffer
    // unchanged.
    if (!record.ring.create(kStreamModeGrowable, 4096)) {
        return false;
    }
    // The capture starts from the stage state of the record around it.
    std::memcpy(record.stageBytes, currentRecord().stageBytes, sizeof(record.stageBytes));
    record.programsSet = false;
    // Raised only after the stage state has been copied: from here on currentRecord() names the
    // new record, and the copy would read from its own target. Setting recording makes an
    // unthreaded device, or one that holds ownership, write commands as well for as long as the
    // capture lasts.
    captureDepth += 1;
    capturing = 1;
    recording = true;
    currentBuffer = &record.ring;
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
    CommandRecord& record = currentRecord();
    // The closing command must be in the ring before the list is built below from the ring's bytes
    // and size, because it is what ends the replay of the list.
    writeOpcode(kCmdReturnFromCapturedList);
    auto* list = new CapturedCommandList(record.ring.getBuffer(), record.ring.getCurrentSize(), record);
    // Read before resetCapture clears the record, and only acted on further down, once the device
    // is back in the state of the surrounding stream. In this way a failed capture still closes
    // properly.
    const bool unresolved = record.unresolved;
    record.resetCapture();
    captureDepth -= 1;
    capturing = captureDepth != 0 ? 1 : 0;
    // Recording goes on if an outer capture is still open or if the device is threaded and
    // ownership is not held. An unthreaded device that closes its outermost capture goes back to
    // direct calls, and so does a threaded one inside an ownership scope.
    recording = (threaded && ownershipDepth == 0) || captureDepth != 0;
    currentBuffer = captureDepth == 0 ? &mainBuffer : &currentRecord().ring;
    if (unresolved) {
        // The capture holds an operation that cannot be replayed later.
        list->release();
        return false;
    }
    // The caller did not want the list, so its reference is dropped here. The result is still
    // true, as the capture itself succeeded.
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
        // The stream's command holds a reference until the render thread returns from the list; inside a
        // capture the list made from it holds one for as long as it lives.
        list->retain();
        CommandRecord* capture = nullptr;
        // Adding the list to calledLists lets the capture's own list keep it alive, however often
        // the outer list is replayed.
        if (captureDepth > 0) {
            capture = &currentRecord();
            capture->calledLists.pushBack(list);
        }
        writeCommand(kCmdCallCapturedList, pointerItem(list));
        // The current values of the list's patched properties follow the command directly, so that
        // the replay uses the values of this moment and not those of the time when the list was
        // captured.
        writePatchValues(list->getMainSet(), *currentBuffer, capture);
        submit();
    } else if (worker != nullptr && realDevice != nullptr) {
        // With no stream in between, the patches go into the list itself and the worker runs it on
        // the calling thread. The patches have to be applied before the run, or it would draw with
        // the values of an earlier call.
        list->applyPatches();
        worker->runCapturedList(list);
    }
    // Done for a recorded list and a directly run one alike, so the device and the current record
    // take over the list's effects at the point of the call.
    list->applyCallState(*this, &currentRecord());
}

// ---- property references ----

ThreadedGraphicsDevice::ResolvedFloat ThreadedGraphicsDevice::resolveFloat(float literal, int32_t id,
                                                                           const PropertySheet* sheet) const {
    // Starts from the literal and lets a property override it. An id of -1 means that there is no
    // property. When a capture may have to refresh the value at replay, patched is set, and source
    // points at the property's storage; for a kind that needs a lookup the pointer is dropped and
    // the id has to find the value again.
    ResolvedFloat out;
    out.value = literal;
    out.id = id;
    CapturePropertySource* properties = getCapturePropertySource();
    if (id == -1 || properties == nullptr) {
        return out;
    }
    const float* source = nullptr;
    int32_t kind = kPropertyKindFixed;
    if (properties->findFloat(sheet, id, out.value, source, kind)) {
        out.patched = propertyKindNeedsPatch(kind);
        out.source = kind == kPropertyKindNeedsLookup ? nullptr : source;
    }
    return out;
}

// Resolves either one vector property or four separate floats. With the literal (1, 0.5, 0, 1) and
// a propertyId of -1, a second component whose property holds 0.25 gives (1, 0.25, 0, 1). The four
// results are kept in components, so that addVectorPatch can patch each on its own.
ThreadedGraphicsDevice::ResolvedVector
ThreadedGraphicsDevice::resolveVector(const PropertyReference& reference, const PropertySheet* sheet) const {
    ResolvedVector out;
    out.value = reference.value;
    out.id = reference.propertyId;
    if (reference.propertyId == -1) {
        // No property of its own: each component is a float reference.
        const float literals[4] = {reference.value.r, reference.value.g, reference.value.b,
                                   reference.value.a};
        float resolved[4];
        for (int i = 0; i < 4; ++i) {
            out.components[i] = resolveFloat(literals[i], reference.componentIds[i], sheet);
            resolved[i] = out.components[i].value;
        }
        out.value = ColorRGBA{resolved[0], resolved[1], resolved[2], resolved[3]};
        return out;
    }
    CapturePropertySource* properties = getCapturePropertySource();
    if (properties == nullptr) {
        return out;
    }
    const ColorRGBA* source = nullptr;
    int32_t kind = kPropertyKindFixed;
    // A property that is not found leaves the literal in place and patched unset, so the value
    // stays fixed in a capture.
    if (properties->findVector(sheet, reference.propertyId, out.value, source, kind)) {
        out.patched = propertyKindNeedsPatch(kind);
        out.source = kind == kPropertyKindNeedsLookup ? nullptr : source;
    }
    return out;
}

// Notes that the float at this offset of the captured bytes must be refreshed when the list is
// called. Outside a capture nothing is noted, since the command plays once and already holds the
// current value.
void ThreadedGraphicsDevice::addFloatPatch(const ResolvedFloat& value, uint32_t at) {
    if (captureDepth == 0 || at == kNoPayload || !value.patched) {
        return;
    }
    currentRecord().patches.floats.pushBack(PatchEntry{static_cast<uint32_t>(value.id), value.source, at});
}

void ThreadedGraphicsDevice::addVectorPatch(const ResolvedVector& value, uint32_t at) {
    if (captureDepth == 0 || at == kNoPayload) {
        return;
    }
    if (value.id == -1) {
        for (int i = 0; i < 4; ++i) {
            // Each component is a 4-byte float, so a vector at offset 100 patches at 100, 104, 108
            // and 112. Components without a property of their own are skipped inside
            // addFloatPatch.
            addFloatPatch(value.components[i], at + 4 * i);
        }
        return;
    }
    if (value.patched) {
        currentRecord().patches.vectors.pushBack(
            PatchEntry{static_cast<uint32_t>(value.id), value.source, at});
    }
}

bool ThreadedGraphicsDevice::resolvesPropertyReferences() const {
    return true;
}

void ThreadedGraphicsDevice::setBlendStateWithPropertyRef(DeviceStateHandle state,
                                                          const PropertyReference& alphaReference,
                                                          const PropertySheet* sheet) {
    const ResolvedFloat alpha = resolveFloat(alphaReference.value.r, alphaReference.propertyId, sheet);
    if (!recording) {
        setBlendState(state, alpha.value);
        return;
    }
    const uint32_t payload = writeCommand(kCmdSetBlendState, pointerItem(state), alpha.value);
    // The alpha follows the 8-byte handle, so with the payload at 40 the patch goes to 48. The
    // test is needed because kNoPayload plus 8 would no longer equal kNoPayload, and addFloatPatch
    // would take it for a real offset.
    addFloatPatch(alpha, payload != kNoPayload ? payload + 8 : kNoPayload);
}

void ThreadedGraphicsDevice::setMaterialWithPropertyRefs(
    const PropertyReference& ambient, const PropertyReference& diffuse, const PropertyReference& specular,
    const PropertyReference& emissive, const PropertyReference& shininess, const PropertySheet* sheet) {
    const ResolvedVector colors[4] = {resolveVector(ambient, sheet), resolveVector(diffuse, sheet),
                                      resolveVector(specular, sheet), resolveVector(emissive, sheet)};
    const ResolvedFloat shine = resolveFloat(shininess.value.r, shininess.propertyId, sheet);
    if (!recording) {
        setMaterial(colors[0].value, colors[1].value, colors[2].value, colors[3].value, shine.value);
        return;
    }
    struct {
        ColorRGBA colors[4];
        float shininess;
    } item{{colors[0].value, colors[1].value, colors[2].value, colors[3].value}, shine.value};
    const uint32_t payload = writeCommand(kCmdSetMaterial, item);
    // Leaves before any offset is added to the payload; a sum with kNoPayload would slip past the
    // tests in the patch methods.
    if (payload == kNoPayload) {
        return;
    }
    for (int i = 0; i < 4; ++i) {
        // A colour takes 16 bytes, so the four start at 0, 16, 32 and 48 and the shininess follows
        // at 64, as the struct above lays them out.
        addVectorPatch(colors[i], payload + 16 * i);
    }
    addFloatPatch(shine, payload + 64);
}

void ThreadedGraphicsDevice::setColorWithPropertyRef(const PropertyReference& color,
                                                     const PropertySheet* sheet) {
    const ResolvedVector value = resolveVector(color, sheet);
    if (!recording) {
        setColor(value.value);
        return;
    }
    // The colour is the whole payload, so the offset is passed on unchanged, and a kNoPayload
    // reaches addVectorPatch intact, which ignores it.
    addVectorPatch(value, writeCommand(kCmdSetColor, value.value));
}

void ThreadedGraphicsDevice::setFogWithPropertyRefs(int32_t mode, const PropertyReference& start,
                                                    const PropertyReference& end,
                                                    const PropertyReference& density,
                                                    const PropertyReference& color,
                                                    const PropertySheet* sheet) {
    const ResolvedFloat startValue = resolveFloat(start.value.r, start.propertyId, sheet);
    const ResolvedFloat endValue = resolveFloat(end.value.r, end.propertyId, sheet);
    const ResolvedFloat densityValue = resolveFloat(density.value.r, density.propertyId, sheet);
    const ResolvedVector colorValue = resolveVector(color, sheet);
    FogRecord fogRecord;
    fogRecord.mode = mode;
    fogRecord.color = colorValue.value;
    fogRecord.start = startValue.value;
    fogRecord.end = endValue.value;
    fogRecord.density = densityValue.value;
    // enableFog updates the front end's own fog itself. The recording path below does not go
    // through it, because the payload's offset is needed for the patches, and so it repeats that
    // update and the fogRecordOffset note.
    if (!recording) {
        enableFog(fogRecord);
        return;
    }
    GraphicsDevice::enableFog(fogRecord);
    const uint32_t payload = writeCommand(kCmdEnableFog, fogRecord);
    if (payload == kNoPayload) {
        return;
    }
    if (captureDepth > 0) {
        currentRecord().fogRecordOffset = static_cast<int32_t>(payload);
    }
    // The offsets come from the record's own layout, so the patches stay right if fields of
    // FogRecord are moved.
    addVectorPatch(colorValue, payload + static_cast<uint32_t>(offsetof(FogRecord, color)));
    addFloatPatch(startValue, payload + static_cast<uint32_t>(offsetof(FogRecord, start)));
    addFloatPatch(endValue, payload + static_cast<uint32_t>(offsetof(FogRecord, end)));
    addFloatPatch(densityValue, payload + static_cast<uint32_t>(offsetof(FogRecord, density)));
}

// ---- fences and ownership ----

int32_t ThreadedGraphicsDevice::insertCpuFence() {
    if (!threaded) {
        return 0;
    }
    // On the main stream, because a fence inside a captured list would not be played until the
    // list is called, and a wait on it could hang.
    MainStreamScope mainStream(*this);
    writeOpcode(kCmdCpuFence);
    submit();
    // The command carries no number: the front end counts its fences here, so each fence command
    // must go with exactly one step of lastFence. A result of 0 from an unthreaded device means
    // that there is nothing to wait for.
    lastFence += 1;
    return lastFence;
}

// Names the fence that the next insertCpuFence will return, without inserting it. Waiting on this
// number before that insertion is refused by waitOnCpuFence.
int32_t ThreadedGraphicsDevice::getNextCpuFence() {
    return threaded ? lastFence + 1 : 0;
}

void ThreadedGraphicsDevice::waitOnCpuFence(int32_t fence) {
    if (!threaded || worker == nullptr) {
        return;
    }
    // The difference is taken in unsigned arithmetic, which cannot overflow, and then read as
    // signed. With lastFence at 5, fence 7 gives 2 and is refused, since waiting for it might
    // never end, while fence 4 gives -1 and goes on to the wait.
    if (static_cast<int32_t>(static_cast<uint32_t>(fence) - static_cast<uint32_t>(lastFence)) > 0) {
        VIREO_REPORT_ERROR("A CPU fence that was never inserted cannot be waited on");
        return;
    }
    // The fence command may still be unpublished. Without this commit the render thread would not
    // see it, and the wait would not end.
    mainBuffer.commitWrite();
    worker->waitForWorkerFence(fence);
}

void ThreadedGraphicsDevice::acquireThreadOwnership() {
    // The render thread already holds the back end while it replays (a back end call that takes the device
    // through the front end lands here): handing it over to itself would wait for its own reply.
    if (!threaded || worker == nullptr || !worker->hasRenderThread() || worker->isOnRenderThread()) {
        return;
    }
    // Counts nested holders. Only the first one performs the hand-over, and each acquire needs its
    // own release, as the scope classes in this program make sure.
    ownershipDepth += 1;
    if (ownershipDepth > 1) {
        return;
    }
    {
        MainStreamScope mainStream(*this);
        // The hand-over has a fixed order: the render thread lets go of the back end when it plays
        // this command, the wait confirms it, and only then does the calling thread take the
        // device. In any other order both threads could hold it at once.
        writeOpcode(kCmdReleaseThreadOwnership);
        submitAndWait();
    }
    realDevice->acquireThreadOwnership();
    claimGraphicsDeviceThread();
    // Calls go directly to the back end from now on, except inside an open capture, whose commands
    // still belong to the list being recorded.
    recording = captureDepth > 0;
}

void ThreadedGraphicsDevice::releaseThreadOwnership() {
    if (!threaded || worker == nullptr || !worker->hasRenderThread() || worker->isOnRenderThread() ||
        ownershipDepth == 0) {
        return;
    }
    ownershipDepth -= 1;
    if (ownershipDepth > 0) {
        return;
    }
    // The mirror image of the acquire: the calling thread gives up the back end first, and the
    // render thread takes it when it plays the command. The wait means that the back end is held
    // by the render thread again when this returns.
    realDevice->releaseThreadOwnership();
    recording = true;
    MainStreamScope mainStream(*this);
    writeOpcode(kCmdAcquireThreadOwnership);
    submitAndWait();
}

// A threaded front end answers 1 without asking the back end, which saves a stall.
int32_t ThreadedGraphicsDevice::getPendingFrameCount() {
    if (threaded) {
        return 1;
    }
    return realDevice != nullptr ? realDevice->getPendingFrameCount() : 0;
}

// A device without a back end counts as valid, since a front end that only records has nothing
// that could be lost.
bool ThreadedGraphicsDevice::isValidState() {
    return realDevice == nullptr || realDevice->isValidState();
}

// ---- operations without a command: on the back end under ownership ----

void ThreadedGraphicsDevice::setTextureTransform(int32_t unit, int32_t dimension, int32_t texGenMode,
                                                 bool identity, const Matrix4x4& matrix) {
    // Has no command, so in threaded mode each call stalls both threads for the hand-over, and
    // inside a capture it takes effect now and is missing from the list.
    onRealDevice(
        [&](GraphicsDevice& d) { d.setTextureTransform(unit, dimension, texGenMode, identity, matrix); });
}

void ThreadedGraphicsDevice::setTextureCombiners(int32_t value, const char* text) {
    VIREO_FORWARD_UNLESS_RECORDING(setTextureCombiners(value, text));
    // The text travels with its terminator (no text: length 0).
    const size_t length = text != nullptr ? std::strlen(text) + 1 : 0;
    // Checked before the command is written. A command whose announced text did not follow would
    // make the reader take the next commands for text.
    if (length > kMaxCombinerTextBytes) {
        VIREO_REPORT_ERROR("Threaded device: a texture-combiner text is too long to record; it is dropped");
        return;
    }
    const struct {
        int32_t value;
        uint32_t length;
    } item{value, static_cast<uint32_t>(length)};
    writeCommand(kCmdSetTextureCombiners, item);
    // The reader goes by the length in the item: with 0 there is no block after the command, with
    // any other value there is one of that size.
    if (length != 0) {
        writeDataBlock(text, static_cast<uint32_t>(length));
    }
}

void ThreadedGraphicsDevice::setMaterialPropertyBlock(const MaterialPropertyBlock* block) {
    VIREO_FORWARD_UNLESS_RECORDING(setMaterialPropertyBlock(block));
    const uint32_t entryCount = block != nullptr ? static_cast<uint32_t>(block->entries.size()) : 0u;
    const uint32_t valueCount = block != nullptr ? static_cast<uint32_t>(block->values.size()) : 0u;
    const size_t entryBytes = static_cast<size_t>(entryCount) * sizeof(PropertyBlockEntry);
    const size_t bytes = entryBytes + static_cast<size_t>(valueCount) * sizeof(uint32_t);
    // The sizes are computed as size_t and tested before they are narrowed to 32 bits further
    // down.
    if (bytes > kMaxRecordedBlockBytes) {
        VIREO_REPORT_ERROR("A material property block too large to record is dropped; the draw keeps none");
        // An empty block is recorded in place of the one that is too large. Writing nothing would
        // leave the previous block in force for the next draw.
        writeCommand(kCmdSetMaterialPropertyBlock, 0u, 0u);
        return;
    }
    writeCommand(kCmdSetMaterialPropertyBlock, entryCount, valueCount);
    if (bytes == 0) {
        return;
    }
    // Entries and values travel as one data block, entries first.
    recordScratch.resizeUninitialized(bytes);
    // The copies are skipped for empty arrays, whose data pointer may be null, which memcpy does
    // not allow even for 0 bytes. The values start right after the entries, at entryCount *
    // sizeof(PropertyBlockEntry), and the reader finds them from the two counts.
    if (entryBytes != 0) {
        std::memcpy(recordScratch.data(), block->entries.data(), entryBytes);
    }
    if (valueCount != 0) {
        std::memcpy(recordScratch.data() + entryBytes, block->values.data(), bytes - entryBytes);
    }
    writeDataBlock(recordScratch.data(), static_cast<uint32_t>(bytes));
}

void ThreadedGraphicsDevice::setResolvedStagePrograms(const GpuProgramList* const lists[kShaderStageCount],
                                                      GpuProgram* const programs[kShaderStageCount],
                                                      const int32_t blobSizes[kShaderStageCount],
                                                      const void* const blobs[kShaderStageCount]) {
    size_t total = 0;
    for (int32_t stage = 0; stage < kShaderStageCount; ++stage) {
        // The checks up to the total size run before the macro, so a direct call and a recorded
        // one refuse the same input. A stage with size 0 may have a null pointer.
        if (blobSizes[stage] < 0 || (blobSizes[stage] > 0 && blobs[stage] == nullptr)) {
            VIREO_REPORT_ERROR("setResolvedStagePrograms: a stage's values have a negative size or no bytes; "
                               "the call is refused");
            return;
        }
        total += resolvedBlobStride(blobSizes[stage]);
    }
    if (total > kMaxRecordedBlockBytes) {
        VIREO_REPORT_ERROR(
            "setResolvedStagePrograms: the stages' values are too large to record; the call is "
            "refused");
        return;
    }
    VIREO_FORWARD_UNLESS_RECORDING(setResolvedStagePrograms(lists, programs, blobSizes, blobs));
    // Each stage's bytes are one record of the stream: on the ring (not in a capture, which grows) each must
    // fit it whole.
    for (int32_t stage = 0; stage < kShaderStageCount; ++stage) {
        // Tested for every stage before the command is written, so a refusal leaves no command in
        // the stream without its values.
        if (captureDepth == 0 && static_cast<uint64_t>(blobSizes[stage]) > currentBuffer->getSize()) {
            VIREO_REPORT_ERROR(
                "setResolvedStagePrograms: a stage's values are larger than the command stream; "
                "the call is refused");
            return;
        }
    }
    struct {
        uint64_t lists[kShaderStageCount];
        uint64_t programs[kShaderStageCount];
        int32_t sizes[kShaderStageCount];
    } item{};
    for (int32_t stage = 0; stage < kShaderStageCount; ++stage) {
        // The array of lists may be missing as a whole and then travels as nulls, while the array
        // of programs must always be there, though single entries can be null.
        item.lists[stage] = pointerItem(lists != nullptr ? lists[stage] : nullptr);
        item.programs[stage] = pointerItem(programs[stage]);
        item.sizes[stage] = blobSizes[stage];
    }
    writeCommand(kCmdSetResolvedStagePrograms, item);
    // Then the bytes of each stage that has some, unaligned, one stage after the other.
    for (int32_t stage = 0; stage < kShaderStageCount; ++stage) {
        if (blobSizes[stage] <= 0) {
            continue;
        }
        const auto size = static_cast<uint32_t>(blobSizes[stage]);
        // Each stage with values gets a record of its own. The sizes sent in the command tell the
        // reader which stages to expect, in the same order as this loop.
        void* p = currentBuffer->reserveWrite(size, ThreadedStreamBuffer::kUnalignedRecord);
        if (p != nullptr) {
            std::memcpy(p, blobs[stage], size);
        }
    }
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

// Returns null while there is no back end; otherwise it waits for the hand-over like the other
// queries here, so it is not meant for a call in every draw.
void* ThreadedGraphicsDevice::getNativeDevice() {
    return onRealDevice([&](GraphicsDevice& d) { return d.getNativeDevice(); });
}

void* ThreadedGraphicsDevice::getNativeTexture(TextureId texture) {
    return onRealDevice([&](GraphicsDevice& d) { return d.getNativeTexture(texture); });
}

int32_t ThreadedGraphicsDevice::getNativeTextureId(TextureId texture) {
    return onRealDevice([&](GraphicsDevice& d) { return d.getNativeTextureId(texture); });
}

int32_t ThreadedGraphicsDevice::getDefaultDepthFormat() {
    return onRealDevice([&](GraphicsDevice& d) { return d.getDefaultDepthFormat(); });
}

uint32_t ThreadedGraphicsDevice::prepareGpuProgramVariant(GpuProgram* program, int32_t fogMode) {
    return onRealDevice([&](GraphicsDevice& d) { return d.prepareGpuProgramVariant(program, fogMode); });
}

// ---- bulk data and replies ----

void ThreadedGraphicsDevice::writeDataBlock(const void* data, uint32_t size) {
    // A block above half the ring may not find room in one piece, so it is streamed in chunks: in
    // a ring of 1000 bytes, 500 bytes still go as one block and 501 are streamed. A capture always
    // takes the single block, as its buffer grows.
    if (captureDepth == 0 && size > currentBuffer->getSize() / 2) {
        writeStreamedArray(data, size);
        return;
    }
    // Publishes what was recorded before, so the reader can work through it while this block is
    // being reserved and copied.
    submitNow();
    // Rounded up to a multiple of 4, so the next command stays aligned: 10 bytes reserve 12. The
    // copy below still takes only the real size, as the source ends there.
    void* p = currentBuffer->reserveWrite((size + 3u) & ~3u, 4);
    if (p != nullptr && size != 0) {
        std::memcpy(p, data, size);
    }
    submitNow();
}

// Writes the array in chunks of at most kStreamedArrayChunkSize, so it does not have to fit into
// the ring in one piece.
void ThreadedGraphicsDevice::writeStreamedArray(const void* data, uint32_t size) {
    currentBuffer->writeBlock(data, size, 4, kStreamedArrayChunkSize);
}

// Asks the reader a question and takes the answer from the stream's own memory. After the command
// comes a slot of 4 status bytes and capacity answer bytes; the reader writes the answer into the
// slot and then its length into the status. The answer is appended to out, and on failure out is
// left as it was.
bool ThreadedGraphicsDevice::requestReply(DeviceCommandOpcode opcode, uint32_t capacity,
                                          DynamicArray<uint8_t>& out) {
    if (!threaded) {
        VIREO_REPORT_ERROR("A reply is asked for on a front end that records nothing");
        return false;
    }
    MainStreamScope mainStream(*this);
    writeCommand(opcode, capacity);
    void* slot = currentBuffer->reserveWrite(4 + capacity, 4);
    if (slot == nullptr) {
        return false;
    }
    auto* status = reinterpret_cast<std::atomic<int32_t>*>(slot);
    // The pending mark must be in place before submitNow publishes the slot. Stored afterwards, it
    // could overwrite an answer that has already arrived.
    status->store(kReplyPending, std::memory_order_relaxed);
    submitNow();
    int32_t n = kReplyPending;
    // Polls about every 0.1 milliseconds. The acquire order keeps the reads of the answer bytes
    // below from moving ahead of the status they depend on.
    while ((n = status->load(std::memory_order_acquire)) == kReplyPending) {
        sleepSeconds(0.0001);
    }
    // The reader answers only with fewer bytes than the slot holds, so one slot is always the whole answer;
    // a full slot would leave the front end waiting for a second one that never comes.
    if (n < 0 || static_cast<uint32_t>(n) >= capacity) {
        char text[160];
        std::snprintf(text, sizeof(text),
                      "The reply to device command %u was refused (status %d for a slot of %u bytes)",
                      static_cast<uint32_t>(opcode), n, capacity);
        VIREO_REPORT_ERROR(text);
        return false;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(slot) + 4;
    // Existing content of the array is kept and the answer goes behind it.
    const size_t at = out.size();
    out.resizeUninitialized(at + static_cast<size_t>(n));
    std::memcpy(out.data() + at, bytes, static_cast<size_t>(n));
    return true;
}

bool ThreadedGraphicsDevice::fetchCapabilities() {
    DynamicArray<uint8_t> reply(kMemLabelGfxDynamicArrays);
    if (!requestReply(kCmdReplyCapabilities, kCapabilitiesReplyCapacity, reply)) {
        return false;
    }
    // The answer must have exactly the size of the record, which catches a reader built with a
    // different layout. The bytes are then copied into a real record, because the byte array
    // promises neither its type nor its alignment.
    if (reply.size() != sizeof(GraphicsCapsRecord)) {
        VIREO_REPORT_ERROR("The capability answer has the wrong size; the capabilities stay as they were");
        return false;
    }
    GraphicsCapsRecord record;
    std::memcpy(&record, reply.data(), sizeof(record));
    readGraphicsCapsRecord(record, getGraphicsCaps());
    return true;
}

void writeGraphicsCapsRecord(const GraphicsCaps& caps, GraphicsCapsRecord& out) {
    // The zero fill supplies the terminators, which the text copy below does not write, and gives
    // the bytes between and after the fields a defined value.
    std::memset(&out, 0, sizeof(out));
    auto text = [](char* target, const String& value) {
        // Longer texts are cut so that at least one zero byte remains at the end of the field.
        const size_t n = value.size() < GraphicsCapsRecord::kTextBytes - 1
                             ? value.size()
                             : GraphicsCapsRecord::kTextBytes - 1;
        std::memcpy(target, value.data(), n);
    };
    text(out.rendererName, caps.rendererName);
    text(out.vendorName, caps.vendorName);
    text(out.versionText, caps.versionText);
    text(out.fullVersionText, caps.fullVersionText);
    out.apiVersion = caps.apiVersion;
    // The order is fixed by position: readGraphicsCapsRecord assigns the first 12 numbers to the
    // same members in the same order, and the thirteenth is sent as 0 and not read back. A change
    // here needs the same change there.
    const int32_t numbers[13] = {caps.vendorId,
                                 caps.deviceId,
                                 caps.shaderLevel,
                                 caps.maxLights,
                                 caps.textureCoordinateSets,
                                 caps.maxAnisotropy,
                                 caps.textureImageUnits,
                                 caps.fixedFunctionTextureUnits,
                                 caps.maxTextureSize,
                                 caps.maxCubeMapSize,
                                 caps.maxRenderTextureSize,
                                 caps.maxColorSurfaces,
                                 0};
    std::memcpy(out.numbers, numbers, sizeof(numbers));
    // The switches are copied as one run of bytes that starts at hasRenderTextures. This relies on
    // the members after it lying side by side in the same order on both ends, so inserting or
    // moving one changes the meaning of the record.
    const uint8_t* first = &caps.hasRenderTextures;
    std::memcpy(out.switches, first, sizeof(out.switches));
}

void readGraphicsCapsRecord(const GraphicsCapsRecord& record, GraphicsCaps& out) {
    auto text = [](const char* source) {
        // The length is bounded, so a text field without a terminator is read up to its last byte
        // but one and not beyond.
        return String(source, ::strnlen(source, GraphicsCapsRecord::kTextBytes - 1));
    };
    out.rendererName = text(record.rendererName);
    out.vendorName = text(record.vendorName);
    out.versionText = text(record.versionText);
    out.fullVersionText = text(record.fullVersionText);
    out.apiVersion = record.apiVersion;
    int32_t* targets[12] = {&out.vendorId,
                            &out.deviceId,
                            &out.shaderLevel,
                            &out.maxLights,
                            &out.textureCoordinateSets,
                            &out.maxAnisotropy,
                            &out.textureImageUnits,
                            &out.fixedFunctionTextureUnits,
                            &out.maxTextureSize,
                            &out.maxCubeMapSize,
                            &out.maxRenderTextureSize,
                            &out.maxColorSurfaces};
    for (int i = 0; i < 12; ++i) {
        *targets[i] = record.numbers[i];
    }
    std::memcpy(&out.hasRenderTextures, record.switches, sizeof(record.switches));
}

// ---- compute ----

void ThreadedGraphicsDevice::setComputeConstants(int32_t count, const ComputeConstantBinding* buffers,
                                                 uint32_t dirtyMask, const void* data, int32_t dataSize) {
    if (count < 0 || count > kMaxCommandArrayEntries || dataSize < 0) {
        VIREO_REPORT_ERROR("setComputeConstants takes at most 16 buffers; the call is refused");
        return;
    }
    VIREO_FORWARD_UNLESS_RECORDING(setComputeConstants(count, buffers, dirtyMask, data, dataSize));
    // The stream holds the count and mask, then four items for each buffer, then the data size and
    // the data. The reader walks it in this order, and nothing in between marks where a part
    // begins.
    writeCommand(kCmdSetComputeConstants, count, dirtyMask);
    for (int32_t i = 0; i < count; ++i) {
        writeItem(buffers[i].buffer);
        writeItem(buffers[i].words[0]);
        writeItem(buffers[i].words[1]);
        writeItem(buffers[i].words[2]);
    }
    // Null data is sent with size 0, whatever dataSize says, so the reader does not expect bytes
    // that never come.
    const uint32_t size = data != nullptr ? static_cast<uint32_t>(dataSize) : 0u;
    writeItem(size);
    writeStreamedArray(data, size);
    submit();
}

// A random-write buffer and the draws of generated vertices are ordered with the other draw state, so they
// travel in the stream; the buffers they name are the back end's handles, made under ownership.
void ThreadedGraphicsDevice::setUnorderedAccessBuffer(int32_t index, ComputeHandle buffer) {
    VIREO_FORWARD_UNLESS_RECORDING(setUnorderedAccessBuffer(index, buffer));
    writeCommand(kCmdSetUnorderedAccessBuffer, index, buffer);
}

void ThreadedGraphicsDevice::drawGeneratedVertices(int32_t topology, int32_t vertexCount,
                                                   int32_t instanceCount) {
    VIREO_FORWARD_UNLESS_RECORDING(drawGeneratedVertices(topology, vertexCount, instanceCount));
    writeCommand(kCmdDrawGeneratedVertices, topology, vertexCount, instanceCount);
    submit();
}

void ThreadedGraphicsDevice::drawGeneratedVerticesIndirect(int32_t topology, ComputeHandle buffer,
                                                           int32_t byteOffset) {
    VIREO_FORWARD_UNLESS_RECORDING(drawGeneratedVerticesIndirect(topology, buffer, byteOffset));
    writeCommand(kCmdDrawGeneratedVerticesIndirect, topology, buffer, byteOffset);
    submit();
}

void ThreadedGraphicsDevice::setComputeResources(int32_t pairCountA, const int32_t* pairsA, int32_t wordCount,
                                                 const int32_t* words, int32_t pairCountB,
                                                 const int32_t* pairsB, int32_t tripleCount,
                                                 const int32_t* triples) {
    // The four counts are checked before the opcode is written, so a refused call leaves nothing
    // in the stream.
    for (int32_t n : {pairCountA, wordCount, pairCountB, tripleCount}) {
        if (n < 0 || n > kMaxCommandArrayEntries) {
            VIREO_REPORT_ERROR("setComputeResources takes at most 16 entries per list; the call is refused");
            return;
        }
    }
    VIREO_FORWARD_UNLESS_RECORDING(
        setComputeResources(pairCountA, pairsA, wordCount, words, pairCountB, pairsB, tripleCount, triples));
    writeOpcode(kCmdSetComputeResources);
    // The width is the number of integers in one entry. Three pairs are written as the count 3
    // followed by 3 * 2 = 6 integers, so the count limits entries and not integers.
    const struct {
        int32_t count;
        const int32_t* entries;
        int32_t width;
    } lists[4] = {
        {pairCountA, pairsA, 2}, {wordCount, words, 1}, {pairCountB, pairsB, 2}, {tripleCount, triples, 3}};
    for (const auto& list : lists) {
        writeItem(list.count);
        for (int32_t i = 0; i < list.count * list.width; ++i) {
            writeItem(list.entries[i]);
        }
    }
    submit();
}

// Compute programs and buffers have no commands of their own: they run on the back end under ownership,
// which first lets the render thread play every command recorded before them (the constants and resources
// of a dispatch among them), so they see the same order as the calls.

void ThreadedGraphicsDevice::createComputeBuffer(ComputeHandle handle, int32_t count, int32_t stride,
                                                 int32_t type) {
    onRealDevice([&](GraphicsDevice& d) { d.createComputeBuffer(handle, count, stride, type); });
}

void ThreadedGraphicsDevice::destroyComputeBuffer(ComputeHandle handle) {
    onRealDevice([&](GraphicsDevice& d) { d.destroyComputeBuffer(handle); });
}

void ThreadedGraphicsDevice::setComputeBufferData(ComputeHandle handle, const void* data, int32_t size) {
    onRealDevice([&](GraphicsDevice& d) { d.setComputeBufferData(handle, data, size); });
}

void ThreadedGraphicsDevice::getComputeBufferData(ComputeHandle handle, void* destination, int32_t size) {
    if (!blocksOnRenderThread()) {
        if (realDevice != nullptr) {
            realDevice->getComputeBufferData(handle, destination, size);
        }
        return;
    }
    // The render thread reads the buffer after everything recorded before, into the caller's memory,
    // while the caller waits (also inside a capture: a read cannot wait for a later call of the list).
    MainStreamScope mainStream(*this);
    // The caller's address travels in the command and the render thread writes through it, so the
    // memory must stay valid until submitAndWait returns.
    const struct {
        ComputeHandle handle;
        int32_t size;
        uint64_t destination;
    } item{handle, size, pointerItem(destination)};
    writeCommand(kCmdGetComputeBufferData, item);
    submitAndWait();
}

void ThreadedGraphicsDevice::copyBufferCounter(ComputeHandle source, ComputeHandle destination,
                                               int32_t offset) {
    onRealDevice([&](GraphicsDevice& d) { d.copyBufferCounter(source, destination, offset); });
}

void ThreadedGraphicsDevice::createComputeProgram(ComputeHandle& out, const void* bytecode, int32_t size) {
    // The caller's variable can be captured by reference because the call runs on this thread and
    // is over before the method returns.
    onRealDevice([&](GraphicsDevice& d) { d.createComputeProgram(out, bytecode, size); });
}

void ThreadedGraphicsDevice::destroyComputeProgram(ComputeHandle& program) {
    onRealDevice([&](GraphicsDevice& d) { d.destroyComputeProgram(program); });
}

void ThreadedGraphicsDevice::createComputeBuffers(int32_t count, const int32_t* descriptions,
                                                  ComputeHandle* outHandles) {
    onRealDevice([&](GraphicsDevice& d) { d.createComputeBuffers(count, descriptions, outHandles); });
}

void ThreadedGraphicsDevice::dispatchCompute(ComputeHandle kernel, int32_t x, int32_t y, int32_t z) {
    onRealDevice([&](GraphicsDevice& d) { d.dispatchCompute(kernel, x, y, z); });
}

// ---- textures ----

namespace {
// Null data travels as a block of length 0 (and arrives as null).
uint32_t dataBlockLength(const void* data, int32_t size) {
    return data != nullptr && size > 0 ? static_cast<uint32_t>(size) : 0u;
}
} // namespace

void ThreadedGraphicsDevice::uploadTexture2D(TextureId texture, int32_t dimension, const void* data,
                                             int32_t dataSize, int32_t width, int32_t height, int32_t format,
                                             int32_t mipCount, int32_t flags, int32_t skippedMips,
                                             int32_t usageMode, int32_t colorSpace) {
    VIREO_FORWARD_UNLESS_RECORDING(uploadTexture2D(texture, dimension, data, dataSize, width, height, format,
                                                   mipCount, flags, skippedMips, usageMode, colorSpace));
    const uint32_t length = dataBlockLength(data, dataSize);
    // The size sent is the length worked out above and not the caller's dataSize, so null data
    // with a nonzero size announces no bytes.
    const int32_t words[11] = {texture,   dimension, static_cast<int32_t>(length),
                               width,     height,    format,
                               mipCount,  flags,     skippedMips,
                               usageMode, colorSpace};
    // Uploads are not kept in captured lists: this marks the open capture, and endCommandCapture
    // then releases its list and returns false.
    markCaptureUnresolved();
    writeCommand(kCmdUploadTexture2D, words);
    writeDataBlock(data, length);
}

void ThreadedGraphicsDevice::uploadTextureSubRect(TextureId texture, const void* data, int32_t dataSize,
                                                  int32_t mipLevel, int32_t x, int32_t y, int32_t width,
                                                  int32_t height, int32_t format, int32_t colorSpace) {
    VIREO_FORWARD_UNLESS_RECORDING(
        uploadTextureSubRect(texture, data, dataSize, mipLevel, x, y, width, height, format, colorSpace));
    const uint32_t length = dataBlockLength(data, dataSize);
    const int32_t words[9] = {texture,   static_cast<int32_t>(length), mipLevel, x, y, width, height, format,
                              colorSpace};
    markCaptureUnresolved();
    writeCommand(kCmdUploadTextureSubRect, words);
    writeDataBlock(data, length);
}

void ThreadedGraphicsDevice::uploadTextureCube(TextureId texture, const void* data, int32_t dataSize,
                                               int32_t faceDataSize, int32_t faceSize, int32_t format,
                                               int32_t mipCount, int32_t flags, int32_t colorSpace) {
    VIREO_FORWARD_UNLESS_RECORDING(uploadTextureCube(texture, data, dataSize, faceDataSize, faceSize, format,
                                                     mipCount, flags, colorSpace));
    const uint32_t length = dataBlockLength(data, dataSize);
    const int32_t words[8] = {
        texture, static_cast<int32_t>(length), faceDataSize, faceSize, format, mipCount, flags, colorSpace};
    markCaptureUnresolved();
    writeCommand(kCmdUploadTextureCube, words);
    writeDataBlock(data, length);
}

void ThreadedGraphicsDevice::uploadTexture3D(TextureId texture, const void* data, int32_t dataSize,
                                             int32_t width, int32_t height, int32_t depth, int32_t format,
                                             int32_t mipCount, int32_t flags) {
    VIREO_FORWARD_UNLESS_RECORDING(
        uploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount, flags));
    const uint32_t length = dataBlockLength(data, dataSize);
    const int32_t words[8] = {texture, static_cast<int32_t>(length), width, height, depth, format, mipCount,
                              flags};
    markCaptureUnresolved();
    writeCommand(kCmdUploadTexture3D, words);
    writeDataBlock(data, length);
}

void ThreadedGraphicsDevice::createTiledTexture(int32_t out[2], TextureId texture, int32_t width,
                                                int32_t height, int32_t format, int32_t mipCount,
                                                const TiledTextureSettings* settings) {
    if (!blocksOnRenderThread()) {
        if (realDevice != nullptr) {
            realDevice->createTiledTexture(out, texture, width, height, format, mipCount, settings);
        }
        return;
    }
    // Marked before the switch to the main stream, while the surrounding capture is still the
    // current one.
    markCaptureUnresolved();
    MainStreamScope mainStream(*this);
    // The render thread writes the two numbers into this local array. It starts at 0, so the
    // caller gets zeros if the replay sets nothing.
    int32_t result[2] = {0, 0};
    // Five integers take 20 bytes, and the padding brings them to 24, so the two addresses are
    // aligned to 8. The settings are passed by address and not copied; the wait below keeps them
    // and the result valid until the command has been played.
    const struct {
        int32_t words[5];
        uint32_t padding;
        uint64_t settings;
        uint64_t result;
    } item{{texture, width, height, format, mipCount},
           0,
           reinterpret_cast<uint64_t>(settings),
           reinterpret_cast<uint64_t>(&result[0])};
    writeCommand(kCmdCreateTiledTexture, item);
    submitAndWait();
    if (out != nullptr) {
        out[0] = result[0];
        out[1] = result[1];
    }
}

void ThreadedGraphicsDevice::uploadTextureTile(TextureId texture, int32_t tileX, int32_t tileY,
                                               int32_t mipLevel, const void* data, int32_t dataSize,
                                               int32_t rowPitch) {
    VIREO_FORWARD_UNLESS_RECORDING(
        uploadTextureTile(texture, tileX, tileY, mipLevel, data, dataSize, rowPitch));
    const uint32_t length = dataBlockLength(data, dataSize);
    const int32_t words[6] = {texture, tileX, tileY, mipLevel, static_cast<int32_t>(length), rowPitch};
    markCaptureUnresolved();
    writeCommand(kCmdUploadTextureTile, words);
    // Unlike the other uploads, an empty tile has no data block behind its command, so the reader
    // must test the length before it looks for one.
    if (length != 0) {
        writeDataBlock(data, length);
    } else {
        submit();
    }
}

bool ThreadedGraphicsDevice::readPixels(int32_t x, int32_t y, int32_t width, int32_t height,
                                        void* destination) {
    if (!blocksOnRenderThread()) {
        return realDevice != nullptr && realDevice->readPixels(x, y, width, height, destination);
    }
    MainStreamScope mainStream(*this);
    // Stays 0 unless the replay writes a success, so a read that was not carried out returns
    // false. The pixels go straight into the caller's memory, which is in use until the wait below
    // ends.
    uint32_t result = 0;
    const struct {
        int32_t words[4];
        uint64_t destination;
        uint64_t result;
    } item{
        {x, y, width, height}, reinterpret_cast<uint64_t>(destination), reinterpret_cast<uint64_t>(&result)};
    writeCommand(kCmdReadPixels, item);
    submitAndWait();
    return result != 0;
}

// ---- programs ----

GpuProgram* ThreadedGraphicsDevice::createGpuProgram(int32_t entryCount,
                                                     const GpuProgramParameterEntry* entries,
                                                     const PropertySheet* sheet, bool optionA, bool optionB) {
    if (entryCount < 0 || entryCount > kGpuProgramParameterLimit || (entryCount > 0 && entries == nullptr)) {
        return nullptr;
    }
    // The back end is asked directly, also when threaded: the answer depends on what it is, not on its state.
    if (realDevice != nullptr) {
        for (int32_t i = 0; i < entryCount; ++i) {
            // One parameter kind that the back end lacks rejects the whole program. The test
            // stands before the allocations, so there is nothing to free on this path.
            if (!realDevice->supportsProgramParameter(entries[i].valueKind)) {
                return nullptr;
            }
        }
    }
    // The record is the handle that callers hold in both modes; the back end's program sits behind
    // it in real. The entries are copied because the render thread may read them long after the
    // caller's array is gone.
    auto* record = VIREO_NEW(GpuProgramRecord, kMemLabelGfxDevice);
    if (entryCount > 0) {
        record->entries = static_cast<GpuProgramParameterEntry*>(allocateLabeled(
            sizeof(GpuProgramParameterEntry) * static_cast<size_t>(entryCount),
            alignof(GpuProgramParameterEntry), kMemLabelGfxDevice, kAllocNoFlags, __FILE__, __LINE__));
        std::memcpy(record->entries, entries,
                    sizeof(GpuProgramParameterEntry) * static_cast<size_t>(entryCount));
    }
    record->entryCount = entryCount;
    if (!recording) {
        if (realDevice != nullptr) {
            record->real = realDevice->createGpuProgram(entryCount, entries, sheet, optionA, optionB);
        }
        return record;
    }
    const struct {
        int32_t count;
        uint8_t optionA;
        uint8_t optionB;
        uint8_t padding[2];
    } item{entryCount, static_cast<uint8_t>(optionA), static_cast<uint8_t>(optionB), {}};
    // Made once, on the main stream, also while a capture is open.
    MainStreamScope mainStream(*this);
    // Returns without waiting: the render thread fills in real when it plays the command. Code on
    // this thread must not read real before the render thread has caught up, as
    // setGpuProgramParameters makes sure through the hand-over.
    writeCommand(kCmdCreateGpuProgram, pointerItem(record), item);
    return record;
}

// Frees the back end's program first, then the copied entries, then the record that names both. It
// has to run on the thread that holds the back end. A null back end, or a program that was never
// made, skips the first step.
void destroyGpuProgramRecord(GraphicsDevice* backEnd, GpuProgramRecord* record) {
    if (backEnd != nullptr && record->real != nullptr) {
        backEnd->destroyGpuProgram(&record->real);
    }
    if (record->entries != nullptr) {
        freeLabeled(record->entries, kMemLabelGfxDevice);
    }
    VIREO_DELETE(record, kMemLabelGfxDevice);
}

void ThreadedGraphicsDevice::destroyGpuProgram(GpuProgram** program) {
    if (program == nullptr || *program == nullptr) {
        return;
    }
    auto* record = static_cast<GpuProgramRecord*>(*program);
    *program = nullptr;
    // The caller's pointer is already cleared above. On the direct path the record goes now;
    // otherwise the render thread owns it from the command on, after earlier commands that still
    // use it, so it must not be touched here again.
    if (!recording) {
        destroyGpuProgramRecord(realDevice, record);
        return;
    }
    MainStreamScope mainStream(*this);
    writeCommand(kCmdDestroyGpuProgram, pointerItem(record));
}

void ThreadedGraphicsDevice::setGpuProgramParameters(const GpuProgramParameterList& parameters,
                                                     const PropertySheet* sheet) {
    GraphicsDevice::setGpuProgramParameters(parameters, sheet);
    // real is read inside the callable on purpose. Outside it the render thread might not have
    // made the program yet.
    onRealDevice([&](GraphicsDevice& d) {
        // The back end sees its own program behind the record (made by now: the render thread has run
        // everything recorded before the hand-over).
        GpuProgramParameterList real = parameters;
        real.program = parameters.program != nullptr
                           ? static_cast<GpuProgramRecord*>(parameters.program)->real
                           : nullptr;
        d.setGpuProgramParameters(real, sheet);
    });
}

GpuProgram* ThreadedGraphicsDevice::createProgramFromSource(const String& source, int32_t kind) {
    if (!blocksOnRenderThread()) {
        return realDevice != nullptr ? realDevice->createProgramFromSource(source, kind) : nullptr;
    }
    // Always on the main stream, also inside a capture: the caller waits for the program.
    GpuProgram* result = nullptr;
    MainStreamScope mainStream(*this);
    // The source text travels by address. That works because the caller's string outlives the call
    // and the method does not return before the command has been played.
    const struct {
        uint64_t text;
        int32_t kind;
        uint32_t padding;
        uint64_t result;
    } item{reinterpret_cast<uint64_t>(source.c_str()), kind, 0, reinterpret_cast<uint64_t>(&result)};
    writeCommand(kCmdCreateShaderProgram, item);
    submitAndWait();
    return result;
}

// ---- buffers and skinning ----

VertexBuffer* ThreadedGraphicsDevice::createVertexBuffer() {
    auto* buffer = VIREO_NEW(ThreadedVertexBuffer, kMemLabelGfxDevice, this);
    trackResource(buffer);
    return buffer;
}

void ThreadedGraphicsDevice::deleteVertexBuffer(VertexBuffer* buffer) {
    VIREO_DELETE(buffer, kMemLabelGfxDevice);
}

// Returns null only when the device is unthreaded and there is no back end, or the back end has no
// dynamic buffer of its own.
DynamicVertexBuffer* ThreadedGraphicsDevice::getDynamicVertexBuffer() {
    // Without a render thread too, the chunks go through the proxy (which hands them to the back end's
    // buffer): their draws are counted in the front end's frame statistics, as its vertex buffers' are.
    if (threaded || (realDevice != nullptr && realDevice->getDynamicVertexBuffer() != nullptr)) {
        return dynamicBufferProxy.get();
    }
    return nullptr;
}

void ThreadedGraphicsDevice::beginSkinning(int32_t jobCount) {
    if (threaded) {
        writeCommand(kCmdBeginSkinning, jobCount);
    }
    GraphicsDevice::beginSkinning(jobCount);
}

bool ThreadedGraphicsDevice::skinMesh(const SkinningJob* job, VertexBuffer* target) {
    // A job that names its own destination memory is handled by the base class, since the caller
    // may read the vertices there directly after the call. The same goes for an unthreaded device
    // and a null job.
    if (!threaded || job == nullptr || job->destinationVertices != nullptr) {
        return GraphicsDevice::skinMesh(job, target);
    }
    auto* proxy = dynamic_cast<ThreadedVertexBuffer*>(target);
    // The job's fields travel in the command itself, but memory they point to is not copied here.
    // A result of true means that the job was recorded, not that the vertices are ready.
    writeCommand(kCmdSkinMesh, *job, pointerItem(proxy != nullptr ? proxy->getBox() : nullptr));
    submit();
    return true;
}

void ThreadedGraphicsDevice::endSkinning() {
    if (threaded) {
        writeOpcode(kCmdEndSkinning);
    }
    GraphicsDevice::endSkinning();
}

// ---- render surfaces ----

RenderSurfaceHandle ThreadedGraphicsDevice::realSurface(RenderSurfaceHandle proxy, bool color) const {
    // Finds the back end's surface behind a proxy. A proxy with a surface gives that surface; a
    // null handle or a back-buffer proxy gives the back end's back buffer, colour or depth as
    // asked; any other proxy without a surface gives null. The back buffer is looked up on each
    // call and never stored in the proxy here.
    auto* surface = static_cast<ThreadedRenderSurface*>(proxy);
    if (surface != nullptr && surface->real != nullptr) {
        return surface->real;
    }
    if (realDevice == nullptr || (surface != nullptr && surface->isBackBuffer == 0)) {
        return nullptr;
    }
    return color ? realDevice->getBackBufferColorSurface() : realDevice->getBackBufferDepthSurface();
}

void ThreadedGraphicsDevice::createRenderColorSurface(RenderSurfaceHandle& out, TextureId texture,
                                                      int32_t width, int32_t height, int32_t sampleCount,
                                                      int32_t depth, int32_t format, int32_t dimension,
                                                      int32_t flags) {
    // The proxy's description is filled in on the calling thread at once, so checkTargetSizes can
    // compare sizes while the render thread has yet to make the surface. The handle is valid for
    // further commands as soon as this method returns.
    auto* proxy = VIREO_NEW(ThreadedRenderSurface, kMemLabelGfxDevice);
    proxy->textureId = texture;
    proxy->width = width;
    proxy->height = height;
    proxy->sampleCount = sampleCount;
    proxy->format = format;
    proxy->flags = flags;
    proxy->isColor = 1;
    out = proxy;
    if (!recording) {
        if (realDevice != nullptr) {
            realDevice->createRenderColorSurface(proxy->real, texture, width, height, sampleCount, depth,
                                                 format, dimension, flags);
        }
        return;
    }
    const int32_t words[8] = {texture, width, height, sampleCount, depth, format, dimension, flags};
    // Made once, on the main stream, also while a capture is open.
    MainStreamScope mainStream(*this);
    writeCommand(kCmdCreateRenderColorSurface, pointerItem(proxy), words);
    submit();
}

void ThreadedGraphicsDevice::createRenderDepthSurface(RenderSurfaceHandle& out, TextureId texture,
                                                      int32_t width, int32_t height, int32_t sampleCount,
                                                      int32_t dimension, int32_t depthFormat, int32_t flags) {
    // isColor is not set here, unlike in createRenderColorSurface. discardContents and
    // touchRenderSurface use that field to choose between the colour and the depth side.
    auto* proxy = VIREO_NEW(ThreadedRenderSurface, kMemLabelGfxDevice);
    proxy->textureId = texture;
    proxy->width = width;
    proxy->height = height;
    proxy->sampleCount = sampleCount;
    proxy->format = depthFormat;
    proxy->flags = flags;
    out = proxy;
    if (!recording) {
        if (realDevice != nullptr) {
            realDevice->createRenderDepthSurface(proxy->real, texture, width, height, sampleCount, dimension,
                                                 depthFormat, flags);
        }
        return;
    }
    const int32_t words[7] = {texture, width, height, sampleCount, dimension, depthFormat, flags};
    // Made once, on the main stream, also while a capture is open.
    MainStreamScope mainStream(*this);
    writeCommand(kCmdCreateRenderDepthSurface, pointerItem(proxy), words);
    submit();
}

void ThreadedGraphicsDevice::destroyRenderSurface(RenderSurfaceHandle* surface) {
    if (surface == nullptr || *surface == nullptr) {
        return;
    }
    auto* proxy = static_cast<ThreadedRenderSurface*>(*surface);
    *surface = nullptr;
    // The two back-buffer proxies belong to the device and are not freed on request. The caller's
    // handle has been cleared all the same.
    if (proxy == backBufferColorProxy.get() || proxy == backBufferDepthProxy.get()) {
        return;
    }
    // A surface that goes while bound leaves the back buffer in its place.
    for (RenderSurfaceHandle& bound : boundColorSurfaces) {
        if (bound == proxy) {
            bound = activeColorSurface;
        }
    }
    if (boundDepthSurface == proxy) {
        boundDepthSurface = activeDepthSurface;
    }
    if (!recording) {
        if (realDevice != nullptr && proxy->real != nullptr) {
            realDevice->destroyRenderSurface(&proxy->real);
        }
        VIREO_DELETE(proxy, kMemLabelGfxDevice);
        return;
    }
    // The render thread destroys the back end's surface and frees the proxy.
    // Made once, on the main stream, also while a capture is open.
    MainStreamScope mainStream(*this);
    // From here on the proxy belongs to the render thread, so nothing may read it after this
    // command is written. Earlier commands that name it are played first.
    writeCommand(kCmdDestroyRenderSurface, pointerItem(proxy));
    submit();
}

// Reports a mismatch but binds the targets anyway. A null or back-buffer depth surface is not
// compared, and of the colours only the first is. A 512 x 512 depth surface with a 1024 x 512
// colour target is reported.
void ThreadedGraphicsDevice::checkTargetSizes(int32_t colorCount, const RenderSurfaceHandle* colors,
                                              RenderSurfaceHandle depth) {
    if (depth == nullptr || depth->isBackBuffer != 0) {
        return;
    }
    RenderSurfaceHandle first = colorCount > 0 && colors != nullptr ? colors[0] : nullptr;
    // A missing first colour stands for the back buffer, whose size is the screen size; the
    // proxies of the back buffer are given no size of their own here.
    const bool backBuffer = first == nullptr || first->isBackBuffer != 0;
    const int32_t width = backBuffer ? getScreenWidth() : first->width;
    const int32_t height = backBuffer ? getScreenHeight() : first->height;
    if (depth->width != width || depth->height != height) {
        char text[160];
        std::snprintf(
            text, sizeof(text),
            "The depth surface (%d x %d) differs in size from the colour target (%d x %d); bound anyway",
            depth->width, depth->height, width, height);
        VIREO_REPORT_ERROR(text);
    }
}

// Translates the proxies and calls the back end directly. The flags come as a pointer so that null
// can choose the back end's variant without flags, which a plain value of 0 could not express.
void ThreadedGraphicsDevice::setRealRenderTargets(int32_t colorCount, const RenderSurfaceHandle* colors,
                                                  RenderSurfaceHandle depth, int32_t mipLevel,
                                                  int32_t cubeFace, const uint32_t* flags) {
    if (realDevice == nullptr) {
        return;
    }
    RenderSurfaceHandle real[kMaxColorSurfaces] = {};
    // The count is clamped to 0 to kMaxColorSurfaces, so the loop cannot write past the local
    // array.
    const int32_t count =
        colorCount < 0 ? 0 : (colorCount > kMaxColorSurfaces ? kMaxColorSurfaces : colorCount);
    for (int32_t i = 0; i < count; ++i) {
        real[i] = realSurface(colors != nullptr ? colors[i] : nullptr, true);
        // A colour proxy with no surface behind it falls back to the back buffer, so the back end
        // is not given a null target. The depth surface below is treated the same way.
        if (real[i] == nullptr) {
            real[i] = realDevice->getBackBufferColorSurface();
        }
    }
    RenderSurfaceHandle realDepth = realSurface(depth, false);
    if (realDepth == nullptr) {
        realDepth = realDevice->getBackBufferDepthSurface();
    }
    if (flags != nullptr) {
        realDevice->setRenderTargets(count, real, realDepth, mipLevel, cubeFace, *flags);
    } else {
        realDevice->setRenderTargetsWithoutFlags(count, real, realDepth, mipLevel, cubeFace);
    }
}

void ThreadedGraphicsDevice::recordRenderTargets(DeviceCommandOpcode opcode, int32_t colorCount,
                                                 const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                                 int32_t mipLevel, int32_t cubeFace, uint32_t flags) {
    struct {
        uint64_t colors[kMaxColorSurfaces];
        uint64_t depth;
        int32_t colorCount, mipLevel, cubeFace;
        uint32_t padding;
    } item{};
    const int32_t count =
        colorCount < 0 ? 0 : (colorCount > kMaxColorSurfaces ? kMaxColorSurfaces : colorCount);
    for (int32_t i = 0; i < count; ++i) {
        // The proxies are recorded as they are and not their surfaces, which the render thread may
        // not have made yet.
        item.colors[i] = reinterpret_cast<uint64_t>(colors != nullptr ? colors[i] : nullptr);
    }
    item.depth = reinterpret_cast<uint64_t>(depth);
    item.colorCount = count;
    item.mipLevel = mipLevel;
    item.cubeFace = cubeFace;
    writeCommand(opcode, item);
    // The two opcodes share one payload. The flags are added for this one alone, and the reader
    // tells from the opcode whether to read them.
    if (opcode == kCmdSetRenderTargets) {
        writeItem(flags);
    }
    submit();
}

void ThreadedGraphicsDevice::setRenderTargets(int32_t colorCount, const RenderSurfaceHandle* colors,
                                              RenderSurfaceHandle depth, int32_t mipLevel, int32_t cubeFace,
                                              uint32_t flags) {
    // The qualified call notes the bound targets in the front end without dispatching to the
    // override below, which would check the sizes and record a second command.
    GraphicsDevice::setRenderTargetsWithoutFlags(colorCount, colors, depth, mipLevel, cubeFace);
    checkTargetSizes(colorCount, colors, depth);
    if (!recording) {
        setRealRenderTargets(colorCount, colors, depth, mipLevel, cubeFace, &flags);
        return;
    }
    recordRenderTargets(kCmdSetRenderTargets, colorCount, colors, depth, mipLevel, cubeFace, flags);
}

void ThreadedGraphicsDevice::setRenderTargetsWithoutFlags(int32_t colorCount,
                                                          const RenderSurfaceHandle* colors,
                                                          RenderSurfaceHandle depth, int32_t mipLevel,
                                                          int32_t cubeFace) {
    GraphicsDevice::setRenderTargetsWithoutFlags(colorCount, colors, depth, mipLevel, cubeFace);
    checkTargetSizes(colorCount, colors, depth);
    if (!recording) {
        setRealRenderTargets(colorCount, colors, depth, mipLevel, cubeFace, nullptr);
        return;
    }
    recordRenderTargets(kCmdSetRenderTargetsWithoutFlags, colorCount, colors, depth, mipLevel, cubeFace, 0);
}

void ThreadedGraphicsDevice::resolveColorSurface(RenderSurfaceHandle source,
                                                 RenderSurfaceHandle destination) {
    if (!recording) {
        if (realDevice != nullptr) {
            // Taking the direct path, the proxies are translated here, where a null source or
            // destination stands for the back buffer. The recorded path sends the proxies
            // untranslated.
            realDevice->resolveColorSurface(realSurface(source, true), realSurface(destination, true));
        }
        return;
    }
    writeCommand(kCmdResolveColorSurface, pointerItem(source), pointerItem(destination));
    submit();
}

void ThreadedGraphicsDevice::resolveDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth) {
    if (!recording) {
        if (realDevice != nullptr) {
            realDevice->resolveDepthSurface(realSurface(color, true), realSurface(depth, false));
        }
        return;
    }
    const uint64_t item[2] = {reinterpret_cast<uint64_t>(color), reinterpret_cast<uint64_t>(depth)};
    writeCommand(kCmdResolveDepthSurface, item);
    submit();
}

void ThreadedGraphicsDevice::discardContents(RenderSurfaceHandle* surface) {
    GraphicsDevice::discardContents(surface);
    if (surface == nullptr || *surface == nullptr) {
        return;
    }
    if (!recording) {
        if (realDevice != nullptr) {
            // The back end is given the address of a local copy, so whatever it does to the
            // handle, the caller's proxy handle stays as it is.
            RenderSurfaceHandle real = realSurface(*surface, (*surface)->isColor != 0);
            if (real != nullptr) {
                realDevice->discardContents(&real);
            }
        }
        return;
    }
    writeCommand(kCmdDiscardContents, pointerItem(*surface));
    submit();
}

void ThreadedGraphicsDevice::setSurfaceOption(RenderSurfaceHandle surface, int32_t option, int32_t value) {
    if (!recording) {
        if (realDevice != nullptr) {
            // A null surface is taken as the colour back buffer; the null test has to come first
            // because isColor is read through the handle.
            realDevice->setSurfaceOption(realSurface(surface, surface == nullptr || surface->isColor != 0),
                                         option, value);
        }
        return;
    }
    const struct {
        uint64_t surface;
        int32_t option, value;
    } item{reinterpret_cast<uint64_t>(surface), option, value};
    writeCommand(kCmdSetSurfaceOption, item);
    submit();
}

void ThreadedGraphicsDevice::grabIntoRenderTexture(RenderSurfaceHandle source,
                                                   RenderSurfaceHandle destination, int32_t x, int32_t y,
                                                   int32_t width, int32_t height) {
    if (!recording) {
        if (realDevice != nullptr) {
            realDevice->grabIntoRenderTexture(realSurface(source, true), realSurface(destination, true), x, y,
                                              width, height);
        }
        return;
    }
    const struct {
        uint64_t source, destination;
        int32_t x, y, width, height;
    } item{reinterpret_cast<uint64_t>(source), reinterpret_cast<uint64_t>(destination), x, y, width, height};
    writeCommand(kCmdGrabIntoRenderTexture, item);
    submit();
}

// ---- surfaces and textures shared with outside code ----

void ThreadedGraphicsDevice::touchRenderSurface(RenderSurfaceHandle surface) {
    // Called before the null check and before the split, so the front end's note is made in both
    // modes on the calling thread.
    keepSurfaceContents(surface);
    if (surface == nullptr) {
        return;
    }
    if (!recording) {
        if (realDevice != nullptr) {
            realDevice->touchRenderSurface(realSurface(surface, surface->isColor != 0));
        }
        return;
    }
    writeCommand(kCmdTouchRenderSurface, pointerItem(surface));
    submit();
}

void ThreadedGraphicsDevice::updateExternalTexture(TextureId texture, void* nativeTexture) {
    VIREO_FORWARD_UNLESS_RECORDING(updateExternalTexture(texture, nativeTexture));
    // The command holds an outside pointer that may no longer be valid when a list is replayed
    // later, so a capture that contains it is refused at its end.
    markCaptureUnresolved();
    writeCommand(kCmdUpdateExternalTexture, texture, pointerItem(nativeTexture));
    submit();
}

// ---- back ends behind a front end ----

GraphicsDevice* backEndBehind(GraphicsDevice* device) {
    auto* frontEnd = dynamic_cast<ThreadedGraphicsDevice*>(device);
    return frontEnd != nullptr ? frontEnd->getRealDevice() : device;
}

BackEndScope::BackEndScope(GraphicsDevice* device)
    : frontEnd(dynamic_cast<ThreadedGraphicsDevice*>(device)), held(backEndBehind(device)) {
    if (frontEnd != nullptr) {
        // Blocks until the render thread has let go of the back end, so the held pointer can be
        // used directly for the life of the scope. For a device that is not a front end the scope
        // does nothing.
        frontEnd->acquireThreadOwnership();
    }
}

BackEndScope::~BackEndScope() {
    if (frontEnd != nullptr) {
        frontEnd->releaseThreadOwnership();
    }
}

// Waits until the render thread has played everything recorded on the main stream so far, without
// taking the back end away from it. A fence placed at the end and waited on does this; a device
// without a render thread has nothing to drain.
void drainRenderThread(GraphicsDevice* device) {
    auto* frontEnd = dynamic_cast<ThreadedGraphicsDevice*>(device);
    if (frontEnd == nullptr || frontEnd->getWorker() == nullptr ||
        !frontEnd->getWorker()->hasRenderThread()) {
        return;
    }
    const int32_t fence = frontEnd->insertCpuFence();
    if (fence != 0) {
        frontEnd->waitOnCpuFence(fence);
    }
}

} // namespace vireo
