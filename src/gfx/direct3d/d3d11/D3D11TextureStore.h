#pragma once
// The Direct3D 11 device's textures as the engine names them, by TextureId: one D3D11TextureRecord per id
// in the process-wide texture map (registerNativeTexture), holding the texture, its shader view, a further
// view adopted from a render surface and the eight-byte sampling key. Records come from a pool of blocks of
// 255 slots. Sampler states are shared: one per distinct key, made on first use; binding a texture sets its
// view and, through a per-stage and per-slot cache, its sampler.

#include "core/containers/TreeMap.h"
#include "core/memory/MemoryLabel.h"
#include "gfx/device/DeviceTypes.h"
#include "host/ComHolder.h"

#include <array>
#include <cstdint>

namespace vireo {

namespace host {
class ID3D11Resource;
class ID3D11ShaderResourceView;
class ID3D11View;
class ID3D11SamplerState;
} // namespace host

// Filter modes: point, bilinear, trilinear. Wrap modes: repeat, clamp.
inline constexpr uint8_t kD3D11FilterPoint = 0;
inline constexpr uint8_t kD3D11FilterBilinear = 1;
inline constexpr uint8_t kD3D11FilterTrilinear = 2;
inline constexpr uint8_t kD3D11WrapRepeat = 0;
inline constexpr uint8_t kD3D11WrapClamp = 1;
// Sampling-key flags: set by the texture-parameter setter, comparison sampling; the value of an adopted
// render-surface texture.
inline constexpr uint8_t kD3D11SamplingParamsSet = 0x1;
inline constexpr uint8_t kD3D11SamplingComparison = 0x2;
inline constexpr uint8_t kD3D11SamplingSurfaceTexture = 2;
// The level-of-detail range every sampler takes.
inline constexpr float kD3D11SamplerMinLod = -1000.0f;
inline constexpr float kD3D11SamplerMaxLod = 1000.0f;

struct D3D11SamplingKey {
    float mipBias = 0.0f;
    uint8_t filter = kD3D11FilterPoint;
    uint8_t wrap = kD3D11WrapRepeat;
    uint8_t anisotropy = 0;
    uint8_t flags = 0;
};
static_assert(sizeof(D3D11SamplingKey) == 8, "a sampling key is eight bytes");

struct D3D11TextureRecord {
    host::ID3D11Resource* texture = nullptr;
    host::ID3D11ShaderResourceView* shaderView = nullptr;
    host::ID3D11View* extraView = nullptr;
    D3D11SamplingKey sampling;
};

inline constexpr uint32_t kD3D11TextureRecordBlockSlots = 255;

// Blocks of 255 slots, each with its free list threaded through the first byte of its free slots.
class D3D11TextureRecordPool {
public:
    explicit D3D11TextureRecordPool(MemoryLabel label);
    ~D3D11TextureRecordPool();
    D3D11TextureRecordPool(const D3D11TextureRecordPool&) = delete;
    D3D11TextureRecordPool& operator=(const D3D11TextureRecordPool&) = delete;

    // A zeroed record (null when no block can be had).
    D3D11TextureRecord* allocate();
    // Null is ignored.
    void release(D3D11TextureRecord* record);
    void freeAllBlocks();
    uint32_t liveRecords() const { return m_live; }
    uint32_t blockCount() const;

private:
    struct Block;
    Block* addBlock();
    Block* findBlock(const D3D11TextureRecord* record);
    Block* m_first = nullptr;
    Block* m_allocationBlock = nullptr;
    Block* m_releaseBlock = nullptr;
    MemoryLabel m_label;
    uint32_t m_live = 0;
};

void createD3D11TextureRecordPool();
void destroyD3D11TextureRecordPool();
D3D11TextureRecordPool* getD3D11TextureRecordPool();

// The id's record, or null.
D3D11TextureRecord* findD3D11TextureRecord(TextureId texture);
// A new record for a texture made elsewhere (render surfaces), entered in the texture map; null when the
// pool gives none.
D3D11TextureRecord* adoptTexture(TextureId texture, host::ID3D11Resource* resource,
                                 host::ID3D11ShaderResourceView* shaderView, host::ID3D11View* extraView,
                                 bool isSurface);
// The record's slot goes back and the id leaves the map; the interface objects belong to someone else.
void dropD3D11TextureRecord(TextureId texture);
// A view made outside the engine becomes the id's texture: the view's resource, asked for its texture
// interface, and the view go into the id's record (the one it has, else a new one entered in the map),
// each holding a reference of the record's own, which deleting the id gives back. Null (nothing changed)
// for a null view or one whose resource is no texture, or when the pool gives no record.
D3D11TextureRecord* adoptShaderView(TextureId texture, host::ID3D11ShaderResourceView* view);
// A new record {the view's texture, the view}, with the same references, not entered in the map (the
// caller's to give back: releaseD3D11TextureRecord); null as above.
D3D11TextureRecord* recordFromView(host::ID3D11ShaderResourceView* view);
// A record of recordFromView: its references given back and its slot freed.
void releaseD3D11TextureRecord(D3D11TextureRecord* record);

class D3D11TextureStore {
public:
    D3D11TextureStore() = default;
    ~D3D11TextureStore();
    D3D11TextureStore(const D3D11TextureStore&) = delete;
    D3D11TextureStore& operator=(const D3D11TextureStore&) = delete;

    // The sampler of the key, made on a miss (null kept when the device refuses it).
    host::ID3D11SamplerState* getSamplerState(const D3D11SamplingKey& key);
    // Kind 0 point clamp, 1 bilinear clamp, 2 point repeat, 3 bilinear repeat.
    host::ID3D11SamplerState* getDefaultSamplerState(int32_t kind);
    // The id's view at the stage's slot and its sampler at the sampler slot (none below 0); false without a
    // record, or when the texture is the colour target being rendered to.
    bool bindTexture(int32_t stage, int32_t viewSlot, int32_t samplerSlot, TextureId texture, float mipBias);
    // The record's sampling key from the engine's values; null without a record.
    D3D11TextureRecord* setTextureSampling(TextureId texture, int32_t filter, int32_t wrap,
                                           int32_t anisotropy, uint8_t flagBit);
    // The record's objects untracked and released, its slot given back, the id out of the map.
    void deleteTexture(TextureId texture);
    void resetSamplerCaches();
    // Every sampler state released and forgotten.
    void clear();

    size_t samplerCount() const { return m_samplers.size(); }

private:
    TreeMap<std::array<uint8_t, sizeof(D3D11SamplingKey)>, host::ComHolder<host::ID3D11SamplerState>>
        m_samplers;
    host::ID3D11SamplerState* m_boundSamplers[6][32] = {};
};

} // namespace vireo
