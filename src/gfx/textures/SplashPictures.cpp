/*
 * Computes the splash pictures texel by texel from shapes and letter bits instead of loading image
 * data. splashPictureTexel checks the picture and the coordinates, then hands over to the emblem
 * or title function or copies one flat colour. makeSplashPictureTexture calls it for each texel of
 * a new texture, so both ways of getting a picture give the same bytes.
 */
#include "gfx/textures/SplashPictures.h"

#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"
#include "gfx/textures/Texture2D.h"

#include <cstring>

namespace vireo {

// The rows are indexed by the kSplash constants, so their order must follow those values. The
// emblem function also has the 64 x 64 size written into its arithmetic.
const SplashPictureSpec kSplashPictures[kSplashPictureCount] = {
    {"textures/splash/emblem", 11023, 64, 64},
    {"textures/splash/rule", 11024, 128, 4},
    {"textures/splash/title", 11025, 128, 32},
    {"textures/splash/veil", 11026, 4, 4},
};

namespace {

constexpr uint8_t kSplashGreen[4] = {92, 128, 48, 255};
constexpr uint8_t kSplashPale[4] = {214, 226, 170, 255};
constexpr uint8_t kSplashWhite[4] = {255, 255, 255, 255};
constexpr uint8_t kSplashRuleGrey[4] = {200, 200, 200, 255};
constexpr uint8_t kSplashBlack[4] = {0, 0, 0, 255};

// The letters V, I, R, E, O: seven rows of five bits each, the top row first, bit 4 the left column.
constexpr uint8_t kSplashLetters[5][7] = {
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}, {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}, {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F},
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},
};
constexpr int32_t kSplashLetterScale = 4;
constexpr int32_t kSplashLetterGap = 4;
constexpr int32_t kSplashTitleLeft = 6;
constexpr int32_t kSplashTitleBottom = 2;

void splashCopy(uint8_t out[4], const uint8_t colour[4]) {
    std::memcpy(out, colour, 4);
}

// Distances from the emblem's centre in texel units, squared.
void splashEmblemTexel(int32_t x, int32_t y, uint8_t out[4]) {
    // Coordinates are doubled so that texel centres stay whole numbers: x = 31 gives -1 and x = 32
    // gives 1, on either side of the centre. Squared distances are therefore four times as large,
    // which the factor 4 in each radius test matches. The eye is centred at (40, 40) with radius
    // 5.
    const int32_t dx = 2 * x + 1 - 64;
    const int32_t dy = 2 * y + 1 - 64;
    const int32_t squared = dx * dx + dy * dy; // four times the squared distance
    const int32_t eyeX = 2 * x + 1 - 80;
    const int32_t eyeY = 2 * y + 1 - 80;
    if (squared > 4 * 30 * 30) {
        return;
    }
    if (eyeX * eyeX + eyeY * eyeY <= 4 * 5 * 5) {
        splashCopy(out, kSplashWhite);
    } else if (squared > 4 * 24 * 24) {
        splashCopy(out, kSplashPale);
    } else {
        splashCopy(out, kSplashGreen);
    }
}

void splashTitleTexel(int32_t x, int32_t y, uint8_t out[4]) {
    const int32_t stride = 5 * kSplashLetterScale + kSplashLetterGap;
    const int32_t column = x - kSplashTitleLeft;
    const int32_t rowFromBottom = y - kSplashTitleBottom;
    // Negative columns must leave here, because division truncates towards zero: column -1 would
    // count as letter 0 and draw a stray strip to the left of it.
    if (column < 0 || rowFromBottom < 0 || rowFromBottom >= 7 * kSplashLetterScale) {
        return;
    }
    const int32_t letter = column / stride;
    const int32_t within = column % stride;
    if (letter >= 5 || within >= 5 * kSplashLetterScale) {
        return;
    }
    // Rows are stored from the top while y counts from the bottom, hence the 6 minus. Texel (6,
    // 29) gives letter 0, bit 4 and row 0, the top left of the V, which is set.
    const int32_t bit = 4 - within / kSplashLetterScale;
    const int32_t row = 6 - rowFromBottom / kSplashLetterScale;
    if ((kSplashLetters[letter][row] >> bit & 1) != 0) {
        splashCopy(out, kSplashWhite);
    }
}

} // namespace

void splashPictureTexel(int picture, int32_t x, int32_t y, uint8_t out[4]) {
    // Cleared first, because the shape functions return without writing wherever they draw
    // nothing.
    std::memset(out, 0, 4);
    if (picture < 0 || picture >= kSplashPictureCount || x < 0 || y < 0 ||
        x >= kSplashPictures[picture].width || y >= kSplashPictures[picture].height) {
        return;
    }
    switch (picture) {
    case kSplashEmblem:
        splashEmblemTexel(x, y, out);
        break;
    case kSplashRule:
        splashCopy(out, kSplashRuleGrey);
        break;
    case kSplashTitle:
        splashTitleTexel(x, y, out);
        break;
    default:
        splashCopy(out, kSplashBlack);
        break;
    }
}

Texture2D* makeSplashPictureTexture(int picture) {
    if (picture < 0 || picture >= kSplashPictureCount || findClassRecord(Texture2D::kClassId) == nullptr) {
        return nullptr;
    }
    const SplashPictureSpec& spec = kSplashPictures[picture];
    auto* texture =
        static_cast<Texture2D*>(produceObject(Texture2D::kClassId, 0, kMemLabelTexture, kCreateRegistered));
    if (texture == nullptr) {
        return nullptr;
    }
    texture->reset();
    texture->setName(spec.name);
    // The object is already registered here, so a failed allocation has to delete it rather than
    // just drop the pointer.
    if (!texture->initTexture(spec.width, spec.height, kTextureFormatR8G8B8A8, 0, 1, nullptr)) {
        deleteObject(texture);
        return nullptr;
    }
    for (int32_t y = 0; y < spec.height; ++y) {
        for (int32_t x = 0; x < spec.width; ++x) {
            splashPictureTexel(picture, x, y, texture->pixelData + (y * spec.width + x) * 4);
        }
    }
    texture->settings.wrapMode = kTextureWrapClamp;
    texture->settings.filterMode = kTextureFilterPoint;
    return texture;
}

} // namespace vireo
