#pragma once
// The decoder unit a voice plays a sound kept compressed in memory through (mode 0x200): a resampling
// unit whose source is a codec instance reading a memory file over the sound's data, so the data is
// decoded to 16-bit PCM only as the mixer pulls it. The unit follows the sound's loop and its voice's
// seek requests, which the voice writes into the play record and the unit takes up at its next read (the
// generation counters), so the interface thread never touches the decoder. A system keeps a pool of them
// per compressed format (AudioCodecUnitPool).

#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/ResamplerDsp.h"

#include <cstdint>

namespace vireo {

class AudioEngineSound;
class CodecInstance;

// A pending loop count the unit has taken up already.
constexpr int32_t kDecoderLoopCountTaken = -2;
// No seek pending.
constexpr int32_t kDecoderNoSeek = -1;
// Unit flag: the unit outputs silence.
constexpr uint32_t kDecoderFlagStopped = 0x100;

// What the voice writes and the unit reads at its next block.
struct CompressedPlayState {
    uint32_t mode = 0;
    uint32_t loopStart = 0;
    uint32_t loopLength = 0;
    int32_t pendingLoopCount = kDecoderLoopCountTaken;
    int32_t loopGeneration = 0;
    int32_t seekPosition = kDecoderNoSeek;
    int32_t seekGeneration = 0;
};

class CompressedDecoderUnit : public ResamplerDsp {
public:
    // Reads through the decoder into 16-bit frames of the record's channel count.
    AudioEngineResult initialize(const DspPluginRecord* record) override;
    // Points the decoder at the sound's data and takes the voice's loop: 33 for a sound that keeps no
    // compressed data or a unit without a decoder, 25 for a format no pooled decoder reads, the decoder's
    // failures as they come. Called under the system's DSP lock.
    AudioEngineResult bindSound(const AudioEngineSound* sound, uint32_t loopStart, uint32_t loopLength,
                                int32_t loopCount, uint32_t mode);
    // Silences the unit for good if it reads the sound (which is going away), stopping a decoder that
    // decodes with what the sound holds; nothing otherwise.
    void forgetSound(const AudioEngineSound* going);
    // Stores a seek to the frame for the next read.
    void requestSeek(uint32_t frame);
    // Stores the loop region, its kind and the count of loops left for the next read.
    void requestLoop(uint32_t loopStart, uint32_t loopLength, uint32_t mode);
    void requestLoopCount(int32_t count);
    // The loops the unit has left (the pending count while the unit has not taken it up).
    int32_t loopCountLeft() const;
    // frames frames into out: 0, or 22 once the sound has ended (the rest of out silent); decoder failures
    // as they come.
    AudioEngineResult decode(uint8_t* out, uint32_t frames);

    CodecInstance* decoder = nullptr;
    AudioMemoryFile memoryFile;
    int32_t channels = 0;
    int32_t formatCode = kSampleFormatPcm16;
    // The sample format of the bound sound (which pool the unit belongs to).
    int32_t sourceFormat = kSampleFormatNone;
    // The sound whose data the unit's file reads (null when none).
    const AudioEngineSound* boundSound = nullptr;
    // Frames delivered since the start of the sound.
    uint32_t position = 0;
    uint32_t length = 0;
    int32_t loopsLeft = -1;
    int32_t pendingSeek = kDecoderNoSeek;
    int32_t seenSeekGeneration = 0;
    int32_t seenLoopGeneration = 0;
    CompressedPlayState playState;

private:
    // Opens the decoder of the sound's format on the unit's file.
    AudioEngineResult openDecoder(const AudioEngineSound* sound);
    AudioEngineResult performPendingSeek();
    void takePendingLoopCount();
    AudioEngineResult seekDecoder(uint32_t frame);
};

} // namespace vireo
