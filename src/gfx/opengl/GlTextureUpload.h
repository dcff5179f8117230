#pragma once
// The choices of a texture upload that only read the format, the sizes and the limits: whether the data
// goes to the driver compressed or is decoded first, which source level comes first and at what size, and
// the per-format table of GL formats.

#include <cstdint>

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

} // namespace vireo
