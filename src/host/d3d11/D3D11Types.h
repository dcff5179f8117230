/*
 * Defines plain constants, enumerations and aggregate records, with three small inline functions
 * and no mutable state. A description record is filled from the enumerations and flag bits, and in
 * the view descriptions a dimension field tells which arm of a union is live. Subresource indices
 * tie textures, initial data, mapping and tiling together through one numbering, computed by
 * D3D11CalcSubresource. Two macro lists, one of result codes and one of interfaces, are each
 * expanded into typed constants, so a new entry in a list is enough to get its constant. The plain
 * records have no default initialisers, so a caller must set or zero the fields; D3D11Tessellation
 * is the exception.
 */
#pragma once
// The value types of the Direct3D 11 and DXGI host layer: result codes, formats and the other enumerations
// the engine's Direct3D 11 back end passes, and the records it fills or reads (resource, view and state
// descriptions, swap-chain and mode descriptions, adapter descriptions, feature records, tiling records).
// The names are those the back end calls them by; the numbers are the interfaces' own, since the back end
// compares and stores them. Written for this layer: nothing of the platform is included.

#include "host/ComTypes.h"
#include "host/WindowMessages.h"

#include <cstddef>
#include <cstdint>

namespace vireo::host {

using UINT = uint32_t;
using UINT8 = uint8_t;
using INT = int32_t;
using FLOAT = float;
using SIZE_T = size_t;
using HWND = WindowHandle;
using LUID = uint64_t;

// ---- result codes ----
#define VIREO_D3D11_RESULT_LIST(X)                                                                           \
    X(DXGI_STATUS_OCCLUDED, 0x087A0001u)                                                                     \
    X(DXGI_ERROR_INVALID_CALL, 0x887A0001u)                                                                  \
    X(DXGI_ERROR_NOT_FOUND, 0x887A0002u)                                                                     \
    X(DXGI_ERROR_MORE_DATA, 0x887A0003u)                                                                     \
    X(DXGI_ERROR_UNSUPPORTED, 0x887A0004u)                                                                   \
    X(DXGI_ERROR_DEVICE_REMOVED, 0x887A0005u)                                                                \
    X(DXGI_ERROR_DEVICE_HUNG, 0x887A0006u)                                                                   \
    X(DXGI_ERROR_DEVICE_RESET, 0x887A0007u)                                                                  \
    X(DXGI_ERROR_WAS_STILL_DRAWING, 0x887A000Au)                                                             \
    X(DXGI_ERROR_NOT_CURRENTLY_AVAILABLE, 0x887A0022u)                                                       \
    X(D3D11_ERROR_TOO_MANY_UNIQUE_STATE_OBJECTS, 0x887C0001u)                                                \
    X(D3D11_ERROR_FILE_NOT_FOUND, 0x887C0002u)                                                               \
    X(D3D11_ERROR_TOO_MANY_UNIQUE_VIEW_OBJECTS, 0x887C0003u)

// The values are written as unsigned hexadecimal and cast because HRESULT is signed: a set top bit
// makes a failure negative. As a 32-bit value, 0x887A0001 becomes -2005270527, while
// DXGI_STATUS_OCCLUDED, 0x087A0001, stays positive and so counts as success. A caller that tests
// just for failure will not notice occlusion.
#define VIREO_D3D11_RESULT_CONSTANT(name, value) inline constexpr HRESULT name = static_cast<HRESULT>(value);
// The helper macro is undefined right after this expansion, but the list stays defined, so an
// includer can expand it again with its own X, for instance to turn codes into names.
VIREO_D3D11_RESULT_LIST(VIREO_D3D11_RESULT_CONSTANT)
#undef VIREO_D3D11_RESULT_CONSTANT

// ---- formats ----
enum DXGI_FORMAT : uint32_t {
    // Zero, so a zeroed description names no format. In a view description that means taking the
    // resource's own format, and it is also what a structured buffer's view uses.
    DXGI_FORMAT_UNKNOWN = 0,
    // A typeless format fixes the bit layout and leaves the interpretation to the view. A resource
    // created with value 1 can be viewed as FLOAT, UINT or SINT, values 2 to 4.
    DXGI_FORMAT_R32G32B32A32_TYPELESS = 1,
    DXGI_FORMAT_R32G32B32A32_FLOAT = 2,
    DXGI_FORMAT_R32G32B32A32_UINT = 3,
    DXGI_FORMAT_R32G32B32A32_SINT = 4,
    DXGI_FORMAT_R32G32B32_TYPELESS = 5,
    DXGI_FORMAT_R32G32B32_FLOAT = 6,
    DXGI_FORMAT_R32G32B32_UINT = 7,
    DXGI_FORMAT_R32G32B32_SINT = 8,
    DXGI_FORMAT_R16G16B16A16_TYPELESS = 9,
    DXGI_FORMAT_R16G16B16A16_FLOAT = 10,
    DXGI_FORMAT_R16G16B16A16_UNORM = 11,
    DXGI_FORMAT_R16G16B16A16_UINT = 12,
    DXGI_FORMAT_R16G16B16A16_SNORM = 13,
    DXGI_FORMAT_R16G16B16A16_SINT = 14,
    DXGI_FORMAT_R32G32_TYPELESS = 15,
    DXGI_FORMAT_R32G32_FLOAT = 16,
    DXGI_FORMAT_R32G32_UINT = 17,
    DXGI_FORMAT_R32G32_SINT = 18,
    // Four names for one 64-bit layout of depth, stencil and 24 unused bits. The resource is
    // created typeless (19), the depth-stencil view uses 20, a shader reads depth through 21 and
    // stencil through 22.
    DXGI_FORMAT_R32G8X24_TYPELESS = 19,
    DXGI_FORMAT_D32_FLOAT_S8X24_UINT = 20,
    DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS = 21,
    DXGI_FORMAT_X32_TYPELESS_G8X24_UINT = 22,
    DXGI_FORMAT_R10G10B10A2_TYPELESS = 23,
    DXGI_FORMAT_R10G10B10A2_UNORM = 24,
    DXGI_FORMAT_R10G10B10A2_UINT = 25,
    DXGI_FORMAT_R11G11B10_FLOAT = 26,
    DXGI_FORMAT_R8G8B8A8_TYPELESS = 27,
    DXGI_FORMAT_R8G8B8A8_UNORM = 28,
    DXGI_FORMAT_R8G8B8A8_UNORM_SRGB = 29,
    DXGI_FORMAT_R8G8B8A8_UINT = 30,
    DXGI_FORMAT_R8G8B8A8_SNORM = 31,
    DXGI_FORMAT_R8G8B8A8_SINT = 32,
    DXGI_FORMAT_R16G16_TYPELESS = 33,
    DXGI_FORMAT_R16G16_FLOAT = 34,
    DXGI_FORMAT_R16G16_UNORM = 35,
    DXGI_FORMAT_R16G16_UINT = 36,
    DXGI_FORMAT_R16G16_SNORM = 37,
    DXGI_FORMAT_R16G16_SINT = 38,
    DXGI_FORMAT_R32_TYPELESS = 39,
    DXGI_FORMAT_D32_FLOAT = 40,
    DXGI_FORMAT_R32_FLOAT = 41,
    DXGI_FORMAT_R32_UINT = 42,
    DXGI_FORMAT_R32_SINT = 43,
    // The same arrangement in 32 bits: 44 for the resource, 45 for the depth-stencil view, 46 to
    // read depth and 47 to read stencil.
    DXGI_FORMAT_R24G8_TYPELESS = 44,
    DXGI_FORMAT_D24_UNORM_S8_UINT = 45,
    DXGI_FORMAT_R24_UNORM_X8_TYPELESS = 46,
    DXGI_FORMAT_X24_TYPELESS_G8_UINT = 47,
    DXGI_FORMAT_R8G8_TYPELESS = 48,
    DXGI_FORMAT_R8G8_UNORM = 49,
    DXGI_FORMAT_R8G8_UINT = 50,
    DXGI_FORMAT_R8G8_SNORM = 51,
    DXGI_FORMAT_R8G8_SINT = 52,
    DXGI_FORMAT_R16_TYPELESS = 53,
    DXGI_FORMAT_R16_FLOAT = 54,
    DXGI_FORMAT_D16_UNORM = 55,
    DXGI_FORMAT_R16_UNORM = 56,
    DXGI_FORMAT_R16_UINT = 57,
    DXGI_FORMAT_R16_SNORM = 58,
    DXGI_FORMAT_R16_SINT = 59,
    DXGI_FORMAT_R8_TYPELESS = 60,
    DXGI_FORMAT_R8_UNORM = 61,
    DXGI_FORMAT_R8_UINT = 62,
    DXGI_FORMAT_R8_SNORM = 63,
    DXGI_FORMAT_R8_SINT = 64,
    DXGI_FORMAT_A8_UNORM = 65,
    DXGI_FORMAT_R1_UNORM = 66,
    DXGI_FORMAT_R9G9B9E5_SHAREDEXP = 67,
    DXGI_FORMAT_R8G8_B8G8_UNORM = 68,
    DXGI_FORMAT_G8R8_G8B8_UNORM = 69,
    // The BC formats store blocks of 4x4 texels, 8 bytes each for BC1 and BC4 and 16 for the
    // others. Sizes and pitches must be rounded up to whole blocks: a BC1 mip 5 texels wide takes
    // 2 blocks, 16 bytes a row.
    DXGI_FORMAT_BC1_TYPELESS = 70,
    DXGI_FORMAT_BC1_UNORM = 71,
    DXGI_FORMAT_BC1_UNORM_SRGB = 72,
    DXGI_FORMAT_BC2_TYPELESS = 73,
    DXGI_FORMAT_BC2_UNORM = 74,
    DXGI_FORMAT_BC2_UNORM_SRGB = 75,
    DXGI_FORMAT_BC3_TYPELESS = 76,
    DXGI_FORMAT_BC3_UNORM = 77,
    DXGI_FORMAT_BC3_UNORM_SRGB = 78,
    DXGI_FORMAT_BC4_TYPELESS = 79,
    DXGI_FORMAT_BC4_UNORM = 80,
    DXGI_FORMAT_BC4_SNORM = 81,
    DXGI_FORMAT_BC5_TYPELESS = 82,
    DXGI_FORMAT_BC5_UNORM = 83,
    DXGI_FORMAT_BC5_SNORM = 84,
    DXGI_FORMAT_B5G6R5_UNORM = 85,
    DXGI_FORMAT_B5G5R5A1_UNORM = 86,
    DXGI_FORMAT_B8G8R8A8_UNORM = 87,
    DXGI_FORMAT_B8G8R8X8_UNORM = 88,
    DXGI_FORMAT_R10G10B10_XR_BIAS_A2_UNORM = 89,
    // The typeless member of this family comes after its UNORM member (90 against 87), unlike the
    // RGBA families, so a family cannot be found by counting up from a typeless value.
    DXGI_FORMAT_B8G8R8A8_TYPELESS = 90,
    DXGI_FORMAT_B8G8R8A8_UNORM_SRGB = 91,
    DXGI_FORMAT_B8G8R8X8_TYPELESS = 92,
    DXGI_FORMAT_B8G8R8X8_UNORM_SRGB = 93,
    DXGI_FORMAT_BC6H_TYPELESS = 94,
    DXGI_FORMAT_BC6H_UF16 = 95,
    DXGI_FORMAT_BC6H_SF16 = 96,
    DXGI_FORMAT_BC7_TYPELESS = 97,
    DXGI_FORMAT_BC7_UNORM = 98,
    DXGI_FORMAT_BC7_UNORM_SRGB = 99,
    // The numbers jump here from 99 to 115. A table indexed by format needs 116 entries or a check
    // for the gap.
    DXGI_FORMAT_B4G4R4A4_UNORM = 115,
};

// ---- feature levels, drivers, creation ----
enum D3D_FEATURE_LEVEL : uint32_t {
    // The major version sits in the top four bits of the 16 and the minor in the next four: 0xA100
    // >> 12 is 10 and (0xA100 >> 8) & 0xF is 1. The values rise with capability, so levels can be
    // compared with < and >=.
    D3D_FEATURE_LEVEL_9_1 = 0x9100,
    D3D_FEATURE_LEVEL_9_2 = 0x9200,
    D3D_FEATURE_LEVEL_9_3 = 0x9300,
    D3D_FEATURE_LEVEL_10_0 = 0xA000,
    D3D_FEATURE_LEVEL_10_1 = 0xA100,
    D3D_FEATURE_LEVEL_11_0 = 0xB000,
};

enum D3D_DRIVER_TYPE : uint32_t {
    // The type to pass when device creation is given an explicit adapter; naming another type
    // together with an adapter is an invalid argument.
    D3D_DRIVER_TYPE_UNKNOWN = 0,
    D3D_DRIVER_TYPE_HARDWARE = 1,
    D3D_DRIVER_TYPE_REFERENCE = 2,
    D3D_DRIVER_TYPE_NULL = 3,
    D3D_DRIVER_TYPE_SOFTWARE = 4,
    D3D_DRIVER_TYPE_WARP = 5,
};

// Promises that the device is called from one thread at a time, which lets locking be left out.
// The creation flags are bits and can be combined.
inline constexpr UINT D3D11_CREATE_DEVICE_SINGLETHREADED = 0x1;
inline constexpr UINT D3D11_CREATE_DEVICE_DEBUG = 0x2;
inline constexpr UINT D3D11_SDK_VERSION = 7;

// ---- resources ----
enum D3D11_USAGE : uint32_t {
    // The usage limits the other fields. IMMUTABLE needs its data at creation, DYNAMIC needs CPU
    // write access and a bind flag, and STAGING takes CPU access but no bind flags.
    D3D11_USAGE_DEFAULT = 0,
    D3D11_USAGE_IMMUTABLE = 1,
    D3D11_USAGE_DYNAMIC = 2,
    D3D11_USAGE_STAGING = 3,
};

// Bind flags are bits, combined for a resource with several uses: a texture that is drawn to and
// then sampled has 0x20 | 0x8 = 0x28. CONSTANT_BUFFER is the exception and cannot be combined with
// other bind flags.
inline constexpr UINT D3D11_BIND_VERTEX_BUFFER = 0x1;
inline constexpr UINT D3D11_BIND_INDEX_BUFFER = 0x2;
inline constexpr UINT D3D11_BIND_CONSTANT_BUFFER = 0x4;
inline constexpr UINT D3D11_BIND_SHADER_RESOURCE = 0x8;
inline constexpr UINT D3D11_BIND_STREAM_OUTPUT = 0x10;
inline constexpr UINT D3D11_BIND_RENDER_TARGET = 0x20;
inline constexpr UINT D3D11_BIND_DEPTH_STENCIL = 0x40;
inline constexpr UINT D3D11_BIND_UNORDERED_ACCESS = 0x80;

// The CPU access bits start at 0x10000, apart from the bind bits, so the two sets do not overlap
// in value. They still belong in separate fields of a description.
inline constexpr UINT D3D11_CPU_ACCESS_WRITE = 0x10000;
inline constexpr UINT D3D11_CPU_ACCESS_READ = 0x20000;

// Needs both the shader-resource and render-target bind flags, since the mips are made by sampling
// one level and drawing the next.
inline constexpr UINT D3D11_RESOURCE_MISC_GENERATE_MIPS = 0x1;
inline constexpr UINT D3D11_RESOURCE_MISC_SHARED = 0x2;
// The texture's array slices are taken as cube faces, six to a cube, so ArraySize must be a
// multiple of six.
inline constexpr UINT D3D11_RESOURCE_MISC_TEXTURECUBE = 0x4;
inline constexpr UINT D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS = 0x10;
inline constexpr UINT D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS = 0x20;
inline constexpr UINT D3D11_RESOURCE_MISC_BUFFER_STRUCTURED = 0x40;
inline constexpr UINT D3D11_RESOURCE_MISC_RESOURCE_CLAMP = 0x80;
inline constexpr UINT D3D11_RESOURCE_MISC_GDI_COMPATIBLE = 0x200;
// Marks a buffer that supplies tile memory, while D3D11_RESOURCE_MISC_TILED marks a resource whose
// tiles are mapped to such a pool. They are the two sides of a mapping and do not go on the same
// resource.
inline constexpr UINT D3D11_RESOURCE_MISC_TILE_POOL = 0x20000;
inline constexpr UINT D3D11_RESOURCE_MISC_TILED = 0x40000;

enum D3D11_RESOURCE_DIMENSION : uint32_t {
    D3D11_RESOURCE_DIMENSION_UNKNOWN = 0,
    D3D11_RESOURCE_DIMENSION_BUFFER = 1,
    D3D11_RESOURCE_DIMENSION_TEXTURE1D = 2,
    D3D11_RESOURCE_DIMENSION_TEXTURE2D = 3,
    D3D11_RESOURCE_DIMENSION_TEXTURE3D = 4,
};

struct D3D11_BUFFER_DESC {
    // In bytes. A constant buffer's size must be a multiple of 16, so 20 bytes of data need a
    // buffer of 32.
    UINT ByteWidth;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
    // Has meaning together with D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, where it is the size of one
    // element: a ByteWidth of 6400 with a stride of 64 holds 100 elements.
    UINT StructureByteStride;
};

struct DXGI_SAMPLE_DESC {
    // One sample is written as Count 1 and Quality 0. A zeroed record has Count 0, which is not a
    // valid description.
    UINT Count;
    UINT Quality;
};

struct D3D11_TEXTURE2D_DESC {
    UINT Width;
    UINT Height;
    // Zero at creation asks for the full chain: 1024x512 gives 11 levels, down to 1x1. Resolve the
    // zero to the real count before calling D3D11CalcSubresource, or the array slices would
    // collapse onto each other.
    UINT MipLevels;
    UINT ArraySize;
    DXGI_FORMAT Format;
    DXGI_SAMPLE_DESC SampleDesc;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};

struct D3D11_TEXTURE3D_DESC {
    UINT Width;
    UINT Height;
    // Depth halves with each mip like the other two sizes, so 64x64x64 has 7 levels. There is no
    // array size, which makes a subresource index here simply the mip level.
    UINT Depth;
    UINT MipLevels;
    DXGI_FORMAT Format;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};

// Initial data is given as an array of these records in subresource order: the mips of slice 0,
// then those of slice 1, and so on. The memory stays the caller's.
struct D3D11_SUBRESOURCE_DATA {
    const void* pSysMem;
    // Bytes from one row to the next, a row of blocks for the BC formats: a BC1 level 256 texels
    // wide has 64 blocks of 8 bytes, a pitch of 512. Buffers have no rows and ignore it.
    UINT SysMemPitch;
    // Bytes from one depth slice to the next, of use for 3D textures.
    UINT SysMemSlicePitch;
};

// READ, WRITE and READ_WRITE look like bits, but the values must be compared whole.
// D3D11_MAP_WRITE_NO_OVERWRITE is 5, so testing it with & D3D11_MAP_READ would wrongly report a
// read.
enum D3D11_MAP : uint32_t {
    D3D11_MAP_READ = 1,
    D3D11_MAP_WRITE = 2,
    D3D11_MAP_READ_WRITE = 3,
    // The old contents are lost and fresh memory may be handed out, so the caller must rewrite
    // everything it still needs.
    D3D11_MAP_WRITE_DISCARD = 4,
    // The caller promises not to touch bytes that the GPU may still be reading. The usual pattern
    // appends with this mode and switches to WRITE_DISCARD when the buffer is full.
    D3D11_MAP_WRITE_NO_OVERWRITE = 5,
};
// A map that would have to wait for the GPU returns DXGI_ERROR_WAS_STILL_DRAWING instead. That is
// a request to try again later rather than a lost device.
inline constexpr UINT D3D11_MAP_FLAG_DO_NOT_WAIT = 0x100000;

struct D3D11_MAPPED_SUBRESOURCE {
    // Valid until the subresource is unmapped; the pointer must not be kept beyond that.
    void* pData;
    // May be larger than the row's own bytes, so copy row by row, starting row y at pData + y *
    // RowPitch. One copy of width times height would shear the image where rows are padded.
    UINT RowPitch;
    UINT DepthPitch;
};

// Left, top and front are inside the box, while right, bottom and back are one past its end. A box
// from left 16 to right 48 is 32 texels wide, and equal bounds make it empty. For a buffer, left
// and right are byte offsets, with top and front 0 and bottom and back 1.
struct D3D11_BOX {
    UINT left;
    UINT top;
    UINT front;
    UINT right;
    UINT bottom;
    UINT back;
};

// The subresource index of a mip level of an array slice.
inline constexpr UINT D3D11CalcSubresource(UINT mipSlice, UINT arraySlice, UINT mipLevels) {
    // Mips vary fastest. With 10 mips, mip 2 of slice 3 is 2 + 3 * 10 = 32. mipSlice must stay
    // below mipLevels: nothing checks it, and mip 10 of slice 0 would give 10, which is mip 0 of
    // slice 1.
    return mipSlice + arraySlice * mipLevels;
}

// ---- views ----
enum D3D11_SRV_DIMENSION : uint32_t {
    D3D11_SRV_DIMENSION_UNKNOWN = 0,
    D3D11_SRV_DIMENSION_BUFFER = 1,
    D3D11_SRV_DIMENSION_TEXTURE1D = 2,
    D3D11_SRV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D11_SRV_DIMENSION_TEXTURE2D = 4,
    D3D11_SRV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D11_SRV_DIMENSION_TEXTURE2DMS = 6,
    D3D11_SRV_DIMENSION_TEXTURE2DMSARRAY = 7,
    D3D11_SRV_DIMENSION_TEXTURE3D = 8,
    D3D11_SRV_DIMENSION_TEXTURECUBE = 9,
    D3D11_SRV_DIMENSION_TEXTURECUBEARRAY = 10,
    D3D11_SRV_DIMENSION_BUFFEREX = 11,
};

enum D3D11_RTV_DIMENSION : uint32_t {
    D3D11_RTV_DIMENSION_UNKNOWN = 0,
    D3D11_RTV_DIMENSION_BUFFER = 1,
    D3D11_RTV_DIMENSION_TEXTURE1D = 2,
    D3D11_RTV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D11_RTV_DIMENSION_TEXTURE2D = 4,
    D3D11_RTV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D11_RTV_DIMENSION_TEXTURE2DMS = 6,
    D3D11_RTV_DIMENSION_TEXTURE2DMSARRAY = 7,
    D3D11_RTV_DIMENSION_TEXTURE3D = 8,
};

// There is no buffer dimension here, so the numbers sit one lower than in the other view
// enumerations: TEXTURE2D is 3 here and 4 for the other views. Translate by name and never cast
// between them.
enum D3D11_DSV_DIMENSION : uint32_t {
    D3D11_DSV_DIMENSION_UNKNOWN = 0,
    D3D11_DSV_DIMENSION_TEXTURE1D = 1,
    D3D11_DSV_DIMENSION_TEXTURE1DARRAY = 2,
    D3D11_DSV_DIMENSION_TEXTURE2D = 3,
    D3D11_DSV_DIMENSION_TEXTURE2DARRAY = 4,
    D3D11_DSV_DIMENSION_TEXTURE2DMS = 5,
    D3D11_DSV_DIMENSION_TEXTURE2DMSARRAY = 6,
};

enum D3D11_UAV_DIMENSION : uint32_t {
    D3D11_UAV_DIMENSION_UNKNOWN = 0,
    D3D11_UAV_DIMENSION_BUFFER = 1,
    D3D11_UAV_DIMENSION_TEXTURE1D = 2,
    D3D11_UAV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D11_UAV_DIMENSION_TEXTURE2D = 4,
    D3D11_UAV_DIMENSION_TEXTURE2DARRAY = 5,
    // Stays 8 as in the shader-resource and render-target enumerations; 6 and 7, the multisampled
    // textures there, are left out here.
    D3D11_UAV_DIMENSION_TEXTURE3D = 8,
};

// A raw view addresses the buffer as 32-bit words, with format DXGI_FORMAT_R32_TYPELESS, and the
// buffer must have been created with D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS. Elements are then
// 4 bytes, so 256 bytes are 64 elements.
inline constexpr UINT D3D11_BUFFEREX_SRV_FLAG_RAW = 0x1;
inline constexpr UINT D3D11_BUFFER_UAV_FLAG_RAW = 0x1;
// APPEND and COUNTER attach a hidden counter to a structured buffer's view. The counter is not
// part of the buffer's visible data.
inline constexpr UINT D3D11_BUFFER_UAV_FLAG_APPEND = 0x2;
inline constexpr UINT D3D11_BUFFER_UAV_FLAG_COUNTER = 0x4;

struct D3D11_BUFFER_SRV {
    // Counted in elements of the view's format or structure, not in bytes: with 16-byte elements,
    // FirstElement 4 starts at byte 64.
    UINT FirstElement;
    UINT NumElements;
};
struct D3D11_BUFFEREX_SRV {
    UINT FirstElement;
    UINT NumElements;
    UINT Flags;
};
struct D3D11_TEX2D_SRV {
    UINT MostDetailedMip;
    // All ones (0xFFFFFFFF) means every level from MostDetailedMip down: with MostDetailedMip 2 in
    // a 10-level texture the view has 8. Resolve it before using it as a loop count.
    UINT MipLevels;
};
struct D3D11_TEX2D_ARRAY_SRV {
    UINT MostDetailedMip;
    UINT MipLevels;
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D11_TEX2DMS_SRV {
    // A multisampled texture has a single mip level, so there is nothing to select; the field just
    // keeps the record from being empty.
    UINT UnusedField_NothingToDefine;
};
struct D3D11_TEX2DMS_ARRAY_SRV {
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D11_TEX3D_SRV {
    UINT MostDetailedMip;
    UINT MipLevels;
};
struct D3D11_TEXCUBE_SRV {
    UINT MostDetailedMip;
    UINT MipLevels;
};

// ViewDimension must be set to match the union arm that is filled, since nothing else records
// which arm is live. The largest arm has four 32-bit fields, so the record takes 24 bytes.
// Comparing or hashing the whole record also covers bytes outside a smaller arm, so zero it before
// filling it.
struct D3D11_SHADER_RESOURCE_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_SRV_DIMENSION ViewDimension;
    union {
        D3D11_BUFFER_SRV Buffer;
        D3D11_TEX2D_SRV Texture2D;
        D3D11_TEX2D_ARRAY_SRV Texture2DArray;
        D3D11_TEX2DMS_SRV Texture2DMS;
        D3D11_TEX2DMS_ARRAY_SRV Texture2DMSArray;
        D3D11_TEX3D_SRV Texture3D;
        D3D11_TEXCUBE_SRV TextureCube;
        D3D11_BUFFEREX_SRV BufferEx;
    };
};

struct D3D11_BUFFER_RTV {
    UINT FirstElement;
    UINT NumElements;
};
struct D3D11_TEX2D_RTV {
    UINT MipSlice;
};
struct D3D11_TEX2D_ARRAY_RTV {
    UINT MipSlice;
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D11_TEX2DMS_RTV {
    UINT UnusedField_NothingToDefine;
};
struct D3D11_TEX2DMS_ARRAY_RTV {
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D11_TEX3D_RTV {
    UINT MipSlice;
    // Slices are depth slices of the chosen mip, not of the top level: mip 2 of a texture 64 deep
    // has 16. A WSize of all ones takes the slices from FirstWSlice to the last.
    UINT FirstWSlice;
    UINT WSize;
};

struct D3D11_RENDER_TARGET_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_RTV_DIMENSION ViewDimension;
    union {
        D3D11_BUFFER_RTV Buffer;
        D3D11_TEX2D_RTV Texture2D;
        D3D11_TEX2D_ARRAY_RTV Texture2DArray;
        D3D11_TEX2DMS_RTV Texture2DMS;
        D3D11_TEX2DMS_ARRAY_RTV Texture2DMSArray;
        D3D11_TEX3D_RTV Texture3D;
    };
};

// With a plane marked read-only, the same texture can be bound for shader reading while it is used
// for testing. Writes to that plane must be off in the depth-stencil state as well.
inline constexpr UINT D3D11_DSV_READ_ONLY_DEPTH = 0x1;
inline constexpr UINT D3D11_DSV_READ_ONLY_STENCIL = 0x2;

struct D3D11_TEX2D_DSV {
    UINT MipSlice;
};
struct D3D11_TEX2D_ARRAY_DSV {
    UINT MipSlice;
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D11_TEX2DMS_DSV {
    UINT UnusedField_NothingToDefine;
};
struct D3D11_TEX2DMS_ARRAY_DSV {
    UINT FirstArraySlice;
    UINT ArraySize;
};

struct D3D11_DEPTH_STENCIL_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_DSV_DIMENSION ViewDimension;
    // Holds the D3D11_DSV_READ_ONLY bits; zero makes both planes writable. It sits before the
    // union, so the arms begin at byte 12, not at byte 8 as in the other view descriptions.
    UINT Flags;
    union {
        D3D11_TEX2D_DSV Texture2D;
        D3D11_TEX2D_ARRAY_DSV Texture2DArray;
        D3D11_TEX2DMS_DSV Texture2DMS;
        D3D11_TEX2DMS_ARRAY_DSV Texture2DMSArray;
    };
};

struct D3D11_BUFFER_UAV {
    UINT FirstElement;
    UINT NumElements;
    UINT Flags;
};
struct D3D11_TEX2D_UAV {
    UINT MipSlice;
};
struct D3D11_TEX2D_ARRAY_UAV {
    UINT MipSlice;
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D11_TEX3D_UAV {
    UINT MipSlice;
    UINT FirstWSlice;
    UINT WSize;
};

struct D3D11_UNORDERED_ACCESS_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_UAV_DIMENSION ViewDimension;
    union {
        D3D11_BUFFER_UAV Buffer;
        D3D11_TEX2D_UAV Texture2D;
        D3D11_TEX2D_ARRAY_UAV Texture2DArray;
        D3D11_TEX3D_UAV Texture3D;
    };
};

// ---- input assembly ----
enum D3D11_INPUT_CLASSIFICATION : uint32_t {
    D3D11_INPUT_PER_VERTEX_DATA = 0,
    D3D11_INPUT_PER_INSTANCE_DATA = 1,
};
// Places an element right after the previous one in the same slot, with alignment if needed. After
// a three-float element at offset 0 the next starts at 12. It must be resolved before
// AlignedByteOffset is used in arithmetic.
inline constexpr UINT D3D11_APPEND_ALIGNED_ELEMENT = 0xFFFFFFFFu;

struct D3D11_INPUT_ELEMENT_DESC {
    // The name is borrowed, not copied into the record, so the text must outlive it. Matching
    // against the shader's inputs goes by name and index together and ignores case.
    const char* SemanticName;
    UINT SemanticIndex;
    DXGI_FORMAT Format;
    UINT InputSlot;
    UINT AlignedByteOffset;
    D3D11_INPUT_CLASSIFICATION InputSlotClass;
    // The number of instances drawn before the element advances: with 2, instances 0 and 1 share
    // an entry. It must be 0 for per-vertex data.
    UINT InstanceDataStepRate;
};

enum D3D11_PRIMITIVE_TOPOLOGY : uint32_t {
    D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED = 0,
    D3D11_PRIMITIVE_TOPOLOGY_POINTLIST = 1,
    D3D11_PRIMITIVE_TOPOLOGY_LINELIST = 2,
    D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP = 3,
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST = 4,
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP = 5,
    D3D11_PRIMITIVE_TOPOLOGY_LINELIST_ADJ = 10,
    D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP_ADJ = 11,
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST_ADJ = 12,
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP_ADJ = 13,
    // Patch lists are numbered 32 plus the control-point count, so 3 points are 35 and 32 points
    // are 64. The count can be recovered as value - 32 for values 33 to 64.
    D3D11_PRIMITIVE_TOPOLOGY_1_CONTROL_POINT_PATCHLIST = 33,
    D3D11_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST = 35,
    D3D11_PRIMITIVE_TOPOLOGY_4_CONTROL_POINT_PATCHLIST = 36,
    D3D11_PRIMITIVE_TOPOLOGY_32_CONTROL_POINT_PATCHLIST = 64,
};

// ---- stream output ----
inline constexpr UINT D3D11_SO_NO_RASTERIZED_STREAM = 0xFFFFFFFFu;
inline constexpr UINT D3D11_SO_STREAM_COUNT = 4;
inline constexpr UINT D3D11_SO_BUFFER_SLOT_COUNT = 4;

struct D3D11_SO_DECLARATION_ENTRY {
    UINT Stream;
    // Null marks a gap: ComponentCount components are skipped in the output buffer and nothing is
    // written there.
    const char* SemanticName;
    UINT SemanticIndex;
    // Components count from 0 for x to 3 for w, and start plus count must not pass 4 for a real
    // output. Start 1 with count 2 writes y and z.
    UINT8 StartComponent;
    UINT8 ComponentCount;
    UINT8 OutputSlot;
};

// ---- rasterizer and output merger ----
struct D3D11_VIEWPORT {
    // Measured from the top left of the target with y growing downwards, whereas OpenGL's default
    // window origin is at the bottom left, so a translation has to account for the flip.
    FLOAT TopLeftX;
    FLOAT TopLeftY;
    FLOAT Width;
    FLOAT Height;
    // Depth is mapped as MinDepth + z * (MaxDepth - MinDepth), with both limits in 0 to 1. Limits
    // 0 and 0.5 put z = 1 at 0.5.
    FLOAT MinDepth;
    FLOAT MaxDepth;
};
using D3D11_RECT = RECT;

inline constexpr UINT D3D11_CLEAR_DEPTH = 0x1;
inline constexpr UINT D3D11_CLEAR_STENCIL = 0x2;

enum D3D11_BLEND : uint32_t {
    // Numbering begins at 1, so a zeroed blend record holds no valid factor and must be filled
    // with real defaults even when blending is off.
    D3D11_BLEND_ZERO = 1,
    D3D11_BLEND_ONE = 2,
    D3D11_BLEND_SRC_COLOR = 3,
    D3D11_BLEND_INV_SRC_COLOR = 4,
    D3D11_BLEND_SRC_ALPHA = 5,
    D3D11_BLEND_INV_SRC_ALPHA = 6,
    D3D11_BLEND_DEST_ALPHA = 7,
    D3D11_BLEND_INV_DEST_ALPHA = 8,
    D3D11_BLEND_DEST_COLOR = 9,
    D3D11_BLEND_INV_DEST_COLOR = 10,
    // For colour the factor is min(source alpha, 1 - destination alpha); for alpha it is 1.
    D3D11_BLEND_SRC_ALPHA_SAT = 11,
    D3D11_BLEND_BLEND_FACTOR = 14,
    D3D11_BLEND_INV_BLEND_FACTOR = 15,
    // The SRC1 factors read the pixel shader's second colour output, used for dual-source blending
    // into a single target.
    D3D11_BLEND_SRC1_COLOR = 16,
    D3D11_BLEND_INV_SRC1_COLOR = 17,
    D3D11_BLEND_SRC1_ALPHA = 18,
    D3D11_BLEND_INV_SRC1_ALPHA = 19,
};

enum D3D11_BLEND_OP : uint32_t {
    D3D11_BLEND_OP_ADD = 1,
    // SUBTRACT is source minus destination and REV_SUBTRACT is destination minus source. Both take
    // the factored values, while MIN and MAX ignore the factors.
    D3D11_BLEND_OP_SUBTRACT = 2,
    D3D11_BLEND_OP_REV_SUBTRACT = 3,
    D3D11_BLEND_OP_MIN = 4,
    D3D11_BLEND_OP_MAX = 5,
};

enum D3D11_LOGIC_OP : uint32_t {
    D3D11_LOGIC_OP_CLEAR = 0,
    D3D11_LOGIC_OP_SET = 1,
    D3D11_LOGIC_OP_COPY = 2,
    D3D11_LOGIC_OP_COPY_INVERTED = 3,
    D3D11_LOGIC_OP_NOOP = 4,
    D3D11_LOGIC_OP_INVERT = 5,
    D3D11_LOGIC_OP_AND = 6,
    D3D11_LOGIC_OP_NAND = 7,
    D3D11_LOGIC_OP_OR = 8,
    D3D11_LOGIC_OP_NOR = 9,
    D3D11_LOGIC_OP_XOR = 10,
    D3D11_LOGIC_OP_EQUIV = 11,
    D3D11_LOGIC_OP_AND_REVERSE = 12,
    D3D11_LOGIC_OP_AND_INVERTED = 13,
    D3D11_LOGIC_OP_OR_REVERSE = 14,
    D3D11_LOGIC_OP_OR_INVERTED = 15,
};

inline constexpr UINT8 D3D11_COLOR_WRITE_ENABLE_RED = 1;
inline constexpr UINT8 D3D11_COLOR_WRITE_ENABLE_GREEN = 2;
inline constexpr UINT8 D3D11_COLOR_WRITE_ENABLE_BLUE = 4;
inline constexpr UINT8 D3D11_COLOR_WRITE_ENABLE_ALPHA = 8;
// The four channel bits together: 1 | 2 | 4 | 8 = 15. A mask of 0 leaves the target's colour
// untouched.
inline constexpr UINT8 D3D11_COLOR_WRITE_ENABLE_ALL = 15;

inline constexpr UINT D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT = 8;

struct D3D11_RENDER_TARGET_BLEND_DESC {
    BOOL BlendEnable;
    D3D11_BLEND SrcBlend;
    D3D11_BLEND DestBlend;
    D3D11_BLEND_OP BlendOp;
    D3D11_BLEND SrcBlendAlpha;
    D3D11_BLEND DestBlendAlpha;
    D3D11_BLEND_OP BlendOpAlpha;
    // The single byte at the end leaves three padding bytes after it in each record. Compare or
    // hash field by field, since padding bytes can differ between equal states.
    UINT8 RenderTargetWriteMask;
};

struct D3D11_BLEND_DESC {
    BOOL AlphaToCoverageEnable;
    // When false, RenderTarget[0] applies to every target and the other seven entries are ignored,
    // so two descriptions that differ just in those entries mean the same state.
    BOOL IndependentBlendEnable;
    D3D11_RENDER_TARGET_BLEND_DESC RenderTarget[8];
};

struct D3D11_RENDER_TARGET_BLEND_DESC1 {
    BOOL BlendEnable;
    // Logic operations and blending exclude each other, so this and BlendEnable must not both be
    // true. LogicOp has no effect while this is false.
    BOOL LogicOpEnable;
    D3D11_BLEND SrcBlend;
    D3D11_BLEND DestBlend;
    D3D11_BLEND_OP BlendOp;
    D3D11_BLEND SrcBlendAlpha;
    D3D11_BLEND DestBlendAlpha;
    D3D11_BLEND_OP BlendOpAlpha;
    D3D11_LOGIC_OP LogicOp;
    UINT8 RenderTargetWriteMask;
};

// Cannot be made by casting a D3D11_BLEND_DESC: each target's entry has LogicOpEnable as its
// second field and LogicOp before the mask, which shifts the rest. Convert field by field.
struct D3D11_BLEND_DESC1 {
    BOOL AlphaToCoverageEnable;
    BOOL IndependentBlendEnable;
    D3D11_RENDER_TARGET_BLEND_DESC1 RenderTarget[8];
};

enum D3D11_COMPARISON_FUNC : uint32_t {
    // Value minus one is a three-bit mask of the outcomes that pass: 1 for less, 2 for equal, 4
    // for greater. LESS_EQUAL is 4, and 3 = 1 | 2. Zero is no comparison, so a zeroed record is
    // not valid.
    D3D11_COMPARISON_NEVER = 1,
    D3D11_COMPARISON_LESS = 2,
    D3D11_COMPARISON_EQUAL = 3,
    D3D11_COMPARISON_LESS_EQUAL = 4,
    D3D11_COMPARISON_GREATER = 5,
    D3D11_COMPARISON_NOT_EQUAL = 6,
    D3D11_COMPARISON_GREATER_EQUAL = 7,
    D3D11_COMPARISON_ALWAYS = 8,
};

enum D3D11_DEPTH_WRITE_MASK : uint32_t {
    D3D11_DEPTH_WRITE_MASK_ZERO = 0,
    D3D11_DEPTH_WRITE_MASK_ALL = 1,
};

enum D3D11_STENCIL_OP : uint32_t {
    D3D11_STENCIL_OP_KEEP = 1,
    D3D11_STENCIL_OP_ZERO = 2,
    D3D11_STENCIL_OP_REPLACE = 3,
    // The SAT forms stop at the ends of the range, while INCR and DECR wrap. In 8 bits, 255 stays
    // 255 with INCR_SAT and becomes 0 with INCR.
    D3D11_STENCIL_OP_INCR_SAT = 4,
    D3D11_STENCIL_OP_DECR_SAT = 5,
    D3D11_STENCIL_OP_INVERT = 6,
    D3D11_STENCIL_OP_INCR = 7,
    D3D11_STENCIL_OP_DECR = 8,
};

struct D3D11_DEPTH_STENCILOP_DESC {
    D3D11_STENCIL_OP StencilFailOp;
    D3D11_STENCIL_OP StencilDepthFailOp;
    D3D11_STENCIL_OP StencilPassOp;
    D3D11_COMPARISON_FUNC StencilFunc;
};

struct D3D11_DEPTH_STENCIL_DESC {
    // Turning this off also stops depth writes, whatever DepthWriteMask says. To write depth
    // without testing, keep it on and use D3D11_COMPARISON_ALWAYS.
    BOOL DepthEnable;
    D3D11_DEPTH_WRITE_MASK DepthWriteMask;
    D3D11_COMPARISON_FUNC DepthFunc;
    BOOL StencilEnable;
    UINT8 StencilReadMask;
    // Two bytes of padding follow the two masks, so whole-record byte comparison is unreliable
    // here too.
    UINT8 StencilWriteMask;
    D3D11_DEPTH_STENCILOP_DESC FrontFace;
    D3D11_DEPTH_STENCILOP_DESC BackFace;
};

enum D3D11_FILL_MODE : uint32_t {
    D3D11_FILL_WIREFRAME = 2,
    D3D11_FILL_SOLID = 3,
};

enum D3D11_CULL_MODE : uint32_t {
    D3D11_CULL_NONE = 1,
    D3D11_CULL_FRONT = 2,
    D3D11_CULL_BACK = 3,
};

struct D3D11_RASTERIZER_DESC {
    D3D11_FILL_MODE FillMode;
    D3D11_CULL_MODE CullMode;
    // False makes triangles that are clockwise on the target front-facing. Any step that mirrors
    // the image vertically reverses the winding and must be matched here or in the cull mode.
    BOOL FrontCounterClockwise;
    // A whole number of depth steps, not a depth value: on a 24-bit normalised buffer a bias of
    // 100 adds 100 / 2^24, about 0.000006. The slope term is added to it, and DepthBiasClamp
    // limits the sum when it is not zero.
    INT DepthBias;
    FLOAT DepthBiasClamp;
    FLOAT SlopeScaledDepthBias;
    BOOL DepthClipEnable;
    BOOL ScissorEnable;
    BOOL MultisampleEnable;
    BOOL AntialiasedLineEnable;
};

// ---- samplers ----
enum D3D11_FILTER : uint32_t {
    // The value is built from bits: 0x01 linear between mips, 0x04 linear magnification, 0x10
    // linear minification, 0x40 anisotropic and 0x80 comparison. Trilinear is 0x10 | 0x04 | 0x01 =
    // 0x15, and its anisotropic form with comparison is 0xD5.
    D3D11_FILTER_MIN_MAG_MIP_POINT = 0x00,
    D3D11_FILTER_MIN_MAG_POINT_MIP_LINEAR = 0x01,
    D3D11_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT = 0x04,
    D3D11_FILTER_MIN_POINT_MAG_MIP_LINEAR = 0x05,
    D3D11_FILTER_MIN_LINEAR_MAG_MIP_POINT = 0x10,
    D3D11_FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR = 0x11,
    D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT = 0x14,
    D3D11_FILTER_MIN_MAG_MIP_LINEAR = 0x15,
    D3D11_FILTER_ANISOTROPIC = 0x55,
    D3D11_FILTER_COMPARISON_MIN_MAG_MIP_POINT = 0x80,
    D3D11_FILTER_COMPARISON_MIN_MAG_POINT_MIP_LINEAR = 0x81,
    D3D11_FILTER_COMPARISON_MIN_POINT_MAG_LINEAR_MIP_POINT = 0x84,
    D3D11_FILTER_COMPARISON_MIN_POINT_MAG_MIP_LINEAR = 0x85,
    D3D11_FILTER_COMPARISON_MIN_LINEAR_MAG_MIP_POINT = 0x90,
    D3D11_FILTER_COMPARISON_MIN_LINEAR_MAG_POINT_MIP_LINEAR = 0x91,
    D3D11_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT = 0x94,
    D3D11_FILTER_COMPARISON_MIN_MAG_MIP_LINEAR = 0x95,
    D3D11_FILTER_COMPARISON_ANISOTROPIC = 0xD5,
};

enum D3D11_TEXTURE_ADDRESS_MODE : uint32_t {
    D3D11_TEXTURE_ADDRESS_WRAP = 1,
    D3D11_TEXTURE_ADDRESS_MIRROR = 2,
    D3D11_TEXTURE_ADDRESS_CLAMP = 3,
    D3D11_TEXTURE_ADDRESS_BORDER = 4,
    D3D11_TEXTURE_ADDRESS_MIRROR_ONCE = 5,
};

// The largest finite float, commonly given as MaxLOD to leave the mip range open at the small end.
inline constexpr FLOAT D3D11_FLOAT32_MAX = 3.402823466e+38f;
inline constexpr UINT D3D11_MAX_MAXANISOTROPY = 16;

struct D3D11_SAMPLER_DESC {
    D3D11_FILTER Filter;
    D3D11_TEXTURE_ADDRESS_MODE AddressU;
    D3D11_TEXTURE_ADDRESS_MODE AddressV;
    D3D11_TEXTURE_ADDRESS_MODE AddressW;
    FLOAT MipLODBias;
    // Counts for the anisotropic filters, from 1 to 16. Likewise ComparisonFunc counts for filters
    // with the 0x80 bit, and BorderColor when an address mode is BORDER.
    UINT MaxAnisotropy;
    D3D11_COMPARISON_FUNC ComparisonFunc;
    FLOAT BorderColor[4];
    FLOAT MinLOD;
    FLOAT MaxLOD;
};

// ---- slot counts of the pipeline ----
inline constexpr UINT D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT = 14;
inline constexpr UINT D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT = 128;
inline constexpr UINT D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT = 16;
inline constexpr UINT D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT = 32;
inline constexpr UINT D3D11_PS_CS_UAV_REGISTER_COUNT = 8;
// The larger count belongs to feature level 11.1, while D3D11_PS_CS_UAV_REGISTER_COUNT is the
// limit at 11.0. An array sized by one must not be indexed up to the other.
inline constexpr UINT D3D11_1_UAV_SLOT_COUNT = 64;
inline constexpr UINT D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE = 16;
// Passed in place of a view count to leave the bound unordered-access views as they are. Check for
// it before looping, as it would otherwise read as over four billion views.
inline constexpr UINT D3D11_KEEP_UNORDERED_ACCESS_VIEWS = 0xFFFFFFFFu;

// ---- queries ----
enum D3D11_QUERY : uint32_t {
    // The query kind fixes the type of its result: EVENT and the two predicates give a BOOL,
    // OCCLUSION and TIMESTAMP a 64-bit number, and the others one of the records below.
    D3D11_QUERY_EVENT = 0,
    D3D11_QUERY_OCCLUSION = 1,
    D3D11_QUERY_TIMESTAMP = 2,
    D3D11_QUERY_TIMESTAMP_DISJOINT = 3,
    D3D11_QUERY_PIPELINE_STATISTICS = 4,
    D3D11_QUERY_OCCLUSION_PREDICATE = 5,
    D3D11_QUERY_SO_STATISTICS = 6,
    D3D11_QUERY_SO_OVERFLOW_PREDICATE = 7,
};

struct D3D11_QUERY_DESC {
    D3D11_QUERY Query;
    UINT MiscFlags;
};

// Polling with this flag does not submit pending commands. A loop that uses it alone may wait for
// work that was never sent, so a flush must come from elsewhere.
inline constexpr UINT D3D11_ASYNC_GETDATA_DONOTFLUSH = 0x1;

struct D3D11_QUERY_DATA_TIMESTAMP_DISJOINT {
    // Ticks per second for the timestamps taken inside the disjoint query: 50,000 ticks at
    // 10,000,000 per second are 5 ms.
    uint64_t Frequency;
    // True means the clock was interrupted or changed rate, so timestamps from the interval must
    // be thrown away.
    BOOL Disjoint;
};

struct D3D11_QUERY_DATA_SO_STATISTICS {
    uint64_t NumPrimitivesWritten;
    // What would have been written with enough room. Overflow shows as a value above
    // NumPrimitivesWritten: 100 needed and 60 written means 40 were lost.
    uint64_t PrimitivesStorageNeeded;
};

struct D3D11_QUERY_DATA_PIPELINE_STATISTICS {
    // Eleven 64-bit counters, 88 bytes. The hull and domain counts come after the pixel count, not
    // in pipeline order, so the fields must not be rearranged to follow the stages.
    uint64_t IAVertices;
    uint64_t IAPrimitives;
    uint64_t VSInvocations;
    uint64_t GSInvocations;
    uint64_t GSPrimitives;
    uint64_t CInvocations;
    uint64_t CPrimitives;
    uint64_t PSInvocations;
    uint64_t HSInvocations;
    uint64_t DSInvocations;
    uint64_t CSInvocations;
};

// ---- feature checks ----
enum D3D11_FEATURE : uint32_t {
    // The value selects which record a feature check fills. The caller passes that record with its
    // size, and a size that does not match the feature is refused.
    D3D11_FEATURE_THREADING = 0,
    D3D11_FEATURE_DOUBLES = 1,
    D3D11_FEATURE_FORMAT_SUPPORT = 2,
    D3D11_FEATURE_FORMAT_SUPPORT2 = 3,
    D3D11_FEATURE_D3D10_X_HARDWARE_OPTIONS = 4,
    D3D11_FEATURE_D3D11_OPTIONS = 5,
    D3D11_FEATURE_ARCHITECTURE_INFO = 6,
    D3D11_FEATURE_D3D9_OPTIONS = 7,
    D3D11_FEATURE_SHADER_MIN_PRECISION_SUPPORT = 8,
    D3D11_FEATURE_D3D9_SHADOW_SUPPORT = 9,
    D3D11_FEATURE_D3D11_OPTIONS1 = 10,
};

struct D3D11_FEATURE_DATA_THREADING {
    BOOL DriverConcurrentCreates;
    BOOL DriverCommandLists;
};

struct D3D11_FEATURE_DATA_D3D10_X_HARDWARE_OPTIONS {
    BOOL ComputeShaders_Plus_RawAndStructuredBuffers_Via_Shader_4_x;
};

struct D3D11_FEATURE_DATA_D3D11_OPTIONS {
    BOOL OutputMergerLogicOp;
    BOOL UAVOnlyRenderingForcedSampleCount;
    BOOL DiscardAPIsSeenByDriver;
    BOOL FlagsForUpdateAndCopySeenByDriver;
    BOOL ClearView;
    BOOL CopyWithOverlap;
    BOOL ConstantBufferPartialUpdate;
    // Allows a range of a larger constant buffer to be bound. Offsets are counted in constants of
    // 16 bytes and go in steps of 16 constants, or 256 bytes.
    BOOL ConstantBufferOffsetting;
    BOOL MapNoOverwriteOnDynamicConstantBuffer;
    BOOL MapNoOverwriteOnDynamicBufferSRV;
    BOOL MultisampleRTVWithForcedSampleCountOne;
    BOOL SAD4ShaderInstructions;
    BOOL ExtendedDoublesShaderInstructions;
    BOOL ExtendedResourceSharing;
};

struct D3D11_FEATURE_DATA_D3D9_SHADOW_SUPPORT {
    BOOL SupportsDepthAsTextureWithLessEqualComparisonFilter;
};

enum D3D11_TILED_RESOURCES_TIER : uint32_t {
    // Tiers are ordered, each including the one below, so support is tested with >= rather than
    // equality.
    D3D11_TILED_RESOURCES_NOT_SUPPORTED = 0,
    D3D11_TILED_RESOURCES_TIER_1 = 1,
    D3D11_TILED_RESOURCES_TIER_2 = 2,
    D3D11_TILED_RESOURCES_TIER_3 = 3,
};

struct D3D11_FEATURE_DATA_D3D11_OPTIONS1 {
    D3D11_TILED_RESOURCES_TIER TiledResourcesTier;
    BOOL MinMaxFiltering;
    BOOL ClearViewAlsoSupportsDepthOnlyFormats;
    BOOL MapOnDefaultBuffers;
};

// What CheckFormatSupport answers (bits of the uses a format takes).
inline constexpr UINT D3D11_FORMAT_SUPPORT_BUFFER = 0x1;
// A caller should test the bit for the exact use it wants, since one use does not imply another: a
// format may be a render target (0x4000) without being blendable (0x8000).
inline constexpr UINT D3D11_FORMAT_SUPPORT_IA_VERTEX_BUFFER = 0x2;
inline constexpr UINT D3D11_FORMAT_SUPPORT_IA_INDEX_BUFFER = 0x4;
inline constexpr UINT D3D11_FORMAT_SUPPORT_SO_BUFFER = 0x8;
inline constexpr UINT D3D11_FORMAT_SUPPORT_TEXTURE2D = 0x20;
inline constexpr UINT D3D11_FORMAT_SUPPORT_TEXTURE3D = 0x40;
inline constexpr UINT D3D11_FORMAT_SUPPORT_TEXTURECUBE = 0x80;
inline constexpr UINT D3D11_FORMAT_SUPPORT_SHADER_SAMPLE = 0x200;
inline constexpr UINT D3D11_FORMAT_SUPPORT_MIP = 0x1000;
inline constexpr UINT D3D11_FORMAT_SUPPORT_MIP_AUTOGEN = 0x2000;
inline constexpr UINT D3D11_FORMAT_SUPPORT_RENDER_TARGET = 0x4000;
inline constexpr UINT D3D11_FORMAT_SUPPORT_BLENDABLE = 0x8000;
inline constexpr UINT D3D11_FORMAT_SUPPORT_DEPTH_STENCIL = 0x10000;
inline constexpr UINT D3D11_FORMAT_SUPPORT_MULTISAMPLE_RESOLVE = 0x40000;
inline constexpr UINT D3D11_FORMAT_SUPPORT_DISPLAY = 0x80000;
inline constexpr UINT D3D11_FORMAT_SUPPORT_MULTISAMPLE_RENDERTARGET = 0x200000;

// ---- tiled resources ----
inline constexpr UINT D3D11_TILE_MAPPING_NO_OVERWRITE = 0x1;
inline constexpr UINT D3D11_TILE_RANGE_NULL = 0x1;
inline constexpr UINT D3D11_TILE_RANGE_SKIP = 0x2;
inline constexpr UINT D3D11_TILE_RANGE_REUSE_SINGLE_TILE = 0x4;
inline constexpr UINT D3D11_TILE_COPY_NO_OVERWRITE = 0x1;
// The size of one tile and of a tile pool's unit.
inline constexpr UINT kD3D11TileSizeInBytes = 65536;
// The layer's own record of what a hull program declares for the tessellator, which OpenGL declares in the
// evaluation stage: the output primitive (1 point, 2 line, 3 clockwise triangle, 4 counter-clockwise
// triangle) and the partitioning (1 integer, 2 powers of two, 3 fractional odd, 4 fractional even).
struct D3D11Tessellation {
    // A default-made record stands for clockwise triangles with integer partitioning.
    uint32_t outputPrimitive = 3;
    uint32_t partitioning = 1;
};
// Both fields take part, so records that differ in winding or in spacing alone count as different.
// A field added to the record must be added here as well, or a changed value would go unnoticed.
inline bool operator==(const D3D11Tessellation& a, const D3D11Tessellation& b) {
    return a.outputPrimitive == b.outputPrimitive && a.partitioning == b.partitioning;
}
// A tile that shows no pool tile (reads as zeros, writes to it are dropped).
inline constexpr uint32_t kD3D11TileUnmapped = 0xFFFFFFFFu;

struct D3D11_TILED_RESOURCE_COORDINATE {
    // X, Y and Z count tiles, not texels, from the start of the subresource. With tiles of 128x128
    // texels, texel (300, 130) lies in tile (2, 1).
    UINT X;
    UINT Y;
    UINT Z;
    UINT Subresource;
};

struct D3D11_TILE_REGION_SIZE {
    UINT NumTiles;
    // When true the region is a box and Width * Height * Depth must equal NumTiles, as 4 * 2 * 1
    // does for 8. When false the box fields are ignored and NumTiles tiles are taken in order,
    // along x, then y, then z, and on into the next subresource.
    BOOL bUseBox;
    UINT Width;
    uint16_t Height;
    uint16_t Depth;
};

struct D3D11_PACKED_MIP_DESC {
    UINT8 NumStandardMips;
    // The smallest mips can share tiles, because each would fill less than one. They are mapped as
    // a group of NumTilesForPackedMips tiles and have no tile shape of their own.
    UINT8 NumPackedMips;
    UINT NumTilesForPackedMips;
    UINT StartTileIndexInOverallResource;
};

struct D3D11_TILE_SHAPE {
    // The texels of one tile depend on the format, since a tile is 65536 bytes: a 2D texture of 4
    // bytes a texel has 128 x 128 tiles, and 128 * 128 * 4 = 65536.
    UINT WidthInTexels;
    UINT HeightInTexels;
    UINT DepthInTexels;
};

struct D3D11_SUBRESOURCE_TILING {
    UINT WidthInTiles;
    uint16_t HeightInTiles;
    uint16_t DepthInTiles;
    // The first tile of this subresource in the count over the whole resource. Tile (x, y) of a 2D
    // level is this plus x + y * WidthInTiles: with start 20 and width 8, tile (3, 2) is 39.
    UINT StartTileIndexInOverallResource;
};

// ---- DXGI ----
struct DXGI_RATIONAL {
    // The rate is kept as a fraction so that values such as 60000 / 1001 stay exact. Zeros stand
    // for no preference, so check the denominator before dividing.
    UINT Numerator;
    UINT Denominator;
};

enum DXGI_MODE_SCANLINE_ORDER : uint32_t {
    DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED = 0,
    DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE = 1,
};

enum DXGI_MODE_SCALING : uint32_t {
    DXGI_MODE_SCALING_UNSPECIFIED = 0,
    DXGI_MODE_SCALING_CENTERED = 1,
    DXGI_MODE_SCALING_STRETCHED = 2,
};

struct DXGI_MODE_DESC {
    UINT Width;
    UINT Height;
    DXGI_RATIONAL RefreshRate;
    DXGI_FORMAT Format;
    DXGI_MODE_SCANLINE_ORDER ScanlineOrdering;
    DXGI_MODE_SCALING Scaling;
};

using DXGI_USAGE = UINT;
inline constexpr DXGI_USAGE DXGI_USAGE_SHADER_INPUT = 0x10;
inline constexpr DXGI_USAGE DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20;
inline constexpr DXGI_USAGE DXGI_USAGE_BACK_BUFFER = 0x40;

enum DXGI_SWAP_EFFECT : uint32_t {
    DXGI_SWAP_EFFECT_DISCARD = 0,
    DXGI_SWAP_EFFECT_SEQUENTIAL = 1,
    // The flip effects need at least two buffers and a sample count of 1. Multisampled drawing
    // must then be resolved into the back buffer. The value 2 is not used.
    DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL = 3,
    DXGI_SWAP_EFFECT_FLIP_DISCARD = 4,
};

enum DXGI_SCALING : uint32_t {
    DXGI_SCALING_STRETCH = 0,
    DXGI_SCALING_NONE = 1,
    DXGI_SCALING_ASPECT_RATIO_STRETCH = 2,
};

enum DXGI_ALPHA_MODE : uint32_t {
    DXGI_ALPHA_MODE_UNSPECIFIED = 0,
    DXGI_ALPHA_MODE_PREMULTIPLIED = 1,
    DXGI_ALPHA_MODE_STRAIGHT = 2,
    DXGI_ALPHA_MODE_IGNORE = 3,
};

inline constexpr UINT DXGI_SWAP_CHAIN_FLAG_NONPREROTATED = 0x1;
inline constexpr UINT DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH = 0x2;

inline constexpr UINT DXGI_MWA_NO_WINDOW_CHANGES = 0x1;
inline constexpr UINT DXGI_MWA_NO_ALT_ENTER = 0x2;
inline constexpr UINT DXGI_MWA_NO_PRINT_SCREEN = 0x4;

// Shows nothing and just reports the state, which makes it the way to find out whether a window
// that returned DXGI_STATUS_OCCLUDED is visible again.
inline constexpr UINT DXGI_PRESENT_TEST = 0x1;
inline constexpr UINT DXGI_PRESENT_DO_NOT_SEQUENCE = 0x2;

struct DXGI_SWAP_CHAIN_DESC {
    // A width or height of zero takes the size of the output window, so the real size must be read
    // back after creation.
    DXGI_MODE_DESC BufferDesc;
    DXGI_SAMPLE_DESC SampleDesc;
    DXGI_USAGE BufferUsage;
    UINT BufferCount;
    HWND OutputWindow;
    BOOL Windowed;
    DXGI_SWAP_EFFECT SwapEffect;
    UINT Flags;
};

// Carries no window, refresh rate or windowed flag. The window is passed separately and the rest
// goes in DXGI_SWAP_CHAIN_FULLSCREEN_DESC, so converting from DXGI_SWAP_CHAIN_DESC splits one
// record into these parts.
struct DXGI_SWAP_CHAIN_DESC1 {
    UINT Width;
    UINT Height;
    DXGI_FORMAT Format;
    BOOL Stereo;
    DXGI_SAMPLE_DESC SampleDesc;
    DXGI_USAGE BufferUsage;
    UINT BufferCount;
    DXGI_SCALING Scaling;
    DXGI_SWAP_EFFECT SwapEffect;
    DXGI_ALPHA_MODE AlphaMode;
    UINT Flags;
};

struct DXGI_SWAP_CHAIN_FULLSCREEN_DESC {
    DXGI_RATIONAL RefreshRate;
    DXGI_MODE_SCANLINE_ORDER ScanlineOrdering;
    DXGI_MODE_SCALING Scaling;
    BOOL Windowed;
};

// Description and the other texts are UTF-16 units, terminated.
struct DXGI_ADAPTER_DESC {
    // Holds at most 127 units of text plus the terminator; a longer name has to be cut. Cutting
    // between the two halves of a surrogate pair would leave invalid UTF-16.
    char16_t Description[128];
    UINT VendorId;
    UINT DeviceId;
    UINT SubSysId;
    UINT Revision;
    SIZE_T DedicatedVideoMemory;
    SIZE_T DedicatedSystemMemory;
    SIZE_T SharedSystemMemory;
    // Identifies the adapter while the system runs and can change after a restart, so it should
    // not be saved as a lasting key.
    LUID AdapterLuid;
};

struct DXGI_OUTPUT_DESC {
    char16_t DeviceName[32];
    // In desktop coordinates shared by the monitors, so an output left of or above the primary one
    // has negative values.
    RECT DesktopCoordinates;
    BOOL AttachedToDesktop;
    UINT Rotation;
    HMONITOR Monitor;
};

// ---- interface identifiers ----
// The layer's own numbers (nothing outside compares them); one per interface a caller may ask for.
#define VIREO_D3D11_INTERFACE_LIST(X)                                                                        \
    X(IUnknown, 0x00)                                                                                        \
    X(IDXGIObject, 0x01)                                                                                     \
    X(IDXGIFactory, 0x02)                                                                                    \
    X(IDXGIFactory1, 0x03)                                                                                   \
    X(IDXGIFactory2, 0x04)                                                                                   \
    X(IDXGIAdapter, 0x05)                                                                                    \
    X(IDXGIAdapter1, 0x06)                                                                                   \
    X(IDXGIOutput, 0x07)                                                                                     \
    X(IDXGIDevice, 0x08)                                                                                     \
    X(IDXGISwapChain, 0x09)                                                                                  \
    X(IDXGISwapChain1, 0x0A)                                                                                 \
    X(IDXGISurface, 0x0B)                                                                                    \
    X(ID3D11Device, 0x10)                                                                                    \
    X(ID3D11Device1, 0x11)                                                                                   \
    X(ID3D11Device2, 0x12)                                                                                   \
    X(ID3D11DeviceContext, 0x13)                                                                             \
    X(ID3D11DeviceContext1, 0x14)                                                                            \
    X(ID3D11DeviceContext2, 0x15)                                                                            \
    X(ID3D11DeviceChild, 0x16)                                                                               \
    X(ID3D11Resource, 0x17)                                                                                  \
    X(ID3D11Buffer, 0x18)                                                                                    \
    X(ID3D11Texture2D, 0x19)                                                                                 \
    X(ID3D11Texture3D, 0x1A)                                                                                 \
    X(ID3D11View, 0x1B)                                                                                      \
    X(ID3D11ShaderResourceView, 0x1C)                                                                        \
    X(ID3D11RenderTargetView, 0x1D)                                                                          \
    X(ID3D11DepthStencilView, 0x1E)                                                                          \
    X(ID3D11UnorderedAccessView, 0x1F)                                                                       \
    X(ID3D11InputLayout, 0x20)                                                                               \
    X(ID3D11VertexShader, 0x21)                                                                              \
    X(ID3D11PixelShader, 0x22)                                                                               \
    X(ID3D11GeometryShader, 0x23)                                                                            \
    X(ID3D11HullShader, 0x24)                                                                                \
    X(ID3D11DomainShader, 0x25)                                                                              \
    X(ID3D11ComputeShader, 0x26)                                                                             \
    X(ID3D11BlendState, 0x27)                                                                                \
    X(ID3D11BlendState1, 0x28)                                                                               \
    X(ID3D11DepthStencilState, 0x29)                                                                         \
    X(ID3D11RasterizerState, 0x2A)                                                                           \
    X(ID3D11SamplerState, 0x2B)                                                                              \
    X(ID3D11Asynchronous, 0x2C)                                                                              \
    X(ID3D11Query, 0x2D)                                                                                     \
    X(ID3D11ClassLinkage, 0x2E)

// The identifiers made here differ in their last byte alone. Each number in the list must
// therefore be unique, or two interfaces would compare equal and a query could return the wrong
// one. One byte also limits the scheme to 256 identifiers.
inline constexpr Guid makeD3D11LayerIid(uint8_t number) {
    return Guid{0x76697265u, 0x6F31, 0x3131, {0x8A, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, number}};
}

// Pastes the interface name onto IID_, so the entry X(ID3D11Buffer, 0x18) defines IID_ID3D11Buffer
// with 0x18 as its last byte.
#define VIREO_D3D11_IID_CONSTANT(name, number) inline constexpr IID IID_##name = makeD3D11LayerIid(number);
// Being inline constexpr, each identifier is one object across the program however many sources
// include it, and it can be used in constant expressions.
VIREO_D3D11_INTERFACE_LIST(VIREO_D3D11_IID_CONSTANT)
#undef VIREO_D3D11_IID_CONSTANT

// The private-data key under which a child keeps its debug name.
inline constexpr GUID WKPDID_D3DDebugObjectName = {
    0x429B8C22u, 0x9188, 0x4B0C, {0x87, 0x42, 0xAC, 0xB0, 0xBF, 0x85, 0xC2, 0x00}};

} // namespace vireo::host
