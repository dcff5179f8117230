// Gradient warps: the set-up keeps the parameters and the clamp bits, each range walks its blocks tile row
// by tile row, takes the map's backward differences and gathers the source at 1/16-pixel positions.

#include "proctex/kernels/GradientWarpKernels.h"

#include "core/containers/NumericHelpers.h"

#include <cstring>

namespace vireo {
namespace {

// The kernel's state from kKernelStateWord on.
struct GradientWarpState {
    float intensityX;
    float intensityY;
    float cosine;
    // Sine and its negation are both kept so the turn in gradientWarpDisplacement is written as
    // sums of products. Setup fills every field, and the range phase only reads them.
    float sine;
    float minusSine;
    uint32_t clampFlags;
};
// The state shares the job's parameter array, so a new field that outgrew the words after
// kKernelStateWord would write past its end.
static_assert(sizeof(GradientWarpState) <= (kKernelParamWords - kKernelStateWord) * 4, "fits");

GradientWarpState* gradientWarpState(TexgenKernelJob* job) {
    return reinterpret_cast<GradientWarpState*>(job->params + kKernelStateWord);
}

float gradientWarpFloat(const TexgenKernelJob* job, uint32_t word) {
    float value;
    std::memcpy(&value, &job->params[word], 4);
    return value;
}

// Builds the state in a local and copies it last, so every parameter is read before any state word
// is written. Without rotation, the cosine and sine words are not read and an angle of zero is
// stored.
void gradientWarpSetup(TexgenKernelJob* job, bool rotated) {
    GradientWarpState state;
    state.intensityX = gradientWarpFloat(job, kGradientWarpIntensityX);
    state.intensityY = gradientWarpFloat(job, kGradientWarpIntensityY);
    state.cosine = rotated ? gradientWarpFloat(job, kGradientWarpCosine) : 1.0f;
    state.sine = rotated ? gradientWarpFloat(job, kGradientWarpSine) : 0.0f;
    state.minusSine = -state.sine;
    state.clampFlags = job->hint & (kTileClampX | kTileClampY);
    std::memcpy(gradientWarpState(job), &state, sizeof(state));
}

// One axis of the source: a 1/16-pixel position wrapped modulo the side or held inside it, and the pixel
// after an integer position.
struct GradientWarpAxis {
    uint32_t log2Side;
    bool clamp;

    // The side is a power of two, so the mask also wraps negative positions: with a side of 256,
    // last is 4095 and u = -1 becomes 4095, pixel 255 with fraction 15. Clamping stops at the same
    // 4095, where next repeats pixel 255 and the blend returns that pixel unchanged.
    int64_t position(int64_t u) const {
        int64_t last = (int64_t(16) << log2Side) - 1;
        if (clamp) {
            return u < 0 ? 0 : (u > last ? last : u);
        }
        return u & last;
    }
    // Expects a pixel already inside the side, as position leaves it.
    uint32_t next(uint32_t pixel) const {
        uint32_t side = 1u << log2Side;
        return clamp ? (pixel + 1 < side ? pixel + 1 : pixel) : (pixel + 1) & (side - 1);
    }
};

// The bisection blend of lo and hi by a 4-bit fraction: halve the interval four times, keeping the upper
// half where the bit is set.
inline uint32_t gradientWarpBisect(uint32_t lo, uint32_t hi, uint32_t fraction) {
    for (uint32_t bit = 8; bit != 0; bit >>= 1) {
        uint32_t mid = (lo + hi + 1) >> 1;
        if ((fraction & bit) != 0) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// The map wrapped by its own size, with the edge repeated on a clamped axis.
struct GradientWarpMap {
    const uint16_t* pixels;
    uint32_t log2Width;
    uint32_t widthMask;
    uint32_t heightMask;

    // An x or y of 0 minus 1 wraps to the largest unsigned value, which the mask turns into the
    // last column or row. Clamping is left to the caller.
    int32_t at(uint32_t x, uint32_t y) const {
        return pixels[tiledPixelIndex(x & widthMask, y & heightMask, log2Width)];
    }
};

// The displacement of pixel (x, y) in 1/16 pixel.
template <bool Rotated>
inline void gradientWarpDisplacement(const GradientWarpState& state, const GradientWarpMap& map, uint32_t x,
                                     uint32_t y, int64_t* dx, int64_t* dy) {
    int32_t centre = map.at(x, y);
    // On a clamped axis the first column or row is its own neighbour, so its slope there is 0.
    bool ownLeft = x == 0 && (state.clampFlags & kTileClampX) != 0;
    bool ownUpper = y == 0 && (state.clampFlags & kTileClampY) != 0;
    auto gx = static_cast<float>(centre - (ownLeft ? centre : map.at(x - 1, y)));
    auto gy = static_cast<float>(centre - (ownUpper ? centre : map.at(x, y - 1)));
    if (Rotated) {
        // The turn comes before the scaling, so the intensities act along the turned axes. For the
        // plain form, a slope of 100 at intensity 0.5 gives 50, or 3 pixels and 2/16.
        float turnedX = state.cosine * gx + state.minusSine * gy;
        float turnedY = state.sine * gx + state.cosine * gy;
        *dx = truncateToInt(turnedX * state.intensityX);
        *dy = truncateToInt(turnedY * state.intensityY);
    } else {
        *dx = truncateToInt(gx * state.intensityX);
        *dy = truncateToInt(gy * state.intensityY);
    }
}

template <bool Colour>
inline void gradientWarpSample(const TexgenImage* source, const GradientWarpAxis& axisX,
                               const GradientWarpAxis& axisY, int64_t u, int64_t v, uint8_t* out) {
    // Positions must be brought inside first: the shifts and masks below then give valid pixels
    // and fractions. At x = 10 with dx = 50, u is 210, so x0 is 13 and fu is 2.
    u = axisX.position(u);
    v = axisY.position(v);
    auto x0 = static_cast<uint32_t>(u >> 4);
    auto y0 = static_cast<uint32_t>(v >> 4);
    uint32_t x1 = axisX.next(x0);
    uint32_t y1 = axisY.next(y0);
    auto fu = static_cast<uint32_t>(u & 15);
    auto fv = static_cast<uint32_t>(v & 15);
    uint32_t b = source->log2Width;
    uint32_t i00 = tiledPixelIndex(x0, y0, b), i10 = tiledPixelIndex(x1, y0, b);
    uint32_t i01 = tiledPixelIndex(x0, y1, b), i11 = tiledPixelIndex(x1, y1, b);
    if (Colour) {
        const uint8_t* p = source->pixels;
        for (uint32_t k = 0; k < 4; ++k) {
            // Rows are blended before columns, and the order matters because each halving rounds
            // up: at half fractions, rows (1, 0) and (1, 2) give 2 this way but 1 with columns
            // first.
            uint32_t top = gradientWarpBisect(p[4 * i00 + k], p[4 * i10 + k], fu);
            uint32_t bottom = gradientWarpBisect(p[4 * i01 + k], p[4 * i11 + k], fu);
            out[k] = static_cast<uint8_t>(gradientWarpBisect(top, bottom, fv));
        }
    } else {
        const auto* p = reinterpret_cast<const uint16_t*>(source->pixels);
        uint32_t top = gradientWarpBisect(p[i00], p[i10], fu);
        uint32_t bottom = gradientWarpBisect(p[i01], p[i11], fu);
        auto value = static_cast<uint16_t>(gradientWarpBisect(top, bottom, fv));
        std::memcpy(out, &value, 2);
    }
}

template <bool Colour, bool Rotated> void gradientWarpRange(TexgenKernelCall* call) {
    TexgenKernelJob* job = call->job;
    const GradientWarpState& state = *gradientWarpState(job);
    TexgenImage* destination = job->images[kKernelImageDestination];
    const TexgenImage* source = job->images[kGradientWarpSource];
    const TexgenImage* mapImage = job->images[kGradientWarpMap];
    constexpr uint32_t kPixelBytes = Colour ? 4 : 2;
    // Only the pixel pointers are tested; the three image slots themselves must be filled.
    if (destination->pixels == nullptr || source->pixels == nullptr || mapImage->pixels == nullptr) {
        return; // an absent input leaves the destination as it was
    }
    GradientWarpMap map{reinterpret_cast<const uint16_t*>(mapImage->pixels), mapImage->log2Width,
                        (1u << mapImage->log2Width) - 1, (1u << mapImage->log2Height) - 1};
    GradientWarpAxis axisX{source->log2Width, (state.clampFlags & kTileClampX) != 0};
    GradientWarpAxis axisY{source->log2Height, (state.clampFlags & kTileClampY) != 0};
    // Destination, source and map are each indexed with their own width. Coordinates are not
    // scaled between them, so a smaller source repeats or holds its edge.
    uint32_t b = destination->log2Width;
    // Source pixels are gathered from anywhere while the destination is being written, so the two
    // must not share storage.
    texgenForEachRangePixel(call, [&](uint32_t x, uint32_t y) {
        uint8_t* out = destination->pixels + size_t(tiledPixelIndex(x, y, b)) * kPixelBytes;
        int64_t dx = 0;
        int64_t dy = 0;
        gradientWarpDisplacement<Rotated>(state, map, x, y, &dx, &dy);
        gradientWarpSample<Colour>(source, axisX, axisY, 16 * int64_t(x) + dx, 16 * int64_t(y) + dy, out);
    });
}

// Setup comes first so that one call carrying both phases works; a call with the range phase alone
// relies on state left in the job by an earlier setup.
template <bool Colour, bool Rotated> void gradientWarpKernel(TexgenKernelCall* call) {
    if ((call->phase & kPhaseSetup) != 0) {
        gradientWarpSetup(call->job, Rotated);
    }
    if ((call->phase & kPhaseRange) != 0) {
        gradientWarpRange<Colour, Rotated>(call);
    }
}

} // namespace

void warpByGradientGrey(TexgenKernelCall* call) {
    gradientWarpKernel<false, false>(call);
}

void warpByGradientColour(TexgenKernelCall* call) {
    gradientWarpKernel<true, false>(call);
}

void warpByRotatedGradientGrey(TexgenKernelCall* call) {
    gradientWarpKernel<false, true>(call);
}

void warpByRotatedGradientColour(TexgenKernelCall* call) {
    gradientWarpKernel<true, true>(call);
}

} // namespace vireo
