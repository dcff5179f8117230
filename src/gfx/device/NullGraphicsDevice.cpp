/*
 * Implements a graphics device that draws nothing but still answers every call with usable values.
 * Draw calls, whether from vertex buffers, dynamic chunks or immediate mode, all end in beforeDraw
 * followed by countDraw, so the bookkeeping of the base device goes on. State objects, render
 * surfaces and matrices are shared static records whose addresses serve as handles. The factory
 * fills the process-wide capability record before it constructs the device, and some later answers
 * are read from that record.
 */
#include "gfx/device/NullGraphicsDevice.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"

#include <cstring>

namespace vireo {

// One pair serves the whole class, not one per device. Handles to them stay valid after a device
// is destroyed, but constructing another device resets both records.
RenderSurface NullGraphicsDevice::backBufferColorRecord;
RenderSurface NullGraphicsDevice::backBufferDepthRecord;

namespace {

// One state record per kind, one after the other: every state of a kind shares its handle.
struct NullStateRecords {
    // Separate members give each kind its own address, so handles of different kinds can differ
    // while those of one kind are equal.
    BlendStateDesc blend;
    DepthStateDesc depth;
    StencilStateDesc stencil;
    RasterStateDesc raster;
};
const NullStateRecords kNullStateRecords{};

// The matrices the null device answers with.
const Matrix4x4 kNullWorldMatrix = [] {
    Matrix4x4 m;
    m.setIdentity();
    return m;
}();
// Initialization follows the order of definition within a source file, so the world matrix is
// already the identity when it is copied here and below.
const Matrix4x4 kNullViewMatrix = kNullWorldMatrix;
const Matrix4x4 kNullProjectionMatrix = kNullWorldMatrix;

// Takes a reference because the address becomes the handle; the argument must be a record with
// static lifetime, since a temporary would leave the handle dangling.
template <typename T> DeviceStateHandle nullStateHandle(const T& record) {
    return reinterpret_cast<DeviceStateHandle>(&record);
}

void fillNullDeviceCaps(GraphicsCaps& caps) {
    // The record is shared by the process, so it is reset first and no value of an earlier device
    // survives.
    caps.reset();
    caps.rendererName = NullGraphicsDevice::kRendererName;
    caps.vendorName = NullGraphicsDevice::kVendorName;
    caps.versionText = NullGraphicsDevice::kVersionText;
    caps.fullVersionText = NullGraphicsDevice::kFullVersionText;
    caps.sharedText = NullGraphicsDevice::kSharedText;
    caps.apiVersion = 1.0f;
    caps.vendorId = 0;
    caps.deviceId = 0;
    // Below the 30 that updateRenderPath2Support asks for, so render path 2 stays off with these
    // capabilities whatever the memory size.
    caps.shaderLevel = 20;
    caps.maxLights = 8;
    caps.maxAnisotropy = 0;
    caps.textureImageUnits = 2;
    caps.textureCoordinateSets = 2;
    caps.fixedFunctionTextureUnits = 2;
    caps.maxTextureSize = 4096;
    caps.maxCubeMapSize = 0;
    caps.maxRenderTextureSize = 0;
    caps.maxColorSurfaces = 0;
    // Collecting the addresses lets one loop switch every listed feature off. A flag left out of
    // the list keeps the value that reset gave it.
    uint8_t* features[] = {&caps.hasRenderTextures,
                           &caps.hasRenderToCubeMap,
                           &caps.hasDepthTextures,
                           &caps.hasFloatRenderTextures,
                           &caps.hasAnisotropicFilter,
                           &caps.hasMipLevelBias,
                           &caps.hasMultipleRenderTargets,
                           &caps.hasSRGBFramebuffer,
                           &caps.hasSRGBTextures,
                           &caps.hasStencil,
                           &caps.hasTwoSidedStencil,
                           &caps.hasNonPowerOfTwoTextures,
                           &caps.hasCompressedTextures,
                           &caps.hasInstancing,
                           &caps.hasComputeShaders,
                           &caps.hasScissor,
                           &caps.hasBlendMinMax,
                           &caps.hasSeparateAlphaBlend,
                           &caps.hasHardwareShadowMaps,
                           &caps.hasTimerQueries,
                           &caps.isHighEnd,
                           &caps.allowsVertexFormatTables,
                           &caps.swapsVertexColorRedBlue};
    for (uint8_t* feature : features) {
        *feature = 0;
    }
}

} // namespace

// ---- buffers ----------------------------------------------------------------------------------------------

void NullVertexBuffer::updateVertexData(const VertexDataDescriptor& data) {
    copyRewritableStreams(data);
}

void NullVertexBuffer::draw(const VertexInputBindings&, uint32_t, uint32_t indexCount, int32_t topology,
                            uint32_t, uint32_t vertexCount) {
    // The draw is announced before it is counted, the same order as in the other draw paths. The
    // bindings are ignored and no index is read; only the counts matter.
    device->beforeDraw(false);
    device->countDraw(topology, static_cast<int32_t>(indexCount), static_cast<int32_t>(vertexCount));
}

void NullVertexBuffer::drawCustomIndices(const VertexInputBindings&, const uint16_t*, uint32_t indexCount,
                                         int32_t topology, uint32_t, uint32_t, uint32_t drawnVertexCount) {
    device->beforeDraw(false);
    // Counts the vertices the caller says are drawn; the index pointer is never dereferenced.
    device->countDraw(topology, static_cast<int32_t>(indexCount), static_cast<int32_t>(drawnVertexCount));
}

NullDynamicVertexBuffer::~NullDynamicVertexBuffer() {
    // The scratch blocks are kept from chunk to chunk, so whatever the last growth allocated is
    // still held here.
    globalDelete(vertexScratch);
    globalDelete(indexScratch);
}

bool NullDynamicVertexBuffer::getChunk(uint32_t mask, uint32_t vertices, uint32_t indices, uint32_t kind,
                                       void** outVertices, uint16_t** outIndices) {
    const bool indexed = isIndexedChunk(kind);
    // Stays set until releaseChunk; drawChunk refuses to draw in between.
    locked = 1;
    channelMask = mask;
    topology = kind;
    stride = vertexStrideForMask(mask);
    // A request for 0 vertices is sized as 8: with a stride of 24 that is 192 bytes. The product
    // is formed in 64 bits so the limit check below sees the true size.
    const uint64_t vertexBytes = static_cast<uint64_t>(stride) * (vertices == 0 ? 8u : vertices);
    // Past this check both byte counts fit in 31 bits, which makes the narrowing to 32 bits
    // further down lossless. A refused request leaves scratch memory and output pointers
    // unchanged.
    if (vertexBytes > 0x7fffffffull || 2ull * indices > 0x7fffffffull) {
        VIREO_REPORT_ERROR("Dynamic vertex chunk too large");
        locked = 0;
        return false;
    }
    // The scratch only grows. The old block is freed before the new one is allocated, so vertices
    // from an earlier chunk are not carried over.
    if (vertexScratchCapacity < vertexBytes) {
        globalDelete(vertexScratch);
        vertexScratch = globalNewArray(static_cast<size_t>(vertexBytes));
        // Recording 0 after a failed allocation makes the next non-empty request allocate again
        // instead of trusting a capacity that does not exist.
        vertexScratchCapacity = vertexScratch != nullptr ? static_cast<uint32_t>(vertexBytes) : 0;
    }
    if (outVertices != nullptr) {
        *outVertices = vertexScratch;
    }
    // Without indices the index output is not written, so the caller must not read it.
    if (indices == 0 || !indexed) {
        return true;
    }
    // The index capacity is kept in bytes, not in indices: 300 indices need 600.
    const uint32_t indexBytes = 2u * indices;
    if (indexScratchCapacity < indexBytes) {
        globalDelete(indexScratch);
        indexScratch = static_cast<uint16_t*>(globalNewArray(indexBytes));
        indexScratchCapacity = indexScratch != nullptr ? indexBytes : 0;
    }
    if (outIndices != nullptr) {
        *outIndices = indexScratch;
    }
    return true;
}

void NullDynamicVertexBuffer::releaseChunk(uint32_t vertices, uint32_t indices) {
    locked = 0;
    // These are the counts actually filled in, which replace the sizes requested from getChunk.
    vertexCount = vertices;
    indexCount = indices;
    // A zero mask marks the chunk as having nothing to draw. Zero indices matter only for indexed
    // kinds; a non-indexed chunk with vertices stays drawable.
    if (vertices == 0 || (isIndexedChunk(topology) && indices == 0)) {
        channelMask = 0;
    }
}

void NullDynamicVertexBuffer::drawChunk(const VertexInputBindings&) {
    // Skips a chunk that was released empty or is still being filled, so neither reaches the draw
    // counters.
    if (channelMask == 0 || locked != 0) {
        return;
    }
    int32_t drawnTopology = kTopologyTriangles;
    int32_t count = 0;
    // Derives topology and element count from the fields that getChunk and releaseChunk stored,
    // overwriting the defaults above.
    dynamicChunkDrawShape(*this, drawnTopology, count);
    device->beforeDraw(false);
    device->countDraw(drawnTopology, count, static_cast<int32_t>(vertexCount));
}

// ---- the device -------------------------------------------------------------------------------------------

NullGraphicsDevice::NullGraphicsDevice() {
    rendererType = kRendererNull;
    isOpenGLStyle = 0;
    hasHalfTexelOffset = 0;
    maxBufferedFrames = -1;
    // The records are static and may hold what an earlier device left, so each is reset before its
    // fields are set.
    backBufferColorRecord = RenderSurface{};
    backBufferColorRecord.sampleCount = 1;
    backBufferColorRecord.isColor = 1;
    backBufferColorRecord.isBackBuffer = 1;
    backBufferDepthRecord = RenderSurface{};
    backBufferDepthRecord.sampleCount = 1;
    backBufferDepthRecord.isColor = 0;
    backBufferDepthRecord.isBackBuffer = 1;
    activeColorSurface = &backBufferColorRecord;
    activeDepthSurface = &backBufferDepthRecord;
    // Comes last, once both records are filled in and the active surfaces point to them.
    bindBackBufferSurfaces();
}

NullGraphicsDevice::~NullGraphicsDevice() {
    // The dynamic buffer is created without trackResource, and the device frees it itself.
    VIREO_DELETE(dynamicBuffer, kMemLabelGfxDevice);
}

void NullGraphicsDevice::clear(uint32_t flags, const ColorRGBA&, float, int32_t) {
    // The clear is noted by its flags alone; colour, depth and stencil values have no surface to
    // go to.
    noteClear(flags);
}

DeviceStateHandle NullGraphicsDevice::createBlendState(const BlendStateDesc&) {
    // The description is ignored, so two different blend descriptions get the same handle; the
    // other three kinds work alike.
    return nullStateHandle(kNullStateRecords.blend);
}

DeviceStateHandle NullGraphicsDevice::createDepthState(const DepthStateDesc&) {
    return nullStateHandle(kNullStateRecords.depth);
}

DeviceStateHandle NullGraphicsDevice::createStencilState(const StencilStateDesc&) {
    return nullStateHandle(kNullStateRecords.stencil);
}

DeviceStateHandle NullGraphicsDevice::createRasterState(const RasterStateDesc&) {
    return nullStateHandle(kNullStateRecords.raster);
}

void NullGraphicsDevice::getWorldViewMatrix(Matrix4x4& out) {
    std::memset(&out, 0, sizeof(out));
}

const Matrix4x4* NullGraphicsDevice::getWorldMatrix() {
    return &kNullWorldMatrix;
}

const Matrix4x4* NullGraphicsDevice::getViewMatrix() {
    return &kNullViewMatrix;
}

const Matrix4x4* NullGraphicsDevice::getProjectionMatrix() {
    return &kNullProjectionMatrix;
}

void NullGraphicsDevice::getViewport(int32_t out[4]) {
    out[0] = 0;
    out[1] = 0;
    // One by one pixel rather than empty, so a caller that divides by the width or height does not
    // divide by zero.
    out[2] = 1;
    out[3] = 1;
}

void NullGraphicsDevice::getScissorRect(int32_t out[4]) {
    out[0] = 0;
    out[1] = 0;
    out[2] = 1;
    out[3] = 1;
}

VertexBuffer* NullGraphicsDevice::createVertexBuffer() {
    NullVertexBuffer* buffer = VIREO_NEW(NullVertexBuffer, kMemLabelGfxDevice, this);
    // Registers the buffer with the device's resource tracking before the caller gets it.
    trackResource(buffer);
    return buffer;
}

void NullGraphicsDevice::deleteVertexBuffer(VertexBuffer* buffer) {
    VIREO_DELETE(buffer, kMemLabelGfxDevice);
}

DynamicVertexBuffer* NullGraphicsDevice::getDynamicVertexBuffer() {
    // Created on first use and then reused, so every caller shares one buffer and a new getChunk
    // overwrites the previous chunk.
    if (dynamicBuffer == nullptr) {
        dynamicBuffer = VIREO_NEW(NullDynamicVertexBuffer, kMemLabelGfxDevice, this);
    }
    return dynamicBuffer;
}

void NullGraphicsDevice::updateExternalTexture(TextureId texture, void* nativeTexture) {
    // Both values are checked before anything is registered, so a refused call leaves an earlier
    // registration of the id in place.
    if (texture == 0 || nativeTexture == nullptr) {
        VIREO_REPORT_ERROR("An outside texture needs a texture id and a native texture; nothing was changed");
        return;
    }
    registerNativeTexture(texture, nativeTexture);
}

void NullGraphicsDevice::deleteTexture(TextureId texture) {
    unregisterNativeTexture(texture);
}

bool NullGraphicsDevice::isRenderTextureFormatSupported(int32_t) {
    // The format plays no part: the factory sets this capability to 0, so each format is refused
    // while the record stays as filled in there.
    return getGraphicsCaps().hasRenderTextures != 0;
}

void NullGraphicsDevice::createRenderColorSurface(RenderSurfaceHandle& out, TextureId, int32_t, int32_t,
                                                  int32_t, int32_t, int32_t, int32_t, int32_t) {
    // Size and format are ignored and every colour surface gets the same handle, so handles cannot
    // tell two surfaces apart. The record is also flagged as a back buffer.
    out = &backBufferColorRecord;
}

void NullGraphicsDevice::createRenderDepthSurface(RenderSurfaceHandle& out, TextureId, int32_t, int32_t,
                                                  int32_t, int32_t, int32_t, int32_t) {
    // Depth surfaces share the other record, which keeps them distinct from colour surfaces.
    out = &backBufferDepthRecord;
}

void NullGraphicsDevice::createTiledTexture(int32_t out[2], TextureId, int32_t, int32_t, int32_t, int32_t,
                                            const TiledTextureSettings*) {
    if (out != nullptr) {
        out[0] = 0;
        out[1] = 0;
    }
}

void NullGraphicsDevice::immediateVertex(float, float, float) {
    // A negative primitive means no begin is open, and vertices sent then are not counted.
    if (immediatePrimitive >= 0) {
        ++immediateVertexCount;
    }
}

void NullGraphicsDevice::immediateBegin(int32_t primitive) {
    immediatePrimitive = primitive;
    // A second begin without an end drops the vertices counted so far.
    immediateVertexCount = 0;
}

void NullGraphicsDevice::immediateEnd() {
    // Begin, four vertices and end count one draw with 4 elements and 4 vertices; an empty or
    // unopened sequence counts none.
    if (immediatePrimitive >= 0 && immediateVertexCount > 0) {
        beforeDraw(false);
        countDraw(immediatePrimitive, immediateVertexCount, immediateVertexCount);
    }
    // Closes the sequence even when nothing was drawn, so a repeated end has no effect.
    immediatePrimitive = -1;
    immediateVertexCount = 0;
}

void NullGraphicsDevice::createComputeBuffers(int32_t count, const int32_t*, ComputeHandle* outHandles) {
    // Writes at most 16 handles: a count of 20 zeroes the first 16 and leaves the rest as they
    // were. A null array is accepted and writes nothing.
    for (int32_t i = 0; outHandles != nullptr && i < count && i < 16; ++i) {
        outHandles[i] = 0;
    }
}

GraphicsDevice* createNullGraphicsDevice() {
    GraphicsCaps& caps = getGraphicsCaps();
    // Has to precede the log lines, which print the texts from this record.
    fillNullDeviceCaps(caps);
    logPrintf("Null graphics device: nothing is drawn\n");
    logPrintf("    Version:  %s\n", caps.fullVersionText.c_str());
    logPrintf("    Renderer: %s\n", caps.rendererName.c_str());
    logPrintf("    Vendor:   %s\n", caps.vendorName.c_str());
    return VIREO_NEW(NullGraphicsDevice, kMemLabelGfxDevice);
}

} // namespace vireo
