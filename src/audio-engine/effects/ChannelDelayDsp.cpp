// The per-channel delay: one interleaved float ring, one read position per channel behind the shared
// write position; no feedback and no mixing. Parameters are pending until the next read applies them.

#include "audio-engine/effects/BuiltinEffects.h"
#include "audio-engine/effects/EffectSupport.h"

#include <cmath>

namespace vireo {

namespace {

// Milliseconds to seconds.
constexpr float kChannelDelayMsFactor = 0.001f;
// The maximum comes right after the per-channel indices 0 to 15. The table below has to keep this
// order, because create passes each entry's position on as the parameter index.
constexpr int32_t kChannelDelayMaxDelayIndex = 16;
constexpr int32_t kChannelDelayParameterCount = 17;

// The argument is turned into text and joined to the literal beside it, so argument 3 yields
// "Channel 3". Every channel starts with a delay of 0 ms.
#define VIREO_CHANNEL_DELAY_PARAMETER(n)                                                                     \
    { 0.0f, 10000.0f, 0.0f, "Channel " #n, "ms", "Delay of channel " #n }
const DspParameterRecord kChannelDelayParameters[kChannelDelayParameterCount] = {
    VIREO_CHANNEL_DELAY_PARAMETER(0),
    VIREO_CHANNEL_DELAY_PARAMETER(1),
    VIREO_CHANNEL_DELAY_PARAMETER(2),
    VIREO_CHANNEL_DELAY_PARAMETER(3),
    VIREO_CHANNEL_DELAY_PARAMETER(4),
    VIREO_CHANNEL_DELAY_PARAMETER(5),
    VIREO_CHANNEL_DELAY_PARAMETER(6),
    VIREO_CHANNEL_DELAY_PARAMETER(7),
    VIREO_CHANNEL_DELAY_PARAMETER(8),
    VIREO_CHANNEL_DELAY_PARAMETER(9),
    VIREO_CHANNEL_DELAY_PARAMETER(10),
    VIREO_CHANNEL_DELAY_PARAMETER(11),
    VIREO_CHANNEL_DELAY_PARAMETER(12),
    VIREO_CHANNEL_DELAY_PARAMETER(13),
    VIREO_CHANNEL_DELAY_PARAMETER(14),
    VIREO_CHANNEL_DELAY_PARAMETER(15),
    {0.0f, 10000.0f, 100.0f, "Max delay", "ms", "Longest delay of any channel"},
};
#undef VIREO_CHANNEL_DELAY_PARAMETER

// Setters touch only the pending values; the plain ones belong to the read path, which compares
// the two to see what changed. Ring samples are interleaved with a stride of channels, and the
// write position and the read positions in use stay below ringLength. ringRaw is the pointer to
// free, ring the one to index.
struct ChannelDelayFields {
    float maxDelay, pendingMaxDelay;
    float delay[kEffectMaxChannels];
    float pendingDelay[kEffectMaxChannels];
    uint32_t delayFrames[kEffectMaxChannels];
    float* ring;
    void* ringRaw;
    uint32_t byteSize;
    uint32_t ringLength;
    uint32_t writePosition;
    uint32_t readPosition[kEffectMaxChannels];
    int32_t channels;
    uint16_t previousMask;
    // Guards the pending values, which setters write while the mixer's read takes them over.
    std::atomic<uint32_t> pendingLock;
};

float channelDelayRate(DspCallbackContext* context) {
    AudioEngineSystem* system = effectSystem(context);
    return system ? float(system->outputRate) : 48000.0f;
}

// Adding 0.5 before the cast rounds to the nearest frame: 1.7 ms at 44100 Hz is 74.97 frames and
// gives 75, where plain truncation would give 74.
uint32_t channelDelayFrames(float rate, float ms) {
    return uint32_t(rate * ms * kChannelDelayMsFactor + 0.5f);
}

// Needs ringLength and delayFrames to be up to date, so callers run it after channelDelayRebuild
// and after the frame counts are set.
AudioEngineResult channelDelayReset(DspCallbackContext* context) {
    ChannelDelayFields* fields = effectFields<ChannelDelayFields>(context);
    fields->writePosition = 0;
    // With the write position at 0, a read position of ringLength - delay lies that many frames
    // behind it. A delay of 0 is handled apart because ringLength itself would be one past the
    // end.
    for (int32_t c = 0; c < kEffectMaxChannels; ++c)
        fields->readPosition[c] = fields->delayFrames[c] ? fields->ringLength - fields->delayFrames[c] : 0;
    if (fields->ring)
        std::memset(fields->ring, 0, fields->byteSize);
    return kAudioResultOk;
}

AudioEngineResult channelDelayRebuild(DspCallbackContext* context) {
    ChannelDelayFields* fields = effectFields<ChannelDelayFields>(context);
    // The extra frame keeps the longest delay apart from a delay of 0, which would otherwise share
    // one position. For 100 ms at 48000 Hz the ring has 4801 frames, and two channels take 4801 *
    // 2 * 4 = 38408 bytes.
    fields->ringLength = channelDelayFrames(channelDelayRate(context), fields->maxDelay) + 1;
    effectFree(&fields->ringRaw);
    fields->ring = nullptr;
    fields->byteSize = fields->ringLength * uint32_t(fields->channels) * 4u;
    fields->ring = static_cast<float*>(effectAllocate(fields->byteSize, &fields->ringRaw));
    // A null ring is the mark of failure: the read path then copies its input through and tries
    // the allocation again on its next call.
    if (!fields->ring) {
        fields->byteSize = 0;
        return kAudioResultOutOfMemory;
    }
    return kAudioResultOk;
}

AudioEngineResult channelDelaySet(DspCallbackContext* context, int32_t index, float value) {
    ChannelDelayFields* fields = effectFields<ChannelDelayFields>(context);
    EffectPendingLock lock(fields->pendingLock);
    if (index >= 0 && index < kEffectMaxChannels)
        fields->pendingDelay[index] = value;
    else if (index == kChannelDelayMaxDelayIndex)
        fields->pendingMaxDelay = value;
    return kAudioResultOk;
}

// Reports the pending value, so a caller reads back what was set even before a read has applied
// it. An unknown index returns ok and leaves value and text untouched.
AudioEngineResult channelDelayGet(DspCallbackContext* context, int32_t index, float* value, char* text) {
    ChannelDelayFields* fields = effectFields<ChannelDelayFields>(context);
    float v = 0.0f;
    {
        // The lock covers just the copy into v; the text is formatted after it is released, which
        // keeps the mixer's wait short.
        EffectPendingLock lock(fields->pendingLock);
        if (index >= 0 && index < kEffectMaxChannels)
            v = fields->pendingDelay[index];
        else if (index == kChannelDelayMaxDelayIndex)
            v = fields->pendingMaxDelay;
        else
            return kAudioResultOk;
    }
    if (value)
        *value = v;
    effectFormatDecimal(text, v);
    return kAudioResultOk;
}

AudioEngineResult channelDelayCreate(DspCallbackContext* context) {
    ChannelDelayFields* fields = effectFields<ChannelDelayFields>(context);
    fields->channels = 0;
    fields->previousMask = 0xFFFF;
    for (int32_t i = 0; i < kChannelDelayParameterCount; ++i) {
        AudioEngineResult result =
            context->unit->setParameterValue(i, kChannelDelayParameters[i].defaultValue);
        if (result != kAudioResultOk)
            return result;
    }
    // The pending values are filled by the loop above, so this has to follow it. Frame counts come
    // next, then the ring, then the reset that places the read positions from both.
    fields->maxDelay = fields->pendingMaxDelay;
    AudioEngineSystem* system = effectSystem(context);
    fields->channels = system ? system->outputChannels : 2;
    const float rate = channelDelayRate(context);
    for (int32_t c = 0; c < kEffectMaxChannels; ++c) {
        fields->delay[c] = std::fmin(fields->pendingDelay[c], fields->maxDelay);
        fields->delayFrames[c] = channelDelayFrames(rate, fields->delay[c]);
    }
    AudioEngineResult result = channelDelayRebuild(context);
    if (result != kAudioResultOk)
        return result;
    return channelDelayReset(context);
}

AudioEngineResult channelDelayRelease(DspCallbackContext* context) {
    ChannelDelayFields* fields = effectFields<ChannelDelayFields>(context);
    effectFree(&fields->ringRaw);
    fields->ring = nullptr;
    fields->byteSize = 0;
    return kAudioResultOk;
}

AudioEngineResult channelDelayReport(DspCallbackContext* context, AudioMemoryUsage* report) {
    ChannelDelayFields* fields = effectFields<ChannelDelayFields>(context);
    if (fields->ringRaw)
        AudioMemoryUsage::add(report, 0, kEffectMemoryCategory, fields->byteSize + 16u);
    return kAudioResultOk;
}

// The pending maximum and delays as one consistent copy; each delay is cut to the maximum, and the cut
// value is written back unless a setter has changed it meanwhile.
void channelDelayTakePending(ChannelDelayFields* fields, float& maxDelay, float* delays) {
    EffectPendingLock lock(fields->pendingLock);
    maxDelay = fields->pendingMaxDelay;
    for (int32_t c = 0; c < kEffectMaxChannels; ++c) {
        // The cut lasts: with a delay of 500 ms and a maximum of 100 ms the pending delay becomes
        // 100, and raising the maximum later does not bring 500 back.
        fields->pendingDelay[c] = std::fmin(fields->pendingDelay[c], maxDelay);
        delays[c] = fields->pendingDelay[c];
    }
}

// The pending maximum, channel count and delays; a new ring when the geometry changed.
AudioEngineResult channelDelayApplyPending(DspCallbackContext* context, int32_t n) {
    ChannelDelayFields* fields = effectFields<ChannelDelayFields>(context);
    float maxDelay = 0.0f;
    float delays[kEffectMaxChannels];
    channelDelayTakePending(fields, maxDelay, delays);
    // The channel count is the stride of the ring, so old contents cannot be kept when it changes.
    bool rebuild = n != fields->channels;
    fields->channels = n;
    if (maxDelay != fields->maxDelay) {
        fields->maxDelay = maxDelay;
        rebuild = true;
    }
    const bool hadRing = fields->ring != nullptr;
    if (rebuild || !hadRing) {
        AudioEngineResult result = channelDelayRebuild(context);
        if (result != kAudioResultOk)
            return result;
    }
    const float rate = channelDelayRate(context);
    // Channels at or above n keep their old delay value, so the difference is still found once the
    // channel count grows to include them.
    for (int32_t c = 0; c < n && c < kEffectMaxChannels; ++c) {
        if (delays[c] == fields->delay[c])
            continue;
        fields->delay[c] = delays[c];
        fields->delayFrames[c] = channelDelayFrames(rate, fields->delay[c]);
        // Signed 64-bit arithmetic lets the difference go below zero. With the write position at
        // 100, a delay of 4800 and a ring of 4801 frames, -4700 wraps to 101. One addition is
        // enough because a delay never exceeds ringLength - 1.
        int64_t read = int64_t(fields->writePosition) - int64_t(fields->delayFrames[c]);
        fields->readPosition[c] = uint32_t(read < 0 ? read + fields->ringLength : read);
    }
    // Runs last because it uses the new frame counts; it also replaces read positions computed
    // above from the old write position.
    if (rebuild || !hadRing)
        channelDelayReset(context);
    return kAudioResultOk;
}

AudioEngineResult channelDelayRead(DspCallbackContext* context, float* in, void* output, uint32_t length,
                                   int32_t n, int32_t outChannels) {
    if (!in)
        return kAudioResultOk;
    float* out = static_cast<float*>(output);
    ChannelDelayFields* fields = effectFields<ChannelDelayFields>(context);
    const int32_t channels = n > kEffectMaxChannels ? kEffectMaxChannels : n;
    AudioEngineResult result = channelDelayApplyPending(context, channels);
    const uint16_t mask = context->activeChannelMask;
    // A channel that was switched on or off has its column of the ring zeroed, so stale audio is
    // not played later. If the mask goes from 0x0003 to 0x0001, the toggled bits are 0x0002 and
    // just channel 1 is cleared.
    if (mask != fields->previousMask && fields->ring) {
        const uint16_t toggled = uint16_t(mask ^ fields->previousMask);
        for (int32_t c = 0; c < channels; ++c)
            if (toggled & (1u << uint32_t(c)))
                for (uint32_t f = 0; f < fields->ringLength; ++f)
                    fields->ring[size_t(f) * size_t(channels) + size_t(c)] = 0.0f;
    }
    fields->previousMask = mask;
    if (!fields->ring || !effectAnyActive(context, channels) || n > kEffectMaxChannels) {
        effectCopy(in, out, length, outChannels);
        return result;
    }
    for (uint32_t frame = 0; frame < length; ++frame) {
        float* slot = fields->ring + size_t(fields->writePosition) * size_t(channels);
        for (int32_t c = 0; c < channels; ++c) {
            const size_t at = size_t(frame) * size_t(channels) + size_t(c);
            // The input is stored before the delayed sample is fetched. With a delay of 0 both
            // positions are the same, and the sample just written comes straight out.
            slot[c] = in[at];
            out[at] = fields->ring[size_t(fields->readPosition[c]) * size_t(channels) + size_t(c)];
            if (++fields->readPosition[c] >= fields->ringLength)
                fields->readPosition[c] = 0;
        }
        if (++fields->writePosition >= fields->ringLength)
            fields->writePosition = 0;
    }
    return kAudioResultOk;
}

DspPluginRecord g_channelDelayRecord;

} // namespace

// effectBeginRecord has to come first since it clears the record. No apply callback is set,
// because channelDelayRead takes over the pending values itself.
const DspPluginRecord* ChannelDelayDsp::getPluginRecord() {
    DspPluginRecord& record = g_channelDelayRecord;
    effectBeginRecord(&record, "Channel delay", kDspTypeChannelDelay, kChannelDelayParameters,
                      kChannelDelayParameterCount, effectInstanceSize<ChannelDelayFields>());
    record.create = channelDelayCreate;
    record.release = channelDelayRelease;
    record.reset = channelDelayReset;
    record.read = channelDelayRead;
    record.setParameter = channelDelaySet;
    record.getParameter = channelDelayGet;
    record.reportMemory = channelDelayReport;
    return &record;
}

} // namespace vireo
