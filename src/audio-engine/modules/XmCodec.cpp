// The extended module codec: a header with the song's orders, variable-length packed patterns,
// instruments with up to 16 delta-coded samples chosen by note, linear or Amiga periods, a volume column
// and effects 0-9 and A-X. The song plays on the shared module player.

#include "audio-engine/modules/ModulePlayer.h"

#include "audio-engine/AudioEngineFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace vireo {

namespace {

// There is no terminating zero, so the comparison in open goes by sizeof.
constexpr char kXmIdentification[17] = {'E', 'x', 't', 'e', 'n', 'd', 'e', 'd', ' ',
                                        'M', 'o', 'd', 'u', 'l', 'e', ':', ' '};
// The header size stored in the file counts from here, so the patterns begin at 60 plus that size.
constexpr uint32_t kXmHeaderStart = 60;
constexpr uint32_t kXmMostRows = 256;
// Samples beyond this number are not loaded, but loadInstruments still walks over their headers
// and data to find the next instrument.
constexpr uint32_t kXmSamplesPerInstrument = 16;
constexpr uint32_t kXmSampleHeaderBytes = 40;
constexpr int32_t kXmTagKind = 9;
// The value in a cell. The file writes a key off as 97, which loadPatterns translates.
constexpr uint8_t kXmKeyOff = 255;
// Linear periods: frequency 8363 x 2 ^ ((base - period) x scale).
constexpr double kXmLinearBase = 4608.0;
// An octave is 768 period units and a semitone 64.
constexpr double kXmLinearScale = 1.0 / 768.0;
// With global volume and voice volume both at 64, the product with this scale is 1.
constexpr float kXmVolumeScale = 1.0f / (64.0f * 64.0f);

// The instrument header's fields after the keymap, from the instrument's start.
constexpr size_t kXmVolumeEnvelopeAt = 129;
// Each envelope takes 48 bytes, 12 nodes of 4, which is the distance between these offsets.
constexpr size_t kXmPanEnvelopeAt = 177;
constexpr size_t kXmEnvelopeFieldsAt = 225;
constexpr size_t kXmInstrumentFieldsEnd = 241;
constexpr int32_t kXmEnvelopeMostNodes = 12;
// Fade volume of a voice whose key is down, and the envelopes' outputs before their first tick.
constexpr int32_t kXmFadeFull = 0x10000;
constexpr int32_t kXmVolumeEnvelopeStart = 64;
// The middle of the 0 to 64 range: voicePan subtracts it, so this output leaves the pan where it
// is.
constexpr int32_t kXmPanEnvelopeStart = 32;
constexpr uint8_t kXmEffectKeyOff = 20;

// The samples of all instruments lie in one list. An instrument owns the run of sampleCount
// entries from firstSample, and its keymap holds numbers within that run.
struct XmInstrument {
    // Indexed by the cell's note minus one, so it covers notes 1 to 96.
    uint8_t keymap[96] = {};
    int32_t firstSample = 0;
    int32_t sampleCount = 0;
    ModuleEnvelope volumeEnvelope;
    ModuleEnvelope panEnvelope;
    // Stored doubled, per tick of a keyed-off voice, out of kXmFadeFull.
    int32_t fadeout = 0;
    uint8_t vibratoType = 0;
    uint8_t vibratoSweep = 0;
    uint8_t vibratoDepth = 0;
    uint8_t vibratoRate = 0;
};

// The effect memories only this format has.
struct XmChannelMemory {
    // The extra-fine slides keep one memory for each direction, so a parameter with a zero low
    // nibble repeats the last step of its own direction.
    uint8_t extraFineUp = 0;
    uint8_t extraFineDown = 0;
    uint8_t globalVolumeSlide = 0;
};

// open reads the header and lets loadPatterns and then loadInstruments walk through the file. In
// playback rowNote picks the sample and period, rowEffect applies or undoes parts of that and
// stores memories, and tickEffect goes on from them. voiceTick moves the envelopes, the fade and
// the instrument's own vibrato, whose results voiceLevelFactor and voicePan turn into level and
// pan. The cells have the bytes note, instrument, volume column, effect and parameter.
class XmCodec : public ModulePlayer {
public:
    AudioEngineResult open(uint32_t mode, const AudioSoundCreateInfo* info);

    // For effects 3 and 5 rowNote keeps the current sample and period and only works out the
    // target.
    bool isTonePortamento(uint8_t effect) const override { return effect == 3 || effect == 5; }
    bool isTremolo(uint8_t effect) const override { return effect == 7; }
    float volumeScale() const override { return float(globalVolume) * kXmVolumeScale; }
    // Linear period 4608 gives 8363, and 3840, one octave up, gives 16726. The other branch
    // divides by the period as an unsigned number, so the period must be above 0.
    double frequencyOfPeriod(int32_t period) const override {
        if (linearPeriods)
            return std::floor(8363.0 * std::pow(2.0, (kXmLinearBase - double(period)) * kXmLinearScale));
        return double(kModulePeriodClock / uint32_t(period));
    }
    void rowNote(ModuleChannel* channel, ModuleVoice* voice, const uint8_t* cell) override;
    void rowEffect(ModuleChannel* channel, ModuleVoice* voice, const uint8_t* cell) override;
    void tickEffect(ModuleChannel* channel, ModuleVoice* voice) override;
    void voiceTick(ModuleChannel* channel, ModuleVoice* voice) override;
    // Both parts are 1 at full level. An envelope output of 32 and a fade volume of 0x8000
    // together give a quarter.
    float voiceLevelFactor(const ModuleVoice& voice) const override {
        return float(voice.volumeEnvelope.output) / 64.0f * float(voice.fadeVolume) / float(kXmFadeFull);
    }
    int32_t voicePan(const ModuleVoice& voice) const override;
    // Without this a restarted song would take up slides remembered from its previous run.
    void restartFormat() override { memories.fill(XmChannelMemory()); }

    // The period of a note index (0-based, relative note applied) with the sample's fine-tune.
    int32_t periodOf(int32_t noteIndex, int32_t finetune) const;

    ModuleVector<XmInstrument> instruments;
    // Indexed by the channel's place in the channels array.
    std::array<XmChannelMemory, kModuleMaxChannels> memories{};
    bool linearPeriods = false;

private:
    // Returns null when the channel's instrument number lies outside the song, so callers have to
    // test the result.
    const XmInstrument* instrumentOf(const ModuleChannel* channel) const {
        return channel->instrument < instruments.size() ? &instruments[channel->instrument] : nullptr;
    }
    // The instrument's part of a row with an instrument byte: envelopes, fade-out and vibrato start over.
    void restartInstrument(ModuleVoice* voice);
    void setVolumeEnvelopePosition(ModuleChannel* channel, ModuleVoice* voice, int32_t position);
    void tremorStep(ModuleChannel* channel, ModuleVoice* voice);
    AudioEngineResult loadPatterns(const ModuleVector<uint8_t>& bytes, size_t* at, uint32_t filePatterns);
    AudioEngineResult loadInstruments(const ModuleVector<uint8_t>& bytes, size_t at, uint32_t count);
    void volumeColumnRow(ModuleChannel* channel, ModuleVoice* voice, uint8_t column);
};

// Relative notes and arpeggio steps can lead outside the playable notes, so the index is clamped
// here and callers need not do it. The clamp also bounds the table reads at noteIndex + 2.
int32_t XmCodec::periodOf(int32_t noteIndex, int32_t finetune) const {
    noteIndex = std::clamp(noteIndex, 0, 119);
    // Each note is 64 units and the fine-tune is halved into them: index 48 gives 4608, and with a
    // fine-tune of 64 it gives 4576.
    if (linearPeriods)
        return 7680 - noteIndex * 64 - finetune / 2;
    int32_t base = periodTableEntry(noteIndex + 1);
    int32_t neighbour =
        finetune < 0 && noteIndex > 0 ? periodTableEntry(noteIndex) : periodTableEntry(noteIndex + 2);
    int32_t difference = std::abs(neighbour - base);
    return base + (finetune < 0 ? finetune * difference / 128 : -finetune * difference / 128);
}

// Applies the part of the volume column that acts once per row; tickEffect handles the kinds that
// move on every tick. The high nibble chooses the command.
void XmCodec::volumeColumnRow(ModuleChannel* channel, ModuleVoice* voice, uint8_t column) {
    uint8_t low = column & 0x0F;
    switch (column >> 4) {
    case 0x1:
    case 0x2:
    case 0x3:
    case 0x4:
    case 0x5:
        // Values from 0x10 set the volume directly: 0x10 is 0, 0x50 is 64, and the rest of the 0x5
        // group is held at 64.
        voice->volume = std::min(64, column - 16);
        voice->changeFlags |= kVoiceVolumeChanged;
        break;
    case 0x7:
    case 0x9:
        voice->volume = std::min(64, voice->volume + low);
        voice->changeFlags |= kVoiceVolumeChanged;
        break;
    // Only the speed is set here; the column's 0xB command is the one that runs the vibrato.
    case 0xA:
        channel->vibratoSpeed = low;
        break;
    case 0xB:
        channel->vibratoDepth = low;
        break;
    case 0xC:
        voice->panValue = low * 16;
        voice->changeFlags |= kVoicePanChanged;
        break;
    // This and the next case move the pan by a single step on the row, down or up, and stop at the
    // edges.
    case 0xD:
        voice->panValue = std::max(0, voice->panValue - low);
        voice->changeFlags |= kVoicePanChanged;
        break;
    case 0xE:
        voice->panValue = std::min(255, voice->panValue + low);
        voice->changeFlags |= kVoicePanChanged;
        break;
    case 0xF:
        // The nibble is scaled by 16, so the largest speed is 240 and still fits the byte. A zero
        // keeps the earlier speed.
        if (low)
            channel->portaSpeed = uint8_t(low * 16);
        break;
    default:
        break;
    }
}

// The voice parameter is unused, as the note may allocate a voice. The order matters: sample
// first, then period, then the instrument byte's defaults, then the volume column and last the key
// off, each able to override what came before.
void XmCodec::rowNote(ModuleChannel* channel, ModuleVoice*, const uint8_t* cell) {
    const uint8_t note = cell[0];
    const bool portamento = isTonePortamento(cell[3]);
    // With a tone portamento the sounding sample must stay, so a new one is chosen only for a
    // plain note.
    if (note != 0 && note != kXmKeyOff && !portamento) {
        channel->note = note;
        // Stands for "no sample" until the lookup succeeds. It lies outside the sample list, so
        // the bounds test of effect 14 in rowEffect rejects it.
        channel->sampleIndex = INT32_MAX;
        // The limit of 96 keeps note - 1 inside the keymap.
        if (channel->instrument < instruments.size() && note <= 96) {
            const XmInstrument& instrument = instruments[channel->instrument];
            uint8_t which = instrument.keymap[note - 1];
            // With firstSample 5, a keymap entry of 2 means sample 7. An entry the instrument has
            // no sample for leaves the channel without one.
            if (which < instrument.sampleCount)
                channel->sampleIndex = instrument.firstSample + which;
        }
    }
    if (note != 0 && note != kXmKeyOff) {
        // Only a newly allocated voice gets the initial pan and fresh envelopes here. A voice that
        // already exists keeps them until an instrument byte restarts it.
        if (!channel->voice && allocateVoice(channel, nullptr) == kAudioResultOk) {
            channel->voice->panValue = initialChannelPan[channel - channels];
            restartInstrument(channel->voice);
        }
        ModuleVoice* voice = voiceOf(channel);
        const ModuleSample* sample = sampleOf(channel);
        // Cells count notes from 1 and periodOf from 0. Note 49 with no relative note is index 48,
        // period 4608 in linear mode. The result is stored for slides too, as effects 3 and 5 take
        // their target from it.
        channel->notePeriod = periodOf(sample->relativeNote + note - 1, sample->finetune);
        if (!portamento)
            voice->period = channel->notePeriod;
        // This replaces all the flags, so the steps that add flags for this row follow after it.
        voice->changeFlags = kVoiceStart;
        // Waveforms numbered 4 and above keep their position across notes.
        if (channel->vibratoWaveform < 4)
            channel->vibratoPosition = 0;
        if (channel->tremoloWaveform < 4)
            channel->tremoloPosition = 0;
    }
    ModuleVoice* voice = voiceOf(channel);
    // An instrument byte needs no note: alone it brings back the sample's volume and pan and
    // restarts the envelopes while the sound runs on.
    if (cell[1]) {
        const ModuleSample* sample = sampleOf(channel);
        voice->volume = sample->defaultVolume;
        voice->panValue = sample->pan;
        channel->tremorCounter = 0;
        restartInstrument(voice);
    }
    // Comes after the sample's defaults, so that a volume or pan in the column replaces them.
    if (cell[2])
        volumeColumnRow(channel, voice, cell[2]);
    // A key off releases the sustain and starts the fade-out; without a volume envelope it silences the
    // note at once.
    if (note == kXmKeyOff || cell[3] == kXmEffectKeyOff) {
        // Must come after restartInstrument, which clears keyOff, or a row with both an instrument
        // byte and a key off would keep sounding.
        voice->keyOff = true;
        voice->changeFlags |= kVoiceVolumeChanged;
    }
}

void XmCodec::restartInstrument(ModuleVoice* voice) {
    // These are the outputs in force until the first step: full volume and, on the next line,
    // centred pan.
    voice->volumeEnvelope.restart(kXmVolumeEnvelopeStart);
    voice->panEnvelope.restart(kXmPanEnvelopeStart);
    voice->fadeVolume = kXmFadeFull;
    voice->keyOff = false;
    voice->autoVibratoPosition = 0;
    // The sweep counts up from 0, so the automatic vibrato fades in again after each restart.
    voice->autoVibratoSweep = 0;
    voice->changeFlags |= kVoiceVolumeChanged | kVoicePanChanged;
}

// Moves everything that belongs to the instrument rather than to an effect. The vibrato is added
// to periodDelta, so this has to follow tickEffect within a tick, because the arpeggio there
// assigns that field.
void XmCodec::voiceTick(ModuleChannel* channel, ModuleVoice* voice) {
    const XmInstrument* instrument = instrumentOf(channel);
    // The scratch voice and channels without a valid instrument have no envelopes to move.
    if (voice == &scratchVoice || !instrument)
        return;
    // Envelopes, fade-out and global volume move every tick, so the level is worked out every tick.
    voice->changeFlags |= kVoiceVolumeChanged;
    if (instrument->volumeEnvelope.on())
        moduleEnvelopeStep(instrument->volumeEnvelope, voice->volumeEnvelope, voice->keyOff);
    else if (voice->keyOff)
        voice->volumeEnvelope.output = 0;
    if (instrument->panEnvelope.on()) {
        moduleEnvelopeStep(instrument->panEnvelope, voice->panEnvelope, voice->keyOff);
        voice->changeFlags |= kVoicePanChanged;
    }
    // The fade runs only once the key is up, and stops at 0. With a fadeout of 1024 a voice takes
    // 64 ticks from 0x10000 to silence. A fadeout of 0 never fades.
    if (voice->keyOff)
        voice->fadeVolume = std::max(0, voice->fadeVolume - instrument->fadeout);
    // Without depth there is no vibrato, so the position and the sweep stay where they are.
    if (instrument->vibratoDepth == 0)
        return;
    const int32_t position = voice->autoVibratoPosition;
    int32_t value = 0;
    switch (instrument->vibratoType & 3) {
    case 0:
        value = moduleFineSine(uint32_t(position));
        break;
    case 1:
        // A square wave over a cycle of 256 positions, high for the first half.
        value = position < 128 ? 64 : -64;
        break;
    case 2:
        // A falling ramp: 0 at position 0, down to -64 at 127, a jump to 64 at 128 and down again
        // towards 0.
        value = (128 - ((position + 128) % 256)) >> 1;
        break;
    default:
        // The rising counterpart: from 0 up to 64 at position 128, then a jump to -64 and up
        // towards 0. Adding 384 keeps the left side of the remainder positive.
        value = (128 - ((384 - position) % 256)) >> 1;
        break;
    }
    value *= instrument->vibratoDepth;
    if (voice->autoVibratoSweep < instrument->vibratoSweep) {
        // The depth grows in proportion to the ticks passed: with a sweep of 10, the first tick
        // gives nothing and the sixth gives half. The comparison above also rules out a division
        // by 0.
        value = value * voice->autoVibratoSweep / instrument->vibratoSweep;
        voice->autoVibratoSweep += 1;
    }
    // Added, not assigned, so that the automatic vibrato and the effect column's vibrato or
    // arpeggio both count. A value of 64 at depth 8 comes to 512, or 8 period units.
    voice->periodDelta += value >> 6;
    // The mask closes the cycle at 256 positions.
    voice->autoVibratoPosition = (position + instrument->vibratoRate) & 255;
    voice->changeFlags |= kVoicePeriodChanged;
}

int32_t XmCodec::voicePan(const ModuleVoice& voice) const {
    const ModuleChannel* channel = voice.owner;
    const XmInstrument* instrument = channel ? instrumentOf(channel) : nullptr;
    if (!instrument || !instrument->panEnvelope.on())
        return voice.panValue;
    // The envelope swings the pan around its place, as far as the nearer edge allows.
    const int32_t pan = std::clamp(voice.panValue, 0, 255);
    // Distance to the nearer edge. Pan 200 leaves 56, so the envelope moves it between 144 and
    // 256; the clamp below turns that last value into 255.
    const int32_t room = 128 - std::abs(pan - 128);
    return std::clamp(pan + (voice.panEnvelope.output - kXmPanEnvelopeStart) * room / 32, 0, 255);
}

// Has no effect without a volume envelope, as there would be nothing to step through.
void XmCodec::setVolumeEnvelopePosition(ModuleChannel* channel, ModuleVoice* voice, int32_t position) {
    const XmInstrument* instrument = instrumentOf(channel);
    if (!instrument || !instrument->volumeEnvelope.on())
        return;
    // The state of the tick before the position, so that this tick's step lands on it; the sustain does
    // not hold a jump.
    voice->volumeEnvelope.restart(kXmVolumeEnvelopeStart);
    // The position is reached by replaying the envelope from its start, one step per tick, so
    // loops are followed as in normal play. Position 0 takes no step at all.
    for (int32_t t = 0; t < position; ++t)
        moduleEnvelopeStep(instrument->volumeEnvelope, voice->volumeEnvelope, true);
}

// Called on the row and on the ticks, so the phases run on across rows. Parameter 0x03 gives
// tremorOn 1 and tremorOff 4: one sounding tick followed by four silent ones.
void XmCodec::tremorStep(ModuleChannel* channel, ModuleVoice* voice) {
    // Only the delta is written, so the voice's own volume comes back when the silent phase ends.
    if (channel->tremorCounter >= channel->tremorOn)
        voice->volumeDelta = -voice->volume;
    channel->tremorCounter = uint8_t(channel->tremorCounter + 1);
    if (channel->tremorCounter >= channel->tremorOn + channel->tremorOff)
        channel->tremorCounter = 0;
    voice->changeFlags |= kVoiceVolumeChanged;
}

// Effects 0 to 9 have their own numbers and letters count on from 10, so 16 is G, 27 is R and 33
// is X. What acts once per row is done here. Where an effect continues on the ticks, mostly just
// its memory is set.
void XmCodec::rowEffect(ModuleChannel* channel, ModuleVoice* voice, const uint8_t* cell) {
    const uint8_t parameter = cell[4];
    const uint8_t high = parameter >> 4;
    const uint8_t low = parameter & 0x0F;
    switch (cell[3]) {
    // Both directions share one memory, so a 2 with parameter 0 goes on at the speed an earlier 1
    // set.
    case 1:
    case 2:
        if (parameter)
            channel->portaMemory = parameter;
        break;
    case 3:
        if (parameter)
            channel->portaSpeed = parameter;
        channel->portaTarget = channel->notePeriod;
        // rowNote has just asked for a start. Without taking it back the sample would begin again
        // instead of gliding.
        voice->changeFlags &= uint8_t(~(kVoiceStart | kVoicePeriodChanged));
        break;
    case 4:
        if (high)
            channel->vibratoSpeed = high;
        if (low)
            channel->vibratoDepth = low;
        break;
    // The parameter is the volume slide's. The glide uses the portaSpeed that effect 3 or the
    // volume column stored.
    case 5:
        if (parameter)
            channel->volumeSlideMemory = parameter;
        channel->portaTarget = channel->notePeriod;
        voice->changeFlags &= uint8_t(~(kVoiceStart | kVoicePeriodChanged));
        break;
    case 6:
    case 10:
        if (parameter)
            channel->volumeSlideMemory = parameter;
        break;
    case 7:
        if (high)
            channel->tremoloSpeed = high;
        if (low)
            channel->tremoloDepth = low;
        break;
    case 8:
        voice->panValue = parameter;
        voice->changeFlags |= kVoicePanChanged;
        break;
    case 9: {
        // A parameter of 0 repeats the last offset. The unit is 256, so 0x20 starts at 8192.
        if (parameter)
            channel->offsetMemory = parameter;
        uint32_t offset = channel->offsetMemory * 256;
        if (offset < sampleOf(channel)->playableEnd()) {
            voice->pendingStartOffset = offset;
        } else {
            // Starting past the playable end is turned into a stop.
            voice->changeFlags &= uint8_t(~kVoiceStart);
            voice->changeFlags |= kVoiceStop;
        }
        break;
    }
    case 11:
        if (parameter < orderCount) {
            pendingOrder = parameter;
        } else {
            // A target outside the order list goes to the first order and also marks the song as
            // ended, while a valid jump does not.
            pendingOrder = 0;
            songEnded = true;
        }
        pendingRow = 0;
        jumpedThisRow = true;
        break;
    case 12:
        voice->volume = parameter;
        voice->changeFlags |= kVoiceVolumeChanged;
        break;
    case 13:
        // Two decimal digits: 0x25 is row 25. The flag tells patternBreak whether this row has
        // already chosen an order.
        patternBreak(high * 10 + low, jumpedThisRow);
        break;
    case 14:
        switch (high) {
        case 0x1:
            // Fine slides act only on the row, in the same units of four as effects 1 and 2: a
            // nibble of 2 moves the period by 8.
            voice->period -= low * 4;
            break;
        case 0x2:
            voice->period += low * 4;
            break;
        case 0x4:
            channel->vibratoWaveform = low;
            break;
        case 0x5:
            // The cast makes a negative index huge, so one comparison rejects both ends. The new
            // value is written into the sample itself, and other channels playing that sample get
            // it from their next note on.
            if (size_t(channel->sampleIndex) < samples.size())
                samples[size_t(channel->sampleIndex)].finetune = low;
            break;
        case 0x6:
            patternLoop(channel, low);
            break;
        case 0x7:
            channel->tremoloWaveform = low;
            break;
        case 0x8:
            voice->panValue = low * 16;
            voice->changeFlags |= kVoicePanChanged;
            break;
        case 0xA:
            // A single step with no memory: the nibble is used as it is, and 0 changes nothing.
            voice->volume = std::min(64, voice->volume + low);
            break;
        case 0xB:
            voice->volume = std::max(0, voice->volume - low);
            break;
        case 0xD:
            // A delayed note must not be heard yet, so the saved volume and period return and no
            // flag is left. tickEffect starts the note on its tick.
            voice->volume = channel->savedVolume;
            voice->period = channel->savedPeriod;
            voice->changeFlags = 0;
            break;
        case 0xE:
            // The pause is given in rows and stored in ticks: 2 rows at 6 ticks per row are 12.
            extraRowTicks = low * ticksPerRow;
            break;
        default:
            break;
        }
        break;
    case 15:
        // One effect serves two settings: 32 and above is the tempo, 1 to 31 the ticks per row,
        // and 0 is ignored.
        if (parameter >= 32)
            setTempo(parameter);
        else if (parameter > 0)
            ticksPerRow = parameter;
        break;
    case 16:
        globalVolume = std::min<int32_t>(parameter, 64);
        voice->changeFlags |= kVoiceVolumeChanged;
        break;
    case 17:
        if (parameter)
            memories[size_t(channel - channels)].globalVolumeSlide = parameter;
        break;
    case 21:
        setVolumeEnvelopePosition(channel, voice, parameter);
        break;
    case 25:
        if (parameter)
            channel->arpeggioMemory = parameter; // the pan slide's memory
        voice->changeFlags |= kVoicePanChanged;
        break;
    case 27:
        if (parameter) {
            // Both nibbles are replaced together, so a nonzero parameter with a zero low nibble
            // switches the retrigger off.
            channel->retrigVolumeCode = high;
            channel->retrigInterval = low;
        }
        break;
    case 29:
        if (parameter) {
            // Adding 1 gives each phase at least one tick. A parameter of 0 keeps the earlier
            // phases.
            channel->tremorOn = uint8_t(high + 1);
            channel->tremorOff = uint8_t(low + 1);
        }
        tremorStep(channel, voice);
        break;
    case 33: {
        XmChannelMemory& memory = memories[size_t(channel - channels)];
        if (high == 1) {
            if (low)
                memory.extraFineUp = low;
            // One unit per step, a quarter of the fine slide: a nibble of 2 moves the period by 2,
            // not 8. The lower limit keeps the period valid for frequencyOfPeriod.
            voice->period = std::max(1, voice->period - memory.extraFineUp);
        } else if (high == 2) {
            if (low)
                memory.extraFineDown = low;
            voice->period += memory.extraFineDown;
        }
        break;
    }
    default:
        break;
    }
}

// The volume column is worked first and the effect column after it, so one tick can run both, for
// example a volume slide together with a vibrato.
void XmCodec::tickEffect(ModuleChannel* channel, ModuleVoice* voice) {
    const uint8_t parameter = channel->parameter;
    const uint8_t high = parameter >> 4;
    const uint8_t low = parameter & 0x0F;
    auto volumeSlide = [&] {
        uint8_t m = channel->volumeSlideMemory;
        // The upward nibble wins: 0x35 adds 3 and its low nibble is ignored.
        if (m >> 4)
            voice->volume = std::min(64, voice->volume + (m >> 4));
        else
            voice->volume = std::max(0, voice->volume - (m & 0x0F));
        voice->changeFlags |= kVoiceVolumeChanged;
    };
    const uint8_t column = channel->rowVolumeColumn;
    switch (column >> 4) {
    case 0x6:
        voice->volume = std::max(0, voice->volume - (column & 0x0F));
        voice->changeFlags |= kVoiceVolumeChanged;
        break;
    case 0x7:
        voice->volume = std::min(64, voice->volume + (column & 0x0F));
        voice->changeFlags |= kVoiceVolumeChanged;
        break;
    case 0xB:
        // Set again on each tick, so the column's depth holds even if effect 4 on the same row
        // stored another one.
        channel->vibratoDepth = column & 0x0F;
        vibratoTick(channel, false);
        break;
    case 0xF:
        tonePortamentoTick(channel);
        break;
    default:
        break;
    }
    switch (channel->effect) {
    case 0:
        // Effect 0 with parameter 0 is an empty effect column, so it must change nothing.
        if (parameter) {
            // With 0x37 the three ticks of a cycle play the plain note, 3 semitones up and 7 up.
            int32_t step = tick % 3 == 1 ? high : tick % 3 == 2 ? low : 0;
            const ModuleSample* sample = sampleOf(channel);
            // The same 0-based index that rowNote uses. It may leave the range, as periodOf clamps
            // it.
            int32_t index = sample->relativeNote + channel->note - 1;
            // Taking the difference of two note periods leaves the voice's own period, with any
            // slide in it, untouched.
            voice->periodDelta =
                step ? periodOf(index + step, sample->finetune) - periodOf(index, sample->finetune) : 0;
            voice->changeFlags |= kVoicePeriodChanged;
        }
        break;
    case 1:
        // The limit of 56 stops the slide before the period can reach 0.
        voice->period = std::max(56, voice->period - channel->portaMemory * 4);
        voice->changeFlags |= kVoicePeriodChanged;
        break;
    case 2:
        voice->period += channel->portaMemory * 4;
        voice->changeFlags |= kVoicePeriodChanged;
        break;
    case 3:
        tonePortamentoTick(channel);
        break;
    case 4:
        vibratoTick(channel, false);
        break;
    case 5:
        tonePortamentoTick(channel);
        volumeSlide();
        break;
    case 6:
        vibratoTick(channel, false);
        volumeSlide();
        break;
    case 7:
        tremoloTick(channel, false);
        break;
    case 10:
        volumeSlide();
        break;
    case 14:
        // The low nibble is tested before the remainder so that there is no division by 0. Only
        // the start is repeated; volume, pan and period stay.
        if (high == 0x9 && low != 0 && tick % low == 0) {
            voice->changeFlags |= kVoiceStart;
        } else if (high == 0xC && tick == low) {
            // A cut silences the voice without stopping it.
            voice->volume = 0;
            voice->changeFlags |= kVoiceVolumeChanged;
        } else if (high == 0xD) {
            // The delayed tick finishes what rowEffect held back. notePeriod still holds the row's
            // note, although the voice's period was restored.
            if (tick == low) {
                if (!channel->voice)
                    allocateVoice(channel, nullptr);
                // The parameter may be another voice than the one just allocated, so it is
                // replaced first.
                voice = voiceOf(channel);
                voice->period = channel->notePeriod;
                if (channel->rowHasInstrument) {
                    voice->volume = sampleOf(channel)->defaultVolume;
                    voice->panValue = sampleOf(channel)->pan;
                }
                voice->changeFlags |=
                    kVoicePeriodChanged | kVoiceStart | kVoiceVolumeChanged | kVoicePanChanged;
            } else {
                // On the other ticks the flags are cleared, so nothing of the delayed row is heard
                // early.
                voice->changeFlags = 0;
            }
        }
        break;
    case 17: {
        // Changes the volume of the whole song, held between 0 and 64. No voice is marked here,
        // since voiceTick has the level worked out on every tick.
        const uint8_t m = memories[size_t(channel - channels)].globalVolumeSlide;
        if (m >> 4)
            globalVolume = std::min(64, globalVolume + (m >> 4));
        else
            globalVolume = std::max(0, globalVolume - (m & 0x0F));
        break;
    }
    case 29:
        tremorStep(channel, voice);
        break;
    case 25: {
        uint8_t m = channel->arpeggioMemory;
        // The high nibble moves the pan up and wins over the low one, which moves it down.
        if (m >> 4)
            voice->panValue = std::min(255, voice->panValue + (m >> 4));
        else
            voice->panValue = std::max(0, voice->panValue - (m & 0x0F));
        voice->changeFlags |= kVoicePanChanged;
        break;
    }
    case 27:
        if (channel->retrigInterval != 0 && tick % channel->retrigInterval == 0) {
            static const int8_t kAdd[16] = {0, -1, -2, -4, -8, -16, 0, 0, 0, 1, 2, 4, 8, 16, 0, 0};
            uint8_t kind = channel->retrigVolumeCode & 15;
            // Kinds 6, 7, 14 and 15 scale the volume and the others add a table entry. Integer
            // division rounds down: kind 6 turns 50 into 33.
            if (kind == 6)
                voice->volume = voice->volume * 2 / 3;
            else if (kind == 7)
                voice->volume /= 2;
            else if (kind == 14)
                voice->volume = voice->volume * 3 / 2;
            else if (kind == 15)
                voice->volume *= 2;
            else
                voice->volume += kAdd[kind];
            // Doubling or adding can pass 64, and subtracting can go below 0.
            voice->volume = std::clamp(voice->volume, 0, 64);
            voice->changeFlags |= kVoiceVolumeChanged | kVoiceStart;
        }
        break;
    default:
        break;
    }
}

// One envelope of the instrument header: 12 nodes of (tick, value), the node count, and the sustain node,
// loop start and loop end as indexes; fewer than 2 nodes switch it off. Ticks are kept ascending.
void readXmEnvelope(const uint8_t* nodes, uint8_t count, uint8_t sustain, uint8_t loopStart, uint8_t loopEnd,
                    uint8_t type, ModuleEnvelope* envelope) {
    // The limit keeps the loop below inside the 48 bytes that belong to this envelope.
    envelope->nodeCount = std::min<int32_t>(count, kXmEnvelopeMostNodes);
    envelope->flags = 0;
    // The sustain and loop bits count only when the envelope itself is on and has a line to
    // follow, which takes two nodes.
    if (envelope->nodeCount >= 2 && (type & 1))
        envelope->flags =
            uint8_t(kEnvelopeOn | ((type & 2) ? kEnvelopeSustain : 0) | ((type & 4) ? kEnvelopeLoop : 0));
    // The format has a single sustain node, so the range that the shared envelope uses begins and
    // ends on it.
    envelope->sustainStart = envelope->sustainEnd = sustain;
    envelope->loopStart = loopStart;
    envelope->loopEnd = loopEnd;
    uint16_t previous = 0;
    for (int32_t n = 0; n < envelope->nodeCount; ++n) {
        // A tick lower than the one before is raised to it: 0, 20, 10 becomes 0, 20, 20.
        uint16_t tick = std::max(previous, moduleLe16(nodes + n * 4));
        envelope->nodes[n].tick = tick;
        envelope->nodes[n].value = std::min<int32_t>(moduleLe16(nodes + n * 4 + 2), 64);
        previous = tick;
    }
}

// The caller must have made sure that kXmInstrumentFieldsEnd bytes are there from the header on.
// The fields of the two envelopes are interleaved: both node counts, then three indexes for each,
// then both types.
void readInstrumentFields(const uint8_t* header, XmInstrument* instrument) {
    const uint8_t* f = header + kXmEnvelopeFieldsAt;
    readXmEnvelope(header + kXmVolumeEnvelopeAt, f[0], f[2], f[3], f[4], f[8], &instrument->volumeEnvelope);
    readXmEnvelope(header + kXmPanEnvelopeAt, f[1], f[5], f[6], f[7], f[9], &instrument->panEnvelope);
    instrument->vibratoType = f[10];
    instrument->vibratoSweep = f[11];
    instrument->vibratoDepth = f[12];
    instrument->vibratoRate = f[13];
    // Doubled to suit kXmFadeFull: a stored 4096 becomes 8192, which fades a voice out in 8 ticks.
    instrument->fadeout = int32_t(moduleLe16(f + 14)) * 2;
}

// Reads from *at and moves it past the last pattern, where the instruments begin. patternCount
// must be set before and be no smaller than filePatterns.
AudioEngineResult XmCodec::loadPatterns(const ModuleVector<uint8_t>& bytes, size_t* at,
                                        uint32_t filePatterns) {
    patterns.assign(size_t(patternCount), ModulePattern());
    for (uint32_t p = 0; p < filePatterns; ++p) {
        if (*at + 9 > bytes.size())
            return kAudioResultEndOfFile;
        const uint8_t* header = &bytes[*at];
        uint32_t rows = moduleLe16(header + 5);
        uint32_t packedSize = moduleLe16(header + 7);
        *at += 9;
        // Zero rows would leave nothing to play, so both ends of the range are refused.
        if (rows == 0 || rows > kXmMostRows)
            return kAudioResultUnsupportedFormat;
        if (*at + packedSize > bytes.size())
            return kAudioResultEndOfFile;
        ModulePattern& pattern = patterns[p];
        pattern.rows = int32_t(rows);
        pattern.cells.assign(size_t(rows) * size_t(channelCount) * kModuleCellBytes, 0);
        // A packed size of 0 means an empty pattern; its cells have just been zeroed.
        if (packedSize != 0) {
            const uint8_t* data = &bytes[*at];
            size_t read = 0;
            // Cells are stored row by row, one per channel, so a running index is enough. Every
            // read is tested against the pattern's own packed size, which keeps it from running
            // into the next pattern.
            for (size_t c = 0; c < size_t(rows) * size_t(channelCount); ++c) {
                if (read >= packedSize)
                    return kAudioResultEndOfFile;
                uint8_t* cell = &pattern.cells[c * kModuleCellBytes];
                uint8_t first = data[read++];
                // With the top bit set, the first byte is a mask of the fields that follow: 0x83
                // means only note and instrument. Without it, the byte is the note itself and the
                // other four fields follow, hence the mask 0x1E.
                uint8_t present = first & 0x80 ? first : 0x1F;
                if (!(first & 0x80)) {
                    cell[0] = first;
                    present = 0x1E;
                }
                for (int field = 0; field < 5; ++field) {
                    if (!(present & (1 << field)))
                        continue;
                    if (read >= packedSize)
                        return kAudioResultEndOfFile;
                    cell[field] = data[read++];
                }
                // The raw note is translated after unpacking: 97 becomes the key off and anything
                // above is dropped. A raw 255 is therefore no key off, and rowNote sees only 0 to
                // 96 and 255.
                if (cell[0] == 97)
                    cell[0] = kXmKeyOff;
                else if (cell[0] > 97)
                    cell[0] = 0;
                if (cell[1] >= 129)
                    cell[1] = 0;
                // Effects run from 0 to 35, digits and then letters; higher numbers become no
                // effect.
                if (cell[3] > 35)
                    cell[3] = 0;
            }
        }
        *at += packedSize;
    }
    // Patterns that only the order list names are given empty rows, so that an order can always be
    // played.
    for (int32_t p = int32_t(filePatterns); p < patternCount; ++p) {
        patterns[p].rows = kModuleRowsPerPattern;
        patterns[p].cells.assign(size_t(kModuleRowsPerPattern) * size_t(channelCount) * kModuleCellBytes, 0);
    }
    return kAudioResultOk;
}

// For each instrument the file holds a header, then all its sample headers, then all its sample
// data. The position must be moved by the full stored amounts, even for samples that are not kept,
// or the next instrument would be read from the wrong place.
AudioEngineResult XmCodec::loadInstruments(const ModuleVector<uint8_t>& bytes, size_t at, uint32_t count) {
    instruments.assign(count, XmInstrument());
    for (uint32_t i = 0; i < count; ++i) {
        // Bytes 27 and 28 hold the sample count, so 29 bytes are the least an instrument needs.
        if (at + 29 > bytes.size())
            return kAudioResultEndOfFile;
        const size_t start = at;
        const uint32_t headerSize = moduleLe32(&bytes[start]);
        const uint32_t sampleTotal = moduleLe16(&bytes[start + 27]);
        XmInstrument& instrument = instruments[i];
        instrument.firstSample = int32_t(samples.size());
        // An instrument without samples has nothing after its header. Its sampleCount stays 0, so
        // rowNote finds no sample in it.
        if (sampleTotal == 0) {
            at = start + headerSize;
            continue;
        }
        // The keymap ends at byte 129, which has to lie in the file.
        if (start + 29 + 4 + 96 > bytes.size() || headerSize < 29)
            return kAudioResultEndOfFile;
        std::memcpy(instrument.keymap, &bytes[start + 33], 96);
        // A shorter header leaves the defaults: no envelopes, no fade and no vibrato.
        if (headerSize >= kXmInstrumentFieldsEnd && start + kXmInstrumentFieldsEnd <= bytes.size())
            readInstrumentFields(&bytes[start], &instrument);
        // The stored size is used, not the end of the known fields, so extra header bytes are
        // stepped over.
        at = start + headerSize;
        const uint32_t taken = std::min(sampleTotal, kXmSamplesPerInstrument);
        if (at + size_t(sampleTotal) * kXmSampleHeaderBytes > bytes.size())
            return kAudioResultEndOfFile;
        // Kept for every sample, including those not taken, because the data loop below needs all
        // the lengths to step over the data.
        ModuleVector<uint32_t> lengths;
        ModuleVector<bool> wide;
        for (uint32_t s = 0; s < sampleTotal; ++s) {
            const uint8_t* h = &bytes[at + size_t(s) * kXmSampleHeaderBytes];
            uint32_t length = moduleLe32(h);
            uint32_t loopStart = moduleLe32(h + 4);
            uint32_t loopLength = moduleLe32(h + 8);
            uint8_t type = h[14];
            lengths.push_back(length);
            wide.push_back(type & 0x10);
            if (s >= taken)
                continue;
            ModuleSample sample;
            sample.defaultVolume = std::min<int32_t>(h[12], 64);
            sample.finetune = int8_t(h[13]);
            sample.pan = h[15];
            sample.relativeNote = int8_t(h[16]);
            // The file gives lengths and loop points in bytes, and they are divided here into
            // sample units.
            const uint32_t bytesPerSample = (type & 0x10) ? 2 : 1;
            const uint32_t divisor = (type & 0x20) ? 2 : 1;
            sample.frames = length / bytesPerSample;
            uint32_t loopType = type & 3;
            // A loop type without a loop length counts as no loop, and the whole sample becomes
            // the played range.
            if (loopType == 0 || loopLength == 0) {
                sample.loopStart = 0;
                sample.loopLength = sample.frames;
                sample.loopMode = kSampleLoopOff;
            } else {
                sample.loopStart = loopStart / bytesPerSample / divisor;
                sample.loopLength = loopLength / bytesPerSample / divisor;
                // Type 2 runs back and forth; types 1 and 3 run forward.
                sample.loopMode = loopType == 2 ? kSampleLoopBidirectional : kSampleLoopNormal;
                // A loop that starts outside the sample is dropped, and one that ends outside is
                // shortened.
                if (sample.loopStart >= sample.frames) {
                    sample.loopStart = 0;
                    sample.loopLength = sample.frames;
                    sample.loopMode = kSampleLoopOff;
                } else {
                    sample.loopLength = std::min(sample.loopLength, sample.frames - sample.loopStart);
                }
            }
            // One byte more than the 22 copied, which keeps the text terminated.
            char name[23] = {};
            std::memcpy(name, h + 18, 22);
            char tagName[32];
            // The number is the sample's place in the whole song, taken before it is added to the
            // list, so it counts on across instruments from 0.
            std::snprintf(tagName, sizeof tagName, "Sample name %02u", uint32_t(samples.size()));
            AudioEngineResult result = addTag(kXmTagKind, tagName, name, 22, kTagDataText, false);
            if (result != kAudioResultOk)
                return result;
            samples.push_back(std::move(sample));
        }
        instrument.sampleCount = int32_t(taken);
        // Steps over all the headers, not just the ones taken.
        at += size_t(sampleTotal) * kXmSampleHeaderBytes;
        // The data of every sample, in order, delta-coded; a short read leaves the rest silent.
        for (uint32_t s = 0; s < sampleTotal; ++s) {
            const size_t available = at < bytes.size() ? bytes.size() - at : 0;
            const uint32_t length = lengths[s];
            if (s < taken) {
                ModuleSample& sample = samples[size_t(instrument.firstSample) + s];
                // A length the file cannot hold is cut to the data there is (it sizes nothing).
                const size_t fileFrames = available / (wide[s] ? 2 : 1);
                // The loop was checked against the stated length. Once the sample is shortened it
                // has to be checked again, or it could reach past the data.
                if (sample.frames > fileFrames) {
                    sample.frames = uint32_t(fileFrames);
                    if (sample.loopStart >= sample.frames) {
                        sample.loopStart = 0;
                        sample.loopLength = sample.frames;
                        sample.loopMode = kSampleLoopOff;
                    } else {
                        sample.loopLength = std::min(sample.loopLength, sample.frames - sample.loopStart);
                    }
                }
                sample.pcm.assign(sample.frames, 0);
                if (wide[s]) {
                    // Each value is the difference from the one before. The sum must wrap in 16
                    // bits: 30000 and then 30000 more gives -5536.
                    int16_t sum = 0;
                    for (uint32_t k = 0; k < sample.frames && size_t(k) * 2 + 1 < available; ++k) {
                        sum = int16_t(sum + int16_t(moduleLe16(&bytes[at + size_t(k) * 2])));
                        sample.pcm[k] = sum;
                    }
                } else {
                    // 8-bit data wraps in 8 bits before it is scaled: 100 and then 100 more gives
                    // -56, stored as -14336.
                    int8_t sum = 0;
                    for (uint32_t k = 0; k < sample.frames && k < available; ++k) {
                        sum = int8_t(sum + int8_t(bytes[at + k]));
                        sample.pcm[k] = int16_t(sum * 256);
                    }
                }
            }
            // Moves by the length in the file rather than by the frames kept, and no further than
            // the file's end.
            at += std::min<size_t>(length, available);
        }
    }
    return kAudioResultOk;
}

AudioEngineResult XmCodec::open(uint32_t mode, const AudioSoundCreateInfo* info) {
    if (!state.file || !state.file->canSeek())
        return kAudioResultUnsupportedFormat;
    enterMemoryContext();
    soundType = kCodecTypeXm;
    state.subsoundCount = 0;
    state.waveFormats = nullptr;
    ModuleVector<uint8_t> bytes;
    AudioEngineResult result = moduleReadWholeFile(&state, &bytes);
    if (result != kAudioResultOk)
        return result;
    // The minimum covers the fields up to byte 79 and a full list of 256 orders from byte 80, so
    // no read before the patterns needs its own test.
    if (bytes.size() < kXmHeaderStart + 20 + 256 ||
        std::memcmp(bytes.data(), kXmIdentification, sizeof kXmIdentification) != 0 || bytes[37] != 0x1A)
        return kAudioResultUnsupportedFormat;
    panSeparation = kModulePanSeparation;
    speedScale = 1.0f;
    initialGlobalVolume = 64;
    std::memcpy(songName, &bytes[17], 20);
    songName[20] = 0;
    const uint32_t headerSize = moduleLe32(&bytes[60]);
    // The counts are read as signed, so 0x8000 and above turn negative and are refused below.
    const int32_t songLength = int16_t(moduleLe16(&bytes[64]));
    restartPosition = int16_t(moduleLe16(&bytes[66]));
    const int32_t fileChannels = int16_t(moduleLe16(&bytes[68]));
    const uint32_t filePatterns = moduleLe16(&bytes[70]);
    const int32_t instrumentCount = int16_t(moduleLe16(&bytes[72]));
    linearPeriods = moduleLe16(&bytes[74]) & 1;
    initialTicksPerRow = int16_t(moduleLe16(&bytes[76]));
    initialTempo = moduleLe16(&bytes[78]);
    if (fileChannels < 1 || fileChannels > kModuleMaxChannels || instrumentCount < 0 || songLength < 0 ||
        filePatterns > 256)
        return kAudioResultUnsupportedFormat;
    channelCount = fileChannels;
    result =
        addTag(kXmTagKind, "Number of channels", &channelCount, sizeof channelCount, kTagDataInteger, false);
    if (result != kAudioResultOk)
        return result;
    // More orders than the list can hold are cut off.
    orderCount = std::min(songLength, 256);
    orderList.assign(256, 0);
    int32_t highest = -1;
    for (int32_t i = 0; i < orderCount; ++i) {
        orderList[i] = bytes[80 + size_t(i)];
        highest = std::max<int32_t>(highest, orderList[i]);
    }
    // A restart outside the song means starting from the first order; this also covers an empty
    // order list.
    if (restartPosition < 0 || restartPosition >= orderCount)
        restartPosition = 0;
    // Channels begin in the centre, since in this format pan comes from the samples and the
    // effects.
    for (int32_t i = 0; i < channelCount; ++i)
        initialChannelPan[i] = 128;
    // Covers the patterns in the file and also any that only an order names.
    patternCount = std::max<int32_t>(highest + 1, int32_t(filePatterns));
    // The stored size decides where the patterns begin, so a longer header is stepped over.
    size_t at = size_t(kXmHeaderStart) + headerSize;
    result = loadPatterns(bytes, &at, filePatterns);
    if (result != kAudioResultOk)
        return result;
    // Relies on loadPatterns having moved the position to the first instrument, so the two calls
    // cannot be swapped.
    result = loadInstruments(bytes, at, uint32_t(instrumentCount));
    if (result != kAudioResultOk)
        return result;
    // The header gives no total of samples; it is known only after all instruments are loaded.
    sampleCount = int32_t(samples.size());
    return finishOpen(mode, info);
}

// One tick of the song, with its rows' notes and effects applied: what the music channel's update runs.
AudioEngineResult xmAdvanceMusicTick(CodecState* state) {
    // A state that does not yield an XmCodec gives null and is answered with an error instead of a
    // tick.
    auto* codec = CodecInstance::fromStateAs<XmCodec>(state);
    return codec ? moduleRefusingOutOfMemory([codec] { return codec->playTick(); })
                 : kAudioResultInvalidParameter;
}

} // namespace

const CodecDescription* getXmCodecDescription() {
    // Passes the tick function along with the codec, which is how the music channel's update
    // reaches it.
    return moduleCodecDescription<XmCodec>("XM", kCodecTypeXm, xmAdvanceMusicTick);
}

} // namespace vireo
