// The room reverb's network (ReverbCore.h): construction, delay-line management and block processing.
// A block latches every smoothed setting once; the settings that changed ramp linearly over the block and
// moved taps cross-fade from their old positions, so that no change clicks. A block in which nothing
// changed runs the plain form of the same loop.

#include "audio-engine/effects/ReverbCore.h"

#include "audio-engine/AudioEngineMemory.h"

#include <cmath>
#include <cstring>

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

} // namespace

void ReverbCore::process(const float* input, float* output, int32_t channels, uint32_t frames, float dryGain,
                         uint16_t channelMask) {
    if (channels < 1 || frames == 0)
        return;
    if (frames > uint32_t(workCapacity))
        frames = uint32_t(workCapacity);
    const size_t samples = size_t(frames) * size_t(channels);
    for (uint32_t k = 0; k < frames; ++k) {
        const float guard = (k & 1u) ? -kReverbDenormalGuard : kReverbDenormalGuard;
        for (int32_t c = 0; c < channels; ++c)
            output[size_t(k) * size_t(channels) + size_t(c)] =
                input[size_t(k) * size_t(channels) + size_t(c)] + guard;
    }
    downmix(output, channels, frames);
    latchBlockSettings();

    bool ramp = inputSmoothing.changed || rotation.changed || loopGain.changed || earlyGain.changed ||
                lateGain.changed;
    for (int32_t t = 0; t < kReverbPredelayTaps; ++t)
        ramp |= predelayTaps[t].changed;
    for (int32_t i = 0; i < kReverbLineCount; ++i)
        ramp |= lines[i].changed || damping[i].changed;

    const float inverseN = 1.0f / float(frames);
    const float g = allpassCoefficient;
    const int32_t activeLines = lineCount < kReverbLineCount ? lineCount : kReverbLineCount;
    const int32_t share = channels <= kReverbLineCount ? kReverbLineCount / channels : 0;
    float early8[kReverbLineCount];
    float late8[kReverbLineCount];
    float* x = lineInputs;
    float* y3 = matrixStages + 2 * kReverbLineCount;
    for (uint32_t k = 0; k < frames; ++k) {
        const float remaining = float(frames - k);
        const float done = float(k);
        const float in = work[k];
        const float w = ramp ? reverbRamp(inputSmoothing, remaining, done, inverseN) : inputSmoothing.current;
        const float v = ramp ? reverbRamp(rotation, remaining, done, inverseN) : rotation.current;
        const float loop = ramp ? reverbRamp(loopGain, remaining, done, inverseN) : loopGain.current;

        filterState1 = (1.0f - w) * filterState1 + w * in;
        filterState2 = (1.0f - w) * filterState2 + w * filterState1;
        float y = filterState2;
        if (shelfActive != 0.0f) {
            const float shelved = shelfB0 * y + shelfState1;
            shelfState1 = shelfB1 * y + shelfA1 * shelved + shelfState2;
            shelfState2 = shelfB2 * y + shelfA2 * shelved;
            y = shelved;
        }
        predelayWrite = (predelayWrite - 1u) & predelayMask;
        predelay[predelayWrite] = y;

        ReverbPredelayTap& tap0 = predelayTaps[0];
        tap0.read = (tap0.read - 1u) & predelayMask;
        float e = predelay[tap0.read];
        if (ramp && tap0.changed) {
            tap0.oldRead = (tap0.oldRead - 1u) & predelayMask;
            e = (remaining * predelay[tap0.oldRead] + done * e) * inverseN;
        }
        e *= ramp ? reverbRamp(earlyGain, remaining, done, inverseN) : earlyGain.current;

        float diffused = e;
        for (ReverbAllpassLine& line : allpass) {
            line.write = (line.write - 1u) & line.mask;
            line.read = (line.read - 1u) & line.mask;
            const float r = line.buffer[line.read] - g * diffused;
            line.buffer[line.write] = diffused + g * r;
            diffused = r;
        }
        earlyWrite = (earlyWrite - 1u) & earlyMask;
        early[earlyWrite] = diffused;
        early8[0] = diffused;
        for (int32_t j = 0; j < kReverbEarlyTaps; ++j) {
            earlyReads[j] = (earlyReads[j] - 1u) & earlyMask;
            early8[j + 1] = early[earlyReads[j]];
        }

        const float late = ramp ? reverbRamp(lateGain, remaining, done, inverseN) : lateGain.current;
        for (int32_t i = 0; i < activeLines; ++i) {
            ReverbPredelayTap& tap = predelayTaps[i + 1];
            ReverbLateLine& line = lines[i];
            tap.read = (tap.read - 1u) & predelayMask;
            float q = predelay[tap.read];
            line.read = (line.read - 1u) & line.mask;
            float f = line.buffer[line.read] * feedbackGain[i].current;
            float b = damping[i].current;
            if (ramp) {
                if (tap.changed) {
                    tap.oldRead = (tap.oldRead - 1u) & predelayMask;
                    q = (remaining * predelay[tap.oldRead] + done * q) * inverseN;
                }
                if (line.changed) {
                    line.oldRead = (line.oldRead - 1u) & line.mask;
                    f = (remaining * line.buffer[line.oldRead] * feedbackGain[i].old + done * f) * inverseN;
                }
                b = reverbRamp(damping[i], remaining, done, inverseN);
            }
            const float t = loop * (q * late + f);
            x[i] = b * t + (1.0f - b) * x[i];
            line.write = (line.write - 1u) & line.mask;
        }
        reverbRotate(x, y3, v);
        for (int32_t i = 0; i < activeLines; ++i)
            lines[i].buffer[lines[i].write] = y3[(i + 1) & 7];
        for (int32_t i = 0; i < kReverbLineCount; ++i) {
            ReverbLateLine& line = lines[i];
            line.tapRead = (line.tapRead - 1u) & line.mask;
            late8[i] = line.buffer[line.tapRead];
        }

        const float* dryFrame = input + size_t(k) * size_t(channels);
        float* outFrame = output + size_t(k) * size_t(channels);
        for (int32_t c = 0; c < channels; ++c) {
            if (c >= 16 || !(channelMask & (1u << uint32_t(c)))) {
                outFrame[c] = dryFrame[c];
                continue;
            }
            float sum = 0.0f;
            for (int32_t j = 0; j < share; ++j) {
                const int32_t i = c + j * channels;
                sum += late8[i] + early8[i];
            }
            outFrame[c] = dryGain != 0.0f ? sum + dryGain * dryFrame[c] : sum;
        }
    }
    (void)samples;
}

} // namespace vireo
