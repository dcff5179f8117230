#pragma once
// Kernel families 0x0100 (vertical box blur) and 0x0400 (slanted blur): blurs along y only, one 4-pixel tile
// column at a time over every row of the image (split by block columns). The blur node makes a 2D blur of the
// vertical one with transposes; the directional blur node turns its direction into a mostly vertical one.
//
// Radius a in 1/256 pixel. Parameter words as the node writes them:
// - vertical box form (a > 256): word 0 r = a >> 8, word 1 n, word 2 e. Four 8-bit channels: n =
//   0xFFFF00 / (2a + 256) (16.16) and e = 256 (a mod 256) + 256 (0.16, at most 65535); 15-bit grey: n =
//   1 / (1 + 2a / 256) and e = (a mod 256) / 256 as single-precision bits. out(y) = (S + T) n with S the
//   sum of rows y - r .. y + r and T the end taps, rows y - r - 1 and y + r + 1, weighted by e.
// - vertical 3-tap form (a <= 256): word 0 a, word 1 the centre weight c, word 2 the side weight s (both
//   16-bit fractions).
// - slanted forms: words 0-2 as the box form, word 3 the slope s (signed 16.16, pixels across per row
//   down, |s| <= 1). The small form blurs each pixel with its interpolated neighbours one row up and one
//   down; the box form walks slanted lines with a running sum and writes a sheared result. With x wrapped
//   the destination has the source's size and the line of column x runs through source column x + y s;
//   with x clamped it is twice as wide, the line of column x runs through x - W + y s (s > 0) or x + y s
//   (s <= 0), and only the columns those lines reach are written.
// Hint word: bit 1 clamps y (else rows wrap), bit 0 clamps x for the slanted forms (else x wraps).
// Images: 0 the destination, 1 the source, in the same working format (1 grey, 2 colour).

#include "proctex/kernels/KernelCall.h"

namespace vireo {

inline constexpr uint32_t kKernelFamilyColumnBlur = 0x0100;
inline constexpr uint32_t kKernelFamilySlantedBlur = 0x0400;
inline constexpr uint32_t kColumnBlurTableEntries = 12;
inline constexpr uint32_t kSlantedBlurTableEntries = 6;

// Parameter words of both families.
inline constexpr uint32_t kBlurParamRadius = 0; // r (box forms) or a (vertical 3-tap form)
inline constexpr uint32_t kBlurParamNormaliser = 1;
inline constexpr uint32_t kBlurParamEndWeight = 2;
inline constexpr uint32_t kBlurParamSlope = 3;

// Variants of family 0x0100: 4 + format for the box form, 8 + format for the 3-tap form.
void blurColumnsBoxGrey16(TexgenKernelCall* call);
void blurColumnsBoxRgba8(TexgenKernelCall* call);
void blurColumns3TapGrey16(TexgenKernelCall* call);
void blurColumns3TapRgba8(TexgenKernelCall* call);

// Variants of family 0x0400: format for the box form, 3 + format for the small form.
void blurSlantedBoxGrey16(TexgenKernelCall* call);
void blurSlantedBoxRgba8(TexgenKernelCall* call);
void blurSlanted3TapGrey16(TexgenKernelCall* call);
void blurSlanted3TapRgba8(TexgenKernelCall* call);

// Linear interpolation of one channel between neighbours p0 and p1 with the 16-bit fraction f, as two
// unsigned high-half products. The values are first widened (8-bit channels to v 256 + 255, 15-bit grey to
// 2 v + 1) so that equal neighbours give their value back whatever the fraction.
inline uint32_t blurInterpolateChannel8(uint32_t p0, uint32_t p1, uint32_t f) {
    uint32_t w0 = p0 * 256 + 255;
    uint32_t w1 = p1 * 256 + 255;
    return (((w0 * (65535 - f)) >> 16) + ((w1 * f) >> 16)) >> 8;
}
inline uint32_t blurInterpolateGrey(uint32_t p0, uint32_t p1, uint32_t f) {
    uint32_t w0 = p0 * 2 + 1;
    uint32_t w1 = p1 * 2 + 1;
    return (((w0 * (65535 - f)) >> 16) + ((w1 * f) >> 16) + 1) >> 1;
}

} // namespace vireo
