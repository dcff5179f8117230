// Reference counting, interface look-up, private data, and the device's children: resources, views, input
// layouts, shaders, state objects and queries.
#include "core/log/Assert.h"
#include "core/memory/MemoryLabel.h"
#include "core/memory/MemoryManager.h"
#include "host/d3d11/D3D11GlDevice.h"
#include "host/d3d11/D3D11HostInternal.h"
#include "host/d3d11/D3D11Interfaces.h"
#include "host/d3d11/D3D11ShaderTranslation.h"

#include <cstring>

namespace vireo::host {

// ---- reference counts and interfaces ----

IUnknown::IUnknown(D3D11ObjectKind kind) : m_kind(kind) {
    // Runs once for each object whatever its kind, because every class here reaches this base
    // constructor. The destructor makes the matching call, so the two tallies agree once all
    // objects are gone.
    d3d11CountObjectCreated();
}

IUnknown::~IUnknown() {
    d3d11CountObjectDestroyed();
}

// Returns the count after the increment, so going from one reference to two gives 2.
uint32_t IUnknown::AddRef() {
    return ++m_references;
}

// Gives back one reference and destroys the object when none is left. A caller must not touch the
// object after a return of 0.
uint32_t IUnknown::Release() {
    VIREO_ASSERT(m_references > 0, "an object is released only while it has a reference");
    // The new count is kept in a local because the member no longer exists once the delete below
    // has run, yet the return still needs the value.
    const uint32_t left = --m_references;
    if (left == 0) {
        IUnknown* self = this;
        VIREO_DELETE(self, kMemLabelHostD3D11);
    }
    return left;
}

// End of the look-up chain. Each derived class tests its own identifier and passes a miss to a
// base class, so a buffer answers for ID3D11Buffer, ID3D11Resource, ID3D11DeviceChild and IUnknown
// in that order, and anything else ends here as null. No reference is taken on the way;
// QueryInterface does that.
void* IUnknown::findInterface(REFIID iid) {
    return sameGuid(iid, IID_IUnknown) ? this : nullptr;
}

// The kind is tested before the cast to ID3D11Device, since this base method runs for all kinds of
// object. Apart from the null-pointer case, the caller's pointer is always written, and it becomes
// null when the interface is unknown.
HRESULT IUnknown::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) {
        return d3d11Record(D3D11Call::QueryInterface, E_POINTER, true);
    }
    // The device's DXGI side is an object of its own, made on request with the reference handed out.
    if (m_kind == D3D11ObjectKind::Device && sameGuid(iid, IID_IDXGIDevice)) {
        *object = static_cast<ID3D11Device*>(this)->makeDxgiDevice();
        return d3d11Record(D3D11Call::QueryInterface, S_OK);
    }
    *object = findInterface(iid);
    if (*object == nullptr) {
        return d3d11Record(D3D11Call::QueryInterface, E_NOINTERFACE);
    }
    // Taken only after a match, so a failed look-up leaves the count as it was. The caller owes
    // one Release for each success.
    AddRef();
    return d3d11Record(D3D11Call::QueryInterface, S_OK);
}

// ---- private data ----

D3D11PrivateData::~D3D11PrivateData() {
    // The store owns the byte blocks through raw pointers, so removing an entry or destroying the
    // store has to free them by hand.
    for (Entry& entry : m_entries) {
        freeLabeled(entry.bytes, kMemLabelHostD3D11);
    }
}

// Stores a copy of the bytes under the identifier, replacing what was there. Since the old entry
// is removed first, an identifier occurs at most once, which lets the loop stop at its first
// match. Null data or a size of 0 removes the entry and adds nothing, and removing an identifier
// that isn't present still succeeds.
HRESULT D3D11PrivateData::set(REFGUID guid, UINT size, const void* data) {
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (sameGuid(m_entries[i].guid, guid)) {
            freeLabeled(m_entries[i].bytes, kMemLabelHostD3D11);
            m_entries.erase(i);
            // Leaving the loop here matters: the erase shifts later entries down, so going on with
            // the next index would skip one.
            break;
        }
    }
    if (data == nullptr || size == 0) {
        return S_OK;
    }
    uint8_t* bytes = static_cast<uint8_t*>(VIREO_MALLOC(kMemLabelHostD3D11, size));
    if (bytes == nullptr) {
        return E_OUTOFMEMORY;
    }
    std::memcpy(bytes, data, size);
    // The label is set while the array has no storage yet, so that its first allocation is already
    // counted under it. Later calls find a capacity and skip this.
    if (m_entries.capacity() == 0) {
        m_entries.setLabel(kMemLabelHostD3D11);
    }
    m_entries.pushBack(Entry{guid, size, bytes});
    return S_OK;
}

// Works in two steps for a caller who doesn't know the size: a call with null data reports it, and
// a second call with a buffer fetches the bytes. On entry the size holds the buffer's capacity, on
// return the size of the entry.
HRESULT D3D11PrivateData::get(REFGUID guid, UINT* size, void* data) const {
    if (size == nullptr) {
        return E_INVALIDARG;
    }
    for (const Entry& entry : m_entries) {
        if (!sameGuid(entry.guid, guid)) {
            continue;
        }
        if (data == nullptr) {
            *size = entry.size;
            return S_OK;
        }
        // A buffer that is too small gets no partial copy. With a 16-byte entry and a capacity of
        // 8, the size becomes 16, the data stays untouched and the caller can retry with a larger
        // buffer.
        if (*size < entry.size) {
            *size = entry.size;
            return DXGI_ERROR_MORE_DATA;
        }
        std::memcpy(data, entry.bytes, entry.size);
        *size = entry.size;
        return S_OK;
    }
    *size = 0;
    return DXGI_ERROR_NOT_FOUND;
}

namespace {

// Wraps the store so that the result is recorded under the API call's name.
HRESULT recordPrivateDataSet(D3D11PrivateData& store, REFGUID guid, UINT size, const void* data) {
    // Stopped here because the store would take a size of 0 as a removal. Null data passes through
    // with any size and does remove the entry.
    if (data != nullptr && size == 0) {
        return d3d11Refuse(D3D11Call::SetPrivateData);
    }
    return d3d11Record(D3D11Call::SetPrivateData, store.set(guid, size, data));
}

// The null size is caught before the store is asked, so it is reported as a refused call and not
// as an ordinary failed result.
HRESULT recordPrivateDataGet(const D3D11PrivateData& store, REFGUID guid, UINT* size, void* data) {
    if (size == nullptr) {
        return d3d11Refuse(D3D11Call::GetPrivateData);
    }
    return d3d11Record(D3D11Call::GetPrivateData, store.get(guid, size, data));
}

} // namespace

// ---- children ----

ID3D11DeviceChild::ID3D11DeviceChild(D3D11ObjectKind kind, ID3D11Device* device)
    : IUnknown(kind), m_device(device) {
    // Linking happens in the base constructor, when the derived part of the object doesn't exist
    // yet. The device may therefore keep the pointer at this point but must not use it as the
    // finished type.
    if (m_device != nullptr) {
        m_device->linkChild(this);
    }
}

// Runs after the derived destructors, so their orphan() calls can still reach the device and its
// GL side. Only then is the object taken out of the context and the child list.
ID3D11DeviceChild::~ID3D11DeviceChild() {
    VIREO_ASSERT(referenceCount() == 0, "a child leaves its device's list on its last release only");
    if (m_device != nullptr) {
        // The context is told first, so that it holds no pointer to an object about to vanish. A
        // device without a context skips this step but still unlinks the child.
        if (m_device->context() != nullptr) {
            m_device->context()->forget(this);
        }
        m_device->unlinkChild(this);
    }
}

void* ID3D11DeviceChild::findInterface(REFIID iid) {
    return sameGuid(iid, IID_ID3D11DeviceChild) ? this : IUnknown::findInterface(iid);
}

// Hands out the device with a reference that the caller must release. Without a device the result
// is null and no count changes.
void ID3D11DeviceChild::GetDevice(ID3D11Device** device) {
    if (device == nullptr) {
        return;
    }
    *device = m_device;
    if (m_device != nullptr) {
        m_device->AddRef();
    }
}

HRESULT ID3D11DeviceChild::SetPrivateData(REFGUID guid, UINT size, const void* data) {
    return recordPrivateDataSet(m_privateData, guid, size, data);
}

HRESULT ID3D11DeviceChild::GetPrivateData(REFGUID guid, UINT* size, void* data) {
    return recordPrivateDataGet(m_privateData, guid, size, data);
}

// ---- resources ----

ID3D11Resource::ID3D11Resource(D3D11ObjectKind kind, ID3D11Device* device, D3D11_RESOURCE_DIMENSION dimension,
                               D3D11_USAGE usage, UINT bindFlags, UINT cpuAccess, UINT miscFlags,
                               UINT subresources)
    : ID3D11DeviceChild(kind, device), m_dimension(dimension), m_usage(usage), m_bindFlags(bindFlags),
      m_cpuAccess(cpuAccess), m_miscFlags(miscFlags), m_subresources(subresources) {}

void* ID3D11Resource::findInterface(REFIID iid) {
    return sameGuid(iid, IID_ID3D11Resource) ? this : ID3D11DeviceChild::findInterface(iid);
}

void ID3D11Resource::GetType(D3D11_RESOURCE_DIMENSION* dimension) {
    if (dimension != nullptr) {
        *dimension = m_dimension;
    }
}

// A buffer is one subresource, hence the fixed 1 passed to the base.
ID3D11Buffer::ID3D11Buffer(ID3D11Device* device, const D3D11_BUFFER_DESC& desc)
    : ID3D11Resource(D3D11ObjectKind::Buffer, device, D3D11_RESOURCE_DIMENSION_BUFFER, desc.Usage,
                     desc.BindFlags, desc.CPUAccessFlags, desc.MiscFlags, 1),
      m_desc(desc) {}

// The GL name goes first, through the device, then the host memory. A buffer can also hold
// separately allocated tiles; slots that were never filled are null and are skipped.
ID3D11Buffer::~ID3D11Buffer() {
    orphan();
    if (memory != nullptr) {
        freeLabeled(memory, kMemLabelHostD3D11);
        memory = nullptr;
    }
    for (uint8_t*& tile : poolTiles) {
        if (tile != nullptr) {
            freeLabeled(tile, kMemLabelHostD3D11);
            tile = nullptr;
        }
    }
}

// Drops the GL buffer while the object lives on. The name is zeroed even when there is no GL
// device left to delete it with, so a second call, such as the one from the destructor, does
// nothing. The textures and the sampler follow the same pattern.
void ID3D11Buffer::orphan() {
    if (glBuffer != 0 && device() != nullptr && device()->gl() != nullptr) {
        device()->gl()->deleteBuffer(glBuffer);
    }
    glBuffer = 0;
}

void* ID3D11Buffer::findInterface(REFIID iid) {
    return sameGuid(iid, IID_ID3D11Buffer) ? this : ID3D11Resource::findInterface(iid);
}

void ID3D11Buffer::GetDesc(D3D11_BUFFER_DESC* desc) {
    if (desc != nullptr) {
        *desc = m_desc;
    }
}

// Each array slice has its own mip chain, so the subresource count is the product: 10 levels and 6
// slices make 60. The description must carry the real number of levels, because a MipLevels of 0,
// which in Direct3D asks for a full chain, would give a count of 0.
ID3D11Texture2D::ID3D11Texture2D(ID3D11Device* device, const D3D11_TEXTURE2D_DESC& desc)
    : ID3D11Resource(D3D11ObjectKind::Texture2D, device, D3D11_RESOURCE_DIMENSION_TEXTURE2D, desc.Usage,
                     desc.BindFlags, desc.CPUAccessFlags, desc.MiscFlags, desc.MipLevels * desc.ArraySize),
      m_desc(desc) {}

ID3D11Texture2D::~ID3D11Texture2D() {
    orphan();
    if (memory != nullptr) {
        freeLabeled(memory, kMemLabelHostD3D11);
        memory = nullptr;
    }
    tilePool = nullptr;
}

void ID3D11Texture2D::orphan() {
    if (glTexture != 0 && device() != nullptr && device()->gl() != nullptr) {
        device()->gl()->deleteTexture(glTexture);
    }
    glTexture = 0;
}

void* ID3D11Texture2D::findInterface(REFIID iid) {
    return sameGuid(iid, IID_ID3D11Texture2D) ? this : ID3D11Resource::findInterface(iid);
}

void ID3D11Texture2D::GetDesc(D3D11_TEXTURE2D_DESC* desc) {
    if (desc != nullptr) {
        *desc = m_desc;
    }
}

// Depth slices aren't subresources of their own, so the count is just the number of mip levels: a
// volume with 5 levels has 5, whatever its depth.
ID3D11Texture3D::ID3D11Texture3D(ID3D11Device* device, const D3D11_TEXTURE3D_DESC& desc)
    : ID3D11Resource(D3D11ObjectKind::Texture3D, device, D3D11_RESOURCE_DIMENSION_TEXTURE3D, desc.Usage,
                     desc.BindFlags, desc.CPUAccessFlags, desc.MiscFlags, desc.MipLevels),
      m_desc(desc) {}

ID3D11Texture3D::~ID3D11Texture3D() {
    orphan();
    if (memory != nullptr) {
        freeLabeled(memory, kMemLabelHostD3D11);
        memory = nullptr;
    }
}

void ID3D11Texture3D::orphan() {
    if (glTexture != 0 && device() != nullptr && device()->gl() != nullptr) {
        device()->gl()->deleteTexture(glTexture);
    }
    glTexture = 0;
}

void* ID3D11Texture3D::findInterface(REFIID iid) {
    return sameGuid(iid, IID_ID3D11Texture3D) ? this : ID3D11Resource::findInterface(iid);
}

void ID3D11Texture3D::GetDesc(D3D11_TEXTURE3D_DESC* desc) {
    if (desc != nullptr) {
        *desc = m_desc;
    }
}

// ---- views ----

ID3D11View::ID3D11View(D3D11ObjectKind kind, ID3D11Device* device, ID3D11Resource* resource)
    : ID3D11DeviceChild(kind, device), m_resource(ComHolder<ID3D11Resource>::share(resource)) {
    // Counts live views on the resource, and the destructor takes the count back. The resource
    // must not be null, as it is used here without a test.
    ++m_resource->viewCount;
}

// The order matters: the count is lowered while the holder still keeps the resource alive, since
// the reset may drop its last reference and destroy it.
ID3D11View::~ID3D11View() {
    orphan();
    --m_resource->viewCount;
    m_resource.reset();
}

// Deletes the GL texture only if the view owns it. A view that merely borrows the resource's
// texture forgets the name, because deleting it would pull the texture from under the resource and
// its other views.
void ID3D11View::orphan() {
    // A view of its own (not the resource's texture itself) goes with the view.
    if (ownsGlTexture && glTexture != 0 && device() != nullptr && device()->gl() != nullptr) {
        device()->gl()->deleteTexture(glTexture);
    }
    glTexture = 0;
}

void* ID3D11View::findInterface(REFIID iid) {
    return sameGuid(iid, IID_ID3D11View) ? this : ID3D11DeviceChild::findInterface(iid);
}

// Copying the holder adds a reference, and detaching the copy passes that reference out without
// releasing it. The view's own holder is unchanged.
void ID3D11View::GetResource(ID3D11Resource** resource) {
    if (resource == nullptr) {
        return;
    }
    // A reference of the caller's own.
    *resource = ComHolder<ID3D11Resource>(m_resource).detach();
}

ID3D11ShaderResourceView::ID3D11ShaderResourceView(ID3D11Device* device, ID3D11Resource* resource,
                                                   const D3D11_SHADER_RESOURCE_VIEW_DESC& desc)
    : ID3D11View(D3D11ObjectKind::ShaderResourceView, device, resource), m_desc(desc) {}

void* ID3D11ShaderResourceView::findInterface(REFIID iid) {
    return sameGuid(iid, IID_ID3D11ShaderResourceView) ? this : ID3D11View::findInterface(iid);
}

void ID3D11ShaderResourceView::GetDesc(D3D11_SHADER_RESOURCE_VIEW_DESC* desc) {
    if (desc != nullptr) {
        *desc = m_desc;
    }
}

ID3D11RenderTargetView::ID3D11RenderTargetView(ID3D11Device* device, ID3D11Resource* resource,
                                               const D3D11_RENDER_TARGET_VIEW_DESC& desc)
    : ID3D11View(D3D11ObjectKind::RenderTargetView, device, resource), m_desc(desc) {}

void* ID3D11RenderTargetView::findInterface(REFIID iid) {
    return sameGuid(iid, IID_ID3D11RenderTargetView) ? this : ID3D11View::findInterface(iid);
}

void ID3D11RenderTargetView::GetDesc(D3D11_RENDER_TARGET_VIEW_DESC* desc) {
    if (desc != nullptr) {
        *desc = m_desc;
    }
}

ID3D11DepthStencilView::ID3D11DepthStencilView(ID3D11Device* device, ID3D11Resource* resource,
                                               const D3D11_DEPTH_STENCIL_VIEW_DESC& desc)
    : ID3D11View(D3D11ObjectKind::DepthStencilView, device, resource), m_desc(desc) {}

void* ID3D11DepthStencilView::findInterface(REFIID iid) {
    return sameGuid(iid, IID_ID3D11DepthStencilView) ? this : ID3D11View::findInterface(iid);
}

void ID3D11DepthStencilView::GetDesc(D3D11_DEPTH_STENCIL_VIEW_DESC* desc) {
    if (desc != nullptr) {
        *desc = m_desc;
    }
}

ID3D11UnorderedAccessView::ID3D11UnorderedAccessView(ID3D11Device* device, ID3D11Resource* resource,
                                                     const D3D11_UNORDERED_ACCESS_VIEW_DESC& desc)
    : ID3D11View(D3D11ObjectKind::UnorderedAccessView, device, resource), m_desc(desc) {}

void* ID3D11UnorderedAccessView::findInterface(REFIID iid) {
    return sameGuid(iid, IID_ID3D11UnorderedAccessView) ? this : ID3D11View::findInterface(iid);
}

void ID3D11UnorderedAccessView::GetDesc(D3D11_UNORDERED_ACCESS_VIEW_DESC* desc) {
    if (desc != nullptr) {
        *desc = m_desc;
    }
}

// ---- input layouts ----

ID3D11InputLayout::ID3D11InputLayout(ID3D11Device* device, const D3D11_INPUT_ELEMENT_DESC* elements,
                                     UINT count)
    : ID3D11DeviceChild(D3D11ObjectKind::InputLayout, device), registers(kMemLabelHostD3D11), m_count(count) {
    // First pass: add up the names with their terminators so that one block can hold them all.
    // "POSITION" and "TEXCOORD" need 9 bytes each, 18 together. Every element must have a name,
    // since its length is taken without a null test.
    size_t nameBytes = 0;
    for (UINT i = 0; i < count; ++i) {
        nameBytes += std::strlen(elements[i].SemanticName) + 1;
    }
    // An empty layout still asks for one element here and one byte for the names, so neither
    // request has a size of 0.
    m_elements = static_cast<D3D11_INPUT_ELEMENT_DESC*>(
        VIREO_MALLOC(kMemLabelHostD3D11, sizeof(D3D11_INPUT_ELEMENT_DESC) * (count > 0 ? count : 1)));
    m_names = static_cast<char*>(VIREO_MALLOC(kMemLabelHostD3D11, nameBytes > 0 ? nameBytes : 1));
    char* name = m_names;
    // Second pass: copy each element, then point its name into the block of this layout. The
    // caller's strings may go away once the layout exists, so keeping their pointers would leave
    // them dangling. In the example above the names start at offsets 0 and 9.
    for (UINT i = 0; i < count; ++i) {
        m_elements[i] = elements[i];
        const size_t length = std::strlen(elements[i].SemanticName) + 1;
        std::memcpy(name, elements[i].SemanticName, length);
        m_elements[i].SemanticName = name;
        name += length;
    }
}

ID3D11InputLayout::~ID3D11InputLayout() {
    // The names need no freeing one by one, as the elements merely point into the single block
    // freed next.
    freeLabeled(m_elements, kMemLabelHostD3D11);
    freeLabeled(m_names, kMemLabelHostD3D11);
}

void* ID3D11InputLayout::findInterface(REFIID iid) {
    return sameGuid(iid, IID_ID3D11InputLayout) ? this : ID3D11DeviceChild::findInterface(iid);
}

// ---- shaders ----

D3D11Shader::D3D11Shader(D3D11ObjectKind kind, ID3D11Device* device, const void* bytecode, SIZE_T size)
    : ID3D11DeviceChild(kind, device), streamOutput(kMemLabelHostD3D11), m_size(size) {
    // The shader keeps its own copy of the bytecode, so the caller's buffer is needed only during
    // construction. A size of 0 still allocates one byte, with nothing copied into it.
    m_bytecode = static_cast<uint8_t*>(VIREO_MALLOC(kMemLabelHostD3D11, size > 0 ? size : 1));
    std::memcpy(m_bytecode, bytecode, size);
}

D3D11Shader::~D3D11Shader() {
    orphan();
    freeLabeled(m_bytecode, kMemLabelHostD3D11);
    if (m_streamOutputNames != nullptr) {
        freeLabeled(m_streamOutputNames, kMemLabelHostD3D11);
    }
}

// Gives up the programs built for this shader but keeps the bytecode and the stream output
// declaration, which go with the object itself.
void D3D11Shader::orphan() {
    D3D11GlDevice* gl = device() != nullptr ? device()->gl() : nullptr;
    // The loop runs over the addresses of the two members, not their values, so that each can be
    // set to null after its program is destroyed. That makes a repeated call harmless.
    for (D3D11GlProgram** program : {&glProgram, &tessellatedProgram}) {
        if (*program != nullptr) {
            if (gl != nullptr) {
                // The GL device first drops its own record of the stage and then deletes it. Both
                // calls need the program record, so they come before it is destroyed below.
                gl->forgetStage(*program);
                gl->deleteStage(*program);
            }
            // Done even without a GL device, because the record is host memory that would
            // otherwise leak.
            destroyD3D11GlProgram(*program);
            *program = nullptr;
        }
    }
}

// Copies the declaration and its names, again with one block for all strings. Call it at most once
// per shader: entries are appended to the existing list, and the pointer to the name block is
// overwritten without freeing an earlier one.
void D3D11Shader::setStreamOutput(const D3D11_SO_DECLARATION_ENTRY* entries, UINT count) {
    size_t nameBytes = 0;
    for (UINT i = 0; i < count; ++i) {
        // A null name is allowed here, unlike in an input layout; Direct3D uses it to mark a gap
        // in the output. It takes no bytes in the block and stays null in the stored entry.
        nameBytes += entries[i].SemanticName != nullptr ? std::strlen(entries[i].SemanticName) + 1 : 0;
    }
    m_streamOutputNames = static_cast<char*>(VIREO_MALLOC(kMemLabelHostD3D11, nameBytes > 0 ? nameBytes : 1));
    char* name = m_streamOutputNames;
    for (UINT i = 0; i < count; ++i) {
        // Works on a local copy, so the caller's array is left as it was while the name is
        // redirected.
        D3D11_SO_DECLARATION_ENTRY entry = entries[i];
        if (entry.SemanticName != nullptr) {
            const size_t length = std::strlen(entry.SemanticName) + 1;
            std::memcpy(name, entry.SemanticName, length);
            entry.SemanticName = name;
            name += length;
        }
        streamOutput.pushBack(entry);
    }
}

// Writes the same look-up for each shader class, pasting the class name onto IID_ to get the
// identifier. A miss goes straight to ID3D11DeviceChild, so a vertex shader doesn't answer for the
// pixel shader interface.
#define VIREO_D3D11_SHADER_INTERFACE(Name)                                                                   \
    void* Name::findInterface(REFIID iid) {                                                                  \
        return sameGuid(iid, IID_##Name) ? this : ID3D11DeviceChild::findInterface(iid);                     \
    }
VIREO_D3D11_SHADER_INTERFACE(ID3D11VertexShader)
VIREO_D3D11_SHADER_INTERFACE(ID3D11PixelShader)
VIREO_D3D11_SHADER_INTERFACE(ID3D11GeometryShader)
VIREO_D3D11_SHADER_INTERFACE(ID3D11HullShader)
VIREO_D3D11_SHADER_INTERFACE(ID3D11DomainShader)
VIREO_D3D11_SHADER_INTERFACE(ID3D11ComputeShader)
#undef VIREO_D3D11_SHADER_INTERFACE

// ---- state objects ----

ID3D11BlendState::ID3D11BlendState(ID3D11Device* device, const D3D11_BLEND_DESC1& desc)
    : ID3D11DeviceChild(D3D11ObjectKind::BlendState, device), m_desc(desc) {}

void* ID3D11BlendState::findInterface(REFIID iid) {
    return sameGuid(iid, IID_ID3D11BlendState) ? this : ID3D11DeviceChild::findInterface(iid);
}

// The state is stored in the newer, wider form, so the older description has to be built field by
// field. The logic operation settings have no place in it and are left out; GetDesc1 returns them.
void ID3D11BlendState::GetDesc(D3D11_BLEND_DESC* desc) {
    if (desc == nullptr) {
        return;
    }
    desc->AlphaToCoverageEnable = m_desc.AlphaToCoverageEnable;
    desc->IndependentBlendEnable = m_desc.IndependentBlendEnable;
    for (int i = 0; i < 8; ++i) {
        const D3D11_RENDER_TARGET_BLEND_DESC1& from = m_desc.RenderTarget[i];
        // The values are matched by position, so their order must follow the field order of
        // D3D11_RENDER_TARGET_BLEND_DESC. All 8 slots are copied, even when independent blending
        // is off.
        desc->RenderTarget[i] = D3D11_RENDER_TARGET_BLEND_DESC{
            from.BlendEnable,   from.SrcBlend,       from.DestBlend,    from.BlendOp,
            from.SrcBlendAlpha, from.DestBlendAlpha, from.BlendOpAlpha, from.RenderTargetWriteMask};
    }
}

// The newer interface is tried first and the rest is left to the base, so one object answers for
// both blend state interfaces.
void* ID3D11BlendState1::findInterface(REFIID iid) {
    return sameGuid(iid, IID_ID3D11BlendState1) ? this : ID3D11BlendState::findInterface(iid);
}

void ID3D11BlendState1::GetDesc1(D3D11_BLEND_DESC1* desc) {
    if (desc != nullptr) {
        *desc = m_desc;
    }
}

ID3D11DepthStencilState::ID3D11DepthStencilState(ID3D11Device* device, const D3D11_DEPTH_STENCIL_DESC& desc)
    : ID3D11DeviceChild(D3D11ObjectKind::DepthStencilState, device), m_desc(desc) {}

void* ID3D11DepthStencilState::findInterface(REFIID iid) {
    return sameGuid(iid, IID_ID3D11DepthStencilState) ? this : ID3D11DeviceChild::findInterface(iid);
}

void ID3D11DepthStencilState::GetDesc(D3D11_DEPTH_STENCIL_DESC* desc) {
    if (desc != nullptr) {
        *desc = m_desc;
    }
}

ID3D11RasterizerState::ID3D11RasterizerState(ID3D11Device* device, const D3D11_RASTERIZER_DESC& desc)
    : ID3D11DeviceChild(D3D11ObjectKind::RasterizerState, device), m_desc(desc) {}

void* ID3D11RasterizerState::findInterface(REFIID iid) {
    return sameGuid(iid, IID_ID3D11RasterizerState) ? this : ID3D11DeviceChild::findInterface(iid);
}

void ID3D11RasterizerState::GetDesc(D3D11_RASTERIZER_DESC* desc) {
    if (desc != nullptr) {
        *desc = m_desc;
    }
}

ID3D11SamplerState::ID3D11SamplerState(ID3D11Device* device, const D3D11_SAMPLER_DESC& desc)
    : ID3D11DeviceChild(D3D11ObjectKind::SamplerState, device), m_desc(desc) {}

ID3D11SamplerState::~ID3D11SamplerState() {
    orphan();
}

// Releases just the GL sampler. The description stays, so GetDesc still works afterwards.
void ID3D11SamplerState::orphan() {
    if (glSampler != 0 && device() != nullptr && device()->gl() != nullptr) {
        device()->gl()->deleteSampler(glSampler);
    }
    glSampler = 0;
}

void* ID3D11SamplerState::findInterface(REFIID iid) {
    return sameGuid(iid, IID_ID3D11SamplerState) ? this : ID3D11DeviceChild::findInterface(iid);
}

void ID3D11SamplerState::GetDesc(D3D11_SAMPLER_DESC* desc) {
    if (desc != nullptr) {
        *desc = m_desc;
    }
}

// ---- queries ----

void* ID3D11Asynchronous::findInterface(REFIID iid) {
    return sameGuid(iid, IID_ID3D11Asynchronous) ? this : ID3D11DeviceChild::findInterface(iid);
}

// Tells the caller how many bytes a result of this query takes, judged by the query type alone and
// not by whether a result is ready.
UINT ID3D11Asynchronous::GetDataSize() {
    // Guards the cast below: an asynchronous object of another kind has no query description to
    // read, so it reports 0.
    if (objectKind() != D3D11ObjectKind::Query) {
        return 0;
    }
    switch (static_cast<ID3D11Query*>(this)->desc().Query) {
    case D3D11_QUERY_EVENT:
    case D3D11_QUERY_OCCLUSION_PREDICATE:
    case D3D11_QUERY_SO_OVERFLOW_PREDICATE:
        // These types answer yes or no, so the result is a 4-byte BOOL and not a one-byte C++
        // bool.
        return sizeof(BOOL);
    case D3D11_QUERY_OCCLUSION:
    case D3D11_QUERY_TIMESTAMP:
        // A sample count or a time stamp is one 64-bit number, 8 bytes.
        return sizeof(uint64_t);
    case D3D11_QUERY_TIMESTAMP_DISJOINT:
        return sizeof(D3D11_QUERY_DATA_TIMESTAMP_DISJOINT);
    case D3D11_QUERY_SO_STATISTICS:
        return sizeof(D3D11_QUERY_DATA_SO_STATISTICS);
    case D3D11_QUERY_PIPELINE_STATISTICS:
        return sizeof(D3D11_QUERY_DATA_PIPELINE_STATISTICS);
    // A type not listed above reports a size of 0.
    default:
        return 0;
    }
}

ID3D11Query::ID3D11Query(ID3D11Device* device, const D3D11_QUERY_DESC& desc)
    : ID3D11Asynchronous(D3D11ObjectKind::Query, device), m_desc(desc) {}

ID3D11Query::~ID3D11Query() {
    orphan();
}

// Brings the query back to its state before use: no fence, and Created as its state. The
// description is kept.
void ID3D11Query::orphan() {
    if (glFence != nullptr && device() != nullptr && device()->gl() != nullptr) {
        device()->gl()->deleteFence(glFence);
    }
    // The query objects are deleted only if the GL context can be made current on this thread, as
    // GL calls act on the current context. The whole query is passed along.
    if (device() != nullptr && device()->gl() != nullptr && device()->gl()->makeCurrent()) {
        device()->gl()->deleteQueries(this);
    }
    glFence = nullptr;
    // Reset along with the GL objects, so that the query doesn't claim to be under way or finished
    // when nothing backs it any more.
    state = State::Created;
}

void* ID3D11Query::findInterface(REFIID iid) {
    return sameGuid(iid, IID_ID3D11Query) ? this : ID3D11Asynchronous::findInterface(iid);
}

void ID3D11Query::GetDesc(D3D11_QUERY_DESC* desc) {
    if (desc != nullptr) {
        *desc = m_desc;
    }
}

} // namespace vireo::host
