/*
 * Keeps one pooled record per texture id, holding the Direct3D 9 texture and the sampler settings
 * to bind it with, and fills those textures from 2D, sub-rectangle, cube and volume uploads. A
 * full upload checks its data size, picks a StorageLevelWriter for the source format, reuses or
 * recreates the id's texture, then locks, writes and unlocks each level in turn. Sampler settings
 * live in the record, not in the texture, so they outlast a change of the texture's shape.
 * setTextureRecordParams needs the record to exist already, and applyTextureToSampler sends
 * texture and settings to the device together. The pool and the id map are shared by all of this
 * without locking here.
 */
#include "gfx/direct3d/d3d9/D3D9TextureStorage.h"

#include "core/log/Assert.h"
#include "core/log/Log.h"
#include "core/memory/ExternalAllocations.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/TextureUploadSize.h"
#include "gfx/direct3d/d3d9/D3D9Caps.h"
#include "gfx/direct3d/d3d9/D3D9DeviceCreation.h"
#include "gfx/direct3d/d3d9/D3D9Runtime.h"
#include "gfx/images/BlockDecoding.h"
#include "gfx/images/PixelFormat.h"
#include "gfx/images/TextureFormat.h"
#include "host/d3d9/D3D9Interfaces.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vireo {

using namespace host;

// ---- the record pool ----

struct TextureRecordPool::Block {
    // Raw storage for records. A taken slot holds a live record, a free one holds just the link
    // byte of the free list.
    D3D9TextureRecord slots[kD3D9TextureRecordBlockSlots];
    Block* next;
    // Index of the head of the block's free list; it has meaning only while freeCount is above 0.
    // Both are bytes, so kD3D9TextureRecordBlockSlots must not exceed 255.
    uint8_t firstFree;
    uint8_t freeCount;
};

namespace {

// Null until createTextureRecordPool runs, which newTextureRecord also does on demand.
TextureRecordPool* g_textureRecordPool = nullptr;

// A free slot's first byte holds the index of the next free one.
uint8_t& storageNextFree(D3D9TextureRecord& slot) {
    // The link overwrites part of the record, so a released record must not be read again, and a
    // slot handed out must be reset before use.
    return *reinterpret_cast<uint8_t*>(&slot);
}

// The address mode of wrap mode + 1 (-1 unknown, 0 repeat, 1 clamp, 2 mirror).
constexpr uint32_t kStorageAddressModes[4] = {D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP,
                                              D3DTADDRESS_MIRROR};
// The minification and magnification filter, and the mip filter, of filter modes 0 point, 1 bilinear and 2
// trilinear.
constexpr uint32_t kStorageFilters[3] = {D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_LINEAR};
// Bilinear takes the nearest mip level; only trilinear blends between two levels.
constexpr uint32_t kStorageMipFilters[3] = {D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_LINEAR};
// Storage of a mip chain against its top level: 4/3, rounded up.
constexpr double kStorageMipChainFactor = 4.0 / 3.0;
constexpr const char* kStorageDevice = "Direct3D 9";

// The texture's address is the key of the entry, and storageRelease removes the entry by the same
// address. Each texture created by the uploads below is tracked once, right after its creation
// succeeds.
void storageTrack(const IDirect3DBaseTexture9* texture, uint64_t bytes) {
    trackExternalAllocation(ExternalAllocationKind::NativeObject, reinterpret_cast<uintptr_t>(texture),
                            static_cast<size_t>(bytes), nullptr, __FILE__, __LINE__);
}

void storageRelease(IDirect3DBaseTexture9* texture) {
    // Untracked before the Release: once the object is gone its address may be handed out again,
    // and the entry must not be mistaken for the new object's.
    untrackExternalAllocation(ExternalAllocationKind::NativeObject, reinterpret_cast<uintptr_t>(texture),
                              __FILE__, __LINE__);
    texture->Release();
}

uint64_t storageTrackedBytes(uint32_t topLevelBytes, uint32_t levels) {
    // With more than one level the top level's bytes are scaled by 4/3 and rounded to the nearest
    // byte: 65536 becomes 87381. A single level counts as it is. The result is an estimate for the
    // memory statistics, not a size to allocate or copy by.
    return levels > 1 ? static_cast<uint64_t>(topLevelBytes * kStorageMipChainFactor + 0.5) : topLevelBytes;
}

} // namespace

// The label is kept because the blocks must be freed under the same one they are allocated with.
TextureRecordPool::TextureRecordPool(MemoryLabel label) : m_label(label) {}

// Frees the blocks as plain memory. No record destructor runs and no native texture is released,
// so textures still held by records have to be released beforehand, as deleteNativeTexture does.
TextureRecordPool::~TextureRecordPool() {
    while (m_first != nullptr) {
        // The link is read before the block that holds it is freed.
        Block* next = m_first->next;
        freeLabeled(m_first, m_label);
        m_first = next;
    }
}

uint32_t TextureRecordPool::blockCount() const {
    uint32_t count = 0;
    for (const Block* block = m_first; block != nullptr; block = block->next) {
        ++count;
    }
    return count;
}

// Appends a block whose slots are all free, or returns null when memory runs out. Adding at the
// tail keeps the list in order of age, so the scan in allocate fills older blocks first.
TextureRecordPool::Block* TextureRecordPool::addBlock() {
    Block* block = static_cast<Block*>(
        allocateLabeled(sizeof(Block), alignof(Block), m_label, kAllocMayFail, __FILE__, __LINE__));
    if (block == nullptr) {
        return nullptr;
    }
    // The slots are zeroed, not constructed; newTextureRecord gives a slot its real default values
    // when it is handed out.
    std::memset(static_cast<void*>(block), 0, sizeof(Block));
    for (uint32_t k = 0; k < kD3D9TextureRecordBlockSlots; ++k) {
        // Chains the slots in order: slot 0 links to 1, slot 1 to 2. The last one links to an
        // index past the end, which is never followed because freeCount is 0 by the time it
        // becomes firstFree.
        storageNextFree(block->slots[k]) = static_cast<uint8_t>(k + 1);
    }
    block->next = nullptr;
    block->firstFree = 0;
    block->freeCount = kD3D9TextureRecordBlockSlots;
    if (m_last != nullptr) {
        m_last->next = block;
    } else {
        m_first = block;
    }
    m_last = block;
    return block;
}

// Takes a slot from the current block, else from the first block with room, else from a new block.
// Returns null only when a new block is needed and cannot be allocated. The slot's contents are
// stale, and the caller must fill them.
D3D9TextureRecord* TextureRecordPool::allocate() {
    if (m_current == nullptr || m_current->freeCount == 0) {
        // Cleared so that the check after the scan can tell that no block had room.
        m_current = nullptr;
        for (Block* block = m_first; block != nullptr; block = block->next) {
            if (block->freeCount > 0) {
                m_current = block;
                break;
            }
        }
        if (m_current == nullptr) {
            m_current = addBlock();
        }
        if (m_current == nullptr) {
            return nullptr;
        }
    }
    D3D9TextureRecord* record = &m_current->slots[m_current->firstFree];
    // The link must be read now, before the caller writes its record over it.
    m_current->firstFree = storageNextFree(*record);
    --m_current->freeCount;
    ++m_live;
    return record;
}

// Puts the slot at the head of its block's free list, so it is the next one that block hands out.
// A record must be released once only, since a second release would link the slot twice and raise
// freeCount too far.
void TextureRecordPool::release(D3D9TextureRecord* record) {
    const auto holds = [record](const Block* block) {
        return record >= block->slots && record < block->slots + kD3D9TextureRecordBlockSlots;
    };
    // The current block is tried first, which saves the walk when records are released soon after
    // they were made.
    Block* owner = m_current != nullptr && holds(m_current) ? m_current : nullptr;
    for (Block* block = m_first; owner == nullptr && block != nullptr; block = block->next) {
        if (holds(block)) {
            owner = block;
            // The block now has a free slot, so making it current lets the next allocate succeed
            // without a scan.
            m_current = block;
        }
    }
    if (owner == nullptr) {
        VIREO_ASSERT(false, "a texture record released to a pool that did not hand it out");
        return;
    }
    // With slots 0 to 2 taken, firstFree is 3. Releasing slot 1 stores 3 in its first byte and
    // sets firstFree to 1; the next allocate returns slot 1 and restores 3.
    storageNextFree(*record) = owner->firstFree;
    ++owner->freeCount;
    owner->firstFree = static_cast<uint8_t>(record - owner->slots);
    --m_live;
}

// Does nothing when the pool exists, so it may be called before every use.
void createTextureRecordPool() {
    if (g_textureRecordPool == nullptr) {
        g_textureRecordPool = VIREO_NEW(TextureRecordPool, kMemLabelGfxDevice, kMemLabelGfxDevice);
    }
}

// Every record pointer dies with the pool, so ids still registered in the native texture map must
// be dropped first. A later newTextureRecord would start a new pool.
void destroyTextureRecordPool() {
    if (g_textureRecordPool != nullptr) {
        VIREO_DELETE(g_textureRecordPool, kMemLabelGfxDevice);
        g_textureRecordPool = nullptr;
    }
}

TextureRecordPool* getTextureRecordPool() {
    return g_textureRecordPool;
}

// ---- records by id ----

D3D9TextureRecord* newTextureRecord(IDirect3DBaseTexture9* texture) {
    // Makes the pool on first use. Returns null when no slot can be had; otherwise all fields are
    // reset to their defaults, which also clears the free-list byte left in the slot, and the
    // texture, which may be null, is stored.
    createTextureRecordPool();
    D3D9TextureRecord* record = g_textureRecordPool->allocate();
    if (record != nullptr) {
        *record = D3D9TextureRecord{};
        record->texture = texture;
    }
    return record;
}

// When no record can be allocated the id simply stays unregistered. The texture itself is not
// released on any path here.
void registerNativeTextureRecord(TextureId id, IDirect3DBaseTexture9* texture) {
    if (D3D9TextureRecord* record = newTextureRecord(texture)) {
        registerNativeTexture(id, record);
        // An id the map does not take (reported there) gives its record back.
        if (findNativeTexture(id) != record) {
            g_textureRecordPool->release(record);
        }
    }
}

// The map's pointer is cast without a check, so whatever is registered under an id while this
// device is in use must be a D3D9TextureRecord.
D3D9TextureRecord* findNativeTextureRecord(TextureId id) {
    return static_cast<D3D9TextureRecord*>(findNativeTexture(id));
}

// Null means either an unknown id or a record without a texture, such as one left by a failed
// creation.
IDirect3DBaseTexture9* findD3D9NativeTexture(TextureId id) {
    const D3D9TextureRecord* record = findNativeTextureRecord(id);
    return record != nullptr ? record->texture : nullptr;
}

// Replaces only the texture pointer of an existing record and so keeps its sampler settings. The
// texture that was there is not released: the caller must have done so, as storageReusableTexture
// does for the uploads.
void attachNativeTexture(TextureId id, IDirect3DBaseTexture9* texture) {
    if (D3D9TextureRecord* record = findNativeTextureRecord(id)) {
        record->texture = texture;
        return;
    }
    registerNativeTextureRecord(id, texture);
}

// Forgets the id without releasing a texture. It suits a record that has none, or one whose
// texture is released elsewhere; deleteNativeTexture is the one that also releases it.
void dropTextureRecord(TextureId id) {
    if (D3D9TextureRecord* record = findNativeTextureRecord(id)) {
        g_textureRecordPool->release(record);
    }
    unregisterNativeTexture(id);
}

// Releases the texture, then the record's slot, then the map entry. An unknown id still reaches
// the map's unregister call.
void deleteNativeTexture(TextureId id) {
    if (D3D9TextureRecord* record = findNativeTextureRecord(id)) {
        if (record->texture != nullptr) {
            storageRelease(record->texture);
            record->texture = nullptr;
        }
        g_textureRecordPool->release(record);
    }
    unregisterNativeTexture(id);
}

void setTextureRecordParams(TextureId id, int32_t dimension, int32_t filter, int32_t wrap, int32_t anisotropy,
                            bool hasMips, int32_t colorSpace) {
    // Without a record the settings are lost, so this has to follow the upload or attachment that
    // creates it.
    D3D9TextureRecord* record = findNativeTextureRecord(id);
    if (record == nullptr) {
        return;
    }
    const GraphicsCaps& caps = getGraphicsCaps();
    // Limited to the device's maximum but never below 1: with a maximum of 8, a request for 16
    // gives 8 and a request for 0 gives 1. Volume textures (dimension 3) stay at 1, which turns
    // the anisotropic filters below off.
    record->maxAnisotropy = caps.hasAnisotropicFilter != 0 && dimension != 3
                                ? std::max(1, std::min(caps.maxAnisotropy, anisotropy))
                                : 1;
    // The wrap mode may come from stored data: one outside the table counts as unknown.
    record->addressMode = kStorageAddressModes[wrap >= -1 && wrap <= 2 ? wrap + 1 : 0];
    int32_t mode = std::clamp(filter, 0, 2);
    // Trilinear needs levels to blend, so without mips it falls back to bilinear.
    if (mode == 2 && !hasMips) {
        mode = 1;
    }
    record->minFilter = kStorageFilters[mode];
    record->magFilter = kStorageFilters[mode];
    // Overrides the minification filter whatever the mode was, even point. Magnification follows
    // only if the device reports support for it, and the mip filter still comes from the mode.
    if (record->maxAnisotropy > 1) {
        record->minFilter = D3DTEXF_ANISOTROPIC;
        if ((getD3D9Caps().deviceCaps.TextureFilterCaps & D3DPTFILTERCAPS_MAGFANISOTROPIC) != 0) {
            record->magFilter = D3DTEXF_ANISOTROPIC;
        }
    }
    record->mipFilter = kStorageMipFilters[mode];
    record->srgbRead = colorSpace == 1 || colorSpace == 2 ? 1 : 0;
}

// Stage 1 is the vertex stage, whose samplers Direct3D 9 numbers from D3DVERTEXTEXTURESAMPLER0
// (257): unit 2 becomes 259. Stage 2 uses the unit as it is, and any other stage ends up on
// sampler 0 whatever the unit.
uint32_t d3d9SamplerForStage(int32_t stage, int32_t unit) {
    if (stage == 1) {
        return D3DVERTEXTEXTURESAMPLER0 + static_cast<uint32_t>(unit);
    }
    return stage == 2 ? static_cast<uint32_t>(unit) : 0;
}

// Returns false, with the sampler untouched, when the id has no record or there is no device. A
// record without a texture still succeeds and binds null, which leaves the sampler empty.
bool applyTextureToSampler(int32_t stage, int32_t unit, TextureId id) {
    const D3D9TextureRecord* record = findNativeTextureRecord(id);
    IDirect3DDevice9* native = getD3D9Device();
    if (record == nullptr || native == nullptr) {
        return false;
    }
    const uint32_t sampler = d3d9SamplerForStage(stage, unit);
    native->SetTexture(sampler, record->texture);
    // In Direct3D 9 these states belong to the sampler, not to the texture, so all of them are
    // sent with each binding; otherwise the previous texture's settings would stay in force.
    native->SetSamplerState(sampler, D3DSAMP_ADDRESSU, record->addressMode);
    native->SetSamplerState(sampler, D3DSAMP_ADDRESSV, record->addressMode);
    native->SetSamplerState(sampler, D3DSAMP_ADDRESSW, record->addressMode);
    native->SetSamplerState(sampler, D3DSAMP_MINFILTER, record->minFilter);
    native->SetSamplerState(sampler, D3DSAMP_MAGFILTER, record->magFilter);
    native->SetSamplerState(sampler, D3DSAMP_MIPFILTER, record->mipFilter);
    native->SetSamplerState(sampler, D3DSAMP_MAXANISOTROPY, static_cast<uint32_t>(record->maxAnisotropy));
    native->SetSamplerState(sampler, D3DSAMP_SRGBTEXTURE, static_cast<uint32_t>(record->srgbRead));
    return true;
}

// ---- uploads ----

namespace {

// How one level of the source reaches a locked level: the device layout and what must happen on the way.
struct StorageLevelWriter {
    TextureFormat sourceFormat;
    // Layout of the device texture: that of the source format, or of R8G8B8A8 when the source is
    // decompressed first.
    const D3D9FormatInfo* info;
    // 16-bit single channel without a 16-bit texture: its high byte as luminance (8-bit) or as opaque grey.
    bool expandSixteenBit;
    // Has a meaning only while expandSixteenBit is set; it then takes the place of info's format.
    D3DFORMAT expandedFormat;
    // Blocks the device cannot sample are decoded to R8G8B8A8 before the usual copy or conversion.
    // Never set together with copyBlocks, which passes DXT blocks through unchanged.
    bool decompress;
    bool copyBlocks;
};

// The device format of the writer.
D3DFORMAT storageDeviceFormat(const StorageLevelWriter& writer) {
    return writer.expandSixteenBit ? writer.expandedFormat : writer.info->format;
}

// The writer of a source format (null info when the format has no device form: reported).
StorageLevelWriter storageWriterFor(TextureFormat format, bool volume) {
    const D3D9CapsRecord& caps = getD3D9Caps();
    StorageLevelWriter writer{format, nullptr, false, D3DFMT_UNKNOWN, false, false};
    const bool dxt = format >= kTextureFormatDxt1 && format <= kTextureFormatDxt5;
    // Block formats outside the DXT range are always decoded, and DXT ones only when the device
    // lacks compressed textures. Past this return a DXT format is therefore known to be usable as
    // it is.
    if (isCompressedTextureFormat(format) && (!dxt || getGraphicsCaps().hasCompressedTextures == 0)) {
        writer.decompress = true;
        writer.info = &getTextureFormatInfo(kTextureFormatR8G8B8A8, false);
        return writer;
    }
    writer.copyBlocks = dxt;
    writer.info = &getTextureFormatInfo(format, false);
    if (format == kTextureFormatUnorm16) {
        // A volume texture of 16-bit texels is always expanded (the 2D one only without 16-bit textures).
        const bool sixteen = caps.hasLuminance16Textures != 0 && !volume;
        if (!sixteen) {
            // A 2D or cube texture becomes L8 if the device has luminance textures, else A8R8G8B8.
            // A volume takes L8 only on a device with luminance but no 16-bit luminance textures;
            // where 16-bit ones exist it becomes A8R8G8B8.
            writer.expandSixteenBit = true;
            writer.expandedFormat =
                caps.hasLuminanceTextures != 0 && !(volume && caps.hasLuminance16Textures != 0)
                    ? D3DFMT_L8
                    : D3DFMT_A8R8G8B8;
        }
    }
    return writer;
}

// Writes one width x height image of the source into locked memory (rows `pitch` bytes apart); false when
// the source cannot be decoded.
bool storageWriteImage(const StorageLevelWriter& writer, const uint8_t* source, int32_t width, int32_t height,
                       uint8_t* destination, int32_t pitch, std::vector<uint8_t>& scratch) {
    const TextureFormat format = writer.sourceFormat;
    if (writer.copyBlocks) {
        // A height of 4 gives the bytes of one row of 4x4 blocks. For DXT1, at 8 bytes a block, a
        // 16 x 6 image has rows of 32 bytes and (6 + 3) / 4 = 2 of them. Rows are copied singly
        // because the locked pitch may be larger than the source's.
        const int32_t rowBytes = static_cast<int32_t>(computeImageStorageSize(width, 4, format));
        const int32_t rows = (height + 3) / 4;
        for (int32_t row = 0; row < rows; ++row) {
            std::memcpy(destination + static_cast<size_t>(row) * pitch,
                        source + static_cast<size_t>(row) * rowBytes, static_cast<size_t>(rowBytes));
        }
        return true;
    }
    if (writer.expandSixteenBit) {
        const bool grey = writer.expandedFormat == D3DFMT_A8R8G8B8;
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* out = destination + static_cast<size_t>(y) * pitch;
            for (int32_t x = 0; x < width; ++x) {
                uint16_t value = 0;
                // Source texels are packed without row padding and copied by memcpy, so the data
                // need not be aligned to 2 bytes.
                std::memcpy(&value, source + (static_cast<size_t>(y) * width + x) * 2, 2);
                const uint8_t high = static_cast<uint8_t>(value >> 8);
                if (grey) {
                    // The low byte is dropped: 0xABCD becomes 0xFFABABAB here, or 0xAB in the
                    // luminance case.
                    const uint32_t texel = 0xFF000000u | high << 16 | high << 8 | high;
                    std::memcpy(out + static_cast<size_t>(x) * 4, &texel, 4);
                } else {
                    out[x] = high;
                }
            }
        }
        return true;
    }
    const uint8_t* pixels = source;
    TextureFormat pixelFormat = format;
    if (writer.decompress) {
        // The scratch buffer belongs to the caller, so its memory is reused from level to level.
        scratch.resize(static_cast<size_t>(width) * height * 4);
        if (!decompressBlockImage(format, width, height, source,
                                  computeImageStorageSize(width, height, format), width, height,
                                  scratch.data())) {
            return false;
        }
        pixels = scratch.data();
        pixelFormat = kTextureFormatR8G8B8A8;
    }
    const int32_t sourcePitch = rowBytesForFormat(width, pixelFormat);
    // Rows can be copied whole only if the layout needs no conversion and both sides use the same
    // bytes per texel; anything else goes through convertPixels.
    if (writer.info->conversion == kD3D9UploadDirect &&
        static_cast<int32_t>(writer.info->bytesPerTexel) == bytesPerPixel(pixelFormat)) {
        for (int32_t y = 0; y < height; ++y) {
            std::memcpy(destination + static_cast<size_t>(y) * pitch,
                        pixels + static_cast<size_t>(y) * sourcePitch, static_cast<size_t>(sourcePitch));
        }
        return true;
    }
    PixelSurface from{};
    PixelSurface to{};
    initPixelSurface(from, width, height, sourcePitch, pixelFormatDescriptorForTextureFormat(pixelFormat),
                     const_cast<uint8_t*>(pixels));
    initPixelSurface(to, width, height, pitch, writer.info->layout, destination);
    convertPixels(to, from, kPixelScaleNone);
    return true;
}

// The first level the device keeps: past the skipped ones, and past those above the largest texture size.
int32_t storageFirstLevel(int32_t width, int32_t height, int32_t mipCount, int32_t skippedMips) {
    // Expects mipCount to be at least 1, or the clamp below has an empty range; the 2D upload
    // checks this first. A 4096 x 1024 texture with 5 levels and a limit of 2048 starts at level
    // 1, 2048 x 512. The last level is kept even if it is still too large, so there is always
    // something to upload.
    const int32_t largest = std::max(1, getGraphicsCaps().maxTextureSize);
    int32_t first = std::clamp(skippedMips, 0, mipCount - 1);
    while (first < mipCount - 1 &&
           (std::max(1, width >> first) > largest || std::max(1, height >> first) > largest)) {
        ++first;
    }
    return first;
}

void storageLogFailure(const char* what, TextureId id, int32_t width, int32_t height, uint32_t levels,
                       D3DFORMAT format, HRESULT result) {
    char line[kGraphicsDeviceFailureCapacity];
    std::snprintf(line, sizeof(line),
                  "Direct3D 9: %s for texture %d (%d x %d, %u levels, format %u) could not be created (%s)",
                  what, id, width, height, levels, format, d3d9ResultName(result));
    logPrintf("%s\n", line);
    // A lost device is a passing state, so it is logged but not noted as a failure of the graphics
    // device.
    if (result != D3DERR_DEVICELOST) {
        noteGraphicsDeviceFailure(line);
    }
}

// The native texture of a record when it has the asked-for kind, size, level count and device format; a
// texture of another shape is released (the record keeps its sampler state) and null returned, so that the
// upload makes one that its levels fit.
IDirect3DBaseTexture9* storageReusableTexture(D3D9TextureRecord* record, D3DRESOURCETYPE type, int32_t width,
                                              int32_t height, int32_t depth, uint32_t levels,
                                              D3DFORMAT format) {
    // A null record is accepted and means that a texture has to be made.
    IDirect3DBaseTexture9* texture = record != nullptr ? record->texture : nullptr;
    if (texture == nullptr) {
        return nullptr;
    }
    // The level count is compared exactly, so callers must pass the real number and not 0, which
    // Direct3D takes as a request for the full chain. 2D and cube textures pass a depth of 1.
    if (texture->GetType() == type && texture->levelWidth(0) == static_cast<uint32_t>(width) &&
        texture->levelHeight(0) == static_cast<uint32_t>(height) &&
        texture->levelDepth(0) == static_cast<uint32_t>(depth) && texture->GetLevelCount() == levels &&
        texture->format() == format) {
        return texture;
    }
    storageRelease(texture);
    // Cleared at once so that the record does not keep a dead pointer if the creation that follows
    // fails.
    record->texture = nullptr;
    return nullptr;
}

// The id's record, with a record left by an earlier failed creation (no texture) released first, so that
// its pool slot goes back before a new record takes the id.
D3D9TextureRecord* storageExistingRecord(TextureId id) {
    // A record dropped here loses its sampler settings too; they must be set again once the next
    // upload has made a new one.
    D3D9TextureRecord* record = findNativeTextureRecord(id);
    if (record != nullptr && record->texture == nullptr) {
        dropTextureRecord(id);
        return nullptr;
    }
    return record;
}

} // namespace

void uploadD3D9Texture2D(TextureId id, int32_t dimension, const void* data, int32_t dataSize, int32_t width,
                         int32_t height, int32_t format, int32_t mipCount, int32_t skippedMips) {
    if (dimension != 2) {
        VIREO_REPORT_ERROR("Direct3D 9: a 2D upload was asked for a texture of another dimension");
        return;
    }
    IDirect3DDevice9* native = getD3D9Device();
    if (width <= 0 || height <= 0 || native == nullptr) {
        return;
    }
    const TextureFormat source = static_cast<TextureFormat>(format);
    if (data == nullptr || mipCount < 1 || !isValidTextureFormat(source)) {
        VIREO_REPORT_ERROR("Direct3D 9: a 2D upload without pixels, levels or a known format");
        return;
    }
    // The check covers the whole chain of mipCount levels, including those skipped below, so the
    // offset of the first kept level and the reads after it stay within the data.
    if (!textureUploadDataFits(
            kStorageDevice, "a 2D texture upload", dataSize,
            textureMipChainBytes(width, height, 1, mipCount, source, &computeImageStorageSize))) {
        return;
    }
    const StorageLevelWriter writer = storageWriterFor(source, false);
    // For 1024 x 512 with 11 levels and 2 skipped, first is 2: the texture is made 256 x 128 with
    // 9 levels, and the read position starts behind the two larger images.
    const int32_t first = storageFirstLevel(width, height, mipCount, skippedMips);
    const uint8_t* pixels =
        static_cast<const uint8_t*>(data) + computeMipChainOffset(width, height, source, first);
    int32_t levelWidth = std::max(1, width >> first);
    int32_t levelHeight = std::max(1, height >> first);
    const bool mipmaps = (getD3D9Caps().deviceCaps.TextureCaps & D3DPTEXTURECAPS_MIPMAP) != 0;
    // Without mipmap support just the first kept level is created and written.
    const uint32_t levels = mipmaps ? static_cast<uint32_t>(mipCount - first) : 1u;
    const D3DFORMAT deviceFormat = storageDeviceFormat(writer);

    IDirect3DTexture9* texture = static_cast<IDirect3DTexture9*>(storageReusableTexture(
        storageExistingRecord(id), D3DRTYPE_TEXTURE, levelWidth, levelHeight, 1, levels, deviceFormat));
    if (texture == nullptr) {
        // Managed textures have a system-memory copy kept by Direct3D, so they can be locked
        // without being dynamic and survive a device reset.
        const HRESULT result =
            native->CreateTexture(static_cast<uint32_t>(levelWidth), static_cast<uint32_t>(levelHeight),
                                  levels, 0, deviceFormat, D3DPOOL_MANAGED, &texture, nullptr);
        if (FAILED(result)) {
            storageLogFailure("a 2D texture", id, levelWidth, levelHeight, levels, deviceFormat, result);
            texture = nullptr;
        } else {
            storageTrack(texture, storageTrackedBytes(
                                      computeImageStorageSize(levelWidth, levelHeight, source), levels));
        }
        // Done after a failure as well: the id then has a record with a null texture, which
        // storageExistingRecord clears away at the next upload.
        attachNativeTexture(id, texture);
        if (texture == nullptr) {
            return;
        }
    }
    std::vector<uint8_t> scratch;
    for (uint32_t level = 0; level < levels; ++level) {
        D3DLOCKED_RECT locked{};
        const HRESULT result = texture->LockRect(level, &locked, nullptr, 0);
        if (FAILED(result)) {
            logPrintf("Direct3D 9: level %u of texture %d could not be locked (%s)\n", level, id,
                      d3d9ResultName(result));
            // The texture stays attached; this level and the smaller ones are left unwritten.
            return;
        }
        if (!storageWriteImage(writer, pixels, levelWidth, levelHeight, static_cast<uint8_t*>(locked.pBits),
                               locked.Pitch, scratch)) {
            // Reported but not fatal: the level must still be unlocked and the read position moved
            // on, so the remaining levels are uploaded from their right places.
            VIREO_REPORT_ERROR("Direct3D 9: a texture level could not be decoded");
        }
        texture->UnlockRect(level);
        // Advances by the size in the source format, which can differ from the bytes written to
        // the device. The halving matches Direct3D's own chain, with 5 going to 2 and then 1.
        pixels += computeImageStorageSize(levelWidth, levelHeight, source);
        levelWidth = std::max(1, levelWidth / 2);
        levelHeight = std::max(1, levelHeight / 2);
    }
}

void uploadD3D9TextureSubImage(TextureId id, const void* data, int32_t dataSize, int32_t level, int32_t x,
                               int32_t y, int32_t width, int32_t height, int32_t format) {
    // Writes into an existing 2D texture and never creates one. The level counts the texture's own
    // levels: if the full upload skipped 2, level 0 here is the source's level 2. The format must
    // lead to the same device format as the one the texture was made with, because the texels are
    // written in that layout.
    IDirect3DBaseTexture9* base = findD3D9NativeTexture(id);
    if (getD3D9Device() == nullptr || base == nullptr || base->GetType() != D3DRTYPE_TEXTURE ||
        data == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || level < 0) {
        return;
    }
    // Such a device was given a single level by the full upload, so there is no other to write to.
    if (level != 0 && (getD3D9Caps().deviceCaps.TextureCaps & D3DPTEXTURECAPS_MIPMAP) == 0) {
        return;
    }
    const TextureFormat source = static_cast<TextureFormat>(format);
    if (!isValidTextureFormat(source) ||
        !textureUploadDataFits(kStorageDevice, "a texture sub-rectangle upload", dataSize,
                               computeImageStorageSize(width, height, source))) {
        return;
    }
    IDirect3DTexture9* texture = static_cast<IDirect3DTexture9*>(base);
    // Right and bottom are exclusive: x 8 with width 16 gives 24. For DXT textures Direct3D
    // expects the rectangle to lie on 4x4 block borders.
    const RECT rect{x, y, x + width, y + height};
    D3DLOCKED_RECT locked{};
    const HRESULT result = texture->LockRect(static_cast<uint32_t>(level), &locked, &rect, 0);
    if (FAILED(result)) {
        logPrintf("Direct3D 9: level %d of texture %d could not be locked (%s)\n", level, id,
                  d3d9ResultName(result));
        return;
    }
    std::vector<uint8_t> scratch;
    // With a rectangle given, pBits already points at its first texel, so the image is written
    // from offset 0 using the pitch of the whole level.
    storageWriteImage(storageWriterFor(source, false), static_cast<const uint8_t*>(data), width, height,
                      static_cast<uint8_t*>(locked.pBits), locked.Pitch, scratch);
    texture->UnlockRect(static_cast<uint32_t>(level));
}

void uploadD3D9TextureCube(TextureId id, const void* data, int32_t dataSize, int32_t faceStride, int32_t edge,
                           int32_t format, int32_t mipCount) {
    IDirect3DDevice9* native = getD3D9Device();
    const TextureFormat source = static_cast<TextureFormat>(format);
    if (native == nullptr || edge <= 0) {
        return;
    }
    if (data == nullptr || mipCount < 1 || !isValidTextureFormat(source)) {
        VIREO_REPORT_ERROR("Direct3D 9: a cube upload without pixels, levels or a known format");
        return;
    }
    // faceStride is the distance between the starts of two faces and is checked along with the
    // bytes of one face's chain.
    if (!cubeUploadDataFits(
            kStorageDevice, dataSize, faceStride,
            textureMipChainBytes(edge, edge, 1, mipCount, source, &computeImageStorageSize))) {
        return;
    }
    const bool mipmaps = (getD3D9Caps().deviceCaps.TextureCaps & D3DPTEXTURECAPS_MIPCUBEMAP) != 0;
    // Unlike the 2D upload, no levels are skipped and the edge is not reduced to the device's
    // limit, so the texture always starts at the source's top level.
    const uint32_t levels = mipmaps ? static_cast<uint32_t>(mipCount) : 1u;
    const StorageLevelWriter writer = storageWriterFor(source, false);
    const D3DFORMAT deviceFormat = storageDeviceFormat(writer);
    IDirect3DCubeTexture9* texture = static_cast<IDirect3DCubeTexture9*>(storageReusableTexture(
        storageExistingRecord(id), D3DRTYPE_CUBETEXTURE, edge, edge, 1, levels, deviceFormat));
    if (texture == nullptr) {
        const HRESULT result = native->CreateCubeTexture(static_cast<uint32_t>(edge), levels, 0, deviceFormat,
                                                         D3DPOOL_MANAGED, &texture, nullptr);
        if (FAILED(result)) {
            storageLogFailure("a cube texture", id, edge, edge, levels, deviceFormat, result);
            texture = nullptr;
        } else {
            // The estimate covers one face and its mips, hence the factor of 6.
            storageTrack(texture,
                         6 * storageTrackedBytes(computeImageStorageSize(edge, edge, source), levels));
        }
        attachNativeTexture(id, texture);
        if (texture == nullptr) {
            return;
        }
    }
    std::vector<uint8_t> scratch;
    // The source holds the faces in the interface's order: +X, -X, +Y, -Y, +Z, -Z.
    for (uint32_t face = 0; face < kD3D9CubeFaceCount; ++face) {
        // Each face starts from its own stride offset and not where the last one ended, so
        // padding, or levels left out on a device without cube mips, do not shift the following
        // faces.
        const uint8_t* pixels = static_cast<const uint8_t*>(data) + static_cast<size_t>(face) * faceStride;
        int32_t size = edge;
        for (uint32_t level = 0; level < levels; ++level) {
            D3DLOCKED_RECT locked{};
            const HRESULT result = texture->LockRect(face, level, &locked, nullptr, 0);
            if (FAILED(result)) {
                logPrintf("Direct3D 9: face %u level %u of texture %d could not be locked (%s)\n", face,
                          level, id, d3d9ResultName(result));
                return;
            }
            storageWriteImage(writer, pixels, size, size, static_cast<uint8_t*>(locked.pBits), locked.Pitch,
                              scratch);
            texture->UnlockRect(face, level);
            pixels += computeImageStorageSize(size, size, source);
            size = std::max(1, size / 2);
        }
    }
}

void uploadD3D9Texture3D(TextureId id, const void* data, int32_t dataSize, int32_t width, int32_t height,
                         int32_t depth, int32_t format, int32_t mipCount) {
    IDirect3DDevice9* native = getD3D9Device();
    const TextureFormat source = static_cast<TextureFormat>(format);
    // A device without volume textures ignores the upload silently. Block-compressed formats are
    // refused with an error further down, since the writer works on single slices of plain texels.
    if (native == nullptr || getGraphicsCaps().hasVolumeTextures == 0 || width <= 0 || height <= 0 ||
        depth <= 0) {
        return;
    }
    if (data == nullptr || mipCount < 1 || !isValidTextureFormat(source) ||
        isCompressedTextureFormat(source)) {
        VIREO_REPORT_ERROR("Direct3D 9: a volume upload without pixels, levels or an uncompressed format");
        return;
    }
    if (!textureUploadDataFits(
            kStorageDevice, "a volume texture upload", dataSize,
            textureMipChainBytes(width, height, depth, mipCount, source, &computeImageStorageSize))) {
        return;
    }
    const bool mipmaps = (getD3D9Caps().deviceCaps.TextureCaps & D3DPTEXTURECAPS_MIPVOLUMEMAP) != 0;
    const uint32_t levels = mipmaps ? static_cast<uint32_t>(mipCount) : 1u;
    // The volume flag matters for 16-bit single-channel sources, which are always expanded here.
    const StorageLevelWriter writer = storageWriterFor(source, true);
    const D3DFORMAT deviceFormat = storageDeviceFormat(writer);
    IDirect3DVolumeTexture9* texture = static_cast<IDirect3DVolumeTexture9*>(storageReusableTexture(
        storageExistingRecord(id), D3DRTYPE_VOLUMETEXTURE, width, height, depth, levels, deviceFormat));
    if (texture == nullptr) {
        const HRESULT result = native->CreateVolumeTexture(
            static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<uint32_t>(depth), levels,
            0, deviceFormat, D3DPOOL_MANAGED, &texture, nullptr);
        if (FAILED(result)) {
            storageLogFailure("a volume texture", id, width, height, levels, deviceFormat, result);
            texture = nullptr;
        } else {
            storageTrack(texture,
                         static_cast<uint64_t>(depth) *
                             storageTrackedBytes(computeImageStorageSize(width, height, source), levels));
        }
        attachNativeTexture(id, texture);
        if (texture == nullptr) {
            return;
        }
    }
    std::vector<uint8_t> scratch;
    const uint8_t* pixels = static_cast<const uint8_t*>(data);
    int32_t w = width;
    int32_t h = height;
    int32_t d = depth;
    for (uint32_t level = 0; level < levels; ++level) {
        D3DLOCKED_BOX locked{};
        const HRESULT result = texture->LockBox(level, &locked, nullptr, 0);
        if (FAILED(result)) {
            logPrintf("Direct3D 9: level %u of texture %d could not be locked (%s)\n", level, id,
                      d3d9ResultName(result));
            return;
        }
        // Size of one slice in the source. The locked slices are SlicePitch bytes apart, which may
        // be more, so source and destination offsets are worked out separately.
        const uint32_t sliceBytes = computeImageStorageSize(w, h, source);
        for (int32_t slice = 0; slice < d; ++slice) {
            storageWriteImage(writer, pixels + static_cast<size_t>(slice) * sliceBytes, w, h,
                              static_cast<uint8_t*>(locked.pBits) +
                                  static_cast<size_t>(slice) * locked.SlicePitch,
                              locked.RowPitch, scratch);
        }
        texture->UnlockBox(level);
        // Skips all slices of the level. For a 16 x 16 x 4 volume at 4 bytes a texel that is 1024
        // * 4 = 4096 bytes; the next level, 8 x 8 x 2, takes 256 * 2 = 512.
        pixels += static_cast<size_t>(sliceBytes) * d;
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        // Depth halves with the other sides and stops at 1, so a shallow volume runs out of slices
        // to halve while its width and height still shrink.
        d = std::max(1, d / 2);
    }
}

} // namespace vireo
