// Direct3D 11 texture creation and upload for 2D textures: the format table, the skipped and oversized
// levels, the texture and its view made once per id (the id's record registered), and every remaining
// level written through UpdateSubresource, converted to 32-bit RGBA where the device has no format of the
// engine's own, or decoded from the block formats it cannot sample. The data a caller names is checked to
// hold every level before a byte is read.
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"

#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/memory/ExternalAllocations.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/TextureUploadSize.h"
#include "gfx/direct3d/d3d11/D3D11Caps.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "gfx/images/BlockDecoding.h"
#include "gfx/images/PixelFormat.h"
#include "gfx/images/TextureFormat.h"
#include "host/d3d11/D3D11Interfaces.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vireo {

using namespace host;

namespace {

// How a format reaches the device: as it is, converted to 32-bit RGBA, or decoded from its blocks.
enum class UploadKind : uint8_t { Direct, ConvertToRgba, DecodeBlocks };

// A DXGI_FORMAT_UNKNOWN format marks an engine format that has no way to the device. Formats
// without an sRGB twin repeat the plain format in sRGBFormat, so either field can be used to
// create the texture.
struct UploadRow {
    UploadKind kind;
    DXGI_FORMAT format;
    DXGI_FORMAT sRGBFormat;
};

constexpr UploadRow kUploadConverted = {UploadKind::ConvertToRgba, DXGI_FORMAT_R8G8B8A8_UNORM,
                                        DXGI_FORMAT_R8G8B8A8_UNORM_SRGB};
constexpr TextureFormat kUploadDecodedFormat = kTextureFormatR8G8B8A8;
// Levels are never skipped below this size, and halving for the size limit stops at it.
constexpr int32_t kUploadSmallestSkippedSide = 4;

// The same engine format may go up directly or converted, depending on the device's feature level,
// so the row must be taken for the level of the device that holds the texture. An engine format
// outside the table gives DXGI_FORMAT_UNKNOWN rather than an error.
UploadRow uploadRowFor(TextureFormat format, int32_t level) {
    const bool level10 = level >= kD3D11Level100;
    switch (format) {
    case kTextureFormatA8:
        return level10 ? UploadRow{UploadKind::Direct, DXGI_FORMAT_A8_UNORM, DXGI_FORMAT_A8_UNORM}
                       : kUploadConverted;
    case kTextureFormatR8G8B8A8:
        return {UploadKind::Direct, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB};
    case kTextureFormatB8G8R8A8:
        return {UploadKind::Direct, DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_FORMAT_B8G8R8A8_UNORM_SRGB};
    case kTextureFormatR5G6B5:
        return level10 ? UploadRow{UploadKind::Direct, DXGI_FORMAT_B5G6R5_UNORM, DXGI_FORMAT_B5G6R5_UNORM}
                       : kUploadConverted;
    case kTextureFormatUnorm16:
        // The test is strictly above 9.1, so 9.2 and 9.3 already take 16-bit grey as it is,
        // whereas A8 and R5G6B5 wait for 10.0.
        return level > kD3D11Level91
                   ? UploadRow{UploadKind::Direct, DXGI_FORMAT_R16_UNORM, DXGI_FORMAT_R16_UNORM}
                   : kUploadConverted;
    case kTextureFormatDxt1:
        return {UploadKind::Direct, DXGI_FORMAT_BC1_UNORM, DXGI_FORMAT_BC1_UNORM_SRGB};
    case kTextureFormatDxt3:
        return {UploadKind::Direct, DXGI_FORMAT_BC2_UNORM, DXGI_FORMAT_BC2_UNORM_SRGB};
    case kTextureFormatDxt5:
        return {UploadKind::Direct, DXGI_FORMAT_BC3_UNORM, DXGI_FORMAT_BC3_UNORM_SRGB};
    case kTextureFormatA4R4G4B4:
    case kTextureFormatR8G8B8:
    case kTextureFormatA8R8G8B8:
    case kTextureFormatB8G8R8:
    case kTextureFormatR4G4B4A4:
        return kUploadConverted;
    default:
        // Block formats with no case of their own are decoded on the CPU to 32-bit RGBA, which
        // costs more memory on the device than the blocks did. What is neither listed nor
        // compressed ends as unknown.
        return isCompressedTextureFormat(format)
                   ? UploadRow{UploadKind::DecodeBlocks, DXGI_FORMAT_R8G8B8A8_UNORM,
                               DXGI_FORMAT_R8G8B8A8_UNORM_SRGB}
                   : UploadRow{UploadKind::Direct, DXGI_FORMAT_UNKNOWN, DXGI_FORMAT_UNKNOWN};
    }
}

// A range test on the numbering of DXGI_FORMAT, where BC1 to BC5 follow one another. BC6H and BC7
// lie outside it; the table above gives no row with them, and one added there would need this
// range widened.
bool uploadIsBlockFormat(DXGI_FORMAT format) {
    return format >= DXGI_FORMAT_BC1_TYPELESS && format <= DXGI_FORMAT_BC5_SNORM;
}

// The row pitch of one level in the device's format.
uint32_t uploadRowPitch(DXGI_FORMAT format, int32_t width) {
    // Direct3D counts the pitch of a block format in rows of 4x4 blocks. A block has 16 texels, so
    // its bytes are bits per pixel * 16 / 8, hence the factor 2. BC1 at 4 bits and width 10: 3
    // blocks of 8 bytes, 24 in all. The rounding up gives a width of 1 or 2 a whole block.
    if (uploadIsBlockFormat(format)) {
        const uint32_t blocks = static_cast<uint32_t>((width + 3) / 4);
        return blocks * static_cast<uint32_t>(dxgiFormatBitsPerPixel(format)) * 2;
    }
    // Rows are tightly packed, with no padding to an alignment: 5 texels of 32 bits make 20 bytes.
    // The multiplication comes before the division so that formats of less than 8 bits a pixel are
    // not rounded to nothing.
    return static_cast<uint32_t>(width) * static_cast<uint32_t>(dxgiFormatBitsPerPixel(format)) / 8;
}

// 16-bit grey takes its high byte as the grey of an opaque pixel.
void uploadGreyToRgba(const uint8_t* source, int32_t pixels, uint8_t* destination) {
    for (int32_t i = 0; i < pixels; ++i) {
        // The samples are little-endian, so the second byte of each pair is the high one: 0xAB12
        // is stored as 12 AB and gives grey AB. The low byte is dropped.
        const uint8_t grey = source[2 * i + 1];
        destination[4 * i] = grey;
        destination[4 * i + 1] = grey;
        destination[4 * i + 2] = grey;
        destination[4 * i + 3] = 255;
    }
}

// One level as 32-bit RGBA (its bytes in an array the caller frees); false for a layout the converter does
// not know.
bool uploadConvert(const uint8_t* source, int32_t width, int32_t height, TextureFormat format,
                   UploadKind kind, DynamicArray<uint8_t>& out) {
    // Sized before any path writes, since the decoder, the grey loop and the converter all write
    // straight into this storage. Widening to size_t before multiplying keeps the product out of
    // 32-bit signed arithmetic.
    out.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    if (kind == UploadKind::DecodeBlocks) {
        return decompressBlockImage(format, width, height, source,
                                    computeImageStorageSize(width, height, format), width, height,
                                    out.data());
    }
    // 16-bit grey is handled before the mask descriptors are consulted, because its one channel
    // has to be spread over red, green and blue.
    if (format == kTextureFormatUnorm16) {
        uploadGreyToRgba(source, width * height, out.data());
        return true;
    }
    const PixelFormatDescriptor from = pixelFormatDescriptorForTextureFormat(format);
    // A descriptor of zero bits is how an unknown layout shows itself; stopping here keeps it from
    // reaching convertPixels.
    if (pixelBitsPerPixel(from) == 0) {
        return false;
    }
    // On a little-endian machine these masks put red in the first byte and alpha in the last, the
    // byte order of DXGI_FORMAT_R8G8B8A8_UNORM that the converted rows name. Changing one means
    // changing the other.
    const PixelFormatDescriptor to =
        makePixelFormatDescriptor(32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, kPixelPackedMasks);
    PixelSurface sourceSurface{};
    PixelSurface destinationSurface{};
    // The surface type takes a writable pointer, hence the cast; this surface is handed to
    // convertPixels as the source. Both surfaces have the same size, so no scaling is asked for.
    initPixelSurface(sourceSurface, width, height, rowBytesForFormat(width, format), from,
                     const_cast<uint8_t*>(source));
    initPixelSurface(destinationSurface, width, height, width * 4, to, out.data());
    convertPixels(destinationSurface, sourceSurface, kPixelScaleNone);
    return true;
}

// What is left of the caller's mip chain: data points at the first byte of the topmost remaining
// level, width and height are that level's size, and mipCount counts it and the levels after it.
// The three must move together, which uploadDropLevel does.
struct UploadChain {
    const uint8_t* data;
    int32_t width;
    int32_t height;
    int32_t mipCount;
};

// Drops the top level (when another level is left) or halves the size without data.
void uploadDropLevel(UploadChain& chain, TextureFormat format) {
    // The pointer moves by the size of the level being dropped, so this must come before width and
    // height are halved. For 8x8 RGBA that is 256 bytes, after which the chain stands at 4x4.
    if (chain.mipCount > 1) {
        chain.data += computeImageStorageSize(chain.width, chain.height, format);
        --chain.mipCount;
    }
    // A side stops at 1 while the other goes on halving, as Direct3D sizes its levels: 8x1 becomes
    // 4x1.
    chain.width = std::max(1, chain.width / 2);
    chain.height = std::max(1, chain.height / 2);
}

// Skips the levels asked for (never below 4 texels a side, always leaving one), then the levels above the
// device's texture size, down to 4 texels at most.
UploadChain uploadSkipLevels(UploadChain chain, TextureFormat format, int32_t skippedMips) {
    // A negative request counts as none. The loop then lowers the request until both sides keep at
    // least 4 texels: 64x16 with 3 asked for would give a height of 2, so 2 are taken, for 16x4. A
    // texture with a side already under 4 skips nothing.
    int32_t skip = std::max(0, skippedMips);
    while (skip > 0 && ((chain.width >> skip) < kUploadSmallestSkippedSide ||
                        (chain.height >> skip) < kUploadSmallestSkippedSide)) {
        --skip;
    }
    for (int32_t level = 0; level < std::min(skip, chain.mipCount - 1); ++level) {
        uploadDropLevel(chain, format);
    }
    // The lower bound of 1 keeps a limit of zero from the capabilities from counting as a size.
    // With a limit of 2048, a 4096x1024 texture drops one level and goes up as 2048x512.
    const int32_t maxSize = std::max(1, getGraphicsCaps().maxTextureSize);
    while ((chain.width > maxSize || chain.height > maxSize) &&
           (chain.width > kUploadSmallestSkippedSide || chain.height > kUploadSmallestSkippedSide)) {
        uploadDropLevel(chain, format);
    }
    return chain;
}

// The record of the texture id takes the new texture and its view with their references; null when no
// record can be had (both released again).
D3D11TextureRecord* uploadAdopt(TextureId texture, ComHolder<ID3D11Resource> created,
                                ComHolder<ID3D11ShaderResourceView> view) {
    D3D11TextureRecord* record = adoptTexture(texture, created, view, nullptr, false);
    // The holders let go only once a record has the pointers. Detaching before the test would leak
    // both objects when no record was given; not detaching after it would release objects the
    // record still points to.
    if (record != nullptr) {
        created.detach();
        view.detach();
    }
    return record;
}

} // namespace

// The first upload for an id makes its texture; a later one finds the record and rewrites the
// levels in place. The existing texture is not resized or compared, so a repeated upload must come
// with the same size, format, level count and skipped levels. The checks all run before the
// texture is unbound, so a refused upload leaves the bindings as they were.
void D3D11GraphicsDevice::uploadTexture2D(TextureId texture, int32_t dimension, const void* data,
                                          int32_t dataSize, int32_t width, int32_t height, int32_t format,
                                          int32_t mipCount, int32_t, int32_t skippedMips, int32_t,
                                          int32_t colorSpace) {
    if (dimension != kD3D11SurfaceDimension2D) {
        VIREO_REPORT_ERROR("Direct3D 11: a 2D upload of another dimension is ignored");
        return;
    }
    ID3D11Device* native = getD3D11Device();
    if (width <= 0 || height <= 0 || data == nullptr || native == nullptr) {
        return;
    }
    const auto engineFormat = static_cast<TextureFormat>(format);
    // A mip count of zero or less means the top level alone.
    const int32_t levels = std::max(1, mipCount);
    // Counts the whole chain as the caller described it, skipped levels included, since the data
    // pointer has to walk past those too. A 4x4 RGBA texture of 3 levels needs 64 + 16 + 4 = 84
    // bytes. The sum is 64-bit so that a large chain cannot wrap round and pass the comparison.
    const uint64_t needed =
        textureMipChainBytes(width, height, 1, levels, engineFormat, [](int32_t w, int32_t h, uint32_t f) {
            return computeImageStorageSize(w, h, static_cast<TextureFormat>(f));
        });
    if (!textureUploadDataFits("Direct3D 11", "2D texture", dataSize, needed)) {
        return;
    }
    const UploadRow row = uploadRowFor(engineFormat, getD3D11Caps().featureLevel);
    if (row.format == DXGI_FORMAT_UNKNOWN) {
        VIREO_REPORT_ERROR("Direct3D 11: a texture of a format the device cannot hold is not uploaded");
        return;
    }
    unbindTextureEverywhere(texture);
    const UploadChain chain = uploadSkipLevels(
        UploadChain{static_cast<const uint8_t*>(data), width, height, levels}, engineFormat, skippedMips);
    // Colour spaces 1 and 2 both choose the sRGB format; any other value takes the plain one. This
    // affects how the device reads the texels, not the bytes written.
    const bool sRGB = colorSpace == 1 || colorSpace == 2;
    const DXGI_FORMAT deviceFormat = sRGB ? row.sRGBFormat : row.format;
    D3D11TextureRecord* record = findD3D11TextureRecord(texture);
    if (record == nullptr) {
        D3D11_TEXTURE2D_DESC desc{};
        desc.Width = static_cast<uint32_t>(chain.width);
        desc.Height = static_cast<uint32_t>(chain.height);
        // The chain holds at least one level here, which matters because Direct3D reads a
        // MipLevels of 0 as a request for a full chain. Level 0 of the texture is the first level
        // kept, not the caller's first.
        desc.MipLevels = static_cast<uint32_t>(chain.mipCount);
        desc.ArraySize = 1;
        desc.Format = deviceFormat;
        desc.SampleDesc.Count = 1;
        // Default usage is required by the UpdateSubresource calls below; Direct3D does not allow
        // them on dynamic or immutable resources.
        desc.Usage = D3D11_USAGE_DEFAULT;
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        ComHolder<ID3D11Texture2D> created;
        HRESULT result = native->CreateTexture2D(&desc, nullptr, created.put());
        ComHolder<ID3D11ShaderResourceView> view;
        if (SUCCEEDED(result)) {
            // Without a description the view covers every level in the texture's own format, so
            // the sRGB choice carries over to sampling.
            result = native->CreateShaderResourceView(created, nullptr, view.put());
        }
        // Catches a failure of either call, as result holds the last one made. If just the view
        // failed, the texture's holder releases the texture on return.
        if (FAILED(result)) {
            reportD3D11CreationFailure(
                "Direct3D 11: texture %d of %dx%d, %d levels, format %d could not be made (%s)\n", texture,
                chain.width, chain.height, chain.mipCount, format, d3d11ResultName(result));
            return;
        }
        // An estimate for the memory statistics: levels that each take a quarter of the one above
        // add up to about 4/3 of the top. 256x256 RGBA gives 262144 bytes, recorded as 349525 with
        // levels. It is counted in the engine's format, not the converted one.
        const uint64_t top = computeImageStorageSize(chain.width, chain.height, engineFormat);
        trackExternalAllocation(
            ExternalAllocationKind::NativeObject, reinterpret_cast<uintptr_t>(created.get()),
            static_cast<size_t>(chain.mipCount > 1 ? top * 4 / 3 : top), nullptr, __FILE__, __LINE__);
        char name[64];
        std::snprintf(name, sizeof(name), "texture %d (%dx%d)", texture, chain.width, chain.height);
        setDebugObjectName(created, String(name));
        record = uploadAdopt(texture, std::move(created), std::move(view));
        if (record == nullptr) {
            return;
        }
    }
    ID3D11DeviceContext* context = getImmediateContext();
    const uint8_t* level = chain.data;
    int32_t levelWidth = chain.width;
    int32_t levelHeight = chain.height;
    DynamicArray<uint8_t> converted(kMemLabelGfxDevice);
    // Reading and writing advance separately: level steps through the caller's data by
    // engine-format sizes, while pixels may point into the conversion array, which is refilled for
    // each level. A failed conversion ends the upload with the earlier levels already written.
    for (int32_t mip = 0; mip < chain.mipCount; ++mip) {
        const uint8_t* pixels = level;
        if (row.kind != UploadKind::Direct) {
            if (!uploadConvert(level, levelWidth, levelHeight, engineFormat, row.kind, converted)) {
                VIREO_REPORT_ERROR("Direct3D 11: a texture level could not be converted for the device");
                return;
            }
            pixels = converted.data();
        }
        // With a single array slice the subresource index equals the mip level. A null box
        // replaces the whole level, and the depth pitch of 0 has no meaning for a 2D texture.
        context->UpdateSubresource(record->texture, static_cast<uint32_t>(mip), nullptr, pixels,
                                   uploadRowPitch(deviceFormat, levelWidth), 0);
        level += computeImageStorageSize(levelWidth, levelHeight, engineFormat);
        levelWidth = std::max(1, levelWidth / 2);
        levelHeight = std::max(1, levelHeight / 2);
    }
}

// Changes part of an existing 2D texture and never creates one. Rectangle and mip level are
// measured against the texture as it was made, so after skipped levels they count from the first
// level kept. The data holds the rectangle alone, tightly packed.
void D3D11GraphicsDevice::uploadTextureSubRect(TextureId texture, const void* data, int32_t dataSize,
                                               int32_t mipLevel, int32_t x, int32_t y, int32_t width,
                                               int32_t height, int32_t format, int32_t) {
    D3D11TextureRecord* record = findD3D11TextureRecord(texture);
    ID3D11DeviceContext* context = getImmediateContext();
    // The dimension test must pass before the cast to ID3D11Texture2D below, since the record's
    // pointer is of the general resource type.
    if (record == nullptr || record->texture == nullptr || data == nullptr || context == nullptr ||
        record->texture->dimension() != D3D11_RESOURCE_DIMENSION_TEXTURE2D) {
        return;
    }
    D3D11_TEXTURE2D_DESC desc{};
    static_cast<ID3D11Texture2D*>(record->texture)->GetDesc(&desc);
    const auto engineFormat = static_cast<TextureFormat>(format);
    // The level is range-checked before the shift, because shifting by a negative or too large
    // count is undefined. A bad level gives size 0 and is reported by the next test. A width of
    // 256 at level 3 is 32.
    const int32_t levelWidth =
        mipLevel >= 0 && mipLevel < 31 ? std::max(1, static_cast<int32_t>(desc.Width) >> mipLevel) : 0;
    const int32_t levelHeight =
        mipLevel >= 0 && mipLevel < 31 ? std::max(1, static_cast<int32_t>(desc.Height) >> mipLevel) : 0;
    // Comparing with levelWidth - x instead of adding x and width avoids signed overflow for huge
    // values; x is known not to be negative by then. In a level 32 wide, x 24 with width 8 fits
    // and width 9 does not.
    if (mipLevel < 0 || static_cast<uint32_t>(mipLevel) >= desc.MipLevels || width <= 0 || height <= 0 ||
        x < 0 || y < 0 || width > levelWidth - x || height > levelHeight - y) {
        VIREO_REPORT_ERROR("Direct3D 11: a texture rectangle lies outside its level");
        return;
    }
    if (!textureUploadDataFits("Direct3D 11", "texture rectangle", dataSize,
                               computeImageStorageSize(width, height, engineFormat))) {
        return;
    }
    const UploadRow row = uploadRowFor(engineFormat, getD3D11Caps().featureLevel);
    const uint8_t* pixels = static_cast<const uint8_t*>(data);
    DynamicArray<uint8_t> converted(kMemLabelGfxDevice);
    if (row.kind != UploadKind::Direct) {
        if (!uploadConvert(pixels, width, height, engineFormat, row.kind, converted)) {
            VIREO_REPORT_ERROR("Direct3D 11: a texture rectangle could not be converted for the device");
            return;
        }
        pixels = converted.data();
    }
    // Right, bottom and back are exclusive: x 24 with width 8 gives 24 to 32. A 2D texture still
    // needs a depth range of 0 to 1, as an empty box writes nothing.
    const D3D11_BOX box{static_cast<uint32_t>(x),         static_cast<uint32_t>(y),          0,
                        static_cast<uint32_t>(x + width), static_cast<uint32_t>(y + height), 1};
    // The pitch follows the texture's own format, so the pixels, converted or not, must have that
    // format's layout. Plain and sRGB variants share one pitch.
    context->UpdateSubresource(record->texture, static_cast<uint32_t>(mipLevel), &box, pixels,
                               uploadRowPitch(desc.Format, width), 0);
}

namespace {

// Gives computeImageStorageSize the signature textureMipChainBytes calls back with, where the
// format is a plain number.
uint32_t uploadImageBytes(int32_t width, int32_t height, uint32_t format) {
    return computeImageStorageSize(width, height, static_cast<TextureFormat>(format));
}

// Writes one level (converted when the row asks) into the subresource; false, reported, when it cannot be
// converted.
bool uploadLevel(ID3D11DeviceContext* context, ID3D11Resource* texture, uint32_t subresource,
                 const uint8_t* level, int32_t width, int32_t height, int32_t depth, TextureFormat format,
                 const UploadRow& row, DXGI_FORMAT deviceFormat, DynamicArray<uint8_t>& converted) {
    const uint32_t sliceBytes = computeImageStorageSize(width, height, format);
    const uint8_t* pixels = level;
    // uploadConvert handles one 2D image, so a volume level is converted slice by slice and the
    // results are laid end to end, as the device expects them. Each converted slice is width *
    // height * 4 bytes, so depth of them fill the array exactly.
    if (row.kind != UploadKind::Direct) {
        DynamicArray<uint8_t> slice(kMemLabelGfxDevice);
        converted.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4 *
                         static_cast<size_t>(depth));
        for (int32_t z = 0; z < depth; ++z) {
            if (!uploadConvert(level + static_cast<size_t>(z) * sliceBytes, width, height, format, row.kind,
                               slice)) {
                VIREO_REPORT_ERROR("Direct3D 11: a texture level could not be converted for the device");
                return false;
            }
            std::memcpy(converted.data() + static_cast<size_t>(z) * slice.size(), slice.data(), slice.size());
        }
        pixels = converted.data();
    }
    const uint32_t rowPitch = uploadRowPitch(deviceFormat, width);
    // The bytes from one depth slice to the next, counted in rows of blocks for block formats: BC1
    // at 8x8 has a row pitch of 16 and 2 block rows, so 32 bytes. Direct3D uses it for volume
    // textures.
    const uint32_t slicePitch =
        rowPitch * static_cast<uint32_t>(uploadIsBlockFormat(deviceFormat) ? (height + 3) / 4 : height);
    context->UpdateSubresource(texture, subresource, nullptr, pixels, rowPitch, slicePitch);
    return true;
}

} // namespace

// The data holds six faces, each with its complete mip chain, starting faceDataSize bytes apart.
// Unlike the 2D upload, no levels are skipped and the size is not reduced to the device's limit.
// An existing texture is written in place, so its face size, format and level count must match.
void D3D11GraphicsDevice::uploadTextureCube(TextureId texture, const void* data, int32_t dataSize,
                                            int32_t faceDataSize, int32_t faceSize, int32_t format,
                                            int32_t mipCount, int32_t, int32_t colorSpace) {
    ID3D11Device* native = getD3D11Device();
    if (faceSize <= 0 || data == nullptr || native == nullptr) {
        return;
    }
    const auto engineFormat = static_cast<TextureFormat>(format);
    const int32_t levels = std::max(1, mipCount);
    const uint64_t faceBytes =
        textureMipChainBytes(faceSize, faceSize, 1, levels, static_cast<uint32_t>(format), uploadImageBytes);
    if (!cubeUploadDataFits("Direct3D 11", dataSize, faceDataSize, faceBytes)) {
        return;
    }
    const UploadRow row = uploadRowFor(engineFormat, getD3D11Caps().featureLevel);
    if (row.format == DXGI_FORMAT_UNKNOWN) {
        VIREO_REPORT_ERROR("Direct3D 11: a texture of a format the device cannot hold is not uploaded");
        return;
    }
    unbindTextureEverywhere(texture);
    const DXGI_FORMAT deviceFormat = colorSpace == 1 || colorSpace == 2 ? row.sRGBFormat : row.format;
    D3D11TextureRecord* record = findD3D11TextureRecord(texture);
    if (record == nullptr) {
        D3D11_TEXTURE2D_DESC desc{};
        desc.Width = static_cast<uint32_t>(faceSize);
        desc.Height = static_cast<uint32_t>(faceSize);
        desc.MipLevels = static_cast<uint32_t>(levels);
        // Six array slices and the cube flag belong together: the cube view below can be made only
        // on a texture created with both.
        desc.ArraySize = 6;
        desc.Format = deviceFormat;
        desc.SampleDesc.Count = 1;
        desc.Usage = D3D11_USAGE_DEFAULT;
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        desc.MiscFlags = D3D11_RESOURCE_MISC_TEXTURECUBE;
        ComHolder<ID3D11Texture2D> created;
        ComHolder<ID3D11ShaderResourceView> view;
        HRESULT result = native->CreateTexture2D(&desc, nullptr, created.put());
        if (SUCCEEDED(result)) {
            // The view is described explicitly so that shaders see the six slices as one cube,
            // with every level from 0 on.
            D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc{};
            viewDesc.Format = deviceFormat;
            viewDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBE;
            viewDesc.TextureCube.MostDetailedMip = 0;
            viewDesc.TextureCube.MipLevels = static_cast<uint32_t>(levels);
            result = native->CreateShaderResourceView(created, &viewDesc, view.put());
        }
        if (FAILED(result)) {
            reportD3D11CreationFailure(
                "Direct3D 11: cube texture %d of %d, %d levels could not be made (%s)\n", texture, faceSize,
                levels, d3d11ResultName(result));
            return;
        }
        trackExternalAllocation(ExternalAllocationKind::NativeObject,
                                reinterpret_cast<uintptr_t>(created.get()),
                                static_cast<size_t>(faceBytes) * 6, nullptr, __FILE__, __LINE__);
        setDebugObjectName(created, String("cube texture"));
        record = uploadAdopt(texture, std::move(created), std::move(view));
        if (record == nullptr) {
            return;
        }
    }
    ID3D11DeviceContext* context = getImmediateContext();
    DynamicArray<uint8_t> converted(kMemLabelGfxDevice);
    for (uint32_t face = 0; face < 6; ++face) {
        // Faces are found by the caller's stride, not by the computed chain size, so padding
        // between them is stepped over: with chains of 84 bytes and a stride of 100, face 2 starts
        // at 200.
        const uint8_t* level =
            static_cast<const uint8_t*>(data) + static_cast<size_t>(face) * static_cast<size_t>(faceDataSize);
        int32_t size = faceSize;
        for (int32_t mip = 0; mip < levels; ++mip) {
            // Subresources run through the levels of one face before the next face, mip + face *
            // levels: with 3 levels, level 1 of face 2 is number 7. The level count must therefore
            // be the one the texture was made with.
            if (!uploadLevel(
                    context, record->texture,
                    D3D11CalcSubresource(static_cast<uint32_t>(mip), face, static_cast<uint32_t>(levels)),
                    level, size, size, 1, engineFormat, row, deviceFormat, converted)) {
                return;
            }
            level += computeImageStorageSize(size, size, engineFormat);
            size = std::max(1, size / 2);
        }
    }
}

// Takes no colour space and always uses the row's plain format. As with the other uploads, a
// second call for an id writes into the existing texture and must match its size, format and
// levels.
void D3D11GraphicsDevice::uploadTexture3D(TextureId texture, const void* data, int32_t dataSize,
                                          int32_t width, int32_t height, int32_t depth, int32_t format,
                                          int32_t mipCount, int32_t) {
    ID3D11Device* native = getD3D11Device();
    if (width <= 0 || height <= 0 || depth <= 0 || data == nullptr || native == nullptr) {
        return;
    }
    const auto engineFormat = static_cast<TextureFormat>(format);
    // Below feature level 10.0 just the top level is used. Deciding it here keeps the size check,
    // the texture's description and the upload loop on one count; further levels in the data are
    // ignored.
    const int32_t levels = getD3D11Caps().featureLevel < kD3D11Level100 ? 1 : std::max(1, mipCount);
    const uint64_t needed =
        textureMipChainBytes(width, height, depth, levels, static_cast<uint32_t>(format), uploadImageBytes);
    if (!textureUploadDataFits("Direct3D 11", "volume texture", dataSize, needed)) {
        return;
    }
    const UploadRow row = uploadRowFor(engineFormat, getD3D11Caps().featureLevel);
    // Block data is refused for volumes, both the formats the device samples itself and those that
    // would have to be decoded. Past this point the rows are plain texels, directly uploaded or
    // converted.
    if (row.format == DXGI_FORMAT_UNKNOWN || uploadIsBlockFormat(row.format) ||
        row.kind == UploadKind::DecodeBlocks) {
        VIREO_REPORT_ERROR(
            "Direct3D 11: a volume texture of a format the device cannot hold is not uploaded");
        return;
    }
    unbindTextureEverywhere(texture);
    D3D11TextureRecord* record = findD3D11TextureRecord(texture);
    if (record == nullptr) {
        D3D11_TEXTURE3D_DESC desc{};
        desc.Width = static_cast<uint32_t>(width);
        desc.Height = static_cast<uint32_t>(height);
        desc.Depth = static_cast<uint32_t>(depth);
        desc.MipLevels = static_cast<uint32_t>(levels);
        desc.Format = row.format;
        desc.Usage = D3D11_USAGE_DEFAULT;
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        ComHolder<ID3D11Texture3D> created;
        ComHolder<ID3D11ShaderResourceView> view;
        HRESULT result = native->CreateTexture3D(&desc, nullptr, created.put());
        if (SUCCEEDED(result)) {
            result = native->CreateShaderResourceView(created, nullptr, view.put());
        }
        if (FAILED(result)) {
            reportD3D11CreationFailure("Direct3D 11: volume texture %d of %dx%dx%d could not be made (%s)\n",
                                       texture, width, height, depth, d3d11ResultName(result));
            return;
        }
        trackExternalAllocation(ExternalAllocationKind::NativeObject,
                                reinterpret_cast<uintptr_t>(created.get()), static_cast<size_t>(needed),
                                nullptr, __FILE__, __LINE__);
        setDebugObjectName(created, String("volume texture"));
        record = uploadAdopt(texture, std::move(created), std::move(view));
        if (record == nullptr) {
            return;
        }
    }
    ID3D11DeviceContext* context = getImmediateContext();
    DynamicArray<uint8_t> converted(kMemLabelGfxDevice);
    const uint8_t* level = static_cast<const uint8_t*>(data);
    int32_t w = width;
    int32_t h = height;
    int32_t d = depth;
    for (int32_t mip = 0; mip < levels; ++mip) {
        // The depth slices of a volume level share one subresource, so the mip level alone is the
        // index and a single call writes all d slices.
        if (!uploadLevel(context, record->texture, static_cast<uint32_t>(mip), level, w, h, d, engineFormat,
                         row, row.format, converted)) {
            return;
        }
        // A level occupies d slices, and depth halves along with width and height. 16x16x4 RGBA
        // takes 4096 bytes, then 8x8x2 takes 512 and 4x4x1 takes 64. The step must use the old
        // sizes, so it comes before the halving.
        level += static_cast<size_t>(computeImageStorageSize(w, h, engineFormat)) * static_cast<size_t>(d);
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        d = std::max(1, d / 2);
    }
}

} // namespace vireo
