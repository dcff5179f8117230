#pragma once
// The four pictures of the splash screen, drawn by code: the emblem (a green disc with a light ring and
// an eye), the rule (a light bar, drawn above and below the title), the title (the word VIREO in a
// 5 x 7 pixel letter form at four times its size) and the veil (plain black, which the overlay fades out
// over the first frames). The sample builder stores them in the built-in package under the names below;
// tests make the same textures.

#include "gfx/images/TextureFormat.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

class Texture2D;

inline constexpr int kSplashPictureCount = 4;
inline constexpr int kSplashEmblem = 0;
inline constexpr int kSplashRule = 1;
inline constexpr int kSplashTitle = 2;
inline constexpr int kSplashVeil = 3;

struct SplashPictureSpec {
    // The built-in resource name and local id.
    const char* name;
    int32_t localId;
    int32_t width;
    int32_t height;
};
extern const SplashPictureSpec kSplashPictures[kSplashPictureCount];

// The picture's texel (x, y) as R, G, B, A bytes; y counts from the picture's bottom row, as texture rows
// do. Outside the picture: transparent black.
void splashPictureTexel(int picture, int32_t x, int32_t y, uint8_t out[4]);
// A new run-time Texture2D (R8G8B8A8, no mips, clamped, point filtered) holding the picture and named
// after it, not uploaded; null for an index outside 0-3.
Texture2D* makeSplashPictureTexture(int picture);

} // namespace vireo
