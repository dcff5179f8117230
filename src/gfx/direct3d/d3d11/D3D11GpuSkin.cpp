/*
 * Runs a mesh's vertices through a bone-matrix vertex shader and streams the results into another
 * vertex buffer. The device operations at the bottom forward to a skin object, which must receive
 * its source vertices and bones before skin draws it, because the program is chosen by the bone
 * capacity that setBones has reached. Programs are cached process-wide, and the pipeline state of
 * an open batch sits in one global record. Skins of a batch therefore follow each other on the
 * immediate context, and the last is called with endOfBatch.
 */
#include "gfx/direct3d/d3d11/D3D11GpuSkin.h"

#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/direct3d/d3d11/D3D11Caps.h"
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11InputLayouts.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "gfx/direct3d/d3d11/D3D11VertexBuffers.h"
#include "host/d3d11/D3D11Interfaces.h"
#include "math/Matrix4x4.h"

#include <cstdio>
#include <cstring>

namespace vireo {

using namespace host;

namespace {

// Key = channel flags + bucket x 0x80000 + bones per vertex x 0x10000.
constexpr uint32_t kSkinKeyBucketUnit = 0x80000;
// Bones per vertex start at bit 16 and the bucket at bit 19, so the fields stay apart while the
// flags are below 0x10000 and the bone count is below 8. Four bones in bucket 2 add 0x40000 +
// 0x100000 = 0x140000.
constexpr uint32_t kSkinKeyBonesUnit = 0x10000;
constexpr uint32_t kSkinChannelsAllowed = kGpuSkinPositions | kGpuSkinNormals | kGpuSkinTangents;
constexpr uint32_t kSkinPositionBytes = 12;
constexpr uint32_t kSkinNormalBytes = 12;
constexpr uint32_t kSkinTangentBytes = 16;

// The entry owns its program through a raw pointer, so the array can move entries as it grows
// without moving the program.
struct SkinCacheEntry {
    uint32_t key;
    SkinningProgram* program;
};

// What the first skin of a batch found bound, and the program bound since (null: no batch open).
struct SkinSavedState {
    // The Direct3D getters add a reference to what they return, and these holders keep it until
    // the batch ends.
    ComHolder<ID3D11VertexShader> vertexShader;
    ComHolder<ID3D11GeometryShader> geometryShader;
    ComHolder<ID3D11PixelShader> pixelShader;
    ComHolder<ID3D11Buffer> vertexConstants;
    D3D11_PRIMITIVE_TOPOLOGY topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    const SkinningProgram* program = nullptr;
};

DynamicArray<SkinCacheEntry> g_skinPrograms(kMemLabelGfxDevice);
SkinSavedState g_skinSaved;
ComHolder<ID3D11DepthStencilState> g_skinDepthOff;

// Made on the first call and kept. Leaving out the pixel shader does not stop rasterising by
// itself: depth and stencil tests have to be off too, which matters on devices that cannot ask for
// no rasterised stream. After a failed creation the holder is null and the next call tries again.
ID3D11DepthStencilState* skinDepthOffState() {
    if (g_skinDepthOff == nullptr && getD3D11Device() != nullptr) {
        D3D11_DEPTH_STENCIL_DESC desc{};
        desc.DepthEnable = 0;
        desc.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ZERO;
        desc.DepthFunc = D3D11_COMPARISON_ALWAYS;
        desc.StencilEnable = 0;
        desc.StencilReadMask = 0xFF;
        desc.StencilWriteMask = 0xFF;
        desc.FrontFace = {D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP,
                          D3D11_COMPARISON_ALWAYS};
        desc.BackFace = desc.FrontFace;
        if (FAILED(getD3D11Device()->CreateDepthStencilState(&desc, g_skinDepthOff.put()))) {
            g_skinDepthOff = nullptr;
        }
    }
    return g_skinDepthOff;
}

// Covers just what stays replaced for a whole batch. The depth state is instead saved and put back
// round each draw, and the vertex buffers and input layout are not put back at all.
void skinSaveState(ID3D11DeviceContext* context) {
    context->VSGetShader(g_skinSaved.vertexShader.put(), nullptr, nullptr);
    context->GSGetShader(g_skinSaved.geometryShader.put(), nullptr, nullptr);
    context->PSGetShader(g_skinSaved.pixelShader.put(), nullptr, nullptr);
    context->IAGetPrimitiveTopology(&g_skinSaved.topology);
    context->VSGetConstantBuffers(0, 1, g_skinSaved.vertexConstants.put());
}

void skinRestoreState(ID3D11DeviceContext* context) {
    context->VSSetShader(g_skinSaved.vertexShader, nullptr, 0);
    context->GSSetShader(g_skinSaved.geometryShader, nullptr, 0);
    context->PSSetShader(g_skinSaved.pixelShader, nullptr, 0);
    context->IASetPrimitiveTopology(g_skinSaved.topology);
    ID3D11Buffer* const constants[1] = {g_skinSaved.vertexConstants};
    context->VSSetConstantBuffers(0, 1, constants);
}

void skinForgetSavedState() {
    g_skinSaved.vertexShader.reset();
    g_skinSaved.geometryShader.reset();
    g_skinSaved.pixelShader.reset();
    g_skinSaved.vertexConstants.reset();
    g_skinSaved = SkinSavedState{};
}

// The stream-output declaration of the channels: position, then the normal and the tangent as texture
// coordinates 0 and 1 (the tangent takes 0 without a normal).
uint32_t skinStreamDeclaration(uint32_t channels, D3D11_SO_DECLARATION_ENTRY entries[3], uint32_t* stride) {
    uint32_t count = 0;
    entries[count++] = {0, "POSITION", 0, 0, 3, 0};
    *stride = kSkinPositionBytes;
    const bool normals = (channels & kGpuSkinNormals) != 0;
    if (normals) {
        entries[count++] = {0, "TEXCOORD", 0, 0, 3, 0};
        *stride += kSkinNormalBytes;
    }
    if ((channels & kGpuSkinTangents) != 0) {
        entries[count++] = {0, "TEXCOORD", normals ? 1u : 0u, 0, 4, 0};
        *stride += kSkinTangentBytes;
    }
    return count;
}

// Builds both shaders and the layout from one bytecode. Giving vertex shader bytecode to the
// geometry shader call makes a pass-through stage that captures the vertex outputs. A failure
// releases the shaders made before it, so after false the program holds none.
bool skinMakeProgram(InputLayoutCache& layouts, uint32_t channels, int32_t bonesPerVertex, int32_t bucket,
                     SkinningProgram& program) {
    size_t size = 0;
    const uint8_t* bytecode = findSkinningBytecode(channels, bonesPerVertex, bucket, &size);
    ID3D11Device* device = getD3D11Device();
    if (bytecode == nullptr || device == nullptr) {
        return false;
    }
    if (FAILED(device->CreateVertexShader(bytecode, size, nullptr, program.vertexShader.put()))) {
        reportD3D11CreationFailure("Direct3D 11: the skinning program of channels 0x%x could not be made\n",
                                   channels);
        return false;
    }
    D3D11_SO_DECLARATION_ENTRY entries[3];
    uint32_t stride = 0;
    const uint32_t count = skinStreamDeclaration(channels, entries, &stride);
    // The no-rasterised-stream value needs feature level 11.0. Below that, the missing pixel
    // shader and the depth-off state keep the points from being rasterised.
    const UINT rasterized = getD3D11Caps().featureLevel >= kD3D11Level110 ? D3D11_SO_NO_RASTERIZED_STREAM : 0;
    if (FAILED(device->CreateGeometryShaderWithStreamOutput(
            bytecode, size, entries, count, &stride, 1, rasterized, nullptr, program.streamShader.put()))) {
        program.vertexShader.reset();
        reportD3D11CreationFailure(
            "Direct3D 11: the skinning stream output of channels 0x%x could not be made\n", channels);
        return false;
    }
    program.layout = layouts.getInputLayout(channels, bytecode, size, true, bonesPerVertex);
    if (program.layout == nullptr) {
        program.streamShader.reset();
        program.vertexShader.reset();
        return false;
    }
    return true;
}

} // namespace

// ---- programs ----

int32_t skinningBucket(int32_t capacity) {
    int32_t bucket = 0;
    while (bucket < kD3D11SkinBucketCount - 1 && (kD3D11SkinMinimumBones << bucket) < capacity) {
        ++bucket;
    }
    return bucket;
}

// The bucket is clamped before the key is built, so an out-of-range one shares the nearest valid
// entry. Failures are not cached: null is returned and the next call tries to build again.
const SkinningProgram* getSkinningProgram(InputLayoutCache& layouts, uint32_t channels,
                                          int32_t bonesPerVertex, int32_t bucket) {
    const int32_t clamped = bucket < 0                        ? 0
                            : bucket >= kD3D11SkinBucketCount ? kD3D11SkinBucketCount - 1
                                                              : bucket;
    const uint32_t key = channels + static_cast<uint32_t>(clamped) * kSkinKeyBucketUnit +
                         static_cast<uint32_t>(bonesPerVertex) * kSkinKeyBonesUnit;
    for (const SkinCacheEntry& entry : g_skinPrograms) {
        if (entry.key == key) {
            return entry.program;
        }
    }
    SkinningProgram made;
    if (!skinMakeProgram(layouts, channels, bonesPerVertex, clamped, made)) {
        return nullptr;
    }
    // Each program has a block of its own: the batch's saved state points at one while the cache grows.
    SkinCacheEntry entry{key, VIREO_NEW(SkinningProgram, kMemLabelGfxDevice, made)};
    g_skinPrograms.pushBack(entry);
    return entry.program;
}

// Leaves the layouts alone, since the programs only point into the input-layout cache. The device
// destructor calls this before it clears that cache, so no program is left with a dangling layout.
void shutdownGpuSkinning() {
    for (SkinCacheEntry& entry : g_skinPrograms) {
        entry.program->streamShader.reset();
        entry.program->vertexShader.reset();
        VIREO_DELETE(entry.program, kMemLabelGfxDevice);
    }
    g_skinPrograms.clear();
    g_skinPrograms.freeStorage();
    skinForgetSavedState();
    g_skinDepthOff.reset();
    releaseSkinningBytecode();
}

int32_t d3d11SkinningProgramCount() {
    return static_cast<int32_t>(g_skinPrograms.size());
}

// ---- buffers ----

void uploadDynamicBuffer(ComHolder<ID3D11Buffer>& buffer, uint32_t size, const void* data, bool force) {
    if (buffer != nullptr) {
        D3D11_BUFFER_DESC desc{};
        buffer->GetDesc(&desc);
        if (desc.ByteWidth != size) {
            buffer.reset();
        } else if (!force) {
            return;
        }
    }
    ID3D11DeviceContext* context = getImmediateContext();
    if (size == 0 || data == nullptr || context == nullptr) {
        return;
    }
    if (buffer == nullptr) {
        D3D11_BUFFER_DESC desc{};
        desc.ByteWidth = size;
        desc.Usage = D3D11_USAGE_DYNAMIC;
        desc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
        const HRESULT result = getD3D11Device()->CreateBuffer(&desc, nullptr, buffer.put());
        if (FAILED(result)) {
            reportD3D11CreationFailure("Direct3D 11: a %u-byte skinning buffer could not be made (%s)\n",
                                       size, d3d11ResultName(result));
            buffer = nullptr;
            return;
        }
    }
    D3D11_MAPPED_SUBRESOURCE mapped{};
    // Discarding lets draws already queued keep reading the old contents, but leaves the new block
    // undefined, so all of it is written.
    if (SUCCEEDED(context->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
        std::memcpy(mapped.pData, data, size);
        context->Unmap(buffer, 0);
    }
}

// ---- the skin ----

D3D11GpuSkin::D3D11GpuSkin(D3D11GraphicsDevice& device) : m_device(device) {}

D3D11GpuSkin::~D3D11GpuSkin() {
    m_boneData.reset();
    m_source.reset();
    m_boneMatrices.reset();
}

uint32_t D3D11GpuSkin::boneDataStride() const {
    const int32_t bones = getBonesPerVertex();
    return bones == 4 ? 32u : bones == 2 ? 16u : 4u;
}

// The products are taken in 64 bits so that an oversized mesh is caught before the casts:
// 100,000,000 vertices of 48 bytes make 4,800,000,000, above the 4,294,967,295 limit. A refused
// call leaves both buffers as they were.
void D3D11GpuSkin::setSourceVertices(const void* vertexData, const void* boneData, bool force) {
    const int64_t vertices = getVertexCount();
    const int64_t sourceBytes = vertices * getSourceStride();
    const int64_t boneBytes = vertices * boneDataStride();
    if (vertices <= 0 || getSourceStride() <= 0 || sourceBytes > UINT32_MAX || boneBytes > UINT32_MAX) {
        VIREO_REPORT_ERROR("Direct3D 11 skinning: the skin's vertex count or stride does not fit a buffer");
        return;
    }
    uploadDynamicBuffer(m_source, static_cast<uint32_t>(sourceBytes), vertexData, force);
    uploadDynamicBuffer(m_boneData, static_cast<uint32_t>(boneBytes), boneData, force);
}

// Rounds the count up to a power of two and remakes the buffer only when that exceeds the present
// capacity. For 100 bones the loop goes 32, 64, 128 and the buffer takes 128 x 48 = 6,144 bytes; a
// later count of 40 keeps it. A null array with a positive count is refused like a count out of
// range.
void D3D11GpuSkin::setBones(int32_t count, const Matrix4x4* matrices) {
    if (count < 0 || count > kD3D11SkinMaximumBones || (count > 0 && matrices == nullptr)) {
        char text[128];
        std::snprintf(text, sizeof(text), "Direct3D 11 skinning: %d bones are more than the %d a skin takes",
                      count, kD3D11SkinMaximumBones);
        VIREO_REPORT_ERROR(text);
        // Keeps skin from drawing with an earlier call's matrices, which are still in the buffer.
        m_bonesRefused = 1;
        return;
    }
    m_bonesRefused = 0;
    int32_t capacity = kD3D11SkinMinimumBones;
    while (capacity < count) {
        capacity *= 2;
    }
    if (capacity > m_boneCapacity) {
        m_boneMatrices.reset();
    }
    ID3D11DeviceContext* context = getImmediateContext();
    if (m_boneMatrices == nullptr && getD3D11Device() != nullptr) {
        D3D11_BUFFER_DESC desc{};
        desc.ByteWidth = static_cast<uint32_t>(capacity) * kD3D11SkinMatrixBytes;
        desc.Usage = D3D11_USAGE_DYNAMIC;
        desc.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
        if (FAILED(getD3D11Device()->CreateBuffer(&desc, nullptr, m_boneMatrices.put()))) {
            m_boneMatrices = nullptr;
            m_boneCapacity = 0;
            return;
        }
        m_boneCapacity = capacity;
    }
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (m_boneMatrices == nullptr || context == nullptr ||
        FAILED(context->Map(m_boneMatrices, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
        return;
    }
    auto* out = static_cast<float*>(mapped.pData);
    // Matrices past count are undefined after the discard, so the influence records must use bone
    // indices below count.
    for (int32_t i = 0; i < count; ++i) {
        // Rows 0-2 of the column-major matrix: element (row, column) is m[column x 4 + row].
        const float* m = matrices[i].m;
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 4; ++column) {
                // Transposes while copying, 12 floats a bone: row 0, column 3 of bone 2 is read
                // from m[12] and written to out[2 x 12 + 0 + 3], which is out[27].
                out[i * 12 + row * 4 + column] = m[column * 4 + row];
            }
        }
    }
    context->Unmap(m_boneMatrices, 0);
}

// Past the first check, a skin that is not ready skips its draw but can still close the batch, so
// refused bones on the last skin do not leave the streaming shaders bound.
void D3D11GpuSkin::skin(bool endOfBatch) {
    const uint32_t channels = getChannelFlags();
    ID3D11DeviceContext* context = getImmediateContext();
    if ((channels & kGpuSkinPositions) == 0 || (channels & ~kSkinChannelsAllowed) != 0 ||
        context == nullptr) {
        return;
    }
    const SkinningProgram* program = getSkinningProgram(m_device.getInputLayoutCache(), channels,
                                                        getBonesPerVertex(), skinningBucket(m_boneCapacity));
    auto* destination = dynamic_cast<D3D11VertexBuffer*>(getDestination());
    const bool ready = program != nullptr && destination != nullptr && m_bonesRefused == 0 &&
                       m_source != nullptr && m_boneData != nullptr && m_boneMatrices != nullptr;
    if (ready) {
        destination->bindAsStreamOutput();
        if (g_skinSaved.program == nullptr) {
            // Done once per batch and before the first shader change; a later save would record
            // the skinning shaders as the state to restore.
            skinSaveState(context);
        }
        if (program != g_skinSaved.program) {
            context->VSSetShader(program->vertexShader, nullptr, 0);
            context->GSSetShader(program->streamShader, nullptr, 0);
            context->PSSetShader(nullptr, nullptr, 0);
            g_skinSaved.program = program;
        }
        ID3D11Buffer* const matrices[1] = {m_boneMatrices};
        context->VSSetConstantBuffers(0, 1, matrices);
        ID3D11Buffer* buffers[2] = {m_source, m_boneData};
        const UINT strides[2] = {static_cast<UINT>(getSourceStride()), boneDataStride()};
        const UINT offsets[2] = {0, 0};
        context->IASetVertexBuffers(0, 2, buffers, strides, offsets);
        context->IASetInputLayout(program->layout);
        // The layout is not restored afterwards, so the shared record has to name it; a stale
        // record could make a later draw take its own layout for already bound.
        d3d11BoundInputLayout() = program->layout;
        ComHolder<ID3D11DepthStencilState> depthState;
        UINT stencilReference = 0;
        context->OMGetDepthStencilState(depthState.put(), &stencilReference);
        context->OMSetDepthStencilState(skinDepthOffState(), 0);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
        // One point per vertex, without indices, runs the program once for each in order, so
        // source vertex i becomes destination vertex i.
        context->Draw(static_cast<UINT>(getVertexCount()), 0);
        context->OMSetDepthStencilState(depthState, stencilReference);
    }
    if (endOfBatch && g_skinSaved.program != nullptr) {
        skinRestoreState(context);
        skinForgetSavedState();
    }
    if (ready) {
        // Direct3D does not allow a buffer to be a stream-output target and a vertex input at
        // once, so it must come off before the mesh is drawn from it.
        destination->unbindStreamOutput();
    }
}

// ---- the device's skinning operations ----

GpuSkinningBuffer* D3D11GraphicsDevice::createGpuSkinningBuffer() {
    if (getD3D11Device() == nullptr || getD3D11Caps().featureLevel < kD3D11Level100) {
        return nullptr;
    }
    return VIREO_NEW(D3D11GpuSkin, kMemLabelGfxDevice, *this);
}

void D3D11GraphicsDevice::deleteGpuSkinningBuffer(GpuSkinningBuffer* buffer) {
    if (buffer != nullptr) {
        VIREO_DELETE(static_cast<D3D11GpuSkin*>(buffer), kMemLabelGfxDevice);
    }
}

void D3D11GraphicsDevice::applyGpuSkinning(GpuSkinningBuffer* buffer, bool endOfBatch) {
    if (buffer != nullptr) {
        static_cast<D3D11GpuSkin*>(buffer)->skin(endOfBatch);
    }
}

// Compares the size with what the skin describes before copying: 1,000 vertices of 40 bytes need
// 40,000. Extra bytes are accepted and ignored. The influences come from the skin, so they must be
// set on it first.
void D3D11GraphicsDevice::updateGpuSkinningSource(GpuSkinningBuffer* buffer, int32_t size, const void* data,
                                                  bool force) {
    if (buffer == nullptr) {
        return;
    }
    auto* skin = static_cast<D3D11GpuSkin*>(buffer);
    const int64_t expected = static_cast<int64_t>(skin->getVertexCount()) * skin->getSourceStride();
    if (data == nullptr || skin->getBoneInfluences() == nullptr || size < expected) {
        VIREO_REPORT_ERROR("Direct3D 11 skinning: the source vertices are fewer than the skin describes");
        return;
    }
    skin->setSourceVertices(data, skin->getBoneInfluences(), force);
}

void D3D11GraphicsDevice::setGpuSkinningBones(GpuSkinningBuffer* buffer, int32_t count,
                                              const Matrix4x4* bones) {
    if (buffer != nullptr) {
        static_cast<D3D11GpuSkin*>(buffer)->setBones(count, bones);
    }
}

} // namespace vireo
