#pragma once
// The choices of a texture upload that only read the format, the sizes and the limits: whether the data
// goes to the driver compressed or is decoded first, which source level comes first and at what size, and
// the per-format table of GL formats; and the per-level steps of an upload (decoding or converting a
// level, stepping to the next one).

#include <cstdint>
#include <vector>

namespace vireo {

struct GlTextureFormat {
    uint32_t internalFormat = 0;
    uint32_t srgbInternalFormat = 0;
    uint32_t pixelFormat = 0;
    uint32_t pixelType = 0;
};

// The GL formats of an engine texture format (all 0 for a format without a row).
GlTextureFormat glUploadFormatForTextureFormat(int32_t format);

struct TextureUploadFormatChoice {
    bool blockCompressed = false;
    bool mustDecompress = false;
};
// usageMode is lowered to 0 unless it stays 2.
TextureUploadFormatChoice chooseTextureUploadFormat(int32_t format, int32_t& usageMode, int32_t colorSpace,
                                                    bool hasCompressedTextures, int32_t maxTextureUnits);

struct TextureUploadLevels {
    int32_t firstLevel = 0;
    int32_t width = 0; // of the first uploaded level
    int32_t height = 0;
    int32_t sourceWidth = 0; // of the first source level used
    int32_t sourceHeight = 0;
    uint32_t skippedBytes = 0;
    bool resized = false;
    int32_t halvings = 0; // the logged halvings for the size limit or the memory budget
};
// The first level and its size within maxTextureSize and the memory budget (in KB: budgetKB; the upload
// request beyond it halves the size too, except for format 1).
TextureUploadLevels computeTextureUploadLevels(int32_t mipSkip, int32_t sourceFormat, int32_t uploadFormat,
                                               int32_t mipCount, bool compressed, int32_t width,
                                               int32_t height, int32_t maxTextureSize, double budgetKB);

struct GlCompressedUpload {
    uint32_t internalFormat = 0;
    uint32_t size = 0;
};
// The compressed internal format of a block-compressed format the driver takes (its sRGB form when srgb)
// and the bytes of a level of the size; both 0 for other formats.
GlCompressedUpload compressedUploadSize(int32_t format, bool srgb, int32_t width, int32_t height);
// A block-compressed level decoded into 32-bit RGBA texels in the scratch buffer (at least 4x4 texels,
// kept for the next levels; rows of width texels); the decoded texels.
const uint8_t* decompressToRgba(int32_t width, int32_t height, int32_t format, const uint8_t* data,
                                std::vector<uint8_t>& scratch);
// An uncompressed level of the format converted to 32-bit RGBA texels in the scratch buffer, as
// decompressToRgba keeps it; the converted texels.
const uint8_t* convertTextureLevel(int32_t width, int32_t height, int32_t format, const uint8_t* data,
                                   std::vector<uint8_t>& scratch);
// One level on: the data past the source level's storage, the source and the upload sizes halved (none
// below 1).
void advanceMipLevel(int32_t format, const uint8_t*& data, int32_t& sourceWidth, int32_t& sourceHeight,
                     int32_t& uploadWidth, int32_t& uploadHeight);

} // namespace vireo
