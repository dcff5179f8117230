// Two tone effects: the distortion waveshaper (one level, a SIMD path) and the peaking equaliser, the
// cookbook peaking biquad with a bandwidth-controlled alpha for up to 16 channels.

#include "audio-engine/MixKernels.h"
#include "audio-engine/effects/BuiltinEffects.h"
#include "audio-engine/effects/DistortionKernel.h"
#include "audio-engine/effects/EffectSupport.h"

#include <cmath>

namespace vireo {

namespace {

// The drive of level 1 and above: every non-zero sample is shaped to about +-1.
constexpr float kDistortionMaxDrive = 1.0e6f;
// Distance of the equaliser's top centre below half the rate.
constexpr float kPeakingEqCenterMargin = 100.0f;

// A tiny offset for the equaliser's input. Without it, the feedback of a decaying filter can sink
// into denormal numbers, which many processors handle very slowly.
DenormalGuard g_peakingEqGuard{1e-20f};

// ---- distortion ----

const DspParameterRecord kDistortionParameters[] = {
    {0.0f, 1.0f, 0.5f, "Level", "", "Distortion level; 0 leaves the signal as it is"},
};

// A single float needs no pending copy: the setter writes the level directly, and each read
// derives its drive from it.
struct DistortionFields {
    float level;
    bool useSimd;
};

AudioEngineResult distortionSet(DspCallbackContext* context, int32_t, float value) {
    // The index is ignored because the effect has one parameter.
    effectFields<DistortionFields>(context)->level = value;
    return kAudioResultOk;
}

AudioEngineResult distortionGet(DspCallbackContext* context, int32_t, float* value, char* text) {
    const float level = effectFields<DistortionFields>(context)->level;
    if (value)
        *value = level;
    effectFormatDecimal(text, level);
    return kAudioResultOk;
}

AudioEngineResult distortionCreate(DspCallbackContext* context) {
    // The processor is checked once at creation, so each block just tests a flag.
    effectFields<DistortionFields>(context)->useSimd = audioCpuHasSse() != 0;
    return context->unit->setParameterValue(0, kDistortionParameters[0].defaultValue);
}

AudioEngineResult distortionRead(DspCallbackContext* context, float* in, void* output, uint32_t length,
                                 int32_t n, int32_t outChannels) {
    if (!in)
        return kAudioResultOk;
    float* out = static_cast<float*>(output);
    if (!effectAnyActive(context, n)) {
        effectCopy(in, out, length, n);
        return kAudioResultOk;
    }
    const DistortionFields* fields = effectFields<DistortionFields>(context);
    // Maps the level to a drive: 0 gives 0, which leaves the signal as it is, 0.5 gives 2 and 0.9
    // gives 18. Level 1 would divide by zero and takes the fixed drive instead.
    const float k =
        fields->level < 1.0f ? 2.0f * fields->level / (1.0f - fields->level) : kDistortionMaxDrive;
    // The vector path shapes inactive channels too and restores them from the input afterwards.
    // That needs an intact input, so processing in place goes to the scalar loop.
    if (fields->useSimd && in != out) {
        distortSamplesVector(in, out, length, outChannels < n ? outChannels : n, k);
        // Puts the original samples back in the channels that are switched off; with all of them
        // active there is nothing to restore.
        if (!effectAllActive(context, n))
            for (int32_t c = 0; c < n; ++c)
                if (!effectChannelActive(context, c))
                    for (uint32_t f = 0; f < length; ++f)
                        out[size_t(f) * size_t(n) + size_t(c)] = in[size_t(f) * size_t(n) + size_t(c)];
        return kAudioResultOk;
    }
    for (int32_t c = 0; c < n; ++c) {
        const bool active = effectChannelActive(context, c);
        for (uint32_t f = 0; f < length; ++f) {
            const size_t at = size_t(f) * size_t(n) + size_t(c);
            const float x = in[at];
            // Small samples are raised by up to 1 + k, while full scale stays put. With k = 2, an
            // input of 0.1 becomes 0.25, 0.5 becomes 0.75 and 1 stays 1. The absolute value keeps
            // the curve symmetrical.
            out[at] = active ? x * (1.0f + k) / (k * std::fabs(x) + 1.0f) : x;
        }
    }
    return kAudioResultOk;
}

// ---- peaking equaliser ----

enum PeakingEqParameter : int32_t {
    kPeakingEqCenter = 0,
    kPeakingEqBandwidth = 1,
    kPeakingEqGain = 2,
    kPeakingEqParameterCount = 3,
};

// Rows follow the enum order, since creation and the getter use the same indexes. The lowest gain
// is above zero because the coefficient formulas divide by it.
const DspParameterRecord kPeakingEqParameters[kPeakingEqParameterCount] = {
    {20.0f, 22000.0f, 8000.0f, "Center freq", "hz", "Centre of the band"},
    {0.2f, 5.0f, 1.0f, "Octave range", "octaves", "Width of the band"},
    {0.05f, 3.0f, 1.0f, "Frequency gain", "", "Linear gain at the centre"},
};

// The pending trio belongs to the setters and getter, under the lock. The plain trio, the
// coefficients and the per-channel history of two inputs and two outputs are used by the
// processing side without it.
struct PeakingEqFields {
    float center, bandwidth, gain;
    float pendingCenter, pendingBandwidth, pendingGain;
    float x1[kEffectMaxChannels], x2[kEffectMaxChannels];
    float y1[kEffectMaxChannels], y2[kEffectMaxChannels];
    float a0, a1, a2, b0, b1, b2;
    // Guards the pending values, which setters write while the mixer's read takes them over.
    std::atomic<uint32_t> pendingLock;
};

float peakingEqRate(DspCallbackContext* context) {
    AudioEngineSystem* system = effectSystem(context);
    return system ? float(system->outputRate) : 48000.0f;
}

// At a gain of 1 the b and a coefficients are equal and the filter passes the signal unchanged;
// above 1 the band is raised, below 1 it is lowered. A centre between 0 and half the rate keeps
// the sine positive, so a0 stays above 1 and can be divided by.
void peakingEqCompute(PeakingEqFields* fields, float rate) {
    const float w = 2.0f * float(M_PI) * fields->center / rate;
    const float alpha = std::sin(w) * fields->bandwidth / 2.0f;
    const float cosw = std::cos(w);
    const float g = fields->gain;
    fields->b0 = 1.0f + alpha * g;
    fields->b1 = -2.0f * cosw;
    fields->b2 = 1.0f - alpha * g;
    fields->a0 = 1.0f + alpha / g;
    fields->a1 = -2.0f * cosw;
    fields->a2 = 1.0f - alpha / g;
}

// Clears the filter history but leaves the settings and coefficients, so the next block starts
// from silence with the same curve.
AudioEngineResult peakingEqReset(DspCallbackContext* context) {
    PeakingEqFields* fields = effectFields<PeakingEqFields>(context);
    for (int32_t c = 0; c < kEffectMaxChannels; ++c)
        fields->x1[c] = fields->x2[c] = fields->y1[c] = fields->y2[c] = 0.0f;
    return kAudioResultOk;
}

AudioEngineResult peakingEqSet(DspCallbackContext* context, int32_t index, float value) {
    PeakingEqFields* fields = effectFields<PeakingEqFields>(context);
    // At 48000 Hz the limit is 23900, above the table's maximum; at 44100 Hz it is 21950 and does
    // take effect. Staying below half the rate keeps the coefficients valid.
    const float highestCenter = peakingEqRate(context) * 0.5f - kPeakingEqCenterMargin;
    EffectPendingLock lock(fields->pendingLock);
    // An index outside the three parameters changes nothing and still returns success.
    if (index == kPeakingEqCenter)
        fields->pendingCenter = std::fmin(value, highestCenter);
    else if (index == kPeakingEqBandwidth)
        fields->pendingBandwidth = value;
    else if (index == kPeakingEqGain)
        fields->pendingGain = value;
    return kAudioResultOk;
}

AudioEngineResult peakingEqGet(DspCallbackContext* context, int32_t index, float* value, char* text) {
    PeakingEqFields* fields = effectFields<PeakingEqFields>(context);
    float values[kPeakingEqParameterCount];
    {
        // Reads the pending values, so a setting is visible at once, even before the next block
        // takes it over. All three are copied under one lock, and the formatting happens outside
        // it.
        EffectPendingLock lock(fields->pendingLock);
        values[kPeakingEqCenter] = fields->pendingCenter;
        values[kPeakingEqBandwidth] = fields->pendingBandwidth;
        values[kPeakingEqGain] = fields->pendingGain;
    }
    // An unknown index returns before the array is read and leaves both outputs untouched.
    if (index < 0 || index >= kPeakingEqParameterCount)
        return kAudioResultOk;
    if (value)
        *value = values[index];
    effectFormatDecimal(text, values[index]);
    return kAudioResultOk;
}

// Takes the pending values over and recomputes the coefficients when any changed (always when forced).
void peakingEqTakePending(PeakingEqFields* fields, float rate, bool force) {
    {
        EffectPendingLock lock(fields->pendingLock);
        // Exact comparison is enough, because the current values are plain copies of earlier
        // pending ones.
        const bool changed = fields->center != fields->pendingCenter ||
                             fields->bandwidth != fields->pendingBandwidth ||
                             fields->gain != fields->pendingGain;
        if (!changed && !force)
            return;
        fields->center = fields->pendingCenter;
        fields->bandwidth = fields->pendingBandwidth;
        fields->gain = fields->pendingGain;
    }
    // Runs after the lock is released, so setters do not wait for the sine and cosine. Nothing but
    // the processing side reads the coefficients.
    peakingEqCompute(fields, rate);
}

AudioEngineResult peakingEqCreate(DspCallbackContext* context) {
    for (int32_t i = 0; i < kPeakingEqParameterCount; ++i) {
        AudioEngineResult result = context->unit->setParameterValue(i, kPeakingEqParameters[i].defaultValue);
        if (result != kAudioResultOk)
            return result;
    }
    peakingEqReset(context);
    // Forced, because the coefficients have to be computed once even if the pending values happen
    // to match what the fields already hold.
    peakingEqTakePending(effectFields<PeakingEqFields>(context), peakingEqRate(context), true);
    return kAudioResultOk;
}

AudioEngineResult peakingEqRead(DspCallbackContext* context, float* in, void* output, uint32_t length,
                                int32_t n, int32_t) {
    if (!in)
        return kAudioResultOk;
    float* out = static_cast<float*>(output);
    PeakingEqFields* fields = effectFields<PeakingEqFields>(context);
    // Comes before the bypass test, so changes made while all channels are off are already in
    // place when one is switched on.
    peakingEqTakePending(fields, peakingEqRate(context), false);
    if (!effectAnyActive(context, n)) {
        effectCopy(in, out, length, n);
        return kAudioResultOk;
    }
    const DenormalGuardRun guard(g_peakingEqGuard, length);
    // The coefficients are stored without dividing by a0. One reciprocal per block replaces a
    // division per sample.
    const float inverseA0 = 1.0f / fields->a0;
    for (int32_t c = 0; c < n; ++c) {
        // A switched-off channel is copied, and its history stays as its last filtered block left
        // it.
        if (!effectChannelActive(context, c)) {
            for (uint32_t f = 0; f < length; ++f)
                out[size_t(f) * size_t(n) + size_t(c)] = in[size_t(f) * size_t(n) + size_t(c)];
            continue;
        }
        // The history lives in locals during the loop and is written back after it, so the next
        // block continues without a break.
        float x1 = fields->x1[c], x2 = fields->x2[c], y1 = fields->y1[c], y2 = fields->y2[c];
        for (uint32_t f = 0; f < length; ++f) {
            const size_t at = size_t(f) * size_t(n) + size_t(c);
            const float x = in[at] + guard.at(f);
            const float y =
                (fields->b0 * x + fields->b1 * x1 + fields->b2 * x2 - fields->a1 * y1 - fields->a2 * y2) *
                inverseA0;
            // The older values must move first; with the two steps swapped, x2 would receive the
            // new sample. The input was read before the output is written, so in-place processing
            // works.
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            out[at] = y;
        }
        fields->x1[c] = x1, fields->x2[c] = x2, fields->y1[c] = y1, fields->y2[c] = y2;
    }
    return kAudioResultOk;
}

DspPluginRecord g_distortionRecord;
DspPluginRecord g_peakingEqRecord;

} // namespace

// Release and reset are no-ops because the effect allocates nothing and carries no signal history
// from block to block.
const DspPluginRecord* DistortionDsp::getPluginRecord() {
    DspPluginRecord& record = g_distortionRecord;
    effectBeginRecord(&record, "Distortion", kDspTypeDistortion, kDistortionParameters, 1,
                      effectInstanceSize<DistortionFields>());
    record.create = distortionCreate;
    record.release = effectNoOp;
    record.reset = effectNoOp;
    record.read = distortionRead;
    record.setParameter = distortionSet;
    record.getParameter = distortionGet;
    record.reportMemory = effectReportNothing;
    return &record;
}

// Unlike the distortion, this effect registers a real reset, since its filter history would
// otherwise ring on into the next sound.
const DspPluginRecord* PeakingEqDsp::getPluginRecord() {
    DspPluginRecord& record = g_peakingEqRecord;
    effectBeginRecord(&record, "ParamEQ", kDspTypePeakingEq, kPeakingEqParameters, kPeakingEqParameterCount,
                      effectInstanceSize<PeakingEqFields>());
    record.create = peakingEqCreate;
    record.reset = peakingEqReset;
    record.read = peakingEqRead;
    record.setParameter = peakingEqSet;
    record.getParameter = peakingEqGet;
    record.reportMemory = effectReportNothing;
    return &record;
}

} // namespace vireo
