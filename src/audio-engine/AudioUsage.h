#pragma once
// Usage accounting: the memory report that objects fill on request (byte counts under category bits in
// two banks) and the processor-time timers that timed activities start, pause and stop, each stop
// updating an exponentially smoothed busy percentage.

#include "audio-engine/AudioEngineTypes.h"

#include <cstdint>

namespace vireo {

struct AudioMemoryUsage {
    static constexpr int32_t kBank0Bits = 22;
    static constexpr int32_t kBank1Bits = 26;

    // Adds bytes under a single category bit of bank 0 (bank 0) or bank 1 (any other bank); another
    // value adds nothing. A null report does nothing.
    static void add(AudioMemoryUsage* report, uint8_t bank, uint32_t category, uint32_t bytes);
    // The bank-0 counters of mask0's bits plus the bank-1 counters of mask1's bits 0 to 24.
    static uint32_t sumCategories(const AudioMemoryUsage* report, uint32_t mask0, uint32_t mask1);
    static void clear(AudioMemoryUsage* report);

    uint32_t counters[kBank0Bits + kBank1Bits] = {};
    uint32_t total = 0;
};

// Categories (bank 0) of the engine objects' memory reports.
constexpr uint32_t kAudioMemoryCategoryName = 0x2;
constexpr uint32_t kAudioMemoryCategoryVoice = 0x20;
// Containers share the voices' bit: block and buffer pool tables and blocks, an output's voice table.
constexpr uint32_t kAudioMemoryCategoryContainer = 0x20;
constexpr uint32_t kAudioMemoryCategoryGroup = 0x40;
constexpr uint32_t kAudioMemoryCategoryCodec = 0x80;
constexpr uint32_t kAudioMemoryCategoryFile = 0x100;
constexpr uint32_t kAudioMemoryCategorySound = 0x200;
constexpr uint32_t kAudioMemoryCategoryLink = 0x2000;
constexpr uint32_t kAudioMemoryCategoryDsp = 0x4000;
constexpr uint32_t kAudioMemoryCategoryDecoderUnit = 0x8000;
constexpr uint32_t kAudioMemoryCategoryCapture = 0x20000;
constexpr uint32_t kAudioMemoryCategoryMarker = 0x200000;

// Runs an object's report once per report pass: with a report, an object already counted adds nothing;
// a pass ends with a null report, which clears every mark.
template <typename Report>
AudioEngineResult reportMemoryOnce(bool* counted, AudioMemoryUsage* report, Report run) {
    if (report && *counted)
        return kAudioResultOk;
    AudioEngineResult result = run(report);
    if (result == kAudioResultOk)
        *counted = report != nullptr;
    return result;
}

// With these two constants and the callers' weight of 95 the usage reads as a percentage smoothed with
// weight 0.95.
constexpr float kCpuTimerWeightScale = 0.01f;
constexpr float kCpuTimerBusyScale = 100.0f;
constexpr int32_t kCpuTimerWeight = 95;

struct AudioCpuTimer {
    using Clock = uint32_t (*)();

    void clear();
    void start();
    // Begins (true) or ends (false) a stretch excluded from the busy time; stretches nest.
    AudioEngineResult pause(bool begin);
    void stop(int32_t weight);
    AudioEngineResult getUsage(float* out) const;

    // The microsecond clock (the platform's unless a test gives its own).
    Clock clock = nullptr;
    uint32_t startTime = 0;
    uint32_t stopTime = 0;
    uint32_t pauseStart = 0;
    uint32_t pauseEnd = 0;
    uint32_t previousStop = 0;
    uint32_t stopTimeCopy = 0;
    float smoothedBusy = 0.0f;
    float smoothedElapsed = 0.0f;
    float usage = 0.0f;
    bool pausing = false;
    uint32_t excluded = 0;
    int32_t pauseDepth = 0;
    bool active = false;

private:
    uint32_t now() const;
};

} // namespace vireo
