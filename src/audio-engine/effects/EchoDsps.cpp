// The two feedback delay effects: the echo of one interleaved 16-bit line for every channel (deferred
// parameters, applied on the mixer thread) and the two-channel echo with a float line per side (its
// lines replaced at once under the mixer lock).

#include "audio-engine/effects/BuiltinEffects.h"
#include "audio-engine/effects/EffectSupport.h"

#include <cmath>

namespace vireo {

namespace {

// The echo line's 16-bit form of a sample: scale, lower clamp and the read-back factor.
constexpr float kEchoSampleScale = 32767.0f;
constexpr float kEchoLowerClamp = -1.0f;
constexpr float kEchoSampleInverse = 1.0f / 32767.0f;
// Percent parameters of the two-channel echo become fractions.
constexpr float kTwoChannelEchoFraction = 0.01f;

// Clamps before the cast, since a value outside the 16-bit range must not reach it; feedback can
// push the sum past full scale. In between, the cast drops the fraction: 0.5 becomes 16383.5 and
// is stored as 16383.
int16_t echoStore(float v) {
    if (v > 1.0f)
        return 32767;
    if (v < kEchoLowerClamp)
        return -32768;
    return int16_t(v * kEchoSampleScale);
}

// ---- echo ----

enum EchoParameter : int32_t {
    // The values are positions in kEchoParameters as well as switch cases, so the enum and the
    // table have to change together.
    kEchoDelay = 0,
    kEchoDecay = 1,
    kEchoMaxChannels = 2,
    kEchoDry = 3,
    kEchoWet = 4,
    kEchoParameterCount = 5,
};

const DspParameterRecord kEchoParameters[kEchoParameterCount] = {
    {10.0f, 5000.0f, 500.0f, "Delay", "ms", "Echo delay"},
    {0.0f, 1.0f, 0.5f, "Decay", "%", "Echo decay per delay; 0 is a single echo, 1 never fades"},
    {0.0f, 16.0f, 0.0f, "Max channels", "channels", "Channels the line holds; 0 is the output's count"},
    {0.0f, 1.0f, 1.0f, "Drymix", "%", "Level of the original signal"},
    {0.0f, 1.0f, 1.0f, "Wetmix", "%", "Level of the echo"},
};

// Setters write the pending group, echoApply copies it into the active group, and echoRead uses
// the active group alone. maxChannels keeps the setting as given, where 0 means the output's
// count; pendingChannels is that setting resolved to a real count. The line holds delayFrames
// frames with a stride of channels, and its length is the delay itself.
struct EchoFields {
    float delay, decay, dry, wet;
    int32_t maxChannels;
    float pendingDelay, pendingDecay, pendingDry, pendingWet;
    int16_t* line;
    void* lineRaw;
    uint32_t byteSize;
    uint32_t writePosition;
    uint32_t delayFrames;
    int32_t channels;
    int32_t pendingChannels;
    uint16_t previousMask;
    // Guards the pending values and maxChannels, which setters write while the mixer applies.
    std::atomic<uint32_t> pendingLock;
};

int32_t echoOutputChannels(DspCallbackContext* context) {
    AudioEngineSystem* system = effectSystem(context);
    return system ? system->outputChannels : 2;
}

// Writes one pending value; false for an unknown index.
bool echoStorePending(EchoFields* fields, int32_t index, float value, int32_t outputChannels) {
    EffectPendingLock lock(fields->pendingLock);
    switch (index) {
    case kEchoDelay:
        fields->pendingDelay = value;
        break;
    case kEchoDecay:
        fields->pendingDecay = value;
        break;
    case kEchoMaxChannels:
        // The fraction is dropped, so 2.9 means two channels.
        fields->maxChannels = int32_t(value);
        break;
    case kEchoDry:
        fields->pendingDry = value;
        break;
    case kEchoWet:
        fields->pendingWet = value;
        break;
    default:
        return false;
    }
    // Resolved again after every successful store, whichever parameter it was, so a change in the
    // output's channel count is picked up too. With maxChannels at 0 and six output channels the
    // result is 6.
    fields->pendingChannels = fields->maxChannels != 0 ? fields->maxChannels : outputChannels;
    return true;
}

// Stores the value, then posts a request for echoApply rather than touching the line here. An
// unknown index returns before anything is posted.
AudioEngineResult echoSet(DspCallbackContext* context, int32_t index, float value) {
    EchoFields* fields = effectFields<EchoFields>(context);
    if (!echoStorePending(fields, index, value, echoOutputChannels(context)))
        return kAudioResultInvalidParameter;
    return effectPostApply(context);
}

// Returns pending values, so a new setting reads back before it has been applied. The channel
// count comes back as it was set, 0 included, not as the resolved number. An unknown index is an
// error and writes neither value nor text.
AudioEngineResult echoGet(DspCallbackContext* context, int32_t index, float* value, char* text) {
    EchoFields* fields = effectFields<EchoFields>(context);
    EffectPendingLock lock(fields->pendingLock);
    float v = 0.0f;
    switch (index) {
    case kEchoDelay:
        v = fields->pendingDelay;
        effectFormatDecimal(text, v);
        break;
    case kEchoMaxChannels:
        v = float(fields->maxChannels);
        effectFormatInteger(text, fields->maxChannels);
        break;
    case kEchoDecay:
    case kEchoDry:
    case kEchoWet:
        v = index == kEchoDecay ? fields->pendingDecay
                                : (index == kEchoDry ? fields->pendingDry : fields->pendingWet);
        effectFormatPercent(text, v);
        break;
    default:
        return kAudioResultInvalidParameter;
    }
    if (value)
        *value = v;
    return kAudioResultOk;
}

void echoClearLine(EchoFields* fields) {
    if (fields->line)
        std::memset(fields->line, 0, fields->byteSize);
}

AudioEngineResult echoApply(DspCallbackContext* context) {
    EchoFields* fields = effectFields<EchoFields>(context);
    bool changed;
    {
        EffectPendingLock lock(fields->pendingLock);
        // The comparison has to come before the copies below, which would make both sides equal.
        changed = fields->pendingChannels != fields->channels || fields->pendingDelay != fields->delay;
        fields->channels = fields->pendingChannels;
        fields->delay = fields->pendingDelay;
        fields->decay = fields->pendingDecay;
        fields->dry = fields->pendingDry;
        fields->wet = fields->pendingWet;
    }
    // Decay, dry and wet take effect without a new line, so the echo already in it goes on
    // sounding. The test for a missing line matters after echoCreate, which makes active and
    // pending values equal without allocating, and after an earlier allocation failure.
    if (!changed && fields->line)
        return kAudioResultOk;
    AudioEngineSystem* system = effectSystem(context);
    const int32_t rate = system ? system->outputRate : 48000;
    // A line shorter than one frame would never advance: one frame is the least.
    const uint32_t frames = uint32_t(int64_t(double(rate) * double(fields->delay)) / 1000);
    fields->delayFrames = frames < 1 ? 1 : frames;
    effectFree(&fields->lineRaw);
    fields->line = nullptr;
    // Two bytes per sample: 500 ms at 48000 Hz with two channels is 24000 * 2 * 2 = 96000 bytes.
    fields->byteSize = fields->delayFrames * uint32_t(fields->channels) * 2u;
    fields->line = static_cast<int16_t*>(effectAllocate(fields->byteSize, &fields->lineRaw));
    fields->writePosition = 0;
    // With line left null, echoRead passes its input through unchanged, and the next echoApply
    // tries to allocate again.
    if (!fields->line) {
        fields->byteSize = 0;
        return kAudioResultOutOfMemory;
    }
    echoClearLine(fields);
    return kAudioResultOk;
}

// Sets the defaults and makes them active but builds no line; that is left to echoApply. Until a
// line exists, echoRead copies the input through.
AudioEngineResult echoCreate(DspCallbackContext* context) {
    EchoFields* fields = effectFields<EchoFields>(context);
    // Cleared before the loop, so no stale channel count is in place while the defaults are being
    // set.
    fields->channels = 0;
    fields->previousMask = 0xFFFF;
    for (int32_t i = 0; i < kEchoParameterCount; ++i) {
        AudioEngineResult result = context->unit->setParameterValue(i, kEchoParameters[i].defaultValue);
        if (result != kAudioResultOk)
            return result;
    }
    fields->delay = fields->pendingDelay;
    fields->decay = fields->pendingDecay;
    fields->dry = fields->pendingDry;
    fields->wet = fields->pendingWet;
    fields->channels = fields->pendingChannels;
    return kAudioResultOk;
}

// Frees through lineRaw, the pointer the allocator handed out, and nulls line so that the read and
// clear paths see there is no buffer.
AudioEngineResult echoRelease(DspCallbackContext* context) {
    EchoFields* fields = effectFields<EchoFields>(context);
    effectFree(&fields->lineRaw);
    fields->line = nullptr;
    fields->byteSize = 0;
    return kAudioResultOk;
}

// Silences the echo but keeps the line's size and all settings, so playback can go on with no new
// allocation.
AudioEngineResult echoReset(DspCallbackContext* context) {
    EchoFields* fields = effectFields<EchoFields>(context);
    fields->writePosition = 0;
    echoClearLine(fields);
    return kAudioResultOk;
}

AudioEngineResult echoReport(DspCallbackContext* context, AudioMemoryUsage* report) {
    EchoFields* fields = effectFields<EchoFields>(context);
    if (fields->lineRaw)
        AudioMemoryUsage::add(report, 0, kEffectMemoryCategory, fields->byteSize + 16u);
    return kAudioResultOk;
}

// Clears the line's samples of every channel below n whose mask bit changed.
void echoClearToggled(EchoFields* fields, uint16_t mask, int32_t n) {
    const uint16_t toggled = uint16_t(mask ^ fields->previousMask);
    // Recorded even when there is no line to clear, because a line built later starts out zeroed
    // and needs no second clearing for this change.
    fields->previousMask = mask;
    if (!toggled || !fields->line)
        return;
    // The bounds cover both the stream and the line, which may hold fewer channels than n.
    for (int32_t c = 0; c < n && c < fields->channels && c < kEffectMaxChannels; ++c)
        if (toggled & (1u << uint32_t(c)))
            for (uint32_t f = 0; f < fields->delayFrames; ++f)
                fields->line[size_t(f) * size_t(fields->channels) + size_t(c)] = 0;
}

AudioEngineResult echoRead(DspCallbackContext* context, float* in, void* output, uint32_t length, int32_t n,
                           int32_t outChannels) {
    if (!in)
        return kAudioResultOk;
    float* out = static_cast<float*>(output);
    EchoFields* fields = effectFields<EchoFields>(context);
    // Comes before the pass-through test, so a mask change is noted even in a block that is merely
    // copied.
    if (context->activeChannelMask != fields->previousMask)
        echoClearToggled(fields, context->activeChannelMask, n);
    // A line with fewer channels than the stream cannot serve it, so the whole block is copied
    // instead of echoing some of the channels.
    if (fields->channels < n || !fields->line || !effectAnyActive(context, n)) {
        effectCopy(in, out, length, outChannels);
        return kAudioResultOk;
    }
    // The line may hold more channels than the stream, so it is stepped by its own count, while
    // the input and output are stepped by n.
    const size_t stride = size_t(fields->channels);
    for (uint32_t frame = 0; frame < length; ++frame) {
        int16_t* slot = fields->line + size_t(fields->writePosition) * stride;
        for (int32_t c = 0; c < n; ++c) {
            const size_t at = size_t(frame) * size_t(n) + size_t(c);
            const float x = in[at];
            // An inactive channel passes dry and leaves its slot in the line as it is.
            if (!effectChannelActive(context, c)) {
                out[at] = x;
                continue;
            }
            // The slot still holds what was stored one delay ago, so it has to be read before it
            // is overwritten below. With decay 0.5 and both mixes at 1, a single sample of 1.0
            // comes out as 1.0, again as 1.0 after one delay, then as about 0.5 after two.
            const float d = float(slot[c]) * kEchoSampleInverse;
            out[at] = x * fields->dry + d * fields->wet;
            slot[c] = echoStore(x + d * fields->decay);
        }
        // The line is exactly one delay long, so a single position serves for reading and writing,
        // and coming round to a slot again means one delay has passed.
        if (++fields->writePosition >= fields->delayFrames)
            fields->writePosition = 0;
    }
    return kAudioResultOk;
}

// ---- two-channel echo ----

enum TwoChannelEchoParameter : int32_t {
    kTwoChannelEchoWet = 0,
    kTwoChannelEchoFeedback = 1,
    kTwoChannelEchoLeftDelay = 2,
    kTwoChannelEchoRightDelay = 3,
    kTwoChannelEchoPan = 4,
    kTwoChannelEchoParameterCount = 5,
};

const DspParameterRecord kTwoChannelEchoParameters[kTwoChannelEchoParameterCount] = {
    {0.0f, 100.0f, 50.0f, "WetDryMix", "%", "Share of the echo in the output"},
    {0.0f, 100.0f, 50.0f, "Feedback", "%", "Share of the echo fed back into the line"},
    {1.0f, 4000.0f, 500.0f, "LeftDelay", "ms", "Delay of the first channel"},
    {1.0f, 4000.0f, 500.0f, "RightDelay", "ms", "Delay of the second channel"},
    {0.0f, 1.0f, 0.0f, "PanDelay", "", "Swap the sides' delays (kept, not used)"},
};

// One side's mono delay line. samples is null when there is no buffer, and lengthFrames is both
// the size of the ring and the delay, so writePosition has to stay below it.
struct TwoChannelEchoLine {
    float* samples;
    void* raw;
    uint32_t byteSize;
    uint32_t writePosition;
    uint32_t lengthFrames;
};

// wetMix and feedback are kept as fractions from 0 to 1, though they are set in percent; the
// delays stay in milliseconds. There is no pending group as in EchoFields, because the setter
// changes these values directly under the mixer lock.
struct TwoChannelEchoFields {
    float wetMix, feedback;
    float leftDelay, rightDelay;
    bool panFlag;
    TwoChannelEchoLine lines[2];
    int32_t outputRate;
    uint16_t previousMask;
};

void twoChannelEchoClear(TwoChannelEchoLine& line) {
    if (line.samples)
        std::memset(line.samples, 0, line.byteSize);
}

// Stores the value, then checks both lines against the current output rate and delays. The check
// runs for every parameter, so a changed output rate or a missing line is also dealt with when,
// say, the feedback is set. An unknown index changes no setting but still goes through the check.
AudioEngineResult twoChannelEchoSet(DspCallbackContext* context, int32_t index, float value) {
    TwoChannelEchoFields* fields = effectFields<TwoChannelEchoFields>(context);
    AudioEngineSystem* system = effectSystem(context);
    // Held to the end of the function, since the lines are freed and replaced below while the
    // mixer could otherwise be reading them.
    EffectMixerLock lock(system);
    fields->outputRate = system ? system->outputRate : 48000;
    switch (index) {
    case kTwoChannelEchoWet:
        fields->wetMix = value * kTwoChannelEchoFraction;
        break;
    case kTwoChannelEchoFeedback:
        fields->feedback = value * kTwoChannelEchoFraction;
        break;
    case kTwoChannelEchoLeftDelay:
        fields->leftDelay = value;
        break;
    case kTwoChannelEchoRightDelay:
        fields->rightDelay = value;
        break;
    case kTwoChannelEchoPan:
        fields->panFlag = value >= 0.5f;
        break;
    default:
        break;
    }
    bool rebuilt = false;
    for (int32_t side = 0; side < 2; ++side) {
        TwoChannelEchoLine& line = fields->lines[side];
        const float delay = side == 0 ? fields->leftDelay : fields->rightDelay;
        uint32_t frames = uint32_t(int64_t(double(fields->outputRate) * double(delay)) / 1000);
        frames = frames < 1 ? 1 : frames;
        // A line that already fits is kept, so changing the mix or feedback does not cut off an
        // echo that is sounding. At 48000 Hz, 500 ms needs 24000 frames, or 96000 bytes.
        if (line.samples && frames == line.lengthFrames)
            continue;
        effectFree(&line.raw);
        line.samples = nullptr;
        line.lengthFrames = frames;
        line.byteSize = frames * 4u;
        line.samples = static_cast<float*>(effectAllocate(line.byteSize, &line.raw));
        if (!line.samples) {
            // The side is left plainly empty: twoChannelEchoRead passes its channel through dry,
            // and the next set tries the allocation again.
            line.byteSize = 0;
            line.lengthFrames = 0;
            return kAudioResultOutOfMemory;
        }
        rebuilt = true;
    }
    // A new length on one side restarts both, so the two write positions set out from 0 together
    // and neither side keeps old audio.
    if (rebuilt)
        for (TwoChannelEchoLine& line : fields->lines) {
            line.writePosition = 0;
            twoChannelEchoClear(line);
        }
    return kAudioResultOk;
}

// An unknown index returns ok without writing value or text, unlike echoGet, which reports an
// error.
AudioEngineResult twoChannelEchoGet(DspCallbackContext* context, int32_t index, float* value, char* text) {
    TwoChannelEchoFields* fields = effectFields<TwoChannelEchoFields>(context);
    float v = 0.0f;
    switch (index) {
    case kTwoChannelEchoWet:
    case kTwoChannelEchoFeedback:
        v = index == kTwoChannelEchoWet ? fields->wetMix : fields->feedback;
        effectFormatPercent(text, v);
        // The text is formatted from the fraction, but the caller gets percent back: 50 is stored
        // as 0.5 and returned as 50. The division therefore has to follow the formatting.
        v /= kTwoChannelEchoFraction;
        break;
    case kTwoChannelEchoLeftDelay:
    case kTwoChannelEchoRightDelay:
        v = index == kTwoChannelEchoLeftDelay ? fields->leftDelay : fields->rightDelay;
        effectFormatDecimal(text, v);
        break;
    case kTwoChannelEchoPan:
        // The switch is kept as a flag with its threshold at 0.5, so a value set as 0.7 reads back
        // as 1.
        v = fields->panFlag ? 1.0f : 0.0f;
        effectFormatWord(text, fields->panFlag);
        break;
    default:
        return kAudioResultOk;
    }
    if (value)
        *value = v;
    return kAudioResultOk;
}

// Allocates nothing itself: the lines are built only in twoChannelEchoSet, so setting the defaults
// is also what provides them. The first failure ends the creation and is returned.
AudioEngineResult twoChannelEchoCreate(DspCallbackContext* context) {
    TwoChannelEchoFields* fields = effectFields<TwoChannelEchoFields>(context);
    fields->previousMask = 0xFFFF;
    for (int32_t i = 0; i < kTwoChannelEchoParameterCount; ++i) {
        AudioEngineResult result =
            context->unit->setParameterValue(i, kTwoChannelEchoParameters[i].defaultValue);
        if (result != kAudioResultOk)
            return result;
    }
    return kAudioResultOk;
}

AudioEngineResult twoChannelEchoRelease(DspCallbackContext* context) {
    for (TwoChannelEchoLine& line : effectFields<TwoChannelEchoFields>(context)->lines) {
        effectFree(&line.raw);
        line.samples = nullptr;
        line.byteSize = 0;
    }
    return kAudioResultOk;
}

// Both lines go silent and start again at position 0; their lengths and the settings stay.
AudioEngineResult twoChannelEchoReset(DspCallbackContext* context) {
    for (TwoChannelEchoLine& line : effectFields<TwoChannelEchoFields>(context)->lines) {
        line.writePosition = 0;
        twoChannelEchoClear(line);
    }
    return kAudioResultOk;
}

AudioEngineResult twoChannelEchoReport(DspCallbackContext* context, AudioMemoryUsage* report) {
    for (const TwoChannelEchoLine& line : effectFields<TwoChannelEchoFields>(context)->lines)
        if (line.raw)
            AudioMemoryUsage::add(report, 0, kEffectMemoryCategory, line.byteSize);
    return kAudioResultOk;
}

AudioEngineResult twoChannelEchoRead(DspCallbackContext* context, float* in, void* output, uint32_t length,
                                     int32_t n, int32_t outChannels) {
    if (!in)
        return kAudioResultOk;
    float* out = static_cast<float*>(output);
    TwoChannelEchoFields* fields = effectFields<TwoChannelEchoFields>(context);
    // Just the first two channels are treated, one line each; a mono stream uses the first line
    // alone.
    const int32_t m = n < 2 ? n : 2;
    const uint16_t mask = context->activeChannelMask;
    // A switched channel starts again from a silent line. Changes in bits at or above m clear
    // nothing but are still recorded, so they are not compared again in the next block.
    if (mask != fields->previousMask) {
        for (int32_t c = 0; c < m; ++c)
            if ((mask ^ fields->previousMask) & (1u << uint32_t(c)))
                twoChannelEchoClear(fields->lines[c]);
        fields->previousMask = mask;
    }
    if (!effectAnyActive(context, m)) {
        effectCopy(in, out, length, outChannels);
        return kAudioResultOk;
    }
    // Copies every channel first so that the third and later ones pass through; the loop below
    // then overwrites the first two.
    if (n > 2)
        effectCopy(in, out, length, n);
    // Each channel runs through the whole block before the next one, which works because each line
    // has its own write position.
    for (int32_t c = 0; c < m; ++c) {
        TwoChannelEchoLine& line = fields->lines[c];
        const bool active = effectChannelActive(context, c) && line.samples;
        for (uint32_t frame = 0; frame < length; ++frame) {
            const size_t at = size_t(frame) * size_t(n) + size_t(c);
            const float x = in[at];
            if (!active) {
                out[at] = x;
                continue;
            }
            // Read before the slot is overwritten, as it holds the sample from one delay ago. With
            // mix and feedback at 0.5, a single sample of 1.0 comes out as 0.5, again as 0.5 after
            // one delay, then as 0.25 after two.
            const float d = line.samples[line.writePosition];
            out[at] = x * (1.0f - fields->wetMix) + fields->wetMix * d;
            line.samples[line.writePosition] = x + fields->feedback * d;
            if (++line.writePosition >= line.lengthFrames)
                line.writePosition = 0;
        }
    }
    return kAudioResultOk;
}

// One static record per kind, so every call of a getter returns the same address and fills the
// same record again.
DspPluginRecord g_echoRecord;
DspPluginRecord g_twoChannelEchoRecord;

} // namespace

const DspPluginRecord* EchoDsp::getPluginRecord() {
    DspPluginRecord& record = g_echoRecord;
    effectBeginRecord(&record, "Echo", kDspTypeEcho, kEchoParameters, kEchoParameterCount,
                      effectInstanceSize<EchoFields>());
    record.create = echoCreate;
    record.release = echoRelease;
    record.reset = echoReset;
    record.read = echoRead;
    record.setParameter = echoSet;
    record.getParameter = echoGet;
    record.reportMemory = echoReport;
    // Needed because echoSet merely stores pending values: this callback is what moves them into
    // use and builds the line.
    record.apply = echoApply;
    return &record;
}

// Sets no apply callback, since twoChannelEchoSet puts each value to use at once.
const DspPluginRecord* TwoChannelEchoDsp::getPluginRecord() {
    DspPluginRecord& record = g_twoChannelEchoRecord;
    effectBeginRecord(&record, "Two-channel echo", kDspTypeTwoChannelEcho, kTwoChannelEchoParameters,
                      kTwoChannelEchoParameterCount, effectInstanceSize<TwoChannelEchoFields>());
    record.create = twoChannelEchoCreate;
    record.release = twoChannelEchoRelease;
    record.reset = twoChannelEchoReset;
    record.read = twoChannelEchoRead;
    record.setParameter = twoChannelEchoSet;
    record.getParameter = twoChannelEchoGet;
    record.reportMemory = twoChannelEchoReport;
    return &record;
}

} // namespace vireo
