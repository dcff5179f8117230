#pragma once
// The part of a playing stream that the system's stream thread drives: the stream kinds derive from it
// and decode ahead in their update. A stream voice is linked into its system's stream ring while it plays;
// the stream thread walks that ring with a cursor that linking and unlinking keep valid, so streams can
// come and go while the walk runs.

#include "audio-engine/AudioEngineListNode.h"
#include "audio-engine/AudioEngineTypes.h"

#include <atomic>

namespace vireo {

class AudioEngineSystem;
struct AudioMemoryUsage;

class AudioStreamVoice {
public:
    AudioStreamVoice() { streamNode.owner = this; }
    virtual ~AudioStreamVoice();
    AudioStreamVoice(const AudioStreamVoice&) = delete;
    AudioStreamVoice& operator=(const AudioStreamVoice&) = delete;

    // The stream's periodic work (decoding ahead); failures are the stream's own.
    virtual AudioEngineResult update() = 0;
    // Moves the stream (not only what it has decoded ahead) to position in unit, for a channel's seek;
    // fromLoader marks a seek the background loader performs for the stream. 25 for a stream that cannot.
    virtual AudioEngineResult setPosition(uint32_t position, uint32_t unit, bool fromLoader) {
        (void)position;
        (void)unit;
        (void)fromLoader;
        return kAudioResultUnsupportedFormat;
    }
    // Readies the stream for a new play from its start (a stream that has played is sought back).
    virtual AudioEngineResult restart() { return kAudioResultOk; }
    // Where the stream plays, for a channel's position query; 25 for a stream that cannot say.
    virtual AudioEngineResult getPosition(uint32_t* position, uint32_t unit) {
        (void)position;
        (void)unit;
        return kAudioResultUnsupportedFormat;
    }
    // The stream's record and what it reads through (category 0x200 and the reader's own).
    virtual AudioEngineResult reportMemory(AudioMemoryUsage* report) {
        (void)report;
        return kAudioResultOk;
    }

    // Links the voice at the end of the system's stream ring / takes it out (under the stream-list lock).
    AudioEngineResult linkInto(AudioEngineSystem* owner);
    AudioEngineResult unlink();
    bool isLinked() const { return !streamNode.isAlone(); }

    AudioEngineListNode streamNode;
    AudioEngineSystem* system = nullptr;
    // Set when the stream has nothing more to decode: the walk passes it over.
    std::atomic<bool> finished{false};
    // The codec failure that finished the stream (0 when none), written before finished is set.
    AudioEngineResult failure = kAudioResultOk;
};

} // namespace vireo
