// The stored form of ProceduralTextureAsset: after the name, the material, the output's uids and
// identifiers, the alpha source, the link option and output type, the sampler settings, the readable copy
// with its four words, and the usage and colour-space words. A read keeps the copy only when its bytes are
// one image of its four words, and reads an unknown output type as 0.
#include "proctex/engine/ProceduralTextureAsset.h"

#include "proctex/engine/ProceduralMaterial.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/ObjectTransfer.h"

#include <type_traits>

namespace vireo {

namespace {

constexpr char kMaterialReferenceTypeName[] = "ObjectReference<ProceduralMaterial>";

// Two adjacent words stored as one 8-byte value, the first in the low half.
template <typename Kind>
void proceduralTransferWordPair(Kind& kind, uint32_t& low, uint32_t& high, const char* name) {
    uint64_t pair = static_cast<uint64_t>(low) | (static_cast<uint64_t>(high) << 32);
    kind.transfer(pair, name);
    if constexpr (Kind::kIsReading) {
        low = static_cast<uint32_t>(pair);
        high = static_cast<uint32_t>(pair >> 32);
    }
}

} // namespace

template <typename Kind> void ProceduralTextureAsset::transferStoredPixels(Kind& kind) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        uint32_t count = 0;
        kind.transferDataBlockSize(count, "pixels");
        kind.transferDataBlockBytes(0, nullptr);
    } else if constexpr (std::is_same_v<Kind, StreamWriter>) {
        uint32_t count = static_cast<uint32_t>(storedPixels.size());
        kind.transferDataBlockSize(count, "pixels");
        kind.transferDataBlockBytes(count, storedPixels.data());
    } else if constexpr (Kind::kIsReading) {
        // The count is checked against the bytes present before the copy is sized.
        uint32_t count = 0;
        kind.transferDataBlockSize(count, "pixels");
        storedPixels.clear();
        storedPixels.resize(count);
        kind.transferDataBlockBytes(count, count != 0 ? storedPixels.data() : nullptr);
    }
}

template <typename Kind> void ProceduralTextureAsset::transfer(Kind& kind) {
    NamedAsset::transfer(kind);
    transferObjectReferenceField(kind, materialReference, "material", kMaterialReferenceTypeName);
    proceduralTransferWordPair(kind, linkedUid, outputKey, "outputUid");
    kind.transfer(outputIdentifier, "outputIdentifier");
    kind.transfer(alphaSourceIdentifier, "alphaSourceIdentifier");
    proceduralTransferWordPair(kind, alphaSourceUid, alphaSourceKey, "alphaSourceUid");
    kind.transfer(alphaFromFirstChannel, "alphaFromFirstChannel");
    kind.align();
    kind.transfer(linkOption, "linkOption");
    kind.transfer(outputType, "outputType");
    transferTextureSettingsField(kind, settings, "textureSettings");
    transferStoredPixels(kind);
    kind.align();
    kind.transfer(storedWidth, "storedWidth");
    kind.transfer(storedHeight, "storedHeight");
    kind.transfer(storedMipCount, "storedMipCount");
    kind.transfer(storedFormat, "storedFormat");
    kind.transfer(usageMode, "usageMode");
    kind.transfer(colorSpaceFlag, "colorSpace");
    if constexpr (Kind::kIsReading || std::is_same_v<Kind, ReferenceRemapper>) {
        if (outputType < 0 || outputType >= kProceduralOutputTypeCount) {
            outputType = kProceduralOutputCompressedAlpha;
        }
    }
    if constexpr (Kind::kIsReading) {
        checkStoredPixels();
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ProceduralTextureAsset, ProceduralTextureAsset::kClassName);

} // namespace vireo
