#include "audio-engine/AudioSoundStream.h"

#include "audio-engine/AudioCodec.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioOutput.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/AudioUsage.h"
#include "audio-engine/RealChannel.h"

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

} // namespace

AudioSoundStream::AudioSoundStream(AudioEngineSound* target, CodecInstance* source, bool loopsSource,
                                   uint32_t lengthFrames)
    : sound(target), codec(source), loops(loopsSource), streamLength(lengthFrames) {
    frameBytes = target->frameBytes();
    ringFrames = target->lengthFrames;
}

AudioSoundStream::~AudioSoundStream() {
    unlink();
    CodecInstance::release(codec);
}

bool AudioSoundStream::findSubChannels(uint32_t* cursor) {
    subChannelCount = 0;
    AudioEngineSystem* owner = sound->system;
    if (!owner || !owner->softwareMixer || !owner->softwareMixer->voicePool)
        return false;
    AudioVoicePool* pool = owner->softwareMixer->voicePool;
    AudioLockScope scope(owner->dspLock);
    for (int32_t i = 0; i < pool->count && subChannelCount < kStreamMostSubChannels; ++i) {
        auto* voice = static_cast<SoftwareChannel*>(pool->voices[i]);
        if (voice->sourceSound != sound)
            continue;
        if (subChannelCount == 0)
            *cursor = voice->sourceCursor;
        subChannels[subChannelCount++] = voice;
    }
    return subChannelCount > 0;
}

void AudioSoundStream::finish(AudioEngineResult result) {
    // The voices are left to the system's next update, on the interface's side, which ends their play
    // (they play the silence written after the last frame until then).
    failure = result;
    sound->stateFlags |= kSoundStateStreamEnded;
    finished.store(true, std::memory_order_release);
}

AudioEngineResult AudioSoundStream::fill(uint32_t frames) {
    auto* ring = static_cast<uint8_t*>(sound->data);
    uint8_t piece[kStreamFillPiece];
    uint32_t pieceFrames = kStreamFillPiece / frameBytes;
    AudioEngineResult last = kAudioResultOk;
    bool rewound = false;
    while (frames > 0) {
        uint32_t at = uint32_t(written % ringFrames);
        uint32_t take = std::min({frames, ringFrames - at, pieceFrames});
        uint32_t got = take;
        bool silent = ended;
        if (!ended) {
            uint32_t bytes = 0;
            last = codec->read(piece, take * frameBytes, &bytes);
            got = std::min(bytes / frameBytes, take);
            // A failing read ends the fill: the stream fails with it (what it delivered is kept).
            if (!streamReadSucceeded(last)) {
                frames = got;
                ended = true;
            }
            decoded += got;
            if (got > 0)
                rewound = false;
            if (got == 0 && streamReadSucceeded(last)) {
                // A looping stream goes on from its start (once per piece: a codec that gives nothing
                // after its rewind ends the stream).
                if (loops && !rewound && decoded > 0) {
                    rewound = true;
                    codec->resetDecoder();
                    codec->setPosition(-1, 0, kPositionUnitSamples);
                    continue;
                }
                ended = true;
                sound->stateFlags |= kSoundStateStreamEnded;
                silent = true;
                got = take;
            }
        }
        {
            // The voice reads the ring under the DSP lock; the frames written here lie behind its cursor.
            AudioLockScope scope(sound->system ? sound->system->dspLock : nullptr);
            if (silent)
                std::memset(ring + size_t(at) * frameBytes, 0, size_t(got) * frameBytes);
            else
                std::memcpy(ring + size_t(at) * frameBytes, piece, size_t(got) * frameBytes);
        }
        written += got;
        frames -= got;
    }
    return streamReadSucceeded(last) ? kAudioResultOk : last;
}

AudioEngineResult AudioSoundStream::prime() {
    written = consumed = decoded = 0;
    lastCursor = 0;
    ended = false;
    return fill(ringFrames);
}

AudioEngineResult AudioSoundStream::update() {
    uint32_t cursor = 0;
    if (finished.load(std::memory_order_acquire) || !findSubChannels(&cursor))
        return kAudioResultOk;
    consumed += (cursor + ringFrames - lastCursor) % ringFrames;
    lastCursor = cursor;
    // A one-shot stream is over once its sub-channels have played every frame it decoded.
    if (ended && !loops && consumed >= decoded) {
        finish(kAudioResultOk);
        return kAudioResultOk;
    }
    // The ring may be refilled up to a whole ring ahead of the voice.
    uint64_t room = consumed + ringFrames - written;
    AudioEngineResult result = room ? fill(uint32_t(std::min<uint64_t>(room, ringFrames))) : kAudioResultOk;
    if (result != kAudioResultOk)
        finish(result);
    return result;
}

AudioEngineResult AudioSoundStream::setPosition(uint32_t position, uint32_t unit, bool fromLoader) {
    if (unit != kPositionUnitMilliseconds && unit != kPositionUnitSamples && unit != kPositionUnitBytes)
        return kAudioResultUnsupportedFormat;
    uint32_t target = 0;
    AudioEngineResult result = sound->toFrames(position, unit, &target);
    if (result != kAudioResultOk)
        return result;
    if (streamLength != kPcmLengthUnknown && target >= streamLength && target > 0)
        return kAudioResultPositionOutOfRange;
    AudioEngineSystem* owner = sound->system;
    // The stream thread's update does not run while the stream moves.
    AudioLockScope scope(owner && !fromLoader ? owner->streamUpdateLock : nullptr);
    uint32_t cursor = 0;
    bool wasPaused = false;
    if (findSubChannels(&cursor))
        subChannels[0]->getPaused(&wasPaused);
    for (int32_t i = 0; i < subChannelCount; ++i)
        subChannels[i]->setPaused(true);
    codec->resetDecoder();
    result = codec->setPosition(-1, target, kPositionUnitSamples);
    if (result == kAudioResultOk) {
        startFrame = target;
        failure = kAudioResultOk;
        sound->stateFlags &= ~kSoundStateStreamEnded;
        finished.store(false, std::memory_order_release);
        result = prime();
        for (int32_t i = 0; i < subChannelCount; ++i)
            subChannels[i]->setPosition(0, kPositionUnitSamples);
    }
    if (result != kAudioResultOk) {
        finish(result);
        return result;
    }
    for (int32_t i = 0; i < subChannelCount; ++i)
        subChannels[i]->setPaused(wasPaused);
    return kAudioResultOk;
}

AudioEngineResult AudioSoundStream::restart() {
    {
        AudioLockScope scope(sound->system ? sound->system->streamUpdateLock : nullptr);
        if (startFrame == 0 && consumed == 0 && !finished.load(std::memory_order_acquire))
            return kAudioResultOk;
    }
    return setPosition(0, kPositionUnitSamples, false);
}

AudioEngineResult AudioSoundStream::getPosition(uint32_t* position, uint32_t unit) {
    if (!position)
        return kAudioResultInvalidParameter;
    if (unit != kPositionUnitMilliseconds && unit != kPositionUnitSamples && unit != kPositionUnitBytes)
        return kAudioResultUnsupportedFormat;
    AudioLockScope scope(sound->system ? sound->system->streamUpdateLock : nullptr);
    int64_t played = int64_t(consumed);
    // The voice's reader takes ring frames ahead of what it has played: the frames counted are those up to
    // the cursor of the last update, moved by where sub-channel 0 plays in the ring now.
    uint32_t cursor = 0;
    uint32_t ringFrame = 0;
    if (findSubChannels(&cursor) &&
        subChannels[0]->getPosition(&ringFrame, kPositionUnitSamples) == kAudioResultOk) {
        int64_t ahead =
            (int64_t(ringFrame) - int64_t(lastCursor) + int64_t(ringFrames)) % int64_t(ringFrames);
        if (ahead > int64_t(ringFrames) / 2)
            ahead -= int64_t(ringFrames);
        played = std::max<int64_t>(played + ahead, 0);
    }
    // Past the end a one-shot stream stays at its last frame; a looping one turns at its length.
    if (ended && !loops)
        played = std::min(played, int64_t(decoded));
    uint64_t frame = uint64_t(startFrame) + uint64_t(played);
    if (loops && streamLength != kPcmLengthUnknown && streamLength > 0)
        frame %= streamLength;
    return sound->fromFrames(uint32_t(std::min<uint64_t>(frame, 0xFFFFFFFFu)), unit, position);
}

AudioEngineResult AudioSoundStream::reportMemory(AudioMemoryUsage* report) {
    AudioMemoryUsage::add(report, 0, kAudioMemoryCategorySound, uint32_t(sizeof(AudioSoundStream)));
    return codec ? codec->reportMemory(report) : kAudioResultOk;
}

} // namespace vireo
