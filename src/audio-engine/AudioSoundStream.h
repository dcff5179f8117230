#pragma once
// A sound played while it is decoded: its sample is a ring of decoded frames that the playing voice loops
// over, and the stream (driven by the system's stream thread, or by the update with init flag 0x1) keeps
// the ring filled ahead of the voice from the codec, so the sound plays without a gap across refills.
// At the codec's end a looping sound seeks its codec back to the start; another fills silence.

#include "audio-engine/AudioStreamVoice.h"

#include <cstdint>

namespace vireo {

class AudioEngineSound;
class CodecInstance;

// Ring frames: the system's stream block (in bytes of decoded frames, or frames), twice over, and never
// fewer than this.
constexpr uint32_t kStreamRingMinimumFrames = 4096;
// Sound state flag of a stream whose codec has ended.
constexpr uint32_t kSoundStateStreamEnded = 0x8;

class AudioSoundStream final : public AudioStreamVoice {
public:
    AudioSoundStream(AudioEngineSound* target, CodecInstance* source, bool loopsSource);
    ~AudioSoundStream() override;

    // Fills the whole ring before the sound first plays.
    AudioEngineResult prime();
    AudioEngineResult update() override;
    // The record, then the codec instance (once per report pass).
    AudioEngineResult reportMemory(AudioMemoryUsage* report) override;

    AudioEngineSound* sound = nullptr;
    CodecInstance* codec = nullptr;
    bool loops = false;
    uint32_t ringFrames = 0;
    uint32_t frameBytes = 0;
    // Frames written into the ring and frames the voice has taken from it, since the start.
    uint64_t written = 0;
    uint64_t consumed = 0;
    uint32_t lastCursor = 0;
    // Frames decoded from the codec; the stream's end once it is known.
    uint64_t decoded = 0;
    bool ended = false;

private:
    // The cursor of the voice that plays the sound, or false when none does.
    bool playingCursor(uint32_t* cursor) const;
    // Writes frames into the ring at the write point (decoded, or silence after the end).
    AudioEngineResult fill(uint32_t frames);
};

} // namespace vireo
