#pragma once
// The player every tracker module codec shares: the song position (order, row, tick), the tempo
// arithmetic, the song channels with their effect memories, a pool of voices that play the module's
// samples, and the codec callbacks that report and set the position, the channel count, the per-channel
// mix levels and the playback speed. The format codecs load the song and run its rows and ticks. The
// voices play the module's samples (engine sounds) on engine channels: each voice's channel takes one of
// two software real channels of the player's own pool, plays under the module's channel group and mixes
// into the module's music unit, which the codec's read pulls into the stereo stream it hands out. So the
// engine's resampler, routing and voice accounting play the song. Everything a module holds comes from
// the engine's memory pool (ModuleAllocator), so a host's fixed pool bounds it.

#include "audio-engine/AudioCodec.h"
#include "audio-engine/AudioEngineChannel.h"
#include "audio-engine/AudioEngineChannelGroup.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/RealChannel.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace vireo {

class AudioVoicePool;
class DspUnit;
struct DspPluginRecord;

// ---- memory ----
// The allocator of every container a module holds: blocks come from the engine's pool through the codec
// allocation functions. A refused block throws std::bad_alloc, which the module codecs' callbacks turn
// into 43 (out of memory), the containers made so far being freed as they unwind.
template <typename T> struct ModuleAllocator {
    using value_type = T;
    ModuleAllocator() = default;
    template <typename U> ModuleAllocator(const ModuleAllocator<U>&) {}
    T* allocate(size_t count) {
        if (count > size_t(UINT32_MAX) / sizeof(T))
            throw std::bad_alloc();
        void* block = codecAllocate(nullptr, uint32_t(count * sizeof(T)));
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) { codecFree(nullptr, block); }
    template <typename U> bool operator==(const ModuleAllocator<U>&) const { return true; }
};
template <typename T> using ModuleVector = std::vector<T, ModuleAllocator<T>>;

// ---- sound types and registration priorities of the module codecs ----
constexpr int32_t kCodecTypeMod = 12;
constexpr int32_t kCodecTypeS3m = 17;
constexpr int32_t kCodecTypeXm = 21;
constexpr int32_t kCodecTypeIt = 10;
constexpr uint32_t kModCodecPriority = 1200;
constexpr uint32_t kS3mCodecPriority = 1300;
constexpr uint32_t kXmCodecPriority = 1400;
constexpr uint32_t kItCodecPriority = 1500;

// ---- the module time units ----
constexpr uint32_t kPositionUnitModuleOrder = 0x100;
constexpr uint32_t kPositionUnitModuleRow = 0x200;
constexpr uint32_t kPositionUnitModulePattern = 0x400;
constexpr uint32_t kModuleTimeUnits =
    kPositionUnitSamples | kPositionUnitModuleOrder | kPositionUnitModuleRow | kPositionUnitModulePattern;
// Open modes that ask for the song's length to be measured.
constexpr uint32_t kSoundModeMeasureLength = 0x4000;

// ---- tempo and level constants ----
// One tick lasts 2.5 / tempo seconds at speed scale 1.
constexpr double kTickRateFactor = 0.2;
constexpr double kMinTickRate = 0.01;
// The frequency of a voice is this clock over its period (quarter Amiga period units).
constexpr uint32_t kModulePeriodClock = 14317056;
constexpr float kModVolumeScale = 1.0f / 64.0f;
constexpr float kS3mVolumeScale = 1.0f / (64.0f * 64.0f);
// Every voice's gain before the mix, so that a few full-scale channels stay inside full scale.
constexpr float kMusicGain = 0.5f;
// Pan formula: (pan - centre) / centre x separation, for pans 0-255.
constexpr float kModulePanCentre = 128.0f;
constexpr float kModulePanSeparation = 0.8f;
constexpr int32_t kModuleMaxChannels = 64;
constexpr int32_t kModuleRowsPerPattern = 64;
constexpr int32_t kModuleCellBytes = 5;
// A file larger than this is not taken for a module (every module format is far smaller).
constexpr uint32_t kModuleMaxFileBytes = 64u << 20;

// The value of a voice's last sent level, pan and frequency before anything was sent.
constexpr float kModuleNothingSent = __builtin_nanf("");
// The speaker layout of a voice's engine channel: its pan is linear between the two outputs of the
// module's stereo mix.
constexpr int32_t kModuleVoiceSpeakerLayout = 1000;
// Channel-record flag of a voice's engine channel, and the state flag of the player's own real channels.
constexpr uint32_t kModuleVoiceChannelFlag = kChannelFlagPrivateVoices;
constexpr uint32_t kModuleRealChannelFlag = 0x800;

// Voice change bits.
constexpr uint8_t kVoicePeriodChanged = 0x01;
constexpr uint8_t kVoiceVolumeChanged = 0x02;
constexpr uint8_t kVoicePanChanged = 0x04;
constexpr uint8_t kVoiceStart = 0x08;
constexpr uint8_t kVoiceStop = 0x20;

// The loop kinds of a sample.
constexpr int32_t kSampleLoopOff = 0;
constexpr int32_t kSampleLoopNormal = 1;
constexpr int32_t kSampleLoopBidirectional = 2;

// One sample of the module: its PCM (16-bit, frames interleaved over its channels) and what the rows use.
struct ModuleSample {
    // The loaded frames, until the engine sound is made from them at the end of the open.
    ModuleVector<int16_t> pcm;
    // The engine sound that plays the sample (null for a sample without frames).
    AudioEngineSound* sound = nullptr;
    int32_t channels = 1;
    uint32_t frames = 0;
    uint32_t c2Rate = 8363;
    int32_t defaultVolume = 0;
    // Frames; without a loop loopStart is 0 and loopLength the length, so their sum is the playable end.
    uint32_t loopStart = 0;
    uint32_t loopLength = 0;
    int32_t loopMode = kSampleLoopOff;
    // Extended-module fields: the note offset, the fine-tune (-128..127) and the default pan.
    int32_t relativeNote = 0;
    int32_t finetune = 0;
    int32_t pan = 128;

    uint32_t playableEnd() const { return loopStart + loopLength; }
    bool hasSound() const { return frames > 0; }
};

// An instrument envelope: nodes of (tick, value), a loop and a sustain loop between node indexes (a single
// sustain node has start = end). Flags: on, sustain loop, loop, carry (kept over a new note) and, for the
// pitch envelope, filter (it drives the cutoff instead of the pitch).
constexpr uint8_t kEnvelopeOn = 0x01;
constexpr uint8_t kEnvelopeSustain = 0x02;
constexpr uint8_t kEnvelopeLoop = 0x04;
constexpr uint8_t kEnvelopeCarry = 0x08;
constexpr uint8_t kEnvelopeFilter = 0x10;
constexpr int32_t kEnvelopeMostNodes = 25;

struct ModuleEnvelope {
    uint8_t flags = 0;
    int32_t nodeCount = 0;
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
    int32_t sustainStart = 0;
    int32_t sustainEnd = 0;
    struct Node {
        int32_t value = 0;
        uint16_t tick = 0;
    } nodes[kEnvelopeMostNodes];

    bool on() const { return (flags & kEnvelopeOn) && nodeCount >= 2; }
};

// Where a voice is in one envelope: the tick, the node it heads for, the value (16.16) with its slope per
// tick, the end flag (the last node is reached) and the output (the value's integer part).
struct ModuleEnvelopeState {
    int32_t tick = 0;
    int32_t node = 0;
    int32_t value = 0;
    int32_t slope = 0;
    bool ended = false;
    int32_t output = 0;

    void restart(int32_t initialOutput) {
        *this = ModuleEnvelopeState();
        output = initialOutput;
        value = initialOutput << 16;
    }
};

// One tick of the envelope: entering a node sets its value and the slope toward the next, a sustain loop
// holds or repeats while the key is down, a loop repeats, the last node holds and ends the envelope.
void moduleEnvelopeStep(const ModuleEnvelope& envelope, ModuleEnvelopeState& state, bool keyOff);

// The 256-step sine of amplitude 64 (panbrello and the instruments' auto-vibrato).
int32_t moduleFineSine(uint32_t position);

struct ModuleChannel;
class ModulePlayer;

// What every restart and every new voice clears of a voice: the play the codecs ask of it (the sample,
// whether it plays or is held, its direction, the frame a start begins at, its rate in Hz, its gain and
// its pan from -1 to 1), which the player sends to the voice's engine channel after each tick, and the
// codec side (period, volume, pan and the per-tick deltas with the change bits the apply step reads).
struct ModuleVoiceState {
    ModuleChannel* owner = nullptr;
    bool inUse = false;

    // The play asked for.
    const ModuleSample* sample = nullptr;
    bool playing = false;
    bool paused = false;
    bool forward = true;
    double position = 0.0;
    double frequency = 0.0;
    float level = 0.0f;
    float pan = 0.0f;
    uint32_t pendingStartOffset = 0;
    // The voice's own DSP unit (the player's voiceDspUnits entry) runs in its chain while this is set.
    bool useDsp = false;
    // The format's effect path the voice plays into (-1 the module's group; else voiceGroup's).
    int32_t route = -1;
    // Set by startVoice until the note starts on the engine channel at the end of the tick.
    bool startPending = false;

    // Codec state.
    uint8_t changeFlags = 0;
    int32_t period = 0;
    int32_t volume = 0;
    int32_t panValue = 0;
    int32_t volumeDelta = 0;
    int32_t periodDelta = 0;

    // Instrument state: envelopes, key off, fade-out (XM 0..0x10000, IT 0..1024), auto-vibrato.
    ModuleEnvelopeState volumeEnvelope;
    ModuleEnvelopeState panEnvelope;
    ModuleEnvelopeState pitchEnvelope;
    bool keyOff = false;
    bool fading = false;
    int32_t fadeVolume = 0;
    int32_t autoVibratoPosition = 0;
    int32_t autoVibratoSweep = 0;
};

// One voice: its state and the engine side, which restarts keep: the engine channel it plays through,
// its index among the real channels of the player's pool and which of its two real channels the next
// note takes (realChannelIndex + voiceCount when useSecondBank is set), and what was last sent to the
// channel (its level, pan and signed frequency; NaN before anything was).
struct ModuleVoice : ModuleVoiceState {
    ModuleVoice() = default;
    ModuleVoice(const ModuleVoice&) = delete;
    ModuleVoice& operator=(const ModuleVoice&) = delete;

    ModulePlayer* player = nullptr;
    int32_t index = 0;
    AudioEngineChannel channel;
    int32_t realChannelIndex = 0;
    bool useSecondBank = false;
    float sentLevel = kModuleNothingSent;
    float sentPan = kModuleNothingSent;
    float sentFrequency = kModuleNothingSent;

    // Clears the state; the player, the index and the engine side stay.
    void clear() { static_cast<ModuleVoiceState&>(*this) = ModuleVoiceState(); }
    // True while the engine channel holds a real channel (a note started and not stopped since).
    bool hasEngineVoice() const { return channel.voices[0] != nullptr; }
};

// The player's voices: made once at open in pool memory (their engine channels are linked into rings,
// so they never move), destroyed at close.
class ModuleVoiceArray {
public:
    ModuleVoiceArray() = default;
    ~ModuleVoiceArray() { destroy(); }
    ModuleVoiceArray(const ModuleVoiceArray&) = delete;
    ModuleVoiceArray& operator=(const ModuleVoiceArray&) = delete;

    // 43 when the pool refuses the array.
    AudioEngineResult create(size_t count);
    void destroy();
    ModuleVoice* begin() { return m_voices; }
    ModuleVoice* end() { return m_voices + m_count; }
    const ModuleVoice* begin() const { return m_voices; }
    const ModuleVoice* end() const { return m_voices + m_count; }
    ModuleVoice& operator[](size_t i) { return m_voices[i]; }
    const ModuleVoice& operator[](size_t i) const { return m_voices[i]; }
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }

private:
    ModuleVoice* m_voices = nullptr;
    size_t m_count = 0;
};

// One song channel: its voice, its levels and the effect memories of the row and tick processing.
struct ModuleChannel {
    ModuleVoice* voice = nullptr;
    int32_t pan = 0;
    int32_t volume = 0;
    float mixLevel = 1.0f;

    uint8_t instrument = 0;
    // The sample the last note chose, when the format picks it by note (else the instrument's).
    int32_t sampleIndex = -1;
    uint8_t note = 0;
    int32_t notePeriod = 0;
    uint8_t lastEffect = 0;
    uint8_t effect = 0;
    uint8_t parameter = 0;
    bool rowHasInstrument = false;
    int32_t rowVolumeColumn = 0;
    int32_t savedVolume = 0;
    int32_t savedPeriod = 0;
    uint32_t offsetMemory = 0;
    uint8_t portaMemory = 0;
    uint8_t volumeSlideMemory = 0;
    uint8_t retrigVolumeCode = 0;
    uint8_t retrigInterval = 0;
    int32_t portaTarget = 0;
    uint8_t portaSpeed = 0;
    int8_t vibratoPosition = 0;
    uint8_t vibratoSpeed = 0;
    uint8_t vibratoDepth = 0;
    int8_t tremoloPosition = 0;
    uint8_t tremoloSpeed = 0;
    uint8_t tremoloDepth = 0;
    uint8_t tremorCounter = 0;
    uint8_t tremorOn = 0;
    uint8_t tremorOff = 0;
    uint8_t arpeggioMemory = 0;
    int32_t loopStartRow = 0;
    int32_t loopCounter = 0;
    uint8_t vibratoWaveform = 0;
    uint8_t tremoloWaveform = 0;

    // Clears the effect state and the voice link; the mix level is the caller's.
    void clear();
};

// One pattern after loading: rows x channels cells of five bytes (note, instrument, volume column,
// effect, parameter), row-major.
struct ModulePattern {
    int32_t rows = 0;
    ModuleVector<uint8_t> cells;
};

// The whole module as one playing channel, for when the engine plays the module's sound as a channel: a
// real channel whose stop, start, pause and level act on every voice of its player (through the module's
// channel group), and whose update advances the song by a tick through the player's description copy
// (advanceMusicTick) unless it is paused; a codec without that word leaves the song where it is. Each
// operation answers 0. Made in place by moduleGetMusicChannel, which marks it playing (kVoiceFlagInUse)
// and hands out a channel in use as it is. The song's mix leaves by the codec's read, so the channel has
// no head unit (16), no group of its own to move and nothing to set up.
class ModuleMusicChannel : public RealChannel {
public:
    AudioEngineResult stop() override;
    // Restarts the song, keeping the channels' mix levels.
    AudioEngineResult start() override;
    AudioEngineResult setPaused(bool paused) override;
    AudioEngineResult setVolume(float level) override;
    AudioEngineResult update(uint32_t elapsedMs) override;
    AudioEngineResult moveToGroup(AudioEngineChannelGroup*, AudioEngineChannelGroup*, bool) override {
        return kAudioResultOk;
    }
    AudioEngineResult setupForUnit(DspUnit*) override { return kAudioResultOk; }
    AudioEngineResult setupForSound() override { return kAudioResultOk; }
    AudioEngineResult setFrequency(float) override { return kAudioResultOk; }
    AudioEngineResult setPan(float, float) override { return kAudioResultOk; }
    AudioEngineResult isEmulated(bool* emulated) override;
    AudioEngineResult getHeadUnit(DspUnit** unit) override;

    ModulePlayer* owner = nullptr;
};

// The player: a codec instance extended by the module fields. The format codecs derive from it and give
// the row and tick processing.
class ModulePlayer : public CodecInstance {
public:
    ModulePlayer();
    ~ModulePlayer() override;

    // ---- the core operations ----
    // The first free voice, attached to channel; 33 when every voice is in use.
    AudioEngineResult allocateVoice(ModuleChannel* channel, ModuleVoice** out);
    // Frees a voice whose sample no longer plays.
    void freeVoiceWhenSilent(ModuleVoice* voice);
    AudioEngineResult setTempo(int32_t requested);
    AudioEngineResult setSpeed(float scale);
    AudioEngineResult stopAllVoices();
    // Asks for the sample on the voice from its pending start offset (then cleared); the note starts on
    // the voice's engine channel when the tick's changes are sent (sendVoicesToChannels). The voice's DSP
    // unit is reset, and runs in the voice's chain when connectVoiceDsp is set.
    AudioEngineResult startVoice(const ModuleSample* sample, ModuleVoice* voice,
                                 bool connectVoiceDsp = false);
    AudioEngineResult restart(bool resetLevels);
    AudioEngineResult getModuleLength(uint32_t* out, uint32_t unit) const;
    AudioEngineResult getModulePosition(uint32_t* out, uint32_t unit) const;
    double outputRate() const;

    // ---- DSP units of the module ----
    // A unit of the record, made through the system's plug-in registry (a unit of no system when the
    // codec has none); the engine's result code otherwise.
    AudioEngineResult createEffectUnit(const DspPluginRecord* record, DspUnit** out);
    // One unit per voice (indexed by the voice's index), made by voiceDspUnits.resize + createEffectUnit.
    AudioEngineResult createVoiceDspUnits(const DspPluginRecord* record);
    DspUnit* voiceDsp(const ModuleVoice& voice) const;
    void resetVoiceDsp(const ModuleVoice& voice) const;
    // Releases the voice units.
    void releaseEffectUnits();
    // Runs a unit's processing on n interleaved stereo frames.
    static void runEffectUnit(DspUnit* unit, float* in, float* out, uint32_t frames);

    // ---- the engine side ----
    // The music unit, the module's channel group over it and the pool of 2 x voiceCount software real
    // channels mixing into it; the voices' engine channels (the end of every open).
    AudioEngineResult createEngineVoices();
    void releaseEngineVoices();
    // The engine sound of every sample with frames (the loaded frames are let go); released at close.
    AudioEngineResult createSampleSounds();
    void releaseSampleSounds();
    // A mixing unit of the module's own, read by the codec's read (not part of the system's network).
    AudioEngineResult createMixUnit(const char* name, DspUnit** out);
    static void releaseMixUnit(DspUnit* unit);
    // A channel group whose voices mix into unit, under the module's group (its volume and pause).
    AudioEngineResult createRouteGroup(DspUnit* unit, AudioEngineChannelGroup** out);
    static void releaseRouteGroup(AudioEngineChannelGroup* group);
    // Reads n stereo frames of a unit of the module (music or route) into out at the music tick.
    AudioEngineResult readMixUnit(DspUnit* unit, float* out, uint32_t frames);
    // Sends what the codecs asked of every voice (starts, stops, level, pan, frequency, pause) to its
    // engine channel, then runs the queued network changes.
    void sendVoicesToChannels();
    // The level, pan and frequency that changed since they were last sent.
    void sendVoiceValues(ModuleVoice* voice);
    // One tick as the song plays: the voices' play states taken from their channels, the tick with its
    // changes applied, and the changes sent to the channels.
    AudioEngineResult playTick();
    // Starts the voice's note on the next of its real channels (the old note falls silent), under its
    // group with the linear pan layout, paused, at its start frame, with its DSP unit; then unpaused.
    AudioEngineResult startVoiceChannel(ModuleVoice* voice);
    // Stops the voice's engine channel (stop flags 4); nothing when it holds no real channel.
    void stopVoiceChannel(ModuleVoice* voice);
    // Takes each voice's play state from its engine channel: a note whose sample ended no longer plays.
    void readVoicesFromChannels();
    // Mixes n stereo frames of the module into mix (n no more than the system's block length): the
    // music unit, then the format's effect paths.
    AudioEngineResult mixVoices(float* mix, uint32_t frames);

    // ---- the runtime shared by the module codecs ----
    // The end of every open: the wave format, the voices, the optional length measurement and the
    // restart. mode is the caller's open mode.
    AudioEngineResult finishOpen(uint32_t mode, const AudioSoundCreateInfo* info);
    virtual AudioEngineResult advanceTick(bool apply);
    AudioEngineResult render(void* buffer, uint32_t size, uint32_t* bytesRead);
    AudioEngineResult seek(uint32_t position, uint32_t unit);
    void computeLength();
    // Sends the voice's pending changes (start, volume, pan, period, stop) to its mixing state.
    void applyVoiceChanges(ModuleChannel* channel, const ModuleSample* sample);

    // ---- the row frame and the kernels the format codecs use ----
    // Processes the current row (both formats' shared frame around processRowEffect).
    virtual void processRow(bool apply);
    virtual void processTicks();
    ModuleVoice* voiceOf(ModuleChannel* channel) { return channel->voice ? channel->voice : &scratchVoice; }
    const ModuleSample* sampleOf(const ModuleChannel* channel) const;
    // The period of a 1-based note for a sample of c2Rate (the table entry when c2Rate is 0).
    static int32_t notePeriodFor(int32_t note, uint32_t c2Rate);
    static int32_t periodTableEntry(int32_t index);
    static uint8_t waveformValue(ModulePlayer* player, int8_t position, int32_t waveform, bool tremoloSine);
    void volumeSlideTick(ModuleChannel* channel);
    void tonePortamentoTick(ModuleChannel* channel);
    void vibratoTick(ModuleChannel* channel, bool fine);
    void tremoloTick(ModuleChannel* channel, bool s3m);
    // Marks the row as visited; true when it was already (the song has looped).
    bool visitRow();
    void patternLoop(ModuleChannel* channel, int32_t count);
    void patternBreak(int32_t row, bool jumpedThisRow);

    // ---- format hooks ----
    // The row part of the channel's effect, the note and instrument handling, and the tick part.
    virtual bool isTonePortamento(uint8_t effect) const = 0;
    virtual bool isTremolo(uint8_t effect) const = 0;
    virtual void rowNote(ModuleChannel* channel, ModuleVoice* voice, const uint8_t* cell) = 0;
    virtual void rowEffect(ModuleChannel* channel, ModuleVoice* voice, const uint8_t* cell) = 0;
    virtual void tickEffect(ModuleChannel* channel, ModuleVoice* voice) = 0;
    virtual float volumeScale() const = 0;
    // The instrument part of a tick (envelopes, fade-out, auto-vibrato), after the effects.
    virtual void voiceTick(ModuleChannel*, ModuleVoice*) {}
    // What the voice's envelopes and fade-out make of its level (1 without instruments) and its pan.
    virtual float voiceLevelFactor(const ModuleVoice&) const { return 1.0f; }
    virtual int32_t voicePan(const ModuleVoice& voice) const { return voice.panValue; }
    // Clears what the format keeps beyond the shared channel and voice records (at every restart).
    virtual void restartFormat() {}
    // The format's effect paths around the mix: reading them (after the music unit's read), the group a
    // voice plays under (null: the module's group) and the pass that runs them into the mix.
    virtual AudioEngineResult beginMix(uint32_t) { return kAudioResultOk; }
    virtual AudioEngineResult voiceGroup(const ModuleVoice&, AudioEngineChannelGroup** out) {
        *out = nullptr;
        return kAudioResultOk;
    }
    virtual void finishMix(float*, uint32_t) {}
    // Releases what the format made beyond the shared records (at close).
    virtual void closeFormat() {}
    // Voices of the pool (one per song channel unless the format keeps notes after new ones).
    virtual int32_t voicePoolSize() const { return channelCount; }
    // The frequency of a period (the Amiga clock over it unless the format has another table).
    virtual double frequencyOfPeriod(int32_t period) const {
        return double(kModulePeriodClock / uint32_t(period));
    }

    // ---- song ----
    char songName[32] = {};
    ModuleVector<uint8_t> orderList;
    int32_t orderCount = 0;
    int32_t patternCount = 0;
    ModuleVector<ModulePattern> patterns;
    ModuleVector<ModuleSample> samples;
    int32_t sampleCount = 0;
    int32_t channelCount = 0;
    ModuleChannel channels[kModuleMaxChannels];
    uint8_t initialChannelPan[kModuleMaxChannels] = {};
    uint8_t initialChannelVolume[kModuleMaxChannels] = {};
    int32_t initialTicksPerRow = 6;
    int32_t initialTempo = 125;
    int32_t initialGlobalVolume = 64;
    int32_t restartPosition = 0;
    float panSeparation = kModulePanSeparation;
    bool fastVolumeSlides = false;
    bool loopForever = false;

    // ---- voices ----
    ModuleVoiceArray voices;
    int32_t voiceCount = 0;
    ModuleVoice scratchVoice;
    ModuleSample scratchSample;

    // ---- position ----
    float speedScale = 1.0f;
    int32_t globalVolume = 64;
    bool playing = false;
    bool songEnded = false;
    bool measuring = false;
    bool endsAtLength = false;
    bool repeatedRowFound = false;
    int32_t tick = 0;
    int32_t ticksPerRow = 6;
    int32_t tempo = 125;
    int32_t row = 0;
    int32_t order = 0;
    int32_t extraRowTicks = 0;
    int32_t pendingRow = -1;
    int32_t pendingOrder = -1;
    bool jumpedThisRow = false;
    int32_t samplesPerTick = 0;
    int32_t samplesLeftInTick = 0;
    uint32_t renderedSamples = 0;
    uint32_t mixGeneration = 0;
    ModuleVector<uint8_t> visitedRows;
    bool hasVisitedRows = false;
    uint32_t randomSeed = 1;
    ModuleVector<float> mixBuffer;
    // The music channel and its pause state.
    ModuleMusicChannel musicChannel;
    bool musicPaused = false;
    ModuleVector<DspUnit*> voiceDspUnits;

    // ---- engine side ----
    // The unit every voice mixes into (the codec's read pulls it), the group the voices play under (its
    // output unit the music unit), the pool of the voices' real channels and those channels.
    DspUnit* musicDsp = nullptr;
    AudioEngineChannelGroup musicGroup;
    AudioVoicePool* channelPool = nullptr;
    RealChannel** privateRealChannels = nullptr;
    int32_t privateRealChannelCount = 0;
};

// The finetune value's rate of the note C-2 (only the low 8 bits count; above 15 gives 8363); 37 for a
// null out.
AudioEngineResult finetuneToC2Rate(int32_t finetune, uint32_t* outRate);

// ---- the codec callbacks shared by the module codecs ----
AudioEngineResult moduleClose(CodecState* state);
AudioEngineResult moduleRead(CodecState* state, void* buffer, uint32_t size, uint32_t* bytesRead);
AudioEngineResult moduleSetPosition(CodecState* state, int32_t subsound, uint32_t position, uint32_t unit);
AudioEngineResult moduleGetLength(CodecState* state, uint32_t* length, uint32_t unit);
AudioEngineResult moduleGetPosition(CodecState* state, uint32_t* position, uint32_t unit);
AudioEngineResult moduleGetChannelCount(CodecState* state, int32_t* out);
AudioEngineResult moduleSetChannelVolume(CodecState* state, int32_t channel, float level);
AudioEngineResult moduleGetChannelVolume(CodecState* state, int32_t channel, float* out);
AudioEngineResult moduleSetSpeed(CodecState* state, float scale);
AudioEngineResult moduleGetSpeed(CodecState* state, float* out);
// Hands out the player's music channel (playing, owned by the player), made afresh unless it is already in
// use; 37 for a null out.
AudioEngineResult moduleGetMusicChannel(CodecState* state, RealChannel** out);

// Little- and big-endian numbers of the module files.
inline uint16_t moduleLe16(const uint8_t* bytes) {
    return uint16_t(bytes[0] | bytes[1] << 8);
}
inline uint32_t moduleLe32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
inline uint16_t moduleBe16(const uint8_t* bytes) {
    return uint16_t(bytes[0] << 8 | bytes[1]);
}

// The whole file of the state, read into bytes (25 when it cannot seek or is too large for a module).
AudioEngineResult moduleReadWholeFile(CodecState* state, ModuleVector<uint8_t>* bytes);

// Runs a callback of the module codecs, turning a refused allocation into 43.
template <typename Call> AudioEngineResult moduleRefusingOutOfMemory(Call call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return kAudioResultOutOfMemory;
    }
}

// The description of a module format whose codec class derives from the player: the shared callbacks
// (position, length and the music controls), the format's name and sound type, and the class's own
// construction and open. A format that offers the song as one channel gives the tick its music channel
// drives, and gets the music channel word with it.
template <typename Codec>
const CodecDescription* moduleCodecDescription(const char* name, uint32_t soundType,
                                               CodecStateCallback advanceMusicTick = nullptr) {
    static const CodecDescription description = [name, soundType, advanceMusicTick] {
        CodecDescription d{};
        d.name = name;
        d.version = kCodecInterfaceVersion;
        d.prefersStreaming = 1;
        d.timeUnits = kModuleTimeUnits;
        d.open = [](CodecState* state, uint32_t mode, const AudioSoundCreateInfo* info) {
            auto* codec = CodecInstance::fromStateAs<Codec>(state);
            return codec ? moduleRefusingOutOfMemory([&] { return codec->open(mode, info); })
                         : kAudioResultInvalidParameter;
        };
        d.close = moduleClose;
        d.read = moduleRead;
        d.getLength = moduleGetLength;
        d.setPosition = moduleSetPosition;
        d.getPosition = moduleGetPosition;
        d.getMusicChannelCount = moduleGetChannelCount;
        d.setMusicChannelVolume = moduleSetChannelVolume;
        d.getMusicChannelVolume = moduleGetChannelVolume;
        d.setMusicSpeed = moduleSetSpeed;
        d.getMusicSpeed = moduleGetSpeed;
        if (advanceMusicTick) {
            d.getMusicChannel = moduleGetMusicChannel;
            d.advanceMusicTick = advanceMusicTick;
        }
        d.soundType = soundType;
        d.instanceSize = uint32_t(sizeof(Codec));
        d.construct = [](void* storage) -> CodecInstance* { return new (storage) Codec; };
        return d;
    }();
    return &description;
}

const CodecDescription* getModCodecDescription();
const CodecDescription* getS3mCodecDescription();
const CodecDescription* getXmCodecDescription();
const CodecDescription* getItCodecDescription();

} // namespace vireo
