// The room reverb's network (ReverbCore.h): construction, delay-line management and block processing.
// A block latches every smoothed setting once; the settings that changed ramp linearly over the block and
// moved taps cross-fade from their old positions, so that no change clicks. A block in which nothing
// changed runs the plain form of the same loop.

#include "audio-engine/effects/ReverbCore.h"

#include "audio-engine/AudioEngineMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <xmmintrin.h>

namespace vireo {

namespace {

constexpr uint32_t kReverbMemoryType = 0x20;
constexpr float kReverbDefaultInputSmoothing = 1.0f;
constexpr float kReverbDefaultDamping = 1.0f;
constexpr float kReverbDefaultFeedbackGain = 0.5f;
// cos^3 of the default rotation's 45 degrees.
constexpr float kReverbDefaultLoopGain = 0.35355339f;
constexpr float kReverbDefaultAllpass = 0.5f;
// The denormal guard added to the reverb's copy of its input, alternating in sign by frame.
constexpr float kReverbDenormalGuard = 1e-18f;

float* reverbAllocateRing(uint32_t size) {
    return static_cast<float*>(VIREO_AUDIO_ALLOC(size * 4u, kReverbMemoryType));
}

void reverbFree(float*& buffer) {
    if (buffer)
        VIREO_AUDIO_FREE(buffer);
    buffer = nullptr;
}

int32_t reverbFrames(float seconds, float rate) {
    return int32_t(seconds * rate);
}

float reverbRamp(const ReverbSmoothed& s, float remaining, float done, float inverseN) {
    return s.changed ? (remaining * s.old + done * s.current) * inverseN : s.current;
}

} // namespace

uint32_t reverbRingSize(float seconds, float rate) {
    const uint32_t n = uint32_t(reverbFrames(seconds, rate)) + 1u;
    uint32_t size = 1;
    while (size <= n)
        size <<= 1;
    return size;
}

int32_t ReverbCore::init(float rate) {
    predelay = nullptr;
    early = nullptr;
    predelayWrite = earlyWrite = 0;
    for (ReverbAllpassLine& line : allpass)
        line.write = 0;
    for (ReverbLateLine& line : lines)
        line.mask = line.write = 0;
    setReflectionsDelay(ReverbGeometry::kDefaultReflectionsDelay, rate);
    predelayTaps[0].previousLength = predelayTaps[0].length;
    setLateInputTaps(ReverbGeometry::kDefaultLateDelay, ReverbGeometry::kLateTapSpacing,
                     ReverbGeometry::kLateTapRatio, rate);
    for (ReverbPredelayTap& tap : predelayTaps)
        tap.previousLength = tap.length;
    for (int32_t j = 0; j < kReverbEarlyTaps; ++j) {
        earlyDelays[j] = ReverbGeometry::kEarlyTapBase * std::pow(ReverbGeometry::kEarlyTapRatio, float(j));
        earlyLengths[j] = reverbFrames(earlyDelays[j], rate);
        earlyReads[j] = uint32_t(earlyLengths[j] - 1);
    }
    for (int32_t k = 0; k < 2; ++k) {
        allpass[k].delay = ReverbGeometry::kAllpassDelays[k];
        allpass[k].length = reverbFrames(allpass[k].delay, rate);
        allpass[k].read = uint32_t(allpass[k].length - 1);
    }
    initialLineBase = ReverbGeometry::kLineBase;
    setLineLengths(ReverbGeometry::kLineBase, ReverbGeometry::kLineRatio, ReverbGeometry::kOutputTapBase,
                   ReverbGeometry::kOutputTapRatio, rate);
    for (int32_t i = 0; i < kReverbLineCount; ++i) {
        lines[i].previousLength = lines[i].length;
        lines[i].changed = false;
        damping[i].changed = false;
    }
    for (ReverbLateLine& line : lines) {
        line.size = reverbRingSize(line.delay, rate);
        line.mask = line.size - 1;
        line.buffer = reverbAllocateRing(line.size);
        if (!line.buffer)
            return kReverbCoreLateLineFailed;
        line.read = uint32_t(line.length - 1) & line.mask;
        line.tapRead = uint32_t(line.tapLength - 1) & line.mask;
    }
    const float lateSpan = predelayTaps[8].delay - predelayTaps[1].delay;
    predelaySize = reverbRingSize(lateSpan + ReverbGeometry::kPredelayMargin, rate);
    predelayMask = predelaySize - 1;
    predelay = reverbAllocateRing(predelaySize);
    if (!predelay)
        return kReverbCorePredelayFailed;
    for (ReverbAllpassLine& line : allpass) {
        line.size = reverbRingSize(line.delay, rate);
        line.mask = line.size - 1;
        line.buffer = reverbAllocateRing(line.size);
        if (!line.buffer)
            return kReverbCoreAllpassFailed;
    }
    earlySize = reverbRingSize(earlyDelays[kReverbEarlyTaps - 1], rate);
    earlyMask = earlySize - 1;
    early = reverbAllocateRing(earlySize);
    if (!early)
        return kReverbCoreEarlyFailed;
    workRaw = nullptr;
    work = nullptr;
    workCapacity = 0;
    inputSmoothing.setAll(kReverbDefaultInputSmoothing);
    for (int32_t i = 0; i < kReverbLineCount; ++i) {
        damping[i].setAll(kReverbDefaultDamping);
        dampingComplement[i] = 1.0f - kReverbDefaultDamping;
        feedbackGain[i].setAll(kReverbDefaultFeedbackGain);
    }
    rotation.setAll(1.0f);
    earlyGain.setAll(0.0f);
    lateGain.setAll(0.0f);
    loopGain.setAll(1.0f);
    loopGain.target = kReverbDefaultLoopGain;
    allpassCoefficient = kReverbDefaultAllpass;
    shelfB0 = 1.0f;
    shelfB1 = shelfB2 = shelfA1 = shelfA2 = 0.0f;
    shelfActive = 0.0f;
    clear();
    return 0;
}

void ReverbCore::setLateInputTaps(float d1, float s, float q, float rate) {
    predelayTaps[1].delay = d1;
    predelayTaps[1].length = reverbFrames(d1, rate);
    if (predelayTaps[1].length < 1)
        predelayTaps[1].length = 1;
    for (int32_t k = 2; k < kReverbPredelayTaps; ++k) {
        predelayTaps[k].delay = d1 + s * std::pow(q, float(k - 2));
        predelayTaps[k].length = reverbFrames(predelayTaps[k].delay, rate);
    }
}

void ReverbCore::setLineLengths(float base, float ratio, float tapBase, float tapRatio, float rate) {
    for (int32_t i = 0; i < kReverbLineCount; ++i) {
        ReverbLateLine& line = lines[i];
        line.delay = base * std::pow(ratio, float(i));
        line.length = int32_t(line.delay * rate + ReverbGeometry::kRounding);
        line.tapLength = int32_t(tapBase * rate * std::pow(tapRatio, float(i)) + ReverbGeometry::kRounding);
        line.read = (line.write + uint32_t(line.length) - 1u) & line.mask;
        line.tapRead = (line.write + uint32_t(line.tapLength) - 1u) & line.mask;
    }
}

void ReverbCore::setReflectionsDelay(float seconds, float rate) {
    predelayTaps[0].delay = seconds;
    predelayTaps[0].length = reverbFrames(seconds, rate);
    if (predelayTaps[0].length < 1)
        predelayTaps[0].length = 1;
}

int32_t ReverbCore::setBlockCapacity(uint32_t frames) {
    if (workRaw && uint32_t(workCapacity) == frames)
        return 0;
    if (workRaw)
        VIREO_AUDIO_FREE(workRaw);
    workRaw = VIREO_AUDIO_ALLOC(frames * 4u + 16u, kReverbMemoryType);
    if (!workRaw) {
        work = nullptr;
        workCapacity = 0;
        return kReverbCoreWorkBufferFailed;
    }
    work = audioAlign16(workRaw);
    workCapacity = int32_t(frames);
    return 0;
}

void ReverbCore::reset() {
    if (work)
        std::memset(work, 0, sizeof(float) * size_t(workCapacity));
    clear();
}

void ReverbCore::clear() {
    for (ReverbLateLine& line : lines)
        if (line.buffer)
            std::memset(line.buffer, 0, sizeof(float) * line.size);
    if (predelay)
        std::memset(predelay, 0, sizeof(float) * predelaySize);
    if (early)
        std::memset(early, 0, sizeof(float) * earlySize);
    for (ReverbAllpassLine& line : allpass)
        if (line.buffer)
            std::memset(line.buffer, 0, sizeof(float) * line.size);
    std::memset(lineInputs, 0, sizeof lineInputs);
    std::memset(matrixStages, 0, sizeof matrixStages);
    filterState1 = filterState2 = shelfState1 = shelfState2 = 0.0f;
}

void ReverbCore::release() {
    if (workRaw)
        VIREO_AUDIO_FREE(workRaw);
    workRaw = nullptr;
    work = nullptr;
    workCapacity = 0;
    for (ReverbLateLine& line : lines)
        reverbFree(line.buffer);
    reverbFree(predelay);
    for (ReverbAllpassLine& line : allpass)
        reverbFree(line.buffer);
    reverbFree(early);
}

// ---- block processing ----

void ReverbCore::latchBlockSettings() {
    for (ReverbPredelayTap& tap : predelayTaps) {
        tap.read = (predelayWrite + uint32_t(tap.length) - 1u) & predelayMask;
        tap.changed = tap.length != tap.previousLength;
        if (tap.changed) {
            tap.oldRead = (predelayWrite + uint32_t(tap.previousLength) - 1u) & predelayMask;
            tap.previousLength = tap.length;
        }
    }
    for (int32_t i = 0; i < kReverbLineCount; ++i) {
        ReverbLateLine& line = lines[i];
        line.read = (line.write + uint32_t(line.length) - 1u) & line.mask;
        line.tapRead = (line.write + uint32_t(line.tapLength) - 1u) & line.mask;
        line.changed = line.length != line.previousLength;
        if (line.changed) {
            line.oldRead = (line.write + uint32_t(line.previousLength) - 1u) & line.mask;
            line.previousLength = line.length;
        }
        ReverbSmoothed& gain = feedbackGain[i];
        gain.latch();
        if (gain.changed && !line.changed) {
            line.changed = true;
            line.oldRead = line.read;
        }
        if (line.changed && !gain.changed)
            gain.old = gain.current;
        damping[i].latch();
        dampingComplement[i] = 1.0f - damping[i].current;
    }
    lateGain.latch();
    earlyGain.latch();
    inputSmoothing.latch();
    rotation.latch();
    loopGain.latch();
}

void ReverbCore::downmix(const float* guarded, int32_t channels, uint32_t frames) {
    if (channels == 1) {
        std::memcpy(work, guarded, sizeof(float) * frames);
        return;
    }
    for (uint32_t k = 0; k < frames; ++k) {
        const float* frame = guarded + size_t(k) * size_t(channels);
        float sum = 0.0f;
        for (int32_t c = 0; c < channels; ++c)
            sum += frame[c];
        work[k] = sum;
    }
}

namespace {

// The rotation's three butterfly stages: each pair (x0, x1) becomes (x0 + v x1, x1 - v x0).
inline void reverbRotate(const float* x, float* y3, float v) {
    float y1[8], y2[8];
    for (int32_t p = 0; p < 8; p += 2) {
        y1[p] = x[p] + v * x[p + 1];
        y1[p + 1] = x[p + 1] - v * x[p];
    }
    static constexpr int32_t kStage2[4][2] = {{0, 2}, {1, 3}, {4, 6}, {5, 7}};
    for (const auto& pair : kStage2) {
        y2[pair[0]] = y1[pair[0]] + v * y1[pair[1]];
        y2[pair[1]] = y1[pair[1]] - v * y1[pair[0]];
    }
    for (int32_t p = 0; p < 4; ++p) {
        y3[p] = y2[p] + v * y2[p + 4];
        y3[p + 4] = y2[p + 4] - v * y2[p];
    }
}

// The block's working state in locals: the rings are float buffers, so a store into one could otherwise
// alias every float setting of the record and force it to be read again on each frame.
struct ReverbBlockState {
    float* line[kReverbLineCount];
    uint32_t lineMask[kReverbLineCount];
    uint32_t lineWrite[kReverbLineCount];
    uint32_t lineRead[kReverbLineCount];
    uint32_t lineOldRead[kReverbLineCount];
    uint32_t lineTap[kReverbLineCount];
    bool lineChanged[kReverbLineCount];
    alignas(16) float gain[kReverbLineCount];
    float oldGain[kReverbLineCount];
    alignas(16) float damping[kReverbLineCount];
    float oldDamping[kReverbLineCount];
    bool dampingChanged[kReverbLineCount];
    uint32_t tapRead[kReverbPredelayTaps];
    uint32_t tapOldRead[kReverbPredelayTaps];
    bool tapChanged[kReverbPredelayTaps];
    uint32_t earlyRead[kReverbEarlyTaps];
    alignas(16) float x[kReverbLineCount];
};

// The eight lines' settings four lines a register, as the block holds them.
struct ReverbLineGains {
    __m128 gain[2], damping[2], undamped[2];
    explicit ReverbLineGains(const ReverbBlockState& b) {
        for (int32_t h = 0; h < 2; ++h) {
            gain[h] = _mm_load_ps(b.gain + 4 * h);
            damping[h] = _mm_load_ps(b.damping + 4 * h);
            undamped[h] = _mm_sub_ps(_mm_set1_ps(1.0f), damping[h]);
        }
    }
};

// The eight lines' inputs and the rotation with SSE: q the late taps, f the feedback samples, x the lines'
// inputs (updated), four lines a register (built from the loaded samples in registers: four scalar stores
// read back as one vector would miss the store forwarding on every frame).
// The lines' damping of their inputs t and the rotation.
inline void reverbDampAndRotate(const ReverbLineGains& lines, __m128* x, const __m128* t, float v,
                                __m128* y3) {
    const __m128 vV = _mm_set1_ps(v);
    __m128 rotated[2];
    for (int32_t h = 0; h < 2; ++h) {
        x[h] = _mm_add_ps(_mm_mul_ps(lines.damping[h], t[h]), _mm_mul_ps(lines.undamped[h], x[h]));
        rotated[h] = x[h];
    }
    // Stage one pairs (0,1) and (2,3) of each half, stage two (0,2) and (1,3), stage three the halves.
    const __m128 signOne = _mm_set_ps(-1.0f, 1.0f, -1.0f, 1.0f);
    const __m128 signTwo = _mm_set_ps(-1.0f, -1.0f, 1.0f, 1.0f);
    for (__m128& half : rotated) {
        half = _mm_add_ps(
            half, _mm_mul_ps(_mm_mul_ps(vV, signOne), _mm_shuffle_ps(half, half, _MM_SHUFFLE(2, 3, 0, 1))));
        half = _mm_add_ps(
            half, _mm_mul_ps(_mm_mul_ps(vV, signTwo), _mm_shuffle_ps(half, half, _MM_SHUFFLE(1, 0, 3, 2))));
    }
    y3[0] = _mm_add_ps(rotated[0], _mm_mul_ps(vV, rotated[1]));
    y3[1] = _mm_sub_ps(rotated[1], _mm_mul_ps(vV, rotated[0]));
}

inline void reverbLinesAndRotation(const ReverbLineGains& lines, __m128* x, const __m128* q, const __m128* f,
                                   float loop, float late, float v, __m128* y3) {
    const __m128 loopV = _mm_set1_ps(loop), lateV = _mm_set1_ps(late);
    __m128 t[2];
    for (int32_t h = 0; h < 2; ++h)
        t[h] = _mm_mul_ps(loopV, _mm_add_ps(_mm_mul_ps(q[h], lateV), _mm_mul_ps(f[h], lines.gain[h])));
    reverbDampAndRotate(lines, x, t, v, y3);
}

// first: the block's frame the run starts at (input and output given from there).
template <bool Ramp>
void reverbRunFrames(ReverbCore& core, ReverbBlockState& b, const float* input, float* output,
                     int32_t channels, uint32_t frames, float dryGain, uint16_t channelMask,
                     uint32_t first = 0) {
    const float inverseN = 1.0f / float(frames);
    const float g = core.allpassCoefficient;
    const int32_t activeLines = core.lineCount < kReverbLineCount ? core.lineCount : kReverbLineCount;
    const int32_t share = channels <= kReverbLineCount ? kReverbLineCount / channels : 0;
    const ReverbSmoothed smoothing = core.inputSmoothing, rotation = core.rotation, loopGain = core.loopGain;
    const ReverbSmoothed earlyGain = core.earlyGain, lateGain = core.lateGain;
    const bool shelfOn = core.shelfActive != 0.0f;
    const float b0 = core.shelfB0, b1 = core.shelfB1, b2 = core.shelfB2, a1 = core.shelfA1, a2 = core.shelfA2;
    float s1 = core.filterState1, s2 = core.filterState2, z1 = core.shelfState1, z2 = core.shelfState2;
    float* const predelay = core.predelay;
    const uint32_t predelayMask = core.predelayMask;
    uint32_t predelayWrite = core.predelayWrite;
    float* const early = core.early;
    const uint32_t earlyMask = core.earlyMask;
    uint32_t earlyWrite = core.earlyWrite;
    float* const ap0 = core.allpass[0].buffer;
    float* const ap1 = core.allpass[1].buffer;
    const uint32_t apMask0 = core.allpass[0].mask, apMask1 = core.allpass[1].mask;
    uint32_t apWrite0 = core.allpass[0].write, apRead0 = core.allpass[0].read;
    uint32_t apWrite1 = core.allpass[1].write, apRead1 = core.allpass[1].read;
    const float* const work = core.work + first;
    float early8[kReverbLineCount];
    float late8[kReverbLineCount];
    float y3[kReverbLineCount];
    for (uint32_t k = 0; k < frames; ++k) {
        const float remaining = float(frames - k), done = float(k);
        const float w = Ramp ? reverbRamp(smoothing, remaining, done, inverseN) : smoothing.current;
        const float v = Ramp ? reverbRamp(rotation, remaining, done, inverseN) : rotation.current;
        const float loop = Ramp ? reverbRamp(loopGain, remaining, done, inverseN) : loopGain.current;

        s1 = (1.0f - w) * s1 + w * work[k];
        s2 = (1.0f - w) * s2 + w * s1;
        float y = s2;
        if (shelfOn) {
            const float shelved = b0 * y + z1;
            z1 = b1 * y + a1 * shelved + z2;
            z2 = b2 * y + a2 * shelved;
            y = shelved;
        }
        predelayWrite = (predelayWrite - 1u) & predelayMask;
        predelay[predelayWrite] = y;

        b.tapRead[0] = (b.tapRead[0] - 1u) & predelayMask;
        float e = predelay[b.tapRead[0]];
        if (Ramp && b.tapChanged[0]) {
            b.tapOldRead[0] = (b.tapOldRead[0] - 1u) & predelayMask;
            e = (remaining * predelay[b.tapOldRead[0]] + done * e) * inverseN;
        }
        e *= Ramp ? reverbRamp(earlyGain, remaining, done, inverseN) : earlyGain.current;

        apWrite0 = (apWrite0 - 1u) & apMask0;
        apRead0 = (apRead0 - 1u) & apMask0;
        const float r0 = ap0[apRead0] - g * e;
        ap0[apWrite0] = e + g * r0;
        apWrite1 = (apWrite1 - 1u) & apMask1;
        apRead1 = (apRead1 - 1u) & apMask1;
        const float r1 = ap1[apRead1] - g * r0;
        ap1[apWrite1] = r0 + g * r1;

        earlyWrite = (earlyWrite - 1u) & earlyMask;
        early[earlyWrite] = r1;
        early8[0] = r1;
        for (int32_t j = 0; j < kReverbEarlyTaps; ++j) {
            b.earlyRead[j] = (b.earlyRead[j] - 1u) & earlyMask;
            early8[j + 1] = early[b.earlyRead[j]];
        }

        const float late = Ramp ? reverbRamp(lateGain, remaining, done, inverseN) : lateGain.current;
        if (Ramp || activeLines != kReverbLineCount) {
            for (int32_t i = 0; i < activeLines; ++i) {
                b.tapRead[i + 1] = (b.tapRead[i + 1] - 1u) & predelayMask;
                float q = predelay[b.tapRead[i + 1]];
                b.lineRead[i] = (b.lineRead[i] - 1u) & b.lineMask[i];
                float f = b.line[i][b.lineRead[i]] * b.gain[i];
                float damping = b.damping[i];
                if (Ramp) {
                    if (b.tapChanged[i + 1]) {
                        b.tapOldRead[i + 1] = (b.tapOldRead[i + 1] - 1u) & predelayMask;
                        q = (remaining * predelay[b.tapOldRead[i + 1]] + done * q) * inverseN;
                    }
                    if (b.lineChanged[i]) {
                        b.lineOldRead[i] = (b.lineOldRead[i] - 1u) & b.lineMask[i];
                        f = (remaining * b.line[i][b.lineOldRead[i]] * b.oldGain[i] + done * f) * inverseN;
                    }
                    if (b.dampingChanged[i])
                        damping = (remaining * b.oldDamping[i] + done * damping) * inverseN;
                }
                const float t = loop * (q * late + f);
                b.x[i] = damping * t + (1.0f - damping) * b.x[i];
                b.lineWrite[i] = (b.lineWrite[i] - 1u) & b.lineMask[i];
            }
            reverbRotate(b.x, y3, v);
        } else {
            // Steady settings and all eight lines: the lines' arithmetic and the rotation four at a time.
            const auto lateTap = [&](int32_t i) {
                b.tapRead[i + 1] = (b.tapRead[i + 1] - 1u) & predelayMask;
                return _mm_load_ss(predelay + b.tapRead[i + 1]);
            };
            const auto feedback = [&](int32_t i) {
                b.lineRead[i] = (b.lineRead[i] - 1u) & b.lineMask[i];
                b.lineWrite[i] = (b.lineWrite[i] - 1u) & b.lineMask[i];
                return _mm_load_ss(b.line[i] + b.lineRead[i]);
            };
            // Four loaded lanes (a0, a1, a2, a3) into one register.
            const auto lanes = [](__m128 a0, __m128 a1, __m128 a2, __m128 a3) {
                return _mm_unpacklo_ps(_mm_unpacklo_ps(a0, a2), _mm_unpacklo_ps(a1, a3));
            };
            const __m128 qv[2] = {lanes(lateTap(0), lateTap(1), lateTap(2), lateTap(3)),
                                  lanes(lateTap(4), lateTap(5), lateTap(6), lateTap(7))};
            const __m128 fv[2] = {lanes(feedback(0), feedback(1), feedback(2), feedback(3)),
                                  lanes(feedback(4), feedback(5), feedback(6), feedback(7))};
            __m128 rotated[2];
            __m128 x[2] = {_mm_load_ps(b.x), _mm_load_ps(b.x + 4)};
            reverbLinesAndRotation(ReverbLineGains(b), x, qv, fv, loop, late, v, rotated);
            _mm_store_ps(b.x, x[0]);
            _mm_store_ps(b.x + 4, x[1]);
            _mm_storeu_ps(y3, rotated[0]);
            _mm_storeu_ps(y3 + 4, rotated[1]);
        }
        for (int32_t i = 0; i < activeLines; ++i)
            b.line[i][b.lineWrite[i]] = y3[(i + 1) & 7];
        for (int32_t i = 0; i < kReverbLineCount; ++i) {
            b.lineTap[i] = (b.lineTap[i] - 1u) & b.lineMask[i];
            late8[i] = b.line[i][b.lineTap[i]];
        }

        const float* dryFrame = input + size_t(k) * size_t(channels);
        float* outFrame = output + size_t(k) * size_t(channels);
        for (int32_t c = 0; c < channels; ++c) {
            // Channels 16 and above cannot be selected: they carry their input.
            if (c >= 16 || !(channelMask & (1u << uint32_t(c)))) {
                outFrame[c] = dryFrame[c];
                continue;
            }
            float sum = 0.0f;
            for (int32_t j = 0; j < share; ++j)
                sum += late8[c + j * channels] + early8[c + j * channels];
            outFrame[c] = dryGain != 0.0f ? sum + dryGain * dryFrame[c] : sum;
        }
    }
    core.filterState1 = s1, core.filterState2 = s2, core.shelfState1 = z1, core.shelfState2 = z2;
    core.predelayWrite = predelayWrite;
    core.earlyWrite = earlyWrite;
    core.allpass[0].write = apWrite0, core.allpass[0].read = apRead0;
    core.allpass[1].write = apWrite1, core.allpass[1].read = apRead1;
}

// The steady network with all eight lines, a chunk of frames at a time. A line's feedback sample is the
// one written (length - 1) frames before, so over a chunk no longer than that every frame's late taps and
// feedback samples can be read before any frame writes, and the rings are read and written a run of
// frames at a time (copies of at most two pieces) instead of a frame touching each ring in turn. The
// rings are written downwards, so a run lies in memory last frame first; four frames of four lines are
// turned into four lines of four frames and back with a transpose. Each frame's arithmetic is the
// per-frame loop's, in the same order.
constexpr uint32_t kReverbChunkFrames = 32;

// The longest chunk the rings allow, a multiple of 4 (0: none).
uint32_t reverbChunkLimit(const ReverbCore& core, const ReverbBlockState& b) {
    int64_t limit = kReverbChunkFrames;
    // The samples a chunk writes must not reach a sample it reads before them.
    for (const ReverbPredelayTap& tap : core.predelayTaps)
        limit = std::min<int64_t>(limit, int64_t(core.predelayMask) + 2 - tap.length);
    for (int32_t i = 0; i < kReverbLineCount; ++i) {
        limit = std::min<int64_t>(limit, int64_t(core.lines[i].length) - 1);
        limit = std::min<int64_t>(limit, int64_t(b.lineMask[i]) + 2 - core.lines[i].tapLength);
    }
    for (const ReverbAllpassLine& line : core.allpass)
        limit = std::min<int64_t>(limit, int64_t((line.read - line.write) & line.mask));
    for (int32_t t = 0; t < kReverbEarlyTaps; ++t)
        limit = std::min<int64_t>(limit, int64_t(core.earlyMask) + 1 -
                                             ((b.earlyRead[t] - core.earlyWrite) & core.earlyMask));
    return limit >= 4 ? uint32_t(limit) & ~3u : 0u;
}

// Copies n floats four at a time (a run is a few vectors, well under what a library copy's call costs).
inline void reverbCopy(float* to, const float* from, uint32_t n) {
    uint32_t m = 0;
    for (; m + 4 <= n; m += 4)
        _mm_storeu_ps(to + m, _mm_loadu_ps(from + m));
    for (; m < n; ++m)
        to[m] = from[m];
}

// The n samples a ring's index moving down from base passes (base - 1 down to base - n), as they lie in
// memory: run[m] is the sample of frame n - 1 - m.
inline void reverbRingRead(const float* ring, uint32_t mask, uint32_t base, uint32_t n, float* run) {
    const uint32_t start = (base - n) & mask;
    const uint32_t first = std::min(n, mask + 1 - start);
    reverbCopy(run, ring + start, first);
    reverbCopy(run + first, ring, n - first);
}

inline void reverbRingWrite(float* ring, uint32_t mask, uint32_t base, uint32_t n, const float* run) {
    const uint32_t start = (base - n) & mask;
    const uint32_t first = std::min(n, mask + 1 - start);
    reverbCopy(ring + start, run, first);
    reverbCopy(ring, run + first, n - first);
}

// The same run read where it lies when it does not wrap round the ring, else copied into scratch.
inline const float* reverbRingView(const float* ring, uint32_t mask, uint32_t base, uint32_t n,
                                   float* scratch) {
    const uint32_t start = (base - n) & mask;
    if (start + n <= mask + 1)
        return ring + start;
    reverbRingRead(ring, mask, base, n, scratch);
    return scratch;
}

// Runs whole chunks over frames [0, frames rounded down to 4); returns the frames done.
uint32_t reverbRunChunks(ReverbCore& core, ReverbBlockState& b, const float* input, float* output,
                         int32_t channels, uint32_t frames, float dryGain, uint16_t channelMask,
                         uint32_t limit) {
    const float g = core.allpassCoefficient;
    const int32_t share = channels <= kReverbLineCount ? kReverbLineCount / channels : 0;
    const float w = core.inputSmoothing.current, v = core.rotation.current, loop = core.loopGain.current;
    const float earlyGain = core.earlyGain.current, late = core.lateGain.current;
    const bool shelfOn = core.shelfActive != 0.0f;
    const float b0 = core.shelfB0, b1 = core.shelfB1, b2 = core.shelfB2, a1 = core.shelfA1, a2 = core.shelfA2;
    float s1 = core.filterState1, s2 = core.filterState2, z1 = core.shelfState1, z2 = core.shelfState2;
    float* const predelay = core.predelay;
    const uint32_t predelayMask = core.predelayMask;
    uint32_t predelayWrite = core.predelayWrite;
    float* const early = core.early;
    const uint32_t earlyMask = core.earlyMask;
    uint32_t earlyWrite = core.earlyWrite;
    float* const ap0 = core.allpass[0].buffer;
    float* const ap1 = core.allpass[1].buffer;
    const uint32_t apMask0 = core.allpass[0].mask, apMask1 = core.allpass[1].mask;
    uint32_t apWrite0 = core.allpass[0].write, apRead0 = core.allpass[0].read;
    uint32_t apWrite1 = core.allpass[1].write, apRead1 = core.allpass[1].read;
    const float* const work = core.work;
    // Runs a line (memory order): late taps, feedback samples, new samples, output taps (to which the
    // early set is added), the early set; and each frame's eight sums of output tap and early sample.
    alignas(16) float qRun[kReverbLineCount][kReverbChunkFrames];
    alignas(16) float fRun[kReverbLineCount][kReverbChunkFrames];
    alignas(16) float yRun[kReverbLineCount][kReverbChunkFrames];
    alignas(16) float tapRun[kReverbLineCount][kReverbChunkFrames];
    alignas(16) float earlyRun[kReverbLineCount][kReverbChunkFrames];
    // The filtered input, the diffusers' run (input, then output) and a copy of a wrapping run.
    alignas(16) float filtered[kReverbChunkFrames];
    alignas(16) float diffused0[kReverbChunkFrames];
    alignas(16) float scratch[kReverbChunkFrames];
    alignas(16) float sum8[kReverbChunkFrames][kReverbLineCount];
    const uint32_t whole = frames & ~3u;
    const ReverbLineGains lineGains(b);
    __m128 x[2] = {_mm_load_ps(b.x), _mm_load_ps(b.x + 4)};
    const bool stereo = channels == 2 && (channelMask & 3u) == 3u;
    const __m128 dry = _mm_set1_ps(dryGain);
    for (uint32_t k0 = 0; k0 < whole; k0 += limit) {
        const uint32_t n = std::min(limit, whole - k0);
        // The filters frame by frame (each frame needs the last), into the predelay as a run.
        for (uint32_t j = 0; j < n; ++j) {
            s1 = (1.0f - w) * s1 + w * work[k0 + j];
            s2 = (1.0f - w) * s2 + w * s1;
            float y = s2;
            if (shelfOn) {
                const float shelved = b0 * y + z1;
                z1 = b1 * y + a1 * shelved + z2;
                z2 = b2 * y + a2 * shelved;
                y = shelved;
            }
            filtered[n - 1 - j] = y;
        }
        reverbRingWrite(predelay, predelayMask, predelayWrite, n, filtered);
        predelayWrite = (predelayWrite - n) & predelayMask;
        // The early tap and the two diffusers, whose delays are longer than a chunk, a run at a time.
        const float* tapped = reverbRingView(predelay, predelayMask, b.tapRead[0], n, scratch);
        b.tapRead[0] = (b.tapRead[0] - n) & predelayMask;
        const __m128 gainV = _mm_set1_ps(earlyGain), gV = _mm_set1_ps(g);
        for (uint32_t m = 0; m < n; m += 4)
            _mm_store_ps(diffused0 + m, _mm_mul_ps(_mm_loadu_ps(tapped + m), gainV));
        const auto diffuse = [&](float* ring, uint32_t mask, uint32_t& read, uint32_t& write, float* run) {
            // run: the diffuser's input, replaced by its output.
            const float* delayed = reverbRingView(ring, mask, read, n, scratch);
            read = (read - n) & mask;
            alignas(16) float written[kReverbChunkFrames];
            for (uint32_t m = 0; m < n; m += 4) {
                const __m128 in = _mm_load_ps(run + m);
                const __m128 out = _mm_sub_ps(_mm_loadu_ps(delayed + m), _mm_mul_ps(gV, in));
                _mm_store_ps(written + m, _mm_add_ps(in, _mm_mul_ps(gV, out)));
                _mm_store_ps(run + m, out);
            }
            reverbRingWrite(ring, mask, write, n, written);
            write = (write - n) & mask;
        };
        diffuse(ap0, apMask0, apRead0, apWrite0, diffused0);
        diffuse(ap1, apMask1, apRead1, apWrite1, diffused0);
        reverbRingWrite(early, earlyMask, earlyWrite, n, diffused0);
        earlyWrite = (earlyWrite - n) & earlyMask;
        // The early set: the diffused samples themselves, then the early taps (which may read this chunk's).
        const float* earlySet[kReverbLineCount];
        earlySet[0] = diffused0;
        for (int32_t t = 0; t < kReverbEarlyTaps; ++t) {
            earlySet[t + 1] = reverbRingView(early, earlyMask, b.earlyRead[t], n, earlyRun[t + 1]);
            b.earlyRead[t] = (b.earlyRead[t] - n) & earlyMask;
        }
        // The late taps and feedback samples of the chunk, and where each line's new samples go (straight
        // into the ring where the run does not wrap).
        const float* lateTaps[kReverbLineCount];
        const float* feedback[kReverbLineCount];
        float* newSamples[kReverbLineCount];
        for (int32_t i = 0; i < kReverbLineCount; ++i) {
            lateTaps[i] = reverbRingView(predelay, predelayMask, b.tapRead[i + 1], n, qRun[i]);
            b.tapRead[i + 1] = (b.tapRead[i + 1] - n) & predelayMask;
            feedback[i] = reverbRingView(b.line[i], b.lineMask[i], b.lineRead[i], n, fRun[i]);
            b.lineRead[i] = (b.lineRead[i] - n) & b.lineMask[i];
            const uint32_t start = (b.lineWrite[i] - n) & b.lineMask[i];
            newSamples[i] = start + n <= b.lineMask[i] + 1 ? b.line[i] + start : yRun[i];
        }
        // Each line's inputs before damping, a run at a time (into qRun: each sample is read before its
        // place is written).
        const __m128 loopV = _mm_set1_ps(loop), lateV = _mm_set1_ps(late);
        for (int32_t i = 0; i < kReverbLineCount; ++i) {
            const __m128 gain = _mm_set1_ps(b.gain[i]);
            for (uint32_t m = 0; m < n; m += 4)
                _mm_store_ps(qRun[i] + m,
                             _mm_mul_ps(loopV, _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(lateTaps[i] + m), lateV),
                                                          _mm_mul_ps(_mm_loadu_ps(feedback[i] + m), gain))));
        }
        // Four frames at a time: memory columns m .. m + 3 are frames j + 3 down to j.
        for (uint32_t j = 0; j < n; j += 4) {
            const uint32_t m = n - 4 - j;
            __m128 t[2][4];
            for (int32_t h = 0; h < 2; ++h) {
                for (int32_t r = 0; r < 4; ++r)
                    t[h][r] = _mm_load_ps(qRun[4 * h + r] + m);
                _MM_TRANSPOSE4_PS(t[h][0], t[h][1], t[h][2], t[h][3]);
            }
            __m128 y[2][4];
            for (int32_t c = 3; c >= 0; --c) {
                const __m128 tv[2] = {t[0][c], t[1][c]};
                __m128 rotated[2];
                reverbDampAndRotate(lineGains, x, tv, v, rotated);
                y[0][c] = rotated[0];
                y[1][c] = rotated[1];
            }
            for (int32_t h = 0; h < 2; ++h) {
                _MM_TRANSPOSE4_PS(y[h][0], y[h][1], y[h][2], y[h][3]);
                // Line i takes the rotation's output (i + 1) mod 8.
                for (int32_t r = 0; r < 4; ++r)
                    _mm_storeu_ps(newSamples[(4 * h + r + 7) & 7] + m, y[h][r]);
            }
        }
        // The wrapping runs into their rings; then each line's output taps (which may read this chunk's)
        // with the early set added.
        for (int32_t i = 0; i < kReverbLineCount; ++i) {
            if (newSamples[i] == yRun[i])
                reverbRingWrite(b.line[i], b.lineMask[i], b.lineWrite[i], n, yRun[i]);
            b.lineWrite[i] = (b.lineWrite[i] - n) & b.lineMask[i];
            const float* taps = reverbRingView(b.line[i], b.lineMask[i], b.lineTap[i], n, tapRun[i]);
            b.lineTap[i] = (b.lineTap[i] - n) & b.lineMask[i];
            for (uint32_t m = 0; m < n; m += 4)
                _mm_store_ps(tapRun[i] + m,
                             _mm_add_ps(_mm_loadu_ps(taps + m), _mm_loadu_ps(earlySet[i] + m)));
        }
        if (stereo) {
            // Each channel sums its four lines in the per-frame order ((0 + 2) + 4) + 6 and ((1 + 3) + 5) +
            // 7, four frames at a time, then the frames are turned from memory order and paired.
            for (uint32_t j = 0; j < n; j += 4) {
                const uint32_t m = n - 4 - j;
                __m128 sum[2];
                for (int32_t c = 0; c < 2; ++c) {
                    __m128 total = _mm_add_ps(_mm_load_ps(tapRun[c] + m), _mm_load_ps(tapRun[c + 2] + m));
                    total = _mm_add_ps(total, _mm_load_ps(tapRun[c + 4] + m));
                    total = _mm_add_ps(total, _mm_load_ps(tapRun[c + 6] + m));
                    sum[c] = _mm_shuffle_ps(total, total, _MM_SHUFFLE(0, 1, 2, 3));
                }
                const size_t at = size_t(k0 + j) * 2;
                __m128 first = _mm_unpacklo_ps(sum[0], sum[1]), second = _mm_unpackhi_ps(sum[0], sum[1]);
                if (dryGain != 0.0f) {
                    first = _mm_add_ps(first, _mm_mul_ps(dry, _mm_loadu_ps(input + at)));
                    second = _mm_add_ps(second, _mm_mul_ps(dry, _mm_loadu_ps(input + at + 4)));
                }
                _mm_storeu_ps(output + at, first);
                _mm_storeu_ps(output + at + 4, second);
            }
            continue;
        }
        for (uint32_t j = 0; j < n; j += 4) {
            const uint32_t m = n - 4 - j;
            for (int32_t h = 0; h < 2; ++h) {
                __m128 t[4];
                for (int32_t r = 0; r < 4; ++r)
                    t[r] = _mm_load_ps(tapRun[4 * h + r] + m);
                _MM_TRANSPOSE4_PS(t[0], t[1], t[2], t[3]);
                for (int32_t c = 0; c < 4; ++c)
                    _mm_store_ps(sum8[j + 3 - uint32_t(c)] + 4 * h, t[c]);
            }
        }
        for (uint32_t j = 0; j < n; ++j) {
            const uint32_t k = k0 + j;
            const float* dryFrame = input + size_t(k) * size_t(channels);
            float* outFrame = output + size_t(k) * size_t(channels);
            for (int32_t c = 0; c < channels; ++c) {
                // Channels 16 and above cannot be selected: they carry their input.
                if (c >= 16 || !(channelMask & (1u << uint32_t(c)))) {
                    outFrame[c] = dryFrame[c];
                    continue;
                }
                float sum = 0.0f;
                for (int32_t t = 0; t < share; ++t)
                    sum += sum8[j][c + t * channels];
                outFrame[c] = dryGain != 0.0f ? sum + dryGain * dryFrame[c] : sum;
            }
        }
    }
    core.filterState1 = s1, core.filterState2 = s2, core.shelfState1 = z1, core.shelfState2 = z2;
    core.predelayWrite = predelayWrite;
    core.earlyWrite = earlyWrite;
    core.allpass[0].write = apWrite0, core.allpass[0].read = apRead0;
    core.allpass[1].write = apWrite1, core.allpass[1].read = apRead1;
    _mm_store_ps(b.x, x[0]);
    _mm_store_ps(b.x + 4, x[1]);
    return whole;
}

} // namespace

void ReverbCore::process(const float* input, float* output, int32_t channels, uint32_t frames, float dryGain,
                         uint16_t channelMask) {
    if (channels < 1 || frames == 0)
        return;
    if (frames > uint32_t(workCapacity))
        frames = uint32_t(workCapacity);
    for (uint32_t k = 0; k < frames; ++k) {
        const float guard = (k & 1u) ? -kReverbDenormalGuard : kReverbDenormalGuard;
        for (int32_t c = 0; c < channels; ++c)
            output[size_t(k) * size_t(channels) + size_t(c)] =
                input[size_t(k) * size_t(channels) + size_t(c)] + guard;
    }
    downmix(output, channels, frames);
    latchBlockSettings();

    ReverbBlockState b;
    bool ramp = inputSmoothing.changed || rotation.changed || loopGain.changed || earlyGain.changed ||
                lateGain.changed;
    for (int32_t t = 0; t < kReverbPredelayTaps; ++t) {
        b.tapRead[t] = predelayTaps[t].read;
        b.tapOldRead[t] = predelayTaps[t].oldRead;
        b.tapChanged[t] = predelayTaps[t].changed;
        ramp |= b.tapChanged[t];
    }
    for (int32_t i = 0; i < kReverbLineCount; ++i) {
        const ReverbLateLine& line = lines[i];
        b.line[i] = line.buffer;
        b.lineMask[i] = line.mask;
        b.lineWrite[i] = line.write;
        b.lineRead[i] = line.read;
        b.lineOldRead[i] = line.oldRead;
        b.lineTap[i] = line.tapRead;
        b.lineChanged[i] = line.changed;
        b.gain[i] = feedbackGain[i].current;
        b.oldGain[i] = feedbackGain[i].old;
        b.damping[i] = damping[i].current;
        b.oldDamping[i] = damping[i].old;
        b.dampingChanged[i] = damping[i].changed;
        b.x[i] = lineInputs[i];
        ramp |= line.changed || damping[i].changed;
    }
    for (int32_t j = 0; j < kReverbEarlyTaps; ++j)
        b.earlyRead[j] = earlyReads[j];
    const uint32_t chunk = !ramp && lineCount >= kReverbLineCount ? reverbChunkLimit(*this, b) : 0u;
    if (ramp) {
        reverbRunFrames<true>(*this, b, input, output, channels, frames, dryGain, channelMask);
    } else {
        const uint32_t done = chunk > 0 ? reverbRunChunks(*this, b, input, output, channels, frames, dryGain,
                                                          channelMask, chunk)
                                        : 0u;
        if (done < frames)
            reverbRunFrames<false>(*this, b, input + size_t(done) * size_t(channels),
                                   output + size_t(done) * size_t(channels), channels, frames - done, dryGain,
                                   channelMask, done);
    }
    for (int32_t t = 0; t < kReverbPredelayTaps; ++t) {
        predelayTaps[t].read = b.tapRead[t];
        predelayTaps[t].oldRead = b.tapOldRead[t];
    }
    for (int32_t i = 0; i < kReverbLineCount; ++i) {
        lines[i].write = b.lineWrite[i];
        lines[i].read = b.lineRead[i];
        lines[i].oldRead = b.lineOldRead[i];
        lines[i].tapRead = b.lineTap[i];
        lineInputs[i] = b.x[i];
    }
    for (int32_t j = 0; j < kReverbEarlyTaps; ++j)
        earlyReads[j] = b.earlyRead[j];
}

} // namespace vireo
