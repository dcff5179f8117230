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

} // namespace

AudioSoundStream::AudioSoundStream(AudioEngineSound* target, CodecInstance* source, bool loopsSource)
    : sound(target), codec(source), loops(loopsSource) {
    frameBytes = target->frameBytes();
    ringFrames = target->lengthFrames;
}

AudioSoundStream::~AudioSoundStream() {
    unlink();
    CodecInstance::release(codec);
}

bool AudioSoundStream::playingCursor(uint32_t* cursor) const {
    AudioEngineSystem* owner = sound->system;
    if (!owner || !owner->softwareMixer || !owner->softwareMixer->voicePool)
        return false;
    AudioVoicePool* pool = owner->softwareMixer->voicePool;
    AudioLockScope scope(owner->dspLock);
    for (int32_t i = 0; i < pool->count; ++i) {
        auto* voice = static_cast<SoftwareChannel*>(pool->voices[i]);
        if (voice->sourceSound == sound) {
            *cursor = voice->sourceCursor;
            return true;
        }
    }
    return false;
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
            decoded += got;
            if (got > 0)
                rewound = false;
            bool atEnd = last != kAudioResultOk || got == 0;
            if (atEnd && got == 0) {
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
    return last == kAudioResultEndOfFile ? kAudioResultOk : last;
}

AudioEngineResult AudioSoundStream::prime() {
    written = consumed = decoded = 0;
    lastCursor = 0;
    return fill(ringFrames);
}

AudioEngineResult AudioSoundStream::update() {
    uint32_t cursor = 0;
    if (!playingCursor(&cursor))
        return kAudioResultOk;
    consumed += (cursor + ringFrames - lastCursor) % ringFrames;
    lastCursor = cursor;
    // The ring may be refilled up to a whole ring ahead of the voice.
    uint64_t room = consumed + ringFrames - written;
    return room ? fill(uint32_t(std::min<uint64_t>(room, ringFrames))) : kAudioResultOk;
}

AudioEngineResult AudioSoundStream::reportMemory(AudioMemoryUsage* report) {
    AudioMemoryUsage::add(report, 0, kAudioMemoryCategorySound, uint32_t(sizeof(AudioSoundStream)));
    return codec ? codec->reportMemory(report) : kAudioResultOk;
}

} // namespace vireo
