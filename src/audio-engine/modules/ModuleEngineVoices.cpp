// The engine side of the module player: the samples as engine sounds, the music unit every voice mixes
// into, the module's channel group over it, the pool of software real channels the voices take turns on
// (two a voice, so a new note starts on a fresh channel while the old one fades), and the step that sends
// what the codecs asked of each voice to its engine channel after every tick.

#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioOutput.h"
#include "audio-engine/DspUnit.h"
#include "audio-engine/ResamplerDsp.h"
#include "audio-engine/modules/ModulePlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// A value differs from the one last sent (NaN, nothing sent yet, always differs).
bool moduleVoiceValueChanged(float sent, float value) {
    return !(sent == value);
}

} // namespace

// ---- the voice array ----

AudioEngineResult ModuleVoiceArray::create(size_t count) {
    destroy();
    if (count == 0)
        return kAudioResultOk;
    void* block = VIREO_AUDIO_ALLOC(sizeof(ModuleVoice) * count, 0);
    if (!block)
        return kAudioResultOutOfMemory;
    m_voices = static_cast<ModuleVoice*>(block);
    for (size_t i = 0; i < count; ++i)
        new (&m_voices[i]) ModuleVoice;
    m_count = count;
    return kAudioResultOk;
}

void ModuleVoiceArray::destroy() {
    if (!m_voices)
        return;
    for (size_t i = 0; i < m_count; ++i)
        m_voices[i].~ModuleVoice();
    VIREO_AUDIO_FREE(m_voices);
    m_voices = nullptr;
    m_count = 0;
}

// ---- samples ----

AudioEngineResult ModulePlayer::createSampleSounds() {
    for (ModuleSample& sample : samples) {
        if (sample.frames == 0 || sample.pcm.size() < size_t(sample.frames) * size_t(sample.channels))
            continue;
        AudioSoundCreateInfo info;
        info.length = uint32_t(sample.pcm.size() * sizeof(int16_t));
        info.channels = sample.channels;
        info.defaultFrequency = int32_t(std::max<uint32_t>(1, sample.c2Rate));
        info.format = kSampleFormatPcm16;
        // A loop lies inside the frames (a damaged file's reaches past them); a loop of no frames is none.
        uint32_t loopStart = std::min(sample.loopStart, sample.frames - 1);
        uint32_t loopLength = std::min(sample.loopLength, sample.frames - loopStart);
        const bool loops = sample.loopMode != kSampleLoopOff && loopLength > 0;
        uint32_t mode = kSoundModeMemoryBlock | kSoundModeRawData | kSoundMode2d;
        if (!loops)
            mode |= kSoundModeLoopOff;
        else
            mode |= sample.loopMode == kSampleLoopBidirectional ? kSoundModeLoopBidirectional
                                                                : kSoundModeLoopNormal;
        AudioEngineResult result =
            AudioEngineSystem::createSound(system, sample.pcm.data(), mode, &info, &sample.sound);
        if (result != kAudioResultOk) {
            sample.sound = nullptr;
            return result;
        }
        if (loops) {
            sample.sound->loopStart = loopStart;
            sample.sound->loopLength = loopLength;
        }
        // The sound holds the frames now.
        ModuleVector<int16_t>().swap(sample.pcm);
    }
    return kAudioResultOk;
}

void ModulePlayer::releaseSampleSounds() {
    for (ModuleSample& sample : samples)
        if (sample.sound) {
            AudioEngineSound::release(sample.sound);
            sample.sound = nullptr;
        }
}

// ---- units and groups ----

AudioEngineResult ModulePlayer::createMixUnit(const char* name, DspUnit** out) {
    *out = nullptr;
    if (!system)
        return kAudioResultNotInitialized;
    DspUnit* unit = VIREO_AUDIO_NEW(DspUnit);
    if (!unit)
        return kAudioResultOutOfMemory;
    DspPluginRecord record;
    std::strncpy(record.name, name, sizeof record.name - 1);
    record.category = kDspCategoryMixPoint;
    record.channels = 2;
    unit->system = system;
    AudioEngineResult result = unit->initialize(&record);
    if (result != kAudioResultOk) {
        unit->releaseNow(false, true);
        audioDelete(unit);
        return result;
    }
    unit->setPlaybackDefaults(float(system->outputRate), 1.0f, 0.0f, 0);
    unit->flags |= kDspFlagRunning;
    // A top of its own network: the units below it take the mix buffers of their depths from there, as
    // those under the master do (the reads never overlap: both hold the DSP lock).
    {
        AudioLockScope scope(system->dspLock);
        result = unit->setDepth(0);
    }
    if (result != kAudioResultOk) {
        releaseMixUnit(unit);
        return result;
    }
    *out = unit;
    return kAudioResultOk;
}

void ModulePlayer::releaseMixUnit(DspUnit* unit) {
    if (!unit)
        return;
    if (unit->system)
        unit->system->flushUnitCommands(true, nullptr);
    unit->releaseNow(false, true);
    audioDelete(unit);
}

// The module's group and the route groups under it are no part of the system's group list: their volume
// and pause reach the voices in them, and their output units are read by the codec's read alone.
AudioEngineResult ModulePlayer::createRouteGroup(DspUnit* unit, AudioEngineChannelGroup** out) {
    *out = nullptr;
    AudioEngineChannelGroup* group = VIREO_AUDIO_NEW(AudioEngineChannelGroup);
    if (!group)
        return kAudioResultOutOfMemory;
    group->system = system;
    group->outputUnit = unit;
    group->parent = &musicGroup;
    group->systemNode.insertBefore(&musicGroup.children);
    group->updateVolume();
    *out = group;
    return kAudioResultOk;
}

void ModulePlayer::releaseRouteGroup(AudioEngineChannelGroup* group) {
    if (!group)
        return;
    group->systemNode.unlink();
    audioDelete(group);
}

AudioEngineResult ModulePlayer::createEngineVoices() {
    if (!system)
        return kAudioResultNotInitialized;
    AudioEngineResult result = createMixUnit("Module music", &musicDsp);
    if (result != kAudioResultOk)
        return result;
    musicGroup.system = system;
    musicGroup.outputUnit = musicDsp;

    result = voices.create(size_t(voiceCount));
    if (result != kAudioResultOk)
        return result;
    for (int32_t j = 0; j < voiceCount; ++j) {
        ModuleVoice& voice = voices[size_t(j)];
        voice.player = this;
        voice.index = j;
        voice.realChannelIndex = j;
        voice.channel.system = system;
        voice.channel.index = j;
        voice.channel.flags = kModuleVoiceChannelFlag;
    }

    channelPool = VIREO_AUDIO_NEW(AudioVoicePool);
    if (!channelPool)
        return kAudioResultOutOfMemory;
    const int32_t count = 2 * voiceCount;
    result = channelPool->initialize(system, nullptr, count);
    if (result != kAudioResultOk)
        return result;
    privateRealChannels =
        static_cast<RealChannel**>(VIREO_AUDIO_ALLOC(sizeof(RealChannel*) * size_t(count), 0));
    if (!privateRealChannels)
        return kAudioResultOutOfMemory;
    for (int32_t i = 0; i < count; ++i) {
        SoftwareChannel* real = VIREO_AUDIO_NEW(SoftwareChannel);
        if (!real)
            return kAudioResultOutOfMemory;
        privateRealChannels[i] = real;
        privateRealChannelCount = i + 1;
        result = channelPool->placeVoice(i, real);
        if (result != kAudioResultOk)
            return result;
        real->state |= kModuleRealChannelFlag;
        // The voices' readers run on the module's own mix ticks (the music unit's reads), not the system's
        // (the record keeps the clock when the reader is set up again for a sound's format).
        real->readerUnit->pluginRecord.clockUnit = musicDsp;
        real->readerUnit->clockUnit = musicDsp;
    }
    return kAudioResultOk;
}

void ModulePlayer::releaseEngineVoices() {
    for (ModuleVoice& voice : voices)
        stopVoiceChannel(&voice);
    if (system)
        system->flushUnitCommands(true, nullptr);
    if (channelPool) {
        // The pool owns the channels placed in it; a channel made but not placed is released here.
        for (int32_t i = 0; i < privateRealChannelCount; ++i)
            if (channelPool->voiceAt(i) != privateRealChannels[i]) {
                privateRealChannels[i]->releaseVoice();
                audioDelete(privateRealChannels[i]);
            }
        channelPool->release();
        audioDelete(channelPool);
        channelPool = nullptr;
    }
    if (privateRealChannels)
        VIREO_AUDIO_FREE(privateRealChannels);
    privateRealChannels = nullptr;
    privateRealChannelCount = 0;
    voices.destroy();
    releaseMixUnit(musicDsp);
    musicDsp = nullptr;
    musicGroup.outputUnit = nullptr;
}

// ---- voices on engine channels ----

void ModulePlayer::stopVoiceChannel(ModuleVoice* voice) {
    AudioEngineChannel& channel = voice->channel;
    if (channel.hasVoice()) {
        channel.stopInternal(kStopClearMarkers);
        // A record left holding its voice (it was stopped already) lets go of it.
        for (RealChannel*& real : channel.voices)
            real = nullptr;
        channel.voiceCount = 0;
    }
    if (channel.channelGroup) {
        --channel.channelGroup->channelCount;
        channel.groupNode.unlink();
        channel.groupNode.owner = &channel;
        channel.channelGroup = nullptr;
    }
    voice->sentLevel = voice->sentPan = voice->sentFrequency = kModuleNothingSent;
}

AudioEngineResult ModulePlayer::startVoiceChannel(ModuleVoice* voice) {
    const int32_t slot = voice->realChannelIndex + (voice->useSecondBank ? voiceCount : 0);
    RealChannel* real = nullptr;
    int32_t taken = 0;
    AudioEngineResult result = channelPool->claim(&real, slot, 1, &taken, true);
    if (result != kAudioResultOk)
        return result;
    if (privateRealChannels)
        voice->useSecondBank = !voice->useSecondBank;
    AudioEngineChannel& channel = voice->channel;
    // The old note falls silent (its link fades to nothing over the next block) and its channel goes.
    if (RealChannel* old = channel.voices[0]) {
        channel.setVolume(0.0f, false);
        if (old != real)
            stopVoiceChannel(voice);
    }
    AudioEngineChannelGroup* group = nullptr;
    result = voiceGroup(*voice, &group);
    if (result != kAudioResultOk) {
        channelPool->giveBack(real);
        return result;
    }
    channel.voices[0] = real;
    channel.voiceCount = 1;
    channel.flags = kModuleVoiceChannelFlag;
    channel.fadeLevel = channel.fadeTarget = 1.0f;
    channel.levelScale = 1.0f;
    channel.moveToGroup(group ? group : &musicGroup, false, false);
    channel.speakerLayout = kModuleVoiceSpeakerLayout;
    result = channel.startSound(voice->sample->sound, true, false, false);
    if (result == kAudioResultOk && voice->position >= 1.0)
        result = channel.seek(uint32_t(voice->position), kPositionUnitSamples);
    if (result == kAudioResultOk && voiceDsp(*voice)) {
        DspUnit* unit = voiceDsp(*voice);
        unit->reset();
        if (voice->useDsp) {
            result = unit->queueDetachAll(true, true);
            if (result == kAudioResultOk)
                result = channel.attachUnit(unit, nullptr);
        }
    }
    if (result != kAudioResultOk) {
        stopVoiceChannel(voice);
        return result;
    }
    voice->sentLevel = voice->sentPan = voice->sentFrequency = kModuleNothingSent;
    return kAudioResultOk;
}

void ModulePlayer::sendVoiceValues(ModuleVoice* voice) {
    AudioEngineChannel& channel = voice->channel;
    const float level = std::max(0.0f, voice->level);
    if (moduleVoiceValueChanged(voice->sentLevel, level)) {
        channel.setVolume(level, false);
        voice->sentLevel = level;
    }
    const float pan = std::clamp(voice->pan, -1.0f, 1.0f);
    if (moduleVoiceValueChanged(voice->sentPan, pan)) {
        channel.setPan(pan, true);
        voice->sentPan = pan;
    }
    // A voice playing backwards reads its sample at a negative rate.
    const float frequency = float(voice->frequency) * (voice->forward ? 1.0f : -1.0f);
    if (moduleVoiceValueChanged(voice->sentFrequency, frequency) && std::isfinite(frequency)) {
        channel.setFrequency(frequency);
        voice->sentFrequency = frequency;
    }
}

void ModulePlayer::sendVoicesToChannels() {
    if (!channelPool)
        return;
    bool started = false;
    for (ModuleVoice& voice : voices) {
        if (!voice.inUse || !voice.playing) {
            voice.startPending = false;
            if (voice.channel.hasVoice())
                stopVoiceChannel(&voice);
            continue;
        }
        if (voice.startPending) {
            voice.startPending = false;
            if (!voice.sample || !voice.sample->sound || startVoiceChannel(&voice) != kAudioResultOk) {
                // The note cannot sound: the voice stays allocated, silent.
                voice.playing = false;
                continue;
            }
            started = true;
        }
        if (!voice.channel.hasVoice())
            continue;
        sendVoiceValues(&voice);
        const bool paused = voice.paused || musicPaused;
        if (started || ((voice.channel.flags & kChannelFlagPaused) != 0) != paused)
            voice.channel.setPaused(paused);
    }
    // New notes join the network now, so the next read mixes them.
    if (started)
        system->flushUnitCommands(true, nullptr);
}

void ModulePlayer::readVoicesFromChannels() {
    for (ModuleVoice& voice : voices) {
        if (!voice.playing || voice.startPending || !voice.channel.hasVoice())
            continue;
        bool sounding = false;
        if (voice.channel.voices[0]->isPlaying(&sounding) == kAudioResultOk && !sounding)
            voice.playing = false;
    }
}

AudioEngineResult ModulePlayer::playTick() {
    readVoicesFromChannels();
    AudioEngineResult result = advanceTick(true);
    sendVoicesToChannels();
    return result;
}

AudioEngineResult ModulePlayer::readMixUnit(DspUnit* unit, float* out, uint32_t frames) {
    std::fill(out, out + size_t(frames) * 2, 0.0f);
    if (!unit || !system)
        return kAudioResultOk;
    AudioLockScope connectionScope(system->dspConnectionLock);
    AudioLockScope dspScope(system->dspLock);
    float* block = nullptr;
    int32_t channels = 0;
    uint32_t n = frames;
    AudioEngineResult result = unit->read(&block, &channels, &n, kModuleVoiceSpeakerLayout, 2, mixGeneration);
    if (result != kAudioResultOk || !block || channels <= 0)
        return result;
    for (uint32_t i = 0; i < n; ++i) {
        const float* frame = block + size_t(i) * size_t(channels);
        out[i * 2] = frame[0];
        out[i * 2 + 1] = channels > 1 ? frame[1] : frame[0];
    }
    return kAudioResultOk;
}

AudioEngineResult ModulePlayer::mixVoices(float* mix, uint32_t frames) {
    if (system)
        system->flushUnitCommands(true, nullptr);
    AudioEngineResult result = readMixUnit(musicDsp, mix, frames);
    if (result == kAudioResultOk)
        result = beginMix(frames);
    if (result == kAudioResultOk)
        finishMix(mix, frames);
    mixGeneration += 1;
    return result;
}

// ---- the music channel ----

AudioEngineResult ModuleMusicChannel::stop() {
    if (owner)
        owner->stopAllVoices();
    return kAudioResultOk;
}

AudioEngineResult ModuleMusicChannel::start() {
    if (owner)
        owner->restart(false);
    return kAudioResultOk;
}

AudioEngineResult ModuleMusicChannel::setPaused(bool paused) {
    if (!owner)
        return kAudioResultOk;
    owner->musicPaused = paused;
    AudioEngineChannelGroup::setPaused(&owner->musicGroup, paused);
    for (ModuleVoice& voice : owner->voices)
        if (voice.inUse) {
            voice.paused = paused;
            if (voice.channel.hasVoice())
                voice.channel.setPaused(paused);
        }
    return kAudioResultOk;
}

AudioEngineResult ModuleMusicChannel::setVolume(float level) {
    if (!owner)
        return kAudioResultOk;
    return AudioEngineChannelGroup::setVolume(&owner->musicGroup, level);
}

AudioEngineResult ModuleMusicChannel::update(uint32_t) {
    if (!owner || owner->musicGroup.paused)
        return kAudioResultOk;
    // The song moves through its codec's own tick word (only a codec that offers the channel has one).
    if (CodecStateCallback advanceMusicTick = owner->description.advanceMusicTick)
        advanceMusicTick(&owner->state);
    return kAudioResultOk;
}

AudioEngineResult ModuleMusicChannel::isEmulated(bool* emulated) {
    if (!emulated)
        return kAudioResultInvalidParameter;
    *emulated = false;
    return kAudioResultOk;
}

AudioEngineResult ModuleMusicChannel::getHeadUnit(DspUnit** unit) {
    if (unit)
        *unit = nullptr;
    return kAudioResultNotConnected;
}

} // namespace vireo
