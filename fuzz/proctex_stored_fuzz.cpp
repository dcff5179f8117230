// libFuzzer entry point for the stored forms of procedural package assets (class 184), procedural materials
// (class 185) and procedural textures (class 186): bit 1 of the selector picks the texture, else bit 2 the
// package asset, the rest is StoredObjectFuzz.h's. Whatever the bytes, a package asset holds no more
// package bytes than the stream and no marks of a link, and writes back to the bytes it read;
// a material's lists are no longer than the stream could hold and its input flags always carry the send
// flag and never the changed one; a texture keeps stored pixels only when they are exactly one level of
// its stored width, height and format 4 or 5, its output type is one of the four, and its awake (stored
// pixels or the placeholder), a readPixels of its whole stored rectangle and an upload of its copy stay
// inside the copy. The seeds are a material with two inputs and textures with valid stored pixels, with
// pixels shorter than width x height x 4, and of format 4 with width 0x10000, and package assets of 0 and
// of 5 package bytes.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "proctex/engine/ProceduralMaterial.h"
#include "proctex/engine/ProceduralPackageAsset.h"
#include "proctex/engine/ProceduralTextureAsset.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace vireo {
namespace {

constexpr uint8_t kSelectTexture = 0x2;
constexpr uint8_t kSelectPackage = 0x4;

// Read bytes are kept whole: written again, the stream is the part of the input that was read.
void proctexStoredCheckPackage(ProceduralPackageAsset& asset, size_t size) {
    if (asset.packageBytes.size() > size || asset.addedToLink || !asset.linkedNameTags.empty()) {
        std::abort();
    }
    DynamicArray<uint8_t> written = writeObjectStream(asset, 0);
    ProceduralPackageAsset again(kMemLabelObject, kCreateRegistered);
    if (!readObjectStream(again, written) || again.packageBytes.size() != asset.packageBytes.size() ||
        (asset.packageBytes.size() != 0 &&
         std::memcmp(again.packageBytes.data(), asset.packageBytes.data(), asset.packageBytes.size()) != 0)) {
        std::abort();
    }
}

void proctexStoredCheckMaterial(const ProceduralMaterial& material, size_t size) {
    if (material.inputs.size() > size || material.outputReferences.size() > size) {
        std::abort();
    }
    for (const ProceduralInputDesc& input : material.inputs) {
        if ((input.flags & kProceduralInputFlagSendToRuntime) == 0 ||
            (input.flags & kProceduralInputFlagMarkedByScript) != 0 || input.enumEntries.size() > size ||
            input.affectedOutputs.size() > size) {
            std::abort();
        }
    }
    if ((material.flags & kProceduralMaterialInputChanged) != 0) {
        std::abort();
    }
}

void proctexStoredExerciseTexture(ProceduralTextureAsset& texture) {
    if (texture.outputType < 0 || texture.outputType >= kProceduralOutputTypeCount) {
        std::abort();
    }
    if (!texture.storedPixels.empty()) {
        const uint64_t expected =
            static_cast<uint64_t>(texture.storedWidth) * static_cast<uint64_t>(texture.storedHeight) * 4u;
        if (texture.storedWidth <= 0 || texture.storedHeight <= 0 ||
            expected != texture.storedPixels.size() ||
            (texture.storedFormat != kTextureFormatR8G8B8A8 &&
             texture.storedFormat != kTextureFormatA8R8G8B8)) {
            std::abort();
        }
        // A material that keeps readable copies, so that the read reaches the copy.
        ProceduralMaterial material(kMemLabelRuntimeAssets, kCreateRegistered);
        material.flags = kProceduralMaterialKeepReadable;
        texture.material = &material;
        texture.outputType = kProceduralOutputRgba;
        std::vector<uint8_t> out(texture.storedPixels.size());
        texture.readPixels(0, 0, texture.storedWidth, texture.storedHeight, out.data());
        texture.readPixels(-1, -1, 2, 2, out.data());
        texture.material = nullptr;
    }
    // Loaded on a worker: the material reference is not resolved, as no objects exist here.
    texture.awake(kAwakeLoadedOnWorker);
}

void proctexStoredWriteSeeds(FuzzSeeds& seeds) {
    {
        ProceduralMaterial material(kMemLabelRuntimeAssets, kCreateRegistered);
        material.setName("Seed");
        ProceduralInputDesc input;
        input.name = "Colour";
        input.valueType = 3;
        input.affectedOutputs = {1u, 2u};
        ProceduralEnumEntry entry;
        entry.value = 2;
        entry.label = "two";
        input.enumEntries.pushBack(entry);
        material.inputs.pushBack(input);
        input.name = "$randomseed";
        material.inputs.pushBack(input);
        material.outputReferences.resize(2);
        seeds.add("material", fuzzStoredObjectSeed(material, 0x20, 0));
    }
    for (uint32_t length : {0u, 5u}) {
        ProceduralPackageAsset asset(kMemLabelObject, kCreateRegistered);
        asset.setName("Package");
        for (uint32_t i = 0; i < length; ++i) {
            asset.packageBytes.pushBack(static_cast<uint8_t>(0x37 + i));
        }
        seeds.add(length == 0 ? "package-empty" : "package-five-bytes",
                  fuzzStoredObjectSeed(asset, static_cast<uint8_t>(0x20 | kSelectPackage), 0));
    }
    struct PixelSeed {
        const char* name;
        int32_t width, height;
        TextureFormat format;
        size_t bytes;
    };
    const PixelSeed pixelSeeds[] = {
        {"texture-valid", 4, 2, kTextureFormatR8G8B8A8, 4 * 2 * 4},
        {"texture-short-pixels", 4, 4, kTextureFormatR8G8B8A8, 4 * 4 * 4 - 3},
        // 0x10000 x 0x4001 x 4 wraps to 0x40000 in 32 bits.
        {"texture-width-0x10000", 0x10000, 0x4001, kTextureFormatR8G8B8A8, 0x40000},
    };
    for (const PixelSeed& seed : pixelSeeds) {
        ProceduralTextureAsset texture(kMemLabelTexture, kCreateRegistered);
        texture.outputType = kProceduralOutputRgba;
        texture.storedPixels.resize(seed.bytes);
        for (size_t i = 0; i < seed.bytes; ++i) {
            texture.storedPixels[i] = static_cast<uint8_t>(i * 29 + 3);
        }
        texture.storedWidth = seed.width;
        texture.storedHeight = seed.height;
        texture.storedMipCount = 1;
        texture.storedFormat = seed.format;
        seeds.add(seed.name, fuzzStoredObjectSeed(texture, static_cast<uint8_t>(0x30 | kSelectTexture), 0));
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::setGraphicsDevice(vireo::createNullGraphicsDevice());
    vireo::fuzzWriteSeedsWhenAsked(vireo::proctexStoredWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 20)) {
        return 0;
    }
    if ((data[0] & kSelectTexture) != 0) {
        ProceduralTextureAsset texture(kMemLabelTexture, kCreateRegistered);
        fuzzReadStoredObject(texture, data, size);
        proctexStoredExerciseTexture(texture);
    } else if ((data[0] & kSelectPackage) != 0) {
        ProceduralPackageAsset asset(kMemLabelObject, kCreateRegistered);
        fuzzReadStoredObject(asset, data, size);
        proctexStoredCheckPackage(asset, size);
    } else {
        ProceduralMaterial material(kMemLabelRuntimeAssets, kCreateRegistered);
        fuzzReadStoredObject(material, data, size);
        proctexStoredCheckMaterial(material, size);
    }
    return 0;
}
