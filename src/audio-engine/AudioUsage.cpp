/*
 * Charges byte counts to category counters for memory reports, and turns start/stop stretches of
 * work into a smoothed busy percentage. A timer cycle is start, optional balanced pause pairs,
 * then stop, which measures against both this cycle's start and the previous stop. Two decaying
 * sums carry over from cycle to cycle, one of elapsed time and one of busy percentages, and the
 * second, scaled back, becomes the usage that getUsage answers.
 */
#include "audio-engine/AudioUsage.h"

#include "audio-engine/AudioPlatform.h"

namespace vireo {

namespace {

// The counter of a single accepted bit, or -1.
int32_t usageCounterIndex(uint8_t bank, uint32_t category) {
    // Clearing the lowest set bit leaves zero only for a single bit: 0x6 & 0x5 is 0x4, so a
    // two-bit mask is refused.
    if (category == 0 || (category & (category - 1)) != 0)
        return -1;
    int32_t bit = __builtin_ctz(category);
    if (bank == 0)
        return bit < AudioMemoryUsage::kBank0Bits ? bit : -1;
    return bit < AudioMemoryUsage::kBank1Bits ? AudioMemoryUsage::kBank0Bits + bit : -1;
}

} // namespace

void AudioMemoryUsage::add(AudioMemoryUsage* report, uint8_t bank, uint32_t category, uint32_t bytes) {
    if (!report)
        return;
    const int32_t index = usageCounterIndex(bank, category);
    if (index < 0)
        return;
    report->counters[index] += bytes;
    report->total += bytes;
}

uint32_t AudioMemoryUsage::sumCategories(const AudioMemoryUsage* report, uint32_t mask0, uint32_t mask1) {
    if (!report)
        return 0;
    uint32_t sum = 0;
    for (int32_t bit = 0; bit < kBank0Bits; ++bit)
        if (mask0 & (1u << bit))
            sum += report->counters[bit];
    // Stops at bit 24, so bytes charged under bank 1's bit 25 count in total but not here,
    // whatever mask1 holds.
    for (int32_t bit = 0; bit < kBank1Bits - 1; ++bit)
        if (mask1 & (1u << bit))
            sum += report->counters[kBank0Bits + bit];
    return sum;
}

void AudioMemoryUsage::clear(AudioMemoryUsage* report) {
    if (report)
        *report = AudioMemoryUsage();
}

uint32_t AudioCpuTimer::now() const {
    if (clock)
        return clock();
    uint32_t value = 0;
    AudioPlatform::getMicroseconds(&value);
    return value;
}

void AudioCpuTimer::clear() {
    startTime = stopTime = pauseStart = pauseEnd = previousStop = stopTimeCopy = 0;
    pausing = false;
    excluded = 0;
    pauseDepth = 0;
    active = false;
}

void AudioCpuTimer::start() {
    startTime = now();
    active = true;
}

AudioEngineResult AudioCpuTimer::pause(bool begin) {
    if (!active)
        return kAudioResultOk;
    if (begin) {
        if (pauseDepth == 0)
            pauseStart = now();
        ++pauseDepth;
    } else if (pauseDepth > 0 && --pauseDepth == 0) {
        pauseEnd = now();
        if (pauseEnd > pauseStart)
            excluded += pauseEnd - pauseStart;
    }
    pausing = begin;
    return kAudioResultOk;
}

void AudioCpuTimer::stop(int32_t weight) {
    const float k = float(weight) * kCpuTimerWeightScale;
    const uint32_t at = now();
    stopTime = stopTimeCopy = at;
    // A clock that wrapped since the last stop counts no time.
    const float interval = at < previousStop ? 0.0f : float(at - previousStop);
    // At weight 95 and a steady 10000 microseconds between stops, smoothedElapsed settles at
    // 200000, and times 1 - k that is 10000 again. A busy time of 2000 then adds 20 to
    // smoothedBusy, which settles at 400 and gives a usage of 20.
    smoothedElapsed = smoothedElapsed * k + interval;
    smoothedBusy *= k;
    if (at > startTime && smoothedElapsed > 0.0f) {
        const float busy = float(at - excluded - startTime);
        smoothedBusy += busy * kCpuTimerBusyScale / (smoothedElapsed * (1.0f - k));
    }
    usage = (1.0f - k) * smoothedBusy;
    previousStop = at;
    excluded = 0;
    pauseDepth = 0;
    active = false;
}

AudioEngineResult AudioCpuTimer::getUsage(float* out) const {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = usage;
    return kAudioResultOk;
}

} // namespace vireo
