// Texture atlas packing: the packing tree, the choice of the atlas size and format, and the copies of
// every mip level into the atlas.

#include "gfx/textures/TextureAtlasPacking.h"

#include "core/log/Log.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/images/ImageView.h"
#include "gfx/images/PixelFormat.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/textures/Texture2D.h"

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

int32_t atlasNextPowerOfTwo(int64_t value) {
    int64_t p = 1;
    while (p < value && p < (int64_t{1} << 30)) {
        p <<= 1;
    }
    return static_cast<int32_t>(p);
}

float atlasRoundUpToBlock(float value) {
    return std::ceil(value / 4.0f) * 4.0f;
}

// One distinct texture of the packing: its packed size, its leaf and its rectangle.
struct AtlasEntry {
    Texture2D* texture = nullptr;
    int32_t width = 1;
    int32_t height = 1;
    int32_t node = -1;
    // The leaf's corner in pixels.
    int32_t x = 0;
    int32_t y = 0;
    Rect rect{0.0f, 0.0f, 0.0f, 0.0f};
};

struct AtlasLayout {
    int32_t width = 0;
    int32_t height = 0;
    bool blockCopy = false;
    TextureFormat blockFormat = kTextureFormatNone;
};

// Halves the sides that exceed the maximum; false when any side was halved.
bool atlasFitSidesToMaximum(DynamicArray<AtlasEntry>& entries, int32_t maximumSize) {
    bool unchanged = true;
    for (AtlasEntry& e : entries) {
        e.width = std::max(e.texture->getDataWidth(), 1);
        e.height = std::max(e.texture->getDataHeight(), 1);
        while (e.width > maximumSize && e.width >= kAtlasSmallestReducibleSide) {
            e.width /= 2;
            unchanged = false;
        }
        while (e.height > maximumSize && e.height >= kAtlasSmallestReducibleSide) {
            e.height /= 2;
            unchanged = false;
        }
    }
    return unchanged;
}

// The block format every texture can be copied into (DXT1 when all are DXT1, DXT5 when all are DXT1 or
// DXT5 with one DXT5 at least), provided they agree on being readable; none otherwise.
TextureFormat atlasBlockFormat(const DynamicArray<AtlasEntry>& entries) {
    bool anyDxt5 = false;
    const bool readable = entries[0].texture->getIsReadable();
    for (const AtlasEntry& e : entries) {
        const TextureFormat format = e.texture->getFormat();
        if ((format != kTextureFormatDxt1 && format != kTextureFormatDxt5) ||
            e.texture->getIsReadable() != readable) {
            return kTextureFormatNone;
        }
        anyDxt5 = anyDxt5 || format == kTextureFormatDxt5;
    }
    return anyDxt5 ? kTextureFormatDxt5 : kTextureFormatDxt1;
}

void atlasGrowOrShrink(AtlasLayout& layout, DynamicArray<AtlasEntry>& entries, int32_t maximumSize,
                       int32_t& shrinkSteps) {
    if (layout.width < maximumSize) {
        if (layout.height >= maximumSize || layout.width < layout.height) {
            layout.width = std::min(layout.width * 2, maximumSize);
        } else {
            layout.height = std::min(layout.height * 2, maximumSize);
        }
    } else if (layout.height < maximumSize) {
        layout.height = std::min(layout.height * 2, maximumSize);
    } else {
        for (AtlasEntry& e : entries) {
            if (e.width >= kAtlasSmallestReducibleSide && e.height >= kAtlasSmallestReducibleSide) {
                e.width = e.width * 3 / 4;
                e.height = e.height * 3 / 4;
            }
        }
        layout.blockCopy = false;
        ++shrinkSteps;
    }
}

// Places every entry, largest area first, growing the atlas or shrinking the textures until they fit.
bool atlasPlaceEntries(AtlasLayout& layout, DynamicArray<AtlasEntry>& entries, int32_t maximumSize,
                       int32_t padding) {
    DynamicArray<int32_t> order(kMemLabelTexture);
    int64_t area = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        order.push_back(static_cast<int32_t>(i));
        area += static_cast<int64_t>(entries[i].width) * entries[i].height;
    }
    std::stable_sort(order.begin(), order.end(), [&entries](int32_t a, int32_t b) {
        const AtlasEntry& x = entries[static_cast<size_t>(a)];
        const AtlasEntry& y = entries[static_cast<size_t>(b)];
        return int64_t{x.width} * x.height > int64_t{y.width} * y.height;
    });
    layout.width = std::min(atlasNextPowerOfTwo(static_cast<int64_t>(std::sqrt(static_cast<double>(area)))),
                            maximumSize);
    layout.height = std::min(atlasNextPowerOfTwo(area / layout.width), maximumSize);
    int32_t shrinkSteps = 0;
    while (shrinkSteps < kAtlasMaximumShrinkSteps) {
        PackingTree tree(static_cast<float>(layout.width), static_cast<float>(layout.height));
        bool placed = true;
        for (const int32_t i : order) {
            AtlasEntry& e = entries[static_cast<size_t>(i)];
            e.node = tree.insert(static_cast<float>(e.width), static_cast<float>(e.height),
                                 static_cast<float>(padding), layout.blockCopy);
            if (e.node < 0) {
                placed = false;
                break;
            }
        }
        if (placed) {
            const float w = static_cast<float>(layout.width);
            const float h = static_cast<float>(layout.height);
            for (AtlasEntry& e : entries) {
                const PackingNode& n = tree.node(e.node);
                e.rect.x = n.x / w;
                e.rect.y = n.y / h;
                e.rect.width = (static_cast<float>(e.width) + n.x) / w - e.rect.x;
                e.rect.height = (static_cast<float>(e.height) + n.y) / h - e.rect.y;
                e.x = static_cast<int32_t>(n.x);
                e.y = static_cast<int32_t>(n.y);
            }
            return true;
        }
        atlasGrowOrShrink(layout, entries, maximumSize, shrinkSteps);
    }
    return false;
}

TextureFormat atlasConvertedFormat(const DynamicArray<AtlasEntry>& entries) {
    for (const AtlasEntry& e : entries) {
        const TextureFormat format = e.texture->getFormat();
        if (format != kTextureFormatA4R4G4B4 && format != kTextureFormatR4G4B4A4) {
            return kTextureFormatA8R8G8B8;
        }
    }
    return kTextureFormatA4R4G4B4;
}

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

// Each level's target is the packed size (halved per level, at least 1), at most the source level's.
void atlasCopyConverted(Texture2D& atlas, const DynamicArray<AtlasEntry>& entries) {
    ImageView scratch;
    for (const AtlasEntry& e : entries) {
        const Texture2D& source = *e.texture;
        if (source.getPixelData() == nullptr) {
            atlasReportUnreadable(source);
            continue;
        }
        const int32_t levels = std::min(atlas.getImageMipCount(), source.getImageMipCount());
        int32_t x = e.x;
        int32_t y = e.y;
        int32_t w = std::max(e.width, 1);
        int32_t h = std::max(e.height, 1);
        for (int32_t mip = 0; mip < levels; ++mip) {
            ImageView atlasLevel;
            ImageView sourceLevel;
            if (!atlas.getImageView(atlasLevel, 0, mip) ||
                !atlasSourceLevel(source, mip, scratch, sourceLevel)) {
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

bool packTextureAtlas(Texture2D& atlas, int32_t maximumSize, DynamicArray<AtlasEntry>& entries,
                      int32_t padding) {
    maximumSize = std::max(maximumSize, kAtlasSmallestMaximumSize);
    AtlasLayout layout;
    const bool wholeSizes = atlasFitSidesToMaximum(entries, maximumSize);
    layout.blockFormat = atlasBlockFormat(entries);
    layout.blockCopy = wholeSizes && layout.blockFormat != kTextureFormatNone;
    if (!atlasPlaceEntries(layout, entries, maximumSize, padding)) {
        VIREO_REPORT_ERROR("Texture atlas: the textures do not fit even after shrinking them");
        return false;
    }
    const TextureFormat format = layout.blockCopy ? layout.blockFormat : atlasConvertedFormat(entries);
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

// ---- packing tree ----

PackingTree::PackingTree(float width, float height) : nodes(kMemLabelTexture) {
    PackingNode root;
    root.width = width;
    root.height = height;
    nodes.push_back(root);
}

int32_t PackingTree::insert(float w, float h, float padding, bool alignCuts) {
    return insertAt(0, w, h, padding, alignCuts);
}

int32_t PackingTree::insertAt(int32_t index, float w, float h, float padding, bool alignCuts) {
    const PackingNode current = nodes[static_cast<size_t>(index)];
    if (current.firstChild >= 0) {
        const int32_t placed = insertAt(current.firstChild, w, h, padding, alignCuts);
        return placed >= 0 ? placed : insertAt(current.secondChild, w, h, padding, alignCuts);
    }
    if (current.used != 0 || w > current.width - padding + 0.5f || h > current.height - padding + 0.5f) {
        return -1;
    }
    const float dw = current.width - w;
    const float dh = current.height - h;
    if ((dw <= 2.0f * padding && dh <= 2.0f * padding) ||
        (alignCuts && dw < kAtlasAlignedFitSlack && dh < kAtlasAlignedFitSlack)) {
        nodes[static_cast<size_t>(index)].used = 1;
        return index;
    }
    PackingNode first;
    PackingNode second;
    if (dh < dw) {
        float cut = std::trunc(w + padding);
        cut = alignCuts ? atlasRoundUpToBlock(cut) : cut;
        first = PackingNode{-1, -1, current.x, current.y, w + padding, current.height, 0};
        second = PackingNode{
            -1, -1, current.x + cut, current.y, current.x + current.width - (current.x + cut), current.height,
            0};
    } else {
        float cut = std::trunc(h + padding);
        cut = alignCuts ? atlasRoundUpToBlock(cut) : cut;
        first = PackingNode{-1, -1, current.x, current.y, current.width, h + padding, 0};
        second = PackingNode{
            -1, -1, current.x, current.y + cut, current.width, current.y + current.height - (current.y + cut),
            0};
    }
    const int32_t firstIndex = static_cast<int32_t>(nodes.size());
    nodes.push_back(first);
    nodes.push_back(second);
    nodes[static_cast<size_t>(index)].firstChild = firstIndex;
    nodes[static_cast<size_t>(index)].secondChild = firstIndex + 1;
    return insertAt(firstIndex, w, h, padding, alignCuts);
}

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
            entries.push_back(AtlasEntry{texture});
        }
        entryOfInput.push_back(entry);
    }
    if (!entries.empty() && !packTextureAtlas(atlas, maximumSize, entries, padding)) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        const int32_t entry = entryOfInput[static_cast<size_t>(i)];
        rectangles[i] = entry >= 0 ? entries[static_cast<size_t>(entry)].rect : Rect{0.0f, 0.0f, 0.0f, 0.0f};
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
