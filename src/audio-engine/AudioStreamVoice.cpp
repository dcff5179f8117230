// The stream voices' links into their system's stream ring and the stream thread's walk over it.

#include "audio-engine/AudioStreamVoice.h"

#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioPlatform.h"

namespace vireo {

AudioStreamVoice::~AudioStreamVoice() {
    unlink();
}

AudioEngineResult AudioStreamVoice::linkInto(AudioEngineSystem* owner) {
    if (!owner)
        return kAudioResultInvalidParameter;
    unlink();
    AudioLockScope scope(owner->streamListLock);
    system = owner;
    streamNode.owner = this;
    streamNode.insertBefore(&owner->streams);
    return kAudioResultOk;
}

AudioEngineResult AudioStreamVoice::unlink() {
    if (!system)
        return kAudioResultOk;
    AudioLockScope updateScope(system->streamUpdateLock);
    AudioLockScope scope(system->streamListLock);
    // A walk that was to visit this voice next visits its successor instead.
    if (system->streamCursor == &streamNode)
        system->streamCursor = streamNode.next;
    streamNode.unlink();
    streamNode.owner = this;
    system = nullptr;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSystem::updateStreams() {
    {
        AudioLockScope timerScope(streamUpdateLock);
        streamTimer.start();
    }
    // Each step holds the update lock, and takes the list lock inside it only to read and advance the
    // cursor; a voice leaves the ring under both, so it cannot go while its update runs.
    for (;;) {
        AudioLockScope updateScope(streamUpdateLock);
        AudioStreamVoice* voice = nullptr;
        {
            AudioLockScope listScope(streamListLock);
            if (!streamCursor)
                streamCursor = streams.next;
            if (streamCursor == &streams) {
                streamCursor = nullptr;
                break;
            }
            voice = static_cast<AudioStreamVoice*>(streamCursor->owner);
            streamCursor = streamCursor->next;
        }
        if (!voice->finished.load(std::memory_order_acquire))
            voice->update();
    }
    AudioLockScope timerScope(streamUpdateLock);
    streamTimer.stop(kCpuTimerWeight);
    return kAudioResultOk;
}

} // namespace vireo
