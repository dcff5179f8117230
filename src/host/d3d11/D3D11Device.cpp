// The device: its children's creation with the interface's rules, the feature checks, and its lifetime.
#include "core/log/Assert.h"
#include "core/log/Log.h"
#include "core/memory/MemoryLabel.h"
#include "core/memory/MemoryManager.h"
#include "host/ComHolder.h"
#include "host/d3d11/D3D11GlDevice.h"
#include "host/d3d11/D3D11HostInternal.h"
#include "host/d3d11/D3D11Interfaces.h"
#include "host/d3d11/D3D11Resources.h"
#include "host/d3d11/D3D11ShaderTranslation.h"

#include <cstring>
#include <strings.h>

namespace vireo::host {

// ---- lifetime ----

ID3D11Device::ID3D11Device(IDXGIAdapter* adapter, D3D_FEATURE_LEVEL level, UINT flags, D3D11GlDevice* gl)
    : IUnknown(D3D11ObjectKind::Device), m_adapter(ComHolder<IDXGIAdapter>::share(adapter)),
      m_featureLevel(level), m_flags(flags), m_gl(gl) {}

// The base constructors store the adapter, level, flags and D3D11GlDevice before this body runs,
// so the context is handed a device whose own fields are set. The base leaves m_context to this
// constructor, and GetImmediateContext uses the pointer without a null check, so the device must
// be built as this type before anyone asks for its context.
ID3D11Device2::ID3D11Device2(IDXGIAdapter* adapter, D3D_FEATURE_LEVEL level, UINT flags, D3D11GlDevice* gl)
    : ID3D11Device1(adapter, level, flags, gl) {
    m_context = VIREO_NEW(ID3D11DeviceContext2, kMemLabelHostD3D11, this);
}

// The order of teardown matters. Children and the immediate context are cut off while m_gl still
// exists, then m_gl is deleted, and the adapter reference goes last. Objects the application still
// holds outlive the device, so they are orphaned and detached here, not deleted.
ID3D11Device::~ID3D11Device() {
    // The children still held become orphans; their drawing objects go with the context below.
    if (m_gl != nullptr) {
        // Made current before the first child is orphaned, so that OpenGL work done on the way
        // down reaches this device's context. The result is ignored because teardown has to finish
        // either way.
        m_gl->makeCurrent();
    }
    VIREO_ASSERT(m_children.isConsistent(), "the device's child list is whole when the device goes");
    // Takes the first child until none is left instead of iterating, because unlinking changes the
    // list being walked. Each pass removes exactly one child, so the loop ends.
    while (!m_children.empty()) {
        ID3D11DeviceChild* child = m_children.first();
        // The three steps have a fixed order: the child is orphaned while it can still reach its
        // device, then unlinked, and only then loses its device pointer. unlinkChild asserts that
        // m_device is this device, so clearing the pointer earlier would trip it.
        child->orphan();
        unlinkChild(child);
        child->m_device = nullptr;
    }
    if (m_context != nullptr) {
        // The application may still hold the context it got from GetImmediateContext. Orphaning it
        // first cuts it off from the dying device; Release then gives back only the device's own
        // reference, and the object may live on.
        m_context->orphan();
        m_context->Release();
        m_context = nullptr;
    }
    if (m_gl != nullptr) {
        VIREO_DELETE(m_gl, kMemLabelHostD3D11);
        m_gl = nullptr;
    }
    m_adapter.reset();
}

// Hands out the newer interfaces only where the adapter's model has them, even though the object
// itself is built as ID3D11Device2. A caller therefore sees the interface level of the modelled
// system, not that of the class.
void* ID3D11Device::findInterface(REFIID iid) {
    if (sameGuid(iid, IID_ID3D11Device)) {
        return this;
    }
    if (sameGuid(iid, IID_ID3D11Device1)) {
        return m_adapter->model().hasDevice1 ? this : nullptr;
    }
    if (sameGuid(iid, IID_ID3D11Device2)) {
        // Both flags are required because Device2 extends Device1. A model with hasDevice2 set but
        // hasDevice1 clear is answered as having neither.
        return m_adapter->model().hasDevice1 && m_adapter->model().hasDevice2 ? this : nullptr;
    }
    return IUnknown::findInterface(iid);
}

// Makes a new object on each call, and the caller receives the reference it was made with.
IDXGIDevice* ID3D11Device::makeDxgiDevice() {
    return VIREO_NEW(IDXGIDevice, kMemLabelHostD3D11, this, m_adapter);
}

// Counts event queries that were issued and whose fence has not passed yet. Queries of other
// kinds, and event queries in any other state, are left out.
uint32_t ID3D11Device::pendingEventQueryCount() {
    uint32_t pending = 0;
    // When the context cannot be made current, no fence can be asked, so each issued event query
    // counts as pending. With three issued and one fence passed, the answer is 2 with a current
    // context and 3 without.
    const bool current = m_gl != nullptr && m_gl->makeCurrent();
    for (ID3D11DeviceChild* child : m_children) {
        // The child list mixes object kinds, so the kind has to be tested before the static_cast
        // below.
        if (child->objectKind() != D3D11ObjectKind::Query) {
            continue;
        }
        const ID3D11Query* query = static_cast<const ID3D11Query*>(child);
        if (query->desc().Query == D3D11_QUERY_EVENT && query->state == ID3D11Query::State::Issued &&
            !(current && m_gl->hasFencePassed(query->glFence, false))) {
            ++pending;
        }
    }
    return pending;
}

void ID3D11Device::releaseFromThread() {
    if (m_gl != nullptr) {
        m_gl->releaseFromThread();
    }
}

ID3D11DeviceChild* ID3D11Device::findChild(const void* object) const {
    return m_children.findOwnedBy(object, this);
}

// The removal reason is asked of the layer without naming a device, so at any one moment all
// devices give the same answer.
bool ID3D11Device::isRemoved() const {
    return d3d11RemovedReason() != S_OK;
}

// The child's m_device must already be set when it is linked. The device's destructor unlinks
// children without a Release, so linking must not be treated as taking a reference that somebody
// gives back.
void ID3D11Device::linkChild(ID3D11DeviceChild* child) {
    VIREO_ASSERT(child->m_device == this, "a child is linked to the device it is made on");
    m_children.link(child);
}

// Has to run while the child still names this device, so a caller that clears m_device does so
// afterwards, as the destructor does.
void ID3D11Device::unlinkChild(ID3D11DeviceChild* child) {
    VIREO_ASSERT(child->m_device == this, "a child is unlinked from its own device");
    m_children.unlink(child);
}

D3D_FEATURE_LEVEL ID3D11Device::GetFeatureLevel() {
    return m_featureLevel;
}

UINT ID3D11Device::GetCreationFlags() {
    return m_flags;
}

HRESULT ID3D11Device::GetDeviceRemovedReason() {
    return d3d11RemovedReason();
}

// The returned context carries an added reference that the caller must release. A null output is
// ignored without being recorded as a refused call.
void ID3D11Device::GetImmediateContext(ID3D11DeviceContext** context) {
    if (context == nullptr) {
        return;
    }
    *context = m_context;
    m_context->AddRef();
}

// Data with a size of zero is contradictory and refused. A null data pointer is passed on with
// whatever size came with it, and the store's own answer is recorded and returned.
HRESULT ID3D11Device::SetPrivateData(REFGUID guid, UINT size, const void* data) {
    if (data != nullptr && size == 0) {
        return d3d11Refuse(D3D11Call::SetPrivateData);
    }
    return d3d11Record(D3D11Call::SetPrivateData, m_privateData.set(guid, size, data));
}

HRESULT ID3D11Device::GetPrivateData(REFGUID guid, UINT* size, void* data) {
    if (size == nullptr) {
        return d3d11Refuse(D3D11Call::GetPrivateData);
    }
    return d3d11Record(D3D11Call::GetPrivateData, m_privateData.get(guid, size, data));
}

namespace {

// The outcome every create call shares once its arguments are checked: an injected failure, the removed
// device, or none (go on and make the object).
bool createBlocked(D3D11Call call, const ID3D11Device* device, HRESULT* result) {
    // An injected failure is taken before the removal test. It is therefore used up even on a
    // removed device, and its code wins over DXGI_ERROR_DEVICE_REMOVED.
    if (d3d11TakeInjectedFailure(call, result)) {
        d3d11Record(call, *result);
        return true;
    }
    if (device->isRemoved()) {
        *result = d3d11Record(call, DXGI_ERROR_DEVICE_REMOVED);
        return true;
    }
    return false;
}

// What every create call does once its arguments are checked and before it makes its object: without an
// output it only answers that the call would go through (S_FALSE); an injected failure or the removed
// device end it (createBlocked). True when the object is to be made; else false with the call's answer.
template <typename Out>
bool createGoesAhead(D3D11Call call, const ID3D11Device* device, Out** out, HRESULT* answer) {
    // Tested before createBlocked, so a call that only validates answers S_FALSE even on a removed
    // device and does not use up an injected failure.
    if (out == nullptr) {
        *answer = d3d11Record(call, S_FALSE);
        return false;
    }
    return !createBlocked(call, device, answer);
}

// Counts the levels from the largest axis down to 1, halving and rounding down. For 1024 x 256 x 1
// the largest axis is 1024, which takes ten halvings, so the result is 11. For 5 x 3 x 1 the steps
// are 5, 2, 1, so the result is 3. A dimension of 0 is refused by the callers beforehand.
uint32_t fullMipCount(uint32_t width, uint32_t height, uint32_t depth) {
    uint32_t largest = width > height ? width : height;
    largest = largest > depth ? largest : depth;
    uint32_t levels = 1;
    while (largest > 1) {
        largest >>= 1;
        ++levels;
    }
    return levels;
}

// The usage and access rules every resource shares.
bool usageFits(D3D11_USAGE usage, UINT bindFlags, UINT cpuAccess, bool hasData) {
    const UINT knownAccess = D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE;
    // Unknown access bits are refused first, so the cases below can compare the whole value and
    // not single bits.
    if ((cpuAccess & ~knownAccess) != 0) {
        return false;
    }
    switch (usage) {
    case D3D11_USAGE_DEFAULT:
        return cpuAccess == 0;
    case D3D11_USAGE_IMMUTABLE:
        // An immutable resource cannot be filled after creation, so it needs its data now. It also
        // may not be bound anywhere the pipeline writes.
        return cpuAccess == 0 && hasData &&
               (bindFlags & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL |
                             D3D11_BIND_UNORDERED_ACCESS | D3D11_BIND_STREAM_OUTPUT)) == 0;
    case D3D11_USAGE_DYNAMIC:
        // The comparison is exact: write access alone passes, while read and write together, or no
        // access at all, are refused. As with immutable resources, no binding through which the
        // GPU writes is allowed.
        return cpuAccess == D3D11_CPU_ACCESS_WRITE &&
               (bindFlags & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL |
                             D3D11_BIND_UNORDERED_ACCESS | D3D11_BIND_STREAM_OUTPUT)) == 0;
    case D3D11_USAGE_STAGING:
        // Staging resources are for CPU access only, so they need at least one access flag and may
        // not be bound to the pipeline. Code that creates views can rely on this: a staging
        // resource has no bind flag that would let a view be made of it.
        return bindFlags == 0 && cpuAccess != 0;
    default:
        return false;
    }
}

// Create calls clear their output before checking anything, so a refused call leaves null behind
// and not a stale pointer. A null output is legal here, since it marks a call that only validates.
template <typename Output> void clearOutput(Output** output) {
    if (output != nullptr) {
        *output = nullptr;
    }
}

} // namespace

// ---- buffers ----

HRESULT ID3D11Device::CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                   ID3D11Buffer** buffer) {
    clearOutput(buffer);
    constexpr D3D11Call kCall = D3D11Call::CreateBuffer;
    // Initial data with a null memory pointer is refused, not treated as no data at all. That lets
    // usageFits count any non-null initialData as real contents.
    if (desc == nullptr || desc->ByteWidth == 0 ||
        (initialData != nullptr && initialData->pSysMem == nullptr) ||
        !usageFits(desc->Usage, desc->BindFlags, desc->CPUAccessFlags, initialData != nullptr)) {
        return d3d11Refuse(kCall);
    }
    const UINT knownBind = D3D11_BIND_VERTEX_BUFFER | D3D11_BIND_INDEX_BUFFER | D3D11_BIND_CONSTANT_BUFFER |
                           D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_STREAM_OUTPUT |
                           D3D11_BIND_UNORDERED_ACCESS;
    const UINT knownMisc = D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS |
                           D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS |
                           D3D11_RESOURCE_MISC_BUFFER_STRUCTURED | D3D11_RESOURCE_MISC_TILE_POOL;
    // Bits outside the two known sets are refused, so a new flag has no effect until it is added
    // here as well.
    if ((desc->BindFlags & ~knownBind) != 0 || (desc->MiscFlags & ~knownMisc) != 0) {
        return d3d11Refuse(kCall);
    }
    // A constant buffer: whole registers, at most 4,096 of them, and no other binding.
    if ((desc->BindFlags & D3D11_BIND_CONSTANT_BUFFER) != 0 &&
        (desc->BindFlags != D3D11_BIND_CONSTANT_BUFFER || desc->ByteWidth % 16 != 0 ||
         desc->ByteWidth > 65536)) {
        return d3d11Refuse(kCall);
    }
    // The stride is tested for zero before it divides ByteWidth, so the order of these conditions
    // matters. A 64-byte buffer with a stride of 16 holds four elements and passes; with a stride
    // of 12 a remainder of 4 is left and it is refused. Structured and raw access exclude each
    // other.
    if ((desc->MiscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED) != 0 &&
        (desc->StructureByteStride == 0 || desc->StructureByteStride % 4 != 0 ||
         desc->ByteWidth % desc->StructureByteStride != 0 ||
         (desc->MiscFlags & D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS) != 0)) {
        return d3d11Refuse(kCall);
    }
    // A tile pool is a bare size: default usage, no binding, no other flag, no contents, and a
    // whole number of tiles.
    if ((desc->MiscFlags & D3D11_RESOURCE_MISC_TILE_POOL) != 0 &&
        (desc->Usage != D3D11_USAGE_DEFAULT || desc->BindFlags != 0 ||
         desc->MiscFlags != D3D11_RESOURCE_MISC_TILE_POOL || desc->ByteWidth % kD3D11TileSizeInBytes != 0 ||
         initialData != nullptr)) {
        return d3d11Refuse(kCall);
    }
    // Every check of the arguments stands above this line, so S_FALSE for a null output really
    // means that the description is acceptable.
    if (HRESULT answer = S_OK; !createGoesAhead(kCall, this, buffer, &answer)) {
        return answer;
    }
    // The holder owns the new object until detach hands its reference to the caller. Each early
    // return below therefore releases the half-made buffer, and *buffer stays null as cleared at
    // the top.
    ComHolder<ID3D11Buffer> made =
        ComHolder<ID3D11Buffer>::adopt(VIREO_NEW(ID3D11Buffer, kMemLabelHostD3D11, this, *desc));
    const void* data = initialData != nullptr ? initialData->pSysMem : nullptr;
    // There are three kinds of storage: a tile pool records only its size, a staging buffer gets
    // plain memory, and every other buffer gets an OpenGL buffer in the block further down.
    if ((desc->MiscFlags & D3D11_RESOURCE_MISC_TILE_POOL) != 0) {
        // A tile pool's tiles live in the textures mapped to it (their storage is whole here).
        made->tilePoolSize = desc->ByteWidth;
    } else if (desc->Usage == D3D11_USAGE_STAGING) {
        // Staging buffers live in memory.
        made->memory = static_cast<uint8_t*>(VIREO_MALLOC(kMemLabelHostD3D11, desc->ByteWidth));
        if (made->memory == nullptr) {
            return d3d11Record(kCall, E_OUTOFMEMORY);
        }
        if (data != nullptr) {
            std::memcpy(made->memory, data, desc->ByteWidth);
        } else {
            // Zeroed so that a staging buffer made without contents reads as zeros, not as
            // whatever the allocator left there.
            std::memset(made->memory, 0, desc->ByteWidth);
        }
    }
    if (desc->Usage != D3D11_USAGE_STAGING && (desc->MiscFlags & D3D11_RESOURCE_MISC_TILE_POOL) == 0) {
        // Without a current context no OpenGL object can be made, and the call reports this as a
        // removed device. A zero name from createBuffer is reported as lack of memory instead.
        if (m_gl == nullptr || !m_gl->makeCurrent()) {
            return d3d11Record(kCall, DXGI_ERROR_DEVICE_REMOVED);
        }
        made->glBuffer = m_gl->createBuffer(desc->ByteWidth, data);
        if (made->glBuffer == 0) {
            return d3d11Record(kCall, E_OUTOFMEMORY);
        }
    }
    *buffer = made.detach();
    return d3d11Record(kCall, S_OK, false, desc->ByteWidth, desc->BindFlags,
                       static_cast<uint32_t>(desc->Usage));
}

// ---- textures ----

HRESULT ID3D11Device::CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc,
                                      const D3D11_SUBRESOURCE_DATA* initialData, ID3D11Texture2D** texture) {
    clearOutput(texture);
    constexpr D3D11Call kCall = D3D11Call::CreateTexture2D;
    if (desc == nullptr) {
        return d3d11Refuse(kCall);
    }
    // A private copy, because the caller's description is const and a MipLevels of 0 is replaced
    // below. From here on the copy is used throughout, also as the description the texture keeps.
    D3D11_TEXTURE2D_DESC fixed = *desc;
    const D3D11GlFormat format = d3d11GlFormat(fixed.Format);
    // An internalFormat of 0 marks a format the layer has no OpenGL match for. Width and height
    // must be known to be non-zero before fullMipCount uses them.
    if (fixed.Width == 0 || fixed.Height == 0 || fixed.Width > 16384 || fixed.Height > 16384 ||
        fixed.ArraySize == 0 || fixed.ArraySize > 2048 || format.internalFormat == 0 ||
        fixed.SampleDesc.Count == 0 || fixed.SampleDesc.Quality != 0 ||
        !usageFits(fixed.Usage, fixed.BindFlags, fixed.CPUAccessFlags, initialData != nullptr)) {
        return d3d11Refuse(kCall);
    }
    const uint32_t fullChain = fullMipCount(fixed.Width, fixed.Height, 1);
    // Zero asks for the full chain: a 256 x 64 texture gets 9 levels. The value is replaced before
    // the checks below, and later code divides by MipLevels, so it must not stay 0.
    if (fixed.MipLevels == 0) {
        fixed.MipLevels = fullChain;
    }
    const UINT knownBind = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL |
                           D3D11_BIND_UNORDERED_ACCESS;
    const UINT knownMisc = D3D11_RESOURCE_MISC_GENERATE_MIPS | D3D11_RESOURCE_MISC_TEXTURECUBE |
                           D3D11_RESOURCE_MISC_GDI_COMPATIBLE | D3D11_RESOURCE_MISC_TILED |
                           D3D11_RESOURCE_MISC_RESOURCE_CLAMP;
    if (fixed.MipLevels > fullChain || (fixed.BindFlags & ~knownBind) != 0 ||
        (fixed.MiscFlags & ~knownMisc) != 0) {
        return d3d11Refuse(kCall);
    }
    const bool depthBinding = (fixed.BindFlags & D3D11_BIND_DEPTH_STENCIL) != 0;
    // Depth binding excludes colour and unordered access, a depth format cannot be a colour
    // target, and a compressed format can be neither kind of target.
    if ((depthBinding && (fixed.BindFlags & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_UNORDERED_ACCESS)) != 0) ||
        (format.depth && (fixed.BindFlags & D3D11_BIND_RENDER_TARGET) != 0) ||
        (format.compressed &&
         (fixed.BindFlags & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL)) != 0)) {
        return d3d11Refuse(kCall);
    }
    // Multisampled textures have one level, default usage, an uncompressed format and a target
    // binding. multisampleCounts is a bit mask indexed by the count itself, so four samples test
    // bit 4, which has the value 16.
    if (fixed.SampleDesc.Count > 1 &&
        (fixed.MipLevels != 1 || fixed.Usage != D3D11_USAGE_DEFAULT || format.compressed ||
         (m_adapter->model().multisampleCounts & (1u << fixed.SampleDesc.Count)) == 0 ||
         (fixed.BindFlags & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL)) == 0)) {
        return d3d11Refuse(kCall);
    }
    // The faces of a cube are array layers in groups of six, so an ArraySize of 6 is one cube and
    // 12 is two. Faces must be square and single-sampled.
    if ((fixed.MiscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE) != 0 &&
        (fixed.ArraySize % 6 != 0 || fixed.Width != fixed.Height || fixed.SampleDesc.Count != 1)) {
        return d3d11Refuse(kCall);
    }
    // Both bindings are needed together; comparing the masked value with the pair refuses a
    // texture that has just one of them.
    if ((fixed.MiscFlags & D3D11_RESOURCE_MISC_GENERATE_MIPS) != 0 &&
        (fixed.BindFlags & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE)) !=
            (D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE)) {
        return d3d11Refuse(kCall);
    }
    // Dynamic textures are limited to a single subresource, that is one level of one layer.
    if (fixed.Usage == D3D11_USAGE_DYNAMIC && (fixed.MipLevels != 1 || fixed.ArraySize != 1)) {
        return d3d11Refuse(kCall);
    }
    // Tiled textures need the same model support that CheckFeatureSupport reports through
    // TiledResourcesTier. They start without contents, so initial data is refused.
    if ((fixed.MiscFlags & D3D11_RESOURCE_MISC_TILED) != 0 &&
        (!m_adapter->model().hasDevice2 ||
         m_adapter->model().tiledResourcesTier == D3D11_TILED_RESOURCES_NOT_SUPPORTED ||
         fixed.Usage != D3D11_USAGE_DEFAULT || fixed.SampleDesc.Count != 1 || initialData != nullptr)) {
        return d3d11Refuse(kCall);
    }
    // Subresources run through all levels of layer 0, then all levels of layer 1, and so on. The
    // limits above keep the product small: at most 15 levels times 2,048 layers, or 30,720.
    const UINT subresources = fixed.MipLevels * fixed.ArraySize;
    if (initialData != nullptr) {
        for (UINT i = 0; i < subresources; ++i) {
            // The remainder gives the level within a layer. With 3 levels, subresource 7 is level
            // 1 of layer 2.
            const uint32_t level = i % fixed.MipLevels;
            const uint32_t width = fixed.Width >> level > 0 ? fixed.Width >> level : 1;
            // The caller must supply an entry for each subresource. A source pitch narrower than
            // one row of the level is refused, because the copies below step through the source by
            // that pitch and would read overlapping rows.
            if (initialData[i].pSysMem == nullptr ||
                initialData[i].SysMemPitch < d3d11RowPitch(fixed.Format, width)) {
                return d3d11Refuse(kCall);
            }
        }
    }
    if (HRESULT answer = S_OK; !createGoesAhead(kCall, this, texture, &answer)) {
        return answer;
    }
    ComHolder<ID3D11Texture2D> made =
        ComHolder<ID3D11Texture2D>::adopt(VIREO_NEW(ID3D11Texture2D, kMemLabelHostD3D11, this, fixed));
    // Staging textures live only in memory. Dynamic ones get both this memory and an OpenGL
    // texture below, so their initial data is written to both places.
    if (fixed.Usage == D3D11_USAGE_STAGING || fixed.Usage == D3D11_USAGE_DYNAMIC) {
        const uint64_t size = d3d11Texture2DSize(fixed);
        made->memory = static_cast<uint8_t*>(VIREO_MALLOC(kMemLabelHostD3D11, static_cast<size_t>(size)));
        if (made->memory == nullptr) {
            return d3d11Record(kCall, E_OUTOFMEMORY);
        }
        // Cleared before the rows are copied, so bytes that the copy does not cover, and the whole
        // texture when there is no initial data, read as zeros.
        std::memset(made->memory, 0, static_cast<size_t>(size));
        if (initialData != nullptr) {
            for (UINT i = 0; i < subresources; ++i) {
                const D3D11SubresourceLayout layout = d3d11Texture2DSubresource(fixed, i);
                // Copies row by row because the two sides may have different pitches. With a
                // layout pitch of 256 and a source pitch of 300, row 2 is read from byte 600 and
                // written 512 bytes after the subresource's offset. layout.rows is used instead of
                // the pixel height, since the layout decides how many rows a format stores.
                for (uint32_t row = 0; row < layout.rows; ++row) {
                    std::memcpy(made->memory + layout.offset + static_cast<uint64_t>(row) * layout.rowPitch,
                                static_cast<const uint8_t*>(initialData[i].pSysMem) +
                                    static_cast<uint64_t>(row) * initialData[i].SysMemPitch,
                                layout.rowPitch);
                }
            }
        }
    }
    if (fixed.Usage != D3D11_USAGE_STAGING) {
        if (m_gl == nullptr || !m_gl->makeCurrent()) {
            return d3d11Record(kCall, DXGI_ERROR_DEVICE_REMOVED);
        }
        // The target follows from the description and is kept with the texture, since the upload
        // below needs the same one. The storage format depends on the bind flags as well as the
        // format, which is why views derive theirs from both too.
        made->glTarget = d3d11Texture2DTarget(fixed);
        made->glTexture = m_gl->createTexture(
            made->glTarget, d3d11StorageFormat(fixed.Format, fixed.BindFlags), fixed.Width, fixed.Height,
            fixed.ArraySize, fixed.MipLevels, fixed.SampleDesc.Count);
        if (made->glTexture == 0) {
            return d3d11Record(kCall, E_OUTOFMEMORY);
        }
        if (initialData != nullptr) {
            for (UINT i = 0; i < subresources; ++i) {
                // Splits the index into level and layer, the reverse of level + layer * MipLevels.
                // Sizes are halved per level but held at 1 or more, so a 16 x 2 texture at level 3
                // is 2 x 1.
                const uint32_t level = i % fixed.MipLevels;
                const uint32_t layer = i / fixed.MipLevels;
                const uint32_t width = fixed.Width >> level > 0 ? fixed.Width >> level : 1;
                const uint32_t height = fixed.Height >> level > 0 ? fixed.Height >> level : 1;
                // The right, bottom and back edges of a box are exclusive, so this covers the
                // whole level with a depth of 1.
                const D3D11_BOX box{0, 0, 0, width, height, 1};
                m_gl->writeTexture(made->glTexture, made->glTarget, fixed.Format, level, layer, box,
                                   initialData[i].pSysMem, initialData[i].SysMemPitch,
                                   initialData[i].SysMemSlicePitch);
            }
        }
    }
    *texture = made.detach();
    return d3d11Record(kCall, S_OK, false, fixed.Width, fixed.Height, static_cast<uint32_t>(fixed.Format));
}

HRESULT ID3D11Device::CreateTexture3D(const D3D11_TEXTURE3D_DESC* desc,
                                      const D3D11_SUBRESOURCE_DATA* initialData, ID3D11Texture3D** texture) {
    clearOutput(texture);
    constexpr D3D11Call kCall = D3D11Call::CreateTexture3D;
    if (desc == nullptr) {
        return d3d11Refuse(kCall);
    }
    D3D11_TEXTURE3D_DESC fixed = *desc;
    const D3D11GlFormat format = d3d11GlFormat(fixed.Format);
    // Volumes have their own rules: each axis is at most 2,048, depth formats are refused, and
    // only the shader, colour-target and unordered-access bindings and the generate-mips flag are
    // known.
    if (fixed.Width == 0 || fixed.Height == 0 || fixed.Depth == 0 || fixed.Width > 2048 ||
        fixed.Height > 2048 || fixed.Depth > 2048 || format.internalFormat == 0 || format.depth ||
        !usageFits(fixed.Usage, fixed.BindFlags, fixed.CPUAccessFlags, initialData != nullptr) ||
        (fixed.BindFlags &
         ~(D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET | D3D11_BIND_UNORDERED_ACCESS)) != 0 ||
        (fixed.MiscFlags & ~D3D11_RESOURCE_MISC_GENERATE_MIPS) != 0) {
        return d3d11Refuse(kCall);
    }
    // Depth takes part in the chain here, unlike in CreateTexture2D, which passes 1. A 64 x 64 x
    // 256 volume has 9 levels because its depth is the largest axis.
    const uint32_t fullChain = fullMipCount(fixed.Width, fixed.Height, fixed.Depth);
    if (fixed.MipLevels == 0) {
        fixed.MipLevels = fullChain;
    }
    if (fixed.MipLevels > fullChain) {
        return d3d11Refuse(kCall);
    }
    if (initialData != nullptr) {
        // A volume has no array layers, so there is one entry of initial data for each level.
        for (UINT i = 0; i < fixed.MipLevels; ++i) {
            if (initialData[i].pSysMem == nullptr) {
                return d3d11Refuse(kCall);
            }
        }
    }
    if (HRESULT answer = S_OK; !createGoesAhead(kCall, this, texture, &answer)) {
        return answer;
    }
    ComHolder<ID3D11Texture3D> made =
        ComHolder<ID3D11Texture3D>::adopt(VIREO_NEW(ID3D11Texture3D, kMemLabelHostD3D11, this, fixed));
    if (fixed.Usage == D3D11_USAGE_STAGING) {
        const uint64_t size = d3d11Texture3DSize(fixed);
        made->memory = static_cast<uint8_t*>(VIREO_MALLOC(kMemLabelHostD3D11, static_cast<size_t>(size)));
        if (made->memory == nullptr) {
            return d3d11Record(kCall, E_OUTOFMEMORY);
        }
        std::memset(made->memory, 0, static_cast<size_t>(size));
    } else {
        if (m_gl == nullptr || !m_gl->makeCurrent()) {
            return d3d11Record(kCall, DXGI_ERROR_DEVICE_REMOVED);
        }
        // Depth goes where the 2D path passes its layer count, and the sample count is fixed at 1.
        made->glTexture = m_gl->createTexture(kGlTexture3D, fixed.Format, fixed.Width, fixed.Height,
                                              fixed.Depth, fixed.MipLevels, 1);
        if (made->glTexture == 0) {
            return d3d11Record(kCall, E_OUTOFMEMORY);
        }
        if (initialData != nullptr) {
            for (UINT level = 0; level < fixed.MipLevels; ++level) {
                // All three axes shrink with the level and stop at 1. A 16 x 8 x 4 volume at level
                // 3 is 2 x 1 x 1.
                const uint32_t width = fixed.Width >> level > 0 ? fixed.Width >> level : 1;
                const uint32_t height = fixed.Height >> level > 0 ? fixed.Height >> level : 1;
                const uint32_t depth = fixed.Depth >> level > 0 ? fixed.Depth >> level : 1;
                const D3D11_BOX box{0, 0, 0, width, height, depth};
                m_gl->writeTexture(made->glTexture, kGlTexture3D, fixed.Format, level, 0, box,
                                   initialData[level].pSysMem, initialData[level].SysMemPitch,
                                   initialData[level].SysMemSlicePitch);
            }
        }
    }
    *texture = made.detach();
    return d3d11Record(kCall, S_OK, false, fixed.Width, fixed.Height, fixed.Depth);
}

// ---- views ----

namespace {

// What a texture view covers, whatever its kind.
struct ViewRange {
    // The defaults mean one level and one layer. For a buffer resource the callers leave the range
    // untouched, since its views are described in bytes by bufferViewRange.
    uint32_t firstLevel = 0;
    uint32_t levels = 1;
    uint32_t firstLayer = 0;
    uint32_t layers = 1;
    uint32_t target = 0;
};

// Gives the size of a texture in one common form. For a volume, layers is the depth of level 0, so
// code that works on a smaller level has to shrink it. Other resources return false and leave the
// outputs unwritten, which the target-view calls use to turn buffers away.
bool textureExtent(ID3D11Resource* resource, uint32_t* levels, uint32_t* layers, uint32_t* samples,
                   DXGI_FORMAT* format) {
    if (resource->objectKind() == D3D11ObjectKind::Texture2D) {
        const D3D11_TEXTURE2D_DESC& desc = static_cast<ID3D11Texture2D*>(resource)->desc();
        *levels = desc.MipLevels;
        *layers = desc.ArraySize;
        *samples = desc.SampleDesc.Count;
        *format = desc.Format;
        return true;
    }
    if (resource->objectKind() == D3D11ObjectKind::Texture3D) {
        const D3D11_TEXTURE3D_DESC& desc = static_cast<ID3D11Texture3D*>(resource)->desc();
        *levels = desc.MipLevels;
        *layers = desc.Depth;
        *samples = 1;
        *format = desc.Format;
        return true;
    }
    return false;
}

// Subtracts instead of adding first and count, so large values cannot wrap round. With a total of
// 6, first 4 and count 2 fit, and count 3 does not. The test first < total has to come before
// total - first, which would otherwise wrap.
bool rangeFits(uint32_t first, uint32_t count, uint32_t total) {
    return count >= 1 && first < total && count <= total - first;
}

// Returns 0 for a resource that is not a texture, and also for a texture without an OpenGL object.
uint32_t resourceGlTexture(ID3D11Resource* resource) {
    if (resource->objectKind() == D3D11ObjectKind::Texture2D) {
        return static_cast<ID3D11Texture2D*>(resource)->glTexture;
    }
    if (resource->objectKind() == D3D11ObjectKind::Texture3D) {
        return static_cast<ID3D11Texture3D*>(resource)->glTexture;
    }
    return 0;
}

// The shader-resource view's range and OpenGL target; false when it does not fit the resource.
bool shaderViewRange(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC& desc,
                     ViewRange* range) {
    uint32_t levels = 0;
    uint32_t layers = 0;
    uint32_t samples = 0;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    if (!textureExtent(resource, &levels, &layers, &samples, &format)) {
        return false;
    }
    const bool volume = resource->objectKind() == D3D11ObjectKind::Texture3D;
    // A count of all ones means every level from the first one on: with 10 levels and first 3 that
    // is 7. If first lies beyond the last level the subtraction wraps, so each case using this
    // also requires MostDetailedMip to be below levels.
    auto levelsOf = [levels](uint32_t first, uint32_t count) {
        return count == 0xFFFFFFFFu ? levels - first : count;
    };
    // Each case fills the range before judging it, so the range means something only when the
    // function returns true.
    switch (desc.ViewDimension) {
    case D3D11_SRV_DIMENSION_TEXTURE2D:
        *range =
            ViewRange{desc.Texture2D.MostDetailedMip,
                      levelsOf(desc.Texture2D.MostDetailedMip, desc.Texture2D.MipLevels), 0, 1, kGlTexture2D};
        return !volume && samples == 1 && desc.Texture2D.MostDetailedMip < levels &&
               rangeFits(range->firstLevel, range->levels, levels);
    case D3D11_SRV_DIMENSION_TEXTURE2DARRAY:
        *range =
            ViewRange{desc.Texture2DArray.MostDetailedMip,
                      levelsOf(desc.Texture2DArray.MostDetailedMip, desc.Texture2DArray.MipLevels),
                      desc.Texture2DArray.FirstArraySlice, desc.Texture2DArray.ArraySize, kGlTexture2DArray};
        // The dimension must agree with the resource: no volume and one sample only. Levels and
        // layers are then checked separately.
        return !volume && samples == 1 && desc.Texture2DArray.MostDetailedMip < levels &&
               rangeFits(range->firstLevel, range->levels, levels) &&
               rangeFits(range->firstLayer, range->layers, layers);
    case D3D11_SRV_DIMENSION_TEXTURE2DMS:
        *range = ViewRange{0, 1, 0, 1, kGlTexture2DMultisample};
        // Multisampled textures have exactly one level, so the range is fixed and only the sample
        // count matters.
        return !volume && samples > 1;
    case D3D11_SRV_DIMENSION_TEXTURE2DMSARRAY:
        *range = ViewRange{0, 1, desc.Texture2DMSArray.FirstArraySlice, desc.Texture2DMSArray.ArraySize,
                           kGlTexture2DMultisampleArray};
        return !volume && samples > 1 && rangeFits(range->firstLayer, range->layers, layers);
    case D3D11_SRV_DIMENSION_TEXTURECUBE:
        *range = ViewRange{desc.TextureCube.MostDetailedMip,
                           levelsOf(desc.TextureCube.MostDetailedMip, desc.TextureCube.MipLevels), 0, 6,
                           kGlTextureCubeMap};
        // A cube view takes the first six layers, and the cube flag guarantees they exist, because
        // CreateTexture2D accepts that flag only with a multiple of six layers.
        return !volume && (resource->miscFlags() & D3D11_RESOURCE_MISC_TEXTURECUBE) != 0 &&
               desc.TextureCube.MostDetailedMip < levels &&
               rangeFits(range->firstLevel, range->levels, levels);
    case D3D11_SRV_DIMENSION_TEXTURE3D:
        *range =
            ViewRange{desc.Texture3D.MostDetailedMip,
                      levelsOf(desc.Texture3D.MostDetailedMip, desc.Texture3D.MipLevels), 0, 1, kGlTexture3D};
        // The view covers the full depth of a volume. Its layer range stays at 0 and 1 because the
        // slices of a volume are not array layers.
        return volume && desc.Texture3D.MostDetailedMip < levels &&
               rangeFits(range->firstLevel, range->levels, levels);
    default:
        return false;
    }
}

// A view's format against its resource's: the same, or another of the same typeless family (the layer
// checks the size of a texel, which is what OpenGL's views need).
bool viewFormatFits(DXGI_FORMAT resourceFormat, DXGI_FORMAT viewFormat) {
    // Equal formats pass without looking anything up. Otherwise the view's format must be one the
    // layer knows, with the same texel size and the same compressed state as the resource's.
    if (viewFormat == resourceFormat) {
        return true;
    }
    const D3D11GlFormat resource = d3d11GlFormat(resourceFormat);
    const D3D11GlFormat view = d3d11GlFormat(viewFormat);
    return view.internalFormat != 0 && resource.bytesPerPixel == view.bytesPerPixel &&
           resource.compressed == view.compressed;
}

// The bytes a buffer view covers and the texel format its buffer texture reads them in: raw and
// structured views as 32-bit words (the translation addresses them so), typed ones in their format.
struct BufferViewRange {
    // Both values are in bytes, whereas the view descriptions count in elements.
    uint32_t offset;
    uint32_t size;
    uint32_t internalFormat;
};

// Turns elements into bytes. A raw view from element 16 with 64 elements covers 256 bytes at
// offset 64; a structured one with a stride of 32, first 2 and count 4 covers 128 bytes at offset
// 64. The caller must have checked the range against the buffer's size, which also keeps the
// products within 32 bits.
BufferViewRange bufferViewRange(const D3D11_BUFFER_DESC& desc, DXGI_FORMAT format, bool raw, uint32_t first,
                                uint32_t count) {
    const bool structured = (desc.MiscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED) != 0;
    // Raw is tested first, then structured, and only a typed view takes its element size from the
    // format.
    const uint32_t elementSize = raw          ? 4
                                 : structured ? desc.StructureByteStride
                                              : d3d11GlFormat(format).bytesPerPixel;
    const uint32_t internalFormat = raw || structured ? d3d11GlFormat(DXGI_FORMAT_R32_UINT).internalFormat
                                                      : d3d11GlFormat(format).internalFormat;
    return BufferViewRange{first * elementSize, count * elementSize, internalFormat};
}

} // namespace

HRESULT ID3D11Device::CreateShaderResourceView(ID3D11Resource* resource,
                                               const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                               ID3D11ShaderResourceView** view) {
    clearOutput(view);
    constexpr D3D11Call kCall = D3D11Call::CreateShaderResourceView;
    // The resource must come from this very device and have been created for shader reading.
    if (resource == nullptr || resource->device() != this ||
        (resource->bindFlags() & D3D11_BIND_SHADER_RESOURCE) == 0) {
        return d3d11Refuse(kCall);
    }
    D3D11_SHADER_RESOURCE_VIEW_DESC fixed{};
    ViewRange range;
    if (resource->objectKind() == D3D11ObjectKind::Buffer) {
        const D3D11_BUFFER_DESC& bufferDesc = static_cast<ID3D11Buffer*>(resource)->desc();
        // Without a description the element size has to come from the buffer itself. Only a
        // structured buffer has a stride to offer, so any other buffer needs an explicit view.
        if (desc == nullptr) {
            if ((bufferDesc.MiscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED) == 0) {
                return d3d11Refuse(kCall);
            }
            fixed.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
            // Covers the whole buffer: 1,024 bytes with a stride of 32 give 32 elements. The
            // division is exact, since CreateBuffer refuses a size that is not a multiple of the
            // stride.
            fixed.Buffer = D3D11_BUFFER_SRV{0, bufferDesc.ByteWidth / bufferDesc.StructureByteStride};
        } else {
            fixed = *desc;
        }
        // Only the extended buffer dimension carries flags, so the dimension is tested before the
        // raw flag is read.
        const bool raw = fixed.ViewDimension == D3D11_SRV_DIMENSION_BUFFEREX &&
                         (fixed.BufferEx.Flags & D3D11_BUFFEREX_SRV_FLAG_RAW) != 0;
        const uint32_t elementSize = raw ? 4
                                     : (bufferDesc.MiscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED) != 0
                                         ? bufferDesc.StructureByteStride
                                         : d3d11GlFormat(fixed.Format).bytesPerPixel;
        // Buffer and BufferEx share one union and both begin with the first element and the
        // element count, so reading through Buffer serves both dimensions.
        const uint32_t first = fixed.Buffer.FirstElement;
        const uint32_t count = fixed.Buffer.NumElements;
        // elementSize is tested for zero before it divides the buffer's size. The sum is made in
        // 64 bits so that a huge first element cannot wrap into range. A 256-byte buffer with
        // 16-byte elements holds 16: first 12 with count 4 passes, and count 5 is refused.
        if ((fixed.ViewDimension != D3D11_SRV_DIMENSION_BUFFER &&
             fixed.ViewDimension != D3D11_SRV_DIMENSION_BUFFEREX) ||
            elementSize == 0 || count == 0 ||
            (raw && ((bufferDesc.MiscFlags & D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS) == 0 ||
                     fixed.Format != DXGI_FORMAT_R32_TYPELESS)) ||
            static_cast<uint64_t>(first) + count > bufferDesc.ByteWidth / elementSize) {
            return d3d11Refuse(kCall);
        }
    } else {
        uint32_t levels = 0;
        uint32_t layers = 0;
        uint32_t samples = 0;
        DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
        if (!textureExtent(resource, &levels, &layers, &samples, &format)) {
            return d3d11Refuse(kCall);
        }
        if (desc == nullptr) {
            fixed.Format = format;
            // The order of these defaults matters. A cube also has more than one layer, so it must
            // be recognised before the array case. Only exactly six layers become a cube view; a
            // cube texture with 12 layers falls through to a plain 2D array.
            if (resource->objectKind() == D3D11ObjectKind::Texture3D) {
                fixed.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE3D;
                fixed.Texture3D = D3D11_TEX3D_SRV{0, levels};
            } else if ((resource->miscFlags() & D3D11_RESOURCE_MISC_TEXTURECUBE) != 0 && layers == 6) {
                fixed.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBE;
                fixed.TextureCube = D3D11_TEXCUBE_SRV{0, levels};
            } else if (samples > 1) {
                fixed.ViewDimension =
                    layers > 1 ? D3D11_SRV_DIMENSION_TEXTURE2DMSARRAY : D3D11_SRV_DIMENSION_TEXTURE2DMS;
                // The layer range is filled in for both multisampled kinds; shaderViewRange does
                // not read it for the non-array one.
                fixed.Texture2DMSArray = D3D11_TEX2DMS_ARRAY_SRV{0, layers};
            } else if (layers > 1) {
                fixed.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
                fixed.Texture2DArray = D3D11_TEX2D_ARRAY_SRV{0, levels, 0, layers};
            } else {
                fixed.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
                fixed.Texture2D = D3D11_TEX2D_SRV{0, levels};
            }
        } else {
            fixed = *desc;
        }
        // Descriptions given by the caller and defaults built above go through the same checks.
        if (!shaderViewRange(resource, fixed, &range) || !viewFormatFits(format, fixed.Format)) {
            return d3d11Refuse(kCall);
        }
    }
    if (HRESULT answer = S_OK; !createGoesAhead(kCall, this, view, &answer)) {
        return answer;
    }
    ComHolder<ID3D11ShaderResourceView> made = ComHolder<ID3D11ShaderResourceView>::adopt(
        VIREO_NEW(ID3D11ShaderResourceView, kMemLabelHostD3D11, this, resource, fixed));
    if (resource->objectKind() == D3D11ObjectKind::Buffer) {
        ID3D11Buffer* buffer = static_cast<ID3D11Buffer*>(resource);
        const bool raw = fixed.ViewDimension == D3D11_SRV_DIMENSION_BUFFEREX &&
                         (fixed.BufferEx.Flags & D3D11_BUFFEREX_SRV_FLAG_RAW) != 0;
        // The element range was checked against the buffer above, so the byte offset and size stay
        // inside it.
        const BufferViewRange bytes = bufferViewRange(buffer->desc(), fixed.Format, raw,
                                                      fixed.Buffer.FirstElement, fixed.Buffer.NumElements);
        // If the buffer has no OpenGL object, or the context cannot be made current, glTexture
        // stays 0 and the test below ends the call.
        if (buffer->glBuffer != 0 && m_gl != nullptr && m_gl->makeCurrent()) {
            made->glTexture =
                m_gl->createBufferTexture(buffer->glBuffer, bytes.internalFormat, bytes.offset, bytes.size);
            made->glTarget = kGlTextureBuffer;
            made->glInternalFormat = bytes.internalFormat;
            made->ownsGlTexture = true;
        }
        if (made->glTexture == 0) {
            return d3d11Record(kCall, E_OUTOFMEMORY);
        }
    }
    if (resource->objectKind() != D3D11ObjectKind::Buffer && resourceGlTexture(resource) != 0) {
        if (m_gl == nullptr || !m_gl->makeCurrent()) {
            return d3d11Record(kCall, DXGI_ERROR_DEVICE_REMOVED);
        }
        made->glTarget = range.target;
        DXGI_FORMAT resourceFormat = DXGI_FORMAT_UNKNOWN;
        uint32_t levels = 0;
        uint32_t layers = 0;
        uint32_t samples = 0;
        textureExtent(resource, &levels, &layers, &samples, &resourceFormat);
        // The texture's storage was chosen from its format together with its bind flags, so the
        // view's storage format is worked out from the same flags. Using the view's format alone
        // could name one that does not match the storage.
        const DXGI_FORMAT viewStorage =
            d3d11ViewStorageFormat(resourceFormat, resource->bindFlags(), fixed.Format);
        made->glTexture =
            m_gl->createTextureView(resourceGlTexture(resource), range.target, viewStorage, range.firstLevel,
                                    range.levels, range.firstLayer, range.layers);
        // createTextureView made a separate texture name for this view, so the view is marked as
        // its owner. The resource keeps its own name.
        made->ownsGlTexture = true;
        if (made->glTexture == 0) {
            return d3d11Record(kCall, E_OUTOFMEMORY);
        }
    }
    *view = made.detach();
    return d3d11Record(kCall, S_OK, false, static_cast<uint32_t>(fixed.ViewDimension),
                       static_cast<uint32_t>(fixed.Format));
}

namespace {

// A target view's level and layers; false when they do not fit the texture.
bool targetViewRange(ID3D11Resource* resource, uint32_t dimension, bool depth, const void* descUnion,
                     ViewRange* range) {
    uint32_t levels = 0;
    uint32_t layers = 0;
    uint32_t samples = 0;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    if (!textureExtent(resource, &levels, &layers, &samples, &format)) {
        return false;
    }
    const bool volume = resource->objectKind() == D3D11ObjectKind::Texture3D;
    // Reads the description's union as plain words, since its members are runs of 32-bit values.
    // For 2D arrays these are level, first layer and layer count; multisampled arrays have no
    // level, so the layer comes first; volumes hold level, first slice and slice count.
    const uint32_t* words = static_cast<const uint32_t*>(descUnion);
    // The dimension numbers of render-target views and depth views differ by one (depth views have no
    // buffer kind).
    const uint32_t kind = depth ? dimension + 1 : dimension;
    // For a depth view TEXTURE2D is number 3 and for a render-target view it is 4, so adding one
    // lets both share these cases. Unordered-access views use the render-target numbers for the
    // kinds handled here and come in with depth false.
    switch (kind) {
    case D3D11_RTV_DIMENSION_TEXTURE2D:
        *range = ViewRange{words[0], 1, 0, 1, kGlTexture2D};
        // A target view covers a single level, so the level only has to exist; there is no count
        // to resolve.
        return !volume && samples == 1 && words[0] < levels && layers >= 1;
    case D3D11_RTV_DIMENSION_TEXTURE2DARRAY:
        *range = ViewRange{words[0], 1, words[1], words[2], kGlTexture2DArray};
        return !volume && samples == 1 && words[0] < levels && rangeFits(words[1], words[2], layers);
    case D3D11_RTV_DIMENSION_TEXTURE2DMS:
        *range = ViewRange{0, 1, 0, 1, kGlTexture2DMultisample};
        return !volume && samples > 1;
    case D3D11_RTV_DIMENSION_TEXTURE2DMSARRAY:
        *range = ViewRange{0, 1, words[0], words[1], kGlTexture2DMultisampleArray};
        // Here words[0] is the first layer and not a level.
        return !volume && samples > 1 && rangeFits(words[0], words[1], layers);
    case D3D11_RTV_DIMENSION_TEXTURE3D: {
        if (depth || !volume || words[0] >= levels) {
            return false;
        }
        // The number of slices shrinks with the level. A volume 16 deep has 4 slices at level 2;
        // first slice 1 with a count of all ones then gives 3. A first slice past the end makes
        // the subtraction wrap, and rangeFits refuses it because first is not below the total.
        const uint32_t depthAtLevel = layers >> words[0] > 0 ? layers >> words[0] : 1;
        const uint32_t count = words[2] == 0xFFFFFFFFu ? depthAtLevel - words[1] : words[2];
        *range = ViewRange{words[0], 1, words[1], count, kGlTexture3D};
        return rangeFits(words[1], count, depthAtLevel);
    }
    default:
        return false;
    }
}

// The common end of a colour or depth target view's creation, once its description is checked: a null output
// only answers that the call would succeed; otherwise the view is made and its drawing object bound to the
// resource's levels and layers.
template <typename View, typename Description>
HRESULT finishTargetView(ID3D11Device* device, D3D11Call call, ID3D11Resource* resource,
                         const Description& fixed, DXGI_FORMAT resourceFormat, const ViewRange& range,
                         View** view) {
    if (HRESULT answer = S_OK; !createGoesAhead(call, device, view, &answer)) {
        return answer;
    }
    // The holder releases the view again if its drawing object cannot be made, so the caller gets
    // either a complete view or null.
    ComHolder<View> made =
        ComHolder<View>::adopt(VIREO_NEW(View, kMemLabelHostD3D11, device, resource, fixed));
    if (!d3d11MakeTargetView(device, made, resourceFormat, fixed.Format, range.target, range.firstLevel,
                             range.firstLayer, range.layers)) {
        return d3d11Record(call, E_OUTOFMEMORY);
    }
    *view = made.detach();
    return d3d11Record(call, S_OK, false, static_cast<uint32_t>(fixed.ViewDimension),
                       static_cast<uint32_t>(fixed.Format));
}

} // namespace

HRESULT ID3D11Device::CreateRenderTargetView(ID3D11Resource* resource,
                                             const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                             ID3D11RenderTargetView** view) {
    clearOutput(view);
    constexpr D3D11Call kCall = D3D11Call::CreateRenderTargetView;
    uint32_t levels = 0;
    uint32_t layers = 0;
    uint32_t samples = 0;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    // textureExtent returns false for a buffer, so buffers are refused here even when the other
    // conditions hold.
    if (resource == nullptr || resource->device() != this ||
        (resource->bindFlags() & D3D11_BIND_RENDER_TARGET) == 0 ||
        !textureExtent(resource, &levels, &layers, &samples, &format)) {
        return d3d11Refuse(kCall);
    }
    D3D11_RENDER_TARGET_VIEW_DESC fixed{};
    if (desc == nullptr) {
        fixed.Format = format;
        if (resource->objectKind() == D3D11ObjectKind::Texture3D) {
            fixed.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE3D;
            // The all-ones count stands for all slices; targetViewRange resolves it against the
            // depth of level 0.
            fixed.Texture3D = D3D11_TEX3D_RTV{0, 0, 0xFFFFFFFFu};
        } else if (samples > 1) {
            fixed.ViewDimension =
                layers > 1 ? D3D11_RTV_DIMENSION_TEXTURE2DMSARRAY : D3D11_RTV_DIMENSION_TEXTURE2DMS;
            // For the non-array kind this range is filled in but not read by targetViewRange.
            fixed.Texture2DMSArray = D3D11_TEX2DMS_ARRAY_RTV{0, layers};
        } else if (layers > 1) {
            fixed.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2DARRAY;
            fixed.Texture2DArray = D3D11_TEX2D_ARRAY_RTV{0, 0, layers};
        } else {
            // The level needs no assignment: the description was zeroed, so the view is of level
            // 0.
            fixed.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
        }
    } else {
        fixed = *desc;
    }
    ViewRange range;
    // The address of Texture2D is the address of the whole union, whichever member the dimension
    // selects. A depth format is refused as a colour view even when its texel size would fit.
    if (!targetViewRange(resource, fixed.ViewDimension, false, &fixed.Texture2D, &range) ||
        !viewFormatFits(format, fixed.Format) || d3d11GlFormat(fixed.Format).depth) {
        return d3d11Refuse(kCall);
    }
    return finishTargetView(this, kCall, resource, fixed, format, range, view);
}

HRESULT ID3D11Device::CreateDepthStencilView(ID3D11Resource* resource,
                                             const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                             ID3D11DepthStencilView** view) {
    clearOutput(view);
    constexpr D3D11Call kCall = D3D11Call::CreateDepthStencilView;
    uint32_t levels = 0;
    uint32_t layers = 0;
    uint32_t samples = 0;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    // Depth views are made of 2D textures only, so volumes are refused before their extent is
    // read.
    if (resource == nullptr || resource->device() != this ||
        (resource->bindFlags() & D3D11_BIND_DEPTH_STENCIL) == 0 ||
        resource->objectKind() != D3D11ObjectKind::Texture2D ||
        !textureExtent(resource, &levels, &layers, &samples, &format)) {
        return d3d11Refuse(kCall);
    }
    D3D11_DEPTH_STENCIL_VIEW_DESC fixed{};
    if (desc == nullptr) {
        // The view takes the resource's own format here, and the check below then accepts it only
        // if that is itself a depth format. A resource in a typeless format that is not marked as
        // depth needs a description naming one.
        fixed.Format = format;
        if (samples > 1) {
            fixed.ViewDimension =
                layers > 1 ? D3D11_DSV_DIMENSION_TEXTURE2DMSARRAY : D3D11_DSV_DIMENSION_TEXTURE2DMS;
            fixed.Texture2DMSArray = D3D11_TEX2DMS_ARRAY_DSV{0, layers};
        } else if (layers > 1) {
            fixed.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2DARRAY;
            fixed.Texture2DArray = D3D11_TEX2D_ARRAY_DSV{0, 0, layers};
        } else {
            fixed.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
        }
    } else {
        fixed = *desc;
    }
    ViewRange range;
    const D3D11GlFormat viewFormat = d3d11GlFormat(fixed.Format);
    // Passing true shifts the dimension numbers to those of render-target views and rules out the
    // volume case.
    if (!targetViewRange(resource, fixed.ViewDimension, true, &fixed.Texture2D, &range) ||
        !viewFormat.depth || !viewFormatFits(format, fixed.Format) ||
        (fixed.Flags & ~(D3D11_DSV_READ_ONLY_DEPTH | D3D11_DSV_READ_ONLY_STENCIL)) != 0) {
        return d3d11Refuse(kCall);
    }
    return finishTargetView(this, kCall, resource, fixed, format, range, view);
}

HRESULT ID3D11Device::CreateUnorderedAccessView(ID3D11Resource* resource,
                                                const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                                ID3D11UnorderedAccessView** view) {
    clearOutput(view);
    constexpr D3D11Call kCall = D3D11Call::CreateUnorderedAccessView;
    // Unordered access also needs feature level 11_0 or higher, whatever flags the resource was
    // created with.
    if (resource == nullptr || resource->device() != this ||
        (resource->bindFlags() & D3D11_BIND_UNORDERED_ACCESS) == 0 ||
        m_featureLevel < D3D_FEATURE_LEVEL_11_0) {
        return d3d11Refuse(kCall);
    }
    D3D11_UNORDERED_ACCESS_VIEW_DESC fixed{};
    ViewRange range;
    if (resource->objectKind() == D3D11ObjectKind::Buffer) {
        const D3D11_BUFFER_DESC& bufferDesc = static_cast<ID3D11Buffer*>(resource)->desc();
        // As with shader views, only a structured buffer knows its element size without a
        // description.
        if (desc == nullptr) {
            if ((bufferDesc.MiscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED) == 0) {
                return d3d11Refuse(kCall);
            }
            fixed.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
            fixed.Buffer = D3D11_BUFFER_UAV{0, bufferDesc.ByteWidth / bufferDesc.StructureByteStride, 0};
        } else {
            fixed = *desc;
        }
        // The flags are read before the dimension is checked; a description of another kind is
        // refused in the condition below, so the value has no effect in that case.
        const bool raw = (fixed.Buffer.Flags & D3D11_BUFFER_UAV_FLAG_RAW) != 0;
        const bool structured = (bufferDesc.MiscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED) != 0;
        const uint32_t elementSize = raw          ? 4
                                     : structured ? bufferDesc.StructureByteStride
                                                  : d3d11GlFormat(fixed.Format).bytesPerPixel;
        const UINT knownFlags =
            D3D11_BUFFER_UAV_FLAG_RAW | D3D11_BUFFER_UAV_FLAG_APPEND | D3D11_BUFFER_UAV_FLAG_COUNTER;
        // A raw view needs both the buffer's permission and the typeless 32-bit format. Append and
        // counter views need a structured buffer. The end of the range is summed in 64 bits, so it
        // cannot wrap below the element count.
        if (fixed.ViewDimension != D3D11_UAV_DIMENSION_BUFFER || elementSize == 0 ||
            fixed.Buffer.NumElements == 0 || (fixed.Buffer.Flags & ~knownFlags) != 0 ||
            (raw && ((bufferDesc.MiscFlags & D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS) == 0 ||
                     fixed.Format != DXGI_FORMAT_R32_TYPELESS)) ||
            ((fixed.Buffer.Flags & (D3D11_BUFFER_UAV_FLAG_APPEND | D3D11_BUFFER_UAV_FLAG_COUNTER)) != 0 &&
             !structured) ||
            static_cast<uint64_t>(fixed.Buffer.FirstElement) + fixed.Buffer.NumElements >
                bufferDesc.ByteWidth / elementSize) {
            return d3d11Refuse(kCall);
        }
    } else {
        uint32_t levels = 0;
        uint32_t layers = 0;
        uint32_t samples = 0;
        DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
        // Multisampled textures cannot be written through an unordered-access view, so they are
        // refused before a default is chosen.
        if (!textureExtent(resource, &levels, &layers, &samples, &format) || samples > 1) {
            return d3d11Refuse(kCall);
        }
        if (desc == nullptr) {
            fixed.Format = format;
            if (resource->objectKind() == D3D11ObjectKind::Texture3D) {
                fixed.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE3D;
                fixed.Texture3D = D3D11_TEX3D_UAV{0, 0, 0xFFFFFFFFu};
            } else if (layers > 1) {
                fixed.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2DARRAY;
                fixed.Texture2DArray = D3D11_TEX2D_ARRAY_UAV{0, 0, layers};
            } else {
                fixed.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2D;
            }
        } else {
            fixed = *desc;
        }
        // The unordered-access dimensions handled here share their numbers and union layout with
        // the render-target ones, so the same range check serves both.
        if (!targetViewRange(resource, fixed.ViewDimension, false, &fixed.Texture2D, &range) ||
            !viewFormatFits(format, fixed.Format) || d3d11GlFormat(fixed.Format).compressed) {
            return d3d11Refuse(kCall);
        }
    }
    if (HRESULT answer = S_OK; !createGoesAhead(kCall, this, view, &answer)) {
        return answer;
    }
    ComHolder<ID3D11UnorderedAccessView> made = ComHolder<ID3D11UnorderedAccessView>::adopt(
        VIREO_NEW(ID3D11UnorderedAccessView, kMemLabelHostD3D11, this, resource, fixed));
    if (resource->objectKind() != D3D11ObjectKind::Buffer) {
        // The resource's own texture, bound as an image of the view's level.
        uint32_t levels = 0;
        uint32_t layers = 0;
        uint32_t samples = 0;
        DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
        textureExtent(resource, &levels, &layers, &samples, &format);
        // The view borrows the resource's texture name and makes none of its own, so ownsGlTexture
        // is not set on this path. Setting it would have the view claim a texture that belongs to
        // the resource.
        made->glTexture = resourceGlTexture(resource);
        made->glTarget = range.target;
        made->glLevel = range.firstLevel;
        made->glInternalFormat =
            d3d11GlFormat(fixed.Format != DXGI_FORMAT_UNKNOWN ? fixed.Format : format).internalFormat;
    } else {
        ID3D11Buffer* buffer = static_cast<ID3D11Buffer*>(resource);
        const BufferViewRange bytes = bufferViewRange(buffer->desc(), fixed.Format,
                                                      (fixed.Buffer.Flags & D3D11_BUFFER_UAV_FLAG_RAW) != 0,
                                                      fixed.Buffer.FirstElement, fixed.Buffer.NumElements);
        // A buffer is reached through a buffer texture made for this view, which the view then
        // owns. As with shader views, glTexture stays 0 when it cannot be made.
        if (buffer->glBuffer != 0 && m_gl != nullptr && m_gl->makeCurrent()) {
            made->glTexture =
                m_gl->createBufferTexture(buffer->glBuffer, bytes.internalFormat, bytes.offset, bytes.size);
            made->glTarget = kGlTextureBuffer;
            made->glInternalFormat = bytes.internalFormat;
            made->ownsGlTexture = true;
        }
        if (made->glTexture == 0) {
            return d3d11Record(kCall, E_OUTOFMEMORY);
        }
    }
    *view = made.detach();
    return d3d11Record(kCall, S_OK, false, static_cast<uint32_t>(fixed.ViewDimension),
                       static_cast<uint32_t>(fixed.Format));
}

// ---- input layouts ----

HRESULT ID3D11Device::CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count,
                                        const void* bytecode, SIZE_T bytecodeSize,
                                        ID3D11InputLayout** layout) {
    clearOutput(layout);
    constexpr D3D11Call kCall = D3D11Call::CreateInputLayout;
    // An empty layout is allowed: elements may be null when count is 0. The bytecode is required
    // even then, since its inputs are checked against the elements.
    if ((elements == nullptr && count != 0) || count > D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT ||
        bytecode == nullptr || bytecodeSize == 0) {
        return d3d11Refuse(kCall);
    }
    // Holds the running end of the data for each input slot. This pass only validates, as the
    // caller's elements are const; the same walk is repeated below on the layout's own elements to
    // store the offsets.
    UINT nextOffset[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
    for (UINT i = 0; i < count; ++i) {
        const D3D11_INPUT_ELEMENT_DESC& element = elements[i];
        const D3D11GlFormat format = d3d11GlFormat(element.Format);
        // Vertex data must fit a plain format, neither compressed nor depth. A step rate is
        // meaningful only for per-instance data, so a per-vertex element must leave it at 0.
        if (element.SemanticName == nullptr || element.SemanticName[0] == '\0' ||
            element.InputSlot >= D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT || format.internalFormat == 0 ||
            format.compressed || format.depth ||
            (element.InputSlotClass != D3D11_INPUT_PER_VERTEX_DATA &&
             element.InputSlotClass != D3D11_INPUT_PER_INSTANCE_DATA) ||
            (element.InputSlotClass == D3D11_INPUT_PER_VERTEX_DATA && element.InstanceDataStepRate != 0)) {
            return d3d11Refuse(kCall);
        }
        // An appended element starts where the previous one in its slot ended. In one slot, a
        // 12-byte element and then an 8-byte one, both appended, land at 0 and 12, and the next
        // would start at 20. An explicit offset also moves the running end.
        const UINT offset = element.AlignedByteOffset == D3D11_APPEND_ALIGNED_ELEMENT
                                ? nextOffset[element.InputSlot]
                                : element.AlignedByteOffset;
        // Formats of four bytes or more must start on a multiple of four; smaller ones may start
        // at any byte.
        if (offset % 4 != 0 && format.bytesPerPixel >= 4) {
            return d3d11Refuse(kCall);
        }
        nextOffset[element.InputSlot] = offset + format.bytesPerPixel;
    }
    // Every input the program reads (but the system values) must have its element.
    DynamicArray<D3D11SignatureElement> signature(kMemLabelHostD3D11);
    if (!readD3D11Signature(bytecode, bytecodeSize, false, &signature)) {
        return d3d11Refuse(kCall);
    }
    DynamicArray<uint32_t> registers(kMemLabelHostD3D11);
    // Each element starts with the value for no register. Elements the program does not read keep
    // it, which is allowed; only the opposite case, an input without an element, is refused.
    registers.resize(count);
    for (UINT i = 0; i < count; ++i) {
        registers[i] = 0xFFFFFFFFu;
    }
    for (const D3D11SignatureElement& input : signature) {
        // System values do not come from vertex buffers, so no element is expected for them.
        if (input.systemValue != 0) {
            continue;
        }
        bool found = false;
        for (UINT i = 0; i < count; ++i) {
            // Semantic names are compared without regard to case, and the index must match as
            // well. The loop does not stop at the first match, so several elements with the same
            // semantic all get the register.
            if (strcasecmp(elements[i].SemanticName, input.semanticName) == 0 &&
                elements[i].SemanticIndex == input.semanticIndex) {
                registers[i] = input.registerIndex;
                found = true;
            }
        }
        if (!found) {
            return d3d11Refuse(kCall);
        }
    }
    if (HRESULT answer = S_OK; !createGoesAhead(kCall, this, layout, &answer)) {
        return answer;
    }
    // Everything that can be refused has been checked by now, so from here the layout is only
    // filled in.
    ComHolder<ID3D11InputLayout> made = ComHolder<ID3D11InputLayout>::adopt(
        VIREO_NEW(ID3D11InputLayout, kMemLabelHostD3D11, this, elements, count));
    made->registers = registers;
    // The offsets the appended elements take.
    UINT offsets[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
    // Repeats the walk on the layout's own elements and replaces each append marker by its real
    // byte offset, so later users of the layout find explicit offsets. The rule must stay the same
    // as in the first pass, or the offsets stored would differ from those validated.
    for (UINT i = 0; i < count; ++i) {
        D3D11_INPUT_ELEMENT_DESC& element = made->elementAt(i);
        if (element.AlignedByteOffset == D3D11_APPEND_ALIGNED_ELEMENT) {
            element.AlignedByteOffset = offsets[element.InputSlot];
        }
        offsets[element.InputSlot] = element.AlignedByteOffset + d3d11GlFormat(element.Format).bytesPerPixel;
    }
    *layout = made.detach();
    return d3d11Record(kCall, S_OK, false, count);
}

// ---- shaders ----

namespace {

// Shared by all the shader create calls. The program is translated before the output pointer is
// looked at, so a call that only validates also learns whether the bytecode can be translated.
// Until the shader object takes the program, each way out has to destroy it.
template <typename Shader>
HRESULT createShader(ID3D11Device* device, D3D11Call call, D3D11ProgramStage stage, const void* bytecode,
                     SIZE_T size, ID3D11ClassLinkage* linkage, Shader** shader,
                     const D3D11StreamOutputInfo* streamOutput, D3D11ProgramStage* bytecodeStage) {
    clearOutput(shader);
    D3D11ProgramStage found = D3D11ProgramStage::Vertex;
    // Class linkage is not taken, so any linkage object refuses the call. The stage is read from
    // the bytecode and not assumed from the call.
    if (bytecode == nullptr || size == 0 || linkage != nullptr ||
        !d3d11BytecodeStage(bytecode, size, &found)) {
        return d3d11Refuse(call);
    }
    // A stream-output stage may be made from a vertex program's bytecode.
    const bool streamsVertexProgram = streamOutput != nullptr && found == D3D11ProgramStage::Vertex;
    // The bytecode must be for the stage asked for; the one exception is a vertex program given
    // together with stream output.
    if (found != stage && !streamsVertexProgram) {
        return d3d11Refuse(call);
    }
    if (bytecodeStage != nullptr) {
        *bytecodeStage = found;
    }
    // Translated for the stage found, not the stage asked for, since the two differ when a vertex
    // program streams its output.
    D3D11GlProgram* program = translateD3D11Program(found, bytecode, size, streamOutput);
    if (program == nullptr) {
        return d3d11Refuse(call);
    }
    // The steps of createGoesAhead are spelled out here because the translated program has to be
    // destroyed on both ways out. The order is the same: a null output first, then an injected
    // failure or the removed device.
    if (shader == nullptr) {
        destroyD3D11GlProgram(program);
        return d3d11Record(call, S_FALSE);
    }
    HRESULT blocked = S_OK;
    if (createBlocked(call, device, &blocked)) {
        destroyD3D11GlProgram(program);
        return blocked;
    }
    ComHolder<Shader> made =
        ComHolder<Shader>::adopt(VIREO_NEW(Shader, kMemLabelHostD3D11, device, bytecode, size));
    // From here the shader holds the program, and no step after this can fail.
    made->glProgram = program;
    made->streamsVertexProgram = streamsVertexProgram;
    *shader = made.detach();
    return d3d11Record(call, S_OK, false, static_cast<uint32_t>(size));
}

} // namespace

// The stages' create calls, alike but for the stage each makes.
#define VIREO_D3D11_SHADER_CREATOR(Stage)                                                                    \
    HRESULT ID3D11Device::Create##Stage##Shader(                                                             \
        const void* bytecode, SIZE_T size, ID3D11ClassLinkage* linkage, ID3D11##Stage##Shader** shader) {    \
        return createShader(this, D3D11Call::Create##Stage##Shader, D3D11ProgramStage::Stage, bytecode,      \
                            size, linkage, shader, nullptr, nullptr);                                        \
    }
// These pass no stream-output description, so createShader accepts only bytecode of the exact
// stage named.
VIREO_D3D11_SHADER_CREATOR(Vertex)
VIREO_D3D11_SHADER_CREATOR(Pixel)
VIREO_D3D11_SHADER_CREATOR(Geometry)
VIREO_D3D11_SHADER_CREATOR(Hull)
VIREO_D3D11_SHADER_CREATOR(Domain)
#undef VIREO_D3D11_SHADER_CREATOR

HRESULT ID3D11Device::CreateComputeShader(const void* bytecode, SIZE_T size, ID3D11ClassLinkage* linkage,
                                          ID3D11ComputeShader** shader) {
    // createShader is not reached on this path, so the output has to be cleared here.
    if (m_featureLevel < D3D_FEATURE_LEVEL_11_0) {
        clearOutput(shader);
        return d3d11Refuse(D3D11Call::CreateComputeShader);
    }
    return createShader(this, D3D11Call::CreateComputeShader, D3D11ProgramStage::Compute, bytecode, size,
                        linkage, shader, nullptr, nullptr);
}

HRESULT ID3D11Device::CreateGeometryShaderWithStreamOutput(const void* bytecode, SIZE_T size,
                                                           const D3D11_SO_DECLARATION_ENTRY* entries,
                                                           UINT entryCount, const UINT* bufferStrides,
                                                           UINT strideCount, UINT rasterizedStream,
                                                           ID3D11ClassLinkage* linkage,
                                                           ID3D11GeometryShader** shader) {
    clearOutput(shader);
    constexpr D3D11Call kCall = D3D11Call::CreateGeometryShaderWithStreamOutput;
    // A rasterized stream must be a real stream number or the marker for none, and that marker
    // needs feature level 11_0. Strides may be left out entirely, but a count without an array is
    // refused.
    if (m_featureLevel < D3D_FEATURE_LEVEL_10_0 || entries == nullptr || entryCount == 0 || entryCount > 64 ||
        strideCount > D3D11_SO_BUFFER_SLOT_COUNT || (strideCount > 0 && bufferStrides == nullptr) ||
        (rasterizedStream != D3D11_SO_NO_RASTERIZED_STREAM && rasterizedStream >= D3D11_SO_STREAM_COUNT) ||
        (rasterizedStream == D3D11_SO_NO_RASTERIZED_STREAM && m_featureLevel < D3D_FEATURE_LEVEL_11_0)) {
        return d3d11Refuse(kCall);
    }
    for (UINT i = 0; i < entryCount; ++i) {
        const D3D11_SO_DECLARATION_ENTRY& entry = entries[i];
        // An entry covers part of one four-component register. Start 2 with 2 components ends at 4
        // and passes; start 3 with 2 would end at 5 and is refused. Gap entries go through this
        // check too.
        if (entry.Stream >= D3D11_SO_STREAM_COUNT || entry.OutputSlot >= D3D11_SO_BUFFER_SLOT_COUNT ||
            entry.StartComponent + entry.ComponentCount > 4 || entry.ComponentCount == 0) {
            return d3d11Refuse(kCall);
        }
    }
    // Each streamed output must be one the program writes; the translation cannot stream a system value
    // (the position the rasterizer would take), which is refused with a report rather than written as zeros.
    DynamicArray<D3D11SignatureElement> outputs(kMemLabelTemp);
    // Reads the program's outputs, where CreateInputLayout reads the inputs by passing false. For
    // a vertex program used here, these are the vertex outputs.
    if (bytecode == nullptr || !readD3D11Signature(bytecode, size, true, &outputs)) {
        return d3d11Refuse(kCall);
    }
    for (UINT i = 0; i < entryCount; ++i) {
        if (entries[i].SemanticName == nullptr) {
            continue; // a gap in the buffer
        }
        const D3D11SignatureElement* found = nullptr;
        for (const D3D11SignatureElement& output : outputs) {
            // Stream, semantic index and name must all match, the name without regard to case, so
            // the same semantic on another stream does not count.
            if (output.stream == entries[i].Stream && output.semanticIndex == entries[i].SemanticIndex &&
                strcasecmp(output.semanticName, entries[i].SemanticName) == 0) {
                found = &output;
            }
        }
        if (found == nullptr || found->systemValue != 0) {
            if (found != nullptr) {
                VIREO_REPORT_ERROR("Direct3D 11 layer: stream output of a system value is not supported");
            }
            return d3d11Refuse(kCall);
        }
    }
    // Holds the caller's pointers without copying the arrays, so it serves only for the
    // translation within this call. What must last is given to the shader below.
    const D3D11StreamOutputInfo info{entries, entryCount, bufferStrides, strideCount};
    D3D11ProgramStage found = D3D11ProgramStage::Geometry;
    const HRESULT result = createShader(this, kCall, D3D11ProgramStage::Geometry, bytecode, size, linkage,
                                        shader, &info, &found);
    // S_OK means that an object was made; a call that only validates returns S_FALSE and has no
    // object to fill in.
    if (result == S_OK && shader != nullptr && *shader != nullptr) {
        ID3D11GeometryShader* made = *shader;
        // The shader object is made without knowing about stream output, so the declaration,
        // strides and rasterized stream are added afterwards.
        made->setStreamOutput(entries, entryCount);
        for (UINT i = 0; i < strideCount; ++i) {
            made->streamOutputStrides[i] = bufferStrides[i];
        }
        made->streamOutputStrideCount = strideCount;
        made->rasterizedStream = rasterizedStream;
    }
    return result;
}

// ---- state objects ----

namespace {

bool sameStencilFace(const D3D11_DEPTH_STENCILOP_DESC& a, const D3D11_DEPTH_STENCILOP_DESC& b) {
    return a.StencilFailOp == b.StencilFailOp && a.StencilDepthFailOp == b.StencilDepthFailOp &&
           a.StencilPassOp == b.StencilPassOp && a.StencilFunc == b.StencilFunc;
}

} // namespace

// The d3d11SameStateDesc overloads decide whether two descriptions may share one state object.
// They compare field by field, so padding bytes have no influence. A field added to a description
// must be added here too, or states that differ only in it would be shared by mistake. All eight
// targets are compared, which works because blend descriptions are normalised first.
bool d3d11SameStateDesc(const D3D11_BLEND_DESC1& a, const D3D11_BLEND_DESC1& b) {
    if (a.AlphaToCoverageEnable != b.AlphaToCoverageEnable ||
        a.IndependentBlendEnable != b.IndependentBlendEnable) {
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        const D3D11_RENDER_TARGET_BLEND_DESC1& x = a.RenderTarget[i];
        const D3D11_RENDER_TARGET_BLEND_DESC1& y = b.RenderTarget[i];
        if (x.BlendEnable != y.BlendEnable || x.LogicOpEnable != y.LogicOpEnable ||
            x.SrcBlend != y.SrcBlend || x.DestBlend != y.DestBlend || x.BlendOp != y.BlendOp ||
            x.SrcBlendAlpha != y.SrcBlendAlpha || x.DestBlendAlpha != y.DestBlendAlpha ||
            x.BlendOpAlpha != y.BlendOpAlpha || x.LogicOp != y.LogicOp ||
            x.RenderTargetWriteMask != y.RenderTargetWriteMask) {
            return false;
        }
    }
    return true;
}

// Fields of a disabled test are compared as well, so two descriptions with depth off but different
// depth functions get separate objects.
bool d3d11SameStateDesc(const D3D11_DEPTH_STENCIL_DESC& a, const D3D11_DEPTH_STENCIL_DESC& b) {
    return a.DepthEnable == b.DepthEnable && a.DepthWriteMask == b.DepthWriteMask &&
           a.DepthFunc == b.DepthFunc && a.StencilEnable == b.StencilEnable &&
           a.StencilReadMask == b.StencilReadMask && a.StencilWriteMask == b.StencilWriteMask &&
           sameStencilFace(a.FrontFace, b.FrontFace) && sameStencilFace(a.BackFace, b.BackFace);
}

// Two of these fields are floating point, and a NaN is not equal even to itself.
// CreateRasterizerState refuses NaN in both, so an accepted description matches itself.
bool d3d11SameStateDesc(const D3D11_RASTERIZER_DESC& a, const D3D11_RASTERIZER_DESC& b) {
    return a.FillMode == b.FillMode && a.CullMode == b.CullMode &&
           a.FrontCounterClockwise == b.FrontCounterClockwise && a.DepthBias == b.DepthBias &&
           a.DepthBiasClamp == b.DepthBiasClamp && a.SlopeScaledDepthBias == b.SlopeScaledDepthBias &&
           a.DepthClipEnable == b.DepthClipEnable && a.ScissorEnable == b.ScissorEnable &&
           a.MultisampleEnable == b.MultisampleEnable && a.AntialiasedLineEnable == b.AntialiasedLineEnable;
}

bool d3d11SameStateDesc(const D3D11_SAMPLER_DESC& a, const D3D11_SAMPLER_DESC& b) {
    return a.Filter == b.Filter && a.AddressU == b.AddressU && a.AddressV == b.AddressV &&
           a.AddressW == b.AddressW && a.MipLODBias == b.MipLODBias && a.MaxAnisotropy == b.MaxAnisotropy &&
           a.ComparisonFunc == b.ComparisonFunc && a.BorderColor[0] == b.BorderColor[0] &&
           a.BorderColor[1] == b.BorderColor[1] && a.BorderColor[2] == b.BorderColor[2] &&
           a.BorderColor[3] == b.BorderColor[3] && a.MinLOD == b.MinLOD && a.MaxLOD == b.MaxLOD;
}

// Searches the device's children for a state of the given kind with an equal description. There is
// no separate cache: the child list is the only record, so a state can be found only while it is
// linked, and each search walks the children of all kinds.
template <typename State, typename Desc>
State* ID3D11Device::findState(D3D11ObjectKind kind, const Desc& desc) {
    for (ID3D11DeviceChild* child : m_children) {
        if (child->objectKind() != kind) {
            continue;
        }
        State* state = static_cast<State*>(child);
        // Overloads pick the accessor and the comparison for the state's type, so a new kind of
        // state needs one of each.
        if (d3d11SameStateDesc(d3d11StateDesc(state), desc)) {
            return state;
        }
    }
    return nullptr;
}

// Hands out an existing equal state with a reference added: share takes it and detach passes it to
// the caller. Returns false, leaving the output alone, when the caller has to make a new object.
// The cast to Out is unchecked, so each object of that kind must really be of the type asked for.
template <typename State, typename Desc, typename Out>
bool ID3D11Device::shareState(D3D11ObjectKind kind, const Desc& desc, Out** state) {
    State* existing = findState<State>(kind, desc);
    if (existing == nullptr) {
        return false;
    }
    *state = static_cast<Out*>(ComHolder<State>::share(existing).detach());
    return true;
}

namespace {

bool blendFits(D3D11_BLEND blend) {
    // The enumeration has a gap: 12 and 13 lie between its first and last values but name no blend
    // factor, so a range test alone would let them through.
    return blend >= D3D11_BLEND_ZERO && blend <= D3D11_BLEND_INV_SRC1_ALPHA && blend != 12 && blend != 13;
}

bool blendOpFits(D3D11_BLEND_OP operation) {
    return operation >= D3D11_BLEND_OP_ADD && operation <= D3D11_BLEND_OP_MAX;
}

bool comparisonFits(D3D11_COMPARISON_FUNC function) {
    return function >= D3D11_COMPARISON_NEVER && function <= D3D11_COMPARISON_ALWAYS;
}

bool stencilOpFits(D3D11_STENCIL_OP operation) {
    return operation >= D3D11_STENCIL_OP_KEEP && operation <= D3D11_STENCIL_OP_DECR;
}

bool blendDesc1Fits(const D3D11_BLEND_DESC1& desc, bool logicOps) {
    // Without independent blending only target 0 counts, so whatever the caller left in the other
    // seven is not judged.
    const int targets = desc.IndependentBlendEnable != 0 ? 8 : 1;
    for (int i = 0; i < targets; ++i) {
        const D3D11_RENDER_TARGET_BLEND_DESC1& target = desc.RenderTarget[i];
        // Factors and operations matter only while blending is on; with blending off they may hold
        // anything.
        if (target.BlendEnable != 0 &&
            (!blendFits(target.SrcBlend) || !blendFits(target.DestBlend) || !blendOpFits(target.BlendOp) ||
             !blendFits(target.SrcBlendAlpha) || !blendFits(target.DestBlendAlpha) ||
             !blendOpFits(target.BlendOpAlpha))) {
            return false;
        }
        // A logic operation needs support from the adapter, excludes blending on the same target,
        // and must apply to all targets alike, so it is refused together with independent
        // blending.
        if (target.LogicOpEnable != 0 &&
            (!logicOps || target.BlendEnable != 0 || target.LogicOp > D3D11_LOGIC_OP_OR_INVERTED || i != 0 ||
             desc.IndependentBlendEnable != 0)) {
            return false;
        }
        // The write mask counts whether or not blending is on, so it is checked for each target
        // examined.
        if (target.RenderTargetWriteMask > D3D11_COLOR_WRITE_ENABLE_ALL) {
            return false;
        }
    }
    return true;
}

// Unused targets compare equal whatever the caller left in them.
D3D11_BLEND_DESC1 normalisedBlend(const D3D11_BLEND_DESC1& desc) {
    D3D11_BLEND_DESC1 normal{};
    // Any non-zero flag becomes 1, so descriptions with 1 and 2 compare equal.
    normal.AlphaToCoverageEnable = desc.AlphaToCoverageEnable != 0 ? 1 : 0;
    normal.IndependentBlendEnable = desc.IndependentBlendEnable != 0 ? 1 : 0;
    for (int i = 0; i < 8; ++i) {
        // Without independent blending, target 0 is copied into all eight places, so each entry
        // holds the setting in force. Two descriptions that differ only in target 5 then become
        // the same state.
        normal.RenderTarget[i] = desc.RenderTarget[desc.IndependentBlendEnable != 0 ? i : 0];
    }
    return normal;
}

} // namespace

// These overloads give findState one way to reach the description of each kind of state. Blend
// states answer with the wide form, the one in which they are compared.
const D3D11_BLEND_DESC1& d3d11StateDesc(const ID3D11BlendState* state) {
    return state->desc1();
}
const D3D11_DEPTH_STENCIL_DESC& d3d11StateDesc(const ID3D11DepthStencilState* state) {
    return state->desc();
}
const D3D11_RASTERIZER_DESC& d3d11StateDesc(const ID3D11RasterizerState* state) {
    return state->desc();
}
const D3D11_SAMPLER_DESC& d3d11StateDesc(const ID3D11SamplerState* state) {
    return state->desc();
}

HRESULT ID3D11Device::CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state) {
    clearOutput(state);
    constexpr D3D11Call kCall = D3D11Call::CreateBlendState;
    if (desc == nullptr) {
        return d3d11Refuse(kCall);
    }
    // The older description is widened to the newer form, with the logic operation off and set to
    // no-op, so both create calls share one check, one comparison and one class of object.
    D3D11_BLEND_DESC1 wide{};
    wide.AlphaToCoverageEnable = desc->AlphaToCoverageEnable;
    wide.IndependentBlendEnable = desc->IndependentBlendEnable;
    for (int i = 0; i < 8; ++i) {
        const D3D11_RENDER_TARGET_BLEND_DESC& from = desc->RenderTarget[i];
        wide.RenderTarget[i] =
            D3D11_RENDER_TARGET_BLEND_DESC1{from.BlendEnable,    0,
                                            from.SrcBlend,       from.DestBlend,
                                            from.BlendOp,        from.SrcBlendAlpha,
                                            from.DestBlendAlpha, from.BlendOpAlpha,
                                            D3D11_LOGIC_OP_NOOP, from.RenderTargetWriteMask};
    }
    // Logic operations are passed as unsupported; the widened description has none enabled, so
    // this refuses nothing on that account.
    if (!blendDesc1Fits(wide, false)) {
        return d3d11Refuse(kCall);
    }
    const D3D11_BLEND_DESC1 normal = normalisedBlend(wide);
    if (HRESULT answer = S_OK; !createGoesAhead(kCall, this, state, &answer)) {
        return answer;
    }
    // Blend states are made as ID3D11BlendState1 here and in CreateBlendState1, so a state from
    // either call can be shared with the other.
    if (shareState<ID3D11BlendState>(D3D11ObjectKind::BlendState, normal, state)) {
        return d3d11Record(kCall, S_OK);
    }
    *state = VIREO_NEW(ID3D11BlendState1, kMemLabelHostD3D11, this, normal);
    return d3d11Record(kCall, S_OK);
}

HRESULT ID3D11Device1::CreateBlendState1(const D3D11_BLEND_DESC1* desc, ID3D11BlendState1** state) {
    clearOutput(state);
    constexpr D3D11Call kCall = D3D11Call::CreateBlendState1;
    // The adapter's model decides whether a logic operation is accepted, the same flag that
    // CheckFeatureSupport reports.
    if (desc == nullptr || !blendDesc1Fits(*desc, adapter()->model().outputMergerLogicOp)) {
        return d3d11Refuse(kCall);
    }
    const D3D11_BLEND_DESC1 normal = normalisedBlend(*desc);
    if (HRESULT answer = S_OK; !createGoesAhead(kCall, this, state, &answer)) {
        return answer;
    }
    // Looks for the base type but hands out ID3D11BlendState1. The downcast holds only because
    // both blend create calls make that class; a plain ID3D11BlendState made anywhere would break
    // it.
    if (shareState<ID3D11BlendState>(D3D11ObjectKind::BlendState, normal, state)) {
        return d3d11Record(kCall, S_OK);
    }
    *state = VIREO_NEW(ID3D11BlendState1, kMemLabelHostD3D11, this, normal);
    return d3d11Record(kCall, S_OK);
}

HRESULT ID3D11Device::CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc,
                                              ID3D11DepthStencilState** state) {
    clearOutput(state);
    constexpr D3D11Call kCall = D3D11Call::CreateDepthStencilState;
    // The depth function is checked only when the depth test is on, the write mask in either case.
    if (desc == nullptr || desc->DepthWriteMask > D3D11_DEPTH_WRITE_MASK_ALL ||
        (desc->DepthEnable != 0 && !comparisonFits(desc->DepthFunc))) {
        return d3d11Refuse(kCall);
    }
    if (desc->StencilEnable != 0) {
        // Both faces are checked when stencil is on, since each has its own operations and
        // function.
        for (const D3D11_DEPTH_STENCILOP_DESC* face : {&desc->FrontFace, &desc->BackFace}) {
            if (!stencilOpFits(face->StencilFailOp) || !stencilOpFits(face->StencilDepthFailOp) ||
                !stencilOpFits(face->StencilPassOp) || !comparisonFits(face->StencilFunc)) {
                return d3d11Refuse(kCall);
            }
        }
    }
    if (HRESULT answer = S_OK; !createGoesAhead(kCall, this, state, &answer)) {
        return answer;
    }
    // Unlike a blend description, this one is compared and stored exactly as the caller gave it.
    if (shareState<ID3D11DepthStencilState>(D3D11ObjectKind::DepthStencilState, *desc, state)) {
        return d3d11Record(kCall, S_OK);
    }
    *state = VIREO_NEW(ID3D11DepthStencilState, kMemLabelHostD3D11, this, *desc);
    return d3d11Record(kCall, S_OK);
}

HRESULT ID3D11Device::CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc,
                                            ID3D11RasterizerState** state) {
    clearOutput(state);
    constexpr D3D11Call kCall = D3D11Call::CreateRasterizerState;
    // Comparing a number with itself is the test for NaN. Such a value would also never compare
    // equal in d3d11SameStateDesc, so no state made with it could be found again for sharing.
    if (desc == nullptr || (desc->FillMode != D3D11_FILL_SOLID && desc->FillMode != D3D11_FILL_WIREFRAME) ||
        desc->CullMode < D3D11_CULL_NONE || desc->CullMode > D3D11_CULL_BACK ||
        desc->DepthBiasClamp != desc->DepthBiasClamp ||
        desc->SlopeScaledDepthBias != desc->SlopeScaledDepthBias) {
        return d3d11Refuse(kCall);
    }
    if (HRESULT answer = S_OK; !createGoesAhead(kCall, this, state, &answer)) {
        return answer;
    }
    if (shareState<ID3D11RasterizerState>(D3D11ObjectKind::RasterizerState, *desc, state)) {
        return d3d11Record(kCall, S_OK);
    }
    *state = VIREO_NEW(ID3D11RasterizerState, kMemLabelHostD3D11, this, *desc);
    return d3d11Record(kCall, S_OK);
}

HRESULT ID3D11Device::CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state) {
    clearOutput(state);
    constexpr D3D11Call kCall = D3D11Call::CreateSamplerState;
    auto addressFits = [](D3D11_TEXTURE_ADDRESS_MODE mode) {
        return mode >= D3D11_TEXTURE_ADDRESS_WRAP && mode <= D3D11_TEXTURE_ADDRESS_MIRROR_ONCE;
    };
    // The filter must be one the layer can translate. Bit 0x80 marks the comparison filters, and
    // only for those does the comparison function have to be valid.
    if (desc == nullptr || !addressFits(desc->AddressU) || !addressFits(desc->AddressV) ||
        !addressFits(desc->AddressW) || desc->MaxAnisotropy > D3D11_MAX_MAXANISOTROPY ||
        desc->MinLOD > desc->MaxLOD || desc->MipLODBias != desc->MipLODBias ||
        d3d11GlSamplerFilterKnown(desc->Filter) == false ||
        ((desc->Filter & 0x80u) != 0 && !comparisonFits(desc->ComparisonFunc))) {
        return d3d11Refuse(kCall);
    }
    if (HRESULT answer = S_OK; !createGoesAhead(kCall, this, state, &answer)) {
        return answer;
    }
    // A shared sampler returns here with the OpenGL sampler it already has, so equal descriptions
    // do not make a second one.
    if (shareState<ID3D11SamplerState>(D3D11ObjectKind::SamplerState, *desc, state)) {
        return d3d11Record(kCall, S_OK);
    }
    ComHolder<ID3D11SamplerState> made =
        ComHolder<ID3D11SamplerState>::adopt(VIREO_NEW(ID3D11SamplerState, kMemLabelHostD3D11, this, *desc));
    // The sampler object is made only for a new state, and only when the context can be made
    // current. Otherwise the state is still returned, with glSampler left as its constructor set
    // it.
    if (m_gl != nullptr && m_gl->makeCurrent()) {
        made->glSampler = m_gl->createSampler(*desc);
    }
    *state = made.detach();
    return d3d11Record(kCall, S_OK);
}

// ---- queries ----

HRESULT ID3D11Device::CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** query) {
    clearOutput(query);
    constexpr D3D11Call kCall = D3D11Call::CreateQuery;
    // Only the kinds listed are accepted, and no misc flag. No OpenGL object is made in this call;
    // a new query just records its description.
    if (desc == nullptr || desc->MiscFlags != 0 ||
        (desc->Query != D3D11_QUERY_EVENT && desc->Query != D3D11_QUERY_OCCLUSION &&
         desc->Query != D3D11_QUERY_TIMESTAMP && desc->Query != D3D11_QUERY_TIMESTAMP_DISJOINT &&
         desc->Query != D3D11_QUERY_OCCLUSION_PREDICATE && desc->Query != D3D11_QUERY_SO_STATISTICS &&
         desc->Query != D3D11_QUERY_PIPELINE_STATISTICS)) {
        return d3d11Refuse(kCall);
    }
    if (HRESULT answer = S_OK; !createGoesAhead(kCall, this, query, &answer)) {
        return answer;
    }
    *query = VIREO_NEW(ID3D11Query, kMemLabelHostD3D11, this, *desc);
    return d3d11Record(kCall, S_OK, false, static_cast<uint32_t>(desc->Query));
}

// A predicate is an occlusion-predicate query, so the kind is checked here and the rest is left to
// CreateQuery. Refusals are recorded under CreateQuery as well.
HRESULT ID3D11Device::CreatePredicate(const D3D11_QUERY_DESC* desc, ID3D11Predicate** predicate) {
    if (desc == nullptr || desc->Query != D3D11_QUERY_OCCLUSION_PREDICATE) {
        clearOutput(predicate);
        return d3d11Refuse(D3D11Call::CreateQuery);
    }
    // This compiles only because ID3D11Predicate and ID3D11Query name the same type; a pointer to
    // a derived-class pointer would not convert. CreateQuery clears the output itself.
    return CreateQuery(desc, predicate);
}

// ---- feature checks ----

HRESULT ID3D11Device::CheckFormatSupport(DXGI_FORMAT format, UINT* support) {
    constexpr D3D11Call kCall = D3D11Call::CheckFormatSupport;
    if (support == nullptr) {
        return d3d11Refuse(kCall);
    }
    *support = d3d11FormatSupport(format, m_adapter->model().multisampleCounts);
    // A format with no support at all answers E_FAIL, but the zero has already been written, so
    // the caller can read the value in both cases.
    return d3d11Record(kCall, *support != 0 ? S_OK : E_FAIL, false, static_cast<uint32_t>(format));
}

HRESULT ID3D11Device::CheckMultisampleQualityLevels(DXGI_FORMAT format, UINT sampleCount,
                                                    UINT* qualityLevels) {
    constexpr D3D11Call kCall = D3D11Call::CheckMultisampleQualityLevels;
    if (qualityLevels == nullptr || sampleCount == 0 || sampleCount > 32) {
        return d3d11Refuse(kCall);
    }
    *qualityLevels = 0;
    HRESULT injected = S_OK;
    // The output was zeroed just before, so an injected failure leaves 0 behind and not an old
    // value.
    if (d3d11TakeInjectedFailure(kCall, &injected)) {
        return d3d11Record(kCall, injected);
    }
    const D3D11GlFormat stored = d3d11GlFormat(format);
    // One sample needs no entry in the adapter's mask. The layer offers a single quality level, so
    // the answer is 1 or 0, and an unsupported combination is still a successful call with 0.
    if (stored.internalFormat != 0 && !stored.compressed &&
        (sampleCount == 1 || (m_adapter->model().multisampleCounts & (1u << sampleCount)) != 0)) {
        *qualityLevels = 1;
    }
    return d3d11Record(kCall, S_OK, false, static_cast<uint32_t>(format), sampleCount);
}

// Answers from the adapter's model. The size must equal that of the feature's structure exactly,
// since data is written through a cast; on a mismatch nothing is written.
HRESULT ID3D11Device::CheckFeatureSupport(D3D11_FEATURE feature, void* data, UINT size) {
    constexpr D3D11Call kCall = D3D11Call::CheckFeatureSupport;
    if (data == nullptr) {
        return d3d11Refuse(kCall);
    }
    HRESULT injected = S_OK;
    if (d3d11TakeInjectedFailure(kCall, &injected)) {
        return d3d11Record(kCall, injected);
    }
    const D3D11AdapterModel& model = m_adapter->model();
    // Each answer has to agree with what the create calls accept, since a program may choose its
    // path from it.
    switch (feature) {
    case D3D11_FEATURE_THREADING:
        if (size != sizeof(D3D11_FEATURE_DATA_THREADING)) {
            return d3d11Refuse(kCall);
        }
        *static_cast<D3D11_FEATURE_DATA_THREADING*>(data) = D3D11_FEATURE_DATA_THREADING{0, 0};
        break;
    case D3D11_FEATURE_D3D10_X_HARDWARE_OPTIONS:
        if (size != sizeof(D3D11_FEATURE_DATA_D3D10_X_HARDWARE_OPTIONS)) {
            return d3d11Refuse(kCall);
        }
        static_cast<D3D11_FEATURE_DATA_D3D10_X_HARDWARE_OPTIONS*>(data)
            ->ComputeShaders_Plus_RawAndStructuredBuffers_Via_Shader_4_x = 0;
        break;
    case D3D11_FEATURE_D3D11_OPTIONS: {
        if (size != sizeof(D3D11_FEATURE_DATA_D3D11_OPTIONS)) {
            return d3d11Refuse(kCall);
        }
        // Starts from zero, so every option not set below is reported as unsupported.
        D3D11_FEATURE_DATA_D3D11_OPTIONS options{};
        options.OutputMergerLogicOp = model.outputMergerLogicOp ? 1 : 0;
        options.MapNoOverwriteOnDynamicConstantBuffer = 1;
        options.MapNoOverwriteOnDynamicBufferSRV = 1;
        *static_cast<D3D11_FEATURE_DATA_D3D11_OPTIONS*>(data) = options;
        break;
    }
    case D3D11_FEATURE_D3D11_OPTIONS1: {
        if (size != sizeof(D3D11_FEATURE_DATA_D3D11_OPTIONS1)) {
            return d3d11Refuse(kCall);
        }
        D3D11_FEATURE_DATA_D3D11_OPTIONS1 options{};
        // The tier is hidden when the model lacks Device2, as CreateTexture2D refuses tiled
        // textures in that case too.
        options.TiledResourcesTier =
            model.hasDevice2 ? model.tiledResourcesTier : D3D11_TILED_RESOURCES_NOT_SUPPORTED;
        *static_cast<D3D11_FEATURE_DATA_D3D11_OPTIONS1*>(data) = options;
        break;
    }
    case D3D11_FEATURE_D3D9_SHADOW_SUPPORT:
        if (size != sizeof(D3D11_FEATURE_DATA_D3D9_SHADOW_SUPPORT)) {
            return d3d11Refuse(kCall);
        }
        static_cast<D3D11_FEATURE_DATA_D3D9_SHADOW_SUPPORT*>(data)
            ->SupportsDepthAsTextureWithLessEqualComparisonFilter = 1;
        break;
    default:
        // An unknown feature is recorded together with its number, which a plain refusal would not
        // show.
        return d3d11Record(kCall, E_INVALIDARG, false, static_cast<uint32_t>(feature));
    }
    return d3d11Record(kCall, S_OK, false, static_cast<uint32_t>(feature));
}

// ---- tiling ----

void ID3D11Device2::GetResourceTiling(ID3D11Resource* resource, UINT* tileCount,
                                      D3D11_PACKED_MIP_DESC* packedMips, D3D11_TILE_SHAPE* tileShape,
                                      UINT* subresourceTilingCount, UINT firstSubresource,
                                      D3D11_SUBRESOURCE_TILING* tilings) {
    constexpr D3D11Call kCall = D3D11Call::GetResourceTiling;
    // The call returns nothing, so a refusal shows only in the record, and the outputs keep
    // whatever they held.
    if (resource == nullptr || resource->objectKind() != D3D11ObjectKind::Texture2D ||
        (resource->miscFlags() & D3D11_RESOURCE_MISC_TILED) == 0) {
        d3d11Refuse(kCall);
        return;
    }
    // Computed once from the description and used for all the outputs, each of which may be null
    // on its own.
    const D3D11TileLayout layout = d3d11TileLayout(static_cast<ID3D11Texture2D*>(resource)->desc());
    if (tileCount != nullptr) {
        *tileCount = layout.totalTiles;
    }
    if (packedMips != nullptr) {
        *packedMips = layout.packed;
    }
    if (tileShape != nullptr) {
        *tileShape = layout.shape;
    }
    // The count works both ways: it comes in as the room in tilings and goes out as the number of
    // entries covered. With 10 subresources, first 8 and room for 5, two entries are written and 2
    // is returned; a first subresource at the end gives 0.
    if (subresourceTilingCount != nullptr) {
        const UINT subresources = resource->subresourceCount();
        UINT count = 0;
        for (UINT i = 0; i < *subresourceTilingCount && firstSubresource + i < subresources; ++i) {
            // Without an array the entries are still counted, so the returned count does not
            // depend on tilings being given.
            if (tilings != nullptr) {
                tilings[i] = d3d11SubresourceTiling(static_cast<ID3D11Texture2D*>(resource)->desc(), layout,
                                                    firstSubresource + i);
            }
            ++count;
        }
        *subresourceTilingCount = count;
    }
    d3d11Record(kCall, S_OK);
}

} // namespace vireo::host
