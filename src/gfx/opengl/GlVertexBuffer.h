#pragma once
// The vertex buffers of the desktop OpenGL device: a mesh's streams in one array buffer object and its
// 16-bit indices in an element buffer object, drawn through the client arrays the pass's vertex-input
// bindings name (the device caches the array enables and the buffer bindings). Long index ranges are drawn
// in pieces of at most kGlMaxIndicesPerDraw indices; a strip's next piece starts two indices back (a line
// strip's one), so no primitive is lost at a seam.

#include "gfx/device/VertexBuffer.h"

#include <cstdint>

namespace vireo {

class OpenGLGraphicsDevice;

inline constexpr uint32_t kGlMaxIndicesPerDraw = 65535;

// The GL primitive mode of a device topology (triangles for a value outside the six).
uint32_t glModeForTopology(int32_t topology);

class GlVertexBuffer : public VertexBuffer {
public:
    explicit GlVertexBuffer(OpenGLGraphicsDevice& device);
    ~GlVertexBuffer() override;

    void updateVertexData(const VertexDataDescriptor& data) override;
    void updateIndexData(const IndexDataDescriptor& indices) override;
    void draw(const VertexInputBindings& bindings, uint32_t firstIndexByte, uint32_t indexCount,
              int32_t topology, uint32_t firstVertex, uint32_t vertexCount) override;
    void drawCustomIndices(const VertexInputBindings& bindings, const uint16_t* indices, uint32_t indexCount,
                           int32_t topology, uint32_t rangeBegin, uint32_t rangeEnd,
                           uint32_t drawnVertexCount) override;
    bool lockStream(StreamWriteWindow& window, int stream) override;
    void unlockStream(int stream) override;
    int32_t deviceMemoryBytes() const override;

    // The draw calls the last draw issued (its pieces).
    int32_t getLastDrawCalls() const { return lastDrawCalls; }

private:
    void drawRange(const VertexInputBindings& bindings, const uint16_t* indices, uint32_t indexCount,
                   int32_t topology, uint32_t vertexCount);

    OpenGLGraphicsDevice& device;
    VertexChannelLayout layout{};
    uint32_t vertexCount = 0;
    uint32_t vertexBuffer = 0;
    uint32_t indexBuffer = 0;
    uint32_t vertexBytes = 0;
    uint32_t indexBytes = 0;
    int32_t lastDrawCalls = 0;
};

} // namespace vireo
