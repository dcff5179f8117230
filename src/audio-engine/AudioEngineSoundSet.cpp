// Sound sets: construction, the playing count, the moves between the system's two rings and the release
// that hands the sounds back to the master set.

#include "audio-engine/AudioEngineSoundSet.h"

#include "audio-engine/AudioEngineChannel.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioPlatform.h"

namespace vireo {

namespace {

AudioCriticalSection* soundSetLock() {
    return audioEngineGlobals().soundSetLock;
}

// The records leave the set at full level; the sounds leave it for the given set (or none).
void soundSetEmpty(AudioEngineSoundSet* set, AudioEngineSoundSet* heir) {
    while (!set->channels.isAlone()) {
        AudioEngineChannel* channel = static_cast<AudioEngineChannel*>(set->channels.next->owner);
        channel->soundSetNode.unlinkAndResetKey();
        channel->soundSetKey = kAudioListKeyUnlinked;
        channel->fadeLevel = channel->fadeTarget = 1.0f;
        channel->fading = false;
    }
    while (!set->sounds.isAlone()) {
        AudioEngineSound* sound = static_cast<AudioEngineSound*>(set->sounds.next->owner);
        sound->joinSoundSet(heir);
    }
}

} // namespace

AudioEngineSoundSet::AudioEngineSoundSet() {
    node.owner = this;
}

AudioEngineSoundSet::~AudioEngineSoundSet() {
    if (name)
        VIREO_AUDIO_FREE(name);
}

AudioEngineResult AudioEngineSoundSet::getPlayingCount(int32_t* out) const {
    if (!out)
        return kAudioResultInvalidParameter;
    int32_t count = 0;
    for (const AudioEngineListNode* n = sounds.next; n != &sounds; n = n->next)
        count += static_cast<const AudioEngineSound*>(n->owner)->playCount;
    *out = count;
    return kAudioResultOk;
}

void AudioEngineSoundSet::activate() {
    AudioLockScope scope(soundSetLock());
    node.unlink();
    node.owner = this;
    if (system)
        node.insertAfter(&system->activeSoundSets);
}

void AudioEngineSoundSet::deactivate() {
    node.unlink();
    node.owner = this;
    if (system)
        node.insertAfter(&system->inactiveSoundSets);
}

AudioEngineResult AudioEngineSoundSet::release(AudioEngineSoundSet* set) {
    if (!set)
        return kAudioResultInvalidHandle;
    AudioEngineSystem* owner = set->system;
    if (owner && owner->rootSoundSet == set)
        return kAudioResultInvalidHandle;
    if (owner && owner->rootSoundSet) {
        soundSetEmpty(set, owner->rootSoundSet);
        // A level the set's limit had lowered comes back.
        for (int32_t i = 0; i < owner->channelCount; ++i) {
            AudioEngineChannel& channel = owner->channels[i];
            if (!channel.fading && channel.hasVoice())
                channel.setVolume(channel.volume, true);
        }
    } else {
        soundSetEmpty(set, nullptr);
    }
    set->destroy();
    return kAudioResultOk;
}

void AudioEngineSoundSet::destroy() {
    soundSetEmpty(this, nullptr);
    {
        AudioLockScope scope(soundSetLock());
        node.unlink();
    }
    audioDelete(this);
}

} // namespace vireo
