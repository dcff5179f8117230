#pragma once
// The in-memory sample sound: it owns its sample storage (guard bytes on both sides of the data) and keeps a
// few frames after its loop end filled with what an interpolating resampler reads next there (the loop
// start's frames for a normal loop, the frames before the end mirrored for a bidirectional one), so the
// kernels read past the loop boundary without a branch. The bytes the padding covers are saved and put back
// whenever the loop moves, the loop is switched off, or the host locks the data there.

#include "audio-engine/ChannelSplitSound.h"

#include <cstdint>

namespace vireo {

struct AudioMemoryUsage;
struct AudioSampleStorage;

class SampleSound : public ChannelSplitSound {
public:
    SampleSound() = default;
    // The storage goes with the sound (the data is the storage's).
    ~SampleSound() override;

    // A zeroed sample of frames frames: 37 for channels outside 1-16 or a null out, 25 for a format
    // outside 1-5, 43 without memory. The loop covers the whole sample, its kind taken from the mode.
    static AudioEngineResult create(AudioEngineSystem* system, int32_t format, int32_t channels,
                                    float frequency, uint32_t frames, uint32_t soundMode, SampleSound** out);
    // 68 while the sound is being opened, 69 while a stream uses it; otherwise waits out a background load
    // still running, puts the padding back, frees the storage and releases the sound.
    static AudioEngineResult release(SampleSound* sound);

    // Bytes the padding after the loop end covers for the format (four frames of PCM, one block of the
    // block formats, 4 for the compressed ones, 0 for none: the size rule of four frames); false for a
    // format without a rule.
    static bool paddingBytes(int32_t format, int32_t channels, uint32_t* bytes);

    void setData(void* pointer) { data = pointer; }
    // Pads after the loop end by the loop kind (formats 1-5 with a place to save the bytes; nothing else).
    AudioEngineResult updatePadding();
    // Puts the saved bytes back where the padding was; 25 for a format without a padding rule.
    AudioEngineResult restorePadding();
    // The sound's mode, then the padding for the new loop kind.
    AudioEngineResult setMode(uint32_t soundMode);
    // The loop points (start and end frame), padded afresh at the new end.
    AudioEngineResult setLoopPoints(uint32_t start, uint32_t end);
    // Byte range of the data (a range passing the end wraps to the start as the second part); the padding
    // is put back first when the range reaches into it, so the host sees and writes the sample's own
    // bytes. 37 out of range (every out cleared).
    AudioEngineResult lock(uint32_t offset, uint32_t length, void** pointer1, void** pointer2,
                           uint32_t* length1, uint32_t* length2);
    // Pads again over what the host wrote.
    AudioEngineResult unlock(void* pointer1, void* pointer2, uint32_t length1, uint32_t length2);
    // The record, the data with its guards and the saved bytes (category 0x200), then the base's report.
    AudioEngineResult reportMemory(AudioMemoryUsage* report) const override;
    // The report once per report pass (a null report ends the pass).
    AudioEngineResult reportMemoryOnce(AudioMemoryUsage* report);

    // The sound entry points reach the padding through these: the host's locks see the sample's own
    // bytes, and every change of mode or loop pads afresh (under the system's DSP lock, so no voice reads
    // the place while it changes).
    AudioEngineResult lockSamples(uint32_t offset, uint32_t length, void** pointer1, void** pointer2,
                                  uint32_t* length1, uint32_t* length2) override;
    AudioEngineResult unlockSamples(void* pointer1, void* pointer2, uint32_t length1,
                                    uint32_t length2) override;
    void loopChanged() override;

    // Set on the samples the openers make, which voices play through their loop end when their loop
    // count runs out or a channel plays them unlooped: the padding then goes only where it replaces no
    // frame of the sample (past its end), never over the frames after an inner loop end.
    bool keepsFramesAfterLoop = false;
    bool forwardedFlag = false;
    AudioSampleStorage* storage = nullptr;
    // The saved bytes, and the byte offset of the place they came from (-1 when nothing is padded).
    uint8_t* paddingSave = nullptr;
    int64_t padOffset = -1;

protected:
    // The sample memory is a guarded storage of the output (the guard after the data holds the padding).
    AudioEngineResult allocateSamples(uint32_t bytes) override;

private:
    uint32_t paddingSize() const;
};

} // namespace vireo
