// Formats, subresource layouts, tilings, format support and target views.
#include "host/d3d11/D3D11Resources.h"

#include "host/d3d11/D3D11GlDevice.h"
#include "host/d3d11/D3D11HostInternal.h"

namespace vireo::host {

namespace {

// OpenGL's names for the storage table (the values of its headers, which the layer does not include).
enum : uint32_t {
    // The storage names below are sized internal formats, so each fixes both the channels and
    // their bit widths. They go to the driver as plain numbers, so a wrong value would compile and
    // only show up as a failed or misread texture.
    kGlRgba32f = 0x8814,
    kGlRgba32ui = 0x8D70,
    kGlRgba32i = 0x8D82,
    kGlRgb32f = 0x8815,
    kGlRgb32ui = 0x8D71,
    kGlRgb32i = 0x8D83,
    kGlRgba16f = 0x881A,
    kGlRgba16 = 0x805B,
    kGlRgba16ui = 0x8D76,
    kGlRgba16Snorm = 0x8F9B,
    kGlRgba16i = 0x8D88,
    kGlRg32f = 0x8230,
    kGlRg32ui = 0x823C,
    kGlRg32i = 0x823B,
    kGlRgb10A2 = 0x8059,
    kGlRgb10A2ui = 0x906F,
    kGlR11G11B10f = 0x8C3A,
    kGlRgba8 = 0x8058,
    kGlSrgb8Alpha8 = 0x8C43,
    kGlRgba8ui = 0x8D7C,
    kGlRgba8Snorm = 0x8F97,
    kGlRgba8i = 0x8D8E,
    kGlRg16f = 0x822F,
    kGlRg16 = 0x822C,
    kGlRg16ui = 0x823A,
    kGlRg16Snorm = 0x8F99,
    kGlRg16i = 0x8239,
    kGlR32f = 0x822E,
    kGlR32ui = 0x8236,
    kGlR32i = 0x8235,
    kGlDepth32f = 0x8CAC,
    kGlDepth24Stencil8 = 0x88F0,
    kGlDepth32fStencil8 = 0x8CAD,
    kGlRg8 = 0x822B,
    kGlRg8ui = 0x8238,
    kGlRg8Snorm = 0x8F95,
    kGlRg8i = 0x8237,
    kGlR16f = 0x822D,
    kGlDepth16 = 0x81A5,
    kGlR16 = 0x822A,
    kGlR16ui = 0x8234,
    kGlR16Snorm = 0x8F98,
    kGlR16i = 0x8233,
    kGlR8 = 0x8229,
    kGlR8ui = 0x8232,
    kGlR8Snorm = 0x8F94,
    kGlR8i = 0x8231,
    kGlRgb9E5 = 0x8C3D,
    kGlDxt1 = 0x83F1,
    kGlDxt3 = 0x83F2,
    kGlDxt5 = 0x83F3,
    kGlSrgbDxt1 = 0x8C4D,
    kGlSrgbDxt3 = 0x8C4E,
    kGlSrgbDxt5 = 0x8C4F,
    kGlRgtc1 = 0x8DBB,
    kGlSignedRgtc1 = 0x8DBC,
    kGlRgtc2 = 0x8DBD,
    kGlSignedRgtc2 = 0x8DBE,
    kGlBptc = 0x8E8C,
    kGlSrgbBptc = 0x8E8D,
    kGlBptcSigned = 0x8E8E,
    kGlBptcUnsigned = 0x8E8F,
    kGlRgb565 = 0x8D62,
    kGlRgb5A1 = 0x8057,
    kGlRgba4 = 0x8056,
};
// Channel layouts of the pixels handed to the driver. OpenGL keeps integer textures apart from
// normalised and float ones, so a storage name ending in "ui" or "i" must be paired with an
// "Integer" layout here.
enum : uint32_t {
    kGlRed = 0x1903,
    kGlRg = 0x8227,
    kGlRgb = 0x1907,
    kGlRgba = 0x1908,
    kGlBgra = 0x80E1,
    kGlRedInteger = 0x8D94,
    kGlRgInteger = 0x8228,
    kGlRgbInteger = 0x8D98,
    kGlRgbaInteger = 0x8D99,
    kGlDepthComponent = 0x1902,
    kGlDepthStencil = 0x84F9,
};
// Component types of the pixels handed to the driver. The packed types hold a whole texel in one
// value; those ending in "Rev" put the first channel in the lowest bits, which is how Direct3D
// lays out its packed formats.
enum : uint32_t {
    kGlByte = 0x1400,
    kGlUnsignedByte = 0x1401,
    kGlShort = 0x1402,
    kGlUnsignedShort = 0x1403,
    kGlInt = 0x1404,
    kGlUnsignedInt = 0x1405,
    kGlFloat = 0x1406,
    kGlHalfFloat = 0x140B,
    kGlUnsignedInt2101010Rev = 0x8368,
    kGlUnsignedInt10f11f11fRev = 0x8C3B,
    kGlUnsignedInt248 = 0x84FA,
    kGlFloat32UnsignedInt248Rev = 0x8DAD,
    kGlUnsignedInt5999Rev = 0x8C3E,
    kGlUnsignedShort565 = 0x8363,
    kGlUnsignedShort1555Rev = 0x8366,
    kGlUnsignedShort4444Rev = 0x8365,
};

// An uncompressed colour format, where bytes is the size of one texel. The three trailing flags
// are compressed, depth and stencil, in that order.
D3D11GlFormat plain(uint32_t internalFormat, uint32_t format, uint32_t type, uint32_t bytes) {
    return D3D11GlFormat{internalFormat, format, type, bytes, false, false, false};
}

// A block-compressed format. Here bytes is the size of one 4x4 block although it lands in
// bytesPerPixel, so code using that field must look at compressed first. Format and type stay 0
// because compressed data has no client pixel layout.
D3D11GlFormat block(uint32_t internalFormat, uint32_t bytes) {
    return D3D11GlFormat{internalFormat, 0, 0, bytes, true, false, false};
}

// Depth formats are uncompressed, so bytes is again per texel and includes any stencil and padding
// bits.
D3D11GlFormat depthFormat(uint32_t internalFormat, uint32_t format, uint32_t type, uint32_t bytes,
                          bool stencil) {
    return D3D11GlFormat{internalFormat, format, type, bytes, false, true, stencil};
}

} // namespace

// The table the rest of this code rests on: pitches, tile shapes, format support and target views
// are all derived from its entries. A format without an entry gives a zeroed result, whose
// internalFormat of 0 reads as "not supported" and whose row pitch comes out as 0. A typeless
// format shares the entry of one typed member of its family, so that member decides the storage of
// a typeless texture.
D3D11GlFormat d3d11GlFormat(DXGI_FORMAT format) {
    switch (format) {
    case DXGI_FORMAT_R32G32B32A32_TYPELESS:
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
        return plain(kGlRgba32f, kGlRgba, kGlFloat, 16);
    case DXGI_FORMAT_R32G32B32A32_UINT:
        return plain(kGlRgba32ui, kGlRgbaInteger, kGlUnsignedInt, 16);
    case DXGI_FORMAT_R32G32B32A32_SINT:
        return plain(kGlRgba32i, kGlRgbaInteger, kGlInt, 16);
    case DXGI_FORMAT_R32G32B32_TYPELESS:
    case DXGI_FORMAT_R32G32B32_FLOAT:
        return plain(kGlRgb32f, kGlRgb, kGlFloat, 12);
    case DXGI_FORMAT_R32G32B32_UINT:
        return plain(kGlRgb32ui, kGlRgbInteger, kGlUnsignedInt, 12);
    case DXGI_FORMAT_R32G32B32_SINT:
        return plain(kGlRgb32i, kGlRgbInteger, kGlInt, 12);
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
        return plain(kGlRgba16f, kGlRgba, kGlHalfFloat, 8);
    case DXGI_FORMAT_R16G16B16A16_TYPELESS:
    case DXGI_FORMAT_R16G16B16A16_UNORM:
        return plain(kGlRgba16, kGlRgba, kGlUnsignedShort, 8);
    case DXGI_FORMAT_R16G16B16A16_UINT:
        return plain(kGlRgba16ui, kGlRgbaInteger, kGlUnsignedShort, 8);
    case DXGI_FORMAT_R16G16B16A16_SNORM:
        return plain(kGlRgba16Snorm, kGlRgba, kGlShort, 8);
    case DXGI_FORMAT_R16G16B16A16_SINT:
        return plain(kGlRgba16i, kGlRgbaInteger, kGlShort, 8);
    case DXGI_FORMAT_R32G32_TYPELESS:
    case DXGI_FORMAT_R32G32_FLOAT:
        return plain(kGlRg32f, kGlRg, kGlFloat, 8);
    case DXGI_FORMAT_R32G32_UINT:
        return plain(kGlRg32ui, kGlRgInteger, kGlUnsignedInt, 8);
    case DXGI_FORMAT_R32G32_SINT:
        return plain(kGlRg32i, kGlRgInteger, kGlInt, 8);
    // Every name listed for this family yields the combined depth-stencil storage, the typeless
    // one included, so the entry reports depth even when the texture is not bound as depth.
    case DXGI_FORMAT_R32G8X24_TYPELESS:
    case DXGI_FORMAT_D32_FLOAT_S8X24_UINT:
    case DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS:
        return depthFormat(kGlDepth32fStencil8, kGlDepthStencil, kGlFloat32UnsignedInt248Rev, 8, true);
    case DXGI_FORMAT_R10G10B10A2_TYPELESS:
    case DXGI_FORMAT_R10G10B10A2_UNORM:
        return plain(kGlRgb10A2, kGlRgba, kGlUnsignedInt2101010Rev, 4);
    case DXGI_FORMAT_R10G10B10A2_UINT:
        return plain(kGlRgb10A2ui, kGlRgbaInteger, kGlUnsignedInt2101010Rev, 4);
    case DXGI_FORMAT_R11G11B10_FLOAT:
        return plain(kGlR11G11B10f, kGlRgb, kGlUnsignedInt10f11f11fRev, 4);
    case DXGI_FORMAT_R8G8B8A8_TYPELESS:
    case DXGI_FORMAT_R8G8B8A8_UNORM:
        return plain(kGlRgba8, kGlRgba, kGlUnsignedByte, 4);
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
        return plain(kGlSrgb8Alpha8, kGlRgba, kGlUnsignedByte, 4);
    case DXGI_FORMAT_R8G8B8A8_UINT:
        return plain(kGlRgba8ui, kGlRgbaInteger, kGlUnsignedByte, 4);
    case DXGI_FORMAT_R8G8B8A8_SNORM:
        return plain(kGlRgba8Snorm, kGlRgba, kGlByte, 4);
    case DXGI_FORMAT_R8G8B8A8_SINT:
        return plain(kGlRgba8i, kGlRgbaInteger, kGlByte, 4);
    // The typeless choice differs by family: two 16-bit channels are stored as float, while R16
    // and R8G8 typeless are stored as normalised values.
    case DXGI_FORMAT_R16G16_TYPELESS:
    case DXGI_FORMAT_R16G16_FLOAT:
        return plain(kGlRg16f, kGlRg, kGlHalfFloat, 4);
    case DXGI_FORMAT_R16G16_UNORM:
        return plain(kGlRg16, kGlRg, kGlUnsignedShort, 4);
    case DXGI_FORMAT_R16G16_UINT:
        return plain(kGlRg16ui, kGlRgInteger, kGlUnsignedShort, 4);
    case DXGI_FORMAT_R16G16_SNORM:
        return plain(kGlRg16Snorm, kGlRg, kGlShort, 4);
    case DXGI_FORMAT_R16G16_SINT:
        return plain(kGlRg16i, kGlRgInteger, kGlShort, 4);
    // R32 typeless is colour storage here. It turns into depth storage only when
    // d3d11StorageFormat swaps it for D32_FLOAT because of the bind flags; R16 typeless works the
    // same way with D16_UNORM.
    case DXGI_FORMAT_R32_TYPELESS:
    case DXGI_FORMAT_R32_FLOAT:
        return plain(kGlR32f, kGlRed, kGlFloat, 4);
    case DXGI_FORMAT_D32_FLOAT:
        return depthFormat(kGlDepth32f, kGlDepthComponent, kGlFloat, 4, false);
    case DXGI_FORMAT_R32_UINT:
        return plain(kGlR32ui, kGlRedInteger, kGlUnsignedInt, 4);
    case DXGI_FORMAT_R32_SINT:
        return plain(kGlR32i, kGlRedInteger, kGlInt, 4);
    // Unlike R32, this family is depth storage whatever the bind flags say, since each of its
    // listed names leads to the same entry.
    case DXGI_FORMAT_R24G8_TYPELESS:
    case DXGI_FORMAT_D24_UNORM_S8_UINT:
    case DXGI_FORMAT_R24_UNORM_X8_TYPELESS:
    case DXGI_FORMAT_X24_TYPELESS_G8_UINT:
        return depthFormat(kGlDepth24Stencil8, kGlDepthStencil, kGlUnsignedInt248, 4, true);
    case DXGI_FORMAT_R8G8_TYPELESS:
    case DXGI_FORMAT_R8G8_UNORM:
        return plain(kGlRg8, kGlRg, kGlUnsignedByte, 2);
    case DXGI_FORMAT_R8G8_UINT:
        return plain(kGlRg8ui, kGlRgInteger, kGlUnsignedByte, 2);
    case DXGI_FORMAT_R8G8_SNORM:
        return plain(kGlRg8Snorm, kGlRg, kGlByte, 2);
    case DXGI_FORMAT_R8G8_SINT:
        return plain(kGlRg8i, kGlRgInteger, kGlByte, 2);
    case DXGI_FORMAT_R16_FLOAT:
        return plain(kGlR16f, kGlRed, kGlHalfFloat, 2);
    case DXGI_FORMAT_D16_UNORM:
        return depthFormat(kGlDepth16, kGlDepthComponent, kGlUnsignedShort, 2, false);
    case DXGI_FORMAT_R16_TYPELESS:
    case DXGI_FORMAT_R16_UNORM:
        return plain(kGlR16, kGlRed, kGlUnsignedShort, 2);
    case DXGI_FORMAT_R16_UINT:
        return plain(kGlR16ui, kGlRedInteger, kGlUnsignedShort, 2);
    case DXGI_FORMAT_R16_SNORM:
        return plain(kGlR16Snorm, kGlRed, kGlShort, 2);
    case DXGI_FORMAT_R16_SINT:
        return plain(kGlR16i, kGlRedInteger, kGlShort, 2);
    // A8 has the same entry as R8, so its single channel is stored in red.
    case DXGI_FORMAT_R8_TYPELESS:
    case DXGI_FORMAT_R8_UNORM:
    case DXGI_FORMAT_A8_UNORM:
        return plain(kGlR8, kGlRed, kGlUnsignedByte, 1);
    case DXGI_FORMAT_R8_UINT:
        return plain(kGlR8ui, kGlRedInteger, kGlUnsignedByte, 1);
    case DXGI_FORMAT_R8_SNORM:
        return plain(kGlR8Snorm, kGlRed, kGlByte, 1);
    case DXGI_FORMAT_R8_SINT:
        return plain(kGlR8i, kGlRedInteger, kGlByte, 1);
    case DXGI_FORMAT_R9G9B9E5_SHAREDEXP:
        return plain(kGlRgb9E5, kGlRgb, kGlUnsignedInt5999Rev, 4);
    // From here the sizes are per 4x4 block: 8 bytes for BC1 and BC4, 16 for the other block
    // formats.
    case DXGI_FORMAT_BC1_TYPELESS:
    case DXGI_FORMAT_BC1_UNORM:
        return block(kGlDxt1, 8);
    case DXGI_FORMAT_BC1_UNORM_SRGB:
        return block(kGlSrgbDxt1, 8);
    case DXGI_FORMAT_BC2_TYPELESS:
    case DXGI_FORMAT_BC2_UNORM:
        return block(kGlDxt3, 16);
    case DXGI_FORMAT_BC2_UNORM_SRGB:
        return block(kGlSrgbDxt3, 16);
    case DXGI_FORMAT_BC3_TYPELESS:
    case DXGI_FORMAT_BC3_UNORM:
        return block(kGlDxt5, 16);
    case DXGI_FORMAT_BC3_UNORM_SRGB:
        return block(kGlSrgbDxt5, 16);
    case DXGI_FORMAT_BC4_TYPELESS:
    case DXGI_FORMAT_BC4_UNORM:
        return block(kGlRgtc1, 8);
    case DXGI_FORMAT_BC4_SNORM:
        return block(kGlSignedRgtc1, 8);
    case DXGI_FORMAT_BC5_TYPELESS:
    case DXGI_FORMAT_BC5_UNORM:
        return block(kGlRgtc2, 16);
    case DXGI_FORMAT_BC5_SNORM:
        return block(kGlSignedRgtc2, 16);
    case DXGI_FORMAT_BC6H_TYPELESS:
    case DXGI_FORMAT_BC6H_UF16:
        return block(kGlBptcUnsigned, 16);
    case DXGI_FORMAT_BC6H_SF16:
        return block(kGlBptcSigned, 16);
    case DXGI_FORMAT_BC7_TYPELESS:
    case DXGI_FORMAT_BC7_UNORM:
        return block(kGlBptc, 16);
    case DXGI_FORMAT_BC7_UNORM_SRGB:
        return block(kGlSrgbBptc, 16);
    case DXGI_FORMAT_B5G6R5_UNORM:
        return plain(kGlRgb565, kGlRgb, kGlUnsignedShort565, 2);
    // Blue comes first in the layout and the type is reversed, so blue takes the lowest five bits
    // and alpha the top bit, matching Direct3D's order within the 16-bit texel.
    case DXGI_FORMAT_B5G5R5A1_UNORM:
        return plain(kGlRgb5A1, kGlBgra, kGlUnsignedShort1555Rev, 2);
    case DXGI_FORMAT_B4G4R4A4_UNORM:
        return plain(kGlRgba4, kGlBgra, kGlUnsignedShort4444Rev, 2);
    // Blue-first textures use the same storage as R8G8B8A8 and differ only in the upload layout.
    // Comparing internalFormat therefore treats the two orders as equal, which d3d11MakeTargetView
    // does. The X8 variants store their unused byte as alpha.
    case DXGI_FORMAT_B8G8R8A8_TYPELESS:
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8X8_TYPELESS:
    case DXGI_FORMAT_B8G8R8X8_UNORM:
        return plain(kGlRgba8, kGlBgra, kGlUnsignedByte, 4);
    case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
    case DXGI_FORMAT_B8G8R8X8_UNORM_SRGB:
        return plain(kGlSrgb8Alpha8, kGlBgra, kGlUnsignedByte, 4);
    default:
        return D3D11GlFormat{};
    }
}

// Rows are tightly packed with no alignment padding. Compressed rows count whole blocks, rounded
// up: a BC1 row 10 texels wide has 3 blocks, so 24 bytes, while the same width in R8G8B8A8 takes
// 40.
uint32_t d3d11RowPitch(DXGI_FORMAT format, uint32_t width) {
    const D3D11GlFormat stored = d3d11GlFormat(format);
    if (stored.compressed) {
        return ((width + 3) / 4) * stored.bytesPerPixel;
    }
    return width * stored.bytesPerPixel;
}

// The number of rows of data, not of texels: a block format has one per four texel rows, and a
// level 1 or 2 texels high still has one. Multiply by d3d11RowPitch to get the size of a layer.
uint32_t d3d11RowCount(DXGI_FORMAT format, uint32_t height) {
    return d3d11GlFormat(format).compressed ? (height + 3) / 4 : height;
}

// Vertices of the basic primitive a topology draws. Strips answer as their lists do, and adjacency
// vertices are not counted. Everything not listed, patch lists included, falls to the triangle's
// 3, so this cannot be used to count primitives.
uint32_t d3d11TopologyVertices(D3D11_PRIMITIVE_TOPOLOGY topology) {
    switch (topology) {
    case D3D11_PRIMITIVE_TOPOLOGY_POINTLIST:
        return 1;
    case D3D11_PRIMITIVE_TOPOLOGY_LINELIST:
    case D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP:
    case D3D11_PRIMITIVE_TOPOLOGY_LINELIST_ADJ:
    case D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP_ADJ:
        return 2;
    default:
        return 3;
    }
}

// Picks the OpenGL target the texture is created with. Sample count is tested first, so the cube
// flag only matters for single-sampled textures.
uint32_t d3d11Texture2DTarget(const D3D11_TEXTURE2D_DESC& desc) {
    if (desc.SampleDesc.Count > 1) {
        return desc.ArraySize > 1 ? kGlTexture2DMultisampleArray : kGlTexture2DMultisample;
    }
    // Exactly six layers make one cube; any other size is taken as an array of cubes, 12 layers
    // being two.
    if ((desc.MiscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE) != 0) {
        return desc.ArraySize == 6 ? kGlTextureCubeMap : kGlTextureCubeMapArray;
    }
    return desc.ArraySize > 1 ? kGlTexture2DArray : kGlTexture2D;
}

// Direct3D lets a depth texture be created typeless, but OpenGL needs a real depth format at
// creation. The bind flag settles it: R32_TYPELESS becomes D32_FLOAT with the depth-stencil flag
// and stays as it is without it. Formats that are already typed pass through unchanged.
DXGI_FORMAT d3d11StorageFormat(DXGI_FORMAT format, UINT bindFlags) {
    if ((bindFlags & D3D11_BIND_DEPTH_STENCIL) != 0) {
        switch (format) {
        case DXGI_FORMAT_R16_TYPELESS:
            return DXGI_FORMAT_D16_UNORM;
        case DXGI_FORMAT_R24G8_TYPELESS:
            return DXGI_FORMAT_D24_UNORM_S8_UINT;
        case DXGI_FORMAT_R32_TYPELESS:
            return DXGI_FORMAT_D32_FLOAT;
        case DXGI_FORMAT_R32G8X24_TYPELESS:
            return DXGI_FORMAT_D32_FLOAT_S8X24_UINT;
        default:
            return format;
        }
    }
    return format;
}

// The resource's own flags decide, not the view: an R32_FLOAT view of an R32_TYPELESS texture
// gives D32_FLOAT if the texture may be bound as depth, and R32_FLOAT otherwise.
DXGI_FORMAT d3d11ViewStorageFormat(DXGI_FORMAT resourceFormat, UINT bindFlags, DXGI_FORMAT viewFormat) {
    const DXGI_FORMAT storage = d3d11StorageFormat(resourceFormat, bindFlags);
    // A depth texture is viewed in its own depth format (its depth is what a read sees).
    return d3d11GlFormat(storage).depth ? storage : viewFormat;
}

namespace {

// Each level halves the size, rounding down, but never below 1: a size of 5 gives 5, 2, 1, 1. The
// floor matters for textures that are not square, whose short side runs out before the long one.
uint32_t levelSize(uint32_t size, uint32_t level) {
    return size >> level > 0 ? size >> level : 1;
}

} // namespace

// Finds where a subresource starts by adding up the sizes of those before it, in Direct3D's order:
// all levels of slice 0, then all of slice 1. An 8x8 R8G8B8A8 texture with 4 levels takes 256 + 64
// + 16 + 4 = 340 bytes per slice, so subresource 5 is level 1 of slice 1 at offset 596. MipLevels
// must be the real count, not the 0 that asks for a full chain, and the index is not checked
// against the array size.
D3D11SubresourceLayout d3d11Texture2DSubresource(const D3D11_TEXTURE2D_DESC& desc, uint32_t subresource) {
    uint64_t offset = 0;
    for (uint32_t i = 0;; ++i) {
        const uint32_t level = i % desc.MipLevels;
        const uint32_t width = levelSize(desc.Width, level);
        const uint32_t height = levelSize(desc.Height, level);
        const uint32_t rowPitch = d3d11RowPitch(desc.Format, width);
        const uint32_t rows = d3d11RowCount(desc.Format, height);
        if (i == subresource) {
            return D3D11SubresourceLayout{offset, rowPitch, rows,  rowPitch * rows,   1,
                                          width,  height,   level, i / desc.MipLevels};
        }
        // Widened before multiplying, so the running offset is summed in 64 bits.
        offset += static_cast<uint64_t>(rowPitch) * rows;
    }
}

// A volume has no array slices, so the subresource index is the level itself. Depth halves along
// with width and height: a 4x4x4 R8G8B8A8 texture has 256 bytes in level 0 and 32 in level 1,
// which puts level 2 at offset 288.
D3D11SubresourceLayout d3d11Texture3DSubresource(const D3D11_TEXTURE3D_DESC& desc, uint32_t subresource) {
    uint64_t offset = 0;
    for (uint32_t level = 0;; ++level) {
        const uint32_t width = levelSize(desc.Width, level);
        const uint32_t height = levelSize(desc.Height, level);
        const uint32_t depth = levelSize(desc.Depth, level);
        const uint32_t rowPitch = d3d11RowPitch(desc.Format, width);
        const uint32_t rows = d3d11RowCount(desc.Format, height);
        if (level == subresource) {
            return D3D11SubresourceLayout{offset, rowPitch, rows, rowPitch * rows, depth, width,
                                          height, level,    0};
        }
        offset += static_cast<uint64_t>(rowPitch) * rows * depth;
    }
}

// The end of the last subresource is the size of the whole texture. For the 8x8 texture with 4
// levels and 2 slices, subresource 7 starts at 676 and holds 4 bytes, giving 680. Both counts must
// be at least 1, or last wraps around.
uint64_t d3d11Texture2DSize(const D3D11_TEXTURE2D_DESC& desc) {
    const uint32_t last = desc.MipLevels * desc.ArraySize - 1;
    const D3D11SubresourceLayout layout = d3d11Texture2DSubresource(desc, last);
    return layout.offset + static_cast<uint64_t>(layout.rowPitch) * layout.rows;
}

// The last level ends the storage, and its depth is counted in because all its layers follow the
// offset.
uint64_t d3d11Texture3DSize(const D3D11_TEXTURE3D_DESC& desc) {
    const D3D11SubresourceLayout layout = d3d11Texture3DSubresource(desc, desc.MipLevels - 1);
    return layout.offset + static_cast<uint64_t>(layout.depthPitch) * layout.depth;
}

// Splits one slice into standard levels, which fill tiles of their own, and the packed tail, whose
// small levels share tiles. A 512x512 R8G8B8A8 texture with 10 levels has 16 + 4 + 1 = 21 standard
// tiles for its first three levels; the other seven total 21844 bytes and fit in 1 packed tile, so
// a slice takes 22.
D3D11TileLayout d3d11TileLayout(const D3D11_TEXTURE2D_DESC& desc) {
    D3D11TileLayout layout{};
    const D3D11GlFormat format = d3d11GlFormat(desc.Format);
    // The standard 64 KiB shapes: square for 32-bit texels, halved along one side per doubling of size.
    uint32_t width = 128;
    uint32_t height = 128;
    if (format.compressed) {
        // Sizes are in texels, not blocks: 512x256 is 128x64 blocks of 8 bytes, and 256x256 is
        // 64x64 blocks of 16, both 64 KiB.
        width = format.bytesPerPixel == 8 ? 512 : 256;
        height = 256;
    } else {
        switch (format.bytesPerPixel) {
        case 1:
            width = 256;
            height = 256;
            break;
        case 2:
            width = 256;
            height = 128;
            break;
        case 8:
            width = 128;
            height = 64;
            break;
        case 16:
            width = 64;
            height = 64;
            break;
        // Four-byte texels keep the 128x128 set above.
        default:
            break;
        }
    }
    layout.shape = D3D11_TILE_SHAPE{width, height, 1};
    uint32_t standardTiles = 0;
    uint32_t standardMips = 0;
    uint64_t packedBytes = 0;
    for (uint32_t level = 0; level < desc.MipLevels; ++level) {
        const uint32_t w = levelSize(desc.Width, level);
        const uint32_t h = levelSize(desc.Height, level);
        // A level is standard only if it covers a full tile both ways. Packing never ends once
        // begun, so the standard levels are an unbroken run from level 0 and standardMips is also
        // the index of the first packed level, as d3d11SubresourceTiling assumes.
        if (packedBytes == 0 && w >= width && h >= height) {
            // Rounded up, since a partly covered tile at the edge is still a whole tile: a width
            // of 300 over 128 takes 3.
            standardTiles += ((w + width - 1) / width) * ((h + height - 1) / height);
            ++standardMips;
        } else {
            packedBytes +=
                static_cast<uint64_t>(d3d11RowPitch(desc.Format, w)) * d3d11RowCount(desc.Format, h);
        }
    }
    const uint32_t packedTiles =
        static_cast<uint32_t>((packedBytes + kD3D11TileSizeInBytes - 1) / kD3D11TileSizeInBytes);
    // The last field is where the packed tiles start. They follow the standard ones, so this start
    // equals the standard tile count of a slice.
    layout.packed =
        D3D11_PACKED_MIP_DESC{static_cast<UINT8>(standardMips),
                              static_cast<UINT8>(desc.MipLevels - standardMips), packedTiles, standardTiles};
    // Each slice repeats the full set, packed tail included.
    layout.totalTiles = (standardTiles + packedTiles) * desc.ArraySize;
    return layout;
}

// Gives a level's size in tiles and its first tile in the whole resource. The layout must come
// from d3d11TileLayout for the same desc. With the 512x512 example, level 2 of slice 1 starts at
// 22 + 16 + 4 = 42 and is one tile.
D3D11_SUBRESOURCE_TILING d3d11SubresourceTiling(const D3D11_TEXTURE2D_DESC& desc,
                                                const D3D11TileLayout& layout, uint32_t subresource) {
    const uint32_t level = subresource % desc.MipLevels;
    const uint32_t slice = subresource / desc.MipLevels;
    // The packed start is also the standard tile count, so adding the packed tiles gives all the
    // tiles of a slice.
    const uint32_t perSlice =
        layout.packed.StartTileIndexInOverallResource + layout.packed.NumTilesForPackedMips;
    if (level >= layout.packed.NumStandardMips) {
        // Packed levels have no tiling of their own.
        return D3D11_SUBRESOURCE_TILING{0, 0, 0, 0xFFFFFFFFu};
    }
    uint32_t start = slice * perSlice;
    // Skips the larger levels of the slice, with the same rounding as d3d11TileLayout; if the two
    // differed, the start indices would drift from the totals.
    for (uint32_t l = 0; l < level; ++l) {
        const uint32_t w = levelSize(desc.Width, l);
        const uint32_t h = levelSize(desc.Height, l);
        start += ((w + layout.shape.WidthInTexels - 1) / layout.shape.WidthInTexels) *
                 ((h + layout.shape.HeightInTexels - 1) / layout.shape.HeightInTexels);
    }
    const uint32_t w = levelSize(desc.Width, level);
    const uint32_t h = levelSize(desc.Height, level);
    return D3D11_SUBRESOURCE_TILING{
        (w + layout.shape.WidthInTexels - 1) / layout.shape.WidthInTexels,
        static_cast<uint16_t>((h + layout.shape.HeightInTexels - 1) / layout.shape.HeightInTexels), 1, start};
}

// Answers from the format table alone, without asking the driver. Callers pass the multisample
// counts in, and only whether there are any matters here.
UINT d3d11FormatSupport(DXGI_FORMAT format, uint32_t multisampleCounts) {
    const D3D11GlFormat stored = d3d11GlFormat(format);
    if (stored.internalFormat == 0) {
        return 0;
    }
    UINT support = D3D11_FORMAT_SUPPORT_TEXTURE2D | D3D11_FORMAT_SUPPORT_TEXTURECUBE |
                   D3D11_FORMAT_SUPPORT_MIP | D3D11_FORMAT_SUPPORT_SHADER_SAMPLE;
    // The depth flag follows the table, so R24G8_TYPELESS reports depth support while R32_TYPELESS
    // is answered as a colour format.
    if (stored.depth) {
        support |= D3D11_FORMAT_SUPPORT_DEPTH_STENCIL;
    } else if (!stored.compressed) {
        support |= D3D11_FORMAT_SUPPORT_TEXTURE3D | D3D11_FORMAT_SUPPORT_RENDER_TARGET |
                   D3D11_FORMAT_SUPPORT_BLENDABLE | D3D11_FORMAT_SUPPORT_MIP_AUTOGEN |
                   D3D11_FORMAT_SUPPORT_BUFFER | D3D11_FORMAT_SUPPORT_IA_VERTEX_BUFFER |
                   D3D11_FORMAT_SUPPORT_SO_BUFFER;
    } else {
        // Compressed formats can be sampled, also as volumes, but get no target, blend, buffer or
        // mip generation support.
        support |= D3D11_FORMAT_SUPPORT_TEXTURE3D;
    }
    if (!stored.compressed && multisampleCounts != 0) {
        support |= D3D11_FORMAT_SUPPORT_MULTISAMPLE_RENDERTARGET | D3D11_FORMAT_SUPPORT_MULTISAMPLE_RESOLVE;
    }
    if (format == DXGI_FORMAT_R16_UINT || format == DXGI_FORMAT_R32_UINT) {
        support |= D3D11_FORMAT_SUPPORT_IA_INDEX_BUFFER;
    }
    if (format == DXGI_FORMAT_R8G8B8A8_UNORM || format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB ||
        format == DXGI_FORMAT_B8G8R8A8_UNORM || format == DXGI_FORMAT_B8G8R8A8_UNORM_SRGB) {
        support |= D3D11_FORMAT_SUPPORT_DISPLAY;
    }
    return support;
}

// Accepts the plain point and linear mixes and the anisotropic filter, each with or without
// comparison. Masking with 0x7F drops the comparison bit, so 0x95 is judged as 0x15 and passes.
// The anisotropic 0x55 needs its own test because it sets a bit outside 0x15. Anything above 0xFF,
// such as the minimum and maximum filters, is refused.
bool d3d11GlSamplerFilterKnown(D3D11_FILTER filter) {
    const uint32_t value = filter;
    const uint32_t base = value & 0x7Fu;
    return (value & ~0xFFu) == 0 && (base == 0x55 || (base & ~0x15u) == 0);
}

// Fills in the view's OpenGL fields, which d3d11Attachment reads later. The resource's own texture
// is used directly when its storage already suits the view; otherwise the view gets a texture view
// that it owns. False means the view has nothing to draw into.
bool d3d11MakeTargetView(ID3D11Device* device, ID3D11View* view, DXGI_FORMAT resourceFormat,
                         DXGI_FORMAT viewFormat, uint32_t target, uint32_t firstLevel, uint32_t firstLayer,
                         uint32_t layers) {
    ID3D11Resource* resource = view->resource();
    uint32_t texture = 0;
    // Assumed for a volume, since only a 2D texture carries a target of its own to read.
    uint32_t storageTarget = kGlTexture3D;
    if (resource->objectKind() == D3D11ObjectKind::Texture2D) {
        texture = static_cast<ID3D11Texture2D*>(resource)->glTexture;
        storageTarget = static_cast<ID3D11Texture2D*>(resource)->glTarget;
    } else if (resource->objectKind() == D3D11ObjectKind::Texture3D) {
        texture = static_cast<ID3D11Texture3D*>(resource)->glTexture;
    }
    // Resources of another kind, such as buffers, also end here, because texture was never filled
    // in.
    if (texture == 0) {
        return false;
    }
    const DXGI_FORMAT storage = d3d11StorageFormat(resourceFormat, resource->bindFlags());
    const bool layered = storageTarget != kGlTexture2D && storageTarget != kGlTexture2DMultisample;
    // Compares the OpenGL storage, not the DXGI names, so an R8G8B8A8_UNORM view of a typeless
    // texture needs no texture view. Depth storage is always shared, whatever the view's format.
    if (d3d11GlFormat(storage).internalFormat == d3d11GlFormat(viewFormat).internalFormat ||
        d3d11GlFormat(storage).depth) {
        view->glTexture = texture;
        view->glTarget = storageTarget;
        view->glLevel = firstLevel;
        // A single layer of an array, cube or volume is picked by index; -1 means no one layer is
        // selected.
        view->glLayer = layered && layers == 1 ? static_cast<int32_t>(firstLayer) : -1;
        return true;
    }
    // Another format of the family (sRGB writes on or off): a view of its own.
    D3D11GlDevice* gl = device->gl();
    // The targets chosen below are all two-dimensional, and OpenGL does not allow such a view of a
    // volume texture.
    if (gl == nullptr || !gl->makeCurrent() || storageTarget == kGlTexture3D) {
        return false;
    }
    const bool multisampled =
        storageTarget == kGlTexture2DMultisample || storageTarget == kGlTexture2DMultisampleArray;
    // One layer is viewed as a plain 2D texture, even when it is a cube face or part of an array,
    // so no layer has to be picked when attaching it.
    const uint32_t viewTarget = layers == 1
                                    ? (multisampled ? kGlTexture2DMultisample : kGlTexture2D)
                                    : (multisampled ? kGlTexture2DMultisampleArray : kGlTexture2DArray);
    (void)target;
    view->glTexture =
        gl->createTextureView(texture, viewTarget, viewFormat, firstLevel, 1, firstLayer, layers);
    view->glTarget = viewTarget;
    view->ownsGlTexture = true;
    // The new texture holds just the chosen level and layers, so its own numbering starts again at
    // 0; keeping firstLevel here would count the offset twice.
    view->glLevel = 0;
    view->glLayer = -1;
    return view->glTexture != 0;
}

// Describes a view for attaching to a framebuffer, after d3d11MakeTargetView has set its OpenGL
// fields. Two level numbers are in play: the attached one counts within the view's texture, the
// other within the resource and serves only to work out the size. An sRGB view of level 2 of a
// 256x256 typeless texture attaches level 0 but is 64x64.
D3D11GlAttachment d3d11Attachment(ID3D11View* view) {
    D3D11GlAttachment attachment;
    ID3D11Resource* resource = view->resource();
    uint32_t width = 0;
    uint32_t height = 0;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    UINT bind = resource->bindFlags();
    if (resource->objectKind() == D3D11ObjectKind::Texture2D) {
        const D3D11_TEXTURE2D_DESC& desc = static_cast<ID3D11Texture2D*>(resource)->desc();
        width = desc.Width;
        height = desc.Height;
        format = desc.Format;
    } else if (resource->objectKind() == D3D11ObjectKind::Texture3D) {
        const D3D11_TEXTURE3D_DESC& desc = static_cast<ID3D11Texture3D*>(resource)->desc();
        width = desc.Width;
        height = desc.Height;
        format = desc.Format;
    }
    // The level the view draws into, counted on the resource.
    uint32_t level = view->glLevel;
    // A texture owned by the view always has glLevel 0, so the true level has to come from the
    // view's description. Depth storage never takes that path, which leaves render target views as
    // the ones to look at.
    if (view->ownsGlTexture) {
        if (view->objectKind() == D3D11ObjectKind::RenderTargetView) {
            const D3D11_RENDER_TARGET_VIEW_DESC& desc = static_cast<ID3D11RenderTargetView*>(view)->desc();
            // MipSlice is the first member of both the 2D and the 2D array description, so reading
            // it through Texture2D serves either. Multisampled textures have a single level, hence
            // 0.
            level = desc.ViewDimension == D3D11_RTV_DIMENSION_TEXTURE2D ||
                            desc.ViewDimension == D3D11_RTV_DIMENSION_TEXTURE2DARRAY
                        ? desc.Texture2D.MipSlice
                        : 0;
        }
    }
    // Goes through the storage format so that an R32_TYPELESS texture bound as depth is reported
    // as depth and not as colour.
    const D3D11GlFormat stored = d3d11GlFormat(d3d11StorageFormat(format, bind));
    attachment.texture = view->glTexture;
    attachment.target = view->glTarget;
    attachment.level = static_cast<int32_t>(view->glLevel);
    attachment.layer = view->glLayer;
    attachment.width = static_cast<int32_t>(levelSize(width, level));
    attachment.height = static_cast<int32_t>(levelSize(height, level));
    attachment.depth = stored.depth;
    attachment.stencil = stored.stencil;
    return attachment;
}

} // namespace vireo::host
