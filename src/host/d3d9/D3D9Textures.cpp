// 2D, cube and volume textures: their checked creation, levels in memory with their locks, the upload of
// an unlocked level to the drawing half, and the device's texture bindings, which the draws read.
#include "core/memory/MemoryLabel.h"
#include "core/memory/MemoryManager.h"
#include "host/ComHolder.h"
#include "host/d3d9/D3D9GlDevice.h"
#include "host/d3d9/D3D9HostInternal.h"
#include "host/d3d9/D3D9Interfaces.h"

#include <algorithm>
#include <cstring>

namespace vireo::host {

namespace {

// The lock flags lockLevel accepts; any other bit makes it refuse the call.
constexpr uint32_t kTexturesLockFlags = D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK | D3DLOCK_DISCARD;
constexpr uint32_t kTexturesBlockEdge = 4;

// Bytes of a texel of the format, or of a 4 x 4 block for block formats (blockFormat set); 0 for a format
// textures do not take here.
uint32_t texturesUnitBytes(D3DFORMAT format, bool* blockFormat) {
    *blockFormat = false;
    // checkTextureCreation refuses a format that gives 0, so the pitch and size sums of an
    // existing texture always work with a real unit. A format added here also needs an entry in
    // the adapter's format list before it can be created.
    switch (format) {
    case D3DFMT_A8:
    case D3DFMT_L8:
        return 1;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_L16:
    case D3DFMT_R16F:
    case D3DFMT_D16:
    case kD3DFormatDF16:
        return 2;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_G16R16F:
    case D3DFMT_R32F:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case kD3DFormatINTZ:
        return 4;
    case D3DFMT_A16B16G16R16F:
        return 8;
    case D3DFMT_A32B32G32R32F:
        return 16;
    case D3DFMT_DXT1:
        *blockFormat = true;
        return 8;
    case D3DFMT_DXT3:
    case D3DFMT_DXT5:
        *blockFormat = true;
        return 16;
    default:
        return 0;
    }
}

// The formats a depth texture takes: shadow maps (D16, D24X8, D24S8) and readable depth (INTZ, DF16).
bool texturesIsDepthFormat(D3DFORMAT format) {
    // Creation compares this answer with the depth-stencil usage flag and requires the two to
    // agree, so a depth format without the flag is refused just like the flag on a colour format.
    return format == D3DFMT_D16 || format == D3DFMT_D24X8 || format == D3DFMT_D24S8 ||
           format == kD3DFormatINTZ || format == kD3DFormatDF16;
}

// The depth formats sampled as shadow maps (the others, INTZ and DF16, read as depth).
bool texturesIsShadowFormat(D3DFORMAT format) {
    // The answer travels with each texture into the drawing half's stage and sampler entries.
    // Every format listed here must also be in texturesIsDepthFormat.
    return format == D3DFMT_D16 || format == D3DFMT_D24X8 || format == D3DFMT_D24S8;
}

// The levels of a full chain down to 1 x 1 x 1.
uint32_t texturesFullChain(uint32_t width, uint32_t height, uint32_t depth) {
    // Halves the largest extent until it reaches 1. For 256 x 64 x 1 that is 8 halvings and so 9
    // levels; for 5 x 5 it goes 5, 2, 1 and gives 3. A zero extent would still count one level, so
    // the factories test for zero before they call.
    uint32_t largest = std::max({width, height, depth});
    uint32_t levels = 1;
    while (largest > 1) {
        largest >>= 1;
        ++levels;
    }
    return levels;
}

} // namespace

// ---- the common part ----

IDirect3DBaseTexture9::IDirect3DBaseTexture9(D3D9ObjectKind kind, IDirect3DDevice9* device,
                                             D3DRESOURCETYPE type, D3DPOOL pool, uint32_t usage,
                                             D3DFORMAT format, uint32_t width, uint32_t height,
                                             uint32_t depth, uint32_t levels)
    : D3D9DeviceChild(kind, device, pool), m_type(type), m_usage(usage), m_format(format), m_width(width),
      m_height(height), m_depth(depth), m_levels(levels),
      m_drawnLevels((usage & D3DUSAGE_AUTOGENMIPMAP) != 0 ? texturesFullChain(width, height, depth)
                                                          : levels) {}

// The memory is freed whether or not the device still exists; only the drawing object depends on
// it.
IDirect3DBaseTexture9::~IDirect3DBaseTexture9() {
    releaseDrawingObjects();
    if (m_memory != nullptr) {
        freeLabeled(m_memory, kMemLabelHostD3D9);
    }
}

// May run more than once, since both orphan and the destructor call it: the name is zeroed even
// when no device is left to delete it, so a second call does nothing.
void IDirect3DBaseTexture9::releaseDrawingObjects() {
    if (m_glTexture != 0 && device() != nullptr && device()->gl() != nullptr) {
        device()->gl()->deleteTexture(m_glTexture);
    }
    m_glTexture = 0;
}

// Gives up the drawing object only. The levels in memory stay until the destructor, but lockLevel
// and unlockLevel refuse once device() is null.
void IDirect3DBaseTexture9::orphan() {
    releaseDrawingObjects();
}

// Each level halves the one before, rounding down but never below 1: a width of 20 goes 20, 10, 5,
// 2, 1. A level the texture does not hold has size 0, which LockRect relies on, as it builds its
// box before the level is checked.
uint32_t IDirect3DBaseTexture9::levelWidth(uint32_t level) const {
    return level < m_levels ? std::max(1u, m_width >> level) : 0;
}

uint32_t IDirect3DBaseTexture9::levelHeight(uint32_t level) const {
    return level < m_levels ? std::max(1u, m_height >> level) : 0;
}

// 2D and cube textures are built with a depth of 1, so this is 1 at each of their levels and the
// size sums need no special case.
uint32_t IDirect3DBaseTexture9::levelDepth(uint32_t level) const {
    return level < m_levels ? std::max(1u, m_depth >> level) : 0;
}

// Rows are packed with no padding. A DXT1 level 5 texels wide takes (5 + 3) / 4 = 2 blocks, or 16
// bytes; an R5G6B5 level 3 wide takes 6 bytes. The upload is given this same pitch, so the two
// cannot drift apart.
uint32_t IDirect3DBaseTexture9::rowPitch(uint32_t level) const {
    bool block = false;
    const uint32_t unit = texturesUnitBytes(m_format, &block);
    const uint32_t width = levelWidth(level);
    return block ? (width + kTexturesBlockEdge - 1) / kTexturesBlockEdge * unit : width * unit;
}

// For block formats a row is a row of blocks, so a 2 x 2 DXT level still fills one whole block.
uint32_t IDirect3DBaseTexture9::slicePitch(uint32_t level) const {
    bool block = false;
    texturesUnitBytes(m_format, &block);
    const uint32_t height = levelHeight(level);
    const uint32_t rows = block ? (height + kTexturesBlockEdge - 1) / kTexturesBlockEdge : height;
    return rowPitch(level) * rows;
}

// Memory holds the faces one after another, each with its levels from the largest down. For a 4 x
// 4 A8R8G8B8 cube with 3 levels a face is 64 + 16 + 4 = 84 bytes, so face 2, level 1 starts at 2 *
// 84 + 64 = 232.
size_t IDirect3DBaseTexture9::levelOffset(uint32_t face, uint32_t level) const {
    size_t offset = m_faceBytes * face;
    for (uint32_t l = 0; l < level; ++l) {
        offset += static_cast<size_t>(slicePitch(l)) * levelDepth(l);
    }
    return offset;
}

// Null tells the caller that there is no storage or no such face or level. Otherwise the pointer
// leads into the texture's own memory and lives as long as the texture.
uint8_t* IDirect3DBaseTexture9::levelBytes(uint32_t face, uint32_t level) const {
    return m_memory != nullptr && face < faceCount() && level < m_levels ? m_memory + levelOffset(face, level)
                                                                         : nullptr;
}

// The second half of construction, kept apart because it can fail. texturesFinish calls it once,
// before the caller sees the texture, and on false lets the destructor free whatever part was
// made.
bool IDirect3DBaseTexture9::allocate() {
    // Asking for the offset one past the last level gives the size of a whole face. It must be
    // stored before any other face is addressed, since levelOffset multiplies by it; here the face
    // is 0, so its old value does not matter.
    m_faceBytes = levelOffset(0, m_levels);
    const size_t bytes = m_faceBytes * faceCount();
    m_memory = static_cast<uint8_t*>(
        allocateLabeled(bytes, 16, kMemLabelHostD3D9, kAllocMayFail, __FILE__, __LINE__));
    if (m_memory == nullptr) {
        return false;
    }
    // A level never written, or only partly written under a lock, then uploads and reads back as
    // zeros, not as leftover memory.
    std::memset(m_memory, 0, bytes);
    // The drawing object gets m_drawnLevels, not m_levels: with generated mipmaps the full chain
    // exists there, while memory holds the first level only.
    m_glTexture = device()->gl()->createTexture(m_type, m_format, m_width, m_height, m_depth, m_drawnLevels);
    return m_glTexture != 0;
}

// Does nothing but clear the mark when the texture has no generated levels, so it can be called on
// any texture.
void IDirect3DBaseTexture9::GenerateMipSubLevels() {
    m_generatedLevelsStale = false;
    // The drawn chain is longer than the stored one only for a texture with generated levels. A 1
    // x 1 one has a chain of 1 and nothing to generate.
    if (m_drawnLevels > m_levels && device() != nullptr && device()->gl() != nullptr) {
        device()->gl()->generateMipmaps(m_glTexture, m_type);
    }
}

// Only marks the texture. The work waits for refreshGeneratedLevels, so several writes before a
// refresh cost one generation.
void IDirect3DBaseTexture9::markFirstLevelWritten() {
    if (m_drawnLevels > m_levels) {
        m_generatedLevelsStale = true;
    }
}

// The common lock behind LockRect and LockBox. It hands out a pointer straight into the texture's
// memory, with no copy, and notes the lock in the face's m_lockedLevels word: the low 32 bits say
// which levels are locked, the high 32 which of those were locked for writing.
HRESULT IDirect3DBaseTexture9::lockLevel(D3D9Call call, uint32_t face, uint32_t level, const D3DBOX& box,
                                         uint32_t flags, void** bits, int32_t* rowBytes,
                                         int32_t* sliceBytes) {
    bool block = false;
    const uint32_t unit = texturesUnitBytes(m_format, &block);
    // With an edge of 1 the block test always passes and the divisions below change nothing, so
    // plain formats take the same path as block formats.
    const uint32_t edge = block ? kTexturesBlockEdge : 1;
    const uint32_t width = levelWidth(level);
    const uint32_t height = levelHeight(level);
    // A box's edges lie on whole blocks, or reach the level's edge.
    const auto onBlock = [edge](uint32_t value, uint32_t end) { return value % edge == 0 || value == end; };
    // A default-pool texture can be locked only if it is dynamic, which also keeps locks off
    // render targets and depth textures, as creation refuses both with the dynamic flag.
    const bool lockable = pool() == D3DPOOL_MANAGED || (m_usage & D3DUSAGE_DYNAMIC) != 0;
    // Discard is accepted for dynamic textures and not together with read-only. It is a hint here:
    // the same memory is handed out with its contents in place.
    const bool discard = (flags & D3DLOCK_DISCARD) != 0;
    // The order matters: face and level are checked before they index and shift m_lockedLevels. In
    // a DXT level 10 texels wide, a box from 8 to 10 passes because 10 is the level's edge, while
    // one from 8 to 9 is refused. Front and back need no block test, since blocks are one slice
    // deep.
    if (bits == nullptr || device() == nullptr || face >= faceCount() || level >= m_levels || !lockable ||
        (flags & ~kTexturesLockFlags) != 0 || (discard && (m_usage & D3DUSAGE_DYNAMIC) == 0) ||
        (discard && (flags & D3DLOCK_READONLY) != 0) || (m_lockedLevels[face] >> level & 1u) != 0 ||
        box.Left >= box.Right || box.Top >= box.Bottom || box.Front >= box.Back || box.Right > width ||
        box.Bottom > height || box.Back > levelDepth(level) || !onBlock(box.Left, width) ||
        !onBlock(box.Top, height) || !onBlock(box.Right, width) || !onBlock(box.Bottom, height)) {
        // The pointer is cleared on failure so that a caller who ignores the code does not write
        // through an old address; the pitches are left as they were.
        if (bits != nullptr) {
            *bits = nullptr;
        }
        return d3d9RecordArguments(call, D3DERR_INVALIDCALL, true, level, face, flags);
    }
    // An injected failure is asked for only after the arguments pass, so a call that is refused
    // anyway does not use one up. It also comes before the lock is noted, so there is nothing to
    // undo.
    HRESULT injected = D3D_OK;
    if (d3d9TakeInjectedFailure(call, &injected)) {
        *bits = nullptr;
        return d3d9RecordArguments(call, injected, false, level, face, flags);
    }
    // The start is found in whole units of the format. In a 16 x 16 DXT1 level the pitch is 32, so
    // a box at left 4, top 8 begins at (8 / 4) * 32 + (4 / 4) * 8 = 72 bytes.
    const uint32_t pitch = rowPitch(level);
    const uint32_t slice = slicePitch(level);
    *bits = levelBytes(face, level) + static_cast<size_t>(box.Front) * slice +
            static_cast<size_t>(box.Top / edge) * pitch + static_cast<size_t>(box.Left / edge) * unit;
    *rowBytes = static_cast<int32_t>(pitch);
    // The 2D and cube locks have no use for a slice pitch and pass null.
    if (sliceBytes != nullptr) {
        *sliceBytes = static_cast<int32_t>(slice);
    }
    // The level now refuses a second lock until it is unlocked; other levels and the other faces
    // can be locked meanwhile.
    m_lockedLevels[face] |= 1ull << level;
    // A read-only lock leaves nothing to upload; a writing one marks the level (bit 32 + level).
    if ((flags & D3DLOCK_READONLY) == 0) {
        m_lockedLevels[face] |= 1ull << (32 + level);
    }
    return d3d9RecordArguments(call, D3D_OK, false, level, face, flags);
}

// Ends a lock and, if it was a writing one, sends the level to the drawing half. Unlocking a level
// that is not locked is refused, so a second unlock fails.
HRESULT IDirect3DBaseTexture9::unlockLevel(D3D9Call call, uint32_t face, uint32_t level) {
    if (device() == nullptr || face >= faceCount() || level >= m_levels ||
        (m_lockedLevels[face] >> level & 1u) == 0) {
        return d3d9RecordArguments(call, D3DERR_INVALIDCALL, true, level, face, 0);
    }
    // The write mark must be read before the next line clears it together with the lock bit.
    const bool written = (m_lockedLevels[face] >> (32 + level) & 1u) != 0;
    m_lockedLevels[face] &= ~((1ull << level) | (1ull << (32 + level)));
    if (written && device()->gl() != nullptr) {
        // The locked box is not remembered, so the whole level is uploaded, even after a lock of a
        // small part.
        device()->gl()->uploadTextureLevel(m_glTexture, m_type, m_format, face, level, levelWidth(level),
                                           levelHeight(level), levelDepth(level), levelBytes(face, level),
                                           rowPitch(level), slicePitch(level));
        // No level test is needed: with generated levels the texture stores a single level, so the
        // one just written is the first.
        markFirstLevelWritten();
    }
    return d3d9RecordArguments(call, D3D_OK, false, level, face, 0);
}

// ---- the three kinds ----

IDirect3DTexture9::IDirect3DTexture9(IDirect3DDevice9* device, D3DPOOL pool, uint32_t usage, D3DFORMAT format,
                                     uint32_t width, uint32_t height, uint32_t levels)
    : IDirect3DBaseTexture9(D3D9ObjectKind::Texture, device, D3DRTYPE_TEXTURE, pool, usage, format, width,
                            height, 1, levels) {}

HRESULT IDirect3DTexture9::GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) {
    // Like the cube texture's, this query is answered without adding to the call record.
    if (desc == nullptr || level >= GetLevelCount()) {
        return D3DERR_INVALIDCALL;
    }
    *desc = D3DSURFACE_DESC{format(), D3DRTYPE_SURFACE,  usage(),           pool(), D3DMULTISAMPLE_NONE,
                            0,        levelWidth(level), levelHeight(level)};
    return D3D_OK;
}

HRESULT IDirect3DTexture9::GetSurfaceLevel(uint32_t level, IDirect3DSurface9** surface) {
    return levelSurface(0, level, surface);
}

// Serves 2D textures, with face 0, and cubes. Each successful call makes a new surface object, so
// asking twice for the same level gives two objects that draw into the same storage.
HRESULT IDirect3DBaseTexture9::levelSurface(uint32_t face, uint32_t level, IDirect3DSurface9** surface) {
    if (surface == nullptr) {
        return d3d9Refuse(D3D9Call::TextureGetSurfaceLevel);
    }
    *surface = nullptr;
    // Only textures made as render targets or depth buffers give out surfaces here. The caller's
    // pointer has already been cleared, so every later failure leaves it null.
    if (device() == nullptr || face >= faceCount() || level >= m_levels ||
        (m_usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) == 0) {
        return d3d9RecordArguments(D3D9Call::TextureGetSurfaceLevel, D3DERR_INVALIDCALL, true, face, level);
    }
    // These are OpenGL's GL_TEXTURE_2D and GL_TEXTURE_CUBE_MAP_POSITIVE_X. The six cube faces have
    // consecutive values in the same order as D3DCUBEMAP_FACES, so face 3, negative Y, gives
    // 0x8518.
    constexpr uint32_t kTexture2D = 0x0DE1;
    constexpr uint32_t kCubeMapPositiveX = 0x8515;
    const uint32_t target = m_type == D3DRTYPE_CUBETEXTURE ? kCubeMapPositiveX + face : kTexture2D;
    D3D9GlSurface* drawn = device()->gl()->createTextureSurface(
        m_glTexture, target, static_cast<int32_t>(level), m_format, static_cast<int32_t>(levelWidth(level)),
        static_cast<int32_t>(levelHeight(level)));
    // The drawing surface is made before the interface object, so at this point nothing has to be
    // taken back.
    if (drawn == nullptr) {
        return d3d9RecordArguments(D3D9Call::TextureGetSurfaceLevel, D3DERR_INVALIDCALL, true, face, level);
    }
    const D3DSURFACE_DESC desc{m_format, D3DRTYPE_SURFACE,  m_usage,           pool(), D3DMULTISAMPLE_NONE,
                               0,        levelWidth(level), levelHeight(level)};
    // The two roles cannot compete, because checkTextureCreation refuses a texture with both
    // usages.
    const D3D9SurfaceRole role = (m_usage & D3DUSAGE_DEPTHSTENCIL) != 0 ? D3D9SurfaceRole::DepthStencil
                                                                        : D3D9SurfaceRole::RenderTarget;
    IDirect3DSurface9* created = VIREO_NEW(IDirect3DSurface9, kMemLabelHostD3D9, device(), role, desc);
    created->glSurface = drawn;
    // The surface keeps its texture (and with it the texture's drawing objects) alive.
    created->container = ComHolder<D3D9Unknown>::share(this);
    *surface = created;
    return d3d9RecordArguments(D3D9Call::TextureGetSurfaceLevel, D3D_OK, false, face, level);
}

HRESULT IDirect3DTexture9::LockRect(uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect,
                                    uint32_t flags) {
    // D3DBOX runs left, top, right, bottom, front, back. Without a rectangle the box is the whole
    // level; a flat level always has one slice, 0 to 1.
    D3DBOX box{0, 0, levelWidth(level), levelHeight(level), 0, 1};
    if (rect != nullptr) {
        // RECT is signed and D3DBOX is not, so the sign is tested before the casts, which would
        // turn -1 into 4294967295. Limits against the level's size are left to lockLevel.
        if (rect->left < 0 || rect->top < 0 || rect->right < 0 || rect->bottom < 0) {
            return d3d9RecordArguments(D3D9Call::TextureLockRect, D3DERR_INVALIDCALL, true, level, 0, flags);
        }
        box = D3DBOX{static_cast<uint32_t>(rect->left),
                     static_cast<uint32_t>(rect->top),
                     static_cast<uint32_t>(rect->right),
                     static_cast<uint32_t>(rect->bottom),
                     0,
                     1};
    }
    // lockLevel gets the addresses of fields inside the structure, so a null structure has to be
    // caught here, before they are formed.
    if (locked == nullptr) {
        return d3d9RecordArguments(D3D9Call::TextureLockRect, D3DERR_INVALIDCALL, true, level, 0, flags);
    }
    return lockLevel(D3D9Call::TextureLockRect, 0, level, box, flags, &locked->pBits, &locked->Pitch,
                     nullptr);
}

HRESULT IDirect3DTexture9::UnlockRect(uint32_t level) {
    return unlockLevel(D3D9Call::TextureUnlockRect, 0, level);
}

IDirect3DCubeTexture9::IDirect3DCubeTexture9(IDirect3DDevice9* device, D3DPOOL pool, uint32_t usage,
                                             D3DFORMAT format, uint32_t edge, uint32_t levels)
    : IDirect3DBaseTexture9(D3D9ObjectKind::CubeTexture, device, D3DRTYPE_CUBETEXTURE, pool, usage, format,
                            edge, edge, 1, levels) {}

HRESULT IDirect3DCubeTexture9::GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) {
    if (desc == nullptr || level >= GetLevelCount()) {
        return D3DERR_INVALIDCALL;
    }
    *desc = D3DSURFACE_DESC{format(), D3DRTYPE_SURFACE,  usage(),           pool(), D3DMULTISAMPLE_NONE,
                            0,        levelWidth(level), levelHeight(level)};
    return D3D_OK;
}

// The face is passed on unchecked; levelSurface compares it with faceCount().
HRESULT IDirect3DCubeTexture9::GetCubeMapSurface(D3DCUBEMAP_FACES face, uint32_t level,
                                                 IDirect3DSurface9** surface) {
    return levelSurface(face, level, surface);
}

HRESULT IDirect3DCubeTexture9::LockRect(D3DCUBEMAP_FACES face, uint32_t level, D3DLOCKED_RECT* locked,
                                        const RECT* rect, uint32_t flags) {
    // The same steps as the 2D lock, with the face carried along so that lockLevel finds the right
    // part of memory and the record shows which face was meant.
    D3DBOX box{0, 0, levelWidth(level), levelHeight(level), 0, 1};
    if (rect != nullptr) {
        if (rect->left < 0 || rect->top < 0 || rect->right < 0 || rect->bottom < 0) {
            return d3d9RecordArguments(D3D9Call::TextureLockRect, D3DERR_INVALIDCALL, true, level, face,
                                       flags);
        }
        box = D3DBOX{static_cast<uint32_t>(rect->left),
                     static_cast<uint32_t>(rect->top),
                     static_cast<uint32_t>(rect->right),
                     static_cast<uint32_t>(rect->bottom),
                     0,
                     1};
    }
    if (locked == nullptr) {
        return d3d9RecordArguments(D3D9Call::TextureLockRect, D3DERR_INVALIDCALL, true, level, face, flags);
    }
    return lockLevel(D3D9Call::TextureLockRect, face, level, box, flags, &locked->pBits, &locked->Pitch,
                     nullptr);
}

HRESULT IDirect3DCubeTexture9::UnlockRect(D3DCUBEMAP_FACES face, uint32_t level) {
    return unlockLevel(D3D9Call::TextureUnlockRect, face, level);
}

IDirect3DVolumeTexture9::IDirect3DVolumeTexture9(IDirect3DDevice9* device, D3DPOOL pool, uint32_t usage,
                                                 D3DFORMAT format, uint32_t width, uint32_t height,
                                                 uint32_t depth, uint32_t levels)
    : IDirect3DBaseTexture9(D3D9ObjectKind::VolumeTexture, device, D3DRTYPE_VOLUMETEXTURE, pool, usage,
                            format, width, height, depth, levels) {}

HRESULT IDirect3DVolumeTexture9::LockBox(uint32_t level, D3DLOCKED_BOX* locked, const D3DBOX* box,
                                         uint32_t flags) {
    // Takes the level's full depth, since the lock may span several slices. A caller's own box
    // needs no sign test because its fields are already unsigned; lockLevel checks the rest.
    const D3DBOX whole{0, 0, levelWidth(level), levelHeight(level), 0, levelDepth(level)};
    if (locked == nullptr) {
        return d3d9RecordArguments(D3D9Call::TextureLockBox, D3DERR_INVALIDCALL, true, level, 0, flags);
    }
    return lockLevel(D3D9Call::TextureLockBox, 0, level, box != nullptr ? *box : whole, flags, &locked->pBits,
                     &locked->RowPitch, &locked->SlicePitch);
}

HRESULT IDirect3DVolumeTexture9::UnlockBox(uint32_t level) {
    return unlockLevel(D3D9Call::TextureUnlockBox, 0, level);
}

// ---- creation ----

HRESULT IDirect3DDevice9::checkTextureCreation(D3DRESOURCETYPE type, uint32_t usage, D3DFORMAT format,
                                               D3DPOOL pool) const {
    bool block = false;
    const D3D9AdapterModel& model = adapter();
    bool listed = false;
    // A format is listed when a single entry allows the resource type and every usage asked for;
    // flags spread over two entries do not add up. Generated mipmaps are left out of the
    // comparison because they depend on a device capability, tested below.
    for (const D3D9FormatSupport& support : model.formats) {
        if (support.format == format && (support.resourceTypes & (1u << type)) != 0 &&
            (support.usages & usage & ~D3DUSAGE_AUTOGENMIPMAP) == (usage & ~D3DUSAGE_AUTOGENMIPMAP)) {
            listed = true;
        }
    }
    // A render-target texture lives in the default pool and is not locked; a depth texture is a 2D one of a
    // depth format, in the default pool, neither a colour target, dynamic nor with generated levels.
    const bool target = (usage & D3DUSAGE_RENDERTARGET) != 0;
    const bool depth = (usage & D3DUSAGE_DEPTHSTENCIL) != 0;
    // The first comparison works both ways: depth usage needs a depth format, and a depth format
    // needs depth usage. The later terms leave only the managed and default pools, and keep
    // dynamic textures out of the managed one.
    if (depth != texturesIsDepthFormat(format) ||
        (depth && (type != D3DRTYPE_TEXTURE || pool != D3DPOOL_DEFAULT ||
                   (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP)) != 0)) ||
        ((usage & D3DUSAGE_AUTOGENMIPMAP) != 0 && (adapter().caps.Caps2 & D3DCAPS2_CANAUTOGENMIPMAP) == 0) ||
        (target &&
         (pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC) != 0 || type == D3DRTYPE_VOLUMETEXTURE)) ||
        (usage & ~kD3D9TextureUsages) != 0 || (pool != D3DPOOL_MANAGED && pool != D3DPOOL_DEFAULT) ||
        (pool == D3DPOOL_MANAGED && (usage & D3DUSAGE_DYNAMIC) != 0) ||
        texturesUnitBytes(format, &block) == 0 || !listed) {
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

namespace {

// The levels a texture holds: the whole chain for 0, a single one with generated levels (whose request
// must be 0 or 1); 0 when the request cannot be met.
uint32_t texturesLevelsMade(uint32_t usage, uint32_t levels, uint32_t chain) {
    // For a 256 x 256 texture, 0 levels gives 9 and 3 gives 3. With generated mipmaps, 0 or 1
    // gives 1 and 2 gives 0, a refusal. A chain of 0, from a zero extent, also comes out as 0 when
    // no count was asked for.
    if ((usage & D3DUSAGE_AUTOGENMIPMAP) != 0) {
        return levels <= 1 ? 1 : 0;
    }
    return levels == 0 ? chain : levels;
}

// The shared steps of the three factories: the rule check's result, an injected failure, loss, the size of
// the chain and the storage. Returns the code and leaves the new texture in created (null on failure).
// What a texture creation whose arguments passed (checked) meets next, in this order: an injected
// failure, a format the drawing half cannot hold (D3DERR_NOTAVAILABLE), and a lost device for the default
// pool (D3DERR_DEVICELOST); checked as it stands when none.
HRESULT texturesCreationOutcome(IDirect3DDevice9* device, D3D9Call call, HRESULT checked, D3DFORMAT format,
                                D3DPOOL pool) {
    HRESULT injected = D3D_OK;
    // A refused call returns before an injected failure is taken, so that failure stays for the
    // next call whose arguments are valid.
    if (FAILED(checked)) {
        return checked;
    }
    if (d3d9TakeInjectedFailure(call, &injected)) {
        return injected;
    }
    if (!device->gl()->takesTextureFormat(format)) {
        return D3DERR_NOTAVAILABLE;
    }
    // Only the default pool is bound to the device's state; a managed texture passes this test on
    // a lost device.
    if (pool == D3DPOOL_DEFAULT && device->isLost()) {
        return D3DERR_DEVICELOST;
    }
    return checked;
}

// Turns the outcome into the result the caller sees and records it once, whichever way it ends.
// The out pointer must not be null, which the factories ensure, and created is null exactly when
// checked is a failure.
template <typename Texture>
HRESULT texturesFinish(D3D9Call call, HRESULT checked, IDirect3DDevice9* device, Texture* created,
                       Texture** out) {
    *out = nullptr;
    // The holder takes over the new object's first reference, so each failure path below gives the
    // texture up, and success passes the same reference to the caller with detach.
    ComHolder<Texture> held = ComHolder<Texture>::adopt(created);
    if (FAILED(checked)) {
        held.reset();
        return d3d9Record(call, checked, checked == D3DERR_INVALIDCALL);
    }
    // Running out of memory and failing to make the drawing object are reported alike. Dropping
    // the holder runs the destructor, which frees the part that did succeed.
    if (!held->allocate()) {
        held.reset();
        return d3d9Record(call, D3DERR_OUTOFVIDEOMEMORY);
    }
    (void)device;
    *out = held.detach();
    return d3d9Record(call, D3D_OK);
}

} // namespace

// The three factories follow one pattern: gather every argument error into checked, ask
// texturesCreationOutcome what else stands in the way, build the object only on success, and let
// texturesFinish allocate and record.
HRESULT IDirect3DDevice9::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                        D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture,
                                        void* sharedHandle) {
    const D3DCAPS9& caps = adapter().caps;
    // A zero extent gives a chain of 0 rather than the 1 texturesFullChain would return, so that
    // the later tests fail.
    const uint32_t chain = width > 0 && height > 0 ? texturesFullChain(width, height, 1) : 0;
    HRESULT checked = checkTextureCreation(D3DRTYPE_TEXTURE, usage, format, pool);
    // More levels than the full chain are refused: a 16 x 16 texture has 5, so 6 is too many.
    // Shared handles are not taken.
    if (texture == nullptr || sharedHandle != nullptr || width == 0 || height == 0 ||
        width > caps.MaxTextureWidth || height > caps.MaxTextureHeight || levels > chain) {
        checked = D3DERR_INVALIDCALL;
    }
    const uint32_t made = texturesLevelsMade(usage, levels, chain);
    if (made == 0) {
        checked = D3DERR_INVALIDCALL;
    }
    // This return must come before texturesFinish, which writes through the pointer at once. It
    // also comes before the injected failure is taken.
    if (texture == nullptr) {
        return d3d9Refuse(D3D9Call::CreateTexture);
    }
    checked = texturesCreationOutcome(this, D3D9Call::CreateTexture, checked, format, pool);
    // The constructor only stores the description; memory and drawing object come later, in
    // allocate.
    IDirect3DTexture9* created = SUCCEEDED(checked) ? VIREO_NEW(IDirect3DTexture9, kMemLabelHostD3D9, this,
                                                                pool, usage, format, width, height, made)
                                                    : nullptr;
    return texturesFinish(D3D9Call::CreateTexture, checked, this, created, texture);
}

HRESULT IDirect3DDevice9::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, D3DFORMAT format,
                                            D3DPOOL pool, IDirect3DCubeTexture9** texture,
                                            void* sharedHandle) {
    const D3DCAPS9& caps = adapter().caps;
    const uint32_t chain = edge > 0 ? texturesFullChain(edge, edge, 1) : 0;
    HRESULT checked = checkTextureCreation(D3DRTYPE_CUBETEXTURE, usage, format, pool);
    // All faces are square, so one edge is checked against the width limit alone, and the adapter
    // must support cube maps at all.
    if (sharedHandle != nullptr || edge == 0 || edge > caps.MaxTextureWidth || levels > chain ||
        (caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) == 0) {
        checked = D3DERR_INVALIDCALL;
    }
    const uint32_t made = texturesLevelsMade(usage, levels, chain);
    if (made == 0) {
        checked = D3DERR_INVALIDCALL;
    }
    if (texture == nullptr) {
        return d3d9Refuse(D3D9Call::CreateCubeTexture);
    }
    checked = texturesCreationOutcome(this, D3D9Call::CreateCubeTexture, checked, format, pool);
    IDirect3DCubeTexture9* created = SUCCEEDED(checked) ? VIREO_NEW(IDirect3DCubeTexture9, kMemLabelHostD3D9,
                                                                    this, pool, usage, format, edge, made)
                                                        : nullptr;
    return texturesFinish(D3D9Call::CreateCubeTexture, checked, this, created, texture);
}

HRESULT IDirect3DDevice9::CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth,
                                              uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DVolumeTexture9** texture, void* sharedHandle) {
    const D3DCAPS9& caps = adapter().caps;
    // The chain follows the largest of the three extents: 8 x 4 x 2 has 4 levels, and the smaller
    // sides stay at 1 once they reach it.
    const uint32_t chain = width > 0 && height > 0 && depth > 0 ? texturesFullChain(width, height, depth) : 0;
    HRESULT checked = checkTextureCreation(D3DRTYPE_VOLUMETEXTURE, usage, format, pool);
    // A chain of 0 covers a zero in any extent. One limit applies to all three sides.
    if (sharedHandle != nullptr || chain == 0 || width > caps.MaxVolumeExtent ||
        height > caps.MaxVolumeExtent || depth > caps.MaxVolumeExtent || levels > chain ||
        (caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP) == 0) {
        checked = D3DERR_INVALIDCALL;
    }
    const uint32_t made = texturesLevelsMade(usage, levels, chain);
    if (made == 0) {
        checked = D3DERR_INVALIDCALL;
    }
    if (texture == nullptr) {
        return d3d9Refuse(D3D9Call::CreateVolumeTexture);
    }
    checked = texturesCreationOutcome(this, D3D9Call::CreateVolumeTexture, checked, format, pool);
    IDirect3DVolumeTexture9* created = SUCCEEDED(checked)
                                           ? VIREO_NEW(IDirect3DVolumeTexture9, kMemLabelHostD3D9, this, pool,
                                                       usage, format, width, height, depth, made)
                                           : nullptr;
    return texturesFinish(D3D9Call::CreateVolumeTexture, checked, this, created, texture);
}

// ---- bindings ----

void IDirect3DDevice9::bindTexture(IDirect3DBaseTexture9*& slot, IDirect3DBaseTexture9* texture) {
    // The new texture gains its reference before the old one loses its own, so binding the same
    // texture again cannot destroy it in between. deviceReferences counts the references held by
    // bindings, apart from the application's.
    if (texture != nullptr) {
        texture->AddRef();
        ++texture->deviceReferences;
    }
    // The slot is changed before the old texture is released, so it never points at an object that
    // the release may have destroyed.
    IDirect3DBaseTexture9* previous = slot;
    slot = texture;
    if (previous != nullptr) {
        // The count goes down first, because the texture may be gone after Release.
        --previous->deviceReferences;
        previous->Release();
    }
}

// Goes through bindTexture so that both counts stay right; each slot ends up null.
void IDirect3DDevice9::unbindTextures() {
    for (IDirect3DBaseTexture9*& slot : m_textures) {
        bindTexture(slot, nullptr);
    }
}

HRESULT IDirect3DDevice9::SetTexture(uint32_t sampler, IDirect3DBaseTexture9* texture) {
    const uint32_t slot = d3d9SamplerSlot(sampler);
    // A texture of another device is refused, as its drawing object belongs to that device. Null
    // is valid and unbinds the slot.
    if (slot >= kSamplerSlots || (texture != nullptr && texture->device() != this)) {
        return d3d9RecordArguments(D3D9Call::SetTexture, D3DERR_INVALIDCALL, true, sampler, 0);
    }
    bindTexture(m_textures[slot], texture);
    // The record holds 1 or 0 for bound or unbound, not the pointer, which would differ from run
    // to run.
    return d3d9RecordArguments(D3D9Call::SetTexture, D3D_OK, false, sampler, texture != nullptr ? 1 : 0);
}

HRESULT IDirect3DDevice9::GetTexture(uint32_t sampler, IDirect3DBaseTexture9** texture) {
    const uint32_t slot = d3d9SamplerSlot(sampler);
    // An empty slot is no error: the caller gets null with D3D_OK. A texture comes back with a
    // reference of its own, which the caller must release.
    if (slot >= kSamplerSlots || texture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *texture = m_textures[slot];
    if (*texture != nullptr) {
        (*texture)->AddRef();
    }
    return D3D_OK;
}

// Rebuilds mipmaps of bound textures only; a stale texture that is not bound keeps its mark until
// it is. One bound to two slots is handled once, since the first pass clears the mark.
void IDirect3DDevice9::refreshGeneratedLevels() {
    for (IDirect3DBaseTexture9* texture : m_textures) {
        if (texture != nullptr && texture->m_generatedLevelsStale) {
            texture->GenerateMipSubLevels();
        }
    }
}

void IDirect3DDevice9::markTargetsDrawn() {
    for (IDirect3DSurface9* target : m_targets) {
        // A target with a container is a level of a texture, which levelSurface stored there, so
        // the cast holds as long as nothing but textures is set as a target's container. Drawing
        // has then changed the level its mipmaps are made from.
        if (target != nullptr && target->container != nullptr) {
            static_cast<IDirect3DBaseTexture9*>(target->container.get())->markFirstLevelWritten();
        }
    }
}

// The array passed in must have room for kD3D9GlTextureStages entries. Stage numbers serve
// directly as slots because the pixel samplers come first in m_textures. An empty stage is
// described by texture name 0 and the 2D type.
void IDirect3DDevice9::gatherTextureStages(D3D9GlTextureStage* stages) const {
    for (uint32_t stage = 0; stage < kD3D9GlTextureStages; ++stage) {
        const IDirect3DBaseTexture9* texture = m_textures[stage];
        stages[stage] = D3D9GlTextureStage{texture != nullptr ? texture->glTexture() : 0,
                                           texture != nullptr ? texture->GetType() : D3DRTYPE_TEXTURE,
                                           texture != nullptr ? texture->m_drawnLevels : 0,
                                           m_samplerStates[stage],
                                           m_stageStates[stage],
                                           texture != nullptr && texturesIsShadowFormat(texture->format())};
    }
}

void IDirect3DDevice9::gatherSamplers() {
    // m_glEmptySamplerSlots keeps one bit a slot, and the shift below is done in 32 bits.
    static_assert(kD3D9GlPixelSamplers + kD3D9GlVertexSamplers <= 32, "one bit a sampler slot");
    // Slots here leave out the displacement sampler, so vertex slots skip one index: with 16 pixel
    // samplers in both counts, slot 16 reads index 17. Indexes past the last texture stage have no
    // stage states of their own and get those of stage 0.
    for (uint32_t slot = 0; slot < kD3D9GlPixelSamplers + kD3D9GlVertexSamplers; ++slot) {
        const bool vertex = slot >= kD3D9GlPixelSamplers;
        // The vertex stage's samplers follow the pixel stage's and the displacement sampler.
        const uint32_t index = vertex ? kD3D9PixelSamplerCount + 1 + (slot - kD3D9GlPixelSamplers) : slot;
        const IDirect3DBaseTexture9* texture = m_textures[index];
        const uint32_t bit = 1u << slot;
        // Skips a slot whose empty entry was already written by an earlier call, so unused
        // samplers cost only this test on later draws.
        if (texture == nullptr && (m_glEmptySamplerSlots & bit) != 0) {
            continue;
        }
        // A bound texture is read again each draw: its levels and contents may have changed since.
        m_glSamplers[slot] =
            D3D9GlTextureStage{texture != nullptr ? texture->glTexture() : 0,
                               texture != nullptr ? texture->GetType() : D3DRTYPE_TEXTURE,
                               texture != nullptr ? texture->m_drawnLevels : 0,
                               m_samplerStates[index],
                               m_stageStates[index < kD3D9TextureStageCount ? index : 0],
                               texture != nullptr && texturesIsShadowFormat(texture->format())};
        // The bit is set only after the empty entry has been written, so a slot that has just lost
        // its texture is rewritten once before it is skipped. Binding a texture clears the bit
        // again.
        m_glEmptySamplerSlots =
            texture == nullptr ? m_glEmptySamplerSlots | bit : m_glEmptySamplerSlots & ~bit;
    }
}

} // namespace vireo::host
