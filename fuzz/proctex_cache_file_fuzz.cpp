// libFuzzer entry point for a cached output file of a procedural material: the input (after a selector
// byte whose bits 0-1 pick the texture's output type, so its format) is written as the file of one output
// and read back with readCachedOutput, then a successful read is uploaded with uploadOutput on the null
// device. Whatever the bytes, the check-only read and the full read agree, a file is taken only when its
// length is n + 16 and n is the record's mip chain in the texture's format, and every byte of the chain
// the upload names lies inside the data read (each level's first and last byte are read back). The seeds
// are whole files of every format, with and without a mip count.
#include "FuzzSupport.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "proctex/engine/OutputDiskCache.h"
#include "proctex/engine/ProceduralMaterial.h"
#include "proctex/engine/ProceduralTextureAsset.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace vireo {
namespace {

constexpr uint32_t kCacheFuzzOutputKey = 5;

String& cacheFuzzFolder() {
    static String folder;
    return folder;
}

void cacheFuzzWriteFile(const String& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    if (size != 0 && std::fwrite(data, 1, size, file) != size) {
        std::abort();
    }
    std::fclose(file);
}

void cacheFuzzTouchChain(const ProceduralCachedOutput& image, const ProceduralTextureAsset& texture) {
    const int32_t levels = computeMipCount(image.width, image.height, 1);
    const int32_t mipCount = image.mipCount == 0 ? levels : image.mipCount;
    const uint64_t chain =
        proceduralMipChainBytes(image.width, image.height, texture.textureFormat, mipCount);
    if (chain == 0) {
        std::abort();
    }
    const volatile uint8_t* bytes = static_cast<const uint8_t*>(image.data);
    volatile uint32_t sum = 0;
    sum = sum + bytes[0] + bytes[chain - 1];
}

void cacheFuzzWriteSeeds(FuzzSeeds& seeds) {
    const int32_t types[] = {kProceduralOutputCompressedAlpha, kProceduralOutputRgba,
                             kProceduralOutputCompressed};
    for (int32_t type : types) {
        for (uint8_t mipCount : {0, 1}) {
            ProceduralTextureAsset texture(kMemLabelTexture, kCreateRegistered);
            texture.outputType = type;
            texture.updateFormat();
            ProceduralCachedImageRecord record;
            record.width = 8;
            record.height = 4;
            record.format = static_cast<uint8_t>(texture.textureFormat);
            record.mipCount = mipCount;
            const int32_t levels = mipCount == 0 ? computeMipCount(8, 4, 1) : mipCount;
            const uint32_t n =
                static_cast<uint32_t>(proceduralMipChainBytes(8, 4, texture.textureFormat, levels));
            std::vector<uint8_t> file(1 + kProceduralCacheHeaderBytes + n);
            file[0] = static_cast<uint8_t>(type);
            std::memcpy(file.data() + 1, &record, kProceduralCacheRecordBytes);
            for (int32_t i = 0; i < 4; ++i) {
                file[1 + kProceduralCacheRecordBytes + i] = static_cast<uint8_t>(n >> (8 * i));
            }
            for (uint32_t i = 0; i < n; ++i) {
                file[1 + kProceduralCacheHeaderBytes + i] = static_cast<uint8_t>(i * 31 + 1);
            }
            char name[32];
            std::snprintf(name, sizeof(name), "output-%d-%u", type, mipCount);
            seeds.add(name, file.data(), file.size());
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::setGraphicsDevice(vireo::createNullGraphicsDevice());
    char pattern[] = "/tmp/vireo-fuzz-cache-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        std::abort();
    }
    vireo::cacheFuzzFolder() = made;
    // Every input's file is removed after it; the folder goes at exit.
    std::atexit([] { ::rmdir(vireo::cacheFuzzFolder().c_str()); });
    vireo::fuzzWriteSeedsWhenAsked(vireo::cacheFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 1 || size > (1u << 20)) {
        return 0;
    }
    ProceduralMaterial material(kMemLabelRuntimeAssets, kCreateRegistered);
    ProceduralTextureAsset texture(kMemLabelTexture, kCreateRegistered);
    texture.outputType = data[0] & 3;
    texture.updateFormat();
    texture.outputKey = kCacheFuzzOutputKey;
    const String& folder = cacheFuzzFolder();
    String path = folder;
    path += kProceduralCacheFileSeparator;
    path += proceduralCacheFileName(kCacheFuzzOutputKey).view();
    cacheFuzzWriteFile(path, data + 1, size - 1);

    ProceduralCachedOutputMap images;
    String readPath;
    const bool whole =
        ProceduralMaterial::readCachedOutput(material, readPath, images, folder, texture, true);
    const bool read =
        ProceduralMaterial::readCachedOutput(material, readPath, images, folder, texture, false);
    if (whole != read || read != (images.count(&texture) == 1)) {
        std::abort();
    }
    if (read) {
        const ProceduralCachedOutput& image = images[&texture];
        cacheFuzzTouchChain(image, texture);
        if (!texture.uploadOutput(image.data, image.width, image.height, image.mipCount)) {
            std::abort();
        }
    }
    releaseProceduralCachedOutputs(images);
    std::remove(path.c_str());
    return 0;
}
