// The Amiga tracker module codec: 31 samples of signed 8-bit PCM, 64-row patterns of 4-byte cells over
// 1-32 channels, big-endian lengths in 16-bit words. The song plays on the shared module player.

#include "audio-engine/modules/ModulePlayer.h"

#include "audio-engine/AudioEngineFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace vireo {

namespace {

// The fixed offsets follow from each other: a 20-byte title and 31 headers of 30 bytes end at 950,
// the 128 orders from 952 end at the tag at 1080, and its 4 bytes lead to the patterns at 1084.
// Changing one moves the rest.
constexpr uint32_t kModSampleCount = 31;
constexpr uint32_t kModSampleHeaderBytes = 30;
constexpr uint32_t kModSongLengthOffset = 950;
constexpr uint32_t kModOrderListOffset = 952;
constexpr uint32_t kModOrderListBytes = 128;
constexpr uint32_t kModTagOffset = 1080;
constexpr uint32_t kModPatternOffset = 1084;
constexpr int32_t kModMostChannels = 32;
constexpr int32_t kModTagKind = 9;

bool modTagDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}

// The channel count the tag at 1080 names, or 0 when it names none.
int32_t modChannelsOfTag(const uint8_t* tag) {
    // The tag has no terminator in the file, so exactly four bytes are compared.
    static const char* const kFourChannelTags[] = {"M.K.", "M!K!", "FLT4"};
    for (const char* known : kFourChannelTags)
        if (std::memcmp(tag, known, 4) == 0)
            return 4;
    if (std::memcmp(tag, "6CHN", 4) == 0)
        return 6;
    if (std::memcmp(tag, "OCTA", 4) == 0 || std::memcmp(tag, "FLT8", 4) == 0)
        return 8;
    // One digit comes before "CHN" and two before "CH": "8CHN" gives 8 and "16CH" gives 16. "0CHN"
    // gives 0, the same as an unknown tag, and open refuses both.
    if (modTagDigit(tag[0]) && std::memcmp(tag + 1, "CHN", 3) == 0)
        return tag[0] - '0';
    if (modTagDigit(tag[0]) && modTagDigit(tag[1]) && std::memcmp(tag + 2, "CH", 2) == 0)
        return (tag[0] - '0') * 10 + (tag[1] - '0');
    return 0;
}

// open turns the file into the player's tables, with each cell unpacked to note, instrument, a
// zero, effect and parameter. rowNote and rowEffect then apply a row's cell, and tickEffect
// carries its effect on from tick to tick. They act on a voice by changing its values and raising
// changeFlags. rowEffect relies on the period and start flag that rowNote has left.
class ModCodec : public ModulePlayer {
public:
    AudioEngineResult open(uint32_t mode, const AudioSoundCreateInfo* info);

    // triggerNote asks this too, so an effect listed here keeps the voice's current period when a
    // new note arrives.
    bool isTonePortamento(uint8_t effect) const override { return effect == 3 || effect == 5; }
    bool isTremolo(uint8_t effect) const override { return effect == 7; }
    float volumeScale() const override { return kModVolumeScale; }
    void rowNote(ModuleChannel* channel, ModuleVoice* voice, const uint8_t* cell) override;
    void rowEffect(ModuleChannel* channel, ModuleVoice* voice, const uint8_t* cell) override;
    void tickEffect(ModuleChannel* channel, ModuleVoice* voice) override;

private:
    void triggerNote(ModuleChannel* channel, uint8_t note);
};

// Prepares a note on the channel's voice, allocating one first if the channel has none. notePeriod
// takes the new pitch in every case, while the voice's own period follows only when no slide is to
// lead there.
void ModCodec::triggerNote(ModuleChannel* channel, uint8_t note) {
    if (!channel->voice)
        allocateVoice(channel, nullptr);
    ModuleVoice* voice = voiceOf(channel);
    const ModuleSample* sample = sampleOf(channel);
    channel->note = note;
    channel->notePeriod = notePeriodFor(note, sample->c2Rate);
    voice->panValue = initialChannelPan[channel - channels];
    if (!isTonePortamento(channel->effect))
        voice->period = channel->notePeriod;
    // This is an assignment, not an OR: changes flagged before the note are dropped. Effects 3 and
    // 5 clear the start flag again in rowEffect.
    voice->changeFlags = kVoiceStart;
    // Waveforms 4 and up carry their position over from note to note; the lower ones start again
    // at 0.
    if (channel->vibratoWaveform < 4)
        channel->vibratoPosition = 0;
    if (channel->tremoloWaveform < 4)
        channel->tremoloPosition = 0;
}

// Note and instrument act independently: an instrument without a note still resets the volume to
// the sample's default. The voice is looked up through the channel, because triggerNote may just
// have allocated it.
void ModCodec::rowNote(ModuleChannel* channel, ModuleVoice*, const uint8_t* cell) {
    if (cell[0])
        triggerNote(channel, cell[0]);
    if (cell[1])
        voiceOf(channel)->volume = sampleOf(channel)->defaultVolume;
}

void ModCodec::rowEffect(ModuleChannel* channel, ModuleVoice* voice, const uint8_t* cell) {
    const uint8_t effect = cell[3];
    const uint8_t parameter = cell[4];
    const uint8_t high = parameter >> 4;
    const uint8_t low = parameter & 0x0F;
    switch (effect) {
    case 0x3:
        // A zero parameter keeps the speed of an earlier slide.
        if (parameter)
            channel->portaSpeed = parameter;
        channel->portaTarget = channel->notePeriod;
        // Without the start flag the sample plays on, and the pitch is left to tonePortamentoTick
        // to move towards portaTarget.
        voice->changeFlags &= uint8_t(~(kVoiceStart | kVoicePeriodChanged));
        break;
    case 0x4:
        // Each half of the parameter has its own memory: 0x30 sets speed 3 and leaves the depth as
        // it was.
        if (high)
            channel->vibratoSpeed = high;
        if (low)
            channel->vibratoDepth = low;
        break;
    case 0x5:
        channel->portaTarget = channel->notePeriod;
        voice->changeFlags &= uint8_t(~(kVoiceStart | kVoicePeriodChanged));
        break;
    case 0x7:
        if (high)
            channel->tremoloSpeed = high;
        if (low)
            channel->tremoloDepth = low;
        voice->changeFlags &= uint8_t(~kVoiceVolumeChanged);
        break;
    case 0x8:
        voice->panValue = parameter * 2;
        voice->changeFlags |= kVoicePanChanged;
        break;
    case 0x9: {
        // Zero repeats the last offset. The unit is 256 frames, so 0x10 starts at frame 4096.
        if (parameter)
            channel->offsetMemory = parameter;
        uint32_t offset = channel->offsetMemory * 256;
        uint32_t end = sampleOf(channel)->playableEnd();
        // An offset past the playable part falls back to its last frame: 4096 with an end of 3000
        // gives 2999. An empty sample gives 0 rather than wrapping below zero.
        voice->pendingStartOffset = offset < end ? offset : (end > 0 ? end - 1 : 0);
        break;
    }
    case 0xB:
        // An order outside the song leads back to order 0. jumpedThisRow lets a pattern break
        // handled later know that a jump came first.
        pendingOrder = parameter < orderCount ? parameter : 0;
        pendingRow = 0;
        jumpedThisRow = true;
        break;
    case 0xC:
        voice->volume = parameter;
        break;
    case 0xD:
        // The parameter holds two decimal digits: 0x32 means row 32, not 50.
        patternBreak(high * 10 + low, jumpedThisRow);
        break;
    case 0xE:
        switch (high) {
        case 0x1:
            voice->period -= low * 4;
            break;
        case 0x2:
            voice->period += low * 4;
            break;
        case 0x4:
            channel->vibratoWaveform = low;
            break;
        // This retunes the sample itself, so later notes on any channel that plays it use the new
        // rate. The voice's current period is not touched.
        case 0x5:
            if (channel->instrument < samples.size())
                finetuneToC2Rate(low, &samples[channel->instrument].c2Rate);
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
            voice->volume = std::min(64, voice->volume + low);
            break;
        case 0xB:
            voice->volume = std::max(0, voice->volume - low);
            break;
        // A delayed note must not be heard yet: the saved volume and period come back and every
        // change is dropped. tickEffect starts the note when its tick comes.
        case 0xD:
            voice->volume = channel->savedVolume;
            voice->period = channel->savedPeriod;
            voice->changeFlags = 0;
            break;
        case 0xE:
            // The row is lengthened by whole rows' worth of ticks: a value of 2 at 6 ticks a row
            // adds 12.
            extraRowTicks = low * ticksPerRow;
            break;
        default:
            break;
        }
        break;
    case 0xF:
        // One effect sets two things: 32 and up is the tempo, 1 to 31 the ticks per row, and 0
        // changes nothing.
        if (parameter >= 32)
            setTempo(parameter);
        else if (parameter > 0)
            ticksPerRow = parameter;
        break;
    default:
        break;
    }
}

// Works from the effect and parameter stored in the channel, not from the cell. Each change needs
// its flag raised alongside the new value.
void ModCodec::tickEffect(ModuleChannel* channel, ModuleVoice* voice) {
    const uint8_t parameter = channel->parameter;
    const uint8_t high = parameter >> 4;
    const uint8_t low = parameter & 0x0F;
    // A non-zero high half wins: 0x35 raises the volume by 3 and ignores the 5. The result stays
    // within 0 to 64.
    auto volumeSlide = [&] {
        if (parameter > 15)
            voice->volume = std::min(64, voice->volume + high);
        else
            voice->volume = std::max(0, voice->volume - low);
        voice->changeFlags |= kVoiceVolumeChanged;
    };
    switch (channel->effect) {
    case 0x0:
        if (parameter) {
            uint32_t rate = sampleOf(channel)->c2Rate;
            // Ticks cycle through the note, the note plus the high half and the note plus the low
            // half: 0x47 plays +0, +4, +7. The difference goes to periodDelta, so the base period
            // survives the effect.
            int32_t step = tick % 3 == 1 ? high : tick % 3 == 2 ? low : 0;
            voice->periodDelta =
                step ? notePeriodFor(channel->note + step, rate) - notePeriodFor(channel->note, rate) : 0;
            voice->changeFlags |= kVoicePeriodChanged;
        }
        break;
    case 0x1:
        // The upward slide stops at period 56, which keeps the period from reaching zero or below.
        voice->period = std::max(56, voice->period - parameter * 4);
        voice->changeFlags |= kVoicePeriodChanged;
        break;
    case 0x2:
        voice->period += parameter * 4;
        voice->changeFlags |= kVoicePeriodChanged;
        break;
    case 0x3:
        tonePortamentoTick(channel);
        break;
    case 0x4:
        vibratoTick(channel, false);
        break;
    case 0x5:
        // The parameter belongs to the volume slide here; the portamento runs on the speed
        // remembered from effect 3.
        tonePortamentoTick(channel);
        volumeSlide();
        break;
    case 0x6:
        vibratoTick(channel, false);
        volumeSlide();
        break;
    case 0x7:
        tremoloTick(channel, false);
        break;
    case 0xA:
        volumeSlide();
        break;
    case 0xE:
        // The test for zero guards the remainder. A value of 3 restarts the sample on ticks
        // divisible by 3.
        if (high == 0x9 && low != 0 && tick % low == 0) {
            voice->changeFlags |= kVoiceStart | kVoiceVolumeChanged | kVoicePanChanged;
        } else if (high == 0xC && tick == low) {
            voice->volume = 0;
            voice->changeFlags |= kVoiceVolumeChanged;
        } else if (high == 0xD) {
            if (tick == low) {
                if (!channel->voice)
                    allocateVoice(channel, nullptr);
                // The voice passed in may predate the allocation above, so it is fetched again
                // before being written to.
                voice = voiceOf(channel);
                if (channel->rowHasInstrument) {
                    voice->volume = sampleOf(channel)->defaultVolume;
                    voice->changeFlags |= kVoiceVolumeChanged;
                }
                voice->panValue = initialChannelPan[channel - channels];
                voice->period = channel->notePeriod;
                voice->changeFlags |= kVoicePeriodChanged | kVoicePanChanged | kVoiceStart;
            } else {
                // On every other tick the flags are cleared, so neither a start nor a volume or
                // pitch change gets out.
                voice->changeFlags &= uint8_t(~(kVoiceVolumeChanged | kVoicePeriodChanged | kVoiceStart));
            }
        }
        break;
    default:
        break;
    }
}

// Parses in file order, since each step needs sizes from the one before: the tag gives the
// channels, the order list the pattern count, and both together the place of the sample data.
AudioEngineResult ModCodec::open(uint32_t mode, const AudioSoundCreateInfo* info) {
    if (!state.file || !state.file->canSeek())
        return kAudioResultUnsupportedFormat;
    enterMemoryContext();
    soundType = kCodecTypeMod;
    state.subsoundCount = 0;
    state.waveFormats = nullptr;
    ModuleVector<uint8_t> bytes;
    AudioEngineResult result = moduleReadWholeFile(&state, &bytes);
    if (result != kAudioResultOk)
        return result;
    // From here on, the header, order list and tag can be read at their fixed offsets without
    // further checks.
    if (bytes.size() < kModPatternOffset)
        return kAudioResultUnsupportedFormat;
    channelCount = modChannelsOfTag(&bytes[kModTagOffset]);
    if (channelCount < 1 || channelCount > kModMostChannels)
        return kAudioResultUnsupportedFormat;
    result =
        addTag(kModTagKind, "Number of channels", &channelCount, sizeof channelCount, kTagDataInteger, false);
    if (result != kAudioResultOk)
        return result;
    panSeparation = kModulePanSeparation;
    speedScale = 1.0f;
    loopForever = true;
    sampleCount = int32_t(kModSampleCount);
    initialTicksPerRow = 6;
    initialTempo = 125;
    patternCount = 0;
    restartPosition = 0;
    std::memcpy(songName, bytes.data(), 20);
    songName[20] = 0;

    samples.assign(kModSampleCount, ModuleSample());
    uint64_t totalSampleBytes = 0;
    for (uint32_t i = 0; i < kModSampleCount; ++i) {
        // The last header, i = 30, begins at 920 and ends at 950, where the song length stands.
        const uint8_t* header = &bytes[20 + i * kModSampleHeaderBytes];
        char name[23] = {};
        for (int k = 0; k < 22; ++k)
            name[k] = header[k] < 32 ? 0 : char(header[k]);
        char tagName[32];
        std::snprintf(tagName, sizeof tagName, "Sample name %02u", i);
        result = addTag(kModTagKind, tagName, name, 22, kTagDataText, false);
        if (result != kAudioResultOk)
            return result;
        ModuleSample& sample = samples[i];
        // Lengths are stored in 16-bit words; with 8-bit samples, twice that is the number of
        // frames.
        uint32_t length = uint32_t(moduleBe16(header + 22)) * 2;
        finetuneToC2Rate(header[24], &sample.c2Rate);
        sample.defaultVolume = std::min<int32_t>(header[25], 64);
        uint32_t loopStart = moduleBe16(header + 26);
        // The loop start is normally in words. If doubling it leaves the sample, it is taken as
        // bytes: 3000 with a length of 4000 stays 3000 instead of 6000.
        loopStart = loopStart * 2 < length ? loopStart * 2 : loopStart;
        uint32_t loopLength = uint32_t(moduleBe16(header + 28)) * 2;
        loopLength = loopStart < length ? std::min(loopLength, length - loopStart) : 0;
        // A loop of a single word, 2 frames, stands for no loop, as does one clipped to nothing;
        // the sample then plays once over its whole length.
        if (loopLength < 3) {
            sample.loopStart = 0;
            sample.loopLength = length;
            sample.loopMode = kSampleLoopOff;
        } else {
            sample.loopStart = loopStart;
            sample.loopLength = loopLength;
            sample.loopMode = kSampleLoopNormal;
        }
        sample.frames = length;
        totalSampleBytes += length;
    }

    orderCount = std::min<int32_t>(bytes[kModSongLengthOffset], int32_t(kModOrderListBytes));
    orderList.assign(256, uint8_t(0));
    int32_t highest = 0;
    // All 128 entries count, even those past the song's length: the file stores their patterns
    // too, and the sample data begins after the highest one.
    for (uint32_t i = 0; i < kModOrderListBytes; ++i) {
        orderList[i] = bytes[kModOrderListOffset + i];
        highest = std::max<int32_t>(highest, orderList[i]);
    }
    patternCount = highest + 1;
    // Gives the pattern 0, 255, 255, 0, repeated every four channels.
    for (int32_t i = 0; i < channelCount; ++i)
        initialChannelPan[i] = ((i + 1) & 2) == 0 ? 0 : 255;

    const uint64_t patternBytes = uint64_t(kModuleRowsPerPattern) * uint64_t(channelCount) * 4;
    const uint64_t patternsEnd = kModPatternOffset + patternBytes * uint64_t(patternCount);
    // Missing pattern data fails the open, whereas missing sample data is tolerated further down.
    if (patternsEnd > bytes.size())
        return kAudioResultEndOfFile;
    patterns.assign(size_t(patternCount), ModulePattern());
    for (int32_t p = 0; p < patternCount; ++p) {
        ModulePattern& pattern = patterns[p];
        pattern.rows = kModuleRowsPerPattern;
        pattern.cells.assign(size_t(kModuleRowsPerPattern) * size_t(channelCount) * kModuleCellBytes, 0);
        const uint8_t* source = &bytes[kModPatternOffset + size_t(p) * patternBytes];
        for (size_t c = 0; c < size_t(kModuleRowsPerPattern) * size_t(channelCount); ++c) {
            const uint8_t* in = source + c * 4;
            uint8_t* out = &pattern.cells[c * kModuleCellBytes];
            // The period is 12 bits wide, and the upper half of the first byte belongs to the
            // instrument: bytes 0x10 and 0x2C in places 0 and 2 give instrument 0x12 and effect
            // 0xC.
            int32_t period = (in[0] & 0x0F) << 8 | in[1];
            uint8_t note = 0;
            // The scan stops at the first table entry not above the period, giving notes 1 to 108.
            // A period of 0, or one below every entry, leaves 0, meaning no note.
            if (period != 0)
                for (int32_t n = 0; n < 108; ++n)
                    if (periodTableEntry(n + 25) <= period) {
                        note = uint8_t(n + 1);
                        break;
                    }
            out[0] = note;
            out[1] = uint8_t((in[0] & 0xF0) | (in[2] >> 4));
            out[2] = 0;
            out[3] = in[2] & 0x0F;
            out[4] = in[3];
        }
    }

    // Sample data: after the patterns, or taken from the file's end when the file is too short for both.
    uint64_t dataStart = patternsEnd;
    // The first test keeps the subtraction from wrapping. With patterns ending at 9276 and 5000
    // bytes of samples, a file of 12000 bytes puts the data at 7000, overlapping the last
    // patterns.
    if (bytes.size() > totalSampleBytes && bytes.size() - totalSampleBytes > kModTagOffset &&
        bytes.size() < patternsEnd + totalSampleBytes)
        dataStart = bytes.size() - totalSampleBytes;
    uint64_t at = dataStart;
    for (ModuleSample& sample : samples) {
        if (sample.frames == 0)
            continue;
        // Signed bytes are widened to 16 bits by a factor of 256: -128 becomes -32768 and 127
        // becomes 32512.
        sample.pcm.assign(sample.frames, 0);
        // A short read is accepted: the part past the file's end stays silent.
        for (uint32_t k = 0; k < sample.frames && at + k < bytes.size(); ++k)
            sample.pcm[k] = int16_t(int8_t(bytes[at + k]) * 256);
        // Moves on by the declared length even after a short read, so each sample keeps its place
        // in the file.
        at += sample.frames;
    }
    return finishOpen(mode, info);
}

} // namespace

// ModCodec has internal linkage, so other code reaches it through this description.
const CodecDescription* getModCodecDescription() {
    return moduleCodecDescription<ModCodec>("MOD", kCodecTypeMod);
}

} // namespace vireo
