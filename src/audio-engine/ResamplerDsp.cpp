/*
 * Turns a source's frames into blocks at the output rate, one per mixer tick, through a ring of
 * two blocks called the window. produceBlock refills used-up blocks from the source's callbacks,
 * resamples up to the next block edge and repeats until the tick is served. read leaves the result
 * in the unit's buffer, while readMixedInto sends the same work straight into a stereo mix. Two
 * 32.32 fixed-point cursors advance by the same step: windowPosition inside the ring and position
 * in the source, loops included.
 */
#include "audio-engine/ResamplerDsp.h"

#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/MixKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo {

namespace {
// One whole frame in 32.32 fixed point: the frame number in the upper 32 bits, the fraction in the
// lower.
constexpr uint64_t kResamplerUnitStep = uint64_t{1} << 32;
}

ResamplerDsp::ResamplerDsp() = default;

ResamplerDsp::~ResamplerDsp() {
    if (windowAllocation)
        VIREO_AUDIO_FREE(windowAllocation);
}

uint32_t ResamplerDsp::frameBytes() const {
    return audioFrameBytes(pluginRecord.sampleFormat, channelCount());
}

AudioEngineResult ResamplerDsp::initialize(const DspPluginRecord* record) {
    AudioEngineResult result = DspUnit::initialize(record);
    if (result != kAudioResultOk)
        return result;
    if (!system)
        return kAudioResultNoSystem;
    outputRate = system->outputRate;
    schedule = &inlineSchedule;
    blockLength = record->blockLength ? record->blockLength : int32_t(system->mixBlockLength);
    // Only a count of 0 is replaced, whichever half of the test holds. Channel count and sample
    // format must both be settled before frameBytes sizes the window below.
    if (record->blockLength == 0 || pluginRecord.channels == 0)
        pluginRecord.channels = pluginRecord.channels ? pluginRecord.channels : system->maxSourceChannels;
    windowLength = 2 * blockLength;
    if (pluginRecord.sampleFormat == kSampleFormatNone)
        pluginRecord.sampleFormat = kSampleFormatFloat;
    if (windowAllocation)
        VIREO_AUDIO_FREE(windowAllocation);
    uint32_t bytes = frameBytes();
    // One guard lies before the window and two after it; the fourth guard and the 32 bytes leave
    // room for the alignment.
    windowAllocation = VIREO_AUDIO_ALLOC(size_t(windowLength + 4 * guardFrames) * bytes + 32, 0);
    if (!windowAllocation)
        return kAudioResultOutOfMemory;
    window = reinterpret_cast<uint8_t*>(
        audioAlign16(static_cast<uint8_t*>(windowAllocation) + guardFrames * bytes));
    writePosition = 0;
    endMarker = -1;
    blocksToFill = 2;
    clearInPlaceBlocks();
    position = 0;
    windowPosition = 0;
    lastTick = 0;
    // Every tick is at or past a stop tick of 0, so read produces nothing until the stop tick is
    // moved, as setStopTick does when told not to stop.
    schedule->stopTick = 0;
    clockUnit = record->clockUnit ? record->clockUnit : system->groupTargetUnit;
    return kAudioResultOk;
}

AudioEngineResult ResamplerDsp::release(bool free) {
    // The base must not free the object yet, because the window is still released through it.
    DspUnit::release(false);
    if (windowAllocation)
        VIREO_AUDIO_FREE(windowAllocation);
    // Cleared so that the destructor or a later initialize does not free the window a second time.
    windowAllocation = nullptr;
    if (free)
        audioDelete(this);
    return kAudioResultOk;
}

AudioEngineResult ResamplerDsp::setFrequency(float value) {
    // A NaN or infinite step would become an undefined integer conversion and a read far past the window.
    if (!audioIsFinite(value))
        return kAudioResultInvalidParameter;
    // In a bouncing loop bouncePosition owns the direction, so a frequency of zero or above leaves
    // a backward leg as it is.
    if (value < 0.0f)
        reverse = 1;
    else if (!(schedule->flags & kScheduleBounces))
        reverse = 0;
    frequency = std::fabs(value);
    // Source frames per output frame in 32.32: 24000 Hz on a 48000 Hz output gives 2^31, half a
    // frame. An output rate of 0 counts as 1 to keep the division defined.
    step = uint64_t(double(frequency) / double(outputRate ? outputRate : 1) * 4294967296.0);
    return kAudioResultOk;
}

AudioEngineResult ResamplerDsp::setPosition(uint32_t frame, bool recursive) {
    AudioEngineResult result = DspUnit::setPosition(frame, recursive);
    if (result != kAudioResultOk)
        return result;
    // Frames already read ahead belong to the old place, so both blocks are marked for refilling
    // and any end found there is forgotten.
    writePosition = 0;
    endMarker = -1;
    blocksToFill = 2;
    clearInPlaceBlocks();
    windowPosition = 0;
    position = uint64_t(frame) << 32;
    return kAudioResultOk;
}

AudioEngineResult ResamplerDsp::setStopTick(bool stop, bool immediately) {
    if (!stop) {
        schedule->stopTick = kResamplerNeverStop;
        // isStopped would go on reporting a stop if the ended flag stayed set.
        flags &= ~kDspFlagEnded;
    } else if (immediately) {
        AudioLockScope scope(system ? system->dspLock : nullptr);
        schedule->stopTick = 0;
    } else if (clockUnit) {
        // The stop takes effect one tick after the clock's last one: with the clock at tick 20,
        // tick 20 can still be read and tick 21 is refused.
        schedule->stopTick = clockUnit->lastTick + 1;
    }
    return kAudioResultOk;
}

AudioEngineResult ResamplerDsp::isStopped(bool* out) const {
    // Active while the stop tick lies ahead of the clock's last tick (a fresh unit, stop tick 0, is stopped).
    bool active = clockUnit && ((schedule->stopTick > clockUnit->lastTick && !(flags & kDspFlagEnded)) ||
                                (flags & kDspFlagCommandPending));
    *out = !active;
    return kAudioResultOk;
}

void ResamplerDsp::clearInPlaceBlocks() {
    blockInPlace[0] = blockInPlace[1] = nullptr;
}

bool ResamplerDsp::mayReadInPlace() const {
    // Linear and nearest interpolation read a frame and the next one only, so the window needs no more
    // than the edges of a block read in place.
    const int32_t kind = system ? system->resamplerKind : 1;
    // copyInPlaceEdges copies two guards from the start of a block, so a shorter block would be
    // read past its end.
    return readInPlace && (kind == 0 || kind == 1) && blockLength >= 2 * guardFrames;
}

// Makes the seam after a block readable from the window: the last guard of this block and the
// first two guards of the next one. A block that is not in place is skipped, since refill has
// already written it there in full. With blocks of 512 frames and slot 1, the seam is at frame
// 1024, so the start of block 0 also goes behind the window.
void ResamplerDsp::copyInPlaceEdges(int32_t slot) {
    const size_t bytes = frameBytes();
    const size_t guard = size_t(guardFrames) * bytes;
    if (const uint8_t* samples = blockInPlace[slot]) {
        const size_t tail = size_t((slot + 1) * blockLength - guardFrames) * bytes;
        std::memcpy(window + tail, samples + size_t(blockLength) * bytes - guard, guard);
    }
    const int32_t next = 1 - slot;
    if (const uint8_t* samples = blockInPlace[next]) {
        std::memcpy(window + size_t(next * blockLength) * bytes, samples, 2 * guard);
        // The guard after the window mirrors the first block's start.
        if (next == 0)
            std::memcpy(window + size_t(windowLength) * bytes, samples, 2 * guard);
    }
}

// Afterwards the window holds both blocks whole, guards included, and the unit no longer points
// into the source's samples. Reading can go on from the same windowPosition.
void ResamplerDsp::copyInPlaceBlocks() {
    const size_t bytes = frameBytes();
    const size_t guard = size_t(guardFrames) * bytes;
    if (blockInPlace[0]) {
        std::memcpy(window, blockInPlace[0], size_t(blockLength) * bytes);
        std::memcpy(window + size_t(windowLength) * bytes, window, 2 * guard);
    }
    if (blockInPlace[1]) {
        std::memcpy(window + size_t(blockLength) * bytes, blockInPlace[1], size_t(blockLength) * bytes);
        std::memcpy(window - guard, window + size_t(windowLength) * bytes - guard, guard);
    }
    clearInPlaceBlocks();
}

void ResamplerDsp::refill() {
    const uint32_t bytes = frameBytes();
    while (blocksToFill > 0) {
        uint8_t* destination = window + size_t(writePosition) * bytes;
        bool wasEnded = endMarker != -1;
        AudioEngineResult result = kAudioResultOk;
        const uint8_t* inPlace = nullptr;
        // A null answer falls back to the copying read below. After the end neither callback is
        // asked again, and the blocks are filled with silence.
        if (!wasEnded && mayReadInPlace())
            inPlace = static_cast<const uint8_t*>(readInPlace(&callbackContext, uint32_t(blockLength)));
        blockInPlace[writePosition / blockLength] = inPlace;
        // A block read in place has its edges put into the window only when the reader comes to them
        // (copyInPlaceEdges): touched now, they would cost a cache miss each that the reader's own
        // streaming through the samples hides later.
        if (!inPlace) {
            if (!wasEnded && pluginRecord.read)
                result = pluginRecord.read(&callbackContext, nullptr, destination, uint32_t(blockLength),
                                           channelCount(), channelCount());
            else
                std::memset(destination, 0, size_t(blockLength) * bytes);
            // The guard after the window mirrors its start, and the guard before it mirrors its end, so
            // the kernels read neighbouring frames without wrapping.
            if (writePosition == 0)
                std::memcpy(window + size_t(windowLength) * bytes, window, size_t(2 * guardFrames) * bytes);
            else
                std::memcpy(window - size_t(guardFrames) * bytes,
                            window + size_t(windowLength - guardFrames) * bytes, size_t(guardFrames) * bytes);
        }
        writePosition += blockLength;
        if (writePosition >= windowLength)
            writePosition = 0;
        // The block whose read reports the end is still played, so the marker is set behind it.
        // With blocks of 512, an end reported while filling frames 512 to 1023 gives 1024, and one
        // while filling 0 to 511 gives 512. Only the first end counts.
        if (!wasEnded && result != kAudioResultOk)
            endMarker = writePosition == 0 ? windowLength : writePosition;
        --blocksToFill;
    }
}

// The distance from windowPosition to the end marker in 32.32, called only while a marker is set.
// With a window of 1024, reader and marker both at 512 give 1024 frames: the rest of the ring
// plays, then the final block.
uint64_t ResamplerDsp::framesToEnd() const {
    // The block that ended was written behind the reader, so the end lies ahead of it in the ring: an end
    // on the reader's own frame is a whole window away, not here (the reader stands at the start of the
    // block before the last one).
    const int64_t window = int64_t(windowLength) << 32;
    int64_t ahead = (int64_t(endMarker) << 32) - int64_t(windowPosition);
    if (ahead <= 0)
        ahead += window;
    return uint64_t(ahead);
}

void ResamplerDsp::resamplePass(float* destination, uint32_t count, const void* from, uint64_t* at) {
    const int32_t format = pluginRecord.sampleFormat;
    const int32_t kind = system ? system->resamplerKind : 1;
    // At a step of exactly one frame the fraction never changes, so the nearest kernel is used
    // whatever interpolation is set.
    if (step == kResamplerUnitStep || kind == 0)
        resampleNearest(destination, count, from, format, at, step, channelCount());
    else if (kind == 2)
        resampleCubic(destination, count, from, format, at, step, channelCount());
    else if (kind == 3)
        resampleSpline(destination, count, from, format, at, step, channelCount());
    else
        resampleLinear(destination, count, from, format, at, step, channelCount());
}

// Resamples count frames that start in the current block, first straight from the source's
// samples, then from the window where the next block's first frame is needed. The caller limits
// count at the block's edge.
template <typename Sink> void ResamplerDsp::resampleWithinBlock(Sink& sink, uint32_t offset, uint32_t count) {
    const int32_t slot = int32_t(windowPosition >> 32) < blockLength ? 0 : 1;
    const uint64_t lastFrame = uint64_t((slot + 1) * blockLength - 1) << 32;
    uint32_t inPlace = 0;
    if (const uint8_t* samples = blockInPlace[slot]) {
        // Frames before the block's last one have both neighbours in the source's run.
        const uint64_t blockStart = uint64_t(slot * blockLength) << 32;
        if (windowPosition < lastFrame) {
            // Rounded up, this counts the output frames that start before the block's last frame.
            // At 510.0 with a step of 0.5 and a last frame of 511 there are two, 510.0 and 510.5.
            // A step of 0 stays on one frame and takes them all.
            const uint64_t needed = step ? (lastFrame - windowPosition + step - 1) / step : count;
            inPlace = needed < count ? uint32_t(needed) : count;
        }
        if (inPlace > 0) {
            // The kernel counts from the start of the samples it is given, so the block's offset
            // is taken off here and put back afterwards.
            uint64_t at = windowPosition - blockStart;
            sink.resample(offset, inPlace, samples, &at);
            windowPosition = at + blockStart;
        }
    }
    if (count == inPlace)
        return;
    // The frames at the block's last one read it and the next block's first from the window.
    if (windowPosition + uint64_t(count - inPlace - 1) * step >= lastFrame)
        copyInPlaceEdges(slot);
    sink.resample(offset + inPlace, count - inPlace, window, &windowPosition);
}

// Moves the source position by the frames just produced, not by those read ahead into the window.
void ResamplerDsp::updatePosition(uint32_t frames) {
    // A loop reaching past the source is cut to end with it: start 300 and length 200 in a source
    // of 400 frames leave a length of 100.
    if (sourceLength != kResamplerEndlessSource && schedule->loopStart + schedule->loopLength > sourceLength)
        schedule->loopLength = sourceLength - schedule->loopStart;
    uint64_t advance = uint64_t(frames) * step;
    bool loops = (schedule->flags & kScheduleLoops) && loopEnabled;
    if (loops && (schedule->flags & kScheduleBounces) && schedule->loopLength > 0) {
        bouncePosition(advance);
        return;
    }
    if (reverse) {
        int64_t bound = loops ? int64_t(schedule->loopStart) : 0;
        position -= advance;
        // The subtraction may wrap below zero, hence the signed comparison. In a loop from 100 of
        // length 50, going back 4 from 102 gives 98, which becomes 148.
        if (int64_t(int32_t(position >> 32)) <= bound) {
            if (!(schedule->flags & kScheduleLoops) && sourceLength != kResamplerEndlessSource)
                position &= 0xFFFFFFFFu;
            else
                position += uint64_t(schedule->loopLength) << 32;
        }
    } else {
        uint64_t bound =
            loops ? uint64_t(schedule->loopStart) + schedule->loopLength - 1 : uint64_t(sourceLength) - 1;
        position += advance;
        // In the same loop the bound is 149, so 148 plus 4 gives 152 and becomes 102. Without a
        // loop the position rests at the source length, keeping its fraction.
        if ((position >> 32) > bound) {
            if (!(schedule->flags & kScheduleLoops) && sourceLength != kResamplerEndlessSource)
                position = (uint64_t(sourceLength) << 32) | (position & 0xFFFFFFFFu);
            else
                position -= uint64_t(schedule->loopLength) << 32;
        }
    }
}

// Walks the advance from edge to edge, turning at each. In a loop from 100 to 150, going forward
// 30 from 140 uses 10 to reach 150 and 20 to come back to 130, leaving reverse set. The loop
// length must not be 0, or the remainder below would divide by zero; updatePosition checks that.
void ResamplerDsp::bouncePosition(uint64_t advance) {
    const uint64_t low = uint64_t(schedule->loopStart) << 32;
    const uint64_t high = uint64_t(schedule->loopStart + schedule->loopLength) << 32;
    const uint64_t round = 2 * (high - low);
    uint64_t rest = advance;
    while (rest > 0) {
        if (!reverse) {
            const uint64_t room = position < high ? high - position : 0;
            if (rest < room) {
                position += rest;
                return;
            }
            rest -= room;
            position = high;
            reverse = 1;
        } else {
            const uint64_t room = position > low ? position - low : 0;
            if (rest < room) {
                position -= rest;
                return;
            }
            rest -= room;
            position = low;
            reverse = 0;
        }
        // Whole rounds of the loop leave the position where it is.
        rest %= round;
    }
}

// One tick's block: silence before the start clock and after the end clock or the source's end, and
// resampled frames between; the sink takes both (frame offsets within the block).
template <typename Sink> void ResamplerDsp::produceBlock(uint32_t* frames, uint32_t tick, Sink& sink) {
    uint32_t n = *frames;
    if (system && n > system->mixBlockLength)
        n = system->mixBlockLength;
    *frames = n;
    const uint64_t clock = system ? system->mixClockNow() : 0;
    // An end clock of 0 means no end. With the clock at 1000, 512 frames and an end at 1300, the
    // last 212 frames are silent and 300 remain.
    if (schedule->endClock != 0 && schedule->endClock < clock + n) {
        uint64_t k = clock + n - schedule->endClock;
        k = k < n ? k : n;
        sink.silence(n - uint32_t(k), uint32_t(k));
        schedule->stopTick = tick;
        flags |= kDspFlagEnded;
        n -= uint32_t(k);
    }
    uint32_t done = 0;
    // These frames are taken from n as well, so waiting for the start does not advance the source
    // position.
    if (schedule->startClock > clock) {
        uint64_t k = schedule->startClock - clock;
        k = k < n ? k : n;
        sink.silence(0, uint32_t(k));
        done = uint32_t(k);
        n -= uint32_t(k);
    }
    uint32_t produced = n;
    uint32_t remaining = n;
    while (remaining > 0) {
        refill();
        uint32_t k = remaining;
        enum { kNone, kSourceEnds, kBlockUsedUp } action = kNone;
        // Smaller steps, 0 included, move the cursor by at most 2^-24 of a frame per output frame
        // and are kept out of the division below.
        if (step > 256) {
            int64_t wholeFrame = int64_t(windowPosition >> 32);
            // The end of the block being read (window frames count from the window's start).
            int64_t blockEnd = (wholeFrame / blockLength + 1) * blockLength;
            uint64_t span = (uint64_t(blockEnd) << 32) - windowPosition;
            bool endsHere = false;
            if (endMarker != -1) {
                uint64_t toEnd = framesToEnd();
                if (toEnd <= span) {
                    span = toEnd;
                    endsHere = true;
                }
            }
            // Output frames that start before the edge, rounded up. At 510.0 with a step of 1.5
            // and an edge at 512 there are two, and the cursor lands on 513.0, inside the next
            // block.
            uint64_t needed = (span + step - 1) / step;
            if (needed <= remaining) {
                k = uint32_t(needed);
                action = endsHere ? kSourceEnds : kBlockUsedUp;
            }
        }
        resampleWithinBlock(sink, done, k);
        if (int64_t(windowPosition >> 32) >= windowLength)
            windowPosition -= uint64_t(windowLength) << 32;
        remaining -= k;
        done += k;
        if (action == kSourceEnds) {
            sink.silence(done, remaining);
            schedule->stopTick = tick;
            flags |= kDspFlagEnded;
            break;
        }
        // The block just left is free for new frames. If the tick is already served, the refill
        // waits for the next one.
        if (action == kBlockUsedUp)
            ++blocksToFill;
    }
    updatePosition(produced);
    lastTick = tick;
}

AudioEngineResult ResamplerDsp::read(float** out, int32_t* outChannels, uint32_t* frames, int32_t, int32_t,
                                     uint32_t tick) {
    // The caller's out, outChannels and frames stay untouched here.
    if (tick >= schedule->stopTick) {
        flags |= kDspFlagEnded;
        return kAudioResultOk;
    }
    // Cleared before producing, because produceBlock sets the ended flag again when the sound ends
    // within this tick.
    flags &= ~(kDspFlagEnded | kDspFlagSilent);
    const int32_t c = channelCount();
    float* target = buffer;
    // A repeated read in one tick must not advance the source twice, so it gets the buffer already
    // filled.
    if (tick != lastTick) {
        struct {
            ResamplerDsp* unit;
            float* target;
            size_t channels;
            void silence(uint32_t offset, uint32_t count) {
                std::memset(target + offset * channels, 0, sizeof(float) * count * channels);
            }
            void resample(uint32_t offset, uint32_t count, const void* from, uint64_t* at) {
                unit->resamplePass(target + offset * channels, count, from, at);
            }
        } sink{this, target, size_t(c)};
        produceBlock(frames, tick, sink);
    }
    *out = target;
    *outChannels = c;
    return kAudioResultOk;
}

// Gives the channel count when readMixedInto can serve this tick, or 0 when the caller has to use
// read.
int32_t ResamplerDsp::directMixChannels(int32_t, uint32_t tick) const {
    const int32_t kind = system ? system->resamplerKind : 1;
    const bool producing = tick < schedule->stopTick && tick != lastTick && (flags & kDspFlagRunning) &&
                           !(flags & (kDspFlagEnded | kDspFlagCommandPending));
    // Direct mixing leaves the buffer unfilled, so a second output would find nothing to read. A
    // step of one frame is refused because resamplePass uses the nearest kernel there, not the
    // linear one.
    if (!producing || outputCount != 1 || kind != 1 || step == kResamplerUnitStep ||
        !resampleLinearMixStereoSupports(pluginRecord.sampleFormat, channelCount()))
        return 0;
    return channelCount();
}

void ResamplerDsp::prefetchBlockSource(uint32_t frames) const {
    if (!(flags & kDspFlagRunning) || (flags & (kDspFlagEnded | kDspFlagCommandPending)) || blockLength <= 0)
        return;
    constexpr uintptr_t kLine = 64;
    constexpr uintptr_t kMostLines = 64;
    const size_t bytes = frameBytes();
    // The frames from the read position to the one the block's last frame interpolates towards, in the
    // block being read and, past its end, the next one.
    const int32_t slot = int32_t(windowPosition >> 32) < blockLength ? 0 : 1;
    const uint64_t first = (windowPosition >> 32) - uint64_t(slot * blockLength);
    // One past the last frame needed, including the neighbour it interpolates towards. From frame
    // 500, 256 output frames at a step of 1.5 give 886; with blocks of 512 that is 500 to 511 here
    // and the first 374 of the next block.
    const uint64_t last = first + ((uint64_t(frames) * step) >> 32) + 2;
    uintptr_t lines = kMostLines;
    // Both calls draw on the same budget of lines, so the block being read is served first.
    const auto ask = [&lines](const uint8_t* samples, size_t from, size_t to) {
        const uintptr_t start = reinterpret_cast<uintptr_t>(samples) + from;
        const uintptr_t end = reinterpret_cast<uintptr_t>(samples) + to;
        for (uintptr_t at = start & ~(kLine - 1); at < end && lines > 0; at += kLine, --lines)
            __builtin_prefetch(reinterpret_cast<const void*>(at), 0, 3);
    };
    const uint64_t length = uint64_t(blockLength);
    if (const uint8_t* samples = blockInPlace[slot]; samples && first < length)
        ask(samples, size_t(first) * bytes, size_t(std::min(last, length)) * bytes);
    if (const uint8_t* samples = blockInPlace[1 - slot]; samples && last > length)
        ask(samples, 0, size_t(std::min(last - length, length)) * bytes);
}

// Checks neither the stop tick nor a repeated tick, unlike read, so directMixChannels must have
// given a nonzero count for this tick first.
void ResamplerDsp::readMixedInto(const DspDirectMix& mix, uint32_t frames, int32_t, int32_t, uint32_t tick) {
    flags &= ~(kDspFlagEnded | kDspFlagSilent);
    struct {
        ResamplerDsp* unit;
        const DspDirectMix& mix;
        // Silence adds nothing to a mix, so what mix.out already holds stays.
        void silence(uint32_t, uint32_t) {}
        void resample(uint32_t offset, uint32_t count, const void* from, uint64_t* at) {
            resampleLinearMixStereo(mix.out + size_t(offset) * 2, count, from,
                                    unit->pluginRecord.sampleFormat, unit->channelCount(), at, unit->step,
                                    mix.level0, mix.level1);
        }
    } sink{this, mix};
    produceBlock(&frames, tick, sink);
}

} // namespace vireo
