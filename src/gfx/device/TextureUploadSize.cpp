/*
 * Works out how many bytes a texture upload reads and refuses data that is shorter.
 * textureMipChainBytes sums the mip levels, and the two checks compare such a sum with the
 * caller's count and report a shortfall. The cube check runs the plain check twice, first for one
 * face and then for the whole data.
 */
#include "gfx/device/TextureUploadSize.h"

#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/strings/StringUtilities.h"

#include <algorithm>

namespace vireo {

namespace {

constexpr int32_t kCubeFaces = 6;

void textureUploadReport(const char* deviceName, const char* uploadName, int32_t dataSize, uint64_t needed) {
    String text;
    formatString(text, "%s: %s of %d bytes is shorter than the %llu bytes its size and format need; refused",
                 deviceName, uploadName, dataSize, static_cast<unsigned long long>(needed));
    VIREO_REPORT_ERROR(text.c_str());
}

} // namespace

uint64_t textureMipChainBytes(int32_t width, int32_t height, int32_t depth, int32_t mipCount, uint32_t format,
                              TextureImageBytes imageBytes) {
    if (width < 1 || height < 1 || depth < 1 || mipCount < 1 || imageBytes == nullptr) {
        return 0;
    }
    uint64_t total = 0;
    for (int32_t level = 0; level < mipCount; ++level) {
        const uint64_t levelBytes = static_cast<uint64_t>(imageBytes(width, height, format)) * depth;
        // Ends the loop here, so a huge mipCount costs no more steps than the sides take to reach
        // 1.
        if (width == 1 && height == 1 && depth == 1) {
            // The remaining levels are all 1 x 1 x 1.
            return total + levelBytes * static_cast<uint64_t>(mipCount - level);
        }
        total += levelBytes;
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
        depth = std::max(depth / 2, 1);
    }
    return total;
}

bool textureUploadDataFits(const char* deviceName, const char* uploadName, int32_t dataSize,
                           uint64_t needed) {
    if (dataSize >= 0 && static_cast<uint64_t>(dataSize) >= needed) {
        return true;
    }
    textureUploadReport(deviceName, uploadName, dataSize, needed);
    return false;
}

bool cubeUploadDataFits(const char* deviceName, int32_t dataSize, int32_t faceDataSize,
                        uint64_t faceChainBytes) {
    if (!textureUploadDataFits(deviceName, "a cube face", faceDataSize, faceChainBytes)) {
        return false;
    }
    // The last face needs its chain but no padding after it: faces 100 bytes apart with chains of
    // 84 need 100 * 5 + 84 = 584 bytes. The check above has ruled out a negative faceDataSize,
    // which the cast would turn into a huge number.
    const uint64_t needed = static_cast<uint64_t>(faceDataSize) * (kCubeFaces - 1) + faceChainBytes;
    return textureUploadDataFits(deviceName, "a cube upload", dataSize, needed);
}

} // namespace vireo
