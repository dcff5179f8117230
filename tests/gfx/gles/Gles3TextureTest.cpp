// The OpenGL ES 3 device's textures on the system's Mesa: every upload plan (sized formats, formats
// converted on the processor, block-compressed data sent as it is or decoded) draws the colours it was
// given, skipped mip levels, volume textures read back slice by slice, uploads whose data is shorter than
// their mip chain, and the unit cache.
#include "gfx/opengl/gles3/GLES3GraphicsDevice.h"

#include "core/memory/ExternalAllocations.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesCaps.h"
#include "support/Gles3DeviceFixture.h"
#include "support/GlesPixelCaseRunner.h"
#include "support/GlesPixelCases.h"
#include "support/ReportCapture.h"
#include "support/TextureUploadCases.h"

#include <GLES3/gl3.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vireo {

using gles_cases::kHeight;
using gles_cases::kTexels;
using gles_cases::kWidth;
using gles_cases::Rgba;

namespace {

// The four texels of the shared 2 x 2 texture (bottom-left, bottom-right, top-left, top-right) as R, G, B, A.
const uint8_t* texel(int i) {
    // Each texel takes four bytes, so texel(2) points at byte 8, the top-left one. The index must
    // stay within 0 to 3.
    return kTexels + 4 * i;
}

// Encodes the four texels in the byte order of the format, with no padding between rows. A format
// without a case records one failure per texel and adds no bytes.
std::vector<uint8_t> packTexels(int32_t format) {
    std::vector<uint8_t> out;
    for (int i = 0; i < 4; ++i) {
        const uint8_t r = texel(i)[0], g = texel(i)[1], b = texel(i)[2], a = texel(i)[3];
        switch (format) {
        case kTextureFormatA8:
            out.push_back(a);
            break;
        case kTextureFormatR8G8B8:
            out.insert(out.end(), {r, g, b});
            break;
        case kTextureFormatR8G8B8A8:
            out.insert(out.end(), {r, g, b, a});
            break;
        case kTextureFormatA8R8G8B8:
            out.insert(out.end(), {a, r, g, b});
            break;
        case kTextureFormatB8G8R8:
            out.insert(out.end(), {b, g, r});
            break;
        case kTextureFormatB8G8R8A8:
            out.insert(out.end(), {b, g, r, a});
            break;
        case kTextureFormatR5G6B5: {
            // Keeps the top 5, 6 and 5 bits, and the low byte goes out first: (255, 128, 0) gives
            // 31, 32 and 0, which is 0xFC00, stored as 00 FC.
            const uint16_t v = static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
            out.insert(out.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
            break;
        }
        case kTextureFormatR4G4B4A4: {
            // Four bits per channel with red on top. A channel of 128 is stored as 8 and expands
            // to 8 * 17 = 136, which is why this format is compared with a wider tolerance.
            const uint16_t v =
                static_cast<uint16_t>((r >> 4) << 12 | (g >> 4) << 8 | (b >> 4) << 4 | (a >> 4));
            out.insert(out.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
            break;
        }
        case kTextureFormatR16G16B16A16Half:
            // Only the channel values 0, 128 and 255 have a half-float encoding here. Any other
            // value would be packed as 128, so a new texel colour needs its own entry.
            for (const uint8_t c : {r, g, b, a}) {
                // 0, 1 and 128/255 (0.50196: exponent -1, mantissa 4 of 1024).
                const uint16_t half = c == 0 ? 0 : (c == 255 ? 0x3C00 : 0x3804);
                out.insert(out.end(), {static_cast<uint8_t>(half), static_cast<uint8_t>(half >> 8)});
            }
            break;
        default:
            ADD_FAILURE() << "no packing for format " << format;
        }
    }
    return out;
}

// One row of the format test: the format to pack and upload, and how the drawn colour may differ
// from the source texel.
struct FormatCase {
    const char* name;
    int32_t format;
    // Largest accepted difference per channel, in steps of 1/255.
    int tolerance;
    // The format stores no colour, so red, green and blue are expected as 0.
    bool alphaOnly = false;
    // The format stores no alpha, so alpha is expected as 255 whatever the source texel holds.
    bool opaque = false;
};

class Gles3TextureTest : public Gles3DeviceFixture {
protected:
    // Draws the texture over the whole target with the texture's colour and alpha and reads it back.
    std::vector<Rgba> drawTexture(TextureId id) {
        device->setTextureParams(id, 2, 0, 1, 1, false, 0);
        gles_cases::Scene scene{*device, id};
        gles_cases::plainState(*device);
        // Clearing to zero, alpha included, keeps pixels of an earlier draw from passing for this
        // one's result.
        device->clear(kClearColor, {0, 0, 0, 0}, 1.0f, 0);
        gles_cases::useTexture(scene, gles_cases::combiner(1, 0, 0), gles_cases::combiner(1, 0, 0));
        gles_cases::drawQuad(scene);
        device->finishRendering();
        return gles_cases::readBackPixels(*device);
    }

    // The texel a pixel centre samples (nearest), or -1 near the texel borders.
    static int texelAt(int px, int py) {
        // Samples are taken at pixel centres, hence the half. Row 0 is the bottom of the target,
        // matching the texel order.
        const float s = (px + 0.5f) / kWidth;
        const float t = (py + 0.5f) / kHeight;
        // Close to the middle lines, rounding in the rasteriser could choose either neighbour, so
        // a band of 0.05 on both sides is left out.
        if (std::fabs(s - 0.5f) < 0.05f || std::fabs(t - 0.5f) < 0.05f) {
            return -1;
        }
        // For example s = 0.3 and t = 0.7 give 2 + 0, the top-left texel.
        return (t < 0.5f ? 0 : 2) + (s < 0.5f ? 0 : 1);
    }

    // Calls check with the texel index and the pixel for the pixels that lie clear of the texel
    // borders. An ASSERT inside check leaves only that call, so the loop goes on and further
    // mismatches are reported too.
    template <typename Function> static void forEachPixel(const std::vector<Rgba>& pixels, Function check) {
        for (int py = 0; py < kHeight; ++py) {
            for (int px = 0; px < kWidth; ++px) {
                const int i = texelAt(px, py);
                if (i >= 0) {
                    check(i, pixels[static_cast<size_t>(py * kWidth + px)]);
                }
            }
        }
    }

    PFNGLGETTEXPARAMETERIVPROC getTexParameteriv() {
        return reinterpret_cast<PFNGLGETTEXPARAMETERIVPROC>(gles().eglGetProcAddress("glGetTexParameteriv"));
    }
};

// Compares channel by channel, so an error in one cannot be offset by another. The array must hold
// four values.
bool near(const Rgba& got, const uint8_t want[4], int tolerance) {
    return std::abs(got.r - want[0]) <= tolerance && std::abs(got.g - want[1]) <= tolerance &&
           std::abs(got.b - want[2]) <= tolerance && std::abs(got.a - want[3]) <= tolerance;
}

TEST_F(Gles3TextureTest, EveryFormatOfTheUploadPlanDrawsTheColoursItWasGiven) {
    const FormatCase cases[] = {
        {"R8G8B8A8 (sized)", kTextureFormatR8G8B8A8, 1},
        {"R8G8B8 (sized)", kTextureFormatR8G8B8, 1, false, true},
        {"R5G6B5 (sized)", kTextureFormatR5G6B5, 1, false, true},
        {"R4G4B4A4 (sized)", kTextureFormatR4G4B4A4, 9},
        {"RGBA half (sized)", kTextureFormatR16G16B16A16Half, 1},
        {"A8", kTextureFormatA8, 1, true},
        {"A8R8G8B8 (converted)", kTextureFormatA8R8G8B8, 1},
        {"B8G8R8A8 (converted)", kTextureFormatB8G8R8A8, 1},
        {"B8G8R8 (converted)", kTextureFormatB8G8R8, 1, false, true},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = packTexels(c.format);
        const TextureId id = device->createTextureId();
        // The rows are tightly packed: a row of two R8G8B8 texels is 6 bytes, so an upload that
        // assumed rows aligned to 4 bytes would read the second row from the wrong place.
        device->uploadTexture2D(id, 2, bytes.data(), static_cast<int32_t>(bytes.size()), 2, 2, c.format, 1, 0,
                                0, 0, 0);
        // The tracked size is that of the source data, also for converted formats: 4 bytes for A8,
        // 12 for B8G8R8, 32 for the half floats.
        EXPECT_EQ(getExternalAllocationSize(ExternalAllocationKind::Texture, id), bytes.size());
        const std::vector<Rgba> pixels = drawTexture(id);
        forEachPixel(pixels, [&](int i, const Rgba& got) {
            uint8_t want[4] = {texel(i)[0], texel(i)[1], texel(i)[2], texel(i)[3]};
            if (c.alphaOnly) {
                want[0] = want[1] = want[2] = 0;
            }
            if (c.opaque) {
                want[3] = 255;
            }
            ASSERT_TRUE(near(got, want, c.tolerance)) << "texel " << i << ": got " << int(got.r) << " "
                                                      << int(got.g) << " " << int(got.b) << " " << int(got.a);
        });
        device->deleteTexture(id);
        EXPECT_EQ(getExternalAllocationSize(ExternalAllocationKind::Texture, id), 0u);
    }
}

TEST_F(Gles3TextureTest, ABlockCompressedTextureIsSentAsItIsOrDecodedWhereTheGpuCannotSampleIt) {
    // One DXT1 block of a single colour: both end points pure blue (0x001F), every index 0; a 2 x 2 texture
    // keeps its corner of the block.
    const uint8_t block[8] = {0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};
    // The capability table outlives the test, so the entry is put back at the end. The assertions
    // in the loop sit inside a lambda and cannot return past that restore.
    const uint8_t saved = getGlesCaps().textureFormats[kTextureFormatDxt1];
    // Where the GPU has no DXT1 support the saved value is already 0, and both passes take the
    // decoding path.
    for (const uint8_t sampled : {saved, uint8_t{0}}) {
        SCOPED_TRACE(sampled != 0 ? "sent compressed" : "decoded");
        getGlesCaps().textureFormats[kTextureFormatDxt1] = sampled;
        const TextureId id = device->createTextureId();
        device->uploadTexture2D(id, 2, block, 8, 2, 2, kTextureFormatDxt1, 1, 0, 0, 0, 0);
        const std::vector<Rgba> pixels = drawTexture(id);
        // Equal end points select DXT1's three-colour mode, in which index 3 would be transparent
        // black. Index 0 is the first end point, so alpha stays 255.
        const uint8_t blue[4] = {0, 0, 255, 255};
        forEachPixel(pixels, [&](int, const Rgba& got) {
            ASSERT_TRUE(near(got, blue, 1)) << int(got.r) << " " << int(got.g) << " " << int(got.b);
        });
        device->deleteTexture(id);
    }
    getGlesCaps().textureFormats[kTextureFormatDxt1] = saved;
}

TEST_F(Gles3TextureTest, SkippedMipLevelsLeaveTheRestAsLevelsFromZeroAndSetTheMaximumLevel) {
    PFNGLGETTEXPARAMETERIVPROC getParameter = getTexParameteriv();
    ASSERT_NE(getParameter, nullptr);
    // side, mips and skip go into the upload; maxLevel and bytes are what it must leave behind.
    struct Case {
        int32_t side;
        int32_t mips;
        int32_t skip;
        int32_t maxLevel;
        uint32_t bytes;
    };
    // 512 x 512 with 10 levels, 2 skipped: the 8 levels from 128 x 128 down to 1 x 1; a 1 x 1 texture of 3
    // levels uploads three 1 x 1 levels.
    uint32_t skippedChain = 0;
    // Sums 65536 + 16384 + 4096 + 1024 + 256 + 64 + 16 + 4 = 87380 bytes. The side is held at 1
    // once it gets there.
    for (int32_t side = 128, level = 0; level<8; ++level, side = side> 1 ? side / 2 : 1) {
        skippedChain += static_cast<uint32_t>(side * side * 4);
    }
    for (const Case c : {Case{512, 10, 2, 7, skippedChain}, Case{1, 3, 0, 2, 12}}) {
        // A full chain takes less than 4/3 of its first level, so twice that level is ample for
        // 512. The extra 64 bytes cover the 1 x 1 case, whose three levels need 12 bytes where
        // doubling gives 8.
        std::vector<uint8_t> bytes(static_cast<size_t>(c.side * c.side * 4 * 2 + 64), 0x40);
        const TextureId id = device->createTextureId();
        device->uploadTexture2D(id, 2, bytes.data(), static_cast<int32_t>(bytes.size()), c.side, c.side,
                                kTextureFormatR8G8B8A8, c.mips, 0, c.skip, 0, 0);
        int32_t maxLevel = -1;
        // The query reads whichever texture is bound to the active unit, so it relies on the
        // upload leaving its texture bound and must follow it directly.
        getParameter(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
        EXPECT_EQ(maxLevel, c.maxLevel) << c.side;
        EXPECT_EQ(getExternalAllocationSize(ExternalAllocationKind::Texture, id), c.bytes) << c.side;
        device->deleteTexture(id);
    }
}

TEST_F(Gles3TextureTest, AVolumeTextureReadsBackEveryLevelAndSliceAsGivenAndACompressedOneIsRefused) {
    EXPECT_EQ(getGraphicsCaps().hasVolumeTextures, 1);
    auto attachLayer = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURELAYERPROC>(
        gles().eglGetProcAddress("glFramebufferTextureLayer"));
    ASSERT_NE(attachLayer, nullptr);
    // 4 x 2 x 2 with a second level of 2 x 1 x 1: every texel a colour of its own, in BGRA (converted) and
    // RGBA (sized).
    for (const int32_t format : {kTextureFormatR8G8B8A8, kTextureFormatB8G8R8A8}) {
        SCOPED_TRACE(format);
        std::vector<uint8_t> rgba;
        // 16 texels for level 0 and 2 for level 1. The last, i = 17, is (170, 136, 52), so no
        // channel overflows a byte, and red never equals blue, which makes a missed swap visible.
        for (int i = 0; i < 4 * 2 * 2 + 2; ++i) {
            rgba.insert(rgba.end(), {static_cast<uint8_t>(10 * i), static_cast<uint8_t>(255 - 7 * i),
                                     static_cast<uint8_t>(3 * i + 1), 255});
        }
        std::vector<uint8_t> bytes = rgba;
        if (format == kTextureFormatB8G8R8A8) {
            for (size_t i = 0; i < bytes.size(); i += 4) {
                // Only the uploaded copy is reordered; rgba keeps the order in which the slices
                // are read back.
                std::swap(bytes[i], bytes[i + 2]);
            }
        }
        const TextureId id = device->createTextureId();
        device->uploadTexture3D(id, bytes.data(), static_cast<int32_t>(bytes.size()), 4, 2, 2, format, 2, 0);
        const uint32_t name = getGLES3TextureName(id, false);
        ASSERT_NE(name, 0u);
        uint32_t framebuffer = 0;
        // From here the test talks to the driver directly, behind the device's back.
        gles().glGenFramebuffers(1, &framebuffer);
        gles().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // One image to read back; first is the index of its first texel in rgba, so level 1 starts
        // at 16, after the two slices of 8.
        struct Slice {
            int32_t level, layer, width, height;
            size_t first;
        };
        for (const Slice s : {Slice{0, 0, 4, 2, 0}, Slice{0, 1, 4, 2, 8}, Slice{1, 0, 2, 1, 16}}) {
            attachLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, name, s.level, s.layer);
            ASSERT_EQ(gles().glCheckFramebufferStatus(GL_FRAMEBUFFER),
                      static_cast<uint32_t>(GL_FRAMEBUFFER_COMPLETE));
            std::vector<uint8_t> read(static_cast<size_t>(s.width * s.height * 4));
            // Rows are 16 or 8 bytes long, multiples of the default pack alignment of 4, so the
            // result has no padding.
            gles().glReadPixels(0, 0, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
            EXPECT_EQ(read, std::vector<uint8_t>(rgba.begin() + static_cast<std::ptrdiff_t>(4 * s.first),
                                                 rgba.begin() +
                                                     static_cast<std::ptrdiff_t>(4 * s.first + read.size())))
                << "level " << s.level << " layer " << s.layer;
        }
        gles().glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gles().glDeleteFramebuffers(1, &framebuffer);
        // The framebuffer binding was changed without the device, so its remembered state has to
        // be dropped before it is used again.
        device->invalidateState();
        EXPECT_EQ(getExternalAllocationSize(ExternalAllocationKind::Texture, id), rgba.size());
        device->deleteTexture(id);
    }
    // Has to exist before the upload below, whose report it collects.
    ReportCapture reports;
    // Two slices of one 8-byte block each make 16 bytes, so the data is long enough and the
    // refusal must come from the format.
    const uint8_t block[16] = {};
    const TextureId compressed = device->createTextureId();
    device->uploadTexture3D(compressed, block, 16, 4, 4, 2, kTextureFormatDxt1, 1, 0);
    EXPECT_TRUE(reports.contains("volume texture"));
    EXPECT_EQ(getGLES3TextureName(compressed, false), 0u);
}

TEST_F(Gles3TextureTest, AnUploadWhoseDataIsShorterThanItsMipChainIsRefusedWithAReport) {
    texture_upload_cases::runShortUploadCases(*device, true);
}

TEST_F(Gles3TextureTest, BindingTheSameTextureToTheSameUnitTwiceReachesTheDriverOnce) {
    const TextureId id = device->createTextureId();
    device->uploadTexture2D(id, 2, kTexels, 16, 2, 2, kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);
    // Installed after the upload, so that the binds made there are not counted.
    installGlesCallCounter();
    resetGlesCallCounts();
    // The first call binds the texture; the second finds it already on unit 5 and must not bind
    // again.
    device->setTexture(0, 5, 0, id, 2, 0.25f);
    device->setTexture(0, 5, 0, id, 2, 0.25f);
    EXPECT_EQ(getGlesCallCount("glBindTexture"), 1u);
    EXPECT_FLOAT_EQ(device->getUnitMipBias(5), 0.25f);
    // An unknown dimension binds nothing.
    device->setTexture(0, 6, 0, id, 7, 0.0f);
    // The count was not reset, so it still holds the single bind from unit 5.
    EXPECT_EQ(getGlesCallCount("glBindTexture"), 1u);
    removeGlesCallCounter();
    device->deleteTexture(id);
}

} // namespace
} // namespace vireo
