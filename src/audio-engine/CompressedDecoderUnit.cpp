/*
 * Plays a sound kept compressed in memory, handing 16-bit PCM to the resampler it derives from.
 * bindSound attaches the data and resets the playback state; after that the plug-in's read
 * callback enters decode, which takes over pending requests and then alternates runs of frames
 * with loop turns. Positions exist twice: position counts frames of the whole sound or playlist,
 * decoderFrame counts frames inside the current entry, and placeDecoder reconciles them by
 * choosing an entry and seeking. Requests for seeks and loop counts are only noted in playState
 * with a generation number, and decode acts on them before it reads.
 */
#include "audio-engine/CompressedDecoderUnit.h"

#include "audio-engine/AudioCodec.h"
#include "audio-engine/AudioCodecs.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioUsage.h"
#include "audio-engine/VorbisPacketCodec.h"
#include "audio-engine/WavCodec.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

AudioEngineResult decoderUnitRead(DspCallbackContext* context, float*, void* output, uint32_t frames, int32_t,
                                  int32_t) {
    auto* unit = static_cast<CompressedDecoderUnit*>(context->pluginData);
    return unit ? unit->decode(static_cast<uint8_t*>(output), frames) : kAudioResultEndOfFile;
}

// The formats of the pools' decoders: IMA ADPCM blocks, MPEG frames and Vorbis packets.
bool decoderUnitReadsFormat(int32_t format) {
    return format == kSampleFormatImaAdpcm || format == kSampleFormatMpeg ||
           format == kSampleFormatCompressed15;
}

// The unit's memory callback: the instance with its decoder state.
AudioEngineResult decoderUnitReportMemory(DspCallbackContext*, AudioMemoryUsage* report) {
    AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryDecoderUnit,
                          uint32_t(sizeof(CompressedDecoderUnit)));
    return kAudioResultOk;
}

} // namespace

AudioEngineResult CompressedDecoderUnit::initialize(const DspPluginRecord* record) {
    if (!record)
        return kAudioResultInvalidParameter;
    // Works on a copy, so the caller's record keeps its own callbacks and format while this unit
    // reads through decode in 16-bit PCM.
    DspPluginRecord own = *record;
    own.read = decoderUnitRead;
    own.reportMemory = decoderUnitReportMemory;
    own.sampleFormat = kSampleFormatPcm16;
    AudioEngineResult result = ResamplerDsp::initialize(&own);
    callbackContext.pluginData = this;
    channels = pluginRecord.channels;
    pendingSeek = kDecoderNoSeek;
    playState.seekPosition = kDecoderNoSeek;
    playState.seekGeneration = 0;
    seenSeekGeneration = 0;
    playState.loopGeneration = 0;
    seenLoopGeneration = 0;
    return result;
}

AudioEngineResult CompressedDecoderUnit::openDecoder(const AudioEngineSound* sound) {
    const int32_t frequency = int32_t(sound->defaultFrequency);
    AudioEngineResult result = kAudioResultUnsupportedFormat;
    if (sound->format == kSampleFormatImaAdpcm)
        result = wavOpenImaRegion(decoder, sound->dataBytes, sound->channels, frequency,
                                  sound->compressedBlockAlign, sound->compressedSamplesPerBlock);
    else if (sound->format == kSampleFormatMpeg)
        result = mpegOpenRegion(decoder, 0, sound->dataBytes, sound->channels, frequency);
    else if (sound->format == kSampleFormatCompressed15)
        result = vorbisPacketOpenSample(decoder, sound->data, sound->dataBytes, sound->channels, frequency);
    if (result != kAudioResultOk || sound->format == kSampleFormatImaAdpcm)
        return result;
    // The instance's seeks convert through the format it publishes.
    WaveFormat& format = decoder->embeddedFormat;
    format = WaveFormat{};
    format.format = kSampleFormatPcm16;
    format.channels = sound->channels;
    format.frequency = frequency;
    format.lengthPcm = sound->lengthFrames;
    decoder->state.waveFormats = &format;
    return kAudioResultOk;
}

AudioEngineResult CompressedDecoderUnit::attachData(const AudioEngineSound* source) {
    memoryFile.close();
    memoryFile.initialize(system, 0);
    memoryFile.setBlock(source->data, source->dataBytes);
    AudioEngineResult result = memoryFile.open("", 0, false, nullptr, 0);
    if (result != kAudioResultOk)
        return result;
    decoder->file = &memoryFile;
    decoder->state.file = &memoryFile;
    decoder->state.fileSize = source->dataBytes;
    result = openDecoder(source);
    if (result != kAudioResultOk)
        return result;
    entrySound = source;
    // From the start, as a sound decoded at load is read.
    decoderFrame = 0;
    // Calls seekDecoder itself: placeDecoder would see decoderFrame already at 0 and skip the
    // seek.
    return seekDecoder(0);
}

namespace {

// The first frame of the playlist entry, in frames of the whole list.
uint32_t playlistEntryStart(const AudioEngineSound* list, int32_t entry) {
    uint32_t start = 0;
    for (int32_t i = 0; i < entry; ++i)
        start += list->playlist[i].length;
    return start;
}

// The child sound of the playlist entry (null for an empty slot or an entry out of range).
const AudioEngineSound* playlistChild(const AudioEngineSound* list, int32_t entry) {
    if (entry < 0 || entry >= list->playlistLength)
        return nullptr;
    const int32_t slot = list->playlist[entry].childIndex;
    return slot >= 0 && slot < list->childCount ? list->children[slot] : nullptr;
}

} // namespace

AudioEngineResult CompressedDecoderUnit::selectSubsound(const AudioEngineSound* list, int32_t entry) {
    const AudioEngineSound* child = list ? playlistChild(list, entry) : nullptr;
    if (!child || !child->data || !decoder)
        return kAudioResultNoWaveFormat;
    // The output frame size follows the channel count set when the list was bound, so a child with
    // another count cannot be played. All checks precede releaseEntry, so a refused child leaves
    // the current entry attached.
    if (!(child->mode & kSoundModeKeepCompressed) || !decoderUnitReadsFormat(child->format) ||
        child->channels != channels)
        return kAudioResultUnsupportedFormat;
    releaseEntry();
    AudioEngineResult result = attachData(child);
    if (result != kAudioResultOk)
        return result;
    // Set only after the attach worked; on failure releaseEntry's -1 stays, and placeDecoder
    // chooses the entry afresh.
    subsoundEntry = entry;
    entryStart = playlistEntryStart(list, entry);
    entryLength = list->playlist[entry].length;
    return kAudioResultOk;
}

void CompressedDecoderUnit::releaseEntry() {
    // Kept aside because the field is cleared first and the close below still needs the format.
    const AudioEngineSound* reading = entrySound;
    entrySound = nullptr;
    subsoundEntry = -1;
    entryStart = entryLength = 0;
    memoryFile.close();
    // A Vorbis decoder decodes with the setup its sound holds, which goes with the sound.
    if (reading && reading->format == kSampleFormatCompressed15 && decoder && decoder->description.close)
        decoder->description.close(&decoder->state);
}

AudioEngineResult CompressedDecoderUnit::bindSound(const AudioEngineSound* sound, uint32_t loopStart,
                                                   uint32_t loopLength, int32_t loopCount, uint32_t mode) {
    if (!sound || !decoder || !(sound->mode & kSoundModeKeepCompressed))
        return kAudioResultNoWaveFormat;
    // A list may come without data of its own, as its children hold it; a plain sound must have
    // data.
    const bool list = sound->playlist && sound->playlistLength > 0;
    if (!list && !sound->data)
        return kAudioResultNoWaveFormat;
    if (!decoderUnitReadsFormat(sound->format))
        return kAudioResultUnsupportedFormat;
    // initialize runs again because the channel count is part of the plug-in record; it also sets
    // both generation pairs back to 0.
    if (pluginRecord.channels != sound->channels) {
        DspPluginRecord record = pluginRecord;
        record.channels = sound->channels;
        AudioEngineResult result = initialize(&record);
        if (result != kAudioResultOk)
            return result;
    }
    channels = sound->channels;
    formatCode = kSampleFormatPcm16;
    subsounds = nullptr;
    subsoundEntry = -1;
    subsoundCount = 0;
    releaseEntry();
    AudioEngineResult result = kAudioResultOk;
    if (list) {
        // The list plays from its first entry that has frames.
        int32_t first = 0;
        while (first < sound->playlistLength && sound->playlist[first].length == 0)
            ++first;
        subsounds = sound;
        subsoundCount = sound->playlistLength;
        result = first < sound->playlistLength ? selectSubsound(sound, first) : kAudioResultNoWaveFormat;
    } else {
        result = attachData(sound);
        // A plain sound acts as one entry covering its frames from 0 to lengthFrames, so the
        // readers need no case of their own for it.
        entryStart = 0;
        entryLength = sound->lengthFrames;
    }
    if (result != kAudioResultOk) {
        subsounds = nullptr;
        return result;
    }
    length = sound->lengthFrames;
    position = 0;
    reversed = false;
    loopsLeft = loopCount;
    pendingSeek = kDecoderNoSeek;
    // The fresh state drops requests made for the previous sound; carrying the seen generations
    // over keeps them equal, so nothing looks pending, and the next request still differs.
    playState = CompressedPlayState{};
    playState.seekGeneration = seenSeekGeneration;
    playState.loopGeneration = seenLoopGeneration;
    requestLoop(loopStart, loopLength, mode);
    flags &= ~kDecoderFlagStopped;
    boundSound = sound;
    // The resampling side keeps its position through the same loop, for the voice's position queries.
    sourceLength = sound->lengthFrames;
    return ResamplerDsp::setPosition(0, false);
}

void CompressedDecoderUnit::forgetSound(const AudioEngineSound* going) {
    if (!going)
        return;
    // The sound going away can be the bound one, the one whose data is being read, or both, hence
    // two separate tests. After this one matches, decode gives silence and answers success.
    if (boundSound == going) {
        flags |= kDecoderFlagStopped;
        schedule->stopTick = 0;
        boundSound = nullptr;
        subsounds = nullptr;
    }
    // The data of the sound going away is read no more (a child of the list is chosen again at the next
    // read); a decoder that decodes with what the sound holds stops now (binding a sound starts it again).
    if (entrySound == going)
        releaseEntry();
}

void CompressedDecoderUnit::followPlaylist(uint32_t frame) {
    if (!subsounds)
        return;
    releaseEntry();
    subsoundCount = subsounds->playlistLength;
    length = sourceLength = subsounds->lengthFrames;
    frame = std::min(frame, length);
    // Read backwards, position is one past the next frame: to read frame 10 next it must be 11.
    // The resampler is given the plain frame either way.
    position = reversed ? std::min(frame + 1, length) : frame;
    ResamplerDsp::setPosition(frame, false);
}

// Leaves position alone: at 10, a forward read takes frame 10 next and a backward read frame 9.
void CompressedDecoderUnit::setReadsBackwards(bool backwards) {
    reversed = backwards;
}

void CompressedDecoderUnit::requestSeek(uint32_t frame) {
    playState.seekPosition = int32_t(std::min<uint32_t>(frame, 0x7FFFFFFF));
    ++playState.seekGeneration;
}

void CompressedDecoderUnit::requestLoop(uint32_t loopStart, uint32_t loopLength, uint32_t mode) {
    playState.loopStart = loopStart;
    playState.loopLength = loopLength;
    playState.mode = mode;
    loopEnabled = (mode & (kSoundModeLoopNormal | kSoundModeLoopBidirectional)) ? 1 : 0;
    schedule->flags = loopEnabled ? kScheduleLoops : 0;
    if (mode & kSoundModeLoopBidirectional)
        schedule->flags |= kScheduleBounces;
    schedule->loopStart = loopStart;
    schedule->loopLength = loopLength;
}

void CompressedDecoderUnit::requestLoopCount(int32_t count) {
    playState.pendingLoopCount = count;
    ++playState.loopGeneration;
}

// Until decode takes a newly requested count, that count is answered rather than the one still
// running, so a caller reads back what it just set.
int32_t CompressedDecoderUnit::loopCountLeft() const {
    if (playState.pendingLoopCount >= -1 && seenLoopGeneration < playState.loopGeneration)
        return playState.pendingLoopCount;
    return loopsLeft;
}

AudioEngineResult CompressedDecoderUnit::seekDecoder(uint32_t frame) {
    decoder->resetBlock();
    return decoder->setPosition(0, frame, kPositionUnitSamples);
}

AudioEngineResult CompressedDecoderUnit::performPendingSeek() {
    const bool requested =
        playState.seekGeneration != seenSeekGeneration && playState.seekPosition != kDecoderNoSeek;
    if (!requested && pendingSeek == kDecoderNoSeek)
        return kAudioResultOk;
    // pendingSeek wins over a requested seek, and both are used up here, so one request is not
    // carried out twice.
    const uint32_t target = uint32_t(pendingSeek != kDecoderNoSeek ? pendingSeek : playState.seekPosition);
    seenSeekGeneration = playState.seekGeneration;
    pendingSeek = kDecoderNoSeek;
    // Read backwards, the frame sought is the next one read.
    position = reversed ? uint32_t(std::min<uint64_t>(uint64_t(target) + 1, length)) : target;
    // Backwards in 100 frames, target 10 gives position 11 and places the decoder on 10; target
    // 100 is cut to position 100 and places it on 99.
    const uint32_t first = reversed ? (position > 0 ? position - 1 : 0) : position;
    AudioEngineResult result = placeDecoder(first);
    // Read forwards, a target at or past the end is no failure: decode then finds position at its
    // boundary and turns the loop or ends the sound.
    return result == kAudioResultEndOfFile ? kAudioResultOk : result;
}

AudioEngineResult CompressedDecoderUnit::placeDecoder(uint32_t frame) {
    if (frame >= length)
        return kAudioResultEndOfFile;
    if (subsounds && (subsoundEntry < 0 || frame < entryStart || frame - entryStart >= entryLength)) {
        // The entry that holds the frame (entries without frames hold none).
        uint32_t start = 0;
        int32_t entry = 0;
        // For lengths 100, 0, 50 and frame 120: 120 >= 100 moves on, 20 >= 0 moves on, and 20 < 50
        // stops at entry 2, which gives a within of 20. frame - start cannot go below zero, as
        // start grows only by lengths already covered.
        while (entry < subsounds->playlistLength && frame - start >= subsounds->playlist[entry].length) {
            start += subsounds->playlist[entry].length;
            ++entry;
        }
        if (entry >= subsounds->playlistLength)
            return kAudioResultEndOfFile;
        AudioEngineResult result = selectSubsound(subsounds, entry);
        if (result != kAudioResultOk)
            return result;
    }
    const uint32_t within = frame - entryStart;
    // Reads in sequence find the decoder where they left it, and skip the seek.
    if (within == decoderFrame)
        return kAudioResultOk;
    decoderFrame = within;
    return seekDecoder(within);
}

void CompressedDecoderUnit::takePendingLoopCount() {
    if (playState.pendingLoopCount >= -1 && seenLoopGeneration < playState.loopGeneration) {
        loopsLeft = playState.pendingLoopCount;
        playState.pendingLoopCount = kDecoderLoopCountTaken;
        seenLoopGeneration = playState.loopGeneration;
    }
}

AudioEngineResult CompressedDecoderUnit::readForward(uint8_t* out, uint32_t frames, uint32_t* got,
                                                     bool* ended) {
    const uint32_t bytes = pcmFrameBytes();
    *got = 0;
    *ended = false;
    while (*got < frames) {
        const bool fromFirstFrame = position == 0;
        AudioEngineResult result = placeDecoder(position);
        if (result == kAudioResultEndOfFile) {
            *ended = true;
            return kAudioResultOk;
        }
        if (result != kAudioResultOk)
            return result;
        const uint32_t entryEnd = entryStart + entryLength;
        const uint32_t want = std::min(frames - *got, entryEnd - position);
        uint32_t read = 0;
        result = decoder->read(out + size_t(*got) * bytes, want * bytes, &read);
        if (result != kAudioResultOk && result != kAudioResultEndOfFile)
            return result;
        // Only whole frames count, and at most those asked for; fewer means the entry's data ended
        // early.
        const uint32_t taken = std::min(read / bytes, want);
        position += taken;
        decoderFrame += taken;
        *got += taken;
        // In this mode a pass that began at frame 0 ends after one decoder read, however few
        // frames it gave.
        if (passMode == kDecoderPassSingleRead && fromFirstFrame) {
            *ended = true;
            return kAudioResultOk;
        }
        const bool entryOver = taken < want || position >= entryEnd;
        if (!entryOver)
            continue;
        // The walk goes on with the next entry that has frames; without a list (or walk) the data's end
        // ends the pass.
        if (!subsounds || passMode != kDecoderPassWalksPlaylist) {
            *ended = taken < want || position >= entryEnd;
            return kAudioResultOk;
        }
        // A short entry is passed over, not padded: if the entry at 100 to 150 gives 40 frames,
        // position goes from 140 to 150 and the next entry's frames follow directly in out.
        position = entryEnd;
    }
    return kAudioResultOk;
}

// Needs at least frames frames behind position, which decode ensures by asking for no more than
// position - bound.
AudioEngineResult CompressedDecoderUnit::readBackward(uint8_t* out, uint32_t frames) {
    const uint32_t bytes = pcmFrameBytes();
    uint32_t done = 0;
    while (done < frames) {
        AudioEngineResult result = placeDecoder(position - 1);
        uint8_t* run = out + size_t(done) * bytes;
        if (result == kAudioResultEndOfFile) {
            // No entry holds the frame: it is silence.
            std::memset(run, 0, bytes);
            --position;
            ++done;
            continue;
        }
        if (result != kAudioResultOk)
            return result;
        // The run from the entry's start (or as far back as needed) up to the position, decoded forwards.
        const uint32_t count = std::min(frames - done, position - entryStart);
        // For an entry starting at 100, position 130 and 50 frames wanted: count is 30, first is
        // 100, and frames 100 to 129 are decoded, then mirrored in place. The next turn goes on
        // from frame 99 in the entry before.
        const uint32_t first = position - count;
        if ((result = placeDecoder(first)) != kAudioResultOk)
            return result;
        uint32_t read = 0;
        result = decoder->read(run, count * bytes, &read);
        if (result != kAudioResultOk && result != kAudioResultEndOfFile)
            return result;
        const uint32_t taken = std::min(read / bytes, count);
        decoderFrame += taken;
        // Frames the data does not reach are silence.
        std::memset(run + size_t(taken) * bytes, 0, size_t(count - taken) * bytes);
        // count is at least 1 here, as the entry holds position - 1, so count - 1 does not wrap.
        for (uint32_t a = 0, b = count - 1; a < b; ++a, --b)
            std::swap_ranges(run + size_t(a) * bytes, run + size_t(a + 1) * bytes, run + size_t(b) * bytes);
        position = first;
        done += count;
    }
    return kAudioResultOk;
}

AudioEngineResult CompressedDecoderUnit::decode(uint8_t* out, uint32_t frames) {
    const uint32_t bytes = pcmFrameBytes();
    // A stopped unit gives silence and success; a missing decoder or an empty sound gives silence
    // and the end of file.
    if ((flags & kDecoderFlagStopped) || !decoder || length == 0) {
        std::memset(out, 0, size_t(frames) * bytes);
        return (flags & kDecoderFlagStopped) ? kAudioResultOk : kAudioResultEndOfFile;
    }
    AudioEngineResult result = performPendingSeek();
    if (result != kAudioResultOk) {
        std::memset(out, 0, size_t(frames) * bytes);
        return result;
    }
    takePendingLoopCount();
    uint32_t left = frames;
    // Loop turns since the last frame read: a loop that gives no frame would spin, so it ends the sound.
    int32_t idleTurns = 0;
    while (left > 0) {
        const bool bounces = (playState.mode & kSoundModeLoopBidirectional) != 0;
        // An empty loop region, or one starting at or past the end, is treated as no loop, and the
        // sound runs to its end.
        const bool looping = (playState.mode & (kSoundModeLoopNormal | kSoundModeLoopBidirectional)) &&
                             loopsLeft != 0 && playState.loopLength > 0 && playState.loopStart < length;
        const uint32_t loopStart = playState.loopStart;
        const uint32_t loopEnd =
            uint32_t(std::min<uint64_t>(uint64_t(loopStart) + playState.loopLength, length));
        // The boundary ahead in the reading direction: the loop's end or start while loops are left, else
        // the sound's end or its first frame.
        const uint32_t bound = reversed ? (looping ? loopStart : 0) : (looping ? loopEnd : length);
        // With length 1000 and a loop of 300 frames from 200, loopEnd is 500: from position 450 a
        // request for 100 reads 50, turns to 200 and reads 50 more. A position already past the
        // loop's end, such as 700, turns at once.
        bool passOver = reversed ? position <= bound : position >= bound;
        if (!passOver) {
            const uint32_t want = std::min(left, reversed ? position - bound : bound - position);
            uint32_t got = want;
            if (reversed)
                result = readBackward(out, want);
            else
                result = readForward(out, want, &got, &passOver);
            if (result != kAudioResultOk) {
                std::memset(out, 0, size_t(left) * bytes);
                return result;
            }
            out += size_t(got) * bytes;
            left -= got;
            if (got > 0)
                idleTurns = 0;
            if (!passOver)
                continue;
        }
        // Two turns without a frame are let through; the third, or a boundary with no loop left,
        // fills the rest with silence and ends.
        if (!looping || ++idleTurns > 2) {
            std::memset(out, 0, size_t(left) * bytes);
            return kAudioResultEndOfFile;
        }
        // A bidirectional loop turns at its ends (the turning frame is read twice, mirrored); a normal loop
        // starts its region again.
        if (bounces) {
            // At loopEnd 500 the frames read are 498, 499, 499, 498, because a backward read
            // starts at position - 1.
            position = reversed ? loopStart : loopEnd;
            reversed = !reversed;
        } else {
            position = reversed ? loopEnd : loopStart;
        }
        // A negative count is left alone and loops without end; a count of 2 plays a normal loop's
        // region three times. In a bidirectional loop each turn at either end uses one.
        if (loopsLeft > 0)
            --loopsLeft;
    }
    return kAudioResultOk;
}

} // namespace vireo
