/*
 * Draws runs of instance records onto a tiled grey or RGBA destination, either as shapes computed
 * from a formula or as bilinear samples of an image pyramid. A call first cuts its strip of
 * columns to the destination and finds its run of records. It then takes the records in order,
 * clips each one's bounds to the strip, and maps every remaining pixel through the record's affine
 * rows to (u, v). The value found there is combined with the pixel already in the destination, so
 * later records build on earlier ones. Calls write only inside their own strip, and do nothing
 * unless the range phase is set.
 */
#include "proctex/kernels/BandRasterKernels.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

float bandClamp01(float t) {
    return t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f; // not-a-number gives 0
}

// The ease t^2 (3 - 2 t) of t held to 0..1.
float bandEase(float t) {
    // Holding t first keeps the curve flat outside 0..1, where the cubic would turn back; t = 0.25
    // gives 0.0625 * 2.5 = 0.15625.
    const float c = bandClamp01(t);
    return c * c * (-2.0f * c + 3.0f);
}

float bandFourth(float t) {
    const float t2 = t * t;
    return t2 * t2;
}

// A float rounded to the nearest integer and held to [low, high]; not-a-number gives 0.
int32_t bandRound(float value, int32_t low, int32_t high) {
    // Not-a-number fails both comparisons below and would otherwise reach lround, which has no
    // defined result for it.
    if (!(value == value)) {
        return 0;
    }
    // The limits are tested before rounding, so infinities and huge values never reach lround.
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (value <= static_cast<float>(low)) {
        return low;
    }
    if (value >= static_cast<float>(high)) {
        return high;
    }
    return static_cast<int32_t>(std::lround(value));
}

// The periodic term of the waves: 0.5 + 0.5 sin(2 pi frac(x)).
float bandWave(float x) {
    // An infinity minus its own floor is not-a-number, so such input is answered before the
    // fraction is taken.
    if (!std::isfinite(x)) {
        return 0.0f;
    }
    // floor rather than truncation keeps the fraction non-negative and the wave continuous through
    // zero: x = -0.25 gives 0.75, a sine of -1 and a result of 0.
    const float fraction = x - std::floor(x);
    return 0.5f + 0.5f * std::sin(6.28318531f * fraction);
}

// The strip of one call and the destination's extent along the other axis.
struct BandStrip {
    // Both ends are inclusive, unlike the half-open pair in the job's parameters.
    int32_t first; // first pixel along x
    int32_t last;  // last pixel along x
    int32_t height;
};

// Intersects the record's bounds (x low, y low, x high, y high, all inclusive) with the strip and
// the destination's rows. Bounds of 10..40 in x against a strip of 32..63 leave 32..40. The
// outputs are not written when the x test rejects the record early.
bool bandClipRecord(const PatternDrawRecord& record, const BandStrip& strip, int32_t* a0, int32_t* a1,
                    int32_t* b0, int32_t* b1) {
    if (record.bounds[0] > strip.last || record.bounds[2] < strip.first) {
        return false;
    }
    *a0 = record.bounds[0] > strip.first ? record.bounds[0] : strip.first;
    *a1 = record.bounds[2] < strip.last ? record.bounds[2] : strip.last;
    *b0 = record.bounds[1] > 0 ? record.bounds[1] : 0;
    *b1 = record.bounds[3] < strip.height - 1 ? record.bounds[3] : strip.height - 1;
    // Also rejects records wholly above or below the destination and bounds whose ends are
    // reversed.
    return *a0 <= *a1 && *b0 <= *b1;
}

// The strip of the call, cut to the destination; false when nothing of it lies inside.
bool bandStripOf(const TexgenKernelJob* job, BandStrip* strip) {
    const TexgenImage* destination = job->images[kKernelImageDestination];
    if (destination == nullptr || destination->pixels == nullptr) {
        return false;
    }
    // Parameters 2 and 3 are the strip's start and one past its end. With a width of 256, the pair
    // 192 and 320 becomes first 192 and last 255.
    const int32_t width = 1 << destination->log2Width;
    const int32_t start = static_cast<int32_t>(job->params[2]);
    const int32_t end = static_cast<int32_t>(job->params[3]);
    strip->first = start > 0 ? start : 0;
    strip->last = (end < width ? end : width) - 1;
    strip->height = 1 << destination->log2Height;
    return strip->first <= strip->last;
}

// The records of the call as a run of whole records (the end rounded down).
bool bandRecordsOf(const TexgenKernelJob* job, const PatternDrawRecord** first, size_t* count) {
    // Parameters 0 and 1 are indices into paramPointers, not addresses, so they are range-checked
    // before the lookup.
    const uint32_t firstIndex = job->params[0];
    const uint32_t endIndex = job->params[1];
    if (firstIndex >= kKernelParamPointers || endIndex >= kKernelParamPointers) {
        return false;
    }
    const auto* begin = static_cast<const uint8_t*>(job->paramPointers[firstIndex]);
    const auto* end = static_cast<const uint8_t*>(job->paramPointers[endIndex]);
    // An end equal to the beginning passes and yields a count of 0, so the callers' loops simply
    // do not run.
    if (begin == nullptr || end < begin) {
        return false;
    }
    *first = reinterpret_cast<const PatternDrawRecord*>(begin);
    *count = static_cast<size_t>(end - begin) / sizeof(PatternDrawRecord);
    return true;
}

// ---- accumulation ----

uint16_t bandAccumulateGrey(uint16_t destination, int32_t value, bool maximum) {
    // The stored word is read as signed, so 0x8000 and above count as negative in both modes.
    const int32_t d = static_cast<int16_t>(destination);
    int32_t result = 0;
    if (maximum) {
        result = d > value ? d : value;
    } else {
        // The sum is formed in 32 bits and held to 0..32767: 30000 + 5000 is stored as 32767, and
        // a negative value can darken a pixel no further than 0. The maximum above needs no such
        // hold, since it returns one of its two inputs.
        result = d + value;
        result = result > 32767 ? 32767 : (result < 0 ? 0 : result);
    }
    return static_cast<uint16_t>(result);
}

// A colour channel as a 16-bit fraction (clamped to 0..1).
uint32_t bandChannel16(float channel) {
    return static_cast<uint32_t>(bandRound(bandClamp01(channel) * kBandChannelScale, 0, 65535));
}

// The byte that a channel contributes at a shape value, through the 16-bit multiply-high product.
uint32_t bandContributionByte(uint32_t channel16, uint32_t shape16) {
    // Both factors must be at most 65535 for the product to fit 32 bits. Full times full gives
    // 65534 after the shift, and the rounded division by 257 still brings that to 255.
    const uint32_t product = (channel16 * shape16) >> 16;
    return (product + 128) / 257;
}

// The shape value scales the colour channels and alpha alike, but alpha does not scale the colour:
// the three channels are added or compared as they are.
void bandAccumulateColour(uint8_t* pixel, const uint32_t* channels16, uint32_t shape16, bool maximum) {
    for (int c = 0; c < 3; ++c) {
        const uint32_t add = bandContributionByte(channels16[c], shape16);
        const uint32_t d = pixel[c];
        pixel[c] = static_cast<uint8_t>(maximum ? (d > add ? d : add) : (d + add > 255 ? 255 : d + add));
    }
    // Alpha combines as coverage does: what is left uncovered shrinks by the instance's alpha.
    const uint32_t alpha = bandContributionByte(channels16[3], shape16);
    const uint32_t d = pixel[3];
    // Needs no saturation, as the result lies between d and 255. With d and alpha both 128 the
    // uncovered part is (127 * 127 + 127) / 255 = 63, giving 192; an alpha of 0 leaves d
    // unchanged.
    pixel[3] = static_cast<uint8_t>(maximum ? (d > alpha ? d : alpha)
                                            : 255 - ((255 - d) * (255 - alpha) + 127) / 255);
}

// ---- shapes ----

template <bool kColour, bool kMaximum> void bandRasterShapes(TexgenKernelCall* call) {
    const TexgenKernelJob* job = call->job;
    BandStrip strip{};
    const PatternDrawRecord* records = nullptr;
    size_t count = 0;
    // The order matters: bandStripOf is what establishes that the destination and its pixels exist
    // before they are used below.
    if ((call->phase & kPhaseRange) == 0 || !bandStripOf(job, &strip) ||
        !bandRecordsOf(job, &records, &count)) {
        return;
    }
    const TexgenImage* destination = job->images[kKernelImageDestination];
    const uint32_t log2Width = destination->log2Width;
    const uint32_t kind = job->params[4];
    if (kind >= kPatternShapeCount) {
        return;
    }
    for (size_t r = 0; r < count; ++r) {
        const PatternDrawRecord& record = records[r];
        int32_t a0 = 0, a1 = 0, b0 = 0, b1 = 0;
        if (!bandClipRecord(record, strip, &a0, &a1, &b0, &b1)) {
            continue;
        }
        uint32_t channels16[4] = {};
        for (int c = 0; c < 4; ++c) {
            channels16[c] = bandChannel16(record.colour[c]);
        }
        // Grey drawing uses the fourth colour component alone and does not clamp it, so a negative
        // one subtracts in the adding variant.
        const float greyScale = record.colour[3] * kBandGreyScale;
        const float s = record.b[2];
        for (int32_t y = b0; y <= b1; ++y) {
            // Offsets count from the record's own corner, not from the clipped one, so a shape
            // split between strips gets the same values as one drawn whole.
            const float dy = static_cast<float>(y - record.bounds[1]);
            for (int32_t x = a0; x <= a1; ++x) {
                const float dx = static_cast<float>(x - record.bounds[0]);
                // a[3] and b[3] are u and v at the corner pixel; elements 0 and 1 are the steps
                // per pixel in x and y. Evaluating the map afresh for each pixel avoids rounding
                // error building up along a row.
                const float u = record.a[3] + record.a[0] * dx + record.a[1] * dy;
                const float v = record.b[3] + record.b[0] * dx + record.b[1] * dy;
                const float value = patternShapeValue(kind, u, v, s);
                const uint32_t index =
                    tiledPixelIndex(static_cast<uint32_t>(x), static_cast<uint32_t>(y), log2Width);
                // The pixel size follows from the template argument and the destination's format
                // is not consulted, so the caller must pair the variant with a matching image.
                if constexpr (kColour) {
                    const auto shape16 =
                        static_cast<uint32_t>(bandRound(value * kBandChannelScale, 0, 65535));
                    bandAccumulateColour(destination->pixels + 4 * size_t(index), channels16, shape16,
                                         kMaximum);
                } else {
                    auto* pixel = reinterpret_cast<uint16_t*>(destination->pixels) + index;
                    *pixel =
                        bandAccumulateGrey(*pixel, bandRound(value * greyScale, -32768, 32767), kMaximum);
                }
            }
        }
    }
}

// ---- sub-images ----

// Four channels of a texel as 16-bit values (grey: the 15-bit value doubled in every channel, alpha full).
void bandTexel(const TexgenImage* level, int32_t x, int32_t y, uint32_t* out) {
    const int32_t width = 1 << level->log2Width;
    const int32_t height = 1 << level->log2Height;
    // Positions off the level give a constant instead of wrapping, so samples at the border blend
    // towards that constant.
    if (x < 0 || y < 0 || x >= width || y >= height) {
        for (int c = 0; c < 4; ++c) {
            out[c] = kBandOutsideTexel;
        }
        return;
    }
    const uint32_t index =
        tiledPixelIndex(static_cast<uint32_t>(x), static_cast<uint32_t>(y), level->log2Width);
    if ((level->format & kTexFormatSizeMask) == kTexFormatGrey16) {
        // The top bit is dropped, then the 15 bits are widened so that both ends map exactly: 0
        // stays 0 and 32767 becomes 65534 + 1 = 65535.
        const uint32_t grey = reinterpret_cast<const uint16_t*>(level->pixels)[index] & 0x7FFF;
        out[0] = out[1] = out[2] = grey * 2 + (grey >> 14);
        out[3] = 65535;
        return;
    }
    const uint8_t* pixel = level->pixels + 4 * size_t(index);
    for (int c = 0; c < 4; ++c) {
        out[c] = pixel[c] * 257u;
    }
}

// A coordinate in level pixels held where the sampler can index safely (not-a-number lands outside).
float bandHoldCoordinate(float value) {
    // Converting a float outside the int32 range is undefined, and the sampler also adds 1 to the
    // result; this limit leaves ample room for both.
    constexpr float kFar = 1048576.0f;
    return value > -kFar ? (value < kFar ? value : kFar) : -kFar;
}

// The bilinear sample of a level at (u, v) in instance units, four 16-bit channels.
void bandSampleLevel(const TexgenImage* level, float u, float v, uint32_t* out) {
    const float width = static_cast<float>(1 << level->log2Width);
    const float height = static_cast<float>(1 << level->log2Height);
    // u = 0 is the middle of the level, and the final half moves from pixel edges to pixel
    // centres. For a width of 64, u = 0 gives 31.5: texels 31 and 32 at equal weight.
    const float x = bandHoldCoordinate((u * kBandSubImageScale + 0.5f) * width - 0.5f);
    const float y = bandHoldCoordinate((v * kBandSubImageScale + 0.5f) * height - 0.5f);
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    // The floor has to come before the cast, which truncates towards zero: x = -0.25 must give
    // texel -1 with a weight of 192, not texel 0.
    const auto x0 = static_cast<int32_t>(fx);
    const auto y0 = static_cast<int32_t>(fy);
    const auto wx = static_cast<uint32_t>((x - fx) * 256.0f);
    const auto wy = static_cast<uint32_t>((y - fy) * 256.0f);
    uint32_t t00[4], t10[4], t01[4], t11[4];
    bandTexel(level, x0, y0, t00);
    bandTexel(level, x0 + 1, y0, t10);
    bandTexel(level, x0, y0 + 1, t01);
    bandTexel(level, x0 + 1, y0 + 1, t11);
    for (int c = 0; c < 4; ++c) {
        const uint64_t top = uint64_t(t00[c]) * (256 - wx) + uint64_t(t10[c]) * wx;
        const uint64_t bottom = uint64_t(t01[c]) * (256 - wx) + uint64_t(t11[c]) * wx;
        // The four weights sum to 65536, which the shift divides out after adding half for
        // rounding, so four equal texels come back unchanged.
        out[c] = static_cast<uint32_t>((top * (256 - wy) + bottom * wy + 32768) >> 16);
    }
}

void bandDrawSubImageRecord(const TexgenKernelJob* job, const PatternPyramid& pyramid,
                            const PatternDrawRecord& record, const BandStrip& strip, bool addGrey) {
    const TexgenImage* destination = job->images[kKernelImageDestination];
    // Unlike the shape kernels, this path chooses grey or colour from the destination's format at
    // run time.
    const bool colour = (destination->format & kTexFormatSizeMask) == kTexFormatRgba8;
    int32_t a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    const TexgenImage* base = pyramid.levels[0];
    if (base == nullptr || base->pixels == nullptr || !bandClipRecord(record, strip, &a0, &a1, &b0, &b1)) {
        return;
    }
    // The level is capped by the smaller of parameter 4 and the pyramid's own count.
    uint32_t levelIndex =
        patternPyramidLevel(record, 1u << base->log2Width, 1u << base->log2Height,
                            job->params[4] < pyramid.levelCount ? job->params[4] : pyramid.levelCount);
    // An absent level falls back to the next finer one. The loop ends at level 0 at the latest,
    // which was checked above.
    while (levelIndex > 0 &&
           (pyramid.levels[levelIndex] == nullptr || pyramid.levels[levelIndex]->pixels == nullptr)) {
        --levelIndex;
    }
    const TexgenImage* level = pyramid.levels[levelIndex];
    uint32_t channels16[4] = {};
    for (int c = 0; c < 4; ++c) {
        channels16[c] = bandChannel16(record.colour[c]);
    }
    for (int32_t y = b0; y <= b1; ++y) {
        const float dy = static_cast<float>(y - record.bounds[1]);
        for (int32_t x = a0; x <= a1; ++x) {
            const float dx = static_cast<float>(x - record.bounds[0]);
            const float u = record.a[3] + record.a[0] * dx + record.a[1] * dy;
            const float v = record.b[3] + record.b[0] * dx + record.b[1] * dy;
            uint32_t texel[4];
            bandSampleLevel(level, u, v, texel);
            const uint32_t index =
                tiledPixelIndex(static_cast<uint32_t>(x), static_cast<uint32_t>(y), destination->log2Width);
            if (colour) {
                uint8_t* pixel = destination->pixels + 4 * size_t(index);
                for (int c = 0; c < 4; ++c) {
                    const uint32_t contribution = (texel[c] * channels16[c]) >> 16;
                    // Adds in 16 bits and truncates to a byte: a pixel of 100 with a contribution
                    // of 32767 gives 58467 >> 8 = 228, and a contribution of 0 leaves the pixel as
                    // it was. Alpha is summed the same way here, and the grey mode flag has no
                    // effect.
                    const uint32_t sum = (pixel[c] * 257u + contribution) >> 8;
                    pixel[c] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
                }
            } else {
                // The grey texel (its 15-bit value) times the instance's alpha.
                const float value = static_cast<float>(texel[0] >> 1) * record.colour[3];
                auto* pixel = reinterpret_cast<uint16_t*>(destination->pixels) + index;
                *pixel = bandAccumulateGrey(*pixel, bandRound(value, -32768, 32767), !addGrey);
            }
        }
    }
}

} // namespace

float patternShapeValue(uint32_t kind, float u, float v, float s) {
    const float r2 = u * u + v * v;
    const float au = std::fabs(u);
    const float av = std::fabs(v);
    const float m = au > av ? au : av;
    // Holding the squared radius at 1 makes the radial shapes keep their rim value outside the
    // unit circle instead of rising again through the even powers.
    const float r2c = r2 < 1.0f ? r2 : 1.0f;
    const float r = std::sqrt(r2);
    const float rc = r < 1.0f ? r : 1.0f;
    float value = 0.0f;
    switch (kind) {
    case kShapeCone:
        value = 1.0f - rc;
        break;
    case kShapeCapsule: {
        if (au > 1.0f) {
            break;
        }
        // Distance beyond the straight core, whose half length grows with s; inside the core it is
        // 0 and the value depends on v alone.
        float along = au - kShapeCapsuleK2 * s;
        along = along > 0.0f ? along : 0.0f;
        value = 1.0f + kShapeCapsuleK1 * (along * along + v * v);
        break;
    }
    case kShapeRing: {
        // x (1 - x)^2 is 0 at the centre and on the unit circle and peaks at x = 1/3 with 4/27,
        // which forms the ring. The second factor is 1 at u = -1, where the ease's argument is 0.
        const float x = r2c;
        value = kShapeRingK1 * x * (1.0f - x) * (1.0f - x) *
                (1.0f - bandEase((u + 1.0f) * kShapeRingK2 / (kShapeRingK3 - s)));
        break;
    }
    case kShapeBellAcross:
        // The (1 - au) square grows again past au = 1, but there the first factor is already 0.
        value = bandFourth(1.0f - r2c) * (1.0f - au) * (1.0f - au);
        break;
    case kShapeBellWithFade:
        value = bandFourth(1.0f - r2c) * (1.0f - bandEase(u * kShapeFadeK1 / (kShapeFadeK2 - s)));
        break;
    case kShapeWaves:
        value = (1.0f - r2 > 0.0f ? 1.0f - r2 : 0.0f) * bandWave(u * (kShapeWavesK1 * s + kShapeWavesK2));
        break;
    case kShapeSquareWithRamp:
        value = m > 1.0f ? 0.0f : (u + 1.0f) * kShapeRampK1 * (1.0f - s);
        break;
    case kShapeSoftBox:
        value = bandEase((1.0f - au) * kShapeSoftBoxK1 / (s + kShapeSoftBoxK2)) *
                bandEase((1.0f - av) * kShapeSoftBoxK1 / (s + kShapeSoftBoxK2));
        break;
    case kShapePyramid:
        value = 1.0f - (m < 1.0f ? m : 1.0f);
        break;
    case kShapeSharpBell:
        // Uses the radius rather than its square, so it falls faster near the centre: at r = 0.5
        // it is 0.0625, where the fourth power of 1 - r^2 would be about 0.316.
        value = bandFourth(1.0f - rc);
        break;
    case kShapeGaussian:
        value = std::exp2(-kShapeGaussianK1 * r2c) - kShapeGaussianK2;
        break;
    case kShapeQuarticBump: {
        // x is held at its limit, so farther out the value stays at what the polynomial gives
        // there.
        const float x = r2 < kShapeQuarticK1 ? r2 : kShapeQuarticK1;
        const float x2 = x * x;
        value = x2 * x2 + kShapeQuarticQ1 * x2 * x + kShapeQuarticQ2 * x2 + kShapeQuarticQ1 * x + 1.0f;
        break;
    }
    case kShapeParaboloid:
        value = 1.0f - r2c;
        break;
    case kShapeDisc:
        value = r2 <= 1.0f ? 1.0f : 0.0f;
        break;
    case kShapeSquare:
        value = m <= 1.0f ? 1.0f : 0.0f;
        break;
    default:
        break;
    }
    // Shapes may leave 0..1 or produce not-a-number above; this last hold guarantees the range the
    // callers scale from.
    return bandClamp01(value);
}

uint32_t patternPyramidLevel(const PatternDrawRecord& record, uint32_t width, uint32_t height,
                             uint32_t levelCount) {
    const double c = kBandSubImageScale;
    const double w = width;
    const double h = height;
    // Squared length, in texels of the base level, of the step that one destination pixel in x
    // makes across the sub-image; alongB is the same for y. The longer step decides, which favours
    // a coarser level over aliasing.
    const double alongA =
        (c * record.a[0] * w) * (c * record.a[0] * w) + (c * record.b[0] * h) * (c * record.b[0] * h);
    const double alongB =
        (c * record.a[1] * w) * (c * record.a[1] * w) + (c * record.b[1] * h) * (c * record.b[1] * h);
    const double larger = alongA > alongB ? alongA : alongB;
    if (!(larger > 1.0)) {
        return 0; // not-a-number too
    }
    // Capping before the cast keeps it defined for huge and infinite lengths.
    const double squared = larger < 4294967295.0 ? std::floor(larger) : 4294967295.0;
    const auto l = static_cast<uint32_t>(squared);
    if (l <= 1) {
        return 0;
    }
    uint32_t log2 = 0;
    // The limit of 31 keeps the shift count below the 32 bits of l.
    while (log2 < 31 && (l >> (log2 + 1)) != 0) {
        ++log2;
    }
    // Half the logarithm of the squared length, rounded up from its whole part. A step of 4 texels
    // gives 16, log2 4 and level 2; 1.5 texels gives 2.25, held as 2, and level 1; 1.4 texels
    // gives 1.96, held as 1, and has already returned 0.
    const uint32_t level = (log2 + 1) >> 1;
    return level < levelCount ? level : levelCount;
}

void rasterShapesAddGrey(TexgenKernelCall* call) {
    bandRasterShapes<false, false>(call);
}

void rasterShapesMaxGrey(TexgenKernelCall* call) {
    bandRasterShapes<false, true>(call);
}

void rasterShapesAddColour(TexgenKernelCall* call) {
    bandRasterShapes<true, false>(call);
}

void rasterShapesMaxColour(TexgenKernelCall* call) {
    bandRasterShapes<true, true>(call);
}

void rasterSubImages(TexgenKernelCall* call) {
    const TexgenKernelJob* job = call->job;
    BandStrip strip{};
    const PatternDrawRecord* records = nullptr;
    size_t count = 0;
    // Parameter 6 is the index of the pyramid's pointer and is range-checked before the lookup.
    // Parameter 4 is a level limit in this kernel, whereas the shape kernels read it as the shape
    // kind.
    if ((call->phase & kPhaseRange) == 0 || !bandStripOf(job, &strip) ||
        !bandRecordsOf(job, &records, &count) || job->params[6] >= kKernelParamPointers ||
        job->paramPointers[job->params[6]] == nullptr) {
        return;
    }
    const auto* pyramid = static_cast<const PatternPyramid*>(job->paramPointers[job->params[6]]);
    // Bit 0 of the mode word set: a lane mask of zeros, which selects the saturating add.
    const bool addGrey = (job->params[5] & 1) != 0;
    for (size_t r = 0; r < count; ++r) {
        bandDrawSubImageRecord(job, *pyramid, records[r], strip, addGrey);
    }
}

// For variants 0 to 3, bit 0 selects the maximum and bit 1 colour. Variants 4 and 6 share one
// kernel because it reads the format and mode from the job; other numbers get the empty kernel.
TexgenKernel bandRasterKernelForVariant(uint32_t variant) {
    switch (variant) {
    case 0:
        return rasterShapesAddGrey;
    case 1:
        return rasterShapesMaxGrey;
    case 2:
        return rasterShapesAddColour;
    case 3:
        return rasterShapesMaxColour;
    case 4:
    case 6:
        return rasterSubImages;
    default:
        return texgenEmptyKernel;
    }
}

} // namespace vireo
