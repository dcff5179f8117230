#pragma once
// Texture uploads whose data is shorter than the mip chain their size and format imply, for every GL device:
// each case's data is a heap block of exactly the bytes it names, the upload must be refused with a report
// (and read nothing past the block), and the same upload with the whole chain goes through without one.

#include "gfx/device/GraphicsDevice.h"
#include "gfx/images/TextureFormat.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vireo::texture_upload_cases {

// The upload kinds a case drives.
enum class UploadKind { Texture2D, SubRect, Cube, CubeFaceShorterThanItsChain, Volume };

struct ShortUploadCase {
    const char* name;
    UploadKind kind;
    int32_t side;
    int32_t mipCount;
    // The bytes the data holds: the whole chain less this many.
    int32_t missingBytes;
};

// An 8 x 8 RGBA texture has 256 + 64 + 16 + 4 bytes in its four levels; a cube face the same; an
// 8 x 8 x 8 volume of four levels 2048 + 256 + 32 + 4.
inline constexpr ShortUploadCase kShortUploadCases[] = {
    {"a 2D texture with only its first level", UploadKind::Texture2D, 8, 4, 84},
    {"a 2D texture one byte short", UploadKind::Texture2D, 8, 4, 1},
    {"a rectangle one row short", UploadKind::SubRect, 8, 1, 32},
    {"a cube whose last face is cut", UploadKind::Cube, 8, 4, 100},
    {"a cube whose faces are packed shorter than their chain", UploadKind::CubeFaceShorterThanItsChain, 8, 4,
     4},
    {"a volume without its last levels", UploadKind::Volume, 8, 4, 36},
};

inline uint32_t chainBytes(int32_t side, int32_t depth, int32_t mipCount) {
    uint32_t total = 0;
    for (int32_t level = 0; level < mipCount; ++level) {
        const int32_t s = side >> level > 0 ? side >> level : 1;
        const int32_t d = depth >> level > 0 ? depth >> level : 1;
        total += static_cast<uint32_t>(s * s * d * 4);
    }
    return total;
}

// Runs one upload of the kind with data of dataSize bytes (a block of exactly that size).
inline void runUpload(GraphicsDevice& device, TextureId texture, const ShortUploadCase& testCase,
                      int32_t missingBytes) {
    const int32_t side = testCase.side;
    const int32_t mips = testCase.mipCount;
    switch (testCase.kind) {
    case UploadKind::Texture2D: {
        std::vector<uint8_t> data(chainBytes(side, 1, mips) - missingBytes, 0x40);
        device.uploadTexture2D(texture, 2, data.data(), static_cast<int32_t>(data.size()), side, side,
                               kTextureFormatR8G8B8A8, mips, 1, 0, 0, 0);
        return;
    }
    case UploadKind::SubRect: {
        std::vector<uint8_t> whole(chainBytes(side, 1, 1), 0x20);
        device.uploadTexture2D(texture, 2, whole.data(), static_cast<int32_t>(whole.size()), side, side,
                               kTextureFormatR8G8B8A8, 1, 1, 0, 0, 0);
        std::vector<uint8_t> data(chainBytes(side, 1, 1) - missingBytes, 0x60);
        device.uploadTextureSubRect(texture, data.data(), static_cast<int32_t>(data.size()), 0, 0, 0, side,
                                    side, kTextureFormatR8G8B8A8, 0);
        return;
    }
    case UploadKind::Cube: {
        const int32_t face = static_cast<int32_t>(chainBytes(side, 1, mips));
        std::vector<uint8_t> data(static_cast<size_t>(face) * 6 - missingBytes, 0x80);
        device.uploadTextureCube(texture, data.data(), static_cast<int32_t>(data.size()), face, side,
                                 kTextureFormatR8G8B8A8, mips, 1, 0);
        return;
    }
    case UploadKind::CubeFaceShorterThanItsChain: {
        const int32_t face = static_cast<int32_t>(chainBytes(side, 1, mips)) - missingBytes;
        std::vector<uint8_t> data(static_cast<size_t>(face) * 6, 0x90);
        device.uploadTextureCube(texture, data.data(), static_cast<int32_t>(data.size()), face, side,
                                 kTextureFormatR8G8B8A8, mips, 1, 0);
        return;
    }
    case UploadKind::Volume: {
        std::vector<uint8_t> data(chainBytes(side, side, mips) - missingBytes, 0xA0);
        device.uploadTexture3D(texture, data.data(), static_cast<int32_t>(data.size()), side, side, side,
                               kTextureFormatR8G8B8A8, mips, 1);
        return;
    }
    }
}

// Every case on the device: refused with a report when short, taken without one when whole. Volume
// cases run only where the device has volume textures.
inline void runShortUploadCases(GraphicsDevice& device, bool hasVolumeTextures) {
    for (const ShortUploadCase& testCase : kShortUploadCases) {
        if (testCase.kind == UploadKind::Volume && !hasVolumeTextures) {
            continue;
        }
        SCOPED_TRACE(testCase.name);
        const TextureId texture = device.createTextureId();
        {
            ReportCapture reports;
            runUpload(device, texture, testCase, testCase.missingBytes);
            EXPECT_TRUE(reports.contains("is shorter than the")) << reports.count() << " reports";
        }
        if (testCase.kind != UploadKind::CubeFaceShorterThanItsChain) {
            ReportCapture reports;
            runUpload(device, texture, testCase, 0);
            EXPECT_EQ(reports.count(), 0u) << (reports.count() > 0 ? reports.messages[0] : "");
        }
        device.deleteTexture(texture);
    }
}

} // namespace vireo::texture_upload_cases
