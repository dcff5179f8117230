#pragma once
// A channel record of a system's fixed channel table. A play of a sound or DSP unit takes one record,
// drives up to 16 voices through it and ends when they stop or the host stops it. The public handle
// names one play of one record: its generation advances at each start and each end of play, so a stale
// handle is told apart from one whose record a later play reused.

#include "audio-engine/AudioEngineListNode.h"
#include "audio-engine/AudioEngineTypes.h"

#include <cstdint>

namespace vireo {

class AudioEngineChannelGroup;
class AudioEngineSound;
class AudioEngineSystem;
struct AudioMemoryUsage;
struct AudioReverbSendRecord;
struct AudioSoundMarker;
class RealChannel;
class DspUnit;

// Record flags.
constexpr uint32_t kChannelFlagPaused = 0x1;
constexpr uint32_t kChannelFlagMuted = 0x2;
// Set when the record went to an emulated voice while its start was pending (or took one at launch).
constexpr uint32_t kChannelFlagEmulatedVoice = 0x4;
constexpr uint32_t kChannelFlagEffectivelyMuted = 0x8;
constexpr uint32_t kChannelFlag3dChanged = 0x10;
constexpr uint32_t kChannelFlagVirtual = 0x40;
constexpr uint32_t kChannelFlagStartPending = 0x100;
constexpr uint32_t kChannelFlagSchedule3 = 0x200;
constexpr uint32_t kChannelFlagEndDelayRunning = 0x400;
// A record outside the system's table that its owner drives on voices of its own (a module's voice): it
// takes no part in the steal order, the emulation of inaudible plays, sound sets or the free list.
constexpr uint32_t kChannelFlagPrivateVoices = 0x800;

// Stop flags of stopInternal.
constexpr uint32_t kStopAdvanceGeneration = 0x1;
constexpr uint32_t kStopReturnToFreeList = 0x2;
constexpr uint32_t kStopClearMarkers = 0x4;
constexpr uint32_t kStopDetachFromGroup = 0x10;
constexpr uint32_t kStopHonourEndDelay = 0x20;
constexpr uint32_t kStopFlushMarkers = 0x40;
constexpr uint32_t kStopKeepMatrix = 0x80;
// The host's stop: 0x1, 0x2, 0x4, 0x8, 0x10 and 0x40.
constexpr uint32_t kStopFull = 0x5F;

constexpr int32_t kChannelMaxVoices = 16;
constexpr float kAudibilityKeyScale = -1000.0f;
constexpr float kFullConeAngle = 360.0f;
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kSpeedOfSound = 340.0f;
constexpr float kMinDopplerFactor = 0.01f;
constexpr float kNearestDistanceStart = 1.0e30f;
// The playback variations turn a draw of 0..32767 of the engine-wide generator into a factor of -1..1 of
// the sound's variation range: frequency and volume, and pan.
constexpr float kVariationScale = 2.0f / 32767.0f;
constexpr float kVariationOffset = 1.0f;
constexpr float kPanVariationScale = 2.0f / 32767.0f;
constexpr float kPanVariationOffset = 1.0f;

// One channel's 3D values of a frame, handed over with the others of the frame by
// AudioEngineChannel::apply3dBatch: what setConeAxis, setPlacement, setPositionalShare and setSpreadAngle
// take, with the checks of the handle made once for all four.
struct AudioChannel3dValues {
    AudioEngineChannelHandle handle = 0;
    float position[3] = {};
    float velocity[3] = {};
    float coneAxis[3] = {0.0f, 0.0f, 1.0f};
    float positionalShare = 1.0f;
    float spreadAngle = 0.0f;
    // Which of the distance-driven values go to the channel (position, velocity and cone always do).
    bool sendPositionalShare = false;
    bool sendSpreadAngle = false;
    // A paused channel is left untouched; with skipStopped, one isPlaying finds stopped too.
    bool skipPaused = false;
    bool skipStopped = false;
    // False: only the checks and isPlaying, no values.
    bool sendValues = true;
    // Out: Ok, or the handle's failure (36 once the play ended or lost its voice); playing is the answer of
    // isPlaying, applied whether the values went to the channel.
    AudioEngineResult result = kAudioResultOk;
    bool playing = false;
    bool applied = false;
};

// What a record keeps of its play while it moves onto other voices (saveState / restoreState).
struct AudioEngineChannelSavedState {
    float* levelMatrix = nullptr;
    uint32_t position = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    AudioEngineSound* sound = nullptr;
    DspUnit* unit = nullptr;
    int32_t loopRepeat = -1;
    bool muted = false;
    bool paused = false;
    uint32_t mode = 0;
    // The play ran backwards: the new voices keep its direction.
    bool reversed = false;
};

class AudioEngineChannel {
public:
    AudioEngineChannel();
    AudioEngineChannel(const AudioEngineChannel&) = delete;
    AudioEngineChannel& operator=(const AudioEngineChannel&) = delete;

    // 37 null out; 36 unknown system, index out of range or ended play; 79 no channel table; 11 a record a
    // later play reused.
    static AudioEngineResult validateHandle(AudioEngineChannelHandle handle, AudioEngineChannel** out);
    // The checks after the handle's system was found (out not null).
    static AudioEngineResult validateHandleOfSystem(AudioEngineSystem* system,
                                                    AudioEngineChannelHandle handle,
                                                    AudioEngineChannel** out);

    // ---- entry points ----
    static AudioEngineResult stop(AudioEngineChannelHandle handle);
    static AudioEngineResult setPaused(AudioEngineChannelHandle handle, bool paused);
    static AudioEngineResult getPaused(AudioEngineChannelHandle handle, uint8_t* out);
    static AudioEngineResult setVolume(AudioEngineChannelHandle handle, float volume);
    static AudioEngineResult getVolume(AudioEngineChannelHandle handle, float* out);
    static AudioEngineResult setFrequency(AudioEngineChannelHandle handle, float frequency);
    static AudioEngineResult getFrequency(AudioEngineChannelHandle handle, float* out);
    static AudioEngineResult setPan(AudioEngineChannelHandle handle, float pan);
    static AudioEngineResult setSpeakerGains(AudioEngineChannelHandle handle, const float* gains);
    // count levels of the speaker's row of the record's level matrix (zeros without one); 37 for a null
    // array, count 0 or a speaker outside the output's channels.
    static AudioEngineResult getOutputRow(AudioEngineChannelHandle handle, int32_t speaker, float* out,
                                          int32_t count);
    static AudioEngineResult setOutputRow(AudioEngineChannelHandle handle, int32_t speaker,
                                          const float* levels, int32_t count);
    static AudioEngineResult setSchedule(AudioEngineChannelHandle handle, int32_t kind, uint32_t high,
                                         uint32_t low);
    static AudioEngineResult getSchedule(AudioEngineChannelHandle handle, int32_t kind, uint32_t* high,
                                         uint32_t* low);
    static AudioEngineResult setMute(AudioEngineChannelHandle handle, bool muted);
    static AudioEngineResult setPriority(AudioEngineChannelHandle handle, int32_t priority);
    static AudioEngineResult seek(AudioEngineChannelHandle handle, uint32_t position, uint32_t unit);
    static AudioEngineResult tell(AudioEngineChannelHandle handle, uint32_t* out, uint32_t unit);
    static AudioEngineResult assignGroup(AudioEngineChannelHandle handle, AudioEngineChannelGroup* group);
    static AudioEngineResult setPlacement(AudioEngineChannelHandle handle, const float* position,
                                          const float* velocity);
    static AudioEngineResult setDistanceRange(AudioEngineChannelHandle handle, float minimum, float maximum);
    static AudioEngineResult setConeShape(AudioEngineChannelHandle handle, float inside, float outside,
                                          float outsideVolume);
    static AudioEngineResult setConeAxis(AudioEngineChannelHandle handle, const float* orientation);
    static AudioEngineResult setSpreadAngle(AudioEngineChannelHandle handle, float angle);
    static AudioEngineResult setPositionalShare(AudioEngineChannelHandle handle, float level);
    static AudioEngineResult setDopplerAmount(AudioEngineChannelHandle handle, float level);
    // Direct and reverb obstruction of a 3D play, each clamped to 0..1 (1 blocks the path).
    static AudioEngineResult setObstruction(AudioEngineChannelHandle handle, float direct, float reverb);
    static AudioEngineResult isPlaying(AudioEngineChannelHandle handle, uint8_t* out);
    // The frame's 3D values of many channels in one pass. For each entry: the handle's check (its failure
    // in result), a paused channel skipped when skipPaused asks it, isPlaying (a stopped one skipped when
    // skipStopped asks it), then the values as the
    // four setters take them, in their order and with their checks (a 2D play takes none, a value out of
    // range or not finite is not applied). 37 for a negative count or null values with a count.
    static AudioEngineResult apply3dBatch(AudioChannel3dValues* values, int32_t count);
    static AudioEngineResult isEmulated(AudioEngineChannelHandle handle, uint8_t* out);
    // The host's sound of the play (the parent of a child sound); null and 36 without a voice.
    static AudioEngineResult getCurrentSound(AudioEngineChannelHandle handle, AudioEngineSound** out);
    // The DSP unit the play plays (null for a sound); null and 36 without a voice.
    static AudioEngineResult getCurrentUnit(AudioEngineChannelHandle handle, DspUnit** out);
    // The spectrum or the newest samples of what the play sounded last (one voice's channel, or with
    // several voices the voice the channel offset picks); the first value is 0 on failure.
    static AudioEngineResult analyseSpectrum(AudioEngineChannelHandle handle, float* out, int32_t count,
                                             int32_t channelOffset, int32_t windowKind);
    static AudioEngineResult getOutputData(AudioEngineChannelHandle handle, float* out, int32_t count,
                                           int32_t channelOffset);
    static AudioEngineResult setMode(AudioEngineChannelHandle handle, uint32_t mode);
    // The channel's sends into the system's reverb instances (the record's flags select the instances).
    static AudioEngineResult setReverbSends(AudioEngineChannelHandle handle,
                                            const AudioReverbSendRecord* properties);
    static AudioEngineResult getReverbSends(AudioEngineChannelHandle handle,
                                            AudioReverbSendRecord* properties);
    static AudioEngineResult getMode(AudioEngineChannelHandle handle, uint32_t* out);
    static AudioEngineResult setUserData(AudioEngineChannelHandle handle, uint32_t value);
    static AudioEngineResult getUserData(AudioEngineChannelHandle handle, uint32_t* out);

    // ---- record operations ----
    AudioEngineResult advanceGeneration(bool newPlay);
    AudioEngineResult startSound(AudioEngineSound* playing, bool startPaused, bool resetState,
                                 bool startSilent);
    AudioEngineResult startDsp(DspUnit* source, bool startPaused, bool resetState, bool startSilent);
    AudioEngineResult stopInternal(uint32_t stopFlags);
    AudioEngineResult isPlaying(uint8_t* out);
    AudioEngineResult isEmulated(uint8_t* out);
    // The voices that play the record: a compound voice's own voices when voices[0] is one, else the
    // record's; either out may be null.
    AudioEngineResult getVoices(RealChannel* const** outVoices, int32_t* outCount) const;
    // 37 for a null out; 36 (out null) without a voice.
    AudioEngineResult getCurrentUnit(DspUnit** out) const;
    // Queues the unit's insertion at input 0 of the play's DSP head (not replacing) and keeps it as the
    // record's sink, which a change of voices inserts again: 37 for a null unit, 36 without a voice.
    AudioEngineResult attachUnit(DspUnit* unit, DspUnit** outConnection);
    // The loop between two positions of the units 1, 2 or 4 (25 for others): 37 without a sound, for a
    // bytes position of a sound without channels or of an unknown format, or unless start is below end.
    AudioEngineResult setLoopRange(uint32_t start, uint32_t startUnit, uint32_t end, uint32_t endUnit);
    // -1 loops for ever; 37 below.
    AudioEngineResult setLoopRepeat(int32_t count);
    AudioEngineResult updateAudibility();
    AudioEngineResult setEmulated(bool emulated);
    AudioEngineResult moveToGroup(AudioEngineChannelGroup* group, bool applyLevels, bool forced);
    AudioEngineResult update(uint32_t elapsedMs);
    AudioEngineResult returnToFreeList();
    AudioEngineResult setVolume(float value, bool force);
    AudioEngineResult setMute(bool value);
    AudioEngineResult setPaused(bool value);
    AudioEngineResult setFrequency(float value);
    AudioEngineResult setPan(float value, bool apply);
    AudioEngineResult setSpeakerGains(const float* levels, bool apply);
    // 36 no voice, 37 null levels or a speaker outside the output, 77 more levels than input channels, 39 a
    // speaker the record's layout lacks, 43 without memory for the matrix.
    AudioEngineResult setOutputRow(int32_t speaker, const float* levels, int32_t count, bool apply);
    // Sends the levels of the record's level mode (pan, speaker gains or every matrix row) to its voices.
    AudioEngineResult applyLevelSetting();
    // Allocates the level matrix (rows of system->maxSourceChannels levels, all 0) on first use; false when
    // it cannot be allocated.
    bool ensureLevelMatrix();
    void releaseLevelMatrix();
    AudioEngineResult saveState(AudioEngineChannelSavedState* out);
    // Applies a saved play state on the record's new voices (the caller applies the saved pause).
    AudioEngineResult restoreState(const AudioEngineChannelSavedState& saved);
    AudioEngineResult setPlacement(const float* position, const float* velocity);
    // Stores the pair as applied (and, remembering, as requested), hands it to every voice and updates
    // the audibility.
    AudioEngineResult setObstruction(float direct, float reverb, bool remember);
    AudioEngineResult seek(uint32_t position, uint32_t unit);
    AudioEngineResult setMode(uint32_t mode);
    AudioEngineResult setPriority(int32_t value);
    AudioEngineResult applySoundSettings();
    AudioEngineResult compute3d();
    // compute3d's pass over several voices or listeners.
    [[gnu::noinline]] AudioEngineResult compute3dOfEveryVoice();
    // The distance gain of a voice of the given mode at the distance, 0..1: the system's rolloff callback,
    // else the mode's own rule.
    float distanceGainAt(uint32_t mode, float dist);
    // Brings the cosines of the cones' half angles in line with the angles (a changed angle only).
    void refreshConeCosines();
    // The values of one apply3dBatch entry on this record, which has a voice.
    void apply3dValues(const AudioChannel3dValues& values);
    // Keeps markerCursor on the playing sound's next marker in the playing direction (forced: after a
    // seek or a turn of direction, from the first or last marker without the loop rule).
    AudioEngineResult updateMarkers(bool forced);
    // A new play starts with the default send (level 0 mB, following the channel) into every instance.
    void resetReverbSends();
    AudioEngineResult getAudibleGain(float* out, bool includeFade) const;
    // windowKind below 0 asks for output data instead of a spectrum.
    AudioEngineResult readVoiceHistory(float* out, int32_t count, int32_t channelOffset, int32_t windowKind);
    // Adds the record (category 0x20) and asks every voice to add its own.
    AudioEngineResult reportMemory(AudioMemoryUsage* report);
    // Moves the record's play onto the given voices (restarting it there paused, as it was).
    AudioEngineResult swapToVoices(RealChannel** newVoices, int32_t count, bool emulated);
    bool hasVoice() const { return voices[0] != nullptr; }
    bool is3d() const;
    AudioEngineSound* currentSound() const;
    // The sound the host sees for voices[0]'s: the top-level parent of a child sound, else the sound.
    AudioEngineSound* hostSound() const;

    // What a frame's 3D pass reads and writes of the record (the batch's checks and values, compute3d and
    // the attenuation callback), together at the start of the record so that the pass over many records
    // touches a few adjacent cache lines of each rather than lines spread over the whole record.
    AudioEngineSystem* system = nullptr;
    uint32_t handle = 0;
    uint32_t flags = 0;
    uint32_t userData = 0;
    int32_t voiceCount = 0;
    float position3d[3] = {};
    float velocity3d[3] = {};
    float coneOrientation[3] = {0, 0, 1};
    float distance = 0.0f;
    float distanceGain = 1.0f;
    float coneGain = 1.0f;
    float dopplerFactor = 1.0f;
    float coneInsideAngle = kFullConeAngle;
    float coneOutsideAngle = kFullConeAngle;
    float coneOutsideVolume = 1.0f;
    // The cosines of half the inner and outer angles and the angles they were taken for, and the inverse of
    // the angles' difference; compute3d compares the listener's direction with the cosines.
    float coneCosineInsideAngle = kFullConeAngle;
    float coneCosineOutsideAngle = kFullConeAngle;
    float coneInsideCosine = -1.0f;
    float coneOutsideCosine = -1.0f;
    float coneBandInverse = 0.0f;
    float spread = 0.0f;
    float positionalShare = 1.0f;
    float dopplerAmount = 1.0f;
    float minDistance = 1.0f;
    float maxDistance = kDefaultMaxDistance;
    RealChannel* voices[kChannelMaxVoices] = {};

    AudioEngineListNode freeNode;
    AudioEngineListNode priorityNode;
    // In the ring of the playing sound's set, by soundSetKey (the audibility without the fade).
    AudioEngineListNode soundSetNode;
    uint32_t soundSetKey = kAudioListKeyUnlinked;
    // Set while the sound-set fades move fadeLevel towards fadeTarget.
    bool fading = false;
    // The playing sound's next marker to report (null when none) and the position of the last scan.
    AudioSoundMarker* markerCursor = nullptr;
    uint32_t markerLastPosition = 0;
    int32_t index = 0;
    uint32_t baseHandle = 0;
    int32_t levelMode = 0;
    int32_t priority = kDefaultPriority;
    uint32_t audibilityKey = kAudioListKeyUnlinked;
    AudioEngineChannelGroup* channelGroup = nullptr;
    AudioEngineListNode groupNode;
    float fadeLevel = 1.0f;
    float fadeTarget = 1.0f;
    uint32_t endDelay = 0;
    uint64_t startClock = 0;
    uint64_t endClock = 0;
    uint64_t schedule3 = 0;
    float levelScale = 1.0f;
    int32_t speakerLayout = 2;
    float volume = 1.0f;
    float frequency = kDefaultFrequency;
    float pan = 0.0f;
    float speakerGains[8] = {};
    // Output rows of system->maxSourceChannels levels each (level mode 2); null until the first row is set.
    float* levelMatrix = nullptr;
    float extraGain = 1.0f;
    // The custom attenuation curve of the sound played (the host's points), or none.
    const struct AudioAttenuationPoint* attenuationPoints = nullptr;
    int32_t attenuationPointCount = 0;
    // Applied direct and reverb obstruction, the requested pair, a second pair, two more.
    float occlusion[8] = {};
    // The unit attachUnit last added below the play's DSP head (null when none).
    DspUnit* dspHeadSink = nullptr;

private:
    template <typename Visit> AudioEngineResult forEachVoice(Visit visit);
    // isPlaying once no voice plays: a running end delay still counts as playing, else the record leaves
    // the audibility order and its sound set's ring for their ends.
    AudioEngineResult endPlayOfSilentVoices(uint8_t* out);
};

// The gain of a custom attenuation curve at a distance: the last point's gain from its distance on, else
// linear between the two points around it; 1 without points.
float audioCurveAttenuation(const struct AudioAttenuationPoint* points, int32_t count, float distance);
// Distance attenuation of a kind (mode bits 0x4700000) with the system's attenuation scale.
float audioDistanceAttenuation(float distance, float minimum, float maximum, uint32_t kind,
                               float attenuationScale);

} // namespace vireo
