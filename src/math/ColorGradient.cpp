/*
 * Keeps colour and alpha keys as two separately sorted lists of 16-bit times over shared key
 * words, and blends between neighbouring keys with integer arithmetic. The setters quantise, sort
 * and then repair short lists, while repairKeys restores counts but does not sort. evaluate and
 * buildEvaluationTable rely on ascending times, and the table takes its colours from evaluate so
 * that both agree at the key times.
 */
#include "math/ColorGradient.h"

#include "core/containers/NumericHelpers.h"

#include <utility>

namespace vireo {

namespace {

constexpr uint32_t kGradientLowLanes = 0x00ff00ffu;
constexpr uint32_t kGradientHighLanes = 0xff00ff00u;

// The cast turns a negative count into a huge one, so -1 yields 8 and the caller's array must then
// hold eight keys.
inline uint32_t gradientLimitCount(int count) {
    const uint32_t n = static_cast<uint32_t>(count);
    return n > kMaxGradientKeys ? kMaxGradientKeys : n;
}

// Blend of two packed colours by w (0 to 256), two channels at a time in the 0x00ff00ff lanes.
inline uint32_t gradientBlend(uint32_t c0, uint32_t c1, uint32_t w) {
    // A negative difference wraps modulo 2^32 and the masks on return remove the spill. With r
    // from 255 to 0 and w 128, the shifted product is 2^24 - 128; adding 255 leaves 127 in the low
    // byte.
    const uint32_t low =
        (c0 & kGradientLowLanes) + ((((c1 & kGradientLowLanes) - (c0 & kGradientLowLanes)) * w) >> 8);
    // These lanes are moved down 8 bits before the multiplication, so the 8 fraction bits of w
    // carry the product back into place without overflowing the word first.
    const uint32_t high = (c0 & kGradientHighLanes) +
                          ((((c1 >> 8) & kGradientLowLanes) - ((c0 & kGradientHighLanes) >> 8)) * w);
    return (low & kGradientLowLanes) | (high & kGradientHighLanes);
}

// Needs t0 <= q <= t1. The shifted difference is at most 65535 * 65536, which still fits 32 bits.
// At q = t1 the result is 256, so the second key is reached exactly; for q 32768 between 0 and
// 65535 it is 128.
inline uint32_t gradientWeight(uint32_t q, uint32_t t0, uint32_t t1) {
    uint32_t span = t1 - t0;
    if (span == 0) {
        span = 1;
    }
    return (((q - t0) << 16) / span) >> 8;
}

// Gnome sort of 32-bit values, ascending.
void gradientSortTimes(uint32_t* values, uint32_t count) {
    uint32_t i = 0;
    // Written as i + 1 < count so that a count of 0 ends at once; count - 1 would wrap.
    while (i + 1 < count) {
        if (values[i + 1] < values[i]) {
            std::swap(values[i], values[i + 1]);
            if (i > 0) {
                --i;
            }
        } else {
            ++i;
        }
    }
}

// Fewer than two colour keys become two of the first key's colour at times 0 and 1.
void gradientRepairColorKeys(ColorGradient& g) {
    if (g.colorKeyCount > kMaxGradientKeys) {
        g.colorKeyCount = kMaxGradientKeys;
    }
    // A count of 0 also lands here and takes whatever colour keys[0] already held. A single key
    // loses its own time, since a constant colour needs only the two end points.
    if (g.colorKeyCount < 2) {
        g.colorKeyCount = 2;
        g.keys[1].r = g.keys[0].r;
        g.keys[1].g = g.keys[0].g;
        g.keys[1].b = g.keys[0].b;
        g.colorTimes[0] = 0;
        g.colorTimes[1] = 65535;
    }
}

void gradientRepairAlphaKeys(ColorGradient& g) {
    if (g.alphaKeyCount > kMaxGradientKeys) {
        g.alphaKeyCount = kMaxGradientKeys;
    }
    // Only the a bytes are copied, so colour key 1 in the same word stays as it was.
    if (g.alphaKeyCount < 2) {
        g.alphaKeyCount = 2;
        g.keys[1].a = g.keys[0].a;
        g.alphaTimes[0] = 0;
        g.alphaTimes[1] = 65535;
    }
}

} // namespace

uint16_t quantizeUnitToUInt16(float t) {
    // The negated test also catches NaN, which would otherwise reach the integer conversion. For
    // example, 0.5 gives 32767.5 + 0.5 = 32768.
    if (!(t > 0.0f)) {
        t = 0.0f;
    }
    if (t > 1.0f) {
        t = 1.0f;
    }
    return static_cast<uint16_t>(t * 65535.0f + 0.5f);
}

ColorGradient::ColorGradient() {
    for (int i = 0; i < kMaxGradientKeys; ++i) {
        const uint8_t v = i < 2 ? 255 : 0;
        keys[i] = {v, v, v, v};
        colorTimes[i] = 0;
        alphaTimes[i] = 0;
    }
    colorTimes[1] = 65535;
    alphaTimes[1] = 65535;
    colorKeyCount = 2;
    alphaKeyCount = 2;
}

void ColorGradient::setColorKeys(const GradientColorKey* colorKeys, int count) {
    const uint32_t n = gradientLimitCount(count);
    for (uint32_t i = 0; i < n; ++i) {
        keys[i].r = unitFloatToByte(colorKeys[i].color.r);
        keys[i].g = unitFloatToByte(colorKeys[i].color.g);
        keys[i].b = unitFloatToByte(colorKeys[i].color.b);
        colorTimes[i] = quantizeUnitToUInt16(colorKeys[i].time);
    }
    colorKeyCount = static_cast<uint8_t>(n);
    // Gnome sort by time; only the r, g, b bytes move with the times.
    uint32_t i = 0;
    while (n >= 2 && i + 1 < n) {
        // The strict comparison leaves keys with equal quantised times in the caller's order,
        // which keeps the two sides of a hard colour step in place and lets the loop end.
        if (colorTimes[i + 1] < colorTimes[i]) {
            std::swap(colorTimes[i], colorTimes[i + 1]);
            std::swap(keys[i].r, keys[i + 1].r);
            std::swap(keys[i].g, keys[i + 1].g);
            std::swap(keys[i].b, keys[i + 1].b);
            if (i > 0) {
                --i;
            }
        } else {
            ++i;
        }
    }
    gradientRepairColorKeys(*this);
}

void ColorGradient::setAlphaKeys(const GradientAlphaKey* alphaKeys, int count) {
    const uint32_t n = gradientLimitCount(count);
    for (uint32_t i = 0; i < n; ++i) {
        keys[i].a = unitFloatToByte(alphaKeys[i].alpha);
        alphaTimes[i] = quantizeUnitToUInt16(alphaKeys[i].time);
    }
    alphaKeyCount = static_cast<uint8_t>(n);
    uint32_t i = 0;
    while (n >= 2 && i + 1 < n) {
        if (alphaTimes[i + 1] < alphaTimes[i]) {
            std::swap(alphaTimes[i], alphaTimes[i + 1]);
            std::swap(keys[i].a, keys[i + 1].a);
            if (i > 0) {
                --i;
            }
        } else {
            ++i;
        }
    }
    gradientRepairAlphaKeys(*this);
}

void ColorGradient::setKeys(const GradientColorKey* colorKeys, int colorCount,
                            const GradientAlphaKey* alphaKeys, int alphaCount) {
    // The two calls write separate bytes, times and counts, so neither disturbs the other.
    setColorKeys(colorKeys, colorCount);
    setAlphaKeys(alphaKeys, alphaCount);
}

void ColorGradient::repairKeys() {
    gradientRepairColorKeys(*this);
    gradientRepairAlphaKeys(*this);
}

ColorRGBA32 ColorGradient::evaluate(float t) const {
    uint32_t result = 0xffffffffu;
    const uint32_t q0 = quantizeUnitToUInt16(t);
    // Counts are limited so damaged data never reads past the eighth key.
    const uint32_t n = colorKeyCount > kMaxGradientKeys ? kMaxGradientKeys : colorKeyCount;
    const uint32_t m = alphaKeyCount > kMaxGradientKeys ? kMaxGradientKeys : alphaKeyCount;

    if (n > 1) {
        // Clamping to the first and last key time holds the end colours outside the keys and makes
        // sure the loop finds a segment when the times ascend.
        uint32_t q = q0;
        if (q < colorTimes[0]) {
            q = colorTimes[0];
        }
        if (q > colorTimes[n - 1]) {
            q = colorTimes[n - 1];
        }
        for (uint32_t i = 1; i < n; ++i) {
            if (q <= colorTimes[i]) {
                const uint32_t w = gradientWeight(q, colorTimes[i - 1], colorTimes[i]);
                result = gradientBlend(keys[i - 1].toWord(), keys[i].toWord(), w);
                break;
            }
        }
    }
    // The colour blend has also mixed the a bytes of the colour segment, which may not be the
    // right alpha segment, so the top byte is replaced here.
    if (m > 1) {
        uint32_t q = q0;
        if (q < alphaTimes[0]) {
            q = alphaTimes[0];
        }
        if (q > alphaTimes[m - 1]) {
            q = alphaTimes[m - 1];
        }
        for (uint32_t i = 1; i < m; ++i) {
            if (q <= alphaTimes[i]) {
                const int32_t w = static_cast<int32_t>(gradientWeight(q, alphaTimes[i - 1], alphaTimes[i]));
                const int32_t a0 = keys[i - 1].a;
                const int32_t a1 = keys[i].a;
                // The signed shift rounds negative steps down, as the packed blend does: 255 to 0
                // at w 128 gives 255 - 128 = 127.
                const uint32_t a = static_cast<uint32_t>(a0 + (((a1 - a0) * w) >> 8)) & 0xffu;
                result = (result & 0x00ffffffu) | (a << 24);
                break;
            }
        }
    }
    return ColorRGBA32::fromWord(result);
}

void ColorGradient::buildEvaluationTable(ColorGradientTable& out) const {
    const uint32_t n = colorKeyCount > kMaxGradientKeys ? kMaxGradientKeys : colorKeyCount;
    const uint32_t m = alphaKeyCount > kMaxGradientKeys ? kMaxGradientKeys : alphaKeyCount;
    uint32_t count = 0;
    for (uint32_t i = 0; i < n; ++i) {
        out.times[count++] = colorTimes[i];
    }
    for (uint32_t i = 0; i < m; ++i) {
        out.times[count++] = alphaTimes[i];
    }
    // Remove duplicates: a later equal entry is replaced by the last one, which is then examined again.
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t j = k + 1;
        while (j < count) {
            if (out.times[j] == out.times[k]) {
                out.times[j] = out.times[count - 1];
                --count;
            } else {
                ++j;
            }
        }
    }
    gradientSortTimes(out.times, count);
    for (uint32_t j = 0; j < count; ++j) {
        // Dividing by 65535 and quantising again inside evaluate returns the same 16-bit time, so
        // each entry is sampled exactly at its key.
        out.colors[j] = evaluate(static_cast<float>(out.times[j]) / 65535.0f).toWord();
    }
    out.count = count;
    out.reciprocals[0] = 0;
    for (uint32_t j = 1; j < count; ++j) {
        uint32_t span = out.times[j] - out.times[j - 1];
        if (span == 0) {
            span = 1;
        }
        // The added 1 makes up for the truncated division, so span times reciprocal exceeds 2^24.
        // A span of 65535 gives 256 + 1 = 257.
        out.reciprocals[j] = (1u << 24) / span + 1;
    }
}

} // namespace vireo
