#pragma once
// The Direct3D 9 device's textures as the engine names them, by TextureId: one D3D9TextureRecord per id in
// the process-wide texture map (registerNativeTexture), holding the native texture and the sampler state
// that goes with it (Direct3D 9 sets filtering and addressing per sampler). Records come from a pool of
// blocks of 255 slots. The uploads of 2D, cube and volume textures and of sub-rectangles create the native
// texture (managed pool) when the id has none and write every level through its locks.
//
// Uploads read only the bytes the caller names: the levels the size, count and format imply are summed
// first, and data shorter than them is refused with a report before a byte is read.

#include "core/memory/MemoryLabel.h"
#include "gfx/device/DeviceTypes.h"
#include "host/d3d9/D3D9Types.h"

#include <cstdint>

namespace vireo {

namespace host {
class IDirect3DBaseTexture9;
} // namespace host

class D3D9GraphicsDevice;

struct D3D9TextureRecord {
    host::IDirect3DBaseTexture9* texture = nullptr;
    uint32_t addressMode = host::D3DTADDRESS_CLAMP;
    uint32_t minFilter = host::D3DTEXF_POINT;
    uint32_t magFilter = host::D3DTEXF_POINT;
    uint32_t mipFilter = host::D3DTEXF_NONE;
    int32_t maxAnisotropy = 1;
    int32_t srgbRead = 0;
};

// The slots of one pool block.
inline constexpr uint32_t kD3D9TextureRecordBlockSlots = 255;

// The pool of texture records: blocks of 255 slots, each block with its free list threaded through the
// first byte of its free slots.
class TextureRecordPool {
public:
    explicit TextureRecordPool(MemoryLabel label);
    ~TextureRecordPool();
    TextureRecordPool(const TextureRecordPool&) = delete;
    TextureRecordPool& operator=(const TextureRecordPool&) = delete;

    // A free slot (null when no block can be had); its contents are left as they were.
    D3D9TextureRecord* allocate();
    void release(D3D9TextureRecord* record);
    // Records handed out and not released.
    uint32_t liveRecords() const { return m_live; }
    uint32_t blockCount() const;

private:
    struct Block;
    Block* addBlock();
    Block* m_first = nullptr;
    Block* m_current = nullptr;
    Block* m_last = nullptr;
    MemoryLabel m_label;
    uint32_t m_live = 0;
};

// The process-wide pool (made by the first request, or by createTextureRecordPool at start-up).
void createTextureRecordPool();
void destroyTextureRecordPool();
TextureRecordPool* getTextureRecordPool();

// A record with the default sampler state (null when the pool gives none).
D3D9TextureRecord* newTextureRecord(host::IDirect3DBaseTexture9* texture);
void registerNativeTextureRecord(TextureId id, host::IDirect3DBaseTexture9* texture);
D3D9TextureRecord* findNativeTextureRecord(TextureId id);
host::IDirect3DBaseTexture9* findD3D9NativeTexture(TextureId id);
// An existing record takes the texture (keeping its sampler state); otherwise a new record is registered.
void attachNativeTexture(TextureId id, host::IDirect3DBaseTexture9* texture);
// The record goes back to the pool and the id leaves the map; the native texture is not touched.
void dropTextureRecord(TextureId id);
// The native texture (untracked, released) and the record go; the id leaves the map.
void deleteNativeTexture(TextureId id);
// Sampler state from the engine's filter (0 point, 1 bilinear, 2 trilinear), wrap (0 repeat, 1 clamp, 2
// mirror), anisotropy, whether the texture has mips and its colour space (1 and 2: sRGB).
void setTextureRecordParams(TextureId id, int32_t dimension, int32_t filter, int32_t wrap, int32_t anisotropy,
                            bool hasMips, int32_t colorSpace);
// Binds the id's texture to the stage's sampler (stage 1 vertex: 257 + unit; 2 pixel: unit; else 0) with
// its sampler state; false when the id has no record.
bool applyTextureToSampler(int32_t stage, int32_t unit, TextureId id);
// The native sampler of a stage's unit.
uint32_t d3d9SamplerForStage(int32_t stage, int32_t unit);

void uploadD3D9Texture2D(TextureId id, int32_t dimension, const void* data, int32_t dataSize, int32_t width,
                         int32_t height, int32_t format, int32_t mipCount, int32_t skippedMips);
void uploadD3D9TextureSubImage(TextureId id, const void* data, int32_t dataSize, int32_t level, int32_t x,
                               int32_t y, int32_t width, int32_t height, int32_t format);
void uploadD3D9TextureCube(TextureId id, const void* data, int32_t dataSize, int32_t faceStride, int32_t edge,
                           int32_t format, int32_t mipCount);
void uploadD3D9Texture3D(TextureId id, const void* data, int32_t dataSize, int32_t width, int32_t height,
                         int32_t depth, int32_t format, int32_t mipCount);

} // namespace vireo
