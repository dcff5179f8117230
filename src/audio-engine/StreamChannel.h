#pragma once
// The channel a stream plays through: one per stream, driven by the channel record that plays the stream.
// It owns the real voices (its sub-channels) that play the stream's ring of decoded frames, passes most
// channel settings on to all of them and answers position queries and seeks from the stream itself. The
// stream thread refills the ring behind sub-channel 0's play cursor (AudioSoundStream).

#include "audio-engine/RealChannel.h"

#include <cstdint>

namespace vireo {

class AudioSoundStream;

// The most sub-channels one stream channel drives.
constexpr int32_t kStreamChannelMostSubChannels = 16;

class StreamChannel final : public RealChannel {
public:
    explicit StreamChannel(AudioSoundStream* owner) : stream(owner) {}

    // Takes the voices that will play the ring (count 1-16, else 37); the channel gives them back to their
    // pools when it stops.
    AudioEngineResult attachSubChannels(RealChannel* const* voices, int32_t count);
    bool inUse() const { return parentChannel != nullptr; }
    // Its sub-channels play for it.
    bool isCompound() const override { return true; }
    RealChannel* const* compoundVoices(int32_t* count) const override {
        *count = subChannelCount;
        return subChannels;
    }

    // Readies the sub-channels before a start: the ring plays as a ring, or (a stream that fits it
    // whole) as the stream itself, once or over the stream's loop; a sub-channel's set-up failure ends it.
    AudioEngineResult setupForSound() override;
    // 25: a stream channel plays its stream only.
    AudioEngineResult setupForUnit(DspUnit* source) override;
    // 36 without sub-channel 0; starts every sub-channel.
    AudioEngineResult start() override;
    // The stream ends; every sub-channel stops and goes back to its pool.
    AudioEngineResult stop() override;
    AudioEngineResult update(uint32_t elapsedMs) override;
    AudioEngineResult update3D() override;
    // Playing until the stream has ended, failed or been stopped.
    AudioEngineResult isPlaying(bool* playing) override;
    AudioEngineResult isEmulated(bool* emulated) override;
    AudioEngineResult getHeadUnit(DspUnit** unit) override;
    // Ignored (0) while a deferred seek waits; otherwise every sub-channel pauses or resumes.
    AudioEngineResult setPaused(bool paused) override;
    AudioEngineResult setVolume(float volume) override;
    AudioEngineResult setFrequency(float frequency) override;
    // Two sub-channels (or stereo pairs) play full left and full right whatever the pan; otherwise every
    // sub-channel takes the pan.
    AudioEngineResult setPan(float x, float y) override;
    AudioEngineResult setSpeakerMix(const float* levels) override;
    AudioEngineResult setInputLevels(int32_t speaker, const float* levels, int32_t count) override;
    AudioEngineResult applyLevels(float volume) override;
    AudioEngineResult refreshVolume() override;
    AudioEngineResult setOcclusion(float direct, float reverb) override;
    AudioEngineResult moveToGroup(AudioEngineChannelGroup* oldGroup, AudioEngineChannelGroup* newGroup,
                                  bool forced) override;
    // The stream's seek and position (not the ring's).
    AudioEngineResult setPosition(uint32_t position, uint32_t unit) override;
    AudioEngineResult getPosition(uint32_t* position, uint32_t unit) override;
    // The channel's mode, then the stream's loop kind, then every sub-channel without the loop bits.
    AudioEngineResult setMode(uint32_t newMode) override;
    // The channel's loop (start, length); when it is taken the stream loops over it too.
    AudioEngineResult setLoopPoints(uint32_t start, uint32_t length) override;
    AudioEngineResult setLoopCount(int32_t count) override;
    AudioEngineResult analyseSpectrum(float* out, int32_t count, int32_t channelOffset,
                                      int32_t windowKind) override;
    AudioEngineResult getOutputData(float* out, int32_t count, int32_t channelOffset) override;
    AudioEngineResult setReverbSends(const AudioReverbSendRecord* record) override;
    AudioEngineResult getReverbSends(AudioReverbSendRecord* record) override;
    AudioEngineResult connectReverbSends() override;
    bool stillSounding() override;
    AudioEngineResult refreshSchedule() override;
    // The record (category 0x20) and every sub-channel's own report.
    AudioEngineResult reportMemory(AudioMemoryUsage* report) override;

    AudioSoundStream* stream = nullptr;
    // Set from the start to the stop (the stream refills only then), while a seek waits for the loader
    // thread, and while the channel's own play is paused (what the loader puts back on the sub-channels).
    // Changed under the system's stream-update lock.
    bool running = false;
    bool seekDeferred = false;
    bool ownPaused = false;
    int32_t subChannelCount = 0;
    RealChannel* subChannels[kStreamChannelMostSubChannels] = {};

private:
    // Calls the operation on every sub-channel; the last one's result.
    template <typename Call> AudioEngineResult forEachSubChannel(Call call);
    // Sub-channel i's sound, loop and place, then its own set-up.
    AudioEngineResult setupSubChannel(int32_t i);
};

} // namespace vireo
