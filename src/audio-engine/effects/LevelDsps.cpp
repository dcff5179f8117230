// The two level-control effects over one peak follower (a running peak that falls by a fixed amount per
// frame and jumps up to the frame's largest sample): the compressor turns the peak into a smoothed gain
// reduction above its threshold, the normaliser divides by the peak (never below its threshold) up to a
// maximum amplification. Both apply their parameters at once and allocate nothing.

#include "audio-engine/effects/BuiltinEffects.h"
#include "audio-engine/effects/EffectSupport.h"

#include <cmath>

namespace vireo {

namespace {

// The compressor's peak falls by this much per second.
constexpr float kCompressorPeakDecay = 10.0f;
// A time constant of T ms becomes the coefficient e^(factor / (rate x T)).
constexpr float kTimeConstantFactor = -1000.0f;
// Turns milliseconds into seconds, so that fade time x rate x this factor is the number of frames
// in the fade.
constexpr float kNormalizerMsFactor = 0.001f;

// Without a system the rate falls back to 48000, so the divisions by the rate below still have a
// usable divisor.
float levelRate(DspCallbackContext* context) {
    AudioEngineSystem* system = effectSystem(context);
    return system ? float(system->outputRate) : 48000.0f;
}

// The divisor 20 makes this an amplitude ratio, not a power ratio: 0 dB gives 1.0, -20 dB gives
// 0.1 and 30 dB, the top of the make up range, gives about 31.6.
float levelDecibelsToAmplitude(float decibels) {
    return std::pow(10.0f, decibels / 20.0f);
}

// Computes e^x as a power of two. The result is the share of the distance to the target that is
// left after one frame: at 48000 Hz, 50 ms gives x = -1000 / 2400000, a coefficient of about
// 0.99958, and so 1/e of the distance left after 2400 frames. The ranges of attack and release
// start above zero, which keeps the divisor from being zero.
float levelTimeCoefficient(float rate, float ms) {
    const float x = kTimeConstantFactor / (rate * ms);
    return std::exp2(x * float(M_LOG2E));
}

// ---- compressor ----

enum CompressorParameter : int32_t {
    // These values index kCompressorParameters and the array in compressorGet, so a reordering has
    // to be made in all three places.
    kCompressorThreshold = 0,
    kCompressorAttack = 1,
    kCompressorRelease = 2,
    kCompressorGain = 3,
    kCompressorParameterCount = 4,
};

const DspParameterRecord kCompressorParameters[kCompressorParameterCount] = {
    {-60.0f, 0.0f, 0.0f, "Threshold", "dB", "Level above which the gain is reduced"},
    {10.0f, 200.0f, 50.0f, "Attack", "ms", "Time constant of a rising level"},
    {20.0f, 1000.0f, 50.0f, "Release", "ms", "Time constant of a falling level"},
    {0.0f, 30.0f, 0.0f, "Make up gain", "dB", "Gain applied after the reduction"},
};

// Parameters are kept twice: as set, for compressorGet, and in the derived form that
// compressorRead uses per frame. Only envelope and peak change while audio runs.
struct CompressorFields {
    float peakDecay;
    float attack, attackCoefficient;
    float release, releaseCoefficient;
    float threshold, thresholdLinear;
    float gain, gainLinear;
    float envelope;
    float peak;
};

// Does the pow and exp work here, once per change, so that compressorRead needs only
// multiplications and divisions per frame.
AudioEngineResult compressorSet(DspCallbackContext* context, int32_t index, float value) {
    CompressorFields* fields = effectFields<CompressorFields>(context);
    const float rate = levelRate(context);
    // Refreshed on every call whatever the index, so the first parameter set also sets the decay.
    // At 48000 Hz it is 10 / 48000, about 0.00021 per frame, and a full-scale peak is gone after a
    // tenth of a second.
    fields->peakDecay = kCompressorPeakDecay / rate;
    switch (index) {
    case kCompressorThreshold:
        fields->threshold = value;
        fields->thresholdLinear = levelDecibelsToAmplitude(value);
        break;
    case kCompressorAttack:
        fields->attack = value;
        fields->attackCoefficient = levelTimeCoefficient(rate, value);
        break;
    case kCompressorRelease:
        fields->release = value;
        fields->releaseCoefficient = levelTimeCoefficient(rate, value);
        break;
    case kCompressorGain:
        fields->gain = value;
        fields->gainLinear = levelDecibelsToAmplitude(value);
        break;
    default:
        break;
    }
    return kAudioResultOk;
}

AudioEngineResult compressorGet(DspCallbackContext* context, int32_t index, float* value, char* text) {
    CompressorFields* fields = effectFields<CompressorFields>(context);
    const float values[] = {fields->threshold, fields->attack, fields->release, fields->gain};
    // An index outside the table is answered with success and leaves value and text untouched.
    if (index < 0 || index >= kCompressorParameterCount)
        return kAudioResultOk;
    if (value)
        *value = values[index];
    effectFormatDecimal(text, values[index]);
    return kAudioResultOk;
}

AudioEngineResult compressorCreate(DspCallbackContext* context) {
    CompressorFields* fields = effectFields<CompressorFields>(context);
    // This function writes no coefficient or linear level itself. They depend on these calls
    // reaching compressorSet, and the first failure ends creation.
    for (int32_t i = 0; i < kCompressorParameterCount; ++i) {
        AudioEngineResult result = context->unit->setParameterValue(i, kCompressorParameters[i].defaultValue);
        if (result != kAudioResultOk)
            return result;
    }
    fields->peak = 0.0f;
    // An envelope of 1.0 is the level exactly at the threshold, the point where reduction would
    // begin, so the effect starts at the plain make up gain.
    fields->envelope = 1.0f;
    return kAudioResultOk;
}

AudioEngineResult compressorRead(DspCallbackContext* context, float* in, void* output, uint32_t length,
                                 int32_t n, int32_t) {
    if (!in)
        return kAudioResultOk;
    float* out = static_cast<float*>(output);
    // With no active channel the input passes unchanged and the stored peak and envelope stand
    // still until a channel is active again.
    if (!effectAnyActive(context, n)) {
        effectCopy(in, out, length, n);
        return kAudioResultOk;
    }
    CompressorFields* fields = effectFields<CompressorFields>(context);
    // Looked up once per block, so that the usual case of all channels active skips the mask test
    // for each sample.
    const bool all = effectAllActive(context, n);
    float peak = fields->peak;
    float envelope = fields->envelope;
    for (uint32_t frame = 0; frame < length; ++frame) {
        const float* x = in + size_t(frame) * size_t(n);
        float* y = out + size_t(frame) * size_t(n);
        // The subtraction may go below zero, but at least one active channel follows with an
        // absolute value, which lifts the peak back to zero or more.
        peak -= fields->peakDecay;
        for (int32_t c = 0; c < n; ++c)
            if (all || effectChannelActive(context, c))
                peak = std::fmax(peak, std::fabs(x[c]));
        // The peak as a multiple of the threshold. With a -20 dB threshold (0.1) and a peak of 0.5
        // the target is 5; once the envelope has settled there the gain is 1/5 and the peak leaves
        // at 0.1, the threshold itself, before make up gain.
        const float target = peak / fields->thresholdLinear;
        // The choice depends on the target being above 1, not on the envelope's direction: a level
        // that falls from 5 to 2 times the threshold still moves with the attack coefficient.
        const float k = target > 1.0f ? fields->attackCoefficient : fields->releaseCoefficient;
        envelope = target + k * (envelope - target);
        // One gain serves all active channels of the frame, which keeps their balance. At or below
        // 1 the envelope is not divided by, so quiet signals are not raised beyond the make up
        // gain.
        const float g = envelope > 1.0f ? fields->gainLinear / envelope : fields->gainLinear;
        for (int32_t c = 0; c < n; ++c)
            y[c] = all || effectChannelActive(context, c) ? g * x[c] : x[c];
    }
    fields->peak = peak;
    fields->envelope = envelope;
    return kAudioResultOk;
}

// ---- normaliser ----

enum NormalizerParameter : int32_t {
    kNormalizerFadeTime = 0,
    kNormalizerThreshold = 1,
    kNormalizerMaxAmplification = 2,
    kNormalizerParameterCount = 3,
};

const DspParameterRecord kNormalizerParameters[kNormalizerParameterCount] = {
    {0.0f, 20000.0f, 5000.0f, "Fade in time", "ms", "Time the peak takes to fall by 1.0"},
    {0.0f, 1.0f, 0.1f, "Lowest volume", "", "Levels below this are not raised further"},
    {1.0f, 100000.0f, 20.0f, "Maximum amp", "x", "Largest amplification"},
};

// outputRate is kept because normalizerSet derives peakDecay from it on each call; peak is the
// only value that normalizerRead changes.
struct NormalizerFields {
    float threshold;
    float maxAmplification;
    float fadeTime;
    float peakDecay;
    float peak;
    float outputRate;
};

AudioEngineResult normalizerSet(DspCallbackContext* context, int32_t index, float value) {
    NormalizerFields* fields = effectFields<NormalizerFields>(context);
    if (index == kNormalizerFadeTime)
        fields->fadeTime = value;
    else if (index == kNormalizerThreshold)
        fields->threshold = value;
    else if (index == kNormalizerMaxAmplification)
        fields->maxAmplification = value;
    // Recomputed for any index. The default 5000 ms at 48000 Hz gives 1 / 240000 per frame. A fade
    // time of zero would divide by zero, so it becomes a fall of 1.0 per frame, which takes a peak
    // of up to 1.0 to the threshold at once.
    fields->peakDecay = fields->fadeTime == 0.0f
                            ? 1.0f
                            : 1.0f / (fields->fadeTime * fields->outputRate * kNormalizerMsFactor);
    return kAudioResultOk;
}

AudioEngineResult normalizerGet(DspCallbackContext* context, int32_t index, float* value, char* text) {
    NormalizerFields* fields = effectFields<NormalizerFields>(context);
    const float values[] = {fields->fadeTime, fields->threshold, fields->maxAmplification};
    if (index < 0 || index >= kNormalizerParameterCount)
        return kAudioResultOk;
    if (value)
        *value = values[index];
    effectFormatDecimal(text, values[index]);
    return kAudioResultOk;
}

AudioEngineResult normalizerCreate(DspCallbackContext* context) {
    NormalizerFields* fields = effectFields<NormalizerFields>(context);
    fields->peak = 1.0f;
    // Has to come before the defaults are set, since normalizerSet divides by this rate.
    fields->outputRate = levelRate(context);
    for (int32_t i = 0; i < kNormalizerParameterCount; ++i) {
        AudioEngineResult result = context->unit->setParameterValue(i, kNormalizerParameters[i].defaultValue);
        if (result != kAudioResultOk)
            return result;
    }
    return kAudioResultOk;
}

AudioEngineResult normalizerReset(DspCallbackContext* context) {
    // A peak of 1.0 means a gain of 1, so playback restarts unamplified and the gain rises only as
    // the peak decays.
    effectFields<NormalizerFields>(context)->peak = 1.0f;
    return kAudioResultOk;
}

AudioEngineResult normalizerRead(DspCallbackContext* context, float* in, void* output, uint32_t length,
                                 int32_t n, int32_t) {
    if (!in)
        return kAudioResultOk;
    float* out = static_cast<float*>(output);
    if (!effectAnyActive(context, n)) {
        effectCopy(in, out, length, n);
        return kAudioResultOk;
    }
    NormalizerFields* fields = effectFields<NormalizerFields>(context);
    float peak = fields->peak;
    for (uint32_t frame = 0; frame < length; ++frame) {
        const float* x = in + size_t(frame) * size_t(n);
        float* y = out + size_t(frame) * size_t(n);
        peak -= fields->peakDecay;
        // The floor is applied before the samples are looked at, so the peak stays between the
        // threshold and the loudest recent sample. With the default threshold 0.1 the gain stops
        // at 10 and the maximum of 20 is not reached; a threshold of 0.01 would allow 100 and is
        // cut to 20.
        if (peak < fields->threshold)
            peak = fields->threshold;
        for (int32_t c = 0; c < n; ++c)
            if (effectChannelActive(context, c))
                peak = std::fmax(peak, std::fabs(x[c]));
        // A zero threshold on silence leaves a zero peak: the maximum amplification then applies.
        const float g =
            peak > 0.0f ? std::fmin(1.0f / peak, fields->maxAmplification) : fields->maxAmplification;
        for (int32_t c = 0; c < n; ++c)
            y[c] = effectChannelActive(context, c) ? g * x[c] : x[c];
    }
    // Written back once per block so that the next block continues the same decay.
    fields->peak = peak;
    return kAudioResultOk;
}

// The records have static storage, so the pointers handed out below stay valid; each
// getPluginRecord call fills the same record again.
DspPluginRecord g_compressorRecord;
DspPluginRecord g_normalizerRecord;

} // namespace

const DspPluginRecord* CompressorDsp::getPluginRecord() {
    DspPluginRecord& record = g_compressorRecord;
    effectBeginRecord(&record, "Compressor", kDspTypeCompressor, kCompressorParameters,
                      kCompressorParameterCount, effectInstanceSize<CompressorFields>());
    record.create = compressorCreate;
    record.read = compressorRead;
    record.setParameter = compressorSet;
    record.getParameter = compressorGet;
    return &record;
}

const DspPluginRecord* NormalizerDsp::getPluginRecord() {
    DspPluginRecord& record = g_normalizerRecord;
    effectBeginRecord(&record, "Normalize", kDspTypeNormalizer, kNormalizerParameters,
                      kNormalizerParameterCount, effectInstanceSize<NormalizerFields>());
    record.create = normalizerCreate;
    record.release = effectNoOp;
    record.reset = normalizerReset;
    record.read = normalizerRead;
    record.setParameter = normalizerSet;
    record.getParameter = normalizerGet;
    record.reportMemory = effectReportNothing;
    return &record;
}

} // namespace vireo
