#pragma once
// GPU skinning on the Direct3D 11 device (feature level 10.0 and above): a skinning vertex program applies
// the bone matrices to the source vertices, and a geometry stage made with stream output from the same
// bytecode streams its outputs into stream 0 of the mesh's destination vertex buffer, drawn as points with
// depth and stencil off and nothing rasterised. One D3D11GpuSkin per skinned mesh instance
// (GraphicsDevice::createGpuSkinningBuffer); the programs are cached process-wide by key until the device
// goes (shutdownGpuSkinning). Skins of one batch share the saved pipeline state: the first saves the
// shaders, topology and vertex constant buffer 0, the one called with endOfBatch restores them.

#include "gfx/device/GpuSkinningBuffer.h"
#include "host/ComHolder.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

namespace host {
class ID3D11Buffer;
class ID3D11VertexShader;
class ID3D11GeometryShader;
class ID3D11InputLayout;
} // namespace host

class D3D11GraphicsDevice;
class InputLayoutCache;
struct Matrix4x4;

// Bone-matrix capacities: at least 32, powers of two; the bucket is log2(capacity) - 5, at most 5, so the
// programs read at most 1,024 matrices.
inline constexpr int32_t kD3D11SkinMinimumBones = 32;
inline constexpr int32_t kD3D11SkinBucketCount = 6;
inline constexpr int32_t kD3D11SkinMaximumBones = kD3D11SkinMinimumBones << (kD3D11SkinBucketCount - 1);
// Bytes of one bone matrix in the constant buffer: the matrix's first three rows.
inline constexpr uint32_t kD3D11SkinMatrixBytes = 48;

struct SkinningProgram {
    host::ComHolder<host::ID3D11VertexShader> vertexShader;
    host::ComHolder<host::ID3D11GeometryShader> streamShader;
    // Owned by the device's input-layout cache.
    host::ID3D11InputLayout* layout = nullptr;
};

class D3D11GpuSkin final : public GpuSkinningBuffer {
public:
    explicit D3D11GpuSkin(D3D11GraphicsDevice& device);
    // Releases the bone data, source and bone matrix buffers.
    ~D3D11GpuSkin() override;

    // Vertex count x source stride bytes of vertexData into the source buffer and the influence records into
    // the bone data buffer; a buffer of unchanged size is written only when force is set.
    void setSourceVertices(const void* vertexData, const void* boneData, bool force);
    // The first count matrices (each as its first three rows) into the bone matrix buffer, whose capacity is
    // max(count, 32) rounded up to a power of two and never shrinks. Counts above kD3D11SkinMaximumBones are
    // refused with a report (the skin then draws nothing until a count that fits).
    void setBones(int32_t count, const Matrix4x4* matrices);
    // Skins the vertices into the destination's stream 0; endOfBatch restores the state the batch saved.
    void skin(bool endOfBatch);

    host::ID3D11Buffer* sourceBuffer() const { return m_source; }
    host::ID3D11Buffer* boneDataBuffer() const { return m_boneData; }
    host::ID3D11Buffer* boneMatrixBuffer() const { return m_boneMatrices; }
    int32_t boneCapacity() const { return m_boneCapacity; }
    // Bytes of one vertex's influence record: 4 for one bone, 16 for two, 32 for four.
    uint32_t boneDataStride() const;

private:
    D3D11GraphicsDevice& m_device;
    host::ComHolder<host::ID3D11Buffer> m_source;
    host::ComHolder<host::ID3D11Buffer> m_boneData;
    host::ComHolder<host::ID3D11Buffer> m_boneMatrices;
    int32_t m_boneCapacity = 0;
    uint8_t m_bonesRefused = 0;
};

// The buffer (made or remade when absent or of another byte width: dynamic, vertex buffer, CPU write) with
// size bytes of data written by a discarding map; one of the right size is left as it is unless force is
// set. Null when it cannot be made (reported).
host::ID3D11Buffer* uploadDynamicBuffer(host::ID3D11Buffer* buffer, uint32_t size, const void* data,
                                        bool force);
// The cached program of the key, made on first use; null for a channel set other than positions,
// positions with normals, with normals and tangents, or with tangents, or when a shader cannot be made.
const SkinningProgram* getSkinningProgram(InputLayoutCache& layouts, uint32_t channels,
                                          int32_t bonesPerVertex, int32_t bucket);
// The bucket of a bone-matrix capacity.
int32_t skinningBucket(int32_t capacity);
// Every cached program's shaders released and the cache emptied; the saved state and the depth-off state
// released too.
void shutdownGpuSkinning();
int32_t d3d11SkinningProgramCount();

// The skinning vertex program of (channels, bones per vertex, bucket clamped to 0-5) and its byte size
// (null and 0 for a channel set or bone count without one). Made on first use and kept until
// releaseSkinningBytecode.
const uint8_t* findSkinningBytecode(uint32_t channels, int32_t bonesPerVertex, int32_t bucket, size_t* size);
void releaseSkinningBytecode();

} // namespace vireo
