#pragma once
// A sound played while it is decoded: its sample is a ring of decoded frames that the playing voices (the
// stream's sub-channels) loop over, and the stream (driven by the system's stream thread, or by the update
// with init flag 0x1) keeps the ring filled ahead of them from the codec, so the sound plays without a gap
// across refills. At the codec's end a looping sound seeks its codec back to the start; another fills
// silence and, once its sub-channels have played the last decoded frame, is finished: its play ends at the
// system's next update. A codec failure while refilling finishes it too, and that update leaves the sound
// in the failed loading state. Seeks move the codec and refill the ring.

#include "audio-engine/AudioStreamVoice.h"

#include <cstdint>

namespace vireo {

class AudioEngineSound;
class CodecInstance;
class RealChannel;

// Ring frames: the system's stream block (in bytes of decoded frames, or frames), twice over, and never
// fewer than this.
constexpr uint32_t kStreamRingMinimumFrames = 4096;
// Sound state flag of a stream whose codec has ended.
constexpr uint32_t kSoundStateStreamEnded = 0x8;
// The most voices that play one stream's ring.
constexpr int32_t kStreamMostSubChannels = 16;

class AudioSoundStream final : public AudioStreamVoice {
public:
    // lengthFrames: the stream's length in frames (kPcmLengthUnknown when the codec does not know it).
    AudioSoundStream(AudioEngineSound* target, CodecInstance* source, bool loopsSource,
                     uint32_t lengthFrames);
    ~AudioSoundStream() override;

    // Fills the whole ring before the sound first plays.
    AudioEngineResult prime();
    // Refills behind the sub-channels and follows the stream's position; a codec failure is returned (the
    // stream is then finished and failed).
    AudioEngineResult update() override;
    // Milliseconds, frames or bytes of the stream: 25 for another unit, 38 at or past a known length, the
    // codec's seek failures as they come. Under the system's stream-update lock (unless fromLoader) the
    // sub-channels are paused, the codec seeks, the ring is refilled from the target and the sub-channels
    // go on from the ring's start as they were (paused or not).
    AudioEngineResult setPosition(uint32_t position, uint32_t unit, bool fromLoader) override;
    // Seeks back to the start when anything of the stream has been played (a new play starts there).
    AudioEngineResult restart() override;
    // The stream's position (what the sub-channels have played from it) in milliseconds, frames or bytes;
    // 37 for a null out, 25 for another unit.
    AudioEngineResult getPosition(uint32_t* position, uint32_t unit) override;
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
    // Frames decoded from the codec since the start or the last seek; the stream's end once it is known.
    uint64_t decoded = 0;
    bool ended = false;
    uint32_t streamLength = 0;
    // The stream frame the ring's first frame holds (the last seek's target).
    uint32_t startFrame = 0;
    // The voices playing the ring, as the last update found them (sub-channel 0 gives the play cursor).
    int32_t subChannelCount = 0;
    RealChannel* subChannels[kStreamMostSubChannels] = {};

private:
    // Finds the voices that play the sound (false when none does) and sub-channel 0's ring cursor.
    bool findSubChannels(uint32_t* cursor);
    // Writes frames into the ring at the write point (decoded, or silence after the end).
    AudioEngineResult fill(uint32_t frames);
    // The stream ends (its last frame played) or fails (result not 0): finished.
    void finish(AudioEngineResult result);
};

} // namespace vireo
