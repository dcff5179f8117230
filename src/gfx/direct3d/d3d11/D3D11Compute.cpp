// Compute on the Direct3D 11 device: program buffers with their views, upload and read-back through a
// staging copy, counters, compute programs with their constant buffers and resources, dispatch, draws
// without vertex buffers (direct and indirect) and a program buffer bound to a graphics stage. Everything
// but the views of 10.x program buffers needs feature level 11.0.

#include "gfx/direct3d/d3d11/D3D11Compute.h"

#include "core/log/Log.h"
#include "core/memory/ExternalAllocations.h"
#include "core/memory/MemoryManager.h"
#include "core/strings/StringUtilities.h"
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11RenderTargets.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "gfx/direct3d/d3d11/D3D11VertexBuffers.h"
#include "gfx/shaders/ComputeProgram.h"
#include "host/d3d11/D3D11Interfaces.h"

#include <cstring>

namespace vireo {

using namespace host;

namespace {

// A missing device counts as below every level, so a caller that passes this check may use
// getD3D11Device() without testing it for null again. The comparison works because feature level
// values rise with the level.
bool computeAtLevel(D3D_FEATURE_LEVEL level) {
    ID3D11Device* device = getD3D11Device();
    return device != nullptr && device->GetFeatureLevel() >= level;
}

// The object's address is the key of the tracking entry, so computeUntrack has to be given the
// same pointer while the holder still has it. The native objects tracked here are program buffers
// and constant buffers; compute programs are not tracked.
void computeTrack(const void* object, uint32_t bytes) {
    trackExternalAllocation(ExternalAllocationKind::NativeObject, reinterpret_cast<uintptr_t>(object), bytes,
                            nullptr, __FILE__, __LINE__);
}

void computeUntrack(const void* object) {
    untrackExternalAllocation(ExternalAllocationKind::NativeObject, reinterpret_cast<uintptr_t>(object),
                              __FILE__, __LINE__);
}

// Untracking comes first because it needs the buffer's address, which is gone after the reset. A
// record whose buffer was never created skips it, so there is no untrack without a matching track.
// Afterwards the record is empty with a byteWidth of 0.
void computeReleaseBuffer(D3D11ProgramBuffer& record) {
    if (record.buffer != nullptr) {
        computeUntrack(record.buffer);
    }
    record.accessView.reset();
    record.shaderView.reset();
    record.buffer.reset();
    record.byteWidth = 0;
}

// Debug names carry the object's sizes.
void computeName(ID3D11DeviceChild* object, const char* what, int32_t first, int32_t second) {
    String name;
    formatString(name, "%s %d %d", what, first, second);
    setDebugObjectName(object, name);
}

// The views of a program buffer at 11.0: raw buffers as 32-bit words, structured ones by their stride.
void computeCreateViews(D3D11ProgramBuffer& record, int32_t count, uint32_t flags) {
    const bool raw = (flags & kD3D11ComputeBufferRaw) != 0;
    const DXGI_FORMAT format = raw ? DXGI_FORMAT_R32_TYPELESS : DXGI_FORMAT_UNKNOWN;
    D3D11_UNORDERED_ACCESS_VIEW_DESC access{};
    access.Format = format;
    access.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
    // The engine's type word doubles as the native view flags: the bits inside
    // kD3D11ComputeBufferAccessFlags are passed on unchanged, so they must keep the values of
    // Direct3D's own buffer view flags. The mask keeps the word's other bits away from the native
    // call.
    access.Buffer = D3D11_BUFFER_UAV{0, static_cast<UINT>(count), flags & kD3D11ComputeBufferAccessFlags};
    if (FAILED(
            getD3D11Device()->CreateUnorderedAccessView(record.buffer, &access, record.accessView.put()))) {
        record.accessView = nullptr;
    }
    computeName(record.accessView, "compute buffer access view", count, 0);
    D3D11_SHADER_RESOURCE_VIEW_DESC shader{};
    shader.Format = format;
    // A raw shader view has to use the extended buffer dimension, because the plain buffer
    // description has no field for the raw flag. A structured view keeps the unknown format, and
    // its element size comes from the stride the buffer was created with.
    if (raw) {
        shader.ViewDimension = D3D11_SRV_DIMENSION_BUFFEREX;
        shader.BufferEx = D3D11_BUFFEREX_SRV{0, static_cast<UINT>(count), D3D11_BUFFEREX_SRV_FLAG_RAW};
    } else {
        shader.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
        shader.Buffer = D3D11_BUFFER_SRV{0, static_cast<UINT>(count)};
    }
    if (FAILED(getD3D11Device()->CreateShaderResourceView(record.buffer, &shader, record.shaderView.put()))) {
        record.shaderView = nullptr;
    }
    computeName(record.shaderView, "compute buffer shader view", count, 0);
}

} // namespace

// ---- the objects ----

int64_t d3d11ComputeBufferBytes(int32_t count, int32_t stride) {
    if (count < 0 || stride < 0) {
        return -1;
    }
    const int64_t bytes = static_cast<int64_t>(count) * static_cast<int64_t>(stride);
    return bytes > static_cast<int64_t>(UINT32_MAX) ? -1 : bytes;
}

// The sign is tested before the cast, since a negative size turned unsigned would pass for a huge
// one and yield the whole buffer. With a byteWidth of 64, a size of 100 gives 64, a size of 20
// gives 20 and a size of -5 gives 0, which callers take as nothing to do.
uint32_t d3d11ClampComputeTransfer(int32_t size, uint32_t byteWidth) {
    if (size <= 0) {
        return 0;
    }
    return static_cast<uint32_t>(size) < byteWidth ? static_cast<uint32_t>(size) : byteWidth;
}

// releaseAll may also have run earlier: it empties the three maps, so a second run finds nothing
// to untrack or release.
D3D11ComputeObjects::~D3D11ComputeObjects() {
    releaseAll();
}

// The pointer refers to the record inside the map and must not be kept once the id is forgotten or
// registered again. A record may be found whose buffer or views are null, because
// createComputeBuffer registers it even when the native creation failed; callers therefore test
// the members too.
D3D11ProgramBuffer* D3D11ComputeObjects::findProgramBuffer(ComputeHandle id) {
    auto found = m_programBuffers.find(id);
    return found != m_programBuffers.end() ? &found->second : nullptr;
}

void D3D11ComputeObjects::registerProgramBuffer(ComputeHandle id, D3D11ProgramBuffer&& record) {
    // The old record under this id has to go through computeReleaseBuffer. Merely assigning over
    // it would drop the native buffer but leave its tracking entry behind.
    forgetProgramBuffer(id);
    m_programBuffers[id] = std::move(record);
}

void D3D11ComputeObjects::forgetProgramBuffer(ComputeHandle id) {
    auto found = m_programBuffers.find(id);
    if (found == m_programBuffers.end()) {
        return;
    }
    computeReleaseBuffer(found->second);
    m_programBuffers.erase(found);
}

// Takes over the program and gives it a handle from the counter that constant buffers also draw
// from, so a program and a constant buffer do not share a number. Program buffers are different:
// their ids come from the caller. 0 stands for no program.
ComputeHandle D3D11ComputeObjects::addProgram(ComHolder<ID3D11ComputeShader> program) {
    if (program == nullptr) {
        return 0;
    }
    const ComputeHandle handle = m_nextHandle++;
    m_programs[handle] = std::move(program);
    return handle;
}

ID3D11ComputeShader* D3D11ComputeObjects::findProgram(ComputeHandle handle) const {
    auto found = m_programs.find(handle);
    return found != m_programs.end() ? found->second : nullptr;
}

// An unknown handle is ignored. There is no untrack call, unlike in releaseConstantBuffer, because
// createComputeProgram does not track the program.
void D3D11ComputeObjects::releaseProgram(ComputeHandle handle) {
    auto found = m_programs.find(handle);
    if (found != m_programs.end()) {
        found->second.reset();
        m_programs.erase(found);
    }
}

// The buffer must already have been passed to computeTrack, since releasing it untracks it. The
// size is kept beside it so that setComputeConstants can check an upload against it without asking
// the native buffer.
ComputeHandle D3D11ComputeObjects::addConstantBuffer(ComHolder<ID3D11Buffer> buffer, int32_t size) {
    if (buffer == nullptr) {
        return 0;
    }
    const ComputeHandle handle = m_nextHandle++;
    m_constantBuffers[handle] = ConstantBuffer{std::move(buffer), size};
    return handle;
}

// The returned pointer is borrowed; the map keeps the ownership. When the handle is unknown, *size
// is not written, so the caller has to initialise it.
ID3D11Buffer* D3D11ComputeObjects::findConstantBuffer(ComputeHandle handle, int32_t* size) const {
    auto found = m_constantBuffers.find(handle);
    if (found == m_constantBuffers.end()) {
        return nullptr;
    }
    if (size != nullptr) {
        *size = found->second.size;
    }
    return found->second.buffer;
}

void D3D11ComputeObjects::releaseConstantBuffer(ComputeHandle handle) {
    auto found = m_constantBuffers.find(handle);
    if (found != m_constantBuffers.end()) {
        computeUntrack(found->second.buffer);
        found->second.buffer.reset();
        m_constantBuffers.erase(found);
    }
}

void D3D11ComputeObjects::releaseAll() {
    for (auto& entry : m_programBuffers) {
        computeReleaseBuffer(entry.second);
    }
    m_programBuffers.clear();
    for (auto& entry : m_programs) {
        entry.second.reset();
    }
    m_programs.clear();
    for (auto& entry : m_constantBuffers) {
        computeUntrack(entry.second.buffer);
        entry.second.buffer.reset();
    }
    m_constantBuffers.clear();
}

// ---- program buffers ----

void D3D11GraphicsDevice::createComputeBuffer(ComputeHandle id, int32_t count, int32_t stride, int32_t type) {
    // This return and the one for a bad size happen before anything is registered, so an earlier
    // buffer under the same id stays in place. A failed native creation further down, by contrast,
    // replaces it with an empty record.
    if (!computeAtLevel(D3D_FEATURE_LEVEL_10_0)) {
        return;
    }
    const int64_t bytes = d3d11ComputeBufferBytes(count, stride);
    if (bytes < 0) {
        VIREO_REPORT_ERROR("A compute buffer's element count times its stride must fit in 32 bits");
        return;
    }
    const bool level11 = computeAtLevel(D3D_FEATURE_LEVEL_11_0);
    const auto flags = static_cast<uint32_t>(type);
    const bool indirect = (flags & kD3D11ComputeBufferIndirectArguments) != 0;
    D3D11_BUFFER_DESC desc{static_cast<UINT>(bytes),
                           D3D11_USAGE_DEFAULT,
                           D3D11_BIND_SHADER_RESOURCE | (level11 ? D3D11_BIND_UNORDERED_ACCESS : 0u),
                           0,
                           0,
                           static_cast<UINT>(stride)};
    // The argument flag wins over the raw one, and such a buffer is not made structured, because
    // Direct3D does not allow a structured buffer to hold indirect draw arguments. Below 11.0 an
    // argument buffer gets no misc flag at all.
    if (indirect) {
        if (level11) {
            desc.MiscFlags = D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS;
            desc.ByteWidth = desc.ByteWidth < kD3D11IndirectArgumentMinimumBytes
                                 ? kD3D11IndirectArgumentMinimumBytes
                                 : desc.ByteWidth;
        }
    } else if ((flags & kD3D11ComputeBufferRaw) != 0) {
        desc.MiscFlags = D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS;
    } else {
        desc.MiscFlags = D3D11_RESOURCE_MISC_BUFFER_STRUCTURED;
    }
    D3D11ProgramBuffer record;
    if (SUCCEEDED(getD3D11Device()->CreateBuffer(&desc, nullptr, record.buffer.put())) &&
        record.buffer != nullptr) {
        computeTrack(record.buffer, static_cast<uint32_t>(bytes));
        // Stores the width the native buffer really has, which for a small argument buffer is the
        // raised minimum and not count times stride. Uploads, read-backs and counter copies are
        // bounded by this value.
        record.byteWidth = desc.ByteWidth;
        computeName(record.buffer, "compute buffer", count, stride);
        // Argument buffers and buffers below 11.0 keep null views. setComputeResources then skips
        // them as write targets, and copyBufferCounter does not accept them as a source.
        if (level11 && !indirect) {
            computeCreateViews(record, count, flags);
        }
    } else {
        record.buffer = nullptr;
    }
    m_computeObjects.registerProgramBuffer(id, std::move(record));
}

void D3D11GraphicsDevice::destroyComputeBuffer(ComputeHandle id) {
    m_computeObjects.forgetProgramBuffer(id);
}

void D3D11GraphicsDevice::setComputeBufferData(ComputeHandle id, const void* data, int32_t size) {
    D3D11ProgramBuffer* record = m_computeObjects.findProgramBuffer(id);
    if (data == nullptr || record == nullptr || record->buffer == nullptr) {
        return;
    }
    // The caller's size may exceed the buffer: only the buffer's own bytes are written.
    const uint32_t bytes = d3d11ClampComputeTransfer(size, record->byteWidth);
    if (bytes == 0) {
        return;
    }
    // For a buffer the box is measured in bytes along x, and its other two extents must be 1, or
    // the box would be empty and nothing would be written. Without a box the call would read the
    // full buffer width from data, beyond what the caller supplied. With a 256-byte buffer and a
    // size of 100, bytes 0 to 99 are replaced and the rest keep their contents.
    const D3D11_BOX box{0, 0, 0, bytes, 1, 1};
    getImmediateContext()->UpdateSubresource(record->buffer, 0, &box, data, 0, 0);
}

void D3D11GraphicsDevice::getComputeBufferData(ComputeHandle id, void* destination, int32_t size) {
    D3D11ProgramBuffer* record = m_computeObjects.findProgramBuffer(id);
    if (destination == nullptr || record == nullptr || record->buffer == nullptr) {
        return;
    }
    const uint32_t bytes = d3d11ClampComputeTransfer(size, record->byteWidth);
    if (bytes == 0) {
        return;
    }
    // The staging buffer is described from the original because CopyResource needs both to have
    // the same size, even when the caller wants only the first bytes. The bind and misc flags are
    // cleared since a staging resource cannot be bound to the pipeline.
    D3D11_BUFFER_DESC desc{};
    record->buffer->GetDesc(&desc);
    desc.Usage = D3D11_USAGE_STAGING;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    desc.BindFlags = 0;
    desc.MiscFlags = 0;
    ComHolder<ID3D11Buffer> staging;
    if (FAILED(getD3D11Device()->CreateBuffer(&desc, nullptr, staging.put())) || staging == nullptr) {
        return;
    }
    setDebugObjectName(staging, String("compute buffer read-back"));
    ID3D11DeviceContext* context = getImmediateContext();
    context->CopyResource(staging, record->buffer);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    // Mapping for reading without the do-not-wait flag blocks until the GPU has finished the copy
    // and the work queued before it, so this call can stall the frame. If the mapping fails, the
    // destination is left unwritten.
    if (SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped)) && mapped.pData != nullptr) {
        std::memcpy(destination, mapped.pData, bytes);
        context->Unmap(staging, 0);
    }
}

void D3D11GraphicsDevice::copyBufferCounter(ComputeHandle source, ComputeHandle destination, int32_t offset) {
    D3D11ProgramBuffer* from = m_computeObjects.findProgramBuffer(source);
    D3D11ProgramBuffer* to = m_computeObjects.findProgramBuffer(destination);
    if (from == nullptr || to == nullptr || from->accessView == nullptr || to->buffer == nullptr) {
        return;
    }
    // The counter is one 32-bit value, so four bytes must fit at the offset. With a byteWidth of
    // 16, offset 12 passes (12 + 4 = 16) and offset 13 is rejected. The sum is made in 64 bits so
    // that a large offset cannot wrap around and pass.
    if (offset < 0 || static_cast<uint64_t>(offset) + 4 > to->byteWidth) {
        VIREO_REPORT_ERROR("A compute buffer counter copy lands outside its destination");
        return;
    }
    getImmediateContext()->CopyStructureCount(to->buffer, static_cast<UINT>(offset), from->accessView);
}

// ---- programs and constant buffers ----

void D3D11GraphicsDevice::createComputeProgram(ComputeHandle& out, const void* bytecode, int32_t size) {
    // Cleared before any check, so each failing path leaves the caller with 0 and not with an old
    // handle.
    out = 0;
    if (!computeAtLevel(D3D_FEATURE_LEVEL_11_0) || bytecode == nullptr || size <= 0) {
        return;
    }
    ComHolder<ID3D11ComputeShader> program;
    if (FAILED(getD3D11Device()->CreateComputeShader(bytecode, static_cast<SIZE_T>(size), nullptr,
                                                     program.put()))) {
        return;
    }
    computeName(program, "compute program", size, 0);
    out = m_computeObjects.addProgram(std::move(program));
}

void D3D11GraphicsDevice::destroyComputeProgram(ComputeHandle& program) {
    m_computeObjects.releaseProgram(program);
    program = 0;
}

void D3D11GraphicsDevice::createComputeBuffers(int32_t count, const int32_t* sizes,
                                               ComputeHandle* outHandles) {
    // Entries at or beyond kMaxComputeConstantBuffers are not touched, so their handles keep
    // whatever the caller had there. Within the limit, an entry that fails gets 0 and the loop
    // goes on with the next one.
    for (int32_t i = 0; i < count && i < kMaxComputeConstantBuffers; ++i) {
        outHandles[i] = 0;
        if (sizes[i] <= 0 || sizes[i] > kMaxComputeConstantBufferBytes || getD3D11Device() == nullptr) {
            continue;
        }
        // Dynamic usage with CPU write access is what lets setComputeConstants map the buffer with
        // discard.
        const D3D11_BUFFER_DESC desc{static_cast<UINT>(sizes[i]),
                                     D3D11_USAGE_DYNAMIC,
                                     D3D11_BIND_CONSTANT_BUFFER,
                                     D3D11_CPU_ACCESS_WRITE,
                                     0,
                                     0};
        ComHolder<ID3D11Buffer> buffer;
        if (FAILED(getD3D11Device()->CreateBuffer(&desc, nullptr, buffer.put())) || buffer == nullptr) {
            continue;
        }
        computeTrack(buffer, static_cast<uint32_t>(sizes[i]));
        computeName(buffer, "compute constant buffer", i, sizes[i]);
        outHandles[i] = m_computeObjects.addConstantBuffer(std::move(buffer), sizes[i]);
    }
}

void D3D11GraphicsDevice::destroyComputeBuffers(int32_t count, ComputeHandle* const* handles) {
    // Too large a count refuses the whole call and releases nothing, whereas createComputeBuffers
    // handles the entries up to the limit.
    if (count < 0 || count > kMaxComputeConstantBuffers) {
        VIREO_REPORT_ERROR("At most 16 compute buffers are destroyed at once");
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        // The array holds pointers to the caller's handles, so each released handle can be zeroed
        // where it is stored. Null entries are skipped.
        if (handles[i] != nullptr) {
            m_computeObjects.releaseConstantBuffer(*handles[i]);
            *handles[i] = 0;
        }
    }
}

// Uploads the changed constant buffers from one shared data block, then binds them to the compute
// stage. Each binding carries its slot, its offset into the data and its size in words[]. A
// negative slot or an unknown handle skips the entry without touching the stage.
void D3D11GraphicsDevice::setComputeConstants(int32_t count, const ComputeConstantBinding* buffers,
                                              uint32_t dirtyMask, const void* data, int32_t dataSize) {
    ID3D11DeviceContext* context = getImmediateContext();
    if (context == nullptr || count < 0 || count > kMaxComputeConstantBuffers) {
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        const ComputeConstantBinding& binding = buffers[i];
        const int32_t slot = binding.words[kComputeConstantWordSlot];
        int32_t bufferSize = 0;
        ID3D11Buffer* buffer = m_computeObjects.findConstantBuffer(binding.buffer, &bufferSize);
        if (slot < 0 || buffer == nullptr) {
            continue;
        }
        const int32_t offset = binding.words[kComputeConstantWordOffset];
        const int32_t size = binding.words[kComputeConstantWordSize];
        // The mask bit belongs to the entry's position in the array, not to its slot: a mask of 5
        // uploads entries 0 and 2. An entry whose bit is clear is still bound below, with the
        // contents of its last upload.
        if ((dirtyMask & (1u << (static_cast<uint32_t>(i) & 31u))) != 0 && data != nullptr) {
            // The size must fit the native buffer, and the range must fit the data. With a
            // dataSize of 80, offset 32 and size 64 end at 96 and are refused. A refused entry is
            // not bound either, so its slot keeps the previous buffer.
            if (offset < 0 || size < 0 || size > bufferSize ||
                static_cast<int64_t>(offset) + size > dataSize) {
                VIREO_REPORT_ERROR("A compute constant buffer's range lies outside the constant data");
                continue;
            }
            D3D11_MAPPED_SUBRESOURCE mapped{};
            // Discard gives the buffer fresh storage, so dispatches already queued keep reading
            // the old values and the CPU need not wait. The old contents do not carry over: bytes
            // past the copied size are undefined.
            if (SUCCEEDED(context->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)) &&
                mapped.pData != nullptr) {
                std::memcpy(mapped.pData, static_cast<const uint8_t*>(data) + offset,
                            static_cast<size_t>(size));
                context->Unmap(buffer, 0);
            }
        }
        context->CSSetConstantBuffers(static_cast<UINT>(slot), 1, &buffer);
    }
}

// ---- resources and dispatch ----

void D3D11GraphicsDevice::bindComputeTexture(TextureId texture, uint32_t slotWord) {
    D3D11TextureRecord* record = findD3D11TextureRecord(texture);
    if (record == nullptr) {
        return;
    }
    const D3D11ColorSurface* color = getD3D11CurrentColor();
    const D3D11DepthSurface* depth = getD3D11CurrentDepth();
    // The target switch must come before the view is set, because Direct3D binds null in place of
    // a shader view whose resource is still bound for output. Testing record->texture for null
    // first keeps a record without a texture from matching a surface that has none either.
    if (record->texture != nullptr && ((color != nullptr && color->texture == record->texture) ||
                                       (depth != nullptr && depth->texture == record->texture))) {
        // A texture that is being rendered to cannot be read: the back buffer takes its place as target.
        RenderSurfaceHandle backColor = getBackBufferColorSurface();
        setRenderTargetsWithoutFlags(1, &backColor, getBackBufferDepthSurface(), 0, -1);
    }
    ID3D11DeviceContext* context = getImmediateContext();
    // The low 16 bits hold the texture slot and the high 16 bits the sampler slot: 0x00020005 puts
    // the texture in slot 5 and its sampler in slot 2. The value kD3D11ComputeNoSampler in the
    // high half leaves the samplers as they are.
    context->CSSetShaderResources(slotWord & 0xFFFFu, 1, &record->shaderView);
    const uint32_t samplerSlot = slotWord >> 16;
    if (samplerSlot != kD3D11ComputeNoSampler) {
        ID3D11SamplerState* sampler = m_textureStore.getSamplerState(record->sampling);
        context->CSSetSamplers(samplerSlot, 1, &sampler);
    }
}

// The arrays are flat lists of different widths: textures are pairs of id and slot word, samplers
// single words, buffers pairs of id and slot, and accesses triples of buffer id, texture id and
// slot. To be called before dispatchCompute, which unbinds the write views again, so a further
// dispatch that writes needs them set anew.
void D3D11GraphicsDevice::setComputeResources(int32_t textureCount, const int32_t* textures,
                                              int32_t samplerCount, const int32_t* samplers,
                                              int32_t bufferCount, const int32_t* buffers,
                                              int32_t accessCount, const int32_t* accesses) {
    ID3D11DeviceContext* context = getImmediateContext();
    if (context == nullptr) {
        return;
    }
    for (int32_t j = 0; j < textureCount; ++j) {
        bindComputeTexture(textures[2 * j], static_cast<uint32_t>(textures[2 * j + 1]));
    }
    for (int32_t j = 0; j < samplerCount; ++j) {
        // The low half picks the default sampler and the high half the slot: 0x00030001 puts
        // default sampler 1 in slot 3.
        const auto word = static_cast<uint32_t>(samplers[j]);
        ID3D11SamplerState* sampler =
            m_textureStore.getDefaultSamplerState(static_cast<int32_t>(word & 0xFFFFu));
        context->CSSetSamplers(word >> 16, 1, &sampler);
    }
    for (int32_t j = 0; j < bufferCount; ++j) {
        D3D11ProgramBuffer* record =
            m_computeObjects.findProgramBuffer(static_cast<ComputeHandle>(buffers[2 * j]));
        // An unknown id leaves the slot unchanged, while a known buffer without a shader view
        // binds null and so empties the slot.
        if (record != nullptr) {
            ID3D11ShaderResourceView* const view[1] = {record->shaderView};
            context->CSSetShaderResources(static_cast<UINT>(buffers[2 * j + 1]), 1, view);
        }
    }
    for (int32_t j = 0; j < accessCount; ++j) {
        const auto slot = static_cast<uint32_t>(accesses[3 * j + 2]);
        ID3D11UnorderedAccessView* view = nullptr;
        // The bit in the slot word decides which of the triple's first two values counts: the
        // texture id when set, the buffer id when clear. The cast of extraView is unchecked, so an
        // entry with the bit must name a texture whose extra view is an unordered access view.
        if ((slot & kComputeReadWriteTextureBit) != 0) {
            D3D11TextureRecord* record = findD3D11TextureRecord(accesses[3 * j + 1]);
            view = record != nullptr ? static_cast<ID3D11UnorderedAccessView*>(record->extraView) : nullptr;
        } else {
            D3D11ProgramBuffer* record =
                m_computeObjects.findProgramBuffer(static_cast<ComputeHandle>(accesses[3 * j]));
            view = record != nullptr ? record->accessView : nullptr;
        }
        if (view != nullptr) {
            // The buffer's counter is kept as it is.
            const UINT keepCounter = UINT32_MAX;
            context->CSSetUnorderedAccessViews(slot & ~kComputeReadWriteTextureBit, 1, &view, &keepCounter);
        }
    }
}

void D3D11GraphicsDevice::dispatchCompute(ComputeHandle kernel, int32_t x, int32_t y, int32_t z) {
    ID3D11ComputeShader* program = m_computeObjects.findProgram(kernel);
    ID3D11DeviceContext* context = getImmediateContext();
    if (program == nullptr || context == nullptr) {
        return;
    }
    // The shader and its read views stay bound after the call; only the write views are cleared.
    // If they were left, Direct3D would bind null wherever the same resource is next set for
    // reading. x, y and z count thread groups, not threads.
    context->CSSetShader(program, nullptr, 0);
    context->Dispatch(static_cast<UINT>(x), static_cast<UINT>(y), static_cast<UINT>(z));
    // The written buffers may be read by the next draw or dispatch: none stays bound for writing.
    ID3D11UnorderedAccessView* none[kD3D11ComputeAccessSlots] = {};
    context->CSSetUnorderedAccessViews(0, kD3D11ComputeAccessSlots, none, nullptr);
}

// ---- draws without vertex buffers ----

bool D3D11GraphicsDevice::prepareNullGeometryDraw(int32_t topology) {
    ID3D11DeviceContext* context = getImmediateContext();
    if (context == nullptr) {
        return false;
    }
    ID3D11Buffer* noBuffer = nullptr;
    const UINT zero = 0;
    // Vertices are generated in the shader from the vertex and instance ids. The input layout is
    // cleared after prepareDraw so that the null layout is what the draw sees, whatever state
    // prepareDraw has set. The result is false when there is no context or the topology cannot be
    // set, and callers then skip the draw.
    context->IASetVertexBuffers(0, 1, &noBuffer, &zero, &zero);
    prepareDraw();
    context->IASetInputLayout(nullptr);
    return setD3D11PrimitiveTopology(topology, *this, context);
}

void D3D11GraphicsDevice::drawGeneratedVertices(int32_t topology, int32_t vertexCount,
                                                int32_t instanceCount) {
    // The counts are tested first, so a call with a negative count returns before any pipeline
    // state changes.
    if (vertexCount < 0 || instanceCount < 0 || !prepareNullGeometryDraw(topology)) {
        return;
    }
    ID3D11DeviceContext* context = getImmediateContext();
    // An instance count of 0 is drawn like 1, as a plain draw; from 2 on the draw is instanced.
    if (instanceCount < 2) {
        context->Draw(static_cast<UINT>(vertexCount), 0);
    } else {
        context->DrawInstanced(static_cast<UINT>(vertexCount), static_cast<UINT>(instanceCount), 0, 0);
    }
}

void D3D11GraphicsDevice::drawGeneratedVerticesIndirect(int32_t topology, ComputeHandle buffer,
                                                        int32_t byteOffset) {
    if (!computeAtLevel(D3D_FEATURE_LEVEL_11_0) || !prepareNullGeometryDraw(topology)) {
        return;
    }
    D3D11ProgramBuffer* record = m_computeObjects.findProgramBuffer(buffer);
    if (record == nullptr || record->buffer == nullptr) {
        return;
    }
    // The GPU reads four 32-bit values at the offset: vertices per instance, instance count, first
    // vertex and first instance. An offset of 16 thus uses bytes 16 to 31. The buffer must have
    // been created with the indirect-argument flag.
    getImmediateContext()->DrawInstancedIndirect(record->buffer, static_cast<UINT>(byteOffset));
}

void D3D11GraphicsDevice::setStageBuffer(int32_t stage, int32_t slot, ComputeHandle id) {
    ID3D11DeviceContext* context = getImmediateContext();
    // These bounds also protect the m_boundViewTextures index at the end, and they are why the
    // default case of the switch can stand for the domain stage.
    if (context == nullptr || slot < 0 || slot >= kD3D11BindingSlots || stage < kD3D11StageVertex ||
        stage > kD3D11StageDomain) {
        return;
    }
    D3D11ProgramBuffer* record = m_computeObjects.findProgramBuffer(id);
    // An unknown id or a buffer without a shader view binds null, which empties the slot.
    ID3D11ShaderResourceView* view = record != nullptr ? record->shaderView : nullptr;
    const auto at = static_cast<UINT>(slot);
    switch (stage) {
    case kD3D11StageVertex:
        context->VSSetShaderResources(at, 1, &view);
        break;
    case kD3D11StagePixel:
        context->PSSetShaderResources(at, 1, &view);
        break;
    case kD3D11StageGeometry:
        context->GSSetShaderResources(at, 1, &view);
        break;
    case kD3D11StageHull:
        context->HSSetShaderResources(at, 1, &view);
        break;
    default:
        context->DSSetShaderResources(at, 1, &view);
        break;
    }
    // A texture bound here later must reach the native device again.
    m_boundViewTextures[stage][slot] = 0;
}

} // namespace vireo
