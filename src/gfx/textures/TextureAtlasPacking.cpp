// Texture atlas packing into a texture: the distinct textures, the atlas re-created at the layout's size and
// format, and the copies of every mip level into it.

#include "gfx/textures/TextureAtlasPacking.h"

#include "core/log/Log.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/images/ImageView.h"
#include "gfx/images/PixelFormat.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/textures/Texture2D.h"
#include "math/TextureAtlasPacking.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo {

namespace {

constexpr int32_t kAtlasDxt1BlockBytes = 8;
constexpr int32_t kAtlasDxt5BlockBytes = 16;
// The alpha half of a DXT5 block that is opaque everywhere: both end points 255, every index 0.
constexpr uint8_t kAtlasOpaqueAlphaBlock[8] = {255, 255, 0, 0, 0, 0, 0, 0};

// One distinct texture of the packing: its packed size and the corner of its place in pixels.
struct AtlasEntry {
    Texture2D* texture = nullptr;
    int32_t width = 1;
    int32_t height = 1;
    int32_t x = 0;
    int32_t y = 0;
};

void atlasReportUnreadable(const Texture2D& texture) {
    char message[256];
    std::snprintf(message, sizeof(message), "Texture atlas: the texture '%s' has no readable pixels to pack",
                  texture.getName());
    VIREO_REPORT(message, kDiagnosticError, texture.getInstanceId());
}

// Copies the blocks of one level: rows of 4 x 4 pixel blocks, DXT1 blocks widened to opaque DXT5 ones
// when the atlas holds DXT5.
void atlasCopyLevelBlocks(const Texture2D& source, int32_t mip, Texture2D& atlas, int32_t x, int32_t y,
                          int32_t width, int32_t height) {
    const bool widen = source.getFormat() == kTextureFormatDxt1 && atlas.getFormat() == kTextureFormatDxt5;
    const int32_t sourceBlock =
        source.getFormat() == kTextureFormatDxt1 ? kAtlasDxt1BlockBytes : kAtlasDxt5BlockBytes;
    const int32_t atlasBlock =
        atlas.getFormat() == kTextureFormatDxt1 ? kAtlasDxt1BlockBytes : kAtlasDxt5BlockBytes;
    const int32_t sourceColumns = (std::max(source.getDataWidth() >> mip, 1) + 3) / 4;
    const int32_t atlasColumns = (std::max(atlas.getDataWidth() >> mip, 1) + 3) / 4;
    const uint8_t* from = source.getPixelData() + source.getLevelOffset(mip);
    uint8_t* to = atlas.getPixelData() + atlas.getLevelOffset(mip);
    for (int32_t row = 0; row < height / 4; ++row) {
        for (int32_t column = 0; column < width / 4; ++column) {
            const uint8_t* block = from + (static_cast<size_t>(row) * sourceColumns + column) * sourceBlock;
            uint8_t* target =
                to + (static_cast<size_t>(y / 4 + row) * atlasColumns + (x / 4 + column)) * atlasBlock;
            if (widen) {
                std::memcpy(target, kAtlasOpaqueAlphaBlock, sizeof(kAtlasOpaqueAlphaBlock));
                std::memcpy(target + 8, block, kAtlasDxt1BlockBytes);
            } else {
                std::memcpy(target, block, static_cast<size_t>(atlasBlock));
            }
        }
    }
}

void atlasCopyBlocks(Texture2D& atlas, const DynamicArray<AtlasEntry>& entries) {
    for (const AtlasEntry& e : entries) {
        const Texture2D& source = *e.texture;
        if (source.getPixelData() == nullptr) {
            atlasReportUnreadable(source);
            continue;
        }
        const int32_t levels = std::min(atlas.getImageMipCount(), source.getImageMipCount());
        int32_t x = e.x;
        int32_t y = e.y;
        int32_t w = e.width;
        int32_t h = e.height;
        for (int32_t mip = 0; mip < levels; ++mip) {
            if (x % 4 != 0 || y % 4 != 0 || w < 4 || h < 4) {
                break;
            }
            atlasCopyLevelBlocks(source, mip, atlas, x, y, w, h);
            x /= 2;
            y /= 2;
            w /= 2;
            h /= 2;
        }
    }
}

// The level of a texture as an image: its own pixels, or decoded into scratch (kept across textures).
bool atlasSourceLevel(const Texture2D& source, int32_t mip, ImageView& scratch, ImageView& out) {
    if (source.getImageView(out, 0, mip)) {
        return true;
    }
    const int32_t w = std::max(source.getDataWidth() >> mip, 1);
    const int32_t h = std::max(source.getDataHeight() >> mip, 1);
    scratch.reallocate(w, h, kTextureFormatR8G8B8A8, false);
    if (scratch.data == nullptr || !source.getPixels32(mip, reinterpret_cast<ColorRGBA32*>(scratch.data))) {
        return false;
    }
    out = scratch;
    out.width = w;
    out.height = h;
    out.pitch = w * 4;
    return true;
}

// Each level's target is the packed size (halved per level, at least 1), at most the source level's. The
// atlas has a level for each of its own mips: where a texture has fewer levels than the atlas (a source
// without mips in an atlas with them), its last level is filtered down into the atlas's further levels, so
// that a minified sample never reads the cleared texels between the rectangles.
void atlasCopyConverted(Texture2D& atlas, const DynamicArray<AtlasEntry>& entries) {
    ImageView scratch;
    for (const AtlasEntry& e : entries) {
        const Texture2D& source = *e.texture;
        if (source.getPixelData() == nullptr) {
            atlasReportUnreadable(source);
            continue;
        }
        const int32_t levels = atlas.getImageMipCount();
        const int32_t sourceLevels = std::max(source.getImageMipCount(), 1);
        int32_t x = e.x;
        int32_t y = e.y;
        int32_t w = std::max(e.width, 1);
        int32_t h = std::max(e.height, 1);
        for (int32_t mip = 0; mip < levels; ++mip) {
            ImageView atlasLevel;
            ImageView sourceLevel;
            if (!atlas.getImageView(atlasLevel, 0, mip) ||
                !atlasSourceLevel(source, std::min(mip, sourceLevels - 1), scratch, sourceLevel)) {
                break;
            }
            const int32_t targetWidth = std::min(std::max(w, 1), sourceLevel.width);
            const int32_t targetHeight = std::min(std::max(h, 1), sourceLevel.height);
            ImageView target = atlasLevel.getSubView(x, y, targetWidth, targetHeight);
            const bool sameSize = target.width == sourceLevel.width && target.height == sourceLevel.height;
            target.copyFrom(sourceLevel, sameSize ? kPixelScaleNone : kPixelScaleFiltered);
            x /= 2;
            y /= 2;
            w = std::max(w / 2, 1);
            h = std::max(h / 2, 1);
        }
    }
    scratch.releaseStorage();
}

bool atlasAnyReadable(const DynamicArray<AtlasEntry>& entries) {
    for (const AtlasEntry& e : entries) {
        if (e.texture->getIsReadable()) {
            return true;
        }
    }
    return false;
}

// Lays the textures out, re-creates the atlas at the layout's size and format and copies them in; the
// rectangles go to rects, one per entry.
bool packTextureAtlas(Texture2D& atlas, int32_t maximumSize, DynamicArray<AtlasEntry>& entries,
                      int32_t padding, DynamicArray<Rect>& rects) {
    const int32_t count = static_cast<int32_t>(entries.size());
    DynamicArray<int32_t> widths(kMemLabelTexture);
    DynamicArray<int32_t> heights(kMemLabelTexture);
    DynamicArray<uint32_t> formats(kMemLabelTexture);
    DynamicArray<uint8_t> readable(kMemLabelTexture);
    for (const AtlasEntry& e : entries) {
        widths.push_back(e.texture->getDataWidth());
        heights.push_back(e.texture->getDataHeight());
        formats.push_back(static_cast<uint32_t>(e.texture->getFormat()));
        readable.push_back(e.texture->getIsReadable() ? 1 : 0);
    }
    static_assert(sizeof(bool) == sizeof(uint8_t));
    const uint32_t blockFormat =
        textureAtlasBlockFormat(count, formats.data(), reinterpret_cast<const bool*>(readable.data()));
    TextureAtlasLayout layout;
    if (!layoutTextureAtlas(maximumSize, count, widths.data(), heights.data(), padding, blockFormat != 0,
                            layout)) {
        VIREO_REPORT_ERROR("Texture atlas: the textures do not fit even after shrinking them");
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        AtlasEntry& e = entries[static_cast<size_t>(i)];
        e.width = layout.packedWidths[static_cast<size_t>(i)];
        e.height = layout.packedHeights[static_cast<size_t>(i)];
        e.x = static_cast<int32_t>(layout.placementX[static_cast<size_t>(i)]);
        e.y = static_cast<int32_t>(layout.placementY[static_cast<size_t>(i)]);
        rects.push_back(layout.rectangles[static_cast<size_t>(i)]);
    }
    // No device here refuses the 16-bit formats of the converted atlas.
    const TextureFormat format = static_cast<TextureFormat>(
        layout.blockCopy ? blockFormat : textureAtlasConvertedFormat(count, formats.data(), true, true));
    const int32_t flags = atlasAnyReadable(entries) ? kTextureInitMipMaps : 0;
    if (!atlas.initTexture(layout.width, layout.height, format, flags, 1, nullptr) ||
        atlas.getPixelData() == nullptr) {
        return false;
    }
    std::memset(atlas.getPixelData(), 0, static_cast<size_t>(atlas.getBytesPerImage()));
    if (layout.blockCopy) {
        atlasCopyBlocks(atlas, entries);
    } else {
        atlasCopyConverted(atlas, entries);
    }
    return true;
}

} // namespace

// ---- packing ----

bool packTextures(Texture2D& atlas, int32_t maximumSize, int32_t count, Texture2D* const* textures,
                  Rect* rectangles, int32_t padding, bool finish, bool readOnly) {
    maximumSize = std::min(maximumSize, getGraphicsCaps().maxTextureSize);
    DynamicArray<AtlasEntry> entries(kMemLabelTexture);
    DynamicArray<int32_t> entryOfInput(kMemLabelTexture);
    for (int32_t i = 0; i < count; ++i) {
        Texture2D* texture = textures[i];
        int32_t entry = -1;
        for (size_t j = 0; texture != nullptr && j < entries.size(); ++j) {
            if (entries[j].texture == texture) {
                entry = static_cast<int32_t>(j);
            }
        }
        if (texture != nullptr && entry < 0) {
            entry = static_cast<int32_t>(entries.size());
            AtlasEntry added;
            added.texture = texture;
            entries.push_back(added);
        }
        entryOfInput.push_back(entry);
    }
    DynamicArray<Rect> entryRects(kMemLabelTexture);
    if (!entries.empty() && !packTextureAtlas(atlas, maximumSize, entries, padding, entryRects)) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        const int32_t entry = entryOfInput[static_cast<size_t>(i)];
        rectangles[i] = entry >= 0 ? entryRects[static_cast<size_t>(entry)] : Rect{0.0f, 0.0f, 0.0f, 0.0f};
    }
    if (finish && !entries.empty()) {
        if (!isCompressedTextureFormat(atlas.getFormat())) {
            atlas.compress(true);
        }
        atlas.apply(false, readOnly);
    }
    return true;
}

} // namespace vireo
