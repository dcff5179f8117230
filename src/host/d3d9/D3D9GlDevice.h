#pragma once
// The drawing half of the Direct3D 9 host layer: one desktop OpenGL context per device (through the host's
// EGL context code: a window surface under X11, a pbuffer headless), in which every surface is a
// renderbuffer and the bound targets are attachments of one framebuffer object. Presenting copies the back
// buffer into the window's surface and swaps.
//
// Surfaces keep OpenGL's row order (row 0 at the bottom); the Direct3D coordinates of rectangles and
// viewports (row 0 at the top) are turned over here, against the height of the target they apply to, and
// a read-back hands rows out from the top, as a locked surface has them.

#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryLabel.h"
#include "host/d3d9/D3D9ShaderTranslator.h"
#include "host/d3d9/D3D9Types.h"

#include <cstdint>

namespace vireo::host {

// A drawable surface: a renderbuffer, or a level (of a face) of a texture the surface does not own.
struct D3D9GlSurface {
    uint32_t renderbuffer = 0;
    uint32_t texture = 0;
    uint32_t textureTarget = 0;
    int32_t level = 0;
    uint32_t internalFormat = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t samples = 0;
    bool isDepth = false;
    bool hasStencil = false;
};

// A rectangle in OpenGL's window coordinates.
struct D3D9GlRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// One vertex element as the drawing reads it: from a buffer object (at a byte offset) or, with buffer 0,
// from the caller's memory; `offset` is where the element of the draw's vertex 0 lies.
struct D3D9GlVertexInput {
    uint32_t buffer;
    uintptr_t offset;
    int32_t stride;
    uint8_t type;
    uint8_t usage;
    uint8_t usageIndex;
};

// What one draw call draws: `count` vertices from `first`, or `count` indices (from an index buffer at a
// byte offset, or with index buffer 0 from the caller's memory) added to `baseVertex`.
struct D3D9GlDraw {
    D3DPRIMITIVETYPE type;
    int32_t first;
    int32_t count;
    bool indexed;
    bool wideIndices;
    uint32_t indexBuffer;
    uintptr_t indexOffset;
    int32_t baseVertex;
};

// What one texture stage draws with: its texture (0: none), that texture's kind and level count, and the
// sampler's and the stage's states in force (indexed by their state numbers).
struct D3D9GlTextureStage {
    uint32_t texture;
    D3DRESOURCETYPE type;
    uint32_t levels;
    const uint32_t* samplerStates;
    const uint32_t* stageStates;
    // A shadow map (a depth texture of the comparing formats): sampled, it compares.
    bool shadow = false;
};
inline constexpr uint32_t kD3D9GlTextureStages = 8;

// A translated stage program compiled into a shader object, with the inputs and samplers it reads.
struct D3D9GlShader {
    uint32_t shader = 0;
    bool pixel = false;
    DynamicArray<D3D9ShaderInput> inputs;
    DynamicArray<D3D9ShaderSampler> samplers;
};

// The pixel samplers and vertex samplers a program draw can read.
inline constexpr uint32_t kD3D9GlPixelSamplers = 16;
inline constexpr uint32_t kD3D9GlVertexSamplers = 4;

// Which float registers of a stage changed between draws: `version` counts the stage's register writes,
// `base` is the count at the previous draw, and [low, high) holds every register written since then. A
// program that last drew at `base` needs only those; one that drew at `version` needs none.
struct D3D9GlConstantChanges {
    uint64_t version = 0;
    uint64_t base = 0;
    uint32_t low = 0;
    uint32_t high = 0;
};

// What a draw with programs reads besides the fixed-function draw's states: the stage programs (a null
// vertex program: the layer's own, which transforms, lights and generates texture coordinates as the
// fixed-function draws do; a null pixel program: the fixed-function texture stages), each
// stage's float registers (4 floats each), integer registers (16 x 4) and boolean registers (16), and the
// samplers' textures and states.
struct D3D9GlProgramDraw {
    const D3D9GlShader* vertex;
    const D3D9GlShader* pixel;
    const float* vertexFloats;
    uint32_t vertexFloatCount;
    const int32_t* vertexIntegers;
    const int32_t* vertexBooleans;
    const float* pixelFloats;
    uint32_t pixelFloatCount;
    const int32_t* pixelIntegers;
    const int32_t* pixelBooleans;
    const D3D9GlTextureStage* pixelSamplers;  // kD3D9GlPixelSamplers
    const D3D9GlTextureStage* vertexSamplers; // kD3D9GlVertexSamplers
    D3D9GlConstantChanges vertexFloatChanges;
    D3D9GlConstantChanges pixelFloatChanges;
};

// The fixed-function vertex processing a draw without programs reads: the world, view and projection
// matrices, each stage's texture matrix, the lights with their switches and the material (as the interface
// takes them), and the scissor rectangle (already turned over).
inline constexpr uint32_t kD3D9GlLights = 8;
struct D3D9GlVertexState {
    D3DMATRIX world;
    D3DMATRIX view;
    D3DMATRIX projection;
    D3DMATRIX textures[kD3D9GlTextureStages];
    D3DLIGHT9 lights[kD3D9GlLights];
    bool lightEnabled[kD3D9GlLights];
    D3DMATERIAL9 material;
    D3D9GlRect scissor;
};

class D3D9GlDevice {
public:
    // The device's context on the window; null (with a log line) when none can be made.
    static D3D9GlDevice* create(WindowHandle window);
    ~D3D9GlDevice();
    D3D9GlDevice(const D3D9GlDevice&) = delete;
    D3D9GlDevice& operator=(const D3D9GlDevice&) = delete;

    // Makes the context current on the calling thread when it is not; false when it cannot be.
    bool makeCurrent();
    // The context stops being current on the calling thread when it is, so that another thread can make it
    // current (an OpenGL context is current on one thread at a time; a Direct3D device is handed over).
    void releaseFromThread();

    // Null when the format has no drawable form here (or the driver refuses the size).
    D3D9GlSurface* createColorSurface(D3DFORMAT format, int32_t width, int32_t height, int32_t samples);
    D3D9GlSurface* createDepthSurface(D3DFORMAT format, int32_t width, int32_t height, int32_t samples);
    void destroySurface(D3D9GlSurface* surface);
    // A level of a texture (target: the 2D target, or a cube face's) as a surface to draw into and copy
    // from (a depth target for a depth format); destroying the surface leaves the texture.
    D3D9GlSurface* createTextureSurface(uint32_t texture, uint32_t target, int32_t level, D3DFORMAT format,
                                        int32_t width, int32_t height);

    // Attaches the targets to the drawing framebuffer (null entries: nothing at that slot).
    void setTargets(D3D9GlSurface* const colors[4], D3D9GlSurface* depth);
    // Clears the bound targets inside the rectangle (already turned over) with write masks all on.
    void clear(const D3D9GlRect& rect, uint32_t flags, D3DCOLOR color, float z, uint32_t stencil);
    void setViewport(const D3D9GlRect& rect, float minZ, float maxZ);
    // Rows from the top into destination (pitch bytes apart) in the format's memory layout; false for a
    // format without one here.
    bool readPixels(D3D9GlSurface* surface, D3DFORMAT format, uint8_t* destination, int32_t pitch);
    // Copies between two colour surfaces (rectangles already turned over).
    void blit(D3D9GlSurface* source, const D3D9GlRect& from, D3D9GlSurface* destination, const D3D9GlRect& to,
              bool linear);
    // Shows the rectangle of the back buffer stretched over the window's surface and swaps.
    bool present(D3D9GlSurface* backBuffer, const D3D9GlRect& from);

    // ---- buffers and drawing (D3D9GlDrawing.cpp) ----
    // A buffer object of `size` bytes (0 when the driver refuses it).
    uint32_t createBuffer(uint32_t size);
    // Brings bytes [offset, offset + size) of the buffer up to date from data; `discard` first lets the
    // old contents go, so that the write does not wait for draws still reading them.
    void writeBuffer(uint32_t buffer, uint32_t offset, uint32_t size, const void* data, bool discard);
    void deleteBuffer(uint32_t buffer);
    // Draws into the bound targets with the render states in force (indexed by D3DRENDERSTATETYPE), the
    // texture stages and the vertex elements; elements the fixed function has no array for are left out.
    // With programs (not null) the pair draws, linked once and kept for the next draw of the same pair.
    void draw(const D3D9GlVertexInput* inputs, uint32_t inputCount, const uint32_t* renderStates,
              const D3D9GlTextureStage (&stages)[kD3D9GlTextureStages], const D3D9GlDraw& call,
              const D3D9GlProgramDraw* programs = nullptr);

    // The vertex processing the next draws read (D3D9GlFixedFunction.cpp); null: positions as given, unlit,
    // no fog and no scissor.
    void setVertexState(const D3D9GlVertexState* state) { m_vertexState = state; }
    // Whether table fog takes the depth in place of the clip w: with the table mode on and a projection that
    // puts no depth in w (its third row's w, _34, is 0: orthographic), as Direct3D's table fog does.
    bool tableFogFromDepth(const uint32_t* renderStates) const;

    // ---- programs (D3D9GlPrograms.cpp) ----
    // The translated program compiled (null, with a log line, when the driver refuses it).
    D3D9GlShader* createShader(const D3D9TranslatedShader& translated);
    // Deletes the shader and every linked pair it is part of.
    void destroyShader(D3D9GlShader* shader);

    // ---- textures (D3D9GlTextures.cpp) ----
    // Whether the format has a texture form here (block formats only where the driver takes them).
    bool takesTextureFormat(D3DFORMAT format);
    // A texture of the kind with storage for every level (0 when the driver refuses it).
    uint32_t createTexture(D3DRESOURCETYPE type, D3DFORMAT format, uint32_t width, uint32_t height,
                           uint32_t depth, uint32_t levels);
    // Uploads one level of a face (cube faces 0-5 in the interface's order) from memory laid out as a
    // locked level has it (rows, or rows of blocks, `rowPitch` bytes apart; slices `slicePitch` apart).
    void uploadTextureLevel(uint32_t texture, D3DRESOURCETYPE type, D3DFORMAT format, uint32_t face,
                            uint32_t level, uint32_t width, uint32_t height, uint32_t depth,
                            const uint8_t* bytes, uint32_t rowPitch, uint32_t slicePitch);
    void deleteTexture(uint32_t texture);
    // Fills every level below the first from the first (the box filter of the driver).
    void generateMipmaps(uint32_t texture, D3DRESOURCETYPE type);

    // A fence after the work issued so far (0 when fences are missing), whether it has passed, and its end.
    uintptr_t insertFence();
    bool hasFencePassed(uintptr_t fence, bool flush);
    void deleteFence(uintptr_t fence);

    WindowHandle window() const { return m_window; }

    // Forgets every piece of bound state the drawing half keeps (a reset puts the device back as made), so
    // the next draw sends its whole state.
    void forgetBoundState() { voidBoundState(); }

    // Made through create only (public for the labelled new).
    D3D9GlDevice() = default;

private:
    struct Functions;
    bool open(WindowHandle window);
    bool loadFunctions();
    bool loadDrawingFunctions();
    void applyRenderStates(const uint32_t* renderStates);
    void applyVertexInputs(const D3D9GlVertexInput* inputs, uint32_t inputCount);
    // Turns every conventional vertex array off, unless they are off already.
    void disableConventionalArrays();
    void applyClipCorrection();
    void applyTextureStages(const D3D9GlTextureStage (&stages)[kD3D9GlTextureStages],
                            const uint32_t* renderStates);
    // A shadow map compares in the sampler for the fixed function's stages (compare), and is read as depth
    // for a program, which compares itself.
    // Sent only where the unit's texture does not hold them already (samplerCurrent).
    void applySamplerStates(const D3D9GlTextureStage& stage, uint32_t unit, uint32_t target, bool compare);
    void applyStageCombiner(const D3D9GlTextureStage& stage, uint32_t index, const uint32_t* renderStates);
    bool loadTextureFunctions();
    // How the bound depth texture of the format is sampled.
    void setDepthSampling(uint32_t target, D3DFORMAT format);
    bool loadProgramFunctions();
    bool loadFixedFunctionFunctions();
    // The scissor test, and for a draw by the fixed function (fixedVertex) its transforms, lighting, fog and
    // texture coordinates; for a program draw those are switched off, but the texture stages after a vertex
    // program (fixedPixel) take the table fog. For the layer's own vertex program (byStandIn) the state is
    // set as for the fixed function, but the material does not follow the current colour: the program
    // takes the vertex colour in its place itself.
    void applyVertexProcessing(const uint32_t* renderStates,
                               const D3D9GlTextureStage (&stages)[kD3D9GlTextureStages],
                               const D3D9GlVertexInput* inputs, uint32_t inputCount, bool fixedVertex,
                               bool fixedPixel, bool byStandIn = false);
    void applyTransforms(const D3D9GlVertexState& state);
    void applyLighting(const D3D9GlVertexState& state, const uint32_t* renderStates, bool hasNormal,
                       bool hasColor, bool colorMaterial);
    void applyFog(const uint32_t* renderStates);
    void applyTextureCoordinates(const D3D9GlVertexState& state,
                                 const D3D9GlTextureStage (&stages)[kD3D9GlTextureStages]);
    const D3D9GlVertexState* m_vertexState = nullptr;
    struct LinkedProgram;
    // The linked pair (linked on first use; null when it does not link).
    LinkedProgram* findOrLinkProgram(const D3D9GlShader* vertex, const D3D9GlShader* pixel);
    // applyProgram's parts: the generic attributes from the vertex elements, the uniforms that changed
    // since the pair last drew, and the samplers' textures and states.
    void bindProgramInputs(const D3D9GlShader& vertex, const D3D9GlVertexInput* inputs, uint32_t inputCount);
    void sendProgramUniforms(LinkedProgram& linked, const D3D9GlProgramDraw& programs,
                             const D3D9GlVertexInput* inputs, uint32_t inputCount,
                             const uint32_t* renderStates,
                             const D3D9GlTextureStage (&stages)[kD3D9GlTextureStages]);
    void sendFloatRegisters(LinkedProgram& linked, bool pixel, const float* values, uint32_t count,
                            const D3D9GlConstantChanges& changes);
    // The location of a float register array's element (-1 when the driver names none).
    int32_t floatElementLocation(LinkedProgram& linked, bool pixel, uint32_t element);
    void bindProgramSamplers(const D3D9GlShader& vertex, const D3D9GlProgramDraw& programs);
    const D3D9GlShader* standInVertexShader();
    // Binds the program and feeds it for one draw; false when the pair cannot draw.
    bool applyProgram(const D3D9GlProgramDraw& programs, const D3D9GlVertexInput* inputs, uint32_t inputCount,
                      const uint32_t* renderStates, const D3D9GlTextureStage (&stages)[kD3D9GlTextureStages]);
    // What the layer's own vertex program reads besides the compatibility profile's state: the lighting
    // switch, the enabled lights, the normalise, local-viewer and separate-specular bits and the material
    // colour the vertex colour stands for (flags), and each stage's texture-coordinate generation.
    void standInFixedFunction(const uint32_t* renderStates,
                              const D3D9GlTextureStage (&stages)[kD3D9GlTextureStages],
                              const D3D9GlVertexInput* inputs, uint32_t inputCount, int32_t flags[4],
                              int32_t texGen[kD3D9GlTextureStages]) const;
    DynamicArray<LinkedProgram*> m_programs{kMemLabelHostD3D9};
    D3D9GlShader* m_standInVertex = nullptr;
    bool m_standInFailed = false;
    // Whether the driver takes block-compressed textures (-1 until asked).
    int32_t m_takesBlockFormats = -1;
    // Whether the texture environment has the multiply-add combine (-1 until asked).
    int32_t m_takesMultiplyAdd = -1;
    bool takesMultiplyAdd();
    // A 1 x 1 opaque white texture for the stages that combine without a texture of their own.
    uint32_t m_whiteTexture = 0;
    uint32_t whiteTexture();
    void restoreTargets();
    // restoreTargets on the current context.
    void bindTargets();
    // Whether the targets are a texture's level, drawn in the texture's row order (row 0 first): the first
    // colour target, or without one a depth texture's level. The draws turn upside down and wind the other
    // way.
    bool drawsInTextureRows() const {
        return m_colors[0] != nullptr ? m_colors[0]->texture != 0
                                      : m_depth != nullptr && m_depth->texture != 0;
    }
    // Attaches the surface (null: nothing) at the attachment of the framebuffer target.
    void attachSurface(uint32_t framebuffer, uint32_t attachment, const D3D9GlSurface* surface);
    D3D9GlSurface* createSurface(uint32_t internalFormat, int32_t width, int32_t height, int32_t samples,
                                 bool isDepth, bool hasStencil);

    // ---- the cache of bound state (D3D9GlBoundState.cpp) ----
    // What the context holds as the drawing half last set it, so that a draw sends only what changed: the
    // capabilities, the render states' values, the program, the buffers, the generic attribute arrays, the
    // conventional arrays, and per texture unit the bound textures, the enabled targets, the sampler state
    // given to the bound texture and the texture environment. A field counts only while it is known;
    // voidBoundState forgets it all, wherever the context may have been touched by someone else (the
    // context made current again), and the paths outside the draws that change state forget what they
    // change (clears, copies, uploads, read-backs, mip generation, buffer writes and deletions).
    struct BoundAttribute {
        // The pointer (buffer, offset, stride, size, type, normalized) is known.
        bool known = false;
        bool enabledKnown = false;
        bool enabled = false;
        uint32_t buffer = 0;
        uintptr_t offset = 0;
        int32_t stride = 0;
        int32_t size = 0;
        uint32_t type = 0;
        bool normalized = false;
        // The constant a location reads while its array is off (known with `constantKnown`).
        bool constantKnown = false;
        float constant[4] = {};
    };
    // What a texture's sampler state was made from: the sampler states it reads, the texture's levels and
    // whether it compares.
    struct BoundSampler {
        uint32_t texture;
        uint32_t target;
        uint32_t levels;
        uint32_t compare;
        uint32_t states[10];
    };
    // The texture environment's inputs: the stage's operations and arguments and the texture factor.
    inline static constexpr uint32_t kBoundCombinerInputs = 9;
    struct BoundUnit {
        // Texture per target: 2D, cube, volume (kBoundUnknownName: not known).
        uint32_t textures[3];
        // Targets enabled for the fixed function (bit per target as above; kBoundUnknownMask: not known).
        uint32_t enabledTargets;
        bool samplerKnown;
        BoundSampler sampler;
        bool combinerKnown;
        uint32_t combiner[kBoundCombinerInputs];
    };
    inline static constexpr uint32_t kBoundUnknownName = 0xFFFFFFFFu;
    inline static constexpr uint32_t kBoundUnknownMask = 0xFFFFFFFFu;
    // The units the draws use: the pixel samplers', then the vertex samplers'.
    inline static constexpr uint32_t kBoundUnits = kD3D9GlPixelSamplers + kD3D9GlVertexSamplers;
    inline static constexpr uint32_t kBoundAttributes = 16;
    inline static constexpr uint32_t kBoundCapabilities = 18;
    // The render states' values as sent (the blend pair, equations and colour, the depth, alpha and
    // colour-write states, the winding, culling, fill and shading), compared whole.
    struct BoundRenderValues {
        uint32_t blend[4];
        uint32_t blendEquations[2];
        uint32_t blendFactor;
        uint32_t depthFunc;
        uint32_t depthMask;
        uint32_t alphaFunc;
        uint32_t alphaReference;
        uint32_t colorMask;
        uint32_t frontFace;
        uint32_t cullFace;
        uint32_t polygonMode;
        uint32_t shadeModel;
    };
    inline static constexpr uint32_t kBoundValuesBlend = 1u << 0;
    inline static constexpr uint32_t kBoundValuesDepthFunc = 1u << 1;
    inline static constexpr uint32_t kBoundValuesDepthMask = 1u << 2;
    inline static constexpr uint32_t kBoundValuesAlpha = 1u << 3;
    inline static constexpr uint32_t kBoundValuesColorMask = 1u << 4;
    inline static constexpr uint32_t kBoundValuesFrontFace = 1u << 5;
    inline static constexpr uint32_t kBoundValuesCullFace = 1u << 6;
    inline static constexpr uint32_t kBoundValuesPolygonMode = 1u << 7;
    inline static constexpr uint32_t kBoundValuesShadeModel = 1u << 8;
    struct BoundState {
        // Per capability: 0 not known, 1 off, 2 on.
        uint8_t capabilities[kBoundCapabilities];
        // Each group of render values is known with its bit in `valuesKnown`.
        uint32_t valuesKnown;
        BoundRenderValues values;
        bool scissorKnown;
        D3D9GlRect scissor;
        uint32_t framebuffer;
        uint32_t program;
        uint32_t arrayBuffer;
        uint32_t elementBuffer;
        uint32_t activeUnit;
        // Bumped by every voidBoundState: a program's record of its uniforms holds for one generation.
        uint32_t generation;
        BoundAttribute attributes[kBoundAttributes];
        BoundUnit units[kBoundUnits];
    };
    BoundState m_bound{};
    void voidBoundState();
    static void voidBoundUnit(BoundUnit& unit);
    // Forgets the render values (masks), the scissor test and rectangle a clear changes.
    void voidBoundClearState();
    // Forgets unit 0's bindings and the active unit (the uploads and mip generation bind there).
    void voidBoundUploadUnit();
    // Forgets the buffer bindings and every array that reads the buffer (gone or rewritten).
    void voidBoundBuffer(uint32_t buffer);
    // Forgets every unit's record of the texture, bound or in a sampler record (deleted: its name may come
    // back for another).
    void voidBoundTexture(uint32_t texture);
    void setCapability(uint32_t capability, bool on);
    // The groups of render values (kBoundValues... bits) the draw sends, each only where it changed.
    void setRenderValues(const BoundRenderValues& values, uint32_t groups);
    void setScissor(bool on, const D3D9GlRect& rect);
    void bindDrawFramebuffer();
    void useProgramBound(uint32_t program);
    void bindArrayBuffer(uint32_t buffer);
    void bindElementBuffer(uint32_t buffer);
    void selectUnit(uint32_t unit);
    // Binds the texture to the unit's target (one of 2D, cube, volume).
    void bindUnitTexture(uint32_t unit, uint32_t target, uint32_t texture);
    // Enables the one target (0: none) of the unit's fixed-function texturing.
    void enableUnitTarget(uint32_t unit, uint32_t target);
    // Whether the unit's bound texture still has the sampler state made from `sampler`; otherwise the
    // caller sends it and this records it (forgetting other units' records of the same texture).
    bool samplerCurrent(uint32_t unit, const BoundSampler& sampler);
    // Whether the unit's texture environment was made from these inputs; records them when not.
    bool combinerCurrent(uint32_t unit, const uint32_t (&inputs)[kBoundCombinerInputs]);
    // The generic attribute array at the location, on (from the buffer at the offset) or off.
    void setAttributeArray(uint32_t location, uint32_t buffer, uintptr_t offset, int32_t stride, int32_t size,
                           uint32_t type, bool normalized);
    void setAttributeConstant(uint32_t location, const float (&value)[4]);
    // Turns off every generic array outside the mask.
    void disableAttributesOutside(uint32_t mask);

    Functions* m_functions = nullptr;
    WindowHandle m_window = 0;
    uintptr_t m_deviceContext = 0;
    uintptr_t m_context = 0;
    uint32_t m_drawFramebuffer = 0;
    uint32_t m_readFramebuffer = 0;
    // Whether the draw framebuffer holds the targets as they are set.
    bool m_targetsAttached = false;
    // Whether the conventional vertex arrays are all off (after a draw with programs).
    bool m_conventionalArraysOff = false;
    // The viewport's size (for the half-pixel shift of Direct3D's pixel centres).
    int32_t m_viewportWidth = 1;
    int32_t m_viewportHeight = 1;
    D3D9GlSurface* m_colors[4] = {};
    D3D9GlSurface* m_depth = nullptr;
};

} // namespace vireo::host
