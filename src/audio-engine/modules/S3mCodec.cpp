// The Scream Tracker 3 module codec: a header with parapointers (offsets in 16-byte units) to instruments
// and packed patterns, up to 32 file channels mapped to song channels, unsigned sample data, effects A-X.
// The song plays on the shared module player.

#include "audio-engine/modules/ModulePlayer.h"

#include "audio-engine/AudioEngineFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace vireo {

namespace {

// The fixed header ends with the 32 channel settings at bytes 64 to 95, so the order list starts
// right after these 96 bytes.
constexpr uint32_t kS3mHeaderBytes = 96;
constexpr uint32_t kS3mSignatureOffset = 44;
constexpr char kS3mSignature[4] = {'S', 'C', 'R', 'M'};
// loadInstrument asks for this many bytes from the instrument's offset. Its last read is the name,
// at bytes 48 to 75, so one size test covers every field.
constexpr uint32_t kS3mInstrumentBytes = 80;
constexpr int32_t kS3mTagKind = 9;
// This is the value in a cell, not in the file. open turns the file's 254 into 255 and the file's
// 255 (no note) into 0. Packed notes come out at 194 or less, so they cannot collide with it.
constexpr uint8_t kS3mNoteOff = 255;
constexpr uint8_t kS3mPanTableFollows = 252;
// Pieces (samples per channel) in which stereo data is interleaved.
constexpr uint32_t kS3mStereoPiece = 512;

// Effect letters as numbers (A = 1).
enum S3mEffect : uint8_t {
    // The numbers must stay in this unbroken order, because open copies the file's effect byte
    // into the cell as it is and the switches compare it with these names.
    kS3mEffectA = 1,
    kS3mEffectB,
    kS3mEffectC,
    kS3mEffectD,
    kS3mEffectE,
    kS3mEffectF,
    kS3mEffectG,
    kS3mEffectH,
    kS3mEffectI,
    kS3mEffectJ,
    kS3mEffectK,
    kS3mEffectL,
    kS3mEffectM,
    kS3mEffectN,
    kS3mEffectO,
    kS3mEffectP,
    kS3mEffectQ,
    kS3mEffectR,
    kS3mEffectS,
    kS3mEffectT,
    kS3mEffectU,
    kS3mEffectV,
    kS3mEffectW,
    kS3mEffectX
};

// open unpacks the whole file into the shared player's orders, samples and patterns. The hooks
// then work on its cells: byte 0 note, 1 instrument, 2 volume plus one, 3 effect, 4 parameter,
// with 0 for an absent note, instrument or volume. rowNote and rowEffect apply a row, and
// tickEffect carries on from the memories rowEffect left in the channel. rowEffect undoes parts of
// what rowNote did, so rowNote has to come first.
class S3mCodec : public ModulePlayer {
public:
    AudioEngineResult open(uint32_t mode, const AudioSoundCreateInfo* info);

    // rowNote asks this to decide whether a new note takes over the voice's period or only becomes
    // the target of a slide.
    bool isTonePortamento(uint8_t effect) const override {
        return effect == kS3mEffectG || effect == kS3mEffectL;
    }
    bool isTremolo(uint8_t effect) const override { return effect == kS3mEffectR; }
    float volumeScale() const override { return float(globalVolume) * kS3mVolumeScale; }
    void rowNote(ModuleChannel* channel, ModuleVoice* voice, const uint8_t* cell) override;
    void rowEffect(ModuleChannel* channel, ModuleVoice* voice, const uint8_t* cell) override;
    void tickEffect(ModuleChannel* channel, ModuleVoice* voice) override;

private:
    void tremorStep(ModuleChannel* channel, ModuleVoice* voice);
    AudioEngineResult loadInstrument(const ModuleVector<uint8_t>& bytes, uint32_t index, uint32_t offset);
};

// The voice parameter is left unnamed because the note may allocate a voice for the channel. The
// voice is looked up again where it is needed.
void S3mCodec::rowNote(ModuleChannel* channel, ModuleVoice*, const uint8_t* cell) {
    const uint8_t note = cell[0];
    if (note == kS3mNoteOff) {
        // A note off only takes the volume to 0 and leaves the voice's period and flags alone. An
        // instrument or volume byte in the same cell still sets the volume below.
        voiceOf(channel)->volume = 0;
    } else if (note != 0) {
        if (!channel->voice)
            allocateVoice(channel, nullptr);
        ModuleVoice* voice = voiceOf(channel);
        channel->note = note;
        // The period is remembered even when the row slides, since G and L in rowEffect copy it
        // into portaTarget.
        channel->notePeriod = notePeriodFor(note, sampleOf(channel)->c2Rate);
        // The channel must be an element of the channels array, as its distance from the start is
        // the index. Each note goes back to the channel's initial pan, so an earlier pan effect
        // does not outlast it.
        voice->panValue = initialChannelPan[channel - channels];
        if (!isTonePortamento(cell[3]))
            voice->period = channel->notePeriod;
        // An assignment, not an OR, so flags left from before are dropped. For G and L, rowEffect
        // takes the start away again.
        voice->changeFlags = kVoiceStart;
    }
    ModuleVoice* voice = voiceOf(channel);
    // An instrument byte works without a note too: it brings back the default volume and restarts
    // the tremor, but does not start the voice.
    if (cell[1]) {
        voice->volume = sampleOf(channel)->defaultVolume;
        channel->tremorCounter = 0;
        // Waveform numbers of 4 and above let the oscillator run on across notes; lower ones start
        // it again.
        if (channel->vibratoWaveform < 4)
            channel->vibratoPosition = 0;
        if (channel->tremoloWaveform < 4)
            channel->tremoloPosition = 0;
    }
    // The cell holds the volume plus one, so 1 means volume 0, 65 means 64, and 0 means no volume.
    // This comes after the instrument's default so that the explicit volume wins.
    if (cell[2])
        voice->volume = std::min(64, cell[2] - 1);
}

// Runs from both rowEffect and tickEffect, so the counter goes on across rows. With parameter
// 0x21, tremorOn is 3 and tremorOff is 2: counts 0 to 2 sound, 3 and 4 are silent, then the
// counter returns to 0.
void S3mCodec::tremorStep(ModuleChannel* channel, ModuleVoice* voice) {
    // The silence goes into volumeDelta and not into the volume, which therefore is still there
    // when the next sounding phase begins.
    if (channel->tremorCounter >= channel->tremorOn)
        voice->volumeDelta = -voice->volume;
    channel->tremorCounter += 1;
    if (channel->tremorCounter >= channel->tremorOn + channel->tremorOff)
        channel->tremorCounter = 0;
    voice->changeFlags |= kVoiceVolumeChanged;
}

// Applies what happens once per row and stores parameters for tickEffect. In most slides a
// parameter of 0 means "as before", so it must not overwrite the memory.
void S3mCodec::rowEffect(ModuleChannel* channel, ModuleVoice* voice, const uint8_t* cell) {
    const uint8_t parameter = cell[4];
    const uint8_t high = parameter >> 4;
    const uint8_t low = parameter & 0x0F;
    switch (cell[3]) {
    case kS3mEffectA:
        if (parameter)
            ticksPerRow = parameter;
        break;
    case kS3mEffectB:
        // A target past the last order falls back to the first one, which keeps pendingOrder
        // inside the list.
        pendingOrder = parameter < orderCount ? parameter : 0;
        pendingRow = 0;
        // The flag is handed to patternBreak, so a C handled after this one knows that the row has
        // already chosen an order.
        jumpedThisRow = true;
        break;
    case kS3mEffectC:
        // The parameter is read as two decimal digits: 0x32 means row 32, not 50.
        patternBreak(high * 10 + low, jumpedThisRow);
        break;
    // Fine slides act once, here. 0x3F adds 3 and 0xF3 subtracts 3; 0xFF counts as upward because
    // the low nibble is tested first. Plain slides such as 0x30 or 0x03 belong to tickEffect.
    case kS3mEffectD: {
        if (parameter)
            channel->volumeSlideMemory = parameter;
        uint8_t m = channel->volumeSlideMemory;
        if ((m & 0x0F) == 0x0F)
            voice->volume += m >> 4;
        else if ((m >> 4) == 0x0F)
            voice->volume -= m & 0x0F;
        // With fast slides a plain slide also moves the volume on the row itself: 0x30 adds 3 and
        // 0x03 subtracts 3.
        if (fastVolumeSlides) {
            if ((m & 0x0F) == 0)
                voice->volume += m >> 4;
            if (m < 16)
                voice->volume -= m & 0x0F;
        }
        // The steps above may leave the range, so the clamp comes once, after all of them.
        voice->volume = std::clamp(voice->volume, 0, 64);
        break;
    }
    // E raises the period, which lowers the pitch, and F does the opposite; both share one memory.
    // Values from 0xF0 move four units per step and those from 0xE0 one unit: 0xF2 gives 8, 0xE2
    // gives 2. Smaller values are left to tickEffect, which tests for the same limit.
    case kS3mEffectE:
    case kS3mEffectF: {
        if (parameter)
            channel->portaMemory = parameter;
        uint8_t m = channel->portaMemory;
        int32_t sign = cell[3] == kS3mEffectE ? 1 : -1;
        if (m >= 0xF0)
            voice->period += sign * (m & 0x0F) * 4;
        else if (m >= 0xE0)
            voice->period += sign * (m & 0x0F);
        break;
    }
    case kS3mEffectG:
        if (parameter)
            channel->portaSpeed = parameter;
        // The target is the period rowNote has just worked out, or that of the last note if the
        // row has none.
        channel->portaTarget = channel->notePeriod;
        // rowNote has asked for a start; taking it back lets the sounding sample run on while its
        // pitch slides.
        voice->changeFlags &= uint8_t(~(kVoiceStart | kVoicePeriodChanged));
        break;
    // The two nibbles are remembered apart, so 0x40 changes the speed and keeps the depth.
    case kS3mEffectH:
    case kS3mEffectU:
        if (high)
            channel->vibratoSpeed = high;
        if (low)
            channel->vibratoDepth = low;
        break;
    case kS3mEffectI:
        if (parameter) {
            // Both phases are stored one longer than their nibble, so neither can be empty once a
            // parameter has been given.
            channel->tremorOn = uint8_t(high + 1);
            channel->tremorOff = uint8_t(low + 1);
        }
        tremorStep(channel, voice);
        break;
    case kS3mEffectJ:
        if (parameter)
            channel->arpeggioMemory = parameter;
        break;
    // K shares its memory with D and L. Its vibrato has no parameter of its own and goes on with
    // the speed and depth of an earlier H or U.
    case kS3mEffectK:
        if (parameter)
            channel->volumeSlideMemory = parameter;
        break;
    // The parameter belongs to the volume slide; the pitch slide uses the portaSpeed an earlier G
    // stored.
    case kS3mEffectL:
        if (parameter)
            channel->volumeSlideMemory = parameter;
        channel->portaTarget = channel->notePeriod;
        voice->changeFlags &= uint8_t(~(kVoiceStart | kVoicePeriodChanged));
        break;
    case kS3mEffectO: {
        // The offset counts in steps of 256, so 0x10 starts at 4096. There is no memory here: a
        // parameter of 0 is the sample's beginning.
        uint32_t offset = uint32_t(parameter) * 256;
        if (offset < sampleOf(channel)->playableEnd()) {
            voice->pendingStartOffset = offset;
        } else {
            // An offset beyond what can be played must not start the note, so the start becomes a
            // stop.
            voice->changeFlags &= uint8_t(~kVoiceStart);
            voice->changeFlags |= kVoiceStop;
        }
        break;
    }
    case kS3mEffectQ:
        // Code and interval are stored together. A parameter such as 0x30 sets the interval to 0,
        // which tickEffect takes as no retrigger.
        if (parameter) {
            channel->retrigVolumeCode = high;
            channel->retrigInterval = low;
        }
        break;
    case kS3mEffectR:
        if (high)
            channel->tremoloSpeed = high;
        if (low)
            channel->tremoloDepth = low;
        break;
    case kS3mEffectS:
        switch (high) {
        // This writes the rate into the sample, not the channel, so later notes of other channels
        // with the same instrument get it as well. The index is tested because a channel can hold
        // an instrument the song does not have.
        case 0x2:
            if (channel->instrument < samples.size())
                finetuneToC2Rate(low, &samples[channel->instrument].c2Rate);
            break;
        case 0x3:
            channel->vibratoWaveform = low;
            break;
        case 0x4:
            channel->tremoloWaveform = low;
            break;
        case 0x8:
            voice->panValue = low * 16;
            voice->changeFlags |= kVoicePanChanged;
            break;
        case 0xA:
            // The two halves of the range change places: 0 to 7 become 8 to 15 and the reverse. So
            // 0 gives 128, 8 gives 0 and 15 gives 112.
            voice->panValue = (low < 8 ? low + 8 : low - 8) * 16;
            voice->changeFlags |= kVoicePanChanged;
            break;
        case 0xB:
            patternLoop(channel, low);
            break;
        // The note is delayed, so the voice gets back its saved volume and period and loses the
        // row's flags. tickEffect plays the note when its tick comes.
        case 0xD:
            voice->volume = channel->savedVolume;
            voice->period = channel->savedPeriod;
            voice->changeFlags &=
                uint8_t(~(kVoicePeriodChanged | kVoicePanChanged | kVoiceVolumeChanged | kVoiceStart));
            break;
        case 0xE:
            // Counted in ticks: with 6 ticks per row, 0xE2 holds the row for 12 more.
            extraRowTicks = low * ticksPerRow;
            break;
        default:
            break;
        }
        break;
    case kS3mEffectT:
        // Parameters below 32 are ignored and leave the tempo as it is.
        if (parameter >= 32)
            setTempo(parameter);
        break;
    case kS3mEffectV:
        globalVolume = std::min<int32_t>(parameter, 64);
        break;
    case kS3mEffectX:
        voice->panValue = parameter * 2;
        voice->changeFlags |= kVoicePanChanged;
        break;
    default:
        break;
    }
}

// Continues the row's effect from the channel's stored effect and memories. Changes made to
// voice->period stay, while periodDelta shifts the pitch without touching it.
void S3mCodec::tickEffect(ModuleChannel* channel, ModuleVoice* voice) {
    const uint8_t parameter = channel->parameter;
    const uint8_t high = parameter >> 4;
    const uint8_t low = parameter & 0x0F;
    switch (channel->effect) {
    case kS3mEffectD:
        volumeSlideTick(channel);
        break;
    case kS3mEffectE:
        // Values from 0xE0 up are the fine slides, already done on the row. The others move four
        // units per step, so 0x10 adds 64 on each tick.
        if (channel->portaMemory < 0xE0) {
            voice->period += channel->portaMemory * 4;
            voice->changeFlags |= kVoicePeriodChanged;
        }
        break;
    case kS3mEffectF:
        if (channel->portaMemory <= 0xDF) {
            voice->period -= channel->portaMemory * 4;
            // A period of 0 or less is no pitch, so the voice is stopped.
            voice->changeFlags |= voice->period > 0 ? kVoicePeriodChanged : kVoiceStop;
        }
        break;
    case kS3mEffectG:
        tonePortamentoTick(channel);
        break;
    case kS3mEffectH:
        vibratoTick(channel, false);
        break;
    case kS3mEffectI:
        tremorStep(channel, voice);
        break;
    case kS3mEffectJ:
        if (channel->arpeggioMemory) {
            // Three ticks make a cycle. With 0x47 the note sounds plain, then 4 semitones up, then
            // 7.
            int32_t step = tick % 3 == 1   ? channel->arpeggioMemory >> 4
                           : tick % 3 == 2 ? channel->arpeggioMemory & 0x0F
                                           : 0;
            uint32_t rate = sampleOf(channel)->c2Rate;
            // The delta is the distance between two note periods, so a period that slides have
            // already moved keeps its own offset.
            voice->periodDelta =
                step ? notePeriodFor(channel->note + step, rate) - notePeriodFor(channel->note, rate) : 0;
            voice->changeFlags |= kVoicePeriodChanged;
        }
        break;
    case kS3mEffectK:
        vibratoTick(channel, false);
        volumeSlideTick(channel);
        break;
    case kS3mEffectL:
        tonePortamentoTick(channel);
        volumeSlideTick(channel);
        break;
    case kS3mEffectQ:
        // The interval is tested first, since a remainder by 0 is undefined. An interval of 3
        // fires on the ticks that are multiples of 3.
        if (channel->retrigInterval != 0 && tick % channel->retrigInterval == 0) {
            static const int8_t kAdd[16] = {0, -1, -2, -4, -8, -16, 0, 0, 0, 1, 2, 4, 8, 16, 0, 0};
            uint8_t code = channel->retrigVolumeCode;
            if (code == 6)
                voice->volume = 0;
            else if (code == 7)
                voice->volume /= 2;
            else if (code == 15)
                voice->volume *= 2;
            else
                voice->volume += kAdd[code & 15];
            // Adding or doubling can leave the range: volume 60 with code 13 gives 76, which
            // becomes 64.
            voice->volume = std::clamp(voice->volume, 0, 64);
            voice->panValue = initialChannelPan[channel - channels];
            // A retrigger is a fresh start of the note, so the pitch returns to notePeriod and
            // whatever slides or arpeggio did to it is dropped.
            voice->period = channel->notePeriod;
            voice->periodDelta = 0;
            voice->changeFlags |= kVoiceVolumeChanged | kVoicePanChanged | kVoicePeriodChanged | kVoiceStart;
        }
        break;
    case kS3mEffectR:
        tremoloTick(channel, true);
        break;
    case kS3mEffectS:
        if (high == 0xC && tick == low) {
            // The cut is a volume of 0. The voice itself is not stopped, so a later volume can
            // bring it back.
            voice->volume = 0;
            voice->changeFlags |= kVoiceVolumeChanged;
        } else if (high == 0xD) {
            // On the delayed tick this repeats what rowNote does for a note, in the same order:
            // instrument defaults first, then pan and period, then the volume column, which has
            // the last word.
            if (tick == low) {
                if (!channel->voice)
                    allocateVoice(channel, nullptr);
                // The parameter may not be the voice that was just allocated, so it is replaced
                // before anything is written.
                voice = voiceOf(channel);
                if (channel->rowHasInstrument) {
                    voice->volume = sampleOf(channel)->defaultVolume;
                    if (channel->vibratoWaveform < 4)
                        channel->vibratoPosition = 0;
                    if (channel->tremoloWaveform < 4)
                        channel->tremoloPosition = 0;
                    channel->tremorCounter = 0;
                    voice->changeFlags |= kVoiceVolumeChanged;
                }
                voice->panValue = initialChannelPan[channel - channels];
                voice->period = channel->notePeriod;
                voice->periodDelta = 0;
                voice->changeFlags |= kVoicePeriodChanged | kVoicePanChanged;
                if (channel->rowVolumeColumn) {
                    voice->volume = std::min(64, channel->rowVolumeColumn - 1);
                    voice->changeFlags |= kVoiceVolumeChanged;
                }
                voice->changeFlags |= kVoiceStart;
            } else {
                // On the other ticks the flags are cleared again, so that the row's note cannot
                // start at the wrong time.
                voice->changeFlags &=
                    uint8_t(~(kVoiceVolumeChanged | kVoicePeriodChanged | kVoicePanChanged | kVoiceStart));
            }
        }
        break;
    case kS3mEffectU:
        vibratoTick(channel, true);
        break;
    default:
        break;
    }
}

// Fills the slot samples[index], which open must have created. A header outside the file is an
// error, but missing sample data only shortens the sample.
AudioEngineResult S3mCodec::loadInstrument(const ModuleVector<uint8_t>& bytes, uint32_t index,
                                           uint32_t offset) {
    ModuleSample& sample = samples[index];
    // The sum is made in 64 bits so that it cannot wrap.
    if (uint64_t(offset) + kS3mInstrumentBytes > bytes.size())
        return kAudioResultEndOfFile;
    const uint8_t* header = &bytes[offset];
    // The data position is 24 bits wide, its top byte stored ahead of the lower two, and counts
    // 16-byte units. Top byte 0x01 with 0x0200 gives 0x10200 units, or byte 0x102000.
    uint32_t dataOffset = (uint32_t(header[13]) << 16 | moduleLe16(header + 14)) * 16;
    uint32_t length = moduleLe32(header + 16);
    uint32_t loopBegin = moduleLe32(header + 20);
    uint32_t loopEnd = moduleLe32(header + 24);
    sample.defaultVolume = std::min<int32_t>(header[28], 64);
    uint8_t flags = header[31];
    sample.c2Rate = moduleLe16(header + 32);
    // One byte more than the 28 copied, so the text is terminated even if the file fills the whole
    // field.
    char name[29] = {};
    std::memcpy(name, header + 48, 28);
    char tagName[32];
    std::snprintf(tagName, sizeof tagName, "Sample name %02u", index);
    AudioEngineResult result = addTag(kS3mTagKind, tagName, name, 28, kTagDataText, false);
    if (result != kAudioResultOk)
        return result;
    const bool stereo = flags & 2;
    const bool wide = flags & 4;
    sample.channels = stereo ? 2 : 1;
    // Bytes for one moment of all channels. Dividing by it below leaves room for both halves of a
    // stereo sample.
    const uint32_t frameBytes = (wide ? 2u : 1u) * (stereo ? 2u : 1u);
    // A length the file cannot hold is cut to the data the file has (a huge length sizes nothing).
    uint64_t available = dataOffset < bytes.size() ? (bytes.size() - dataOffset) / frameBytes : 0;
    if (length > available)
        length = uint32_t(available);
    // A loop needs its flag, more than 2 frames and a start inside the data. Its end is cut to the
    // sample: start 900 and end 1200 in 1000 frames leave a loop of 100.
    if ((flags & 1) && loopEnd > loopBegin && loopEnd - loopBegin > 2 && loopBegin < length) {
        sample.loopStart = loopBegin;
        sample.loopLength = std::min(loopEnd, length) - loopBegin;
        sample.loopMode = kSampleLoopNormal;
    } else {
        sample.loopStart = 0;
        sample.loopLength = length;
        sample.loopMode = kSampleLoopOff;
    }
    sample.frames = length;
    // Must come before the address of the data is taken: when dataOffset lies outside the file,
    // the length has been cut to 0.
    if (length == 0)
        return kAudioResultOk;
    sample.pcm.assign(size_t(length) * sample.channels, 0);
    const uint8_t* data = &bytes[dataOffset];
    // Turns unsigned data into signed 16-bit values by flipping the top bit. In 8-bit data 0x80
    // becomes 0, 0xFF becomes 32512 and 0x00 becomes -32768.
    auto valueAt = [&](size_t element) -> int16_t {
        if (wide)
            return int16_t(moduleLe16(data + element * 2) ^ 0x8000);
        return int16_t(int8_t(data[element] ^ 0x80) * 256);
    };
    if (!stereo) {
        for (uint32_t k = 0; k < length; ++k)
            sample.pcm[k] = valueAt(k);
    } else {
        // All left samples, then all right ones; interleaved piece by piece.
        for (uint32_t start = 0; start < length; start += kS3mStereoPiece) {
            // The last piece may be shorter: 1300 frames are done as 512, 512 and 276.
            uint32_t count = std::min(kS3mStereoPiece, length - start);
            for (uint32_t k = 0; k < count; ++k) {
                sample.pcm[size_t(start + k) * 2] = valueAt(start + k);
                sample.pcm[size_t(start + k) * 2 + 1] = valueAt(size_t(length) + start + k);
            }
        }
    }
    return kAudioResultOk;
}

AudioEngineResult S3mCodec::open(uint32_t mode, const AudioSoundCreateInfo* info) {
    if (!state.file || state.file->flags == 0)
        return kAudioResultUnsupportedFormat;
    enterMemoryContext();
    soundType = kCodecTypeS3m;
    state.subsoundCount = 0;
    state.waveFormats = nullptr;
    ModuleVector<uint8_t> bytes;
    AudioEngineResult result = moduleReadWholeFile(&state, &bytes);
    if (result != kAudioResultOk)
        return result;
    // The size is tested first, which makes the signature and all the header reads below it valid.
    if (bytes.size() < kS3mHeaderBytes ||
        std::memcmp(&bytes[kS3mSignatureOffset], kS3mSignature, sizeof kS3mSignature) != 0)
        return kAudioResultUnsupportedFormat;
    speedScale = 1.0f;
    panSeparation = kModulePanSeparation;
    initialTicksPerRow = 6;
    initialTempo = 125;
    restartPosition = 0;
    std::memcpy(songName, bytes.data(), 28);
    songName[28] = 0;
    const uint32_t fileOrders = moduleLe16(&bytes[32]);
    // Read as signed, so a count of 0x8000 or more turns negative and is refused below.
    const int32_t instrumentCount = int16_t(moduleLe16(&bytes[34]));
    const uint32_t filePatterns = moduleLe16(&bytes[36]);
    const uint16_t flags = moduleLe16(&bytes[38]);
    const uint16_t version = moduleLe16(&bytes[40]);
    // Either the flag or a version whose low 12 bits are 0x300, such as 0x1300, turns on the extra
    // slide step in rowEffect.
    fastVolumeSlides = (flags & 0x40) || (version & 0x0FFF) == 0x300;
    initialGlobalVolume = std::min<int32_t>(bytes[48], 64);
    initialTicksPerRow = int8_t(bytes[49]);
    initialTempo = bytes[50];
    const uint8_t masterVolume = bytes[51];
    const bool panTableFollows = bytes[53] == kS3mPanTableFollows;
    if (instrumentCount < 0)
        return kAudioResultUnsupportedFormat;

    int32_t channelOfFileChannel[32];
    channelCount = 0;
    for (int32_t i = 0; i < 32; ++i) {
        uint8_t setting = bytes[64 + i];
        channelOfFileChannel[i] = -1;
        // Only settings below 16 are used channels, and they are numbered without gaps. Settings
        // 0, 255, 8 map to 0, -1, 1, with the first panned to 0 and the second song channel to
        // 255.
        if (setting < 16) {
            channelOfFileChannel[i] = channelCount;
            initialChannelPan[channelCount] = setting > 7 ? 255 : 0;
            channelCount += 1;
        }
    }
    result =
        addTag(kS3mTagKind, "Number of channels", &channelCount, sizeof channelCount, kTagDataInteger, false);
    if (result != kAudioResultOk)
        return result;

    const uint64_t ordersEnd = kS3mHeaderBytes + uint64_t(fileOrders);
    const uint64_t pointersEnd = ordersEnd + 2 * (uint64_t(instrumentCount) + filePatterns);
    // Orders, instrument pointers, pattern pointers and the optional pan table follow each other,
    // so this one test covers all the pointer and table reads below.
    if (pointersEnd + (panTableFollows ? 32 : 0) > bytes.size())
        return kAudioResultEndOfFile;
    orderList.clear();
    int32_t highest = -1;
    for (uint32_t i = 0; i < fileOrders; ++i) {
        uint8_t entry = bytes[kS3mHeaderBytes + i];
        // Entries 254 and 255 are markers, not patterns. Orders 0, 1, 254, 2, 255 become 0, 1, 2
        // with a count of 3.
        if (entry >= 254)
            continue;
        if (orderList.size() < 256)
            orderList.push_back(entry);
        highest = std::max<int32_t>(highest, entry);
    }
    orderCount = int32_t(orderList.size());
    // The list is filled up to 256 entries after orderCount has taken the real length.
    orderList.resize(256, 0);
    const uint8_t* pointers = &bytes[ordersEnd];
    if (panTableFollows) {
        // An entry counts only if bit 0x10 is set and its channel is used. The low nibble becomes
        // the high one, so 0x1C gives pan 192.
        const uint8_t* table = &bytes[pointersEnd];
        for (int32_t i = 0; i < 32; ++i)
            if ((table[i] & 0x10) && channelOfFileChannel[i] >= 0)
                initialChannelPan[channelOfFileChannel[i]] = uint8_t(table[i] << 4);
    }
    // Without the top bit the song is mono. This comes after the table so that it overrides every
    // pan set before.
    if (!(masterVolume & 0x80))
        for (int32_t i = 0; i < channelCount; ++i)
            initialChannelPan[i] = 0x80;

    sampleCount = instrumentCount;
    samples.assign(size_t(instrumentCount), ModuleSample());
    for (int32_t i = 0; i < instrumentCount; ++i) {
        result = loadInstrument(bytes, uint32_t(i), uint32_t(moduleLe16(pointers + 2 * i)) * 16);
        if (result != kAudioResultOk)
            return result;
    }

    // An order may name a pattern the file does not hold. Counting up to the highest one gives
    // such orders an empty pattern to play.
    patternCount = std::max<int32_t>(int32_t(filePatterns), highest + 1);
    patterns.assign(size_t(patternCount), ModulePattern());
    for (int32_t p = 0; p < patternCount; ++p) {
        ModulePattern& pattern = patterns[p];
        pattern.rows = kModuleRowsPerPattern;
        pattern.cells.assign(size_t(kModuleRowsPerPattern) * size_t(channelCount) * kModuleCellBytes, 0);
        if (uint32_t(p) >= filePatterns)
            continue;
        uint32_t offset = uint32_t(moduleLe16(pointers + 2 * (size_t(instrumentCount) + size_t(p)))) * 16;
        // A pointer of 0 stands for an empty pattern, whose cells are already zero.
        if (offset == 0)
            continue;
        if (uint64_t(offset) + 2 > bytes.size())
            return kAudioResultEndOfFile;
        // The two bytes skipped are the packed size. The loop does not need it: it ends when all
        // rows are closed, and tests each read against the file's end.
        size_t at = offset + 2;
        int32_t r = 0;
        while (r < kModuleRowsPerPattern) {
            if (at >= bytes.size())
                return kAudioResultEndOfFile;
            uint8_t what = bytes[at++];
            if (what == 0) {
                r += 1;
                continue;
            }
            // The top three bits tell what follows. 0xE5 is file channel 5 with all 5 bytes: note
            // and instrument, volume, effect and parameter. They are tested together, so the reads
            // below need no checks.
            size_t need = ((what & 0x20) ? 2 : 0) + ((what & 0x40) ? 1 : 0) + ((what & 0x80) ? 2 : 0);
            if (at + need > bytes.size())
                return kAudioResultEndOfFile;
            int32_t target = channelOfFileChannel[what & 0x1F];
            uint8_t cell[kModuleCellBytes] = {};
            if (what & 0x20) {
                uint8_t note = bytes[at];
                // The high nibble is the octave and the low one the semitone, with 1 added to keep
                // 0 for "no note": 0x45 gives 4 * 12 + 5 + 1 = 54.
                cell[0] = note == 254   ? kS3mNoteOff
                          : note == 255 ? 0
                                        : uint8_t((note >> 4) * 12 + (note & 15) + 1);
                cell[1] = bytes[at + 1];
                at += 2;
            }
            if (what & 0x40)
                cell[2] = uint8_t(std::min<int32_t>(bytes[at++], 64) + 1);
            if (what & 0x80) {
                cell[3] = bytes[at];
                cell[4] = bytes[at + 1];
                at += 2;
            }
            // Entries of unused channels are decoded but dropped here. Their bytes have to be
            // consumed, or the rest of the pattern would be read out of step.
            if (target >= 0)
                std::memcpy(
                    &pattern.cells[(size_t(r) * size_t(channelCount) + size_t(target)) * kModuleCellBytes],
                    cell, sizeof cell);
        }
    }
    return finishOpen(mode, info);
}

} // namespace

const CodecDescription* getS3mCodecDescription() {
    return moduleCodecDescription<S3mCodec>("S3M", kCodecTypeS3m);
}

} // namespace vireo
