#pragma once
// The Direct3D 11 host layer's interface objects: the DXGI factory, adapter, output, device view and swap
// chain; the device and its immediate context; the device's children (buffers, 2D and 3D textures, the
// four view kinds, input layouts, the shader stages, the state objects and queries). Every object counts
// its references: it is made with one, AddRef adds one, Release takes one and destroys the object at
// zero; QueryInterface hands out the interfaces the object has, with a reference. Every call is checked
// and recorded (D3D11Host.h). The device draws through desktop OpenGL (D3D11GlDevice.h).
//
// The newer interfaces (ID3D11Device1 and 2, ID3D11DeviceContext1 and 2, IDXGIFactory1 and 2,
// IDXGISwapChain1, ID3D11BlendState1) extend the older ones; one object answers to the whole line, and
// QueryInterface refuses the levels the adapter model lacks.
//
// A child keeps no reference on its device: when the device goes, the children still held become orphans
// whose calls are refused, and their drawing objects go with the device's context. A view holds a
// reference on its resource; the context holds none on what is bound to it (binding an object the caller
// then releases unbinds it).

#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryLabel.h"
#include "host/ComHolder.h"
#include "host/DeviceChildList.h"
#include "host/d3d11/D3D11Host.h"
#include "host/d3d11/D3D11Types.h"

#include <cstdint>

namespace vireo::host {

class D3D11GlDevice;
struct D3D11GlDraw;
struct D3D11GlProgram;
class ID3D11Device;
class ID3D11Device2;
class ID3D11DeviceContext;
class ID3D11DeviceContext2;
class IDXGIAdapter;
class IDXGIOutput;
class IDXGIFactory2;
class IDXGIDevice;

enum class D3D11ObjectKind : uint8_t {
    Factory,
    Adapter,
    Output,
    DxgiDevice,
    SwapChain,
    Device,
    Context,
    Buffer,
    Texture2D,
    Texture3D,
    ShaderResourceView,
    RenderTargetView,
    DepthStencilView,
    UnorderedAccessView,
    InputLayout,
    VertexShader,
    PixelShader,
    GeometryShader,
    HullShader,
    DomainShader,
    ComputeShader,
    BlendState,
    DepthStencilState,
    RasterizerState,
    SamplerState,
    Query
};

class IUnknown {
public:
    IUnknown(const IUnknown&) = delete;
    IUnknown& operator=(const IUnknown&) = delete;

    uint32_t AddRef();
    // The count left; the object is destroyed when it reaches 0.
    uint32_t Release();
    // The interface with one more reference in *object, or E_NOINTERFACE (and null) when the object does
    // not have it.
    HRESULT QueryInterface(REFIID iid, void** object);

    uint32_t referenceCount() const { return m_references; }
    D3D11ObjectKind objectKind() const { return m_kind; }
    // Reached through Release only (public for the labelled delete that Release uses).
    virtual ~IUnknown();

protected:
    explicit IUnknown(D3D11ObjectKind kind);
    // The object as the interface named, or null.
    virtual void* findInterface(REFIID iid);

private:
    uint32_t m_references = 1;
    D3D11ObjectKind m_kind;
};

// Named blocks of bytes an object keeps for its caller (the debug names among them).
class D3D11PrivateData {
public:
    ~D3D11PrivateData();
    // A null data pointer (or size 0) removes the entry.
    HRESULT set(REFGUID guid, UINT size, const void* data);
    // With data null: the size in *size. Otherwise copies when *size is large enough (DXGI_ERROR_MORE_DATA
    // and the size needed when not); DXGI_ERROR_NOT_FOUND for a key never set.
    HRESULT get(REFGUID guid, UINT* size, void* data) const;

private:
    struct Entry {
        Guid guid;
        UINT size;
        uint8_t* bytes;
    };
    DynamicArray<Entry> m_entries;
};

// ---- DXGI ----
class IDXGIObject : public IUnknown {
public:
    HRESULT SetPrivateData(REFGUID guid, UINT size, const void* data);
    HRESULT GetPrivateData(REFGUID guid, UINT* size, void* data);
    // The object this one was made by (a factory for an adapter, an adapter for an output or a device's
    // DXGI view), as the interface named.
    HRESULT GetParent(REFIID iid, void** parent);

protected:
    IDXGIObject(D3D11ObjectKind kind, IUnknown* parent);
    ~IDXGIObject() override;
    void* findInterface(REFIID iid) override;

private:
    ComHolder<IUnknown> m_parent;
    D3D11PrivateData m_privateData;
};

class IDXGIOutput final : public IDXGIObject {
public:
    IDXGIOutput(IDXGIAdapter* adapter, const DXGI_OUTPUT_DESC& desc);
    HRESULT GetDesc(DXGI_OUTPUT_DESC* desc);

protected:
    void* findInterface(REFIID iid) override;

private:
    DXGI_OUTPUT_DESC m_desc;
};

class IDXGIAdapter final : public IDXGIObject {
public:
    IDXGIAdapter(IUnknown* factory, uint32_t index);
    HRESULT EnumOutputs(UINT output, IDXGIOutput** out);
    HRESULT GetDesc(DXGI_ADAPTER_DESC* desc);

    uint32_t index() const { return m_index; }
    // The adapter's model as the runtime took it when the adapter was made.
    const D3D11AdapterModel& model() const { return m_model; }

protected:
    void* findInterface(REFIID iid) override;

private:
    uint32_t m_index;
    D3D11AdapterModel m_model;
};

class IDXGISwapChain;
class IDXGISwapChain1;

class IDXGIFactory : public IDXGIObject {
public:
    HRESULT EnumAdapters(UINT adapter, IDXGIAdapter** out);
    HRESULT MakeWindowAssociation(HWND window, UINT flags);
    HRESULT GetWindowAssociation(HWND* window);
    // A swap chain over the window, for the device (an ID3D11Device).
    HRESULT CreateSwapChain(IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** swapChain);

protected:
    IDXGIFactory();

private:
    HWND m_associatedWindow = 0;
    UINT m_associationFlags = 0;
};

class IDXGIFactory1 : public IDXGIFactory {
public:
    BOOL IsCurrent();

protected:
    IDXGIFactory1() = default;
};

class IDXGIFactory2 final : public IDXGIFactory1 {
public:
    IDXGIFactory2();
    BOOL IsWindowedStereoEnabled();
    HRESULT CreateSwapChainForHwnd(IUnknown* device, HWND window, const DXGI_SWAP_CHAIN_DESC1* desc,
                                   const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* fullscreenDesc,
                                   IDXGIOutput* restrictToOutput, IDXGISwapChain1** swapChain);

protected:
    void* findInterface(REFIID iid) override;
};

// The device's DXGI side: its adapter.
class IDXGIDevice final : public IDXGIObject {
public:
    IDXGIDevice(ID3D11Device* device, IDXGIAdapter* adapter);
    HRESULT GetAdapter(IDXGIAdapter** adapter);

protected:
    void* findInterface(REFIID iid) override;

private:
    IDXGIAdapter* m_adapter; // the parent; its reference is the object's
};

class ID3D11Texture2D;
struct D3D11GlSwapChain;

class IDXGISwapChain : public IDXGIObject {
public:
    // Shows buffer 0 in the window (or its pbuffer), every syncInterval-th vertical blank (0: at once).
    HRESULT Present(UINT syncInterval, UINT flags);
    // Buffer 0 as ID3D11Texture2D (or ID3D11Resource), with a reference.
    HRESULT GetBuffer(UINT buffer, REFIID iid, void** surface);
    HRESULT SetFullscreenState(BOOL fullscreen, IDXGIOutput* target);
    HRESULT GetFullscreenState(BOOL* fullscreen, IDXGIOutput** target);
    HRESULT GetDesc(DXGI_SWAP_CHAIN_DESC* desc);
    // New buffers of the size (0: the window's client size) and format (DXGI_FORMAT_UNKNOWN: kept); refused
    // while the caller holds a reference on a buffer.
    HRESULT ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format, UINT flags);
    HRESULT ResizeTarget(const DXGI_MODE_DESC* mode);

    ID3D11Device* device() const { return m_device; }
    ID3D11Texture2D* buffer() const { return m_buffer; }
    // Presents that reached the surface.
    uint64_t presentCount() const { return m_presents; }
    ~IDXGISwapChain() override;

protected:
    IDXGISwapChain(IDXGIFactory* factory, ID3D11Device* device, const DXGI_SWAP_CHAIN_DESC1& desc,
                   HWND window, bool windowed, UINT refreshNumerator, UINT refreshDenominator);
    void* findInterface(REFIID iid) override;
    bool makeBuffer();
    DXGI_SWAP_CHAIN_DESC1 m_desc;
    HWND m_window;
    bool m_windowed;
    DXGI_RATIONAL m_refreshRate;
    ComHolder<IDXGIOutput> m_fullscreenOutput;

private:
    friend class ID3D11Device;
    ComHolder<ID3D11Device> m_device;
    ComHolder<ID3D11Texture2D> m_buffer;
    uint64_t m_presents = 0;
};

class IDXGISwapChain1 final : public IDXGISwapChain {
public:
    IDXGISwapChain1(IDXGIFactory* factory, ID3D11Device* device, const DXGI_SWAP_CHAIN_DESC1& desc,
                    HWND window, bool windowed, UINT refreshNumerator, UINT refreshDenominator,
                    bool answersToSwapChain1);
    HRESULT GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc);
    HRESULT GetFullscreenDesc(DXGI_SWAP_CHAIN_FULLSCREEN_DESC* desc);

protected:
    void* findInterface(REFIID iid) override;

private:
    bool m_answersToSwapChain1;
};

// ---- device children ----
class ID3D11DeviceChild : public IUnknown {
public:
    // The device with a reference (null for an orphan).
    void GetDevice(ID3D11Device** device);
    HRESULT SetPrivateData(REFGUID guid, UINT size, const void* data);
    HRESULT GetPrivateData(REFGUID guid, UINT* size, void* data);

    ID3D11Device* device() const { return m_device; }

protected:
    ID3D11DeviceChild(D3D11ObjectKind kind, ID3D11Device* device);
    ~ID3D11DeviceChild() override;
    void* findInterface(REFIID iid) override;

private:
    friend class ID3D11Device;
    // Called by the device as it goes: the object's drawing objects go, its calls are refused from here on.
    virtual void orphan() = 0;
    ID3D11Device* m_device;
    DeviceChildLink<ID3D11DeviceChild> m_childLink;
    D3D11PrivateData m_privateData;
};

class ID3D11Resource : public ID3D11DeviceChild {
public:
    void GetType(D3D11_RESOURCE_DIMENSION* dimension);

    D3D11_RESOURCE_DIMENSION dimension() const { return m_dimension; }
    D3D11_USAGE usage() const { return m_usage; }
    UINT bindFlags() const { return m_bindFlags; }
    UINT cpuAccessFlags() const { return m_cpuAccess; }
    UINT miscFlags() const { return m_miscFlags; }
    // The subresources (mip levels x array slices; 1 for a buffer).
    UINT subresourceCount() const { return m_subresources; }
    // The subresources now mapped (bit n: subresource n, for the first 64).
    uint64_t mappedSubresources = 0;
    // The views made of the resource that still exist.
    uint32_t viewCount = 0;

protected:
    ID3D11Resource(D3D11ObjectKind kind, ID3D11Device* device, D3D11_RESOURCE_DIMENSION dimension,
                   D3D11_USAGE usage, UINT bindFlags, UINT cpuAccess, UINT miscFlags, UINT subresources);
    void* findInterface(REFIID iid) override;

private:
    D3D11_RESOURCE_DIMENSION m_dimension;
    D3D11_USAGE m_usage;
    UINT m_bindFlags;
    UINT m_cpuAccess;
    UINT m_miscFlags;
    UINT m_subresources;
};

class ID3D11Buffer final : public ID3D11Resource {
public:
    ID3D11Buffer(ID3D11Device* device, const D3D11_BUFFER_DESC& desc);
    ~ID3D11Buffer() override;
    void GetDesc(D3D11_BUFFER_DESC* desc);

    const D3D11_BUFFER_DESC& desc() const { return m_desc; }
    // The drawing half's buffer object (0 for a staging buffer or an orphan); the bytes a staging buffer
    // (or a mapped dynamic one) holds in memory.
    uint32_t glBuffer = 0;
    uint8_t* memory = nullptr;
    // A tile pool's size in bytes (its tiles are 64 KiB each), and the bytes of its tiles by index (null:
    // never written, reads as zeros).
    uint64_t tilePoolSize = 0;
    DynamicArray<uint8_t*> poolTiles = DynamicArray<uint8_t*>(kMemLabelHostD3D11);

protected:
    void* findInterface(REFIID iid) override;

private:
    void orphan() override;
    D3D11_BUFFER_DESC m_desc;
};

class ID3D11Texture2D final : public ID3D11Resource {
public:
    ID3D11Texture2D(ID3D11Device* device, const D3D11_TEXTURE2D_DESC& desc);
    ~ID3D11Texture2D() override;
    void GetDesc(D3D11_TEXTURE2D_DESC* desc);

    const D3D11_TEXTURE2D_DESC& desc() const { return m_desc; }
    // The drawing half's texture object (0 for a staging texture or an orphan) and its target; a staging
    // texture's bytes: every subresource in order, rows from the top, tightly packed.
    uint32_t glTexture = 0;
    uint32_t glTarget = 0;
    uint8_t* memory = nullptr;
    // The swap chain whose buffer the texture is, else null.
    IDXGISwapChain* swapChain = nullptr;
    // A tiled texture's mappings: the pool tile each of its tiles shows (kD3D11TileUnmapped: none), in the
    // order of the tile indices across the resource, and the pool they are in (with a reference).
    DynamicArray<uint32_t> tileMappings = DynamicArray<uint32_t>(kMemLabelHostD3D11);
    ComHolder<ID3D11Buffer> tilePool;

protected:
    void* findInterface(REFIID iid) override;

private:
    void orphan() override;
    D3D11_TEXTURE2D_DESC m_desc;
};

class ID3D11Texture3D final : public ID3D11Resource {
public:
    ID3D11Texture3D(ID3D11Device* device, const D3D11_TEXTURE3D_DESC& desc);
    ~ID3D11Texture3D() override;
    void GetDesc(D3D11_TEXTURE3D_DESC* desc);

    const D3D11_TEXTURE3D_DESC& desc() const { return m_desc; }
    uint32_t glTexture = 0;
    uint8_t* memory = nullptr;

protected:
    void* findInterface(REFIID iid) override;

private:
    void orphan() override;
    D3D11_TEXTURE3D_DESC m_desc;
};

class ID3D11View : public ID3D11DeviceChild {
public:
    // The viewed resource with a reference.
    void GetResource(ID3D11Resource** resource);

    ID3D11Resource* resource() const { return m_resource; }
    // The drawing half's view of the resource (a texture view or the resource's own object), 0 for none.
    uint32_t glTexture = 0;
    uint32_t glTarget = 0;
    // The texture is a view object of the view's own (else it is the resource's texture).
    bool ownsGlTexture = false;
    // A target or access view's level and layer of glTexture (layer -1: every layer of the level), and the
    // format an access view's image is bound in.
    uint32_t glLevel = 0;
    int32_t glLayer = -1;
    uint32_t glInternalFormat = 0;

protected:
    ID3D11View(D3D11ObjectKind kind, ID3D11Device* device, ID3D11Resource* resource);
    ~ID3D11View() override;
    void* findInterface(REFIID iid) override;

private:
    void orphan() override;
    ComHolder<ID3D11Resource> m_resource;
};

class ID3D11ShaderResourceView final : public ID3D11View {
public:
    ID3D11ShaderResourceView(ID3D11Device* device, ID3D11Resource* resource,
                             const D3D11_SHADER_RESOURCE_VIEW_DESC& desc);
    void GetDesc(D3D11_SHADER_RESOURCE_VIEW_DESC* desc);
    const D3D11_SHADER_RESOURCE_VIEW_DESC& desc() const { return m_desc; }

protected:
    void* findInterface(REFIID iid) override;

private:
    D3D11_SHADER_RESOURCE_VIEW_DESC m_desc;
};

class ID3D11RenderTargetView final : public ID3D11View {
public:
    ID3D11RenderTargetView(ID3D11Device* device, ID3D11Resource* resource,
                           const D3D11_RENDER_TARGET_VIEW_DESC& desc);
    void GetDesc(D3D11_RENDER_TARGET_VIEW_DESC* desc);
    const D3D11_RENDER_TARGET_VIEW_DESC& desc() const { return m_desc; }

protected:
    void* findInterface(REFIID iid) override;

private:
    D3D11_RENDER_TARGET_VIEW_DESC m_desc;
};

class ID3D11DepthStencilView final : public ID3D11View {
public:
    ID3D11DepthStencilView(ID3D11Device* device, ID3D11Resource* resource,
                           const D3D11_DEPTH_STENCIL_VIEW_DESC& desc);
    void GetDesc(D3D11_DEPTH_STENCIL_VIEW_DESC* desc);
    const D3D11_DEPTH_STENCIL_VIEW_DESC& desc() const { return m_desc; }

protected:
    void* findInterface(REFIID iid) override;

private:
    D3D11_DEPTH_STENCIL_VIEW_DESC m_desc;
};

class ID3D11UnorderedAccessView final : public ID3D11View {
public:
    ID3D11UnorderedAccessView(ID3D11Device* device, ID3D11Resource* resource,
                              const D3D11_UNORDERED_ACCESS_VIEW_DESC& desc);
    void GetDesc(D3D11_UNORDERED_ACCESS_VIEW_DESC* desc);
    const D3D11_UNORDERED_ACCESS_VIEW_DESC& desc() const { return m_desc; }
    // The hidden counter of an append or counter buffer view.
    uint32_t counter = 0;

protected:
    void* findInterface(REFIID iid) override;

private:
    D3D11_UNORDERED_ACCESS_VIEW_DESC m_desc;
};

// An input layout: the elements (their semantic names copied) and the vertex program input signature it
// was checked against.
class ID3D11InputLayout final : public ID3D11DeviceChild {
public:
    ID3D11InputLayout(ID3D11Device* device, const D3D11_INPUT_ELEMENT_DESC* elements, UINT count);
    ~ID3D11InputLayout() override;

    UINT elementCount() const { return m_count; }
    const D3D11_INPUT_ELEMENT_DESC& element(UINT index) const { return m_elements[index]; }
    D3D11_INPUT_ELEMENT_DESC& elementAt(UINT index) { return m_elements[index]; }
    // The input register each element feeds (from the signature), in element order.
    DynamicArray<uint32_t> registers;

protected:
    void* findInterface(REFIID iid) override;

private:
    void orphan() override {}
    D3D11_INPUT_ELEMENT_DESC* m_elements = nullptr;
    char* m_names = nullptr;
    UINT m_count = 0;
};

// What the class-linkage arguments take (the layer has no class linkage; only null is accepted).
class ID3D11ClassLinkage;
class ID3D11ClassInstance;

// A shader of one stage: its bytecode copied, and the drawing half's translation of it.
class D3D11Shader : public ID3D11DeviceChild {
public:
    const uint8_t* bytecode() const { return m_bytecode; }
    SIZE_T bytecodeSize() const { return m_size; }
    // The translated program object (null for an orphan, or until first drawn with).
    D3D11GlProgram* glProgram = nullptr;
    // Stream output: the declaration (semantic names copied), the buffer strides and the stream drawn;
    // with a vertex program's bytecode the stage streams that program's outputs (no geometry program).
    DynamicArray<D3D11_SO_DECLARATION_ENTRY> streamOutput;
    UINT streamOutputStrides[D3D11_SO_BUFFER_SLOT_COUNT] = {};
    UINT streamOutputStrideCount = 0;
    UINT rasterizedStream = 0;
    bool streamsVertexProgram = false;
    // A domain program's translation for a hull program that declares other than the defaults, and what
    // it was made for.
    D3D11GlProgram* tessellatedProgram = nullptr;
    D3D11Tessellation tessellatedFor;
    void setStreamOutput(const D3D11_SO_DECLARATION_ENTRY* entries, UINT count);

protected:
    D3D11Shader(D3D11ObjectKind kind, ID3D11Device* device, const void* bytecode, SIZE_T size);
    ~D3D11Shader() override;

private:
    void orphan() override;
    uint8_t* m_bytecode = nullptr;
    SIZE_T m_size = 0;
    char* m_streamOutputNames = nullptr;
    friend class ID3D11Device;
};

#define VIREO_D3D11_SHADER_CLASS(Name, Kind)                                                                 \
    class Name final : public D3D11Shader {                                                                  \
    public:                                                                                                  \
        Name(ID3D11Device* device, const void* bytecode, SIZE_T size)                                        \
            : D3D11Shader(D3D11ObjectKind::Kind, device, bytecode, size) {}                                  \
                                                                                                             \
    protected:                                                                                               \
        void* findInterface(REFIID iid) override;                                                            \
    };
VIREO_D3D11_SHADER_CLASS(ID3D11VertexShader, VertexShader)
VIREO_D3D11_SHADER_CLASS(ID3D11PixelShader, PixelShader)
VIREO_D3D11_SHADER_CLASS(ID3D11GeometryShader, GeometryShader)
VIREO_D3D11_SHADER_CLASS(ID3D11HullShader, HullShader)
VIREO_D3D11_SHADER_CLASS(ID3D11DomainShader, DomainShader)
VIREO_D3D11_SHADER_CLASS(ID3D11ComputeShader, ComputeShader)
#undef VIREO_D3D11_SHADER_CLASS

class ID3D11BlendState : public ID3D11DeviceChild {
public:
    ID3D11BlendState(ID3D11Device* device, const D3D11_BLEND_DESC1& desc);
    void GetDesc(D3D11_BLEND_DESC* desc);
    // The description with the logic-operation fields (zero for a state made by CreateBlendState).
    const D3D11_BLEND_DESC1& desc1() const { return m_desc; }

protected:
    void* findInterface(REFIID iid) override;
    D3D11_BLEND_DESC1 m_desc;

private:
    void orphan() override {}
};

class ID3D11BlendState1 final : public ID3D11BlendState {
public:
    ID3D11BlendState1(ID3D11Device* device, const D3D11_BLEND_DESC1& desc) : ID3D11BlendState(device, desc) {}
    void GetDesc1(D3D11_BLEND_DESC1* desc);

protected:
    void* findInterface(REFIID iid) override;
};

class ID3D11DepthStencilState final : public ID3D11DeviceChild {
public:
    ID3D11DepthStencilState(ID3D11Device* device, const D3D11_DEPTH_STENCIL_DESC& desc);
    void GetDesc(D3D11_DEPTH_STENCIL_DESC* desc);
    const D3D11_DEPTH_STENCIL_DESC& desc() const { return m_desc; }

protected:
    void* findInterface(REFIID iid) override;

private:
    void orphan() override {}
    D3D11_DEPTH_STENCIL_DESC m_desc;
};

class ID3D11RasterizerState final : public ID3D11DeviceChild {
public:
    ID3D11RasterizerState(ID3D11Device* device, const D3D11_RASTERIZER_DESC& desc);
    void GetDesc(D3D11_RASTERIZER_DESC* desc);
    const D3D11_RASTERIZER_DESC& desc() const { return m_desc; }

protected:
    void* findInterface(REFIID iid) override;

private:
    void orphan() override {}
    D3D11_RASTERIZER_DESC m_desc;
};

class ID3D11SamplerState final : public ID3D11DeviceChild {
public:
    ID3D11SamplerState(ID3D11Device* device, const D3D11_SAMPLER_DESC& desc);
    ~ID3D11SamplerState() override;
    void GetDesc(D3D11_SAMPLER_DESC* desc);
    const D3D11_SAMPLER_DESC& desc() const { return m_desc; }
    // The drawing half's sampler object (0 for an orphan).
    uint32_t glSampler = 0;

protected:
    void* findInterface(REFIID iid) override;

private:
    void orphan() override;
    D3D11_SAMPLER_DESC m_desc;
};

class ID3D11Asynchronous : public ID3D11DeviceChild {
public:
    // The bytes GetData writes.
    UINT GetDataSize();

protected:
    ID3D11Asynchronous(D3D11ObjectKind kind, ID3D11Device* device) : ID3D11DeviceChild(kind, device) {}
    void* findInterface(REFIID iid) override;
};

// The most drawing-half queries one query counts with (pipeline statistics: primitives and samples).
inline constexpr uint32_t kD3D11GlQueriesPerQuery = 2;

class ID3D11Query final : public ID3D11Asynchronous {
public:
    ID3D11Query(ID3D11Device* device, const D3D11_QUERY_DESC& desc);
    ~ID3D11Query() override;
    void GetDesc(D3D11_QUERY_DESC* desc);
    const D3D11_QUERY_DESC& desc() const { return m_desc; }

    // The query's state as Begin and End leave it, and what the drawing half waits on.
    enum class State : uint8_t { Created, Building, Issued };
    State state = State::Created;
    void* glFence = nullptr;
    // The drawing half's query objects (one for occlusion and its predicate, two for pipeline statistics),
    // and the answer once known (samples, or a timestamp in nanoseconds). Stream-output and pipeline
    // statistics also take the context's running counts at Begin and at End.
    uint32_t glQueries[kD3D11GlQueriesPerQuery] = {};
    uint64_t result = 0;
    uint64_t streamedAtBegin = 0;
    uint64_t streamedAtEnd = 0;
    uint64_t neededAtBegin = 0;
    uint64_t neededAtEnd = 0;
    uint64_t verticesAtBegin = 0;
    uint64_t verticesAtEnd = 0;
    uint64_t primitivesAtBegin = 0;
    uint64_t primitivesAtEnd = 0;

protected:
    void* findInterface(REFIID iid) override;

private:
    void orphan() override;
    D3D11_QUERY_DESC m_desc;
};

// A predicate is a query of an occlusion-predicate or stream-overflow-predicate kind.
using ID3D11Predicate = ID3D11Query;

// ---- the device ----
class ID3D11Device : public IUnknown {
public:
    HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                         ID3D11Buffer** buffer);
    HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                            ID3D11Texture2D** texture);
    HRESULT CreateTexture3D(const D3D11_TEXTURE3D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                            ID3D11Texture3D** texture);
    // A null description views the whole resource in its own format.
    HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                     ID3D11ShaderResourceView** view);
    HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                   ID3D11RenderTargetView** view);
    HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                   ID3D11DepthStencilView** view);
    HRESULT CreateUnorderedAccessView(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                      ID3D11UnorderedAccessView** view);
    // Checked against the input signature of the vertex program bytecode: every element the program reads
    // must be there.
    HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count, const void* bytecode,
                              SIZE_T bytecodeSize, ID3D11InputLayout** layout);
    HRESULT CreateVertexShader(const void* bytecode, SIZE_T size, ID3D11ClassLinkage* linkage,
                               ID3D11VertexShader** shader);
    HRESULT CreateGeometryShader(const void* bytecode, SIZE_T size, ID3D11ClassLinkage* linkage,
                                 ID3D11GeometryShader** shader);
    // The bytecode may be a vertex program's: its outputs are then streamed as they are.
    HRESULT CreateGeometryShaderWithStreamOutput(const void* bytecode, SIZE_T size,
                                                 const D3D11_SO_DECLARATION_ENTRY* entries, UINT entryCount,
                                                 const UINT* bufferStrides, UINT strideCount,
                                                 UINT rasterizedStream, ID3D11ClassLinkage* linkage,
                                                 ID3D11GeometryShader** shader);
    HRESULT CreatePixelShader(const void* bytecode, SIZE_T size, ID3D11ClassLinkage* linkage,
                              ID3D11PixelShader** shader);
    HRESULT CreateHullShader(const void* bytecode, SIZE_T size, ID3D11ClassLinkage* linkage,
                             ID3D11HullShader** shader);
    HRESULT CreateDomainShader(const void* bytecode, SIZE_T size, ID3D11ClassLinkage* linkage,
                               ID3D11DomainShader** shader);
    HRESULT CreateComputeShader(const void* bytecode, SIZE_T size, ID3D11ClassLinkage* linkage,
                                ID3D11ComputeShader** shader);
    // State objects: an equal description gives the same object again, with one more reference.
    HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state);
    HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** state);
    HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state);
    HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state);
    HRESULT CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** query);
    // A query of D3D11_QUERY_OCCLUSION_PREDICATE (the only predicate kind the layer has).
    HRESULT CreatePredicate(const D3D11_QUERY_DESC* desc, ID3D11Predicate** predicate);

    HRESULT CheckFormatSupport(DXGI_FORMAT format, UINT* support);
    HRESULT CheckMultisampleQualityLevels(DXGI_FORMAT format, UINT sampleCount, UINT* qualityLevels);
    HRESULT CheckFeatureSupport(D3D11_FEATURE feature, void* data, UINT size);

    D3D_FEATURE_LEVEL GetFeatureLevel();
    UINT GetCreationFlags();
    // S_OK while the device works, the removal's reason once it is removed.
    HRESULT GetDeviceRemovedReason();
    void GetImmediateContext(ID3D11DeviceContext** context);
    HRESULT SetPrivateData(REFGUID guid, UINT size, const void* data);
    HRESULT GetPrivateData(REFGUID guid, UINT* size, void* data);

    // ---- the layer's own ----
    D3D11GlDevice* gl() const { return m_gl; }
    IDXGIAdapter* adapter() const { return m_adapter; }
    ID3D11DeviceContext2* context() const { return m_context; }
    bool isRemoved() const;
    // The calling thread lets the drawing half's context go, so that the next call may come from another
    // thread (one thread calls the device at a time; the caller hands it over).
    void releaseFromThread();
    // The live object of this device at the address, or null (no reference taken): how a pointer handed in
    // from outside (a script's native texture) is checked before it is used as an interface.
    ID3D11DeviceChild* findChild(const void* object) const;
    // A new DXGI side of the device (one reference).
    IDXGIDevice* makeDxgiDevice();
    // Event queries ended whose work the driver has not finished (what a frame limiter leaves queued).
    uint32_t pendingEventQueryCount();
    void linkChild(ID3D11DeviceChild* child);
    void unlinkChild(ID3D11DeviceChild* child);
    // The swap chain whose surface the drawing half draws into (the last one made), or null.
    IDXGISwapChain* swapChain = nullptr;
    ~ID3D11Device() override;

protected:
    ID3D11Device(IDXGIAdapter* adapter, D3D_FEATURE_LEVEL level, UINT flags, D3D11GlDevice* gl);
    void* findInterface(REFIID iid) override;
    // The live state object of the kind with an equal description, or null.
    template <typename State, typename Desc> State* findState(D3D11ObjectKind kind, const Desc& desc);
    // With a live state object of the kind with an equal description: true, and *state holds a new
    // reference on it.
    template <typename State, typename Desc, typename Out>
    bool shareState(D3D11ObjectKind kind, const Desc& desc, Out** state);
    ID3D11DeviceContext2* m_context = nullptr; // owned: its references are the device's

private:
    friend HRESULT D3D11CreateDevice(IDXGIAdapter*, D3D_DRIVER_TYPE, uintptr_t, UINT,
                                     const D3D_FEATURE_LEVEL*, UINT, UINT, ID3D11Device**, D3D_FEATURE_LEVEL*,
                                     ID3D11DeviceContext**);
    friend class ID3D11DeviceContext;
    friend class IDXGISwapChain;
    ComHolder<IDXGIAdapter> m_adapter;
    D3D_FEATURE_LEVEL m_featureLevel;
    UINT m_flags;
    D3D11GlDevice* m_gl;
    DeviceChildList<ID3D11DeviceChild, &ID3D11DeviceChild::m_childLink> m_children;
    D3D11PrivateData m_privateData;
};

class ID3D11Device1 : public ID3D11Device {
public:
    HRESULT CreateBlendState1(const D3D11_BLEND_DESC1* desc, ID3D11BlendState1** state);

protected:
    using ID3D11Device::ID3D11Device;
};

class ID3D11Device2 final : public ID3D11Device1 {
public:
    ID3D11Device2(IDXGIAdapter* adapter, D3D_FEATURE_LEVEL level, UINT flags, D3D11GlDevice* gl);
    // The tiling of a tiled resource: its tile count, its packed mip levels, the tile's shape and, for
    // *subresourceTilingCount subresources from `firstSubresource`, their tilings (the count is lowered to
    // those there are).
    void GetResourceTiling(ID3D11Resource* resource, UINT* tileCount, D3D11_PACKED_MIP_DESC* packedMips,
                           D3D11_TILE_SHAPE* tileShape, UINT* subresourceTilingCount, UINT firstSubresource,
                           D3D11_SUBRESOURCE_TILING* tilings);
};

// ---- the immediate context ----
// The pipeline stages a binding call names (also the first argument the call log keeps).
enum class D3D11Stage : uint8_t { Vertex = 1, Pixel, Geometry, Hull, Domain, Compute };
inline constexpr int kD3D11StageCount = 6;

class ID3D11DeviceContext : public IUnknown {
public:
    void VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const* instances, UINT instanceCount);
    void PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const* instances, UINT instanceCount);
    void GSSetShader(ID3D11GeometryShader* shader, ID3D11ClassInstance* const* instances, UINT instanceCount);
    void HSSetShader(ID3D11HullShader* shader, ID3D11ClassInstance* const* instances, UINT instanceCount);
    void DSSetShader(ID3D11DomainShader* shader, ID3D11ClassInstance* const* instances, UINT instanceCount);
    void CSSetShader(ID3D11ComputeShader* shader, ID3D11ClassInstance* const* instances, UINT instanceCount);
    // The bound shader with a reference (null: none); the layer has no class instances, so *instanceCount
    // (when given) becomes 0.
    void VSGetShader(ID3D11VertexShader** shader, ID3D11ClassInstance** instances, UINT* instanceCount);
    void PSGetShader(ID3D11PixelShader** shader, ID3D11ClassInstance** instances, UINT* instanceCount);
    void GSGetShader(ID3D11GeometryShader** shader, ID3D11ClassInstance** instances, UINT* instanceCount);

    void VSSetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers);
    void PSSetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers);
    void GSSetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers);
    void HSSetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers);
    void DSSetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers);
    void CSSetConstantBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers);
    // The bound buffers of the slots with a reference each (null where none is bound).
    void VSGetConstantBuffers(UINT start, UINT count, ID3D11Buffer** buffers);

    void VSSetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views);
    void PSSetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views);
    void GSSetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views);
    void HSSetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views);
    void DSSetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views);
    void CSSetShaderResources(UINT start, UINT count, ID3D11ShaderResourceView* const* views);

    void VSSetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers);
    void PSSetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers);
    void GSSetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers);
    void HSSetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers);
    void DSSetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers);
    void CSSetSamplers(UINT start, UINT count, ID3D11SamplerState* const* samplers);

    // initialCounts: per view, the counter to start from (-1: kept); null keeps every counter.
    void CSSetUnorderedAccessViews(UINT start, UINT count, ID3D11UnorderedAccessView* const* views,
                                   const UINT* initialCounts);

    void IASetInputLayout(ID3D11InputLayout* layout);
    void IASetVertexBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers, const UINT* strides,
                            const UINT* offsets);
    // format: DXGI_FORMAT_R16_UINT or DXGI_FORMAT_R32_UINT.
    void IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset);
    void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology);
    void IAGetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY* topology);
    void SOSetTargets(UINT count, ID3D11Buffer* const* buffers, const UINT* offsets);

    void RSSetState(ID3D11RasterizerState* state);
    void RSSetViewports(UINT count, const D3D11_VIEWPORT* viewports);
    void RSSetScissorRects(UINT count, const D3D11_RECT* rects);

    void OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* views, ID3D11DepthStencilView* depth);
    void OMSetRenderTargetsAndUnorderedAccessViews(UINT count, ID3D11RenderTargetView* const* views,
                                                   ID3D11DepthStencilView* depth, UINT accessStart,
                                                   UINT accessCount,
                                                   ID3D11UnorderedAccessView* const* accessViews,
                                                   const UINT* initialCounts);
    // factor: the blend factor (null: all ones).
    void OMSetBlendState(ID3D11BlendState* state, const FLOAT factor[4], UINT sampleMask);
    void OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT stencilReference);
    // The bound state with a reference (null for the default).
    void OMGetDepthStencilState(ID3D11DepthStencilState** state, UINT* stencilReference);

    void Draw(UINT vertexCount, UINT startVertex);
    void DrawIndexed(UINT indexCount, UINT startIndex, INT baseVertex);
    void DrawInstanced(UINT vertexCountPerInstance, UINT instanceCount, UINT startVertex, UINT startInstance);
    void DrawIndexedInstanced(UINT indexCountPerInstance, UINT instanceCount, UINT startIndex, INT baseVertex,
                              UINT startInstance);
    // The four words at `offset` of the buffer: vertices per instance, instances, first vertex, first
    // instance.
    void DrawInstancedIndirect(ID3D11Buffer* arguments, UINT offset);
    void Dispatch(UINT x, UINT y, UINT z);

    HRESULT Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT flags,
                D3D11_MAPPED_SUBRESOURCE* mapped);
    void Unmap(ID3D11Resource* resource, UINT subresource);
    void UpdateSubresource(ID3D11Resource* resource, UINT subresource, const D3D11_BOX* box, const void* data,
                           UINT rowPitch, UINT depthPitch);
    void CopyResource(ID3D11Resource* destination, ID3D11Resource* source);
    void CopySubresourceRegion(ID3D11Resource* destination, UINT destinationSubresource, UINT x, UINT y,
                               UINT z, ID3D11Resource* source, UINT sourceSubresource, const D3D11_BOX* box);
    void CopyStructureCount(ID3D11Buffer* destination, UINT offset, ID3D11UnorderedAccessView* source);
    void ResolveSubresource(ID3D11Resource* destination, UINT destinationSubresource, ID3D11Resource* source,
                            UINT sourceSubresource, DXGI_FORMAT format);
    void GenerateMips(ID3D11ShaderResourceView* view);
    void ClearRenderTargetView(ID3D11RenderTargetView* view, const FLOAT color[4]);
    void ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, FLOAT depth, UINT8 stencil);

    void Begin(ID3D11Asynchronous* query);
    void End(ID3D11Asynchronous* query);
    // S_OK with the data once the work issued before End is done, S_FALSE until then.
    HRESULT GetData(ID3D11Asynchronous* query, void* data, UINT size, UINT flags);
    // Draws, clears and copies from here on are skipped when the predicate's answer equals value (null:
    // nothing is skipped); a predicate never issued skips nothing.
    void SetPredication(ID3D11Predicate* predicate, BOOL value);
    // The predicate set (with a reference) and its value.
    void GetPredication(ID3D11Predicate** predicate, BOOL* value);

    void ClearState();
    void Flush();
    void GetDevice(ID3D11Device** device);

    ID3D11Device* device() const { return m_device; }
    // Whether the child may be bound here: null, or a child of this context's device.
    bool ownChild(const ID3D11DeviceChild* child) const;
    // Called by the device's children as they go: every binding of the object is dropped.
    void forget(IUnknown* object);
    ~ID3D11DeviceContext() override;

    // What is bound (no references held).
    struct StageBindings {
        D3D11Shader* shader = nullptr;
        ID3D11Buffer* constantBuffers[D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT] = {};
        ID3D11ShaderResourceView* resources[D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT] = {};
        ID3D11SamplerState* samplers[D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT] = {};
    };
    struct Bindings {
        StageBindings stages[kD3D11StageCount];
        ID3D11UnorderedAccessView* computeAccess[D3D11_1_UAV_SLOT_COUNT] = {};
        ID3D11UnorderedAccessView* pixelAccess[D3D11_1_UAV_SLOT_COUNT] = {};
        ID3D11InputLayout* inputLayout = nullptr;
        ID3D11Buffer* vertexBuffers[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
        UINT strides[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
        UINT offsets[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
        ID3D11Buffer* indexBuffer = nullptr;
        DXGI_FORMAT indexFormat = DXGI_FORMAT_UNKNOWN;
        UINT indexOffset = 0;
        D3D11_PRIMITIVE_TOPOLOGY topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
        ID3D11Buffer* streamOutput[D3D11_SO_BUFFER_SLOT_COUNT] = {};
        UINT streamOutputOffsets[D3D11_SO_BUFFER_SLOT_COUNT] = {};
        ID3D11RasterizerState* rasterizer = nullptr;
        D3D11_VIEWPORT viewports[D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE] = {};
        UINT viewportCount = 0;
        D3D11_RECT scissors[D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE] = {};
        UINT scissorCount = 0;
        ID3D11RenderTargetView* renderTargets[D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT] = {};
        UINT renderTargetCount = 0;
        ID3D11DepthStencilView* depthStencil = nullptr;
        ID3D11BlendState* blend = nullptr;
        FLOAT blendFactor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        UINT sampleMask = 0xFFFFFFFFu;
        ID3D11DepthStencilState* depthStencilState = nullptr;
        UINT stencilReference = 0;
    };
    const Bindings& bindings() const { return m_bindings; }

protected:
    explicit ID3D11DeviceContext(ID3D11Device* device);
    void* findInterface(REFIID iid) override;
    Bindings m_bindings;

private:
    friend class ID3D11Device;
    void orphan();
    bool drawWith(D3D11Call call, const D3D11GlDraw& draw);
    bool indexedDraw(D3D11Call call, UINT indexCount, UINT instanceCount, UINT startIndex, INT baseVertex,
                     UINT startInstance);
    ID3D11Device* m_device;
    // Primitives the last streaming draw wrote.
    uint64_t m_streamPrimitives = 0;
    // Primitives every streaming draw wrote and would have written with room enough, and the vertices and
    // primitives every draw sent, in all (the statistics queries count from them).
    uint64_t m_streamedPrimitives = 0;
    uint64_t m_streamNeeded = 0;
    uint64_t m_submittedVertices = 0;
    uint64_t m_submittedPrimitives = 0;
    // The predicate set and its value, and whether the drawing half renders conditionally on it.
    ID3D11Query* m_predicate = nullptr;
    BOOL m_predicateValue = 0;
    bool m_conditionalRender = false;
    void stopConditionalRender();
};

class ID3D11DeviceContext1 : public ID3D11DeviceContext {
protected:
    using ID3D11DeviceContext::ID3D11DeviceContext;
};

class ID3D11DeviceContext2 final : public ID3D11DeviceContext1 {
public:
    explicit ID3D11DeviceContext2(ID3D11Device* device);
    // Maps regions of a tiled resource to ranges of a tile pool's tiles.
    HRESULT UpdateTileMappings(ID3D11Resource* tiledResource, UINT regionCount,
                               const D3D11_TILED_RESOURCE_COORDINATE* regionStarts,
                               const D3D11_TILE_REGION_SIZE* regionSizes, ID3D11Buffer* tilePool,
                               UINT rangeCount, const UINT* rangeFlags, const UINT* tilePoolStartOffsets,
                               const UINT* rangeTileCounts, UINT flags);
    // Writes the tiles of the region from data (64 KiB per tile, in the region's order).
    void UpdateTiles(ID3D11Resource* tiledResource, const D3D11_TILED_RESOURCE_COORDINATE* regionStart,
                     const D3D11_TILE_REGION_SIZE* regionSize, const void* data, UINT flags);
    HRESULT ResizeTilePool(ID3D11Buffer* tilePool, uint64_t newSize);
    void TiledResourceBarrier(ID3D11DeviceChild* before, ID3D11DeviceChild* after);
};

} // namespace vireo::host
