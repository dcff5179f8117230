#pragma once
// OpenGLGraphicsDevice: the GraphicsDevice of renderer type 0, drawing through desktop OpenGL (the
// compatibility profile) on the contexts of the back end's registry (GlContextRegistry.h). Every GL call
// goes through the device's entry-point table (GlDeviceEntryPoints.h). The render-state setters keep caches
// and issue GL calls only for what changed; invalidateState forgets them (a context made current without
// keeping the caches does so too). Headless, the back end draws into the framebuffer object the window
// side names as the back buffer (GlFunctionTable.h), or into the context's own surface.

#include "core/containers/TreeMap.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/opengl/GlContextRegistry.h"

#include <array>
#include <cstdint>

namespace vireo {

// The feature flags the device's setters read, from the entry points the driver has.
struct GlDeviceFeatures {
    uint8_t hasBlendFuncSeparate = 0;
    uint8_t hasBlendSubtract = 0;
    uint8_t hasBlendMinMax = 0;
    uint8_t hasSeparateStencil = 0;
    uint8_t hasSRGBWrite = 0;
    uint8_t hasGlsl = 0;
};

// The flags of makeGlContextCurrent: 1 keeps the caches, 2 leaves the bindings alone.
inline constexpr uint32_t kGlContextKeepCaches = 1;
inline constexpr uint32_t kGlContextKeepBindings = 2;
inline constexpr uint32_t kGlContextFromDevice = 8;

// Makes the record's context current unless it is already (no driver call then), with the device's
// bindings and caches handled as the flags say; false with a report when the host refuses.
bool makeGlContextCurrent(GlContextRecord* context, uint32_t flags);
// makeGlContextCurrent under the device's thread ownership; unless skipNotify, the device is told so that a
// threaded front end switches on its render thread too.
bool activateGlContext(GlContextRecord* context, bool skipNotify, uint32_t flags);
// The buffer swap of the record's surface: 0, or the host's error code; null does nothing.
int32_t swapGlContextBuffers(GlContextRecord* context);

// The hook that makes the probe window and the master context when the device is created without one (the
// shell installs its window-side maker).
using GlProbeContextCreator = bool (*)();
void setGlProbeContextCreator(GlProbeContextCreator creator);

// The device on the master context (made through the hook when there is none); null when there is no
// context or a required entry point is missing.
GraphicsDevice* createOpenGLGraphicsDevice();

class OpenGLGraphicsDevice : public GraphicsDevice {
public:
    OpenGLGraphicsDevice();
    ~OpenGLGraphicsDevice() override;

    const GlDeviceFeatures& features() const { return glFeatures; }
    // Tests turn features off to see the fall-backs.
    GlDeviceFeatures& mutableFeatures() { return glFeatures; }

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
    void setSRGBWrite(bool enabled) override;
    bool getSRGBWrite() override;
    void setInvertCulling(bool invert) override;
    void setWireframe(bool wireframe) override;
    bool getWireframe() override;
    void setWorldMatrix(const Matrix4x4& matrix) override;
    void setViewMatrix(const Matrix4x4& matrix) override;
    void setProjectionMatrix(const Matrix4x4& matrix) override;
    void getWorldViewMatrix(Matrix4x4& out) override;
    const Matrix4x4* getWorldMatrix() override;
    void setNormalizationAndBackface(int32_t mode, bool backface) override;
    void setViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void getViewport(int32_t out[4]) override;
    void setScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void disableScissor() override;
    bool isScissorEnabled() override;
    void getScissorRect(int32_t out[4]) override;

    void immediateVertex(float x, float y, float z) override;
    void immediateNormal(float x, float y, float z) override;
    void immediateColor(float r, float g, float b, float a) override;
    void immediateTexCoordAll(float s, float t, float r) override;
    void immediateBegin(int32_t primitive) override;
    void immediateEnd() override;

    void endFrame() override;
    void present() override;
    void finishRendering() override;
    // Reads RGBA8 pixels of the bound framebuffer, bottom row first; false with a report for a rectangle
    // that is empty or not inside the screen.
    bool readPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* destination) override;
    void bindToThread(bool onRenderThread) override;

    // Every cache to its invalid marker and the GL state the caches assume.
    void resetStateCache();
    // The active context made current again with notification skipped.
    bool restoreActiveContext();
    // Drops the bindings an old context must not keep (textures, programs and buffers).
    void resetBindings();

private:
    struct BlendStateRecord {
        BlendStateDesc desc;
        uint32_t alphaFunction = 0;
    };
    struct DepthStateRecord {
        DepthStateDesc desc;
        uint32_t depthFunction = 0;
    };
    struct StencilStateRecord {
        StencilStateDesc desc;
        uint32_t front[4] = {};
        uint32_t back[4] = {};
    };
    struct RasterStateRecord {
        RasterStateDesc desc;
    };
    // Keyed by the descriptor's bytes, ordered as memcmp orders them.
    template <typename Desc> using DescKey = std::array<uint8_t, sizeof(Desc)>;

    void applyFrontFace();

    uint32_t renderFramebuffer = 0;
    uint32_t scratchFramebuffer = 0;
    GlDeviceFeatures glFeatures;

    // The caches (-1 / -1.0f: unknown).
    const BlendStateRecord* currentBlend = nullptr;
    const DepthStateRecord* currentDepth = nullptr;
    const StencilStateRecord* currentStencil = nullptr;
    const RasterStateRecord* currentRaster = nullptr;
    int32_t stencilReference = -1;
    int32_t depthFunctionIndex = -1;
    int32_t depthWrite = -1;
    int32_t blendingEnabled = -1;
    int32_t blendFactors[4] = {-1, -1, -1, -1};
    int32_t blendOperations[2] = {-1, -1};
    int32_t alphaFunctionIndex = -1;
    float alphaReference = -1.0f;
    int32_t colorWriteMask = -1;
    int32_t cullMode = -1;
    float polygonOffsetFactor = kPolygonOffsetUnknown;
    float polygonOffsetUnits = kPolygonOffsetUnknown;
    int32_t normalizationMode = -1;
    int32_t scissorState = -1;
    uint8_t backface = 0;
    uint8_t invertCulling = 0;
    static constexpr float kPolygonOffsetUnknown = -1.0e30f;

    TreeMap<DescKey<BlendStateDesc>, BlendStateRecord> blendStates;
    TreeMap<DescKey<DepthStateDesc>, DepthStateRecord> depthStates;
    TreeMap<DescKey<StencilStateDesc>, StencilStateRecord> stencilStates;
    TreeMap<DescKey<RasterStateDesc>, RasterStateRecord> rasterStates;
    Matrix4x4 glWorldMatrix;
};

} // namespace vireo
