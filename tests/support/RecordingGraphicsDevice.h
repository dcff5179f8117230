#pragma once
// RecordingGraphicsDevice: the null device with a memory. Every state-changing or drawing call it receives
// from outside (not the calls its own defaults make on themselves) is appended to a list as a name and the
// arguments that matter, written out as text, so a test can compare the exact sequence of device calls of a
// render with a list written out by hand. Queries (getters) answer as on the null device and are not
// recorded: they change nothing.
//
// Chunks drawn from the device's streaming buffer are kept apart from the call list (the render sequences
// written out by hand leave them out), each with its channel mask, topology, vertex count and a copy of its
// vertex bytes (and indices), so a test can read back the geometry that camera-space effects built.
//
// Arguments are written with formatRecordedFloat (shortest round-trip form of a float) and matrices with
// formatRecordedMatrix (16 values, column-major), so a test builds the expected texts with the same
// functions.

#include "gfx/device/NullGraphicsDevice.h"

#include <string>
#include <vector>

namespace vireo {

struct RecordedDeviceCall {
    std::string name;
    std::string arguments;

    // "name(arguments)".
    std::string text() const { return name + "(" + arguments + ")"; }
    bool operator==(const RecordedDeviceCall& other) const = default;
};

std::string formatRecordedFloat(float value);
std::string formatRecordedMatrix(const Matrix4x4& matrix);
std::string formatRecordedColor(const ColorRGBA& color);
// The sum of the bytes as text, or "null" for no data.
std::string formatRecordedBytes(const void* data, int32_t size);

// One chunk of the streaming buffer as it was drawn, and how many calls were recorded before it.
struct RecordedChunkDraw {
    size_t callsBefore = 0;
    uint32_t channelMask = 0;
    uint32_t topology = 0;
    uint32_t vertexCount = 0;
    std::vector<uint8_t> vertices;
    // The chunk's 16-bit indices, for the kinds that take them.
    std::vector<uint16_t> indices;
};

class RecordingGraphicsDevice : public NullGraphicsDevice {
public:
    RecordingGraphicsDevice() = default;
    ~RecordingGraphicsDevice() override;

    const std::vector<RecordedDeviceCall>& getRecordedCalls() const { return recordedCalls; }
    // The calls as "name(arguments)" texts, in order.
    std::vector<std::string> getRecordedTexts() const;
    // The call names only, in order.
    std::vector<std::string> getRecordedNames() const;
    void clearRecordedCalls() { recordedCalls.clear(); }
    // Recording is on from construction; while off, calls pass through unrecorded.
    void setRecording(bool on) { recording = on; }
    // The streaming-buffer chunks drawn (while recording), in order.
    const std::vector<RecordedChunkDraw>& getDrawnChunks() const { return drawnChunks; }
    void clearDrawnChunks() { drawnChunks.clear(); }

    void invalidateState() override;
    void clear(uint32_t flags, const ColorRGBA& color, float depth, int32_t stencil) override;
    void setInvertProjectionMatrix(bool invert) override;
    void setBlendState(DeviceStateHandle state, float alphaReference) override;
    void setRasterState(DeviceStateHandle state) override;
    void setDepthState(DeviceStateHandle state) override;
    void setStencilState(DeviceStateHandle state, int32_t reference) override;
    void setSRGBWrite(bool enabled) override;
    void setInvertCulling(bool invert) override;
    void setWireframe(bool wireframe) override;
    void setWorldMatrixAndType(const Matrix4x4& matrix, uint32_t type) override;
    void setWorldMatrix(const Matrix4x4& matrix) override;
    void setViewMatrix(const Matrix4x4& matrix) override;
    void setProjectionMatrix(const Matrix4x4& matrix) override;
    void setStateVectorW(float w) override;
    void setNormalizationAndBackface(int32_t mode, bool backface) override;
    void setFixedFunctionLighting(bool on, bool separateSpecular, int32_t colorMaterialMode) override;
    void setMaterial(const ColorRGBA& ambient, const ColorRGBA& diffuse, const ColorRGBA& specular,
                     const ColorRGBA& emissive, float shininess) override;
    void setColor(const ColorRGBA& color) override;
    void setViewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void setScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void disableScissor() override;
    void setTexture(int32_t stage, int32_t unit, int32_t sampler, TextureId texture, int32_t dimension,
                    float mipBias) override;
    void setMaterialPropertyBlock(const MaterialPropertyBlock* block) override;
    void setStagePrograms(const StageProgramSet& programs, int32_t variant) override;
    void disableLights(int32_t firstIndex) override;
    void setLight(int32_t index, const DeviceLightRecord& light) override;
    void setAmbient(const ColorRGBA& color) override;
    void enableFog(const FogRecord& fog) override;
    void disableFog() override;
    VertexBuffer* createVertexBuffer() override;
    void setRenderTargets(int32_t colorCount, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                          int32_t mipLevel, int32_t cubeFace, uint32_t flags) override;
    void setRenderTargetsWithoutFlags(int32_t colorCount, const RenderSurfaceHandle* colors,
                                      RenderSurfaceHandle depth, int32_t mipLevel, int32_t cubeFace) override;
    void discardContents(RenderSurfaceHandle* surface) override;
    void markBoundSurfacesUndefined() override;
    void beginFrame() override;
    void endFrame() override;
    void presentFrame(const PresentParameters* parameters) override;
    void setTextureCombiners(int32_t value, const char* text) override;
    void immediateBegin(int32_t primitive) override;
    void immediateEnd() override;
    void setStereoTarget(int32_t eye) override;
    void setUnorderedAccessBuffer(int32_t index, ComputeHandle buffer) override;
    // Recorded with the index and whether a surface is given.
    void setUnorderedAccessSurface(int32_t index, RenderSurfaceHandle surface) override;
    void drawGeneratedVertices(int32_t topology, int32_t vertexCount, int32_t instanceCount) override;
    void drawGeneratedVerticesIndirect(int32_t topology, ComputeHandle buffer, int32_t byteOffset) override;
    // The context is recorded by its address.
    void makeContextCurrent(GlContextRecord* context) override;
    // Uploads are recorded with the texture, the size and a sum of the data's bytes ("null" for no data).
    void uploadTexture2D(TextureId texture, int32_t dimension, const void* data, int32_t dataSize,
                         int32_t width, int32_t height, int32_t format, int32_t mipCount, int32_t flags,
                         int32_t skippedMips, int32_t usageMode, int32_t colorSpace) override;
    void uploadTextureTile(TextureId texture, int32_t tileX, int32_t tileY, int32_t mipLevel,
                           const void* data, int32_t dataSize, int32_t rowPitch) override;

    // Called by the device's vertex buffers for each draw.
    void recordDraw(const char* name, std::string arguments);
    // Called by the streaming buffer for each chunk it draws.
    void recordChunkDraw(RecordedChunkDraw draw);
    DynamicVertexBuffer* getDynamicVertexBuffer() override;

private:
    // Records a call received from outside; calls the device makes on itself while one is running (a
    // base default forwarding to another operation) are left out.
    class CallScope {
    public:
        CallScope(RecordingGraphicsDevice& device, const char* name, std::string arguments);
        ~CallScope() { --device.callDepth; }
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        RecordingGraphicsDevice& device;
    };

    std::vector<RecordedDeviceCall> recordedCalls;
    std::vector<RecordedChunkDraw> drawnChunks;
    NullDynamicVertexBuffer* recordingDynamicBuffer = nullptr;
    int32_t callDepth = 0;
    bool recording = true;
};

// Builds the recording device with the device label, for setGraphicsDevice.
RecordingGraphicsDevice* createRecordingGraphicsDevice();

} // namespace vireo
