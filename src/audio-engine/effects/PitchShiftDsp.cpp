// The pitch shifter: a phase vocoder per channel. Overlapping windows are analysed by a complex FFT, each
// bin's true frequency is estimated from its phase advance, bins are moved by the pitch ratio, phases are
// accumulated and the frames are overlap-added back. Sines and cosines come from the unit's quarter-wave
// table; the work arrays are process-wide (the engine has one mixer thread).

#include "audio-engine/effects/BuiltinEffects.h"
#include "audio-engine/effects/EffectSupport.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

// Spreads mixer input over per-channel FIFOs and returns it pitch-shifted, one analysis size
// later. pitchRead passes each active channel to pitchProcessChannel, which runs pitchProcessFrame
// whenever another hop of n / overlap samples has arrived. FIFOs, phases and the accumulator
// belong to the channel; window and cosine table belong to the unit; twiddles and scratch spectra
// are shared by all units, so one frame must finish before another starts. pitchCreate must run
// first: its parameter calls allocate the channels and build the window. pitchSet rebuilds these
// when the FFT size or channel count changes.
constexpr int32_t kPitchMaxFft = 4096;
constexpr int32_t kPitchMinFft = 256;
constexpr int32_t kPitchOverlap = 4;
// Bins 0 to n / 2 keep a phase, which is 2049 entries at the largest size of 4096.
constexpr int32_t kPitchPhaseBins = 2052;
// Requested FFT sizes above this take the largest size.
constexpr float kPitchFftSizeLimit = 4096.0f;
// Hann windows applied twice with four-fold overlap sum to 1.5 per sample: the window constant makes the
// overlap-add unity; the magnitude constant restores the energy of the dropped negative frequencies.
constexpr float kPitchWindowConstant = 0.375f;
constexpr float kPitchMagnitudeConstant = 2.0f;
constexpr float kPitchPhaseUpper = float(M_PI);
constexpr float kPitchPhaseLower = -float(M_PI);
constexpr float kPitchTurnFactor = float(1.0 / (2.0 * M_PI));
constexpr float kPitchTurnLength = float(2.0 * M_PI);
// A block whose absolute samples sum below this is silence.
constexpr float kPitchSilence = 1e-6f;
// Points 0 to 512 of a 1024-step Hann window; the falling half is read as their mirror image.
constexpr int32_t kPitchHalfWindowPoints = 513;

enum PitchParameter : int32_t {
    kPitchRatio = 0,
    kPitchFftSize = 1,
    kPitchOverlapParameter = 2,
    kPitchMaxChannels = 3,
    kPitchParameterCount = 4,
};

// Rows must stay in the order of PitchParameter, because pitchCreate sends row i's default to
// parameter i.
const DspParameterRecord kPitchParameters[kPitchParameterCount] = {
    {0.5f, 2.0f, 1.0f, "Pitch", "x", "Pitch ratio; 1 leaves the pitch as it is"},
    {256.0f, 4096.0f, 1024.0f, "FFT size", "", "Window of the analysis"},
    {1.0f, 32.0f, 4.0f, "Overlap", "", "Windows per FFT size (always 4)"},
    {0.0f, 16.0f, 0.0f, "Max channels", "channels", "Channels processed; 0 is the output's count"},
};

// State that must survive from one block to the next for a single channel. Arrays are sized for
// the largest FFT, so a size change needs clearing but no reallocation.
struct PitchShiftChannel {
    float inputFifo[kPitchMaxFft];
    // Only the first n / overlap entries are used: the finished samples of the last frame, handed
    // out during the next hop.
    float outputFifo[kPitchMaxFft];
    float lastPhase[kPitchPhaseBins];
    float sumPhase[kPitchPhaseBins];
    // A frame adds to the first n entries, but the shift after it reads n plus one hop, so the
    // array is longer than one window.
    float outputAccumulator[2 * kPitchMaxFft];
    const float* window;
    // Next write position in inputFifo. While running it stays between n - n / overlap and n - 1;
    // 0 marks a cleared channel whose start position is still to be set.
    int32_t rover;
    float pitchRatio;
    int32_t fftSize;
    int32_t log2FftSize;
    const float* cosineTable;
    // Set by pitchSet when the ratio changes and consumed by the channel's next audible block.
    bool clearPhases;
};

// Channels hold pointers to this record's window and cosineTable, so it has to stay in place for
// as long as they are in use.
struct PitchShiftFields {
    float cosineTable[kCosineTableLength];
    float window[kPitchMaxFft];
    float pitch;
    int32_t fftSize;
    int32_t overlap;
    int32_t maxChannels;
    PitchShiftChannel* channelStates;
    void* channelStatesRaw;
    float sampleRate;
    int32_t channelCount;
    int32_t log2FftSize;
};

// The process-wide work arrays.
struct PitchWork {
    // Interleaved (re, im) pairs, hence two floats for each FFT point.
    float workspace[2 * kPitchMaxFft];
    float analysisMagnitude[kPitchMaxFft];
    float analysisFrequency[kPitchMaxFft];
    float synthesisMagnitude[kPitchMaxFft];
    float synthesisFrequency[kPitchMaxFft];
    float twiddleCos[kPitchMaxFft / 2];
    float twiddleSin[kPitchMaxFft / 2];
    // The FFT size the twiddles were built for. Units of different sizes share the table, so it is
    // compared before each frame.
    int32_t twiddleSize;
};
PitchWork g_pitchWork;

// ---- the complex FFT ----

void pitchBuildTwiddles(const float* cosineTable, int32_t n) {
    for (int32_t k = 0; k < n / 2; ++k) {
        // The product is taken in 64 bits so that it cannot overflow before the division by n.
        const int32_t step = int32_t(int64_t(k) * kCosinePeriodSteps / n);
        g_pitchWork.twiddleCos[k] = effectCosineAt(cosineTable, step);
        g_pitchWork.twiddleSin[k] = effectSineAt(cosineTable, step);
    }
    g_pitchWork.twiddleSize = n;
}

// In place over n interleaved (re, im) pairs; sign -1 forward, +1 inverse; unscaled.
void pitchFft(float* data, int32_t n, int32_t sign) {
    // Bit-reversal reordering: j is i with its bits mirrored, counted up from the top bit. For n =
    // 8, i = 1 pairs with j = 4 and i = 3 with j = 6; the i < j test swaps each pair once instead
    // of swapping it back.
    for (int32_t i = 1, j = 0; i < n; ++i) {
        int32_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(data[2 * i], data[2 * j]);
            std::swap(data[2 * i + 1], data[2 * j + 1]);
        }
    }
    for (int32_t length = 2; length <= n; length <<= 1) {
        const int32_t half = length >> 1;
        // Shorter butterflies step through the full-size twiddle table in larger strides, so k *
        // stride stays below n / 2.
        const int32_t stride = n / length;
        for (int32_t start = 0; start < n; start += length)
            for (int32_t k = 0; k < half; ++k) {
                const float wr = g_pitchWork.twiddleCos[k * stride];
                const float wi = float(sign) * g_pitchWork.twiddleSin[k * stride];
                float* a = data + 2 * (start + k);
                float* b = data + 2 * (start + k + half);
                const float tr = b[0] * wr - b[1] * wi;
                const float ti = b[0] * wi + b[1] * wr;
                b[0] = a[0] - tr;
                b[1] = a[1] - ti;
                a[0] += tr;
                a[1] += ti;
            }
    }
}

float pitchAtan2(float y, float x) {
    if (y == 0.0f)
        return 0.0f;
    if (x == 0.0f)
        return y > 0.0f ? float(M_PI / 2) : -float(M_PI / 2);
    return std::atan2(y, x);
}

// Radians to cosine-table steps, truncated towards zero; a negative phase gives a negative step or
// zero.
int32_t pitchPhaseStep(float phase) {
    return int32_t(phase * (float(kCosinePeriodSteps) / kPitchTurnLength));
}

// ---- the vocoder ----

void pitchBuildWindow(PitchShiftFields* fields) {
    float half[kPitchHalfWindowPoints];
    for (int32_t i = 0; i < kPitchHalfWindowPoints; ++i)
        half[i] = float(0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / 1024.0));
    const int32_t n = fields->fftSize;
    // The window is applied before the forward FFT and again after the inverse, so its scale
    // enters squared: 1 / (n * 0.375 * 4) = 1 / (1.5 n). That cancels both the gain n of the FFT
    // pair and the 1.5 of the overlapping windows.
    const float scale = 1.0f / std::sqrt(float(n) * kPitchWindowConstant * float(fields->overlap));
    auto point = [&](int32_t p) { return p <= 512 ? half[p] : half[1024 - p]; };
    for (int32_t j = 0; j < n; ++j) {
        float value;
        if (n == 1024) {
            value = point(j);
        } else {
            // Other sizes interpolate the 1024-step curve. With n = 4096, j = 1 falls at 0.25, a
            // quarter of the way from point 0 to point 1; the last j falls at 1023.75, whose
            // neighbours mirror to half[1] and half[0].
            const float position = float(j) * 1024.0f / float(n);
            const int32_t i = int32_t(position);
            const float f = position - float(i);
            value = point(i) * (1.0f - f) + point(i + 1 > 1024 ? 1024 : i + 1) * f;
        }
        fields->window[j] = value * scale;
    }
}

// Leaves the window and table pointers alone. The zero rover makes the next audible block choose
// its start position from the FFT size then in force.
void pitchClearChannel(PitchShiftChannel& channel) {
    std::memset(channel.inputFifo, 0, sizeof channel.inputFifo);
    std::memset(channel.outputFifo, 0, sizeof channel.outputFifo);
    std::memset(channel.lastPhase, 0, sizeof channel.lastPhase);
    std::memset(channel.sumPhase, 0, sizeof channel.sumPhase);
    std::memset(channel.outputAccumulator, 0, sizeof channel.outputAccumulator);
    channel.rover = 0;
}

// One FFT frame of the channel: analysis, bin move, synthesis, overlap-add.
void pitchProcessFrame(PitchShiftChannel& ch, float pitch, float sampleRate, int32_t overlap) {
    PitchWork& work = g_pitchWork;
    const int32_t n = ch.fftSize;
    const int32_t step = n / overlap;
    const int32_t latency = n - step;
    const float binWidth = sampleRate / float(n);
    // Phase that bin 1 gains over one hop. With overlap 4 it is a quarter turn, so bin k is
    // expected to gain k quarter turns.
    const float expected = kPitchTurnLength * float(step) / float(n);
    if (work.twiddleSize != n)
        pitchBuildTwiddles(ch.cosineTable, n);
    for (int32_t k = 0; k < n; ++k) {
        work.workspace[2 * k] = ch.inputFifo[k] * ch.window[k];
        work.workspace[2 * k + 1] = 0.0f;
    }
    pitchFft(work.workspace, n, -1);
    for (int32_t k = 0; k <= n / 2; ++k) {
        const float re = work.workspace[2 * k], im = work.workspace[2 * k + 1];
        work.analysisMagnitude[k] = kPitchMagnitudeConstant * std::sqrt(re * re + im * im);
        const float phase = pitchAtan2(im, re);
        float d = phase - ch.lastPhase[k];
        ch.lastPhase[k] = phase;
        // What remains is the deviation from the bin's centre frequency, still off by whole turns
        // until it is wrapped below.
        d -= float(k) * expected;
        // Wraps d to within half a turn of zero by rounding the count of half turns away from zero
        // to an even number. For d = 4.0 the count is 1, becomes 2, and d ends at 4.0 - 6.283 =
        // -2.283; d = -4.0 mirrors this to 2.283.
        int32_t qpd = int32_t(d / float(M_PI));
        qpd += qpd >= 0 ? (qpd & 1) : -(qpd & 1);
        d -= float(M_PI) * float(qpd);
        // Converts the leftover phase to a frequency offset. At 48000 Hz and n = 1024 a bin is
        // 46.875 Hz wide; with overlap 4, d = pi / 4 is half a bin, so bin 10 reads 468.75 + 23.44
        // = 492.19 Hz.
        work.analysisFrequency[k] = float(k) * binWidth + d * float(overlap) / kPitchTurnLength * binWidth;
    }
    std::fill_n(work.synthesisMagnitude, n, 0.0f);
    std::fill_n(work.synthesisFrequency, n, 0.0f);
    for (int32_t k = 0; k <= n / 2; ++k) {
        // Rounds to the nearest bin. At pitch 0.5, bins 9 and 10 both land on bin 5: their
        // magnitudes add, while the frequency kept is that of bin 10. Targets above n / 2 are
        // dropped.
        const int32_t target = int32_t(float(k) * pitch + 0.5f);
        if (target <= n / 2) {
            work.synthesisMagnitude[target] += work.analysisMagnitude[k];
            work.synthesisFrequency[target] = work.analysisFrequency[k] * pitch;
        }
    }
    for (int32_t k = 0; k <= n / 2; ++k) {
        // The analysis formula in reverse: frequency back to phase gained over one hop. A bin that
        // received nothing has frequency 0; its two terms cancel, apart from rounding, and its
        // phase holds.
        const float d = (work.synthesisFrequency[k] - float(k) * binWidth) / binWidth * kPitchTurnLength /
                            float(overlap) +
                        float(k) * expected;
        float& sum = ch.sumPhase[k];
        sum += d;
        // Removes whole turns so the running sum stays small enough for float precision.
        // Truncation leaves it within one turn of zero, not half: 10.0 becomes 3.717, but 4.0
        // stays as it is.
        if (sum > kPitchPhaseUpper || sum < kPitchPhaseLower)
            sum -= float(int32_t(sum * kPitchTurnFactor)) * kPitchTurnLength;
        const int32_t phaseStep = pitchPhaseStep(sum);
        work.workspace[2 * k] = work.synthesisMagnitude[k] * effectCosineAt(ch.cosineTable, phaseStep);
        work.workspace[2 * k + 1] = work.synthesisMagnitude[k] * effectSineAt(ch.cosineTable, phaseStep);
    }
    // These bins still hold the forward transform and must be cleared. With only the positive half
    // filled, the real part of the inverse is the signal and the imaginary part is ignored.
    for (int32_t k = n / 2 + 1; k < n; ++k)
        work.workspace[2 * k] = work.workspace[2 * k + 1] = 0.0f;
    pitchFft(work.workspace, n, 1);
    for (int32_t k = 0; k < n; ++k)
        ch.outputAccumulator[k] += ch.window[k] * work.workspace[2 * k];
    // The first hop of the accumulator has now received every window that covers it, so it is
    // ready for output. The shift then lines the rest up with the next frame, and the cleared tail
    // gives that frame zeros to add to.
    std::memcpy(ch.outputFifo, ch.outputAccumulator, sizeof(float) * size_t(step));
    std::memmove(ch.outputAccumulator, ch.outputAccumulator + step, sizeof(float) * size_t(n));
    std::memset(ch.outputAccumulator + n, 0, sizeof(float) * size_t(step));
    // Keeps the newest n - step inputs at the front; the caller has set rover just behind them,
    // where the next hop is written.
    std::memmove(ch.inputFifo, ch.inputFifo + step, sizeof(float) * size_t(latency));
}

void pitchProcessChannel(PitchShiftFields* fields, PitchShiftChannel& ch, const float* in, float* out,
                         uint32_t length, int32_t channels, int32_t c) {
    float sum = 0.0f;
    for (uint32_t f = 0; f < length; ++f)
        sum += std::fabs(in[size_t(f) * size_t(channels) + size_t(c)]);
    // A silent block writes zeros and leaves the FIFOs, phases and rover as they were, so the next
    // audible block carries on from that state.
    if (sum < kPitchSilence) {
        for (uint32_t f = 0; f < length; ++f)
            out[size_t(f) * size_t(channels) + size_t(c)] = 0.0f;
        return;
    }
    const int32_t n = ch.fftSize;
    const int32_t latency = n - n / fields->overlap;
    if (ch.rover == 0)
        ch.rover = latency;
    if (ch.clearPhases) {
        std::memset(ch.lastPhase, 0, sizeof ch.lastPhase);
        std::memset(ch.sumPhase, 0, sizeof ch.sumPhase);
        ch.clearPhases = false;
    }
    for (uint32_t f = 0; f < length; ++f) {
        const size_t at = size_t(f) * size_t(channels) + size_t(c);
        ch.inputFifo[ch.rover] = in[at];
        // Output comes from the frame before the current hop. A sample needs overlap hops to pass
        // through, so the delay is n samples: 1024 at the default size, about 21 ms at 48000 Hz.
        out[at] = ch.outputFifo[ch.rover - latency];
        if (++ch.rover >= n) {
            ch.rover = latency;
            pitchProcessFrame(ch, fields->pitch, fields->sampleRate, fields->overlap);
        }
    }
}

// ---- callbacks ----

AudioEngineResult pitchReset(DspCallbackContext* context) {
    PitchShiftFields* fields = effectFields<PitchShiftFields>(context);
    if (!fields->channelStates)
        return kAudioResultOk;
    for (int32_t c = 0; c < fields->channelCount; ++c) {
        pitchClearChannel(fields->channelStates[c]);
        fields->channelStates[c].cosineTable = fields->cosineTable;
    }
    // Twiddles are kept, since they depend only on the size recorded beside them.
    std::memset(g_pitchWork.workspace, 0, sizeof g_pitchWork.workspace);
    return kAudioResultOk;
}

// Rounds up to a power of two, as the FFT requires: 100 gives 256, 1000 gives 1024 and 1025 gives
// 2048.
int32_t pitchChooseFftSize(float value) {
    if (value > kPitchFftSizeLimit)
        return kPitchMaxFft;
    int32_t size = kPitchMinFft;
    while (size < kPitchMaxFft && float(size) < value)
        size <<= 1;
    return size;
}

AudioEngineResult pitchSet(DspCallbackContext* context, int32_t index, float value) {
    PitchShiftFields* fields = effectFields<PitchShiftFields>(context);
    AudioEngineSystem* system = effectSystem(context);
    // Values at entry are kept so that the code after the switch can tell what really changed;
    // setting a parameter to its present value rebuilds nothing.
    const float pitchAtEntry = fields->pitch;
    const int32_t fftAtEntry = fields->fftSize;
    const int32_t overlapAtEntry = fields->overlap;
    switch (index) {
    case kPitchRatio:
        fields->pitch = value == 0.0f ? 1.0f : value;
        break;
    case kPitchFftSize:
        fields->fftSize = pitchChooseFftSize(value);
        break;
    case kPitchOverlapParameter:
        // The requested value is ignored, as the window constant and hop arithmetic are built
        // around four windows.
        fields->overlap = kPitchOverlap;
        break;
    case kPitchMaxChannels:
        fields->maxChannels = int32_t(value);
        break;
    default:
        return kAudioResultOk;
    }
    const int32_t outputChannels = system ? system->outputChannels : 2;
    const int32_t channelCount = fields->maxChannels != 0 ? fields->maxChannels : outputChannels;
    const bool geometry = fields->fftSize != fftAtEntry || fields->overlap != overlapAtEntry;
    // Asks for the mixer lock only when the FFT geometry or channel count changes; a new pitch
    // alone passes nullptr.
    EffectMixerLock lock(geometry || channelCount != fields->channelCount ? system : nullptr);
    fields->sampleRate = system ? float(system->outputRate) : 48000.0f;
    const bool countChanged = channelCount != fields->channelCount;
    fields->channelCount = channelCount;
    if (fields->fftSize != fftAtEntry)
        pitchBuildTwiddles(fields->cosineTable, fields->fftSize);
    if (geometry) {
        if (!fields->channelStates)
            return kAudioResultInvalidHandle;
        pitchBuildWindow(fields);
        for (int32_t c = 0; c < fields->channelCount && !countChanged; ++c)
            fields->channelStates[c].window = fields->window;
        pitchReset(context);
    }
    // A new channel count discards every channel's history and starts them all cleared. If
    // allocation fails, channelStates stays null and pitchRead passes its input through.
    if (countChanged || !fields->channelStates) {
        effectFree(&fields->channelStatesRaw);
        fields->channelStates = static_cast<PitchShiftChannel*>(effectAllocate(
            uint32_t(sizeof(PitchShiftChannel)) * uint32_t(fields->channelCount), &fields->channelStatesRaw));
        if (!fields->channelStates)
            return kAudioResultOutOfMemory;
        for (int32_t c = 0; c < fields->channelCount; ++c) {
            pitchClearChannel(fields->channelStates[c]);
            fields->channelStates[c].window = fields->window;
            fields->channelStates[c].cosineTable = fields->cosineTable;
        }
    }
    for (int32_t c = 0; c < fields->channelCount; ++c) {
        PitchShiftChannel& channel = fields->channelStates[c];
        channel.pitchRatio = pitchAtEntry != 0.0f ? fields->pitch / pitchAtEntry : 1.0f;
        // Phases summed at the old ratio do not fit the new one. The samples in the FIFOs are
        // kept, so audio already under way continues.
        if (fields->pitch != pitchAtEntry)
            channel.clearPhases = true;
    }
    fields->log2FftSize = int32_t(std::log2(float(fields->fftSize > 0 ? fields->fftSize : 1)));
    return kAudioResultOk;
}

// Reports the values in force rather than those requested: an FFT size set to 1000 reads back as
// 1024, and a maximum of 0 channels stays 0 instead of the output's count.
AudioEngineResult pitchGet(DspCallbackContext* context, int32_t index, float* value, char* text) {
    PitchShiftFields* fields = effectFields<PitchShiftFields>(context);
    float v = 0.0f;
    switch (index) {
    case kPitchRatio:
        v = fields->pitch;
        effectFormatDecimal(text, v);
        break;
    case kPitchFftSize:
    case kPitchOverlapParameter:
    case kPitchMaxChannels: {
        const int32_t i = index == kPitchFftSize
                              ? fields->fftSize
                              : (index == kPitchOverlapParameter ? fields->overlap : fields->maxChannels);
        v = float(i);
        effectFormatInteger(text, i);
        break;
    }
    default:
        return kAudioResultOk;
    }
    if (value)
        *value = v;
    return kAudioResultOk;
}

AudioEngineResult pitchCreate(DspCallbackContext* context) {
    PitchShiftFields* fields = effectFields<PitchShiftFields>(context);
    effectFillCosineTable(fields->cosineTable);
    fields->overlap = kPitchOverlap;
    fields->channelStates = nullptr;
    fields->pitch = 1.0f;
    // Order matters: setting the pitch first allocates the channel array, without which the FFT
    // size change after it would return kAudioResultInvalidHandle.
    for (int32_t i = 0; i < kPitchParameterCount; ++i) {
        AudioEngineResult result = context->unit->setParameterValue(i, kPitchParameters[i].defaultValue);
        if (result != kAudioResultOk)
            return result;
    }
    return kAudioResultOk;
}

AudioEngineResult pitchRelease(DspCallbackContext* context) {
    PitchShiftFields* fields = effectFields<PitchShiftFields>(context);
    effectFree(&fields->channelStatesRaw);
    // A null array is what makes pitchRead, pitchReset and pitchReport skip the channels.
    fields->channelStates = nullptr;
    return kAudioResultOk;
}

AudioEngineResult pitchReport(DspCallbackContext* context, AudioMemoryUsage* report) {
    PitchShiftFields* fields = effectFields<PitchShiftFields>(context);
    // Counts the channel array only, not the unit's own fields or the shared work arrays.
    if (fields->channelStates)
        AudioMemoryUsage::add(report, 0, kEffectMemoryCategory,
                              uint32_t(fields->channelCount) * uint32_t(sizeof(PitchShiftChannel)));
    return kAudioResultOk;
}

AudioEngineResult pitchRead(DspCallbackContext* context, float* in, void* output, uint32_t length, int32_t n,
                            int32_t outChannels) {
    if (!in)
        return kAudioResultOk;
    float* out = static_cast<float*>(output);
    PitchShiftFields* fields = effectFields<PitchShiftFields>(context);
    // Falls back to a plain copy when the input has more channels than there are states, when no
    // states exist, or when no channel is active.
    if (n > fields->channelCount || !fields->channelStates || !effectAnyActive(context, n)) {
        effectCopy(in, out, length, outChannels);
        return kAudioResultOk;
    }
    for (int32_t c = 0; c < n; ++c) {
        // An inactive channel is copied without delay and its FIFOs do not advance.
        if (!effectChannelActive(context, c)) {
            for (uint32_t f = 0; f < length; ++f)
                out[size_t(f) * size_t(n) + size_t(c)] = in[size_t(f) * size_t(n) + size_t(c)];
            continue;
        }
        PitchShiftChannel& channel = fields->channelStates[c];
        // Sizes are copied in at every block, so a change made by pitchSet reaches the channel
        // here.
        channel.fftSize = fields->fftSize;
        channel.log2FftSize = fields->log2FftSize;
        pitchProcessChannel(fields, channel, in, out, length, n, c);
    }
    return kAudioResultOk;
}

DspPluginRecord g_pitchRecord;

} // namespace

// Every call refills and returns the same process-wide record, so callers share one pointer.
const DspPluginRecord* PitchShiftDsp::getPluginRecord() {
    DspPluginRecord& record = g_pitchRecord;
    effectBeginRecord(&record, "Pitch shifter", kDspTypePitchShift, kPitchParameters, kPitchParameterCount,
                      effectInstanceSize<PitchShiftFields>());
    record.create = pitchCreate;
    record.release = pitchRelease;
    record.reset = pitchReset;
    record.read = pitchRead;
    record.setParameter = pitchSet;
    record.getParameter = pitchGet;
    record.reportMemory = pitchReport;
    return &record;
}

} // namespace vireo
