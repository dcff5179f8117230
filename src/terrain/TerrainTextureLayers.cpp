// The terrain's texture layers: region reads and writes of the layer weights kept four a texture, the
// upkeep of the weight textures and the base texture, the layers' colours blended by their weights on the
// CPU with 16.16 fixed-point stepping.
#include "core/containers/NumericHelpers.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/InstanceIds.h"
#include "core/strings/StringUtilities.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/textures/Texture2D.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/TerrainMemory.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vireo {

namespace {

constexpr int32_t kWeightTextureWrapMode = 1;
constexpr int32_t kBaseTextureInheritedFlags = 13;
constexpr int32_t kBaseTextureWrapMode = 1;
// Each mip level divides the texel count by four: the level is log4 of the ratio of texel counts.
constexpr float kBaseTextureMipLogDivisor = 0.69314718f;
// One whole texel or weight cell in 16.16 fixed point: the high 16 bits hold the index and the low
// 16 bits the fraction, so a shift right by 16 gives the index.
constexpr float kFixedOne = 65536.0f;
// The z offset moves the texture the same way as the x offset.
constexpr float kBaseTextureZOffsetScale = 65536.0f;
// Fills the first weight texture so that layer 0 covers the terrain in full. Textures after the
// first start at kNoWeight, which keeps the weights of a cell summing to one when layers are
// added.
const ColorRGBA kFullFirstWeight{1.0f, 0.0f, 0.0f, 0.0f};
const ColorRGBA kNoWeight{0.0f, 0.0f, 0.0f, 0.0f};

int32_t terrainOwnerId(const TerrainTextureLayers& layers) {
    return layers.owner != nullptr ? layers.owner->getInstanceId() : 0;
}

void terrainReportTexture(const TerrainTextureLayers& layers, const char* what, int32_t index) {
    String text;
    formatString(text, "%s %d", what, static_cast<int>(index));
    VIREO_REPORT(text.c_str(), kDiagnosticError, terrainOwnerId(layers));
}

// Every texel of mip 0 in the byte order alpha, red, green, blue, then the texture applied.
void terrainFillWeightTexture(Texture2D& texture, const ColorRGBA& color) {
    uint8_t* pixels = texture.getPixelData();
    if (pixels == nullptr) {
        VIREO_REPORT("A terrain weight texture has no pixels to fill", kDiagnosticError,
                     texture.getInstanceId());
        return;
    }
    const uint8_t texel[4] = {
        static_cast<uint8_t>(unitFloatToByte(color.a)), static_cast<uint8_t>(unitFloatToByte(color.r)),
        static_cast<uint8_t>(unitFloatToByte(color.g)), static_cast<uint8_t>(unitFloatToByte(color.b))};
    const size_t count = static_cast<size_t>(texture.width) * static_cast<size_t>(texture.height);
    for (size_t k = 0; k < count; ++k) {
        std::copy(texel, texel + 4, pixels + k * 4);
    }
    texture.apply(true, false);
}

// Returns null when the texture cannot be initialised, after destroying the half-made object, so
// callers store instance id 0 in that case. The side comes from weightTextureResolution, which
// must be set before the call.
Texture2D* terrainCreateWeightTexture(const TerrainTextureLayers& layers, const ColorRGBA& fill) {
    Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
    const int32_t side = layers.weightTextureResolution;
    if (!texture->initTexture(side, side, kTextureFormatA8R8G8B8, kTextureInitMipMaps, 1, nullptr)) {
        destroyObject(texture);
        return nullptr;
    }
    texture->setWrapMode(kWeightTextureWrapMode);
    terrainFillWeightTexture(*texture, fill);
    String name;
    formatString(name, "TerrainWeights %d", static_cast<int>(layers.weightTextures.size()));
    texture->setName(name.c_str());
    return texture;
}

bool terrainRegionInside(const TerrainTextureLayers& layers, int32_t x, int32_t y, int32_t width,
                         int32_t height) {
    const int64_t side = layers.weightTextureResolution;
    // The sums are taken in 64 bits because x + width could overflow 32 bits and pass as a small
    // number. An empty region is accepted, and a region may end exactly at the side: with side
    // 512, x = 500 and width = 12 passes while width = 13 is reported.
    if (x < 0 || y < 0 || width < 0 || height < 0 || int64_t{x} + width > side ||
        int64_t{y} + height > side) {
        VIREO_REPORT("A terrain weight region lies outside the weight textures", kDiagnosticError,
                     terrainOwnerId(layers));
        return false;
    }
    return true;
}

// One layer's texture as the base texture reads it: its chosen mip as 32-bit colours and the 16.16 steps.
struct BaseTextureSampler {
    std::vector<ColorRGBA32> texels;
    int32_t w = 1;
    int32_t h = 1;
    uint32_t maskX = 0xffffu;
    uint32_t maskZ = 0xffffu;
    uint32_t stepX = 0;
    uint32_t stepZ = 0;
    uint32_t offX = 0;
    uint32_t column = 0;
    uint32_t row = 0;
};

// Tiles of the layer across size (one tile for a tile size that is not finite and positive).
float terrainTilesAcross(const TerrainTextureLayers& layers, float extent, float tile, int32_t layer) {
    if (!(std::isfinite(tile) && tile > 0.0f) || !std::isfinite(extent)) {
        terrainReportTexture(
            layers, "A terrain layer's tile size is not finite and positive; one tile is used for layer",
            layer);
        return 1.0f;
    }
    return extent / tile;
}

uint32_t terrainFixed(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    // The remainder keeps the value inside the range of the 64-bit cast, and the unsigned cast
    // then wraps negatives modulo 2^32. Half a texel to the left is -32768, which becomes
    // 0xFFFF8000; masked for a texture 256 wide it is 0xFF8000, the middle of texel 255.
    return static_cast<uint32_t>(static_cast<int64_t>(std::fmod(value, 4294967296.0)));
}

// Picks the mip whose texel density is closest to what the base texture can show, copies it to the
// CPU and derives the fixed-point steps from that mip's size. Choosing the mip first matters,
// since the masks, steps and offsets are all in texels of the chosen level.
BaseTextureSampler terrainPrepareSampler(const TerrainTextureLayers& layers, int32_t j, int32_t resolution,
                                         const Vector3& size) {
    BaseTextureSampler sampler;
    const TerrainTextureLayer& layer = layers.layers[static_cast<size_t>(j)];
    auto* texture = static_cast<Texture2D*>(layer.texture.resolveChecked(Texture2D::kClassId));
    if (texture == nullptr) {
        terrainReportTexture(layers, "A terrain layer has no 2D texture; white is used for layer", j);
        sampler.texels.assign(1, ColorRGBA32{255, 255, 255, 255});
        return sampler;
    }
    const float tilesX = terrainTilesAcross(layers, size.x, layer.tileSize.x, j);
    const float tilesZ = terrainTilesAcross(layers, size.z, layer.tileSize.y, j);
    // Base texture pixels that one tile covers along an axis. A result below one, or an infinite
    // one from zero tiles, counts as one pixel so that it does not become a zero divisor in the
    // ratio.
    const auto perTile = [&](float tiles) {
        const double per = static_cast<double>(resolution) / static_cast<double>(tiles);
        return per >= 1.0 && std::isfinite(per) ? static_cast<int64_t>(per) : int64_t{1};
    };
    // Texels in the full-size texture for each base pixel of one tile. A 512 by 512 texture whose
    // tile covers 100 by 100 pixels gives 262144 / 10000 = 26; log4 of 26 is about 2.35, so mip 2,
    // 128 texels wide, is read.
    const int64_t ratio = (int64_t{texture->width} * texture->height) / (perTile(tilesX) * perTile(tilesZ));
    // A ratio below one texel a tile draws the full-size level.
    int32_t mip =
        ratio >= 1
            ? static_cast<int32_t>(0.5f * std::log(static_cast<float>(ratio)) / kBaseTextureMipLogDivisor)
            : 0;
    // The inner max keeps the clamp's upper bound from falling below its lower one when the
    // texture reports no mips.
    mip = std::clamp(mip, 0, std::max(0, texture->getImageMipCount() - 1));
    // A narrow texture reaches one texel on its short side before the long one: 512 by 4 at mip 3
    // is 64 by 1, not 64 by 0.
    sampler.w = std::max(texture->width >> mip, 1);
    sampler.h = std::max(texture->height >> mip, 1);
    sampler.texels.assign(static_cast<size_t>(sampler.w) * static_cast<size_t>(sampler.h),
                          ColorRGBA32{0, 0, 0, 0});
    // A failed read is only reported. The buffer already has its full size, so the sampler stays
    // valid to index and the rebuild goes on with the other layers.
    if (!texture->getPixels32(mip, sampler.texels.data())) {
        terrainReportTexture(layers, "A terrain layer's texture pixels cannot be read for layer", j);
    }
    // An AND with the mask keeps a position below w * 65536, so its index stays inside the row for
    // any width. It is a true wrap from the last texel to the first when the width is a power of
    // two, as with 256, where the mask is 0xFFFFFF.
    sampler.maskX = static_cast<uint32_t>(sampler.w) * 65536u - 1u;
    sampler.maskZ = static_cast<uint32_t>(sampler.h) * 65536u - 1u;
    // Texels to move for each base pixel, in 16.16. A mip 128 wide with 20 tiles across 1024
    // pixels moves 2.5 texels, stored as 163840.
    sampler.stepX = terrainFixed(static_cast<double>(sampler.w) * tilesX / resolution * kFixedOne);
    sampler.stepZ = terrainFixed(static_cast<double>(sampler.h) * tilesZ / resolution * kFixedOne);
    const bool tileXUsable = std::isfinite(layer.tileSize.x) && layer.tileSize.x > 0.0f;
    const bool tileZUsable = std::isfinite(layer.tileSize.y) && layer.tileSize.y > 0.0f;
    // The horizontal offset is kept because the column is set afresh at the start of each output
    // row. The vertical one is needed just once, in the starting row below, because the row
    // position runs on through the whole rebuild.
    sampler.offX =
        tileXUsable ? terrainFixed(sampler.w * (layer.tileOffset.x / layer.tileSize.x) * kFixedOne) : 0;
    const uint32_t offZ =
        tileZUsable
            ? terrainFixed(sampler.h * (layer.tileOffset.y / layer.tileSize.y) * kBaseTextureZOffsetScale)
            : 0;
    sampler.row = (sampler.stepZ / 2 - offZ) & sampler.maskZ;
    return sampler;
}

// The weights of every layer per weight cell: weightTextureResolution^2 cells of one byte per layer.
std::vector<uint8_t> terrainReadWeightBytes(TerrainTextureLayers& layers) {
    const size_t layerCount = layers.layers.size();
    const size_t textureCount = (layerCount + 3) / 4;
    for (size_t k = 0; k < textureCount; ++k) {
        const Texture2D* texture = layers.getWeightTexture(static_cast<int32_t>(k));
        if (texture == nullptr) {
            terrainReportTexture(layers, "A terrain has no 2D weight texture", static_cast<int32_t>(k));
        } else if (texture->width != layers.weightTextureResolution) {
            // Layer 0 lives in the first texture, so its width decides the resolution. Later
            // textures that disagree are reported here and skipped in the second pass.
            if (k == 0) {
                VIREO_REPORT(
                    "A terrain's first weight texture differs in size from the weight resolution; the "
                    "resolution follows it",
                    kDiagnosticWarning, terrainOwnerId(layers));
                layers.weightTextureResolution =
                    std::clamp(texture->width, kTerrainMinTextureResolution, kTerrainMaxTextureResolution);
            } else {
                terrainReportTexture(layers, "A terrain weight texture differs in size from the first",
                                     static_cast<int32_t>(k));
            }
        }
    }
    const auto side = static_cast<size_t>(layers.weightTextureResolution);
    std::vector<uint8_t> out(side * side * layerCount, 0);
    std::vector<ColorRGBA32> scratch(side * side);
    for (size_t k = 0; k < textureCount; ++k) {
        const Texture2D* texture = layers.getWeightTexture(static_cast<int32_t>(k));
        // A texture that is missing, has another size or cannot be read leaves its layers at the
        // zero the output began with, so they add nothing to the base texture.
        const bool usable = texture != nullptr && static_cast<size_t>(texture->width) == side &&
                            static_cast<size_t>(texture->height) == side &&
                            texture->getPixels32(0, scratch.data());
        if (!usable) {
            continue;
        }
        // The last texture may be partly used: with 6 layers, texture 1 supplies only its red and
        // green channels, for layers 4 and 5.
        const size_t n = std::min<size_t>(4, layerCount - 4 * k);
        for (size_t cell = 0; cell < side * side; ++cell) {
            const uint8_t bytes[4] = {scratch[cell].r, scratch[cell].g, scratch[cell].b, scratch[cell].a};
            for (size_t c = 0; c < n; ++c) {
                out[cell * layerCount + 4 * k + c] = bytes[c];
            }
        }
    }
    return out;
}

} // namespace

// Returns null for an index out of range, for a reference that no longer resolves and for an
// object that is not a Texture2D, so callers need a single null check.
Texture2D* TerrainTextureLayers::getWeightTexture(int32_t k) const {
    if (k < 0 || static_cast<size_t>(k) >= weightTextures.size()) {
        return nullptr;
    }
    return static_cast<Texture2D*>(
        weightTextures[static_cast<size_t>(k)].resolveChecked(Texture2D::kClassId));
}

// The caller's buffer must hold width * height * layer count floats, grouped by cell with the
// layers side by side. A null buffer or a region outside the textures leaves it untouched, whereas
// an unreadable texture yields zeros for its own layers only.
void TerrainTextureLayers::getWeights(int32_t x, int32_t y, int32_t width, int32_t height, float* out) const {
    if (out == nullptr || !terrainRegionInside(*this, x, y, width, height)) {
        return;
    }
    const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t layerCount = layers.size();
    std::vector<ColorRGBA> scratch(cells);
    for (size_t k = 0; 4 * k < layerCount; ++k) {
        const size_t n = std::min<size_t>(4, layerCount - 4 * k);
        const Texture2D* texture = getWeightTexture(static_cast<int32_t>(k));
        if (texture == nullptr || !texture->getPixels(x, y, width, height, 0, 0, scratch.data())) {
            terrainReportTexture(*this, "A terrain weight texture cannot be read", static_cast<int32_t>(k));
            std::fill(scratch.begin(), scratch.end(), kNoWeight);
        }
        for (size_t cell = 0; cell < cells; ++cell) {
            const float channels[4] = {scratch[cell].r, scratch[cell].g, scratch[cell].b, scratch[cell].a};
            for (size_t c = 0; c < n; ++c) {
                out[cell * layerCount + 4 * k + c] = channels[c];
            }
        }
    }
}

// Takes the same layout that getWeights produces. Values are passed on as given, without being
// normalised to a sum of one. The base texture is only marked dirty, so a run of edits costs one
// rebuild when rebuildBaseTextureIfDirty is next called.
void TerrainTextureLayers::setWeights(int32_t x, int32_t y, int32_t width, int32_t height,
                                      const float* values) {
    if (values == nullptr || !terrainRegionInside(*this, x, y, width, height)) {
        return;
    }
    const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t layerCount = layers.size();
    std::vector<ColorRGBA> scratch(cells);
    for (size_t k = 0; 4 * k < layerCount; ++k) {
        Texture2D* texture = getWeightTexture(static_cast<int32_t>(k));
        if (texture == nullptr) {
            terrainReportTexture(*this, "A terrain has no 2D weight texture", static_cast<int32_t>(k));
            continue;
        }
        const size_t n = std::min<size_t>(4, layerCount - 4 * k);
        for (size_t cell = 0; cell < cells; ++cell) {
            // Channels past the last layer are written as zero, so an unused channel in the edited
            // region does not keep an old weight.
            float channels[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (size_t c = 0; c < n; ++c) {
                channels[c] = values[cell * layerCount + 4 * k + c];
            }
            scratch[cell] = {channels[0], channels[1], channels[2], channels[3]};
        }
        texture->setPixels(x, y, width, height, scratch.data(), static_cast<int32_t>(cells), 0, 0);
        texture->apply(true, false);
    }
    baseTextureDirty = 1;
}

// Fits the number of weight textures to the new list, one for each four layers begun: 8 layers
// need 2 textures and 9 need 3. Textures that remain keep their contents, so weights already
// painted are neither reset nor rescaled.
void TerrainTextureLayers::setLayers(const DynamicArray<TerrainTextureLayer>& newLayers) {
    const size_t needed = (newLayers.size() + 3) / 4;
    while (weightTextures.size() < needed) {
        Texture2D* texture =
            terrainCreateWeightTexture(*this, weightTextures.empty() ? kFullFirstWeight : kNoWeight);
        // A reference is added even when creation failed. The list then still grows, which ends
        // the loop, and texture k goes on standing for layers 4k to 4k + 3.
        weightTextures.pushBack(ObjectReference{texture != nullptr ? texture->getInstanceId() : 0});
    }
    while (weightTextures.size() > needed) {
        destroyObject(weightTextures.back().resolve());
        weightTextures.popBack();
    }
    layers = newLayers;
    rebuildBaseTexture(true);
}

// Painted weights do not survive this call: each texture that resizes is filled again, with layer
// 0 in full. A texture that is missing or fails to resize is left as it is.
void TerrainTextureLayers::setWeightTextureResolution(int32_t resolution) {
    weightTextureResolution =
        std::clamp(resolution, kTerrainMinTextureResolution, kTerrainMaxTextureResolution);
    for (size_t k = 0; k < weightTextures.size(); ++k) {
        Texture2D* texture = getWeightTexture(static_cast<int32_t>(k));
        if (texture != nullptr &&
            texture->resize(weightTextureResolution, weightTextureResolution, kTextureFormatA8R8G8B8, true)) {
            terrainFillWeightTexture(*texture, k == 0 ? kFullFirstWeight : kNoWeight);
        }
    }
    rebuildBaseTexture(true);
}

void TerrainTextureLayers::setBaseTextureResolution(int32_t resolution) {
    baseTextureResolution =
        std::clamp(resolution, kTerrainMinTextureResolution, kTerrainMaxTextureResolution);
    rebuildBaseTexture(true);
}

// Pads the list with empty references and then creates what is missing in place, so the textures
// that exist keep their index and weights. Unlike setLayers, it removes no surplus textures and
// leaves the rebuild to the dirty flag.
void TerrainTextureLayers::ensureWeightTextures() {
    const size_t needed = (layers.size() + 3) / 4;
    while (weightTextures.size() < needed) {
        weightTextures.pushBack(ObjectReference{});
    }
    for (size_t k = 0; k < needed; ++k) {
        if (weightTextures[k].resolve() == nullptr) {
            Texture2D* texture = terrainCreateWeightTexture(*this, k == 0 ? kFullFirstWeight : kNoWeight);
            weightTextures[k].instanceId = texture != nullptr ? texture->getInstanceId() : 0;
        }
    }
    baseTextureDirty = 1;
}

Texture2D* TerrainTextureLayers::getBaseTexture() {
    // The raw pointer may outlive a texture destroyed elsewhere. Looking up the remembered id and
    // comparing pointers detects that without reading through the pointer. With id 0 no such check
    // is possible, so the id is taken over below as soon as the texture has one.
    if (baseTexture != nullptr && baseTextureId != 0 &&
        findObjectByInstanceId(baseTextureId) != baseTexture) {
        baseTexture = nullptr;
        baseTextureId = 0;
    }
    if (baseTexture != nullptr && baseTextureId == 0 && baseTexture->getInstanceId() != 0) {
        baseTextureId = baseTexture->getInstanceId();
    }
    return baseTexture;
}

void TerrainTextureLayers::releaseBaseTexture() {
    // Going through getBaseTexture drops a pointer whose texture is already gone, so it is not
    // destroyed a second time.
    Texture2D* texture = getBaseTexture();
    if (texture != nullptr) {
        destroyObject(texture);
    }
    baseTexture = nullptr;
    baseTextureId = 0;
}

// Completes a texture that was rebuilt with registerAndWake false. Registration and the settings
// that go with it happen once, while the id is still 0; awake runs on each call.
void TerrainTextureLayers::registerBaseTexture() {
    if (getBaseTexture() == nullptr) {
        return;
    }
    if (baseTexture->getInstanceId() == 0) {
        registerObjectInstance(baseTexture);
        baseTextureId = baseTexture->getInstanceId();
        baseTexture->setInheritedFlags(kBaseTextureInheritedFlags);
        baseTexture->setWrapMode(kBaseTextureWrapMode);
    }
    baseTexture->awake(kAwakeDefault);
}

bool TerrainTextureLayers::rebuildBaseTextureIfDirty() {
    if (baseTextureDirty == 0) {
        return false;
    }
    // The flag is cleared at the end of a completed rebuild. If the texture cannot be initialised
    // the flag stays set and the next call tries again, although this one still returns true.
    rebuildBaseTexture(true);
    return true;
}

void TerrainTextureLayers::rebuildBaseTexture(bool registerAndWake) {
    const int32_t side = baseTextureResolution;
    if (getBaseTexture() == nullptr) {
        baseTexture = VIREO_NEW(Texture2D, kMemLabelTexture, kMemLabelTexture, kCreateRegistered);
        baseTexture->reset();
        baseTextureId = baseTexture->getInstanceId();
    }
    // The storage is made again only when its size, format, mips or pixels do not fit, so a
    // rebuild after painting reuses it. This is also how a new base texture resolution takes
    // effect.
    if (baseTexture->width != side || baseTexture->height != side ||
        baseTexture->format != kTextureFormatR8G8B8A8 || !baseTexture->hasMipMaps() ||
        baseTexture->getPixelData() == nullptr) {
        if (!baseTexture->initTexture(side, side, kTextureFormatR8G8B8A8, kTextureInitMipMaps, 1, nullptr)) {
            return;
        }
    }
    uint8_t* out = baseTexture->getPixelData();
    const size_t layerCount = layers.size();
    if (layerCount == 0) {
        // Without layers the texture is opaque white. With layers the alpha byte is written as 0
        // instead.
        std::fill(out, out + static_cast<size_t>(side) * side * 4, uint8_t{255});
    } else {
        const Vector3 size = owner != nullptr ? owner->heightGrid.getWorldSize() : Vector3{1.0f, 1.0f, 1.0f};
        std::vector<BaseTextureSampler> samplers;
        samplers.reserve(layerCount);
        int32_t srgb = 0;
        for (size_t j = 0; j < layerCount; ++j) {
            samplers.push_back(terrainPrepareSampler(*this, static_cast<int32_t>(j), side, size));
            if (const Texture* texture =
                    static_cast<const Texture*>(layers[j].texture.resolveChecked(Texture2D::kClassId))) {
                srgb |= texture->colorSpaceFlag;
            }
        }
        // One layer texture with the flag set is enough to set it on the blended result, since the
        // bytes are mixed without conversion.
        baseTexture->storeColorSpaceFlag(srgb != 0 ? 1 : 0);
        const std::vector<uint8_t> weights = terrainReadWeightBytes(*this);
        const auto weightSide = static_cast<uint32_t>(weightTextureResolution);
        // Weight cells for each base pixel, in 16.16: 512 cells over 1024 pixels gives 32768, so
        // pixel 3 reads cell 98304 >> 16 = 1. The division rounds down, which keeps the last
        // pixel's cell inside the weights. The nearest cell is taken, without filtering.
        const uint32_t step = (weightSide * 65536u) / static_cast<uint32_t>(side);
        for (int32_t r = 0; r < side; ++r) {
            const uint32_t weightRow = (static_cast<uint32_t>(r) * step) >> 16;
            for (BaseTextureSampler& sampler : samplers) {
                // Starting half a step in samples at the middle of a pixel rather than at its
                // edge.
                sampler.column = (sampler.stepX / 2 + sampler.offX) & sampler.maskX;
            }
            for (int32_t c = 0; c < side; ++c) {
                const uint32_t weightCell =
                    weightRow * weightSide + ((static_cast<uint32_t>(c) * step) >> 16);
                // Each channel sums on its own and saturates: no carry runs into the next channel.
                uint32_t sum[3] = {0, 0, 0};
                for (size_t j = 0; j < layerCount; ++j) {
                    BaseTextureSampler& sampler = samplers[j];
                    const uint32_t a = weights[weightCell * layerCount + j];
                    const size_t texelIndex =
                        sampler.texels.size() == 1
                            ? 0
                            : (sampler.row >> 16) * static_cast<size_t>(sampler.w) + (sampler.column >> 16);
                    const ColorRGBA32 t = sampler.texels[texelIndex];
                    // Dividing by 256 instead of 255 loses a little: white at full weight gives
                    // 65025 >> 8 = 254. Two white layers at weight 200 give 199 each, and their
                    // sum of 398 is cut to 255 below.
                    sum[0] += (t.r * a) >> 8;
                    sum[1] += (t.g * a) >> 8;
                    sum[2] += (t.b * a) >> 8;
                    sampler.column = (sampler.column + sampler.stepX) & sampler.maskX;
                }
                uint8_t* texel = out + (static_cast<size_t>(r) * side + c) * 4;
                texel[0] = static_cast<uint8_t>(std::min<uint32_t>(sum[0], 255));
                texel[1] = static_cast<uint8_t>(std::min<uint32_t>(sum[1], 255));
                texel[2] = static_cast<uint8_t>(std::min<uint32_t>(sum[2], 255));
                texel[3] = 0;
            }
            for (BaseTextureSampler& sampler : samplers) {
                sampler.row = (sampler.row + sampler.stepZ) & sampler.maskZ;
            }
        }
    }
    baseTexture->apply(true, false);
    // Passing false leaves an unregistered texture without its id and settings and does not wake
    // it; registerBaseTexture does both later.
    if (registerAndWake) {
        if (baseTexture->getInstanceId() == 0) {
            registerObjectInstance(baseTexture);
            baseTextureId = baseTexture->getInstanceId();
            baseTexture->setInheritedFlags(kBaseTextureInheritedFlags);
            baseTexture->setWrapMode(kBaseTextureWrapMode);
        }
        baseTexture->awake(kAwakeDefault);
    }
    baseTextureDirty = 0;
}

} // namespace vireo
