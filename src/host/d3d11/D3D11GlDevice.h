#pragma once
// The drawing half of the Direct3D 11 host layer: one desktop OpenGL 4.5 context per device (through the
// host's EGL context code, on a hidden window of the device's own: a pbuffer headless), in which buffers
// are buffer objects, textures texture objects, views texture views, samplers sampler objects, and the
// bound render targets attachments of one framebuffer object. A swap chain's buffer is a texture; Present
// copies it into the window's surface (a window surface under X11, the window's pbuffer headless) and
// swaps. Programs are the DXBC translated (D3D11ShaderTranslation.h).
//
// Textures keep Direct3D's row order (row 0 at the top: uploads and read-backs are not turned over);
// drawing into a target turns the picture over instead, through the clip-space flip of every translated
// vertex stage and the viewport and scissor rectangles measured from the top.

#include "core/containers/DynamicArray.h"
#include "host/GlContext.h"
#include "host/d3d11/D3D11Types.h"

#include <cstdint>

namespace vireo::host {

struct D3D11GlProgram;
class ID3D11Query;

// The OpenGL storage of a DXGI format: the sized internal format, and the format and type of its pixels in
// memory (0 where the format has no such form: block-compressed formats upload compressed).
struct D3D11GlFormat {
    uint32_t internalFormat = 0;
    uint32_t format = 0;
    uint32_t type = 0;
    uint32_t bytesPerPixel = 0; // for block formats: bytes per 4x4 block
    bool compressed = false;
    bool depth = false;
    bool stencil = false;
};
// The storage of the format (internalFormat 0 for a format the layer does not store).
D3D11GlFormat d3d11GlFormat(DXGI_FORMAT format);
// The vertices each primitive of the topology has (1 for points, 2 for lines, 3 for triangles).
uint32_t d3d11TopologyVertices(D3D11_PRIMITIVE_TOPOLOGY topology);
// The primitives a draw of that many vertices (or indices) makes in the topology.
uint64_t d3d11PrimitiveCount(D3D11_PRIMITIVE_TOPOLOGY topology, uint32_t vertexCount);
// Bytes of one row of `width` texels and rows of a level `height` texels high (block rows for block
// formats).
uint32_t d3d11RowPitch(DXGI_FORMAT format, uint32_t width);
uint32_t d3d11RowCount(DXGI_FORMAT format, uint32_t height);

// One vertex attribute as the drawing reads it: the input register, the buffer object and where the draw's
// vertex 0 lies in it, its stride, and its format.
struct D3D11GlAttribute {
    uint32_t location;
    uint32_t buffer;
    uintptr_t offset;
    int32_t stride;
    DXGI_FORMAT format;
    bool perInstance;
    uint32_t stepRate;
};

// A colour or depth attachment: a texture (a view of one level and slice of it).
struct D3D11GlAttachment {
    uint32_t texture = 0;
    uint32_t target = 0;
    int32_t level = 0;
    int32_t layer = -1; // -1: the whole level (no slice chosen)
    int32_t width = 0;
    int32_t height = 0;
    bool depth = false;
    bool stencil = false;
};

// The fixed-function state one draw runs with (already in OpenGL's terms where the conversion is plain).
struct D3D11GlPipelineState {
    // Rasterizer.
    bool cullFront = false;
    bool cullBack = true;
    bool frontCounterClockwise = false;
    bool wireframe = false;
    bool scissorEnable = false;
    bool depthClip = true;
    float depthBias = 0.0f;
    float slopeScaledDepthBias = 0.0f;
    // Output merger.
    D3D11_BLEND_DESC1 blend{};
    float blendFactor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    D3D11_DEPTH_STENCIL_DESC depthStencil{};
    uint32_t stencilReference = 0;
    // Viewports and scissors, measured from the top of the target (the entries past the counts zero); a
    // program that writes a viewport index picks one, the others draw into the first.
    D3D11_VIEWPORT viewports[D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE]{};
    D3D11_RECT scissors[D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE]{};
    uint32_t viewportCount = 0;
    uint32_t scissorCount = 0;
};

// What one draw call draws.
struct D3D11GlDraw {
    D3D11_PRIMITIVE_TOPOLOGY topology;
    uint32_t vertexCount; // or index count
    uint32_t instanceCount;
    uint32_t firstVertex; // or first index
    int32_t baseVertex;
    uint32_t firstInstance;
    bool indexed;
    uint32_t indexBuffer;
    uint32_t indexOffset; // bytes
    bool wideIndices;
};

// One texture and sampler unit of a stage (unit numbers come from the program's binding table).
struct D3D11GlTextureUnit {
    uint32_t unit;
    uint32_t texture;
    uint32_t target;
    uint32_t sampler;
};

struct D3D11GlBufferBinding {
    uint32_t binding;
    uint32_t buffer;
};

// An image binding (an access view): a level of a texture, every layer of it or one, or a buffer texture.
struct D3D11GlImageBinding {
    uint32_t binding;
    uint32_t texture;
    int32_t level;
    bool layered;
    int32_t layer;
    uint32_t internalFormat;
};

// A transform-feedback target: a buffer object from a byte offset.
struct D3D11GlStreamTarget {
    uint32_t buffer;
    uint32_t offset;
    uint32_t size;
};

class D3D11GlDevice {
public:
    // A device with its own context; null (logged) when OpenGL 4.5 cannot be had.
    static D3D11GlDevice* create();
    // Made through create (public for the labelled new that create uses).
    D3D11GlDevice() = default;
    ~D3D11GlDevice();
    D3D11GlDevice(const D3D11GlDevice&) = delete;
    D3D11GlDevice& operator=(const D3D11GlDevice&) = delete;

    // Makes the context current on the thread (on the surface last drawn into); false when it cannot be.
    bool makeCurrent();
    // The context stops being current on the calling thread when it is (what this thread issued is flushed),
    // so that another thread can make it current: an OpenGL context is current on one thread at a time,
    // where a Direct3D device is used from any thread.
    void releaseFromThread();
    // The renderer text the driver reports.
    const char* rendererName() const { return m_renderer; }
    // The first error the driver has recorded since the last look (0: none), for tests.
    uint32_t takeGlError();
    // Whether the driver takes SPIR-V programs (GL_ARB_gl_spirv).
    bool takesSpirv() const { return m_takesSpirv; }

    // ---- buffers ----
    uint32_t createBuffer(uint32_t size, const void* data);
    void deleteBuffer(uint32_t buffer);
    void writeBuffer(uint32_t buffer, uint32_t offset, uint32_t size, const void* data);
    void readBuffer(uint32_t buffer, uint32_t offset, uint32_t size, void* data);
    void copyBuffer(uint32_t source, uint32_t sourceOffset, uint32_t destination, uint32_t destinationOffset,
                    uint32_t size);
    // The buffer's bytes to write into (discard: its old contents may go; otherwise the caller writes only
    // where no queued draw reads); null on failure.
    void* mapBuffer(uint32_t buffer, uint32_t size, bool discard);
    void unmapBuffer(uint32_t buffer);

    // ---- textures ----
    // A texture of the target (GL_TEXTURE_2D, GL_TEXTURE_2D_ARRAY, GL_TEXTURE_CUBE_MAP,
    // GL_TEXTURE_2D_MULTISAMPLE, GL_TEXTURE_3D) with immutable storage; 0 on failure.
    uint32_t createTexture(uint32_t target, DXGI_FORMAT format, uint32_t width, uint32_t height,
                           uint32_t depthOrLayers, uint32_t levels, uint32_t samples);
    void deleteTexture(uint32_t texture);
    // Writes a box of a level (and a layer for arrays and cubes; z range for 3D textures); rows from the
    // top, `rowPitch` bytes apart, slices `slicePitch` apart.
    void writeTexture(uint32_t texture, uint32_t target, DXGI_FORMAT format, uint32_t level, uint32_t layer,
                      const D3D11_BOX& box, const void* data, uint32_t rowPitch, uint32_t slicePitch);
    // Reads a whole level (and a layer) into memory, rows from the top, tightly packed.
    void readTexture(uint32_t texture, uint32_t target, DXGI_FORMAT format, uint32_t level, uint32_t layer,
                     uint32_t width, uint32_t height, uint32_t depth, void* data, uint32_t size);
    // Copies a box of a level and layer into another texture at (x, y, z).
    void copyTexture(uint32_t source, uint32_t sourceTarget, uint32_t sourceLevel, uint32_t sourceLayer,
                     const D3D11_BOX& box, uint32_t destination, uint32_t destinationTarget,
                     uint32_t destinationLevel, uint32_t destinationLayer, uint32_t x, uint32_t y,
                     uint32_t z);
    // Resolves a layer of a multisampled texture into a level and layer of a single-sampled one of the
    // same size.
    void resolveTexture(uint32_t source, uint32_t sourceLayer, uint32_t destination,
                        uint32_t destinationTarget, uint32_t destinationLevel, uint32_t destinationLayer,
                        int32_t width, int32_t height);
    void generateMipmaps(uint32_t texture, uint32_t target);
    // A buffer texture over bytes of the buffer, read as texels of the format; 0 on failure.
    uint32_t createBufferTexture(uint32_t buffer, uint32_t internalFormat, uint32_t offset, uint32_t size);
    // A view of levels and layers of a texture, in a format of its class; 0 on failure.
    uint32_t createTextureView(uint32_t texture, uint32_t viewTarget, DXGI_FORMAT format, uint32_t firstLevel,
                               uint32_t levels, uint32_t firstLayer, uint32_t layers);

    // ---- samplers ----
    uint32_t createSampler(const D3D11_SAMPLER_DESC& desc);
    void deleteSampler(uint32_t sampler);

    // ---- targets ----
    void clearColor(const D3D11GlAttachment& target, const float color[4]);
    void clearDepthStencil(const D3D11GlAttachment& target, bool depth, float depthValue, bool stencil,
                           uint8_t stencilValue);

    // ---- drawing ----
    struct DrawSetup {
        uint32_t program = 0;
        const D3D11GlAttachment* colors = nullptr;
        uint32_t colorCount = 0;
        const D3D11GlAttachment* depth = nullptr;
        const D3D11GlPipelineState* state = nullptr;
        const D3D11GlAttribute* attributes = nullptr;
        uint32_t attributeCount = 0;
        const D3D11GlBufferBinding* uniformBuffers = nullptr;
        uint32_t uniformBufferCount = 0;
        const D3D11GlImageBinding* images = nullptr;
        uint32_t imageCount = 0;
        const D3D11GlTextureUnit* textures = nullptr;
        uint32_t textureCount = 0;
        const D3D11GlStreamTarget* streamTargets = nullptr;
        uint32_t streamTargetCount = 0;
        bool rasterizerDiscard = false;
        // Where the primitives a streaming draw wrote are counted (null: not streaming).
        uint64_t* primitivesWritten = nullptr;
    };
    // Draws with the setup; false when the program cannot run (nothing drawn).
    bool draw(const DrawSetup& setup, const D3D11GlDraw& draw);
    // Runs a compute program over the groups.
    bool dispatch(uint32_t program, const D3D11GlBufferBinding* uniformBuffers, uint32_t uniformCount,
                  const D3D11GlTextureUnit* textures, uint32_t textureCount,
                  const D3D11GlImageBinding* images, uint32_t imageCount, uint32_t x, uint32_t y, uint32_t z);

    // ---- programs ----
    // Links the stages (the pixel and geometry stages may be null) into a program object; 0 (logged) when
    // the driver refuses them. The result is kept and given again for the same stages.
    uint32_t linkProgram(D3D11GlProgram* vertex, D3D11GlProgram* pixel, D3D11GlProgram* geometry,
                         D3D11GlProgram* hull = nullptr, D3D11GlProgram* domain = nullptr);
    uint32_t linkCompute(D3D11GlProgram* compute);
    // Forgets every linked program that uses the stage (the stage goes).
    void forgetStage(D3D11GlProgram* stage);
    // Builds a stage's shader object from its translation; false (logged) when the driver refuses it.
    bool compileStage(D3D11GlProgram* stage);
    void deleteStage(D3D11GlProgram* stage);

    // ---- synchronisation ----
    void* insertFence();
    // Whether the fence's work is done (flush: make sure it will be).
    bool hasFencePassed(void* fence, bool flush);
    void deleteFence(void* fence);
    void flush();
    void finish();
    // GPU time in nanoseconds now (a timestamp query answered at once).
    uint64_t timestamp();
    // Queries: the counters of the query's kind begun and ended together (samples passed for occlusion, any
    // sample for the occlusion predicate, primitives generated and samples passed for pipeline statistics;
    // none for the other kinds), and their answers in that order.
    void beginQueries(ID3D11Query* query);
    void endQueries(ID3D11Query* query);
    void queryResults(ID3D11Query* query, uint64_t* results);
    void deleteQueries(ID3D11Query* query);
    // Drawing from here on happens only when the query's samples passed (inverted: when none did).
    void beginConditionalRender(ID3D11Query* query, bool inverted);
    void endConditionalRender();

    // ---- presenting ----
    // Copies the texture (level 0, `width` x `height`, rows from the top) into the window's surface
    // stretched to its client area and swaps; interval: vertical blanks to wait (0: at once).
    bool present(WindowHandle window, uint32_t texture, int32_t width, int32_t height, uint32_t interval);

    struct Functions;
    Functions& functions() { return *m_functions; }

private:
    bool open();
    bool loadFunctions();
    // Binds the framebuffer with the attachments; false when they cannot be drawn into.
    bool bindTargets(const D3D11GlAttachment* colors, uint32_t colorCount, const D3D11GlAttachment* depth);
    void attach(uint32_t framebuffer, uint32_t point, const D3D11GlAttachment& attachment);
    void applyState(const D3D11GlPipelineState& state, uint32_t colorCount);
    bool makeCurrentOn(GlDeviceContext surface);
    // Takes the errors earlier calls left, so that a creation is judged by its own calls' errors; the first
    // is kept for takeGlError.
    void setAsideGlErrors();
    void bindResources(const D3D11GlBufferBinding* uniforms, uint32_t uniformCount,
                       const D3D11GlImageBinding* images, uint32_t imageCount,
                       const D3D11GlTextureUnit* textures, uint32_t textureCount);

    uint32_t m_setAsideError = 0;
    WindowHandle m_window = 0;
    GlDeviceContext m_deviceContext = 0;
    GlRenderingContext m_context = 0;
    // The surface the context was last made current on (a swap chain's window or the device's own).
    GlDeviceContext m_currentSurface = 0;
    WindowHandle m_currentWindow = 0;
    Functions* m_functions = nullptr;
    uint32_t m_framebuffer = 0;
    uint32_t m_readFramebuffer = 0;
    uint32_t m_vertexArray = 0;
    char m_renderer[128] = {};
    bool m_takesSpirv = false;
    // The linked stage combinations.
    struct LinkedProgram {
        D3D11GlProgram* vertex;
        D3D11GlProgram* pixel;
        D3D11GlProgram* geometry;
        uint32_t program;
        D3D11GlProgram* hull = nullptr;
        D3D11GlProgram* domain = nullptr;
    };
    DynamicArray<LinkedProgram> m_linked;
    // The attachments the framebuffer has now (what the next draw need not attach again).
    D3D11GlAttachment m_attachedColors[8];
    uint32_t m_attachedColorCount = 0;
    D3D11GlAttachment m_attachedDepth;
    uint32_t m_enabledAttributes = 0;
    bool m_attributesKnown = false;
    // The vertex attributes the driver has (at most 32).
    uint32_t m_attributeCount = 16;
    // What the context has now, so that a draw sends only what changed; voided (bound state unknown) when
    // the context was found not current, and in part by the calls that change state of their own.
    void voidBoundState();
    void forgetBoundName(uint32_t name);
    bool m_stateKnown = false;
    D3D11GlPipelineState m_appliedState{};
    uint32_t m_appliedColorCount = 0;
    uint32_t m_usedProgram = 0;
    D3D11GlAttribute m_boundAttributes[32] = {};
    uint32_t m_uniformBuffers[64] = {};
    uint32_t m_imageTextures[16] = {};
    uint32_t m_unitTextures[128] = {};
    uint32_t m_unitSamplers[128] = {};
};

} // namespace vireo::host
