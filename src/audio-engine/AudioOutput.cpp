/*
 * Fills a driver's buffer with the mix: the master unit is read block after block, converted to
 * the device's sample format and counted on the mix clock. A driver gets here through mixThunk,
 * while a polled device has fillBlocks mix into the parts of its ring that the play position has
 * left behind. The same mix call also moves newly recorded device frames into their sounds,
 * directly or through a resampler, before it reads the master. The output owns the voice pool,
 * from which voices are claimed and to which they are given back, and the list of running
 * captures, which captureLock guards. Driver callbacks are optional, and each caller here tests
 * for the ones it needs.
 */
#include "audio-engine/AudioOutput.h"

#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/AudioUsage.h"
#include "audio-engine/MixKernels.h"
#include "audio-engine/RealChannel.h"
#include "audio-engine/ResamplerDsp.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// The alarm tone written when a queued network command could not get memory.
constexpr float kAlarmFrequency = 1.0f;
// Angular rates in radians per second; multiplied by k (one over the output rate) they become
// radians per frame. At 48000 Hz the 880 Hz carrier advances about 0.115 per frame, one cycle in
// roughly 54.5 frames.
constexpr float kAlarmCarrier = 880.0f * 6.2831853f;
constexpr float kAlarmModulator = 2.0f * 6.2831853f;
// Lifts the modulator from -1..1 to 0..2, so with the factor 0.25 the tone swells between silence
// and half of full scale twice a second.
constexpr float kAlarmOffset = 1.0f;

// The value is converted as a single channel, so the tone lands in the first channel of each frame
// and the others keep the zeros of the memset. The phase counter is process-wide, which lets the
// tone run on without a jump from one block to the next.
void outputWriteAlarm(AudioEngineSystem* system, void* buffer, uint32_t frames) {
    AudioEngineGlobals& globals = audioEngineGlobals();
    std::memset(buffer, 0, audioOutputBytes(system->sampleFormat, frames, system->outputChannels));
    float k = kAlarmFrequency / float(system->outputRate);
    uint32_t frameBytes = audioOutputBytes(system->sampleFormat, 1, system->outputChannels);
    for (uint32_t f = 0; f < frames; ++f) {
        float phase = float(globals.alarmPhase++);
        float value = std::sin(phase * kAlarmCarrier * k) * 0.25f *
                      (std::sin(phase * kAlarmModulator * k) + kAlarmOffset);
        convertSampleFrames(static_cast<char*>(buffer) + size_t(f) * frameBytes, &value, system->sampleFormat,
                            kSampleFormatFloat, 1, 1, 1, 1.0f);
    }
}

} // namespace

// 0 stands for every case without a usable limit: no system or output, a driver without the
// callback, a failed query, or an answer below 1.
int32_t audioVoiceChannelLimit(const AudioEngineSystem* system, int32_t format, int32_t channels) {
    AudioOutput* output = system ? system->output : nullptr;
    if (!output || !output->description.getVoiceChannelLimit)
        return 0;
    int32_t limit = 0;
    if (output->description.getVoiceChannelLimit(&output->state, format, channels, &limit) != kAudioResultOk)
        return 0;
    return limit >= 1 ? limit : 0;
}

// Size in bytes of a run of frames. Plain sample formats scale by frame, so 1024 frames of 16-bit
// stereo take 4096 bytes.
uint32_t audioOutputBytes(int32_t format, uint32_t frames, int32_t channels) {
    switch (format) {
    case kSampleFormatNone:
        return 0;
    case kSampleFormatPcm8:
    case kSampleFormatPcm16:
    case kSampleFormatPcm24:
    case kSampleFormatPcm32:
    case kSampleFormatFloat:
        return frames * uint32_t(audioSampleFormatBits(format) / 8 * channels);
    // Formats 6 to 9 store fixed blocks per channel, and a started block counts in full. Here 14
    // frames make 8 bytes, so 15 mono frames need (15 + 13) / 14 = 2 blocks, 16 bytes. Because of
    // the rounding, the size of one frame times the frame count is not the size of the run.
    case 6:
        return (frames + 13) / 14 * 8 * uint32_t(channels);
    case 7:
        return (frames + 63) / 64 * 36 * uint32_t(channels);
    case 8:
    case 9:
        return (frames + 27) / 28 * 16 * uint32_t(channels);
    // For other formats the count is returned unchanged, whatever the number of channels.
    default:
        return frames;
    }
}

// ---- voice pool ----

AudioEngineResult AudioVoicePool::initialize(AudioEngineSystem* owner, AudioOutput* from,
                                             int32_t voiceCount) {
    if (voiceCount < 0)
        return kAudioResultInvalidParameter;
    // The additional entry keeps the allocation from being empty when the count is 0.
    voices = static_cast<RealChannel**>(VIREO_AUDIO_ALLOC(sizeof(RealChannel*) * size_t(voiceCount + 1), 0));
    if (!voices)
        return kAudioResultOutOfMemory;
    count = voiceCount;
    output = from;
    system = owner;
    return kAudioResultOk;
}

AudioEngineResult AudioVoicePool::placeVoice(int32_t slot, RealChannel* voice) {
    if (!voice || slot < 0 || slot >= count)
        return kAudioResultInvalidParameter;
    // The pool holds the voice before initialize runs, so a voice whose initialize fails is still
    // freed by release(). With an invalid slot the voice is not taken and stays the caller's.
    voices[slot] = voice;
    voice->pool = this;
    return voice->initialize(slot, system, output);
}

// Takes either one named slot (slot >= 0) or the first free voices in slot order. The search gives
// all the voices wanted or none.
AudioEngineResult AudioVoicePool::claim(RealChannel** out, int32_t slot, int32_t wanted, int32_t* outCount,
                                        bool allowHeldBack) {
    if (!out) {
        if (outCount)
            *outCount = 0;
        return kAudioResultInvalidParameter;
    }
    // A free voice with flags 0x80 becomes 0x110: in use and claimed, no longer free or held back.
    auto take = [](RealChannel* voice) {
        voice->state =
            (voice->state | kVoiceFlagInUse | kVoiceFlagClaimed) & ~(kVoiceFlagFree | kVoiceFlagHeldBack);
    };
    // A named slot is handed out whatever its flags say, even if it is in use or still sounding;
    // only the search below tests for that.
    if (slot >= 0) {
        if (slot >= count || wanted > 1 || !voices[slot]) {
            if (outCount)
                *outCount = 0;
            return kAudioResultChannelUnavailable;
        }
        take(voices[slot]);
        out[0] = voices[slot];
        if (outCount)
            *outCount = 1;
        return kAudioResultOk;
    }
    int32_t found = 0;
    for (int32_t i = 0; i < count && found < wanted; ++i) {
        RealChannel* voice = voices[i];
        // The flags alone do not make a voice available: giveBack marks it free without stopping
        // it, so one that still sounds is passed over as well.
        if (!voice || (voice->state & (kVoiceFlagInUse | kVoiceFlagClaimed)) ||
            ((voice->state & kVoiceFlagHeldBack) && !allowHeldBack) || voice->stillSounding())
            continue;
        take(voice);
        out[found++] = voice;
    }
    if (outCount)
        *outCount = found;
    // With 3 wanted and 2 found, both go back to the pool, yet outCount says 2 and out still holds
    // their pointers. The result therefore has to be checked before either is used.
    if (found == wanted)
        return kAudioResultOk;
    for (int32_t i = 0; i < found; ++i)
        giveBack(out[i]);
    return kAudioResultChannelUnavailable;
}

// Only flags change: 0x110 becomes 0x80 again, and bits outside the mask, such as the one for
// ownership by a record, survive.
void AudioVoicePool::giveBack(RealChannel* voice) {
    voice->state =
        (voice->state & ~(kVoiceFlagInUse | kVoiceFlagClaimed | kVoiceFlagPaused | kVoiceFlagStarted)) |
        kVoiceFlagFree;
}

// Each voice gets releaseVoice while it is still a whole object, then it is deleted. The pool
// object itself stays and has to be deleted by its owner; with count 0 a later claim finds
// nothing.
void AudioVoicePool::release() {
    for (int32_t i = 0; i < count; ++i)
        if (voices[i]) {
            voices[i]->releaseVoice();
            audioDelete(voices[i]);
        }
    VIREO_AUDIO_FREE(voices);
    voices = nullptr;
    count = 0;
}

// ---- output base ----

AudioOutput::AudioOutput() {
    // The back pointer by which mixThunk finds the object from the driver's state, so the output
    // must stay at its address while a driver holds that state.
    state.output = this;
    AudioPlatform::createCriticalSection(&captureLock, false);
}

// The captures go first because stopping one takes captureLock and calls the driver with this
// object's state; only then can the lock be deleted.
AudioOutput::~AudioOutput() {
    stopAllCaptures();
    if (captureLock)
        AudioPlatform::deleteCriticalSection(captureLock, false);
    if (voicePool) {
        voicePool->release();
        audioDelete(voicePool);
    }
}

AudioEngineResult AudioOutput::mixThunk(OutputDriverState* driverState, void* buffer, uint32_t frames) {
    return driverState && driverState->output ? driverState->output->mix(buffer, frames)
                                              : kAudioResultInvalidParameter;
}

// Accepts more frames than one mixer block, since the loop reads until the buffer is full. Runs on
// the calling thread and holds both DSP locks until it returns.
AudioEngineResult AudioOutput::mix(void* buffer, uint32_t frames) {
    if (!buffer || frames == 0 || !system || !system->masterUnit)
        return kAudioResultInvalidParameter;
    const int32_t format = system->sampleFormat;
    // The target is addressed frame by frame below, which works only for formats with a fixed size
    // per frame.
    if (format < kSampleFormatPcm8 || format > kSampleFormatFloat)
        return kAudioResultUnsupportedFormat;
    // The queued commands run under the DSP lock too: the host changes unit flags and link levels under
    // that lock alone, so a flush without it would race with them.
    if (system->flushUnitCommands(true, nullptr) == kAudioResultOutOfMemory)
        audioEngineGlobals().alarmRaised = true;
    // The lock order is connection, DSP, then captureLock inside serviceCaptures. Code that holds
    // captureLock must not wait for one of the other two, or two threads can block each other.
    AudioLockScope connectionScope(system->dspConnectionLock);
    AudioLockScope dspScope(system->dspLock);
    if (captureCount > 0)
        serviceCaptures();
    // The mixer's processor time, from here to every return.
    struct TimerScope {
        // Constructed after the locks are taken and the captures served, so neither is part of the
        // measured time. It is destroyed before the locks, so the timer stops while they are still
        // held.
        AudioCpuTimer& timer;
        explicit TimerScope(AudioCpuTimer& t) : timer(t) { timer.start(); }
        ~TimerScope() { timer.stop(kCpuTimerWeight); }
    } timerScope(system->mixerTimer);
    const int32_t channels = system->outputChannels;
    const uint32_t frameBytes = audioOutputBytes(format, 1, channels);
    uint32_t done = 0;
    while (done < frames) {
        uint32_t n = frames - done;
        char* target = static_cast<char*>(buffer) + size_t(done) * frameBytes;
        // While the alarm is raised the master is not read and mixTick stands still, but the mix
        // clock goes on counting.
        if (audioEngineGlobals().alarmRaised) {
            n = n < system->mixBlockLength ? n : system->mixBlockLength;
            outputWriteAlarm(system, target, n);
        } else {
            float* block = nullptr;
            int32_t blockChannels = 0;
            // n goes in as the frames still missing and comes back as the frames delivered. If
            // 1024 are asked for and 512 arrive, the loop makes a second pass for the rest under a
            // new tick.
            AudioEngineResult result = system->masterUnit->read(&block, &blockChannels, &n,
                                                                system->speakerLayout, channels, mixTick);
            ++mixTick;
            if (result != kAudioResultOk)
                return result;
            // A master with nothing for the tick: the rest of the block is silence (left alone, the
            // driver's buffer would play its previous block again).
            const bool nothing = n == 0;
            // Taking the whole remainder also ends the loop; with n left at 0, done would never
            // reach frames.
            if (nothing)
                n = frames - done;
            if (block && !nothing)
                convertSampleFrames(target, block, format, kSampleFormatFloat, n, channels, blockChannels,
                                    1.0f);
            else
                std::memset(target, 0, size_t(n) * frameBytes);
        }
        done += n;
        // The mix clock counts frames mixed so far; the scheduling of the next block reads it.
        system->addToMixClock(n);
    }
    return kAudioResultOk;
}

// With a count of 0 no pool is made, and claimVoices then reports that no channel is available. If
// a voice fails partway, the pool stays with those placed so far until the destructor releases it.
AudioEngineResult AudioOutput::createVoices(int32_t count, AudioVoiceKind kind) {
    if (!system)
        return kAudioResultNotInitialized;
    if (count == 0)
        return kAudioResultOk;
    voicePool = VIREO_AUDIO_NEW(AudioVoicePool);
    if (!voicePool)
        return kAudioResultOutOfMemory;
    AudioEngineResult result = voicePool->initialize(system, this, count);
    if (result != kAudioResultOk)
        return result;
    voiceKind = kind;
    for (int32_t i = 0; i < count; ++i) {
        RealChannel* voice = kind == AudioVoiceKind::Software
                                 ? static_cast<RealChannel*>(VIREO_AUDIO_NEW(SoftwareChannel))
                                 : static_cast<RealChannel*>(VIREO_AUDIO_NEW(EmulatedChannel));
        if (!voice)
            return kAudioResultOutOfMemory;
        result = voicePool->placeVoice(i, voice);
        if (result != kAudioResultOk)
            return result;
    }
    return kAudioResultOk;
}

// Claims by search only (slot -1). On the two early returns outCount is not written, unlike in
// claim.
AudioEngineResult AudioOutput::claimVoices(RealChannel** out, int32_t wanted, int32_t* outCount,
                                           bool allowHeldBack) {
    if (!out)
        return kAudioResultInvalidParameter;
    if (!voicePool)
        return kAudioResultChannelUnavailable;
    return voicePool->claim(out, -1, wanted, outCount, allowHeldBack);
}

// Not finding a node is no error: the result is ok and *out is null. The lock is dropped before
// the return, so the caller has to make sure that the node is not stopped while it is used.
AudioEngineResult AudioOutput::findCaptureNode(int32_t deviceIndex, AudioCaptureNode** out) {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = nullptr;
    uint8_t identifier[16] = {};
    if (description.describeInput) {
        // Only the identifier is wanted; the short name buffer just satisfies the callback and is
        // discarded.
        char name[4];
        AudioEngineResult result =
            description.describeInput(&state, deviceIndex, name, sizeof name, identifier);
        if (result != kAudioResultOk)
            return result;
    }
    AudioLockScope scope(captureLock);
    for (AudioEngineListNode* n = captures.next; n != &captures; n = n->next) {
        AudioCaptureNode* node = n->ownerAs<AudioCaptureNode>();
        // Both must match, so another device that has moved to the same index is not taken for the
        // one being recorded when their identifiers differ.
        if (std::memcmp(node->identifier, identifier, sizeof identifier) == 0 &&
            node->deviceIndex == deviceIndex) {
            *out = node;
            break;
        }
    }
    return kAudioResultOk;
}

AudioEngineResult AudioOutput::stopCaptureNode(AudioCaptureNode* node) {
    if (!node)
        return kAudioResultInvalidParameter;
    {
        // serviceCaptures holds this lock for its whole walk. Once the node is unlinked here, no
        // walk is using it and no later one can reach it, so the rest can be torn down without the
        // lock.
        AudioLockScope scope(captureLock);
        node->node.unlink();
        --captureCount;
    }
    AudioEngineResult result =
        description.stopCapture ? description.stopCapture(&state, node) : kAudioResultOk;
    if (node->blockBuffer)
        VIREO_AUDIO_FREE(node->blockBuffer);
    if (node->resampler)
        node->resampler->releaseNow(true, true);
    if (currentCapture == node)
        currentCapture = nullptr;
    audioDelete(node);
    // The driver's result is only passed on; the node is gone even when stopping failed.
    return result;
}

void AudioOutput::stopAllCaptures() {
    // Ends even if the driver reports errors, since each call unlinks the first node before it
    // asks the driver.
    while (!captures.isAlone())
        stopCaptureNode(captures.next->ownerAs<AudioCaptureNode>());
}

// ---- capture service ----

namespace {

// Frames from the position seen last to the position now, round the device's ring (0 for a position
// outside it).
uint32_t captureAvailable(const AudioCaptureNode* node, uint32_t position) {
    if (node->ringLength == 0 || position >= node->ringLength || node->lastPosition >= node->ringLength)
        return 0;
    // In a ring of 1000 frames, going from 900 to 100 gives 1000 - 900 + 100 = 200. Equal
    // positions give 0, so a full lap between two calls looks like no new frames.
    return position >= node->lastPosition ? position - node->lastPosition
                                          : node->ringLength - node->lastPosition + position;
}

} // namespace

void AudioOutput::serviceCaptures() {
    if (!description.getCapturePosition || !description.lockCapture)
        return;
    AudioLockScope scope(captureLock);
    for (AudioEngineListNode* n = captures.next; n != &captures; n = n->next) {
        AudioCaptureNode* node = n->ownerAs<AudioCaptureNode>();
        if (node->finished || node->ringLength == 0 || !node->sound)
            continue;
        uint32_t position = 0;
        if (description.getCapturePosition(&state, node, &position) != kAudioResultOk)
            continue;
        uint32_t available = captureAvailable(node, position);
        if (node->resampler) {
            // A block is kept back: the resampler reads ahead of the frames it hands out.
            const uint32_t block = uint32_t(node->resampler->blockLength);
            if (block == 0 || available < 3 * block)
                continue;
            // With blocks of 512 and 1700 frames available, 1700 / 512 = 3, less one makes 2
            // blocks or 1024 frames. Fewer than 1536 wait for a later call.
            available = (available / block - 1) * block;
        }
        if (available == 0)
            continue;
        // Advances by the frames handed on, not to the device's position, so the 676 left over in
        // that example are counted again next time.
        node->lastPosition = (node->lastPosition + available) % node->ringLength;
        captureFrames(node, available);
    }
}

// Fills out with exactly the requested frames in the sound's channel count, unless locking the
// device's buffer fails. Advances readPosition, which is separate from the lastPosition that
// serviceCaptures keeps.
AudioEngineResult AudioOutput::readCapturedFrames(AudioCaptureNode* node, float* out, uint32_t frames) {
    const uint32_t frameBytes = audioOutputBytes(node->format, 1, node->channels);
    const int32_t soundChannels = node->sound->channels;
    while (frames > 0) {
        // A pass stops at the end of the ring, so a request that wraps takes two: from 900 in a
        // ring of 1000, 256 frames are read as 100 and 156.
        uint32_t n =
            frames < node->ringLength - node->readPosition ? frames : node->ringLength - node->readPosition;
        void* first = nullptr;
        void* second = nullptr;
        uint32_t firstLength = 0, secondLength = 0;
        AudioEngineResult result =
            description.lockCapture(&state, node, node->readPosition * frameBytes, n * frameBytes, &first,
                                    &second, &firstLength, &secondLength);
        if (result != kAudioResultOk)
            return result;
        const uint32_t got = first ? firstLength / frameBytes : 0;
        if (got)
            convertSampleFrames(out, first, kSampleFormatFloat, node->format, got, soundChannels,
                                node->channels, 1.0f);
        // Frames the driver did not provide become silence, and readPosition still moves past
        // them, so the recording keeps its timing.
        if (got < n)
            std::memset(out + size_t(got) * size_t(soundChannels), 0,
                        size_t(n - got) * size_t(soundChannels) * sizeof(float));
        if (description.unlockCapture)
            description.unlockCapture(&state, node, first, second, firstLength, secondLength);
        out += size_t(n) * size_t(soundChannels);
        frames -= n;
        node->readPosition = (node->readPosition + n) % node->ringLength;
    }
    return kAudioResultOk;
}

// Returns the frames stored, which is less than count when a one-shot sound fills up or cannot be
// locked. With length 1000 and position 900, 256 frames leave a looping capture at 156 after two
// passes; a one-shot one stores 100 and finishes.
uint32_t AudioOutput::writeToSound(AudioCaptureNode* node, const float* frames, uint32_t count) {
    AudioEngineSound* sound = node->sound;
    const uint32_t length = sound->lengthFrames;
    const uint32_t frameBytes = sound->frameBytes();
    uint32_t written = 0;
    while (written < count && length > 0 && !node->finished) {
        uint32_t n = count - written;
        n = n < length - node->position ? n : length - node->position;
        void* first = nullptr;
        void* second = nullptr;
        uint32_t firstLength = 0, secondLength = 0;
        if (AudioEngineSound::lockData(sound, node->position * frameBytes, n * frameBytes, &first, &second,
                                       &firstLength, &secondLength) != kAudioResultOk)
            break;
        convertSampleFrames(first, frames + size_t(written) * size_t(sound->channels), sound->format,
                            kSampleFormatFloat, firstLength / frameBytes, sound->channels, sound->channels,
                            1.0f);
        AudioEngineSound::unlockData(sound, first, second, firstLength, secondLength);
        written += n;
        node->position += n;
        if (node->position >= length) {
            // A looping capture goes round the sound; a one-shot one ends with it.
            node->position = 0;
            if (!node->loop) {
                // The position stays at the end rather than 0; the finished flag is what stops
                // further writes and makes serviceCaptures skip the node.
                node->position = length;
                node->finished = true;
            }
        }
    }
    return written;
}

AudioEngineResult AudioOutput::captureFrames(AudioCaptureNode* node, uint32_t frames) {
    if (!node->blockBuffer)
        return kAudioResultInvalidParameter;
    const int32_t soundChannels = node->sound->channels;
    if (!node->resampler) {
        while (frames > 0 && !node->finished) {
            const uint32_t n = frames < node->blockLength ? frames : node->blockLength;
            AudioEngineResult result = readCapturedFrames(node, node->blockBuffer, n);
            if (result != kAudioResultOk)
                return result;
            writeToSound(node, node->blockBuffer, n);
            frames -= n;
        }
        return kAudioResultOk;
    }
    // The resampler pulls the device frames it needs through its read; it hands out the frames at the
    // sound's rate that the device frames make.
    uint64_t wanted = uint64_t(frames) * uint64_t(node->sound->defaultFrequency) / uint64_t(node->rate);
    // Set only while the resampler is being read; both ways out of the loop clear it. The count
    // wanted is rounded down: 1024 device frames at 48000 Hz make 940 at 44100 Hz.
    currentCapture = node;
    while (wanted > 0 && !node->finished) {
        uint32_t n = wanted < node->blockLength ? uint32_t(wanted) : node->blockLength;
        float* block = nullptr;
        int32_t blockChannels = 0;
        AudioEngineResult result = node->resampler->read(&block, &blockChannels, &n, kSpeakerLayoutRaw,
                                                         soundChannels, ++node->resamplerTick);
        // An empty read has to end the loop even when its result is ok, because wanted would not
        // shrink any more.
        if (result != kAudioResultOk || !block || n == 0) {
            currentCapture = nullptr;
            return result;
        }
        writeToSound(node, block, n);
        wanted -= n;
    }
    currentCapture = nullptr;
    return kAudioResultOk;
}

AudioEngineResult AudioOutput::startOutput() {
    return description.start ? description.start(&state) : kAudioResultOk;
}

AudioEngineResult AudioOutput::stopOutput() {
    return description.stop ? description.stop(&state) : kAudioResultOk;
}

AudioEngineResult AudioOutput::closeOutput() {
    if (!initializedDriver)
        return kAudioResultOk;
    // Cleared before the driver is called, so a second close does nothing even if the first one
    // failed.
    initializedDriver = false;
    return description.close ? description.close(&state) : kAudioResultOk;
}

// ---- polled output ----

AudioEngineResult PolledOutput::startOutput() {
    AudioEngineResult result = AudioOutput::startOutput();
    if (result != kAudioResultOk)
        return result;
    uint32_t blockMs = system->mixBlockLength * 1000u / uint32_t(system->outputRate);
    // Polls about three times per block, kept within 1 to 10 ms. 1024 frames at 48000 Hz last 21
    // ms and give 7; 128 frames last 2 ms, which divides to 0 and is raised to 1.
    int32_t period = int32_t(blockMs / 3);
    period = period < 1 ? 1 : (period > 10 ? 10 : period);
    return m_thread.start("Audio engine mixer", nullptr, nullptr, kAudioThreadPriorityTimeCritical, 0,
                          kAudioCallbackThreadStackBytes, false, period, system);
}

AudioEngineResult PolledOutput::stopOutput() {
    // The thread ends before the driver stops; if it cannot be stopped, the driver is left
    // running.
    AudioEngineResult result = m_thread.stop();
    if (result != kAudioResultOk)
        return result;
    return AudioOutput::stopOutput();
}

// Refills the ring from blockIndex up to, but not including, the block being played. With 4 blocks
// of 1024 and the position at 2500, block 2 is playing, so a blockIndex of 0 has blocks 0 and 1
// mixed.
AudioEngineResult PolledOutput::fillBlocks() {
    if (!description.getPosition || !description.lock)
        return kAudioResultUnsupported;
    const uint32_t length = system->mixBlockLength;
    const int32_t count = int32_t(system->mixBlockTotal / length) + state.extraBlocks;
    uint32_t position = 0;
    AudioEngineResult result = description.getPosition(&state, &position);
    if (result != kAudioResultOk)
        return result;
    const int32_t playing = int32_t((position / length) % uint32_t(count));
    const uint32_t blockBytes = audioOutputBytes(system->sampleFormat, length, system->outputChannels);
    while (blockIndex != playing) {
        void* first = nullptr;
        void* second = nullptr;
        uint32_t firstLength = 0, secondLength = 0;
        result = description.lock(&state, uint32_t(blockIndex) * blockBytes, blockBytes, &first, &second,
                                  &firstLength, &secondLength);
        // blockIndex has not moved yet, so the next call tries the same block again.
        if (result != kAudioResultOk)
            return result;
        uint32_t frameBytes = audioOutputBytes(system->sampleFormat, 1, system->outputChannels);
        if (first && firstLength)
            mix(first, firstLength / frameBytes);
        // The driver may hand out the locked range in two parts; they are mixed in order so that
        // the sound runs on across the split.
        if (second && secondLength)
            mix(second, secondLength / frameBytes);
        if (description.unlock)
            description.unlock(&state, first, second, firstLength, secondLength);
        blockIndex = (blockIndex + 1) % count;
    }
    return kAudioResultOk;
}

AudioEngineResult AudioVoicePool::reportMemory(AudioMemoryUsage* report) {
    // Counts the pool object and its pointer table; the voices themselves are not added here.
    return reportMemoryOnce(&reported, report, [this](AudioMemoryUsage* into) {
        if (voices)
            AudioMemoryUsage::add(into, 0, kAudioMemoryCategoryContainer,
                                  uint32_t(sizeof(AudioVoicePool)) +
                                      uint32_t(count) * uint32_t(sizeof(RealChannel*)));
        return kAudioResultOk;
    });
}

AudioEngineResult AudioOutput::reportMemory(AudioMemoryUsage* report) {
    if (voicePool) {
        if (AudioEngineResult result = voicePool->reportMemory(report); result != kAudioResultOk)
            return result;
    }
    // Keeps captures from being unlinked, and so from being freed, while the list is walked.
    AudioLockScope scope(captureLock);
    for (AudioEngineListNode* node = captures.next; node != &captures; node = node->next) {
        const auto* capture = static_cast<const AudioCaptureNode*>(node->owner);
        if (!capture->resampler)
            continue;
        if (AudioEngineResult result = capture->resampler->reportBaseMemory(report); result != kAudioResultOk)
            return result;
        if (capture->blockBuffer && capture->sound)
            AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryCapture,
                                  uint32_t(capture->sound->channels) * kCaptureBlockFrames *
                                      uint32_t(sizeof(float)));
    }
    return kAudioResultOk;
}

} // namespace vireo
