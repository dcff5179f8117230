// The five built-in frequency filters: first-order high-pass and two-stage low-pass, the cookbook
// second-order high-pass, the resonant two-pole low-pass by backward differences and the 24 dB per octave
// resonant low-pass of two bilinear sections. All filter up to 16 interleaved channels; the channels
// whose mask bit is clear are copied.

#include "audio-engine/effects/BuiltinEffects.h"
#include "audio-engine/effects/EffectSupport.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kHalf = 0.5f;
// First-order cutoffs at or above this are the filters' end states (silence or pass-through).
constexpr float kFirstOrderMaxCutoff = 22000.0f;
// Up to this fraction of the rate the first-order coefficient follows the RC formula, then a straight
// ramp to the end state; the scale and offset make the ramp meet the formula at the knee.
constexpr float kFirstOrderKneeFraction = 0.4f;
// At the knee the RC formula gives the high-pass 1 / 3.513 = 0.285 and the low-pass 1 - 0.285 =
// 0.715. The ramps start from these values, so scale and offset have to follow any change of the
// knee fraction.
constexpr float kFirstOrderRampScale = 1.0f + kTwoPi * kFirstOrderKneeFraction;
constexpr float kFirstOrderRampOffset = 1.0f - 1.0f / kFirstOrderRampScale;
// Distance of the second-order filters' top cutoff below half the rate, and the smallest cutoff step.
constexpr float kCutoffMargin = 10.0f;
constexpr float kCutoffStepFactor = 0.01f;
// The resonant two-pole filter's damping from its resonance, and its end-state marks.
constexpr float kTwoPoleBase = 10.0f;
// Resonance counts 0..127 (the tracker filters' range): 127 takes the damping down by about 24 dB.
constexpr float kTwoPoleExponentScale = -24.0f / (128.0f * 20.0f);
// A plain 1 with several roles: the damping factor and its cap in twoPoleCompute, the a1 value of
// the two-pole end state, and the cutoff in Hz below which highPassRead passes the signal through.
// A new value would change all of them.
constexpr float kDampingScale = 1.0f;
constexpr float kTwoPolePower = 2.0f;
// Together with the two limits below, this decides when the two-pole filter counts as closed;
// twoPoleRead then puts out silence.
constexpr float kTwoPoleMinGain = 1e-9f;
constexpr float kTwoPoleA1Limit = 1.99999f;
constexpr float kTwoPoleA2Limit = -0.99999f;
constexpr float kTwoPoleA2Fallback = 0.0f;
// The damping terms of the fourth-order Butterworth prototype's two sections.
constexpr float kLowPassPrototype[2] = {0.76536686f, 1.84775907f};

// One guard per filter type, shared by all units of that type. Only the sign changes from block to
// block, so the offset stays at 1e-20 in size, and a unit does not depend on which sign its block
// starts with.
DenormalGuard g_simpleHighPassGuard{1e-20f};
DenormalGuard g_simpleLowPassGuard{1e-20f};
DenormalGuard g_highPassGuard{1e-20f};
DenormalGuard g_twoPoleGuard{1e-20f};
DenormalGuard g_lowPassGuard{1e-20f};

float filterOutputRate(DspCallbackContext* context) {
    // Without a system the rate falls back to 48000, so the coefficient formulas still have a rate
    // to divide by.
    AudioEngineSystem* system = effectSystem(context);
    return system ? float(system->outputRate) : 48000.0f;
}

// Runs filterChannel for each active channel below channels and copies the others.
template <typename FilterChannel>
void filterEachChannel(DspCallbackContext* context, int32_t channels, FilterChannel filterChannel) {
    // The callable runs for inactive channels too, with active false, and has to do the copying
    // itself. Channels from 16 up are reported as inactive, so a callable that tests the flag
    // first does not index the 16-entry history arrays past their end.
    for (int32_t c = 0; c < channels; ++c)
        filterChannel(c, c < kEffectMaxChannels && effectChannelActive(context, c));
}

// Samples are interleaved: with 2 channels, frame 3 of channel 1 is sample 7. Works in place as
// well, since source and target index are the same.
void filterCopyChannel(const float* in, float* out, uint32_t frames, int32_t channels, int32_t c) {
    for (uint32_t f = 0; f < frames; ++f)
        out[size_t(f) * size_t(channels) + size_t(c)] = in[size_t(f) * size_t(channels) + size_t(c)];
}

void filterSilenceChannel(float* out, uint32_t frames, int32_t channels, int32_t c) {
    for (uint32_t f = 0; f < frames; ++f)
        out[size_t(f) * size_t(channels) + size_t(c)] = 0.0f;
}

// ---- first-order high-pass ----

const DspParameterRecord kSimpleHighPassParameters[] = {
    {1.0f, 22000.0f, 1000.0f, "Cutoff freq", "hz", "Cutoff frequency of the high-pass filter"},
};

// The setter writes cutoff alone; coefficient belongs to appliedCutoff, and the read callback
// compares the two to see whether it is out of date. The two arrays carry the last input and
// output of each channel from one block to the next.
struct SimpleHighPassFields {
    float cutoff;
    float appliedCutoff;
    float coefficient;
    float previousInput[kEffectMaxChannels];
    float previousOutput[kEffectMaxChannels];
};

// The factor of y = c * (previous y + x - previous x). For 1000 Hz at a rate of 48000, rc is
// 0.000159 and dt 0.0000208, which gives 0.884; a higher cutoff gives a smaller factor.
float simpleHighPassCoefficient(float f, float rate) {
    // Here 1 is a mark, not a point on the curve: simpleHighPassRead answers it with silence.
    // Testing this first also keeps the ramp's divisor positive, because at rates above 55000 the
    // knee lies beyond 22000 and each lower cutoff takes the RC formula.
    if (f >= kFirstOrderMaxCutoff)
        return 1.0f;
    if (f <= rate * kFirstOrderKneeFraction) {
        const float rc = 1.0f / (f * kTwoPi);
        const float dt = 1.0f / rate;
        return rc / (rc + dt);
    }
    // At a rate of 48000 the knee is 19200, so 20600 Hz gives 1400 / (2800 * 3.513) = 0.142, half
    // of the value at the knee.
    return (kFirstOrderMaxCutoff - f) /
           ((kFirstOrderMaxCutoff - rate * kFirstOrderKneeFraction) * kFirstOrderRampScale);
}

// Stores the target only; the coefficient follows at the start of the next read. An unknown index
// is ignored and still reports success.
AudioEngineResult simpleHighPassSet(DspCallbackContext* context, int32_t index, float value) {
    if (index == 0)
        effectFields<SimpleHighPassFields>(context)->cutoff = value;
    return kAudioResultOk;
}

AudioEngineResult simpleHighPassGet(DspCallbackContext* context, int32_t index, float* value, char* text) {
    // For an unknown index neither value nor text is written, although the result is success.
    if (index != 0)
        return kAudioResultOk;
    const float cutoff = effectFields<SimpleHighPassFields>(context)->cutoff;
    if (value)
        *value = cutoff;
    effectFormatDecimal(text, cutoff);
    return kAudioResultOk;
}

// Clears the signal history only; cutoff and coefficient stay as they are.
AudioEngineResult simpleHighPassReset(DspCallbackContext* context) {
    SimpleHighPassFields* fields = effectFields<SimpleHighPassFields>(context);
    std::fill(std::begin(fields->previousInput), std::end(fields->previousInput), 0.0f);
    std::fill(std::begin(fields->previousOutput), std::end(fields->previousOutput), 0.0f);
    return kAudioResultOk;
}

AudioEngineResult simpleHighPassCreate(DspCallbackContext* context) {
    SimpleHighPassFields* fields = effectFields<SimpleHighPassFields>(context);
    // The code after the loop reads cutoff, so the default has to be stored by then.
    for (int32_t i = 0; i < 1; ++i) {
        AudioEngineResult result =
            context->unit->setParameterValue(i, kSimpleHighPassParameters[i].defaultValue);
        if (result != kAudioResultOk)
            return result;
    }
    simpleHighPassReset(context);
    // Marks the coefficient as current, so the first read does not compute it again unless the
    // cutoff has changed since.
    fields->appliedCutoff = fields->cutoff;
    fields->coefficient = simpleHighPassCoefficient(fields->cutoff, filterOutputRate(context));
    return kAudioResultOk;
}

AudioEngineResult simpleHighPassRead(DspCallbackContext* context, float* in, void* output, uint32_t frames,
                                     int32_t channels, int32_t) {
    // Without input the output buffer is left untouched.
    if (!in)
        return kAudioResultOk;
    float* out = static_cast<float*>(output);
    SimpleHighPassFields* fields = effectFields<SimpleHighPassFields>(context);
    // Done before the channel mask is looked at, so a unit with no active channel still takes over
    // a new cutoff.
    if (fields->appliedCutoff != fields->cutoff) {
        fields->appliedCutoff = fields->cutoff;
        fields->coefficient = simpleHighPassCoefficient(fields->cutoff, filterOutputRate(context));
    }
    // With nothing to filter the whole interleaved block is copied at once. The history keeps its
    // old values and the guard does not move.
    if (!effectAnyActive(context, channels)) {
        effectCopy(in, out, frames, channels);
        return kAudioResultOk;
    }
    const float c = fields->coefficient;
    const DenormalGuardRun guard(g_simpleHighPassGuard, frames);
    filterEachChannel(context, channels, [&](int32_t ch, bool active) {
        if (!active || c == 0.0f)
            return filterCopyChannel(in, out, frames, channels, ch);
        // The history is cleared along with the output, so filtering starts from rest once the
        // cutoff comes down again.
        if (c == 1.0f) {
            fields->previousInput[ch] = fields->previousOutput[ch] = 0.0f;
            return filterSilenceChannel(out, frames, channels, ch);
        }
        float xPrevious = fields->previousInput[ch];
        float yPrevious = fields->previousOutput[ch];
        for (uint32_t f = 0; f < frames; ++f) {
            const size_t at = size_t(f) * size_t(channels) + size_t(ch);
            // The input is read into a local before the output is written, which lets in and out
            // be the same buffer.
            const float x = in[at];
            // A constant input dies away: with c = 0.884 and an input of 1, 1 from rest the output
            // is 0.884, then 0.884 * (0.884 + 1 - 1) = 0.782.
            const float y = c * (yPrevious + x + guard.at(f) - xPrevious);
            xPrevious = x;
            yPrevious = y;
            out[at] = y;
        }
        // The locals go back only after the last frame, so the next block continues where this one
        // ended.
        fields->previousInput[ch] = xPrevious;
        fields->previousOutput[ch] = yPrevious;
    });
    return kAudioResultOk;
}

// ---- two-stage first-order low-pass ----

const DspParameterRecord kSimpleLowPassParameters[] = {
    {1.0f, 22000.0f, 5000.0f, "Cutoff freq", "hz", "Cutoff frequency of the low-pass filter"},
};

// Both stages use the one coefficient; stage1 and stage2 hold each channel's last output of the
// first and the second stage.
struct SimpleLowPassFields {
    float cutoff;
    float appliedCutoff;
    float coefficient;
    float stage1[kEffectMaxChannels];
    float stage2[kEffectMaxChannels];
};

// The share of the distance to its input that a stage covers per frame. For 5000 Hz at a rate of
// 48000, dt is 0.0000208 and rc 0.0000318, which gives 0.396. A result of 1 makes each stage equal
// its input, so simpleLowPassRead simply copies.
float simpleLowPassCoefficient(float f, float rate) {
    if (f >= kFirstOrderMaxCutoff)
        return 1.0f;
    if (f <= rate * kFirstOrderKneeFraction) {
        const float rc = 1.0f / (f * kTwoPi);
        const float dt = 1.0f / rate;
        return dt / (dt + rc);
    }
    // Runs from 0.715 at the knee up to 1 at 22000 Hz: at a rate of 48000, 20600 Hz is halfway and
    // gives 0.5 * 0.285 + 0.715 = 0.858.
    return (f - rate * kFirstOrderKneeFraction) /
               ((kFirstOrderMaxCutoff - rate * kFirstOrderKneeFraction) * kFirstOrderRampScale) +
           kFirstOrderRampOffset;
}

AudioEngineResult simpleLowPassSet(DspCallbackContext* context, int32_t index, float value) {
    if (index == 0)
        effectFields<SimpleLowPassFields>(context)->cutoff = value;
    return kAudioResultOk;
}

AudioEngineResult simpleLowPassGet(DspCallbackContext* context, int32_t index, float* value, char* text) {
    if (index != 0)
        return kAudioResultOk;
    const float cutoff = effectFields<SimpleLowPassFields>(context)->cutoff;
    if (value)
        *value = cutoff;
    effectFormatDecimal(text, cutoff);
    return kAudioResultOk;
}

// Both stages have to be cleared together; a value left in stage 1 would leak into the output
// through stage 2.
AudioEngineResult simpleLowPassReset(DspCallbackContext* context) {
    SimpleLowPassFields* fields = effectFields<SimpleLowPassFields>(context);
    std::fill(std::begin(fields->stage1), std::end(fields->stage1), 0.0f);
    std::fill(std::begin(fields->stage2), std::end(fields->stage2), 0.0f);
    return kAudioResultOk;
}

AudioEngineResult simpleLowPassCreate(DspCallbackContext* context) {
    SimpleLowPassFields* fields = effectFields<SimpleLowPassFields>(context);
    AudioEngineResult result = context->unit->setParameterValue(0, kSimpleLowPassParameters[0].defaultValue);
    if (result != kAudioResultOk)
        return result;
    simpleLowPassReset(context);
    fields->appliedCutoff = fields->cutoff;
    fields->coefficient = simpleLowPassCoefficient(fields->cutoff, filterOutputRate(context));
    return kAudioResultOk;
}

AudioEngineResult simpleLowPassRead(DspCallbackContext* context, float* in, void* output, uint32_t frames,
                                    int32_t channels, int32_t) {
    if (!in)
        return kAudioResultOk;
    float* out = static_cast<float*>(output);
    SimpleLowPassFields* fields = effectFields<SimpleLowPassFields>(context);
    if (fields->appliedCutoff != fields->cutoff) {
        fields->appliedCutoff = fields->cutoff;
        fields->coefficient = simpleLowPassCoefficient(fields->cutoff, filterOutputRate(context));
    }
    if (!effectAnyActive(context, channels)) {
        effectCopy(in, out, frames, channels);
        return kAudioResultOk;
    }
    const float c = fields->coefficient;
    const DenormalGuardRun guard(g_simpleLowPassGuard, frames);
    filterEachChannel(context, channels, [&](int32_t ch, bool active) {
        // A full pass-through leaves the stages as they were, so a later, lower cutoff picks up
        // from the values of the last filtered block.
        if (!active || c == 1.0f)
            return filterCopyChannel(in, out, frames, channels, ch);
        // A coefficient of 0 would freeze both stages and put out a constant level, so the channel
        // is silenced and its stages cleared instead.
        if (c == 0.0f) {
            fields->stage1[ch] = fields->stage2[ch] = 0.0f;
            return filterSilenceChannel(out, frames, channels, ch);
        }
        float s1 = fields->stage1[ch];
        float s2 = fields->stage2[ch];
        for (uint32_t f = 0; f < frames; ++f) {
            const size_t at = size_t(f) * size_t(channels) + size_t(ch);
            // The second stage follows the new value of the first; swapping the two lines would
            // delay the signal by a frame. With c = 0.396 and an input of 1 from rest, s1 is 0.396
            // and s2 0.157, then 0.635 and 0.346.
            s1 = s1 + c * (in[at] + guard.at(f) - s1);
            s2 = s2 + c * (s1 - s2);
            out[at] = s2;
        }
        fields->stage1[ch] = s1;
        fields->stage2[ch] = s2;
    });
    return kAudioResultOk;
}

// ---- smoothing of the second-order filters' cutoff and resonance ----

struct SmoothedCutoff {
    // The first two fields are the targets that the setter writes. The coefficients are computed
    // from the current pair, which the read callback moves toward the targets by one step per
    // frame, so a parameter change is spread over several frames.
    float cutoff;
    float resonance;
    float currentCutoff;
    float currentResonance;
    float maxCutoff;
};

// Min and max stop the move exactly on the target, without overshoot. The exact float comparison
// in smoothingMoving relies on this; otherwise the frame-by-frame path would not end.
float smoothToward(float current, float target, float step) {
    if (current < target)
        return std::min(current + step, target);
    return std::max(current - step, target);
}

bool smoothingMoving(const SmoothedCutoff& s) {
    return s.currentCutoff != s.cutoff || s.currentResonance != s.resonance;
}

// Resonance moves by at most 1 per frame, cutoff by 1 percent of its current value plus 10 Hz.
// Going up from 5000 it reaches 5060, then 5120.6. The fixed part keeps low cutoffs from creeping.
void smoothingStep(SmoothedCutoff& s) {
    s.currentResonance = smoothToward(s.currentResonance, s.resonance, 1.0f);
    s.currentCutoff =
        smoothToward(s.currentCutoff, s.cutoff, s.currentCutoff * kCutoffStepFactor + kCutoffMargin);
}

void smoothingSetParameter(SmoothedCutoff& s, int32_t index, float value) {
    // Only the upper end is limited here. The table allows 22000, but at a rate of 32000 the limit
    // is 15990, and that is what gets stored.
    if (index == 0)
        s.cutoff = value > s.maxCutoff ? s.maxCutoff : value;
    else if (index == 1)
        s.resonance = value;
}

AudioEngineResult smoothingGetParameter(const SmoothedCutoff& s, int32_t index, float* value, char* text) {
    if (index != 0 && index != 1)
        return kAudioResultOk;
    // Reports the target, after the limit, and not the value that smoothing has reached so far.
    const float v = index == 0 ? s.cutoff : s.resonance;
    if (value)
        *value = v;
    effectFormatDecimal(text, v);
    return kAudioResultOk;
}

// ---- cookbook second-order high-pass ----

const DspParameterRecord kHighPassParameters[] = {
    {10.0f, 22000.0f, 5000.0f, "Cutoff freq", "hz", "Cutoff frequency of the high-pass filter"},
    {1.0f, 10.0f, 1.0f, "Resonance", "", "Resonance (Q) of the high-pass filter"},
};

// The coefficients are kept undivided; highPassFrames multiplies by 1 / a0 when it runs them.
struct HighPassCoefficients {
    float b0, b1, b2, a0, a1, a2;
};

struct HighPassFields {
    SmoothedCutoff smoothing;
    HighPassCoefficients k;
    float x1[kEffectMaxChannels], x2[kEffectMaxChannels], y1[kEffectMaxChannels], y2[kEffectMaxChannels];
};

// Works from the smoothed values, and the resonance is a divisor, so it must not be 0. Example:
// 12000 Hz at a rate of 48000 with resonance 1 gives w = pi / 2 and alpha = 0.5, hence b0 = b2 =
// 0.5, b1 = -1, a0 = 1.5, a1 = 0 and a2 = 0.5. The b values add up to 0, which is what removes a
// constant input.
void highPassCompute(HighPassFields* fields, float rate) {
    const float w = kTwoPi * fields->smoothing.currentCutoff / rate;
    const float alpha = std::sin(w) / (2.0f * fields->smoothing.currentResonance);
    const float cosw = std::cos(w);
    fields->k.b0 = fields->k.b2 = (1.0f + cosw) * kHalf;
    fields->k.b1 = -(1.0f + cosw);
    fields->k.a0 = 1.0f + alpha;
    fields->k.a1 = -2.0f * cosw;
    fields->k.a2 = 1.0f - alpha;
}

AudioEngineResult highPassReset(DspCallbackContext* context) {
    HighPassFields* fields = effectFields<HighPassFields>(context);
    for (int32_t c = 0; c < kEffectMaxChannels; ++c)
        fields->x1[c] = fields->x2[c] = fields->y1[c] = fields->y2[c] = 0.0f;
    return kAudioResultOk;
}

AudioEngineResult highPassSet(DspCallbackContext* context, int32_t index, float value) {
    smoothingSetParameter(effectFields<HighPassFields>(context)->smoothing, index, value);
    return kAudioResultOk;
}

AudioEngineResult highPassGet(DspCallbackContext* context, int32_t index, float* value, char* text) {
    return smoothingGetParameter(effectFields<HighPassFields>(context)->smoothing, index, value, text);
}

AudioEngineResult highPassCreate(DspCallbackContext* context) {
    HighPassFields* fields = effectFields<HighPassFields>(context);
    const float rate = filterOutputRate(context);
    // Has to come before the defaults: smoothingSetParameter limits the cutoff to this value, and
    // against a limit of 0 the default 5000 would be stored as 0.
    fields->smoothing.maxCutoff = rate * kHalf - kCutoffMargin;
    for (int32_t i = 0; i < 2; ++i) {
        AudioEngineResult result = context->unit->setParameterValue(i, kHighPassParameters[i].defaultValue);
        if (result != kAudioResultOk)
            return result;
    }
    highPassReset(context);
    // The current pair starts on the targets, so a new unit does not glide up from 0.
    fields->smoothing.currentCutoff = fields->smoothing.cutoff;
    fields->smoothing.currentResonance = fields->smoothing.resonance;
    highPassCompute(fields, rate);
    return kAudioResultOk;
}

// Filters frames [first, first + count) of the active channels with the current coefficients.
void highPassFrames(DspCallbackContext* context, HighPassFields* fields, const float* in, float* out,
                    uint32_t first, uint32_t count, int32_t channels, const DenormalGuardRun& guard) {
    const HighPassCoefficients k = fields->k;
    const float inverseA0 = 1.0f / k.a0;
    filterEachChannel(context, channels, [&](int32_t c, bool active) {
        if (!active) {
            // An own loop, since filterCopyChannel starts at frame 0 and here only the given range
            // may be written.
            for (uint32_t f = first; f < first + count; ++f)
                out[size_t(f) * size_t(channels) + size_t(c)] = in[size_t(f) * size_t(channels) + size_t(c)];
            return;
        }
        float x1 = fields->x1[c], x2 = fields->x2[c], y1 = fields->y1[c], y2 = fields->y2[c];
        for (uint32_t f = first; f < first + count; ++f) {
            const size_t at = size_t(f) * size_t(channels) + size_t(c);
            // The guard is indexed by the frame's place in the block, so its sign keeps
            // alternating across the one-frame calls made while smoothing.
            const float x = in[at] + guard.at(f);
            const float y = (k.b0 * x + k.b1 * x1 + k.b2 * x2 - k.a1 * y1 - k.a2 * y2) * inverseA0;
            // The older value moves first; in the opposite order x2 and y2 would receive the new
            // sample and a frame of history would be lost.
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            out[at] = y;
        }
        fields->x1[c] = x1, fields->x2[c] = x2, fields->y1[c] = y1, fields->y2[c] = y2;
    });
}

AudioEngineResult highPassRead(DspCallbackContext* context, float* in, void* output, uint32_t frames,
                               int32_t channels, int32_t) {
    if (!in)
        return kAudioResultOk;
    float* out = static_cast<float*>(output);
    HighPassFields* fields = effectFields<HighPassFields>(context);
    const float rate = filterOutputRate(context);
    // Made once for the block and handed to each highPassFrames call, so the shared guard advances
    // by the block's length and not once per call.
    const DenormalGuardRun guard(g_highPassGuard, frames);
    uint32_t frame = 0;
    // While a parameter moves, each frame gets its own coefficients. A change from 5000 to 5100 Hz
    // takes two frames, 5060 and then 5100, and the rest of the block runs in one call. The glide
    // also goes on when no channel is active; those frames are copied.
    for (; frame < frames && smoothingMoving(fields->smoothing); ++frame) {
        smoothingStep(fields->smoothing);
        highPassCompute(fields, rate);
        highPassFrames(context, fields, in, out, frame, 1, channels, guard);
    }
    // A long glide can use up the block; the current pair stays in the fields and the next block
    // continues from it.
    if (frame == frames)
        return kAudioResultOk;
    // Counts samples, for the copy and the fill. highPassFrames gets the unshifted buffers
    // together with the frame number instead, so the shift is not applied twice.
    const size_t offset = size_t(frame) * size_t(channels);
    const uint32_t remaining = frames - frame;
    if (!effectAnyActive(context, channels) || fields->smoothing.currentCutoff < kDampingScale) {
        effectCopy(in + offset, out + offset, remaining, channels);
    } else if (fields->smoothing.currentCutoff >= fields->smoothing.maxCutoff) {
        // At the upper limit the filter is taken as closed. The table's top of 22000 Hz gets there
        // at rates up to 44020. The history is cleared so that no old signal returns when the
        // cutoff drops.
        std::fill(out + offset, out + offset + size_t(remaining) * size_t(channels), 0.0f);
        highPassReset(context);
    } else {
        highPassFrames(context, fields, in, out, frame, remaining, channels, guard);
    }
    return kAudioResultOk;
}

// ---- resonant two-pole low-pass ----

const DspParameterRecord kTwoPoleParameters[] = {
    {10.0f, 22000.0f, 5000.0f, "Cutoff freq", "hz", "Cutoff frequency of the low-pass filter"},
    {0.0f, 127.0f, 0.0f, "Resonance", "", "Resonance of the low-pass filter"},
};

// No smoothing here: a change takes effect as a whole at the next block, once the applied pair
// differs from the requested one. The recursion needs only past outputs, hence just y1 and y2.
struct TwoPoleFields {
    float cutoff, resonance;
    float appliedCutoff, appliedResonance;
    float gain, a1, a2;
    float y1[kEffectMaxChannels], y2[kEffectMaxChannels];
};

// Example: 5000 Hz at a rate of 48000 with resonance 0 gives w = 0.654, e = d = 1, q = 1.528, h =
// 2.334 and r = 4.862, hence gain 0.206, a1 1.274 and a2 -0.480. These three always add up to 1
// before the end-state tests, so a constant input keeps its level.
void twoPoleCompute(TwoPoleFields* fields, float rate) {
    fields->appliedCutoff = fields->cutoff;
    fields->appliedResonance = fields->resonance;
    const float w = kTwoPi * fields->cutoff / rate;
    const float e = std::pow(kTwoPoleBase, fields->resonance * kTwoPoleExponentScale);
    // Resonance lowers e and with it the damping. At high cutoffs (1 - e) * w would exceed 1, as w
    // is 2.88 for 22000 Hz at a rate of 48000; the cap keeps d from falling below e - 1.
    const float d = e * kDampingScale - std::min((1.0f - e * kDampingScale) * w, kDampingScale);
    const float q = d / w;
    const float h = std::pow(1.0f / w, kTwoPolePower);
    const float r = 1.0f + q + h;
    fields->gain = 1.0f / r < kTwoPoleMinGain ? 0.0f : 1.0f / r;
    fields->a1 = (q + 2.0f * h) / r;
    fields->a2 = -h / r;
    // For cutoffs close to 0 the feedback pair nears 2 and -1, where float precision no longer
    // holds the recursion well. The replacement pair doubles as a mark that twoPoleRead looks for.
    if (fields->a1 > kTwoPoleA1Limit && fields->a2 < kTwoPoleA2Limit) {
        fields->a1 = kDampingScale;
        fields->a2 = kTwoPoleA2Fallback;
    }
}

AudioEngineResult twoPoleReset(DspCallbackContext* context) {
    TwoPoleFields* fields = effectFields<TwoPoleFields>(context);
    std::fill(std::begin(fields->y1), std::end(fields->y1), 0.0f);
    std::fill(std::begin(fields->y2), std::end(fields->y2), 0.0f);
    return kAudioResultOk;
}

AudioEngineResult twoPoleSet(DspCallbackContext* context, int32_t index, float value) {
    TwoPoleFields* fields = effectFields<TwoPoleFields>(context);
    if (index == 0)
        fields->cutoff = value;
    else if (index == 1)
        fields->resonance = value;
    return kAudioResultOk;
}

AudioEngineResult twoPoleGet(DspCallbackContext* context, int32_t index, float* value, char* text) {
    if (index != 0 && index != 1)
        return kAudioResultOk;
    TwoPoleFields* fields = effectFields<TwoPoleFields>(context);
    const float v = index == 0 ? fields->cutoff : fields->resonance;
    if (value)
        *value = v;
    effectFormatDecimal(text, v);
    return kAudioResultOk;
}

AudioEngineResult twoPoleCreate(DspCallbackContext* context) {
    for (int32_t i = 0; i < 2; ++i) {
        AudioEngineResult result = context->unit->setParameterValue(i, kTwoPoleParameters[i].defaultValue);
        if (result != kAudioResultOk)
            return result;
    }
    twoPoleReset(context);
    // Also fills the applied pair, so the first read finds nothing to recompute.
    twoPoleCompute(effectFields<TwoPoleFields>(context), filterOutputRate(context));
    return kAudioResultOk;
}

AudioEngineResult twoPoleRead(DspCallbackContext* context, float* in, void* output, uint32_t frames,
                              int32_t channels, int32_t) {
    if (!in)
        return kAudioResultOk;
    float* out = static_cast<float*>(output);
    TwoPoleFields* fields = effectFields<TwoPoleFields>(context);
    if (fields->appliedCutoff != fields->cutoff || fields->appliedResonance != fields->resonance)
        twoPoleCompute(fields, filterOutputRate(context));
    if (!effectAnyActive(context, channels)) {
        effectCopy(in, out, frames, channels);
        return kAudioResultOk;
    }
    // All three values have to match, since a small gain alone does not close the filter. With a1
    // = 1, a2 = 0 and no gain the recursion would repeat its last output for good, so the channels
    // are silenced and their history cleared.
    const bool dead = fields->gain == 0.0f && fields->a1 == kDampingScale && fields->a2 == kTwoPoleA2Fallback;
    const DenormalGuardRun guard(g_twoPoleGuard, frames);
    filterEachChannel(context, channels, [&](int32_t c, bool active) {
        if (!active)
            return filterCopyChannel(in, out, frames, channels, c);
        if (dead) {
            fields->y1[c] = fields->y2[c] = 0.0f;
            return filterSilenceChannel(out, frames, channels, c);
        }
        float y1 = fields->y1[c], y2 = fields->y2[c];
        for (uint32_t f = 0; f < frames; ++f) {
            const size_t at = size_t(f) * size_t(channels) + size_t(c);
            // With the gain 0.206 and a1 1.274 of 5000 Hz, an input of 1 from rest gives 0.206 and
            // then 0.206 + 1.274 * 0.206 = 0.468.
            const float y = fields->gain * (in[at] + guard.at(f)) + fields->a1 * y1 + fields->a2 * y2;
            y2 = y1;
            y1 = y;
            out[at] = y;
        }
        fields->y1[c] = y1, fields->y2[c] = y2;
    });
    return kAudioResultOk;
}

// ---- 24 dB per octave resonant low-pass ----

const DspParameterRecord kLowPassParameters[] = {
    {10.0f, 22000.0f, 5000.0f, "Cutoff freq", "hz", "Cutoff frequency of the low-pass filter"},
    {1.0f, 10.0f, 1.0f, "Resonance", "", "Resonance (Q) of the low-pass filter"},
};

// The feedforward values are relative to a leading 1, and the factor taken out of them is gain. It
// also serves lowPassCompute as the gain of the previous coefficients.
struct LowPassSection {
    float feedback1, feedback2, feedforward1, feedforward2;
    float gain;
};

struct LowPassFields {
    SmoothedCutoff smoothing;
    float prototype[2];
    LowPassSection sections[2];
    float overallGain;
    // Per section the two history values of each channel.
    float h1[2][kEffectMaxChannels], h2[2][kEffectMaxChannels];
};

// Builds both sections by the bilinear transform. Example: 12000 Hz at a rate of 48000 with
// resonance 1 gives wp = 96000; section 0 then has d = 3.848, gain 0.260, feedback1 0 and
// feedback2 0.040, section 1 gain 0.362 and feedback2 0.446, and the overall gain is 0.094.
void lowPassCompute(LowPassFields* fields, float rate) {
    const float q = fields->smoothing.currentResonance;
    // Below a resonance of 1 the previous sections and overall gain stay in force.
    if (q < 1.0f)
        return;
    const double r = rate;
    double f = fields->smoothing.currentCutoff;
    // The tangent below grows without bound toward half the rate, so the cutoff stays 10 Hz under
    // it.
    f = std::min(f, r * kHalf - kCutoffMargin);
    // Prewarping: the bilinear transform bends the frequency axis, and starting from this shifted
    // frequency puts the digital cutoff back at f.
    const double wp = 2.0 * r * std::tan(M_PI * f / r);
    double overall = 1.0;
    for (int32_t s = 0; s < 2; ++s) {
        // Section 0 takes the prototype's second entry, section 1 its first.
        const double p = fields->prototype[1 - s];
        // The numerator is the constant 1, so n is 1 and the feedforward values come out as 2 and
        // 1 at any cutoff, which places both zeros of a section at half the rate.
        const double a0 = 1.0, a1 = 0.0, a2 = 0.0;
        // The resonance divides the damping term b1 of both sections, so a higher value gives a
        // sharper peak at the cutoff.
        const double b0 = 1.0, b1 = p / (double(q) * wp), b2 = 1.0 / (wp * wp);
        const double n = 4.0 * r * r * a2 + 2.0 * r * a1 + a0;
        const double d = 4.0 * r * r * b2 + 2.0 * r * b1 + b0;
        LowPassSection& section = fields->sections[s];
        const float gain = float(n / d);
        if (section.gain != gain && section.gain != 0.0f)
            for (int32_t c = 0; c < kEffectMaxChannels; ++c)
                fields->h1[s][c] *= gain / section.gain;
        section.gain = gain;
        section.feedback1 = float((2.0 * b0 - 8.0 * r * r * b2) / d);
        section.feedback2 = float((4.0 * r * r * b2 - 2.0 * r * b1 + b0) / d);
        section.feedforward1 = float((2.0 * a0 - 8.0 * r * r * a2) / n);
        section.feedforward2 = float((4.0 * r * r * a2 - 2.0 * r * a1 + a0) / n);
        overall *= gain;
    }
    fields->overallGain = float(overall);
}

AudioEngineResult lowPassReset(DspCallbackContext* context) {
    LowPassFields* fields = effectFields<LowPassFields>(context);
    for (int32_t s = 0; s < 2; ++s)
        for (int32_t c = 0; c < kEffectMaxChannels; ++c)
            fields->h1[s][c] = fields->h2[s][c] = 0.0f;
    return kAudioResultOk;
}

AudioEngineResult lowPassSet(DspCallbackContext* context, int32_t index, float value) {
    smoothingSetParameter(effectFields<LowPassFields>(context)->smoothing, index, value);
    return kAudioResultOk;
}

AudioEngineResult lowPassGet(DspCallbackContext* context, int32_t index, float* value, char* text) {
    return smoothingGetParameter(effectFields<LowPassFields>(context)->smoothing, index, value, text);
}

AudioEngineResult lowPassCreate(DspCallbackContext* context) {
    LowPassFields* fields = effectFields<LowPassFields>(context);
    const float rate = filterOutputRate(context);
    fields->smoothing.maxCutoff = rate * kHalf - kCutoffMargin;
    // The prototype has to be in place before lowPassCompute runs; with entries of 0 the term b1
    // would vanish and the sections would have no damping.
    fields->prototype[0] = kLowPassPrototype[0];
    fields->prototype[1] = kLowPassPrototype[1];
    fields->sections[0].gain = fields->sections[1].gain = 1.0f;
    for (int32_t i = 0; i < 2; ++i) {
        AudioEngineResult result = context->unit->setParameterValue(i, kLowPassParameters[i].defaultValue);
        if (result != kAudioResultOk)
            return result;
    }
    lowPassReset(context);
    fields->smoothing.currentCutoff = fields->smoothing.cutoff;
    fields->smoothing.currentResonance = fields->smoothing.resonance;
    lowPassCompute(fields, rate);
    return kAudioResultOk;
}

void lowPassFrames(DspCallbackContext* context, LowPassFields* fields, const float* in, float* out,
                   uint32_t first, uint32_t count, int32_t channels, const DenormalGuardRun& guard) {
    const LowPassSection s0 = fields->sections[0];
    const LowPassSection s1 = fields->sections[1];
    const float gain = fields->overallGain;
    filterEachChannel(context, channels, [&](int32_t c, bool active) {
        if (!active) {
            for (uint32_t f = first; f < first + count; ++f)
                out[size_t(f) * size_t(channels) + size_t(c)] = in[size_t(f) * size_t(channels) + size_t(c)];
            return;
        }
        // Here a1, a2 and b1, b2 are the history of section 0 and section 1, not coefficients.
        float a1 = fields->h1[0][c], a2 = fields->h2[0][c], b1 = fields->h1[1][c], b2 = fields->h2[1][c];
        for (uint32_t f = first; f < first + count; ++f) {
            const size_t at = size_t(f) * size_t(channels) + size_t(c);
            // One multiplication by the product of both gains at the input replaces a gain in each
            // section.
            const float x = gain * (in[at] + guard.at(f));
            // Each section forms its inner value from the feedback first and its output from that
            // value and the same history. The history therefore shifts only after both lines, and
            // the second section takes y0 of the same frame.
            const float v0 = x - a1 * s0.feedback1 - a2 * s0.feedback2;
            const float y0 = v0 + a1 * s0.feedforward1 + a2 * s0.feedforward2;
            a2 = a1;
            a1 = v0;
            const float v1 = y0 - b1 * s1.feedback1 - b2 * s1.feedback2;
            const float y1 = v1 + b1 * s1.feedforward1 + b2 * s1.feedforward2;
            b2 = b1;
            b1 = v1;
            out[at] = y1;
        }
        fields->h1[0][c] = a1, fields->h2[0][c] = a2, fields->h1[1][c] = b1, fields->h2[1][c] = b2;
    });
}

AudioEngineResult lowPassRead(DspCallbackContext* context, float* in, void* output, uint32_t frames,
                              int32_t channels, int32_t) {
    if (!in)
        return kAudioResultOk;
    float* out = static_cast<float*>(output);
    LowPassFields* fields = effectFields<LowPassFields>(context);
    const float rate = filterOutputRate(context);
    const DenormalGuardRun guard(g_lowPassGuard, frames);
    uint32_t frame = 0;
    // Same plan as in highPassRead: single frames with fresh coefficients while a parameter moves,
    // then the rest of the block in one go.
    for (; frame < frames && smoothingMoving(fields->smoothing); ++frame) {
        smoothingStep(fields->smoothing);
        lowPassCompute(fields, rate);
        lowPassFrames(context, fields, in, out, frame, 1, channels, guard);
    }
    if (frame == frames)
        return kAudioResultOk;
    const size_t offset = size_t(frame) * size_t(channels);
    const uint32_t remaining = frames - frame;
    // The end states are the reverse of the high-pass: at the upper limit the signal passes
    // unchanged, and below 10 Hz the output is silent. The table's lowest cutoff of 10 Hz is
    // itself still filtered.
    if (!effectAnyActive(context, channels) ||
        fields->smoothing.currentCutoff >= fields->smoothing.maxCutoff) {
        effectCopy(in + offset, out + offset, remaining, channels);
    } else if (fields->smoothing.currentCutoff < kCutoffMargin) {
        std::fill(out + offset, out + offset + size_t(remaining) * size_t(channels), 0.0f);
        lowPassReset(context);
    } else {
        lowPassFrames(context, fields, in, out, frame, remaining, channels, guard);
    }
    return kAudioResultOk;
}

// The shared part of the five filter records.
template <typename Fields>
const DspPluginRecord* filterRecord(DspPluginRecord& record, const char* name, int32_t type,
                                    const DspParameterRecord* table, int32_t count,
                                    AudioEngineResult (*create)(DspCallbackContext*),
                                    AudioEngineResult (*reset)(DspCallbackContext*), DspReadCallback read,
                                    AudioEngineResult (*set)(DspCallbackContext*, int32_t, float),
                                    AudioEngineResult (*get)(DspCallbackContext*, int32_t, float*, char*)) {
    // Has to come first, because it clears the whole record and would wipe callbacks set earlier.
    // Fields sets the instance size, so it must be the same type that the callbacks pass to
    // effectFields, or they would reach past the unit's block.
    effectBeginRecord(&record, name, type, table, count, effectInstanceSize<Fields>());
    record.create = create;
    record.reset = reset;
    record.read = read;
    record.setParameter = set;
    record.getParameter = get;
    // The filters allocate no buffers of their own; their state lies inside the unit's instance.
    record.reportMemory = effectReportNothing;
    return &record;
}

// Static storage keeps the returned pointers valid for the whole run. Each getPluginRecord call
// fills its record again with the same values and returns the same address.
DspPluginRecord g_lowPassRecord;
DspPluginRecord g_twoPoleRecord;
DspPluginRecord g_simpleLowPassRecord;
DspPluginRecord g_highPassRecord;
DspPluginRecord g_simpleHighPassRecord;

} // namespace

// The count passed along with the table has to match its number of rows, here 2.
const DspPluginRecord* LowPassDsp::getPluginRecord() {
    return filterRecord<LowPassFields>(g_lowPassRecord, "Low-pass filter", kDspTypeLowPass,
                                       kLowPassParameters, 2, lowPassCreate, lowPassReset, lowPassRead,
                                       lowPassSet, lowPassGet);
}

const DspPluginRecord* TwoPoleLowPassDsp::getPluginRecord() {
    return filterRecord<TwoPoleFields>(g_twoPoleRecord, "Resonant low-pass", kDspTypeTwoPoleLowPass,
                                       kTwoPoleParameters, 2, twoPoleCreate, twoPoleReset, twoPoleRead,
                                       twoPoleSet, twoPoleGet);
}

// One row in the table, so index 0 is the only parameter that the set and get callbacks react to.
const DspPluginRecord* SimpleLowPassDsp::getPluginRecord() {
    return filterRecord<SimpleLowPassFields>(
        g_simpleLowPassRecord, "Simple low-pass", kDspTypeSimpleLowPass, kSimpleLowPassParameters, 1,
        simpleLowPassCreate, simpleLowPassReset, simpleLowPassRead, simpleLowPassSet, simpleLowPassGet);
}

const DspPluginRecord* HighPassDsp::getPluginRecord() {
    return filterRecord<HighPassFields>(g_highPassRecord, "High-pass filter", kDspTypeHighPass,
                                        kHighPassParameters, 2, highPassCreate, highPassReset, highPassRead,
                                        highPassSet, highPassGet);
}

const DspPluginRecord* SimpleHighPassDsp::getPluginRecord() {
    return filterRecord<SimpleHighPassFields>(
        g_simpleHighPassRecord, "Simple high-pass", kDspTypeSimpleHighPass, kSimpleHighPassParameters, 1,
        simpleHighPassCreate, simpleHighPassReset, simpleHighPassRead, simpleHighPassSet, simpleHighPassGet);
}

} // namespace vireo
