// The HSL adjustment: each pixel to hue, saturation and lightness, shifted, and back. Hue is kept in 1/65536
// of a turn and saturation in 1/256 between the steps, so the round trip adds no error beyond the final
// rounding of each channel.

#include "proctex/kernels/HslKernel.h"

#include <cstring>

namespace vireo {
namespace {

constexpr int32_t kHslTurn = 65536;      // one turn of hue
constexpr int32_t kHslThird = 21845;     // a third of a turn (green's sector base)
constexpr int32_t kHslTwoThirds = 43691; // blue's sector base
constexpr int32_t kHslSixth = 10923;     // where the triangle's rising ramp ends
constexpr int32_t kHslHalf = 32768;      // where its falling ramp starts
constexpr int32_t kHslFixedOne = 256;    // saturation fraction bits
constexpr int32_t kHslMaxSaturation = 255 * kHslFixedOne;

// The kernel state: the three shifts.
struct HslState {
    uint32_t hueShift;
    int32_t saturationShift;
    int32_t lightnessShift;
};
static_assert(sizeof(HslState) <= (kKernelParamWords - kKernelStateWord) * 4, "fits the parameter area");

HslState* hslState(TexgenKernelJob* job) {
    return reinterpret_cast<HslState*>(job->params + kKernelStateWord);
}

int32_t hslClamp(int32_t v, int32_t low, int32_t high) {
    return v < low ? low : (v > high ? high : v);
}

// Saturation in 1/256: C 255 / (2 L) up to L = 127, C 255 / (2 (255 - L)) above, rounded, at most 255.
int32_t hslSaturation(int32_t chroma, int32_t lightness) {
    const int32_t denominator = lightness <= 127 ? 2 * lightness : 2 * (255 - lightness);
    if (denominator == 0) {
        return chroma > 0 ? kHslMaxSaturation : 0;
    }
    const int32_t s = (chroma * 255 * kHslFixedOne + denominator / 2) / denominator;
    return s < kHslMaxSaturation ? s : kHslMaxSaturation;
}

// Hue in 1/65536 turn: the largest channel's sector base plus the difference of the other two in sixths.
int32_t hslHue(int32_t red, int32_t green, int32_t blue, int32_t high, int32_t chroma) {
    int32_t base = 0;
    int32_t difference = green - blue;
    if (high != red) {
        if (high == green) {
            base = kHslThird;
            difference = blue - red;
        } else {
            base = kHslTwoThirds;
            difference = red - green;
        }
    }
    if (chroma == 0) {
        return base;
    }
    const int32_t scaled = difference * kHslTurn;
    const int32_t step = (scaled >= 0 ? scaled + 3 * chroma : scaled - 3 * chroma) / (6 * chroma);
    return (base + step) & (kHslTurn - 1);
}

// The HSL triangle at hue t (1/65536 turn), in 1/65536: rising over the first sixth, 1 to the half, falling
// to two thirds, 0 after.
int64_t hslTriangle(int32_t t) {
    if (t < kHslSixth) {
        return 6 * int64_t(t);
    }
    if (t < kHslHalf) {
        return kHslTurn;
    }
    const int64_t falling = 4 * int64_t(kHslTurn) - 6 * int64_t(t);
    return falling > 0 ? falling : 0;
}

} // namespace

void adjustHslPixel(const uint8_t* source, uint8_t* destination, uint32_t hueShift, int32_t saturationShift,
                    int32_t lightnessShift) {
    const int32_t red = source[0];
    const int32_t green = source[1];
    const int32_t blue = source[2];
    const int32_t high = red > green ? (red > blue ? red : blue) : (green > blue ? green : blue);
    const int32_t low = red < green ? (red < blue ? red : blue) : (green < blue ? green : blue);
    const int32_t chroma = high - low;
    const int32_t lightness = (high + low + 1) >> 1;
    const int32_t saturation = hslSaturation(chroma, lightness);
    const int32_t hue = hslHue(red, green, blue, high, chroma);
    const int32_t shiftedHue = (hue + static_cast<int32_t>((hueShift & 0xFF) << 8)) & (kHslTurn - 1);
    const int32_t shiftedSaturation =
        hslClamp(saturation + saturationShift * kHslFixedOne, 0, kHslMaxSaturation);
    const int32_t shiftedLightness = hslClamp(lightness + lightnessShift, 0, 255);
    // Half the chroma and the floor m, in 1/65536 of a channel unit.
    const int32_t reach =
        shiftedLightness < 255 - shiftedLightness ? shiftedLightness : 255 - shiftedLightness;
    const int64_t half = int64_t(shiftedSaturation) * reach;
    const int64_t floor = int64_t(shiftedLightness) * kHslTurn - half;
    const int32_t offsets[3] = {kHslThird, 0, kHslTurn - kHslThird};
    for (int c = 0; c < 3; ++c) {
        const int32_t t = (shiftedHue + offsets[c]) & (kHslTurn - 1);
        const int64_t value = floor + ((2 * half * hslTriangle(t)) >> 16);
        destination[c] =
            static_cast<uint8_t>(hslClamp(static_cast<int32_t>((value + kHslTurn / 2) >> 16), 0, 255));
    }
    destination[3] = source[3];
}

void adjustHsl(TexgenKernelCall* call) {
    TexgenKernelJob* job = call->job;
    if ((call->phase & kPhaseSetup) != 0) {
        const uint32_t word = job->params[0];
        HslState* state = hslState(job);
        state->hueShift = word & 0xFF;
        state->saturationShift = static_cast<int8_t>((word >> 8) & 0xFF);
        state->lightnessShift = static_cast<int8_t>((word >> 16) & 0xFF);
    }
    if ((call->phase & kPhaseBlock) == 0 || call->blockData[0] == nullptr || call->blockData[1] == nullptr) {
        return;
    }
    const HslState& state = *hslState(job);
    const uint8_t* source = call->blockData[1];
    uint8_t* destination = call->blockData[0];
    for (uint32_t i = 0; i < kBlockPixels; ++i) {
        adjustHslPixel(source + 4 * i, destination + 4 * i, state.hueShift, state.saturationShift,
                       state.lightnessShift);
    }
}

} // namespace vireo
