#include "audio-engine/AudioSoundStream.h"

#include "audio-engine/AudioBackgroundLoader.h"
#include "audio-engine/AudioCodec.h"
#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/AudioUsage.h"
#include "audio-engine/ChannelSplitSound.h"
#include "audio-engine/RealChannel.h"
#include "audio-engine/modules/ModulePlayer.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

// Decoded bytes asked of the codec per read while filling.
constexpr uint32_t kStreamFillPiece = 8192;
// A read whose data are not complete yet (a file still arriving): no failure.
constexpr AudioEngineResult kStreamReadDataIncomplete = 21;

// The results of a codec read that are no failure of the stream.
bool streamReadSucceeded(AudioEngineResult result) {
    return result == kAudioResultOk || result == kStreamReadDataIncomplete || result == kAudioResultEndOfFile;
}

// Codec kinds whose streams always play through the ring, however short: the module players and MPEG.
bool streamAlwaysRefills(int32_t soundType) {
    return soundType == kCodecTypeIt || soundType == kCodecTypeMpeg || soundType == kCodecTypeMod ||
           soundType == kCodecTypeS3m || soundType == kCodecTypeXm;
}

AudioCriticalSection* streamUpdateLockOf(const AudioEngineSound* sound) {
    return sound->system ? sound->system->streamUpdateLock : nullptr;
}

} // namespace

AudioSoundStream::AudioSoundStream(AudioEngineSound* target, AudioEngineSound* ringSound,
                                   CodecInstance* source, bool loopsSource, uint32_t lengthFrames)
    : sound(target), ring(ringSound), codec(source), loops(loopsSource), loopsLeft(target->loopCount),
      streamLength(lengthFrames), plainLength(lengthFrames) {
    frameBytes = ringSound->frameBytes();
    ringFrames = ringSound->lengthFrames;
    channel.system = target->system;
}

AudioSoundStream::~AudioSoundStream() {
    unlink();
    if (channel.subChannelCount > 0)
        channel.stop();
    if (split) {
        // The children leave their voices first, in the split sound's release.
        ChannelSplitSound::release(split);
    } else if (ring) {
        // No voice may go on reading the ring once it is freed.
        if (ring->system)
            ring->system->stopSound(ring);
        audioDelete(ring);
    }
    CodecInstance::release(codec);
    if (entries)
        VIREO_AUDIO_FREE(entries);
}

int32_t AudioSoundStream::ringPartCount() const {
    return split ? split->childCount : 1;
}

AudioEngineSound* AudioSoundStream::ringPart(int32_t index) const {
    return split ? split->children[index] : ring;
}

void AudioSoundStream::writeRing(uint32_t at, const uint8_t* frames, uint32_t count) {
    // The voices read the ring under the DSP lock; the frames written here lie behind their cursor.
    AudioLockScope scope(sound->system ? sound->system->dspLock : nullptr);
    if (!split) {
        uint8_t* to = static_cast<uint8_t*>(ring->data) + size_t(at) * frameBytes;
        if (frames)
            std::memcpy(to, frames, size_t(count) * frameBytes);
        else
            std::memset(to, 0, size_t(count) * frameBytes);
        return;
    }
    // A split ring takes the interleaved frames through its lock and hands each channel to its child at
    // unlock (a piece is never larger than the split sound's buffer).
    void* buffer = nullptr;
    uint32_t length = 0;
    if (split->lock(at * frameBytes, count * frameBytes, &buffer, nullptr, &length, nullptr) !=
        kAudioResultOk)
        return;
    if (frames)
        std::memcpy(buffer, frames, length);
    else
        std::memset(buffer, 0, length);
    split->unlock(buffer, nullptr, length, 0);
}

void AudioSoundStream::silenceRing() {
    AudioLockScope scope(sound->system ? sound->system->dspLock : nullptr);
    for (int32_t i = 0; i < ringPartCount(); ++i)
        std::memset(ringPart(i)->data, 0, ringPart(i)->dataBytes);
}

void AudioSoundStream::setRingLoop(uint32_t length, uint32_t loopKind, uint32_t loopStart,
                                   uint32_t loopLength) {
    const uint32_t loopBits = kSoundModeLoopOff | kSoundModeLoopNormal | kSoundModeLoopBidirectional;
    // A voice of an earlier play may still read the ring while its fade-out is mixed.
    AudioLockScope scope(sound->system ? sound->system->dspLock : nullptr);
    for (int32_t i = 0; i < ringPartCount(); ++i) {
        AudioEngineSound* part = ringPart(i);
        part->lengthFrames = length;
        part->mode = (part->mode & ~loopBits) | loopKind;
        part->loopStart = loopStart;
        part->loopLength = loopLength;
    }
    // A split ring keeps its own length: its lock measures the children's data by it.
    if (split)
        split->mode = (split->mode & ~loopBits) | loopKind;
}

void AudioSoundStream::residentLoop(uint32_t channelMode, uint32_t* loopKind, uint32_t* loopStart,
                                    uint32_t* loopLength) const {
    const uint32_t kind = (channelMode & kSoundModeLoopNormal) ? kSoundModeLoopNormal
                                                               : channelMode & kSoundModeLoopBidirectional;
    *loopKind = kind ? kind : kSoundModeLoopOff;
    *loopStart = kind ? std::min(sound->loopStart, streamLength - 1) : 0;
    *loopLength = kind ? std::min(sound->loopLength, streamLength - *loopStart) : streamLength;
    if (*loopLength == 0)
        *loopLength = streamLength - *loopStart;
}

bool AudioSoundStream::subChannelCursor(uint32_t* cursor) {
    if (channel.subChannelCount == 0 || !sound->system)
        return false;
    AudioLockScope scope(sound->system->dspLock);
    *cursor = static_cast<SoftwareChannel*>(channel.subChannels[0])->sourceCursor;
    return true;
}

void AudioSoundStream::pauseSubChannels(bool paused) {
    for (int32_t i = 0; i < channel.subChannelCount; ++i)
        channel.subChannels[i]->setPaused(paused);
}

void AudioSoundStream::moveSubChannels(uint32_t frame) {
    for (int32_t i = 0; i < channel.subChannelCount; ++i)
        channel.subChannels[i]->setPosition(frame, kPositionUnitSamples);
}

void AudioSoundStream::finish(AudioEngineResult result) {
    // The voices are left to the system's next update, on the interface's side, which ends their play
    // (they play the silence written after the last frame until then).
    failure = result;
    sound->stateFlags |= kSoundStateStreamEnded;
    finished.store(true, std::memory_order_release);
}

int32_t AudioSoundStream::entryOf(uint32_t frame) const {
    int32_t last = -1;
    for (int32_t i = 0; i < entryCount; ++i) {
        if (entries[i].length == 0)
            continue;
        last = i;
        if (frame < entryEnd(i))
            return i;
    }
    return last;
}

AudioEngineResult AudioSoundStream::positionCodec(uint32_t frame) {
    codec->resetBlock();
    int32_t subsound = plainSubsound;
    uint32_t within = frame;
    if (entryCount > 0) {
        const int32_t entry = entryOf(frame);
        if (entry < 0)
            return kAudioResultNoChildSounds;
        codecEntry = entry;
        subsound = entries[entry].subsound;
        within = std::min(frame, entryEnd(entry)) - entries[entry].start;
    }
    AudioEngineResult result = codec->setPosition(subsound, within, kPositionUnitSamples);
    // The host hears of the stream's seeks as of a sample's.
    if (sound->hostSeekCallback)
        sound->hostSeekCallback(sound, subsound, within, kPositionUnitSamples);
    return result;
}

void AudioSoundStream::takePlaylist() {
    AudioLockScope scope(streamUpdateLockOf(sound));
    const int32_t count = sound->playlist && sound->children ? sound->playlistLength : 0;
    AudioStreamEntry* taken = nullptr;
    if (count > 0) {
        taken =
            static_cast<AudioStreamEntry*>(VIREO_AUDIO_ALLOC(sizeof(AudioStreamEntry) * size_t(count), 0));
        // Without memory the stream keeps the list it had.
        if (!taken)
            return;
    }
    uint64_t start = 0;
    for (int32_t i = 0; i < count; ++i) {
        const AudioPlaylistEntry& entry = sound->playlist[i];
        const AudioEngineSound* part = sound->children[entry.childIndex];
        const bool plays = part && part->streamOwner == sound && part->lengthFrames != kPcmLengthUnknown;
        uint64_t length = plays ? part->lengthFrames : 0;
        // The list's frames stay countable in 32 bits: entries past that play as empty ones.
        if (start + length >= kPcmLengthUnknown)
            length = 0;
        taken[i] = {entry.childIndex, plays ? part->streamSubsound : -1, uint32_t(start), uint32_t(length)};
        start += length;
    }
    if (entries)
        VIREO_AUDIO_FREE(entries);
    entries = taken;
    entryCount = count;
    streamLength = count > 0 ? uint32_t(start) : plainLength;
    // Without a list the sound is its sub-sound again, looped whole.
    if (count == 0 && sound->lengthFrames != plainLength) {
        sound->lengthFrames = plainLength;
        sound->loopStart = 0;
        sound->loopLength = plainLength;
    }
    // A play under way reads on from the entry its codec stands in now.
    codecEntry = std::max(entryOf(codecFrame), 0);
    playlistChanged = true;
}

void AudioSoundStream::turnCodec() {
    positionCodec(loopFirst);
    codecFrame = loopFirst;
    sound->readPosition.store(codecFrame, std::memory_order_relaxed);
    if (loopsLeft > 0)
        --loopsLeft;
}

AudioEngineResult AudioSoundStream::fill(uint32_t frames, bool onlyBuffered) {
    uint8_t piece[kStreamFillPiece];
    uint32_t pieceFrames = kStreamFillPiece / frameBytes;
    AudioEngineResult last = kAudioResultOk;
    bool rewound = false;
    AudioEngineFile* file = codec ? codec->file : nullptr;
    diskBusy = false;
    while (frames > 0) {
        // The stream thread never waits on a file: the rest of the refill waits for the next pass.
        if (onlyBuffered && !ended && file && !file->bufferedAhead(file->blockSize)) {
            diskBusy = true;
            break;
        }
        uint32_t at = uint32_t(written % ringFrames);
        uint32_t take = std::min({frames, ringFrames - at, pieceFrames});
        // A read stops at the loop's last frame while the stream still turns there.
        const bool beforeLoopEnd = turnsAtEnd() && codecFrame <= loopLast;
        if (beforeLoopEnd)
            take = uint32_t(std::min<uint64_t>(take, uint64_t(loopLast) + 1 - codecFrame));
        // A playlist's entry ends where the next one starts: the codec goes on with that entry's part (a
        // list that does not turn at its end has ended there).
        if (!ended && entryCount > 0) {
            if (codecFrame >= streamLength) {
                ended = true;
                sound->stateFlags |= kSoundStateStreamEnded;
            } else if (codecFrame >= entryEnd(codecEntry) || codecFrame < entries[codecEntry].start) {
                last = positionCodec(codecFrame);
                if (!streamReadSucceeded(last))
                    return last;
            }
            if (!ended)
                take = std::min(take, entryEnd(codecEntry) - codecFrame);
        }
        uint32_t got = take;
        bool silent = ended;
        if (!ended) {
            uint32_t bytes = 0;
            last = codec->read(piece, take * frameBytes, &bytes);
            got = std::min(bytes / frameBytes, take);
            // The host hears of every block the stream decodes, as of a sample's reads.
            if (sound->hostReadCallback && got > 0)
                sound->hostReadCallback(sound->callbackSound ? sound->callbackSound : sound, piece,
                                        got * frameBytes);
            codecFrame += got;
            sound->readPosition.store(codecFrame, std::memory_order_relaxed);
            // A failing read ends the fill: the stream fails with it (what it delivered is kept).
            if (!streamReadSucceeded(last)) {
                frames = got;
                ended = true;
            }
            decoded += got;
            if (got > 0)
                rewound = false;
            // An entry whose part gave out before its length: the list goes on with the next entry.
            if (got == 0 && streamReadSucceeded(last) && entryCount > 0 &&
                entryEnd(codecEntry) < streamLength) {
                codecFrame = entryEnd(codecEntry);
                continue;
            }
            if (got == 0 && streamReadSucceeded(last)) {
                // A looping stream goes on from its start while it has turns left (once per piece: a
                // codec that gives nothing after its rewind ends the stream).
                if (turnsAtEnd() && !rewound && decoded > 0) {
                    rewound = true;
                    turnCodec();
                    continue;
                }
                ended = true;
                sound->stateFlags |= kSoundStateStreamEnded;
                silent = true;
                got = take;
            }
        }
        writeRing(at, silent ? nullptr : piece, got);
        written += got;
        frames -= got;
        if (!ended && beforeLoopEnd && codecFrame == loopLast + 1)
            turnCodec();
    }
    return streamReadSucceeded(last) ? kAudioResultOk : last;
}

AudioEngineResult AudioSoundStream::prime() {
    written = consumed = decoded = 0;
    lastCursor = 0;
    ended = false;
    AudioEngineResult result = fill(ringFrames);
    // From the stream's first frame, a codec that ended (or turned) within the ring left all of it there.
    ringHoldsWhole = result == kAudioResultOk && startFrame == 0 && streamLength != kPcmLengthUnknown &&
                     (ended || decoded >= streamLength);
    return result;
}

AudioEngineResult AudioSoundStream::prepareRing(uint32_t channelMode) {
    const bool fits = streamLength != kPcmLengthUnknown && streamLength > 0 && streamLength <= ringFrames;
    resident = fits && !updateDeferred && entryCount == 0 && (ring->mode & kSoundModeSoftware) &&
               !streamAlwaysRefills(codec->description.soundType);
    if (resident && !ringHoldsWhole) {
        startFrame = 0;
        AudioEngineResult result = seekCodecAndRefill(0);
        if (result != kAudioResultOk)
            return result;
    }
    // A ring plays as a ring; the whole stream in the ring plays as the stream, its loop region looped or
    // its frames once.
    uint32_t length = ringFrames;
    uint32_t loopKind = kSoundModeLoopNormal;
    uint32_t loopStart = 0;
    uint32_t loopLength = ringFrames;
    if (resident) {
        length = streamLength;
        residentLoop(channelMode, &loopKind, &loopStart, &loopLength);
    }
    setRingLoop(length, loopKind, loopStart, loopLength);
    return kAudioResultOk;
}

AudioEngineResult AudioSoundStream::update() {
    if (sound->loadingState == kSoundLoadingSeekPending) {
        // The loader thread moves the stream; nothing here touches it until then.
        updateDeferred = true;
        return kAudioResultNotReady;
    }
    updateDeferred = false;
    if (finished.load(std::memory_order_acquire) || !channel.running || channel.subChannelCount == 0)
        return kAudioResultOk;
    bool playing = false;
    AudioEngineResult result = channel.subChannels[0]->isPlaying(&playing);
    if (result != kAudioResultOk)
        return result;
    if (!playing) {
        // The whole stream played through from the ring, or its voice was taken: the stream ends.
        finish(kAudioResultOk);
        return kAudioResultOk;
    }
    if (resident)
        return kAudioResultOk;
    uint32_t cursor = 0;
    subChannelCursor(&cursor);
    consumed += (cursor + ringFrames - lastCursor) % ringFrames;
    lastCursor = cursor;
    // A stream past its last turn is over once its sub-channels have played every frame it decoded.
    if (ended && consumed >= decoded) {
        finish(kAudioResultOk);
        return kAudioResultOk;
    }
    // The ring may be refilled up to a whole ring ahead of the voice.
    starving = consumed >= written;
    uint64_t room = consumed + ringFrames - written;
    if (room == 0)
        return kAudioResultOk;
    ringHoldsWhole = false;
    // The system's stream thread never waits on a file; streams the host's update drives read as they go.
    const bool onStreamThread = sound->system && !(sound->system->initFlags & kSystemInitNoStreamThread);
    result = fill(uint32_t(std::min<uint64_t>(room, ringFrames)), onStreamThread);
    if (result != kAudioResultOk) {
        // The sub-channels stop sounding at once: what the ring holds beyond the failure is stale.
        pauseSubChannels(true);
        finish(result);
    }
    return result;
}

AudioEngineResult AudioSoundStream::seekCodecAndRefill(uint32_t target) {
    AudioEngineResult result = positionCodec(target);
    if (result != kAudioResultOk)
        return result;
    playlistChanged = false;
    startFrame = codecFrame = target;
    sound->readPosition.store(codecFrame, std::memory_order_relaxed);
    loopsAtSeek = loopsLeft;
    // The loop the codec turns in: the sound's, inside the stream.
    loopFirst = 0;
    loopLast = kPcmLengthUnknown;
    if (streamLength != kPcmLengthUnknown && streamLength > 0) {
        loopFirst = std::min(sound->loopStart, streamLength - 1);
        const uint64_t last = uint64_t(loopFirst) + std::max<uint32_t>(sound->loopLength, 1) - 1;
        loopLast = uint32_t(std::min<uint64_t>(last, streamLength - 1));
    }
    failure = kAudioResultOk;
    sound->stateFlags &= ~kSoundStateStreamEnded;
    finished.store(false, std::memory_order_release);
    return prime();
}

AudioEngineResult AudioSoundStream::deferSeek(uint32_t frame) {
    AudioBackgroundLoader* loader = nullptr;
    AudioEngineResult result = AudioBackgroundLoader::get(loaderIndex, &loader);
    if (result != kAudioResultOk)
        return result;
    auto* request = VIREO_AUDIO_NEW(AudioLoadRequest);
    if (!request)
        return kAudioResultOutOfMemory;
    request->sound = sound;
    request->system = sound->system;
    request->seekPending = true;
    request->seekPosition = frame;
    request->seekUnit = kPositionUnitSamples;
    {
        AudioLockScope scope(streamUpdateLockOf(sound));
        channel.seekDeferred = true;
        pauseSubChannels(true);
        // What the ring holds is of the old place: the sub-channels find silence until the loader is done.
        silenceRing();
        ringHoldsWhole = false;
        sound->loadingState = kSoundLoadingSeekPending;
    }
    loader->enqueue(request);
    return kAudioResultOk;
}

AudioEngineResult AudioSoundStream::completeDeferredSeek(uint32_t position, uint32_t unit) {
    // Holding the update lock keeps the stream thread out while the stream moves.
    AudioLockScope scope(streamUpdateLockOf(sound));
    AudioEngineResult result = setPosition(position, unit, true);
    // A channel stopped meanwhile has nothing left to move.
    if (result == kAudioResultInvalidHandle)
        result = kAudioResultOk;
    channel.seekDeferred = false;
    if (result == kAudioResultOk)
        pauseSubChannels(channel.ownPaused);
    sound->loadingState = result == kAudioResultOk ? kSoundLoadingReady : kSoundLoadingFailed;
    return result;
}

AudioEngineResult AudioSoundStream::setPosition(uint32_t position, uint32_t unit, bool fromLoader) {
    // An entry of the playlist: the stream goes to its first frame.
    if (unit == kPositionUnitEntryIndex && entryCount > 0) {
        if (position >= uint32_t(entryCount))
            return kAudioResultPositionOutOfRange;
        position = entries[position].start;
        unit = kPositionUnitSamples;
    }
    if (unit & kPositionUnitPlayListBits)
        return kAudioResultInvalidParameter;
    if (unit != kPositionUnitMilliseconds && unit != kPositionUnitSamples && unit != kPositionUnitBytes)
        return kAudioResultUnsupportedFormat;
    uint32_t target = 0;
    AudioEngineResult result = sound->toFrames(position, unit, &target);
    if (result != kAudioResultOk)
        return result;
    if (streamLength != kPcmLengthUnknown && target >= streamLength && target > 0)
        return kAudioResultPositionOutOfRange;
    // The stream thread's update does not run while the stream moves (the loader holds the lock itself).
    AudioLockScope scope(fromLoader ? nullptr : streamUpdateLockOf(sound));
    if (!fromLoader && sound->loadingState == kSoundLoadingSeekPending)
        return kAudioResultNotReady;
    // The ring is the whole stream: the sub-channels move, the codec stays.
    if (resident) {
        moveSubChannels(target);
        return kAudioResultOk;
    }
    // What a stream whose file cannot seek has played cannot be read again: only one still at its start
    // may stay there.
    if (codec->file && !codec->file->canSeek())
        return target == 0 && playedFrame() == 0 ? kAudioResultOk : kAudioResultCannotSeek;
    // A playing stream opened non-blocking is moved by its loader thread, so the host never waits on its
    // file; one that does not play yet is readied at once.
    if (!fromLoader && loaderIndex >= 0 && channel.running)
        return deferSeek(target);
    bool wasPaused = false;
    if (channel.subChannelCount > 0)
        channel.subChannels[0]->getPaused(&wasPaused);
    if (!fromLoader)
        pauseSubChannels(true);
    result = seekCodecAndRefill(target);
    if (result == kAudioResultOk)
        moveSubChannels(0);
    if (result != kAudioResultOk) {
        finish(result);
        return result;
    }
    if (!fromLoader)
        pauseSubChannels(wasPaused);
    return kAudioResultOk;
}

AudioEngineResult AudioSoundStream::selectSubsound(int32_t slot, bool lockHeld) {
    const AudioEngineSound* part =
        sound->children && slot >= 0 && slot < sound->childCount ? sound->children[slot] : nullptr;
    if (!part || part->streamOwner != sound)
        return kAudioResultInvalidParameter;
    if (entryCount > 0) {
        for (int32_t entry = 0; entry < entryCount; ++entry)
            if (entries[entry].slot == slot)
                return setPosition(uint32_t(entry), kPositionUnitEntryIndex, lockHeld);
        return kAudioResultInvalidParameter;
    }
    if (part->format != sound->format || part->channels != sound->channels)
        return kAudioResultUnsupportedFormat;
    {
        AudioLockScope scope(lockHeld ? nullptr : streamUpdateLockOf(sound));
        plainSubsound = part->streamSubsound;
        plainLength = part->lengthFrames;
        streamLength = plainLength;
        sound->lengthFrames = part->lengthFrames;
        sound->defaultFrequency = part->defaultFrequency;
        sound->speakerMask = part->speakerMask;
        sound->loopStart = part->loopStart;
        sound->loopLength = part->loopLength;
        // The ring held the old sub-sound: it is filled afresh from the new one's start.
        resident = ringHoldsWhole = false;
    }
    return setPosition(0, kPositionUnitSamples, lockHeld);
}

AudioEngineResult AudioSoundStream::restart() {
    {
        AudioLockScope scope(streamUpdateLockOf(sound));
        // A changed playlist fills the ring from its first entry afresh.
        if (playlistChanged)
            ringHoldsWhole = resident = false;
        else if (startFrame == 0 && consumed == 0 && !finished.load(std::memory_order_acquire))
            return kAudioResultOk;
        if (resident || ringHoldsWhole) {
            // The ring still holds the stream from its start.
            finished.store(false, std::memory_order_release);
            failure = kAudioResultOk;
            return kAudioResultOk;
        }
    }
    return setPosition(0, kPositionUnitSamples, false);
}

AudioEngineResult AudioSoundStream::getPosition(uint32_t* position, uint32_t unit) {
    if (!position)
        return kAudioResultInvalidParameter;
    const bool inEntry = (unit & kPositionUnitPlayListBits) != 0;
    // The units within a playlist entry need a playlist.
    if (inEntry && entryCount == 0)
        return kAudioResultInvalidParameter;
    const uint32_t plainUnit = inEntry ? unit >> 16 : unit;
    if (inEntry ? (unit != kPositionUnitEntryMilliseconds && unit != kPositionUnitEntrySamples &&
                   unit != kPositionUnitEntryBytes && unit != kPositionUnitEntryIndex &&
                   unit != kPositionUnitEntrySlot)
                : (unit != kPositionUnitMilliseconds && unit != kPositionUnitSamples &&
                   unit != kPositionUnitBytes))
        return kAudioResultUnsupportedFormat;
    AudioLockScope scope(streamUpdateLockOf(sound));
    uint32_t frame = uint32_t(std::min<uint64_t>(playedFrame(), 0xFFFFFFFFu));
    if (inEntry) {
        // The played frame walked through the entries to the one it lies in.
        const int32_t entry = std::max(entryOf(frame), 0);
        if (unit == kPositionUnitEntryIndex || unit == kPositionUnitEntrySlot) {
            *position = unit == kPositionUnitEntryIndex ? uint32_t(entry) : uint32_t(entries[entry].slot);
            return kAudioResultOk;
        }
        frame = std::min(frame - std::min(frame, entries[entry].start), entries[entry].length);
    }
    return sound->fromFrames(frame, plainUnit, position);
}

uint64_t AudioSoundStream::playedFrame() {
    uint32_t ringFrame = 0;
    const bool heard = channel.subChannelCount > 0 && channel.subChannels[0]->getPosition(
                                                          &ringFrame, kPositionUnitSamples) == kAudioResultOk;
    if (resident)
        return heard ? ringFrame : 0;
    int64_t played = int64_t(consumed);
    // The voice's reader takes ring frames ahead of what it has played: the frames counted are those up to
    // the cursor of the last update, moved by where sub-channel 0 plays in the ring now.
    if (heard) {
        int64_t ahead =
            (int64_t(ringFrame) - int64_t(lastCursor) + int64_t(ringFrames)) % int64_t(ringFrames);
        if (ahead > int64_t(ringFrames) / 2)
            ahead -= int64_t(ringFrames);
        played = std::max<int64_t>(played + ahead, 0);
    }
    // Past its end a stream stays at its end; before it a looping one turns at its length.
    const bool over = ended && played >= int64_t(decoded);
    if (over)
        played = int64_t(decoded);
    return over && loops && streamLength != kPcmLengthUnknown ? streamLength : frameAfter(uint64_t(played));
}

bool AudioSoundStream::seekWaiting() const {
    AudioLockScope scope(streamUpdateLockOf(sound));
    return sound->loadingState == kSoundLoadingSeekPending;
}

void AudioSoundStream::setLoopsLeft(int32_t count) {
    AudioLockScope scope(streamUpdateLockOf(sound));
    loopsLeft = count;
}

void AudioSoundStream::followLoopMode(uint32_t newMode) {
    if (!(newMode & (kSoundModeLoopOff | kSoundModeLoopNormal | kSoundModeLoopBidirectional)))
        return;
    AudioLockScope scope(streamUpdateLockOf(sound));
    loops = (newMode & (kSoundModeLoopNormal | kSoundModeLoopBidirectional)) != 0;
    // A stream that now loops has not reached its end yet: its next refill turns the codec.
    if (loops && failure == kAudioResultOk) {
        sound->stateFlags &= ~kSoundStateStreamEnded;
        ended = false;
    }
    if (!resident)
        return;
    // The whole stream in the ring: the ring takes the new loop, and its sub-channels read by it from the
    // frame they are at.
    uint32_t loopKind = 0, loopStart = 0, loopLength = 0;
    residentLoop(loops ? (newMode & (kSoundModeLoopNormal | kSoundModeLoopBidirectional)) : 0, &loopKind,
                 &loopStart, &loopLength);
    setRingLoop(streamLength, loopKind, loopStart, loopLength);
    for (int32_t i = 0; i < channel.subChannelCount; ++i)
        channel.subChannels[i]->followSoundLoop();
}

uint64_t AudioSoundStream::frameAfter(uint64_t played) const {
    const uint64_t frame = uint64_t(startFrame) + played;
    if (!loops || loopLast == kPcmLengthUnknown || startFrame > loopLast || frame <= loopLast)
        return frame;
    // Past the loop's end the play turns back to its first frame, as often as the turns allowed.
    const uint64_t length = uint64_t(loopLast) - loopFirst + 1;
    const uint64_t beyond = frame - loopLast - 1;
    const uint64_t turns = beyond / length;
    if (loopsAtSeek < 0 || turns < uint64_t(loopsAtSeek))
        return loopFirst + beyond % length;
    return uint64_t(loopLast) + 1 + (beyond - uint64_t(loopsAtSeek) * length);
}

AudioEngineResult AudioSoundStream::reportMemory(AudioMemoryUsage* report) {
    AudioMemoryUsage::add(report, 0, kAudioMemoryCategorySound, uint32_t(sizeof(AudioSoundStream)));
    if (ring)
        if (AudioEngineResult result = ring->reportMemory(report); result != kAudioResultOk)
            return result;
    for (int32_t i = 0; split && i < split->childCount; ++i)
        if (AudioEngineResult result = split->children[i]->reportMemory(report); result != kAudioResultOk)
            return result;
    return codec ? codec->reportMemory(report) : kAudioResultOk;
}

} // namespace vireo
