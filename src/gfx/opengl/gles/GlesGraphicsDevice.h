#pragma once
// GlesGraphicsDevice: what the OpenGL ES 2 and OpenGL ES 3 devices share. The render-state objects and
// their setters with their caches, clears, transforms, viewport and scissor, the fixed-function values
// (lighting, material, colours, lights, fog, texture-coordinate generation, combiners) that the draw
// preparation turns into program uniforms, the preparation itself (the emulation program for the state,
// or the user program and its fog variant) and the immediate mode. The render targets, textures and
// buffers are each device's own: it tells the shared code through the few virtual hooks below.

#include "core/containers/DynamicArray.h"
#include "core/containers/TreeMap.h"
#include "core/log/Log.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/opengl/gles/GlesDeviceState.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vireo {

class GlesGpuProgram;
class PropertySheet;
struct TextureStage;
struct TextureUnitRecord;
// The texture stages of a pass without a program as the device runs them (copies of the stage records).
struct GlesTextureCombinerSet;
class GpuProgramParameters;

// The data of the user program's stage (1) in setResolvedStagePrograms: the head, then valueBytes bytes of
// the program's resolved values as its parameter table lays them out (GpuProgramParameters::prepareValues).
// The table belongs to the program's variant, which outlives every recorded call that names its program.
struct GlesResolvedProgramValues {
    const GpuProgramParameters* table = nullptr;
    uint64_t valueBytes = 0;
};

// The data of the fixed-function stage (0) in setResolvedStagePrograms: the head, then unitCount texture
// unit records, then unitCount constant colours, resolved from the property values at the call.
struct GlesResolvedCombiners {
    const GlesTextureCombinerSet* set = nullptr;
    int32_t unitCount = 0;
    int32_t padding = 0;
};

// One immediate-mode vertex: position, normal, colour (R in the lowest byte), 8 texture coordinates.
struct GlesImmediateVertex {
    float position[3];
    float normal[3];
    uint32_t color;
    float texCoords[8][3];
};
inline constexpr int32_t kImmediateVertexSize = 124;
static_assert(sizeof(GlesImmediateVertex) == kImmediateVertexSize);
inline constexpr int32_t kImmediateFlushVertices = 2044;
inline constexpr int32_t kGlesQuadListQuads = 2048;

// An immediate-mode batch of either ES vertex layout: the vertex being built, the vertices so far and the
// primitive they make.
template <typename Vertex> struct GlesImmediateBatch {
    Vertex current{};
    DynamicArray<Vertex> vertices;
    int32_t primitive = 0;

    void begin(int32_t kind) {
        primitive = kind;
        vertices.clear();
    }
    // True when the batch should be drawn before the next vertex: long enough, and on a whole primitive.
    bool fullBeforeVertex() const {
        const int32_t count = static_cast<int32_t>(vertices.size());
        const int32_t multiple = primitive == kTopologyTriangles ? 3 : 4;
        return count >= kImmediateFlushVertices && count % multiple == 0;
    }
    void addVertex(float x, float y, float z) {
        current.position[0] = x;
        current.position[1] = y;
        current.position[2] = z;
        vertices.push_back(current);
    }
    void setNormal(float x, float y, float z) {
        current.normal[0] = x;
        current.normal[1] = y;
        current.normal[2] = z;
    }
    void setColor(float r, float g, float b, float a) {
        const auto channel = [](float value) {
            return static_cast<uint32_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
        };
        current.color = channel(r) | (channel(g) << 8) | (channel(b) << 16) | (channel(a) << 24);
    }
    void setTexCoord(int32_t set, float s, float t, float r) {
        current.texCoords[set][0] = s;
        current.texCoords[set][1] = t;
        current.texCoords[set][2] = r;
    }
    // The coordinates of one of the eight units a caller may name; other units are reported.
    void setUnitTexCoord(int32_t unit, float s, float t, float r) {
        if (unit < 0 || unit >= 8) {
            VIREO_REPORT_ERROR("Immediate-mode texture coordinates name a unit above 7");
            return;
        }
        setTexCoord(unit, s, t, r);
    }
};

// Engine numbers to GL values, shared by both devices.
uint32_t glesBlendFactor(int32_t factor);
uint32_t glesBlendOperation(int32_t operation);
uint32_t glesCompareFunction(int32_t function);
uint32_t glesStencilOperation(int32_t operation);

class GlesGraphicsDevice : public GraphicsDevice {
public:
    ~GlesGraphicsDevice() override;

    GlesDeviceState& deviceState() { return glesState; }
    const GlesDeviceState& deviceState() const { return glesState; }
    // The GLSL version the generated programs take (200 or 300).
    int32_t glslVersion() const { return glslVersionNumber; }

    void invalidateState() override;
    void clear(uint32_t flags, const ColorRGBA& color, float depth, int32_t stencil) override;
    DeviceStateHandle createBlendState(const BlendStateDesc& desc) override;
    DeviceStateHandle createDepthState(const DepthStateDesc& desc) override;
    DeviceStateHandle createStencilState(const StencilStateDesc& desc) override;
    DeviceStateHandle createRasterState(const RasterStateDesc& desc) override;
    void setBlendState(DeviceStateHandle state, float alphaReference) override;
    void setRasterState(DeviceStateHandle state) override;
    void setDepthState(DeviceStateHandle state) override;
    void setStencilState(DeviceStateHandle state, int32_t reference) override;
    void setInvertCulling(bool invert) override;
    void setWorldMatrix(const Matrix4x4& matrix) override;
    void setViewMatrix(const Matrix4x4& matrix) override;
    void setProjectionMatrix(const Matrix4x4& matrix) override;
    void getWorldViewMatrix(Matrix4x4& out) override;
    const Matrix4x4* getWorldMatrix() override;
    const Matrix4x4* getProjectionMatrix() override;
    void setNormalizationAndBackface(int32_t mode, bool backface) override;
    void setFixedFunctionLighting(bool on, bool separateSpecular, int32_t colorMaterialMode) override;
    void setMaterial(const ColorRGBA& ambient, const ColorRGBA& diffuse, const ColorRGBA& specular,
                     const ColorRGBA& emissive, float shininess) override;
    void setColor(const ColorRGBA& color) override;
    void setViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void getViewport(int32_t out[4]) override;
    void setScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void disableScissor() override;
    bool isScissorEnabled() override;
    void getScissorRect(int32_t out[4]) override;
    void setTextureTransform(int32_t unit, int32_t dimension, int32_t texGenMode, bool identity,
                             const Matrix4x4& matrix) override;
    void disableLights(int32_t firstIndex) override;
    void setLight(int32_t index, const DeviceLightRecord& light) override;
    void setAmbient(const ColorRGBA& color) override;

    void immediateVertex(float x, float y, float z) override;
    void immediateNormal(float x, float y, float z) override;
    void immediateColor(float r, float g, float b, float a) override;
    void immediateTexCoordAll(float s, float t, float r) override;
    void immediateTexCoord(int32_t unit, float s, float t, float r) override;
    void immediateBegin(int32_t primitive) override;
    void immediateEnd() override;

    // The texture stages of a pass without a program: per unit the combiner words and the constant
    // colour; the units from count up stop generating coordinates.
    struct CombinerStage {
        uint32_t colorCombiner = 0;
        uint32_t alphaCombiner = 0;
        ColorRGBA constantColor = {0.0f, 0.0f, 0.0f, 0.0f};
        TextureId texture = 0;
        int32_t dimension = 2;
    };
    // A stage whose texture has no GL texture behind it (none set, or never uploaded) samples one white
    // texel, so that it leaves what it modulates unchanged.
    void applyTextureCombiners(int32_t count, const CombinerStage* stages);
    // A set of the stages, or null when the device cannot run that many (each unit needs a vertex attribute
    // besides position, colour and normal; the emulation has kMaxFixedFunctionTextureUnits units). The
    // values and flags are not needed here: the stages' textures are resolved when the set is applied.
    GlesTextureCombinerSet* createTextureCombiners(int32_t count, const TextureStage* stages,
                                                   const PropertySheet* values, bool lighting,
                                                   bool separateSpecular);
    // Frees the set and clears the pointer (null ignored).
    static void destroyTextureCombiners(GlesTextureCombinerSet** set);
    // Resolves every stage's texture and texture matrix through the property values and evaluates its
    // constant colour, then applies the set (setTextureCombinersWithUnitStates).
    using GraphicsDevice::setTextureCombiners;
    void setTextureCombiners(const GlesTextureCombinerSet* set, const PropertySheet* values);
    // The resolving half of setTextureCombiners: per stage its unit record and constant colour (the arrays
    // hold kMaxFixedFunctionTextureUnits); the stage count. Reads only the set and the values.
    static int32_t resolveTextureCombiners(const GlesTextureCombinerSet& set, const PropertySheet* values,
                                           TextureUnitRecord* states, ColorRGBA* colors);
    // Per unit (at most the device's texture units): the record's texture bound and its transform set, the
    // constant colour and the stage's combiner words stored; the emulation program is used again.
    void setTextureCombinersWithUnitStates(const GlesTextureCombinerSet* set, const TextureUnitRecord* states,
                                           const ColorRGBA* colors);
    // A user program for the next draws (null: the fixed-function emulation again).
    void bindUserProgram(GlesGpuProgram* program);
    // The programs of the six stages with their parameter tables and value blocks: a usable user program in
    // the vertex stage (1) is bound for the next draws and keeps that stage's values (a block of the size
    // its table gives, GlesGpuProgram::setValueStream; no table keeps the values it had); anything else
    // there, or nothing, returns to the fixed-function emulation.
    void setGpuPrograms(GpuProgram* const programs[kShaderStageCount],
                        const GpuProgramParameters* const tables[kShaderStageCount],
                        const uint8_t* const values[kShaderStageCount]);
    // A pass's programs as the shader back end resolved them (on the calling thread, or recorded by a front
    // end and replayed on its render thread): the user program of stage 1 bound through setGpuPrograms
    // (null: the emulation) with its resolved values (GlesResolvedProgramValues), and the fixed-function
    // combiners of stage 0
    // (GlesResolvedCombiners) applied when given. Values that do not match their size are refused with a
    // report.
    void setResolvedStagePrograms(const GpuProgramList* const lists[kShaderStageCount],
                                  GpuProgram* const programs[kShaderStageCount],
                                  const int32_t blobSizes[kShaderStageCount],
                                  const void* const blobs[kShaderStageCount]) override;
    // Makes a user program from a combined GLSL source; the caller deletes it.
    GlesGpuProgram* createGlesProgram(const String& source);
    // The program factory's part on this device: a text with the OpenGL ES tag becomes a user program
    // (its tag taken off); other texts go to the installed factory.
    GpuProgram* createProgramFromSource(const String& source, int32_t kind) override;
    // The GL program of the user program's variant for the fog mode (getFogVariant; the base variant for a
    // negative mode); 0 for a program that is no user program of the OpenGL ES devices.
    uint32_t prepareGpuProgramVariant(GpuProgram* program, int32_t fogMode) override;
    // After a context re-creation: every user program forgets its GL names and builds its base variant
    // again (fog variants follow on demand).
    void rebuildUserPrograms();

    // Right before every draw: render targets bound, built-in values filled, the program for the state
    // bound and its built-in matrices uploaded.
    void prepareDraw(bool immediate);
    // With a user program bound: every entry of the device's material property block to the program's
    // parameter of its name (a texture bound on its sampler's unit, a value uploaded); the block is then
    // empty, so that the next object's draw does not take this one's values.
    void applyPendingProgramParameters(int32_t fogMode);
    bool anyUnitGeneratesFromPosition() const;
    bool anyUnitGeneratesFromNormal() const;
    bool unitGeneratesFromPosition(int32_t unit) const;
    bool unitGeneratesFromNormal(int32_t unit) const;
    // A unit below the active count while no user program is bound: the units the texture-coordinate
    // generation queries answer for.
    bool isActiveFixedFunctionUnit(int32_t unit) const;
    // Whether a program stands for the stage: any stage while a user program is bound.
    bool isShaderStageActive(int32_t) const { return glesState.userProgram != nullptr; }

    // ---- what each device gives the shared code ----
    // Binds the current render targets when they are not bound yet.
    virtual void flushRenderTargets() = 0;
    // False when the current colour target cannot be written (a depth-only target).
    virtual bool isCurrentColorTargetWritable() { return true; }
    virtual bool isCurrentColorTargetMultisampled() { return false; }
    // Binds the texture of the id to the unit (the texture map's GL name).
    virtual void bindTextureToUnit(int32_t unit, TextureId texture, int32_t dimension) = 0;
    // Writes the bytes into streaming space and leaves it bound as GL_ARRAY_BUFFER; base is the pointer
    // the attribute arrays take (an offset into the bound buffer, or client memory). False when no space
    // could be had (the batch is not drawn).
    virtual bool streamImmediateVertices(const void* data, uint32_t size, const uint8_t*& base) = 0;

protected:
    GlesGraphicsDevice(RendererType type, int32_t glslVersion);

    // What a device's blend setter makes of its driver: whether a partial write mask with blending becomes
    // the full mask on a multisampled target (the workaround flag's renderers), and whether the min and max
    // equations are issued only where the capabilities offer them.
    struct GlesBlendRules {
        bool partialMaskMultisampleWorkaround = false;
        bool minMaxNeedsSupport = true;
    };
    // The blend setter's body under the rules.
    void applyBlendState(DeviceStateHandle state, float reference, const GlesBlendRules& rules);
    // The clear of the targets bound now (a colour clear is dropped where the colour target cannot be
    // written).
    void clearBoundTargets(uint32_t flags, const ColorRGBA& color, float depth, int32_t stencil);
    // The rectangles kept (the viewport also process-wide), without telling the driver.
    void storeViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    void enableAndStoreScissor(int32_t x, int32_t y, int32_t width, int32_t height);

    // The vector and matrix values the draw preparation computes.
    void fillBuiltinVectors();
    // The built-in matrices the program reads (a mask of matrix indices: bit i for matrix i), from the
    // current transforms.
    void computeBuiltinMatrices(uint32_t mask);
    void applyFrontFace();
    // Every cache to unknown (the GL side follows at the next setter).
    void resetCaches();
    // The texture unit that glActiveTexture selected last (-1 unknown).
    int32_t activeTextureUnit = -1;
    // Binds the device's 1 x 1 white texture of stages without a texture to the unit, making it on first
    // use.
    void bindMissingTextureStandIn(int32_t unit);
    // Deletes the stand-in (with the GL still there) or forgets it (its context is gone).
    void releaseMissingTextureStandIn(bool contextLost);
    uint32_t missingTextureStandIn = 0;

    struct BlendStateRecord {
        BlendStateDesc desc;
    };
    struct DepthStateRecord {
        DepthStateDesc desc;
    };
    struct StencilStateRecord {
        StencilStateDesc desc;
    };
    struct RasterStateRecord {
        RasterStateDesc desc;
    };
    template <typename Desc> using DescKey = std::array<uint8_t, sizeof(Desc)>;

    GlesDeviceState glesState;
    int32_t glslVersionNumber = 200;

    // Caches.
    uint8_t frontFaceBackface = 0;
    uint8_t frontFaceInvert = 0;
    int32_t normalizationMode = 0;
    int32_t scissorState = -1;
    int32_t blendEnabled = -1;
    int32_t blendFactors[4] = {-1, -1, -1, -1};
    int32_t blendEquations[2] = {-1, -1};
    int32_t alphaTestFunction = -1;
    float alphaTestReference = -1.0f;
    int32_t colorMaskCache = -1;
    int32_t cullModeCache = -1;
    float depthBiasCache = -1.0e30f;
    float slopeBiasCache = -1.0e30f;
    int32_t depthTestCache = -1;
    int32_t depthFunctionCache = -1;
    int32_t depthWriteCache = -1;
    ColorRGBA materialAmbient = {1, 1, 1, 1};
    ColorRGBA materialDiffuse = {1, 1, 1, 1};
    ColorRGBA materialSpecular = {1, 1, 1, 1};
    ColorRGBA materialEmissive = {0, 0, 0, 1};
    float materialShininess = 0.0f;
    ColorRGBA constantColor = {1, 1, 1, 1};
    ColorRGBA ambientColor = {0, 0, 0, 0};
    int32_t viewportRect[4] = {};
    int32_t scissorRectangle[4] = {};
    const BlendStateRecord* currentBlend = nullptr;
    float currentAlphaReference = -1.0f;
    const DepthStateRecord* currentDepth = nullptr;
    const StencilStateRecord* currentStencil = nullptr;
    const RasterStateRecord* currentRaster = nullptr;
    int32_t stencilReference = -1;
    uint8_t renderTargetsBound = 0;

    TreeMap<DescKey<BlendStateDesc>, BlendStateRecord> blendStates;
    TreeMap<DescKey<DepthStateDesc>, DepthStateRecord> depthStates;
    TreeMap<DescKey<StencilStateDesc>, StencilStateRecord> stencilStates;
    TreeMap<DescKey<RasterStateDesc>, RasterStateRecord> rasterStates;

    // Immediate mode.
    GlesImmediateBatch<GlesImmediateVertex> immediateBatch;
    uint16_t quadIndexList[kGlesQuadListQuads * 6] = {};
};

// The process-wide copy of the viewport the render-target binding re-issues.
const int32_t* getGlesViewport();

} // namespace vireo
