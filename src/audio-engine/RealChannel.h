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
class CompressedDecoderUnit;
class DspLink;
class DspUnit;
class ResamplerDsp;
struct AudioMemoryUsage;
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
// The negative end of the pan range (left and rear), symmetric to the positive end at 1.
constexpr float kPanMin = -1.0f;
// The partner of the head-relative mode bit: world-relative placement.
constexpr uint32_t kSoundModeWorldRelative = 0x80000;
// The two top mode bits are each written from every mode a channel is given.
constexpr uint32_t kSoundModeAlwaysWrittenBits = 0xC0000000u;
// Channel-order bits of a sound's speaker mask: every channel to the centre; channels in left-right pairs.
constexpr uint32_t kSpeakerMaskAllCentre = 0x10000000;
constexpr uint32_t kSpeakerMaskStereoPairs = 0x20000000;
// The third channel order: six channels in the alternate order of the level-matrix builder.
constexpr uint32_t kSpeakerMaskSixAlternate = 0x40000000;
// A speaker mask of exactly these speakers (front pair and rear pair) is mixed as four channels.
constexpr uint32_t kSpeakerMaskQuad = 0x33;
// The bits of a speaker mask that name a channel order.
constexpr uint32_t kSpeakerMaskOrderBits = 0xF0000000u;
// The bits of a speaker mask that name speakers (one per channel, in order).
constexpr uint32_t kSpeakerMaskSpeakerBits = 0x000FFFFF;
// The channel order the level-matrix builder takes for a sound's speaker mask: the order its channel-order
// bits name (all centre, stereo pairs, six alternate), else the standard one.
int32_t speakerMaskInputOrder(uint32_t mask);
// A mode bit that holds an emulated channel's time still.
constexpr uint32_t kSoundModeTimeHeld = 0x80000000u;
// Position units: the ignored flag, and the units measured within a sound's play list.
constexpr uint32_t kPositionUnitIgnoredFlag = 0x10000000;
constexpr uint32_t kPositionUnitPlayListBits = 0x1F0000;
// The frequency range a real channel is constructed with.
constexpr float kRealChannelMaxFrequency = 1000000.0f;
constexpr float kRealChannelMinFrequency = -1000000.0f;
// The voice's occlusion low-pass: cut-off f^2 x (maximum - minimum) + minimum for a filter value f below 1
// (1 is the full band, which bypasses it); behind the listener (rear filter) f falls linearly from 1 at the
// inner angle to the rear factor at the outer angle (degrees from the listener's front).
constexpr float kVoiceFilterFullBand = 1.0f;
constexpr float kVoiceFilterMinCutoff = 100.0f;
constexpr float kVoiceFilterMaxCutoff = 22000.0f;
constexpr float kRearFilterInnerAngle = 90.0f;
constexpr float kRearFilterOuterAngle = 170.0f;
constexpr float kRearFilterFactor = 0.3f;

class RealChannel {
public:
    RealChannel() = default;
    virtual ~RealChannel() = default;
    RealChannel(const RealChannel&) = delete;
    RealChannel& operator=(const RealChannel&) = delete;

    // Called when the pool hands the channel out: clears the sound, state, mode and position.
    virtual AudioEngineResult initialize(int32_t voiceIndex, AudioEngineSystem* ownerSystem,
                                         AudioOutput* from);
    virtual AudioEngineResult releaseVoice() { return kAudioResultOk; }
    // Places a 3D channel's sound around the listener; the base plays in 2D only.
    virtual AudioEngineResult update3D() { return kAudioResultOk; }
    virtual bool isCompound() const { return false; }
    // The voices a compound voice drives (count 0 and null for a plain one).
    virtual RealChannel* const* compoundVoices(int32_t* count) const {
        *count = 0;
        return nullptr;
    }
    virtual AudioEngineResult moveToGroup(AudioEngineChannelGroup* oldGroup,
                                          AudioEngineChannelGroup* newGroup, bool forced) = 0;
    virtual AudioEngineResult setupForUnit(DspUnit* source) = 0;
    virtual AudioEngineResult setupForSound() = 0;
    // Position 0, and one more playing channel in the pool.
    virtual AudioEngineResult start();
    virtual AudioEngineResult update(uint32_t elapsedMs) = 0;
    // One playing channel fewer in the pool; the state becomes stopped.
    virtual AudioEngineResult stop();
    AudioEngineResult stopVirtual() { return stop(); }
    virtual AudioEngineResult setPaused(bool paused);
    AudioEngineResult getPaused(bool* paused) const;
    virtual AudioEngineResult setVolume(float volume) = 0;
    virtual AudioEngineResult setFrequency(float frequency) = 0;
    // x from left -1 to right 1, y from rear -1 to front 1 (a kind of channel may ignore y).
    virtual AudioEngineResult setPan(float x, float y) = 0;
    // Reduces eight speaker levels (front left, front right, centre, low frequency, rear left, rear right,
    // side left, side right) to a volume and a pan; a channel of a multi-channel sound takes its speaker's.
    virtual AudioEngineResult setSpeakerMix(const float* levels);
    // Plays channel subChannelIndex of a multi-channel sound from its own speaker's place for the levels
    // and the sound's channel-order bits: all to the centre, left-right pairs, or speaker by speaker (a
    // place past the eight speakers, or a negative one, changes nothing). Pan first, then volume.
    AudioEngineResult placeOneChannel(const float* levels, uint32_t order);
    // Writes a row of the parent's level matrix (levels clamped to 0..1000) and applies this channel's
    // column; 43 when the matrix cannot be allocated, 0 without a parent.
    virtual AudioEngineResult setInputLevels(int32_t speaker, const float* levels, int32_t count);
    // Volume and pan from this channel's column of the parent's level matrix.
    virtual AudioEngineResult applyLevels(float volume);
    // Sets the volume again from the parent channel's.
    virtual AudioEngineResult refreshVolume();
    // Milliseconds (1), PCM frames (2) or bytes (4); clamped to the sound's length; 25 for other units.
    virtual AudioEngineResult setPosition(uint32_t position, uint32_t unit);
    // 37 for a null out or no sound; 25 for an unknown unit.
    virtual AudioEngineResult getPosition(uint32_t* position, uint32_t unit);
    // 37 without a sound or when the range does not lie inside it.
    virtual AudioEngineResult setLoopPoints(uint32_t start, uint32_t length);
    virtual AudioEngineResult setLoopCount(int32_t count);
    virtual AudioEngineResult getLoopCount(int32_t* count);
    virtual AudioEngineResult refreshPlacement() { return update3D(); }
    // Playing while the state has 0x10 or 0x40; 37 for a null out.
    virtual AudioEngineResult isPlaying(bool* playing);
    virtual AudioEngineResult isEmulated(bool* emulated) = 0;
    // Writes false: a real channel answers no for the flag unless its kind keeps one.
    AudioEngineResult queryFlagDefault(bool* out) const;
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
    // Sets the loop, the head-relative pair, the attenuation and the 2D/3D groups of bits that the
    // argument names (see RealChannel.cpp).
    virtual AudioEngineResult setMode(uint32_t newMode);
    // Stores the record as the owner's send into every instance its flags select (instance 0 when none),
    // and its send level into the other instances; 37 for null, 0 without an owner.
    virtual AudioEngineResult setReverbSends(const AudioReverbSendRecord* record);
    // Reads the owner's send of the first instance the record's flags select (instance 0 when none).
    virtual AudioEngineResult getReverbSends(AudioReverbSendRecord* record);
    // Connects the voice's sound to every reverb instance that has a unit and no send of the owner yet (the
    // system reverb's and the zone reverb's).
    virtual AudioEngineResult connectReverbSends() { return kAudioResultOk; }
    // True while the voice may not be claimed (it still sounds).
    virtual bool stillSounding() { return false; }
    // True while the play position runs backwards (a negative frequency, or a bidirectional loop running
    // back); a voice taking a play over turns to the same direction (before it seeks to the play's place).
    virtual bool playsBackwards() const { return false; }
    virtual void setPlaysBackwards(bool) {}
    // Takes the parent record's scheduled start and end clocks (a voice that mixes keeps silence before the
    // start and ends at the end).
    virtual AudioEngineResult refreshSchedule() { return kAudioResultOk; }
    // Takes its sound's loop kind and loop region again (a sound whose loop changed while it plays); the
    // play goes on from where it is.
    virtual AudioEngineResult followSoundLoop();
    // Adds the channel's record (category 0x20) and, by kind, the units it owns.
    virtual AudioEngineResult reportMemory(AudioMemoryUsage* report);

    AudioEngineSystem* system = nullptr;
    // Which channel of a multi-channel sound this channel plays (0 for the first).
    int32_t subChannelIndex = 0;
    AudioVoicePool* pool = nullptr;
    // The channel record driving this channel (null while it is free).
    AudioEngineChannel* parentChannel = nullptr;
    AudioOutput* output = nullptr;
    AudioEngineSound* sound = nullptr;
    // A DSP unit played instead of a sound.
    DspUnit* dspSource = nullptr;
    uint32_t mode = 0;
    uint32_t state = kVoiceFlagFree;
    int32_t index = 0;
    // Play position in PCM frames of the current sound.
    uint32_t position = 0;
    int32_t loopCount = -1;
    uint32_t loopStart = 0;
    uint32_t loopLength = 0;
    uint32_t length = 0;
    float occlusionDirect = 0.0f;
    float occlusionReverb = 0.0f;
    // The frequency range the channel plays (a channel that can play backwards takes -maximum as its
    // minimum once it is set up).
    float maxFrequency = kRealChannelMaxFrequency;
    float minFrequency = kRealChannelMinFrequency;
    // Set while the channel plays one single-channel child of a split stream ring (sub-channel
    // subChannelIndex of its stream): it is then the first and only channel of the sound it plays.
    bool playsSplitChild = false;

protected:
    // Channels of what the channel plays: the sound's, else the DSP source's (the output's for a unit
    // without a fixed count), else 1.
    int32_t sourceChannelCount() const;
    // The group the channel plays in: its record's, else the system's root.
    AudioEngineChannelGroup* currentGroup() const;

private:
    // True between a start and a stop that the pool's playing count has seen.
    bool countedInPool = false;
};

// A real channel that can be placed around the listener.
class SpatialRealChannel : public RealChannel {
public:
    // Clears the source angle, then starts as every real channel.
    AudioEngineResult start() override;
    // Turns the parent channel's 3D state and the listener into a frequency, per-speaker gains and a
    // volume; 36 with neither a sound nor a DSP source, 41 for a direction out of range.
    AudioEngineResult update3D() override;

    // Degrees between the listener's forward direction and the source (the last 3D update's).
    float sourceAngle = 0.0f;
};

// The software mixer's voice.
class SoftwareChannel : public SpatialRealChannel {
public:
    SoftwareChannel();
    ~SoftwareChannel() override;

    AudioEngineResult initialize(int32_t voiceIndex, AudioEngineSystem* ownerSystem,
                                 AudioOutput* from) override;
    AudioEngineResult releaseVoice() override;
    // Places the sound while the channel plays.
    AudioEngineResult update3D() override;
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
    AudioEngineResult setPan(float x, float y) override;
    AudioEngineResult setSpeakerMix(const float* levels) override;
    AudioEngineResult refreshVolume() override;
    AudioEngineResult setInputLevels(int32_t speaker, const float* levels, int32_t count) override;
    // 38 past the sound's last frame.
    AudioEngineResult setPosition(uint32_t position, uint32_t unit) override;
    AudioEngineResult getPosition(uint32_t* position, uint32_t unit) override;
    AudioEngineResult setLoopPoints(uint32_t start, uint32_t length) override;
    AudioEngineResult setLoopCount(int32_t count) override;
    AudioEngineResult getLoopCount(int32_t* count) override;
    AudioEngineResult isPlaying(bool* playing) override;
    AudioEngineResult isEmulated(bool* emulated) override;
    AudioEngineResult getHeadUnit(DspUnit** out) override;
    // Without filter units obstruction lowers the level on the voice's link into its group.
    AudioEngineResult setOcclusion(float direct, float reverb) override;
    AudioEngineResult analyseSpectrum(float* out, int32_t count, int32_t channelOffset,
                                      int32_t windowKind) override;
    AudioEngineResult getOutputData(float* out, int32_t count, int32_t channelOffset) override;
    bool stillSounding() override;
    bool playsBackwards() const override;
    void setPlaysBackwards(bool backwards) override;
    AudioEngineResult refreshSchedule() override;
    AudioEngineResult followSoundLoop() override;
    // The base's record plus the head, reader and filter units (a pooled decoder is its pool's).
    AudioEngineResult reportMemory(AudioMemoryUsage* report) override;
    AudioEngineResult setReverbSends(const AudioReverbSendRecord* record) override;
    AudioEngineResult connectReverbSends() override;
    // Sets every send connection of the owner that this voice made to its level for the volume.
    AudioEngineResult updateReverbSends(float volume);
    // The samples the reader reads are forgotten at once (the sound is going away).
    void forgetSound(const AudioEngineSound* going);

    // Read callback of the source reader: pulls frames of the unit played as the source (silence without
    // one), going back to the loop start at the loop end while the channel loops.
    AudioEngineResult readUnitSource(float* destination, uint32_t frames);
    // Read callback of the reader: copies source frames, looping or ending; a sound with a playlist is
    // read entry after entry as one run of frames.
    AudioEngineResult readSource(void* destination, uint32_t frames);
    // The reader's in-place read: the next frames where they lie in the sound's samples (advancing the
    // cursor as readSource would), or null when they are not one run of a sample held whole in memory.
    const void* readSourceInPlace(uint32_t frames);
    // The source frame the voice plays (the DSP lock held).
    uint32_t sourceFrame() const;
    // The playlist of the sound the voice plays changed: the voice goes on at the frame that stands where
    // it was, with the sound's new length and loop (the DSP lock held).
    void followPlaylist(uint32_t frame);

    DspUnit* headUnit = nullptr;
    ResamplerDsp* readerUnit = nullptr;
    // The pooled decoder the voice reads a sound kept compressed through (in place of the reader), or null.
    CompressedDecoderUnit* decoderUnit = nullptr;
    // The built-in low-pass between the source and the head when the system was initialised with one of the
    // voice filter flags; it takes the obstruction instead of the link's level.
    DspUnit* occlusionFilterUnit = nullptr;
    // The built-in high-pass between the occlusion filter (or the head) and the source when the system was
    // initialised with the distance filter flag: its cut-off rises with the source's distance between the
    // channel's minimum and maximum distances.
    DspUnit* distanceFilterUnit = nullptr;
    // The unit the voice plays instead of a sound (the caller's; never released here).
    DspUnit* sourceUnit = nullptr;
    // The resampling reader between the head and a unit played as the source, so that the play follows the
    // channel's frequency and loop (made at the first such play), the source frame it reads next and the
    // tick of its last pull of the unit.
    ResamplerDsp* sourceReaderUnit = nullptr;
    uint32_t unitSourceCursor = 0;
    uint32_t unitSourceTick = 0;
    DspLink* mixConnection = nullptr;
    // Mixer-side copy of what the reader plays (changed under the DSP lock).
    const AudioEngineSound* sourceSound = nullptr;
    uint32_t sourceCursor = 0;
    // Set while the samples are read backwards (a negative frequency, or a bidirectional loop running back).
    bool sourceReversed = false;
    int32_t sourceLoopsLeft = -1;
    uint32_t sourceLoopStart = 0;
    uint32_t sourceLoopLength = 0;
    float lastVolume = 1.0f;
    float pan = 0.0f;
    float gains[8] = {1, 1, 0, 0, 0, 0, 0, 0};
    // The unit whose output feeds the reverb sends, and the instances whose send connection this voice made.
    DspUnit* reverbSource = nullptr;
    uint32_t reverbSendSlots = 0;
    bool started = false;
    // The clock and the tick up to which a decoder given back at the last stop plays its fade-out (the
    // voice is not free before).
    DspUnit* fadeClock = nullptr;
    uint32_t fadeUntilTick = 0;

private:
    // What reads the sound: the decoder unit while one is bound, else the reader.
    ResamplerDsp* activeReader() const;
    // The reader's start and end clocks from the parent record's (the DSP lock held).
    void applySchedule();
    // Binds a sound kept compressed to a free unit of its format's pool (33 without a pool, 10 when every
    // unit is held, the binding's failures as they come), or lets the unit go for another sound.
    AudioEngineResult takeDecoderUnit();
    void giveBackDecoderUnit();
    void disconnectReverbSends();
    // The occlusion filter's value for the current obstruction, 3D share and source angle.
    float occlusionFilterValue() const;
    AudioEngineResult updateOcclusionFilter();
    AudioEngineResult updateDistanceFilter();
    // The source reader for a unit of the channel count (made again for another count).
    AudioEngineResult prepareSourceReader(int32_t channels);
    // The voice's filter units in chain order (head side first), the absent ones left out.
    int32_t filterChain(DspUnit** out) const;
    // The sends that follow the channel take the direct path's speaker matrix.
    void shareMatrixWithSends();
    // The send connection of an instance this voice made (null when none); the DSP lock is not needed. The
    // targets are the system reverb's instances 0..3, then the zone reverb.
    DspLink* reverbSendLink(int32_t target, uint32_t* flags) const;
    // The level of the send into a target for the send record and the volume.
    float reverbSendLevel(int32_t target, const AudioReverbSendRecord& record, float volume) const;
    float directGain(float volume) const;
};

// The channel of a record without a real voice: silent, its position follows the update clock (loops
// included) so that the record keeps its time while no voice is spent on it.
class EmulatedChannel : public RealChannel {
public:
    // Makes the channel's unit too, unless the system mixes nothing (kSystemInitNoSoftwareMixer).
    AudioEngineResult initialize(int32_t voiceIndex, AudioEngineSystem* ownerSystem,
                                 AudioOutput* from) override;
    AudioEngineResult releaseVoice() override;
    // Starts the clock and connects the unit under the group's head, so DSP queries of the channel work.
    AudioEngineResult start() override;
    // Disconnects the unit and stops the clock.
    AudioEngineResult stop() override;
    AudioEngineResult moveToGroup(AudioEngineChannelGroup* oldGroup, AudioEngineChannelGroup* newGroup,
                                  bool forced) override;
    AudioEngineResult setupForUnit(DspUnit* source) override;
    AudioEngineResult setupForSound() override;
    AudioEngineResult update(uint32_t elapsedMs) override;
    AudioEngineResult setVolume(float) override { return kAudioResultOk; }
    AudioEngineResult setFrequency(float value) override;
    AudioEngineResult setPan(float, float) override { return kAudioResultOk; }
    AudioEngineResult setSpeakerMix(const float*) override { return kAudioResultOk; }
    AudioEngineResult setInputLevels(int32_t, const float*, int32_t) override { return kAudioResultOk; }
    AudioEngineResult applyLevels(float) override { return kAudioResultOk; }
    AudioEngineResult isEmulated(bool* emulated) override;
    // The channel's unit (null when the system mixes nothing); 37 for a null out.
    AudioEngineResult getHeadUnit(DspUnit** out) override;
    AudioEngineResult reportMemory(AudioMemoryUsage* report) override;
    bool playsBackwards() const override { return (frequency < 0.0f) != reversed; }
    void setPlaysBackwards(bool backwards) override { reversed = backwards != (frequency < 0.0f); }

    // The silent unit standing for the channel in its group (owned; null before init).
    DspUnit* unit = nullptr;
    // The rate the position advances by (frames per second; negative plays backwards).
    float frequency = 0.0f;
    // Set while a bidirectional loop runs backwards.
    bool reversed = false;

private:
    // Connects the unit (when there is one) under the group's head, leaving any earlier group.
    AudioEngineResult attachUnitUnder(AudioEngineChannelGroup* group);
};

} // namespace vireo
