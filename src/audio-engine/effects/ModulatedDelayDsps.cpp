// Chorus and flange: a 16-bit ring sized from a maximum delay, read behind the write head at a distance
// that a cosine oscillator sweeps, interpolated linearly and mixed with the dry signal. The chorus gives
// each channel one of three taps with oscillators offset in phase. Parameters are pending until the next
// read applies them.

#include "audio-engine/effects/BuiltinEffects.h"
#include "audio-engine/effects/EffectSupport.h"

#include <cmath>

namespace vireo {

namespace {

// Equals the upper end of the chorus's Delay range; a change to one concerns the other.
constexpr float kChorusMaxDelayMs = 100.0f;
constexpr float kFlangeMaxDelayMs = 20.0f;
// The flange's sweep spans this many milliseconds at full depth.
constexpr float kFlangeDelayMs = 10.0f;
// Milliseconds times the rate to frames.
constexpr float kSweepConstant = 0.001f;
// In frames. Tiny depths would otherwise shrink the sweep to almost nothing.
constexpr float kMinimumSweep = 1.0f;
// Frames the sweep moves toward its target per frame.
constexpr float kSweepSlew = 0.05f;
// Offsets in periods of the oscillator: a quarter and a half, so tap 3 moves opposite to tap 1.
constexpr float kChorusTapPhase2 = 0.25f;
constexpr float kChorusTapPhase3 = 0.5f;
constexpr float kModulatedSampleScale = 32767.0f;
constexpr float kModulatedSampleInverse = 1.0f / 32767.0f;

int16_t modulatedStore(float x) {
    x = x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x);
    return int16_t(x * kModulatedSampleScale);
}

// The ring both effects read: ringLength frames of the system's output channel count.
struct ModulatedRing {
    int16_t* samples;
    // The allocation as effectFree takes it back, while samples is the pointer used for access.
    // Both come from the same effectAllocate call.
    void* raw;
    uint32_t ringLength;
    uint32_t byteSize;
    // Channels per frame in the ring, which can differ from the channel count of a read. Frame f
    // of channel c lies at f x stride + c.
    int32_t stride;
};

// Sizes the ring in whole mix blocks. At 48000 Hz with blocks of 1024, the chorus's 100 ms are
// 4800 frames, 4 full blocks plus 1, so 5120 frames. The flange's 20 ms are 960 frames, which
// gives 1 block and is raised to 2, so 2048 frames.
AudioEngineResult modulatedAllocateRing(DspCallbackContext* context, ModulatedRing& ring, float maxDelayMs) {
    AudioEngineSystem* system = effectSystem(context);
    const int32_t rate = system ? system->outputRate : 48000;
    // The block length is a divisor below and has to be nonzero.
    const uint32_t block = system ? system->mixBlockLength : 1024;
    uint32_t blocks = uint32_t(int64_t(double(rate) * double(maxDelayMs)) / 1000) / block + 1;
    blocks = blocks < 2 ? 2 : blocks;
    ring.ringLength = blocks * block;
    // The larger of the two channel counts, so that a source with more channels than the output
    // still finds its channels in the ring.
    ring.stride = system ? (system->outputChannels > system->maxSourceChannels ? system->outputChannels
                                                                               : system->maxSourceChannels)
                         : 2;
    // Two bytes per sample: 5120 stereo frames take 20480 bytes. The resets clear this many bytes
    // and flangeReport counts them.
    ring.byteSize = ring.ringLength * uint32_t(ring.stride) * 2u;
    ring.samples = static_cast<int16_t*>(effectAllocate(ring.byteSize, &ring.raw));
    return ring.samples ? kAudioResultOk : kAudioResultOutOfMemory;
}

// Leaves samples null, the state in which the reads copy their input through and the clearing
// functions do nothing.
void modulatedFreeRing(ModulatedRing& ring) {
    effectFree(&ring.raw);
    ring.samples = nullptr;
    ring.byteSize = 0;
}

// Silences one channel and leaves its interleaved neighbours alone. A missing ring or a channel
// beyond the stride is ignored, so callers may pass any channel number from zero up.
void modulatedClearChannel(ModulatedRing& ring, int32_t c) {
    if (!ring.samples || c >= ring.stride)
        return;
    for (uint32_t f = 0; f < ring.ringLength; ++f)
        ring.samples[size_t(f) * size_t(ring.stride) + size_t(c)] = 0;
}

// The sweep's oscillator, position and the interpolated tap of one channel.
struct ModulatedSweep {
    // Always below ringLength between calls; modulatedProcess relies on it to make progress.
    uint32_t writePosition;
    // Both in periods of the oscillator: the phase runs from 0 to 1 and the step is rate / output
    // rate, about 0.0000167 for 0.8 Hz at 48000.
    float lfoPhase, lfoStep;
    // In frames. sweepTarget follows from the parameters, and sweep creeps toward it.
    float sweepTarget, sweep;
};

// Limits how fast the read distance changes, since a sudden jump in the delay is heard as a click.
// Within one step of the target it lands on it exactly instead of swinging around it: from 10 to
// 10.12 it goes 10.05, 10.10, 10.12. A change of 100 frames takes about 2000 frames.
void modulatedStepSweep(ModulatedSweep& s) {
    if (s.sweepTarget - kSweepSlew > s.sweep)
        s.sweep += kSweepSlew;
    else if (s.sweepTarget + kSweepSlew < s.sweep)
        s.sweep -= kSweepSlew;
    else
        s.sweep = s.sweepTarget;
}

float modulatedTap(const ModulatedRing& ring, const ModulatedSweep& s, const float* cosineTable,
                   float tapPhase, uint32_t j, int32_t c) {
    // The sum can pass one period, up to about 1.5 for the third tap, so the index handed to
    // effectCosineAt can lie beyond kCosinePeriodSteps.
    const float lfo =
        effectCosineAt(cosineTable, int32_t((s.lfoPhase + tapPhase) * float(kCosinePeriodSteps)));
    const float length = float(ring.ringLength);
    // The distance behind the frame just written is sweep x (1 - lfo) / 2: none when the cosine is
    // 1, the whole sweep when it is -1. With a sweep of 240 and a cosine of 0 the tap reads 120
    // frames back.
    float position = float(s.writePosition + j) + s.sweep * (lfo + 1.0f) * 0.5f - s.sweep;
    // fmod keeps the sign of its argument, so a tap that reaches back past the ring's start comes
    // out negative and is moved up by one ring length.
    position = std::fmod(position, length);
    if (position < 0.0f)
        position += length;
    uint32_t i = uint32_t(position);
    if (i >= ring.ringLength)
        i = 0;
    const float f = position - float(i);
    // The neighbour of the last frame is the first one, because the ring is circular.
    const uint32_t next = i + 1 >= ring.ringLength ? 0 : i + 1;
    const float a = ring.samples[size_t(i) * size_t(ring.stride) + size_t(c)];
    const float b = ring.samples[size_t(next) * size_t(ring.stride) + size_t(c)];
    return (a * (1.0f - f) + b * f) * kModulatedSampleInverse;
}

// Runs the block in pieces up to the ring's end; mixFrame(j, frame) writes one output frame.
template <typename MixFrame>
void modulatedProcess(ModulatedRing& ring, ModulatedSweep& s, const float* in, uint32_t length, int32_t n,
                      MixFrame mixFrame) {
    // Input channels beyond the stride have no slot in the ring. They are not stored, and the
    // callers' mix functions pass them through dry.
    const int32_t stored = n < ring.stride ? n : ring.stride;
    uint32_t done = 0;
    while (done < length) {
        const uint32_t remaining = length - done;
        // A piece stops at the ring's end, so the writes below need no wrap. With a ring of 2048,
        // a write position of 1800 and a block of 1024, the pieces are 248 and 776 frames. Since
        // the write position is below ringLength, each piece has at least one frame and the loop
        // ends.
        const uint32_t k =
            remaining < ring.ringLength - s.writePosition ? remaining : ring.ringLength - s.writePosition;
        // The whole piece is stored before any of it is mixed. A tap with a distance near zero
        // needs the current frame in the ring, and the mix may then overwrite the input if both
        // buffers are the same.
        for (uint32_t j = 0; j < k; ++j)
            for (int32_t c = 0; c < stored; ++c)
                ring.samples[size_t(s.writePosition + j) * size_t(ring.stride) + size_t(c)] =
                    modulatedStore(in[size_t(done + j) * size_t(n) + size_t(c)]);
        for (uint32_t j = 0; j < k; ++j) {
            // Sweep and phase advance once per frame, outside the channel loop of mixFrame, so all
            // channels of a frame see the same oscillator state.
            modulatedStepSweep(s);
            mixFrame(j, done + j);
            s.lfoPhase += s.lfoStep;
            if (s.lfoPhase > 1.0f)
                s.lfoPhase -= 1.0f;
        }
        // Moves on only after the mix, because modulatedTap adds j to the position at which the
        // piece began.
        s.writePosition += k;
        if (s.writePosition >= ring.ringLength)
            s.writePosition = 0;
        done += k;
    }
}

// ---- chorus ----

enum ChorusParameter : int32_t {
    // The values index kChorusParameters, and chorusCreate walks that table by number. The three
    // wet levels have to stay consecutive: setter and getter find the tap as index - kChorusWet1.
    kChorusDry = 0,
    kChorusWet1 = 1,
    kChorusWet2 = 2,
    kChorusWet3 = 3,
    kChorusDelay = 4,
    kChorusRate = 5,
    kChorusDepth = 6,
    kChorusFeedback = 7,
    kChorusParameterCount = 8,
};

const DspParameterRecord kChorusParameters[kChorusParameterCount] = {
    {0.0f, 1.0f, 0.5f, "Dry mix", "", "Level of the original signal"},
    {0.0f, 1.0f, 0.5f, "Wet mix tap 1", "", "Level of the first chorus tap"},
    {0.0f, 1.0f, 0.5f, "Wet mix tap 2", "", "Level of the second chorus tap"},
    {0.0f, 1.0f, 0.5f, "Wet mix tap 3", "", "Level of the third chorus tap"},
    {0.1f, 100.0f, 40.0f, "Delay", "ms", "Delay of the taps"},
    {0.0f, 20.0f, 0.8f, "Rate", "hz", "Sweep rate"},
    {0.0f, 1.0f, 0.03f, "Depth", "", "Sweep depth"},
    {0.0f, 1.0f, 0.0f, "Feedback", "", "Accepted and not used"},
};

// Setters write only the pending members; the plain ones are what the audio is computed from and
// change only in chorusTakePending. The sweep, the ring and previousMask belong to the audio side
// and are not covered by the lock.
struct ChorusFields {
    float depth, pendingDepth;
    float dry, pendingDry;
    float wet[3];
    float feedback, pendingFeedback;
    float pendingWet[3];
    float delay, pendingDelay;
    float rate, pendingRate;
    ModulatedRing ring;
    ModulatedSweep sweep;
    float outputRate;
    float tapPhase[3];
    uint16_t previousMask;
    float cosineTable[kCosineTableLength];
    // Guards the pending and applied values: setters write the first and getters read both while the
    // mixer's read takes the pending ones over.
    std::atomic<uint32_t> pendingLock;
};

// Sweep length in frames, from the applied values. Depth counts squared, which gives fine control
// at the low end: the defaults, 0.03 and 40 ms at 48000 Hz, give 0.0009 x 1920 = 1.728 frames, and
// full depth gives the whole 1920.
float chorusSweepTarget(const ChorusFields* fields) {
    const float target = fields->depth * fields->depth * fields->delay * fields->outputRate * kSweepConstant;
    return target < kMinimumSweep ? kMinimumSweep : target;
}

// Has to be called with pendingLock held, as it reads pending values that a setter may be writing.
bool chorusPendingDiffers(const ChorusFields* f) {
    return f->depth != f->pendingDepth || f->dry != f->pendingDry || f->wet[0] != f->pendingWet[0] ||
           f->wet[1] != f->pendingWet[1] || f->wet[2] != f->pendingWet[2] || f->delay != f->pendingDelay ||
           f->rate != f->pendingRate || f->feedback != f->pendingFeedback;
}

// Takes the pending values over; false when none differed. geometry tells whether the sweep's depth or
// delay changed.
bool chorusTakePending(ChorusFields* fields, bool* geometry = nullptr) {
    EffectPendingLock lock(fields->pendingLock);
    // Both comparisons have to precede the copying below, after which applied and pending values
    // are equal.
    const bool differs = chorusPendingDiffers(fields);
    if (geometry)
        *geometry = fields->depth != fields->pendingDepth || fields->delay != fields->pendingDelay;
    fields->depth = fields->pendingDepth;
    fields->dry = fields->pendingDry;
    for (int32_t t = 0; t < 3; ++t)
        fields->wet[t] = fields->pendingWet[t];
    fields->feedback = fields->pendingFeedback;
    fields->delay = fields->pendingDelay;
    fields->rate = fields->pendingRate;
    return differs;
}

AudioEngineResult chorusSet(DspCallbackContext* context, int32_t index, float value) {
    ChorusFields* fields = effectFields<ChorusFields>(context);
    // Held until the function returns, so a read takes over either the old or the new value. The
    // effect is heard from the next read on.
    EffectPendingLock lock(fields->pendingLock);
    switch (index) {
    case kChorusDry:
        fields->pendingDry = value;
        break;
    case kChorusWet1:
    case kChorusWet2:
    case kChorusWet3:
        fields->pendingWet[index - kChorusWet1] = value;
        break;
    case kChorusDelay:
        fields->pendingDelay = value;
        break;
    case kChorusRate:
        fields->pendingRate = value;
        break;
    case kChorusDepth:
        fields->pendingDepth = value;
        break;
    // Feedback ends here together with unknown indices: the call succeeds and stores nothing.
    default:
        break;
    }
    return kAudioResultOk;
}

AudioEngineResult chorusGet(DspCallbackContext* context, int32_t index, float* value, char* text) {
    ChorusFields* fields = effectFields<ChorusFields>(context);
    EffectPendingLock lock(fields->pendingLock);
    float v = 0.0f;
    switch (index) {
    case kChorusDry:
        v = fields->pendingDry;
        effectFormatPercent(text, fields->dry);
        break;
    case kChorusWet1:
    case kChorusWet2:
    case kChorusWet3:
        // Value and text both show the pending level, so a caller sees what it has just set even
        // if no block has been processed since.
        v = fields->pendingWet[index - kChorusWet1];
        effectFormatPercent(text, v);
        break;
    case kChorusDelay:
    case kChorusRate:
    case kChorusDepth:
        v = index == kChorusDelay ? fields->pendingDelay
                                  : (index == kChorusRate ? fields->pendingRate : fields->pendingDepth);
        effectFormatDecimal(text, v);
        break;
    case kChorusFeedback:
        v = fields->pendingFeedback;
        effectFormatDecimal(text, v);
        break;
    default:
        // An unknown index succeeds without writing value or text; the lock is released on this
        // path too.
        return kAudioResultOk;
    }
    if (value)
        *value = v;
    return kAudioResultOk;
}

AudioEngineResult chorusReset(DspCallbackContext* context) {
    ChorusFields* fields = effectFields<ChorusFields>(context);
    fields->sweep.lfoPhase = 0.0f;
    fields->sweep.writePosition = 0;
    // Clears the stored signal, so that nothing from before the reset is heard through the taps.
    if (fields->ring.samples)
        std::memset(fields->ring.samples, 0, fields->ring.byteSize);
    chorusTakePending(fields);
    // Skips the slew. The ring has just been emptied, so there is no delayed signal in which the
    // jump could be heard.
    fields->sweep.sweep = fields->sweep.sweepTarget;
    return kAudioResultOk;
}

AudioEngineResult chorusCreate(DspCallbackContext* context) {
    ChorusFields* fields = effectFields<ChorusFields>(context);
    // Differs from the mask of most layouts, so the first read usually clears the channels whose
    // bits are not the same.
    fields->previousMask = 0x0FFF;
    effectFillCosineTable(fields->cosineTable);
    AudioEngineSystem* system = effectSystem(context);
    // Needed before chorusSweepTarget and the oscillator step below, which both use it.
    fields->outputRate = system ? float(system->outputRate) : 48000.0f;
    AudioEngineResult result = modulatedAllocateRing(context, fields->ring, kChorusMaxDelayMs);
    if (result != kAudioResultOk)
        return result;
    for (int32_t i = 0; i < kChorusParameterCount; ++i) {
        result = context->unit->setParameterValue(i, kChorusParameters[i].defaultValue);
        if (result != kAudioResultOk)
            return result;
    }
    // The defaults set above are only pending. They have to be applied before the sweep target and
    // the step are computed, because both are derived from the applied values.
    chorusTakePending(fields);
    fields->tapPhase[0] = 0.0f;
    fields->tapPhase[1] = kChorusTapPhase2;
    fields->tapPhase[2] = kChorusTapPhase3;
    fields->sweep.sweepTarget = chorusSweepTarget(fields);
    fields->sweep.sweep = fields->sweep.sweepTarget;
    fields->sweep.lfoStep = fields->rate / fields->outputRate;
    return chorusReset(context);
}

// Frees the ring, the only memory that chorusCreate allocates.
AudioEngineResult chorusRelease(DspCallbackContext* context) {
    modulatedFreeRing(effectFields<ChorusFields>(context)->ring);
    return kAudioResultOk;
}

AudioEngineResult chorusRead(DspCallbackContext* context, float* in, void* output, uint32_t length, int32_t n,
                             int32_t) {
    if (!in)
        return kAudioResultOk;
    float* out = static_cast<float*>(output);
    ChorusFields* fields = effectFields<ChorusFields>(context);
    const uint16_t mask = context->activeChannelMask;
    // Done before the bypass test, so a change of mask is noticed even when no channel is left
    // active. A channel that is switched off and later on again then does not play what the ring
    // held from before.
    if (mask != fields->previousMask) {
        // The exclusive or leaves just the bits that changed: from 0x0003 to 0x0001 only channel 1
        // is cleared.
        for (int32_t c = 0; c < kEffectMaxChannels; ++c)
            if ((mask ^ fields->previousMask) & (1u << uint32_t(c)))
                modulatedClearChannel(fields->ring, c);
        fields->previousMask = mask;
    }
    // The bypass leaves the ring, the write position and the oscillator as they are, and pending
    // values stay pending.
    if (!effectAnyActive(context, n) || !fields->ring.samples) {
        effectCopy(in, out, length, n);
        return kAudioResultOk;
    }
    bool geometry = false;
    // The lock is held only inside this call. The block is then computed from the applied values
    // without locking, so one set of parameters holds for the whole block.
    if (chorusTakePending(fields, &geometry)) {
        // The target depends on depth and delay alone. The sweep itself is not touched here, so
        // modulatedStepSweep glides to the new target.
        if (geometry)
            fields->sweep.sweepTarget = chorusSweepTarget(fields);
        fields->sweep.lfoStep = fields->rate / fields->outputRate;
    }
    modulatedProcess(fields->ring, fields->sweep, in, length, n, [&](uint32_t j, uint32_t frame) {
        for (int32_t c = 0; c < n; ++c) {
            const size_t at = size_t(frame) * size_t(n) + size_t(c);
            // Inactive channels, and those without a slot in the ring, get the input at full
            // level, without the dry factor.
            if (!effectChannelActive(context, c) || c >= fields->ring.stride) {
                out[at] = in[at];
                continue;
            }
            // Channels take the taps in turn: 0 and 3 use the first, 1 and 4 the second, 2 and 5
            // the third. In stereo the third tap's level therefore has no effect.
            const int32_t t = c % 3;
            const float tap =
                modulatedTap(fields->ring, fields->sweep, fields->cosineTable, fields->tapPhase[t], j, c);
            out[at] = tap * fields->wet[t] + in[at] * fields->dry;
        }
    });
    return kAudioResultOk;
}

// ---- flange ----

enum FlangeParameter : int32_t {
    // The order is shared with kFlangeParameters and with the arrays in flangeSet and flangeGet.
    kFlangeDry = 0,
    kFlangeWet = 1,
    kFlangeDepth = 2,
    kFlangeRate = 3,
    kFlangeParameterCount = 4,
};

const DspParameterRecord kFlangeParameters[kFlangeParameterCount] = {
    {0.0f, 1.0f, 0.45f, "Drymix", "%", "Level of the original signal"},
    {0.0f, 1.0f, 0.55f, "Wetmix", "%", "Level of the flange tap"},
    {0.01f, 1.0f, 1.0f, "Depth", "", "Sweep depth"},
    {0.0f, 20.0f, 0.1f, "Rate", "hz", "Sweep rate"},
};

struct FlangeFields {
    float depth, pendingDepth;
    float dry, pendingDry;
    float wet, pendingWet;
    float rate, pendingRate;
    ModulatedRing ring;
    ModulatedSweep sweep;
    float outputRate;
    float cosineTable[kCosineTableLength];
    // Guards the pending and applied values, as the chorus's lock does.
    std::atomic<uint32_t> pendingLock;
};

float flangeSweepTarget(const FlangeFields* fields) {
    const float target =
        fields->depth * fields->depth * fields->outputRate * kFlangeDelayMs * kSweepConstant * 0.5f;
    return target < kMinimumSweep ? kMinimumSweep : target;
}

// Takes the pending values over; false when none differed. geometry tells whether the depth changed.
bool flangeTakePending(FlangeFields* f, bool* geometry = nullptr) {
    EffectPendingLock lock(f->pendingLock);
    // Compared before the copying, which makes both sets equal.
    const bool differs = f->depth != f->pendingDepth || f->dry != f->pendingDry || f->wet != f->pendingWet ||
                         f->rate != f->pendingRate;
    if (geometry)
        *geometry = f->depth != f->pendingDepth;
    f->depth = f->pendingDepth;
    f->dry = f->pendingDry;
    f->wet = f->pendingWet;
    f->rate = f->pendingRate;
    return differs;
}

AudioEngineResult flangeSet(DspCallbackContext* context, int32_t index, float value) {
    FlangeFields* fields = effectFields<FlangeFields>(context);
    EffectPendingLock lock(fields->pendingLock);
    // Indexed by FlangeParameter, so the order here has to match the enum. An index outside it is
    // ignored and still reported as success.
    float* pending[] = {&fields->pendingDry, &fields->pendingWet, &fields->pendingDepth,
                        &fields->pendingRate};
    if (index >= 0 && index < kFlangeParameterCount)
        *pending[index] = value;
    return kAudioResultOk;
}

AudioEngineResult flangeGet(DspCallbackContext* context, int32_t index, float* value, char* text) {
    FlangeFields* fields = effectFields<FlangeFields>(context);
    if (index < 0 || index >= kFlangeParameterCount)
        return kAudioResultOk;
    EffectPendingLock lock(fields->pendingLock);
    // The number returned is the pending value, while the text is made from the applied one, so
    // the two can differ between a set and the next read.
    const float pending[] = {fields->pendingDry, fields->pendingWet, fields->pendingDepth,
                             fields->pendingRate};
    const float applied[] = {fields->dry, fields->wet, fields->depth, fields->rate};
    if (value)
        *value = pending[index];
    if (index == kFlangeDry || index == kFlangeWet)
        effectFormatPercent(text, applied[index]);
    else
        effectFormatDecimal(text, applied[index]);
    return kAudioResultOk;
}

AudioEngineResult flangeReset(DspCallbackContext* context) {
    FlangeFields* fields = effectFields<FlangeFields>(context);
    fields->sweep.lfoPhase = 0.0f;
    fields->sweep.writePosition = 0;
    if (fields->ring.samples)
        std::memset(fields->ring.samples, 0, fields->ring.byteSize);
    flangeTakePending(fields);
    fields->sweep.sweep = fields->sweep.sweepTarget;
    return kAudioResultOk;
}

AudioEngineResult flangeCreate(DspCallbackContext* context) {
    FlangeFields* fields = effectFields<FlangeFields>(context);
    effectFillCosineTable(fields->cosineTable);
    AudioEngineSystem* system = effectSystem(context);
    fields->outputRate = system ? float(system->outputRate) : 48000.0f;
    AudioEngineResult result = modulatedAllocateRing(context, fields->ring, kFlangeMaxDelayMs);
    if (result != kAudioResultOk)
        return result;
    for (int32_t i = 0; i < kFlangeParameterCount; ++i) {
        result = context->unit->setParameterValue(i, kFlangeParameters[i].defaultValue);
        if (result != kAudioResultOk)
            return result;
    }
    // As in the chorus, the pending defaults have to be applied before the target and the step are
    // derived from them.
    flangeTakePending(fields);
    fields->sweep.sweepTarget = flangeSweepTarget(fields);
    fields->sweep.sweep = fields->sweep.sweepTarget;
    fields->sweep.lfoStep = fields->rate / fields->outputRate;
    return flangeReset(context);
}

// Afterwards the ring has no samples, and flangeRead would only copy its input.
AudioEngineResult flangeRelease(DspCallbackContext* context) {
    modulatedFreeRing(effectFields<FlangeFields>(context)->ring);
    return kAudioResultOk;
}

// Counts the ring alone, and only while it has an allocation.
AudioEngineResult flangeReport(DspCallbackContext* context, AudioMemoryUsage* report) {
    const ModulatedRing& ring = effectFields<FlangeFields>(context)->ring;
    if (ring.raw)
        AudioMemoryUsage::add(report, 0, kEffectMemoryCategory, ring.byteSize);
    return kAudioResultOk;
}

AudioEngineResult flangeRead(DspCallbackContext* context, float* in, void* output, uint32_t length, int32_t n,
                             int32_t) {
    if (!in)
        return kAudioResultOk;
    float* out = static_cast<float*>(output);
    FlangeFields* fields = effectFields<FlangeFields>(context);
    // While bypassed, the ring is not written and the oscillator stands still; both continue from
    // the same place later.
    if (!effectAnyActive(context, n) || !fields->ring.samples) {
        effectCopy(in, out, length, n);
        return kAudioResultOk;
    }
    bool geometry = false;
    if (flangeTakePending(fields, &geometry)) {
        if (geometry)
            fields->sweep.sweepTarget = flangeSweepTarget(fields);
        fields->sweep.lfoStep = fields->rate / fields->outputRate;
    }
    // Same scheme as the chorus, but with a single wet level and one phase, so all channels sweep
    // together.
    modulatedProcess(fields->ring, fields->sweep, in, length, n, [&](uint32_t j, uint32_t frame) {
        for (int32_t c = 0; c < n; ++c) {
            const size_t at = size_t(frame) * size_t(n) + size_t(c);
            if (!effectChannelActive(context, c) || c >= fields->ring.stride) {
                out[at] = in[at];
                continue;
            }
            // The tap is taken before out[at] is written, and the dry part reads in[at] within the
            // same statement, so equal input and output buffers do no harm.
            const float tap = modulatedTap(fields->ring, fields->sweep, fields->cosineTable, 0.0f, j, c);
            out[at] = tap * fields->wet + in[at] * fields->dry;
        }
    });
    return kAudioResultOk;
}

// One static record per effect, shared by all its instances; per-instance state lives in the
// fields, whose size is passed to effectBeginRecord.
DspPluginRecord g_chorusRecord;
DspPluginRecord g_flangeRecord;

} // namespace

const DspPluginRecord* ChorusDsp::getPluginRecord() {
    DspPluginRecord& record = g_chorusRecord;
    // Comes before the callbacks are assigned, since it prepares the record that they are written
    // into.
    effectBeginRecord(&record, "Chorus", kDspTypeChorus, kChorusParameters, kChorusParameterCount,
                      effectInstanceSize<ChorusFields>());
    record.create = chorusCreate;
    record.release = chorusRelease;
    record.reset = chorusReset;
    record.read = chorusRead;
    record.setParameter = chorusSet;
    record.getParameter = chorusGet;
    return &record;
}

const DspPluginRecord* FlangeDsp::getPluginRecord() {
    DspPluginRecord& record = g_flangeRecord;
    effectBeginRecord(&record, "Flange", kDspTypeFlange, kFlangeParameters, kFlangeParameterCount,
                      effectInstanceSize<FlangeFields>());
    record.create = flangeCreate;
    record.release = flangeRelease;
    record.reset = flangeReset;
    record.read = flangeRead;
    record.setParameter = flangeSet;
    record.getParameter = flangeGet;
    record.reportMemory = flangeReport;
    return &record;
}

} // namespace vireo
