#include "audio-engine/SpatialPanning.h"

#include "audio-engine/SpeakerGainMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// Output rows sent to the voice and speakers panned in the ring, by speaker mode.
void spatialSpeakerCounts(int32_t mode, int32_t* rows, int32_t* panned) {
    // Where rows exceeds panned, one row is the low-frequency speaker, which has no place in the
    // ring; computeSpatialGains uses that difference to decide whether the row may sound. Unknown
    // modes give 0 for both.
    switch (mode) {
    case 2:
    case 1000:
        *rows = 2, *panned = 2;
        break;
    case 3:
        *rows = 4, *panned = 4;
        break;
    case 4:
        *rows = 5, *panned = 5;
        break;
    case 5:
    case 7:
        *rows = 6, *panned = 5;
        break;
    case 6:
    case 8:
        *rows = 8, *panned = 7;
        break;
    default:
        *rows = 0, *panned = 0;
        break;
    }
}

// How far each channel of an n-channel source turns from the source's direction, in halves of the spread.
float spatialSpreadFactor(int32_t channels, int32_t c) {
    // A positive factor turns a channel towards the left (negative x), a negative one towards the
    // right, and 0 leaves it on the source's direction.
    static const float four[4] = {1.0f, -1.0f, 0.0f, 0.0f};
    static const float six[6] = {0.5f, -0.5f, 0.0f, 0.0f, 1.0f, -1.0f};
    static const float eight[8] = {kSpread8Front, -kSpread8Front, 0.0f,         0.0f,
                                   1.0f,          -1.0f,          kSpread8Side, -kSpread8Side};
    if (channels == 4)
        return four[c];
    if (channels == 6)
        return six[c];
    if (channels == 8)
        return eight[c];
    // Spaces the channels evenly from 1 to -1: three channels get 1, 0 and -1. It needs at least
    // two channels, which the caller ensures by handling a single one itself.
    return 1.0f - 2.0f * float(c) / float(channels - 1);
}

bool spatialInRing(const AudioSpeakerSet& set, int32_t speaker) {
    for (int32_t i = 0; i < kSpeakerCount && set.sorted[i]; ++i)
        if (set.sorted[i]->index == speaker)
            return true;
    return false;
}

// Pans channel c at direction (x, y), pseudo-angle o, between the two ring speakers that enclose it.
void spatialPanChannel(const AudioSpeakerSet& set, int32_t panned, float x, float y, float o, int32_t c,
                       SpatialGains* out) {
    const int32_t ring = set.ringLength();
    // With no speaker in the ring the channel's gains stay at zero.
    if (ring == 0)
        return;
    if (ring == 1) {
        out->gains[set.sorted[0]->index][c] = 1.0f;
        return;
    }
    for (int32_t j = 1; j <= panned; ++j) {
        const AudioSpeaker* left = j - 1 < kSpeakerCount ? set.sorted[j - 1] : nullptr;
        if (!left) {
            // The ring is shorter than the speaker mode expects: every ring speaker plays the channel.
            for (int32_t i = 0; i < ring; ++i)
                out->gains[set.sorted[i]->index][c] = 1.0f;
            return;
        }
        // The last pair closes the ring back to its first speaker, also when the ring is shorter
        // than panned. So the fallback above is reached only if no pair encloses the direction.
        const AudioSpeaker* right =
            (j == panned || j >= kSpeakerCount || !set.sorted[j]) ? set.sorted[0] : set.sorted[j];
        if (left->pseudoAngle == right->pseudoAngle)
            continue;
        float end = right->pseudoAngle;
        if (end < left->pseudoAngle)
            end += 8.0f;
        // Handles the pair that straddles the wrap. With left at 7 and right at 1, end becomes 9,
        // and an angle of 0.5 is found as 8.5. The upper bound is open, so a direction exactly on
        // a speaker belongs to the pair that starts there.
        const bool inside =
            (left->pseudoAngle <= o && o < end) || (left->pseudoAngle <= o + 8.0f && o + 8.0f < end);
        if (!inside)
            continue;
        const float lx = left->direction[0], ly = left->direction[2];
        const float mx = right->direction[0], my = right->direction[2];
        // Cross products that solve source = a * left + b * right, up to a common factor. Dividing
        // by norm makes the squared gains add up to 1, and sideSign makes them positive. With
        // speakers at (-0.707, 0.707) and (0.707, 0.707) and a source at (0, 1), u and w are both
        // -0.707 and sideSign is -1, so each speaker gets 0.707.
        const float u = x * my - y * mx, w = y * lx - x * ly;
        const float norm = std::sqrt(u * u + w * w);
        if (left->paired && norm > 0.0f) {
            const float k = left->sideSign / norm;
            out->gains[left->index][c] = u * k;
            out->gains[right->index][c] = w * k;
        } else {
            // For opposite speakers the two cross products are equal and cannot tell the sides
            // apart, so the projection on the left speaker is used. The gains differ by q, and
            // their squares add up to half of kPairPowerConstant unless the root is held at 0.
            const float q = y * ly + x * lx;
            const float h = std::sqrt(std::max(0.0f, kPairPowerConstant - q * q));
            out->gains[left->index][c] = (q + h) * 0.5f;
            out->gains[right->index][c] = (h - q) * 0.5f;
        }
        return;
    }
}

// Row 3 is left out, so the blends that loop over this list leave that row's gains alone.
constexpr int32_t kSpatialPannedRows[7] = {0, 1, 2, 4, 5, 6, 7};

} // namespace

float audioPseudoAngle(float x, float z) {
    // A point at the centre has no direction; returning here also keeps both divisions below from
    // dividing by zero.
    if (x == 0.0f && z == 0.0f)
        return 0.0f;
    // The divisor is the larger component, so the quotient stays within -1 to 1 and each branch
    // covers a quarter turn, 2 units wide. Only the ratio counts, so the vector need not be
    // normalised.
    if (std::fabs(x) <= std::fabs(z)) {
        float a = x / std::fabs(z) + kPseudoAngleFront;
        return z < 0.0f ? kPseudoAngleRearMirror - a : a;
    }
    float a = kPseudoAngleRight - z / std::fabs(x);
    return x < 0.0f ? kPseudoAngleLeftMirror - a : a;
}

// ---- speakers ----

AudioSpeakerSet::AudioSpeakerSet() {
    // Has to run before applyLayout, which sets only the speakers its layout names; the others
    // need these default places.
    placeDefaults();
    outputChannels = 0;
    applyLayout(2, 2);
}

void AudioSpeakerSet::placeDefaults() {
    static const float places[kSpeakerCount][2] = {{-1, 1},  {1, 1},  {0, 1},  {0, 0},
                                                   {-1, -1}, {1, -1}, {-1, 0}, {1, 0}};
    for (int32_t i = 0; i < kSpeakerCount; ++i) {
        speakers[i].index = i;
        speakers[i].position[0] = places[i][0];
        speakers[i].position[1] = 0.0f;
        speakers[i].position[2] = places[i][1];
        speakers[i].pseudoAngle = audioPseudoAngle(places[i][0], places[i][1]);
        speakers[i].active = true;
    }
}

bool AudioSpeakerSet::applyLayout(int32_t newLayout, int32_t channels) {
    // Stored before the switch because sort reads both the layout and the channel count.
    layout = newLayout;
    outputChannels = channels;
    // Placing a speaker also switches it back on, undoing an earlier setPosition that made it
    // inactive. Speakers the layout does not name keep their place and state.
    auto place = [&](int32_t speaker, float x, float z) {
        AudioSpeaker& s = speakers[speaker];
        s.position[0] = x, s.position[1] = 0.0f, s.position[2] = z;
        s.pseudoAngle = audioPseudoAngle(x, z);
        s.active = true;
    };
    switch (newLayout) {
    case 0:
        return true;
    case 1:
        break;
    case 2:
    case 1000:
        // Left and right stand exactly opposite, so computeGeometry leaves them unpaired and they
        // are panned by projection.
        place(0, -1.0f, 0.0f);
        place(1, 1.0f, 0.0f);
        break;
    case 3:
        place(0, -1.0f, 1.0f), place(1, 1.0f, 1.0f), place(4, -1.0f, -1.0f), place(5, 1.0f, -1.0f);
        break;
    case 4:
    case 5:
    case 7:
        place(0, -1.0f, 1.0f), place(1, 1.0f, 1.0f), place(2, 0.0f, 1.0f), place(4, -1.0f, -1.0f),
            place(5, 1.0f, -1.0f);
        break;
    case 6:
    case 8:
        // Fronts at 30 degrees off centre, rears at 135 (speaker 4's x equals the rears' z).
        place(0, -0.5f, 0.8660254f), place(1, 0.5f, 0.8660254f), place(4, -0.70710677f, -0.70710677f),
            place(5, 0.70710677f, -0.70710677f), place(2, 0.0f, 1.0f), place(6, -1.0f, 0.0f),
            place(7, 1.0f, 0.0f);
        break;
    default:
        return false;
    }
    sort();
    return true;
}

AudioEngineResult AudioSpeakerSet::setPosition(int32_t speaker, float x, float z, bool active) {
    if (speaker < 0 || speaker >= kSpeakerCount)
        return kAudioResultInvalidParameter;
    AudioSpeaker& s = speakers[speaker];
    s.position[0] = x, s.position[1] = 0.0f, s.position[2] = z;
    s.active = active;
    s.pseudoAngle = audioPseudoAngle(x, z);
    // Rebuilds the ring at once, so an inactive speaker drops out of it and its neighbours become
    // a pair.
    sort();
    return kAudioResultOk;
}

void AudioSpeakerSet::sort() {
    // Layout 0 keeps whatever ring there is.
    if (layout == 0)
        return;
    for (AudioSpeaker*& entry : sorted)
        entry = nullptr;
    // Layout 3 uses speakers 0, 1, 4 and 5, so six indices must be searched even for four outputs,
    // and index 2 is skipped below. Other layouts stop at the channel count: two outputs look only
    // at speakers 0 and 1.
    const int32_t candidates = std::min(layout == 3 ? 6 : outputChannels, kSpeakerCount);
    bool taken[kSpeakerCount] = {};
    int32_t count = 0;
    for (int32_t round = 0; round < candidates; ++round) {
        int32_t best = -1;
        float bestAngle = kSpeakerSortStart;
        for (int32_t i = 0; i < candidates; ++i) {
            if (!speakers[i].active || i == kSpeakerLowFrequency || taken[i] || (layout == 3 && i == 2))
                continue;
            // The strict comparison lets the lower index come first when two speakers share an
            // angle.
            if (speakers[i].pseudoAngle < bestAngle)
                best = i, bestAngle = speakers[i].pseudoAngle;
        }
        if (best < 0)
            break;
        taken[best] = true;
        // The ring points into this object's own speakers, so a plain member-wise copy of the set
        // would still refer to the original's.
        sorted[count++] = &speakers[best];
    }
    computeGeometry();
}

int32_t AudioSpeakerSet::ringLength() const {
    int32_t n = 0;
    while (n < kSpeakerCount && sorted[n])
        ++n;
    return n;
}

void AudioSpeakerSet::computeGeometry() {
    const int32_t n = ringLength();
    auto aim = [](AudioSpeaker& s, float x, float z) {
        float length = std::sqrt(x * x + z * z);
        s.direction[0] = length > 0.0f ? x / length : 0.0f;
        s.direction[1] = 0.0f;
        s.direction[2] = length > 0.0f ? z / length : 0.0f;
        s.pseudoAngle = audioPseudoAngle(s.direction[0], s.direction[2]);
    };
    // Directions start again from the positions each time, so the re-aiming below does not pile up
    // over repeated calls.
    for (int32_t i = 0; i < n; ++i)
        aim(*sorted[i], sorted[i]->position[0], sorted[i]->position[2]);
    // Re-aim the first pair more than half a turn apart along the line between the two speakers.
    for (int32_t i = 0; i < n; ++i) {
        AudioSpeaker& current = *sorted[i];
        AudioSpeaker& next = *sorted[(i + 1) % n];
        const float a = current.pseudoAngle, b = next.pseudoAngle;
        // The second test covers the pair across the wrap: from 6 on to 3 the gap is 8 - 3 = 5,
        // more than half a turn. Aiming both along their connecting line makes them exactly
        // opposite. Only one gap in a ring can be that wide, hence the break.
        if (b - a > kSpeakerHalfCircle || (b < a && a - b < kSpeakerHalfCircle)) {
            const float dx = current.direction[0] - next.direction[0];
            const float dz = current.direction[2] - next.direction[2];
            aim(current, dx, dz);
            aim(next, -dx, -dz);
            break;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        AudioSpeaker& current = *sorted[i];
        const AudioSpeaker& next = *sorted[(i + 1) % n];
        current.paired = false;
        current.sideSign = 1.0f;
        if (current.pseudoAngle == next.pseudoAngle)
            continue;
        // Gaps of 3 and 5 both give 1, so the wrap needs no special case. Pairs close to half a
        // turn stay unpaired because the cross product of their directions nears zero, which
        // leaves the cross-product gains without a usable sign.
        const float e = std::fabs(std::fabs(next.pseudoAngle - current.pseudoAngle) - kSpeakerHalfCircle);
        if (e <= kSpeakerPairTolerance)
            continue;
        current.paired = true;
        // The sign of the cross product of the two directions, which spatialPanChannel uses to
        // make both gains positive for a source between them.
        current.sideSign =
            current.direction[0] * next.direction[2] - current.direction[2] * next.direction[0] > 0.0f
                ? 1.0f
                : -1.0f;
    }
}

// ---- 3D panning ----

AudioEngineResult spatialDirection(const float* position, const float* listenerPosition, const float* forward,
                                   const float* right, bool headRelative, bool mirrorZ, float* x, float* y) {
    float r[3], f[3], s[3];
    static const float kHeadRight[3] = {1.0f, 0.0f, 0.0f}, kHeadForward[3] = {0.0f, 0.0f, 1.0f};
    // A head-relative position is measured against fixed axes, and the listener's position and
    // vectors are then not read at all.
    for (int32_t k = 0; k < 3; ++k) {
        r[k] = headRelative ? position[k] : position[k] - listenerPosition[k];
        f[k] = headRelative ? kHeadForward[k] : forward[k];
        s[k] = headRelative ? kHeadRight[k] : right[k];
    }
    if (mirrorZ) {
        r[2] = -r[2];
        f[2] = -f[2];
    }
    const float length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    float d[3] = {0.0f, 0.0f, 0.0f};
    // A source exactly at the listener keeps a zero direction, which computeSpatialGains spreads
    // evenly over the ring.
    if (length > 0.0f)
        for (int32_t k = 0; k < 3; ++k)
            d[k] = r[k] / length;
    const float dx = d[0] * s[0] + d[1] * s[1] + d[2] * s[2];
    const float dy = d[0] * f[0] + d[1] * f[1] + d[2] * f[2];
    // Written as a negated test so that NaN fails it too; x and y are then left unset. The clamp
    // below trims rounding past 1, which acos in computeSpatialGains could not take.
    if (!(dx >= kDirectionMin && dx <= kDirectionMax && dy >= kDirectionMin && dy <= kDirectionMax))
        return kAudioResultInvalidDirection;
    *x = std::clamp(dx, -1.0f, 1.0f);
    *y = std::clamp(dy, -1.0f, 1.0f);
    return kAudioResultOk;
}

AudioEngineResult computeSpatialGains(const AudioSpeakerSet& speakers, const SpatialSource& source,
                                      SpatialGains* out) {
    *out = SpatialGains();
    if (source.channels < 1 || source.channels > kSpatialMaxChannels)
        return kAudioResultTooManyChannels;
    int32_t n = source.channels;
    const float x = source.hasDirection ? source.x : 0.0f, y = source.hasDirection ? source.y : 0.0f;
    const float kept = audioPseudoAngle(x, y);
    // Without a direction y is 0, so the angle reported is a scaled right angle.
    out->sourceAngle = std::acos(y) * kSourceAngleScale;
    const float s = source.spread * kSpreadScale;
    // A mono source with spread is panned as two channels, one to each side, and averaged back
    // into one at the end.
    const bool monoSpread = s != 0.0f && n == 1;
    if (monoSpread)
        n = 2;
    float px[kSpatialMaxChannels], py[kSpatialMaxChannels];
    for (int32_t c = 0; c < n; ++c) {
        if (s == 0.0f || n == 1) {
            px[c] = x, py[c] = y;
            continue;
        }
        // With factors 1 and -1, a spread of 60 degrees puts the two channels 30 degrees to the
        // left and right of the source.
        const float theta = spatialSpreadFactor(n, c) * s * 0.5f;
        px[c] = x * std::cos(theta) - y * std::sin(theta);
        py[c] = y * std::cos(theta) + x * std::sin(theta);
    }
    if (source.speakerMode == 0 || source.speakerMode == 1)
        return kAudioResultOk;
    int32_t rows = 0, panned = 0;
    spatialSpeakerCounts(source.speakerMode, &rows, &panned);
    const float t = source.panLevel;
    const float lowLevel = source.speakerMix[kSpeakerLowFrequency];
    // The low-frequency row sounds only if its speaker is active and the mode has such a row.
    // Channel 3 gets the full level, while the others fade with the pan level.
    const bool lowEnabled = speakers.speakers[kSpeakerLowFrequency].active && rows > panned;
    for (int32_t c = 0; c < n; ++c)
        out->gains[kSpeakerLowFrequency][c] = lowEnabled ? (c == 3 ? lowLevel : lowLevel * t) : 0.0f;
    if (t > 0.0f)
        for (int32_t c = 0; c < n; ++c) {
            if (px[c] == 0.0f && py[c] == 0.0f) {
                for (int32_t r : kSpatialPannedRows)
                    if (spatialInRing(speakers, r))
                        out->gains[r][c] = kEvenGain / float(panned);
                continue;
            }
            const float o = (px[c] == x && py[c] == y) ? kept : audioPseudoAngle(px[c], py[c]);
            spatialPanChannel(speakers, panned, px[c], py[c], o, c, out);
        }
    if (n < 2) {
        if (t < 1.0f) {
            auto& g = out->gains;
            if (source.levelMode == 0) {
                // Equal-power pan: 0 gives both sides about 0.707, and -1 gives left 1 and right
                // 0. The other rows have no 2D level in this mode, so they are only scaled by t.
                const float p = (source.pan + 1.0f) * 0.5f;
                g[0][0] = (1.0f - t) * std::sqrt(1.0f - p) + t * g[0][0];
                g[1][0] = (1.0f - t) * std::sqrt(p) + t * g[1][0];
                for (int32_t r : {2, 4, 5, 6, 7})
                    g[r][0] *= t;
            } else if (source.levelMode == 1) {
                for (int32_t r : kSpatialPannedRows)
                    g[r][0] = (1.0f - t) * source.speakerMix[r] + t * g[r][0];
            }
        }
        // Set after the blend and whatever the levelMode, so an unspread mono source keeps the
        // full low level instead of the one scaled by t.
        out->gains[kSpeakerLowFrequency][0] = lowLevel;
        out->speakerMixOnly = true;
        out->rows = rows;
        out->channels = 1;
        return kAudioResultOk;
    }
    // At full pan level, or with any other levelMode, the panned gains stand as they are.
    if (t < 1.0f && (source.levelMode == 0 || source.levelMode == 1)) {
        float levels[kSpeakerCount];
        if (source.levelMode == 1) {
            std::memcpy(levels, source.speakerMix, sizeof levels);
        } else {
            // A balance that only lowers the far side: a pan of 0.5 gives left 0.5 and right 1.
            const float left = std::min(1.0f, 1.0f - source.pan), right = std::min(1.0f, 1.0f + source.pan);
            // Two-channel input has levels on the front pair only, unless its order is
            // kInputOrderAlike; then the rear and side speakers follow their side as well.
            const bool plainPair = n == 2 && source.channelOrder != kInputOrderAlike;
            const float all[kSpeakerCount] = {left, right, 1, 1, left, right, left, right};
            const float pair[kSpeakerCount] = {left, right, 0, 0, 0, 0, 0, 0};
            std::memcpy(levels, plainPair ? pair : all, sizeof levels);
        }
        float matrix[kSpeakerCount * kSpatialMaxChannels] = {};
        int32_t columns = 0;
        buildSpeakerGainMatrix(levels[0], levels[1], levels[2], levels[3], levels[4], levels[5], levels[6],
                               levels[7], source.speakerMode, n, source.channelOrder, matrix, &columns);
        const int32_t matrixRows = speakerLayoutRows(source.speakerMode);
        for (int32_t r : kSpatialPannedRows)
            for (int32_t c = 0; c < n; ++c) {
                // Cells outside the matrix count as 0, so there the panned gain is merely scaled
                // by t.
                const float entry =
                    (columns > 0 && r < matrixRows && c < columns) ? matrix[r * columns + c] : 0.0f;
                // With t at 0.25, a matrix entry of 1 and a panned gain of 0.2, the result is 0.75
                // + 0.05 = 0.8.
                out->gains[r][c] = (1.0f - t) * entry + t * out->gains[r][c];
            }
    }
    if (monoSpread) {
        // Averages all rows, the low-frequency one included; its two channels hold the same value,
        // so it does not change.
        for (int32_t r = 0; r < kSpeakerCount; ++r)
            out->gains[r][0] = (out->gains[r][0] + out->gains[r][1]) * 0.5f;
        n = 1;
    }
    out->rows = rows;
    out->channels = n;
    return kAudioResultOk;
}

} // namespace vireo
