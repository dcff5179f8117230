#pragma once
// GpuSkinningBuffer: the base of the back ends' GPU skinning objects
// (GraphicsDevice::createGpuSkinningBuffer). The engine's skinning code describes the mesh once (vertex
// count, skinned channels, source stride, bones per vertex with their influence records, and the vertex
// buffer the skinned vertices go to); the back end reads the description through the getters. The
// threaded front end wraps the back end's object in a proxy that forwards the description to it.

#include <cstdint>

namespace vireo {

class VertexBuffer;

// Skinned channels.
inline constexpr uint32_t kGpuSkinPositions = 1;
inline constexpr uint32_t kGpuSkinNormals = 2;
inline constexpr uint32_t kGpuSkinTangents = 0x20;
// The most bone matrices one skin takes in a call.
inline constexpr int32_t kMaxGpuSkinningBones = 65536;

class GpuSkinningBuffer {
public:
    GpuSkinningBuffer() = default;
    virtual ~GpuSkinningBuffer() = default;
    GpuSkinningBuffer(const GpuSkinningBuffer&) = delete;
    GpuSkinningBuffer& operator=(const GpuSkinningBuffer&) = delete;

    // Source vertices: position (3 floats), then the normal (3 floats) and the tangent (4 floats) when
    // skinned, sourceStride bytes each. Influences: one record per vertex (an int32 bone index for one bone,
    // the weights and then the indices for two or four).
    virtual void describe(int32_t vertices, uint32_t channels, int32_t stride, int32_t bones,
                          const void* influences, VertexBuffer* output) {
        vertexCount = vertices;
        channelFlags = channels;
        sourceStride = stride;
        bonesPerVertex = bones;
        boneInfluences = influences;
        destination = output;
    }
    // The buffer the skinned vertices go to, alone (the render thread sets the back end's own buffer).
    virtual void setDestination(VertexBuffer* output) { destination = output; }

    virtual int32_t getVertexCount() const { return vertexCount; }
    virtual uint32_t getChannelFlags() const { return channelFlags; }
    virtual int32_t getSourceStride() const { return sourceStride; }
    virtual VertexBuffer* getDestination() const { return destination; }
    virtual int32_t getBonesPerVertex() const { return bonesPerVertex; }
    virtual const void* getBoneInfluences() const { return boneInfluences; }

private:
    int32_t vertexCount = 0;
    uint32_t channelFlags = 0;
    int32_t sourceStride = 0;
    int32_t bonesPerVertex = 0;
    const void* boneInfluences = nullptr;
    VertexBuffer* destination = nullptr;
};

} // namespace vireo
