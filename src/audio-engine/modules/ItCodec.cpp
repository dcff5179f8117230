// The Impulse Tracker module codec: a header with the orders and offset tables of instruments, samples and
// packed patterns; instruments with a note-to-sample keyboard, new-note actions, duplicate checks and
// volume, pan and pitch envelopes; samples with global volumes, auto-vibrato and optionally compressed
// data; 64 channels whose notes may keep sounding in the background after a new one. The song plays on
// the shared module player, whose voice pool here is larger than the channel count.

#include "audio-engine/modules/ItSampleDecoder.h"
#include "audio-engine/modules/ModulePlayer.h"

#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/DspUnit.h"
#include "audio-engine/effects/BuiltinEffects.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo {

namespace {

constexpr char kItSignature[4] = {'I', 'M', 'P', 'M'};
constexpr char kItInstrumentSignature[4] = {'I', 'M', 'P', 'I'};
constexpr char kItSampleSignature[4] = {'I', 'M', 'P', 'S'};
constexpr size_t kItHeaderBytes = 192;
constexpr size_t kItInstrumentBytes = 554;
constexpr size_t kItSampleHeaderBytes = 80;
constexpr size_t kItEnvelopeBytes = 82;
constexpr size_t kItPatternHeaderBytes = 8;
constexpr int32_t kItTagKind = 9;
constexpr int32_t kItChannels = 64;
constexpr int32_t kItVoicePool = 64;
// Counts a file may give (the tracker's own limits are lower); a larger one is not an IT module.
constexpr uint32_t kItMostOrders = 256;
constexpr uint32_t kItMostInstruments = 255;
constexpr uint32_t kItMostSamples = 255;
constexpr uint32_t kItMostPatterns = 256;
// No row number may reach 256: sCommand indexes visitedRows as order * 256 + row, so a longer
// pattern would spill into the marks of the next order. loadPattern refuses such a pattern before
// its cells are sized.
constexpr uint32_t kItMostRows = 256;
// Used in two places that must agree: loadPattern gives a zero offset this many blank rows, and
// rowsOf answers with it for an order that has no pattern behind it.
constexpr uint32_t kItEmptyPatternRows = 64;
// Compressed data codes at least one bit per sample: a length beyond 8 samples per byte of data is not
// believed.
constexpr uint64_t kItCompressedSamplesPerByte = 8;
constexpr uint32_t kItStereoPiece = 512;

// Order markers and note bytes of the unpacked cells.
constexpr uint8_t kItOrderSkip = 254;
constexpr uint8_t kItOrderEnd = 255;
// In an unpacked cell the note byte is 0 for no note, 1 to 120 for notes 0 to 119, 254 for a cut
// and 255 for a note off. loadPattern moves the notes up by one so that a zeroed cell is an empty
// one.
constexpr uint8_t kItNoteCut = 254;
constexpr uint8_t kItNoteOff = 255;
constexpr int32_t kItNoteCount = 120;

// Header flags.
constexpr uint16_t kItFlagInstruments = 0x0004;
constexpr uint16_t kItFlagLinearSlides = 0x0008;
constexpr uint16_t kItFlagOldEffects = 0x0010;
constexpr uint16_t kItFlagCompatiblePortamento = 0x0020;
constexpr uint16_t kItFlagExtendedFilterRange = 0x1000;
constexpr uint16_t kItFlagEmbeddedMidi = 0x8000;

// ---- what lies between the offset tables and the first data ----
// The edit history (8 bytes an entry), the embedded MIDI configuration, two optional name chunks and
// the extension chunks (the per-channel plug-in table, the equaliser and the plug-in slots).
constexpr size_t kItEditHistoryEntryBytes = 8;
constexpr size_t kItMidiConfigurationBytes = 4896;
constexpr char kItPatternNamesChunk[4] = {'P', 'N', 'A', 'M'};
constexpr char kItChannelNamesChunk[4] = {'C', 'N', 'A', 'M'};
constexpr char kItChannelPluginsChunk[4] = {'C', 'H', 'F', 'X'};
constexpr char kItEqualiserChunk[4] = {'E', 'Q', 'F', 'X'};
constexpr size_t kItChunkHeaderBytes = 8;
// A plug-in slot chunk: 128 bytes of name and information, the parameter block's length, the block.
constexpr int32_t kItPluginSlots = 50;
constexpr size_t kItPluginInfoBytes = 128;
constexpr size_t kItPluginIdentifierAt = 64;
// 128 bytes of information plus the 4-byte parameter length, so the block begins at 132. A chunk
// shorter than this is ignored by loadChunk, and loadPluginSlot may therefore read the length
// field unchecked.
constexpr size_t kItPluginParametersAt = 132;
// In the information block: the slot's flags (32-bit) and its output routing byte.
constexpr size_t kItPluginFlagsAt = 8;
constexpr size_t kItPluginOutputAt = 12;
constexpr uint32_t kItPluginMasterInsert = 0x1;
constexpr uint32_t kItPluginBypassed = 0x2;
constexpr uint8_t kItPluginOutputSlotMask = 0x7F;
// The three plug-ins the codec plays through the engine's own effects.
constexpr uint32_t kItEchoParameterBytes = 24;
// 32 bytes are eight floats, which is what the parameters array in loadPluginSlot holds. A plug-in
// with a larger block would need that array to grow too, since the copy loop runs over this count.
constexpr uint32_t kItFlangerParameterBytes = 32;
constexpr uint32_t kItChorusParameterBytes = 32;
// Parameters are stored as fractions 0..1: per cent (A), milliseconds of the echo lines (B), the
// modulation rate in Hz (delay scale) and the chorus delay in milliseconds (rate scale).
constexpr float kItPluginScaleA = 100.0f;
constexpr float kItPluginScaleB = 2000.0f;
constexpr float kItPluginDelayScale = 10.0f;
constexpr float kItPluginRateScale = 20.0f;
// The instrument's MIDI channel byte names a plug-in slot (from 1) when bit 7 is set.
constexpr uint8_t kItMidiChannelPlugin = 0x80;

// ---- the resonant filter ----
// Cutoff bit 7: the instrument's filter is in use; 127 | 0x80 with no filter envelope reaches about 5 kHz.
constexpr uint8_t kItFilterInUse = 0x80;
constexpr uint8_t kItFilterValueMask = 0x7F;
constexpr uint8_t kItFilterOpen = 0xFF;
constexpr double kItFilterScale = 110.0;
constexpr double kItFilterRange = 1.0 / (24.0 * 512.0);
constexpr double kItFilterRangeExtended = 1.0 / (20.0 * 512.0);
constexpr double kItFilterOffset = 0.25;
constexpr double kItFilterMin = 10.0;
constexpr double kItFilterMax = 20000.0;
constexpr int32_t kItFilterNoEnvelopeScale = 512;
constexpr int32_t kItFilterEnvelopeBase = 256;
// Sample flags and conversion flags.
constexpr uint8_t kItSample16Bit = 0x02;
constexpr uint8_t kItSampleStereo = 0x04;
constexpr uint8_t kItSampleCompressed = 0x08;
constexpr uint8_t kItSampleLoop = 0x10;
constexpr uint8_t kItSamplePingPong = 0x40;
constexpr uint8_t kItConvertSigned = 0x01;
constexpr uint8_t kItConvertDoubleDelta = 0x04;
constexpr uint16_t kItDoubleDeltaVersion = 0x215;
// Channel pan bits: 100 is surround (played centred), bit 7 mutes the channel.
constexpr uint8_t kItChannelMuted = 0x80;
constexpr int32_t kItSurroundPan = 100;

// Voice change bits beyond the shared ones.
constexpr uint8_t kItVoiceSurroundOn = 0x10;
constexpr uint8_t kItVoiceSurroundOff = 0x40;

// New-note actions.
constexpr uint8_t kItNnaCut = 0;
constexpr uint8_t kItNnaContinue = 1;
constexpr uint8_t kItNnaNoteOff = 2;
constexpr uint8_t kItNnaFade = 3;

// Level, pan and pitch constants: every level factor at its top gives full scale.
constexpr double kItVolumeScaleInstrument = 1.0 / 281474976710656.0; // 64 * 64 * 1024 * 64 * 64 * 128 * 128
// Without an instrument the envelope (64) and the fade (1024) drop out of the product, but the
// tops of volume, sample global, channel volume, global volume and mix volume remain: 6 + 6 + 6 +
// 7 + 7 = 32 bits. The instrument scale has 16 bits more, 6 for the envelope and 10 for the fade.
constexpr double kItVolumeScaleSample = 1.0 / 4294967296.0;          // 64 * 64 * 64 * 128 * 128
constexpr float kItPanScale = 1.0f / 32.0f;
constexpr float kItPanOffset = 1.0f;
// Linear periods count 64 to the semitone down from note 120; note 60 at speed 8363 is period 3840.
constexpr double kItLinearBase = 3840.0;
// An octave is 12 semitones of 64 units, hence 768. Period 3840 gives 8363 Hz and period 3072, one
// octave up, gives 16726 Hz.
constexpr double kItLinearScale = 1.0 / 768.0;
constexpr double kItLinearFrequencyScale = 8363.0;
constexpr double kItSpeedFactor = 1.0 / 8363.0;
// Turns a natural logarithm into 768ths of an octave: 0.6931... is ln 2, so a speed ratio of 2
// comes out as 768 units, the same step as twelve semitones.
constexpr double kItFineTuneScale = 768.0 / 0.69314718055994530942;
// The fade counts down from here by the instrument's fadeout each tick. It is also one of the
// factors in kItVolumeScaleInstrument, so changing it alone would change the loudness of unfaded
// notes.
constexpr int32_t kItFadeFull = 1024;
constexpr int32_t kItAutoVibratoSweepFull = 0x10000;
// Tempo limits of the tempo slide.
constexpr int32_t kItLowestTempo = 32;
constexpr int32_t kItHighestTempo = 255;

// The period of each note number (0-119), for speed 8363: 1712 at note 60.
int32_t itNotePeriod(int32_t note) {
    static constexpr int32_t kOctave[12] = {1712, 1616, 1525, 1440, 1357, 1281,
                                            1209, 1141, 1077, 1017, 961,  907};
    // Callers pass sums such as a note plus an arpeggio step or an envelope offset, which can
    // leave the range. The clamp keeps both the table index and the shift count valid.
    note = std::clamp(note, 0, kItNoteCount - 1);
    // The table holds the octave of notes 60 to 71. Times 32 and shifted right by the octave
    // number, note 60 gives 1712 * 32 >> 5 = 1712, note 72 gives 856 and note 0 gives 54784.
    return (kOctave[note % 12] * 32) >> (note / 12);
}

// The 32-step half sine of amplitude 255 the vibrato and tremolo share with the other formats.
int32_t itVibratoSine(int32_t position) {
    static constexpr uint8_t kSine[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                          224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                          212, 197, 180, 161, 141, 120, 97,  74,  49,  24};
    // The mask also folds negative positions into the table: -5 reads entry 27, which is 120. The
    // value is never negative, so the caller takes the direction of the swing from the sign of its
    // own position.
    return kSine[position & 31];
}

// Values are clamped or masked once, in loadInstrument, and are read without further checks while
// playing. The keyboard arrays are indexed by the pattern's note: one gives the note to play, the
// other the sample number counted from 1, where 0 means that the key has no sample.
struct ItInstrument {
    uint8_t newNoteAction = 0;
    uint8_t duplicateCheckType = 0;
    // What becomes of a matching voice: 0 stops it, 1 releases its key, and the other values start
    // its fade. triggerNote reads this from the instrument of the new note, not from that of the
    // voice already sounding.
    uint8_t duplicateCheckAction = 0;
    // Taken from a fade level of 1024 on each tick while the voice is fading. A fadeout of 256
    // silences a note in four ticks; 0 leaves it at its level, so the note ends in another way or
    // not at all.
    int32_t fadeout = 0;
    int32_t pitchPanSeparation = 0;
    int32_t pitchPanCentre = 60;
    int32_t globalVolume = 128;
    // Bit 7 set means that the instrument gives no pan of its own, which is why the default is
    // 0x80. The sample's default pan uses the bit the other way round.
    uint8_t defaultPan = 0x80;
    uint8_t filterCutoff = 0;
    uint8_t filterResonance = 0;
    uint8_t midiChannel = 0;
    uint8_t keyboardNote[kItNoteCount] = {};
    uint8_t keyboardSample[kItNoteCount] = {};
    ModuleEnvelope volumeEnvelope;
    ModuleEnvelope panEnvelope;
    ModuleEnvelope pitchEnvelope;
};

// What a sample has beyond the shared record.
struct ItSampleInfo {
    int32_t globalVolume = 64;
    // Bit 7 set means that the low bits replace the pan chosen from the channel or instrument.
    // Zero, the default, leaves that pan alone.
    uint8_t defaultPan = 0;
    uint8_t vibratoSpeed = 0;
    uint8_t vibratoDepth = 0;
    // How fast the auto-vibrato fades in: 16 times this value is added to the sweep each tick, up
    // to 0x10000. At rate 16 the full depth is reached after 256 ticks, and at rate 0 the vibrato
    // stays silent.
    uint8_t vibratoRate = 0;
    uint8_t vibratoType = 0;
};

// The voice's side of the format: whether it sounds on after a new note, what it plays, how it ends.
struct ItVoiceState {
    // Set once a newer note has taken the channel. The voice then keeps its last volume, as
    // updateVoice stops copying the channel's note volume and tremolo into it, while its envelopes
    // and fade run on.
    bool background = false;
    // Copied from the instrument when the note starts, so that an S command can change what
    // happens to this one note later without touching the instrument. It is consulted when the
    // next note arrives on the channel.
    uint8_t newNoteAction = kItNnaCut;
    bool volumeEnvelopeOn = false;
    bool panEnvelopeOn = false;
    bool pitchEnvelopeOn = false;
    int32_t instrument = -1;
    int32_t note = 0;
    int32_t sample = -1;
    // Sample and instrument global volume already multiplied together, still on a scale of 0 to
    // 64. It is fixed at the note's start.
    int32_t sampleGlobal = 64;
    int32_t panDelta = 0;
    // Playing direction, 1 or -1. A new note sets it to 1 before the row's command runs, so an S
    // command in the same row can still turn it round before updateVoice starts the voice.
    int32_t direction = 1;
};

// One song channel of the format: levels, the row's cell, and the effect memories.
struct ItChannelState {
    // The volume belongs to the channel, not the voice: effects change it here, and updateVoice
    // copies it to the foreground voice each tick. It therefore survives when a note moves to
    // another voice.
    int32_t noteVolume = 64;
    int32_t channelVolume = 64;
    int32_t pan = 32;
    bool muted = false;
    // Kept to notice the row on which a tremolo ends, because triggerNote then folds the last
    // tremolo change into the note volume.
    uint8_t lastCommand = 0;
    // The row.
    uint8_t cell[kModuleCellBytes] = {};
    // The tick of the row on which the cell's note starts, 0 unless a delay command sets it. A
    // delay beyond the row's last tick means that the note is not played, since triggerNote runs
    // on an exact match.
    int32_t triggerTick = 0;
    int32_t cutTick = -1;
    // The period the row's note asks for. A plain note starts at it, while a portamento uses it as
    // the target, so it is worked out before the row's effects run.
    int32_t rowPeriod = 0;
    bool rowHasNote = false;
    int32_t instrument = -1;
    int32_t lastNote = -1;
    // Memories.
    uint8_t volumeSlide = 0;
    // Shared memory: the pitch slides in the command and volume columns use it, and so does tone
    // portamento unless the compatible portamento flag gives that effect a speed of its own.
    uint8_t pitchSlide = 0;
    uint8_t portamentoSpeed = 0;
    int32_t portamentoTarget = 0;
    // Set when the target is reached and cleared when a new note gives a target. Starting as true
    // keeps a portamento with no earlier target from sliding towards period 0.
    bool portamentoDone = true;
    // Runs from -32 to 31 and wraps by 64; the negative half is the other half of the wave. Speeds
    // are at most 15, so one subtraction is enough: 31 + 15 = 46 becomes -18.
    int32_t vibratoPosition = 0;
    uint8_t vibratoSpeed = 0;
    uint8_t vibratoDepth = 0;
    bool fineVibrato = false;
    int32_t tremoloPosition = 0;
    uint8_t tremoloSpeed = 0;
    uint8_t tremoloDepth = 0;
    // A passing change to the note volume, written by tremolo and tremor and added when the level
    // is worked out. triggerNote clears it at the start of each row's note handling, so it does
    // not linger after the effect.
    int32_t tremoloDelta = 0;
    int32_t tremorCounter = 0;
    int32_t tremorOn = 1;
    int32_t tremorOff = 1;
    uint8_t arpeggio = 0;
    uint8_t channelVolumeSlide = 0;
    uint8_t panSlide = 0;
    uint8_t retriggerKind = 0;
    uint8_t retriggerInterval = 0;
    int32_t retriggerCounter = 0;
    int32_t panbrelloPosition = 0;
    uint8_t panbrelloSpeed = 0;
    uint8_t panbrelloDepth = 0;
    uint8_t vibratoWaveform = 0;
    uint8_t tremoloWaveform = 0;
    uint8_t panbrelloWaveform = 0;
    uint8_t sMemory = 0;
    int32_t offsetLow = 0;
    int32_t offsetHigh = 0;
    // The pattern loop is kept for each channel: the row to go back to and how many more jumps are
    // due. A remaining count of 0 means that no loop is running, so the next loop command starts
    // one.
    int32_t loopStartRow = 0;
    int32_t loopRemaining = 0;
    uint8_t volumeColumnMemory = 0;
    uint8_t globalVolumeSlide = 0;
};

// A plug-in slot: its information block as the file gives it, the engine unit that plays it, where its
// output goes (-1 the module's mix), the group the voices routed to it play under with the unit they mix
// into (made at the first such voice), and the frames mixed into it this pass.
struct ItPluginSlot {
    bool present = false;
    uint8_t info[kItPluginInfoBytes] = {};
    DspUnit* unit = nullptr;
    uint8_t outputRouting = 0;
    uint32_t flags = 0;
    float wetLevel = 1.0f;
    int32_t target = -1;
    AudioEngineChannelGroup* routeGroup = nullptr;
    DspUnit* routeUnit = nullptr;
    // Both buffers hold interleaved stereo for one pass. beginMix fills the input from the routed
    // voices, finishMix adds the output of other slots to it before this slot runs, and the output
    // is then added to the slot's target.
    ModuleVector<float> input;
    ModuleVector<float> output;

    bool masterInsert() const { return flags & kItPluginMasterInsert; }
    bool bypassed() const { return flags & kItPluginBypassed; }
};

// open turns the whole file into orders, patterns, samples and instruments. From then on the base
// class calls advanceTick, which runs processRow on a row's first tick and processTicks on the
// others. Both clear the pitch deltas, let each channel change its own state and mark its voice
// with change flags, then have updateVoices turn state and flags into level, pan, frequency, start
// and stop. Voices sent to a plug-in are gathered in beginMix and added to the mix in finishMix.
// itVoices runs parallel to the base class's voices, matched by index.
class ItCodec : public ModulePlayer {
public:
    ~ItCodec() override { releasePlugins(); }
    AudioEngineResult open(uint32_t mode, const AudioSoundCreateInfo* info);

    // The shared row frame is not used: this format has its own row, tick and voice processing.
    bool isTonePortamento(uint8_t) const override { return false; }
    bool isTremolo(uint8_t) const override { return false; }
    void rowNote(ModuleChannel*, ModuleVoice*, const uint8_t*) override {}
    void rowEffect(ModuleChannel*, ModuleVoice*, const uint8_t*) override {}
    void tickEffect(ModuleChannel*, ModuleVoice*) override {}
    float volumeScale() const override { return 1.0f; }
    int32_t voicePoolSize() const override { return kItVoicePool; }
    void restartFormat() override;
    AudioEngineResult beginMix(uint32_t frames) override;
    AudioEngineResult voiceGroup(const ModuleVoice& voice, AudioEngineChannelGroup** out) override;
    void finishMix(float* mix, uint32_t frames) override;
    void closeFormat() override { releasePlugins(); }
    AudioEngineResult advanceTick(bool apply) override;
    void processRow(bool apply) override;
    void processTicks() override;

    // The first playable order at or after from (markers skipped, the end wrapping to the restart order
    // and setting wrapped); -1 when the list has none.
    int32_t playableOrder(int32_t from, bool* wrapped) const;

    ModuleVector<ItInstrument> instruments;
    ModuleVector<ItSampleInfo> sampleInfo;
    std::array<ItChannelState, kItChannels> itChannels{};
    ModuleVector<ItVoiceState> itVoices;
    // State for the placeholder voice, which stands outside the pool. It lets the row and effect
    // code run unchanged on a channel that has no voice.
    ItVoiceState scratchState;
    uint16_t headerFlags = 0;
    uint16_t compatibleVersion = 0;
    int32_t mixVolume = 128;
    // Set when an instrument's filter is in use: every voice then has a resonant filter unit.
    bool filtersOn = false;
    // The plug-in slot (from 1, 0 none) of each channel.
    std::array<uint32_t, kItChannels> channelPlugins{};
    std::array<ItPluginSlot, kItPluginSlots> pluginSlots{};
    // Slots with units that are not master inserts, farthest from the mix first; then the master inserts.
    ModuleVector<int32_t> pluginOrder;
    ModuleVector<int32_t> masterInserts;

private:
    bool instrumentMode() const { return headerFlags & kItFlagInstruments; }
    bool linearSlides() const { return headerFlags & kItFlagLinearSlides; }
    bool oldEffects() const { return headerFlags & kItFlagOldEffects; }
    // Use this instead of indexing itVoices: the scratch voice has no entry there, and neither has
    // a voice numbered beyond the vector's size. Both are given the shared scratch state.
    ItVoiceState& stateOf(const ModuleVoice* voice) {
        return voice == &scratchVoice || voice->index >= int32_t(itVoices.size())
                   ? scratchState
                   : itVoices[size_t(voice->index)];
    }
    // Null for -1 and for numbers past the end, so callers have to test the result. In sample mode
    // most callers take null without asking.
    const ItInstrument* instrumentAt(int32_t index) const {
        return index >= 0 && size_t(index) < instruments.size() ? &instruments[size_t(index)] : nullptr;
    }
    // Unlike instrumentAt this returns a usable object for any index: the scratch sample stands in
    // for a missing one, so callers ask hasSound() rather than test for null.
    const ModuleSample* sampleAt(int32_t index) const {
        return index >= 0 && size_t(index) < samples.size() ? &samples[size_t(index)] : &scratchSample;
    }
    // At least 1, because the result is a divisor in the period formulas and the argument of a
    // logarithm.
    int32_t sampleSpeed(int32_t index) const {
        return int32_t(std::max<uint32_t>(1, sampleAt(index)->c2Rate));
    }
    int32_t periodOf(int32_t note, int32_t sample) const;
    int32_t rowsOf(int32_t orderIndex) const;

    // Loading.
    AudioEngineResult loadExtensions(const ModuleVector<uint8_t>& bytes, size_t at, size_t firstData);
    AudioEngineResult loadChunk(const uint8_t* chunk, const char* id, size_t length);
    AudioEngineResult loadPluginSlot(int32_t slot, const uint8_t* chunk, size_t length);
    AudioEngineResult configurePlugin(ItPluginSlot& slot, int32_t kind, const float* p);
    void routePlugins();
    void releasePlugins();
    int32_t voicePluginSlot(int32_t c, const ItInstrument* instrument) const;
    AudioEngineResult loadInstrument(const ModuleVector<uint8_t>& bytes, uint32_t offset, ItInstrument* out);
    AudioEngineResult loadSampleHeader(const ModuleVector<uint8_t>& bytes, uint32_t index, uint32_t offset,
                                       uint32_t* dataOffset, uint8_t* flags, uint8_t* conversion);
    AudioEngineResult loadSampleData(const ModuleVector<uint8_t>& bytes, uint32_t index, uint32_t dataOffset,
                                     uint8_t flags, uint8_t conversion);
    AudioEngineResult loadPattern(const ModuleVector<uint8_t>& bytes, uint32_t offset, ModulePattern* out);

    // Rows and ticks.
    void clearPitchDeltas();
    void channelTick(int32_t c);
    void triggerNote(int32_t c);
    ModuleVoice* takeVoice(ModuleChannel* channel);
    void keyOffVoice(ModuleVoice* voice, bool fadeUnlessEnvelope);
    void volumeColumn(int32_t c, ModuleVoice* voice, bool triggerTick);
    void command(int32_t c, ModuleVoice* voice);
    void sCommand(int32_t c, ModuleVoice* voice, uint8_t parameter);
    void slideVolume(int32_t* value, uint8_t memory, bool firstTick, int32_t top);
    void pitchSlide(ModuleVoice* voice, int32_t amount);
    void tonePortamento(int32_t c, ModuleVoice* voice);
    void vibrato(int32_t c, ModuleVoice* voice);
    void tremolo(int32_t c);
    void panbrello(int32_t c, ModuleVoice* voice);
    int32_t waveform(int32_t position, uint8_t kind, bool randomAllowed);

    // Voices.
    void updateVoices(bool apply);
    void updateVoice(ModuleVoice* voice, bool apply);
    bool filterWanted(const ItInstrument* instrument) const;
    void updateFilter(const ModuleVoice& voice, const ItInstrument* instrument);
    int32_t pitchEnvelopeOffset(const ModuleVoice& voice, const ItVoiceState& state) const;
};

// ---- loading ----

int32_t ItCodec::periodOf(int32_t note, int32_t sample) const {
    note = std::clamp(note, 0, kItNoteCount - 1);
    const int32_t speed = sampleSpeed(sample);
    // In linear mode the sample's speed is a shift along the scale. Note 60 at speed 8363 gives 60
    // * 64 - 0 = 3840; at 16726 the logarithm adds 768, so the period is 3072, one octave higher.
    if (linearSlides())
        return (kItNoteCount - note) * 64 -
               int32_t(std::log(double(speed) * kItSpeedFactor) * kItFineTuneScale);
    // Otherwise the period is inversely proportional to the speed: note 60 gives 1712 at speed
    // 8363 and 856 at 16726. Other code that mixes periods must scale them in the same way, as the
    // arpeggio and the pitch envelope do.
    return int32_t(int64_t(itNotePeriod(note)) * 8363 / speed);
}

// One envelope of the instrument header: flags, node count, loop and sustain loop node indexes, 25 nodes
// of (value, 16-bit tick). Volume values are 0-64; pan and pitch values are signed.
void readItEnvelope(const uint8_t* at, bool pitch, bool signedValues, ModuleEnvelope* envelope) {
    const uint8_t fileFlags = at[0];
    // The file's bits are translated one by one into the shared player's flags. Bit 7, which turns
    // the envelope into a filter envelope, counts for the pitch envelope only and is dropped for
    // the other two.
    envelope->flags =
        uint8_t(((fileFlags & 1) ? kEnvelopeOn : 0) | ((fileFlags & 2) ? kEnvelopeLoop : 0) |
                ((fileFlags & 4) ? kEnvelopeSustain : 0) | ((fileFlags & 8) ? kEnvelopeCarry : 0) |
                (pitch && (fileFlags & 0x80) ? kEnvelopeFilter : 0));
    // The count is capped because it comes straight from the file and later bounds the use of the
    // fixed nodes array. The loop below fills the whole array whatever the count says.
    envelope->nodeCount = std::min<int32_t>(at[1], kEnvelopeMostNodes);
    envelope->loopStart = at[2];
    envelope->loopEnd = at[3];
    envelope->sustainStart = at[4];
    envelope->sustainEnd = at[5];
    uint16_t previous = 0;
    for (int32_t n = 0; n < kEnvelopeMostNodes; ++n) {
        const uint8_t* node = at + 6 + n * 3;
        envelope->nodes[n].value =
            signedValues ? std::clamp<int32_t>(int8_t(node[0]), -32, 32) : std::min<int32_t>(node[0], 64);
        // Ticks are kept ascending, so a damaged file cannot make a node unreachable.
        const uint16_t tick = std::max(previous, moduleLe16(node + 1));
        // A tick lower than its predecessor is raised to it: ticks 10, 5, 20 are stored as 10, 10,
        // 20.
        envelope->nodes[n].tick = tick;
        previous = tick;
    }
    // With fewer than two nodes there is no segment to move along, so the envelope is switched off
    // here and triggerNote sees it as not on.
    if (envelope->nodeCount < 2)
        envelope->flags &= uint8_t(~kEnvelopeOn);
}

AudioEngineResult ItCodec::loadInstrument(const ModuleVector<uint8_t>& bytes, uint32_t offset,
                                          ItInstrument* out) {
    // The sum is made in 64 bits, as a 32-bit offset near its top would otherwise wrap round and
    // pass the test. Once it holds, the fixed offsets into the header below stay inside the file.
    if (uint64_t(offset) + kItInstrumentBytes > bytes.size())
        return kAudioResultEndOfFile;
    const uint8_t* h = &bytes[offset];
    if (std::memcmp(h, kItInstrumentSignature, 4) != 0)
        return kAudioResultUnsupportedFormat;
    out->newNoteAction = h[17] & 3;
    out->duplicateCheckType = h[18] & 3;
    out->duplicateCheckAction = h[19] & 3;
    out->fadeout = moduleLe16(h + 20);
    // Read as a signed byte: a negative separation moves high notes to the left instead of the
    // right.
    out->pitchPanSeparation = int8_t(h[22]);
    out->pitchPanCentre = h[23];
    out->globalVolume = std::min<int32_t>(h[24], 128);
    out->defaultPan = h[25];
    out->filterCutoff = h[58];
    out->filterResonance = h[59];
    out->midiChannel = h[60];
    for (int32_t n = 0; n < kItNoteCount; ++n) {
        out->keyboardNote[n] = h[64 + n * 2];
        out->keyboardSample[n] = h[65 + n * 2];
    }
    // The three envelopes lie one after another, 82 bytes each, at 304, 386 and 468, and the last
    // ends at 550 of the 554 bytes. Volume values are unsigned; the other two are signed, and only
    // the last may carry the filter flag.
    readItEnvelope(h + 304, false, false, &out->volumeEnvelope);
    readItEnvelope(h + 304 + kItEnvelopeBytes, false, true, &out->panEnvelope);
    readItEnvelope(h + 304 + 2 * kItEnvelopeBytes, true, true, &out->pitchEnvelope);
    return kAudioResultOk;
}

AudioEngineResult ItCodec::loadSampleHeader(const ModuleVector<uint8_t>& bytes, uint32_t index,
                                            uint32_t offset, uint32_t* dataOffset, uint8_t* flags,
                                            uint8_t* conversion) {
    if (uint64_t(offset) + kItSampleHeaderBytes > bytes.size())
        return kAudioResultEndOfFile;
    const uint8_t* h = &bytes[offset];
    if (std::memcmp(h, kItSampleSignature, 4) != 0)
        return kAudioResultUnsupportedFormat;
    ModuleSample& sample = samples[index];
    ItSampleInfo& info = sampleInfo[index];
    info.globalVolume = std::min<int32_t>(h[17], 64);
    *flags = h[18];
    sample.defaultVolume = std::min<int32_t>(h[19], 64);
    char name[27] = {};
    std::memcpy(name, h + 20, 26);
    char tagName[32];
    std::snprintf(tagName, sizeof tagName, "Sample name %02u", index);
    AudioEngineResult result = addTag(kItTagKind, tagName, name, 26, kTagDataText, false);
    if (result != kAudioResultOk)
        return result;
    *conversion = h[46];
    info.defaultPan = h[47];
    const uint32_t length = moduleLe32(h + 48);
    const uint32_t loopBegin = moduleLe32(h + 52);
    const uint32_t loopEnd = moduleLe32(h + 56);
    const uint32_t speed = moduleLe32(h + 60);
    // A speed of 0 is taken as 8363, the speed at which the period table holds as it stands. The
    // upper limit keeps the value well inside the signed range that sampleSpeed returns.
    sample.c2Rate = speed == 0 ? 8363 : std::min<uint32_t>(speed, 9999999);
    *dataOffset = moduleLe32(h + 72);
    info.vibratoSpeed = h[76];
    info.vibratoDepth = h[77];
    info.vibratoRate = h[78];
    info.vibratoType = h[79];
    sample.channels = (*flags & kItSampleStereo) ? 2 : 1;
    // The frames are settled by the data the file holds (loadSampleData); the loop is kept in frames.
    sample.frames = length;
    // A loop needs its flag and an end after its beginning; the test also keeps the unsigned
    // subtraction from wrapping. Otherwise the loop covers the whole sample with its mode off. At
    // this point the bounds are still unchecked against the data.
    if ((*flags & kItSampleLoop) && loopEnd > loopBegin) {
        sample.loopStart = loopBegin;
        sample.loopLength = loopEnd - loopBegin;
        sample.loopMode = (*flags & kItSamplePingPong) ? kSampleLoopBidirectional : kSampleLoopNormal;
    } else {
        sample.loopStart = 0;
        sample.loopLength = length;
        sample.loopMode = kSampleLoopOff;
    }
    return kAudioResultOk;
}

// Reads count values of one channel of uncompressed data into pcm[k * stride]; unsigned data is made
// signed.
void readItPlain(const uint8_t* data, uint32_t count, bool wide, bool isSigned, int16_t* pcm,
                 uint32_t stride) {
    // Unsigned data is shifted to signed by flipping the top bit: the 8-bit middle value 0x80
    // becomes 0 and 0xFF becomes 127. Eight-bit values are then multiplied by 256, so 127 is
    // stored as 32512.
    for (uint32_t k = 0; k < count; ++k) {
        int16_t value = 0;
        if (wide)
            value = int16_t(moduleLe16(data + size_t(k) * 2) ^ (isSigned ? 0 : 0x8000));
        else
            value = int16_t(int8_t(data[k] ^ (isSigned ? 0 : 0x80)) * 256);
        pcm[size_t(k) * stride] = value;
    }
}

AudioEngineResult ItCodec::loadSampleData(const ModuleVector<uint8_t>& bytes, uint32_t index,
                                          uint32_t dataOffset, uint8_t flags, uint8_t conversion) {
    ModuleSample& sample = samples[index];
    // An empty sample is accepted before its data offset is looked at, so a meaningless offset
    // does not fail the file.
    if (sample.frames == 0)
        return kAudioResultOk;
    if (dataOffset >= bytes.size())
        return kAudioResultEndOfFile;
    const bool wide = flags & kItSample16Bit;
    const uint32_t channels = uint32_t(sample.channels);
    const size_t available = bytes.size() - dataOffset;
    const uint8_t* data = &bytes[dataOffset];
    // A length the file cannot hold is cut to what it can (a huge length sizes nothing).
    uint64_t most = (flags & kItSampleCompressed)
                        ? uint64_t(available) * kItCompressedSamplesPerByte / channels
                        : uint64_t(available) / ((wide ? 2 : 1) * channels);
    // For plain data the limit is exact: 1000 bytes left in the file hold at most 250 frames of
    // 16-bit stereo. For compressed data it is an upper bound taken from one bit per sample, which
    // keeps a false length from causing a huge allocation.
    if (sample.frames > most)
        sample.frames = uint32_t(most);
    if (sample.frames == 0)
        return kAudioResultOk;
    // The loop can be checked only now that the frame count is final. A loop that starts past the
    // end is switched off. One that only ends past it is shortened: 1000 frames with a start of
    // 900 and a length of 300 leave a length of 100.
    if (sample.loopMode == kSampleLoopOff || sample.loopStart >= sample.frames) {
        sample.loopMode = kSampleLoopOff;
        sample.loopStart = 0;
        sample.loopLength = sample.frames;
    } else {
        sample.loopLength = std::min(sample.loopLength, sample.frames - sample.loopStart);
    }
    const uint32_t frames = sample.frames;
    sample.pcm.assign(size_t(frames) * channels, 0);
    if (flags & kItSampleCompressed) {
        // Both conditions are needed: the sample's conversion bit counts only when the header's
        // compatible version is at least kItDoubleDeltaVersion.
        const bool doubleDelta =
            compatibleVersion >= kItDoubleDeltaVersion && (conversion & kItConvertDoubleDelta);
        ItSampleDecoder decoder;
        const uint8_t* cursor = data;
        const uint8_t* end = data + available;
        if (wide) {
            // The cursor is declared outside the loop and handed on without a reset, so the second
            // channel is read from where the first left it. Each channel writes to every
            // channels-th value starting at ch, which interleaves the result.
            for (uint32_t ch = 0; ch < channels; ++ch) {
                AudioEngineResult result =
                    decoder.decode16(&cursor, end, sample.pcm.data() + ch, frames, doubleDelta, channels);
                if (result != kAudioResultOk)
                    return result;
            }
            return kAudioResultOk;
        }
        // The 8-bit decoder writes bytes, so the data goes through a temporary buffer in the same
        // interleaved layout and is widened afterwards, by the same factor of 256 as plain 8-bit
        // data.
        ModuleVector<int8_t> narrow(size_t(frames) * channels, 0);
        for (uint32_t ch = 0; ch < channels; ++ch) {
            AudioEngineResult result =
                decoder.decode8(&cursor, end, narrow.data() + ch, frames, doubleDelta, channels);
            if (result != kAudioResultOk)
                return result;
        }
        for (size_t k = 0; k < narrow.size(); ++k)
            sample.pcm[k] = int16_t(narrow[k] * 256);
        return kAudioResultOk;
    }
    const bool isSigned = conversion & kItConvertSigned;
    const size_t width = wide ? 2 : 1;
    if (channels == 1) {
        readItPlain(data, frames, wide, isSigned, sample.pcm.data(), 1);
        return kAudioResultOk;
    }
    // Stereo data is the left block, then the right one; they are interleaved piece by piece.
    for (uint32_t ch = 0; ch < 2; ++ch) {
        // The right block begins after frames values of the left one. This uses the frame count
        // after the cut above, and that cut allowed for both channels, so both blocks end inside
        // the file.
        const uint8_t* block = data + size_t(ch) * frames * width;
        for (uint32_t done = 0; done < frames; done += kItStereoPiece) {
            const uint32_t n = std::min(kItStereoPiece, frames - done);
            readItPlain(block + size_t(done) * width, n, wide, isSigned,
                        sample.pcm.data() + size_t(done) * 2 + ch, 2);
        }
    }
    return kAudioResultOk;
}

AudioEngineResult ItCodec::loadPattern(const ModuleVector<uint8_t>& bytes, uint32_t offset,
                                       ModulePattern* out) {
    // An offset of zero is a pattern the file leaves out because it is empty. open also passes
    // zero for patterns that the orders name beyond the file's table.
    if (offset == 0) {
        out->rows = int32_t(kItEmptyPatternRows);
        out->cells.assign(size_t(kItEmptyPatternRows) * kItChannels * kModuleCellBytes, 0);
        return kAudioResultOk;
    }
    if (uint64_t(offset) + kItPatternHeaderBytes > bytes.size())
        return kAudioResultEndOfFile;
    const uint32_t packedLength = moduleLe16(&bytes[offset]);
    const uint32_t rows = moduleLe16(&bytes[offset + 2]);
    if (rows == 0 || rows > kItMostRows)
        return kAudioResultUnsupportedFormat;
    const size_t start = size_t(offset) + kItPatternHeaderBytes;
    if (start + packedLength > bytes.size())
        return kAudioResultEndOfFile;
    out->rows = int32_t(rows);
    // All cells start at zero, which means an empty field, so the unpacking has to write only the
    // fields that a row mentions.
    out->cells.assign(size_t(rows) * kItChannels * kModuleCellBytes, 0);
    // The last mask and values of each channel, from the pattern's start.
    uint8_t lastMask[kItChannels] = {};
    uint8_t lastValue[kItChannels][kModuleCellBytes] = {};
    const uint8_t* data = &bytes[start];
    size_t at = 0;
    // Reads are bounded by the packed length, which was checked against the file above. Running
    // out before the last row's end marker makes the pattern, and with it the open, fail with an
    // end-of-file result.
    auto next = [&](uint8_t* value) {
        if (at >= packedLength)
            return false;
        *value = data[at++];
        return true;
    };
    for (uint32_t r = 0; r < rows; ++r) {
        for (;;) {
            uint8_t channelByte = 0;
            if (!next(&channelByte))
                return kAudioResultEndOfFile;
            if (channelByte == 0)
                break;
            // The channel number is stored from 1 in the low bits: 0x81 is channel 0 with a new
            // mask byte following, and 0x01 is channel 0 with its earlier mask. The & 63 removes
            // bit 7 and keeps the index inside the 64 channels.
            const int32_t c = (channelByte - 1) & 63;
            uint8_t mask = lastMask[c];
            if ((channelByte & 0x80) && !next(&mask))
                return kAudioResultEndOfFile;
            lastMask[c] = mask;
            uint8_t* cell = &out->cells[(size_t(r) * kItChannels + size_t(c)) * kModuleCellBytes];
            uint8_t* last = lastValue[c];
            if (mask & 1) {
                uint8_t note = 0;
                if (!next(&note))
                    return kAudioResultEndOfFile;
                // Note 60 is stored as 61. Bytes from 120 to 253 are no playable note and become
                // 0, while 254 and 255 keep their value as cut and note off.
                last[0] = note < kItNoteCut ? (note < kItNoteCount ? uint8_t(note + 1) : 0) : note;
                cell[0] = last[0];
            }
            if (mask & 2) {
                if (!next(&last[1]))
                    return kAudioResultEndOfFile;
                cell[1] = last[1];
            }
            if (mask & 4) {
                uint8_t volume = 0;
                if (!next(&volume))
                    return kAudioResultEndOfFile;
                // Also moved up by one so that 0 can mean an empty column: file volume 64 becomes
                // 65, and 255 wraps to none. The ranges tested in volumeColumn are therefore one
                // higher than the bytes in the file.
                last[2] = volume < 0xFF ? uint8_t(volume + 1) : 0;
                cell[2] = last[2];
            }
            if (mask & 8) {
                if (!next(&last[3]) || !next(&last[4]))
                    return kAudioResultEndOfFile;
                // Letters run from 1 (A) to 26 (Z). A higher number is replaced by 0, also in the
                // channel's memory, so a later repeat does not bring it back.
                if (last[3] > 26)
                    last[3] = 0;
                cell[3] = last[3];
                cell[4] = last[4];
            }
            // The upper four mask bits repeat the channel's last value of a field without reading
            // any data. They work on the values as converted above, so a repeat gives the same
            // cell as the first time.
            if (mask & 0x10)
                cell[0] = last[0];
            if (mask & 0x20)
                cell[1] = last[1];
            if (mask & 0x40)
                cell[2] = last[2];
            if (mask & 0x80) {
                cell[3] = last[3];
                cell[4] = last[4];
            }
        }
    }
    return kAudioResultOk;
}

// ---- extension chunks and plug-ins ----

// The plug-in kinds the codec plays through the engine's own effects.
constexpr int32_t kItPluginEcho = 0;
constexpr int32_t kItPluginFlanger = 1;
constexpr int32_t kItPluginChorus = 2;

struct ItKnownPlugin {
    const char* identifier;
    uint32_t parameterBytes;
    const DspPluginRecord* (*record)();
};

// The position in this table is the plug-in's kind: loadPluginSlot takes the index found here and
// configurePlugin switches on it. The entries must stay in the order of the kItPluginEcho,
// kItPluginFlanger and kItPluginChorus constants.
const ItKnownPlugin kItKnownPlugins[] = {
    {"Echo", kItEchoParameterBytes, TwoChannelEchoDsp::getPluginRecord},
    {"Flanger", kItFlangerParameterBytes, FlangeDsp::getPluginRecord},
    {"Chorus", kItChorusParameterBytes, ChorusDsp::getPluginRecord},
};

bool itChunkIs(const uint8_t* at, const char (&id)[4]) {
    return std::memcmp(at, id, 4) == 0;
}

// "FX" and two decimal digits: the slot number, else -1.
int32_t itPluginChunkSlot(const uint8_t* id) {
    // FX07 gives 7. Two digits can reach 99, more than there are slots, so loadChunk checks the
    // upper limit; such a chunk is still recognised here and stepped over.
    if (id[0] != 'F' || id[1] != 'X' || id[2] < '0' || id[2] > '9' || id[3] < '0' || id[3] > '9')
        return -1;
    return (id[2] - '0') * 10 + (id[3] - '0');
}

AudioEngineResult ItCodec::loadExtensions(const ModuleVector<uint8_t>& bytes, size_t at, size_t firstData) {
    // Everything between at and firstData is optional, and the header's flags say little about
    // what is there. The code therefore steps over the known parts in their fixed order and stops
    // at the first bytes that are no known chunk. Reaching firstData early is not an error.
    firstData = std::min(firstData, bytes.size());
    if (at + 2 > firstData)
        return kAudioResultOk;
    // A 16-bit count comes first, then the entries: three of them move the position on by 2 + 3 *
    // 8 = 26 bytes.
    at += 2 + kItEditHistoryEntryBytes * moduleLe16(&bytes[at]);
    if ((headerFlags & kItFlagEmbeddedMidi) && at < firstData)
        at += kItMidiConfigurationBytes;
    for (const auto* id : {&kItPatternNamesChunk, &kItChannelNamesChunk})
        if (at + kItChunkHeaderBytes <= firstData && itChunkIs(&bytes[at], *id))
            at += kItChunkHeaderBytes + moduleLe32(&bytes[at + 4]);
    while (at + kItChunkHeaderBytes <= firstData) {
        const uint8_t* id = &bytes[at];
        if (!itChunkIs(id, kItChannelPluginsChunk) && !itChunkIs(id, kItEqualiserChunk) &&
            itPluginChunkSlot(id) < 0)
            break;
        const size_t length = moduleLe32(&bytes[at + 4]);
        at += kItChunkHeaderBytes;
        // The loop condition keeps at within the file, so the subtraction cannot wrap. A chunk
        // that claims more bytes than remain fails the open.
        if (length > bytes.size() - at)
            return kAudioResultEndOfFile;
        AudioEngineResult result = loadChunk(&bytes[at], reinterpret_cast<const char*>(id), length);
        if (result != kAudioResultOk)
            return result;
        at += length;
    }
    // Routing waits until all the chunks are read, since a slot may send its output to one that
    // appears later in the file.
    routePlugins();
    return kAudioResultOk;
}

AudioEngineResult ItCodec::loadChunk(const uint8_t* chunk, const char* id, size_t length) {
    const auto* idBytes = reinterpret_cast<const uint8_t*>(id);
    if (itChunkIs(idBytes, kItChannelPluginsChunk)) {
        // The table may be shorter or longer than 64 channels: missing entries stay 0, which is no
        // plug-in, and surplus ones are ignored.
        const size_t count = std::min<size_t>(kItChannels, length / 4);
        for (size_t c = 0; c < count; ++c)
            channelPlugins[c] = moduleLe32(chunk + 4 * c);
        return kAudioResultOk;
    }
    const int32_t slot = itPluginChunkSlot(idBytes);
    // A slot number that is too high, a chunk that is too short or the equaliser chunk, which has
    // no slot number, is passed over without an error, so the song still opens.
    if (slot < 0 || slot >= kItPluginSlots || length < kItPluginParametersAt)
        return kAudioResultOk;
    return loadPluginSlot(slot, chunk, length);
}

AudioEngineResult ItCodec::loadPluginSlot(int32_t index, const uint8_t* chunk, size_t length) {
    const uint32_t parameterBytes = moduleLe32(chunk + kItPluginInfoBytes);
    // One byte longer than the identifier field and cleared, so the text is terminated even when
    // it fills all 64 bytes. The strcmp below depends on it.
    char identifier[kItPluginInfoBytes - kItPluginIdentifierAt + 1] = {};
    std::memcpy(identifier, chunk + kItPluginIdentifierAt, kItPluginInfoBytes - kItPluginIdentifierAt);
    int32_t kind = -1;
    // Both the name and the size of the parameter block have to match, because configurePlugin
    // reads the parameters by fixed position.
    for (int32_t k = 0; k < int32_t(std::size(kItKnownPlugins)); ++k)
        if (std::strcmp(identifier, kItKnownPlugins[k].identifier) == 0 &&
            parameterBytes == kItKnownPlugins[k].parameterBytes)
            kind = k;
    // Plug-ins the engine has no effect for are skipped: their channels play dry.
    if (kind < 0)
        return kAudioResultOk;
    ItPluginSlot& slot = pluginSlots[size_t(index)];
    if (!slot.present) {
        slot = ItPluginSlot();
        slot.present = true;
    }
    std::memcpy(slot.info, chunk, kItPluginInfoBytes);
    slot.flags = moduleLe32(chunk + kItPluginFlagsAt);
    slot.outputRouting = chunk[kItPluginOutputAt];
    // A parameter block cut short leaves a new slot present but without a unit. The rest of the
    // code tests the unit, so voices sent to this slot play straight into the mix.
    if (length - kItPluginParametersAt < parameterBytes)
        return kAudioResultOk;
    float parameters[8] = {};
    for (uint32_t i = 0; i < parameterBytes / 4; ++i)
        parameters[i] = std::bit_cast<float>(moduleLe32(chunk + kItPluginParametersAt + 4 * i));
    // The same slot may be named by two chunks. The unit made for the first is released before its
    // pointer is overwritten, and the later parameters win.
    if (slot.unit) {
        slot.unit->release(true);
        slot.unit = nullptr;
    }
    AudioEngineResult result = createEffectUnit(kItKnownPlugins[kind].record(), &slot.unit);
    if (result != kAudioResultOk)
        return result;
    return configurePlugin(slot, kind, parameters);
}

AudioEngineResult ItCodec::configurePlugin(ItPluginSlot& slot, int32_t kind, const float* p) {
    ModuleVector<std::pair<int32_t, float>> values;
    switch (kind) {
    case kItPluginEcho:
        values = {{0, p[1] * kItPluginScaleA},
                  {1, p[2] * kItPluginScaleA},
                  {2, p[3] * kItPluginScaleB},
                  {3, p[4] * kItPluginScaleB},
                  {4, p[5]}};
        break;
    case kItPluginFlanger:
        // One mix value feeds two levels that add up to 1: a p[1] of 0.3 gives parameter 0 the
        // value 0.7 and parameter 1 the value 0.3. A p[3] of 0.1 becomes a rate of 1.
        values = {{0, 1.0f - p[1]}, {1, p[1]}, {2, p[7] * p[4] * 0.5f}, {3, p[3] * kItPluginDelayScale}};
        break;
    default:
        // The same split as for the flanger, but the mix value goes to parameters 1 and 2 alike
        // while parameter 3 is set to zero. The first block value, p[0], is not used by any of the
        // three plug-ins.
        values = {{0, 1.0f - p[1]},
                  {1, p[1]},
                  {2, p[1]},
                  {3, 0.0f},
                  {6, p[2]},
                  {4, p[7] * kItPluginRateScale},
                  {5, p[3] * kItPluginDelayScale}};
        break;
    }
    for (const auto& [index, value] : values) {
        // A value the unit refuses (not a number) keeps its default; only a failed allocation fails.
        if (slot.unit->setParameterValue(index, value) == kAudioResultOutOfMemory)
            return kAudioResultOutOfMemory;
    }
    return kAudioResultOk;
}

void ItCodec::routePlugins() {
    for (int32_t s = 0; s < kItPluginSlots; ++s) {
        ItPluginSlot& slot = pluginSlots[size_t(s)];
        const int32_t target = slot.outputRouting & kItPluginOutputSlotMask;
        // A slot can feed another only if that one has a unit and is no master insert. Routing 0
        // stands for the mix, so slot 0 cannot be a target. With a routing byte of 0x83 the mask
        // leaves 3, and the output goes to slot 3 if it qualifies.
        const bool toSlot = target != 0 && target != s && target < kItPluginSlots &&
                            pluginSlots[size_t(target)].unit && !pluginSlots[size_t(target)].masterInsert();
        slot.target = toSlot ? target : -1;
    }
    // A routing that comes back round to its slot would feed itself for ever: that slot goes to the mix.
    std::array<int32_t, kItPluginSlots> depth{};
    // Follows each slot's chain of targets and counts the hops. If slots 1 and 2 name each other,
    // slot 1 meets itself and is sent to the mix with depth 0; slot 2 then reaches slot 1 and
    // stops, with depth 1. The hop limit catches a chain that runs into a circle the starting slot
    // is not part of.
    for (int32_t s = 0; s < kItPluginSlots; ++s) {
        int32_t hops = 0;
        for (int32_t at = pluginSlots[size_t(s)].target; at >= 0; at = pluginSlots[size_t(at)].target) {
            if (at == s || ++hops > kItPluginSlots) {
                pluginSlots[size_t(s)].target = -1;
                hops = 0;
                break;
            }
        }
        depth[size_t(s)] = hops;
    }
    pluginOrder.clear();
    masterInserts.clear();
    for (int32_t s = 0; s < kItPluginSlots; ++s) {
        if (!pluginSlots[size_t(s)].unit)
            continue;
        (pluginSlots[size_t(s)].masterInsert() ? masterInserts : pluginOrder).push_back(s);
    }
    // The deepest slots run first, so by the time a slot is processed in finishMix, all the slots
    // that feed it have added their output to its input. The stable sort keeps slots of equal
    // depth in numerical order.
    std::stable_sort(pluginOrder.begin(), pluginOrder.end(),
                     [&](int32_t a, int32_t b) { return depth[size_t(a)] > depth[size_t(b)]; });
}

void ItCodec::releasePlugins() {
    // Voices still playing in a slot's group are stopped before the group is released, then come
    // the mix unit that the group played into and the effect itself. Each slot is reset to its
    // defaults, so the second call, from the destructor after closeFormat, finds nothing left to
    // release.
    for (ItPluginSlot& slot : pluginSlots) {
        if (slot.routeGroup) {
            for (ModuleVoice& voice : voices)
                if (voice.channel.channelGroup == slot.routeGroup)
                    stopVoiceChannel(&voice);
            releaseRouteGroup(slot.routeGroup);
        }
        releaseMixUnit(slot.routeUnit);
        if (slot.unit)
            slot.unit->release(true);
        slot = ItPluginSlot();
    }
    pluginOrder.clear();
    masterInserts.clear();
}

// Picks the slot for a starting voice. The instrument's byte counts from 1 below bit 7, so 0x83
// means slot 2. A non-zero channel entry replaces it, even when that entry is out of range, which
// gives no slot at all. A slot without a unit, or one that is a master insert, also gives -1 and a
// dry voice.
int32_t ItCodec::voicePluginSlot(int32_t c, const ItInstrument* instrument) const {
    int32_t slot = -1;
    if (instrument && (instrument->midiChannel & kItMidiChannelPlugin))
        slot = (instrument->midiChannel & ~kItMidiChannelPlugin) - 1;
    if (channelPlugins[size_t(c)] != 0)
        slot = channelPlugins[size_t(c)] > uint32_t(kItPluginSlots) ? -1
                                                                    : int32_t(channelPlugins[size_t(c)]) - 1;
    if (slot < 0 || slot >= kItPluginSlots || !pluginSlots[size_t(slot)].unit ||
        pluginSlots[size_t(slot)].masterInsert())
        return -1;
    return slot;
}

// ---- mixing through the plug-ins ----

AudioEngineResult ItCodec::beginMix(uint32_t frames) {
    // Each input is sized and cleared for this pass before the routed voices are read into it.
    // finishMix relies on this, as it adds the output of other slots to these buffers.
    for (int32_t s : pluginOrder) {
        ItPluginSlot& slot = pluginSlots[size_t(s)];
        slot.input.assign(size_t(frames) * 2, 0.0f);
        AudioEngineResult result = readMixUnit(slot.routeUnit, slot.input.data(), frames);
        if (result != kAudioResultOk)
            return result;
    }
    return kAudioResultOk;
}

AudioEngineResult ItCodec::voiceGroup(const ModuleVoice& voice, AudioEngineChannelGroup** out) {
    *out = nullptr;
    // A null group means that the voice is not routed through a plug-in. The route was chosen when
    // the voice started and is checked again here against the slot's present unit.
    if (voice.route < 0 || voice.route >= kItPluginSlots)
        return kAudioResultOk;
    ItPluginSlot& slot = pluginSlots[size_t(voice.route)];
    if (!slot.unit || slot.masterInsert())
        return kAudioResultOk;
    // Group and mix unit are made when the first voice needs them. If making the group fails after
    // the unit was made, the unit is kept, and the next voice tries only for the group.
    if (!slot.routeGroup) {
        AudioEngineResult result =
            slot.routeUnit ? kAudioResultOk : createMixUnit("Module route", &slot.routeUnit);
        if (result == kAudioResultOk)
            result = createRouteGroup(slot.routeUnit, &slot.routeGroup);
        if (result != kAudioResultOk)
            return result;
    }
    *out = slot.routeGroup;
    return kAudioResultOk;
}

void ItCodec::finishMix(float* mix, uint32_t frames) {
    const size_t values = size_t(frames) * 2;
    for (int32_t s : pluginOrder) {
        ItPluginSlot& slot = pluginSlots[size_t(s)];
        // A bypassed slot still has to pass its voices on, so its input is sent to the target
        // unchanged. Skipping the slot would silence them.
        const float* out = slot.input.data();
        if (!slot.bypassed()) {
            slot.output.resize(values);
            runEffectUnit(slot.unit, slot.input.data(), slot.output.data(), frames);
            out = slot.output.data();
        }
        float* target = slot.target >= 0 ? pluginSlots[size_t(slot.target)].input.data() : mix;
        for (size_t i = 0; i < values; ++i)
            target[i] += out[i] * slot.wetLevel;
    }
    // Master inserts work on the finished mix, after all the slots have been added. Each one reads
    // the mix, writes to its own buffer and copies the result back, so the next insert hears the
    // previous one's output. Here a bypassed slot can simply be skipped.
    for (int32_t s : masterInserts) {
        ItPluginSlot& slot = pluginSlots[size_t(s)];
        if (slot.bypassed())
            continue;
        slot.output.resize(values);
        runEffectUnit(slot.unit, mix, slot.output.data(), frames);
        std::copy(slot.output.begin(), slot.output.begin() + long(values), mix);
    }
}

AudioEngineResult ItCodec::open(uint32_t mode, const AudioSoundCreateInfo* info) {
    if (!state.file || !state.file->canSeek())
        return kAudioResultUnsupportedFormat;
    enterMemoryContext();
    soundType = kCodecTypeIt;
    state.subsoundCount = 0;
    state.waveFormats = nullptr;
    ModuleVector<uint8_t> bytes;
    AudioEngineResult result = moduleReadWholeFile(&state, &bytes);
    if (result != kAudioResultOk)
        return result;
    if (bytes.size() < kItHeaderBytes || std::memcmp(bytes.data(), kItSignature, 4) != 0)
        return kAudioResultUnsupportedFormat;
    const uint8_t* h = bytes.data();
    std::memcpy(songName, h + 4, 26);
    songName[26] = 0;
    const uint32_t fileOrders = moduleLe16(h + 32);
    const uint32_t instrumentTotal = moduleLe16(h + 34);
    const uint32_t sampleTotal = moduleLe16(h + 36);
    const uint32_t filePatterns = moduleLe16(h + 38);
    compatibleVersion = moduleLe16(h + 42);
    headerFlags = moduleLe16(h + 44);
    initialGlobalVolume = std::min<int32_t>(h[48], 128);
    mixVolume = std::min<int32_t>(h[49], 128);
    // Zero ticks per row would leave a row without length, so 6 stands in. A tempo below 32, the
    // lowest the tempo slide allows, is replaced by 125.
    initialTicksPerRow = h[50] ? h[50] : 6;
    initialTempo = h[51] >= kItLowestTempo ? h[51] : 125;
    const uint32_t messageLength = moduleLe16(h + 54);
    const uint32_t messageOffset = moduleLe32(h + 56);
    // These limits are tested before the counts size any table. The order limit also guards the
    // copy into orderList, which has 256 entries.
    if (fileOrders > kItMostOrders || instrumentTotal > kItMostInstruments || sampleTotal > kItMostSamples ||
        filePatterns > kItMostPatterns)
        return kAudioResultUnsupportedFormat;
    const size_t tablesAt = kItHeaderBytes + fileOrders;
    const size_t tablesEnd = tablesAt + 4 * size_t(instrumentTotal + sampleTotal + filePatterns);
    if (tablesEnd > bytes.size())
        return kAudioResultEndOfFile;
    for (int32_t c = 0; c < kItChannels; ++c) {
        initialChannelPan[c] = h[64 + c];
        initialChannelVolume[c] = uint8_t(std::min<int32_t>(h[128 + c], 64));
    }
    // The song ends at the last order that is not an end marker.
    orderList.assign(256, kItOrderEnd);
    std::memcpy(orderList.data(), h + kItHeaderBytes, fileOrders);
    orderCount = 0;
    for (uint32_t i = 0; i < fileOrders; ++i)
        if (orderList[i] != kItOrderEnd)
            orderCount = int32_t(i) + 1;
    // The count is kept at 1 or more even when the list holds nothing but end markers. The
    // playableOrder test near the end of open then refuses such a file.
    orderCount = std::max(orderCount, 1);
    restartPosition = 0;
    // Orders may name patterns that the file does not have. The highest one named sets the size of
    // the pattern list below, so those orders play as empty patterns.
    int32_t highest = -1;
    for (int32_t i = 0; i < orderCount; ++i)
        if (orderList[size_t(i)] < kItOrderSkip)
            highest = std::max<int32_t>(highest, orderList[size_t(i)]);
    auto tableEntry = [&](size_t i) { return moduleLe32(&bytes[tablesAt + 4 * i]); };
    // The chunks between the tables and the data end where the first data begins.
    size_t firstData = bytes.size();
    if (messageLength != 0)
        firstData = std::min<size_t>(firstData, messageOffset);
    // Zero entries are skipped because they mean no data. The smallest remaining offset bounds the
    // area that loadExtensions may look through.
    for (size_t i = 0; i < size_t(instrumentTotal + sampleTotal + filePatterns); ++i)
        if (tableEntry(i) != 0)
            firstData = std::min<size_t>(firstData, tableEntry(i));
    result = loadExtensions(bytes, tablesEnd, firstData);
    if (result != kAudioResultOk)
        return result;

    if (messageLength != 0) {
        if (uint64_t(messageOffset) + messageLength > bytes.size())
            return kAudioResultEndOfFile;
        ModuleVector<char> text(bytes.begin() + messageOffset, bytes.begin() + messageOffset + messageLength);
        std::replace(text.begin(), text.end(), '\r', '\n');
        // The message in the file need not end in a zero byte, so one is added and counted in the
        // tag's size.
        text.push_back(0);
        result = addTag(kItTagKind, "Song message", text.data(), uint32_t(text.size()), kTagDataText, false);
        if (result != kAudioResultOk)
            return result;
    }
    channelCount = kItChannels;
    result =
        addTag(kItTagKind, "Number of channels", &channelCount, sizeof channelCount, kTagDataInteger, false);
    if (result != kAudioResultOk)
        return result;

    instruments.assign(instrumentTotal, ItInstrument());
    for (uint32_t i = 0; i < instrumentTotal; ++i) {
        result = loadInstrument(bytes, tableEntry(i), &instruments[i]);
        if (result != kAudioResultOk)
            return result;
        // One instrument with its filter in use is enough to give the voices filter units at the
        // end of open. filterWanted then decides for each note whether the unit does anything.
        if (instruments[i].filterCutoff & kItFilterInUse)
            filtersOn = true;
    }
    // Sized once here. Playing voices keep pointers to these samples (triggerNote sets
    // voice->sample), so the vector must not be resized afterwards.
    samples.assign(sampleTotal, ModuleSample());
    sampleInfo.assign(sampleTotal, ItSampleInfo());
    sampleCount = int32_t(sampleTotal);
    for (uint32_t i = 0; i < sampleTotal; ++i) {
        uint32_t dataOffset = 0;
        uint8_t flags = 0, conversion = 0;
        result =
            loadSampleHeader(bytes, i, tableEntry(instrumentTotal + i), &dataOffset, &flags, &conversion);
        if (result != kAudioResultOk)
            return result;
        result = loadSampleData(bytes, i, dataOffset, flags, conversion);
        if (result != kAudioResultOk)
            return result;
    }
    patternCount = int32_t(filePatterns);
    patterns.assign(size_t(std::max<int32_t>(highest + 1, int32_t(filePatterns))), ModulePattern());
    for (size_t p = 0; p < patterns.size(); ++p) {
        const uint32_t offset = p < filePatterns ? tableEntry(instrumentTotal + sampleTotal + p) : 0;
        result = loadPattern(bytes, offset, &patterns[p]);
        if (result != kAudioResultOk)
            return result;
    }
    bool wrapped = false;
    // A song whose orders are all markers has nothing to play and is refused here, before
    // finishOpen runs.
    if (playableOrder(0, &wrapped) < 0)
        return kAudioResultUnsupportedFormat;
    result = finishOpen(mode, info);
    if (result == kAudioResultOk && filtersOn)
        result = createVoiceDspUnits(TwoPoleLowPassDsp::getPluginRecord());
    return result;
}

// ---- positions ----

int32_t ItCodec::playableOrder(int32_t from, bool* wrapped) const {
    // Skip markers are stepped over; an end marker or the end of the list goes back to the restart
    // order, once. With orders 254, 5, 255, 7 and a start at 2, the end marker wraps to 0, the
    // skip leads to 1, and 1 is returned with wrapped set. A second wrap means that there is
    // nothing playable, and the step limit covers two walks through the longest list.
    bool wrappedOnce = false;
    for (int32_t step = 0; step <= 2 * int32_t(kItMostOrders) + 2; ++step) {
        if (from < 0 || from >= orderCount || orderList[size_t(from)] == kItOrderEnd) {
            if (wrappedOnce)
                return -1;
            wrappedOnce = true;
            from = restartPosition;
            continue;
        }
        if (orderList[size_t(from)] == kItOrderSkip) {
            ++from;
            continue;
        }
        if (wrapped)
            *wrapped = wrappedOnce;
        return from;
    }
    return -1;
}

int32_t ItCodec::rowsOf(int32_t orderIndex) const {
    // The order byte may be a marker or lie past the pattern list. Both count as 64 empty rows,
    // and processRow likewise feeds blank cells for them.
    if (orderIndex < 0 || orderIndex >= orderCount || orderList[size_t(orderIndex)] >= patterns.size())
        return int32_t(kItEmptyPatternRows);
    return patterns[orderList[size_t(orderIndex)]].rows;
}

void ItCodec::restartFormat() {
    for (int32_t c = 0; c < kItChannels; ++c) {
        ItChannelState& ch = itChannels[size_t(c)];
        ch = ItChannelState();
        const uint8_t pan = initialChannelPan[c];
        ch.muted = pan & kItChannelMuted;
        // A start pan of 100 means surround and is centred; other values are limited to 64. Bit 7
        // is split off first, so 0xA0 gives a muted channel with pan 32.
        ch.pan = (pan & 0x7F) == kItSurroundPan ? 32 : std::min<int32_t>(pan & 0x7F, 64);
        ch.channelVolume = initialChannelVolume[c];
    }
    // Must have the same length as voices, as the two are matched by voice index.
    itVoices.assign(voices.size(), ItVoiceState());
    scratchState = ItVoiceState();
    // The plug-ins' delay lines start empty with the song.
    for (ItPluginSlot& slot : pluginSlots)
        if (slot.unit)
            slot.unit->reset();
}

AudioEngineResult ItCodec::advanceTick(bool apply) {
    // Tick 0 takes up the pending position and plays a row; the other ticks only carry on the
    // effects. Jumps, breaks and loops therefore just set pendingOrder and pendingRow, and the row
    // in progress is played out first. The same holds for songEnded, which stops the voices at the
    // start of the next row.
    if (tick == 0) {
        if (songEnded && !loopForever) {
            stopAllVoices();
        } else {
            if (pendingOrder >= 0) {
                const int32_t next = playableOrder(pendingOrder, nullptr);
                if (next < 0) {
                    stopAllVoices();
                    return kAudioResultOk;
                }
                order = next;
                pendingOrder = -1;
            }
            if (pendingRow >= 0) {
                row = pendingRow;
                pendingRow = -1;
            }
            const int32_t rows = rowsOf(order);
            // A break or jump can ask for a row that the new pattern does not have; the pattern
            // then starts from its top.
            if (row >= rows)
                row = 0;
            processRow(apply);
            // Nothing in the row has asked for another position, so the next row follows. A
            // pattern loop sets pendingRow but not pendingOrder, which keeps the song in the same
            // pattern.
            if (pendingRow == -1 && !repeatedRowFound) {
                pendingRow = row + 1;
                if (pendingRow >= rows) {
                    pendingRow = 0;
                    bool wrapped = false;
                    pendingOrder = playableOrder(order + 1, &wrapped);
                    // Past the song's last order the song ends, unless it is to loop for ever.
                    if (wrapped && !loopForever)
                        songEnded = true;
                }
            }
        }
    } else {
        processTicks();
    }
    tick += 1;
    // Delay commands add to extraRowTicks while the row plays, and tick goes on counting without a
    // reset. A row at speed 6 with one extra tick ends after tick 6, and its notes are not
    // triggered again.
    if (tick >= ticksPerRow + extraRowTicks) {
        tick = 0;
        extraRowTicks = 0;
    }
    renderedSamples += uint32_t(samplesPerTick);
    // Only the row processing above reads the apply flag: the effects always run, so that tempo slides
    // count in the measured length.
    (void)apply;
    return kAudioResultOk;
}

// ---- rows ----

void ItCodec::processRow(bool apply) {
    // Arriving at a row that was already played means that the song repeats itself, which counts
    // as its end when the visited rows are tracked.
    if (hasVisitedRows && visitRow()) {
        songEnded = true;
        repeatedRowFound = true;
        return;
    }
    jumpedThisRow = false;
    const ModulePattern* pattern =
        order >= 0 && order < orderCount && orderList[size_t(order)] < patterns.size()
            ? &patterns[orderList[size_t(order)]]
            : nullptr;
    for (int32_t c = 0; c < kItChannels; ++c) {
        ItChannelState& ch = itChannels[size_t(c)];
        if (pattern && row < pattern->rows)
            std::memcpy(ch.cell, &pattern->cells[(size_t(row) * kItChannels + size_t(c)) * kModuleCellBytes],
                        kModuleCellBytes);
        else
            std::memset(ch.cell, 0, sizeof ch.cell);
        // A zero parameter repeats the channel's last S command, so the memory must be looked at
        // here too. The delay has to be known before channelTick runs for tick 0. A delay of 0
        // counts as 1.
        const uint8_t parameter = ch.cell[4] ? ch.cell[4] : ch.sMemory;
        ch.triggerTick = 0;
        if (ch.cell[3] == 19 && (parameter >> 4) == 0xD)
            ch.triggerTick = std::max(1, parameter & 0x0F);
    }
    // The deltas are cleared for all the voices before any channel runs, because several effects
    // may add to the same voice's delta within one tick.
    clearPitchDeltas();
    for (int32_t c = 0; c < kItChannels; ++c)
        channelTick(c);
    // Voices are updated only after all 64 channels have run, so a global volume change in the
    // last channel reaches every voice in the same tick.
    updateVoices(apply);
}

void ItCodec::processTicks() {
    clearPitchDeltas();
    for (int32_t c = 0; c < kItChannels; ++c)
        channelTick(c);
    updateVoices(true);
}

void ItCodec::clearPitchDeltas() {
    for (ModuleVoice& voice : voices)
        voice.periodDelta = 0;
    scratchVoice.periodDelta = 0;
}

ModuleVoice* ItCodec::takeVoice(ModuleChannel* channel) {
    ModuleVoice* voice = nullptr;
    // The channel is left without a voice, so later ticks also fall back to the placeholder and
    // the effects can run without testing for null.
    if (allocateVoice(channel, &voice) != kAudioResultOk) {
        // No free voice: the note plays on the silent placeholder.
        channel->voice = nullptr;
        return &scratchVoice;
    }
    // The pool reuses voices, so the state left by the previous note is wiped here.
    stateOf(voice) = ItVoiceState();
    return voice;
}

void ItCodec::keyOffVoice(ModuleVoice* voice, bool fadeUnlessEnvelope) {
    ItVoiceState& vs = stateOf(voice);
    voice->keyOff = true;
    const ItInstrument* instrument = instrumentAt(vs.instrument);
    if (!fadeUnlessEnvelope)
        return;
    // A released key ends the note through its volume envelope if there is one. Without an
    // envelope, or with one that loops and so would not run out, the fade has to end it.
    if (!vs.volumeEnvelopeOn || (instrument && (instrument->volumeEnvelope.flags & kEnvelopeLoop)))
        voice->fading = true;
}

void ItCodec::triggerNote(int32_t c) {
    ItChannelState& ch = itChannels[size_t(c)];
    ModuleChannel* channel = &channels[c];
    ModuleVoice* voice = voiceOf(channel);
    const uint8_t* cell = ch.cell;
    const uint8_t commandLetter = cell[3];
    // A tremolo ending leaves its last change in the note volume.
    if (ch.lastCommand == 18 && commandLetter != 18)
        ch.noteVolume = std::clamp(ch.noteVolume + ch.tremoloDelta, 0, 64);
    ch.lastCommand = commandLetter;
    ch.tremoloDelta = 0;
    // Changes made by the previous row's effects end here: the panbrello offset and any flags
    // still set are dropped before the new note sets its own.
    stateOf(voice).panDelta = 0;
    voice->changeFlags = 0;

    int32_t note = cell[0] >= 1 && cell[0] <= kItNoteCount ? cell[0] - 1 : -1;
    // An instrument number without a note is remembered for later rows. If the channel has no
    // voice, it also plays the channel's last note again.
    if (cell[1] != 0) {
        ch.instrument = cell[1] - 1;
        if (note < 0 && !channel->voice && ch.lastNote >= 0)
            note = ch.lastNote;
    }
    // The cast turns the unset value -1 into a huge number, so this one comparison catches both a
    // missing instrument and one past the end of the list.
    if (instrumentMode() && note >= 0 && size_t(ch.instrument) >= instruments.size())
        note = -1;
    const bool portamento = commandLetter == 7 || commandLetter == 12 || (cell[2] >= 194 && cell[2] <= 203);
    // Recorded before the early returns, because the portamento effects use it to decide whether
    // rowPeriod is a new target.
    ch.rowHasNote = note >= 0;
    if (note < 0 || ch.muted)
        return;
    ch.lastNote = note;
    const ItInstrument* instrument = instrumentMode() ? instrumentAt(ch.instrument) : nullptr;
    const int32_t sampleNumber =
        instrument ? instrument->keyboardSample[note] : (instrumentMode() ? 0 : ch.instrument + 1);
    if (sampleNumber <= 0)
        return;
    const int32_t sampleIndex = sampleNumber - 1;
    const int32_t mappedNote =
        instrument ? std::min<int32_t>(instrument->keyboardNote[note], kItNoteCount - 1) : note;

    // The check runs over all the voices of this channel, background ones included, and before a
    // voice is chosen for the new note, so that an old copy of the note does not go on sounding
    // beneath it.
    if (instrument && instrument->duplicateCheckType != 0) {
        for (ModuleVoice& other : voices) {
            if (!other.inUse || other.owner != channel)
                continue;
            const ItVoiceState& os = stateOf(&other);
            const bool same = instrument->duplicateCheckType == 1
                                  ? os.note == note && os.instrument == ch.instrument
                              : instrument->duplicateCheckType == 2 ? os.sample == sampleIndex
                                                                    : os.instrument == ch.instrument;
            if (!same)
                continue;
            // Stopping clears playing at once and leaves kVoiceStop for updateVoice to finish. The
            // other two actions let the voice ring out through its envelope or fade.
            if (instrument->duplicateCheckAction == 0) {
                other.changeFlags |= kVoiceStop;
                other.playing = false;
            } else if (instrument->duplicateCheckAction == 1) {
                keyOffVoice(&other, true);
            } else {
                other.fading = true;
            }
        }
    }

    // With no voice sounding there is nothing to slide from, so the note starts as an ordinary
    // one.
    const bool usePortamento = portamento && channel->voice;
    if (!usePortamento) {
        if (!channel->voice) {
            voice = takeVoice(channel);
        } else if (instrumentMode() && stateOf(channel->voice).newNoteAction != kItNnaCut) {
            // The action belongs to the note that is already sounding, not to the new one. The old
            // voice is marked as background and keeps its sample, envelopes and last volume, while
            // the channel lets go of it and takes another from the pool. An old voice at volume 0
            // is ended at once so that it does not hold a place.
            ModuleVoice* old = channel->voice;
            ItVoiceState& os = stateOf(old);
            os.background = true;
            if (os.newNoteAction == kItNnaNoteOff)
                keyOffVoice(old, true);
            else if (os.newNoteAction == kItNnaFade)
                old->fading = true;
            if (ch.noteVolume == 0)
                old->playing = false;
            channel->voice = nullptr;
            voice = takeVoice(channel);
            voice->volume = ch.noteVolume;
        } else {
            // With the cut action, or without instruments, the new note reuses the channel's
            // voice, and kVoiceStart below makes it begin again.
            voice = channel->voice;
        }
    } else {
        voice = channel->voice;
    }
    ItVoiceState& vs = stateOf(voice);
    const bool newNote = !usePortamento;
    if (!newNote) {
        // A portamento slides the sounding sample toward the note's period.
        ch.rowPeriod = periodOf(mappedNote, vs.sample);
        vs.note = mappedNote;
        // In the compatible mode a portamento note also presses the key again: a released or
        // fading note returns to full level and its volume envelope starts over, while the sample
        // plays on.
        if (instrument && (headerFlags & kItFlagCompatiblePortamento)) {
            voice->keyOff = false;
            voice->fading = false;
            voice->fadeVolume = kItFadeFull;
            voice->volumeEnvelope.restart(64);
        }
        if (cell[1] != 0 && sampleAt(vs.sample)->hasSound())
            ch.noteVolume = sampleAt(vs.sample)->defaultVolume;
        return;
    }
    if (instrument && (newNote || (headerFlags & kItFlagCompatiblePortamento))) {
        vs.newNoteAction = instrument->newNoteAction;
        vs.volumeEnvelopeOn = instrument->volumeEnvelope.on();
        vs.panEnvelopeOn = instrument->panEnvelope.on();
        vs.pitchEnvelopeOn = instrument->pitchEnvelope.on();
    }
    vs.instrument = ch.instrument;
    vs.note = mappedNote;
    // A keyboard entry may name a sample that the file does not have. It becomes -1, for which
    // sampleAt supplies the scratch sample and the global volume below is 0.
    vs.sample = size_t(sampleIndex) < samples.size() ? sampleIndex : -1;
    vs.background = false;
    const ModuleSample* sample = sampleAt(vs.sample);
    voice->sample = sample;

    ch.rowPeriod = periodOf(mappedNote, vs.sample);
    if (newNote) {
        ch.vibratoPosition = ch.tremoloPosition = 0;
        ch.tremorCounter = ch.retriggerCounter = 0;
        voice->period = ch.rowPeriod;
        voice->volume = ch.noteVolume;
        vs.direction = 1;
        // The pan is chosen in rising order of priority: the channel, then the instrument, then
        // the sample. The pitch-pan shift is added last, on top of whichever was chosen.
        int32_t pan = ch.pan;
        if (instrument && !(instrument->defaultPan & 0x80))
            pan = std::min<int32_t>(instrument->defaultPan, 64) * 64 / 63;
        const uint8_t samplePan = vs.sample >= 0 ? sampleInfo[size_t(vs.sample)].defaultPan : 0;
        if (samplePan & 0x80)
            pan = std::min<int32_t>(samplePan & 0x7F, 64);
        // Notes above the centre move one way and notes below it the other. Note 72 with a centre
        // of 60 and a separation of 8 adds 12 * 8 / 8 = 12, so pan 32 becomes 44. The clamp below
        // brings the sum back to 0 to 64.
        if (instrument)
            pan += (mappedNote - instrument->pitchPanCentre) * instrument->pitchPanSeparation / 8;
        voice->panValue = std::clamp(pan, 0, 64);
        const int32_t sampleGlobal = vs.sample >= 0 ? sampleInfo[size_t(vs.sample)].globalVolume : 0;
        // Both factors end up in one value on the sample's scale: a sample at 64 and an instrument
        // at 64 of 128 give 64 * 64 >> 7 = 32.
        vs.sampleGlobal = instrument ? (sampleGlobal * instrument->globalVolume) >> 7 : sampleGlobal;
        voice->changeFlags = kVoicePanChanged | kVoiceStart;
    }
    if (instrument && (newNote || (headerFlags & kItFlagCompatiblePortamento))) {
        const bool carry = vs.newNoteAction != kItNnaCut;
        voice->keyOff = false;
        if (!(carry && (instrument->volumeEnvelope.flags & kEnvelopeCarry)))
            voice->volumeEnvelope.restart(64);
        if (!(carry && (instrument->panEnvelope.flags & kEnvelopeCarry)))
            voice->panEnvelope.restart(0);
        if (!(carry && (instrument->pitchEnvelope.flags & kEnvelopeCarry)))
            voice->pitchEnvelope.restart(0);
        voice->fading = false;
        voice->fadeVolume = kItFadeFull;
        voice->autoVibratoPosition = 0;
        voice->autoVibratoSweep = 0;
    } else if (newNote) {
        voice->keyOff = false;
        voice->fading = false;
        voice->fadeVolume = kItFadeFull;
        voice->volumeEnvelope.restart(64);
        voice->autoVibratoPosition = 0;
        voice->autoVibratoSweep = 0;
    }
    // The default volume is loaded when the cell carries an instrument number; a note alone keeps
    // the channel's volume. channelTick runs the volume column after this, so a volume given there
    // wins.
    if (sample->hasSound() && cell[1] != 0)
        ch.noteVolume = sample->defaultVolume;
}

// The order matters: the note comes first, since it clears the voice's flags and may move the
// channel to another voice; then the volume column, the note off or cut, and the command last. The
// command can therefore still see kVoiceStart and change how the note begins, as the sample offset
// does.
void ItCodec::channelTick(int32_t c) {
    ItChannelState& ch = itChannels[size_t(c)];
    ModuleChannel* channel = &channels[c];
    const bool triggerTick = tick == ch.triggerTick;
    if (triggerTick)
        triggerNote(c);
    // Fetched after triggerNote, because a new note may have replaced the channel's voice.
    ModuleVoice* voice = voiceOf(channel);
    // The pitch deltas of every voice were cleared for this tick (clearPitchDeltas); the effects add theirs.
    voice->changeFlags |= kVoicePeriodChanged | kVoiceVolumeChanged;
    if (ch.cell[2] != 0)
        volumeColumn(c, voice, triggerTick);
    if (tick >= ch.triggerTick && ch.cell[0] == kItNoteOff) {
        // With instruments a note off releases the key, so that envelope and fade can finish the
        // note. Without them it stops the voice.
        if (instrumentMode())
            keyOffVoice(voice, true);
        else
            voice->changeFlags |= kVoiceStop;
    } else if (tick >= ch.triggerTick && ch.cell[0] == kItNoteCut) {
        voice->changeFlags |= kVoiceStop;
    }
    command(c, voice);
}

void ItCodec::slideVolume(int32_t* value, uint8_t memory, bool firstTick, int32_t top) {
    const int32_t high = memory >> 4, low = memory & 0x0F;
    // The low and high halves of the parameter pick the direction, and an F picks a fine slide on
    // the first tick. 0x4F adds 4 once and 0xF4 takes 4 once; 0x40 adds 4 on each later tick,
    // which is 20 in all at speed 6. If both halves are set and neither is F, nothing moves.
    if (firstTick) {
        if (low == 0x0F && high != 0)
            *value += high;
        else if (high == 0x0F && low != 0)
            *value -= low;
    } else {
        if (low == 0)
            *value += high;
        else if (high == 0)
            *value -= low;
    }
    *value = std::clamp(*value, 0, top);
}

void ItCodec::pitchSlide(ModuleVoice* voice, int32_t amount) {
    // A larger period is a lower pitch, so a positive amount slides down. Sliding to zero or below
    // stops the voice, as no frequency belongs to such a period.
    voice->period += amount;
    if (voice->period <= 0)
        voice->changeFlags |= kVoiceStop;
    else
        voice->changeFlags |= kVoicePeriodChanged;
}

void ItCodec::tonePortamento(int32_t c, ModuleVoice* voice) {
    ItChannelState& ch = itChannels[size_t(c)];
    if (ch.portamentoDone)
        return;
    const uint8_t speed = (headerFlags & kItFlagCompatiblePortamento) ? ch.portamentoSpeed : ch.pitchSlide;
    // One speed unit is 4 period units, as in the plain pitch slides. From 3840 to 3072 at speed
    // 16 the step is 64 and the target is reached after 12 steps. The period is set exactly to the
    // target instead of passing it, and the done flag stops further movement until a new note
    // comes.
    const int32_t step = int32_t(speed) * 4;
    if (voice->period < ch.portamentoTarget) {
        voice->period += step;
        if (voice->period >= ch.portamentoTarget) {
            voice->period = ch.portamentoTarget;
            ch.portamentoDone = true;
        }
    } else {
        voice->period -= step;
        if (voice->period <= ch.portamentoTarget) {
            voice->period = ch.portamentoTarget;
            ch.portamentoDone = true;
        }
    }
    voice->changeFlags |= kVoicePeriodChanged;
}

int32_t ItCodec::waveform(int32_t position, uint8_t kind, bool randomAllowed) {
    switch (kind & 3) {
    case 1:
        // The ramp gives values of 0 to 255 on both halves: position 8 gives 64, 31 gives 248, -1
        // gives 7 and -32 gives 255. The extra 1 on the negative side keeps -32 from wrapping to 0
        // in the byte.
        return position < 0 ? uint8_t(-(position * 8) - 1) : uint8_t(position * 8);
    case 2:
        return 255;
    case 3:
        // Random values come from a generator whose seed belongs to the player, so each call also
        // moves the seed on. Callers that do not allow it get the sine.
        if (randomAllowed) {
            randomSeed = randomSeed * 214013u + 2531011u;
            return uint8_t(randomSeed >> 16);
        }
        return itVibratoSine(position);
    default:
        return itVibratoSine(position);
    }
}

void ItCodec::vibrato(int32_t c, ModuleVoice* voice) {
    ItChannelState& ch = itChannels[size_t(c)];
    const int32_t value = waveform(ch.vibratoPosition, ch.vibratoWaveform, true);
    // Old effects double the depth. At depth 15 and the wave's top of 255, a plain vibrato moves
    // the period by 3825 / 128 * 2 = 58 units and a fine one by 29, before this factor.
    const int32_t scale = oldEffects() ? 2 : 1;
    auto advance = [&ch] {
        ch.vibratoPosition += ch.vibratoSpeed;
        if (ch.vibratoPosition >= 32)
            ch.vibratoPosition -= 64;
    };
    if (ch.fineVibrato) {
        const int32_t delta = ((ch.vibratoDepth * value) >> 7) * scale;
        voice->periodDelta += ch.vibratoPosition < 0 ? -delta : delta;
        advance();
    } else {
        const int32_t delta = ch.vibratoDepth * value / 128 * 2 * scale;
        advance();
        voice->periodDelta += ch.vibratoPosition < 0 ? delta : -delta;
    }
    voice->changeFlags |= kVoicePeriodChanged;
}

void ItCodec::tremolo(int32_t c) {
    ItChannelState& ch = itChannels[size_t(c)];
    int32_t value = (ch.tremoloWaveform & 3) == 1 || (ch.tremoloWaveform & 3) == 2
                        ? waveform(ch.tremoloPosition, ch.tremoloWaveform, false)
                        : itVibratoSine(ch.tremoloPosition);
    const int32_t delta = (ch.tremoloDepth * value) >> 6;
    // The change is limited so that note volume plus change stays between 0 and 64: depth 8 at the
    // wave's top gives 31, but at note volume 50 only 14 is added. The note volume itself is left
    // untouched until the tremolo ends.
    if (ch.tremoloPosition < 0)
        ch.tremoloDelta = -std::min(delta, ch.noteVolume);
    else
        ch.tremoloDelta = std::min(delta, 64 - ch.noteVolume);
    ch.tremoloPosition += ch.tremoloSpeed;
    if (ch.tremoloPosition > 31)
        ch.tremoloPosition -= 64;
}

void ItCodec::panbrello(int32_t c, ModuleVoice* voice) {
    ItChannelState& ch = itChannels[size_t(c)];
    const int32_t position = ch.panbrelloPosition & 255;
    int32_t value = 0;
    switch (ch.panbrelloWaveform & 3) {
    case 1:
        value = (128 - position) >> 1;
        break;
    case 2:
        value = position < 128 ? 64 : -64;
        break;
    default:
        value = moduleFineSine(uint32_t(position));
        break;
    }
    const int32_t delta = (ch.panbrelloDepth * value) >> 5;
    // The offset is limited by the room on either side of the voice's pan, so their sum stays
    // within 0 to 64. It is kept apart from panValue, which would otherwise drift with each tick.
    stateOf(voice).panDelta = std::clamp(delta, -voice->panValue, 64 - voice->panValue);
    ch.panbrelloPosition = (position + ch.panbrelloSpeed) & 255;
    voice->changeFlags |= kVoicePanChanged;
}

void ItCodec::volumeColumn(int32_t c, ModuleVoice* voice, bool triggerTick) {
    ItChannelState& ch = itChannels[size_t(c)];
    const int32_t v = ch.cell[2];
    // The first value of a range means an amount of zero, which repeats the last amount. 70 in the
    // range from 66 stores and returns 4, and a later 66 returns 4 again. The four volume slides
    // share this memory.
    auto memoryFrom = [&ch](int32_t value, int32_t first) {
        if (value != first)
            ch.volumeColumnMemory = uint8_t(value - first);
        return int32_t(ch.volumeColumnMemory);
    };
    if (v >= 1 && v <= 65) {
        if (triggerTick)
            ch.noteVolume = v - 1;
    } else if (v >= 66 && v <= 75) {
        if (triggerTick)
            ch.noteVolume = std::min(64, ch.noteVolume + memoryFrom(v, 66));
    } else if (v >= 76 && v <= 85) {
        if (triggerTick)
            ch.noteVolume = std::max(0, ch.noteVolume - memoryFrom(v, 76));
    } else if (v >= 86 && v <= 95) {
        const int32_t m = memoryFrom(v, 86);
        if (tick != 0)
            ch.noteVolume = std::min(64, ch.noteVolume + m);
    } else if (v >= 96 && v <= 105) {
        const int32_t m = memoryFrom(v, 96);
        if (tick != 0)
            ch.noteVolume = std::max(0, ch.noteVolume - m);
    } else if (v >= 106 && v <= 125) {
        const int32_t first = v <= 115 ? 106 : 116;
        if (v != first)
            ch.pitchSlide = uint8_t(v - first);
        pitchSlide(voice, (v <= 115 ? 1 : -1) * ch.pitchSlide * 16);
    } else if (v >= 129 && v <= 193) {
        if (triggerTick) {
            ch.pan = v - 129;
            voice->panValue = ch.pan;
            voice->changeFlags |= kVoicePanChanged;
        }
    } else if (v >= 194 && v <= 203) {
        if (tick == 0) {
            if (v != 194) {
                // Written to the same memory that tonePortamento reads under the same flag. The
                // column's step is 16 speed units, so 196 stores 2 * 16 = 32.
                uint8_t& memory =
                    (headerFlags & kItFlagCompatiblePortamento) ? ch.portamentoSpeed : ch.pitchSlide;
                memory = uint8_t((v - 194) * 16);
            }
            if (ch.rowHasNote) {
                ch.portamentoTarget = ch.rowPeriod;
                ch.portamentoDone = false;
            }
        } else {
            tonePortamento(c, voice);
        }
    } else if (v >= 204 && v <= 213) {
        if (tick == 0) {
            if (v != 204)
                ch.vibratoDepth = uint8_t(v - 204);
            ch.fineVibrato = false;
        }
        // Old effects leave the vibrato out on a row's first tick, as in the H, K and U commands.
        if ((tick != 0 || !oldEffects()) && !stateOf(voice).background)
            vibrato(c, voice);
    }
}

void ItCodec::command(int32_t c, ModuleVoice* voice) {
    ItChannelState& ch = itChannels[size_t(c)];
    const uint8_t letter = ch.cell[3];
    const uint8_t p = ch.cell[4];
    const bool first = tick == 0;
    const int32_t x = p >> 4, y = p & 0x0F;
    // The D, K and L commands share this memory. A zero parameter repeats the last slide, and the
    // value is stored on the first tick only.
    auto volumeMemory = [&] {
        if (first && p)
            ch.volumeSlide = p;
        return ch.volumeSlide;
    };
    switch (letter) {
    // Changed on the first tick, so the new speed already sets the length of the row that contains
    // it: advanceTick compares against it after the row has been processed.
    case 1: // A: speed
        if (first && p)
            ticksPerRow = p;
        break;
    case 2: // B: jump to order
        if (first) {
            // The parameter is checked against the order count and falls back to order 0. The flag
            // tells a break command further along the same row to keep this order.
            pendingOrder = p < orderCount ? p : 0;
            pendingRow = 0;
            jumpedThisRow = true;
        }
        break;
    case 3: // C: break to row
        if (first) {
            int32_t nextOrder = playableOrder(order + 1, nullptr);
            // Channels run from left to right. If a jump has already been met in this row, the
            // break only chooses the row within the jump's order, and otherwise it moves to the
            // next playable order. The row is checked against the pattern it will land in.
            const int32_t target = jumpedThisRow ? pendingOrder : nextOrder;
            pendingRow = p < rowsOf(target < 0 ? 0 : target) ? p : 0;
            if (!jumpedThisRow)
                pendingOrder = nextOrder < 0 ? 0 : nextOrder;
        }
        break;
    case 4: // D: volume slide
        slideVolume(&ch.noteVolume, volumeMemory(), first, 64);
        break;
    case 5:   // E: pitch down
    case 6: { // F: pitch up
        if (first && p)
            ch.pitchSlide = p;
        const uint8_t m = ch.pitchSlide;
        const int32_t sign = letter == 5 ? 1 : -1;
        if (first) {
            // Parameters from 0xE0 up are fine slides done once, on the first tick: 0xF3 moves 12
            // period units and 0xE3 moves 3. Lower ones slide on the later ticks: 0x03 moves 12
            // units each time, or 60 over a row at speed 6.
            if (m > 0xEF)
                pitchSlide(voice, sign * (m & 0x0F) * 4);
            else if (m >= 0xE0)
                pitchSlide(voice, sign * (m & 0x0F));
        } else if (m < 0xE0) {
            pitchSlide(voice, sign * m * 4);
        }
        break;
    }
    case 7: // G: tone portamento
        if (first) {
            if (p)
                ((headerFlags & kItFlagCompatiblePortamento) ? ch.portamentoSpeed : ch.pitchSlide) = p;
            // The target changes only with a note. Without one, the effect goes on towards the
            // earlier target, or does nothing if that has been reached.
            if (ch.rowHasNote) {
                ch.portamentoTarget = ch.rowPeriod;
                ch.portamentoDone = false;
            }
        } else {
            tonePortamento(c, voice);
        }
        break;
    case 8:  // H: vibrato
    case 21: // U: fine vibrato
        if (first) {
            if (x)
                ch.vibratoSpeed = uint8_t(x);
            if (y)
                ch.vibratoDepth = uint8_t(y);
            ch.fineVibrato = letter == 21;
        }
        if (!first || !oldEffects())
            vibrato(c, voice);
        break;
    case 9: // I: tremor
        if (first && p) {
            // Each half counts one tick more than its digit: 0x21 sounds for 3 ticks and is silent
            // for 2. The silence is made by a volume change of minus the note volume, so the
            // volume itself is still there when the note returns.
            ch.tremorOn = x + 1;
            ch.tremorOff = y + 1;
        }
        ch.tremoloDelta = ch.tremorCounter >= ch.tremorOn ? -ch.noteVolume : 0;
        ch.tremorCounter += 1;
        if (ch.tremorCounter >= ch.tremorOn + ch.tremorOff)
            ch.tremorCounter = 0;
        voice->changeFlags |= kVoiceVolumeChanged;
        break;
    case 10: { // J: arpeggio
        if (first && p)
            ch.arpeggio = p;
        // The three phases are the note itself, the high digit and the low digit in semitones:
        // 0x47 gives 0, 4 and 7. In linear mode a semitone is 64 units. Otherwise the difference
        // of two table periods is scaled like the voice's own period. Nothing has to be undone,
        // since the delta is cleared each tick.
        const int32_t phase = tick % 3;
        const int32_t n = phase == 1 ? ch.arpeggio >> 4 : phase == 2 ? ch.arpeggio & 0x0F : 0;
        if (n != 0) {
            const ItVoiceState& vs = stateOf(voice);
            if (linearSlides()) {
                voice->periodDelta -= n * 64;
            } else {
                const int32_t speed = sampleSpeed(vs.sample);
                voice->periodDelta +=
                    int32_t(int64_t(itNotePeriod(vs.note + n) - itNotePeriod(vs.note)) * 8363 / speed);
            }
        }
        voice->changeFlags |= kVoicePeriodChanged;
        break;
    }
    case 11: // K: vibrato and volume slide
        slideVolume(&ch.noteVolume, volumeMemory(), first, 64);
        if (!first || !oldEffects())
            vibrato(c, voice);
        break;
    case 12: // L: tone portamento and volume slide
        slideVolume(&ch.noteVolume, volumeMemory(), first, 64);
        if (first) {
            if (ch.rowHasNote) {
                ch.portamentoTarget = ch.rowPeriod;
                ch.portamentoDone = false;
            }
        } else {
            tonePortamento(c, voice);
        }
        break;
    case 13: // M: channel volume
        if (first)
            ch.channelVolume = std::min<int32_t>(p, 64);
        break;
    case 14: // N: channel volume slide
        if (first && p)
            ch.channelVolumeSlide = p;
        slideVolume(&ch.channelVolume, ch.channelVolumeSlide, first, 64);
        break;
    case 15: // O: sample offset
        if (first) {
            if (p)
                ch.offsetLow = p;
            // The offset counts only when a note starts in this very tick. It is made of 256-frame
            // steps: high part 1 and low part 0x20 give (256 + 32) * 256 = 73728. An offset past
            // the end is moved to the last playable frame.
            if (voice->changeFlags & kVoiceStart) {
                const ModuleSample* sample = sampleAt(stateOf(voice).sample);
                uint32_t offset = uint32_t((ch.offsetHigh * 256 + ch.offsetLow) * 256);
                if (offset >= sample->playableEnd())
                    offset = sample->playableEnd() > 0 ? sample->playableEnd() - 1 : 0;
                voice->pendingStartOffset = offset;
            }
        }
        break;
    case 16: { // P: pan slide
        if (first && p)
            ch.panSlide = p;
        const int32_t high = ch.panSlide >> 4, low = ch.panSlide & 0x0F;
        if (first) {
            if (low == 0x0F && high != 0)
                ch.pan += high;
            else if (high == 0x0F && low != 0)
                ch.pan -= low;
        } else {
            if (low == 0)
                ch.pan -= high;
            else if (high == 0)
                ch.pan += low;
        }
        ch.pan = std::clamp(ch.pan, 0, 64);
        voice->panValue = ch.pan;
        voice->changeFlags |= kVoicePanChanged;
        break;
    }
    case 17: { // Q: retrigger
        if (first && p) {
            ch.retriggerKind = uint8_t(x);
            ch.retriggerInterval = uint8_t(y);
        }
        // The counter is cleared by a new note, goes up once a tick and runs on over row ends.
        // With an interval of 3 the note starts again at counts 3, 6 and so on. Count 0 is left
        // out, as the note has only just begun.
        if (ch.retriggerCounter != 0 && ch.retriggerInterval != 0 &&
            ch.retriggerCounter % ch.retriggerInterval == 0) {
            int32_t& v = ch.noteVolume;
            static constexpr int8_t kStep[16] = {0, -1, -2, -4, -8, -16, 0, 0, 0, 1, 2, 4, 8, 16, 0, 0};
            switch (ch.retriggerKind) {
            case 6:
                v = v * 2 / 3;
                break;
            case 7:
                v = v / 2;
                break;
            case 14:
                v = v * 3 / 2;
                break;
            case 15:
                v = v * 2;
                break;
            default:
                v += kStep[ch.retriggerKind & 15];
                break;
            }
            v = std::clamp(v, 0, 64);
            if (ch.retriggerKind != 0)
                voice->changeFlags |= kVoiceVolumeChanged;
            // Starting again leaves the period, envelopes and fade as they are; only the sample
            // goes back to its beginning.
            voice->changeFlags |= kVoicePanChanged | kVoiceStart;
        }
        ch.retriggerCounter += 1;
        break;
    }
    case 18: // R: tremolo
        if (first) {
            if (x)
                ch.tremoloSpeed = uint8_t(x);
            if (y)
                ch.tremoloDepth = uint8_t(y);
        }
        tremolo(c);
        voice->changeFlags |= kVoiceVolumeChanged;
        break;
    case 19: // S: extended commands
        if (first && p)
            ch.sMemory = p;
        // Called on each tick, not just the first, because a note cut waits for a later one.
        // sCommand sorts out which commands act when.
        sCommand(c, voice, p ? p : ch.sMemory);
        break;
    case 20: // T: tempo
        // Parameters from 0x20 up set the tempo. Below that the high digit chooses the direction,
        // 0 for slower and 1 for faster, and the low digit gives the step, held within 32 and 255.
        if (p > 0x1F) {
            if (first)
                setTempo(p);
        } else if (x == 0) {
            setTempo(std::max(kItLowestTempo, tempo - y));
        } else {
            setTempo(std::min(kItHighestTempo, tempo + y));
        }
        break;
    case 22: // V: global volume
        if (first)
            globalVolume = std::min<int32_t>(p, 128);
        break;
    case 23: // W: global volume slide
        if (first && p)
            ch.globalVolumeSlide = p;
        slideVolume(&globalVolume, ch.globalVolumeSlide, first, 128);
        break;
    case 24: // X: pan
        if (first) {
            // The parameter's range of 0 to 255 is brought to the pan scale: 0x80 gives 32, the
            // centre, and 0xFF gives 63.
            ch.pan = p >> 2;
            voice->panValue = std::min(ch.pan, 64);
            voice->changeFlags |= kVoicePanChanged | kItVoiceSurroundOff;
        }
        break;
    case 25: // Y: panbrello
        if (first) {
            if (x)
                ch.panbrelloSpeed = uint8_t(x);
            if (y)
                ch.panbrelloDepth = uint8_t(y);
        }
        panbrello(c, voice);
        break;
    default:
        break;
    }
}

void ItCodec::sCommand(int32_t c, ModuleVoice* voice, uint8_t parameter) {
    ItChannelState& ch = itChannels[size_t(c)];
    ModuleChannel* channel = &channels[c];
    const int32_t x = parameter >> 4, y = parameter & 0x0F;
    if (x == 0xC) {
        // The cut comes on the tick given by the low digit, with 0 treated as 1, so it stands
        // ahead of the first-tick test below. If the row is shorter than that, the note is not
        // cut.
        if (tick == (y == 0 ? 1 : y)) {
            ch.noteVolume = 0;
            voice->volume = 0;
            voice->changeFlags |= kVoiceStop | kVoiceVolumeChanged;
        }
        return;
    }
    if (tick != 0)
        return;
    switch (x) {
    case 0x3:
        ch.vibratoWaveform = uint8_t(y & 3);
        break;
    case 0x4:
        ch.tremoloWaveform = uint8_t(y & 3);
        break;
    case 0x5:
        ch.panbrelloWaveform = uint8_t(y & 3);
        break;
    case 0x6:
        // Added rather than set, so delays from several channels in one row sum up. advanceTick
        // clears the total when the row ends.
        extraRowTicks += y;
        break;
    case 0x7:
        if (!instrumentMode())
            break;
        if (y <= 2) {
            // Values 0 to 2 act on the channel's earlier notes that still sound in the background:
            // stop, key off or fade. The current note is left alone.
            for (ModuleVoice& other : voices) {
                if (!other.inUse || other.owner != channel || !stateOf(&other).background)
                    continue;
                if (y == 0) {
                    other.changeFlags |= kVoiceStop;
                    other.playing = false;
                } else if (y == 1) {
                    keyOffVoice(&other, true);
                } else {
                    other.fading = true;
                }
            }
        } else if (y <= 6) {
            // 3 to 6 map to the actions cut, continue, note off and fade, for the note now on the
            // channel only; the next note takes its instrument's action again.
            stateOf(voice).newNoteAction = uint8_t(y - 3);
        } else if (y == 7 || y == 8) {
            stateOf(voice).volumeEnvelopeOn = y == 8;
        }
        break;
    case 0x8:
        ch.pan = y * 4;
        voice->panValue = ch.pan;
        voice->changeFlags |= kVoicePanChanged | kItVoiceSurroundOff;
        break;
    case 0x9:
        if (y == 0)
            voice->changeFlags |= kItVoiceSurroundOff;
        else if (y == 1)
            voice->changeFlags |= kItVoiceSurroundOn;
        else if (y == 0xE || y == 0xF) {
            // forward turns a sounding voice at once, while direction is kept for the moment the
            // voice is started, when updateVoice sets forward from it again.
            stateOf(voice).direction = y == 0xE ? 1 : -1;
            voice->forward = y == 0xE;
            voice->changeFlags |= kVoicePeriodChanged;
        }
        break;
    case 0xA:
        ch.offsetHigh = y;
        break;
    case 0xB:
        if (y == 0) {
            ch.loopStartRow = row;
            break;
        }
        // The first pass loads the count and each return takes one off: with a digit of 2 the loop
        // jumps back at counts 2 and 1 and moves on at 0, so the section is heard three times.
        if (ch.loopRemaining == 0)
            ch.loopRemaining = y;
        else
            ch.loopRemaining -= 1;
        if (ch.loopRemaining > 0) {
            pendingRow = ch.loopStartRow;
            // The rows about to be repeated are unmarked. Otherwise processRow would find them
            // already visited and take the loop for the end of the song.
            if (hasVisitedRows && order >= 0 && order < orderCount)
                for (int32_t r = std::max(0, ch.loopStartRow); r <= row && r < 256; ++r)
                    visitedRows[size_t(order) * 256 + size_t(r)] = 0;
        }
        break;
    case 0xE:
        // Whole repeats of the row's length: at speed 6 a digit of 2 adds 12 ticks, making 18. The
        // row's effects go on through them, but its notes do not start again.
        extraRowTicks += y * ticksPerRow;
        break;
    default:
        break;
    }
}

// ---- voices ----

int32_t ItCodec::pitchEnvelopeOffset(const ModuleVoice& voice, const ItVoiceState& vs) const {
    const ItInstrument* instrument = instrumentAt(vs.instrument);
    if (!instrumentMode() || !instrument || !vs.pitchEnvelopeOn ||
        (instrument->pitchEnvelope.flags & kEnvelopeFilter))
        return 0;
    const int32_t value = voice.pitchEnvelope.output;
    // Each envelope step is half a semitone, 32 of the 64 units. updateVoice subtracts the result
    // from the period, so a positive value raises the pitch.
    if (linearSlides())
        return value * 32;
    // The difference of the note's period and that of the note value / 2 half-steps away (halves averaged).
    const int32_t speed = sampleSpeed(vs.sample);
    auto scaled = [&](int32_t note) { return int64_t(itNotePeriod(note)) * 8363 / speed; };
    // An odd value lies between two notes: 3 averages the periods of one and two semitones up, and
    // -3 those of one and two down.
    const int32_t steps = value / 2;
    int64_t target = scaled(vs.note + steps);
    if (value % 2 != 0)
        target = (target + scaled(vs.note + steps + (value > 0 ? 1 : -1))) / 2;
    return int32_t(scaled(vs.note) - target);
}

bool ItCodec::filterWanted(const ItInstrument* instrument) const {
    if (!instrument || !(instrument->filterCutoff & kItFilterInUse))
        return false;
    // A cutoff at its top without a filter envelope leaves the note unfiltered.
    return (instrument->pitchEnvelope.flags & kEnvelopeFilter) || instrument->filterCutoff != kItFilterOpen;
}

void ItCodec::updateFilter(const ModuleVoice& voice, const ItInstrument* instrument) {
    DspUnit* unit = voiceDsp(voice);
    // A voice may have no filter unit, and a note may not want one. Either way the unit's settings
    // are left as they are.
    if (!unit || !filterWanted(instrument))
        return;
    const ItVoiceState& vs = itVoices[size_t(voice.index)];
    const bool envelope = instrument->pitchEnvelope.flags & kEnvelopeFilter;
    // The filter envelope's output counts 32 to the node value (-32..32), so it spans -1024..1024.
    const int32_t envelopeOutput = envelope && vs.pitchEnvelopeOn ? voice.pitchEnvelope.output * 32 : 0;
    // The cutoff is scaled by 0 to 512: the envelope gives 0 at its lowest, 256 at zero and 512 at
    // its top, and no envelope counts as 512. Cutoff 127 without one makes 65024, an exponent of
    // 65024 / 12288 + 0.25 = 5.54, and 110 * 2^5.54 is about 5.1 kHz.
    const int32_t c = (instrument->filterCutoff & kItFilterValueMask) *
                      (envelope ? envelopeOutput / 4 + kItFilterEnvelopeBase : kItFilterNoEnvelopeScale);
    const double range = (headerFlags & kItFlagExtendedFilterRange) ? kItFilterRangeExtended : kItFilterRange;
    double f = std::clamp(kItFilterScale * std::pow(2.0, double(c) * range + kItFilterOffset), kItFilterMin,
                          kItFilterMax);
    const double rate = outputRate();
    // Held to half the output rate, the highest frequency the output can carry. As the cutoff is
    // already limited to 20 kHz, this matters only below 40 kHz: at 32000 it gives at most 16000.
    if (2.0 * f > rate)
        f = rate * 0.5;
    unit->setParameterValue(0, float(f));
    unit->setParameterValue(1, float(instrument->filterResonance & kItFilterValueMask));
}

void ItCodec::updateVoices(bool apply) {
    for (ModuleVoice& voice : voices)
        if (voice.inUse)
            updateVoice(&voice, apply);
    // The placeholder is not in the pool, so no update uses up its flags. They are dropped here so
    // that they do not pile up.
    scratchVoice.changeFlags = 0;
}

void ItCodec::updateVoice(ModuleVoice* voice, bool apply) {
    ModuleChannel* channel = voice->owner;
    if (!channel)
        return;
    const int32_t c = int32_t(channel - channels);
    ItChannelState& ch = itChannels[size_t(c)];
    if (ch.muted)
        return;
    ItVoiceState& vs = stateOf(voice);
    const ModuleSample* sample = sampleAt(vs.sample);
    // A missing or empty sample must not start a voice. The other flags stay, so a stop in the
    // same tick still works.
    if (!sample->hasSound())
        voice->changeFlags &= uint8_t(~kVoiceStart);
    const ItInstrument* instrument = instrumentMode() ? instrumentAt(vs.instrument) : nullptr;
    if (instrument) {
        // Once the envelope has run out, the note starts to fade; if it ran out at zero, the voice
        // stops straight away instead of fading in silence and holding its place in the pool.
        if (vs.volumeEnvelopeOn) {
            if (!voice->volumeEnvelope.ended) {
                moduleEnvelopeStep(instrument->volumeEnvelope, voice->volumeEnvelope, voice->keyOff);
            } else {
                voice->fading = true;
                if (voice->volumeEnvelope.output == 0)
                    voice->changeFlags |= kVoiceStop;
            }
            voice->changeFlags |= kVoiceVolumeChanged;
        }
        if (vs.panEnvelopeOn && !voice->panEnvelope.ended) {
            moduleEnvelopeStep(instrument->panEnvelope, voice->panEnvelope, voice->keyOff);
            voice->changeFlags |= kVoicePanChanged;
        }
        if (vs.pitchEnvelopeOn && !voice->pitchEnvelope.ended) {
            moduleEnvelopeStep(instrument->pitchEnvelope, voice->pitchEnvelope, voice->keyOff);
            if (!(instrument->pitchEnvelope.flags & kEnvelopeFilter))
                voice->changeFlags |= kVoicePeriodChanged;
        }
        // The fade is stepped only for notes with an instrument, since the fadeout is the
        // instrument's. At 0 the voice is stopped, which is how a released background note gives
        // its place back.
        if (voice->fading) {
            voice->fadeVolume = std::max(0, voice->fadeVolume - instrument->fadeout);
            voice->changeFlags |= voice->fadeVolume > 0 ? kVoiceVolumeChanged : kVoiceStop;
        }
    }
    // The sample's auto-vibrato.
    if (vs.sample >= 0) {
        const ItSampleInfo& info = sampleInfo[size_t(vs.sample)];
        if (info.vibratoDepth != 0) {
            const int32_t position = voice->autoVibratoPosition & 255;
            int32_t value = 0;
            switch (info.vibratoType & 3) {
            case 1:
                value = (128 - ((position + 128) % 256)) >> 1;
                break;
            case 2:
                value = position < 128 ? 64 : -64;
                break;
            default:
                value = moduleFineSine(uint32_t(position));
                break;
            }
            // Value, depth and sweep are multiplied before the shift so that small depths are not
            // lost. A value of 64, a depth of 64 and a full sweep of 65536 make 2^28, and shifted
            // by 22 that is 64 units, one semitone in linear mode. The sweep grows after its use,
            // so the first tick adds nothing.
            const int64_t product = int64_t(value) * info.vibratoDepth * voice->autoVibratoSweep;
            voice->periodDelta -= int32_t((-product) >> 22);
            voice->autoVibratoSweep =
                std::min(kItAutoVibratoSweepFull, voice->autoVibratoSweep + info.vibratoRate * 16);
            voice->autoVibratoPosition = (position + info.vibratoSpeed) & 255;
            voice->changeFlags |= kVoicePeriodChanged;
        }
    }
    // The sum would be period 0, which has no frequency, so the voice keeps the one it had.
    if (voice->periodDelta == -voice->period)
        voice->changeFlags &= uint8_t(~kVoicePeriodChanged);
    if (vs.background) {
        voice->volumeDelta = 0;
    } else {
        voice->volumeDelta = ch.tremoloDelta;
        voice->volume = ch.noteVolume;
    }
    // Without apply, the state, envelopes and fades still move on, but nothing is started and no
    // level, pan or frequency is written.
    if (apply) {
        if (voice->changeFlags & kVoiceStart) {
            // Set before the voice starts, since voiceGroup reads the route to choose the group
            // the voice plays in. A sounding voice keeps its route; only a start chooses again.
            voice->route = voicePluginSlot(c, instrument);
            startVoice(sample, voice, filterWanted(instrument));
            voice->forward = vs.direction > 0;
            // A backward note has to begin at the last frame; from frame 0 it would have nothing
            // to play.
            if (vs.direction < 0 && sample->frames > 0)
                voice->position = double(sample->frames - 1);
        }
        if (voice->changeFlags & kVoiceVolumeChanged) {
            // The level is one product over all the volume stages, brought to 0 to 1 by the scale:
            // with every factor at its top it comes to exactly 1, before the music gain and the
            // channel's mix level. The sum of volume and change is held at 0 or above.
            double level = double(std::max(0, voice->volume + voice->volumeDelta)) * vs.sampleGlobal *
                           ch.channelVolume * globalVolume * mixVolume;
            if (instrument)
                level *= double(vs.volumeEnvelopeOn ? voice->volumeEnvelope.output : 64) * voice->fadeVolume *
                         kItVolumeScaleInstrument;
            else
                level *= kItVolumeScaleSample;
            voice->level = float(level) * kMusicGain * channel->mixLevel;
        }
        if (voice->changeFlags & kVoicePanChanged) {
            const int32_t envelope = instrument && vs.panEnvelopeOn ? voice->panEnvelope.output : 0;
            // Pan 32 becomes 0, the centre, and 0 and 64 become -1 and 1. An envelope can push the
            // sum beyond that range, hence the clamp.
            voice->pan = std::clamp(
                float(envelope + voice->panValue + vs.panDelta) * kItPanScale - kItPanOffset, -1.0f, 1.0f);
        }
        if (voice->changeFlags & kVoicePeriodChanged) {
            // Vibrato and envelope can pull the period to zero or below. The floor of 1 keeps the
            // division in the non-linear branch valid.
            const int32_t p =
                std::max(1, voice->period + voice->periodDelta - pitchEnvelopeOffset(*voice, vs));
            double frequency = linearSlides()
                                   ? std::trunc(std::pow(2.0, (kItLinearBase - p) * kItLinearScale) *
                                                kItLinearFrequencyScale)
                                   : double(kModulePeriodClock / uint32_t(p));
            voice->frequency = frequency;
        }
        updateFilter(*voice, instrument);
    }
    // Handled after the start, so a voice that is both started and stopped in one tick ends up
    // stopped. The pending start offset is cleared so that the next note on this voice does not
    // begin with it.
    if (voice->changeFlags & kVoiceStop) {
        resetVoiceDsp(*voice);
        voice->playing = false;
        voice->pendingStartOffset = 0;
    }
    // Flags last for one tick: channels set them, this method uses them up. Clearing them here
    // keeps a start or stop from being repeated on the next tick.
    voice->changeFlags = 0;
    // A voice that no longer sounds goes back to the pool; a new note on the channel takes another.
    if (!voice->playing)
        freeVoiceWhenSilent(voice);
}

} // namespace

const CodecDescription* getItCodecDescription() {
    return moduleCodecDescription<ItCodec>("IT", kCodecTypeIt);
}

} // namespace vireo
