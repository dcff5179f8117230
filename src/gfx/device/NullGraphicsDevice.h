/*
 * Fills in the GraphicsDevice interface in three ways: empty bodies that drop their arguments,
 * fixed answers such as null, zero or true, and declared overrides for calls that hand something
 * back or keep a record. Two buffer classes go with the device, one for stored geometry and one
 * for streamed chunks, and each keeps a plain pointer to the device it was built with. The device
 * holds one streaming buffer pointer and the primitive and vertex count of an immediate-mode
 * sequence. Callers can follow the same create, bind and draw steps as on a drawing device, but
 * must accept null programs and untouched output memory.
 */
#pragma once
// NullGraphicsDevice: the back end of renderer type 4, chosen for headless runs. Every operation succeeds
// without drawing anything, resources exist only as memory, and queries answer fixed values. What it is
// asked to draw is counted in the frame statistics like the draws of any other back end, so a headless run
// can report its per-frame draw counts.

#include "gfx/device/BufferedVertexBuffer.h"
#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/device/GraphicsDevice.h"

#include <cstdint>

namespace vireo {

// Both buffer classes store a pointer to the device before its class is defined. A pointer member
// needs no more than this declaration, while code that uses the device's members has to come after
// the full class.
class NullGraphicsDevice;

// A buffer whose rewritable streams live in its memory copy; its draws are only counted.
class NullVertexBuffer : public BufferedVertexBuffer {
public:
    // Stores the pointer without checking it and takes no ownership; destroying the buffer leaves
    // the device alone.
    explicit NullVertexBuffer(NullGraphicsDevice* device) : device(device) {}

    void updateVertexData(const VertexDataDescriptor& data) override;
    // The start is given in bytes but the length in indices. With 16-bit indices, as
    // drawCustomIndices takes them, a draw that starts at the seventh index passes 12, not 6.
    void draw(const VertexInputBindings& bindings, uint32_t firstIndexByte, uint32_t indexCount,
              int32_t topology, uint32_t firstVertex, uint32_t vertexCount) override;
    void drawCustomIndices(const VertexInputBindings& bindings, const uint16_t* indices, uint32_t indexCount,
                           int32_t topology, uint32_t rangeBegin, uint32_t rangeEnd,
                           uint32_t drawnVertexCount) override;

private:
    NullGraphicsDevice* device;
};

// The null device's streaming buffer: chunks are scratch memory that only grows.
class NullDynamicVertexBuffer : public DynamicVertexBuffer {
public:
    explicit NullDynamicVertexBuffer(NullGraphicsDevice* device) : device(device) {}
    // The scratch blocks below are raw pointers, so nothing frees them by itself when the object
    // goes.
    ~NullDynamicVertexBuffer() override;

    bool getChunk(uint32_t channelMask, uint32_t vertexCount, uint32_t indexCount, uint32_t topology,
                  void** outVertices, uint16_t** outIndices) override;
    void releaseChunk(uint32_t vertexCount, uint32_t indexCount) override;
    void drawChunk(const VertexInputBindings& bindings) override;
    // Empty because the chunks are ordinary memory and no device object stands behind them. The
    // scratch pointers and capacities stay as they are across this call.
    void releaseDeviceObjects() override {}

    // Chunk kinds that take no indices: the triangle strip and quads.
    static bool isIndexedChunk(uint32_t topology) { return topology != 1 && topology != 2; }

    // Pointer and capacity form a pair, null with 0 meaning that no block exists yet. They must
    // change together: a capacity larger than its block would let a chunk be written past the end.
    void* vertexScratch = nullptr;
    uint32_t vertexScratchCapacity = 0;
    // Kept apart from the vertex block so that each can grow on its own. Indices concern the chunk
    // kinds that isIndexedChunk accepts: topology 0 or 3 gives true, 1 or 2 gives false.
    uint16_t* indexScratch = nullptr;
    uint32_t indexScratchCapacity = 0;

private:
    NullGraphicsDevice* device;
};

class NullGraphicsDevice : public GraphicsDevice {
public:
    // Fills the capability record, logs the device, and sets up the back-buffer surfaces.
    NullGraphicsDevice();
    ~NullGraphicsDevice() override;

    void clear(uint32_t flags, const ColorRGBA& color, float depth, int32_t stencil) override;
    DeviceStateHandle createBlendState(const BlendStateDesc& desc) override;
    DeviceStateHandle createDepthState(const DepthStateDesc& desc) override;
    DeviceStateHandle createStencilState(const StencilStateDesc& desc) override;
    DeviceStateHandle createRasterState(const RasterStateDesc& desc) override;
    // The state setters ignore their handles, so nothing later on this device can depend on which
    // state was set last. The create functions above still return a handle, which lets callers
    // keep one code path for every back end.
    void setBlendStateWithPropertyRef(DeviceStateHandle, const PropertyReference&,
                                      const PropertySheet*) override {}
    void setBlendState(DeviceStateHandle, float) override {}
    void setRasterState(DeviceStateHandle) override {}
    void setDepthState(DeviceStateHandle) override {}
    void setStencilState(DeviceStateHandle, int32_t) override {}
    void setInvertCulling(bool) override {}
    void getWorldViewMatrix(Matrix4x4& out) override;
    const Matrix4x4* getWorldMatrix() override;
    const Matrix4x4* getViewMatrix() override;
    const Matrix4x4* getProjectionMatrix() override;
    void setNormalizationAndBackface(int32_t, bool) override {}
    void setFixedFunctionLighting(bool, bool, int32_t) override {}
    void setMaterialWithPropertyRefs(const PropertyReference&, const PropertyReference&,
                                     const PropertyReference&, const PropertyReference&,
                                     const PropertyReference&, const PropertySheet*) override {}
    void setMaterial(const ColorRGBA&, const ColorRGBA&, const ColorRGBA&, const ColorRGBA&, float) override {
    }
    void setColorWithPropertyRef(const PropertyReference&, const PropertySheet*) override {}
    void setColor(const ColorRGBA&) override {}
    // An array parameter is only a pointer in C++, so the bound of 4 is not enforced; the caller
    // must provide room for four integers. The same holds for getScissorRect.
    void getViewport(int32_t out[4]) override;
    void getScissorRect(int32_t out[4]) override;

    // The result is null for every program text, although isGpuProgramLanguageSupported answers
    // true for every text when the renderer type is kRendererNull. A supported language therefore
    // does not promise a program object here, and callers have to cope with null.
    GpuProgram* createGpuProgram(int32_t, const GpuProgramParameterEntry*, const PropertySheet*, bool,
                                 bool) override {
        return nullptr;
    }
    void setTexture(int32_t, int32_t, int32_t, TextureId, int32_t, float) override {}
    void setTextureParams(TextureId, int32_t, int32_t, int32_t, int32_t, bool, int32_t) override {}
    void setTextureTransform(int32_t, int32_t, int32_t, bool, const Matrix4x4&) override {}
    void setTextureCombiners(int32_t, const char*) override {}
    void setFogWithPropertyRefs(int32_t, const PropertyReference&, const PropertyReference&,
                                const PropertyReference&, const PropertyReference&,
                                const PropertySheet*) override {}

    VertexBuffer* createVertexBuffer() override;
    void deleteVertexBuffer(VertexBuffer* buffer) override;
    DynamicVertexBuffer* getDynamicVertexBuffer() override;

    // The handle matters even without drawing: RenderTargetTexture::create reports success only if
    // a colour or depth handle is non-null afterwards. If both stayed null,
    // RenderTargetPool::getTemporary would delete the new texture and return null.
    void createRenderColorSurface(RenderSurfaceHandle& out, TextureId, int32_t, int32_t, int32_t, int32_t,
                                  int32_t, int32_t, int32_t) override;
    void createRenderDepthSurface(RenderSurfaceHandle& out, TextureId, int32_t, int32_t, int32_t, int32_t,
                                  int32_t, int32_t) override;
    // Resolving would copy pixels between surfaces, and no draw here ever produces any, so there
    // is nothing to move.
    void resolveColorSurface(RenderSurfaceHandle, RenderSurfaceHandle) override {}
    void resolveDepthSurface(RenderSurfaceHandle, RenderSurfaceHandle) override {}
    // Every format while render textures are switched on: the null device only pretends to draw.
    bool isRenderTextureFormatSupported(int32_t) override;

    // Null whatever object is passed in, unlike updateExternalTexture, which does remember its
    // handle.
    void* wrapNativeTexture(void*) override { return nullptr; }
    // The upload functions never read the pixel pointer, so its contents and lifetime do not
    // matter to this device.
    void uploadTexture2D(TextureId, int32_t, const void*, int32_t, int32_t, int32_t, int32_t, int32_t,
                         int32_t, int32_t, int32_t, int32_t) override {}
    void uploadTextureSubRect(TextureId, const void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                              int32_t, int32_t) override {}
    void uploadTextureCube(TextureId, const void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                           int32_t) override {}
    void uploadTexture3D(TextureId, const void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                         int32_t) override {}
    // Forgets an outside object taken for the id.
    void deleteTexture(TextureId texture) override;
    // Not empty like the uploads around it, because it has an output: the caller supplies two
    // integers and reads them afterwards.
    void createTiledTexture(int32_t out[2], TextureId, int32_t, int32_t, int32_t, int32_t,
                            const TiledTextureSettings*) override;
    void uploadTextureTile(TextureId, int32_t, int32_t, int32_t, const void*, int32_t, int32_t) override {}

    void present() override {}

    // The one per-vertex call without an empty body. Normals, colours and texture coordinates do
    // not change the number of vertices, so dropping them cannot disturb immediateVertexCount.
    void immediateVertex(float, float, float) override;
    void immediateNormal(float, float, float) override {}
    void immediateColor(float, float, float, float) override {}
    void immediateTexCoordAll(float, float, float) override {}
    void immediateTexCoord(int32_t, float, float, float) override {}
    void immediateBegin(int32_t primitive) override;
    void immediateEnd() override;

    // Reports success without writing to the destination, which keeps whatever the caller had in
    // it. A caller that needs defined pixels must fill the memory beforehand; readbackImage
    // behaves the same way.
    bool readPixels(int32_t, int32_t, int32_t, int32_t, void*) override { return true; }
    bool readbackImage(int32_t, int32_t, int32_t, int32_t, ImageView*, int32_t, int32_t) override {
        return true;
    }
    void grabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int32_t, int32_t, int32_t,
                               int32_t) override {}

    void setComputeBufferData(ComputeHandle, const void*, int32_t) override {}
    // Writes nothing to the destination, so the caller reads back its own earlier bytes and not
    // the data given to setComputeBufferData.
    void getComputeBufferData(ComputeHandle, void*, int32_t) override {}
    void copyBufferCounter(ComputeHandle, ComputeHandle, int32_t) override {}
    void setUnorderedAccessSurface(int32_t, RenderSurfaceHandle) override {}
    void setUnorderedAccessBuffer(int32_t, ComputeHandle) override {}
    // Sets the handle explicitly, since it is passed by reference and would otherwise keep an old
    // or uninitialised value.
    void createComputeProgram(ComputeHandle& out, const void*, int32_t) override { out = 0; }
    // The handle array is written by the callee and must have room for count entries.
    void createComputeBuffers(int32_t count, const int32_t*, ComputeHandle* outHandles) override;
    void createComputeBuffer(ComputeHandle, int32_t, int32_t, int32_t) override {}
    void setComputeConstants(int32_t, const ComputeConstantBinding*, uint32_t, const void*,
                             int32_t) override {}
    void setComputeResources(int32_t, const int32_t*, int32_t, const int32_t*, int32_t, const int32_t*,
                             int32_t, const int32_t*) override {}
    void dispatchCompute(ComputeHandle, int32_t, int32_t, int32_t) override {}
    void drawGeneratedVertices(int32_t, int32_t, int32_t) override {}
    void drawGeneratedVerticesIndirect(int32_t, ComputeHandle, int32_t) override {}

    void setResolvedGpuProgramParameters(const GpuProgramParameterList&, const void*) override {}
    void setResolvedStagePrograms(const GpuProgramList* const[kShaderStageCount],
                                  GpuProgram* const[kShaderStageCount], const int32_t[kShaderStageCount],
                                  const void* const[kShaderStageCount]) override {}
    // Null for each stage, in line with createGpuProgram.
    GpuProgram* createStageProgram(const GpuProgramList*, int32_t) override { return nullptr; }

    // An exception among the inline overrides: it passes the surface on, so the record of which
    // contents to keep is maintained even though no pixels exist.
    void touchRenderSurface(RenderSurfaceHandle surface) override { keepSurfaceContents(surface); }
    // The handle is only remembered as the id's native object (getNativeTexture answers it); null is
    // refused with a report.
    void updateExternalTexture(TextureId texture, void* nativeTexture) override;

    // The identity texts of the capability record.
    static constexpr const char* kRendererName = "Null Device";       // 11 characters
    static constexpr const char* kVendorName = "Vireo Null Graphic";  // 18 characters
    static constexpr const char* kVersionText = "1.0";                // 3 characters
    static constexpr const char* kFullVersionText = "NullDevice 1.0"; // 14 characters
    static constexpr const char* kSharedText = "(null)";              // 6 characters

    // The two process-wide back-buffer surface records.
    static RenderSurface backBufferColorRecord;
    static RenderSurface backBufferDepthRecord;

private:
    // Null as long as there is no streaming buffer. The pointer is raw, so replacing a buffer
    // without deleting it first would lose it.
    NullDynamicVertexBuffer* dynamicBuffer = nullptr;
    // Starts at -1, a value that stays distinct from a primitive numbered 0.
    int32_t immediatePrimitive = -1;
    int32_t immediateVertexCount = 0;
};

// Builds the null device with the device label (the back-end creator of renderer type 4).
GraphicsDevice* createNullGraphicsDevice();

} // namespace vireo
