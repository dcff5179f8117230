#pragma once
// The mixer voices a channel record drives (up to 16 per record). RealChannel keeps what every voice
// kind shares; SoftwareChannel plays a sound through a resampling reader and a head unit whose link into
// the channel group carries the volume and speaker matrix; EmulatedChannel plays silently, advancing its
// position by the clock, for records that have no real voice.

#include "audio-engine/AudioEngineTypes.h"

#include <cstdint>

namespace vireo {

class AudioEngineChannel;
class AudioEngineChannelGroup;
class AudioEngineSound;
class AudioEngineSystem;
class AudioOutput;
class AudioVoicePool;
class DspLink;
class DspUnit;
class ResamplerDsp;
struct AudioReverbSendRecord;

// Voice flag bits.
constexpr uint32_t kVoiceFlagInUse = 0x10;
constexpr uint32_t kVoiceFlagPaused = 0x20;
constexpr uint32_t kVoiceFlagStarted = 0x40;
constexpr uint32_t kVoiceFlagStopped = 0x80;
constexpr uint32_t kVoiceFlagClaimed = 0x100;
constexpr uint32_t kVoiceFlagHeldBack = 0x1000;
constexpr uint32_t kVoiceFlagOwnedByRecord = 0x2000;
constexpr uint32_t kVoiceFlagFree = 0x80;

constexpr float kPanScale = 0.5f;
// The voice's occlusion low-pass: cut-off f^2 x (maximum - minimum) + minimum for a filter value f below 1
// (1 is the full band, which bypasses it); behind the listener (rear filter) f falls linearly from 1 at the
// inner angle to the rear factor at the outer angle (degrees from the listener's front).
constexpr float kVoiceFilterFullBand = 1.0f;
constexpr float kVoiceFilterMinCutoff = 100.0f;
constexpr float kVoiceFilterMaxCutoff = 22000.0f;
constexpr float kRearFilterInnerAngle = 90.0f;
constexpr float kRearFilterOuterAngle = 170.0f;
constexpr float kRearFilterFactor = 0.3f;

class AudioEngineVoice {
public:
    virtual ~AudioEngineVoice() = default;

    virtual AudioEngineResult initialize(int32_t voiceIndex, AudioEngineSystem* owner, AudioOutput* from);
    virtual AudioEngineResult releaseVoice() { return kAudioResultOk; }
    virtual AudioEngineResult update3d() { return kAudioResultOk; }
    virtual bool isCompound() const { return false; }
    virtual AudioEngineResult moveToGroup(AudioEngineChannelGroup* oldGroup,
                                          AudioEngineChannelGroup* newGroup, bool forced) = 0;
    virtual AudioEngineResult setupForUnit(DspUnit* source) = 0;
    virtual AudioEngineResult setupForSound() = 0;
    virtual AudioEngineResult start() = 0;
    virtual AudioEngineResult update(uint32_t elapsedMs) = 0;
    virtual AudioEngineResult stop() = 0;
    virtual AudioEngineResult setPaused(bool paused) = 0;
    virtual AudioEngineResult setVolume(float volume) = 0;
    virtual AudioEngineResult setFrequency(float frequency) = 0;
    virtual AudioEngineResult setPan(float pan, bool apply) = 0;
    virtual AudioEngineResult setSpeakerGains(const float* gains) = 0;
    virtual AudioEngineResult setOutputRow(int32_t speaker, const float* levels, int32_t count) = 0;
    virtual AudioEngineResult seek(uint32_t position, uint32_t unit) = 0;
    virtual AudioEngineResult tell(uint32_t* position, uint32_t unit) = 0;
    virtual AudioEngineResult setLoopRange(uint32_t start, uint32_t length) = 0;
    virtual AudioEngineResult setLoopRepeat(int32_t count) = 0;
    virtual AudioEngineResult getLoopRepeat(int32_t* count) = 0;
    virtual AudioEngineResult refreshPlacement() { return update3d(); }
    virtual AudioEngineResult isPlaying(bool* playing) = 0;
    virtual AudioEngineResult isEmulated(bool* emulated) = 0;
    virtual AudioEngineResult getHeadUnit(DspUnit** unit) = 0;
    // The obstruction of the direct and the reverb path, each 0..1.
    virtual AudioEngineResult setOcclusion(float direct, float reverb) {
        occlusionDirect = direct;
        occlusionReverb = reverb;
        return kAudioResultOk;
    }
    // The spectrum or newest samples of the voice's head unit (16 for a voice without one).
    virtual AudioEngineResult analyseSpectrum(float* out, int32_t count, int32_t channelOffset,
                                              int32_t windowKind);
    virtual AudioEngineResult getOutputData(float* out, int32_t count, int32_t channelOffset);
    virtual AudioEngineResult setMode(uint32_t newMode) {
        mode = newMode;
        return kAudioResultOk;
    }
    // Stores the record as the owner's send into every instance its flags select (instance 0 when none),
    // and its send level into the other instances; 37 for null, 0 without an owner.
    virtual AudioEngineResult setReverbSends(const AudioReverbSendRecord* record);
    // Reads the owner's send of the first instance the record's flags select (instance 0 when none).
    virtual AudioEngineResult getReverbSends(AudioReverbSendRecord* record);
    // Connects the voice's sound to every reverb instance that has a unit and no send of the owner yet.
    virtual AudioEngineResult connectReverbSends() { return kAudioResultOk; }
    // True while the voice may not be claimed (it still sounds).
    virtual bool stillSounding() { return false; }

    int32_t index = 0;
    AudioEngineChannel* owner = nullptr;
    AudioEngineSound* sound = nullptr;
    DspUnit* unit = nullptr;
    uint32_t mode = 0;
    uint32_t loopStart = 0;
    uint32_t loopLength = 0;
    int32_t loopCount = -1;
    uint32_t length = 0;
    uint32_t voiceFlags = kVoiceFlagFree;
    int32_t poolIndex = 0;
    AudioVoicePool* pool = nullptr;
    AudioEngineSystem* system = nullptr;
    AudioOutput* output = nullptr;
    float occlusionDirect = 0.0f;
    float occlusionReverb = 0.0f;
    float minFrequency = -1000000.0f;
    float maxFrequency = 1000000.0f;
};

// The software mixer's voice.
class SoftwareChannel : public AudioEngineVoice {
public:
    SoftwareChannel();
    ~SoftwareChannel() override;

    AudioEngineResult initialize(int32_t voiceIndex, AudioEngineSystem* owner, AudioOutput* from) override;
    AudioEngineResult releaseVoice() override;
    AudioEngineResult update3d() override;
    AudioEngineResult moveToGroup(AudioEngineChannelGroup* oldGroup, AudioEngineChannelGroup* newGroup,
                                  bool forced) override;
    AudioEngineResult setupForUnit(DspUnit* source) override;
    AudioEngineResult setupForSound() override;
    AudioEngineResult start() override;
    AudioEngineResult update(uint32_t elapsedMs) override;
    AudioEngineResult stop() override;
    AudioEngineResult setPaused(bool paused) override;
    AudioEngineResult setVolume(float volume) override;
    AudioEngineResult setFrequency(float frequency) override;
    AudioEngineResult setPan(float pan, bool apply) override;
    AudioEngineResult setSpeakerGains(const float* gains) override;
    AudioEngineResult setOutputRow(int32_t speaker, const float* levels, int32_t count) override;
    AudioEngineResult seek(uint32_t position, uint32_t unit) override;
    AudioEngineResult tell(uint32_t* position, uint32_t unit) override;
    AudioEngineResult setLoopRange(uint32_t start, uint32_t length) override;
    AudioEngineResult setLoopRepeat(int32_t count) override;
    AudioEngineResult getLoopRepeat(int32_t* count) override;
    AudioEngineResult isPlaying(bool* playing) override;
    AudioEngineResult isEmulated(bool* emulated) override;
    AudioEngineResult getHeadUnit(DspUnit** out) override;
    // Without filter units obstruction lowers the level on the voice's link into its group.
    AudioEngineResult setOcclusion(float direct, float reverb) override;
    AudioEngineResult analyseSpectrum(float* out, int32_t count, int32_t channelOffset,
                                      int32_t windowKind) override;
    AudioEngineResult getOutputData(float* out, int32_t count, int32_t channelOffset) override;
    bool stillSounding() override;
    AudioEngineResult setReverbSends(const AudioReverbSendRecord* record) override;
    AudioEngineResult connectReverbSends() override;
    // Sets every send connection of the owner that this voice made to its level for the volume.
    AudioEngineResult updateReverbSends(float volume);
    // The samples the reader reads are forgotten at once (the sound is going away).
    void forgetSound(const AudioEngineSound* going);

    // Read callback of the reader: copies source frames, looping or ending.
    AudioEngineResult readSource(void* destination, uint32_t frames);

    DspUnit* headUnit = nullptr;
    ResamplerDsp* readerUnit = nullptr;
    // The built-in low-pass between the source and the head when the system was initialised with one of the
    // voice filter flags; it takes the obstruction instead of the link's level.
    DspUnit* occlusionFilterUnit = nullptr;
    // The unit the voice plays instead of a sound (the caller's; never released here).
    DspUnit* sourceUnit = nullptr;
    DspLink* mixConnection = nullptr;
    // Mixer-side copy of what the reader plays (changed under the DSP lock).
    const AudioEngineSound* sourceSound = nullptr;
    uint32_t sourceCursor = 0;
    int32_t sourceLoopsLeft = -1;
    uint32_t sourceLoopStart = 0;
    uint32_t sourceLoopLength = 0;
    float lastVolume = 1.0f;
    float pan = 0.0f;
    float gains[8] = {1, 1, 0, 0, 0, 0, 0, 0};
    // The unit whose output feeds the reverb sends, and the instances whose send connection this voice made.
    DspUnit* reverbSource = nullptr;
    uint32_t reverbSendSlots = 0;
    // Degrees between the listener's forward direction and the source (the last 3D update's).
    float sourceAngle = 0.0f;
    bool started = false;

private:
    AudioEngineResult applySpeakerMix(const float* levels);
    void disconnectReverbSends();
    // The occlusion filter's value for the current obstruction, 3D share and source angle.
    float occlusionFilterValue() const;
    AudioEngineResult updateOcclusionFilter();
    // The sends that follow the channel take the direct path's speaker matrix.
    void shareMatrixWithSends();
    // The send connection of an instance this voice made (null when none); the DSP lock is not needed.
    DspLink* reverbSendLink(int32_t slot, uint32_t* flags) const;
    int32_t sourceChannels() const;
    float directGain(float volume) const;
    AudioEngineChannelGroup* currentGroup() const;
};

// The voice of a record without a real voice: silent, its position follows the update clock.
class EmulatedChannel : public AudioEngineVoice {
public:
    AudioEngineResult moveToGroup(AudioEngineChannelGroup*, AudioEngineChannelGroup*, bool) override {
        return kAudioResultOk;
    }
    AudioEngineResult setupForUnit(DspUnit* source) override;
    AudioEngineResult setupForSound() override;
    AudioEngineResult start() override;
    AudioEngineResult update(uint32_t elapsedMs) override;
    AudioEngineResult stop() override;
    AudioEngineResult setPaused(bool paused) override;
    AudioEngineResult setVolume(float) override { return kAudioResultOk; }
    AudioEngineResult setFrequency(float value) override;
    AudioEngineResult setPan(float, bool) override { return kAudioResultOk; }
    AudioEngineResult setSpeakerGains(const float*) override { return kAudioResultOk; }
    AudioEngineResult setOutputRow(int32_t, const float*, int32_t) override { return kAudioResultOk; }
    AudioEngineResult seek(uint32_t position, uint32_t unit) override;
    AudioEngineResult tell(uint32_t* position, uint32_t unit) override;
    AudioEngineResult setLoopRange(uint32_t start, uint32_t lengthFrames) override;
    AudioEngineResult setLoopRepeat(int32_t count) override;
    AudioEngineResult getLoopRepeat(int32_t* count) override;
    AudioEngineResult isPlaying(bool* playing) override;
    AudioEngineResult isEmulated(bool* emulated) override {
        *emulated = true;
        return kAudioResultOk;
    }
    AudioEngineResult getHeadUnit(DspUnit** out) override {
        *out = nullptr;
        return kAudioResultNotConnected;
    }

    double positionFrames = 0.0;
    float frequency = 0.0f;
    bool paused = false;
    bool ended = false;
    bool started = false;
};

} // namespace vireo
