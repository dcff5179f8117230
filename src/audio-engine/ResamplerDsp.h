#pragma once
// The DSP unit that turns a source at its own rate into blocks at the mixer's rate: it pulls fixed-size
// blocks from its read callback into a two-block ring window (with guard frames for the interpolation
// kernels) and resamples them with the kernel of the system's resampler kind. Every voice plays through
// one. Its owner sets frequency, start position, loop and the stop tick; the mixer reads it once a tick.
// A block that is one run of samples already in memory (an in-memory sound between its loop turns and its
// end) is read where it lies instead of being copied: the window then keeps only that block's edge frames,
// which the frames reading across the block's end interpolate with.

#include "audio-engine/DspUnit.h"

namespace vireo {

struct DspSchedule {
    uint64_t startClock = 0;
    uint64_t endClock = 0;
    uint64_t inactiveClock = 0;
    uint32_t flags = 0; // kScheduleLoops
    uint32_t loopStart = 0;
    uint32_t loopLength = 0;
    uint32_t stopTick = 0; // 0xFFFFFFFF: never
};

constexpr uint32_t kScheduleLoops = 0x2;
// With kScheduleLoops: the loop is bidirectional, the position turns at both ends.
constexpr uint32_t kScheduleBounces = 0x4;
constexpr uint32_t kResamplerNeverStop = 0xFFFFFFFF;
constexpr uint32_t kResamplerEndlessSource = 0xFFFFFFFF;

class ResamplerDsp : public DspUnit {
public:
    ResamplerDsp();
    ~ResamplerDsp() override;

    // 43 when the window cannot be allocated.
    AudioEngineResult initialize(const DspPluginRecord* record) override;
    AudioEngineResult read(float** out, int32_t* outChannels, uint32_t* frames, int32_t speakerLayout,
                           int32_t wantChannels, uint32_t tick) override;
    int32_t directMixChannels(int32_t wantChannels, uint32_t tick) const override;
    void readMixedInto(const DspDirectMix& mix, uint32_t frames, int32_t speakerLayout, int32_t wantChannels,
                       uint32_t tick) override;
    // The source samples of the blocks read in place that the next frames interpolate between.
    void prefetchBlockSource(uint32_t frames) const override;
    AudioEngineResult setPosition(uint32_t frame, bool recursive) override;
    AudioEngineResult release(bool free) override;
    // A negative frequency plays backwards; a positive one forwards, except that a bidirectional loop keeps
    // the direction it runs in.
    AudioEngineResult setFrequency(float value);
    AudioEngineResult setStopTick(bool stop, bool immediately);
    AudioEngineResult isStopped(bool* out) const;
    // A unit read outside the network (a capture's) needs a block of its own.
    using DspUnit::ensureOwnBuffer;
    uint32_t positionFrame() const { return uint32_t(position >> 32); }

    uint64_t position = 0; // source frames, 32.32
    uint64_t step = 0;     // source frames per output frame, 32.32
    float frequency = 0.0f;
    int32_t outputRate = 0;
    uint64_t windowPosition = 0;
    void* windowAllocation = nullptr;
    uint8_t* window = nullptr;
    int32_t blockLength = 0;
    int32_t windowLength = 0;
    int32_t writePosition = 0;
    int32_t endMarker = -1;
    int32_t guardFrames = 4;
    int32_t outputOffset = 0;
    int32_t blocksToFill = 2;
    DspUnit* clockUnit = nullptr;
    int32_t reverse = 0;
    uint32_t sourceLength = kResamplerEndlessSource;
    int32_t loopEnabled = 0;
    DspSchedule* schedule = &inlineSchedule;
    DspSchedule inlineSchedule;
    // Optional, set by the owner: hands out the next frames of the source where they lie in memory,
    // advancing the source as the read callback would, or null (nothing advanced) when those frames are not
    // one run of the source's own samples; then the read callback copies them.
    const void* (*readInPlace)(DspCallbackContext* context, uint32_t frames) = nullptr;
    // Per window block: the source samples it stands for when they are read in place, else null.
    const uint8_t* blockInPlace[2] = {};

    // Copies the blocks read in place into the window, so that nothing reads the source's samples any
    // more (they are going away); the play goes on unchanged.
    void copyInPlaceBlocks();

private:
    void refill();
    // 32.32 frames from the read position to the end of the source's data in the window (endMarker set).
    uint64_t framesToEnd() const;
    template <typename Sink> void produceBlock(uint32_t* frames, uint32_t tick, Sink& sink);
    void resamplePass(float* destination, uint32_t count, const void* from, uint64_t* at);
    // One pass within a window block: the frames a block read in place holds both neighbours of come from
    // the source's samples, the rest (those at its last frame) from the window.
    template <typename Sink> void resampleWithinBlock(Sink& sink, uint32_t offset, uint32_t count);
    // Whether the block about to be filled may be read in place (the kernel reads no frames before it).
    bool mayReadInPlace() const;
    void clearInPlaceBlocks();
    // Puts into the window the edges the frames at the slot's last frame read: that block's last frames
    // and the next block's first ones (with the guard mirroring them), where those blocks are read in place.
    void copyInPlaceEdges(int32_t slot);
    void updatePosition(uint32_t frames);
    // Moves the position through a bidirectional loop, turning at its ends.
    void bouncePosition(uint64_t advance);
    int32_t channelCount() const { return pluginRecord.channels; }
    uint32_t frameBytes() const;
};

} // namespace vireo
