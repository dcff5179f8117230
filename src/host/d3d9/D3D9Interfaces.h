#pragma once
// The Direct3D 9 host layer's interface objects: the runtime (IDirect3D9), the device (IDirect3DDevice9)
// and the device's children (surfaces, queries, declarations, vertex and index buffers, textures). Every
// object counts its references: it is made with one, AddRef adds one, Release takes one and destroys the
// object at zero. Every call is checked and recorded (D3D9Host.h). The device draws through desktop OpenGL
// (D3D9GlDevice.h).
//
// A child keeps no reference on its device: when the device goes, the children still held become orphans
// whose calls answer D3DERR_INVALIDCALL, and their drawing objects go with the device's context.

#include "host/ComHolder.h"
#include "host/DeviceChildList.h"
#include "host/d3d9/D3D9GlDevice.h"
#include "host/d3d9/D3D9Host.h"
#include "host/d3d9/D3D9Types.h"

#include <cstdint>

namespace vireo::host {

class D3D9GlDevice;
struct D3D9GlSurface;
struct D3D9GlVertexInput;
struct D3D9GlTextureStage;
struct D3D9GlDraw;
struct D3D9GlShader;
class IDirect3DDevice9;

enum class D3D9ObjectKind : uint8_t {
    Runtime,
    Device,
    Surface,
    Query,
    VertexDeclaration,
    VertexBuffer,
    IndexBuffer,
    Texture,
    CubeTexture,
    VolumeTexture,
    VertexShader,
    PixelShader
};

class D3D9Unknown {
public:
    D3D9Unknown(const D3D9Unknown&) = delete;
    D3D9Unknown& operator=(const D3D9Unknown&) = delete;

    uint32_t AddRef();
    // The count left; the object is destroyed when it reaches 0.
    uint32_t Release();
    uint32_t referenceCount() const { return m_references; }
    D3D9ObjectKind objectKind() const { return m_kind; }
    // Reached through Release only (public for the labelled delete that Release uses).
    virtual ~D3D9Unknown();

protected:
    explicit D3D9Unknown(D3D9ObjectKind kind);

private:
    uint32_t m_references = 1;
    D3D9ObjectKind m_kind;
};

// ---- the runtime ----
class IDirect3D9 final : public D3D9Unknown {
public:
    IDirect3D9();
    ~IDirect3D9() override;

    uint32_t GetAdapterCount();
    HRESULT GetAdapterIdentifier(uint32_t adapter, uint32_t flags, D3DADAPTER_IDENTIFIER9* identifier);
    uint32_t GetAdapterModeCount(uint32_t adapter, D3DFORMAT format);
    HRESULT EnumAdapterModes(uint32_t adapter, D3DFORMAT format, uint32_t mode, D3DDISPLAYMODE* out);
    HRESULT GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* out);
    HRESULT CheckDeviceType(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                            D3DFORMAT backBufferFormat, int32_t windowed);
    HRESULT CheckDeviceFormat(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, uint32_t usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT format);
    HRESULT CheckDeviceMultiSampleType(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat,
                                       int32_t windowed, D3DMULTISAMPLE_TYPE multiSampleType,
                                       uint32_t* qualityLevels);
    HRESULT CheckDepthStencilMatch(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat);
    HRESULT GetDeviceCaps(uint32_t adapter, D3DDEVTYPE type, D3DCAPS9* caps);
    HMONITOR GetAdapterMonitor(uint32_t adapter);
    HRESULT CreateDevice(uint32_t adapter, D3DDEVTYPE type, WindowHandle focusWindow, uint32_t behaviorFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device);

    // The adapter's model as the runtime took it at creation.
    const D3D9AdapterModel* adapterModel(uint32_t adapter) const;

private:
    DynamicArray<D3D9AdapterModel> m_adapters;
};

// ---- device children ----
class D3D9DeviceChild : public D3D9Unknown {
public:
    IDirect3DDevice9* device() const { return m_device; }
    D3DPOOL pool() const { return m_pool; }
    // The references the device's own bindings hold (set as targets, the swap chain's back buffer).
    uint32_t deviceReferences = 0;

protected:
    D3D9DeviceChild(D3D9ObjectKind kind, IDirect3DDevice9* device, D3DPOOL pool);
    ~D3D9DeviceChild() override;

private:
    friend class IDirect3DDevice9;
    // Called by the device as it goes: the object's drawing objects go, its calls are refused from here on.
    virtual void orphan() = 0;
    IDirect3DDevice9* m_device;
    D3DPOOL m_pool;
    DeviceChildLink<D3D9DeviceChild> m_childLink;
};

// What a surface is: the swap chain's back buffer, a render target, a depth-stencil surface or a plain
// surface in system memory.
enum class D3D9SurfaceRole : uint8_t { BackBuffer, RenderTarget, DepthStencil, OffscreenPlain };

class IDirect3DSurface9 final : public D3D9DeviceChild {
public:
    IDirect3DSurface9(IDirect3DDevice9* device, D3D9SurfaceRole role, const D3DSURFACE_DESC& desc);
    ~IDirect3DSurface9() override;

    HRESULT GetDesc(D3DSURFACE_DESC* desc);
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags);
    HRESULT UnlockRect();

    D3D9SurfaceRole role() const { return m_role; }
    const D3DSURFACE_DESC& desc() const { return m_desc; }
    // The drawing half's objects (null for plain surfaces and orphans).
    D3D9GlSurface* glSurface = nullptr;
    // The texture whose level the surface is (held by one reference), else null.
    ComHolder<D3D9Unknown> container;
    // A plain surface's bytes: rows from the top, `pitch` bytes each.
    uint8_t* memory = nullptr;
    int32_t pitch = 0;

private:
    void orphan() override;
    void releaseDrawingObjects();
    D3D9SurfaceRole m_role;
    D3DSURFACE_DESC m_desc;
    bool m_locked = false;
};

class IDirect3DQuery9 final : public D3D9DeviceChild {
public:
    IDirect3DQuery9(IDirect3DDevice9* device, D3DQUERYTYPE type);
    ~IDirect3DQuery9() override;

    D3DQUERYTYPE GetType() const { return m_type; }
    HRESULT Issue(uint32_t flags);
    // S_OK with the data once the work issued before it is done, S_FALSE until then.
    HRESULT GetData(void* data, uint32_t size, uint32_t flags);

private:
    void orphan() override;
    void releaseFence();
    D3DQUERYTYPE m_type;
    // The drawing half's fence of the last Issue (0: none).
    uintptr_t m_fence = 0;
    bool m_issued = false;
};

// Where each vertex channel lies in which stream. It holds no drawing object: the drawing reads its
// elements when it binds the streams.
class IDirect3DVertexDeclaration9 final : public D3D9DeviceChild {
public:
    // Elements up to (not counting) the closing one.
    IDirect3DVertexDeclaration9(IDirect3DDevice9* device, const D3DVERTEXELEMENT9* elements, uint32_t count);
    ~IDirect3DVertexDeclaration9() override;

    // With the closing element; count (in and out) is the room in elements and what was written.
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, uint32_t* count);
    const DynamicArray<D3DVERTEXELEMENT9>& elements() const { return m_elements; }

private:
    void orphan() override {}
    DynamicArray<D3DVERTEXELEMENT9> m_elements;
};

// A vertex or pixel program: translated and compiled by the drawing half when it is made, its token
// stream kept.
class D3D9Shader : public D3D9DeviceChild {
public:
    D3D9GlShader* glShader() const { return m_glShader; }
    const uint32_t* tokens() const { return m_tokens; }
    uint32_t tokenCount() const { return m_tokenCount; }

protected:
    // Takes the tokens (from allocateLabeled) and the drawing half's shader.
    D3D9Shader(D3D9ObjectKind kind, IDirect3DDevice9* device, uint32_t* tokens, uint32_t tokenCount,
               D3D9GlShader* glShader);
    ~D3D9Shader() override;

private:
    void orphan() override;
    void releaseDrawingObjects();
    uint32_t* m_tokens;
    uint32_t m_tokenCount;
    D3D9GlShader* m_glShader;
};

class IDirect3DVertexShader9 final : public D3D9Shader {
public:
    IDirect3DVertexShader9(IDirect3DDevice9* device, uint32_t* tokens, uint32_t tokenCount,
                           D3D9GlShader* glShader)
        : D3D9Shader(D3D9ObjectKind::VertexShader, device, tokens, tokenCount, glShader) {}
};

class IDirect3DPixelShader9 final : public D3D9Shader {
public:
    IDirect3DPixelShader9(IDirect3DDevice9* device, uint32_t* tokens, uint32_t tokenCount,
                          D3D9GlShader* glShader)
        : D3D9Shader(D3D9ObjectKind::PixelShader, device, tokens, tokenCount, glShader) {}
};

// A vertex or index buffer: its bytes in memory, which a lock hands out, and the drawing half's buffer
// object, which an unlock brings up to date with what the lock may have written. Locks nest; the flags
// are checked against the buffer's usage (discarding and not overwriting only on dynamic buffers, reading
// never together with either).
class D3D9Buffer : public D3D9DeviceChild {
public:
    uint32_t size() const { return m_size; }
    uint32_t usage() const { return m_usage; }
    const uint8_t* bytes() const { return m_memory; }
    uint32_t glBuffer() const { return m_glBuffer; }
    bool isLocked() const { return m_locks > 0; }

protected:
    // Takes the memory (size bytes, from allocateLabeled) and the buffer object.
    D3D9Buffer(D3D9ObjectKind kind, IDirect3DDevice9* device, D3DPOOL pool, uint32_t size, uint32_t usage,
               uint8_t* memory, uint32_t glBuffer);
    ~D3D9Buffer() override;
    HRESULT lock(D3D9Call call, uint32_t offset, uint32_t size, void** data, uint32_t flags);
    HRESULT unlock(D3D9Call call);

private:
    void orphan() override;
    void releaseDrawingObjects();
    uint8_t* m_memory;
    uint32_t m_size;
    uint32_t m_usage;
    uint32_t m_glBuffer;
    uint32_t m_locks = 0;
    // The bytes the locks since the last unlock may have written, and whether one of them discarded.
    uint32_t m_dirtyBegin = 0;
    uint32_t m_dirtyEnd = 0;
    bool m_discarded = false;
};

class IDirect3DVertexBuffer9 final : public D3D9Buffer {
public:
    IDirect3DVertexBuffer9(IDirect3DDevice9* device, D3DPOOL pool, uint32_t size, uint32_t usage,
                           uint8_t* memory, uint32_t glBuffer);
    // Bytes [offset, offset + size) (size 0: to the end).
    HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
        return lock(D3D9Call::VertexBufferLock, offset, size, data, flags);
    }
    HRESULT Unlock() { return unlock(D3D9Call::VertexBufferUnlock); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc);
};

class IDirect3DIndexBuffer9 final : public D3D9Buffer {
public:
    IDirect3DIndexBuffer9(IDirect3DDevice9* device, D3DPOOL pool, uint32_t size, uint32_t usage,
                          D3DFORMAT format, uint8_t* memory, uint32_t glBuffer);
    HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
        return lock(D3D9Call::IndexBufferLock, offset, size, data, flags);
    }
    HRESULT Unlock() { return unlock(D3D9Call::IndexBufferUnlock); }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc);
    D3DFORMAT format() const { return m_format; }

private:
    D3DFORMAT m_format;
};

// The common part of 2D, cube and volume textures: every level (of every face) in memory, where a lock
// hands it out, and the drawing half's texture, into which the unlock uploads the level. Levels halve down
// to 1; block formats lock whole 4 x 4 blocks (their pitch is a row of blocks).
class IDirect3DBaseTexture9 : public D3D9DeviceChild {
public:
    uint32_t GetLevelCount() const { return m_levels; }
    D3DRESOURCETYPE GetType() const { return m_type; }
    D3DFORMAT format() const { return m_format; }
    uint32_t usage() const { return m_usage; }
    uint32_t glTexture() const { return m_glTexture; }
    // The size of a level (0 beyond the last).
    uint32_t levelWidth(uint32_t level) const;
    uint32_t levelHeight(uint32_t level) const;
    uint32_t levelDepth(uint32_t level) const;
    // The bytes of one row of the level (of blocks, for block formats) and of one slice.
    uint32_t rowPitch(uint32_t level) const;
    uint32_t slicePitch(uint32_t level) const;
    // A face's level in memory (faces: 6 for a cube texture, else 1).
    uint8_t* levelBytes(uint32_t face, uint32_t level) const;
    // Called once by the device's factories: memory for every level and the drawing half's texture; false
    // when either cannot be had.
    bool allocate();
    // For a texture with generated levels (D3DUSAGE_AUTOGENMIPMAP, one level to the caller): fills the
    // levels below the first from it now. Without that usage, nothing.
    void GenerateMipSubLevels();
    // The first level changed (written through a lock or drawn into): the generated levels are made again
    // before the texture is next sampled.
    void markFirstLevelWritten();

protected:
    IDirect3DBaseTexture9(D3D9ObjectKind kind, IDirect3DDevice9* device, D3DRESOURCETYPE type, D3DPOOL pool,
                          uint32_t usage, D3DFORMAT format, uint32_t width, uint32_t height, uint32_t depth,
                          uint32_t levels);
    ~IDirect3DBaseTexture9() override;
    friend class IDirect3DDevice9;
    HRESULT lockLevel(D3D9Call call, uint32_t face, uint32_t level, const D3DBOX& box, uint32_t flags,
                      void** bits, int32_t* rowPitch, int32_t* slicePitch);
    HRESULT unlockLevel(D3D9Call call, uint32_t face, uint32_t level);
    // A render-target texture's level of a face as a surface holding a reference to the texture.
    HRESULT levelSurface(uint32_t face, uint32_t level, IDirect3DSurface9** surface);
    uint32_t faceCount() const { return m_type == D3DRTYPE_CUBETEXTURE ? kD3D9CubeFaceCount : 1; }

private:
    void orphan() override;
    void releaseDrawingObjects();
    size_t levelOffset(uint32_t face, uint32_t level) const;
    D3DRESOURCETYPE m_type;
    uint32_t m_usage;
    D3DFORMAT m_format;
    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_depth;
    uint32_t m_levels;
    // The levels the drawing half holds: the whole chain with generated levels, else m_levels.
    uint32_t m_drawnLevels;
    bool m_generatedLevelsStale = false;
    uint8_t* m_memory = nullptr;
    size_t m_faceBytes = 0;
    uint32_t m_glTexture = 0;
    // Bit (face * 32 + level) of the levels locked now.
    uint64_t m_lockedLevels[kD3D9CubeFaceCount] = {};
};

class IDirect3DTexture9 final : public IDirect3DBaseTexture9 {
public:
    IDirect3DTexture9(IDirect3DDevice9* device, D3DPOOL pool, uint32_t usage, D3DFORMAT format,
                      uint32_t width, uint32_t height, uint32_t levels);
    HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc);
    // A level of a render-target texture to draw into (D3DERR_INVALIDCALL for other textures).
    HRESULT GetSurfaceLevel(uint32_t level, IDirect3DSurface9** surface);
    // The whole level, or the rectangle (on block boundaries for block formats).
    HRESULT LockRect(uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags);
    HRESULT UnlockRect(uint32_t level);
};

class IDirect3DCubeTexture9 final : public IDirect3DBaseTexture9 {
public:
    IDirect3DCubeTexture9(IDirect3DDevice9* device, D3DPOOL pool, uint32_t usage, D3DFORMAT format,
                          uint32_t edge, uint32_t levels);
    HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc);
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, uint32_t level, IDirect3DSurface9** surface);
    HRESULT LockRect(D3DCUBEMAP_FACES face, uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect,
                     uint32_t flags);
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, uint32_t level);
};

class IDirect3DVolumeTexture9 final : public IDirect3DBaseTexture9 {
public:
    IDirect3DVolumeTexture9(IDirect3DDevice9* device, D3DPOOL pool, uint32_t usage, D3DFORMAT format,
                            uint32_t width, uint32_t height, uint32_t depth, uint32_t levels);
    HRESULT LockBox(uint32_t level, D3DLOCKED_BOX* locked, const D3DBOX* box, uint32_t flags);
    HRESULT UnlockBox(uint32_t level);
};

// ---- the device ----
enum class D3D9DeviceCondition : uint8_t { Operational, Lost, NotReset };

class IDirect3DDevice9 final : public D3D9Unknown {
public:
    IDirect3DDevice9(IDirect3D9* runtime, uint32_t adapter, D3DDEVTYPE type, WindowHandle window,
                     uint32_t behaviorFlags);
    ~IDirect3DDevice9() override;

    HRESULT TestCooperativeLevel();
    HRESULT GetDeviceCaps(D3DCAPS9* caps);
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters);
    HRESULT Present(const RECT* sourceRect, const RECT* destinationRect, WindowHandle overrideWindow,
                    const void* dirtyRegion);
    HRESULT GetBackBuffer(uint32_t swapChain, uint32_t index, uint32_t type, IDirect3DSurface9** surface);
    HRESULT CreateRenderTarget(uint32_t width, uint32_t height, D3DFORMAT format,
                               D3DMULTISAMPLE_TYPE multiSample, uint32_t quality, int32_t lockable,
                               IDirect3DSurface9** surface, void* sharedHandle);
    HRESULT CreateDepthStencilSurface(uint32_t width, uint32_t height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE multiSample, uint32_t quality, int32_t discard,
                                      IDirect3DSurface9** surface, void* sharedHandle);
    HRESULT CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, void* sharedHandle);
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                        const RECT* destinationRect, D3DTEXTUREFILTERTYPE filter);
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination);
    HRESULT SetRenderTarget(uint32_t index, IDirect3DSurface9* surface);
    HRESULT GetRenderTarget(uint32_t index, IDirect3DSurface9** surface);
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface);
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface);
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT Clear(uint32_t count, const D3DRECT* rects, uint32_t flags, D3DCOLOR color, float z,
                  uint32_t stencil);
    HRESULT SetViewport(const D3DVIEWPORT9* viewport);
    HRESULT GetViewport(D3DVIEWPORT9* viewport);
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, uint32_t value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, uint32_t* value);
    // Samplers 0-15 of the pixel stage, D3DDMAPSAMPLER, and D3DVERTEXTEXTURESAMPLER0 to 3.
    HRESULT SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value);
    HRESULT GetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t* value);
    HRESULT SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value);
    HRESULT GetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t* value);
    // ---- programs (D3D9Programs.cpp) ----
    // From a token stream (the version token first, up to the end token): checked and translated here; a
    // stream of a model the caps do not reach, or one the translator refuses, answers D3DERR_INVALIDCALL.
    HRESULT CreateVertexShader(const uint32_t* function, IDirect3DVertexShader9** shader);
    HRESULT CreatePixelShader(const uint32_t* function, IDirect3DPixelShader9** shader);
    // Null: the stage draws by the fixed function. The device holds a reference to what is set.
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader);
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader);
    IDirect3DVertexShader9* vertexShader() const { return m_vertexShader; }
    IDirect3DPixelShader9* pixelShader() const { return m_pixelShader; }
    // Only a device made for mixed vertex processing switches.
    HRESULT SetSoftwareVertexProcessing(int32_t software);
    HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query);
    // Elements up to the closing one (stream 0xFF, type D3DDECLTYPE_UNUSED), each checked: a stream the
    // adapter has, an offset on a 4-byte boundary, a type the adapter takes (never the unused one), the
    // default method, a known usage with an index below 16, no usage and index twice.
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration);
    // Null unbinds; the device holds a reference to the bound one.
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration);
    // Four floats per register, count registers from start; the registers must be within the stage's
    // (the vertex stage's from the caps, the pixel stage's from its shader model).
    HRESULT SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count);
    HRESULT SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count);
    // Integer registers (four each) and boolean registers (one word each), 16 per stage.
    HRESULT SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count);
    HRESULT SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count);
    HRESULT SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count);
    HRESULT SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count);

    // ---- buffers and drawing (D3D9Drawing.cpp) ----
    // Default-pool buffers are made only while the device is not lost; the FVF must be 0 (the engine
    // declares its layouts).
    HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** buffer, void* sharedHandle);
    HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, void* sharedHandle);
    // Streams below the caps' count; the offset on a 4-byte boundary, the stride at most the caps'. Null
    // unbinds; the device holds a reference to what is bound.
    HRESULT SetStreamSource(uint32_t stream, IDirect3DVertexBuffer9* buffer, uint32_t offset,
                            uint32_t stride);
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer);
    // The draws need a declaration whose streams are bound and hold every vertex drawn (and, indexed, an
    // index buffer holding the indices, each within [minIndex, minIndex + vertexCount)); a primitive count
    // of 0 or above the caps' maximum is refused. While the device is lost they draw nothing and succeed.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex, uint32_t primitiveCount);
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertexIndex, uint32_t minIndex,
                                 uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount);
    // The caller's vertices (stream 0 alone, stride bytes apart); stream 0 and the indices are unbound
    // afterwards, as the interface does.
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primitiveCount, const void* vertices,
                            uint32_t stride);
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t minIndex, uint32_t vertexCount,
                                   uint32_t primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                   const void* vertices, uint32_t stride);

    // ---- textures (D3D9Textures.cpp) ----
    // A format the adapter takes for the resource type, sizes within the caps (levels 0: the whole chain),
    // managed or default pool; locks of a default-pool texture need D3DUSAGE_DYNAMIC.
    HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** texture, void* sharedHandle);
    HRESULT CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** texture, void* sharedHandle);
    HRESULT CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DVolumeTexture9** texture, void* sharedHandle);
    // Samplers as SetSamplerState takes them; null unbinds. The device holds a reference to what is bound.
    HRESULT SetTexture(uint32_t sampler, IDirect3DBaseTexture9* texture);
    HRESULT GetTexture(uint32_t sampler, IDirect3DBaseTexture9** texture);

    // ---- fixed-function vertex processing (D3D9FixedFunction.cpp) ----
    // The world (D3DTS_WORLD), view, projection and texture-stage (D3DTS_TEXTURE0 to 7) matrices.
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix);
    // Lights below the caps' MaxActiveLights: a known type, a range within the interface's bound,
    // attenuations not negative (and not all 0 for a light with a position), a spot's cones with
    // 0 <= Theta <= Phi <= pi, a direction of some length for a light with one. A light enabled before it
    // was set is a white directional light along +z.
    HRESULT SetLight(uint32_t index, const D3DLIGHT9* light);
    HRESULT GetLight(uint32_t index, D3DLIGHT9* light);
    HRESULT LightEnable(uint32_t index, int32_t enable);
    HRESULT GetLightEnable(uint32_t index, int32_t* enable);
    HRESULT SetMaterial(const D3DMATERIAL9* material);
    HRESULT GetMaterial(D3DMATERIAL9* material);
    // A rectangle inside the first target, left <= right and top <= bottom; SetRenderTarget at index 0
    // puts it back on the whole target.
    HRESULT SetScissorRect(const RECT* rect);
    HRESULT GetScissorRect(RECT* rect);

    // ---- the layer's own ----
    D3D9DeviceCondition condition() const { return m_condition; }
    bool isLost() const { return m_condition != D3D9DeviceCondition::Operational; }
    const D3DPRESENT_PARAMETERS& presentParameters() const { return m_parameters; }
    // Made by CreateDevice: false (the device to be released) when its parameters or its drawing half
    // cannot be set up; the code to answer comes back in result.
    bool initialize(D3DPRESENT_PARAMETERS& parameters, HRESULT* result);
    D3D9GlDevice* gl() const { return m_gl; }
    // The calling thread lets the drawing half's context go, so that the next call may come from another
    // thread (one thread calls the device at a time; the caller hands it over).
    void releaseFromThread();
    // The live object of this device at the address, or null (no reference taken): how a pointer handed in
    // from outside (a script's native texture) is checked before it is used as an interface.
    D3D9DeviceChild* findChild(const void* object) const;
    // Default-pool children that the caller still holds (what keeps a Reset from succeeding).
    int32_t heldDefaultPoolObjects() const;
    // Frames presented.
    uint64_t presentedFrames() const { return m_presentedFrames; }
    // The states in force, where the drawing reads them (out-of-range places read 0).
    uint32_t renderState(D3DRENDERSTATETYPE state) const;
    uint32_t samplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type) const;
    uint32_t textureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type) const;
    bool softwareVertexProcessing() const { return m_softwareVertexProcessing; }
    IDirect3DVertexDeclaration9* vertexDeclaration() const { return m_vertexDeclaration; }
    IDirect3DVertexBuffer9* streamSource(uint32_t stream) const {
        return stream < kStreamSlots ? m_streams[stream].buffer : nullptr;
    }
    IDirect3DIndexBuffer9* indices() const { return m_indices; }
    // The texture bound to the pixel sampler (null when none, or beyond the texture stages).
    IDirect3DBaseTexture9* stageTexture(uint32_t stage) const {
        return stage < kD3D9TextureStageCount ? m_textures[stage] : nullptr;
    }
    // The register's four floats (null beyond the stage's registers).
    const float* vertexShaderConstant(uint32_t index) const;
    const float* pixelShaderConstant(uint32_t index) const;
    // The integer register's four values and the boolean register's value (null beyond 16).
    const int32_t* vertexShaderConstantI(uint32_t index) const;
    const int32_t* pixelShaderConstantI(uint32_t index) const;
    const int32_t* vertexShaderConstantB(uint32_t index) const;
    const int32_t* pixelShaderConstantB(uint32_t index) const;
    uint32_t vertexShaderConstantCount() const;
    uint32_t pixelShaderConstantCount() const;

private:
    friend class D3D9DeviceChild;
    friend class IDirect3DSurface9;
    friend class IDirect3DQuery9;
    friend class IDirect3DVertexDeclaration9;
    friend class D3D9Buffer;
    friend class IDirect3DBaseTexture9;
    friend class D3D9Shader;
    struct StreamSource {
        IDirect3DVertexBuffer9* buffer = nullptr;
        uint32_t offset = 0;
        uint32_t stride = 0;
    };
    static constexpr uint32_t kStreamSlots = 16;

    void linkChild(D3D9DeviceChild* child);
    void unlinkChild(D3D9DeviceChild* child);
    HRESULT checkPresentParameters(D3DPRESENT_PARAMETERS& parameters) const;
    bool createSwapChain(const D3DPRESENT_PARAMETERS& parameters);
    void releaseSwapChain();
    void bindTarget(IDirect3DSurface9*& slot, IDirect3DSurface9* surface);
    void bindVertexDeclaration(IDirect3DVertexDeclaration9* declaration);
    void bindStream(uint32_t stream, IDirect3DVertexBuffer9* buffer, uint32_t offset, uint32_t stride);
    void bindIndices(IDirect3DIndexBuffer9* buffer);
    void unbindBuffers();
    HRESULT createBufferStorage(D3D9Call call, uint32_t length, uint32_t usage, D3DPOOL pool,
                                uint8_t** memory, uint32_t* glBuffer);
    // The inputs of the bound declaration for vertices [first, first + count) of the bound streams (or of
    // the caller's vertices); false when a stream is missing or too short.
    bool gatherStreamInputs(uint32_t first, uint32_t count, D3D9GlVertexInput* inputs,
                            uint32_t* inputCount) const;
    bool gatherClientInputs(const void* vertices, uint32_t stride, D3D9GlVertexInput* inputs,
                            uint32_t* inputCount) const;
    template <typename Shader> void bindShader(Shader*& slot, Shader* shader);
    void unbindShaders();
    // Checks and translates a stream into the drawing half's shader and a copy of its tokens.
    HRESULT createShaderObject(D3D9Call call, const uint32_t* function, bool pixel, uint32_t** tokens,
                               uint32_t* tokenCount, D3D9GlShader** glShader);
    void bindTexture(IDirect3DBaseTexture9*& slot, IDirect3DBaseTexture9* texture);
    void unbindTextures();
    // What each texture stage draws with: its texture, sampler states and stage states.
    void gatherTextureStages(D3D9GlTextureStage* stages) const;
    // Makes the generated levels of the bound textures whose first level changed.
    void refreshGeneratedLevels();
    // The bound targets' textures were drawn into: their generated levels are stale.
    void markTargetsDrawn();
    // What each program sampler reads, brought up to date in m_glSamplers (the pixel samplers, then the
    // vertex samplers): a slot without a texture is written once and kept while it stays without one.
    void gatherSamplers();
    HRESULT checkTextureCreation(D3DRESOURCETYPE type, uint32_t usage, D3DFORMAT format, D3DPOOL pool) const;
    // Draws through the drawing half with the render states and texture stages in force.
    void drawThroughGl(const D3D9GlVertexInput* inputs, uint32_t inputCount, const D3D9GlDraw& call);
    HRESULT recordDraw(D3D9Call call, D3DPRIMITIVETYPE type, uint32_t primitiveCount, uint32_t first);
    void resetViewportToTarget();
    // Whether the bound targets hold a texture's rows (row 0 first, as sampled): the first colour target's
    // surface, or without one the depth target's.
    bool targetsInTextureRows() const;
    // A rectangle of the targets (row 0 at the top) in the drawing half's coordinates of the bound targets.
    D3D9GlRect targetRect(int32_t x, int32_t y, int32_t width, int32_t height) const;
    void resetRenderStates();
    // Identity matrices, no light, a black material, the scissor rectangle on the whole first target.
    void resetVertexProcessing();
    // The scissor rectangle turned over for the first target, into the state the drawing reads.
    void prepareVertexState();
    const D3D9AdapterModel& adapter() const;
    bool isSupportedMultisample(D3DMULTISAMPLE_TYPE type, uint32_t quality) const;

    ComHolder<IDirect3D9> m_runtime;
    uint32_t m_adapter;
    D3DDEVTYPE m_type;
    WindowHandle m_window;
    uint32_t m_behaviorFlags;
    D3DPRESENT_PARAMETERS m_parameters{};
    D3D9DeviceCondition m_condition = D3D9DeviceCondition::Operational;
    uint32_t m_lostPollsLeft = 0;
    bool m_inScene = false;
    D3D9GlDevice* m_gl = nullptr;
    DeviceChildList<D3D9DeviceChild, &D3D9DeviceChild::m_childLink> m_children;
    IDirect3DSurface9* m_backBuffer = nullptr;
    IDirect3DSurface9* m_autoDepthStencil = nullptr;
    static constexpr int kTargetSlots = 4;
    IDirect3DSurface9* m_targets[kTargetSlots] = {};
    IDirect3DSurface9* m_depthStencil = nullptr;
    D3DVIEWPORT9 m_viewport{};
    uint32_t m_renderStates[kD3D9RenderStateLimit] = {};
    // Samplers in slot order: the pixel stage's, the displacement sampler, the vertex stage's.
    static constexpr uint32_t kSamplerSlots = kD3D9PixelSamplerCount + 1 + kD3D9VertexSamplerCount;
    uint32_t m_samplerStates[kSamplerSlots][kD3D9SamplerStateLimit] = {};
    uint32_t m_stageStates[kD3D9TextureStageCount][kD3D9TextureStageStateLimit] = {};
    bool m_softwareVertexProcessing = false;
    IDirect3DVertexDeclaration9* m_vertexDeclaration = nullptr;
    StreamSource m_streams[kStreamSlots];
    IDirect3DIndexBuffer9* m_indices = nullptr;
    // Textures by sampler slot (the pixel stage's, the displacement sampler, the vertex stage's).
    IDirect3DBaseTexture9* m_textures[kSamplerSlots] = {};
    // The program samplers a draw hands the drawing half, and the slots of them that already hold the
    // record of no texture (which does not change while the slot stays empty).
    D3D9GlTextureStage m_glSamplers[kD3D9GlPixelSamplers + kD3D9GlVertexSamplers] = {};
    uint32_t m_glEmptySamplerSlots = 0;
    static constexpr uint32_t kConstantRegisterLimit = 256;
    float m_vertexConstants[kConstantRegisterLimit][4] = {};
    float m_pixelConstants[kConstantRegisterLimit][4] = {};
    // The registers written since the last draw with programs, for the drawing half to send only those.
    D3D9GlConstantChanges m_vertexConstantChanges;
    D3D9GlConstantChanges m_pixelConstantChanges;
    static constexpr uint32_t kIntegerRegisterLimit = 16;
    int32_t m_vertexIntegerConstants[kIntegerRegisterLimit][4] = {};
    int32_t m_pixelIntegerConstants[kIntegerRegisterLimit][4] = {};
    int32_t m_vertexBooleanConstants[kIntegerRegisterLimit] = {};
    int32_t m_pixelBooleanConstants[kIntegerRegisterLimit] = {};
    IDirect3DVertexShader9* m_vertexShader = nullptr;
    IDirect3DPixelShader9* m_pixelShader = nullptr;
    uint64_t m_presentedFrames = 0;
    // What the fixed-function draws read, with the scissor rectangle as set and whether each light was set.
    D3D9GlVertexState m_vertexState{};
    RECT m_scissorRect{};
    bool m_lightSet[kD3D9GlLights] = {};
};

} // namespace vireo::host
